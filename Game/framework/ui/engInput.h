// The program's one record of the input state: keys, modifiers, mouse
// buttons, pointer position, this frame's wheel movement and the touches of
// a touch screen. The application hands it every input event after handling
// the event itself; it passes the events on to its listeners and turns
// touches into mouse events, so the rest of the program only sees a mouse.
#pragma once

#include <cstdint>
#include <vector>

#include "IEngine.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engInput : public ReferenceCount, public IInstance<engInput> {
public:
    // Listeners add themselves to the lists they want and leave them before
    // they go; the input state never deletes one.
    class Listener {
    public:
        virtual void OnKey(int, bool) {}
        virtual void OnPointer(int, int, int) {}
        virtual void OnTouch(int, int, int, int) {}
        virtual void OnSensor(float, float, float) {}
    };

    struct Touch {
        int32_t id;
        int32_t x;
        int32_t y;
    };

    // Event kinds the desktop engine never posts itself.
    static constexpr int32_t EVENT_TOUCH = 4;  // a phase, b touch id, c x, low half of d y
    static constexpr int32_t EVENT_SENSOR = 5;
    enum : int32_t { TOUCH_BEGAN = 0, TOUCH_MOVED = 1, TOUCH_ENDED = 2, TOUCH_CANCELLED = 3 };

    engInput() = default;
    engInput(const engInput&) = delete;
    engInput& operator=(const engInput&) = delete;

    void OnEvent(const EngineEvent& event);
    // The modifiers a key event carries; the application's key handler needs
    // them before the event reaches the rest of the input state.
    void TakeModifiers(const EngineEvent& event);
    // Once per frame, after the timers and sounds: the wheel starts afresh.
    void Update();

    // 1 while the key of that engine key code is down.
    int32_t keys[256] = {};
    int32_t shift = 0;
    int32_t control = 0;
    int32_t alt = 0;
    // Text inputs holding the keyboard focus: while any does, typed keys are
    // text and not commands.
    int32_t textInput = 0;
    int32_t leftButton = 0;
    int32_t rightButton = 0;
    int32_t middleButton = 0;
    // Screen pixels of the last move or drag.
    vec2<int> pointer;
    // Accumulated during the current frame.
    vec2<int> wheel;
    // Down now, in the order they began.
    std::vector<Touch> touches;
    // The two-finger distance that the last wheel step was measured from.
    float pinchDistance = 0.0f;
    float doubleTapInterval = 0.3f;
    // Engine seconds of the last tap that could start a double tap.
    float lastTapTime = 0.0f;

    std::vector<Listener*> keyListeners;
    std::vector<Listener*> pointerListeners;
    std::vector<Listener*> touchListeners;
    std::vector<Listener*> sensorListeners;

private:
    void EmulateTouch(int phase, int id, int x, int y);
    float TouchDistance() const;
};
