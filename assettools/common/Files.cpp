/*
 * Makes output folders, writes text files and escapes text for XML, reporting file failures by
 * return value and on stderr.
 */
#include "Files.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace assets {

bool MakeEmptyFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // A folder that did not exist is no error to remove_all, so a first run gets here too.
    if (!error) std::filesystem::create_directories(folder, error);
    if (error) std::fprintf(stderr, "cannot make the folder '%s'\n", folder.c_str());
    return !error;
}

bool WriteTextFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a late write error still shows in the test below.
    out.close();
    if (!out) std::fprintf(stderr, "cannot write '%s'\n", path.c_str());
    return static_cast<bool>(out);
}

std::string XmlEscaped(const std::string& text) {
    std::string out;
    // One pass over the input, so an added & is not escaped again.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace assets
