// The base of every hostile creature. Around the creature's own frame it
// keeps the colony-extinct timer (monsters leave 5 s after the last dwarf
// died), hands the attack and dig animations' "attack" events to the stroke
// that lands, and makes a walking monster wait behind a crowding one. It
// reads the parameters all monsters share, pays the kill reward once,
// switches to a target standing in its way, flees into darkness for the
// light-shy species and searches its paths with the monster path maker.
#pragma once

#include <cstdint>
#include <string>

#include "creatures/Creature.h"

class PathMaker;

class Monster : public Creature {
public:
    static constexpr int32_t KIND = 0x8000;
    // Seconds without a living dwarf after which a monster expires.
    static constexpr float COLONY_EXTINCT_DELAY = 5.0f;
    // A monster stands this long behind a crowding one.
    static constexpr float CROWD_PAUSE = 0.7f;
    // The per-game counter and the achievement of the tenth rewarded kill.
    static constexpr int ACH_MULTIKILLER = 28;
    static constexpr int MULTIKILL_COUNT = 10;

    // kind: the species' kind; the base answers the monster bit alone.
    Monster(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND);
    ~Monster() override;

    // The frame around the creature's own: species updates end with it.
    void Update(float dt) override;
    // Plants and hedgehogs a monster digs through leave nothing behind.
    bool DropsWhenDigging(int blockTypeIndex) override;
    // The kill reward, once, after the creature's death.
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    // The monster's parameters with the description's animations left out,
    // for a species whose names take its own slots: the shared table would
    // put them where other kinds keep theirs. True when animations are to
    // be loaded.
    bool LoadParamsWithoutAnimations(engXmlNode& element);
    // The table widened to the species' slots, the description's animations
    // by its own names, then its animation slots.
    void LoadOwnAnimations(const engXmlNode& element, const AnimationNameTable& names, int slots);
    // Landing on a hedgehog block hurts.
    void OnLanded() override;
    // Takes a target that stands in the way.
    void AttackStep() override;
    int GetFearRadius() override { return fearRadius; }
    // A monster path maker that gives up without reopening its nodes.
    PathMaker* CreatePathMaker() override;

    // Starts walking the path it has: state walk, run timers and target
    // point cleared.
    virtual bool GoToTarget();
    // One attack or dig stroke landing.
    virtual void AttackBuilding();

    // Target answers.
    int GetThreatClass() override { return 2; }
    int GetSide() override;
    bool IsRegisteredMonster() override;

    // Drops the target and flees into darkness.
    void Flee();
    // No light at all at the cell's centre.
    bool IsCellDark(const vec2<int>& cell);
    // The escape search ended.
    void OnEscapePath(bool found, PathMaker* maker);
    // The nearest dwarf of the roster in sight within "params/radius"; the
    // count of visible candidates is left in candidateCounter.
    Ref<IEnemyBase> FindNearestVisibleDwarf();
    // After the damage landed: turns on the attacker unless already attacking
    // or already on it; no attacker drops the target. Mites, scorpions and
    // spiders answer their damage with it.
    void Retaliate(IEnemyBase* attacker);
    // A cell the monster may dig open on its way: a "path_permeable" block,
    // or a built one that stands in its way or that its pass rights let it
    // through, unless the block is "staging".
    bool IsBreakableOnPath(const vec2<int>& at);
    // A dwarf blocks the way while the monster flees: the species decides.
    virtual void AvoidTarget() {}
    // Doors stop it: the door rule goes on its standing rights and on its
    // refused moves, the list the path search checks.
    void StopAtDoors();
    // A walk of RandomRange(low, high) columns towards direction (the
    // tours of goblins and frostlings), which turns round for the next one;
    // the walk search's farthest reach is walked, found or not.
    void StartColumnWalk(int low, int high, int32_t& direction);
    void OnColumnWalkPath(bool found, PathMaker* maker);
    // A roam to the cell over the monster path search, at most once per
    // "doagaintime" unless forced.
    bool GoToCellOnMonsterPath(const vec2<int>& target, bool force);

    // Fields, in order.
    int32_t escapeDistance = 0;
    int32_t fearRadius = 4;
    float colonyExtinctTime = 0.0f;
    std::string hitSound = "hit_body_body";
    bool attackPush = false;
    // Seconds in [0, 3) that species leaving at a change of day phase wait.
    float expiryDelay = 0.0f;

    // Not saved: the kill was paid.
    bool rewarded = false;
};
