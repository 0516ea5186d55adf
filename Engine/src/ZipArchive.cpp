#include "ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <climits>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// Deflate cannot expand data by more than this factor.
constexpr uint64_t kDeflateMaxRatio = 1032;
// Traditional zip encryption puts a 12-byte header before the data.
constexpr uint64_t kTraditionalHeader = 12;

// Whether an entry's stated sizes can be true of an archive of this size;
// the reader allocates what the directory says, so nothing else may pass.
bool SizesPossible(const zip_stat_t& entry, uint64_t archiveSize) {
    if (entry.size > static_cast<uint64_t>(INT_MAX) || entry.comp_size > archiveSize) return false;
    const bool encrypted = entry.encryption_method != ZIP_EM_NONE;
    if (entry.comp_method == ZIP_CM_STORE) {
        if (!encrypted) return entry.size == entry.comp_size;
        if (entry.encryption_method == ZIP_EM_TRAD_PKWARE)
            return entry.size + kTraditionalHeader == entry.comp_size;
        return entry.size <= entry.comp_size;
    }
    if (entry.comp_method == ZIP_CM_DEFLATE)
        return entry.size <= entry.comp_size * kDeflateMaxRatio + 1024;
    return true;
}

uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

bool ReadAt(FILE* file, long position, unsigned char* buffer, size_t count) {
    return std::fseek(file, position, SEEK_SET) == 0 && std::fread(buffer, 1, count, file) == count;
}

// The central directory fills exactly the room before the end record, one
// whole record after another, as many as the end record counts. libzip reads
// only the records counted and lets bytes around them pass; the engine
// refuses such an archive rather than guess what its maker meant.
bool DirectoryFillsItsRoom(const std::string& path) {
    constexpr long kEndSize = 22;
    constexpr long kRecordSize = 46;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool sound = false;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // The end record whose comment runs to the end of the file.
    const long from = size > kEndSize + 0xFFFF ? size - kEndSize - 0xFFFF : 0;
    std::vector<unsigned char> tail(size > from ? static_cast<size_t>(size - from) : 0);
    long end = -1;
    if (size >= kEndSize && ReadAt(file, from, tail.data(), tail.size())) {
        for (long at = size - kEndSize - from; at >= 0 && end < 0; --at) {
            const unsigned char* p = tail.data() + at;
            if (Le32(p) == 0x06054b50u && from + at + kEndSize + static_cast<long>(Le16(p + 20)) == size)
                end = from + at;
        }
    }
    if (end >= 0) {
        const unsigned char* record = tail.data() + (end - from);
        const uint32_t count = Le16(record + 10);
        const uint32_t directorySize = Le32(record + 12);
        const uint32_t directoryOffset = Le32(record + 16);
        if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
            sound = true;  // zip64: libzip's own checks hold
        } else if (static_cast<uint64_t>(directoryOffset) + directorySize == static_cast<uint64_t>(end)) {
            long at = directoryOffset;
            uint32_t records = 0;
            unsigned char header[kRecordSize];
            while (at + kRecordSize <= end && ReadAt(file, at, header, kRecordSize) &&
                   Le32(header) == 0x02014b50u) {
                at += kRecordSize + Le16(header + 28) + Le16(header + 30) + Le16(header + 32);
                ++records;
            }
            sound = at == end && records == count;
        }
    }
    std::fclose(file);
    return sound;
}

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) return nullptr;
    if (!DirectoryFillsItsRoom(path)) {
        zip_discard(archive);
        return nullptr;
    }
    std::unique_ptr<ZipArchive> result(new ZipArchive(archive));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // The archive's own size bounds what its entries can hold.
    struct stat info;
    if (count < 0 || stat(path.c_str(), &info) != 0) return nullptr;
    result->entries_.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t found;
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                    ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        if (zip_stat_index(archive, index, 0, &found) != 0 || (found.valid & needed) != needed ||
            !found.name || !SizesPossible(found, static_cast<uint64_t>(info.st_size)))
            return nullptr;
        Entry entry;
        entry.name = found.name;
        entry.isFolder = !entry.name.empty() && entry.name.back() == '/';
        entry.size = found.size;
        entry.readable = found.comp_method == ZIP_CM_STORE || found.comp_method == ZIP_CM_DEFLATE;
        entry.encryption = found.encryption_method;
        result->entries_.push_back(std::move(entry));
    }
    return result;
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

ZipArchive::ReadResult ZipArchive::Read(uint32_t index, const std::string& password,
                                        std::unique_ptr<char[]>& data) {
    data.reset();
    if (index >= entries_.size() || !entries_[index].readable) return ReadResult::Damaged;
    // libzip is asked only for what it can decrypt: its refusal of another
    // method keeps memory it never gives back.
    const uint16_t encryption = entries_[index].encryption;
    if (encryption != ZIP_EM_NONE &&
        (password.empty() || !zip_encryption_method_supported(encryption, 0)))
        return ReadResult::Locked;
    const size_t size = static_cast<size_t>(entries_[index].size);
    zip_file_t* file =
        zip_fopen_index_encrypted(archive_, index, 0, password.empty() ? nullptr : password.c_str());
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive_));
        zip_error_clear(archive_);
        return code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD ? ReadResult::Locked
                                                                     : ReadResult::Damaged;
    }
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size > 0 ? size : 1]);
    bool whole = bytes != nullptr;
    size_t got = 0;
    while (whole && got < size) {
        const zip_int64_t n = zip_fread(file, bytes.get() + got, size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Reading on to the end checks the data against its checksum, and finds
    // data that unpacks to more than stated.
    char beyond = 0;
    whole = whole && got == size && zip_fread(file, &beyond, 1) == 0;
    if (zip_fclose(file) != 0) whole = false;
    if (!whole) return ReadResult::Damaged;
    data = std::move(bytes);
    return ReadResult::Ok;
}
