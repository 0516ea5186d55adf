#include "ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <climits>
#include <new>

namespace {

// Deflate cannot expand data by more than this factor.
constexpr uint64_t kDeflateMaxRatio = 1032;
// Traditional zip encryption puts a 12-byte header before the data.
constexpr uint64_t kTraditionalHeader = 12;
constexpr int64_t kLocalHeaderSize = 30;
constexpr int64_t kRecordSize = 46;
constexpr int64_t kEndSize = 22;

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
uint32_t Le32(const unsigned char* p) { return Le16(p) | Le16(p + 2) << 16; }

bool ReadAt(int file, int64_t position, void* buffer, size_t count) {
    return position >= 0 && pread(file, buffer, count, position) == static_cast<ssize_t>(count);
}

// The central directory fills exactly the room before the end record, one
// whole record after another, as many as the end record counts; headers gets
// the place of each entry's local header, in directory order. libzip reads
// only the records counted and lets bytes around them pass; the engine
// refuses such an archive rather than guess what its maker meant. A zip64
// archive is left to libzip's own checks, and its places stay unknown.
bool DirectoryFillsItsRoom(int file, int64_t size, std::vector<int64_t>& headers) {
    if (size < kEndSize) return false;
    // The end record whose comment runs to the end of the file.
    const int64_t from = size > kEndSize + 0xFFFF ? size - kEndSize - 0xFFFF : 0;
    std::vector<unsigned char> tail(static_cast<size_t>(size - from));
    if (!ReadAt(file, from, tail.data(), tail.size())) return false;
    int64_t end = -1;
    for (int64_t at = size - kEndSize - from; at >= 0 && end < 0; --at) {
        const unsigned char* p = tail.data() + at;
        if (Le32(p) == 0x06054b50u && from + at + kEndSize + static_cast<int64_t>(Le16(p + 20)) == size)
            end = from + at;
    }
    if (end < 0) return false;
    const unsigned char* record = tail.data() + (end - from);
    const uint32_t count = Le16(record + 10);
    const uint32_t directorySize = Le32(record + 12);
    const uint32_t directoryOffset = Le32(record + 16);
    if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu)
        return true;
    if (static_cast<int64_t>(directoryOffset) + directorySize != end) return false;
    std::vector<unsigned char> directory(directorySize);
    if (!ReadAt(file, directoryOffset, directory.data(), directory.size())) return false;
    size_t at = 0;
    while (at + kRecordSize <= directory.size() && Le32(&directory[at]) == 0x02014b50u) {
        headers.push_back(Le32(&directory[at + 42]));
        at += kRecordSize + Le16(&directory[at + 28]) + Le16(&directory[at + 30]) +
              Le16(&directory[at + 32]);
    }
    return at == directory.size() && headers.size() == count;
}

}  // namespace

ZipArchive::ZipArchive(zip* archive, int file, int64_t fileSize)
    : archive_(archive), file_(file), fileSize_(fileSize), inflater_(new z_stream()) {}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) return nullptr;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0) {
        if (file >= 0) close(file);
        zip_discard(archive);
        return nullptr;
    }
    std::unique_ptr<ZipArchive> result(new ZipArchive(archive, file, info.st_size));
    std::vector<int64_t> headers;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || !DirectoryFillsItsRoom(file, info.st_size, headers)) return nullptr;
    const bool placesKnown = headers.size() == static_cast<size_t>(count);
    result->entries_.reserve(static_cast<size_t>(count));
    result->places_.resize(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t found;
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                    ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD |
                                    ZIP_STAT_CRC;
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
        Place& place = result->places_[static_cast<size_t>(i)];
        place.header = placesKnown ? headers[static_cast<size_t>(i)] : -1;
        place.packed = found.comp_size;
        place.crc = found.crc;
        place.deflated = found.comp_method == ZIP_CM_DEFLATE;
    }
    return result;
}

ZipArchive::~ZipArchive() {
    if (inflaterReady_) inflateEnd(inflater_.get());
    close(file_);
    zip_discard(archive_);
}

ZipArchive::ReadResult ZipArchive::Read(uint32_t index, const std::string& password,
                                        std::unique_ptr<char[]>& data) {
    data.reset();
    if (index >= entries_.size() || !entries_[index].readable) return ReadResult::Damaged;
    const uint16_t encryption = entries_[index].encryption;
    if (encryption == ZIP_EM_NONE && places_[index].header >= 0) return ReadPlain(index, data);
    // libzip is asked only for what it can decrypt: its refusal of another
    // method keeps memory it never gives back.
    if (encryption != ZIP_EM_NONE &&
        (password.empty() || !zip_encryption_method_supported(encryption, 0)))
        return ReadResult::Locked;
    return ReadThroughLibzip(index, password, data);
}

ZipArchive::ReadResult ZipArchive::ReadPlain(uint32_t index, std::unique_ptr<char[]>& data) {
    Place& place = places_[index];
    if (place.data < 0) {
        unsigned char header[kLocalHeaderSize];
        if (!ReadAt(file_, place.header, header, sizeof header) || Le32(header) != 0x04034b50u)
            return ReadResult::Damaged;
        place.data = place.header + kLocalHeaderSize + Le16(header + 26) + Le16(header + 28);
    }
    if (place.data + static_cast<int64_t>(place.packed) > fileSize_) return ReadResult::Damaged;
    const size_t size = static_cast<size_t>(entries_[index].size);
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size > 0 ? size : 1]);
    if (!bytes) return ReadResult::Damaged;
    if (!place.deflated) {
        if (!ReadAt(file_, place.data, bytes.get(), size)) return ReadResult::Damaged;
    } else {
        std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[place.packed + 1]);
        if (!packed || !ReadAt(file_, place.data, packed.get(), place.packed))
            return ReadResult::Damaged;
        z_stream& stream = *inflater_;
        if (!inflaterReady_) {
            inflaterReady_ = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
            if (!inflaterReady_) return ReadResult::Damaged;
        } else if (inflateReset(&stream) != Z_OK) {
            return ReadResult::Damaged;
        }
        stream.next_in = packed.get();
        stream.avail_in = static_cast<uInt>(place.packed);
        stream.next_out = reinterpret_cast<Bytef*>(bytes.get());
        stream.avail_out = static_cast<uInt>(size);
        // The whole stream in one go: it must end exactly where the entry does.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != size)
            return ReadResult::Damaged;
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(bytes.get()), static_cast<uInt>(size)) != place.crc)
        return ReadResult::Damaged;
    data = std::move(bytes);
    return ReadResult::Ok;
}

ZipArchive::ReadResult ZipArchive::ReadThroughLibzip(uint32_t index, const std::string& password,
                                                     std::unique_ptr<char[]>& data) {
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
