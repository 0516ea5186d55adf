// The yeti's own planning: pen walks for a captive, digging and the way home
// for a yeti on its own, roaming and crystal visits for a wild one, and the
// carrying cycle of a pet (fetch a dropped item, bring it home through the
// portals on the way, put it into the stock on a warehouse cell).
#include <cmath>
#include <cstdint>
#include <vector>

#include "creatures/AI_Tasks.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/core/Delegates.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/Random.h"
#include "monsters/YetiNew.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "objects/MPortal.h"
#include "session/Sprite.h"
#include "world/DynamicLighting.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/water/Water.h"

namespace {

// Cell (0, 0) doubles as "none" here, matching the default of homeCell, so a real cell at (0, 0)
// cannot be chosen as a dig target or a home.
constexpr vec2<int> kNoCell(0, 0);
// A cell standing in for no cell on a path (the end of a waypoint list).
constexpr int kNoWaypoint = -1;

int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The biome crystal's cell; false without one.
bool CrystalCell(const World& world, vec2<int>& out) {
    const ItemEntity* crystal = world.FindEntityWithProperty(PROPERTY_BIOME1_CRYSTAL);
    if (!crystal) return false;
    out = crystal->GetCell();
    return true;
}

// The visited marks of the dig search: one stamp per cell of the grid, so a
// search clears nothing but bumps its stamp.
class DigVisited {
public:
    // Must run before Contains or Insert: it sizes the table to the grid they index. A change of
    // grid size zeroes every stamp; otherwise raising stamp_ by one is enough to make all older
    // marks stale.
    void Begin(int cells) {
        if (static_cast<int>(stamps_.size()) != cells) {
            stamps_.assign(static_cast<size_t>(cells), 0);
            stamp_ = 0;
        }
        // Zero is the value of untouched cells, so after the counter wraps round to it every cell
        // would look visited. The table is zeroed and counting restarts at 1.
        if (++stamp_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            stamp_ = 1;
        }
    }
    bool Contains(int index) const { return stamps_[static_cast<size_t>(index)] == stamp_; }
    void Insert(int index) { stamps_[static_cast<size_t>(index)] = stamp_; }

private:
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
};

// A cell message's cell, its floats truncated; (0, 0) for anything else or
// for floats no cell can have.
vec2<int> MessageCell(const EntityMessage& message) {
    if (message.kind != EntityMessage::KIND_POINT) return kNoCell;
    const float x = message.FloatAt(0);
    const float y = message.FloatAt(1);
    constexpr float kLimit = 1.0e9f;
    // The range is tested before the cast because converting a NaN or a float beyond the int range
    // is undefined in C++; 1.0e9 still fits a 32-bit int.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kLimit || std::fabs(y) > kLimit) return kNoCell;
    return vec2<int>(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace

// ---- Planning -------------------------------------------------------------------------

void YetiNew::Think() {
    if (!queue.empty() || !world) return;
    // In these jobs the yeti gets no new plan even though its queue is empty, so a walk cannot cut
    // into them.
    if (job == AIAction::TimedAction || job == AIAction::Attack || job == 41 || job == AIAction::Escape) return;

    const auto walkTo = [this](const vec2<int>& cell) {
        AddTask(new AI_TaskGoto(this, new PathMaker(this, new PathContainer), GridFloodFill(*world, cell), JOB_GO, 1));
    };
    const auto roam = [this] {
        const int distance = RandomSign(RandomRange(ROAM_MIN, ROAM_MAX));
        AddTask(new AI_TaskGoto(this, new PathWalk(this, new PathContainer, distance), kNoCell, JOB_GO, 1));
        AddTask(new AI_TaskIdle(RandomUnit() * 2.0f + 1.0f, this));
    };
    vec2<int> crystal;

    if (freed == 0) {
        // A captive takes this branch without a draw and just roams. One on its own roams about
        // seven times in ten and looks for something to dig in the rest.
        if (captive || RandomUnit() >= DIG_CHANCE) {
            roam();
            return;
        }
        const vec2<int> target = FindDigTarget();
        if (target != kNoCell) {
            // The message is queued behind the walk, so OnDigMessage runs after the walk has
            // ended. It measures the distance again there, because the walk may have stopped short
            // of the target.
            AddTask(new AI_TaskGoto(this, new PathMaker(this, new PathContainer), target, AIAction::Dig, 3));
            AddTask(new AI_TaskSendMessageValue(this, "dig", EntityMessage::FromCell(target)));
        } else if (homeCell != kNoCell) {
            // With nothing to dig the yeti heads for its home, or failing that for the crystal.
            // With neither, the queue stays empty and a later call draws again.
            walkTo(homeCell);
        } else if (CrystalCell(*world, crystal)) {
            walkTo(crystal);
        }
        return;
    }
    if (wild) {
        if (RandomUnit() < CRYSTAL_VISIT_CHANCE) {
            if (CrystalCell(*world, crystal)) walkTo(crystal);
        } else {
            roam();
        }
        return;
    }
    if (cargo == -1)
        roam();
    else
        GoHome();
}

// ---- Digging --------------------------------------------------------------------------

vec2<int> YetiNew::FindDigTarget() {
    // Breadth-first search from the yeti's own cell through cells that are not blocked. Every
    // suitable cell on the way adds the dig cells around it, and one of the whole list is drawn at
    // random. A dig cell touching several searched cells is listed several times and is that much
    // likelier to be picked.
    if (!world || world->width <= 0 || world->height <= 0) return kNoCell;
    World& w = *world;
    const vec2<int> centre(w.width / 2, w.height / 2);
    vec2<int> crystal;
    const bool hasCrystal = CrystalCell(w, crystal);
    const Water* water = Water::PeekInstance();
    const vec2<int> start = GetCell();
    if (!w.IsInGrid(start.x, start.y)) return kNoCell;

    // These buffers keep their memory between calls, so each search has to clear them first; the
    // results must not be held past the call.
    static thread_local DigVisited visited;
    static thread_local std::vector<vec2<int>> open;
    static thread_local std::vector<vec2<int>> candidates;
    static thread_local std::vector<vec2<int>> around;
    visited.Begin(w.width * w.height);
    open.clear();
    candidates.clear();
    visited.Insert(w.CellIndex(start.x, start.y));
    open.push_back(start);

    const auto inSearch = [&](const vec2<int>& c) {
        // 900 is 30 cells squared, measured from the middle of the grid. Where there is a crystal,
        // rows from its own row onwards (equal or larger y) are out of bounds.
        return DistanceSq(c, centre) <= DIG_CENTRE_RANGE_SQ && (!hasCrystal || c.y < crystal.y);
    };
    static constexpr vec2<int> kStraight[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (size_t next = 0; next < open.size(); ++next) {
        const vec2<int> c = open[next];
        // Neighbours are tested before they are queued, so this can reject the start cell alone. A
        // yeti standing outside the search area thus finds nothing.
        if (!inSearch(c)) continue;
        around.clear();
        // A cell that fails these tests adds no dig cells, but the search still spreads through it
        // to its neighbours.
        if (!(water && water->HasLevel(c, 3)) && IsWalkableCell(c.x, c.y, false, true) &&
            CollectDigCellsAround(c, around))
            candidates.insert(candidates.end(), around.begin(), around.end());
        for (const vec2<int>& step : kStraight) {
            const vec2<int> n(c.x + step.x, c.y + step.y);
            // Off the grid a linear index would name a cell on the other side.
            if (!w.IsInGrid(n.x, n.y)) continue;
            const int index = w.CellIndex(n.x, n.y);
            // The limit is exclusive: 9 cells straight away gives 81 and passes, 10 cells gives
            // 100 and is left out.
            if (visited.Contains(index) || !inSearch(n) || DistanceSq(n, start) >= DIG_SEARCH_RANGE_SQ) continue;
            if (w.IsBlocked(n.x, n.y, false, true, c)) continue;
            visited.Insert(index);
            open.push_back(n);
        }
    }
    if (candidates.empty()) return kNoCell;
    return candidates[static_cast<size_t>(RandomRange(0, static_cast<int>(candidates.size()) - 1))];
}

bool YetiNew::CollectDigCellsAround(const vec2<int>& cell, std::vector<vec2<int>>& list) {
    if (!world) return !list.empty();
    for (int y = cell.y - 1; y <= cell.y + 1; ++y)
        for (int x = cell.x - 1; x <= cell.x + 1; ++x) {
            // Beside the grid's edge the cell tests would read a cell of the
            // next or the last row.
            if (!world->IsInGrid(x, y)) continue;
            // What can be dug is a cell that blocks the way from the given cell, has no ice and
            // answers action code 5. The middle cell is tested too, so one call can add up to nine
            // cells.
            if (!IsCellBlocked(x, y, false, cell)) continue;
            if (world->CellHasProperty(x, y, PROPERTY_ICE)) continue;
            if (world->GetCellActionCodeAt(x, y, 1) != 5) continue;
            list.emplace_back(x, y);
        }
    return !list.empty();
}

void YetiNew::OnDigMessage(const EntityMessage& message) {
    const vec2<int> target = MessageCell(message);
    // A squared distance of 2 takes in the diagonal neighbour (1 + 1); two cells straight away
    // gives 4 and the dig is dropped.
    if (CellDistanceSq(target) > DIG_REACH_SQ) return;
    AddTask(new AI_TaskDig(attack * DIG_POWER_FACTOR, this, target));
}

// ---- Carrying -------------------------------------------------------------------------

void YetiNew::GoHome() {
    // During the cooldown the queue is left as it is. Think calls this again whenever a loaded pet
    // has nothing queued, so a refused call is made up for later, and the cooldown keeps path
    // searches from following one another too closely.
    if (goHomeCooldown > 0.0f || !world) return;
    goHomeCooldown = Config::Instance()->doagaintime * 0.5f;
    ClearTasks();
    AddTask(new AI_TaskGoto(this, new PathMaker(this, new PathContainer), world->trackedCell, JOB_GO, 1));
    cellChanged = 1;
}

bool YetiNew::IsReadyToCollect() const { return freed == 1 && !wild && cargo == -1 && !target; }

void YetiNew::TakeCandidate(const Pair& candidate) {
    Creature::TakeCandidate(candidate);
    DynamicEntity* item = candidate.item.Get();
    if (!item) return;
    // Whatever was queued is dropped so that the fetch comes next. This waits until the item is
    // known to exist; otherwise the old tasks would be lost for nothing.
    ClearTasks();
    vec2<float> carryPoint;
    GetAnimationPoint(carryPoint, "cargo", animationIndex, 0);
    auto* collect = new AI_TaskCollectResources(this, new PathMaker(this, new PathContainer), item, carryPoint);
    // The two outcomes part here: a failed fetch resets the yeti, a successful one goes on to
    // OnCargoCollected, which stores the load and starts the way home.
    collect->onFail.reset(new Container<YetiNew, void (AI::*)()>(this, &AI::Reset));
    collect->onPickUp.reset(
        new Container<YetiNew, void (YetiNew::*)(DynamicEntity*)>(this, &YetiNew::OnCargoCollected));
    AddTask(collect);
}

void YetiNew::OnCargoCollected(DynamicEntity* item) {
    if (!item) return;
    // The load is kept as a resource index, not as the item itself. It is set before SyncOut so
    // that the state sent out includes it.
    cargo = item->resourceIndex;
    GoHome();
    SyncOut();
}

void YetiNew::UpdateCarrying() {
    if (!world) return;
    if (cargo != -1) {
        const vec2<int> here = GetCell();
        for (ItemEntity* warehouse : world->warehouses) {
            if (!warehouse || warehouse->GetCell() != here) continue;
            // One unit is booked, then the load is cleared and the loop left, so two warehouses
            // sharing a cell cannot count the same load twice.
            world->ChangeResourceAmount(cargo, 1, true);
            cargo = -1;
            SyncOut();
            break;
        }
    }

    if (freed != 1 || wild) return;
    // The portal step needs a walking pet whose current path point carries flag 0x10; the next
    // waypoint is then taken as the portal's exit.
    if (!currentPoint || !(currentPoint->moveFlags & 0x10) || state != AIAction::Walk) return;
    if (nextWaypoint.x == kNoWaypoint || nextWaypoint.y == kNoWaypoint) return;
    MPortal* portal = MPortal::FindAt(GetCell());
    // If the portal or its exit cannot be used, the walk is given up by Reset, since the rest of
    // the path starts on the far side.
    if (portal && portal->IsUsable() && portal->IsExitUsable(nextWaypoint))
        PassPortal(portal, nextWaypoint);
    else
        Reset();
}

void YetiNew::PassPortal(MPortal* portal, const vec2<int>& exit) {
    if (portal) portal->OnPass(exit);
    // The flag covers both tasks, so the teleport and the restoring of job and state go in as one
    // batch; it must be back at 0 before other tasks are added.
    frontBatch = 1;
    auto* teleport = new AI_TaskTeleporting(this, exit);
    teleport->duration = PORTAL_PASSAGE_TIME;
    AddTask(teleport);
    // Job and state are read here, before SetState(1) below replaces the state; queued after that
    // call, the task would bring back the wrong one.
    AddTask(new AI_TaskSetState(this, job, state));
    frontBatch = 0;
    const float size = static_cast<float>(CellSize());
    SendAction(ACTION_PORTAL, position.x, position.y);
    // The exit is sent as the middle of its cell: with a cell size of 20, column 12 gives 12 * 20
    // + 10 = 250.
    SendAction(ACTION_PORTAL, static_cast<float>(exit.x) * size + size * 0.5f,
               static_cast<float>(exit.y) * size + size * 0.5f);
    SetState(1);
}

void YetiNew::DrawCargo(SpineAnimationEntity::SlotGeom* slot) {
    if (slot) DrawCargoAt(vec2<float>(slot->x, slot->y), cargo, cargoIcon, cargoIconIndex);
}
