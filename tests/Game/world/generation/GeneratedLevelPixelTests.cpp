// Levels generated from the shipped level descriptions with fixed seeds,
// drawn through the world's own drawing on a real OpenGL device and read
// back: a cave's hollow shows its background against the rock around it, the
// ground line stands lit against the dark sky, a stamped room shows its open
// inside within its walls, and a desert pyramid rises against the sky. The
// checks compare regions chosen from the generated cells, so that blocks that
// later phases add to a few cells do not change their outcome. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WorldPixelFixtures.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/Render.h"
#include "world/LevelPrism.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

namespace {

class GeneratedLevelViews : public pixeltest::ShippedWorldPixelTest {
protected:
    void TearDown() override {
        NoLightingSwitch = false;
        LevelGenerator::ClearFixedSeeds();
        Water::ClearInstance();
        LevelPrism::ClearInstance();
        pixeltest::ShippedWorldPixelTest::TearDown();
    }

    // Generates the shipped level file into the World; with a size template
    // given, that one replaces the file's.
    bool Generate(LevelGenerator& generator, const std::string& levelFile, const char* sizeTemplate = nullptr) {
        world->LoadItems("data/items.xml");
        world->LoadBlocks("data/blocks.xml");
        world->LoadMasks("data/masks.xml");
        new Config("data/world.xml");
        LevelConfig* config = new LevelConfig(levelFile);
        if (sizeTemplate) config->sizeTemplate = sizeTemplate;
        LevelGenerator::SetFixedSeeds(2, 515);
        new Water();
        int status = 0;
        if (!generator.Generate(world.Get(), &status, levelFile)) return false;
        // As if explored: the check is about what is drawn, not the fog.
        for (WorldCell& cell : world->cells) cell.flags &= static_cast<uint16_t>(~CELL_UNREVEALED);
        return true;
    }

    // A level file in the program folder, where the game reads it as it
    // reads the archives' files.
    void WriteLevel(const std::string& name, const char* text) {
        std::filesystem::create_directories(dir.path() + "/levels");
        std::FILE* file = std::fopen((dir.path() + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }

    // Draws one frame with map cell `cell` on screen cell (10, 7).
    void DrawAround(const vec2<int>& cell) {
        origin = vec2<int>(cell.x - 10, cell.y - 7);
        world->scroll = vec2<float>(static_cast<float>(-origin.x * 40), static_cast<float>(-origin.y * 40));
        world->UpdateViewport();
        Frame([this] {
            engine->SetMaterial(1);
            world->Draw();
            Render::Instance()->DrawLayers();
        });
    }

    // The mean of the three components over the inside of a map cell of the
    // last frame; -1 when it is not fully on screen.
    int Brightness(int x, int y) const {
        const int sx = x - origin.x;
        const int sy = y - origin.y;
        if (sx < 0 || sy < 0 || sx >= 20 || sy >= 15) return -1;
        int sum = 0;
        int count = 0;
        for (int py = sy * 40 + 8; py < sy * 40 + 32; py += 4)
            for (int px = sx * 40 + 8; px < sx * 40 + 32; px += 4) {
                const uint32_t rgb = At(px, py);
                sum += static_cast<int>((rgb >> 16) & 0xFF) + static_cast<int>((rgb >> 8) & 0xFF) +
                       static_cast<int>(rgb & 0xFF);
                count += 3;
            }
        return sum / count;
    }

    // The mean brightness of the on-screen cells that pass the test, and how
    // many there were.
    struct Region {
        int mean = 0;
        int cells = 0;
    };
    Region Measure(const std::function<bool(int, int)>& pick) const {
        Region region;
        long sum = 0;
        for (int sy = 0; sy < 15; ++sy)
            for (int sx = 0; sx < 20; ++sx) {
                const int x = origin.x + sx;
                const int y = origin.y + sy;
                if (!world->IsInGrid(x, y) || !pick(x, y)) continue;
                sum += Brightness(x, y);
                ++region.cells;
            }
        if (region.cells > 0) region.mean = static_cast<int>(sum / region.cells);
        return region;
    }

    const WorldCell& Cell(int x, int y) const { return *world->CellAt(x, y); }
    bool Solid(int x, int y) const {
        return world->IsInGrid(x, y) && world->IsBlocked(x, y, false, false, vec2<int>());
    }
    bool Ground(int x, int y) const {
        if (!Solid(x, y)) return false;
        const BlockType* type = world->GetBlockType(Cell(x, y).fg);
        return type && (type->HasPropertyOrParent(PROPERTY_LAND) || type->HasPropertyOrParent(PROPERTY_DIRT) ||
                        type->HasPropertyOrParent(PROPERTY_SAND) || type->HasPropertyOrParent(PROPERTY_STONE));
    }
    bool Empty(int x, int y) const { return world->IsInGrid(x, y) && Cell(x, y).fg < 0 && Cell(x, y).bg < 0; }
    bool Near(int x, int y, int d, const std::function<bool(int, int)>& test) const {
        for (int dy = -d; dy <= d; ++dy)
            for (int dx = -d; dx <= d; ++dx)
                if (world->IsInGrid(x + dx, y + dy) && test(x + dx, y + dy)) return true;
        return false;
    }

    // The map cell drawn on screen cell (0, 0).
    vec2<int> origin;
};

// A biome level (no shipped level is one yet): no surface, the frozen ring,
// and the large ice cave with the elves' camp at the centre, or, when
// competitive, a long ice cave and the elf caves.
const char* kBiomeLevel =
    "<levels><level horizont='0' startpoint='0'><params>"
    "<planetType value='biome_ice'/><sizeTemplate value='small'/><humidityTemplate value='normal'/>"
    "<isBiome/><underground/><nosea/><biome1FrozenRadius value='30'/>"
    "<caveArea value='6%'/><caveHeight value='3-6'/><caveWidth value='6-14'/>"
    "</params><blocks/></level></levels>";
const char* kCompetitiveBiomeLevel =
    "<levels><level horizont='0' startpoint='0'><params>"
    "<planetType value='biome_ice'/><sizeTemplate value='small'/><humidityTemplate value='normal'/>"
    "<isBiome/><underground/><nosea/><pvp/><biome1FrozenRadius value='30'/>"
    "<caveArea value='6%'/><caveHeight value='3-6'/><caveWidth value='6-14'/>"
    "</params><blocks/></level></levels>";

// A level of each planet the generator treats apart: the shipped ones, and
// the biome levels the test writes beside the archives.
struct CaveLevel {
    const char* name;
    const char* file;
    const char* sizeTemplate;
    const char* written;
};

const CaveLevel kCaveLevels[] = {
    {"usual", "levels/default.xml", "small", nullptr},
    {"desert", "levels/2.xml", nullptr, nullptr},
    {"underground", "levels/4.xml", nullptr, nullptr},
    {"biome", "levels/biome.xml", nullptr, kBiomeLevel},
    {"biome_competitive", "levels/biome_pvp.xml", nullptr, kCompetitiveBiomeLevel},
};

class GeneratedLevelCaves : public GeneratedLevelViews, public ::testing::WithParamInterface<CaveLevel> {};

// The largest dry cave: its open cells show their background block at half
// the light, or the cave wall at a third of it, and the rock around it is
// drawn at full light. Caves lie deep
// in the dark, so this one is drawn with the lighting switched off, as the
// developer key does: the pictures themselves are compared.
TEST_P(GeneratedLevelCaves, ACaveShowsItsHollowAgainstTheRockAroundIt) {
    const CaveLevel& level = GetParam();
    if (level.written) WriteLevel(level.file, level.written);
    LevelGenerator generator;
    ASSERT_TRUE(Generate(generator, level.file, level.sizeTemplate));
    // The biome planet's ice cave is larger than the view: it has a test of
    // its own below.
    const uint32_t iceCave = HashStringBase<32>("iceCave").hash;
    const ZoneRecord* cave = nullptr;
    for (const ZoneRecord& zone : world->zones)
        if (!zone.flag && zone.nameHash != iceCave && (!cave || zone.second > cave->second)) cave = &zone;
    ASSERT_NE(cave, nullptr);
    ASSERT_GE(cave->second, 12);

    NoLightingSwitch = true;
    DrawAround(vec2<int>(static_cast<int>(cave->box.centre.x), static_cast<int>(cave->box.centre.y)));
    const auto hollow = [this](int x, int y) {
        const WorldCell& cell = Cell(x, y);
        return (cell.flags & CELL_GEN_EMPTIED) && cell.fg < 0;
    };
    const auto rock = [this, &hollow](int x, int y) {
        const WorldCell& cell = Cell(x, y);
        return y > world->horizonRow && !(cell.flags & (CELL_GEN_EMPTIED | CELL_GEN_EMPTIED_ALT | CELL_GEN_CLEARED)) &&
               Solid(x, y) && Near(x, y, 2, hollow);
    };
    const Region open = Measure(hollow);
    const Region around = Measure(rock);
    ASSERT_GE(open.cells, 8);
    ASSERT_GE(around.cells, 8);
    // An elves' cave has its rock and backgrounds repainted in graded ice of
    // the camp's own shades, so its rock is no measure: there the hollow is
    // set against its own backgrounds drawn as solid blocks at full light.
    if (cave->nameHash == HashStringBase<32>("elfCave").hash) {
        // Where the hollow has no background (how much it has depends on
        // the level's draw) the cave's own rock fills it.
        int rockType = -1;
        std::vector<vec2<int>> openCells;
        for (int sy = 0; sy < 15; ++sy)
            for (int sx = 0; sx < 20; ++sx) {
                const vec2<int> c(origin.x + sx, origin.y + sy);
                if (!world->IsInGrid(c.x, c.y)) continue;
                if (hollow(c.x, c.y)) openCells.push_back(c);
                if (rockType < 0 && rock(c.x, c.y)) rockType = Cell(c.x, c.y).fg;
            }
        ASSERT_GE(rockType, 0);
        for (const vec2<int>& c : openCells) {
            const int bg = Cell(c.x, c.y).bg;
            world->CellAt(c.x, c.y)->fg = static_cast<decltype(world->CellAt(c.x, c.y)->fg)>(bg >= 0 ? bg : rockType);
        }
        DrawAround(vec2<int>(static_cast<int>(cave->box.centre.x), static_cast<int>(cave->box.centre.y)));
        const Region lit = Measure([&](int x, int y) {
            return std::find(openCells.begin(), openCells.end(), vec2<int>(x, y)) != openCells.end();
        });
        ASSERT_GE(lit.cells, 8);
        EXPECT_GT(lit.mean, open.mean + open.mean / 3) << "hollow " << open.mean << ", lit " << lit.mean;
        return;
    }
    EXPECT_GT(around.mean, open.mean + open.mean / 3) << "hollow " << open.mean << ", rock " << around.mean;
}

INSTANTIATE_TEST_SUITE_P(FixturePlanets, GeneratedLevelCaves, ::testing::ValuesIn(kCaveLevels),
                         [](const ::testing::TestParamInfo<CaveLevel>& info) { return std::string(info.param.name); });

// The large ice cave of a biome level holds the elves' camp: its shelves of
// ice, platforms and scaffolds stand out against the cave's dark inside.
TEST_F(GeneratedLevelViews, TheIceCaveShowsItsCampShelves) {
    WriteLevel("levels/biome.xml", kBiomeLevel);
    LevelGenerator generator;
    ASSERT_TRUE(Generate(generator, "levels/biome.xml"));
    const uint32_t iceCave = HashStringBase<32>("iceCave").hash;
    const ZoneRecord* cave = nullptr;
    for (const ZoneRecord& zone : world->zones)
        if (zone.nameHash == iceCave) cave = &zone;
    ASSERT_NE(cave, nullptr);

    NoLightingSwitch = true;
    DrawAround(vec2<int>(static_cast<int>(cave->box.centre.x), static_cast<int>(cave->box.centre.y)));
    std::vector<int> campTypes;
    for (const char* name : {"ice", "ice_platform", "ice_platform_left", "ice_platform_right", "ice_staging",
                             "ice_staging_cont"})
        campTypes.push_back(Type(name));
    const auto camp = [&](int x, int y) {
        return (Cell(x, y).flags & CELL_GEN_EMPTIED) &&
               std::find(campTypes.begin(), campTypes.end(), Cell(x, y).fg) != campTypes.end();
    };
    const auto hollow = [this](int x, int y) {
        const WorldCell& cell = Cell(x, y);
        // The camp's crystal stands in the hollow: its cells show the crystal.
        for (ItemEntity* object : world->objects.At(vec2<int>(x, y)))
            if (object->OccupiesCell(vec2<int>(x, y))) return false;
        return (cell.flags & CELL_GEN_EMPTIED) && cell.fg < 0;
    };
    const Region shelves = Measure(camp);
    const Region open = Measure(hollow);
    ASSERT_GE(shelves.cells, 10);
    ASSERT_GE(open.cells, 20);
    EXPECT_GT(shelves.mean, open.mean + 40) << "camp " << shelves.mean << ", hollow " << open.mean;
}

// Near the start the ground is lit by the day and the open sky above it
// stays dark (the sky pictures are the background pass's, not drawn here).
TEST_F(GeneratedLevelViews, TheGroundLineIsLitAgainstTheSky) {
    LevelGenerator generator;
    ASSERT_TRUE(Generate(generator, "levels/default.xml", "small"));
    const vec2<int> start = world->spawnCells.at(0);
    // The ground row of a column with ground for three rows (not a tree, a
    // rock or a lone block on it) and open sky above; -1 for other columns.
    const auto groundOf = [this](int x) {
        int ground = 0;
        while (ground < world->height && !Solid(x, ground)) ++ground;
        if (!Ground(x, ground) || !Ground(x, ground + 1) || !Ground(x, ground + 2)) return -1;
        const int sky = ground - 2;
        if (sky < 1 || !Empty(x, sky) || !Empty(x, sky - 1)) return -1;
        return ground;
    };
    // Beside the home object, which stands on the start cell, on a side
    // where no tunnel breaks the ground.
    int side = 9;
    for (const int dx : {9, -9, 18, -18}) {
        int found = 0;
        for (int x = start.x + dx - 9; x < start.x + dx + 9; ++x) found += groundOf(x) >= 0;
        if (found < 8) continue;
        side = dx;
        break;
    }
    DrawAround(vec2<int>(start.x + side, start.y));
    int columns = 0;
    for (int sx = 1; sx < 19; ++sx) {
        const int x = origin.x + sx;
        const int ground = groundOf(x);
        if (ground < 0) continue;
        const int sky = ground - 2;
        const int lit = Brightness(x, ground + 1);
        const int dark = Brightness(x, sky);
        if (lit < 0 || dark < 0) continue;
        EXPECT_GT(lit, dark + 40) << "column " << x << ", ground row " << ground;
        ++columns;
    }
    EXPECT_GE(columns, 8);
}

// The required vault of the usual planet: its open inside shows the dark
// built wall behind it, drawn at half the light, within its walls (which
// take the ground layer around them when stamped).
TEST_F(GeneratedLevelViews, AStampedRoomShowsItsOpenInsideWithinItsWalls) {
    LevelGenerator generator;
    ASSERT_TRUE(Generate(generator, "levels/1.xml"));
    const PlacedRoom* vault = nullptr;
    for (const PlacedRoom& room : generator.placedRooms)
        if (room.file == L"room_vault.map" && !room.position.IsZero()) vault = &room;
    ASSERT_NE(vault, nullptr);
    const int wall = Type("stone_wall");
    ASSERT_GE(wall, 0);

    NoLightingSwitch = true;
    DrawAround(vault->position);
    const vec2<int> half((vault->size.x + 1) / 2, (vault->size.y + 1) / 2);
    const auto inRoom = [&](int x, int y) {
        return std::abs(x - vault->position.x) <= half.x && std::abs(y - vault->position.y) <= half.y;
    };
    const auto inside = [&](int x, int y) { return inRoom(x, y) && Cell(x, y).fg < 0 && Cell(x, y).bg == wall; };
    const auto walls = [&](int x, int y) { return inRoom(x, y) && Solid(x, y) && Near(x, y, 1, inside); };
    const Region open = Measure(inside);
    const Region frame = Measure(walls);
    ASSERT_GE(open.cells, 20);
    ASSERT_GE(frame.cells, 20);
    EXPECT_GT(open.mean, 5);
    EXPECT_GT(frame.mean, open.mean + 10) << "inside " << open.mean << ", walls " << frame.mean;
}

// A desert level's pyramid: its blocks above the ground are lit and the sky
// beside its slopes is dark.
TEST_F(GeneratedLevelViews, ADesertPyramidRisesAgainstTheSky) {
    LevelGenerator generator;
    ASSERT_TRUE(Generate(generator, "levels/2.xml"));
    ASSERT_EQ(LevelConfig::Instance()->planetId, 1);
    const GenArea* pyramid = nullptr;
    for (const GenArea& area : generator.areas)
        if (area.kind == GenArea::PYRAMID) pyramid = &area;
    ASSERT_NE(pyramid, nullptr);
    const int stone = Type("pyramid");
    ASSERT_GE(stone, 0);

    // The apex a few rows above the middle of the frame.
    const int apex = pyramid->y - pyramid->width / 2;
    DrawAround(vec2<int>(pyramid->centreX, apex + 4));
    const auto body = [&](int x, int y) { return y < pyramid->y && Cell(x, y).fg == stone; };
    const auto sky = [&](int x, int y) {
        return y < pyramid->y && !Near(x, y, 1, [this](int cx, int cy) { return !Empty(cx, cy); });
    };
    const Region lit = Measure(body);
    const Region dark = Measure(sky);
    ASSERT_GE(lit.cells, 12);
    ASSERT_GE(dark.cells, 12);
    EXPECT_GT(lit.mean, dark.mean + 40) << "pyramid " << lit.mean << ", sky " << dark.mean;
    // The apex column: lit pyramid below, dark sky above.
    int top = 0;
    while (top < pyramid->y && Cell(pyramid->centreX, top).fg != stone) ++top;
    ASSERT_LT(top, pyramid->y);
    EXPECT_GT(Brightness(pyramid->centreX, top + 1), Brightness(pyramid->centreX, top - 2) + 40);
}

}  // namespace
