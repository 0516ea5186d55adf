#include "dwarves/Skills.h"

std::vector<SkillType>& SkillTypes() {
    static std::vector<SkillType> types;
    return types;
}
void LoadSkills() { SkillTypes().clear(); }
void ReloadSkillTitles() {}
const SkillType* FindSkillType(uint32_t nameHash) {
    (void)nameHash;
    return nullptr;
}
const SkillType* FindSkillTypeByProperty(int property) {
    (void)property;
    return nullptr;
}
void Skills::Save(engFile& stream) const { (void)stream; }
bool Skills::Load(engFile& stream) {
    (void)stream;
    return true;
}
SkillEntry* Skills::FindByHash(uint32_t nameHash) {
    (void)nameHash;
    return nullptr;
}
SkillEntry* Skills::FindByProperty(int property) {
    (void)property;
    return nullptr;
}
float Skills::GetPropertyValue(int property) const {
    (void)property;
    return 0.0f;
}
bool Skills::Add(uint32_t typeHash, SkillEntry* existing, float amount) {
    (void)typeHash;
    (void)existing;
    (void)amount;
    return false;
}
