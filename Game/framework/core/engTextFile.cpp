#include "framework/core/engTextFile.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#include "framework/core/GlobalObjects.h"

engTextFile::engTextFile(const wchar_t* path, int mode) { Open(path, mode, false); }

engTextFile::engTextFile(const char* path, int mode) { OpenUtf8(path, mode, false); }

int engTextFile::WriteString(const char* text) {
    if (!text || !CanWrite()) return 0;
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX)) return 0;
    return Write(text, static_cast<unsigned>(length)) ? 1 : 0;
}

// Sized for the text at hand, so a long text is written whole.
int engTextFile::WriteWide(const wchar_t* text) {
    if (!text || !CanWrite() || !g_Engine) return 0;
    const size_t length = std::wcslen(text);
    // Four UTF-8 bytes per character at most, and the terminator.
    if (length > static_cast<size_t>(INT_MAX - 1) / 4) return 0;
    std::vector<char> bytes(length * 4 + 1);
    if (g_Engine->WideToUtf8(text, bytes.data(), static_cast<int>(bytes.size())) < 1) return 0;
    return WriteString(bytes.data());
}

int engTextFile::ReadLine(std::string& out, int maxChars) {
    if (!CanRead()) return 0;
    out.clear();
    unsigned char byte = 0;
    while (Read(&byte, 1)) {
        if (byte == '\r') continue;
        if (byte == '\n') break;
        if (maxChars > 0 && out.size() >= static_cast<size_t>(maxChars)) break;
        out.push_back(static_cast<char>(byte));
    }
    return static_cast<int>(out.size());
}

int engTextFile::ReadLineWide(std::wstring& out, int maxChars) {
    if (!CanRead()) return 0;
    out.clear();
    // Units are UTF-16 on disk and UTF-32 in memory: pairs join into one
    // character, a surrogate without its partner becomes U+FFFD.
    auto readUnit = [this](uint32_t& unit) {
        uint8_t two[2];
        if (!Read(two, 2)) {
            // An odd byte at the end is no unit: it is taken, so that the file
            // reaches its end and a read-to-end loop stops.
            Read(two, 1);
            return false;
        }
        unit = static_cast<uint32_t>(two[0]) | (static_cast<uint32_t>(two[1]) << 8);
        return true;
    };
    uint32_t unit = 0;
    bool pending = false;  // unit already holds the next unit to handle
    while (pending || readUnit(unit)) {
        pending = false;
        if (unit == 13) continue;
        if (unit == 10) break;
        if (maxChars > 0 && out.size() >= static_cast<size_t>(maxChars)) break;
        uint32_t character = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t next = 0;
            if (readUnit(next)) {
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    character = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                } else {
                    character = 0xFFFD;
                    unit = next;
                    pending = true;
                }
            } else {
                character = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            character = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(character));
    }
    return static_cast<int>(out.size());
}
