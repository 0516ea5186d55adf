// The level editor as a content developer uses it, over the shipped data
// and the real engine with a temporary user folder: a fresh user's first
// save, a failed write, a save and load through the dialogs' own answers,
// and the editor running inside the application for a few hundred frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ButtonIds.h"
#include "LayoutProbes.h"
#include "ShippedDialogFixture.h"
#include "app/TolvaneApp.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "data/Config.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Render.h"
#include "tools/WorldEditor.h"
#include "ui/FileNameDialog.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace editorsessiontest {

namespace fs = std::filesystem;
using testsupport::Narrow;

// Turns an answer's name into the int that OnDialogResult takes: the 32-bit hash of the text,
// cast. The dialogs' buttons are told apart by such hashes, so the name must be spelt exactly as
// the editor hashes it.
int Answer(const char* name) { return static_cast<int>(HashStringBase<32>(name).hash); }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and not an error, so a caller that compares two reads must first check that one of them
// is not empty.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a saved level must bring back.
struct LevelSnapshot {
    int width = 0;
    int height = 0;
    std::vector<int> foreground;
    std::vector<int> background;
    std::vector<SegmentRecord> segments;
    // -1 stands for a property the level does not have. It is also the fallback handed to GetInt,
    // so a lost property differs from one saved as 0 or false.
    int ready = -1;
    int radius = -1;
    // The number of all properties, which shows a lost or added one that is not looked up by name
    // here.
    size_t properties = 0;

    // Copies everything by value, so the snapshot stays as it was when the same world is later
    // emptied or loaded over. Of each cell it takes just the two block indices; shape, picture and
    // water are not part of the comparison.
    static LevelSnapshot Of(const World& world) {
        LevelSnapshot s;
        s.width = world.width;
        s.height = world.height;
        for (const WorldCell& cell : world.cells) {
            s.foreground.push_back(cell.fg);
            s.background.push_back(cell.bg);
        }
        s.segments = world.segments;
        s.ready = world.levelProperties.Get(HashStringBase<32>("ready")).GetInt(-1);
        s.radius = world.levelProperties.Get(HashStringBase<32>("radius")).GetInt(-1);
        s.properties = world.levelProperties.values.size();
        return s;
    }
};

void ExpectSameLevel(const LevelSnapshot& saved, const LevelSnapshot& loaded) {
    EXPECT_EQ(loaded.width, saved.width);
    EXPECT_EQ(loaded.height, saved.height);
    EXPECT_EQ(loaded.foreground, saved.foreground);
    EXPECT_EQ(loaded.background, saved.background);
    // Fatal because the loop indexes both lists by the saved count. On a mismatch this function
    // returns here and the property checks below are skipped, while the calling test goes on.
    ASSERT_EQ(loaded.segments.size(), saved.segments.size());
    for (size_t i = 0; i < saved.segments.size(); ++i) {
        const SegmentRecord& a = saved.segments[i];
        const SegmentRecord& b = loaded.segments[i];
        EXPECT_EQ(b.min, a.min) << "segment " << i;
        EXPECT_EQ(b.max, a.max) << "segment " << i;
        EXPECT_EQ(b.first, a.first) << "segment " << i;
        EXPECT_EQ(b.second, a.second) << "segment " << i;
        EXPECT_EQ(b.number, a.number) << "segment " << i;
    }
    EXPECT_EQ(loaded.ready, saved.ready);
    EXPECT_EQ(loaded.radius, saved.radius);
    EXPECT_EQ(loaded.properties, saved.properties);
}

// The editor started as the application starts it, on a user folder that
// has no "levels" folder yet.
class EditorSessionTest : public dialogtest::ShippedDialogTest {
protected:
    // The singletons and the remembered list page outlive a test, so they are reset before Init,
    // which must start from fresh ones. The base fixture is already built at this point, so the
    // user folder is known.
    EditorSessionTest() {
        Render::ClearInstance();
        Water::ClearInstance();
        SelectLevelDialog::rememberedPage = 0;
        userLevels = FileSystemHelper::Instance()->GetUserFolder() + L"levels";
        editor = new WorldEditor();
        editor->Init();
    }
    // The editor goes first, while the singletons it worked with still exist; then they are
    // cleared so that the next test inherits nothing. The base fixture is torn down after this
    // body.
    ~EditorSessionTest() override {
        editor.Reset();
        Water::ClearInstance();
        Render::ClearInstance();
        Config::ClearInstance();
        SelectLevelDialog::rememberedPage = 0;
    }

    // The tests rely on the editor keeping one World object for its whole life: NewLevel refills
    // that object, so a reference taken before it stays good.
    World& W() { return *editor->editWorld; }
    std::string Levels() const { return Narrow(userLevels); }
    // The editor's frames until it is editing again, at most 20.
    void FramesUntilEditing() {
        // The limit keeps a stuck editor from hanging the test. Running out of frames is not
        // reported here, so callers check the state or the level themselves.
        for (int frame = 0; frame < 20 && editor->state != WorldEditor::STATE_EDITING; ++frame)
            editor->Update(1.0f / 60.0f);
    }
    // A click on the editor panel's object, taken by the next frame.
    void PanelClick(const char* name) {
        // The panel answers one event a frame; what its loading queued goes first.
        for (int frame = 0; frame < 200 && editor->editorPanel->GetEventCount() > 0; ++frame)
            editor->Update(1.0f / 60.0f);
        // The event carries the object's name and the text "click", as a real click on the panel
        // would. With the queue drained above, it is at the front and the single Update below
        // takes it.
        editor->editorPanel->PostEvent(nullptr, engLayoutRequest::KIND_EVENT, name,
                                       TaggedValue::FromString("click"));
        editor->Update(1.0f / 60.0f);
    }
    // "save" on the panel, the name given in the file-name dialog, Enter.
    void SaveAs(const std::wstring& name) {
        // An ASSERT in this helper leaves the helper and not the test, so the test's own checks
        // still run after a failure. The name may come with or without its extension: "first" is
        // saved as first.map and "room.map" stays as it is.
        PanelClick("save");
        ASSERT_EQ(editor->state, WorldEditor::STATE_FILE_NAME);
        editor->fileNameDialog->SetName(name);
        PressKey(buttonid::ENTER);
        FramesUntilEditing();
        ASSERT_EQ(editor->state, WorldEditor::STATE_EDITING);
    }
    // A block type that is neither dirt nor a kind of dirt.
    int Rock() {
        // Takes the first type in table order that has no parent and is not dirt, stepping over
        // empty table entries. The result is -1 if there is none. Dirt is avoided because cells
        // filled with it on both layers do not count as used when the level is cropped.
        const int dirt = W().FindBlockTypeIndex(HashStringBase<32>("dirt"));
        for (BlockType* type : W().blockTypes)
            if (type && type->index != dirt && type->parentIndex < 0) return type->index;
        return -1;
    }
    // The first list leaves by its own "cancel" button: the 30 x 30 level.
    void CancelTheList() {
        ASSERT_TRUE(editor->levelList->IsShown());
        // The list's first frame lays it out where the pointer finds it.
        editor->Update(0.25f);
        const vec2<int> at = testsupport::Centre(editor->levelList->GetLayout()->FindObject("cancel"));
        Click(at);
        FramesUntilEditing();
        // The editor's world had another size before the cancel, so a width of 30 shows that the
        // click reached the button and the new level was made.
        ASSERT_EQ(W().width, 30);
    }

    Ref<WorldEditor> editor;
    std::wstring userLevels;
};

TEST_F(EditorSessionTest, AFreshUsersFirstSaveMakesTheLevelsFolder) {
    CancelTheList();
    const int rock = Rock();
    ASSERT_GE(rock, 0);
    W().SetBlock(10, 12, rock, false);
    W().SetBackBlock(11, 12, rock);
    // Checked right before the save, so that the folder found afterwards can only have been made
    // by the save.
    ASSERT_FALSE(fs::exists(Levels())) << "the user folder should start without levels";

    SaveAs(L"first");
    EXPECT_EQ(editor->levelName, L"first.map");
    EXPECT_TRUE(editor->statusMessage.empty()) << Narrow(editor->statusMessage);
    ASSERT_TRUE(fs::is_directory(Levels()));
    ASSERT_TRUE(fs::exists(Levels() + "/first.map"));
    EXPECT_FALSE(fs::exists(Levels() + "/first.map.tmp"));
    // Cropped to the two used cells and their border.
    EXPECT_EQ(W().width, 8);
    // The used area is 2 x 1 cells, (10, 12) to (11, 12), and the crop keeps three empty cells on
    // each side: 2 + 3 + 3 = 8 wide and 1 + 3 + 3 = 7 high.
    EXPECT_EQ(W().height, 7);
}

TEST_F(EditorSessionTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    CancelTheList();
    const int rock = Rock();
    W().SetBlock(5, 5, rock, false);
    SaveAs(L"room");
    const std::string path = Levels() + "/room.map";
    const std::string before = FileBytes(path);
    // Without this, a first save that wrote nothing would let the later comparison pass on two
    // empty strings.
    ASSERT_FALSE(before.empty());

    // The writer's temporary file cannot be made where a folder stands.
    fs::create_directories(path + ".tmp");
    // The level has to differ from the saved one, or an unchanged file would prove nothing. The
    // first save cropped it to 7 x 7 and moved the block from (5, 5) to (3, 3), so the new block
    // is the one at (3, 4).
    W().SetBlock(3, 3, rock, false);
    W().SetBlock(3, 4, rock, false);
    SaveAs(L"room.map");
    EXPECT_EQ(editor->statusMessage, L"save failed");
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_GE(log->CountContaining(L"failed"), 1u);

    // With the folder gone the same level saves under the same name, which shows that the failure
    // left the editor able to retry and that success clears the message.
    fs::remove_all(path + ".tmp");
    SaveAs(L"room.map");
    EXPECT_TRUE(editor->statusMessage.empty()) << Narrow(editor->statusMessage);
    EXPECT_NE(FileBytes(path), before);
}

TEST_F(EditorSessionTest, ALevelSavedThroughTheNameDialogLoadsBackFromTheListEqual) {
    CancelTheList();
    const int rock = Rock();
    const int dirt = W().FindBlockTypeIndex(HashStringBase<32>("dirt"));
    ASSERT_GE(rock, 0);
    ASSERT_GE(dirt, 0);
    // The blocks cover the combinations a file must keep apart: front alone, back alone, and one
    // cell with different types on its two layers.
    for (int x = 6; x < 20; ++x) W().SetBlock(x, 15, rock, false);
    for (int y = 8; y < 15; ++y) W().SetBackBlock(8, y, dirt);
    W().SetBlock(18, 9, dirt, false);
    W().SetBackBlock(18, 9, rock);
    SegmentRecord segment;
    segment.min = vec2<int>(6, 8);
    segment.max = vec2<int>(12, 15);
    segment.first = 1;
    segment.second = 3;
    segment.number = 2;
    W().segments.push_back(segment);
    W().levelProperties.Set(HashStringBase<32>("ready").hash, EntityMessage::FromBool(true));
    W().levelProperties.Set(HashStringBase<32>("radius").hash, EntityMessage::FromInt(12));

    SaveAs(L"hall");
    ASSERT_TRUE(editor->statusMessage.empty()) << Narrow(editor->statusMessage);
    const LevelSnapshot saved = LevelSnapshot::Of(W());
    // The segment moved with its cells when the save cropped the level.
    ASSERT_EQ(saved.segments.size(), 1u);
    // The used cells begin at (6, 8) and the crop puts them at (3, 3), a shift of 3 in x and 5 in
    // y. The segment's corner at (6, 8) has to make the same move to (3, 3).
    EXPECT_EQ(saved.segments[0].min, vec2<int>(3, 3));

    // Wipes the level and its name, so that whatever matches the snapshot later must have come
    // from the file.
    editor->NewLevel(40, 40);
    editor->levelName = L"other";
    PanelClick("load");
    ASSERT_EQ(editor->state, WorldEditor::STATE_LEVEL_LIST);
    ASSERT_TRUE(editor->levelList->IsShown());
    // The list needs a frame to lay out its rows before a row's centre can be clicked.
    editor->Update(0.25f);
    const std::vector<LevelListEntry>& entries = editor->levelList->entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"hall.map");
    EXPECT_TRUE(entries[0].ready);
    engLayoutObject* row = editor->levelList->GetLayout()->FindObject("list")->GetChild(0);
    ASSERT_NE(row, nullptr);
    Click(testsupport::Centre(row));
    FramesUntilEditing();
    ASSERT_EQ(editor->state, WorldEditor::STATE_EDITING);
    EXPECT_EQ(editor->levelName, L"hall.map");
    ExpectSameLevel(saved, LevelSnapshot::Of(W()));
}

// Runs the same fill twice from the same start, once cell by cell through SetBackBlock and
// SetBlock and once through FillDirt, then compares the cells and the used area. The cell-by-cell
// result is the reference, so a change to how blocks take their shape must reach both paths.
TEST_F(EditorSessionTest, FillDirtLeavesTheLayersAndShapesOfFillingThemOneByOne) {
    CancelTheList();
    World& world = W();
    const int dirt = world.FindBlockTypeIndex(HashStringBase<32>("dirt"));
    int front = -1;  // a type that shapes its neighbours
    for (BlockType* type : world.blockTypes)
        if (type && type->drawLayer > DRAW_LAYER_FRONT && type->index != dirt) front = type->index;
    ASSERT_GE(dirt, 0);
    ASSERT_GE(front, 0);
    struct Case {
        const char* what;
        int width;
        int height;
    };
    // The narrow sizes have cells without neighbours above and below or to the left and right,
    // where a fill that handles the edges apart from the inside could go wrong.
    for (const Case& c : {Case{"wide", 23, 9}, Case{"one row", 17, 1}, Case{"one column", 1, 6}, Case{"square", 30, 30}}) {
        SCOPED_TRACE(c.what);
        editor->NewLevel(c.width, c.height);
        // Blocks on the edges and inside, in front and behind.
        for (int i = 0; i < c.width * c.height; i += 7) world.SetBlock(i % c.width, i / c.width, front, false);
        // The index i walks the cells row by row: at width 23, i = 25 is x = 2, y = 1. The steps
        // of 7 and 11 also meet, for instance at i = 14, which gets a block on both layers.
        for (int i = 3; i < c.width * c.height; i += 11) world.SetBackBlock(i % c.width, i / c.width, front);
        const std::vector<WorldCell> start = world.cells;
        const vec2<int> startLow = world.usedArea[0];
        const vec2<int> startHigh = world.usedArea[1];

        SeedRandom(77u);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const WorldCell& cell = *world.CellAt(x, y);
                // A cell with a block on either layer is left alone, the same rule FillDirt must
                // follow.
                if (cell.fg >= 0 || cell.bg >= 0) continue;
                world.SetBackBlock(x, y, dirt);
                world.SetBlock(x, y, dirt, true);
            }
        const std::vector<WorldCell> oneByOne = world.cells;
        const vec2<int> usedLow = world.usedArea[0];
        const vec2<int> usedHigh = world.usedArea[1];

        // The used area has to go back together with the cells. Otherwise the second run would
        // start with the bounds the first one grew, and the comparison at the end would pass
        // without FillDirt setting them.
        world.cells = start;
        world.usedArea[0] = startLow;
        world.usedArea[1] = startHigh;
        SeedRandom(77u);
        editor->FillDirt();
        ASSERT_EQ(world.cells.size(), oneByOne.size());
        // The pictures are drawn apart, so only their range is the same.
        const BlockType* dirtType = world.GetBlockType(dirt);
        ASSERT_NE(dirtType, nullptr);
        const int pictures = dirtType->images.empty() ? 16 : static_cast<int>(dirtType->images.size());
        std::set<int> fronts;
        for (size_t i = 0; i < oneByOne.size(); ++i) {
            const WorldCell& a = oneByOne[i];
            const WorldCell& b = world.cells[i];
            // The variants are left out on purpose, since the two runs draw their pictures
            // differently; the checks below cover them.
            EXPECT_TRUE(a.fg == b.fg && a.bg == b.bg && a.shape == b.shape)
                << "cell " << i << ": shape " << int(a.shape) << " / " << int(b.shape);
            if (start[i].fg >= 0 || start[i].bg >= 0) {
                EXPECT_EQ(b.variants, start[i].variants) << "cell " << i << " was not empty";
                continue;
            }
            EXPECT_LT(b.variants >> 4, pictures) << "cell " << i;
            fronts.insert(b.variants >> 4);
        }
        // With few cells a random draw may well give one picture everywhere, so the 17 and 6 cell
        // levels are skipped and the 207 and 900 cell ones are checked.
        if (pictures > 1 && c.width * c.height > 20) {
            EXPECT_GT(fronts.size(), 1u) << "one picture everywhere";
        }
        EXPECT_EQ(world.usedArea[0], usedLow);
        EXPECT_EQ(world.usedArea[1], usedHigh);
    }
}

// ---- Inside the application --------------------------------------------------------

constexpr int KEY_M = 'M';
constexpr float APP_FRAME = 1.0f / 60.0f;

// Opens the editor by Alt+M once the game's menu is up, leaves the level
// list, then keeps editing: water flowing, the view scrolling, every frame
// updated and drawn, until the frame count is reached.
class EditorRunApp : public TolvaneApp {
public:
    // The script runs after the base update, so a key it sets takes effect from the next frame. It
    // is driven by the update count alone, and the steps after the opening are counted from
    // editorSeen.
    void Update(float dt) override {
        TolvaneApp::Update(dt);
        ++updates;
        if (updates == 30) {
            // The modifier is set directly on the input object because OnKey carries just the key.
            // It must be down before the press and is released afterwards, so that later frames do
            // not see Alt held.
            engInput::Instance()->alt = 1;
            OnKey(KEY_M, true);
            OnKey(KEY_M, false);
            engInput::Instance()->alt = 0;
        }
        if (worldEditor && !editorSeen) {
            editorSeen = updates;
            editorWorld = worldEditor->editWorld.Get();
        }
        // Waits one update after the editor appears. The cancel moves the state away from the
        // level list, so this block runs once.
        if (worldEditor && worldEditor->state == WorldEditor::STATE_LEVEL_LIST && updates > editorSeen) {
            worldEditor->OnDialogResult(Answer("cancel"));
            World& world = *worldEditor->editWorld;
            const int dirt = world.FindBlockTypeIndex(HashStringBase<32>("dirt"));
            for (int x = 5; x < 25; ++x) world.SetBlock(x, 20, dirt, true);
            for (int x = 8; x < 12; ++x) {
                // Four cells at row 10 get water, ten rows above the dirt laid at row 20, and each
                // is activated after its level is set.
                Water::Instance()->SetLevel(vec2<int>(x, 10), 5);
                Water::Instance()->ActivateCell(vec2<int>(x, 10));
            }
            worldEditor->scrollRight = 1;
        }
        // Half a second right and back left: the level stays in view.
        if (worldEditor && updates == editorSeen + 31) {
            // Right was set at the end of update editorSeen + 1, so it worked in updates + 2 to +
            // 31. That is 30 frames or half a second, 400 screen pixels at 800 a second.
            worldEditor->scrollRight = 0;
            scrolledTo = worldEditor->editWorld->scroll.x;
            worldEditor->scrollLeft = 1;
        }
        // Left worked in updates + 32 to + 61, again 30 frames, which brings the view back to
        // where it began.
        if (worldEditor && updates == editorSeen + 61) worldEditor->scrollLeft = 0;
        if (updates == frames) g_Engine->Quit();
    }
    int frames = 400;
    int updates = 0;
    int editorSeen = 0;
    // Kept to check at the end that the editor still edits the world it started with.
    World* editorWorld = nullptr;
    float scrolledTo = 0.0f;
};

TEST(EditorInTheApplication, RunsHundredsOfFramesOverTheShippedData) {
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine =
        testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK);
    // A fixed step makes the scrolled distance depend on the frame count and not on the machine's
    // speed.
    engine->fixedFrameDelta = APP_FRAME;
    struct Bound {
        // Declared after the engine, so it is destroyed before it, also when an ASSERT returns
        // early. The application is cleared while the engine interface is still set.
        explicit Bound(IEngine* e) { SetEngineInterface(e); }
        ~Bound() {
            TolvaneApp::ClearInstance();
            SetEngineInterface(nullptr);
        }
    } bound(engine.get());
    auto* app = new EditorRunApp();
    app->Run();

    EXPECT_EQ(app->updates, app->frames);
    ASSERT_GT(app->editorSeen, 0) << "Alt+M did not open the editor";
    EXPECT_EQ(app->mode, TolvaneApp::MODE_WORLD_EDITOR);
    ASSERT_TRUE(app->worldEditor);
    const WorldEditor& editor = *app->worldEditor;
    EXPECT_EQ(editor.state, WorldEditor::STATE_EDITING);
    ASSERT_TRUE(editor.editWorld);
    EXPECT_EQ(editor.editWorld.Get(), app->editorWorld);
    EXPECT_EQ(CurrentWorld, editor.editWorld.Get());
    const World& world = *editor.editWorld;
    EXPECT_EQ(world.width, 30);
    EXPECT_EQ(world.height, 30);
    EXPECT_EQ(world.cells.size(), 900u);
    EXPECT_FALSE(editor.rootBrushes.empty());
    // The held keys moved the view and back; the water ran down onto the dirt.
    EXPECT_NEAR(app->scrolledTo, -400.0f / Scale::Instance()->GetZoom(), 20.0f);
    EXPECT_NEAR(world.scroll.x, 0.0f, 1.0f);
    int wetBelow = 0;
    // The water was placed at row 10 and the dirt lies at row 20, so a wet cell in rows 11 to 19
    // must have got its water by flowing down.
    for (int y = 11; y < 20; ++y)
        for (int x = 0; x < 30; ++x) wetBelow += world.CellAt(x, y)->water != 0;
    EXPECT_GT(wetBelow, 0);
}

}  // namespace editorsessiontest
