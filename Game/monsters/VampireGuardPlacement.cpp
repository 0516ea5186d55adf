// The vampire guards of a level and the portal-block recipes they carry:
// the one-shot placement when a level starts, and the re-handing after a
// load to guards that carry nothing.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "objects/ItemEntity.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Recipes whose searchGroup equals this name are the ones guards may carry; the group is the only
// link between a recipe and the guards.
const HashStringBase<32> kPortalGroup("portal_block");

void LogPlacement(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, "Vampire guards: " + text));
}

// The grid test comes first, so the flag is not read for a cell outside the level.
bool IsRoomCell(const World& world, const vec2<int>& at) {
    return world.IsInGrid(at.x, at.y) && world.TestCellFlag(at.x, at.y, CELL_GEN_MARK);
}

// Breadth-first over room cells (all eight neighbours) from the start; the
// visit stops where it answers true, and that cell is answered.
template <class Visit>
bool WalkRoom(const World& world, const vec2<int>& start, Visit visit, vec2<int>* found = nullptr) {
    std::vector<uint8_t> seen(static_cast<size_t>(world.width) * static_cast<size_t>(world.height), 0);
    std::deque<vec2<int>> queue;
    // The start needs only to lie in the grid, not to be a room cell. A portal on an unmarked cell
    // can thus still lead into the room around it; a caller that needs a marked start tests it
    // beforehand.
    if (!world.IsInGrid(start.x, start.y)) return false;
    seen[static_cast<size_t>(world.CellIndex(start.x, start.y))] = 1;
    queue.push_back(start);
    while (!queue.empty()) {
        const vec2<int> at = queue.front();
        queue.pop_front();
        if (visit(at)) {
            if (found) *found = at;
            return true;
        }
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const vec2<int> n(at.x + dx, at.y + dy);
                if ((dx == 0 && dy == 0) || !IsRoomCell(world, n)) continue;
                uint8_t& mark = seen[static_cast<size_t>(world.CellIndex(n.x, n.y))];
                if (mark) continue;
                // Marked when queued, not when visited: a cell seen from several neighbours enters
                // the queue once, and the walk ends after at most one visit per cell.
                mark = 1;
                queue.push_back(n);
            }
    }
    return false;
}

// A guard stands there: free with free cells beside, a floor below and
// room for its head above.
bool GuardFits(const World& world, const vec2<int>& at) {
    // Rows grow downwards. For a guard at (10, 20) the cells (9..11, 20) and (9..11, 19) must be
    // free and (10, 21) must be blocked; the floor under the two side cells is not asked for.
    const vec2<int> none;
    const int x = at.x;
    const int y = at.y;
    if (world.IsBlocked(x, y, false, false, none)) return false;
    if (!world.IsBlocked(x, y + 1, false, false, at)) return false;
    if (world.IsBlocked(x - 1, y, false, false, none) || world.IsBlocked(x + 1, y, false, false, none)) return false;
    for (int dx = -1; dx <= 1; ++dx)
        if (world.IsBlocked(x + dx, y - 1, false, true, vec2<int>(x + dx, y))) return false;
    return true;
}

// The hash rejects most recipes cheaply, and the text comparison keeps out another group that
// happens to share the hash. The pointers lead into world.recipes, so they are for use at once and
// not for keeping.
std::vector<Recipe*> PortalRecipes(World& world) {
    std::vector<Recipe*> recipes;
    for (Recipe& recipe : world.recipes)
        if (recipe.searchGroup.hash == kPortalGroup.hash && recipe.searchGroup.ToString() == kPortalGroup.ToString())
            recipes.push_back(&recipe);
    return recipes;
}

// Peeks at the manager, so asking for guards does not create one; without it the list is empty.
// The pointers are plain and hold no reference, so the list must not outlive the call that asked
// for it.
std::vector<VampireGuard*> LiveGuards() {
    std::vector<VampireGuard*> guards;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& creature : monsters->creatures)
            if (creature && creature->GetKind() == VampireGuard::KIND && !creature->IsDeadOrDying() &&
                !creature->removed)
                if (auto* guard = dynamic_cast<VampireGuard*>(creature.Get())) guards.push_back(guard);
    return guards;
}

}  // namespace

namespace CreatureSpawners {

// The portal's own cell comes first, without the fit test the other places must pass. The result
// may be shorter than wanted when the spawn points run out, and the caller has to cope with that.
std::vector<vec2<int>> ChooseVampireGuardCells(World& world, size_t wanted) {
    std::vector<vec2<int>> chosen;
    std::vector<vec2<int>> points = world.spawnCells;
    if (const ItemEntity* portal = world.FindEntityWithProperty(PROPERTY_LEVEL_PORTAL)) {
        const vec2<int> at = portal->GetCell();
        chosen.push_back(at);
        std::vector<vec2<int>> connected;
        // The visitor answers false each time, so the walk does not stop early and collects the
        // whole room joined to the portal.
        WalkRoom(world, at, [&](const vec2<int>& c) {
            connected.push_back(c);
            return false;
        });
        // Spawn points in the portal's room are dropped, since that room already has its guard.
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [&](const vec2<int>& p) {
                                        return std::find(connected.begin(), connected.end(), p) != connected.end();
                                    }),
                     points.end());
    }
    // The shuffle must precede the sort: the sort is stable, so points equally far from home keep
    // their random order.
    for (size_t i = points.size(); i > 1; --i)
        std::swap(points[i - 1], points[static_cast<size_t>(RandomBelow(static_cast<int>(i)))]);
    const vec2<int> home = world.trackedCell;
    std::stable_sort(points.begin(), points.end(), [&](const vec2<int>& a, const vec2<int>& b) {
        return (a - home).LengthSquared() < (b - home).LengthSquared();
    });
    // Points are sorted nearest first and taken from the back, so the farthest go first. With home
    // (50, 10), the point (50, 40) at squared distance 900 is used before (53, 14) at 25. A point
    // whose room has no fitting cell is used up without a guard.
    while (chosen.size() < wanted && !points.empty()) {
        const vec2<int> start = points.back();
        points.pop_back();
        if (!IsRoomCell(world, start)) continue;
        vec2<int> place;
        if (WalkRoom(
                world, start, [&](const vec2<int>& c) { return GuardFits(world, c); }, &place))
            chosen.push_back(place);
    }
    return chosen;
}

void PlaceVampireGuards() {
    // Cleared before the early returns, so the request is spent even when nothing can be placed.
    vampireGuardEnabled = false;
    World* world = CurrentWorld;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!world || !monsters) return;
    const std::vector<Recipe*> recipes = PortalRecipes(*world);
    if (recipes.empty()) return;
    const std::vector<vec2<int>> cells = ChooseVampireGuardCells(*world, recipes.size());
    VampireGuard* last = nullptr;
    for (size_t i = 0; i < recipes.size(); ++i) {
        if (i < cells.size()) {
            Creature* made = monsters->CreateCreature(HashStringBase<32>("vampire_guard"), &cells[i], 0);
            if (auto* guard = dynamic_cast<VampireGuard*>(made)) {
                // The hash is stored as a signed number; the re-handing below casts the same way,
                // so the two compare equal.
                guard->carriedRecipes.push_back(static_cast<int32_t>(recipes[i]->name.hash));
                last = guard;
            }
        } else if (last) {
            // With five recipes and three cells, and each guard made, the first two guards carry
            // one recipe each and the third carries the remaining three.
            last->carriedRecipes.push_back(static_cast<int32_t>(recipes[i]->name.hash));
        }
    }
    if (!last) {
        std::string names;
        for (const Recipe* recipe : recipes) names += (names.empty() ? "" : ", ") + recipe->name.ToString();
        LogPlacement("no guard could be placed; the portal recipes " + names + " are carried by nobody.");
    }
}

// Guards that already carry something keep it unchanged; what they hold is gathered so that no
// recipe is handed out twice.
void RedistributePortalRecipes() {
    World* world = CurrentWorld;
    if (!world) return;
    std::vector<VampireGuard*> empty;
    std::vector<int32_t> carried;
    for (VampireGuard* guard : LiveGuards()) {
        if (guard->carriedRecipes.empty())
            empty.push_back(guard);
        else
            carried.insert(carried.end(), guard->carriedRecipes.begin(), guard->carriedRecipes.end());
    }
    // Besides saving work, this keeps the remainder below from dividing by zero.
    if (empty.empty()) return;
    size_t next = 0;
    for (const Recipe* recipe : PortalRecipes(*world)) {
        // A recipe already enabled, or with a rodadCount above zero, is not handed out again.
        if (recipe->enabled || recipe->rodadCount > 0) continue;
        const int32_t hash = static_cast<int32_t>(recipe->name.hash);
        if (std::find(carried.begin(), carried.end(), hash) != carried.end()) continue;
        // Dealt in turn: three recipes over two empty guards give the first guard the first and
        // third, the second guard the second.
        empty[next % empty.size()]->carriedRecipes.push_back(hash);
        ++next;
    }
}

}  // namespace CreatureSpawners
