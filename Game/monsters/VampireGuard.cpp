/*
 * Runs a monster that sleeps until something wakes it, then fights at close quarters or from a
 * distance, raises undead and leaves recipes behind when it dies. While sleeping is set, Update
 * does nothing but UpdateAsleep; afterwards it runs the base frame, corrects the fight and drives
 * the raising. ReturnToIdle picks the way of fighting and asks for a path, and OnFightPath turns
 * the answer into a walk, a shot on the spot or a remembered target. The ranged flag carries that
 * choice on to AttackBuilding, which deals the blow. With deadLord set, the guard wakes
 * differently and neither shoots nor raises.
 */
#include "monsters/VampireGuard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/AIDescription.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "data/LevelConfig.h"
#include "data/ParamReaders.h"
#include "data/Properties.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/MFireball.h"
#include "objects/MSpark.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Added to AI::radius before squaring: a radius of 10 would give a reach of 12 * 12 = 144, not 100
// + 2.
constexpr int kSightMargin = 2;
// A raised creature fades in over this long and stands this long after.
constexpr float kRaiseFade = 1.0f;
constexpr float kRaiseStand = 1.5f;
constexpr int kRaiseCells = 3;
// The dead lord wakes for a dwarf below this squared distance.
constexpr int kDeadLordWakeSq = 37;

void LogGuard(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "VampireGuard: " + text));
}

}  // namespace

VampireGuard::VampireGuard(const HashStringBase<32>& typeName, const vec2<int>& cell_)
    : Monster(typeName, cell_, KIND), DLight(2, 0.2f, TBaseColor3<int>(130, 255, 130)) {}

VampireGuard::~VampireGuard() = default;

// A sleeper reports its light far off at -100, -100, so no glow marks its cell. The cell and the
// position switch on the same flag and have to agree.
vec2<int> VampireGuard::GetLightCell() const { return sleeping ? vec2<int>(-100, -100) : cell; }

vec2<float> VampireGuard::GetLightPosition() const { return sleeping ? vec2<float>(-100.0f, -100.0f) : position; }

// UpdateAsleep clears sleeping as soon as the dead lord starts to wake, so the second test keeps
// it inactive while the waking animation is the current one.
bool VampireGuard::IsInactive() {
    if (sleeping) return true;
    if (deadLord && animationIndex == ANI_WAKING) return true;
    return Monster::IsInactive();
}

// --- the description and the record ---

void VampireGuard::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    const AIDescription& d = *description;
    mithrilVulnerability = ReadParamFloat(d.Param("vulnerability_mithril"), "", 3.0f);
    shortRangeVulnerability = ReadParamFloat(d.Param("vulnerability_short_range"), "", 1.5f);
    // Drawn anew for this guard, on top of the speed the base has by now, so two guards of one
    // type can walk at different speeds.
    walkSpeed += RandomRange(0, 4);
    deadLord = ReadParamBool(d.Param("dead_lord"), "", false);
}

// Load reads in this same order, with the base record last. With three recipes the guard's own
// part takes 4 + 12 + 4 + 8 + 1 = 29 bytes.
void VampireGuard::Save(engFile& stream) {
    if (stream.IsValid()) WriteInt32(stream, static_cast<int32_t>(carriedRecipes.size()));
    for (int32_t hash : carriedRecipes)
        if (stream.IsValid()) WriteInt32(stream, hash);
    WriteFloat(stream, raiseCooldown);
    WriteInt32(stream, raisePoint.x);
    WriteInt32(stream, raisePoint.y);
    WriteUInt8(stream, sleeping);
    Monster::Save(stream);
}

bool VampireGuard::Load(engFile& stream) {
    carriedRecipes.clear();
    // Saves before version 168 hold one hash with no count ahead of it, hence the 1. They also
    // lack the cooldown, the raise point and the sleep byte, which then keep their present values.
    int32_t count = 1;
    if (SaveVersion >= 168 && !ReadInt32(stream, &count)) {
        LogGuard("short record");
        return false;
    }
    // Each hash takes four bytes: a count the file cannot hold is refused
    // before anything is made for it.
    const int left = stream.GetSize() - stream.Tell();
    // Multiplied in 64 bits, because a count of 1073741824 times 4 would overflow an int and could
    // slip past the test. A negative left switches the size test off.
    if (count < 0 || (left >= 0 && static_cast<int64_t>(count) * 4 > left)) {
        LogGuard("carried recipe count " + std::to_string(count) + " does not fit the file");
        return false;
    }
    std::vector<int32_t> recipes(static_cast<size_t>(count));
    for (int32_t& hash : recipes)
        if (!ReadInt32(stream, &hash)) {
            LogGuard("short record");
            return false;
        }
    float cooldown = raiseCooldown;
    vec2<int> point = raisePoint;
    uint8_t asleep = sleeping;
    if (SaveVersion >= 168 && (!ReadFloat(stream, &cooldown) || !ReadInt32(stream, &point.x) ||
                               !ReadInt32(stream, &point.y) || !ReadUInt8(stream, &asleep))) {
        LogGuard("short record");
        return false;
    }
    // A NaN or positive infinite cooldown would never count down to 0, and the guard could not
    // raise anything again.
    if (!std::isfinite(cooldown)) {
        LogGuard("raise cooldown is not a number");
        return false;
    }
    // The fields change together once the guard's own part has been read and checked. On an
    // earlier failure the cooldown, point and sleep flag are untouched, but carriedRecipes is
    // already empty.
    carriedRecipes = std::move(recipes);
    raiseCooldown = cooldown;
    raisePoint = point;
    sleeping = asleep ? 1 : 0;
    return Monster::Load(stream);
}

// --- the frame ---

bool VampireGuard::IsDwarfTarget(IEnemyBase* other) {
    // Both the dead lord's waking and FindCandidate filter through this test, so a kind added here
    // can wake it as well as be fought. Null is no target.
    return other && other->IsKindAny({1, 0x8C22, 0x29}) && other->IsAlive() && !other->IsOutOfReach();
}

void VampireGuard::UpdateAsleep() {
    World* w = world;
    if (!w) return;
    if (!deadLord) {
        // An ordinary guard wakes at once when its own cell is revealed. The search for a dwarf
        // nearby runs while the cell is still hidden, and it asks for distance alone, not for a
        // clear line.
        bool wake = !w->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED);
        if (!wake)
            if (const AIManager* board = AIManager::PeekInstance()) {
                const int reach = (AI::radius + kSightMargin) * (AI::radius + kSightMargin);
                for (const Ref<Worker>& dwarf : board->workers) {
                    if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
                    if (CellDistanceSq(dwarf->cell) <= reach) {
                        wake = true;
                        break;
                    }
                }
            }
        if (wake) {
            sleeping = 0;
            w->RevealAround(cell, 2);
        }
        return;
    }
    Game* game = Game::PeekInstance();
    const LevelConfig* level = LevelConfig::PeekInstance();
    // On a network client in a biome level the flag is simply dropped: no waking animation, no
    // revealing and no camera move.
    if (level && level->isBiome && game && game->IsNetworkClient()) {
        sleeping = 0;
        return;
    }
    if (EnemyManager* enemies = EnemyManager::PeekInstance())
        for (IEnemyBase* other : enemies->byIdentifier) {
            // A dwarf six cells off in a straight line (36) wakes it, while one six across and one
            // down (37) does not. The first match ends the search.
            if (!IsDwarfTarget(other) || CellDistanceSq(other->GetCell()) >= kDeadLordWakeSq) continue;
            if (game) game->selectedCreature.Reset();
            w->RevealAround(cell, 5);
            if (game) game->CenterCameraOn(position);
            SetState(ANI_WAKING);
            sleeping = 0;
            return;
        }
    facing = -1;
    const int s = CellSize();
    // The position is the middle of the body, so half the height is taken off the cell's lower
    // edge to set the feet on the floor. With cells of 32, cell.y 4 and height 60 this gives 160 -
    // 30 = 130.
    position.y = static_cast<float>((cell.y + 1) * s) - static_cast<float>(height) / 2.0f;
    if (animationIndex != ANI_SLEEPING) PlayAnimation(ANI_SLEEPING, true);
    // Update returns without the base frame while the guard sleeps, so the animations are
    // refreshed here.
    RefreshAnimations();
}

void VampireGuard::Update(float dt) {
    velocity = vec2<float>();
    if (sleeping) {
        UpdateAsleep();
        return;
    }
    if (deadLord && animationIndex == ANI_EARTHQUAKE)
        if (IAnimation* quake = AnimationAt(ANI_EARTHQUAKE))
            if (quake->GetEvent() == "earthquake") {
                // Cleared so that one earthquake event gives one shake and one sound.
                quake->ClearEvent();
                if (Game* game = Game::PeekInstance())
                    game->cameraOffsetAnimation.AddAnimation(new AniShake(10.0f, 7.0f), 0.0f, false);
                if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("earthquake", position);
            }
    // The size of this list decides whether more undead may be raised, so those that died, were
    // removed or strayed beyond RAISED_REACH_SQ give up their place before the frame goes on.
    raisedUndead.erase(std::remove_if(raisedUndead.begin(), raisedUndead.end(),
                                      [this](const Ref<Creature>& undead) {
                                          return !undead || undead->IsDeadOrDying() || undead->removed ||
                                                 CellDistanceSq(undead->cell) > RAISED_REACH_SQ;
                                      }),
                       raisedUndead.end());
    Monster::Update(dt);
    // The base frame may have ended its life; nothing below may then hand a dying guard a new job
    // or state.
    if (IsDeadOrDying()) return;
    if (job == AIAction::Attack && target) {
        IAnimation* current = AnimationAt(animationIndex);
        // The fight is reconsidered at the "pre" mark of the current animation, not in each frame.
        // Clearing the event makes it count once.
        if (current && current->GetEvent() == "pre") {
            current->ClearEvent();
            if (target->GetJob() == AIAction::Escape) {
                target.Reset();
                SetJob(AIAction::None);
                SetState(AIAction::None);
                return;
            }
            if (!deadLord) {
                const int d = CellDistanceSq(target->GetCell());
                const int h = HalfSight();
                const int far = (AI::radius + kSightMargin) * (AI::radius + kSightMargin);
                const bool targetAttacks = target->GetState() == AIAction::Attack;
                // Three cases no longer fit: walking up to a target beyond half sight that is not
                // attacking, shooting at one within half sight, and attacking one out of reach.
                // With h 5, a distance of 26 ends the walk and 25 ends the shooting. The target
                // stays set, so ReturnToIdle can choose again by the same limits.
                if ((state == AIAction::Walk && !ranged && d > h * h && !targetAttacks) ||
                    (state == AIAction::Attack && ranged && d <= h * h) || (state == AIAction::Attack && d > far)) {
                    SetJob(AIAction::None);
                    SetState(AIAction::None);
                }
            }
        }
    }
    // The cooldown runs down with time during an attack job alone; hits from out of sight shorten
    // it further in OnDamage.
    if (job == AIAction::Attack) raiseCooldown -= dt;
    // During a raising no new target is chosen, so the animation can reach its "attack" event,
    // where the undead appear, and then its end, which frees the guard.
    if (state != AIAction::Rodad) {
        ChooseTarget(dt);
    } else if (animationIndex == ANI_RAISE) {
        IAnimation* raise = AnimationAt(ANI_RAISE);
        if (raise && raise->IsFinished()) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        } else if (raise && raise->GetEvent() == "attack") {
            raise->ClearEvent();
            RaiseUndead();
        }
    }
    // If the request was never made, or ended without moving the guard on, it would wait for ever;
    // with nothing pending it becomes free again.
    if (state == AIAction::WaitForPath && !IsPathPending(this)) SetState(AIAction::None);
}

void VampireGuard::UpdateCombat(float dt) {
    // Entering combat wakes the guard whatever the rules in UpdateAsleep say.
    sleeping = 0;
    Monster::UpdateCombat(dt);
}

bool VampireGuard::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    // It needs headroom: with the cell above its present one blocked, no jump is allowed, wherever
    // it leads.
    if (IsCellBlocked(cur.x, cur.y - 1, false, cur)) return false;
    return Monster::CanJumpTo(cand, cur);
}

// --- targets and fighting ---

Ref<IEnemyBase> VampireGuard::FindCandidate() {
    // The dead lord picks nobody while its earthquake animation is the current one.
    if (deadLord && animationIndex == ANI_EARTHQUAKE) return nullptr;
    Ref<IEnemyBase> best;
    int bestDistance = 0;
    int seen = 0;
    const int reach = (AI::radius + kSightMargin) * (AI::radius + kSightMargin);
    // Sight is measured from one cell above the guard's own, the height of its head.
    const vec2<int> eye(cell.x, cell.y - 1);
    if (EnemyManager* enemies = EnemyManager::PeekInstance())
        for (IEnemyBase* other : enemies->byIdentifier) {
            if (!IsDwarfTarget(other) || other->GetJob() == AIAction::Escape) continue;
            const vec2<int> at = other->GetCell();
            const int distance = CellDistanceSq(at);
            if (distance >= reach) continue;
            // A straight neighbour, at squared distance 1, needs no clear line; others do.
            // Remembered targets, such as those OnFightPath could not reach, are passed over.
            if (distance != 1 && !GridLineWalk(world, eye, at)) continue;
            if (IsTargetRemembered(other)) continue;
            ++seen;
            // On equal distances the one met first stays. The counter still takes in each fitting
            // creature, not just the winner.
            if (!best || distance < bestDistance) {
                best = other;
                bestDistance = distance;
            }
        }
    candidateCounter = seen;
    return best;
}

void VampireGuard::ReturnToIdle() {
    if (!target) {
        Monster::ReturnToIdle();
        return;
    }
    SetJob(AIAction::Attack);
    const vec2<int> goal = target->GetCell();
    const int d = CellDistanceSq(goal);
    const int h = HalfSight();
    const int far = (AI::radius + kSightMargin) * (AI::radius + kSightMargin);
    // Shooting is for an ordinary guard whose target is not attacking and stands beyond half sight
    // but within reach. With h 5 and AI::radius 10 that means squared distances from 26 to 144.
    ranged = (deadLord || target->GetState() == AIAction::Attack || d <= h * h || d > far) ? 0 : 1;
    SetState(AIAction::WaitForPath);
    PurgeFinished();
    if (!path) path = new PathContainer;
    // For shooting, the retreat search looks for a place between h and AI::radius columns from the
    // target; otherwise the path leads to the target's cell. If no request comes back, no callback
    // is set, and Update takes the guard out of WaitForPath.
    PathMaker* maker =
        ranged ? static_cast<PathMaker*>(new PathMonsterRetreat(this, path.Get(), target.Get(), h, AI::radius))
               : static_cast<PathMaker*>(new PathMonster(this, path.Get()));
    maker->timeLimit = 2.0f;
    if (PathInstance* request = AddRequest(maker, cell, goal, 1))
        request->SetResultCallback(this, &VampireGuard::OnFightPath);
}

void VampireGuard::OnFightPath(bool found, PathMaker* maker) {
    if (maker && maker->container) path = maker->container;
    // A path of two or more points is walked even when the goal was not found, so the guard still
    // gets nearer.
    if ((path && path->PointCount() > 1) || found) {
        moveTimer1 = moveTimer2 = 0.0f;
        SetState(AIAction::Walk);
        return;
    }
    // Without a path an ordinary guard shoots from where it stands if the target is closer than
    // AI::radius. Otherwise the target is remembered, so that FindCandidate does not offer it
    // again straight away.
    if (!deadLord && target) {
        const int sight = AI::radius * AI::radius;
        if (CellDistanceSq(target->GetCell()) < sight) {
            ranged = 1;
            SetState(AIAction::Attack);
            return;
        }
    }
    AddTarget(target.Get());
    SetState(AIAction::None);
}

void VampireGuard::AttackBuilding() {
    if (state != AIAction::Attack || !target || !target->IsAlive()) return;
    // This extra reference holds the victim through the blow, even if the damage makes the guard
    // let go of target.
    Ref<IEnemyBase> victim = target;
    AI* agent = dynamic_cast<AI*>(victim.Get());
    const float side = static_cast<float>(facing < 0 ? -1 : 1);
    // A push is given just to a body with no jump velocity, so pushes do not pile up. A stab sets
    // 300 sideways and 200 upwards; the attackPush below then finds a velocity and adds nothing.
    if (animationIndex == ANI_STAB && agent && agent->jumpVelocity.x == 0.0f && agent->jumpVelocity.y == 0.0f)
        agent->jumpVelocity = agent->jumpVelocity + vec2<float>(side * 300.0f, -200.0f);
    if (!ranged) {
        victim->OnDamage(this, attack, 0);
        if (attackPush && agent && agent->jumpVelocity.x == 0.0f && agent->jumpVelocity.y == 0.0f)
            agent->jumpVelocity = agent->jumpVelocity + vec2<float>(side * 100.0f, -100.0f);
        if (Sounds* sounds = Sounds::PeekInstance())
            if (Sound* sound = sounds->GetSound(hitSound.c_str())) sounds->Play(sound, position);
        return;
    }
    vec2<float> point;
    // The starting point is read from the ranged animation, whichever one is playing.
    GetAnimationPoint(point, "fireball", ANI_RANGED);
    const vec2<float> from = position + point;
    const World* w = world;
    if (!w) return;
    // About three shots in ten are sparks, the rest fireballs.
    if (RandomRange(0, 99) < 30)
        MSpark::Cast(from, victim.Get(), w->FindItem(HashStringBase<32>("vampire_spark")), this, true, 1.0f);
    else
        LaunchFireball(from, victim->GetPosition(), w->FindItem(HashStringBase<32>("vampire_fire")), this, 1.0f);
}

void VampireGuard::OnAnimationEvent(float dt) {
    if (state == AIAction::Attack) {
        IAnimation* current = AnimationAt(animationIndex);
        const bool stroke = animationIndex == ANI_MELEE || animationIndex == ANI_STAB;
        // A stroke under way is left to finish; a new one is drawn after that, a stab in about
        // three of ten cases.
        if (!(stroke && current && !current->IsFinished()))
            PlayAnimation(RandomUnit() < 0.3f ? ANI_STAB : ANI_MELEE, true);
    } else if (state == AIAction::Rodad) {
        // Started once and then left alone, because Update waits for this animation's event and
        // its end.
        if (animationIndex != ANI_RAISE) PlayAnimation(ANI_RAISE, false);
    } else {
        Monster::OnAnimationEvent(dt);
    }
    RefreshAnimations();
}

void VampireGuard::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    if (attacker && attacker->GetKind() == 1)
        if (const Worker* dwarf = dynamic_cast<const Worker*>(attacker))
            if (const World* w = world)
                if (dwarf->weaponIndex >= 0 && dwarf->weaponIndex < static_cast<int>(w->resources.size()) &&
                    w->resources[static_cast<size_t>(dwarf->weaponIndex)].properties.bits.Has(PROPERTY_MITHRIL))
                    amount *= mithrilVulnerability;
    // The factors multiply: with the defaults, a mithril blow of 10 at short range does 10 * 3 *
    // 1.5 = 45.
    if (damageKind == 0) amount *= shortRangeVulnerability;
    // Calls Creature's version directly, so the choice of a new target is made by the rules below.
    Creature::OnDamage(attacker, amount, damageKind);
    if (deadLord && animationIndex == ANI_EARTHQUAKE) return;
    if (!attacker || IsDeadOrDying()) return;
    // It turns on the attacker if it has no target, or if a blow of kind 0 lands while its target
    // is not next to it. A diagonal neighbour, at 2, is kept; one two cells away, at 4, is given
    // up. A raising is not interrupted.
    if (attacker != target.Get() && state != AIAction::Rodad &&
        (!target || (CellDistanceSq(target->GetCell()) > 3 && damageKind == 0))) {
        target = attacker;
        if (job != AIAction::Attack) ReturnToIdle();
    }
    // Hits from someone it cannot see bring the raising closer: a cooldown of 5 falls to 3, 1 and
    // then -1, and the third hit sets it off.
    if (raiseCooldown > 0.0f && !GridLineWalk(world, vec2<int>(cell.x, cell.y - 1), attacker->GetCell()))
        raiseCooldown -= 2.0f;
    if (!deadLord && state != AIAction::Rodad && raiseCooldown <= 0.0f && raisedUndead.size() <= 1) {
        SetState(AIAction::Rodad);
        // Kept until the animation's "attack" event, so the undead rise where the attacker stood
        // at this hit, even if it has moved on.
        raisePoint = attacker->GetCell();
    }
}

void VampireGuard::RaiseUndead() {
    // This limit is tested once, before the loop, so one raising can add a creature for each cell
    // found and take the list past two.
    if (raisedUndead.size() > 1) return;
    // Set before the checks below, so an attempt that raises nothing costs the full wait too.
    raiseCooldown = static_cast<float>(RandomRange(15, 40));
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!world || !monsters) return;
    std::vector<vec2<int>> cells;
    GridFloodFillFiltered(*world, raisePoint, kRaiseCells, cells);
    for (const vec2<int>& at : cells) {
        const char* type = RandomRange(0, 99) < 40 ? "zombie" : "skeleton";
        Creature* undead = monsters->CreateCreature(HashStringBase<32>(type), &at, 0);
        if (!undead) continue;
        undead->animations.clear();
        undead->idle = false;
        undead->AddAnimation(new AniFade(255.0f, kRaiseFade), -1.0f, false);
        undead->StartTimedAction(kRaiseStand, 0, 0, false);
        undead->velocity.x = 0.0f;
        raisedUndead.push_back(Ref<Creature>(undead));
    }
}

// --- death ---

void VampireGuard::HandOutRecipes() {
    World* w = world;
    if (!w) return;
    const int recipeResource = w->FindResourceIndex(HashStringBase<32>("recipe"));
    for (int32_t hash : carriedRecipes) {
        Recipe* recipe = FindRecipeByNameHash(static_cast<uint32_t>(hash));
        // Unknown hashes and recipes already enabled are passed over, so they bring neither
        // experience nor an item.
        if (!recipe || recipe->enabled) continue;
        recipe->ShuffleIngredients();
        recipe->allowed = true;
        recipe->crafted = true;
        recipe->SetEnabled(true);
        if (CharLevels* levels = CharLevels::PeekInstance()) levels->AddExperience("new_recipe", 1.0f, -1);
        std::vector<DynamicEntity*> dropped;
        w->SpawnResourceItems(dropped, recipeResource, recipe->index, 1, position.x, position.y, 4);
        // The drop may yield nothing, so the list is checked before its first item is made to
        // glow.
        if (!dropped.empty()) dropped.front()->scrollGlow = true;
    }
}

void VampireGuard::Die() {
    // Done before the base death, while world and position are still those of the living guard,
    // since the items drop at its position.
    HandOutRecipes();
    Monster::Die();
}

// --- the retreat search ---

PathMonsterRetreat::PathMonsterRetreat(AI* owner_, PathContainer* container_, IEnemyBase* target_, int minimum_,
                                       int maximum_)
    : PathMonster(owner_, container_), target(target_), minimum(minimum_), maximum(maximum_) {}

int PathMonsterRetreat::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    // The goal is ignored, since many cells could serve; the distance is taken from the owner's
    // own cell. With minimum 5, a cell at squared distance 36 scores 11, or 21 if the owner cannot
    // stand there.
    const int d = owner->CellDistanceSq(node->Cell());
    int h = std::abs(d - minimum * minimum);
    if (!owner->CanStandAt(node->x, node->y, false, -1)) h += 10;
    return h;
}

PathPoint* PathMonsterRetreat::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node || !target || !world) return nullptr;
    const vec2<int> at = node->Cell();
    const vec2<int> aim = target->GetCell();
    if (Water* water = Water::PeekInstance())
        if (water->PrismLevelAt(at) >= 3) return nullptr;
    // Range is counted in columns alone: with 5 and 10 as limits, a cell 7 columns off fits
    // whatever its row, provided the line from the target is clear and the owner can walk there.
    // Returning null lets the search go on.
    const int columns = std::abs(at.x - aim.x);
    if (columns < minimum || columns > maximum || at == aim) return nullptr;
    if (!GridLineWalk(world, aim, at)) return nullptr;
    if (!owner->IsWalkableCell(at.x, at.y, false, true)) return nullptr;
    // The search was started towards the target's cell, so the container is told which cell was
    // really chosen.
    if (container) container->goal = at;
    return node;
}

bool PathMonsterRetreat::IsPassable(const vec2<int>& at, const vec2<int>& from) {
    (void)from;
    // Keeps the search within a band of columns around the owner: at x 40 with maximum 10 it may
    // use columns 30 to 50. Rows are not limited here.
    return std::abs(at.x - owner->cell.x) <= maximum;
}
