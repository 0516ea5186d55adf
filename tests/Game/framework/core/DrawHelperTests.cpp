// The drawing helper's geometry, read off the calls it makes on the
// recording engine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/DrawHelper.h"

namespace {

using coretest::BoundEngine;
using coretest::FakeEngineWorld;
using testsupport::EngineCall;

// Keeps just the numeric arguments of each call, in call order, so that a whole sequence can be
// compared with one nested list.
std::vector<std::vector<double>> Numbers(const std::vector<EngineCall>& calls) {
    std::vector<std::vector<double>> out;
    for (const EngineCall& c : calls) out.push_back(c.numbers);
    return out;
}

class Drawing : public ::testing::Test {
protected:
    // The default member initialisers run before this body, so calls recorded while the world was
    // built are dropped and each test counts from zero.
    Drawing() { world.engine.ClearCalls(); }
    FakeEngineWorld world;
    // Refers into world, so it has to stay declared after it.
    testsupport::RecordingEngine& engine = world.engine;
    DrawHelper* draw = DrawHelper::Instance();
};

TEST_F(Drawing, OutlineRectIsFourLinesAroundEvenWhenFlat) {
    draw->DrawRect(10, 20, 30, 40, false);
    // Top, right, bottom and left, each line starting where the one before ended. The far corner
    // is 10 + 30 = 40 across and 20 + 40 = 60 down.
    EXPECT_EQ(Numbers(engine.CallsNamed("DrawLine")),
              (std::vector<std::vector<double>>{
                  {10, 20, 40, 20}, {40, 20, 40, 60}, {40, 60, 10, 60}, {10, 60, 10, 20}}));
    engine.ClearCalls();
    // A size of zero takes no shortcut: four lines are still sent, and nothing else.
    draw->DrawRect(5, 5, 0, 0, false);
    EXPECT_EQ(engine.CountOf("DrawLine"), 4u);
    EXPECT_EQ(engine.Calls().size(), 4u);
}

TEST_F(Drawing, FilledRectIsOneUntexturedQuadClockwiseFromTopLeft) {
    draw->DrawRect(10, 20, 30, 40, true);
    ASSERT_EQ(engine.Calls().size(), 1u);
    EXPECT_EQ(engine.Calls()[0].name, "DrawQuad");
    // The engine takes the four x values first and then the four y values. Read in pairs they are
    // (10,20), (40,20), (40,60) and (10,60).
    EXPECT_EQ(engine.Calls()[0].numbers,
              (std::vector<double>{10, 40, 40, 10, 20, 20, 60, 60}));

    engine.ClearCalls();
    // FillRect takes only a size and starts at the origin.
    draw->FillRect(64, 32);
    EXPECT_EQ(engine.CallsNamed("DrawQuad").at(0).numbers,
              (std::vector<double>{0, 64, 64, 0, 0, 0, 32, 32}));
}

TEST_F(Drawing, FillScreenCoversTheApplicationScreen) {
    // The application read 800 x 600 from the engine when it was made.
    draw->FillScreen();
    EXPECT_EQ(engine.CallsNamed("DrawQuad").at(0).numbers,
              (std::vector<double>{0, 800, 800, 0, 0, 0, 600, 600}));
}

TEST_F(Drawing, CircleSegmentCountFollowsTheRadius) {
    struct Case {
        float radius;
        size_t segments;
    };
    // The expected counts are the whole part of 2 * pi * radius: 6.28 gives 6, 628.3 gives 628 and
    // 0.63 gives 0. Zero, negative and NaN radii must draw nothing, so the count may not be taken
    // from them unchecked.
    for (const Case& c : {Case{1.0f, 6}, Case{100.0f, 628}, Case{0.1f, 0}, Case{0.0f, 0},
                          Case{-3.0f, 0}, Case{NAN, 0}}) {
        engine.ClearCalls();
        draw->DrawCircle(50, 60, c.radius);
        EXPECT_EQ(engine.CountOf("DrawLine"), c.segments) << c.radius;
    }
}

TEST_F(Drawing, CircleSegmentsJoinAroundTheCentre) {
    // Radius 2 gives a circumference of 12.57 and so twelve segments of 30 degrees each.
    draw->DrawCircle(50, 60, 2);
    const auto lines = Numbers(engine.CallsNamed("DrawLine"));
    ASSERT_EQ(lines.size(), 12u);
    // The outline starts at angle zero, to the right of the centre: 50 + 2 = 52, at the centre's
    // own height.
    EXPECT_DOUBLE_EQ(lines[0][0], 52.0);
    EXPECT_DOUBLE_EQ(lines[0][1], 60.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        // Points come from float trigonometry, so their distance from the centre is compared with
        // a tolerance.
        EXPECT_NEAR(std::hypot(l[2] - 50, l[3] - 60), 2.0, 1e-4) << i;
        if (i > 0) {
            // Exact equality is intended here: a segment starts at the very values the last one
            // ended with, which leaves no gap from rounding.
            EXPECT_EQ(l[0], lines[i - 1][2]);
            EXPECT_EQ(l[1], lines[i - 1][3]);
        }
    }
    EXPECT_NEAR(lines.back()[2], 52.0, 1e-4) << "the outline closes";
    EXPECT_NEAR(lines.back()[3], 60.0, 1e-4);
    // A quarter turn after three of twelve segments: straight below (y grows down).
    EXPECT_NEAR(lines[2][2], 50.0, 1e-4);
    EXPECT_NEAR(lines[2][3], 62.0, 1e-4);
}

TEST_F(Drawing, TexturedAndUntexturedRecordsPickTheirEngineCall) {
    QuadVertices quad;
    for (int i = 0; i < 4; ++i)
        quad.vertices[i] = TexturedVertex{float(i), float(10 + i), 0.25f * i, 0.5f};
    // The texture has not been set yet, so the record goes to the plain call and its texture
    // coordinates are not sent.
    draw->DrawQuad(quad);
    quad.texture = 7;
    draw->DrawQuad(quad);
    TriangleVertices triangle;
    for (int i = 0; i < 3; ++i) triangle.vertices[i] = TexturedVertex{float(i), 1, 0, 0.5f * i};
    draw->DrawTriangle(triangle);
    // Texture 0 counts as a real texture. Only the unset value selects the untextured call, so a
    // test for non-zero would be wrong here.
    triangle.texture = 0;
    draw->DrawTriangle(triangle);

    EXPECT_EQ(engine.CallNames(), (std::vector<std::string>{"DrawQuad", "DrawQuadTextured",
                                                            "DrawTriangle",
                                                            "DrawTriangleTextured"}));
    // Argument order of the textured call: four x, four y, the texture 7, four u, four v.
    EXPECT_EQ(engine.Calls()[1].numbers,
              (std::vector<double>{0, 1, 2, 3, 10, 11, 12, 13, 7, 0, 0.25, 0.5, 0.75, 0.5, 0.5,
                                   0.5, 0.5}));
    // The same order with three vertices: x 0 1 2, y 1 1 1, texture 0, u 0 0 0, v 0 0.5 1.
    EXPECT_EQ(engine.Calls()[3].numbers,
              (std::vector<double>{0, 1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0.5, 1}));
}

TEST_F(Drawing, ColouredTrianglesSetTheirColourBeforeEachTriangle) {
    std::vector<ColoredTriangle> triangles(2);
    // The second triangle keeps its default colour. It must still send opaque white, or it would
    // be drawn in the first one's red.
    triangles[0].color = TBaseColor<int>(255, 0, 0, 128);
    draw->DrawTriangles(triangles);
    // Plain quads carry no colour, so three quads add three draw calls and no SetColor.
    draw->DrawQuads(std::vector<QuadVertices>(3));
    EXPECT_EQ(engine.CallNames(),
              (std::vector<std::string>{"SetColor", "DrawTriangle", "SetColor", "DrawTriangle",
                                        "DrawQuad", "DrawQuad", "DrawQuad"}));
    EXPECT_EQ(Numbers(engine.CallsNamed("SetColor")),
              (std::vector<std::vector<double>>{{255, 0, 0, 128}, {255, 255, 255, 255}}));
}

TEST_F(Drawing, ColourGoesToTheEngineAndComesBack) {
    // A three-part colour takes its alpha from the second argument.
    draw->SetColor(TBaseColor3<int>(1, 2, 3), 40);
    EXPECT_EQ(draw->GetColor(), TBaseColor<int>(1, 2, 3, 40));
    draw->SetColor(TBaseColor<int>(9, 8, 7, 6));
    EXPECT_EQ(draw->GetColor(), TBaseColor<int>(9, 8, 7, 6));
    draw->DrawLine(vec2<float>(1, 2), vec2<float>(3, 4));
    EXPECT_EQ(engine.CallsNamed("DrawLine").at(0).numbers, (std::vector<double>{1, 2, 3, 4}));
}

TEST(DrawRecords, TransformMovesPositionsAndKeepsTextureCoordinates) {
    Matrix3 m;  // x' = 2x + 1y + 10, y' = 0x + 3y - 5
    m.m00 = 2, m.m01 = 1, m.m02 = 10, m.m10 = 0, m.m11 = 3, m.m12 = -5;
    m.m20 = 99, m.m21 = 99, m.m22 = 99;  // never read
    QuadVertices quad;
    // By the formula above, (1, 2) becomes 2 + 2 + 10 = 14 and 6 - 5 = 1, and vertex 3 at (-1, 4)
    // becomes -2 + 4 + 10 = 12 and 12 - 5 = 7.
    quad.vertices[0] = TexturedVertex{1, 2, 0.25f, 0.75f};
    quad.vertices[3] = TexturedVertex{-1, 4, 1, 1};
    quad.texture = 3;
    quad.Transform(m);
    EXPECT_FLOAT_EQ(quad.vertices[0].x, 14);
    EXPECT_FLOAT_EQ(quad.vertices[0].y, 1);
    EXPECT_FLOAT_EQ(quad.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(quad.vertices[0].v, 0.75f);
    EXPECT_FLOAT_EQ(quad.vertices[3].x, 12);
    EXPECT_FLOAT_EQ(quad.vertices[3].y, 7);
    // Vertex 1 was never assigned. It starts at (0, 0), so only the translation shows.
    EXPECT_FLOAT_EQ(quad.vertices[1].x, 10) << "the origin moves by the translation";
    EXPECT_EQ(quad.texture, 3);

    TriangleVertices triangle;
    // (3, 0) gives 6 + 0 + 10 = 16 and 0 - 5 = -5.
    triangle.vertices[2] = TexturedVertex{3, 0, 0, 0};
    triangle.Transform(m);
    EXPECT_FLOAT_EQ(triangle.vertices[2].x, 16);
    EXPECT_FLOAT_EQ(triangle.vertices[2].y, -5);

    ColoredTriangle coloured;
    EXPECT_EQ(coloured.color, TBaseColor<int>(255, 255, 255, 255));
    EXPECT_EQ(coloured.texture, -1);
}

TEST(DrawHelperWithoutEngine, DoesNothingAndReportsNoFrames) {
    // With no engine bound, each drawing call has to return without touching the null pointer, and
    // the frame rate falls back to 0.
    BoundEngine none(nullptr);
    DrawHelper::Instance()->DrawRect(0, 0, 10, 10, false);
    DrawHelper::Instance()->DrawCircle(0, 0, 10);
    DrawHelper::Instance()->FillScreen();
    EXPECT_EQ(DrawHelper::Instance()->GetFps(), 0);

    testsupport::RecordingEngine engine;
    // The same helper instance now reports 59, so it looks up the bound engine at each call and
    // does not keep one from earlier.
    BoundEngine bound(&engine);
    engine.intValues[IEngine::VALUE_FPS] = 59;
    EXPECT_EQ(DrawHelper::Instance()->GetFps(), 59);
}

}  // namespace
