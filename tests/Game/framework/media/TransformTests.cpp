// Matrices, quads through matrices, colours under the draw colour, and the
// oriented box's placement, point and overlap tests.
#include <gtest/gtest.h>

#include "CoreFixtures.h"
#include "framework/media/engOBB.h"
#include "framework/media/engTransform.h"

namespace {

// A pure turn: unit scale and no offset, so the origin stays where it is. A positive angle takes
// (1, 0) towards negative y, which is why 90 degrees gives (0, -1) in the tests below.
Matrix3 Rotation(float degrees) { return MakeTransformMatrix(degrees, vec2<float>(1, 1), vec2<float>()); }

// Sines and cosines leave small residues, such as a tiny number where 0 is meant, so turned points
// are compared with a tolerance and not exactly.
void ExpectPoint(const vec2<float>& p, float x, float y) {
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

TEST(Matrix, MultiplyAppliesThisFirstThenTheOther) {
    const Matrix3 shift = Matrix3::Translation(vec2<float>(5, 0));
    const Matrix3 turn = Rotation(90);
    // (1, 0) shifted to (6, 0), then turned a quarter: (0, -6).
    ExpectPoint(shift.Multiply(turn).Transform(vec2<float>(1, 0)), 0, -6);
    // The other order turns first: (0, -1), then shifts: (5, -1).
    ExpectPoint(turn.Multiply(shift).Transform(vec2<float>(1, 0)), 5, -1);

    // Nine different values in each matrix make a swapped index or factor visible. The first index
    // is the row: m00 of b x a is 9 * 1 + 8 * 4 + 7 * 7 = 90, while a x b would give 1 * 9 + 2 * 6
    // + 3 * 3 = 30.
    Matrix3 a;
    a.m00 = 1, a.m01 = 2, a.m02 = 3, a.m10 = 4, a.m11 = 5, a.m12 = 6, a.m20 = 7, a.m21 = 8, a.m22 = 9;
    Matrix3 b;
    b.m00 = 9, b.m01 = 8, b.m02 = 7, b.m10 = 6, b.m11 = 5, b.m12 = 4, b.m20 = 3, b.m21 = 2, b.m22 = 1;
    const Matrix3 ba = a.Multiply(b);  // b x a
    EXPECT_EQ(ba.m00, 9 * 1 + 8 * 4 + 7 * 7);
    EXPECT_EQ(ba.m01, 9 * 2 + 8 * 5 + 7 * 8);
    EXPECT_EQ(ba.m12, 6 * 3 + 5 * 6 + 4 * 9);
    EXPECT_EQ(ba.m22, 3 * 3 + 2 * 6 + 1 * 9);
}

TEST(Matrix, AQuadMovesThroughAMatrixKeepingItsTexture) {
    QuadVertices q;
    // Each corner gets its own x, y and u, so corners that were mixed up would show. These small
    // values are exact in a float, which allows the exact comparisons below.
    for (int i = 0; i < 4; ++i) q.vertices[i] = {float(i), float(10 * i), 0.25f * i, 1.0f};
    q.texture = 7;
    QuadVertices out;
    TransformQuad(out, Matrix3::Translation(vec2<float>(100, 200)), q);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out.vertices[i].x, 100.0f + i);
        EXPECT_EQ(out.vertices[i].y, 200.0f + 10 * i);
        EXPECT_EQ(out.vertices[i].u, 0.25f * i);
    }
    EXPECT_EQ(out.texture, 7);
}

TEST(Matrix, AColourCombinesWithTheDrawColour) {
    testsupport::RecordingEngine engine;
    // CombineWithDrawColor takes no engine argument, so the recording engine has to be bound
    // before the call for its draw colour to count.
    coretest::BoundEngine bound(&engine);
    engine.SetColor(128, 128, 128, 255);
    TBaseColor<int> out;
    CombineWithDrawColor(out, TBaseColor<int>(255, 128, 0, 255));
    // The results fit a product over 255, cut to a whole number: 128 * 128 / 255 = 64.25 gives 64,
    // and 255 * 128 / 255 stays 128.
    EXPECT_EQ(out, TBaseColor<int>(128, 64, 0, 255));
}

TEST(OrientedBox, PlacementGivesBoundsAngleAndScale) {
    engOBB box;
    box.SetSize(10, 4);
    box.Update(Matrix3());
    EXPECT_EQ(box.GetBounds().x, -5.0f);
    EXPECT_EQ(box.GetBounds().y, -2.0f);
    EXPECT_EQ(box.GetBounds().width, 10.0f);
    EXPECT_EQ(box.GetBounds().height, 4.0f);
    EXPECT_EQ(box.GetAngle(), 0.0f);
    EXPECT_EQ(box.GetScale(), vec2<float>(1, 1));

    // A quarter turn swaps the extents: the upright bounds of the 10 by 4 box become 4 wide and 10
    // high.
    box.Update(Rotation(90));
    EXPECT_NEAR(box.GetBoundsSize().x, 4.0f, 1e-4f);
    EXPECT_NEAR(box.GetBoundsSize().y, 10.0f, 1e-4f);
    EXPECT_NEAR(box.GetAngle(), 90.0f, 1e-3f);

    struct AxisCase {
        vec2<float> axisX;
        float angle;
    };
    // The angle is read back from where the x axis lands and is expected in the range from 0 to
    // 360. The axis (0, 1) would be -90 and so comes out as 270.
    for (const AxisCase& c : {AxisCase{{0, 1}, 270}, AxisCase{{0, -1}, 90}, AxisCase{{-1, 0}, 180}}) {
        Matrix3 m;
        // The first column holds the image of the x axis. The second is that axis turned by a
        // right angle, which keeps the matrix a pure rotation without a mirror.
        m.m00 = c.axisX.x;
        m.m10 = c.axisX.y;
        m.m01 = -c.axisX.y;
        m.m11 = c.axisX.x;
        box.Update(m);
        EXPECT_NEAR(box.GetAngle(), c.angle, 1e-3f);
    }

    // Placed from an engTransform, the box must give back exactly the centre and angle it was
    // given, even under the unequal scale (2, 1), so these are compared without tolerance.
    engTransform placed(30, vec2<float>(100, 50), vec2<float>(2, 1));
    box.Update(placed);
    EXPECT_EQ(box.GetCenter(), vec2<float>(100, 50));
    EXPECT_EQ(box.GetAngle(), 30.0f);
    EXPECT_EQ(box.GetBounds().x, 100.0f - box.GetBoundsSize().x / 2);
    // Edge 0 starts at the corner that is (-5, -2) in the box's own space, half of the size 10 by
    // 4.
    ExpectPoint(box.GetEdge(0).start, placed.GetMatrix().Transform(vec2<float>(-5, -2)).x,
                placed.GetMatrix().Transform(vec2<float>(-5, -2)).y);
    // Edge indices wrap round the four edges in both directions. Comparing addresses proves it is
    // the same edge and not an equal copy.
    EXPECT_EQ(&box.GetEdge(4), &box.GetEdge(0));
    EXPECT_EQ(&box.GetEdge(-1), &box.GetEdge(3));
}

TEST(OrientedBox, PointsOnAnEdgeAreOutsideAndAMirroredBoxHoldsNothing) {
    engOBB box;
    box.SetSize(10, 4);
    box.Update(Matrix3());
    struct Case {
        vec2<float> p;
        bool inside;
    };
    // The half extents are 5 and 2, and a point must lie strictly within them: (4.9, 1.9) is
    // inside, while (5, 0) on a side and (-5, -2) on a corner are not.
    const Case cases[] = {{{0, 0}, true},      {{4.9f, 1.9f}, true}, {{5, 0}, false},
                          {{0, -2}, false},    {{-5, -2}, false},    {{5.1f, 0}, false},
                          {{-4.99f, 0}, true}, {{0, 2}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(box.Contains(c.p), c.inside);
    }
    EXPECT_TRUE(box.Contains(1, 1));
    EXPECT_FALSE(box.Contains(5, 0));

    // A negative x scale reverses the order in which the corners run round the box. After that not
    // even the centre counts as inside.
    Matrix3 mirror;
    mirror.m00 = -1;
    box.Update(mirror);
    for (const Case& c : cases) EXPECT_FALSE(box.Contains(c.p));
}

TEST(OrientedBox, TouchingBoxesIntersectAndTheSmallestGapSeparates) {
    auto at = [](float x, float y, float degrees) {
        engOBB b;
        b.SetSize(10, 4);
        b.Update(engTransform(degrees, vec2<float>(x, y), vec2<float>(1, 1)));
        return b;
    };
    const engOBB a = at(0, 0, 0);
    struct Case {
        engOBB other;
        bool meets;
    };
    // Boxes meet while the distance is at most the sum of the half extents: 5 + 5 = 10 along x and
    // 2 + 2 = 4 along y. Turned by 90 degrees the other box reaches 2 along x, so the limit is 5 +
    // 2 = 7. A gap of 0.01 is enough to separate them.
    const Case cases[] = {
        {at(10, 0, 0), true},      {at(10.01f, 0, 0), false}, {at(0, 4, 0), true},
        {at(0, 4.01f, 0), false},  {at(7, 0, 90), true},      {at(7.01f, 0, 90), false},
        {at(3, 3, 45), true},      {at(0, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.GetCenter().x << "," << c.other.GetCenter().y);
        // Asked both ways round, since the answer must not depend on which box does the testing.
        EXPECT_EQ(a.Intersects(c.other), c.meets);
        EXPECT_EQ(c.other.Intersects(a), c.meets);
    }
    // The rectangle begins exactly at the corner (5, 2), and sharing that one point is enough. The
    // last one ends at -8 + 3 = -5 and -5 + 3 = -2, the opposite corner.
    EXPECT_TRUE(a.IntersectsRect(FloatRect{5, 2, 3, 3}));
    EXPECT_FALSE(a.IntersectsRect(FloatRect{5.01f, 0, 3, 3}));
    EXPECT_TRUE(a.IntersectsRect(FloatRect{-8, -5, 3, 3}));
}

}  // namespace
