// The dwarves' skill types of "data/skills.xml" and a dwarf's skills: up to
// three of them, each a value from 0 to 100 that rises with practice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"

class engFile;

struct SkillType {
    Properties properties;
    HashStringBase<32> name;
    std::wstring title;
    int32_t firstProperty = 0;
};

// The global list, created on first use and kept until the next load.
std::vector<SkillType>& SkillTypes();
// Reads "data/skills.xml" into the list (emptied first).
void LoadSkills();
// Reads the titles again (after a change of language).
void ReloadSkillTitles();
// Kept for the options, which call it after a change of language.
inline void RefreshSkillTexts() { ReloadSkillTitles(); }
const SkillType* FindSkillType(uint32_t nameHash);
const SkillType* FindSkillTypeByProperty(int property);
// The skill property a station kind's work draws on (a lab: magic); 0 none.
int StationSkill(int stationProperty);

struct SkillEntry {
    const SkillType* type = nullptr;
    float value = 0.0f;
    float increment = 0.0f;
};

class Skills {
public:
    Skills() = default;
    virtual ~Skills() = default;
    virtual void Save(engFile& stream) const;
    // False on a short record or a count the bytes left cannot hold.
    virtual bool Load(engFile& stream);

    SkillEntry* FindByHash(uint32_t nameHash);
    SkillEntry* FindByProperty(int property);
    float GetPropertyValue(int property) const;
    bool Add(uint32_t typeHash, SkillEntry* existing, float amount);

    int32_t capacity = 3;
    std::vector<SkillEntry> entries;
};
