// One record for both directions of traffic between the interface and the
// game: events that layout objects post into their layout's queue, requests
// that game code throws at layout objects, and reports from a widget to its
// parent.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/HashStringBase.h"
#include "framework/core/TaggedValue.h"

class engLayoutObject;

class engLayoutRequest {
public:
    // Kinds 9 and above are widget values, number kind - 9.
    enum : int32_t {
        KIND_NONE = 0,
        KIND_EVENT = 1,
        KIND_VISIBLE = 2,
        KIND_ENABLED = 3,
        KIND_POSITION = 4,
        KIND_ANGLE = 5,
        KIND_SCALE = 6,
        KIND_COLOR = 7,
        KIND_ALPHA = 8,
        KIND_VALUE = 9,
    };

    engLayoutRequest() = default;
    // The name is cut to 127 characters.
    engLayoutRequest(engLayoutObject* sender, int kind, const char* name, const TaggedValue& value);

    // An event (kind 1) whose value reads as word, letter case ignored.
    bool IsAction(const std::string& word) const;
    bool IsClick() const { return IsAction("click"); }
    bool IsUnclick() const { return IsAction("unclick"); }
    // The stored name (normally the sender's var), letter case ignored.
    bool IsFrom(const char* text) const;

    int32_t kind = KIND_NONE;
    // Not owned; null for requests built by game code.
    engLayoutObject* sender = nullptr;
    HashStringBase<128> name;
    TaggedValue value;
};
