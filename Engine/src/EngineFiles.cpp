// The engine's file layer: the open-file table, reads through the language
// folder, the mounted archives and the disk, writes with their folders made,
// the name search, existence tests and archive mounting.
#include <irrlicht.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "EngineImpl.h"

namespace {

namespace fs = std::filesystem;

// Returns null for a handle outside the table. A slot it does return may still be free, so callers
// check its pointers too. The result must not be kept across AllocFileSlot, which can move the
// slots.
EngineFileSlot* SlotAt(std::vector<EngineFileSlot>& files, int handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= files.size()) return nullptr;
    return &files[static_cast<size_t>(handle)];
}

// Folder part and name part, split at the last "/"; "." when there is none.
void SplitFolder(const std::wstring& path, std::wstring& folder, std::wstring& name) {
    // "data/img/a.png" gives "data/img" and "a.png". A path that ends in "/" gives an empty name,
    // which NextMatch treats as a pattern that fits everything.
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) {
        folder = L".";
        name = path;
        return;
    }
    // "/x" keeps its root, so that it never turns into the current folder.
    folder = slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}

// Folds A to Z only and leaves other letters alone, so the result does not depend on the locale.
wchar_t FoldAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c + (L'a' - L'A') : c; }

bool EqualsFoldingAsciiLetters(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i])) return false;
    return true;
}

// Kind 0 takes files, 1 folders and 2 both; another value lets nothing through. Unnamed entries
// and the "." and ".." links are refused for every kind.
bool PassesKind(int kind, bool isFolder, const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    switch (kind) {
        case 0: return !isFolder;
        case 1: return isFolder;
        case 2: return true;
        default: return false;
    }
}

// A regular file on disk, opened without looking into any archive (the
// library's own lookup would let an archive entry shadow any disk path).
irr::io::IReadFile* OpenDiskFile(const std::string& path) {
    // The stat call follows symbolic links, so a link to a regular file is accepted, while folders
    // and devices are refused.
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    return irr::io::createReadFile(irr::io::path(path.c_str()));
}

}  // namespace

// ---- Paths ------------------------------------------------------------------

std::wstring EngineImpl::NormalizedPath(const wchar_t* path) {
    return path ? normalizePath(path) : std::wstring();
}

// Only a leading "/" counts. Such paths skip the language folder and the archives.
bool EngineImpl::IsAbsolutePath(const std::wstring& path) const {
    return !path.empty() && path[0] == L'/';
}

// ---- Internal opens ----------------------------------------------------------

irr::io::IReadFile* EngineImpl::OpenArchivedOrDisk(const std::wstring& path) {
    // Archives hold relative names only, so an absolute path goes straight to the disk.
    if (!path.empty() && path[0] != L'/') {
        // Goes from the newest mount to the oldest, so an archive added later overrides entries of
        // the same name in earlier ones.
        for (auto it = archives_.rbegin(); it != archives_.rend(); ++it) {
            // The keys were made by normalizePath in AddArchive and keep their case, so the path
            // must arrive normalized and in matching case.
            auto found = it->files.find(path);
            if (found == it->files.end()) continue;
            std::unique_ptr<char[]> data;
            const ZipArchive::ReadResult result = it->zip->Read(found->second, it->password, data);
            if (result == ZipArchive::ReadResult::Ok) {
                const long size = static_cast<long>(it->zip->Entries()[found->second].size);
                // The final true makes the memory file delete the buffer when it is dropped, which
                // is why the unique_ptr gives it up here.
                return irr::io::createMemoryReadFile(data.release(), size,
                                                     irr::io::path(WideToUtf8String(path).c_str()),
                                                     true);
            }
            if (result == ZipArchive::ReadResult::Damaged)
                LogMessage(L"Can't read '%ls' from archive '%ls' (damaged)", path.c_str(),
                           Utf8ToWideString(it->absolutePath.c_str()).c_str());
            // An entry that cannot be read leaves the search to the archives
            // below it.
        }
    }
    // The disk comes last, so a readable archive entry hides a disk file with the same relative
    // path.
    return OpenDiskFile(WideToUtf8String(path));
}

// Reads from the start whatever the current position. An empty file succeeds with empty bytes. On
// a short read the result is false but bytes already has its full size, so callers must check the
// result before using it.
bool EngineImpl::ReadWholeFile(irr::io::IReadFile* file, std::string& bytes) {
    const long size = file->getSize();
    bytes.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    return file->seek(0) &&
           (bytes.empty() || file->read(bytes.data(), static_cast<irr::u32>(bytes.size())) ==
                                 static_cast<irr::s32>(bytes.size()));
}

irr::io::IReadFile* EngineImpl::OpenReadFile(const std::wstring& path) {
    if (!fileSystem_) return nullptr;
    irr::io::IReadFile* file = nullptr;
    // The folder is put in front as it is, so languageFolder_ must bring its own trailing "/". The
    // localized path is tried in archives and on disk before the plain path is looked at.
    if (!IsAbsolutePath(path) && !languageFolder_.empty()) file = OpenArchivedOrDisk(languageFolder_ + path);
    if (!file) file = OpenArchivedOrDisk(path);
    return file;
}

irr::io::IWriteFile* EngineImpl::OpenWriteFile(const std::wstring& path, bool append) {
    if (!fileSystem_) return nullptr;
    std::wstring folder;
    std::wstring name;
    SplitFolder(path, folder, name);
    // A failure here does not stop the attempt to open the file; it only selects which message is
    // logged if that fails too.
    bool foldersMade = createDirectories(folder);
    irr::io::IWriteFile* file = nullptr;
    std::string diskPath = WideToUtf8String(path);
    if (!diskPath.empty())
        file = fileSystem_->createAndWriteFile(irr::io::path(diskPath.c_str()), append);
    if (!file) {
        if (!foldersMade)
            LogMessage(L"Can't create file '%ls' (directory creating failed)", path.c_str());
        else
            LogMessage(L"Can't create file '%ls'", path.c_str());
    }
    return file;
}

// Returns the lowest free slot or adds one. The slot is not marked as taken: it stays free until
// the caller stores a file in it, so that must happen before the next call.
int EngineImpl::AllocFileSlot() {
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i].IsFree()) return static_cast<int>(i);
    files_.emplace_back();
    return static_cast<int>(files_.size() - 1);
}

// ---- Handles -------------------------------------------------------------------

int EngineImpl::OpenFile(const wchar_t* path, int mode) {
    if (!fileSystem_ || !path) return INVALID_HANDLE;
    std::wstring normal = NormalizedPath(path);
    // A failed open needs no undoing, because both pointers stay null and the slot remains free
    // for the next call.
    int handle = AllocFileSlot();
    irr::io::IReadFile* read = nullptr;
    irr::io::IWriteFile* write = nullptr;
    switch (mode) {
        case FILE_WRITE: write = OpenWriteFile(normal, false); break;
        case FILE_READ: read = OpenReadFile(normal); break;
        case FILE_APPEND: write = OpenWriteFile(normal, true); break;
        default: break;
    }
    // Handles are indexes and not pointers because the slots move when files_ grows. An unknown
    // mode leaves both pointers null and ends as INVALID_HANDLE.
    EngineFileSlot& slot = files_[static_cast<size_t>(handle)];
    slot.read = read;
    slot.write = write;
    return slot.IsFree() ? INVALID_HANDLE : handle;
}

// Unlike OpenFile in read mode, this does not try the language folder first.
int EngineImpl::OpenResourceFile(const wchar_t* path) {
    if (!fileSystem_ || !path) return INVALID_HANDLE;
    std::wstring normal = NormalizedPath(path);
    int handle = AllocFileSlot();
    irr::io::IReadFile* read = OpenArchivedOrDisk(normal);
    files_[static_cast<size_t>(handle)].read = read;
    return read ? handle : INVALID_HANDLE;
}

// Reaches the platform query only with a path and at least one of a and b not zero.
bool EngineImpl::Reserved132(const wchar_t* path, int a, int b) {
    if (!path || (a == 0 && b == 0)) return false;
    return platformFileQuery(path, a, b);
}

// Dropping gives back the table's reference, and clearing both pointers frees the slot. A second
// close does nothing until the slot is reused; after that the same number names the new file.
void EngineImpl::CloseFile(int file) {
    EngineFileSlot* slot = SlotAt(files_, file);
    if (!slot) return;
    if (slot->read) slot->read->drop();
    if (slot->write) slot->write->drop();
    slot->read = nullptr;
    slot->write = nullptr;
}

// Returns the position after the call, or -1 for a bad handle. A target that is not allowed leaves
// the position as it was. In a read file of 100 bytes at position 40, origin 1 with offset -10
// gives 30, and origin 2 with offset 10 gives 90, since that offset counts back from the end.
int EngineImpl::SeekFile(int file, int offset, int origin) {
    EngineFileSlot* slot = SlotAt(files_, file);
    // Past this check at least one pointer is set, so write can be used wherever read is null.
    if (!slot || slot->IsFree()) return -1;
    irr::io::IReadFile* read = slot->read;
    irr::io::IWriteFile* write = slot->write;
    long position = read ? read->getPos() : write->getPos();
    // A read file never moves outside [0, size]: the library's in-memory
    // entries would otherwise read before their buffer.
    long target = -1;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = offset != 0 ? position + offset : -1; break;
        // A write file has no seek from the end; the target stays -1 and nothing moves.
        case 2: target = read ? read->getSize() - offset : -1; break;
        default: break;
    }
    if (target >= 0 && target != position) {
        if (read) {
            // A target equal to the size is allowed and puts the file at its end.
            if (target <= read->getSize()) read->seek(target);
        } else {
            write->seek(target);
        }
    }
    return static_cast<int>(read ? read->getPos() : write->getPos());
}

namespace {

irr::u32 ByteCount(int size, int count) {
    if (size <= 0 || count <= 0) return 0;
    // Multiplied in 64 bits so that the product cannot overflow: 65536 * 65536 is 4294967296,
    // which is then limited to INT_MAX, 2147483647. The limit also keeps the count within the
    // signed results of read and write.
    long long total = static_cast<long long>(size) * count;
    return static_cast<irr::u32>(total > INT_MAX ? INT_MAX : total);
}

}  // namespace

// Returns bytes and not items as fread does: size 4 and count 10 with 22 bytes left gives 22. Bad
// arguments and failed reads both give 0.
int EngineImpl::ReadFile(int file, void* buffer, int size, int count) {
    EngineFileSlot* slot = SlotAt(files_, file);
    irr::u32 bytes = ByteCount(size, count);
    if (!slot || !slot->read || !buffer || bytes == 0) return 0;
    irr::s32 got = slot->read->read(buffer, bytes);
    return got > 0 ? got : 0;
}

// Returns the number of bytes written, with 0 for a bad handle, a file opened for reading or a
// failed write.
int EngineImpl::WriteFile(int file, const void* buffer, int size, int count) {
    EngineFileSlot* slot = SlotAt(files_, file);
    irr::u32 bytes = ByteCount(size, count);
    if (!slot || !slot->write || !buffer || bytes == 0) return 0;
    irr::s32 put = slot->write->write(buffer, bytes);
    return put > 0 ? put : 0;
}

// Bad handles and write files count as ended, so a loop that reads until the end stops. The test
// compares positions, so it turns true right after the last byte is read, without a further read
// as feof would need.
bool EngineImpl::IsEndOfFile(int file) {
    EngineFileSlot* slot = SlotAt(files_, file);
    if (!slot || !slot->read) return true;
    return slot->read->getPos() >= slot->read->getSize();
}

int EngineImpl::GetFileSize(int file) {
    EngineFileSlot* slot = SlotAt(files_, file);
    if (!slot || !slot->read) return 0;
    return static_cast<int>(slot->read->getSize());
}

// ---- Delete and copy --------------------------------------------------------

bool EngineImpl::DeleteFile(const wchar_t* path) {
    if (!path) return false;
    return deleteFile(path);
}

bool EngineImpl::CopyFile(const wchar_t* from, const wchar_t* to) {
    if (!from || !to) return false;
    return copyFile(from, to);
}

// ---- Name search ------------------------------------------------------------

namespace {

// The names in a disk folder, lower-cased, that pass the kind filter.
void CollectDiskNames(EngineImpl& engine, const std::wstring& folder, int kind,
                      std::set<std::wstring>& names) {
    // An empty result means that the folder name could not be converted, and nothing is listed.
    std::string diskFolder = engine.WideToUtf8String(folder);
    if (diskFolder.empty()) return;
    std::error_code error;
    // A missing or unreadable folder sets error, so the loop does not run and no names are added.
    fs::directory_iterator it(diskFolder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::wstring name = engine.Utf8ToWideString(it->path().filename().c_str());
        for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
        // Kept apart from error so that one entry whose type cannot be read does not end the
        // listing; it then counts as a file.
        std::error_code kindError;
        bool isFolder = it->is_directory(kindError);
        if (PassesKind(kind, isFolder, name)) names.insert(name);
    }
}

}  // namespace

// Starts the engine's single search and drops the one before it. All candidate names are gathered
// here into one sorted set, which merges duplicates from the language folder, the disk and the
// archives. The pattern is applied later, in NextMatch.
const wchar_t* EngineImpl::FindFirstFile(const wchar_t* pattern, int kind) {
    FindClose();
    if (!fileSystem_ || !pattern) return nullptr;
    findKind_ = kind;
    foundNames_.clear();
    findPosition_ = foundNames_.end();

    std::wstring normal = NormalizedPath(pattern);
    SplitFolder(normal, findFolder_, findPattern_);
    // A pattern without a folder part gets the folder ".", so it counts as relative.
    bool absolute = IsAbsolutePath(findFolder_);
    std::wstring localizedFolder = languageFolder_ + findFolder_;

    if (!absolute) CollectDiskNames(*this, localizedFolder, kind, foundNames_);
    CollectDiskNames(*this, findFolder_, kind, foundNames_);
    if (!absolute) {
        for (const EngineArchive& archive : archives_) {
            for (const EngineArchive::Entry& entry : archive.entries) {
                if (!PassesKind(kind, entry.isFolder, entry.name)) continue;
                // Folder names from archives were lower-cased in AddArchive while the asked folder
                // keeps its case, so the comparison ignores the case of ASCII letters.
                if (EqualsFoldingAsciiLetters(entry.folder, localizedFolder) ||
                    EqualsFoldingAsciiLetters(entry.folder, findFolder_))
                    foundNames_.insert(entry.name);
            }
        }
    }
    if (foundNames_.empty()) return nullptr;
    findPosition_ = foundNames_.begin();
    // Can still return null, as the gathered names have not been matched against the pattern yet.
    return FindNextFile();
}

const wchar_t* EngineImpl::FindNextFile() { return NextMatch(); }

const wchar_t* EngineImpl::NextMatch() {
    while (findPosition_ != foundNames_.end()) {
        const std::wstring& name = *findPosition_;
        // Moves on before the test, so the next call continues behind this name whether it matches
        // or not.
        ++findPosition_;
        if (findPattern_.empty() || WildcardMatch(findPattern_, name)) {
            // The copy keeps the returned pointer good after FindClose empties the set. The next
            // match overwrites it.
            findCurrent_ = name;
            return findCurrent_.c_str();
        }
    }
    // A search that runs out closes itself, and further calls keep returning null.
    FindClose();
    return nullptr;
}

// May be called at any time, also twice or without a search. Setting the position again is
// required because clearing the set invalidates its iterators.
void EngineImpl::FindClose() {
    foundNames_.clear();
    findPosition_ = foundNames_.end();
}

// Matches the whole name, with "*" for any run of characters, even none, and "?" for exactly one.
// It works without recursion by returning to the last star. For "*ab" and "aab", the star first
// takes nothing, "a" fits, then "b" fails against the second "a"; the star grows to one character
// and "ab" fits the rest.
bool EngineImpl::WildcardMatch(const std::wstring& pattern, const std::wstring& name) {
    const size_t none = std::wstring::npos;
    size_t p = 0;
    size_t n = 0;
    size_t afterStar = none;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            afterStar = ++p;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (afterStar != none) {
            // Lets the last star take one more character and tries again behind it. Earlier stars
            // need no second try, since the last one can absorb whatever they would.
            p = afterStar;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    return p == pattern.size();
}

// ---- Existence ----------------------------------------------------------------

bool EngineImpl::FileExists(const wchar_t* path) {
    if (!path) return false;
    std::wstring normal = NormalizedPath(path);
    // The plain path is tested before the localized one, the reverse of OpenReadFile; for a yes or
    // no answer the order makes no difference.
    if (ResourceExists(normal)) return true;
    return !IsAbsolutePath(normal) && ResourceExists(languageFolder_ + normal);
}

bool EngineImpl::ResourceExists(const std::wstring& path) {
    // Atlas names are looked up by hash and before the fileSystem_ check, so they are found even
    // without a file system.
    if (atlasNames_.count(NameHash(path.c_str()))) return true;
    if (!fileSystem_) return false;
    if (!IsAbsolutePath(path)) {
        for (const EngineArchive& archive : archives_)
            if (archive.files.count(path)) return true;
    }
    // Like the library's own test, anything on disk counts, folders too.
    std::string diskPath = WideToUtf8String(path);
    struct stat info;
    return !diskPath.empty() && stat(diskPath.c_str(), &info) == 0;
}

// ---- Archives -------------------------------------------------------------------

bool EngineImpl::AddArchive(const wchar_t* path, const char* password) {
    if (!path || !fileSystem_) return false;
    std::wstring normal = NormalizedPath(path);
    const char* key = password ? password : "";
    std::string diskPath = WideToUtf8String(normal);
    if (diskPath.empty()) return false;
    std::error_code error;
    // One archive file is one mount, whatever path names it.
    std::string canonical = fs::canonical(diskPath, error).string();
    if (error) return false;
    for (EngineArchive& mounted : archives_) {
        if (mounted.absolutePath != canonical) continue;
        // Mounting again succeeds without a second record. A password that is not empty replaces
        // the stored one, while an empty one leaves it as it was.
        if (key[0]) mounted.password = key;
        return true;
    }
    if (!fs::is_regular_file(canonical, error)) return false;

    EngineArchive record;
    record.zip = ZipArchive::Open(canonical);
    if (!record.zip) {
        LogMessage(L"Can't mount archive '%ls' (not a zip archive or damaged)", normal.c_str());
        return false;
    }
    record.password = key;
    record.absolutePath = canonical;
    const std::vector<ZipArchive::Entry>& list = record.zip->Entries();
    record.entries.reserve(list.size());
    record.files.reserve(list.size());
    // The index i is stored with the name because ZipArchive::Read and Entries are addressed by
    // it. It must stay the position in the full list, even when entries are skipped.
    for (uint32_t i = 0; i < list.size(); ++i) {
        // A name that is no valid UTF-8 cannot be asked for; it stays hidden.
        std::wstring full = Utf8ToWideString(list[i].name.c_str());
        if (full.empty()) continue;
        EngineArchive::Entry entry;
        entry.isFolder = list[i].isFolder;
        if (!entry.isFolder) {
            // The lookup table gets the normalized name with its case kept, while the search list
            // below gets a lower-cased one.
            std::wstring normalName = normalizePath(full);
            if (!normalName.empty()) record.files.emplace(normalName, i);
        } else {
            // Zip folder names end in "/". Without this step SplitFolder would return an empty
            // name and the folder would not be listed; with it, "data/img/" gives "data" and
            // "img".
            full.pop_back();
        }
        // Listed in lower case, as names found on disk are.
        for (wchar_t& c : full) c = FoldAsciiLetter(c);
        // An entry at the top of the archive gets the folder ".", the same value FindFirstFile
        // gets for a pattern without a folder.
        SplitFolder(full, entry.folder, entry.name);
        if (!entry.name.empty()) record.entries.push_back(std::move(entry));
    }
    // Added at the end, which makes this archive the first one OpenArchivedOrDisk searches.
    archives_.push_back(std::move(record));
    return true;
}

// ---- Texture dump lines ---------------------------------------------------------

void EngineImpl::DumpPrint(const wchar_t* format, ...) {
    // Without an open dump file the call does nothing, so callers need not test for one.
    if (!dumpFile_ || !format) return;
    va_list arguments;
    va_start(arguments, format);
    WriteTextLine(dumpFile_, format, arguments);
    va_end(arguments);
}

// Writes at most 511 bytes of UTF-8 and adds no line break; the format must bring its own.
void EngineImpl::WriteTextLine(irr::io::IWriteFile* file, const wchar_t* format,
                               va_list arguments) {
    if (!file || !format) return;
    wchar_t text[512] = {};
    // A negative result includes text too long for the buffer, so the last element is set to zero
    // to keep the string terminated.
    if (std::vswprintf(text, 512, format, arguments) < 0) text[511] = L'\0';
    std::string bytes = WideToUtf8String(text);
    if (bytes.size() > 511) {
        // Steps back over continuation bytes so that no character is split. If a three-byte
        // character fills bytes 510 to 512, byte 511 is a continuation byte, the cut moves to 510
        // and the whole character is dropped.
        size_t cut = 511;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        bytes.resize(cut);
    }
    if (!bytes.empty()) file->write(bytes.data(), static_cast<irr::u32>(bytes.size()));
}
