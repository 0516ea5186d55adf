/*
 * Supplies the behaviour that hostile species build on: a species' own update ends in
 * Monster::Update, which turns animation events into strokes through AttackBuilding and runs the
 * creature's frame between its own checks. Targets come from FindNearestVisibleDwarf, Retaliate or
 * AttackStep and are kept in target. Path searches are asynchronous: a method requests one with
 * AddPath, and its callback takes over the maker's container as path and starts the walk. Job and
 * state together steer this flow, so most methods set the job before they change the state.
 */
#include "monsters/Monster.h"

#include <algorithm>

#include "creatures/AIDescription.h"
#include "creatures/CanDigs.h"
#include "creatures/PathContainer.h"
#include "creatures/PassRights.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"
#include "data/Config.h"
#include "creatures/TargetSearchGrid.h"
#include "data/BlockType.h"
#include "data/Properties.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "fauna/PathGoblinWalk.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "data/ParamReaders.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "session/BAEContainer.h"
#include "session/EventsManager.h"
#include "session/Sounds.h"
#include "world/DynamicLighting.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

Monster::Monster(const HashStringBase<32>& typeName, const vec2<int>& cell_, int32_t kind_)
    : Creature(typeName, cell_, kind_) {
    // Scales a 32-bit random number to a fraction and then to seconds: 2147483648 gives 0.5 and so
    // a delay of 1.5.
    expiryDelay = static_cast<float>(static_cast<double>(GlobalRandom.Next()) * (1.0 / 4294967296.0) * 3.0);
}

Monster::~Monster() = default;

// direction belongs to the caller and should be 1 or -1. A draw of 7 with direction -1 asks for -7
// columns and leaves direction at 1. It turns round even when no request could be made.
void Monster::StartColumnWalk(int low, int high, int32_t& direction) {
    const int distance = RandomRange(low, high) * direction;
    if (PathInstance* request = AddPath(new PathGoblinWalk(this, path.Get(), distance), cell))
        request->SetResultCallback(this, &Monster::OnColumnWalkPath);
    direction = -direction;
}

void Monster::OnColumnWalkPath(bool found, PathMaker* maker) {
    (void)found;
    // Without a new container the old path is kept, and the walk starts on that.
    if (maker && maker->container) path = maker->container;
    GoToTarget();
}

bool Monster::LoadParamsWithoutAnimations(engXmlNode& element) {
    const uint8_t wanted = loadAnimations;
    loadAnimations = 0;
    // The qualified call keeps a species' LoadParams from being entered again when it calls this
    // method. The flag is cleared only for the duration of the call and then put back.
    Monster::LoadParams(element);
    loadAnimations = wanted;
    return wanted != 0;
}

void Monster::LoadOwnAnimations(const engXmlNode& element, const AnimationNameTable& names, int slots) {
    // The table grows before the loaders run, so the species' slots exist when they are filled. It
    // is never shrunk here.
    if (animationTable.size() < static_cast<size_t>(slots)) animationTable.resize(static_cast<size_t>(slots));
    LoadAnimations(element, names);
    LoadAnimationSlots(element);
}

void Monster::LoadParams(engXmlNode& element) {
    Creature::LoadParams(element);
    // With an invalid element the field defaults stand, such as a fear radius of 4; the energy
    // display is created either way.
    if (element.IsValid()) {
        const std::shared_ptr<const AIDescription> description = DescribeAI(element);
        const AIDescription& d = *description;
        escapeDistance = d.ParamInt("escape_distance", 0);
        fearRadius = d.ParamInt("fear_radius", 4);
        hitSound = ReadChildValueString(element, "sounds/hit", "hit_body_body");
        attackPush = ReadParamBool(d.Param("attack_push"), "", false);
    }
    EnergyUI::Create("gfx/characters/extra/heart_green");
}

void Monster::Update(float dt) {
    if (job == AIAction::Leave) {
        colonyExtinctTime = 0.0f;
    } else {
        // A missing AIManager counts like a colony without living dwarves. Expire is then called
        // on each frame past the delay until the job becomes Leave, so overrides must bear
        // repeated calls.
        const AIManager* board = AIManager::PeekInstance();
        if (board && board->CountLivingWorkers() != 0) {
            colonyExtinctTime = 0.0f;
        } else {
            colonyExtinctTime += dt;
            if (colonyExtinctTime > COLONY_EXTINCT_DELAY) Expire();
        }
    }
    if (state == AIAction::Attack || state == AIAction::Dig) {
        if (IAnimation* animation = AnimationAt(animationIndex)) {
            // Events are cleared as they are taken, so one event gives one stroke. "eff" is
            // swallowed without effect. "attack" needs a target when attacking but none when
            // digging.
            if (animation->GetEvent() == "eff") {
                animation->ClearEvent();
            } else if ((state == AIAction::Dig || target) && animation->GetEvent() == "attack") {
                animation->ClearEvent();
                AttackBuilding();
            }
        }
    }
    if (job == AIAction::None && state == AIAction::Stopped) SetState(AIAction::None);
    if (state == AIAction::None && job == AIAction::Escape) job = AIAction::None;
    Creature::Update(dt);
    // Runs after the creature's frame, on the state that frame produced. A monster already in a
    // timed action does not start another pause, and an attacker is not held up. IsCrowded comes
    // last because asking it starts its cooldown.
    if (IsMovingState(state) && path && path->PointCount() > 0 && job != AIAction::TimedAction &&
        job != AIAction::Attack) {
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (monsters && monsters->IsCrowded(this, KIND_MONSTER)) StartTimedAction(CROWD_PAUSE, job, state, false);
    }
}

bool Monster::DropsWhenDigging(int blockTypeIndex) {
    const World* w = world;
    // An index outside the block list, or an empty entry in it, counts as an ordinary block that
    // drops.
    if (!w || blockTypeIndex < 0 || blockTypeIndex >= static_cast<int>(w->blockTypes.size())) return true;
    const BlockType* type = w->blockTypes[static_cast<size_t>(blockTypeIndex)];
    if (!type) return true;
    return !HasAnyProperty(type->properties, {PROPERTY_CREEP_PLANT, PROPERTY_PREDATOR_PLANT, PROPERTY_HEDGEHOG});
}

void Monster::OnLanded() {
    if (!world) return;
    const BlockType* own = world->GetBlockTypeAt(cell.x, cell.y);
    if (!own) return;
    const BlockType* hurting = nullptr;
    // The block in the monster's own cell is preferred to the one underneath, so landing hurts at
    // most once.
    if (HasAnyProperty(own->properties, {PROPERTY_HEDGEHOG})) {
        hurting = own;
    } else {
        const BlockType* below = world->GetBlockTypeAt(cell.x, cell.y + 1);
        if (below && HasAnyProperty(below->properties, {PROPERTY_HEDGEHOG})) hurting = below;
    }
    if (!hurting) return;
    // Twice the block's attack value: 3 costs 6 health. There is no attacker, which species
    // answering with Retaliate must expect.
    OnDamage(nullptr, 2.0f * hurting->properties.GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f), 0);
}

void Monster::Die() {
    // The mark moves to another monster in the same cell before this one dies. One that is already
    // marked has just its counter renewed.
    if (marked) {
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (Creature* other = monsters ? monsters->FindOtherMonsterAt(cell, this) : nullptr) {
            other->markCounter = other->missCount;
            if (!other->marked) {
                other->previouslyMarked = other->marked;
                other->marked = true;
                other->requestTimer = 0.0f;
            }
        }
    }
    Creature::Die();
    // Creature::Die need not end in the state Dead, and Die can be called again; rewarded keeps
    // the payment to one.
    if (state != AIAction::Dead || rewarded || !killedByPlayer) return;
    // A tenth of the maximum health: 50 health pays 5 experience.
    if (CharLevels* levels = CharLevels::PeekInstance()) levels->AddExperience("kill_monster", 0.1f * maxHealth, -1);
    rewarded = true;
    int32_t& count = OnlineAchievements::progress[ACH_MULTIKILLER];
    // Compared for equality, so the unlock is sent on the tenth kill and not again on the
    // eleventh.
    if (++count == MULTIKILL_COUNT) OnlineAchievements::Unlock(ACH_MULTIKILLER, "ACH_MULTIKILLER", false);
}

void Monster::AttackStep() {
    if (state == AIAction::Attack) return;
    if (job == AIAction::TimedAction && timedActionTimer <= 1.0f) return;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return;
    vec2<int> next = cell;
    bool hasNext = false;
    if (path && path->index + 1 < path->PointCount()) {
        if (PathPoint* point = path->GetPoint(path->index + 1)) {
            next = point->Cell();
            hasNext = true;
        }
    }
    IEnemyBase* candidate = nullptr;
    // A candidate must stand in the monster's own cell or the next cell of its path, and be on the
    // player's side. The one pair of kinds named here may also meet whatever the side.
    const auto fits = [&](IEnemyBase* t) {
        if (!t || t == this) return false;
        const vec2<int> at = t->GetCell();
        if (at != cell && !(hasNext && at == next)) return false;
        return t->GetSide() == SIDE_PLAYER || (GetKind() == 0x8C2B && t->GetKind() == 0x8C1E);
    };
    if (TargetSearchGrid* grid = TargetSearchGrid::Open()) {
        // Static to reuse its memory between calls, so its content is valid only until the next
        // AttackStep.
        static std::vector<IEnemyBase*> found;
        const vec2<int> to = hasNext ? next : cell;
        grid->CollectTargetsIf(cell, to, found, fits);
        if (!found.empty()) candidate = found.front();
    } else {
        for (IEnemyBase* t : enemies->byIdentifier)
            if (fits(t)) {
                candidate = t;
                break;
            }
    }
    if (!candidate) return;
    // From here on each test rejects the chosen candidate; no second one is tried in the same
    // call.
    if (playerAllied && (candidate->GetKind() == KIND_WORKER || candidate->GetSide() == SIDE_PLAYER)) return;
    if (IsTargetRemembered(candidate) || ranged) return;
    // With three attackers already on this side of the candidate, the monster keeps its present
    // course.
    if (enemies->CountAttackersOnSide(candidate, position) >= 3) return;
    if (!candidate->IsAlive() || candidate == target.Get()) return;
    if (!GridLineWalk(world, cell, candidate->GetCell())) return;
    target = candidate;
    recordedTargetCell = candidate->GetCell();
    // Going idle breaks off the present walk, so the next step starts from the new target.
    ReturnToIdle();
}

PathMaker* Monster::CreatePathMaker() {
    // One node per cell and no reopening: a search that runs dry fails.
    PathMonster* maker = new PathMonster(this, path.Get());
    maker->nodesPerCell = 1;
    maker->nodesPerCellOnRetry = 1;
    return maker;
}

bool Monster::GoToTarget() {
    // MonstersManager::CheckStuck measures these timers. Left over from an earlier walk, they
    // could make the new one count as stuck at its start.
    moveTimer1 = moveTimer2 = 0.0f;
    SetState(AIAction::Walk);
    recordedTargetCell = vec2<int>(0, 0);
    return true;
}

void Monster::AttackBuilding() {
    World* w = world;
    if (w) {
        const BlockType* here = w->GetAnyBlockTypeAtPoint(cell);
        // On a block that lists this kind and gives it a speed of 0 the monster is held fast, and
        // no stroke lands.
        if (here && HasAnyProperty(here->properties, {PROPERTY_SPEED}) &&
            IsKindIn(here->properties.FindValue(PROPERTY_CREATURE).creatureKinds) &&
            here->properties.GetFloat(PROPERTY_SPEED, static_cast<float>(walkSpeed), 1.0f) == 0.0f)
            return;
    }
    if (state == AIAction::Attack) {
        if (target && target->IsAlive()) {
            // The extra reference keeps the victim alive through OnDamage, which may change
            // target, so that its health can still be read afterwards.
            Ref<IEnemyBase> victim = target;
            victim->OnDamage(this, attack, 0);
            if (speciesFlag && victim->GetHealth() <= 0.0f)
                if (MonstersWaves* waves = MonstersWaves::PeekInstance()) ++waves->victims;
            // Pushes do not add up: a victim already in motion from a jump is left alone. With
            // facing -1 the push is (-100, -100), left and up, as y grows downwards.
            if (attackPush)
                if (AI* agent = dynamic_cast<AI*>(victim.Get()))
                    if (agent->jumpVelocity.x == 0.0f && agent->jumpVelocity.y == 0.0f) {
                        agent->jumpVelocity.x += static_cast<float>(facing < 0 ? -1 : 1) * 100.0f;
                        agent->jumpVelocity.y -= 100.0f;
                    }
        }
        if (Sounds* sounds = Sounds::PeekInstance())
            if (Sound* sound = sounds->GetSound(hitSound.c_str())) sounds->Play(sound, position);
    } else if (state == AIAction::Dig && w) {
        // The cell being dug comes from canDigs, where (0, 0) means none is set; otherwise the
        // next waypoint is struck. This branch shows and sounds the stroke but does not remove the
        // block.
        vec2<int> stroke = nextWaypoint;
        if (canDigs && canDigs->digCell != vec2<int>(0, 0)) stroke = canDigs->digCell;
        w->blockEffects.Add(stroke, Ref<BlocksAniEffect>(new BAEQuake(BlocksAniEffect::TARGET_CELL)));
        if (const BlockType* block = w->GetBlockTypeAt(stroke.x, stroke.y))
            if (block->sounds[SOUND_HIT])
                if (Sounds* sounds = Sounds::PeekInstance()) sounds->Play(block->sounds[SOUND_HIT], position);
    }
    if (target && (target->GetKind() & KIND_TOWER) && target->GetSide() == SIDE_PLAYER) {
        // The player is told of an attacked tower only when the monster is out of view. Without a
        // view it counts as out of sight.
        const Frustum* view = Frustum::PeekInstance();
        if (!view || !view->IsPointVisible(position))
            if (EventsManager* events = EventsManager::PeekInstance()) events->AddEvent(new BuildingAttackEvent(cell));
    }
}

int Monster::GetSide() { return playerAllied && !remote ? SIDE_PLAYER : SIDE_HOSTILE; }

bool Monster::IsRegisteredMonster() {
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return false;
    for (const Ref<Creature>& creature : monsters->creatures)
        if (creature.Get() == this) return true;
    return false;
}

void Monster::Flee() {
    target.Reset();
    SetJob(AIAction::Escape);
    // The job is already Escape, but a search under way is left to finish instead of being
    // doubled.
    if (IsPathPending(this)) return;
    PathContainer* container = path ? path.Get() : nullptr;
    if (PathInstance* request = AddPath(new PathEscapeToDark(this, container), cell))
        request->SetResultCallback(this, &Monster::OnEscapePath);
}

void Monster::OnEscapePath(bool found, PathMaker* maker) {
    if (maker && maker->container) path = maker->container;
    // A failed search is still walked when its partial way has at least three points. The
    // container is taken over first, so the count is that of the new way.
    if (!found && (!path || path->PointCount() < 3)) {
        escapeFailed = 1;
        return;
    }
    // The same steps as Monster::GoToTarget, done without the virtual call a species may override.
    escapeFailed = 0;
    moveTimer1 = moveTimer2 = 0.0f;
    SetState(AIAction::Walk);
    recordedTargetCell = vec2<int>(0, 0);
}

bool Monster::IsCellDark(const vec2<int>& at) {
    if (!world) return false;
    const float size = static_cast<float>(CellSize());
    // The cell's centre in pixels: cell 3 with size 40 gives 140.
    const float point[2] = {static_cast<float>(at.x) * size + size / 2.0f,
                            static_cast<float>(at.y) * size + size / 2.0f};
    const WorldCell* c = world->CellAt(at.x, at.y);
    const TBaseColor3<int> light =
        DynamicLighting::LightColorAt(*world, point, c ? c->flags : 0, c ? static_cast<int>(c->fg) : -1);
    // A single channel above 0 makes the cell lit. Without a world it is reported as not dark.
    return light.r == 0 && light.g == 0 && light.b == 0;
}

Ref<IEnemyBase> Monster::FindNearestVisibleDwarf() {
    candidateCounter = 0;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return nullptr;
    // Distances are compared squared. With radius 5 the bound is 25, and a dwarf exactly 5 cells
    // away is already out of sight.
    const int sight = radius * radius;
    Ref<IEnemyBase> best;
    int bestDistance = 10000;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
        const vec2<int> at = dwarf->GetCell();
        const int distance = CellDistanceSq(at);
        if (distance >= sight) continue;
        // A direct neighbour is seen without the line test.
        if (distance != 1 && !GridLineWalk(world, at, cell)) continue;
        if (IsTargetRemembered(dwarf.Get())) continue;
        ++candidateCounter;
        // Strictly nearer, so of two equally distant dwarves the earlier in the roster stays.
        if (distance < bestDistance) {
            best = dwarf.Get();
            bestDistance = distance;
        }
    }
    return best;
}

void Monster::Retaliate(IEnemyBase* attacker) {
    // A monster with an attack job keeps its victim, so a second attacker cannot pull it away.
    if (job == AIAction::Attack) return;
    if (attacker && target.Get() == attacker) return;
    target = attacker;
    SetJob(AIAction::Attack);
    ReturnToIdle();
}

void Monster::StopAtDoors() {
    // Each slot gets its own new object and loses what it held, so other rights for these slots
    // must be added after this call.
    for (int slot : {0, 2}) {
        Ref<PassRights> doors(new PassRights);
        doors->items.push_back(Ref<PassRightsItem>(new PassRightsBlockDoor));
        passRights[slot] = doors;
    }
}

bool Monster::IsBreakableOnPath(const vec2<int>& at) {
    if (!world || !world->IsInGrid(at.x, at.y)) return false;
    const BlockType* type = world->GetBlockTypeAt(at.x, at.y);
    if (!type) return false;
    if (type->properties.bits.Has(PROPERTY_PATH_PERMEABLE)) return true;
    if (!world->TestCellFlag(at.x, at.y, CELL_BUILT) || type->HasPropertyOrParent(PROPERTY_STAGING)) return false;
    if (world->IsBlocked(at.x, at.y, false, false, cell)) return true;
    for (const Ref<PassRights>& rights : passRights)
        if (rights && rights->CanPass(type, at, cell)) return true;
    return false;
}

bool Monster::GoToCellOnMonsterPath(const vec2<int>& target, bool force) {
    // A forced call passes the delay but sets it anew as well. The parameter target is a cell and
    // hides the field of the same name, which stays untouched.
    if (goToDelay > 0.0f && !force) return false;
    SetJob(AIAction::Roam);
    goToDelay = Config::Instance()->doagaintime;
    pathMan = new PathMan(this);
    auto* request = new PathStructTyped<PathMonster>(this, cell, target);
    request->SetGoal(target, 1);
    pathMan->requests.push_back(request);
    SetState(AIAction::WaitForPath);
    return true;
}
