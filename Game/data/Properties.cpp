/*
 * Turns an element's comma-separated "properties" list into bits and value records, and answers
 * queries on them. ParseProperties splits each item at '=', looks up the key's id and lets
 * ReadItem choose by that id between creature kinds, directions, property ids and a general value,
 * for which ReadValue picks a mode from the form of the text. The getters rely on that mode and on
 * the message kind stored with it, so both sides must change together. Presence tests use the bits
 * alone, while value queries take the first record of an id.
 */
#include "data/Properties.h"

#include "Platform.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    SplitStringSkipEmpty(text, separator, parts, 4);
    return parts;
}

float ReadFloat(const std::string& text) { return Platform::string_atof(text.c_str()); }
int32_t ReadInt(const std::string& text) {
    return static_cast<int32_t>(Platform::string_atoi(text.c_str(), 10));
}

// An unknown word gives 0, which adds nothing when ReadItem combines the flags: "left|right" gives
// 8 | 16 = 24.
uint8_t DirectionOf(const std::string& word) {
    if (word == "down") return DIRECTION_DOWN;
    if (word == "up") return DIRECTION_UP;
    if (word == "left") return DIRECTION_LEFT;
    if (word == "right") return DIRECTION_RIGHT;
    if (word == "center") return DIRECTION_CENTER;
    return 0;
}

// A number, a pair, a colour or else a text, tried in that order.
void ReadValue(PropertyValue& record, const std::string& value) {
    EntityMessage& m = record.value;
    const size_t percent = value.find('%');
    if (percent != std::string::npos) {
        m = EntityMessage::FromFloat(ReadFloat(value.substr(0, percent)));
        record.mode = PROPERTY_MODE_PERCENT;
        return;
    }
    // Reading the first character relies on ParseProperties, which passes no empty text.
    if (value[0] == 'x') {
        m = EntityMessage::FromFloat(ReadFloat(value.substr(1)));
        record.mode = PROPERTY_MODE_MULTIPLE;
        return;
    }
    const std::vector<std::string> range = Split(value, '-');
    // This must come before the number test: IsNumberText accepts '-', so "3-7" would otherwise
    // pass as one number.
    if (range.size() >= 2) {
        m = EntityMessage::FromPoint(vec2<float>(ReadFloat(range[0]), ReadFloat(range[1])));
        record.mode = PROPERTY_MODE_RANGE;
        return;
    }
    if (IsNumberText(value)) {
        m = value.find('.') != std::string::npos ? EntityMessage::FromFloat(ReadFloat(value))
                                                 : EntityMessage::FromInt(ReadInt(value));
        record.mode = PROPERTY_MODE_PLAIN;
        return;
    }
    const std::vector<std::string> parts = Split(value, '|');
    bool numeric = parts.size() >= 2 && parts.size() <= 4;
    for (const std::string& part : parts) numeric = numeric && IsNumberText(part);
    if (numeric && parts.size() == 2) {
        m = EntityMessage::FromPoint(vec2<float>(ReadFloat(parts[0]), ReadFloat(parts[1])));
        record.mode = PROPERTY_MODE_RANGE;
        return;
    }
    // Two numbers were taken as a range above, so three or four remain here. One '.' anywhere
    // makes all components fractions. A missing fourth becomes the full value: "255|128|0" stores
    // 255, 128, 0, 255.
    if (numeric) {
        const bool fractions = value.find('.') != std::string::npos;
        m.kind = fractions ? EntityMessage::KIND_FLOAT_COLOR : EntityMessage::KIND_INT_COLOR;
        for (size_t i = 0; i < 4; ++i) {
            float component = fractions ? 1.0f : 255.0f;
            if (i < parts.size())
                component = fractions ? ReadFloat(parts[i]) : static_cast<float>(ReadInt(parts[i]));
            m.SetFloatAt(static_cast<int>(i), component);
        }
        record.mode = PROPERTY_MODE_COLOR;
        return;
    }
    m.SetText(value);
    record.mode = PROPERTY_MODE_TEXT;
}

// The keyword's id decides which field of the record is filled. The cases before the default leave
// mode at PROPERTY_MODE_NONE, so GetFloat answers its fallback for them.
void ReadItem(PropertyValue& record, const std::string& value) {
    switch (record.id) {
        case PROPERTY_CREATURE:
            for (const std::string& part : Split(value, '|'))
                record.creatureKinds.push_back(CreatureKindByName(part));
            break;
        case PROPERTY_DOOR:
        case PROPERTY_ALIGN:
        case PROPERTY_DRAW_ALIGN:
        case PROPERTY_COLLIDE:
            for (const std::string& part : Split(value, '|')) record.directions |= DirectionOf(part);
            break;
        case PROPERTY_BUILDONP:
        case PROPERTY_PROP:
        case PROPERTY_MAGIC_ITEM:
            // The whole text is one name here; the list keywords below split theirs at '|'.
            record.propertyIds.push_back(PropertyIdByName(HashStringBase<32>(value)));
            break;
        case PROPERTY_PROPS:
        case PROPERTY_SKILL:
            for (const std::string& part : Split(value, '|'))
                record.propertyIds.push_back(PropertyIdByName(HashStringBase<32>(part)));
            break;
        default:
            ReadValue(record, value);
            break;
    }
}

}  // namespace

// Nothing is cleared first, so a second call appends. Since queries stop at the first match,
// values from an earlier call win over later ones with the same id.
void ParseProperties(Properties& record, const engXmlNode& element) {
    if (!element.IsValid()) return;
    for (const std::string& item : ReadAttributeList(element, "properties", ',')) {
        const std::vector<std::string> parts = Split(item, '=');
        if (parts.empty()) continue;
        PropertyValue value;
        // The key keeps any blank it was written with: "door " is no keyword.
        value.id = PropertyIdByName(HashStringBase<32>(parts[0]));
        if (parts.size() >= 2) {
            std::string text = parts[1];
            StringTrim(text, " ");
            if (!text.empty()) ReadItem(value, text);
        }
        // An item without a value, such as "tree", still gets its bit and a record. A word that is
        // no keyword has id 0 and sets bit 0.
        record.bits.Set(value.id);
        record.values.push_back(std::move(value));
    }
}

const PropertyValue& Properties::FindValue(int id) const {
    for (const PropertyValue& value : values)
        if (value.id == id) return value;
    // One static object outlives every call, so the returned reference stays valid; a reference to
    // a found record lasts only until values is changed.
    static const PropertyValue empty;
    return empty;
}

float Properties::GetFloat(int id, float base, float fallback) const {
    const PropertyValue* found = nullptr;
    for (const PropertyValue& value : values) {
        if (value.id == id) {
            found = &value;
            break;
        }
    }
    if (!found) return fallback;
    const EntityMessage& m = found->value;
    const bool isInt = m.kind == EntityMessage::KIND_INT;
    const bool isFloat = m.kind == EntityMessage::KIND_FLOAT;
    // A value that is neither int nor float counts as fallback before the mode is applied.
    const float number = isInt ? static_cast<float>(m.IntAt(0)) : isFloat ? m.FloatAt(0) : fallback;
    switch (found->mode) {
        case PROPERTY_MODE_PLAIN:
            return number;
        // With a base of 50, "20%" gives 20 * 50 * 0.01 = 10, and "x2" below gives 100.
        case PROPERTY_MODE_PERCENT:
            return number * base * 0.01f;
        case PROPERTY_MODE_MULTIPLE:
            return number * base;
        case PROPERTY_MODE_RANGE:
            if (isInt || isFloat) return 0.0f;
            if (m.kind != EntityMessage::KIND_POINT) return static_cast<float>(RandomRange(0, 0));
            // Both ends are cut to whole numbers first, so "0.5-2.9" draws between 0 and 2.
            return static_cast<float>(
                RandomRange(static_cast<int>(m.FloatAt(0)), static_cast<int>(m.FloatAt(1))));
        default:
            return fallback;
    }
}

TBaseColor3<int> Properties::GetColor() const {
    const EntityMessage& m = FindValue(PROPERTY_COLOR).value;
    // Fractions are scaled to 0..255 and cut: "1|0.5|0" becomes 255, 127, 0. The fourth component
    // is not returned.
    const float scale = m.kind == EntityMessage::KIND_FLOAT_COLOR ? 255.0f : 1.0f;
    if (m.kind != EntityMessage::KIND_INT_COLOR && m.kind != EntityMessage::KIND_FLOAT_COLOR)
        return TBaseColor3<int>(255, 255, 255);
    return TBaseColor3<int>(static_cast<int>(m.FloatAt(0) * scale),
                            static_cast<int>(m.FloatAt(1) * scale),
                            static_cast<int>(m.FloatAt(2) * scale));
}

int Properties::GetDirectionFlags(int id) const { return FindValue(id).directions; }

// An empty list gives false here, but true in HasAllProperties.
bool HasAnyProperty(const Properties& record, std::initializer_list<int> ids) {
    for (int id : ids)
        if (record.bits.Has(id)) return true;
    return false;
}

bool HasAllProperties(const Properties& record, std::initializer_list<int> ids) {
    for (int id : ids)
        if (!record.bits.Has(id)) return false;
    return true;
}

// Only the characters are checked, not their order, so "1-2" and "+" pass too.
bool IsNumberText(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return true;
}
