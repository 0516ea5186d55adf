// The world's side choice for block borders, run over a rectangle of cells
// into the render queue: which sides of a cell get a decoration, through
// which border and on which layer. The world's own drawing comes later; this
// driver states the contract the borders are built for, for the tests and
// the border benchmark alike.
#pragma once

#include "data/BlockType.h"
#include "data/Border.h"
#include "data/Scale.h"
#include "session/Render.h"
#include "world/World.h"

namespace bordercontract {

// The layer the blocks themselves are drawn on in this driver.
constexpr int kBlockLayer = 30;

struct Sides {
    int dx, dy;
    uint8_t plain, front;
};
constexpr Sides kNeighbours[4] = {
    {0, -1, SIDE_TOP, SIDE_FRONT_TOP},
    {0, 1, SIDE_BOTTOM, SIDE_FRONT_BOTTOM},
    {-1, 0, SIDE_LEFT, SIDE_FRONT_LEFT},
    {1, 0, SIDE_RIGHT, SIDE_FRONT_RIGHT},
};

// The plain bit of every in-grid neighbour without a background block.
inline uint8_t BackSides(const World& world, int x, int y) {
    uint8_t sides = 0;
    for (const Sides& n : kNeighbours)
        if (world.IsInGrid(x + n.dx, y + n.dy) && !world.GetBackBlockTypeAt(x + n.dx, y + n.dy)) sides |= n.plain;
    return sides;
}

// All four for blocks on the normal layer or below; otherwise the plain bit
// towards open space or lower blocks, the front bit towards blocks in front
// but below this one.
inline uint8_t FrontSides(const World& world, int x, int y, const BlockType& type) {
    if (type.drawLayer <= DRAW_LAYER_NORMAL) return 15;
    uint8_t sides = 0;
    for (const Sides& n : kNeighbours) {
        if (!world.IsInGrid(x + n.dx, y + n.dy)) continue;
        const BlockType* other = world.GetBlockTypeAt(x + n.dx, y + n.dy);
        if (!other || other->drawLayer < DRAW_LAYER_FRONT)
            sides |= n.plain;
        else if (other->drawLayer < type.drawLayer)
            sides |= n.front;
    }
    return sides;
}

// Queues the borders of cells [x0, x1) × [y0, y1); snow is the World's
// "snow_surface" border (may be null). The row below horizonRow shows the
// underground backdrop where there is no background block, with the top
// border of the type "dirt" along it.
inline void QueueBorders(World& world, Render& render, int x0, int y0, int x1, int y1, Border* snow,
                         int horizonRow = -2) {
    const Scale& scale = *Scale::Instance();
    const bool detail = scale.ShowDetail();
    const bool fineDetail = scale.ShowFineDetail();
    const int b = world.blockSize;
    const TBaseColor<int> white(255, 255, 255, 255);
    const TBaseColor3<int> light(255, 255, 255);
    const TBaseColor3<int> colors[4] = {light, light, light, light};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const WorldCell* cell = world.CellAt(x, y);
            if (!cell) continue;
            const float pos[2] = {static_cast<float>(x * b) + world.scroll.x, static_cast<float>(y * b) + world.scroll.y};
            const vec2<int> at(x, y);
            BlockType* back = world.GetBlockType(cell->bg);
            if (!back && y == horizonRow + 1 && fineDetail) {
                const BlockType* dirt = FindBlockTypeByHash(HashStringBase<32>("dirt").hash, &world);
                if (dirt && dirt->border) {
                    const TBaseColor3<int> shade = (cell->flags & CELL_UNREVEALED) ? TBaseColor3<int>(0, 0, 0)
                                                                                  : TBaseColor3<int>(30, 30, 30);
                    const TBaseColor3<int> ground[4] = {shade, shade, shade, shade};
                    dirt->border->QueueDraw(pos, b, cell->variants & 15, SIDE_TOP, 6, true, ground);
                }
            }
            if (back && detail) {
                Border* border = back->border ? back->border.Get() : (back->parent ? back->parent->border.Get() : nullptr);
                if (border) {
                    const uint8_t sides = BackSides(world, x, y);
                    if (border->autoAnimate)
                        render.AddDrawCallback(11, new AnimBorderDrawer(world.scroll, back, at, sides, cell->variants & 15),
                                               white);
                    else
                        border->QueueDraw(pos, b, cell->variants & 15, sides, 8, true, colors);
                }
                if (cell->flags & CELL_MARK) render.AddDrawCallback(12, new GrassDrawer(world.scroll, back, at, cell->variants & 15), white);
            }
            BlockType* front = world.GetBlockType(cell->fg);
            if (!front) continue;
            if (front->border && fineDetail) {
                const uint8_t sides = FrontSides(world, x, y, *front);
                if (front->border->autoAnimate || front->border->rowAnimate)
                    render.AddDrawCallback(87, new AnimBorderDrawer(world.scroll, front, at, sides, cell->variants >> 4),
                                           white);
                else
                    front->border->QueueDraw(pos, b, cell->variants >> 4, sides, kBlockLayer, false, colors);
            }
            if (!detail) continue;
            if ((cell->flags & CELL_SNOW_SURFACE) && snow)
                snow->QueueDraw(pos, b, cell->variants >> 4, SIDE_TOP, 86, false, colors);
            else if (cell->flags & CELL_MARK)
                render.AddDrawCallback(86, new GrassDrawer(world.scroll, front, at, cell->variants >> 4), white);
        }
    }
}

}  // namespace bordercontract
