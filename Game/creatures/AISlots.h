// Readers of slot decorations that the agent and the species share: colour
// lists and the tables of slot aliases (tools, clothes, helmets, boots).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"

class engXmlNode;

// Groups of (slot name, animation or attachment name), found by the hash of
// their alias.
struct SlotAliasTable {
    std::map<uint32_t, int32_t> index;
    std::vector<std::vector<std::pair<HashStringBase<32>, std::string>>> groups;
};

// "r, g, b, r, g, b": three numbers a colour; one or two left over at the
// end are ignored.
std::vector<TBaseColor3<int>> ParseColorList(const std::string& text);
// The list in the "value" of the element at the path; empty when missing.
std::vector<TBaseColor3<int>> ReadColorList(const engXmlNode& element, const char* path);
// Clears the table, then per groupPath/slot: its "value" joins the slot
// list, and each child named childName adds (slot, "ani") to the group of
// its "alias".
void LoadSlotAliases(const engXmlNode& element, SlotAliasTable& aliases, std::vector<HashStringBase<32>>& slots,
                     const char* groupPath, const char* childName);
