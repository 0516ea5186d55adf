// The scripted program's input and click points checked where their faults
// show: synthetic pointer and keys against a window of the test's own on
// its own X server (events at the window's own coordinates, in order, with
// the keys and modifiers asked for), and dialog objects found at the
// window's size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ClickPoints.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testsupport::SyntheticInput;

// A plain window at a place of the root away from its corner, shown and
// listening to the pointer and the keys.
class OwnWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        server = std::make_unique<testsupport::PrivateDisplay>();
        if (!server->Ready()) GTEST_SKIP() << "no X server of its own";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(SyntheticInput::Available(display)) << "the X server has no test extension";
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), kLeft, kTop, 300, 200, 0, 0, 0);
        XSelectInput(display, window,
                     StructureNotifyMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                         KeyReleaseMask);
        XMapWindow(display, window);
        XEvent event;
        // Mapping is the server's answer to the request just made.
        do XWindowEvent(display, window, StructureNotifyMask, &event);
        while (event.type != MapNotify);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    // The pointer and key events the window got, in order.
    std::vector<XEvent> Events() {
        std::vector<XEvent> events;
        XEvent event;
        while (XCheckWindowEvent(display, window,
                                 PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                                     KeyReleaseMask,
                                 &event))
            events.push_back(event);
        return events;
    }

    static constexpr int kLeft = 70;
    static constexpr int kTop = 50;
    std::unique_ptr<testsupport::PrivateDisplay> server;
    Display* display = nullptr;
    Window window = 0;
};

TEST_F(OwnWindow, ClicksArriveAtTheWindowPointWithTheirButtonPressedThenReleased) {
    SyntheticInput input(display, window);
    const struct {
        int x, y;
        unsigned button;
    } cases[] = {{0, 0, 1}, {150, 100, 1}, {299, 199, 3}, {17, 183, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        ASSERT_TRUE(input.Click(c.x, c.y, c.button));
        std::vector<XEvent> presses;
        for (const XEvent& event : Events())
            if (event.type == ButtonPress || event.type == ButtonRelease) presses.push_back(event);
        ASSERT_EQ(presses.size(), 2u);
        EXPECT_EQ(presses[0].type, ButtonPress);
        EXPECT_EQ(presses[1].type, ButtonRelease);
        for (const XEvent& event : presses) {
            EXPECT_EQ(event.xbutton.button, c.button);
            EXPECT_EQ(event.xbutton.x, c.x);
            EXPECT_EQ(event.xbutton.y, c.y);
            EXPECT_EQ(event.xbutton.x_root, c.x + kLeft);
            EXPECT_EQ(event.xbutton.y_root, c.y + kTop);
        }
    }
}

TEST_F(OwnWindow, AMoveWithTheButtonHeldDragsThroughThePointsInOrder) {
    SyntheticInput input(display, window);
    ASSERT_TRUE(input.MoveTo(20, 30));
    ASSERT_TRUE(input.Press(1));
    ASSERT_TRUE(input.MoveTo(60, 30));
    ASSERT_TRUE(input.MoveTo(100, 90));
    ASSERT_TRUE(input.Release(1));
    std::vector<std::string> seen;
    for (const XEvent& event : Events()) {
        if (event.type == MotionNotify)
            seen.push_back("move " + std::to_string(event.xmotion.x) + "," + std::to_string(event.xmotion.y) +
                           ((event.xmotion.state & Button1Mask) ? " held" : ""));
        if (event.type == ButtonPress) seen.push_back("press");
        if (event.type == ButtonRelease) seen.push_back("release");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"move 20,30", "press", "move 60,30 held", "move 100,90 held",
                                              "release"}));
}

TEST_F(OwnWindow, KeysArriveAsTheirKeysymsWithTheHeldModifiersAndAllComeUpAgain) {
    SyntheticInput input(display, window);
    input.Focus();
    ASSERT_TRUE(input.MoveTo(10, 10));
    const struct {
        testsupport::KeySymbol key;
        std::vector<testsupport::KeySymbol> held;
        unsigned state;
    } cases[] = {{testsupport::kKeyEscape, {}, 0},
                 {testsupport::kKeyReturn, {}, 0},
                 {testsupport::Letter('a'), {}, 0},
                 {testsupport::Letter('l'), {testsupport::kKeyControl}, ControlMask},
                 {testsupport::kKeyF5, {testsupport::kKeyControl}, ControlMask}};
    for (const auto& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.key));
        ASSERT_TRUE(input.Tap(c.key, c.held));
        std::vector<XEvent> keys;
        for (XEvent& event : Events())
            if ((event.type == KeyPress || event.type == KeyRelease) && XLookupKeysym(&event.xkey, 0) == c.key)
                keys.push_back(event);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].type, KeyPress);
        EXPECT_EQ(keys[1].type, KeyRelease);
        EXPECT_EQ(keys[0].xkey.state & ControlMask, c.state);
    }
    // No modifier stays down after the taps.
    char keymap[32];
    XQueryKeymap(display, keymap);
    const KeyCode control = XKeysymToKeycode(display, testsupport::kKeyControl);
    EXPECT_EQ(keymap[control / 8] & (1 << (control % 8)), 0);
}

TEST_F(OwnWindow, AGoneWindowTakesNoPointer) {
    SyntheticInput input(display, window);
    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_FALSE(input.MoveTo(5, 5));
    window = 0;
}

// The shipped quit question's buttons at the window's size: its layout is
// opened centred on the screen, so the points move with the window's size.
TEST(DialogPoints, AnObjectIsFoundWhereTheDialogPlacesItAtTheWindowsSize) {
    const struct {
        int width, height;
        const char* object;
        int x, y;
    } cases[] = {{1024, 768, "yes", 392, 464},
                 {1024, 768, "no", 632, 464},
                 {1280, 720, "yes", 520, 440},
                 {1024, 768, "no_such", -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.object);
        testsupport::DialogPoints points(c.width, c.height);
        ASSERT_TRUE(points.Ready());
        const testsupport::WindowPoint at = points.Centre("mess_quit", c.object);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

}  // namespace
