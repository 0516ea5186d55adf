// The attribute readers of the game's data loaders: a default when the
// attribute (or child) is missing, and the small syntaxes of the data files:
// "true", points "x,y", lists with a separator and colours "r|g|b|a".
// None of them fails: an unreadable number reads as 0.
#pragma once

#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/engXml.h"
#include "framework/core/vec2.h"

std::string ReadAttributeString(const engXmlNode& node, const char* name, const char* fallback);
// True exactly for "true" in any letter case; "1", "yes" and "" are false.
bool ReadAttributeBool(const engXmlNode& node, const char* name, bool fallback);
// "x,y"; one number gives (x, x); a text with no number at all gives (0, 0).
vec2<float> ReadAttributeVec2(const engXmlNode& node, const char* name, float fallbackX,
                              float fallbackY);
// Lower-cased parts between separators, empty parts dropped, each trimmed of
// blanks (so a part of blanks only stays as ""). Missing: an empty list.
std::vector<std::string> ReadAttributeList(const engXmlNode& node, const char* name, char separator);
// "r|g|b|a": each part present replaces the fallback's component in its place;
// values are not limited to 0..255.
TBaseColor<int> ReadXmlColor(const engXmlNode& node, const char* name, int r, int g, int b, int a);

// The "value" attribute of the child at path ("" when the child has none);
// fallback when there is no such child.
std::string ReadChildValueString(const engXmlNode& node, const char* path, std::string fallback);
// The leading decimal integer of the child's "value" (0 when it has none or
// it starts with no number); fallback when there is no such child.
int ReadChildValueInt(const engXmlNode& node, const char* path, int fallback);
