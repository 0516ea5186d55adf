// A rail switch: shows which way the last trolley called on its segment went
// and is a stop of the segment. Its direction travels to the peer under
// this key.
#pragma once

#include <cstdint>

#include "framework/core/NameHash.h"
#include "net/NetworkParamsManager.h"
#include "objects/ItemEntity.h"

class Rails;

class TrolleySwitchEntity : public ItemEntity, public NetworkParamsManager {
public:
    explicit TrolleySwitchEntity(const Item* type);
    ~TrolleySwitchEntity() override;

    static constexpr uint32_t KEY_STATE = NameHash("TrolleySwitchEntityState");

    // 0 none, 1 left, 2 right.
    void SetDirection(int32_t value);
    void SetCell(int x, int y) override;
    bool Update(float dt) override;
    void OnWorldLoaded() override;
    // Image 1 for left, 2 for right, else 0.
    void Render(const vec2<float>& scroll) override;
    // Leaves its segment's list at once.
    bool OnBreak() override;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;
    void OnParamReceived(int key, const EntityMessage& value) override;
    static bool IsAcceptableParam(int key, const EntityMessage& value);
    int ImageIndex() const { return direction == 1 ? 1 : direction == 2 ? 2 : 0; }

    Rails* segment = nullptr;
    int32_t direction = 0;
    int32_t ownerKey = 0;

private:
    void JoinRail();
};
