#include "ui/MiniMap.h"

#include <algorithm>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/GlobalObjects.h"
#include "session/DrawFunctions.h"
#include "world/World.h"

namespace {

// About this many grid cells across, never more than one per 10 x 10 cells.
constexpr int kGridColumns = 70;
constexpr int kMostStep = 10;

// A type that movers cannot pass; null for none.
const BlockType* SolidType(const World& world, int index) {
    const BlockType* type = world.GetBlockType(index);
    return type && !type->through ? type : nullptr;
}

bool IsIce(const BlockType& type) {
    if (type.properties.bits.Has(PROPERTY_ICE) || type.properties.bits.Has(PROPERTY_BIOME_ICE)) return true;
    // Only "biome_ice" is inherited: the children of an "ice" type are rock.
    const BlockType* parent = type.GetParent();
    return parent && parent->properties.bits.Has(PROPERTY_BIOME_ICE);
}

int32_t ClassOf(const World& world, const WorldCell& cell, int row) {
    if (cell.flags & CELL_UNREVEALED) return MiniMap::CLASS_UNREVEALED;
    const BlockType* front = SolidType(world, cell.fg);
    if (front) return IsIce(*front) ? MiniMap::CLASS_ICE : MiniMap::CLASS_SOLID;
    if (SolidType(world, cell.bg)) return MiniMap::CLASS_BACK_WALL;
    return row < world.horizonRow ? MiniMap::CLASS_SKY : MiniMap::CLASS_UNDERGROUND;
}

struct ClassColor {
    uint8_t r, g, b;
};
// By class; the sky is not painted.
constexpr ClassColor kClassColors[] = {{0, 0, 0},     {0, 0, 0},     {59, 28, 5},
                                       {134, 63, 11}, {176, 84, 15}, {206, 236, 255}};

}  // namespace

void MiniMap::Rebuild() {
    cells.clear();
    gridWidth = gridHeight = 0;
    const World* world = CurrentWorld;
    if (!world || world->width <= 0 || world->height <= 0) return;
    const int step = std::clamp(world->width / kGridColumns, 1, kMostStep);
    gridWidth = world->width / step;
    gridHeight = world->height / step;
    cells.assign(static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight), CLASS_UNREVEALED);
    for (int i = 0; i < gridHeight; ++i) {
        const int y = i * step;
        for (int j = 0; j < gridWidth; ++j) {
            const WorldCell* cell = world->CellAt(j * step, y);
            if (cell) cells[static_cast<size_t>(j + i * gridWidth)] = ClassOf(*world, *cell, y);
        }
    }
}

vec2<float> MiniMap::FitWorld(const World& world, float longer) {
    const int cells = std::max(world.width, world.height);
    if (cells <= 0) return vec2<float>();
    const float factor = longer / static_cast<float>(cells);
    return vec2<float>(static_cast<float>(world.width) * factor, static_cast<float>(world.height) * factor);
}

void MiniMap::Update(float dt) {
    const World* world = CurrentWorld;
    if (world && std::max(world->width, world->height) > 0) {
        const vec2<float> fitted = FitWorld(*world, size);
        width = fitted.x;
        height = fitted.y;
    }
    rebuildCountdown -= dt;
    if (rebuildCountdown <= 0.0f) {
        Rebuild();
        rebuildCountdown = REBUILD_INTERVAL;
    }
}

void MiniMap::Draw() {
    if (!shown || !g_Engine || gridWidth <= 0 || gridHeight <= 0) return;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    g_Engine->GetColor(&r, &g, &b, &a);
    const float w = width / static_cast<float>(gridWidth);
    const float h = height / static_cast<float>(gridHeight);
    for (int row = 0; row < gridHeight; ++row)
        for (int column = 0; column < gridWidth; ++column) {
            const int32_t kind = cells[static_cast<size_t>(column + row * gridWidth)];
            if (kind == CLASS_SKY) continue;
            const ClassColor color = kind >= 0 && kind <= CLASS_ICE ? kClassColors[kind] : ClassColor{255, 255, 255};
            g_Engine->SetColor(color.r, color.g, color.b, 255);
            DrawImage(false, -1, left + static_cast<float>(column) * w, top + static_cast<float>(row) * h, w, h, false);
        }
    g_Engine->SetColor(r, g, b, a);
}
