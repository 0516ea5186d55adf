// The diary over the shipped layout: which tab it opens on, how the quests
// in progress flow two a page into spreads, what a task slot shows, the
// page headers and the turning of spreads; and in the real game, the
// diary opened by its key and closed by a press beside the book.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IEngine.h"
#include "PlayingGameFixture.h"
#include "ShippedDialogFixture.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "quests/QuestRequire.h"
#include "quests/QuestsManager.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "ui/DiaryDialog.h"
#include "data/ResourceType.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "world/World.h"

namespace {

std::string Arg(engLayoutObject* object, int n = 1) {
    auto* text = dynamic_cast<engLayoutText*>(object);
    EXPECT_NE(text, nullptr);
    return text && text->GetArgument(n) ? testsupport::Narrow(text->GetArgument(n)) : std::string("<none>");
}

// A null object counts as hidden, so callers may pass the result of a lookup directly.
bool Visible(engLayoutObject* object) { return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE); }

// Counts the voices in the Sounds list that play "page_turn". Voices stay counted across steps of
// a test, so a test that wants a fresh count calls StopAll first. Entries without an instance or a
// sound are passed over.
int PageTurnVoices() {
    int n = 0;
    for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
        if (voice && voice->sound && voice->sound->name.ToString() == "page_turn") ++n;
    return n;
}

// Each word is six characters with its space, so Words(400) gives 2400 characters. The layout
// tests use it to make a description wrap over enough lines to be tall.
std::string Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "stone ";
    return text;
}

class DiaryDialogTest : public dialogtest::ShippedDialogTest {
protected:
    // The manager and the level settings must stand before a dialog is made. The startup silence
    // goes to zero because the page turn tests count voices right after a turn, with no time
    // passed.
    DiaryDialogTest() {
        quests = new QuestsManager();
        quests->activeQuests.clear();
        Sounds::Instance()->startupSilence = 0.0f;
        new LevelConfig();
    }
    ~DiaryDialogTest() override { dialog.Reset(); }

    // A quest in progress with one requirement of that count.
    QuestInstance* AddQuest(const std::string& title, const std::string& desc = "Dig a tunnel.", int required = 1,
                            int current = 0, int experience = 20) {
        Ref<QuestInstance> quest(new QuestInstance());
        quest->titleText = title;
        quest->descText = desc;
        quest->active = 1;
        quest->awards.experience = experience;
        // The requirement comes from the manager's own factory, picked by the hash of its kind.
        // Without one the quest is still added, only with nothing to count.
        Ref<QuestRequire> need(QuestInstance::CreateRequire(HashStringBase<32>("kill").hash));
        if (need) {
            need->requiredCount = required;
            need->currentCount = current;
            quest->requirements.push_back(need);
        }
        // New quests go to the end of the list, and the diary lists from the end, so the quest
        // added last leads the first page.
        quests->activeQuests.push_back(quest);
        // The bare pointer is good only while activeQuests holds the quest. After a clear() the
        // tests take a new one from the next AddQuest.
        return quest.Get();
    }
    // Assigning the new dialog lets go of the one before, so a loop may call this once per case.
    // The single update of 0.25 s runs before any check. The tab is only a request: without a
    // quest in progress the dialog shows the notes instead.
    DiaryDialog& OpenDialog(int tab = DiaryDialog::TASKS) {
        dialog = new DiaryDialog(tab);
        dialog->Open();
        dialog->Update(0.25f);
        return *dialog;
    }
    engLayoutObject* Find(const char* var) { return dialog->GetLayout()->FindObject(var); }
    // The request goes straight to OnButton, with no pointer involved, so a button that is hidden
    // can be posted as well. The test of turning past the ends depends on this.
    void Post(const char* var, const char* action) {
        engLayoutObject* sender = Find(var);
        ASSERT_NE(sender, nullptr) << var;
        dialog->OnButton(engLayoutRequest(sender, engLayoutRequest::KIND_EVENT, var, TaggedValue(action)));
    }
    // A tab button reports a value that became true, not a named action such as "click", so it
    // needs the other kind of request.
    void Switch(const char* var) {
        dialog->OnButton(engLayoutRequest(Find(var), engLayoutRequest::KIND_VALUE, var, TaggedValue::FromBool(true)));
    }

    QuestsManager* quests = nullptr;
    Ref<DiaryDialog> dialog;
};

// The dialog is asked for the tasks and falls back to the notes. Spread s shows pages 2s + 1 and
// 2s + 2: spread 0 has 1 and 2, and spread 6, where a biome level opens, has 13 and 14 of 14.
TEST_F(DiaryDialogTest, WithNoQuestInProgressTheNotesOpenAndTheTaskTabIsHidden) {
    struct Case {
        bool biome;
        int spread;
        const char* left;
        bool rightShown;
    } cases[] = {{false, 0, "1", true}, {true, 6, "13", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.biome ? "biome" : "planet");
        LevelConfig::Instance()->isBiome = c.biome;
        DiaryDialog& d = OpenDialog();
        EXPECT_EQ(d.tab, DiaryDialog::NOTES);
        EXPECT_FALSE(Visible(Find("sw_task")));
        EXPECT_EQ(d.spread, c.spread);
        EXPECT_EQ(d.pageCount, 14);
        EXPECT_TRUE(Visible(Find("tab_notes")));
        EXPECT_FALSE(Visible(Find("tab_tasks")));
        // The children of the notes tab stand in spread order, so the spread number is also the
        // child's index.
        EXPECT_TRUE(Visible(Find("tab_notes")->GetChild(c.spread)));
        EXPECT_EQ(Arg(Find("pageh1")), c.left);
        EXPECT_EQ(Arg(Find("pageh1"), 2), "14");
        EXPECT_EQ(Visible(Find("pageh2")), c.rightShown);
        EXPECT_EQ(Arg(Find("pageh2")), std::to_string(std::stoi(c.left) + 1));
        // Fourteen pages make the spreads 0 to 6; the buttons show only where there is a spread to
        // turn to.
        EXPECT_EQ(Visible(Find("next")), c.spread < 6);
        EXPECT_EQ(Visible(Find("prev")), c.spread > 0);
    }
}

// Each entry of taskLayout is one spread and lists the slots it fills: 0 and 1 on the left page, 2
// and 3 on the right. Slot k is the object "task" followed by k + 1.
TEST_F(DiaryDialogTest, FiveTasksThatFitTakeSpreadsOfFourAndOne) {
    for (int i = 0; i < 5; ++i) AddQuest("Quest " + std::to_string(i));
    DiaryDialog& d = OpenDialog();
    ASSERT_EQ(d.tab, DiaryDialog::TASKS);
    ASSERT_EQ(d.taskLayout.size(), 2u);
    EXPECT_EQ(d.taskLayout[0], (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(d.taskLayout[1], (std::vector<int32_t>{0}));
    EXPECT_EQ(d.spreadCount, 2);
    // Two pages for the full spread and one for the last, whose right page holds no task and is
    // not counted.
    EXPECT_EQ(d.pageCount, 3);
    // Newest first: the last activated quest leads.
    EXPECT_EQ(Arg(Find("task1")->FindByVar("name")), "Quest 4");
    EXPECT_EQ(Arg(Find("pageh1")), "1");
    EXPECT_EQ(Arg(Find("pageh2")), "2");
    EXPECT_EQ(Arg(Find("pageh2"), 2), "3");
    EXPECT_FALSE(Visible(Find("prev")));
    EXPECT_TRUE(Visible(Find("next")));

    Post("next", "click");
    EXPECT_EQ(d.spread, 1);
    EXPECT_EQ(PageTurnVoices(), 1);
    // The same slot objects serve every spread. After the turn slot 0 holds the fifth quest of the
    // list, which is the oldest.
    EXPECT_EQ(Arg(Find("task1")->FindByVar("name")), "Quest 0");
    for (const char* hidden : {"task2", "task3", "task4", "pageh2", "next"}) EXPECT_FALSE(Visible(Find(hidden))) << hidden;
    EXPECT_EQ(Arg(Find("pageh1")), "3");
    EXPECT_EQ(Arg(Find("pageh1"), 2), "3");
    EXPECT_TRUE(Visible(Find("prev")));
}

TEST_F(DiaryDialogTest, TurningPastEitherEndDoesNothingAndPlaysNoPageTurn) {
    for (int i = 0; i < 5; ++i) AddQuest("Quest " + std::to_string(i));
    DiaryDialog& d = OpenDialog();
    Post("prev", "click");
    EXPECT_EQ(d.spread, 0);
    EXPECT_EQ(PageTurnVoices(), 0);
    Post("next", "click");
    // The voice of the first turn would still be counted, so it is stopped before the turn that
    // must stay silent.
    Sounds::Instance()->StopAll();
    Post("next", "click");
    EXPECT_EQ(d.spread, 1);
    EXPECT_EQ(PageTurnVoices(), 0) << "the last spread turns no further";
    Post("prev", "click");
    EXPECT_EQ(d.spread, 0);
    EXPECT_EQ(PageTurnVoices(), 1);
}

// A slot is skipped when its task doesn't fit under the one above. In the first case the tall task
// keeps slot 0, slot 1 stays empty and the two short tasks take 2 and 3, hence {0, 2, 3}. Three
// tall tasks give {0, 2} and then {0}, which is 2 + 1 = 3 pages.
TEST_F(DiaryDialogTest, ATaskTooTallBesideItsNeighbourStartsTheNextPage) {
    struct Case {
        const char* name;
        std::vector<std::string> descs;
        std::vector<std::vector<int32_t>> layout;
        int pages;
    } cases[] = {
        {"a tall first task pushes the second to the right page",
         {Words(400), "Short.", "Short."}, {{0, 2, 3}}, 2},
        {"a single task taller than the page still takes the top",
         {Words(600)}, {{0}}, 1},
        {"two tall tasks take a page each",
         {Words(400), Words(400), Words(400)}, {{0, 2}, {0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quests->activeQuests.clear();
        // Listed newest first: added in reverse so the first case text leads.
        for (auto it = c.descs.rbegin(); it != c.descs.rend(); ++it) AddQuest("Q", *it);
        DiaryDialog& d = OpenDialog();
        EXPECT_EQ(d.taskLayout, c.layout);
        EXPECT_EQ(d.pageCount, c.pages);
        // The slots are stacked from the page's top.
        engLayoutObject* page = Find("page_size");
        // Positions are centres, so the top edge is the position less half the height. The same
        // sum is used for the page and for the slots.
        const float top = page->GetPosition().y - page->GetSize().y * 0.5f;
        engLayoutObject* first = Find("task1");
        EXPECT_NEAR(first->GetPosition().y - first->GetSize().y * 0.5f, top, 0.5f);
        // The case of a single task leaves the right page empty, so there is no slot to measure.
        if (Visible(Find("task3"))) {
            engLayoutObject* right = Find("task3");
            EXPECT_NEAR(right->GetPosition().y - right->GetSize().y * 0.5f, top, 0.5f);
        }
    }
}

// A requirement of 1 shows no count, a larger one shows current/required. Experience is written
// out below 1000 and in thousands from there: 999 stays "999", 1000 becomes "1k" and 1500 becomes
// "1.5k".
TEST_F(DiaryDialogTest, ATaskSlotShowsItsCountExperienceAwardsAndNewMark) {
    struct Case {
        int required, current, experience;
        const char* count;
        const char* exp;
    } cases[] = {{1, 0, 20, "", "20"},      {5, 2, 999, "2/5", "999"}, {2, 0, 1000, "0/2", "1k"},
                 {10, 7, 1500, "7/10", "1.5k"}, {3, 3, 25000, "3/3", "25k"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A fresh quest for each case starts unviewed, which the check of the new mark needs.
        quests->activeQuests.clear();
        QuestInstance* q = AddQuest("Quest", "Dig.", c.required, c.current, c.experience);
        // With no resources to award, both award places must be hidden.
        q->awards.resources.clear();
        OpenDialog();
        engLayoutObject* slot = Find("task1");
        EXPECT_EQ(Arg(slot->FindByVar("count")), c.count);
        EXPECT_EQ(Arg(slot->FindByVar("exp")), c.exp);
        EXPECT_EQ(Arg(slot->FindByVar("exp")), FormatThousands(c.experience));
        EXPECT_TRUE(Visible(slot->FindByVar("new")));
        // Showing the quest sets viewed at once, yet the mark stays up for this showing. It is
        // gone only when the diary is opened again.
        EXPECT_EQ(q->viewed, 1) << "seen once shown";
        for (const char* award : {"a1", "a2"}) EXPECT_FALSE(Visible(slot->FindByVar(award))) << award;
    }
    // Seen before: no mark the next time.
    OpenDialog();
    // The quest of the last case is still in the list and now counts as viewed.
    EXPECT_FALSE(Visible(Find("task1")->FindByVar("new")));
}

TEST_F(DiaryDialogTest, TheAwardsShowTheFirstTwoResourcesWithTheirIconsAndCounts) {
    World level;
    // The order here gives the indices that the awards use: wood 0, stone 1, iron 2.
    for (const char* name : {"wood", "stone", "iron"}) {
        ResourceType r;
        r.name = HashStringBase<32>(name);
        r.file = std::string("gfx/resources/") + name;
        level.resources.push_back(r);
    }
    CurrentWorld = &level;
    struct Case {
        // Pairs of resource index and count. The second case shows 5 wood and 12 iron; its third
        // pair, 1 stone, has no place and is dropped.
        std::vector<std::pair<int32_t, int32_t>> awards;
        bool second;
    } cases[] = {{{{1, 3}}, false}, {{{0, 5}, {2, 12}, {1, 1}}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awards.size());
        quests->activeQuests.clear();
        AddQuest("Quest")->awards.resources = c.awards;
        OpenDialog();
        engLayoutObject* awards = Find("task1")->FindByVar("awards");
        ASSERT_TRUE(Visible(awards));
        for (size_t k = 0; k < 2; ++k) {
            engLayoutObject* award = awards->FindByVar(k == 0 ? "a1" : "a2");
            ASSERT_NE(award, nullptr);
            EXPECT_EQ(Visible(award), k == 0 || c.second) << k;
            // The case with one award has no second pair, so reading awards[1] for the hidden
            // place would run past the end.
            if (!Visible(award)) continue;
            const auto& [resource, count] = c.awards[k];
            EXPECT_EQ(Arg(award->FindByVar("c")), std::to_string(count));
            auto* icon = dynamic_cast<engLayoutImageHolder*>(award->FindByVar("ico"));
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->GetImageName(0), level.resources[static_cast<size_t>(resource)].file);
        }
    }
    // The level is a local of this test. The dialog goes first and the global pointer is cleared,
    // so neither outlives it.
    dialog.Reset();
    CurrentWorld = nullptr;
}

// Quests 0 to 1002 less the two completed leave 1001. The newest 999 are kept: 1001, then 999 down
// to 2, while 1 and 0 fall off the end. At four a spread that takes 250 spreads, the last with
// three tasks, so its right page counts too and the total is 500.
TEST_F(DiaryDialogTest, AtMost999TasksAreListedNewestFirstWithoutCompletedOnes) {
    for (int i = 0; i < 1003; ++i) {
        QuestInstance* q = AddQuest("Quest " + std::to_string(i));
        if (i == 1002 || i == 1000) q->completed = 1;
    }
    DiaryDialog& d = OpenDialog();
    ASSERT_EQ(d.taskList.size(), 999u);
    EXPECT_EQ(d.taskList.front()->titleText, "Quest 1001");
    EXPECT_EQ(d.taskList[1]->titleText, "Quest 999");
    EXPECT_EQ(d.taskList.back()->titleText, "Quest 2");
    EXPECT_EQ(d.spreadCount, 250);
    EXPECT_EQ(d.pageCount, 500);
}

// The flow's count when the layout has no page frame: two pages a spread,
// where it used to leave the count of the tab shown before.
TEST_F(DiaryDialogTest, WithoutAPageFrameFourTasksFillASpreadOfTwoPages) {
    // The spreads are the tasks divided by four, rounded up, and the pages are twice that: 5 tasks
    // give 2 spreads and 4 pages.
    struct Case {
        int tasks, spreads, pages;
    } cases[] = {{1, 1, 2}, {4, 1, 2}, {5, 2, 4}, {8, 2, 4}, {9, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks);
        quests->activeQuests.clear();
        for (int i = 0; i < c.tasks; ++i) AddQuest("Quest");
        // Opened on the notes, so that the tasks are first laid out by the switch below, after the
        // frame is gone.
        dialog = new DiaryDialog(DiaryDialog::NOTES);
        engLayoutObject* frame = Find("page_size");
        ASSERT_NE(frame, nullptr);
        // Passing false takes the frame out of its parent without destroying it, so it is deleted
        // here.
        frame->GetParent()->RemoveChild(frame, false);
        delete frame;
        ASSERT_EQ(Find("page_size"), nullptr);
        dialog->Open();
        Switch("sw_task");
        EXPECT_EQ(dialog->spreadCount, c.spreads);
        EXPECT_EQ(dialog->pageCount, c.pages);
        // No measured layout is made without the frame; the spread and page counts come from the
        // number of tasks alone.
        EXPECT_TRUE(dialog->taskLayout.empty());
        EXPECT_EQ(Arg(Find("pageh1"), 2), std::to_string(c.pages));
        // Even one task counts as two pages here, so the right header stays.
        EXPECT_TRUE(Visible(Find("pageh2")));
    }
}

TEST_F(DiaryDialogTest, TheTaskListIsASnapshotTakenWhenTheTabIsEntered) {
    QuestInstance* first = AddQuest("First");
    AddQuest("Second");
    DiaryDialog& d = OpenDialog();
    ASSERT_EQ(d.taskList.size(), 2u);
    // Completing a quest while the tab is open must not shift the pages under the player. The list
    // changes only when the tab is left and entered again.
    first->completed = 1;
    d.Refresh();
    EXPECT_EQ(d.taskList.size(), 2u) << "still listed while the tab stays open";
    // The second slot holds "First", the older quest, which is completed by now.
    EXPECT_TRUE(Visible(Find("task2")));
    Switch("sw_notes");
    EXPECT_EQ(d.tab, DiaryDialog::NOTES);
    // Leaving the tab empties the list, and entering it again builds a new one without the
    // completed quest.
    EXPECT_TRUE(d.taskList.empty());
    Switch("sw_task");
    ASSERT_EQ(d.taskList.size(), 1u);
    EXPECT_EQ(d.taskList[0]->titleText, "Second");
}

TEST_F(DiaryDialogTest, TabsAndPageMarkersChangeWhatIsShown) {
    for (int i = 0; i < 9; ++i) AddQuest("Quest " + std::to_string(i));
    DiaryDialog& d = OpenDialog();
    ASSERT_EQ(d.spreadCount, 3);
    engLayoutObject* pages = Find("pages");
    ASSERT_GE(pages->GetChildCount(), 3);
    // Nine tasks make spreads of 4, 4 and 1. Child 3 of the markers leads to spread 2, so a
    // marker's index is its spread plus one, and the left page there is 2 x 2 + 1 = 5.
    engLayoutObject* marker = pages->GetChild(3);
    d.OnButton(engLayoutRequest(marker, engLayoutRequest::KIND_VALUE, "mark3", TaggedValue::FromBool(true)));
    EXPECT_EQ(d.spread, 2);
    EXPECT_EQ(Arg(Find("pageh1")), "5");
    Switch("sw_notes");
    // Changing the tab goes back to the first spread, both ways.
    EXPECT_EQ(d.spread, 0);
    EXPECT_TRUE(Visible(Find("tab_notes")));
    EXPECT_FALSE(Visible(Find("tab_tasks")));
    Switch("sw_task");
    EXPECT_EQ(d.tab, DiaryDialog::TASKS);
    EXPECT_EQ(d.spread, 0);
    EXPECT_TRUE(Visible(Find("tab_tasks")));
}

TEST_F(DiaryDialogTest, EnterEscapeAndAPressBesideTheBookClose) {
    AddQuest("Quest");
    struct Case {
        const char* name;
        void (*act)(DiaryDialog&);
        // The hash of the answer, which Update returns as an int once the dialog has been asked to
        // close.
        uint32_t answer;
    } cases[] = {
        {"enter", [](DiaryDialog& d) { d.OnKey(13, true); }, HASH_OK},
        {"escape", [](DiaryDialog& d) { d.OnKey(27, true); }, HASH_CANCEL},
        {"press beside",
         [](DiaryDialog& d) {
             // 2000 to the left of the book's own point lies well outside the book.
             const vec2<int> book = At(d, "hittest");
             EXPECT_TRUE(d.OnInput(IEngine::MOUSE_LEFT_DOWN, book.x - 2000, book.y));
         },
         HASH_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiaryDialog& d = OpenDialog();
        c.act(d);
        EXPECT_EQ(d.Update(0.0f), static_cast<int>(c.answer));
    }
    // The dialogs of the loop were each closed, so the last check needs a new one.
    DiaryDialog& d = OpenDialog();
    const vec2<int> inside = At(d, "sw_task");
    d.OnInput(IEngine::MOUSE_LEFT_DOWN, inside.x, inside.y);
    EXPECT_FALSE(d.IsCloseRequested()) << "a press on the book stays";
}

TEST_F(DiaryDialogTest, ClosingMarksTheBestiaryAndNotesStepsDone) {
    // The tutorial's state is global. It is replaced before the steps are added and again at the
    // end, so no steps leak between tests.
    Tutorial() = TutorialState();
    for (const char* name : {"beastiary", "beastiary_open", "notes_open", "first_tool"}) {
        TutorialStep step;
        step.name = HashStringBase<32>(name);
        Tutorial().steps.push_back(step);
    }
    AddQuest("Quest");
    DiaryDialog& d = OpenDialog();
    // Hide returns userValue, so an unusual number shows that it is passed through.
    d.userValue = 7;
    EXPECT_EQ(d.Hide(), 7);
    EXPECT_FALSE(d.IsShown());
    const std::vector<TutorialStep>& steps = Tutorial().steps;
    ASSERT_EQ(steps.size(), 4u);
    // The first three steps are the diary's own, in the order added above. All three are done by
    // closing it, though only the tasks were shown.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(steps[i].done) << steps[i].name.ToString();
    EXPECT_FALSE(steps[3].done) << "other steps stay open";
    Tutorial() = TutorialState();
}

// ---- In the running game ------------------------------------------------------------------

class DiaryInPlay : public gametest::PlayingGameTest {};

TEST_F(DiaryInPlay, TheDiaryKeyOpensTheBookOnTheTasksAndAPressBesideItGivesBackPlay) {
    Load();
    Play();
    QuestsManager* quests = QuestsManager::Instance();
    quests->activeQuests.clear();
    Ref<QuestInstance> quest(new QuestInstance());
    quest->titleText = "Dig the first tunnel";
    quest->descText = "Four cells of earth.";
    quest->active = 1;
    quests->activeQuests.push_back(quest);
    ASSERT_EQ(game->mode, GameMode::Play);
    game->OnKey('T', true);
    game->OnKey('T', false);
    ASSERT_EQ(game->mode, GameMode::Diary);
    ASSERT_TRUE(game->diaryDialog);
    // The game drops its reference when the diary closes; this one keeps the dialog alive to the
    // end of the test.
    const Ref<DiaryDialog> d = game->diaryDialog;
    EXPECT_EQ(d->tab, DiaryDialog::TASKS);
    ASSERT_FALSE(d->taskList.empty());
    EXPECT_EQ(d->taskList.front().Get(), quest.Get());
    EXPECT_TRUE(quest->viewed);
    game->Update(0.3f);
    // The corner of the screen lies beside the book. The press only asks for the close; the update
    // after it lets the dialog go and returns the mode to Play.
    game->OnPointer(IEngine::MOUSE_LEFT_DOWN, 1, 1);
    game->Update(0.05f);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->diaryDialog);
}

}  // namespace
