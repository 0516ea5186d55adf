/*
 * Reads a window's pixels and caption through Xlib and sends it input through the XTest extension.
 * The window belongs to another process and can vanish between two requests, so calls that name it
 * mostly run under a handler that swallows X errors. Such a call puts the old handler back only
 * after the server has answered, since Xlib delivers errors late. The pixel reader turns the image
 * into a plain Screenshot, which the sky and ground test then judges without X.
 */
#include "ProgramWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace testsupport {

namespace {

// Xlib's default handler ends the process on a protocol error; with this one the failed request
// just reports failure to its caller.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XDisplay* OpenDisplay() { return XOpenDisplay(nullptr); }

void CloseDisplay(XDisplay* display) { XCloseDisplay(display); }

bool ShowsSkyAndGround(const Screenshot& shot) {
    const auto channels = [](uint32_t c) {
        return std::array<int, 3>{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                  static_cast<int>(c & 0xFF)};
    };
    // Sky needs 1/100 of all pixels and ground 1/400: at 1024x768, 7864 and 1966 pixels.
    size_t sky = 0, ground = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const auto [r, g, b] = channels(shot.At(x, y));
            if (y < shot.height / 2) {
                sky += b >= r + 24 && b >= g + 24 && b >= 60;
            } else if (x + 1 < shot.width) {
                // The last column has no right neighbour and is left out. A step of 8 in each
                // channel adds up to 24 and just counts as texture.
                const auto [r2, g2, b2] = channels(shot.At(x + 1, y));
                ground += std::abs(r - r2) + std::abs(g - g2) + std::abs(b - b2) >= 24;
            }
        }
    return sky >= shot.pixels.size() / 100 && ground >= shot.pixels.size() / 400;
}

bool IsProgramWindow(XDisplay* display, XWindow window) {
    char* name = nullptr;
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    const Status fetched = XFetchName(display, window, &name);
    XSetErrorHandler(previous);
    if (!fetched || !name) return false;
    const bool ours = std::string(name) == "Tolvane";
    XFree(name);
    return ours;
}

void SendClose(XDisplay* display, XWindow window) {
    XEvent event{};
    // A window manager closes a window with this WM_PROTOCOLS message instead of destroying it, so
    // the program can run its own shutdown.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

Screenshot WindowPixels(XDisplay* display, XWindow window) {
    Screenshot shot;
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XWindowAttributes attributes;
    XImage* image = nullptr;
    int left = 0, top = 0;
    Window child = 0;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(display, window, attributes.root, 0, 0, &left, &top, &child)) {
        const int screenWidth = WidthOfScreen(attributes.screen);
        const int screenHeight = HeightOfScreen(attributes.screen);
        // XGetImage fails for a window that reaches off the screen, so the rectangle is cut to it.
        // With left at -10, x0 is 10; a window 1200 wide at left 0 on a 1024 screen ends at x1 =
        // 1024.
        const int x0 = std::max(0, -left), y0 = std::max(0, -top);
        const int x1 = std::min(attributes.width, screenWidth - left);
        const int y1 = std::min(attributes.height, screenHeight - top);
        if (x1 > x0 && y1 > y0)
            image = XGetImage(display, window, x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    }
    // Brings in errors still on their way while the ignoring handler is set; after the next line
    // they would reach the previous one.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image) return shot;
    // The test's own server runs at 24 bits: red, green, blue in that order.
    if (image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
        shot.width = image->width;
        shot.height = image->height;
        shot.pixels.reserve(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu));
    }
    XDestroyImage(image);
    return shot;
}

// ---- Synthetic input ----------------------------------------------------------------

bool SyntheticInput::Available(XDisplay* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display, &event, &error, &major, &minor);
}

bool SyntheticInput::MoveTo(int x, int y) {
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XWindowAttributes attributes;
    int rootX = 0, rootY = 0;
    Window child = 0;
    const bool placed = XGetWindowAttributes(display_, window_, &attributes) &&
                        XTranslateCoordinates(display_, window_, attributes.root, x, y, &rootX, &rootY, &child);
    // XTest moves the pointer in screen coordinates, hence the translation from the window's own.
    if (placed)
        XTestFakeMotionEvent(display_, XScreenNumberOfScreen(attributes.screen), rootX, rootY, CurrentTime);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return placed;
}

bool SyntheticInput::Press(unsigned button) {
    const bool made = XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
    return made;
}

bool SyntheticInput::Release(unsigned button) {
    const bool made = XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
    return made;
}

bool SyntheticInput::Click(int x, int y, unsigned button) {
    return MoveTo(x, y) && Press(button) && Release(button);
}

bool SyntheticInput::Key(KeySymbol key, bool down) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    // Keycode 0 is Xlib's answer for a keysym that no key of the keyboard carries.
    if (code == 0) return false;
    const bool made = XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
    return made;
}

bool SyntheticInput::KeyDown(KeySymbol key) { return Key(key, true); }
bool SyntheticInput::KeyUp(KeySymbol key) { return Key(key, false); }

bool SyntheticInput::Tap(KeySymbol key, const std::vector<KeySymbol>& held) {
    size_t down = 0;
    bool made = true;
    // A key whose press failed is counted in down as well, and gets a release like the others.
    for (; down < held.size() && made; ++down) made = KeyDown(held[down]);
    if (made) made = KeyDown(key) && KeyUp(key);
    // Whatever went down comes up again, even after a failure.
    while (down > 0) KeyUp(held[--down]);
    return made;
}

void SyntheticInput::Focus() {
    // The X server refuses focus to a window that is not viewable; that error is ignored, so the
    // caller is not told.
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
    XSetErrorHandler(previous);
}

}  // namespace testsupport
