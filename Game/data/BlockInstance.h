// The live object of a single block whose type needs behaviour or state of
// its own, kept by the block-instance manager per cell. The base answers
// every call with the plain defaults; subclasses override what they need.
// AffectBlock lists itself so that other rules can find every such block;
// Hedgehog hurts what hits it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class IEnemyBase;

class BlockInstance : public ReferenceCount {
public:
    BlockInstance(const vec2<int>& cell, int typeIndex);
    BlockInstance(const BlockInstance&) = delete;
    BlockInstance& operator=(const BlockInstance&) = delete;

    // The slot order is the manager's contract.
    virtual void Update(float dt);
    // With the seconds gathered since the last call, about once a second.
    virtual void Process(float elapsed);
    virtual void Draw(vec2<float> viewOffset, int pass);
    virtual bool IsFinished();
    virtual void OnAttack(IEnemyBase* attacker);
    // True lets the manager drop its entry for the cell.
    virtual bool OnBreak(const vec2<int>& cell);
    // True claims the cell; typeIndex is the type about to be placed, or -1.
    virtual bool IsAtCell(const vec2<int>& cell, int typeIndex);
    virtual void OnMove(const vec2<int>& from, const vec2<int>& to);
    virtual void DrawToLayers(const vec2<float>& viewOffset);

    vec2<int> Cell() const { return vec2<int>(cellX, cellY); }

    int32_t cellX = 0;
    int32_t cellY = 0;
    // In the current World's block-type list; may be -1.
    int32_t typeIndex = -1;
    bool finished = false;
    // The instance draws the block itself, so the world does not.
    uint8_t drawsItself = 0;
};

// The claim of a single cell, shared by the instances that own only theirs.
inline bool ClaimsOwnCell(const BlockInstance& instance, const vec2<int>& cell) {
    return cell.x == instance.cellX && cell.y == instance.cellY;
}

class AffectBlock : public BlockInstance {
public:
    // Listed unless the type is unknown, or "unique" and already listed.
    AffectBlock(const vec2<int>& cell, int typeIndex);
    ~AffectBlock() override;
};

// Every listed affect block of the running level, in creation order; not
// counted.
extern std::vector<AffectBlock*> AffectBlocks;

class Hedgehog : public BlockInstance {
public:
    using BlockInstance::BlockInstance;

    // Deals the type's "attack" to a creature that is not a dwarf.
    void OnAttack(IEnemyBase* attacker) override;
    bool IsAtCell(const vec2<int>& cell, int typeIndex) override;
};
