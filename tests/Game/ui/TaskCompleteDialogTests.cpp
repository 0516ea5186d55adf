// The message of a completed quest over the shipped layout on the recording
// engine: the awards it shows and hides, the pictures fitted to 50 pixels,
// the buttons the opener chose and what they answer; the opener's choice of
// buttons; and in the real game, finished quests shown one after another,
// each closed message letting the game run on in any level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ButtonIds.h"
#include "DataFixtures.h"
#include "IEngine.h"
#include "LayoutProbes.h"
#include "PlayingGameFixture.h"
#include "QuestsAtOnce.h"
#include "ShippedDialogFixture.h"
#include "SourceText.h"
#include "data/LevelConfig.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringTable.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "framework/core/GlobalObjects.h"
#include "quests/QuestRequire.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/TaskCompleteDialog.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

using testsupport::Shown;
using testsupport::Visible;
using testsupport::Centre;

using testsupport::Narrow;

// The tree button answers with the hash of its name, not with one of the common button ids, so the
// hash is turned into the int that Update returns.
constexpr int RODAD_TREE = static_cast<int>(NAME_RODAD_TREE.hash);

std::string ImageOf(engLayoutObject* object) {
    auto* holder = dynamic_cast<engLayoutImageHolder*>(object);
    EXPECT_NE(holder, nullptr);
    // The check above records a failure without stopping, so the fallback keeps a wrong kind of
    // object from crashing the test and differs from any picture name expected here.
    return holder ? holder->GetImageName(0) : std::string("<none>");
}

// Holds a quest that awards 30 experience, three resources with pictures of known sizes, and the
// last dialog opened. The layout and the strings are the shipped ones, so an object renamed in the
// layout breaks these tests.
class TaskCompleteTest : public datatest::DataTest {
protected:
    TaskCompleteTest() {
        DialogManager::ClearInstance();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        PutFile("layouts/mess_task.xml", testsupport::SourceFile("content/main/layouts/mess_task.xml"));
        PutFile("lang/strings.csv", testsupport::SourceFile("content/lang/lang/strings.csv"));
        // The shipped sound list isn't loaded here; this single entry is the one the message is
        // expected to play when it opens.
        PutFile("data/sounds.xml", "<sounds><sound name='quest_completed' file='sounds/quest_done.ogg'/></sounds>");
        PutFile("sounds/quest_done.ogg", "ogg");
        LoadTables(
            "<resource name='wood' title='Oak wood' file='gfx/wood' application='halfstuff'/>"
            "<resource name='stone' title='Grey stone' file='gfx/stone' application='halfstuff'/>"
            "<resource name='gem' title='Blue gem' file='gfx/gem' application='halfstuff'/>");
        // wood is wider than the slot, stone smaller, gem taller.
        Picture("gfx/wood", 100, 40);
        Picture("gfx/stone", 40, 30);
        Picture("gfx/gem", 20, 80);
        // The award slots take their pictures from the resources, so each one gets its main image
        // by hand. Resource(name) is the index into world->resources, which is why the table has
        // to be loaded first.
        for (const char* name : {"wood", "stone", "gem"})
            world->resources[static_cast<size_t>(Resource(name))].mainImage =
                CreateMaskSprite(std::string("gfx/") + name, "");
        // Set before a dialog opens, because the sound is looked for directly after opening, with
        // no time for a silence to run out.
        Sounds::Instance()->startupSilence = 0.0f;
        quest = new QuestInstance();
        quest->name = HashStringBase<32>("dig_deep");
        quest->titleText = "Deep down";
        quest->descText = "Dig ten cells down.";
        quest->file = "gfx/quest";
        quest->awards.experience = 30;
        Picture("gfx/quest", 64, 32);
    }
    // The dialog is let go first, while the manager, fonts and strings it was opened with still
    // exist. The Game follows before the managers, for the tests that made one.
    ~TaskCompleteTest() override {
        dialog.Reset();
        Game::ClearInstance();
        NotifyManager::ClearInstance();
        DialogManager::ClearInstance();
        Sounds::ClearInstance();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engInput::ClearInstance();
    }
    void Picture(const std::string& file, int w, int h) {
        // The size is registered under the path without its extension, while the file itself is
        // stored with .png; both are needed for a picture of known size.
        engine.engine.textureSizesByPath[testsupport::Wide(file)] = {w, h};
        PutFile(file + ".png", "png");
    }
    engLayoutObject* Find(const char* var) const { return dialog->GetLayout()->FindObject(var); }
    // The names of the slots are looked up inside the awards object and not in the whole layout.
    engLayoutObject* Slot(int i) const { return Find("awards")->FindByVar(i == 0 ? "a1" : "a2"); }
    TaskCompleteDialog& OpenDialog(int flags = TaskCompleteDialog::SHOW_CLOSE) {
        dialog = new TaskCompleteDialog(quest.Get());
        // The flags go in between construction and Open, since a new dialog starts with close
        // only. Assigning to dialog also drops the fixture's hold on the one before, so a test can
        // open several in turn.
        dialog->buttonFlags = flags;
        dialog->Open();
        // The fade and the first placing of every object.
        dialog->Update(0.25f);
        return *dialog;
    }
    void Press(const vec2<int>& point) {
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            // The pointer is set in the input state as well as passed with the event, so that code
            // reading either one sees the same place.
            engInput::Instance()->pointer = point;
            DialogManager::Instance()->OnPointer(kind, point.x, point.y);
        }
    }
    // The answer to a press, within two updates ("cancel" asks first).
    int Answer(const char* var) {
        Press(Centre(Find(var)));
        // Zero means that there is no answer yet. The second update runs just in that case, so an
        // answer already given isn't lost to it.
        const int first = dialog->Update(0.0f);
        return first != 0 ? first : dialog->Update(0.0f);
    }

    Ref<QuestInstance> quest;
    Ref<TaskCompleteDialog> dialog;
};

TEST_F(TaskCompleteTest, OpensWithTheQuestsTitleDescriptionExperienceAndSoundAndMarksItShown) {
    TaskCompleteDialog& d = OpenDialog();
    EXPECT_TRUE(d.IsShown());
    EXPECT_EQ(Shown(Find("name")), "Deep down");
    EXPECT_EQ(Shown(Find("desc")), "Dig ten cells down.");
    EXPECT_TRUE(Visible(Find("awards")));
    EXPECT_EQ(Shown(Find("awards")->FindByVar("exp")), "30");
    // Opening alone marks the quest, before any button is pressed.
    EXPECT_EQ(quest->completionShown, 1);
    bool chimed = false;
    // Other voices may be playing, and one may have no sound attached, so the sound is tested
    // before its name is read.
    for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
        chimed = chimed || (voice->sound && voice->sound->name.ToString() == "quest_completed");
    EXPECT_TRUE(chimed);
}

TEST_F(TaskCompleteTest, WithoutAQuestNothingOpens) {
    dialog = new TaskCompleteDialog(nullptr);
    dialog->Open();
    // Open has to check the quest before it does anything else: neither the window nor the sound
    // may start without one.
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(Sounds::Instance()->instances.empty());
}

TEST_F(TaskCompleteTest, AtMostTwoResourceAwardsShowEachWithItsPictureCountAndTitle) {
    // The scale is 50 over the larger side and at most 1: wood at 100 × 40 gives 0.5, gem at 20 ×
    // 80 gives 0.625, and stone at 40 × 30 is left as it is instead of being enlarged.
    const struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> awards;
        // Per slot: the picture, its scale and the count; null for a hidden slot.
        struct Shown {
            const char* picture;
            float scale;
            const char* count;
            const char* title;
        } slots[2];
    } cases[] = {
        {"none: both slots hidden", {}, {{nullptr, 0, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}}},
        {"one", {{"stone", 4}}, {{"gfx/stone", 1.0f, "4", "Grey stone"}, {nullptr, 0, nullptr, nullptr}}},
        {"three: the third left out",
         {{"wood", 2}, {"gem", 7}, {"stone", 1}},
         {{"gfx/wood", 0.5f, "2", "Oak wood"}, {"gfx/gem", 50.0f / 80.0f, "7", "Blue gem"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The quest is shared by the cases, so the awards of the case before have to go first.
        quest->awards.resources.clear();
        for (const auto& [name, count] : c.awards) quest->awards.resources.emplace_back(Resource(name), count);
        OpenDialog();
        EXPECT_TRUE(Visible(Find("awards")));
        EXPECT_EQ(Shown(Find("awards")->FindByVar("exp")), "30") << "the experience shows in every case";
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const Case::Shown& want = c.slots[i];
            engLayoutObject* slot = Slot(i);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(Visible(slot), want.picture != nullptr);
            // What a hidden slot still contains doesn't matter, so nothing more is asked of it.
            if (!want.picture) continue;
            EXPECT_EQ(ImageOf(slot->FindByVar("ico")), want.picture);
            EXPECT_FLOAT_EQ(slot->FindByVar("ico")->GetScale().x, want.scale);
            EXPECT_FLOAT_EQ(slot->FindByVar("ico")->GetScale().y, want.scale);
            EXPECT_EQ(Shown(slot->FindByVar("c")), want.count);
            // The title isn't drawn in the slot. It is the tooltip text registered for the slot
            // object, and it comes from the title in the resource table.
            EXPECT_EQ(Narrow(dialog->hint->TextFor(slot)), want.title);
        }
    }
}

TEST_F(TaskCompleteTest, TheQuestsPictureShrinksToFiftyPixelsOnItsLargerSide) {
    const struct {
        int w, h;
        // 64 × 32 and 32 × 64 share a scale because the larger side decides, 50/64 = 0.78125.
        // Exactly 50 pixels already fits, and 200 shrinks to a quarter.
        float scale;
    } cases[] = {{64, 32, 50.0f / 64.0f}, {32, 64, 50.0f / 64.0f}, {50, 20, 1.0f}, {30, 40, 1.0f}, {200, 100, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // A new file each time: the image manager keeps what it loaded.
        const std::string file = "gfx/quest_" + std::to_string(c.w) + "x" + std::to_string(c.h);
        Picture(file, c.w, c.h);
        quest->file = file;
        OpenDialog();
        EXPECT_EQ(ImageOf(Find("quest_ico")), file);
        EXPECT_FLOAT_EQ(Find("quest_ico")->GetScale().x, c.scale);
        EXPECT_FLOAT_EQ(Find("quest_ico")->GetScale().y, c.scale);
    }
}

TEST_F(TaskCompleteTest, AQuestWithoutPictureOrDescriptionShowsThemEmpty) {
    quest->file.clear();
    quest->descText.clear();
    OpenDialog();
    EXPECT_TRUE(dialog->IsShown());
    // An empty file name leaves the picture object in place with no image, and the rest of the
    // message still opens.
    EXPECT_EQ(ImageOf(Find("quest_ico")), "");
    EXPECT_EQ(Shown(Find("desc")), "");
    EXPECT_EQ(Shown(Find("name")), "Deep down");
}

TEST_F(TaskCompleteTest, TheButtonFlagsShowCloseAndTheTreeButton) {
    const struct {
        int flags;
        // The flags are bits: 1 is close, 2 is the tree button, 3 is both. With 0 the message
        // opens without either button.
        bool close, tree;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        OpenDialog(c.flags);
        EXPECT_EQ(Visible(Find("close")), c.close);
        EXPECT_EQ(Visible(Find("rodad_tree")), c.tree);
    }
    // This dialog is built and never opened, so the value read is the constructor's own.
    EXPECT_EQ(TaskCompleteDialog(quest.Get()).buttonFlags, TaskCompleteDialog::SHOW_CLOSE) << "made with close only";
}

TEST_F(TaskCompleteTest, CloseAnswersOkTheTreeButtonItsOwnResultAndEscapeCancel) {
    OpenDialog(TaskCompleteDialog::SHOW_CLOSE | TaskCompleteDialog::SHOW_RODAD_TREE);
    EXPECT_EQ(Answer("close"), buttonid::OK);
    // Each answer is asked of a newly opened dialog, so the press before cannot influence it.
    OpenDialog(TaskCompleteDialog::SHOW_CLOSE | TaskCompleteDialog::SHOW_RODAD_TREE);
    EXPECT_EQ(Answer("rodad_tree"), RODAD_TREE);
    OpenDialog();
    // 27 is the Escape key. It cancels even though the message shows no cancel button.
    dialog->OnKey(27, true);
    EXPECT_EQ(dialog->Update(0.0f), buttonid::CANCEL);
    // A press dragged off the button before its release answers nothing.
    OpenDialog(TaskCompleteDialog::SHOW_RODAD_TREE);
    const vec2<int> tree = Centre(Find("rodad_tree"));
    // The press starts on the button, the pointer leaves it for the corner at (2, 2), and the
    // release happens there. A button must therefore answer on a release over itself and not on
    // the press.
    for (const auto& [kind, point] : {std::pair<int, vec2<int>>{IEngine::MOUSE_MOVE, tree},
                                      {IEngine::MOUSE_LEFT_DOWN, tree},
                                      {IEngine::MOUSE_MOVE, vec2<int>(2, 2)},
                                      {IEngine::MOUSE_LEFT_UP, vec2<int>(2, 2)}}) {
        engInput::Instance()->pointer = point;
        DialogManager::Instance()->OnPointer(kind, point.x, point.y);
    }
    EXPECT_EQ(dialog->Update(0.0f), 0);
}

TEST_F(TaskCompleteTest, TheHintOfAnAwardShowsWhenThePointerRestsOnIt) {
    quest->awards.resources = {{Resource("wood"), 2}};
    OpenDialog();
    engLayoutObject* slot = Slot(0);
    const vec2<int> at = Centre(slot);
    engInput::Instance()->pointer = at;
    DialogManager::Instance()->OnPointer(IEngine::MOUSE_MOVE, at.x, at.y);
    // Thirty updates of 0.05 give the pointer 1.5 seconds of rest, so the tooltip has time to
    // appear without one long frame.
    for (int i = 0; i < 30; ++i) dialog->Update(0.05f);
    EXPECT_TRUE(dialog->hint->IsShown());
    // The tooltip belongs to the slot as a whole and not to the picture or count inside it, which
    // is why the text is registered on the slot.
    EXPECT_EQ(dialog->hint->GetCurrentObject(), slot);
    EXPECT_EQ(Shown(dialog->hint->GetTextObject()), "Oak wood");
}

// The plain message answers "diary" by opening the diary; its layout is one
// of its creator's choosing.
TEST_F(TaskCompleteTest, ThePlainMessagesDiaryButtonOpensTheDiary) {
    // The file name has to match the layout name given to the constructor below. The layout holds
    // just a title and the diary button.
    PutFile("layouts/test_quest_note.xml",
            "<root size=\"400|300\" var=\"test_quest_note\">"
            "<obj class=\"text\" name=\"name\" center=\"200|40\" size=\"300|40\" var=\"name\"/>"
            "<obj class=\"button\" name=\"diary\" center=\"200|200\" size=\"120|50\" var=\"diary\"/></root>");
    new LevelConfig();
    Game* game = new Game();
    game->loading = false;
    // The Game starts out in play and not loading, so the later change to the diary mode can come
    // from the button alone.
    game->mode = GameMode::Play;
    Ref<TaskCompleteSimpleDialog> note(new TaskCompleteSimpleDialog(quest.Get(), "test_quest_note"));
    note->Open();
    note->Update(0.25f);
    EXPECT_EQ(Shown(note->GetLayout()->FindObject("name")), "Deep down");
    EXPECT_EQ(quest->completionShown, 1);
    Press(Centre(note->GetLayout()->FindObject("diary")));
    // The press gives no answer to the opener: the dialog handles it itself and opens the diary
    // through the Game.
    EXPECT_EQ(note->Update(0.0f), 0);
    EXPECT_EQ(game->mode, GameMode::Diary);
    EXPECT_TRUE(game->diaryDialog);
}

// ---- The opener's choice of buttons -----------------------------------------------------

TEST_F(TaskCompleteTest, TheOpenerShowsCloseUnlessFewerThanFiveRecipesAreKnownAndTheQuestIsUnread) {
    std::string recipes;
    for (int i = 1; i <= 6; ++i)
        recipes += "<recipe name='r" + std::to_string(i) + "' produce='wood' ingredients='wood-1'/>";
    LoadTables("<resource name='wood' file='gfx/wood'/>", recipes);
    // For the rows with four known, recipes 0 to 3 are enabled and crafted, 4 is just enabled and
    // 5 just crafted, which takes six.
    ASSERT_GE(world->recipes.size(), 6u);
    new LevelConfig();
    Game* game = new Game();
    game->world = world;
    game->loading = false;
    QuestsManager* quests = QuestsManager::Instance();
    // The tree button shows for an unread quest. Close is left out when the quest is unread and
    // fewer than five recipes are known, so there is at least one button in each row.
    const struct {
        const char* name;
        // Recipes enabled and crafted; one more is only enabled, one only crafted.
        int researched;
        bool read;
        bool close, tree;
    } cases[] = {
        {"4 known, unread: the tree only", 4, false, false, true},
        {"5 known, unread: both", 5, false, true, true},
        {"4 known, read: close only", 4, true, true, false},
        {"0 known, read: close only", 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < world->recipes.size(); ++i) {
            // A recipe counts as known when it is both enabled and crafted. With four researched,
            // recipe 4 has the first mark and recipe 5 the second; counting either mark alone
            // would give five and wrongly show close.
            world->recipes[i].enabled = static_cast<int>(i) < c.researched + 1;
            world->recipes[i].crafted = static_cast<int>(i) < c.researched || static_cast<int>(i) == c.researched + 1;
        }
        QuestInstance* quest = quests->CreateQuest("q");
        // hasName stands for a quest read from the file; it is what the opener goes by.
        quest->hasName = c.read;
        // The case before left the Game paused in the message's mode, and the mode at opening is
        // recorded in the dialog, so both are put back first.
        game->mode = GameMode::Play;
        game->paused = false;
        iqArray<Ref<QuestInstance>> done;
        done.push_back(Ref<QuestInstance>(quest));
        game->OnTasksCompleted(done);
        ASSERT_EQ(game->mode, GameMode::TaskComplete);
        EXPECT_TRUE(game->paused);
        ASSERT_TRUE(game->taskCompleteDialog);
        EXPECT_EQ(game->taskCompleteDialog->quest.Get(), quest);
        // The dialog carries the mode to return to, so this must hold the mode from before the
        // change to TaskComplete.
        EXPECT_EQ(game->taskCompleteDialog->userValue, GameMode::Play) << "the mode it came from";
        const int flags = game->taskCompleteDialog->buttonFlags;
        EXPECT_EQ((flags & TaskCompleteDialog::SHOW_CLOSE) != 0, c.close);
        EXPECT_EQ((flags & TaskCompleteDialog::SHOW_RODAD_TREE) != 0, c.tree);
        game->taskCompleteDialog.Reset();
    }
    // Takes the fixture's world back out of the Game, so that the Game no longer holds on to it
    // when the fixture is torn down.
    game->world = Ref<World>();
}

// The Game's answer to the message: hidden, released and unpaused in every
// level; in a tech-tree level the tree button opens the technology tree.
TEST_F(TaskCompleteTest, TheGameReleasesTheMessageInEveryLevelAndOpensTheTreeOnlyInTechTreeLevels) {
    new LevelConfig();
    Game* game = new Game();
    game->world = world;
    game->loading = false;
    // The same tree button gives different results: in a sandbox it merely closes the message,
    // while in a tech-tree level it goes on to the tree, which keeps the game paused.
    const struct {
        const char* name;
        int techMode;
        const char* button;
        int modeAfter;
        bool pausedAfter;
    } cases[] = {
        {"sandbox, close", TechSandbox, "close", GameMode::Play, false},
        {"sandbox, tree button: nothing more", TechSandbox, "rodad_tree", GameMode::Play, false},
        {"tech tree, close", TechTree, "close", GameMode::Play, false},
        {"tech tree, tree button: the tree opens", TechTree, "rodad_tree", GameMode::TechTree, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetTechMode(c.techMode);
        game->mode = GameMode::Play;
        game->paused = false;
        // A tree opened by an earlier row would otherwise satisfy or spoil the check at the end of
        // this one.
        game->techTreeDialog.Reset();
        QuestInstance* finished = QuestsManager::Instance()->CreateQuest("q");
        // Close shows for a quest read from the file, the tree button for one not read.
        finished->hasName = std::string(c.button) == "close";
        iqArray<Ref<QuestInstance>> done;
        done.push_back(Ref<QuestInstance>(finished));
        game->OnTasksCompleted(done);
        ASSERT_EQ(game->mode, GameMode::TaskComplete);
        // The test holds its own reference, because the Game lets go of the dialog when it closes
        // and the object is still asked whether it is shown.
        const Ref<TaskCompleteDialog> shown = game->taskCompleteDialog;
        ASSERT_TRUE(shown);
        // The buttons get their places in this update; their centres mean nothing before it.
        shown->Update(0.25f);
        const vec2<int> at = Centre(shown->GetLayout()->FindObject(c.button));
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            engInput::Instance()->pointer = at;
            game->OnPointer(kind, at.x, at.y);
        }
        // One frame is enough for the Game to take the answer, hide and release the message and
        // choose the next mode.
        game->Update(1.0f / 60.0f);
        EXPECT_EQ(game->mode, c.modeAfter);
        EXPECT_EQ(game->paused, c.pausedAfter);
        EXPECT_FALSE(shown->IsShown());
        EXPECT_FALSE(game->taskCompleteDialog) << "released";
        EXPECT_EQ(static_cast<bool>(game->techTreeDialog), c.modeAfter == GameMode::TechTree);
    }
    game->techTreeDialog.Reset();
    // The tree is let go before the world, and the world is then the fixture's alone again.
    game->world = Ref<World>();
}

// ---- Over the shipped archives --------------------------------------------------------

using TaskCompleteShipped = dialogtest::ShippedDialogTest;

TEST_F(TaskCompleteShipped, TheMessageOpensWithEverythingItNamesAndItsSoundIsThere) {
    new LevelConfig();
    Sounds::Instance()->startupSilence = 0.0f;
    // The sound must be known by name and its file must be present as well; an entry in the list
    // alone would leave the message silent.
    ASSERT_NE(Sounds::Instance()->GetSound("quest_completed"), nullptr);
    EXPECT_TRUE(g_Engine->FileExists(L"sounds/quest_done.ogg"));
    {
        Ref<QuestInstance> quest(new QuestInstance());
        quest->titleText = "Deep down";
        quest->awards.experience = 20;
        Ref<TaskCompleteDialog> dialog(new TaskCompleteDialog(quest.Get()));
        dialog->buttonFlags = TaskCompleteDialog::SHOW_CLOSE | TaskCompleteDialog::SHOW_RODAD_TREE;
        dialog->Open();
        dialog->Update(0.25f);
        ASSERT_TRUE(dialog->GetLayout()->IsValid());
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_NE(dialog->hint->GetHintObject(), nullptr) << "the layout holds the tooltip";
        // Both buttons fit inside the frame and do not overlap.
        engLayoutObject* close = dialog->GetLayout()->FindObject("close");
        engLayoutObject* tree = dialog->GetLayout()->FindObject("rodad_tree");
        // With positions at the centres, two buttons stay apart side by side when the distance is
        // at least half the sum of their widths: widths of 120 and 80 need 100.
        EXPECT_GE(std::abs(close->GetPosition().x - tree->GetPosition().x),
                  (close->GetSize().x + tree->GetSize().x) / 2.0f);
    }
    // Read after the inner block has ended, so anything logged while the dialog is destroyed
    // counts too. A problem reported during opening makes the list non-empty.
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// ---- In the real game --------------------------------------------------------------------

class TaskCompleteInPlay : public gametest::PlayingGameTest {
protected:
    // The half rounds to the nearest whole frame. Without it a quotient like 95.99 would be cut to
    // 95 and the wait would fall a frame short.
    void Seconds(float seconds) { Step(static_cast<int>(seconds / FRAME + 0.5f)); }
    void Press(const vec2<int>& point) {
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            engInput::Instance()->pointer = point;
            game->OnPointer(kind, point.x, point.y);
        }
        // The events only leave an answer in the dialog; the frame after them is what lets the
        // Game act on it.
        Step(1);
    }
};

TEST_F(TaskCompleteInPlay, TwoQuestsFinishedTogetherShowOneAfterTheOtherAndClosingEachLetsTheGameRun) {
    Load();
    Play();
    // A level that does not grow by the technology tree.
    LevelConfig::Instance()->header->techMode = TechRodadTree;
    game->NewMap(false, true);
    ASSERT_FALSE(LevelConfig::Instance()->IsTechTreeMode());
    QuestsManager* quests = QuestsManager::Instance();
    const auto [tunnel, club] = testsupport::CompleteTwoQuestsAtOnce(*game);
    ASSERT_TRUE(tunnel && club && tunnel->completed && club->completed);

    // Gives the running game time to notice the finished quests and open the first message by
    // itself; nothing here opens it directly.
    Seconds(1.6f);
    Ref<TaskCompleteDialog> previous;
    // The messages are expected in this order, the tunnel quest first.
    for (const Ref<QuestInstance>& quest : {tunnel, club}) {
        SCOPED_TRACE(quest->name.text);
        ASSERT_EQ(game->mode, GameMode::TaskComplete);
        EXPECT_TRUE(game->paused);
        const Ref<TaskCompleteDialog> shown = game->taskCompleteDialog;
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->quest.Get(), quest.Get());
        // The last round's dialog is still held by previous, so its address cannot have been
        // reused and different pointers really mean different dialogs.
        EXPECT_NE(shown.Get(), previous.Get());
        EXPECT_EQ(shown->userValue, GameMode::Play) << "opened over play, not over the message before";
        Seconds(0.5f);
        EXPECT_EQ(game->taskCompleteDialog.Get(), shown.Get()) << "the next waits while one is open";
        EXPECT_EQ(Shown(shown->GetLayout()->FindObject("name")), quest->titleText);
        ASSERT_TRUE(Visible(shown->GetLayout()->FindObject("close"))) << "a quest read from the file";
        // The waiting message takes the closed one's place within the frame.
        Press(Centre(shown->GetLayout()->FindObject("close")));
        EXPECT_FALSE(shown->IsShown());
        // After the first round the Game holds the second message here and after the second round
        // nothing, and both differ from the closed one.
        EXPECT_NE(game->taskCompleteDialog.Get(), shown.Get()) << "released";
        previous = shown;
    }
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->paused) << "closed outside a tech-tree level";
    EXPECT_FALSE(game->taskCompleteDialog);
    EXPECT_EQ(game->mode, GameMode::Play);
    // The registry drops a shown quest a while after its message closes, hence the wait. The test
    // still holds both quests, so the pointers passed below stay valid.
    Seconds(1.2f);
    EXPECT_FALSE(quests->ContainsQuest(tunnel.Get())) << "a shown completion leaves the registry";
    EXPECT_FALSE(quests->ContainsQuest(club.Get()));
}

}  // namespace
