// A wish a dwarf can show as a thought bubble: how long before the first
// showing, how long each showing lasts, the pause between showings and
// how often at most, with the icon drawn inside the bubble. WishEntity is
// one bubble over one dwarf; when it shows is the dwarves' business.
#pragma once

#include <cstdint>
#include <string>

#include "data/ValueRange.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Sprite;
class engXmlNode;

class Wish : public ReferenceCount {
public:
    Wish();
    ~Wish() override;
    Wish(const Wish&) = delete;
    Wish& operator=(const Wish&) = delete;

    // From one "wish" element; nothing for a missing element. False, with a
    // log line and the ranges left as they were, when a range is not a
    // finite number of seconds.
    bool LoadXml(const engXmlNode& element);

    // Seconds, (min, max).
    FloatRange before{0.0f, 0.0f};
    FloatRange show{5.0f, 5.0f};
    FloatRange interval{5.0f, 5.0f};
    // 0: unlimited.
    int32_t showCounts = -1;
    Ref<Sprite> icon;
    std::string name;
};

class WishEntity : public ReferenceCount {
public:
    // bubbleImage -1 takes the task board's default bubble when drawn.
    WishEntity(Wish* wish, int value, bool noDelay, int bubbleImage);
    WishEntity(const WishEntity&) = delete;
    WishEntity& operator=(const WishEntity&) = delete;

    // The bubble 50 pixels wide (times the zoom) centred on the position,
    // with the icon inside; only while visible and not shown out.
    void Draw(const vec2<float>& position);

    // A bubble of this width drawn at zoom 1.
    static constexpr float BUBBLE_WIDTH = 50.0f;

    Wish* wish = nullptr;
    // For the dwarves' code.
    uint32_t values[2] = {0, 0};
    int32_t counter = 0;
    bool active = true;
    bool visible = false;
    uint16_t value = 0;
    // Seconds, drawn from the wish's ranges.
    float beforeDelay = 0.0f;
    float showTime = 0.0f;
    float interval = 0.0f;
    int32_t shownCount = 0;
    int32_t bubbleImage = -1;
    // Seconds in the current phase (appearing, showing or between showings).
    float timer = 0.0f;
};
