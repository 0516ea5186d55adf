// Every screen of a level in play reads right: the real game on a real
// OpenGL device opens the panel's hover bubbles, the storage (empty and with
// a chosen item), the diary with its tasks, bestiary and notes, and the
// technology chart, the options and the minimap, and reads each as a player
// would (ScreenCheck.h): no key that draws nothing, no unfilled "%N", no bare
// button, nothing out of its frame or over the panel's buttons. The quick
// save shows its notice. The world editor's panel and dialogs are read the
// same way. With TOLVANE_GALLERY_DIR set each screen is also written there
// (scripts/gallery). Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DialogPixelFixture.h"
#include "ScreenCheck.h"
#include "WorldEditorPixelFixture.h"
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
#include "ui/FileNameDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/MiniMap.h"
#include "ui/OptionsDialog.h"
#include "ui/PropertiesDialog.h"
#include "ui/SelectLevelDialog.h"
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
    void ExpectInsideFrame(engLayout* layout, const std::string& screen) {
        const std::vector<std::string> faults = testsupport::CheckInsideFrame(layout, screen);
        EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    }
    static bool Overlap(const gametest::PixelRegion& a, const gametest::PixelRegion& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    }
    engLayout* OpenOptions() {
        game->OpenOptionsDialog();
        EXPECT_TRUE(game->optionsDialog);
        if (!game->optionsDialog) return nullptr;
        Step(40);
        return game->optionsDialog->GetLayout();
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

// A bubble shown over the panel goes when a dialog opens over it, and stays
// gone when that dialog closes; so it does when a dialog stands over the
// pointer while the game plays on.
TEST_F(ScreenCheckInPlay, AHoverBubbleGoesWhenADialogOpensOverThePanel) {
    StartInPlay();
    engLayoutHint& hints = *game->hud->buttonHints;
    engLayoutObject* hovered = nullptr;
    for (const engLayoutHint::Entry& entry : hints.GetEntries())
        if (!hovered && testsupport::IsShown(entry.object)) hovered = entry.object;
    ASSERT_NE(hovered, nullptr);
    SCOPED_TRACE(hovered->GetName());
    const vec2<int> at = vec2<int>::FromRounded(hovered->GetWorldPosition());
    const auto rest = [&] {
        engInput::Instance()->pointer = at;
        // The game takes a move only where the pointer moved.
        game->OnPointer(IEngine::MOUSE_MOVE, at.x + 1, at.y);
        game->OnPointer(IEngine::MOUSE_MOVE, at.x, at.y);
        for (int i = 0; i < 60 && !hints.IsShown(); ++i) Step(1);
    };
    rest();
    ASSERT_TRUE(hints.IsShown()) << "the pointer's rest shows no bubble";

    game->OpenTechTreeDialog();
    ASSERT_TRUE(game->techTreeDialog);
    Step(2);
    EXPECT_FALSE(hints.IsShown()) << "the bubble stays over the chart";
    EXPECT_FALSE(testsupport::IsShown(hints.GetHintObject()));
    game->techTreeDialog->RequestClose();
    for (int i = 0; i < 120 && game->techTreeDialog; ++i) Step(1);
    ASSERT_FALSE(game->techTreeDialog);
    // Past the bubble's delay, with the pointer where the chart's close
    // button was: the panel's button is no longer hovered.
    Step(40);
    EXPECT_FALSE(hints.IsShown()) << "the bubble comes back with the chart gone";
    TechTreeDialog::ReleaseSharedLayout();

    // Back on the button, told to the panel's hints themselves.
    hints.OnPointer(IEngine::MOUSE_MOVE, at.x, at.y);
    for (int i = 0; i < 60 && !hints.IsShown(); ++i) Step(1);
    ASSERT_TRUE(hints.IsShown());
    Dialog over(false, "mess_warning");
    over.Open();
    // Over the hovered button; the game steps its own dialogs, this one is
    // laid out by hand.
    engLayout* cover = over.GetLayout();
    ASSERT_NE(cover, nullptr);
    cover->SetPosition(vec2<float>(static_cast<float>(at.x), static_cast<float>(at.y)) - cover->GetSize() * 0.5f);
    over.Update(0.0f);
    Step(2);
    EXPECT_FALSE(hints.IsShown()) << "the bubble shows through the dialog over it";
    over.Hide();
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
    {
        const std::vector<std::string> faults = testsupport::CheckInsideFrame(layout, "diary", "hittest");
        EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    }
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
    // The chart's columns scroll behind its window.
    const std::vector<testsupport::Clip> window = {{TechTreeDialog::container, chart.clip}};
    {
        const std::vector<std::string> faults = testsupport::CheckInsideFrame(layout, "technology chart", "frame", window);
        EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    }

    chart.ScrollTo(1.0f);
    Step(2);
    Snap("tech_chart_end");
    ExpectReadsRight(layout, "technology chart, scrolled");
    {
        const std::vector<std::string> faults =
            testsupport::CheckInsideFrame(layout, "technology chart, scrolled", "frame", window);
        EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    }
    const gametest::PixelRegion cut = RegionOf(layout->FindObject("cut"));
    ASSERT_FALSE(cut.Empty());
    int right = 0;
    for (engLayoutObject* box : TechTreeDialog::boxes) right = std::max(right, RegionOf(box).x1);
    EXPECT_GT(right, cut.x1 - 200) << "the chart did not move to its end";
    EXPECT_LE(right, cut.x1) << "the last column stays under the frame's edge";
}

// The options over a game in play: titled, every row captioned, the window
// read as a window, everything inside the frame.
TEST_F(ScreenCheckInPlay, TheOptionsReadRightInsideTheirFrame) {
    StartInPlay();
    engLayout* layout = OpenOptions();
    ASSERT_NE(layout, nullptr);
    Snap("options");
    ExpectReadsRight(layout, "options");
    ExpectInsideFrame(layout, "options");
    auto* title = dynamic_cast<engLayoutText*>(layout->FindObject("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(testsupport::DrawnText(*title), L"Options");
    EXPECT_EQ(game->optionsDialog->fullscreen, !app->IsWindowed());
}

// A new game shows the minimap. Its picture stands inside its border, and
// neither covers a button of the panel nor the middle of the view, where the
// game opens on the colony.
TEST_F(ScreenCheckInPlay, TheMinimapStaysInItsBorderClearOfThePanelsButtons) {
    StartInPlay();
    MiniMap& map = *MiniMap::Instance();
    ASSERT_TRUE(map.shown) << "the minimap starts hidden";
    Step(2);
    Snap("minimap");
    engLayout* panel = game->hud->GetLayout();
    engLayoutObject* border = panel->FindObject("minimap_border");
    engLayoutObject* minimap = panel->FindObject("minimap");
    ASSERT_NE(border, nullptr);
    ASSERT_TRUE(testsupport::IsShown(border));
    ASSERT_GT(map.width, 0.0f);
    const FloatRect picture{map.left, map.top, map.width, map.height};
    const FloatRect frame = testsupport::BoxOf(*border);
    EXPECT_TRUE(testsupport::Inside(picture, frame))
        << "the picture " << testsupport::BoxText(picture) << " is out of its border " << testsupport::BoxText(frame);
    std::vector<std::string> faults;
    testsupport::CheckClearOfButtons(picture, "the minimap's picture", panel, "the panel", faults, minimap);
    testsupport::CheckClearOfButtons(frame, "the minimap's border", panel, "the panel", faults, minimap);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    const FloatRect middle{screenW / 4, screenH / 4, screenW / 2, screenH / 2};
    EXPECT_FALSE(testsupport::Overlap(frame, middle))
        << "the minimap " << testsupport::BoxText(frame) << " covers the view's middle " << testsupport::BoxText(middle);
    EXPECT_TRUE(testsupport::Inside(frame, FloatRect{0.0f, 0.0f, screenW, screenH})) << testsupport::BoxText(frame);
    if (engLayoutObject* events = panel->FindObject("events")) {
        EXPECT_FALSE(testsupport::Overlap(frame, testsupport::BoxOf(*events)))
            << "the minimap lies over the events' column " << testsupport::BoxText(testsupport::BoxOf(*events));
    }
    ExpectReadsRight(panel, "panel with the minimap");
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

// The frame checks find what they are for on the shipped options moved as a
// careless edit would: a button pushed out of the frame, and the dialog's
// frame laid over the panel's buttons.
TEST_F(ScreenCheckInPlay, TheCheckFindsAWidgetOutOfItsFrameAndOneOverAnotherScreensButtons) {
    StartInPlay();
    engLayout* layout = OpenOptions();
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(testsupport::CheckInsideFrame(layout, "options").empty());

    engLayoutObject* ok = layout->FindObject("ok");
    ASSERT_NE(ok, nullptr);
    const vec2<float> was = ok->GetPosition();
    ok->SetPosition(was + vec2<float>(0.0f, 80.0f));
    layout->Update(0.0f);
    std::vector<std::string> faults = testsupport::CheckInsideFrame(layout, "options");
    ASSERT_FALSE(faults.empty());
    for (const std::string& f : faults) EXPECT_NE(f.find("reaches out of its frame"), std::string::npos) << f;
    EXPECT_NE(testsupport::Lines(faults).find("\"ok\""), std::string::npos) << testsupport::Lines(faults);
    ok->SetPosition(was);
    layout->Update(0.0f);

    engLayout* panel = game->hud->GetLayout();
    engLayoutObject* button = panel->FindObject("inventory");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(testsupport::IsShown(button));
    faults.clear();
    testsupport::CheckClearOfButtons(testsupport::BoxOf(*layout->FindObject("frame")), "the options' frame", panel,
                                     "the panel", faults);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    const FloatRect over = testsupport::BoxOf(*button);
    testsupport::CheckClearOfButtons(FloatRect{over.x + 4.0f, over.y + 4.0f, 40.0f, 40.0f}, "a box", panel, "the panel",
                                     faults);
    ASSERT_EQ(faults.size(), 1u) << testsupport::Lines(faults);
    EXPECT_NE(faults[0].find("lies over the panel's button \"inventory\""), std::string::npos) << faults[0];
}

// The world editor as the program starts it over the shipped archives: its
// level list, its panel, and the dialogs its commands open.
class ScreenCheckEditor : public pixeltest::ShippedEditorPixelTest {
protected:
    // A few frames of the editor, the last one drawn and kept for the
    // gallery; then the dialog is read.
    void Expect(Dialog* dialog, const std::string& screen) {
        ASSERT_NE(dialog, nullptr) << screen;
        for (int i = 0; i < 40; ++i) editor->Update(1.0f / 60.0f);
        Frame([this] { editor->Draw(); });
        testsupport::WriteGalleryFrame(screen, pixels, width, height);
        ASSERT_TRUE(dialog->IsShown()) << screen;
        std::vector<std::string> faults = testsupport::CheckScreen(dialog->GetLayout(), screen);
        const std::vector<std::string> outside = testsupport::CheckInsideFrame(dialog->GetLayout(), screen);
        faults.insert(faults.end(), outside.begin(), outside.end());
        EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    }
    int Answer(const char* name) const { return static_cast<int>(HashStringBase<32>(name).hash); }
};

TEST_F(ScreenCheckEditor, ThePanelAndEveryDialogReadRightInsideTheirFrames) {
    ASSERT_EQ(editor->state, WorldEditor::STATE_LEVEL_LIST);
    Expect(editor->levelList.Get(), "editor_level_list");
    editor->OnDialogResult(Answer("cancel"));
    ASSERT_EQ(editor->state, WorldEditor::STATE_EDITING);
    for (int i = 0; i < 10; ++i) editor->Update(1.0f / 60.0f);
    Frame([this] { editor->Draw(); });
    testsupport::WriteGalleryFrame("editor", pixels, width, height);
    const std::vector<std::string> panel = testsupport::CheckScreen(editor->editorPanel.Get(), "editor panel");
    EXPECT_TRUE(panel.empty()) << testsupport::Lines(panel);

    // The game's own rooms: every row has its name.
    editor->RunCommand("load_block");
    Expect(editor->levelList.Get(), "editor_rooms");
    editor->OnDialogResult(Answer("cancel"));

    editor->RunCommand("change_size");
    Expect(editor->worldSizeDialog.Get(), "editor_world_size");
    editor->OnDialogResult(Answer("cancel"));

    editor->RunCommand("save");
    Expect(editor->fileNameDialog.Get(), "editor_file_name");
    editor->OnDialogResult(Answer("cancel"));

    editor->RunCommand("properties");
    Expect(editor->propertiesDialog.Get(), "editor_properties");
}

}  // namespace
