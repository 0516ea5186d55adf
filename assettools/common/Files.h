// Output folders and text files of the generators.
#pragma once

#include <filesystem>
#include <string>

namespace assets {

// Removes the folder with everything in it and makes it anew, so nothing a
// generator no longer makes is left behind. False, with a line on stderr,
// when that fails.
bool MakeEmptyFolder(const std::filesystem::path& folder);

// Writes text as the whole file, making its folders first. False, with a
// line on stderr, when that fails.
bool WriteTextFile(const std::filesystem::path& path, const std::string& text);

// Text with &, <, > and " escaped, for an XML attribute value.
std::string XmlEscaped(const std::string& text);

}  // namespace assets
