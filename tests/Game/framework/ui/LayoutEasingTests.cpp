// The easing functions, sampled at set times against the formulas worked in
// double precision: single precision stays within a few millionths.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/ui/LayoutEasing.h"

namespace {

// One row of the table: at[i] is the expected value of the named easing at TIMES[i], so both
// arrays must keep the same length and order.
struct Samples {
    const char* name;
    float at[7];
};

constexpr float TIMES[7] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};

// The rows stand in the order of LayoutEasing::ALL and are matched by position. An easing added
// there needs a row at the same place here.
const Samples EXPECTED[] = {
    {"Linear", {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}},
    {"SineIn", {0.0f, 0.01231166f, 0.07612047f, 0.2928932f, 0.6173166f, 0.8435656f, 1.0f}},
    {"SineOut", {0.0f, 0.1564345f, 0.3826834f, 0.7071068f, 0.9238796f, 0.9876884f, 1.0f}},
    {"SineInOut", {0.0f, 0.02447174f, 0.1464466f, 0.5f, 0.8535534f, 0.9755283f, 1.0f}},
    {"BounceIn", {0.0f, 0.01187498f, 0.02734377f, 0.234375f, 0.5273438f, 0.924375f, 1.0f}},
    {"BounceOut", {0.0f, 0.075625f, 0.4726562f, 0.765625f, 0.9726562f, 0.988125f, 1.0f}},
    {"BounceInOut", {0.0f, 0.03f, 0.1171875f, 0.5f, 0.8828125f, 0.97f, 1.0f}},
    {"CUBICIN", {0.0f, 0.001f, 0.015625f, 0.125f, 0.421875f, 0.729f, 1.0f}},
    {"CUBICOUT", {0.0f, 0.271f, 0.578125f, 0.875f, 0.984375f, 0.999f, 1.0f}},
    {"CUBICINOUT", {0.0f, 0.004f, 0.0625f, 0.5f, 0.9375f, 0.996f, 1.0f}},
    // The elastic forms end slightly off 0 and 1.
    {"ELASTICIN",
     {-0.0004882816f, 0.001953125f, -0.005524272f, -0.01562499f, 0.08838837f, -0.25f, 1.0f}},
    {"ELASTICOUT", {0.0f, 1.25f, 0.9116116f, 1.015625f, 1.005524f, 0.9980469f, 1.000488f}},
    {"ELASTICINOUT",
     {-0.0002441408f, -0.0009765619f, -0.007812497f, 0.5f, 1.007812f, 1.000977f, 1.000244f}},
};

TEST(LayoutEasing, SamplesMatchTheFormulasInRegistrationOrder) {
    // Checked first because the loop indexes both tables with one counter.
    ASSERT_EQ(std::size(EXPECTED), std::size(LayoutEasing::ALL));
    for (size_t f = 0; f < std::size(EXPECTED); ++f) {
        const LayoutEasing::Named& easing = LayoutEasing::ALL[f];
        SCOPED_TRACE(easing.name);
        // Names are compared with their letter case, so a swapped row fails here and not just by
        // its numbers.
        EXPECT_STREQ(easing.name, EXPECTED[f].name);
        for (size_t i = 0; i < std::size(TIMES); ++i)
            EXPECT_NEAR(easing.function(TIMES[i]), EXPECTED[f].at[i], 4e-6f) << "u " << TIMES[i];
    }
}

TEST(LayoutEasing, HalfwayPointsAreExact) {
    // Compared without a tolerance, since two halves meet at 0.5 and any gap between them would
    // show as a jump. For the cubic, 4 * 0.5 * 0.5 * 0.5 is exactly 0.5.
    EXPECT_EQ(LayoutEasing::CubicInOut(0.5f), 0.5f);
    EXPECT_EQ(LayoutEasing::BounceInOut(0.5f), 0.5f);
    EXPECT_EQ(LayoutEasing::BounceOut(0.0f), 0.0f);
}

}  // namespace
