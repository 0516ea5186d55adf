// The dwarf's practice: skill gains, the all-skills achievement and the
// skill bonus that scales work rates.
#include <cmath>
#include <string>

#include "data/BlockInstance.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "dwarves/Worker.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "net/OnlineAchievements.h"
#include "objects/FlyAwayer.h"
#include "world/World.h"

namespace {

constexpr int ACH_ALL_SKILLS_INDEX = 13;

bool OnBiomeLevel() {
    const LevelConfig* level = LevelConfig::PeekInstance();
    return level && level->isBiome;
}


// The bonus of a "skill" record that names the skill: its "value", a percent
// of what the skill has come to so far.
float AddBonus(const Properties& properties, int property, float total) {
    if (!properties.bits.Has(PROPERTY_SKILL)) return total;
    const std::vector<int32_t>& named = properties.FindValue(PROPERTY_SKILL).propertyIds;
    bool listed = false;
    for (int32_t id : named) listed |= id == property;
    return listed ? total + properties.GetFloat(PROPERTY_VALUE, total, 0.0f) : total;
}

}  // namespace

float Worker::GetEffectiveSkill(int property) {
    const SkillEntry* entry = skills.FindByProperty(property);
    if (!entry) return 0.0f;
    float total = entry->value;
    if (!world) return total;
    for (int slot : {6, 5}) {
        const int item = equipment[slot];
        if (item >= 0 && item < static_cast<int>(world->resources.size()))
            total = AddBonus(world->resources[static_cast<size_t>(item)].properties, property, total);
    }
    for (const AffectBlock* block : AffectBlocks)
        if (const BlockType* type = block ? world->GetBlockType(block->typeIndex) : nullptr)
            total = AddBonus(type->properties, property, total);
    return total;
}

void Worker::GainSkill(int property, float amount) {
    if (OnBiomeLevel()) return;
    SkillEntry* entry = skills.FindByProperty(property);
    if (!entry) return;
    const float old = entry->value;
    entry->value += (100.0f - entry->value) * 0.002f * amount;
    if (entry->value > 100.0f) entry->value = 100.0f;
    const int rise = static_cast<int>(std::trunc(entry->value)) - static_cast<int>(std::trunc(old));
    if (rise < 1) return;
    std::string text = "%1 +%2";
    const std::string title =
        entry->type ? TextConverter::Instance()->WideToUtf8(entry->type->title.c_str()) : std::string();
    FormatArg(text, title);
    FormatArgInt(text, rise);
    floatingText = new FlyAwayer();
    floatingText->AnimationContainer::SetColor(TBaseColor<int>(0, 255, 0, 255));
    floatingText->Entity::position = position;
    floatingText->Start(TextConverter::Instance()->Utf8ToWide(text.c_str()));
    if (std::trunc(entry->value) > 99.0f) CheckAllSkills();
}

void Worker::CheckAllSkills() {
    if (skills.entries.size() != 3) return;
    for (const SkillEntry& entry : skills.entries)
        if (entry.value < 100.0f) return;
    OnlineAchievements::Unlock(ACH_ALL_SKILLS_INDEX, "ACH_ALL_SKILLS", false);
}

float Worker::ApplySkillBonus(float value, int property) {
    // Single precision throughout, so that rates agree with saved games.
    const float bonus = GetEffectiveSkill(property) * skills.GetPropertyValue(property) * 0.01f;
    return value * (1.0f + bonus);
}

void Worker::CopyFrom(const Worker& other) {
    // Skill records point into the definition list, which a load may have
    // rebuilt since the fallen dwarf was made: bind them again by name.
    skills.capacity = other.skills.capacity;
    skills.entries.clear();
    for (const SkillEntry& entry : other.skills.entries) {
        if (!entry.type) continue;
        SkillEntry copy = entry;
        copy.type = FindSkillType(entry.type->name.hash);
        if (copy.type) skills.entries.push_back(copy);
    }
    skinColor = other.skinColor;
    hairColor = other.hairColor;
    bodyTint = other.bodyTint;
    // The fallen dwarf's chosen parts and their colours, through the
    // skeletons of this one.
    for (const AISlotRecord& record : other.animationSlots[0]) ApplySlotPick(record.name.hash, record.pick);
    for (const AISlotRecord& record : other.animationSlots[1]) ApplySlotColor(record.name.hash, record.color);
}
