/*
 * Builds the request record and tells, ignoring letter case, which word an event's value reads as
 * and which name it carries.
 */
#include "framework/ui/engLayoutRequest.h"

#include "framework/core/engLocal.h"

engLayoutRequest::engLayoutRequest(engLayoutObject* sender_, int kind_, const char* name_,
                                   const TaggedValue& value_)
    : kind(kind_), sender(sender_), name(name_ ? name_ : ""), value(value_) {}

bool engLayoutRequest::IsAction(const std::string& word) const {
    if (kind != KIND_EVENT) return false;
    std::string text;
    return value.ToString(text) && StringCompareNoCase(text, word) == 0;
}

bool engLayoutRequest::IsFrom(const char* text) const {
    // A null text matches nothing, not even an empty name.
    return text && StringCompareNoCase(name.text, text) == 0;
}
