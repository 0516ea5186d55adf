#include "quests/QuestRequire.h"

#include "framework/core/StreamHelpers.h"

void QuestRequire::WriteTypeId(engFile& stream) { WriteUInt32(stream, GetClassId()); }
bool QuestRequire::ResourcesAvailable(const std::vector<int>& resources) const { return resources.empty(); }
bool QuestRequire::PropsAvailable(const std::vector<int>& properties) const { return properties.empty(); }
bool QuestRequire::BlocksAvailable(const std::vector<BlockType*>& list) const { return list.empty(); }
bool QuestRequire::AddOne() {
    ++currentCount;
    if (currentCount < requiredCount) return false;
    currentCount = requiredCount;
    return true;
}

void QuestRequireDataBlocks::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireDataBlocks::LoadState(engFile& stream) {
    (void)stream;
    return true;
}
void QuestRequireDataBlocks::LoadXml(const engXmlNode& element) { (void)element; }

void QuestRequireDataProps::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireDataProps::LoadState(engFile& stream) {
    (void)stream;
    return true;
}
void QuestRequireDataProps::LoadXml(const engXmlNode& element) { (void)element; }

void QuestRequireDataResources::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireDataResources::LoadState(engFile& stream) {
    (void)stream;
    return true;
}
void QuestRequireDataResources::LoadXml(const engXmlNode& element) { (void)element; }

void QuestRequireDigProperty::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireDigProperty::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireDigProperty::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireDigProperty::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireDigTunnel::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireDigTunnel::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireDigTunnel::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireDigTunnel::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireBuildBlock::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireBuildBlock::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireBuildBlock::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireBuildBlock::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireRodad::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireRodad::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireRodad::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireRodad::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireHouseActivate::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireHouseActivate::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireHouseActivate::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireHouseActivate::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireFoodToTable::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireFoodToTable::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireFoodToTable::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireFoodToTable::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireCharItemClass::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireCharItemClass::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireCharItemClass::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireCharItemClass::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireKill::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireKill::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireKill::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireKill::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireHouseArea::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireHouseArea::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireHouseArea::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireHouseArea::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireDeep::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireDeep::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireDeep::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireDeep::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireCastSpell::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireCastSpell::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireCastSpell::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireCastSpell::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireShop::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireShop::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireShop::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireShop::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireDigResource::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireDigResource::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireDigResource::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireDigResource::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireUseDevice::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireUseDevice::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireUseDevice::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireUseDevice::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireCollectRes::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireCollectRes::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireCollectRes::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireCollectRes::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireFindHiddenPlace::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireFindHiddenPlace::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireFindHiddenPlace::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireFindHiddenPlace::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

void QuestRequireTechnology::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireTechnology::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)kind;
    (void)arguments;
    return false;
}
void QuestRequireTechnology::SaveState(engFile& stream) { (void)stream; }
bool QuestRequireTechnology::LoadState(engFile& stream) {
    (void)stream;
    return true;
}

int QuestRequireDigTunnel::LongestSeries(const std::vector<std::pair<int32_t, int32_t>>& cells, int stopAt) {
    (void)stopAt;
    return cells.empty() ? 0 : 1;
}
bool QuestRequireBuildBlock::IsAvailable() const { return true; }
bool QuestRequireCharItemClass::IsAvailable() const { return true; }
bool QuestRequireCastSpell::IsAvailable() const { return true; }
bool QuestRequireUseDevice::IsAvailable() const { return true; }
