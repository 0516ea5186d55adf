// Sky light (cells that touch open air near the surface take the day light,
// deep cells their coarse area's colour or the dark level, with a fall-off
// over the three rows below an opening), the enclosure tests, the four
// corner colours of a cell, and the static light records.
#include <algorithm>

#include "data/BlockType.h"
#include "session/Game.h"
#include "world/DynamicLighting.h"
#include "world/FrameLightTables.h"
#include "world/StaticLights.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

TBaseColor3<int> Grey(int v) { return TBaseColor3<int>(v, v, v); }

const TBaseColor3<int> kWhite(255, 255, 255);

// TestCellFlag for the unrevealed bit, inline on the light queries' path.
bool Unrevealed(const World& world, int x, int y) {
    // A position without a cell counts as revealed, so callers need no bounds test of their own.
    const WorldCell* cell = world.CellAt(x, y);
    return cell && (cell->flags & CELL_UNREVEALED) != 0;
}

// FindOpenNeighbour with the pass's tables fetched once per query.
bool OpenNear(const World& world, const FrameLightTables* tables, const vec2<int>& q, vec2<int>* open) {
    if (tables) {
        bool found = false;
        int ox = 0, oy = 0;
        // A true return means the tables hold an answer for q, and found is that answer. On false,
        // or with no tables, the full scan below decides.
        if (tables->OpenNeighbour(q.x, q.y, found, ox, oy)) {
            if (open) *open = vec2<int>(ox, oy);
            return found;
        }
    }
    return world.FindOpenNeighbour(q, open);
}

}  // namespace

// Scans the eight neighbours row by row from the top left and stops at the first open one. The
// order matters: a neighbour without a cell, or a deep one in a closed coarse cell, ends the whole
// search with false, even if a later neighbour is open. open is overwritten at every step, so it
// means something only when the result is true.
bool World::FindOpenNeighbour(const vec2<int>& q, vec2<int>* open) const {
    if (const FrameLightTables* tables = FrameLightTables::For(*this)) {
        bool found = false;
        int ox = 0, oy = 0;
        if (tables->OpenNeighbour(q.x, q.y, found, ox, oy)) {
            if (open) *open = vec2<int>(ox, oy);
            return found;
        }
    }
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const vec2<int> n(q.x + dx, q.y + dy);
            if (open) *open = n;
            const WorldCell* cell = CellAt(n.x, n.y);
            if (!cell) return false;
            if (n.y > horizonRow + 10) {
                const int k = ((n.y / 2) * width) / 2 + n.x / 2;
                const CoarseCell* coarse = CoarseAt(k);
                if (coarse && !coarse->open) return false;
            }
            const BlockType* front = GetBlockType(cell->fg);
            // Open means no front block or one with through set, a water level below 5 and no
            // background block.
            if ((!front || front->through) && Water::Instance()->PrismLevelAt(n) < 5 && cell->bg < 0) return true;
        }
    return false;
}

// Down to four rows below the horizon the colour is the day light. Deeper, only a coarse cell
// whose open is exactly 1 lends its own colour. The top byte of lightColor is dropped, so
// 0xFF204060 gives (32, 64, 96).
TBaseColor3<int> World::CoarseLightColor(const vec2<int>& q) const {
    if (q.y <= horizonRow + 4) return Grey(dayLight);
    // One coarse cell covers 2 by 2 cells. With width 100, cell (7, 21) gives 10 * 100 / 2 + 3 =
    // 503.
    const int k = ((q.y / 2) * width) / 2 + q.x / 2;
    // CoarseAt, inline on the light queries' path.
    const CoarseCell* coarse = k >= 0 && k < CoarseCount() ? &coarseCells[static_cast<size_t>(k)] : nullptr;
    if (!coarse || coarse->open != 1) return Grey(darkLevel);
    const uint32_t c = coarse->lightColor;
    return TBaseColor3<int>(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                            static_cast<int>(c & 0xFF));
}

void World::RevealQuietly(const vec2<int>& cell) {
    const bool send = NetSendEnabled;
    NetSendEnabled = false;
    ClearCellFlags(cell.x, cell.y, CELL_UNREVEALED);
    // Puts back the value found on entry, not true, so a caller that had already turned sending
    // off keeps it off.
    NetSendEnabled = send;
}

// The part both sky queries share: white, the dark level, an open
// neighbour's colour, or (false) the row r above with an opening at o.
bool World::SkyBeforeFalloff(const vec2<int>& q, TBaseColor3<int>& out, int& r, vec2<int>& o) {
    if (NoLightingSwitch) {
        out = kWhite;
        return true;
    }
    // With horizonRow 0 the four extra rows are dropped too, so every row below row 0 takes the
    // deep rules.
    const int h4 = horizonRow == 0 ? 0 : horizonRow + 4;
    const bool unrevealed = Unrevealed(*this, q.x, q.y);
    // Must come before the neighbour search: a deep unrevealed cell stays dark even beside an
    // opening.
    if (q.y > h4 && unrevealed) {
        out = Grey(darkLevel);
        return true;
    }
    const FrameLightTables* tables = FrameLightTables::For(*this);
    // The colour is taken at the opening o, not at q. Only above row h4 does the query also reveal
    // the cell, so this read of the light can change the map.
    if (OpenNear(*this, tables, q, &o)) {
        if (q.y < h4 && unrevealed) RevealQuietly(q);
        out = CoarseLightColor(o);
        return true;
    }
    if (q.y > h4) {
        out = Grey(darkLevel);
        return true;
    }
    // If no row has an opening, the loop ends with r at q.y - 4, which the next test catches.
    for (r = q.y - 1; r >= q.y - 3; --r)
        if (OpenNear(*this, tables, vec2<int>(q.x, r), &o)) break;
    if (r < q.y - 3) {
        out = Grey(darkLevel);
        return true;
    }
    if (r < h4 && Unrevealed(*this, q.x, r)) RevealQuietly(vec2<int>(q.x, r));
    // An opening three rows up gives just one step above dark. The callers therefore compute a
    // fall-off only for r at q.y - 1 or q.y - 2.
    if (r == q.y - 3) {
        out = Grey(darkLevel + 1);
        return true;
    }
    return false;
}

// Takes a point in map pixels and fades the light smoothly with its height inside the cell, where
// AmbientLightAtCell goes by whole rows.
TBaseColor3<int> World::AmbientLightAt(const vec2<float>& p) {
    const vec2<int> q(static_cast<int>(p.x) / blockSize, static_cast<int>(p.y) / blockSize);
    TBaseColor3<int> light;
    int r = 0;
    vec2<int> o;
    if (SkyBeforeFalloff(q, light, r, o)) return light;
    // As computed the left side adds 0 and an open right side 1 (of 255).
    int h = 0;
    const float b = static_cast<float>(blockSize);
    const FrameLightTables* tables = FrameLightTables::For(*this);
    for (int side : {-1, 1}) {
        const vec2<int> n(q.x + side, q.y);
        if (OpenNear(*this, tables, n, nullptr))
            h = static_cast<int>(static_cast<float>(h) + (1.0f - (p.x - (static_cast<float>(n.x) + 0.5f) * b) / b) * 0.7f);
    }
    // The fade runs over three blocks from the centre of row r, starting at 0.7 of 255. At the top
    // edge of the cell just below r the distance is half a block, so (1 - 1/6) * 178.5 = 148.75,
    // cut to 148.
    const int g = static_cast<int>((1.0f - (p.y - (static_cast<float>(r) + 0.5f) * b) / (3.0f * b)) * 0.7f * 255.0f +
                                   static_cast<float>(h));
    if (g <= 0) return Grey(darkLevel + 1);
    const int h4 = horizonRow == 0 ? 0 : horizonRow + 4;
    // AmbientLightAtCell has no such step, so in the fall-off rows only the point query reveals q
    // itself.
    if (q.y < h4 && Unrevealed(*this, q.x, q.y)) RevealQuietly(q);
    return TBaseColor3<int>::Scaled(CoarseLightColor(o), g);
}

TBaseColor3<int> World::AmbientLightAtCell(const vec2<int>& q) {
    TBaseColor3<int> light;
    int r = 0;
    vec2<int> o;
    if (SkyBeforeFalloff(q, light, r, o)) return light;
    const float third = 1.0f / 3.0f;
    // With the opening two rows up, (1 - 2/3) * 178.5 = 59.5, cut to 59.
    const int g = static_cast<int>((1.0f - static_cast<float>(q.y - r) * third) * 0.7f * 255.0f);
    if (g <= 0) return Grey(darkLevel + 1);
    return TBaseColor3<int>::Scaled(CoarseLightColor(o), g);
}

bool World::IsEnclosedCell(int x, int y) const {
    // Tested before the bounds, so a column outside the map is still open above the horizon and
    // enclosed only from the horizon row down.
    if (y < horizonRow) return false;
    if (x < 0 || y < 0 || x >= width || y >= height) return true;
    // Odd sizes reach past the coarse array; a miss counts as enclosed.
    const CoarseCell* coarse = CoarseAt((width / 2) * (y / 2) + x / 2);
    return !coarse || coarse->open == 0;
}

// The same rules for coarse coordinates: cy * 2 is the first cell row of the coarse row, which is
// what the horizon is compared with.
bool World::IsEnclosedCoarse(int cx, int cy) const {
    if (cy * 2 < horizonRow) return false;
    if (cx < 0 || cy < 0 || cx >= width / 2 || cy >= height / 2) return true;
    const CoarseCell* coarse = CoarseAt((width * cy) / 2 + cx);
    return !coarse || coarse->open == 0;
}

void World::CellCornerColors(const vec2<int>& cell, uint16_t flags, TBaseColor3<int> out[4]) {
    // Runs ahead of the early return, and may reveal cells as a side effect even when the corners
    // end up white.
    const TBaseColor3<int> cellSky = AmbientLightAtCell(cell);
    if (!gameMode || NoLightingSwitch) {
        for (int k = 0; k < 4; ++k) out[k] = kWhite;
        return;
    }
    const float b = static_cast<float>(blockSize);
    const float x0 = static_cast<float>(cell.x) * b;
    const float y0 = static_cast<float>(cell.y) * b;
    // The sky is sampled inside the cell, so each corner takes its own
    // cell's sky; lamps and objects at the exact corners, so cells join.
    const vec2<float> inset[4] = {vec2<float>(x0 + 2, y0 + 2), vec2<float>(x0 + b - 2, y0 + 2),
                                  vec2<float>(x0 + b - 2, y0 + b - 2), vec2<float>(x0 + 2, y0 + b - 2)};
    auto skyCorners = [&]() {
        for (int k = 0; k < 4; ++k) out[k] = TBaseColor3<int>::Modulate(AmbientLightAt(inset[k]), ambientTint);
    };
    // flags is the caller's copy, so a bit that the sky query above has just cleared in the map
    // still counts as set in this call.
    if (flags & CELL_UNREVEALED) {
        // The strict comparison lets the darkLevel + 1 of the last fall-off row through. An
        // unrevealed cell gets sky at most, with no lamps or objects added.
        if (std::max({cellSky.r, cellSky.g, cellSky.b}) > darkLevel)
            skyCorners();
        else
            for (int k = 0; k < 4; ++k) out[k] = TBaseColor3<int>(1, 1, 1);
        return;
    }
    // The second test keeps a negative lavaType from matching a cell whose block index is negative
    // as well.
    if (GetBlockIndexAt(cell.x, cell.y) == lavaType && lavaType >= 0) {
        for (int k = 0; k < 4; ++k) out[k] = kWhite;
        return;
    }
    // Sky goes first because it overwrites out, while the static and dynamic lights add to what is
    // there. The corners run from the top left through top right and bottom right to bottom left
    // in both tables, and must stay in step.
    skyCorners();
    staticLights.AddCornerLights(staticLights.FreshRoot(), cell, out);
    const float corners[4][2] = {{x0, y0}, {x0 + b, y0}, {x0 + b, y0 + b}, {x0, y0 + b}};
    for (int k = 0; k < 4; ++k) {
        // Adding is clamped, so a white corner cannot change and the sum over the dynamic lights
        // is saved.
        if (out[k].IsWhite()) continue;
        out[k] = TBaseColor3<int>::AddClamped(out[k], DynamicLighting::SumDynamicLights(*this, corners[k]));
    }
}

TBaseColor3<int> World::LightColorAtCell(const vec2<int>& cell, int flags, int typeIndex) {
    const vec2<float> centre = CellCenter(cell);
    const float point[2] = {centre.x, centre.y};
    return DynamicLighting::LightColorAt(*this, point, static_cast<uint16_t>(flags), typeIndex);
}

// Only fills a record; adding it to staticLightRecords is up to the caller. The centre is in map
// pixels: with blocks of 32, x = 3 gives 3 * 32 + 16 = 112.
StaticLight World::MakeStaticLight(int x, int y, int kind, int radius, const TBaseColor3<int>& color,
                                   float intensity) const {
    StaticLight light;
    light.x = x;
    light.y = y;
    light.kind = kind;
    light.radius = radius;
    light.color = color;
    light.intensity = intensity;
    const float b = static_cast<float>(blockSize);
    light.centreX = static_cast<float>(x) * b + b * 0.5f;
    light.centreY = static_cast<float>(y) * b + b * 0.5f;
    return light;
}

int World::FindStaticLight(const vec2<int>& cell) const {
    for (size_t i = 0; i < staticLightRecords.size(); ++i)
        if (staticLightRecords[i].x == cell.x && staticLightRecords[i].y == cell.y) return static_cast<int>(i);
    return -1;
}

void World::RemoveStaticLight(int index) {
    // Also takes the -1 that FindStaticLight returns for a cell without a light.
    if (index < 0 || static_cast<size_t>(index) >= staticLightRecords.size()) return;
    // The last record moves into the gap, so the order is not kept, and an index to the last
    // record held from before no longer fits.
    staticLightRecords[static_cast<size_t>(index)] = staticLightRecords.back();
    staticLightRecords.pop_back();
    staticLights.stale = true;
}

void World::RebuildStaticLights() {
    // Gets a pointer to the record list, not a list of its own from here, so the member vector has
    // to outlive the use of staticLights.
    staticLights.Init(static_cast<float>(std::max(width, height)), &staticLightRecords);
    staticLights.stale = false;
}
