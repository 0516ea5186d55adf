// The level generator: builds a new level into the session's World from a
// level description ("levels/%1.xml"), the templates of "data/templates.xml"
// and the level configuration, in phases that run in a fixed order.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "data/ValueRange.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/vec2.h"
#include "session/BBox.h"

class World;
class engXmlNode;

// One "block" element of the level file: where and how the veins of a
// block type grow.
struct BlockRule {
    std::string name;
    int32_t typeIndex = -1;
    // (parent type index, variant type index) in the order each parent
    // was first entered; a later variant of a parent replaces its value.
    std::vector<std::pair<int32_t, int32_t>> variants;
    int32_t points = 0;
    int32_t countMin = 0;
    int32_t countMax = 0;
    int32_t rangeTop = 0;
    int32_t rangeBottom = 0;
    bool surface = false;
    int32_t dheight = 0;
    int32_t onblock = -1;
};

// "generateSand" or "generateSnow": the surface material of a level.
struct PlacementRule {
    int32_t blockIndex = -1;
    float oasis = 0.0f;
    int32_t oasisMin = 0;
    int32_t oasisMax = 0;
    int32_t depthMin = 0;
    int32_t depthMax = 0;
    std::vector<HashStringBase<32>> planets;
    std::vector<HashStringBase<32>> humidity;
};

// One "item" of a vegetation template: fields have a width range, trees a
// height range.
struct VegetationItem {
    std::string name;
    int32_t typeIndex = -1;
    int32_t points = 0;
    int32_t heightMin = 0;
    int32_t heightMax = 0;
    int32_t widthMin = 0;
    int32_t widthMax = 0;
    std::vector<vec2<int>> cells;
};

// An area of the surface plan.
struct GenArea {
    enum Kind { MOUNTAIN = 0, HILL = 1, POND = 2, GRAVEYARD = 3, OASIS = 5, PYRAMID = 6, CAVE_GOD = 7 };
    int32_t kind = 0;
    int32_t centreX = 0;
    // The ground row where the surface pass reached the area.
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t spare = 0;
    int32_t left = 0;
    int32_t right = 0;
};

// A floating island of the sky.
struct FlyIsland {
    vec2<int> centre;
    vec2<int> size;
};

// One planned cave.
struct CaveSpec {
    // (0, 0) until the cave has a place.
    vec2<int> centre;
    vec2<int> size;
    // Filled with water instead of getting a floor.
    bool flooded = false;
    // A dragon cave.
    bool flat = false;
    // Name hash, 0 none.
    uint32_t name = 0;
    bool clearBackground = false;
};

// A feature laid along a camp shelf or a dragon cave's floor.
struct CampFeature {
    enum Kind { PEN = 1, BUILDING = 2, SCAFFOLD = 4 };
    int32_t kind = 0;
    int32_t length = 0;
    // Index into the row's cells.
    int32_t start = 0;
    int32_t latestStart = 0;
};

// One shelf segment of a biome camp.
struct CampRow {
    int32_t y = 0;
    std::vector<int32_t> cells;
    // Rows up to the shelf above.
    int32_t gap = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t freeCells = 0;
    std::vector<CampFeature> features;
};

// Lays the features over n cells in their order, without overlap: packed to
// the right end when no cell is left over, else each at a random start
// between the previous one's end and its own latest start.
void SpreadSegments(int n, std::vector<CampFeature>& features);

// A predefined room the generator stamped (or chose and could not place):
// its file, where its centre landed ((0, 0) unplaced), its used-area size.
struct PlacedRoom {
    std::wstring file;
    bool required = false;
    // The rows its centre could take.
    vec2<int> rowRange;
    vec2<int> position;
    vec2<int> size;
};

// One "boost" of the level file: a hidden chamber with a chest.
struct BoostSpec {
    enum Kind { WEAPON = 0, ARMOR = 1, MAGIC = 2, DEFEND = 3, RESOURCE = 4 };
    int32_t kind = WEAPON;
    int32_t bg = -1;
    int32_t chest = -1;
};

// Block types with both "ice" and "biome1", of the last generation on the
// biome planet.
extern std::vector<int> FrozenBlockTypes;

class LevelGenerator {
public:
    // clearance: half-width of the zone around each start cell that
    // terrain keeps free.
    explicit LevelGenerator(int clearance = 2) : clearance(clearance) {}
    LevelGenerator(const LevelGenerator&) = delete;
    LevelGenerator& operator=(const LevelGenerator&) = delete;

    // Fills world from the level file. status becomes 1 when generation
    // starts and 2 when the file cannot be read. False when world is null,
    // the file is unreadable or it has no "level" with "blocks".
    bool Generate(World* world, int* status, const std::string& levelFile);

    // Both generators are seeded from the clock unless fixed seeds are set
    // (tests and benchmarks); Clear goes back to the clock.
    static void SetFixedSeeds(uint32_t engineSeed, uint32_t twisterSeed);
    static void ClearFixedSeeds();

    // The attribute split at '-' (empty parts dropped): two parts give
    // (first, second), one part gives it twice, any other count (0, 0); a
    // missing attribute gives fallback. A minus sign cannot be written.
    static FloatRange ReadRange(const engXmlNode& element, const char* name, const FloatRange& fallback);
    // The number before the first '%' of the attribute; fallback when it
    // has none or is missing. "40%" is 40.
    static float ReadPercent(const engXmlNode& element, const char* name, float fallback);
    // "value" of the element at path, split at ','.
    static vec2<float> ReadValuePair(const engXmlNode& element, const char* path, const vec2<float>& fallback);
    // "sizes/<name>" of the templates, (350, 100) when missing.
    static vec2<float> ReadSizeTemplate(const std::string& name);
    // False, rule untouched, when the templates have no such element.
    bool ReadPlacementRule(PlacementRule& rule, const char* elementName) const;
    // Appends the items of "vegetation/<name>"; the World has its size.
    void ReadVegetation(const std::string& templateName, std::vector<VegetationItem>& out) const;

    // Start-cell queries by column distance (strictly less than d).
    bool NearStartPoint(int x, int d) const;
    bool NearStartPointInRow(int x, int y, int d) const;
    int StartPointIndexNear(int x, int d) const;

    // The underground layer block of a cell; -1 for no layers.
    int LayerBlockAt(const vec2<int>& cell, const std::vector<int>& layers) const;
    int LayerBlockAt(int x, int y) const { return LayerBlockAt(vec2<int>(x, y), landLayers); }
    // Inside the frozen ring of the biome planet; false elsewhere.
    bool InFrozenRing(const vec2<int>& cell) const;

    // Whether the box overlaps one of the list on both axes; touching
    // counts.
    static bool BoxOverlapsAny(const BBox& box, const std::vector<BBox>& boxes);

    // The elf fortress in the central ice cave of a biome level.
    void PlaceBiomeCamp(World* target, const vec2<int>& topLeft, const vec2<int>& bottomRight);
    // The lining, corridor, fence and trigger point of a competitive
    // level's elf cave.
    void FillElfCave(World* target, const BBox& box, int floorRow);
    // The hidden zombie ambushes of a biome level: up to the level's
    // "params/zombieAmbushes" points on the floors of its dry caves, away
    // from the starts and from one another.
    void PlaceZombieAmbushes(const engXmlNode& level);
    // The ring lining type of a cell around centre; -1 for none.
    int PickBiomeIceType(const vec2<int>& centre, const vec2<int>& cell, const BBox& box, int radius) const;

    // One tunnel from cell (its first column's lowest dug row) going right,
    // wandering up or down by dir; total counts the rows dug, up to budget.
    void DigTunnel(vec2<int> cell, int dir, int length, float& total, float budget);
    // Carves a placed cave and furnishes it.
    void CarveListedCave(const CaveSpec& cave);
    // A free centre for a room of half size half whose centre row lies in
    // rowRange, away from boxes and from the first start cell by more than
    // minRadius; (0, 0) when none was found.
    vec2<int> FindRoomPosition(World* target, const vec2<int>& half, const std::vector<BBox>& boxes,
                               const vec2<int>& rowRange, int minRadius, bool centreOnBiome) const;
    // The "boost" elements of the level element's "boosts".
    static std::vector<BoostSpec> ReadBoosts(const engXmlNode& level, const World& world);

    // Phases 12 to 14 on the state the earlier phases left (tests run them
    // alone): predefined rooms, boosts, pyramid interiors.
    void PlaceRooms();
    void PlaceBoosts(const engXmlNode& level);
    void BuildPyramidInteriors();

    // Phases 5 and 6 on the state the earlier phases left (tests run them
    // alone): the veins of the block rules, rocks on the ground.
    void LayVeins();
    void PlaceRockPatches();
    // The vein flood's frontier: cells in insertion order, walked round and
    // round by the cursor.
    void ClearFrontier();
    void PushFrontier(const vec2<int>& cell);
    // The cell at the cursor, which moves on (back to 0 after the last);
    // (0, 0), the cursor kept, when the cursor is off the list.
    vec2<int> NextFrontier();
    // The first equal cell leaves; a cursor at or after it steps back, so it
    // still points at the cell that followed.
    void RemoveFrontier(const vec2<int>& cell);
    // The larger of the drops beside the cell (columns x - 1 and x + 1):
    // rows from y down to the first cell with a block; a column open to the
    // bottom, or off the grid, does not count.
    int GapBeside(const vec2<int>& cell) const;
    // Appends each neighbour (up, left, right, down) inside the grid, out of
    // the start rows' zones, free in mask and with a drop beside of at most
    // maxDrop, at a 60 % chance each; whether any was appended.
    bool GrowVein(const vec2<int>& cell, std::vector<uint8_t>& mask, const vec2<int>& size, int maxDrop);
    // The vein mask: a cell a vein took is marked apart from the type placed
    // there, whose low byte may be anything.
    static constexpr uint8_t VEIN_FREE = 0;
    static constexpr uint8_t VEIN_TAKEN = 1;
    // A vein whose seed keeps landing on water or a protected block is given
    // up after this many new seeds.
    static constexpr int MAX_VEIN_REDRAWS = 100;

    // Type a's counterpart in the family of b: b when either is invalid, a
    // when a has no parent, b's sibling under a's parent when b has one,
    // else a's parent.
    int VariantIndex(int a, int b) const;
    // Phases 10, 15 and 16 on the state the earlier phases left: fields and
    // trees of the vegetation template, crystals and mushrooms in the
    // underground, the snow cover of a cold level's surface.
    void PlaceFieldsAndTrees();
    void PlaceCrystalsAndMushrooms();
    void CoverWithSnow();

    // Called after each phase with its number, for tests and the
    // per-phase benchmark.
    std::function<void(int)> phaseDone;

    int clearance = 2;
    World* world = nullptr;
    // The vein flood's frontier.
    std::vector<vec2<int>> frontier;
    int frontierCursor = 0;

    // The level description as read.
    std::vector<BlockRule> blockRules;
    std::vector<VegetationItem> vegetation;
    PlacementRule placement;
    std::vector<GenArea> areas;
    std::vector<int> landLayers;
    int width = 0;
    int height = 0;
    int horizon = 0;
    int centre = 0;
    int startX = 0;
    int mirrorX = 0;
    // 1 hills, 2 mountains, 0 other.
    int landscape = 0;
    int caveGodColumn = -1;
    // What the island and cave phases placed, in their order.
    std::vector<FlyIsland> islands;
    std::vector<CaveSpec> caves;
    // What the room phase stamped, in order of choice.
    std::vector<PlacedRoom> placedRooms;
    // A required room that keeps the placing from finishing is dropped
    // after this many restarts.
    static constexpr int MAX_ROOM_RESTARTS = 10;

    // Block types the phases name; -1 when the blocks file lacks them.
    int dirtType = -1, stoneType = -1, sandType = -1, graniteType = -1, lavaType = -1;
    int stalactiteType = -1, stalagmiteType = -1, wheatType = -1;
    int seaUpType = -1, seaType = -1, seaDownType = -1;
    int gravestoneType = -1, iceType = -1, rootsType = -1, pyramidType = -1;

private:
    void ReadBlockRules(const engXmlNode& blocks);
    void ChooseStartCells(bool multiplayer);
    // Phases.
    void LookUpTypesAndLayers();
    void PlanAreas();
    void BuildFrame();
    void SurfacePass();
    void PlaceFlyIslands();
    void DigTunnels();
    void MakeCaves();
    void LayObsidianVeins();
    void LayMineRails();
    void SetUpWorld();

    // Cave steps.
    void PlanCaves();
    void PlaceCaves();
    void FurnishDragonCave(const CaveSpec& cave, int left, int right, int floorRow);

    // Area plan steps.
    void PlanPyramids();
    void PlanCaveGodSite();
    void PlanChains();
    void PlanOases();
    void PlanPonds();
    void PlanGraveyards();
    bool FreeOfAreas(int x, int margin) const;

    // Foreground and background of a cell.
    void SetBoth(int x, int y, int typeIndex);
    // The same, for cells inside the grid only: an x past a row's end would
    // reach the next row.
    void SetBothInGrid(int x, int y, int typeIndex);
    void SetFgInGrid(int x, int y, int typeIndex);
    void SetBgInGrid(int x, int y, int typeIndex);
};
