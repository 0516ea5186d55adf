// One entry of a shipped archive read straight from its zip, for benchmarks
// that feed the recording engine the shipped files.
#pragma once

#include <zip.h>

#include <string>

// Empty when the archive or the entry is not there.
inline std::string FromPak(const char* pak, const char* name) {
    std::string bytes;
    int error = 0;
    zip_t* archive = zip_open(pak, ZIP_RDONLY, &error);
    if (!archive) return bytes;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t* file = zip_fopen(archive, name, 0)) {
            bytes.resize(static_cast<size_t>(stat.size));
            if (zip_fread(file, &bytes[0], stat.size) != static_cast<zip_int64_t>(stat.size)) bytes.clear();
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return bytes;
}
