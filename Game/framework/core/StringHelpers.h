// Text and number conversion, trimming, splitting and the filling of message
// templates. Numbers are printed and parsed in the C locale.
#pragma once

#include <string>
#include <vector>

// Decimal text.
std::string IntToString(int value);
// '3' for integral values, else printf "%f" ('4.500000'); -0.0 gives '0'.
std::string FloatToString(float value);
// Leading blanks and a sign accepted, stops at the first non-digit, 0 when
// nothing is readable; limited to the int range.
int StringToInt(const std::string& text);

// A..Z to a..z; other bytes unchanged whatever the locale.
void StringToLower(std::string& text);
// Removes characters of chars from the end, then from the start, until
// neither end has one.
void StringTrim(std::string& text, const std::string& chars);
void TrimChar(std::string& text, char c);
// count characters from start; count 0 means up to the end; a start outside
// the text gives "".
std::string SubString(const std::string& text, int start, int count);
// Every occurrence, left to right; inserted text is never searched again.
// Returns the number of replacements; an empty pattern replaces nothing.
int ReplaceAll(std::string& text, const std::string& pattern, const std::string& with);

// Fills the lowest-numbered placeholder "%1".."%8" present in text, every
// occurrence of it, with arg; text without one is left unchanged. Note that
// "%1" also matches the start of "%10".."%19".
std::string& FormatArg(std::string& text, const std::string& arg);
std::string& FormatArgInt(std::string& text, int value);
std::string& FormatArgFloat(std::string& text, float value);
// The whole seconds of a timer, cut towards zero, for a line of text. A
// timer read from a file may hold anything: beyond the int range it stops
// at its ends, and a timer that is not a number shows 0.
int WholeSecondsOf(float seconds);

// Appends the parts between separators to out (out is not cleared; its
// capacity is raised to reserve first); empty parts only with keepEmpty.
// Returns the number of parts appended.
int SplitString(const std::string& text, char sep, std::vector<std::string>& out, int reserve,
                bool keepEmpty);
int SplitStringSkipEmpty(const std::string& text, char sep, std::vector<std::string>& out,
                         int reserve);

// Byte-wise, case-sensitive.
bool StringEqualsExact(const std::string& a, const std::string& b);

// The text and a line end to the standard output, then the text to the log
// as a plain line.
void WriteLogLine(const char* text);

// Shortens UTF-8 text to at most maxBytes without splitting a character,
// so that the rest still converts.
void CutUtf8(std::string& text, size_t maxBytes);

// The text of key in the current language (engLocal), as UTF-8.
std::string LocalizeUtf8(const char* key);

std::wstring WStringFromInt(int value);
// Removes U+0020 (and no other blank) from both ends.
void WStringTrim(std::wstring& text);
// The text up to its first NUL.
std::wstring WStringCopy(const std::wstring& text);
std::wstring WideSubstring(const std::wstring& text, int start, int count);
int WStringReplaceAll(std::wstring& text, const std::wstring& pattern, const std::wstring& with);
std::wstring& FormatArg(std::wstring& text, const std::wstring& arg);
std::wstring& WStringArgInt(std::wstring& text, int value);
// The text of key in the current language (engLocal), copied.
std::wstring LocalizeWide(const char* key);
