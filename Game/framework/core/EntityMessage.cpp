/*
 * Builds, reads and renders a tagged value, where kind tells whether the value bytes or the text
 * hold the content. The From functions start from an empty message and set the kind along with its
 * content. The slot accessors copy raw bits without looking at kind, while GetInt, GetUInt and
 * ToString choose their reading by it.
 */
#include "framework/core/EntityMessage.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "framework/core/StringHelpers.h"

namespace {

// Keeps the copies below inside the 16 value bytes: slot 3, the last, covers bytes 12 to 15.
bool ValidSlot(int slot) { return slot >= 0 && slot < EntityMessage::SLOTS; }

}  // namespace

EntityMessage EntityMessage::FromBool(bool value) {
    EntityMessage m;
    m.kind = KIND_BOOL;
    m.values[0] = value ? 1 : 0;
    return m;
}

EntityMessage EntityMessage::FromInt(const int& value) {
    EntityMessage m;
    m.kind = KIND_INT;
    m.SetIntAt(0, value);
    return m;
}

EntityMessage EntityMessage::FromFloat(float value) {
    EntityMessage m;
    m.kind = KIND_FLOAT;
    m.SetFloatAt(0, value);
    return m;
}

EntityMessage EntityMessage::FromText(const std::string& text) {
    EntityMessage m;
    m.kind = KIND_TEXT;
    m.text = text;
    return m;
}

EntityMessage EntityMessage::FromPoint(const vec2<float>& point) {
    EntityMessage m;
    m.kind = KIND_POINT;
    m.SetFloatAt(0, point.x);
    m.SetFloatAt(1, point.y);
    return m;
}

EntityMessage EntityMessage::FromCell(const vec2<int>& cell) {
    // Floats hold whole numbers exactly only up to 2^24, so a cell coordinate of 16777217 arrives
    // as 16777216.
    return FromPoint(vec2<float>(static_cast<float>(cell.x), static_cast<float>(cell.y)));
}

int EntityMessage::GetInt(int fallback) const {
    switch (kind) {
        case KIND_INT:
        case KIND_ID:
            return IntAt(0);
        case KIND_FLOAT: {
            const float f = FloatAt(0);
            // Outside the int range the conversion is undefined: limit it,
            // and give a NaN no int at all.
            if (std::isnan(f)) return fallback;
            // INT_MAX has no exact float, so the test is against 2^31 itself, inclusive. The lower
            // bound is exact and a valid int, hence the strict comparison there.
            if (f >= 2147483648.0f) return INT_MAX;
            if (f < -2147483648.0f) return INT_MIN;
            return static_cast<int>(f);
        }
        default:
            return fallback;
    }
}

uint32_t EntityMessage::GetUInt() const {
    switch (kind) {
        case KIND_INT:
        case KIND_ID:
            return static_cast<uint32_t>(IntAt(0));
        case KIND_FLOAT: {
            const double f = static_cast<double>(FloatAt(0));
            if (!std::isfinite(f)) return 0;
            // fmod keeps the sign of its input, so negatives are lifted by 2^32 to make the cast
            // valid: -1.5 truncates to -1 and becomes 4294967295.
            double wrapped = std::fmod(std::trunc(f), 4294967296.0);
            if (wrapped < 0.0) wrapped += 4294967296.0;
            return static_cast<uint32_t>(wrapped);
        }
        default:
            return 0;
    }
}

std::string EntityMessage::ToString() const {
    switch (kind) {
        case KIND_TEXT:
            return text;
        case KIND_BOOL:
            return GetBool() ? "true" : "false";
        case KIND_INT:
            return IntToString(IntAt(0));
        case KIND_FLOAT:
            return FloatToString(FloatAt(0));
        case KIND_POINT: {
            std::string out = "%1,%2";
            FormatArgFloat(out, FloatAt(0));
            FormatArgFloat(out, FloatAt(1));
            return out;
        }
        default:
            return std::string();
    }
}

int32_t EntityMessage::IntAt(int slot) const {
    int32_t value = 0;
    // memcpy avoids the alignment and aliasing trouble of a pointer cast. A slot outside the range
    // reads as 0.
    if (ValidSlot(slot)) std::memcpy(&value, values + slot * 4, sizeof value);
    return value;
}

float EntityMessage::FloatAt(int slot) const {
    float value = 0.0f;
    if (ValidSlot(slot)) std::memcpy(&value, values + slot * 4, sizeof value);
    return value;
}

void EntityMessage::SetIntAt(int slot, int32_t value) {
    // A bad slot is ignored, and kind stays as it was, so the caller must set it.
    if (ValidSlot(slot)) std::memcpy(values + slot * 4, &value, sizeof value);
}

void EntityMessage::SetFloatAt(int slot, float value) {
    if (ValidSlot(slot)) std::memcpy(values + slot * 4, &value, sizeof value);
}
