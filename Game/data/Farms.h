// Animal farms: adjacent farm-field cells of one row form a farm area
// (Farms) with a capacity from the block type; the creatures living on it
// breed or produce resources over time, faster with more earth below. The
// FarmManager keeps the areas in step with the Farm block instances and
// holds every creature kind's farm parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "data/BlockInstance.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/KeyedTables.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/SpineAnimationEntity.h"
#include "session/Render.h"

class IEnemyBase;

// The farm field of one cell.
class Farm : public BlockInstance {
public:
    // The render layers of the fence picture and the decoration.
    static constexpr int FENCE_LAYER = 80;
    static constexpr int DECORATION_LAYER = 76;

    // Joins the manager's areas.
    Farm(const vec2<int>& cell, int typeIndex);
    ~Farm() override;

    void Update(float dt) override;
    void Process(float elapsed) override;
    void OnMove(const vec2<int>& from, const vec2<int>& to) override;
    void DrawToLayers(const vec2<float>& viewOffset) override;
    // Shows the decoration at the area's spawn column, or lets it leave.
    void RefreshDecoration();

    bool shown = false;
    Ref<SpineAnimationEntity> decoration;
    // The first refresh has not run yet.
    bool pending = true;
    // Playing "destroy" before it goes.
    bool leaving = false;
};

// One kind of creature on an area.
struct FarmKind {
    HashStringBase<32> name;
    float progress = 0.0f;
    int32_t count = 0;
    float ratio = 0.0f;
    // -1: the kind breeds instead of producing.
    int32_t resourceIndex = -1;
};

// A farm area: farm cells first..last of one row.
class Farms : public ReferenceCount {
public:
    // Capacity, spawn column, creature list and kind records anew.
    void Refresh();
    // Breeding and production while there is room.
    void Update(float dt);
    bool Contains(const vec2<int>& cell) const { return cell.y == row && cell.x >= first && cell.x <= last; }

    int32_t row = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t capacity = 0;
    int32_t typeIndex = -1;
    // Where animals appear and the decoration stands; -1 none.
    int32_t spawnColumn = -1;
    std::vector<Ref<IEnemyBase>> creatures;
    // By the creature type name's hash.
    KeyedValues<FarmKind> kinds;
};

class FarmManager : public ReferenceCount, public IInstance<FarmManager> {
public:
    // Reads every creature kind's farm parameters.
    FarmManager();
    FarmManager(const FarmManager&) = delete;
    FarmManager& operator=(const FarmManager&) = delete;

    void AddFarmCell(Farm* farm);
    void RemoveFarmCell(Farm* farm);
    Farms* FindFarmAt(const vec2<int>& cell) const;
    void UpdateAll(float dt);
    // Some area holds fewer creatures than it can.
    bool HasFreePlace() const;

    std::vector<Ref<Farms>> areas;
    // Kinds with a population ratio above 0, by name hash; name, ratio and
    // resource are what a kind record takes from here.
    KeyedValues<FarmKind> creatureKinds;

private:
    void RemoveArea(Farms* area);
};

// Draws one skeletal animation entity, scaled by the zoom, when its layer is
// drawn.
class SpineSimplyDrawer : public Drawer {
public:
    SpineSimplyDrawer(const vec2<float>& position, float scale, SpineAnimationEntity* entity);
    void Draw() override;

    // Screen pixels.
    vec2<float> position;
    float scale = 1.0f;
    // Handed to the entity's draw: non-zero mirrors.
    int32_t flags = 0;
    Ref<SpineAnimationEntity> entity;
};
