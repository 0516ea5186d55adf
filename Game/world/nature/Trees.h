// The trees of a World: the list of tree columns standing on the level,
// grown one block at a time, new trees planted on free spots near their
// kind, firefly effects over wide groves, and the section of the World's
// save that keeps all this.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;
class engFile;

// One tree: its base cell (the bottom row of its column), how high it may
// and does grow, and its block type (the column's main type).
struct TreeRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t maxHeight = 0;
    int32_t height = 0;
    int32_t typeIndex = -1;
};

// A free cell where a new tree could stand, with the kinds that may grow
// there.
struct TreeSpot {
    int32_t x = 0;
    int32_t y = 0;
    float weight = 0.0f;
    std::vector<int32_t> types;
};

// A run of trees close together; both rows are the row of the tree that
// opened it.
struct FireflyCluster {
    int32_t left = 0;
    int32_t row = 0;
    int32_t right = 0;
    int32_t rightRow = 0;
};

// The looping "firefly_green" effect over the middle of a cluster.
class TreesFirefly : public ReferenceCount {
public:
    explicit TreesFirefly(const FireflyCluster& cluster);
    ~TreesFirefly() override;
    TreesFirefly(const TreesFirefly&) = delete;
    TreesFirefly& operator=(const TreesFirefly&) = delete;

    int32_t effect = -1;
    int32_t left = 0;
    int32_t row = 0;
    int32_t right = 0;
    int32_t rightRow = 0;
    bool keep = true;
};

// The trees next to a spot, walking left then right while columns hold one.
struct GroveExtent {
    std::vector<int32_t> trees;
    int32_t left = 0;
    int32_t right = 0;
};

class Trees : public ReferenceCount {
public:
    explicit Trees(World* world_);
    ~Trees() override;
    Trees(const Trees&) = delete;
    Trees& operator=(const Trees&) = delete;

    // Once per frame from the World's update.
    void Update(float dt);
    // A destroyed cell of a tree: a tree based on it goes, and the cell
    // waits "treefelledtime" before a new tree may stand on it.
    void OnTreeFelled(const vec2<int>& cell);
    // The record count before the append, or -1 when a tree already stands
    // on that base cell. The level generator, the forest spell and the
    // goblin settlements add their trees this way.
    int AddTree(const TreeRecord& record);
    // The tree list made again from the columns of the grid.
    void Rebuild();
    // Empties records, felled times and fireflies.
    void Clear();

    void Save(engFile& stream) const;
    // False on a short read or a count the stream cannot hold; the World's
    // load then fails.
    bool Load(engFile& stream);

    // Seconds between planting attempts.
    float NewTreeInterval() const;
    std::vector<TreeSpot> FindTreeSpots();
    bool CanPlantAt(int x, int y);
    // firstByColumn, when given, holds the first record of each column (-1
    // none) and stands in for the search of the records.
    GroveExtent GetGroveExtent(const TreeSpot& spot, const std::vector<int32_t>* firstByColumn = nullptr) const;
    // Drops the spots around every grove of "grovemaxnumber" trees.
    void LimitGroves(std::vector<TreeSpot>& spots) const;
    // 1/n each, and 0.1/n more for each nearby tree of a kind the spot allows.
    void WeighSpots(std::vector<TreeSpot>& spots) const;
    void RefreshFireflies();
    // Drops records whose base cell is outside the grid or holds no tree.
    void PruneRecords();
    // The maximum height of the first table entry of the type; 3 without one.
    int MaxHeightOf(int typeIndex) const;

    bool initialised = false;
    World* world;
    std::vector<TreeRecord> records;
    std::vector<Ref<TreesFirefly>> fireflies;
    // Cell index -> game time of the felling; not saved.
    std::map<int32_t, float> felledTimes;
    float growthTimer = 0.0f;
    // Index into records of the tree that grows at the next step; -1 none.
    int32_t currentTree = -1;
    float newTreeTimer = 0.0f;
    bool firefliesDirty = false;
    // (block type, maximum height) in the order of the level's vegetation
    // template; a type may repeat. Only the types are saved.
    std::vector<std::pair<int32_t, int32_t>> maxHeights;
    int32_t reserved = 0;

private:
    void GrowStep(float dt);
    void PlantStep(float dt);
    void Plant();
    void RemoveRecord(size_t index);
    bool IsValidType(int typeIndex) const;
};
