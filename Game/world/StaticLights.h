// The static lights of a level (lamps, windows, lava glow) indexed by a
// quad tree over the cell grid, so that a light query visits only the
// lights near its point. A change of the light records marks the tree
// stale; the first query afterwards rebuilds it once, so water that puts
// out many lamps in one frame costs one rebuild. A removal moves a record
// to another index, so no query may walk a stale tree: readers take the
// root through FreshRoot, and the tree's own queries flush first.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/vec2.h"
#include "world/WorldRecords.h"

class World;

struct QuadTreeNode {
    // The node square in cells, inclusive bounds.
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    QuadTreeNode* children[4] = {};
    uint8_t leaf = 0;
    std::vector<int> records;
    // Cells beyond the square within which the node's lights may reach.
    int32_t margin = 0;
};

class QuadTree {
public:
    QuadTree() = default;
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;
    virtual ~QuadTree();

    // A tree over the square (0, 0)-(size, size); only nodes that lead to a
    // record are kept, so no records give a null root.
    void Init(float size, std::vector<StaticLight>* records_);
    QuadTreeNode* Subdivide(float x1, float y1, float x2, float y2);
    static void FreeNode(QuadTreeNode* node);
    // Whether the leaf keeps any record.
    virtual bool FillLeaf(QuadTreeNode* node);

    QuadTreeNode* root = nullptr;
    int32_t minLeafSize = 10;
    std::vector<StaticLight>* records = nullptr;

protected:
    // The records that can lie in the node being built, in table order:
    // each node hands its own down, so a build visits every light once per
    // level instead of once per node. Leaves fill from them.
    const std::vector<int>* candidates_ = nullptr;

private:
    QuadTreeNode* Build(float x1, float y1, float x2, float y2, const std::vector<int>& candidates);
};

class StaticLightsTree : public QuadTree {
public:
    explicit StaticLightsTree(World* world_) : world(world_) {}

    bool FillLeaf(QuadTreeNode* node) override;

    // Rebuilds the tree when it is stale.
    void Flush();
    QuadTreeNode* FreshRoot() {
        Flush();
        return root;
    }

    // The lights at a world pixel, from black. With stopWhenLit the sum ends
    // at the first light that leaves it other than black: for a caller that
    // asks only whether the point is dark, over lights that only add.
    TBaseColor3<int> LightAt(const float point[2], bool stopWhenLit = false);
    void AddLightsAt(QuadTreeNode* node, const float point[2], TBaseColor3<int>& color, bool stopWhenLit = false);
    // Adds the lights at the four corners of a cell.
    void AddCornerLights(QuadTreeNode* node, const vec2<int>& cell, TBaseColor3<int> corners[4]);
    // The cell of the nearest seen light in a revealed cell; false when none.
    bool NearestLight(QuadTreeNode* node, const vec2<int>& cell, vec2<int>& found);

    World* world;
    // The records changed since the last build.
    bool stale = false;

private:
    // False when the record is not evaluated (its cell is unrevealed); on
    // the first evaluation the light reveals its surroundings.
    bool Evaluate(StaticLight& light, float& strength, float& reach2);
    bool Pruned(const QuadTreeNode* node, float x, float y) const;
};
