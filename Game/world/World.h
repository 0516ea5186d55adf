// The world of a running level: its block grid, the view onto it and the
// type tables of the game data (resources, recipes, block types). The game
// publishes its world as CurrentWorld; temporary worlds never are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class BlockType;
class DynamicEntity;
class engFile;

class World : public ReferenceCount {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() override;

    // In game mode the view is kept inside the level; elsewhere any value
    // is stored.
    void SetScroll(float x, float y);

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

    // Loaders of the data files; an unreadable file leaves its table empty
    // and says so on the message log.
    void LoadResourceBinds(const std::string& file);
    void LoadRecipes(const std::string& file);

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
    std::vector<Ref<DynamicEntity>> dynamicObjects;
    // Indices of the resources with "diver_helm".
    std::vector<int> diverHelms;
    bool resourcesChanged = false;
};

// The current world, or null.
extern World* CurrentWorld;
