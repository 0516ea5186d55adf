#include "ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <climits>
#include <new>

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

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) return nullptr;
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
        result->entries_.push_back(std::move(entry));
    }
    return result;
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

ZipArchive::ReadResult ZipArchive::Read(uint32_t index, const std::string& password,
                                        std::unique_ptr<char[]>& data) {
    data.reset();
    if (index >= entries_.size() || !entries_[index].readable) return ReadResult::Damaged;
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
