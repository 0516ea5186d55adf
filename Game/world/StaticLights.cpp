/*
 * Indexes light records in a quad tree and sums their light at a pixel or at the corners of a
 * cell. Build hands each child only the records inside its parent, leaves keep record indices, and
 * margins travel upwards so that Pruned can drop whole subtrees. A query walks the tree or the
 * leaf lists of FrameLightTables, and Evaluate decides whether a light counts and how strongly.
 * LightAt flushes a stale tree itself; AddLightsAt, AddCornerLights and NearestLight trust the
 * node they are given, so it must come from a fresh tree.
 */
#include "world/StaticLights.h"

#include <algorithm>
#include <cmath>

#include "world/FrameLightTables.h"
#include "world/World.h"

QuadTree::~QuadTree() { FreeNode(root); }

void QuadTree::Init(float size, std::vector<StaticLight>* records_) {
    records = records_;
    FreeNode(root);
    root = nullptr;
    minLeafSize = 10;
    std::vector<int> all;
    if (records) {
        all.reserve(records->size());
        for (size_t i = 0; i < records->size(); ++i) all.push_back(static_cast<int>(i));
    }
    root = Build(0.0f, 0.0f, size, size, all);
}

// Starts from all records, so the square need not belong to the current tree. The result is not
// attached to root; the caller has to free it.
QuadTreeNode* QuadTree::Subdivide(float x1, float y1, float x2, float y2) {
    std::vector<int> all;
    if (records)
        for (size_t i = 0; i < records->size(); ++i) all.push_back(static_cast<int>(i));
    return Build(x1, y1, x2, y2, all);
}

QuadTreeNode* QuadTree::Build(float x1, float y1, float x2, float y2, const std::vector<int>& candidates) {
    // The same tree as testing every record at every leaf: a record outside
    // a node's square lies outside every child's.
    std::vector<int> inside;
    inside.reserve(candidates.size());
    if (records)
        for (int i : candidates) {
            const StaticLight& light = (*records)[static_cast<size_t>(i)];
            const float x = static_cast<float>(light.x);
            const float y = static_cast<float>(light.y);
            if (x1 <= x && x <= x2 && y1 <= y && y <= y2) inside.push_back(i);
        }
    // A square without records gets no node, so walkers must expect null children.
    if (inside.empty()) return nullptr;
    QuadTreeNode* node = new QuadTreeNode();
    node->x1 = x1;
    node->y1 = y1;
    node->x2 = x2;
    node->y2 = y2;
    node->centreX = x1 + (x2 - x1) * 0.5f;
    node->centreY = y1 + (y2 - y1) * 0.5f;
    // The side is truncated before the test: from 100 the sides go 50, 25, 12.5 and 6.25, and only
    // the last is a leaf, since 12 still exceeds 10.
    if (minLeafSize < static_cast<int>(x2 - x1)) {
        // The tree is square: the x extent serves both axes. Siblings share
        // their border line.
        const float h = (x2 - x1) * 0.5f;
        // Rounding the offset keeps whole cells covered when the half is a fraction: a side of 25
        // gives children from 0 to 12.5 and from 13 to 25.5, so cells 12 and 13 each find a place.
        const float m = std::floor(h + 0.5f);
        const float offsets[4][2] = {{0.0f, 0.0f}, {m, 0.0f}, {0.0f, m}, {m, m}};
        bool any = false;
        for (int k = 0; k < 4; ++k) {
            const float cx = x1 + offsets[k][0];
            const float cy = y1 + offsets[k][1];
            node->children[k] = Build(cx, cy, cx + h, cy + h, inside);
            if (node->children[k]) {
                any = true;
                // A parent takes the largest margin below it; with a smaller one, pruning the
                // parent would hide a leaf whose lights still reach the point.
                node->margin = std::max(node->margin, node->children[k]->margin);
            }
        }
        // Leaves may refuse their records, so a node can end up childless even though records lie
        // inside it.
        if (!any) {
            FreeNode(node);
            return nullptr;
        }
        return node;
    }
    node->leaf = 1;
    // Points at a local vector, so it is valid only during FillLeaf and is cleared right after.
    candidates_ = &inside;
    const bool kept = FillLeaf(node);
    candidates_ = nullptr;
    if (!kept) {
        FreeNode(node);
        return nullptr;
    }
    return node;
}

// Frees the whole subtree but cannot clear the caller's pointer, which is why Init nulls root
// itself.
void QuadTree::FreeNode(QuadTreeNode* node) {
    if (!node) return;
    for (QuadTreeNode*& child : node->children) {
        FreeNode(child);
        child = nullptr;
    }
    delete node;
}

// The base keeps nothing, so a plain QuadTree ends with a null root whatever its records.
bool QuadTree::FillLeaf(QuadTreeNode*) { return false; }

// The margin depends on record order: radii 10 and then 6 give 6 and then 7, while 6 and then 10
// give 4 and then 6.
bool StaticLightsTree::FillLeaf(QuadTreeNode* node) {
    if (!records || !candidates_) return false;
    for (int i : *candidates_) {
        const StaticLight& light = (*records)[static_cast<size_t>(i)];
        const float x = static_cast<float>(light.x);
        const float y = static_cast<float>(light.y);
        if (node->x1 <= x && x <= node->x2 && node->y1 <= y && y <= node->y2) {
            node->records.push_back(i);
            // Grows by one with every light: the reach is kept as defined.
            node->margin = std::max(node->margin, light.radius / 2) + 1;
        }
    }
    return !node->records.empty();
}

// Init frees every old node, so a node pointer taken before a rebuild must not be used after it.
void StaticLightsTree::Flush() {
    if (stale && world) world->RebuildStaticLights();
}

bool StaticLightsTree::Evaluate(StaticLight& light, float& strength, float& reach2) {
    if (!world) return false;
    // The flag is read on every check: an earlier check may have revealed the cell.
    const WorldCell* cell = world->CellAt(light.x, light.y);
    // A light without a cell is not held back; only an existing cell with the flag set is.
    if (cell && (cell->flags & CELL_UNREVEALED)) return false;
    if (!light.seen) {
        // Marked before RevealCell, so the reveal happens once per light. Lava and peer lights
        // take the mark but reveal nothing.
        light.seen = 1;
        if (light.kind != STATIC_LIGHT_LAVA && light.kind != STATIC_LIGHT_PEER)
            world->RevealCell(vec2<int>(light.x, light.y), static_cast<int8_t>(light.radius));
    }
    // A window shines with the level's dark or day light, depending on whether it lies below the
    // horizon; other lights use their own intensity.
    if (light.kind == STATIC_LIGHT_WINDOW)
        strength = static_cast<float>(light.y > world->horizonRow ? world->darkLevel : world->dayLight);
    else
        strength = light.intensity * 200.0f;
    const int b = world->blockSize;
    // Squared pixels, to compare with squared distances without a root: radius 5 and blocks of 20
    // give 10000, a reach of 100 pixels.
    reach2 = static_cast<float>(light.radius * light.radius * b * b);
    return true;
}

// Takes cells, not pixels. A node ending at 25 with margin 6 still counts for x = 31 and is
// dropped for x = 31.5.
bool StaticLightsTree::Pruned(const QuadTreeNode* node, float x, float y) const {
    const float m = static_cast<float>(node->margin);
    return x - m > node->x2 || node->x1 > x + m || y - m > node->y2 || node->y1 > y + m;
}

namespace {

// White ends the sum because the additions clamp: more light could not change it.
bool Done(const TBaseColor3<int>& color, bool stopWhenLit) {
    return color.IsWhite() || (stopWhenLit && (color.r != 0 || color.g != 0 || color.b != 0));
}

}  // namespace

TBaseColor3<int> StaticLightsTree::LightAt(const float point[2], bool stopWhenLit) {
    TBaseColor3<int> color;
    Flush();
    const FrameLightTables* tables = world ? FrameLightTables::For(*world) : nullptr;
    const FrameLightTables::Leaf* begin = nullptr;
    const FrameLightTables::Leaf* end = nullptr;
    int cx = 0, cy = 0;
    // If any of these fails, the plain walk from root gives the answer; it accepts a null root,
    // records or world and then leaves the colour black.
    if (!tables || !root || root->leaf || !records || !FrameLightTables::CellOf(point, world->blockSize, cx, cy) ||
        !tables->LeavesAt(cx, cy, root, begin, end)) {
        AddLightsAt(root, point, color, stopWhenLit);
        return color;
    }
    // The leaves the walk would reach, in its order: a leaf is reached when
    // no node on its path is pruned.
    const float b = static_cast<float>(world->blockSize);
    const float x = point[0] / b;
    const float y = point[1] / b;
    for (const FrameLightTables::Leaf* leaf = begin; leaf != end; ++leaf) {
        QuadTreeNode* const* path = tables->Path(*leaf);
        // The path's last node is left out because AddLightsAt prunes its own node: a path of four
        // nodes is tested three times here.
        const uint32_t above = leaf->pathEnd - leaf->pathBegin - 1;
        bool reached = true;
        for (uint32_t k = 0; k < above && reached; ++k) reached = !Pruned(path[k], x, y);
        if (!reached) continue;
        AddLightsAt(leaf->node, point, color, stopWhenLit);
        if (Done(color, stopWhenLit)) break;
    }
    return color;
}

void StaticLightsTree::AddLightsAt(QuadTreeNode* node, const float point[2], TBaseColor3<int>& color,
                                   bool stopWhenLit) {
    if (!node || !records || !world) return;
    const float b = static_cast<float>(world->blockSize);
    if (Pruned(node, point[0] / b, point[1] / b)) return;
    if (!node->leaf) {
        for (QuadTreeNode* child : node->children) {
            AddLightsAt(child, point, color, stopWhenLit);
            // Repeated after each child so that a finished sum also ends the walk in the levels
            // above.
            if (Done(color, stopWhenLit)) return;
        }
        return;
    }
    for (int index : node->records) {
        StaticLight& light = (*records)[static_cast<size_t>(index)];
        float strength = 0.0f;
        float reach2 = 0.0f;
        // Runs before the distance test, so a light can be marked seen and reveal its surroundings
        // even when it is too far away to add anything.
        if (!Evaluate(light, strength, reach2)) continue;
        const float dx = light.centreX - point[0];
        const float dy = light.centreY - point[1];
        const float d2 = dx * dx + dy * dy;
        // The strict comparison also keeps a reach of 0 out of the division. Light falls off with
        // the squared distance: strength 200 and reach2 10000 at d2 2500 leave 150, so half way
        // out three quarters remain.
        if (reach2 > d2) {
            color = TBaseColor3<int>::AddClamped(
                color, TBaseColor3<int>::Scaled(light.color, static_cast<int>(strength - d2 * strength / reach2)));
            if (Done(color, stopWhenLit)) return;
        }
    }
}

void StaticLightsTree::AddCornerLights(QuadTreeNode* node, const vec2<int>& cell, TBaseColor3<int> corners[4]) {
    if (!node || !records || !world) return;
    // Only a call on an inner root uses the tables. The calls made below pass leaves, which get
    // null tables here and go on to the plain path.
    const FrameLightTables* tables = node == root && !node->leaf ? FrameLightTables::For(*world) : nullptr;
    const FrameLightTables::Leaf* begin = nullptr;
    const FrameLightTables::Leaf* end = nullptr;
    if (tables && tables->LeavesAt(cell.x, cell.y, root, begin, end)) {
        const float x = static_cast<float>(cell.x);
        const float y = static_cast<float>(cell.y);
        for (const FrameLightTables::Leaf* leaf = begin; leaf != end; ++leaf) {
            QuadTreeNode* const* path = tables->Path(*leaf);
            const uint32_t above = leaf->pathEnd - leaf->pathBegin - 1;
            bool reached = true;
            for (uint32_t k = 0; k < above && reached; ++k) reached = !Pruned(path[k], x, y);
            if (reached) AddCornerLights(leaf->node, cell, corners);
        }
        return;
    }
    if (Pruned(node, static_cast<float>(cell.x), static_cast<float>(cell.y))) return;
    if (!node->leaf) {
        for (QuadTreeNode* child : node->children) AddCornerLights(child, cell, corners);
        return;
    }
    const float b = static_cast<float>(world->blockSize);
    // Corners run from (x, y) through (x + 1, y) and (x + 1, y + 1) to (x, y + 1); callers must
    // read the array in that order.
    const float px[4] = {cell.x * b, (cell.x + 1) * b, (cell.x + 1) * b, cell.x * b};
    const float py[4] = {cell.y * b, cell.y * b, (cell.y + 1) * b, (cell.y + 1) * b};
    for (int index : node->records) {
        StaticLight& light = (*records)[static_cast<size_t>(index)];
        float strength = 0.0f;
        float reach2 = 0.0f;
        if (!Evaluate(light, strength, reach2)) continue;
        const float lx = static_cast<float>(light.x) * b + b / 2;
        const float ly = static_cast<float>(light.y) * b + b / 2;
        for (int k = 0; k < 4; ++k) {
            TBaseColor3<int>& corner = corners[k];
            // A full corner is skipped on its own, since the other three may still gain light.
            if (corner.r >= 255 && corner.g >= 255 && corner.b >= 255) continue;
            const float d2 = (lx - px[k]) * (lx - px[k]) + (ly - py[k]) * (ly - py[k]);
            if (reach2 > d2)
                corner = TBaseColor3<int>::AddClamped(
                    corner, TBaseColor3<int>::Scaled(light.color, static_cast<int>(strength - d2 * strength / reach2)));
        }
    }
}

// Does not call Evaluate, so a search neither marks lights nor reveals cells. Pruning applies here
// too: a light whose nodes do not reach the cell is not found. The out value is written only when
// the result is true.
bool StaticLightsTree::NearestLight(QuadTreeNode* node, const vec2<int>& cell, vec2<int>& found) {
    if (!node || !records || !world) return false;
    if (Pruned(node, static_cast<float>(cell.x), static_cast<float>(cell.y))) return false;
    bool any = false;
    int best = 0;
    auto consider = [&](const vec2<int>& at) {
        // Squared distances order the same way as real ones, and on a tie the light found first
        // stays.
        const int d = (at - cell).LengthSquared();
        if (!any || d < best) {
            any = true;
            best = d;
            found = at;
        }
    };
    if (!node->leaf) {
        for (QuadTreeNode* child : node->children) {
            vec2<int> at;
            if (NearestLight(child, cell, at)) consider(at);
        }
        return any;
    }
    for (int index : node->records) {
        const StaticLight& light = (*records)[static_cast<size_t>(index)];
        if (!light.seen || world->TestCellFlag(light.x, light.y, CELL_UNREVEALED)) continue;
        consider(vec2<int>(light.x, light.y));
    }
    return any;
}
