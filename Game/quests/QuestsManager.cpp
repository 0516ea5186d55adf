#include "quests/QuestsManager.h"

#include <algorithm>

#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engXml.h"

void QuestAwards::LoadXml(const engXmlNode* element) { (void)element; }
void QuestAwards::Grant() const {}
void QuestAwards::Save(engFile& stream) const { (void)stream; }
bool QuestAwards::Load(engFile& stream) {
    (void)stream;
    return true;
}
void QuestAwards::FillRandom() {}

void QuestInstance::LoadXml(const engXmlNode& element, bool requirementsOnly) {
    (void)element;
    (void)requirementsOnly;
}

std::string QuestInstance::LocalizeKey(const std::string& key) {
    if (LevelConfig::Instance()->IsTechTreeMode())
        if (const std::string* text = FindTechLocaleText(HashStringBase<32>(key).hash)) return *text;
    return LocalizeUtf8(key.c_str());
}

void QuestInstance::FormatText() {
    titleText = titleKey;
    if (!titleKey.empty() && titleKey[0] == '%') {
        std::vector<std::string> parts;
        SplitString(titleKey, ',', parts, 4, true);
        titleText = LocalizeKey(parts[0].substr(1));
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            std::string argument = part;
            if (!part.empty() && part[0] == '#') {
                const std::string* text = FindTechLocaleText(HashStringBase<32>(part.substr(1)).hash);
                argument = text ? *text : std::string();
            } else if (!part.empty() && part[0] == '%') {
                argument = LocalizeKey(part.substr(1));
            }
            FormatArg(titleText, argument);
        }
    }
    descText = descKey;
    if (!descKey.empty() && descKey[0] == '%') descText = LocalizeKey(descKey.substr(1));
}

void QuestInstance::Complete() { completed = 1; }
void QuestInstance::Save(engFile& stream) const { (void)stream; }
bool QuestInstance::Load(engFile& stream) {
    (void)stream;
    return true;
}

NewQuestEvent::NewQuestEvent() : InfoEvent(INFO_EVENT_TASK_NEW, vec2<int>(0, 0)) {}
void NewQuestEvent::OnOpened() { unread = false; }
bool NewQuestEvent::SameAs(const InfoEvent& other) const {
    (void)other;
    return true;
}

QuestsManager::QuestsManager() : document(new engXml()) {}
QuestsManager::~QuestsManager() = default;

void QuestsManager::CreateQuests() {}

QuestInstance* QuestsManager::CreateQuest(const std::string& name) {
    Ref<QuestInstance> quest(new QuestInstance());
    quest->name = HashStringBase<32>(name);
    quests.push_back(quest);
    return quest.Get();
}

bool QuestsManager::ContainsQuest(const QuestInstance* quest) const {
    for (const Ref<QuestInstance>& known : quests)
        if (known.Get() == quest) return true;
    return false;
}

void QuestsManager::ActivateQuest(QuestInstance* quest) {
    if (!quest || quest->active) return;
    quest->active = 1;
    activeQuests.push_back(Ref<QuestInstance>(quest));
}

void QuestsManager::ActivateQuestByName(const HashStringBase<32>& name) {
    for (const Ref<QuestInstance>& quest : quests) {
        if (!quest || quest->name.hash != name.hash || quest->completed || quest->active) continue;
        ActivateQuest(quest.Get());
        return;
    }
}

void QuestsManager::ActivateQuestsByTech(uint32_t techHash) {
    for (const Ref<QuestInstance>& quest : quests)
        if (quest && quest->techHash == techHash && !quest->completed && !quest->active) ActivateQuest(quest.Get());
}
void QuestsManager::StartNextQuest() {}
void QuestsManager::LoadQuestTexts(QuestInstance* quest) { (void)quest; }

void QuestsManager::RemoveShownCompleted() {
    cleanupTimer = 1.0f;
    quests.erase(std::remove_if(quests.begin(), quests.end(),
                                [](const Ref<QuestInstance>& quest) {
                                    return quest && quest->completed && quest->completionShown;
                                }),
                 quests.end());
}

void QuestsManager::ClearLists() {
    activeQuests.clear();
    furtherQuests.clear();
    quests.clear();
}

void QuestsManager::RelocalizeAll() {
    for (const Ref<QuestInstance>& quest : quests)
        if (quest) quest->FormatText();
}

void QuestsManager::OnGameEvent(int kind, const std::vector<TaggedValue>& arguments) {
    for (const Ref<QuestInstance>& quest : quests) {
        if (!quest || !quest->active || quest->completed) continue;
        for (const Ref<QuestRequire>& require : quest->requirements)
            if (require && !require->IsDone()) require->OnEvent(kind, arguments);
    }
}

QuestInstance* QuestsManager::FindQuestOfRecipe(int recipeIndex) const {
    for (const Ref<QuestInstance>& quest : quests)
        if (quest && quest->recipeIndex == recipeIndex) return quest.Get();
    return nullptr;
}

void QuestsManager::Save(engFile& stream) const {
    for (int list = 0; list < 3; ++list) WriteInt32(stream, 0);
}
bool QuestsManager::Load(engFile& stream) {
    int32_t count = 0;
    for (int list = 0; list < 3; ++list)
        if (!ReadInt32(stream, &count) || count != 0) return false;
    return true;
}
