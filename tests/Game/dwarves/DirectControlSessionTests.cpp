// A dwarf steered through the real game frame (1/60 s) on the generated
// level: the selection and what refuses it, the release of a dead dwarf,
// the mana a network game charges, and the steering from drags and keys.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "creatures/PathContainer.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/StringHelpers.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutText.h"
#include "net/Lobby.h"
#include "objects/PyramidSpawnerEntity.h"
#include "ui/FastPanelDialog.h"

namespace {

// A lobby whose session is in the state the test sets.
class StateLobby : public Lobby {
public:
    // Stands in for a live connection: the state is a plain field, so the lobby reports whatever
    // the test puts there, and NET_STATE_PLAYING when nothing is set.
    int GetNetState() const override { return state; }
    int state = NET_STATE_PLAYING;
};

class DirectControlSessionTest : public gametest::PlayingGameTest {
protected:
    // The key table and the dwarves' board are singletons that outlive a test, so a held key or a
    // leftover dwarf would act in the next one. PeekInstance may give null, and then there is no
    // board to empty. This body runs before the base fixture's own destructor.
    ~DirectControlSessionTest() override {
        for (int& key : engInput::Instance()->keys) key = 0;
        if (AIManager* board = AIManager::PeekInstance()) {
            board->candidates.clear();
            board->workers.clear();
            board->orders.clear();
        }
    }
    // In play with a dwarf standing at home.
    Worker* StartWithDwarf() {
        // The level has to be loaded and in play first, because the dwarf is created at the
        // world's tracked cell. The 30 frames after it are half a second of game time. The local
        // reference ends with the method, so the returned raw pointer is good only while the game
        // itself holds the dwarf. Callers test it for null, since ASSERT cannot be used in a
        // method that returns a value.
        Load();
        Play();
        Ref<Worker> dwarf(AIManager::Instance()->CreateWorker("worker", game->world->trackedCell));
        EXPECT_TRUE(dwarf);
        Step(30);
        return dwarf.Get();
    }
    // Gives the text of the first help item whose text object is an engLayoutText, or an empty
    // string when there is none. The text is narrowed so that it can be compared with a UTF-8
    // string.
    static std::string HintText() {
        const std::vector<Ref<HelpItem>>& items = Helper::Instance()->items;
        for (const Ref<HelpItem>& item : items)
            if (auto* text = dynamic_cast<engLayoutText*>(item->textObject)) return testsupport::Narrow(text->GetText());
        return "";
    }
};

TEST_F(DirectControlSessionTest, SelectingGivesControlAndSelectingNoneGivesTheHudThePreviousDwarf) {
    Worker* dwarf = StartWithDwarf();
    ASSERT_NE(dwarf, nullptr);
    ASSERT_TRUE(game->hud);
    // One point at the dwarf's own cell makes the path non-empty, otherwise the check that
    // selecting clears it would pass without any clearing.
    dwarf->path->points.push_back(Ref<PathPoint>(new PathPoint(dwarf->cell.x, dwarf->cell.y)));
    game->SelectCreature(dwarf);
    EXPECT_EQ(game->selectedCreature.Get(), static_cast<IEnemyBase*>(dwarf));
    EXPECT_EQ(dwarf->directControl, 1);
    EXPECT_TRUE(dwarf->path->points.empty()) << "a new creature's path is cleared";

    // The HUD's selection is emptied first. The dwarf found there afterwards can then have come
    // only from the deselection.
    game->hud->selected.Reset();
    game->SelectCreature(nullptr);
    EXPECT_EQ(game->selectedCreature.Get(), nullptr);
    EXPECT_EQ(dwarf->directControl, 0);
    EXPECT_EQ(game->hud->GetSelected(), static_cast<AI*>(dwarf));
}

TEST_F(DirectControlSessionTest, ADwarfInAMagicPyramidIsRefused) {
    Worker* dwarf = StartWithDwarf();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    // A negative index means the level's block table has no such type, and writing it into the
    // cells would build nothing.
    const int pyramid = w.FindBlockTypeIndex(HashStringBase<32>("pyramid"));
    ASSERT_GE(pyramid, 0);
    // The ground under the dwarf becomes a pyramid's mass.
    const vec2<int> corner(dwarf->cell.x - 3, dwarf->cell.y + 1);
    // Seven columns centred on the dwarf and three rows from the cell below its feet: for a dwarf
    // at (10, 5) these are columns 7 to 13 and rows 6 to 8. The treasury is then given the same
    // corner and size.
    for (int y = corner.y; y < corner.y + 3; ++y)
        for (int x = corner.x; x < corner.x + 7; ++x) w.CellAt(x, y)->fg = static_cast<int16_t>(pyramid);
    Ref<PyramidSpawnerEntity> spawner = new PyramidSpawnerEntity(nullptr);
    spawner->SetTreasury(3, corner.x, corner.y, 7, 3);
    // Makes sure that the refusal below has the pyramid as its cause and not a badly placed
    // rectangle.
    ASSERT_TRUE(PyramidSpawnerEntity::IsInPyramid(dwarf->cell));

    game->SelectCreature(dwarf);
    EXPECT_EQ(game->selectedCreature.Get(), nullptr);
    EXPECT_EQ(dwarf->directControl, 0);
    // The refusal is not silent: the player gets a hint, compared here in the language that is
    // loaded.
    EXPECT_EQ(HintText(), LocalizeUtf8("NoMagicPyramide"));
}

TEST_F(DirectControlSessionTest, ADeadDwarfIsReleasedTheNextFrame) {
    Worker* dwarf = StartWithDwarf();
    ASSERT_NE(dwarf, nullptr);
    game->SelectCreature(dwarf);
    // The HUD holds its own reference besides the game's selection, so both have to be filled for
    // the test to show that both are let go.
    game->hud->selected = Ref<AI>(dwarf);
    // The flag is set directly, without any damage, so it is the next frame's update that has to
    // notice it.
    dwarf->dead = 1;
    Step(1);
    EXPECT_EQ(game->selectedCreature.Get(), nullptr);
    EXPECT_EQ(game->hud->GetSelected(), nullptr) << "the HUD keeps no dead dwarf";
}

TEST_F(DirectControlSessionTest, ANetworkGameChargesManaAndEndsControlAtNone) {
    Worker* dwarf = StartWithDwarf();
    ASSERT_NE(dwarf, nullptr);
    // The lobby reports the playing state by default. Together with the multiplayer flag this
    // makes IsNetworkGame true, which the mana charge depends on.
    auto* lobby = new StateLobby();
    LobbyInstance::Instance()->SetLobby(lobby);
    game->multiplayer = 1;
    ASSERT_TRUE(game->IsNetworkGame());
    game->maxMana = 100.0f;
    // Steering costs 0.3 mana a second here: 60 frames of 1/60 s take 10.0 down to 9.7, about
    // 0.005 a frame. The tolerance covers the rounding of 60 small subtractions.
    game->mana = 10.0f;
    // No mana comes back within the second.
    game->manaTimer = 1000.0f;
    game->SelectCreature(dwarf);
    Step(60);
    EXPECT_NEAR(game->mana, 10.0f - 0.3f, 1e-3f);
    EXPECT_EQ(game->selectedCreature.Get(), static_cast<IEnemyBase*>(dwarf));

    // With nothing left to pay, one frame is enough to end the control, and the dwarf's own flag
    // has to fall together with the selection.
    game->mana = 0.0f;
    Step(1);
    EXPECT_EQ(game->selectedCreature.Get(), nullptr);
    EXPECT_EQ(dwarf->directControl, 0);
    // Puts the game back to single player before the fixture takes it down.
    game->multiplayer = 0;
}

TEST_F(DirectControlSessionTest, ADragOfMoreThanFiftyPixelsSteers) {
    Worker* dwarf = StartWithDwarf();
    ASSERT_NE(dwarf, nullptr);
    game->SelectCreature(dwarf);
    // The limit is strict: 50 pixels do nothing and 51 steer, with the sign of the drag giving the
    // direction. The same dwarf goes through all the cases, so the one that expects no walking has
    // to come first.
    const struct {
        const char* name;
        vec2<int> drag;
        int steered;
    } cases[] = {{"50 px right", {50, 0}, 0}, {"51 px right", {51, 0}, 1}, {"51 px left", {-51, 0}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->dragging = true;
        game->pressPoint = vec2<int>(400, 300);
        // The drag is the difference between the two points, so the press point itself can lie
        // anywhere: 400 to 451 is a drag of 51 to the right.
        game->lastDragPoint = vec2<int>(400 + c.drag.x, 300 + c.drag.y);
        Step(1);
        EXPECT_EQ(dwarf->lastInput.x, c.steered);
        EXPECT_EQ(dwarf->state == AIAction::Walk, c.steered != 0);
    }
    game->dragging = false;
}

TEST_F(DirectControlSessionTest, SpaceJumpsTheWayTheDwarfFaces) {
    Worker* dwarf = StartWithDwarf();
    ASSERT_NE(dwarf, nullptr);
    // In mid-air a jump is refused, so the dwarf must have reached the ground during the frames
    // stepped at the start.
    ASSERT_TRUE(dwarf->landed);
    game->SelectCreature(dwarf);
    // No side key is held, so the facing is what decides the direction of the jump.
    dwarf->facing = 1;
    // The key is down for exactly one frame and released before the checks, so it cannot start a
    // second jump.
    engInput::Instance()->keys[' '] = 1;
    Step(1);
    engInput::Instance()->keys[' '] = 0;
    EXPECT_EQ(dwarf->state, AIAction::JumpUpAcross);
    EXPECT_EQ(dwarf->jumpDirection, 1);
    // The y axis points down, so a negative launch speed goes up.
    EXPECT_NEAR(dwarf->launch.y, -275.52f, 1e-3f);
}

}  // namespace
