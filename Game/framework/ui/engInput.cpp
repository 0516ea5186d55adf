#include "framework/ui/engInput.h"

#include <cstring>

namespace {

// Event kinds the engine of this platform never posts itself.
constexpr int EVENT_TOUCH = 4;  // a phase, b touch id, c x, d y
constexpr int EVENT_SENSOR = 5;

float AsFloat(int32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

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
                    wheel.x += event.b;
                    wheel.y += event.c;
                    break;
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
            shift = event.c & IEngine::KEY_FLAG_SHIFT;
            control = event.c & IEngine::KEY_FLAG_CONTROL;
            alt = event.c & IEngine::KEY_FLAG_ALT;
            const int pressed = event.c & IEngine::KEY_FLAG_PRESSED;
            if (event.a >= 0 && event.a < 256) keys[event.a] = pressed;
            for (size_t i = 0; i < keyListeners.size(); ++i)
                keyListeners[i]->OnKey(event.a, pressed != 0);
            break;
        }
        case EVENT_TOUCH:
            for (size_t i = 0; i < touchListeners.size(); ++i)
                touchListeners[i]->OnTouch(event.b, event.a, event.c,
                                           static_cast<int32_t>(event.d));
            break;
        case EVENT_SENSOR:
            for (size_t i = 0; i < sensorListeners.size(); ++i)
                sensorListeners[i]->OnSensor(AsFloat(event.a), AsFloat(event.b), AsFloat(event.b));
            break;
        default: break;
    }
}

void engInput::Update() { wheel = vec2<int>(); }
