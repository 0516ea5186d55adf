// The base of spells that fly to a point: a move animation carries them
// there, a small light goes with them, a "done" sound and effect announce
// the arrival, and on arrival the targets around their cell are handed,
// nearest first, to the kind's hit. Drawn above the level.
#pragma once

#include <vector>

#include "framework/core/AnimationContainer.h"
#include "objects/MTimeredSpell.h"
#include "world/DynamicLighting.h"

class IEnemyBase;

class MFlyMagicBase : public MTimeredSpell, public AnimationContainer, public DLight {
public:
    // 450 pixels a second: the flight time of a distance d is d / 180 x 0.4.
    static constexpr float FLIGHT_SPEED = 450.0f;
    // The flight of a spell the player casts on a cell.
    static constexpr float SCREEN_FLIGHT_TIME = 1.3f;

    explicit MFlyMagicBase(const Item* type);
    ~MFlyMagicBase() override;

    using Entity::SetPosition;
    bool Update(float dt) override;
    // A flight is never resumed from a saved game: it is read and removed.
    bool Load(engFile& stream) override;

    // The value animations move the spell itself.
    void SetPosition(const vec2<float>& p) override { Entity::SetPosition(p.x, p.y); }
    vec2<float> GetPosition() override { return Entity::position; }

    vec2<int> GetLightCell() const override { return Entity::cell; }
    vec2<float> GetLightPosition() const override { return Entity::position; }

    // The kind's hit on the targets around the arrival cell, nearest first
    // (possibly none).
    virtual void OnHit(std::vector<IEnemyBase*>& targets) { (void)targets; }

    // Flies from the current position to target in flightTime, both set by
    // the caller, with the type's cast sound.
    void Launch();
    // The player's cast onto the cell the spell stands on: it comes in from
    // beyond the top-left corner of the view.
    void LaunchFromScreen();
    // From one pixel point to another at FLIGHT_SPEED for the owner.
    void FlyTo(const vec2<float>& from, const vec2<float>& to, IEnemyBase* caster, float power_);

    // The arrival: lingers 2 s, faded, and hits what stands around it.
    void Hit();

    // Seconds until arrival.
    float flightTime = 0.0f;
    // Pixels; where the flight ends.
    vec2<float> target;
    uint8_t doneStarted = 0;
    Ref<SoundInstance> doneSound;
    Ref<IEnemyBase> owner;
    float power = 1.0f;
};

// The factory's object of the type, standing on no cell in the current
// World; null without a World or a type.
ItemEntity* CreateSpellObject(const Item* type);

// Flies a spell of class Spell made from the type between two pixel points.
// A type that makes another class gives false.
template <class Spell>
bool LaunchFlying(const vec2<float>& from, const vec2<float>& to, const Item* type, IEnemyBase* caster, float power) {
    ItemEntity* made = CreateSpellObject(type);
    auto* spell = dynamic_cast<Spell*>(made);
    // What another class made stays in the world, as the factory left it.
    if (!spell) return false;
    spell->FlyTo(from, to, caster, power);
    return true;
}
