// The beholder in the running game: on the generated level a sleeper in a
// dark room under the ground wakes once its cell is revealed, or once a
// dwarf comes into the room; awake, the registry's frame runs its own and
// keeps it in its hover band over the floor.
#include <gtest/gtest.h>
#include <cstdio>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/Beholder.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

class BeholderInPlayTest : public gametest::PlayingGameTest {
protected:
    // A room hollowed out of the rock, dark, its cells those of a generated
    // room, and a sleeping beholder on its floor made as the generator
    // makes it; the registry holds nothing else.
    Beholder* SleeperInADarkRoom(vec2<int>& room) {
        Load();
        Play();
        // The colony's first dwarf has come: monsters without living dwarves
        // leave.
        AIManager* board = AIManager::Instance();
        for (int frames = 0; frames < 600 && board->workers.Size() < 1; ++frames) Step(1);
        EXPECT_GE(board->workers.Size(), 1u);
        MonstersManager* monsters = MonstersManager::PeekInstance();
        EXPECT_NE(monsters, nullptr);
        if (!monsters) return nullptr;
        monsters->RemoveAllMonsters();
        monsters->creatures.clear();
        monsters->spawnerSwitch = false;
        monsters->waveSwitch = false;
        room = HollowRoom(9, 6);
        EXPECT_GE(room.x, 0);
        if (room.x < 0) return nullptr;
        World& world = *game->world;
        for (int dy = -4; dy <= 1; ++dy)
            for (int dx = -3; dx <= 5; ++dx)
                world.SetCellFlags(room.x + dx, room.y + dy, CELL_UNREVEALED | CELL_GEN_MARK);
        EXPECT_TRUE(Beholder::SpawnAt(room));
        Beholder* made = nullptr;
        for (const Ref<Creature>& c : monsters->creatures)
            if (auto* b = dynamic_cast<Beholder*>(c.Get())) made = b;
        // The view on the room, so that the registry runs its frame.
        game->CenterCameraOn(world.CellCenter(room));
        return made;
    }
};

TEST_F(BeholderInPlayTest, ASleeperWakesWhenItsCellIsRevealedAndThenHoversOverTheFloor) {
    vec2<int> room;
    Beholder* b = SleeperInADarkRoom(room);
    ASSERT_NE(b, nullptr);
    const float floorTop = static_cast<float>((room.y + 1) * game->world->blockSize);
    Step(120);
    game->CenterCameraOn(game->world->CellCenter(room));
    EXPECT_TRUE(b->dormant) << "two seconds in the dark with no dwarf in sight";
    EXPECT_EQ(b->job, AIAction::TimedAction) << "asleep, its own frame does not run";

    game->world->ClearCellFlags(room.x, room.y, CELL_UNREVEALED);
    Step(1);
    EXPECT_FALSE(b->dormant) << "revealed, it wakes";
    Step(240);
    EXPECT_FALSE(b->IsDeadOrDying());
    EXPECT_NE(b->job, AIAction::TimedAction) << "awake, its frame ran its first pause out";
    const float above = floorTop - b->position.y;
    EXPECT_GE(above, 49.0f) << "hovering over the room's floor";
    EXPECT_LE(above, 56.0f);
}

TEST_F(BeholderInPlayTest, ASleeperWakesWhenADwarfComesIntoItsDarkRoom) {
    vec2<int> room;
    Beholder* b = SleeperInADarkRoom(room);
    ASSERT_NE(b, nullptr);
    AIManager* board = AIManager::PeekInstance();
    ASSERT_NE(board, nullptr);
    ASSERT_GE(board->workers.Size(), 1u);
    Worker* dwarf = board->workers[0].Get();
    Step(2);
    ASSERT_TRUE(b->dormant);
    // A dwarf two cells off in the dark room.
    b->wakeTimer = 0.4f;
    dwarf->SetCell(room.x + 2, room.y);
    dwarf->SetJob(AIAction::None);
    dwarf->SetState(AIAction::None);
    Step(42);
    EXPECT_FALSE(b->dormant) << "the dwarf woke it";
    EXPECT_FALSE(b->IsDeadOrDying());
}

}  // namespace
