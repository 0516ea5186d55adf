/*
 * Moves the shaman between pausing, pacing, watching and running. Each frame Update first lets a
 * sighted dwarf override the pacing, then turns an idle state into a pause and a pause into a path
 * search, whose callback starts the walk. PathGoblinShamanWalk keeps that search on one row around
 * the camp. Being hurt uses the same walk under the Escape job, which GetSpeed makes faster.
 */
#include "monsters/GoblinShaman.h"

#include <cstdlib>
#include <memory>

#include "creatures/AIDescription.h"
#include "creatures/PathContainer.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

void GoblinShaman::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    campRadius = ReadChildValueInt(description->Param("camp_radius"), "", 5);
}

// A zero cell means unknown, so the search is repeated on each call until a camp turns up; after
// that the cell is kept.
vec2<int> GoblinShaman::GetHomeCell() {
    if (homeCell.IsZero())
        if (World* level = world ? world : CurrentWorld)
            if (const ItemEntity* camp = level->FindEntityWithProperty(PROPERTY_GOBLINS_CAMP))
                homeCell = camp->GetCell();
    return homeCell;
}

void GoblinShaman::StartWalk() {
    if (!path) path = new PathContainer;
    auto* maker = new PathGoblinShamanWalk(this, path.Get(), RandomRange(2, 3), GetHomeCell());
    // The walk begins only in the callback; until then IsPathPending keeps Update and OnDamage
    // from asking for a second path.
    if (PathInstance* request = AddPath(maker, cell)) request->SetResultCallback(this, &GoblinShaman::OnWalkPathReady);
}

void GoblinShaman::OnWalkPathReady(bool found, PathMaker* maker) {
    (void)found;
    (void)maker;
    SetState(AIAction::Walk);
}

bool GoblinShaman::SeesDwarf() {
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    // Squared in 64 bits against overflow. The edge is outside: with radius 8 a squared distance
    // of 63 is seen, 64 is not.
    const int64_t sight = static_cast<int64_t>(radius) * radius;
    for (const Ref<Worker>& worker : board->workers) {
        Worker* dwarf = worker.Get();
        if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
        if (static_cast<int64_t>(dwarf->CellDistanceSq(cell)) < sight) return true;
    }
    return false;
}

void GoblinShaman::Update(float dt) {
    moveTimer1 = moveTimer2 = 0.0f;
    Monster::Update(dt);
    if (IsDeadOrDying()) return;
    // A run ends where its path does; the shaman takes up its pacing again.
    if (job == AIAction::Escape && state == AIAction::Stopped) {
        SetState(AIAction::None);
        SetJob(AIAction::None);
    }

    // A shaman on the run does not stop to watch; one that has just finished its run can do so in
    // the same frame.
    if (job == AIAction::None || job == AIAction::Attack) {
        if (SeesDwarf()) {
            // The attack pose, without a target: the shaman only watches.
            velocity = vec2<float>();
            SetJob(AIAction::Attack);
            SetState(AIAction::Attack);
        } else if (job == AIAction::Attack) {
            velocity = vec2<float>();
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
    if (job == AIAction::Attack || job == AIAction::Escape) return;
    if (IsPathPending(this)) return;
    switch (state) {
        case AIAction::None:
        case AIAction::Stopped:
            StartTimedAction(MAX_PAUSE * RandomUnit(), AIAction::None, AIAction::Pause, false);
            break;
        case AIAction::Pause:
            PurgeFinished();
            StartWalk();
            break;
        default:
            break;
    }
}

// Calls Creature's handler directly, passing over Monster's. A shaman already walking or waiting
// for a path keeps its present job.
void GoblinShaman::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    if (IsPathPending(this) || state == AIAction::Walk) return;
    SetJob(AIAction::Escape);
    StartWalk();
}

PathGoblinShamanWalk::PathGoblinShamanWalk(AI* owner, PathContainer* container, int32_t range_,
                                           const vec2<int>& centre_)
    : PathMonster(owner, container), range(range_), centre(centre_) {}

int PathGoblinShamanWalk::StepCost(PathPoint* from, PathPoint* to) {
    (void)to;
    return (from ? from->g : 0) + 1;
}

// Falls with the distance from the centre and from the shaman, so the lowest value marks the
// farthest cell. With centre 50, shaman at 51 and range 3, column 47 gives 3 - 3 - 4 + 100 = 96
// and column 53 gives 98. The 100 keeps the values positive on such short walks.
int PathGoblinShamanWalk::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node) return 0;
    const int column = owner ? owner->cell.x : node->x;
    return range - std::abs(centre.x - node->x) - std::abs(column - node->x) + 100;
}

// Refusing any change of row keeps the walk level; without an owner no cell is passable.
bool PathGoblinShamanWalk::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (cell.y != from.y || std::abs(centre.x - cell.x) > range) return false;
    return owner && owner->IsWalkableCell(cell.x, cell.y, true, true);
}

PathPoint* PathGoblinShamanWalk::PickFallback() { return PickNearestByHeuristic(); }
