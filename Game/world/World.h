// The world of a running level: its block grid, the view onto it and the
// type tables of the game data (resources, recipes, block types). The game
// publishes its world as CurrentWorld; temporary worlds never are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

#include "data/Item.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "data/TaggedValueMap.h"
#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "objects/FlyAwayer.h"
#include "session/BAEContainer.h"
#include "world/CellOrder.h"
#include "world/StaticLights.h"
#include "world/houses/Houses.h"
class Trees;
#include "world/DynamicCellIndex.h"
#include "world/WorldCell.h"
#include "world/WorldObjectList.h"
#include "world/WorldRecords.h"

class BlockType;
struct SurfaceSpawnRule;
class CharTask;
class Border;
class DynamicEntity;
class Entity;
class ItemEntity;
class engFile;
class engImageData;
class engXmlNode;
class engParticleEmitterRef;
class iqMPImage;

class World : public ReferenceCount {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() override;

    // Grid lifetime.
    // An empty level: grid, objects and level state go; the type tables,
    // the scroll and the phase timer stay. keepTypes false also resets the
    // block types' drawing state.
    void Clear(bool keepTypes);
    // Clear, then a fresh grid with random tile variants.
    void Create(int w, int h);
    // A fresh grid and coarse array, nothing else cleared; a new Frustum
    // and the view sizes. Level generation fills it.
    void InitGrid(int w, int h);
    // Keeps the overlapping cells; new cells are revealed and empty; the
    // coarse records start over.
    void Resize(int w, int h);
    // Editor operations over the used area.
    void CropToUsedArea();
    void CenterUsedArea();
    void ComputeUsedBounds();
    vec2<int> GetUsedAreaMin() const { return usedArea[0]; }
    vec2<int> GetUsedAreaMax() const { return usedArea[1]; }

    // Cell access. (x, y) addresses index x + y × width, so an x outside the
    // row reaches a neighbouring row; anything outside the grid reads as
    // none and is not written.
    bool IsValidIndex(int index) const { return index >= 0 && index < width * height; }
    // Strictly inside the rectangle, for code that must not wrap rows.
    bool IsInGrid(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    int CellIndex(int x, int y) const { return x + y * width; }
    WorldCell* CellAt(int x, int y) { return CellAtIndex(CellIndex(x, y)); }
    const WorldCell* CellAt(int x, int y) const { return CellAtIndex(CellIndex(x, y)); }
    WorldCell* CellAtIndex(int index) { return IsValidIndex(index) ? &cells[static_cast<size_t>(index)] : nullptr; }
    const WorldCell* CellAtIndex(int index) const {
        return IsValidIndex(index) ? &cells[static_cast<size_t>(index)] : nullptr;
    }
    uint16_t GetCellFlags(int index) const;
    bool TestCellFlag(int x, int y, uint16_t mask) const;
    bool IsCellUnrevealed(int index) const;
    void SetCellFlags(int x, int y, uint16_t bits);
    void ClearCellFlags(int x, int y, uint16_t bits);
    void SetCellFlagsWord(int x, int y, uint16_t value);
    uint8_t GetCellExtraBits(int index) const;
    void SetCellExtraBits(uint8_t bits, int index);
    void ClearCellExtraBits(uint8_t bits, int index);
    uint8_t GetCellVariants(int index) const;
    void SetCellVariants(uint8_t value, int index);
    void SetCellOwner(int player, int index);
    vec2<int> IndexToCell(int index) const;
    vec2<float> CellCenter(const vec2<int>& cell) const;
    bool HasAnyBlockAtIndex(int index) const;
    // Radius 1 reveals the cell alone, unannounced; others a disc.
    void RevealCell(const vec2<int>& cell, int8_t radius);
    // Clears CELL_UNREVEALED on a disc, telling the colony of each cell.
    void RevealAround(const vec2<int>& c, int r);
    const CoarseCell* CoarseAt(int index) const;
    int CoarseCount() const { return static_cast<int>(coarseCells.size()); }

    // Type tables and lookups.
    int FindBlockTypeIndex(const HashStringBase<32>& name) const;
    BlockType* FindBlockType(const HashStringBase<32>& name) const;
    // The first resource with the name's hash (an empty name included); -1.
    int FindResourceIndex(const HashStringBase<32>& name) const;
    // The recipe whose name matches by hash and, ignoring case, by text.
    Recipe* FindRecipe(const HashStringBase<32>& name);
    int FindRecipeIndex(const HashStringBase<32>& name) const;
    int FindRecipeIndexByHash(uint32_t hash) const;
    int FindResourceIndexByHash(uint32_t hash) const;
    std::vector<int> BlockTypesWithProperty(int id) const;
    std::vector<int> BlockTypesWithAllProperties(std::initializer_list<int> ids) const;
    int FindResourceWithProperty(int id) const;
    std::vector<int> ResourcesWithProperty(int id) const;
    // Case-sensitive name parts; nothing for an empty text.
    std::vector<int> FindBlockTypesByNamePart(const std::string& text) const;
    // Diving helmets ("base_helmet") whose name holds the text.
    std::vector<int> ResourcesByNamePart(const std::string& text) const;
    // typeRemap from the level's block replacements.
    void IndexBlockTypes();

    // Cell queries.
    int GetBlockIndexAt(int x, int y) const;
    int GetBackBlockIndexAt(int index) const;
    bool HasBlockAtIndex(int index) const;
    bool IsBackOnlyAtIndex(int index) const;
    BlockType* GetBlockType(int typeIndex) const;
    BlockType* GetBlockTypeAt(int x, int y) const;
    BlockType* GetBackBlockTypeAt(int x, int y) const;
    BlockType* GetAnyBlockTypeAt(int x, int y) const;
    BlockType* GetAnyBlockTypeAtPoint(const vec2<int>& cell) const { return GetAnyBlockTypeAt(cell.x, cell.y); }
    const PropertyValue& GetBlockParamAt(const vec2<int>& cell, int id) const;
    bool CellHasProperty(int x, int y, int id) const;
    bool CellHasPropertyAt(const vec2<int>& cell, int id) const { return CellHasProperty(cell.x, cell.y, id); }
    bool CellHasPropertyIn(int x, int y, const std::vector<int>& ids, bool withParent) const;
    bool CellHasAnyProperty(int x, int y, bool withParent, std::initializer_list<int> ids) const;
    bool IsCaveGravestoneAt(int x, int y) const;
    bool CellHoldsType(const vec2<int>& cell, int typeIndex) const;
    iqMPImage* GetFgVariantObject(int typeIndex, int index) const;
    iqMPImage* GetFgVariantImage(int typeIndex, int index) const;
    iqMPImage* GetBgVariantImage(int typeIndex, int index) const;
    // The light at the cell's centre, as for a cell with those flags and
    // that foreground type (lava is lit white, an unrevealed cell dark).
    TBaseColor3<int> LightColorAtCell(const vec2<int>& cell, int flags = 0, int typeIndex = -1);

    // Passability and cell tests. A from of (0, 0) is no origin.
    bool IsBlocked(int x, int y, bool passDoors, bool strict, const vec2<int>& from) const;
    bool CanMoveBetween(const vec2<int>& from, const vec2<int>& to, bool passIfTargetFree, bool strict) const;
    bool IsSupportCell(int x, int y) const;
    bool CanPrecipitationPass(int x, int y) const;
    bool CanReplaceBlock(int x, int y, int typeIndex, bool foreground) const;
    bool IsCellCovered(int index) const;
    bool IsBackgroundVisible(int x, int y, bool ignoreOpen) const;
    // Agents cling to the walls of enclosed underground areas: false above
    // the horizon, true outside the coarse records, else the area is closed.
    bool IsCoarseCellClear(int x, int y) const;
    bool IsSnowSurfaceCell(int x, int y) const;
    bool IsGrassCell(int x, int y) const;
    // 0 nothing, 1 held, 5 dig or fetch water, 6 harvest. Mode bit 2 asks
    // about water, bit 1 about blocks.
    int GetCellActionCode(const vec2<int>& cell, int mode) const;
    int GetCellActionCodeAt(int x, int y, int mode) const { return GetCellActionCode(vec2<int>(x, y), mode); }
    // The same decision for a dig order; 0 without one.
    int GetOrderActionCode(const CharTask* task) const;
    void UpdateCellShapes(int x, int y);
    uint8_t ComputeShapeAt(int x, int y) const;

    // Setting and placing blocks; -1 removes.
    void SetBlock(int x, int y, int typeIndex, bool randomVariant);
    void SetBackBlock(int x, int y, int typeIndex);
    // Every cell empty on both layers gets the type behind and in front with
    // a random variant, as SetBackBlock then SetBlock cell by cell would
    // leave it, but each cell is shaped once.
    void FillEmptyCells(int typeIndex);
    // Expands composite types.
    void PlaceBlock(int x, int y, int typeIndex, bool randomVariant);
    void PlaceBackBlock(int x, int y, int typeIndex);
    void SetColumnCache(int column, int value);
    int GetColumnCache(int column) const;
    // The object's position in the network creations (changes); -1 when
    // this side does not announce.
    int NetAnnounceEntity(Entity* object);
    // Dynamic objects whose motion the peer is to correct (kind 23): on the
    // host always, on a client only when evenOnClient.
    int NetQueueObjectChange(Entity* object, bool evenOnClient);

    // Composite blocks.
    bool IsFamilyPart(int x, int y, int kind, int familyType) const;
    bool GetColumnExtent(int x, int y, int& top, int& bottom) const;
    int ColumnHeight(int x, int y) const;
    void RefitRowBlocks(int x, int y, int typeIndex, bool placeFirst);
    void RefitFrameBlocks(int x, int y, int typeIndex);

    // Network change messages.
    void SendBlockChange(const vec2<int>& cell, int typeIndex, uint8_t foreground, uint8_t instance,
                         uint8_t fall);
    void SendFallStart(const FallingBlockRecord& record);
    void QueueCellFlagsChange(const vec2<int>& cell, uint16_t flags);

    // Cell work orders; a cell outside the grid is ignored.
    void AddCellOrder(float work, const vec2<int>& cell);
    // A timed order; a work order in progress only takes the time.
    void SetCellOrder(float duration, const vec2<int>& cell);
    // True when the order's work is done.
    bool ProgressCellOrder(float amount, const vec2<int>& cell);
    void FinishCellOrder(const vec2<int>& cell, uint8_t showBreakEffect);
    // The per-frame pass of the cell work orders: break effects, idle and
    // timed orders ending, finished ones removed.
    void UpdateCellOrders(float dt);
    // Day and night: one step of the cycle per frame.
    void UpdateDayCycle(float dt);
    // Sky and marker textures, the snow border and the highlight effects.
    void LoadSkyTextures();

    // One frame of everything the World owns, with the game step.
    void Update(float dt);
    // A highlight of the cell that blinks "blinkcount" times.
    void AddBlink(const vec2<int>& cell, int value);

    // View, scroll and camera.
    void ResetView();
    void UpdateViewport();
    // In game mode the view is kept inside the level; elsewhere any value
    // is stored.
    void SetScroll(float x, float y);
    void ApplyScrollDelta();
    void CenterView();
    void CenterViewOn(const vec2<float>& point);
    vec2<int> ViewCenterCell() const;
    vec2<float> ScreenToWorld(float sx, float sy) const;
    vec2<float> ScreenToWorldPoint(const vec2<float>& point) const { return ScreenToWorld(point.x, point.y); }
    vec2<float> WorldToScreen(const vec2<float>& point) const;
    void ScreenToCell(int sx, int sy, int* cx, int* cy) const;
    vec2<int> ScreenToCellPoint(const vec2<float>& point) const;
    void DrawSquareOutline(float x, float y, float size) const;

    // Sky light. Reading it reveals unrevealed surface cells that touch
    // open air (never announced to the peer).
    TBaseColor3<int> AmbientLightAt(const vec2<float>& point);
    TBaseColor3<int> AmbientLightAtCell(const vec2<int>& cell);
    // open receives the open neighbour, or the last one looked at.
    bool FindOpenNeighbour(const vec2<int>& cell, vec2<int>* open) const;
    TBaseColor3<int> CoarseLightColor(const vec2<int>& cell) const;
    bool IsEnclosedCell(int x, int y) const;
    bool IsEnclosedCoarse(int cx, int cy) const;
    // Top-left, top-right, bottom-right, bottom-left.
    void CellCornerColors(const vec2<int>& cell, uint16_t flags, TBaseColor3<int> out[4]);

    // Render hook: the dynamic objects of a kind, lit, at fine detail only.
    void DrawDynamicObjectsOfKind(int kind);

    // World drawing: queues the frame's entries into the Render layers.
    // Runs after UpdateViewport and before Render::DrawLayers.
    void Draw();
    // The floating texts, over everything of the world.
    void DrawFlyAwayers();
    // Before Draw: the parallax of each cave box, clipped to the box, and
    // the sky above the horizon row, drawn at once.
    void DrawBackgrounds();
    // After Draw: the water of open-air cells as depth-shaded strips (layer
    // 7), then the water of every watery cell with its edges and moves
    // (layer 88).
    void DrawWaterLevels();
    void DrawWaterSurface();
    // Both water passes, the second taking the first's light answers.
    void DrawWater();
    // True once (erasing the stamp) when the cell was built or dug more
    // than 5 seconds of game time ago.
    bool TouchTimedMarker(int cellIndex);
    uint8_t BackBorderMask(int x, int y) const;
    uint8_t ForegroundBorderMask(const BlockType* type, int x, int y) const;
    void DrawTypeLayers(const vec2<int>& cell, const vec2<float>& position, bool mirrored, BlockType* type,
                        const TBaseColor3<int> colors[4]);
    void DrawCornerFills(int cellIndex, const vec2<float>& position, uint8_t cornerBits,
                         const TBaseColor3<int> colors[4]);
    // Effects the drawing starts; their running comes with the update.
    void AddResourceGlow(const vec2<float>& point);
    void PlayCellSound(const vec2<int>& cell, const std::string& name);
    void StopCellSound(const vec2<int>& cell);

    // Static light records; a removal leaves the tree stale until the next query.
    int FindStaticLight(const vec2<int>& cell) const;
    void RemoveStaticLight(int index);
    void RebuildStaticLights();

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
    // One unit at the cell's centre, owner 0.
    void SpawnResourceAtCell(std::vector<DynamicEntity*>& out, int x, int y, int resource);
    // The drop roll of a block type at the cell's centre: out lists each
    // dropped resource once; withParent adds a plain parent's drops.
    void DropsOfBlock(std::vector<int>& out, int x, int y, int typeIndex, bool withParent);
    // Of the foreground, else the background, with the parent's.
    void DropsOfBlockAt(std::vector<int>& out, int x, int y);
    // The roll at a world pixel; a water drop whose container is out of
    // stock fills the cell instead of making an object.
    void DropsAt(std::vector<int>& out, int typeIndex, int px, int py);
    // Takes the first loose object at the cell for a carrier flying it to
    // target; its container leaves the stock.
    void CollectDroppedAt(std::vector<int>& taken, std::vector<int>& containers, const vec2<int>& target, int x,
                          int y);
    // Level preparation: repeated segments, default level properties, the
    // background set.
    void ArrangeSegments();
    void ResetLevelProperties();
    void SetParallax(const HashStringBase<32>& name);
    // Which resources and recipes exist on this level.
    void RefreshResourceAvailability();
    bool IsWaterResource(int resource) const;
    // Every recipe back to its state as read, for a new game.
    void ResetRecipeStates();

    // Block destruction: the block (typeIndex -1 any, else its own or its
    // parent's index) or the world object objectId at the cell, with its
    // chain, drops, experience, coins and events.
    void DestroyBlock(int x, int y, int typeIndex, int actorId, int objectId, bool byColony, bool withDrops);
    // Clears the cell's order flag, and its task and selection flags.
    void ClearCellTaskFlags(int x, int y);
    // A colony dig may discover a recipe (minerals and the -1 of a level-up).
    void StepRecipeDiscovery(const vec2<int>& cell, int resource, const std::string& text);
    // The peer's copy of a destruction.
    void SendBlockDestroyed(const vec2<int>& cell, int typeIndex, int actorId, int objectId, bool byColony,
                            bool withDrops);

    // Services and queries.
    // Doors open and close; in crasher mode the block goes.
    void UseCell(int x, int y);
    // Wakes the water of the eight cells around.
    void AddWaterAround(int x, int y);
    vec2<int> DynamicObjectCell(const DynamicEntity& object) const;
    void CollectDynamicObjectsOfKindAt(const vec2<int>& cell, std::vector<DynamicEntity*>& out, int attachment);
    // One unit of the stock onto the table at the cell while it has room.
    bool PutResourceOnTable(const vec2<int>& cell, int resource);
    void ArrangeTableObjects(const vec2<int>& cell);
    // Keeps 300 s (or the worm's window) of digs, one old record a call.
    void RecordDig(int x, int y, int actorId);
    bool CellHasAllProperties(int x, int y, bool withParent, std::initializer_list<int> ids) const;
    BlockType* BlockTypeOfResource(int resource) const;
    const ResourceType* GetResource(int index) const;
    void ObjectsOfItem(std::vector<ItemEntity*>& out, const HashStringBase<32>& name) const;
    std::string ResourceName(int index) const;
    std::string RecipeName(int index) const;
    std::string BlockTypeName(int index) const;
    // Objects not marked for removal.
    void CollectEntitiesWithProperty(std::vector<ItemEntity*>& out, int id) const;
    void EntitiesAtCell(std::vector<ItemEntity*>& out, const vec2<int>& cell) const;
    // The first object at the cell, marked for removal or not.
    ItemEntity* FindEntityAtCell(const vec2<int>& cell) const;
    // The dropped object with that persistent id and its place in the
    // list; null and -1 when there is none.
    std::pair<DynamicEntity*, int> FindDynamicObjectById(uint32_t id) const;
    void ExtendUsedArea(int x, int y);
    // The dirt, sand and lava types; fresh houses and trees.
    void InitSpecialBlocks();
    // A network client's trees' height table, made from the level's
    // vegetation template: the host built its own while placing the trees.
    void RestoreTreeMaxHeights();
    // Editor copies.
    void CopyFrom(World& other);
    // Copies of the other's block types, pointing at this World's records.
    void CopyBlockTypesFrom(const World& other);
    void CopyRect(const BlockRect& rect, const vec2<int>& destination);
    void ReloadBlockGraphics();

    // Loaders of the data files; an unreadable file leaves its table empty
    // and says so on the message log.
    void LoadResourceBinds(const std::string& file);
    void LoadRecipes(const std::string& file);
    void LoadItems(const std::string& file);
    // The block types with their children, drops and sounds.
    void LoadBlocks(const std::string& file);
    // Edge-shading masks, crack frames, cave backgrounds with their
    // underground layers (appended), the day and night gradient.
    void LoadMasks(const std::string& file);
    // The item type with that name hash; null for an empty name or none.
    Item* FindItem(const HashStringBase<32>& name) const;
    Item* FindItemByHash(uint32_t hash) const;
    Item* FindItemWithProperty(int id) const;
    std::vector<Item*> CollectTeslaTowerTypes() const;
    // Builds the block a resource builds, as the colony does.
    void BuildResourceBlock(int x, int y, int resource, bool forceFront);
    // Builds the type at the cell: a world object, seed, water, background
    // or foreground block, with lights, furniture, water, experience, the
    // quest event and a lifetime. spare is not read.
    void BuildBlock(int x, int y, int typeIndex, int spare, bool byColony, bool forceFront);
    // The block at the cell goes at GameClock + seconds.
    void SetBlockLifetime(float seconds, const vec2<int>& cell, int typeIndex);
    int ResourceIndexOfBlockType(int typeIndex) const;
    StaticLight MakeStaticLight(int x, int y, int kind, int radius, const TBaseColor3<int>& color,
                                float intensity) const;

    // Level map files: a version and the map block. ReadMap resolves block
    // type names and item types in source when given, else in this World;
    // a failed read leaves what was read so far (LoadMapFile clears it).
    void WriteMap(engFile& stream);
    bool ReadMap(engFile& stream, World* source);
    // Written whole in memory, then put in place of the old file.
    bool SaveMapFile(const std::wstring& path);
    // About the bytes WriteMap writes, for reserving its buffer at once.
    size_t MapBytesHint() const;
    bool LoadMapFile(World* source, const std::wstring& path);
    // The version, the used area and the level properties alone.
    bool LoadMapFilePreview(const std::wstring& path);

    // The entity factory: builds, announces, places, lights and registers a
    // world object of the type. Null for no type, or when the object became
    // a creature. Cell (0, 0) means not placed yet: no sound, no light.
    ItemEntity* CreateEntity(const Item* type, const vec2<int>& cell);
    // The object of the class the type's keywords choose, not registered.
    static ItemEntity* ConstructEntity(const Item* type);
    // Null for id 0.
    ItemEntity* FindEntityById(int id) const;
    ItemEntity* FindEntityByItem(const HashStringBase<32>& name) const;
    ItemEntity* FindEntityWithProperty(int id) const;

    // Level setup: what a World derives from its filled cells (revealed
    // sky, shapes, objects of object blocks, static lights, frozen or
    // active water, block instances, home and shop cells, warehouses), then
    // every placed object resets its looks.
    void FinishLevelSetup();
    // Copies the used area of a room World into this one, centred on
    // (x, y); land types follow this level's layers.
    void StampRoom(int x, int y, World& room);
    // The land block type for a cell of the level's layers; -1 for none.
    int LandTypeAt(const vec2<int>& cell, const std::vector<int>& landTypes) const;
    // Completes a World read from a save game.
    void AfterLoad();
    // Whether a block of the type (the cell's own when null) at the cell
    // leans the other way.
    bool ShouldMirrorAt(BlockType* type, const vec2<int>& cell) const;
    // A cell whose block above may start to fall; one check per cell.
    void QueueFallCheck(int cellIndex, uint8_t delayed, uint8_t immediate, int originRow);
    // A block at the cell may fall: inside, "can_fall", not held by a
    // "stayon" or "nodigunder" block above, no object on or over it.
    bool CanBlockFall(int x, int y) const;
    // The falling, moving and checked blocks of one frame.
    void UpdateFalling(float dt);
    // Drawn over the frame: the houses and the developer views.
    void DrawOverlay();
    // The water debug view's flow mark of a cell's extra bits; null none.
    static const char* WaterFlowMark(uint8_t extra);
    // The day phase's background animation at its place in the phase.
    void RestoreDayPhaseBackground();

    // The build placement test: whether the type (with a background type
    // built with it, -1 none) may stand at the cell; buildError and
    // buildBlockedCell tell why not.
    bool CanPlaceBlockAt(int x, int y, int typeIndex, int backTypeIndex);
    bool CanPlaceResourceAt(int x, int y, int resource);
    // size × size entries, 1 where a cell holds a foreground block.
    std::vector<int32_t> BuildOccupancyMask(int x, int y, int size) const;
    // Refreshes the mirror flag of the 3 × 3 cells around the cell.
    void UpdateMirrorFlags(const vec2<int>& cell);

    // Underground caves of a new level.
    void GenerateUndergroundCaves();
    // A carved cave of the level generator joins the zones.
    void AddCaveBox(const ZoneRecord& cave) { zones.push_back(cave); }
    void CarveCave(float chance, const vec2<int>& start, int count);
    void PickCaveTile(int cx, int cy);
    // Bit n set when neighbour n (upper left, up, upper right, left, right,
    // lower left, down, lower right) is enclosed.
    uint8_t CoarseNeighbourMask(int cx, int cy) const;

    // Grid scans for spawners and generation.
    // Free, over a blocked cell.
    bool IsFreeAboveSolid(const vec2<int>& cell) const;
    // A surface cell to stand on next to open air.
    bool IsOpenStandCell(const vec2<int>& cell) const;
    // Unlit background cells from rowOffset above the horizon down.
    void CollectDarkBackgroundCells(int rowOffset, std::vector<vec2<int>>& out);
    // Surface cells out of view, at least distance from home and houses.
    void CollectHiddenSurfaceCells(int distance, std::vector<vec2<int>>& out);
    // Columns within one of the home cell's or the shop cell's are kept
    // free of spawns and break flat runs.
    bool IsNearHomeColumn(int x) const;
    void PickSurfaceSpawnCells(int count, const SurfaceSpawnRule& rule, std::vector<vec2<int>>& out);
    // Runs of length cells above ground of equal height (of the type, or any).
    void FindFlatSurfaceRuns(int typeIndex, int length, std::vector<std::vector<vec2<int>>>& runs);
    // The first row from above the used area down that holds a block (or
    // blocks, following passability); height when none.
    int SurfaceRowAt(int x, bool followPassability) const;

    // The World's section of a save game; Load clears the World first, and
    // clears it again when a dynamic object or the map block fails.
    void Save(engFile& stream);
    bool Load(engFile& stream);
    // The object records of the two: the world objects of the map block
    // (their count, then each one's item type name and record) and the
    // dynamic objects of the World's section (their count and records). A
    // failed read logs why and returns false; LoadDynamicObjects then clears
    // the World, as Load does.
    void WriteObjects(engFile& stream);
    bool ReadObjects(engFile& stream);
    void SaveDynamicObjects(engFile& stream);
    bool LoadDynamicObjects(engFile& stream);
    // The stock and recipe records of the World's save section.
    void SaveResourceStates(engFile& stream) const;
    bool LoadResourceStates(engFile& stream);
    void SaveRecipeStates(engFile& stream) const;
    bool LoadRecipeStates(engFile& stream);

    // Light of the open sky, 0..255.
    int32_t dayLight = 255;
    TBaseColor3<int> ambientTint = TBaseColor3<int>(255, 255, 255);
    // The day and night gradient; owned.
    engImageData* dayNightGradient = nullptr;
    // The resource table; a record's position is its resource id.
    std::vector<ResourceType> resources;
    bool resourcesChanged = false;
    // The recipe table; only recipes with a product.
    std::vector<Recipe> recipes;
    // The colony's home cell.
    vec2<int> trackedCell;
    // The cell of the level's shop object.
    vec2<int> shopCell;
    std::vector<vec2<int>> spawnCells;
    // 1 while a level is played, 0 in the editor and previews.
    uint8_t gameMode = 1;
    // The surface row.
    int32_t horizonRow = 0;
    int32_t dayPhase = 0;
    int32_t dayExtra0 = -1;
    int32_t dayAlpha = 255;
    int32_t dayExtra1 = -1;
    int32_t sunsetAlpha = 0;
    int32_t dayExtra2 = -1;
    int32_t nightAlpha = 0;
    float phaseTimer = 0.0f;
    vec2<float> previousScroll;
    std::vector<FallingBlockRecord> fallingBlocks;
    std::vector<MovingBlockRecord> movingBlocks;
    // Min and max of the cells that hold a block.
    vec2<int> usedArea[2];
    std::vector<StaticLight> staticLightRecords;
    // Owned.
    std::vector<BlockType*> blockTypes;
    engParticleEmitterRef* highlightEmitters[6] = {};
    std::vector<ResourceGlowRecord> resourceGlows;
    std::vector<CellSoundRecord> cellSounds;
    float effectThrottle = 0.0f;
    float slowUpdateTimer = 0.0f;
    std::vector<Ref<DynamicEntity>> dynamicObjects;
    // The dynamic objects by the cell under them, for the wake of the
    // objects lying at and above a breaking block. The World files what it
    // makes, loads and steps and takes out what it drops.
    DynamicCellIndex dynamicCells;
    WorldObjectList objects;
    // Floating texts shown in the world (the mana a cast took); each goes
    // once it has faded.
    std::vector<Ref<FlyAwayer>> flyAwayers;
    Ref<Houses> houses;
    Ref<Trees> trees;
    int32_t sandType = -1;
    int32_t lavaType = -1;
    int32_t dirtType = -1;
    StaticLightsTree staticLights{this};
    // Screen position of the cursor light; (0, 0) none.
    vec2<int> cursorLight;
    std::vector<DigRecord> digHistory;
    std::vector<ItemEntity*> warehouses;
    int32_t trackedObjectId = 0;
    std::vector<BlinkRecord> blinks;
    BAEContainer blockEffects;
    // A peer's shake (kind 32): a cell outside the grid or a record of
    // another size is refused.
    bool ReceiveBlockShake(const uint8_t* data, size_t size);
    // Light of cells the sky does not reach.
    int32_t darkLevel = 35;
    std::vector<SegmentRecord> segments;
    // The last ArrangeSegments: each segment where it ended, with its count.
    std::vector<SegmentRecord> arrangedSegments;
    // 1 after ResetView: the update skips its simulation.
    uint8_t previewMode = 0;
    TaggedValueMap levelProperties;
    std::vector<vec2<int>> compassTargets;
    // Cells whose reveal is a quest event; an entry goes once used.
    std::vector<vec2<int>> eventCells;
    vec2<float> scrollDragTotal;
    std::vector<BBox> boxes;
    std::vector<ZoneRecord> zones;
    std::vector<RodadAreaRecord> rodadAreas;
    std::vector<AreaPointRecord> areaPoints;
    // Zombie ambushes of a biome level; the area points are its elf ambushes.
    std::vector<SpawnPointRecord> zombieSpawnPoints;
    std::vector<CoarseCell> coarseCells;
    std::vector<int32_t> loadRemap;
    // World objects and dropped objects made on this side.
    std::vector<Ref<Entity>> netCreations;
    std::vector<Ref<Entity>> netChanges;
    std::vector<CellFlagChange> cellFlagChanges;
    // Quake effects made on this side, for the peer.
    std::vector<QuakeRecord> quakes;
    // World objects made and removed on this side, as the peer is to copy
    // them (kind 33).
    std::vector<EnemyBuildingRecord> enemyBuildings;
    std::vector<int32_t> typeRemap;
    // Names the background set and the planet data of the level.
    HashStringBase<32> parallaxName;
    std::vector<FallCheckRecord> fallChecks;
    uint8_t digHistoryEnabled = 1;
    int32_t depthCounter = 0;
    // Cell index -> GameClock stamp of the last build or dig there.
    std::map<int32_t, float> timedMarkers;
    CellOrders cellOrders;
    ScheduledRemovals scheduledRemovals;
    // Screen pixels of the view.
    vec2<int> viewportSize;
    // The view in world pixels.
    vec2<float> viewSizeWorld;
    std::vector<WorldCell> cells;
    // Times a cell's CELL_UNREVEALED changed through the flag setters and
    // RevealAround: a light answer stands while it does not move.
    uint32_t revealChanges = 0;
    // World pixels; normally at most 0 on both axes.
    vec2<float> scroll;
    vec2<float> scaledScroll;
    // Size in cells.
    int32_t width = 0;
    int32_t height = 0;
    uint8_t showGrid = 0;
    // 1 in the editor: no sky and no parallax behind the level.
    uint8_t noBackgrounds = 0;
    // Pixels per cell side.
    int32_t blockSize = 40;
    float scaledBlockSize = 40.0f;
    std::vector<vec2<int>> releasedCells[2];
    std::vector<Ref<Item>> items;
    std::vector<int32_t> crackFrames;
    std::vector<CaveBackground> caveBackgrounds;
    std::vector<UndergroundLayer> undergroundLayers;
    std::vector<EdgeImage> edgeImages;
    vec2<float> scrollVelocity;
    int32_t buildError = 0;
    vec2<int> buildBlockedCell;
    float updateTimer = 0.0f;
    Border* snowBorder = nullptr;
    // Storm, day, sunset and night; engine texture handles.
    static constexpr int SKY_TEXTURE_COUNT = 4;
    int32_t skyTextures[SKY_TEXTURE_COUNT] = {-1, -1, -1, -1};
    // Activity ban and lock markers.
    int32_t markerTextures[2] = {-1, -1};
    int32_t coinCounter = 0;
    int32_t coinThreshold = -1;
    // One row per column, -1 none; made on first use.
    std::vector<int32_t> columnCache;
    std::vector<BlockType*> drawnBlockTypes;
    // Indices of the resources with "diver_helm".
    std::vector<int> diverHelms;

private:
    void AllocateGrid(int w, int h);
    // One row (or column) of a chain: drops, removal, orders, tree record.
    void RemoveChainRow(int x, int y, bool foreground, bool withDrops);
    void StepCoinCounter(const vec2<int>& cell, bool withDrops);
    void LayOutTable(const vec2<int>& cell, int kind);
    // One frame of a fall; true once it reached its target row.
    bool AdvanceFall(FallingBlockRecord& record, float dt);
    void MoveFallingLight(const FallingBlockRecord& record);
    void RunFallCheck(const FallCheckRecord& check, bool client);
    // Steps of Update.
    void UpdateBlinks(float dt);
    void UpdateCellSounds();
    void UpdateScheduledRemovals();
    void EraseScheduledRemoval(size_t position);
    void UpdateObjects(float dt);
    void UpdateFlyAwayers(float dt);
    void RemoveObject(ItemEntity* object);
    // One cell of Draw; false when the cell was skipped.
    bool DrawCell(int x, int y, int x0, int y0, int previousY, const TBaseColor3<int> above[4],
                  TBaseColor3<int> corners[4], std::vector<TBaseColor3<int>>& rowCache, std::vector<uint8_t>& rowValid);
    void RevealQuietly(const vec2<int>& cell);
    bool SkyBeforeFalloff(const vec2<int>& q, TBaseColor3<int>& out, int& r, vec2<int>& o);
    void RefreshViewSizes();
    void ClampScroll(float viewWidth, float viewHeight);
    uint8_t NeighbourMaskAt(int index) const;
    // A front variant for the cell that its left and upper neighbours of
    // the type do not show.
    uint8_t PickFrontVariant(int index, const BlockType& type);
    int EffectiveDirections(const WorldCell& cell, bool strict, bool mirrorCollide, bool mirrorDoor) const;
};

// The current world, or null.
extern World* CurrentWorld;
// Cell changes go to the network peer while set; cleared while a change
// that came from the peer is applied.
extern bool NetSendEnabled;
// Holds NetSendEnabled off while it lives: what is done meanwhile is not
// sent (a change that came from the peer, or one the peer makes itself).
// The previous value comes back, not true.
class QuietNet {
public:
    QuietNet() : saved_(NetSendEnabled) { NetSendEnabled = false; }
    ~QuietNet() { NetSendEnabled = saved_; }
    QuietNet(const QuietNet&) = delete;
    QuietNet& operator=(const QuietNet&) = delete;

private:
    bool saved_;
};
// Set around block changes the world makes by itself (falls, expiry).
extern uint8_t SystemBlockChange;
// Set around the block changes of a falling block's landing.
extern uint8_t BlockFallFlag;
// Set by every build; the events panel reads it.
extern uint8_t BuildDoneFlag;
// Blocks with "pyramid_block" destroyed this run, and colony digs.
extern int32_t PyramidCounter;
extern int32_t ColonyDigTotal;

// The size and offset of an image fitted into a square box by the sizing
// properties ("scale", "max_image", "scale_yaxis", "scale_xaxis", the align
// byte and the draw offsets). Offsets no rule sets keep their values.
void ComputeTypeImageSize(const Properties& type, int imageWidth, int imageHeight, bool mirrored, float& offsetX,
                          float& offsetY, float& width, float& height, float scale, float box);

// The Render layer of a block's foreground image by its layer kind.
int LayerForKind(int layerKind);

// Build masks: 1 and 0 exchanged; whether a matches b placed at offset
// (8 matches anything), mismatch receiving a's entry that differs.
std::vector<int32_t> InvertBuildMask(const std::vector<int32_t>& mask);
bool MatchBuildMask(const std::vector<int32_t>& a, const std::vector<int32_t>& b, const vec2<int>& offset,
                    vec2<int>* mismatch);

// Lets a test ask for the miner achievement again; it is asked once a run.
void ResetMinerMasterMarks();

// Whether the element has an attribute of exactly that name.
bool XmlNodeHasAttribute(const engXmlNode& node, const std::string& name);

// A colour of a save stream in the form of its SaveVersion; true without
// reading when the stream is not open. The colour changes only on success.
bool ReadColorFromStream(engFile& stream, TBaseColor3<int>& color);
