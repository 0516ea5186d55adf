// The creatures of the dark in the running game: the shipped spawners of the
// black fluffy and the ghost, stepped by the game's own frame on the level
// its loading steps generated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/BlackFluffy.h"
#include "monsters/Ghost.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace {

class DarkCreaturesInPlayTest : public gametest::PlayingGameTest {
protected:
    ~DarkCreaturesInPlayTest() override {
        BlackFluffy::ResetSpawner();
        Ghost::ResetSpawner();
    }
    int CountKind(int kind) const {
        int n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c && !c->IsDeadOrDying() && c->GetKind() == kind) ++n;
        return n;
    }
    // The first dwarf the portal delivers; null when none comes in 10 s.
    Worker* FirstDwarf() {
        AIManager* board = AIManager::Instance();
        for (int frames = 0; frames < 600 && board->workers.Size() < 1; ++frames) Step(1);
        return board->workers.Size() < 1 ? nullptr : board->workers[0].Get();
    }
};

// The pick finds a dark cell of the level; a dwarf walking up to the trigger
// distance of a black floor calls a fluffy out there.
TEST_F(DarkCreaturesInPlayTest, AFluffyComesOutInTheDarkWhenADwarfComesNear) {
    Load();
    Play();
    World& world = *game->world;
    ASSERT_GT(BlackFluffy::spawner.triggerDistance, 0) << "the shipped spawn element";
    const vec2<int> floor = HollowRoom(14, 5);
    ASSERT_GE(floor.x, 0);
    for (int y = floor.y - 3; y <= floor.y + 1; ++y)
        for (int x = floor.x - 3; x <= floor.x + 10; ++x) world.CellAt(x, y)->flags &= ~CELL_UNREVEALED;
    BlackFluffy::spawner.countdown = 0.0f;
    Step(1);
    ASSERT_TRUE(BlackFluffy::spawner.positionDefined) << "the level has dark cells";
    EXPECT_TRUE(BlackFluffy::IsBlackCell(BlackFluffy::spawner.position));
    EXPECT_TRUE(BlackFluffy::IsSpawnCell(BlackFluffy::spawner.position));

    // The room's floor, and a dwarf exactly the trigger distance along it.
    const vec2<int> place(floor.x + 1, floor.y);
    ASSERT_TRUE(BlackFluffy::IsBlackCell(place));
    BlackFluffy::spawner.position = place;
    Worker* dwarf = FirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    const vec2<int> near(place.x + BlackFluffy::spawner.triggerDistance, place.y);
    const float b = static_cast<float>(world.blockSize);
    const int before = CountKind(BlackFluffy::KIND);
    for (int frame = 0; frame < 5 && BlackFluffy::spawner.positionDefined; ++frame) {
        dwarf->SetCell(near.x, near.y);
        dwarf->position = vec2<float>((static_cast<float>(near.x) + 0.5f) * b, (static_cast<float>(near.y) + 0.5f) * b);
        Step(1);
    }
    EXPECT_FALSE(BlackFluffy::spawner.positionDefined) << "used up";
    EXPECT_EQ(CountKind(BlackFluffy::KIND), before + 1);
    Creature* fluffy = MonstersManager::Instance()->FindCreatureAt(place);
    ASSERT_NE(fluffy, nullptr);
    EXPECT_EQ(fluffy->GetKind(), BlackFluffy::KIND);
    // It lives on in the game's frames.
    Step(60);
    EXPECT_FALSE(fluffy->IsDeadOrDying());
}

// Night falls, the spawner arms, a ghost comes out on the top row and flies
// to the colony's warehouse, where it takes the gargoyle's egg first.
TEST_F(DarkCreaturesInPlayTest, AGhostComesAtNightAndStealsFromTheWarehouse) {
    Load();
    Play();
    World& world = *game->world;
    ASSERT_FALSE(world.warehouses.empty()) << "the colony's warehouse";
    const int egg = ResourceNamed("gargoyley_spawner");
    ASSERT_GE(egg, 0);
    world.ChangeResourceAmount(egg, 1, true);
    world.dayPhase = 3;
    world.phaseTimer = 0.0f;
    Step(1);
    ASSERT_TRUE(Ghost::spawner.armed);
    // Through the first second of the night the countdown is drawn anew.
    Step(61);
    ASSERT_TRUE(Ghost::spawner.armed);
    Ghost::spawner.countdown = 0.05f;
    Ref<Ghost> ghost;
    for (int frame = 0; frame < 10 && !ghost; ++frame) {
        Step(1);
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* g = dynamic_cast<Ghost*>(c.Get())) ghost = Ref<Ghost>(g);
    }
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->cell.y, 0);
    // Brought near the warehouse it heads for, to keep the flight short.
    Step(1);
    ASSERT_EQ(ghost->flightState, Ghost::APPROACH);
    const float b = static_cast<float>(world.blockSize);
    ghost->position = vec2<float>(ghost->goalPoint.x - 4.0f * b, ghost->goalPoint.y - 3.0f * b);
    for (int frame = 0; frame < 300 && !ghost->loaded; ++frame) Step(1);
    ASSERT_TRUE(ghost->loaded) << "it reached the warehouse";
    EXPECT_EQ(world.GetResourceAmount(egg), 0);
    bool thrown = false;
    for (const Ref<DynamicEntity>& item : world.dynamicObjects)
        if (item && item->resourceIndex == egg && item->hatchable) thrown = true;
    EXPECT_TRUE(thrown);
    EXPECT_EQ(ghost->flightState, Ghost::LEAVE);
    // Daylight ends it.
    world.dayPhase = 0;
    Step(2);
    EXPECT_TRUE(ghost->IsDeadOrDying());
}

}  // namespace
