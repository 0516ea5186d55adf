// Text on top of engFile: narrow or wide text written as UTF-8, and lines
// read as bytes or as little-endian UTF-16 units.
#pragma once

#include <string>

#include "framework/core/engFile.h"

class engTextFile : public engFile {
public:
    engTextFile() = default;
    engTextFile(const wchar_t* path, int mode);
    engTextFile(const char* path, int mode);

    // Non-zero when the whole text was written. No terminator, no line break.
    virtual int WriteWide(const wchar_t* text);
    virtual int WriteString(const char* text);
    // One line without its CR and LF; maxChars > 0 caps the characters kept
    // (the character after the cap is consumed and dropped). Returns the
    // length of out: 0 both for an empty line and at the end of the file.
    virtual int ReadLineWide(std::wstring& out, int maxChars);
    virtual int ReadLine(std::string& out, int maxChars);
};
