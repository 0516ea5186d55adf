// What the dwarf's other pieces give, in their least form until their own
// work lands; each answer is the one that changes nothing.
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"

// --- Agent and target slots ------------------------------------------
void Worker::UpdateCombat(float dt) { (void)dt; }
void Worker::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    (void)attacker;
    (void)amount;
    (void)damageKind;
}

// --- Update and dispatch ---------------------------------------------
// The job handlers: until their work lands a frame of the job does nothing.
void Worker::DoHaircutTask(float dt) { (void)dt; }
void Worker::DoCarryAnimalTask(float dt) { (void)dt; }
void Worker::DoReleaseTask(float dt) { (void)dt; }
void Worker::DoFishingTask(float dt) { (void)dt; }

// --- Work -------------------------------------------------------------

// --- Equipment --------------------------------------------------------

// --- The dwarf's other pieces ----------------------------------------
void Worker::BroadcastState(int a, int b) {
    (void)a;
    (void)b;
}
void Worker::HandlePathObstacles() {}
void Worker::UpdateRide(float dt) { (void)dt; }
void Worker::SendWeapon() {}
// The flight's result: walk the way found, else stand.
void Worker::OnEscapePath(bool found, PathMaker* maker) {
    if (job != AIAction::Escape) return;
    if (found && maker && maker->container) {
        path = maker->container;
        path->index = 0;
        SetState(AIAction::Walk);
        return;
    }
    SetJob(AIAction::None);
    SetState(AIAction::None);
}
void Worker::DropCarried() {}
void Worker::PutToolAway() {}

// --- Combat pieces of other shares ------------------------------------
// >>> helper A
// <<< helper A
// >>> helper B
// <<< helper B
// >>> helper C
float Worker::GetDefenceFactor() { return 1.0f; }
float Worker::ScaledDefence(float x) { return x * GetDefenceFactor(); }
// <<< helper C
// >>> helper E
// <<< helper E
