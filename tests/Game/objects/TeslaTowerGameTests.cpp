// The shipped tesla tower in the real Game: placed on the generated level
// beside the home by the World's factory, it turns idle, takes a skeleton
// warrior in its radius as its target and strikes it with the spark of its
// level at its skeleton's "attack" event. The colony's tesla block builds a
// tower, a second one on its top raises it to level 2 with that level's type
// and skeleton, and a break takes the level off again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "PlayingGamePixelFixture.h"
#include "creatures/Creature.h"
#include "monsters/MonstersManager.h"
#include "objects/MSpark.h"
#include "objects/TeslaTowerEntity.h"

namespace {

using gametest::PlayingGameTest;

class TeslaPreySkeleton : public Creature {
public:
    using Creature::Creature;
    int GetThreatClass() override { return 2; }
    int GetSide() override { return SIDE_HOSTILE; }
};

Creature* TeslaPreyAt(const vec2<int>& cell) {
    Ref<Creature> prey(new TeslaPreySkeleton(HashStringBase<32>("skeleton"), cell));
    prey->width = 22;
    prey->height = 54;
    MonstersManager::Instance()->creatures.push_back(prey);
    return prey.Get();
}

// An open, floored stretch of the home's row left of the home; the tower's
// cell with five rows of air above it.
vec2<int> ClearTeslaGround(World& world) {
    const vec2<int> home = world.trackedCell;
    const vec2<int> tower(home.x - 8, home.y);
    const int floor = world.GetBlockIndexAt(home.x, home.y + 1);
    for (int x = tower.x - 2; x <= tower.x + 6; ++x) {
        for (int y = tower.y - 5; y <= tower.y; ++y) world.SetBlock(x, y, -1, false);
        if (floor >= 0) world.SetBlock(x, tower.y + 1, floor, false);
    }
    return tower;
}

TeslaTowerEntity* PlaceTesla(World& world, const vec2<int>& cell) {
    Item* type = world.FindItem(HashStringBase<32>("tesla_tower1"));
    EXPECT_NE(type, nullptr) << "the tower is shipped";
    return dynamic_cast<TeslaTowerEntity*>(world.CreateEntity(type, cell));
}

TEST_F(PlayingGameTest, ATeslaTowerPlacedInTheRunningGameStrikesAMonsterInRange) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> cell = ClearTeslaGround(world);
    TeslaTowerEntity* tower = PlaceTesla(world, cell);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->radius, 5);
    EXPECT_EQ(tower->level, 1);
    for (int level = 1; level <= 3; ++level) {
        std::string name = "tesla_spark" + std::to_string(level);
        const Item* spark = world.FindItem(HashStringBase<32>(name.c_str()));
        ASSERT_NE(spark, nullptr) << name;
        EXPECT_TRUE(spark->bits.Has(PROPERTY_MAGIC_SPARK)) << name;
    }

    Creature* prey = TeslaPreyAt(vec2<int>(cell.x + 3, cell.y));
    const float full = prey->GetHealth();
    world.CenterViewOn(world.CellCenter(cell));
    Step(1);
    ASSERT_NE(tower->skeletalAnimation.Get(), nullptr) << "its skeleton is shipped";
    ASSERT_TRUE(tower->IsNearView()) << "the view is on the tower";
    EXPECT_LT(tower->BarrelPoint().y, -20.0f) << "the coil sits on the column";
    int frames = 0;
    bool sparked = false;
    while (frames < 300 && prey->GetHealth() >= full) {
        Step(1);
        prey->Update(FRAME);
        ++frames;
        for (const Ref<ItemEntity>& object : world.objects)
            sparked = sparked || dynamic_cast<MSpark*>(object.Get()) != nullptr;
    }
    EXPECT_TRUE(sparked) << "a spark flew";
    EXPECT_LT(prey->GetHealth(), full) << "and struck within " << frames << " frames";
    EXPECT_EQ(tower->target.Get(), static_cast<IEnemyBase*>(prey));
    EXPECT_EQ(tower->state, TeslaTowerEntity::STATE_ATTACK);
}

TEST_F(PlayingGameTest, TheColonysTeslaBlocksBuildATowerAndASecondOnTopRaisesIt) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> cell = ClearTeslaGround(world);
    const int block = world.FindBlockTypeIndex(HashStringBase<32>("tesla_tower"));
    ASSERT_GE(block, 0) << "the tesla block is shipped";
    const int resource = world.FindResourceIndex(HashStringBase<32>("tesla_tower"));
    ASSERT_GE(resource, 0) << "and the resource that builds it";
    EXPECT_EQ(world.resources[static_cast<size_t>(resource)].buildBlockIndex, block);

    world.BuildBlock(cell.x, cell.y, block, block, true, false);
    std::vector<TeslaTowerEntity*> towers;
    for (const Ref<ItemEntity>& object : world.objects)
        if (auto* tower = dynamic_cast<TeslaTowerEntity*>(object.Get())) towers.push_back(tower);
    ASSERT_EQ(towers.size(), 1u);
    TeslaTowerEntity* tower = towers[0];
    EXPECT_EQ(tower->GetName(), "tesla_tower1");
    EXPECT_EQ(tower->blockIndex, block);
    Step(2);
    EXPECT_EQ(tower->state, TeslaTowerEntity::STATE_IDLE);

    world.BuildBlock(cell.x, cell.y - 1, block, block, true, false);
    EXPECT_EQ(tower->level, 2);
    EXPECT_EQ(tower->GetName(), "tesla_tower2");
    EXPECT_EQ(tower->radius, 6);
    Step(2);
    int standing = 0;
    for (const Ref<ItemEntity>& object : world.objects)
        standing += dynamic_cast<TeslaTowerEntity*>(object.Get()) != nullptr;
    EXPECT_EQ(standing, 1) << "the second block went into the tower";
    EXPECT_NE(tower->skeletalAnimation.Get(), nullptr) << "the level's skeleton";
    EXPECT_EQ(tower->state, TeslaTowerEntity::STATE_IDLE);
    EXPECT_TRUE(tower->OccupiesCell(vec2<int>(cell.x, cell.y - 1)));

    // Broken by the colony, it gives back one block's worth and stands a level lower.
    const size_t loose = world.dynamicObjects.size();
    world.DestroyBlock(cell.x, cell.y - 1, -1, 0, static_cast<int>(tower->id), true, true);
    EXPECT_EQ(tower->level, 1);
    EXPECT_FALSE(tower->removed);
    EXPECT_GT(world.dynamicObjects.size(), loose);
}

using TeslaTowerPixels = gametest::PlayingGamePixelTest;

TEST_F(TeslaTowerPixels, TheTowerIsDrawnOnItsCellAndACellTallerAtLevelTwo) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> cell = ClearTeslaGround(world);
    Step(30);
    NoLightingSwitch = true;
    const float b = static_cast<float>(world.blockSize);
    const vec2<float> centre = world.CellCenter(cell);
    world.CenterViewOn(centre);
    const float floor = centre.y + b / 2.0f;
    // The column's middle in its own cell, and in the cell above.
    const vec2<float> lowFrom(centre.x - 7.0f, floor - 28.0f), lowTo(centre.x + 7.0f, floor - 6.0f);
    const vec2<float> highFrom(centre.x - 7.0f, floor - 70.0f), highTo(centre.x + 7.0f, floor - 52.0f);
    const std::vector<uint8_t> empty = Frame();

    ASSERT_NE(PlaceTesla(world, cell), nullptr);
    Step(2);
    const std::vector<uint8_t> one = Frame();
    const float low = ChangedShare(empty, one, lowFrom, lowTo);
    ASSERT_GE(low, 0.0f) << "the tower is not in the window";
    EXPECT_GT(low, 0.6f) << "the column stands on its cell";
    EXPECT_LT(ChangedShare(empty, one, highFrom, highTo), 0.5f) << "and no higher at level 1";

    PlaceTesla(world, vec2<int>(cell.x, cell.y - 1));
    Step(2);
    const std::vector<uint8_t> two = Frame();
    EXPECT_GT(ChangedShare(empty, two, lowFrom, lowTo), 0.6f);
    EXPECT_GT(ChangedShare(empty, two, highFrom, highTo), 0.6f) << "level 2 rises through the cell above";
}

}  // namespace
