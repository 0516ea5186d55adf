// The dwarf's armoury in a fight: the carried item it fights with, one
// strike with it (a blow, a volley of arrows or bullets, a spell from a
// staff), the spell a staff casts, and where a shooter stands.
#include <algorithm>
#include <cmath>

#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerArms.h"
#include "framework/core/Random.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "net/Lobby.h"
#include "objects/MFireball.h"
#include "objects/MSpark.h"
#include "objects/MissileWeapon.h"
#include "objects/TransformSpell.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// Compared with animationIndex in ShootRanged: only in this animation does a spell start at the
// staff's tip.
constexpr int ANI_MAGIC_ATTACK = 52;
// The other player's dwarf as a peer's copy.
constexpr int KIND_RIVAL_DWARF = 35874;
// Matched as a whole kind, while towers are recognised by a bit; an iron weapon rings on both.
constexpr int KIND_SKELETON = 35850;
// Passed to GainSkill for a spell or a volley. At skill 50 it adds 50 * 0.002 * 0.08 = 0.008, so
// practice counts slowly.
constexpr float SKILL_GAIN = 0.08f;
// Goes into castTimer, which UpdateStrikes counts down; spells of limited number wait until it has
// run out.
constexpr float CAST_PAUSE = 5.0f;
// Goes into replanPause after each answered search, so a new stand is not questioned at once.
constexpr float REPLAN_PAUSE = 1.0f;
constexpr int ARROW_SIZE = 40;
constexpr int BULLET_SIZE = 6;

using workerarms::Has;
using workerarms::TypeAt;

// The item type a spell resource makes: its "magic_item" names a property
// that the item type carries.
const Item* SpellItemType(const World* world, const ResourceType* spell) {
    // Null when the world, the property or its id list is missing, so callers must test the
    // answer. Only the first id named is looked up.
    if (!world || !Has(spell, PROPERTY_MAGIC_ITEM)) return nullptr;
    const PropertyValue& named = spell->properties.FindValue(PROPERTY_MAGIC_ITEM);
    if (named.propertyIds.empty()) return nullptr;
    return world->FindItemWithProperty(named.propertyIds.front());
}

// Uniform in [0, 1): the lift's bounds are half open.
float UnitBelowOne() { return static_cast<float>(RandomBelow(1 << 24)) / static_cast<float>(1 << 24); }

// The dwarf's own retreat distance stands in when there is no weapon, and is the fallback for the
// property too. Fractions are cut off: 6.9 becomes 6.
int WeaponRange(const ResourceType* weapon, int retreat) {
    if (!weapon) return retreat;
    const float fallback = static_cast<float>(retreat);
    return static_cast<int>(weapon->properties.GetFloat(PROPERTY_DISTANCE, fallback, fallback));
}

}  // namespace

// Returns the resource index of the item to fight with, or -1 for bare hands. A usable item in the
// weapon slot wins outright; otherwise the carried items are compared by attack.
int Worker::ChooseWeapon() {
    if (TypeAt(world, equipment[SLOT_WEAPON])) return equipment[SLOT_WEAPON];
    if (!world) return -1;
    bool spellInStock = false;
    // One elixir in stock is enough, so the loop ends at the first.
    for (size_t r = 0; r < world->resources.size() && !spellInStock; ++r)
        spellInStock = world->resources[r].properties.bits.Has(PROPERTY_MAGIC_ELEXIR) &&
                       world->GetResourceAmount(static_cast<int>(r)) > 0;
    int best = -1;
    float bestScore = 0.0f;
    for (int slot : {SLOT_TOOL1, SLOT_TOOL2, SLOT_WEAPON, SLOT_ITEM}) {
        const ResourceType* type = TypeAt(world, equipment[slot]);
        if (!type) continue;
        float score = type->properties.GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f);
        // A staff outranks ordinary attack values while there is a spell to cast; without stock it
        // competes with its own attack value.
        if (Has(type, PROPERTY_MAGIC_STAFF) && spellInStock) score = 100.0f;
        // The test is strict and starts from 0, so an item without attack is not chosen.
        if (score > bestScore) {
            best = equipment[slot];
            // A real weapon wins a tie against a tool of the same strength.
            bestScore = score + (type->equipSlot == SLOT_WEAPON ? 0.1f : 0.0f);
        }
    }
    return best;
}

// Carries out one strike when the animation reaches its attack event. A weapon that is not ranged,
// or no weapon, gives a blow; a staff casts a spell; the rest shoot ammunition. Each of the three
// ways ends in its own return or at the end.
void Worker::ShootRanged() {
    IEnemyBase* victim = GetTarget();
    if (victim && victim->remote && Game::InNetworkGame() && victim->GetKind() == KIND_RIVAL_DWARF) {
        FoughtOpponent = true;
    }
    attackState = 0;
    if (!victim || !world) return;
    const ResourceType* weapon = TypeAt(world, weaponIndex);
    // Bare hands use attackValue in place of the weapon's damage; the dwarf's damage factor
    // applies to both.
    const float damage = (weapon ? GetAttackDamage(victim, weaponIndex) : attackValue) * GetDamageFactor();
    Sounds* sounds = Sounds::PeekInstance();

    if (!weapon || !ranged) {
        victim->OnDamage(this, damage, 0);
        // Some weapons heal their bearer: the amount is read with the damage passed in, and zero
        // changes nothing.
        const float gain = weapon ? weapon->properties.GetFloat(PROPERTY_GET_HEALT, damage, 0.0f) : 0.0f;
        if (gain > 0.0f) ChangeHealth(gain);
        const char* sound = "hit_body_body";
        if (Has(weapon, PROPERTY_IRON) && (victim->GetKind() == KIND_SKELETON || (victim->GetKind() & KIND_TOWER) != 0))
            sound = "hit_metall_metall";
        else if (Has(weapon, PROPERTY_SWORD))
            sound = "hit_metal_body";
        if (sounds) sounds->PlayByName(sound, position);
        return;
    }

    if (Has(weapon, PROPERTY_MAGIC_STAFF)) {
        // The mage skill raises the staff's attack. With an attack of 2, a skill of 50 and a
        // property value of 1, the power is 2 * 1.5 = 3.
        const float power = weapon->properties.GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f) *
                            (1.0f + skills.GetPropertyValue(PROPERTY_MAGE) * GetEffectiveSkill(PROPERTY_MAGE) * 0.01f);
        // With no spell to cast, ranged drops to 0 and the next strike becomes a blow, until
        // ranged is set again as UpdateHeldWeapon does.
        ranged = ChooseSpell(power) ? 1 : 0;
        // Started after ChooseSpell on purpose: that method tests castTimer, and a timer started
        // earlier would rule out every limited spell.
        if (castTimer <= 0.0f) castTimer = CAST_PAUSE;
        const ResourceType* spell = TypeAt(world, selectedSpell);
        if (!spell || world->GetResourceAmount(selectedSpell) <= 0) {
            SetState(AIAction::None);
            return;
        }
        // ChooseSpell reads these records to see whether a spell is still resting.
        spellCasts.push_back({selectedSpell, GameClock});
        if (Has(spell, PROPERTY_MAGIC_ITEM)) {
            world->ChangeResourceAmount(selectedSpell, -1, false);
            if (const Item* type = SpellItemType(world, spell)) {
                GainSkill(PROPERTY_MAGE, SKILL_GAIN);
                vec2<float> start = position;
                // The tip is an offset from the dwarf's position. In other animations, or with no
                // bone named, the spell starts at the position itself.
                if (animationIndex == ANI_MAGIC_ATTACK && !staffEndBone.empty()) {
                    vec2<float> tip;
                    GetAnimationPoint(tip, staffEndBone, ANI_MAGIC_ATTACK);
                    start = position + tip;
                }
                const vec2<float> at = victim->GetPosition();
                if (type->bits.Has(PROPERTY_MAGIC_FIREBALL)) {
                    LaunchFireball(start, at, type, this, power);
                } else if (type->bits.Has(PROPERTY_MAGIC_ICEARROW)) {
                    LaunchIceArrow(start, at, type, this, power);
                } else if (type->bits.Has(PROPERTY_MAGIC_TRANSFORM)) {
                    // A transformation works at the victim's place, so unlike the missiles it
                    // takes no starting point.
                    CastTransform(at, type, power);
                } else if (type->bits.Has(PROPERTY_MAGIC_SPARK)) {
                    // The length and reach of the spark chain come from the staff, not from the
                    // spell.
                    const int count = static_cast<int>(weapon->properties.GetFloat(PROPERTY_MAGIC_STAFF, 0.0f, 0.0f));
                    const int range = static_cast<int>(weapon->properties.GetFloat(PROPERTY_DISTANCE, 6.0f, 4.0f));
                    MSpark::CastChain(start, victim, type, this, count, range, power);
                }
            }
        }
        // The choice is used up; the next strike must choose again.
        selectedSpell = -1;
        return;
    }

    // A copy shows the owner's shots; it fires none of its own.
    if (remote) return;
    const bool gun = Has(weapon, PROPERTY_PISTOL) || Has(weapon, PROPERTY_RIFLE);
    const int kind = gun ? PROPERTY_BULLET : PROPERTY_ARROW;
    int ammo = -1;
    float ammoAttack = 0.0f;
    // The index stands still after an erase, since the next entry has moved into its place.
    // Ammunition of the other kind stays listed for another weapon.
    for (size_t i = 0; i < ammunition.size();) {
        const ResourceType* type = TypeAt(world, ammunition[i]);
        if (!Has(type, kind)) {
            ++i;
            continue;
        }
        if (world->GetResourceAmount(ammunition[i]) <= 0) {
            ammunition.erase(ammunition.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float value = type->properties.GetFloat(PROPERTY_ATTACK, attackValue, 0.0f);
        // The strongest ammunition wins; on a tie the earlier entry stays.
        if (value > 0.0f && (ammo < 0 || value > ammoAttack)) {
            ammo = ammunition[i];
            ammoAttack = value;
        }
        ++i;
    }
    // Nothing suitable is carried: fall back on a kind that never runs out. It adds no attack to
    // this volley, and it joins the list so that later strikes find it there.
    if (ammo < 0) {
        for (int candidate : world->ResourcesWithProperty(kind))
            if (Has(TypeAt(world, candidate), PROPERTY_INFINITY_COUNT)) {
                ammo = candidate;
                ammoAttack = 0.0f;
                ammunition.push_back(candidate);
                break;
            }
    }
    if (ammo < 0) return;

    // The weapon's PROPERTY_HEAVY sets the number of missiles in one volley.
    const int shots = static_cast<int>(weapon->properties.GetFloat(PROPERTY_HEAVY, 0.0f, 1.0f));
    const float a = weapon->properties.GetFloat(PROPERTY_ACCURACY, 1.0f, 0.5f);
    // Skill closes the gap between the weapon's accuracy and 1. With a = 0.5, a skill of 50 and a
    // property value of 1, the result is 0.5 * 0.5 + 0.5 = 0.75; with no skill it is a itself.
    const float accuracy =
        skills.GetPropertyValue(PROPERTY_ARCHER) * GetEffectiveSkill(PROPERTY_ARCHER) * 0.01f * (1.0f - a) + a;
    const int range = static_cast<int>(
        weapon->properties.GetFloat(PROPERTY_DISTANCE, static_cast<float>(retreat), static_cast<float>(retreat)));
    const char* sound = "bow";
    if (gun)
        sound = Has(weapon, PROPERTY_PISTOL)  ? "pistol_shot"
                : Has(weapon, PROPERTY_HEAVY) ? "heavy_rifle_shot"
                                              : "rifle_shot";
    for (int k = 0; k < shots; ++k) {
        // Each missile is paid for singly. When the stock runs out in mid volley, the remaining
        // shots are skipped, with neither sound nor missile.
        if (!world->ChangeResourceAmount(ammo, -1, false)) continue;
        vec2<float> start = position;
        if (gun && HasAnimation(animationIndex)) {
            vec2<float> muzzle;
            GetAnimationPoint(muzzle, "shoot_point", animationIndex);
            start = start + muzzle;
        }
        if (sounds) sounds->PlayByName(sound, position);
        // Each missile of a volley gets its own band, so they spread: the first lies between -0.05
        // and -0.20, the second between -0.35 and -0.50.
        const float lift = UnitBelowOne() * -0.15f - (0.3f * static_cast<float>(k) + 0.05f);
        Ref<MissileWeapon> missile(new MissileWeapon(this, start, victim->GetPosition(), ammo, ammoAttack + damage,
                                                     gun ? BULLET_SIZE : ARROW_SIZE, lift));
        // Accuracy and range are not constructor arguments, so they must be set before Launch.
        missile->accuracy = accuracy;
        missile->effectiveDistance = range;
        missile->Launch();
        ++victim->missCount;
    }
    // Once per volley, however many missiles flew, and for guns as well as bows.
    GainSkill(PROPERTY_ARCHER, SKILL_GAIN);
}

// Puts a spell into selectedSpell and returns true, or sets -1 and returns false. Limited spells
// must pass several tests and are saved for serious foes; unlimited ones fill in. The factor is
// the casting power and raises the health limit for a transformation.
bool Worker::ChooseSpell(float factor) {
    if (!world) return false;
    // Gathered once per dwarf. The entries are indices into world->resources, so they hold only
    // while that list keeps its order.
    if (!spellsGathered) {
        spellsGathered = true;
        for (size_t r = 0; r < world->resources.size(); ++r)
            if (world->resources[r].properties.bits.Has(PROPERTY_MAGIC_ELEXIR) &&
                world->resources[r].properties.bits.Has(PROPERTY_ATTACK))
                spells.push_back(static_cast<int32_t>(r));
    }
    IEnemyBase* victim = GetTarget();
    std::vector<int32_t> limited;
    std::vector<int32_t> unlimited;
    for (int32_t spell : spells) {
        const ResourceType* type = TypeAt(world, spell);
        if (!type || world->GetResourceAmount(spell) < 1) continue;
        // Unlimited spells skip the tests of victim, crowd and rest: there is nothing to waste.
        if (Has(type, PROPERTY_INFINITY_COUNT)) {
            unlimited.push_back(spell);
            continue;
        }
        const Item* made = SpellItemType(world, type);
        if (!victim || !made) continue;
        if (!victim->IsKindIn(made->FindValue(PROPERTY_CREATURE).creatureKinds)) continue;
        // Only a victim weak enough can be transformed: a limit of 10 and a factor of 1.5 allow up
        // to 15 health.
        if (made->bits.Has(PROPERTY_MAGIC_TRANSFORM) &&
            victim->GetHealth() > made->GetFloat(PROPERTY_HEALT, 0.0f, 0.0f) * factor)
            continue;
        if (made->bits.Has(PROPERTY_MAGIC_FIREBALL) || made->bits.Has(PROPERTY_MAGIC_ICEARROW)) {
            // Worth a blast: a crowd, or one strong foe.
            const float radius = made->GetFloat(PROPERTY_RADIUS, 0.0f, 2.0f);
            const vec2<int> centre = victim->GetCell();
            // The victim itself can be counted, at distance 0, so a crowd of two may mean just one
            // neighbour. Distances are compared squared: radius 2 reaches cells up to 4.
            int crowd = 0;
            if (const EnemyManager* enemies = EnemyManager::PeekInstance())
                for (IEnemyBase* other : enemies->byAddress)
                    if (other && other->IsAlive() &&
                        other->IsKindIn(made->FindValue(PROPERTY_CREATURE).creatureKinds) &&
                        static_cast<float>(other->CellDistanceSq(centre)) <= radius * radius)
                        ++crowd;
            const bool strong =
                (victim->GetKind() & KIND_ANIMAL) == 0 && victim->GetMaxHealth() >= 5.0f && victim->GetAttack() >= 0.5f;
            if (crowd < 2 && !strong) continue;
        }
        const float pause = type->properties.GetFloat(PROPERTY_TIME, 0.0f, 0.0f);
        bool resting = false;
        // Looks up this spell's earlier casts and drops those whose rest is over, which keeps the
        // list short. With a pause of 10, a cast at 100 still blocks at 110 and is gone just
        // after.
        for (size_t i = 0; i < spellCasts.size();) {
            if (spellCasts[i].spell != spell) {
                ++i;
            } else if (GameClock - spellCasts[i].time <= pause) {
                resting = true;
                ++i;
            } else {
                spellCasts.erase(spellCasts.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (!resting) limited.push_back(spell);
    }
    // Costly spells need all of this: one that passed the tests, a timer that has run out and a
    // victim of threat class 2. Among several, chance decides.
    if (!limited.empty() && castTimer <= 0.0f && victim && victim->GetThreatClass() == 2) {
        selectedSpell = limited[static_cast<size_t>(RandomBelow(static_cast<int>(limited.size())))];
    } else if (!unlimited.empty()) {
        selectedSpell = unlimited[static_cast<size_t>(RandomBelow(static_cast<int>(unlimited.size())))];
    } else {
        selectedSpell = -1;
        return false;
    }
    return true;
}

// Brings the item in hand into line with the job: attacking chooses a weapon, digging puts it
// away, and other jobs show the current one.
void Worker::UpdateHeldWeapon() {
    if (job == AIAction::Attack) {
        const int choice = ChooseWeapon();
        // Set before SendWeapon, which takes no argument and so has to find the new choice in the
        // worker.
        weaponIndex = choice;
        if (!remote) SendWeapon();
        if (const ResourceType* type = TypeAt(world, choice)) {
            // Decides whether ShootRanged strikes a blow or goes on to spells and missiles.
            ranged = Has(type, PROPERTY_MISSILE) ? 1 : 0;
            SelectWeapon(choice);
        }
    } else if (job == AIAction::Dig) {
        weaponIndex = -1;
        if (!remote) SendWeapon();
    } else {
        SelectWeapon(weaponIndex);
    }
}

// Asks for a path to a place to shoot from; OnFiringPosition gets the answer. True means a search
// is under way, whether new or already running.
bool Worker::StartFiringPosition(int range) {
    // The firing checks run every frame; without this test each frame would add another search.
    if (IsPathPending(this)) return true;
    IEnemyBase* victim = GetTarget();
    if (!victim) return false;
    PathInstance* request = AddPath(new PathWorkerRetreat(this, new PathContainer, victim, range, 2 * range), cell);
    if (!request) return false;
    request->SetResultCallback(this, &Worker::OnFiringPosition);
    return true;
}

// Walks to the new stand if the route's end has a clear shot; otherwise the attack is given up.
void Worker::OnFiringPosition(bool found, PathMaker* maker) {
    // Set whatever the result, so that UpdateStrikes does not ask again in the next frame.
    replanPause = REPLAN_PAUSE;
    if (maker) pathMaker = maker;
    PathContainer* route = found && maker ? maker->container.Get() : nullptr;
    // A route of a single point means the dwarf already stands well, and the attack goes on
    // undisturbed.
    if (job == AIAction::Attack && state == AIAction::Attack && route && route->points.size() == 1) return;
    IEnemyBase* victim = GetTarget();
    if (route && !route->points.empty() && victim) {
        const PathPoint* last = route->points.back().Get();
        // Tested against the victim's present cell, since it may have moved during the search.
        if (HasLineOfFire(vec2<int>(last->x, last->y), victim->GetCell())) {
            path = route;
            path->index = 0;
            SetJob(AIAction::Attack);
            SetState(AIAction::Walk);
            return;
        }
    }
    CancelCurrentTask();
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

// Leaves the attack for a new stand when the victim is clearly out of range. The state becomes
// None at once, so callers must test it again.
void Worker::CheckFiringRange() {
    IEnemyBase* victim = GetTarget();
    if (!victim) return;
    const ResourceType* weapon = TypeAt(world, weaponIndex);
    if (Has(weapon, PROPERTY_MAGIC_STAFF)) staffFlag = true;
    const int range = WeaponRange(weapon, retreat);
    // Three cells of slack keep the dwarf from setting off at each small step of the victim: with
    // range 6 the limit is 9 cells, or 81 squared.
    if (CellDistanceSq(victim->GetCell()) > (range + 3) * (range + 3)) {
        StartFiringPosition(range);
        SetState(AIAction::None);
    }
}

// Stricter than CheckFiringRange: the shot must also be clear, and a foe of threat class 2 must
// not stand right beside the dwarf.
void Worker::CheckFiringPosition() {
    IEnemyBase* victim = GetTarget();
    if (!victim) return;
    const int range = WeaponRange(TypeAt(world, weaponIndex), retreat);
    const int d = CellDistanceSq(victim->GetCell());
    // A distance of 1 is a straight neighbour; a diagonal one gives 2 and is accepted. Under
    // direct control the player may keep the dwarf that close.
    const bool stay = d <= (range + 3) * (range + 3) && (d > 1 || victim->GetThreatClass() != 2 || directControl) &&
                      HasLineOfFire(cell, victim->GetCell());
    if (stay) return;
    StartFiringPosition(range);
    SetState(AIAction::None);
}

// True when a shot can pass between the cells, straight or by leaning round one corner.
bool Worker::HasLineOfFire(const vec2<int>& from, const vec2<int>& to) {
    if (!world || !IsDiagonalOpen(from, to)) return false;
    if (GridLineWalk(world, from, to)) return true;
    // On the same row or column there is no corner to lean round, so the failed straight line is
    // final.
    if (from.y == to.y || from.x == to.x) return false;
    // Round a corner: from the cell beside, towards the target.
    const vec2<int> beside(from.x + (to.x > from.x ? 1 : -1), from.y);
    return !world->IsBlocked(beside.x, beside.y, false, false, vec2<int>()) && GridLineWalk(world, beside, to);
}

// Drives the fight from the animation's events, then checks the shooter's stand. ShootRanged and
// the firing checks can change the state on the way.
void Worker::UpdateStrikes(float dt) {
    // Both timers run in every state, so the pauses also pass while the dwarf walks.
    castTimer -= dt;
    replanPause -= dt;
    if (state != AIAction::Attack) return;
    IEnemyBase* victim = GetTarget();
    if (IAnimation* animation = AnimationAt(animationIndex)) {
        // A copy, so the name can still be compared after ClearEvent.
        const std::string event = animation->GetEvent();
        if (event == "eff") {
            animation->ClearEvent();
        } else if (event == "gun_reload") {
            animation->ClearEvent();
            if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("rifle_reload", position);
        } else if (event == "load") {
            animation->ClearEvent();
            if (victim) CheckFiringRange();
        } else if ((event == "attack" || event == "gun_shot") && victim) {
            // Cleared first so that one event gives one strike and not another in the next frame.
            animation->ClearEvent();
            // A target of kind 1 is healed instead of struck; the firing checks below leave it out
            // as well.
            if (victim->GetKind() == 1)
                CastHeal();
            else
                ShootRanged();
        } else if (event == "shot_begin" && victim) {
            animation->ClearEvent();
            const ResourceType* gun = TypeAt(world, weaponIndex);
            auto* skeletal = dynamic_cast<SpineAniWrapper*>(animation);
            if (skeletal && skeletal->entity && (Has(gun, PROPERTY_RIFLE) || Has(gun, PROPERTY_PISTOL))) {
                KeyedStrings& texts = const_cast<KeyedStrings&>(gun->params);
                const std::string slot = texts.Get(HashStringBase<32>("slot"));
                // The gun held in the slot is a skeleton of its own: it plays its action, with the
                // idle animation added after it.
                if (SpineAnimationEntity* held = skeletal->entity->GetAttachedEntity(HashStringBase<32>(slot))) {
                    held->SetAnimationByName(texts.Get(HashStringBase<32>("action")).c_str(), false);
                    held->AddAnimationByName(texts.Get(HashStringBase<32>("idle")).c_str(), true);
                }
            }
        }
    }
    // The shooter's stand: checked every frame, after a fresh plan has had
    // its moment.
    victim = GetTarget();
    // The target was fetched again because the strike above may have changed it, and the state is
    // tested again for the same reason. Copies of another player's dwarf do not plan their own
    // stand.
    if (!victim || !ranged || remote || victim->GetKind() == 1 || state != AIAction::Attack) return;
    CheckFiringRange();
    // CheckFiringRange may just have set the state to None and asked for a path; a second check
    // would then be pointless.
    if (state == AIAction::Attack && replanPause <= 0.0f) CheckFiringPosition();
}
