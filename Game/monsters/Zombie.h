// The surface night monster: walks to the colony's houses and warehouses,
// digs through doors, may come down by parachute, heals over time and burns
// away at dawn unless its description says otherwise. Zombies that can save
// others kick fellow zombies out of pits they are trapped in. One class
// serves "zombie" and "zombie_boss"; their descriptions make the difference.
#pragma once

#include <cstdint>

#include "data/ValueRange.h"
#include "framework/core/Colors.h"
#include "framework/core/ValueAnimations.h"
#include "monsters/Monster.h"
#include "monsters/ParachuteImpl.h"

class SoundInstance;

// Lowers its owner's red, green and blue to a value running from 255 to 0.
class AniColorFade : public AnimationInterface<float> {
public:
    static constexpr float DURATION = 3.5f;

    AniColorFade() : AnimationInterface<float>(255.0f, 0.0f, DURATION) {}

protected:
    void Apply() override;
};

class Zombie : public Monster, public ParachuteImpl {
public:
    static constexpr int32_t KIND = 0x8C03;
    // A boss that strengthens the guards.
    static constexpr int32_t KIND_BOOST_GUARD = 0x8C2B;
    // The burn: a fade-out after 2.5 s for 0.5 s, a wait after 3 s for 2 s.
    static constexpr float BURN_FADE_START = 2.5f;
    static constexpr float BURN_FADE_TIME = 0.5f;
    static constexpr float BURN_WAIT_START = 3.0f;
    static constexpr float BURN_WAIT_TIME = 2.0f;
    // More than this many rows below the surface it does not burn.
    static constexpr int BURN_DEPTH = 2;
    // A kick throws the kicked one up and away; a lucky one kills.
    static constexpr float KICK_PUSH_X = 150.0f;
    static constexpr float KICK_PUSH_Y = -500.0f;
    static constexpr float KICK_KILL_CHANCE = 0.3f;
    static constexpr float KICK_KILL_DAMAGE = 9999.0f;
    // A pit that lets it reach more cells than this does not trap it.
    static constexpr int PIT_CELLS = 5;
    // Zombies roam to the surface this many columns around the centre.
    static constexpr int ROAM_COLUMNS = 40;

    Zombie(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Zombie() override;

    void Update(float dt) override;
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    void DrawEffects(const vec2<float>& offset) override;
    void SetState(int value) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool IsCellBlocked(int x, int y, bool checkPassable, const vec2<int>& from) override;
    // Drops unfit points from the end of a found path: any cell it cannot
    // stand in, water or not.
    bool CanReach(const vec2<int>& cell) override;
    // The path search weighs drops only while it has no parachute.
    bool AvoidsFalls() override { return !inUse; }
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    void UpdateCombat(float dt) override;
    void ReturnToIdle() override;
    // Burns at dawn.
    void Expire() override;
    bool GoToTarget() override;
    // Kicks a plain zombie it targets; strikes anything else.
    void AttackBuilding() override;
    int GetKind() override { return boostGuard ? KIND_BOOST_GUARD : KIND; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    // Asks for a path to the cell unless the go-to cooldown runs.
    bool GoToCell(const vec2<int>& target, bool force) override;

    // A wave zombie heads for its wave target; others for the nearest
    // house or warehouse, or tour about.
    void ChooseTourTarget();
    // Heads for the surface somewhere around home (or where it stands).
    void RoamToSurface();
    // Its pit lets it reach no more than five open cells.
    bool IsTrapped(const vec2<int>& from);

    // Animation slots of the zombie's own animations.
    static constexpr int32_t SLOT_MOVE1 = 40;
    static constexpr int32_t SLOT_MOVE2 = 41;
    static constexpr int32_t SLOT_MOVE3 = 42;
    static constexpr int32_t SLOT_KICK = 43;
    static constexpr int32_t SLOT_FLY = 44;
    static constexpr int32_t SLOT_LANDING = 45;
    static const AI::AnimationNameTable& AnimationNames();

    // Fields, in order.
    float healthRegen = 0.0f;
    FloatRange tourDistanceRange;
    float orderCooldown = 0.0f;
    Ref<SoundInstance> burnSound;
    // Kept for the record only.
    TBaseColor3<int> firstColour{0, 0, 0};
    TBaseColor3<int> secondColour{0, 0, 0};
    int32_t walkAnimation = 1;
    bool notKilledByDay = false;
    bool savesOthers = false;
    float saveOthersTimer = 0.0f;
    bool holdsPosition = false;
    bool boostGuard = false;

    // Not saved: the cell of the last jump up; a tour waits for the pause
    // before it.
    vec2<int> lastJumpCell{-1, -1};
    bool tourAfterPause = false;

private:
    void UpdateSavingOthers(float dt);
    void UpdateByJob();
    void StartBurning();
    void FinishBurning();
    bool FindDigCell(vec2<int>& out);
    bool TargetIsPlainZombie();
    void ChooseZombieAnimation();
};
