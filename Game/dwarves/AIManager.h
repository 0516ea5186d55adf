// The colony's task board: the work orders the player gives, the roster of
// dwarves, craft requests, names and wish types. Every tenth of a second it
// matches free dwarves (and imps and yetis, which only collect) to open
// orders and loose items; once a second it checks the orders again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "creatures/PathCalcContainer.h"
#include "creatures/Wish.h"
#include "dwarves/CharTask.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"
#include "objects/DynamicEntity.h"

class AI;
class Creature;
class DynamicEntity;
class House;
class HouseItem;
struct BedReservation;
struct SkillType;
class IEnemyBase;
class PathMan;
class World;
class Worker;
class engFile;

// One item ordered in the crafting panel.
struct RodadRequest {
    // The property that marks the station's block type.
    int32_t stationProperty = 0;
    int32_t product = -1;
    float workTime = 0.0f;
    int32_t id = 0;
};

// A candidate of the assignment pass: an agent and the work it could do.
struct Pair {
    Worker* worker = nullptr;
    Creature* creature = nullptr;
    Ref<CharTask> order;
    Ref<DynamicEntity> item;
    vec2<int> target;
    uint8_t flags[4] = {0, 0, 0, 0};
    int32_t cost = 0;
    uint8_t viaStore = 0;
    uint8_t spare = 0;
    // A warehouse to visit first (build and replace orders); else none.
    vec2<int> pickup;
    int32_t spareInt = 0;
    // Added to the base cost (minus the skill bonus).
    int32_t bonus = 0;
    std::vector<int32_t> extras;
};

// The candidate a dwarf took, with the searches toward it.
class ExPair : public ReferenceCount, public Pair {
public:
    ExPair(const Pair& from, AI* owner);
    ~ExPair() override;
    ExPair(const ExPair&) = delete;
    ExPair& operator=(const ExPair&) = delete;

    Ref<PathMan> paths;
};

class AIManager : public ReferenceCount, public IInstance<AIManager> {
public:
    AIManager();
    ~AIManager() override;
    AIManager(const AIManager&) = delete;
    AIManager& operator=(const AIManager&) = delete;

    // --- Orders -------------------------------------------------------
    // -1 when the order object is already listed.
    int32_t AddTask(const Ref<CharTask>& order);
    CharTask* AddDigFrontOrder(const vec2<int>& cell);
    CharTask* AddDigBackOrder(const vec2<int>& cell);
    // Foreground first when it yields a mined resource, else the back wall.
    CharTask* AddDigOrder(const vec2<int>& cell);
    void AddCutTreeOrder(const vec2<int>& cell);
    void AddGatherWaterOrder(const vec2<int>& cell);
    void AddRemoveObjectOrder(const vec2<int>& cell, ItemEntity* object);
    void AddFishingOrder(const vec2<int>& cell);
    // A replace order when the block may be replaced and some of the
    // resource is free; the stock is told either way unless it lacks it.
    void AddReplaceFrontOrder(const vec2<int>& cell, int resource);
    void AddReplaceBackOrder(const vec2<int>& cell, int resource);
    // A build order of the resource at the cell; placing the same one again
    // takes it away.
    void PlaceBuildOrder(int resource, const vec2<int>& cell);
    // Replaces the build orders at the cell with a water order.
    void AddPlaceOrder(int resource, int x, int y);
    // First check and hints of a new dig order.
    void OnOrderAdded(int index);
    void RemoveTask(CharTask* order);
    bool RemoveTasksAt(const vec2<int>& cell, int mask);
    CharTask* FindTaskAt(const vec2<int>& cell, int mask) const;
    CharTask* FindTaskOfObject(const ItemEntity* object) const;
    bool HasBuildOrderAt(const vec2<int>& cell) const;
    std::vector<CharTask*>& CollectBuildOrdersAt(std::vector<CharTask*>& out, const vec2<int>& cell) const;
    // The block type index a pending order at the cell builds when it has
    // the property (lacks it when negate); -1 none.
    int FindOrderBlockAt(const vec2<int>& cell, int property, bool negate) const;
    // Clears hold on every order and checks the dig orders at once.
    void ReleaseHeldOrders();
    bool IsResourceAvailable(int resource) const;
    bool IsResourceUnused(int resource) const;
    bool IsNearHome(const vec2<int>& cell) const;
    void CancelRodadOrder(CharTask* order);
    int32_t GetRodadRequestResource(int32_t id) const;
    // One request per item ordered; none for a product no station makes.
    void AddRodadRequests(int product, int count);
    // The last request takes the freed place.
    void RemoveRodadRequestAt(int index);
    int CountRodadRequests(int product) const;
    int CountTakenTasks(int mask) const;
    // Every dwarf drops its work, the orders go and the searches stop (a
    // level ends).
    void ClearAllWork();

    // --- Roster -------------------------------------------------------
    bool HasWorker(const Worker* w) const;
    Worker* FindWorkerAt(const vec2<int>& cell, const Worker* excluded = nullptr, bool idleOnly = false) const;
    // Also a dwarf escaping (job 41) along a path that ends in the cell.
    Worker* FindWorkerOnCell(const vec2<int>& cell, const AI* excluded) const;
    Worker* FindStandingWorkerAt(const vec2<int>& cell, const Worker* excluded) const;
    void CollectWorkersAt(const vec2<int>& cell, std::vector<Worker*>& out) const;
    Worker* FindWorkerAtPoint(const vec2<float>& point) const;
    bool IsBlockedByWorkerAhead(Worker* w) const;
    bool PushWorkersFromCell(const vec2<int>& cell, Worker* excluded);
    void CancelOthersHeadingTo(const void* object, Worker* w);
    void ReleaseWorker(Worker* w);
    Wish* FindWishByName(const std::string& name) const;
    static bool SameLayerClass(int a, int b);
    // Active dwarves that are neither dead nor in the dead state.
    int CountLivingWorkers() const;
    // The worker as a dwarf agent that is up and about; null otherwise.
    static AI* AsActiveDwarf(Worker* worker);

    // --- The frame ----------------------------------------------------
    void Update(float dt);
    void CheckOrders();
    void DispatchCandidates();
    void BuildCandidates(std::vector<Pair>& list);
    void CheckWorkers();
    // The candidate order: not a strict weak order (the dig-row rule), so
    // the list is sorted by a stable merge that only asks a < b.
    static bool ComesBefore(const Pair& a, const Pair& b);
    static void SortCandidates(std::vector<Pair>& list, std::vector<Pair>& scratch);

    // --- Dwarves ------------------------------------------------------
    Worker* CreateWorker(const std::string& typeName, const vec2<int>& cell);
    void LoadNamesAndWishes();
    // Replaces the names with the lines of a text file (blanks trimmed from
    // both ends). A file that cannot be read keeps the names there are.
    void LoadNames(const std::string& path);
    // The wish types of a wish file, in file order, after those already read.
    void LoadWishes(const std::string& path);

    // --- What the other pieces of the board give (their own issues) ---
    void SuspendOrder(CharTask* order, int reason);
    void RecheckOrder(CharTask* order);
    bool CheckOrderBuildable(CharTask* order);
    // The skill property the order needs; 0 none.
    int SkillForOrder(const CharTask* order) const;
    // False when the order is left to a dwarf of the profession: the first
    // such dwarf free for it gets it as its pending order.
    // skill: the order's SkillForOrder when the caller has it, else -1.
    bool CheckSkillRule(Worker* w, CharTask* order, int skill = -1) const;
    bool IsResourceWanted(int resource) const;
    void UpdateNewWorkerTimer(float dt);
    void CheckAmbushPoints(const vec2<int>& cell);
    // The ingredients of count crafts of the product back into the stock.
    void RefundRodad(int resource, int count);
    void CancelPathsOfOwner(const void* owner);
    void WelcomeReaction(Worker* newcomer);
    void DetachWorkerAt(const vec2<int>& cell);
    bool HasFreeDigOrderNear(const vec2<int>& cell) const;
    void CompleteReplaceDig(Worker* w, const vec2<int>& cell);
    CharTask* MakeBuildOrder(int resource, const vec2<int>& cell);
    // The visible objects carrying the property, by cell.
    void CellsOfObjectsWithProperty(int property, std::vector<vec2<int>>& out) const;
    // Siege mode switched: the dwarves forget their targets.
    void ForgetTargets();
    // The dwarves within radius cells of the source join the fight: idle
    // ones only, or those free to fight.
    void AlarmIdleDwarves(Worker* source, IEnemyBase* enemy, float radius);
    void AlarmDwarves(Worker* source, IEnemyBase* enemy, float radius);

    // Told of a cell before its unrevealed flag is cleared.
    void OnCellRevealed(const vec2<int>& cell);
    // A cell's block changed: orders through it re-plan and suspended
    // orders near it wake.
    void OnCellChanged(const vec2<int>& cell);
    // A device block went: the craft orders on its cell go, and with the
    // last station of its kind the queued requests, their ingredients
    // given back.
    void OnBlockDestroyed(const vec2<int>& cell, int typeIndex);
    // Bed owners and the houses' beds.
    void OnBedRemoved(const vec2<int>& cell);
    // False while a dwarf holds the bed at the cell and is not on its way to it.
    bool IsBedFree(const vec2<int>& cell) const;
    void RelinkBedsOfHouse(House* house);
    void AssignRememberedBeds(House* house);
    void RelinkBeds();
    // Whether a build order of the resource may go to the cell; a refusal
    // shows its hint.
    bool CheckKnightThroneRule(int resource, const vec2<int>& cell) const;
    // Creature marks, by the target's identifier: a second toggle takes the
    // mark away. An identifier no registered target has is ignored.
    void ToggleKillMark(uint32_t identifier);
    void ToggleShearMark(uint32_t identifier);
    void ToggleCatchMark(uint32_t identifier);
    void ToggleFreeMark(uint32_t identifier);
    // Lamps ("light" and "switch"): off leaves a task watching the cell for
    // a dwarf to relight it, on restores the static light. Reads no board
    // state: water may switch a lamp off before any board exists.
    static void SwitchLight(int x, int y, bool on);
    // Appends a light order for the cell, even beside an equal one.
    CharTask* AddLightOrder(const vec2<int>& cell);

    // Render hooks: dwarves of a draw layer, the order marks of a layer,
    // and the overlays of those in view.
    void DrawAgents(int layer);
    void DrawOrderMarks(int layer);
    void DrawOverlays();

    // Escape searches: the safe zones a fleeing dwarf heads for.
    struct EscapeZone {
        vec2<int> centre;
        int32_t radius = 0;
        std::vector<vec2<int>> cells;
    };
    std::vector<EscapeZone> escapeZones;

    // The work orders and workers section of the game file, the creature
    // registry's section after it. Load stops at the first failed read and
    // keeps what it read up to there.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);
    // The dwarf a save names by its roster index: the roster as the last load
    // read it, before the dead left it (null for those), else the roster.
    // Null out of range.
    Worker* WorkerBySavedIndex(int32_t index) const;
    // The order a dwarf's record names by its place in the saved list, null
    // for one the load dropped (the list after it has shifted) or out of range.
    CharTask* OrderBySavedIndex(int32_t index) const;
    // The roster and orders as read stop answering once the world has its
    // dwarves back.
    void ForgetLoadedRoster();
    std::vector<Ref<Worker>> loadedRoster;
    std::vector<Ref<CharTask>> loadedOrders;

    // --- Members, in order --------------------------------------------
    int32_t newWorkerCount = 0;
    int32_t workersToAdd = 0;
    int32_t biomeWorkersLeft = 0;
    float respawnTimer = 0.0f;
    int32_t shownCountdown = -1;
    int32_t zombieSpawnCount = 0;
    int32_t elfSpawnCount = 0;
    int32_t thoughtCloudImage = -1;
    int32_t speechCloudImage = -1;
    iqArray<Ref<Worker>> workers;
    iqArray<Ref<Worker>> remoteWorkers;
    iqArray<Ref<CharTask>> orders;
    World* world = nullptr;
    std::vector<RodadRequest> rodadRequests;
    std::vector<std::string> names;
    PathCalcContainer pathsByWorker;
    PathCalcContainer pathsByOrder;
    int32_t deathCounter = 0;
    int32_t nextWorkerSerial = 0;
    // The last dig note (flag, cell, dwarf number): carried and saved.
    uint8_t flagA = 0;
    vec2<int> pair;
    Worker* selectedWorker = nullptr;
    float assignTimer = 0.1f;
    int32_t valueC = 0;
    std::vector<Pair> candidates;
    iqArray<Ref<Wish>> wishes;
    int32_t populationRecord = 1;
    int32_t lastHelmetPick = -1;
    float checkTimer = 0.0f;
    // The order check pass and the assignment pass run (the main menu's
    // backdrop turns both off).
    uint8_t checksEnabled = 1;
    uint8_t assignEnabled = 1;
    float siegeHintTimer = 0.0f;
    // Never on the roster: its movement rules serve the warehouse searches.
    Ref<Worker> templateWorker;

    // Scratch of the sort, kept so that a pass allocates nothing.
    std::vector<Pair> sortScratch;
    // Positions in candidates of the records the last pass handed out.
    std::vector<int32_t> handedOut;
    // The cost lowered for a dwarf's skill in an order: the factor times
    // the level, scaled in single precision and cut to a whole number k,
    // gives (2k)^2.
    static int SkillBonus(float factor, float level);
    // The template dwarf of the warehouse searches, kept off every target
    // and light list.
    void MakeTemplateWorker();
    // The game is in siege mode.
    static bool InSiege();
    // Warehouse legs of build and replace orders: the warehouses outside
    // the dark, the path mode toward a site, the searches from a site, and
    // a dwarf's record for an order (false: none for this dwarf now).
    void CollectRevealedWarehouses(std::vector<vec2<int>>& out) const;
    int BuildPathMode(const CharTask* order) const;
    void StartWarehouseSearches(CharTask* order, const std::vector<vec2<int>>& revealed);
    bool PlanBuildCandidate(Worker* w, CharTask* order, const std::vector<vec2<int>>& revealed, Pair& pair);

    // the roster's fallen dwarves, thinned by each arrival
    void RemoveFirstDead();

    // What the panel and the storage show as usable for new build orders:
    // the stock (999 for an infinite one) and what builders carry, less
    // what build and replace orders already claim; never below 0.
    int GetFreeResourceCount(int resource) const;

    // roster, clan levels and new arrivals
    // Living dwarves and the fallen whose soul is leaving or kept.
    int CountClanWorkers() const;
    int CountAttackersOf(const IEnemyBase* target) const;
    // Other fighters within 60 px of the dwarf standing closer to their own
    // target than it stands to its.
    int CountCloserAttackers(Worker* w) const;
    Worker* NearestIdleWorker(const Worker* w) const;
    // Another dwarf of the roster has satiety below 3.
    bool IsAnyOtherHungry(const Worker* w) const;
    // A reservation of the first bed of a valid house that no dwarf holds or
    // sleeps on; null when every bed is taken.
    Ref<BedReservation> FindFreeBed();
    // The reservation record of a house's bed.
    static Ref<BedReservation> ReserveBed(HouseItem* item);
    // Null on an empty skill list.
    const SkillType* RandomSkillType() const;
    void ResetWorkersNear(const vec2<int>& cell);
    void WaveReaction();
    // The copy of a dwarf the sending peer announced as its own; null when
    // the owner is not the sender or a colour part lies outside 0..255.
    Worker* AddRemoteWorker(int32_t red, int32_t green, int32_t blue, int32_t ownerKey, int32_t sender);
    // The reaction state for a while of 3 to 8 s.
    static void StartReaction(Worker* w, int reactionState);
    void UpdateCountdownHud();
    void OnClanLevelChanged(int oldLevel, int newLevel);

    // The group the order is kept or dropped with: itself alone for a dig
    // order whose block is gone, held or unripe, else the orders connected
    // to it through touching cells (dig orders there only on diggable,
    // flooded or unrevealed ground), in the order the flood fill reaches
    // them. Answers the first active member met (null none).
    CharTask* CollectOrderGroup(CharTask* order, std::vector<CharTask*>& group) const;
    // Build and replace orders that claim the resource, and the builders
    // carrying it on such an order.
    int CountOrderedResource(int resource) const;
    int CountCarriedResource(int resource) const;
    // Cells the other side of a network game revealed (kind 59), revealed
    // here when that side is defeated.
    std::vector<vec2<int>> opponentCells;
    // Dwarves on their way to put a load away take build orders that need it.
    void SendCarriersToBuildOrders();
    // The dwarf's build order is done: the block goes up when it brought
    // the material and the world still takes it; the order goes either way.
    void CompleteBuildOrder(Worker* w, const vec2<int>& cell);
    // The second half of a replace order: the new block goes in.
    void CompleteReplaceBuild(Worker* w, const vec2<int>& cell);
    // The first build or replace order in reach that needs one of the
    // resources and that no nearer dwarf holds; null none.
    CharTask* FindBuildOrderForLoad(Worker* w, const std::vector<int32_t>& resources) const;
};
