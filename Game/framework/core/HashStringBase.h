// A short name kept with its case-insensitive hash. Names are compared and
// ordered by the hash alone: two texts with one hash are the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/NameHash.h"

template <int N>
class HashStringBase {
    static_assert(N > 1, "a name needs room for a character and its terminator");

public:
    constexpr HashStringBase() : text{}, hash(0) {}

    // Copies at most N-1 characters (always terminated), then hashes the copy.
    constexpr HashStringBase(const char* source) : text{}, hash(0) {
        CopyText(source, static_cast<size_t>(N));
        UpdateHash();
    }

    explicit HashStringBase(const std::string& source) : text{}, hash(0) {
        AssignString(source);
    }

    void AssignString(const std::string& source) {
        CopyText(source.c_str(), source.size());
        UpdateHash();
    }

    // Over a view of the whole buffer, which stops at the terminator: a null
    // test of the member's own address is no constant expression to gcc with
    // UBSan's null checks.
    constexpr void UpdateHash() { hash = NameHash(std::string_view(text, static_cast<size_t>(N))); }

    std::string ToString() const { return std::string(text); }
    constexpr const char* c_str() const { return text; }

    constexpr bool operator==(const HashStringBase& other) const { return hash == other.hash; }
    constexpr bool operator!=(const HashStringBase& other) const { return hash != other.hash; }
    constexpr bool operator<(const HashStringBase& other) const { return hash < other.hash; }

    char text[N];
    uint32_t hash;

private:
    // Stops at the first NUL, at length, or when N-1 characters are in.
    constexpr void CopyText(const char* source, size_t length) {
        size_t n = 0;
        if (source) {
            for (; n < length && n < static_cast<size_t>(N - 1) && source[n]; ++n)
                text[n] = source[n];
        }
        for (size_t i = n; i < static_cast<size_t>(N); ++i) text[i] = 0;
    }
};
