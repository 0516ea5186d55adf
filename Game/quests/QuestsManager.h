// The quests of the running game: their requirements, texts and awards, the
// registry that reads "data/quests.xml", offers every game event to them,
// activates and completes them, and keeps them in the game file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/TaggedValue.h"
#include "quests/QuestRequire.h"
#include "session/EventsManager.h"

class engFile;
class engXml;
class engXmlNode;

// What a completed quest hands out.
class QuestAwards {
public:
    // "exp" (20 when missing) and "resources" ("name-count" items split at
    // ','); a null element gives no experience and no resources.
    void LoadXml(const engXmlNode* element);
    // The experience to the clan, the resources to the stock.
    void Grant() const;
    void Save(engFile& stream) const;
    bool Load(engFile& stream);
    // On activation of a quest with random awards: experience from the clan
    // level when below 1, and up to two random crafted resources.
    void FillRandom();

    int32_t experience = 0;
    // (resource index, count), duplicates kept.
    std::vector<std::pair<int32_t, int32_t>> resources;
};

class QuestInstance : public ReferenceCount {
public:
    // Reads the element in two stages: name, requirements and awards once,
    // then (without requirementsOnly) the texts.
    void LoadXml(const engXmlNode& element, bool requirementsOnly);
    // The shown title and description from their keys: a "%key" is
    // localised, and further ","-parts fill its "%1".."%8" ("#name": the
    // tech-locale text of a technology).
    void FormatText();
    // The text of a key: in technology-tree games the tech locale first.
    static std::string LocalizeKey(const std::string& key);
    // All requirements met: flags, registry, next quest, the completion
    // notice, awards and the tutorial.
    void Complete();
    void Save(engFile& stream) const;
    bool Load(engFile& stream);
    // A new requirement of the kind with that type id; null for an unknown id.
    static QuestRequire* CreateRequire(uint32_t typeId);

    HashStringBase<32> name;
    std::string file;
    std::string titleKey;
    std::string descKey;
    std::string titleText;
    std::string descText;
    QuestAwards awards;
    std::vector<Ref<QuestRequire>> requirements;
    uint8_t onHold = 0;
    uint8_t active = 0;
    // The diary showed it before it was completed.
    uint8_t viewed = 0;
    uint8_t completed = 0;
    uint8_t hasName = 0;
    uint8_t textsLoaded = 1;
    uint8_t requirementsLoaded = 0;
    // The completion dialog showed it.
    uint8_t completionShown = 0;
    uint8_t randomAwards = 1;
    uint8_t activateOnProcess = 0;
    // The cell of the event that completed it.
    int32_t placeX = 0;
    int32_t placeY = 0;
    // The craft-tree recipe it belongs to; -1 none.
    int32_t recipeIndex = -1;
    // Hash of "tech": explored, that technology activates the quest.
    uint32_t techHash = 0;
    // Filled on completion in craft-tree games; not saved.
    std::vector<int> completedRecipes;
    std::vector<int> unlockedRecipes;
};

// The notice of a newly activated quest; the panel lists one at most.
class NewQuestEvent : public InfoEvent {
public:
    NewQuestEvent();
    bool IsActive() const override { return unread; }
    // Opens the diary.
    void OnOpened() override;
    bool SameAs(const InfoEvent& other) const override;

    bool unread = true;
};

class QuestsManager : public ReferenceCount, public IInstance<QuestsManager> {
public:
    static constexpr const char* QUESTS_FILE = "data/quests.xml";
    // Seconds from a completion to the next quest's start.
    static constexpr float NEXT_QUEST_DELAY = 5.0f;
    // Seconds from a completion to its notice; later completions join it.
    static constexpr float COMPLETION_NOTICE_DELAY = 1.5f;

    // Becomes the instance; reads the quest file and its quest names.
    QuestsManager();
    ~QuestsManager() override;
    QuestsManager(const QuestsManager&) = delete;
    QuestsManager& operator=(const QuestsManager&) = delete;

    // One quest per "quest" element, requirements and awards only.
    void CreateQuests();
    // Offers the event to every quest that is not completed nor on hold.
    void OnGameEvent(int kind, const std::vector<TaggedValue>& arguments);
    void ActivateQuest(QuestInstance* quest);
    // The first quest of that name that is neither completed nor active.
    void ActivateQuestByName(const HashStringBase<32>& name);
    // Every waiting quest bound to that technology.
    void ActivateQuestsByTech(uint32_t techHash);
    // The next quest of the file, unless two are running.
    void StartNextQuest();
    // A new empty quest of that name (first 31 characters), listed last.
    QuestInstance* CreateQuest(const std::string& name);
    bool ContainsQuest(const QuestInstance* quest) const;
    // The quest's title, description and picture from the file, once.
    void LoadQuestTexts(QuestInstance* quest);
    // Every quest's title and description again, after a change of language.
    void RelocalizeAll();
    // Every 1.0 s of the game's update: the quests completed and shown as
    // completed leave the registry.
    void RemoveShownCompleted();
    // Empties the three lists (after the start-up continuation of a slot).
    void ClearLists();

    // The first quest carrying the recipe index; null when none.
    QuestInstance* FindQuestOfRecipe(int recipeIndex) const;

    // The quests section of the game file.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    // The file's quests in file order, then those created later.
    std::vector<Ref<QuestInstance>> quests;
    // In activation order.
    std::vector<Ref<QuestInstance>> activeQuests;
    // Saved and loaded by name.
    std::vector<Ref<QuestInstance>> furtherQuests;
    // Seconds to the next RemoveShownCompleted.
    float cleanupTimer = 0.0f;
    // The parsed quest file, kept for the texts; null root when unreadable.
    std::unique_ptr<engXml> document;
    // The "name" of every "quest" element in file order.
    std::vector<HashStringBase<32>> fileQuestNames;
};
