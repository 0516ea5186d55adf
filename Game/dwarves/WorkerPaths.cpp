// The dwarf's path legs, and the bend a finished path takes to fetch a
// trolley that stands behind a long rail run.
#include <cstdlib>

#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/RailManager.h"
#include "world/World.h"

namespace {

// A run shorter than this is not worth a ride.
constexpr int kShortestRun = 5;
// A stop must save this many cells over walking.
constexpr int kRideMargin = 5;

}  // namespace

// Queues a path request for this dwarf and hands back the same leg, so the caller can go on
// watching it. The leg is filled in before it joins the queue, behind whatever already waits
// there. Only the low eight bits of the flags reach the goal. With no queue the result is null and
// nothing is created.
PathStructTyped<PathWorker>* Worker::AddPathLeg(const vec2<int>& from, const vec2<int>& to, int flags) {
    // The taking of a candidate polls the candidate's own queue.
    PathMan* queue = taken ? taken->paths.Get() : pathMan.Get();
    if (!queue) return nullptr;
    auto* leg = new PathStructTyped<PathWorker>(this, from, to);
    leg->finished = 0;
    leg->SetGoal(to, static_cast<uint8_t>(flags));
    queue->requests.push_back(leg);
    return leg;
}

// Counts by place, not by trolley: a living dwarf waiting for or riding a trolley counts when its
// cell lies on the rail's row between both ends, ends included. A dwarf still searching for a
// trolley is left out. HandlePathObstacles starts no ride once the count reaches twice the rail's
// trolleys.
int Worker::CountTrolleyRiders(const std::vector<Ref<Worker>>& dwarves, const Rails& rail) {
    int count = 0;
    for (const Ref<Worker>& dwarf : dwarves) {
        if (!dwarf || dwarf->IsDeadOrDying() || dwarf->removed) continue;
        // Waiting for the trolley to stand still holds it as much as riding it.
        if (dwarf->job != AIAction::TimedAction || (dwarf->timedActionKind != TimedActionKind::kTrolleyWait &&
                                                    dwarf->timedActionKind != TimedActionKind::kTrolleyRide))
            continue;
        const vec2<int> at = dwarf->cell;
        if (at.y == rail.row && at.x >= rail.first && at.x <= rail.last) ++count;
    }
    return count;
}

// Edits the finished path in place: each long enough rail run found may gain a walk back to a stop
// behind its start and return. Without rails the points stay as they are.
void Worker::OnPathBuilt(std::vector<Ref<PathPoint>>& points) {
    const RailManager* network = RailManager::PeekInstance();
    if (!world || !network || network->rails.empty()) return;
    std::vector<vec2<int>> stops;
    size_t a = 0;
    while (a < points.size()) {
        // This refers to the point object, not its slot in the vector, so it stays good when the
        // insertions below move the slots.
        const PathPoint& first = *points[a];
        const BlockType* type = world->GetBlockTypeAt(first.x, first.y);
        const Rails* rail = type && type->HasPropertyOrParent(PROPERTY_RAIL) ? network->FindRail(first.Cell()) : nullptr;
        if (!rail) {
            ++a;
            continue;
        }
        int n = 1;
        while (a + static_cast<size_t>(n) < points.size()) {
            const PathPoint& p = *points[a + static_cast<size_t>(n)];
            if (p.y != first.y || p.x < rail->first || p.x > rail->last) break;
            ++n;
        }
        size_t inserted = 0;
        if (n >= kShortestRun) {
            // A run to the left is the mirror image of one to the right.
            const int dir = points[a + 1]->x < first.x ? -1 : 1;
            const int start = first.x;
            const int end = start + dir * (n - 1);
            bool hasBehind = false, hasInside = false;
            int behind = 0, inside = 0;
            stops.clear();
            rail->CollectStops(stops);
            for (const vec2<int>& stop : stops) {
                // Signed distance in walking direction: negative lies behind the start, zero is
                // the start itself. Stops at the run's last cell or beyond are skipped.
                const int along = (stop.x - start) * dir;
                if (along >= (end - start) * dir) continue;
                const int distance = std::abs(start - stop.x);
                if (along < 0) {
                    // The flag is tested first because the initial 0 is no real stop. On a tie the
                    // stop listed earlier stays.
                    if (!hasBehind || distance < std::abs(start - behind)) behind = stop.x;
                    hasBehind = true;
                } else {
                    if (!hasInside || distance < std::abs(start - inside)) inside = stop.x;
                    hasInside = true;
                }
            }
            const int toBehind = std::abs(behind - start);
            // With a run of 8 from column 10 rightwards and a lone stop at 8, 8 > 2 + 5 holds and
            // the detour is taken. A stop at 15 as well would stop it, since 2 + 5 is not below 5.
            const bool take = hasBehind && (hasInside ? toBehind + kRideMargin < std::abs(start - inside)
                                                      : n > toBehind + kRideMargin);
            if (take) {
                const int r2 = AI::radius * AI::radius;
                const int step = behind < start ? -1 : 1;
                std::vector<vec2<int>> detour;
                // Out to the stop, then back onto the start: from 10 to 8 this gives 9, 8, 9, 10,
                // and the old path goes on at 11.
                for (int x = start + step; x != behind + step; x += step) detour.emplace_back(x, first.y);
                for (int x = behind - step; x != start - step; x -= step) detour.emplace_back(x, first.y);
                bool givenUp = false;
                for (size_t i = 0; i < detour.size() && !givenUp; ++i) {
                    // A remembered target within the radius of a detour cell calls off the whole
                    // detour, not just that cell.
                    if (i > 0)
                        for (const BattleTargetEntry& entry : memory)
                            if (entry.target && (entry.target->GetCell() - detour[i]).LengthSquared() <= r2) {
                                givenUp = true;
                                break;
                            }
                    if (givenUp) break;
                    points.insert(points.begin() + static_cast<std::ptrdiff_t>(a + 1 + i),
                                  Ref<PathPoint>(new PathPoint(detour[i].x, detour[i].y)));
                    ++inserted;
                }
                if (givenUp) {
                    // Takes out exactly the points put in so far, which restores the planned path.
                    points.erase(points.begin() + static_cast<std::ptrdiff_t>(a + 1),
                                 points.begin() + static_cast<std::ptrdiff_t>(a + 1 + inserted));
                    inserted = 0;
                }
            }
        }
        // The inserted points must count here, or the scan would resume inside the run just
        // handled and could bend it again.
        a += inserted + static_cast<size_t>(n) + 1;
    }
}
