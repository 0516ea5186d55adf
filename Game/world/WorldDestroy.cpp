// Destroying a block or a world object at a cell with everything that hangs
// on it: the peer's message, the chain of blocks that go with it, drops,
// coins and prizes, the colony's experience and counters, furniture, lights,
// water, fall checks, quest and recipe events.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "data/BlockInstance.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/CrashVisitHistory.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/Trees.h"
#include "world/water/Water.h"

// Takes a block out of a cell and lets whatever depended on it follow. DestroyBlock first settles
// what is meant, an object given by id or the foreground or background block, then removes a whole
// column or row through RemoveChainRow, or the single cell itself. It calls itself for neighbours
// that cannot stay, and ChainBlocks, shared by the nested calls, keeps them from returning to a
// block already in hand. Drops are worked out before a layer is cleared, because they are found
// from the cell. Digs by the colony also feed ColonyDigTotal, the coin counter and the quest and
// recipe steps.
int32_t PyramidCounter = 0;
// Steps once per colony dig in DestroyBlock. Its remainders by 5 and by the configured interval
// decide when a quest starts and a package drops.
int32_t ColonyDigTotal = 0;

namespace {

bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

// Goes one step up, not to the root: a type with a parent yields the parent, one without yields
// itself. Two variants of one parent therefore compare equal, which is how the column and row
// scans recognise their own kind.
const BlockType* BaseOf(const World& world, const BlockType* type) {
    if (!type) return nullptr;
    const BlockType* parent = world.GetBlockType(type->parentIndex);
    return parent ? parent : type;
}

// The blocks (cell and layer) a chain is destroying: one already going is
// not destroyed again, so blocks that take each other along cannot recurse
// without end. Emptied when the outermost destruction returns.
std::set<std::pair<int, int>> ChainBlocks;
// Counts the DestroyBlock calls now nested in each other; 0 means no chain is running.
int ChainDepth = 0;

class ChainScope {
public:
    ChainScope() { ++ChainDepth; }
    // Runs on the early returns of DestroyBlock too, so the depth stays balanced however a call
    // ends. Clearing at an inner depth would forget blocks the outer calls are still working on.
    ~ChainScope() {
        if (--ChainDepth == 0) ChainBlocks.clear();
    }
    // A copy would lower the depth a second time without having raised it.
    ChainScope(const ChainScope&) = delete;
    ChainScope& operator=(const ChainScope&) = delete;
};

// Without a quest manager the event is dropped; none is created for it.
void GameEvent(int kind, std::vector<TaggedValue> arguments) {
    if (QuestsManager* quests = QuestsManager::PeekInstance()) quests->OnGameEvent(kind, arguments);
}

TaggedValue CellValue(int x, int y) { return TaggedValue::FromIntPair({x, y}); }

}  // namespace

// The order mark goes in any case, while the selection is cleared only together with the task
// mark: a cell that is selected but not tasked stays selected.
void World::ClearCellTaskFlags(int x, int y) {
    ClearCellFlags(x, y, CELL_ORDER);
    if (TestCellFlag(x, y, CELL_TASKED)) ClearCellFlags(x, y, CELL_TASKED | CELL_SELECTED);
}

// A resource of -1 passes the filter and is reported as it is; other values must be a valid index
// of a resource whose application is mining. In a network game the step runs only where sending is
// enabled.
void World::StepRecipeDiscovery(const vec2<int>& cell, int resource, const std::string& text) {
    (void)text;
    if (Game::InNetworkGame() && !NetSendEnabled) return;
    if (resource != -1 && (!IsValidTypeIndex(resources, resource) ||
                           resources[static_cast<size_t>(resource)].application != APPLICATION_MINING))
        return;
    if (Reciper* reciper = Reciper::PeekInstance()) reciper->OnResourceGained(cell, resource);
}

// Clears one cell of a chain, in a column as well as in a row. It leaves out sounds, counters and
// fall checks, which DestroyBlock handles for the chain as a whole.
void World::RemoveChainRow(int x, int y, bool foreground, bool withDrops) {
    if (withDrops) {
        // DropsOfBlockAt is given a position and no type, so it has to run while the block still
        // stands in the cell.
        std::vector<int> dropped;
        DropsOfBlockAt(dropped, x, y);
    }
    {
        QuietNet quiet;
        if (foreground) {
            SetBlock(x, y, -1, true);
            if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->RemoveAt(vec2<int>(x, y));
        } else {
            SetBackBlock(x, y, -1);
        }
    }
    if (AIManager* board = AIManager::PeekInstance()) board->RemoveTasksAt(vec2<int>(x, y), 0xfff);
    if (trees) trees->OnTreeFelled(vec2<int>(x, y));
}

// With an objectId that finds an entity, only that object is broken and the call ends. Otherwise
// typeIndex names the block to take, or -1 for whichever is there, foreground first. An actorId
// other than 0 or byColony makes it a colony dig, which is what earns experience, coins and
// events.
void World::DestroyBlock(int x, int y, int typeIndex, int actorId, int objectId, bool byColony, bool withDrops) {
    ChainScope chain;
    const vec2<int> cell(x, y);
    const int index = CellIndex(x, y);
    // Sent before the checks below, so a call that then finds nothing to destroy has still told
    // the peer.
    if (NetSendEnabled && Game::InNetworkGame())
        SendBlockDestroyed(cell, typeIndex, actorId, objectId, byColony, withDrops);
    AIManager* board = AIManager::PeekInstance();
    if (board) board->OnCellChanged(cell);

    // An id that finds no entity falls through to the block path below.
    if (objectId != 0)
        if (ItemEntity* object = FindEntityById(objectId)) {
            // OnBreak may refuse, and then the object, its block instance and its materials all
            // stay as they are.
            if (!object->OnBreak() || !object->item) return;
            object->DropMaterials();
            object->removed = 1;
            BlocksManager* blocks = BlocksManager::PeekInstance();
            const BlockInstance* instance = blocks ? blocks->GetAt(cell) : nullptr;
            // The instance is taken out only if it belongs to this object; a different block
            // registered at the cell keeps its entry.
            if (instance && instance->typeIndex == object->blockIndex) {
                blocks->RemoveAt(cell);
                if (board) board->OnBlockDestroyed(cell, object->blockIndex);
            }
            // The warehouse list is collected afresh instead of having one entry erased.
            if (object->item->bits.Has(PROPERTY_WAREHOUSE)) {
                std::vector<ItemEntity*> found;
                CollectEntitiesWithProperty(found, PROPERTY_WAREHOUSE);
                warehouses = found;
            }
            return;
        }

    BlockType* fg = GetBlockTypeAt(x, y);
    BlockType* bg = GetBackBlockTypeAt(x, y);
    // Also accepts the parent's index: a call with type 12 takes a block of type 12 or a variant
    // whose parentIndex is 12.
    auto matches = [typeIndex](const BlockType* t) {
        return typeIndex == -1 || typeIndex == t->index || typeIndex == t->parentIndex;
    };
    // The order of the tests matters: the counter steps only when the foreground is a pyramid
    // block. From the tenth one on, Unlock is called for each.
    if (fg && Has(fg, PROPERTY_PYRAMID_BLOCK) && ++PyramidCounter >= 10)
        OnlineAchievements::Unlock(32, "ACH_PERSISTENCE", false);
    bool foreground;
    int target;
    if (fg && matches(fg)) {
        foreground = true;
        target = fg->index;
    } else if (bg && matches(bg)) {
        foreground = false;
        target = bg->index;
    } else {
        return;
    }
    BlockType* T = GetBlockType(target);
    if (!T) return;
    // The key holds the layer as well, so a chain may take both the foreground and the background
    // of one cell, but neither of them twice.
    if (!ChainBlocks.insert({index, foreground ? 1 : 0}).second) return;
    const BlockType* base = BaseOf(*this, T);
    if (Has(T, PROPERTY_NO_BREAK)) return;

    const bool isTree = T->HasPropertyOrParent(PROPERTY_TREE);
    if (isTree) {
        if (trees) trees->firefliesDirty = true;
    } else {
        // Rows grow downwards, so y - 1 is the cell above. Blocks that stand on this one go first,
        // while it is still in place; a tree skips this step.
        const BlockType* above = GetBlockTypeAt(x, y - 1);
        if (above && (above->nodigunder || above->HasPropertyOrParent(PROPERTY_TREE)))
            DestroyBlock(x, y - 1, -1, actorId, 0, byColony, withDrops);
        const BlockType* below = GetBlockTypeAt(x, y + 1);
        if (below && below->HasPropertyOrParent(PROPERTY_TREE_DOWN))
            DestroyBlock(x, y + 1, -1, actorId, 0, byColony, withDrops);
    }

    // Only the first object found in the cell is considered, and it stays if OnBreak refuses.
    if (T->item)
        for (const Ref<ItemEntity>& object : objects) {
            if (!object || object->GetCell() != cell) continue;
            if (object->OnBreak()) object->removed = 1;
            break;
        }
    AddWaterAround(x, y);
    if (isTree && trees) trees->OnTreeFelled(cell);

    const float b = static_cast<float>(blockSize);
    // Pixel centre of the cell, where resources appear and the sound plays: with a blockSize of
    // 32, x = 3 gives 96 + 16 = 112.
    const float px = static_cast<float>(x) * b + b * 0.5f;
    const float py = static_cast<float>(y) * b + b * 0.5f;
    const bool colonyDig = actorId != 0 || byColony;
    const bool parentDrops = !Has(T, PROPERTY_NO_PARENT_RES);
    std::vector<DynamicEntity*> spawned;

    bool chained = false;
    // A column goes as a whole unless the type opts out. With the same base in rows 8 to 12 and a
    // hit at row 10, bottom becomes 12 and top 8, the rows are removed from 12 up to 8, and row 8
    // gets a fall check.
    if (base->containerKind == CONTAINER_COLUMN && !T->HasPropertyOrParent(PROPERTY_NO_CHAIN_CRASH)) {
        // The grid test ends the scan at the edge, and an empty cell ends it too, because BaseOf
        // gives null there.
        auto sameColumn = [&](int r) { return IsInGrid(x, r) && BaseOf(*this, GetBlockTypeAt(x, r)) == base; };
        int bottom = y;
        while (sameColumn(bottom + 1)) ++bottom;
        int top = y;
        while (sameColumn(top - 1)) --top;
        for (int r = bottom; r >= top; --r) RemoveChainRow(x, r, foreground, withDrops);
        if (IsInGrid(x, top)) QueueFallCheck(CellIndex(x, top), 1, 0, 0);
        chained = true;
    } else if (base->containerKind == CONTAINER_ROW && T->HasPropertyOrParent(PROPERTY_ROW_CRASH)) {
        auto sameRow = [&](int c) { return IsInGrid(c, y) && BaseOf(*this, GetBlockTypeAt(c, y)) == base; };
        int right = x;
        while (sameRow(right + 1)) ++right;
        int left = x;
        while (sameRow(left - 1)) --left;
        for (int c = right; c >= left; --c) RemoveChainRow(c, y, foreground, withDrops);
        chained = true;
    }

    if (chained) {
        if (digHistoryEnabled && actorId != 0) RecordDig(x, y, actorId);
    } else {
        bool recycled = false;
        // These blocks give back the ingredients of their recipe in place of their ordinary drops,
        // which recycled switches off below.
        if (Has(T, PROPERTY_BACK_RODAD_ONCRASH)) {
            recycled = true;
            for (const Recipe& recipe : recipes) {
                if (recipe.product != T->primaryResourceIndex) continue;
                // A recipe that makes several at once cannot be undone for a single block, so the
                // block's usual drops are used.
                if (recipe.productCount > 1) {
                    if (withDrops) {
                        std::vector<int> dropped;
                        DropsOfBlock(dropped, x, y, target, parentDrops);
                    }
                    break;
                }
                // The share of ingredients lost, rounded to the nearest count: 4 ingredients at
                // 0.3 give floor(1.2 + 0.5) = 1 lost and 3 returned.
                const float lost = T->properties.GetFloat(PROPERTY_LOST, 1.0f, 0.0f);
                const int n = static_cast<int>(recipe.ingredients.size());
                // No more can be lost than there are ingredients.
                const int k = std::clamp(static_cast<int>(std::floor(static_cast<float>(n) * lost + 0.5f)), 0, n);
                // A set ignores repeated draws, so the loop runs until k different positions are
                // chosen. It ends because k is at most n, and with no ingredients it draws
                // nothing.
                std::set<int> gone;
                while (static_cast<int>(gone.size()) < k) gone.insert(RandomRange(0, n - 1));
                if (withDrops)
                    for (int i = 0; i < n; ++i)
                        if (!gone.count(i))
                            SpawnResource(spawned, recipe.ingredients[static_cast<size_t>(i)].resource, 1, px, py, 0);
            }
        }
        const WorldCell* here = CellAtIndex(index);
        // The growth stage sits in the top three bits: an extra of 0x40 gives stage 2, for which a
        // plant drops nothing.
        const int stage = here ? here->extra >> 5 : 0;
        const bool unripe = Has(fg, PROPERTY_PLANT) && (stage == 1 || stage == 2 || stage == 4);
        if (!recycled && withDrops && !unripe) {
            std::vector<int> dropped;
            DropsOfBlock(dropped, x, y, target, parentDrops);
            if (colonyDig)
                for (int r : dropped) GameEvent(10, {TaggedValue(r), CellValue(x, y)});
        }
        if (foreground) {
            QuietNet quiet;
            SetBlock(x, y, -1, true);
            // These flags belong to the cell, so a block placed here later would inherit them if
            // they stayed.
            ClearCellFlags(x, y, CELL_OPEN | CELL_FIXED_ORIENTATION);
            if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->RemoveAt(cell);
        } else {
            {
                QuietNet quiet;
                SetBackBlock(x, y, -1);
                ClearCellFlags(x, y, CELL_MARK | CELL_SNOW_SURFACE);
                // Starts the clock for the cell below: TouchTimedMarker lets Draw mark it as grass
                // once more than 5 has passed on GameClock.
                if (IsInGrid(x, y + 1)) timedMarkers[CellIndex(x, y + 1)] = GameClock;
            }
            const BlockType* front = GetBlockTypeAt(x, y);
            // A front block that needs its background falls with it. The chain check lets this
            // through because the layer differs.
            if (front && front->backneed) DestroyBlock(x, y, front->index, actorId, 0, byColony, true);
        }
        // Resets the stage and keeps the low five bits; it has to come after the stage was read
        // for the drops.
        if (WorldCell* c = CellAtIndex(index)) c->extra &= 0x1f;
    }

    if (base->containerKind == CONTAINER_ROW && Has(base, PROPERTY_RECONSTRUCT_ROW_ON_CRASH))
        RefitRowBlocks(x, y, base->index, false);

    if (colonyDig) {
        CharLevels* levels = CharLevels::Instance();
        levels->AddExperience("crash_block", 1.0f, -1);
        if (T->HasParent()) levels->AddExperience("dig_inclusion", 1.0f, -1);
        ++ColonyDigTotal;

        // Coins come only from natural ground: a cell flagged as built does not count, so placing
        // and digging the same block earns nothing.
        if (!TestCellFlag(x, y, CELL_BUILT) &&
            T->HasAnyPropertyOrParent({PROPERTY_DIRT, PROPERTY_SAND, PROPERTY_STONE}))
            StepCoinCounter(cell, withDrops);

        Sound* crash = T->sounds[SOUND_BREAK];
        if (!crash && T->GetParent()) crash = T->GetParent()->sounds[SOUND_BREAK];
        if (crash) Sounds::Instance()->Play(crash, vec2<float>(px, py));

        // Tested after the increment, so the first quest step comes with dig 5 and not with dig 1.
        if (ColonyDigTotal % 5 == 0)
            if (QuestsManager* quests = QuestsManager::PeekInstance()) quests->StartNextQuest();
        // A missing or broken interval drops no parcels.
        const int interval = Config::Instance()->shopstuffspawnintervalinrecipes;
        if (interval >= 1 && ColonyDigTotal % interval == 0)
            if (Game* game = Game::PeekInstance()) game->DropPackage();
    }

    if (Has(T, PROPERTY_LIGHT)) {
        const int light = FindStaticLight(cell);
        if (light >= 0) RemoveStaticLight(light);
    } else if (Has(T, PROPERTY_TABLE)) {
        std::vector<DynamicEntity*> lying;
        CollectDynamicObjectsOfKindAt(cell, lying, 1);
        for (DynamicEntity* object : lying) {
            object->attachment = 0;
            object->resting = false;
            // Two statements fix the order of the draws, which would be unspecified inside one
            // argument list. A draw of 0.25 gives a speed of 40 on that axis.
            const float ux = RandomUnit();
            const float uy = RandomUnit();
            object->velocity = vec2<float>((1.0f - 2.0f * ux) * 80.0f, (1.0f - 2.0f * uy) * 80.0f);
        }
        if (houses)
            for (const Ref<House>& house : houses->houses)
                if (house) House::RemoveItemAt(house->tableItems, cell);
    } else if (Has(T, PROPERTY_BED)) {
        if (houses)
            if (HouseItem* bed = houses->FindItemAt(cell)) {
                // The list may hold the last reference to the bed; without this one, resetting its
                // house below could touch a freed item.
                Ref<HouseItem> keep(bed);
                if (bed->house) House::RemoveItemAt(bed->house->bedItems, cell);
                bed->house.Reset();
            }
        if (board) board->OnBedRemoved(cell);
    } else if (Has(T, PROPERTY_DEVICE)) {
        if (board) board->OnBlockDestroyed(cell, target);
    }

    if (Has(GetBlockTypeAt(x, y + 1), PROPERTY_CRASH_UP)) DestroyBlock(x, y + 1, -1, actorId, 0, byColony, withDrops);
    if (Has(GetBlockTypeAt(x, y - 1), PROPERTY_CRASH_DOWN)) DestroyBlock(x, y - 1, -1, actorId, 0, byColony, withDrops);

    // Prizes need a cell marked by generation and not built since. A negative result from
    // RandomPrizeResource means no prize for that turn.
    if (IsInGrid(x, y) && TestCellFlag(x, y, CELL_GEN_MARK) && !TestCellFlag(x, y, CELL_BUILT) &&
        Has(T, PROPERTY_GIVE_PRIZE)) {
        const int n = static_cast<int>(T->properties.GetFloat(PROPERTY_GIVE_PRIZE, 1.0f, 1.0f));
        Reciper* reciper = Reciper::PeekInstance();
        for (int i = 0; i < n && reciper; ++i) {
            const int prize = reciper->RandomPrizeResource();
            if (withDrops && prize >= 0) SpawnResource(spawned, prize, 1, px, py, 0);
        }
    }

    UpdateCellShapes(x, y);
    // The cell itself and its two lower diagonal neighbours; those outside the grid are skipped.
    for (const vec2<int>& c : {cell, vec2<int>(x - 1, y + 1), vec2<int>(x + 1, y + 1)})
        if (IsInGrid(c.x, c.y)) QueueFallCheck(CellIndex(c.x, c.y), 1, 0, 0);

    if (digHistoryEnabled && actorId != 0) {
        RecordDig(x, y, actorId);
        if (!digHistory.empty()) {
            const int newest = digHistory.back().cellIndex;
            // A record one row above the newest has an index smaller by width: with width 100,
            // cell 440 lies over cell 540. Such a pair counts as digging deeper.
            for (const DigRecord& record : digHistory)
                if (record.cellIndex + width == newest) {
                    ++depthCounter;
                    CountRecipeRequireEvent("deep", "any");
                }
            // The very first dig has nothing above it in the history, yet it counts as depth one.
            if (depthCounter == 0 && digHistory.size() == 1) {
                depthCounter = 1;
                CountRecipeRequireEvent("deep", "any");
            }
        }
    }

    StopCellSound(cell);
    if (Water* water = Water::PeekInstance()) water->ActivateCell(cell);
    if (!TestCellFlag(x, y, CELL_BUILT) && colonyDig) StepRecipeDiscovery(cell, T->primaryResourceIndex, "");

    // The last record fills the gap, which keeps removal cheap but changes the order of the list.
    // Leaving the loop at once means the moved record need not be looked at.
    for (size_t i = 0; i < fallingBlocks.size(); ++i) {
        if (fallingBlocks[i].fromX != x || fallingBlocks[i].fromY != y) continue;
        if (fallingBlocks[i].effectSlot >= 0)
            if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(fallingBlocks[i].effectSlot, 0, 3.0f);
        fallingBlocks[i] = fallingBlocks.back();
        fallingBlocks.pop_back();
        break;
    }

    if (colonyDig) GameEvent(0, {TaggedValue(target), CellValue(x, y)});
    if (CrashVisitHistory* visits = CrashVisitHistory::PeekInstance()) visits->Record(cell);
}

// Counts one natural block towards the next coin. Revealed, built blocks with the money property
// shorten the wait, each further one by half as much as the one before.
void World::StepCoinCounter(const vec2<int>& cell, bool withDrops) {
    ++coinCounter;
    float weight = 0.0f;
    float last = 0.0f;
    for (const AffectBlock* block : AffectBlocks) {
        const BlockType* type = block ? GetBlockType(block->typeIndex) : nullptr;
        if (!Has(type, PROPERTY_DROP_MONEY_CHANCE)) continue;
        if (!TestCellFlag(block->cellX, block->cellY, CELL_BUILT) ||
            TestCellFlag(block->cellX, block->cellY, CELL_UNREVEALED))
            continue;
        // A last other than 0 means a first block was found. Its value sets the scale and the
        // others halve it: 0.2 with three blocks gives 0.2 + 0.1 + 0.05 = 0.35.
        if (last != 0.0f) {
            last *= 0.5f;
            weight += last;
        } else {
            last = type->properties.GetFloat(PROPERTY_DROP_MONEY_CHANCE, 1.0f, 5.0f);
            weight = last;
        }
    }
    int need = coinThreshold;
    // Divides the threshold by 1 + weight and cuts the fraction: 40 with a weight of 0.35 gives
    // 29.
    if (weight > 0.0f) need = static_cast<int>(1.0f / ((1.0f + weight) * (1.0f / static_cast<float>(coinThreshold))));
    // The next threshold is drawn now, while need keeps the old value so that the coin below still
    // falls. An unset threshold of -1, with no weight, is passed at once and takes the new one
    // instead.
    if (coinCounter >= need) {
        coinThreshold = RandomRange(20, 50);
        if (need == -1) need = coinThreshold;
    }
    std::string text = "To drop coin elapsed %1 blocks left.";
    Messager::Instance()->AddMessage(-1, FormatArg(text, std::to_string(need - coinCounter)), 4);
    if (coinCounter >= need || GoldRushSwitch) {
        const float b = static_cast<float>(blockSize);
        const vec2<float> centre(b * static_cast<float>(cell.x) + b * 0.5f, b * static_cast<float>(cell.y) + b * 0.5f);
        Sounds* sounds = Sounds::Instance();
        if (Sound* coin = sounds->GetSound("drop_money")) sounds->Play(coin, centre);
        // Reset even when withDrops is false, so a dig without drops uses up the coin.
        coinCounter = 0;
        if (withDrops) {
            std::vector<DynamicEntity*> spawned;
            SpawnResource(spawned, FindResourceWithProperty(PROPERTY_MONEY), 1, centre.x, centre.y, 0);
        }
    }
}
