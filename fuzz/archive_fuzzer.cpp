// Archives: a zip as a mounted pak is opened, every entry read whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The archive reader opens a path: one file in memory, rewritten per input.
    static const int file = memfd_create("archive", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    if (file < 0 || ftruncate(file, 0) != 0 ||
        pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    std::unique_ptr<ZipArchive> archive = ZipArchive::Open(path);
    if (!archive) return 0;
    std::unique_ptr<char[]> bytes;
    for (uint32_t i = 0; i < archive->Entries().size(); ++i) {
        archive->Read(i, std::string(), bytes);
        archive->Read(i, "password", bytes);
    }
    return 0;
}
