/*
 * Offers commands for one cell or object in the "extra_action_menu" layout and turns a click into
 * an order for the AIManager, the world, the game or the lobby. The owner adds its entries first,
 * because the first Update writes the labels once and entries added later get none. Each Update
 * then moves the menu to its target, steps the layout and takes one event from its queue; a click
 * on an enabled entry goes to OnCommand. Position ties the parts together: entry 0 is object "1"
 * with text "t1".
 */
#include "session/ActionMenu.h"

#include <cstdlib>

#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"
#include "data/GameSettings.h"
#include "dwarves/AIManager.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

const TBaseColor<int> ENABLED_COLOR(255, 255, 255, 255);
const TBaseColor<int> DISABLED_COLOR(150, 150, 150, 255);

bool IsRemove(int kind) { return kind == ActionMenuEntry::REMOVE_BACK || kind == ActionMenuEntry::REMOVE_FRONT; }
bool IsReplace(int kind) { return kind == ActionMenuEntry::REPLACE_FRONT || kind == ActionMenuEntry::REPLACE_BACK; }

std::string WithArgument(const char* key, const std::string& argument) {
    std::string text = LocalizeUtf8(key);
    // The search goes on behind the inserted text, so an argument that itself contains "%1" is not
    // replaced again and the loop ends.
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + argument.size()))
        text.replace(at, 2, argument);
    return text;
}

}  // namespace

ActionMenu::ActionMenu(const vec2<int>& position_, int mode_) : position(position_), mode(mode_) {
    layout = std::make_unique<engLayout>();
    layout->Load("extra_action_menu");
    layout->LoadAll();
    // Only the player's clicks are read from the queue.
    layout->ClearEvents();
    layout->ShowByVar("hint", false);
    if (GameSettings* settings = GameSettings::PeekInstance(); settings && settings->UsesPhoneLayouts())
        layout->SetScale(1.3f);
}

// Defined here because the header only forward-declares engLayout, and the unique_ptr needs the
// complete type to delete it.
ActionMenu::~ActionMenu() = default;

// Only DIG is kept single; other kinds may repeat. Entries past the fourth are stored and counted,
// but Build gives them no object and Update takes no click for them.
void ActionMenu::AddEntry(const ActionMenuEntry& entry) {
    if (entry.kind == ActionMenuEntry::DIG)
        for (const ActionMenuEntry& e : entries)
            if (e.kind == ActionMenuEntry::DIG) return;
    entries.push_back(entry);
}

// Tells whether entries would read the same without their side. The first named remove or replace
// entry of the shown four is the reference, and a later one of the asked family with the same name
// makes the answer true. With REMOVE_BACK "Stone" and then REPLACE_FRONT "Stone" it is true for
// replace and false for remove. Without a reference the second loop does not run and the answer is
// false.
bool ActionMenu::NeedsSideLabels(bool replace) const {
    const size_t shown = std::min(entries.size(), static_cast<size_t>(SHOWN_ENTRIES));
    size_t reference = shown;
    for (size_t i = 0; i < shown; ++i) {
        if ((IsRemove(entries[i].kind) || IsReplace(entries[i].kind)) && !entries[i].name.empty()) {
            reference = i;
            break;
        }
    }
    for (size_t i = reference + 1; i < shown; ++i) {
        const int kind = entries[i].kind;
        if ((replace ? IsReplace(kind) : IsRemove(kind)) && entries[i].name == entries[reference].name) return true;
    }
    return false;
}

std::string ActionMenu::ComposeLabel(size_t i) const {
    const ActionMenuEntry& entry = entries[i];
    const bool named = !entry.name.empty();
    const std::string& name = entry.name;
    std::string label;
    switch (entry.kind) {
        case ActionMenuEntry::REMOVE:
            label = named ? WithArgument("MRemove", name) : LocalizeUtf8("MRemoveConstruction");
            break;
        case ActionMenuEntry::REMOVE_BACK:
        case ActionMenuEntry::REMOVE_FRONT:
        case ActionMenuEntry::REPLACE_FRONT:
        case ActionMenuEntry::REPLACE_BACK: {
            static const char* const SIDE_KEYS[] = {"MRemoveBack", "MRemoveFront", "MReplaceFront", "MReplaceBack"};
            const bool replace = IsReplace(entry.kind);
            // Maps the kind to its key: 1 and 2 give 0 and 1, 11 and 12 give 2 and 3. The table
            // depends on these enum values.
            const char* side = SIDE_KEYS[replace ? entry.kind - ActionMenuEntry::REPLACE_FRONT + 2 : entry.kind - 1];
            // Without a name the side is always told; with one it appears only when
            // NeedsSideLabels finds a double.
            if (!named)
                label = WithArgument(side, LocalizeUtf8("MConstruction"));
            else
                label = WithArgument(NeedsSideLabels(replace) ? side : (replace ? "MReplace" : "MRemove"), name);
            break;
        }
        case ActionMenuEntry::BUILD:
            label = WithArgument("MBuild", named ? name : LocalizeUtf8("MConstruction"));
            break;
        default: {
            // Indexed by kind, so the order must follow the enum. The empty places belong to kinds
            // 0 to 2 and 10 to 12, which have their own cases above.
            static const char* const KEYS[] = {"",        "",       "",           "MDig",    "MCut",
                                               "MGatherWater", "MFishing", "MUse",  "MSelectWorker", "MEnterShop",
                                               "",        "",       "",           "MCatch",  "MKill",
                                               "MToCut",  "InviteFriend", "ReturnToHome", "MToFree"};
            if (entry.kind >= 0 && entry.kind < static_cast<int>(sizeof(KEYS) / sizeof(KEYS[0])))
                label = LocalizeUtf8(KEYS[entry.kind]);
            break;
        }
    }
    if (!entry.extra.empty()) label += " (" + entry.extra + ")";
    return label;
}

void ActionMenu::Build() {
    built = true;
    for (int i = 1; i <= SHOWN_ENTRIES; ++i) {
        const std::string number = std::to_string(i);
        engLayoutObject* item = layout->FindObject(number);
        const size_t index = static_cast<size_t>(i - 1);
        if (index >= entries.size()) {
            if (item) item->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
            continue;
        }
        if (auto* text = dynamic_cast<engLayoutText*>(layout->FindObject("t" + number)))
            text->SetText(TextConverter::Instance()->Utf8ToWide(ComposeLabel(index).c_str()).c_str());
        if (item) {
            item->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
            item->SetColor(entries[index].enabled ? ENABLED_COLOR : DISABLED_COLOR);
        }
    }
    // Drops what the layout has queued up to now, so a click made before the labels were set picks
    // no entry.
    layout->ClearEvents();
}

// Called again in every Update, so a menu at a cell stays on it while the view moves. The centre
// lies half a block past the cell's corner: with blocks of 32, cell (3, 2) gives the world point
// (112, 80).
void ActionMenu::PlaceTarget() {
    engLayoutObject* target = layout->FindObject("target");
    if (!target) return;
    if (mode == 1 && CurrentWorld) {
        const float b = static_cast<float>(CurrentWorld->blockSize);
        const vec2<float> centre(static_cast<float>(position.x) * b + b / 2.0f,
                                 static_cast<float>(position.y) * b + b / 2.0f);
        target->SetPosition(CurrentWorld->WorldToScreen(centre));
    } else {
        target->SetPosition(vec2<float>(static_cast<float>(position.x), static_cast<float>(position.y)));
    }
}

bool ActionMenu::Update(float dt) {
    if (!built) Build();
    PlaceTarget();
    layout->Update(0.0f);
    layout->Update(dt);
    engLayoutRequest event;
    // One event is taken per call; one that is not a click is used up here and leaves the menu
    // open.
    if (!layout->PopEvent(event) || !event.IsClick()) return false;
    char* end = nullptr;
    const long n = std::strtol(event.name.c_str(), &end, 10);
    // The whole name must be a number with an entry behind it: "2" gives entry 1, while "t2",
    // "2a", "0", or "4" with three entries, leave the menu open.
    if (end == event.name.c_str() || *end != '\0' || n < 1 || n > SHOWN_ENTRIES || n > GetEntryCount()) return false;
    const ActionMenuEntry& entry = entries[static_cast<size_t>(n - 1)];
    if (entry.enabled) OnCommand(entry);
    return true;
}

bool ActionMenu::OnPointer(int kind, int x, int y) { return layout->OnPointer(kind, vec2<int>(x, y)); }

void ActionMenu::Draw() { layout->Draw(); }

void ActionMenu::OnCommand(const ActionMenuEntry& entry) {
    AIManager* board = AIManager::Instance();
    const vec2<int>& cell = position;
    // Choosing a command again cancels its pending order instead.
    switch (entry.kind) {
        case ActionMenuEntry::REMOVE:
        case ActionMenuEntry::REMOVE_BACK:
        case ActionMenuEntry::REMOVE_FRONT:
        case ActionMenuEntry::DIG:
        case ActionMenuEntry::CUT:
        case ActionMenuEntry::GATHER_WATER:
        case ActionMenuEntry::FISHING:
        case ActionMenuEntry::REPLACE_FRONT:
        case ActionMenuEntry::REPLACE_BACK:
            // Only when nothing was removed does the switch below add a new order, so one click
            // never does both. BUILD is not in this list and goes straight to its order.
            if (board->RemoveTasksAt(cell, CharTask::KIND_BUILD)) return;
            break;
        default: break;
    }
    // Only BUILD and the two replace commands use this number; an empty payload gives them -1.
    const int resource = entry.payload.kind == EntityMessage::KIND_EMPTY ? -1 : entry.payload.GetInt(-1);
    switch (entry.kind) {
        case ActionMenuEntry::REMOVE: board->AddRemoveObjectOrder(cell, entry.object.Get()); break;
        case ActionMenuEntry::REMOVE_BACK: board->AddDigBackOrder(cell); break;
        case ActionMenuEntry::REMOVE_FRONT: board->AddDigFrontOrder(cell); break;
        case ActionMenuEntry::DIG: board->AddDigOrder(cell); break;
        case ActionMenuEntry::CUT: board->AddCutTreeOrder(cell); break;
        case ActionMenuEntry::GATHER_WATER: board->AddGatherWaterOrder(cell); break;
        case ActionMenuEntry::FISHING: board->AddFishingOrder(cell); break;
        case ActionMenuEntry::USE:
            if (CurrentWorld) CurrentWorld->UseCell(cell.x, cell.y);
            break;
        case ActionMenuEntry::SELECT_WORKER:
            // A creature that is no AI, or a game without a hud, leads to the entry's object
            // instead.
            if (Game* game = Game::PeekInstance()) {
                // The entry of a dwarf under the pointer names the dwarf itself.
                if (auto* dwarf = dynamic_cast<AI*>(entry.creature.Get()); dwarf && game->hud)
                    game->hud->SetSelectedCreature(dwarf);
                else
                    game->SelectObjectUser(entry.object.Get());
            }
            break;
        case ActionMenuEntry::ENTER_SHOP:
            if (Game* game = Game::PeekInstance()) game->OpenShopDialog();
            break;
        case ActionMenuEntry::BUILD: board->PlaceBuildOrder(resource, cell); break;
        case ActionMenuEntry::REPLACE_FRONT: board->AddReplaceFrontOrder(cell, resource); break;
        case ActionMenuEntry::REPLACE_BACK: board->AddReplaceBackOrder(cell, resource); break;
        // The kill, shear and free marks below work the same way: an entry without a creature
        // passes id 0.
        case ActionMenuEntry::CATCH: board->ToggleCatchMark(entry.creature ? entry.creature->id : 0); break;
        case ActionMenuEntry::KILL: board->ToggleKillMark(entry.creature ? entry.creature->id : 0); break;
        case ActionMenuEntry::TO_CUT: board->ToggleShearMark(entry.creature ? entry.creature->id : 0); break;
        case ActionMenuEntry::INVITE_FRIEND:
            if (Lobby* lobby = LobbyInstance::Instance()->GetLobby()) lobby->InviteFriend();
            break;
        case ActionMenuEntry::RETURN_TO_HOME:
            if (Lobby* lobby = LobbyInstance::Instance()->GetLobby()) lobby->OnSignal("return_to_home");
            break;
        case ActionMenuEntry::TO_FREE: board->ToggleFreeMark(entry.creature ? entry.creature->id : 0); break;
        default: break;
    }
}
