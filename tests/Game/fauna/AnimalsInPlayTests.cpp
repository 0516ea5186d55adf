// The wild animals in the running game: on the level its loading steps
// made, the registry's spawner frame orders the first population off
// screen from the shipped "animal" spawn element, the chickens among them
// wander from cell to cell, and the spawner's state goes into the game
// file and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "PlayingGameFixture.h"
#include "fauna/AnimalSpawner.h"
#include "fauna/Chicken.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"

namespace {

class AnimalsInPlayTest : public gametest::PlayingGameTest {
protected:
    ~AnimalsInPlayTest() override { CreatureSpawners::ResetAll(); }

    std::vector<Creature*> WildAnimals() const {
        std::vector<Creature*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c && (c->GetKind() & 0x4000) && c->GetKind() != 0x4C1F && !c->IsDeadOrDying()) out.push_back(c.Get());
        return out;
    }
    // The view centred on the cell, as the game's camera centres it.
    void CentreViewOn(const vec2<int>& cell) {
        World& world = *game->world;
        const float size = static_cast<float>(world.blockSize);
        world.scroll = vec2<float>(-static_cast<float>(cell.x) * size + std::floor(world.viewportSize.x / 2.0f + 0.5f),
                                   -static_cast<float>(cell.y) * size + std::floor(world.viewportSize.y / 2.0f + 0.5f));
    }
};

TEST_F(AnimalsInPlayTest, TheSpawnerFillsTheLevelWithAnimalsOffScreenAndTheChickensWander) {
    Load();
    Play();
    // No frostling camp comes to scare the animals.
    CreatureSpawners::frostling.armed = 0;
    World& world = *game->world;
    ASSERT_GT(world.horizonRow, 0);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    ASSERT_FALSE(AnimalSpawner::entries.empty()) << "the shipped spawn element was read";
    // The loading steps may have run the spawner already; start the level's
    // population afresh.
    for (Creature* animal : WildAnimals()) animal->removed = true;
    monsters->creatures.erase(std::remove_if(monsters->creatures.begin(), monsters->creatures.end(),
                                             [](const Ref<Creature>& c) { return c->removed; }),
                              monsters->creatures.end());
    AnimalSpawner::populated = 0;
    const int expected = static_cast<int>(AnimalSpawner::spawnCount) * (world.width / AnimalSpawner::territory) / 100;
    ASSERT_GT(expected, 1) << "the level is wide enough for a population";

    Step(2);
    const std::vector<Creature*> animals = WildAnimals();
    EXPECT_GE(static_cast<int>(animals.size()), expected / 2) << "most spots are found at once";
    EXPECT_LE(static_cast<int>(animals.size()), expected);
    int first = 0, last = 0;
    AnimalSpawner::ViewBand(world, first, last);
    std::vector<Chicken*> chickens;
    for (Creature* animal : animals) {
        EXPECT_TRUE(animal->cell.x < first || animal->cell.x > last) << "out of view: " << animal->cell.x;
        EXPECT_LE(animal->cell.y, world.horizonRow);
        if (auto* chicken = dynamic_cast<Chicken*>(animal)) chickens.push_back(chicken);
    }
    ASSERT_FALSE(chickens.empty()) << "chickens weigh most in the shipped list";
    EXPECT_GT(AnimalSpawner::countdown, 0.0f);

    // Its skeleton's animations fill the slots its description names.
    Chicken& chicken = *chickens.front();
    for (int slot : {1, 2, 13, 16, 17}) EXPECT_TRUE(chicken.HasAnimation(slot)) << "animation slot " << slot;

    // Looked at, a chicken wanders: it walks and reaches other cells.
    const vec2<int> start = chicken.cell;
    std::set<int> columns{start.x};
    bool walked = false;
    for (int frame = 0; frame < 60 * 40; ++frame) {
        CentreViewOn(chicken.cell);
        Step(1);
        walked = walked || chicken.state == AIAction::Walk;
        columns.insert(chicken.cell.x);
    }
    EXPECT_TRUE(walked);
    EXPECT_GE(columns.size(), 3u) << "it went from cell to cell";
    EXPECT_FALSE(chicken.IsDeadOrDying());

    // The spawner's state goes into the creature section and comes back.
    const float countdown = AnimalSpawner::countdown;
    engMemoryFile out;
    monsters->Save(out);
    AnimalSpawner::Reset();
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(monsters->Load(in));
    EXPECT_FLOAT_EQ(AnimalSpawner::countdown, countdown);
    EXPECT_EQ(AnimalSpawner::populated, 1);
}

}  // namespace
