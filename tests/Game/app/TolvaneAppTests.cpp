// The game's application over the recording engine: its modes and the rule
// for changing them, developer keys, wheel zoom, the cursor, the frame-rate
// text, content archives, the version text, pause and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFixtures.h"
#include "LobbyFixtures.h"
#include "MediaFixtures.h"
#include "SpineFixtures.h"
#include "data/GameSettings.h"
#include "data/Scale.h"
#include "app/Profile.h"
#include "app/TolvaneApp.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/ZoomDetail.h"
#include "framework/media/SpineWorldView.h"
#include "framework/ui/DeviceClass.h"
#include "framework/media/engFont.h"
#include "framework/media/engImage.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "session/AnimationEntity.h"
#include "skeleton/AnimationState.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/ProfileAccess.h"
#include "data/BlockType.h"
#include "tools/AniEditor.h"
#include "tools/Brush.h"
#include "tools/SpineAniView.h"
#include "tools/WorldEditor.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"
#include "ui/OptionsDialog.h"
#include "world/World.h"

using apptest::Event;
using apptest::KeyPress;
using apptest::KeyRelease;
using apptest::LogCapture;
using apptest::RecordingEngineBinding;

namespace {

// Key codes are bare numbers here: the engine's key events carry them as integers, and the held
// modifier travels separately in the flags argument.
constexpr int KEY_CONTROL = 17;
constexpr int KEY_ALT = 18;
constexpr float APP_FRAME = 1.0f / 60.0f;

// The application made and started (Init) over the recording engine.
class AppTest : public ::testing::Test {
protected:
    // SetUp builds the application but does not start it, so a test can still put files, fonts and
    // engine settings in place before Init reads them. Tests of construction alone never call
    // Start.
    void SetUp() override { Make(); }
    // The application goes first, while the engine is still bound and can take the calls its
    // shutdown makes. The binding is then cleared because the engine is a member of this fixture
    // and is about to be destroyed.
    void TearDown() override {
        TolvaneApp::ClearInstance();
        SetEngineInterface(nullptr);
    }

    // The engine's strings and results are filled and the engine is bound before the application
    // is constructed, so that the constructor already finds them. The pointer kept here is not
    // deleted by the fixture; ClearInstance in TearDown lets the application go.
    void Make() {
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        engine.strings[IEngine::STRING_COMMAND_LINE] = L"tolvane";
        // The user settings the application reads take the desktop's size.
        engine.SetResult("GetDesktopResolution.width", 800);
        engine.SetResult("GetDesktopResolution.height", 600);
        SetEngineInterface(&engine);
        app = new TolvaneApp();
    }
    // The engine's init calls the application's Init, as at start-up.
    void Start() {
        // The callbacks must be registered first: engine.Init reaches the application through
        // them, and without them no game would be made.
        app->RegisterCallbacksAndOptions();
        engine.Init();
    }

    // Through the event pump, as the engine delivers them.
    void Send(const std::vector<EngineEvent>& events) {
        // The batch is queued first and then handled in one pump, with no Update in between. A key
        // that asks for another mode therefore leaves only a request behind until the test calls
        // Update.
        for (const EngineEvent& e : events) engine.events.push_back(e);
        app->PumpEngineEvents();
    }
    // Sends a whole chord: control down, the key down and up with the control flag, control up.
    // The flag on the key's own events is what marks it as a shortcut, and the closing release
    // leaves no modifier held for the next chord.
    void ControlKey(int key) {
        Send({KeyPress(KEY_CONTROL, IEngine::KEY_FLAG_CONTROL),
              KeyPress(key, IEngine::KEY_FLAG_CONTROL), KeyRelease(key, IEngine::KEY_FLAG_CONTROL),
              KeyRelease(KEY_CONTROL)});
    }
    void AltKey(int key) {
        Send({KeyPress(KEY_ALT, IEngine::KEY_FLAG_ALT), KeyPress(key, IEngine::KEY_FLAG_ALT),
              KeyRelease(key, IEngine::KEY_FLAG_ALT), KeyRelease(KEY_ALT)});
    }
    // The wheel's delta rides in the second coordinate of the mouse event; the first stays 0.
    // Negative deltas zoom out.
    void Wheel(int delta) { Send({Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_WHEEL, 0, delta)}); }
    // Reads the free zoom factor whatever index the scale is using, so it shows the glide's
    // progress but not by itself that the world is drawn with it.
    float Zoom() const { return Scale::Instance()->factors[Scale::FREE_ZOOM]; }

    // As a member the engine is made before SetUp and destroyed after TearDown, so it outlives the
    // application that calls it.
    testsupport::RecordingEngine engine;
    TolvaneApp* app = nullptr;
};

// ---- Construction and Init ------------------------------------------------------

TEST_F(AppTest, IsTheOneApplicationAndCurrentInstance) {
    // Nothing is started here: the game and the cursor texture are made by Init, so after
    // construction they must still be null and invalid.
    EXPECT_EQ(g_App, app);
    EXPECT_EQ(TolvaneApp::PeekInstance(), app);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);
    EXPECT_EQ(app->requestedMode, TolvaneApp::MODE_GAME);
    EXPECT_EQ(engine.strings[IEngine::STRING_APP_VERSION], L"1.2.005");
    EXPECT_EQ(app->game, nullptr);
    EXPECT_EQ(app->cursorTexture, IEngine::INVALID_HANDLE);
}

TEST_F(AppTest, InitRunsItsStepsInOrderAndStartsTheGame) {
    // The scale mode and the archive are set before Start because Init looks at them: the first
    // leads to the texel inset of 2, the second to the one AddArchive call in the order below.
    engine.scaleMode = IEngine::SCALE_SD;
    engine.PutFile(L"dlc1.pak", "");
    Start();
    // CallNames keeps just the named calls, in the order made. Other engine calls in between do
    // not matter, but a second call of one of these names would break the comparison.
    const std::vector<std::string> order =
        engine.CallNames({"SetSoundVolume", "SetRateAppName", "AddArchive", "LoadImage",
                          "SetCursorImage", "DropImage", "LoadTexture"});
    EXPECT_EQ(order, (std::vector<std::string>{"SetSoundVolume", "SetRateAppName", "AddArchive",
                                               "LoadImage", "SetCursorImage", "DropImage",
                                               "LoadTexture"}));
    EXPECT_EQ(engLog::Instance()->mask, 62u);
    EXPECT_EQ(TexelInsetScale, 2.0f);
    ASSERT_NE(app->game, nullptr);
    EXPECT_EQ(Game::PeekInstance(), app->game);
    EXPECT_NE(CurrentWorld, nullptr);
    EXPECT_GE(app->cursorTexture, 0);
    EXPECT_EQ(engine.CallsNamed("LoadTexture")[0].texts[0], "gfx/ui/cursor");
    // No settings file yet: Init writes one.
    EXPECT_TRUE(engine.FileContent(L"/user/config.xml").has_value());
}

// The list file gives the fonts their order, so font 1 sits at index 0 and font 2 at index 1.
// Putting the system font second shows that it is found by its name and not taken as the first
// font.
TEST_F(AppTest, TheSystemFontGivesAWhiteTextReference) {
    engine.PutFile(L"fonts/_fonts.txt", "1\n2\n");
    mediatest::PutFont(engine, 1, mediatest::FontXml("title", {}));
    mediatest::PutFont(engine, 2, mediatest::FontXml("System", {}));
    Start();
    ASSERT_NE(app->fontRef, nullptr);
    EXPECT_EQ(app->fontRef->GetFont(), FontRegistry::Instance()->GetFontAt(1));
    EXPECT_EQ(*app->fontRef->GetColor(), TBaseColor<int>(255, 255, 255, 255));
}

TEST_F(AppTest, WithoutASystemFontThereIsNoTextReference) {
    // The title font is the registry's default then, but not the app's.
    engine.PutFile(L"fonts/_fonts.txt", "1\n");
    mediatest::PutFont(engine, 1, mediatest::FontXml("title", {}));
    Start();
    EXPECT_NE(FontRegistry::Instance()->GetDefaultFont(), nullptr);
    EXPECT_EQ(app->fontRef, nullptr);
}

TEST_F(AppTest, MipMappedPicturesAskTheWorldZoomForTheirDetail) {
    Scale* scale = Scale::Instance();
    // Index 0 shows fine detail, while index 3 must turn off both detail levels. The checks run
    // without Start, so the link between pictures and the world zoom is already set up by
    // construction.
    scale->index = 0;
    EXPECT_TRUE(g_ZoomDetail.ShowFineDetail());
    EXPECT_FALSE(g_ZoomDetail.IsDetailReduced());
    scale->index = 3;  // zoom 0.3
    EXPECT_FALSE(g_ZoomDetail.ShowFineDetail());
    EXPECT_FALSE(g_ZoomDetail.ShowDetail());
    EXPECT_TRUE(g_ZoomDetail.IsDetailReduced());
    // Scale is a shared instance, so the index goes back to 0 for whatever reads it next.
    scale->index = 0;
}

TEST_F(AppTest, DialogsLoadPhoneLayoutsOnDeviceClassesThreeAndFour) {
    GameSettings* settings = GameSettings::Instance();
    // The settings are shared too; the class is saved here and put back after the loop. The cases
    // cover both sides of the step between 2 and 3.
    const int saved = settings->deviceClass;
    for (const auto& [deviceClass, phone] :
         {std::pair{0, false}, {1, false}, {2, false}, {3, true}, {4, true}}) {
        settings->deviceClass = deviceClass;
        EXPECT_EQ(g_DeviceClass.UsesPhoneLayouts(), phone) << deviceClass;
    }
    settings->deviceClass = saved;
}

// ---- Modes ----------------------------------------------------------------------

TEST_F(AppTest, AltMSwitchesBetweenGameAndWorldEditorAtTheNextUpdate) {
    // The editor reads the game data at its start; the crack frames are
    // read until one is missing, so textures need their files here.
    engine.texturesNeedFiles = true;
    Start();
    Game* first = app->game;
    // The key press changes requestedMode alone. The editor does not exist until Update carries
    // the request out, which keeps a mode from being torn down while its own input is being
    // handled.
    AltKey('M');
    EXPECT_EQ(app->requestedMode, TolvaneApp::MODE_WORLD_EDITOR);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);
    EXPECT_FALSE(app->worldEditor);

    // The editor's first update runs in the same update that switches.
    WorldZoomEnabled = false;
    // The zoom flag was set to false just before, so finding it true afterwards proves that the
    // new editor was updated in this same call and not a frame later.
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_WORLD_EDITOR);
    EXPECT_TRUE(app->worldEditor);
    EXPECT_TRUE(WorldZoomEnabled);
    // The game stays alive while the editor runs.
    EXPECT_EQ(Game::PeekInstance(), first);
    EXPECT_EQ(app->game, first);

    // Going back is not a resume: the game kept alive under the editor is replaced, and the
    // current instance must follow to the new one. A pointer to the game held across this switch
    // is stale.
    AltKey('M');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);
    EXPECT_FALSE(app->worldEditor);
    ASSERT_NE(app->game, nullptr);
    EXPECT_NE(app->game, first);
    EXPECT_EQ(Game::PeekInstance(), app->game);
}

TEST_F(AppTest, ControlAOpensTheAnimationEditorOnlyWhileTheMainMenuIsPending) {
    Start();
    // The game's mode is set by hand to show the condition from both sides: in Play the chord has
    // no effect even after an Update, while with the main menu pending the same chord opens the
    // editor.
    app->game->mode = GameMode::Play;
    ControlKey('A');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);

    app->game->mode = GameMode::MainMenuPending;
    ControlKey('A');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_ANIMATION_EDITOR);
    EXPECT_TRUE(app->aniEditor);
    // A without control changes nothing.
    Send({KeyPress('A'), KeyRelease('A')});
    EXPECT_EQ(app->requestedMode, TolvaneApp::MODE_ANIMATION_EDITOR);
}

TEST_F(AppTest, AltMFromTheAnimationEditorReleasesIt) {
    engine.texturesNeedFiles = true;
    Start();
    app->game->mode = GameMode::MainMenuPending;
    ControlKey('A');
    app->Update(APP_FRAME);
    ASSERT_TRUE(app->aniEditor);
    // From the animation editor this chord leads to the world editor, not back to the game. One
    // Update must both create the new tool and release the old one.
    AltKey('M');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_WORLD_EDITOR);
    EXPECT_TRUE(app->worldEditor);
    EXPECT_FALSE(app->aniEditor);
}

TEST_F(AppTest, ControlSSwitchesBetweenGameAndSkeletonViewer) {
    Start();
    Game* first = app->game;
    ControlKey('S');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_SKELETON_VIEWER);
    EXPECT_TRUE(app->spineView);
    // The viewer leaves the running game in place, as the world editor does; the replacement
    // happens on the way back.
    EXPECT_EQ(Game::PeekInstance(), first);

    ControlKey('S');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);
    // Every return to the game starts a fresh one.
    EXPECT_NE(app->game, first);
}

TEST_F(AppTest, AltMOpensTheEditorOnTheUsersLevelList) {
    engine.texturesNeedFiles = true;  // the crack frames are read until one is missing
    Start();
    AltKey('M');
    app->Update(APP_FRAME);
    ASSERT_TRUE(app->worldEditor);
    EXPECT_EQ(app->worldEditor->state, WorldEditor::STATE_LEVEL_LIST);
    ASSERT_TRUE(app->worldEditor->levelList);
    EXPECT_EQ(app->worldEditor->levelList->GetFolder(), L"/user/levels");
    EXPECT_TRUE(app->worldEditor->levelList->IsShown());
    // The game is still alive at this point, but the current world must now be the editor's, since
    // code that goes through CurrentWorld would otherwise act on the game's level.
    EXPECT_EQ(CurrentWorld, app->worldEditor->editWorld.Get());
}

TEST_F(AppTest, AClickInTheRunningEditorPaintsTheCellUnderIt) {
    engine.texturesNeedFiles = true;
    Start();
    AltKey('M');
    app->Update(APP_FRAME);
    ASSERT_TRUE(app->worldEditor);
    // Escape answers the level list, which leaves an empty level to edit.
    Send({KeyPress(27), KeyRelease(27)});
    app->Update(APP_FRAME);
    WorldEditor& editor = *app->worldEditor;
    ASSERT_EQ(editor.state, WorldEditor::STATE_EDITING);
    World& world = *editor.editWorld;
    // The block's index is taken from the list's size before it is appended, so it equals its own
    // place: with four types present it gets 4. The grid stores that index, which is what the
    // check after the click reads back.
    BlockType* rock = new BlockType();
    rock->index = static_cast<int32_t>(world.blockTypes.size());
    rock->name = HashStringBase<32>("rock");
    world.blockTypes.push_back(rock);
    // The brush is set directly instead of being picked in the editor, so that the click has a
    // known block to paint.
    editor.currentBrush = new Brush(BrushTarget{rock, nullptr, BRUSH_BLOCK}, "", "rock");

    int x = 0;
    int y = 0;
    // The expected cell comes from the same screen point as the click. Negative results are raised
    // to 0, so a point left of or above the grid stands for the nearest edge cell.
    world.ScreenToCell(300, 200, &x, &y);
    x = std::max(x, 0);
    y = std::max(y, 0);
    // The cell has to be empty beforehand, or finding the rock there later would prove nothing.
    ASSERT_EQ(world.GetBlockIndexAt(x, y), -1);
    Send({Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_LEFT_DOWN, 300, 200),
          Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_LEFT_UP, 300, 200)});
    EXPECT_EQ(world.GetBlockIndexAt(x, y), rock->index);
    // Press and release together make one undo step, not one for each event.
    EXPECT_EQ(editor.undoHistory.size(), 1u);
}

TEST_F(AppTest, ControlSDoesNothingInTheWorldEditor) {
    // The editor reads the game data at its start; the crack frames are
    // read until one is missing, so textures need their files here.
    engine.texturesNeedFiles = true;
    Start();
    AltKey('M');
    app->Update(APP_FRAME);
    // The chord that leaves the skeleton viewer must not be taken as a way out of the world
    // editor, which answers to Alt+M.
    ControlKey('S');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_WORLD_EDITOR);
}

TEST_F(AppTest, TheAnimationEditorUpdatesOnlyItsCurrentLoadedItemWhilePlaying) {
    // Records each step it is given, so the test sees both whether the editor updated it and with
    // what time.
    class CountingEntity : public AnimationEntity {
    public:
        void Update(float dt) override { steps.push_back(dt); }
        std::vector<float> steps;
    };
    Start();
    ControlKey('A');
    app->Update(APP_FRAME);
    ASSERT_TRUE(app->aniEditor);
    auto* first = new CountingEntity();
    auto* second = new CountingEntity();
    // The references in the list keep both entities alive, so the raw pointers stay usable for the
    // checks. The second one is made current to show that the editor does not simply update the
    // first.
    app->aniEditor->animations = {Ref<AnimationEntity>(first), Ref<AnimationEntity>(second)};
    app->aniEditor->current = 1;
    // The conditions are lifted one at a time: first playing but not loaded, then loaded but
    // stopped, then both. Only the last may produce a step.
    app->aniEditor->loaded = false;
    app->aniEditor->playing = true;
    app->Update(0.1f);
    EXPECT_TRUE(second->steps.empty());  // not loaded
    app->aniEditor->loaded = true;
    app->aniEditor->playing = false;
    app->Update(0.1f);
    EXPECT_TRUE(second->steps.empty());  // stopped
    app->aniEditor->playing = true;
    app->Update(0.1f);
    // Update was given 0.1 but the entity receives 0.06, so the editor does not hand on the raw
    // frame time. The single entry also shows that the two earlier updates left nothing to catch
    // up on.
    EXPECT_EQ(second->steps, (std::vector<float>{0.06f}));
    EXPECT_TRUE(first->steps.empty());
    // Index 2 is one past the end of the two items and -1 is before the start. Both must be
    // skipped without touching the list, so the count of steps stays at 1.
    app->aniEditor->current = 2;
    app->Update(0.1f);
    app->aniEditor->current = -1;
    app->Update(0.1f);
    EXPECT_EQ(second->steps.size(), 1u);
}

TEST_F(AppTest, TheSkeletonViewerForcesItsCurrentEntityAlong) {
    // Keeps the force flag as well as the step, because the viewer has to update its entity even
    // where an ordinary update might skip it.
    class CountingSkeleton : public SpineAnimationEntity {
    public:
        CountingSkeleton() : SpineAnimationEntity(nullptr) {}
        void Update(bool force, float dt) override {
            forced = force;
            steps.push_back(dt);
        }
        bool forced = false;
        std::vector<float> steps;
    };
    Start();
    ControlKey('S');
    app->Update(APP_FRAME);
    // An empty viewer takes frames without an entity.
    app->spineView->entities.clear();
    app->Update(APP_FRAME);
    auto* skeleton = new CountingSkeleton();
    app->spineView->entities.push_back(Ref<SpineAnimationEntity>(skeleton));
    // The step arrives as 0.02, unchanged.
    app->Update(0.02f);
    EXPECT_TRUE(skeleton->forced);
    EXPECT_EQ(skeleton->steps, (std::vector<float>{0.02f}));
}

TEST_F(AppTest, TheSkeletonViewerTakesTheKeysWheelAndDragsOfItsMode) {
    // The skeletons and the registry that names them have to be in the engine before the viewer is
    // opened, because it makes its entities from them. Two entries give two entities, with the
    // hero as the current one.
    spinetest::PutHero(engine, "anim/hero", false);
    spinetest::PutTimedSkeleton(engine, "anim/pair", "pair", {{"first", 1.0f}, {"second", 2.0f}});
    spinetest::PutRegistry(engine, "<hero path='anim/hero' json='hero.json'/><pair path='anim/pair' json='pair.json'/>");
    Start();
    ControlKey('S');
    app->Update(APP_FRAME);
    ASSERT_TRUE(app->spineView);
    SpineAniView& view = *app->spineView;
    ASSERT_EQ(view.entities.size(), 2u);
    EXPECT_EQ(view.GetCurrentEntity()->GetCurrentAnimationName(), "raise");

    // A digit key picks an animation by its place: 2 takes the hero from raise to walk.
    Send({KeyPress('2'), KeyRelease('2')});
    EXPECT_EQ(view.GetCurrentEntity()->GetCurrentAnimationName(), "walk");
    // The track started at 0 with the new animation, so one step of 0.05 leaves its time at
    // exactly that.
    app->Update(0.05f);
    EXPECT_FLOAT_EQ(view.GetCurrentEntity()->GetTrack()->time, 0.05f);
    Send({KeyPress(KEY_CONTROL, IEngine::KEY_FLAG_CONTROL), KeyPress(107, IEngine::KEY_FLAG_CONTROL),
          KeyRelease(107, IEngine::KEY_FLAG_CONTROL), KeyRelease(KEY_CONTROL)});
    // One press takes the time scale from 1 to 1.1. It is set on the entry of the running
    // animation.
    EXPECT_FLOAT_EQ(view.GetCurrentEntity()->GetEntry()->timeScale, 1.1f);
    Send({KeyPress(34), KeyRelease(34)});
    EXPECT_EQ(view.current, 1);

    // Once drawn, the wheel zooms the viewer alone, at once.
    app->Draw();
    const float before = Zoom();
    Wheel(1);
    // One notch divides the zoom by 0.9 up to a limit of 2.5, so 1.0 would become about 1.111. It
    // takes effect without an Update, and the target checked next stays 0 because the game's glide
    // is not used here.
    EXPECT_FLOAT_EQ(Zoom(), std::min(before / 0.9f, 2.5f));
    EXPECT_EQ(app->zoomTarget, 0.0f);
    // The first drag event only sets the starting point; the second moves the view by the
    // difference, 130 - 100 = 30 across and 90 - 100 = -10 down.
    Send({Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_DRAG, 100, 100),
          Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_DRAG, 130, 90)});
    EXPECT_EQ(view.pan, vec2<float>(30.0f, -10.0f));

    // Control+S goes back to a fresh game and lets the viewer go.
    ControlKey('S');
    app->Update(APP_FRAME);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);
    EXPECT_FALSE(app->spineView);
    // The animator is a shared instance holding what was read from this test's files, so it is
    // released and the next test reads its own.
    SpineAnimator::ClearInstance();
}

// ---- Zoom -----------------------------------------------------------------------

TEST_F(AppTest, WheelSetsTheZoomTarget) {
    // Each notch is a factor of 0.9, and the target is kept between 0.3 and 1.8. From 1.0, -2
    // gives 0.9 x 0.9 = 0.81 and 1 gives 1 / 0.9; 20 notches would give about 8.2 and stop at 1.8,
    // and -50 stops at 0.3. A delta of 0 sets the present zoom as target, with no direction.
    struct Case {
        int delta;
        float target;
        int direction;
    };
    const Case cases[] = {
        {-2, 0.81f, -1}, {1, 1.1111112f, 1}, {20, 1.8f, 1}, {-50, 0.3f, -1}, {0, 1.0f, 0}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // Clearing the target makes each case start from the zoom itself. No Update runs in the
        // loop, so that zoom remains 1.0 throughout.
        app->zoomTarget = 0.0f;
        app->zoomDirection = 0;
        WorldZoomEnabled = true;
        Wheel(c.delta);
        EXPECT_FLOAT_EQ(app->zoomTarget, c.target);
        EXPECT_EQ(app->zoomDirection, c.direction);
    }
}

TEST_F(AppTest, WheelStartsFromARunningTarget) {
    Start();
    // No Update runs between the notches, so the zoom is still 1.0 at the second one. Starting
    // from the pending target gives 0.9 x 0.9 = 0.81; starting from the zoom would give 0.9 again
    // and lose a notch.
    Wheel(-1);
    Wheel(-1);
    EXPECT_FLOAT_EQ(app->zoomTarget, 0.81f);
}

TEST_F(AppTest, WheelZoomNeedsTheWorldViewAndADesktop) {
    Start();
    // With the world view off, both the wheel and the middle button are ignored; a target of 0
    // means that no glide is running.
    WorldZoomEnabled = false;
    Wheel(-2);
    Send({Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_MIDDLE_DOWN, 5, 5)});
    EXPECT_EQ(app->zoomTarget, 0.0f);

    WorldZoomEnabled = true;
    engine.intValues[IEngine::VALUE_DEVICE_CLASS] = 2;
    Wheel(-2);
    EXPECT_EQ(app->zoomTarget, 0.0f);
    // The middle button works on every device class.
    Scale::Instance()->factors[Scale::FREE_ZOOM] = 1.4f;
    Send({Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_MIDDLE_DOWN, 5, 5)});
    // The middle button asks for zoom 1. From 1.4 that lies below, hence the direction -1.
    EXPECT_EQ(app->zoomTarget, 1.0f);
    EXPECT_EQ(app->zoomDirection, -1);
}

TEST_F(AppTest, TheGameReachesTheProfileThroughTheApplication) {
    // The hooks are checked without Start, so they must be filled in by construction. Comparing
    // addresses shows that the game is given the profile's own members and not copies, so changes
    // made through them reach the profile.
    ASSERT_NE(g_ProfileAccess.load, nullptr);
    ASSERT_NE(g_ProfileAccess.save, nullptr);
    ASSERT_NE(g_ProfileAccess.farmAnimalKinds, nullptr);
    EXPECT_EQ(g_ProfileAccess.farmAnimalKinds(), &Profile::Instance()->farmAnimalKinds);
    // The main menu reads the planet of the old single save and asks for its file.
    ASSERT_NE(g_ProfileAccess.gameNumber, nullptr);
    EXPECT_EQ(g_ProfileAccess.gameNumber(), &Profile::Instance()->gameNumber);
    ASSERT_NE(g_ProfileAccess.HasGameFile, nullptr);
    EXPECT_FALSE(g_ProfileAccess.HasGameFile(Profile::Instance()->gameNumber));
    Profile::ClearInstance();
}

TEST_F(AppTest, ZoomGlidesToItsTargetAndEndsExactlyOnIt) {
    Start();
    // The game's loading steps read picture sequences up to the first
    // missing file.
    engine.texturesNeedFiles = true;
    // The target is set directly, without a direction. The first step is 0.19 x 5 / 60, about
    // 0.016; the steps shrink with the distance until the minimum of 0.003 takes over, at about
    // 0.036 from the target.
    app->zoomTarget = 0.81f;
    float previous = Zoom();
    float lastMove = 0.0f;
    int overshoots = 0;
    int frames = 0;
    // The frame limit ends the loop if the glide never arrives, so a failure shows in the checks
    // below instead of hanging the run.
    while (app->zoomTarget != 0.0f && frames < 1000) {
        app->Update(APP_FRAME);
        ++frames;
        const float z = Zoom();
        if (app->zoomTarget == 0.0f) break;  // the final snap onto the target
        const float moved = previous - z;
        // The bounds are the smallest and largest step of one frame, with a little room for float
        // rounding. The closing snap has already left the loop, since it may be shorter than the
        // minimum.
        EXPECT_GE(moved, 0.003f - 1e-6f);
        EXPECT_LE(moved, 0.1f + 1e-6f);
        // A minimum step may carry the zoom just past the target, by less than 0.003. That can
        // happen once at most, because the next update must settle it.
        if (z < 0.81f) {
            ++overshoots;
            EXPECT_GT(z, 0.81f - 0.003f);
        }
        lastMove = moved;
        previous = z;
    }
    EXPECT_LE(overshoots, 1);
    EXPECT_EQ(app->zoomTarget, 0.0f);
    EXPECT_EQ(app->zoomDirection, 0);
    // Compared exactly on purpose: the last step assigns the target itself, so no rounding is left
    // over from the glide.
    EXPECT_EQ(Zoom(), 0.81f);
    EXPECT_EQ(Scale::Instance()->index, Scale::FREE_ZOOM);
    // Close to the target the glide moves by the minimum step, so it arrives.
    EXPECT_NEAR(lastMove, 0.003f, 1e-5f);
}

TEST_F(AppTest, ZoomKeepsThePointUnderThePointerInPlace) {
    Start();
    ASSERT_NE(CurrentWorld, nullptr);
    // A level large enough that the scroll stays inside it.
    CurrentWorld->InitGrid(100, 100);
    // At zoom 1 the pointer at 400, 300 lies over world point 500, 350. At zoom 0.9 the same
    // pointer spans 444.4 and 333.3, so the scroll has to become about -55.6, -16.7 to keep that
    // point in place.
    CurrentWorld->scroll = vec2<float>(-100.0f, -50.0f);
    Send({Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_MOVE, 400, 300)});
    app->zoomTarget = 0.5f;
    app->Update(0.2f);
    const float z = Zoom();
    EXPECT_FLOAT_EQ(z, 0.9f);  // 0.5 away at 0.2 s and 5/s is a full 0.1 step
    // The world point under the pointer: pointer / zoom - scroll.
    EXPECT_NEAR(400.0f / 1.0f - (-100.0f), 400.0f / z - CurrentWorld->scroll.x, 1e-3f);
    EXPECT_NEAR(300.0f / 1.0f - (-50.0f), 300.0f / z - CurrentWorld->scroll.y, 1e-3f);
}

// Skeletons drawn in the world see the game's zoom and view.
TEST_F(AppTest, SkeletonsSeeTheZoomAndTheViewOfTheWorld) {
    Start();
    ASSERT_NE(CurrentWorld, nullptr);
    CurrentWorld->scroll = vec2<float>(-100.0f, -50.0f);
    // The free zoom has to be the selected index, or the factor set next would not be the zoom in
    // use. The view position is the world's scroll with its sign unchanged.
    Scale::Instance()->index = Scale::FREE_ZOOM;
    Scale::Instance()->factors[Scale::FREE_ZOOM] = 0.75f;
    EXPECT_EQ(g_SpineWorldView.Zoom(), 0.75f);
    EXPECT_EQ(g_SpineWorldView.ViewPosition(), vec2<float>(-100.0f, -50.0f));
}

TEST_F(AppTest, ZoomDropsForcedDetailWhileFarFromItsTarget) {
    Start();
    Scale::Instance()->forceDetail = true;
    // From zoom 1.0 this target is just 0.03 away, and forced detail survives the step. The second
    // target is about half the scale away and must switch it off.
    app->zoomTarget = 1.03f;
    app->Update(APP_FRAME);
    EXPECT_TRUE(Scale::Instance()->forceDetail);
    app->zoomTarget = 0.5f;
    // The first glide went upward; its direction is cleared so that the downward one starts
    // afresh.
    app->zoomDirection = 0;
    app->Update(APP_FRAME);
    EXPECT_FALSE(Scale::Instance()->forceDetail);
}

// ---- Cursor ---------------------------------------------------------------------

TEST_F(AppTest, F9TogglesBetweenHardwareAndSoftwareCursor) {
    Start();
    // Init has already loaded and set a cursor, so the log is emptied to leave just the calls of
    // the key press.
    engine.ClearCalls();
    Send({KeyPress(120), KeyRelease(120)});
    EXPECT_FALSE(app->hardwareCursor);
    EXPECT_EQ(engine.CallNames({"SetCursorImage", "ShowCursor", "LoadImage"}),
              (std::vector<std::string>{"SetCursorImage", "ShowCursor"}));
    // Going to the software cursor first takes the image away from the engine with handle -1, then
    // hides the system cursor. No image is loaded, because drawing uses the texture kept since
    // Init.
    EXPECT_EQ(engine.CallsNamed("SetCursorImage")[0].numbers[0], -1);
    EXPECT_EQ(engine.CallsNamed("ShowCursor")[0].numbers[0], 0);
    ASSERT_FALSE(Messager::Instance()->lines.empty());
    EXPECT_EQ(Messager::Instance()->lines.back().text, "Switch to software cursor.");
    EXPECT_EQ(Messager::Instance()->lines.back().category, 16);

    // The software cursor is drawn at the pointer.
    Send({Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_MOVE, 33, 44)});
    engine.ClearCalls();
    app->Draw();
    auto draws = engine.CallsNamed("DrawTexture");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].numbers, (std::vector<double>{double(app->cursorTexture), 33, 44, 0}));

    engine.ClearCalls();
    Send({KeyPress(120), KeyRelease(120)});
    EXPECT_TRUE(app->hardwareCursor);
    // On the way back the image is loaded again, since none was kept after the engine took it. The
    // system cursor is shown first and then given its picture.
    EXPECT_EQ(engine.CallNames({"SetCursorImage", "ShowCursor", "LoadImage"}),
              (std::vector<std::string>{"ShowCursor", "LoadImage", "SetCursorImage"}));
    EXPECT_EQ(engine.CallsNamed("LoadImage")[0].texts[0], "gfx/ui/cursor");
    EXPECT_EQ(Messager::Instance()->lines.back().text, "Switch to hardware cursor.");
    engine.ClearCalls();
    app->Draw();
    EXPECT_EQ(engine.CountOf("DrawTexture"), 0u);
}

TEST_F(AppTest, CursorImagesAreHandedBackAfterTheEngineTookThem) {
    Start();
    // The recording engine keeps no reference of its own for the cursor:
    // every image the application keeps shows up as a live image here.
    EXPECT_TRUE(engine.images.empty());
    // Five of the ten presses return to the hardware cursor, and each of those loads the image
    // anew after the first load in Init. A load without its matching drop would leave an image
    // behind.
    for (int i = 0; i < 10; ++i) Send({KeyPress(120), KeyRelease(120)});
    EXPECT_TRUE(engine.images.empty());
    EXPECT_EQ(engine.CountOf("LoadImage"), engine.CountOf("DropImage"));
}

TEST_F(AppTest, AMissingCursorImageIsNotDropped) {
    engine.SetResult("LoadImage", -1);
    Start();
    EXPECT_EQ(engine.CountOf("DropImage"), 0u);
    // The failed handle is still passed on to the engine as -1, the same value that takes the
    // cursor image away, but there is nothing to drop.
    EXPECT_EQ(engine.CallsNamed("SetCursorImage")[0].numbers[0], -1);
}

// ---- Drawing --------------------------------------------------------------------

TEST_F(AppTest, DrawStartsWithAnOpaqueBlackScreen) {
    Start();
    engine.ClearCalls();
    app->Draw();
    ASSERT_FALSE(engine.Calls().empty());
    // Being the very first call matters: a quad drawn before the clear would be covered by it.
    EXPECT_EQ(engine.Calls()[0].name, "SetColor");
    EXPECT_EQ(engine.Calls()[0].numbers, (std::vector<double>{0, 0, 0, 255}));
    auto quads = engine.CallsNamed("DrawQuad");
    ASSERT_EQ(quads.size(), 1u);
    // The four x values come first, then the four y values: the corners of the full 800 by 600
    // screen.
    EXPECT_EQ(quads[0].numbers, (std::vector<double>{0, 800, 800, 0, 0, 0, 600, 600}));
}

TEST_F(AppTest, TheFrameRateIsDrawnWithTheFirstFontUnlessTheInterfaceIsHidden) {
    // Digits 5 and 9 of the first font, 4 pixels apart; the system font
    // (second) has glyphs too, at other places in its picture.
    engine.PutFile(L"fonts/_fonts.txt", "1\n2\n");
    // The two fonts differ in the vertical offset of their digits, 1 here and 0 in the system
    // font, and in their place in the picture. The y of 1 and the texture checked below tell which
    // font was used.
    mediatest::PutFont(engine, 1, mediatest::FontXml("numbers", {{'5', 0, 0, 3, 8, 0, 1, 4},
                                                                 {'9', 4, 0, 3, 8, 0, 1, 4}}));
    mediatest::PutFont(engine, 2, mediatest::FontXml("system", {{'5', 32, 0, 3, 8, 0, 0, 4},
                                                                {'9', 36, 0, 3, 8, 0, 0, 4}}));
    Start();
    const int firstTexture = FontRegistry::Instance()->GetFontAt(0)->GetGlyphImage()->GetTexture();
    engine.intValues[IEngine::VALUE_FPS] = 59;
    engine.ClearCalls();
    app->Draw();
    EXPECT_EQ(engine.CountOf("DrawQuadTextured"), 0u);  // the setting is off by default

    GameSettings::Instance()->showFps = true;
    engine.ClearCalls();
    app->Draw();
    const auto glyphs = engine.CallsNamed("DrawQuadTextured");
    ASSERT_EQ(glyphs.size(), 2u);
    // numbers: four x, four y, the texture, then the texture coordinates.
    EXPECT_EQ(glyphs[0].numbers[0], 0.0);
    EXPECT_EQ(glyphs[0].numbers[4], 1.0);
    EXPECT_EQ(glyphs[1].numbers[0], 4.0);
    EXPECT_EQ(glyphs[0].numbers[8], firstTexture);
    // The clear at the start of the frame left the colour black, so 255 shows that the text set a
    // colour of its own.
    EXPECT_EQ(engine.colour[0], 255);

    FreeCameraMode = true;
    engine.ClearCalls();
    app->Draw();
    EXPECT_EQ(engine.CountOf("DrawQuadTextured"), 0u);
    // This is a global flag; left on, it would hide the interface in later tests.
    FreeCameraMode = false;
}

// ---- Pause ----------------------------------------------------------------------

// Without a window manager the window never gets the focus, and the engine
// reports it lost on its first turn: the game must run on.
TEST_F(AppTest, AWindowThatNeverHadTheFocusRunsItsLoadingSteps) {
    Start();
    ASSERT_NE(app->game, nullptr);
    Send({Event(IEngine::EVENT_SYSTEM, IEngine::SYSTEM_DEACTIVATED)});
    EXPECT_FALSE(app->paused);
    const int step = app->game->loadingStep;
    for (int i = 0; i < 4; ++i) app->Update(APP_FRAME);
    EXPECT_GT(app->game->loadingStep, step) << "no loading step ran";
    Send({Event(IEngine::EVENT_SYSTEM, IEngine::SYSTEM_DEACTIVATED)});
    EXPECT_FALSE(app->paused);
}

TEST_F(AppTest, AWindowThatLosesTheFocusItHadPausesTheGameButNotTheLobby) {
    Start();
    // Gaining the focus first is what makes the later loss count. Without this event the window
    // would be taken as one that never had it and would run on.
    Send({Event(IEngine::EVENT_SYSTEM, IEngine::SYSTEM_ACTIVATED)});
    EXPECT_FALSE(app->paused);
    Send({Event(IEngine::EVENT_SYSTEM, IEngine::SYSTEM_DEACTIVATED)});
    EXPECT_TRUE(app->paused);
    // The game's update would clear the flag (its main menu is pending).
    WorldZoomEnabled = true;
    const int step = app->game->loadingStep;
    // Two signs show that the game is not updated while paused: the flag it would clear stays
    // true, and its loading step stands still. After the focus returns, one Update clears the
    // flag.
    app->Update(APP_FRAME);
    EXPECT_TRUE(WorldZoomEnabled);
    EXPECT_EQ(app->game->loadingStep, step);
    // Input is dropped while paused.
    AltKey('M');
    EXPECT_EQ(app->requestedMode, TolvaneApp::MODE_GAME);

    Send({Event(IEngine::EVENT_SYSTEM, IEngine::SYSTEM_ACTIVATED)});
    EXPECT_FALSE(app->paused);
    app->Update(APP_FRAME);
    EXPECT_FALSE(WorldZoomEnabled);
}

TEST_F(AppTest, NoPauseWhenTheSettingIsOffOrInANetworkGame) {
    Start();
    // The focus is gained first, since a window that never had it does not pause anyway and the
    // checks below would then show nothing.
    app->OnPause(false);
    GameSettings::Instance()->pauseOnFocusLost = false;
    app->OnPause(true);
    EXPECT_FALSE(app->paused);
    // The setting is turned back on so that the network game alone can be what holds off the
    // pause.
    GameSettings::Instance()->pauseOnFocusLost = true;
    app->game->multiplayer = 1;
    nettest::InstallPlayingLobby(false);
    app->OnPause(true);
    EXPECT_FALSE(app->paused);
    // The lobby is a shared instance and would otherwise make later tests look like network games.
    LobbyInstance::ClearInstance();
}

// ---- Resize, shutdown -----------------------------------------------------------

TEST_F(AppTest, ResizeRefreshesAnOpenOptionsDialog) {
    class SubOptions : public OptionsDialog {};
    // A dialog registers itself.
    SubOptions options;
    // The dialog and the engine are made to disagree: the dialog says windowed, the engine full
    // screen. The flag can then become true only by being read again from the engine.
    options.fullscreen = false;
    engine.videoWindowed = false;
    // Before the game exists nothing is laid out.
    app->OnResize();
    EXPECT_FALSE(options.fullscreen);
    Start();
    Send({Event(IEngine::EVENT_SYSTEM, IEngine::SYSTEM_MODE_CHANGED)});
    EXPECT_TRUE(options.fullscreen);
    EXPECT_EQ(FindOptionsDialog(DialogManager::Instance()), &options);
}

TEST_F(AppTest, ShutdownSavesTheSettings) {
    Start();
    // Init has already written this file, so it is erased first. What is found afterwards must
    // come from the shutdown, and the changed frame-rate setting in it shows that the current
    // values were saved.
    engine.files.erase(L"/user/config.xml");
    GameSettings::Instance()->showFps = true;
    // Calls the shutdown callback directly, as registered in Start, so the application still
    // exists for TearDown to release.
    engine.callbacks[3]();
    const auto saved = engine.FileContent(L"/user/config.xml");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("<fps value=\"true\""), std::string::npos);
}

// ---- Log and archives --------------------------------------------------

TEST_F(AppTest, TheLastFiveLogMessagesAreKept) {
    // Messages logged while the application was being made would otherwise take up places in the
    // list.
    RecentLogTexts.clear();
    for (int i = 1; i <= 6; ++i)
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_CRITICAL, "line " + std::to_string(i)));
    EXPECT_EQ(RecentLogTexts,
              (std::vector<std::wstring>{L"line 2", L"line 3", L"line 4", L"line 5", L"line 6"}));
    // Lines the mask drops never reach the list.
    engLog::Instance()->mask = 50;
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, std::string("warning")));
    EXPECT_EQ(RecentLogTexts.back(), L"line 6");
}

// Lists names in the order given, as a folder may hold them.
class ListingEngine : public testsupport::RecordingEngine {
public:
    const wchar_t* FindFirstFile(const wchar_t* pattern, int kind) override {
        // The base is called so that the search appears in the call log, where the test counts it
        // and reads its pattern. Its result is dropped in favour of the listing.
        RecordingEngine::FindFirstFile(pattern, kind);
        next = 0;
        return FindNextFile();
    }
    const wchar_t* FindNextFile() override {
        // The pointer refers to the string inside the listing, so the listing must not change
        // during a search. Null ends the search, at once for an empty listing.
        return next < listing.size() ? listing[next++].c_str() : nullptr;
    }
    std::vector<std::wstring> listing;
    size_t next = 0;
};

TEST(AppArchives, ContentArchivesMountInByteOrderOfLowerCasedNames) {
    struct Case {
        std::vector<std::wstring> listing;
        std::vector<std::string> mounted;
    };
    // Byte order is not number order: dlc1.pak comes before dlc10.pak because the full stop sorts
    // before 0, and dlc10.pak before dlc2.pak because 1 sorts before 2. Names are lower-cased
    // before sorting and are mounted in that form.
    const Case cases[] = {
        {{}, {}},
        {{L"dlc2.pak", L"dlc10.pak", L"dlc1.pak"}, {"dlc1.pak", "dlc10.pak", "dlc2.pak"}},
        {{L"DLC_b.pak", L"dlc_A.PAK", L"Dlc0.pak"}, {"dlc0.pak", "dlc_a.pak", "dlc_b.pak"}},
        // Only names that begin with "dlc" once lower-cased.
        {{L"xdlc3.pak", L"dl.pak", L"dlc3.pak"}, {"dlc3.pak"}},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case starts with an empty call log. The former binding is put
        // back right after mounting, so the global never points at an engine that has gone out of
        // scope.
        ListingEngine engine;
        engine.listing = c.listing;
        IEngine* previous = SetEngineInterface(&engine);
        MountDlcPaks();
        SetEngineInterface(previous);
        std::vector<std::string> mounted;
        for (const auto& call : engine.CallsNamed("AddArchive")) mounted.push_back(call.texts[0]);
        EXPECT_EQ(mounted, c.mounted);
        ASSERT_EQ(engine.CountOf("FindFirstFile"), 1u);
        EXPECT_EQ(engine.CallsNamed("FindFirstFile")[0].texts[0], "dlc*.pak");
    }
}

}  // namespace
