// The background pass with the recording engine: preview mode, the parallax
// sets taken in turn by the cave boxes, the sky's clip and phases; and the
// parallax sets read from a node and drawn.
#include <gtest/gtest.h>

#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "data/Backgrounds.h"
#include "data/XmlLoader.h"
#include "framework/media/SpineWorldView.h"
#include "world/Parallax.h"

namespace {

using testsupport::EngineCall;

// The map is 40 by 30 cells of 40 px, so the 800 by 600 screen at scroll 0 shows 20 columns and 15
// rows. The drawing tests read the recorded engine calls, so their order and numbers are what must
// hold.
class BackgroundPassTest : public worldtest::WorldTest {
protected:
    BackgroundPassTest() {
        Map(std::vector<std::string>(30, std::string(40, '.')));
        world->viewportSize = vec2<int>(800, 600);
        world->UpdateViewport();
        world->SetScroll(0, 0);
        world->horizonRow = 20;
        for (const char* name : {"gfx/p0", "gfx/p1", "gfx/p2", "gfx/day", "gfx/sunset", "gfx/night"})
            PutFile(std::string(name) + ".png", "png");
        engine.engine.ClearCalls();
    }
    // These objects are global and would carry their state into the next test.
    ~BackgroundPassTest() override {
        Parallax::ClearInstance();
        g_SpineWorldView = SpineWorldView();
        SpineAnimator::ClearInstance();
    }
    // ASSERT_TRUE returns without a value, so this helper has to be void; on a failed parse it
    // leaves before the load.
    void LoadParallax(const std::string& node) {
        engXml document;
        ASSERT_TRUE(document.Parse(node));
        Parallax::Instance()->Load(document.root);
    }
    // Centre and size are in cells: centre (2, 3) with size 2 by 2 starts at column 1 and row 2,
    // which gives the clip 40, 80, 80, 80 in pixels.
    void AddBox(float cx, float cy, float w, float h) {
        world->boxes.emplace_back(vec2<float>(cx, cy), vec2<float>(w, h));
    }
    // Each entry is x, y, width and height, in call order; four zeros turn the clip off.
    std::vector<std::vector<double>> Clips() {
        std::vector<std::vector<double>> out;
        for (const EngineCall& call : engine.engine.CallsNamed("SetClipRect")) out.push_back(call.numbers);
        return out;
    }
};

// The record is cleared after loading, so an empty one shows that the pass returned before even
// resetting the clip, which it does otherwise with no sky to draw.
TEST_F(BackgroundPassTest, PreviewModeDrawsNothingAndLeavesTheClip) {
    LoadParallax("<parallax><item name='a'><layer file='gfx/p0'/></item></parallax>");
    AddBox(5, 5, 4, 4);
    world->previewMode = 1;
    engine.engine.ClearCalls();
    world->DrawBackgrounds();
    EXPECT_TRUE(engine.engine.Calls().empty());
}

TEST_F(BackgroundPassTest, BoxesTakeTheSetsInTurnEachClippedToItself) {
    LoadParallax("<parallax><item name='a'><layer file='gfx/p0'/></item><item name='b'><layer file='gfx/p1'/></item>"
                 "<item name='c'><layer file='gfx/p2'/></item></parallax>");
    for (int i = 0; i < 5; ++i) AddBox(2.0f + 4.0f * i, 3.0f, 2.0f, 2.0f);
    AddBox(100, 100, 2, 2);  // off screen: skipped, but counted in the turn
    // The row's bottom edge lies at (-5 + 1) x 40 = -160 px, so no sky quad mixes with those of
    // the boxes.
    world->horizonRow = -5;   // no sky
    engine.engine.ClearCalls();
    world->DrawBackgrounds();
    std::vector<int> textures;
    // The ninth number identifies the texture, and with one layer per set it tells which set a box
    // got.
    for (const EngineCall& call : engine.engine.CallsNamed("DrawQuadTextured"))
        textures.push_back(static_cast<int>(call.numbers[8]));
    ASSERT_EQ(textures.size(), 5u);
    // Which set comes first is left open: the first three must differ, then box 3 repeats box 0
    // and box 4 repeats box 1.
    EXPECT_NE(textures[0], textures[1]);
    EXPECT_NE(textures[1], textures[2]);
    EXPECT_NE(textures[0], textures[2]);
    EXPECT_EQ(textures[3], textures[0]);
    EXPECT_EQ(textures[4], textures[1]);
    const auto clips = Clips();
    // The five visible boxes set one clip each and a last call turns it off.
    ASSERT_EQ(clips.size(), 6u);
    EXPECT_EQ(clips[0], (std::vector<double>{40, 80, 80, 80}));
    EXPECT_EQ(clips.back(), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(BackgroundPassTest, SkyPhasesAndItsClip) {
    auto* layer = new BackgroundLayer();
    layer->fullscreen = true;
    layer->pictures[0] = new iqMPImage("gfx/day");
    layer->pictures[1] = new iqMPImage("gfx/sunset");
    layer->pictures[2] = new iqMPImage("gfx/night");
    Backgrounds::Instance()->layers.push_back(layer);
    // Creating the images loads nothing; a texture loads when its picture is first needed, so
    // these names show which phases were used.
    auto loaded = [&]() {
        std::vector<std::string> out;
        for (const EngineCall& call : engine.engine.CallsNamed("LoadTexture")) out.push_back(call.texts[0]);
        return out;
    };
    // Full day: the day picture only; the sky clipped at the horizon row's
    // bottom edge (21 rows of 40 px, below the 600 px screen: all of it).
    world->dayAlpha = 255;
    world->sunsetAlpha = 0;
    world->nightAlpha = 0;
    world->DrawBackgrounds();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"gfx/day"}));
    EXPECT_EQ(Clips(), (std::vector<std::vector<double>>{{0, 0, 0, 0}, {0, 0, 800, 600}, {0, 0, 0, 0}}));

    // Dusk: day, then sunset drawn over it; the horizon row ends at 400 px.
    engine.engine.ClearCalls();
    world->horizonRow = 9;
    // With the day alpha at 0, sunset and night share the sky, 128 + 127 = 255. The first pass
    // loaded neither, so both names appear now.
    world->dayAlpha = 0;
    world->sunsetAlpha = 128;
    world->nightAlpha = 127;
    world->DrawBackgrounds();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"gfx/sunset", "gfx/night"}));
    // Entry 0 is the reset before the sky, so the sky's own clip is entry 1, with height (9 + 1) x
    // 40 = 400.
    EXPECT_EQ(Clips()[1], (std::vector<double>{0, 0, 800, 400}));

    // The horizon row above the screen: no sky, the clip off.
    engine.engine.ClearCalls();
    // This moves the bottom edge of row 9 from 400 px to 400 - 1000 = -600 px.
    world->SetScroll(0, -1000);
    world->UpdateViewport();
    world->DrawBackgrounds();
    EXPECT_EQ(Clips(), (std::vector<std::vector<double>>{{0, 0, 0, 0}}));
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured") + engine.engine.CountOf("DrawQuadTexturedColored"), 0u);
}

TEST_F(BackgroundPassTest, ParallaxLayersReadAndDrawn) {
    LoadParallax("<parallax><item name='cave'><layer file='gfx/p0' scale='2' color='10|20|30' offset='3,4'/>"
                 "<layer/></item></parallax>");
    const Parallax* parallax = Parallax::Instance();
    ASSERT_EQ(parallax->sets.size(), 1u);
    const ParallaxSet& set = parallax->sets[0];
    ASSERT_EQ(set.layers.size(), 2u);
    // The factor is the inverse of the scale, 1 / 2, and a colour given in three parts gets alpha
    // 255.
    EXPECT_FLOAT_EQ(set.layers[0].factor, 0.5f);
    EXPECT_EQ(set.layers[0].color.b, 30);
    EXPECT_EQ(set.layers[0].color.a, 255);
    // A layer without attributes is kept with scale 1 but has nothing to draw, so two layers give
    // one quad below.
    EXPECT_FALSE(set.layers[1].image);
    EXPECT_FLOAT_EQ(set.layers[1].scale, 1.0f);

    Scale::Instance()->index = 3;  // zoom 0.3
    set.Draw(vec2<float>(100, 50), vec2<float>(10, -20));
    const std::vector<EngineCall> quads = engine.engine.CallsNamed("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 1u);
    // Scale 2 and factor 0.5 move by scroll x zoom; offset x zoom x scale.
    const double x = 100 + 10 * 0.3 + 3 * 0.3 * 2;
    const double y = 50 - 20 * 0.3 + 4 * 0.3 * 2;
    const double half = 64 * 2 * 0.3 / 2;  // twice the 64 px picture
    // The centre works out at (104.8, 46.4) and half the side at 19.2, so the quad runs from 85.6
    // to 124 across and starts at 27.2 down.
    EXPECT_NEAR(quads[0].numbers[0], x - half, 1e-4);
    EXPECT_NEAR(quads[0].numbers[2], x + half, 1e-4);
    EXPECT_NEAR(quads[0].numbers[4], y - half, 1e-4);
    EXPECT_EQ(engine.engine.CallsNamed("SetColor")[0].numbers, (std::vector<double>{10, 20, 30, 255}));

    // A node without items leaves no sets.
    LoadParallax("<parallax/>");
    // The set loaded earlier is gone too: Load replaces the sets and does not add to them.
    EXPECT_TRUE(Parallax::Instance()->sets.empty());
}

TEST_F(BackgroundPassTest, SkeletalLayerLoopsItsAnimationAndDrawsNoQuad) {
    // The skeleton and its registry go in first, because loading the parallax already creates the
    // layers' animations.
    spinetest::PutHero(engine.engine, "anim/hero", false);
    spinetest::PutRegistry(engine.engine, "<hero path='anim/hero' json='hero.json'/>");
    LoadParallax("<parallax><item name='cave'><layer spine='hero' ani='walk'/><layer spine='hero' ani='fly'/>"
                 "<layer spine='nobody' ani='walk'/></item></parallax>");
    const ParallaxSet& set = Parallax::Instance()->sets[0];
    ASSERT_TRUE(set.layers[0].animation);
    EXPECT_EQ(set.layers[0].animation->GetCurrentAnimationName(), "walk");
    EXPECT_TRUE(set.layers[0].animation->IsLooping());
    // An animation the skeleton lacks is not started; an unknown skeleton
    // leaves no animation.
    ASSERT_TRUE(set.layers[1].animation);
    EXPECT_EQ(set.layers[1].animation->GetCurrentAnimationName(), "");
    EXPECT_FALSE(set.layers[2].animation);
    // Only the skeleton draws: no picture of its own.
    EXPECT_FALSE(set.layers[0].image);
    engine.engine.ClearCalls();
    set.Draw(vec2<float>(0, 0), vec2<float>(0, 0));
    // The skeleton may be drawn as quads or as primitives; the sum accepts both.
    EXPECT_GT(engine.engine.CountOf("DrawQuadTextured") + engine.engine.CountOf("DrawPrimitives"), 0u);
}

TEST_F(BackgroundPassTest, TheLevelTakesItsPlanetsParallaxNodeOrTheOneForAll) {
    PutFile("data/templates.xml",
            "<templates><planets><planet id='0' name='usual_medium'/><planet id='1' name='desert'/></planets>"
            "<parallax><all><item name='any'/></all><usual_medium><item name='green'/><item name='hills'/>"
            "</usual_medium></parallax></templates>");
    XmlLoader::Instance()->LoadTemplates();
    PlanetTypes::Instance()->Load();
    world->parallaxName = HashStringBase<32>();
    world->SetParallax(HashStringBase<32>("usual_medium"));
    ASSERT_EQ(Parallax::Instance()->sets.size(), 2u);
    EXPECT_EQ(Parallax::Instance()->sets[1].name, HashStringBase<32>("hills"));
    // The desert has no parallax node of its own, so the one item under "all" replaces the two
    // sets of usual_medium.
    world->SetParallax(HashStringBase<32>("desert"));
    ASSERT_EQ(Parallax::Instance()->sets.size(), 1u);
    EXPECT_EQ(Parallax::Instance()->sets[0].name, HashStringBase<32>("any"));
}

}  // namespace
