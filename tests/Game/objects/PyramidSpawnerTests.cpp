// Where a pyramid refuses magic: a pyramid block on the circle of three
// cells around the cell, inside the box of a spawner that still stands.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "objects/PyramidSpawnerEntity.h"

namespace {

struct PyramidSpawnerTest : worldtest::WorldTest {
    PyramidSpawnerTest() {
        LoadFixtureBlocks("<block name='pyramid' file='gfx/p' properties='pyramid_block'/>");
        Map(std::vector<std::string>(30, std::string(40, '.')));
        // A pyramid's mass, columns 8..16, rows 18..24, and a stray pyramid
        // block at 27, 21 well past its box.
        for (int y = 18; y <= 24; ++y)
            for (int x = 8; x <= 16; ++x) world->CellAt(x, y)->fg = static_cast<int16_t>(TypeIndex("pyramid"));
        world->CellAt(27, 21)->fg = static_cast<int16_t>(TypeIndex("pyramid"));
        world->CellAt(33, 21)->fg = static_cast<int16_t>(TypeIndex("stone"));
        CurrentWorld = world.Get();
    }
};

TEST_F(PyramidSpawnerTest, MagicIsRefusedNearItsBlocksInsideAStandingSpawnersBox) {
    Ref<PyramidSpawnerEntity> spawner = new PyramidSpawnerEntity(nullptr);
    // The mass's box; the test reaches 3 cells further.
    spawner->SetTreasury(3, 8, 18, 9, 7);
    const struct {
        const char* name;
        vec2<int> cell;
        bool inside;
    } cases[] = {
        {"inside the mass", {12, 21}, true},
        {"three rows above", {12, 15}, true},
        {"four rows above", {12, 14}, false},
        {"three columns right", {19, 21}, true},
        {"beside stone", {30, 21}, false},
        {"near the stray block, past the box", {24, 21}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PyramidSpawnerEntity::IsInPyramid(c.cell), c.inside) << c.name;

    // A broken spawner guards nothing; another standing one still does.
    spawner->broken = 1;
    EXPECT_FALSE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21)));
    Ref<PyramidSpawnerEntity> second = new PyramidSpawnerEntity(nullptr);
    second->SetTreasury(3, 10, 19, 4, 4);
    EXPECT_TRUE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21)));
    second.Reset();
    EXPECT_FALSE(PyramidSpawnerEntity::IsInPyramid(vec2<int>(12, 21))) << "a spawner gone is unlisted";
}

}  // namespace
