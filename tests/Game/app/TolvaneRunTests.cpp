// The application for real: over the engine with its null device (headless),
// in an OpenGL window, and the program itself started as a process. Each run
// uses a program folder of its own, with the shipped archives or without.
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CustomGameOptions.h"
#include "ProgramFixture.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ScriptedProgram.h"
#include "TestSupport.h"
#include "app/TolvaneApp.h"
#include "creatures/AI.h"
#include "data/Scale.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "objects/ItemEntity.h"
#include "session/ActionMenu.h"
#include "session/Game.h"
#include "ui/CustomGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/LoadingDialog.h"
#include "ui/StartDialog.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

using testsupport::TempDir;

namespace {

using testsupport::LastLine;
using testsupport::PrivateDisplay;
using testsupport::ReadFile;
using testsupport::CopyShippedArchives;
using testsupport::Screenshot;
using testsupport::ShowsSkyAndGround;

constexpr int KEY_F9 = 120;

// A square cursor picture of one colour, written by the graphics library's
// PNG writer.
bool WriteCursor(const std::string& path, uint32_t argb) {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    if (!device) return false;
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    irr::video::IImage* image =
        driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(16, 16));
    for (irr::u32 y = 0; y < 16; ++y)
        for (irr::u32 x = 0; x < 16; ++x) image->setPixel(x, y, irr::video::SColor(argb));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const bool written = driver->writeImageToFile(image, path.c_str());
    image->drop();
    device->drop();
    return written;
}


// The log of the last run whose user folder lies in the program folder.
std::string UserLog(const std::string& programFolder) {
    // The engine keeps the user folder's case but lower-cases names below it.
    return ReadFile(programFolder + "/xdg/Quillmoss/Tolvane/tolvane.log");
}

// A log from the start of a run to its end.
void ExpectRunLog(const std::string& programFolder) {
    const std::string log = UserLog(programFolder);
    EXPECT_EQ(log.rfind("Log Started (", 0), 0u) << log;
    EXPECT_NE(log.find("App: 'Tolvane', version 1.2.005\n"), std::string::npos) << log;
    EXPECT_NE(LastLine(log).find("Closing app"), std::string::npos) << log;
}

// What a finished run left in its program folder without "main.pak".
void ExpectRunRecords(const std::string& programFolder) {
    ExpectRunLog(programFolder);
    EXPECT_EQ(ReadFile(programFolder + "/version.txt"), "1.2.005");
}



// Ends the engine's loop after a number of frames.
class FrameLimitedApp : public TolvaneApp {
public:
    explicit FrameLimitedApp(int frames_) : frames(frames_) {}
    void Update(float dt) override {
        TolvaneApp::Update(dt);
        ++updates;
        gameModeFrames += mode == MODE_GAME && game && CurrentWorld ? 1 : 0;
        if (updates == frames) g_Engine->Quit();
    }
    int frames;
    int updates = 0;
    int gameModeFrames = 0;
};

struct EngineRun {
    explicit EngineRun(std::unique_ptr<testsupport::TestEngine> engine_)
        : engine(std::move(engine_)) {
        SetEngineInterface(engine.get());
    }
    ~EngineRun() {
        TolvaneApp::ClearInstance();
        SetEngineInterface(nullptr);
    }
    std::unique_ptr<testsupport::TestEngine> engine;
};

TEST(AppRun, RunsFramesInGameModeAndLogsItsEnd) {
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    EngineRun run(testsupport::MakeTestEngine(dir.path(), true));
    auto* app = new FrameLimitedApp(30);
    app->Run();
    EXPECT_EQ(app->updates, 30);
    EXPECT_EQ(app->gameModeFrames, 30);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);
    EXPECT_EQ(engLog::Instance()->mask, 62u);
    ExpectRunRecords(dir.path());
    EXPECT_TRUE(dir.Exists("xdg/Quillmoss/Tolvane/config.xml"));
}

// A program folder with a downloaded "dlc1.pak" whose directory leaves bytes
// before its end record, and a cursor picture that is not one: a PCX under
// the PNG's name, or a PNG cut short.
void WriteHostileContent(const std::string& folder, bool cutCursor) {
    ASSERT_TRUE(testsupport::MakeZip(folder + "/dlc1.pak", {{"data/extra.xml", "<extra/>"}}));
    std::string pak = ReadFile(folder + "/dlc1.pak");
    pak.insert(pak.size() - 22, 30, 'Z');
    std::ofstream(folder + "/dlc1.pak", std::ios::binary | std::ios::trunc) << pak;
    const std::string cursor = folder + "/gfx/ui/cursor.png";
    ASSERT_TRUE(WriteCursor(cursor, 0xFFFFFFFF));
    const std::string png = ReadFile(cursor);
    std::string pcx("\x0A\x05\x01\x08\0\0\0\0\x0F\0\x0F\0", 12);
    std::ofstream(cursor, std::ios::binary | std::ios::trunc)
        << (cutCursor ? png.substr(0, png.size() / 2) : pcx + std::string(90, '\xCC'));
}

const std::vector<std::string> kRefusals = {
    "Can't mount archive 'dlc1.pak' (not a zip archive or damaged)",
    "LoadImage() Can't load image 'gfx/ui/cursor' (unreadable or damaged)"};

void RunOverHostileContent(bool cutCursor) {
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(WriteHostileContent(dir.path(), cutCursor));
    EngineRun run(testsupport::MakeTestEngine(dir.path(), true));
    auto* app = new FrameLimitedApp(30);
    app->Run();
    EXPECT_EQ(app->updates, 30);
    EXPECT_EQ(app->gameModeFrames, 30);
    ExpectRunRecords(dir.path());
    const std::string log = UserLog(dir.path());
    for (const std::string& line : kRefusals)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(AppRun, AHostileDlcAndACursorOfAnotherFormatAreRefusedAndTheRunGoesOn) {
    RunOverHostileContent(false);
}

TEST(AppRun, AHostileDlcAndACursorCutShortAreRefusedAndTheRunGoesOn) {
    RunOverHostileContent(true);
}

// The engine with access to its image table; the platform takes every
// cursor picture, as a desktop would.
class ImageCountingEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;
    bool setSystemCursor(irr::video::IImage*, int, int) override { return true; }
    int LiveImages() const {
        int live = 0;
        for (size_t i = 0; i < images_.size(); ++i)
            live += IsImageLive(static_cast<int>(i)) ? 1 : 0;
        return live;
    }
    int CursorImage() const { return cursorImage_; }
};

TEST(AppRun, SwitchingTheCursorLeavesNoImageBehind) {
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    ASSERT_TRUE(WriteCursor(dir.path() + "/gfx/ui/cursor.png", 0xFFFFFFFF));
    auto owned = std::make_unique<ImageCountingEngine>(testsupport::Wide(dir.path()), true);
    ImageCountingEngine* engine = owned.get();
    engine->Construct();
    EngineRun run(std::move(owned));
    auto* app = new TolvaneApp();
    app->RegisterCallbacksAndOptions();
    engine->Init();
    ASSERT_GE(engine->CursorImage(), 0);
    // Only the cursor holds the picture.
    EXPECT_EQ(engine->LiveImages(), 1);
    for (int i = 0; i < 20; ++i) {
        app->OnKey(KEY_F9, true);
        app->OnKey(KEY_F9, false);
    }
    EXPECT_TRUE(app->hardwareCursor);
    EXPECT_GE(engine->CursorImage(), 0);
    EXPECT_EQ(engine->LiveImages(), 1);
    app->OnKey(KEY_F9, true);
    EXPECT_EQ(engine->CursorImage(), -1);
    EXPECT_EQ(engine->LiveImages(), 0);
}

// ---- The shipped level -------------------------------------------------------------

// The objects of the level whose item type has the name.
std::vector<ItemEntity*> ObjectsNamed(const World& world, const std::string& name) {
    std::vector<ItemEntity*> found;
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && object->item && std::string(object->item->name.text) == name) found.push_back(object.Get());
    return found;
}

// The shipped map-file fixture in place of the generated level, for the
// tests that look at its cave, lamps and house.
void LoadShippedMapFixture(World& world) {
    LevelPrism::ClearInstance();
    ASSERT_TRUE(world.LoadMapFile(nullptr, L"maps/original.map"));
    world.FinishLevelSetup();
}

// An application that runs a script after every update.
class ScriptedApp : public TolvaneApp {
public:
    void Update(float dt) override {
        TolvaneApp::Update(dt);
        ++updates;
        if (script) script(*this);
    }
    World* LevelWorld() const { return game ? game->world.Get() : nullptr; }
    int updates = 0;
    std::function<void(ScriptedApp&)> script;
};

// The program over the shipped archives generates the first level, shows it
// behind the main menu and pans the view across it.
TEST(AppRun, GeneratesTheFirstLevelAndPansItBehindTheMainMenu) {
    TempDir dir;
    // One known map: ponds stand on most of them, not on all.
    LevelGenerator::SetFixedSeeds(5, 20261215);
    struct Unseed {
        ~Unseed() { LevelGenerator::ClearFixedSeeds(); }
    } unseed;
    EngineRun run(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK));
    run.engine->fixedFrameDelta = 1.0f / 60.0f;
    auto* app = new ScriptedApp();
    float menuScroll[2] = {0.0f, 0.0f};
    int menuAt = -1;
    std::vector<std::pair<int, float>> bar;  // loading step, bar value
    app->script = [&](ScriptedApp& a) {
        if (a.game && a.game->loading && a.game->loadingDialog && a.game->loadingDialog->GetLayout())
            if (auto* found = dynamic_cast<engLayoutBar*>(a.game->loadingDialog->GetLayout()->FindByVar("bar")))
                bar.emplace_back(a.game->loadingStep, found->GetValue());
        if (menuAt < 0 && a.game && a.game->mode == GameMode::MainMenu && !a.game->loading) menuAt = a.updates;
        if (menuAt >= 0 && a.updates == menuAt + 1) menuScroll[0] = a.LevelWorld()->scroll.x;
        if (menuAt >= 0 && a.updates == menuAt + 30) {
            menuScroll[1] = a.LevelWorld()->scroll.x;
            g_Engine->Quit();
        }
        if (a.updates == 200) g_Engine->Quit();
    };
    app->Run();
    ASSERT_GE(menuAt, 0) << "the main menu never opened";
    EXPECT_EQ(menuAt, 14);
    // The loading screen's bar shows step × 100 / 12 percent (a full bar
    // holds the 108 % of the last step).
    ASSERT_GE(bar.size(), 10u);
    for (const auto& [step, value] : bar)
        EXPECT_FLOAT_EQ(value, std::min(static_cast<float>(step) * 100.0f / 12.0f * 0.01f, 1.0f)) << step;
    const World& world = *app->LevelWorld();
    // Campaign level 1: a small world, its horizon from the level file.
    EXPECT_EQ(world.width, 160);
    EXPECT_EQ(world.height, 120);
    EXPECT_EQ(world.horizonRow, 60);
    EXPECT_NE(menuScroll[0], menuScroll[1]) << "the backdrop does not pan";

    // What it holds: ponds of water on the surface, the sea around the
    // island, lava at the bottom, and the start on the ground.
    int pondWater = 0, sea = 0, lava = 0;
    const int lavaType = world.FindBlockTypeIndex(HashStringBase<32>("lava"));
    const int seaType = world.FindBlockTypeIndex(HashStringBase<32>("sea"));
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) {
            const WorldCell& cell = *world.CellAt(x, y);
            pondWater += cell.water != 0 && y <= world.horizonRow + 6;
            sea += cell.fg == seaType;
            lava += cell.fg == lavaType && y >= world.height - 3;
        }
    EXPECT_GT(pondWater, 5);
    EXPECT_GT(sea, 100);
    EXPECT_GT(lava, 100);
    ASSERT_FALSE(world.spawnCells.empty());
    const vec2<int> start = world.spawnCells[0];
    EXPECT_EQ(world.trackedCell, start);
    EXPECT_LT(world.CellAt(start.x, start.y)->fg, 0);
    EXPECT_GE(world.CellAt(start.x, start.y + 1)->fg, 0) << "the start stands on the ground";
    const std::string log = UserLog(dir.path());
    EXPECT_EQ(log.find("is not a readable map"), std::string::npos) << log;
}

// ---- In a window ----------------------------------------------------------------

// Mesa's software renderer leaves the front buffer of a double-buffered
// window empty for the screenshot: draw single-buffered.
class WindowEngine : public testsupport::TestEngine {
public:
    explicit WindowEngine(std::wstring folder) : TestEngine(std::move(folder), false) {}
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override {
        irr::SIrrlichtCreationParameters single = p;
        single.Doublebuffer = false;
        return TestEngine::createGraphicsDevice(single);
    }
};

// Draws with the software cursor at a fixed place and reads the last frame.
class ShotApp : public FrameLimitedApp {
public:
    using FrameLimitedApp::FrameLimitedApp;
    void Init() override {
        TolvaneApp::Init();
        OnKey(KEY_F9, true);
    }
    void Draw() override {
        engInput::Instance()->pointer = vec2<int>(100, 100);
        TolvaneApp::Draw();
        if (updates + 1 < frames) return;
        g_Engine->Flush();
        auto* engine = static_cast<testsupport::TestEngine*>(g_Engine);
        irr::video::IImage* image = engine->device()->getVideoDriver()->createScreenShot();
        if (!image) return;
        shotWidth = static_cast<int>(image->getDimension().Width);
        for (int i = 0; i < 4; ++i)
            probes[i] = image->getPixel(probeAt[i][0], probeAt[i][1]).color & 0xFFFFFFu;
        image->drop();
    }
    const irr::u32 probeAt[4][2] = {{104, 104}, {112, 112}, {98, 98}, {300, 300}};
    uint32_t probes[4] = {1, 1, 1, 1};
    int shotWidth = 0;
};

TEST(AppRun, DrawsABlackFrameWithTheSoftwareCursorInAWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no X server of its own";
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(WriteCursor(dir.path() + "/gfx/ui/cursor.png", 0xFFFFFFFF));
    auto engine = std::make_unique<WindowEngine>(testsupport::Wide(dir.path()));
    engine->Construct();
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->SetOption(IEngine::OPTION_VSYNC, 0);
    EngineRun run(std::move(engine));
    auto* app = new ShotApp(5);
    app->Run();
    EXPECT_EQ(app->updates, 5);
    ASSERT_GT(app->shotWidth, 0);
    EXPECT_EQ(app->probes[0], 0xFFFFFFu);  // inside the cursor
    EXPECT_EQ(app->probes[1], 0xFFFFFFu);
    EXPECT_EQ(app->probes[2], 0x000000u);  // beside it
    EXPECT_EQ(app->probes[3], 0x000000u);
    ExpectRunRecords(dir.path());
}

// The scripted application that reads back the frames it is asked for.
class ShootingApp : public ScriptedApp {
public:
    void Draw() override {
        ScriptedApp::Draw();
        if (!shotWanted) return;
        shotWanted = false;
        g_Engine->Flush();
        auto* engine = static_cast<testsupport::TestEngine*>(g_Engine);
        irr::video::IImage* image = engine->device()->getVideoDriver()->createScreenShot();
        if (!image) return;
        Screenshot shot;
        shot.width = static_cast<int>(image->getDimension().Width);
        shot.height = static_cast<int>(image->getDimension().Height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels.push_back(image->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).color &
                                      0xFFFFFFu);
        image->drop();
        shots.push_back(std::move(shot));
    }
    bool shotWanted = false;
    std::vector<Screenshot> shots;
};

// A key as the window system delivers it.
void PostKey(irr::EKEY_CODE key, bool down) {
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = down;
    static_cast<testsupport::TestEngine*>(g_Engine)->device()->postEventFromUser(event);
}

vec2<int> ScreenOf(const World& world, const vec2<int>& cell) {
    const vec2<float> at = world.WorldToScreen(world.CellCenter(cell));
    return vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y));
}

// A cell on screen whose whole neighbourhood (one cell each way) is solid
// and unrevealed; (-1, -1) when none shows.
vec2<int> DeepRockOnScreen(const World& world, int screenWidth, int screenHeight) {
    for (int y = world.horizonRow + 6; y < world.height - 2; ++y)
        for (int x = 2; x < world.width - 2; ++x) {
            const vec2<int> at = ScreenOf(world, vec2<int>(x, y));
            if (at.x < 40 || at.y < 40 || at.x >= screenWidth - 40 || at.y >= screenHeight - 40) continue;
            bool deep = true;
            for (int dy = -1; dy <= 1 && deep; ++dy)
                for (int dx = -1; dx <= 1 && deep; ++dx) {
                    const WorldCell* cell = world.CellAt(x + dx, y + dy);
                    deep = cell && cell->fg >= 0 && (cell->flags & CELL_UNREVEALED);
                }
            if (deep) return vec2<int>(x, y);
        }
    return vec2<int>(-1, -1);
}

// The top block of each column in view (away from the menu's panel), with
// the block four rows below it, as screen points.
std::vector<std::pair<vec2<int>, vec2<int>>> SurfaceOnScreen(const World& world, int screenWidth, int screenHeight) {
    std::vector<std::pair<vec2<int>, vec2<int>>> found;
    for (int x = 0; x < world.width; ++x) {
        int top = 0;
        while (top < world.height && world.CellAt(x, top)->fg < 0) ++top;
        if (top + 4 >= world.height) continue;
        const vec2<int> at = ScreenOf(world, vec2<int>(x, top));
        const vec2<int> deep = ScreenOf(world, vec2<int>(x, top + 4));
        if (at.x < 40 || at.x >= screenWidth - 40 || at.y < 160 || deep.y >= screenHeight - 20) continue;
        found.emplace_back(at, deep);
    }
    return found;
}

// Updates since the main menu came up (menuAt notes when), or -1 while it
// has not; a run without it ends after 100 updates.
int FramesSinceMenu(ScriptedApp& a, int& menuAt) {
    if (menuAt < 0 && a.game && a.game->mode == GameMode::MainMenu && !a.game->loading) menuAt = a.updates;
    if (menuAt < 0) {
        if (a.updates == 100) g_Engine->Quit();
        return -1;
    }
    return a.updates - menuAt;
}

// A window engine over a folder holding the shipped archives.
std::unique_ptr<WindowEngine> ShippedWindowEngine(const TempDir& dir) {
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_MAIN_PAK, fs::path(dir.path()) / "main.pak");
    fs::copy_file(TOLVANE_LANG_PAK, fs::path(dir.path()) / "lang.pak");
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto engine = std::make_unique<WindowEngine>(testsupport::Wide(dir.path()));
    engine->Construct();
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->SetOption(IEngine::OPTION_VSYNC, 0);
    engine->fixedFrameDelta = 1.0f / 60.0f;
    return engine;
}

// The program shows the shipped map-file fixture lit behind its main menu, the view
// panning; in play (entered directly, as the level choice will) the cave's
// lamps light it against the dark unexplored rock, and the arrow keys move
// the view.
TEST(AppRun, ShowsTheShippedLevelLitAndTheArrowKeysMoveTheViewInPlay) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no X server of its own";
    TempDir dir;
    EngineRun run(ShippedWindowEngine(dir));
    auto* app = new ShootingApp();
    int menuAt = -1;
    float menuScroll[2] = {0.0f, 0.0f};
    // Screen points of surface blocks in the first menu shot, each with the
    // point four rows below it.
    std::vector<std::pair<vec2<int>, vec2<int>>> surface;
    vec2<int> lamp(-1, -1);
    float keyScroll[2] = {0.0f, 0.0f};
    app->script = [&](ScriptedApp& a) {
        auto& shooter = static_cast<ShootingApp&>(a);
        World* world = a.LevelWorld();
        const int frame = FramesSinceMenu(a, menuAt);
        if (frame < 0) return;
        // The menu starts over a random column; the test takes the meadow.
        if (frame == 0) {
            LoadShippedMapFixture(*world);
            world->CenterViewOn(world->CellCenter(vec2<int>(40, world->horizonRow - 7)));
        }
        if (frame == 2 || frame == 22) {
            menuScroll[frame == 2 ? 0 : 1] = world->scroll.x;
            if (frame == 2) surface = SurfaceOnScreen(*world, 1024, 768);
            shooter.shotWanted = true;
        }
        if (frame == 23) {
            // Play, as the level choice will start it: the menu goes, the
            // view goes down to the first lamp of the cave.
            // The menu goes as the Game lets it go into play: hidden and released.
            if (a.game->mainMenuDialog) {
                a.game->mainMenuDialog->Hide();
                a.game->mainMenuDialog.Reset();
            }
            a.game->mode = GameMode::Play;
            a.game->paused = false;
            const std::vector<ItemEntity*> lamps = ObjectsNamed(*world, "lamp");
            if (!lamps.empty()) lamp = lamps.front()->GetCell();
            world->scrollVelocity = vec2<float>();
            world->CenterViewOn(world->CellCenter(lamp));
        }
        if (frame == 26) shooter.shotWanted = true;
        if (frame == 27) {
            keyScroll[0] = world->scroll.x;
            PostKey(irr::KEY_RIGHT, true);
        }
        if (frame == 37) {
            PostKey(irr::KEY_RIGHT, false);
            keyScroll[1] = world->scroll.x;
        }
        if (frame == 38) g_Engine->Quit();
    };
    app->Run();
    ASSERT_GE(menuAt, 0) << "the main menu never opened";
    ASSERT_EQ(app->shots.size(), 3u);
    const World& world = *app->LevelWorld();
    const Screenshot& menuShot = app->shots[0];
    ASSERT_GT(menuShot.width, 0);

    // Behind the menu: the surface blocks are lit by the sky, the ground four
    // rows below them is dark. A lit grass block averages little over 40
    // here, so the floor leaves room for the rasteriser's rounding.
    for (const auto& [at, deep] : surface) {
        const float lit = menuShot.Brightness(at.x, at.y, 12);
        const float dark = menuShot.Brightness(deep.x, deep.y, 12);
        EXPECT_GT(lit, 30.0f) << "at " << at.x << ", " << at.y;
        EXPECT_LT(dark, lit * 0.5f) << "at " << at.x << ", " << at.y;
    }
    EXPECT_GT(surface.size(), 3u) << "the surface is not in view behind the menu";
    EXPECT_NE(menuScroll[0], menuScroll[1]);
    EXPECT_NE(app->shots[0].pixels, app->shots[1].pixels) << "the backdrop did not move";

    // In the cave: lamp light around the lamp, dark rock where nobody has been.
    const Screenshot& caveShot = app->shots[2];
    ASSERT_GE(lamp.x, 0) << "no lamp in the level";
    const vec2<int> lampAt(caveShot.width / 2, caveShot.height / 2);
    const float lampLight = caveShot.Brightness(lampAt.x, lampAt.y, 40);
    // The screen position of the deep rock is that of the cave frame: the
    // keys moved the view only after it.
    World& moved = const_cast<World&>(world);
    const vec2<float> later = moved.scroll;
    moved.CenterViewOn(moved.CellCenter(lamp));
    const vec2<int> rock = DeepRockOnScreen(moved, caveShot.width, caveShot.height);
    const vec2<int> rockAt = ScreenOf(moved, rock);
    moved.scroll = later;
    ASSERT_GE(rock.x, 0) << "no unexplored rock on screen";
    const float rockLight = caveShot.Brightness(rockAt.x, rockAt.y, 15);
    EXPECT_GT(lampLight, 40.0f) << "lamp " << lampLight << ", rock " << rockLight;
    EXPECT_LT(rockLight, 45.0f) << "lamp " << lampLight << ", rock " << rockLight;
    EXPECT_GT(lampLight, rockLight * 2.0f) << "lamp " << lampLight << ", rock " << rockLight;

    // The right arrow scrolls the view towards the right: the scroll falls.
    EXPECT_LT(keyScroll[1], keyScroll[0] - 10.0f);
}

// A mouse action as the window system delivers it.
void PostMouse(irr::EMOUSE_INPUT_EVENT kind, const vec2<int>& at, float wheel = 0.0f) {
    irr::SEvent event{};
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = kind;
    event.MouseInput.X = at.x;
    event.MouseInput.Y = at.y;
    event.MouseInput.Wheel = wheel;
    event.MouseInput.ButtonStates = kind == irr::EMIE_LMOUSE_PRESSED_DOWN || kind == irr::EMIE_MOUSE_MOVED ? 1 : 0;
    static_cast<testsupport::TestEngine*>(g_Engine)->device()->postEventFromUser(event);
}

// How many pixels of a square around (x, y) differ between two frames.
int ChangedPixels(const Screenshot& a, const Screenshot& b, int cx, int cy, int radius) {
    int changed = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) changed += a.At(x, y) != b.At(x, y);
    return changed;
}

// In play on the shipped level: a click on the house's door opens the
// action menu over it, a drag scrolls the view and leaves it gliding, and
// the wheel zooms in.
TEST(AppRun, InPlayAClickOpensTheMenuADragGlidesAndTheWheelZooms) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no X server of its own";
    TempDir dir;
    EngineRun run(ShippedWindowEngine(dir));
    auto* app = new ShootingApp();
    int menuAt = -1;
    const vec2<int> door(44, 15);
    vec2<int> doorAt(-1, -1);
    size_t menuEntries = 0;
    vec2<float> scrollBeforeDrag, scrollAtRelease, scrollAfterGlide;
    float glideAtRelease = 0.0f;
    float zoomBefore = 0.0f, zoomAfter = 0.0f;
    const vec2<int> grab(700, 200);
    app->script = [&](ScriptedApp& a) {
        auto& shooter = static_cast<ShootingApp&>(a);
        World* world = a.LevelWorld();
        const int frame = FramesSinceMenu(a, menuAt);
        if (frame < 0) return;
        Game& game = *a.game;
        switch (frame) {
            case 0:
                LoadShippedMapFixture(*world);
                // The menu goes as the Game lets it go into play: hidden and released.
                if (game.mainMenuDialog) {
                    game.mainMenuDialog->Hide();
                    game.mainMenuDialog.Reset();
                }
                game.mode = GameMode::Play;
                game.paused = false;
                world->scrollVelocity = vec2<float>();
                world->CenterViewOn(world->CellCenter(door));
                break;
            case 4:
                doorAt = ScreenOf(*world, door);
                shooter.shotWanted = true;
                break;
            case 5:
                PostMouse(irr::EMIE_MOUSE_MOVED, doorAt);
                PostMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, doorAt);
                break;
            case 6: PostMouse(irr::EMIE_LMOUSE_LEFT_UP, doorAt); break;
            case 9:
                menuEntries = game.actionMenu ? game.actionMenu->entries.size() : 0;
                shooter.shotWanted = true;
                break;
            case 10:
                // A press elsewhere closes the menu.
                PostMouse(irr::EMIE_MOUSE_MOVED, grab);
                PostMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, grab);
                break;
            case 11: PostMouse(irr::EMIE_LMOUSE_LEFT_UP, grab); break;
            case 12:
                scrollBeforeDrag = world->scroll;
                shooter.shotWanted = true;
                PostMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, grab);
                break;
            case 18: case 19: case 20: case 21: case 22:
                PostMouse(irr::EMIE_MOUSE_MOVED, grab - vec2<int>(40 * (frame - 17), 0));
                break;
            case 23:
                PostMouse(irr::EMIE_LMOUSE_LEFT_UP, grab - vec2<int>(200, 0));
                break;
            case 24:
                scrollAtRelease = world->scroll;
                glideAtRelease = game.scrollVelocity.x;
                break;
            case 30:
                scrollAfterGlide = world->scroll;
                shooter.shotWanted = true;
                zoomBefore = Scale::Instance()->GetZoom();
                PostMouse(irr::EMIE_MOUSE_WHEEL, vec2<int>(512, 384), 1.0f);
                break;
            case 50:
                zoomAfter = Scale::Instance()->GetZoom();
                shooter.shotWanted = true;
                break;
            case 51: g_Engine->Quit(); break;
            default: break;
        }
    };
    app->Run();
    ASSERT_GE(menuAt, 0) << "the main menu never opened";
    ASSERT_EQ(app->shots.size(), 5u);

    // The menu's buttons stand above and below the door.
    EXPECT_GE(menuEntries, 2u);
    EXPECT_GT(ChangedPixels(app->shots[0], app->shots[1], doorAt.x, doorAt.y - 85, 25), 100);
    EXPECT_GT(ChangedPixels(app->shots[0], app->shots[1], doorAt.x, doorAt.y + 85, 25), 100);

    // The drag to the left moved the view with the pointer, and the view
    // glides on after the release.
    EXPECT_LT(scrollAtRelease.x, scrollBeforeDrag.x - 100.0f);
    EXPECT_LT(glideAtRelease, -100.0f);
    EXPECT_LT(scrollAfterGlide.x, scrollAtRelease.x - 1.0f);
    EXPECT_GT(ChangedPixels(app->shots[2], app->shots[3], 512, 384, 100), 1000);

    // The wheel zoomed in.
    EXPECT_GT(zoomAfter, zoomBefore);
    EXPECT_GT(ChangedPixels(app->shots[3], app->shots[4], 512, 384, 100), 1000);
}

// The window's pixel under a point of the game's screen.
vec2<int> InShot(const Screenshot& shot, const vec2<float>& at) {
    const int* screen = g_AppContext->GetScreenSize();
    return vec2<int>(static_cast<int>(at.x * static_cast<float>(shot.width) / static_cast<float>(screen[0])),
                     static_cast<int>(at.y * static_cast<float>(shot.height) / static_cast<float>(screen[1])));
}

// In play the in-game panel stands over the level: its slot row and its
// buttons are what the level shows through once the panel is hidden, and a
// click through the window system on the speed button shows "sp15".
TEST(AppRun, InPlayThePanelStandsOverTheLevelAndItsSpeedButtonTakesAClick) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no X server of its own";
    TempDir dir;
    EngineRun run(ShippedWindowEngine(dir));
    auto* app = new ShootingApp();
    int menuAt = -1;
    vec2<float> slotsAt, speedAt, menuButtonAt;
    vec2<int> speedClick(-1, -1);
    float speedBefore = 0.0f, speedAfter = 0.0f;
    bool sp15Before = true, sp15After = false;
    app->script = [&](ScriptedApp& a) {
        auto& shooter = static_cast<ShootingApp&>(a);
        const int frame = FramesSinceMenu(a, menuAt);
        if (frame < 0) return;
        Game& game = *a.game;
        engLayout* layout = game.hud ? game.hud->GetLayout() : nullptr;
        const auto centre = [layout](const char* var) {
            engLayoutObject* object = layout ? layout->FindObject(var) : nullptr;
            return object ? object->GetOBB().GetCenter() : vec2<float>(-1.0f, -1.0f);
        };
        const auto shown = [layout](const char* var) {
            engLayoutObject* object = layout ? layout->FindObject(var) : nullptr;
            return object && object->IsVisibleInTree();
        };
        switch (frame) {
            case 0:
                // The menu goes as the Game lets it go into play: hidden and released.
                if (game.mainMenuDialog) {
                    game.mainMenuDialog->Hide();
                    game.mainMenuDialog.Reset();
                }
                game.mode = GameMode::Play;
                game.paused = false;
                a.LevelWorld()->scrollVelocity = vec2<float>();
                break;
            case 20:
                slotsAt = centre("buttons");
                speedAt = centre("change_sp");
                menuButtonAt = centre("menu");
                speedBefore = game.selectedSpeed;
                sp15Before = shown("sp15");
                shooter.shotWanted = true;
                break;
            case 21:
                game.hud->ShowUi(false);
                game.hud->ShowDownPanel(false);
                break;
            case 22: shooter.shotWanted = true; break;
            case 23:
                game.hud->ShowUi(true);
                game.hud->ShowDownPanel(true);
                break;
            case 30:
                speedClick = InShot(shooter.shots[0], speedAt);
                PostMouse(irr::EMIE_MOUSE_MOVED, speedClick);
                PostMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, speedClick);
                break;
            case 31: PostMouse(irr::EMIE_LMOUSE_LEFT_UP, speedClick); break;
            case 40:
                speedAfter = game.selectedSpeed;
                sp15After = shown("sp15");
                shooter.shotWanted = true;
                break;
            case 41: g_Engine->Quit(); break;
            default: break;
        }
    };
    app->Run();
    ASSERT_GE(menuAt, 0) << "the main menu never opened";
    ASSERT_EQ(app->shots.size(), 3u);
    const Screenshot& panel = app->shots[0];
    const Screenshot& bare = app->shots[1];
    const Screenshot& faster = app->shots[2];

    // The slot row, the speed button and the menu button are drawn over the level.
    for (const vec2<float>& at : {slotsAt, speedAt, menuButtonAt}) {
        const vec2<int> p = InShot(panel, at);
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        ASSERT_GE(p.x, 0);
        ASSERT_GE(p.y, 0);
        ASSERT_LT(p.x, panel.width);
        ASSERT_LT(p.y, panel.height);
        EXPECT_GT(ChangedPixels(panel, bare, p.x, p.y, 12), 100) << "nothing of the panel drawn there";
    }

    // The click went through the window to "change_sp": the speed is 1.5 and "sp15" shows.
    EXPECT_EQ(speedBefore, 1.0f);
    EXPECT_FALSE(sp15Before);
    EXPECT_EQ(speedAfter, 1.5f);
    EXPECT_TRUE(sp15After);
    EXPECT_GT(ChangedPixels(panel, faster, speedClick.x, speedClick.y, 10), 30) << "\"sp15\" is not drawn";
}

// The running program's main menu clicked through the window system: each
// choice acts only once its push has played; "choose" leaves the menu,
// hidden, for the slot choice, and the goblin's push ends the program.
TEST(AppRun, TheMainMenusChoicesActWhenTheirPushHasPlayed) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no X server of its own";
    const struct {
        const char* object;
        bool endsTheProgram;
    } cases[] = {{"choose", false}, {"quit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        TempDir dir;
        EngineRun run(ShippedWindowEngine(dir));
        auto* app = new ScriptedApp();
        int menuAt = -1;
        bool endedByTest = false;
        bool actedBeforeThePushEnded = false;
        int32_t modeAfter = GameMode::MainMenu;
        bool menuShownAfter = true;
        app->script = [&](ScriptedApp& a) {
            const int frame = FramesSinceMenu(a, menuAt);
            if (frame < 0) return;
            Game& game = *a.game;
            if (frame == 10) {
                engLayoutObject* object =
                    game.mainMenuDialog ? game.mainMenuDialog->GetLayout()->FindObject(c.object) : nullptr;
                if (!object) {
                    endedByTest = true;
                    g_Engine->Quit();
                    return;
                }
                const vec2<float> centre = object->GetWorldPosition();
                const vec2<int> at(static_cast<int>(centre.x), static_cast<int>(centre.y));
                PostMouse(irr::EMIE_MOUSE_MOVED, at);
                PostMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, at);
                PostMouse(irr::EMIE_LMOUSE_LEFT_UP, at);
            }
            // The pushes last about a third of a second.
            if (frame == 12) actedBeforeThePushEnded = game.mode != GameMode::MainMenu;
            if (frame == 90) {
                modeAfter = game.mode;
                menuShownAfter = game.mainMenuDialog && game.mainMenuDialog->IsShown();
                endedByTest = true;
                g_Engine->Quit();
            }
        };
        app->Run();
        ASSERT_GE(menuAt, 0) << "the main menu never opened";
        EXPECT_FALSE(actedBeforeThePushEnded);
        EXPECT_EQ(!endedByTest, c.endsTheProgram);
        if (!c.endsTheProgram) {
            EXPECT_EQ(modeAfter, GameMode::SelectSlot);
            EXPECT_FALSE(menuShownAfter);
        }
    }
}

// The cell of a pond's water with the most water above it that stands on a
// block with room for a shaft of four cells under it; (-1, -1) when none.
vec2<int> PondOverGround(const World& world) {
    vec2<int> best(-1, -1);
    int deepest = 0;
    for (int x = 2; x < world.width - 2; ++x)
        for (int y = 1; y <= world.horizonRow + 6 && y + 5 < world.height; ++y) {
            const WorldCell& cell = *world.CellAt(x, y);
            if (!(cell.water & 31) || world.CellAt(x, y + 1)->fg < 0) continue;
            int depth = 0;
            while (y - depth >= 0 && (world.CellAt(x, y - depth)->water & 31)) ++depth;
            if (depth > deepest) {
                deepest = depth;
                best = vec2<int>(x, y);
            }
        }
    return best;
}

// In play on the generated first level: a shaft opened under a pond takes
// its water, which falls through it; two frames a second apart show it.
TEST(AppRun, WaterFallsThroughAShaftOpenedUnderAPond) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no X server of its own";
    TempDir dir;
    LevelGenerator::SetFixedSeeds(5, 20261215);
    EngineRun run(ShippedWindowEngine(dir));
    // A steady frame step: the second look comes a second of game time later
    // however fast the machine draws.
    run.engine->fixedFrameDelta = 1.0f / 60.0f;
    auto* app = new ShootingApp();
    int menuAt = -1;
    vec2<int> pond(-1, -1);
    constexpr int kShaft = 4;
    int shaftWater[2] = {0, 0};
    vec2<int> top, bottom;  // the shaft on screen
    app->script = [&](ScriptedApp& a) {
        auto& shooter = static_cast<ShootingApp&>(a);
        World* world = a.LevelWorld();
        const int frame = FramesSinceMenu(a, menuAt);
        if (frame < 0) return;
        if (frame == 0) {
            pond = PondOverGround(*world);
            if (pond.x < 0) {
                g_Engine->Quit();
                return;
            }
            // The menu goes as the Game lets it go into play: hidden and released.
            if (a.game->mainMenuDialog) {
                a.game->mainMenuDialog->Hide();
                a.game->mainMenuDialog.Reset();
            }
            a.game->mode = GameMode::Play;
            a.game->paused = false;
            world->scrollVelocity = vec2<float>();
            world->CenterViewOn(world->CellCenter(vec2<int>(pond.x, pond.y + kShaft / 2)));
        }
        auto waterInShaft = [&] {
            int units = 0;
            for (int y = pond.y + 1; y <= pond.y + kShaft; ++y)
                units += Water::Instance()->PrismLevelAt(vec2<int>(pond.x, y));
            return units;
        };
        if (frame == 5) {
            for (int y = pond.y + 1; y <= pond.y + kShaft; ++y) {
                world->SetBlock(pond.x, y, -1, false);
                world->ClearCellFlags(pond.x, y, CELL_UNREVEALED);
                world->AddWaterAround(pond.x, y);
            }
        }
        if (frame == 6) {
            top = ScreenOf(*world, vec2<int>(pond.x, pond.y + 1));
            bottom = ScreenOf(*world, vec2<int>(pond.x, pond.y + kShaft));
        }
        if (frame == 6 || frame == 66) {
            shaftWater[frame == 6 ? 0 : 1] = waterInShaft();
            shooter.shotWanted = true;
        }
        if (frame == 67) g_Engine->Quit();
    };
    app->Run();
    LevelGenerator::ClearFixedSeeds();
    ASSERT_GE(menuAt, 0) << "the main menu never opened";
    ASSERT_GE(pond.x, 0) << "no pond on the ground";
    ASSERT_EQ(app->shots.size(), 2u);
    EXPECT_GT(shaftWater[1], shaftWater[0]) << "the water did not enter the shaft";

    // Where the shaft shows, the second frame has the water's blue-green
    // where the first had dark ground: in the evening light water is dim.
    auto blue = [&](const Screenshot& shot) {
        int count = 0;
        for (int y = top.y - 32; y <= bottom.y + 32; ++y)
            for (int x = top.x - 16; x <= top.x + 16; ++x) {
                const uint32_t c = shot.At(x, y);
                count += (c & 0xFF) > ((c >> 16) & 0xFF) + 8;
            }
        return count;
    };
    EXPECT_GT(blue(app->shots[1]), blue(app->shots[0]) + 400)
        << "blue before " << blue(app->shots[0]) << ", after " << blue(app->shots[1]);
}

// ---- The program ----------------------------------------------------------------

#if defined(TOLVANE_PROGRAM_PATH)

// The program in a folder of its own, on an X server of the test's own.
class ProgramWindow : public testsupport::ProgramTest {
protected:
    // Runs the program until its window shows (what `shown` waits for) and
    // closes; its exit status.
    int Run(const std::vector<std::string>& logLines = {},
            const std::function<bool(const Screenshot&)>& shown = {}) {
        const int status =
            testsupport::RunProgramUntilItsWindowCloses(display, dir.path(), &closeSent, logLines, shown);
        EXPECT_TRUE(closeSent);
        const std::string log = UserLog(dir.path());
        for (const std::string& line : logLines)
            EXPECT_NE(log.find(line), std::string::npos) << "never logged: " << line << "\n" << log;
        return status;
    }

    bool closeSent = false;
};

// A "main.pak" of one file: the program needs its archive to start, not
// what the archive holds.
void WriteBareMainArchive(const std::string& folder) {
    ASSERT_TRUE(testsupport::MakeZip(folder + "/main.pak", {{"data/empty.txt", "-"}}));
}

TEST_F(ProgramWindow, StartsRunsAndEndsWithExitCodeZeroWhenItsWindowCloses) {
    ASSERT_NO_FATAL_FAILURE(WriteBareMainArchive(dir.path()));
    EXPECT_EQ(Run(), 0);
    ExpectRunLog(dir.path());
}

// Closed only once both refusals are in its log: it ran on past them.
TEST_F(ProgramWindow, AHostileDlcAndCursorAreRefusedAndTheProgramRunsOn) {
    ASSERT_NO_FATAL_FAILURE(WriteHostileContent(dir.path(), false));
    ASSERT_NO_FATAL_FAILURE(WriteBareMainArchive(dir.path()));
    EXPECT_EQ(Run(kRefusals), 0);
    ExpectRunLog(dir.path());
}

// Sizes and volumes no display or sound can use: the program starts on the
// desktop's size, says what it refused, and writes the file back sound.
TEST_F(ProgramWindow, ASettingsFileOutOfEveryRangeStartsNormallyAndIsWrittenBackSound) {
    ASSERT_NO_FATAL_FAILURE(WriteBareMainArchive(dir.path()));
    const std::string folder = dir.path() + "/xdg/Quillmoss/Tolvane";
    std::filesystem::create_directories(folder);
    const std::string huge = "100000000000000000000";
    std::ofstream(folder + "/config.xml")
        << "<root><display><width value='" << huge << "'/><height value='" << huge
        << "'/><fullscreen value='false'/></display><audio><ambient value='1e20'/><music value='-3'/>"
           "<sound value='"
        << huge << "'/></audio><game><max_resources_count value='-" << huge << "'/></game></root>";
    EXPECT_EQ(Run({"GameSettings: 'display/width x height' of 2147483647 x 2147483647 is out of range"}), 0);
    ExpectRunLog(dir.path());

    const std::string written = ReadFile(folder + "/config.xml");
    auto value = [&written](const std::string& element) {
        const size_t at = written.find("<" + element + " value=\"");
        if (at == std::string::npos) return std::string("<none>");
        const size_t from = at + element.size() + 9;
        return written.substr(from, written.find('"', from) - from);
    };
    // Under this X server the desktop is the only mode.
    EXPECT_EQ(value("width"), "1024") << written;
    EXPECT_EQ(value("height"), "768") << written;
    EXPECT_EQ(value("ambient"), "0.700000") << written;
    EXPECT_EQ(value("music"), "0.700000") << written;
    EXPECT_EQ(value("sound"), "1") << written;
    EXPECT_EQ(value("max_resources_count"), "999") << written;
}

// A program folder with the program and its engine, and the user folder
// below it; the program's exit status, what it wrote to standard error
// into err.
int RunUntilItEnds(const std::string& folder, std::string& err) {
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_PROGRAM_PATH, folder + "/tolvane", fs::copy_options::overwrite_existing);
    fs::copy_file(TOLVANE_ENGINE_PATH, folder + "/" + fs::path(TOLVANE_ENGINE_PATH).filename().string(),
                  fs::copy_options::overwrite_existing);
    int errPipe[2];
    if (pipe(errPipe) != 0) return -1;
    testsupport::SpawnOptions options;
    options.environment = {"XDG_DATA_HOME=" + folder + "/xdg", "ALSOFT_DRIVERS=null"};
    options.errorsTo = errPipe[1];
    const pid_t pid = testsupport::Spawn({folder + "/tolvane"}, options);
    close(errPipe[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(n));
    close(errPipe[0]);
    int status = -1;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without its data the program opens no window: it says why on standard
// error and in its log and ends with a failure status at once.
TEST_F(ProgramWindow, AMissingOrDamagedMainArchiveEndsTheProgramAtOnceSayingWhy) {
    const struct {
        const char* name;
        const char* archive;  // nullptr: none
        const char* why;
    } cases[] = {{"missing", nullptr, "is missing"},
                 {"damaged", "PK\x03\x04 not an archive at all", "cannot be read (it is damaged or not an archive)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        if (c.archive) std::ofstream(folder.path() + "/main.pak", std::ios::binary) << c.archive;
        std::string err;
        EXPECT_EQ(RunUntilItEnds(folder.path(), err), 2);
        const std::string logPath = folder.path() + "/xdg/Quillmoss/Tolvane/tolvane.log";
        EXPECT_EQ(err, std::string("Tolvane: its data archive \"main.pak\" beside the program ") + c.why +
                           "; reinstall the game. The log: " + logPath + "\n");
        const std::string log = ReadFile(logPath);
        EXPECT_NE(log.find(std::string("c The data archive 'main.pak' beside the program ") + c.why +
                           ", the program ends"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Creating irrlicht device"), std::string::npos) << "no window was opened\n" << log;
    }
}

// Looks at the program's window until a frame shows a level and a later one
// shows it changed, as the main menu's backdrop pans the view.
struct PanningLevelWatch {
    bool operator()(const Screenshot& seen) {
        Screenshot shot = seen;
        if (shot.width == 0 || !ShowsSkyAndGround(shot)) return false;
        if (first.width == 0) {
            first = std::move(shot);
            return false;
        }
        moved = shot.pixels != first.pixels;
        return moved;
    }
    Screenshot first;
    bool moved = false;
};

// Whether the log holds the lines in this order.
bool InOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
        from = log.find(line + "\n", from);
        if (from == std::string::npos) return false;
    }
    return true;
}

// A new player's first start: the program generates a level, its loading
// steps end, and the main menu opens over that level, the view panning.
TEST_F(ProgramWindow, OnAFreshUserFolderTheMainMenuOpensOverTheGeneratedLevel) {
    CopyShippedArchives(dir.path());
    PanningLevelWatch watch;
    EXPECT_EQ(Run({"Generate new map..", "Post loading.."}, std::ref(watch)), 0);
    EXPECT_GT(watch.first.width, 0) << "the window never showed the level";
    EXPECT_TRUE(watch.moved) << "the level behind the menu stood still";
    ExpectRunLog(dir.path());
    const std::string log = UserLog(dir.path());
    EXPECT_TRUE(InOrder(log, {"Load profile..", "Generate new map..", "Post loading.."})) << log;
    // No slot to load: that step is skipped.
    EXPECT_EQ(log.find("Loading gamesave.."), std::string::npos) << log;
    EXPECT_EQ(log.find("Start game.."), std::string::npos) << log;
}

// A first run in this process over the shipped archives of the folder: from
// the main menu it starts a custom game, as the menu's new-game choice does,
// plays it for a moment and ends, and the application saves the game in the
// slot in use at its end, as the program does.
void PlayACustomGameAndSaveIt(const TempDir& dir) {
    EngineRun run(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK));
    run.engine->fixedFrameDelta = 1.0f / 60.0f;
    // The settings it writes are those of a first run on the test's screen.
    run.engine->SetFakeDesktop(1024, 768, 24);
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto* app = new ScriptedApp();
    int menuAt = -1;
    bool played = false;
    app->script = [&](ScriptedApp& a) {
        const int frame = FramesSinceMenu(a, menuAt);
        if (frame == 0) {
            a.game->mode = GameMode::CustomGame;
            a.game->StartCustomGame(testsupport::CustomGameOptions("usual_medium", "small", "normal"), 0);
        }
        if (frame == 30) {
            played = a.game->mode == GameMode::Play && !a.game->paused;
            g_Engine->Quit();
        }
    };
    app->Run();
    ASSERT_GE(menuAt, 0) << "the first run's main menu never opened";
    ASSERT_TRUE(played);
    ASSERT_TRUE(std::filesystem::exists(dir.path() + "/xdg/Quillmoss/Tolvane/saves/slot1/game1.sav"))
        << "the first run saved no game";
}

// With a level saved in the slot in use, the program loads it instead of
// making one, starts the game and opens the main menu over it.
TEST_F(ProgramWindow, WithASavedLevelItLoadsTheSlotStartsTheGameAndOpensTheMainMenuOverIt) {
    ASSERT_NO_FATAL_FAILURE(PlayACustomGameAndSaveIt(dir));
    PanningLevelWatch watch;
    EXPECT_EQ(Run({"Loading gamesave..", "Post loading..", "Start game.."}, std::ref(watch)), 0);
    EXPECT_GT(watch.first.width, 0) << "the window never showed the level";
    EXPECT_TRUE(watch.moved) << "the level behind the menu stood still";
    ExpectRunLog(dir.path());
    const std::string log = UserLog(dir.path());
    EXPECT_TRUE(InOrder(log, {"Load profile..", "Loading gamesave..", "Post loading..", "Start game.."})) << log;
    EXPECT_EQ(log.find("Generate new map.."), std::string::npos) << log;
    EXPECT_EQ(log.find("Error loading game save"), std::string::npos) << log;
}

// How many pixels of the box differ between two frames of one size.
int ChangedInBox(const Screenshot& a, const Screenshot& b, int x0, int y0, int x1, int y1) {
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) changed += a.At(x, y) != b.At(x, y);
    return changed;
}

// Driven as a player drives it, through the window system: over a saved
// slot the main menu opens, Return continues the slot in play (the menu's
// frame goes from the top of the window), and closing the window then ends
// the program with status 0.
TEST_F(ProgramWindow, ReturnOnTheMainMenuContinuesTheSlotInPlay) {
    ASSERT_NO_FATAL_FAILURE(PlayACustomGameAndSaveIt(dir));
    using namespace testsupport;
    // The menu's frame stands still at the top centre while the level
    // pans behind it.
    Screenshot menu;
    const auto frameBox = [](const Screenshot& shot) {
        return std::array<int, 4>{shot.width / 2 - 170, 40, shot.width / 2 + 170, 120};
    };
    const auto menuGone = [&menu, &frameBox](const Screenshot& shot) {
        if (shot.width != menu.width || shot.height != menu.height) return false;
        const auto [x0, y0, x1, y1] = frameBox(shot);
        return ChangedInBox(menu, shot, x0, y0, x1, y1) > (x1 - x0) * (y1 - y0) / 2;
    };
    ScriptedProgram program(display, dir.path());
    const Outcome outcome = program.Run({
        {"the main menu over the slot",
         {Logged("Start game.."), Shows("the level", ShowsSkyAndGround)},
         [&menu](ScriptedProgram& p) {
             menu = p.Pixels();
             return menu.width > 0 && Press(kKeyReturn)(p);
         }},
        {"play", {Shows("the level without the menu's frame", menuGone)}, CloseWindow()},
    });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.done, 2u);
    EXPECT_EQ(outcome.status, 0);
    ExpectRunLog(dir.path());
}

// Where no X server answers, the program says so on stderr, leaves the
// engine's reasons in its log and ends with a failure status.
TEST(AppProgram, WithoutAnXServerSaysWhyAndEndsWithAFailureStatus) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_PROGRAM_PATH, dir.path() + "/tolvane");
    fs::copy_file(TOLVANE_ENGINE_PATH,
                  dir.path() + "/" + fs::path(TOLVANE_ENGINE_PATH).filename().string());
    ASSERT_NO_FATAL_FAILURE(WriteBareMainArchive(dir.path()));
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("DISPLAY", ":4711", 1);
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(errPipe[1]);
        const std::string program = dir.path() + "/tolvane";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    close(errPipe[1]);
    std::string err;
    char buffer[512];
    ssize_t n;
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(n));
    close(errPipe[0]);
    int status = -1;
    waitpid(pid, &status, 0);

    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string logPath = dir.path() + "/xdg/Quillmoss/Tolvane/tolvane.log";
    EXPECT_EQ(err, "Tolvane: could not open its window on the X display \":4711\"; the log says more: " +
                       logPath + "\n");
    const std::string log = ReadFile(logPath);
    for (const char* line : {"Can't connect to X display ':4711'", "Creating irrlicht device - Failed",
                             "c Can't open the window, the program ends"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

#endif

}  // namespace
