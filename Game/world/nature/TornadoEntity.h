// A tornado that the weather raises on desert planets: it stands on the
// surface and drifts sideways, first towards the colony's home, fills its
// funnel with flying specks and every few seconds takes one thing into it (a
// loose object, a creature, a bush, a built block or the water of a cell),
// which circles up and is thrown out or dropped at the top. After its
// lifetime it lets its debris go and removes itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "creatures/IEnemyBase.h"
#include "framework/core/CacheContainer.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"

// One thing circling in the funnel; with neither a creature nor an object it
// is a speck of debris.
struct TornadoDebris {
    // Pixels from the tornado's position; y is always −height.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // Pixels above the tornado's position.
    float height = 0.0f;
    // Degrees in [0, 360): [0, 180] lies behind the funnel.
    float angle = 180.0f;
    // −1 while held; once let go, seconds until the record goes.
    float release = -1.0f;
    float size = 2.0f;
    float alpha = 1.0f;
    float spin = 0.9f;
    // Into the item type's image list.
    int32_t image = 0;
    Ref<IEnemyBase> creature;
    Ref<DynamicEntity> object;

    bool IsSpeck() const { return !creature && !object; }
};

class TornadoEntity : public ItemEntity, public CacheContainer<TornadoEntity> {
public:
    explicit TornadoEntity(const Item* type);
    ~TornadoEntity() override;

    // The ten steps of a frame; the object base's update is not run.
    bool Update(float dt) override;
    // Draws the specks at the view offset; the object base draws the type's
    // own picture.
    void RenderDebris(const vec2<float>& scroll);
    // Queues the type's picture on its own layer, then the specks' drawing
    // after the world's blocks and creatures.
    void DrawImages(const vec2<float>& scroll) override;
    // The tornado's own fields and records, then the object base.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Within the funnel over the tornado's row, up to its height.
    bool IsCellInFunnel(const vec2<int>& at) const;
    bool IsAtCell(const vec2<int>& at) override { return IsCellInFunnel(at); }

    // The funnel's radius in pixels at h pixels above the tornado.
    float FunnelRadius(float h) const;

    // A new speck at the bottom of the funnel, appended.
    TornadoDebris* AddDebris();
    void CarryCreature(IEnemyBase* creature);
    void CarryObject(DynamicEntity* object);
    // Deletes the records whose release ran out, giving back what they held.
    void DropFinished();
    // Every record and pending link goes; the sound fades out.
    void ClearDebris();

    // How much of a carried thing shows at its angle: none behind the
    // funnel, fading in and out over 30 degrees at each side of the front.
    static float Visibility(float angle);
    // The live tornado nearest to the cell (squared cell distance, the
    // earliest listed on ties); null when there is none.
    static TornadoEntity* FindNearest(const vec2<int>& cell);
    // The cell lies under an unbroken run of back walls up to a blocking
    // block.
    static bool IsSheltered(const vec2<int>& cell);
    // The first row from above the used area down to the horizon (not
    // included) whose block is dirt or sand; the horizon row when none.
    static int GroundRow(int x);

    // Records read from a save whose carried things are bound by the next
    // update.
    struct PendingLink {
        TornadoDebris* record = nullptr;
        int32_t creature = 0;
        int32_t object = 0;
    };

    // Owned, in creation order.
    std::vector<std::unique_ptr<TornadoDebris>> debris;
    std::vector<PendingLink> pendingLinks;
    // Pixels.
    float height = 0.0f;
    float baseRadius = 0.0f;
    float debrisTimer = 0.0f;
    // Degrees; sways the funnel with the height.
    float phase = 0.0f;
    // Pixels per second; the sign is the drift side.
    float speed = 0.0f;
    float captureTimer = 0.0f;
    // 0 at creation, rising to 1.
    float strength = 0.0f;
    // Seconds left.
    float lifetime = 0.0f;
    // The records still held at the end of the last update.
    int32_t liveCount = 0;

private:
    // The item type's "time", 2 s without one.
    float CaptureTime() const;
    void UpdateDebris(float dt);
    void UpdateSound();
    void Move(float dt);
    // The four scans, in order; true once something was taken.
    bool CaptureLooseObject();
    bool CaptureCreature();
    bool CaptureBush();
    bool CaptureBlockOrWater();
    // A dropped resource at the cell's centre, carried up.
    void CarryResource(int resource, int x, int y);
    // (int)H ÷ bs: the rows of the funnel.
    int64_t FunnelRows() const;
    // The grid's columns of the funnel k rows above the tornado; false when
    // that row or all of them lie off the grid.
    bool RowColumns(int64_t k, int& first, int& last) const;
};
