// The task board's services over the whole roster: counts and queries, the
// beds, the alarms, the timed reactions and the copies of a peer's dwarves.
// Each is one loop over the roster in roster order.
#include <cmath>
#include <limits>

#include "creatures/IEnemyBase.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Skills.h"
#include "dwarves/Worker.h"
#include "framework/core/Delegates.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// All three marks must agree: a dwarf in the Dead state is not alive even while its dead flag is
// still clear.
bool IsAliveDwarf(const Worker& w) { return w.active && !w.dead && w.state != AIAction::Dead; }

Houses* WorldHouses(World* world) { return world ? world->houses.Get() : nullptr; }

bool HoldsBedOn(const Worker& w, const vec2<int>& cell) { return w.bed && w.bed->cell == cell; }

// A dwarf without a bed that remembers one takes the bed at that cell.
void TakeRememberedBed(Worker& w, Houses* houses) {
    // A default-made cell means that no bed is remembered. The memory is cleared only once an item
    // is found there, so a failed search can be tried again later.
    if (w.bed || w.rememberedBedCell == vec2<int>() || !houses) return;
    if (HouseItem* item = houses->FindItemAt(w.rememberedBedCell)) {
        w.bed = AIManager::ReserveBed(item);
        w.rememberedBedCell = vec2<int>();
    }
}

void GiveBed(Worker& w, HouseItem* item) {
    w.bed = AIManager::ReserveBed(item);
    w.rememberedBedCell = vec2<int>();
}

}  // namespace

// --- Counts and queries --------------------------------------------------

int AIManager::CountLivingWorkers() const {
    int count = 0;
    for (const Ref<Worker>& w : workers)
        if (w && IsAliveDwarf(*w)) ++count;
    return count;
}

// Besides the living, this counts active fallen dwarves whose soulPhase is anything but 0, 3 or 4,
// so the result is never below CountLivingWorkers for the same roster.
int AIManager::CountClanWorkers() const {
    int count = 0;
    for (const Ref<Worker>& w : workers) {
        if (!w || !w->active) continue;
        const int soul = w->soulPhase;
        if (IsAliveDwarf(*w) || (soul != 0 && soul != 3 && soul != 4)) ++count;
    }
    return count;
}

int AIManager::CountAttackersOf(const IEnemyBase* target) const {
    int count = 0;
    for (const Ref<Worker>& w : workers)
        if (w && !w->IsInactive() && w->target.Get() == target) ++count;
    return count;
}

// Tells how many nearby dwarves stand closer to their own targets than w stands to its own. The
// others may be after different targets; a dwarf without a target gets 0.
int AIManager::CountCloserAttackers(Worker* w) const {
    if (!w || !w->target) return 0;
    const float own = (w->position - w->target->GetPosition()).LengthSquared();
    int count = 0;
    for (const Ref<Worker>& other : workers) {
        if (!other || other.Get() == w || !other->target) continue;
        // Lengths are compared squared throughout: 3600 is a reach of 60 in position units, not in
        // cells.
        if ((other->position - w->position).LengthSquared() > 3600.0f) continue;
        if ((other->position - other->target->GetPosition()).LengthSquared() < own) ++count;
    }
    return count;
}

Worker* AIManager::NearestIdleWorker(const Worker* w) const {
    if (!w) return nullptr;
    Worker* best = nullptr;
    // The starting value is also the reach, as a squared distance in cells: an offset of (5, 4)
    // gives 41 and qualifies, while (5, 5) gives 50 and does not. On a tie the earlier dwarf in
    // the roster stays.
    int bestDistance = 50;
    for (const Ref<Worker>& other : workers) {
        if (!other || other.Get() == w || other->directControl || other->state != AIAction::None) continue;
        const int d = (other->cell - w->cell).LengthSquared();
        if (d < bestDistance) {
            best = other.Get();
            bestDistance = d;
        }
    }
    return best;
}

bool AIManager::IsAnyOtherHungry(const Worker* w) const {
    for (const Ref<Worker>& other : workers)
        if (other && other.Get() != w && other->food < 3.0f) return true;
    return false;
}

const SkillType* AIManager::RandomSkillType() const {
    std::vector<SkillType>& types = SkillTypes();
    // An empty table must leave here, since the upper bound below would be -1.
    if (types.empty()) return nullptr;
    return &types[static_cast<size_t>(RandomRange(0, static_cast<int>(types.size()) - 1))];
}

// --- Beds --------------------------------------------------------------------

Ref<BedReservation> AIManager::ReserveBed(HouseItem* item) {
    if (!item) return nullptr;
    Ref<BedReservation> reservation(new BedReservation());
    reservation->cell = item->cell;
    reservation->bed = item;
    // This is a copy of the house's state at this moment; RelinkBeds and RelinkBedsOfHouse renew
    // it after the houses change.
    reservation->houseValid = item->house && item->house->valid ? 1 : 0;
    reservation->healRate = item->house ? item->house->comfortRate : 0.0f;
    return reservation;
}

// Walks the valid houses in order and returns a reservation for the first bed that nobody holds or
// sleeps on. Nothing is recorded on a dwarf for it here, so until the caller stores the
// reservation a second call can find the same bed.
Ref<BedReservation> AIManager::FindFreeBed() {
    Houses* houses = WorldHouses(world);
    if (!houses) return nullptr;
    for (const Ref<House>& house : houses->houses) {
        if (!house || !house->valid) continue;
        for (const Ref<HouseItem>& item : house->bedItems) {
            if (!item) continue;
            bool taken = false;
            for (const Ref<Worker>& w : workers) {
                if (!w) continue;
                // Remembered beds are claimed before the test below, so a dwarf whose old bed is
                // there again keeps it instead of losing it to the one now searching.
                TakeRememberedBed(*w, houses);
                // The second test covers a dwarf asleep on the bed's cell without holding a
                // reservation for it.
                if ((w->bed && w->bed->bed.Get() == item.Get()) ||
                    (w->state == AIAction::Sleep && w->cell == item->cell)) {
                    taken = true;
                    break;
                }
            }
            if (!taken) return ReserveBed(item.Get());
        }
    }
    return nullptr;
}

// A holder whose job is GoSleep does not count against the bed, so true does not mean that nobody
// has reserved it.
bool AIManager::IsBedFree(const vec2<int>& cell) const {
    for (const Ref<Worker>& w : workers)
        if (w && HoldsBedOn(*w, cell) && w->job != AIAction::GoSleep) return false;
    return true;
}

// Links each held reservation to the item now found at its cell. When none is found the
// reservation stays, with a null bed and houseValid at 0, so its cell can be linked again by a
// later call.
void AIManager::RelinkBeds() {
    Houses* houses = WorldHouses(world);
    for (const Ref<Worker>& w : workers) {
        if (!w || !w->bed) continue;
        HouseItem* item = houses ? houses->FindItemAt(w->bed->cell) : nullptr;
        w->bed->bed = item;
        w->bed->houseValid = item && item->house && item->house->valid ? 1 : 0;
    }
}

// Serves only dwarves without a bed. If two remember the same cell, the first in the roster gets
// the bed and the other keeps its memory.
void AIManager::AssignRememberedBeds(House* house) {
    if (!house || !house->valid) return;
    for (const Ref<HouseItem>& item : house->bedItems) {
        if (!item) continue;
        for (const Ref<Worker>& w : workers)
            if (w && !w->bed && w->rememberedBedCell == item->cell) {
                GiveBed(*w, item.Get());
                break;
            }
    }
}

// For each bed, the first dwarf in the roster that either holds its cell or, having no bed,
// remembers it is linked, and the search for that bed ends there.
void AIManager::RelinkBedsOfHouse(House* house) {
    if (!house || !house->valid) return;
    for (const Ref<HouseItem>& item : house->bedItems) {
        if (!item) continue;
        for (const Ref<Worker>& w : workers) {
            if (!w) continue;
            if (HoldsBedOn(*w, item->cell)) {
                w->bed->bed = item.Get();
                // An invalid house has already been turned away at the top, so this can be set
                // outright.
                w->bed->houseValid = 1;
                break;
            }
            if (!w->bed && w->rememberedBedCell == item->cell) {
                GiveBed(*w, item.Get());
                break;
            }
        }
    }
}

void AIManager::OnBedRemoved(const vec2<int>& cell) {
    for (int i = 0; i < workers.Size(); ++i) {
        // The local reference holds the dwarf through the calls below, and the index is checked
        // against the current size on each turn.
        Ref<Worker> w = workers[i];
        if (!w || !HoldsBedOn(*w, cell)) continue;
        // The reservation goes first, so the dwarf no longer holds the lost bed when StopSleeping
        // runs.
        w->bed = nullptr;
        if (w->state == AIAction::Sleep) w->StopSleeping(true);
    }
}

// --- Actions -----------------------------------------------------------------

void AIManager::ResetWorkersNear(const vec2<int>& cell) {
    for (int i = 0; i < workers.Size(); ++i) {
        Ref<Worker> w = workers[i];
        if (!w) continue;
        switch (w->job) {
            case AIAction::ReturnHome:
            case AIAction::Steal:
            case AIAction::Dig:
            case AIAction::Build:
            case AIAction::GoSleep:
            case AIAction::Roam:
            case AIAction::Attack:
                // The reach is ten cells with the edge included: an offset of (6, 8) gives 36 + 64
                // = 100 and still resets the dwarf.
                if ((w->cell - cell).LengthSquared() <= 100) w->Reset();
                break;
            default:
                break;
        }
    }
}

void AIManager::ForgetTargets() {
    for (const Ref<Worker>& w : workers)
        if (w) w->memory.clear();
}

// Removes at most one dwarf per call, the one with the lowest deathNumber above 0. The end
// iterator stands for none found yet, so it is tested before first is dereferenced and again
// before the erase.
void AIManager::RemoveFirstDead() {
    auto first = workers.end();
    for (auto it = workers.begin(); it != workers.end(); ++it)
        if (*it && (*it)->deathNumber > 0 && (first == workers.end() || (*it)->deathNumber < (*first)->deathNumber))
            first = it;
    if (first != workers.end()) workers.erase(first);
}

void AIManager::ClearAllWork() {
    // A copy: cancelling may touch the roster's counts.
    const std::vector<Ref<Worker>> roster(workers.begin(), workers.end());
    for (const Ref<Worker>& w : roster)
        if (w) w->CancelCurrentTask();
    // The list is emptied after the dwarves have cancelled, so an order that cancelling puts back
    // on it goes too.
    orders.clear();
    pathsByWorker.PurgeFinished();
    pathsByOrder.PurgeFinished();
}

// Turns the dwarves within radius cells of the source against the enemy. The source itself,
// dwarves under direct control, inactive ones and those to whom the enemy is no enemy are passed
// over.
void AIManager::AlarmDwarves(Worker* source, IEnemyBase* enemy, float radius) {
    if (!source || !enemy) return;
    const float limit = radius * radius;
    for (int i = 0; i < workers.Size(); ++i) {
        Ref<Worker> w = workers[i];
        if (!w || w.Get() == source || w->directControl || w->IsInactive() || !w->IsEnemy(enemy)) continue;
        // Against an enemy of these kinds only a dwarf in the None state answers; the others carry
        // on with what they do.
        if (w->state != AIAction::None && enemy->IsKindAny({0x4000, 0xC09})) continue;
        if (w->job == AIAction::Attack || w->job == AIAction::Eat || w->job == AIAction::GoSleep) continue;
        if (static_cast<float>((w->cell - source->cell).LengthSquared()) > limit) continue;
        // The target is set before the return to idle, so it is already in place when the dwarf
        // next chooses what to do.
        w->target = enemy;
        w->ReturnToIdle();
    }
}

// A narrower alarm than AlarmDwarves: it takes only dwarves in the None or FollowOther state whose
// idleTime has reached 3.0, and looks at neither their job nor the enemy's kind.
void AIManager::AlarmIdleDwarves(Worker* source, IEnemyBase* enemy, float radius) {
    if (!source || !enemy) return;
    const float limit = radius * radius;
    for (int i = 0; i < workers.Size(); ++i) {
        Ref<Worker> w = workers[i];
        if (!w || w.Get() == source || w->directControl || w->IsInactive() || !w->IsEnemy(enemy)) continue;
        if (w->state != AIAction::None && w->state != AIAction::FollowOther) continue;
        if (w->idleTime < 3.0f) continue;
        if (static_cast<float>((w->cell - source->cell).LengthSquared()) > limit) continue;
        w->target = enemy;
        w->ReturnToIdle();
    }
}

void AIManager::StartReaction(Worker* w, int reactionState) {
    if (!w) return;
    // Both are saved before SetState below replaces the state, since the old one could not be read
    // afterwards.
    w->resumeState = w->state;
    w->resumeJob = w->job;
    // The generator's word over 2^32, so that the length stays below 8 s.
    const double u = static_cast<double>(GlobalRandom.Next()) / 4294967296.0;
    // The length runs from 3 s upward: u = 0.5 gives 5.5 s. A u just under 1 can round to 1.0 as a
    // float and give exactly 8, which the next line moves to the nearest float below.
    float length = 3.0f + 5.0f * static_cast<float>(u);
    if (length >= 8.0f) length = std::nextafter(8.0f, 0.0f);
    w->TimerDelegateContainer::timers.push_back(
        new TimerDelegate(length, nullptr, new Container<Worker, void (Worker::*)()>(w, &Worker::EndReaction)));
    w->SetState(reactionState);
}

void AIManager::WaveReaction() {
    for (int i = 0; i < workers.Size(); ++i) {
        Worker* w = workers[i].Get();
        // A falling dwarf is left out, as the reaction would replace its Fall state.
        if (w && !w->IsInactive() && w->state != AIAction::Fall) StartReaction(w, AIAction::WaveAlert);
    }
}

void AIManager::WelcomeReaction(Worker* newcomer) {
    (void)newcomer;
    for (int i = 0; i < workers.Size(); ++i) {
        Worker* w = workers[i].Get();
        if (w && w->state == AIAction::None && !w->IsInactive() && w->state != AIAction::Fall)
            StartReaction(w, AIAction::WaveAlertAlt);
    }
}

// Makes the local copy of a peer's dwarf. The owner must be the sender itself, so one peer cannot
// announce a dwarf for another. The result is null on a refusal or without a world.
Worker* AIManager::AddRemoteWorker(int32_t red, int32_t green, int32_t blue, int32_t ownerKey, int32_t sender) {
    const auto inRange = [](int part) { return part >= 0 && part <= 255; };
    if (ownerKey != sender || !inRange(red) || !inRange(green) || !inRange(blue)) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_WARNING,
                            "network: a dwarf announced for another player or with a colour outside 0..255 "
                            "is refused"));
        return nullptr;
    }
    if (!world) return nullptr;
    engXmlNode description = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("worker"));
    Ref<Worker> w = new Worker(world, true, "worker");
    w->remote = 1;
    // Worker has its own member named remote besides the one in BaseIdentifierItem, so the base's
    // must be named in full and both are set.
    w->BaseIdentifierItem::remote = true;
    w->ownerKey = ownerKey;
    w->playerColor = TBaseColor3<int>(red, green, blue);
    // Without a valid description the copy keeps the values its constructor gave it.
    if (description.IsValid()) w->LoadParams(description);
    // The copy is put in remoteWorkers, a list apart from the workers that the loops above walk.
    // That list's reference also keeps the returned raw pointer alive.
    remoteWorkers.push_back(w);
    w->SetCell(0, 0);
    return w.Get();
}
