// The editor's picture headless: which texts it writes where, in which font
// and at which scale, by state; and the editor panel's buttons laid out in
// the screen's bottom corners where a click runs their command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShippedDialogFixture.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "framework/core/AppContext.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/HashStringBase.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Render.h"
#include "tools/WorldEditor.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace fs = std::filesystem;
using testsupport::Narrow;

namespace {

// What a layout text shows: its runs joined.
std::wstring Shown(engLayoutObject* object) {
    auto* text = dynamic_cast<engLayoutText*>(object);
    // The cast gives null both for a missing object and for one that is not a text, so the result
    // is then an empty string and the caller's comparison fails instead of crashing.
    std::wstring shown;
    if (text)
        for (const engLayoutText::Run& run : text->GetRuns()) shown += run.text;
    return shown;
}

// One draw call as TextLog saw it. The font is the id given to the recording font, and a plain
// Draw counts as scale 1.
struct DrawnText {
    int font = 0;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    std::wstring text;
};

// Keeps every text it is asked to draw, in one list shared by the fonts.
class TextLog : public engFont {
public:
    // The list is borrowed, not owned. Both fonts append to the same one, so its order is the
    // order of the draw calls across the fonts.
    TextLog(int id_, std::vector<DrawnText>* out_) : id(id_), out(out_) {}
    // Reports success without reading anything, so the font needs no font file.
    bool Load() override { return true; }
    bool Draw(const vec2<float>& pos, const wchar_t* text) override { return Keep(pos, text, 1.0f); }
    bool Draw(const vec2<float>& pos, const char* text) override { return Keep(pos, Wide(text), 1.0f); }
    // The unnamed float is not recorded and just the x part of the scale is kept, so a test cannot
    // see a change in either the float or scale.y.
    bool DrawTransformed(const vec2<float>& pos, const wchar_t* text, float, const vec2<float>& scale) override {
        return Keep(pos, text, scale.x);
    }
    bool DrawTransformed(const vec2<float>& pos, const char* text, float, const vec2<float>& scale) override {
        return Keep(pos, Wide(text), scale.x);
    }

private:
    // Widens char by char without decoding, which is right for ASCII texts. The text must not be
    // null, since its length is taken first.
    static std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }
    bool Keep(const vec2<float>& pos, const std::wstring& text, float scale) {
        out->push_back(DrawnText{id, pos.x, pos.y, scale, text});
        // Answers true so that the caller takes the text as drawn.
        return true;
    }
    int id;
    std::vector<DrawnText>* out;
};

// Starts a real editor on its first level and compares what it draws and lays out. Tests that look
// at texts call RecordTexts first and then Drawn, while tests that look at the panel call Frames
// first.
class WorldEditorDrawTest : public dialogtest::ShippedDialogTest {
protected:
    WorldEditorDrawTest() {
        // The settings choose the screen before the editor lays out on it.
        GameSettings::Instance();
        editor = new WorldEditor();
        // Cleared before Init, so that the editor does not start on the state an earlier test left
        // in these shared instances.
        Render::ClearInstance();
        Water::ClearInstance();
        // An existing folder is no error here. The save test writes its level into this one.
        fs::create_directories(Narrow(FileSystemHelper::Instance()->GetUserFolder() + L"levels"));
        editor->Init();
        // The first level: the list left by its cancel answer.
        editor->OnDialogResult(static_cast<int>(HashStringBase<32>("cancel").hash));
        // Expected positions are computed from the real screen size, so the tests do not depend on
        // one resolution.
        screenW = static_cast<float>(g_AppContext->GetScreenSize()[0]);
        screenH = static_cast<float>(g_AppContext->GetScreenSize()[1]);
    }
    ~WorldEditorDrawTest() override {
        // Shift lives in a shared input object, so a test that left it held would change the next
        // one.
        engInput::Instance()->shift = 0;
        // The editor goes first, while the shared objects it was working with still exist.
        editor.Reset();
        GameSettings::ClearInstance();
        Water::ClearInstance();
        Render::ClearInstance();
        Config::ClearInstance();
    }
    // Two recording fonts first in the registry, which owns them.
    void RecordTexts() {
        // Each insert goes to the front, so font 1 is added before font 0 and both ids end up
        // equal to their index. Fonts already registered move up by two places.
        std::vector<engFont*>& fonts = FontRegistry::Instance()->fonts;
        fonts.insert(fonts.begin(), new TextLog(1, &texts));
        fonts.insert(fonts.begin(), new TextLog(0, &texts));
    }
    // Editor frames until the panel has answered every queued event (one a
    // frame; its objects announce themselves once when loaded).
    void Frames() {
        // The bound keeps a panel that queues events without end from hanging the test: 400 frames
        // of 0.016 s are 6.4 s of editor time. The count is read after the update, so at least one
        // frame runs.
        for (int frame = 0; frame < 400; ++frame) {
            editor->Update(0.016f);
            editor->Draw();
            if (editor->editorPanel->GetEventCount() == 0) return;
        }
        ADD_FAILURE() << "the panel's events are not answered";
    }
    // Clears the log first, so the result holds the texts of a single frame. It is returned as a
    // copy, which a later call does not change.
    std::vector<DrawnText> Drawn() {
        texts.clear();
        editor->Draw();
        return texts;
    }
    static std::vector<DrawnText> Help(bool shown) {
        if (!shown) return {{0, 10, 30, 1, L"Press H to show/hide help."}};
        return {{0, 10, 30, 1, L"Press 1 or 2 to switch Foreground or Background block."},
                {0, 10, 45, 1, L"Right mouse button erase block."},
                {0, 10, 60, 1, L"Press Ctrl+C to crop empty blocks."},
                {0, 10, 75, 1, L"Press Ctrl+A to center blocks."},
                {0, 10, 90, 1, L"Press Ctrl+Z to undo."},
                {0, 10, 105, 1, L"Press W,S,A,D to scroll level."},
                {0, 10, 120, 1, L"Press hold Shift key to edit segments."}};
    }
    // The title is in font 1 at half scale, measured from the right edge: on a screen 1024 wide it
    // starts at x = 574.
    DrawnText Title(const std::wstring& text) const { return {1, screenW - 450.0f, 15.0f, 0.5f, text}; }
    static void ExpectTexts(const std::vector<DrawnText>& got, const std::vector<DrawnText>& want,
                            const std::string& label) {
        // A differing count ends this helper before the loop can index past the shorter list. The
        // comparison goes by index, so the drawing order is checked too.
        ASSERT_EQ(got.size(), want.size()) << label;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].text, want[i].text) << label << " #" << i;
            EXPECT_EQ(got[i].font, want[i].font) << label << " #" << i;
            EXPECT_FLOAT_EQ(got[i].x, want[i].x) << label << " #" << i;
            EXPECT_FLOAT_EQ(got[i].y, want[i].y) << label << " #" << i;
            EXPECT_FLOAT_EQ(got[i].scale, want[i].scale) << label << " #" << i;
        }
    }

    Ref<WorldEditor> editor;
    std::vector<DrawnText> texts;
    float screenW = 0.0f;
    float screenH = 0.0f;
};

TEST_F(WorldEditorDrawTest, TheTextsFollowTheHelpTheOpenGroupAndThePreview) {
    RecordTexts();
    // The name holds a percent sign and a digit on purpose: the titles below expect it unchanged,
    // so it must not be treated as a format pattern.
    editor->levelName = L"cave_%1";
    ASSERT_FALSE(editor->rootBrushes.empty());
    struct Case {
        const char* label;
        bool help;
        bool groupOpen;
        bool preview;
        bool helpLines;
        std::wstring title;
    };
    // An open group hides both the help and the title. A preview hides the help but keeps the
    // title with its suffix, and it wins over an open group.
    const std::vector<Case> cases = {
        {"help hidden", false, false, false, true, L"cave_%1"},
        {"help shown", true, false, false, true, L"cave_%1"},
        {"group open", true, true, false, false, L""},
        {"group open, help hidden", false, true, false, false, L""},
        {"preview", true, false, true, false, L"cave_%1: Preview"},
        {"preview with a group open", false, true, true, false, L"cave_%1: Preview"},
    };
    for (const Case& c : cases) {
        // One editor serves all the cases, so help, group and preview are set again in every round
        // and nothing leaks from the case before.
        editor->helpShown = c.help ? 1 : 0;
        editor->rootBrushes[1]->open = c.groupOpen ? 1 : 0;
        if (c.preview)
            editor->previewWorld = editor->editWorld;
        else
            editor->previewWorld.Reset();
        std::vector<DrawnText> want;
        // The help goes before the title because the texts are compared in drawing order.
        if (c.helpLines) want = Help(c.help);
        if (!c.title.empty()) want.push_back(Title(c.title));
        ExpectTexts(Drawn(), want, c.label);
    }
    editor->previewWorld.Reset();
}

TEST_F(WorldEditorDrawTest, ARefusedSaveIsShownUnderTheLevelNameUntilAGoodOne) {
    RecordTexts();
    editor->levelName = L"empty";
    // The level has no blocks yet, which is why the save is refused and a status message is left
    // behind.
    EXPECT_FALSE(editor->SaveLevel(FileSystemHelper::Instance()->GetUserFolder() + L"levels/"));
    ASSERT_FALSE(editor->statusMessage.empty());
    std::vector<DrawnText> got = Drawn();
    // The three texts are the help hint, the level name and the status message, in that order.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].text, L"empty");
    EXPECT_EQ(got[2].text, editor->statusMessage);
    EXPECT_FLOAT_EQ(got[2].x, screenW - 450.0f);
    EXPECT_GT(got[2].y, got[1].y);
    EXPECT_FLOAT_EQ(got[2].scale, 0.5f);

    // With a block in the foreground and another in the background the level is no longer empty,
    // so the same save succeeds and the message line disappears.
    editor->editWorld->SetBlock(3, 3, editor->editWorld->FindBlockTypeIndex(HashStringBase<32>("dirt")), false);
    editor->editWorld->SetBackBlock(3, 4, editor->editWorld->FindBlockTypeIndex(HashStringBase<32>("dirt")));
    EXPECT_TRUE(editor->SaveLevel(FileSystemHelper::Instance()->GetUserFolder() + L"levels/"));
    got = Drawn();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].text, L"empty");
}

TEST_F(WorldEditorDrawTest, TheFileDialogStatesDrawNoWorldTexts) {
    RecordTexts();
    for (const int state : {WorldEditor::STATE_LEVEL_LIST, WorldEditor::STATE_WORLD_SIZE, WorldEditor::STATE_FILE_NAME}) {
        // The state is set directly and no dialog is opened, so this checks the choice that
        // drawing makes from the state alone.
        editor->state = state;
        for (const DrawnText& text : Drawn()) {
            EXPECT_NE(text.text, L"Press H to show/hide help.") << state;
            EXPECT_NE(text.text, editor->levelName) << state;
        }
    }
    editor->state = WorldEditor::STATE_PROPERTIES;
    const std::vector<DrawnText> under = Drawn();
    // The count is a lower bound, since the dialog may add texts of its own. The world's texts
    // come first, so the hint is at index 0.
    ASSERT_GE(under.size(), 2u);
    EXPECT_EQ(under[0].text, L"Press H to show/hide help.");
}

TEST_F(WorldEditorDrawTest, TheCommandButtonsStandInTheBottomCornersAndAClickRunsTheirCommand) {
    // The panel has to load and answer its queued events before positions and labels can be read.
    Frames();
    struct Corner {
        const char* name;
        bool left;
        std::wstring label;
    };
    const std::vector<Corner> buttons = {
        {"save", true, L"Save"},          {"load", true, L"Load"},
        {"save_block", true, L"Save block"}, {"load_block", true, L"Load block"},
        {"change_size", false, L"Size"},  {"properties", false, L"Properties"},
        {"preview", false, L"Preview"},   {"fill_dirt", false, L"Fill dirt"}};
    for (const Corner& b : buttons) {
        engLayoutObject* button = editor->editorPanel->FindObject(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        const vec2<float> at = button->GetWorldPosition();
        EXPECT_GT(at.y, screenH - 120.0f) << b.name;
        EXPECT_LT(at.y, screenH) << b.name;
        if (b.left) {
            EXPECT_LT(at.x, 340.0f) << b.name;
        } else {
            EXPECT_GT(at.x, screenW - 340.0f) << b.name;
        }
        EXPECT_GT(at.x, 0.0f) << b.name;
        EXPECT_LT(at.x, screenW) << b.name;
        // A button's caption is a separate object named after it, for example save and save_label.
        EXPECT_EQ(Shown(editor->editorPanel->FindObject((std::string(b.name) + "_label").c_str())), b.label)
            << b.name;
    }
    for (const char* hidden : {"put", "import_cancel"}) {
        engLayoutObject* object = editor->editorPanel->FindObject(hidden);
        // Checked first, so that a renamed object fails as missing and does not crash the
        // visibility check.
        ASSERT_NE(object, nullptr) << hidden;
        EXPECT_FALSE(object->IsVisibleInTree()) << hidden;
    }

    World& w = *editor->editWorld;
    const int dirt = w.FindBlockTypeIndex(HashStringBase<32>("dirt"));
    ASSERT_GE(dirt, 0);
    // A negative index means an empty cell. Without this check the dirt found at the end could
    // have been there before the click.
    ASSERT_LT(w.GetBlockIndexAt(0, 0), 0);
    const vec2<int> at = vec2<int>::FromRounded(editor->editorPanel->FindObject("fill_dirt")->GetWorldPosition());
    // Moves onto the button, presses and releases, as a mouse would. The shared pointer position
    // is set to the same pixel, so both sources agree.
    for (const int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
        engInput::Instance()->pointer = at;
        editor->editorPanel->OnPointer(kind, at);
    }
    // The click leaves an event in the panel's queue, and the fill runs when a later frame answers
    // it.
    Frames();
    EXPECT_EQ(w.GetBlockIndexAt(0, 0), dirt);
    // Cells (0, 0) and (29, 29) are opposite corners of the 30 x 30 level, so the fill reached
    // both ends.
    EXPECT_EQ(w.GetBlockIndexAt(29, 29), dirt);
}

TEST_F(WorldEditorDrawTest, ThePaletteGroupsShowTheirIconsAndNames) {
    // Guards the indexing below, which reads one group for each of the four names.
    ASSERT_EQ(editor->rootBrushes.size(), 4u);
    Frames();
    // Compared letter for letter with the labels and in palette order, so the spelling here has to
    // match the data.
    const std::vector<std::wstring> names = {L"Minning", L"Construct", L"Furniture", L"Items"};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Shown(editor->rootBrushes[i]->layout->FindObject("Desc")), names[i]) << i;
    for (const Ref<Brush>& group : editor->rootBrushes) {
        const SharedRef<engSprite> sprite = group->GetSprite();
        ASSERT_TRUE(sprite.IsValid()) << group->imageName;
        EXPECT_NE(sprite->GetImage(), nullptr) << group->imageName;
        // A find result of 0 means that the path starts with this folder, not merely that it
        // contains it.
        EXPECT_EQ(group->imageName.find("gfx/ui/icons/"), 0u) << group->imageName;
    }
}

}  // namespace
