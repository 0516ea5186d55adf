// Readers for what the crash reporter leaves behind, and a way to run a
// program in a child process, for the crash reporter's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crashtest {

// The report file: UTF-16LE units, then one zero byte.
struct ReportFile {
    bool wellFormed = false;  // odd size, last byte zero, valid UTF-16
    std::string text;         // as UTF-8
};
ReportFile ReadReport(const std::string& path);
std::string Utf16ToUtf8(const char16_t* units, size_t count);

struct DumpSection {
    uint32_t tag = 0;
    std::string bytes;
};
struct DumpFile {
    bool valid = false;  // magic, version, every length within the file
    uint32_t version = 0;
    std::vector<DumpSection> sections;
    const DumpSection* Find(uint32_t tag) const;
};
DumpFile ReadDump(const std::string& path);
uint32_t ReadU32(const std::string& bytes, size_t at);
uint64_t ReadU64(const std::string& bytes, size_t at);

std::string ReadWholeFile(const std::string& path);
// Paths of the regular files below folder whose name starts with prefix,
// sorted.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& prefix);

struct ChildResult {
    bool started = false;
    int status = 0;  // as waitpid gives it
    std::string errorOutput;
};
// Runs the program with the arguments, its standard error into a file.
ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& errorFile);

}  // namespace crashtest
