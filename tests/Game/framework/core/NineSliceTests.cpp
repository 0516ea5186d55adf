// Nine-slice geometry: which parts are built, in which order, where they lie
// and which texels they show, in tile and stretch mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "RecordingEngine.h"
#include "framework/core/NineSlice.h"

namespace {

using coretest::BoundEngine;

// A quad as its target rectangle and its source rectangle in texels.
struct Rect {
    float x, y, w, h;
    float sx, sy, sw, sh;
};

constexpr int TEXTURE = 7;
constexpr float TEXTURE_W = 32.0f;
constexpr float TEXTURE_H = 16.0f;

// Columns of 4 | 8 | 3 texels, rows of 2 | 6 | 5 texels.
NineSliceSpec Spec(int parts, bool stretch) {
    NineSliceSpec s;
    s.parts = parts;
    s.stretch = stretch ? 1 : 0;
    s.left = 4;
    s.middleWidth = 8;
    s.right = 3;
    s.top = 2;
    s.middleHeight = 6;
    s.bottom = 5;
    return s;
}

class NineSlice : public ::testing::Test {
protected:
    NineSlice() { engine.textureSizes[TEXTURE] = {32, 16}; }

    std::vector<QuadVertices> Build(const NineSliceSpec& layout, float w, float h) {
        std::vector<QuadVertices> out;
        EXPECT_TRUE(BuildNineSliceQuads(TEXTURE, layout, vec2<float>(w, h), out));
        return out;
    }

    static void ExpectQuads(const std::vector<QuadVertices>& quads,
                            const std::vector<Rect>& expected, const std::string& what) {
        ASSERT_EQ(quads.size(), expected.size()) << what;
        for (size_t i = 0; i < quads.size(); ++i) {
            const Rect& r = expected[i];
            const float xs[4] = {r.x, r.x + r.w, r.x + r.w, r.x};
            const float ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
            const float us[4] = {r.sx, r.sx + r.sw, r.sx + r.sw, r.sx};
            const float vs[4] = {r.sy, r.sy, r.sy + r.sh, r.sy + r.sh};
            EXPECT_EQ(quads[i].texture, -1) << what << " quad " << i;
            for (int k = 0; k < 4; ++k) {
                const TexturedVertex& v = quads[i].vertices[k];
                const std::string where = what + " quad " + std::to_string(i) + " corner " +
                                          std::to_string(k);
                EXPECT_FLOAT_EQ(v.x, xs[k]) << where;
                EXPECT_FLOAT_EQ(v.y, ys[k]) << where;
                EXPECT_FLOAT_EQ(v.u, us[k] / TEXTURE_W) << where;
                EXPECT_FLOAT_EQ(v.v, vs[k] / TEXTURE_H) << where;
            }
        }
    }

    testsupport::RecordingEngine engine;
    BoundEngine bound{&engine};
};

// A frame of 27 x 16: 20 pixels between the columns (2.5 strips), 9 between
// the rows (1.5 strips). It spans x -13.5..13.5 and y -8..8.
const Rect TOP_LEFT{-13.5f, -8, 4, 2, 0, 0, 4, 2};
const Rect TOP_RIGHT{10.5f, -8, 3, 2, 12, 0, 3, 2};
const Rect BOTTOM_LEFT{-13.5f, 3, 4, 5, 0, 8, 4, 5};
const Rect BOTTOM_RIGHT{10.5f, 3, 3, 5, 12, 8, 3, 5};

TEST_F(NineSlice, TiledFrameInOrder) {
    const std::vector<Rect> expected = {
        TOP_LEFT,
        // top edge: two whole strips and the first half of a third
        {-9.5f, -8, 8, 2, 4, 0, 8, 2},
        {-1.5f, -8, 8, 2, 4, 0, 8, 2},
        {6.5f, -8, 4, 2, 4, 0, 4, 2},
        TOP_RIGHT,
        // left edge
        {-13.5f, -6, 4, 6, 0, 2, 4, 6},
        {-13.5f, 0, 4, 3, 0, 2, 4, 3},
        // centre, row by row
        {-9.5f, -6, 8, 6, 4, 2, 8, 6},
        {-1.5f, -6, 8, 6, 4, 2, 8, 6},
        {6.5f, -6, 4, 6, 4, 2, 4, 6},
        {-9.5f, 0, 8, 3, 4, 2, 8, 3},
        {-1.5f, 0, 8, 3, 4, 2, 8, 3},
        {6.5f, 0, 4, 3, 4, 2, 4, 3},
        // right edge
        {10.5f, -6, 3, 6, 12, 2, 3, 6},
        {10.5f, 0, 3, 3, 12, 2, 3, 3},
        BOTTOM_LEFT,
        // bottom edge
        {-9.5f, 3, 8, 5, 4, 8, 8, 5},
        {-1.5f, 3, 8, 5, 4, 8, 8, 5},
        {6.5f, 3, 4, 5, 4, 8, 4, 5},
        BOTTOM_RIGHT,
    };
    ExpectQuads(Build(Spec(31, false), 27, 16), expected, "tiled");
}

TEST_F(NineSlice, StretchedFrameIsOneQuadPerPart) {
    const std::vector<Rect> expected = {
        TOP_LEFT,
        {-9.5f, -8, 20, 2, 4, 0, 8, 2},
        TOP_RIGHT,
        {-13.5f, -6, 4, 9, 0, 2, 4, 6},
        {-9.5f, -6, 20, 9, 4, 2, 8, 6},
        {10.5f, -6, 3, 9, 12, 2, 3, 6},
        BOTTOM_LEFT,
        {-9.5f, 3, 20, 5, 4, 8, 8, 5},
        BOTTOM_RIGHT,
    };
    ExpectQuads(Build(Spec(31, true), 27, 16), expected, "stretched");
}

TEST_F(NineSlice, PartsBitsChooseEdgesAndCorners) {
    struct Case {
        const char* name;
        int parts;
        float w, h;
        std::vector<Rect> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", 0, 27, 16, {}},
        {"top only", 1, 27, 16, {TOP_LEFT, {-9.5f, -8, 20, 2, 4, 0, 8, 2}, TOP_RIGHT}},
        // The bottom-right corner needs the right edge as well.
        {"bottom only", 2, 27, 16, {BOTTOM_LEFT, {-9.5f, 3, 20, 5, 4, 8, 8, 5}}},
        {"left only", 4, 27, 16, {TOP_LEFT, {-13.5f, -6, 4, 9, 0, 2, 4, 6}, BOTTOM_LEFT}},
        {"right only", 8, 27, 16, {TOP_RIGHT, {10.5f, -6, 3, 9, 12, 2, 3, 6}}},
        {"centre only", 16, 27, 16, {{-9.5f, -6, 20, 9, 4, 2, 8, 6}}},
        {"bottom and right", 10, 27, 16,
         {TOP_RIGHT, {10.5f, -6, 3, 9, 12, 2, 3, 6}, BOTTOM_LEFT, {-9.5f, 3, 20, 5, 4, 8, 8, 5},
          BOTTOM_RIGHT}},
        // No room between the columns: corners and the side edges only.
        {"width of the borders", 31, 7, 16,
         {{-3.5f, -8, 4, 2, 0, 0, 4, 2},
          {0.5f, -8, 3, 2, 12, 0, 3, 2},
          {-3.5f, -6, 4, 9, 0, 2, 4, 6},
          {0.5f, -6, 3, 9, 12, 2, 3, 6},
          {-3.5f, 3, 4, 5, 0, 8, 4, 5},
          {0.5f, 3, 3, 5, 12, 8, 3, 5}}},
        // Corners come even when the frame is smaller than its borders.
        {"smaller than the borders", 31, 2, 2,
         {{-1, -1, 4, 2, 0, 0, 4, 2},
          {-2, -1, 3, 2, 12, 0, 3, 2},
          {-1, -4, 4, 5, 0, 8, 4, 5},
          {-2, -4, 3, 5, 12, 8, 3, 5}}},
    };
    for (const Case& c : cases)
        ExpectQuads(Build(Spec(c.parts, true), c.w, c.h), c.expected, c.name);
}

TEST_F(NineSlice, TilingSkipsStripsOfNoLength) {
    struct Case {
        const char* name;
        int middleWidth;
        int middleHeight;
        size_t quads;
    };
    // Corners always; the top and bottom edges need a strip width, the side
    // edges a strip height, the centre both.
    const Case cases[] = {
        {"no width", 0, 6, 4 + 2 * 2},
        {"negative width", -5, 6, 4 + 2 * 2},
        {"no height", 8, 0, 4 + 2 * 3},
        {"neither", 0, -1, 4},
    };
    for (const Case& c : cases) {
        NineSliceSpec layout = Spec(31, false);
        layout.middleWidth = c.middleWidth;
        layout.middleHeight = c.middleHeight;
        EXPECT_EQ(Build(layout, 27, 16).size(), c.quads) << c.name;
    }
}

TEST_F(NineSlice, UnknownTextureAddsNothing) {
    std::vector<QuadVertices> out(1);
    EXPECT_FALSE(BuildNineSliceQuads(99, Spec(31, true), vec2<float>(27, 16), out));
    EXPECT_EQ(out.size(), 1u);

    // Appends: what the caller had stays in front.
    EXPECT_TRUE(BuildNineSliceQuads(TEXTURE, Spec(16, true), vec2<float>(27, 16), out));
    EXPECT_EQ(out.size(), 2u);
}

TEST(AddStretchedQuad, MapsTheSourceOntoTheTarget) {
    std::vector<QuadVertices> out;
    AddStretchedQuad(vec2<float>(10, 20), vec2<float>(30, 40), vec2<float>(8, 4),
                     vec2<float>(16, 8), vec2<float>(64, 32), out);
    ASSERT_EQ(out.size(), 1u);
    const float expected[4][4] = {{10, 20, 0.125f, 0.125f},
                                  {40, 20, 0.375f, 0.125f},
                                  {40, 60, 0.375f, 0.375f},
                                  {10, 60, 0.125f, 0.375f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(out[0].vertices[k].x, expected[k][0]);
        EXPECT_FLOAT_EQ(out[0].vertices[k].y, expected[k][1]);
        EXPECT_FLOAT_EQ(out[0].vertices[k].u, expected[k][2]);
        EXPECT_FLOAT_EQ(out[0].vertices[k].v, expected[k][3]);
    }
    EXPECT_EQ(out[0].texture, -1);
}

}  // namespace
