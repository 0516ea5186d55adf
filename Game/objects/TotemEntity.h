// The totem: a building that stands in a house and shows that house's
// comfort. Its animation takes one of five moods, its in-game hint names the
// comfort in percent, and a glow burns while it stands. The houses logic and
// the monster waves read the live totems, their cells and houses. In a match
// it is an attackable building like the towers.
#pragma once

#include <cstdint>

#include "framework/core/CacheContainer.h"
#include "objects/BattleEntity.h"
#include "world/houses/Houses.h"

class LayoutHintInGameObj;

class TotemEntity : public BattleEntity, public CacheContainer<TotemEntity> {
public:
    static constexpr int KIND_TOTEM = 0x1000;
    static constexpr int KIND_TOTEM_PEER = 0x1810;
    // Records older than this hold no health: the type's stays.
    static constexpr int32_t HEALTH_SAVED_FROM_VERSION = 266;
    static constexpr float CHECK_INTERVAL = 1.0f;

    explicit TotemEntity(const Item* type);
    ~TotemEntity() override;

    // The glow follows the totem.
    void SetCell(int x, int y) override;
    // Finds its house on the first update, then once a second refreshes the
    // hint and the mood, or looks for its room while it has no house.
    bool Update(float dt) override;
    // Its own cell and the one above.
    bool OccupiesCell(const vec2<int>& at) const override;
    void GetCellSpan(vec2<int>& first, vec2<int>& last) const override;

    int GetKind() override { return remote ? KIND_TOTEM_PEER : KIND_TOTEM; }
    int GetThreatClass() override { return 2; }
    int GetSide() override;
    vec2<int> GetSize() override { return vec2<int>(60, 120); }

    // The building's record (health and maximum as floats, then the object's).
    // Older records bring only the object's part. A record with a health that
    // is no number is refused with a log line, the totem left as it was.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    bool IsCacheEnabled() override { return !removed; }
    bool IsAtCell(const vec2<int>& at) override { return !removed && OccupiesCell(at); }

    // Writes the comfort of the house into the hint of the totem's cell
    // when it changed since the last write.
    void UpdateHint();
    // The mood (0 to 4) and the localised key of the name of a comfort
    // given in percent.
    static int MoodOf(float percent);
    static const char* ComfortNameOf(float percent);

    Ref<House> house;
    bool firstUpdate = true;
    float lastComfort = 0.0f;
    Ref<LayoutHintInGameObj> hint;
    float checkTimer = 0.0f;
    int32_t mood = -1;
    // The effect slot of the glow; -1 none.
    int32_t glow = -1;
    // The range factor of the totem's aura, drawn by the houses overlay.
    float auraRange = 0.0f;

private:
    // The house is still one of the World's.
    bool HouseListed() const;
    void SearchRoom() const;
    void ShowMood();
};
