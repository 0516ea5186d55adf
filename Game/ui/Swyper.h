// Swipe scrolling for a content area larger than its view: pointer drags,
// the mouse wheel and, on touch devices, one- and two-finger gestures become
// a scroll position and a zoom, with a glide after a flick. It draws
// nothing; its owner tells it where the view lies, feeds it the events and
// the frame time, and reads back position, zoom and the changed flag.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/ui/engInput.h"

class Swyper : public ReferenceCount {
public:
    // Receives the raw touches on touch devices, where the mouse path is off.
    class InputListener : public engInput::Listener {
    public:
        struct TouchRecord {
            int32_t id;
            vec2<int> start;
            vec2<int> current;
            vec2<int> previous;
        };

        explicit InputListener(Swyper* owner) : swyper(owner) {}

        void OnKey(int, bool) override {}
        void OnPointer(int, int, int) override {}
        void OnTouch(int id, int action, int x, int y) override;
        void OnSensor(float, float, float) override {}

        std::vector<TouchRecord> touches;
        Swyper* swyper;

    private:
        void Pinch(const TouchRecord& a, const TouchRecord& b);
    };

    static constexpr size_t MAX_SAMPLES = 10;

    Swyper(float contentWidth, float contentHeight);
    Swyper(const Swyper&) = delete;
    Swyper& operator=(const Swyper&) = delete;
    ~Swyper() override;

    // True when the event was consumed; always false on a touch device.
    virtual bool OnPointer(int kind, int x, int y);
    // Once a frame with the frame time in seconds.
    void Update(float dt);

    void Press(const vec2<int>& p);
    void Drag(const vec2<int>& p);
    void WheelStep(int delta);
    // Keeps the view inside the zoomed content; a smaller content stays at 0.
    void Clamp();

    vec2<float> origin;
    vec2<float> position;
    vec2<float> contentSize;
    vec2<float> velocity;
    vec2<float> viewSize;
    bool dragging = false;
    float zoom = 1.0f;
    float minZoom = 1.0f;
    float maxZoom = 1.0f;
    float wheelZoom = 0.0f;
    bool changed = false;
    std::deque<vec2<float>> velocitySamples;
    vec2<int> pressPoint;
    vec2<int> previousPoint;
    vec2<int> currentPoint;
    vec2<int> hoverPoint;
    float lastMoveTime = 0.0f;
    std::unique_ptr<InputListener> touchListener;

private:
    void ClampAndMark(const vec2<float>& before);
};
