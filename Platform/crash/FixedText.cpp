/*
 * Builds text in fixed buffers and writes it out with bare system calls, so that it can be used
 * where allocation and stdio are ruled out. CharSink collects bytes in a caller's buffer, while
 * ReportText decodes UTF-8 into its own UTF-16 array and borrows a CharSink to format numbers.
 * Both keep their text terminated and remember when something did not fit. The file functions
 * below turn the UTF-16 units into UTF-8 for a stream or into bytes for a file, and WriteAll does
 * the writing for them.
 */
#include "crash/FixedText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace crash {

CharSink::CharSink(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0) buffer_[0] = '\0';
}

// A null text adds nothing, which lets callers pass on a folder that may be missing.
CharSink& CharSink::Add(const char* text) {
    if (!text) return *this;
    size_t length = 0;
    while (text[length]) ++length;
    return Add(text, length);
}

CharSink& CharSink::Add(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) AddChar(text[i]);
    return *this;
}

// One byte is kept for the terminator, so a capacity of 4 holds three characters. Bytes are added
// singly, so a cut can fall inside a UTF-8 character.
CharSink& CharSink::AddChar(char c) {
    if (capacity_ == 0 || length_ + 1 >= capacity_) {
        truncated_ = true;
        return *this;
    }
    buffer_[length_++] = c;
    buffer_[length_] = '\0';
    return *this;
}

// Takes each wchar_t as a whole code point, so surrogates become U+FFFD. Unlike Add, it drops a
// character that does not fit as a whole. Example: U+20AC becomes E2 82 AC.
CharSink& CharSink::AddWide(const wchar_t* text) {
    for (const wchar_t* p = text; p && *p && !truncated_; ++p) {
        uint32_t c = static_cast<uint32_t>(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        char bytes[4];
        size_t n;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            n = 4;
        }
        if (capacity_ == 0 || length_ + n >= capacity_) {
            truncated_ = true;
            break;
        }
        Add(bytes, n);
    }
    return *this;
}

// Digits are produced lowest first and then added in reverse: 5 with minDigits 2 is stored as '5',
// '0' and comes out as "05". The do loop gives zero its one digit, and 64 places are enough for
// any value even in base 2.
CharSink& CharSink::AddUnsigned(uint64_t value, int minDigits, unsigned base) {
    if (base < 2 || base > 16) base = 10;
    char digits[72];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value != 0 && count < 64);
    while (count < minDigits && count < 64) digits[count++] = '0';
    while (count > 0) AddChar(digits[--count]);
    return *this;
}

CharSink& CharSink::AddSigned(int64_t value) {
    if (value < 0) {
        AddChar('-');
        // Negated in unsigned arithmetic, so the lowest value stays exact.
        return AddUnsigned(0 - static_cast<uint64_t>(value));
    }
    return AddUnsigned(static_cast<uint64_t>(value));
}

// Only shortens; a greater length is ignored. It also forgets an earlier truncation, so check
// Truncated before calling it.
void CharSink::Resize(size_t length) {
    if (capacity_ > 0 && length <= length_) {
        length_ = length;
        buffer_[length_] = '\0';
        truncated_ = false;
    }
}

void ReportText::Clear() {
    length_ = 0;
    truncated_ = false;
    units_[0] = 0;
}

// Once a code point has been refused, later ones are too, even if they would fit, so the text is a
// prefix of what was appended and never ends in half a pair.
bool ReportText::Put(uint32_t codePoint) {
    if (truncated_) return false;
    size_t needed = codePoint >= 0x10000 ? 2 : 1;
    if (length_ + needed >= kCapacity) {
        truncated_ = true;
        return false;
    }
    if (needed == 2) {
        // Example: U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits
        // 0x200 give DE00.
        codePoint -= 0x10000;
        units_[length_++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
        units_[length_++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
        units_[length_++] = static_cast<char16_t>(codePoint);
    }
    units_[length_] = 0;
    return true;
}

ReportText& ReportText::Append(const char* utf8) {
    if (!utf8) return *this;
    size_t length = 0;
    while (utf8[length]) ++length;
    return Append(utf8, length);
}

// A malformed sequence yields U+FFFD for its first byte and decoding resumes at the very next
// byte, so no valid character after it is swallowed. A text ending in E2 82 therefore gives two
// replacement characters. low and high narrow the second byte only.
ReportText& ReportText::Append(const char* utf8, size_t length) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    while (i < length && !truncated_) {
        unsigned char b = s[i];
        uint32_t codePoint = 0xFFFD;
        size_t size = 1;
        if (b < 0x80) {
            codePoint = b;
        } else {
            size_t tail = 0;
            unsigned char low = 0x80, high = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                tail = 1;
                codePoint = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                tail = 2;
                codePoint = b & 0x0F;
                if (b == 0xE0) low = 0xA0;   // overlong
                if (b == 0xED) high = 0x9F;  // surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                tail = 3;
                codePoint = b & 0x07;
                if (b == 0xF0) low = 0x90;   // overlong
                if (b == 0xF4) high = 0x8F;  // above U+10FFFF
            }
            bool valid = tail > 0 && i + tail < length;
            for (size_t k = 1; valid && k <= tail; ++k) {
                unsigned char c = s[i + k];
                unsigned char min = k == 1 ? low : 0x80;
                unsigned char max = k == 1 ? high : 0xBF;
                if (c < min || c > max) valid = false;
                else codePoint = (codePoint << 6) | (c & 0x3F);
            }
            if (valid) size = tail + 1;
            else codePoint = 0xFFFD;
        }
        Put(codePoint);
        i += size;
    }
    return *this;
}

ReportText& ReportText::AppendHex(uint64_t value, int minDigits) {
    char buffer[40];
    CharSink sink(buffer, sizeof buffer);
    sink.AddUnsigned(value, minDigits, 16);
    return Append(sink.Text(), sink.Length());
}

ReportText& ReportText::AppendDecimal(int64_t value) {
    char buffer[40];
    CharSink sink(buffer, sizeof buffer);
    sink.AddSigned(value);
    return Append(sink.Text(), sink.Length());
}

void ReportText::RemoveLeadingLineBreak() {
    if (length_ < 2 || units_[0] != u'\r' || units_[1] != u'\n') return;
    // Runs up to and including length_, so the terminator moves as well.
    for (size_t i = 2; i <= length_; ++i) units_[i - 2] = units_[i];
    length_ -= 2;
}

// Continues after partial writes and interruptions. It returns the bytes written, so a result
// below size means failure; a write of 0 bytes also ends the loop, which could otherwise spin
// forever.
size_t WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Joins surrogate pairs and replaces lone halves with U+FFFD. After a failed flush it carries on
// with the rest and reports false at the end.
bool WriteUtf8(int fd, const char16_t* units, size_t count) {
    char buffer[512];
    size_t used = 0;
    bool ok = true;
    auto flush = [&] {
        if (WriteAll(fd, buffer, used) != used) ok = false;
        used = 0;
    };
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Four bytes are the longest encoding, so with this check no branch below can run past the
        // buffer.
        if (used + 4 > sizeof buffer) flush();
        if (c < 0x80) {
            buffer[used++] = static_cast<char>(c);
        } else if (c < 0x800) {
            buffer[used++] = static_cast<char>(0xC0 | (c >> 6));
            buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buffer[used++] = static_cast<char>(0xE0 | (c >> 12));
            buffer[used++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            buffer[used++] = static_cast<char>(0xF0 | (c >> 18));
            buffer[used++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    flush();
    return ok;
}

// Writes the low byte first whatever the machine's own order, with no byte order mark, and ends
// with a single zero byte: count units make 2 * count + 1 bytes. After a failed write nothing more
// is written, but the partial file stays.
bool WriteUtf16File(const char* path, const char16_t* units, size_t count) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    unsigned char buffer[512];
    size_t used = 0;
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        buffer[used++] = static_cast<unsigned char>(units[i] & 0xFF);
        buffer[used++] = static_cast<unsigned char>(units[i] >> 8);
        if (used == sizeof buffer) {
            ok = ok && WriteAll(fd, buffer, used) == used;
            used = 0;
        }
    }
    // There is room for this byte: a full buffer was flushed in the loop, so used is at most 510
    // here.
    buffer[used++] = 0;
    ok = ok && WriteAll(fd, buffer, used) == used;
    return close(fd) == 0 && ok;
}

// The source is opened first, so a missing one does not empty an existing target. Folders are not
// created: the target's must exist already. A failure midway leaves a partial copy behind.
bool CopyFile(const char* from, const char* to) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (WriteAll(out, buffer, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
            ok = false;
            break;
        }
    }
    close(in);
    // close can report a write error that came late, so its result counts too.
    return close(out) == 0 && ok;
}

}  // namespace crash
