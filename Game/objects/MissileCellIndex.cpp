/*
 * Sorts the flying missiles into grid cells and answers which of them may touch a box. Each cell
 * heads a chain through one common entry array, and entries name missiles by their position in the
 * missile list. Collect rebuilds everything when the movement counter, the world, its size or the
 * list length has changed, then walks the chains of the box's cells. The working buffers belong to
 * the one shared index, so calls must not overlap.
 */
#include "objects/MissileCellIndex.h"

#include <algorithm>
#include <cmath>

#include "creatures/IEnemyBase.h"
#include "objects/MissileWeapon.h"
#include "world/World.h"

MissileCellIndex& MissileCellIndex::Shared() {
    static MissileCellIndex index;
    return index;
}

namespace {

// Rounds down, then pulls positions off the grid to the border cell: with blocks of 40 and 10
// cells, pixel 95 gives 2, -5 gives 0 and 450 gives 9. Boxes asked about are clamped the same way,
// so they still meet missiles outside. The count must be at least 1.
int CellOf(float pixel, int blockSize, int count) {
    const int c = static_cast<int>(std::floor(pixel / static_cast<float>(blockSize)));
    return std::clamp(c, 0, count - 1);
}

}  // namespace

void MissileCellIndex::File(int cellIndex, int32_t missile) {
    // Missiles are filed one after another, so comparing with the last one is enough to catch the
    // overlapping pieces of one path.
    if (lastFiled_[static_cast<size_t>(cellIndex)] == missile) return;
    int32_t& head = heads_[static_cast<size_t>(cellIndex)];
    if (head < 0) touched_.push_back(cellIndex);
    lastFiled_[static_cast<size_t>(cellIndex)] = missile;
    // The new entry goes to the front: with 7 entries stored and a head of 3, it links to 3 and
    // the head becomes 7.
    entries_.push_back({missile, head});
    head = static_cast<int32_t>(entries_.size()) - 1;
}

void MissileCellIndex::Rebuild(const World& world) {
    const size_t cells = static_cast<size_t>(world.width) * static_cast<size_t>(world.height);
    if (&world != world_ || world.width != width_ || world.height != height_ || heads_.size() != cells) {
        world_ = &world;
        width_ = world.width;
        height_ = world.height;
        heads_.assign(cells, -1);
        lastFiled_.assign(cells, -1);
        touched_.clear();
    }
    blockSize_ = std::max(world.blockSize, 1);
    // Only cells used last time are reset, which saves clearing the whole grid on each rebuild.
    for (int32_t cell : touched_) {
        heads_[static_cast<size_t>(cell)] = -1;
        lastFiled_[static_cast<size_t>(cell)] = -1;
    }
    touched_.clear();
    entries_.clear();
    missiles_.clear();
    builtAt_ = MissileWeapon::Moves();
    if (cells == 0) return;

    const auto& list = MissileWeapon::GetCacheList();
    missiles_.reserve(list.size());
    const float b = static_cast<float>(blockSize_);
    for (size_t i = 0; i < list.size(); ++i) {
        MissileWeapon* missile = static_cast<MissileWeapon*>(list[i]);
        // Added before the flight test, so positions here equal those in the missile list and
        // Collect can compare the two sizes.
        missiles_.push_back(missile);
        // Only a missile in flight can hit; one that lands later is launched
        // again, which rebuilds the index.
        if (missile->claimed != MissileWeapon::CLAIMED_FLYING || missile->resting) continue;
        // Before its first step it stands where it is.
        const vec2<float> from = missile->previousPosition.IsZero() ? missile->position : missile->previousPosition;
        const vec2<float> to = missile->position;
        const vec2<float> half(missile->bounds.size.x * 0.5f, missile->bounds.size.y * 0.5f);
        const float length = std::max(std::fabs(to.x - from.x), std::fabs(to.y - from.y));
        if (!std::isfinite(length)) continue;
        // Pieces of at most a cell, each filed under the cells of its box:
        // a long step stays a thin band of cells.
        const int pieces = std::clamp(static_cast<int>(std::ceil(length / b)), 1, width_ + height_);
        // With cells of 40, a diagonal step from (0, 0) to (100, 100) makes 3 pieces; with a
        // 5-pixel box they cover 7 cells, where one box around the whole step would cover 9.
        for (int p = 0; p < pieces; ++p) {
            const float t0 = static_cast<float>(p) / static_cast<float>(pieces);
            const float t1 = static_cast<float>(p + 1) / static_cast<float>(pieces);
            const vec2<float> a(from.x + (to.x - from.x) * t0, from.y + (to.y - from.y) * t0);
            const vec2<float> c(from.x + (to.x - from.x) * t1, from.y + (to.y - from.y) * t1);
            const int x0 = CellOf(std::min(a.x, c.x) - half.x, blockSize_, width_);
            const int x1 = CellOf(std::max(a.x, c.x) + half.x, blockSize_, width_);
            const int y0 = CellOf(std::min(a.y, c.y) - half.y, blockSize_, height_);
            const int y1 = CellOf(std::max(a.y, c.y) + half.y, blockSize_, height_);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) File(y * width_ + x, static_cast<int32_t>(i));
        }
    }
}

void MissileCellIndex::Collect(const World& world, const BBox& box, std::vector<MissileWeapon*>& out) {
    out.clear();
    if (MissileWeapon::GetCacheList().empty()) return;
    if (&world != world_ || builtAt_ != MissileWeapon::Moves() || world.width != width_ || world.height != height_ ||
        missiles_.size() != MissileWeapon::GetCacheList().size())
        Rebuild(world);
    // CellOf cannot clamp to an empty grid.
    if (width_ <= 0 || height_ <= 0) return;
    if (!std::isfinite(box.min.x) || !std::isfinite(box.min.y) || !std::isfinite(box.max.x) ||
        !std::isfinite(box.max.y))
        return;
    const int x0 = CellOf(box.min.x, blockSize_, width_);
    const int x1 = CellOf(box.max.x, blockSize_, width_);
    const int y0 = CellOf(box.min.y, blockSize_, height_);
    const int y1 = CellOf(box.max.y, blockSize_, height_);
    // The marks are all zero between calls, because the last loop clears those it finds set; a new
    // array is needed only when the number of missiles changes.
    if (seen_.size() != missiles_.size()) seen_.assign(missiles_.size(), 0);
    found_.clear();
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (int32_t e = heads_[static_cast<size_t>(y * width_ + x)]; e >= 0;
                 e = entries_[static_cast<size_t>(e)].next) {
                const int32_t m = entries_[static_cast<size_t>(e)].missile;
                if (seen_[static_cast<size_t>(m)]) continue;
                seen_[static_cast<size_t>(m)] = 1;
                found_.push_back(m);
            }
    // Chains run newest first and cell by cell, so sorting the positions is what restores list
    // order.
    std::sort(found_.begin(), found_.end());
    for (int32_t m : found_) {
        seen_[static_cast<size_t>(m)] = 0;
        // A missile spent since the last rebuild can still be handed out; MissileWeapon::Judge
        // passes over it because it is no longer flying.
        out.push_back(missiles_[static_cast<size_t>(m)]);
    }
}
