/*
 * Decides when a notice about a dwarf still holds and what opening it does. Need events keep a
 * reference to the dwarf and read its present food, health or swimming flag, so they lapse once
 * the need has passed or the dwarf is inactive. Opening one tests the need again before it renews
 * the bubble. Deaths are matched by cell alone.
 */
#include "dwarves/WorkerEvents.h"

#include "dwarves/Worker.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"

WorkerNeedEvent::WorkerNeedEvent(int kind_, Worker* dwarf)
    : InfoEvent(kind_, dwarf ? dwarf->GetCell() : vec2<int>(0, 0)), worker(dwarf) {}

WorkerNeedEvent::~WorkerNeedEvent() = default;

bool WorkerNeedEvent::Present() const { return worker && !worker->IsInactive(); }

// The cell stored at creation serves only when there is no dwarf to ask.
vec2<int> WorkerNeedEvent::GetCell() const { return worker ? worker->GetCell() : cell; }

bool WorkerNeedEvent::SameAs(const InfoEvent& other) const {
    const auto* same = dynamic_cast<const WorkerNeedEvent*>(&other);
    // The kind counts too, so one dwarf can be hungry and in water as two separate events.
    return same && same->kind == kind && same->worker.Get() == worker.Get();
}

namespace {

// The bubble shows again from its start.
void RenewWish(Worker& dwarf, int kind) {
    Wish* wish = dwarf.wishKinds[kind].Get();
    dwarf.RemoveWish(wish);
    dwarf.AddWish(wish, false, 0, -1);
}

constexpr int WISH_HANGRY = 2;
constexpr int WISH_WANT_SLEEP = 3;
constexpr int WISH_INWATER = 4;

}  // namespace

bool WorkerHungryEvent::IsActive() const { return Present() && worker->food <= 3.0f; }

void WorkerHungryEvent::OnOpened() {
    if (worker && worker->food <= 3.0f) RenewWish(*worker, WISH_HANGRY);
}

bool WorkerLowHealtEvent::IsActive() const { return Present() && worker->health <= 3.0f; }

void WorkerLowHealtEvent::OnOpened() {
    if (!worker) return;
    if (worker->health <= 3.0f) RenewWish(*worker, WISH_WANT_SLEEP);
    Game* game = Game::PeekInstance();
    if (game && game->hud && worker->IsAlive()) game->hud->SetSelectedCreature(worker.Get());
}

bool WorkerInWaterEvent::IsActive() const { return Present() && worker->swimming; }

void WorkerInWaterEvent::OnOpened() {
    if (worker && worker->swimming) RenewWish(*worker, WISH_INWATER);
}

bool DieEvent::SameAs(const InfoEvent& other) const {
    return dynamic_cast<const DieEvent*>(&other) && other.cell == cell;
}
