/*
 * Carries out text, number, random and raw memory helpers on top of the C library, with templates
 * shared by the char and wchar_t overloads where only the character type differs. Parsing and
 * case-blind comparison pass one process-wide C locale to the library, while printf-style output
 * goes through CNumericScope, since those functions take no locale argument. Text writers take the
 * buffer size in characters, terminator included, and leave terminated text even when they fail,
 * provided there is a buffer. Null text and buffer pointers are answered here, before the library
 * sees them.
 */
#include "Platform.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <strings.h>

namespace {

// Numbers are read and written the same way whatever the user's locale says.
locale_t CLocale() {
    // Built on the first call and kept until the process ends, so callers must not free it.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Switches this thread to a C decimal point for one call, but only when the
// current one differs: the character set must stay the user's, or "%ls"
// and "%s" would lose every non-ASCII character.
class CNumericScope {
public:
    CNumericScope() {
        const char* point = nl_langinfo(RADIXCHAR);
        if (point && std::strcmp(point, ".") == 0) return;
        // A duplicate is needed because newlocale modifies or consumes its base. On success made_
        // owns it; on failure it is still ours to free.
        locale_t base = duplocale(uselocale(static_cast<locale_t>(0)));
        if (!base) return;
        made_ = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!made_) {
            freelocale(base);
            return;
        }
        previous_ = uselocale(made_);
    }
    // The old locale goes back first, because freeing a locale that a thread still uses is
    // undefined. A null made_ means that nothing was switched.
    ~CNumericScope() {
        if (!made_) return;
        uselocale(previous_);
        freelocale(made_);
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t made_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

template <typename Char>
size_t Length(const Char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// The copy comes from malloc, so it must be released with free, not delete. Null gives null, as
// does a failed allocation.
template <typename Char>
Char* Dup(const Char* text) {
    if (!text) return nullptr;
    size_t n = Length(text) + 1;
    Char* copy = static_cast<Char*>(std::malloc(n * sizeof(Char)));
    if (copy) std::memcpy(copy, text, n * sizeof(Char));
    return copy;
}

// Unsigned makes bytes above 0x7F sort after ASCII even where char is signed: 0xC3 would otherwise
// be -61 and come before 'a'. Null equals null and sorts before any text, the empty one included.
template <typename Char, typename Unsigned>
int CompareExact(const Char* a, const Char* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        Unsigned x = static_cast<Unsigned>(*a);
        Unsigned y = static_cast<Unsigned>(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Copies up to count characters; a copy that does not fit is cut and refused.
template <typename Char>
bool CopyBounded(Char* destination, size_t size, const Char* source, size_t count) {
    if (!destination || size == 0) return false;
    if (!source) {
        destination[0] = 0;
        return false;
    }
    size_t n = 0;
    // The limits are tested before source[n] is read, so a source of at least count characters
    // needs no terminator. With size 4 and "abcdef", n stops at 3 and "abc" is stored; count 3
    // makes that a success, a larger count a refusal.
    while (n < count && n + 1 < size && source[n]) {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = 0;
    return n == count || source[n] == 0;
}

template <typename Char>
bool IntegerText(long value, Char* destination, size_t size, int base) {
    if (!destination || size == 0) return false;
    destination[0] = 0;
    if (base < 2 || base > 36) return false;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Only base 10 is signed; other bases show the two's complement bits.
    bool negative = base == 10 && value < 0;
    // Subtracting in unsigned arithmetic gives the right magnitude even for LONG_MIN, whose plain
    // negation would overflow.
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value)
                                       : static_cast<unsigned long>(value);
    // The longest result is base 2, with 64 digits for a 64-bit long; a sign occurs only in base
    // 10.
    Char reversed[72];
    size_t n = 0;
    // The body runs at least once, so zero gives "0" and not an empty text.
    do {
        reversed[n++] = static_cast<Char>(digits[magnitude % static_cast<unsigned>(base)]);
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude != 0);
    if (negative) reversed[n++] = static_cast<Char>('-');
    // Checked before anything is copied, so a number that does not fit leaves an empty text. -42
    // is held as "24-" and needs a size of 4.
    if (n + 1 > size) return false;
    for (size_t i = 0; i < n; ++i) destination[i] = reversed[n - 1 - i];
    destination[n] = 0;
    return true;
}

uint32_t randIntState = 1;

}  // namespace

namespace Platform {

char* string_dup(const char* text) { return Dup(text); }
wchar_t* string_dup(const wchar_t* text) { return Dup(text); }

// Nulls take the exact path even when case is ignored, since strcasecmp_l needs two real strings.
// Callers should rely only on the sign: the exact path gives -1, 0 or 1, the other any value.
int string_compare(const char* a, const char* b, bool caseSensitive) {
    if (caseSensitive || !a || !b) return CompareExact<char, unsigned char>(a, b);
    return strcasecmp_l(a, b, CLocale());
}

int string_compare(const wchar_t* a, const wchar_t* b, bool caseSensitive) {
    if (caseSensitive || !a || !b) return CompareExact<wchar_t, uint32_t>(a, b);
    return wcscasecmp_l(a, b, CLocale());
}

// Cutting a long source is the normal use of these two, not a broken limit.
bool string_copy(char* destination, size_t size, const char* source) {
    CopyBounded(destination, size, source, SIZE_MAX);
    return destination && size && source;
}

bool string_copy(wchar_t* destination, size_t size, const wchar_t* source) {
    CopyBounded(destination, size, source, SIZE_MAX);
    return destination && size && source;
}

bool string_ncopy(char* destination, size_t size, const char* source, size_t count) {
    return CopyBounded(destination, size, source, count);
}

bool string_ncopy(wchar_t* destination, size_t size, const wchar_t* source, size_t count) {
    return CopyBounded(destination, size, source, count);
}

// Text without a leading number gives 0, and values out of range stop at LONG_MIN or LONG_MAX.
// Base 0 lets the prefix decide: "0x1F" is 31 and "010" is 8.
long string_atoi(const char* text, int base) {
    return text ? strtol_l(text, nullptr, base, CLocale()) : 0;
}

long string_atoi(const wchar_t* text, int base) {
    return text ? wcstol_l(text, nullptr, base, CLocale()) : 0;
}

// A minus sign is accepted and wraps around, so "-1" gives ULONG_MAX.
unsigned long string_atoui(const char* text, int base) {
    return text ? strtoul_l(text, nullptr, base, CLocale()) : 0;
}

unsigned long string_atoui(const wchar_t* text, int base) {
    return text ? wcstoul_l(text, nullptr, base, CLocale()) : 0;
}

float string_atof(const char* text) {
    return text ? static_cast<float>(strtod_l(text, nullptr, CLocale())) : 0.0f;
}

float string_atof(const wchar_t* text) {
    return text ? static_cast<float>(wcstod_l(text, nullptr, CLocale())) : 0.0f;
}

bool string_itoa(long value, char* destination, size_t size, int base) {
    return IntegerText(value, destination, size, base);
}

bool string_itoa(long value, wchar_t* destination, size_t size, int base) {
    return IntegerText(value, destination, size, base);
}

bool string_ftoa(float value, char* destination, size_t size) {
    // "%f" writes six decimals, so 0.5 becomes "0.500000" and needs 9 characters. The largest
    // floats have 39 digits before the point, and 48 characters hold any finite value with its
    // sign.
    if (!destination || size == 0) return false;
    CNumericScope numeric;
    int n = std::snprintf(destination, size, "%f", static_cast<double>(value));
    // A cut number would be a different number.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        destination[0] = 0;
        return false;
    }
    return true;
}

bool string_ftoa(float value, wchar_t* destination, size_t size) {
    if (!destination || size == 0) return false;
    CNumericScope numeric;
    int n = std::swprintf(destination, size, L"%f", static_cast<double>(value));
    // Unlike snprintf, swprintf reports a text that does not fit as a negative value, not as the
    // length needed.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        destination[0] = 0;
        return false;
    }
    return true;
}

void string_vformat(char* destination, size_t size, const char* format, va_list arguments) {
    if (!destination || size == 0) return;
    destination[0] = 0;
    if (!format) return;
    CNumericScope numeric;
    // vsnprintf cuts on its own; only a conversion error leaves nothing.
    if (std::vsnprintf(destination, size, format, arguments) < 0) destination[0] = 0;
}

void string_vformat(wchar_t* destination, size_t size, const wchar_t* format,
                    va_list arguments) {
    if (!destination || size == 0) return;
    destination[0] = 0;
    if (!format) return;
    CNumericScope numeric;
    // The first attempt uses up the list it is given, so it works on a copy and leaves arguments
    // intact for the second pass.
    va_list copy;
    va_copy(copy, arguments);
    int n = std::vswprintf(destination, size, format, copy);
    va_end(copy);
    if (n >= 0) return;
    // vswprintf refuses a text that does not fit instead of cutting it, so
    // format in full elsewhere and cut here.
    destination[0] = 0;
    wchar_t* whole = nullptr;
    size_t length = 0;
    FILE* stream = open_wmemstream(&whole, &length);
    if (!stream) return;
    n = std::vfwprintf(stream, format, arguments);
    // The stream must be closed before whole and length are used, as closing brings both up to
    // date. The buffer stays ours to free, even after a failed conversion.
    std::fclose(stream);
    if (n >= 0 && whole) CopyBounded(destination, size, whole, length);
    std::free(whole);
}

void string_format(char* destination, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    string_vformat(destination, size, format, arguments);
    va_end(arguments);
}

void string_format(wchar_t* destination, size_t size, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    string_vformat(destination, size, format, arguments);
    va_end(arguments);
}

void rand_seed(unsigned int seed) { randIntState = seed; }

// Passing this value to rand_seed later resumes the sequence at the same point.
unsigned int rand_state() { return randIntState; }

int rand_int() {
    // The unsigned product wraps modulo 2^32 by design. Bits 16 to 30 form the result, 0 to 32767:
    // from state 1 the next state is 2745024, which gives 41.
    randIntState = randIntState * 214013u + 2531011u;
    return static_cast<int>((randIntState >> 16) & 0x7FFFu);
}

float rand_float() {
    // Separate from randIntState, so rand_seed has no effect here and each run starts the same
    // sequence.
    static uint32_t state = 0x12345678u;
    state = state * 1664525u + 1013904223u;
    // The exponent bits of 1.0f with 23 state bits as the fraction make a float from 1 up to but
    // not including 2; subtracting 1 gives the range from 0 to below 1. Low bits 0x400000 make
    // 1.5, so the result is 0.5.
    uint32_t bits = 0x3F800000u | (state & 0x007FFFFFu);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value - 1.0f;
}

void memory_move(void* destination, const void* source, size_t size) {
    if (destination && source && size) std::memmove(destination, source, size);
}

// memmove, so that a caller's overlapping blocks cannot corrupt memory.
void memory_copy(void* destination, const void* source, size_t size) {
    if (destination && source && size) std::memmove(destination, source, size);
}

void memory_set(void* destination, int byte, size_t size) {
    if (destination && size) std::memset(destination, byte, size);
}

int memory_compare(const void* a, const void* b, size_t size) {
    // Tested before the null check, so two nulls, or any pointers with size 0, count as equal.
    // Otherwise null sorts first.
    if (size == 0 || a == b) return 0;
    if (!a || !b) return a ? 1 : -1;
    int result = std::memcmp(a, b, size);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace Platform
