// Whether a block type may be built at a cell, with the reason and the cell
// in the way, and the square build masks that test compares.
#include <cmath>

#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "objects/ItemEntity.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

// Side of the largest square that fits the mask: 9 entries give 3, and so do 10, with the extra
// entry ignored. The two loops correct a square root that came out one too high or too low.
int MaskSide(const std::vector<int32_t>& mask) {
    if (mask.empty()) return 0;
    int side = static_cast<int>(std::sqrt(static_cast<double>(mask.size())));
    while (side * side > static_cast<int>(mask.size())) --side;
    while ((side + 1) * (side + 1) <= static_cast<int>(mask.size())) ++side;
    return side;
}

}  // namespace

// Swaps 0 and 1 and leaves other values alone, so the wildcard 8 of MatchBuildMask survives the
// inversion.
std::vector<int32_t> InvertBuildMask(const std::vector<int32_t>& mask) {
    std::vector<int32_t> out(mask);
    for (int32_t& v : out) {
        if (v == 1)
            v = 0;
        else if (v == 0)
            v = 1;
    }
    return out;
}

// Compares two square masks where they overlap. The offset is the place of b's first cell within
// a, cells outside the overlap are ignored, and 8 on either side matches anything. Masks that do
// not overlap therefore match. A mismatch is given as column and row within a, and callers must
// turn it into a grid cell; after a match it is (0, 0).
bool MatchBuildMask(const std::vector<int32_t>& a, const std::vector<int32_t>& b, const vec2<int>& offset,
                    vec2<int>* mismatch) {
    if (mismatch) *mismatch = vec2<int>(0, 0);
    const int sa = MaskSide(a);
    const int sb = MaskSide(b);
    for (int row = 0; row < sa; ++row)
        for (int col = 0; col < sa; ++col) {
            const int bc = col - offset.x;
            const int br = row - offset.y;
            if (bc < 0 || bc >= sb || br < 0 || br >= sb) continue;
            const int va = a[static_cast<size_t>(row * sa + col)];
            const int vb = b[static_cast<size_t>(br * sb + bc)];
            if (va != vb && va != 8 && vb != 8) {
                if (mismatch) *mismatch = vec2<int>(col, row);
                return false;
            }
        }
    return true;
}

// Size 3 at column 10 covers columns 9 to 11, and size 4 covers 8 to 11, since the half is rounded
// down. A size of zero or less gives an empty mask.
std::vector<int32_t> World::BuildOccupancyMask(int x, int y, int size) const {
    std::vector<int32_t> mask;
    if (size <= 0) return mask;
    mask.reserve(static_cast<size_t>(size * size));
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col)
            mask.push_back(HasBlockAtIndex((y - size / 2 + row) * width + (x - size / 2 + col)) ? 1 : 0);
    return mask;
}

// Runs a chain of tests that leaves the grid alone but writes buildError and buildBlockedCell for
// the caller. Seeds and types with PROPERTY_BUILDONP are settled by their own branches; the others
// go on to the foreground, background and object tests at the end.
bool World::CanPlaceBlockAt(int x, int y, int typeIndex, int backTypeIndex) {
    if (horizonRow > 10 && y < 5) return false;
    buildBlockedCell = vec2<int>(x, y);
    const int k = CellIndex(x, y);
    const WorldCell* cell = CellAtIndex(k);
    if (!cell || (cell->flags & (CELL_TASKED | CELL_ORDER))) return false;
    // Refusals from here on carry reason 2 unless a later test picks another; those above leave
    // buildError as it was.
    buildError = 2;

    const bool backOnly = IsBackOnlyAtIndex(k);
    if (backOnly)
        for (const ItemEntity* warehouse : warehouses) {
            const vec2<int> at = warehouse->GetCell();
            // Keeps the warehouse's own row free beside it: one at (10, 5) rules out columns 9 to
            // 11 of row 5.
            if (at.y == y && std::abs(at.x - x) <= 1) return false;
        }

    const BlockType* type = GetBlockType(typeIndex);
    if (!type) return false;
    const Item* item = type->item;

    if (item && (item->bits.Has(PROPERTY_DEAD_RADIUS) || item->bits.Has(PROPERTY_DEAD_RADIUS_X) ||
                 item->bits.Has(PROPERTY_DEAD_RADIUS_Y))) {
        const int r = static_cast<int>(item->GetFloat(PROPERTY_DEAD_RADIUS, 1.0f, 0.0f));
        int rx = static_cast<int>(item->GetFloat(PROPERTY_DEAD_RADIUS_X, 1.0f, 0.0f));
        int ry = static_cast<int>(item->GetFloat(PROPERTY_DEAD_RADIUS_Y, 1.0f, 0.0f));
        // A plain radius above zero replaces both axis radii.
        if (r > 0) rx = ry = r;
        std::vector<vec2<int>> disc;
        GetDiscCells(vec2<int>(x, y), std::max(rx, ry), disc);
        for (const vec2<int>& c : disc) {
            // The disc is cut to a box, and rows below the target do not count. The limits are
            // exclusive: with rx and ry 3, columns x - 2 to x + 2 and rows y - 2 to y are tested.
            if (c.y > y || std::abs(c.y - y) >= ry || std::abs(c.x - x) >= rx) continue;
            bool taken = HasBlockAtIndex(CellIndex(c.x, c.y));
            for (size_t i = 0; i < objects.size() && !taken; ++i)
                taken = objects[i] && objects[i]->OccupiesCell(c);
            if (taken) {
                buildBlockedCell = c;
                return false;
            }
        }
    }

    if (type->ontop || backOnly) {
        const bool wide = Has(type, PROPERTY_WIDE);
        const bool narrow = Has(type, PROPERTY_NARROW);
        // A wide type accepts only narrow blocks or empty cells beside it, a type with neither
        // property refuses wide neighbours, and a purely narrow one skips the test. Blocks that
        // are still only ordered count like built ones when an AIManager exists.
        if (wide || !narrow) {
            const AIManager* board = AIManager::PeekInstance();
            for (int side : {-1, 1}) {
                const vec2<int> n(x + side, y);
                const BlockType* neighbour = GetBlockTypeAt(n.x, n.y);
                bool clash;
                if (wide)
                    clash = (neighbour && !Has(neighbour, PROPERTY_NARROW)) ||
                            (board && board->FindOrderBlockAt(n, PROPERTY_NARROW, true) >= 0);
                else
                    clash = Has(neighbour, PROPERTY_WIDE) || (board && board->FindOrderBlockAt(n, PROPERTY_WIDE, false) >= 0);
                if (clash) {
                    buildBlockedCell = n;
                    return false;
                }
            }
        }
        if (!type->buildMask.empty()) {
            std::vector<int32_t> own = type->buildMask;
            const int size = type->buildMaskSize;
            if (size >= 1) {
                if (!MatchBuildMask(type->buildMask, BuildOccupancyMask(x, y, size), vec2<int>(0, 0),
                                    &buildBlockedCell)) {
                    // Turns the mask position into a grid cell: with size 3 at x 10, mask column 2
                    // becomes column 11.
                    buildBlockedCell = vec2<int>(buildBlockedCell.x + x - size / 2, buildBlockedCell.y + y - size / 2);
                    return false;
                }
            } else {
                own.push_back(0);
            }
            const int d = MaskSide(own);
            // Also compares the mask with those of the blocks up to three cells away. An empty
            // cell counts as a single 0 and a block without a mask as a single 1. A neighbour's
            // mask is inverted, so the two agree where one holds 1 and the other 0.
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const BlockType* neighbour = GetBlockTypeAt(x + dx, y + dy);
                    std::vector<int32_t> n;
                    if (!neighbour)
                        n = {0};
                    else if (neighbour->buildMask.empty())
                        n = {1};
                    else
                        n = InvertBuildMask(neighbour->buildMask);
                    const int e = MaskSide(n);
                    // The offset lines up the two centres and then moves by the neighbour's
                    // distance. With d 3 and e 1, dx 1 lands on column 2 of the own mask, while dx
                    // 2 falls outside it and is ignored.
                    if (!MatchBuildMask(own, n, vec2<int>(d / 2 - e / 2 + dx, d / 2 - e / 2 + dy), &buildBlockedCell)) {
                        buildBlockedCell =
                            vec2<int>(x + dx + buildBlockedCell.x - d / 2, y + dy + buildBlockedCell.y - d / 2);
                        return false;
                    }
                }
        }
    }

    if (item && item->bits.Has(PROPERTY_NODIG_UNDER)) {
        // A value of 2 requires blocks under columns x - 1 to x + 1; a value of 1 gives n 0 and
        // skips the test.
        const int n = static_cast<int>(item->GetFloat(PROPERTY_NODIG_UNDER, 1.0f, 0.0f)) - 1;
        // The ground is looked for under the target cell: the mask
        // comparisons above leave the blocked cell at their own origin.
        for (int i = -n; n > 0 && i <= n; ++i)
            if (!GetBlockTypeAt(x + i, y + 1)) {
                buildBlockedCell = vec2<int>(x + i, y + 1);
                return false;
            }
    }

    const BlockType* fg = GetBlockType(cell->fg);
    const BlockType* bg = GetBlockType(cell->bg);

    if (Has(type, PROPERTY_CAN_FALL)) {
        buildError = 2;
        const BlockType* below = GetBlockTypeAt(x, y + 1);
        // A falling block needs support: a blocked cell below, a block type with stayon, or an
        // object there that has PROPERTY_STAYON, is not itself falling and is not a user entity.
        if (!IsBlocked(x, y + 1, false, true, vec2<int>(x, y)) && (!below || !below->stayon)) {
            bool held = false;
            for (const Ref<ItemEntity>& object : objects) {
                if (!object || object->falling || !object->OccupiesCell(vec2<int>(x, y + 1)) || !object->item) continue;
                if (object->item->bits.Has(PROPERTY_STAYON) && !object->item->bits.Has(PROPERTY_USER_ENTITY)) {
                    held = true;
                    break;
                }
            }
            if (!held) return false;
        }
    }

    if (Has(type, PROPERTY_SEED)) {
        if (!fg) return false;
        // A seed grows on its parent type, or on its own type when it has no parent. The index
        // goes through typeRemap first, and the foreground block may be that type or a child of
        // it. The cell above must be empty.
        int p = type->parentIndex >= 0 && type->HasParent() ? type->parentIndex : type->index;
        if (p >= 0 && static_cast<size_t>(p) < typeRemap.size()) p = typeRemap[static_cast<size_t>(p)];
        if ((fg->index == p || fg->parentIndex == p) && !GetBlockTypeAt(x, y - 1)) {
            buildError = 0;
            return true;
        }
        return false;
    }

    if (Has(type, PROPERTY_BUILDONP)) {
        const std::vector<int32_t>& ids = type->properties.FindValue(PROPERTY_BUILDONP).propertyIds;
        const int q = ids.empty() ? 0 : ids[0];
        if (fg && q < PropertyBits::COUNT && fg->properties.bits.Has(q)) return true;
        return bg && bg->properties.bits.Has(q);
    }

    // backTypeIndex stands in for a background the cell does not have yet. A cell that already has
    // one refuses a second, so -1 must be passed there.
    if (!bg)
        bg = GetBlockType(backTypeIndex);
    else if (backTypeIndex != -1)
        return false;

    if (!item && fg) {
        if (Has(fg, PROPERTY_TREE)) return false;
        if (fg->parentIndex > -1 && fg->GetParent() && Has(fg->GetParent(), PROPERTY_TREE)) return false;
    }

    bool verdict;
    if (type->backneed) {
        if (!bg && !IsEnclosedCell(x, y)) {
            verdict = false;
            // Reason 1 is given only when the missing background is the sole obstacle, with no
            // foreground block in the way as well.
            if (!fg) buildError = 1;
        } else {
            verdict = !fg || Has(fg, PROPERTY_PATH_PERMEABLE);
        }
    } else if (type->ontop) {
        verdict = !fg || (item && fg->through);
    } else if (bg) {
        verdict = !fg;
    } else {
        verdict = !fg || fg->through || Has(fg, PROPERTY_DOOR);
    }

    // Staging and magic objects do not stand in the way. The first other object on the cell
    // settles the matter, and the rest are not looked at.
    for (const Ref<ItemEntity>& object : objects) {
        if (!object) continue;
        if (object->item && (object->item->bits.Has(PROPERTY_STAGING) || object->item->bits.Has(PROPERTY_MAGIC)))
            continue;
        if (!object->OccupiesCell(vec2<int>(x, y))) continue;
        if (!bg && !type->ontop && !type->backneed && !item) {
            buildError = 0;
            return true;
        }
        verdict = false;
        break;
    }

    // Water may go where the verdict was no, but the refusals that returned earlier still hold for
    // it.
    if (!verdict && Has(type, PROPERTY_WATER)) verdict = true;
    if (!verdict) return false;
    buildError = 0;
    return true;
}

bool World::CanPlaceResourceAt(int x, int y, int resource) {
    // Repeated from CanPlaceBlockAt because water resources are accepted below without calling it.
    if (horizonRow > 10 && y < 5) return false;
    if (resource < 0 || static_cast<size_t>(resource) >= resources.size()) return false;
    if (IsWaterResource(resource)) {
        buildError = 0;
        return true;
    }
    return CanPlaceBlockAt(x, y, resources[static_cast<size_t>(resource)].buildBlockIndex, -1);
}
