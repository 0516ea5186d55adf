// Text the tests compare against: files of the source tree as checked in, and
// how often a piece occurs in a text.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// A file of the source tree, as checked in; empty when there is none.
inline std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The occurrences of what in text, overlapping ones included.
inline size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace testsupport
