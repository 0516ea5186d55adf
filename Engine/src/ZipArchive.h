// A mounted zip archive, read with libzip: opened with its consistency
// checks, every entry's sizes judged once when it is opened, and entries
// read whole into memory, so no reader ever shares the archive's file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zip;

class ZipArchive {
public:
    struct Entry {
        std::string name;  // the full name as stored, UTF-8
        bool isFolder = false;
        uint64_t size = 0;     // unpacked bytes
        bool readable = true;  // stored or deflated: the packings read here
        uint16_t encryption = 0;  // libzip's ZIP_EM_ value; 0 for none
    };

    enum class ReadResult {
        Ok,
        Locked,   // encrypted, and the password is missing or wrong
        Damaged,  // the data does not unpack to what the directory says
    };

    // Null when libzip refuses the file or an entry states sizes that cannot
    // be true.
    static std::unique_ptr<ZipArchive> Open(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<Entry>& Entries() const { return entries_; }

    // The whole entry into data (Entries()[index].size bytes, delete[] to
    // free); an empty password reads only entries that are not encrypted.
    ReadResult Read(uint32_t index, const std::string& password, std::unique_ptr<char[]>& data);

private:
    explicit ZipArchive(zip* archive) : archive_(archive) {}

    zip* archive_;
    std::vector<Entry> entries_;
};
