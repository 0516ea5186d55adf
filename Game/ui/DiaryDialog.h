// The player's diary, a book of two facing pages a spread on three tabs:
// the quests in progress, the creatures met (the bestiary) and the fixed
// pages of notes. Tasks flow two a page when both fit the page's room.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"

class MaskSprite;
class QuestInstance;
class engXml;

// One creature of the bestiary as shown.
struct BestiaryEntry {
    HashStringBase<32> creature;
    std::string picture;
    // 0 harmless, 1 no danger, 2 danger, 3 very dangerous.
    int32_t danger = 2;
    std::string name;
    std::string description;
};

struct BestiaryText {
    std::string name;
    std::string description;
};

using BestiaryTexts = std::map<HashStringBase<32>, BestiaryText>;

// The rating of a "hostility" word; any other word gives 2.
int BestiaryDanger(const std::string& word);
// One line of "data/beastiary_locale.csv" into the table: "kind;name;text",
// empty fields dropped; a line of fewer than two fields is ignored.
void ParseBestiaryLocaleLine(const std::string& line, BestiaryTexts& table);
// Every line of the text, split at line feeds, carriage returns dropped.
void ParseBestiaryLocale(const std::string& text, BestiaryTexts& table);
// The "beast" elements of the catalogue with their texts, in file order;
// reading starts at the first "beast" and takes every later sibling.
std::vector<BestiaryEntry> ReadBestiaryCatalogue(const engXml& document, const BestiaryTexts& table);
// The catalogue's entries in the order of the met list; each met hash takes
// the first entry of that creature.
std::vector<BestiaryEntry> OrderByMet(const std::vector<BestiaryEntry>& catalogue, const std::vector<int32_t>& met);

class DiaryDialog : public Dialog {
public:
    enum DiaryPage : int32_t { TASKS = 0, BESTIARY = 1, NOTES = 2 };

    static constexpr int MAX_TASKS = 999;
    static constexpr int TASK_SLOTS = 4;
    // Notes open on this spread in biome levels.
    static constexpr int BIOME_NOTES_SPREAD = 6;
    static constexpr float QUEST_IMAGE_SIZE = 50.0f;
    static constexpr const char* BESTIARY_FILE = "data/beastiary.xml";
    static constexpr const char* BESTIARY_LOCALE_FILE = "data/beastiary_locale.csv";
    static constexpr int ACHIEVEMENT_ALL_BESTIARY = 9;
    // The property of an "ico" object that holds its quest picture's index.
    static constexpr int QUEST_IMAGE_PROPERTY = 1;

    struct QuestImage {
        Ref<MaskSprite> sprite;
        float fitSize = QUEST_IMAGE_SIZE;
    };

    // Draws the quest pictures of the "ico" objects over them.
    class ItemDrawListener : public engLayout::Listener {
    public:
        explicit ItemDrawListener(DiaryDialog* owner_) : owner(owner_) {}
        bool DrawObject(engLayoutObject* object, bool before) override;

        DiaryDialog* owner;
    };

    explicit DiaryDialog(int firstTab);
    ~DiaryDialog() override;

    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    bool OnInput(int kind, int x, int y) override;
    void OnKey(int key, bool down) override;
    int Hide() override;

    // After every change of tab or spread.
    void Refresh();
    // The active quests, newest first, then their flow into spreads.
    void BuildTaskList();
    void FlowTasks();
    void ShowTasksPage();
    void ShowNotesPage();
    void ShowPageHeaders();
    void LoadBestiary();
    void ShowBestiaryPage();
    // Every creature of the creature definitions counted as met.
    void EnableAllBestiary();

    std::vector<QuestImage> questImages;
    BestiaryTexts bestiaryTexts;
    std::vector<BestiaryEntry> bestiaryEntries;
    std::vector<Ref<QuestInstance>> taskList;
    int32_t spread = 0;
    int32_t spreadCount = 0;
    int32_t pageCount = 0;
    std::vector<std::vector<int32_t>> taskLayout;
    int32_t tab = TASKS;
    bool openAtEnd = false;

private:
    void ShowTask(engLayoutObject* slot, QuestInstance& quest);
    void SetTabs(int shown);
    void ShowTurnButtons();
};
