// The tutorial in a Game in play over the shipped steps, texts and window:
// starting by name with needs, switches and the queue, the window's clicks,
// fades, figure changes and layout events, the first-tool check, and the
// readers of the two data files with broken input.
#include <gtest/gtest.h>

#include <IEngine.h>

#include <map>
#include <string>
#include <vector>

#include "DataFixtures.h"
#include "PlayingGameFixture.h"
#include "TutorialInPlay.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/CharLevels.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/LevelUpDialog.h"
#include "world/World.h"

namespace {

using TutorialInPlay = gametest::TutorialInPlayTest;

// A lookup gives a step's index in the loaded list, or a negative number for an unknown name.
// Tests further down get a negative number for a step already done as well, so this one reads
// every field before anything is started or marked.
TEST_F(TutorialInPlay, TheShippedStepsAreFoundByNameWithTheirTextsAndFields) {
    Start();
    for (const char* name : {"start", "first_task", "first_tool", "diary_close", "club_rodad", "drag_res", "weapon_res",
                             "rodad_open", "now_rodad", "go_equip", "activate_biome_portal", "equiping", "the_end",
                             "first_house", "expedition_begin_1"}) {
        SCOPED_TRACE(name);
        const int index = FindTutorialStep(name);
        ASSERT_GE(index, 0);
        const TutorialStep& step = Tutorial().steps[static_cast<size_t>(index)];
        EXPECT_FALSE(step.text.empty());
        EXPECT_TRUE(step.panel == "warrior" || step.panel == "scientist");
    }
    // The loop above has asserted that "start" is found, so the cast never turns a negative index
    // into a huge one.
    const TutorialStep& start = Tutorial().steps[static_cast<size_t>(FindTutorialStep("start"))];
    // arrowType is an index into TutorialDialog::POINTER_OBJECTS. For this step the pointer that
    // becomes visible is "hand_right_down", which the test of the press on the target checks.
    // Reordering that table without the steps' data would show another picture.
    EXPECT_EQ(start.arrowType, 3);
    EXPECT_EQ(start.arrowDestLayout, HashStringBase<32>("ui_game"));
    EXPECT_EQ(start.arrowDest, HashStringBase<32>("inventory"));
    EXPECT_TRUE(start.catchMouse);
    // The flag decides which of the two switches can stop a step and which one "skip" writes:
    // "start" falls under the ordinary switch, "first_house" under the important one.
    EXPECT_FALSE(start.important);
    const TutorialStep& house = Tutorial().steps[static_cast<size_t>(FindTutorialStep("first_house"))];
    EXPECT_TRUE(house.important);
    EXPECT_EQ(FindTutorialStep("no_such_step"), -1);
}

// A start by name has three outcomes: refused with false, shown at once, or put in the queue with
// true. The need is checked before queueing, so a refused step leaves no trace and has to be
// started again once its need is done.
TEST_F(TutorialInPlay, ANeedNotDoneNeitherStartsNorQueuesAndASecondStartAddsNothing) {
    Start();
    // "first_tool" needs "start".
    EXPECT_FALSE(StartTutorialStepByName("first_tool"));
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(Tutorial().queue.empty());

    ASSERT_TRUE(StartTutorialStepByName("start"));
    ASSERT_NE(Window(), nullptr);
    // The shared state keeps a plain pointer to the open window, and a later test checks that it
    // is null again once the window has closed.
    EXPECT_EQ(Tutorial().showing, Window());
    EXPECT_EQ(Showing(), "start");
    // "start" is on the screen now but not yet done, so the need still fails: being shown does not
    // count.
    EXPECT_FALSE(StartTutorialStepByName("first_tool"));
    EXPECT_TRUE(Tutorial().queue.empty());
    // While the window shows an unfinished step, others wait, once each.
    EXPECT_TRUE(StartTutorialStepByName("first_house"));
    // True means the step is accepted, not that an entry was added: the second call finds the name
    // already waiting and the queue stays at one.
    EXPECT_TRUE(StartTutorialStepByName("first_house"));
    ASSERT_EQ(Tutorial().queue.size(), 1u);
    EXPECT_EQ(Tutorial().queue[0], HashStringBase<32>("first_house"));
    EXPECT_EQ(Showing(), "start");
}

// The order follows from how the queue is popped: the last entry moves into the front's place.
// From house, portal, expedition the house is shown and the queue becomes expedition, portal. The
// expedition comes next with its second part, and the portal is left for last.
TEST_F(TutorialInPlay, ThreeQueuedStepsShowFirstThenLastThenMiddle) {
    Start();
    ASSERT_TRUE(StartTutorialStepByName("start"));
    for (const char* name : {"first_house", "activate_biome_portal", "expedition_begin_1"})
        ASSERT_TRUE(StartTutorialStepByName(name));
    std::vector<std::string> shown{Showing()};
    // Each round completes the shown step by a release and runs 40 frames, about 0.67 s, which
    // outlasts the 0.5 s change of figure. The limit of eight rounds keeps a step that never
    // completes from hanging the test, and a name equal to the last one is not recorded twice.
    for (int round = 0; round < 8 && Window(); ++round) {
        ReleaseAfterDelay();
        Step(40);
        if (Window() && Showing() != shown.back()) shown.push_back(Showing());
    }
    // "expedition_begin_2" follows its first part in the same window.
    const std::vector<std::string> expected{"start", "first_house", "expedition_begin_1", "expedition_begin_2",
                                            "activate_biome_portal"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(Tutorial().queue.empty());
}

// Each switch is tried against a step of its own kind and one of the other kind, and the last row
// has both off. Both switches are written in every round, so no case depends on the one before it.
TEST_F(TutorialInPlay, TheOrdinarySwitchStopsOrdinaryStepsAndTheImportantOneOnlyImportantOnes) {
    Start();
    const struct {
        bool ordinaryOff, importantOff;
        const char* step;
        bool starts;
    } cases[] = {
        {true, false, "start", false}, {true, false, "first_house", true}, {false, true, "first_house", false},
        {false, true, "start", true},  {false, false, "start", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.ordinaryOff ? " ordinary off" : "") +
                     (c.importantOff ? " important off" : ""));
        OrdinaryOff() = c.ordinaryOff;
        ImportantOff() = c.importantOff;
        EXPECT_EQ(StartTutorialStepByName(c.step), c.starts);
        EXPECT_EQ(Window() != nullptr, c.starts);
        // A request to close is only carried out in a following frame. Without the two frames the
        // old window would still be there, and the next start would show its step in it or queue
        // behind it.
        if (Window()) Window()->RequestClose();
        Step(2);
        ASSERT_EQ(Window(), nullptr);
        ResetTutorial();
    }
}

// The toggle writes one switch according to the shown step's important flag, so a player who skips
// ordinary hints still gets the important ones, and the other way round.
TEST_F(TutorialInPlay, SkipWritesOnlyTheSwitchOfTheShownStepsKind) {
    Start();
    const struct {
        const char* step;
        bool important;
    } cases[] = {{"first_house", true}, {"start", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        OrdinaryOff() = false;
        ImportantOff() = false;
        ASSERT_TRUE(StartTutorialStepByName(c.step));
        engLayoutObject* skip = InFigure(Window()->currentStep.panel.c_str(), "skip");
        ASSERT_NE(skip, nullptr);
        // The request is handed straight to the handler, so the switches can be read at once with
        // no frame between. The value true stands for the toggle being set.
        Window()->OnButton(engLayoutRequest(skip, engLayoutRequest::KIND_VALUE, "skip", TaggedValue::FromBool(true)));
        EXPECT_EQ(ImportantOff(), c.important);
        EXPECT_EQ(OrdinaryOff(), !c.important);
        // Another object's toggle writes nothing.
        OrdinaryOff() = ImportantOff() = false;
        // The object passed is still the "skip" one and only the name in the request differs, so
        // it is the name that the handler goes by. Both switches were cleared just before, so a
        // write to either would show.
        Window()->OnButton(
            engLayoutRequest(skip, engLayoutRequest::KIND_VALUE, "close_tut", TaggedValue::FromBool(true)));
        EXPECT_FALSE(OrdinaryOff() || ImportantOff());
        Window()->RequestClose();
        Step(2);
        ResetTutorial();
    }
}

// Completing a step whose startOnClose names another puts the next step into the same window at
// once, while the figures change over later frames. Until then the step's data and the visible
// figure do not match.
TEST_F(TutorialInPlay, CloseAnyChainsInTheSameWindowAfterTheFigureChange) {
    Start();
    ASSERT_TRUE(StartTutorialStepByName("expedition_begin_1"));
    TutorialDialog* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Visible("warrior"));
    EXPECT_FALSE(Visible("scientist"));
    ReleaseAfterDelay();
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(Showing(), "expedition_begin_2");
    // The delay starts anew with each step, so the click that ended the first part cannot end the
    // second too. Exact equality holds because no frame has run to count it down.
    EXPECT_EQ(window->clickDelay, TutorialDialog::CLICK_DELAY);
    EXPECT_LT(FindTutorialStep("expedition_begin_1"), 0);
    // Both figures leave; the new one comes after 0.5 s.
    EXPECT_FALSE(Visible("warrior"));
    EXPECT_FALSE(Visible("scientist"));
    Step(24);  // 0.4 s
    EXPECT_FALSE(Visible("scientist"));
    Step(12);  // 0.6 s
    EXPECT_EQ(Window(), window);
    EXPECT_TRUE(Visible("scientist"));
    EXPECT_FALSE(Visible("warrior"));
    // The arriving figure must be playing its entrance animation, not merely be switched to
    // visible.
    auto* spine = dynamic_cast<engLayoutSpine*>(InFigure("scientist", "spine"));
    ASSERT_NE(spine, nullptr);
    EXPECT_STREQ(spine->GetAnimation(), "show");
    // The last of the chain asks to close.
    ReleaseAfterDelay();
    Step(2);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(Tutorial().showing, nullptr);
}

// A dialog opened over the tutorial takes the input away from it. When the next figure arrives the
// window has to move back to the top of the dialog list, or the player would see a step that no
// click can complete.
TEST_F(TutorialInPlay, TheNextFigureComesAboveADialogOpenedMeanwhileAndTakesClicksAgain) {
    Start();
    ASSERT_TRUE(StartTutorialStepByName("expedition_begin_1"));
    TutorialDialog* window = Window();
    game->ToggleInventoryDialog(false);
    ASSERT_TRUE(game->inventoryDialog);
    ASSERT_EQ(DialogManager::Instance()->dialogs.back(), static_cast<Dialog*>(game->inventoryDialog.Get()));
    // Only the order of the dialogs has changed: the window is still open and its step unfinished,
    // but it no longer receives the pointer.
    EXPECT_FALSE(window->inputActive);
    // The step completes by its layout's event; the next part comes 0.5 s later.
    window->CompleteStep();
    Step(36);
    ASSERT_EQ(Window(), window);
    EXPECT_TRUE(Visible("scientist"));
    EXPECT_EQ(DialogManager::Instance()->dialogs.back(), static_cast<Dialog*>(window));
    EXPECT_TRUE(window->inputActive);
    // So a release completes it, and the last part asks to close.
    window->clickDelay = 0.0f;
    game->OnPointer(IEngine::MOUSE_LEFT_UP, 5, 5);
    Step(2);
    EXPECT_EQ(Window(), nullptr);
    // Only the tutorial window closes; the storage it was raised above stays open.
    EXPECT_TRUE(game->inventoryDialog);
}

TEST_F(TutorialInPlay, TheTextAndSkipFadeInAndCloseComesAfterTwoSeconds) {
    Start();
    ASSERT_TRUE(StartTutorialStepByName("start"));
    engLayoutObject* text = InFigure("warrior", "text");
    engLayoutObject* skip = InFigure("warrior", "skip");
    engLayoutObject* close = InFigure("warrior", "close_tut");
    ASSERT_TRUE(text && skip && close);
    auto* words = dynamic_cast<engLayoutText*>(text);
    ASSERT_NE(words, nullptr);
    // The step's text reaches the layout as argument 1 of its text object, converted to wide
    // characters.
    EXPECT_EQ(words->GetArgument(1), testsupport::Wide(Window()->currentStep.text));
    // Frames count from the start at 60 a second: 27 is 0.45 s, 60 is 1 s, 135 is 2.25 s and 160
    // is about 2.67 s. The middle values are those of a straight-line fade.
    const struct {
        int frames;  // since the start
        float text, close;
    } cases[] = {{0, 0.0f, 0.0f}, {27, 0.5f, 0.0f}, {60, 1.0f, 0.0f}, {135, 1.0f, 0.5f}, {160, 1.0f, 1.0f}};
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        // The table holds totals, so only the difference is run: 0, 27, 33, 75 and 25 frames. The
        // rows must stay in rising order.
        Step(c.frames - done);
        done = c.frames;
        // SineIn is below the straight line inside the window.
        if (c.text == 0.0f || c.text == 1.0f) {
            EXPECT_NEAR(text->GetAlpha(), c.text, 0.02f);
            EXPECT_NEAR(skip->GetAlpha(), c.text, 0.02f);
        } else {
            EXPECT_GT(text->GetAlpha(), 0.05f);
            EXPECT_LT(text->GetAlpha(), c.text);
        }
        if (c.close == 0.0f || c.close == 1.0f) {
            EXPECT_NEAR(close->GetAlpha(), c.close, 0.02f);
        } else {
            // Halfway through, it is enough that the fade of the close button has begun; the last
            // row checks that it ends at full.
            EXPECT_GT(close->GetAlpha(), 0.05f);
        }
    }
}

// One path through two steps: the press on the target completes "start" and still reaches the
// panel, the release opens the storage, and the storage starts "rodad_open", whose own target lies
// in the storage. The parts build on each other, so their order matters.
TEST_F(TutorialInPlay, APressOnTheTargetCompletesAndReachesThePanelWhileSkipNeverCompletes) {
    Start();
    ASSERT_TRUE(StartTutorialStepByName("start"));
    TutorialDialog* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(game->hud);
    engLayoutObject* inventory = game->hud->GetLayout()->FindObject("inventory");
    ASSERT_NE(inventory, nullptr);
    // The pointer stands on the panel's button.
    ASSERT_TRUE(Visible("hand_right_down"));
    EXPECT_EQ(Object("hand_right_down")->GetWorldPosition().x, inventory->GetWorldPosition().x);
    EXPECT_EQ(Object("hand_right_down")->GetWorldPosition().y, inventory->GetWorldPosition().y);

    // A press over "skip" or away from the target is swallowed and completes nothing.
    engLayoutObject* skip = InFigure("warrior", "skip");
    ASSERT_NE(skip, nullptr);
    const vec2<int> onSkip = Centre(skip);
    EXPECT_FALSE(window->OnInput(IEngine::MOUSE_LEFT_DOWN, onSkip.x, onSkip.y) && window->currentStep.done);
    // With the delay gone a release elsewhere would complete this step, so only its place over
    // "skip" can be what stops it here.
    window->clickDelay = 0.0f;
    window->OnInput(IEngine::MOUSE_LEFT_UP, onSkip.x, onSkip.y);
    EXPECT_FALSE(window->currentStep.done);
    EXPECT_TRUE(window->OnInput(IEngine::MOUSE_LEFT_DOWN, 3, 3));
    EXPECT_FALSE(window->currentStep.done);
    // A release before the delay has gone completes nothing.
    window->clickDelay = 1.0f;
    EXPECT_TRUE(window->OnInput(IEngine::MOUSE_LEFT_UP, 3, 3));
    EXPECT_FALSE(window->currentStep.done);

    // The press on the button completes the step and goes on to the panel,
    // whose release then opens the storage.
    const vec2<int> at = Centre(inventory);
    game->OnPointer(IEngine::MOUSE_MOVE, at.x, at.y);
    game->OnPointer(IEngine::MOUSE_LEFT_DOWN, at.x, at.y);
    // The step is done at the press itself, before any frame runs and before the release.
    EXPECT_TRUE(window->currentStep.done);
    EXPECT_LT(FindTutorialStep("start"), 0);
    Step(1);
    game->OnPointer(IEngine::MOUSE_LEFT_UP, at.x, at.y);
    Step(3);
    EXPECT_EQ(game->mode, GameMode::Inventory);
    ASSERT_TRUE(game->inventoryDialog);
    // The storage starts its own step, which needed "start" done, and the
    // window comes above the storage opened after it.
    EXPECT_EQ(Showing(), "rodad_open");
    EXPECT_EQ(DialogManager::Instance()->dialogs.back(), static_cast<Dialog*>(Window()));
    EXPECT_TRUE(Visible("warrior"));
    // With the tutorial window on top the storage takes no input of its own, so what reaches it
    // has to be passed on by that window.
    EXPECT_FALSE(game->inventoryDialog->inputActive);
    // Its press on the weapons tab completes the step and reaches the storage.
    engLayoutObject* tab = game->inventoryDialog->GetLayout()->FindObject("weapon_but");
    ASSERT_NE(tab, nullptr);
    const vec2<int> onTab = Centre(tab);
    game->OnPointer(IEngine::MOUSE_MOVE, onTab.x, onTab.y);
    game->OnPointer(IEngine::MOUSE_LEFT_DOWN, onTab.x, onTab.y);
    EXPECT_LT(FindTutorialStep("rodad_open"), 0);
    // The storage gets its input back during the press, with no frame between. Were it later, the
    // storage would miss the press and the release that follows would have nothing to finish.
    EXPECT_TRUE(game->inventoryDialog->inputActive);
    Step(1);
    game->OnPointer(IEngine::MOUSE_LEFT_UP, onTab.x, onTab.y);
    Step(3);
    EXPECT_EQ(game->mode, GameMode::Inventory);
}

TEST_F(TutorialInPlay, TheCloseButtonOfTheTutorialLayoutCompletesAnEventStep) {
    Start();
    MarkTutorialStepDone("equiping");
    ASSERT_TRUE(StartTutorialStepByName("the_end"));
    TutorialDialog* window = Window();
    ASSERT_NE(window, nullptr);
    engLayoutObject* close = InFigure("warrior", "close_tut");
    ASSERT_NE(close, nullptr);
    // A click elsewhere does not close an event step.
    window->clickDelay = 0.0f;
    window->OnInput(IEngine::MOUSE_LEFT_UP, 3, 3);
    EXPECT_FALSE(window->currentStep.done);
    // Another object's event leaves it too.
    Window()->GetLayout()->PostEvent(InFigure("warrior", "skip"), engLayoutRequest::KIND_EVENT, "skip",
                                     TaggedValue("click"));
    // A posted event waits in the layout until a frame delivers it, so checking without this step
    // would prove nothing.
    Step(1);
    EXPECT_FALSE(window->currentStep.done);
    Window()->GetLayout()->PostEvent(close, engLayoutRequest::KIND_EVENT, "close_tut", TaggedValue("click"));
    Step(3);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_LT(FindTutorialStep("the_end"), 0);
}

TEST_F(TutorialInPlay, AQuestCompletionStartsTheStepWaitingForItAndAFigurelessStepShowsNothing) {
    Start();
    // The loaded copy of the step is changed in memory, so the test does not depend on which quest
    // the shipped data names.
    Tutorial().steps[static_cast<size_t>(FindTutorialStep("first_house"))].startOnTaskCompleted = "dig_deep";
    EXPECT_FALSE(StartTutorialStepOnQuest("some_other_quest"));
    EXPECT_EQ(Window(), nullptr);
    ASSERT_TRUE(StartTutorialStepOnQuest("dig_deep"));
    EXPECT_EQ(Showing(), "first_house");
    ReleaseAfterDelay();
    Step(2);
    // Done: the same quest starts nothing again.
    EXPECT_FALSE(StartTutorialStepOnQuest("dig_deep"));

    // A step whose panel names no object shows no figure and no pointer.
    TutorialStep& start = Tutorial().steps[static_cast<size_t>(FindTutorialStep("start"))];
    // The start still succeeds and the window exists; only the lookup of the figure by this name
    // fails.
    start.panel = "nobody";
    ASSERT_TRUE(StartTutorialStepByName("start"));
    ASSERT_NE(Window(), nullptr);
    // 40 frames pass the 0.5 s after which a changed figure appears, so one arriving late would be
    // caught too.
    Step(40);
    for (const char* var : {"warrior", "scientist"}) EXPECT_FALSE(Visible(var)) << var;
    for (const char* var : TutorialDialog::POINTER_OBJECTS) EXPECT_FALSE(Visible(var)) << var;
}

TEST_F(TutorialInPlay, ResetMakesEveryStepStartableAgain) {
    Start();
    for (const char* name : {"start", "first_house", "the_end"}) MarkTutorialStepDone(name);
    EXPECT_LT(FindTutorialStep("start"), 0);
    EXPECT_FALSE(StartTutorialStepByName("first_house"));
    // Pushed directly, past the checks for needs and a free window, so that the reset surely has a
    // queue to empty.
    Tutorial().queue.push_back(HashStringBase<32>("first_task"));
    ResetTutorial();
    EXPECT_TRUE(Tutorial().queue.empty());
    for (const TutorialStep& step : Tutorial().steps) EXPECT_FALSE(step.done) << step.name.c_str();
    EXPECT_TRUE(StartTutorialStepByName("start"));
}

// The first row meets every condition and each of the others breaks exactly one: storage already
// opened, recipe disabled, or ingredients lacking. "start" is marked done before each case because
// the step needs it and the reset clears it.
TEST_F(TutorialInPlay, FirstToolStartsOnlyWithNoStorageOpeningAndTheClubReady) {
    Start();
    MarkTutorialStepDone("start");
    ResourceType* club = FindResourceByName("club");
    ASSERT_NE(club, nullptr);
    Recipe* recipe = club->producingRecipe;
    ASSERT_NE(recipe, nullptr);
    ASSERT_FALSE(recipe->ingredients.empty());
    const auto stock = [&](bool enough) {
        std::map<int32_t, int> need;
        // Counts the entries per resource, so a recipe that lists the same resource twice needs
        // two of it.
        for (const RecipeIngredient& i : recipe->ingredients) ++need[i.resource];
        for (const auto& [resource, count] : need) {
            const int have = GetResourceStockCount(resource);
            // The call takes a change, not a total. With 5 in stock and 2 needed, enough gives 2 -
            // 5 = -3 and leaves exactly 2, while not enough gives 0 - 5 = -5 and leaves none.
            game->world->ChangeResourceAmount(resource, (enough ? count : 0) - have, false);
        }
    };
    const struct {
        int openings;
        bool enabled, enough, shows;
    } cases[] = {
        {0, true, true, true},
        {1, true, true, false},
        {0, false, true, false},
        {0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.openings << c.enabled << c.enough);
        game->storageOpenings = c.openings;
        recipe->enabled = c.enabled;
        stock(c.enough);
        // Called directly, so the result belongs to this one check and not to a frame that ran
        // meanwhile.
        UpdateTutorial();
        EXPECT_EQ(Showing() == "first_tool", c.shows);
        // Closed with the storage opened, or the real tick starts it again.
        game->storageOpenings = 1;
        if (Window()) Window()->RequestClose();
        Step(2);
        ASSERT_EQ(Window(), nullptr);
        ResetTutorial();
        MarkTutorialStepDone("start");
    }
}

TEST_F(TutorialInPlay, ANewCampaignMapBeginsTheTutorialWithStartOthersTurnItOff) {
    Start();
    // Both values start as the opposite of what the first map must set, so the checks below cannot
    // pass by leftovers.
    game->storageOpenings = 4;
    OrdinaryOff() = true;
    game->levelNumber = 1;
    game->NewMap(false, false);
    EXPECT_FALSE(OrdinaryOff());
    EXPECT_EQ(game->storageOpenings, 0);
    EXPECT_EQ(Showing(), "start");

    // The opened window keeps the panel's input in play.
    Window()->RequestClose();
    game->mode = GameMode::Play;
    Step(2);
    ASSERT_EQ(Window(), nullptr);
    ASSERT_TRUE(StartTutorialStepByName("first_house"));
    // Unlike the storage, which loses its input under the tutorial window, the panel keeps it, so
    // the game can still be played while a hint is shown.
    EXPECT_TRUE(game->hud->inputActive);
    EXPECT_EQ(Window()->userValue, GameMode::Play);
    Window()->RequestClose();
    Step(2);

    // A later part of the campaign turns the ordinary steps off and starts none.
    OrdinaryOff() = false;
    // Set to a nonzero count again to show that only the first map resets it; a later one leaves
    // it at 4.
    game->storageOpenings = 4;
    game->levelNumber = 2;
    game->NewMap(false, false);
    EXPECT_TRUE(OrdinaryOff());
    EXPECT_EQ(game->storageOpenings, 4);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(Tutorial().queue.empty());
}

// The order of the rows matters. Level 5 is too low, level 6 shows the step and sets
// g_TutorialExpeditionShown, and at level 7 that global still holds although the reset has cleared
// the steps' done marks, so nothing starts.
TEST_F(TutorialInPlay, TheLevelUpStartsTheExpeditionOnceFromClanLevelSix) {
    Start();
    const struct {
        int level;
        bool shows;
    } cases[] = {{5, false}, {6, true}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ResetTutorial();
        CharLevels::Instance()->level = c.level;
        game->mode = GameMode::Play;
        // Calls the timer's handler directly instead of waiting for it; the dialog exists as soon
        // as it returns.
        game->OnLevelUpTimer();
        ASSERT_TRUE(game->levelUpDialog);
        // "ok" closes the level-up dialog.
        game->levelUpDialog->OnKey(13, true);
        Step(2);
        EXPECT_FALSE(game->levelUpDialog);
        EXPECT_EQ(Showing() == "expedition_begin_1", c.shows);
        if (c.level >= 6) {
            EXPECT_TRUE(g_TutorialExpeditionShown);
        }
        if (Window()) Window()->RequestClose();
        Step(2);
    }
}

// Between the request to close and the frame that carries it out, the window can still be given a
// step. Starting one has to withdraw the request, or the new step would vanish with the window
// without having been read.
TEST_F(TutorialInPlay, AStepCopiedIntoAClosingWindowKeepsItOpen) {
    Start();
    ASSERT_TRUE(StartTutorialStepByName("start"));
    TutorialDialog* window = Window();
    // Completed with no step waiting for it: the window asks to close ...
    ReleaseAfterDelay();
    ASSERT_TRUE(window->IsCloseRequested());
    // ... and a step started before the next frame shows in it instead of
    // being lost with it.
    ASSERT_TRUE(StartTutorialStepByName("first_house"));
    Step(2);
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(Showing(), "first_house");
}

// ---- The readers over files built in the test ----------------------------------------

class TutorialFiles : public datatest::DataTest {
protected:
    // The tutorial's state is global and outlives a test, so it is emptied before and after each
    // one; otherwise steps loaded here would be found by tests that follow.
    TutorialFiles() { Tutorial() = TutorialState(); }
    ~TutorialFiles() override { Tutorial() = TutorialState(); }
};

TEST_F(TutorialFiles, StepsAreReadWithTheirDefaultsArrowWordsAndTexts) {
    // Covers a line without a separator, a key given twice, where the later line wins, an empty
    // line, and a key with an empty text.
    PutFile("data/tutorial_locale.csv", "a;First text\nb;Second; with more\nlonely\nb;Replaced\n\nc;\n");
    PutFile("data/tutorial.xml",
            "<root><note name='ignored'/>"
            "<tutorial name='a' panel='warrior' arrow_type='arrow_left_down' catch_mouse='TRUE' important='true'"
            " need='b' block_dialog='ui_inventory' start_on_close='x' start_on_task_completed='q' close='any'"
            " close_event_layout='ui_tutorial' close_event='close_tut' arrow_dest_layout='ui_game' arrow_dest='menu'/>"
            "<step name='b' arrow_type='Hand_left_up' catch_mouse='yes'/>"
            "<other name='c_with_a_name_longer_than_thirty_one_letters'/></root>");
    LoadTutorialSteps();
    const std::vector<TutorialStep>& steps = Tutorial().steps;
    // The "note" before the first "tutorial" element is passed over, but from there on elements of
    // other names count as steps too, which makes three.
    ASSERT_EQ(steps.size(), 3u);
    const TutorialStep& a = steps[0];
    EXPECT_EQ(a.text, "First text");
    // The word is turned into its index among the pointers, here 6.
    EXPECT_EQ(a.arrowType, 6);
    EXPECT_TRUE(a.catchMouse);
    EXPECT_TRUE(a.important);
    EXPECT_EQ(a.panel, "warrior");
    EXPECT_EQ(a.blockDialog, "ui_inventory");
    EXPECT_EQ(a.need, HashStringBase<32>("b"));
    EXPECT_EQ(a.startOnClose, HashStringBase<32>("x"));
    EXPECT_EQ(a.startOnTaskCompleted, HashStringBase<32>("q"));
    EXPECT_EQ(a.close, HashStringBase<32>("any"));
    EXPECT_EQ(a.closeEventLayout, HashStringBase<32>("ui_tutorial"));
    EXPECT_EQ(a.closeEvent, HashStringBase<32>("close_tut"));
    EXPECT_EQ(a.arrowDestLayout, HashStringBase<32>("ui_game"));
    EXPECT_EQ(a.arrowDest, HashStringBase<32>("menu"));
    const TutorialStep& b = steps[1];
    // Arrow words are compared with their case; "yes" is no "true".
    EXPECT_EQ(b.arrowType, 1);
    EXPECT_FALSE(b.catchMouse);
    EXPECT_FALSE(b.important);
    EXPECT_EQ(b.text, "Replaced");
    // The name type holds 32 characters with the terminator, so a longer name is cut to 31. Two
    // names that differ only after that would become the same step.
    EXPECT_EQ(std::string(steps[2].name.c_str()).size(), 31u);
    EXPECT_TRUE(steps[2].text.empty());
    EXPECT_EQ(Tutorial().locale[HashStringBase<32>("c").hash], "");
    // Step names, unlike arrow words, are found whatever their case.
    EXPECT_EQ(FindTutorialStep("B"), 1);

    // After a change of language the texts come from the file read again.
    PutFile("data/tutorial_locale.csv", "a;Erster Text\n");
    RelocalizeTutorial();
    EXPECT_EQ(Tutorial().steps[0].text, "Erster Text");
    // The new file has no line for "b", so its text becomes empty; the text of the former language
    // is not kept.
    EXPECT_EQ(Tutorial().steps[1].text, "");
}

// A cut file gives no steps at all, not even the complete one before the break. A missing or
// unreadable text file costs only the texts, and the step itself is still there.
TEST_F(TutorialFiles, BrokenOrMissingFilesLeaveAnEmptyListWithOneLogLine) {
    const struct {
        const char* name;
        const char* xml;  // null: no file
        const char* csv;
        size_t steps;
    } cases[] = {
        {"no files", nullptr, nullptr, 0},
        {"cut xml", "<root><tutorial name='a'/><tutorial name=", "a;x\n", 0},
        {"no tutorial element", "<root><step name='a'/></root>", "a;x\n", 0},
        {"no csv", "<root><tutorial name='a'/></root>", nullptr, 1},
        {"csv of rubbish", "<root><tutorial name='a'/></root>", "\x01\x02;\n;;;\n\xff", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tutorial() = TutorialState();
        engine.engine.files.clear();
        if (c.xml) PutFile("data/tutorial.xml", c.xml);
        if (c.csv) PutFile("data/tutorial_locale.csv", c.csv);
        log->lines.clear();
        // Nothing has called the loader in this round: the lookup itself reads the files when the
        // list is empty.
        EXPECT_EQ(FindTutorialStep("a") >= 0, c.steps > 0);
        EXPECT_EQ(Tutorial().steps.size(), c.steps);
        EXPECT_FALSE(StartTutorialStepByName("zzz"));
        if (c.steps == 0) {
            EXPECT_EQ(log->CountContaining(L"Tutorial: no steps read from 'data/tutorial.xml'"), 1u);
            // Tried again, not logged again.
            FindTutorialStep("a");
            EXPECT_EQ(log->CountContaining(L"Tutorial: no steps read from 'data/tutorial.xml'"), 1u);
        }
        if (c.steps) {
            EXPECT_TRUE(Tutorial().steps[0].text.empty() || c.csv);
        }
    }
}

// Queueing returns the place taken, or -1 for a name already waiting. A pop drops the front and
// puts the last entry there: a, b, c becomes c, b, not b, c.
TEST(TutorialQueue, QueueOnceAndPopByMovingTheLastToTheFront) {
    Tutorial() = TutorialState();
    TutorialStep a, b, c;
    a.name = "a";
    b.name = "b";
    c.name = "c";
    EXPECT_EQ(QueueTutorialStep(a), 0);
    EXPECT_EQ(QueueTutorialStep(b), 1);
    EXPECT_EQ(QueueTutorialStep(a), -1);
    EXPECT_EQ(QueueTutorialStep(c), 2);
    PopTutorialQueue();
    ASSERT_EQ(Tutorial().queue.size(), 2u);
    EXPECT_EQ(Tutorial().queue[0], HashStringBase<32>("c"));
    EXPECT_EQ(Tutorial().queue[1], HashStringBase<32>("b"));
    // Two entries are left and three pops follow, so the last one meets an empty queue and must do
    // nothing.
    PopTutorialQueue();
    PopTutorialQueue();
    PopTutorialQueue();
    EXPECT_TRUE(Tutorial().queue.empty());
    // This test has no fixture to empty the global state for it, so it does so itself at both
    // ends.
    Tutorial() = TutorialState();
}

}  // namespace
