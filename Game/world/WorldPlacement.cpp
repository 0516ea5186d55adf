// Setting and placing blocks: replacements, tile variants, neighbour shapes,
// the precipitation column cache, the network copy, and the composite types
// (columns, rows with pillars, frames) that re-choose their parts.
#include <algorithm>

#include "data/BlockType.h"
#include "framework/core/Random.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/World.h"

// Writes the foreground of one cell and renews what depends on it. A negative t empties the
// foreground; the used area, the shapes and the picture are then left as they are, as for any
// index without a type.
void World::SetBlock(int x, int y, int t, bool randomVariant) {
    // The message leaves before the grid check and before the translation below, so it carries the
    // index the caller gave.
    if (NetSendEnabled && Game::InNetworkGame()) SendBlockChange(vec2<int>(x, y), t, 1, 0, BlockFallFlag);
    // The cached value of the column may rest on the old block, so it is dropped before the write.
    SetColumnCache(x, -1);
    const int index = CellIndex(x, y);
    WorldCell* cell = CellAtIndex(index);
    if (!cell) return;
    // Indices outside the table, negative ones included, are taken unchanged.
    if (t >= 0 && static_cast<size_t>(t) < typeRemap.size()) t = typeRemap[static_cast<size_t>(t)];
    cell->fg = static_cast<int16_t>(t);
    const BlockType* type = GetBlockType(t);
    if (type) {
        ExtendUsedArea(index % width, index / width);
        UpdateCellShapes(x, y);
    }
    if (!randomVariant || !type) return;
    // The high four bits hold the front picture and the low four the back one: picture 5 on an old
    // value of 0x23 gives 0x53.
    cell->variants = static_cast<uint8_t>(PickFrontVariant(index, *type) << 4 | (cell->variants & 15));
}

namespace {

// A draw below the type's picture count, moved on by one or two where it
// would repeat the left or the upper neighbour's picture.
template <class Below>
uint8_t FrontVariant(const std::vector<WorldCell>& cells, int width, int index, const BlockType& type, Below below) {
    // A type without a picture list draws from the full 16 values that four bits can hold.
    const int n = type.images.empty() ? 16 : static_cast<int>(type.images.size());
    int d = below(n);
    // The modulo keeps the moved draw in range: with 4 pictures, a neighbour showing 2 and a draw
    // of 2, the result is 3 or 0. With a single picture it stays 0.
    if (index > 0 && (cells[static_cast<size_t>(index - 1)].variants >> 4) % n == d) d = (d + 1 + below(2)) % n;
    if (index - width > 0 && (cells[static_cast<size_t>(index - width)].variants >> 4) % n == d)
        d = (d + 1 + below(2)) % n;
    return static_cast<uint8_t>(d & 15);
}

}  // namespace

uint8_t World::PickFrontVariant(int index, const BlockType& type) {
    return FrontVariant(cells, width, index, type, [](int n) { return RandomBelow(n); });
}

// Fills each cell that has neither foreground nor background with the type in both layers. In a
// network game it goes cell by cell through the ordinary setters; otherwise it writes the cells
// directly and settles caches, used area and shapes once at the end.
void World::FillEmptyCells(int typeIndex) {
    if (width <= 0 || height <= 0 || cells.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    const auto empty = [this](int index) {
        const WorldCell& cell = cells[static_cast<size_t>(index)];
        return cell.fg < 0 && cell.bg < 0;
    };
    if (NetSendEnabled && Game::InNetworkGame()) {
        // Each change goes to the peers as it is made.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (empty(CellIndex(x, y))) {
                    // The cell was tested before both calls; after this one it no longer counts as
                    // empty, so the two writes belong under one test.
                    SetBackBlock(x, y, typeIndex);
                    SetBlock(x, y, typeIndex, true);
                }
        return;
    }
    int t = typeIndex;
    if (t >= 0 && static_cast<size_t>(t) < typeRemap.size()) t = typeRemap[static_cast<size_t>(t)];
    const BlockType* type = GetBlockType(t);
    const int count = width * height;
    // The cells filled, then those whose shape a change beside them would
    // have set: the filled ones spread by one cell each way.
    std::vector<uint8_t> filled(type ? static_cast<size_t>(count) : 0, 0);
    std::vector<uint8_t> touchedColumns(static_cast<size_t>(width), 0);
    // The bounds start inverted, so the first filled cell sets both corners; a high.x still at -1
    // means that no cell got a known type.
    vec2<int> low(width, height);
    vec2<int> high(-1, -1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = CellIndex(x, y);
            if (!empty(index)) continue;
            // Marked before the type check, as the cached column value must go even when the index
            // has no type.
            touchedColumns[static_cast<size_t>(x)] = 1;
            WorldCell& cell = cells[static_cast<size_t>(index)];
            cell.bg = static_cast<int16_t>(t);
            cell.fg = static_cast<int16_t>(t);
            if (!type) continue;
            // Both pictures from one draw: a whole level of cells is filled
            // at once, and a draw a picture would cost most of the fill.
            uint32_t bits = GlobalRandom.Next();
            // The low four bits become the back picture. FrontVariant then takes eight bits per
            // draw, at most three times, so 4 + 24 = 28 of the 32 bits are used.
            cell.variants = static_cast<uint8_t>((cell.variants & 0xF0) | (bits & 15));
            bits >>= 4;
            const auto below = [&bits](int n) {
                const int value = static_cast<int>((bits & 0xFF) % static_cast<uint32_t>(n));
                bits >>= 8;
                return value;
            };
            // The cells are visited row by row, so the left and the upper neighbour already have
            // their final pictures when this one is compared with them.
            cell.variants = static_cast<uint8_t>(FrontVariant(cells, width, index, *type, below) << 4 |
                                                 (cell.variants & 15));
            filled[static_cast<size_t>(index)] = 1;
            low = vec2<int>(std::min(low.x, x), std::min(low.y, y));
            high = vec2<int>(std::max(high.x, x), std::max(high.y, y));
        }
    // One reset per column replaces the one per cell that the setters would make.
    for (int x = 0; x < width; ++x)
        if (touchedColumns[static_cast<size_t>(x)]) SetColumnCache(x, -1);
    if (high.x < 0) return;
    // The two corners of the filled cells' bounding box stand in for a call per cell.
    ExtendUsedArea(low.x, low.y);
    ExtendUsedArea(high.x, high.y);
    // By index, as a cell's neighbours are read: sideways, then up and down.
    std::vector<uint8_t> side(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        side[static_cast<size_t>(i)] = filled[static_cast<size_t>(i)] |
                                       (i > 0 ? filled[static_cast<size_t>(i - 1)] : 0) |
                                       (i + 1 < count ? filled[static_cast<size_t>(i + 1)] : 0);
    // Whether each cell's foreground rises above the front layer, once.
    std::vector<uint8_t> typeHigh(blockTypes.size(), 0);
    for (size_t k = 0; k < blockTypes.size(); ++k)
        typeHigh[k] = blockTypes[k] && blockTypes[k]->drawLayer > DRAW_LAYER_FRONT ? 1 : 0;
    std::vector<uint8_t> highCells(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        // An empty foreground turns into a huge index here and fails the range check, so it counts
        // as not high.
        const size_t fg = static_cast<size_t>(static_cast<int>(cells[static_cast<size_t>(i)].fg));
        highCells[static_cast<size_t>(i)] = fg < typeHigh.size() ? typeHigh[fg] : 0;
    }
    const auto isHigh = [&highCells](int near) { return highCells[static_cast<size_t>(near)] != 0; };
    // A cell's mask reads only the neighbours whose change marks it, so the
    // grid as it now is gives the shape its last change beside it set.
    for (int i = 0; i < count; ++i) {
        // The sideways spread taken from the rows above and below gives the full three by three
        // block. In a world 10 wide, a filled cell 25 marks 14 to 16, 24 to 26 and 34 to 36.
        const bool near = side[static_cast<size_t>(i)] || (i >= width && side[static_cast<size_t>(i - width)]) ||
                          (i + width < count && side[static_cast<size_t>(i + width)]);
        if (near) cells[static_cast<size_t>(i)].shape = ShapeForMask(NeighbourMaskOf(i, width, count, isHigh));
    }
}

void World::SetBackBlock(int x, int y, int t) {
    // The fall argument is 0 here, so in a network game a background change also makes the local
    // player the cell's owner.
    if (NetSendEnabled && Game::InNetworkGame()) SendBlockChange(vec2<int>(x, y), t, 0, 0, 0);
    SetColumnCache(x, -1);
    WorldCell* cell = CellAt(x, y);
    if (!cell) return;
    if (t >= 0 && static_cast<size_t>(t) < typeRemap.size()) t = typeRemap[static_cast<size_t>(t)];
    cell->bg = static_cast<int16_t>(t);
    if (!GetBlockType(t)) return;
    const int index = CellIndex(x, y);
    ExtendUsedArea(index % width, index / width);
    // The back picture is a plain draw of 0 to 15, without the comparison with neighbours that the
    // front has; the front's four bits are kept.
    cell->variants = static_cast<uint8_t>((cell->variants & 0xF0) | RandomBelow(16));
    UpdateCellShapes(x, y);
}

namespace {

// Goes up one level only: a type with a known parent answers with that parent, any other with
// itself. Null stays null, which ends the column searches at an empty cell, while KindOf needs a
// type that is not null.
const BlockType* RootOf(const World& world, const BlockType* type) {
    if (!type) return nullptr;
    const BlockType* parent = world.GetBlockType(type->parentIndex);
    return parent ? parent : type;
}

// A child's composite kind is its parent's.
int KindOf(const World& world, const BlockType* type) { return RootOf(world, type)->containerKind; }

}  // namespace

// Places a block and, for a composite type, chooses the parts of the pieces around it again. An
// unknown type or a cell off the grid changes nothing, so this cannot be used to empty a cell.
void World::PlaceBlock(int x, int y, int t, bool randomVariant) {
    const BlockType* type = GetBlockType(t);
    if (!CellAt(x, y) || !type) return;
    const BlockType* root = RootOf(*this, type);
    switch (KindOf(*this, type)) {
        case CONTAINER_COLUMN: {
            // The search starts beside the placed cell, which need not belong to the column yet,
            // and so joins pieces above and below it. Placed at row 10 over pieces at rows 11 and
            // 12, the column runs from 10 to 12.
            int bottom = y;
            while (RootOf(*this, GetBlockTypeAt(x, bottom + 1)) == root) ++bottom;
            int top = y;
            while (RootOf(*this, GetBlockTypeAt(x, top - 1)) == root) --top;
            size_t middle = 0;
            for (int k = top; k <= bottom; ++k) {
                if (k == top) {
                    // A column of one cell keeps the type as given; from two cells on, the
                    // uppermost becomes the top part.
                    SetBlock(x, k, top == bottom ? t : type->topPart, randomVariant);
                } else if (k == bottom && type->bottomPart >= 0) {
                    SetBlock(x, k, type->bottomPart, randomVariant);
                } else if (!type->trunkParts.empty()) {
                    // The trunk parts repeat from the top down: with two of them, the middle cells
                    // take parts 0, 1, 0 and so on. A type without a bottom part ends in a trunk
                    // part as well.
                    SetBlock(x, k, type->trunkParts[middle], randomVariant);
                    middle = (middle + 1) % type->trunkParts.size();
                }
            }
            break;
        }
        case CONTAINER_ROW:
            RefitRowBlocks(x, y, t, true);
            break;
        case CONTAINER_BORDER:
            RefitFrameBlocks(x, y, t);
            break;
        default:
            SetBlock(x, y, t, randomVariant);
    }
}

void World::PlaceBackBlock(int x, int y, int t) {
    const BlockType* type = GetBlockType(t);
    if (!type) return;
    SetBackBlock(x, y, t);
    // The World being changed, not the current one: temporary Worlds place
    // backgrounds too.
    if (!type->properties.bits.Has(PROPERTY_SAME_AS_NEIGHBORS)) return;
    WorldCell* cell = CellAt(x, y);
    if (!cell) return;
    // The search covers one cell to the left and above but two to the right and below. The first
    // neighbour with the same background, row by row, passes on its picture, so joined areas look
    // alike.
    for (int i = -1; i <= 2; ++i)
        for (int j = -1; j <= 2; ++j) {
            if (i == 0 && j == 0) continue;
            const WorldCell* neighbour = CellAtIndex((x + j) + (y + i) * width);
            if (!neighbour || neighbour->bg != t) continue;
            cell->variants = static_cast<uint8_t>((cell->variants & 0xF0) | (neighbour->variants & 15));
            return;
        }
}

// The value -1 means that nothing is cached. The cache gets its size on the first write, and a
// changed width throws away all old values, as they belong to other columns.
void World::SetColumnCache(int column, int value) {
    if (column < 0 || column >= width) return;
    if (columnCache.size() != static_cast<size_t>(width)) columnCache.assign(static_cast<size_t>(width), -1);
    columnCache[static_cast<size_t>(column)] = value;
}

int World::GetColumnCache(int column) const {
    // A cache that does not fit the present width is treated as empty instead of being read.
    if (column < 0 || column >= width || columnCache.size() != static_cast<size_t>(width)) return -1;
    return columnCache[static_cast<size_t>(column)];
}

// Returns the object's place in the list of creations, the existing one if it was announced
// before, so an object is listed once. Outside a network game the answer is -1 and nothing is
// stored.
int World::NetAnnounceEntity(Entity* object) {
    if (!Game::InNetworkServer() && !Game::InNetworkGame()) return -1;
    for (size_t i = 0; i < netCreations.size(); ++i)
        if (netCreations[i].Get() == object) return static_cast<int>(i);
    netCreations.push_back(object);
    return static_cast<int>(netCreations.size()) - 1;
}

int World::NetQueueObjectChange(Entity* object, bool evenOnClient) {
    // A client records changes only when the caller asks for it through evenOnClient; the server
    // does so in any case.
    if (!Game::InNetworkServer() && !(evenOnClient && Game::InNetworkGame())) return -1;
    for (size_t i = 0; i < netChanges.size(); ++i)
        if (netChanges[i].Get() == object) return static_cast<int>(i);
    netChanges.push_back(object);
    return static_cast<int>(netChanges.size()) - 1;
}

// Tells whether the cell holds a piece of the given composite kind, by its own type or its
// parent's. A familyType without a known type, such as -1, accepts any family; otherwise the piece
// must be the root of that family or a direct child of it.
bool World::IsFamilyPart(int x, int y, int kind, int familyType) const {
    const BlockType* type = GetBlockTypeAt(x, y);
    if (!type) return false;
    if (const BlockType* family = GetBlockType(familyType)) {
        const BlockType* root = RootOf(*this, family);
        if (root->index != type->index && root->index != type->parentIndex) return false;
    }
    const BlockType* parent = GetBlockType(type->parentIndex);
    return type->containerKind == kind || (parent && parent->containerKind == kind);
}

// Both ends are inclusive. If the cell holds no column the answer is false and both ends are set
// to y.
bool World::GetColumnExtent(int x, int y, int& top, int& bottom) const {
    top = bottom = y;
    const BlockType* type = GetBlockTypeAt(x, y);
    if (!type || KindOf(*this, type) != CONTAINER_COLUMN) return false;
    const BlockType* root = RootOf(*this, type);
    while (RootOf(*this, GetBlockTypeAt(x, bottom + 1)) == root) ++bottom;
    while (RootOf(*this, GetBlockTypeAt(x, top - 1)) == root) --top;
    return true;
}

int World::ColumnHeight(int x, int y) const {
    int top = 0;
    int bottom = 0;
    // Rows 4 to 6 give a height of 3; a cell without a column counts as 1.
    return GetColumnExtent(x, y, top, bottom) ? bottom - top + 1 : 1;
}

namespace {

int MiddlePart(const BlockType* root, int x) {
    if (root->trunkParts.empty()) return root->index;
    const int count = static_cast<int>(root->trunkParts.size());
    // The double modulo keeps the index in range for negative x too: with three parts, x = 7 takes
    // part 1 and x = -1 takes part 2.
    return root->trunkParts[static_cast<size_t>(((x % count) + count) % count)];
}

}  // namespace

// Chooses the parts again for the row pieces in the three by three cells around the place. With
// placeFirst the block is set beforehand, so its neighbours already see it; without it, the middle
// cell is refitted even if it holds no piece yet.
void World::RefitRowBlocks(int x, int y, int t, bool placeFirst) {
    const BlockType* type = GetBlockType(t);
    if (!type) return;
    if (placeFirst) SetBlock(x, y, t, true);
    // A sole type joins only with its own family; others join with any row type.
    const int family = type->properties.bits.Has(PROPERTY_SOLE) ? t : -1;
    const bool inverse = type->properties.bits.Has(PROPERTY_INVERSE_ENDS);
    for (int cy = y - 1; cy <= y + 1; ++cy)
        for (int cx = x - 1; cx <= x + 1; ++cx) {
            const bool self = cx == x && cy == y;
            if (!IsFamilyPart(cx, cy, CONTAINER_ROW, family) && !(self && !placeFirst)) continue;
            const BlockType* root = RootOf(*this, GetBlockTypeAt(cx, cy));
            // An empty middle cell has no type of its own, so the one asked for takes its place.
            if (!root) root = type;
            const bool left = IsFamilyPart(cx - 1, cy, CONTAINER_ROW, family);
            const bool right = IsFamilyPart(cx + 1, cy, CONTAINER_ROW, family);
            const bool up = IsFamilyPart(cx, cy - 1, CONTAINER_ROW, family);
            const bool down = IsFamilyPart(cx, cy + 1, CONTAINER_ROW, family);
            // Without "inverse_ends" a free neighbour is an open end.
            const bool leftOpen = IsBlocked(cx - 1, cy, false, false, vec2<int>()) == inverse;
            const bool rightOpen = IsBlocked(cx + 1, cy, false, false, vec2<int>()) == inverse;
            // A pillar goes first wherever a piece stands above. Otherwise, for three pieces side
            // by side with free cells beyond, the left one becomes the top part, the right one the
            // bottom part, and the middle one the root if a piece stands below it, else a trunk
            // part.
            int part;
            if (up && root->pillarPart >= 0)
                part = root->pillarPart;
            else if (leftOpen && !left && (!rightOpen || right) && root->topPart >= 0)
                part = root->topPart;
            else if (leftOpen && rightOpen && !left && !right)
                part = root->index;
            else if (rightOpen && !right && root->bottomPart >= 0)
                part = root->bottomPart;
            else if (down || root->trunkParts.empty())
                part = root->index;
            else
                part = MiddlePart(root, x);
            // The grid changes as the scan goes on, from the upper left to the lower right, so
            // later cells are judged against parts already chosen.
            SetBlock(cx, cy, part, true);
            UpdateCellShapes(cx, cy);
        }
}

void World::RefitFrameBlocks(int x, int y, int t) {
    if (!GetBlockType(t)) return;
    // Set before the scan, so that the new block counts as a frame for its neighbours and is
    // itself refitted at the centre.
    SetBlock(x, y, t, true);
    auto isFrame = [this](int cx, int cy) {
        const BlockType* type = GetBlockTypeAt(cx, cy);
        return type && KindOf(*this, type) == CONTAINER_BORDER;
    };
    for (int cy = y - 1; cy <= y + 1; ++cy)
        for (int cx = x - 1; cx <= x + 1; ++cx) {
            // A fixed cell stops the refit; cells already refit stay.
            if (IsInGrid(cx, cy) && TestCellFlag(cx, cy, CELL_FIXED_ORIENTATION)) return;
            const BlockType* type = GetBlockTypeAt(cx, cy);
            if (!type) continue;
            const BlockType* root = RootOf(*this, type);
            const bool left = isFrame(cx - 1, cy);
            const bool right = isFrame(cx + 1, cy);
            const bool up = isFrame(cx, cy - 1);
            const bool down = isFrame(cx, cy + 1);
            // The backgrounds tell which side of an upright is filled; a neighbour off the grid
            // counts as having none.
            const int bgLeft = IsInGrid(cx - 1, cy) ? GetBackBlockIndexAt(CellIndex(cx - 1, cy)) : -1;
            const int bgRight = IsInGrid(cx + 1, cy) ? GetBackBlockIndexAt(CellIndex(cx + 1, cy)) : -1;
            // Horizontal neighbours decide first: both give a middle part, or the root if the
            // frame goes on below; one alone gives an end part. An upright with none beside it
            // looks at the backgrounds: none on the left and one on the right gives the middle
            // left part, the reverse the middle right. With both or neither it stays the root.
            int part = root->index;
            if (left && right && !down)
                part = MiddlePart(root, x);
            else if (left && right && down)
                part = root->index;
            else if (left && !right)
                part = root->bottomPart;
            else if (!left && right)
                part = root->topPart;
            else if ((up || down) && bgLeft == -1 && bgRight != -1)
                part = root->middleLeftPart;
            else if ((up || down) && bgLeft != -1 && bgRight == -1)
                part = root->middleRightPart;
            // A part the type lacks would erase the block.
            if (part < 0) part = root->index;
            SetBlock(cx, cy, part, true);
            UpdateCellShapes(cx, cy);
        }
}
