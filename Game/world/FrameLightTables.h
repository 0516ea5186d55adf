// The answers a drawing pass needs from the light queries of the cells it
// draws, gathered once per pass: the open neighbour of each cell, the leaves
// of the static light tree and the glowing objects that may reach each cell.
// The queries read them while the pass runs; outside its cells, or once the
// pass ends, they walk the grid, the tree and the objects as always. The
// tables only narrow what a query visits, never what it answers.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class DynamicEntity;
class World;
struct QuadTreeNode;

// Set only by tests: the passes build no tables and every query walks.
extern bool FrameLightTablesOff;

class FrameLightTables {
public:
    // The tables of the pass running over the world; null when none runs.
    static const FrameLightTables* For(const World& world) { return active_ && world_ == &world ? active_ : nullptr; }
    // The cell holding a world pixel; false for a point far outside any grid.
    static bool CellOf(const float point[2], int blockSize, int& cx, int& cy) {
        if (blockSize <= 0 || !(std::fabs(point[0]) < kFarPixels && std::fabs(point[1]) < kFarPixels)) return false;
        const float b = static_cast<float>(blockSize);
        cx = FloorToInt(point[0] / b);
        cy = FloorToInt(point[1] / b);
        return true;
    }
    // static_cast<int>(std::floor(v)) for |v| below the far limit, without
    // the library call: truncation, one down for a negative fraction.
    static int FloorToInt(float v) {
        const int t = static_cast<int>(v);
        return static_cast<float>(t) > v ? t - 1 : t;
    }

    // Over the cells x0..x1, y0..y1 (a pass's drawn range).
    void Build(World& world, int x0, int y0, int x1, int y1);

    // FindOpenNeighbour of the cell: false when the cell is not covered.
    bool OpenNeighbour(int qx, int qy, bool& found, int& ox, int& oy) const {
        if (!openValid_ || qx < ox0_ || qx > ox1_ || qy < oy0_ || qy > oy1_) return false;
        const uint8_t answer = open_[static_cast<size_t>(qy - oy0_) * static_cast<size_t>(ox1_ - ox0_ + 1) +
                                     static_cast<size_t>(qx - ox0_)];
        // The walk's neighbour order: the row above, the two beside, the row below.
        static constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        static constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        found = (answer & 8) != 0;
        ox = qx + kDx[answer & 7];
        oy = qy + kDy[answer & 7];
        return true;
    }
    // The tree's leaves that may reach points of the cell, in tree order,
    // each followed by its path from the root; false when not covered.
    struct Leaf {
        QuadTreeNode* node;
        // Path from the root to the node, in paths_; in a cell where no
        // node above can prune, the node alone.
        uint32_t pathBegin, pathEnd;
    };
    bool LeavesAt(int cx, int cy, const QuadTreeNode* root, const Leaf*& begin, const Leaf*& end) const {
        if (root != root_ || !Covers(cx, cy)) return false;
        const size_t bin = Bin(cx, cy);
        begin = leafBins_.data() + leafStart_[bin];
        end = leafBins_.data() + leafStart_[bin + 1];
        return true;
    }
    QuadTreeNode* const* Path(const Leaf& leaf) const { return paths_.data() + leaf.pathBegin; }
    // The glowing objects that may reach points of the cell, in list order;
    // false when not covered or the list was rebuilt since (generation is
    // the list's build count now).
    bool GlowAt(int cx, int cy, uint32_t generation, DynamicEntity* const*& begin, DynamicEntity* const*& end) const {
        if (!glowValid_ || glowGeneration_ != generation || !Covers(cx, cy)) return false;
        const size_t bin = Bin(cx, cy);
        begin = glowBins_.data() + glowStart_[bin];
        end = glowBins_.data() + glowStart_[bin + 1];
        return true;
    }

private:
    // Beyond this a position is not binned: below it a float pixel
    // position is exact to a quarter pixel.
    static constexpr float kFarPixels = 4.0e6f;
    friend class FrameLightScope;
    static inline const FrameLightTables* active_ = nullptr;
    static inline const World* world_ = nullptr;

    bool Covers(int cx, int cy) const { return cx >= bx0_ && cx <= bx1_ && cy >= by0_ && cy <= by1_; }
    size_t Bin(int cx, int cy) const {
        return static_cast<size_t>(cy - by0_) * static_cast<size_t>(bx1_ - bx0_ + 1) + static_cast<size_t>(cx - bx0_);
    }
    void BuildOpen(World& world, int x0, int y0, int x1, int y1);
    void BuildLeaves(World& world);
    void BuildGlow(World& world);

    // Open neighbours over ox0_..ox1_, oy0_..oy1_: bit 3 found, bits 0-2
    // the neighbour in the walk's order.
    bool openValid_ = false;
    int ox0_ = 0, oy0_ = 0, ox1_ = -1, oy1_ = -1;
    std::vector<uint8_t> open_;
    std::vector<uint8_t> status_;

    // Per-cell bins over bx0_..bx1_, by0_..by1_.
    int bx0_ = 0, by0_ = 0, bx1_ = -1, by1_ = -1;
    const QuadTreeNode* root_ = nullptr;
    std::vector<Leaf> leaves_;
    std::vector<QuadTreeNode*> paths_;
    std::vector<uint32_t> leafStart_;
    std::vector<Leaf> leafBins_;
    bool glowValid_ = false;
    uint32_t glowGeneration_ = 0;
    std::vector<uint32_t> glowStart_;
    std::vector<DynamicEntity*> glowBins_;
    std::vector<uint32_t> scratch_;
    std::vector<QuadTreeNode*> path_;
};

// While alive, the world's light queries read tables over the cells
// x0..x1, y0..y1; a pass inside another keeps the outer tables.
class FrameLightScope {
public:
    FrameLightScope(World& world, int x0, int y0, int x1, int y1);
    ~FrameLightScope();
    FrameLightScope(const FrameLightScope&) = delete;
    FrameLightScope& operator=(const FrameLightScope&) = delete;

private:
    bool owner_ = false;
};
