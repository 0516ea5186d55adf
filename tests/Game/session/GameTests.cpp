// The Game over small test data: the main menu, level files, mana, the
// speed-scaled clock, the start kit. Its loading steps over the shipped data
// are PlayingGameTests'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGameOptions.h"
#include "DataFixtures.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"
#include "session/Game.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "session/Render.h"
#include "ui/CustomGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

// Drives a Game directly: a test sets its public fields, calls one method or Update, and reads
// back the fields and singletons that changed. Tests that call Update turn loading off first and
// choose a mode, since the mode decides which parts of a frame run. The clock, the developer
// switches, the profile hooks and the singletons are shared by the whole process. The destructor
// resets them, or one test's values would reach the next.
struct GameTest : datatest::DataTest {
    GameTest() {
        GameClock = 0.0f;
        // Picture sequences end at their first missing file.
        engine.engine.texturesNeedFiles = true;
    }
    ~GameTest() override {
        Game::ClearInstance();
        NotifyManager::ClearInstance();
        GameClock = 0.0f;
        ResetDeveloperSwitches();
        g_ProfileAccess = ProfileAccess();
        LobbyInstance::ClearInstance();
    }
};

TEST_F(GameTest, CampaignLevelFiles) {
    // Levels 5 and 9 fall back to the first level's file, while 0 has the default file.
    const std::pair<int, const char*> cases[] = {
        {1, "levels/1.xml"}, {4, "levels/4.xml"}, {5, "levels/1.xml"}, {9, "levels/1.xml"}, {0, "levels/default.xml"}};
    for (const auto& [level, file] : cases) EXPECT_EQ(Game::CampaignLevelFile(level), file) << level;
}

TEST_F(GameTest, ManaStaysWithinItsCap) {
    Game* game = new Game();
    game->maxMana = 10.0f;
    // Both ends are held: 8 + 5 = 13 is cut to the cap of 10, and 8 - 20 = -12 is raised to 0.
    const struct {
        float start, add, result;
    } cases[] = {{8.0f, 5.0f, 10.0f}, {8.0f, -20.0f, 0.0f}, {8.0f, 0.0f, 8.0f}};
    for (const auto& c : cases) {
        game->mana = c.start;
        game->AddMana(c.add);
        EXPECT_FLOAT_EQ(game->mana, c.result) << c.add;
    }
    game->multiplayer = 1;
    // In multiplayer the cap is replaced by 200, whatever was set before.
    game->UpdateMaxMana();
    EXPECT_FLOAT_EQ(game->maxMana, 200.0f);
}

TEST_F(GameTest, TheClockRunsAtGameSpeedAndPlayTimeInRealTime) {
    Game* game = new Game();
    game->loading = false;
    game->mode = GameMode::Play;
    game->selectedSpeed = 2.0f;
    // Set far above the time that passes here, so that no auto save falls into these frames.
    game->autoSaveTimer = 100.0f;
    // At speed 2 a frame of 0.05 s moves the clock by 0.1, while the play time grows by the plain
    // 0.05.
    game->Update(0.05f);
    EXPECT_NEAR(GameClock, 0.1f, 1e-6f);
    EXPECT_NEAR(game->playTime, 0.05f, 1e-6f);
    // A pause holds the clock at the 0.1 it had reached.
    game->paused = true;
    game->Update(0.05f);
    EXPECT_NEAR(GameClock, 0.1f, 1e-6f);
}

TEST_F(GameTest, EveryUpdateStartsAFrameOfThePathSearchQuota) {
    Game* game = new Game();
    game->loading = false;
    game->mode = GameMode::MainMenu;
    // Two different counts, so that the move from this frame to the last one can be seen.
    PathMaker::searchesThisFrame = 7;
    PathMaker::searchesLastFrame = 2;
    // Update hands the 7 searches over to the last frame and starts again from 0. It does so in
    // the main menu too, not just in play.
    game->Update(0.05f);
    EXPECT_EQ(PathMaker::searchesLastFrame, 7);
    EXPECT_EQ(PathMaker::searchesThisFrame, 0);
    // The fixture does not reset this static count, so the test clears it itself.
    PathMaker::searchesLastFrame = 0;
}

TEST_F(GameTest, TheAutoSaveTimerRunsOnlyInPlay) {
    Game* game = new Game();
    // The Game reads its own tuning parameters.
    Config::Instance()->autosavetime = 1.0f;
    // The hook returns a pointer, so the slot number is static and outlives the call.
    g_ProfileAccess.currentSlot = [] {
        static int32_t slot = 0;
        return &slot;
    };
    game->loading = false;
    game->autoSaveTimer = 0.5f;
    game->mode = GameMode::MainMenu;
    // A frame in the menu must leave the timer as it is.
    game->Update(0.05f);
    EXPECT_FLOAT_EQ(game->autoSaveTimer, 0.5f);
    game->mode = GameMode::Play;
    // Ten frames of 0.05 s use up the 0.5 s. The tenth saves and restarts the timer from
    // autosavetime, so it reads exactly 1.0 afterwards.
    for (int i = 0; i < 10; ++i) game->Update(0.05f);
    EXPECT_FLOAT_EQ(game->autoSaveTimer, 1.0f);
    EXPECT_EQ(Messages().back(), "Auto save.");
}

TEST_F(GameTest, AStartKitGivesOnePortalAndThreeBewareOutsideSandbox) {
    LoadTables("<resource name='mportal'/><resource name='beware' properties='beware'/>"
               "<resource name='totem' properties='totem'/><resource name='torch'/>");
    Game* game = new Game();
    game->world->parallaxName = world->parallaxName;
    CurrentWorld = world.Get();
    // The Game and CurrentWorld both point to the fixture's world, so the kit lands where the
    // amounts are read.
    game->world = world;
    game->GiveStartKit();
    EXPECT_EQ(world->GetResourceAmount(Resource("mportal")), 1);
    EXPECT_EQ(world->GetResourceAmount(Resource("beware")), 3);
    // The totem is in the resource table, so a zero here means that the kit leaves it out, not
    // that it was unknown.
    EXPECT_EQ(world->GetResourceAmount(Resource("totem")), 0);
    EXPECT_EQ(game->hud->slots[1], -1);

    // A multiplayer kit: rows whose resource is missing leave their slot -1.
    game->multiplayer = 1;
    game->GiveStartKit();
    // A slot holds the index of a resource, and -1 marks it empty.
    EXPECT_EQ(game->hud->slots[1], Resource("torch"));
    EXPECT_EQ(game->hud->slots[7], -1);
    EXPECT_EQ(game->hud->slots[3], Resource("mportal"));
    EXPECT_EQ(world->GetResourceAmount(Resource("torch")), 40);
}

TEST_F(GameTest, TheMainMenuHidesTheHudCentresTheViewAboveTheSurfaceAndPicksADirection) {
    Game* game = new Game();
    World& w = *game->world;
    w.InitGrid(60, 40);
    w.horizonRow = 20;
    w.UpdateViewport();
    // The HUD is shown first so that hiding it is a real change.
    game->hud->SetShown(true);
    game->OpenMainMenu();
    EXPECT_EQ(game->mode, GameMode::MainMenu);
    EXPECT_FALSE(game->hud->IsShown());
    // Half the view height minus the scroll is the world height at the middle of the screen. It
    // must fall on row 13, seven rows above the horizon at 20.
    EXPECT_FLOAT_EQ(w.viewSizeWorld.y * 0.5f - w.scroll.y, w.CellCenter(vec2<int>(0, 13)).y);
    // The direction is picked at random, so either one passes, but zero would leave the menu view
    // standing still.
    EXPECT_TRUE(game->menuScrollDirection == 1 || game->menuScrollDirection == -1);
    for (const int layer : {14, 92, 94}) EXPECT_TRUE(Render::Instance()->disabled[layer]) << layer;
    // Layer 15, next to a disabled one, must stay on: the menu turns off single layers and not a
    // range.
    EXPECT_FALSE(Render::Instance()->disabled[15]);
}

// A lobby whose session is in the state the test sets.
class ScriptedLobby : public Lobby {
public:
    // The Game asks for the state during its updates, so a test can change the field between two
    // of them.
    int GetNetState() const override { return state; }
    int state = 0;
};

TEST_F(GameTest, APlayingNetworkGameRaisesTheSelectedSpeedWithoutCopyingIt) {
    auto* lobby = new ScriptedLobby();
    LobbyInstance::Instance()->SetLobby(lobby);
    Game* game = new Game();
    game->loading = false;
    game->mode = GameMode::Play;
    // While a network session plays, a selected speed below 1.5 is raised to 1.5, a higher one is
    // kept, and gameSpeed is left alone. In the other cases gameSpeed takes the selected speed and
    // nothing is raised.
    const struct {
        const char* name;
        int multiplayer, state;
        float selected, speedBefore;
        float selectedAfter, speedAfter;
    } cases[] = {
        {"playing, slower", 1, Lobby::NET_STATE_PLAYING, 1.0f, 3.0f, 1.5f, 3.0f},
        {"playing, faster", 1, Lobby::NET_STATE_PLAYING, 2.0f, 3.0f, 2.0f, 3.0f},
        {"not yet playing", 1, 2, 1.0f, 3.0f, 1.0f, 1.0f},
        {"single player", 0, Lobby::NET_STATE_PLAYING, 1.0f, 3.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->multiplayer = c.multiplayer;
        lobby->state = c.state;
        game->selectedSpeed = c.selected;
        // 3 differs from every selected speed, so a copy into gameSpeed cannot go unnoticed.
        game->gameSpeed = c.speedBefore;
        game->Update(0.02f);
        EXPECT_FLOAT_EQ(game->selectedSpeed, c.selectedAfter);
        EXPECT_FLOAT_EQ(game->gameSpeed, c.speedAfter);
    }
}

// Without a drag the scroll's fling slows by 2.5 × t a frame, t the real
// frame time, and stops once its squared length is 2 or less.
TEST_F(GameTest, TheScrollFlingDecaysAndStops) {
    Game* game = new Game();
    game->loading = false;
    game->mode = GameMode::Play;
    engine.engine.frameDelta = 0.1f;
    // With t = 0.1 the factor is 1 - 2.5 × 0.1 = 0.75. (1, 1) has a squared length of exactly 2
    // and stops at once; (1, 1.1) has 2.21 and slows to (0.75, 0.825); (-4, 0) slows to (-3, 0),
    // so the sign is kept.
    const struct {
        vec2<float> before, after;
    } cases[] = {{{1.0f, 1.0f}, {0.0f, 0.0f}}, {{1.0f, 1.1f}, {0.75f, 0.825f}}, {{-4.0f, 0.0f}, {-3.0f, 0.0f}}};
    for (const auto& c : cases) {
        game->scrollVelocity = c.before;
        game->Update(0.1f);
        EXPECT_NEAR(game->scrollVelocity.x, c.after.x, 1e-5f) << c.before.x << ", " << c.before.y;
        EXPECT_NEAR(game->scrollVelocity.y, c.after.y, 1e-5f) << c.before.x << ", " << c.before.y;
    }
}

// Each time the bird leaves the level's width it turns and waits 5 to 25 s.
TEST_F(GameTest, TheBirdTurnsAndWaitsAtEachEdge) {
    Game* game = new Game();
    game->loading = false;
    game->mode = GameMode::Play;
    World& w = *game->world;
    w.InitGrid(10, 30);
    w.horizonRow = 20;
    game->bird = new SpineAnimationEntity(nullptr);
    game->birdSpeed = 400.0f;
    // A fixed seed makes the random waits and heights the same on each run.
    SeedRandom(5489u);
    const float width = static_cast<float>(w.width * w.blockSize);
    int turns = 0;
    float lastSpeed = game->birdSpeed;
    // The frame limit ends the loop if the bird stops turning; the count of turns after it then
    // fails.
    for (int frame = 0; frame < 20000 && turns < 12; ++frame) {
        game->Update(0.05f);
        // A turn is noticed by the change of speed. With the speed unchanged the bird has either
        // finished waiting or is still outside the level; it must not wait in view.
        if (game->birdSpeed == lastSpeed) {
            EXPECT_TRUE(game->birdWait <= 0.0f || game->birdPos.x < 0.0f || game->birdPos.x > width);
            continue;
        }
        ++turns;
        lastSpeed = game->birdSpeed;
        EXPECT_GE(game->birdWait, 5.0f);
        EXPECT_LT(game->birdWait, 25.0f);
        EXPECT_EQ(game->birdPos.y, 0.0f) << "a new height is chosen next";
        // While it waits it does not move.
        const float x = game->birdPos.x;
        // One more frame during the wait: x holds still, while the height goes from 0 to a new
        // positive value. The wait is at least 5 s, so this frame cannot bring another turn.
        game->Update(0.05f);
        EXPECT_EQ(game->birdPos.x, x);
        EXPECT_GT(game->birdPos.y, 0.0f);
    }
    EXPECT_EQ(turns, 12);
}

TEST_F(GameTest, ANewMapReadsTheCampaignLevelFileOfItsNumber) {
    Game* game = new Game();
    const std::pair<int, const char*> cases[] = {{4, "levels/4.xml"}, {5, "levels/1.xml"}, {0, "levels/default.xml"}};
    // One Game serves all the cases, so each later map also replaces one that was already loaded.
    for (const auto& [level, file] : cases) {
        game->levelNumber = level;
        // The last level's quick slots and armed resource go with it.
        game->hud->slots[2] = 0;
        // 0 is a valid resource index, so it counts as armed; only -1 means none.
        game->hud->armed = 0;
        game->NewMap(false, false);
        EXPECT_EQ(game->hud->slots[2], -1);
        EXPECT_EQ(game->hud->armed, -1);
        // The chosen file is read back from LevelConfig, which keeps the path it loaded.
        EXPECT_EQ(LevelConfig::Instance()->path, file) << level;
        EXPECT_FLOAT_EQ(game->mana, game->maxMana);
        EXPECT_EQ(game->multiplayer, 0);
    }
}

TEST_F(GameTest, ACustomGameReadsTheUndergroundLevelOnlyForThatPlanet) {
    Game* game = new Game();
    const std::pair<const char*, const char*> cases[] = {{"underground", "levels/4.xml"},
                                                         {"desert", "levels/default.xml"}};
    for (const auto& [planet, file] : cases) {
        SCOPED_TRACE(planet);
        // The mode and the pause are set to what the start must change; otherwise the checks for
        // Play and not paused could pass by themselves.
        game->mode = GameMode::CustomGame;
        game->paused = true;
        // The 1, 1 and 4 come back below as techMode, ruleMode and difficulty in the level's
        // header.
        game->StartCustomGame(testsupport::CustomGameOptions(planet, "small", "dry", 1, 1, 4), 0);
        const LevelConfig* level = LevelConfig::Instance();
        EXPECT_EQ(level->path, file);
        // The lines below read through the header, so the test has to stop here if there is none.
        ASSERT_NE(level->header.Get(), nullptr);
        EXPECT_EQ(level->header->singleLevel, 1);
        EXPECT_EQ(level->header->techMode, 1);
        EXPECT_EQ(level->header->ruleMode, 1);
        EXPECT_EQ(level->header->difficulty, 4);
        // The level keeps the planet as a hash, while its header keeps the name itself.
        EXPECT_EQ(level->planetType.hash, HashStringBase<32>(planet).hash);
        EXPECT_EQ(level->header->planetName, planet);
        EXPECT_EQ(level->header->sizeName, "small");
        EXPECT_EQ(level->header->humidityName, "dry");
        EXPECT_EQ(game->mode, GameMode::Play);
        EXPECT_FALSE(game->paused);
        EXPECT_TRUE(game->hud->IsShown());
    }
}

// A level gets a fresh Effecter; the one made with the Game is let go, not
// kept beside it.
TEST_F(GameTest, ANewMapReplacesTheEffecterAndLetsTheOldOneGo) {
    Game* game = new Game();
    // This reference keeps the first Effecter alive past the change. Its address cannot be used
    // again for the new one, so comparing the pointers is sound.
    Ref<Effecter> first(Effecter::PeekInstance());
    ASSERT_NE(first.Get(), nullptr);
    game->NewMap(false, false);
    EXPECT_NE(Effecter::PeekInstance(), first.Get());
    EXPECT_EQ(first->GetReferenceCount(), 1) << "only this test still holds it";
}

TEST_F(GameTest, AMultiplayerLevelStartsWithAThirdOfItsManaAndNoMoney) {
    LoadTables("<resource name='gold' properties='money'/>");
    Game* game = new Game();
    game->world = world;
    CurrentWorld = world.Get();
    // Some gold is handed out first, so that the zero at the end shows it was taken away.
    world->ChangeResourceAmount(Resource("gold"), 50, true);
    // The test never sets multiplayer; InitLevel does so itself. The cap of 200 must be in place
    // before the mana is set, because the mana is a third of it, about 66.7.
    game->InitLevel(false);
    EXPECT_EQ(game->multiplayer, 1);
    EXPECT_FLOAT_EQ(game->maxMana, 200.0f);
    EXPECT_FLOAT_EQ(game->mana, 200.0f / 3.0f);
    EXPECT_EQ(world->GetResourceAmount(Resource("gold")), 0);
}

// The hooks are lambdas that capture nothing, so the list and the counter they use live outside
// the test.
std::vector<uint32_t> profileKinds;
int profileLoads = 0;

TEST_F(GameTest, TheProfileStepFillsOnlyAnEmptyAnimalListWithTheDefaults) {
    profileLoads = 0;
    g_ProfileAccess.load = [] { ++profileLoads; };
    g_ProfileAccess.farmAnimalKinds = [] { return &profileKinds; };
    const uint32_t chicken = HashStringBase<32>("chicken").hash;
    const uint32_t sheep = HashStringBase<32>("sheep").hash;
    const uint32_t yak = HashStringBase<32>("yak").hash;
    Game* game = new Game();
    // An empty list gets all three default kinds. A list that already holds one kind is left as it
    // is and not filled up.
    const struct {
        std::vector<uint32_t> before, after;
    } cases[] = {{{}, {chicken, sheep, yak}}, {{yak}, {yak}}};
    for (const auto& c : cases) {
        profileKinds = c.before;
        // Running the step moves loadingStep on to 10, so each case sets it back to 9.
        game->loadingStep = 9;
        game->RunLoadingStep();
        EXPECT_EQ(profileKinds, c.after);
    }
    // The profile is loaded in both cases, whether or not its list then needs the defaults.
    EXPECT_EQ(profileLoads, 2);
    EXPECT_EQ(game->loadingStep, 10);

    // Without the program's profile the steps do nothing.
    g_ProfileAccess = ProfileAccess();
    // Nothing is compared here: the check is that both calls return with no hooks set.
    game->LoadProfile();
    game->SaveProfile();
}

}  // namespace
