// Splitting a wide text into words, and filling the lowest "%N" placeholder
// of a message template with a formatted number.
#pragma once

#include <string>
#include <vector>

// Splits at every blank, drops empty parts, appends the words to out.
// Returns the number of words.
int SplitWords(const std::wstring& text, std::vector<std::wstring>& out);

// The printf format applied to the value taken as unsigned 16 bits. The
// format comes from code, never from outside input.
std::string& FormatArgFormatted(std::string& text, const char* format, int value);
std::wstring& FormatArgFormatted(std::wstring& text, const wchar_t* format, int value);
// "%02d" of the value's low byte.
std::string& FormatArgTwoDigits(std::string& text, int value);
std::wstring& FormatArgTwoDigits(std::wstring& text, int value);
// "%03d" of the value.
std::string& FormatArgThreeDigits(std::string& text, int value);
std::wstring& FormatArgThreeDigits(std::wstring& text, int value);
