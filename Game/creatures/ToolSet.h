// A creature's tools from its description's "ani_tools" list: each tool a
// name and the slot attachments that show it, plus the name of the tool
// shown now.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "creatures/AISlots.h"
#include "framework/core/HashStringBase.h"

class engXmlNode;

class ToolSet {
public:
    using Attachments = std::vector<std::pair<HashStringBase<32>, std::string>>;

    bool Empty() const { return aliases.groups.empty() && slots.empty(); }
    // The "ani_tools" slots and their "tool" entries, read as the dwarves
    // read theirs; what was held before goes.
    void Load(const engXmlNode& element);
    // The slot attachments of the tool; null for an unknown or empty name.
    const Attachments* Find(const std::string& name) const;

    SlotAliasTable aliases;
    // Every slot the list names, in its order.
    std::vector<HashStringBase<32>> slots;
    // The name of the tool shown; empty for none.
    std::string shown;
};
