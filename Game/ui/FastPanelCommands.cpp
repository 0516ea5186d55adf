// The panel's command dispatcher and the character panel of the selected
// dwarf: what the player clicks on the HUD, which dwarf the panel shows, its
// name, hearts, food and work, and the orders its check boxes give.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "creatures/AI.h"
#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutText.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "ui/FastPanelParts.h"
#include "ui/SpineLayoutManager.h"
#include "world/World.h"

namespace {

using panelparts::CurrentLevel;
using panelparts::Show;

bool Named(const engLayoutRequest& event, const char* word) { return event.IsFrom(word); }

void LogPlain(const char* line) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, line)); }

void PlaySound(const char* name) {
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName(name, vec2<float>());
}

void Push(const char* key) {
    if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance())
        spines->Play(HashStringBase<32>(key), FastPanelDialog::ANI_PUSH, false, 0.0f);
}

// Workers of the roster that are up and about, in roster order.
std::vector<Worker*> ActiveWorkers() {
    // The list holds plain pointers while the roster holds the references, so it is built anew for
    // each use and not kept.
    std::vector<Worker*> out;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return out;
    for (const Ref<Worker>& w : board->workers)
        if (AIManager::AsActiveDwarf(w.Get())) out.push_back(w.Get());
    return out;
}

void EndDirectControl() {
    if (Game* game = Game::PeekInstance()) game->SelectCreature(nullptr);
}

}  // namespace

// Texts typed by players (sign texts, dwarves' names) are cut to this many
// characters, ".." marking the cut.
static constexpr size_t kShownLetters = 14;

std::wstring FastPanelDialog::ShortText(const std::wstring& text) {
    // Fourteen characters pass unchanged; fifteen become the first fourteen plus the two dots.
    if (text.size() < kShownLetters + 1) return text;
    // Wide text holds whole code points: the cut never splits one.
    return text.substr(0, kShownLetters) + L"..";
}

// A text object takes the words as a literal argument; an object of another kind receives them as
// an ordinary value, and null is ignored.
void FastPanelDialog::SetLiteralText(engLayoutObject* object, const std::wstring& text) {
    if (auto* label = dynamic_cast<engLayoutText*>(object))
        label->SetLiteralArgument(1, text.c_str());
    else if (object)
        object->SendValue(TaggedValue::FromWideString(text), 0);
}

engLayoutObject* FastPanelDialog::FindPanelObject(const char* name) const {
    return layout ? layout->FindObject(name) : nullptr;
}

// ---- The dispatcher
// -------------------------------------------------------------------

int FastPanelDialog::OnButton(const engLayoutRequest& event) {
    // Animation events end here and never reach the commands below. Every path returns 0, so no
    // button gives the dialog a result.
    if (event.IsAction("animevent")) {
        if (Named(event, "black_screen")) Show(FindPanelObject("black_screen"), false);
        return 0;
    }
    if (event.IsClick()) {
        // EventsManager hears of the click before the command runs, and gets a copy of the
        // request.
        if (EventsManager* notices = EventsManager::PeekInstance()) notices->OnPanelClick(engLayoutRequest(event));
        OnClickCommand(event);
        return 0;
    }
    if (event.IsUnclick()) {
        // A release counts only while the pointer is still over the object: pressing a button,
        // sliding off it and letting go gives no order.
        if (event.sender && event.sender->IsHovered()) OnReleaseCommand(event);
        return 0;
    }
    if (event.kind == engLayoutRequest::KIND_VALUE) {
        bool on = false;
        // A value that does not convert to a yes or no is dropped.
        if (event.value.ToBool(on)) OnValueCommand(event, on);
    }
    return 0;
}

// Pressing mostly just plays the button's push animation, and the matching order follows in
// OnReleaseCommand. Calling a dwarf and changing the speed are the exceptions: they act on the
// press itself.
void FastPanelDialog::OnClickCommand(const engLayoutRequest& event) {
    if (Named(event, "call_dwarf")) {
        CallDwarf();
    } else if (Named(event, "change_sp")) {
        ChangeSpeed();
    } else if (Named(event, "minimap_but")) {
        Push("minimap_but");
    } else if (Named(event, "inventory")) {
        Push("inv");
    } else if (Named(event, "characters") || Named(event, "characters1")) {
        Push("equip1");
        Push("equip");
    } else if (Named(event, "rodad_tree")) {
        Push("tech_tree");
    } else if (Named(event, "marks")) {
        Push("marks");
    } else if (Named(event, "diary")) {
        Push("diary");
    }
}

void FastPanelDialog::CallDwarf() {
    Game* game = Game::PeekInstance();
    AIManager* board = AIManager::PeekInstance();
    if (!game || !board || !game->IsBiomeLevel()) return;
    // Dwarves on their way count as well as living ones, so that a call cannot be repeated before
    // the last one has been met.
    const int announced = board->newWorkerCount + board->workersToAdd + board->biomeWorkersLeft;
    const int living = board->CountLivingWorkers();
    // Starts at 1 for this player, since the lobby lists only the others.
    int members = 1;
    if (LobbyInstance* lobbies = LobbyInstance::PeekInstance()) {
        if (const Lobby* lobby = lobbies->GetLobby()) {
            std::vector<LobbyMember> others;
            lobby->GetOtherMembers(others);
            members += static_cast<int>(others.size());
        }
    }
    // Dwarves living and announced must stay below six, each member allows one announced dwarf,
    // somebody must be alive and no earlier call may be open. Alone with four living and none
    // announced, the call passes (4 < 6, 1 - 0 = 1); it sets biomeWorkersLeft to 1, which refuses
    // the next one.
    if (announced + living >= 6 || members - announced < 1 || living <= 0 || board->biomeWorkersLeft != 0) return;
    ++board->biomeWorkersLeft;
    board->respawnTimer = Config::Instance()->respawnworkertimefreq;
    RefreshPopulation();
}

// The names are tested in turn and the first match wins. The mark buttons are the one case told
// apart by their parent instead of their own name.
void FastPanelDialog::OnReleaseCommand(const engLayoutRequest& event) {
    Game* game = Game::PeekInstance();
    if (Named(event, "siege_mode")) {
        ToggleSiege();
    } else if (Named(event, "build_cancel")) {
        CancelCraftOrder(event.sender);
    } else if (Named(event, "close_minimap")) {
        CloseMinimap();
    } else if (Named(event, "inventory")) {
        LogPlain("Showing inventory.");
        if (game) game->ToggleInventoryDialog(true);
    } else if (Named(event, "characters") || Named(event, "characters1")) {
        LogPlain("Showing equip.");
        if (game) game->ToggleCharacterDialog();
    } else if (Named(event, "rodad_tree")) {
        LogPlain("Showing craft tree.");
        if (game) game->OpenTechTreeDialog();
    } else if (Named(event, "diary")) {
        std::vector<int> pages;
        if (game) game->OpenDiaryDialog(pages);
    } else if (Named(event, "money_b")) {
        // Only its hint.
    } else if (Named(event, "marks")) {
        // Opening and closing share one button, and the list starts from its first page either
        // way.
        marksOpen = !marksOpen;
        marksPage = 0;
        ShowMarkList();
    } else if (event.sender && event.sender->GetParent() && event.sender->GetParent()->GetVar() == "mark_buttons") {
        // The button's own name is the number of its mark; atoi gives 0 for a name that does not
        // begin with one.
        JumpToMark(std::atoi(event.sender->GetVar().c_str()));
    } else if (Named(event, "prevm")) {
        if (marksPage > 0) --marksPage;
        ShowMarkList();
    } else if (Named(event, "nextm")) {
        // Together with "prevm" this keeps the page from 0 to the last one. With no pages at all
        // the limit is -1 and the page stays put.
        if (marksPage < marksPageCount - 1) ++marksPage;
        ShowMarkList();
    } else if (Named(event, "menu")) {
        shown = false;
        if (game) game->OpenGameMenuDialog();
    } else if (Named(event, "population")) {
        SelectNearestDwarf();
    } else if (Named(event, "free")) {
        if (freeDwarves.empty()) return;
        // The list is rebuilt without touching the cursor, so the cursor may point past its end.
        // With three free dwarves the clicks visit 0, 1 and 2, then start again at 0.
        if (freeCursor < 0 || freeCursor >= static_cast<int>(freeDwarves.size())) freeCursor = 0;
        // A reference of its own keeps the dwarf for the lines below, whatever the Refresh inside
        // SetSelectedCreature does to the list.
        Ref<AI> dwarf = freeDwarves[static_cast<size_t>(freeCursor)];
        SetSelectedCreature(dwarf.Get());
        if (dwarf) CenterView(dwarf->cell);
        ++freeCursor;
        Refresh();
    } else if (Named(event, "leave")) {
        PlaySound("release");
        EndDirectControl();
        Refresh();
    } else if (Named(event, "showme")) {
        AI* dwarf = selected.Get();
        // The view goes to the path's goal, not to the dwarf, and only while a path with points
        // exists and the dwarf walks or waits for one.
        if (dwarf && dwarf->path && !dwarf->path->points.empty() &&
            (dwarf->IsMoving() || dwarf->state == AIAction::WaitForPath))
            CenterView(dwarf->path->goal);
    } else if (Named(event, "close")) {
        if (!selected) return;
        SetSelectedCreature(nullptr);
        Refresh();
    } else if (Named(event, "next")) {
        if (!selected) return;
        SelectNextDwarf();
        // The new dwarf's work, hearts and food show at once instead of waiting until the work
        // name is next due.
        RefreshWorkName();
    } else if (Named(event, "prev")) {
        if (!selected) return;
        SelectPreviousDwarf();
        RefreshWorkName();
    }
}

void FastPanelDialog::OnValueCommand(const engLayoutRequest& event, bool on) {
    // Handled before the selection is looked at: placing a sign needs no dwarf.
    if (Named(event, "new_sign")) {
        placing = on;
        return;
    }
    Game* game = Game::PeekInstance();
    // With nothing selected, or a creature that is no Worker, the cast gives null and only the
    // slot buttons at the end remain.
    if (auto* worker = dynamic_cast<Worker*>(selected.Get())) {
        if (on && Named(event, "take_control")) {
            Push("control");
            PlaySound("take_control");
            // Clearing the selection drops the panel's reference, so this one keeps the worker
            // alive until the game has taken it over. The selection is reset directly, not through
            // SetSelectedCreature, so smallFlag1 stays as it is.
            Ref<AI> hold = selected;
            selected.Reset();
            if (game) game->SelectCreature(worker);
            Refresh();
            return;
        }
        if (on && Named(event, "go_home")) {
            // A dwarf steered by the player is not sent home. Otherwise the current task is
            // cancelled first, so that the new job does not start on top of it.
            if (!worker->directControl) {
                worker->CancelCurrentTask();
                worker->SetJob(AIAction::GoHome);
                worker->StartJob();
            }
            return;
        }
        if (on && Named(event, "go_rest")) {
            // Only ticking gives the order; clearing this box, "go_home" or "go_eat" matches none
            // of the worker branches.
            worker->RequestSleep(true);
            return;
        }
        if (on && Named(event, "go_eat")) {
            worker->StartEating(true);
            return;
        }
        if (!on && Named(event, "take_control")) {
            // The worker is left without a job and in the Arrive state before control ends, so it
            // does not carry on with an earlier order.
            worker->SetJob(AIAction::None);
            worker->SetState(AIAction::Arrive);
            EndDirectControl();
            return;
        }
    }
    // What is left may be a slot of the "buttons" group; ChooseSlot hears of both ticking and
    // clearing.
    engLayoutObject* parent = event.sender ? event.sender->GetParent() : nullptr;
    if (parent && parent->GetVar() == "buttons") ChooseSlot(event.sender, on);
}

// ---- The selection
// ------------------------------------------------------------------

void FastPanelDialog::SetSelectedCreature(AI* creature) {
    // Choosing the same creature again returns without a Refresh, which is why callers that need
    // one call it themselves.
    if (selected.Get() == creature) return;
    // smallFlag1 is 0 on the selected creature and 1 on the one let go; the old one must be marked
    // before the reference to it is replaced.
    if (selected) selected->smallFlag1 = 1;
    selected = Ref<AI>(creature);
    if (creature) creature->smallFlag1 = 0;
    Refresh();
}

// The selection itself stays; only a second reference is kept for RestoreSelectedCreature.
void FastPanelDialog::StashSelectedCreature() { stashed = selected; }

bool FastPanelDialog::RestoreSelectedCreature() {
    if (!stashed) return false;
    // A dwarf that died while the dialog was open does not come back.
    if (!stashed->IsDead()) selected = stashed;
    stashed.Reset();
    // True means that something had been stashed, not that it was selected again: for a dead dwarf
    // the selection stays as it was. The stash is emptied either way, so a second call returns
    // false.
    return true;
}

void FastPanelDialog::SelectNextDwarf() {
    const std::vector<Worker*> list = ActiveWorkers();
    if (list.empty()) return;
    size_t at = 0;
    if (selected) {
        const auto found = std::find(list.begin(), list.end(), dynamic_cast<Worker*>(selected.Get()));
        // A selected creature that is no longer among the active workers has no neighbour in the
        // list, so nothing changes.
        if (found == list.end()) return;
        at = static_cast<size_t>(found - list.begin());
    }
    // Control ends before the selection moves on, so the player does not go on steering the dwarf
    // left behind.
    EndDirectControl();
    // The remainder wraps round: after index 3 of four comes index 0.
    Worker* next = list[(at + 1) % list.size()];
    SetSelectedCreature(next);
    CenterView(next->cell);
    Refresh();
}

void FastPanelDialog::SelectPreviousDwarf() {
    const std::vector<Worker*> list = ActiveWorkers();
    const auto found = std::find(list.begin(), list.end(), dynamic_cast<Worker*>(selected.Get()));
    if (!selected || found == list.end()) return;
    const size_t at = static_cast<size_t>(found - list.begin());
    // The first is followed by the last. Index 0 needs its own case because the index is unsigned
    // and 0 - 1 would become a huge number.
    Worker* previous = list[at == 0 ? list.size() - 1 : at - 1];
    EndDirectControl();
    SetSelectedCreature(previous);
    CenterView(previous->cell);
    Refresh();
}

void FastPanelDialog::SelectNearestDwarf() {
    World* world = CurrentLevel();
    AIManager* board = AIManager::PeekInstance();
    if (!world || !board) return;
    const vec2<int> centre = world->ViewCenterCell();
    Worker* nearest = nullptr;
    // Distances are squared, so this start value takes in dwarves up to about 316 cells away. On a
    // tie the earlier one in the roster stays.
    int best = 99999;
    for (const Ref<Worker>& w : board->workers) {
        if (!w || w->IsDead() || w->IsInactive()) continue;
        const int distance = w->CellDistanceSq(centre);
        if (distance < best) {
            best = distance;
            nearest = w.Get();
        }
    }
    if (!nearest) return;
    SetSelectedCreature(nearest);
    CenterView(nearest->cell);
    Refresh();
}

void FastPanelDialog::RefreshFreeDwarves() {
    freeDwarves.clear();
    if (AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& w : board->workers)
            if (w && w->state == AIAction::None) freeDwarves.emplace_back(w.Get());
    Game* game = Game::PeekInstance();
    // Biome levels have their own counter and hint, named like the usual ones with "_biome" added.
    const std::string suffix = game && game->IsBiomeLevel() ? "_biome" : "";
    const std::wstring count = std::to_wstring(freeDwarves.size());
    if (engLayoutObject* counter = FindPanelObject(("char_count" + suffix).c_str()))
        counter->SendValue(TaggedValue::FromWideString(count), 1);
    SetHintText("PopHint" + suffix, 2, count);
}

void FastPanelDialog::CenterView(const vec2<int>& cell) {
    World* world = CurrentLevel();
    if (!world) return;
    const float size = static_cast<float>(world->blockSize);
    const float w = static_cast<float>(world->viewportSize.x);
    const float h = static_cast<float>(world->viewportSize.y);
    // A view still gliding would drift off the cell, so its speed is cleared before the position
    // is set.
    world->scrollVelocity = vec2<float>();
    // The scroll is the cell's negative pixel position plus half the view. With blocks of 64 and a
    // view 1280 wide, cell 30 gives -1920 + 640 = -1280, which puts the cell's corner at the
    // middle. The floor rounds the half of an odd size to a whole pixel.
    world->SetScroll(-static_cast<float>(cell.x) * size + std::floor(w / 2.0f + 0.5f),
                     -static_cast<float>(cell.y) * size + std::floor(h / 2.0f + 0.5f));
}

// ---- The character panel
// --------------------------------------------------------------

void FastPanelDialog::RefreshCharacterPanel() {
    Game* game = Game::PeekInstance();
    // Asked of the game and not of the panel: taking control clears the panel's own selection, so
    // "leave" has to be decided in both branches below.
    const bool controlling = game && game->selectedCreature;
    if (AI* dwarf = selected.Get()) {
        workNameDue = true;
        Show(FindPanelObject("target"), true);
        Show(FindPanelObject("char_info"), true);
        Show(FindPanelObject("panel"), false);
        const std::wstring name = TextConverter::Instance()->Utf8ToWide(dwarf->GetName().c_str());
        SetLiteralText(FindPanelObject("char_name"), ShortText(name));
        // A value of -1 differs from any real health or food by more than 0.1, so the next refresh
        // draws the icons for the new dwarf even if its numbers equal the last one's.
        cachedHealth = -1.0f;
        cachedFood = -1.0f;
        Show(FindPanelObject("leave"), controlling);
        return;
    }
    Show(FindPanelObject("char_info"), false);
    Show(FindPanelObject("target"), false);
    Show(FindPanelObject("panel"), true);
    Show(FindPanelObject("leave"), controlling);
}

const char* FastPanelDialog::WorkNameKey(const AI& dwarf) {
    // The job goes before the state: a dwarf with the job Dig shows "Digs" whatever its state.
    // Only jobs without a name of their own fall through to the checks on the state below.
    switch (dwarf.job) {
        case AIAction::Dig:
            return "Digs";
        case AIAction::Build:
            return "DoBuild";
        case AIAction::GoHome:
            return "GoHome";
        case AIAction::ReturnHome:
            return "GoStore";
        case AIAction::GoSleep:
            return "GoSleep";
        case AIAction::GoToResource:
            return "GoResources";
        case AIAction::Escape:
            return "DoEscape";
        case AIAction::Steal:
            return "CollectResources";
        case AIAction::Attack:
            return "AttackEnemy";
        case AIAction::WaitForPath:
            return "CalculatePath";
        case AIAction::Fishing:
            return "Fishing";
        case AIAction::Rodad:
            return "DoWorking";
        default:
            break;
    }
    if (dwarf.state == AIAction::Sleep) return "Sleep";
    if (dwarf.state == AIAction::TimedAction) {
        const auto* worker = dynamic_cast<const Worker*>(&dwarf);
        // Only a Worker carries the kind of a timed action; another creature counts as 0.
        const int kind = worker ? worker->timedActionKind : 0;
        if (kind == TimedActionKind::kLiftWait) return "WaitingElevator";
        if (kind == TimedActionKind::kLiftRide) return "Lifting";
        return "Waiting";
    }
    return "DoNothing";
}

void FastPanelDialog::RefreshWorkName() {
    AI* dwarf = selected.Get();
    if (!dwarf) return;
    // Clears the request made by RefreshCharacterPanel and notes the time of this refresh.
    workNameDue = false;
    workNameTime = GameClock;
    if (engLayoutObject* work = FindPanelObject("char_work"))
        work->SendValue(TaggedValue::FromWideString(LocalizeWide(WorkNameKey(*dwarf))), 0);
    RefreshHearts();
    RefreshFood();
}

void FastPanelDialog::ShowUnits(const char* pattern, float value, float maximum, float fullScale) {
    // A maximum of 0 or less has no unit to count in: no icon shows.
    const float unit = maximum / 3.0f;
    // Each of the three icons stands for a third of the maximum. With 50 of 90 the unit is 30 and
    // e is 1.67: the first icon is full, the second is drawn at 0.67 of its size and the third is
    // hidden.
    const float e = unit > 0.0f ? value / unit : 0.0f;
    const int n = static_cast<int>(std::floor(e));
    const float fraction = e - static_cast<float>(n);
    for (int i = 0; i < 3; ++i) {
        engLayoutObject* icon = FindPanelObject((pattern + std::to_string(i + 1)).c_str());
        if (!icon) continue;
        // A rest of a tenth of a unit or less shows no icon: 62 of 90 is 2.07 units and gives two
        // full ones. A negative value gives a negative n, and none show.
        const bool partial = i == n && fraction > 0.1f;
        const bool show = unit > 0.0f && (i < n || partial);
        Show(icon, show);
        if (!show) continue;
        icon->SetScale(partial ? fullScale * fraction : fullScale);
    }
}

void FastPanelDialog::RefreshHearts() {
    AI* dwarf = selected.Get();
    // The cache holds the value last drawn, not the one last seen, so slow changes add up until
    // they pass 0.1 and are drawn.
    if (!dwarf || std::fabs(dwarf->health - cachedHealth) <= 0.1f) return;
    cachedHealth = dwarf->health;
    ShowUnits("char_h", dwarf->health, dwarf->maxHealth, heartScale);
}

void FastPanelDialog::RefreshFood() {
    AI* dwarf = selected.Get();
    if (!dwarf) return;
    // Satiety is the food the dwarf has, of its "params/satiety" at most.
    if (std::fabs(dwarf->food - cachedFood) <= 0.1f) return;
    // Kept apart from the health cache, so that either row of icons redraws only for its own
    // change.
    cachedFood = dwarf->food;
    ShowUnits("char_f", dwarf->food, static_cast<float>(dwarf->satiety), foodScale);
}

void FastPanelDialog::SyncCharacterPanel() {
    AI* dwarf = selected.Get();
    if (!dwarf || !layout) return;
    if (engLayoutObject* target = FindPanelObject("char_target")) {
        if (engLayoutObject* parent = target->GetParent()) {
            World* world = CurrentLevel();
            // Without a level there is no scroll to apply, and the dwarf's position is used as it
            // is.
            const vec2<float> screen = world ? world->WorldToScreen(dwarf->position) : dwarf->position;
            const Scale* scale = Scale::PeekInstance();
            const float zoom = scale ? scale->GetZoom() : 1.0f;
            const vec2<float> local = target->GetPosition();
            // The parent moves, not the target, so that everything beside the target travels
            // along. Taking off the target's scaled offset brings it onto the dwarf: with the
            // dwarf at 500, an offset of 40 and a zoom of 2, the parent goes to 420.
            parent->SetPosition(screen.x - local.x * zoom, screen.y - local.y * zoom);
        }
    }
    const auto* worker = dynamic_cast<const Worker*>(dwarf);
    // Each box mirrors what the dwarf is really doing. "go_home" covers both ways home, and
    // "go_rest" is ticked from the moment sleep is requested, before the job has changed.
    const struct {
        engLayoutObject* box;
        const char* name;
        bool on;
    } boxes[] = {
        {takeControlBox, "take_control", dwarf->directControl != 0},
        {goEatBox, "go_eat", dwarf->job == AIAction::Eat},
        {goHomeBox, "go_home", dwarf->job == AIAction::GoHome || dwarf->job == AIAction::ReturnHome},
        {goRestBox, "go_rest", dwarf->job == AIAction::GoSleep || (worker && worker->sleepRequested)},
    };
    for (const auto& b : boxes) {
        auto* box = dynamic_cast<engLayoutButton*>(b.box ? b.box : FindPanelObject(b.name));
        // A box that already agrees is left alone, so SetChecked runs only on a real change.
        if (!box || box->IsChecked() == b.on) continue;
        // Left in the queue, the event would reach OnValueCommand as if the player had clicked; a
        // tick on "go_eat" would call StartEating. The queue is walked from its end because
        // removing an entry shifts only those behind it, which have been visited.
        box->SetChecked(b.on);
        // Following the dwarf is no order: the event the box queued goes.
        for (int i = layout->GetEventCount() - 1; i >= 0; --i)
            if (const engLayoutRequest* queued = layout->GetEvent(i); queued && queued->sender == box)
                layout->RemoveEvent(i);
    }
}
