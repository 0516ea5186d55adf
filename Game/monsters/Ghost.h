// The ghost comes at night: it flies straight through rock to the nearest
// known warehouse, pulls one unit of the colony's stock out of it, flies off a
// random distance, turns about and comes back for more. Totems scare it off;
// daylight ends it. Its spawner arms at nightfall and lets ghosts appear on
// the top row while there are no more ghosts than homes.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class engFile;

// The spawner of the kind, one per level.
struct GhostSpawner {
    int32_t spawnMin = 0;
    int32_t spawnMax = 0;
    uint8_t armed = 0;
    float countdown = 0.0f;
};

class Ghost : public Monster {
public:
    static constexpr int32_t KIND = 0x8C08;
    static constexpr int32_t DRAW_LAYER = 93;
    static constexpr float FEAR_TIME = 3.0f;
    static constexpr float DEATH_FADE = 1.0f;
    static constexpr float THROW_SPEED = 200.0f;
    static constexpr int COUNTDOWN_MESSAGE_ID = 12;
    enum Flight : int32_t { CHOOSE_GOAL = 0, APPROACH = 1, LEAVE = 2, TURN = 3 };

    Ghost(const HashStringBase<32>& typeName, const vec2<int>& cell);

    void Update(float dt) override;
    void LoadParams(engXmlNode& element) override;
    void Die() override;
    void DrawEffects(const vec2<float>& offset) override;
    int GetKind() override { return KIND; }
    int GetThreatClass() override { return 16; }

    // The nearest warehouse whose cell is revealed; the no-cell point when
    // there is none.
    vec2<int> FindGoal();
    // One unit of a stocked resource thrown out of the goal warehouse.
    void PullOutResource();

    // Fields, in order.
    int32_t flightState = CHOOSE_GOAL;
    vec2<float> goalPoint;
    bool loaded = false;
    int32_t tourMin = 0;
    int32_t tourMax = 0;
    float leaveDistance = 0.0f;
    float turnLeft = 0.0f;
    int32_t turnDirection = 1;
    float fastSpeed = 0.0f;
    float slowSpeed = 0.0f;
    float fearTimer = 0.0f;
    // Read with the others; the totems scare with "params/fear_radius".
    int32_t totemFearRadius = 5;

    using Spawner = GhostSpawner;
    static inline Spawner spawner;

    static void LoadSpawnerParams(const engXmlNode& element);
    static void UpdateSpawner(float dt);
    static void SaveSpawner(engFile& stream);
    // False, with a log line and the state unchanged, on a short record.
    static bool LoadSpawner(engFile& stream);
    static void ResetSpawner() { spawner = Spawner(); }

private:
    // Flight state 0, or a turn that ended: a new goal, or death without one.
    bool ChooseGoal();
    void SteerAwayFromTotems();
};
