// Slugs and octopuses in the running game: the slug spawner puts a slug in
// a dark cave beside a dwarf on the move and the slug crawls there through
// the game's own frames; an octopus in the sky flies to a ledge and builds
// its nest on it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/Octopus.h"
#include "monsters/Slug.h"
#include "objects/OctopusNestBuildingEntity.h"
#include "world/World.h"

namespace {

class SlugOctopusInPlayTest : public gametest::PlayingGameTest {
protected:
    ~SlugOctopusInPlayTest() override { CreatureSpawners::ResetAll(); }

    int StoneIndex() const { return game->world->FindBlockTypeIndex(HashStringBase<32>("stone")); }

    // A closed cave of w x h revealed free cells with a background, its top
    // left at (x, y), rock around it.
    void Cave(int x, int y, int w, int h) {
        World& world = *game->world;
        const int back = world.FindBlockTypeIndex(HashStringBase<32>("earth_variants"));
        for (int cy = y - 1; cy <= y + h; ++cy)
            for (int cx = x - 1; cx <= x + w; ++cx) {
                WorldCell* c = world.CellAt(cx, cy);
                ASSERT_NE(c, nullptr);
                if (cx >= x && cx < x + w && cy >= y && cy < y + h) {
                    c->fg = -1;
                    c->bg = static_cast<int16_t>(back);
                    c->flags = static_cast<uint16_t>(c->flags & ~CELL_UNREVEALED);
                } else {
                    c->fg = static_cast<int16_t>(StoneIndex());
                }
            }
        for (int cy = y - 2; cy <= y + h + 1; ++cy)
            for (int cx = x - 2; cx <= x + w + 1; ++cx)
                if (world.IsInGrid(cx, cy)) world.CellAt(cx, cy)->shape = world.ComputeShapeAt(cx, cy);
    }
    std::vector<Slug*> Slugs() {
        std::vector<Slug*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* slug = dynamic_cast<Slug*>(c.Get())) out.push_back(slug);
        return out;
    }
};

TEST_F(SlugOctopusInPlayTest, ASlugComesInADarkCaveBesideADwarfOnTheMoveAndCrawls) {
    Load();
    Play();
    World& world = *game->world;
    AIManager* board = AIManager::Instance();
    for (int frame = 0; frame < 600 && board->workers.Size() < 1; ++frame) Step(1);
    ASSERT_GE(board->workers.Size(), 1u) << "the portal delivered no dwarf";
    Worker* dwarf = board->workers[0].Get();
    for (int frame = 0; frame < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++frame) Step(1);
    ASSERT_GT(Slug::spawnRadius, 0) << "the shipped spawn element";
    // A cave straight below the dwarf, its floor on the spawner's circle.
    const vec2<int> at = dwarf->GetCell();
    const int floorRow = at.y + Slug::spawnRadius;
    ASSERT_LE(floorRow, world.horizonRow + static_cast<int>((world.height - world.horizonRow) * 0.3f));
    Cave(at.x - 4, floorRow - 1, 9, 2);
    ASSERT_TRUE(Slug::IsSpawnCell(world, vec2<int>(at.x, floorRow))) << "the cave is dark";
    CreatureSpawners::slug.countdown = 0.0f;
    // The dwarf steps back and forth on the surface.
    Slug* made = nullptr;
    for (int frame = 0; frame < 120 && !made; ++frame) {
        const float size = static_cast<float>(world.blockSize);
        dwarf->position.x = (static_cast<float>(at.x + frame % 2) + 0.5f) * size;
        Step(1);
        for (Slug* slug : Slugs())
            if (slug->cell.y >= floorRow - 1 && slug->cell.y <= floorRow && std::abs(slug->cell.x - at.x) <= 4)
                made = slug;
    }
    ASSERT_NE(made, nullptr) << "the spawner put a slug in the cave";
    Ref<Creature> held(made);
    dwarf->position.x = (static_cast<float>(at.x) + 0.5f) * static_cast<float>(world.blockSize);
    // Slugs out of view and away from the dwarves sleep: the view goes to it.
    world.CenterViewOn(made->position);
    // It holds on to a side of the cave and crawls along it.
    const vec2<float> start = made->position;
    float farthest = 0.0f;
    for (int second = 0; second < 30; ++second) {
        Step(60);
        ASSERT_FALSE(made->IsDeadOrDying()) << "second " << second;
        EXPECT_GE(made->cell.x, at.x - 4);
        EXPECT_LE(made->cell.x, at.x + 4);
        farthest = std::max(farthest, std::fabs(made->position.x - start.x) + std::fabs(made->position.y - start.y));
    }
    EXPECT_GT(farthest, 8.0f) << "it crawled";
    EXPECT_TRUE(made->IsAttached());
    // Its cave holds 18 free cells: room enough.
    EXPECT_FLOAT_EQ(made->volumeTimer, -1.0f);
}

TEST_F(SlugOctopusInPlayTest, AnOctopusBuildsItsNestOnALedgeInTheSky) {
    Load();
    Play();
    Step(10);
    World& world = *game->world;
    const vec2<int> home = world.trackedCell;
    const int row = std::max(6, world.horizonRow - 14);
    ASSERT_LE(row, world.horizonRow - 10);
    // A stone ledge of five cells in open sky, the octopus three rows over it.
    for (int dx = -2; dx <= 2; ++dx) {
        WorldCell* c = world.CellAt(home.x + dx, row + 1);
        ASSERT_NE(c, nullptr);
        c->fg = static_cast<int16_t>(StoneIndex());
    }
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -4; dy <= 0; ++dy) {
            WorldCell* c = world.CellAt(home.x + dx, row + dy);
            c->fg = -1;
        }
    const vec2<int> start(home.x + 2, row - 3);
    Octopus* octopus =
        static_cast<Octopus*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("octopus"), &start, 1));
    ASSERT_NE(octopus, nullptr);
    Ref<Creature> held(octopus);
    for (int second = 0; second < 40 && octopus->nest == 0; ++second) Step(60);
    ASSERT_NE(octopus->nest, 0) << "it built a nest";
    auto* nest = dynamic_cast<OctopusNestBuildingEntity*>(world.FindEntityWithProperty(PROPERTY_OCTOPUS_NEST));
    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(static_cast<int32_t>(nest->id), octopus->nest);
    EXPECT_EQ(nest->GetCell().y, row) << "on the ledge";
    EXPECT_LE(std::abs(nest->GetCell().x - home.x), 2);
    EXPECT_EQ(octopus->GetNestCell(), nest->GetCell());
    EXPECT_FALSE(octopus->IsDeadOrDying());

    // The nest and the octopus's hold on it survive a save.
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    Octopus* back = nullptr;
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
        if (auto* o = dynamic_cast<Octopus*>(c.Get())) back = o;
    ASSERT_NE(back, nullptr);
    Step(2);
    EXPECT_FALSE(back->GetNestCell().IsZero()) << "the loaded octopus knows its nest";
}

}  // namespace
