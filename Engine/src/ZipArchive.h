// A mounted zip archive: opened by libzip with its consistency checks, every
// entry's sizes judged once when it is opened, and entries read whole into
// memory, so no reader ever shares the archive's file. Plain entries (stored
// or deflated, not encrypted) are read at their place with one positioned
// read and checked against their checksum; libzip reads encrypted ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zip;
struct z_stream_s;

class ZipArchive {
public:
    struct Entry {
        std::string name;  // the full name as stored, UTF-8
        bool isFolder = false;
        uint64_t size = 0;        // unpacked bytes
        bool readable = true;     // stored or deflated: the packings read here
        uint16_t encryption = 0;  // libzip's ZIP_EM_ value; 0 for none
    };

    enum class ReadResult {
        Ok,
        Locked,   // encrypted, and the password is missing or wrong
        Damaged,  // the data does not unpack to what the directory says
    };

    // Null when libzip refuses the file, when its directory does not fill
    // the room before the end record, or when an entry states sizes that
    // cannot be true.
    static std::unique_ptr<ZipArchive> Open(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<Entry>& Entries() const { return entries_; }

    // The whole entry into data (Entries()[index].size bytes, delete[] to
    // free); an empty password reads only entries that are not encrypted.
    ReadResult Read(uint32_t index, const std::string& password, std::unique_ptr<char[]>& data);

private:
    // Where an entry's bytes lie and what they must unpack to.
    struct Place {
        int64_t header = -1;  // its local header; -1 when not known (zip64)
        int64_t data = -1;    // its data, once the local header was read
        uint64_t packed = 0;
        uint32_t crc = 0;
        bool deflated = false;
    };

    ZipArchive(zip* archive, int file, int64_t fileSize);
    ReadResult ReadPlain(uint32_t index, std::unique_ptr<char[]>& data);
    ReadResult ReadThroughLibzip(uint32_t index, const std::string& password,
                                 std::unique_ptr<char[]>& data);

    zip* archive_;
    int file_;
    int64_t fileSize_;
    std::vector<Entry> entries_;
    std::vector<Place> places_;
    std::unique_ptr<z_stream_s> inflater_;  // kept, so a read only resets it
    bool inflaterReady_ = false;
};
