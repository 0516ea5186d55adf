// The records of the World's grid: the 12-byte cell, the coarse record kept
// per 2 × 2 cells, the cell flags and the table of neighbour shapes.
#pragma once

#include <cstdint>

// One cell of the grid, row-major, cell (x, y) at x + y × width.
struct WorldCell {
    // Block type indices, -1 none.
    int16_t fg = -1;
    int16_t bg = -1;
    uint16_t flags = 0;
    // Water sub-level bits, owned by the water simulation.
    uint8_t water = 0;
    // 0x04, 0x08, 0x10 task marks; the top three bits a plant's growth stage.
    uint8_t extra = 0;
    // Neighbour shape 0..45, 255 when no neighbour counts.
    uint8_t shape = 255;
    // High nibble the foreground variant, low nibble the background one.
    uint8_t variants = 0;
    // Low three bits: the player who last changed the cell.
    uint8_t owner = 0;
    uint8_t pad = 0;
};
static_assert(sizeof(WorldCell) == 12, "the grid is 12 bytes a cell");

enum CellFlag : uint16_t {
    CELL_TASKED = 0x0001,
    CELL_UNREVEALED = 0x0002,
    CELL_ORDER = 0x0004,
    CELL_BUILT = 0x0008,
    // Grass has grown on the cell.
    CELL_MARK = 0x0010,
    CELL_SELECTED = 0x0020,
    // A door is open, a switch or lamp on.
    CELL_OPEN = 0x0040,
    CELL_FIXED_ORIENTATION = 0x0080,
    CELL_GEN_MARK = 0x0100,
    CELL_SNOW_SURFACE = 0x0200,
    CELL_MIRRORED = 0x0400,
    CELL_GEN_EMPTIED = 0x0800,
    CELL_GEN_EMPTIED_ALT = 0x1000,
    CELL_GEN_CLEARED = 0x2000,
};

// Task marks of WorldCell::extra, cleared with CELL_SELECTED.
inline constexpr uint8_t CELL_EXTRA_TASK_MARKS = 0x1c;

// One record per 2 × 2 cells.
struct CoarseCell {
    // Cave background id of an underground layer, -1 none.
    int16_t background = -1;
    // 0xAARRGGBB, the sky light of the area.
    uint32_t lightColor = 0;
    // 1: the area shows the sky or its light colour; 0: enclosed underground.
    uint8_t open = 1;
};

// Neighbour bits of a shape mask.
enum NeighbourBit : uint8_t {
    NEIGHBOUR_UPPER_LEFT = 1,
    NEIGHBOUR_UP = 2,
    NEIGHBOUR_UPPER_RIGHT = 4,
    NEIGHBOUR_LEFT = 8,
    NEIGHBOUR_RIGHT = 16,
    NEIGHBOUR_LOWER_LEFT = 32,
    NEIGHBOUR_DOWN = 64,
    NEIGHBOUR_LOWER_RIGHT = 128,
};

struct CellShape {
    uint8_t required;
    uint8_t allowed;
    // Edge image row, quarter turns (drawn at 270° a turn), corner bits.
    uint8_t row;
    uint8_t turns;
    uint8_t corners;
};

inline constexpr int SHAPE_COUNT = 46;
extern const CellShape kCellShapes[SHAPE_COUNT];

// The first shape whose masks fit; 255 for an empty mask, 0 when none fits.
uint8_t ShapeForMask(uint8_t mask);

// The neighbour bits of the cell at the grid index whose neighbours answer
// isHigh (index -> bool): the eight around it in the order of NeighbourBit,
// by index offsets, so a cell at a side edge reads the next row's far end.
// Neighbours outside 0 .. count - 1 are low.
template <class IsHigh>
uint8_t NeighbourMaskOf(int index, int width, int count, IsHigh isHigh) {
    const int offsets[8] = {-width - 1, -width, -width + 1, -1, 1, width - 1, width, width + 1};
    uint8_t mask = 0;
    if (index > width && index + width + 1 < count) {
        for (int k = 0; k < 8; ++k)
            if (isHigh(index + offsets[k])) mask = static_cast<uint8_t>(mask | 1u << k);
        return mask;
    }
    for (int k = 0; k < 8; ++k) {
        const int near = index + offsets[k];
        if (near >= 0 && near < count && isHigh(near)) mask = static_cast<uint8_t>(mask | 1u << k);
    }
    return mask;
}
