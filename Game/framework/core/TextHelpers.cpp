/*
 * Cuts wide text into words and formats integers into a local buffer, whose text FormatArg then
 * puts into the message. The narrow and wide versions work alike.
 */
#include "framework/core/TextHelpers.h"

#include "Platform.h"
#include "framework/core/StringHelpers.h"

namespace {

constexpr size_t FORMAT_BUFFER = 512;

std::string Formatted(const char* format, int value) {
    char buffer[FORMAT_BUFFER];
    buffer[0] = 0;
    // A null format skips this call and leaves the empty string set above.
    if (format) Platform::string_format(buffer, FORMAT_BUFFER, format, value);
    return buffer;
}

std::wstring Formatted(const wchar_t* format, int value) {
    wchar_t buffer[FORMAT_BUFFER];
    buffer[0] = 0;
    if (format) Platform::string_format(buffer, FORMAT_BUFFER, format, value);
    return buffer;
}

}  // namespace

int SplitWords(const std::wstring& text, std::vector<std::wstring>& out) {
    int count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L' ', start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) {
            out.push_back(text.substr(start, end - start));
            ++count;
        }
        // Steps over the blank. Two blanks in a row make start equal end, so no word is added;
        // after the last word start passes the size and ends the loop.
        start = end + 1;
    }
    return count;
}

std::string& FormatArgFormatted(std::string& text, const char* format, int value) {
    // The mask makes negative values positive: -1 is formatted as 65535.
    return FormatArg(text, Formatted(format, value & 0xFFFF));
}

std::wstring& FormatArgFormatted(std::wstring& text, const wchar_t* format, int value) {
    return FormatArg(text, Formatted(format, value & 0xFFFF));
}

std::string& FormatArgTwoDigits(std::string& text, int value) {
    // Only the low byte counts: 5 gives "05", 300 gives "44", and 255 still takes three digits.
    return FormatArg(text, Formatted("%02d", value & 0xFF));
}

std::wstring& FormatArgTwoDigits(std::wstring& text, int value) {
    return FormatArg(text, Formatted(L"%02d", value & 0xFF));
}

std::string& FormatArgThreeDigits(std::string& text, int value) {
    // No mask here, so the sign stays: -5 gives "-05".
    return FormatArg(text, Formatted("%03d", value));
}

std::wstring& FormatArgThreeDigits(std::wstring& text, int value) {
    return FormatArg(text, Formatted(L"%03d", value));
}
