// Text building and file output for code that runs inside a signal handler:
// everything writes into memory the caller owns, never allocates, never
// locks, and reaches the system only through async-signal-safe calls
// (open, read, write, close).
#pragma once

#include <cstddef>
#include <cstdint>

namespace crash {

// Appends to a char array of a fixed size; what does not fit is cut off and
// the text stays terminated.
class CharSink {
public:
    CharSink(char* buffer, size_t capacity);

    CharSink& Add(const char* text);
    CharSink& Add(const char* text, size_t length);
    CharSink& AddChar(char c);
    // Wide text (UTF-32 here) as UTF-8; a value that is no character gives
    // U+FFFD. A character that does not fit whole is left out.
    CharSink& AddWide(const wchar_t* text);
    // At least minDigits digits, upper-case for hexadecimal.
    CharSink& AddUnsigned(uint64_t value, int minDigits = 1, unsigned base = 10);
    CharSink& AddSigned(int64_t value);

    const char* Text() const { return buffer_; }
    size_t Length() const { return length_; }
    bool Truncated() const { return truncated_; }
    // Cuts the text back to length characters; what remains is whole again.
    void Resize(size_t length);

private:
    char* buffer_;
    size_t capacity_;
    size_t length_ = 0;
    bool truncated_ = false;
};

// The crash report: UTF-16 text in a buffer of kCapacity units, the
// terminator included. UTF-8 input is decoded; a byte that is not valid
// UTF-8 becomes U+FFFD. A character that no longer fits ends the text: the
// rest of the report is cut off.
class ReportText {
public:
    static constexpr size_t kCapacity = 10000;

    void Clear();
    ReportText& Append(const char* utf8);
    ReportText& Append(const char* utf8, size_t length);
    ReportText& AppendHex(uint64_t value, int minDigits);
    ReportText& AppendDecimal(int64_t value);
    // Removes one leading CR LF, if the text starts with one.
    void RemoveLeadingLineBreak();

    const char16_t* Units() const { return units_; }
    size_t Length() const { return length_; }
    bool Truncated() const { return truncated_; }

private:
    bool Put(uint32_t codePoint);

    char16_t units_[kCapacity] = {};
    size_t length_ = 0;
    bool truncated_ = false;
};

// Writes every byte, retrying after interruptions; returns the bytes written.
size_t WriteAll(int fd, const void* data, size_t size);
// units as UTF-8, converted piece by piece.
bool WriteUtf8(int fd, const char16_t* units, size_t count);
// Creates or replaces path (owner access only) with the units as UTF-16LE,
// without byte-order mark, followed by one zero byte.
bool WriteUtf16File(const char* path, const char16_t* units, size_t count);
// Creates or replaces to with the bytes of from.
bool CopyFile(const char* from, const char* to);

}  // namespace crash
