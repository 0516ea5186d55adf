/*
 * Turns attribute text of an XML node into strings, flags, points, lists and colours. The readers
 * share one pattern: GetAttribute fills a local text, its result picks between the fallback and
 * parsing, and the text is lower-cased before it is split or compared. ReadXmlColor builds on
 * ReadAttributeList, while the two child readers first look up an element by path and then read
 * its "value".
 */
#include "framework/core/XmlAttributeReaders.h"

#include "Platform.h"
#include "framework/core/StringHelpers.h"

std::string ReadAttributeString(const engXmlNode& node, const char* name, const char* fallback) {
    std::string text;
    if (node.GetAttribute(name, text)) return text;
    // A null fallback must not reach the std::string constructor, which requires a real pointer,
    // so it becomes an empty string.
    return fallback ? std::string(fallback) : std::string();
}

bool ReadAttributeBool(const engXmlNode& node, const char* name, bool fallback) {
    std::string text;
    if (!node.GetAttribute(name, text)) return fallback;
    StringToLower(text);
    return text == "true";
}

vec2<float> ReadAttributeVec2(const engXmlNode& node, const char* name, float fallbackX,
                              float fallbackY) {
    std::string text;
    if (!node.GetAttribute(name, text)) return vec2<float>(fallbackX, fallbackY);
    StringToLower(text);
    std::vector<std::string> parts;
    SplitString(text, ',', parts, 0, false);
    if (parts.empty()) return vec2<float>(0.0f, 0.0f);
    const float x = Platform::string_atof(parts[0].c_str());
    // "3,7" gives (3, 7), while "5" gives (5, 5); parts after the second are ignored.
    const float y = parts.size() >= 2 ? Platform::string_atof(parts[1].c_str()) : x;
    return vec2<float>(x, y);
}

std::vector<std::string> ReadAttributeList(const engXmlNode& node, const char* name, char separator) {
    std::vector<std::string> parts;
    std::string text;
    if (!node.GetAttribute(name, text)) return parts;
    StringToLower(text);
    SplitStringSkipEmpty(text, separator, parts, 0);
    for (std::string& part : parts) TrimChar(part, ' ');
    return parts;
}

TBaseColor<int> ReadXmlColor(const engXmlNode& node, const char* name, int r, int g, int b, int a) {
    int components[4] = {r, g, b, a};
    const std::vector<std::string> parts = ReadAttributeList(node, name, '|');
    // The array starts as the fallback and is overwritten from the left: "10|20" over 0, 0, 0, 255
    // gives 10, 20, 0, 255. A fifth part is ignored.
    for (size_t i = 0; i < parts.size() && i < 4; ++i) components[i] = StringToInt(parts[i]);
    return TBaseColor<int>(components[0], components[1], components[2], components[3]);
}

std::string ReadChildValueString(const engXmlNode& node, const char* path, std::string fallback) {
    const engXmlNode child = node.FindElement(path);
    if (!child) return fallback;
    std::string value;
    child.GetAttribute("value", value);
    return value;
}

int ReadChildValueInt(const engXmlNode& node, const char* path, int fallback) {
    const engXmlNode child = node.FindElement(path);
    if (!child) return fallback;
    std::string value;
    if (!child.GetAttribute("value", value)) return 0;
    return StringToInt(value);
}
