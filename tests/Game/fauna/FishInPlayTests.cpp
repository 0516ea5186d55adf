// Fish in the running game: on the level the loading steps made, a pond
// cut deep into the rock gets its fish from the spawner the registry drives
// with the shipped "fish" element, and the fish drifts in it through the
// game's own frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "fauna/Fish.h"
#include "fauna/FishSpawner.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

class FishInPlayTest : public gametest::PlayingGameTest {
protected:
    ~FishInPlayTest() override { CreatureSpawners::ResetAll(); }
};

TEST_F(FishInPlayTest, TheSpawnerPutsAFishIntoAPondOfTheLevelAndItDriftsThere) {
    Load();
    Play();
    World& world = *game->world;
    ASSERT_GE(FishSpawner::range, 1) << "the shipped spawn element";
    ASSERT_FALSE(FishSpawner::kinds.empty()) << "the shipped fish kinds";
    // A closed room deep in the rock, its inside filled with water.
    const vec2<int> floor = HollowRoom(12, 6);
    ASSERT_GE(floor.x, 0);
    const int left = floor.x - 2, right = floor.x + 7, top = floor.y - 3, bottom = floor.y;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            world.CellAt(x, y)->water = 0x1f;
            world.ClearCellFlags(x, y, CELL_UNREVEALED);
        }
    ASSERT_GT(world.horizonRow + FishSpawner::DEEP_ROWS, 0);
    const auto inPond = [&](const vec2<int>& c) { return c.x >= left && c.x <= right && c.y >= top && c.y <= bottom; };
    game->CenterCameraOn(world.CellCenter(vec2<int>(floor.x + 2, floor.y - 1)));

    // The spawner's clock runs out again and again until a spawn chose this
    // pond among the level's.
    MonstersManager* monsters = MonstersManager::Instance();
    Fish* fish = nullptr;
    for (int frame = 0; frame < 600 && !fish; ++frame) {
        FishSpawner::countdown = 0.0f;
        Step(1);
        for (const Ref<Creature>& c : monsters->creatures)
            if (auto* f = dynamic_cast<Fish*>(c.Get()); f && inPond(f->GetCell())) fish = f;
    }
    ASSERT_NE(fish, nullptr) << "no fish came into the pond";
    Ref<Creature> held(fish);
    EXPECT_EQ(fish->GetKind(), Piranha::KIND);
    bool deep = false;
    for (const FishSpawner::Kind& kind : FishSpawner::kinds)
        if (kind.name == fish->name.text) deep = kind.deep != 0;
    EXPECT_TRUE(deep) << fish->name.text << ": the pond lies deep below the surface";
    EXPECT_EQ(fish->job, AIAction::TimedAction) << "it appears";

    // It drifts: it moves back and forth and stays in the water.
    FishSpawner::countdown = 1000.0f;
    game->CenterCameraOn(fish->position);
    float minX = fish->position.x, maxX = fish->position.x;
    for (int frame = 0; frame < 20 * 60; ++frame) {
        Step(1);
        ASSERT_FALSE(fish->IsDeadOrDying()) << "frame " << frame;
        minX = std::min(minX, fish->position.x);
        maxX = std::max(maxX, fish->position.x);
        EXPECT_TRUE(inPond(fish->CellOfPoint(fish->position))) << "frame " << frame;
    }
    EXPECT_EQ(fish->job, AIAction::None) << "drifting";
    EXPECT_GE(maxX - minX, 2.0f * static_cast<float>(world.blockSize)) << "it swam at least one drift";

    // Saved and loaded with the game, it is made again by its kind and
    // drifts on; the spawner keeps nothing in the game file.
    const std::string kind = fish->name.text;
    const size_t kinds = FishSpawner::kinds.size();
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    EXPECT_EQ(FishSpawner::kinds.size(), kinds);
    Piranha* back = nullptr;
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
        if (auto* f = dynamic_cast<Piranha*>(c.Get()); f && inPond(f->GetCell())) back = f;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name.text, kind);
    game->CenterCameraOn(back->position);
    const vec2<float> loadedAt = back->position;
    Step(120);
    EXPECT_FALSE(back->IsDeadOrDying());
    EXPECT_NE(back->position, loadedAt) << "it drifts on";
    EXPECT_TRUE(inPond(back->CellOfPoint(back->position)));
}

}  // namespace
