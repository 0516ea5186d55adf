// The tutorial's steps started where the game starts them, in a Game in play
// over the shipped steps and layouts: the clan's second level, the waves'
// first countdown and its last minute, the diary and its tabs, the match
// settings and the biome's fifth dwarf. Each shows its text and figure and
// points at an object the screen shows at that moment, with the pointer on
// the screen and the object clear of the figure's speech panel. Every name
// the game asks for is shipped, and the steps' names of steps and layout
// objects hold.
#include <gtest/gtest.h>

#include <IEngine.h>

#include <functional>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "TutorialInPlay.h"
#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "framework/core/TimerManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "monsters/MonstersWaves.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/QuestsManager.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/ProfileAccess.h"
#include "ui/DiaryDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/LevelUpDialog.h"

namespace {

constexpr int kPathsKeyEnter = 13;

class TutorialPathsInPlay : public gametest::TutorialInPlayTest {
protected:
    // The level-up's dialog timer goes with the game.
    ~TutorialPathsInPlay() override { TimerManager::ClearInstance(); }

    static bool ShownWhole(const engLayoutObject* object) {
        for (; object; object = object->GetParent())
            if (!object->GetFlag(engLayoutObject::FLAG_VISIBLE)) return false;
        return true;
    }
    // A press and a release through the game's pointer handling, a frame
    // apart, as a player's click comes.
    void Click(const engLayoutObject& object) {
        const vec2<int> at = Centre(&object);
        game->OnPointer(IEngine::MOUSE_MOVE, at.x, at.y);
        game->OnPointer(IEngine::MOUSE_LEFT_DOWN, at.x, at.y);
        Step(1);
        game->OnPointer(IEngine::MOUSE_LEFT_UP, at.x, at.y);
        Step(1);
    }
    engLayoutObject* InDialog(const char* layoutName, const char* var) const {
        Dialog* dialog = DialogManager::Instance()->FindDialog(layoutName);
        return dialog && dialog->GetLayout() ? dialog->GetLayout()->FindObject(var) : nullptr;
    }

    // The window shows the step: its text, its figure, and, for a step that
    // points, its pointer standing on its target, which is shown whole, not
    // under the speech panel, with the pointer's picture on the screen.
    void ExpectShown(const std::string& name) {
        ASSERT_NE(Window(), nullptr) << name << " shows no window";
        ASSERT_EQ(Showing(), name);
        const TutorialStep& step = Window()->currentStep;
        EXPECT_FALSE(step.text.empty());
        engLayoutObject* figure = Object(step.panel);
        ASSERT_NE(figure, nullptr) << step.panel;
        EXPECT_TRUE(figure->GetFlag(engLayoutObject::FLAG_VISIBLE));
        if (step.arrowDestLayout.text[0] == 0) return;
        Dialog* target = DialogManager::Instance()->FindDialog(step.arrowDestLayout.ToString());
        ASSERT_TRUE(target && target->GetLayout()) << step.arrowDestLayout.ToString() << " is not on the screen";
        engLayoutObject* dest = target->GetLayout()->FindObject(step.arrowDest.ToString());
        ASSERT_NE(dest, nullptr) << step.arrowDest.ToString() << " is not in " << step.arrowDestLayout.ToString();
        EXPECT_TRUE(ShownWhole(dest)) << step.arrowDest.ToString() << " is hidden";
        ASSERT_GE(step.arrowType, 0);
        ASSERT_LT(step.arrowType, TutorialDialog::POINTER_COUNT);
        engLayoutObject* pointer = Object(TutorialDialog::POINTER_OBJECTS[step.arrowType]);
        ASSERT_NE(pointer, nullptr);
        EXPECT_TRUE(pointer->GetFlag(engLayoutObject::FLAG_VISIBLE));
        EXPECT_EQ(pointer->GetWorldPosition().x, dest->GetWorldPosition().x);
        EXPECT_EQ(pointer->GetWorldPosition().y, dest->GetWorldPosition().y);
        ASSERT_GT(pointer->GetChildCount(), 0);
        const vec2<float> picture = pointer->GetChild(0)->GetWorldPosition();
        const int* screen = app->GetScreenSize();
        EXPECT_TRUE(picture.x > 0.0f && picture.y > 0.0f && picture.x < static_cast<float>(screen[0]) &&
                    picture.y < static_cast<float>(screen[1]))
            << "the pointer's picture lies off the screen at " << picture.x << ", " << picture.y;
        engLayoutObject* panel = figure->FindByVar("panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->HitTestDeep(Centre(dest))) << "the speech panel covers " << step.arrowDest.ToString();
    }

    // The clan's level raised to next by the experience it lacks.
    void LevelTo(int next) {
        CharLevels* levels = CharLevels::Instance();
        ASSERT_GE(next, 2);
        ASSERT_LE(static_cast<size_t>(next), levels->levelTable.size());
        levels->level = next - 1;
        levels->experience = levels->levelTable[static_cast<size_t>(next - 2)].threshold;
        levels->LevelUp(levels->levelTable[static_cast<size_t>(next - 1)].threshold - levels->experience);
        ASSERT_EQ(levels->level, next);
    }
    void SetDifficulty(int difficulty) {
        LevelConfig* level = LevelConfig::Instance();
        if (!level->header) level->header = new GameSaveHeader();
        level->header->difficulty = difficulty;
    }
    void OpenDiary() {
        game->OnKey('T', true);
        game->OnKey('T', false);
        Step(2);
    }
};

// ---- The shipped steps whole ----------------------------------------------------------

TEST_F(TutorialPathsInPlay, EveryStepTheGameNamesIsShippedAndEveryStepsReferencesHold) {
    Start();
    // Each name the game starts, marks done or chains to.
    for (const char* name :
         {"start", "first_task", "first_tool", "rodad_open", "club_rodad", "weapon_res", "drag_res", "now_rodad",
          "go_equip", "equiping", "the_end", "level_up", "diary_open", "beastiary", "beastiary_open", "notes_open",
          "diary_close", "wave", "wave_comming", "activate_biome_portal", "first_house", "expedition_begin_1",
          "expedition_begin_2", "tick_spawn", "pvp_or_coop", "how_to_play_multiplayer"})
        EXPECT_GE(FindTutorialStep(name), 0) << name;
    const std::vector<TutorialStep>& steps = Tutorial().steps;
    const auto shipped = [&](const HashStringBase<32>& name) {
        for (const TutorialStep& step : steps)
            if (step.name.hash == name.hash) return true;
        return false;
    };
    for (const TutorialStep& step : steps) {
        SCOPED_TRACE(step.name.ToString());
        EXPECT_FALSE(step.text.empty());
        EXPECT_TRUE(step.panel == "warrior" || step.panel == "scientist") << step.panel;
        if (step.need.text[0] != 0) {
            EXPECT_TRUE(shipped(step.need)) << "needs " << step.need.ToString();
        }
        if (step.startOnClose.text[0] != 0) {
            EXPECT_TRUE(shipped(step.startOnClose)) << step.startOnClose.ToString();
        }
        // Something completes it.
        EXPECT_TRUE(step.close == HashStringBase<32>("any") || step.closeEvent.text[0] != 0);
        const struct {
            const HashStringBase<32>& layout;
            const HashStringBase<32>& object;
        } targets[] = {{step.arrowDestLayout, step.arrowDest}, {step.closeEventLayout, step.closeEvent}};
        for (const auto& target : targets) {
            if (target.layout.text[0] == 0) continue;
            engLayout layout;
            ASSERT_TRUE(layout.Load(target.layout.ToString())) << target.layout.ToString();
            EXPECT_NE(layout.FindObject(target.object.ToString()), nullptr)
                << target.object.ToString() << " is not in " << target.layout.ToString();
        }
    }
}

// ---- Each step where the game starts it --------------------------------------------------

class TutorialStepPath;

struct StepPath {
    const char* step;
    std::function<void(TutorialStepPath&)> run;
};

class TutorialStepPath : public TutorialPathsInPlay, public ::testing::WithParamInterface<StepPath> {
public:
    using TutorialPathsInPlay::LevelTo;
    using TutorialPathsInPlay::OpenDiary;
    using TutorialPathsInPlay::SetDifficulty;
    using TutorialPathsInPlay::Step;
    Game& Running() const { return *game; }
};

TEST_P(TutorialStepPath, StartsWhereTheGameStartsItAndPointsAtWhatTheScreenShows) {
    Start();
    ASSERT_GE(FindTutorialStep(GetParam().step), 0) << "no such step is shipped";
    GetParam().run(*this);
    if (HasFatalFailure()) return;
    Step(2);
    ExpectShown(GetParam().step);
}

MainWarehouseEntity* HomeOf(World& world) {
    for (const Ref<ItemEntity>& object : world.objects)
        if (auto* home = dynamic_cast<MainWarehouseEntity*>(object.Get())) return home;
    return nullptr;
}

const StepPath kStepPaths[] = {
    {"level_up",
     [](TutorialStepPath& t) {
         // After the tutorial's first steps, which a level's new quest may start.
         MarkTutorialStepDone("start");
         MarkTutorialStepDone("first_task");
         LevelConfig::Instance()->monstersWaveLevel = 4;
         t.LevelTo(2);
     }},
    {"wave",
     [](TutorialStepPath& t) {
         t.SetDifficulty(2);
         LevelConfig::Instance()->monstersWaveLevel = 3;
         t.LevelTo(3);
         EXPECT_TRUE(MonstersWaves::Instance()->active);
     }},
    {"wave_comming",
     [](TutorialStepPath& t) {
         t.SetDifficulty(2);
         MonstersWaves* waves = MonstersWaves::Instance();
         waves->StartCountdown();
         ASSERT_TRUE(waves->active);
         ASSERT_GT(waves->countdown, 62.0f);
         t.Step(2);
         EXPECT_EQ(t.Running().tutorialDialog.Get(), nullptr) << "a long countdown warns of nothing yet";
         waves->countdown = 59.5f;
     }},
    {"diary_open",
     [](TutorialStepPath& t) {
         MarkTutorialStepDone("start");
         MarkTutorialStepDone("first_task");
         QuestsManager::Instance()->ActivateQuestByName(HashStringBase<32>("first_tunnel"));
         t.OpenDiary();
         ASSERT_TRUE(t.Running().diaryDialog);
     }},
    {"pvp_or_coop",
     [](TutorialStepPath& t) {
         t.Running().OpenMultiplayerSettingsDialog();
         ASSERT_TRUE(t.Running().multiplayerDialog);
     }},
    {"how_to_play_multiplayer",
     [](TutorialStepPath& t) {
         MainWarehouseEntity* home = HomeOf(*t.Running().world);
         ASSERT_NE(home, nullptr);
         LevelConfig::Instance()->isBiome = true;
         AIManager* board = AIManager::Instance();
         while (board->CountLivingWorkers() < 4) ASSERT_NE(home->DeliverWorker(), nullptr);
         // The panel takes its biome look from the population's change.
         t.Step(2);
         EXPECT_EQ(t.Running().tutorialDialog.Get(), nullptr) << "four dwarves";
         ASSERT_NE(home->DeliverWorker(), nullptr);
     }},
};

INSTANTIATE_TEST_SUITE_P(Shipped, TutorialStepPath, ::testing::ValuesIn(kStepPaths),
                         [](const ::testing::TestParamInfo<StepPath>& info) { return std::string(info.param.step); });

// ---- What the paths leave out ----------------------------------------------------------

TEST_F(TutorialPathsInPlay, TheWaveStepWarnsOnlyOfWavesThatCome) {
    Start();
    const struct {
        int difficulty;
        bool warns;
    } cases[] = {{0, false}, {1, true}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        ResetTutorial();
        MonstersWaves::Instance()->active = false;
        SetDifficulty(c.difficulty);
        LevelConfig::Instance()->monstersWaveLevel = 3;
        LevelTo(3);
        Step(2);
        EXPECT_EQ(MonstersWaves::Instance()->active, c.warns);
        EXPECT_EQ(Showing() == "wave", c.warns);
        if (Window()) Window()->RequestClose();
        Step(2);
    }
}

TEST_F(TutorialPathsInPlay, TheLevelStepWaitsUnderTheLevelUpDialogAndTakesClicksAgainAfterIt) {
    Start();
    MarkTutorialStepDone("start");
    MarkTutorialStepDone("first_task");
    LevelConfig::Instance()->monstersWaveLevel = 4;
    LevelTo(2);
    Step(2);
    ExpectShown("level_up");
    TutorialDialog* window = Window();
    // A second later the level-up dialog comes over the window: its timer
    // runs with the program's frame.
    for (int frames = 0; frames < 120 && !game->levelUpDialog; ++frames) {
        TimerManager::Instance()->Update(FRAME);
        Step(1);
    }
    ASSERT_TRUE(game->levelUpDialog);
    EXPECT_EQ(DialogManager::Instance()->dialogs.back(), static_cast<Dialog*>(game->levelUpDialog.Get()));
    EXPECT_FALSE(window->inputActive);
    game->levelUpDialog->OnKey(kPathsKeyEnter, true);
    Step(2);
    ASSERT_FALSE(game->levelUpDialog);
    ASSERT_EQ(Window(), window);
    EXPECT_EQ(Showing(), "level_up");
    EXPECT_TRUE(window->inputActive);
    window->clickDelay = 0.0f;
    game->OnPointer(IEngine::MOUSE_LEFT_UP, 5, 5);
    Step(2);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_LT(FindTutorialStep("level_up"), 0);
}

// A quick click gives its press and its release before the next frame: the
// release follows the press that completed the step to the target.
TEST_F(TutorialPathsInPlay, AQuickClickOnTheTargetCompletesTheStepAndReachesTheTargetWhole) {
    Start();
    ASSERT_TRUE(StartTutorialStepByName("start"));
    ExpectShown("start");
    engLayoutObject* storage = InDialog("ui_game", "inventory");
    ASSERT_NE(storage, nullptr);
    const vec2<int> at = Centre(storage);
    game->OnPointer(IEngine::MOUSE_MOVE, at.x, at.y);
    game->OnPointer(IEngine::MOUSE_LEFT_DOWN, at.x, at.y);
    game->OnPointer(IEngine::MOUSE_LEFT_UP, at.x, at.y);
    EXPECT_LT(FindTutorialStep("start"), 0);
    Step(3);
    EXPECT_EQ(game->mode, GameMode::Inventory) << "the release opened the storage";
    EXPECT_TRUE(game->inventoryDialog);
}

// The diary's steps: the book, then its bestiary tab, then the tab the press
// really shows (the notes when no creature has been met), and once the book
// is closed, where to open it again.
TEST_F(TutorialPathsInPlay, TheDiaryLeadsFromTheBookToTheTabShownAndBackToItsButton) {
    Start();
    const struct {
        bool met;
        const char* afterBestiaryTab;
    } cases[] = {{true, "beastiary_open"}, {false, "notes_open"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterBestiaryTab);
        ResetTutorial();
        Met().clear();
        if (c.met) Met().push_back(static_cast<int32_t>(HashStringBase<32>("sheep").hash));
        MarkTutorialStepDone("start");
        MarkTutorialStepDone("first_task");
        QuestsManager::Instance()->ActivateQuestByName(HashStringBase<32>("first_tunnel"));
        OpenDiary();
        ASSERT_TRUE(game->diaryDialog);
        ExpectShown("diary_open");

        // Read, it hands over to the bestiary tab after the figure's change.
        ReleaseAfterDelay();
        Step(36);
        ExpectShown("beastiary");
        engLayoutObject* tab = InDialog("mess_diary", "sw_beastiary");
        ASSERT_NE(tab, nullptr);
        Click(*tab);
        Step(36);
        EXPECT_EQ(game->diaryDialog->tab, c.met ? DiaryDialog::BESTIARY : DiaryDialog::NOTES);
        ExpectShown(c.afterBestiaryTab);
        EXPECT_LT(FindTutorialStep("beastiary"), 0);

        if (c.met) {
            engLayoutObject* notes = InDialog("mess_diary", "sw_notes");
            ASSERT_NE(notes, nullptr);
            Click(*notes);
            Step(36);
            EXPECT_EQ(game->diaryDialog->tab, DiaryDialog::NOTES);
            ExpectShown("notes_open");
        }

        // A press beside the book closes it, the tab's step with it, and the
        // way back to the book comes in the same window.
        game->OnPointer(IEngine::MOUSE_LEFT_DOWN, 1, 1);
        Step(1);
        game->OnPointer(IEngine::MOUSE_LEFT_UP, 1, 1);
        for (int frames = 0; frames < 60 && game->diaryDialog; ++frames) Step(1);
        EXPECT_FALSE(game->diaryDialog);
        Step(36);
        ExpectShown("diary_close");
        for (const char* done : {"beastiary", "beastiary_open", "notes_open"}) EXPECT_LT(FindTutorialStep(done), 0);
        ReleaseAfterDelay();
        Step(2);
        EXPECT_EQ(Window(), nullptr);
    }
}

}  // namespace
