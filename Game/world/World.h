// The world of a running level: its block grid, the view onto it and the
// type tables of the game data (resources, recipes, block types). The game
// publishes its world as CurrentWorld; temporary worlds never are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Item.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class BlockType;
class DynamicEntity;
class ItemEntity;
class engFile;

// One cell of the grid, 12 bytes, row-major.
struct WorldCell {
    int16_t fg = -1;
    int16_t bg = -1;
    uint16_t flags = 0;
    uint8_t water = 0;
    uint8_t extra = 0;
    uint8_t shape = 255;
    // High nibble the foreground variant, low nibble the background one.
    uint8_t variants = 0;
    uint8_t owner = 0;
    uint8_t pad = 0;
};

// Cell flags.
enum CellFlag : uint16_t {
    CELL_UNREVEALED = 0x0002,
    CELL_GRASS = 0x0010,
    CELL_SNOW = 0x0200,
    CELL_MIRRORED = 0x0400,
};

// A block in flight.
struct FallingBlock {
    int32_t x = 0;
    int32_t y = 0;
};

class World : public ReferenceCount {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() override;

    // In game mode the view is kept inside the level; elsewhere any value
    // is stored.
    void SetScroll(float x, float y);

    // A grid of width × height cells without blocks, all unrevealed.
    void AllocateCells(int w, int h);
    bool IsInGrid(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Null outside the grid.
    WorldCell* CellAt(int x, int y);
    const WorldCell* CellAt(int x, int y) const;
    // The foreground type of the cell; null when empty or outside.
    BlockType* GetBlockTypeAt(int x, int y) const;
    // The background type; null when none or outside.
    BlockType* GetBackTypeAt(int x, int y) const;
    // False outside the grid.
    bool TestCellFlag(int x, int y, int mask) const;
    // The light at the cell's centre; white while there is no lighting.
    TBaseColor3<int> LightColorAtCell(const vec2<int>& cell) const;

    // Type tables and lookups.
    // The first resource with the name's hash (an empty name included); -1.
    int FindResourceIndex(const HashStringBase<32>& name) const;
    std::vector<int> ResourcesWithProperty(int id) const;
    // The recipe whose name matches by hash and, ignoring case, by text.
    Recipe* FindRecipe(const HashStringBase<32>& name);
    int FindRecipeIndex(const HashStringBase<32>& name) const;

    // Stock and dropped resources.
    // The stock; a positive stock of an infinite resource reads 999.
    int GetResourceAmount(int resource) const;
    // Changes a stock by delta: false for 0, a bad index, a result below 0
    // or a resource this level lacks. clearNew with a gain marks the
    // resource as gained.
    bool ChangeResourceAmount(int resource, int delta, bool clearNew);
    // A new dropped object of the resource, kept in the dynamic list.
    DynamicEntity* CreateDroppedResource(int resource, int recipe);
    // count dropped objects at the pixel position, each with a random start
    // velocity; owner is handed to each.
    void SpawnResourceItems(std::vector<DynamicEntity*>& out, int resource, int recipe, int count,
                            float x, float y, int owner);
    void SpawnResource(std::vector<DynamicEntity*>& out, int resource, int count, float x, float y,
                       int owner);
    // Which resources and recipes exist on this level.
    void RefreshResourceAvailability();
    // Every recipe back to its state as read, for a new game.
    void ResetRecipeStates();

    // The item type with that name hash; null when none.
    Item* FindItem(const HashStringBase<32>& name) const;
    Item* FindItemWithProperty(int id) const;
    BlockType* GetBlockType(int index) const;

    // Loaders of the data files; an unreadable file leaves its table empty
    // and says so on the message log.
    void LoadResourceBinds(const std::string& file);
    void LoadRecipes(const std::string& file);
    void LoadItems(const std::string& file);
    // The block types with their children, drops and sounds.
    void LoadBlocks(const std::string& file);

    // The stock and recipe records of the World's save section.
    void SaveResourceStates(engFile& stream) const;
    bool LoadResourceStates(engFile& stream);
    void SaveRecipeStates(engFile& stream) const;
    bool LoadRecipeStates(engFile& stream);

    // World pixels; normally at most 0 on both axes.
    vec2<float> scroll;
    // Size in cells.
    int32_t width = 0;
    int32_t height = 0;
    // Pixels per cell side.
    int32_t blockSize = 0;
    // Screen pixels of the view.
    vec2<int> viewportSize;
    // 1 while a level is played, 0 in the editor.
    int32_t gameMode = 0;
    // The colony's home cell.
    vec2<int> trackedCell;
    // Names the background set and the planet data of the level.
    HashStringBase<32> parallaxName;
    // The resource table; a record's position is its resource id.
    std::vector<ResourceType> resources;
    // The recipe table; only recipes with a product.
    std::vector<Recipe> recipes;
    // Owned.
    std::vector<BlockType*> blockTypes;
    std::vector<Ref<Item>> items;
    std::vector<WorldCell> cells;
    std::vector<FallingBlock> fallingBlocks;
    std::vector<Ref<ItemEntity>> objects;
    std::vector<Ref<DynamicEntity>> dynamicObjects;
    // Indices of the resources with "diver_helm".
    std::vector<int> diverHelms;
    bool resourcesChanged = false;
};

// The current world, or null.
extern World* CurrentWorld;

// The size and offset of an image fitted into a square box by the sizing
// properties ("scale", "max_image", "scale_yaxis", "scale_xaxis", the align
// byte and the draw offsets). Offsets no rule sets keep their values.
void ComputeTypeImageSize(const Properties& type, int imageWidth, int imageHeight, bool mirrored, float& offsetX,
                          float& offsetY, float& width, float& height, float scale, float box);
