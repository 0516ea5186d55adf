/*
 * Lets a creature tunnel through a block. StartDig remembers the cell and puts the creature into
 * the dig state, at once or after a side step; DigStep opens the world's work order on its first
 * pass and then watches the block; Update turns each strike into progress and breaks the block at
 * the end. StartDig stores the creature's state on its stack and the end of the dig, in Update or
 * StopDig, restores it, so the two must stay paired. While the dig lasts its cell also stands in
 * the owner's history.
 */
#include "creatures/CanDigs.h"

#include <algorithm>
#include <string>

#include "creatures/AIStateStack.h"
#include "creatures/CellReach.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/houses/Houses.h"
#include "world/nature/BlocksManager.h"

namespace {

constexpr int STATE_DIG = 2;
constexpr int STATE_WALK = 4;
constexpr int STATE_STEP_LEFT = 19;
constexpr int STATE_STEP_RIGHT = 20;
constexpr float CREEP_PLANT_WORK = 0.1f;

}  // namespace

// Every field is written even after one has failed, and the answer tells whether all went well.
// Load reads in this order.
bool CanDigs::Save(engFile& stream) {
    bool ok = WriteInt32(stream, value);
    ok = WriteUInt8(stream, starting) && ok;
    ok = WriteInt32(stream, blockType) && ok;
    ok = WriteUInt8(stream, flag) && ok;
    ok = WriteInt32(stream, digCell.x) && ok;
    ok = WriteInt32(stream, digCell.y) && ok;
    return ok;
}

bool CanDigs::Load(engFile& stream) {
    if (!ReadInt32(stream, &value) || !ReadUInt8(stream, &starting) || !ReadInt32(stream, &blockType)) return false;
    if (SaveVersion >= 131 && !ReadUInt8(stream, &flag)) return false;
    if (SaveVersion >= 141 && (!ReadInt32(stream, &digCell.x) || !ReadInt32(stream, &digCell.y))) return false;
    // A coordinate of 8192 still passes and 8193 does not. The cell is reset before the load
    // fails, so no far cell stays behind for distance sums.
    if (!IsWithinReach(digCell)) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "CanDigs::Load() dig cell " +
                                                                           std::to_string(digCell.x) + "," +
                                                                           std::to_string(digCell.y) +
                                                                           " lies beyond any level"));
        digCell = vec2<int>();
        return false;
    }
    return true;
}

void CanDigs::StartDig(const vec2<int>& cell) {
    // Without a creature there is no one to dig.
    if (!owner) return;
    std::vector<vec2<int>>& history = owner->history;
    if (std::find(history.begin(), history.end(), cell) == history.end()) history.push_back(cell);
    digCell = cell;
    // Stored before the state changes below, so that the end of the dig brings back what the
    // creature was doing.
    owner->stateStack->Store();
    // Only a cell in another column needs a side step: from column 10 to 11 the creature steps
    // right and the dig waits as its pending state. A cell straight above or below is dug at once.
    if (cell.x < owner->cell.x || cell.x > owner->cell.x) {
        owner->SetState(cell.x < owner->cell.x ? STATE_STEP_LEFT : STATE_STEP_RIGHT);
        owner->pendingState = STATE_DIG;
        owner->cell = owner->rawCell;
    } else {
        owner->SwitchState(STATE_DIG);
    }
    // Until the next DigStep the block type may still be that of an earlier dig; this flag makes
    // that call read it afresh instead of comparing.
    starting = 1;
}

float CanDigs::WorkAmount(const vec2<int>& cell) {
    const World* world = CurrentWorld;
    const BlockType* front = world ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr;
    if (!front) return 0.0f;
    const float hardness = front->GetExtract();
    float total = hardness;
    if (const BlockType* back = world->GetBackBlockTypeAt(cell.x, cell.y)) {
        const float half = back->GetExtract() / 2.0f;
        // With hardness 10, a back wall of 8 adds 4 and gives 14, while one of 30 would add 15 but
        // is held to 10 and gives 20.
        total = hardness + std::min(hardness, half > 0.0f ? half : 0.0f);
    }
    // Returned before the house test, so neither the back wall nor the ratio changes it.
    if (front->properties.bits.Has(PROPERTY_CREEP_PLANT) || front->properties.bits.Has(PROPERTY_PREDATOR_PLANT))
        return CREEP_PLANT_WORK;
    if (world->houses && world->houses->FindHouseAt(cell)) return total;
    return total * Config::Instance()->houseoutblocksdurabilityratio;
}

void CanDigs::DigStep() {
    // During the side step the state is another one, so the order is not opened until the creature
    // really digs.
    if (!owner || owner->GetState() != STATE_DIG) return;
    World* world = CurrentWorld;
    if (starting) {
        const BlockType* front = world ? world->GetBlockTypeAt(digCell.x, digCell.y) : nullptr;
        if (!front) {
            StopDig();
            return;
        }
        blockType = front->index;
        starting = 0;
        world->AddCellOrder(WorkAmount(digCell), digCell);
        return;
    }
    if (world->GetBlockIndexAt(digCell.x, digCell.y) != blockType) StopDig();
}

// The digger itself is counted too when it is in the range, so a lone one gives 1.
int CanDigs::CountDiggersAt(const Ref<Creature>* first, const Ref<Creature>* last, const CanDigs* self) {
    int n = 0;
    for (const Ref<Creature>* it = first; it != last; ++it) {
        Creature* creature = it->Get();
        if (creature && creature->GetState() == STATE_DIG && creature->canDigs &&
            creature->canDigs->digCell == self->digCell)
            ++n;
    }
    return n;
}

bool CanDigs::Update(float strength) {
    World* world = CurrentWorld;
    if (!world || !owner) return false;
    int n = 0;
    if (const MonstersManager* monsters = MonstersManager::PeekInstance())
        n = CountDiggersAt(monsters->creatures.data(), monsters->creatures.data() + monsters->creatures.size(), this);
    float share = 1.0f;
    if (n > 0) {
        // Below 1 it would make strikes of no work and a dig without end.
        const int most = std::max(Config::Instance()->monsterscrashmaxcount, 1);
        if (n > most) {
            // With a limit of 3 and 6 diggers each has a share of 0.5 and n becomes 3, so the six
            // together do the work of three.
            share = static_cast<float>(most) / static_cast<float>(n);
            n = most;
        }
    } else {
        n = 1;
    }
    BlocksManager::Instance()->OnAttack(owner, digCell);
    const float f = 1.0f / 15.0f;
    // Each further digger lowers what one strike does. Alone it is 0.2 / (4/15 + 1), about 0.158
    // of the strength; with three it is 0.2 / (6/15 + 1), about 0.143 each.
    const float work = share * 0.2f * strength / (static_cast<float>(n + 3) * f + 1.0f);
    const vec2<int> cell = digCell;
    const bool done = world->ProgressCellOrder(work, cell);
    // An order taken away by someone else ends the dig as well, without
    // breaking the block.
    if (!done && world->TestCellFlag(cell.x, cell.y, CELL_ORDER)) return false;
    RemoveFromHistory();
    world->FinishCellOrder(cell, 1);
    // Only the block type DigStep recorded is broken; one put there since then is left standing.
    if (done && blockType >= 0 && world->GetBlockIndexAt(cell.x, cell.y) == blockType)
        world->DestroyBlock(cell.x, cell.y, blockType, 0, 0, false, owner->DropsWhenDigging(blockType));
    owner->stateStack->Restore();
    digCell = vec2<int>(0, 0);
    // If the stored state was itself a dig, the creature would go on digging with its cell already
    // cleared.
    if (owner->GetState() == STATE_DIG) owner->SetState(STATE_WALK);
    // False also comes back when the order was taken away, so it does not mean that the dig still
    // goes on.
    return done;
}

void CanDigs::RemoveFromHistory() {
    std::vector<vec2<int>>& history = owner->history;
    history.erase(std::remove(history.begin(), history.end(), digCell), history.end());
}

void CanDigs::StopDig() {
    if (!owner) return;
    // Has to come before the dig cell is cleared, since the entry is looked up by it.
    RemoveFromHistory();
    owner->stateStack->Restore();
    digCell = vec2<int>(0, 0);
}
