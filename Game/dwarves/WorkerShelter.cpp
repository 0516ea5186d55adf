// The dwarves as a group: in a siege they run for the houses, a sounding
// horn gathers them, and a walk to a point (the player's click, the horn)
// ends in an optional callback.
#include <algorithm>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Delegates.h"
#include "objects/MHorn.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// Seconds a walk search may run.
constexpr float kWalkSearchSeconds = 5.0f;
// A horn this near (squared cells) is close enough.
constexpr int kHornReachSq = 16;

// Squared distance in whole cells, so no root is needed: (1,2) to (4,6) gives 9 + 16 = 25. Compare
// it with squared limits only.
int DistanceSq(const vec2<int>& a, const vec2<int>& b) { return (a - b).LengthSquared(); }

// The cast is unchecked, so the held object must be a PathInstance or null; UpdateShelter stores
// nothing else in shelterRequest.
PathInstance* AsRequest(ReferenceCount* held) { return static_cast<PathInstance*>(held); }

}  // namespace

// Starts a walk to the point; the result comes later in OnPathToPointDone. Takes ownership of
// arrival, which must come from new and must not be used by the caller afterwards. Null means no
// callback.
bool Worker::RequestPathTo(const vec2<int>& point, IContainer* arrival) {
    SetJob(AIAction::Roam);
    PurgeFinished();
    PathMaker* maker = new PathWorker(this, new PathContainer, kWalkSearchSeconds);
    if (PathInstance* request = AddRequest(maker, cell, point, 1))
        request->SetResultCallback(this, &Worker::OnPathToPointDone);
    // The worker keeps its own clone, so the clone must be made before the original is deleted on
    // the next line.
    pathResultCallback.Reset(arrival ? arrival->Clone() : nullptr);
    delete arrival;
    SetState(AIAction::WaitForPath);
    return true;
}

namespace {

// The visited record of the cell moves behind all others. Answers whether
// every record had a positive penalty before.
bool PushShelterBack(std::vector<VisitedShelter>& visited, const vec2<int>& target) {
    // Taken before the penalty below is written, so the answer tells whether an untried record was
    // left until now.
    bool allPositive = true;
    for (const VisitedShelter& record : visited) allPositive = allPositive && record.visits > 0.0f;
    if (visited.empty()) return allPositive;
    const VisitedShelter& last = visited.back();
    // The last record is left out: it already stands behind the others.
    for (size_t i = 0; i + 1 < visited.size(); ++i)
        if (visited[i].cell == target) {
            // Lifts the record's sum of score and visits one above that of the last record. With a
            // last sum of 50 and an own score of 20, visits becomes 31 and the sum 51.
            visited[i].visits = (last.score + last.visits) - visited[i].score + 1.0f;
            break;
        }
    return allPositive;
}

}  // namespace

// During a run for shelter a found path is not walked unless it leads to the tracked cell; the
// target only gets a penalty.
void Worker::OnPathToPointDone(bool found, PathMaker* maker) {
    if (siegeFlags[0] && found && world && shelterTarget != world->trackedCell) {
        PushShelterBack(visitedShelters, shelterTarget);
        return;
    }
    if (maker && maker->container) path = maker->container;
    if (path) path->index = 0;
    SetState(AIAction::Walk);
}

// Leaving Roam makes the dwarf free for UpdateHornRally again, which then stops at its distance
// test while the horn is near.
void Worker::OnHornReached() {
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

void Worker::OnShelterReached() { SetJob(AIAction::None); }

// Lists the possible shelters and returns the one with the lowest sum of score and penalty, or the
// zero point when there is none.
vec2<int> Worker::ChooseShelter() {
    std::vector<VisitedShelter> candidates;
    const vec2<int> home = world ? world->trackedCell : vec2<int>();
    auto add = [&](const vec2<int>& at) {
        VisitedShelter record;
        record.cell = at;
        // A shelter should be near both the dwarf and home. With the dwarf at (0,0), home at (3,0)
        // and a house at (3,4), the score is 25 + 16 = 41.
        record.score = static_cast<float>(DistanceSq(at, cell) + DistanceSq(at, home));
        // Penalties are carried over from the previous list; without them the dwarf would pick the
        // same unreachable house again.
        for (const VisitedShelter& seen : visitedShelters)
            if (seen.cell == at) {
                record.visits = seen.visits;
                break;
            }
        candidates.push_back(record);
    };
    if (!shelterEnd.IsZero()) add(shelterEnd);
    if (world && world->houses)
        for (const Ref<House>& house : world->houses->houses) {
            if (!house || house->dead) continue;
            // A house answers the zero point for its cell, which would send
            // the dwarf to the world's corner: it runs to where the room was
            // found instead.
            const vec2<int> at = house->GetCell();
            add(at.IsZero() ? house->start : at);
        }
    // The stable sort keeps equal sums in the order they were added, so shelterEnd goes before the
    // houses.
    std::stable_sort(candidates.begin(), candidates.end(), [](const VisitedShelter& a, const VisitedShelter& b) {
        return a.score + a.visits < b.score + b.visits;
    });
    // Stored in sorted order because PushShelterBack reads the last record as the greatest sum.
    visitedShelters = candidates;
    return visitedShelters.empty() ? vec2<int>() : visitedShelters.front().cell;
}

void Worker::OnShelterPathFound(bool found, PathMaker* maker) {
    Ref<PathContainer> result = maker ? maker->container : Ref<PathContainer>();
    if (siegeFlags[0] && result) {
        // An empty path counts as ending where the dwarf stands, so it is handled as leading
        // nowhere.
        const vec2<int> end = result->points.empty() ? cell : result->points.back()->Cell();
        if (end != cell) {
            // A way that stops short: its end is a place to try next time.
            if (found && !result->points.empty()) shelterEnd = end;
            path = result;
            path->index = 0;
            SetState(AIAction::Walk);
            return;
        }
        if (found && world && shelterTarget != world->trackedCell) {
            const bool allPositive = PushShelterBack(visitedShelters, shelterTarget);
            // Another candidate is still untried: leave without a walk. Once the dwarf stands
            // idle, UpdateShelter drops siegeFlags[0] and chooses again on its next call.
            if (!allPositive && visitedShelters.size() > 1) return;
        }
    }
    shelterEnd = vec2<int>();
    if (result) path = result;
    if (path) path->index = 0;
    SetState(AIAction::Walk);
}

void Worker::OnShelterPathFailed() { shelterRequest.Reset(); }

void Worker::UpdateSiege(float dt) {
    (void)dt;
    UpdateHornRally();
    UpdateShelter();
}

// Sends a free dwarf to the first live horn; siegeFlags[2] marks that the horn has its attention.
// A siege, direct control or being carried off comes first.
void Worker::UpdateHornRally() {
    if (MHorn::live.empty() || directControl || carriedOff || !world) {
        siegeFlags[2] = false;
        return;
    }
    if (AIManager::InSiege()) {
        siegeFlags[2] = false;
        return;
    }
    // Roam is in the list because RequestPathTo sets it: a dwarf already on its way is not sent
    // again each frame.
    static const int kBusyJobs[] = {AIAction::EscapeFromCell, AIAction::Escape, AIAction::Attack, AIAction::Roam,
                                    AIAction::TimedAction};
    if (std::find(std::begin(kBusyJobs), std::end(kBusyJobs), job) != std::end(kBusyJobs)) return;
    if (state == AIAction::TimedAction || state == AIAction::WaitForPath) return;
    vec2<int> target = MHorn::live.front()->GetCell();
    siegeFlags[2] = true;
    // Four cells straight (16) is near enough, three by three diagonally (18) is not.
    if (CellDistanceSq(target) <= kHornReachSq) return;
    if (!IsWalkableCell(target.x, target.y, false, true)) target = GridFloodFill(*world, target);
    RequestPathTo(target, new Container<Worker, void (Worker::*)()>(this, &Worker::OnHornReached));
}

// siegeFlags[0] means running for shelter, siegeFlags[1] means already near home. With neither
// set, a siege makes the dwarf choose anew.
void Worker::UpdateShelter() {
    AIManager* board = AIManager::PeekInstance();
    PathInstance* pending = AsRequest(shelterRequest.Get());
    // A held request may have left the list already, so it must be both unfinished and still
    // listed to count.
    const bool waiting =
        pending && !pending->finished && std::find(requests.begin(), requests.end(), pending) != requests.end();
    if (!AIManager::InSiege() || directControl || carriedOff || !board || !world) {
        if (siegeFlags[0] && (IsMoving() || waiting)) {
            if (waiting) CancelRequest(pending);
            shelterRequest.Reset();
            CancelCurrentTask();
        }
        shelterEnd = vec2<int>();
        visitedShelters.clear();
        scratch2.clear();
        siegeFlags[0] = siegeFlags[1] = false;
        return;
    }
    // A dwarf near home is tested again only when it has changed cells.
    if ((!siegeFlags[0] && !siegeFlags[1]) || (siegeFlags[1] && cellChanged)) {
        if (board->IsNearHome(cell)) {
            siegeFlags[1] = true;
            return;
        }
        siegeFlags[0] = true;
        siegeFlags[1] = false;
        shelterTarget = ChooseShelter();
        if (shelterTarget.IsZero()) shelterTarget = world->trackedCell;
        CancelCurrentTask();
        shelterTarget = GridFloodFill(*world, shelterTarget);
        PurgeFinished();
        shelterRequest.Reset();
        PathMaker* maker = new PathWorker(this, new PathContainer, kWalkSearchSeconds);
        if (PathInstance* request = AddRequest(maker, cell, shelterTarget, 1)) {
            request->SetResultCallback(this, &Worker::OnShelterPathFound);
            request->SetCancelCallback(this, &Worker::OnShelterPathFailed);
            shelterRequest = request;
        }
        pathResultCallback.Reset(new Container<Worker, void (Worker::*)()>(this, &Worker::OnShelterReached));
        if (wishKinds[6]) AddWish(wishKinds[6].Get(), false, -1);
        return;
    }
    // Idle with no search running: clearing the flag lets the next call choose another shelter.
    if (!IsMoving() && !waiting && state != AIAction::TimedAction && state != AIAction::Dig) siegeFlags[0] = false;
}
