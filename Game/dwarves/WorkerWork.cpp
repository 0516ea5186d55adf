// How a dwarf stops one activity and starts another: the general cancel,
// its own set-job and re-plan, the requests to unload, sleep and wake, the
// taking of a candidate from the task board, the steered dwarf's direct
// orders, the job history and the wish clean-up.
#include <cmath>

#include "creatures/AIStateStack.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathMan.h"
#include "creatures/Wish.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "creatures/Creature.h"
#include "framework/core/StringHelpers.h"
#include "objects/DynamicEntity.h"
#include "objects/ElevatorEntity.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

// Effects the dwarf leaves behind fade out rather than vanish.
void StopEffect(int32_t& slot) {
    // A negative slot means that no effect runs. The caller's slot is reset to -1 through the
    // reference, so a second call does nothing.
    if (slot < 0) return;
    if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(slot, 30, 3);
    slot = -1;
}

// The job and state a dig interrupted, with the walk it left.
void RestoreSavedAction(Worker& w) {
    if (!w.stateStack) return;
    w.stateStack->RestorePath();
    w.stateStack->Restore();
}

// Guards each index into world->resources; a missing world counts as invalid too.
bool IsValidResource(const World* world, int resource) {
    return world && resource >= 0 && resource < static_cast<int>(world->resources.size());
}

}  // namespace

// Undoes what the present state and job hold, then sets both to None and lets go of the order. A
// dwarf riding a lift is left as it is, so a caller cannot take for granted that the task is gone.
void Worker::CancelCurrentTask() {
    if (IsRidingLift()) return;
    // SetJob(None) further down would call this method again; the flag stops that and is cleared
    // at the very end.
    cancelling = 1;
    if (state == AIAction::Climb) {
        if (timedActionKind == TimedActionKind::kClimbWall)
            edgeFlags[2] = true;
        else
            edgeFlags[1] = true;
    }
    StopEffect(workEffect);
    AIManager* board = AIManager::PeekInstance();
    // Only the first match in this chain runs, and states are tested before jobs. A dwarf in the
    // Dig state takes the dig branch whatever its job is.
    if (state == AIAction::FishingWait) {
        fish.Reset();
    } else if (state == AIAction::Dig) {
        // The cell comes from the order if there is one, else from the path's goal, else from
        // where the dwarf stands.
        if (board) board->DetachWorkerAt(currentOrder ? currentOrder->cell : (path ? path->goal : cell));
        if (pendingOrder) {
            RestoreSavedAction(*this);
            pendingOrder.Reset();
        }
    } else if (state == AIAction::Rodad) {
        if (world) world->ClearCellFlags(cell.x, cell.y, 0x40);
    } else if (job == AIAction::Build) {
        // Gives back the unit that OrderBuildAt took from the stock. If carried is {5, 7, 7} and
        // the order builds 7, one 7 leaves the list, the stock grows by one and {5, 7} remains.
        if (directControl && currentOrder) {
            for (size_t i = 0; i < carried.size(); ++i) {
                if (carried[i] != currentOrder->param1) continue;
                carried.erase(carried.begin() + static_cast<std::ptrdiff_t>(i));
                if (world) world->ChangeResourceAmount(currentOrder->param1, 1, true);
                break;
            }
        }
        if (board) board->DetachWorkerAt(path ? path->goal : cell);
    } else if (job == AIAction::Eat) {
        foodTarget.Reset();
    } else if (job == AIAction::Fishing) {
        fish.Reset();
    }
    // A hunted animal or a monster is free to be chosen by others again.
    if (job == AIAction::Attack && target && target->IsKindAny({0x4000, 0xC09}))
        if (Battle* hunted = dynamic_cast<Battle*>(target.Get())) hunted->candidateCounter = 0;
    // This must come before the state is cleared, because StopSleeping does nothing outside the
    // Sleep state. Forcing it skips the count of wake attempts.
    if (state == AIAction::Sleep) StopSleeping(true);
    // The order is shared and may outlive this dwarf's reference, so its links to a worker are cut
    // before the reference is dropped below.
    if (currentOrder) {
        currentOrder->holders.clear();
        currentOrder->worker = nullptr;
    }
    StopWorkSound();
    SetJob(AIAction::None);
    // Measures how far the dwarf is from the middle of its cell. With a cell size of 64, cell 3
    // has its middle at 3 * 64 + 32 = 224: at x 236 the dwarf is 12 off and goes through
    // SwitchState, at 230 it is 6 off and SetState is enough.
    const int size = CellSize();
    const float standingX = static_cast<float>(cell.x * size + size / 2);
    if (!directControl && state != AIAction::Hang && state != AIAction::Climb && std::fabs(position.x - standingX) > 10.0f)
        SwitchState(AIAction::None);
    else
        SetState(AIAction::None);
    interactionObject.Reset();
    velocity.x = 0.0f;
    currentOrder.Reset();
    timedActionKind = 0;
    cellClearing = 1;
    // Below water level 3 the flag is dropped. From 3 upward it stays only if it was set already
    // and the dwarf can still breathe, so cancelling never grants breath.
    if (waterLevel < 3)
        canBreathe = 0;
    else
        canBreathe = canBreathe && CanBreatheUnderWater() ? 1 : 0;
    cancelling = 0;
}

// Asking for None while a job is set runs the whole cancel first. That cancel calls back in here
// with cancelling set, and the second entry only stores the value.
void Worker::SetJob(int value) {
    const int before = job;
    if (value == AIAction::None && job != AIAction::None && !cancelling) CancelCurrentTask();
    // Leave is final: no later call replaces it, though a request for None still runs the cancel
    // above.
    if (job != AIAction::Leave) {
        job = value;
        actionChanged = 1;
    }
    if (job != before) {
        Game* game = Game::PeekInstance();
        if (game && game->hud && game->hud->GetSelected() == this) game->hud->Refresh();
    }
}

// An escaping or steered dwarf refuses. While siegeFlags[2] is set the present task is kept and
// only the base class plans again.
bool Worker::ReplanPath(AI* other) {
    if (job == AIAction::EscapeFromCell || directControl) return false;
    idleTime = 0.0f;
    if (!siegeFlags[2]) CancelCurrentTask();
    return Battle::ReplanPath(other);
}

// Force overrides the waiting time in timers[2], but neither direct control nor siegeFlags[2]. The
// cancel has to come before SetJob, as it would wipe the new job.
bool Worker::GoUnload(bool force) {
    if (directControl || (timers[2] > 0.0f && !force) || siegeFlags[2]) return false;
    CancelCurrentTask();
    SetJob(AIAction::ReturnHome);
    avoidBeware = true;
    return StartJob();
}

// Force skips the rest timers, but not direct control or a running timed action.
bool Worker::RequestSleep(bool force) {
    if (directControl) return false;
    if (!force && (restTimer > 0.0f || timers[0] > 0.0f)) return false;
    sleepRequested = 0;
    // A timed action is not broken off; the request is remembered in sleepRequested and the call
    // reports false.
    if (state == AIAction::TimedAction && timedActionKind != 0) {
        sleepRequested = 1;
        return false;
    }
    CancelCurrentTask();
    SetJob(AIAction::GoSleep);
    SetState(AIAction::None);
    return StartJob();
}

// Without force it takes several calls to wake the dwarf. Starting from 0, the first opens a
// window of 10 seconds and returns 1, the second returns 2, and the third wakes it if the window
// is still open. A return of 0 means the dwarf is not, or no longer, asleep.
int Worker::StopSleeping(bool force) {
    if (state != AIAction::Sleep) return 0;
    drawLayer = 83;
    if (wakeCounter == 0) wakeWindow = 10.0f;
    ++wakeCounter;
    if (!force && !(wakeCounter >= 3 && wakeWindow > 0.0f)) return wakeCounter;
    RefreshEquipmentVisuals();
    SetState(AIAction::None);
    wakeCounter = 0;
    // While this timer runs, RequestSleep refuses unless it is forced.
    restTimer = Config::Instance()->resttimeinterval;
    StopEffect(sleepEffect);
    facing = -1;
    return wakeCounter;
}

// Turns a pair from the board into a wait for paths: it stores the pair in taken, turns down a dig
// without a tool, then requests the legs of the walk and aims the dwarf's path. During a timed
// action it does nothing.
void Worker::TakeCandidate(const Pair& candidate) {
    if (timedActionKind != 0) return;
    PurgeTargets();
    avoidBeware = true;
    taken = new ExPair(candidate, this);
    CharTask* order = candidate.order.Get();
    if (order && order->kind == CharTaskKind::Dig && !HasToolForOrder(order)) {
        SetJob(AIAction::None);
        order->Exclude(this);
        AIManager* board = AIManager::PeekInstance();
        // When as many dwarfs are excluded as are alive, nobody is left to take the order. With
        // four living dwarfs the fourth refusal suspends it, and the emptied list lets all of them
        // be considered again.
        if (board && static_cast<int>(order->excluded.size()) >= board->CountLivingWorkers()) {
            order->excluded.clear();
            board->SuspendOrder(order, 0);
        }
        return;
    }
    SetState(AIAction::WaitForPath);
    // YieldCandidate looks for this job, so the dwarf can give the candidate up only while it
    // stands.
    SetJob(AIAction::WaitForPath);
    taken->paths->Clear();
    const auto setTarget = [this](const vec2<int>& at, uint8_t flags) {
        if (!path) path = new PathContainer;
        path->SetRequest(at, flags);
    };
    if (order) {
        if (order->kind & 0x183) canBreathe = CanWorkUnderWater() ? 1 : 0;
        if (order->kind == CharTaskKind::Fishing) {
            // The dwarf fishes from either upper shore of the pond.
            Ref<BlockWaterPond> water(new BlockWaterPond(Water::Instance()));
            if (water->Fill(order->cell, 3) && !water->cells.empty()) {
                pond = water;
                vec2<int> left = water->cells.front();
                vec2<int> right = left;
                // A smaller y is higher up, and x decides between equals. For the cells (6,8),
                // (9,7) and (4,7), left ends at (4,7) and right at (9,7).
                for (const vec2<int>& c : water->cells) {
                    if (c.y < left.y || (c.y == left.y && c.x < left.x)) left = c;
                    if (c.y < right.y || (c.y == right.y && c.x > right.x)) right = c;
                }
                AddPathLeg(cell, left, 2);
                AddPathLeg(cell, right, 2);
                // Both shores get a leg, but the path itself is aimed at the left one.
                setTarget(left, 2);
            } else {
                AddPathLeg(cell, order->cell, 2);
                setTarget(order->cell, 2);
            }
        } else if (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace) {
            bool standIn = false;
            const BlockType* build = nullptr;
            if (IsValidResource(world, order->param1)) {
                const ResourceType& resource = world->resources[static_cast<size_t>(order->param1)];
                build = world->GetBlockType(resource.buildBlockIndex);
                if (build && world->GetResourceAmount(order->param1) >= 1) {
                    const bool backOnly = world->IsInGrid(order->cell.x, order->cell.y) &&
                                          world->IsBackOnlyAtIndex(world->CellIndex(order->cell.x, order->cell.y));
                    // The dwarf may stand in the target cell if the block can be passed through,
                    // or if the cell is not back-only and the block is not an ontop one. With none
                    // in stock standIn stays false, which gives mode 2 below.
                    standIn = build->through || !(backOnly || build->ontop);
                }
            }
            const int mode = standIn ? 3 : 2;
            if (taken->viaStore) {
                if (!standIn && candidate.worker && candidate.worker->cell == taken->target) {
                    // The qualified call goes straight to the base version and so skips the cancel
                    // in Worker::ReplanPath. No leg is requested in this case.
                    candidate.worker->AI::ReplanPath(nullptr);
                    return;
                }
                AddPathLeg(cell, taken->target, mode);
            } else {
                // Without viaStore the trip has two legs, and the second starts where the first
                // ends.
                AddPathLeg(cell, taken->pickup, 1);
                AddPathLeg(taken->pickup, taken->target, mode);
            }
            setTarget(taken->target, static_cast<uint8_t>(mode));
            path->index = -1;
        } else if (order->kind & CharTaskKind::NotBuildMask) {
            const bool blocked = world && world->IsBlocked(taken->target.x, taken->target.y, false, false, cell);
            // A blocked target gives mode 2. A free one gives 1 for the kinds in the mask and 3
            // for the others.
            const int mode = (order->kind & 0xF10) && !blocked ? 1 : blocked ? 2 : 3;
            AddPathLeg(cell, taken->target, mode);
            setTarget(taken->target, static_cast<uint8_t>(mode));
        }
    } else if (candidate.item) {
        // A pair without an order can stand for an item, which needs a single leg to the item's
        // cell.
        const vec2<int> at = candidate.item->cell;
        AddPathLeg(cell, at, 3);
        setTarget(at, 3);
    }
}

// The block of the order's object is tried before param2. Only a dig order can give true, so the
// kind has to be tested first, as TakeCandidate does.
bool Worker::HasToolForOrder(CharTask* order) {
    if (order && order->kind == CharTaskKind::Dig) {
        if (order->object && order->object->blockIndex >= 0 && BestTool(order->object->blockIndex) != -1) return true;
        if (BestTool(order->param2) != -1) return true;
    }
    if (!order || !world) return false;
    const int radius = Config::Instance()->radiusspeechnotool;
    // Both sides are squares: with a radius of 5, a dwarf 3 cells across and 4 down is at 25 and
    // still speaks.
    if (CellDistanceSq(order->cell) <= radius * radius) Say(LocalizeUtf8("SpeechNoTool"), 3.0f);
    return false;
}

// Gives up a candidate that is still waiting for its path when the offered value is at least as
// high as the negated bonus. With a bonus of -30, a value of 20 changes nothing and 30 makes the
// dwarf yield.
void Worker::YieldCandidate(const void* object, int value) {
    if (job != AIAction::WaitForPath || !taken || taken->order.Get() != object) return;
    if (-taken->bonus > value) return;
    taken->paths->Clear();
    // Dropped before SetJob, whose cancel would otherwise clear the holders and the worker of an
    // order still set here.
    currentOrder.Reset();
    SetState(AIAction::None);
    SetJob(AIAction::None);
}

// Searches the order's cell and its eight neighbours for a place to stand. One dry place is
// enough, and a flooded one will do if the dwarf has a helm at hand.
bool Worker::CanTakeOrder(CharTask* order) {
    if (!order || !world) return false;
    const bool helmAvail = IsHelmAvailable();
    const bool canDive = CanWorkUnderWater();
    bool flooded = false;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = order->cell.x + dx;
            const int y = order->cell.y + dy;
            if (!world->IsInGrid(x, y)) continue;
            // A cell with a lift counts as a place to stand even if it is not walkable, except
            // during an escape.
            const bool lift = ElevatorEntity::FindAt(vec2<int>(x, y)) && job != AIAction::Escape;
            if (!lift && !IsWalkableCell(x, y, true, true)) continue;
            if (helmAvail && canDive) return true;
            if (WaterStateAt(vec2<int>(x, y)) < 3) return true;
            flooded = true;
        }
    }
    // Here places to stand exist, but all of them are under water. If the order's own cell is dry
    // and open, or a helm exists somewhere, only this dwarf refuses. Otherwise, as when there is
    // no place at all, the order is suspended on the board.
    if (flooded) {
        const bool ownDry = WaterStateAt(order->cell) < 3 && !world->IsBlocked(order->cell.x, order->cell.y, false, false, cell);
        if (ownDry || helmAvail) return false;
    }
    if (AIManager* board = AIManager::PeekInstance()) board->SuspendOrder(order, 0);
    return false;
}

namespace {

// The path progress of a new direct order, as a job start resets it.
void AimAt(Worker& w, int x, int y) {
    w.obstacleCell = vec2<int>(-1, -1);
    if (!w.path) w.path = new PathContainer;
    w.path->index = -1;
    w.path->SetRequest(vec2<int>(x, y), 2);
}

}  // namespace

// The path is aimed before any check, so it keeps the new goal even when the dig is refused.
bool Worker::OrderDigAt(int x, int y) {
    AimAt(*this, x, y);
    if (!world || !IsAtGoal() || world->GetCellActionCode(vec2<int>(x, y), 3) != 5) return false;
    AIManager* board = AIManager::Instance();
    board->RemoveTasksAt(vec2<int>(x, y), CharTaskKind::PlayerMask);
    SetJob(AIAction::Dig);
    Water* water = Water::PeekInstance();
    const int waterResource = world->FindResourceWithProperty(PROPERTY_WATER);
    const ResourceType* container = waterResource >= 0 ? GetResourceContainer(waterResource) : nullptr;
    Ref<CharTask> order;
    // Water in the cell goes before its blocks, but only if a container for it is in stock.
    if (water && water->StateAt(vec2<int>(x, y)) > 0 && container && world->GetResourceAmount(container->index) > 0) {
        order = new CharTask(x, y, CharTaskKind::Dig, -1, water->waterBlock, nullptr);
    } else {
        // The front block is taken first, as layer 1. A negative index means there is none, and
        // then the back block is tried as layer 0.
        int type = world->GetBlockIndexAt(x, y);
        int layer = 1;
        if (type < 0) {
            type = world->GetBackBlockIndexAt(world->CellIndex(x, y));
            layer = 0;
        }
        if (type < 0) return false;
        order = new CharTask(x, y, CharTaskKind::Dig, -1, type, nullptr);
        order->layer = layer;
    }
    // The worker is entered before the board gets the order, so it arrives there already assigned.
    order->worker = this;
    currentOrder = order;
    board->AddTask(order);
    return true;
}

// Refuses silently if the dwarf is not at the goal, the resource cannot be placed, or a living
// creature is in the cell. The stock is touched only once the order exists, so a refusal costs
// nothing.
void Worker::OrderBuildAt(int x, int y, int resource) {
    AimAt(*this, x, y);
    if (!world || !IsAtGoal() || !world->CanPlaceResourceAt(x, y, resource)) return;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        if (Creature* there = monsters->FindCreatureAt(vec2<int>(x, y)); there && !there->IsDead()) return;
    CharTask* order = AIManager::Instance()->MakeBuildOrder(resource, vec2<int>(x, y));
    if (!order) return;
    currentOrder = order;
    // A unit already carried is used up first. Otherwise one moves from the stock into carried,
    // where CancelCurrentTask looks for it.
    bool held = false;
    for (int32_t one : carried) held |= one == resource;
    if (!held) {
        carried.push_back(resource);
        world->ChangeResourceAmount(resource, -1, true);
    }
    SetJob(AIAction::Build);
}

// The newest job is last. At 21 entries the oldest 10 go, leaving 11, and the new one makes 12.
void Worker::RecordJobStart() {
    if (jobHistory.size() > 20) jobHistory.erase(jobHistory.begin(), jobHistory.begin() + 10);
    jobHistory.push_back(job);
}

// Counts the unbroken run of digs at the end: Dig, Build, Dig, Dig gives 2. A limit of 0 or less
// counts the whole run.
int Worker::CountRecentDigs(int limit) const {
    int count = 0;
    for (auto it = jobHistory.rbegin(); it != jobHistory.rend() && *it == AIAction::Dig; ++it) {
        ++count;
        if (limit > 0 && count >= limit) break;
    }
    return count;
}

// The last bubble fills the gap of a removed one, so the index stays put to test it next, and the
// order of the list is not kept. Null entries are left in place and count in the result.
int Worker::ClearWishes(bool all) {
    for (size_t i = 0; i < wishBubbles.size();) {
        if (wishBubbles[i] && (all || wishBubbles[i]->values[0] != 0)) {
            wishBubbles[i] = wishBubbles.back();
            wishBubbles.pop_back();
        } else {
            ++i;
        }
    }
    return static_cast<int>(wishBubbles.size());
}
