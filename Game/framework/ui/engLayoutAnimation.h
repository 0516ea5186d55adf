// A tween of one layout object: values that each move one property of the
// target (position, scale, angle, alpha, colour) from a start to an end over
// their own window of the animation's time with an easing, or fire an
// "animevent" once. Layouts run copies of the library's named animations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/vec2.h"
#include "framework/ui/LayoutEasing.h"

class engLayoutObject;
class engXmlNode;

class engLayoutAnimation {
public:
    // The element names of the animation files; index = property id.
    enum : int32_t {
        PROP_NONE = 0,
        PROP_POS = 1,
        PROP_X = 2,
        PROP_Y = 3,
        PROP_MOVE = 4,
        PROP_MOVEX = 5,
        PROP_MOVEY = 6,
        PROP_SCALE = 7,
        PROP_SCALEX = 8,
        PROP_SCALEY = 9,
        PROP_ANGLE = 10,
        PROP_FADE = 11,
        PROP_COLOR = 12,
        PROP_EVENT = 13,
        PROP_COUNT = 14,
    };
    static const char* const PROPERTY_NAMES[PROP_COUNT];
    // Animation time runs in steps of at most this many seconds.
    static constexpr float STEP = 0.001f;

    class Value {
    public:
        Value() = default;
        Value(const Value&) = default;
        Value& operator=(const Value&) = default;
        virtual ~Value() = default;

        // Each setter but SetBase and SetEasing first shows the end state,
        // changes the field, binds again and applies at the time it had, so
        // a running value continues from its new parameters.
        virtual void SetProperty(int id);
        int GetProperty() const { return property; }
        // Linear for an empty or unknown name.
        virtual void SetEasing(const std::string& easingName);
        // Null clears the name and the function.
        virtual void SetEasing(EasingFunction function);
        const char* GetEasingName() const { return easingName.c_str(); }
        EasingFunction GetEasing() const { return easing; }
        bool HasStart() const { return !startFromTarget; }
        bool HasEnd() const { return !endFromTarget; }
        virtual void SetStart(const TBaseColor<float>& c);
        virtual void SetStart(const vec2<float>& p);
        void SetStart(float x, float y) { SetStart(vec2<float>(x, y)); }
        void SetStart(float v) { SetStart(vec2<float>(v, v)); }
        void SetStart(const vec2<int>& p) { SetStart(static_cast<float>(p.x), static_cast<float>(p.y)); }
        void SetStart(int x, int y) { SetStart(vec2<int>(x, y)); }
        void SetStart(int v) { SetStart(vec2<int>(v, v)); }
        virtual void ResetStart();
        void GetStart(TBaseColor<float>& out) const;
        void GetStart(vec2<float>& out) const { out = vec2<float>(start[0], start[1]); }
        void GetStart(float& out) const { out = start[0]; }
        virtual void SetEnd(const TBaseColor<float>& c);
        virtual void SetEnd(const vec2<float>& p);
        void SetEnd(float x, float y) { SetEnd(vec2<float>(x, y)); }
        void SetEnd(float v) { SetEnd(vec2<float>(v, v)); }
        void SetEnd(const vec2<int>& p) { SetEnd(static_cast<float>(p.x), static_cast<float>(p.y)); }
        void SetEnd(int x, int y) { SetEnd(vec2<int>(x, y)); }
        void SetEnd(int v) { SetEnd(vec2<int>(v, v)); }
        virtual void ResetEnd();
        void GetEnd(TBaseColor<float>& out) const;
        void GetEnd(vec2<float>& out) const { out = vec2<float>(end[0], end[1]); }
        void GetEnd(float& out) const { out = end[0]; }
        // The point the move properties add to; never rebinds.
        virtual void SetBase(const vec2<float>& p);
        void SetBase(float x, float y) { SetBase(vec2<float>(x, y)); }
        const float* GetBase() const { return base; }
        virtual void SetTime(float seconds);
        float GetTime() const { return time; }
        virtual void SetDelay(float seconds);
        float GetDelay() const { return delay; }

        // Reads what comes from the target and computes the deltas.
        virtual void Bind(engLayoutObject* object);
        virtual void Finish() { Apply(delay + time); }
        // Applies the value at a time of the animation, only inside its window.
        virtual void Apply(float at);
        // "time" is set only when the element has one.
        virtual void LoadFromXml(const engXmlNode& element);
        // "time" and "delay" are written only when they differ from the
        // animation's window length and from 0.
        virtual void SaveToXml(engXmlNode& element, float defaultTime) const;

        int32_t property = PROP_NONE;
        float start[4] = {};
        float end[4] = {};
        float delta[4] = {};
        float base[2] = {};
        float lastTime = 0.0f;
        float delay = 0.0f;
        float time = 0.0f;
        bool startFromTarget = true;
        bool endFromTarget = true;
        bool baseFromTarget = true;
        std::string easingName;
        EasingFunction easing = nullptr;
        engLayoutObject* target = nullptr;

    private:
        // Finish, change, bind again, apply at the time it had.
        template <class Change>
        void Rebound(Change change);
        void ReadFromTarget(float out[4], bool forEnd) const;
        bool IsPoint() const;
    };

    engLayoutAnimation() = default;
    // Copies everything, target and state included.
    engLayoutAnimation(const engLayoutAnimation& other);
    engLayoutAnimation& operator=(const engLayoutAnimation&) = delete;
    virtual ~engLayoutAnimation() = default;

    // Unknown or empty easing names give Linear.
    virtual Value* AddValueEased(int id, const std::string& easingName);
    virtual Value* AddValue(int id, EasingFunction function);
    virtual Value* AddValue(int id) { return AddValue(id, LayoutEasing::Linear); }
    // Null for an index outside the list.
    virtual Value* GetValue(int index);
    virtual void RemoveValue(int index);
    int GetValueCount() const { return static_cast<int>(values.size()); }
    virtual void Start(engLayoutObject* object, bool runReverse);
    // Shows the final state at once (the start state of a reverse run).
    virtual void Stop();
    // In steps of at most a millisecond.
    virtual void Update(float dt);
    bool IsRunning() const { return running; }
    bool IsRunningReverse() const { return running && reverse; }
    void SetReverse(bool value) { reverse = value; }
    virtual void LoadFromXml(const engXmlNode& element);
    virtual void SaveToXml(engXmlNode& element) const;
    float GetTime() const { return time; }
    float GetDuration() const { return duration; }
    engLayoutObject* GetTarget() const { return target; }
    void UpdateDuration();

    // Property id of an element name, letter case ignored; PROP_NONE when
    // unknown.
    static int PropertyOf(const std::string& elementName);

    bool running = false;
    bool reverse = false;
    float time = 0.0f;
    float duration = 0.0f;
    std::vector<Value> values;
    engLayoutObject* target = nullptr;
};
