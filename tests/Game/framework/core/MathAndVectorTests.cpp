/*
 * Pins down the exact results of the integer root, sine, sign, vector and colour helpers, odd
 * roundings included. Tables of picked cases cover limits and special floats, while two sweeps
 * hold the root and the sine against the standard library. The tests share no variables, so they
 * do not depend on their order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "framework/core/Colors.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/vec2.h"

namespace {

// Negative input gives 0. One below a square gives the root of that square from 9 up: 8 gives 3,
// but 3 still gives 1. No int has a root above 46340, as 46341 squared overflows.
TEST(IntSqrt, KnownValues) {
    struct Case {
        int n;
        int root;
    };
    const Case cases[] = {
        {INT_MIN, 0}, {-5, 0}, {0, 0},  {1, 1},  {2, 1},   {3, 1},   {4, 2},
        {8, 3},       {9, 3},  {15, 4}, {16, 4}, {17, 4},  {24, 5},  {99, 10},
        {100, 10},    {10000, 100},     {2147395599, 46340},  // 46340^2 - 1
        {2147395600, 46340}, {INT_MAX, 46340},
    };
    for (const Case& c : cases) EXPECT_EQ(IntSqrt(c.n), c.root) << c.n;
}

TEST(IntSqrt, FloorRootExceptJustBelowASquare) {
    for (int n = 1; n < 300000; ++n) {
        const int floorRoot = static_cast<int>(std::sqrt(static_cast<double>(n)));
        const int next = floorRoot + 1;
        // For n = 24, floorRoot is 4 and next is 5; 5 * 5 - 1 is 24, so 5 is expected. For n = 3,
        // next is only 2 and the floor 1 stands.
        const bool quirk = next >= 3 && n == next * next - 1;
        ASSERT_EQ(IntSqrt(n), quirk ? next : floorRoot) << n;
    }
}

TEST(SinDeg, KnownValues) {
    struct Case {
        float degrees;
        float value;
    };
    const Case cases[] = {
        {0.0f, 0.0f},   {30.0f, 0.5f},    {90.0f, 1.0f},    {-90.0f, -1.0f},
        {150.0f, 0.5f}, {180.0f, 0.0f},   {210.0f, -0.5f},  {270.0f, -1.0f},
        {330.0f, -0.5f}, {360.0f, 0.0f},  {-360.0f, 0.0f},  {-30.0f, -0.5f},
        {720.0f, 0.0f}, {-330.0f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(SinDeg(c.degrees), c.value) << c.degrees;
    // Whole turns must drop out completely: 405.5 - 360 is exactly 45.5, so the results are equal,
    // not just close.
    EXPECT_EQ(SinDeg(450.0f), SinDeg(90.0f));
    EXPECT_EQ(SinDeg(-270.0f), SinDeg(90.0f));
    EXPECT_EQ(SinDeg(405.5f), SinDeg(45.5f));
}

TEST(SinDeg, TableError) {
    float worst = 0.0f;
    for (float x = -720.0f; x <= 720.0f; x += 0.125f) {
        const float exact = static_cast<float>(std::sin(x * 3.14159265358979 / 180.0));
        worst = std::max(worst, std::fabs(SinDeg(x) - exact));
    }
    EXPECT_LT(worst, 0.004f);
    EXPECT_GT(worst, 0.001f);  // the table sine, not the library one
    // The angle-sum shortcut overshoots near 90.
    EXPECT_GT(SinDeg(89.5f), 1.0f);
    // This is sin 80 * cos 9 plus 9.5 degrees in radians * cos 80, or 0.97268 + 0.02879 = 1.00148.
    // The half degree enters only the second term.
    EXPECT_FLOAT_EQ(SinDeg(89.5f), 0.9848077f * 0.9876884f + 9.5f * 0.017453292f * 0.1736482f);
    // Cosine by the usual shift.
    EXPECT_FLOAT_EQ(SinDeg(90.0f - 60.0f), 0.5f);
}

TEST(SinDeg, AnglesBeyondAnyTurnCountStayInTheTable) {
    const float cases[] = {3e9f, -3e9f, 1e20f, -1e38f, std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (float x : cases) {
        const float v = SinDeg(x);
        EXPECT_TRUE(std::isfinite(v)) << x;
        // The limit leaves room for the overshoot near 90, so callers cannot count on a result
        // within -1..1.
        EXPECT_LE(std::fabs(v), 1.01f) << x;
    }
}

TEST(Sign, IntsAndFloats) {
    EXPECT_EQ(Sign(5), 1);
    EXPECT_EQ(Sign(-5), -1);
    EXPECT_EQ(Sign(0), 0);
    EXPECT_EQ(Sign(INT_MIN), -1);
    EXPECT_EQ(Sign(0.25f), 1.0f);
    EXPECT_EQ(Sign(-0.25f), -1.0f);
    EXPECT_EQ(Sign(-0.0f), 0.0f);
    EXPECT_EQ(Sign(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(Vec2, Operations) {
    const vec2<int> a(3, -4);
    EXPECT_EQ(a + vec2<int>(1, 1), vec2<int>(4, -3));
    EXPECT_EQ(a - vec2<int>(1, 1), vec2<int>(2, -5));
    EXPECT_EQ(a * 3, vec2<int>(9, -12));
    EXPECT_EQ(a.LengthSquared(), 25);
    EXPECT_EQ(vec2<int>(7), vec2<int>(7, 7));
    EXPECT_TRUE(vec2<int>().IsZero());
    EXPECT_FALSE(vec2<int>(0, 1).IsZero());
    EXPECT_TRUE(vec2<float>(0.0f, -0.0f).IsZero());
    EXPECT_NE(vec2<float>(0.5f, 0.0f), vec2<float>::Zero);
    EXPECT_EQ(vec2<float>(1.5f, 2.0f) * 2, vec2<float>(3.0f, 4.0f));
}

// Rounding is floor(x + 0.5), so halves go up below zero too: -1.5 gives -1, where std::round
// gives -2. The y part gets -x, which tests the opposite sign.
TEST(Vec2, RoundsHalfUp) {
    struct Case {
        float x;
        int rounded;
    };
    const Case cases[] = {{0.5f, 1}, {-0.5f, 0}, {-1.5f, -1}, {2.49f, 2}, {-2.51f, -3}, {7.0f, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(vec2<float>::FromRounded(vec2<float>(c.x, -c.x)),
                  vec2<int>(c.rounded, static_cast<int>(std::floor(-c.x + 0.5f))))
            << c.x;
}

TEST(Colors, PackedAndConvertedColours) {
    // Alpha is the top byte, then red, green and blue, while the constructor takes alpha last.
    const TBaseColor<int> packed(0x80FF0000u);
    EXPECT_EQ(packed, TBaseColor<int>(255, 0, 0, 128));
    EXPECT_EQ(TBaseColor<int>(0x01020304u), TBaseColor<int>(2, 3, 4, 1));
    EXPECT_EQ(packed.ToPacked(), 0x80FF0000u);
    EXPECT_EQ(TBaseColor<int>(300, -5, 10, 255).ToPacked(), 0xFFFF000Au);

    // Channels multiply as fractions of 255, rounded down: 128 * 128 / 255 is 64.25 and gives 64.
    EXPECT_EQ(TBaseColor<int>::Multiply({255, 128, 0, 255}, {128, 128, 128, 128}),
              TBaseColor<int>(128, 64, 0, 128));
    EXPECT_EQ(TBaseColor<int>(TBaseColor3<int>(1, 2, 3)), TBaseColor<int>(1, 2, 3, 255));

    // Truncated toward zero, then limited.
    EXPECT_EQ(TBaseColor<int>::FromFloat({1.5f, -0.2f, 0.999f, 0.5f}),
              TBaseColor<int>(255, 0, 254, 127));
    const TBaseColor<float> unit(TBaseColor<int>(255, 0, 51, 300));
    EXPECT_EQ(unit.r, 1.0f);
    EXPECT_EQ(unit.g, 0.0f);
    EXPECT_FLOAT_EQ(unit.b, 0.2f);
    EXPECT_EQ(unit.a, 1.0f);  // limited to 1
}

TEST(Colors, ClampAndZero) {
    TBaseColor<int> c(-1, 256, 128, 1000);
    c.Clamp();
    EXPECT_EQ(c, TBaseColor<int>(0, 255, 128, 255));
    // NaN has to become 0; left as it is, it would equal nothing in the comparison below.
    TBaseColor<float> f(-1.0f, 2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN());
    f.Clamp();
    EXPECT_EQ(f, TBaseColor<float>(0.0f, 1.0f, 0.5f, 0.0f));

    TBaseColor3<int> rgb(300, -2, 7);
    TBaseColor3<int>& asBase = rgb;
    asBase.Clamp();
    EXPECT_EQ(rgb, TBaseColor3<int>(255, 0, 7));
    TBaseColor3<float> frgb(1.5f, -0.5f, 0.25f);
    frgb.Clamp();
    EXPECT_EQ(frgb, TBaseColor3<float>(1.0f, 0.0f, 0.25f));

    EXPECT_TRUE(TBaseColor3<int>().IsZero());
    EXPECT_FALSE(TBaseColor3<int>(0, 0, 1).IsZero());
    EXPECT_TRUE(TBaseColor3<float>(0.0f, 0.0f, 0.0f).IsZero());
}

}  // namespace
