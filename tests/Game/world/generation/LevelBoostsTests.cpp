// The level generator's last phases: boost chambers, the inside of a
// pyramid and the objects every level starts with. Generators are seeded.
#include <gtest/gtest.h>

#include <algorithm>

#include "SmallLevelConfig.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "monsters/MonstersManager.h"
#include "objects/PyramidSpawnerEntity.h"
#include "world/generation/LevelGenerator.h"

namespace {

// Generates seeded levels in a small world and checks what lands there: boost chambers, home and
// shop objects, and the inside of one pyramid set up by hand. The constructor writes the block,
// item, creature, size and level files; a test then adjusts config or rewrites the level with
// Level, calls Run and reads the world back through Objects, Fg and Bg. Such changes have to come
// before Run, since generation works from them. The fixed seeds and the MonstersManager singleton
// outlive a test, so the destructor resets them.
class LevelBoostsTest : public worldtest::WorldTest {
protected:
    LevelBoostsTest() {
        LoadFixtureBlocks("<block name='clay' file='gfx/clay' properties='land'/>"
                          "<block name='granite' file='gfx/granite'/>"
                          "<block name='sand' file='gfx/sand' properties='sand'/>"
                          "<block name='pyramid' file='gfx/pyramid'/>"
                          "<block name='pyramid_trap' file='gfx/trap'/>"
                          "<block name='pyramid_trap_rec' file='gfx/trap'/>"
                          "<block name='pyramid_vase' file='gfx/vase'/>"
                          "<block name='collumn_pyramid' file='gfx/column'/>"
                          "<block name='chest_a' file='gfx/chest'/>");
        PutFile("data/items.xml",
                "<items><item name='home'/><item name='home_enemy'/><item name='shop'/>"
                "<item name='shop_goblin'/><item name='pyramid_treasury'/>"
                "<item name='guardian' properties='pyramid_spawner'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/creatures.xml", "<creatures>"
                "<creature name='skeleton'><params><ai value='skeleton'/></params></creature>"
                "<creature name='zombie'><params><ai value='zombie'/></params></creature></creatures>");
        config = worldtest::NewSmallLevelConfig();
        PutFile("data/templates.xml", "<templates><sizes><test value='160,100'/></sizes></templates>");
        // Dropped after the template file is written, so that the run reads this file and not one
        // loaded earlier.
        XmlLoader::ClearInstance();
        Level("");
        LevelGenerator::SetFixedSeeds(11, 99);
    }
    ~LevelBoostsTest() override {
        LevelGenerator::ClearFixedSeeds();
        MonstersManager::ClearInstance();
    }

    void Level(const std::string& boosts) {
        PutFile("levels/t.xml", "<levels><level horizont='20' startpoint='0'><blocks/>" + boosts + "</level></levels>");
    }
    bool Run(LevelGenerator& generator) {
        int status = 0;
        return generator.Generate(world.Get(), &status, "levels/t.xml");
    }
    // Passes over empty slots and objects without an item. The pointers are borrowed, good only
    // while the world holds the objects.
    std::vector<ItemEntity*> Objects(const char* item) const {
        std::vector<ItemEntity*> found;
        for (const Ref<ItemEntity>& object : world->objects)
            if (object && object->item && object->item->name == HashStringBase<32>(item)) found.push_back(object.Get());
        return found;
    }
    int Fg(int x, int y) const { return world->CellAt(x, y)->fg; }
    int Bg(int x, int y) const { return world->CellAt(x, y)->bg; }

    LevelConfig* config = nullptr;
};

TEST_F(LevelBoostsTest, EachBoostGetsAChamberInEachHalfAwayFromStartsAndEachOther) {
    config->enableBoosts = true;
    Level("<boosts><boost type='armor' bg='stone' chest='chest_a'/><treasure type='magic' chest='chest_a'/>"
          "<boost type='odd' bg='none' chest='none'/></boosts>");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    const std::vector<RodadAreaRecord>& spots = world->rodadAreas;
    // Three boosts in two halves give six chambers at most. Four is the least that still allows
    // two on each side, and it keeps the fixed indexes 0 to 2 below valid.
    ASSERT_GE(spots.size(), 4u);
    ASSERT_LE(spots.size(), 6u);
    const int granite = TypeIndex("granite");
    int left = 0;
    for (size_t i = 0; i < spots.size(); ++i) {
        const RodadAreaRecord& s = spots[i];
        // The record holds the chest's cell and the floor is the row beneath: a chest at y = 40
        // stands on row 41, with the hollow in rows 38 to 40.
        const int floor = s.y + 1;
        left += s.x < 80 ? 1 : 0;
        EXPECT_EQ(s.effectSlot, -1);
        EXPECT_EQ(s.active, 1);
        // Squared distance, so 121 means at least 11 cells from a start, measured from the floor
        // row: 10 columns and 4 rows give 116 and fail, 10 and 5 give 125 and pass.
        for (const vec2<int>& start : world->spawnCells)
            EXPECT_GE((s.x - start.x) * (s.x - start.x) + (floor - start.y) * (floor - start.y), 121);
        for (size_t j = 0; j < i; ++j) {
            const int dx = s.x - spots[j].x;
            const int dy = s.y - spots[j].y;
            EXPECT_GE(dx * dx + dy * dy, 100);
        }
        // A granite floor under a 3 × 3 hollow, the chest in its middle.
        for (int x = s.x - 2; x <= s.x + 2; ++x) EXPECT_EQ(Fg(x, floor), granite) << i;
        for (int y = floor - 3; y < floor; ++y)
            for (int x = s.x - 1; x <= s.x + 1; ++x)
                if (x != s.x || y != s.y) {
                    EXPECT_EQ(Fg(x, y), -1) << i;
                }
    }
    EXPECT_GE(left, 2);
    EXPECT_GE(static_cast<int>(spots.size()) - left, 2);
    // Kinds by name, any other text a weapon; unknown blocks leave the
    // cell empty.
    const RodadAreaRecord& armor = spots[0];
    EXPECT_EQ(armor.kind, 1);
    EXPECT_EQ(Fg(armor.x, armor.y), TypeIndex("chest_a"));
    EXPECT_EQ(Bg(armor.x, armor.y), TypeIndex("stone"));
    EXPECT_EQ(spots[1].kind, 2);
    EXPECT_EQ(Bg(spots[1].x, spots[1].y), -1);
    EXPECT_EQ(spots[2].kind, 0);
    EXPECT_EQ(Fg(spots[2].x, spots[2].y), -1);
}

// The level does list a boost, so the empty record list shows that the flag decides, not a lack of
// entries.
TEST_F(LevelBoostsTest, NoChambersUnlessTheLevelEnablesBoosts) {
    Level("<boosts><boost type='armor' chest='chest_a'/></boosts>");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_TRUE(world->rodadAreas.empty());
}

// Runs a normal level first, then swaps in a 100 by 60 world and sets the generator's fields by
// hand, so that BuildPyramidInteriors works alone on one pyramid of known geometry. The cells
// expected below follow from its centre column 50 and ground row 30.
TEST_F(LevelBoostsTest, APyramidInterior) {
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    world->Create(100, 60);
    generator.width = 100;
    generator.height = 60;
    generator.horizon = 20;
    generator.pyramidType = TypeIndex("pyramid");
    generator.sandType = TypeIndex("sand");
    // 22 wide and 40 high, ground row 30.
    generator.areas = {GenArea{GenArea::PYRAMID, 50, 30, 22, 40, 0, 39, 61}};
    generator.BuildPyramidInteriors();

    const int pyramid = TypeIndex("pyramid");
    // Checks an exact run: the cells counted from the given column hold the pyramid background and
    // the neighbour on either side does not. Row 31 needs columns 38 to 63 filled, with 37 and 64
    // free.
    const auto row = [&](int y, int from, int count) {
        EXPECT_NE(Bg(from - 1, y), pyramid) << "row " << y;
        for (int x = from; x < from + count; ++x) EXPECT_EQ(Bg(x, y), pyramid) << "row " << y << " column " << x;
        EXPECT_NE(Bg(from + count, y), pyramid) << "row " << y;
    };
    // Widening rows 26, 28 ... 40, each a column further left; then 42,
    // 38 ... 10, the first a column further left, the next two right.
    for (int i = 0; i < 8; ++i) row(31 + i, 38 - i, 26 + 2 * i);
    for (int j = 0; j < 9; ++j) row(39 + j, 30 + 2 * j, 42 - 4 * j);
    for (int x = 0; x < 100; ++x) EXPECT_NE(Bg(x, 48), pyramid);

    // Corridors in the staircase rows: the first has one vase and opens
    // onto the slope, the next end 3 to 6 cells inside with a vase each.
    const int vase = TypeIndex("pyramid_vase");
    // stairX carries on the left edge of the widening rows, 69 - y: row 33 gives 36 and row 38
    // gives 31.
    const struct {
        int y, stairX;
    } corridors[] = {{28, 41}, {33, 36}, {38, 31}};
    int firstVases = 0;
    for (int x = 0; x < 100; ++x) firstVases += Fg(x, 23) == vase ? 1 : 0;
    EXPECT_EQ(firstVases, 1);
    for (const auto& c : corridors) {
        std::vector<int> vases;
        for (int x = 0; x < 100; ++x)
            if (Fg(x, c.y) == vase) vases.push_back(x);
        ASSERT_EQ(vases.size(), 2u) << c.y;
        EXPECT_GE(vases[0], c.stairX + 3);
        EXPECT_LE(vases[0], c.stairX + 6);
        // Last column of the corridor's row; the rows have an even width, hence the + 1. For
        // stairX = 36 it is 65, so the right vase must stand in columns 59 to 62.
        const int mirror = 2 * 50 - c.stairX + 1;
        EXPECT_GE(vases[1], mirror - 6);
        EXPECT_LE(vases[1], mirror - 3);
    }

    // The treasure chamber in the last corridor's row 43: cx - 6 .. cx + 5
    // open, the treasure at cx - 2 and the spawner at cx + 1 below it.
    const std::vector<ItemEntity*> treasure = Objects("pyramid_treasury");
    const std::vector<ItemEntity*> guardian = Objects("guardian");
    ASSERT_EQ(treasure.size(), 1u);
    ASSERT_EQ(guardian.size(), 1u);
    EXPECT_EQ(treasure[0]->GetCell(), vec2<int>(48, 44));
    EXPECT_EQ(guardian[0]->GetCell(), vec2<int>(51, 44));
    auto* spawner = dynamic_cast<PyramidSpawnerEntity*>(guardian[0]);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->maxCreatures, 12);
    // The numbers fit the interior as left, top and distance to the far side: 30 + 41 = 71 is the
    // right end of the widest row, 19 + 28 = 47 the last row.
    EXPECT_EQ(spawner->area[0], 30);
    EXPECT_EQ(spawner->area[1], 19);
    EXPECT_EQ(spawner->area[2], 41);
    EXPECT_EQ(spawner->area[3], 28);
    const int column = TypeIndex("collumn_pyramid");
    int columns = 0;
    for (int x = 44; x <= 55; ++x) {
        // Row 43 tells whether a column stands at this x. One may stand only at the four places
        // listed and must show in rows 41 and 44 too; elsewhere the chamber stays open.
        if (Fg(x, 43) == column) {
            ++columns;
            EXPECT_TRUE(x == 45 || x == 46 || x == 53 || x == 54) << x;
            EXPECT_EQ(Fg(x, 41), column);
            EXPECT_EQ(Fg(x, 44), column);
        } else {
            for (int y = 41; y <= 43; ++y) EXPECT_EQ(Fg(x, y), -1) << x << "," << y;
        }
    }
    EXPECT_GE(columns, 1);
    EXPECT_NE(Fg(43, 42), -1);
    EXPECT_NE(Fg(56, 42), -1);

    // Trap shafts under each corridor but the last: 3 cells, one of 4.
    const int rec = TypeIndex("pyramid_trap_rec");
    const int trap = TypeIndex("pyramid_trap");
    // Corridors lie 5 rows apart. A shaft of 3 under row 23 fills rows 24 to 26 and stops short of
    // the next corridor, while the one of 4 fills row 27 too and meets row 28.
    for (int upper : {23, 28, 33, 38}) {
        int shafts = 0;
        int deep = 0;
        for (int x = 0; x < 100; ++x) {
            if (Fg(x, upper + 1) != rec) continue;
            ++shafts;
            EXPECT_EQ(Fg(x, upper + 2), trap);
            EXPECT_EQ(Fg(x, upper + 3), trap);
            deep += Fg(x, upper + 4) == trap ? 1 : 0;
        }
        EXPECT_GE(shafts, 1) << upper;
        EXPECT_EQ(deep, 1) << upper;
    }
}

TEST_F(LevelBoostsTest, TheObjectsEveryLevelStartsWith) {
    // A null shop means that neither kind is expected. The multiplayer case is followed by two
    // others, which also show that its enemy home does not linger.
    const struct {
        bool multiplayer, biome, underground;
        const char* shop;
        size_t enemies;
    } cases[] = {{false, false, false, "shop", 0},
                 {true, false, false, "shop", 1},
                 {false, false, true, "shop_goblin", 0},
                 {false, true, false, nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiplayer << c.biome << c.underground);
        if (c.multiplayer) StartNetworkGame(true);
        config->isBiome = c.biome;
        config->underground = c.underground;
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        const std::vector<ItemEntity*> homes = Objects("home");
        // The cases share one world, so a single home also proves that the previous run's objects
        // are gone.
        ASSERT_EQ(homes.size(), 1u);
        EXPECT_EQ(world->trackedObjectId, static_cast<int32_t>(homes[0]->id));
        EXPECT_EQ(homes[0]->GetCell(), world->spawnCells.front());
        const std::vector<ItemEntity*> enemies = Objects("home_enemy");
        ASSERT_EQ(enemies.size(), c.enemies);
        if (c.enemies) {
            EXPECT_EQ(enemies[0]->GetCell(), world->spawnCells.back());
        }
        EXPECT_EQ(Objects("shop").size() + Objects("shop_goblin").size(), c.shop ? 1u : 0u);
        if (c.shop) {
            ASSERT_EQ(Objects(c.shop).size(), 1u);
            EXPECT_EQ(Objects(c.shop)[0]->GetCell(), world->shopCell);
        } else {
            // The case before placed a shop in this same world, so the run has to reset the cell.
            EXPECT_TRUE(world->shopCell.IsZero());
        }
        // Ends the network game so that the next case starts without it, then points CurrentWorld
        // back at the fixture's world.
        Game::ClearInstance();
        CurrentWorld = world.Get();
    }
}

}  // namespace
