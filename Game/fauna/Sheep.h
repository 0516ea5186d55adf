// The sheep walks along strips of grass and grazes on them, wanders when it
// finds none, and grows its wool in stages over game time, each stage on
// another skin of its skeleton. The dwarves shear a fully grown sheep that
// lives on a farm, which sets its wool back to nothing. The yak and the cave
// beast inherit all of this.
#pragma once

#include <cstdint>
#include <string>

#include "fauna/Animal.h"

class Sheep : public Animal {
public:
    static constexpr int32_t KIND = 0x4C05;
    static constexpr HashStringBase<32> KIND_NAME{"sheep"};
    // Three skins: the stages 0..2.
    static constexpr int32_t STAGE_COUNT = 3;
    // The slot of its "change_skin" animation.
    static constexpr int32_t SLOT_CHANGE_SKIN = 40;

    // What it is doing; the path it asks for follows from it.
    enum Mode : int32_t {
        MODE_START = 0,
        MODE_GO_TO_GRASS = 1,
        MODE_ON_GRASS = 2,
        MODE_PLAIN_WALK = 3,
        MODE_GRAZE = 4,
        MODE_CHANGE_SKIN = 5,
    };

    Sheep(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND);
    ~Sheep() override;

    void Update(float dt) override;
    float GetSpeed() override { return mode == MODE_ON_GRASS ? AI::speedFactor * 0.3f : AI::speedFactor; }
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool CanBeShorn() const override { return canCut != 0; }
    // Full wool on a farm.
    bool IsReadyToShear() const override { return canCut != 0 && farmAnimal != 0 && stage == stageMax; }
    bool ResumeWalk() override { return RequestPath(); }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // Asks for the path of the current mode; true always.
    bool RequestPath();
    void OnGoGrassPathBuilt(bool found);
    void OnGrassPathBuilt(bool found);
    void OnWalkPathBuilt(bool found);
    // The wool goes back to nothing and grows again from now.
    void Shear(float now);
    // The whole periods since the clock began are grown at once, up to
    // stageMax; the part of the running period carries over.
    void GrowNow();
    // Every skeleton of the sheep takes the skin of its stage.
    void ApplySkin();

    // Fields, in order.
    // The wool stage; 0 is shorn.
    int32_t stage = 1;
    int32_t stageMax = 1;
    // The stage whose skin is on.
    int32_t shownStage = -1;
    std::string woolSkins[STAGE_COUNT];
    float grazeTimer = 2.0f;
    // Game time at which the current growth period began.
    float growthClock = 0.0f;
    // Seconds of plain walking before it looks for grass again.
    float walkTimer = 0.0f;
    uint8_t lastGrassResult = 0;
    int32_t mode = MODE_START;
    // -1 left, +1 right, 0 none yet.
    int32_t direction = 1;
    // Seconds to the next chance to start grazing.
    float grazeCheck = 1.0f;
    // Seconds a grazing lasts.
    float grazing = 2.0f;
    // Seconds of game time per wool stage.
    float growingTime = 1.0f;

protected:
    // The species' own animation names and their slots.
    static const AI::AnimationNameTable& AnimationNames();
    // The description's animations with the species' names, instead of the
    // shared table that would give them slots other kinds keep theirs in.
    void LoadOwnAnimations(engXmlNode& element, const AI::AnimationNameTable& names, int32_t tableSize);
    // Animal::LoadParams without its animations.
    void LoadAnimalParams(engXmlNode& element);

private:
    void UpdateGrazing(float dt);
    void UpdateMode(float dt);
    void UpdateGrowth();
};
