// What the dwarf does with its equipment while it works and fights: the tool
// or weapon in hand and when the skeleton shows it, the gun's stop pose, a
// weapon's damage with the dwarf's skills, the ammunition it may shoot, what
// it can carry, what its death leaves, and the diver helm.
#include <algorithm>

#include "creatures/IEnemyBase.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerArms.h"
#include "dwarves/WorkerLooks.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "world/World.h"

namespace {

// SetAnimationIndex tests the plain idle numbers as a range from 16 to 18, so they have to stay
// consecutive.
enum : int {
    ANI_STOP = 2,
    ANI_IDLE = 16,
    ANI_IDLE1 = 17,
    ANI_IDLE2 = 18,
    ANI_STOP_PISTOL = 68,
    ANI_STOP_RIFLE = 69,
    ANI_IDLE_PISTOL = 70,
    ANI_IDLE_RIFLE = 71,
};

// Loops over equipment run up to this count, so the equipment array must hold at least this many
// entries.
constexpr int SLOT_COUNT = 7;
// Hunted like an animal.
constexpr int KIND_HUNTED = 0x0C09;
// A stop asked for after this long in the state idles instead.
constexpr float STOP_TO_IDLE_SECONDS = 5.0f;

using workerarms::Has;
using workerarms::TypeAt;

// A weapon that shoots: worn in the weapon slot, a missile and no staff.
bool IsMissileWeapon(const ResourceType* type) {
    return type && type->equipSlot == SLOT_WEAPON && Has(type, PROPERTY_MISSILE) && !Has(type, PROPERTY_MAGIC_STAFF);
}

// A weapon with neither the pistol nor the rifle property counts as shooting arrows, so a bow
// needs no property of its own here.
int AmmoPropertyOf(const ResourceType* weapon) {
    return Has(weapon, PROPERTY_PISTOL) || Has(weapon, PROPERTY_RIFLE) ? PROPERTY_BULLET : PROPERTY_ARROW;
}

// Hides the skeleton slots listed under the given looks table, on each skeleton the dwarf has.
// With releaseAttached the entries attached under those slot names are erased too; without it they
// stay in the list and only the visibility changes.
void HideTableSlots(Worker& dwarf, int table, bool releaseAttached) {
    std::vector<SpineAnimationEntity*> skeletons;
    dwarf.CollectSkeletons(skeletons);
    const WorkerLooks& looks = SharedWorkerLooks();
    for (SpineAnimationEntity* skeleton : skeletons) {
        if (!skeleton) continue;
        for (const HashStringBase<32>& slot : looks.tableSlots[table]) {
            skeleton->SetSlotVisible(slot, false);
            if (!releaseAttached) continue;
            auto& attached = skeleton->attached;
            attached.erase(std::remove_if(attached.begin(), attached.end(),
                                          [&slot](const SpineAttachedEntity& entry) { return entry.name == slot; }),
                           attached.end());
        }
    }
}

}  // namespace

// A negative resource means "choose for the current order": first the best tool for param2, then
// the best one for the block of the order's object. If neither gives a tool, the negative index is
// stored and the hand is emptied.
void Worker::SelectWeapon(int resource) {
    int weapon = resource;
    if (weapon < 0 && currentOrder) {
        weapon = BestTool(currentOrder->param2);
        if (weapon < 0 && currentOrder->object) weapon = BestTool(currentOrder->object->blockIndex);
    }
    weaponIndex = weapon;
    if (!remote) SendWeapon();
    if (TypeAt(world, weapon)) {
        // The choice is kept in weaponIndex even while the present animation hides tools;
        // SetAnimationIndex shows it once an animation that shows tools begins.
        if (ShowsTool(animationIndex)) {
            attachedTool = weapon;
            const int slot = world->resources[static_cast<size_t>(weapon)].equipSlot;
            // A resource whose equip slot lies outside SLOT_TOOL1 to SLOT_WEAPON is drawn in the
            // weapon slot.
            ShowSlotVisual(slot >= SLOT_TOOL1 && slot <= SLOT_WEAPON ? slot : SLOT_WEAPON, weapon);
        }
    } else {
        attachedTool = -1;
        HideToolVisuals();
    }
}

// weaponIndex is left alone, so the choice survives and can be shown again by a later animation.
void Worker::ClearWeaponVisual() {
    attachedTool = -1;
    HideToolVisuals();
}

// Tools also lose their attached entries; the cloth, item, helmet and boots versions keep theirs
// and only turn the slots invisible.
void Worker::HideToolVisuals() { HideTableSlots(*this, LOOK_TOOLS, true); }
void Worker::HideClothVisuals() { HideTableSlots(*this, LOOK_CLOTHS, false); }
void Worker::HideItemVisuals() { HideTableSlots(*this, LOOK_ITEMS, false); }
void Worker::HideHelmetVisuals() { HideTableSlots(*this, LOOK_HELMET, false); }

void Worker::HideBootsVisuals() {
    HideTableSlots(*this, LOOK_BOOTS, false);
    std::vector<SpineAnimationEntity*> skeletons;
    CollectSkeletons(skeletons);
    // These slots go the opposite way: hiding the boots makes them visible again.
    for (const std::string& hidden : SharedWorkerLooks().bootsHiddenSlots)
        for (SpineAnimationEntity* skeleton : skeletons)
            if (skeleton) skeleton->SetSlotVisible(HashStringBase<32>(hidden.c_str()), true);
}

// Keeps the tool in hand in step with the animation. The requested index is settled first, then
// the tool visual follows the change from old to new, and only then does the base class switch
// over.
void Worker::SetAnimationIndex(int index) {
    const int current = animationIndex;
    if (index == current) return;
    // A plain stop does not break off an idle that is already playing, whether plain, pistol or
    // rifle.
    if (index == ANI_STOP &&
        ((current >= ANI_IDLE && current <= ANI_IDLE2) || current == ANI_IDLE_PISTOL || current == ANI_IDLE_RIFLE))
        return;
    // With idleTime at 6 seconds a stop turns into an idle; at exactly 5 it stays a stop.
    if (index == ANI_STOP && idleTime > STOP_TO_IDLE_SECONDS) {
        index = ANI_IDLE;
        if (index == current) return;
    }
    // The visual is touched only when the two answers differ, so going from one tool animation to
    // another leaves the tool as it is.
    const bool showsNow = ShowsTool(current);
    const bool showsNext = ShowsTool(index);
    if (showsNow && !showsNext) {
        ClearWeaponVisual();
    } else if (showsNext && !showsNow && TypeAt(world, weaponIndex)) {
        attachedTool = weaponIndex;
        const int slot = world->resources[static_cast<size_t>(weaponIndex)].equipSlot;
        ShowSlotVisual(slot >= SLOT_TOOL1 && slot <= SLOT_WEAPON ? slot : SLOT_WEAPON, weaponIndex);
    }
    auto* before = dynamic_cast<SpineAniWrapper*>(AnimationAt(current));
    auto* after = dynamic_cast<SpineAniWrapper*>(AnimationAt(index));
    // If the new animation runs on another skeleton entity, its tracks are cleared first, so that
    // nothing from its last use plays on.
    if (before && after && before->entity && after->entity && before->entity != after->entity)
        after->entity->ClearTracks();
    Battle::SetAnimationIndex(index);
    if (index == ANI_IDLE) StartAnimation(true);
}

// The stop pose comes first: a gun's stop pose shows the gun, and the hand
// must be empty once the tool is put away.
void Worker::PutToolAway() {
    PickStopAnimation();
    ClearWeaponVisual();
}

// Reads weaponIndex, and a type with both gun properties gets the pistol pose. Only the plain stop
// can be ignored or turned into an idle by SetAnimationIndex.
void Worker::PickStopAnimation() {
    const ResourceType* weapon = TypeAt(world, weaponIndex);
    if (Has(weapon, PROPERTY_PISTOL))
        SetAnimationIndex(ANI_STOP_PISTOL);
    else if (Has(weapon, PROPERTY_RIFLE))
        SetAnimationIndex(ANI_STOP_RIFLE);
    else
        SetAnimationIndex(ANI_STOP);
}

// The value holds against the present target: without a target, or without a valid weapon, it is
// 0.
float Worker::GetAttackValue() {
    const int weapon = ChooseWeapon();
    if (!TypeAt(world, weapon)) return 0.0f;
    return GetAttackDamage(GetTarget(), weapon);
}

// Base damage plus a percentage for the fighting skill, and one more for hunting. With base 20, a
// skill property of 2 and an effective skill of 5, the first step gives 20 + 20 * 0.01 * 2 * 5 =
// 22. The hunter share is also worked from the base of 20, so the bonuses add up and do not
// multiply.
float Worker::GetAttackDamage(IEnemyBase* target, int weapon) {
    const ResourceType* type = TypeAt(world, weapon);
    if (!target || !type) return 0.0f;
    float base = type->properties.GetFloat(PROPERTY_ATTACK, attackValue, 0.0f);
    // A weapon whose attack comes out as 0 strikes with the dwarf's own attackValue.
    if (base == 0.0f) base = attackValue;
    int skill = PROPERTY_SWORDSMAN;
    // The staff matters only for a ranged dwarf; in close combat the swordsman skill counts
    // whatever is in hand.
    if (ranged) skill = Has(type, PROPERTY_MAGIC_STAFF) ? PROPERTY_MAGE : PROPERTY_ARCHER;
    float damage = base + base * 0.01f * skills.GetPropertyValue(skill) * GetEffectiveSkill(skill);
    if (target->IsKindAny({KIND_ANIMAL, KIND_HUNTED}))
        damage += base * 0.01f * skills.GetPropertyValue(PROPERTY_HUNTER) * GetEffectiveSkill(PROPERTY_HUNTER);
    return damage;
}

// Each kind enters the list at most once, so weapons that share an ammunition property also share
// its entries.
void Worker::AddAmmoForWeapon(int resource) {
    const ResourceType* weapon = TypeAt(world, resource);
    if (!IsMissileWeapon(weapon)) return;
    for (int ammo : world->ResourcesWithProperty(AmmoPropertyOf(weapon)))
        if (std::find(ammunition.begin(), ammunition.end(), ammo) == ammunition.end()) ammunition.push_back(ammo);
}

void Worker::RemoveAmmoForWeapon(int resource) {
    const ResourceType* weapon = TypeAt(world, resource);
    if (!IsMissileWeapon(weapon)) return;
    for (int ammo : world->ResourcesWithProperty(AmmoPropertyOf(weapon)))
        ammunition.erase(std::remove(ammunition.begin(), ammunition.end(), ammo), ammunition.end());
}

// Returns whether the toggle took effect. Switching a kind off succeeds, while switching one on
// needs a worn weapon that can shoot it.
bool Worker::ToggleAmmo(int resource) {
    const auto found = std::find(ammunition.begin(), ammunition.end(), resource);
    if (found == ammunition.end()) return AllowAmmoIfUsable(resource);
    ammunition.erase(found);
    if (ammunition.empty() && world) {
        // A dwarf always keeps an endless kind to shoot.
        const ResourceType* ammo = TypeAt(world, resource);
        const int kind = AmmoPropertyOf(ammo);
        for (int candidate : world->ResourcesWithProperty(kind))
            if (Has(TypeAt(world, candidate), PROPERTY_INFINITY_COUNT)) {
                ammunition.push_back(candidate);
                break;
            }
    }
    return true;
}

// A kind that is already allowed still gives true. The search before the push keeps two matching
// weapons from adding it twice.
bool Worker::AllowAmmoIfUsable(int resource) {
    if (!TypeAt(world, resource)) return false;
    bool allowed = false;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const ResourceType* weapon = TypeAt(world, equipment[slot]);
        if (!IsMissileWeapon(weapon)) continue;
        const std::vector<int> usable = world->ResourcesWithProperty(AmmoPropertyOf(weapon));
        if (std::find(usable.begin(), usable.end(), resource) == usable.end()) continue;
        if (std::find(ammunition.begin(), ammunition.end(), resource) == ammunition.end())
            ammunition.push_back(resource);
        allowed = true;
    }
    return allowed;
}

// The item's bonus loses its fraction: a capacity of 4 with an item worth 2.9 gives 6.
int Worker::GetCarryCapacity() const {
    int total = capacity;
    const ResourceType* item = TypeAt(world, equipment[SLOT_ITEM]);
    if (Has(item, PROPERTY_CAPACITY))
        total += static_cast<int>(item->properties.GetFloat(PROPERTY_CAPACITY, 0.0f, 0.0f));
    return total;
}

// Base clothes and base weapons disappear with the dwarf. Each other piece is spawned where the
// dwarf is or, if that cell is blocked, added to the stock. All slots end at -1, so a second call
// drops nothing.
void Worker::DropEquipmentOnDeath() {
    if (!world) return;
    const bool blocked = world->IsBlocked(cell.x, cell.y, false, false, vec2<int>());
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const int item = equipment[slot];
        const ResourceType* type = TypeAt(world, item);
        if (type && !Has(type, PROPERTY_BASE_CLOTH) && !Has(type, PROPERTY_BASE_WEAPON)) {
            if (blocked) {
                world->ChangeResourceAmount(item, 1, false);
            } else {
                std::vector<DynamicEntity*> spawned;
                world->SpawnResource(spawned, item, 1, position.x, position.y, 0);
            }
        }
        equipment[slot] = -1;
    }
}

// The worn helm needs its own test, because PutOnHelmIfNeeded has taken it out of the stock
// counted above.
bool Worker::CanWorkUnderWater() const {
    if (!world) return false;
    for (int helm : world->diverHelms)
        if (world->GetResourceAmount(helm) > 0) return true;
    return Has(TypeAt(world, divingHelm), PROPERTY_DIVER_HELM);
}

// Wider than CanWorkUnderWater: a helm on any dwarf of the board counts too, since TakeOffHelm
// will bring it back to the stock.
bool Worker::IsHelmAvailable() const {
    if (!world) return false;
    for (int helm : world->diverHelms)
        if (world->GetResourceAmount(helm) > 0) return true;
    if (const AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& dwarf : board->workers)
            if (dwarf && dwarf->divingHelm >= 0) return true;
    return false;
}

// The old helm goes back first, so a dwarf wearing the last one finds it again: the stock rises
// from 0 to 1 and drops back to 0. The result is true on every path, also when no helm was found.
bool Worker::PutOnHelmIfNeeded() {
    TakeOffHelm();
    if (!world || !currentOrder) return true;
    if (job != AIAction::Dig && job != AIAction::Build && job != AIAction::Steal) return true;
    if (!IsPathUnderWater()) return true;
    for (int helm : world->diverHelms) {
        if (world->GetResourceAmount(helm) <= 0) continue;
        canBreathe = 1;
        divingHelm = helm;
        world->ChangeResourceAmount(helm, -1, false);
        ShowSlotVisual(SLOT_HELMET, helm);
        if (QuestsManager* quests = QuestsManager::PeekInstance())
            quests->OnGameEvent(QUEST_EVENT_PUT_TO_CHAR_INV, {TaggedValue(helm)});
        break;
    }
    return true;
}

// The diver helm never replaces the entry in equipment, so drawing that slot again brings back the
// normal helmet. The stock is credited before divingHelm is cleared, as the index is still needed.
void Worker::TakeOffHelm() {
    if (divingHelm < 0) return;
    if (TypeAt(world, divingHelm)) world->ChangeResourceAmount(divingHelm, 1, false);
    divingHelm = -1;
    ShowSlotVisual(SLOT_HELMET, equipment[SLOT_HELMET]);
    canBreathe = 0;
}
