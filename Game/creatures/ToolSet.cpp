/*
 * Looks tools up by the hash of their name: Load fills the table Find reads, and Find's pointer
 * lasts only while groups stays unchanged.
 */
#include "creatures/ToolSet.h"

#include "framework/core/engXml.h"

void ToolSet::Load(const engXmlNode& element) {
    slots.clear();
    LoadSlotAliases(element, aliases, slots, "ani_tools", "tool");
}

const ToolSet::Attachments* ToolSet::Find(const std::string& name) const {
    if (name.empty()) return nullptr;
    const auto entry = aliases.index.find(HashStringBase<32>(name.c_str()).hash);
    if (entry == aliases.index.end()) return nullptr;
    return &aliases.groups[static_cast<size_t>(entry->second)];
}
