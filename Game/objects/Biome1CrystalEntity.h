// The great crystal of a biome level: an attackable building with a strong
// light that plays seven states of damage and death, shakes the camera and
// gives its prize at its animation's events, stands on a shaped area of
// cells it can clear, and keeps magic away from around it. It stays as a
// ruin when destroyed. At most one is current at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/BattleEntity.h"
#include "world/DynamicLighting.h"

class SpineAnimationEntity;

class Biome1CrystalEntity : public BattleEntity, public DLight {
public:
    static constexpr int KIND_CRYSTAL = 0x1828;
    static constexpr int STATE_IDLE = 1;
    static constexpr int STATE_DEATH = 6;
    static constexpr int STATE_DEATH_IDLE = 7;
    static constexpr int STATE_COUNT = 7;
    // The animation's key in the type's texts and its loop flag, by state
    // from 1.
    struct CrystalState {
        const char* name;
        bool loop;
    };
    static constexpr CrystalState STATES[STATE_COUNT] = {
        {"idle", true},         {"damage1", false}, {"damage1_idle", true}, {"damage2", false},
        {"damage2_idle", true}, {"death", false},   {"death_idle", true},
    };
    // The area it stands on: rows from 12 above its cell down to its cell,
    // columns from 3 left to 3 right.
    static constexpr int AREA_TOP = -12;
    static constexpr int AREA_HALF_WIDTH = 3;
    static constexpr const char* AREA[13] = {
        "0011100", "0111100", "1111110", "1111110", "1111111", "1111111", "1111111",
        "1111111", "1111111", "0111111", "0111110", "0111110", "1111111",
    };
    // The sync data: health, state, six values carried for the peer, zeros.
    static constexpr unsigned SYNC_SIZE = 44;
    static constexpr int EXTRA_VALUES = 6;
    // Rows above its cell where its light sits.
    static constexpr int LIGHT_ROWS = 8;

    explicit Biome1CrystalEntity(const Item* type);
    ~Biome1CrystalEntity() override;

    // The crystal of the running level; null when there is none.
    static Biome1CrystalEntity* Current() { return current_; }

    // Only states 1 to 7, and only once the graphics are ready.
    void SetCrystalState(int n);
    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    // Plays its death once and stays: always false.
    bool OnBreak() override;
    // "damage": on to the next damage state; "clear": the area's blocks go.
    void OnSignal(const std::string& key) override;
    bool OccupiesCell(const vec2<int>& at) const override;
    void GetCellSpan(vec2<int>& first, vec2<int>& last) const override;
    // Its light's square, 60 pixels wider, meets the view.
    bool IsOnScreen() const override;
    // Nothing is saved: a loaded crystal starts afresh.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    int GetKind() override { return KIND_CRYSTAL; }
    int GetThreatClass() override { return 8; }
    int GetSide() override { return SIDE_HOSTILE; }
    vec2<int> GetSize() override { return vec2<int>(180, 180); }
    // Data shorter than 44 bytes is ignored.
    void ApplySyncData(const void* data, unsigned size) override;
    int GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) override;
    // Only the host's data, with a finite health no higher than the maximum
    // and a state from 1 to 7.
    bool ApplyPeerSyncData(const NetMessage& message, bool fromHost) override;

    vec2<int> GetLightCell() const override { return vec2<int>(cell.x, cell.y - LIGHT_ROWS); }
    vec2<float> GetLightPosition() const override;

    // The band of a health: 0 to 2, from the bottom third up.
    static int HealthBand(float value, float maximum);

    // The skeleton, made from the type on first use; null without one.
    SpineAnimationEntity* Spine();

    int32_t crystalState = 0;
    std::vector<int32_t> extraValues;
    int32_t backEffect = -1;
    float lastHealth = 0.0f;

private:
    static inline Biome1CrystalEntity* current_ = nullptr;
    Ref<SpineAnimationEntity> spine_;
    bool spineTried_ = false;
};
