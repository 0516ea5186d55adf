// The panel's commands and its selected dwarf in a Game in play: the release
// and value tables, the walk through the dwarves, the view centring, the
// work names, hearts and food, the check boxes that follow the dwarf without
// ordering it, and the dwarf's name shown as typed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PanelFixture.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/Scale.h"
#include "framework/core/StringHelpers.h"
#include "creatures/PathContainer.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutButton.h"
#include "ui/MiniMap.h"
#include "ui/SpineButton.h"
#include "ui/SpineLayoutManager.h"

namespace {

using paneltest::PanelInPlayTest;

// The names are compared by content through std::string, because two equal literals need not share
// one address. An empty list gives false.
bool Listed(const std::vector<const char*>& names, const char* name) {
    for (const char* n : names)
        if (std::string(n) == name) return true;
    return false;
}

// Each row releases one button and expects its log line first. A mode of -1 skips the mode check
// and the closing, so that row does not bring the game back to play itself. It stands last, where
// no later row needs the play mode.
TEST_F(PanelInPlayTest, ReleasesOpenTheDialogsWithTheirLogLinesOnlyOverTheButton) {
    StartWithDwarves(1);
    const struct {
        const char* button;
        const char* line;
        int mode;
    } cases[] = {
        {"inventory", "Showing inventory.", GameMode::Inventory},
        {"characters", "Showing equip.", GameMode::Character},
        {"rodad_tree", "Showing craft tree.", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each row starts from play, so a dialog left open by the row before stops the test here
        // instead of confusing the next checks.
        ASSERT_EQ(game->mode, GameMode::Play);
        // Cleared so that the front line checked below can come from this row alone.
        log->lines.clear();
        // Let go elsewhere: nothing.
        engLayoutObject* button = Find(c.button);
        // The request goes straight to the handler, with no pointer moved onto the button first.
        // The "unclick" alone must not count as a press.
        panel->OnButton(engLayoutRequest(button, engLayoutRequest::KIND_EVENT, c.button, TaggedValue("unclick")));
        EXPECT_TRUE(PlainLines().empty());
        Release(c.button);
        // This has to stop the test on failure, since front() on an empty list is undefined.
        ASSERT_FALSE(PlainLines().empty());
        EXPECT_EQ(PlainLines().front(), c.line);
        if (c.mode < 0) continue;
        EXPECT_EQ(game->mode, c.mode);
        // The open dialog hides the button that opened it; the game closes it.
        EXPECT_FALSE(Visible(c.button) && c.mode == GameMode::Inventory);
        // The two dialogs close differently: the inventory takes an explicit argument, while the
        // character dialog is toggled a second time.
        if (c.mode == GameMode::Inventory)
            game->ToggleInventoryDialog(true);
        else
            game->ToggleCharacterDialog();
        // Closing takes effect in a later frame, so a few frames run before the next row asserts
        // the play mode.
        Step(3);
    }

    // "menu" hides the panel before the game menu opens.
    panel->SetShown(true);
    Release("menu");
    EXPECT_FALSE(panel->IsShown());
}

// The walk follows the roster and wraps at both ends: with a, b, c, "next" from c gives a and
// "prev" from a gives c. "free" walks a list of its own, which RefreshFreeDwarves rebuilds from
// the dwarves' states.
TEST_F(PanelInPlayTest, NextPrevAndFreeWalkTheActiveDwarvesInRosterOrder) {
    StartWithDwarves(3);
    Worker* a = dwarves[0];
    Worker* b = dwarves[1];
    Worker* c = dwarves[2];
    // "next" without a selection takes the second; "prev" on the first the last.
    panel->SetSelectedCreature(nullptr);
    // Called directly, because the "next" button does nothing without a selection, as the releases
    // further down show.
    panel->SelectNextDwarf();
    EXPECT_EQ(panel->GetSelected(), b);
    const struct {
        const char* button;
        Worker* from;
        Worker* to;
    } steps[] = {
        {"next", a, b},
        {"next", c, a},
        {"prev", a, c},
        {"prev", b, a},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " from " + std::to_string(s.from->id));
        panel->SetSelectedCreature(s.from);
        Release(s.button);
        EXPECT_EQ(panel->GetSelected(), s.to);
        // The flag reads the other way round from what one might expect: 0 while the panel shows
        // the dwarf, 1 once the panel has left it.
        EXPECT_EQ(s.to->smallFlag1, 0) << "the shown dwarf's panel flag";
        EXPECT_EQ(s.from->smallFlag1, 1) << "the left dwarf's panel flag";
    }
    // An inactive dwarf is skipped.
    b->active = 0;
    panel->SetSelectedCreature(a);
    Release("next");
    EXPECT_EQ(panel->GetSelected(), c);
    b->active = 1;

    // Without a selection "next" and "prev" are not even offered.
    panel->SetSelectedCreature(nullptr);
    Release("next");
    Release("prev");
    EXPECT_EQ(panel->GetSelected(), nullptr);

    // A lone dwarf: "next" with nothing selected takes it.
    for (Worker* other : {b, c}) other->active = 0;
    // With b and c inactive there is no second dwarf to take, so the choice falls back to a, the
    // one active dwarf.
    panel->SelectNextDwarf();
    EXPECT_EQ(panel->GetSelected(), a);
    for (Worker* other : {b, c}) other->active = 1;

    // "free": nothing on an empty list; after the last free dwarf the first
    // again.
    panel->SetSelectedCreature(nullptr);
    // A walking dwarf does not count as free, so with all three walking the rebuilt list is empty
    // and the release selects nobody.
    for (Worker* w : dwarves) w->state = AIAction::Walk;
    panel->RefreshFreeDwarves();
    Release("free");
    EXPECT_EQ(panel->GetSelected(), nullptr);
    a->state = AIAction::None;
    c->state = AIAction::None;
    // The list has to be rebuilt after the states change. Now a and c are free and b still walks,
    // so both the counter and the hint show 2.
    panel->RefreshFreeDwarves();
    EXPECT_EQ(Shown("char_count"), L"2");
    EXPECT_EQ(panel->hintTexts["PopHint"], L"2");
    // The walk skips the busy b, and the third press wraps from c back to a.
    const Worker* expected[] = {a, c, a};
    for (const Worker* want : expected) {
        Release("free");
        EXPECT_EQ(panel->GetSelected(), want);
    }
}

// The view is first centred on the third dwarf, which is then made inactive. The search must pass
// over it, although it stands nearest, and settle on the second.
TEST_F(PanelInPlayTest, PopulationSelectsTheNearestLivingDwarfAndCentresOnIt) {
    StartWithDwarves(3);
    World& w = *game->world;
    panel->CenterView(dwarves[2]->cell);
    // The view's centre lies on the third dwarf's cell.
    EXPECT_EQ(w.ViewCenterCell(), dwarves[2]->cell);
    const vec2<int> cell = dwarves[2]->cell;
    // The scroll is the negated pixel position of the cell plus half the viewport, rounded to a
    // whole pixel. A viewport 1025 wide gives floor(512.5 + 0.5) = 513.
    EXPECT_EQ(w.scroll.x, -cell.x * w.blockSize + std::floor(w.viewportSize.x / 2.0f + 0.5f));
    EXPECT_EQ(w.scroll.y, -cell.y * w.blockSize + std::floor(w.viewportSize.y / 2.0f + 0.5f));

    dwarves[2]->active = 0;
    Release("population");
    EXPECT_EQ(panel->GetSelected(), dwarves[1]) << "the nearest active dwarf";
    dwarves[2]->active = 1;

    // Every dwarf 99999 or more squared cells away: nobody.
    panel->SetSelectedCreature(nullptr);
    // From here even cell (0, 0) is 400 * 400 + 400 * 400 = 320000 squared cells away, well past
    // the limit, so the search ends without a dwarf.
    for (Worker* d : dwarves) d->cell = vec2<int>(-400, -400);
    Release("population");
    EXPECT_EQ(panel->GetSelected(), nullptr);
}

// The job decides first and the state counts when the job is 0. The last row proves the order: job
// 2 with state 5 reads "Digs", not "Sleep". State 29 is split further by the timed action kind: 3,
// 5 and 7 give three different names.
TEST_F(PanelInPlayTest, TheWorkNameFollowsTheJobThenTheState) {
    StartWithDwarves(1);
    Worker* d = dwarves[0];
    const struct {
        int job;
        int state;
        int timedKind;
        const char* key;
    } cases[] = {
        {2, 0, 0, "Digs"},           {3, 0, 0, "DoBuild"},           {14, 0, 0, "GoHome"},
        {15, 0, 0, "GoStore"},       {16, 0, 0, "GoSleep"},          {17, 0, 0, "GoResources"},
        {21, 0, 0, "DoEscape"},      {23, 0, 0, "CollectResources"}, {25, 0, 0, "AttackEnemy"},
        {31, 0, 0, "CalculatePath"}, {34, 0, 0, "Fishing"},          {43, 0, 0, "DoWorking"},
        {0, 5, 0, "Sleep"},          {0, 29, 3, "WaitingElevator"},  {0, 29, 5, "Lifting"},
        {0, 29, 7, "Waiting"},       {0, 4, 0, "DoNothing"},         {2, 5, 0, "Digs"},
    };
    panel->SetSelectedCreature(d);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        d->job = c.job;
        d->state = c.state;
        d->timedActionKind = c.timedKind;
        EXPECT_STREQ(FastPanelDialog::WorkNameKey(*d), c.key);
        // The flag is raised by hand for each row, and the refresh must take it down again once
        // the name is written.
        panel->workNameDue = true;
        panel->RefreshWorkName();
        EXPECT_FALSE(panel->workNameDue);
        EXPECT_EQ(Shown("char_work"), LocalizeWide(c.key));
    }
}

TEST_F(PanelInPlayTest, HeartsAndFoodCountInThirdsOfTheMaximum) {
    StartWithDwarves(1);
    Worker* d = dwarves[0];
    // The scale of a full icon. A partly filled one shrinks in proportion: 2.5 of 3 fills half of
    // the last third, so the third heart is drawn at 2.0 * 0.5 = 1.0.
    panel->heartScale = 2.0f;
    const struct {
        float maximum;
        float value;
        bool shown[3];
        float thirdScale;  // of a shown third icon
    } cases[] = {
        {3.0f, 2.05f, {true, true, false}, 0.0f},
        {3.0f, 3.0f, {true, true, true}, 2.0f},
        {3.0f, 2.5f, {true, true, true}, 1.0f},
        {30.0f, 5.0f, {true, false, false}, 0.0f},
        // No maximum: nothing to count in, no icon (it used to divide by 0).
        {0.0f, 2.0f, {false, false, false}, 0.0f},
        {-3.0f, 2.0f, {false, false, false}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maximum) + " " + std::to_string(c.value));
        // The selection is dropped before the values change, so that selecting the dwarf again is
        // a real change and not a repeat with old cached values.
        panel->SetSelectedCreature(nullptr);
        d->maxHealth = c.maximum;
        d->health = c.value;
        // Satiety is the maximum that food is counted against, as maxHealth is for health. It is
        // an integer, and the table's maxima are whole numbers, so the cast loses nothing.
        d->satiety = static_cast<int32_t>(c.maximum);
        d->food = c.value;
        Select(d);
        panel->RefreshHearts();
        panel->RefreshFood();
        for (int i = 0; i < 3; ++i) {
            const std::string heart = "char_h" + std::to_string(i + 1);
            const std::string food = "char_f" + std::to_string(i + 1);
            EXPECT_EQ(Visible(heart.c_str()), c.shown[i]) << heart;
            EXPECT_EQ(Visible(food.c_str()), c.shown[i]) << food;
        }
        // The scale is compared just for rows that show the third icon; the 0.0 in the other rows
        // is a filler.
        if (c.shown[2]) {
            EXPECT_NEAR(Find("char_h3")->GetScale().x, c.thirdScale, 1e-4f);
        }
    }
    // A change of exactly 0.1 draws nothing anew; more does.
    d->maxHealth = 3.0f;
    d->health = 3.0f;
    panel->SetSelectedCreature(nullptr);
    Select(d);
    panel->RefreshHearts();
    ASSERT_TRUE(Visible("char_h3"));
    // Redrawn at 2.0 of 3 the third heart would vanish, so its visibility tells whether a redraw
    // took place. A cached 2.1 leaves the old picture standing, a cached 2.2 forces the new one.
    d->health = 2.0f;
    panel->cachedHealth = 2.1f;
    panel->RefreshHearts();
    EXPECT_TRUE(Visible("char_h3")) << "0.1 is no change";
    panel->cachedHealth = 2.2f;
    panel->RefreshHearts();
    EXPECT_FALSE(Visible("char_h3"));
}

// Each row sets one cause and expects its box to be checked. "go_home" answers to two jobs, and
// "go_rest" to either the sleeping job or a pending sleep request while the dwarf still walks.
TEST_F(PanelInPlayTest, TheCheckBoxesFollowTheDwarfWithoutOrderingIt) {
    StartWithDwarves(1);
    Worker* d = dwarves[0];
    panel->SetSelectedCreature(d);
    const struct {
        const char* box;
        int job;
        bool sleepAsked;
        bool control;
    } cases[] = {
        {"go_eat", AIAction::Eat, false, false},         {"go_home", AIAction::GoHome, false, false},
        {"go_home", AIAction::ReturnHome, false, false}, {"go_rest", AIAction::GoSleep, false, false},
        {"go_rest", AIAction::Walk, true, false},        {"take_control", AIAction::Walk, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " job " + std::to_string(c.job));
        d->job = c.job;
        d->sleepRequested = c.sleepAsked;
        d->directControl = c.control;
        // Old events are thrown away first, so that the count below covers the sync alone. A box
        // that posted an event when set by code would order the dwarf to do what it is already
        // doing.
        panel->GetLayout()->ClearEvents();
        panel->SyncCharacterPanel();
        auto* box = dynamic_cast<engLayoutButton*>(Find(c.box));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsChecked());
        EXPECT_EQ(panel->GetLayout()->GetEventCount(), 0) << "setting the box ordered the dwarf";
        // The frame's events then reach nothing.
        panel->Update(0.0f);
        EXPECT_EQ(d->job, c.job);
        EXPECT_EQ(game->selectedCreature.Get(), nullptr);
        // All three causes are reset, whichever the row used, so that the next sync must uncheck
        // the box and the next row starts clear.
        d->job = AIAction::None;
        d->sleepRequested = 0;
        d->directControl = 0;
        panel->SyncCharacterPanel();
        EXPECT_FALSE(box->IsChecked());
    }
    // The target marker's parent moves so that the marker lands on the dwarf.
    const vec2<float> screen = game->world->WorldToScreen(d->position);
    const float zoom = Scale::Instance()->GetZoom();
    // The parent sits up and left of the dwarf by 10 and 20 units times the zoom. At zoom 1 a
    // dwarf at screen (200, 100) puts the frame at (190, 80).
    const vec2<float>& frame = Find("char_frame")->GetPosition();
    EXPECT_NEAR(frame.x, screen.x - 10.0f * zoom, 1e-3f);
    EXPECT_NEAR(frame.y, screen.y - 20.0f * zoom, 1e-3f);
}

TEST_F(PanelInPlayTest, ShowmeCentresOnTheGoalOfAMovingDwarfAndCloseLetsItGo) {
    StartWithDwarves(1);
    Worker* d = dwarves[0];
    World& w = *game->world;
    const vec2<int> goal = d->cell + vec2<int>(3, 1);
    // The dwarf gets both a path point and a goal, so that it has somewhere to be followed to. The
    // goal lies off its own cell, which keeps the two possible view centres apart.
    d->path->points.push_back(Ref<PathPoint>(new PathPoint(goal.x, goal.y)));
    d->path->goal = goal;
    const struct {
        int state;
        bool follows;
    } cases[] = {
        {AIAction::Walk, true}, {AIAction::Climb, true}, {AIAction::WaitForPath, true}, {AIAction::None, false}};
    Select(d);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The view returns to the dwarf before each row. Otherwise the goal centred by the row
        // before would remain, and the idle row could not show that the view stays put.
        panel->CenterView(d->cell);
        d->state = c.state;
        Release("showme");
        EXPECT_EQ(w.ViewCenterCell(), c.follows ? goal : d->cell);
    }
    Release("close");
    EXPECT_EQ(panel->GetSelected(), nullptr);
    EXPECT_EQ(d->smallFlag1, 1);
    // No frame runs between the release and the checks, so the panel is refreshed by hand before
    // its visibility is read.
    panel->RefreshCharacterPanel();
    EXPECT_FALSE(Visible("char_info"));
    EXPECT_TRUE(Visible("panel"));
}

TEST_F(PanelInPlayTest, TheSignCursorFollowsThePointerWhilePlacing) {
    StartWithDwarves(0);
    // The pointer is written straight into the input singleton, so the test depends on no real
    // mouse.
    engInput::Instance()->pointer = vec2<int>(300, 200);
    panel->placing = true;
    panel->UpdateSignCursor();
    EXPECT_TRUE(Visible("new_sign_cursor"));
    // The layout is updated with zero time before the cursor's world position is read, so no
    // animation time passes in between.
    panel->GetLayout()->Update(0.0f);
    EXPECT_EQ(Find("new_sign_cursor")->GetWorldPosition(), vec2<float>(300.0f, 200.0f));
    panel->placing = false;
    panel->UpdateSignCursor();
    EXPECT_FALSE(Visible("new_sign_cursor"));
}

// A dwarf is held either by the panel or by the game's direct control. Checking "take_control"
// moves it from the first to the second, and "leave" moves it back.
TEST_F(PanelInPlayTest, ValueCommandsGiveAndTakeControlAndOrderTheDwarf) {
    StartWithDwarves(1);
    Worker* d = dwarves[0];
    panel->SetSelectedCreature(d);
    Value("take_control", true);
    EXPECT_EQ(game->selectedCreature.Get(), static_cast<IEnemyBase*>(d));
    EXPECT_EQ(panel->GetSelected(), nullptr);
    // Releasing control gives the dwarf back to the panel.
    Release("leave");
    EXPECT_EQ(game->selectedCreature.Get(), nullptr);
    EXPECT_EQ(panel->GetSelected(), d);

    // Unchecking "take_control": job 0, state 13, control ends.
    game->SelectCreature(d);
    // The dwarf is put under control and in the panel at once, because the value command acts on
    // the panel's dwarf while the control it ends belongs to the game.
    panel->SetSelectedCreature(d);
    d->job = AIAction::Walk;
    Value("take_control", false);
    EXPECT_EQ(d->job, AIAction::None);
    EXPECT_EQ(d->state, AIAction::Arrive);
    EXPECT_EQ(game->selectedCreature.Get(), nullptr);

    // "go_home" only for a dwarf the player does not steer.
    d->directControl = 1;
    // While the player steers, the order must be dropped: the job stays Walk. The same command
    // after the flag is cleared changes it, which shows that the flag made the difference.
    d->job = AIAction::Walk;
    Value("go_home", true);
    EXPECT_EQ(d->job, AIAction::Walk);
    d->directControl = 0;
    Value("go_home", true);
    // Without a totem on the level the way home leads to the warehouse.
    EXPECT_EQ(d->job, AIAction::ReturnHome);

    // "new_sign" sets the placing flag either way, with or without a dwarf.
    panel->SetSelectedCreature(nullptr);
    Value("new_sign", true);
    EXPECT_TRUE(panel->placing);
    Value("new_sign", false);
    EXPECT_FALSE(panel->placing);
}

// Three clicks: off a biome level nothing is called, with one dwarf pending the count stays at 1,
// and with none pending it rises from 0 to 1.
TEST_F(PanelInPlayTest, CallingADwarfOnlyOnBiomeLevelsAndNotWhileOneIsPending) {
    StartWithDwarves(1);
    AIManager& board = *AIManager::Instance();
    const struct {
        bool biome;
        int pending;
        int called;  // after the click
    } cases[] = {{false, 0, 0}, {true, 1, 1}, {true, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.biome) + " " + std::to_string(c.pending));
        LevelConfig::Instance()->isBiome = c.biome;
        // The board is a singleton shared by the rows, so its counters are set afresh and the
        // pending count is the one thing that varies.
        board.newWorkerCount = 0;
        board.workersToAdd = 0;
        board.biomeWorkersLeft = c.pending;
        board.respawnTimer = 0.0f;
        Click("call_dwarf");
        EXPECT_EQ(board.biomeWorkersLeft, c.called);
        // Holds just for the row in which a dwarf was really called; there the timer must start
        // from the configured interval.
        if (c.called != c.pending) {
            EXPECT_EQ(board.respawnTimer, Config::Instance()->respawnworkertimefreq);
        }
    }
    // The level configuration is a singleton that outlives this test, so the biome flag is put
    // back for the tests that follow.
    LevelConfig::Instance()->isBiome = false;
}

TEST_F(PanelInPlayTest, TheDwarfsNameIsShownAsTypedAndCutAfterFourteenLetters) {
    StartWithDwarves(1);
    Worker* d = dwarves[0];
    // The limit counts letters, not bytes or wide units. The last name has ten letters of several
    // bytes plus "abcd", which makes 14, so "x" is the 15th and gives way to "..". The literal is
    // split before "abcdx" because a hex escape takes in all hex digits that follow it.
    const struct {
        std::string name;
        std::wstring shown;
    } cases[] = {
        {"Borin", L"Borin"},
        {"<red>Dain %2", L"<red>Dain %2"},
        {"Abcdefghijklmn", L"Abcdefghijklmn"},
        {"Abcdefghijklmno", L"Abcdefghijklmn.."},
        // Fourteen letters of two, three and four bytes: cut after the 14th.
        {"\xc3\x84\xc3\x96\xc3\x9c\xe2\x82\xac\xf0\x9f\x98\x80\xc3\x84\xc3\x96"
         "\xc3\x9c\xe2\x82\xac\xf0\x9f\x98\x80"
         "abcdx",
         L"\u00c4\u00d6\u00dc\u20ac\U0001F600\u00c4\u00d6\u00dc\u20ac\U0001F600ab"
         L"cd.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel lets the dwarf go before the name changes, so that selecting it again writes
        // the new name.
        panel->SetSelectedCreature(nullptr);
        d->personalName = c.name;
        Select(d);
        EXPECT_EQ(Shown("char_name"), c.shown);
        EXPECT_TRUE(Visible("char_info"));
        EXPECT_FALSE(Visible("panel"));
        auto* text = dynamic_cast<engLayoutText*>(Find("char_name"));
        // Text taken as markup would be broken into several styled runs. A single run shows that
        // "<red>" stayed plain letters.
        ASSERT_EQ(text->GetRuns().size(), 1u) << "no style opened";
    }
}

TEST_F(PanelInPlayTest, TheCharacterDialogHidesThePanelsDwarfAndGivesItBack) {
    StartWithDwarves(2);
    panel->SetSelectedCreature(dwarves[1]);
    game->ToggleCharacterDialog();
    EXPECT_EQ(game->mode, GameMode::Character);
    EXPECT_EQ(panel->GetSelected(), nullptr);
    // Its second toggle closes it in the next frame.
    game->ToggleCharacterDialog();
    // The second toggle just asks for the closing; the dwarf comes back once the frames have
    // carried it out.
    Step(2);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_EQ(panel->GetSelected(), dwarves[1]);

    // A dwarf that died meanwhile stays away.
    game->ToggleCharacterDialog();
    // The dwarf dies between opening and closing, so the panel must check the remembered dwarf
    // again before taking it back.
    dwarves[1]->dead = 1;
    game->ToggleCharacterDialog();
    Step(2);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_EQ(panel->GetSelected(), nullptr);
}

TEST_F(PanelInPlayTest, ClickedButtonsPushTheirSpineButtonsWhichGoBackToIdleInPlay) {
    StartWithDwarves(1, true);
    SpineLayoutManager& spines = *SpineLayoutManager::Instance();
    // The map closed: its button's push opens it.
    MiniMap::Instance()->shown = false;
    Find("minimap_but")->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    // All of these keys are checked after each click, so a button pushed by mistake fails the row
    // as surely as one that was not pushed.
    const char* const registered[] = {"siege", "tech_tree", "marks", "diary", "rest",       "eat",
                                      "equip", "control",   "equip1", "inv",  "minimap_but"};
    const struct {
        const char* clicked;
        std::vector<const char*> pushed;
    } cases[] = {{"minimap_but", {"minimap_but"}}, {"inventory", {"inv"}},        {"characters", {"equip1", "equip"}},
                 {"characters1", {"equip1", "equip"}}, {"rodad_tree", {"tech_tree"}}, {"marks", {"marks"}},
                 {"diary", {"diary"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        ASSERT_NE(Find(c.clicked), nullptr);
        Click(c.clicked);
        for (const char* key : registered) {
            const bool pushed = Listed(c.pushed, key);
            // The comparison works both ways: listed keys must be in the push animation, and the
            // others must not be.
            EXPECT_EQ(spines.GetAnimation(HashStringBase<32>(key)) == FastPanelDialog::ANI_PUSH, pushed)
                << key;
        }
        // The game's frames play the push to its end.
        int frames = 0;
        // True while at least one of the row's buttons is still in its push. "characters" pushes
        // two, and the wait must cover both.
        const auto pushing = [&] {
            for (const char* key : c.pushed)
                if (spines.GetAnimation(HashStringBase<32>(key)) == FastPanelDialog::ANI_PUSH)
                    return true;
            return false;
        };
        // Waiting for the end also keeps this push from being seen by the next row. The limit of
        // 600 frames stops an animation that does not end from hanging the test.
        while (pushing() && frames < 600) {
            Step(1);
            ++frames;
        }
        EXPECT_GT(frames, 1) << "the push is played, not cut short";
        for (const char* key : c.pushed) {
            SpineButton* button = spines.Find(HashStringBase<32>(key));
            ASSERT_NE(button, nullptr) << key;
            // After the push the button must rest in its looping idle, not stand on the last
            // picture of the push.
            EXPECT_EQ(button->currentAnimation, FastPanelDialog::ANI_IDLE) << key;
            EXPECT_TRUE(button->pendingLoop) << key;
        }
    }
    // The map button's push opened the map.
    EXPECT_TRUE(MiniMap::Instance()->shown);
    EXPECT_FALSE(Visible("minimap_but"));
}

// The turn is named after the mode entered and the idle after another number: from mode 0 the
// button plays "2" and settles in "1_idle", from mode 1 it plays "1" and settles in "2_idle".
TEST_F(PanelInPlayTest, TheSiegeButtonSettlesInTheIdleOfItsNewModeInPlay) {
    StartWithDwarves(1, true);
    SpineLayoutManager& spines = *SpineLayoutManager::Instance();
    const HashStringBase<32> siege("siege");
    const struct {
        int mode;
        const char* turn;
        const char* idle;
    } cases[] = {{0, "2", "1_idle"}, {1, "1", "2_idle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The second row relies on the first release having switched the game to mode 1, so the
        // rows cannot be reordered.
        ASSERT_EQ(game->siegeMode, c.mode);
        Release("siege_mode");
        EXPECT_EQ(spines.GetAnimation(siege), HashStringBase<32>(c.turn));
        // Steps until the turn gives way to another animation, for at most 600 frames.
        for (int frames = 0; spines.GetAnimation(siege) == HashStringBase<32>(c.turn) && frames < 600; ++frames) Step(1);
        EXPECT_EQ(spines.GetAnimation(siege), HashStringBase<32>(c.idle));
        EXPECT_TRUE(spines.Find(siege)->pendingLoop);
    }
}

TEST_F(PanelInPlayTest, AMapTurnedOffStaysOffUntilItsButtonIsPressed) {
    StartWithDwarves(1, true);
    // The setting is turned off before the panel opens, so that opening has to respect it and
    // offer the button in place of the map.
    GameSettings::Instance()->showMinimap = false;
    panel->Open();
    // The button's first animation ends within these frames.
    Step(120);
    EXPECT_TRUE(Visible("minimap_but"));
    EXPECT_FALSE(MiniMap::Instance()->shown);
    EXPECT_FALSE(GameSettings::Instance()->showMinimap);
    // The press does more than show the map: it also writes the setting back to true.
    Click("minimap_but");
    Step(120);
    EXPECT_FALSE(Visible("minimap_but"));
    EXPECT_TRUE(MiniMap::Instance()->shown);
    EXPECT_TRUE(GameSettings::Instance()->showMinimap);
}

// Words that answer an ordinary dialog may arrive at the panel too. Its update must still return 0
// and the panel must stay open; "close" merely lets the dwarf go.
TEST_F(PanelInPlayTest, TheBasesAnswerWordsGiveThePanelNoResult) {
    StartWithDwarves(1);
    engLayoutObject* close = Find("close");
    const struct {
        const char* word;
        bool keepsDwarf;
    } cases[] = {{"close", false}, {"ok", true}, {"yes", true}, {"new", true}, {"cancel", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Selected again for each row, since the "close" row drops the dwarf.
        Select(dwarves[0]);
        ASSERT_TRUE(Visible("char_info"));
        close->Update(0.0f);
        const vec2<float> at = close->GetWorldPosition();
        // The pointer is moved onto the button at its current place, because an "unclick" counts
        // just while the pointer is over its sender.
        close->OnPointer(IEngine::MOUSE_MOVE, vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y)));
        ASSERT_TRUE(close->IsHovered());
        // The same button sends every word, so the word is the one difference between the rows.
        panel->GetLayout()->PostEvent(close, engLayoutRequest::KIND_EVENT, c.word, TaggedValue("unclick"));
        EXPECT_EQ(panel->Update(0.0f), 0);
        EXPECT_EQ(panel->selected.Get() != nullptr, c.keepsDwarf);
        EXPECT_EQ(Visible("char_info"), c.keepsDwarf);
        // One more frame runs, and the result is read again, to catch an answer or a closing that
        // would come late.
        Step(1);
        EXPECT_EQ(panel->Update(0.0f), 0);
        EXPECT_TRUE(panel->IsShown());
        EXPECT_FALSE(panel->IsCloseRequested());
    }
}

}  // namespace

