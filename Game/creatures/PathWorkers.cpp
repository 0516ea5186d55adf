/*
 * Supplies the rules that bend one grid search to different walks: fleeing to the dark, leaving a
 * cell, ordinary dwarf travel, and escapes from tornado, monsters, an enemy and a worm. StepCost
 * answers the running total g of the node reached, not the price of the step alone, while
 * Heuristic rates a node, smaller being better and negative values allowed. CheckGoal answers the
 * node to accept it as an end and null to refuse it; PickFallback chooses among the recorded nodes
 * by their f. PathWorker carries portals, links and beware records for its subclasses, and the
 * worm escape builds on PathWorkerEscape. Dwarves, creatures, water and tornadoes are read live
 * from shared registries at each call, and the dwarf and monster registries may be absent.
 */
#include <algorithm>
#include <cstdlib>

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathMakers.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/MathHelpers.h"
#include "monsters/MonstersManager.h"
#include "objects/ElevatorEntity.h"
#include "objects/MPortal.h"
#include "world/DynamicLighting.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/nature/TornadoEntity.h"
#include "world/water/Water.h"

namespace {

// Squared, so callers compare it with a squared radius and need no root.
int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    return (a - b).LengthSquared();
}

// The smallest squared distance from the cell to a dwarf that is up and
// about, from start; start when there is none.
int NearestDwarfSq(const vec2<int>& cell, int start) {
    // The start value is also a ceiling: a dwarf farther off than that does not change the answer.
    int best = start;
    if (AIManager* roster = AIManager::PeekInstance())
        for (const Ref<Worker>& worker : roster->workers)
            if (AI* dwarf = AIManager::AsActiveDwarf(worker.Get())) best = std::min(best, DistanceSq(dwarf->GetCell(), cell));
    return best;
}

// The recorded node of smallest f, zero included, the first on ties.
PathPoint* PickSmallestCost(const PathMaker& maker) {
    PathPoint* chosen = nullptr;
    maker.ForEachNode([&](PathPoint* p) {
        if (!chosen || p->f < chosen->f) chosen = p;
    });
    return chosen;
}

// Creatures other than the passive ones (threat class 8) are what the
// dwarves flee from.
bool Threatens(Creature& creature) {
    return creature.GetThreatClass() != 8;
}

}  // namespace

PathEscapeToDark::PathEscapeToDark(AI* owner, PathContainer* container) : PathMaker(owner, container) {}

// The total follows the brightest cell met and does not fall on the way. With from->g at 30, a
// cell of brightness 90 gives 90, while one of brightness 20 gives 31, so a dark cell after a
// bright one still costs a step.
int PathEscapeToDark::StepCost(PathPoint* from, PathPoint* to) {
    if (!to) return 0;
    const int size = world->blockSize;
    // The light is sampled at the middle of the cell, in pixels.
    const float point[2] = {static_cast<float>(to->x * size + size / 2), static_cast<float>(to->y * size + size / 2)};
    const TBaseColor3<int> light = DynamicLighting::LightColorAt(*world, point, 0, -1);
    const int brightness = (light.r + light.g + light.b) / 5;
    return brightness < from->g ? from->g + 1 : brightness;
}

int PathEscapeToDark::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    // Negated so that cells far from the dwarves rate smaller. The gain stops at a squared
    // distance of 10000, which is also the value when no dwarf is about.
    return -NearestDwarfSq(node->Cell(), 10000);
}

PathPoint* PathEscapeToDark::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node) return nullptr;
    const int r = owner->GetFleeRadius();
    // With r * r as the ceiling the comparison holds exactly when no active dwarf is nearer than
    // r. With no dwarf about, the first node asked after is accepted.
    return NearestDwarfSq(node->Cell(), r * r) >= r * r ? node : nullptr;
}

PathPoint* PathEscapeToDark::PickFallback() {
    // With no cell out of the dwarves' reach, the best-rated node found so far is taken; null when
    // none was recorded.
    return PickSmallestCost(*this);
}

PathEscapeFromCell::PathEscapeFromCell(AI* owner, PathContainer* container, AI* ignored)
    : PathMaker(owner, container), ignoredWorker(ignored) {}

// The water state itself is the estimate, so cells with a lower state are tried first.
int EscapeWaterHeuristic(const PathPoint* node) { return node ? Water::Instance()->StateAt(node->Cell()) : 0; }

int PathEscapeFromCell::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    return EscapeWaterHeuristic(node);
}

// An end must be another cell than the owner's, with no other worker found on it, walkable, low in
// water and lava, and without a diagonal block. The order of the tests does not matter to the
// result; each one can only refuse.
PathPoint* PathEscapeFromCell::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node || node->Cell() == owner->GetCell()) return nullptr;
    if (AIManager* roster = AIManager::PeekInstance())
        if (roster->FindWorkerOnCell(node->Cell(), ignoredWorker)) return nullptr;
    if (!owner->IsWalkableCell(node->x, node->y, false, true)) return nullptr;
    const Water* water = Water::Instance();
    if (water->StateAt(node->Cell()) >= 2 || water->LavaLevelAt(node->Cell()) >= 2) return nullptr;
    return GetDiagonalBlockAlign(node->Cell()) == 0 ? node : nullptr;
}

namespace {

// A "beware" object in the dwarf's column reaches it: the rows are less than
// its radius apart and no blocked cell stands between them.
bool EndangersDwarf(const World& world, const ItemEntity& object, const vec2<int>& dwarf) {
    // Only the cells strictly between the two are tested for blocks. With r = 3, the object in row
    // 10 and the dwarf in row 12, row 11 must be open and row 12 ends the walk with true. The gap
    // is at most r - 1 here, so the loop gets as far as the dwarf's row.
    const vec2<int> at = object.GetCell();
    if (at.x != dwarf.x) return false;
    const int r = static_cast<int>(object.item->GetFloat(PROPERTY_BEWARE, 1.0f, 3.0f));
    if (std::abs(at.y - dwarf.y) >= r) return false;
    if (at.y == dwarf.y) return true;
    const int step = dwarf.y > at.y ? 1 : -1;
    // IsBlocked is given the cell the walk comes from as well, so this must trail next by one
    // cell.
    vec2<int> previous = at;
    for (int i = 1; i <= r - 1; ++i) {
        const vec2<int> next(at.x, at.y + i * step);
        if (next.y == dwarf.y) return true;
        if (world.IsBlocked(next.x, next.y, false, false, previous)) return false;
        previous = next;
    }
    return false;
}

}  // namespace

// The danger is judged at the dwarf's present cell, not at the cell stepped to, so while it lasts
// each step costs a flat 101 in place of the usual price. One endangering object is enough. An
// owner that is no Worker, a dwarf not in danger or a missing from node gets the ordinary cost.
int PathEscapeFromCell::StepCost(PathPoint* from, PathPoint* to) {
    const Worker* dwarf = dynamic_cast<const Worker*>(owner);
    if (dwarf && dwarf->danger && from) {
        const vec2<int> cell = owner->GetCell();
        for (const Ref<ItemEntity>& object : world->objects) {
            if (!object || !object->item || !object->item->bits.Has(PROPERTY_BEWARE)) continue;
            if (EndangersDwarf(*world, *object, cell)) return from->g + 101;
        }
    }
    return PathMaker::StepCost(from, to);
}

// The portals are gathered once, at construction, so one built later is not known to this search.
// Their exit distances depend on the goal and are filled in by Heuristic. Without a world the list
// stays empty.
PathWorker::PathWorker(AI* owner, PathContainer* container, float limit) : PathMaker(owner, container) {
    timeLimit = limit;
    if (!world) return;
    for (const Ref<ItemEntity>& object : world->objects) {
        if (!object || !object->item || !object->item->bits.Has(PROPERTY_MAGIC_PORTAL)) continue;
        if (const MPortal* portal = dynamic_cast<const MPortal*>(object.Get()))
            portals.push_back(Portal{portal->GetCell(), portal->GetExitCells(), 0});
    }
}

PathWorker::~PathWorker() = default;

const std::vector<vec2<int>>* PathWorker::LinksAt(int cellIndex) const {
    const auto found = links.find(cellIndex);
    return found == links.end() ? nullptr : &found->second;
}

// A link leads one way, filed under the cell it starts from; the way back needs a call of its own.
// A start outside the grid has no cell index and is dropped.
void PathWorker::AddLink(const vec2<int>& from, const vec2<int>& to) {
    if (!world || !world->IsInGrid(from.x, from.y)) return;
    links[world->CellIndex(from.x, from.y)].push_back(to);
}

// Keeps the records sorted by column; upper_bound puts a new one after those of the same column,
// so they stay in the order they were added.
void PathWorker::AddBeware(const BewareRecord& record) {
    const auto at = std::upper_bound(bewares.begin(), bewares.end(), record.x,
                                     [](int column, const BewareRecord& r) { return column < r.x; });
    bewares.insert(at, record);
}

// The from node is read without a test whenever to is given, so it must not be null then.
int PathWorker::StepCost(PathPoint* from, PathPoint* to) {
    if (to)
        if (const ElevatorEntity* lift = ElevatorEntity::FindAt(to->Cell())) {
            // Riding within the lift's column is free. Entering from the side changes the total by
            // -4 to 0, depending on how many rows the lift is from the owner: one row away gives g
            // - 3, four or more give g. A lift close at hand is thus preferred.
            if (from->x == to->x) return from->g;
            return from->g - 4 + std::min(4, std::abs(owner->GetCell().y - lift->CurrentRow()));
        }
    int cost = PathMaker::StepCost(from, to);
    // A step to a larger y in the same column costs 100 more when moveData is at least 1, so the
    // search takes it only if other ways are much longer.
    if (to && from->x == to->x && from->y < to->y && from->moveData >= 1) cost += 100;
    return cost;
}

int PathWorker::Heuristic(PathPoint* node, PathPoint* goal) {
    // Done once for each time the flag is set, since the exits' distances to the goal do not
    // depend on the node. Each portal keeps its nearest exit; -1 marks that none has been measured
    // yet.
    if (portalDistancesStale) {
        portalDistancesStale = 0;
        for (Portal& portal : portals) {
            portal.exitDistance = -1;
            for (const vec2<int>& exit : portal.exits) {
                PathPoint at(exit.x, exit.y);
                const int h = PathMaker::Heuristic(&at, goal);
                if (portal.exitDistance < 0 || h < portal.exitDistance) portal.exitDistance = h;
            }
        }
    }
    int h = PathMaker::Heuristic(node, goal);
    for (const Portal& portal : portals) {
        // The way through a portal is the straight distance to it, at 4 a cell, plus its exit's
        // distance to the goal. A portal 3 cells off whose exit is rated 12 gives 24, which
        // replaces a direct estimate of 40. A direct estimate of -1 gives way to any portal's.
        const int through = portal.exitDistance + 4 * IntSqrt(DistanceSq(node->Cell(), portal.cell));
        if (h == -1 || through < h) h = through;
    }
    return h;
}

PathPoint* PathWorker::CheckGoal(PathPoint* node, PathPoint* goal) {
    // A node with this bit set is refused as an end even if the base test would accept it.
    if (node && (node->moveFlags & 8)) return nullptr;
    return PathMaker::CheckGoal(node, goal);
}

bool PathWorker::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (TornadoEntity::FindAtCell(cell)) return false;
    return PathMaker::IsPassable(cell, from);
}

PathWorkerEscapeFromTornado::PathWorkerEscapeFromTornado(AI* owner, PathContainer* container, float timeLimit)
    : PathWorker(owner, container, timeLimit) {}

// Only columns count. With a baseRadius of 40 and blocks of 20, a node 4 columns away rates (10 -
// 4) * 10 = 60 and one 11 columns away -10, so farther is better.
int PathWorkerEscapeFromTornado::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    const TornadoEntity* tornado = TornadoEntity::FindNearest(node->Cell());
    if (!tornado) return 0;
    const float bs = static_cast<float>(world->blockSize);
    return static_cast<int>((tornado->baseRadius * 5.0f / bs - static_cast<float>(std::abs(tornado->cell.x - node->x))) *
                            10.0f);
}

PathPoint* PathWorkerEscapeFromTornado::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)node;
    (void)goal;
    // No node is good enough to stop at, which leaves the choice to PickFallback and its smallest
    // f.
    return nullptr;
}

// Bounds the search to a band around the tornado, six radii to each side against the five at which
// the estimate reaches zero. With a radius of 40 and blocks of 20, columns less than 12 away pass.
// Without a tornado nothing is passable. The inherited tests are not asked, so a cell inside the
// tornado does not bar the way out.
bool PathWorkerEscapeFromTornado::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    (void)from;
    const TornadoEntity* tornado = TornadoEntity::FindNearest(cell);
    if (!tornado) return false;
    const float bs = static_cast<float>(world->blockSize);
    return static_cast<float>(std::abs(tornado->cell.x - cell.x)) < tornado->baseRadius * 6.0f / bs;
}

PathPoint* PathWorkerEscapeFromTornado::PickFallback() { return PickSmallestCost(*this); }

PathWorkerEscape::PathWorkerEscape(AI* owner, PathContainer* container) : PathMaker(owner, container) {}

PathWorkerEscape::~PathWorkerEscape() = default;

// Each threatening creature on the cell adds 5, so two make it 10 dearer; passive ones add
// nothing.
int PathWorkerEscape::StepCost(PathPoint* from, PathPoint* to) {
    int cost = PathMaker::StepCost(from, to);
    if (!to) return cost;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& creature : monsters->creatures)
            if (creature && creature->GetCell() == to->Cell() && Threatens(*creature)) cost += 5;
    return cost;
}

// Draws the dwarf away from creatures of any class, towards other dwarves and away from its own
// column. With the nearest dwarf at squared distance 9, the nearest creature at 100 and 3 columns
// walked, the result is 9 - 100 - 3 = -94.
int PathWorkerEscape::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    const vec2<int> cell = node->Cell();
    int m = 10000;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& creature : monsters->creatures)
            if (creature) m = std::min(m, DistanceSq(creature->GetCell(), cell));
    if (AIManager* roster = AIManager::PeekInstance())
        for (const AIManager::EscapeZone& zone : roster->escapeZones)
            if (DistanceSq(zone.centre, cell) <= zone.radius * zone.radius &&
                std::find(zone.cells.begin(), zone.cells.end(), cell) != zone.cells.end())
                return -m - 1;
    return NearestDwarfSq(cell, 10000) - m - std::abs(owner->GetCell().x - node->x);
}

PathPoint* PathWorkerEscape::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node || !owner->IsWalkableCell(node->x, node->y, false, true)) return nullptr;
    const Water* water = Water::Instance();
    if (water->StateAt(node->Cell()) > 1 || water->IsLavaAt(node->Cell())) return nullptr;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& creature : monsters->creatures) {
            if (!creature || !Threatens(*creature)) continue;
            // A cell exactly at the danger radius is still refused: with a reach of 5, a creature
            // 3 columns and 4 rows away gives 25 <= 25.
            const int reach = creature->GetDangerRadius();
            if (DistanceSq(creature->GetCell(), node->Cell()) <= reach * reach) return nullptr;
        }
    return node;
}

PathPoint* PathWorkerEscape::PickFallback() {
    return PickSmallestCost(*this);
}

// Both distances are squared once here, so the rules below compare them directly with DistanceSq.
PathWorkerRetreat::PathWorkerRetreat(AI* owner, PathContainer* container, IEnemyBase* enemy_, int near, int far)
    : PathWorker(owner, container, 5.0f), enemy(enemy_), nearSq(near * near), farSq(far * far) {}

PathWorkerRetreat::~PathWorkerRetreat() = default;

int PathWorkerRetreat::StepCost(PathPoint* from, PathPoint* to) {
    int cost = PathWorker::StepCost(from, to);
    if (!to) return cost;
    // Hostile creatures in the way; animals and ghosts do not bar the spot.
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& creature : monsters->creatures)
            if (creature && creature->GetCell() == to->Cell() && creature->GetThreatClass() == 2) {
                // Charged once however many such creatures share the cell.
                cost += 10;
                break;
            }
    return cost;
}

// Looks for a place at about the near distance, inside the far one and with an open line to the
// enemy. With near 3, far 8 and open lines, distance 2 gives 8 + 5 * (9 - 4) = 33, distance 3
// gives 12 and distance 8 gives 32 + 1000. The penalties only rank cells; they forbid none.
// Without an enemy it is an ordinary walk.
int PathWorkerRetreat::Heuristic(PathPoint* node, PathPoint* goal) {
    if (!enemy) return PathWorker::Heuristic(node, goal);
    const vec2<int> at = enemy->GetCell();
    const vec2<int> cell = node->Cell();
    const int c = DistanceSq(at, cell);
    int h = 4 * IntSqrt(c);
    if (c < farSq) {
        if (!GridLineWalk(world, at, cell))
            h += 500;
        else if (c < nearSq)
            h += 5 * (nearSq - c);
    } else {
        h += 1000;
    }
    if (cell == at) h += 700;
    return h;
}

bool PathWorkerRetreat::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (enemy) {
        const vec2<int> at = enemy->GetCell();
        // The far circle may be left but not entered again, so a path cannot go out and come back.
        // Steps within it, or wholly outside, are left to the ordinary test.
        if (DistanceSq(at, from) >= farSq && DistanceSq(at, cell) < farSq) return false;
    }
    return PathWorker::IsPassable(cell, from);
}

PathWorkerEscapeFromWorm::PathWorkerEscapeFromWorm(AI* owner, PathContainer* container, AI* worm_)
    : PathWorkerEscape(owner, container), worm(worm_) {}

PathWorkerEscapeFromWorm::~PathWorkerEscapeFromWorm() = default;

// Replaces the parent's test, so neither creatures' danger radii nor walkability is asked about
// here.
PathPoint* PathWorkerEscapeFromWorm::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node) return nullptr;
    const vec2<int> cell = node->Cell();
    const Water* water = Water::Instance();
    if (water->StateAt(cell) > 1 || water->IsSeaWaterAt(cell)) return nullptr;
    if (worm) {
        const vec2<int> at = worm->GetCell();
        // Only the worm's row and the row at y - 1 are barred, and only on the side it moves to.
        // For a worm at (10, 5) moving to larger x, (14, 5) and (14, 4) are refused, while (14, 3)
        // and (8, 5) pass. A worm with no sideways speed bars nothing.
        const bool ahead = (worm->velocity.x > 0.0f && cell.x > at.x) || (worm->velocity.x < 0.0f && cell.x < at.x);
        if (ahead && (cell.y == at.y || cell.y == at.y - 1)) return nullptr;
    }
    return node;
}
