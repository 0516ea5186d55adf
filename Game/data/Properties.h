// The property record shared by block, resource and item types and by named
// sounds: a bit per listed keyword plus one value record per listed item,
// filled from an element's "properties" attribute ("door=left|right,
// attack=20%, creature=monster").
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/PropertyKeywords.h"
#include "framework/core/Colors.h"
#include "framework/core/EntityMessage.h"

class engXmlNode;

// One bit per property id 0..325.
class PropertyBits {
public:
    static constexpr int COUNT = PROPERTY_ID_COUNT;

    bool Has(int id) const { return id >= 0 && id < COUNT && bits_.test(static_cast<size_t>(id)); }
    void Set(int id) {
        if (id >= 0 && id < COUNT) bits_.set(static_cast<size_t>(id));
    }

private:
    std::bitset<COUNT> bits_;
};

// How the numeric queries read a value.
enum PropertyMode : int32_t {
    PROPERTY_MODE_NONE = 0,
    PROPERTY_MODE_TEXT = 1,
    PROPERTY_MODE_PLAIN = 2,
    PROPERTY_MODE_PERCENT = 3,
    PROPERTY_MODE_MULTIPLE = 4,
    PROPERTY_MODE_RANGE = 5,
    PROPERTY_MODE_COLOR = 6,
};

// Direction flags of "door", "align", "draw_align" and "collide".
enum PropertyDirection : uint8_t {
    DIRECTION_DOWN = 2,
    DIRECTION_UP = 4,
    DIRECTION_LEFT = 8,
    DIRECTION_RIGHT = 16,
    DIRECTION_CENTER = 32,
};

struct PropertyValue {
    int32_t id = 0;
    EntityMessage value;
    int32_t mode = PROPERTY_MODE_NONE;
    uint8_t directions = 0;
    // Masks of "creature", in written order.
    std::vector<int32_t> creatureKinds;
    // Ids named by "buildonp", "prop", "magic_item", "props" and "skill".
    std::vector<int32_t> propertyIds;
};

struct Properties {
    // The first record with id, or a shared empty record.
    const PropertyValue& FindValue(int id) const;
    // The number of the first record with id, read by its mode; fallback when
    // there is none. Percents are taken of base, multiples times base; a
    // range gives a fresh random integer in it on every call.
    float GetFloat(int id, float base, float fallback) const;
    // The "color" value; white when absent or not a colour.
    TBaseColor3<int> GetColor() const;
    int GetDirectionFlags(int id) const;

    PropertyBits bits;
    std::vector<PropertyValue> values;
};

// Adds the items of the element's "properties" attribute to the record.
void ParseProperties(Properties& record, const engXmlNode& element);
// Whether any (every) listed id is set; ids of 326 and above count as unset.
bool HasAnyProperty(const Properties& record, std::initializer_list<int> ids);
bool HasAllProperties(const Properties& record, std::initializer_list<int> ids);
// Not empty, and only digits, '+', '-' and '.'.
bool IsNumberText(const std::string& text);
