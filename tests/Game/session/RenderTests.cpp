// The render layers: which layers draw their own entries, disabled layers,
// lit entries, clipping, drawables and refused layers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "WorldFixtures.h"
#include "framework/media/Matrix3.h"
#include "session/Render.h"

namespace {

using testsupport::EngineCall;
using worldtest::WorldTest;

// Counts through pointers into the test's own variables, because the renderer deletes the drawer
// and the death count has to be read after the object is gone.
class CountingDrawer : public Drawer {
public:
    explicit CountingDrawer(int* draws_, int* deaths_) : draws(draws_), deaths(deaths_) {}
    ~CountingDrawer() override { ++*deaths; }
    void Draw() override { ++*draws; }
    int* draws;
    int* deaths;
};

class RenderTest : public WorldTest {
protected:
    // Clears the cell flags, fixes an 800 by 600 viewport and then drops the engine calls recorded
    // so far, so a test sees just the calls its own drawing makes.
    RenderTest() {
        world->InitGrid(20, 20);
        for (WorldCell& cell : world->cells) cell.flags = 0;
        world->viewportSize = vec2<int>(800, 600);
        world->UpdateViewport();
        engine.engine.ClearCalls();
    }
    Render* render = Render::Instance();
    std::vector<EngineCall> Quads() const { return engine.engine.CallsNamed("DrawQuadColored"); }
};

TEST_F(RenderTest, LayerKindsMapToForegroundLayers) {
    // Kinds 30, just past 29, and -1 expect 76, the same layer that kinds 0 and 1 give.
    const struct {
        int kind, layer;
    } cases[] = {{0, 76}, {1, 76}, {2, 18}, {3, 20}, {4, 22}, {28, 70}, {29, 87}, {30, 76}, {-1, 76}};
    for (const auto& c : cases) EXPECT_EQ(LayerForKind(c.kind), c.layer) << c.kind;
}

// Entries are added from the highest layer down, so the ascending order expected below can't come
// from the order of insertion.
TEST_F(RenderTest, HookOnlyLayersDrawNoEntriesAndOthersInOrder) {
    // One untextured quad per layer, at x = the layer number.
    for (int layer = Render::LAYER_COUNT - 1; layer >= 0; --layer)
        render->AddImage(layer, vec2<float>(static_cast<float>(layer), 0), 1.0f, -1, TBaseColor<int>(1, 2, 3, 255));
    render->disabled[30] = true;
    render->DrawLayers();
    std::vector<int> drawn;
    // The first number of a quad call is its x, which was set to the layer number; rounding turns
    // it back into an exact index.
    for (const EngineCall& call : Quads()) drawn.push_back(static_cast<int>(std::lround(call.numbers[0])));
    std::vector<int> expected;
    const std::set<int> hookOnly = {9, 13, 14, 16, 73, 78, 79, 82, 83, 91, 92, 93};
    for (int layer = 0; layer < Render::LAYER_COUNT; ++layer)
        if (!hookOnly.count(layer) && layer != 30) expected.push_back(layer);
    EXPECT_EQ(drawn, expected);
    // Entries are kept: a frame drawn again without clearing draws them again.
    engine.engine.ClearCalls();
    render->Clear();
    render->DrawLayers();
    // The recorded calls were dropped before this second pass, so an empty list shows that Clear
    // removed the entries.
    EXPECT_TRUE(Quads().empty());
}

TEST_F(RenderTest, ClipIsSetPerEntryAndAlwaysReset) {
    RenderEntry* clipped = render->AddImage(20, vec2<float>(0, 0), 10.0f, -1, TBaseColor<int>(0, 0, 0, 255));
    ASSERT_NE(clipped, nullptr);
    // The second clip number is left alone and is expected as 0 in the recorded call.
    clipped->clip[0] = 5;
    clipped->clip[2] = 50;
    clipped->clip[3] = 60;
    render->AddImage(21, vec2<float>(0, 0), 10.0f, -1, TBaseColor<int>(0, 0, 0, 255));
    render->DrawLayers();
    const std::vector<std::string> names = engine.engine.CallNames({"SetClipRect", "DrawQuadColored"});
    // One clip call comes before each quad, and a last one follows the final entry so that its
    // clip doesn't carry over to later drawing.
    EXPECT_EQ(names, (std::vector<std::string>{"SetClipRect", "DrawQuadColored", "SetClipRect", "DrawQuadColored",
                                               "SetClipRect"}));
    const std::vector<EngineCall> clips = engine.engine.CallsNamed("SetClipRect");
    EXPECT_EQ(clips[0].numbers, (std::vector<double>{5, 0, 50, 60}));
    // The entry on layer 21 set no clip, so it gets four zeros instead of inheriting the rectangle
    // from layer 20.
    EXPECT_EQ(clips[1].numbers, (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(RenderTest, LitEntriesTakeTheWorldLight) {
    world->dayLight = 0;
    world->darkLevel = 0;
    TBaseColor3<int> white(255, 255, 255);
    world->staticLightRecords.push_back(StaticLight());
    StaticLight& lamp = world->staticLightRecords.back();
    lamp.x = 2;
    lamp.y = 2;
    lamp.radius = 2;
    lamp.color = white;
    lamp.seen = 1;
    lamp.centreX = 100;
    lamp.centreY = 100;
    // Must follow the filling in of the lamp, since the light is built from the record's fields.
    world->RebuildStaticLights();
    // At 80 with size 40 the quad spans 80 to 120, so its middle is the lamp's centre at 100, 100.
    RenderEntry* entry = render->AddImage(40, vec2<float>(80, 80), 40.0f, -1, TBaseColor<int>(9, 9, 9, 255));
    entry->lit = true;
    render->DrawLayers();
    std::vector<EngineCall> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // At fine detail each corner has its own light: the lamp's cell corners.
    const uint32_t corner = quads[0].numbers[8];
    EXPECT_EQ(quads[0].numbers[9], corner);
    // A lit entry must not be drawn in the plain colour it was added with.
    EXPECT_NE(corner, PackColor(TBaseColor<int>(9, 9, 9, 255)));
    // At zoom 0.59 one colour for all four corners: the light at a cell centre.
    engine.engine.ClearCalls();
    Scale::Instance()->factors[0] = 0.59f;
    entry->position = vec2<float>(0, 0);
    render->DrawLayers();
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(quads[0].numbers[8 + k], quads[0].numbers[8]);
}

TEST_F(RenderTest, DrawablesAreOwnedAndDrawnInTheirColour) {
    int draws = 0;
    int deaths = 0;
    render->AddDrawCallback(40, new CountingDrawer(&draws, &deaths), TBaseColor<int>(10, 20, 30, 40));
    // Layer 13 is one of the hook-only layers, so this drawer is owned but not called, which is
    // why one draw is expected for two drawers.
    render->AddDrawCallback(13, new CountingDrawer(&draws, &deaths), TBaseColor<int>(0, 0, 0, 0));
    render->DrawLayers();
    EXPECT_EQ(draws, 1);
    const std::vector<EngineCall> colours = engine.engine.CallsNamed("SetColor");
    ASSERT_FALSE(colours.empty());
    // The colour's red, green and blue pass through, but the alpha of 40 is replaced by 255.
    EXPECT_EQ(colours.back().numbers, (std::vector<double>{10, 20, 30, 255}));
    EXPECT_TRUE(Quads().empty());
    render->Clear();
    // Both drawers are deleted, including the one that never drew.
    EXPECT_EQ(deaths, 2);
}

TEST_F(RenderTest, LayersOutsideTheRangeAreRefused) {
    int draws = 0;
    int deaths = 0;
    EXPECT_EQ(render->AddImage(95, vec2<float>(), 1.0f, -1, TBaseColor<int>()), nullptr);
    EXPECT_EQ(render->AddImage(-1, vec2<float>(), 1.0f, -1, TBaseColor<int>()), nullptr);
    render->AddDrawCallback(200, new CountingDrawer(&draws, &deaths), TBaseColor<int>());
    // A refused drawer is deleted at once, so the caller must not use or free it after the call.
    EXPECT_EQ(deaths, 1);
    // Each of the three refused calls logs one problem.
    EXPECT_EQ(log->Problems().size(), 3u);
}

TEST_F(RenderTest, AMirroredEmitterIsFlippedAboutTheEntryCentre) {
    RenderEntry* entry = render->AddEmitter(81, vec2<float>(100, 40), 40.0f, nullptr, TBaseColor<int>(), false);
    ASSERT_NE(entry, nullptr);
    entry->emitterScale = 0.5f;
    // The entry's centre is 100 + 40 / 2 = 120 across and 40 + 20 = 60 down. Scale 0.5 turns the
    // particle's offset of 10, 4 into 5, 2, giving 125, 62. Mirroring negates just the horizontal
    // offset, giving 115, 62, and zoom 2 then doubles both to 230, 124.
    const struct {
        bool mirror;
        float zoom;
        // Where a particle 10 pixels right of and 4 below the emitter lands.
        float x, y;
    } cases[] = {
        {false, 1.0f, 125.0f, 62.0f},
        {true, 1.0f, 115.0f, 62.0f},
        {true, 2.0f, 230.0f, 124.0f},
    };
    for (const auto& c : cases) {
        entry->mirror = c.mirror;
        const vec2<float> at = EmitterTransform(*entry, c.zoom).Transform(vec2<float>(10, 4));
        EXPECT_FLOAT_EQ(at.x, c.x) << c.mirror << " " << c.zoom;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.mirror << " " << c.zoom;
    }
}

}  // namespace
