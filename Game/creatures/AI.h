// The agent: everything that moves on the block grid (dwarves, monsters,
// animals) stands on this base. It keeps a pixel position and a cell, a job
// and a state from one shared enumeration, a path it walks, and the tests
// that tell which cells it can stand in, hold on to and move between; the
// path search asks those tests through GetNeighbours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "creatures/EnergyUI.h"
#include "creatures/PathCalcContainer.h"
#include "framework/core/AnimationContainer.h"
#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/BBox.h"

class AIStateStack;
struct AIDescription;
class IAnimation;
class SpineAnimationEntity;
class engXmlNode;
class PassRights;
class PathContainer;
class PathMaker;
class PathPoint;
class SoundInstance;
class Sprite;
class World;
class engFile;

// Jobs and states share one numbering: the same value names the same
// activity in both roles. Values stored in saves; never renumber.
namespace AIAction {
enum : int32_t {
    None = 0,
    Approach = 1,
    Dig = 2,
    Build = 3,
    Walk = 4,
    Sleep = 5,
    Jump = 6,
    JumpAcross = 7,
    JumpUpAcross = 8,
    Climb = 9,
    Hang = 10,
    Stopped = 11,
    Fall = 12,
    Arrive = 13,
    GoHome = 14,
    ReturnHome = 15,
    GoSleep = 16,
    GoToResource = 17,
    AlignToCell = 18,
    StepLeft = 19,
    StepRight = 20,
    Escape = 21,
    Dead = 22,
    Steal = 23,
    CantDo = 24,
    Attack = 25,
    Eat = 26,
    Eating = 27,
    Leave = 28,
    TimedAction = 29,
    FollowOther = 30,
    WaitForPath = 31,
    LightLamp = 32,
    Fishing = 34,
    FishingWait = 35,
    FishState = 36,
    Wander = 37,
    Roam = 39,
    Pause = 40,
    EscapeFromCell = 41,
    UseTrolley = 42,
    Rodad = 43,
    WorkAtOrder = 44,
    WaveAlert = 45,
    WaveAlertAlt = 46,
    Haircut = 48,
    Catch = 49,
    ReleaseCaptive = 50,
    AfterTheft = 51,
};
}  // namespace AIAction

// What the walker reads of the next waypoints, recomputed once a frame so
// that every controller sees the same picture.
struct AISensors {
    bool ladderHere = false;
    vec2<int> delta;
    int halfCell = 0;
    int margin = 0;
    bool waypointStandable = false;
    bool waypointFar = false;
    bool secondFar = false;
    bool waypointBelow = false;
    bool waypointAbove = false;
    bool needHorizontal = false;
    bool waypointGap = false;
    bool secondBelow = false;
    bool secondAbove = false;
    bool secondBeside = false;
    bool secondGap = false;
    bool thirdBelow = false;
    bool thirdAbove = false;
    bool thirdBeside = false;
    bool canHoldHere = false;
    bool ladderBelow = false;
    bool holdBelow = false;
    bool canClimbHere = false;
    bool canDescend = false;
    bool atLastPoint = false;
    bool canStandHere = false;
    bool waypointBlocked = false;
    bool secondBlocked = false;
    bool anyBlocked = false;
};

// A decoration of skeletal slots, chosen once when the agent is made and
// saved so that a loaded agent looks the same: an attachment pick, a shown
// or hidden state, or a tint.
struct AISlotRecord {
    HashStringBase<32> name;
    // -1: a fixed show or hide.
    int32_t pick = -1;
    uint8_t flag = 0;
    TBaseColor3<int> color{255, 255, 255};
    std::vector<TBaseColor3<int>> colors;
    std::vector<std::string> slots;
    std::string attachment;
};

// The node being expanded, as the move tests of the successor generator
// read it.
struct NeighbourContext {
    int goalKey = 0;
    bool currentStandable = false;
    bool currentHoldable = false;
    bool currentLadder = false;
    int currentDiagonal = 0;
    int currentWater = 0;
    PathPoint* node = nullptr;
    PathMaker* maker = nullptr;
    int candidateKey = 0;
    int candidateDiagonal = 0;
    PathPoint* parent = nullptr;
};

class AI : public AnimationContainer, public PathCalcContainer, public EnergyUI, public virtual ReferenceCount {
public:
    AI(World* world, const std::string& kindName);
    AI(const AI&) = delete;
    AI& operator=(const AI&) = delete;

    // Slots after the value animations' own, in table order.
    ~AI() override;
    void SetColor(const TBaseColor<int>& c) override;
    TBaseColor<int> GetColor() override;
    void SetPosition(const vec2<float>& p) override;
    vec2<float> GetPosition() override;
    virtual void Update(float dt);
    virtual int ZeroQuery() { return 0; }
    virtual vec2<int> GetCell();
    virtual void SetCell(int x, int y);
    virtual bool IsOnScreen();
    // Whether a block the agent digs out leaves its resources.
    virtual bool DropsWhenDigging(int typeIndex) {
        (void)typeIndex;
        return true;
    }
    virtual int CellDistanceSq(const vec2<int>& cell);
    virtual float PixelDistanceSq(const vec2<float>& point);
    virtual float CellDistance(const vec2<int>& cell);
    virtual int GetPathIndexAtCell();
    virtual void StepMove();
    virtual void UpdateMovement();
    virtual void UpdateSwimming();
    virtual void UpdateTargetPoint();
    virtual void OnAnimationEvent(float dt);
    virtual bool CanEndTimedAction() { return true; }
    virtual bool CanClimbHere();
    virtual float GetSpeed() { return speedFactor; }
    virtual void DrawEffects(const vec2<float>& offset);
    virtual void Draw(const vec2<float>& offset);
    virtual void DrawOverlay(float dx, float dy);
    virtual void DrawBody(const vec2<float>& offset);
    virtual bool StartPath(bool* found, const vec2<int>& start);
    virtual bool ReplanPath(AI* other);
    virtual void SetState(int value);
    virtual void SetAnimationIndex(int index);
    virtual void StartAnimation(bool loop);
    virtual void ToggleAnimation(bool on);
    virtual void SetJob(int value);
    virtual bool IsDead() { return dead; }
    virtual bool IsInactive();
    virtual void Die();
    virtual void LoadParams(engXmlNode& element);
    virtual void LoadAnimationSlots(const engXmlNode& element);
    virtual void Save(engFile& stream);
    virtual bool Load(engFile& stream);
    virtual void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker);
    virtual void OnPathBuilt(std::vector<Ref<PathPoint>>& points) { (void)points; }
    virtual bool IsCellBlocked(int x, int y, bool flag, const vec2<int>& from);
    virtual bool IsLadderAtPoint(const vec2<int>& cell) { return IsLadderAt(cell.x, cell.y); }
    virtual bool IsLadderAt(int x, int y);
    virtual bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow);
    virtual bool CanStandAt(int x, int y, bool flag, int typeIndex);
    virtual bool CanHoldAt(int x, int y, bool flag);
    virtual void Reset();
    virtual void OnFallStart(int stateBefore) { (void)stateBefore; }
    virtual void OnLanded() {}
    virtual bool IsUnavailable() { return false; }
    virtual bool CanReach(const vec2<int>& cell);
    virtual bool IsInView(float rangeFactor, bool checkDetail);
    virtual bool CanReachTarget(const vec2<int>& cell, int kind);
    virtual int GetCollideProperty() { return collideProperty; }
    virtual bool AvoidsFalls() { return true; }
    virtual void GetAnimationPoint(vec2<float>& out, const std::string& bone, int index, int direction = 0);
    virtual bool CanDescendFrom(const vec2<int>& cell) {
        (void)cell;
        return true;
    }
    virtual bool IsCellKind(int x, int y);
    virtual void UpdateGoTo();
    virtual bool CanEnterCell(int x, int y, const vec2<int>& from);
    virtual bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur);
    virtual bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur);
    virtual bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur);
    virtual bool CanGoUp(const vec2<int>& cand, const vec2<int>& cur);
    virtual bool CanGoDown(const vec2<int>& cand, const vec2<int>& cur);
    virtual void OnPathStep(const vec2<int>& cell, const vec2<int>& from, PathPoint* node) {
        (void)cell;
        (void)from;
        (void)node;
    }

    // State and job.
    void SwitchState(int value);
    void StartMoveLeft(int value);
    void StartMoveRight(int value);
    void StartTimedAction(float duration, int resumeJob, int resumeState, bool freeze);
    void StartTimedActionAligned(int resumeStateValue, int resumeJobValue, float duration);
    void UpdateTimedAction(float dt);

    // Queries.
    bool IsDeadOrDying() const { return state == AIAction::Dead || dead; }
    static bool IsMovingState(int s);
    bool IsMoving() const { return IsMovingState(state); }
    bool IsJumping() const { return state >= AIAction::Jump && state <= AIAction::JumpUpAcross; }
    bool IsStepping() const { return state >= AIAction::AlignToCell && state <= AIAction::StepRight; }
    int RemainingPathSteps() const;
    int GetPathDirection() const;
    vec2<int> GetVelocitySign() const;
    int GetState() const { return state; }
    int GetJob() const { return job; }

    // The per-frame pieces of Update.
    void UpdateBookkeeping(float dt);
    void UpdateEscapeSearch();
    void UpdatePhysics(float dt);
    void UpdateCell();
    void UpdateSensors();
    void UpdateAlignment();
    void UpdateJumpLanding();
    bool IsJumpReady();
    bool IsJumpFinished();
    void StartJump();
    void SyncPathIndex();
    // The current point and the two look-ahead waypoints at the path index.
    void RefreshWaypoints();
    // A flyer's walk along its path: from the point at the cell on to the
    // next, counting a visit of the point it leaves; false when no point lies
    // there or that point is the last (then the walk stays on it).
    bool AdvancePastPointAt(const vec2<int>& at);
    void TrimHistory();
    // The collision box at the pixel position.
    void PlaceBox();

    // Cell tests that species do not change.
    bool IsSupportCell(int x, int y, const vec2<int>& from);
    bool IsGapCell(int x, int y);
    int FreeCellsBelow(const vec2<int>& cell, int limit);
    bool IsDiagonalOpen(const vec2<int>& a, const vec2<int>& b);
    // The raw cell, or the one below while the body stands within 10 pixels
    // of the line between the two rows.
    vec2<int> GetFootCell() const;

    // Pixels per cell of the agent's world.
    int CellSize() const;
    vec2<int> CellOfPoint(const vec2<float>& p) const;
    vec2<float> CellCentre(const vec2<int>& cell) const;
    // Water sub-levels of the cell (0..5; the sea counts).
    int WaterStateAt(const vec2<int>& at) const;

    // Fields, in the order of the agent record.
    float countdown = 0.0f;
    uint8_t carriedOff = 0;
    float moveTimer1 = 0.0f;
    float moveTimer2 = 0.0f;
    uint8_t smallFlag1 = 1;
    uint8_t smallFlag2 = 0;
    uint8_t directControl = 0;
    int32_t subInt1 = 0;
    int32_t subInt2 = 0;
    uint8_t smallFlag3 = 0;
    uint8_t smallFlag4 = 1;
    HashStringBase<32> name;
    std::string personalName;
    int32_t nameIndex = -1;
    float health = 10.0f;
    float food = 8.0f;
    float maxHealth = 0.0f;
    int32_t satiety = 0;
    int32_t fallHeight = 100;
    int32_t walkSpeed = 80;
    int32_t climbSpeed = 0;
    int32_t ladderClimbSpeed = 0;
    int32_t capacity = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t radius = 0;
    float shotTime = 0.0f;
    uint8_t flagA = 1;
    uint8_t noMargin = 0;
    float speedFactor = 1.0f;
    float age = 0.0f;
    uint8_t smallFlag5 = 0;
    int32_t subInt3 = 0;
    int32_t subInt4 = 0;
    uint8_t debug = 0;
    Ref<PathContainer> path;
    Ref<PathMaker> pathMaker;
    World* world = nullptr;
    uint8_t inWater = 0;
    // Off for a species that swims its paths as it walks them: deep water
    // then adds nothing to the cost of a path step.
    uint8_t deepWaterCosts = 1;
    float timeInWater = 0.0f;
    uint8_t diving = 1;
    int32_t waterDepth = 0;
    uint8_t swimming = 0;
    float idleTime = 0.0f;
    float stoppedTime = 0.0f;
    vec2<float> velocity;
    vec2<float> jumpVelocity;
    BBox box;
    uint8_t flagB = 0;
    uint8_t collides = 1;
    uint8_t falls = 1;
    uint8_t movesByVelocity = 1;
    enum SoundSlot {
        SOUND_DIE,
        SOUND_SCARY,
        SOUND_EXTREME_FALL,
        SOUND_ATTACK,
        SOUND_AMBIENT,
        SOUND_STEP,
        SOUND_BATTLE,
        SOUND_DIG,
        SOUND_COUNT
    };
    Ref<SoundInstance> sounds[SOUND_COUNT];
    std::vector<IAnimation*> animationTable;
    int32_t animationIndex = 2;
    int32_t previousAnimationIndex = 0;
    uint8_t active = 1;
    int32_t collideProperty = 83;
    float timedActionTimer = 0.0f;
    int8_t facing = -1;
    // Where the player steers a directly controlled creature: x and y each
    // -1, 0 or 1, up is -1.
    vec2<int> wantedDirection;
    uint8_t drowningExempt = 0;
    float rotation = 0.0f;
    uint8_t landed = 0;
    Ref<PassRights> passRights[4];
    Ref<AIStateStack> stateStack;
    ReferenceCount* timedActionObject = nullptr;
    std::vector<vec2<int>> history;
    // The map marker, made at the first draw that asks for it: most
    // creatures are never drawn as one. Null when the picture is missing.
    Sprite* Marker();
    Ref<Sprite> marker;
    // The description whose picture the marker is still to be made from.
    std::shared_ptr<const AIDescription> markerSource;
    uint8_t actionChanged = 0;
    vec2<int> nextWaypoint{-1, -1};
    vec2<int> secondWaypoint{-1, -1};
    vec2<int> thirdWaypoint{-1, -1};
    uint8_t removalReady = 0;
    int32_t job = 0;
    float jobTimer = 0.0f;
    int32_t resumeState = 0;
    int32_t resumeJob = 0;
    uint8_t cellChanged = 0;
    int32_t state = 0;
    int32_t stateBeforeFall = 0;
    int32_t pendingState = 0;
    vec2<int> cell;
    vec2<int> rawCell;
    vec2<int> lastRouteCell{-1, -1};
    vec2<float> position;
    vec2<float> physicsVelocity;
    vec2<float> acceleration{0.0f, 480.0f};
    float fallDistance = 0.0f;
    int32_t cellsFallen = 0;
    float timeUnderWater = 0.0f;
    int32_t jumpDirection = 0;
    uint8_t dead = 0;
    uint8_t fallTarget = 0;
    vec2<int> fallTargetCell;
    uint8_t dropThrough = 0;
    vec2<int> dropThroughCell;
    int32_t climbDirection = 0;
    // Counted: a new search's path or a cleared one lets the old points go
    // before the next look at the path moves this on.
    Ref<PathPoint> currentPoint;
    TBaseColor<int> tint{255, 255, 255, 255};
    AISensors sensors;
    int32_t splashEffect = -1;
    float drowningTime = 0.0f;
    uint8_t hardLanding = 0;
    uint8_t landing = 0;
    uint8_t swimCapable = 0;
    int32_t waterDepthSensor = 0;
    float waterSurface = 0.0f;
    int32_t waterLevel = 0;
    float drawScale = 1.0f;
    float escapeCooldown = 0.0f;
    uint8_t arriveWhenPathEnds = 1;
    uint8_t mayBeCrushed = 1;
    int32_t walkStuck = 0;
    int32_t climbStuck = 0;
    NeighbourContext neighbourContext;
    uint8_t loadAnimations = 1;
    std::vector<AISlotRecord> animationSlots[3];
    // The skeleton entities, keyed by their file name.
    std::vector<std::pair<HashStringBase<32>, Ref<SpineAnimationEntity>>> keyedAnimations;
    float jumpTimer = 0.0f;
    Ref<ReferenceCount> heldObject;
    std::vector<int32_t> heldList;
    uint8_t keepAnimation = 0;
    uint8_t actionAnimationHeld = 0;
    uint8_t freezePose = 0;
    void* userPointer = nullptr;
    uint8_t flagC = 0;
    uint8_t flagD = 0;
    uint8_t useJumpBegin = 0;

    // Animations, drawing and sounds.
    // The shared name table: animation name to table index, filled once.
    static int32_t AnimationIndexOf(const HashStringBase<32>& name);
    static void FillAnimationNames();
    // -1 for a name not registered.
    static int32_t FindAnimationIndex(const HashStringBase<32>& name);
    // Gives the name the slot unless it has one; answers the name's slot.
    static int32_t RegisterAnimationName(const HashStringBase<32>& name, int32_t slot);
    void LoadAnimations(const engXmlNode& element);
    // A species' own names and their slots, looked up before the shared table.
    using AnimationNameTable = std::vector<std::pair<HashStringBase<32>, int32_t>>;
    // The same with the species' table: its names take its slots and never
    // join the shared table.
    void LoadAnimations(const engXmlNode& element, const AnimationNameTable& own);
    void ApplySlotPick(uint32_t nameHash, int32_t pick);
    void ApplySlotColor(uint32_t nameHash, const TBaseColor3<int>& color);
    void ApplySlotFlag(uint32_t nameHash, bool flag);
    void RefreshAnimations();
    // The by-state rule of the per-frame choice.
    void ChooseAnimation();
    void DrawMarker(const vec2<float>& offset);
    void ReleaseSounds();
    std::string GetName() const;
    std::string GetDebugText();
    // The animation at the index, or null outside the table or for an empty slot.
    IAnimation* AnimationAt(int index) const;
    bool HasAnimation(int index) const { return AnimationAt(index) != nullptr; }
    // SetAnimationIndex, then StartAnimation.
    void PlayAnimation(int index, bool loop);
    bool AnimationFinished(int index) const;
    // Where the shadow goes and how opaque it is; false for no shadow.
    bool ShadowPlacement(const vec2<float>& offset, vec2<float>& at, int& alpha);
    // Holds every animation of the table.
    std::vector<Ref<ReferenceCount>> heldAnimations;
    Ref<Sprite> shadow;
    // Set by the combat layer when the agent is hit.
    uint8_t pain = 0;
    uint8_t keepDrawingWhenDead = 0;

    // The creature's appearing: it fades and grows in over the duration as
    // a timed action, then resumes its work.
    static void StartAppear(AI* agent, float duration);

    // Movement values that are not part of the record.
    vec2<float> launch;
    uint8_t dropThroughSecond = 0;
    vec2<float> positionBeforeStep;
    // Set by the physics step when this frame ended standing.
    uint8_t movedFlag = 0;
    // Escape into the dark: how far from every dwarf a monster's flight
    // ends, in cells; the monsters give their own.
    virtual int GetFleeRadius() { return 0; }
    // Set by a species that chose this frame's animation itself; the core's
    // step then only plays it.
    uint8_t speciesChose = 0;
};

// A line of text at a point of the view (scroll included), in the first
// font, at the view's zoom: the debug labels over agents.
void DrawAgentLabel(const std::string& text, const vec2<float>& at);
