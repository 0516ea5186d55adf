// The behaviour instances of single cells for the running level: created by
// a factory keyed by the block type's property bits, updated every frame,
// given a processing step about once a second, drawn in three passes and an
// overlay, told of hits and moved with a falling block.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/BlockInstance.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class BlockType;
class IEnemyBase;
class World;

// One hit on an instance waiting to be sent to the peer; 24 bytes.
struct PendingBlockAttack {
    int32_t attacker = 0;
    int32_t zero = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t unused[2] = {0, 0};
};

class BlocksManager : public ReferenceCount, public IInstance<BlocksManager> {
public:
    // Binds the current World, starts a new plant manager and the crystal
    // timer.
    BlocksManager();
    ~BlocksManager() override;
    BlocksManager(const BlocksManager&) = delete;
    BlocksManager& operator=(const BlocksManager&) = delete;

    // An instance for a block of the type just placed at the cell, unless
    // the cell has or is covered by one. Not local: the peer is told even
    // then.
    void GetOrCreate(const vec2<int>& cell, int typeIndex, bool local);
    // The cell's foreground block is gone; the covering instance may refuse.
    void RemoveAt(const vec2<int>& cell);
    // The block of from fell to to; only the falling step calls this.
    void MoveInstance(const vec2<int>& from, const vec2<int>& to);
    // Null when the cell has none.
    BlockInstance* GetAt(const vec2<int>& cell) const;
    // -1 when the cell has none.
    int GetTypeIndexAt(const vec2<int>& cell) const;
    // Appends, in instance order, the cells of instances whose type has the
    // property bit.
    void CollectCellsWithProperty(int bit, std::vector<vec2<int>>& out) const;
    void Update(float dt);
    // Passes 0, 1 and 2; unrevealed cells are left out.
    void DrawPass(int pass, const vec2<float>& scroll);
    void DrawOverlayPass();
    // A creature (or nobody) hit the block at the cell.
    void OnAttack(IEnemyBase* attacker, const vec2<int>& cell);
    // The factory: null when neither bit of the type selects a class.
    BlockInstance* CreateInstance(const BlockType& type, const vec2<int>& cell) const;
    // Whether the factory could make an instance of the type or its parent
    // (ice and snow by the cell's temperature aside): false means that
    // GetOrCreate creates nothing for it anywhere.
    bool MayMakeInstance(const BlockType& type) const;

    // Queues one 32-byte kind 31 message per pending attack and empties the
    // list.
    void SendPendingAttacks();

    // By cell key (y * width + x), the index into instances.
    std::map<int32_t, int32_t> instanceIndex;
    // In insertion order.
    std::vector<Ref<BlockInstance>> instances;
    std::vector<PendingBlockAttack> pendingAttacks;
    World* world = nullptr;
    float processTimer = 0.0f;

private:
    // The bound World while it is still the current one: a manager that
    // outlived its World's turn does nothing instead of reading a freed one.
    World* Bound() const;
    // -1 outside the grid or without a world.
    int32_t KeyOf(const vec2<int>& cell) const;
    void Insert(int32_t key, const Ref<BlockInstance>& instance);
    void Erase(int32_t key);
    // Drops the element at the index of instances with its key.
    void EraseAt(int32_t index);
    // The vector part of an erase: later elements and their indices move down.
    void RemoveElement(int32_t index);
    // The first instance, in order, claiming the cell; null when none.
    BlockInstance* FindCovering(const vec2<int>& cell, int typeIndex) const;
};
