// Colours over int components (0..255) or float components (0..1).
// Packed colours are 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <type_traits>

// Declared ahead because a constructor of TBaseColor takes it as a parameter.
template <class T>
class TBaseColor3;

// The component constructor limits nothing, so values out of range stay until Clamp or a
// conversion limits them. The virtual Clamp makes the type not trivially copyable: do not memcpy
// it or lay it over an array of four components.
template <class T>
class TBaseColor {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>,
                  "colours have int or float components");

public:
    // Transparent black, since alpha is 0 as well.
    constexpr TBaseColor() : r(0), g(0), b(0), a(0) {}
    constexpr TBaseColor(T r_, T g_, T b_, T a_) : r(r_), g(g_), b(b_), a(a_) {}

    // From a packed 0xAARRGGBB value.
    template <class U = T, std::enable_if_t<std::is_same_v<U, int>, int> = 0>
    constexpr explicit TBaseColor(uint32_t packed)
        : r(static_cast<int>((packed >> 16) & 0xFFu)),
          g(static_cast<int>((packed >> 8) & 0xFFu)),
          b(static_cast<int>(packed & 0xFFu)),
          a(static_cast<int>(packed >> 24)) {}

    // Opaque, from a three-component colour.
    template <class U = T, std::enable_if_t<std::is_same_v<U, int>, int> = 0>
    explicit TBaseColor(const TBaseColor3<int>& c);

    // Each component times the nearest float to 1/255, limited to 0..1.
    template <class U = T, std::enable_if_t<std::is_same_v<U, float>, int> = 0>
    explicit TBaseColor(const TBaseColor<int>& c)
        : r(Limit(static_cast<float>(c.r) * (1.0f / 255.0f))),
          g(Limit(static_cast<float>(c.g) * (1.0f / 255.0f))),
          b(Limit(static_cast<float>(c.b) * (1.0f / 255.0f))),
          a(Limit(static_cast<float>(c.a) * (1.0f / 255.0f))) {}

    virtual void Clamp() {
        r = Limit(r);
        g = Limit(g);
        b = Limit(b);
        a = Limit(a);
    }

    // Component-wise x.c * y.c / 255, integer division.
    static TBaseColor<int> Multiply(const TBaseColor<int>& x, const TBaseColor<int>& y) {
        // 255 is neutral and 0 gives 0; 200 times 128 gives 25600 / 255 = 100. The result is not
        // limited, but factors within 0..255 keep it there.
        return TBaseColor<int>(x.r * y.r / 255, x.g * y.g / 255, x.b * y.b / 255,
                               x.a * y.a / 255);
    }

    // Each component * 255, truncated toward zero, then limited to 0..255.
    static TBaseColor<int> FromFloat(const TBaseColor<float>& c) {
        // 0.5 becomes 127, as 127.5 loses its fraction, and 1.0 becomes 255.
        TBaseColor<int> out(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        out.Clamp();
        return out;
    }

    // 0xAARRGGBB of the components limited to 0..255 (int colours).
    uint32_t ToPacked() const {
        // Limiting comes first because a larger component would spill into its neighbour: a red of
        // 300 is 0x12C and would set the lowest alpha bit. Red 255, green 128, blue 0, alpha 255
        // packs to 0xFFFF8000.
        const TBaseColor<int> c = AsInt();
        return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
               (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
    }

    // Exact comparison, alpha included; float colours get no tolerance.
    constexpr bool operator==(const TBaseColor& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator!=(const TBaseColor& o) const { return !(*this == o); }

    T r;
    T g;
    T b;
    T a;

protected:
    static constexpr T Limit(T v) {
        if constexpr (std::is_same_v<T, int>) {
            return v < 0 ? 0 : (v > 255 ? 255 : v);
        } else {
            // A NaN component becomes 0.
            return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        }
    }

private:
    static int ToByte(float v) {
        // Limited before the conversion, which is undefined outside int.
        const float scaled = v * 255.0f;
        // Written as a negated test so that NaN, which fails every comparison, also returns 0.
        if (!(scaled > 0.0f)) return 0;
        if (scaled >= 255.0f) return 255;
        return static_cast<int>(scaled);
    }
    TBaseColor<int> AsInt() const {
        // The branch is chosen at compile time: FromFloat takes a float colour, and an int colour
        // does not convert to one implicitly.
        if constexpr (std::is_same_v<T, int>) {
            TBaseColor<int> c(r, g, b, a);
            c.Clamp();
            return c;
        } else {
            return FromFloat(*this);
        }
    }
};

// Has no alpha. Sums and scaled values may leave the range, and the constructor keeps them as they
// are.
template <class T>
class TBaseColor3 {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>,
                  "colours have int or float components");

public:
    constexpr TBaseColor3() : r(0), g(0), b(0) {}
    constexpr TBaseColor3(T r_, T g_, T b_) : r(r_), g(g_), b(b_) {}

    // int: 0..255; float: 0..1.
    virtual void Clamp() {
        r = Limit(r);
        g = Limit(g);
        b = Limit(b);
    }
    // Compared with the shared zero colour.
    virtual bool IsZero() const { return r == Zero.r && g == Zero.g && b == Zero.b; }

    // Light arithmetic over int colours, truncating divisions.
    // Per component x × y / 255.
    static TBaseColor3<int> Modulate(const TBaseColor3<int>& x, const TBaseColor3<int>& y) {
        return TBaseColor3<int>(x.r * y.r / 255, x.g * y.g / 255, x.b * y.b / 255);
    }
    // Per component c × k / 255.
    static TBaseColor3<int> Scaled(const TBaseColor3<int>& c, int k) {
        // k = 255 leaves the colour unchanged and a larger k brightens it without a limit: 200
        // with k = 510 gives 400.
        return TBaseColor3<int>(c.r * k / 255, c.g * k / 255, c.b * k / 255);
    }
    // Per component sum, limited to 0..255.
    static TBaseColor3<int> AddClamped(const TBaseColor3<int>& x, const TBaseColor3<int>& y) {
        // 200 + 100 gives 300, which Clamp brings down to 255.
        TBaseColor3<int> sum(x.r + y.r, x.g + y.g, x.b + y.b);
        sum.Clamp();
        return sum;
    }
    // Needs four readable elements. The components are summed before the one division, so 10, 20,
    // 30 and 41 give 101 / 4 = 25 and the fraction is lost only once.
    static TBaseColor3<int> Average4(const TBaseColor3<int> c[4]) {
        return TBaseColor3<int>((c[0].r + c[1].r + c[2].r + c[3].r) / 4, (c[0].g + c[1].g + c[2].g + c[3].g) / 4,
                                (c[0].b + c[1].b + c[2].b + c[3].b) / 4);
    }
    // Per component trunc(f × 255), limited to 0..255.
    static TBaseColor3<int> FromFloat(float fr, float fg, float fb) {
        // No Clamp is needed, as ToByte returns 0..255.
        TBaseColor3<int> c(ToByte(fr), ToByte(fg), ToByte(fb));
        return c;
    }
    // Components above 255 count as white too, so a colour that was not limited still passes.
    bool IsWhite() const { return r >= 255 && g >= 255 && b >= 255; }

    constexpr bool operator==(const TBaseColor3& o) const {
        return r == o.r && g == o.g && b == o.b;
    }
    constexpr bool operator!=(const TBaseColor3& o) const { return !(*this == o); }

    T r;
    T g;
    T b;

    static const TBaseColor3 Zero;

private:
    static constexpr T Limit(T v) {
        if constexpr (std::is_same_v<T, int>) {
            return v < 0 ? 0 : (v > 255 ? 255 : v);
        } else {
            // NaN fails the first comparison and becomes 0.
            return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        }
    }
    static int ToByte(float v) {
        // Limited before the conversion, which is undefined outside int.
        const float scaled = v * 255.0f;
        if (!(scaled > 0.0f)) return 0;
        // Also catches infinity, so the cast below sees only values between 0 and 255.
        if (scaled >= 255.0f) return 255;
        return static_cast<int>(scaled);
    }
};

// Defined outside the class, where the type is complete. As a member of a template it may stand in
// a header that many sources include.
template <class T>
const TBaseColor3<T> TBaseColor3<T>::Zero = TBaseColor3<T>();

// Placed after TBaseColor3 because it reads the members of c, which needs the full definition.
template <class T>
template <class U, std::enable_if_t<std::is_same_v<U, int>, int>>
TBaseColor<T>::TBaseColor(const TBaseColor3<int>& c) : r(c.r), g(c.g), b(c.b), a(255) {}
