/*
 * Folds engine events into state that other code can poll, then tells the listeners, which
 * therefore see key, button and pointer fields already updated. Touches take a second path: after
 * the touch listeners are told, they are turned into mouse events and posted to the engine.
 * Button, pointer and wheel fields change for a touch when those posted events come back through
 * OnEvent.
 */
#include "framework/ui/engInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/GlobalObjects.h"

namespace {

// The event's integer field carries the raw bits of a float, so they are copied, not converted:
// 0x3F800000 becomes 1.0.
float AsFloat(int32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Emulated mouse input goes through the engine's queue, so it reaches the
// interface by the same road as real mouse input, in a later poll.
void PostMouse(int action, int x, int y) {
    if (!g_Engine) return;
    const EngineEvent event{IEngine::EVENT_MOUSE, action, x, y, 0};
    g_Engine->PostEvent(&event);
}

}  // namespace

void engInput::TakeModifiers(const EngineEvent& event) {
    // Each field keeps the masked flag bit, so test it for non-zero and not for 1.
    shift = event.c & IEngine::KEY_FLAG_SHIFT;
    control = event.c & IEngine::KEY_FLAG_CONTROL;
    alt = event.c & IEngine::KEY_FLAG_ALT;
}

void engInput::OnEvent(const EngineEvent& event) {
    switch (event.type) {
        case IEngine::EVENT_MOUSE:
            switch (event.a) {
                case IEngine::MOUSE_LEFT_UP: leftButton = 0; break;
                case IEngine::MOUSE_RIGHT_UP: rightButton = 0; break;
                case IEngine::MOUSE_MIDDLE_UP: middleButton = 0; break;
                case IEngine::MOUSE_LEFT_DOWN:
                case IEngine::MOUSE_LEFT_DOUBLE: leftButton = 1; break;
                case IEngine::MOUSE_RIGHT_DOWN:
                case IEngine::MOUSE_RIGHT_DOUBLE: rightButton = 1; break;
                case IEngine::MOUSE_MIDDLE_DOWN:
                case IEngine::MOUSE_MIDDLE_DOUBLE: middleButton = 1; break;
                case IEngine::MOUSE_WHEEL:
                    // Several wheel events in one frame add up until Update clears the sum.
                    wheel.x += event.b;
                    wheel.y += event.c;
                    break;
                // Every action not listed above lands here, moves and drags among them.
                default:
                    // Button events carry no position worth keeping.
                    pointer = vec2<int>(event.b, event.c);
                    break;
            }
            // By index: a listener may register another while it is told.
            for (size_t i = 0; i < pointerListeners.size(); ++i)
                pointerListeners[i]->OnPointer(event.a, event.b, event.c);
            break;
        case IEngine::EVENT_KEY: {
            TakeModifiers(event);
            const int pressed = event.c & IEngine::KEY_FLAG_PRESSED;
            // A code outside the table is not recorded, but the key listeners still hear of it.
            if (event.a >= 0 && event.a < 256) keys[event.a] = pressed;
            for (size_t i = 0; i < keyListeners.size(); ++i)
                keyListeners[i]->OnKey(event.a, pressed != 0);
            break;
        }
        case EVENT_TOUCH: {
            const int y = static_cast<int32_t>(event.d);
            // Listeners get the id first and the phase second, the reverse of the event's a and b.
            // They are told before the emulation runs, so the touches list still shows the state
            // before this event.
            for (size_t i = 0; i < touchListeners.size(); ++i)
                touchListeners[i]->OnTouch(event.b, event.a, event.c, y);
            EmulateTouch(event.a, event.b, event.c, y);
            break;
        }
        case EVENT_SENSOR:
            for (size_t i = 0; i < sensorListeners.size(); ++i)
                sensorListeners[i]->OnSensor(AsFloat(event.a), AsFloat(event.b), AsFloat(event.b));
            break;
        default: break;
    }
}

// One finger acts as the left button and two as the wheel. A finger that lands while two are down
// is not recorded, so its moves change no position and its end is ignored.
void engInput::EmulateTouch(int phase, int id, int x, int y) {
    switch (phase) {
        case TOUCH_BEGAN:
            if (touches.empty()) {
                touches.push_back(Touch{id, x, y});
                // The move comes first because a button event does not set the pointer; without it
                // the press would arrive with the pointer at its old place.
                PostMouse(IEngine::MOUSE_MOVE, x, y);
                PostMouse(IEngine::MOUSE_LEFT_DOWN, x, y);
                const float now = g_Engine ? g_Engine->GetTimeSeconds() : 0.0f;
                // With the interval at 0.3, taps at 5.0 and 5.2 seconds make the second one post a
                // double click after its normal press.
                if (now - lastTapTime <= doubleTapInterval)
                    PostMouse(IEngine::MOUSE_LEFT_DOUBLE, x, y);
                lastTapTime = now;
            } else if (touches.size() == 1) {
                // A second finger turns the press into a pinch.
                PostMouse(IEngine::MOUSE_LEFT_UP, touches[0].x, touches[0].y);
                // The second touch must be in the list before TouchDistance is called, which reads
                // two entries.
                touches.push_back(Touch{id, x, y});
                pinchDistance = TouchDistance();
                // Clearing the time keeps a tap after the pinch from pairing with the one before
                // it.
                lastTapTime = 0.0f;
            }
            break;
        case TOUCH_MOVED:
            if (touches.size() == 1) {
                touches[0].x = x;
                touches[0].y = y;
                PostMouse(IEngine::MOUSE_DRAG, x, y);
            } else if (touches.size() == 2) {
                for (Touch& touch : touches) {
                    if (touch.id != id) continue;
                    touch.x = x;
                    touch.y = y;
                    break;
                }
                // Every ten pixels of spread is one wheel step.
                const int steps = static_cast<int>((TouchDistance() - pinchDistance) * 0.1f);
                if (steps != 0) {
                    PostMouse(IEngine::MOUSE_WHEEL, 0, steps);
                    // Advances by the steps sent and not to the current distance: in the example
                    // to 130, so the other 7 pixels count towards the next step.
                    pinchDistance += static_cast<float>(steps * 10);
                }
            }
            break;
        case TOUCH_ENDED:
        case TOUCH_CANCELLED: {
            const auto found = std::find_if(touches.begin(), touches.end(),
                                            [id](const Touch& t) { return t.id == id; });
            if (found == touches.end()) break;
            // Uses the last recorded position, and has to come before the erase, which invalidates
            // found.
            if (touches.size() == 1) PostMouse(IEngine::MOUSE_LEFT_UP, found->x, found->y);
            touches.erase(found);
            break;
        }
        default: break;
    }
}

float engInput::TouchDistance() const {
    // Needs two entries in touches. The 64-bit difference avoids overflow when the coordinates lie
    // far apart.
    const int64_t dx = int64_t{touches[1].x} - touches[0].x;
    const int64_t dy = int64_t{touches[1].y} - touches[0].y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

void engInput::Update() { wheel = vec2<int>(); }
