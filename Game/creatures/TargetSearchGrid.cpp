/*
 * Sorts targets, creatures and workers into squares of cells for the length of one monsters' step,
 * so that a question about an area reads a few squares only. Steps opens the shared grid and its
 * destructor empties it; in between, each of the three sets is filed at its first question. A set
 * is filed again once its source has changed, which is seen by a generation number for targets, a
 * flag for creatures, and the list's address and length for workers. Refile keeps a creature's
 * entries in place after it moves. Entries hold plain pointers, so they must not outlive the step.
 */
#include "creatures/TargetSearchGrid.h"

#include <algorithm>
#include <functional>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/World.h"

namespace {

// Set from Begin to End. It does not own the grid.
TargetSearchGrid* g_open = nullptr;

// Rounds down for negative values too, where plain division rounds towards zero: -1 by 4 gives -1
// and -5 by 4 gives -2. The divisor must be positive.
int FloorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

}  // namespace

bool TargetSearchGrid::linearScans = false;

TargetSearchGrid* TargetSearchGrid::Open() { return linearScans ? nullptr : g_open; }

TargetSearchGrid::Steps::Steps(const World* world, const std::vector<Ref<Creature>>& creatures) {
    // A nested Steps leaves opened_ false, so its destructor does not close the grid the outer one
    // still uses.
    if (!world || g_open || linearScans) return;
    // One grid for every frame: its squares keep their room.
    static TargetSearchGrid shared;
    shared.Begin(*world, creatures);
    opened_ = true;
}

TargetSearchGrid::Steps::~Steps() {
    // Asks g_open and not Open(), so the grid is closed even if linearScans was switched on during
    // the step.
    if (opened_ && g_open) g_open->End();
}

void TargetSearchGrid::Squares::Clear() {
    // Only squares that were filled are emptied, so the work follows the number of objects and not
    // the size of the map. A square may be listed twice after moves; the second clearing changes
    // nothing.
    for (size_t square : used) lists[square].clear();
    used.clear();
    filed.clear();
}

void TargetSearchGrid::Begin(const World& world, const std::vector<Ref<Creature>>& creatures) {
    // Only the address is kept: the list must live until End.
    creatures_ = &creatures;
    // Rounded up, so a width of 10 gives 3 columns. At least one square is kept so that the clamps
    // have a valid range.
    columns_ = std::max(1, FloorDiv(world.width + SQUARE - 1, SQUARE));
    rows_ = std::max(1, FloorDiv(world.height + SQUARE - 1, SQUARE));
    targetsBuilt_ = creaturesBuilt_ = workersBuilt_ = false;
    open_ = true;
    g_open = this;
}

void TargetSearchGrid::End() {
    if (g_open == this) g_open = nullptr;
    open_ = false;
    targetsBuilt_ = creaturesBuilt_ = workersBuilt_ = false;
    // Nothing is kept past the step: the objects may go before the next.
    targets_.Clear();
    creatureSquares_.Clear();
    workerSquares_.Clear();
    workersBoard_ = nullptr;
    enemies_ = nullptr;
}

// A cell outside the map goes to the nearest edge square. WindowOf clamps the same way, so such an
// object is still found, and its entry keeps the true cell. With 3 columns, cell (9, 5) lies in
// column 2 of row 1, which is square 5.
size_t TargetSearchGrid::SquareOf(const vec2<int>& cell) const {
    const int column = std::clamp(FloorDiv(cell.x, SQUARE), 0, columns_ - 1);
    const int row = std::clamp(FloorDiv(cell.y, SQUARE), 0, rows_ - 1);
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
}

void TargetSearchGrid::Prepare(Squares& squares) {
    // Must come before the resize: the used squares are numbered for the old size, and a smaller
    // map would leave them out of range.
    squares.Clear();
    squares.lists.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
}

void TargetSearchGrid::File(Squares& squares, void* object, int32_t order, const vec2<int>& cell) {
    const size_t square = SquareOf(cell);
    std::vector<Entry>& list = squares.lists[square];
    // Noted when the list first gets an entry, so that Clear can find it.
    if (list.empty()) squares.used.push_back(square);
    list.push_back({object, order, cell});
    Filing& filing = squares.filed[object];
    filing.square = square;
    filing.cell = cell;
}

void TargetSearchGrid::BuildTargets() {
    Prepare(targets_);
    enemies_ = EnemyManager::PeekInstance();
    // Set even when there is no manager, so that an empty set counts as current until one appears.
    targetsBuilt_ = true;
    if (!enemies_) return;
    targetsGeneration_ = enemies_->generation;
    const std::vector<IEnemyBase*>& listed = enemies_->byIdentifier;
    for (size_t i = 0; i < listed.size(); ++i) {
        IEnemyBase* target = listed[i];
        if (!target) continue;
        // The order is the place in the identifier list, with null places counted, so sorting by
        // it gives back the list's own order.
        File(targets_, target, static_cast<int32_t>(i), target->GetCell());
    }
}

void TargetSearchGrid::BuildCreatures() {
    Prepare(creatureSquares_);
    creaturesBuilt_ = true;
    largest_ = vec2<int>();
    if (!creatures_) return;
    for (size_t i = 0; i < creatures_->size(); ++i) {
        Creature* creature = (*creatures_)[i].Get();
        if (!creature) continue;
        File(creatureSquares_, creature, static_cast<int32_t>(i), creature->GetCell());
        largest_.x = std::max(largest_.x, creature->width);
        largest_.y = std::max(largest_.y, creature->height);
    }
}

// Compares where the roster's storage lies and how long it is with what was noted at filing.
// Having no board both then and now counts as current.
bool TargetSearchGrid::WorkersCurrent() const {
    const AIManager* board = AIManager::PeekInstance();
    if (!workersBuilt_ || board != workersBoard_) return false;
    return !board || (board->workers.data() == static_cast<const void*>(workersData_) &&
                      board->workers.size() == workersCount_);
}

void TargetSearchGrid::BuildWorkers() {
    Prepare(workerSquares_);
    workersBuilt_ = true;
    const AIManager* board = AIManager::PeekInstance();
    // Noted before the early return, so that a missing board is remembered and not looked into
    // again at each question.
    workersBoard_ = board;
    workersData_ = board ? static_cast<const void*>(board->workers.data()) : nullptr;
    workersCount_ = board ? board->workers.size() : 0;
    if (!board) return;
    for (size_t i = 0; i < board->workers.size(); ++i) {
        AI* worker = board->workers[i].Get();
        if (worker) File(workerSquares_, worker, static_cast<int32_t>(i), worker->cell);
    }
}

// Does nothing for an object that was not filed or has not changed its cell. Otherwise the entry
// keeps its order number and takes the new cell.
void TargetSearchGrid::Move(Squares& squares, const void* object, const vec2<int>& cell) {
    auto found = squares.filed.find(object);
    if (found == squares.filed.end() || found->second.cell == cell) return;
    std::vector<Entry>& list = squares.lists[found->second.square];
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].object != object) continue;
        Entry entry = list[i];
        // The last entry fills the gap, which disturbs the order inside the square. That is
        // allowed because ordered answers are sorted by order afterwards.
        list[i] = list.back();
        list.pop_back();
        entry.cell = cell;
        const size_t square = SquareOf(cell);
        if (squares.lists[square].empty()) squares.used.push_back(square);
        squares.lists[square].push_back(entry);
        found->second.square = square;
        found->second.cell = cell;
        return;
    }
}

bool TargetSearchGrid::TargetsCurrent() const {
    return targetsBuilt_ && enemies_ == EnemyManager::PeekInstance() &&
           (!enemies_ || enemies_->generation == targetsGeneration_);
}

void TargetSearchGrid::Refile(Creature* creature) {
    if (!open_ || !creature) return;
    const vec2<int> cell = creature->GetCell();
    if (creaturesBuilt_) {
        Move(creatureSquares_, creature, cell);
        // Grows only, since the creature may have changed its size in its step; it starts again
        // from zero when the creatures are filed anew.
        largest_.x = std::max(largest_.x, creature->width);
        largest_.y = std::max(largest_.y, creature->height);
    }
    // An outdated set is left alone: the next question files it again from live cells.
    if (!TargetsCurrent()) return;
    // Targets are filed under their IEnemyBase address, which can differ from the Creature address
    // of the same object. Passing the creature itself could miss the entry.
    IEnemyBase* target = creature;
    Move(targets_, target, cell);
}

// The corners may come in any order. For x from 5 to 8 the window runs from 4 to 9, which touches
// columns 1 and 2.
TargetSearchGrid::Window TargetSearchGrid::WindowOf(const vec2<int>& low, const vec2<int>& high) const {
    Window window;
    window.from = vec2<int>(std::min(low.x, high.x) - SLACK, std::min(low.y, high.y) - SLACK);
    window.to = vec2<int>(std::max(low.x, high.x) + SLACK, std::max(low.y, high.y) + SLACK);
    window.firstColumn = std::clamp(FloorDiv(window.from.x, SQUARE), 0, columns_ - 1);
    window.lastColumn = std::clamp(FloorDiv(window.to.x, SQUARE), 0, columns_ - 1);
    window.firstRow = std::clamp(FloorDiv(window.from.y, SQUARE), 0, rows_ - 1);
    window.lastRow = std::clamp(FloorDiv(window.to.y, SQUARE), 0, rows_ - 1);
    return window;
}

// Squares reach beyond the window, so each entry's filed cell is tested as well. The result comes
// square by square, not in list order.
void TargetSearchGrid::CollectEntries(const Squares& squares, const vec2<int>& low, const vec2<int>& high,
                                      std::vector<Entry>& into) const {
    into.clear();
    const Window window = WindowOf(low, high);
    for (int row = window.firstRow; row <= window.lastRow; ++row)
        for (int column = window.firstColumn; column <= window.lastColumn; ++column)
            for (const Entry& e :
                 squares.lists[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)])
                if (window.Holds(e.cell)) into.push_back(e);
}

void TargetSearchGrid::SortEntries(std::vector<Entry>& entries) {
    // Each order number occurs once in a set, so a plain sort gives one definite result.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

void TargetSearchGrid::PrepareTargets() {
    if (!TargetsCurrent()) BuildTargets();
}

// Files the creatures first if needed, as the size is gathered while filing; zero when there are
// none.
vec2<int> TargetSearchGrid::LargestCreature() {
    if (!creaturesBuilt_) BuildCreatures();
    return largest_;
}
