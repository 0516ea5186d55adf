// The program's version text, one function for every place that shows it:
// the window caption, the main menu's label and the lobby.
#pragma once

#include <string>

// "1.2.005", built once. Without "main.pak" beside the program it is also
// written to "version.txt" there, so that the packer can take it.
const std::string& ReadVersionString();
std::wstring GetVersionTextWide();

// The two halves of ReadVersionString, uncached.
std::string FormatVersionText();
// Writes the text, without a line break, to "version.txt" when "main.pak" is
// absent. True when it was written; the old file stays on a failed write.
bool WriteVersionFileWhenUnpacked(const std::string& text);
