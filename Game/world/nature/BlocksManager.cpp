/*
 * Keeps the behaviour objects of single cells in a vector, with a map from cell key to vector
 * position beside it. GetOrCreate picks a class from the type's property bits and lists the new
 * object; Update then steps it, the draw passes show it, and OnAttack, RemoveAt and MoveInstance
 * pass on what happens to its block. Map and vector must change together: an entry with a stale
 * position would hand out another cell's instance. Work that needs the level goes through Bound,
 * so it stops once another World is current.
 */
#include "world/nature/BlocksManager.h"

#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/Farms.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "framework/media/SpineAniWrapper.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/CreepPlants.h"
#include "world/nature/CreepPlantsManager.h"
#include "world/nature/GrowingBlocks.h"
#include "world/nature/SmallBlocks.h"
#include "world/nature/TreeBlock.h"
#include "world/nature/Wheat.h"

namespace {

template <class T>
BlockInstance* Make(const vec2<int>& cell, int typeIndex) {
    return new T(cell, typeIndex);
}

using Maker = BlockInstance* (*)(const vec2<int>&, int);

// The factory's rows in the order they are tested; the first row with any
// of its bits set decides. Ice and snow have their own row below.
struct FactoryRow {
    // Tested up to the first negative entry. A shorter row needs its -1, because the remaining
    // elements are zero-filled and would otherwise be tested as property bit 0; a row with all
    // five bits needs none.
    int bits[5];
    Maker make;
};

// Order matters for a type with several bits: one with both PROPERTY_FARM and PROPERTY_PLANT
// becomes a Farm, not Wheat.
const FactoryRow FACTORY_ROWS[] = {
    {{PROPERTY_SPAWN_WATER, -1}, Make<SpawnWater>},
    {{PROPERTY_SPINE_BLOCK, -1}, Make<SpineBlock>},
    {{PROPERTY_ROOTS_GROWTH, -1}, Make<RootsGrowth>},
    {{PROPERTY_FARM, -1}, Make<Farm>},
    {{PROPERTY_AFFECT_BLOCK, -1}, Make<AffectBlock>},
    {{PROPERTY_PYRAMID_TRAP, -1}, Make<PyramidTrap>},
    {{PROPERTY_BED, -1}, Make<Bed>},
    {{PROPERTY_HEDGEHOG, -1}, Make<Hedgehog>},
    {{PROPERTY_KITCHEN, -1}, Make<BlockInstance>},
    {{PROPERTY_PLANT, -1}, Make<Wheat>},
    {{PROPERTY_TREE, -1}, Make<TreeBlock>},
    {{PROPERTY_SEED, -1}, Make<Seeds>},
    {{PROPERTY_DROP_RAIN, -1}, Make<DropRain>},
    {{PROPERTY_CREEP_PLANT, -1}, Make<CreepPlant>},
    {{PROPERTY_PREDATOR_PLANT, -1}, Make<PredatorPlant>},
    {{PROPERTY_RAIL, -1}, Make<Rail>},
    {{PROPERTY_GRAVE, -1}, Make<Grave>},
    {{PROPERTY_WEB, -1}, Make<Web>},
    {{PROPERTY_SMITHY, PROPERTY_LAB, PROPERTY_WORKSHOP, PROPERTY_WORKBENCH, PROPERTY_MILLSTONE}, Make<BlockInstance>},
    {{PROPERTY_TABLE, -1}, Make<Table>},
};

bool HasAny(const BlockType& type, const int (&bits)[5]) {
    for (int bit : bits) {
        if (bit < 0) break;
        if (type.properties.bits.Has(bit)) return true;
    }
    return false;
}

// Must follow CreateInstance: a class selectable there but not here would never be made by
// GetOrCreate, which asks MayMakeInstance first. The temperature test is left out because no cell
// is known here.
bool SelectsAnyClass(const BlockType& type) {
    for (const FactoryRow& row : FACTORY_ROWS)
        if (HasAny(type, row.bits)) return true;
    const auto& bits = type.properties.bits;
    return bits.Has(PROPERTY_ICE) || bits.Has(PROPERTY_SNOW) || bits.Has(PROPERTY_CRYST_MUSH_OBJ);
}

// Instances of a cell outside the grid would share keys with cells inside.
bool Inside(const World* world, const vec2<int>& cell) { return world && world->IsInGrid(cell.x, cell.y); }

}  // namespace

World* BlocksManager::Bound() const { return world && world == CurrentWorld ? world : nullptr; }

BlocksManager::BlocksManager() : world(CurrentWorld) {
    instances.reserve(10);
    new CreepPlantsManager();
    CreepPlantsManager::ResetCrystalTimer();
}

BlocksManager::~BlocksManager() {
    // Instances may ask for the manager while they go; it is no longer theirs.
    std::vector<Ref<BlockInstance>> gone;
    // The local vector lets go of the instances at the end of this body, while the members still
    // exist. A destructor that calls back then finds empty lists.
    gone.swap(instances);
    instanceIndex.clear();
    pendingAttacks.clear();
}

// In a world 100 cells wide, (3, 2) gets key 203. Without the grid check (103, 1) would get the
// same key.
int32_t BlocksManager::KeyOf(const vec2<int>& cell) const {
    World* const world = Bound();
    if (!Inside(world, cell)) return -1;
    return world->CellIndex(cell.x, cell.y);
}

void BlocksManager::Insert(int32_t key, const Ref<BlockInstance>& instance) {
    auto found = instanceIndex.find(key);
    if (found != instanceIndex.end()) {
        // The new instance takes over the old one's position, so no index in the map changes.
        instances[static_cast<size_t>(found->second)] = instance;
        return;
    }
    instanceIndex[key] = static_cast<int32_t>(instances.size());
    instances.push_back(instance);
}

void BlocksManager::Erase(int32_t key) {
    auto found = instanceIndex.find(key);
    if (found == instanceIndex.end()) return;
    const int32_t removed = found->second;
    // The entry goes first, so that RemoveElement adjusts only the entries that remain.
    instanceIndex.erase(found);
    RemoveElement(removed);
}

void BlocksManager::EraseAt(int32_t index) {
    // Normally the key of its own cell; one that changed its cell by itself
    // is found by its index, so a finished instance never stays.
    const BlockInstance* instance = instances[static_cast<size_t>(index)].Get();
    const int32_t key = instance ? KeyOf(instance->Cell()) : -1;
    auto found = key < 0 ? instanceIndex.end() : instanceIndex.find(key);
    // The key may lead to another instance that now holds the cell. A differing index reveals
    // this, and the map is then searched for the entry that points at this element.
    if (found == instanceIndex.end() || found->second != index)
        for (found = instanceIndex.begin(); found != instanceIndex.end() && found->second != index; ++found) {
        }
    if (found != instanceIndex.end()) instanceIndex.erase(found);
    RemoveElement(index);
}

// The caller must already have dropped the map entry of this index. Removing element 1 of three
// turns index 2 into 1 and leaves 0 alone.
void BlocksManager::RemoveElement(int32_t index) {
    // Held until the lists are consistent: its destructor may call back.
    Ref<BlockInstance> held = instances[static_cast<size_t>(index)];
    instances.erase(instances.begin() + index);
    for (auto& entry : instanceIndex)
        if (entry.second > index) --entry.second;
}

// Asks the instances one by one, since one may claim cells other than the one it is keyed under.
// It can therefore find an instance where GetAt returns null.
BlockInstance* BlocksManager::FindCovering(const vec2<int>& cell, int typeIndex) const {
    // By index: a claim may create or drop instances.
    for (size_t i = 0; i < instances.size(); ++i) {
        BlockInstance* instance = instances[i].Get();
        if (instance && instance->IsAtCell(cell, typeIndex)) return instance;
    }
    return nullptr;
}

void BlocksManager::GetOrCreate(const vec2<int>& cell, int typeIndex, bool local) {
    World* const world = Bound();
    if (!local && world)
        if (const Game* game = Game::PeekInstance())
            if (game->IsNetworkClient() || game->IsNetworkServer()) world->SendBlockChange(cell, typeIndex, 1, 1, 0);
    const int32_t key = KeyOf(cell);
    if (key < 0 || instanceIndex.count(key)) return;
    // A key of 0 or more proves that world is not null, so it is used here without another test.
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= world->blockTypes.size()) return;
    const BlockType* type = world->blockTypes[static_cast<size_t>(typeIndex)];
    // A type that makes nothing needs no search for a covering instance.
    if (!type || !MayMakeInstance(*type)) return;
    if (FindCovering(cell, typeIndex)) return;
    BlockInstance* made = CreateInstance(*type, cell);
    // Tried when the type itself gives nothing, such as ice where the temperature test fails. The
    // instance then carries the parent's index instead of typeIndex.
    if (!made && type->parent) made = CreateInstance(*type->parent, cell);
    if (!made) return;
    Ref<BlockInstance> held(made);
    // Under its own cell: a constructor may have moved it.
    const int32_t at = KeyOf(made->Cell());
    // If the constructor moved it onto an occupied cell, it replaces the instance there. Without a
    // key it is not listed, and held gives up its reference on return.
    if (at >= 0) Insert(at, held);
}

bool BlocksManager::MayMakeInstance(const BlockType& type) const {
    return SelectsAnyClass(type) || (type.parent && SelectsAnyClass(*type.parent));
}

void BlocksManager::RemoveAt(const vec2<int>& cell) {
    const int32_t key = KeyOf(cell);
    if (key < 0) return;
    // A refusal leaves the lists alone. Otherwise only the instance keyed under this cell is
    // dropped; a covering one keyed elsewhere stays listed.
    if (BlockInstance* covering = FindCovering(cell, -1))
        if (!covering->OnBreak(cell)) return;
    Erase(key);
}

void BlocksManager::MoveInstance(const vec2<int>& from, const vec2<int>& to) {
    const int32_t source = KeyOf(from);
    const int32_t target = KeyOf(to);
    if (source < 0 || target < 0 || source == target) return;
    auto found = instanceIndex.find(source);
    if (found == instanceIndex.end()) return;
    Ref<BlockInstance> instance = instances[static_cast<size_t>(found->second)];
    // Any instance at the target is replaced. With A, B and C at keys 5, 7 and 9, moving A to 7
    // gives A, A, C; erasing key 5 then leaves A, C with 7 at index 0 and 9 at index 1. OnMove
    // follows once the lists agree again.
    Insert(target, instance);
    Erase(source);
    if (instance) instance->OnMove(from, to);
}

BlockInstance* BlocksManager::GetAt(const vec2<int>& cell) const {
    const int32_t key = KeyOf(cell);
    if (key < 0) return nullptr;
    auto found = instanceIndex.find(key);
    return found == instanceIndex.end() ? nullptr : instances[static_cast<size_t>(found->second)].Get();
}

int BlocksManager::GetTypeIndexAt(const vec2<int>& cell) const {
    const BlockInstance* instance = GetAt(cell);
    return instance ? instance->typeIndex : -1;
}

void BlocksManager::CollectCellsWithProperty(int bit, std::vector<vec2<int>>& out) const {
    World* const world = Bound();
    if (!world || bit < 0 || bit >= 326) return;
    for (const Ref<BlockInstance>& instance : instances) {
        if (!instance) continue;
        const BlockType* type = world->GetBlockType(instance->typeIndex);
        if (type && type->properties.bits.Has(bit)) out.push_back(instance->Cell());
    }
}

// Time adds up until it reaches one second: with steps of 0.4 the third makes 1.2, and each
// instance gets Process(1.2) after its own Update.
void BlocksManager::Update(float dt) {
    if (CreepPlantsManager* plants = CreepPlantsManager::PeekInstance()) plants->SpawnCrystalsAndMushrooms(dt);
    processTimer += dt;
    const bool processing = processTimer >= 1.0f;
    for (size_t i = 0; i < instances.size();) {
        // Held: its own step may replace it in the list.
        Ref<BlockInstance> instance = instances[i];
        if (!instance) {
            ++i;
            continue;
        }
        instance->Update(dt);
        if (processing) instance->Process(processTimer);
        if (instance->IsFinished() && instances[i] == instance) {
            EraseAt(static_cast<int32_t>(i));
            continue;  // the next instance moved into i
        }
        ++i;
    }
    if (processing) {
        if (CreepPlantsManager* plants = CreepPlantsManager::PeekInstance()) plants->Process(processTimer);
        // Nothing is carried over, because the full elapsed time, not just one second, was handed
        // to Process.
        processTimer = 0.0f;
    }
}

void BlocksManager::DrawPass(int pass, const vec2<float>& scroll) {
    World* const world = Bound();
    if (!world) return;
    for (size_t i = 0; i < instances.size(); ++i) {
        // Reaching the instance by index, with the size read again each round, keeps the loop
        // valid if drawing changes the list.
        BlockInstance* instance = instances[i].Get();
        // A cell outside the grid counts as revealed.
        if (!instance || world->TestCellFlag(instance->cellX, instance->cellY, CELL_UNREVEALED)) continue;
        instance->Draw(scroll, pass);
    }
}

void BlocksManager::DrawOverlayPass() {
    World* const world = Bound();
    if (!world) return;
    for (size_t i = 0; i < instances.size(); ++i) {
        BlockInstance* instance = instances[i].Get();
        if (!instance || world->TestCellFlag(instance->cellX, instance->cellY, CELL_UNREVEALED)) continue;
        instance->DrawToLayers(world->scroll);
    }
}

// The block type's own animation and the instance's reaction are independent: the first can play
// at a cell that no instance covers, but only a covered cell records a hit for the peer.
void BlocksManager::OnAttack(IEnemyBase* attacker, const vec2<int>& cell) {
    World* const world = Bound();
    if (BlockType* type = world ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr) {
        const std::string& hit = type->params.Get(HashStringBase<32>("OnAttack"));
        if (!hit.empty())
            for (BlockSpineCell& record : type->spineCells) {
                if (record.x != cell.x || record.y != cell.y) continue;
                if (record.animation) {
                    record.animation->nextAnimationName = type->spineSecondName;
                    record.animation->SetAnimationName(hit);
                    record.animation->Play(false);
                }
                break;
            }
    }
    BlockInstance* covering = FindCovering(cell, -1);
    if (!covering) return;
    if (NetSendEnabled && Game::InNetworkGame()) {
        PendingBlockAttack record;
        record.attacker = attacker ? static_cast<int32_t>(attacker->id) : 0;
        // The cell that was hit, not the instance's own cell: the peer looks up the covering
        // instance itself.
        record.x = cell.x;
        record.y = cell.y;
        pendingAttacks.push_back(record);
    }
    covering->OnAttack(attacker);
}

BlockInstance* BlocksManager::CreateInstance(const BlockType& type, const vec2<int>& cell) const {
    const int index = type.index;
    for (const FactoryRow& row : FACTORY_ROWS)
        if (HasAny(type, row.bits)) return row.make(cell, index);
    const auto& bits = type.properties.bits;
    // When the temperature test fails, control goes on to the next test, so an ice type that also
    // has PROPERTY_CRYST_MUSH_OBJ still gets a plain BlockInstance.
    if ((bits.Has(PROPERTY_ICE) || bits.Has(PROPERTY_SNOW)) && IsBelowTemperatureLine(cell))
        return new IceSnow(cell, index);
    if (bits.Has(PROPERTY_CRYST_MUSH_OBJ)) return new BlockInstance(cell, index);
    return nullptr;
}
