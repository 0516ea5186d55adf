// The program's window as the test's own X connection sees it: finding it,
// reading its pixels back, closing it as a window manager would, and
// pointer and key input made by the X server's test extension, so that the
// program gets them exactly as it gets a person's.
//
// X's own headers stay out of this one: their macros (None, Status, Bool)
// clash with the game's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct _XDisplay;

namespace testsupport {

using XDisplay = _XDisplay;
// Xlib's Window and KeySym: both are XIDs.
using XWindow = unsigned long;
using KeySymbol = unsigned long;

// Keysyms the scripts use (X11/keysymdef.h); a lower-case letter is its
// own ASCII code.
constexpr KeySymbol kKeyEscape = 0xff1b;
constexpr KeySymbol kKeyReturn = 0xff0d;
constexpr KeySymbol kKeyF5 = 0xffc2;
constexpr KeySymbol kKeyControl = 0xffe3;
constexpr KeySymbol Letter(char lower) { return static_cast<KeySymbol>(lower); }

// A frame read back: RGB without alpha, row-major.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<size_t>(y * width + x)];
    }
    // The mean of red, green and blue over a square around (x, y).
    float Brightness(int cx, int cy, int radius) const {
        float sum = 0.0f;
        int count = 0;
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const uint32_t c = At(x, y);
                sum += static_cast<float>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3.0f;
                ++count;
            }
        return count ? sum / static_cast<float>(count) : 0.0f;
    }
};

// A connection to the display DISPLAY names; null when there is none.
XDisplay* OpenDisplay();
void CloseDisplay(XDisplay* display);

// A frame that shows a level: sky (blue above red and green) over part of
// its upper half and textured ground (pixels unlike their right neighbour)
// over part of its lower half. The loading screen has no sky, and its
// panel and bar outlines are far fewer such pixels.
bool ShowsSkyAndGround(const Screenshot& shot);

// Whether the window is the program's (its caption is "Tolvane").
bool IsProgramWindow(XDisplay* display, XWindow window);
// Asks the window to close, the way a window manager would.
void SendClose(XDisplay* display, XWindow window);
// The window's pixels as the X server holds them: the part of the window on
// the screen (a window may be made larger than the screen), none while the
// window is not shown (or is gone).
Screenshot WindowPixels(XDisplay* display, XWindow window);

// Pointer and keys for one window, in its own coordinates. Each call waits
// (XSync) until the server has made its events, so they reach the window in
// the order they were made.
class SyntheticInput {
public:
    SyntheticInput(XDisplay* display, XWindow window) : display_(display), window_(window) {}

    // Whether the server has the test extension.
    static bool Available(XDisplay* display);

    // Moves the pointer to the window point; false when the window is gone.
    bool MoveTo(int x, int y);
    // Buttons: 1 left, 2 middle, 3 right.
    bool Press(unsigned button);
    bool Release(unsigned button);
    // Moves there, presses and releases.
    bool Click(int x, int y, unsigned button = 1);
    // Keys by keysym; false when the keyboard has no key for it.
    bool KeyDown(KeySymbol key);
    bool KeyUp(KeySymbol key);
    // Presses and releases the key while the held ones (Control, say) are down.
    bool Tap(KeySymbol key, const std::vector<KeySymbol>& held = {});
    // The window gets the keyboard, as a window manager gives it on a click.
    void Focus();

private:
    bool Key(KeySymbol key, bool down);

    XDisplay* display_;
    XWindow window_;
};

}  // namespace testsupport
