// Passability and the cell tests of creatures, weather, water, level
// generation and drawing: blocked cells, moves between neighbours, support,
// cover, snow and grass surfaces, worker actions and neighbour shapes.
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/CharTask.h"
#include "objects/CollisionManager.h"
#include "objects/ItemEntity.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Left and right swap on a mirrored cell; other values stay.
int Mirrored(int directions) {
    if (directions == DIRECTION_LEFT) return DIRECTION_RIGHT;
    if (directions == DIRECTION_RIGHT) return DIRECTION_LEFT;
    return directions;
}

bool IsThrough(const BlockType* type) { return type && type->through; }

bool HasBit(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

// A child type may leave a property to its parent, so both are asked. HasBit answers false for
// null, which covers an empty cell and a type without a parent.
bool TypeOrParentHas(const World& world, const BlockType* type, int id) {
    return HasBit(type, id) || HasBit(world.GetBlockType(type ? type->parentIndex : -1), id);
}

}  // namespace

// The closed sides of a cell for a move test. Only the door value is
// mirrored unless mirrorCollide asks for the collide value too.
int World::EffectiveDirections(const WorldCell& cell, bool strict, bool mirrorCollide, bool mirrorDoor) const {
    const BlockType* type = GetBlockType(cell.fg);
    if (!type) return 0;
    const bool mirrored = (cell.flags & CELL_MIRRORED) != 0;
    const int collide = type->properties.GetDirectionFlags(PROPERTY_COLLIDE);
    // A collide value takes precedence over the door value and holds even while the cell is open.
    if (collide != 0) return mirrored && mirrorCollide ? Mirrored(collide) : collide;
    // An open cell has no closed door sides, except under a strict test, which judges the door as
    // if shut.
    if (!strict && (cell.flags & CELL_OPEN)) return 0;
    const int door = type->properties.GetDirectionFlags(PROPERTY_DOOR);
    return mirrored && mirrorDoor ? Mirrored(door) : door;
}

// Tells whether a cell stops something that enters it from the given neighbour. A zero from means
// that no neighbour is given, which leaves out the side tests and judges the cell by itself. A
// solid type that is no door blocks at once, whatever the other arguments say.
bool World::IsBlocked(int x, int y, bool passDoors, bool strict, const vec2<int>& from) const {
    const BlockType* type = GetBlockTypeAt(x, y);
    const bool isDoor = HasBit(type, PROPERTY_DOOR);
    if (!isDoor && type && !type->through) return true;
    if (isDoor) {
        // A strict test without a direction cannot tell which side of the door is meant, so the
        // door counts as blocked, even when passDoors is set.
        if (strict && from.IsZero()) return true;
        // Doors let through here are also exempt from the collision test and the closed sides
        // below.
        if (passDoors) return false;
    }
    if (CollisionKindAt(vec2<int>(x, y)) == CollisionManager::KIND_BLOCKING) return true;
    if (!from.IsZero()) {
        const WorldCell* fromCell = CellAt(from.x, from.y);
        const WorldCell* toCell = CellAt(x, y);
        const int vF = fromCell ? EffectiveDirections(*fromCell, strict, false, true) : 0;
        const int vT = toCell ? EffectiveDirections(*toCell, strict, false, true) : 0;
        // A border is closed when either of its two cells closes it: a step from (4, 2) to (5, 2)
        // fails if the first closes its right side or the second its left. A diagonal step is
        // tested on both axes.
        if ((from.x < x && ((vF & DIRECTION_RIGHT) || (vT & DIRECTION_LEFT))) ||
            (from.x > x && ((vF & DIRECTION_LEFT) || (vT & DIRECTION_RIGHT))) ||
            (from.y < y && ((vF & DIRECTION_DOWN) || (vT & DIRECTION_UP))) ||
            (from.y > y && ((vF & DIRECTION_UP) || (vT & DIRECTION_DOWN))))
            return true;
        // With a direction known, the closed sides have already decided about the door; its open
        // flag must not be asked again.
        if (isDoor) return false;
    }
    if (!type || type->through) return false;
    // What reaches this point is a door whose type is not passable in itself, tested without a
    // direction: its open flag decides.
    return !TestCellFlag(x, y, CELL_OPEN);
}

// Compares closed sides alone, so a solid type without collide or door sides does not stop the
// move here; IsBlocked is the test for that. Unlike IsBlocked, it mirrors the collide value as
// well.
bool World::CanMoveBetween(const vec2<int>& from, const vec2<int>& to, bool passIfTargetFree, bool strict) const {
    const WorldCell* toCell = CellAt(to.x, to.y);
    const int vB = toCell ? EffectiveDirections(*toCell, strict, true, true) : 0;
    // With passIfTargetFree a target without closed sides is enough, and the sides of the starting
    // cell are not looked at.
    if (vB == 0 && passIfTargetFree) return true;
    const WorldCell* fromCell = CellAt(from.x, from.y);
    const int vA = fromCell ? EffectiveDirections(*fromCell, strict, true, true) : 0;
    if (to.x < from.x && ((vB & DIRECTION_RIGHT) || (vA & DIRECTION_LEFT))) return false;
    if (to.x > from.x && ((vB & DIRECTION_LEFT) || (vA & DIRECTION_RIGHT))) return false;
    if (to.y < from.y && ((vB & DIRECTION_DOWN) || (vA & DIRECTION_UP))) return false;
    if (to.y > from.y && ((vB & DIRECTION_UP) || (vA & DIRECTION_DOWN))) return false;
    return true;
}

bool World::IsSupportCell(int x, int y) const {
    // Asked as a step down from the cell above, so that a block closed on its top side alone still
    // carries.
    if (IsBlocked(x, y, false, false, vec2<int>(x, y - 1))) return true;
    const BlockType* type = GetBlockTypeAt(x, y);
    if (type && GetDiagonalBlockAlign(vec2<int>(x, y), type) != 0) return true;
    if (type && type->stayon) return true;
    // Objects are matched by their own cell, so a wide object gives support here at that one cell.
    for (const Ref<ItemEntity>& object : objects)
        if (object && object->GetCell() == vec2<int>(x, y) && object->item && object->item->bits.Has(PROPERTY_STAYON))
            return true;
    return false;
}

bool World::CanPrecipitationPass(int x, int y) const {
    const BlockType* type = GetBlockTypeAt(x, y);
    if (type) {
        // A type that can be stood on stops the weather unless it is marked as letting it through.
        if (type->stayon && !type->properties.bits.Has(PROPERTY_WEATHER_THROUGH)) return false;
        // For a passable type the border to the cell above must be open. If it is closed, the door
        // rule below still has a say.
        if (type->through && CanMoveBetween(vec2<int>(x, y), vec2<int>(x, y - 1), false, false)) return true;
        if (!type->properties.bits.Has(PROPERTY_DOOR)) return false;
        // A door that closes neither its top nor its bottom lets the weather fall past.
        return (type->properties.GetDirectionFlags(PROPERTY_DOOR) & (DIRECTION_DOWN | DIRECTION_UP)) == 0;
    }
    // An elevator's shaft runs from one row above its cell downwards.
    for (const Ref<ItemEntity>& object : objects) {
        if (!object || !object->item || !object->item->bits.Has(PROPERTY_ELEVATOR)) continue;
        const vec2<int> cell = object->GetCell();
        // For an elevator at row 10 this stops rows 9, 10 and all below in that column, while row
        // 8 is still free.
        if (cell.x == x && cell.y - 2 < y) return false;
    }
    return true;
}

// Both the new type and the old one must be marked as replaceable. Putting a type over itself or
// dirt over dirt is refused, as is an empty cell, which has nothing to replace.
bool World::CanReplaceBlock(int x, int y, int typeIndex, bool foreground) const {
    const BlockType* fresh = GetBlockType(typeIndex);
    if (!fresh || !fresh->properties.bits.Has(PROPERTY_CAN_REPLACE)) return false;
    const BlockType* old = foreground ? GetBlockTypeAt(x, y) : GetBackBlockTypeAt(x, y);
    if (!old || old == fresh || !old->properties.bits.Has(PROPERTY_CAN_REPLACE)) return false;
    return !(fresh->properties.bits.Has(PROPERTY_DIRT) && old->properties.bits.Has(PROPERTY_DIRT));
}

bool World::IsCellCovered(int index) const {
    const WorldCell* cell = CellAtIndex(index);
    if (!cell) return false;
    // Any background covers the cell; the foreground is asked only where there is none.
    if (cell->bg >= 0) return true;
    const BlockType* type = GetBlockType(cell->fg);
    if (!type || type->through) return false;
    const ResourceType* resource = type->primaryResource;
    // A solid foreground counts as cover if its primary resource has an application other than
    // block; without such a resource it does not.
    return resource && resource->application != APPLICATION_BLOCK;
}

bool World::IsBackgroundVisible(int x, int y, bool ignoreOpen) const {
    const WorldCell* cell = CellAt(x, y);
    if (!cell) return false;
    if (cell->fg == -1 && cell->bg >= 0) return true;
    if (!GetBlockType(cell->bg)) return false;
    // Behind a foreground, the background shows through a passable type or an open cell;
    // ignoreOpen leaves the second case out.
    return IsThrough(GetBlockType(cell->fg)) || ((cell->flags & CELL_OPEN) && !ignoreOpen);
}

bool World::IsSnowSurfaceCell(int x, int y) const {
    const WorldCell* cell = CellAt(x, y);
    if (!cell) return false;
    const int coldLine = LevelConfig::Instance()->isBiome ? 200 : Config::Instance()->tcoldline;
    // Rows count downwards, so the cold zone is the upper part of the world: with the horizon at
    // row 500 and a cold line of 200, snow can lie down to row 300.
    if (y > horizonRow - coldLine) return false;
    if (Water::Instance()->PrismLevelAt(vec2<int>(x, y - 1)) >= 3) return false;
    const bool aboveFree = !IsBlocked(x, y - 1, false, false, vec2<int>());
    // A foreground must stop a fall from above to carry snow. A bare background needs no such
    // test, but the cell above it must not be covered.
    if (cell->fg >= 0) return aboveFree && IsBlocked(x, y, false, false, vec2<int>(x, y - 1));
    if (cell->bg >= 0) return aboveFree && !IsCellCovered(CellIndex(x, y - 1));
    return false;
}

bool World::IsGrassCell(int x, int y) const {
    const WorldCell* cell = CellAt(x, y);
    // With the horizon at row 100 and a grassDeep of 5, row 106 is the last that can be grass.
    if (!cell || y > horizonRow + LevelConfig::Instance()->grassDeep + 1) return false;
    const BlockType* front = GetBlockType(cell->fg);
    bool qualifies = TypeOrParentHas(*this, front, PROPERTY_DIRT);
    // Background dirt counts only where no foreground type stands before it and nothing else, such
    // as a blocking object, fills the cell.
    if (!qualifies && !front)
        qualifies = TypeOrParentHas(*this, GetBlockType(cell->bg), PROPERTY_DIRT) &&
                    !IsBlocked(x, y, false, false, vec2<int>());
    return qualifies && !IsCellCovered(CellIndex(x, y - 1));
}

namespace {

// Steps 4 to 8 of the action decision, for a known type r at the cell.
int ActionForType(const World& world, const vec2<int>& cell, const BlockType* r) {
    // The codes returned here are 0 for nothing to do, 1 for a cell that may not be dug because of
    // what is above it, 6 for a plant at certain stages and 5 for the ordinary case. The order
    // matters: an unbreakable type gives 0 even beneath something that forbids digging.
    if (!r || r->properties.bits.Has(PROPERTY_NO_BREAK)) return 0;
    const BlockType* above = world.GetAnyBlockTypeAt(cell.x, cell.y - 1);
    if (above) {
        const BlockType* aboveParent = world.GetBlockType(above->parentIndex);
        if (above->nodigunder || (aboveParent && aboveParent->nodigunder)) {
            // Cells of the same type or with the same parent do not protect each other, so a stack
            // of one family can be taken from below.
            const bool sameFamily = r == above || (r->parentIndex >= 0 && r->parentIndex == above->parentIndex);
            if (!sameFamily) return 1;
        }
    }
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && object->BlocksDigBelow(cell)) return 1;
    if (!r->properties.bits.Has(PROPERTY_PLANT)) return 5;
    const WorldCell* c = world.CellAt(cell.x, cell.y);
    // The stage is held in the top three bits of extra: 0x45 gives stage 2 and so code 6, while
    // 0x60 gives stage 3 and code 5.
    const int stage = c ? c->extra >> 5 : 0;
    return stage == 1 || stage == 2 || stage == 4 ? 6 : 5;
}

}  // namespace

int World::GetCellActionCode(const vec2<int>& cell, int mode) const {
    // Bit 2 of the mode asks about water and bit 1 about blocks. With both set, water at the cell
    // answers first.
    if ((mode & 2) && Water::Instance()->PrismLevelAt(cell) > 0) return 5;
    if (!(mode & 1)) return 0;
    // An unrevealed cell gets the ordinary code before its type is looked at, so the answer does
    // not depend on what it hides.
    if (TestCellFlag(cell.x, cell.y, CELL_UNREVEALED)) return 5;
    return ActionForType(*this, cell, GetAnyBlockTypeAt(cell.x, cell.y));
}

int World::GetOrderActionCode(const CharTask* task) const {
    if (!task) return 0;
    const vec2<int> cell = task->cell;
    if (TestCellFlag(cell.x, cell.y, CELL_UNREVEALED)) return 5;
    const Water* water = Water::PeekInstance();
    // An order for the water type is judged by the water level alone; the block layers do not
    // matter to it.
    if (water && water->waterBlock >= 0 && task->param2 == water->waterBlock)
        return Water::Instance()->PrismLevelAt(cell) > 0 ? 5 : 0;
    if (task->object) return 5;
    const WorldCell* c = CellAt(cell.x, cell.y);
    if (!c || (c->fg < 0 && c->bg < 0) || task->param2 == -1) return 0;
    // The layer the order names must still be occupied.
    if ((task->layer == 1 ? c->fg : c->bg) < 0) return 0;
    const BlockType* r = nullptr;
    // The type must still be the one the order was given for, in either layer with the front
    // first. If the cell has changed to something else since, the order gets 0.
    if (c->fg == task->param2)
        r = GetBlockType(c->fg);
    else if (c->bg == task->param2)
        r = GetBlockType(c->bg);
    if (!r) return 0;
    return ActionForType(*this, cell, r);
}

uint8_t World::NeighbourMaskAt(int index) const {
    const int count = std::min(static_cast<int>(cells.size()), width * height);
    const size_t types = blockTypes.size();
    return NeighbourMaskOf(index, width, count, [this, types](int near) {
        // Through the cast, an empty cell's -1 becomes a huge number, so the one comparison with
        // types rejects both empty cells and unknown types.
        const size_t fg = static_cast<size_t>(static_cast<int>(cells[static_cast<size_t>(near)].fg));
        const BlockType* type = fg < types ? blockTypes[fg] : nullptr;
        return type && type->drawLayer > DRAW_LAYER_FRONT;
    });
}

// A shape depends on all eight neighbours, so a change at one cell renews the nine cells around
// and including it.
void World::UpdateCellShapes(int x, int y) {
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            const int index = CellIndex(x + j, y + i);
            if (WorldCell* cell = CellAtIndex(index)) cell->shape = ShapeForMask(NeighbourMaskAt(index));
        }
}

uint8_t World::ComputeShapeAt(int x, int y) const {
    static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    uint8_t mask = 0;
    if (x > 0 && y > 0 && x + 1 < width && y + 1 < height && cells.size() >= static_cast<size_t>(width) * height) {
        // Away from the edges every neighbour is on the grid: read them
        // directly and without branches, as ground and air alternate
        // unpredictably (the level set-up asks this of every cell).
        static const int32_t noLayer = DRAW_LAYER_FRONT;
        const WorldCell* at = &cells[static_cast<size_t>(CellIndex(x, y))];
        const size_t types = blockTypes.size();
        // The loop reads entry 0 in place of an invalid index, so the type table must not be
        // empty.
        if (types == 0) return ShapeForMask(0);
        for (int k = 0; k < 8; ++k) {
            const size_t fg = static_cast<size_t>(static_cast<int>(at[dy[k] * width + dx[k]].fg));
            const BlockType* type = blockTypes[fg < types ? fg : 0];
            // The single & evaluates both sides without a jump. An empty or unknown neighbour is
            // pointed at noLayer, which fails the comparison below and leaves its bit clear.
            const int32_t* layer = (fg < types) & (type != nullptr) ? &type->drawLayer : &noLayer;
            // Bit k stands for the neighbour at dx[k], dy[k]: bits 0 to 2 are the row above, 3 and
            // 4 the left and right, 5 to 7 the row below. High neighbours on the left and right
            // alone give 8 + 16 = 24.
            mask = static_cast<uint8_t>(mask | (*layer > DRAW_LAYER_FRONT) << k);
        }
        return ShapeForMask(mask);
    }
    // At the edges each neighbour goes through the checked lookup; bit order and comparison must
    // match the direct path, or edge cells would get other shapes than inner ones.
    for (int k = 0; k < 8; ++k) {
        const BlockType* type = GetBlockTypeAt(x + dx[k], y + dy[k]);
        if (type && type->drawLayer > DRAW_LAYER_FRONT) mask |= static_cast<uint8_t>(1 << k);
    }
    return ShapeForMask(mask);
}

bool World::IsCoarseCellClear(int x, int y) const {
    // Rows above the horizon are never clear, whereas below it a missing coarse cell counts as
    // clear.
    if (y < horizonRow) return false;
    const CoarseCell* coarse = CoarseAt(((y / 2) * width) / 2 + x / 2);
    return !coarse || !coarse->open;
}
