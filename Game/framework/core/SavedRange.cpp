/*
 * A value inside its range passes without side effects; a refused one is turned to text together
 * with its bounds and goes to one shared helper, which logs the error line and answers false, so a
 * check can return the helper's result directly.
 */
#include "framework/core/SavedRange.h"

#include <cmath>
#include <string>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"

namespace {

bool RefuseSaved(const char* reader, const char* field, const std::string& value, const std::string& low,
                 const std::string& high) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string(reader) + " " + field + " of " +
                                                                       value + " is outside " + low + " to " + high));
    return false;
}

}  // namespace

bool SavedInRange(const char* reader, const char* field, int64_t value, int64_t low, int64_t high) {
    if (value >= low && value <= high) return true;
    return RefuseSaved(reader, field, std::to_string(value), std::to_string(low), std::to_string(high));
}

// Both ends are accepted. A NaN already fails the comparisons; isfinite also refuses an infinity
// when a bound is itself infinite.
bool SavedFiniteInRange(const char* reader, const char* field, float value, float low, float high) {
    if (std::isfinite(value) && value >= low && value <= high) return true;
    return RefuseSaved(reader, field, FloatToString(value), FloatToString(low), FloatToString(high));
}
