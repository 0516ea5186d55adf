// A chest in the world: closed, opening when broken, then open; a dig signal
// makes it shake ("on_attack") and close again. Its contents come out once,
// when it opens: at its animation's "prize" event, or at once off screen.
#pragma once

#include <cstdint>

#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class ChestEntity : public ItemEntity, public StateEntity {
public:
    explicit ChestEntity(const Item* type);
    ~ChestEntity() override;

    static constexpr int STATE_COUNT = 4;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"closed", true, ""},
        {"opening", false, "open"},
        {"open", true, ""},
        {"on_attack", false, "closed"},
    };
    static constexpr HashStringBase<32> STATE_CLOSED{"closed"};
    static constexpr HashStringBase<32> STATE_OPENING{"opening"};
    static constexpr HashStringBase<32> STATE_OPEN{"open"};
    static constexpr HashStringBase<32> STATE_ON_ATTACK{"on_attack"};
    // Boost chests opened here make the achievement at this count.
    static constexpr int BOOST_CHESTS_FOR_ACHIEVEMENT = 5;
    static constexpr int ACHIEVEMENT_OVERBOOST = 51;

    // Remembers a local opening, so only the side that opened it scores.
    void SetState(const HashStringBase<32>& state) override;
    // Opens the chest instead of letting it go: always false.
    bool OnBreak() override;
    void OnSignal(const std::string& key) override;
    // Makes the graphics ready and puts the type's "skin" on; answers
    // whether they were ready before this call.
    bool Precache() override;
    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    // Whether its centre is in the view.
    bool IsOnScreen() const override;

    SpineAnimationEntity* Spine() const { return spine.Get(); }

    // The chest gives its contents while set: the Entity's saved flag.
    bool IsUnopened() const { return storedFlag != 0; }

    // Boost chests opened on this side since the program started.
    static inline int32_t boostChestsOpened = 0;

    bool openedHere = false;
    Ref<SpineAnimationEntity> spine;

protected:
    bool PrecacheOwner() override { return Precache(); }
    SpineAnimationEntity* OwnerAnimation() override { return spine.Get(); }

private:
    bool graphicsReady_ = false;
};
