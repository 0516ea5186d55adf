/*
 * Carries quests from their XML elements to the awards they hand out. CreateQuests builds the
 * quests with requirements and awards only; their texts wait until ActivateQuest or Complete calls
 * LoadQuestTexts. OnGameEvent feeds events to the requirements and calls Complete once an active
 * quest has none left open, which posts the delayed start of the next quest. The three lists of
 * QuestsManager share the same counted objects, so a save writes full records once and the other
 * two lists as name hashes. CurrentWorld has to be set before CreateQuests or Load, because
 * resource and recipe names are turned into indices there.
 */
#include "quests/QuestsManager.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "dwarves/CharLevels.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "world/World.h"

namespace {

// The smallest quest record any version writes: the flags of the oldest
// form, the awards and requirement counts and four empty strings.
constexpr int kMinQuestRecordBytes = 40;
// A requirement record's head: its end position and type id.
constexpr int kRequireHeadBytes = 8;
// An awards entry and a listed name hash.
constexpr int kAwardEntryBytes = 8;
constexpr int kNameHashBytes = 4;
// A random award draw that keeps giving excluded resources gives up: two
// excluded resources drawn in turn would otherwise never end the loop.
constexpr int kMaxRandomAwardDraws = 64;

// Returns false in every case, so a failing reader can log its reason and refuse in one return
// statement.
bool RefuseQuests(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "QuestsManager::Load() " + why));
    return false;
}

// The new-quest notice opens the diary on its first page.
class DiaryNotice : public INotify {
public:
    DiaryNotice() : INotify(0.0f) {}
    void Fire() override {
        // The notice fires later than it was posted, so the game is looked up at that moment and
        // may be gone by then.
        if (Game* game = Game::PeekInstance()) {
            std::vector<int> pages;
            game->OpenDiaryDialog(pages);
        }
    }
    // Two diary notices carry no data that could differ, so equal type is enough to call them the
    // same, and Merge has nothing to take over.
    bool SameAs(const INotify& other) const override { return typeid(other) == typeid(*this); }
    void Merge(INotify&) override {}
};

std::string TrimmedAttribute(const engXmlNode& element, const char* name) {
    std::string text;
    element.GetAttribute(name, text);
    StringTrim(text, " ");
    return text;
}

}  // namespace

// ---- Awards ---------------------------------------------------------------------------

void QuestAwards::LoadXml(const engXmlNode* element) {
    experience = 0;
    if (!element || !element->IsValid()) return;
    // The 20 stands for a missing "exp" and also for one that holds no number, since sscanf then
    // leaves the variable untouched.
    experience = 20;
    std::string exp;
    if (element->GetAttribute("exp", exp)) std::sscanf(exp.c_str(), "%d", &experience);
    std::string list;
    if (!element->GetAttribute("resources", list)) return;
    std::vector<std::string> items;
    SplitString(list, ',', items, 4, true);
    const World* world = CurrentWorld;
    for (const std::string& item : items) {
        std::vector<std::string> parts;
        SplitString(item, '-', parts, 2, true);
        // Without a world no name can be resolved, so the resources stay empty.
        // QuestInstance::LoadXml reads the awards only once, so a world set afterwards does not
        // bring them back.
        if (parts.empty() || !world) continue;
        const int resource = world->FindResourceIndex(HashStringBase<32>(parts[0]));
        if (resource < 0) continue;
        // An item without a count gives one piece: "a-5,b" yields five of a and one of b. A count
        // that is not a number becomes 0 through atoi.
        int count = 1;
        if (parts.size() > 1) count = std::atoi(parts[1].c_str());
        resources.emplace_back(resource, count);
    }
}

void QuestAwards::Grant() const {
    if (experience > 0) CharLevels::Instance()->LevelUp(experience);
    World* world = CurrentWorld;
    if (!world) return;
    for (const auto& [resource, count] : resources) world->ChangeResourceAmount(resource, count, false);
}

void QuestAwards::Save(engFile& stream) const {
    WriteInt32(stream, experience);
    WriteInt32(stream, static_cast<int32_t>(resources.size()));
    const World* world = CurrentWorld;
    for (const auto& [resource, count] : resources) {
        const ResourceType* type = world ? world->GetResource(resource) : nullptr;
        // The name hash is stored because an index is only a place in the current resource table.
        // A resource that cannot be found still writes its 8 bytes, with hash 0, so the entries
        // keep matching the count written before them.
        WriteUInt32(stream, type ? type->name.hash : 0u);
        WriteInt32(stream, count);
    }
}

bool QuestAwards::Load(engFile& stream) {
    int32_t exp = 0;
    int32_t count = 0;
    if (!ReadInt32(stream, &exp) || !ReadRecordCount(stream, &count, kAwardEntryBytes)) return false;
    std::vector<std::pair<int32_t, int32_t>> loaded;
    const World* world = CurrentWorld;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t hash = 0;
        int32_t amount = 0;
        if (!ReadUInt32(stream, &hash) || !ReadInt32(stream, &amount)) return false;
        // An entry whose resource no longer exists is dropped after both of its fields were read,
        // which keeps the stream at the start of the next entry.
        const int resource = world ? world->FindResourceIndexByHash(hash) : -1;
        if (resource >= 0) loaded.emplace_back(resource, amount);
    }
    // Both fields change only after every entry has been read, so a short stream leaves the awards
    // as they were.
    experience = exp;
    resources = std::move(loaded);
    return true;
}

void QuestAwards::FillRandom() {
    // Experience given by the quest itself is kept. Otherwise it is a tenth of the current level's
    // threshold in whole numbers, so a threshold of 455 gives 45. A level outside the table
    // changes nothing.
    if (experience < 1) {
        const CharLevels* levels = CharLevels::Instance();
        if (levels->level >= 0 && static_cast<size_t>(levels->level) < levels->levelTable.size())
            experience = levels->levelTable[static_cast<size_t>(levels->level)].threshold / 10;
    }
    if (resources.size() >= 2) return;
    const auto listed = [this](int resource) {
        return std::any_of(resources.begin(), resources.end(),
                           [resource](const std::pair<int32_t, int32_t>& entry) { return entry.first == resource; });
    };
    // The loop counts attempts, and an attempt may end without a resource. A quest with one listed
    // resource gets one attempt, a quest with none gets two, so the total never passes two.
    for (size_t entry = resources.size(); entry < 2; ++entry) {
        // Starts at -2 so that the first draw cannot count as a repeat; -1 is already the answer
        // for no product.
        int previous = -2;
        for (int draw = 0; draw < kMaxRandomAwardDraws; ++draw) {
            const int resource = RandomCraftedProduct();
            // The same resource twice in a row ends this attempt empty-handed. It can only repeat
            // after having been rejected below, so drawing on would probably bring it again.
            if (resource == -1 || resource == previous) break;
            previous = resource;
            // Rejects resources with one of these properties, and those the quest already awards,
            // so a random draw never adds a second entry for the same resource.
            if (ResourceHasAnyProperty(resource, {138, 110, 31, 32, 33, 120, 10, 11, 9, 8, 12, 13, 39}) ||
                listed(resource))
                continue;
            resources.emplace_back(resource, 1);
            break;
        }
    }
}

// ---- One quest ------------------------------------------------------------------------

void QuestInstance::LoadXml(const engXmlNode& element, bool requirementsOnly) {
    // Set textsLoaded to 0 before the first call: a new QuestInstance starts with 1, and this test
    // would then ignore the element.
    if (textsLoaded) return;
    // The second stage comes back through here with the texts still missing. Reading the
    // requirements again would append a second set and lose the progress of the first.
    if (!requirementsLoaded) {
        std::string text;
        element.GetAttribute("name", text);
        name = HashStringBase<32>(text);
        hasName = 1;
        std::string tech;
        element.GetAttribute("tech", tech);
        techHash = HashStringBase<32>(tech).hash;
        const engXmlNode require = element.FirstChildElement("require");
        if (require.IsValid()) {
            for (engXmlNode child = require.FirstChildElement(); child.IsValid(); child = child.NextSiblingElement()) {
                Ref<QuestRequire> requirement(CreateRequire(HashStringBase<32>(child.GetName()).hash));
                // An element name that CreateRequire does not know is passed over, and the quest
                // then completes on its remaining requirements alone.
                if (!requirement) continue;
                requirement->LoadXml(child);
                requirements.push_back(requirement);
            }
        }
        const engXmlNode awardsElement = element.FirstChildElement("awards");
        awards.LoadXml(awardsElement.IsValid() ? &awardsElement : nullptr);
        requirementsLoaded = 1;
    }
    activateOnProcess = ReadAttributeBool(element, "activate_on_process", false) ? 1 : 0;
    if (requirementsOnly) return;
    textsLoaded = 1;
    descKey = TrimmedAttribute(element, "desc");
    titleKey = TrimmedAttribute(element, "title");
    file.clear();
    element.GetAttribute("file", file);
    FormatText();
}

std::string QuestInstance::LocalizeKey(const std::string& key) {
    // A key missing from the tech locale falls through to the general texts, so technology-tree
    // games can still use the common keys.
    if (LevelConfig::Instance()->IsTechTreeMode())
        if (const std::string* text = FindTechLocaleText(HashStringBase<32>(key).hash)) return *text;
    return LocalizeUtf8(key.c_str());
}

// Works from the stored keys alone and overwrites both shown texts, so it can be repeated after
// each language change without touching the XML.
void QuestInstance::FormatText() {
    titleText = titleKey;
    if (!titleKey.empty() && titleKey[0] == '%') {
        std::vector<std::string> parts;
        // For "%build,#forge,5" the text of key "build" is the pattern, the tech-locale text of
        // "forge" its first argument and a plain "5" its second. A title that does not start with
        // '%' is shown as it stands, commas included.
        SplitString(titleKey, ',', parts, 4, true);
        titleText = LocalizeKey(parts[0].substr(1));
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            std::string argument = part;
            if (!part.empty() && part[0] == '#') {
                const std::string* text = FindTechLocaleText(HashStringBase<32>(part.substr(1)).hash);
                // A missing technology text still passes an empty argument, so the arguments after
                // it keep their places.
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

void QuestInstance::Complete() {
    // Held: leaving the active list may drop the last other reference.
    Ref<QuestInstance> self(this);
    // Set before anything else runs: OnGameEvent skips completed quests, so events raised by the
    // awards below cannot complete this one a second time.
    completed = 1;
    // Keeps the quest in the registry until it has been shown, because RemoveShownCompleted drops
    // only quests with both flags set.
    completionShown = 0;
    QuestsManager* manager = QuestsManager::PeekInstance();
    if (manager) {
        manager->LoadQuestTexts(this);
        auto& active = manager->activeQuests;
        for (size_t i = 0; i < active.size(); ++i) {
            if (active[i].Get() != this) continue;
            // The last entry fills the gap: completing A in [A, B, C] leaves [C, B]. Other code
            // must not hold indices into this list across a completion.
            active[i] = active.back();
            active.pop_back();
            break;
        }
    }
    NotifyManager* notices = NotifyManager::Instance();
    if (manager)
        notices->Post(
            new Notify<QuestsManager>(manager, &QuestsManager::StartNextQuest, QuestsManager::NEXT_QUEST_DELAY), true);
    // Only quests tied to a recipe take part. The indices of the recipes opened by this completion
    // are kept on the quest, as the opened vector lives only for this block.
    if (recipeIndex != -1 && LevelConfig::Instance()->IsRodadTreeMode()) {
        completedRecipes.push_back(recipeIndex);
        std::vector<Recipe*> opened;
        Reciper::Instance()->OnRodadQuestCompleted(recipeIndex, opened);
        for (const Recipe* recipe : opened)
            if (recipe) unlockedRecipes.push_back(recipe->index);
    }
    Game* game = Game::PeekInstance();
    if (game) {
        // The notice carries a counted reference, so the quest outlives its removal from the
        // registry until the notice has run. Its 1.5 s delay is shorter than the 5 s before the
        // next quest starts.
        notices->Post(new NotifyData<Game, Ref<QuestInstance>>(game, &Game::OnTasksCompleted, self,
                                                               QuestsManager::COMPLETION_NOTICE_DELAY),
                      false);
        game->NotifyQuestsChanged();
    }
    // Awards come after the quest has left the active list and its notices are posted, so code
    // reached from here already sees it as finished.
    awards.Grant();
    StartTutorialStepOnQuest(name);
}

// Load reads these fields in exactly this order and width. A new field needs a higher save version
// and a matching test there, or every following field would be read from the wrong place.
void QuestInstance::Save(engFile& stream) const {
    WriteUInt8(stream, onHold);
    WriteInt32(stream, placeX);
    WriteInt32(stream, placeY);
    WriteUInt8(stream, active);
    WriteUInt8(stream, completed);
    WriteUInt8(stream, viewed);
    WriteUInt8(stream, hasName);
    WriteUInt8(stream, textsLoaded);
    WriteUInt8(stream, requirementsLoaded);
    WriteUInt8(stream, completionShown);
    WriteUInt8(stream, randomAwards);
    const World* world = CurrentWorld;
    WriteUInt32(stream, HashStringBase<32>(world ? world->RecipeName(recipeIndex) : std::string()).hash);
    awards.Save(stream);
    WriteInt32(stream, static_cast<int32_t>(requirements.size()));
    for (const Ref<QuestRequire>& requirement : requirements) {
        const int start = stream.Tell();
        // Reserves the place of the record's end position, which is known only after the state is
        // written. A record starting at 100 with 12 bytes of state ends at 120, and that 120 is
        // then written at 100.
        WriteInt32(stream, 0);
        requirement->WriteTypeId(stream);
        requirement->SaveState(stream);
        const int end = stream.Tell();
        // A stream that cannot tell its place keeps the 0, which no reader
        // accepts as a place to skip to.
        if (start >= 0 && end > start && stream.Seek(start, engFile::SEEK_FROM_START) == start) {
            WriteInt32(stream, end);
            // Returns to the end of the record; without this the next write would land on the type
            // id.
            stream.Seek(end, engFile::SEEK_FROM_START);
        }
    }
    WriteString(stream, name.ToString());
    WriteString(stream, descKey);
    WriteString(stream, file);
    WriteString(stream, titleKey);
    WriteUInt32(stream, techHash);
}

// Reads straight into the members, so a false return leaves the quest partly filled and the caller
// has to discard it.
bool QuestInstance::Load(engFile& stream) {
    if (!ReadUInt8(stream, &onHold) || !ReadInt32(stream, &placeX) || !ReadInt32(stream, &placeY) ||
        !ReadUInt8(stream, &active) || !ReadUInt8(stream, &completed) || !ReadUInt8(stream, &viewed))
        return false;
    // Saves up to version 121 lack these fields, and the quest keeps its defaults: texts counted
    // as loaded, requirements as not loaded, and no recipe.
    if (SaveVersion > 121) {
        if (!ReadUInt8(stream, &hasName) || !ReadUInt8(stream, &textsLoaded) ||
            !ReadUInt8(stream, &requirementsLoaded) || !ReadUInt8(stream, &completionShown) ||
            !ReadUInt8(stream, &randomAwards))
            return false;
        int32_t recipe = -1;
        if (!ReadInt32(stream, &recipe)) return false;
        // The same four bytes changed meaning: a version 147 save holds the recipe's index, a
        // version 148 save the hash of its name, which has to be looked up in the current world.
        if (SaveVersion < 148) {
            recipeIndex = recipe;
        } else {
            const World* world = CurrentWorld;
            recipeIndex = world ? world->FindRecipeIndexByHash(static_cast<uint32_t>(recipe)) : -1;
        }
    }
    if (!awards.Load(stream)) return false;
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, kRequireHeadBytes)) return false;
    requirements.clear();
    const int size = stream.GetSize();
    for (int32_t i = 0; i < count; ++i) {
        int32_t end = 0;
        if (!ReadInt32(stream, &end)) return false;
        // The end lies after its own head and inside the stream: an end
        // behind would read the same records again.
        const int here = stream.Tell();
        if (here < 0 || end <= here || end > size) return false;
        uint32_t typeId = 0;
        if (!ReadUInt32(stream, &typeId)) return false;
        Ref<QuestRequire> requirement(CreateRequire(typeId));
        if (!requirement) {
            // The stored end lets a requirement of unknown kind be skipped without knowing its
            // size; the quest then loads with fewer requirements than the count says.
            if (stream.Seek(end, engFile::SEEK_FROM_START) != end) return false;
            continue;
        }
        // Kept even when its state reads short. The stream goes on from the
        // stored end in every case: a state that read more or fewer bytes
        // than were written would have the next record read from its middle.
        requirement->LoadState(stream);
        if (stream.Tell() != end && stream.Seek(end, engFile::SEEK_FROM_START) != end) return false;
        requirements.push_back(requirement);
    }
    std::string text;
    if (!ReadString(stream, text)) return false;
    name = HashStringBase<32>(text);
    if (!ReadString(stream, descKey) || !ReadString(stream, file) || !ReadString(stream, titleKey)) return false;
    if (SaveVersion >= 159 && !ReadUInt32(stream, &techHash)) return false;
    // The shown texts are not in the save, so they are rebuilt from the keys in the language of
    // this session.
    FormatText();
    return true;
}

// ---- The new-quest notice -------------------------------------------------------------

NewQuestEvent::NewQuestEvent() : InfoEvent(INFO_EVENT_TASK_NEW, vec2<int>(0, 0)) {
    validTime = InfoEvent::NEVER_EXPIRES;
}

void NewQuestEvent::OnOpened() {
    // Posting leaves the opening of the diary to the notice manager, outside the handling of this
    // event.
    NotifyManager::Instance()->Post(new DiaryNotice(), true);
    // IsActive returns this flag, so the notice counts as done once opened, although its valid
    // time never runs out by itself.
    unread = false;
    age = validTime;
}

// The panel lists one new-quest notice whatever quest it was for.
bool NewQuestEvent::SameAs(const InfoEvent& other) const {
    (void)other;
    return true;
}

// ---- The registry ---------------------------------------------------------------------

QuestsManager::QuestsManager() : document(new engXml()) {
    document->LoadFile(QUESTS_FILE);
    if (!document->root.IsValid()) return;
    for (engXmlNode quest = document->root.FirstChildElement("quest"); quest.IsValid();
         quest = quest.NextSiblingElement("quest")) {
        // These names let Load recognise saved quests that the quest file no longer contains. If
        // the file cannot be read the list stays empty.
        std::string text;
        quest.GetAttribute("name", text);
        fileQuestNames.emplace_back(text);
    }
}

QuestsManager::~QuestsManager() = default;

// Appends to the list without clearing it, so a second call without ClearLists in between would
// list every quest twice.
void QuestsManager::CreateQuests() {
    if (!document || !document->root.IsValid()) return;
    for (engXmlNode element = document->root.FirstChildElement("quest"); element.IsValid();
         element = element.NextSiblingElement("quest")) {
        Ref<QuestInstance> quest(new QuestInstance());
        quest->textsLoaded = 0;
        quest->LoadXml(element, true);
        quests.push_back(quest);
    }
}

// The list owns the quest and the returned pointer is borrowed. The quest keeps textsLoaded at 1,
// so LoadQuestTexts leaves alone whatever texts the caller gives it.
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

void QuestsManager::LoadQuestTexts(QuestInstance* quest) {
    if (!quest || quest->textsLoaded || !document || !document->root.IsValid()) return;
    const std::string wanted = quest->name.ToString();
    for (engXmlNode element = document->root.FirstChildElement("quest"); element.IsValid();
         element = element.NextSiblingElement("quest")) {
        std::string text;
        element.GetAttribute("name", text);
        if (!StringEqualsExact(text, wanted)) continue;
        // The first element of that name wins. When none matches, textsLoaded stays 0 and the next
        // call searches again.
        quest->LoadXml(element, false);
        return;
    }
}

void QuestsManager::ActivateQuest(QuestInstance* quest) {
    // Guards against a second list entry and a second draw of awards. Completed and held quests
    // are not tested here, so callers have to filter them.
    if (!quest || quest->active) return;
    Ref<QuestInstance> held(quest);
    LoadQuestTexts(quest);
    quest->active = 1;
    // The draw happens once, on activation, and the result is saved with the quest, so loading a
    // game does not change the awards.
    if (quest->randomAwards) quest->awards.FillRandom();
    activeQuests.push_back(held);
    if (EventsManager* events = EventsManager::PeekInstance()) events->AddEvent(new NewQuestEvent());
    if (Game* game = Game::PeekInstance()) game->NotifyQuestsChanged();
    LoadTutorialSteps();
    StartTutorialStep(FindTutorialStep(HashStringBase<32>("first_task")));
}

void QuestsManager::ActivateQuestByName(const HashStringBase<32>& name) {
    for (const Ref<QuestInstance>& quest : quests) {
        // Among quests of equal name the first one still waiting is taken. A quest on hold can be
        // started this way, while StartNextQuest and ActivateQuestsByTech pass over those.
        if (!quest || quest->name.hash != name.hash || quest->completed || quest->active) continue;
        ActivateQuest(quest.Get());
        return;
    }
}

void QuestsManager::ActivateQuestsByTech(uint32_t techHash) {
    // By index: an activation may reach code that adds quests.
    for (size_t i = 0; i < quests.size(); ++i) {
        Ref<QuestInstance> quest = quests[i];
        if (quest && quest->techHash == techHash && !quest->completed && !quest->active && !quest->onHold &&
            quest->requirementsLoaded)
            ActivateQuest(quest.Get());
    }
}

void QuestsManager::StartNextQuest() {
    if (LevelConfig::Instance()->IsTechTreeMode()) return;
    int running = 0;
    // Only quests with loaded requirements use up the limit of two. One such quest beside three
    // made by CreateQuest counts as one, so another may still start.
    for (const Ref<QuestInstance>& quest : activeQuests)
        if (quest && quest->requirementsLoaded && quest->active && !quest->completed) ++running;
    if (running >= 2) return;
    for (size_t i = 0; i < quests.size(); ++i) {
        QuestInstance* quest = quests[i].Get();
        if (!quest || quest->completed || quest->active || quest->onHold || !quest->hasName ||
            !quest->requirementsLoaded)
            continue;
        ActivateQuest(quest);
        // One quest per call, the first waiting one in list order; the next start needs another
        // call, such as the one Complete posts.
        return;
    }
}

void QuestsManager::RemoveShownCompleted() {
    cleanupTimer = 1.0f;
    // Only the registry's reference goes. Complete has already taken the quest off the active
    // list, and a holder elsewhere keeps the object alive.
    quests.erase(std::remove_if(quests.begin(), quests.end(),
                                [](const Ref<QuestInstance>& quest) {
                                    return quest && quest->completed && quest->completionShown;
                                }),
                 quests.end());
}

void QuestsManager::ClearLists() {
    // The parsed document and its list of names stay, so CreateQuests or Load can fill the lists
    // again.
    activeQuests.clear();
    furtherQuests.clear();
    quests.clear();
}

void QuestsManager::RelocalizeAll() {
    for (const Ref<QuestInstance>& quest : quests)
        if (quest) quest->FormatText();
}

void QuestsManager::OnGameEvent(int kind, const std::vector<TaggedValue>& arguments) {
    // By index, each quest held: a completion grants awards and starts
    // tutorial steps, which may report further events or add quests.
    for (size_t i = 0; i < quests.size(); ++i) {
        Ref<QuestInstance> quest = quests[i];
        if (!quest || quest->completed || quest->onHold) continue;
        if (quest->active) {
            // Stays true unless a requirement refuses, so an active quest without requirements
            // completes on the next event of whatever kind.
            bool finished = true;
            for (size_t r = 0; r < quest->requirements.size(); ++r) {
                Ref<QuestRequire> requirement = quest->requirements[r];
                if (!requirement || requirement->IsDone()) continue;
                // The loop goes on after an unmet requirement, because each open one must see the
                // event to count it. With one met and one still open, the quest stays active.
                if (!requirement->OnEvent(kind, arguments)) finished = false;
            }
            if (!finished) continue;
            const bool placed = kind == QUEST_EVENT_DIG || kind == QUEST_EVENT_BUILD ||
                                kind == QUEST_EVENT_HOUSE_ACTIVATE || kind == QUEST_EVENT_HOUSE_AREA ||
                                kind == QUEST_EVENT_FIND_HIDDEN;
            std::pair<int, int> cell;
            // For these kinds the second argument is tried as the cell. If it is missing or is no
            // cell, the place keeps its former value.
            if (placed && arguments.size() > 1 && arguments[1].ToCell(cell)) {
                quest->placeX = cell.first;
                quest->placeY = cell.second;
            }
            quest->Complete();
        } else if (quest->activateOnProcess) {
            for (size_t r = 0; r < quest->requirements.size(); ++r) {
                Ref<QuestRequire> requirement = quest->requirements[r];
                if (!requirement) continue;
                // A waiting quest already counts progress here, and the first sign of it activates
                // the quest. Completion is left to a later event, since only the active branch
                // calls Complete.
                requirement->OnEvent(kind, arguments);
                if (requirement->IsDone() || requirement->currentCount > 0) {
                    ActivateQuest(quest.Get());
                    break;
                }
            }
        }
    }
}

// Pass a real recipe index: -1 would match the first quest that belongs to no recipe.
QuestInstance* QuestsManager::FindQuestOfRecipe(int recipeIndex) const {
    for (const Ref<QuestInstance>& quest : quests)
        if (quest && quest->recipeIndex == recipeIndex) return quest.Get();
    return nullptr;
}

void QuestsManager::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(quests.size()));
    for (const Ref<QuestInstance>& quest : quests) quest->Save(stream);
    // The quests are written first because Load resolves these hashes against the records it has
    // just read.
    WriteInt32(stream, static_cast<int32_t>(activeQuests.size()));
    for (const Ref<QuestInstance>& quest : activeQuests) WriteUInt32(stream, quest->name.hash);
    WriteInt32(stream, static_cast<int32_t>(furtherQuests.size()));
    for (const Ref<QuestInstance>& quest : furtherQuests) WriteUInt32(stream, quest->name.hash);
}

bool QuestsManager::Load(engFile& stream) {
    // Read into lists of their own: a load that fails keeps the registry as
    // it was.
    int32_t count = 0;
    // The 40 bytes are 12 for flags and place, 8 for empty awards, 4 for the requirement count and
    // 4 for each of the four empty strings.
    if (!ReadRecordCount(stream, &count, kMinQuestRecordBytes))
        return RefuseQuests("quest count does not fit the file");
    std::vector<Ref<QuestInstance>> loaded;
    loaded.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Ref<QuestInstance> quest(new QuestInstance());
        if (!quest->Load(stream)) return RefuseQuests("quest record " + std::to_string(i) + " is broken");
        const bool known = std::any_of(fileQuestNames.begin(), fileQuestNames.end(),
                                       [&](const HashStringBase<32>& name) { return name.hash == quest->name.hash; });
        // Drops a quest that has left the quest file, after its whole record was read so that the
        // next one starts in the right place. Quests made by CreateQuest have requirementsLoaded
        // at 0 and stay, though the file never names them.
        if (quest->requirementsLoaded && !known) continue;
        loaded.push_back(quest);
    }
    const auto readNames = [&](std::vector<Ref<QuestInstance>>& out, const char* what) {
        int32_t names = 0;
        if (!ReadRecordCount(stream, &names, kNameHashBytes))
            return RefuseQuests(std::string(what) + " count does not fit the file");
        for (int32_t i = 0; i < names; ++i) {
            uint32_t hash = 0;
            if (!ReadUInt32(stream, &hash)) return RefuseQuests(std::string("short ") + what + " name");
            // A hash without a loaded quest is passed over without failing, which is what happens
            // to the list entries of quests dropped above. For equal names the first record is
            // taken.
            for (const Ref<QuestInstance>& quest : loaded) {
                if (quest->name.hash != hash) continue;
                out.push_back(quest);
                break;
            }
        }
        return true;
    };
    std::vector<Ref<QuestInstance>> active;
    std::vector<Ref<QuestInstance>> further;
    if (!readNames(active, "active quest") || !readNames(further, "further quest")) return false;
    // Nothing can fail from here on, so the three lists change together and activeQuests never
    // refers to quests of the former game.
    quests = std::move(loaded);
    activeQuests = std::move(active);
    furtherQuests = std::move(further);
    return true;
}
