// The spawner inside a pyramid. The level generator tells it how many undead
// it keeps alive and the box of the pyramid; it fills its garrison at once,
// then makes one creature at a time while fewer live, until it is broken and
// stays as a ruin. While it stands no magic works inside its pyramid.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CacheContainer.h"
#include "objects/ItemEntity.h"

class IEnemyBase;
class SpineAnimationEntity;

class PyramidSpawnerEntity : public ItemEntity, public CacheContainer<PyramidSpawnerEntity> {
public:
    explicit PyramidSpawnerEntity(const Item* type);
    ~PyramidSpawnerEntity() override;

    // The garrison's size; the box as left column, top row, width and
    // height. Without it (made any other way) the spawner never spawns.
    void SetTreasury(int limit, int left, int top, int boxWidth, int boxHeight) {
        maxCreatures = limit;
        area[0] = left;
        area[1] = top;
        area[2] = boxWidth;
        area[3] = boxHeight;
    }

    // The cell lies within three cells of a pyramid block of an unbroken
    // spawner's pyramid.
    static bool IsInPyramid(const vec2<int>& cell);

    bool Update(float dt) override;
    void TickSecond(float dt) override;
    // Plays the breaking once and stays in the world as a ruin.
    bool OnBreak() override;
    // When a game starts: the ruin's loop, and the loaded garrison found by
    // identifier.
    void ResetAppearance() override;
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;
    // Own fields, then the object record. Before version 174 a record has
    // no broken flag and no box: it loads without a garrison limit.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Makes one creature of the garrison at the spawner's cell.
    void Spawn();
    // The item animation, made from the type's skeleton on first use.
    SpineAnimationEntity* Spine();

    int32_t maxCreatures = 0;
    int32_t area[4] = {};
    std::vector<Ref<IEnemyBase>> creatures;
    uint8_t firstSpawned = 0;
    uint8_t initialBurst = 1;
    float interval = 60.0f;
    uint8_t broken = 0;
    std::vector<int32_t> pendingIds;
    Ref<SpineAnimationEntity> spine;

private:
    float SpawnTime() const;
    void PlayParam(int property, bool loop);
    bool spineTried_ = false;
};
