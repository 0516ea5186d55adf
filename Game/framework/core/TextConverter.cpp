/*
 * Hands text to the engine and copies the result out of buffers that are allocated once and reused
 * by later calls, so calls on one converter must not overlap. Null text, no engine or an engine
 * result below 1 gives an empty string.
 */
#include "framework/core/TextConverter.h"

#include "framework/core/GlobalObjects.h"

TextConverter::TextConverter()
    : narrow_(static_cast<size_t>(MAX_UTF8_BYTES) + 2),
      wide_(static_cast<size_t>(MAX_WIDE_CHARS) + 1) {}

std::string TextConverter::WideToUtf8(const wchar_t* text) {
    if (!text || !g_Engine) return std::string();
    // The engine wants room for the terminator as well.
    if (g_Engine->WideToUtf8(text, narrow_.data(), MAX_UTF8_BYTES + 1) < 1) return std::string();
    return std::string(narrow_.data());
}

std::wstring TextConverter::Utf8ToWide(const char* text) {
    if (!text || !g_Engine) return std::wstring();
    // The comparison stops at the first mismatch, so a shorter text is not read past its
    // terminator.
    if (static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text += 3;
    if (g_Engine->Utf8ToWide(text, wide_.data(), MAX_WIDE_CHARS + 1) < 1) return std::wstring();
    return std::wstring(wide_.data());
}
