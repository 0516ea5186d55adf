// Block effects: short offsets of one cell's pictures (the shake of a dug
// block), kept by the World per cell, advanced by its update and added to
// the cell's place when it is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class BlocksAniEffect : public ReferenceCount {
public:
    // What the offset moves (bits of targets).
    enum : int32_t { TARGET_BACKGROUND = 1, TARGET_CELL = 2 };

    ~BlocksAniEffect() override = default;
    virtual void Update(float dt) = 0;

    vec2<int> cell;
    // World pixels, written by each update.
    vec2<float> offset;
    // Over once at or below 0.
    float timeLeft = 0.0f;
    int32_t targets = 0;
};

// Half a second of swings of at most one pixel, each in a new random
// direction.
class BAEQuake : public BlocksAniEffect {
public:
    explicit BAEQuake(int32_t targets_);
    void Update(float dt) override;

    float amplitude = 1.0f;
    // Degrees; a swing ends past 360.
    float phase = 0.0f;
    vec2<float> direction;
};

class BAEContainer {
public:
    using EffectList = std::vector<Ref<BlocksAniEffect>>;

    // Joins the cell's list, or starts one after the others; null is ignored.
    void Add(const vec2<int>& cell, const Ref<BlocksAniEffect>& effect);
    // One effect running out drops the whole cell.
    void Update(float dt);
    // Empty when the cell has none.
    const EffectList& EffectsAt(const vec2<int>& cell) const;
    void RemoveCell(int32_t cellIndex);
    void Clear();

    size_t CellCount() const { return slots.size(); }

private:
    static int32_t IndexOf(const vec2<int>& cell);

    // Cell index to position in slots.
    std::map<int32_t, int32_t> index;
    // One list per cell, in the order the cells got their first effect.
    std::vector<EffectList> slots;
    // keys[i] is the cell index of slots[i].
    std::vector<int32_t> keys;
};

// The network record of a shake (kind 32), 16 bytes: kind, cell x, cell y
// (int32 each) and the targets byte.
struct BlockShakeMessage {
    static constexpr uint8_t KIND = 32;
    static constexpr size_t SIZE = 16;

    std::vector<uint8_t> Write() const;
    // False for a record of another size or kind.
    bool Read(const uint8_t* data, size_t size);

    vec2<int> cell;
    uint8_t targets = 0;
};
