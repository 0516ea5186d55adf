/*
 * Turns a statistics record into a checksummed byte block and back, and moves such blocks to and
 * from disk. StoreStatsFile encodes the record and writes it through WriteFileAtomically;
 * LoadStatsFile reads with ReadWholeFile and hands the bytes to DecodeStats. The layout is magic,
 * version, counted statistics, counted achievements and a checksum over everything before it.
 * Encoder and decoder must change together, since the decoder accepts only exactly this layout.
 */
#include "online/StatsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "online/OnlineService.h"

namespace online {

namespace {

constexpr char kMagic[4] = {'T', 'V', 'S', 'T'};
constexpr uint32_t kVersion = 1;
// Far above what the game keeps; a bigger file is not ours.
constexpr size_t kMaxFile = 1 << 20;

// Each byte is mixed in before the multiplication; swapping the two steps gives other sums, and
// files already stored would be refused.
uint32_t Checksum(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 16777619u;
    }
    return h;
}

// Lowest byte first whatever the machine's own order: 1 is written as 01 00 00 00. Cursor::U32
// reads the same order.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length takes a single byte, so names over 255 bytes would be garbled; EncodeStats passes
// only names that Valid accepts, at most 128 bytes.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// A bounded reader: left is the number of bytes that may still be read from p, and each read
// checks it before touching p. After a failed read the decoder gives up, so the position no longer
// matters then.
struct Cursor {
    const uint8_t* p;
    size_t left;
    bool U32(uint32_t* v) {
        if (left < 4) return false;
        *v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        p += 4;
        left -= 4;
        return true;
    }
    bool U8(uint8_t* v) {
        if (left < 1) return false;
        *v = *p++;
        --left;
        return true;
    }
    bool Name(std::string* name) {
        uint8_t n;
        // U8 has already taken the length byte off left, so n is compared with the bytes that
        // really follow it.
        if (!U8(&n) || n == 0 || n > kMaxStatName || n > left) return false;
        name->assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return true;
    }
};

bool Valid(const std::string& name) { return !name.empty() && name.size() <= kMaxStatName; }

}  // namespace

std::vector<uint8_t> EncodeStats(const StatsRecord& record) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutU32(out, kVersion);
    uint32_t stats = 0, achievements = 0;
    // The count stands before the entries, so it is worked out in a first pass. Both passes must
    // skip the same names, or the decoder would lose its place.
    for (const auto& [name, value] : record.stats) stats += Valid(name);
    for (const auto& [name, value] : record.achievements) achievements += Valid(name);
    PutU32(out, stats);
    for (const auto& [name, value] : record.stats) {
        if (!Valid(name)) continue;
        PutName(out, name);
        PutU32(out, static_cast<uint32_t>(value));
    }
    PutU32(out, achievements);
    for (const auto& [name, value] : record.achievements) {
        if (!Valid(name)) continue;
        PutName(out, name);
        out.push_back(value ? 1 : 0);
    }
    // The sum covers all bytes so far, magic included. A record with only the statistic "kills"
    // takes 12 bytes of header and count, 10 for the entry, 4 for the achievement count and 4 for
    // the sum: 30 in all.
    PutU32(out, Checksum(out.data(), out.size()));
    return out;
}

std::optional<StatsRecord> DecodeStats(const uint8_t* data, size_t size) {
    // The lower size limit also keeps the subtractions of 4 and 8 below from wrapping around.
    if (!data || size < 16 || size > kMaxFile || std::memcmp(data, kMagic, 4) != 0) return std::nullopt;
    Cursor sum{data + size - 4, 4};
    uint32_t expected = 0;
    if (!sum.U32(&expected) || Checksum(data, size - 4) != expected) return std::nullopt;
    // Leaves out the magic in front and the checksum behind, 4 bytes each.
    Cursor c{data + 4, size - 8};
    uint32_t version, count;
    if (!c.U32(&version) || version != kVersion || !c.U32(&count)) return std::nullopt;
    StatsRecord record;
    // An entry takes six bytes at least.
    if (count > c.left / 6) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        uint32_t value;
        if (!c.Name(&name) || !c.U32(&value)) return std::nullopt;
        // emplace does not replace an existing name, so a false second means a duplicate.
        if (!record.stats.emplace(std::move(name), static_cast<int32_t>(value)).second) return std::nullopt;
    }
    // An achievement takes at least three bytes: length, one character and flag. Dividing what is
    // left avoids a multiplication that could wrap with a huge count.
    if (!c.U32(&count) || count > c.left / 3) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        uint8_t flag;
        if (!c.Name(&name) || !c.U8(&flag) || flag > 1) return std::nullopt;
        if (!record.achievements.emplace(std::move(name), flag == 1).second) return std::nullopt;
    }
    // Bytes between the last achievement and the checksum mean the counts do not describe the
    // file.
    if (c.left != 0) return std::nullopt;
    return record;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t limit, bool* missing) {
    *missing = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *missing = errno == ENOENT;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    bool tooBig = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Checked before appending, so the buffer does not grow past the limit however long the
        // file is.
        if (bytes.size() + n > limit) {
            tooBig = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 at the end and on an error alike; the stream has to be asked before it is
    // closed.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    // The result is one byte longer than allowed, so DecodeStats refuses it by size and
    // LoadStatsFile treats the file as corrupt rather than unreadable.
    if (tooBig) bytes.assign(limit + 1, 0);  // a decoder refuses it
    return bytes;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands left of the && so that it runs even after an earlier failure; the same order
    // below makes sure the file is closed.
    ok = std::fflush(f) == 0 && ok;
    // The bytes must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

StatsLoad LoadStatsFile(const std::string& path, StatsRecord* record) {
    *record = StatsRecord();
    bool missing = false;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, kMaxFile, &missing);
    if (!bytes) {
        // No file yet is an ordinary start with an empty record, so nothing is logged.
        if (missing) return StatsLoad::Missing;
        Log("cannot read the statistics file " + path + ": " + std::strerror(errno));
        return StatsLoad::Unreadable;
    }
    if (std::optional<StatsRecord> read = DecodeStats(bytes->data(), bytes->size())) {
        *record = std::move(*read);
        return StatsLoad::Read;
    }
    // Kept aside, never overwritten: the user may still want what it held.
    std::string aside = path + ".bad";
    struct stat st;
    // Tries .bad, then .bad1 up to .bad999, and stops at the first free name.
    for (int n = 1; ::stat(aside.c_str(), &st) == 0 && n < 1000; ++n) aside = path + ".bad" + std::to_string(n);
    // The loop can also end because the names ran out, hence the second look: rename would replace
    // an existing file.
    if (::stat(aside.c_str(), &st) == 0 || std::rename(path.c_str(), aside.c_str()) != 0) {
        Log("the statistics file " + path + " is corrupt and cannot be moved aside; statistics are not kept");
        return StatsLoad::Unreadable;
    }
    Log("the statistics file " + path + " is corrupt; it was moved to " + aside +
        " and the statistics start empty");
    return StatsLoad::Corrupt;
}

bool StoreStatsFile(const std::string& path, const StatsRecord& record) {
    if (WriteFileAtomically(path, EncodeStats(record))) return true;
    Log("cannot write the statistics file " + path);
    return false;
}

}  // namespace online
