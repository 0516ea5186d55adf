// The World's grid: allocation, clearing, resizing, the editor's crop and
// centre, the cell accessors and the reveal of cells.
#include <algorithm>

#include "data/BlockType.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "framework/core/AppContext.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/engParticleEmitterRef.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/AnimationEntity.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Trees.h"

// The grid is one row-major vector in which cell (x, y) sits at x + y * width, so code that
// changes the width builds a new vector and copies cells across. A coarse vector with a quarter as
// many entries is rebuilt whenever the cell count may change. Crop and centre also shift objects,
// segments and the used area by the same offset as the cells. Flag changes pass through setters
// that count reveals and may queue the change for the network peer, while the reveal functions
// keep theirs local. The table here is searched by ShapeForMask from the top.
const CellShape kCellShapes[SHAPE_COUNT] = {
    {0x04, 0x04, 0, 0, 0},   {0x80, 0x80, 0, 1, 0},   {0x20, 0x20, 0, 2, 0},   {0x01, 0x01, 0, 3, 0},
    {0x05, 0x05, 1, 0, 0},   {0x84, 0x84, 1, 1, 0},   {0xa0, 0xa0, 1, 2, 0},   {0x21, 0x21, 1, 3, 0},
    {0x81, 0x81, 2, 0, 0},   {0x24, 0x24, 2, 1, 0},   {0x25, 0x25, 3, 0, 0},   {0x85, 0x85, 3, 1, 0},
    {0xa4, 0xa4, 3, 2, 0},   {0xa1, 0xa1, 3, 3, 0},   {0xa5, 0xa5, 4, 0, 0},   {0x08, 0x29, 5, 0, 0},
    {0x02, 0x07, 5, 1, 0},   {0x10, 0x94, 5, 2, 0},   {0x40, 0xe0, 5, 3, 0},   {0x48, 0xe9, 6, 0, 4},
    {0x0a, 0x2f, 6, 1, 1},   {0x12, 0x97, 6, 2, 2},   {0x50, 0xf4, 6, 3, 8},   {0x4c, 0xed, 7, 0, 4},
    {0x8a, 0xaf, 7, 1, 1},   {0x32, 0xb7, 7, 2, 2},   {0x51, 0xf5, 7, 3, 8},   {0x18, 0xbd, 8, 0, 0},
    {0x42, 0xe7, 8, 1, 0},   {0x52, 0xf7, 9, 0, 10},  {0x58, 0xfd, 9, 1, 12},  {0x4a, 0xef, 9, 2, 5},
    {0x1a, 0xbf, 9, 3, 3},   {0x5a, 0xff, 10, 0, 15}, {0x8c, 0xad, 11, 0, 0},  {0xa2, 0xa7, 11, 1, 0},
    {0x31, 0xb5, 11, 2, 0},  {0x45, 0xe5, 11, 3, 0},  {0x0c, 0x2d, 12, 0, 0},  {0x82, 0x87, 12, 1, 0},
    {0x30, 0xb4, 12, 2, 0},  {0x41, 0xe1, 12, 3, 0},  {0x88, 0xa9, 13, 0, 0},  {0x22, 0x27, 13, 1, 0},
    {0x11, 0x95, 13, 2, 0},  {0x44, 0xe4, 13, 3, 0},
};

// Returns the first entry whose required bits are all in the mask and whose allowed bits cover it.
// 0x09 matches {0x08, 0x29} at index 15: it contains 0x08 and adds nothing outside 0x29. An empty
// mask gives 255, and a mask that fits no entry falls back to index 0.
uint8_t ShapeForMask(uint8_t mask) {
    if (mask == 0) return 255;
    for (int i = 0; i < SHAPE_COUNT; ++i) {
        const CellShape& shape = kCellShapes[i];
        if ((mask & shape.required) == shape.required && (mask | shape.allowed) == shape.allowed)
            return static_cast<uint8_t>(i);
    }
    return 0;
}

namespace {

// Copies the seven cell fields that survive a resize or a move.
void CopyCellContent(WorldCell& to, const WorldCell& from) {
    to.fg = from.fg;
    to.bg = from.bg;
    to.flags = from.flags;
    to.water = from.water;
    to.extra = from.extra;
    to.shape = from.shape;
    to.variants = from.variants;
}

WorldCell EmptyCell(uint16_t flags) {
    WorldCell cell;
    cell.flags = flags;
    return cell;
}

}  // namespace

// Negative sizes become 0. The factors are widened before they are multiplied, so a large grid
// does not overflow int. The coarse count rounds down: 5 by 5 cells give 6 entries.
void World::AllocateGrid(int w, int h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    cells.assign(count, EmptyCell(CELL_UNREVEALED));
    coarseCells.assign(count / 4, CoarseCell());
    // Rows of the old grid's columns would outline a new one wrongly.
    columnCache.clear();
    horizonRow = height / 2;
}

// Empties the world but keeps the resource and block type entries, resetting values inside them.
// keepTypes only decides whether the types' lists of spine and animation cells survive.
void World::Clear(bool keepTypes) {
    cells.clear();
    coarseCells.clear();
    columnCache.clear();
    width = height = 0;
    objects.clear();
    dynamicCells.Clear();
    dynamicObjects.clear();
    warehouses.clear();
    compassTargets.clear();
    scheduledRemovals.index.clear();
    scheduledRemovals.records.clear();
    zones.clear();
    boxes.clear();
    cellOrders.Clear();
    if (trees) trees->Clear();
    // The glow records own their emitters through plain pointers, so each is stopped and deleted
    // before the vector is cleared; clearing alone would leak them.
    for (ResourceGlowRecord& glow : resourceGlows) {
        if (glow.emitter) glow.emitter->Stop(0);
        delete glow.emitter;
    }
    resourceGlows.clear();
    cellSounds.clear();
    for (ResourceType& resource : resources) {
        resource.stock = 0;
        resource.neverGained = true;
        resource.unseen = true;
    }
    ResetRecipeStates();
    if (!keepTypes)
        for (BlockType* type : blockTypes)
            if (type) {
                type->spineCells.clear();
                type->animationCells.clear();
            }
    segments.clear();
    levelProperties = TaggedValueMap();
    digHistory.clear();
    fallingBlocks.clear();
    movingBlocks.clear();
    digHistoryEnabled = 1;
    depthCounter = 0;
    dayPhase = 0;
    dayAlpha = 255;
    sunsetAlpha = 0;
    nightAlpha = 0;
    coinThreshold = -1;
    coinCounter = 0;
}

void World::Create(int w, int h) {
    Clear(false);
    AllocateGrid(w, h);
    for (WorldCell& cell : cells) {
        // Two draws from 0 to 15 share one byte: low 5 and high 9 give 0x95. The low half is drawn
        // first, which matters for a repeatable random sequence.
        const int low = RandomBelow(16);
        const int high = RandomBelow(16);
        cell.variants = static_cast<uint8_t>(high << 4 | low);
    }
    scroll = vec2<float>();
    spawnCells.clear();
}

// Unlike Create, this neither clears the old world nor draws variants. The view sizes are
// refreshed last, once block size and viewport are set. A configured block size of 0 or less keeps
// the current one.
void World::InitGrid(int w, int h) {
    AllocateGrid(w, h);
    previewMode = 0;
    Frustum::SetInstance(new Frustum(CurrentWorld));
    blockSize = Config::Instance()->blocksize > 0 ? Config::Instance()->blocksize : blockSize;
    if (g_AppContext) {
        const int* size = g_AppContext->GetScreenSize();
        viewportSize = vec2<int>(size[0], size[1]);
    }
    RefreshViewSizes();
}

// Keeps the top left overlap, so objects need no shift. Going from 10 by 8 to 6 by 12 copies 6
// columns of 8 rows and leaves rows 8 to 11 empty. width changes only after the copy, because the
// source index still needs the old one.
void World::Resize(int w, int h) {
    if (w == width && h == height) return;
    w = std::max(w, 0);
    h = std::max(h, 0);
    std::vector<WorldCell> fresh(static_cast<size_t>(w) * static_cast<size_t>(h), EmptyCell(0));
    for (int y = 0; y < std::min(h, height); ++y)
        for (int x = 0; x < std::min(w, width); ++x)
            CopyCellContent(fresh[static_cast<size_t>(x + y * w)], cells[static_cast<size_t>(x + y * width)]);
    cells.swap(fresh);
    coarseCells.assign(cells.size() / 4, CoarseCell());
    width = w;
    height = h;
    horizonRow = h / 2;
}

// Works on usedArea as it stands and does not recompute it, so ComputeUsedBounds has to be run
// first if blocks have changed.
void World::CropToUsedArea() {
    const vec2<int> min = usedArea[0];
    const vec2<int> max = usedArea[1];
    // An empty grid's used area is inverted: there is nothing to keep.
    if (max.x < min.x || max.y < min.y) return;
    // The 7 is one for the inclusive bounds plus a margin of 3 on both sides. Columns 10 to 19
    // give a width of 16; column 10 moves to 3 and column 19 to 12.
    const int w = max.x - min.x + 7;
    const int h = max.y - min.y + 7;
    std::vector<WorldCell> fresh(static_cast<size_t>(w) * static_cast<size_t>(h), EmptyCell(0));
    for (int y = min.y; y <= max.y; ++y)
        for (int x = min.x; x <= max.x; ++x) {
            const WorldCell* from = CellAt(x, y);
            if (!from) continue;
            CopyCellContent(fresh[static_cast<size_t>((x - min.x + 3) + (y - min.y + 3) * w)], *from);
        }
    cells.swap(fresh);
    coarseCells.assign(cells.size() / 4, CoarseCell());
    width = w;
    height = h;
    horizonRow = h / 2;
    const vec2<int> offset(3 - min.x, 3 - min.y);
    for (const Ref<ItemEntity>& object : objects)
        if (object) object->MoveToCell(object->GetCell().x + offset.x, object->GetCell().y + offset.y);
    for (SegmentRecord& segment : segments) {
        segment.min = segment.min + offset;
        segment.max = segment.max + offset;
    }
    usedArea[0] = vec2<int>(3, 3);
    usedArea[1] = vec2<int>(max.x - min.x + 3, max.y - min.y + 3);
}

void World::CenterUsedArea() {
    ComputeUsedBounds();
    const vec2<int> min = usedArea[0];
    const vec2<int> max = usedArea[1];
    if (max.x < min.x || max.y < min.y) return;
    // Half the grid minus half the used size gives the new first cell. In a grid 20 wide, used
    // columns 2 to 5 get an offset of 6 and land on 8 to 11, with 8 free columns on each side.
    const vec2<int> offset(width / 2 - (max.x - min.x + 1) / 2 - min.x, height / 2 - (max.y - min.y + 1) / 2 - min.y);
    WorldCell blank = EmptyCell(CELL_UNREVEALED);
    std::vector<WorldCell> fresh(cells.size(), blank);
    for (int y = min.y; y <= max.y; ++y)
        for (int x = min.x; x <= max.x; ++x) {
            const int tx = x + offset.x;
            const int ty = y + offset.y;
            if (!IsInGrid(tx, ty)) continue;
            CopyCellContent(fresh[static_cast<size_t>(tx + ty * width)], cells[static_cast<size_t>(x + y * width)]);
        }
    cells.swap(fresh);
    for (const Ref<ItemEntity>& object : objects)
        if (object) object->MoveToCell(object->GetCell().x + offset.x, object->GetCell().y + offset.y);
    for (SegmentRecord& segment : segments) {
        segment.min = segment.min + offset;
        segment.max = segment.max + offset;
    }
    usedArea[0] = min + offset;
    usedArea[1] = max + offset;
}

void World::ComputeUsedBounds() {
    // A cell is used when it has a block in front or behind: not both
    // indices negative.
    const auto used = [this](int x, int y) {
        const WorldCell& cell = cells[static_cast<size_t>(x + y * width)];
        // The AND is negative only when both indices have the sign bit. A front of -1 with a back
        // of 3 gives 3, so the cell counts as used.
        return (cell.fg & cell.bg) >= 0;
    };
    const auto rowUsed = [&](int y) {
        for (int x = 0; x < width; ++x)
            if (used(x, y)) return true;
        return false;
    };
    int top = 0;
    while (top < height && !rowUsed(top)) ++top;
    if (top == height) {
        // Inverted bounds mark a grid without blocks, and the crop and centre functions test for
        // them before doing any work.
        usedArea[0] = vec2<int>(width, height);
        usedArea[1] = vec2<int>(0, 0);
        return;
    }
    int bottom = height - 1;
    while (bottom > top && !rowUsed(bottom)) --bottom;
    // Between the first and the last used row, each row is looked at only
    // outside the columns already known to be in use.
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        // If an earlier row was used from column 10, only columns 0 to 9 can still move the left
        // edge. The right edge is narrowed in the same way.
        for (int x = 0; x < left; ++x)
            if (used(x, y)) {
                left = x;
                break;
            }
        for (int x = width - 1; x > right; --x)
            if (used(x, y)) {
                right = x;
                break;
            }
    }
    usedArea[0] = vec2<int>(left, top);
    usedArea[1] = vec2<int>(right, bottom);
}

uint16_t World::GetCellFlags(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell ? cell->flags : 0;
}

// True when at least one bit of the mask is set, not only when all are. A cell outside the grid
// gives false.
bool World::TestCellFlag(int x, int y, uint16_t mask) const {
    const WorldCell* cell = CellAt(x, y);
    return cell && (cell->flags & mask) != 0;
}

bool World::IsCellUnrevealed(int index) const { return (GetCellFlags(index) & CELL_UNREVEALED) != 0; }

void World::SetCellFlags(int x, int y, uint16_t bits) {
    WorldCell* cell = CellAt(x, y);
    if (!cell) return;
    SetCellFlagsWord(x, y, cell->flags | bits);
}

// Replaces the whole word, so flags missing from value are lost; SetCellFlags adds bits instead.
// revealChanges counts a change of the unrevealed bit in either direction. AIManager is not told
// here, unlike in ClearCellFlags.
void World::SetCellFlagsWord(int x, int y, uint16_t value) {
    WorldCell* cell = CellAt(x, y);
    if (!cell) return;
    if (value != cell->flags && NetSendEnabled && Game::InNetworkGame()) QueueCellFlagsChange(vec2<int>(x, y), value);
    if ((value ^ cell->flags) & CELL_UNREVEALED) ++revealChanges;
    cell->flags = value;
}

void World::ClearCellFlags(int x, int y, uint16_t bits) {
    WorldCell* cell = CellAt(x, y);
    // Leaving when none of the bits is set avoids a needless network change and a repeated reveal
    // notice.
    if (!cell || (cell->flags & bits) == 0) return;
    const uint16_t value = static_cast<uint16_t>(cell->flags & ~bits);
    if (NetSendEnabled && Game::InNetworkGame()) QueueCellFlagsChange(vec2<int>(x, y), value);
    if ((value ^ cell->flags) & CELL_UNREVEALED) ++revealChanges;
    cell->flags = value;
    // The two follow-ups look at the bits asked for, not at those that were set. Clearing both
    // flags on a cell that had only one runs both.
    if (bits & CELL_SELECTED) cell->extra = static_cast<uint8_t>(cell->extra & ~CELL_EXTRA_TASK_MARKS);
    if (bits & CELL_UNREVEALED) AIManager::Instance()->OnCellRevealed(IndexToCell(CellIndex(x, y)));
}

uint8_t World::GetCellExtraBits(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell ? cell->extra : 0;
}

// Extra bits are written directly: nothing is queued for the network and no change is counted.
void World::SetCellExtraBits(uint8_t bits, int index) {
    if (WorldCell* cell = CellAtIndex(index)) cell->extra = static_cast<uint8_t>(cell->extra | bits);
}

void World::ClearCellExtraBits(uint8_t bits, int index) {
    if (WorldCell* cell = CellAtIndex(index)) cell->extra = static_cast<uint8_t>(cell->extra & ~bits);
}

uint8_t World::GetCellVariants(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell ? cell->variants : 0;
}

void World::SetCellVariants(uint8_t value, int index) {
    if (WorldCell* cell = CellAtIndex(index)) cell->variants = value;
}

// Only the low three bits are kept, so player 9 is stored as 1.
void World::SetCellOwner(int player, int index) {
    if (WorldCell* cell = CellAtIndex(index)) cell->owner = static_cast<uint8_t>(player & 7);
}

// The guard prevents a division by zero on an empty grid, but index itself is not checked. With
// width 10, index 23 becomes (3, 2).
vec2<int> World::IndexToCell(int index) const {
    if (width == 0 || height == 0) return vec2<int>();
    return vec2<int>(index % width, index / width);
}

vec2<float> World::CellCenter(const vec2<int>& cell) const {
    const float b = static_cast<float>(blockSize);
    return vec2<float>(static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f);
}

bool World::HasAnyBlockAtIndex(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    return cell && (cell->fg >= 0 || cell->bg >= 0);
}

// The pointer leads into the vector, so it must not be kept across a resize or crop, which refills
// that storage.
const CoarseCell* World::CoarseAt(int index) const {
    if (index < 0 || index >= CoarseCount()) return nullptr;
    return &coarseCells[static_cast<size_t>(index)];
}

// For radius 1 the cell goes through ClearCellFlags with sending switched off, and the earlier
// setting is put back, not simply set to true. Other radii, 0 included, go to RevealAround.
void World::RevealCell(const vec2<int>& cell, int8_t radius) {
    if (radius != 1) {
        RevealAround(cell, radius);
        return;
    }
    const bool send = NetSendEnabled;
    NetSendEnabled = false;
    ClearCellFlags(cell.x, cell.y, CELL_UNREVEALED);
    NetSendEnabled = send;
}

// Fills a disc row by row, stepping along its edge: n is the row distance from the centre, a the
// half width there and d the error term. Radius 2 opens the 5 by 5 square without its four
// corners. A radius of 1 or less opens only the centre.
void World::RevealAround(const vec2<int>& c, int r) {
    // Told before the flag goes; never queued for the peer.
    auto reveal = [this](int x, int y) {
        if (!IsInGrid(x, y)) return;
        WorldCell& cell = cells[static_cast<size_t>(x + y * width)];
        // Rows can be visited more than once as a grows. Skipping open cells keeps the notice and
        // the count to one per cell.
        if (!(cell.flags & CELL_UNREVEALED)) return;
        AIManager::Instance()->OnCellRevealed(vec2<int>(x, y));
        cell.flags = static_cast<uint16_t>(cell.flags & ~CELL_UNREVEALED);
        ++revealChanges;
    };
    if (r <= 1) {
        reveal(c.x, c.y);
        return;
    }
    for (int y = c.y - r; y <= c.y + r; ++y) reveal(c.x, y);
    int n = r;
    int a = 0;
    int d = 2 - 2 * r;
    while (n >= 0) {
        // k starts at 1 because the centre column is already done. a can pass the radius near the
        // middle row, reaching 3 for radius 2, so it is capped.
        for (int k = 1; k <= std::min(a, r); ++k) {
            reveal(c.x + k, c.y + n);
            reveal(c.x - k, c.y + n);
            if (n > 0) {
                reveal(c.x - k, c.y - n);
                reveal(c.x + k, c.y - n);
            }
        }
        // The error term picks the next edge step: widen the row, move one row inward, or do both.
        // A d of exactly 0 does both.
        if (d < 0 && 2 * (d + n) - 1 <= 0) {
            ++a;
            d += 2 * a + 1;
        } else if (d > 0 && 2 * (d - a) - 1 > 0) {
            --n;
            d += 2 * n + 1;
        } else {
            ++a;
            d += 2 * (a - n);
            --n;
        }
    }
}
