// Game services: the network role, siege mode, which cells the local player
// may work, camera glides, the screen covers, the match prize, and the signs
// that arrive from the peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionFixtures.h"
#include "data/LevelConfig.h"
#include "framework/ui/engLayout.h"
#include "net/NetworkHelper.h"
#include "framework/core/StringHelpers.h"
#include "objects/SignEntity.h"
#include "ui/EndNetGameDialog.h"
#include "ui/FastPanelDialog.h"

namespace {

using sessiontest::SessionTest;

// Checks the services a Game offers during a session, each test on its own small state built from
// the shared session fixture. Tests that use both load their blocks, resources and map before
// MakeGame, and a test lobby installed afterwards supplies the network role. Calls on the game are
// judged by what they change elsewhere: the world, the HUD layout, the event list or the lobby.
// The match globals outlive a test, so the destructor puts them back for the next one.
class GameServicesTest : public SessionTest {
protected:
    ~GameServicesTest() override {
        MatchType = MATCH_NONE;
        MatchOver = 0;
    }
    // The lookup goes through the game's HUD, so MakeGame must have run first.
    engLayoutObject* Hud(const char* name) { return game->hud->GetLayout()->FindObject(name); }
};

TEST_F(GameServicesTest, TheNetworkRoleNeedsAPlayingSession) {
    MakeGame();
    EXPECT_FALSE(game->IsNetworkGame());
    // The multiplayer flag alone gives no role; the lobby must also report a session in play.
    game->multiplayer = 1;
    EXPECT_FALSE(game->IsNetworkGame()) << "the offline lobby never plays";
    nettest::TestLobby* lobby = nettest::InstallPlayingLobby(true);
    EXPECT_TRUE(game->IsNetworkGame());
    EXPECT_TRUE(game->IsNetworkServer());
    EXPECT_FALSE(game->IsNetworkClient());
    // The same lobby is changed in place, which shows that the role is read from it on each call
    // and not kept from the first answer.
    lobby->server = false;
    EXPECT_TRUE(game->IsNetworkClient());
    // Once the lobby leaves the playing state the client role goes too, although the multiplayer
    // flag and the server field have not changed.
    lobby->state = 3;
    EXPECT_FALSE(game->IsNetworkGame());
    EXPECT_FALSE(game->IsNetworkClient());
}

TEST_F(GameServicesTest, WhichCellsTheLocalPlayerMayWork) {
    LoadFixtureBlocks();
    Map({"....", "...."});
    // 0x09 is 8 + 1. The extra bit checks that the owner is masked before it is compared: 9 & 7
    // gives 1.
    world->CellAt(1, 0)->owner = 0x09;  // player 1 in the low three bits
    MakeGame();
    // Cells beyond the 4 by 2 map: left, above, right, below and far away. Single play refuses
    // none of them.
    const vec2<int> outside[] = {{-1, 0}, {0, -1}, {4, 1}, {0, 2}, {100, 100}};
    for (const vec2<int>& cell : outside) EXPECT_TRUE(game->IsCellAccessible(cell)) << "single play";

    game->multiplayer = 1;
    nettest::TestLobby* lobby = nettest::InstallPlayingLobby(false, 0);
    // The owner is looked up at y × 4 + x. So (-3, 1) gives 1, which is cell (1, 0) of player 1,
    // while (-1, 0) gives -1 and (0, 2) gives 8, both outside the eight cells. An index outside
    // the map counts as player 0's: open to own index 0, closed to 1.
    const struct {
        int own;
        vec2<int> cell;
        bool accessible;
    } cases[] = {
        {0, {-1, 0}, true}, {1, {-1, 0}, false}, {1, {0, 2}, false}, {0, {0, 0}, true},
        {1, {1, 0}, true},  {0, {1, 0}, false},
        // The linear index decides: (5, 0) is cell (1, 1).
        {0, {5, 0}, true},  {1, {-3, 1}, true},
    };
    for (const auto& c : cases) {
        lobby->ownIndex = c.own;
        EXPECT_EQ(game->IsCellAccessible(c.cell), c.accessible) << c.own << " " << c.cell.x << "," << c.cell.y;
    }
}

TEST_F(GameServicesTest, EachSiegePostsAFiveSecondEventAndSetsTheHint) {
    MakeGame();
    game->SetSiegeMode(1);
    // The mode is already 1, but the repeated call must still post its own event.
    game->SetSiegeMode(1);
    EventsManager* events = EventsManager::Instance();
    ASSERT_EQ(events->events.size(), 2u);
    EXPECT_EQ(events->events[1]->kind, INFO_EVENT_SIEGE);
    EXPECT_EQ(game->siegeMode, 1);
    EXPECT_EQ(game->hud->hintTexts["siege_mode"], LocalizeWide("SiegeModeEnabled"));
    // This update uses up the whole five seconds and still leaves both events listed. They go on
    // the next update, even one of zero length.
    events->Update(5.0f);
    EXPECT_EQ(events->events.size(), 2u);
    events->Update(0.0f);
    EXPECT_TRUE(events->events.empty()) << "gone at the first update 5 s after";

    // Switching the mode off posts no event, so the list stays empty.
    game->SetSiegeMode(0);
    EXPECT_EQ(game->siegeMode, 0);
    EXPECT_TRUE(events->events.empty());
    game->SetSiegeMode(7);
    EXPECT_EQ(game->siegeMode, 7);
    EXPECT_EQ(game->hud->hintTexts["siege_mode"], L"") << "any other value clears the hint";
}

TEST_F(GameServicesTest, CameraMovesGlideOverAFifthOfASecond) {
    LoadFixtureBlocks();
    // 80 by 50 cells of 40 units make 3200 by 2000, well over the 800 by 600 view, so there is
    // room to scroll.
    std::vector<std::string> rows(50, std::string(80, '.'));
    Map(rows);
    MakeGame();
    world->viewSizeWorld = vec2<float>(800.0f, 600.0f);
    world->viewportSize = vec2<int>(800, 600);
    // Scroll is the negated position of the view's corner: -400 shows 400 to 1200 across and 400
    // to 1000 down. Cell (15, 15) has its centre at 15.5 × 40 = 620 and so lies inside.
    world->SetScroll(-400.0f, -400.0f);
    const vec2<float> start = world->scroll;

    game->CenterCameraOnCell(vec2<int>(15, 15), false);  // in view
    EXPECT_EQ(world->scroll, start);
    EXPECT_EQ(game->cameraOffsetAnimation.GetPosition(), vec2<float>(0.0f, 0.0f));

    // With true the camera centres even on a cell already in view; with false, as above, it stays
    // where it is.
    game->CenterCameraOnCell(vec2<int>(15, 15), true);
    const vec2<float> moved = world->scroll;
    EXPECT_EQ(moved, vec2<float>(400.0f - 620.0f, 300.0f - 620.0f)) << "the logic sees the new view at once";
    // The offset starts as old view minus new view: -400 + 220 = -180 and -400 + 320 = -80. Scroll
    // plus offset therefore begins at the old view and reaches the new one as the offset runs down
    // to zero.
    EXPECT_EQ(game->cameraOffsetAnimation.GetPosition(), vec2<float>(start.x - moved.x, start.y - moved.y));
    game->cameraOffsetAnimation.UpdateAnimations(0.1f);
    const vec2<float> half = game->cameraOffsetAnimation.GetPosition();
    EXPECT_GT(std::abs(half.x), 0.0f);
    EXPECT_LT(std::abs(half.x), std::abs(start.x - moved.x));
    game->cameraOffsetAnimation.UpdateAnimations(0.1f);
    EXPECT_EQ(game->cameraOffsetAnimation.GetPosition(), vec2<float>(0.0f, 0.0f));

    // Near the corner the World clamps: the glide ends at the clamped view.
    game->CenterCameraOnCell(vec2<int>(0, 0), true);
    // Centring on (0, 0) would need a scroll of 400 - 20 = 380 and 300 - 20 = 280, which the World
    // cuts to zero. The offset must be taken from the cut value, or the glide would start with a
    // jump.
    const vec2<float> clamped = world->scroll;
    EXPECT_EQ(clamped, vec2<float>(0.0f, 0.0f));
    EXPECT_EQ(game->cameraOffsetAnimation.GetPosition(), vec2<float>(moved.x - clamped.x, moved.y - clamped.y));
    // 0.3 s is longer than the glide, so this also checks that the offset stops at zero and does
    // not run past it.
    game->cameraOffsetAnimation.UpdateAnimations(0.3f);
    EXPECT_EQ(game->cameraOffsetAnimation.GetPosition(), vec2<float>(0.0f, 0.0f));
}

TEST_F(GameServicesTest, TheBlackScreenFadesOrHidesAtOnce) {
    MakeGame();
    engLayout* layout = game->hud->GetLayout();
    engLayoutObject* black = Hud("black_screen");
    game->FadeFromBlack(0.0f, 2.0f);
    EXPECT_TRUE(black->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_FLOAT_EQ(black->GetAlpha(), 1.0f);
    layout->Update(1.0f);
    // Halfway through the fade only a wide range is checked, so the exact shape of the curve is
    // left free.
    EXPECT_GT(black->GetAlpha(), 0.1f);
    EXPECT_LT(black->GetAlpha(), 0.9f);
    layout->Update(1.0f);
    EXPECT_NEAR(black->GetAlpha(), 0.0f, 1e-3f);

    // With no duration the cover is hidden inside the call, without waiting for a layout update.
    game->FadeFromBlack(0.0f, 0.0f);
    EXPECT_FALSE(black->GetFlag(engLayoutObject::FLAG_VISIBLE));

    game->FadeToBlack();
    // The cover is made visible before it has any alpha, so the fade can run from clear to opaque.
    EXPECT_TRUE(black->GetFlag(engLayoutObject::FLAG_VISIBLE));
    layout->Update(1.0f);
    EXPECT_NEAR(black->GetAlpha(), 0.0f, 1e-3f) << "a second of delay";
    layout->Update(4.0f);
    EXPECT_NEAR(black->GetAlpha(), 1.0f, 1e-3f);

    game->FadeScreen(true);
    EXPECT_TRUE(Hud("fade_screen")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    game->FadeScreen(false);
    EXPECT_FALSE(Hud("fade_screen")->GetFlag(engLayoutObject::FLAG_VISIBLE));
}

TEST_F(GameServicesTest, TakingThePrizeSetsTheTimersAndGivesTheServersAwards) {
    LoadTables("<resource name='gem'/><resource name='crown'/>");
    LoadFixtureBlocks();
    Map({"....", "...."});
    MakeGame();
    LevelAward common;
    common.resources = {"gem"};
    common.count = 3;
    LevelAward winner;
    winner.resources = {"crown"};
    winner.count = 1;
    winner.winner = true;
    // The last award is empty and must add nothing to what is given.
    LevelConfig::Instance()->awards = {common, winner, LevelAward()};

    const struct {
        int match;
        float timer;
    } cases[] = {{1, 300.0f}, {2, -1.0f}, {3, -1.0f}, {0, 600.0f}};
    // A case that ends the match leaves the mode at EndNetGame, so each case goes back to Play
    // first.
    for (const auto& c : cases) {
        MatchType = c.match;
        MatchOver = 0;
        game->mode = GameMode::Play;
        game->OnPrizeTaken(vec2<float>(60.0f, 20.0f));
        const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
        EXPECT_EQ(lobby->returnCountdown, c.timer) << c.match;
        EXPECT_EQ(lobby->countdownLength, c.timer) << c.match;
        // Match types 0 and 2 end with the prize; type 1 plays on until its
        // countdown.
        const bool ends = c.match == 0 || c.match == 2;
        EXPECT_EQ(game->mode, ends ? GameMode::EndNetGame : GameMode::Play) << c.match;
        EXPECT_EQ(game->endNetGameDialog != nullptr, ends) << c.match;
        if (game->endNetGameDialog) game->endNetGameDialog->Hide();
        // Dropping the dialog lets the next case's null check see only what that case opened.
        game->endNetGameDialog.Reset();
    }
    EXPECT_TRUE(world->dynamicObjects.empty()) << "only the server gives awards";

    game->multiplayer = 1;
    game->mode = GameMode::Play;
    nettest::InstallPlayingLobby(true);
    MatchType = 1;
    game->OnPrizeTaken(vec2<float>(60.0f, 20.0f));
    EXPECT_EQ(world->dynamicObjects.size(), 3u) << "three gems; the winner's crown is not given here";
    EXPECT_EQ(game->mode, GameMode::Play) << "no end dialog in a competitive match";
}

TEST_F(GameServicesTest, ASignFromThePeerIsCutAndCannotCarryMarkup) {
    LoadFixtureBlocks();
    PutFile("data/items.xml", "<items><item name='board' properties='sign'/></items>");
    world->LoadItems("data/items.xml");
    Map({"....", "...."});
    MakeGame();
    // Angle brackets turn into the similar single quotes U+2039 and U+203A, so the text still
    // reads well but holds no tag. In the last case 1 + 2 × 499 makes 999 bytes; one more
    // character would make 1001, past the limit of 1000.
    const struct {
        std::wstring sent, shown;
    } cases[] = {
        {L"Hello", L"Hello"},
        {L"<red>boo</red>", L"\u2039red\u203Aboo\u2039/red\u203A"},
        // The byte limit lets 1000 through; the sign keeps what a save holds.
        {std::wstring(1500, L'a'), std::wstring(999, L'a')},
        // Two-byte characters are never split: 499 of them, then nothing.
        {L"x" + std::wstring(600, L'\u00e9'), L"x" + std::wstring(499, L'\u00e9')},
    };
    for (const auto& c : cases) {
        game->CreateSignAt(vec2<int>(2, 0), c.sent);
        // The cast shows that an item with the sign property is created as a SignEntity.
        auto* sign = dynamic_cast<SignEntity*>(world->objects.back().Get());
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->text, c.shown);
    }
    // All the cases put their sign on this one cell, and a single call must mark every one of them
    // removed.
    game->RemoveSignsAt(vec2<int>(2, 0));
    for (const Ref<ItemEntity>& object : world->objects) EXPECT_TRUE(object->removed);
}

TEST_F(GameServicesTest, VariantGroupsShareABorderParent) {
    // Border blocks are named child then parent, as in middle_leftgate; childs are named parent,
    // underscore, child, as in bark_trunk.
    LoadBlocks("<block name='gate'><border><block name='middle_left'/><block name='middle_right'/></border></block>"
               "<block name='bark'><childs><block name='trunk'/><block name='rough'/></childs></block>");
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"middle_leftgate", "middle_rightgate", true},
        {"gate", "middle_leftgate", true},
        {"bark_trunk", "bark_rough", false},
        {"middle_leftgate", "bark_trunk", false},
    };
    // The border's parent belongs to its own group, but two childs of one parent do not form a
    // group.
    for (const auto& c : cases) EXPECT_EQ(Game::SameVariantGroup(Block(c.a), Block(c.b)), c.same) << c.a << c.b;
    EXPECT_FALSE(Game::SameVariantGroup(Block("gate"), nullptr));
}

}  // namespace
