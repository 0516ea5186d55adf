// The player's direct commands in the running game: the action menu's
// select entry picks the dwarf on the HUD, an object's user is found by its
// running order, a steered dwarf digs the block it is clicked beside, using
// a shut cage lets its animal go, and a sleeping dwarf puts its tool away.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "objects/AnimalTrapEntity.h"
#include "session/ActionMenu.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

// Adds to the playing-game fixture a ready dwarf and a search for standing room. The tests hand
// commands straight to the game, the world or the dwarf, then read back the selection, job, cage
// state or tool, stepping frames only where the result needs time.
class PlayerCommandsInPlay : public gametest::PlayingGameTest {
protected:
    // Loads the level, starts play and waits for a dwarf, in that order. A fatal assertion cannot
    // be used in a function that returns a value, so a null is only recorded here and each caller
    // must stop on it with its own ASSERT_NE.
    Worker* Dwarf() {
        Load();
        Play();
        Worker* dwarf = WaitForFirstDwarf();
        EXPECT_NE(dwarf, nullptr);
        return dwarf;
    }
    // The first free cell standing on ground within the columns beside home.
    vec2<int> GroundCellNear(int from, int to) const {
        const World& world = *game->world;
        const vec2<int> home = world.trackedCell;
        // Columns are tried left to right and each is walked downwards, so the topmost surface
        // wins: with rows 1 to 9 free and row 10 blocked the answer is row 9.
        for (int dx = from; dx <= to; ++dx)
            for (int y = 1; y < world.height - 1; ++y) {
                const int x = home.x + dx;
                if (!world.IsBlocked(x, y + 1, false, false, vec2<int>())) continue;
                if (!world.IsBlocked(x, y, false, false, vec2<int>())) return vec2<int>(x, y);
                // Reached only when rows 1 and 2 are both blocked. The column is then given up, so
                // a cave further down is not taken for the surface.
                break;
            }
        // Callers must test for a negative x before using the cell.
        return vec2<int>(-1, -1);
    }
};

TEST_F(PlayerCommandsInPlay, TheSelectEntryPicksTheDwarfAndAnObjectsEntryTheDwarfAtWorkOnIt) {
    Worker* dwarf = Dwarf();
    ASSERT_NE(dwarf, nullptr);
    FastPanelDialog* hud = game->hud.Get();
    // Start with nobody selected, so that a match afterwards can only come from the menu command.
    hud->SetSelectedCreature(nullptr);
    Ref<ActionMenu> menu(new ActionMenu(dwarf->GetCell(), 0));
    ActionMenuEntry entry;
    entry.kind = ActionMenuEntry::SELECT_WORKER;
    entry.creature = dwarf;
    menu->OnCommand(entry);
    EXPECT_EQ(hud->GetSelected(), dwarf) << "the dwarf under the pointer";

    // An object whose user is the dwarf with a running order on it.
    ASSERT_FALSE(game->world->objects.empty());
    ItemEntity* object = game->world->objects.front().Get();
    hud->SetSelectedCreature(nullptr);
    game->SelectObjectUser(object);
    EXPECT_EQ(hud->GetSelected(), nullptr) << "nobody works on it yet";
    // The lookup needs both halves: an order that names the object and a job that is running. The
    // job is therefore set to digging along with the order.
    dwarf->currentOrder = new CharTask(dwarf->GetCell().x, dwarf->GetCell().y, CharTask::KIND_DIG, -1, -1, object);
    dwarf->job = AIAction::Dig;
    game->SelectObjectUser(object);
    EXPECT_EQ(hud->GetSelected(), dwarf);
    // An order that no longer runs does not count.
    hud->SetSelectedCreature(nullptr);
    // The order still points at the object and only the job changes, which shows that the order
    // alone does not make a user.
    dwarf->job = AIAction::None;
    game->SelectObjectUser(object);
    EXPECT_EQ(hud->GetSelected(), nullptr);
    dwarf->currentOrder.Reset();
}

TEST_F(PlayerCommandsInPlay, ASteeredDwarfClickedBesideABlockDigsIt) {
    Worker* dwarf = Dwarf();
    ASSERT_NE(dwarf, nullptr);
    World& world = *game->world;
    const vec2<int> at = dwarf->GetCell();
    // The ground under the dwarf's feet.
    const vec2<int> below(at.x, at.y + 1);
    ASSERT_TRUE(world.IsBlocked(below.x, below.y, false, false, vec2<int>()));
    ASSERT_EQ(world.GetCellActionCode(below, 3), 5) << "a block a dwarf can dig";
    game->SelectCreature(dwarf);
    ASSERT_EQ(game->selectedCreature.Get(), dwarf);
    // Clicks arrive in screen pixels, so the block's centre is converted first. Aiming at the
    // centre leaves room for the cut to whole pixels.
    const vec2<float> point = world.WorldToScreen(world.CellCenter(below));
    EXPECT_TRUE(game->OnWorldClick(static_cast<int>(point.x), static_cast<int>(point.y)));
    // The click itself must give the job and the order, since no frame has been stepped since.
    EXPECT_EQ(dwarf->job, AIAction::Dig);
    ASSERT_TRUE(dwarf->currentOrder);
    EXPECT_EQ(dwarf->currentOrder->cell, below);
    bool dug = false;
    // Waits at most 1800 frames and ends as soon as the cell stops blocking.
    for (int frame = 0; frame < 60 * 30 && !dug; ++frame) {
        Step(1);
        dug = !world.IsBlocked(below.x, below.y, false, false, vec2<int>());
    }
    EXPECT_TRUE(dug) << "the steered dwarf digs the block out";
}

TEST_F(PlayerCommandsInPlay, UsingAShutCageLetsItsAnimalGo) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> cell = GroundCellNear(4, 12);
    ASSERT_GE(cell.x, 0);
    const Item* type = world.FindItem(HashStringBase<32>("cage_trap"));
    ASSERT_NE(type, nullptr);
    auto* trap = dynamic_cast<AnimalTrapEntity*>(world.CreateEntity(type, cell));
    ASSERT_NE(trap, nullptr);
    // Holds a reference of the test's own, because the trap is read again after many frames.
    Ref<ItemEntity> held(trap);
    Creature* sheep = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("sheep"), &cell, 1);
    ASSERT_NE(sheep, nullptr);
    bool shut = false;
    for (int frame = 0; frame < 60 * 20 && !shut; ++frame) {
        // The sheep is put back before each frame, otherwise it could wander off before the cage
        // shuts.
        sheep->SetCell(cell.x, cell.y);
        Step(1);
        shut = trap->IsShut();
    }
    ASSERT_TRUE(shut) << "the cage closes over the sheep";
    // The cage remembers its animal by id, and 0 stands for no animal once it is open again.
    ASSERT_EQ(trap->ownerIdentifier, sheep->id);

    // Using the cell only begins the opening. The open state comes in a later frame, so it is
    // waited for, up to 600 frames.
    world.UseCell(cell.x, cell.y);
    EXPECT_EQ(trap->state, AnimalTrapEntity::STATE_OPENING);
    for (int frame = 0; frame < 60 * 10 && trap->state != AnimalTrapEntity::STATE_OPEN; ++frame) Step(1);
    EXPECT_EQ(trap->state, AnimalTrapEntity::STATE_OPEN);
    EXPECT_EQ(trap->ownerIdentifier, 0u) << "the animal is free";
    // An open cage is left as it is.
    world.UseCell(cell.x, cell.y);
    EXPECT_EQ(trap->state, AnimalTrapEntity::STATE_OPEN);
}

TEST_F(PlayerCommandsInPlay, ASleepingDwarfPutsItsToolAway) {
    Worker* dwarf = Dwarf();
    ASSERT_NE(dwarf, nullptr);
    const int pickaxe = ResourceNamed("pickaxe");
    ASSERT_GE(pickaxe, 0);
    dwarf->attachedTool = pickaxe;
    dwarf->SetState(AIAction::Sleep);
    // The hand is checked after one frame, so it may be emptied by the state change or by the
    // update that follows.
    Step(1);
    EXPECT_EQ(dwarf->attachedTool, -1) << "no tool in hand while asleep";
}


TEST_F(PlayerCommandsInPlay, PuttingAToolAwayTakesTheStopPoseOfTheWeaponAndEmptiesTheHand) {
    Worker* dwarf = Dwarf();
    ASSERT_NE(dwarf, nullptr);
    const struct {
        const char* weapon;
        int pose;
    } cases[] = {{"pistol", 68}, {"rifle", 69}, {"pickaxe", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon);
        const int weapon = ResourceNamed(c.weapon);
        ASSERT_GE(weapon, 0);
        // Each case leaves its stop pose and an empty hand behind, so animation, idle time, weapon
        // and tool are all set anew. Otherwise the rifle would start from the pistol's pose 68.
        dwarf->SetAnimationIndex(1);  // walking, no tool shown
        dwarf->idleTime = 0.0f;
        dwarf->weaponIndex = weapon;
        dwarf->attachedTool = weapon;
        dwarf->PutToolAway();
        EXPECT_EQ(dwarf->animationIndex, c.pose);
        EXPECT_EQ(dwarf->attachedTool, -1) << "the stop pose does not hand the tool back";
    }
    // Falling asleep with a gun puts it away too.
    dwarf->weaponIndex = ResourceNamed("pistol");
    dwarf->attachedTool = dwarf->weaponIndex;
    dwarf->SetState(AIAction::Sleep);
    Step(1);
    EXPECT_EQ(dwarf->attachedTool, -1);
}

}  // namespace
