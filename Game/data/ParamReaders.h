// The readers of "params/..." values in the data files: each finds the
// element at a path below the given one and reads its "value" attribute.
// None fails: a missing element gives the fallback.
#pragma once

#include "data/ValueRange.h"

class engXmlNode;

// "true" in any letter case; false without "value".
bool ReadParamBool(const engXmlNode& element, const char* path, bool fallback);
// The number ("%lf"); 0 without "value".
float ReadParamFloat(const engXmlNode& element, const char* path, float fallback);
// The number before the first '%' ("25%" reads 25); 0 without a '%' or
// without the element.
float ReadParamPercent(const engXmlNode& element, const char* path);
// "low-high" or one number for both; fallback without the element, without
// "value" or for any other count of parts.
FloatRange ReadParamRange(const engXmlNode& element, const char* path, const FloatRange& fallback);
