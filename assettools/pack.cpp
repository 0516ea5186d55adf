// Writes a zip archive from one or more folder trees:
//   pack <output.zip> <folder> [<folder> ...]
// Entry names are relative to their folder, lower-cased, "/"-separated and
// stored in byte order with a fixed time, so the same inputs always give the
// same archive. A name found in two folders is an error.
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// 1980-01-01 12:00 UTC: the zip format's earliest date, in every time zone.
constexpr time_t kFixedTime = 315576000;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool AddEntry(std::map<std::string, fs::path>& entries, const std::string& name,
              const fs::path& file) {
    const std::string key = Lower(name);
    if (key.empty() || key.front() == '/' || key.find('\\') != std::string::npos) {
        std::fprintf(stderr, "pack: bad entry name '%s'\n", name.c_str());
        return false;
    }
    // Two sources that differ only in letter case would shadow each other.
    if (!entries.emplace(key, file).second) {
        std::fprintf(stderr, "pack: entry '%s' given twice\n", key.c_str());
        return false;
    }
    return true;
}

// Adds every file below root under its name relative to root.
bool AddFolder(std::map<std::string, fs::path>& entries, const fs::path& root) {
    std::error_code error;
    fs::recursive_directory_iterator it(root, error), end;
    if (error) {
        std::fprintf(stderr, "pack: cannot read folder '%s'\n", root.c_str());
        return false;
    }
    for (; it != end; it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file()) continue;
        if (!AddEntry(entries, it->path().lexically_relative(root).generic_string(), it->path()))
            return false;
    }
    if (error) {
        std::fprintf(stderr, "pack: error walking '%s'\n", root.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pack <output.zip> <folder> [<folder> ...]\n");
        return 2;
    }
    const std::string output = argv[1];
    std::map<std::string, fs::path> entries;
    for (int i = 2; i < argc; ++i)
        if (!AddFolder(entries, argv[i])) return 1;

    // A fresh archive each time: nothing of an older one survives.
    std::error_code error;
    fs::remove(output, error);
    int code = 0;
    zip_t* archive = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        std::fprintf(stderr, "pack: cannot create '%s' (libzip error %d)\n", output.c_str(), code);
        return 1;
    }
    for (const auto& [name, file] : entries) {
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
        zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            std::fprintf(stderr, "pack: cannot add '%s': %s\n", name.c_str(), zip_strerror(archive));
            zip_discard(archive);
            return 1;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kFixedTime, 0);
    }
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "pack: cannot write '%s': %s\n", output.c_str(), zip_strerror(archive));
        zip_discard(archive);
        return 1;
    }
    return 0;
}
