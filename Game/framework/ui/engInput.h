// The program's one record of the input state: keys, modifiers, mouse
// buttons, pointer position and this frame's wheel movement. The application
// hands it every pointer and key event after handling the event itself; it
// passes the events on to its listeners.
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

    engInput() = default;
    engInput(const engInput&) = delete;
    engInput& operator=(const engInput&) = delete;

    void OnEvent(const EngineEvent& event);
    // Once per frame, after the timers and sounds: the wheel starts afresh.
    void Update();

    // 1 while the key of that engine key code is down.
    int32_t keys[256] = {};
    int32_t shift = 0;
    int32_t control = 0;
    int32_t alt = 0;
    int32_t leftButton = 0;
    int32_t rightButton = 0;
    int32_t middleButton = 0;
    // Screen pixels of the last move or drag.
    vec2<int> pointer;
    // Accumulated during the current frame.
    vec2<int> wheel;

    std::vector<Listener*> keyListeners;
    std::vector<Listener*> pointerListeners;
    std::vector<Listener*> touchListeners;
    std::vector<Listener*> sensorListeners;
};
