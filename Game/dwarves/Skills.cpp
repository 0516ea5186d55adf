/*
 * Keeps one global list of skill types read from XML, and the skill entries of each Skills object,
 * which point into that list. The lookups by hash or property fill the list when it is empty.
 * Because entries hold plain pointers to its elements, LoadSkills, which empties the list, must
 * not run while entries are in use; ReloadSkillTitles changes titles in place and leaves the
 * pointers good. Saves hold name hashes instead, which Load turns back into pointers.
 */
#include "dwarves/Skills.h"

#include <algorithm>
#include <cmath>

#include "data/PropertyKeywords.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"

namespace {

const char* const SKILLS_FILE = "data/skills.xml";

// The first skill element and its following siblings; invalid when the file
// or its "skills/skill" element is missing.
engXmlNode FirstSkillElement(engXml& document) {
    if (!document.LoadFile(SKILLS_FILE) || !document.root.IsValid()) return engXmlNode();
    if (document.root.GetName() != "skills") return engXmlNode();
    return document.root.FirstChildElement("skill");
}

// An empty list is the only sign of "not loaded", so while the file cannot be read each lookup
// tries again and logs the error again.
void EnsureSkillsLoaded() {
    if (SkillTypes().empty()) LoadSkills();
}

}  // namespace

std::vector<SkillType>& SkillTypes() {
    static std::vector<SkillType> types;
    return types;
}

void LoadSkills() {
    std::vector<SkillType>& types = SkillTypes();
    types.clear();
    engXml document;
    engXmlNode element = FirstSkillElement(document);
    if (!element.IsValid()) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, std::string("skills: ") + SKILLS_FILE + " not read; no skills"));
        return;
    }
    for (; element.IsValid(); element = element.NextSiblingElement()) {
        SkillType type;
        std::string name;
        element.GetAttribute("name", name);
        type.name = HashStringBase<32>(name);
        element.GetAttributeWide("title", type.title);
        ParseProperties(type.properties, element);
        if (!type.properties.values.empty()) type.firstProperty = type.properties.values.front().id;
        types.push_back(type);
    }
}

// Types are matched by name hash and only their titles change; a type the file no longer names
// keeps its old title. An empty list needs nothing, as the first lookup will read the titles
// anyway.
void ReloadSkillTitles() {
    std::vector<SkillType>& types = SkillTypes();
    if (types.empty()) return;
    engXml document;
    for (engXmlNode element = FirstSkillElement(document); element.IsValid();
         element = element.NextSiblingElement()) {
        std::string name;
        element.GetAttribute("name", name);
        const HashStringBase<32> key(name);
        for (SkillType& type : types) {
            if (type.name != key) continue;
            type.title.clear();
            element.GetAttributeWide("title", type.title);
        }
    }
}

const SkillType* FindSkillType(uint32_t nameHash) {
    EnsureSkillsLoaded();
    for (const SkillType& type : SkillTypes())
        if (type.name.hash == nameHash) return &type;
    return nullptr;
}

const SkillType* FindSkillTypeByProperty(int property) {
    EnsureSkillsLoaded();
    // Keeps an identifier outside the known range away from the bit set.
    if (property < 0 || property >= PROPERTY_ID_COUNT) return nullptr;
    for (const SkillType& type : SkillTypes())
        if (type.properties.bits.Has(property)) return &type;
    return nullptr;
}

// The pointer leads into entries, so a later Add of a new skill or a Load may leave it dangling.
SkillEntry* Skills::FindByHash(uint32_t nameHash) {
    for (SkillEntry& entry : entries)
        if (entry.type && entry.type->name.hash == nameHash) return &entry;
    return nullptr;
}

SkillEntry* Skills::FindByProperty(int property) {
    if (property < 0 || property >= PROPERTY_ID_COUNT) return nullptr;
    for (SkillEntry& entry : entries)
        if (entry.type && entry.type->properties.bits.Has(property)) return &entry;
    return nullptr;
}

// Gives the first value that is not zero, not a sum: skills with 0.2 and 0.3 yield 0.2. The number
// comes from the skill's type, so the practised value plays no part.
float Skills::GetPropertyValue(int property) const {
    for (const SkillEntry& entry : entries) {
        if (!entry.type) continue;
        const float value = entry.type->properties.GetFloat(property, 0.0f, 0.0f);
        if (value != 0.0f) return value;
    }
    return 0.0f;
}

// With an existing entry this is practice and typeHash is ignored; without one it adds a new skill
// if there is room. Duplicates are not looked for, so the caller finds the entry first. False
// means that nothing was gained: already at 100, no free place or an unknown type.
bool Skills::Add(uint32_t typeHash, SkillEntry* existing, float amount) {
    EnsureSkillsLoaded();
    if (existing) {
        if (existing->value >= 100.0f) {
            existing->value = 100.0f;
            return false;
        }
        // Taking the smaller of the two means that a larger amount cannot bring a shrunken step
        // back up.
        existing->increment = existing->increment == 0.0f ? amount : std::min(existing->increment, amount);
        // Each practice shrinks the step by a tenth, rounded up: 20 becomes 18, then 17. From 9
        // down whole steps stay as they are, since 8.1 rounds up to 9.
        existing->increment = std::ceil(existing->increment * 0.9f);
        existing->value += existing->increment;
        if (existing->value > 100.0f) existing->value = 100.0f;
        return true;
    }
    if (static_cast<int32_t>(entries.size()) >= capacity) return false;
    const SkillType* type = FindSkillType(typeHash);
    if (!type) return false;
    SkillEntry entry;
    entry.type = type;
    entry.value = amount;
    entry.increment = amount;
    entries.push_back(entry);
    return true;
}

void Skills::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(entries.size()));
    for (const SkillEntry& entry : entries) {
        WriteFloat(stream, entry.value);
        WriteFloat(stream, entry.increment);
        WriteUInt32(stream, entry.type ? entry.type->name.hash : 0u);
    }
}

// Entries of unknown types are read and dropped, which keeps the stream in step. After a short
// read the entries restored so far remain.
bool Skills::Load(engFile& stream) {
    entries.clear();
    EnsureSkillsLoaded();
    int32_t count = 0;
    // Value, increment and type hash: 12 bytes an entry. A count the stream
    // cannot hold is refused before anything is reserved for it.
    if (!ReadRecordCount(stream, &count, 12)) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Skills::Load() count out of range"));
        return false;
    }
    static const uint32_t misspelt = HashStringBase<32>("minner").hash;
    static const uint32_t miner = HashStringBase<32>("miner").hash;
    for (int32_t i = 0; i < count; ++i) {
        SkillEntry entry;
        uint32_t hash = 0;
        if (!ReadFloat(stream, &entry.value) || !ReadFloat(stream, &entry.increment) || !ReadUInt32(stream, &hash))
            return false;
        // Older saves spelt the miner's skill "minner".
        if (hash == misspelt) hash = miner;
        entry.type = FindSkillType(hash);
        if (entry.type) entries.push_back(entry);
    }
    return true;
}

int StationSkill(int stationProperty) {
    switch (stationProperty) {
        case PROPERTY_KITCHEN:
            return PROPERTY_COOK;
        case PROPERTY_LAB:
            return PROPERTY_MAGE;
        case PROPERTY_SMITHY:
            return PROPERTY_SMITH;
        case PROPERTY_WORKBENCH:
            return PROPERTY_CARPENTER;
        case PROPERTY_MILLSTONE:
            return PROPERTY_MILLER;
        default:
            return 0;
    }
}
