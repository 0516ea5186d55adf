// Every conversion of the game program between UTF-8 and wide text (UTF-32
// in memory here). Both directions go through the engine and are bounded: a
// text that does not fit converts to the empty text, as does invalid input.
#pragma once

#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class TextConverter : public ReferenceCount, public IInstance<TextConverter> {
public:
    // Longest results: UTF-8 bytes and wide characters, terminator excluded.
    static constexpr int MAX_UTF8_BYTES = 10238;
    static constexpr int MAX_WIDE_CHARS = 5118;

    TextConverter();

    std::string WideToUtf8(const wchar_t* text);
    // A leading byte-order mark is skipped.
    std::wstring Utf8ToWide(const char* text);

private:
    std::vector<char> narrow_;
    std::vector<wchar_t> wide_;
};
