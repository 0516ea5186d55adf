/*
 * Narrow and wide strings share the templates below for replacing, cutting and filling
 * placeholders, so both kinds follow the same rules. Numbers are formatted by Platform into local
 * buffers, and a failed conversion gives an empty text. A message is filled by one FormatArg call
 * per value, in the order of the placeholder numbers, since a call fills the lowest one still
 * present. Localised texts come from engLocal as wide strings.
 */
#include "framework/core/StringHelpers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Platform.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"

namespace {

// Digits of any int, sign and terminator fit many times over; a local buffer
// keeps the functions free of shared state.
constexpr size_t NUMBER_BUFFER = 512;

// The search resumes behind the inserted text, so a replacement that contains the pattern cannot
// loop: "a" to "aa" turns "aba" into "aabaa" and returns 2. An empty pattern would match at every
// position and never finish, hence the early return.
template <class S>
int ReplaceAllIn(S& text, const S& pattern, const S& with) {
    if (pattern.empty()) return 0;
    int count = 0;
    size_t at = text.find(pattern);
    while (at != S::npos) {
        text.replace(at, pattern.size(), with);
        ++count;
        at = text.find(pattern, at + with.size());
    }
    return count;
}

template <class S>
S SubStringOf(const S& text, int start, int count) {
    // substr throws for a start beyond the end, so this is checked first. A count that is too
    // large is cut by substr itself: start 3, count 10 of "hello" gives "lo". A negative count
    // acts like 0.
    if (start < 0 || static_cast<size_t>(start) >= text.size()) return S();
    if (count <= 0) return text.substr(static_cast<size_t>(start));
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

// "%1".."%8": the first whose placeholder occurs is filled everywhere.
template <class S, class C>
S& FormatArgIn(S& text, const S& arg) {
    const C placeholder[2] = {C('%'), C('1')};
    // Stops at the first number found, so "%1 of %2" takes two calls. Text inserted by one call is
    // searched by the next, so an argument containing "%1" would be filled in its turn.
    for (int i = 1; i <= 8; ++i) {
        S key(placeholder, 2);
        key[1] = static_cast<C>(C('0') + i);
        if (ReplaceAllIn(text, key, arg) > 0) break;
    }
    return text;
}

}  // namespace

std::string IntToString(int value) {
    char buffer[NUMBER_BUFFER];
    if (!Platform::string_itoa(value, buffer, sizeof buffer, 10)) return std::string();
    return std::string(buffer);
}

std::string FloatToString(float value) {
    // Floor and ceiling agree for whole numbers and for infinities; a NaN equals nothing and goes
    // to string_ftoa. 3.0 prints through int as "3", while 3e9 is beyond int and prints through
    // "%.0f". The upper bound is exclusive because 2147483648 is one more than INT_MAX.
    if (std::floor(value) == std::ceil(value)) {
        // Integral values print without a fraction; those outside the int
        // range cannot go through int.
        if (value >= -2147483648.0f && value < 2147483648.0f)
            return IntToString(static_cast<int>(value));
        char buffer[NUMBER_BUFFER];
        Platform::string_format(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
        return std::string(buffer);
    }
    char buffer[NUMBER_BUFFER];
    if (!Platform::string_ftoa(value, buffer, sizeof buffer)) return std::string();
    return std::string(buffer);
}

int StringToInt(const std::string& text) {
    // long is 64 bits here: limit to int rather than wrap.
    const long value = Platform::string_atoi(text.c_str(), 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Bytes of multi-byte UTF-8 characters lie outside A..Z, so such text stays intact.
void StringToLower(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// One character goes per pass, the end first. A text made up only of chars is emptied from the
// back, and the loop condition keeps back() and front() off an empty string.
void StringTrim(std::string& text, const std::string& chars) {
    while (!text.empty()) {
        if (chars.find(text.back()) != std::string::npos) {
            text.pop_back();
        } else if (chars.find(text.front()) != std::string::npos) {
            text.erase(0, 1);
        } else {
            break;
        }
    }
}

void TrimChar(std::string& text, char c) { StringTrim(text, std::string(1, c)); }

void WStringTrim(std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    // Some other character exists here, so a last one is found too. For "  ab " first is 2: the
    // text is cut at 4, then loses its two leading blanks.
    text.erase(text.find_last_not_of(L' ') + 1);
    text.erase(0, first);
}

std::string SubString(const std::string& text, int start, int count) {
    return SubStringOf(text, start, count);
}

int ReplaceAll(std::string& text, const std::string& pattern, const std::string& with) {
    return ReplaceAllIn(text, pattern, with);
}

std::string& FormatArg(std::string& text, const std::string& arg) {
    return FormatArgIn<std::string, char>(text, arg);
}

int WholeSecondsOf(float seconds) {
    if (std::isnan(seconds)) return 0;
    // INT_MAX becomes 2147483648 as a float, so >= catches every value too large for the cast,
    // which would be undefined. A NaN fails both comparisons and therefore has to be sorted out
    // before them.
    if (seconds >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (seconds <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(seconds);
}

std::string& FormatArgInt(std::string& text, int value) {
    return FormatArg(text, IntToString(value));
}

std::string& FormatArgFloat(std::string& text, float value) {
    return FormatArg(text, FloatToString(value));
}

// text must not be an element of out, because appending may move the elements while text is still
// being read. "a,,b" gives three parts with keepEmpty and two without; an empty text gives one
// empty part or none.
int SplitString(const std::string& text, char sep, std::vector<std::string>& out, int reserve,
                bool keepEmpty) {
    if (reserve > 0 && out.capacity() < static_cast<size_t>(reserve))
        out.reserve(static_cast<size_t>(reserve));
    int added = 0;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(sep, begin);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > begin || keepEmpty) {
            out.emplace_back(text, begin, stop - begin);
            ++added;
        }
        if (end == std::string::npos) break;
        // After a trailing separator begin equals the text's size; the next pass finds no
        // separator and adds a last empty part if those are kept.
        begin = end + 1;
    }
    return added;
}

int SplitStringSkipEmpty(const std::string& text, char sep, std::vector<std::string>& out,
                         int reserve) {
    return SplitString(text, sep, out, reserve, false);
}

bool StringEqualsExact(const std::string& a, const std::string& b) {
    return Platform::string_compare(a.c_str(), b.c_str(), true) == 0;
}

void WriteLogLine(const char* text) {
    // Neither fputs nor the std::string constructor accepts null, so null is logged as an empty
    // line.
    if (!text) text = "";
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, std::string(text)));
}

std::wstring WStringFromInt(int value) {
    wchar_t buffer[NUMBER_BUFFER];
    // The size is given in characters; sizeof would count bytes and overstate the room in a
    // wchar_t buffer.
    if (!Platform::string_itoa(value, buffer, NUMBER_BUFFER, 10)) return std::wstring();
    return std::wstring(buffer);
}

std::wstring WStringCopy(const std::wstring& text) { return std::wstring(text.c_str()); }

std::wstring WideSubstring(const std::wstring& text, int start, int count) {
    return SubStringOf(text, start, count);
}

int WStringReplaceAll(std::wstring& text, const std::wstring& pattern, const std::wstring& with) {
    return ReplaceAllIn(text, pattern, with);
}

std::wstring& FormatArg(std::wstring& text, const std::wstring& arg) {
    return FormatArgIn<std::wstring, wchar_t>(text, arg);
}

std::wstring& WStringArgInt(std::wstring& text, int value) {
    return FormatArg(text, WStringFromInt(value));
}

void CutUtf8(std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    // text is longer than maxBytes, so text[cut] exists. With "aé" (61 C3 A9) and a limit of 2, A9
    // is a continuation byte, so cut steps back to C3 and only "a" remains.
    size_t cut = maxBytes;
    // The first byte dropped may continue a character begun before the cut.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
}

std::string LocalizeUtf8(const char* key) {
    return TextConverter::Instance()->WideToUtf8(engLocal::Instance()->Localize(key).c_str());
}

std::wstring LocalizeWide(const char* key) { return engLocal::Instance()->Localize(key); }
