// A mine trolley on rails. Its state, busy flag (a bool; other value kinds
// leave the flag alone) and destination travel to the peer under these keys.
#pragma once

#include <cstdint>

#include "framework/core/NameHash.h"
#include "objects/ItemEntity.h"
#include "objects/RailManager.h"

class TrolleyEntity : public ItemEntity {
public:
    explicit TrolleyEntity(const Item* type);
    ~TrolleyEntity() override;

    static constexpr uint32_t KEY_STATE = NameHash("TrolleyEntityState");
    static constexpr uint32_t KEY_BUSY = NameHash("TrolleyEntityBusy");
    static constexpr uint32_t KEY_GOTO = NameHash("TrolleyEntityGoto");

    // Rolls along its segment towards the target's column at its speed
    // times the factor.
    void MoveTo(const vec2<int>& at, float factor);
    // 0 stopped (snapped to its column), 1 moving left, 2 moving right.
    void SetState(int32_t value);
    void SetBusy(bool value) { busy = value; }
    bool IsMoving() const { return state != 0; }
    bool Update(float dt) override;

    // The segment it stands on; counted so that a segment dropped from the
    // network while the trolley still names it stays readable.
    Ref<Rails> segment;
    // Moving, held by a work order, or taken: not offered to callers.
    bool busy = false;
    vec2<int> target;
    int32_t state = 0;
    // The leading column of the last moving frame, and where the last
    // look-ahead ran.
    int32_t column = 0;
    int32_t lastColumn = 0;
    // Seconds before the wheels turn; half a second after every stop.
    float startDelay = 0.0f;
    // Pixels per second.
    float speed = 200.0f;
    float speedFactor = 1.0f;

private:
    // Joins the segment under its cell, leaving the one it stood on.
    void JoinSegment();
};
