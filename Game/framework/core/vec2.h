// Two components: a pixel position or offset (float), or a cell, size or
// integer point (int).
#pragma once

#include <cmath>

template <class T>
struct vec2 {
    T x;
    T y;

    constexpr vec2() : x(0), y(0) {}
    constexpr vec2(T x_, T y_) : x(x_), y(y_) {}
    constexpr explicit vec2(T v) : x(v), y(v) {}

    // Each component rounded half up: floor(c + 0.5).
    static vec2<int> FromRounded(const vec2<float>& v) {
        return vec2<int>(static_cast<int>(std::floor(v.x + 0.5f)),
                         static_cast<int>(std::floor(v.y + 0.5f)));
    }

    constexpr vec2 operator+(const vec2& o) const { return vec2(x + o.x, y + o.y); }
    constexpr vec2 operator-(const vec2& o) const { return vec2(x - o.x, y - o.y); }
    constexpr vec2 operator*(int s) const { return vec2(x * s, y * s); }
    // A fractional factor scales: taken as an int it would truncate to 0.
    constexpr vec2 operator*(float s) const { return vec2(static_cast<T>(x * s), static_cast<T>(y * s)); }
    constexpr bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const vec2& o) const { return !(*this == o); }

    constexpr T LengthSquared() const { return x * x + y * y; }
    // The shared zero vector is also the "no cell" / "no point" value.
    bool IsZero() const { return *this == Zero; }

    static const vec2 Zero;
};

template <class T>
const vec2<T> vec2<T>::Zero = vec2<T>();
