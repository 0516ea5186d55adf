// Every screen of a level in play reads right: the real game on a real
// OpenGL device opens the panel's hover bubbles, the storage (empty and with
// a chosen item), the diary with its tasks, bestiary and notes, and the
// technology chart, and reads each as a player would (ScreenCheck.h): no
// key that draws nothing, no unfilled "%N", no bare button. The quick save
// shows its notice. With TOLVANE_GALLERY_DIR set each screen is also written
// there (scripts/gallery). Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DialogPixelFixture.h"
#include "ScreenCheck.h"
#include "data/Reciper.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/ProfileAccess.h"
#include "ui/DiaryDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

std::vector<int32_t> screenCheckMet;

class ScreenCheckInPlay : public gametest::DialogPixelTest {
protected:
    ScreenCheckInPlay() { windowMatchesScreen = true; }
    ~ScreenCheckInPlay() override {
        g_ProfileAccess.metCreatures = nullptr;
        TechTreeDialog::ReleaseSharedLayout();
    }

    // The screen as drawn now, to the gallery when one is asked for.
    std::vector<uint8_t> Snap(const std::string& name) {
        std::vector<uint8_t> frame = Frame();
        testsupport::WriteGalleryFrame(name, frame, width, height);
        return frame;
    }
    void ExpectReadsRight(engLayout* layout, const std::string& screen) {
        // The crafting table's two skeleton buttons.
        const std::vector<std::string> faults = testsupport::CheckScreen(layout, screen, {"apply_rodad", "counter"});
        EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    }
    static bool Overlap(const gametest::PixelRegion& a, const gametest::PixelRegion& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    }
    void OpenDiary(int tab) {
        std::vector<int> pages = {tab};
        game->OpenDiaryDialog(pages);
        ASSERT_TRUE(game->diaryDialog);
        Step(30);
    }
};

TEST_F(ScreenCheckInPlay, EveryHoverBubbleOfThePanelShowsItsText) {
    StartInPlay();
    FastPanelDialog& hud = *game->hud;
    engLayoutHint& hints = *hud.buttonHints;
    ASSERT_NE(hints.GetHintObject(), nullptr);
    auto* text = dynamic_cast<engLayoutText*>(hints.GetTextObject());
    ASSERT_NE(text, nullptr);
    int shown = 0;
    for (const engLayoutHint::Entry& entry : hints.GetEntries()) {
        if (!testsupport::IsShown(entry.object)) continue;
        SCOPED_TRACE(entry.object->GetName());
        hints.Show(entry.object);
        const std::wstring drawn = testsupport::DrawnText(*text);
        EXPECT_FALSE(testsupport::IsBlank(drawn)) << "an empty bubble";
        EXPECT_FALSE(testsupport::HasUnfilledMark(drawn)) << testsupport::Narrow(drawn);
        ++shown;
    }
    EXPECT_GE(shown, 8) << "the panel's buttons have their hints";
    hints.Hide();
    Step(1);
    ExpectReadsRight(hud.GetLayout(), "panel");

    // The flag's bubble as the player sees it: its words are drawn, not a
    // bare frame.
    engLayoutObject* flag = game->hud->GetLayout()->FindObject("siege_mode");
    ASSERT_NE(flag, nullptr);
    engInput::Instance()->pointer = vec2<int>::FromRounded(flag->GetWorldPosition());
    hints.Show(flag);
    Step(1);
    std::wstring drawn = testsupport::DrawnText(*text);
    std::wstring wanted = LocalizeWide("NormalModeEnabled");
    // Lines break at blanks.
    for (std::wstring* t : {&drawn, &wanted}) t->erase(std::remove(t->begin(), t->end(), L' '), t->end());
    EXPECT_EQ(drawn, wanted);
    const std::vector<uint8_t> worded = Snap("panel_hint");
    text->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(L" "));
    const std::vector<uint8_t> bare = Frame();
    const gametest::PixelRegion words = RegionOf(text);
    ASSERT_FALSE(words.Empty());
    EXPECT_GT(Difference(worded, bare, words), 3.0) << "the bubble draws no words";
    hints.Hide();
}

TEST_F(ScreenCheckInPlay, TheStorageReadsRightAsOpenedAndWithAChosenItem) {
    StartInPlay();
    World& world = *game->world;
    int chosen = -1;
    for (size_t r = 0; r < world.resources.size() && chosen < 0; ++r)
        if (FindRecipeProducing(static_cast<int>(r)) >= 0) chosen = static_cast<int>(r);
    ASSERT_GE(chosen, 0);
    world.resources[static_cast<size_t>(chosen)].stock = 3;
    game->OnKey(73, true);
    game->OnKey(73, false);
    Step(40);
    InventoryDialog* storage = game->inventoryDialog.Get();
    ASSERT_NE(storage, nullptr);
    engLayout* layout = storage->GetLayout();
    Snap("storage");
    ExpectReadsRight(layout, "storage");

    // A chosen item shows its name, what stands under it and its recipe button.
    storage->selectedResource = chosen;
    storage->SelectResource(chosen);
    storage->RefreshTechInfo();
    Step(2);
    ASSERT_TRUE(testsupport::IsShown(layout->FindObject("sel_info")));
    ASSERT_TRUE(testsupport::IsShown(layout->FindObject("rodad_but")));
    Snap("storage_item");
    ExpectReadsRight(layout, "storage with an item");
}

TEST_F(ScreenCheckInPlay, TheDiaryReadsRightOnEachTab) {
    StartInPlay();
    screenCheckMet = {static_cast<int32_t>(HashStringBase<32>("zombie").hash)};
    g_ProfileAccess.metCreatures = [] { return &screenCheckMet; };
    OpenDiary(DiaryDialog::TASKS);
    DiaryDialog& diary = *game->diaryDialog;
    engLayout* layout = diary.GetLayout();
    ASSERT_TRUE(testsupport::IsShown(layout->FindObject("sw_beastiary")));
    Snap("diary");
    ExpectReadsRight(layout, "diary");
    // The tabs keep clear of the page markers and their label.
    const gametest::PixelRegion notes = RegionOf(layout->FindObject("sw_notes"));
    const gametest::PixelRegion goTo = RegionOf(layout->FindObject("pages_label"));
    EXPECT_FALSE(Overlap(notes, goTo)) << "\"Notes\" lies over \"Go to:\"";
    for (int k = 1; k <= 4; ++k) {
        engLayoutObject* mark = layout->FindObject("mark" + std::to_string(k));
        ASSERT_NE(mark, nullptr);
        auto* label = dynamic_cast<engLayoutText*>(mark->FindByVar("label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(testsupport::DrawnText(*label), std::to_wstring(k));
    }

    diary.tab = DiaryDialog::BESTIARY;
    diary.spread = 0;
    diary.Refresh();
    Step(2);
    EXPECT_EQ(diary.tab, DiaryDialog::BESTIARY) << "the bestiary gave way to the notes";
    Snap("diary_bestiary");
    ExpectReadsRight(layout, "bestiary");

    diary.tab = DiaryDialog::NOTES;
    diary.Refresh();
    Step(2);
    Snap("diary_notes");
    ExpectReadsRight(layout, "notes");
}

TEST_F(ScreenCheckInPlay, TheTechnologyChartReadsRightAndScrollsToItsLastColumn) {
    StartInPlay();
    game->OpenTechTreeDialog();
    ASSERT_TRUE(game->techTreeDialog);
    Step(60);
    TechTreeDialog& chart = *game->techTreeDialog;
    engLayout* layout = chart.GetLayout();
    Snap("tech_chart");
    ExpectReadsRight(layout, "technology chart");

    chart.ScrollTo(1.0f);
    Step(2);
    Snap("tech_chart_end");
    ExpectReadsRight(layout, "technology chart, scrolled");
    const gametest::PixelRegion cut = RegionOf(layout->FindObject("cut"));
    ASSERT_FALSE(cut.Empty());
    int right = 0;
    for (engLayoutObject* box : TechTreeDialog::boxes) right = std::max(right, RegionOf(box).x1);
    EXPECT_GT(right, cut.x1 - 200) << "the chart did not move to its end";
    EXPECT_LE(right, cut.x1) << "the last column stays under the frame's edge";
}

TEST_F(ScreenCheckInPlay, AQuickSaveShowsItsNotice) {
    StartInPlay();
    Messager::Instance()->lines.clear();
    ASSERT_TRUE(game->QuickSave());
    const std::vector<MessageEntry>& lines = Messager::Instance()->lines;
    ASSERT_EQ(lines.size(), 1u) << "the notice is filtered out";
    EXPECT_EQ(lines[0].text, "Quick save.");
    Snap("quick_save");
}

// The check itself finds the faults it is for, on the shipped diary changed
// as a careless edit would: a text whose key is gone, and a text that takes
// an argument nobody gives it.
TEST_F(ScreenCheckInPlay, TheCheckFindsARemovedKeyAndAMissingArgument) {
    StartInPlay();
    screenCheckMet.clear();
    g_ProfileAccess.metCreatures = [] { return &screenCheckMet; };
    OpenDiary(DiaryDialog::NOTES);
    engLayout* layout = game->diaryDialog->GetLayout();
    ASSERT_TRUE(testsupport::CheckScreen(layout, "diary").empty());

    auto* goTo = dynamic_cast<engLayoutText*>(layout->FindObject("pages_label"));
    ASSERT_NE(goTo, nullptr);
    goTo->SetStringId(StringTable::Instance()->GetRowCount() + 3);
    std::vector<std::string> faults = testsupport::CheckScreen(layout, "diary");
    ASSERT_EQ(faults.size(), 1u) << testsupport::Lines(faults);
    EXPECT_NE(faults[0].find("\"pages_label\": its text key"), std::string::npos) << faults[0];
    goTo->SetStringId(194);

    auto* back = dynamic_cast<engLayoutText*>(layout->FindObject("prev_label"));
    ASSERT_NE(back, nullptr);
    engLayoutObject* prev = layout->FindObject("prev");
    prev->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    back->SetStringId(193);  // "Page %1 of %2"
    faults = testsupport::CheckScreen(layout, "diary");
    ASSERT_EQ(faults.size(), 1u) << testsupport::Lines(faults);
    EXPECT_NE(faults[0].find("shows \"Page %1 of %2\""), std::string::npos) << faults[0];

    // A caption gone from a button leaves a bare frame.
    back->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    faults = testsupport::CheckScreen(layout, "diary");
    ASSERT_EQ(faults.size(), 1u) << testsupport::Lines(faults);
    EXPECT_NE(faults[0].find("\"prev\": a button with neither picture nor caption"), std::string::npos) << faults[0];
}

}  // namespace
