/*
 * Shows quests, met creatures and notes as a book. Input changes `tab` and `spread`, and Refresh
 * then rebuilds the visible page from those two. Refresh fills the task or bestiary list when it
 * is empty, falls back to the notes when it stays empty, and calls the tab's page method before
 * ShowPageHeaders, which needs the spread and page counts to be settled. Quest pictures are
 * gathered in questImages while a task page is filled, and the layout's draw listener finds them
 * through an index stored on the icon object. The bestiary readers are free functions that work on
 * their arguments alone.
 */
#include "ui/DiaryDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "IEngine.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/core/iqArray.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/OnlineAchievements.h"
#include "quests/QuestsManager.h"
#include "quests/TutorialSteps.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/ProfileAccess.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyA = 65;
// Subtracted from each task's height before two are matched to the page.
constexpr float kTaskOverlap = 20.0f;
// The kind of event that ShowTasksPage takes out of the EventsManager once the tasks are on view.
constexpr int kTaskNewNotice = 7;
// Upper limit of events dropped after code releases two tab buttons, one for each button.
constexpr int kUnpressedEchoes = 2;

// A running game decides; without one the level configuration does, and with neither the answer is
// false.
bool IsBiome() {
    if (const Game* game = Game::PeekInstance()) return game->IsBiomeLevel();
    const LevelConfig* level = LevelConfig::PeekInstance();
    return level && level->isBiome;
}

// Points at the profile's own list, so EnableAllBestiary changes the profile through it. Null when
// no accessor is installed, which callers have to check.
std::vector<int32_t>* MetCreatures() {
    return g_ProfileAccess.metCreatures ? g_ProfileAccess.metCreatures() : nullptr;
}

// A null object is ignored, so callers can pass the result of a lookup directly. The index picks
// one of several values of an object: the page headers use 0 for the page number and 1 for the
// total.
void SetValue(engLayoutObject* object, const std::string& text, int index = 0) {
    if (object) object->SendValue(TaggedValue::FromString(text), index);
}

void SetVisible(engLayoutObject* object, bool visible) {
    if (object) object->SetFlag(engLayoutObject::FLAG_VISIBLE, visible);
}

bool IsVisible(const engLayoutObject* object) { return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE); }

// Goes in as a value request, which can make the button queue an event of its own. OnButton drops
// such echoes by count, ShowPageHeaders by clearing the queue.
void SetPressed(engLayoutObject* object, bool pressed) {
    if (object) object->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(pressed));
}

HashStringBase<32> KindName(const std::string& name) { return HashStringBase<32>(name); }

void StartStep(const char* name) { StartTutorialStep(FindTutorialStep(HashStringBase<32>(name))); }

void MarkDone(const char* name) { MarkTutorialStepDone(HashStringBase<32>(name)); }

void AddLogLine(const std::string& text, int category) {
    Messager::Instance()->AddMessage(-1, text, category);
}

}  // namespace

// ---- Bestiary readers -----------------------------------------------------------------

int BestiaryDanger(const std::string& word) {
    // The result is also a child index: ShowBestiaryPage leaves visible the child of "hostility"
    // with this number, so the values must keep to the order of those children.
    if (word == "harmless") return 0;
    if (word == "nodanger") return 1;
    if (word == "danger") return 2;
    if (word == "verydanger") return 3;
    return 2;
}

// Because empty fields are dropped, later ones move up: "a;;b" gives the name "b" and no
// description. A kind that occurs again replaces the earlier texts.
void ParseBestiaryLocaleLine(const std::string& line, BestiaryTexts& table) {
    std::vector<std::string> fields;
    SplitStringSkipEmpty(line, ';', fields, 3);
    if (fields.size() < 2) return;
    BestiaryText& text = table[KindName(fields[0])];
    text.name = fields[1];
    // Assigned even when the line has two fields, so a repeated kind does not keep the description
    // of its earlier line.
    text.description = fields.size() > 2 ? fields[2] : std::string();
}

void ParseBestiaryLocale(const std::string& text, BestiaryTexts& table) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            ParseBestiaryLocaleLine(line, table);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // The last line may lack a line feed, so what is left is parsed here. After a final line feed
    // this is an empty line, which is ignored for having too few fields.
    ParseBestiaryLocaleLine(line, table);
}

std::vector<BestiaryEntry> ReadBestiaryCatalogue(const engXml& document, const BestiaryTexts& table) {
    std::vector<BestiaryEntry> catalogue;
    if (!document.root.IsValid()) return catalogue;
    for (engXmlNode node = document.root.FirstChildElement("beast"); node.IsValid(); node = node.NextSiblingElement()) {
        BestiaryEntry entry;
        std::string value;
        if (node.GetAttribute("creature", value)) entry.creature = KindName(value);
        std::string file;
        node.GetAttribute("file", file);
        entry.picture = file;
        std::string hostility;
        node.GetAttribute("hostility", hostility);
        entry.danger = BestiaryDanger(hostility);
        // A creature without texts stays in the catalogue with an empty name and description, so
        // the catalogue's size does not depend on the locale table.
        auto text = table.find(entry.creature);
        if (text != table.end()) {
            entry.name = text->second.name;
            entry.description = text->second.description;
        }
        catalogue.push_back(entry);
    }
    return catalogue;
}

// Met hashes that the catalogue does not know are skipped. With a catalogue of A, B, C and a met
// list of C, X, A the result is C, A.
std::vector<BestiaryEntry> OrderByMet(const std::vector<BestiaryEntry>& catalogue, const std::vector<int32_t>& met) {
    std::vector<BestiaryEntry> shown;
    for (int32_t hash : met) {
        auto found = std::find_if(catalogue.begin(), catalogue.end(), [hash](const BestiaryEntry& e) {
            return static_cast<int32_t>(e.creature.hash) == hash;
        });
        if (found != catalogue.end()) shown.push_back(*found);
    }
    return shown;
}

// ---- Drawing of the quest pictures -------------------------------------------------------

bool DiaryDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    // This is the result on every path, so drawing a picture or skipping it makes no difference to
    // what the layout is told.
    const bool visible = object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    // The loader renames repeated names, so the var counts as well.
    if (before || !object || !owner) return visible;
    if (StringCompareNoCase(object->GetName(), "ico") != 0 && StringCompareNoCase(object->GetVar(), "ico") != 0)
        return visible;
    int index = -1;
    // ShowTask stores the index on the quest's icon. The award icons share the var "ico" but get
    // no index there, and an index beyond the current pictures is dropped by the range check.
    if (!object->GetProperties().Get(QUEST_IMAGE_PROPERTY).ToInt(index)) return visible;
    if (index < 0 || index >= static_cast<int>(owner->questImages.size())) return visible;
    MaskSprite* sprite = owner->questImages[static_cast<size_t>(index)].sprite.Get();
    if (!sprite) return visible;
    const vec2<int> size = sprite->GetSize();
    const float fit = owner->questImages[static_cast<size_t>(index)].fitSize;
    // Larger pictures are shrunk, smaller ones are not enlarged: with a fit of 50, a 100 by 40
    // picture is fitted and a 40 by 30 one is drawn at scale 1.
    if (static_cast<float>(std::max(size.x, size.y)) > fit)
        sprite->FitToSize(fit, false);
    else
        sprite->SetScale(1.0f);
    // The object's own colour with its alpha once: the draw colour would
    // have the alpha in every channel already while the book fades.
    TBaseColor<int> colour = *object->GetColor();
    // A colour alpha of 200 on an object at alpha 0.5 gives 100.
    colour.a = std::clamp(static_cast<int>(static_cast<float>(colour.a) * object->GetAlpha()), 0, 255);
    sprite->SetColor(colour);
    sprite->SetPosition(object->GetWorldPosition());
    sprite->Draw(false);
    return visible;
}

// ---- Life ---------------------------------------------------------------------------------

DiaryDialog::DiaryDialog(int firstTab) : Dialog(true, "mess_diary"), tab(firstTab), openAtEnd(firstTab == BESTIARY) {
    if (!layout) return;
    // The listener keeps a plain pointer to this dialog and reads questImages through it, so the
    // layout must not draw with it once the dialog is gone.
    layout->SetListener(new ItemDrawListener(this));
    const GameSettings* settings = GameSettings::PeekInstance();
    if (settings && settings->UsesPhoneLayouts()) layout->SetScale(0.9f);
}

DiaryDialog::~DiaryDialog() = default;

void DiaryDialog::Open() {
    Dialog::Open();
    if (layout) {
        // Marker k turns to spread k - 1: it is labelled with the spread's number.
        if (engLayoutObject* marks = layout->FindObject("pages"))
            for (int k = 1; k < marks->GetChildCount(); ++k)
                if (engLayoutObject* mark = marks->GetChild(k)) SetValue(mark->FindByVar("label"), std::to_string(k));
    }
    // Comes after Dialog::Open and the marker labels; it picks the first tab that has something to
    // show.
    Refresh();
    StartStep("diary_open");
}

int DiaryDialog::Hide() {
    StartStep("diary_close");
    // Closing marks these steps done whether or not their tabs were opened.
    for (const char* step : {"beastiary", "beastiary_open", "notes_open"}) MarkDone(step);
    return Dialog::Hide();
}

// ---- Input ------------------------------------------------------------------------------

int DiaryDialog::OnButton(const engLayoutRequest& event) {
    // Returns 0 on every path; page turns and tab changes take effect through Refresh.
    if (!layout) return 0;
    if (event.IsClick() && event.IsFrom("next")) {
        // spreadCount belongs to the tab shown last by Refresh, so the limit fits the visible tab.
        // At the last spread the click neither redraws nor plays the sound.
        if (spread < spreadCount - 1) {
            ++spread;
            Refresh();
            Sounds::Instance()->Play(Sounds::Instance()->GetSound("page_turn"), vec2<float>(0.0f, 0.0f));
        }
        return 0;
    }
    if (event.IsClick() && event.IsFrom("prev")) {
        if (spread >= 1) {
            --spread;
            Refresh();
            Sounds::Instance()->Play(Sounds::Instance()->GetSound("page_turn"), vec2<float>(0.0f, 0.0f));
        }
        return 0;
    }
    bool on = false;
    // From here on just value events that carry a truth value count. The tab branches also need it
    // to be true, so a button being released does not switch tabs.
    if (event.kind != engLayoutRequest::KIND_VALUE || !event.value.ToBool(on)) return 0;
    if (on && event.IsFrom("sw_task")) {
        spread = 0;
        tab = TASKS;
        Refresh();
    } else if (on && event.IsFrom("sw_beastiary")) {
        spread = 0;
        SetPressed(layout->FindObject("sw_task"), false);
        SetPressed(layout->FindObject("sw_notes"), false);
        // Releasing the two other tabs may have queued events. At most two are taken from the
        // front of the queue, and fewer when it runs empty.
        for (int i = 0; i < kUnpressedEchoes && layout->GetEventCount() > 0; ++i) layout->RemoveEvent(0);
        tab = BESTIARY;
        Refresh();
        // An empty bestiary gives way to the notes, and so does its step.
        StartStep(tab == BESTIARY ? "beastiary_open" : "notes_open");
        MarkDone("beastiary");
    } else if (on && event.IsFrom("sw_notes")) {
        // Biome levels start the notes at spread 6, the seventh. ShowNotesPage pulls this back
        // when the layout has fewer.
        spread = IsBiome() ? BIOME_NOTES_SPREAD : 0;
        SetPressed(layout->FindObject("sw_task"), false);
        SetPressed(layout->FindObject("sw_beastiary"), false);
        for (int i = 0; i < kUnpressedEchoes && layout->GetEventCount() > 0; ++i) layout->RemoveEvent(0);
        tab = NOTES;
        Refresh();
        StartStep("notes_open");
    } else if (event.sender && event.sender->GetParent() && event.sender->GetParent()->GetName() == "pages") {
        // The child index is one above the spread: the marker at index 3 opens spread 2, matching
        // the labels set in Open.
        spread = event.sender->GetIndexInParent() - 1;
        Refresh();
    }
    return 0;
}

bool DiaryDialog::OnInput(int kind, int x, int y) {
    // Tested before inputActive, so a press outside the book asks to close it even while the
    // dialog's input is inactive.
    if (kind == IEngine::MOUSE_LEFT_DOWN && layout) {
        engLayoutObject* area = layout->FindObject("hittest");
        const vec2<int> point(x, y);
        if (area && !area->HitTestDeep(point)) {
            RequestClose();
            // A press on the game panel is reported as not handled, although it closes the book as
            // well.
            return !PointOnGamePanel(point);
        }
    }
    if (!inputActive) return false;
    return Dialog::OnInput(kind, x, y);
}

void DiaryDialog::OnKey(int key, bool down) {
    if (!inputActive) return;
    // The layout hears both press and release; the shortcuts below act on the press alone.
    if (layout) layout->Key(key, down);
    if (!down) return;
    // Enter and Escape set the hash of "ok" or "cancel" as the dialog's result.
    if (key == kKeyEnter) result = static_cast<int>(HashStringBase<32>("ok").hash);
    if (key == kKeyEscape) result = static_cast<int>(HashStringBase<32>("cancel").hash);
    const bool ctrl = engInput::Instance()->control != 0;
    if (DeveloperMode && ctrl && key == kKeyA && tab == BESTIARY) EnableAllBestiary();
}

// ---- Tabs ---------------------------------------------------------------------------------

void DiaryDialog::Refresh() {
    if (!layout) return;
    // Each empty tab passes on to the notes, which are never empty, so this
    // ends after two rounds at most.
    for (int round = 0; round < 3; ++round) {
        if (tab == TASKS) {
            // Built just when empty, because BuildTaskList sets spread to 0: building on every
            // page turn would throw the reader back to the first spread. The other tabs clear the
            // list, so returning to the tasks reads the active quests afresh.
            if (taskList.empty()) BuildTaskList();
            if (!taskList.empty()) {
                ShowTasksPage();
                ShowPageHeaders();
                return;
            }
            // A tab without content loses its button too, so it cannot be chosen again from the
            // book.
            SetVisible(layout->FindObject("sw_task"), false);
            tab = NOTES;
            if (IsBiome()) spread = BIOME_NOTES_SPREAD;
            continue;
        }
        if (tab == BESTIARY) {
            taskList.clear();
            // Loaded entries are kept while the dialog lives. An empty result is not remembered,
            // so the files are read again on the next visit.
            if (bestiaryEntries.empty()) LoadBestiary();
            if (!bestiaryEntries.empty()) {
                ShowBestiaryPage();
                ShowPageHeaders();
                return;
            }
            SetVisible(layout->FindObject("sw_beastiary"), false);
            tab = NOTES;
            if (IsBiome()) spread = BIOME_NOTES_SPREAD;
            continue;
        }
        taskList.clear();
        ShowNotesPage();
        ShowPageHeaders();
        return;
    }
}

// Uses layout unchecked; Refresh tests it before calling the page methods that lead here.
void DiaryDialog::SetTabs(int shown) {
    SetPressed(layout->FindObject("sw_task"), shown == TASKS);
    SetPressed(layout->FindObject("sw_beastiary"), shown == BESTIARY);
    SetPressed(layout->FindObject("sw_notes"), shown == NOTES);
    SetVisible(layout->FindObject("tab_tasks"), shown == TASKS);
    SetVisible(layout->FindObject("tab_beastiary"), shown == BESTIARY);
    SetVisible(layout->FindObject("tab_notes"), shown == NOTES);
}

// Needs the final spread and spreadCount, so page methods call it after setting both. With a
// single spread both buttons are hidden.
void DiaryDialog::ShowTurnButtons() {
    SetVisible(layout->FindObject("prev"), spread > 0);
    SetVisible(layout->FindObject("next"), spread < spreadCount - 1);
}

void DiaryDialog::ShowPageHeaders() {
    if (!layout) return;
    engLayoutObject* left = layout->FindObject("pageh1");
    SetValue(left, std::to_string(2 * spread + 1), 0);
    SetValue(left, std::to_string(pageCount), 1);
    engLayoutObject* right = layout->FindObject("pageh2");
    // Spread 2 holds pages 5 and 6. With 5 pages in all, 5 < 6 hides the right header.
    if (pageCount < 2 * spread + 2) {
        SetVisible(right, false);
    } else {
        SetVisible(right, true);
        SetValue(right, std::to_string(2 * spread + 2), 0);
        SetValue(right, std::to_string(pageCount), 1);
    }
    // Filling the page can queue events, among them answers of the tab buttons set by SetTabs.
    // Left in the queue, they could reach OnButton as a tab choice and reset the spread.
    layout->ClearEvents();
    layout->Update(0.0f);
}

// ---- Tasks --------------------------------------------------------------------------------

void DiaryDialog::BuildTaskList() {
    taskList.clear();
    if (QuestsManager* quests = QuestsManager::PeekInstance()) {
        const std::vector<Ref<QuestInstance>>& active = quests->activeQuests;
        // Walks the active quests from the back. The limit counts the quests kept, not the null or
        // completed ones passed over.
        for (auto it = active.rbegin(); it != active.rend() && static_cast<int>(taskList.size()) < MAX_TASKS; ++it)
            if (*it && !(*it)->completed) taskList.push_back(*it);
    }
    FlowTasks();
    // The new flow may have fewer spreads than the old one, so an earlier position would have no
    // meaning.
    spread = 0;
}

void DiaryDialog::FlowTasks() {
    // Measures the tasks in the real slots. Slots 0 and 2 head the left and right page and take
    // the next task unconditionally; slots 1 and 3 sit below and keep theirs when both heights
    // together stay under the page's room. Each entry of taskLayout lists the slots one spread
    // uses, which ShowTasksPage follows later.
    const int count = static_cast<int>(taskList.size());
    engLayoutObject* pageSize = layout ? layout->FindObject("page_size") : nullptr;
    taskLayout.clear();
    if (!pageSize) {
        // Without a page to measure, each spread counts as four tasks: 5 tasks give (5 - 1) / 4 +
        // 1 = 2 spreads. taskLayout stays empty, which tells ShowTasksPage to use the same fixed
        // count.
        spreadCount = count == 0 ? 1 : (count - 1) / TASK_SLOTS + 1;
        // Left unset, the headers would show a count from another tab.
        pageCount = 2 * spreadCount;
        return;
    }
    const float room = pageSize->GetSize().y;
    engLayoutObject* slots[TASK_SLOTS] = {};
    for (int s = 0; s < TASK_SLOTS; ++s) slots[s] = layout->FindObject("task" + std::to_string(s + 1));
    pageCount = 0;
    int t = 0;
    // Runs once even without tasks, so the flow has at least one spread.
    do {
        const int started = t;
        std::vector<int32_t> list;
        float h = 0.0f;
        for (int s = 0; s < TASK_SLOTS; ++s) {
            engLayoutObject* slot = slots[s];
            if (!slot) continue;
            if (t >= count) {
                SetVisible(slot, false);
            } else {
                if (s == 0 || s == 2) {
                    list.push_back(s);
                    ++pageCount;
                }
                SetVisible(slot, true);
                // Just the description is filled in for measuring; ShowTask sets the remaining
                // texts when the page is shown.
                SetValue(slot->FindByVar("desc"), taskList[static_cast<size_t>(t)]->descText);
                ++t;
            }
            // Only the slot's own tree needs to settle: a whole layout update per
            // slot made long lists slow.
            slot->Update(0.0f);
            if (IsVisible(slot)) h += slot->GetSize().y - kTaskOverlap;
            if (s == 1 || s == 3) {
                if (!IsVisible(slot)) {
                    h = 0.0f;
                } else if (room > h) {
                    list.push_back(s);
                    h = 0.0f;
                } else {
                    h = 0.0f;
                    // Hands the task back, so the next top slot takes it. After slot 3 this also
                    // keeps the loop going for another spread.
                    --t;
                }
            }
        }
        taskLayout.push_back(list);
        // A layout without top slots could place nothing: the flow ends there.
        if (t == started) break;
    } while (t < count);
    spreadCount = static_cast<int>(taskLayout.size());
}

void DiaryDialog::ShowTask(engLayoutObject* slot, QuestInstance& quest) {
    SetVisible(slot, true);
    if (engLayoutObject* ico = slot->FindByVar("ico")) {
        SetValue(ico, "");
        // The picture is appended first, so its index is the new size less one. The draw listener
        // relies on that pairing.
        questImages.push_back({CreateMaskSprite(quest.file, ""), QUEST_IMAGE_SIZE});
        ico->GetProperties().Set(QUEST_IMAGE_PROPERTY, TaggedValue(static_cast<int>(questImages.size()) - 1));
    }
    SetValue(slot->FindByVar("name"), quest.titleText);
    SetValue(slot->FindByVar("desc"), quest.descText);
    // Read before viewed is set below, so the mark appears the first time a quest is shown and is
    // gone the next time.
    SetVisible(slot->FindByVar("new"), !quest.viewed);
    if (!quest.completed) quest.viewed = 1;
    // Progress comes from the first requirement alone: 3 of 10 reads "3/10", and a required count
    // of 1 leaves the text blank.
    const QuestRequire* first = quest.requirements.empty() ? nullptr : quest.requirements.front().Get();
    if (first && first->GetRequiredCount() > 1)
        SetValue(slot->FindByVar("count"),
                 std::to_string(first->currentCount) + "/" + std::to_string(first->GetRequiredCount()));
    else
        SetValue(slot->FindByVar("count"), "");
    engLayoutObject* awards = slot->FindByVar("awards");
    if (!awards) return;
    SetVisible(awards, true);
    SetValue(awards->FindByVar("exp"), FormatThousands(quest.awards.experience));
    const char* names[2] = {"a1", "a2"};
    for (size_t k = 0; k < 2; ++k) {
        engLayoutObject* award = awards->FindByVar(names[k]);
        if (!award) continue;
        const bool has = k < quest.awards.resources.size();
        SetVisible(award, has);
        if (!has) continue;
        const auto& [resource, amount] = quest.awards.resources[k];
        // Without a world or with an invalid index the type is null: the icon gets no file, but
        // the amount is still written.
        const ResourceType* type = CurrentWorld && IsValidTypeIndex(CurrentWorld->resources, resource)
                                       ? &CurrentWorld->resources[static_cast<size_t>(resource)]
                                       : nullptr;
        if (engLayoutObject* icon = award->FindByVar("ico")) {
            SetValue(icon, type ? type->file : std::string());
            float scale = 1.0f;
            if (type && type->mainImage) {
                const vec2<int> size = type->mainImage->GetSize();
                const int side = std::max(size.x, size.y);
                // Fits the longer side into 50: a 200 by 100 image gets the scale 0.25, while one
                // of 50 or less stays at 1.
                if (side > 50) scale = 50.0f / static_cast<float>(side);
            }
            icon->SetScale(scale);
        }
        SetValue(award->FindByVar("c"), std::to_string(amount));
    }
}

void DiaryDialog::ShowTasksPage() {
    if (EventsManager* events = EventsManager::PeekInstance()) {
        events->RemoveKind(kTaskNewNotice);
        events->Update(0.0f);
    }
    SetTabs(TASKS);
    // Index of the first task on this spread, the sum of the slots used by the spreads before it.
    // If spread 0 uses three slots, spread 1 starts at task 3.
    size_t next = 0;
    if (taskLayout.empty()) {
        next = static_cast<size_t>(TASK_SLOTS) * static_cast<size_t>(std::max(0, spread));
    } else {
        for (int k = 0; k < spread && k < static_cast<int>(taskLayout.size()); ++k) next += taskLayout[static_cast<size_t>(k)].size();
    }
    // Must precede ShowTask, whose indices start again from 0 for each page.
    questImages.clear();
    const std::vector<int32_t>* list =
        !taskLayout.empty() && spread >= 0 && spread < static_cast<int>(taskLayout.size())
            ? &taskLayout[static_cast<size_t>(spread)]
            : nullptr;
    engLayoutObject* slots[TASK_SLOTS] = {};
    for (int s = 0; s < TASK_SLOTS; ++s) {
        engLayoutObject* slot = layout->FindObject("task" + std::to_string(s + 1));
        slots[s] = slot;
        if (!slot) continue;
        const bool inSpread = taskLayout.empty() || (list && std::find(list->begin(), list->end(), s) != list->end());
        if (inSpread && next < taskList.size() && taskList[next]) {
            ShowTask(slot, *taskList[next]);
            ++next;
        } else {
            SetVisible(slot, false);
        }
    }
    // The heights read below depend on the texts just set, so the layout has to settle first.
    layout->Update(0.0f);
    layout->Update(0.0f);
    if (engLayoutObject* pageSize = layout->FindObject("page_size")) {
        // Positions are centres. A page centred at 300 and 400 high starts at 100; a first slot
        // 120 high is then centred at 160, and the slot under it starts at 220.
        const float top = pageSize->GetPosition().y - pageSize->GetSize().y * 0.5f;
        float y = top;
        for (int s = 0; s < TASK_SLOTS; ++s) {
            // Slot 2 begins the right page, so stacking starts again from the top.
            if (s == 2) y = top;
            engLayoutObject* slot = slots[s];
            if (!IsVisible(slot)) continue;
            const float h = slot->GetSize().y;
            slot->SetPosition(slot->GetPosition().x, y + h * 0.5f);
            y += h;
        }
    }
    ShowTurnButtons();
    layout->Update(0.0f);
}

// ---- Notes --------------------------------------------------------------------------------

void DiaryDialog::ShowNotesPage() {
    SetTabs(NOTES);
    engLayoutObject* notes = layout->FindObject("tab_notes");
    // Each child of "tab_notes" is one spread. Without that object the count is 0, and the loop
    // below does not touch the null pointer.
    spreadCount = notes ? notes->GetChildCount() : 0;
    // The spread asked for may not exist: spread 6 with 4 children becomes 3.
    if (spread > spreadCount - 1) spread = std::max(0, spreadCount - 1);
    pageCount = 2 * spreadCount;
    for (int i = 0; i < spreadCount; ++i) SetVisible(notes->GetChild(i), i == spread);
    ShowTurnButtons();
}

// ---- Bestiary -----------------------------------------------------------------------------

void DiaryDialog::LoadBestiary() {
    bestiaryEntries.clear();
    bestiaryTexts.clear();
    {
        // The texts come first, because ReadBestiaryCatalogue copies them into the entries. If the
        // file does not open, loading goes on with empty names.
        engTextFile file(BESTIARY_LOCALE_FILE, engFile::MODE_MEMORY);
        if (file.IsOpen()) {
            std::string line;
            while (!file.IsEof()) {
                file.ReadLine(line, -1);
                ParseBestiaryLocaleLine(line, bestiaryTexts);
            }
        }
    }
    engXml document;
    if (!document.LoadFile(BESTIARY_FILE) || !document.root.IsValid()) {
        std::string text = "Error loading xml: %1 corrupt.";
        FormatArg(text, "data\\beastiary.xml");
        AddLogLine(text, 2);
        // The entries stay empty here, which makes Refresh move on to the notes.
        return;
    }
    const std::vector<BestiaryEntry> catalogue = ReadBestiaryCatalogue(document, bestiaryTexts);
    static const std::vector<int32_t> kNone;
    const std::vector<int32_t>* met = MetCreatures();
    bestiaryEntries = OrderByMet(catalogue, met ? *met : kNone);
    // An empty catalogue counts as seen whole too.
    if (bestiaryEntries.size() == catalogue.size())
        OnlineAchievements::Unlock(ACHIEVEMENT_ALL_BESTIARY, OnlineAchievements::IDENTIFIERS[ACHIEVEMENT_ALL_BESTIARY],
                                 false);
}

void DiaryDialog::ShowBestiaryPage() {
    const int count = static_cast<int>(bestiaryEntries.size());
    // Two creatures a spread: 5 give (5 - 1) / 2 + 1 = 3 spreads but 5 pages, so the last
    // right-hand page is empty and its header hidden.
    spreadCount = (count - 1) / 2 + 1;
    pageCount = count;
    // Works once, for a diary opened on the bestiary, and shows the end of the met list. It has to
    // come before the entries are picked by spread.
    if (openAtEnd) {
        openAtEnd = false;
        spread = spreadCount - 1;
    }
    SetTabs(BESTIARY);
    for (int k = 0; k < 2; ++k) {
        engLayoutObject* beast = layout->FindObject("beast" + std::to_string(k + 1));
        if (!beast) continue;
        const int i = 2 * spread + k;
        if (i < 0 || i >= count) {
            SetVisible(beast, false);
            continue;
        }
        const BestiaryEntry& entry = bestiaryEntries[static_cast<size_t>(i)];
        SetVisible(beast, true);
        SetValue(beast->FindByVar("preview"), entry.picture);
        SetValue(beast->FindByVar("name"), entry.name);
        SetValue(beast->FindByVar("desc"), entry.description);
        if (engLayoutObject* rating = beast->FindByVar("hostility"))
            for (int c = 0; c < rating->GetChildCount(); ++c) SetVisible(rating->GetChild(c), c == entry.danger);
    }
    layout->ClearEvents();
    layout->Update(0.0f);
    layout->Update(0.0f);
    ShowTurnButtons();
}

void DiaryDialog::EnableAllBestiary() {
    AddLogLine("enable all beastiaries", 16);
    std::vector<int32_t>* met = MetCreatures();
    XmlLoader* loader = XmlLoader::PeekInstance();
    if (met && loader && loader->creatures.root.IsValid()) {
        for (engXmlNode node = loader->creatures.root.FirstChildElement("creature"); node.IsValid();
             node = node.NextSiblingElement("creature")) {
            std::string name;
            node.GetAttribute("name", name);
            const int32_t hash = static_cast<int32_t>(KindName(name).hash);
            // Hashes already met keep their place and new ones follow in definition order, so the
            // reading order of the known creatures is unchanged.
            if (std::find(met->begin(), met->end(), hash) == met->end()) met->push_back(hash);
        }
    }
    // Called directly because Refresh loads just when the entries are empty.
    LoadBestiary();
    Refresh();
}
