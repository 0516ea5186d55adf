/*
 * Turns presses, drags, wheel steps and touches into a clamped position, a zoom and a velocity.
 * Mouse events enter through OnPointer and touches through the listener; both lead to Press and
 * Drag, which share the last points, the time of the last move and the recent speed samples. Once
 * a drag is over, the velocity it left keeps moving the position in Update until it fades. Update
 * begins by clearing the changed flag, so an owner has to read the flag before calling it.
 */
#include "ui/Swyper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "IEngine.h"
#include "data/GameSettings.h"
#include "framework/core/GlobalObjects.h"

namespace {

float Now() { return g_Engine ? g_Engine->GetTimeSeconds() : 0.0f; }

float LimitZoom(float z, float low, float high) {
    if (z < low) return low;
    if (z > high) return high;
    return z;
}

float Distance(const vec2<int>& a, const vec2<int>& b) {
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

Swyper::Swyper(float contentWidth, float contentHeight) : contentSize(contentWidth, contentHeight) {
    const GameSettings* settings = GameSettings::PeekInstance();
    if (settings && settings->IsTouchDevice()) {
        touchListener = std::make_unique<InputListener>(this);
        // The list holds a raw pointer, so the destructor has to take it out again before the
        // member is freed.
        engInput::Instance()->touchListeners.push_back(touchListener.get());
    }
}

Swyper::~Swyper() {
    if (!touchListener) return;
    if (engInput* input = engInput::PeekInstance()) {
        auto& listeners = input->touchListeners;
        listeners.erase(std::remove(listeners.begin(), listeners.end(), touchListener.get()), listeners.end());
    }
}

bool Swyper::OnPointer(int kind, int x, int y) {
    if (touchListener) return false;
    switch (kind) {
        case IEngine::MOUSE_MOVE:
            // Kept for WheelStep, because a wheel event carries its step count in y and not a
            // place.
            hoverPoint = vec2<int>(x, y);
            return false;
        case IEngine::MOUSE_LEFT_DOWN:
            Press(vec2<int>(x, y));
            return false;
        case IEngine::MOUSE_LEFT_UP: {
            // A release that ends a drag is not a click for the dialog.
            const bool wasDragging = dragging;
            dragging = false;
            return wasDragging;
        }
        case IEngine::MOUSE_DRAG:
            Drag(vec2<int>(x, y));
            return true;
        case IEngine::MOUSE_WHEEL:
            WheelStep(y);
            return false;
        default:
            return false;
    }
}

void Swyper::Press(const vec2<int>& p) {
    // A press during a glide catches the content where it is. The old samples go too, or they
    // would count in the next drag's average.
    if (velocity.x != 0.0f || velocity.y != 0.0f) {
        velocity = vec2<float>();
        velocitySamples.clear();
        Clamp();
    }
    pressPoint = previousPoint = currentPoint = p;
}

void Swyper::Drag(const vec2<int>& p) {
    previousPoint = currentPoint;
    currentPoint = p;
    // A press that strays by one pixel or less does not scroll.
    if (Distance(pressPoint, p) <= 1.0f) return;
    if (previousPoint == currentPoint) return;
    // Previous minus current: pulling the pointer left by 5 raises position.x by 5 and brings in
    // content from the right.
    const vec2<int> delta = previousPoint - currentPoint;
    const vec2<float> before = position;
    position.x += static_cast<float>(delta.x);
    position.y += static_cast<float>(delta.y);
    ClampAndMark(before);
    const float now = Now();
    // Speed needs the time of an earlier move. A step of 6 pixels in 0.02 seconds gives a sample
    // of 300, and the velocity is the mean of up to MAX_SAMPLES of them, so one uneven event does
    // not decide the flick.
    if (lastMoveTime > 0.0f) {
        const float elapsed = now - lastMoveTime;
        if (elapsed > 0.0f) {
            velocitySamples.push_back(vec2<float>(delta.x / elapsed, delta.y / elapsed));
            if (velocitySamples.size() > MAX_SAMPLES) velocitySamples.pop_front();
            vec2<float> sum;
            for (const vec2<float>& s : velocitySamples) sum = sum + s;
            const float count = static_cast<float>(velocitySamples.size());
            velocity = vec2<float>(sum.x / count, sum.y / count);
            dragging = true;
        }
    }
    lastMoveTime = now;
}

void Swyper::WheelStep(int delta) {
    const float base = wheelZoom != 0.0f ? wheelZoom : zoom;
    float z = base;
    // A step down and a step up are reciprocal, so they cancel out unless a zoom limit cuts in.
    const float factor = delta < 0 ? 0.9f : 1.1111112f;
    for (int i = std::abs(delta); i > 0; --i) z *= factor;
    z = LimitZoom(z, minZoom, maxZoom);
    wheelZoom = z;
    zoom = z;
    // The content point under the pointer stays where it is.
    const vec2<int> o = vec2<float>::FromRounded(origin);
    const float kx = static_cast<float>(hoverPoint.x - o.x);
    const float ky = static_cast<float>(hoverPoint.y - o.y);
    // Taken from the limited zoom, so the position holds still at a limit. Going from zoom 1 to 2
    // with position 100 and the pointer 50 from the origin gives 150 * 2 - 50 = 250, and the
    // pointer is still over content point 150.
    const float ratio = z / base;
    position.x = (position.x + kx) * ratio - kx;
    position.y = (position.y + ky) * ratio - ky;
    Clamp();
    changed = true;
}

void Swyper::Clamp() {
    const float limitX = contentSize.x * zoom - viewSize.x;
    const float limitY = contentSize.y * zoom - viewSize.y;
    // The upper limit comes first and zero last: content of 300 in a view of 500 has a limit of
    // -200, which the later tests lift to 0.
    if (position.x > limitX) position.x = limitX;
    if (position.y > limitY) position.y = limitY;
    if (position.x < 0.0f) position.x = 0.0f;
    if (position.y < 0.0f) position.y = 0.0f;
}

void Swyper::ClampAndMark(const vec2<float>& before) {
    Clamp();
    // Compared after clamping, so pushing against an edge does not count as a change.
    if (position != before) changed = true;
}

void Swyper::Update(float dt) {
    changed = false;
    if (dragging) {
        if (currentPoint == previousPoint) {
            velocitySamples.clear();
            velocity = vec2<float>();
        }
        // Held still this long, the next step sees no movement and stops the glide.
        if (Now() - lastMoveTime > 0.02f) previousPoint = currentPoint;
        return;
    }
    // The squared speed is tested, so the glide ends below about 1.41 pixels a second. With dt
    // 0.02 a speed of 100 drops to 94 and moves the position by 1.88.
    if (velocity.x * velocity.x + velocity.y * velocity.y > 2.0f) {
        velocity.x -= velocity.x * (3.0f * dt);
        velocity.y -= velocity.y * (3.0f * dt);
        const vec2<float> before = position;
        position.x += velocity.x * dt;
        position.y += velocity.y * dt;
        ClampAndMark(before);
    } else {
        velocity = vec2<float>();
    }
}

void Swyper::InputListener::OnTouch(int id, int action, int x, int y) {
    const vec2<int> p(x, y);
    switch (action) {
        case engInput::TOUCH_BEGAN:
            touches.push_back(TouchRecord{id, p, p, p});
            swyper->Press(p);
            break;
        case engInput::TOUCH_MOVED:
            for (TouchRecord& touch : touches) {
                if (touch.id != id) continue;
                touch.previous = touch.current;
                touch.current = p;
                break;
            }
            // One finger scrolls; with more down, the two that have been down longest set the
            // zoom.
            if (touches.size() < 2)
                swyper->Drag(p);
            else
                Pinch(touches[0], touches[1]);
            break;
        case engInput::TOUCH_ENDED:
        case engInput::TOUCH_CANCELLED:
            touches.erase(std::remove_if(touches.begin(), touches.end(),
                                         [id](const TouchRecord& t) { return t.id == id; }),
                          touches.end());
            if (touches.empty()) swyper->dragging = false;
            break;
        default:
            break;
    }
}

void Swyper::InputListener::Pinch(const TouchRecord& a, const TouchRecord& b) {
    // Two fingers that were on one point give no ratio to zoom by.
    const float before = Distance(a.previous, b.previous);
    if (before <= 0.0f) return;
    const float ratio = Distance(a.current, b.current) / before;
    Swyper& s = *swyper;
    const float z = LimitZoom(s.zoom * ratio, s.minZoom, s.maxZoom);
    const float mx = static_cast<float>((a.current.x + b.current.x) / 2) - s.origin.x;
    const float my = static_cast<float>((a.current.y + b.current.y) / 2) - s.origin.y;
    // Must be worked out before s.zoom is overwritten below. The midpoint of the fingers plays the
    // part that the hover point has in WheelStep.
    const float scale = z / s.zoom;
    s.position.x = (s.position.x + mx) * scale - mx;
    s.position.y = (s.position.y + my) * scale - my;
    s.zoom = z;
    s.Clamp();
    s.changed = true;
}
