/*
 * Gives single blocks their own behaviour through virtual calls whose base versions do nothing or
 * answer plainly. AffectBlock adds itself to the global AffectBlocks list when built and leaves it
 * when destroyed, so the list holds borrowed pointers. Hedgehog reads its damage from its block
 * type at each hit.
 */
#include "data/BlockInstance.h"

#include <algorithm>

#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "world/World.h"

std::vector<AffectBlock*> AffectBlocks;

namespace {

// Null without a world or for an index outside its list, so callers may pass a typeIndex of -1.
const BlockType* TypeAt(int index) {
    if (!CurrentWorld || index < 0 || static_cast<size_t>(index) >= CurrentWorld->blockTypes.size()) return nullptr;
    return CurrentWorld->blockTypes[static_cast<size_t>(index)];
}

}  // namespace

BlockInstance::BlockInstance(const vec2<int>& cell, int typeIndex_)
    : cellX(cell.x), cellY(cell.y), typeIndex(typeIndex_) {}

void BlockInstance::Update(float) {}
void BlockInstance::Process(float) {}
void BlockInstance::Draw(vec2<float>, int) {}
bool BlockInstance::IsFinished() { return finished; }
void BlockInstance::OnAttack(IEnemyBase*) {}
bool BlockInstance::OnBreak(const vec2<int>&) { return true; }
bool BlockInstance::IsAtCell(const vec2<int>&, int) { return false; }

void BlockInstance::OnMove(const vec2<int>&, const vec2<int>& to) {
    cellX = to.x;
    cellY = to.y;
}

void BlockInstance::DrawToLayers(const vec2<float>&) {}

AffectBlock::AffectBlock(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    const BlockType* type = TypeAt(typeIndex);
    if (!type) return;
    if (type->properties.bits.Has(PROPERTY_UNIQUE)) {
        // Returning here leaves the new block alive but unlisted; it is not added later, even when
        // the listed one goes.
        for (const AffectBlock* other : AffectBlocks)
            if (other->typeIndex == typeIndex) return;
    }
    AffectBlocks.push_back(this);
}

AffectBlock::~AffectBlock() {
    // An unlisted block is not found, so its destruction leaves the other entries alone.
    auto found = std::find(AffectBlocks.begin(), AffectBlocks.end(), this);
    if (found != AffectBlocks.end()) AffectBlocks.erase(found);
}

void Hedgehog::OnAttack(IEnemyBase* attacker) {
    // Kind 1 is spared.
    if (!attacker || attacker->GetKind() == 1) return;
    const BlockType* type = TypeAt(typeIndex);
    if (!type) return;
    const float damage = type->properties.GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f);
    attacker->OnDamage(nullptr, damage, 0);
}

// The claim covers one cell, whatever type is about to be placed.
bool Hedgehog::IsAtCell(const vec2<int>& cell, int) { return ClaimsOwnCell(*this, cell); }
