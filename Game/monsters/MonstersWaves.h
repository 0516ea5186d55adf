// The timed monster waves of a played level. Once the clan reaches the
// level's wave level a countdown runs to the start of a night some days
// ahead; then portals open beside the colony one after another, monsters
// come out of them in a queued order and march on the homes and totems. At
// the end of the night the survivors walk back to the portals; by day, or
// when every wave monster is gone, the portals close, the next wave's size
// is adjusted by how this one went and the next countdown starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "objects/ItemEntity.h"

class Creature;
class engFile;

// One entry of "data/wave.xml".
struct WaveRatio {
    HashStringBase<32> monster;
    // Weight of the kind in the draw.
    int32_t value = 0;
    // Kept with the entry; the composition does not look at it.
    bool necessarily = false;
    // Creatures made per queued entry.
    int32_t count = 1;
    // Lowest clan level at which the kind takes part.
    int32_t level = 1;
    // Planet type ids on which the kind never takes part.
    std::vector<int32_t> disabledPlanets;
};

struct WaveCandidate : WaveRatio {
    WaveCandidate() = default;
    WaveCandidate(const WaveRatio& ratio, float weight_) : WaveRatio(ratio), weight(weight_) {}
    float weight = 0.0f;
};

struct WavePortal {
    // Seconds from the launch until it opens.
    float openTimer = 0.0f;
    vec2<int> cell;
    // The "hell_portal" object; empty until the portal opens.
    Ref<ItemEntity> object;
    // The fog's Effecter handle; -1 none.
    int32_t fogEffect = -1;
    bool opened = false;
};

struct WaveSpawn {
    std::string kind;
    // Seconds until it comes out.
    float delay = 0.0f;
    // The portal's cell.
    vec2<int> spawnCell;
    vec2<int> target;
    // Creatures per entry.
    int32_t count = 1;
};

class MonstersWaves : public ReferenceCount, public IInstance<MonstersWaves> {
public:
    enum WaveState : int32_t { COUNTDOWN = 0, ATTACK = 1, RETREAT = 2, LAUNCHED = 3 };
    // The seconds a wave without monsters waits before it counts as won.
    static constexpr float VICTORY_DELAY = 5.0f;

    // Reads the wave data and hides the HUD's wave bar.
    MonstersWaves();
    MonstersWaves(const MonstersWaves&) = delete;
    MonstersWaves& operator=(const MonstersWaves&) = delete;
    ~MonstersWaves() override;

    // Portals stand while a wave runs.
    bool IsWaveUnderway() const { return !portals.empty(); }

    // The frame of the waves: the queue, the portals, the state.
    void Update(float dt);
    // Schedules the next wave; nothing while one is scheduled or runs, on
    // the easiest difficulty or in a multiplayer game.
    void StartCountdown();
    // Seconds from now to the start of the night monstersWaveTime days ahead.
    float TimeUntilWave() const;
    // The wave starts: its size, portals and queue. By day it is put off.
    void Launch();
    // The survivors walk back to their nearest portal.
    void Retreat();
    // The wave ends: the next size is decided, the portals close, the
    // monsters left die and the next countdown starts.
    void Finish();
    // Registers a spawned creature as a wave monster marching on target.
    void AddWaveMonster(Creature* creature, const vec2<int>& target);
    // The cells wave monsters march on: home, then each totem's place and
    // the items of its house.
    std::vector<vec2<int>> CollectTargets() const;

    // The block inside the creature section.
    void Save(engFile& stream) const;
    // False on a short or refused block, with a log line; nothing of the
    // running waves is changed then.
    bool Load(engFile& stream);

    // The wave data and the launch's sums.
    void LoadWaves();
    int ComputeWaveSize();
    // The next portal's cell beside the ones already chosen; (0, 0) none.
    vec2<int> FindPortalCell() const;
    void Compose(int size);
    static WaveCandidate PickRatio(const std::vector<WaveCandidate>& candidates);
    // The running game's difficulty; Normal (2) without a header.
    static int RunningDifficulty();
    static WaveCandidate PickWeighted(std::vector<WaveCandidate> candidates);

    bool active = false;
    int32_t state = COUNTDOWN;
    float countdown = 0.0f;
    float countdownTotal = 0.0f;
    // Whole seconds last sent to the HUD; not saved.
    int32_t lastShownSecond = -1;
    // Targets a blow of a wave monster left without health; the monsters
    // count them.
    int32_t victims = 0;
    int32_t kills = 0;
    int32_t dwarvesAtLaunch = 0;
    int32_t monstersAdded = 0;
    // 0 until the first wave takes the level's count.
    int32_t waveBase = 0;
    // Percent: -10, 0, 20 or 35.
    int32_t sizeAdjust = 0;
    // Stops the retargeting while set; saved as stored.
    uint8_t retargetLock = 0;
    int32_t avgWalkSpeed = 0;
    int32_t avgClimbSpeed = 0;
    float victoryTimer = VICTORY_DELAY;
    std::vector<WaveRatio> ratios;
    std::vector<WaveSpawn> spawnQueue;
    std::vector<WavePortal> portals;
    // The wave monsters still tracked.
    std::vector<Ref<Creature>> monsters;

private:
    void UpdateQueue(float dt);
    void OpenPortals(float dt);
    void UpdateState(float dt);
    void RetargetArrived();
    void DropInactive();
    void ShowBar(float seconds, float fill, bool show) const;
};
