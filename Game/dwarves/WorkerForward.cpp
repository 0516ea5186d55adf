// What the dwarf's other pieces give, in their least form until their own
// work lands; each answer is the one that changes nothing.
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"

// --- Agent and target slots ------------------------------------------

// --- Update and dispatch ---------------------------------------------
// The job handlers: until their work lands a frame of the job does nothing.
void Worker::DoHaircutTask(float dt) { (void)dt; }
void Worker::DoCarryAnimalTask(float dt) { (void)dt; }
void Worker::DoReleaseTask(float dt) { (void)dt; }
void Worker::DoFishingTask(float dt) { (void)dt; }

// --- Work -------------------------------------------------------------

// --- Equipment --------------------------------------------------------

// --- The dwarf's other pieces ----------------------------------------
void Worker::HandlePathObstacles() {}
void Worker::UpdateRide(float dt) { (void)dt; }
int Worker::GetCarryCapacity() const { return 3; }
void Worker::UpdateHeldWeapon() {}
void Worker::AddAmmoForWeapon(int resource) { (void)resource; }
void Worker::RemoveAmmoForWeapon(int resource) { (void)resource; }
void Worker::HideHelmetVisuals() {}
void Worker::HideBootsVisuals() {}
void Worker::HideClothVisuals() {}
void Worker::HideToolVisuals() {}
void Worker::HideItemVisuals() {}
void Worker::PurgeTargets() {}
bool Worker::IsHelmAvailable() const { return false; }
bool Worker::CanWorkUnderWater() const { return false; }
void Worker::ForgetAttacker() { rememberedAttacker.Reset(); }
void Worker::DropCarried() {}
void Worker::PutToolAway() {}
// The worn items stay worn until the equipment's own death work lands.
void Worker::DropEquipmentOnDeath() {}
bool Worker::StartFiringPosition(int range) {
    (void)range;
    return false;
}

// --- Combat pieces of other shares ------------------------------------
// >>> helper A
bool Worker::ShouldFight(IEnemyBase* enemy) {
    (void)enemy;
    return true;
}
// <<< helper A
// >>> helper B
int Worker::ChooseWeapon() { return equipment[5]; }
bool Worker::ChooseSpell(float factor) {
    (void)factor;
    return false;
}
float Worker::GetAttackDamage(IEnemyBase* target, int weapon) {
    (void)target;
    (void)weapon;
    return attackValue;
}
float Worker::GetAttackValue() { return attackValue; }
void Worker::SelectWeapon(int resource) { weaponIndex = resource; }
// <<< helper B
// >>> helper C
// <<< helper C
// >>> helper E
bool Worker::LaunchIceArrow(const vec2<float>& start, const vec2<float>& target, const Item* type, IEnemyBase* owner,
                            float power) {
    (void)start;
    (void)target;
    (void)type;
    (void)owner;
    (void)power;
    return false;
}
// <<< helper E
