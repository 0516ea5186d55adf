// Construction, strings, options, values, device creation and the main loop,
// over a null-driver device so that no display is needed.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::MakeTestEngine;
using testsupport::TempDir;
using testsupport::TestEngine;

namespace {

// Matches the whole line exactly, not a prefix or a part, so the expected texts below must carry
// the engine's number formatting too, such as the two decimals of "1.78".
bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- Strings ------------------------------------------------------------------

TEST(EngineStrings, DefaultsAfterConstruction) {
    // Each test works in a temporary directory of its own, so files written by one test cannot
    // change what another reads.
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    const std::wstring xdg = dir.wpath() + L"/xdg";
    // The id 99 has no name and must still give an empty string. The comparison below builds on
    // the returned pointer, so a null there would break the check rather than just fail it.
    const std::vector<std::pair<int, std::wstring>> expected = {
        {IEngine::STRING_ENGINE_VERSION, L"1.8.4.0"},
        {IEngine::STRING_CAPTION, L"Caption"},
        {IEngine::STRING_PRODUCT, L"TestProduct"},
        {IEngine::STRING_APP_VERSION, L"tech build"},
        {IEngine::STRING_USER_FOLDER, xdg + L"/Quillmoss/TestProduct/"},
        {IEngine::STRING_COMMAND_LINE, L"tolvane -test"},
        {IEngine::STRING_LANGUAGE, L"English"},
        {IEngine::STRING_LANGUAGE_FOLDER, L"lang/english/"},
        {IEngine::STRING_ATLAS_FOLDER, L"gfx_atlas"},
        {IEngine::STRING_PROGRAM_FOLDER, dir.wpath()},
        {IEngine::STRING_EXTRA, L""},
        {99, L""},
    };
    for (const auto& [id, text] : expected) EXPECT_EQ(engine->GetString(id), text) << id;
}

TEST(EngineStrings, SettersKeepTheirRules) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    // The asterisk and the exclamation mark are dropped while the space and the digit stay. The
    // user folder is then rebuilt from the cleaned name, so a character refused here never reaches
    // the path.
    engine->SetString(IEngine::STRING_PRODUCT, L"Tol*vane 2!");
    EXPECT_STREQ(engine->GetString(IEngine::STRING_PRODUCT), L"Tolvane 2");
    EXPECT_EQ(std::wstring(engine->GetString(IEngine::STRING_USER_FOLDER)),
              dir.wpath() + L"/xdg/Quillmoss/Tolvane 2/");

    // The folder is derived from the language name in lower case: "Deutsch" gives "lang/deutsch/".
    engine->SetString(IEngine::STRING_LANGUAGE, L"Deutsch");
    EXPECT_STREQ(engine->GetString(IEngine::STRING_LANGUAGE_FOLDER), L"lang/deutsch/");

    // Read-only ids are ignored.
    for (int id : std::initializer_list<int>{IEngine::STRING_ENGINE_VERSION, IEngine::STRING_USER_FOLDER,
                   IEngine::STRING_COMMAND_LINE, IEngine::STRING_LANGUAGE_FOLDER,
                   IEngine::STRING_PROGRAM_FOLDER, IEngine::STRING_EXTRA}) {
        // The old text is copied into a string of its own. Keeping just the returned pointer could
        // compare the engine's buffer with itself and hide a change.
        std::wstring before = engine->GetString(id);
        engine->SetString(id, L"changed");
        EXPECT_EQ(engine->GetString(id), before) << id;
    }

    // Product, version text and atlas folder are fixed once the device exists.
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    // Without a device these setters would still be accepted, so the checks that follow would fail
    // for the wrong reason.
    ASSERT_TRUE(engine->HasDevice());
    engine->SetString(IEngine::STRING_PRODUCT, L"Other");
    engine->SetString(IEngine::STRING_APP_VERSION, L"v2");
    engine->SetString(IEngine::STRING_ATLAS_FOLDER, L"atlas2");
    // The caption is the counterexample: it is set in the same way and at the same time, but still
    // changes with a device present.
    engine->SetString(IEngine::STRING_CAPTION, L"Window");
    EXPECT_STREQ(engine->GetString(IEngine::STRING_PRODUCT), L"Tolvane 2");
    EXPECT_STREQ(engine->GetString(IEngine::STRING_APP_VERSION), L"tech build");
    EXPECT_STREQ(engine->GetString(IEngine::STRING_ATLAS_FOLDER), L"gfx_atlas");
    EXPECT_STREQ(engine->GetString(IEngine::STRING_CAPTION), L"Window");
}

TEST(EngineStrings, LanguageFileFirstLine) {
    struct Case {
        std::string content;
        std::wstring language;
    };
    // The first line alone counts, with spaces, tabs and the carriage return trimmed and the
    // letter case kept. An empty first line, bytes that are not valid UTF-8 and a name of 64
    // characters fall back to English. The bytes C3 A7 decode to one character, U+00E7; that
    // literal is split in two because the "a" after it would otherwise be read as part of the hex
    // escape.
    const std::vector<Case> cases = {
        {"Deutsch\r\nignored", L"Deutsch"},
        {"Polski\nsecond", L"Polski"},
        {"english\n", L"english"},
        {" Italiano\t \r\n", L"Italiano"},
        {"  \n", L"English"},
        {"Fran\xC3\xA7" "ais", L"Fran\u00E7ais"},
        {"", L"English"},
        {"\r\nDeutsch", L"English"},
        {"Bad\xFF", L"English"},
        {std::string(64, 'x'), L"English"},
    };
    for (const Case& c : cases) {
        // A fresh directory and engine for each case: the file has to be in place before the
        // engine is made, and must not remain for the next case.
        TempDir dir;
        dir.Write("lang.txt", c.content);
        auto engine = MakeTestEngine(dir.path());
        EXPECT_EQ(engine->GetString(IEngine::STRING_LANGUAGE), c.language) << c.content;
    }
}

TEST(EngineStrings, UserFolderLanguageFileWins) {
    TempDir dir;
    dir.Write("lang.txt", "Deutsch");
    // The path repeats the default product name, since the user folder is built from it. Both
    // files exist, so the result shows which one takes precedence and not merely that one is read.
    dir.Write("xdg/Quillmoss/TestProduct/lang.txt", "Italiano");
    auto engine = MakeTestEngine(dir.path());
    EXPECT_STREQ(engine->GetString(IEngine::STRING_LANGUAGE), L"Italiano");
    EXPECT_STREQ(engine->GetString(IEngine::STRING_LANGUAGE_FOLDER), L"lang/italiano/");
}

TEST(EngineStrings, LanguageFileInsideTheMainArchive) {
    TempDir dir;
    // There is no loose lang.txt here, so a result other than English can come only from the
    // archive. The line ending is trimmed as it is for a plain file.
    ASSERT_TRUE(testsupport::MakeZip(dir.path() + "/main.pak", {{"lang.txt", "Espanol\r\n"}}));
    auto engine = MakeTestEngine(dir.path());
    EXPECT_STREQ(engine->GetString(IEngine::STRING_LANGUAGE), L"Espanol");
}

// ---- Options and values ----------------------------------------------------------

TEST(EngineOptions, DefaultsAndStoredValues) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    // Vsync, letterboxing and the no-sound option start at 1 and the others at 0. The bare ids 6
    // and 42 read as 0 instead of failing.
    const std::vector<std::pair<int, int>> defaults = {
        {IEngine::OPTION_HIDE_CURSOR, 0}, {IEngine::OPTION_WINDOW_INACTIVE, 0},
        {IEngine::OPTION_VSYNC, 1},       {IEngine::OPTION_CONSOLE, 0},
        {IEngine::OPTION_LETTERBOX, 1},   {IEngine::OPTION_DEBUG_TEST, 0},
        {6, 0},                           {IEngine::OPTION_ANTIALIAS, 0},
        {IEngine::OPTION_AUTO_FULLSCREEN, 0}, {IEngine::OPTION_NO_SOUND, 1},
        {IEngine::OPTION_NO_ATLAS, 0},    {IEngine::OPTION_16BIT, 0},
        {IEngine::OPTION_DEPTH_BUFFER, 0}, {IEngine::OPTION_PLATFORM_TOGGLE, 0},
        {IEngine::OPTION_DEVICE_FLAG, 0}, {IEngine::OPTION_KEEP_WINDOWED, 0},
        {IEngine::OPTION_DIALOG_MODE, 0}, {42, 0},
    };
    for (const auto& [id, value] : defaults) EXPECT_EQ(engine->GetOption(id), value) << id;

    // Some options keep the number they are given, as 7 and 3 here, while the 16-bit option is
    // reduced to 0 or 1, so 5 reads back as 1.
    engine->SetOption(IEngine::OPTION_DEBUG_TEST, 7);
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_DEBUG_TEST), 7);
    engine->SetOption(IEngine::OPTION_NO_ATLAS, 3);
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_NO_ATLAS), 3);
    engine->SetOption(IEngine::OPTION_16BIT, 5);
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_16BIT), 1);
    engine->SetOption(IEngine::OPTION_PLATFORM_TOGGLE, 1);  // refused by this platform
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_PLATFORM_TOGGLE), 0);
    engine->SetOption(IEngine::OPTION_WINDOW_INACTIVE, 1);  // read only
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_WINDOW_INACTIVE), 0);

    // The order matters: automatic full screen is switched on first, so that the 0 at the end
    // shows that keeping the window cleared it.
    engine->SetOption(IEngine::OPTION_AUTO_FULLSCREEN, 1);
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_AUTO_FULLSCREEN), 1);
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_KEEP_WINDOWED), 1);
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_AUTO_FULLSCREEN), 0);
}

TEST(EngineOptions, DeviceTimeOptionsAreFixedOnceTheDeviceExists) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    // These four start at 0, so a write of 1 that got through would show. A refused write is
    // silent and leaves the old value.
    for (int id : std::initializer_list<int>{IEngine::OPTION_NO_ATLAS, IEngine::OPTION_16BIT, IEngine::OPTION_DEPTH_BUFFER,
                   IEngine::OPTION_DIALOG_MODE}) {
        engine->SetOption(id, 1);
        EXPECT_EQ(engine->GetOption(id), 0) << id;
    }
}

TEST(EngineValues, DefaultsAndHostWindow) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    for (int id : std::initializer_list<int>{IEngine::VALUE_DEVICE_CLASS, IEngine::VALUE_DISPLAY_CLASS,
                   IEngine::VALUE_RENDERER, IEngine::VALUE_EXTERNAL_LOOP,
                   IEngine::VALUE_NATIVE_HANDLE, IEngine::VALUE_FPS, IEngine::VALUE_BATCH_COUNT,
                   IEngine::VALUE_TEXTURE_COUNT, 77})
        EXPECT_EQ(engine->GetIntValue(id), 0) << id;

    engine->SetVideoMode(1024, 768, false);
    // The full-screen state is established first; otherwise finding it off after the next step
    // would prove nothing.
    ASSERT_TRUE(engine->fullscreen());
    // Storing a non-zero value here has a side effect: the engine leaves full screen, although no
    // video mode was asked for.
    engine->SetIntValue(IEngine::VALUE_EXTERNAL_LOOP, 1234);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_EXTERNAL_LOOP), 1234);
    EXPECT_FALSE(engine->fullscreen());

    // Before the device any renderer kind is kept.
    engine->SetIntValue(IEngine::VALUE_RENDERER, 5);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_RENDERER), 5);
}

// ---- Video modes -------------------------------------------------------------------

TEST(EngineVideoModes, RequestsBeforeTheDeviceAreStored) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    // The third argument means windowed, so true here reads back as 1, and false elsewhere in
    // these tests asks for full screen.
    engine->SetVideoMode(1024, 768, true);
    int width = 0, height = 0, windowed = 0;
    engine->GetVideoMode(&width, &height, &windowed);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(windowed, 1);
    // One zero dimension discards the request as a whole: the windowed flag stays 1 although false
    // was passed with it.
    engine->SetVideoMode(0, 600, false);  // ignored
    // A null pointer is accepted for a value the caller does not want.
    engine->GetVideoMode(&width, nullptr, &windowed);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(windowed, 1);
    // With no device there is nothing to switch, so the changed size is simply kept for the time
    // the device is made.
    EXPECT_FALSE(engine->SwitchPending());
}

TEST(EngineVideoModes, LetterboxTable) {
    struct Case {
        uint32_t modeWidth, modeHeight, logicalWidth, logicalHeight;
        float scale;
        int left, top, right, bottom;
    };
    // The scale is the smaller of the two ratios and the picture is centred. For 800x600 on
    // 1920x1080 the ratios are 2.4 and 1.8; 1.8 gives a picture 1440 wide, so left is (1920 -
    // 1440) / 2 = 240 and right is 240 + 1440 = 1680. Right and bottom are edges, not sizes. The
    // last row shows the same rule scaling down: 0.5 gives a height of 360, with 60 above it.
    const std::vector<Case> cases = {
        {1920, 1080, 800, 600, 1.8f, 240, 0, 1680, 1080},
        {1280, 1024, 800, 600, 1.6f, 0, 32, 1280, 992},
        {1024, 768, 1024, 768, 1.0f, 0, 0, 1024, 768},
        {640, 480, 1280, 720, 0.5f, 0, 60, 640, 420},
    };
    for (const Case& c : cases) {
        const EngineLetterbox box = EngineImpl::ComputeLetterbox(
            EngineVideoMode::Make(c.modeWidth, c.modeHeight, 32), c.logicalWidth, c.logicalHeight);
        // Scales such as 1.8 have no exact float form, so they are compared with a small
        // tolerance, while the edges are whole pixels and must match exactly.
        EXPECT_FLOAT_EQ(box.scale, c.scale) << c.modeWidth << "x" << c.modeHeight;
        EXPECT_FLOAT_EQ(box.inverseScale, 1.0f / c.scale);
        EXPECT_EQ(box.left, c.left);
        EXPECT_EQ(box.top, c.top);
        EXPECT_EQ(box.right, c.right);
        EXPECT_EQ(box.bottom, c.bottom);
    }
}

TEST(EngineVideoModes, ScaleModeLimits) {
    // The columns are scale, current mode and expected mode. Up to and including 0.55 the small
    // graphics are taken, above 1.5 the large ones; in between the current mode stays, so 0.56
    // keeps HD and 1.5 keeps SD. The rows stand on both sides of each limit because a change from
    // "at most" to "below" would show only there.
    const std::vector<std::tuple<float, int, int>> cases = {
        {0.5f, IEngine::SCALE_NORMAL, IEngine::SCALE_SD},
        {0.55f, IEngine::SCALE_NORMAL, IEngine::SCALE_SD},
        {0.56f, IEngine::SCALE_HD, IEngine::SCALE_HD},
        {1.0f, IEngine::SCALE_NORMAL, IEngine::SCALE_NORMAL},
        {1.5f, IEngine::SCALE_SD, IEngine::SCALE_SD},
        {1.51f, IEngine::SCALE_NORMAL, IEngine::SCALE_HD},
    };
    for (const auto& [scale, current, expected] : cases)
        EXPECT_EQ(EngineImpl::ScaleModeForScale(scale, current), expected) << scale;
}

TEST(EngineVideoModes, FullscreenModeChoice) {
    using M = EngineVideoMode;
    // The desktop in most cases below is 1920x1080, a shape of about 1.78, while the request is
    // 4:3, so the choice has to weigh shape against size.
    const M requested = M::Make(800, 600, 32);
    const M wide = M::Make(1920, 1080, 32);
    const M none;

    // The desktop itself when it is the request.
    EXPECT_EQ(EngineImpl::ChooseFullscreenMode(requested, M::Make(800, 600, 32), none, 800, 600,
                                               {M::Make(1024, 768, 32)})
                  .width,
              800u);
    // No 32-bit modes: the request.
    EXPECT_EQ(EngineImpl::ChooseFullscreenMode(requested, wide, none, 800, 600,
                                               {M::Make(1024, 600, 16)})
                  .width,
              800u);
    // First pass: modes of the logical height close to the desktop's shape,
    // the last qualifying one wins.
    M chosen = EngineImpl::ChooseFullscreenMode(
        requested, wide, none, 800, 600,
        {M::Make(800, 600, 32), M::Make(1024, 600, 32), M::Make(1066, 600, 32),
         M::Make(1280, 720, 32)});
    // 1066/600 is about 1.777, next to the desktop's 1.778, while 800/600 is 1.333. The 1280x720
    // mode has the right shape but not the height of 600, so this pass leaves it out even though
    // it comes last.
    EXPECT_EQ(chosen.width, 1066u);
    EXPECT_EQ(chosen.height, 600u);
    // Second pass: the desktop's shape with the fewest pixels holding the request.
    chosen = EngineImpl::ChooseFullscreenMode(
        requested, wide, none, 800, 600,
        {M::Make(1920, 1080, 32), M::Make(1280, 720, 32), M::Make(640, 360, 32),
         M::Make(1024, 768, 32)});
    // No mode is 600 high, so the first pass finds nothing. 1920x1080 and 1280x720 both hold
    // 800x600, and the latter has 921,600 pixels against 2,073,600. 640x360 has fewer still but is
    // too small, and 1024x768 has another shape.
    EXPECT_EQ(chosen.width, 1280u);
    // All below the request: negated scores, the larger (the fewer pixels) wins.
    chosen = EngineImpl::ChooseFullscreenMode(
        M::Make(1600, 1200, 32), wide, none, 1600, 1200,
        {M::Make(1280, 720, 32), M::Make(640, 360, 32), M::Make(1024, 576, 32)});
    // With 230,400 pixels against 589,824 and 921,600, the smallest mode has the negated score
    // nearest to zero and therefore the largest.
    EXPECT_EQ(chosen.width, 640u);
}

TEST(EngineDevice, WindowThatDoesNotFitTheDesktopGoesFullscreen) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetFakeDesktop(1280, 720, 32);
    // A window exactly as large as the desktop already counts as not fitting; it need not be
    // larger.
    engine->SetVideoMode(1280, 720, true);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    EXPECT_TRUE(engine->fullscreen());
    // The option doubles as a report: nobody set it here, and the engine turns it on when it goes
    // full screen by itself.
    EXPECT_EQ(engine->GetOption(IEngine::OPTION_AUTO_FULLSCREEN), 1);
    EXPECT_FALSE(engine->letterboxActive());  // the desktop is the logical size

    TempDir dir2;
    auto kept = MakeTestEngine(dir2.path());
    kept->SetFakeDesktop(1280, 720, 32);
    kept->SetVideoMode(1280, 720, true);
    // The same request on the same desktop, with this option as the sole difference, so the
    // different outcome is due to it. It has to be set before Init, where the decision is made.
    kept->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    kept->Init();
    EXPECT_FALSE(kept->fullscreen());
    EXPECT_EQ(kept->GetOption(IEngine::OPTION_AUTO_FULLSCREEN), 0);
}

TEST(EngineDevice, LetterboxedFullscreenOnAWideDesktop) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetFakeDesktop(1920, 1080, 32);
    engine->SetVideoMode(800, 600, false);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    EXPECT_TRUE(engine->letterboxActive());
    // The first row of the letterbox table, now reached through device creation: 800x600 at 1.8
    // leaves 240 pixels on each side.
    EXPECT_EQ(engine->letterbox().left, 240);
    EXPECT_EQ(engine->letterbox().top, 0);
    // The scale of 1.8 lies above the limit of 1.5, which selects the large graphics. No override
    // is set, so both getters agree.
    EXPECT_EQ(engine->chosenScaleMode(), IEngine::SCALE_HD);
    EXPECT_EQ(engine->GetScaleMode(), IEngine::SCALE_HD);
    const auto lines = engine->QueuedLogLines();
    EXPECT_TRUE(HasLine(lines, L"Desktop resolution (1920x1080:1.78)"));
    EXPECT_TRUE(HasLine(lines, L"Selected resolution for fullscreen (1920x1080:1.78) scale is: 1.80"));
    EXPECT_TRUE(HasLine(lines, L"Scale up, try to load hd graphics"));
    EXPECT_TRUE(HasLine(lines, L"Creating irrlicht device"));
    EXPECT_TRUE(HasLine(lines, L"Creating irrlicht device - Success"));
    // Device creation opens and closes nested log sections. A depth of 0 means each one opened was
    // closed again, so later lines are not indented by accident.
    EXPECT_EQ(engine->logNesting(), 0);
}

TEST(EngineDevice, UnknownDesktopGivesTheLogicalSizeWithoutLetterbox) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    // A desktop of zero size stands for one that could not be found out.
    engine->SetFakeDesktop(0, 0, 0);
    engine->SetVideoMode(800, 600, true);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    EXPECT_TRUE(HasLine(engine->QueuedLogLines(), L"Can't get desktop resolution"));
    // The request was for a window, but without a known desktop the engine cannot tell that it
    // fits and goes full screen. The mode is then the logical size itself, so there are no borders
    // to add.
    EXPECT_TRUE(engine->fullscreen());
    EXPECT_FALSE(engine->letterboxActive());
    EXPECT_EQ(engine->fullscreenMode().width, 800u);
    EXPECT_EQ(engine->fullscreenMode().height, 600u);
}

TEST(EngineDevice, ScaleOverrideReplacesTheChosenMode) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    // The override is set before Init, so that it is in force when the scale mode is settled and
    // the matching log lines are written.
    engine->SetScaleMode(IEngine::SCALE_SD);
    engine->Init();
    EXPECT_EQ(engine->chosenScaleMode(), IEngine::SCALE_SD);
    const auto lines = engine->QueuedLogLines();
    EXPECT_TRUE(HasLine(lines, L"Overriding graphics scale mode"));
    EXPECT_TRUE(HasLine(lines, L"Scale down, try to load sd graphics"));
}

TEST(EngineDevice, RequestsWithADeviceMarkOneSwitch) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetFakeDesktop(1920, 1080, 32);
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    EXPECT_FALSE(engine->SwitchPending());

    // 800x600 in a window is the state already in force, and a request that changes nothing must
    // not cost a new device.
    engine->SetVideoMode(800, 600, true);  // nothing changes
    EXPECT_FALSE(engine->SwitchPending());
    engine->SetVideoMode(1024, 768, true);
    EXPECT_TRUE(engine->SwitchPending());
    // Further requests of the same turn are ignored, even one undoing the first.
    engine->SetVideoMode(800, 600, true);
    int width = 0;
    engine->GetVideoMode(&width, nullptr, nullptr);
    // The first request is also the one reported back, although the switch itself has not happened
    // yet.
    EXPECT_EQ(width, 1024);
}

TEST(EngineDevice, OnlyRendererKindsZeroAndOneAreTakenWithADevice) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    // Unlike before device creation, where 5 was stored, an unknown kind is dropped here and marks
    // no switch.
    engine->SetIntValue(IEngine::VALUE_RENDERER, 7);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_RENDERER), 0);
    EXPECT_FALSE(engine->SwitchPending());
    // A valid kind that differs from the current one is stored at once, while the device is
    // replaced later through the pending switch.
    engine->SetIntValue(IEngine::VALUE_RENDERER, 1);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_RENDERER), 1);
    EXPECT_TRUE(engine->SwitchPending());
}

TEST(EngineDevice, VideoModeListQueries) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    // The number of modes depends on the machine and may be 0, so the test assumes just that the
    // count itself is the first index past the end.
    const int count = engine->GetVideoModeCount();
    EXPECT_GE(count, 0);
    int width = -1;
    EXPECT_FALSE(engine->GetVideoModeAt(count, &width, nullptr, nullptr));
    EXPECT_FALSE(engine->GetVideoModeAt(-1, &width, nullptr, nullptr));
    // A failed query leaves the caller's variable alone, so the starting value of -1 survives both
    // calls.
    EXPECT_EQ(width, -1);
}

// ---- The main loop ---------------------------------------------------------------

std::vector<int> g_calls;
// The engine's callbacks take no argument, so the script they follow and the record they leave are
// kept in globals.
TestEngine* g_engine = nullptr;
int g_updates = 0;
// Both numbers are compared with the update count after it is raised, so the first update is 1 and
// a value of 0 means that the step never happens.
int g_switchAt = 0;
int g_quitAt = 0;
bool g_failSwitch = false;
std::vector<EngineEvent> g_polled;

void OnInit() { g_calls.push_back(40); }
void OnUpdate() {
    g_calls.push_back(41);
    ++g_updates;
    // The queue is drained in each update because the engine's Update leaves it empty: an event
    // not taken now would be lost to the checks.
    EngineEvent event;
    while (g_engine->PollEvent(&event)) g_polled.push_back(event);
    if (g_updates == g_switchAt) {
        // The failure is armed just before the request, so it hits the device made for the switch
        // and not the one that Init made.
        g_engine->failNextDeviceCreation = g_failSwitch;
        g_engine->SetVideoMode(640, 480, true);
    }
    if (g_updates == g_quitAt) g_engine->Quit();
}
void OnRender() { g_calls.push_back(42); }
void OnExit() { g_calls.push_back(43); }

// Globals outlive a test, so each one is reset before the engine starts. The engine pointer is
// left set on return and is valid only while the caller's engine lives.
void RunScripted(TestEngine& engine, int switchAt, int quitAt, bool failSwitch) {
    g_calls.clear();
    g_polled.clear();
    g_engine = &engine;
    g_updates = 0;
    g_switchAt = switchAt;
    g_quitAt = quitAt;
    g_failSwitch = failSwitch;
    // Staying windowed keeps the desktop size from turning the run into a full-screen one.
    engine.SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine.SetCallback(IEngine::CALLBACK_INIT, OnInit);
    engine.SetCallback(IEngine::CALLBACK_UPDATE, OnUpdate);
    engine.SetCallback(IEngine::CALLBACK_RENDER, OnRender);
    engine.SetCallback(IEngine::CALLBACK_EXIT, OnExit);
    engine.Init();
    engine.Run();
}

TEST(EngineLoop, CallbacksRunInTurnOrderAndASwitchTurnRunsNoFrame) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    RunScripted(*engine, 2, 4, false);
    // The second update asks for the switch and its turn still renders. The turn that carries out
    // the switch adds neither 41 nor 42, and updates 3 and 4 follow. The quit in update 4 also
    // lets that turn render before the exit callback runs.
    EXPECT_EQ(g_calls, (std::vector<int>{40, 41, 42, 41, 42, 41, 42, 41, 42, 43}));
    // One device comes from Init and one from the switch. The old one is replaced, not resized.
    EXPECT_EQ(engine->createdDevices, 2);
    EXPECT_FALSE(engine->HasDevice());
    EXPECT_EQ(engine->screenWidth(), 640u);
    // The update after the switch sees the mode-changed event.
    bool modeChanged = false;
    for (const EngineEvent& e : g_polled)
        modeChanged |= e.type == IEngine::EVENT_SYSTEM && e.a == IEngine::SYSTEM_MODE_CHANGED;
    EXPECT_TRUE(modeChanged);
}

TEST(EngineLoop, FailedSwitchEndsTheLoopLikeAClosedWindow) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    RunScripted(*engine, 2, 100, true);
    // The quit turn of 100 is never reached: the failed switch alone ends the loop after two full
    // turns, and the exit callback still runs.
    EXPECT_EQ(g_calls, (std::vector<int>{40, 41, 42, 41, 42, 43}));
    EXPECT_FALSE(engine->HasDevice());
}

TEST(EngineLoop, FailedInitRunsNoCallbackAndRunReturns) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    // Armed before the script starts, so the device that Init asks for is the one that fails.
    engine->failNextDeviceCreation = true;
    RunScripted(*engine, 0, 1, false);
    EXPECT_TRUE(g_calls.empty());
    // The failure leaves a quit request behind. Run is still called afterwards and must return
    // without a device, and without even the exit callback.
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_TRUE(HasLine(engine->QueuedLogLines(), L"Creating irrlicht device - Failed"));
    EXPECT_EQ(engine->logNesting(), 0);
}

TEST(EngineLoop, QuitActsOnce) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->Quit();  // before the device: nothing to close, but it counts
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    engine->Quit();
    // Irrlicht's run() returns false once a device has been told to close, so true means that the
    // second Quit did nothing.
    EXPECT_TRUE(engine->device()->run());  // the later Quit did not close it
}

TEST(EngineLoop, FrameTimerSteps) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    ASSERT_NE(engine->timer(), nullptr);
    EXPECT_FLOAT_EQ(engine->GetFrameDelta(), 0.0f);
    // The timer is stopped so that real time cannot creep in, and is then set by hand in
    // milliseconds.
    engine->timer()->stop();
    engine->timer()->setTime(1000);
    // This first update gives the starting point at 1000 ms. The next one, at 1016 ms, makes the
    // step 16 ms, or 0.016 s, while the total time reads 1.016 s.
    engine->Update();
    engine->timer()->setTime(1016);
    engine->Update();
    EXPECT_FLOAT_EQ(engine->GetFrameDelta(), 0.016f);
    EXPECT_FLOAT_EQ(engine->GetTimeSeconds(), 1.016f);
}

TEST(EngineLoop, UpdateEmptiesTheQueue) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    EngineEvent event{IEngine::EVENT_MOUSE, IEngine::MOUSE_MOVE, 1, 2, 0};
    engine->PostEvent(&event);
    // Checked as more than 0 and not as exactly 1, because creating the device may have queued
    // events of its own.
    EXPECT_GT(engine->QueuedEventCount(), 0);
    engine->Update();
    EXPECT_EQ(engine->QueuedEventCount(), 0);
    EngineEvent out;
    EXPECT_FALSE(engine->PollEvent(&out));
}

// ---- Plug-ins ------------------------------------------------------------------------

struct RecordingPlugin : IEnginePlugin {
    // One shared list for all notifications, so a single comparison checks their order as well as
    // their number.
    std::vector<std::string> calls;
    const char* GetName() override { return "recorder"; }
    void OnAdded() override { calls.push_back("added"); }
    void OnRemoved() override { calls.push_back("removed"); }
    void OnDeviceCreated() override { calls.push_back("created"); }
    void OnDeviceLost() override { calls.push_back("lost"); }
    void OnActivated() override { calls.push_back("activated"); }
    void OnDeactivated() override { calls.push_back("deactivated"); }
};

TEST(EnginePlugins, RegistrationAndNotifications) {
    TempDir dir;
    auto engine = MakeTestEngine(dir.path());
    // The engine calls back through this pointer later on, so the plug-in must stay alive while it
    // is registered. It is destroyed before the engine here, which makes the removal at the end
    // necessary.
    RecordingPlugin plugin;
    engine->AddPlugin(&plugin);
    engine->AddPlugin(&plugin);  // already registered
    engine->AddPlugin(nullptr);
    // The repeated and the null registration leave no trace. "created" is missing as well, because
    // there is no device yet; it follows with Init.
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"added"}));
    EXPECT_TRUE(HasLine(engine->QueuedLogLines(), L"Plugin added: recorder"));

    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    EngineEvent deactivated{IEngine::EVENT_SYSTEM, IEngine::SYSTEM_DEACTIVATED, 0, 0, 0};
    EngineEvent activated{IEngine::EVENT_SYSTEM, IEngine::SYSTEM_ACTIVATED, 0, 0, 0};
    // Posting is enough to reach the plug-in: no Update runs between here and the check.
    engine->PostEvent(&deactivated);
    engine->PostEvent(&activated);
    // With a device present, removal first reports the device as lost and then the removal itself,
    // so a plug-in can release what it made in "created". The second call finds nothing registered
    // and notifies nobody.
    engine->RemovePlugin(&plugin);
    engine->RemovePlugin(&plugin);
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"added", "created", "deactivated",
                                                      "activated", "lost", "removed"}));
}

}  // namespace
