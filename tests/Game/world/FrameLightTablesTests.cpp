// The drawing passes read their light answers from per-frame tables; with the
// tables switched off every query walks the grid, the light tree and the
// glowing objects as it always did. Over generated levels (sky, ground,
// caves, unrevealed rock, static lamps and windows, glowing drops, a moving
// light, the cursor light, water with a sea outside the prism) both give the
// same entries, the same engine calls when the layers are drawn, and the same
// reveals, at zoom 1.0 and 0.3, over two frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "LitLevelParts.h"
#include "WorldFixtures.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "session/Render.h"
#include "world/FrameLightTables.h"

namespace {

using Color3 = TBaseColor3<int>;

struct MovingLight : litlevel::MovingLight {
    MovingLight(int radius, vec2<float> at) : litlevel::MovingLight(radius, at, Color3(120, 200, 255)) {}
};

// Everything a frame leaves behind that the tables could change.
struct FrameRecord {
    std::vector<std::vector<RenderEntry>> layers;
    std::vector<std::string> drawers;
    std::vector<testsupport::EngineCall> calls;
    std::vector<uint16_t> flags;
    std::vector<uint8_t> seen;
};

class FrameLightTablesTest : public worldtest::WorldTest {
protected:
    static constexpr int kWidth = 150;
    static constexpr int kHeight = 120;
    static constexpr int kHorizon = 30;
    // Entries compared, so that a test cannot pass on empty frames.
    size_t entries = 0;

    FrameLightTablesTest() {
        // The pictures first, so that the blocks find them.
        for (const char* name : {"gfx/stone", "gfx/dirt", "gfx/back", "gfx/glass", "gfx/lava", "gfx/small", "gfx/tall",
                                 "gfx/right", "gfx/wide"})
            PutFile(std::string(name) + ".png", "png");
        // Blocks whose pictures are sized, offset and aligned in their box.
        LoadFixtureBlocks(WaterBlockWithLayers() + "<block name='small' file='gfx/small' properties='scale=0.5'/>" +
                          "<block name='tall' file='gfx/tall' properties='scale_yaxis,draw_offset_x=3'/>" +
                          "<block name='right' file='gfx/right' properties='align=right'/>" +
                          "<block name='wide' file='gfx/wide' draw_layer='back' properties='scale_xaxis'/>");
    }
    ~FrameLightTablesTest() override { FrameLightTablesOff = false; }

    // Sky over dirt and stone, caves with back walls and water, glass and
    // lava, rock unrevealed below row 70 but for the caves, a prism whose
    // walls leave sea columns at both sides. sized puts the sized blocks,
    // some mirrored, among the stone and the cave walls.
    void BuildLevel(uint32_t seed, bool sized = false) {
        SeedRandom(seed);
        world->InitGrid(kWidth, kHeight);
        world->horizonRow = kHorizon;
        world->lavaType = TypeIndex("lava");
        world->darkLevel = 20;
        world->dayLight = 230;
        world->ambientTint = Color3(250, 240, 210);
        const int stone = TypeIndex("stone"), dirt = TypeIndex("dirt"), back = TypeIndex("back");
        const int glass = TypeIndex("glass"), lava = TypeIndex("lava");
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.flags = y >= 70 ? CELL_UNREVEALED : 0;
                cell.variants = static_cast<uint8_t>(RandomBelow(256));
                if (y >= kHorizon) cell.fg = static_cast<int16_t>(y < kHorizon + 6 ? dirt : stone);
                if (sized && y >= kHorizon + 6) {
                    const int pick = (x * 7 + (y / 4) * 3) % 11;
                    if (pick < 3)
                        cell.fg = static_cast<int16_t>(TypeIndex(pick == 0 ? "small" : pick == 1 ? "tall" : "right"));
                    if (pick < 3 && (x + y) % 2) cell.flags |= CELL_MIRRORED;
                }
                // Pools at the surface, some of them behind glass.
                if (y >= kHorizon && y < kHorizon + 3 && x % 23 < 6) {
                    cell.fg = static_cast<int16_t>(x % 23 == 0 ? glass : -1);
                    cell.water = static_cast<uint8_t>(0x80 | (y == kHorizon ? 0x07 : 0x1f));
                }
            }
        for (int cave = 0; cave < 45; ++cave) {
            const int cx = RandomRange(0, kWidth - 12);
            const int cy = RandomRange(kHorizon + 3, kHeight - 6);
            const int w = RandomRange(4, 12), h = RandomRange(3, 6);
            const bool walls = RandomBelow(2) == 0;
            for (int y = cy; y < cy + h; ++y)
                for (int x = cx; x < cx + w; ++x) {
                    WorldCell& cell = *world->CellAt(x, y);
                    cell.fg = -1;
                    cell.flags = RandomBelow(5) == 0 ? CELL_UNREVEALED : 0;
                    cell.bg = static_cast<int16_t>(walls ? back : -1);
                    if (walls && sized && (x + y) % 3 == 0) cell.bg = static_cast<int16_t>(TypeIndex("wide"));
                    const int fromBottom = cy + h - 1 - y;
                    static const uint8_t kLevels[] = {0x9f, 0x8f, 0x83, 0x81, 0x80};
                    if (fromBottom < 2) cell.water = kLevels[RandomBelow(5)];
                }
            world->CellAt(cx + 1, cy + h - 1)->fg = static_cast<int16_t>(RandomBelow(2) ? lava : glass);
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) world->CellAt(x, y)->shape = world->ComputeShapeAt(x, y);
        litlevel::RandomCoarseAreas(*world);
        litlevel::SeaPrism(kWidth, kHeight, kHorizon);
        Water::Instance()->waterBlock = TypeIndex("water");
        litlevel::ScatterLamps(*world, 70, kWidth, kHeight, kHorizon, 9, 7);
        litlevel::ScatterGlowingDrops(*world, 40, kWidth, kHeight, kHorizon, 4);
        // Two on one spot: the sum saturates there.
        world->dynamicObjects[1]->position = world->dynamicObjects[2]->position;
        world->cursorLight = vec2<int>(300, 200);
        world->viewportSize = vec2<int>(1920, 1080);
        // Pictures settle on their first frame; the grid and the lamps go
        // back to unseen.
        const std::vector<WorldCell> cells = world->cells;
        const std::vector<StaticLight> lights = world->staticLightRecords;
        FrameLightTablesOff = true;
        for (const auto& view : {vec2<int>(0, 0), vec2<int>(0, 60), vec2<int>(100, 0), vec2<int>(100, 60)}) {
            View(0.3f, view.x, view.y);
            Frame(false);
            Frame(true);
        }
        FrameLightTablesOff = false;
        world->cells = cells;
        world->staticLightRecords = lights;
    }

    void View(float zoom, int x, int y) { litlevel::ViewAt(*world, zoom, x, y); }

    FrameRecord Frame(bool water) {
        testsupport::RecordingEngine& recorder = engine.engine;
        recorder.ClearCalls();
        Render* render = Render::Instance();
        if (water) {
            render->Clear();
            world->DrawWaterLevels();
            world->DrawWaterSurface();
        } else {
            world->Draw();
        }
        FrameRecord record;
        for (const std::vector<RenderEntry>& layer : render->layers) {
            record.layers.emplace_back();
            for (const RenderEntry& entry : layer) {
                record.drawers.push_back(entry.drawable ? typeid(*entry.drawable).name() : "");
                RenderEntry copy;
                copy.position = entry.position;
                copy.size = entry.size;
                copy.mirror = entry.mirror;
                copy.image = entry.image;
                copy.zoomed = entry.zoomed;
                copy.angle = entry.angle;
                copy.emitter = entry.emitter;
                std::memcpy(copy.clip, entry.clip, sizeof(copy.clip));
                copy.lit = entry.lit;
                copy.emitterScale = entry.emitterScale;
                std::memcpy(copy.uv, entry.uv, sizeof(copy.uv));
                std::memcpy(copy.colors, entry.colors, sizeof(copy.colors));
                record.layers.back().push_back(std::move(copy));
            }
        }
        render->DrawLayers();
        record.calls = recorder.Calls();
        for (const WorldCell& cell : world->cells) record.flags.push_back(cell.flags);
        for (const StaticLight& light : world->staticLightRecords) record.seen.push_back(light.seen);
        return record;
    }

    // Two frames each way from the same start.
    void ExpectSameFrames(float zoom, int x, int y, bool water) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom << " at " << x << "," << y << (water ? " water" : " world"));
        const std::vector<WorldCell> cells = world->cells;
        const std::vector<StaticLight> lights = world->staticLightRecords;
        std::vector<FrameRecord> walked, tabled;
        for (const bool off : {true, false}) {
            world->cells = cells;
            world->staticLightRecords = lights;
            GlowListDirty = 1;
            FrameLightTablesOff = off;
            View(zoom, x, y);
            for (int frame = 0; frame < 2; ++frame) (off ? walked : tabled).push_back(Frame(water));
        }
        FrameLightTablesOff = false;
        for (size_t frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            const FrameRecord& a = walked[frame];
            const FrameRecord& b = tabled[frame];
            size_t total = 0;
            for (size_t layer = 0; layer < a.layers.size(); ++layer) {
                ASSERT_EQ(a.layers[layer].size(), b.layers[layer].size()) << "layer " << layer;
                total += a.layers[layer].size();
                for (size_t i = 0; i < a.layers[layer].size(); ++i) {
                    const RenderEntry& p = a.layers[layer][i];
                    const RenderEntry& q = b.layers[layer][i];
                    const bool same = std::memcmp(&p.position, &q.position, sizeof(p.position)) == 0 &&
                                      std::memcmp(&p.size, &q.size, sizeof(p.size)) == 0 && p.mirror == q.mirror &&
                                      p.image == q.image && p.zoomed == q.zoomed &&
                                      std::memcmp(&p.angle, &q.angle, sizeof(p.angle)) == 0 && p.emitter == q.emitter &&
                                      std::memcmp(p.clip, q.clip, sizeof(p.clip)) == 0 && p.lit == q.lit &&
                                      std::memcmp(&p.emitterScale, &q.emitterScale, 4) == 0 &&
                                      std::memcmp(p.uv, q.uv, sizeof(p.uv)) == 0 &&
                                      std::memcmp(p.colors, q.colors, sizeof(p.colors)) == 0;
                    ASSERT_TRUE(same) << "layer " << layer << " entry " << i << " at " << p.position.x << ","
                                      << p.position.y << " colour " << std::hex << p.colors[0] << " / " << q.colors[0];
                }
            }
            entries += total;
            EXPECT_EQ(a.drawers, b.drawers);
            ASSERT_EQ(a.calls.size(), b.calls.size());
            for (size_t i = 0; i < a.calls.size(); ++i) {
                ASSERT_EQ(a.calls[i].name, b.calls[i].name) << i;
                ASSERT_EQ(a.calls[i].numbers, b.calls[i].numbers) << i << " " << a.calls[i].name;
                ASSERT_EQ(a.calls[i].texts, b.calls[i].texts) << i;
            }
            EXPECT_EQ(a.flags, b.flags);
            EXPECT_EQ(a.seen, b.seen);
        }
    }
};

// Views over the sky and the surface, into the caves, the unrevealed rock
// and the sea columns, and past the grid's edges.
const struct { int x, y; } kViews[] = {{0, 10}, {40, 22}, {100, 45}, {-10, 60}, {120, 95}, {60, 8}};

TEST_F(FrameLightTablesTest, WorldDrawMatchesTheWalkingQueries) {
    MovingLight moving(4, vec2<float>(2400, 1500));
    for (const uint32_t seed : {7u, 1234u}) {
        BuildLevel(seed);
        for (const float zoom : {1.0f, 0.3f})
            for (const auto& view : kViews) ExpectSameFrames(zoom, view.x, view.y, false);
    }
    EXPECT_GT(entries, 20000u);
}

TEST_F(FrameLightTablesTest, WaterPassesMatchTheWalkingQueries) {
    MovingLight moving(3, vec2<float>(1200, 1400));
    for (const uint32_t seed : {7u, 99u}) {
        BuildLevel(seed);
        // Drops at the edge of their reach from the surface pools.
        for (int i = 0; i < 12; ++i)
            world->dynamicObjects[static_cast<size_t>(i) + 1]->position =
                vec2<float>(static_cast<float>((23 * i + 2) * 40 + 150 + 7 * i),
                            static_cast<float>(kHorizon * 40 + 20 + 30 * (i % 3)));
        for (const float zoom : {1.0f, 0.3f})
            for (const auto& view : kViews) ExpectSameFrames(zoom, view.x, view.y, true);
    }
    EXPECT_GT(entries, 2000u);
}

// Pictures that do not fill their box, in either direction, oblong, some
// mirrored: every cell's picture sits where the sizing puts it.
TEST_F(FrameLightTablesTest, SizedAndMirroredPicturesMatchTheWalkingQueries) {
    engine.engine.textureDefaultSize = {48, 30};
    BuildLevel(21, true);
    // Oblong pictures, so that sizing and mirroring move them.
    const int right = TypeIndex("right");
    int held = 0;
    while (held < kWidth * kHeight && world->cells[static_cast<size_t>(held)].fg != right) ++held;
    iqMPImage* picture = world->GetFgVariantImage(right, held);
    ASSERT_NE(picture, nullptr) << held;
    ASSERT_TRUE(picture->Load());
    EXPECT_EQ(picture->GetSize(), vec2<int>(48, 30));
    for (const float zoom : {1.0f, 0.3f})
        for (const auto& view : {vec2<int>(40, 22), vec2<int>(100, 45), vec2<int>(120, 95)})
            ExpectSameFrames(zoom, view.x, view.y, false);
    EXPECT_GT(entries, 5000u);
}

// Dark and lit levels both: without lighting every cell is white, in the
// editor the queries still reveal.
TEST_F(FrameLightTablesTest, UnlitAndEditorViewsMatchTheWalkingQueries) {
    BuildLevel(5);
    world->gameMode = 0;
    ExpectSameFrames(0.3f, 40, 22, false);
    ExpectSameFrames(1.0f, 40, 22, true);
    world->gameMode = 1;
    NoLightingSwitch = true;
    ExpectSameFrames(1.0f, 100, 45, false);
    EXPECT_GT(entries, 1000u);
}

}  // namespace

namespace {

// The tables' cell of a point is the floor of its cell coordinate: whole,
// fractional, negative and far values, and the neighbours of each in float.
TEST(FrameLightTablesCellOf, FloorsLikeTheLibrary) {
    const float values[] = {0.0f,       -0.0f,       0.5f,     -0.5f,     1.0f,       -1.0f,      39.0f,
                            -39.0f,     0.025f,      -0.025f,  12.99999f, -12.99999f, 99999.5f,   -99999.5f,
                            3999999.0f, -3999999.0f, 1.0e-30f, -1.0e-30f, 8388607.5f, -8388607.5f};
    for (const float v : values)
        for (const float w : {std::nextafter(v, -1.0e9f), v, std::nextafter(v, 1.0e9f)}) {
            SCOPED_TRACE(w);
            EXPECT_EQ(FrameLightTables::FloorToInt(w), static_cast<int>(std::floor(w)));
        }
    int cx = 0, cy = 0;
    const float point[2] = {-1.0f, 79.999f};
    ASSERT_TRUE(FrameLightTables::CellOf(point, 40, cx, cy));
    EXPECT_EQ(cx, -1);
    EXPECT_EQ(cy, 1);
    const float far[2] = {4.0e6f, 0.0f};
    EXPECT_FALSE(FrameLightTables::CellOf(far, 40, cx, cy));
}

}  // namespace
