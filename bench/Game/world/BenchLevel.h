// The 500 × 500 levels of the world benchmarks, each the current World
// seen through a 1920 × 1080 screen of the headless engine. The ground:
// sky over a surface at row 60, eight rows of earth, rock below with 60
// caves of 14 × 6 cells (a lava cell on each floor), unrevealed below row
// 80; the caves may have back walls and water in their two bottom rows.
// The water level has no ground: every cell open and full of water.
#pragma once

#include "FullHdScreen.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/media/iqMPImage.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace benchlevel {

constexpr int kSize = 500;
constexpr int kSurface = 60;

inline BlockType* AddType(World& world, const char* name, int layer, bool through) {
    BlockType* type = new BlockType();
    type->index = static_cast<int32_t>(world.blockTypes.size());
    type->name = HashStringBase<32>(name);
    type->drawLayer = layer;
    type->through = through;
    world.blockTypes.push_back(type);
    return type;
}

struct GroundOptions {
    bool caveWalls = false;
    bool caveWater = false;
};

// The World, its screen and its view; the shared singletons go with it.
struct Screen {
    explicit Screen(const char* name) : screen(name) {}
    ~Screen() {
        // A light's first query reveals the cells around it, which makes the
        // board that is told of them: it points into this world.
        AIManager::ClearInstance();
        Render::ClearInstance();
        Sounds::ClearInstance();
        Water::ClearInstance();
        CurrentWorld = nullptr;
        world.Reset();
        Frustum::ClearInstance();
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The ground level with earth, rock, wall and lava types; nothing
    // without an engine.
    void BuildGround(const GroundOptions& options) {
        if (!screen.Ready()) return;
        MakeWorld();
        const int earth = AddType(*world, "earth", DRAW_LAYER_NORMAL, false)->index;
        const int rock = AddType(*world, "rock", DRAW_LAYER_NORMAL, false)->index;
        const int wall = AddType(*world, "wall", DRAW_LAYER_BACK, false)->index;
        world->lavaType = AddType(*world, "lava", DRAW_LAYER_FRONT, true)->index;
        world->InitGrid(kSize, kSize);
        world->horizonRow = kSurface;
        SeedRandom(2024u);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.flags = y < kSurface + 20 ? 0 : CELL_UNREVEALED;
                cell.variants = static_cast<uint8_t>(RandomBelow(256));
                if (y >= kSurface) cell.fg = static_cast<int16_t>(y < kSurface + 8 ? earth : rock);
            }
        for (int cave = 0; cave < 60; ++cave) {
            const int cx = RandomRange(5, kSize - 20);
            const int cy = RandomRange(kSurface + 5, kSize - 10);
            for (int y = cy; y < cy + 6; ++y)
                for (int x = cx; x < cx + 14; ++x) {
                    WorldCell& cell = *world->CellAt(x, y);
                    cell.fg = -1;
                    cell.flags = 0;
                    if (options.caveWalls) cell.bg = static_cast<int16_t>(wall);
                    if (options.caveWater) cell.water = y >= cy + 4 ? 0x1f : 0;
                }
            world->CellAt(cx + 3, cy + 5)->fg = static_cast<int16_t>(world->lavaType);
        }
    }
    // Every cell open and full of water, the water type with its eleven
    // pictures; nothing without an engine.
    void BuildWater() {
        if (!screen.Ready()) return;
        MakeWorld();
        BlockType* type = AddType(*world, "water", DRAW_LAYER_NORMAL, false);
        for (int n = 0; n < 11; ++n) {
            BlockLayer layer;
            layer.images.push_back(Ref<iqMPImage>(new iqMPImage("water" + std::to_string(n))));
            layer.firstImage = layer.images[0].Get();
            type->layers.push_back(std::move(layer));
        }
        Water::Instance()->waterBlock = type->index;
        world->InitGrid(kSize, kSize);
        world->horizonRow = kSize - 1;
        for (WorldCell& cell : world->cells) {
            cell.flags = 0;
            cell.water = 0x9f;
        }
    }
    // The view with its top-left at the cell (x, y), at the zoom.
    void View(float zoom, int x, int y) {
        Scale::Instance()->factors[0] = zoom;
        Scale::Instance()->index = 0;
        world->scroll = vec2<float>(static_cast<float>(-x * world->blockSize), static_cast<float>(-y * world->blockSize));
        world->UpdateViewport();
    }

    FullHdScreen screen;
    Ref<World> world;

private:
    void MakeWorld() {
        world = new World();
        CurrentWorld = world.Get();
    }
};

}  // namespace benchlevel
