// The loosely typed value of the layout and interface layer and of game
// events: property values, event arguments, quest event argument lists and
// level properties. Its text is wide and it can hold a list of values.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Colors.h"

class TaggedValue {
public:
    // Kinds are plain numbers: they are stored with the value. Any other
    // kind converts to nothing.
    static constexpr int32_t KIND_EMPTY = 0;
    static constexpr int32_t KIND_BOOL = 1;
    static constexpr int32_t KIND_INT = 2;
    static constexpr int32_t KIND_FLOAT = 3;
    static constexpr int32_t KIND_TEXT = 4;
    static constexpr int32_t KIND_LIST = 6;

    TaggedValue() = default;
    // A bool argument makes an integer here; FromBool makes a boolean.
    TaggedValue(const int& value);
    TaggedValue(const float& value);
    // UTF-8, converted to wide text (a leading byte-order mark is skipped).
    TaggedValue(const char* text);
    // A list of four integers r, g, b, a.
    TaggedValue(const TBaseColor<int>& color);
    TaggedValue(const TaggedValue& other);
    TaggedValue(TaggedValue&& other) noexcept = default;
    // Copies kind, number, the text up to its first NUL and the items.
    TaggedValue& operator=(const TaggedValue& other);
    TaggedValue& operator=(TaggedValue&& other) noexcept = default;
    ~TaggedValue() = default;

    static TaggedValue FromBool(const bool& value);
    static TaggedValue FromString(const std::string& utf8);
    static TaggedValue FromWideString(const std::wstring& text);
    static TaggedValue FromIntPair(const std::pair<int, int>& pair);
    static TaggedValue FromList(const std::vector<TaggedValue>& values);

    void SetBool(bool value);
    void SetUtf8Text(const std::string& utf8);
    void SetIntPair(const std::pair<int, int>& pair);
    void SetColor3(const TBaseColor3<int>& color);

    // Each answers true on success and writes out only then.
    bool ToBool(bool& out) const;
    bool ToInt(int& out) const;
    bool ToFloat(float& out) const;
    // UTF-8; a list is its items joined by '|', recursively.
    bool ToString(std::string& out) const;
    // The same text as ToString, wide.
    bool ToWideString(std::wstring& out) const;
    // A list of at least three items r, g, b, then alpha (255 without a
    // fourth item). A failing component stops the conversion after the
    // earlier components were written.
    bool ToColor(TBaseColor<int>& out) const;
    // A cell: an int, a float or a numeric text gives the same x and y; a list
    // of at least two items gives items 0 and 1 as ints (FromIntPair's form).
    bool ToCell(std::pair<int, int>& out) const;
    // The items of a list; false for every other kind.
    bool ToList(std::vector<TaggedValue>& out) const;

    // Target takes source whole, even when source lies inside target's items.
    static void AssignReplace(TaggedValue& target, const TaggedValue& source);

    int32_t kind = KIND_EMPTY;
    // The int (a bool is 0 or 1) or the float, by kind.
    union Number {
        int32_t asInt;
        float asFloat;
    } number{0};
    std::wstring text;
    std::vector<TaggedValue> items;

private:
    void Clear();
};

// Not empty, and only the characters '0'..'9', '+', '-' and '.'.
bool IsNumericWideText(const std::wstring& text);
