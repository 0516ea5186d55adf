// How water moves: every 0.18 s the active sub-levels fall, drain into lava
// or the sea, spread sideways or push through their body; every frame the
// sources pour and standing water soaks into the ground.
#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "objects/CollisionManager.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Weather.h"
#include "world/water/Water.h"
#include "world/water/WaterBody.h"
#include "world/water/WaterGrid.h"

namespace {

// Water is held as filled sub-rows, counted upward from the bottom of the map, five to a cell,
// while cell rows count downward. A flow step fills what was pending, sorts the active runs into
// falling and resting ones, moves them, and gathers the bodies they touched. CollectBodies floods
// each such body into column spans, and ScheduleAbsorption gives the spans the timers that Flow
// counts down. Positions left out of the active list are not examined again, so code that moves
// water must activate what may move next.
constexpr float kStepTime = 0.18f;
// Sideways scans a step keeps: a step takes its resting runs row by row,
// and each run scans its row both ways at its bottom and at its opening.
constexpr size_t kKeptScans = 16;

// Looks one parent up, no further; a missing type has no property.
bool HasOwnOrParentProperty(const BlockType* type, int property) {
    if (!type) return false;
    if (type->properties.bits.Has(property)) return true;
    const BlockType* parent = type->GetParent();
    return parent && parent->properties.bits.Has(property);
}

}  // namespace

// A network client runs no flow of its own and just clears finished pours. Marks and events go out
// last, so that what this frame's flow queued leaves in the same frame.
void Water::Update(float dt) {
    UpdateBubbles(dt);
    UpdateTransitions(dt);
    UpdateStreams(dt);
    const Game* game = Game::PeekInstance();
    if (game && game->IsNetworkClient())
        DropFinishedPours(1.0f);
    else
        Flow(dt);
    SendCellMarks();
    SendEffectEvents();
}

void Water::Flow(float dt) {
    const Weather* weather = Weather::PeekInstance();
    // While the weather has any strength the timers stand still and nothing soaks away.
    if (!weather || weather->strength == 0) {
        std::vector<vec2<int>> touched;
        for (size_t i = 0; i < absorption.size();) {
            WaterSpan& span = absorption[i];
            if (span.skip) {
                ++i;
                continue;
            }
            span.timer -= dt;
            if (span.timer > 0.0f) {
                ++i;
                continue;
            }
            int s = span.top;
            // The run may have grown since it was scheduled, so the loss is taken from its present
            // top, not from the recorded one.
            if (Filled(span.column, s)) s = RunTop(span.column, s);
            ClearSubLevel(span.column, s);
            // The bodies are collected after the loop, because collecting rewrites the absorption
            // list being walked. That also gives the rest of the body fresh timers.
            touched.emplace_back(span.column, span.bottom);
            RemoveAbsorptionAt(i);
        }
        CollectBodies(touched);
    }
    // Covers a start with active water but no timers yet; a collection made during set-up is used
    // if nothing it read has changed.
    if (absorption.empty()) {
        if (!TakeBodiesAhead()) CollectBodies(active);
    }
    // Made for this frame only.
    if (ahead_.made) DropBodiesAhead();

    stepTimer -= dt;
    if (stepTimer <= 0.0f) {
        // Set, not added to, so a long frame makes one step and does not catch up with several.
        stepTimer = kStepTime;
        // With nothing active the step returns false, and the sources wait for the next frame.
        if (!FlowStep()) return;
    }

    // A source adds at most one sub-level per frame and waits while its cell is full. With 3
    // remaining and an empty cell, three frames pour and the fourth erases the source.
    for (size_t i = 0; i < sources.size();) {
        WaterSource& source = sources[i];
        if (source.remaining < 1) {
            sources.erase(sources.begin() + static_cast<long>(i));
            continue;
        }
        const vec2<int> cell(source.x, source.y);
        const int level = StateAt(cell);
        if (level < 5) {
            SetLevel(cell, level + 1);
            --source.remaining;
            ActivateCell(cell);
            // The level was just set directly, so a running transition of the cell is dropped.
            // Erasing shifts the later entries, hence the rebuilt index.
            if (const WaterTransition* found = FindTransition(cell.x, cell.y)) {
                transitions.erase(transitions.begin() + (found - transitions.data()));
                transitionIndex_.Rebuild(transitions);
            }
        }
        ++i;
    }
}

// Returns false if there is no active water. Pending landings are filled first, so water that fell
// in the last step takes part in this one as active water.
bool Water::FlowStep() {
    DropFinishedPours(1.0f);
    for (const vec2<int>& p : pending) {
        SetSubLevel(p.x, p.y);
        AddActive(p);
    }
    pending.clear();
    pendingIndex_.Clear();
    if (active.empty()) return false;
    // Blocks may have changed since the last step.
    dryBodies_.Forget();

    // Pass 1: what falls and what rests.
    const std::vector<vec2<int>> examined = TakeActive();
    ClassifyRuns(examined);
    std::vector<vec2<int>> moved;

    // Pass 2: falling runs.
    for (const vec2<int>& p : fall_.list) {
        // An earlier run of this pass may have taken this water along already.
        if (!Filled(p.x, p.y)) continue;
        // A single sub-level drops the whole way at once and is filled in next step; a taller run
        // sinks by one sub-row and shows a stream.
        if (!Filled(p.x, p.y + 1)) {
            StartPour(false, p.x, p.y);
            ClearSubLevel(p.x, p.y);
            const vec2<int> landing = FallTarget(p.x, p.y);
            // Water landing on the lowest sub-rows of the map is lost.
            if (landing.y > 1) AppendPending(landing);
        } else {
            // The run's bottom will stand here after the fall, so this is what the next step has
            // to examine.
            AddActive(vec2<int>(p.x, p.y - 1));
            FallColumn(p.x, p.y);
            StartFallingStream(p.x, p.y);
        }
    }

    // Pass 3: resting runs, lowest first.
    // Each run's height is found once, not in every comparison.
    std::vector<std::pair<vec2<int>, int>> resting;
    resting.reserve(rest_.list.size());
    for (const vec2<int>& p : rest_.list) resting.emplace_back(p, RunTop(p.x, p.y) - p.y);
    // Lower runs come first, and at equal bottoms the shorter one. Bottoms and heights (10, 3),
    // (10, 0) and (6, 5) are taken as (6, 5), (10, 0), (10, 3).
    std::stable_sort(resting.begin(), resting.end(), [](const auto& a, const auto& b) {
        if (a.first.y != b.first.y) return a.first.y < b.first.y;
        return a.second < b.second;
    });
    // From here to the end of the pass ScanSideways may reuse its results; those of an earlier
    // step are dropped first.
    scans_.clear();
    scansKept_ = true;
    // One body for every run, its lists keeping their capacity.
    WaterBody body(*this);
    for (const auto& entry : resting) {
        const vec2<int>& p = entry.first;
        const int x = p.x;
        const int y = p.y;
        if (!Filled(x, y)) continue;
        // A lone sub-level with no edge beside it stays where it is. It is not activated again, so
        // still puddles cost nothing in later steps.
        if (!Filled(x, y + 1) && !HasSideOpening(x, y)) continue;
        vec2<int> target;
        int code = FindSpread(p, target);
        bool spread = true;
        // Nothing changes between here and the body below unless the water
        // spreads, so the climb serves both.
        bool climbed = false;
        vec2<int> opening;
        // No room at the bottom, so the same search is made from the opening above. There only a
        // resting place (code 1) counts; with a drop (code 2) the water goes on to the body below.
        if (code == 0) {
            opening = ClimbToOpening(x, y);
            climbed = true;
            code = FindSpread(opening, target);
            spread = code == 1;
        }
        if (spread) {
            AddActive(p);
            if (code == 2) {
                // Code 2 says that the target can fall, not that it is empty. A filled one cannot
                // take more water, so the run tries to push through its body instead.
                if (Filled(target.x, target.y))
                    spread = false;
                else
                    StartPour(false, target.x, target.y);
            }
        }
        if (spread) {
            ClearSubLevel(x, y);
            vec2<int> landing = target;
            if (CanMoveDown(target.x, target.y)) {
                landing = FallTarget(target.x, target.y);
                // Above water the landing waits as pending until the next step; on ground it is
                // filled at once.
                if (Filled(landing.x, landing.y - 1)) {
                    AddPending(landing);
                } else {
                    SetSubLevel(landing.x, landing.y);
                    AddActive(landing);
                }
            } else {
                SetSubLevel(target.x, target.y);
                AddActive(target);
            }
            moved.push_back(landing);
            // The bottom sub-level has left, so the water above follows. With 10 to 12 filled and
            // 10 moved aside, a lone column ends as 10 and 11.
            FallColumn(x, y + 1);
            continue;
        }
        // Every column of a still lake floods the lake below its top: the
        // first flood that finds no surface answers for the others.
        const vec2<int> from = climbed ? opening : ClimbToOpening(x, y);
        if (dryBodies_.Holds(vec2<int>(from.x, from.y - 1), from.y)) continue;
        body.Collect(from, true);
        if (body.surface.empty()) {
            dryBodies_.Remember(body.filled, from.y);
            continue;
        }
        if (Filled(body.start.x, body.start.y)) {
            AddActive(p);
            moved.push_back(p);
            // Water pushed in here comes up at the body's surface: when Raise has marked a cell
            // there, the column at the start sinks in return.
            if (body.Raise(1) > 0) FallColumn(body.start.x, body.start.y);
        }
    }
    // Reuse ends with the pass.
    scansKept_ = false;
    scans_.clear();
    // Bodies changed by this pass get new spans and timers.
    CollectBodies(moved);
    return true;
}

// Sorts the examined positions into fall_ and rest_ by the bottom of their run. Runs are
// remembered per column with the number of the pass, so raising runPass_ outdates the old ones
// without clearing the table.
void Water::ClassifyRuns(const std::vector<vec2<int>>& examined) {
    const World* grid = Grid();
    const int width = grid ? grid->width : 0;
    fall_.Begin(width);
    rest_.Begin(width);
    cellBlocks_.Begin();
    SizeColumnTables(width);
    // When the counter wraps, old stamps could match again, so they are cleared. Zero is kept for
    // "no run", which ForgetRun writes.
    if (++runPass_ == 0) {
        std::fill(runStamp_.begin(), runStamp_.end(), 0);
        runPass_ = 1;
    }
    for (const vec2<int>& p : examined) {
        if (BlockedFromNowhere(p.x, p.y)) {
            // Water inside a solid block vanishes.
            ClearSubLevel(p.x, p.y);
            ForgetRun(p.x);
            continue;
        }
        // Another position of a run already classified adds nothing.
        if (p.x >= 0 && p.x < width) {
            const size_t column = static_cast<size_t>(p.x);
            if (runStamp_[column] == runPass_ && runBottom_[column] <= p.y && p.y <= runTop_[column]) continue;
        }
        const int b = RunBottom(p.x, p.y);
        vec2<int> below;
        // Lava takes one sub-level per step. A run of 10 to 12 loses 10, and what is left is
        // listed as falling from 11; if nothing is left, pass 2 skips the empty position.
        if (CellOfSubRow(p.x, b - 1, below) && IsLava(below.x, below.y)) {
            ClearSubLevel(p.x, b);
            ForgetRun(p.x);
            fall_.Add(vec2<int>(p.x, b + 1));
            EmitVapour(p.x, b - 1);
            continue;
        }
        // The sea drains a run in the same way, but without steam.
        if (IsSeaSubRow(p.x, b - 1)) {
            ClearSubLevel(p.x, b);
            ForgetRun(p.x);
            fall_.Add(vec2<int>(p.x, b + 1));
            continue;
        }
        (CanMoveDown(p.x, b) ? fall_ : rest_).Add(vec2<int>(p.x, b));
        // The bounds let later positions of this run be skipped. Positions without water are not
        // recorded, having no run to describe.
        if (p.x >= 0 && p.x < width && Filled(p.x, p.y)) {
            const size_t column = static_cast<size_t>(p.x);
            runStamp_[column] = runPass_;
            runBottom_[column] = b;
            runTop_[column] = RunTop(p.x, p.y);
        }
    }
}

// Called whenever classifying clears water, so that runs beside the gap are judged anew if another
// of their positions comes up.
void Water::ForgetRun(int column) {
    // A run's class reads its neighbours' water too.
    for (int x = column - 1; x <= column + 1; ++x)
        if (x >= 0 && static_cast<size_t>(x) < runStamp_.size()) runStamp_[static_cast<size_t>(x)] = 0;
}

// Asks once per cell and remembers the answer for its sub-rows until cellBlocks_.Begin, which must
// be called before a pass that may meet changed blocks. Positions outside the grid count as
// blocked.
bool Water::BlockedFromNowhere(int column, int subRow) {
    vec2<int> cell;
    if (!CellOfSubRow(column, subRow, cell)) return true;
    const int index = cell.y * Grid()->width + cell.x;
    const int known = cellBlocks_.Find(index);
    if (known >= 0) return known != 0;
    const bool blocked = IsBlockedForWater(column, subRow, vec2<int>(0, 0));
    cellBlocks_.Remember(index, blocked);
    return blocked;
}

// An unblocked sub-row below is enough. If it is blocked, water moves down only where that sub-row
// is filled and at least one side at this level is not.
bool Water::CanMoveDown(int column, int subRow) const {
    if (!IsBlockedForWater(column, subRow - 1, vec2<int>(column, subRow))) return true;
    const bool bothSides = Filled(column - 1, subRow) && Filled(column + 1, subRow);
    return !(!Filled(column, subRow - 1) || bothSides);
}

// Both the sub-row beside and the one under it must be open, so a flat floor next to the water is
// no opening.
bool Water::HasSideOpening(int column, int subRow) const {
    const vec2<int> from(column, subRow);
    for (int d : {-1, 1})
        if (IsOpenSubRow(column + d, subRow, from) && IsOpenSubRow(column + d, subRow - 1, from)) return true;
    return false;
}

// Gives the lowest open sub-row below, or subRow itself if there is none. From 9 with 8 to 6 open
// and 5 closed it gives 6. A way open to the bottom ends at 1, which pass 2 treats as lost.
vec2<int> Water::FallTarget(int column, int subRow) const {
    int y = subRow - 1;
    while (IsOpenSubRow(column, y, vec2<int>(column, y + 1))) {
        if (y < 1) break;
        --y;
    }
    return vec2<int>(column, y + 1);
}

// Walks along filled, resting sub-rows to the first position that differs and puts it in target.
// The code is 0 for no room, 1 for an empty resting place, 2 for one that can fall. With water in
// columns 3 to 7 and bare floor at 8, a scan right from 5 gives column 8 and code 1; with a hole
// under 8 it gives 2, with a wall 0.
int Water::ScanSideways(int direction, const vec2<int>& from, vec2<int>& target) const {
    int x = from.x;
    const int y = from.y;
    for (;;) {
        // Checked at every column, so a scan can join a kept one midway. If columns 5 to 7 are
        // kept, a scan right from 3 joins at 5 and widens the range to 3 to 7.
        if (scansKept_)
            for (ScanMemo& scan : scans_)
                if (scan.subRow == y && scan.direction == direction && scan.low <= x && x <= scan.high) {
                    // From here the scan goes as that one went.
                    scan.low = std::min({scan.low, from.x, x});
                    scan.high = std::max({scan.high, from.x, x});
                    target = scan.target;
                    return scan.code;
                }
        const int n = x + direction;
        const bool blocked = IsBlockedForWater(n, y, vec2<int>(x, y));
        const bool falls = CanMoveDown(n, y);
        // Water above means that the place lies under a higher column and has no room.
        const bool above = Filled(n, y + 1);
        if (!blocked && !falls && Filled(n, y)) {
            x = n;
            continue;
        }
        target = vec2<int>(n, y);
        const int code = blocked || above ? 0 : (falls ? 2 : 1);
        if (scansKept_) {
            const ScanMemo scan{y, direction, std::min(from.x, x), std::max(from.x, x), code, target};
            if (scans_.size() < kKeptScans) {
                scans_.push_back(scan);
            } else {
                // With all places taken, the kept scans are overwritten in turn.
                scans_[nextScan_] = scan;
                nextScan_ = (nextScan_ + 1) % kKeptScans;
            }
        }
        return code;
    }
}

// If both sides are passable, one without water is preferred. A single candidate is scanned alone;
// otherwise a random side goes first, so water does not lean one way, and the other is tried only
// when the first has no room. The target means something only with a code other than 0.
int Water::FindSpread(const vec2<int>& from, vec2<int>& target) const {
    target = vec2<int>(0, 0);
    bool left = !IsBlockedForWater(from.x - 1, from.y, from);
    bool right = !IsBlockedForWater(from.x + 1, from.y, from);
    if (left && right) {
        left = !Filled(from.x - 1, from.y);
        right = !Filled(from.x + 1, from.y);
    }
    if (left && !right) return ScanSideways(-1, from, target);
    if (right && !left) return ScanSideways(1, from, target);
    const int d = RandomRange(0, 1) * 2 - 1;
    const int code = ScanSideways(d, from, target);
    return code != 0 ? code : ScanSideways(-d, from, target);
}

void Water::FallColumn(int column, int subRow) {
    WaterBody body(*this);
    body.Collect(vec2<int>(column, subRow), false);
    // In a wider or partly capped body the loss shows at the surface: the sub-row below is filled
    // and the surface is marked to sink, while the column stays in place.
    if (!body.surface.empty() && (body.surface.size() > 1 || !body.capped.empty())) {
        AddActive(vec2<int>(column, subRow));
        if (body.Lower(1) > 0) SetSubLevel(column, subRow - 1);
        return;
    }
    // A lone column shifts from the bottom up, each sub-level moving into the place just freed: 11
    // and 12 become 10 and 11.
    for (int y = subRow; Filled(column, y) && CanMoveDown(column, y); ++y) {
        ClearSubLevel(column, y);
        SetSubLevel(column, y - 1);
    }
}

// Takes one body out of points and leaves the positions that belong to others.
void Water::CollectBody(std::vector<vec2<int>>& points, std::vector<WaterSpan>& spans) {
    cellBlocks_.Begin();
    bodyPoints_.Assign(points);
    CollectBody(bodyPoints_, spans);
    bodyPoints_.CopyLeft(points);
}

// Works on a copy, so the caller's list stays as it is. Each round removes at least its first
// point, so the loop ends.
void Water::CollectBodies(const std::vector<vec2<int>>& points) {
    if (points.empty()) return;
    cellBlocks_.Begin();
    bodyPoints_.Assign(points);
    while (!bodyPoints_.Empty()) {
        CollectBody(bodyPoints_, bodySpans_);
        ScheduleAbsorption(bodySpans_);
    }
}

// When false, nothing is collected during set-up and the first frame does the work.
bool Water::collectAhead = true;

namespace {

// What the body collection reads of a cell: its block, its sub-levels and
// its open and mirrored marks.
uint32_t BodyKey(const WorldCell& cell) {
    // Block in bits 0 to 15, sub-levels in 16 to 20, open in 21, mirrored in 22. Block 3, full and
    // open, gives 3 + 31 * 65536 + 2097152 = 4128771.
    return static_cast<uint16_t>(cell.fg) | static_cast<uint32_t>(cell.water & 31) << 16 |
           static_cast<uint32_t>(cell.flags & CELL_OPEN ? 1 : 0) << 21 |
           static_cast<uint32_t>(cell.flags & CELL_MIRRORED ? 1 : 0) << 22;
}

// Only objects that answer cell questions change what the water collects.
size_t RegisteredCollisionObjects() {
    const CollisionManager* collisions = CollisionManager::PeekInstance();
    return collisions ? collisions->answering.size() : 0;
}

}  // namespace

// Records what a collection depends on, or with compare set tells whether it is still the same.
// Both halves must cover the same inputs: a new one that is recorded but not compared would let an
// outdated collection through.
bool Water::ReadForBodies(bool compare) {
    const World* grid = Grid();
    const int width = grid ? grid->width : 0;
    const int height = grid ? grid->height : 0;
    const LevelConfig* config = LevelConfig::PeekInstance();
    const int absorb = config ? config->waterAbsorb : 0;
    const float smallRatio = config ? config->smallWaterRatio : 0.0f;
    if (compare) {
        if (grid != ahead_.grid || width != ahead_.width || height != ahead_.height || active != ahead_.active ||
            (config != nullptr) != ahead_.hasConfig || absorb != ahead_.absorb || smallRatio != ahead_.smallRatio)
            return false;
        // Registered objects answer as they move: with any, the frame
        // collects for itself.
        if (RegisteredCollisionObjects() != 0) return false;
        if (!grid) return ahead_.cells.empty();
        if (grid->cells.size() != ahead_.cells.size()) return false;
        for (size_t i = 0; i < grid->cells.size(); ++i)
            if (BodyKey(grid->cells[i]) != ahead_.cells[i]) return false;
        return true;
    }
    ahead_.grid = grid;
    ahead_.width = width;
    ahead_.height = height;
    ahead_.active = active;
    // Kept apart from the values, because a missing config is stored as zeros here while
    // ScheduleAbsorption uses its own defaults.
    ahead_.hasConfig = config != nullptr;
    ahead_.absorb = absorb;
    ahead_.smallRatio = smallRatio;
    ahead_.cells.clear();
    if (grid)
        for (const WorldCell& cell : grid->cells) ahead_.cells.push_back(BodyKey(cell));
    return true;
}

// Runs the normal collection on the live lists, moves the results into ahead_ and puts the bubble
// cells back. Absorption is empty on entry, so the swap takes this collection's spans and no
// others.
void Water::CollectBodiesAhead() {
    DropBodiesAhead();
    // The first frame collects only over empty absorption; a client never flows.
    const Game* game = Game::PeekInstance();
    if (!collectAhead || !absorption.empty() || active.empty() || (game && game->IsNetworkClient())) return;
    // Lifts and towers register before the set-up ends; the first frame
    // would throw away a collection made beside them.
    if (RegisteredCollisionObjects() != 0) return;
    // Against empty bubble cells: the first frame's own may differ.
    std::vector<vec2<int>> bubbles = std::move(bubbleCells);
    bubbleCells.clear();
    bubbleIndex_.Clear();
    CollectBodies(active);
    ahead_.absorption.swap(absorption);
    absorption.clear();
    ahead_.bubbles.swap(bubbleCells);
    bubbleCells = std::move(bubbles);
    bubbleIndex_.Rebuild(bubbleCells);
    ReadForBodies(false);
    ahead_.made = true;
}

// On false the live lists are untouched and the caller must collect for itself.
bool Water::TakeBodiesAhead() {
    if (!ahead_.made || !ReadForBodies(true)) return false;
    // As the collection appends them, over the lists as they are now.
    for (const WaterSpan& span : ahead_.absorption) AppendAbsorption(span);
    // A cell may already be in the live list, and a second entry would make it more likely to be
    // picked for bubbles.
    for (const vec2<int>& cell : ahead_.bubbles)
        if (bubbleIndex_.Find(bubbleCells, WaterPointKey(cell)) < 0) {
            bubbleCells.push_back(cell);
            bubbleIndex_.Appended(bubbleCells);
        }
    return true;
}

void Water::DropBodiesAhead() {
    // The lists keep their capacity: the next level's set-up pays for no
    // fresh pages.
    ahead_.made = false;
    ahead_.absorption.clear();
    ahead_.bubbles.clear();
    ahead_.active.clear();
}

// Floods from the first point through unblocked neighbours, turns each filled run it meets into
// one span, and removes the body's positions from points.
void Water::CollectBody(WaterBodyPoints& points, std::vector<WaterSpan>& spans) {
    spans.clear();
    if (points.Empty()) return;
    points.BeginBody();
    const vec2<int> first = points.TakeFirst();
    const World* grid = Grid();
    SizeColumnTables(grid ? grid->width : 0);
    // Outdates the column chains of earlier bodies. Each chain starts at columnSpan_ and runs
    // through nextSpan_ to -1: if spans 0 and 3 share a column, it reads 3, 0, -1.
    ++spanStamp_;
    nextSpan_.clear();
    // Whether a span of the body holds the position; filled positions lie
    // inside the grid.
    auto holds = [&](const vec2<int>& p) {
        const size_t column = static_cast<size_t>(p.x);
        if (columnStamp_[column] != spanStamp_) return false;
        for (int32_t i = columnSpan_[column]; i >= 0; i = nextSpan_[static_cast<size_t>(i)]) {
            const WaterSpan& span = spans[static_cast<size_t>(i)];
            if (span.top >= p.y && p.y >= span.bottom) return true;
        }
        return false;
    };
    WaterVisits& visited = BeginFlood();
    visited.Visit(first);
    bodyQueue_.assign(1, first);
    for (size_t next = 0; next < bodyQueue_.size(); ++next) {
        // A copy, since the push_back below may move the queue's storage.
        const vec2<int> p = bodyQueue_[next];
        points.TakeFirstCopy(p);
        // Unblocked neighbours are queued whether or not they hold water; the flood stops at the
        // empty ones.
        if (!Filled(p.x, p.y)) continue;
        if (!holds(p)) {
            const size_t column = static_cast<size_t>(p.x);
            if (columnStamp_[column] != spanStamp_) {
                columnStamp_[column] = spanStamp_;
                columnSpan_[column] = -1;
            }
            nextSpan_.push_back(columnSpan_[column]);
            columnSpan_[column] = static_cast<int32_t>(spans.size());
            spans.push_back(WaterSpan{p.x, RunTop(p.x, p.y), p.x, RunBottom(p.x, p.y), 0.0f, 0});
        }
        for (const vec2<int>& n :
             {vec2<int>(p.x - 1, p.y), vec2<int>(p.x + 1, p.y), vec2<int>(p.x, p.y + 1), vec2<int>(p.x, p.y - 1)}) {
            if (visited.Visited(n)) continue;
            if (!BlockedFromNowhere(n.x, n.y)) {
                visited.Visit(n);
                bodyQueue_.push_back(n);
            } else if (n.y < p.y) {
                // The blocked sub-row lies below, so this water stands on ground. Its cell joins
                // the bubble cells once; UpdateBubbles later drops it if it is not full.
                vec2<int> cell;
                if (CellOfSubRow(p.x, p.y, cell) && bubbleIndex_.Find(bubbleCells, WaterPointKey(cell)) < 0) {
                    bubbleCells.push_back(cell);
                    bubbleIndex_.Appended(bubbleCells);
                }
            }
        }
    }
    // Without repeats, a position the flood reached has left already.
    const bool repeats = points.HasRepeats();
    // Repeated points need the full sweep, because the flood removed just one copy of each
    // position it reached.
    for (const WaterSpan& span : spans)
        for (int s = span.bottom; s <= span.top; ++s) {
            const vec2<int> p(span.column, s);
            if (repeats || !visited.Visited(p)) points.DropAll(p);
        }
}

// Times a body's spans by the ground beneath them and by how their tops compare with the average
// open surface.
void Water::ScheduleAbsorption(const std::vector<WaterSpan>& spans) {
    if (spans.empty()) return;
    const World* grid = Grid();
    if (!grid) return;
    long long sum = 0;
    int open = 0;
    for (const WaterSpan& span : spans)
        if (!Filled(span.column, span.top + 1) &&
            !IsBlockedForWater(span.column, span.top + 1, vec2<int>(span.column, span.top))) {
            sum += span.top;
            ++open;
        }
    const bool hasAverage = open > 0;
    // Rounded to the nearest sub-row, halves upward. Open tops of 12, 12 and 14 average 12.67 and
    // give 13, so the two lower columns are skipped and the high one soaks away first.
    const int average = hasAverage ? static_cast<int>(std::floor(static_cast<double>(sum) / open + 0.5)) : 0;

    enum Floor { OTHER, STONE, SAND };
    std::vector<size_t> entries;
    int stone = 0, sand = 0, other = 0;
    for (const WaterSpan& span : spans) {
        // An index equal to the size means that no entry exists yet; appending then makes that
        // same index valid for the second loop.
        const size_t index = FindAbsorptionEntry(span);
        if (index == absorption.size())
            AppendAbsorption(span);
        else
            absorption[index] = span;
        entries.push_back(index);
        vec2<int> cell;
        Floor floor = OTHER;
        if (CellOfSubRow(span.column, span.bottom, cell) && grid->IsInGrid(cell.x, cell.y + 1)) {
            const BlockType* type = grid->GetBlockTypeAt(cell.x, cell.y + 1);
            // Stone is asked first, so a block with both properties counts as stone.
            if (HasOwnOrParentProperty(type, PROPERTY_STONE))
                floor = STONE;
            else if (HasOwnOrParentProperty(type, PROPERTY_SAND))
                floor = SAND;
        }
        if (floor == STONE)
            ++stone;
        else if (floor == SAND)
            ++sand;
        else
            ++other;
    }
    const LevelConfig* config = LevelConfig::PeekInstance();
    const float absorb = config ? static_cast<float>(config->waterAbsorb) : 300.0f;
    const float smallRatio = config ? config->smallWaterRatio : 0.3f;
    const float n = static_cast<float>(spans.size());
    // Softer ground shortens the time. With 300 it is 300 over stone alone, 150 over other ground
    // and 75 over sand; two other, one sand and one stone span give 300 / 2.25, about 133.
    const float t = absorb / (1.0f + static_cast<float>(other) / n + 3.0f * static_cast<float>(sand) / n);
    const bool allStone = stone == static_cast<int>(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        WaterSpan& entry = absorption[entries[i]];
        const bool thin = entry.top - entry.bottom < 1;
        entry.timer = thin ? t * smallRatio : t;
        // Over stone alone only single sub-levels soak away, in the shorter time: 300 * 0.3 = 90
        // with the defaults. Skipped spans keep their entry but do not count down until the body
        // is scheduled again.
        entry.skip = static_cast<uint8_t>((allStone && !thin) || (hasAverage && spans[i].top < average));
    }
}
