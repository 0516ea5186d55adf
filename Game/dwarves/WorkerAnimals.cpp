// The jobs a dwarf does on a creature that asked for it: shearing an animal,
// picking one up to carry it, and releasing a captive; and putting down what
// the dwarf carries.
#include <vector>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "fauna/Sheep.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/Random.h"
#include "framework/media/IAnimation.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Both durations are seconds of work: they are loaded into workTimer on arrival and counted down
// by dt.
constexpr float SHEAR_SECONDS = 20.0f;
constexpr float RELEASE_SECONDS = 10.0f;
// The captive dwarf of the elf camps.
constexpr int KIND_CAPTIVE_DWARF = 1062;

// Zero stands for no animal, which is why the jobs below clear their ids to 0. The result is also
// null when the manager does not exist, the id finds nothing, or the target is not a Creature, so
// callers must test it.
Creature* FindCreature(int32_t identifier) {
    if (identifier == 0) return nullptr;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    return enemies ? dynamic_cast<Creature*>(enemies->FindTarget(static_cast<uint32_t>(identifier))) : nullptr;
}

// The creature asks again only on its own timer.
void ResetRequest(IEnemyBase& creature) {
    creature.requestTimer = creature.requestTimerStart;
    creature.ClearMark();
}

// The kind has to match as well as the mark: a creature marked for catching does not count as
// asking to be shorn.
bool HasRequest(IEnemyBase& creature, int kind) { return creature.marked && creature.markKind == kind; }

// Drops the order from the board and lets it go.
void DropOrder(Worker& w) {
    // The order comes off the board while currentOrder still points to it; the reference is
    // released even when there is no board.
    AIManager* board = AIManager::PeekInstance();
    if (board && w.currentOrder) board->RemoveTask(w.currentOrder.Get());
    w.currentOrder.Reset();
}

// An arrival that started no work gives the order up and forgets the
// animal it named.
void GiveUpUnless(Worker& w, int32_t working, int32_t& animal) {
    // The arrival branches change the state only on success, so a state other than the working one
    // covers every failure: not at the goal, creature gone, moved away or no longer asking. The
    // animal reference is whichever field the calling job uses, animalWorkValue or carriedAnimal.
    if (w.state == working) return;
    DropOrder(w);
    animal = 0;
    w.CancelCurrentTask();
}

}  // namespace

// Runs in two phases told apart by state. Stopped handles the arrival and either starts the work
// or gives up; Rodad counts the timer down and then hands out the yield.
void Worker::DoHaircutTask(float dt) {
    if (state == AIAction::Stopped) {
        if (!currentOrder || !currentOrder->active) {
            CancelCurrentTask();
            return;
        }
        if (IsAtGoal()) {
            animalWorkValue = currentOrder->requestId;
            if (Creature* animal = FindCreature(animalWorkValue)) {
                if (animal->GetCell() == cell && HasRequest(*animal, MARK_SHEAR) && animal->IsReadyToShear()) {
                    workTimer = workTotal = SHEAR_SECONDS;
                    // An animal with nothing to shear is not shorn.
                    if (!animal->cutDrops.empty()) {
                        currentOrder->param1 = animal->cutDrops.front().type;
                        SetState(AIAction::Rodad);
                        StopWorkSound();
                        if (Sounds* sounds = Sounds::PeekInstance())
                            workSound = sounds->PlayByName("haircut", position);
                    }
                } else {
                    ResetRequest(*animal);
                }
            }
        }
        GiveUpUnless(*this, AIAction::Rodad, animalWorkValue);
        return;
    }
    if (state != AIAction::Rodad) return;
    // With dt at 0.5, the 20 seconds take 40 calls; the call that brings the timer to exactly 0
    // already finishes the job.
    workTimer -= dt;
    if (workTimer > 0.0f) return;
    // The animal is looked up again by id because it may have gone during the work. In that case
    // nothing is dropped, but the cleanup below still frees the dwarf.
    if (auto* sheep = dynamic_cast<Sheep*>(FindCreature(animalWorkValue))) {
        sheep->Shear(GameClock);
        ResetRequest(*sheep);
        for (const ResourceDrop& drop : sheep->cutDrops) {
            // Each drop gets its own random roll, so one shearing may yield several kinds or none.
            // The roll is drawn before world is tested.
            if (!drop.Passes(GlobalRandom.Next()) || !world) continue;
            std::vector<DynamicEntity*> spawned;
            world->SpawnResource(spawned, drop.type, drop.count, position.x, position.y, 0);
        }
    }
    StopWorkSound();
    DropOrder(*this);
    animalWorkValue = 0;
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

// There is no work timer here: the pickup takes as long as the current animation. carriedAnimal
// outlives the order, and DropCarried uses it to put the creature down.
void Worker::DoCarryAnimalTask(float dt) {
    (void)dt;
    if (state == AIAction::Stopped) {
        if (!currentOrder || !currentOrder->active) {
            CancelCurrentTask();
            return;
        }
        if (IsAtGoal()) {
            if (Creature* animal = FindCreature(currentOrder->requestId)) {
                if (animal->GetCell() == cell && HasRequest(*animal, MARK_CATCH)) {
                    carriedAnimal = currentOrder->requestId;
                    animal->carriedOff = 1;
                    // Not drawn while in the bag.
                    animal->SetColor(TBaseColor<int>(255, 255, 255, 0));
                    SetState(AIAction::Catch);
                } else {
                    ResetRequest(*animal);
                }
            }
        }
        GiveUpUnless(*this, AIAction::Catch, carriedAnimal);
        return;
    }
    if (state != AIAction::Catch) return;
    IAnimation* current = AnimationAt(animationIndex);
    // The currentOrder test makes this happen once; later calls in the Catch state find no order
    // and do nothing.
    if (current && current->IsFinished() && currentOrder) DropOrder(*this);
}

void Worker::DoReleaseTask(float dt) {
    if (state == AIAction::Stopped) {
        if (!currentOrder || !currentOrder->active) {
            CancelCurrentTask();
            return;
        }
        if (IsAtGoal()) {
            animalWorkValue = currentOrder->requestId;
            if (Creature* captive = FindCreature(animalWorkValue)) {
                // The request is tested before the cell, so a captive that no longer asks is not
                // followed.
                if (!HasRequest(*captive, MARK_RELEASE)) {
                    ResetRequest(*captive);
                } else if (captive->GetCell() != cell) {
                    // The captive moved: the order follows it and the dwarf walks again.
                    const vec2<int> at = captive->GetCell();
                    // The order and the taken task both get the new cell, say (7, 5) instead of
                    // (5, 5), so that they agree on the goal. The early return matters:
                    // GiveUpUnless would see a state other than Rodad and remove the order.
                    currentOrder->cell = at;
                    if (taken) taken->target = at;
                    Reset();
                    return;
                } else {
                    workTimer = workTotal = RELEASE_SECONDS;
                    SetState(AIAction::Rodad);
                    if (world) currentOrder->param1 = world->FindResourceIndex(HashStringBase<32>("release_process"));
                }
            }
        }
        GiveUpUnless(*this, AIAction::Rodad, animalWorkValue);
        return;
    }
    if (state != AIAction::Rodad) return;
    workTimer -= dt;
    if (workTimer > 0.0f) return;
    // The reward steps need the captive to still exist; the cleanup after them runs either way.
    if (Creature* captive = FindCreature(animalWorkValue)) {
        ResetRequest(*captive);
        captive->HandleMessage("you_free", EntityMessage::FromInt(ownerKey));
        if (captive->GetKind() == KIND_CAPTIVE_DWARF) OnlineAchievements::IncrementStat(0, "stat_ach_liberator", 1);
    }
    StopWorkSound();
    DropOrder(*this);
    animalWorkValue = 0;
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

void Worker::DropCarried() {
    if (world)
        for (const int32_t resource : carried) {
            std::vector<DynamicEntity*> spawned;
            world->SpawnResource(spawned, resource, 1, position.x, position.y, 0);
        }
    carried.clear();
    if (carriedAnimal == 0) return;
    if (Creature* animal = FindCreature(carriedAnimal)) {
        // Restores the alpha that DoCarryAnimalTask set to 0, making the creature visible again at
        // the dwarf's rawCell.
        animal->SetColor(TBaseColor<int>(255, 255, 255, 255));
        animal->carriedOff = 0;
        animal->SetCell(rawCell.x, rawCell.y);
    }
    // Cleared even if the creature was not found, so a stale id is not looked up on the next drop.
    carriedAnimal = 0;
}
