#include "quests/QuestsManager.h"

#include <algorithm>

#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"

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

Ref<QuestInstance> QuestsManager::CreateQuest(const HashStringBase<32>& name) {
    Ref<QuestInstance> quest(new QuestInstance());
    quest->nameHash = name.hash;
    quests.push_back(quest);
    return quest;
}

void QuestsManager::ActivateQuest(QuestInstance& quest) {
    quest.active = true;
    for (const Ref<QuestInstance>& known : activeQuests)
        if (known.Get() == &quest) return;
    activeQuests.push_back(Ref<QuestInstance>(&quest));
}

void QuestsManager::ActivateQuestByName(const HashStringBase<32>& name) {
    for (const Ref<QuestInstance>& quest : quests) {
        if (!quest || quest->nameHash != name.hash || quest->completed || quest->active) continue;
        ActivateQuest(*quest);
        return;
    }
}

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
            if (require) require->OnGameEvent(kind, arguments);
    }
}

QuestInstance* QuestsManager::FindQuestOfRecipe(int recipeIndex) const {
    for (const Ref<QuestInstance>& quest : quests)
        if (quest && quest->recipeIndex == recipeIndex) return quest.Get();
    return nullptr;
}

void QuestsManager::Save(engFile& stream) const { WriteInt32(stream, 0x7fffffff); }

bool QuestsManager::Load(engFile& stream) {
    int32_t endWord = 0;
    return ReadInt32(stream, &endWord);
}
