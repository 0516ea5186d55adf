// The save-slot choice over its shipped layout and fixture slots: what each
// row shows, which buttons the selection allows, what "play" answers, the
// rename with its keys and its ".bak", a rename that cannot be written, and
// the delete question, for a saved and for a damaged slot.
#include <gtest/gtest.h>

#include <algorithm>

#include "MenuFixtures.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayoutGroup.h"
#include "framework/ui/engLayoutInput.h"
#include "ui/SelectSlotDialog.h"

namespace {

using menutest::MenuTest;

// Drives the slot dialog with clicks, keys and updates over slot files kept in the test engine,
// then reads back its widgets, its state fields and the files themselves. A test places its files
// first and opens the dialog after that, so the rows have something to show; a file placed later
// shows once the slots are read again. Row and ClickRow work on the dialog that OpenDialog stored,
// so they need it open. Slot numbers in the helpers count from 0, while the row titles count from
// 1: slot 2 reads "3. Base".
class SelectSlotTest : public MenuTest {
protected:
    // Slot 3 (index 2) a titled campaign of 125 minutes with its game file,
    // slot 5 an untitled campaign, slot 7 an untitled custom game, slot 9 a
    // titled custom game, slot 11 damaged.
    void PutFixtureSlots() {
        // 7500 seconds are 125 minutes, which the row shows as [02:05]. The header below carries
        // the same time.
        PutGameFile(2, 1, 7500.0f);
        PutSlot(2, Header(0, 1, 0, L"Base", 7500.0f));
        // 3725.9 seconds hold 62 whole minutes, shown as [01:02]: the 5.9 seconds left over are
        // dropped, not rounded up.
        PutSlot(4, Header(0, 2, 1, L"", 3725.9f));
        GameSaveHeader custom = Header(1, 1, 0, L"", 36000.0f);
        custom.planetName = "desert";
        custom.techMode = TechSandbox;
        PutSlot(6, custom);
        GameSaveHeader titled = Header(1, 1, 0, L"Isle", 60.0f);
        titled.planetName = "winter";
        titled.techMode = TechTree;
        PutSlot(8, titled);
        // A file that is there but cannot be read as a header makes the slot damaged. Without any
        // file it would count as empty and be offered for a new game.
        engine.PutFile(Folder(10) + L"info", "not a header");
    }
    SelectSlotDialog& OpenDialog() {
        dialog = new SelectSlotDialog();
        dialog->Open();
        return *dialog;
    }
    engLayoutObject* Row(int slot) { return Find(*dialog, "slots")->GetChild(slot); }
    int ClickRow(int slot) { return Click(*dialog, Row(slot)); }
    std::string Info(int slot) const { return engine.FileContent(Folder(slot) + L"info").value_or("<none>"); }

    Ref<SelectSlotDialog> dialog;
};

TEST_F(SelectSlotTest, EachRowShowsItsSlotAndARowBeyondTheFifteenthIsEmpty) {
    PutFixtureSlots();
    OpenDialog();
    // A sixteenth row, as a longer list would have it.
    engLayoutObject* slots = Find(*dialog, "slots");
    // The clone of row 0 brings the same named parts, so RefreshList can fill it like the others.
    // Its index 15 has no slot behind it and must come out as empty.
    slots->AddChild(slots->GetChild(0)->Clone(), false, true);
    dialog->RefreshList();
    const struct {
        int slot;
        bool empty, title, desc;
        std::string text, description;
    } cases[] = {
        {0, true, false, false, "", ""},
        {2, false, true, false, "3. Base [02:05]", ""},
        {4, false, true, false, "5. Campaign [01:02]", ""},
        {6, false, true, true, "7. Custom world [10:00]", "Desert, Sandbox"},
        {8, false, true, true, "9. Isle [00:01]", "Winter world, Technology tree"},
        {10, false, true, false, "11. Damaged save, kept as it is", ""},
        {15, true, false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        engLayoutObject* row = Row(c.slot);
        EXPECT_EQ(Visible(row->FindByVar("empty")), c.empty);
        EXPECT_EQ(Visible(row->FindByVar("title")), c.title);
        EXPECT_EQ(Visible(row->FindByVar("desc")), c.desc);
        // Text is compared only where it is visible, so the blank strings in the table stand for
        // parts that stay hidden.
        if (c.title) {
            EXPECT_EQ(Argument(row->FindByVar("title"), 1), c.text);
        }
        if (c.desc) {
            EXPECT_EQ(Argument(row->FindByVar("desc"), 1), c.description);
        }
    }
    EXPECT_FALSE(Visible(Find(*dialog, "tools")));
    EXPECT_FALSE(Enabled(Find(*dialog, "play")));
}

TEST_F(SelectSlotTest, TheSelectionDecidesWhatMayBeRenamedDeletedAndPlayed) {
    PutFixtureSlots();
    OpenDialog();
    // An empty slot may be played because that starts a new game. A damaged one can be deleted and
    // nothing else.
    const struct {
        int slot;
        bool ren, del, play;
    } cases[] = {{0, false, false, true}, {2, true, true, true}, {6, true, true, true}, {10, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(ClickRow(c.slot), 0);
        EXPECT_EQ(dialog->selectedSlot, c.slot);
        EXPECT_TRUE(Visible(Find(*dialog, "tools")));
        EXPECT_TRUE(Visible(Find(*dialog, "rendel")));
        EXPECT_FALSE(Visible(Find(*dialog, "okcancel")));
        EXPECT_EQ(Enabled(Find(*dialog, "ren")), c.ren);
        EXPECT_EQ(Enabled(Find(*dialog, "del")), c.del);
        EXPECT_EQ(Enabled(Find(*dialog, "play")), c.play);
    }
    // Chosen again, the row stays chosen.
    ClickRow(10);
    // The loop ended on row 10, so this was a second click on the selected row; a toggle would
    // have dropped the selection.
    EXPECT_EQ(dialog->selectedSlot, 10);
}

TEST_F(SelectSlotTest, PlayLoadsACustomGameOffersANewGameForAnEmptySlotAndNeverTouchesADamagedOne) {
    PutFixtureSlots();
    OpenDialog();
    ClickRow(6);
    EXPECT_EQ(Click(*dialog, "play"), static_cast<int>(HASH_LOAD));
    EXPECT_EQ(profileSlot, 6);

    // Back to a value no slot has, so that the checks below notice if a slot is handed over for
    // loading.
    profileSlot = -1;
    ClickRow(10);
    EXPECT_EQ(Click(*dialog, "play"), 0);
    EXPECT_FALSE(dialog->newGameMode);
    EXPECT_EQ(profileSlot, -1);

    ClickRow(0);
    // The answer is 0 because the dialog stays open and shows its mode panel over the disabled
    // list.
    EXPECT_EQ(Click(*dialog, "play"), 0);
    EXPECT_TRUE(dialog->newGameMode);
    EXPECT_TRUE(Visible(Find(*dialog, "mode")));
    EXPECT_FALSE(Enabled(Find(*dialog, "list")));
    EXPECT_EQ(profileSlot, -1) << "an empty slot is never loaded";
    EXPECT_EQ(Click(*dialog, "close_mode"), 0);
    EXPECT_FALSE(Visible(Find(*dialog, "mode")));
    EXPECT_TRUE(Enabled(Find(*dialog, "list")));
}

TEST_F(SelectSlotTest, EnterKeepsTheTypedTitleBesideABackupAndEscapeOrAnotherRowDropIt) {
    PutFixtureSlots();
    OpenDialog();
    // Escape and the other row must leave the file alone, so one copy serves all three rounds.
    // Enter comes last because it changes the file.
    const std::string before = Info(2);
    enum class End { Enter, Escape, OtherRow };
    for (const End end : {End::Escape, End::OtherRow, End::Enter}) {
        SCOPED_TRACE(static_cast<int>(end));
        ClickRow(2);
        Click(*dialog, "ren");
        ASSERT_TRUE(dialog->renaming);
        EXPECT_TRUE(Visible(Find(*dialog, "okcancel")));
        EXPECT_FALSE(Visible(Find(*dialog, "rendel")));
        EXPECT_EQ(dialog->typedName, L"Base");
        EXPECT_EQ(dialog->GetLayout()->GetFocus(), Find(*dialog, "input"));
        // What the focused input tells of each change: its whole text.
        auto* input = dynamic_cast<engLayoutInput*>(Find(*dialog, "input"));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->GetInput(), L"Base");
        dialog->OnKey(8, true);
        input->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(L"Hall"));
        // The change is posted and taken up by the next Update, so typedName is compared after
        // that call.
        input->PostChanged();
        dialog->Update(0.0f);
        EXPECT_EQ(dialog->typedName, L"Hall");
        if (end == End::Enter) dialog->OnKey(13, true);
        if (end == End::Escape) dialog->OnKey(27, true);
        if (end == End::OtherRow) ClickRow(4);
        EXPECT_FALSE(dialog->renaming);
        EXPECT_EQ(dialog->Update(0.0f), 0) << "Enter and Escape answer nothing while renaming";
        if (end != End::Enter) {
            EXPECT_EQ(Info(2), before);
            EXPECT_FALSE(engine.FileContent(Folder(2) + L"info.bak").has_value());
        }
        if (end == End::Escape) {
            EXPECT_TRUE(dialog->typedName.empty());
        }
    }
    EXPECT_TRUE(dialog->typedName.empty());
    // The backup holds the exact bytes from before the rename.
    EXPECT_EQ(engine.FileContent(Folder(2) + L"info.bak").value_or(""), before);
    // Reading the slots again proves that the new title comes from the file and not from memory.
    // The play time must survive, since the header is rewritten with it.
    GameSaves::Instance()->Refresh();
    ASSERT_TRUE(GameSaves::Instance()->HasSave(2));
    EXPECT_EQ(GameSaves::Instance()->slots[2]->title, L"Hall");
    EXPECT_EQ(GameSaves::Instance()->slots[2]->playTime, 7500.0f);
    EXPECT_EQ(Argument(Row(2)->FindByVar("title"), 1), "3. Hall [02:05]");
    // Outside renaming the keys answer as every dialog's do.
    dialog->OnKey(13, true);
    EXPECT_EQ(dialog->Update(0.0f), static_cast<int>(HASH_OK));
}

// The header went through the slot files' writer: a write that fails leaves
// the old "info" and the slot as it was, title included.
TEST_F(SelectSlotTest, ARenameThatCannotBeWrittenLeavesTheSlotAsItWas) {
    PutFixtureSlots();
    OpenDialog();
    const std::string before = Info(2);
    // Set after the fixtures are written, and limited to slot 2's folder, so that the rename is
    // what meets the refusal.
    engine.refuseWrite = 1;
    engine.refuseWriteUnder = testsupport::RecordingEngine::Normalize(Folder(2));
    ClickRow(2);
    Click(*dialog, "ren");
    // Sets the typed text directly and confirms with the button, where the test above goes through
    // the input field and Enter.
    dialog->typedName = L"Hall";
    EXPECT_EQ(Click(*dialog, "okay"), 0);
    EXPECT_FALSE(dialog->renaming);
    EXPECT_EQ(Info(2), before);
    EXPECT_FALSE(engine.FileContent(Folder(2) + L"info.bak").has_value());
    EXPECT_EQ(Argument(Row(2)->FindByVar("title"), 1), "3. Base [02:05]");
    GameSaves::Instance()->Refresh();
    ASSERT_TRUE(GameSaves::Instance()->HasSave(2));
    EXPECT_EQ(GameSaves::Instance()->slots[2]->title, L"Base");
}

TEST_F(SelectSlotTest, DeleteAsksThenEmptiesTheSlotFolderOfASavedOrADamagedSlot) {
    PutFixtureSlots();
    // A backup beside the header shows that the whole folder is emptied; the file one level up
    // shows that the deletion stops at the folder.
    engine.PutFile(Folder(2) + L"info.bak", "old");
    engine.PutFile(L"/user/saves/keep.txt", "outside the slot");
    OpenDialog();
    for (const int slot : {2, 10}) {
        SCOPED_TRACE(slot);
        ClickRow(slot);
        // "no" first: nothing goes.
        Click(*dialog, "del");
        EXPECT_TRUE(dialog->deleteConfirmation);
        EXPECT_TRUE(Visible(Find(*dialog, "del_req")));
        EXPECT_FALSE(Enabled(Find(*dialog, "list")));
        Click(*dialog, "del_no");
        EXPECT_FALSE(Visible(Find(*dialog, "del_req")));
        EXPECT_FALSE(FilesOf(slot).empty());
        Click(*dialog, "del");
        Click(*dialog, "del_yes");
        EXPECT_FALSE(dialog->deleteConfirmation);
        EXPECT_TRUE(Enabled(Find(*dialog, "list")));
        EXPECT_TRUE(FilesOf(slot).empty());
        // Neither saved nor damaged means empty. The slot stays selected, yet rename and delete
        // are disabled because nothing is left to act on.
        EXPECT_FALSE(GameSaves::Instance()->HasSave(slot));
        EXPECT_FALSE(GameSaves::Instance()->IsDamaged(slot));
        EXPECT_TRUE(Visible(Row(slot)->FindByVar("empty")));
        EXPECT_FALSE(Visible(Row(slot)->FindByVar("title")));
        EXPECT_EQ(dialog->selectedSlot, slot);
        EXPECT_FALSE(Enabled(Find(*dialog, "ren")));
        EXPECT_FALSE(Enabled(Find(*dialog, "del")));
    }
    EXPECT_TRUE(GameSaves::Instance()->HasSave(4));
    EXPECT_TRUE(engine.FileContent(L"/user/saves/keep.txt").has_value());
}

// Back on top after the dialog above it closed: shown, with what changed on
// disk meanwhile.
TEST_F(SelectSlotTest, ActivatedAgainItShowsItselfWithTheSlotsAsTheyAreNow) {
    OpenDialog();
    EXPECT_TRUE(Visible(Row(3)->FindByVar("empty")));
    // Hides the layout by hand, as if another dialog covered it, and then changes the disk without
    // telling the dialog.
    dialog->GetLayout()->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    PutSlot(3, Header(0, 1, 0, L"New"));
    dialog->OnKey(27, true);
    dialog->OnActivate();
    EXPECT_TRUE(Visible(dialog->GetLayout()));
    EXPECT_EQ(Argument(Row(3)->FindByVar("title"), 1), "4. New [00:00]");
    // The Escape pressed before the activation must be forgotten, or the dialog would answer it as
    // soon as it is back.
    EXPECT_EQ(dialog->Update(0.0f), 0);
}

}  // namespace
