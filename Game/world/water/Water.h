// The level's water: five stacked sub-levels in every cell's water byte,
// the sea around the playable island, and the bookkeeping of changes (the
// transitions the drawing animates, the marks a network host sends).
//
// Coordinates: cells are (x, y) with y down; water is also handled in
// columns and sub-rows, five sub-rows a cell row counted upward from the
// bottom of the map, sub-row s lying in row height - s / 5 - 1 at bit s % 5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "world/water/WaterIndex.h"

class BlockWaterPond;
class engParticleEmitterRef;
class SoundInstance;
class World;

extern World* CurrentWorld;

// A cell whose sub-levels are changing: drawn moving from the old mask to
// the new one over the remaining time (0.18 s at the start).
struct WaterTransition {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t oldMask = 0;
    uint8_t newMask = 0;
    float remaining = 0.0f;
};

// The filled run of one column inside a water body, with its soaking timer.
struct WaterSpan {
    int32_t column = 0;
    int32_t top = 0;
    int32_t column2 = 0;
    int32_t bottom = 0;
    float timer = 0.0f;
    uint8_t skip = 0;
};

// A network effect still to send: kind 0 a pour, 1 a stream.
struct WaterEffectEvent {
    int32_t column = 0;
    int32_t subRow = 0;
    uint8_t kind = 0;
};

// A cell that gains one sub-level a frame while its count lasts.
struct WaterSource {
    int32_t x = 0;
    int32_t y = 0;
    int32_t remaining = 0;
};

// Water running over an edge: its effect and its running sound.
struct WaterPour {
    int32_t slot = -1;
    int32_t x = 0;
    int32_t row = 0;
    Ref<SoundInstance> sound;
};

// A falling stream of water.
struct WaterStream {
    int32_t slot = -1;
    int32_t x = 0;
    int32_t subRow = 0;
    float timer = 0.18f;
};

class Water : public ReferenceCount, public IInstance<Water> {
public:
    // Network message kind of one changed cell (12 bytes: the kind byte,
    // int32 cell index at 4, the water byte widened to int32 at 8).
    static constexpr uint8_t MSG_WATER_CELL = 18;
    static constexpr int WATER_CELL_MESSAGE_SIZE = 12;
    // Seconds a changed cell takes to show its new water.
    static constexpr float TRANSITION_TIME = 0.18f;
    // Network message kind of one water effect (16 bytes: the kind byte,
    // int32 column at 4, int32 sub-row at 8, the effect kind at 12).
    static constexpr uint8_t MSG_WATER_EFFECT = 19;
    static constexpr int WATER_EFFECT_MESSAGE_SIZE = 16;
    static constexpr uint8_t EFFECT_POUR = 0;
    static constexpr uint8_t EFFECT_STREAM = 1;
    static constexpr int EFFECT_LAYER = 93;

    // Bound to the current World.
    Water();
    ~Water() override;
    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;

    // The block type and the resource named "water".
    void LookupTypes();

    // Queries of a cell; outside the map 0 or false.
    // 0..5; a sea cell gives 2 on the horizon row and 5 below it.
    int StateAt(const vec2<int>& cell) const;
    // As StateAt, 0 for a sea cell.
    int PrismLevelAt(const vec2<int>& cell) const;
    // As StateAt, 6 for a sea cell on the horizon row and 7 below it.
    int SeaStateAt(const vec2<int>& cell) const;
    // The 5-bit mask read as a number is at least 2^n - 1; always true for
    // the sea's top seven rows.
    bool HasLevel(const vec2<int>& cell, int n) const;
    bool HasWater(const vec2<int>& cell) const;
    // Depth of the water standing at the cell measured from its surface,
    // at most n.
    int DepthAt(const vec2<int>& cell, int n) const;
    // The cell's water has open air above it.
    bool IsOpenAbove(const vec2<int>& cell) const;
    // The cell above holds no water at its bottom and water cannot get in.
    bool IsCappedAbove(const vec2<int>& cell) const;
    // The cell's foreground block is the water block.
    bool IsWaterBlockAt(const vec2<int>& cell) const;
    bool IsLava(int x, int y) const;
    bool IsLavaAt(const vec2<int>& cell) const { return IsLava(cell.x, cell.y); }
    int LavaLevelAt(const vec2<int>& cell) const { return IsLavaAt(cell) ? 5 : 0; }
    bool IsSeaWaterAt(const vec2<int>& cell) const;
    // -1 lower pending, 1 raise pending, 0 neither, for the sub-row's cell.
    int PendingMarkAt(int column, int subRow) const;

    // Queries of a sub-row; false when its cell is outside the map.
    // With sea, a sea_water block counts as filled (on the horizon row only
    // its two lowest sub-rows).
    bool TestSubLevel(int column, int subRow, bool sea) const;
    bool IsSeaSubRow(int column, int subRow) const;
    // Water may enter the sub-row.
    bool CanFlowInto(int column, int subRow) const { return !IsBlockedForWater(column, subRow, vec2<int>()); }
    // Water coming from `from` (a sub-row position, (0, 0) for none) cannot
    // enter the sub-row's cell. Outside the map water can never go.
    bool IsBlockedForWater(int column, int subRow, const vec2<int>& from) const;
    // The same for a cell, without the diagonal and permeable exemption.
    bool IsCellBlockedForWater(int x, int y, const vec2<int>& fromCell) const;
    // Empty, enterable coming from `from`, and not lava.
    bool IsOpenSubRow(int column, int subRow, const vec2<int>& from) const;
    int RunBottom(int column, int subRow) const;
    int RunTop(int column, int subRow) const;
    int RunTopWithSea(int column, int subRow, bool sea) const;
    // Consecutive filled sub-rows from subRow downward, at most n.
    int CountDown(int column, int subRow, int n) const;
    // The first column beside (x, s), going in the direction, whose run top
    // can rise; (0, 0) when a column on the way is empty there.
    vec2<int> FindOpenSurface(int column, int subRow, int direction) const;
    // Lowest sub-row of the run with an open side, else the run's top.
    vec2<int> ClimbToOpening(int column, int subRow) const;

    // Conversions between cells, pixels and sub-rows.
    vec2<int> CellBottomSubRow(int x, int y) const;
    vec2<int> PixelToSubRow(const vec2<float>& point) const;
    // The cell of a sub-row; false outside the map.
    bool SubRowCell(int column, int subRow, vec2<int>& cell) const;

    // Changes; each ignores cells outside the map.
    // Pours n units from the cell's lowest empty sub-level up; nothing
    // outside the level prism or into a full cell. Does not activate.
    void AddWater(const vec2<int>& cell, int n);
    // The n lowest sub-levels exactly. Does not activate.
    void SetLevel(const vec2<int>& cell, int n);
    // Sets one sub-level; water reaching a cell's middle puts its light out.
    void SetSubLevel(int column, int subRow);
    void ClearSubLevel(int column, int subRow);
    // The cell's filled sub-rows join the active list.
    void ActivateCell(const vec2<int>& cell);
    // Takes one unit from the open surface of the body the cell belongs to.
    void DrainBodyAt(const vec2<int>& cell);
    void RecordTransition(const vec2<int>& cell, uint8_t oldByte, uint8_t newByte);
    // The running transition of the cell, or null.
    const WaterTransition* FindTransition(int x, int y) const;

    // Network: a host marks changed cells and sends them once a frame; a
    // client applies what it receives.
    void OnCellChanged(int cellIndex);
    void SetCellMark(int cellIndex, uint8_t byte);
    void SendCellMarks();
    void ApplyCellChange(int cellIndex, uint8_t byte);

    // Per frame: the transitions run down, standing water soaks away, every
    // 0.18 s the active water flows, sources pour; a host sends its marks.
    void Update(float dt);
    void UpdateTransitions(float dt);

    // What the host does each frame: absorption, the flow step, sources.
    void Flow(float dt);
    // The flow (one step every 0.18 s); false when nothing was active.
    bool FlowStep();
    bool CanMoveDown(int column, int subRow) const;
    bool HasSideOpening(int column, int subRow) const;
    // The lowest open sub-row under s (never below 1), s when none.
    vec2<int> FallTarget(int column, int subRow) const;
    // 0 nothing, 1 a level place beside the water, 2 a place it falls from.
    int ScanSideways(int direction, const vec2<int>& from, vec2<int>& target) const;
    int FindSpread(const vec2<int>& from, vec2<int>& target) const;
    // The run from subRow up sinks a sub-row, or its body gives a unit.
    void FallColumn(int column, int subRow);
    // One connected body from the first point: its column spans; the points
    // it covers leave the list.
    void CollectBody(std::vector<vec2<int>>& points, std::vector<WaterSpan>& spans);
    // Soaking timers of a body's spans by the ground under them.
    void ScheduleAbsorption(const std::vector<WaterSpan>& spans);
    // A (column, sub-row) position joins the pending list unless there.
    void AddPending(const vec2<int>& position);

    // Effects of moving water (render layer 93). Water pours over an edge
    // from the cell of the sub-row: a splash and a running sound at each
    // ledge beside it that holds water (every ledge when forced); a repeat
    // while the splash runs only prolongs it.
    void StartPour(bool forced, int column, int subRow);
    // A stream gliding down one sub-row per flow step from the sub-row.
    void StartFallingStream(int column, int subRow);
    // Steam at the centre of the sub-row's cell; not sent to a client.
    void EmitVapour(int column, int subRow);
    // On a host the event joins effectEvents, sent with the frame's marks.
    void QueueEffectEvent(int column, int subRow, uint8_t kind);
    void SendEffectEvents();
    // Bubbles rise now and then from a visible full cell of bubbleCells.
    void UpdateBubbles(float dt);
    // The streams glide down and leave when their effect ends.
    void UpdateStreams(float dt);
    // Pours whose effect ended go, their sound fading over fadeTime.
    void DropFinishedPours(float fadeTime);

    // Rebuilds the list: a pond of level-5 cells from every cell with water
    // on an even column and row that no pond holds yet, kept when it has at
    // least minimum cells; in order of discovery.
    void CollectPonds(std::vector<Ref<BlockWaterPond>>& list, int minimum);

    // Messages from the peer; a client takes them from the host only, with
    // cells inside the grid. False, logged, for anything else.
    bool ReceiveCellMessage(const uint8_t* data, size_t size, bool fromHost);
    bool ReceiveEffectMessage(const uint8_t* data, size_t size, bool fromHost);
    static std::vector<uint8_t> EffectMessage(const WaterEffectEvent& event);

    // The world whose grid the queries read; null once it is gone.
    World* world = nullptr;
    std::vector<WaterTransition> transitions;
    int32_t waterResource = -1;
    // (column, sub-row) positions the next flow step examines; unique.
    std::vector<vec2<int>> active;
    std::vector<vec2<int>> pending;
    std::vector<std::pair<int32_t, uint8_t>> marks;
    std::vector<WaterEffectEvent> effectEvents;
    std::vector<WaterSource> sources;
    int32_t waterBlock = -1;
    std::vector<WaterPour> pours;
    std::vector<WaterStream> streams;
    float stepTimer = 0.0f;
    std::vector<WaterSpan> absorption;
    uint8_t levelTable[32] = {};
    float bubbleTimer = 5.0f;
    std::vector<vec2<int>> bubbleCells;

    // The bound world, else the current one (a Water outliving its world).
    World* Grid() const { return world ? world : CurrentWorld; }
    // A (column, sub-row) position joins the active list unless there.
    void AddActive(const vec2<int>& position);
    // Empties the active list into the returned one.
    std::vector<vec2<int>> TakeActive();
    // Appends without the uniqueness test (a fall's landing).
    void AppendPending(const vec2<int>& position);
    // The first absorption entry of the column overlapping the span's rows;
    // absorption.size() when none.
    size_t FindAbsorptionEntry(const WaterSpan& span);
    void AppendAbsorption(const WaterSpan& span);
    // Entry i goes, the last entry taking its place.
    void RemoveAbsorptionAt(size_t i);
    void RemoveTransitionAt(size_t i);
    void RemoveBubbleCellAt(size_t i);
    // The visited positions of a flood over the water's sub-rows, begun.
    WaterVisits& BeginFlood();
    // Sizes and touches the working memory of the flow step and the body
    // collections for the grid and the active list, and loads the water's
    // effects when the game shows effects already, so that the first frame
    // after a level's set-up pays for no fresh pages or effect pictures.
    void PrepareFlowScratch();
    // The level set-up's collection of the bodies of the active water, which
    // the first frame's flow would otherwise make: kept aside with what it
    // read, and taken by that flow in its place only while nothing it read
    // has changed, so the frame ends exactly as if it had collected itself.
    void CollectBodiesAhead();
    // False: the set-up collects nothing ahead (the plain schedule, kept to
    // check the other against). Switch only between levels.
    static bool collectAhead;

private:
    friend class WaterBody;
    // TestSubLevel without the sea, inline for the flow's own files, which
    // ask it of every position they pass (world/WaterGrid.h).
    inline bool Filled(int column, int subRow) const;
    // SubRowCell, inline for the same files.
    inline bool CellOfSubRow(int column, int subRow, vec2<int>& cell) const;

    static long long PairKey(const std::pair<int32_t, uint8_t>& mark) { return mark.first; }
    static long long TransitionKey(const WaterTransition& t) { return WaterPointKey(vec2<int>(t.x, t.y)); }
    static int SpanColumn(const WaterSpan& span) { return span.column; }

    // Beside the lists of the same names.
    WaterListIndex<vec2<int>, WaterPointKey> activeIndex_;
    WaterListIndex<vec2<int>, WaterPointKey> pendingIndex_;
    WaterListIndex<std::pair<int32_t, uint8_t>, PairKey> marksIndex_;
    WaterListIndex<vec2<int>, WaterPointKey> bubbleIndex_;
    // Mutable: looked up (and rebuilt when stale) by the const FindTransition.
    mutable WaterListIndex<WaterTransition, TransitionKey> transitionIndex_;
    WaterMultiIndex<WaterSpan, SpanColumn> absorptionIndex_;
    WaterVisits visits_;
    // One idle emitter of each effect the water makes, held while the level
    // lives: a picture nobody holds is unloaded, and the level's first pour
    // would load it again.
    std::vector<std::unique_ptr<engParticleEmitterRef>> heldEffects_;
    // Forgotten whenever a water byte changes and at each flow step.
    WaterDryBodies dryBodies_;
    // Working state of the body collections, kept for its capacity.
    WaterBodyPoints bodyPoints_;
    std::vector<vec2<int>> bodyQueue_;
    // The queue of a WaterBody's flood.
    std::vector<vec2<int>> floodQueue_;
    std::vector<WaterSpan> bodySpans_;
    // A body's spans by column: the first span of a column (valid while the
    // column's stamp is the body's) and the next span of the same column.
    std::vector<int32_t> columnSpan_;
    std::vector<uint32_t> columnStamp_;
    std::vector<int32_t> nextSpan_;
    uint32_t spanStamp_ = 0;
    // A step's falling and resting run bottoms.
    WaterUniqueList fall_;
    WaterUniqueList rest_;
    WaterCellBlocks cellBlocks_;
    // The first pass's runs by column: the last run found in a column, whose
    // every position was classified with it, while the column's stamp is
    // the pass's.
    std::vector<int32_t> runBottom_;
    std::vector<int32_t> runTop_;
    std::vector<uint32_t> runStamp_;
    uint32_t runPass_ = 0;
    // Sideways scans of the third pass: a scan from any column it crossed
    // ends where it ended, until a water byte changes.
    struct ScanMemo {
        int32_t subRow;
        int32_t direction;
        int32_t low;
        int32_t high;
        int32_t code;
        vec2<int> target;
    };
    mutable std::vector<ScanMemo> scans_;
    mutable size_t nextScan_ = 0;
    bool scansKept_ = false;

    // What the collection made ahead: its absorption entries and the bubble
    // cells it found, against empty lists; what it read: the active list,
    // each cell's block, sub-levels and open and mirrored marks, and the
    // soaking settings. None is made while collision objects stand.
    struct BodiesAhead {
        bool made = false;
        std::vector<WaterSpan> absorption;
        std::vector<vec2<int>> bubbles;
        std::vector<vec2<int>> active;
        std::vector<uint32_t> cells;
        const World* grid = nullptr;
        int width = 0;
        int height = 0;
        bool hasConfig = false;
        int absorb = 0;
        float smallRatio = 0.0f;
    };
    BodiesAhead ahead_;
    // Keeps what the collection reads in ahead_, or with compare, whether
    // it reads the same now.
    bool ReadForBodies(bool compare);
    // True when the collection made ahead was taken into the lists.
    bool TakeBodiesAhead();
    void DropBodiesAhead();

    // CollectBody and ScheduleAbsorption body after body until every point
    // of the list is handled.
    void CollectBodies(const std::vector<vec2<int>>& points);
    void CollectBody(WaterBodyPoints& points, std::vector<WaterSpan>& spans);
    // IsBlockedForWater from nowhere, remembered by cell (cellBlocks_ begun).
    bool BlockedFromNowhere(int column, int subRow);
    // The first pass of a step over the active positions.
    void ClassifyRuns(const std::vector<vec2<int>>& examined);
    void ForgetRun(int column);
    // The per-column tables of the body collections and the first pass,
    // sized for the grid's width.
    void SizeColumnTables(int width);

    int CellLevel(uint8_t byte) const { return levelTable[byte & 31]; }
    bool IsSea(const World& grid, const vec2<int>& cell) const;
};
