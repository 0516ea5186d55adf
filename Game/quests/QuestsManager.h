// The registry of the game's quests. For now: the list the profile walks,
// the quests the craft and technology trees create and activate, their
// requirements and texts, and the game events passed to the active ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/TaggedValue.h"

class engFile;

// One condition of a quest: required times something happened.
class QuestRequire : public ReferenceCount {
public:
    // Offered every game event while the quest is active.
    virtual void OnGameEvent(int, const std::vector<TaggedValue>&) {}

    int32_t requiredCount = 1;
    int32_t currentCount = 0;
};

// Craft one of the resources.
class QuestRequireRodad : public QuestRequire {
public:
    std::vector<int32_t> resources;
};

// Build one of the block types.
class QuestRequireBuildBlock : public QuestRequire {
public:
    std::vector<int32_t> blockTypes;
};

// Cast one of the spells.
class QuestRequireCastSpell : public QuestRequire {
public:
    std::vector<int32_t> spells;
};

// Wear or hold one of the resources.
class QuestRequireCharItemClass : public QuestRequire {
public:
    std::vector<int32_t> resources;
};

// Research a technology node.
class QuestRequireTechnology : public QuestRequire {
public:
    int32_t nodeIndex = 0;
    int32_t tier = 0;
};

class QuestInstance : public ReferenceCount {
public:
    // The shown title and description from their keys: a "%key" is
    // localised, and further ","-parts fill its "%1".."%8" ("#name": the
    // tech-locale text of a technology).
    void FormatText();
    // The text of a key: in technology-tree games the tech locale first.
    static std::string LocalizeKey(const std::string& key);

    uint32_t nameHash = 0;
    std::string file;
    std::string titleKey;
    std::string descKey;
    std::string titleText;
    std::string descText;
    std::vector<Ref<QuestRequire>> requirements;
    int32_t experience = 0;
    // Set once the quest's XML definition has been read.
    bool definitionRead = false;
    bool active = false;
    bool completed = false;
    // The completion dialog showed the quest as completed.
    bool completionShown = false;
    // Activation adds random resource awards.
    bool randomAwards = true;
    // The craft-tree recipe the quest belongs to; -1 none.
    int32_t recipeIndex = -1;
    // Hash of the technology that activates the quest.
    uint32_t techHash = 0;
};

class QuestsManager : public ReferenceCount, public IInstance<QuestsManager> {
public:
    // Game event kinds.
    static constexpr int EVENT_CRAFT = 2;
    static constexpr int EVENT_CAST_SPELL = 8;
    static constexpr int EVENT_TECHNOLOGY = 14;

    // A new quest of that name, added to the list.
    Ref<QuestInstance> CreateQuest(const HashStringBase<32>& name);
    void ActivateQuest(QuestInstance& quest);
    // Activates the first quest of that name that is neither completed nor
    // active; nothing when there is none.
    void ActivateQuestByName(const HashStringBase<32>& name);
    // Passes the event to the requirements of every active quest.
    void OnGameEvent(int kind, const std::vector<TaggedValue>& arguments);
    // Offers the next quest of the campaign; it comes with the quests.
    void OfferNextQuest() { ++offeredQuests; }
    int32_t offeredQuests = 0;
    // The first quest carrying the recipe index; null when none.
    QuestInstance* FindQuestOfRecipe(int recipeIndex) const;

    // The quests section of the game file; for now an end word, which the
    // quests' own records will precede.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);
    // The quest is still one of the registry's.
    bool IsActive(const QuestInstance* quest) const {
        for (const Ref<QuestInstance>& known : quests)
            if (known.Get() == quest) return true;
        return false;
    }

    // Every 1.0 s of the game's update: the quests completed and shown as
    // completed leave the registry.
    void RemoveShownCompleted();
    // Empties the three lists (after a slot's game was read).
    void ClearLists();
    // Every quest's title and description again, after a change of language.
    void RelocalizeAll();

    // All quests, in list order; game events pass through them in this order.
    std::vector<Ref<QuestInstance>> quests;
    // In activation order.
    std::vector<Ref<QuestInstance>> activeQuests;
    // Saved and loaded by name.
    std::vector<Ref<QuestInstance>> furtherQuests;
    // Seconds to the next RemoveShownCompleted.
    float cleanupTimer = 0.0f;
};
