// The event queue and the receiver that turns window input into engine events.
#include <irrlicht.h>

#include <algorithm>
#include <cstring>

#include "EngineImpl.h"

namespace {

// Compared with UserData1 in OnEvent; a user event with another value is left unhandled there.
const int kUserEventLaunched = 123;

// A text the library logs need not be valid UTF-8; such a text is posted
// byte for byte rather than lost.
std::wstring LogTextToWide(EngineImpl& engine, const char* text) {
    // An empty result for a text that is not empty is taken as a failed conversion.
    std::wstring wide = engine.Utf8ToWideString(text);
    if (wide.empty() && text[0] != '\0') {
        // Each byte becomes one wide character, by way of unsigned char so that a byte such as
        // 0xE9 gives 0xE9 and not a negative value. PostLogText cuts at kMaxPath as well, so
        // reading further would gain nothing.
        for (const char* p = text; *p && wide.size() < EngineImpl::kMaxPath; ++p)
            wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    }
    return wide;
}

}  // namespace

// Releases the block that PostLogText allocated. Clearing d makes a second call on the same event
// do nothing.
void EngineImpl::FreeEventPayload(EngineEvent& event) {
    // Only log events carry a heap block on this system: the reserved kinds
    // that would are never posted, and their 32-bit fields cannot hold one.
    if (event.type == EVENT_LOG && event.d != 0) {
        delete[] reinterpret_cast<wchar_t*>(static_cast<uintptr_t>(event.d));
        event.d = 0;
    }
}

// Takes over the event's payload whatever the outcome: it is either stored in the queue or freed
// here, so a caller must not touch it after the call.
bool EngineImpl::Enqueue(EngineEvent event) {
    // Plugins are called directly and before the capacity check, so they learn of activation
    // changes even when the queue has no room for the event.
    if (event.type == EVENT_SYSTEM) {
        if (event.a == SYSTEM_DEACTIVATED)
            for (IEnginePlugin* plugin : plugins_) plugin->OnDeactivated();
        else if (event.a == SYSTEM_ACTIVATED)
            for (IEnginePlugin* plugin : plugins_) plugin->OnActivated();
    }
    // The queue is no ring: eventCount_ only grows until ResetEventQueue, so events already polled
    // still take up room.
    if (eventCount_ >= kEventCapacity) {
        FreeEventPayload(event);
        return false;
    }
    events_[static_cast<size_t>(eventCount_++)] = event;
    return true;
}

// Entry for events made by the program. It works on a copy, so the caller's event stays unchanged.
void EngineImpl::PostEvent(const EngineEvent* event) {
    if (!event) return;
    EngineEvent copy = *event;
    // The program's events carry no heap block: a pointer it left in d must
    // not be freed by the engine.
    if (copy.type == EVENT_LOG) copy.d = 0;
    Enqueue(copy);
}

// Hands out events in the order they were queued. The stored entry keeps its log text, so a polled
// pointer stays good until ResetEventQueue and the receiver must not free it.
bool EngineImpl::PollEvent(EngineEvent* event) {
    if (!event || eventRead_ >= eventCount_) return false;
    *event = events_[static_cast<size_t>(eventRead_++)];
    return true;
}

// Frees the payloads of read and unread events alike, since polling releases nothing. Both
// counters go back to zero together to keep eventRead_ within eventCount_.
void EngineImpl::ResetEventQueue() {
    for (int i = 0; i < eventCount_; ++i) FreeEventPayload(events_[static_cast<size_t>(i)]);
    eventCount_ = 0;
    eventRead_ = 0;
}

// Copies at most kMaxPath characters into a block of its own, with one more element for the
// terminator. Enqueue then owns the block.
void EngineImpl::PostLogText(const std::wstring& text) {
    const size_t length = std::min(text.size(), static_cast<size_t>(kMaxPath));
    wchar_t* copy = new wchar_t[length + 1];
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), copy);
    copy[length] = L'\0';
    // The pointer travels as an integer through uintptr_t, and FreeEventPayload converts it back
    // the same way.
    EngineEvent event{EVENT_LOG, 0, logNesting_, 0,
                      static_cast<int64_t>(reinterpret_cast<uintptr_t>(copy))};
    Enqueue(event);
}

// Maps a window position to engine coordinates. With left 100 and inverseScale 0.5, screenX 500
// gives (500 - 100) * 0.5 = 200, while screenX 40 gives -30 and is clamped to 0. The upper bound
// is inclusive, so x can equal screenWidth_.
void EngineImpl::PointerToLogical(int screenX, int screenY, int* x, int* y) const {
    if (!(fullscreen_ && letterboxActive_)) {
        *x = screenX;
        *y = screenY;
        return;
    }
    const int lx = static_cast<int>(static_cast<float>(screenX - letterbox_.left) *
                                    letterbox_.inverseScale);
    const int ly = static_cast<int>(static_cast<float>(screenY - letterbox_.top) *
                                    letterbox_.inverseScale);
    *x = std::clamp(lx, 0, static_cast<int>(screenWidth_));
    *y = std::clamp(ly, 0, static_cast<int>(screenHeight_));
}

// Returning true tells Irrlicht that the event is used up; false leaves it to the library's own
// handling.
bool EngineImpl::EventReceiver::OnEvent(const irr::SEvent& event) {
    // Tested before the type switch, so a quit event of whatever type never reaches the queue.
    if (engine_->isQuitEvent(event)) {
        engine_->Quit();
        return true;
    }
    switch (event.EventType) {
        case irr::EET_MOUSE_INPUT_EVENT:
            return OnMouse(event);
        case irr::EET_KEY_INPUT_EVENT:
            return OnKey(event);
        case irr::EET_LOG_TEXT_EVENT:
            if (!event.LogEvent.Text) return false;
            engine_->PostLogText(LogTextToWide(*engine_, event.LogEvent.Text));
            return true;
        case irr::EET_USER_EVENT:
            if (event.UserEvent.UserData1 != kUserEventLaunched) return false;
            engine_->PrintConsole(L"applicationDidFinishLaunching");
            engine_->Enqueue(EngineEvent{EVENT_SYSTEM, SYSTEM_LAUNCHED, 0, 0, 0});
            return true;
        default:
            return false;
    }
}

bool EngineImpl::EventReceiver::OnMouse(const irr::SEvent& event) {
    const irr::SEvent::SMouseInput& mouse = event.MouseInput;
    if (mouse.Event == irr::EMIE_MOUSE_WHEEL) {
        // The wheel amount, cut to a whole number, takes the field that holds y in the other mouse
        // events.
        engine_->Enqueue(EngineEvent{EVENT_MOUSE, MOUSE_WHEEL, 0, static_cast<int32_t>(mouse.Wheel), 0});
        return true;
    }
    // A press while held or a release while not held is a duplicate the
    // window system sent; it is dropped so presses and releases pair up.
    auto press = [](bool& held, int action) {
        // An action of 0 means that there is nothing to post; the check after the switch relies on
        // it.
        if (held) return 0;
        held = true;
        return action;
    };
    auto release = [](bool& held, int action) {
        if (!held) return 0;
        held = false;
        return action;
    };
    int action = 0;
    switch (mouse.Event) {
        case irr::EMIE_LMOUSE_PRESSED_DOWN: action = press(leftHeld, MOUSE_LEFT_DOWN); break;
        case irr::EMIE_RMOUSE_PRESSED_DOWN: action = press(rightHeld, MOUSE_RIGHT_DOWN); break;
        case irr::EMIE_MMOUSE_PRESSED_DOWN: action = press(middleHeld, MOUSE_MIDDLE_DOWN); break;
        case irr::EMIE_LMOUSE_LEFT_UP: action = release(leftHeld, MOUSE_LEFT_UP); break;
        case irr::EMIE_RMOUSE_LEFT_UP: action = release(rightHeld, MOUSE_RIGHT_UP); break;
        case irr::EMIE_MMOUSE_LEFT_UP: action = release(middleHeld, MOUSE_MIDDLE_UP); break;
        case irr::EMIE_MOUSE_MOVED:
            // The held flags kept by press and release decide between drag and move, so a single
            // held button is enough for a drag.
            action = (leftHeld || rightHeld || middleHeld) ? MOUSE_DRAG : MOUSE_MOVE;
            break;
        // Double clicks leave the held flags alone; only press and release events change them.
        case irr::EMIE_LMOUSE_DOUBLE_CLICK: action = MOUSE_LEFT_DOUBLE; break;
        case irr::EMIE_RMOUSE_DOUBLE_CLICK: action = MOUSE_RIGHT_DOUBLE; break;
        case irr::EMIE_MMOUSE_DOUBLE_CLICK: action = MOUSE_MIDDLE_DOUBLE; break;
        default: break;
    }
    if (action == 0) return false;
    int x = 0;
    int y = 0;
    engine_->PointerToLogical(mouse.X, mouse.Y, &x, &y);
    engine_->Enqueue(EngineEvent{EVENT_MOUSE, action, x, y, 0});
    return true;
}

bool EngineImpl::EventReceiver::OnKey(const irr::SEvent& event) {
    const irr::SEvent::SKeyInput& key = event.KeyInput;
    // Runs for each key event, including those that are dropped or used up below.
    engine_->observeKey(static_cast<int>(key.Key), key.PressedDown);
    if (static_cast<int>(key.Key) <= 0 && key.Char == 0) return false;
    const bool alt = engine_->isAltDown();
    // Alt+Enter switches between window and fullscreen at the current size and posts no event.
    // Only the press is caught here; the release goes on as a normal key event.
    if (alt && key.PressedDown && key.Key == irr::KEY_RETURN) {
        int width = 0;
        int height = 0;
        int windowed = 0;
        engine_->GetVideoMode(&width, &height, &windowed);
        engine_->SetVideoMode(width, height, windowed == 0);
        return true;
    }
    int flags = key.PressedDown ? KEY_FLAG_PRESSED : 0;
    if (key.Shift) flags |= KEY_FLAG_SHIFT;
    if (key.Control) flags |= KEY_FLAG_CONTROL;
    if (alt) flags |= KEY_FLAG_ALT;
    // Only the low 16 bits of the character are passed on.
    engine_->Enqueue(EngineEvent{EVENT_KEY, static_cast<int32_t>(key.Key),
                                 static_cast<int32_t>(static_cast<uint32_t>(key.Char) & 0xFFFFu),
                                 flags, 0});
    return true;
}
