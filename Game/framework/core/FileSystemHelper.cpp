/*
 * Carries file work to the engine behind g_Engine, turning UTF-8 paths into wide ones on the way.
 * New content is written to a temporary file, checked for size, then copied over the target. Opens
 * normalise names but copy and delete do not, so EngineNormalPath supplies the names for those
 * two. Open FileLookupScope objects form a stack headed by g_LookupScope, whose top one remembers
 * which files exist.
 */
#include "framework/core/FileSystemHelper.h"

#include <cwchar>
#include <cwctype>

#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engFile.h"

namespace {

std::wstring Wide(const std::string& utf8) {
    return TextConverter::Instance()->Utf8ToWide(utf8.c_str());
}

std::wstring Wide(const char* utf8) { return TextConverter::Instance()->Utf8ToWide(utf8); }

std::wstring EngineString(int id) {
    // A null text must not reach the wstring constructor, so it becomes the empty string.
    const wchar_t* text = g_Engine ? g_Engine->GetString(id) : nullptr;
    return text ? std::wstring(text) : std::wstring();
}

void StripEnds(std::string& text, char c) {
    while (!text.empty() && text.back() == c) text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == c) ++start;
    text.erase(0, start);
}

// The engine's close reports nothing: the tail it flushes there and loses
// shows as a short file. What the disk itself refuses is reported by the
// flush before the file takes its name (the engine's copy).
bool FileHasSize(const std::wstring& path, size_t size) {
    engFile check;
    if (!check.Open(path.c_str(), engFile::MODE_READ, true)) return false;
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one.
    return check.GetSize() >= 0 && static_cast<size_t>(check.GetSize()) == size;
}

}  // namespace

bool FileSystemHelper::MountArchive(const std::string& path) { return MountArchive(Wide(path)); }

bool FileSystemHelper::MountArchive(const std::wstring& path) {
    return g_Engine && g_Engine->AddArchive(path.c_str(), nullptr);
}

const char* FileSystemHelper::Keep(const wchar_t* name) {
    if (!name) return nullptr;
    // The converted name is stored in the member so that the returned pointer outlives this call.
    // A null name, which ends a listing, leaves the previous text in place.
    lastFound = TextConverter::Instance()->WideToUtf8(name);
    return lastFound.c_str();
}

const char* FileSystemHelper::FindFirst(const std::string& mask) {
    if (!g_Engine) return nullptr;
    return Keep(g_Engine->FindFirstFile(Wide(mask).c_str(), 0));
}

const char* FileSystemHelper::FindNext() { return g_Engine ? Keep(g_Engine->FindNextFile()) : nullptr; }

std::vector<std::string>& FileSystemHelper::ListFiles(std::vector<std::string>& out,
                                                      const std::string& mask) {
    out.clear();
    if (!g_Engine) return out;
    // Each name is copied into the list at once, because the next step overwrites lastFound.
    for (const char* name = FindFirst(mask); name; name = FindNext()) out.emplace_back(name);
    g_Engine->FindClose();
    return out;
}

std::vector<std::wstring>& FileSystemHelper::ListFilesWide(std::vector<std::wstring>& out,
                                                           const std::wstring& mask) {
    out.clear();
    if (!g_Engine) return out;
    // Asks the engine directly, so no name is converted and lastFound keeps its text.
    for (const wchar_t* name = g_Engine->FindFirstFile(mask.c_str(), 0); name;
         name = g_Engine->FindNextFile())
        out.emplace_back(name);
    g_Engine->FindClose();
    return out;
}

std::wstring FileSystemHelper::GetLanguageFolder() {
    return EngineString(IEngine::STRING_LANGUAGE_FOLDER);
}

std::wstring FileSystemHelper::GetUserFolder() { return EngineString(IEngine::STRING_USER_FOLDER); }

bool FileSystemHelper::FileExists(const char* path) { return FileLookupScope::Exists(path); }

namespace {

// The innermost open scope, or null when none is open and answers are not kept.
FileLookupScope* g_LookupScope = nullptr;

}  // namespace

FileLookupScope::FileLookupScope() : outer(g_LookupScope) { g_LookupScope = this; }

// Restoring the outer scope is right only if scopes end in the reverse order of their creation, as
// local variables do.
FileLookupScope::~FileLookupScope() { g_LookupScope = outer; }

bool FileLookupScope::Exists(const std::wstring& path) {
    if (!g_Engine) return false;
    if (!g_LookupScope) return g_Engine->FileExists(path.c_str());
    // Only the innermost scope is searched, so a nested one asks the engine afresh and its answers
    // go with it. Negative answers are kept too.
    const auto found = g_LookupScope->answers.find(path);
    if (found != g_LookupScope->answers.end()) return found->second;
    const bool exists = g_Engine->FileExists(path.c_str());
    g_LookupScope->answers.emplace(path, exists);
    return exists;
}

bool FileLookupScope::Exists(const char* path) {
    // A null path cannot form a std::string key, so it skips this map.
    if (!g_LookupScope || !path) return Exists(Wide(path));
    const auto found = g_LookupScope->utf8Answers.find(path);
    if (found != g_LookupScope->utf8Answers.end()) return found->second;
    // Goes through the wide overload, so a file already asked for by its wide path costs no engine
    // call. Storing the result here also saves the conversion next time.
    const bool exists = Exists(Wide(path));
    g_LookupScope->utf8Answers.emplace(path, exists);
    return exists;
}

// The engine's copy and delete take paths as given, its opens normalise them:
// both act here on the names the opens gave the files.
bool FileSystemHelper::DeleteFile(const char* path) {
    return g_Engine && g_Engine->DeleteFile(EngineNormalPath(Wide(path)).c_str());
}

bool FileSystemHelper::MoveFile(const wchar_t* source, const wchar_t* target) {
    if (!g_Engine || !source || !target) return false;
    const std::wstring from = EngineNormalPath(source);
    if (!g_Engine->CopyFile(from.c_str(), EngineNormalPath(target).c_str())) return false;
    // The return value speaks for the copy alone; the result of this delete is not looked at.
    g_Engine->DeleteFile(from.c_str());
    return true;
}

bool FileSystemHelper::WriteTemporaryFile(const std::wstring& path, const char* bytes, size_t size,
                                          bool* opened) {
    // Set before the first early return, so the caller's flag is defined on every path.
    if (opened) *opened = false;
    // The size limit of 2^31 - 1 also keeps the cast to unsigned below lossless.
    if (!g_Engine || path.empty() || size > 0x7FFFFFFF) return false;
    const std::wstring temporary = path + L".tmp";
    engFile file;
    if (!file.Open(temporary.c_str(), engFile::MODE_WRITE)) return false;
    if (opened) *opened = true;
    // An empty file is valid: the write is skipped, and bytes may then be null.
    bool ok = file.CanWrite() && (size == 0 || file.Write(bytes, static_cast<unsigned>(size)));
    // Must come before the size check, because closing flushes the tail that the check has to see.
    file.Close();
    ok = ok && FileHasSize(temporary, size);
    if (!ok) g_Engine->DeleteFile(EngineNormalPath(temporary).c_str());
    return ok;
}

bool FileSystemHelper::ReplaceFile(const std::wstring& path, const char* bytes, size_t size, bool* opened) {
    if (!WriteTemporaryFile(path, bytes, size, opened)) return false;
    // Must match the suffix used by WriteTemporaryFile.
    const std::wstring temporary = path + L".tmp";
    if (MoveFile(temporary.c_str(), path.c_str())) return true;
    // MoveFile deletes its source only after a successful copy, so a failed one leaves the
    // temporary to be removed here.
    g_Engine->DeleteFile(EngineNormalPath(temporary).c_str());
    return false;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string joined = folder;
    // Leading separators go as well: "/data/" and "a.txt" give "data/a.txt". An empty folder gives
    // "/a.txt".
    StripEnds(joined, '/');
    StripEnds(joined, '\\');
    return joined + "/" + name;
}

// The engine's normal form of a path, for the operations that take paths as
// given (copy, delete): the user or program folder prefix is kept as it is,
// the rest lower-cased with "/" as the only separator, runs collapsed.
std::wstring EngineNormalPath(const std::wstring& path) {
    const size_t kMaxEnginePath = 511;
    auto startsWithFolder = [](const std::wstring& p, const std::wstring& folder) {
        // The prefix must end at a separator or at the end of the path: the folder "c:/user"
        // matches "c:/user/a" but not "c:/username". The comparison is case-sensitive.
        if (folder.empty() || p.compare(0, folder.size(), folder) != 0) return false;
        return folder.back() == L'/' || p.size() == folder.size() ||
               p[folder.size()] == L'/' || p[folder.size()] == L'\\';
    };
    // Cut before the folders are matched, so the result is never longer than 511 characters.
    const std::wstring cut = path.substr(0, kMaxEnginePath);
    size_t keep = 0;
    for (int id : {IEngine::STRING_USER_FOLDER, IEngine::STRING_PROGRAM_FOLDER}) {
        const wchar_t* folder = g_Engine ? g_Engine->GetString(id) : nullptr;
        // The longest matching folder wins, so the order of the two does not matter when one lies
        // inside the other.
        if (folder && std::wcslen(folder) > keep && startsWithFolder(cut, folder))
            keep = std::wcslen(folder);
    }
    std::wstring out = cut.substr(0, keep);
    // When the kept folder ends in "/", a separator right after it is dropped as part of the same
    // run.
    bool afterSlash = keep > 0 && out.back() == L'/';
    for (size_t i = keep; i < cut.size(); ++i) {
        // Backslashes are turned first, so mixed runs collapse too: "Data\/Maps//A.TXT" becomes
        // "data/maps/a.txt".
        const wchar_t c = cut[i] == L'\\' ? L'/' : static_cast<wchar_t>(std::towlower(cut[i]));
        if (c == L'/' && afterSlash) continue;
        afterSlash = c == L'/';
        out.push_back(c);
    }
    // Without a kept folder the path is made relative. Runs are already collapsed, so removing one
    // character is enough.
    if (keep == 0 && !out.empty() && out[0] == L'/') out.erase(0, 1);
    return out;
}
