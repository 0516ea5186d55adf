// The choices before matchmaking: fights between players, co-operation,
// inviting a friend, and the maps the player allows in the order of
// preference. The maps are items dragged into place and switched on or off;
// the order reaches the lobby's map list a moment after each change.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"

class engLayoutObject;

class MultiplayerSettingsDialog : public Dialog {
public:
    // How long changes wait before they reach the map list, seconds.
    static constexpr float APPLY_DELAY = 0.2f;
    // The picked-up item grows a little.
    static constexpr float DRAG_SCALE = 1.1f;

    struct MapItem {
        int32_t map = 0;
        engLayoutObject* object = nullptr;
    };

    MultiplayerSettingsDialog() : Dialog(true, "ui_multiplayer") {}

    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    void Draw() override;
    bool OnInput(int kind, int x, int y) override;

    // The slot index an item carries; -1 without one.
    static int ItemValue(const engLayoutObject* item);

    std::vector<vec2<float>> slotPositions;
    engLayoutObject* dragged = nullptr;
    engLayoutObject* templates = nullptr;
    engLayoutObject* container = nullptr;
    std::vector<MapItem> items;
    float applyDelay = 0.0f;
    bool dirty = false;
    // Competitive, co-operative, invite a friend.
    bool pvp = true;
    bool coop = true;
    bool inviteFriend = false;

private:
    void BuildItems();
    void PickUp(const vec2<int>& point);
    void Reorder(const vec2<int>& point);
    void Drop();
    void ApplyOrder();
    // The item holding the object, or -1.
    int ItemIndexOf(const engLayoutObject* object) const;
    int EnabledCount() const;
    bool PressOn(const char* var, const vec2<int>& point);
};
