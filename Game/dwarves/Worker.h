// The player's dwarf: an agent of the creature core that takes work orders
// from the task board, walks, digs, carries and fights, gains skills, wears
// equipment and lights its surroundings. Reference counted: the roster holds
// one count, notices, wish bubbles and path requests that refer to a dwarf
// hold others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AffecterContainer.h"
#include "creatures/Battle.h"
#include "dwarves/Skills.h"
#include "dwarves/TimerDelegate.h"
#include "framework/core/Colors.h"
#include "world/DynamicLighting.h"

class CharTask;
class Creature;
class DynamicEntity;
class ExPair;
class BlockWaterPond;
struct BewareRecord;
class Rails;
template <class T>
class PathStructTyped;
class PathWorker;
class FlyAwayer;
class IContainer;
class Item;
class ItemEntity;
class MPortal;
class PathMan;
class Wish;
class WishEntity;
struct Pair;

// What a dwarf in a timed action (or climbing) is busy with; saved as is.
namespace TimedActionKind {
constexpr int32_t kNone = 0;
constexpr int32_t kAfterDig = 1;
constexpr int32_t kFishing = 2;
constexpr int32_t kLiftWait = 3;
constexpr int32_t kLiftBoard = 4;
constexpr int32_t kLiftRide = 5;
constexpr int32_t kTrolleyWalk = 6;
// Holds a trolley and waits for it to stand still.
constexpr int32_t kTrolleyWait = 7;
constexpr int32_t kTrolleySearch = 8;
constexpr int32_t kTrolleyRide = 9;
constexpr int32_t kPortal = 11;
constexpr int32_t kLiftMaybe = 12;
// The edge moves of a climb.
constexpr int32_t kClimbWall = 13;
constexpr int32_t kClimbEdge = 14;
constexpr int32_t kClimbHole = 15;
// Older saves hold this kind; no ride uses it any more.
constexpr int32_t kRetired = 17;
}  // namespace TimedActionKind

// The dwarf's bed: its cell, the bed object and the house's verdict.
struct BedReservation : public ReferenceCount {
    vec2<int> cell;
    Ref<ReferenceCount> bed;
    uint8_t houseValid = 0;
    float healRate = 0.0f;
};

// An effect that follows the dwarf.
struct AttachedEffect {
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t slot = -1;
    float remaining = 0.0f;
    bool timed = false;
    // Drawn before the body (an elixir's aura), else over it.
    bool behind = false;
};

struct VisitedShelter {
    vec2<int> cell;
    float score = 0.0f;
    float visits = 0.0f;
};

class Worker : public Battle, public AffecterContainer, public TimerDelegateContainer, public DLight {
public:
    // The board makes dwarves with "worker".
    Worker(World* world, bool mostDerived, const std::string& typeName);
    ~Worker() override;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // --- Agent slots --------------------------------------------------
    void Update(float dt) override;
    void SetCell(int x, int y) override;
    bool CanEndTimedAction() override;
    float GetSpeed() override;
    bool ReplanPath(AI* other) override;
    void SetState(int value) override;
    void SetJob(int value) override;
    bool IsDead() override;
    bool IsInactive() override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override;
    void Reset() override;
    bool CanEnterCell(int x, int y, const vec2<int>& from) override;
    void UpdateCombat(float dt) override;

    // --- Target slots -------------------------------------------------
    int GetKind() override;
    int GetThreatClass() override { return 2; }
    int GetSide() override;
    bool IsOutOfReach() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // --- Affect container: the health hook ----------------------------
    void ChangeHealth(float delta) override;

    // --- Light --------------------------------------------------------
    vec2<int> GetLightCell() const override { return cell; }
    vec2<float> GetLightPosition() const override { return position + lightOffset; }
    bool IsLightOn() const override;

    // --- Lifecycle ----------------------------------------------------
    void RaiseAlarm(IEnemyBase* attacker, bool preferIdle);

    // --- Update and dispatch ------------------------------------------
    bool StartJob();
    bool CanCarryMore() const;
    // The fall-break rule of a cell change.
    void CheckFallBreak();

    // --- Skills -------------------------------------------------------
    void GainSkill(int property, float amount);
    void CheckAllSkills();
    float GetEffectiveSkill(int property);
    float ApplySkillBonus(float value, int property);

    // --- Work ---------------------------------------------------------
    void DoDigTask(float dt);
    void CancelCurrentTask();
    bool GoUnload(bool force);
    bool RequestSleep(bool force);
    int StopSleeping(bool force);
    void TakeCandidate(const Pair& candidate);
    bool HasToolForOrder(CharTask* order);
    void YieldCandidate(const void* object, int value);
    bool CanTakeOrder(CharTask* order);
    bool OrderDigAt(int x, int y);
    void OrderBuildAt(int x, int y, int resource);
    void RecordJobStart();
    int CountRecentDigs(int limit) const;
    int ClearWishes(bool all);
    void UpdateTaskSearch();
    bool MayTakeOverFrom(Worker* other);
    // Stops the dwarf's work for another that takes it over.
    void StopAndCancel();

    // --- Equipment ----------------------------------------------------
    void Equip(int resource, int slot);
    int BestTool(int blockType);
    int GetEquippedOfClass(int equipmentClass) const;
    static void ShowItemVisual(Worker* owner, int resource, int slotClass,
                               std::vector<SpineAnimationEntity*>& skeletons);
    void ShowSlotVisual(int slot, int resource);
    void RefreshEquipmentVisuals();
    void CollectSkeletons(std::vector<SpineAnimationEntity*>& out);
    // The tool for the order's block or object, into the current tool.
    void ChooseToolForOrder(CharTask* order);

    // --- What the dwarf's other pieces give (their own issues) --------
    bool IsAtGoal();
    bool FindUseForLoad();
    bool SeekUseForLoad(bool force);
    // Lapsed entries go as the memory is walked.
    bool IsOrderExcluded(const CharTask* order);
    // 0 or less: the configured time.
    void ExcludeOrder(CharTask* order, float seconds);
    void RefreshWarehousePaths();
    PathStructTyped<PathWorker>* AddPathLeg(const vec2<int>& from, const vec2<int>& to, int flags);
    void BroadcastState(int a, int b);
    void HandlePathObstacles();
    void UpdateRide(float dt);
    bool GoSleep();
    int GetCarryCapacity() const;
    void UpdateHeldWeapon();
    void SendWeapon();
    void AddAmmoForWeapon(int resource);
    void RemoveAmmoForWeapon(int resource);
    void HideHelmetVisuals();
    void HideBootsVisuals();
    void HideClothVisuals();
    void HideToolVisuals();
    void HideItemVisuals();
    void PurgeTargets();
    void StopWorkSound();
    bool IsHelmAvailable() const;
    bool CanWorkUnderWater() const;
    bool CanBreatheUnderWater() const;
    void ForgetAttacker();
    bool UnloadAtWarehouse();
    void UpdateVitals(float dt);
    void CheckNeeds(float dt);
    void UpdateIdleNeeds(float dt);
    void UpdateIdleChat(float dt);
    void UpdateDirectControl(float dt);
    void UpdateSiege(float dt);
    bool IsInBewareReach(const BewareRecord& record, const vec2<int>& cell, int reach) const;
    void FleeTornado();
    bool IsCellAllowed(const vec2<int>& cell) const;
    void AddWish(Wish* wish, bool idleOnly, int value);
    // Says the text over the dwarf's head for the seconds, in place of what
    // it said before; only while its cell is in view.
    void Say(const std::string& text, float seconds);
    void RemoveWish(Wish* wish);
    void DropCarried();
    void PutToolAway();

    // --- Members, in order --------------------------------------------
    Ref<CharTask> currentOrder;
    Ref<CharTask> pendingOrder;
    Ref<ReferenceCount> interactionObject;
    std::vector<int32_t> carried;
    std::vector<int32_t> fetchList;
    std::vector<int32_t> ammunition;
    int32_t equipment[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t equipmentVisuals[7] = {-1, -1, -1, -1, -1, -1, -1};
    Ref<BedReservation> bed;
    vec2<int> rememberedTargetCell;
    // 0 the go-to-sleep retry, 1 the eat retry, 2 the unload-again timer.
    float timers[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float restTimer = 0.0f;
    int32_t reservedWords[2] = {0, 0};
    // [1]: the beware-zone-met flag.
    bool flags2[2] = {false, false};
    bool avoidBeware = true;
    std::vector<int32_t> borrowedContainers;
    vec2<int> rememberedBedCell;
    std::vector<int32_t> jobHistory;
    int32_t timedActionKind = 0;
    std::vector<Ref<DynamicEntity>> dugObjects;
    Ref<PathMan> pathMan;
    Skills skills;
    // Heading to shelter, arrived at shelter, answering a horn, sleep
    // requested after an interruption.
    bool siegeFlags[4] = {false, false, false, false};
    Ref<FlyAwayer> floatingText;
    std::vector<AttachedEffect> attachedEffects;
    std::vector<vec2<int>> reachableWarehouses;
    std::vector<VisitedShelter> visitedShelters;
    TBaseColor3<int> bodyTint{0, 0, 0};
    int32_t soulPhase = 0;
    int32_t deathNumber = 0;
    int32_t dwarfNumber = 0;
    TBaseColor3<int> tints[2] = {{0, 0, 0}, {0, 0, 0}};
    std::vector<std::string> texts;
    std::vector<int32_t> foodHistory;
    float workTimer = 0.0f;
    float workTotal = 0.0f;
    float timeSinceAction = 0.0f;
    float countdowns[2] = {0.0f, 0.0f};
    std::vector<Ref<WishEntity>> wishBubbles;
    std::vector<Ref<ReferenceCount>> objectLists1[2];
    Ref<ReferenceCount> foodTarget;
    bool lowHealthNotice = false;
    bool hungerNotice = false;
    // The tool or weapon in hand.
    int32_t weaponIndex = -1;
    float toolCountdown = 0.0f;
    int32_t bubblesEffect = -1;
    // "scared", "nobed", "hangry", "want_sleep", "inwater", "dialog",
    // "thinking", "need_home", "waiting".
    Ref<Wish> wishKinds[9];
    bool inWaterNotice = false;
    Ref<ReferenceCount> fish;
    vec2<int> obstacleCell;
    Ref<ReferenceCount> lift;
    std::vector<int32_t> scratch1;
    Ref<ReferenceCount> trolley;
    float trolleyFactor = 0.0f;
    Ref<ReferenceCount> rideObject;
    std::vector<Ref<ReferenceCount>> objectLists2[2];
    int32_t speechHint = -1;
    float lastShownSatiety = 0.0f;
    float lastShownHealth = 0.0f;
    int32_t divingHelm = -1;
    int32_t groundEffect = -1;
    Ref<SoundInstance> sleepSound;
    int32_t sleepEffect = -1;
    TBaseColor3<int> skinColor{0, 0, 0};
    TBaseColor3<int> hairColor{0, 0, 0};
    std::string savedTexts[2];
    vec2<float> lightOffset;
    int32_t scratchValue = 0;
    float cooldown = 0.0f;
    bool flag1 = false;
    std::vector<int32_t> vectors1[2];
    int32_t workEffect = -1;
    float baseSwimPeriod = 0.0f;
    int32_t climbCounters[2] = {0, 0};
    Ref<SoundInstance> breathSound;
    std::string texts3[3];
    float scaleOffset = 1.0f;
    int32_t effectSlot = -1;
    float alarmCooldown = 0.0f;
    Ref<SoundInstance> workSound;
    Ref<ReferenceCount> heldItem;
    std::vector<Ref<ReferenceCount>> heldItems;
    Ref<IEnemyBase> rememberedAttacker;
    float rememberedAttackerValue = 0.0f;
    Ref<ReferenceCount> shelterRequest;
    int32_t carriedAnimal = 0;
    OwnedPtr<IContainer> pathResultCallback;
    // Fell from a climb; reached a ledge going up; going sideways.
    bool edgeFlags[3] = {false, false, false};
    float idleCountdown = 0.0f;
    float distanceWalked = 0.0f;
    bool flag2 = false;
    float warehouseRefreshTime = 0.0f;
    bool waitingForOthers[2] = {false, false};
    std::vector<int32_t> scratch2;
    vec2<int> shelterTarget;
    vec2<int> shelterEnd;
    Ref<SpineAnimationEntity> animalBags[2];
    std::string texts2[2];
    Ref<SpineAnimationEntity> skeleton;
    int32_t syncedItemCount = 0;
    int32_t reserved3[3] = {0, 0, 0};
    float soulTimer = 0.0f;

    // --- Working state the Parts name beside the table -----------------
    // The candidate taken from the board.
    Ref<ExPair> taken;
    // The per-slot base item (plain clothes, plain weapon); -1 none.
    int32_t baseItems[7] = {-1, -1, -1, -1, -1, -1, -1};
    // Set while CancelCurrentTask runs.
    uint8_t cancelling = 0;
    int32_t wakeCounter = 0;
    float wakeWindow = 0.0f;
    // 83 awake, 79 asleep or dead.
    int32_t drawLayer = 83;
    uint8_t cellClearing = 0;
    uint8_t canBreathe = 0;
    uint8_t sleepRequested = 0;
    uint8_t mayIdle = 1;
    float timeSinceBreak = 1000.0f;
    // The two run timers the run-time limits watch.
    float runTime = 0.0f;
    float pointTime = 0.0f;
    // A copy of another player's dwarf.
    uint8_t remote = 0;
    uint8_t markedForDeath = 0;
    uint8_t enemyNearby = 0;
    uint8_t warehouseRefresh = 0;
    uint8_t revealKind = 0;
    // Resource index of the tool chosen for the current work; -1 none.
    int32_t currentTool = -1;
    // The player's colour given at creation.
    TBaseColor3<int> playerColor{255, 255, 255};
    // The lobby record's int of a travelling dwarf.
    int32_t travelValue = 0;
    // Orders the dwarf will not take for a while: the cell, the layer and
    // until when.
    struct ExcludedOrder {
        vec2<int> cell;
        int32_t layer = 0;
        float until = 0.0f;
    };
    std::vector<ExcludedOrder> excludedOrders;

    // Died away from the colony (the lost-worker walk).
    bool diedAway = false;
    // Set once the worker's colour was set by hand.
    bool colorSet = false;
    // Beware objects in the dwarf's column make its escape steps dear.
    uint8_t danger = 0;

    // The items lying by a taken one that the dwarf collects on the same walk.
    void ReserveItemsNear(const DynamicEntity& item);
    // An item nobody reaches: it and those beside it wait for the board.
    void SetAsideItemsNear(DynamicEntity& item);

    // The pond the fishing job works.
    Ref<BlockWaterPond> pond;
    // The health a dive of the current path needs; 0 when it needs none.
    float diveHealth = 0.0f;

    // The job handlers the update hands the frame to.
    void DoHaircutTask(float dt);
    void DoCarryAnimalTask(float dt);
    void DoReleaseTask(float dt);
    void DoRodadWork(float dt);
    void DoFishingTask(float dt);
    void DoCollectTask(float dt);
    void DoCarryTask(float dt);
    void DoBuildTask(float dt);
    void DoSleepWalkTask(float dt);
    void DoEatTask(float dt);
    // A search that ended: a path walks, none stops at the goal test, which
    // fails; the retry timer keeps the errand from starting again at once.
    void PollPathWait(float& retryTimer);
    void DoAttackPathStep(float dt);

    // The dwarf's own searches to the warehouses, found or not, paired with
    // a build order's by warehouse cell.
    std::vector<Ref<PathContainer>> warehousePaths;
    void OnWarehousePathFound(bool found, PathMaker* maker);

    // movement graph
    bool IsCellBlocked(int x, int y, bool permeable, const vec2<int>& from) override;
    bool IsWalkableCell(int x, int y, bool flag1, bool flag2) override;
    bool IsPathUnderWater() const;
    int CountFreeRowsBelow(int limit);
    // Below this health the dwarf avoids traps of deep water; set from its
    // parameters.
    float escapeAloneHealth = 0.0f;

    // path legs and rail detours
    void OnPathBuilt(std::vector<Ref<PathPoint>>& points) override;
    bool IsRidingLift() const {
        return state == AIAction::TimedAction && timedActionKind == TimedActionKind::kLiftRide;
    }
    static int CountTrolleyRiders(const std::vector<Ref<Worker>>& dwarves, const Rails& rail);

    // agent overrides: state, cell, passability and escapes
    void Draw(const vec2<float>& offset) override;
    bool CanFight() override { return CanBeInterrupted(); }
    bool CanBeInterrupted();
    void EscapeFromCell();
    void PassPortal(MPortal* portal, const vec2<int>& exit);
    vec2<int> GetHeadingCell() const;
    void EndReaction();
    // The result of the search away from a tornado.
    void OnEscapePath(bool found, PathMaker* maker);
    // A timed action that may be broken off (a sleep request, a fight).
    uint8_t interruptible = 0;
    // Set by the job code; the roam job's reset clears both.
    uint8_t holdFlag = 0;
    uint8_t orderPending = 0;
    // Set with the job that re-plans its order from the start.
    uint8_t reevaluate = 0;
    // True while the state is the attack state.
    uint8_t attackState = 0;
    float sleepSettle = 0.0f;
    // The cells a dynamic object that holds the dwarf carries it along.
    std::vector<vec2<int>> heldRoute;

    // climbing, ledges and gap jumps
    void StepMove() override;
    void UpdateMovement() override;
    void StepToTarget();
    bool CanClimbAlongPath(int side);
    bool CanClimbDownPath(int side);
    bool IsClimbUpStep(const PathPoint* a, const PathPoint* b);
    bool HasWallBeside(const PathPoint* a, const vec2<int>& at);
    // The facing to keep while climbing; 0 none.
    int32_t climbFacing = 0;
    // The corner of an edge move, as a cell and in pixels.
    vec2<int> climbTargetCell;
    vec2<float> climbTargetPoint;

    // direct control
    // Drops control inside a magic pyramid, with the hint; force asks it of
    // a dwarf not yet controlled.
    bool LeaveControlInPyramid(bool force);
    // The steering input as last applied; its y is the vertical climb direction.
    vec2<int> lastInput;
    // The cell the steering points at.
    vec2<int> aimCell{-1, -1};
    // Set on or over a ladder, with the cell where it was set.
    bool ladderMemory = false;
    vec2<int> ladderMemoryCell{-1, -1};

    // healing with a staff
    // A wounded dwarf within range and an elixir in stock for it.
    bool FindHealTarget();
    Ref<IEnemyBase> healTarget;
    // Resource index of the elixir; -1 none.
    int32_t healElixir = -1;
    // Set while the staff is the weapon in hand.
    bool staffFlag = false;

    // swimming
    // The swim period after the swimmer's skill: base / (1 + b).
    float swimPeriod = 0.0f;

    // firing position
    // Set while the dwarf walks towards a target to shoot from afar.
    bool approachFlag = false;
    bool StartFiringPosition(int range);

    // parameters, animation table and what the skeleton's slots draw
    static bool ShowsTool(int slot);
    static void CollectNumberedWishes(const std::string& base, std::vector<Ref<Wish>>& out);
    void AddWish(Wish* wish, bool idleOnly, bool noDelay, int value);
    // Slot geometry as the skeleton hands it: draw position and degrees.
    void DrawCarriedResources(float x, float y, float angle);
    void DrawAnimalBag(float x, float y, float angle);
    // Day and night.
    std::vector<Ref<Wish>> idleWishes[2];
    float restHealth = 0.0f;
    float attackValue = 0.0f;
    int32_t retreat = 3;
    float fatalAttackHealth = 0.0f;
    float attackHealth = 0.0f;
    float escapeMostHealth = 0.0f;
    // Cells.
    float callHelpRadius = 12.0f;
    float baseArmor = 0.1f;
    std::string staffEndBone;
    std::string poleEndBone;
    // Shown only on the peer's dwarves, in tints[0] (enemy) or tints[1] (friend).
    std::vector<std::string> glowSlots;
    float waterDeathTime = 0.0f;
    float waterDeathRadius = 0.0f;

    // animation choice, footsteps and the soul point
    void OnAnimationEvent(float dt) override;
    Ref<Worker> dialogPartner;
    bool inDialog = false;
    int32_t danceCounter = 0;
    vec2<float> soulOffset;
    float soulAlpha = 1.0f;
    // The tool last put on the skeleton; -1 none.
    int32_t attachedTool = -1;
    // The by-state table; false leaves the choice to the creature core.
    bool ChooseWorkerAnimation();
    void PlaySlot(int slot);
    void UpdateDialogAnimation();
    int ChooseWalk(bool pistol, bool rifle);
    void ChooseAttackAnimation(const class ResourceType* held, bool pistol, bool rifle, bool staff);
    bool HalfPlayed(int slot);
    void PlayFootsteps();
    void FollowSoulPoint();

    // a fallen dwarf brought back through the home portal
    void CopyFrom(const Worker& other);

    // the panel's eat order: the dwarf goes for food (false: it does not)
    bool StartEating(bool force);

    // needs, affects, food and eating
    // Takes an elixir: instant heals at once without the drinking pose,
    // fromStock takes it from the colony's stock first.
    void ApplyFoodAffects(int resource, bool instant, bool fromStock);
    void Eat(int resource);
    // Food (or a speed drink) lying on or beside a table; null when none.
    DynamicEntity* FindFoodOnTable();
    DynamicEntity* FindBeerOnTable();
    // How many different foods were eaten in a row, newest first, minus 1.
    int CountRecentVariety() const;
    // -1: how often the newest food repeats right before it; a resource:
    // how many of the newest meals in a row were it.
    int CountRepeatsOfLast(int resource) const;
    // The effects around the body, the body and the fishing line.
    void DrawEffects(const vec2<float>& offset) override;
    // Stuck in water: long at the surface or deep, and not moving.
    bool IsStuckInWater() const;
    // The fishing line hanging from the pole's end; a tip at (0, 0) is no line.
    vec2<float> lineTip;
    float lineLength = 0.0f;

    // rest, healing, death and arrival
    // An arriving dwarf fades in and stands still for a moment.
    void StartAppear();
    // The idle dwarf's periodic look for a drink on a table.
    void SeekConsumable();
    // The staff's hit: the held elixir heals the heal target.
    void CastHeal();
    // What the dwarf wears goes to the ground, or back to the stock.
    void DropEquipmentOnDeath();

    // Hits taken while working, by the order's place (cell and layer): the
    // flight gives an order up after enough of them.
    struct FearEntry {
        vec2<int> cell;
        int32_t layer = 0;
        float time = 0.0f;
    };
    std::vector<FearEntry> fearEntries;
    void AddFearEntry(CharTask* order, IEnemyBase* attacker);
    // Lapsed entries go as the list is walked.
    int CountFearEntries(const CharTask* order);
    // Whether the dwarf stands in the cell or its box reaches into the
    // square of the side (pixels) around the cell's centre.
    bool OverlapsBuildCell(float side, const vec2<int>& cell) const;
    // Takes a loose item into the load, borrowing a container from the
    // stock when the item travels in one; false when none is left.
    bool TakeLooseItem(DynamicEntity& item, const vec2<float>& hand, bool markFading);
    // The hand the dwarf carries things in, in pixels.
    vec2<float> HandPoint() const;
    // Seconds before the dwarf looks again for a build order that needs its
    // load.
    float loadSearchCooldown = 0.0f;
    // Items taken from the other player in network games, across the
    // program's run.
    static int thefts;
    void StopWorkEffect();
    // Walks to the point in job 39; the arrival callback (owned, may be null)
    // runs where the walk ends.
    bool RequestPathTo(const vec2<int>& point, IContainer* arrival);
    void OnPathToPointDone(bool found, PathMaker* maker);
    // The next shelter to run to; the no-point value when none.
    vec2<int> ChooseShelter();
    void OnShelterPathFound(bool found, PathMaker* maker);
    void OnShelterPathFailed();
    void UpdateHornRally();
    void UpdateShelter();
    // Arrival callbacks of the rally and of the run to shelter.
    void OnHornReached();
    void OnShelterReached();
    // Whether the dwarf would win a fight against the enemy.
    bool ShouldFight(IEnemyBase* enemy);
    // The enemy to attack from the registry's list; null when none.
    Ref<IEnemyBase> FindCandidate() override;
    // An enemy in sight ends sleep at once.
    void OnCandidateSeen(IEnemyBase* candidate) override;
    // Engages the current target: weapon, then a path, a firing position or
    // the strike itself; an unreachable target is ignored for a while.
    void ReturnToIdle() override;
    bool IsEnemy(IEnemyBase* candidate) override;
    int CountOtherAttackers() override;
    // Retargets to a fighting monster met on the way.
    void AttackStep() override;
    // False while a flagged passive target is kept.
    bool DropTarget() override;
    void DecideIdleOrEscape() override;
    bool IsHostileTo(IEnemyBase* other) override;
    // Among the idle dwarves (and this one for its own attacker), this one
    // stands nearest to the flagged target that no other dwarf has taken.
    bool IsNearestFreeDefender(IEnemyBase* candidate);
    void OnEngagePath(bool found, PathMaker* maker);
    // The player's order: strikes the target when it is in reach.
    void StartAttack(IEnemyBase* candidate);
    // The enemies around the dwarf would outlast those fighting them.
    bool IsOutmatched();
    // The remembered attacker's cell when last seen, and how often the
    // dwarf failed to reach it there.
    vec2<int> attackerCell;
    int32_t attackerFailures = 0;
    // Enemies accepted by the last search.
    int32_t enemiesSeen = 0;
    // Set while the player's attack order holds; cleared off the attack job.
    bool forcedAttack = false;
    // The target the attack sound last started for.
    uint32_t soundTargetId = 0;

    // The resource the dwarf fights with; -1 none.
    int ChooseWeapon();
    // Whether a staff has a spell to cast at the target (factor scales the
    // transformation's limit).
    bool ChooseSpell(float factor);
    // One strike's damage of the weapon against the target, with the skills.
    float GetAttackDamage(IEnemyBase* target, int weapon);
    float GetAttackValue();
    // -1 with an order: the order's tool.
    void SelectWeapon(int resource);
    // One strike at the target: a blow, a volley or a spell from a staff.
    void ShootRanged();
    void OnFiringPosition(bool found, PathMaker* maker);
    // While shooting: too far, or no line of fire, and the dwarf looks for
    // a better spot.
    void CheckFiringRange();
    void CheckFiringPosition();
    bool HasLineOfFire(const vec2<int>& from, const vec2<int>& to);
    // The strike cues of the attack animation and the shooter's checks.
    void UpdateStrikes(float dt);
    void ClearWeaponVisual();
    void SetAnimationIndex(int index) override;
    void PickStopAnimation();
    // Allows or forbids an ammunition kind; the last one forbidden brings
    // back the endless kind.
    bool ToggleAmmo(int resource);
    bool AllowAmmoIfUsable(int resource);
    bool PutOnHelmIfNeeded();
    void TakeOffHelm();
    // The spell resources a staff may cast, gathered on first use.
    std::vector<int32_t> spells;
    bool spellsGathered = false;
    int32_t selectedSpell = -1;
    struct SpellCast {
        int32_t spell = -1;
        float time = 0.0f;
    };
    std::vector<SpellCast> spellCasts;
    // The limited spells wait for it between casts.
    float castTimer = 0.0f;
    // Set by the path handlers: the pause before the next path toward the
    // target or firing-position check.
    float replanPause = 0.0f;

    float GetDefenceFactor() override;
    // x times the defence factor.
    float ScaledDefence(float x);
    void OnDamageDealt(IEnemyBase* victim, float amount, int damageKind) override;
    // damageKind is the weapon's kind: the arrow, a spell or anything else.
    void OnKill(IEnemyBase* victim, int damageKind) override;
    // What the owner sends about its dwarf; only its own copies follow.
    void OnMessage(int kind, const NetMessage* message) override;
    void OnSignal(const std::string& key) override;
    bool ShouldAvoid(IEnemyBase* attacker) override;
    void HandleNonEnemy(IEnemyBase* attacker) override;
    // Runs from the attacker (none: from wherever the search leads).
    PathInstance* StartEscape(IEnemyBase* attacker);
    void DrawOverlay(float dx, float dy) override;
    // Shows what the seven slots hold; empty slots stay as they are.
    void ApplyEquipmentVisuals();
    // A hit was reported for the current fight.
    uint8_t battleReported = 0;
    // The last flight found no way out: the dwarf stands its ground.
    bool cornered = false;
    int32_t killCount = 0;
    // Arrow kills of all dwarves in this run of the program.
    static int arrowKills;


    // A staff's ice arrow from start to the target point; false when the
    // type makes no ice arrow.
    bool LaunchIceArrow(const vec2<float>& start, const vec2<float>& target, const Item* type, IEnemyBase* owner,
                        float power);

    // The dwarf's save record inside the task board's section; the orders,
    // the world's objects and dynamic objects are restored before it, so
    // that the indices it holds resolve. False at the first failed read.
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    // Older files name the fishing job's fish by its place among the
    // creatures, which are read after the dwarves: the board resolves it
    // once they are back. Out of range or no fish gives none.
    int32_t savedFishIndex = -1;
    void ResolveSavedFish(const std::vector<Ref<Creature>>& creatures);
    // Where on the lift platform the dwarf stands.
    float liftPlatformOffset = 0.0f;
    // The shear and carry jobs' value for the animal worked on.
    int32_t animalWorkValue = 0;

    // rides, portal transfer and the wait after a dig
    // The lift route holds its two stops and the held lift stops at the last.
    bool LiftCanServeRoute();
    // Frames in a row spent in water while holding a lift.
    int32_t liftWaterFrames = 0;
};
