// A work order of the colony's task board, and the reservation record that
// orders and dropped items share: who holds the thing, who waits for it and
// who must not take it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Creature;
class ItemEntity;
class PathInstance;
class PathMaker;
class PathContainer;
class Worker;

// One bit per order kind; searches use masks of several bits.
namespace CharTaskKind {
enum : int32_t {
    Dig = 1,
    Build = 2,
    Collect = 4,
    Light = 8,
    Fishing = 16,
    Replace = 128,
    Craft = 256,
    Shear = 512,
    Catch = 1024,
    Free = 2048,
    // A player order stands on the cell.
    PlayerMask = 0x97,
    // Never taken over from the dwarf that holds it.
    NoTakeOverMask = 0x192,
    // Every kind but build and replace.
    NotBuildMask = 0xF7D,
};
}  // namespace CharTaskKind

struct TaskAttributes {
    // Game time of the last suspension; on a dropped item, when it fell.
    float stampTime = 0.0f;
    // Set the first time a dwarf's search toward the thing fails.
    uint8_t reserved = 0;
    // 1 while it may be handed out, 0 while suspended.
    uint8_t active = 1;
    Worker* worker = nullptr;
    Creature* creature = nullptr;
    // Dwarves that found it held and wait for it.
    std::vector<Worker*> holders;
    // Dwarves that must not take it.
    std::vector<Worker*> excluded;
    int32_t extra = 0;

    bool IsExcluded(const Worker* w) const {
        for (const Worker* e : excluded)
            if (e == w) return true;
        return false;
    }
    // Appends once.
    void Exclude(Worker* w) {
        if (!IsExcluded(w)) excluded.push_back(w);
    }
};

class CharTask : public ReferenceCount, public TaskAttributes {
public:
    // The old spellings of the kinds, kept for the callers of the
    // world and the session.
    enum : int32_t {
        KIND_DIG = CharTaskKind::Dig,
        KIND_BUILD = CharTaskKind::Build,
        KIND_COLLECT = CharTaskKind::Collect,
        KIND_LIGHT = CharTaskKind::Light,
        KIND_FISHING = CharTaskKind::Fishing,
        KIND_REPLACE = CharTaskKind::Replace,
        KIND_CRAFT = CharTaskKind::Craft,
        KIND_SHEAR = CharTaskKind::Shear,
        KIND_CATCH = CharTaskKind::Catch,
        KIND_FREE = CharTaskKind::Free,
    };

    CharTask(int x, int y, int32_t kind_);
    CharTask(int x, int y, int32_t kind_, int32_t param1_, int32_t param2_, ItemEntity* object_);
    ~CharTask() override;
    CharTask(const CharTask&) = delete;
    CharTask& operator=(const CharTask&) = delete;

    // Whether no dwarf fishes the pond of this fishing order; true for
    // every other kind.
    bool IsPondFree() const;

    vec2<int> cell;
    int32_t kind;
    // Dig: -1. Build, replace: the resource. Craft: the product.
    int32_t param1 = -1;
    // Dig: the block type to remove (-1 for an object).
    int32_t param2 = -1;
    // Retry period while suspended, wait for material, hint delay.
    float timer = 0.0f;
    // 0: a suspended order goes when its retry period ends.
    uint8_t keepWhenSuspended = 1;
    // Dig orders: 1 the foreground block or an object, 0 the back wall.
    int32_t layer = 0;
    // Only while a save is read: the holder's roster index.
    int32_t savedWorkerIndex = -1;
    // Not held; its has-order flag is set while the order exists.
    ItemEntity* object = nullptr;
    uint8_t waitingForResources = 0;
    // Craft orders: the request; creature marks: the creature's identifier.
    int32_t requestId = 0;
    // Skipped by the board while the player still drags.
    uint8_t hold = 0;
    int32_t stationProperty = 0;
    // Build and replace orders: searches from the site to each warehouse.
    std::vector<Ref<PathContainer>> warehousePaths;

    // Digging water rather than a block.
    bool IsWater() const;
    // A search from the site to a warehouse ended: its path is kept.
    void OnWarehousePath(bool found, PathMaker* maker);
};
