// Images over the recording engine: the file lookup with and without an
// extension and the "_" companion, the lazy texture and its failure, pixel
// images, the draw forms and quads; CPU pictures and their pixels; the
// transform record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "framework/media/engImage.h"
#include "framework/media/engTransform.h"

namespace {

using testsupport::EngineCall;

// Each test runs against an engine that records the calls made to it, so it can check both the
// result and the exact engine traffic behind it. The calls pile up until ClearCalls, which is why
// tests clear them before the part they measure.
class MediaImage : public ::testing::Test {
protected:
    // Gives the paths passed to FileExists since the last ClearCalls, in call order, so the order
    // of the lookup can be compared too.
    std::vector<std::string> Queries() const {
        std::vector<std::string> out;
        for (const EngineCall& call : world.engine.CallsNamed("FileExists"))
            out.push_back(call.texts[0]);
        return out;
    }

    coretest::FakeEngineWorld world;
    testsupport::RecordingEngine& engine = world.engine;
    mediatest::LogLines log;
};

struct LookupCase {
    const char* name;
    std::vector<std::wstring> files;
    bool valid;
    std::vector<std::string> queries;
};

TEST_F(MediaImage, LookupCutsKnownExtensionsAndNeverTriesTheCompanionAsJpeg) {
    // The name is tried as .png, bare, .jpg and .tga, then with an underscore before its last part
    // as .png, bare and .tga; the first hit ends the search. a.png.jpg loses both extensions and
    // is found as a.tga. With only dir/_a.jpg present all seven probes miss. For dir\b the first
    // four probes keep the backslash, while the companion path is joined with a slash.
    const LookupCase cases[] = {
        {"gfx/a", {}, false, {"gfx/a.png", "gfx/a", "gfx/a.jpg", "gfx/a.tga", "gfx/_a.png", "gfx/_a", "gfx/_a.tga"}},
        {"gfx/a.png", {L"gfx/a.png"}, true, {"gfx/a.png"}},
        {"a.png.jpg", {L"a.tga"}, true, {"a.png", "a", "a.jpg", "a.tga"}},
        {"x.jpg.png", {L"x.jpg"}, true, {"x.png", "x", "x.jpg"}},
        {"x.tga", {L"x"}, true, {"x.png", "x"}},
        {"dir/a",
         {L"dir/_a.jpg"},
         false,
         {"dir/a.png", "dir/a", "dir/a.jpg", "dir/a.tga", "dir/_a.png", "dir/_a", "dir/_a.tga"}},
        {"dir\\b", {L"dir/_b.png"}, true, {"dir\\b.png", "dir\\b", "dir\\b.jpg", "dir\\b.tga", "dir/_b.png"}},
        {"c", {L"_c.tga"}, true, {"c.png", "c", "c.jpg", "c.tga", "_c.png", "_c", "_c.tga"}},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine.files.clear();
        for (const std::wstring& file : c.files) engine.PutFile(file, "x");
        // Cleared after the files are put in place, so Queries holds the probes of this lookup
        // alone.
        engine.ClearCalls();
        engImage image;
        image.SetFileName(std::string(c.name));
        EXPECT_EQ(image.IsValid(), c.valid);
        EXPECT_EQ(Queries(), c.queries);
        // The stored name is never changed; the engine resolves it again.
        EXPECT_EQ(testsupport::Narrow(image.GetFileName()), c.name);
        EXPECT_EQ(engine.CountOf("LoadTexture"), 0u);
    }
}

TEST_F(MediaImage, TheFirstUseLoadsTheTextureAndAFailureMakesTheImageInvalid) {
    engine.PutFile(L"gfx/a.png", "x");
    engine.textureDefaultSize = {20, 10};
    engImage image;
    image.SetFileName(std::string("gfx/a"));
    EXPECT_FALSE(image.IsLoaded());
    const int texture = image.GetTexture();
    EXPECT_GE(texture, 0);
    EXPECT_EQ(image.GetSize(), vec2<int>(20, 10));
    EXPECT_EQ(engine.CallsNamed("LoadTexture")[0].texts[0], "gfx/a");
    image.Unload();
    EXPECT_EQ(engine.CallsNamed("DropTexture").at(0).numbers[0], texture);
    EXPECT_TRUE(image.IsValid());

    // From here loads fail. Draw has to load first, gets -1, logs the error, marks the image
    // invalid and returns false without reaching DrawTexture. GetTexture then answers -1 with no
    // new attempt, which leaves two loads in all.
    engine.SetResult("LoadTexture", -1);
    EXPECT_FALSE(image.Draw(1.0f, 2.0f, 0));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetTexture(), -1);
    EXPECT_TRUE(log.Has(L"Can't precache inited image 'gfx/a'", engLog::LEVEL_ERROR));
    EXPECT_EQ(engine.CountOf("DrawTexture"), 0u);
    // Not tried again until it is given a name again.
    EXPECT_EQ(engine.CountOf("LoadTexture"), 2u);
}

TEST_F(MediaImage, APixelImageIsHeldOnceAndReplacedByReleasingFirst) {
    const int first = engine.CreateImage(4, 4);
    const int second = engine.CreateImage(8, 8);
    engine.ClearCalls();
    {
        engImage image;
        image.SetImage(first);
        // Setting the same handle again must not take a second reference, since just one is
        // dropped on replacement.
        image.SetImage(first);
        EXPECT_EQ(engine.CallNames({"GrabImage", "DropImage"}), (std::vector<std::string>{"GrabImage"}));
        EXPECT_TRUE(image.IsValid());
        EXPECT_GE(image.GetTexture(), 0);
        EXPECT_EQ(engine.CallsNamed("CreateTextureFromImage")[0].numbers[0], first);
        EXPECT_EQ(image.GetSize(), vec2<int>(4, 4));

        image.SetImage(second);
        // The record still starts with the grab of the first image. Replacing it drops that image
        // and the texture made from it before the new one is grabbed.
        EXPECT_EQ(engine.CallNames({"GrabImage", "DropImage", "DropTexture"}),
                  (std::vector<std::string>{"GrabImage", "DropImage", "DropTexture", "GrabImage"}));
        EXPECT_EQ(engine.CallsNamed("DropImage")[0].numbers[0], first);
        EXPECT_FALSE(image.IsLoaded());
        image.GetTexture();
        image.RefreshTexture();
        EXPECT_EQ(engine.CallsNamed("UpdateTextureFromImage")[0].numbers[1], second);
    }
    EXPECT_EQ(engine.CallsNamed("DropImage").back().numbers[0], second);
}

TEST_F(MediaImage, EveryDrawFormReachesItsEngineCall) {
    engine.PutFile(L"p.png", "x");
    engImage image;
    image.SetFileName(std::string("p"));
    // Loaded up front so the handle is known for the table, and held as double like the recorded
    // numbers. Coordinates such as 3.5 and 0.5 are exact in binary, so the lists can be compared
    // with plain equality.
    const double t = image.GetTexture();
    const vec2<float> p(3.5f, 4.5f);
    const vec2<int> pi(3, 4);
    const vec2<float> s(2.0f, 0.5f);
    const vec2<float> pv(1.0f, -1.0f);
    const ImageRect r{5, 6, 7, 8};
    engTransform transform(30.0f, vec2<float>(9.0f, 10.0f), vec2<float>(1.5f, 2.5f));
    struct Form {
        const char* what;
        std::function<bool()> draw;
        const char* call;
        std::vector<double> numbers;
    };
    // The numbers run in a fixed order: texture, position, angle, scale, pv, region and the last
    // argument of the draw; parts a call doesn't take are left out. Rotated forms without a scale
    // pass 1, 1, and scaled forms without pv use the Rotated calls in place of the Transformed
    // ones. The transform supplies position, angle and scale itself: 9, 10, 30, 1.5, 2.5.
    const Form forms[] = {
        {"vec2f", [&] { return image.Draw(p, 1); }, "DrawTexture", {t, 3.5, 4.5, 1}},
        {"vec2i", [&] { return image.Draw(pi, 2); }, "DrawTexture", {t, 3, 4, 2}},
        {"floats", [&] { return image.Draw(3.5f, 4.5f, 0); }, "DrawTexture", {t, 3.5, 4.5, 0}},
        {"ints", [&] { return image.Draw(3, 4, 0); }, "DrawTexture", {t, 3, 4, 0}},
        {"rotated vec", [&] { return image.DrawRotated(p, 90.0f, 1); }, "DrawTextureRotated",
         {t, 3.5, 4.5, 90, 1, 1, 1}},
        {"rotated", [&] { return image.DrawRotated(3.5f, 4.5f, 90.0f, 0); }, "DrawTextureRotated",
         {t, 3.5, 4.5, 90, 1, 1, 0}},
        {"transformed vec", [&] { return image.DrawTransformed(p, 45.0f, s, pv, 0); },
         "DrawTextureTransformed", {t, 3.5, 4.5, 45, 2, 0.5, 1, -1, 0}},
        {"rotated scaled vec", [&] { return image.DrawRotatedScaled(p, 45.0f, s, 0); },
         "DrawTextureRotated", {t, 3.5, 4.5, 45, 2, 0.5, 0}},
        {"transformed", [&] { return image.DrawTransformed(3.5f, 4.5f, 45.0f, s, pv, 2); },
         "DrawTextureTransformed", {t, 3.5, 4.5, 45, 2, 0.5, 1, -1, 2}},
        {"rotated scaled", [&] { return image.DrawRotatedScaled(3.5f, 4.5f, 45.0f, s, 2); },
         "DrawTextureRotated", {t, 3.5, 4.5, 45, 2, 0.5, 2}},
        {"region vec", [&] { return image.DrawRegion(p, r, 0); }, "DrawTextureRegion",
         {t, 3.5, 4.5, 5, 6, 7, 8, 0}},
        {"region veci", [&] { return image.DrawRegion(pi, r, 0); }, "DrawTextureRegion",
         {t, 3, 4, 5, 6, 7, 8, 0}},
        {"region", [&] { return image.DrawRegion(3.5f, 4.5f, r, 1); }, "DrawTextureRegion",
         {t, 3.5, 4.5, 5, 6, 7, 8, 1}},
        {"region ints", [&] { return image.DrawRegion(3, 4, r, 1); }, "DrawTextureRegion",
         {t, 3, 4, 5, 6, 7, 8, 1}},
        {"region rotated vec", [&] { return image.DrawRegionRotated(p, 10.0f, r, 0); },
         "DrawTextureRegionRotated", {t, 3.5, 4.5, 10, 1, 1, 5, 6, 7, 8, 0}},
        {"region rotated", [&] { return image.DrawRegionRotated(3.5f, 4.5f, 10.0f, r, 0); },
         "DrawTextureRegionRotated", {t, 3.5, 4.5, 10, 1, 1, 5, 6, 7, 8, 0}},
        {"region transformed vec", [&] { return image.DrawRegionTransformed(p, 10.0f, s, pv, r, 0); },
         "DrawTextureRegionTransformed", {t, 3.5, 4.5, 10, 2, 0.5, 1, -1, 5, 6, 7, 8, 0}},
        {"region rotated scaled vec",
         [&] { return image.DrawRegionRotatedScaled(p, 10.0f, s, r, 0); },
         "DrawTextureRegionRotated", {t, 3.5, 4.5, 10, 2, 0.5, 5, 6, 7, 8, 0}},
        {"region transformed",
         [&] { return image.DrawRegionTransformed(3.5f, 4.5f, 10.0f, s, pv, r, 3); },
         "DrawTextureRegionTransformed", {t, 3.5, 4.5, 10, 2, 0.5, 1, -1, 5, 6, 7, 8, 3}},
        {"region rotated scaled",
         [&] { return image.DrawRegionRotatedScaled(3.5f, 4.5f, 10.0f, s, r, 3); },
         "DrawTextureRegionRotated", {t, 3.5, 4.5, 10, 2, 0.5, 5, 6, 7, 8, 3}},
        {"transform", [&] { return image.Draw(transform, 1); }, "DrawTextureRotated",
         {t, 9, 10, 30, 1.5, 2.5, 1}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        engine.ClearCalls();
        EXPECT_TRUE(form.draw());
        const auto calls = engine.CallsNamed(form.call);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].numbers, form.numbers);
    }
}

TEST_F(MediaImage, AQuadIsCentredMappedAndFlippedWithoutLoading) {
    engine.PutFile(L"q.png", "x");
    engine.textureDefaultSize = {20, 10};
    engImage image;
    image.SetFileName(std::string("q"));
    QuadVertices quad;
    // No texture has been loaded yet. Building a quad doesn't cause a load; it reports -1 as the
    // texture.
    image.BuildQuad(Matrix3(), vec2<float>(), quad, 0);
    EXPECT_EQ(quad.texture, -1);
    EXPECT_EQ(engine.CountOf("LoadTexture"), 0u);

    const int texture = image.GetTexture();
    // x' = 2x + 100, y' = y + 50.
    Matrix3 m;
    m.m00 = 2.0f;
    m.m02 = 100.0f;
    m.m12 = 50.0f;
    image.BuildQuad(m, vec2<float>(1.0f, 2.0f), quad, 3);
    EXPECT_EQ(quad.texture, texture);
    // The 20 x 10 picture is centred, so it spans -10..10 and -5..5. The offset (1, 2) is added
    // before the matrix: x runs -9..11 and y -3..7, which become 82..122 and 47..57. The last
    // argument, 3, flips both ways, so the first corner takes u 1, v 1.
    const float expected[4][4] = {{82, 47, 1, 1}, {122, 47, 0, 1}, {122, 57, 0, 0}, {82, 57, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quad.vertices[i].x, expected[i][0]);
        EXPECT_EQ(quad.vertices[i].y, expected[i][1]);
        EXPECT_EQ(quad.vertices[i].u, expected[i][2]);
        EXPECT_EQ(quad.vertices[i].v, expected[i][3]);
    }
}

TEST_F(MediaImage, PixelDataReadsArgbInsideThePictureUnderNestedLocks) {
    engine.PutFile(L"pix.png", "x");
    engine.textureDefaultSize = {3, 2};
    engImageData data(L"pix.png");
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(data.GetSize(), vec2<int>(3, 2));
    ASSERT_EQ(engine.images.size(), 1u);
    // Rows are 3 pixels wide, so index 1 * 3 + 2 = 5 is the pixel at x 2, y 1. The value is packed
    // as alpha, red, green, blue, while TBaseColor lists alpha last.
    engine.images.begin()->second.pixels[1 * 3 + 2] = 0x80FF4010u;
    engine.ClearCalls();
    // x 3 is one past the last column. Positions outside give transparent black and are turned
    // away before the picture is locked.
    for (const vec2<int> outside : {vec2<int>(3, 0), vec2<int>(0, -1), vec2<int>(-1, 1)})
        EXPECT_EQ(data.GetPixel(outside), TBaseColor<int>(0, 0, 0, 0));
    EXPECT_EQ(engine.CountOf("LockImage"), 0u);
    EXPECT_EQ(data.GetPixel(vec2<int>(2, 1)), TBaseColor<int>(0xFF, 0x40, 0x10, 0x80));

    engine.ClearCalls();
    // Locks are counted: two calls to Lock reach the engine once, and the second Unlock releases
    // it. The third Unlock finds nothing locked and is ignored.
    ASSERT_NE(data.Lock(), nullptr);
    ASSERT_NE(data.Lock(), nullptr);
    data.Unlock();
    EXPECT_EQ(engine.CountOf("UnlockImage"), 0u);
    data.Unlock();
    data.Unlock();
    EXPECT_EQ(engine.CallNames({"LockImage", "UnlockImage"}),
              (std::vector<std::string>{"LockImage", "UnlockImage"}));

    engImageData missing;
    engine.SetResult("LoadImage", -1);
    missing.SetFileName(L"none");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetPixel(vec2<int>()), TBaseColor<int>(0, 0, 0, 0));
}

// ---- engTransform ---------------------------------------------------------------------------

TEST(Transform, AnglesWrapIntoOneTurn) {
    struct Case {
        float from;
        float set;
        bool changed;
        float stored;
    };
    // Angles are kept from 0 up to but not including 360, and SetAngle returns whether the stored
    // value changed: -90 becomes 270, while 720 from 0 is no change. For -1e-7, adding 360 rounds
    // to exactly 360 in float, which must end up as 0 and not as a full turn.
    const Case cases[] = {{0, -90, true, 270},   {0, 720, false, 0},  {0, 360.5f, true, 0.5f},
                          {90, -270, false, 90}, {10, 370, false, 10}, {0, -0.0f, false, 0},
                          {0, -1e-7f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        engTransform t(c.from, vec2<float>(), vec2<float>(1, 1));
        EXPECT_EQ(t.SetAngle(c.set), c.changed);
        EXPECT_FLOAT_EQ(t.GetAngle(), c.stored);
    }
}

TEST(Transform, TheMatrixIsBuiltFromAngleScaleAndPositionOnlyAfterAChange) {
    engTransform t;
    EXPECT_TRUE(t.SetPosition(vec2<float>(5, 6)));
    EXPECT_FALSE(t.SetPosition(vec2<float>(5, 6)));
    EXPECT_TRUE(t.SetAngle(90));
    EXPECT_TRUE(t.SetScale(vec2<float>(2, 3)));
    // A zero or negative part is refused, and setting the current scale again reports no change;
    // 2, 3 stays in force.
    for (const vec2<float> refused : {vec2<float>(0, 1), vec2<float>(-1, 2), vec2<float>(2, 3)})
        EXPECT_FALSE(t.SetScale(refused));
    const Matrix3& m = t.GetMatrix();
    // At 90 degrees the sine is 1 and the cosine close to 0, so m01 is the sine times the y scale,
    // 3, and m10 the negated sine times the x scale, -2. The tolerance absorbs the rounding of the
    // cosine; the position goes in unchanged and is compared exactly.
    EXPECT_NEAR(m.m00, 0.0f, 1e-6f);
    EXPECT_NEAR(m.m01, 3.0f, 1e-6f);
    EXPECT_EQ(m.m02, 5.0f);
    EXPECT_NEAR(m.m10, -2.0f, 1e-6f);
    EXPECT_NEAR(m.m11, 0.0f, 1e-6f);
    EXPECT_EQ(m.m12, 6.0f);
    EXPECT_NEAR(t.GetRotation().m01, 1.0f, 1e-6f);
}

}  // namespace
