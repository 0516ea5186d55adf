/*
 * Helpers for creatures that dig their way to the colony: when they may dig or jump, how a dig is
 * worked or called off, and where to head. The dig state sits in the creature's canDigs, and the
 * helpers that change it do nothing without one.
 */
#include "monsters/UndeadCommon.h"

#include <algorithm>

#include "creatures/CanDigs.h"
#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "framework/media/IAnimation.h"
#include "objects/ItemEntity.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace undead {

namespace {

bool FollowsAPath(const Creature& digger) { return digger.path && digger.path->PointCount() > 0; }

}  // namespace

bool MayDigAlongPath(Creature& digger) {
    const int s = digger.state;
    return digger.world && digger.canDigs && FollowsAPath(digger) &&
           (s == AIAction::Walk || s == AIAction::Climb || s == AIAction::Fall);
}

bool JumpUpThePath(Creature& digger, vec2<int>& lastJump) {
    if (digger.state != AIAction::Walk || !FollowsAPath(digger) || !digger.sensors.waypointAbove ||
        digger.sensors.secondBeside || digger.cell == lastJump)
        return false;
    // Stored before the jump starts, so further calls from the same cell return false until
    // another take-off cell has replaced it.
    lastJump = digger.cell;
    digger.StartJump();
    return true;
}

void ClearDigQueue(Creature& digger) {
    if (!digger.canDigs) return;
    // Copied first: the cell is needed to purge history of its entries before digCell goes back to
    // (0, 0).
    const vec2<int> dug = digger.canDigs->digCell;
    digger.history.erase(std::remove(digger.history.begin(), digger.history.end(), dug), digger.history.end());
    digger.canDigs->digCell = vec2<int>(0, 0);
}

void CancelDig(Creature& digger) {
    if (!digger.canDigs) return;
    if (digger.state == AIAction::Dig) {
        digger.canDigs->StopDig();
        return;
    }
    ClearDigQueue(digger);
}

void DigStep(Creature& digger) {
    if (!digger.canDigs) return;
    digger.canDigs->DigStep();
    IAnimation* current = digger.AnimationAt(digger.animationIndex);
    if (digger.state != AIAction::Dig || !current || current->GetEvent() != "attack") return;
    const vec2<int> dug = digger.canDigs->digCell;
    const Game* game = Game::PeekInstance();
    const World* world = digger.world;
    // The flag is read before canDigs->Update gets the stroke, so the cell is judged as it stood
    // before this blow. Without a Game the cell counts as accessible.
    if (world && world->TestCellFlag(dug.x, dug.y, CELL_BUILT) && (!game || game->IsCellAccessible(dug)) &&
        !digger.IsOnScreen())
        if (EventsManager* events = EventsManager::PeekInstance()) events->AddEvent(new BuildingAttackEvent(dug));
    digger.canDigs->Update(digger.attack);
}

std::vector<vec2<int>> ColonyPlaces(const World* world) {
    std::vector<vec2<int>> places;
    if (!world) return places;
    if (world->houses)
        for (const Ref<House>& house : world->houses->houses)
            if (house && house->QueryFlag(1)) places.push_back(GridFloodFill(*world, house->start));
    // Stores are not matched against the houses, so a cell can be listed twice. A null world gives
    // an empty list.
    for (const ItemEntity* store : world->warehouses) {
        if (!store || store->removed) continue;
        const vec2<int> at = store->GetCell();
        if (!world->TestCellFlag(at.x, at.y, CELL_UNREVEALED)) places.push_back(at);
    }
    return places;
}

}  // namespace undead
