// The drawing functions' quads and insets, the game's sprites and the box.
#include <gtest/gtest.h>

#include <cmath>

#include "DataFixtures.h"
#include "framework/app/engGameApp.h"
#include "session/BBox.h"
#include "session/DrawFunctions.h"
#include "session/GameSaveHeader.h"
#include "session/Sprite.h"

namespace {

using testsupport::EngineCall;

class DrawFunctionsTest : public datatest::DataTest {
protected:
    DrawFunctionsTest() { engine.engine.ClearCalls(); }
    // The inset scale is a global, so it is put back here even when a failed assertion leaves a
    // test early.
    ~DrawFunctionsTest() override { TexelInsetScale = 1.0f; }

    // The size is registered under the handle that loading returned. The calls are cleared last,
    // so that a test sees just its own drawing.
    int Texture(int w, int h) {
        const int texture = engine.engine.LoadTexture(L"gfx/t.png", 0);
        engine.engine.textureSizes[texture] = {w, h};
        engine.engine.ClearCalls();
        return texture;
    }
    // Without a call this returns an empty record after noting the failure. Slice then yields an
    // empty list and ExpectNear reports a size mismatch instead of reading past the end.
    EngineCall Only(const char* name) {
        const std::vector<EngineCall> calls = engine.engine.CallsNamed(name);
        EXPECT_EQ(calls.size(), 1u) << name;
        return calls.empty() ? EngineCall{} : calls[0];
    }
    static std::vector<double> Slice(const EngineCall& call, size_t from, size_t count) {
        if (call.numbers.size() < from + count) return {};
        return std::vector<double>(call.numbers.begin() + static_cast<long>(from),
                                   call.numbers.begin() + static_cast<long>(from + count));
    }
};

// The size check comes first because the loop indexes both lists. A failed check leaves this
// helper, not the calling test.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

TEST_F(DrawFunctionsTest, MirroredImageUsesInsetsScaledByTheFactor) {
    const int texture = Texture(64, 32);
    for (float factor : {1.0f, 2.0f}) {
        engine.engine.ClearCalls();
        TexelInsetScale = factor;
        DrawImage(true, texture, 10, 20, 64, 32, false);
        const EngineCall call = Only("DrawQuadTextured");
        // xs, ys, texture, us, vs.
        const double du = 0.5 / 64 * factor;
        // The inset is half a texel times the factor. For a height of 32 it is 0.015625 at factor
        // 1 and 0.03125 at factor 2.
        const double dv = 0.5 / 32 * factor;
        ExpectNear(Slice(call, 0, 8), {10, 74, 74, 10, 20, 20, 52, 52}, "corners");
        // Mirroring swaps the left and right u values while the corners and v stay as they are.
        // Index 8 holds the texture, so u starts at 9 and v at 13.
        ExpectNear(Slice(call, 9, 4), {1 - du, du, du, 1 - du}, "u");
        ExpectNear(Slice(call, 13, 4), {dv, dv, 1 - dv, 1 - dv}, "v");
    }
}

TEST_F(DrawFunctionsTest, ZoomedImageRotatesAboutItsCentreAndScalesByTheZoom) {
    const int texture = Texture(16, 16);
    // The position is the centre here, whereas DrawImage takes the top-left corner. The corner
    // (-20, -10) turns into (-10, 20), which puts it at (90, 70).
    DrawImageZoomed(false, texture, 100, 50, 40, 20, 90.0f);
    // 90 degrees takes (-w/2, -h/2) to (-h/2, w/2).
    ExpectNear(Slice(Only("DrawQuadTextured"), 0, 1), {100 - 10}, "x of top-left");
    ExpectNear(Slice(Only("DrawQuadTextured"), 4, 1), {50 + 20}, "y of top-left");

    engine.engine.ClearCalls();
    Scale::Instance()->index = 3;  // 0.3
    DrawImageZoomed(false, texture, 100, 50, 40, 20, 0.0f);
    // The zoom applies to the position as well as the size: the centre becomes (30, 15) and the
    // size 12 by 6, so x runs from 24 to 36 and y from 12 to 18.
    ExpectNear(Slice(Only("DrawQuadTextured"), 0, 8), {24, 36, 36, 24, 12, 12, 18, 18}, "zoomed corners");
}

TEST_F(DrawFunctionsTest, NoTextureDrawsTheUntexturedPrimitive) {
    const uint32_t colors[4] = {1, 2, 3, 4};
    DrawImage(false, -1, 0, 0, 4, 4, false);
    DrawImageZoomed(false, -1, 0, 0, 4, 4, 0);
    DrawImageColored(false, -1, 0, 0, 4, 4, false, 0, colors);
    DrawImageResource(vec2<float>(0, 0), vec2<float>(4, 4), 0, nullptr);
    // The plain, zoomed and resource draws share the plain quad; the one with corner colours keeps
    // them through the coloured quad.
    EXPECT_EQ(engine.engine.CountOf("DrawQuad"), 3u);
    EXPECT_EQ(engine.engine.CountOf("DrawQuadColored"), 1u);
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured") + engine.engine.CountOf("DrawQuadTexturedColored"), 0u);
}

TEST_F(DrawFunctionsTest, RegionsPivotsAndOutlines) {
    const int texture = Texture(10, 10);
    // The region is the left half of the texture. Half a texel of 10 is 0.05, so u shrinks from 0
    // and 0.5 to 0.05 and 0.45.
    float u[4] = {0.0f, 0.5f, 0.5f, 0.0f};
    float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The insets are written into the arrays passed in, so after the call the caller no longer has
    // its original region.
    DrawImageRegionZoomed(u, v, true, texture, 0, 0, 10, 10, 0);
    // The caller's arrays take the insets; the mirror applies to this draw only.
    ExpectNear({u[0], u[1], u[2], u[3]}, {0.05, 0.45, 0.45, 0.05}, "caller u");
    ExpectNear(Slice(Only("DrawQuadTextured"), 9, 4), {0.45, 0.05, 0.05, 0.45}, "drawn u");

    engine.engine.ClearCalls();
    // Rotated about the pivot (0, 0) by 90: the centre (10, 0) goes to (0, -10).
    DrawImagePivot(texture, 10, 0, 0, 0, 2, 2, 90.0f);
    const EngineCall pivot = Only("DrawQuadTextured");
    // Corners 0 and 2 lie opposite each other, so their midpoint is the centre whatever the
    // rotation. The y values start at index 4.
    const double cx = (pivot.numbers[0] + pivot.numbers[2]) / 2;
    const double cy = (pivot.numbers[4] + pivot.numbers[6]) / 2;
    EXPECT_NEAR(cx, 0.0, 1e-4);
    EXPECT_NEAR(cy, -10.0, 1e-4);

    engine.engine.ClearCalls();
    Scale::Instance()->index = 1;  // 1.5
    DrawSquareOutlineZoomed(2, 4, 10);
    const std::vector<EngineCall> lines = engine.engine.CallsNamed("DrawLine");
    ASSERT_EQ(lines.size(), 4u);
    // At zoom 1.5 the corner (2, 4) becomes (3, 6) and the side of 10 becomes 15, so the far edges
    // lie at 18 and 21. The bottom line runs from right to left because the outline is drawn as a
    // loop.
    ExpectNear(lines[0].numbers, {3, 6, 18, 6}, "top");
    ExpectNear(lines[2].numbers, {18, 21, 3, 21}, "bottom");
}

TEST_F(DrawFunctionsTest, SpriteFitsItsLargerSideAndHidesWhenTransparent) {
    // The size is registered under the path without its extension, the same form that SetImageFile
    // is given below.
    engine.engine.textureSizesByPath[L"gfx/wide"] = {128, 32};
    PutFile("gfx/wide.png", "png");
    Ref<Sprite> sprite(new Sprite());
    EXPECT_EQ(sprite->GetImageHandle(), -1);
    EXPECT_EQ(sprite->GetSize(), vec2<int>(0, 0));
    sprite->SetImageFile(std::string("gfx/wide"));
    EXPECT_GE(sprite->GetImageHandle(), 0);
    EXPECT_EQ(sprite->GetSize(), vec2<int>(128, 32));
    // The larger side decides: 64 / 128 gives 0.5 for both axes, so the proportions are kept.
    sprite->FitToSize(64, false);
    EXPECT_FLOAT_EQ(sprite->scale.x, 0.5f);
    EXPECT_FLOAT_EQ(sprite->scale.y, 0.5f);
    Scale::Instance()->index = 3;
    sprite->FitHeightZoomed(64);
    // The target height is zoomed first: 64 * 0.3 is 19.2, and over 32 texels that gives a scale
    // of 0.6.
    EXPECT_FLOAT_EQ(sprite->scale.y, 64 * 0.3f / 32);

    engine.engine.ClearCalls();
    sprite->SetColor(TBaseColor<int>(255, 255, 255, 0));
    sprite->Draw(false);
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 0u);
    sprite->SetColor(TBaseColor<int>(255, 255, 255, 255));
    sprite->SetPosition(vec2<float>(100, 10));
    sprite->Draw(true);
    // After the zoomed draw the sprite's own position reads 100 * 0.3 = 30, so a caller can't
    // count on finding the value it set.
    EXPECT_FLOAT_EQ(sprite->position.x, 30.0f);
    // Which textured call the sprite uses is left open; one of the three is enough.
    EXPECT_GT(engine.engine.CallsNamed("DrawQuadTextured").size() + engine.engine.CallsNamed("DrawTextureTransformed").size() +
                  engine.engine.CallsNamed("DrawQuadTexturedColored").size(),
              0u);
}

TEST_F(DrawFunctionsTest, MaskSpriteDrawsItsTintedMaskFirstAndClonesItsFiles) {
    PutFile("gfx/coin.png", "png");
    PutFile("gfx/coin_mask.png", "png");
    Ref<MaskSprite> sprite = CreateMaskSprite("gfx/coin", "gfx/coin_mask");
    ASSERT_TRUE(sprite->mask);
    EXPECT_EQ(sprite->maskColor.r, 255);
    sprite->maskColor = TBaseColor3<int>(10, 20, 30);
    engine.engine.ClearCalls();
    sprite->Draw(false);
    const std::vector<EngineCall> colours = engine.engine.CallsNamed("SetColor");
    ASSERT_GE(colours.size(), 2u);
    // The mask's tint comes first and opaque white is set last, so the tint does not carry over
    // into what is drawn next.
    EXPECT_EQ(colours[0].numbers, (std::vector<double>{10, 20, 30, 255}));
    EXPECT_EQ(colours.back().numbers, (std::vector<double>{255, 255, 255, 255}));

    Ref<MaskSprite> copy(sprite->Clone());
    ASSERT_TRUE(copy->mask);
    EXPECT_EQ(copy->GetImageFile(), sprite->GetImageFile());
    // The mask is compared by its file, since the copy may load a sprite of its own.
    EXPECT_EQ(copy->mask->GetImageFile(), sprite->mask->GetImageFile());
    EXPECT_EQ(copy->maskColor.g, 20);

    // Without its own image the size is the mask's.
    Ref<MaskSprite> maskOnly = CreateMaskSprite("", "gfx/coin_mask");
    EXPECT_EQ(maskOnly->GetSize(), vec2<int>(64, 64));
}

TEST(BBoxTest, PointsOverlapsAndDepth) {
    BBox box;
    EXPECT_FALSE(box.valid);
    box.AddPoint(vec2<float>(3, 4));
    EXPECT_TRUE(box.valid);
    EXPECT_EQ(box.min, vec2<float>(3, 4));
    // The first point becomes both corners, which makes a valid box of zero size.
    EXPECT_EQ(box.max, vec2<float>(3, 4));
    EXPECT_EQ(box.size, vec2<float>(0, 0));
    box.AddPoint(vec2<float>(7, 0));
    EXPECT_EQ(box.min, vec2<float>(3, 0));
    EXPECT_EQ(box.centre, vec2<float>(5, 2));

    // The constructor takes the centre and the full size, so this box runs from -5 to 5 and the
    // next one from 5 to 15 in x. They share just the edge at 5.
    const BBox a(vec2<float>(0, 0), vec2<float>(10, 10));
    const BBox touching(vec2<float>(10, 0), vec2<float>(10, 10));
    EXPECT_TRUE(a.Overlaps(touching));  // closed intervals
    EXPECT_FALSE(a.Overlaps(BBox(vec2<float>(10.5f, 0), vec2<float>(0.9f, 0.9f))));

    const BBox b(vec2<float>(8, 6), vec2<float>(10, 10));
    vec2<float> depth(3, 0);
    EXPECT_TRUE(a.Intersect(b, depth));
    // The box b starts at (3, 1), so the overlap in y is 5 - 1 = 4. In x it would be 2, but the 3
    // passed in stays; a caller must set depth before the call.
    EXPECT_EQ(depth, vec2<float>(3, 4));  // only y computed

    EXPECT_TRUE(a.Contains(vec2<float>(5, -5)));
    EXPECT_FALSE(a.Contains(vec2<float>(5.1f, 0)));
    // Both ends lie outside the box, so testing the end points alone would miss this crossing.
    EXPECT_TRUE(a.IntersectsSegment(vec2<float>(-20, 0), vec2<float>(20, 0)));
    EXPECT_FALSE(a.IntersectsSegment(vec2<float>(-20, 20), vec2<float>(20, 20)));
}

class BBoxStreamTest : public datatest::DataTest {
protected:
    // The version is a global that steers how streams are read. Resetting it here covers a failed
    // assertion in the loop below.
    ~BBoxStreamTest() override { SaveVersion = 273; }
};

TEST_F(BBoxStreamTest, StoredFormDependsOnTheVersion) {
    auto floats = [](std::initializer_list<float> values) {
        std::string bytes;
        for (float f : values) bytes.append(reinterpret_cast<const char*>(&f), 4);
        return bytes;
    };
    // Version 251 stores centre, size and one more float that is skipped: centre (5, 5) and size
    // (4, 2) give corners (3, 4) and (7, 6). From 252 the two corners are stored directly. The
    // extra float at the end shows a read that goes too far.
    const struct {
        int version;
        std::string bytes;
        long consumed;
        vec2<float> min, max;
    } cases[] = {
        {251, floats({5, 5, 4, 2, 99, 77}), 20, {3, 4}, {7, 6}},
        {252, floats({1, 2, 3, 4, 99}), 16, {1, 2}, {3, 4}},
    };
    for (const auto& c : cases) {
        SaveVersion = c.version;
        std::unique_ptr<engFile> stream = Reading(c.bytes);
        BBox box;
        ASSERT_TRUE(box.Load(*stream)) << c.version;
        // The end position matters as much as the values, because whatever follows the box in a
        // stream is read from there.
        EXPECT_EQ(stream->Tell(), c.consumed) << c.version;
        EXPECT_EQ(box.min, c.min) << c.version;
        EXPECT_EQ(box.max, c.max) << c.version;
    }
    SaveVersion = 273;
    const BBox saved(vec2<float>(2, 3), vec2<float>(2, 2));
    EXPECT_EQ(Written([&](engFile& file) { saved.Save(file); }), floats({1, 2, 3, 4}));
    // A truncated box fails.
    BBox box;
    // Three floats are 12 of the 16 bytes needed, so Load must report the failure.
    EXPECT_FALSE(box.Load(*Reading(floats({1, 2, 3}))));
}

}  // namespace
