// The mouse cursor: its state rules over a recording platform hook (headless),
// and the X11 window cursor made from an image (needs a display).
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

// Xlib's macros clash with the graphics library's names: it comes last.
#if TOLVANE_HAVE_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

using testsupport::TempDir;

namespace {

// One recorded call of the cursor hook. The image pointer is kept for comparison only and holds no
// reference.
struct HookCall {
    irr::video::IImage* image;
    int hotX;
    int hotY;
};

// Over the null driver; the platform's cursor hook is recorded and answers
// as the test says.
class CursorEngine : public testsupport::TestEngine {
public:
    explicit CursorEngine(std::wstring folder) : TestEngine(std::move(folder), true) {}

    // Stands in for the platform's hook: it notes the arguments, and its answer decides whether
    // the engine keeps the image or falls back to the system cursor.
    bool setSystemCursor(irr::video::IImage* image, int hotX, int hotY) override {
        calls.push_back({image, hotX, hotY});
        return hookAnswer;
    }

    std::vector<HookCall> calls;
    // Set to false, it plays a platform that refuses the image.
    bool hookAnswer = true;

    // Reads the engine's table directly, without a range check, so the handle must be one the
    // engine has given out; -1 is not allowed here.
    irr::video::IImage* ImageOf(int image) const {
        return images_[static_cast<size_t>(image)].image;
    }
    int RefCount(int image) const { return images_[static_cast<size_t>(image)].refCount; }
    // Only forgets the pointer, to play a device that has no cursor control.
    void DropCursorControl() { cursorControl_ = nullptr; }
    // The option says hidden, so the test is turned round: 0 means the library draws its pointer.
    bool LibraryPointerVisible() { return GetOption(IEngine::OPTION_HIDE_CURSOR) == 0; }
};

// The data folder is set only when the environment has none, so an outer setting wins and the
// first folder chosen stays for later engines in the same process. Construct() must come before
// Init().
std::unique_ptr<CursorEngine> MakeCursorEngine(const TempDir& dir) {
    if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    auto engine = std::make_unique<CursorEngine>(testsupport::Wide(dir.path()));
    engine->Construct();
    engine->Init();
    return engine;
}

// Counts exact matches. The queue is not emptied by reading it, so a test can count the same line
// before and after a call that should log nothing.
size_t CountLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Setting an image takes one reference for the cursor on top of the creator's, hence 2.
TEST(Cursor, SameImageTwiceChangesNothing) {
    TempDir dir;
    auto engine = MakeCursorEngine(dir);
    const int image = engine->CreateImage(16, 16);
    ASSERT_GE(image, 0);
    engine->SetCursorImage(image, 1, 2);
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].image, engine->ImageOf(image));
    EXPECT_EQ(engine->RefCount(image), 2);
    EXPECT_TRUE(engine->HasCustomCursor());

    const size_t lines = engine->QueuedLogLines().size();
    // The hot spot differs, but the handle alone decides: no hook call, no second reference and no
    // log line, so the old hot spot stays.
    engine->SetCursorImage(image, 7, 8);
    EXPECT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->RefCount(image), 2);
    EXPECT_EQ(engine->QueuedLogLines().size(), lines);
}

// The handle -1 stands for the system cursor and reaches the hook as a null image.
TEST(Cursor, SystemCursorGivesTheReferenceBack) {
    TempDir dir;
    auto engine = MakeCursorEngine(dir);
    const int image = engine->CreateImage(16, 16);
    engine->SetCursorImage(image, 0, 0);
    ASSERT_EQ(engine->RefCount(image), 2);

    engine->SetCursorImage(-1, 0, 0);
    EXPECT_EQ(engine->RefCount(image), 1);
    EXPECT_FALSE(engine->HasCustomCursor());
    ASSERT_EQ(engine->calls.size(), 2u);
    EXPECT_EQ(engine->calls[1].image, nullptr);
    EXPECT_EQ(CountLine(engine->QueuedLogLines(), L"Cursor changed to system"), 1u);
    // Already the system cursor: nothing more.
    engine->SetCursorImage(-1, 0, 0);
    EXPECT_EQ(engine->calls.size(), 2u);
    EXPECT_EQ(CountLine(engine->QueuedLogLines(), L"Cursor changed to system"), 1u);

    // Switching between two images moves the reference.
    const int other = engine->CreateImage(8, 8);
    // The cursor takes its reference on the new image and returns the one on the old: the first
    // image ends at 1, held by its creator, and the second at 2.
    engine->SetCursorImage(image, 0, 0);
    engine->SetCursorImage(other, 0, 0);
    EXPECT_EQ(engine->RefCount(image), 1);
    EXPECT_EQ(engine->RefCount(other), 2);
}

// Both coordinates are cut to 0..255 before the hook sees them: 300 - 256 is 44, -1 becomes 255,
// 256 becomes 0 and 511 becomes 255.
TEST(Cursor, HotSpotKeepsTheLowEightBits) {
    TempDir dir;
    auto engine = MakeCursorEngine(dir);
    struct Case {
        int x, y, hotX, hotY;
    };
    const std::vector<Case> cases = {{300, 20, 44, 20}, {-1, 256, 255, 0}, {255, 511, 255, 255}};
    for (const Case& c : cases) {
        // Each case needs a new image, as setting the current one again would be ignored.
        const int image = engine->CreateImage(4, 4);
        engine->SetCursorImage(image, c.x, c.y);
        ASSERT_FALSE(engine->calls.empty());
        EXPECT_EQ(engine->calls.back().hotX, c.hotX) << c.x;
        EXPECT_EQ(engine->calls.back().hotY, c.hotY) << c.y;
    }
}

// The image comes from a file so that the log line has a name to show.
TEST(Cursor, RefusedImageFallsBackToTheSystemCursor) {
    TempDir dir;
    auto engine = MakeCursorEngine(dir);
    irr::video::IVideoDriver* driver = engine->device()->getVideoDriver();
    irr::video::IImage* picture =
        driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(4, 4));
    ASSERT_TRUE(driver->writeImageToFile(picture, (dir.path() + "/arrow.png").c_str()));
    // The file is written, so the reference from createImage can go; the engine loads its own copy
    // below.
    picture->drop();
    const int image = engine->LoadImage(L"arrow.png");
    ASSERT_GE(image, 0);

    // Run with the cursor shown and hidden, since the fallback must respect the show flag: the
    // library's pointer returns only if it was shown. The two refusals account for the two log
    // lines counted after the loop.
    for (bool shown : {true, false}) {
        engine->ShowCursor(shown);
        engine->hookAnswer = false;
        engine->SetCursorImage(image, 0, 0);
        EXPECT_FALSE(engine->HasCustomCursor()) << shown;
        // The reference taken for the attempt is given back, leaving the creator's.
        EXPECT_EQ(engine->RefCount(image), 1) << shown;
        EXPECT_EQ(engine->LibraryPointerVisible(), shown) << shown;
    }
    EXPECT_EQ(CountLine(engine->QueuedLogLines(),
                        L"Can't set image data 'arrow.png' to custom cursor"),
              2u);

    // Without a cursor control the image stays set and referenced.
    engine->DropCursorControl();
    engine->SetCursorImage(image, 0, 0);
    // The hook's answer is still false here, so without a cursor control a refusal does not undo
    // the setting.
    EXPECT_TRUE(engine->HasCustomCursor());
    EXPECT_EQ(engine->RefCount(image), 2);
}

// Two states are kept apart: IsCursorVisible() reports the show flag, while the library's own
// pointer is drawn only if the flag is set and no custom cursor is in use. Otherwise two pointers
// would appear.
TEST(Cursor, ShowCursorKeepsTheLibraryPointerHiddenUnderACustomCursor) {
    TempDir dir;
    auto engine = MakeCursorEngine(dir);
    ASSERT_TRUE(engine->LibraryPointerVisible());
    engine->ShowCursor(false);
    EXPECT_FALSE(engine->IsCursorVisible());
    EXPECT_FALSE(engine->LibraryPointerVisible());
    engine->ShowCursor(true);
    EXPECT_TRUE(engine->LibraryPointerVisible());

    const int image = engine->CreateImage(16, 16);
    engine->SetCursorImage(image, 0, 0);
    engine->ShowCursor(false);
    engine->ShowCursor(true);
    EXPECT_TRUE(engine->IsCursorVisible());
    EXPECT_FALSE(engine->LibraryPointerVisible());

    // The same flag again does nothing: the option's hiding stays.
    engine->SetCursorImage(-1, 0, 0);
    EXPECT_TRUE(engine->LibraryPointerVisible());
    // The option is changed behind the show flag, which is still true. ShowCursor(true) then sees
    // no change and returns without touching the option.
    engine->SetOption(IEngine::OPTION_HIDE_CURSOR, 1);
    engine->ShowCursor(true);
    EXPECT_FALSE(engine->LibraryPointerVisible());
}

// Handle 5 names no image yet, so the call ends at the system cursor. The engine must not remember
// the number, because a later image will get it.
TEST(Cursor, FreeHandleNeverTouchesTheImageThatTakesItsSlot) {
    TempDir dir;
    auto engine = MakeCursorEngine(dir);
    engine->SetCursorImage(5, 0, 0);
    EXPECT_FALSE(engine->HasCustomCursor());
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].image, nullptr);
    EXPECT_EQ(CountLine(engine->QueuedLogLines(), L"Cursor changed to system"), 1u);

    std::vector<int> images;
    for (int i = 0; i < 6; ++i) images.push_back(engine->CreateImage(2, 2));
    // Handles are given out in order from 0, so the sixth image lands on the handle used above.
    ASSERT_EQ(images[5], 5);
    engine->SetCursorImage(images[0], 0, 0);
    // Had the engine kept 5 as its current cursor, changing to another image would have released a
    // reference it never took, and this count would be 0.
    EXPECT_EQ(engine->RefCount(5), 1);
    EXPECT_EQ(engine->RefCount(images[0]), 2);
}

// ---- X11 window cursor -------------------------------------------------------------

#if TOLVANE_HAVE_XFIXES

// What the X server shows as the pointer right now.
struct ShownCursor {
    // The defaults describe no cursor: width 0 and no pixels, which is what a failed query
    // returns.
    unsigned width = 0;
    unsigned height = 0;
    unsigned hotX = 0;
    unsigned hotY = 0;
    std::vector<uint32_t> pixels;  // premultiplied ARGB
    // Rows are stored one after another and nothing is range-checked, so tests check the width
    // before they read a pixel.
    uint32_t At(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

ShownCursor QueryCursor(Display* display) {
    ShownCursor shown;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return shown;
    shown.width = image->width;
    shown.height = image->height;
    shown.hotX = image->xhot;
    shown.hotY = image->yhot;
    // XFixes hands out each pixel in an unsigned long, which is wider than 32 bits on 64-bit
    // systems, so the values are narrowed one by one instead of copied as a block.
    for (size_t i = 0; i < static_cast<size_t>(image->width) * image->height; ++i)
        shown.pixels.push_back(static_cast<uint32_t>(image->pixels[i]));
    XFree(image);
    return shown;
}

// Runs on a real window and leaves the platform's cursor hook in place, exposing the X11 handles
// the test needs.
class WindowCursorEngine : public testsupport::TestEngine {
public:
    explicit WindowCursorEngine(std::wstring folder) : TestEngine(std::move(folder), false) {}
    Display* display() {
        return static_cast<Display*>(driver_->getExposedVideoData().OpenGLLinux.X11Display);
    }
    Window window() { return driver_->getExposedVideoData().OpenGLLinux.X11Window; }
};

// Fills the locked pixels as one run of width * height 32-bit values, so it relies on rows without
// padding. The caller owns the returned handle.
int MakeFilledImage(IEngine& engine, int width, int height, uint32_t colour) {
    const int image = engine.CreateImage(width, height);
    auto* pixels = static_cast<uint32_t*>(engine.LockImage(image));
    std::fill(pixels, pixels + width * height, colour);
    engine.UnlockImage(image);
    return image;
}

TEST(WindowCursor, ImageBecomesTheWindowCursorUntilTheSystemOneReturns) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    WindowCursorEngine engine(testsupport::Wide(dir.path()));
    engine.Construct();
    engine.SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine.Init();
    ASSERT_TRUE(engine.HasDevice());

    // A second connection to the server: it reports what the server really shows, whatever the
    // engine believes it has set.
    Display* probe = XOpenDisplay(nullptr);
    ASSERT_NE(probe, nullptr);
    int eventBase = 0;
    int errorBase = 0;
    // The extension must be queried before other XFixes calls are made on a connection. The skip
    // returns from the test, so the connection is closed first.
    if (!XFixesQueryExtension(probe, &eventBase, &errorBase)) {
        XCloseDisplay(probe);
        GTEST_SKIP() << "no XFIXES on this server";
    }
    // Other tests' windows open at the top-left corner of the same server:
    // the pointer rests on a corner of this window that none of them reach.
    XMoveWindow(probe, engine.window(), 470, 414);
    XRaiseWindow(probe, engine.window());
    XSync(probe, False);
    // With no source window the move is unconditional, and the target coordinates count from the
    // corner of the engine's window. The pointer must be inside it, or the server would show
    // another window's cursor.
    XWarpPointer(probe, 0, engine.window(), 0, 0, 0, 0, 795, 595);
    XSync(probe, False);
    auto shown = [&] {
        // Requests on two connections have no order between them. Waiting for the engine's
        // connection first makes sure its cursor change is done before the probe asks.
        XSync(engine.display(), False);
        return QueryCursor(probe);
    };
    // Fully opaque, so premultiplying by alpha leaves the value unchanged and it can be compared
    // exactly.
    const uint32_t red = 0xFFFF0000u;

    const int arrow = MakeFilledImage(engine, 16, 16, red);
    engine.SetCursorImage(arrow, 3, 4);
    ASSERT_TRUE(engine.HasCustomCursor());
    ShownCursor now = shown();
    // An ASSERT, because the pixel read below would lie outside the list for a smaller cursor.
    ASSERT_EQ(now.width, 16u);
    EXPECT_EQ(now.height, 16u);
    EXPECT_EQ(now.hotX, 3u);
    EXPECT_EQ(now.hotY, 4u);
    EXPECT_EQ(now.At(8, 8), red);

    // Hidden by the show flag on the next turn, and back again.
    engine.ShowCursor(false);
    engine.ApplyWindowCursor();
    now = shown();
    // A hidden cursor is still a cursor to the server, one whose pixels all have alpha 0.
    EXPECT_TRUE(std::all_of(now.pixels.begin(), now.pixels.end(),
                            [](uint32_t p) { return (p >> 24) == 0; }));
    engine.ShowCursor(true);
    engine.ApplyWindowCursor();
    now = shown();
    ASSERT_EQ(now.width, 16u);
    EXPECT_EQ(now.At(8, 8), red);

    // Larger than the server's cursor size: refused, and the next turn shows
    // the system cursor.
    const int large = MakeFilledImage(engine, 65, 65, red);
    engine.SetCursorImage(large, 0, 0);
    EXPECT_FALSE(engine.HasCustomCursor());
    EXPECT_EQ(CountLine(engine.QueuedLogLines(), L"Can't set image data '' to custom cursor"), 1u);
    engine.ApplyWindowCursor();
    now = shown();
    // Size and colour are tested together, since a system cursor may be 16 x 16 too. The size
    // tests come first and keep At(8, 8) inside the list.
    EXPECT_FALSE(now.width == 16 && now.height == 16 && now.At(8, 8) == red);
    // Not being the arrow is not enough: at least one pixel must be visible, or the pointer would
    // have vanished.
    EXPECT_TRUE(std::any_of(now.pixels.begin(), now.pixels.end(),
                            [](uint32_t p) { return (p >> 24) != 0; }));

    // A custom cursor again, then the system one.
    engine.SetCursorImage(arrow, 0, 0);
    // Read without ApplyWindowCursor() in between: setting an image, and below it the system
    // cursor, changes the window at once.
    ASSERT_EQ(shown().At(8, 8), red);
    engine.SetCursorImage(-1, 0, 0);
    now = shown();
    EXPECT_FALSE(now.width == 16 && now.height == 16 && now.At(8, 8) == red);
    EXPECT_TRUE(std::any_of(now.pixels.begin(), now.pixels.end(),
                            [](uint32_t p) { return (p >> 24) != 0; }));
    XCloseDisplay(probe);
}
#endif

}  // namespace
