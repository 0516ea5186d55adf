// The water passes drawn together (the surface pass taking the levels
// pass's light answers, each surface picture loaded with its first strip)
// against the passes as first written: over generated levels with pools,
// caves, grates, back walls, moving sub-levels, sea columns, unrevealed rock,
// lamps first seen while drawing, glowing drops, a moving light and the
// cursor light, both queue the same entries, make the same engine calls and
// leave the same reveals, at zoom 1.0 and 0.3, over two frames.
#include <gtest/gtest.h>

#include <cstring>

#include "LitLevelParts.h"
#include "WaterDrawReference.h"
#include "WorldFixtures.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "session/Render.h"
#include "world/FrameLightTables.h"

namespace {

using OracleColor3 = TBaseColor3<int>;

struct OracleMovingLight : litlevel::MovingLight {
    OracleMovingLight(int radius, vec2<float> at) : litlevel::MovingLight(radius, at, OracleColor3(90, 220, 160)) {}
};

enum class WaterDraw { Reference, Separate, Together };

struct WaterFrameRecord {
    std::vector<std::vector<RenderEntry>> layers;
    std::vector<testsupport::EngineCall> calls;
    std::vector<uint16_t> flags;
    std::vector<uint8_t> seen;
    size_t entries = 0;
};

// Field by field, bit for bit: the padding of an entry is not compared.
bool SameEntry(const RenderEntry& p, const RenderEntry& q) {
    return std::memcmp(&p.position, &q.position, sizeof(p.position)) == 0 &&
           std::memcmp(&p.size, &q.size, sizeof(p.size)) == 0 && p.image == q.image &&
           std::memcmp(&p.angle, &q.angle, sizeof(p.angle)) == 0 &&
           std::memcmp(p.colors, q.colors, sizeof(p.colors)) == 0 && std::memcmp(p.uv, q.uv, sizeof(p.uv)) == 0 &&
           std::memcmp(p.clip, q.clip, sizeof(p.clip)) == 0 && p.emitter == q.emitter && p.drawable == q.drawable &&
           std::memcmp(&p.emitterScale, &q.emitterScale, sizeof(p.emitterScale)) == 0 && p.mirror == q.mirror &&
           p.zoomed == q.zoomed && p.lit == q.lit;
}

class WaterDrawOracleTest : public worldtest::WorldTest {
protected:
    static constexpr int kWidth = 140;
    static constexpr int kHeight = 110;
    static constexpr int kHorizon = 30;
    size_t compared = 0;

    WaterDrawOracleTest() {
        LoadFixtureBlocks(WaterBlockWithLayers() +
                          "<block name='grate' file='gfx/stone' properties='collide=up|left,offset=10'/>");
        for (const char* name : {"gfx/stone", "gfx/dirt", "gfx/back", "gfx/glass", "gfx/lava"})
            PutFile(std::string(name) + ".png", "png");
    }

    // Sky over dirt and stone with pools at the surface (some behind glass,
    // some under grates), caves with back walls or none and water of every
    // level, rock unrevealed below row 70 but for parts of the caves,
    // moving sub-levels, a prism that leaves sea columns at both sides.
    void BuildLevel(uint32_t seed) {
        SeedRandom(seed);
        world->InitGrid(kWidth, kHeight);
        world->horizonRow = kHorizon;
        world->lavaType = TypeIndex("lava");
        world->darkLevel = 25;
        world->dayLight = 225;
        world->ambientTint = OracleColor3(240, 245, 220);
        const int stone = TypeIndex("stone"), dirt = TypeIndex("dirt"), back = TypeIndex("back");
        const int glass = TypeIndex("glass"), grate = TypeIndex("grate"), lava = TypeIndex("lava");
        static const uint8_t kLevels[] = {0x9f, 0x8f, 0x87, 0x83, 0x81, 0x80, 0x9f, 0x9e, 0x1f};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.flags = y >= 70 ? CELL_UNREVEALED : 0;
                cell.variants = static_cast<uint8_t>(RandomBelow(256));
                if (y >= kHorizon) cell.fg = static_cast<int16_t>(y < kHorizon + 6 ? dirt : stone);
                if (y >= kHorizon - 2 && y < kHorizon + 4 && x % 19 < 8) {
                    const int kind = x % 19;
                    cell.fg = static_cast<int16_t>(kind == 0 ? glass : kind == 7 && y == kHorizon ? grate : -1);
                    cell.water = y < kHorizon ? 0 : y == kHorizon ? kLevels[RandomBelow(9)] : 0x9f;
                }
            }
        for (int cave = 0; cave < 40; ++cave) {
            const int cx = RandomRange(0, kWidth - 12);
            const int cy = RandomRange(kHorizon + 3, kHeight - 7);
            const int w = RandomRange(4, 12), h = RandomRange(3, 7);
            const bool walls = RandomBelow(3) == 0;
            for (int y = cy; y < cy + h; ++y)
                for (int x = cx; x < cx + w; ++x) {
                    WorldCell& cell = *world->CellAt(x, y);
                    cell.fg = static_cast<int16_t>(RandomBelow(9) == 0 ? grate : -1);
                    cell.flags = RandomBelow(6) == 0 ? CELL_UNREVEALED : 0;
                    cell.bg = static_cast<int16_t>(walls && x % 3 == 0 ? back : -1);
                    const int fromBottom = cy + h - 1 - y;
                    cell.water = fromBottom < 3 ? kLevels[RandomBelow(9)] : 0;
                }
            world->CellAt(cx + 1, cy + h - 1)->fg = static_cast<int16_t>(RandomBelow(2) ? lava : glass);
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) world->CellAt(x, y)->shape = world->ComputeShapeAt(x, y);
        litlevel::RandomCoarseAreas(*world);
        litlevel::SeaPrism(kWidth, kHeight, kHorizon);
        Water* water = Water::Instance();
        water->waterBlock = TypeIndex("water");
        // Moving sub-levels on watery cells, over the whole of their 0.18 s.
        water->transitions.clear();
        for (int i = 0; i < 160; ++i) {
            const int x = RandomRange(0, kWidth - 1), y = RandomRange(kHorizon - 1, kHeight - 1);
            WorldCell& cell = *world->CellAt(x, y);
            if (!(cell.water & 0x80)) continue;
            const uint8_t oldMask = static_cast<uint8_t>(RandomBelow(32));
            const uint8_t newMask = static_cast<uint8_t>(RandomBelow(4) == 0 ? oldMask : RandomBelow(32));
            water->transitions.push_back(
                WaterTransition{x, y, oldMask, newMask, 0.18f * static_cast<float>(RandomBelow(7)) / 6.0f});
            cell.water = static_cast<uint8_t>(0x80 | newMask);
        }
        litlevel::ScatterLamps(*world, 60, kWidth, kHeight, kHorizon, 8, 6);
        litlevel::ScatterGlowingDrops(*world, 30, kWidth, kHeight, kHorizon, 3);
        world->cursorLight = vec2<int>(500, 300);
        world->viewportSize = vec2<int>(1920, 1080);
        Settle();
    }

    // The services the first frame starts and the pictures it loads stay;
    // the grid and the lamps go back to unseen.
    void Settle() {
        const std::vector<WorldCell> cells = world->cells;
        const std::vector<StaticLight> lights = world->staticLightRecords;
        View(0.3f, 0, 0);
        Frame(WaterDraw::Reference);
        world->cells = cells;
        world->staticLightRecords = lights;
    }

    void View(float zoom, int x, int y) { litlevel::ViewAt(*world, zoom, x, y); }

    WaterFrameRecord Frame(WaterDraw how) {
        testsupport::RecordingEngine& recorder = engine.engine;
        recorder.ClearCalls();
        Render* render = Render::Instance();
        render->Clear();
        if (how == WaterDraw::Reference) {
            waterdrawref::DrawWaterLevels(*world);
            waterdrawref::DrawWaterSurface(*world);
        } else if (how == WaterDraw::Separate) {
            world->DrawWaterLevels();
            world->DrawWaterSurface();
        } else {
            world->DrawWater();
        }
        WaterFrameRecord record;
        for (const std::vector<RenderEntry>& layer : render->layers) {
            record.layers.push_back(layer);
            record.entries += layer.size();
        }
        render->DrawLayers();
        record.calls = recorder.Calls();
        for (const WorldCell& cell : world->cells) record.flags.push_back(cell.flags);
        for (const StaticLight& light : world->staticLightRecords) record.seen.push_back(light.seen);
        return record;
    }

    // Two frames each way from the same start, with the light tables on or off.
    void ExpectSameFrames(float zoom, int x, int y, bool tablesOff = false) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom << " at " << x << "," << y << (tablesOff ? " walking" : ""));
        const std::vector<WorldCell> cells = world->cells;
        const std::vector<StaticLight> lights = world->staticLightRecords;
        std::vector<WaterFrameRecord> runs[3];
        for (const WaterDraw how : {WaterDraw::Reference, WaterDraw::Separate, WaterDraw::Together}) {
            world->cells = cells;
            world->staticLightRecords = lights;
            GlowListDirty = 1;
            FrameLightTablesOff = tablesOff;
            View(zoom, x, y);
            for (int frame = 0; frame < 2; ++frame) runs[static_cast<int>(how)].push_back(Frame(how));
        }
        FrameLightTablesOff = false;
        for (const int how : {1, 2})
            for (size_t frame = 0; frame < 2; ++frame) {
                SCOPED_TRACE(testing::Message() << (how == 1 ? "separate" : "together") << " frame " << frame);
                const WaterFrameRecord& a = runs[0][frame];
                const WaterFrameRecord& b = runs[how][frame];
                ASSERT_EQ(a.entries, b.entries);
                for (size_t layer = 0; layer < a.layers.size(); ++layer)
                    for (size_t i = 0; i < a.layers[layer].size(); ++i)
                        ASSERT_TRUE(SameEntry(a.layers[layer][i], b.layers[layer][i]))
                            << "layer " << layer << " entry " << i << " at " << a.layers[layer][i].position.x << ","
                            << a.layers[layer][i].position.y << " colour " << std::hex << a.layers[layer][i].colors[0]
                            << " / " << b.layers[layer][i].colors[0];
                ASSERT_EQ(a.calls.size(), b.calls.size());
                for (size_t i = 0; i < a.calls.size(); ++i) {
                    ASSERT_EQ(a.calls[i].name, b.calls[i].name) << i;
                    ASSERT_EQ(a.calls[i].numbers, b.calls[i].numbers) << i << " " << a.calls[i].name;
                    ASSERT_EQ(a.calls[i].texts, b.calls[i].texts) << i;
                }
                EXPECT_EQ(a.flags, b.flags);
                EXPECT_EQ(a.seen, b.seen);
                compared += a.entries;
            }
    }
};

// Over the sky and the surface pools, into the caves, the unrevealed rock
// and the sea columns, and past the grid's edges.
const struct { int x, y; } kWaterOracleViews[] = {{0, 20}, {30, 25}, {90, 45}, {-10, 60}, {110, 85}, {50, 5}};

TEST_F(WaterDrawOracleTest, DrawnTogetherMatchesThePassesAsFirstWritten) {
    OracleMovingLight moving(3, vec2<float>(1500, 1300));
    for (const uint32_t seed : {11u, 4242u}) {
        BuildLevel(seed);
        for (const float zoom : {1.0f, 0.3f})
            for (const auto& view : kWaterOracleViews) ExpectSameFrames(zoom, view.x, view.y);
    }
    EXPECT_GT(compared, 20000u);
}

// The walking queries, no lighting, and the editor's view (white, but still
// revealing) give the same frames too.
TEST_F(WaterDrawOracleTest, WalkingUnlitAndEditorFramesMatch) {
    BuildLevel(5);
    ExpectSameFrames(0.3f, 30, 25, true);
    world->gameMode = 0;
    ExpectSameFrames(0.3f, 30, 25);
    world->gameMode = 1;
    NoLightingSwitch = true;
    ExpectSameFrames(0.3f, 90, 45);
    NoLightingSwitch = false;
    EXPECT_GT(compared, 2000u);
}

// The first frame loads each surface picture with its first strip, or fails
// to and logs it once, in the same order either way.
TEST_F(WaterDrawOracleTest, PicturesLoadWithTheirFirstStripAsBefore) {
    BuildLevel(77);
    // Every load answers the same handle, so the runs' entries compare.
    engine.engine.SetResult("LoadTexture", 41);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "loading");
        if (fails) engine.engine.SetResult("LoadTexture", -1);
        const std::vector<WorldCell> cells = world->cells;
        const std::vector<StaticLight> lights = world->staticLightRecords;
        std::vector<WaterFrameRecord> runs;
        for (const WaterDraw how : {WaterDraw::Reference, WaterDraw::Together}) {
            // Unloaded and valid again, as before their first frame.
            for (BlockLayer& layer : Block("water")->layers) {
                const std::wstring name = layer.firstImage->GetFileName();
                layer.firstImage->SetFileName(name);
            }
            world->cells = cells;
            world->staticLightRecords = lights;
            View(0.3f, 30, 25);
            runs.push_back(Frame(how));
        }
        ASSERT_EQ(runs[0].entries, runs[1].entries);
        ASSERT_GT(runs[0].entries, 500u);
        for (size_t layer = 0; layer < runs[0].layers.size(); ++layer)
            for (size_t i = 0; i < runs[0].layers[layer].size(); ++i)
                ASSERT_TRUE(SameEntry(runs[0].layers[layer][i], runs[1].layers[layer][i])) << layer << " " << i;
        ASSERT_EQ(runs[0].calls.size(), runs[1].calls.size());
        for (size_t i = 0; i < runs[0].calls.size(); ++i) {
            ASSERT_EQ(runs[0].calls[i].name, runs[1].calls[i].name) << i;
            ASSERT_EQ(runs[0].calls[i].numbers, runs[1].calls[i].numbers) << i;
            ASSERT_EQ(runs[0].calls[i].texts, runs[1].calls[i].texts) << i;
        }
    }
}

// A lamp behind rock the levels pass reveals after asking for a pool cell
// in its reach: the surface pass must see the lamp's light there, as its own
// query would, not the answer the levels pass had.
TEST_F(WaterDrawOracleTest, ALampRevealedDuringTheLevelsPassLightsTheSurfacePass) {
    legend['W'] = worldtest::MapSymbol{"", "", 0, 0x9f};
    legend['L'] = worldtest::MapSymbol{"stone", "", CELL_UNREVEALED, 0};
    Map({"......",
         "......",
         "#.#L##",
         "#WWWW#",
         "#WWWW#",
         "######"});
    world->horizonRow = world->height - 1;
    world->darkLevel = 10;
    world->dayLight = 70;
    Water::Instance()->waterBlock = TypeIndex("water");
    StaticLight lamp;
    lamp.x = 3;
    lamp.y = 2;
    lamp.radius = 3;
    lamp.kind = STATIC_LIGHT_BLOCK;
    lamp.intensity = 1.0f;
    lamp.color = OracleColor3(255, 120, 40);
    lamp.centreX = 3 * 40 + 20;
    lamp.centreY = 2 * 40 + 20;
    world->staticLightRecords.push_back(lamp);
    world->RebuildStaticLights();
    world->viewportSize = vec2<int>(800, 600);
    Settle();
    const std::vector<WorldCell> cells = world->cells;
    const std::vector<StaticLight> lights = world->staticLightRecords;
    for (const float zoom : {0.3f, 0.55f}) {
        SCOPED_TRACE(zoom);
        std::vector<WaterFrameRecord> runs;
        for (const WaterDraw how : {WaterDraw::Reference, WaterDraw::Together}) {
            world->cells = cells;
            world->staticLightRecords = lights;
            View(zoom, 0, 0);
            runs.push_back(Frame(how));
        }
        // The pool cell left of the lamp's column: asked before the reveal,
        // lit by the lamp afterwards.
        EXPECT_FALSE(world->CellAt(3, 2)->flags & CELL_UNREVEALED);
        const std::vector<RenderEntry>& levels = runs[0].layers[7];
        const std::vector<RenderEntry>& surface = runs[0].layers[88];
        ASSERT_FALSE(levels.empty());
        ASSERT_FALSE(surface.empty());
        uint32_t before = 0, after = 0;
        for (const RenderEntry& entry : levels)
            if (entry.position.x == 2 * 40 && entry.position.y == 3 * 40) before = entry.colors[0];
        for (const RenderEntry& entry : surface)
            if (entry.position.x == 2 * 40 && entry.position.y == 3 * 40) after = entry.colors[0];
        EXPECT_NE(before, after) << "the fixture no longer reveals the lamp between the passes";
        ASSERT_EQ(runs[0].entries, runs[1].entries);
        for (const int layer : {7, 88})
            for (size_t i = 0; i < runs[0].layers[static_cast<size_t>(layer)].size(); ++i)
                ASSERT_TRUE(SameEntry(runs[0].layers[static_cast<size_t>(layer)][i],
                                      runs[1].layers[static_cast<size_t>(layer)][i]))
                    << layer << " " << i;
        EXPECT_EQ(runs[0].calls.size(), runs[1].calls.size());
        EXPECT_EQ(runs[0].flags, runs[1].flags);
    }
}

}  // namespace
