/*
 * Turns the files a crash leaves, and the outcome of a child process, into plain values that tests
 * can compare. Both file parsers load the whole file into a string first and check it as they go,
 * so a missing file gives a result marked bad rather than an exception. A child run blocks until
 * the child has ended, and only then loads its error output with the same whole-file reader. The
 * functions share no state.
 */
#include "CrashTestKit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace crashtest {

namespace fs = std::filesystem;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf16ToUtf8(const char16_t* units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
            // without its partner skips this step and is written as three bytes below, so
            // malformed input still yields text.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

ReportFile ReadReport(const std::string& path) {
    ReportFile report;
    std::string bytes = ReadWholeFile(path);
    // An empty file has the even size 0 and returns here, before back() would be called on an
    // empty string.
    if (bytes.size() % 2 != 1 || bytes.back() != '\0') return report;
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    report.wellFormed = true;
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                report.wellFormed = false;
            // The next unit is skipped even if it was no partner; the report is already marked
            // malformed by then.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            report.wellFormed = false;
        }
    }
    report.text = Utf16ToUtf8(units.data(), units.size());
    return report;
}

uint32_t ReadU32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Goes from the last byte to the first, as the lowest byte is stored first: 01 02 00 00 gives
    // 0x201. Reading past the end throws, because at() checks the index.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

uint64_t ReadU64(const std::string& bytes, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

const DumpSection* DumpFile::Find(uint32_t tag) const {
    for (const DumpSection& section : sections)
        if (section.tag == tag) return &section;
    return nullptr;
}

DumpFile ReadDump(const std::string& path) {
    DumpFile dump;
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() < 12 || bytes.compare(0, 8, "TLVCRASH") != 0) return dump;
    dump.version = ReadU32(bytes, 8);
    size_t at = 12;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return dump;
        DumpSection section;
        section.tag = ReadU32(bytes, at);
        uint32_t length = ReadU32(bytes, at + 4);
        at += 8;
        // Comparing with the bytes that remain, instead of adding length to at, can't overflow.
        // Sections read before a broken one stay in the result, with valid still false.
        if (length > bytes.size() - at) return dump;
        section.bytes = bytes.substr(at, length);
        at += length;
        dump.sections.push_back(std::move(section));
    }
    dump.valid = true;
    return dump;
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code error;
    if (!fs::exists(folder, error)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(entry.path().string());
    // Directory iteration has no fixed order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& errorFile) {
    ChildResult result;
    std::vector<char*> argv;
    // These pointers borrow from arguments, which must outlive the spawn. The first argument is
    // the program's path; PATH is not searched.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly; on failure there is no child to wait for.
    if (spawned != 0) return result;
    result.started = waitpid(child, &result.status, 0) == child;
    result.errorOutput = ReadWholeFile(errorFile);
    return result;
}

}  // namespace crashtest
