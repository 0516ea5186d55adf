// How the Game moves between play, its dialogs and the main menu: the mode
// table of dialog answers, the openers with their guards, the dialogs that
// replace each other, completed quests one at a time, the level callbacks
// and hiring.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ButtonIds.h"
#include "DataFixtures.h"
#include "LobbyFixtures.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/NameHash.h"
#include "framework/core/SharedNames.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/ui/DialogManager.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/GameDialogs.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "session/Sounds.h"
#include "ui/CharInvDialog.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/CustomGameDialog.h"
#include "ui/DiaryDialog.h"
#include "ui/EndNetGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/LevelUpDialog.h"
#include "ui/MenuGameDialog.h"
#include "ui/MultiplayerSettingsDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/PortalPassingDialog.h"
#include "ui/RecipeDialog.h"
#include "ui/RecruitDialog.h"
#include "ui/SelectSlotDialog.h"
#include "ui/SignDialog.h"
#include "ui/StartDialog.h"
#include "ui/TaskCompleteDialog.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

using namespace buttonid;
// An answer is an int, so the hash of the button's name is cast to one to be compared with what
// the game menu returns.
constexpr int QUIT = static_cast<int>(NameHash("quit"));

// A dialog of the given kind that answers once, at its next update.
template <class T>
class Answering : public T {
public:
    // The answer comes first; whatever follows is passed on unchanged to the constructor of the
    // real dialog, so each kind keeps its own arguments.
    template <class... A>
    explicit Answering(int answer_, A&&... arguments) : T(std::forward<A>(arguments)...), answer(answer_) {}
    // Replaces the dialog's own Update, so none of its input or timing runs here. The answer is
    // handed out once and then becomes 0, which stands for no answer; without that a dialog that
    // stays open, such as the main menu, would answer again in each frame.
    int Update(float) override {
        const int given = answer;
        answer = 0;
        return given;
    }
    int answer;
};

// The recipe card as its openers make it.
struct GameFlowRecipeCard : RecipeDialog {
    // Fixes the layout name, so that Put can make the card without further arguments.
    GameFlowRecipeCard() : RecipeDialog("mess_recipe_new") {}
};

// Installs an answering dialog into the slot, opened from the mode.
template <class T, class S, class... A>
T* Put(Ref<S>& slot, int answer, int openedFrom, A&&... arguments) {
    // Fills the slot directly instead of going through the game's opener, so neither the mode nor
    // the pause changes and the caller has to set them. The slot keeps the dialog; the returned
    // pointer is good only as long as the slot or another Ref holds it.
    auto* dialog = new Answering<T>(answer, std::forward<A>(arguments)...);
    slot = dialog;
    dialog->Open();
    // The mode that many answers lead back to: options installed with GameMenu here and cancelled
    // leave the game in GameMenu.
    dialog->userValue = openedFrom;
    return dialog;
}

// A lobby that writes down what the game asks of it.
class RecordingLobby : public Lobby {
public:
    // Each override notes a short text in place of doing the work, in the order of the calls, so a
    // test can compare the whole list and also catch a call that should not have happened.
    void Leave() override { calls.push_back("Leave"); }
    bool HasSession() const override { return session; }
    // What the settings set before matchmaking begins.
    void Begin() override {
        // The choice comes first and the flags follow only when set: mode 3 with a pending
        // invitation and a closed lobby gives "Begin 3 invite closed", mode 2 with neither gives
        // "Begin 2".
        calls.push_back("Begin " + std::to_string(gameModeChoice) + (invitePending ? " invite" : "") +
                        (ClosedLobby ? " closed" : ""));
    }
    void ReputationDown() override { calls.push_back("ReputationDown"); }
    void AddDefeat() override { calls.push_back("AddDefeat"); }
    void ShowResult() override { calls.push_back("ShowResult"); }
    void OnSignal(const std::string& key) override { calls.push_back("signal " + key); }
    std::vector<std::string> calls;
    // Stays false in these tests, which is the case the "no without a session" row depends on.
    bool session = false;
};

struct GameFlowTest : datatest::DataTest {
    GameFlowTest() {
        // These singletons and the static achievement state outlive a test, so they are emptied
        // before the new Game is made and can start from nothing.
        DialogManager::ClearInstance();
        NotifyManager::ClearInstance();
        OnlineAchievements::ClearState();
        MatchType = MATCH_NONE;
        // Handed to LobbyInstance, through which the game reaches it; the member is kept to read
        // the recorded calls.
        lobby = new RecordingLobby();
        LobbyInstance::Instance()->SetLobby(lobby);
        new LevelConfig();
        game = new Game();
        game->loading = false;
        game->mode = GameMode::Play;
        // Far beyond the few seconds that the tests let pass, so that no automatic save falls into
        // an Update.
        game->autoSaveTimer = 1000.0f;
    }
    // The Game goes first, while the managers it works with are still there. The globals after
    // them are put back by hand, because a row or a test that ends early on a failed assertion may
    // have left them changed.
    ~GameFlowTest() override {
        Game::ClearInstance();
        NotifyManager::ClearInstance();
        LobbyInstance::ClearInstance();
        TimerManager::ClearInstance();
        DialogManager::ClearInstance();
        g_ProfileAccess = ProfileAccess();
        OnlineAchievements::ClearState();
        ClosedLobby = false;
        ResetMatchStats();
        MatchType = MATCH_NONE;
        GameClock = 0.0f;
    }

    Game* game = nullptr;
    RecordingLobby* lobby = nullptr;
};

// ---- The mode table -------------------------------------------------------------------

TEST_F(GameFlowTest, EachModeTurnsItsDialogsAnswerIntoTheNextMode) {
    using Install = std::function<void(Game&, int answer)>;
    using Check = std::function<bool(Game&)>;
    // For rows whose whole outcome shows in the mode, the pause and the lobby calls.
    const Check none = [](Game&) { return true; };
    // Each row installs its dialogs, runs one frame and compares the result. The game is paused
    // beforehand, so pausedAfter false means that the answer unpaused it, and true that the pause
    // was left alone. An empty lobbyCalls is checked too: the lobby must not have been called.
    const struct {
        const char* name;
        int mode;
        Install install;
        int answer;
        int modeAfter;
        bool pausedAfter;
        Check released;
        std::vector<std::string> lobbyCalls;
    } cases[] = {
        {"quit question, no: back to the menu", GameMode::QuitConfirm,
         [](Game& g, int a) {
             // The menu below the question answers 0, so only the question can move the mode. It
             // has to survive a "no", since the game goes back to it.
             Put<MenuGameDialog>(g.gameMenuDialog, 0, GameMode::Play);
             Put<YesNoDialog>(g.confirmDialog, a, GameMode::GameMenu, "mess_quit");
         },
         NO, GameMode::GameMenu, true, [](Game& g) { return !g.confirmDialog && g.gameMenuDialog; }, {}},
        {"quit question, ok: the main menu, the lobby left", GameMode::QuitConfirm,
         [](Game& g, int a) {
             // The same two dialogs as in the row above; with OK both are released, the main menu
             // opens and the lobby is left, all within the one frame.
             Put<MenuGameDialog>(g.gameMenuDialog, 0, GameMode::Play);
             Put<YesNoDialog>(g.confirmDialog, a, GameMode::GameMenu, "mess_quit");
         },
         OK, GameMode::MainMenu, true, [](Game& g) { return !g.confirmDialog && !g.gameMenuDialog && g.mainMenuDialog; },
         {"Leave"}},
        {"restart question, no: play, the game menu released too", GameMode::RestartConfirm,
         [](Game& g, int a) {
             // The question is opened from the game menu here as well, yet "no" leads to play and
             // not back to the mode it was opened from. So the menu must go too, or it would stay
             // in its slot during play.
             Put<MenuGameDialog>(g.gameMenuDialog, 0, GameMode::Play);
             Put<YesNoDialog>(g.confirmDialog, a, GameMode::GameMenu, "mess_restart");
         },
         NO, GameMode::Play, false, [](Game& g) { return !g.confirmDialog && !g.gameMenuDialog; }, {}},
        {"recipe, ok", GameMode::Recipe,
         [](Game& g, int a) { Put<GameFlowRecipeCard>(g.recipeDialog, a, GameMode::Play); }, OK, GameMode::Play, false,
         [](Game& g) { return !g.recipeDialog && g.hud->refreshPending; }, {}},
        {"task complete, cancel", GameMode::TaskComplete,
         [](Game& g, int a) { Put<TaskCompleteDialog>(g.taskCompleteDialog, a, GameMode::Play, nullptr); }, CANCEL,
         GameMode::Play, false, [](Game& g) { return !g.taskCompleteDialog; }, {}},
        {"level choice, cancel: unpaused in the menu", GameMode::ChooseLevel,
         [](Game& g, int a) { Put<ChooseLevelDialog>(g.chooseLevelDialog, a, GameMode::MainMenu, 0); }, CANCEL,
         GameMode::MainMenu, false, [](Game& g) { return !g.chooseLevelDialog; }, {}},
        {"reset world question, no: the mode only", GameMode::ResetWorldConfirm,
         [](Game& g, int a) { Put<YesNoDialog>(g.confirmDialog, a, GameMode::ChooseLevel, "mess_restart_world"); },
         NO, GameMode::ChooseLevel, true, [](Game& g) { return !g.confirmDialog; }, {}},
        {"start level question, cancel: the mode only", GameMode::StartLevelConfirm,
         [](Game& g, int a) { Put<YesNoDialog>(g.confirmDialog, a, GameMode::ChooseLevel, "mess_restart"); }, CANCEL,
         GameMode::ChooseLevel, true, [](Game& g) { return !g.confirmDialog; }, {}},
        {"portal question, no", GameMode::LevelFinished,
         [](Game& g, int a) { Put<YesNoDialog>(g.confirmDialog, a, GameMode::Play, "mess_portal_exit"); }, NO,
         GameMode::Play, false, [](Game& g) { return !g.confirmDialog; }, {}},
        {"options, cancel: the mode only", GameMode::Options,
         [](Game& g, int a) { Put<OptionsDialog>(g.optionsDialog, a, GameMode::GameMenu); }, CANCEL,
         GameMode::GameMenu, true, [](Game& g) { return !g.optionsDialog; }, {}},
        {"portal passing, cancel: the level choice", GameMode::PortalPassing,
         [](Game& g, int a) { Put<PortalPassingDialog>(g.portalDialog, a, GameMode::Play); }, CANCEL,
         GameMode::ChooseLevel, true, [](Game& g) { return !g.portalDialog && g.chooseLevelDialog; }, {}},
        {"custom game, ok: unpaused", GameMode::CustomGame,
         [](Game& g, int a) { Put<CustomGameDialog>(g.customGameDialog, a, GameMode::MainMenu); }, OK,
         GameMode::MainMenu, false, [](Game& g) { return !g.customGameDialog; }, {}},
        {"slot choice, ok: the mode only", GameMode::SelectSlot,
         [](Game& g, int a) { Put<SelectSlotDialog>(g.selectSlotDialog, a, GameMode::MainMenu); }, OK,
         GameMode::MainMenu, true, [](Game& g) { return !g.selectSlotDialog; }, {}},
        {"corrupt save, ok", GameMode::SaveCorrupt,
         [](Game& g, int a) { Put<YesNoDialog>(g.confirmDialog, a, GameMode::MainMenu, "mess_save_corrupt"); }, OK,
         GameMode::MainMenu, true, [](Game& g) { return !g.confirmDialog; }, {}},
        {"match end in a war game: the result shows", GameMode::EndNetGame,
         [](Game& g, int a) {
             // Set inside the install step because the loop puts the match type back to MATCH_NONE
             // after each row.
             MatchType = 2;
             Put<EndNetGameDialog>(g.endNetGameDialog, a, GameMode::Play);
         },
         OK, GameMode::Play, false, [](Game& g) { return !g.endNetGameDialog; }, {"ShowResult"}},
        {"biome question, ok: the game starts", GameMode::BiomeEnterConfirm,
         [](Game& g, int a) { Put<BiomeEnterDialog>(g.confirmDialog, a, GameMode::Play); }, OK, GameMode::Play, false,
         none, {"signal start_game"}},
        {"biome question, retry", GameMode::BiomeEnterConfirm,
         [](Game& g, int a) { Put<BiomeEnterDialog>(g.confirmDialog, a, GameMode::Play); }, RETRY, GameMode::Play,
         false, none, {"signal retry"}},
        {"biome question, no without a session: the lobby is left", GameMode::BiomeEnterConfirm,
         [](Game& g, int a) { Put<BiomeEnterDialog>(g.confirmDialog, a, GameMode::Play); }, NO, GameMode::Play, false,
         none, {"Leave"}},
        {"multiplayer settings, ok: the choice and matchmaking", GameMode::MultiplayerSettings,
         [](Game& g, int a) {
             MultiplayerSettingsDialog* d = Put<MultiplayerSettingsDialog>(g.multiplayerDialog, a, GameMode::Play);
             // Both kinds of game together are expected as choice 3, and inviting a friend as a
             // pending invitation in a closed lobby.
             d->pvp = d->coop = d->inviteFriend = true;
         },
         OK, GameMode::Play, false, [](Game& g) { return !g.multiplayerDialog; }, {"Begin 3 invite closed"}},
        {"multiplayer settings, ok without a friend: an open search", GameMode::MultiplayerSettings,
         [](Game& g, int a) {
             MultiplayerSettingsDialog* d = Put<MultiplayerSettingsDialog>(g.multiplayerDialog, a, GameMode::Play);
             d->pvp = true;
             // Only pvp is left on, which gives choice 2. ClosedLobby is then set to true on
             // purpose: "Begin 2" without "closed" is possible only if the game clears the flag
             // before it calls Begin.
             d->coop = d->inviteFriend = false;
             ClosedLobby = true;
         },
         OK, GameMode::Play, false, [](Game& g) { return !g.multiplayerDialog; }, {"Begin 2"}},
        {"multiplayer settings, cancel: the lobby is left", GameMode::MultiplayerSettings,
         [](Game& g, int a) { Put<MultiplayerSettingsDialog>(g.multiplayerDialog, a, GameMode::Play); }, CANCEL,
         GameMode::Play, false, [](Game& g) { return !g.multiplayerDialog; }, {"Leave"}},
        {"main menu, ok with no save to load: the menu stays", GameMode::MainMenu,
         [](Game& g, int a) { Put<StartDialog>(g.mainMenuDialog, a, GameMode::MainMenu); }, OK, GameMode::MainMenu,
         true, [](Game& g) { return g.mainMenuDialog && g.mainMenuDialog->IsShown(); }, {}},
        {"main menu, options", GameMode::MainMenu,
         [](Game& g, int a) { Put<StartDialog>(g.mainMenuDialog, a, GameMode::MainMenu); }, OPTIONS, GameMode::Options,
         true, [](Game& g) { return g.optionsDialog && g.optionsDialog->userValue == GameMode::MainMenu; }, {}},
        // The play modes.
        {"game menu, new: the restart question over the menu", GameMode::GameMenu,
         [](Game& g, int a) { Put<MenuGameDialog>(g.gameMenuDialog, a, GameMode::Play); }, NEW,
         GameMode::RestartConfirm, true,
         [](Game& g) { return g.confirmDialog && g.confirmDialog->userValue == GameMode::GameMenu; }, {}},
        {"game menu, quit: the quit question over the menu", GameMode::GameMenu,
         [](Game& g, int a) { Put<MenuGameDialog>(g.gameMenuDialog, a, GameMode::Play); }, QUIT,
         GameMode::QuitConfirm, true,
         [](Game& g) { return g.confirmDialog && g.confirmDialog->GetLayoutName() == "mess_quit"; }, {}},
        {"game menu, cancel", GameMode::GameMenu,
         [](Game& g, int a) { Put<MenuGameDialog>(g.gameMenuDialog, a, GameMode::Play); }, CANCEL, GameMode::Play,
         false, [](Game& g) { return !g.gameMenuDialog; }, {}},
        {"dwarves, ok: both HUD buttons back", GameMode::Character,
         [](Game& g, int a) {
             Put<CharInvDialog>(g.characterDialog, a, GameMode::Play);
             // Brings the HUD into the state it has while the dwarves dialog is open, second
             // button off and a dialog noted as open, so that the check below sees the answer undo
             // it.
             g.hud->SetDialogButtons(true, false);
             g.hud->dialogOpen = true;
         },
         OK, GameMode::Play, false,
         [](Game& g) {
             return !g.characterDialog && g.hud->dialogButtons[0] && g.hud->dialogButtons[1] &&
                    !g.hud->dialogOpen;
         },
         {}},
        {"inventory without its dialog: play", GameMode::Inventory, [](Game&, int) {}, 0, GameMode::Play, true, none,
         {}},
        {"recruit, cancel", GameMode::Recruit,
         [](Game& g, int a) { Put<RecruitDialog>(g.recruitDialog, a, GameMode::Play); }, CANCEL, GameMode::Play, false,
         [](Game& g) { return !g.recruitDialog; }, {}},
        {"diary, ok", GameMode::Diary, [](Game& g, int a) { Put<DiaryDialog>(g.diaryDialog, a, GameMode::Play, 0); },
         OK, GameMode::Play, false, [](Game& g) { return !g.diaryDialog && g.hud->refreshPending; }, {}},
        {"level up, ok", GameMode::LevelUp,
         [](Game& g, int a) { Put<LevelUpDialog>(g.levelUpDialog, a, GameMode::Play); }, OK, GameMode::Play, false,
         [](Game& g) { return !g.levelUpDialog; }, {}},
    };
    // One Game serves all the rows, and a dialog that a row does not release stays in its slot for
    // the later ones. Whatever a row compares is therefore set again before its install step.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->mode = c.mode;
        // Starts paused in each row, otherwise an answer that unpauses could not be told from one
        // that does nothing.
        game->paused = true;
        lobby->calls.clear();
        // Cleared so that the recipe and diary rows see only a refresh asked for by their own
        // answer.
        game->hud->refreshPending = 0;
        c.install(*game, c.answer);
        // A single frame must be enough: the dialog gives its answer in this Update and the game
        // acts on it before returning.
        game->Update(0.02f);
        EXPECT_EQ(game->mode, c.modeAfter);
        EXPECT_EQ(game->paused, c.pausedAfter);
        EXPECT_TRUE(c.released(*game));
        EXPECT_EQ(lobby->calls, c.lobbyCalls);
        MatchType = MATCH_NONE;
    }
}

TEST_F(GameFlowTest, QuittingABiomeMatchCountsADefeatOnlyWhileTheMatchRuns) {
    // Biome levels come with the multiplayer game; until then a quit counts
    // no defeat and still leaves the lobby.
    Put<YesNoDialog>(game->confirmDialog, OK, GameMode::GameMenu, "mess_quit");
    game->mode = GameMode::QuitConfirm;
    // Both are set as in a running match, so that the quit has something to reset: multiplayer
    // goes back to 0 and the match type from 2 to 3.
    game->multiplayer = 1;
    MatchType = 2;
    game->Update(0.02f);
    // Compared as a whole list, so a call to AddDefeat or ReputationDown would fail here as well.
    EXPECT_EQ(lobby->calls, std::vector<std::string>{"Leave"});
    EXPECT_EQ(game->multiplayer, 0);
    EXPECT_EQ(MatchType, 3);
}

// Spaces around the text are cut off, so "  Hall  " becomes "Hall", while three spaces become an
// empty text and the sign is removed. Cancelling drops what was typed; this sign had no text
// before, so it is removed too.
TEST_F(GameFlowTest, ASignTakesTheTrimmedTextAndAnEmptyTextRemovesIt) {
    const struct {
        const wchar_t* typed;
        int answer;
        const wchar_t* text;
        bool removed;
    } cases[] = {{L"  Hall  ", OK, L"Hall", false}, {L"   ", OK, L"", true}, {L"Hall", CANCEL, L"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.typed));
        // Held by the test itself, so that the text and the removed flag can still be read after
        // the game has let go of the dialog.
        Ref<SignEntity> sign(new SignEntity(nullptr));
        game->mode = GameMode::Sign;
        // The text is put into the dialog after it is made, in place of typing; the dialog then
        // answers in the next Update.
        Put<SignDialog>(game->signDialog, c.answer, GameMode::Play, sign.Get())->text = c.typed;
        game->Update(0.02f);
        EXPECT_EQ(game->mode, GameMode::Play);
        EXPECT_EQ(sign->text, c.text);
        EXPECT_EQ(sign->removed != 0, c.removed);
    }
}

// ---- Openers ---------------------------------------------------------------------------

TEST_F(GameFlowTest, GuardedOpenersDoNothingInTheirGuardMode) {
    // The first four rows are stopped by the current mode, the last two by what the level lacks,
    // although play itself would allow them. A refused opener must leave the mode, the pause and
    // its slot untouched.
    const struct {
        const char* name;
        int mode;
        std::function<void(Game&)> open;
        std::function<bool(Game&)> opened;
    } cases[] = {
        {"biome question outside play", GameMode::Inventory, [](Game& g) { g.OpenBiomeEnterDialog(); },
         [](Game& g) { return bool(g.confirmDialog); }},
        {"multiplayer settings outside play", GameMode::Diary, [](Game& g) { g.OpenMultiplayerSettingsDialog(); },
         [](Game& g) { return bool(g.multiplayerDialog); }},
        {"recipe over a recipe", GameMode::Recipe, [](Game& g) { g.OpenNewRecipeDialog(1); },
         [](Game& g) { return bool(g.recipeDialog); }},
        {"options over options", GameMode::Options, [](Game& g) { g.OpenOptionsDialog(); },
         [](Game& g) { return bool(g.optionsDialog); }},
        {"tech tree outside a tech tree level", GameMode::Play, [](Game& g) { g.OpenTechTreeDialog(); },
         [](Game& g) { return bool(g.techTreeDialog); }},
        {"recruit without a goblin horn", GameMode::Play, [](Game& g) { g.OpenRecruitDialog(); },
         [](Game& g) { return bool(g.recruitDialog); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->mode = c.mode;
        // Unpaused beforehand, so that an opener that pauses before it checks its guard is caught.
        game->paused = false;
        c.open(*game);
        EXPECT_EQ(game->mode, c.mode);
        EXPECT_FALSE(game->paused);
        EXPECT_FALSE(c.opened(*game));
    }
    // The counterpart to the first row: the same opener called in play does open, pauses the game
    // and notes Play as the mode to return to.
    game->mode = GameMode::Play;
    game->OpenBiomeEnterDialog();
    EXPECT_EQ(game->mode, GameMode::BiomeEnterConfirm);
    EXPECT_TRUE(game->paused);
    EXPECT_EQ(game->confirmDialog->userValue, GameMode::Play);
    EXPECT_EQ(game->confirmDialog->GetLayoutName(), "mess_biome_enter");
}

TEST_F(GameFlowTest, TheDiaryOpenedFromTheInventoryClosesItAndGivesBackPlay) {
    // Called without the close request, this opens the inventory, which switches off the first HUD
    // button.
    game->ToggleInventoryDialog(false);
    ASSERT_EQ(game->mode, GameMode::Inventory);
    EXPECT_FALSE(game->hud->dialogButtons[0]);
    std::vector<int> pages = {4, 2};
    // The list is passed by reference and used up: the first page, 4, becomes the open tab, and
    // the caller's list is empty afterwards.
    game->OpenDiaryDialog(pages);
    EXPECT_FALSE(game->inventoryDialog);
    ASSERT_TRUE(game->diaryDialog);
    EXPECT_EQ(game->mode, GameMode::Diary);
    // Play and not Inventory: the inventory has been closed by then, so going back to its mode
    // would leave the game in a mode without a dialog.
    EXPECT_EQ(game->diaryDialog->userValue, GameMode::Play);
    EXPECT_EQ(game->diaryDialog->tab, 4);
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(game->hud->dialogButtons[0] && game->hud->dialogButtons[1]);
    EXPECT_TRUE(game->hud->dialogOpen);
}

// Each dialog switches off one HUD button, the dwarves the second and the inventory the first.
// Opening one closes the other, and the mode to return to stays Play instead of forming a chain
// from dialog to dialog.
TEST_F(GameFlowTest, TheDwarvesAndTheInventoryReplaceEachOther) {
    game->ToggleCharacterDialog();
    ASSERT_EQ(game->mode, GameMode::Character);
    EXPECT_TRUE(game->hud->dialogButtons[0]);
    EXPECT_FALSE(game->hud->dialogButtons[1]);
    game->ToggleInventoryDialog(false);
    EXPECT_FALSE(game->characterDialog);
    EXPECT_EQ(game->mode, GameMode::Inventory);
    EXPECT_EQ(game->inventoryDialog->userValue, GameMode::Play);
    // Asked again with close: the inventory is asked to close and answers
    // "cancel" at its next update.
    game->ToggleInventoryDialog(true);
    // The close request alone changes nothing yet; the mode, the slot and the pause follow only
    // when the dialog is updated and its answer handled.
    game->Update(0.02f);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->inventoryDialog);
    EXPECT_FALSE(game->paused);
}

TEST_F(GameFlowTest, ThePortalPassingDialogUnpausesAndTheGameMenuPausesLast) {
    // Set against the expected result, so that the check below proves the opener unpaused the
    // game. The same is done the other way round for the game menu.
    game->paused = true;
    game->OpenPortalPassingDialog();
    EXPECT_EQ(game->mode, GameMode::PortalPassing);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->hud->IsShown());

    game->mode = GameMode::Play;
    game->paused = false;
    game->OpenGameMenuDialog();
    EXPECT_EQ(game->mode, GameMode::GameMenu);
    EXPECT_TRUE(game->paused);
}

TEST_F(GameFlowTest, TheMainMenuStartsItsMusicAndLeavesTheSoundsMuted) {
    // The sound table and its music file must both exist before Sounds is made anew, or the menu
    // would have no music to start.
    PutFile("data/sounds.xml", "<sounds><sound name='menu' file='music/menu.ogg' properties='ambient,music'/></sounds>");
    PutFile("music/menu.ogg", "ogg");
    // Drops an instance that may have been made earlier without these files; the next call to
    // Instance makes a new one.
    Sounds::ClearInstance();
    // Muted before the menu opens, since the point is that opening it starts the music and still
    // leaves the flag alone.
    Sounds::Instance()->muted = true;
    game->OpenMainMenu();
    EXPECT_EQ(game->mode, GameMode::MainMenu);
    EXPECT_TRUE(Sounds::Instance()->muted);
    ASSERT_TRUE(game->menuMusic);
    // Play stops the menu music and lets the sounds play again.
    Put<StartDialog>(game->mainMenuDialog, 0, GameMode::MainMenu);
    // The mode is changed by hand, not by an answer, so it is the next Update in play that drops
    // the music and lifts the mute.
    game->mode = GameMode::Play;
    game->Update(0.02f);
    EXPECT_FALSE(game->menuMusic);
    EXPECT_FALSE(Sounds::Instance()->muted);
}

// ---- Level callbacks -------------------------------------------------------------------

TEST_F(GameFlowTest, AFinishedPartUnlocksItsAchievementAndAsksTheRightQuestion) {
    // Part 4 differs from the others: it unlocks 44 and asks with the "mess_beta" layout, not with
    // the question about the portal.
    const struct {
        int part;
        int achievement;
        const char* layout;
    } cases[] = {{1, 8, "mess_portal_exit"}, {3, 33, "mess_portal_exit"}, {4, 44, "mess_beta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        LevelConfig::Instance()->header->currentPart = c.part;
        // The previous row ended in LevelFinished with its question open, so each row starts again
        // from play.
        game->mode = GameMode::Play;
        game->OnLevelFinished();
        EXPECT_EQ(game->mode, GameMode::LevelFinished);
        EXPECT_TRUE(game->paused);
        ASSERT_TRUE(game->confirmDialog);
        EXPECT_EQ(game->confirmDialog->GetLayoutName(), c.layout);
        EXPECT_EQ(OnlineAchievements::unlocked[c.achievement], 1u);
    }
    // A single-level game has no next part.
    game->mode = GameMode::Play;
    game->paused = false;
    // The question of part 4 is still in its slot at this point, so only the mode and the pause
    // can show that nothing new was opened.
    LevelConfig::Instance()->header->singleLevel = 1;
    game->OnLevelFinished();
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->paused);
}

// The clan levels' timer.
class LevelUpTimer : public engTimer {
public:
    // The test calls OnLevelUpTimer itself, so this timer needs only its name and its running
    // state, and OnTimer has nothing to do.
    LevelUpTimer() : engTimer("levelUp_d") {}
    void OnTimer() override {}
};

TEST_F(GameFlowTest, TheLevelUpTimerOutsidePlayKeepsRunning) {
    auto* timer = new LevelUpTimer();
    TimerManager::Instance()->AddTimer(timer);
    timer->Start(1.0f, 0, false);
    game->mode = GameMode::Inventory;
    // Another dialog is open, so no level-up may show. Leaving the timer running keeps the
    // level-up from being lost.
    game->OnLevelUpTimer();
    EXPECT_EQ(game->mode, GameMode::Inventory);
    EXPECT_FALSE(game->levelUpDialog);
    EXPECT_TRUE(timer->IsRunning());

    // Back in play the same callback opens the dialog, and only now is the timer stopped.
    game->mode = GameMode::Play;
    game->OnLevelUpTimer();
    EXPECT_EQ(game->mode, GameMode::LevelUp);
    EXPECT_TRUE(game->levelUpDialog);
    EXPECT_FALSE(timer->IsRunning());
}

TEST_F(GameFlowTest, QuestsCompletedTogetherShowOneAfterAnother) {
    QuestsManager* quests = QuestsManager::Instance();
    iqArray<Ref<QuestInstance>> done;
    // Made through the manager, so that the registry knows them; the test after this one shows
    // that a quest made by hand is ignored.
    for (const char* name : {"first", "second", "third"}) done.push_back(Ref<QuestInstance>(quests->CreateQuest(name)));
    game->OnTasksCompleted(done);
    std::vector<QuestInstance*> shown;
    // Twelve frames leave room for three dialogs that each need a frame to be seen and one to
    // close. The limit of four lets an unexpected extra or repeated quest end the loop early and
    // fail the comparison.
    for (int frame = 0; frame < 12 && shown.size() < 4; ++frame) {
        if (game->mode == GameMode::TaskComplete) {
            ASSERT_TRUE(game->taskCompleteDialog);
            QuestInstance* quest = game->taskCompleteDialog->quest.Get();
            // A dialog can be seen in more than one frame, so a quest is noted only when it
            // differs from the last one.
            if (shown.empty() || shown.back() != quest) shown.push_back(quest);
            // Closed every other frame: a quest completed meanwhile waits.
            if (frame % 2 == 1) game->taskCompleteDialog->RequestClose();
        }
        game->Update(0.02f);
    }
    // The same three objects in the order they were completed; afterwards the game is back in play
    // and no notice is left waiting.
    EXPECT_EQ(shown, (std::vector<QuestInstance*>{done[0].Get(), done[1].Get(), done[2].Get()}));
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_TRUE(NotifyManager::Instance()->pending.empty());
}

TEST_F(GameFlowTest, AQuestTheRegistryNoLongerKnowsShowsNothing) {
    iqArray<Ref<QuestInstance>> done;
    // Made directly and not by QuestsManager, so the registry has no entry for it.
    done.push_back(Ref<QuestInstance>(new QuestInstance()));
    game->OnTasksCompleted(done);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->taskCompleteDialog);
}

// ---- Hiring ----------------------------------------------------------------------------

TEST_F(GameFlowTest, ThreeHiredMercenariesArriveAfterSixSevenAndEightSeconds) {
    LoadTables("<resource name='gold' properties='money'/>");
    game->world = world;
    // Two portal cells are needed, as one alone hires nobody. The spawns are expected to have the
    // second one, (30, 12), as their home.
    world->spawnCells = {{3, 4}, {30, 12}};
    const int gold = Resource("gold");
    world->ChangeResourceAmount(gold, 100, true);
    // Held past the Game's release of it, to read what it shows.
    const Ref<RecruitDialog> recruit = Put<RecruitDialog>(game->recruitDialog, OK, GameMode::Play);
    // The last one cannot be paid for.
    recruit->entries = {{20, "goblin", 2}, {30, "troll", 1}, {50, "ogre", 1}};
    game->mode = GameMode::Recruit;
    // No time passes, so the delays below can be compared with their full values.
    game->Update(0.0f);
    // Two goblins at 20 and a troll at 30 cost 70 of the 100 gold. The 30 left do not pay for the
    // ogre at 50, so three are hired and not four.
    ASSERT_EQ(game->timedSpawns.size(), 3u);
    // The first comes after 6 seconds and each further one a second later, counted across the
    // kinds: the troll gets 8, not a new 6.
    const std::vector<std::pair<float, std::string>> expected = {{6.0f, "goblin"}, {7.0f, "goblin"}, {8.0f, "troll"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const TimedSpawn& spawn = game->timedSpawns[i];
        EXPECT_FLOAT_EQ(spawn.delay, expected[i].first) << i;
        EXPECT_EQ(spawn.kind, expected[i].second) << i;
        // The two goblins of one entry become two spawns of one creature each, which is what gives
        // them different delays.
        EXPECT_EQ(spawn.count, 1);
        EXPECT_EQ(spawn.homeX, 30);
        EXPECT_EQ(spawn.homeY, 12);
        // The column may vary, so only its range is checked: from 23 to 38 for a home at column
        // 30.
        EXPECT_GE(spawn.x, 30 - 15 + 8);
        EXPECT_LE(spawn.x, 30 + 8);
    }
    EXPECT_EQ(world->GetResourceAmount(gold), 30);
    EXPECT_EQ(recruit->state, "action");
    EXPECT_EQ(OnlineAchievements::progress[OnlineAchievements::MERCENARIES_HIRED], 3);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->recruitDialog);
}

TEST_F(GameFlowTest, HiredMercenariesComeOutOfThePortalWhenTheirDelayRunsOutEvenWhilePaused) {
    PutFile("data/creatures.xml",
            "<creatures><creature name='goblin'><params><ai value='goblin'/></params></creature>"
            "<creature name='troll'><params><ai value='goblin'/></params></creature>"
            "</creatures>");
    // Drops the loader's instance, so that the creature file just written is read and not
    // something loaded earlier.
    XmlLoader::ClearInstance();
    game->world = world;
    game->mode = GameMode::Play;
    game->paused = true;
    TimedSpawn goblins;
    goblins.delay = 1.0f;
    goblins.count = 2;
    goblins.x = 12;
    goblins.kind = "goblin";
    TimedSpawn troll = goblins;
    troll.delay = 2.0f;
    troll.count = 1;
    troll.kind = "troll";
    // A copy of the goblins with delay 1 and count 2, so it falls due together with them and would
    // add two creatures if its kind were accepted.
    TimedSpawn unknown = goblins;
    unknown.kind = "nobody";
    game->timedSpawns = {goblins, troll, unknown};
    const auto made = [] { return MonstersManager::Instance()->creatures.size(); };
    // Half a second is not enough for any of them, the shortest delay being 1.
    game->Update(0.5f);
    EXPECT_EQ(made(), 0u);
    // After 1.1 seconds in all, the goblins and the unknown kind are due. Both entries leave the
    // list, the unknown one without a creature, and only the troll waits with 0.9 seconds to go.
    game->Update(0.6f);
    ASSERT_EQ(made(), 2u) << "both goblins; no creature of an unknown kind";
    EXPECT_EQ(game->timedSpawns.size(), 1u);
    // Now 2.1 seconds have passed, which is more than the troll's 2.
    game->Update(1.0f);
    ASSERT_EQ(made(), 3u);
    EXPECT_TRUE(game->timedSpawns.empty());
    for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures) {
        EXPECT_EQ(creature->GetCell(), vec2<int>(12, 0));
        EXPECT_EQ(creature->bornInPortal, 1);
    }
    EXPECT_EQ(MonstersManager::Instance()->creatures[2]->name, HashStringBase<32>("troll"));
    // The fixture does not clear this manager, and its creatures would otherwise be counted by
    // later tests.
    MonstersManager::ClearInstance();
}

TEST_F(GameFlowTest, AFiftiethMercenaryUnlocksItsAchievementAndOnePortalHiresNobody) {
    LoadTables("<resource name='gold' properties='money'/>");
    game->world = world;
    const int gold = Resource("gold");
    world->ChangeResourceAmount(gold, 100, true);
    // One short of fifty, so that a single hire decides whether the achievement unlocks.
    OnlineAchievements::progress[OnlineAchievements::MERCENARIES_HIRED] = 49;
    // With one portal the answer is handled but nobody is hired, so the count must not reach 50
    // and the achievement stays locked.
    world->spawnCells = {{3, 4}};
    Put<RecruitDialog>(game->recruitDialog, OK, GameMode::Play)->entries = {{1, "goblin", 1}};
    game->mode = GameMode::Recruit;
    game->Update(0.0f);
    EXPECT_TRUE(game->timedSpawns.empty());
    EXPECT_EQ(OnlineAchievements::unlocked[54], 0u);

    // The second portal is the only difference from the first attempt; the dialog is put in again
    // because the first one has already answered.
    world->spawnCells = {{3, 4}, {8, 4}};
    Put<RecruitDialog>(game->recruitDialog, OK, GameMode::Play)->entries = {{1, "goblin", 1}};
    game->mode = GameMode::Recruit;
    game->Update(0.0f);
    EXPECT_EQ(game->timedSpawns.size(), 1u);
    EXPECT_EQ(OnlineAchievements::unlocked[54], 1u);
}

TEST_F(GameFlowTest, AHireIsToldToThePeerOnlyInANetworkGame) {
    LoadTables("<resource name='gold' properties='money'/>");
    game->world = world;
    world->ChangeResourceAmount(Resource("gold"), 100, true);
    world->spawnCells = {{3, 4}, {8, 4}};
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network game" : "single game");
        // Empties the outgoing messages, so that each round sees only what its own hire sent.
        NetworkHelper::ClearInstance();
        game->multiplayer = network ? 1 : 0;
        if (network) nettest::InstallPlayingLobby(false);
        Put<RecruitDialog>(game->recruitDialog, OK, GameMode::Play)->entries = {{1, "goblin", 1}};
        game->mode = GameMode::Recruit;
        game->Update(0.0f);
        std::vector<int32_t> events;
        // The first byte tells the kind of message and the event is a 32-bit number at offset 4,
        // so a message needs at least 8 bytes before it can be read. Other kinds are passed over.
        for (const OutgoingMessage& m : NetworkHelper::Instance()->outgoing)
            if (m.data.size() >= 8 && m.data[0] == NET_MSG_GAME_EVENT) events.push_back(GetNetInt32(m.data.data(), 4));
        EXPECT_EQ(events, network ? std::vector<int32_t>{GAME_EVENT_MERCENARIES_HIRED} : std::vector<int32_t>{});
    }
    // The fixture does not clear the network helper, so the network round is undone here before
    // the Game is taken down.
    game->multiplayer = 0;
    NetworkHelper::ClearInstance();
}

// ---- Notices and the dialog stack ------------------------------------------------------

TEST_F(GameFlowTest, HudRefreshRequestsFoldIntoOneTwoSecondsAfterTheLast) {
    NotifyManager* notices = NotifyManager::Instance();
    game->NotifyHudRefresh();
    notices->Update(1.5f);
    // Half a second before the first request would run out, the second one takes its place: still
    // one notice, but with the full 2 seconds again and not the 0.5 that were left.
    game->NotifyHudRefresh();
    ASSERT_EQ(notices->pending.size(), 1u);
    EXPECT_FLOAT_EQ(notices->pending[0]->delay, 2.0f);
    // The health of a dwarf the HUD does not show posts nothing.
    game->NotifyHealthChanged(nullptr);
    // Two changes with different values fold into one notice as well. Together with the HUD
    // refresh that makes two, and the health call has added none.
    game->NotifyStorageChanged(3);
    game->NotifyStorageChanged(4);
    EXPECT_EQ(notices->pending.size(), 2u);
}

TEST_F(GameFlowTest, CloseDialogsButFirstKeepsOnlyTheBottomDialog) {
    game->OpenGameMenuDialog();
    game->OpenOptionsDialog();
    DialogManager* manager = DialogManager::Instance();
    // At least one dialog lies below the two opened here, which is the one that has to remain.
    ASSERT_GE(manager->dialogs.size(), 3u);
    Dialog* bottom = manager->dialogs.front();
    game->CloseDialogsButFirst();
    EXPECT_EQ(manager->dialogs, std::vector<Dialog*>{bottom});
    // With only the bottom dialog left a second call must change nothing, and above all not close
    // that one too.
    game->CloseDialogsButFirst();
    EXPECT_EQ(manager->dialogs.size(), 1u);
}

}  // namespace
