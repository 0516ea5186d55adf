/*
 * Moves one property of a target per value, or posts an event, while a shared clock runs. Start
 * binds the values in list order, which fixes their start, end and delta; Update then advances the
 * clock and hands it to each value's Apply, which eases it within that value's own window and
 * writes to the target's setters. Deltas come only from Bind, so a new start or end goes through
 * Rebound. The target is a raw pointer not owned here and must outlive the run.
 */
#include "framework/ui/engLayoutAnimation.h"

#include <algorithm>
#include <cmath>

#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"

const char* const engLayoutAnimation::PROPERTY_NAMES[PROP_COUNT] = {
    "none",   "pos",    "x",      "y",     "move", "movex", "movey",
    "scale",  "scalex", "scaley", "angle", "fade", "color", "event",
};

namespace {

// Clamped before the cast: a value from a file may be out of range or NaN.
int ToByte(float component) {
    // Written as a negated test so that NaN, for which the comparison is false, also gives 0.
    if (!(component > 0.0f)) return 0;
    if (component >= 1.0f) return 255;
    return static_cast<int>(component * 255.0f);
}

// Saved colours round, so that load, save and load again give one value.
TBaseColor<int> ToSavedColor(const float c[4]) {
    const auto round = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return TBaseColor<int>(round(c[0]), round(c[1]), round(c[2]), round(c[3]));
}

void CopyColor(float out[4], const TBaseColor<float>& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

int engLayoutAnimation::PropertyOf(const std::string& elementName) {
    for (int id = PROP_POS; id < PROP_COUNT; ++id)
        if (StringCompareNoCase(elementName, PROPERTY_NAMES[id]) == 0) return id;
    return PROP_NONE;
}

// ---- Value --------------------------------------------------------------------------

bool engLayoutAnimation::Value::IsPoint() const {
    return property == PROP_POS || property == PROP_MOVE || property == PROP_SCALE;
}

template <class Change>
void engLayoutAnimation::Value::Rebound(Change change) {
    // Kept first, because Finish and Bind both overwrite lastTime. Finish runs with the old
    // fields; Bind then reads again whatever still comes from the target, now in its finished
    // state. Halfway through a linear x from a fixed 0 to 100, a new end of 200 first shows 100,
    // then gives a delta of 200 and 0 + 0.5 * 200 = 100.
    const float at = lastTime;
    Finish();
    change();
    Bind(target);
    Apply(at);
}

void engLayoutAnimation::Value::SetProperty(int id) {
    if (id == property) return;
    Rebound([&] { property = id; });
}

void engLayoutAnimation::Value::SetEasing(const std::string& name) {
    easingName = name;
    easing = LayoutAnimationLibrary::Instance()->FindEasing(name);
}

void engLayoutAnimation::Value::SetEasing(EasingFunction function) {
    easing = function;
    if (!function) {
        easingName.clear();
        return;
    }
    LayoutAnimationLibrary* library = LayoutAnimationLibrary::Instance();
    easingName = library->GetEasingName(library->FindEasingIndex(function));
}

void engLayoutAnimation::Value::SetStart(const TBaseColor<float>& c) {
    Rebound([&] {
        CopyColor(start, c);
        // Cleared before Rebound binds again; otherwise Bind would replace the new start with the
        // target's current state.
        startFromTarget = false;
    });
}

void engLayoutAnimation::Value::SetStart(const vec2<float>& p) {
    Rebound([&] {
        start[0] = p.x;
        start[1] = p.y;
        startFromTarget = false;
    });
}

void engLayoutAnimation::Value::ResetStart() {
    Rebound([&] { startFromTarget = true; });
}

void engLayoutAnimation::Value::GetStart(TBaseColor<float>& out) const {
    out = TBaseColor<float>(start[0], start[1], start[2], start[3]);
}

void engLayoutAnimation::Value::SetEnd(const TBaseColor<float>& c) {
    Rebound([&] {
        CopyColor(end, c);
        endFromTarget = false;
    });
}

void engLayoutAnimation::Value::SetEnd(const vec2<float>& p) {
    Rebound([&] {
        end[0] = p.x;
        end[1] = p.y;
        endFromTarget = false;
    });
}

void engLayoutAnimation::Value::ResetEnd() {
    if (endFromTarget) return;
    Rebound([&] { endFromTarget = true; });
}

void engLayoutAnimation::Value::GetEnd(TBaseColor<float>& out) const {
    out = TBaseColor<float>(end[0], end[1], end[2], end[3]);
}

void engLayoutAnimation::Value::SetBase(const vec2<float>& p) {
    base[0] = p.x;
    base[1] = p.y;
    baseFromTarget = false;
}

void engLayoutAnimation::Value::SetTime(float seconds) {
    Rebound([&] { time = seconds; });
}

void engLayoutAnimation::Value::SetDelay(float seconds) {
    Rebound([&] { delay = seconds; });
}

void engLayoutAnimation::Value::ReadFromTarget(float out[4], bool forEnd) const {
    const vec2<float>& position = target->GetPosition();
    const vec2<float>& scale = target->GetScale();
    switch (property) {
        case PROP_POS:
            out[0] = position.x;
            out[1] = position.y;
            break;
        case PROP_X: out[0] = position.x; break;
        case PROP_Y: out[0] = position.y; break;
        case PROP_MOVE:
        case PROP_MOVEX:
        case PROP_MOVEY: out[0] = out[1] = 0.0f; break;
        case PROP_SCALE:
            out[0] = scale.x;
            out[1] = scale.y;
            break;
        case PROP_SCALEX: out[0] = scale.x; break;
        case PROP_SCALEY: out[0] = scale.y; break;
        case PROP_ANGLE: out[0] = target->GetAngle(); break;
        case PROP_FADE: out[0] = target->GetAlpha(); break;
        case PROP_COLOR: CopyColor(out, TBaseColor<float>(*target->GetColor())); break;
        case PROP_EVENT:
            // A fresh start re-arms the event; its end is never read.
            if (!forEnd) out[0] = 0.0f;
            break;
        default: break;
    }
}

// Fixed sides keep their stored numbers and open ones are read now, so the object moves on from
// wherever it is. With alpha 0.8 and a fixed end of 0, start becomes 0.8 and delta -0.8, and half
// of a linear fade gives 0.4.
void engLayoutAnimation::Value::Bind(engLayoutObject* object) {
    target = object;
    lastTime = 0.0f;
    if (!target) return;
    if (startFromTarget) ReadFromTarget(start, false);
    if (endFromTarget) ReadFromTarget(end, true);
    if (baseFromTarget) {
        base[0] = target->GetPosition().x;
        base[1] = target->GetPosition().y;
    }
    for (int c = 0; c < 4; ++c) delta[c] = end[c] - start[c];
}

void engLayoutAnimation::Value::Apply(float at) {
    // Recorded before the checks, so that Rebound can return to this time even when nothing was
    // written.
    lastTime = at;
    if (!target || !easing) return;
    // With delay 0.5 and time 2, a clock of 1.5 gives u = 0.5. A time of 0 is not divided by, so u
    // is then the seconds since the delay.
    float u = at - delay;
    if (time > 0.0f) u /= time;
    // Outside its window a value writes nothing, so values for the same property can follow one
    // another without overwriting each other's result.
    if (u < 0.0f || u > 1.0f) return;
    if (property == PROP_EVENT) {
        // The start value marks the event as fired.
        if (start[0] < 1.0f) {
            // Marked before the post, so a call that leads back here cannot fire it twice. Bind
            // clears the mark only while the start comes from the target.
            start[0] = 2.0f;
            target->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("animevent"));
        }
        return;
    }
    const float e = easing(u);
    float v[4];
    for (int c = 0; c < 4; ++c) v[c] = start[c] + e * delta[c];
    const vec2<float>& position = target->GetPosition();
    const vec2<float>& scale = target->GetScale();
    switch (property) {
        case PROP_POS: target->SetPosition(v[0], v[1]); break;
        case PROP_X: target->SetPosition(v[0], position.y); break;
        case PROP_Y: target->SetPosition(position.x, v[0]); break;
        case PROP_MOVE: target->SetPosition(base[0] + v[0], base[1] + v[1]); break;
        case PROP_MOVEX: target->SetPosition(base[0] + v[0], base[1]); break;
        case PROP_MOVEY: target->SetPosition(base[0], base[1] + v[0]); break;
        case PROP_SCALE: target->SetScale(v[0], v[1]); break;
        case PROP_SCALEX: target->SetScale(v[0], scale.y); break;
        case PROP_SCALEY: target->SetScale(scale.x, v[0]); break;
        case PROP_ANGLE: target->SetAngle(v[0]); break;
        case PROP_FADE: target->SetAlpha(v[0]); break;
        case PROP_COLOR:
            target->SetColor(TBaseColor<int>(ToByte(v[0]), ToByte(v[1]), ToByte(v[2]), ToByte(v[3])));
            break;
        default: break;
    }
}

// The property must be set beforehand, because it decides how "begin" and "end" are read.
void engLayoutAnimation::Value::LoadFromXml(const engXmlNode& element) {
    std::string func;
    element.GetAttribute("func", func);
    SetEasing(func);
    // "begin" and "end": a colour, a point (or one number for both) or one number.
    const auto read = [&](const char* name, float out[4]) {
        if (property == PROP_COLOR) {
            TBaseColor<int> c;
            if (!element.GetAttributeColor(name, c)) return false;
            CopyColor(out, TBaseColor<float>(c));
            return true;
        }
        vec2<float> p;
        if (IsPoint() && element.GetAttributeVec2(name, p)) {
            out[0] = p.x;
            out[1] = p.y;
            return true;
        }
        float v = 0.0f;
        if (!element.GetAttributeFloat(name, v)) return false;
        out[0] = out[1] = v;
        return true;
    };
    if (read("begin", start)) {
        startFromTarget = false;
    } else if (property == PROP_COLOR) {
        // A colour never starts from the target.
        std::fill(start, start + 4, 0.0f);
        startFromTarget = false;
    }
    if (read("end", end)) endFromTarget = false;
    // A time or delay that is not a number would put every step outside
    // the window checks and hand the easing NaN.
    float number = 0.0f;
    if (element.GetAttributeFloat("time", number) && std::isfinite(number)) time = number;
    if (element.GetAttributeFloat("delay", number) && std::isfinite(number)) delay = number;
}

void engLayoutAnimation::Value::SaveToXml(engXmlNode& element, float defaultTime) const {
    element.SetAttribute("func", easingName);
    const auto write = [&](const char* name, const float in[4]) {
        if (property == PROP_COLOR)
            element.SetAttributeColor(name, ToSavedColor(in));
        else if (IsPoint())
            element.SetAttributeVec2(name, vec2<float>(in[0], in[1]));
        else
            element.SetAttributeFloat(name, in[0]);
    };
    if (HasStart()) write("begin", start);
    if (HasEnd()) write("end", end);
    if (time != defaultTime) element.SetAttributeFloat("time", time);
    if (delay != 0.0f) element.SetAttributeFloat("delay", delay);
}

// ---- Animation ----------------------------------------------------------------------

engLayoutAnimation::engLayoutAnimation(const engLayoutAnimation& other)
    : running(other.running),
      reverse(other.reverse),
      time(other.time),
      duration(other.duration),
      values(other.values),
      target(other.target) {
    // A value's SetTime and SetDelay do not update the animation's duration, so the copied one may
    // be out of date.
    UpdateDuration();
}

engLayoutAnimation::Value* engLayoutAnimation::AddValueEased(int id, const std::string& name) {
    return AddValue(id, LayoutAnimationLibrary::Instance()->FindEasing(name));
}

engLayoutAnimation::Value* engLayoutAnimation::AddValue(int id, EasingFunction function) {
    // A running animation is ended first, as the new value has no target until the next Start.
    Stop();
    Value value;
    value.property = id;
    value.SetEasing(function);
    values.push_back(value);
    UpdateDuration();
    // Points into the vector, so a later AddValue or RemoveValue can invalidate it.
    return &values.back();
}

engLayoutAnimation::Value* engLayoutAnimation::GetValue(int index) {
    if (index < 0 || index >= GetValueCount()) return nullptr;
    return &values[static_cast<size_t>(index)];
}

void engLayoutAnimation::RemoveValue(int index) {
    if (index < 0 || index >= GetValueCount()) return;
    Stop();
    values.erase(values.begin() + index);
    UpdateDuration();
}

void engLayoutAnimation::UpdateDuration() {
    duration = 0.0f;
    for (const Value& value : values) duration = std::max(duration, value.delay + value.time);
}

void engLayoutAnimation::Start(engLayoutObject* object, bool runReverse) {
    // Ends the old run on its old target, even for a null object. It must come before reverse is
    // replaced, because Stop picks the final time by it.
    Stop();
    if (!object) return;
    reverse = runReverse;
    target = object;
    running = true;
    UpdateDuration();
    time = reverse ? duration : 0.0f;
    for (Value& value : values) {
        // Bound and applied one by one, so a later value that reads the target sees what earlier
        // ones just wrote, such as a move whose base follows a pos value.
        value.Bind(target);
        value.Apply(time);
    }
}

void engLayoutAnimation::Stop() {
    // After a run has ended, a further Stop leaves the object alone, wherever it has been moved
    // since.
    if (!running) return;
    running = false;
    time = reverse ? 0.0f : duration;
    for (Value& value : values) value.Apply(time);
}

void engLayoutAnimation::Update(float dt) {
    // A dt of 0.0025 gives steps of 0.001, 0.001 and 0.0005. Fine steps bring a window that closes
    // early close to its end and keep a long frame from jumping over a short window.
    while (running && dt > 0.0f) {
        const float step = std::min(dt, STEP);
        // Read at each step, so SetReverse during a run turns it round from the current time.
        if (!reverse) {
            time += step;
            if (time > duration) {
                // Held to the end so that the last Apply falls on it exactly; the rest of dt is
                // dropped.
                time = duration;
                running = false;
            }
        } else {
            time -= step;
            if (time < 0.0f) {
                time = 0.0f;
                running = false;
            }
        }
        for (Value& value : values) value.Apply(time);
        dt -= step;
    }
}

void engLayoutAnimation::LoadFromXml(const engXmlNode& element) {
    float window = 0.0f;
    element.GetAttributeFloat("time", window);
    for (engXmlNode child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
        const int id = PropertyOf(child.GetName());
        if (id == PROP_NONE) continue;
        Value value;
        value.property = id;
        value.LoadFromXml(child);
        // A window of 2 and a child with only a delay of 0.5 give that child a time of 2 and the
        // animation a duration of 2.5.
        if (value.time == 0.0f) value.time = window;
        values.push_back(value);
    }
    UpdateDuration();
}

void engLayoutAnimation::SaveToXml(engXmlNode& element) const {
    // Writes the computed length, not the one loaded. If a delay of 0.5 stretched a window of 2 to
    // 2.5, the child's time of 2 differs from it and is written too.
    element.SetAttributeFloat("time", duration);
    for (const Value& value : values) {
        // SetProperty and AddValue accept any id, and one outside the table would index past
        // PROPERTY_NAMES.
        if (value.property <= PROP_NONE || value.property >= PROP_COUNT) continue;
        engXmlNode child = element.AddChildElement(PROPERTY_NAMES[value.property]);
        value.SaveToXml(child, duration);
    }
}
