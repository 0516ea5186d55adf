#include "fauna/Frostling.h"

#include <cmath>
#include <string>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/FrostlingSpawner.h"
#include "fauna/PathGoblinWalk.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "monsters/StolenStock.h"
#include "monsters/WallClimbingCreature.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int32_t KIND_DWARF = 1;
constexpr int32_t KIND_ANIMAL_MASK = 0x4000;

void LogFrostling(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Frostling: " + text));
}

float RetryTime() {
    const Config* config = Config::PeekInstance();
    return config ? config->doagaintime : 0.0f;
}

bool IsDwarf(IEnemyBase* other) { return other && other->GetKind() == KIND_DWARF; }

}  // namespace

Frostling::Frostling(const HashStringBase<32>& typeName, const vec2<int>& cell)
    : Monster(typeName, cell, KIND), patrolDirection(RandomSign()) {}

Frostling::~Frostling() = default;

void Frostling::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    attackThreshold = ReadParamPercent(element, "params/attack_healt") * maxHealth / 100.0f;
    campFightRadius = ReadChildValueInt(element, "params/camp_fight_radius", 0);
    const IntRange tour = RoundRange(ReadParamRange(element, "params/tour_distance", FloatRange{0.0f, 0.0f}));
    patrolLow = tour.low;
    patrolHigh = tour.high;
    hunting = ReadParamBool(element, "params/enable_hunting", true);
    missiles = ReadParamBool(element, "params/enable_missile", true);
}

int Frostling::GetThreatClass() { return FrostlingSpawner::hostile ? 2 : 8; }

bool Frostling::IsHostileTo(IEnemyBase* other) {
    if (!other || other == this) return false;
    const int kind = other->GetKind();
    return kind != KIND && kind != CAMP_KIND;
}

void Frostling::SetState(int value) { Monster::SetState(value); }

bool Frostling::GoToTarget() {
    // A way without points (it stands at its goal) is not walked: walking
    // it would step the path index past the points and spoil the record.
    if (!path || path->PointCount() == 0) {
        SetState(AIAction::Stopped);
        return false;
    }
    return Monster::GoToTarget();
}

// --- the frame ---

void Frostling::Update(float dt) {
    homeCooldown -= dt;
    Monster::Update(dt);
    if (IsDeadOrDying() || removed) return;

    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (job != AIAction::None && job != AIAction::TimedAction && path && path->PointCount() > 0 && monsters &&
        monsters->IsCrowded(this, KIND))
        StartTimedAction(CROWD_PAUSE, job, state, false);

    // Two idle frostlings on one cell: this one walks off.
    if ((state == AIAction::None || state == AIAction::WaitForPath) && idleTime > 0.2f && monsters) {
        for (const Ref<Creature>& other : monsters->creatures) {
            if (!other || other.Get() == this || other->IsInactive()) continue;
            if (other->GetKind() != KIND || other->state != AIAction::None || other->cell != cell) continue;
            if (ReplanPath(other.Get())) SetState(AIAction::Walk);
            break;
        }
    }

    // A peaceful frostling never keeps a dwarf as its target.
    if (!FrostlingSpawner::hostile && (job == AIAction::Attack || state == AIAction::Attack) && IsDwarf(target.Get()))
        DropTarget();

    UpdateByJob();
    ChooseTarget(dt);
}

void Frostling::UpdateByJob() {
    if (job == AIAction::Approach && state == AIAction::Stopped && errand == ERRAND_COLLECTING) {
        if (world) {
            std::vector<int> taken, containers;
            const vec2<int> goal = path && path->PointCount() > 0 ? path->goal : cell;
            const float back = position.x - static_cast<float>(facing) * 0.35f * static_cast<float>(width);
            world->CollectDroppedAt(taken, containers, vec2<int>(static_cast<int>(back), static_cast<int>(position.y)),
                                    goal.x, goal.y);
            cargo.insert(cargo.end(), taken.begin(), taken.end());
        }
        errand = ERRAND_NONE;
        GoToCamp(true);
        return;
    }
    if ((job == AIAction::GoHome || job == AIAction::ReturnHome) && state == AIAction::WaitForPath) {
        if (pathMan) {
            bool done = false;
            std::unique_ptr<PathStruct> found = pathMan->PollFront(done);
            if (found)
                GoToTarget();
            else if (done)
                SetState(AIAction::None);
        } else {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
    if (job == AIAction::None) {
        if (errand == ERRAND_HUNTING && FindLooseResource()) return;
        errand = ERRAND_NONE;
        GoToCamp(false);
    }
    if (state == AIAction::Stopped && world)
        for (ItemEntity* warehouse : world->warehouses)
            if (warehouse && warehouse->GetCell() == cell) {
                Steal();
                GoToCamp(true);
                return;
            }
    if (job == AIAction::ReturnHome) {
        if (state == AIAction::Stopped) Steal();
        if (state == AIAction::Stopped || state == AIAction::None) GoToCamp(true);
    } else if (job == AIAction::GoHome) {
        if (state == AIAction::Stopped && errand == ERRAND_NONE) {
            FrostlingSpawner::AddToHoard(cargo);
            cargo.clear();
            SetJob(AIAction::Wander);
            SetState(AIAction::WaitForPath);
            StartPatrol();
        } else if (state == AIAction::None) {
            SetJob(AIAction::Wander);
        }
    } else if (job == AIAction::Wander) {
        if (IsPathPending(this)) return;
        if ((state == AIAction::None || state == AIAction::Stopped) && errand == ERRAND_NONE) {
            GoToCamp(true);
        } else if (state == AIAction::Walk) {
            const Water* water = Water::PeekInstance();
            if (water && water->HasLevel(secondWaypoint, 3)) GoToCamp(true);
        }
    }
}

void Frostling::StartPatrol() {
    const int distance = RandomRange(patrolLow, patrolHigh) * patrolDirection;
    if (PathInstance* request = AddPath(new PathGoblinWalk(this, path.Get(), distance), cell))
        request->SetResultCallback(this, &Frostling::OnPatrolPath);
    patrolDirection = -patrolDirection;
}

void Frostling::OnPatrolPath(bool found, PathMaker* maker) {
    // The walk search answers its farthest reach, found or not.
    (void)found;
    if (maker && maker->container) path = maker->container;
    GoToTarget();
}

// --- errands ---

void Frostling::GoToCamp(bool forced) {
    if (!forced && homeCooldown > 0.0f) return;
    homeCooldown = RetryTime();
    ItemEntity* camp = world ? world->FindEntityWithProperty(PROPERTY_FROSTLING_CAMP) : nullptr;
    if (!camp) return;
    pathMan = new PathMan(this);
    pathMan->RequestPath(cell, camp->GetCell());
    SetJob(AIAction::GoHome);
    SetState(AIAction::WaitForPath);
}

bool Frostling::FindLooseResource() {
    if (!world) return false;
    for (const Ref<DynamicEntity>& loose : world->dynamicObjects) {
        if (!loose || loose->resourceIndex < 0 || loose->worker || loose->creature) continue;
        const vec2<int> at = loose->cell;
        if (CellDistanceSq(at) >= LOOSE_REACH_SQ) continue;
        SetJob(AIAction::Approach);
        SetState(AIAction::WaitForPath);
        errand = ERRAND_COLLECTING;
        if (!GoToCell(at, true)) {
            errand = ERRAND_NONE;
            SetJob(AIAction::None);
            SetState(AIAction::None);
            return false;
        }
        SetJob(AIAction::Approach);
        return true;
    }
    return false;
}

void Frostling::Steal() {
    if (!cargo.empty() || !world) return;
    const std::vector<int32_t> candidates = StealableResources(*world);
    if (candidates.empty()) return;
    const int32_t pick = candidates[static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())))];
    world->ChangeResourceAmount(pick, -1, true);
    cargo.push_back(pick);
}

void Frostling::DropCargo() {
    if (world) {
        std::vector<DynamicEntity*> dropped;
        for (const int32_t index : cargo) world->SpawnResource(dropped, index, 1, position.x, position.y, 0);
    }
    cargo.clear();
}

void Frostling::StartHunt() {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return;
    std::vector<Ref<Creature>> animals;
    monsters->CollectByKind(KIND_ANIMAL_MASK, animals);
    Ref<IEnemyBase> best;
    int bestDistance = HUNT_REACH_SQ + 1;
    for (const Ref<Creature>& animal : animals) {
        if (!animal || animal->IsInactive()) continue;
        const int distance = CellDistanceSq(animal->cell);
        if (distance < bestDistance) {
            best = animal.Get();
            bestDistance = distance;
        }
    }
    if (!best) return;
    target = best;
    errand = ERRAND_HUNTING;
    SetJob(AIAction::Attack);
    ReturnToIdle();
}

// --- combat ---

Ref<IEnemyBase> Frostling::FindCandidate() {
    candidateCounter = 0;
    if (!FrostlingSpawner::hostile) return nullptr;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return nullptr;
    const int sight = radius * radius;
    Ref<IEnemyBase> best;
    int bestDistance = sight;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
        if (FrostlingSpawner::dwarfKilled && dwarf->GetJob() == AIAction::Escape) continue;
        if (IsTargetRemembered(dwarf.Get())) continue;
        const vec2<int> at = dwarf->GetCell();
        const int distance = CellDistanceSq(at);
        if (distance >= bestDistance) continue;
        if (distance != 1 && !GridLineWalk(world, at, cell)) continue;
        ++candidateCounter;
        best = dwarf.Get();
        bestDistance = distance;
    }
    // Once a dwarf fell and none is left in reach, the frostlings calm down.
    if (!best && FrostlingSpawner::dwarfKilled) FrostlingSpawner::hostile = false;
    return best;
}

void Frostling::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    homeCooldown = 0.0f;
    if (IsDwarf(attacker)) FrostlingSpawner::MakeHostile(true);
    if (attacker && !IsDeadOrDying()) {
        if (!(job == AIAction::Attack && target &&
              (target.Get() == attacker || target->CellDistanceSq(cell) <= attacker->CellDistanceSq(cell))) &&
            !IsTargetRemembered(attacker)) {
            target = attacker;
            SetJob(AIAction::Attack);
            ReturnToIdle();
        }
    }
    // The collectors run home.
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        std::vector<Ref<Creature>> kin;
        monsters->CollectByKind(KIND, kin);
        for (const Ref<Creature>& other : kin)
            if (auto* frostling = dynamic_cast<Frostling*>(other.Get()))
                if (frostling->job == AIAction::Approach) frostling->GoToCamp(true);
    }
}

void Frostling::OnKill(IEnemyBase* victim, int damageKind) {
    Monster::OnKill(victim, damageKind);
    if (FrostlingSpawner::hostile && IsDwarf(victim)) FrostlingSpawner::OnDwarfKilled();
}

void Frostling::Die() {
    DropCargo();
    Monster::Die();
}

// --- the record ---

void Frostling::Save(engFile& stream) {
    WriteInt32(stream, patrolDirection);
    WriteInt32(stream, errand);
    WriteInt32(stream, static_cast<int32_t>(cargo.size()));
    for (const int32_t index : cargo) WriteInt32(stream, index);
    // A way home handed over by the path queue can leave the walk index
    // past the points it kept; the load refuses such a path, so it is
    // written at its end.
    if (path && path->index > path->PointCount()) path->index = path->PointCount();
    Monster::Save(stream);
}

bool Frostling::Load(engFile& stream) {
    int32_t direction = 0, storedErrand = 0;
    if (!ReadInt32(stream, &direction) || !ReadInt32(stream, &storedErrand)) {
        LogFrostling("short record");
        return false;
    }
    std::vector<int32_t> stored;
    std::string why;
    if (!ReadIndexList(stream, stored, why)) {
        LogFrostling("cargo " + why);
        return false;
    }
    patrolDirection = direction;
    errand = storedErrand;
    cargo = std::move(stored);
    return Monster::Load(stream);
}

// --- paths ---

bool Frostling::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) { return CanStepUp(*this, cand, cur); }

bool Frostling::CanStepUp(AI& agent, const vec2<int>& cand, const vec2<int>& cur) {
    if (agent.AI::CanMoveTo(cand, cur)) return true;
    if (!dynamic_cast<WallClimbingCreature*>(&agent)) return false;
    const NeighbourContext& n = agent.neighbourContext;
    const bool left = agent.IsCellBlocked(cand.x - 1, cand.y, true, cand);
    const bool right = agent.IsCellBlocked(cand.x + 1, cand.y, true, cand);
    if ((n.currentStandable || n.currentWater >= 3) && (left || right)) return true;
    const int flags = n.node ? n.node->moveFlags : 0;
    if ((left && (flags & 1)) || (right && (flags & 2))) return true;
    const PathPoint* parent = n.node ? n.node->parent : nullptr;
    return parent && parent->x != cur.x && agent.IsWalkableCell(parent->x, parent->y, false, true);
}
