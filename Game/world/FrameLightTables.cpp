#include "world/FrameLightTables.h"

#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "objects/DynamicEntity.h"
#include "world/DynamicLighting.h"
#include "world/StaticLights.h"
#include "world/World.h"
#include "world/water/Water.h"

bool FrameLightTablesOff = false;

namespace {

enum : uint8_t { kWalkOn = 0, kOpen = 1, kStop = 2 };

// The neighbours in the order FindOpenNeighbour visits them.
constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// Subtrees whose squares, widened by their margin and this many cells, miss
// the drawn range are not visited: a child's square may reach half a cell
// past its parent's on each level.
constexpr float kSubtreeSlack = 16.0f;

// Pixels added to a glowing object's reach when binning it: far more than
// the rounding of positions below the far limit.
constexpr float kGlowSlack = 4.0f;

int FloorDiv(float v, float b) { return static_cast<int>(std::floor(v / b)); }

FrameLightTables& Storage() {
    // Keeps its room between frames.
    static FrameLightTables tables;
    return tables;
}

}  // namespace

void FrameLightTables::Build(World& world, int x0, int y0, int x1, int y1) {
    bx0_ = x0 - 1;
    by0_ = y0 - 1;
    bx1_ = x1 + 1;
    by1_ = y1 + 1;
    BuildOpen(world, x0, y0, x1, y1);
    BuildLeaves(world);
    BuildGlow(world);
}

void FrameLightTables::BuildOpen(World& world, int x0, int y0, int x1, int y1) {
    // A sky query reads the open neighbours of its cell, of the three cells
    // above it and of the cells beside it.
    ox0_ = x0 - 1;
    ox1_ = x1 + 1;
    oy0_ = y0 - 3;
    oy1_ = y1;
    // The walk asks the water only when it exists; making it here would
    // happen where the walk may not.
    const Water* water = Water::PeekInstance();
    openValid_ = water != nullptr && world.width > 0 && world.height > 0;
    if (!openValid_) return;
    const int sx0 = ox0_ - 1, sy0 = oy0_ - 1, sx1 = ox1_ + 1, sy1 = oy1_ + 1;
    const int sw = sx1 - sx0 + 1;
    status_.resize(static_cast<size_t>(sw) * static_cast<size_t>(sy1 - sy0 + 1));
    const int coarseCount = world.CoarseCount();
    const size_t typeCount = world.blockTypes.size();
    for (int y = sy0; y <= sy1; ++y) {
        uint8_t* out = status_.data() + static_cast<size_t>(y - sy0) * static_cast<size_t>(sw);
        const bool deep = y > world.horizonRow + 10;
        for (int x = sx0; x <= sx1; ++x, ++out) {
            // The walk's tests, all plain reads, the cheapest first: a back
            // wall or a solid front decides without asking the water.
            const WorldCell* cell = world.CellAt(x, y);
            if (!cell) {
                *out = kStop;
                continue;
            }
            if (deep) {
                const int k = ((y / 2) * world.width) / 2 + x / 2;
                if (k >= 0 && k < coarseCount && !world.coarseCells[static_cast<size_t>(k)].open) {
                    *out = kStop;
                    continue;
                }
            }
            uint8_t status = kWalkOn;
            if (cell->bg < 0) {
                const BlockType* front = cell->fg >= 0 && static_cast<size_t>(cell->fg) < typeCount
                                             ? world.blockTypes[static_cast<size_t>(cell->fg)]
                                             : nullptr;
                if ((!front || front->through) && water->PrismLevelAt(vec2<int>(x, y)) < 5) status = kOpen;
            }
            *out = status;
        }
    }
    const int ow = ox1_ - ox0_ + 1;
    open_.resize(static_cast<size_t>(ow) * static_cast<size_t>(oy1_ - oy0_ + 1));
    for (int y = oy0_; y <= oy1_; ++y) {
        // The three status rows around the cell, each starting at its left neighbour.
        const uint8_t* rows[3];
        for (int k = 0; k < 3; ++k)
            rows[k] = status_.data() + static_cast<size_t>(y - 1 + k - sy0) * static_cast<size_t>(sw) +
                      static_cast<size_t>(ox0_ - 1 - sx0);
        uint8_t* out = open_.data() + static_cast<size_t>(y - oy0_) * static_cast<size_t>(ow);
        for (int i = 0; i < ow; ++i) {
            // Not found: the walk ends on the last neighbour.
            uint8_t answer = 7;
            for (uint8_t k = 0; k < 8; ++k) {
                const uint8_t status = rows[kDy[k] + 1][i + 1 + kDx[k]];
                if (status == kWalkOn) continue;
                answer = status == kOpen ? static_cast<uint8_t>(8 | k) : k;
                break;
            }
            out[i] = answer;
        }
    }
}

void FrameLightTables::BuildLeaves(World& world) {
    leaves_.clear();
    paths_.clear();
    leafBins_.clear();
    QuadTreeNode* root = world.staticLights.FreshRoot();
    root_ = root;
    const size_t bins = static_cast<size_t>(bx1_ - bx0_ + 1) * static_cast<size_t>(by1_ - by0_ + 1);
    leafStart_.assign(bins + 1, 0);
    if (!root_) return;
    // Depth first, children in order: the leaves in the order a walk meets them.
    std::vector<QuadTreeNode*>& path = path_;
    path.clear();
    auto visit = [&](auto&& self, QuadTreeNode* node) -> void {
        if (!node) return;
        const float m = static_cast<float>(node->margin) + kSubtreeSlack;
        if (node->x2 + m < static_cast<float>(bx0_) || node->x1 - m > static_cast<float>(bx1_ + 1) ||
            node->y2 + m < static_cast<float>(by0_) || node->y1 - m > static_cast<float>(by1_ + 1))
            return;
        path.push_back(node);
        if (node->leaf) {
            const uint32_t begin = static_cast<uint32_t>(paths_.size());
            paths_.insert(paths_.end(), path.begin(), path.end());
            leaves_.push_back(Leaf{node, begin, static_cast<uint32_t>(paths_.size())});
        } else {
            for (QuadTreeNode* child : node->children) self(self, child);
        }
        path.pop_back();
    };
    visit(visit, root);
    // The cells a leaf's square, widened by its margin, may reach.
    auto span = [this](const QuadTreeNode* node, int& lx, int& ly, int& hx, int& hy) {
        const float m = static_cast<float>(node->margin);
        lx = std::max(static_cast<int>(std::floor(node->x1 - m)) - 1, bx0_);
        hx = std::min(static_cast<int>(std::floor(node->x2 + m)) + 1, bx1_);
        ly = std::max(static_cast<int>(std::floor(node->y1 - m)) - 1, by0_);
        hy = std::min(static_cast<int>(std::floor(node->y2 + m)) + 1, by1_);
    };
    for (const Leaf& leaf : leaves_) {
        int lx, ly, hx, hy;
        span(leaf.node, lx, ly, hx, hy);
        for (int y = ly; y <= hy; ++y)
            for (int x = lx; x <= hx; ++x) ++leafStart_[Bin(x, y) + 1];
    }
    for (size_t i = 1; i <= bins; ++i) leafStart_[i] += leafStart_[i - 1];
    leafBins_.resize(leafStart_[bins]);
    scratch_.assign(leafStart_.begin(), leafStart_.end() - 1);
    for (const Leaf& leaf : leaves_) {
        int lx, ly, hx, hy;
        span(leaf.node, lx, ly, hx, hy);
        // The cells no node above the leaf can prune at any of their points,
        // a cell wide inside the widened squares: there the path is not tested.
        float sx0 = -1.0e9f, sy0 = -1.0e9f, sx1 = 1.0e9f, sy1 = 1.0e9f;
        for (uint32_t k = leaf.pathBegin; k + 1 < leaf.pathEnd; ++k) {
            const QuadTreeNode* node = paths_[k];
            const float m = static_cast<float>(node->margin);
            sx0 = std::max(sx0, node->x1 - m + 1.0f);
            sx1 = std::min(sx1, node->x2 + m - 2.0f);
            sy0 = std::max(sy0, node->y1 - m + 1.0f);
            sy1 = std::min(sy1, node->y2 + m - 2.0f);
        }
        const Leaf sure{leaf.node, leaf.pathEnd - 1, leaf.pathEnd};
        for (int y = ly; y <= hy; ++y)
            for (int x = lx; x <= hx; ++x) {
                const float fx = static_cast<float>(x);
                const float fy = static_cast<float>(y);
                const bool inside = fx >= sx0 && fx <= sx1 && fy >= sy0 && fy <= sy1;
                leafBins_[scratch_[Bin(x, y)]++] = inside ? sure : leaf;
            }
    }
}

void FrameLightTables::BuildGlow(World& world) {
    glowBins_.clear();
    const size_t bins = static_cast<size_t>(bx1_ - bx0_ + 1) * static_cast<size_t>(by1_ - by0_ + 1);
    glowStart_.assign(bins + 1, 0);
    // A list due for a rebuild is left to the first query that makes it:
    // rebuilt here it could miss a glow switched on later in the frame.
    glowValid_ = !GlowListDirty && world.blockSize > 0;
    if (!glowValid_) return;
    const std::vector<DynamicEntity*>& glowing = DynamicLighting::GlowingObjects();
    glowGeneration_ = DynamicLighting::GlowGeneration();
    const float b = static_cast<float>(world.blockSize);
    const float reach = static_cast<float>(4 * world.blockSize);
    for (const DynamicEntity* object : glowing) {
        const float x = object->position.x;
        const float y = object->position.y;
        if (!(std::fabs(x) < kFarPixels && std::fabs(y) < kFarPixels)) glowValid_ = false;
    }
    if (!glowValid_) return;
    // The cells within reach, widened by a few pixels for rounding.
    const float wide = reach + kGlowSlack;
    auto span = [&](const DynamicEntity* object, int& lx, int& ly, int& hx, int& hy) {
        lx = std::max(FloorDiv(object->position.x - wide, b), bx0_);
        hx = std::min(FloorDiv(object->position.x + wide, b), bx1_);
        ly = std::max(FloorDiv(object->position.y - wide, b), by0_);
        hy = std::min(FloorDiv(object->position.y + wide, b), by1_);
    };
    for (const DynamicEntity* object : glowing) {
        int lx, ly, hx, hy;
        span(object, lx, ly, hx, hy);
        for (int y = ly; y <= hy; ++y)
            for (int x = lx; x <= hx; ++x) ++glowStart_[Bin(x, y) + 1];
    }
    for (size_t i = 1; i <= bins; ++i) glowStart_[i] += glowStart_[i - 1];
    glowBins_.resize(glowStart_[bins]);
    scratch_.assign(glowStart_.begin(), glowStart_.end() - 1);
    for (DynamicEntity* object : glowing) {
        int lx, ly, hx, hy;
        span(object, lx, ly, hx, hy);
        for (int y = ly; y <= hy; ++y)
            for (int x = lx; x <= hx; ++x) glowBins_[scratch_[Bin(x, y)]++] = object;
    }
}

FrameLightScope::FrameLightScope(World& world, int x0, int y0, int x1, int y1) {
    if (FrameLightTablesOff || FrameLightTables::active_ || x1 < x0 || y1 < y0) return;
    FrameLightTables& tables = Storage();
    tables.Build(world, x0, y0, x1, y1);
    FrameLightTables::active_ = &tables;
    FrameLightTables::world_ = &world;
    owner_ = true;
}

FrameLightScope::~FrameLightScope() {
    if (!owner_) return;
    FrameLightTables::active_ = nullptr;
    FrameLightTables::world_ = nullptr;
}
