/*
 * Stores the level's water and answers questions about it. Each cell holds five sub-levels in the
 * low five bits of its water byte, bit 0 lowest, and bit 7 as a wet mark. Columns of water are
 * addressed by sub-rows, which count upwards from the bottom of the world, five to a cell, while
 * cell rows count downwards. Local changes write the byte and then call OnCellChanged, which drops
 * cached results and, on a network server, marks the cell for SendCellMarks; ApplyCellChange takes
 * in such a change. The work lists have indexes beside them that must be told of every addition
 * and removal.
 */
#include "world/water/Water.h"

#include <algorithm>

#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "framework/core/MathHelpers.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/water/WaterBody.h"
#include "world/water/WaterGrid.h"

namespace {

bool HasProperty(const BlockType* type, int property) { return type && type->properties.bits.Has(property); }

}  // namespace

Water::Water() : world(CurrentWorld) {
    for (int mask = 0; mask < 32; ++mask) {
        int bits = 0;
        // m &= m - 1 clears the lowest set bit, so the loop runs once per filled sub-level: 10110,
        // 10100, 10000, 0 counts 3.
        for (int m = mask; m; m &= m - 1) ++bits;
        levelTable[mask] = static_cast<uint8_t>(bits);
    }
    LookupTypes();
}

Water::~Water() {
    // A new level: the running pours fall silent at once.
    if (Sounds* sounds = Sounds::PeekInstance())
        for (WaterPour& pour : pours) sounds->StopNow(pour.sound.Get());
}

void Water::LookupTypes() {
    const World* grid = Grid();
    if (!grid) return;
    waterBlock = grid->FindBlockTypeIndex(HashStringBase<32>("water"));
    waterResource = grid->FindResourceIndex(HashStringBase<32>("water"));
}

// The sea is a matter of position: at or below the horizon row and outside the prism. The cell's
// water byte plays no part.
bool Water::IsSea(const World& grid, const vec2<int>& cell) const {
    return cell.y >= grid.horizonRow && !LevelPrism::Instance()->ContainsCell(cell);
}

int Water::StateAt(const vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return 0;
    // The sea fills two sub-levels of the horizon row and all five below it, the same split as in
    // IsSeaSubRow.
    if (IsSea(*grid, cell)) return cell.y == grid->horizonRow ? 2 : 5;
    return CellLevel(grid->CellAt(cell.x, cell.y)->water);
}

// Sea cells count as dry here, unlike in StateAt.
int Water::PrismLevelAt(const vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return 0;
    // A dry cell answers 0 either way; the sea test is the dearer one.
    const int level = CellLevel(grid->CellAt(cell.x, cell.y)->water);
    return level == 0 || IsSea(*grid, cell) ? 0 : level;
}

int Water::SeaStateAt(const vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return 0;
    // 6 and 7 lie above the 0 to 5 of ordinary water, so a caller can tell the sea from a full
    // cell.
    if (IsSea(*grid, cell)) return cell.y == grid->horizonRow ? 6 : 7;
    return CellLevel(grid->CellAt(cell.x, cell.y)->water);
}

bool Water::HasLevel(const vec2<int>& cell, int n) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return false;
    // The sea's upper seven rows hold any level asked for; deeper rows fall through to the cell's
    // own byte.
    if (cell.y >= grid->horizonRow && cell.y <= grid->horizonRow + 6 && !LevelPrism::Instance()->ContainsCell(cell))
        return true;
    const int level = std::clamp(n, 0, 5);
    // For water filled from the bottom, comparing masks compares levels: level 3 asks for 31 >> 2
    // = 7, which 01111 = 15 meets and 00011 = 3 does not. Level 0 holds for every cell in the
    // grid.
    return (grid->CellAt(cell.x, cell.y)->water & 31) >= (31 >> (5 - level));
}

bool Water::HasWater(const vec2<int>& cell) const {
    const World* grid = Grid();
    return grid && grid->IsInGrid(cell.x, cell.y) && (grid->CellAt(cell.x, cell.y)->water & 31);
}

// Measures the whole run of water through the cell's lowest sub-row: up to its top, then down,
// counting at most n. Water in the cells above and below is therefore included, and a dry lowest
// sub-row gives 0.
int Water::DepthAt(const vec2<int>& cell, int n) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return 0;
    int s = CellBottomSubRow(cell.x, cell.y).y;
    if (!Filled(cell.x, s)) return 0;
    s = RunTop(cell.x, s);
    return CountDown(cell.x, s, n);
}

bool Water::IsOpenAbove(const vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return false;
    const int bottom = CellBottomSubRow(cell.x, cell.y).y;
    // The lowest sub-row of the cell above. With height 10 and row 7 the cell's own sub-rows are
    // 10 to 14, so this is 15. In the top row it lies outside the world, which counts as blocked
    // and so as not open.
    const int above = bottom + 5;
    return !Filled(cell.x, above) && !IsBlockedForWater(cell.x, above, vec2<int>(cell.x, bottom + 4));
}

// Not the opposite of IsOpenAbove: when water stands in the sub-row above, both are false.
bool Water::IsCappedAbove(const vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return false;
    const int bottom = CellBottomSubRow(cell.x, cell.y).y;
    const int above = bottom + 5;
    return !Filled(cell.x, above) && IsBlockedForWater(cell.x, above, vec2<int>(cell.x, bottom + 4));
}

bool Water::IsWaterBlockAt(const vec2<int>& cell) const {
    const World* grid = Grid();
    // An unknown water type must not match, because empty cells hold -1 as their block.
    return grid && waterBlock >= 0 && grid->IsInGrid(cell.x, cell.y) && grid->CellAt(cell.x, cell.y)->fg == waterBlock;
}

bool Water::IsLava(int x, int y) const {
    const World* grid = Grid();
    // Without a lava type its index is -1, which every empty cell also has.
    if (!grid || grid->lavaType < 0 || !grid->IsInGrid(x, y)) return false;
    return grid->CellAt(x, y)->fg == grid->lavaType;
}

// Asks the block type's property, whereas IsSea goes by position.
bool Water::IsSeaWaterAt(const vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return false;
    return HasProperty(grid->GetBlockTypeAt(cell.x, cell.y), PROPERTY_SEA_WATER);
}

int Water::PendingMarkAt(int column, int subRow) const {
    vec2<int> cell;
    if (!CellOfSubRow(column, subRow, cell)) return 0;
    const uint8_t extra = Grid()->CellAt(cell.x, cell.y)->extra;
    // Tested first, so a cell with both marks answers -1. The marks belong to the cell, so its
    // five sub-rows answer alike.
    if (extra & 2) return -1;
    if (extra & 1) return 1;
    return 0;
}

bool Water::SubRowCell(int column, int subRow, vec2<int>& cell) const {
    return CellOfSubRow(column, subRow, cell);
}

vec2<int> Water::CellBottomSubRow(int x, int y) const {
    const World* grid = Grid();
    // Turns the row around: with height 100, row 99 starts at sub-row 0 and row 98 at 5. The way
    // back is height - subRow / 5 - 1.
    return vec2<int>(x, grid ? (grid->height - y - 1) * 5 : 0);
}

vec2<int> Water::PixelToSubRow(const vec2<float>& point) const {
    const World* grid = Grid();
    // A block under 5 pixels would make blockSize / 5 zero and the division below fail. With
    // height 10 and 20-pixel blocks, the point (50, 150) gives column 2 and sub-row (200 - 150) /
    // 4 = 12.
    if (!grid || grid->blockSize < 5) return vec2<int>(0, 0);
    const int px = TruncatedPixel(point.x);
    const int py = TruncatedPixel(point.y);
    return vec2<int>(px / grid->blockSize, (grid->height * grid->blockSize - py) / (grid->blockSize / 5));
}

bool Water::TestSubLevel(int column, int subRow, bool sea) const {
    return Filled(column, subRow) || (sea && IsSeaSubRow(column, subRow));
}

bool Water::IsSeaSubRow(int column, int subRow) const {
    vec2<int> cell;
    if (!CellOfSubRow(column, subRow, cell)) return false;
    const World& grid = *Grid();
    if (!HasProperty(grid.GetBlockTypeAt(cell.x, cell.y), PROPERTY_SEA_WATER)) return false;
    // In the horizon row only the two lowest sub-rows are sea; in other sea-water cells all five
    // are.
    return cell.y != grid.horizonRow || subRow % 5 < 2;
}

// Outside the world counts as blocked. Permeable and diagonal blocks let water through from any
// side; for the others the direction matters, so the source sub-row is turned into its cell first.
// A zero source is passed on as (0, 0).
bool Water::IsBlockedForWater(int column, int subRow, const vec2<int>& from) const {
    vec2<int> cell;
    if (!CellOfSubRow(column, subRow, cell)) return true;
    const World& grid = *Grid();
    const BlockType* type = grid.GetBlockTypeAt(cell.x, cell.y);
    if (HasProperty(type, PROPERTY_WATER_PERMEABLE) || HasProperty(type, PROPERTY_DIAGONAL)) return false;
    vec2<int> source(0, 0);
    if (!from.IsZero()) source = vec2<int>(from.x, grid.height - from.y / 5 - 1);
    return grid.IsBlocked(cell.x, cell.y, false, false, source);
}

bool Water::IsCellBlockedForWater(int x, int y, const vec2<int>& fromCell) const {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(x, y)) return true;
    return grid->IsBlocked(x, y, false, false, fromCell);
}

// Stricter than IsBlockedForWater: permeable and diagonal blocks get no exception, and lava,
// existing water and anything outside the world are not open.
bool Water::IsOpenSubRow(int column, int subRow, const vec2<int>& from) const {
    vec2<int> cell;
    if (!CellOfSubRow(column, subRow, cell)) return false;
    if (Filled(column, subRow)) return false;
    vec2<int> source(0, 0);
    if (!from.IsZero()) source = vec2<int>(from.x, Grid()->height - from.y / 5 - 1);
    return !IsCellBlockedForWater(cell.x, cell.y, source) && !IsLava(cell.x, cell.y);
}

// A dry sub-row comes back unchanged, so the result alone does not prove that there is water; test
// Filled where that matters.
int Water::RunBottom(int column, int subRow) const {
    if (!Filled(column, subRow)) return subRow;
    while (Filled(column, subRow - 1)) --subRow;
    return subRow;
}

int Water::RunTop(int column, int subRow) const { return RunTopWithSea(column, subRow, false); }

// With sea set, the run goes on through sea sub-rows that hold no water of their own.
int Water::RunTopWithSea(int column, int subRow, bool sea) const {
    if (!TestSubLevel(column, subRow, sea)) return subRow;
    while (TestSubLevel(column, subRow + 1, sea)) ++subRow;
    return subRow;
}

int Water::CountDown(int column, int subRow, int n) const {
    int count = 0;
    while (count < n && Filled(column, subRow - count)) ++count;
    return count;
}

// Follows connected water sideways and returns the first column whose surface has free space above
// it; (0, 0) means none. The starting column itself is not tested, and a direction of 0 walks
// right.
vec2<int> Water::FindOpenSurface(int column, int subRow, int direction) const {
    const World* grid = Grid();
    if (!grid) return vec2<int>(0, 0);
    const int step = direction < 0 ? -1 : 1;
    int h = RunTop(column, subRow);
    // Each step moves one column; leaving the map ends the walk.
    for (int x = column + step; x >= 0 && x < grid->width; x += step) {
        // The next column must hold water at the height reached so far. From there the walk can
        // only climb, so a lower neighbouring surface ends it.
        if (!Filled(x, h)) return vec2<int>(0, 0);
        h = RunTop(x, h);
        if (!IsBlockedForWater(x, h + 1, vec2<int>(x, h))) return vec2<int>(x, h);
    }
    return vec2<int>(0, 0);
}

vec2<int> Water::ClimbToOpening(int column, int subRow) const {
    int y = subRow;
    while (Filled(column, y)) {
        const vec2<int> here(column, y);
        // A free sub-row on either side is an opening, and the climb stops beside it.
        if (IsOpenSubRow(column - 1, y, here) || IsOpenSubRow(column + 1, y, here)) break;
        ++y;
    }
    // When the climb ran out of water, y is one above it; step back onto the last filled sub-row.
    if (!Filled(column, y)) --y;
    return vec2<int>(column, y);
}

void Water::AddWater(const vec2<int>& cell, int n) {
    World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y) || n <= 0) return;
    // Outside the prism no water is added.
    if (!LevelPrism::Instance()->ContainsCell(cell)) return;
    WorldCell& c = *grid->CellAt(cell.x, cell.y);
    const uint8_t old = c.water;
    if ((old & 31) == 31) return;
    int k = 0;
    while (old & (1 << k)) ++k;
    const int count = std::min(n, 5);
    uint8_t added = 0;
    for (int bit = k; bit < k + count && bit < 5; ++bit) added = static_cast<uint8_t>(added | (1 << bit));
    const uint8_t next = static_cast<uint8_t>(old | added | 0x80);
    // Only a single sub-level is recorded as a transition; larger amounts appear at once.
    if (count == 1) RecordTransition(cell, old, next);
    c.water = next;
    OnCellChanged(grid->CellIndex(cell.x, cell.y));
}

void Water::SetLevel(const vec2<int>& cell, int n) {
    World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return;
    const int level = std::clamp(n, 0, 5);
    // Fills from the bottom and replaces what was there: 3 gives 0x87. Level 0 leaves 0x80, dry
    // but marked wet. No transition is recorded.
    grid->CellAt(cell.x, cell.y)->water = static_cast<uint8_t>(0x80 | ((1 << level) - 1));
    OnCellChanged(grid->CellIndex(cell.x, cell.y));
}

void Water::SetSubLevel(int column, int subRow) {
    vec2<int> cell;
    if (!CellOfSubRow(column, subRow, cell)) return;
    World& grid = *Grid();
    WorldCell& c = *grid.CellAt(cell.x, cell.y);
    const uint8_t old = c.water;
    // Sets one bit without asking for water below it: sub-row 13 is bit 3 of the third cell from
    // the bottom.
    const uint8_t next = static_cast<uint8_t>(old | 0x80 | (1 << (subRow % 5)));
    RecordTransition(cell, old, next);
    c.water = next;
    OnCellChanged(grid.CellIndex(cell.x, cell.y));
    // Water at the third or fourth sub-level of a cell switches its light off.
    if (subRow % 5 == 2 || subRow % 5 == 3) AIManager::SwitchLight(cell.x, cell.y, false);
}

void Water::ClearSubLevel(int column, int subRow) {
    vec2<int> cell;
    if (!CellOfSubRow(column, subRow, cell)) return;
    World& grid = *Grid();
    WorldCell& c = *grid.CellAt(cell.x, cell.y);
    const uint8_t old = c.water;
    // Only the sub-level's bit goes; the wet mark stays as it was.
    const uint8_t next = static_cast<uint8_t>(old & ~(1u << (subRow % 5)));
    RecordTransition(cell, old, next);
    c.water = next;
    OnCellChanged(grid.CellIndex(cell.x, cell.y));
}

void Water::AddActive(const vec2<int>& position) {
    if (activeIndex_.Find(active, WaterPointKey(position)) >= 0) return;
    active.push_back(position);
    // The index is told after the push, when the new entry is already in the list.
    activeIndex_.Appended(active);
}

std::vector<vec2<int>> Water::TakeActive() {
    std::vector<vec2<int>> taken = std::move(active);
    // A moved-from vector has no promised content, so it is emptied explicitly, together with its
    // index. The caller can then add new active sub-levels while it works through the taken ones.
    active.clear();
    activeIndex_.Clear();
    return taken;
}

void Water::AddPending(const vec2<int>& position) {
    if (pendingIndex_.Find(pending, WaterPointKey(position)) < 0) AppendPending(position);
}

// Makes no search for a duplicate; use AddPending unless the position is known to be new.
void Water::AppendPending(const vec2<int>& position) {
    pending.push_back(position);
    pendingIndex_.Appended(pending);
}

// Finds an entry of the same column that shares at least one sub-row with the span; both ends are
// inclusive. An entry from 3 to 7 matches a span from 7 to 9 but not one from 8 to 9. Without a
// match the result is the list's size.
size_t Water::FindAbsorptionEntry(const WaterSpan& span) {
    if (const std::vector<size_t>* entries = absorptionIndex_.Find(absorption, span.column))
        for (size_t i : *entries) {
            const WaterSpan& entry = absorption[i];
            if (entry.top >= span.bottom && span.top >= entry.bottom) return i;
        }
    return absorption.size();
}

void Water::AppendAbsorption(const WaterSpan& span) {
    absorption.push_back(span);
    absorptionIndex_.Appended(absorption);
}

// The last entry moves into the gap, so the order changes and a loop must look at i again. The
// index is told first, while both entries are still in their old places.
void Water::RemoveAbsorptionAt(size_t i) {
    absorptionIndex_.RemovingSwapped(absorption, i);
    absorption[i] = absorption.back();
    absorption.pop_back();
}

void Water::RemoveTransitionAt(size_t i) {
    transitionIndex_.RemovingSwapped(transitions, i);
    transitions[i] = transitions.back();
    transitions.pop_back();
}

// Floods share one set of visit marks, so finish with one before beginning the next.
WaterVisits& Water::BeginFlood() {
    const World* grid = Grid();
    visits_.Begin(grid ? grid->width : 0, grid ? grid->height * 5 : 0);
    return visits_;
}

// Makes room for the flow's working tables before they are needed. The sizes come from the active
// list, so call this once that list is filled; with an empty list little is reserved.
void Water::PrepareFlowScratch() {
    const World* grid = Grid();
    if (!grid) return;
    const int width = std::max(grid->width, 0);
    const size_t n = active.size();
    visits_.Reserve(width, grid->height * 5, n);
    // Made for the whole list, as the first frame's collection makes it.
    bodyPoints_.Assign(active);
    TouchCapacity(bodyQueue_, n);
    TouchCapacity(nextSpan_, n);
    TouchCapacity(bodySpans_, static_cast<size_t>(width));
    TouchCapacity(floodQueue_, n);
    dryBodies_.Reserve(n);
    SizeColumnTables(width);
    fall_.Reserve(width, n);
    rest_.Reserve(width, n);
    cellBlocks_.Begin();
    // Only where effects are in use already: a level set up by a test or a
    // tool loads none. The detail setting is not asked: asking makes the
    // game's settings, which the set-up must not make before the game does.
    engParticleManager* particles = engParticleManager::PeekInstance();
    // The effects are loaded once and then held by reference; a name without an emitter is passed
    // over.
    if (particles && heldEffects_.empty())
        for (const char* name : {"water", "water_fall", "steam", "bubbles"})
            if (engParticleEmitterRef* emitter = particles->CreateEmitter(name)) {
                emitter->Load();
                heldEffects_.emplace_back(emitter);
            }
}

void Water::SizeColumnTables(int width) {
    const size_t columns = static_cast<size_t>(std::max(width, 0));
    // Tables of the right size keep their contents, so repeated calls cost little. The three run
    // tables are always resized together, which lets the size of one stand for all.
    if (columnSpan_.size() != columns) {
        columnSpan_.assign(columns, -1);
        columnStamp_.assign(columns, 0);
    }
    if (runStamp_.size() != columns) {
        runBottom_.assign(columns, 0);
        runTop_.assign(columns, 0);
        runStamp_.assign(columns, 0);
    }
}

void Water::RemoveBubbleCellAt(size_t i) {
    bubbleIndex_.RemovingSwapped(bubbleCells, i);
    bubbleCells[i] = bubbleCells.back();
    bubbleCells.pop_back();
}

void Water::ActivateCell(const vec2<int>& cell) {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return;
    // The level set-up asks this of every cell; most are dry.
    if (!(grid->CellAt(cell.x, cell.y)->water & 31)) return;
    const int bottom = CellBottomSubRow(cell.x, cell.y).y;
    for (int s = bottom; s < bottom + 5; ++s)
        if (Filled(cell.x, s)) AddActive(vec2<int>(cell.x, s));
}

// Climbs from the cell's lowest sub-row to an opening, collects the body of water from there and
// lowers it by one. A body without a surface is left alone.
void Water::DrainBodyAt(const vec2<int>& cell) {
    const World* grid = Grid();
    if (!grid || !grid->IsInGrid(cell.x, cell.y)) return;
    WaterBody body(*this);
    body.Collect(ClimbToOpening(cell.x, CellBottomSubRow(cell.x, cell.y).y), false);
    if (!body.surface.empty()) body.Lower(1);
}

void Water::RecordTransition(const vec2<int>& cell, uint8_t oldByte, uint8_t newByte) {
    const long at = transitionIndex_.Find(transitions, WaterPointKey(cell));
    // A cell has at most one transition. A further change keeps the old mask, takes the new target
    // and restarts the time: 1 to 3 followed by 3 to 7 runs as 1 to 7.
    if (at >= 0) {
        WaterTransition& transition = transitions[static_cast<size_t>(at)];
        transition.newMask = static_cast<uint8_t>(newByte & 31);
        transition.remaining = TRANSITION_TIME;
        return;
    }
    transitions.push_back(WaterTransition{cell.x, cell.y, static_cast<uint8_t>(oldByte & 31),
                                          static_cast<uint8_t>(newByte & 31), TRANSITION_TIME});
    transitionIndex_.Appended(transitions);
}

// The pointer holds only until a transition is added or removed, since either can move the
// entries.
const WaterTransition* Water::FindTransition(int x, int y) const {
    const long at = transitionIndex_.Find(transitions, WaterPointKey(vec2<int>(x, y)));
    return at >= 0 ? &transitions[static_cast<size_t>(at)] : nullptr;
}

void Water::OnCellChanged(int cellIndex) {
    // The cached results depend on any cell's water, so they go before the network test and
    // outside a hosted match as well.
    dryBodies_.Forget();
    scans_.clear();
    const Game* game = Game::PeekInstance();
    const World* grid = Grid();
    if (!game || !grid || !game->IsNetworkServer()) return;
    // Reads the byte from the cell, so the caller must have written it already.
    if (const WorldCell* c = grid->CellAtIndex(cellIndex)) SetCellMark(cellIndex, c->water);
}

void Water::SetCellMark(int cellIndex, uint8_t byte) {
    const long at = marksIndex_.Find(marks, cellIndex);
    if (at >= 0) {
        // The last byte wins, so a cell that changes several times between two sends goes out
        // once, with its final state.
        marks[static_cast<size_t>(at)].second = byte;
        return;
    }
    marks.emplace_back(cellIndex, byte);
    marksIndex_.Appended(marks);
}

void Water::SendCellMarks() {
    if (marks.empty()) return;
    const Game* game = Game::PeekInstance();
    if (game && game->IsNetworkServer()) {
        NetworkHelper* network = NetworkHelper::Instance();
        for (const auto& [index, byte] : marks) {
            std::vector<uint8_t> data(WATER_CELL_MESSAGE_SIZE, 0);
            data[0] = MSG_WATER_CELL;
            PutNetInt32(data, 4, index);
            // The byte is widened to four bytes; bytes 1 to 3 of the message stay 0.
            PutNetInt32(data, 8, byte);
            network->Queue(true, std::move(data));
        }
    }
    // Emptied even when this is not a server, so that old marks are not sent later.
    marks.clear();
    marksIndex_.Clear();
}

// Drops the cached results itself instead of calling OnCellChanged, so a received change is not
// marked for sending. An index outside the world is ignored.
void Water::ApplyCellChange(int cellIndex, uint8_t byte) {
    World* grid = Grid();
    WorldCell* c = grid ? grid->CellAtIndex(cellIndex) : nullptr;
    if (!c) return;
    // Recorded before the write, while the cell still holds the old byte. The index runs row by
    // row: 205 in a world 100 wide is cell (5, 2).
    RecordTransition(vec2<int>(cellIndex % grid->width, cellIndex / grid->width), c->water, byte);
    c->water = byte;
    dryBodies_.Forget();
    scans_.clear();
}

void Water::UpdateTransitions(float dt) {
    World* grid = Grid();
    for (size_t i = 0; i < transitions.size();) {
        WaterTransition& transition = transitions[i];
        transition.remaining -= dt;
        // A transition also ends early when its masks have become equal, as when a sub-level is
        // added and taken away again.
        if (transition.remaining > 0.0f && transition.oldMask != transition.newMask) {
            ++i;
            continue;
        }
        // Copied because the removal puts another entry into slot i. For the same reason i is not
        // advanced here.
        const WaterTransition ended = transition;
        RemoveTransitionAt(i);
        if (ended.newMask == 0 && grid && grid->IsInGrid(ended.x, ended.y)) {
            // The drained cell keeps its wet mark for the drawing.
            grid->CellAt(ended.x, ended.y)->water = 0x80;
            OnCellChanged(grid->CellIndex(ended.x, ended.y));
        }
    }
}
