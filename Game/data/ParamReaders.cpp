/*
 * Turns the "value" attributes of data elements into a flag, a number, a percentage or a range;
 * each reader works from the element and path it is given and keeps no state between calls.
 */
#include "data/ParamReaders.h"

#include <string>
#include <vector>

#include "Platform.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engXml.h"

bool ReadParamBool(const engXmlNode& element, const char* path, bool fallback) {
    const engXmlNode node = element.FindElement(path);
    if (!node.IsValid()) return fallback;
    std::string text;
    node.GetAttribute("value", text);
    StringToLower(text);
    // An element that is present decides alone: "1" or a missing attribute gives false even when
    // fallback is true.
    return text == "true";
}

float ReadParamFloat(const engXmlNode& element, const char* path, float fallback) {
    const engXmlNode node = element.FindElement(path);
    if (!node.IsValid()) return fallback;
    float value = 0.0f;
    node.GetAttributeFloat("value", value);
    return value;
}

float ReadParamPercent(const engXmlNode& element, const char* path) {
    std::string text;
    if (!element.FindElement(path).GetAttribute("value", text)) return 0.0f;
    const size_t percent = text.find('%');
    if (percent == std::string::npos) return 0.0f;
    return Platform::string_atof(text.substr(0, percent).c_str());
}

FloatRange ReadParamRange(const engXmlNode& element, const char* path, const FloatRange& fallback) {
    std::string text;
    if (!element.FindElement(path).GetAttribute("value", text)) return fallback;
    std::vector<std::string> parts;
    SplitStringSkipEmpty(text, '-', parts, 2);
    // A single number serves as both ends, so "5" reads as 5 to 5.
    if (parts.size() == 1) parts.push_back(parts[0]);
    if (parts.size() != 2) return fallback;
    return FloatRange{Platform::string_atof(parts[0].c_str()), Platform::string_atof(parts[1].c_str())};
}
