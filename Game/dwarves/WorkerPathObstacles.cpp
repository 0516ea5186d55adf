// What a walking dwarf meets on its route besides plain cells: water deep
// enough to need a diving helm, portals, creeping plants grown into the way,
// lifts and rail trolleys. The rides themselves are carried on elsewhere.

#include "creatures/AIStateStack.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/ListIndex.h"
#include "framework/core/StringHelpers.h"
#include "objects/ElevatorEntity.h"
#include "objects/ItemEntity.h"
#include "objects/MPortal.h"
#include "objects/RailManager.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// The longest wait a ride may start with.
constexpr float kRideWait = 30.0f;
// Water this deep (in sub-levels) needs a helm.
constexpr int kDivingDepth = 3;
// A path point reached through a portal.
constexpr int kPortalStep = 0x10;
// A trolley ride must run at least this many columns past the dwarf.
constexpr int kTrolleyRun = 5;


// The portal at the link's start takes passers to the cell.
bool PortalLeadsTo(const MPortal* portal, const vec2<int>& to) {
    return portal && portal->IsUsable() && portal->IsExitUsable(to);
}

bool IsPlantBlock(const BlockType* type) {
    return type &&
           (type->HasPropertyOrParent(PROPERTY_CREEP_PLANT) || type->HasPropertyOrParent(PROPERTY_PREDATOR_PLANT));
}

bool IsPathObstacleResource(const World& w, int resource) {
    return resource >= 0 && resource < static_cast<int>(w.resources.size());
}

// The rail's first trolley no dwarf holds.
ItemEntity* FreeTrolley(const Rails& rail) {
    const AIManager* board = AIManager::PeekInstance();
    for (const Ref<TrolleyEntity>& listed : rail.trolleys) {
        ItemEntity* trolley = listed.Get();
        if (!trolley) continue;
        bool taken = false;
        if (board)
            for (const Ref<Worker>& dwarf : board->workers) taken = taken || (dwarf && dwarf->trolley.Get() == trolley);
        if (!taken) return trolley;
    }
    return nullptr;
}

}  // namespace

void Worker::HandlePathObstacles() {
    if (!world) return;
    World& w = *world;

    // A dwarf sent to work under water without a helm gives the order up.
    if (cellChanged && currentOrder && IsOneOf(job, {AIAction::Dig, AIAction::Build, AIAction::Steal}) &&
        !CanBreatheUnderWater() && IsPathUnderWater() &&
        Water::Instance()->DepthAt(cell, kDivingDepth) == kDivingDepth) {
        PutOnHelmIfNeeded();
        // Putting on answers true even when the stock held none: only a worn
        // helm lets the dwarf go on.
        if (divingHelm < 0 && job != AIAction::Steal) {
            Say(LocalizeUtf8("SpeechNoDivingHelm"), 3.0f);
            CancelCurrentTask();
        }
    }

    // A portal ahead that closed since the path was planned.
    if (path && IsMoving()) {
        // Portal steps already passed are no concern.
        for (int i = path->index > 1 ? path->index : 1; i < path->PointCount(); ++i) {
            const PathPoint* point = path->GetPoint(i);
            if (!point || !(point->moveFlags & kPortalStep)) continue;
            const PathPoint* from = path->GetPoint(i - 1);
            if (!from || !PortalLeadsTo(MPortal::FindAt(from->Cell()), point->Cell())) Reset();
            break;
        }
    }

    // Out of deep water the helm goes back to the stock.
    if (divingHelm >= 0 && waterLevel < kDivingDepth && IsPathObstacleResource(w, divingHelm) &&
        w.resources[static_cast<size_t>(divingHelm)].properties.bits.Has(PROPERTY_DIVER_HELM))
        TakeOffHelm();

    // The rest concerns a dwarf that moves along its path on its own.
    if (directControl || !IsOneOf(state, {AIAction::Walk, AIAction::Climb, AIAction::Jump,
                                                      AIAction::JumpAcross, AIAction::JumpUpAcross}))
        return;
    if (job == AIAction::TimedAction) return;
    const vec2<int> aim = nextWaypoint;
    const bool hasAim = aim != vec2<int>(-1, -1);

    // Through a portal on the route.
    if (currentPoint && (currentPoint->moveFlags & kPortalStep)) {
        if (!hasAim) return;
        const PathPoint* from = path ? path->GetPoint(path->index - 1) : nullptr;
        MPortal* portal = MPortal::FindAt(from ? from->Cell() : cell);
        if (PortalLeadsTo(portal, aim))
            PassPortal(portal, aim);
        else
            Reset();
        return;
    }

    // A plant grown into the way is cut as the dwarf's own dig.
    if (hasAim && w.IsInGrid(aim.x, aim.y) && (!currentOrder || currentOrder->cell != aim)) {
        const int typeIndex = w.GetBlockIndexAt(aim.x, aim.y);
        const BlockType* type = w.GetBlockType(typeIndex);
        if (IsPlantBlock(type) && w.IsBlocked(aim.x, aim.y, false, false, cell)) {
            Ref<CharTask> dig(new CharTask(aim.x, aim.y, CharTaskKind::Dig, -1, typeIndex, nullptr));
            // The dig works the cell's foreground block. It names no holder:
            // the dig's end takes it off the board, and a holder would be
            // cancelled there, losing the order that waits.
            dig->layer = 1;
            AIManager* board = AIManager::Instance();
            for (int i = 0; i < board->orders.Size(); ++i) {
                CharTask* other = board->orders[static_cast<size_t>(i)].Get();
                if (other && other->cell == aim && other->kind == CharTaskKind::Dig && other->param2 == typeIndex &&
                    other->layer == dig->layer) {
                    board->RemoveTask(other);
                    break;
                }
            }
            // The order the dwarf was on waits, with its walk, until the
            // plant is gone.
            if (currentOrder) {
                pendingOrder = currentOrder;
                if (stateStack) {
                    stateStack->Store();
                    if (path) stateStack->paths.push_back(*path);
                }
            }
            currentOrder = dig;
            // The order's best tool in hand, or none.
            SelectWeapon(-1);
            currentTool = weaponIndex;
            workTimer = type->GetExtract();
            if (IsPathObstacleResource(w, currentTool)) {
                const float speed =
                    w.resources[static_cast<size_t>(currentTool)].properties.GetFloat(PROPERTY_SPEED, 1.0f, 1.0f);
                if (speed > 0.0f) workTimer /= speed;
            }
            // A work order, not a timed one: the hits use it up.
            w.AddCellOrder(workTimer, aim);
            SetJob(AIAction::Dig);
            if (aim.x < cell.x)
                StartMoveLeft(AIAction::Dig);
            else if (aim.x > cell.x)
                StartMoveRight(AIAction::Dig);
            else
                SwitchState(AIAction::Dig);
            return;
        }
    }

    // A route up or down a lift's shaft calls the lift.
    const bool walksOnSupport = state == AIAction::Walk && IsSupportCell(cell.x, cell.y + 1, cell);
    const bool climbsWalkable = state == AIAction::Climb && IsWalkableCell(cell.x, cell.y, true, false);
    if (currentPoint && obstacleCell != cell && !lift && (walksOnSupport || climbsWalkable) && path) {
        ElevatorEntity* elevator = ElevatorEntity::FindAt(currentPoint->Cell());
        vec2<int> first = currentPoint->Cell();
        vec2<int> last = first;
        for (int i = path->index + 1; elevator && i < path->PointCount(); ++i) {
            const PathPoint* point = path->GetPoint(i);
            if (!point || ElevatorEntity::FindAt(point->Cell()) != elevator) break;
            last = point->Cell();
        }
        if (elevator && last != first && elevator->AddCall(first, last.y < first.y ? 1 : 2)) {
            elevator->AddStop(last);
            heldRoute.assign({first, last});
            lift = Ref<ReferenceCount>(elevator);
            timedActionKind = elevator->IsPlatformAt(first) ? TimedActionKind::kLiftWait : TimedActionKind::kLiftMaybe;
            StartTimedAction(kRideWait, job, state, false);
            obstacleCell = cell;
            return;
        }
    }

    // A long run along a rail is ridden in a trolley.
    if (job == AIAction::Escape || !currentPoint || !path || !IsSupportCell(cell.x, cell.y + 1, cell)) return;
    const vec2<int> next = currentPoint->Cell();
    const RailManager* network = RailManager::PeekInstance();
    if (next.y != cell.y || next.x == cell.x || !network) return;
    Rails* rail = network->FindRail(cell);
    if (!rail || !rail->IsStop(cell)) return;
    for (int i = 0; i < kTrolleyRun; ++i) {
        const PathPoint* point = path->PointAt(i);
        if (!point || point->y != cell.y) return;
    }
    const int run = next.x > cell.x ? rail->last - cell.x : cell.x - rail->first;
    if (run < kTrolleyRun) return;
    const AIManager* board = AIManager::PeekInstance();
    if (!board || CountTrolleyRiders(board->workers, *rail) >= 2 * static_cast<int>(rail->trolleys.size())) return;
    if (ItemEntity* free = FreeTrolley(*rail)) {
        trolley = Ref<ReferenceCount>(free);
        timedActionKind = TimedActionKind::kTrolleyWait;
        StartTimedAction(kRideWait, job, state, false);
    } else if (!rail->trolleys.empty()) {
        timedActionKind = TimedActionKind::kTrolleySearch;
        trolleyFactor = 1.0f;
        StartTimedAction(kRideWait, job, state, false);
    }
}
