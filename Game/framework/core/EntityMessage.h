// The value carried between world objects and creatures (see MsgExchange.h)
// and the typed parameter of block and item kinds. Its text is narrow
// (UTF-8) and it can hold a point.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/vec2.h"

class EntityMessage {
public:
    // Kinds are plain numbers shared with the senders; 9 is an integer read
    // like 2 but rendered as no text.
    static constexpr int32_t KIND_EMPTY = 0;
    static constexpr int32_t KIND_BOOL = 1;
    static constexpr int32_t KIND_INT = 2;
    static constexpr int32_t KIND_FLOAT = 3;
    static constexpr int32_t KIND_TEXT = 4;
    static constexpr int32_t KIND_POINT = 5;
    // Red, green, blue, alpha as floats in slots 0..3: on 0..255, or on 0..1.
    static constexpr int32_t KIND_INT_COLOR = 6;
    static constexpr int32_t KIND_FLOAT_COLOR = 7;
    static constexpr int32_t KIND_ID = 9;
    static constexpr int VALUE_BYTES = 16;
    static constexpr int SLOTS = VALUE_BYTES / 4;

    static EntityMessage FromBool(bool value);
    static EntityMessage FromInt(const int& value);
    static EntityMessage FromFloat(float value);
    static EntityMessage FromText(const std::string& text);
    static EntityMessage FromPoint(const vec2<float>& point);
    // Kind 5, the cell's x and y as floats.
    static EntityMessage FromCell(const vec2<int>& cell);

    // Becomes a text value (kind 4).
    void SetText(const std::string& value) {
        kind = KIND_TEXT;
        text = value;
    }

    // Kinds 2 and 9 the int, kind 3 the float truncated toward zero, any
    // other kind fallback.
    int GetInt(int fallback) const;
    // Kinds 2 and 9 the int taken as unsigned, kind 3 the float truncated
    // toward zero modulo 2^32 (0 when not finite); any other kind 0.
    uint32_t GetUInt() const;
    // The text form; the empty text for kinds without one.
    std::string ToString() const;

    // The value bytes as 32-bit slots (0..3); a bool lives in the first byte.
    int32_t IntAt(int slot) const;
    float FloatAt(int slot) const;
    bool GetBool() const { return values[0] != 0; }
    vec2<float> GetPoint() const { return vec2<float>(FloatAt(0), FloatAt(1)); }
    void SetIntAt(int slot, int32_t value);
    void SetFloatAt(int slot, float value);

    int32_t kind = KIND_EMPTY;
    uint8_t values[VALUE_BYTES] = {};
    std::string text;
};
