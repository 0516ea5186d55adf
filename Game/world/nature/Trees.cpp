/*
 * Keeps a record for each known tree and lets the wood grow and spread over time. Update runs two
 * countdowns: one adds a block to a randomly picked tree, the other searches the map for free
 * ground, weighs the spots and plants a new tree. The blocks in the world decide what really
 * stands, so records whose column or tree block has gone are dropped when they are met. Records
 * are removed by moving the last one into the gap, so an index into them does not survive a
 * removal. The list comes from a save through Load or from the map through Rebuild, and the
 * firefly swarms are derived from it whenever it is marked as changed.
 */
#include "world/nature/Trees.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/houses/Houses.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace {

constexpr int32_t END_MARKER = 0x7fffffff;
// x, y, maximum height, type, height.
constexpr int RECORD_BYTES = 20;
constexpr int32_t MAX_TREE_HEIGHT = 4096;
constexpr int MESSAGE_GROWTH = 2;
constexpr int MESSAGE_NEW_TREE = 3;
constexpr int MESSAGE_CATEGORY = 1;
constexpr int FIREFLY_LAYER = 93;

bool Refuse(const char* what) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("Trees::Load() ") + what));
    return false;
}

bool HasOwnOrParent(const BlockType* type, int id) { return type && type->HasPropertyOrParent(id); }

// The property ids of a tree type's "props" list.
const std::vector<int32_t>& PropsOf(const BlockType& type) {
    // Returns a reference into the type's own properties; FindTreeSpots keeps pointers to these
    // lists while it searches, so the block types must not change meanwhile.
    return type.properties.FindValue(PROPERTY_PROPS).propertyIds;
}

// The ground's foreground type, or its composite main type, has one of
// the ids.
bool GroundHasAny(const World& world, int x, int y, const std::vector<int32_t>& ids) {
    const BlockType* ground = world.GetBlockTypeAt(x, y);
    if (!ground) return false;
    const BlockType* main = world.GetBlockType(ground->parentIndex);
    // An empty id list matches no ground, so a tree type without "props" is never given a spot.
    for (int32_t id : ids)
        if (ground->properties.bits.Has(id) || (main && main->properties.bits.Has(id))) return true;
    return false;
}

bool HasAnyBlock(const World& world, int x, int y) {
    // A cell outside the grid counts as empty: a tree is not stopped by the map's upper edge here,
    // and the row below the map does not serve as ground.
    const WorldCell* cell = world.IsInGrid(x, y) ? world.CellAt(x, y) : nullptr;
    return cell && (cell->fg >= 0 || cell->bg >= 0);
}

}  // namespace

// ---- TreesFirefly ------------------------------------------------------------

TreesFirefly::TreesFirefly(const FireflyCluster& cluster)
    : left(cluster.left), row(cluster.row), right(cluster.right), rightRow(cluster.rightRow) {
    const World* world = CurrentWorld;
    if (!world) return;
    const float b = static_cast<float>(world->blockSize);
    // For columns 10 to 15 the middle is 10 + 5 / 2 = 12, and the effect sits at the centre of
    // that cell.
    const int middle = left + (right - left) / 2;
    const vec2<float> at(static_cast<float>(middle) * b + b * 0.5f, static_cast<float>(row) * b + b * 0.5f);
    effect = Effecter::Instance()->Spawn("firefly_green", at, 1, 0, 1.0f, FIREFLY_LAYER, 1.0f, 1, 1,
                                         1.0f, 0.0f);
}

TreesFirefly::~TreesFirefly() {
    // RefreshFireflies sets the effect to −1 after stopping it, so it is not stopped a second time
    // here. Peeking avoids creating the effect manager just to stop something.
    if (effect < 0) return;
    if (Effecter* effects = Effecter::PeekInstance())
        if (!effects->IsFinished(effect)) effects->Stop(effect, 50, 3.0f);
}

// ---- Trees -------------------------------------------------------------------

Trees::Trees(World* world_) : world(world_) {}

Trees::~Trees() = default;

bool Trees::IsValidType(int typeIndex) const { return world && world->GetBlockType(typeIndex) != nullptr; }

// The height table and the timers stay: Rebuild clears first and then still reads the table.
void Trees::Clear() {
    records.clear();
    felledTimes.clear();
    fireflies.clear();
}

void Trees::RemoveRecord(size_t index) {
    // The order of the records changes and the last one takes this index. A loop that removes must
    // look at the same index again, and currentTree may afterwards name another tree or lie past
    // the end.
    records[index] = records.back();
    records.pop_back();
}

int Trees::MaxHeightOf(int typeIndex) const {
    for (const auto& [type, height] : maxHeights)
        if (type == typeIndex) return height;
    // The height for a type that the table does not list; Rebuild and Load fall back to the same
    // 3.
    return 3;
}

float Trees::NewTreeInterval() const {
    // The wait grows with the square root of the number of trees: 16 trees wait 4 times the
    // parameter, 64 trees 8 times. With no trees the product is 0, and 30 seconds are used instead
    // of planting on each update.
    const float interval =
        std::sqrt(static_cast<float>(records.size())) * LevelConfig::Instance()->newTreeParam;
    return interval == 0.0f ? 30.0f : interval;
}

// Two records may not share a base cell, and −1 reports the refusal. The index returned otherwise
// holds only until a record is removed.
int Trees::AddTree(const TreeRecord& record) {
    for (const TreeRecord& other : records)
        if (other.x == record.x && other.y == record.y) return -1;
    records.push_back(record);
    return static_cast<int>(records.size()) - 1;
}

// The cell must be the tree's base as recorded; a cell higher up the trunk matches nothing. The
// time noted here keeps CanPlantAt from offering the cell again too soon.
void Trees::OnTreeFelled(const vec2<int>& cell) {
    if (!world) return;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].x != cell.x || records[i].y != cell.y) continue;
        felledTimes[world->CellIndex(cell.x, cell.y)] = GameClock;
        RemoveRecord(i);
        return;
    }
}

void Trees::Update(float dt) {
    if (!world) return;
    const Config* config = Config::Instance();
    // Load sets this flag itself, so that the timers read from a save are not started afresh here.
    if (!initialised) {
        newTreeTimer = NewTreeInterval();
        growthTimer = config->treesgrowthtime;
        initialised = true;
        firefliesDirty = true;
    }
    // Posted every frame: the log refreshes a line only once it has faded.
    if (!records.empty()) {
        // A timer can stay at or below zero while no tree can be grown or the wood is at its
        // limit; a negative one is not shown.
        if (growthTimer >= 0.0f) {
            std::string text = LocalizeUtf8("GrowthTreeRemains");
            Messager::Instance()->AddMessage(MESSAGE_GROWTH, FormatArgInt(text, WholeSecondsOf(growthTimer)),
                                             MESSAGE_CATEGORY);
        }
        if (newTreeTimer >= 0.0f) {
            std::string text = LocalizeUtf8("NewTreeRemains");
            Messager::Instance()->AddMessage(MESSAGE_NEW_TREE, FormatArgInt(text, WholeSecondsOf(newTreeTimer)),
                                             MESSAGE_CATEGORY);
        }
    }
    if (firefliesDirty) {
        firefliesDirty = false;
        RefreshFireflies();
    }
    // A network client shows the countdowns and the fireflies but neither grows nor plants trees
    // itself.
    if (const Game* game = Game::PeekInstance())
        if (game->IsNetworkClient()) return;
    GrowStep(dt);
    PlantStep(dt);
}

// Grows the tree picked on the previous round by one block, then picks the next one. The wait is
// the growth time divided by the number of trees: with 60 seconds and 12 trees, a block is due
// every 5 seconds somewhere in the wood.
void Trees::GrowStep(float dt) {
    const Config* config = Config::Instance();
    growthTimer -= dt;
    if (!(growthTimer <= 0.0f)) return;
    bool blocked = false;
    // The pick dates from an earlier update or from a save, and records may have gone since, so
    // the index is checked again.
    if (currentTree >= 0 && static_cast<size_t>(currentTree) < records.size()) {
        TreeRecord& tree = records[static_cast<size_t>(currentTree)];
        int top = 0;
        int bottom = 0;
        if (world->GetColumnExtent(tree.x, tree.y, top, bottom)) {
            // An order on one cell of the column is enough to hold back the growth, so a tree does
            // not change while it is marked for work.
            for (int y = top; y <= bottom && !blocked; ++y) blocked = world->TestCellFlag(tree.x, y, CELL_ORDER);
            if (!blocked && bottom - top + 1 < tree.maxHeight && IsValidType(tree.typeIndex)) {
                if (HasAnyBlock(*world, tree.x, top - 1)) {
                    // Something stands directly above: the tree counts as fully grown from now on
                    // and is passed over by later picks, even if the obstacle goes.
                    tree.maxHeight = tree.height;
                } else {
                    WorldCell* above = world->IsInGrid(tree.x, top - 1) ? world->CellAt(tree.x, top - 1) : nullptr;
                    // The new top cell takes over the variants of the block that was the top until
                    // now.
                    if (above) above->variants = world->CellAt(tree.x, top)->variants;
                    world->PlaceBlock(tree.x, top - 1, tree.typeIndex, false);
                    ++tree.height;
                }
            }
        } else {
            // No column stands at the recorded base any more, so the record goes.
            RemoveRecord(static_cast<size_t>(currentTree));
        }
    }
    const int count = static_cast<int>(records.size());
    // The search starts at a random record and runs to the end without wrapping round. With 5
    // trees, a start at 3 and both 3 and 4 fully grown, it ends at 5, which means that no tree was
    // picked.
    currentTree = count > 0 ? RandomRange(0, count - 1) : 0;
    while (currentTree < count && records[static_cast<size_t>(currentTree)].height >=
                                      records[static_cast<size_t>(currentTree)].maxHeight)
        ++currentTree;
    // After a held back tree, or when the search found none, the timer stays expired and the next
    // update tries again with a new pick.
    if (!blocked && currentTree < count) growthTimer = config->treesgrowthtime / static_cast<float>(count);
}

void Trees::PlantStep(float dt) {
    newTreeTimer -= dt;
    if (!(newTreeTimer <= 0.0f)) return;
    // The limit is a percentage of the map's width: 20 percent of 300 columns allows 60 trees. At
    // the limit the timer stays expired, so planting is tried in the first update after the number
    // falls below it.
    const long limit = static_cast<long>(Config::Instance()->maxtreecountprocent) * world->width / 100;
    if (static_cast<long>(records.size()) >= limit) return;
    Plant();
    // Restarted even when Plant found no spot, so the search over the whole map is not repeated on
    // each frame.
    newTreeTimer = NewTreeInterval();
}

// Takes away the spots around groves that have reached their full number. A table of the first
// record in each column replaces a search through the records for each column visited.
void Trees::LimitGroves(std::vector<TreeSpot>& spots) const {
    const Config* config = Config::Instance();
    std::vector<int32_t> firstByColumn(static_cast<size_t>(std::max(world->width, 0)), -1);
    for (size_t r = 0; r < records.size(); ++r) {
        const int x = records[r].x;
        if (x >= 0 && x < world->width && firstByColumn[static_cast<size_t>(x)] < 0)
            firstByColumn[static_cast<size_t>(x)] = static_cast<int32_t>(r);
    }
    for (size_t i = 0; i < spots.size();) {
        const GroveExtent grove = GetGroveExtent(spots[i], &firstByColumn);
        if (static_cast<int>(grove.trees.size()) < config->grovemaxnumber) {
            ++i;
            continue;
        }
        // A full grove in columns 10 to 14 with a distance of 3 removes the spots in columns 7 to
        // 17, including the one being looked at, so i need not advance.
        const long low = static_cast<long>(grove.left) - config->grovebetweendistance;
        const long high = static_cast<long>(grove.right) + config->grovebetweendistance;
        size_t firstChanged = spots.size();
        for (size_t j = 0; j < spots.size();) {
            if (spots[j].x < low || spots[j].x > high) {
                ++j;
                continue;
            }
            firstChanged = std::min(firstChanged, j);
            spots[j] = std::move(spots.back());
            spots.pop_back();
        }
        // Spots moved in front of i have not been looked at yet.
        i = std::min(i, firstChanged);
    }
}

// Starts the spots with equal weights and raises a spot by a tenth of that for each tree nearby of
// a kind it can take. Among 50 spots the start is 0.02, and three such trees make it 0.026.
void Trees::WeighSpots(std::vector<TreeSpot>& spots) const {
    if (spots.empty()) return;
    const float n = static_cast<float>(spots.size());
    for (TreeSpot& spot : spots) spot.weight = 1.0f / n;
    const int radius = Config::Instance()->radiusneartree;
    const float horizon = static_cast<float>(world->horizonRow);
    for (const TreeRecord& tree : records) {
        const BlockType* type = world->GetBlockType(tree.typeIndex);
        if (!type) continue;
        // Rows count downwards, so this is the highest row at which the tree's kind adds weight: a
        // horizon at 100 and a maximum height of 8 give row 92. Nearness itself is counted in
        // columns alone.
        const float reach = horizon - type->properties.GetFloat(PROPERTY_MAX_HEIGHT, 8.0f, 0.0f);
        for (TreeSpot& spot : spots) {
            if (std::find(spot.types.begin(), spot.types.end(), tree.typeIndex) == spot.types.end()) continue;
            if (static_cast<float>(spot.y) >= reach && std::abs(static_cast<long>(tree.x) - spot.x) <= radius)
                spot.weight += 0.1f / n;
        }
    }
}

void Trees::Plant() {
    const Config* config = Config::Instance();
    std::vector<TreeSpot> spots = FindTreeSpots();
    // Full groves keep their surroundings free; trees spread near trees of
    // the kinds that can grow at a spot.
    LimitGroves(spots);
    if (spots.empty()) return;
    WeighSpots(spots);
    float sum = 0.0f;
    for (const TreeSpot& spot : spots) sum += spot.weight;
    // A draw in proportion to the weights: with 0.50 and 0.55 the running totals are 0.50 and
    // 1.05, so r = 0.7 picks the second spot.
    const float r = RandomUnit() * sum;
    const TreeSpot* chosen = nullptr;
    float running = 0.0f;
    for (const TreeSpot& spot : spots) {
        running += spot.weight;
        if (r <= running) {
            chosen = &spot;
            break;
        }
    }
    // Catches an r that no running total has reached; the list is not empty here.
    if (!chosen) chosen = &spots.back();

    // FindTreeSpots keeps no spot without a type, so there is at least one to draw from. The kinds
    // have equal chances.
    const int type = chosen->types[static_cast<size_t>(RandomRange(0, static_cast<int>(chosen->types.size()) - 1))];
    const int h = MaxHeightOf(type);
    TreeRecord record;
    record.x = chosen->x;
    record.y = chosen->y;
    // The smaller of the two bounds must come first: a table height of 6 draws from 2 to 6, a
    // height of 1 from 1 to 2.
    record.maxHeight = RandomRange(std::min(h, 2), std::max(h, 2));
    record.height = 1;
    record.typeIndex = type;
    records.push_back(record);
    firefliesDirty = true;

    const vec2<int> ground(record.x, record.y + 1);
    // On dirt, one planting in two turns the ground below into roots; if the block type is not
    // known, the ground stays as it is.
    if (HasOwnOrParent(world->GetBlockTypeAt(ground.x, ground.y), PROPERTY_DIRT) && RandomBelow(2) == 0) {
        const int roots = world->FindBlockTypeIndex(HashStringBase<32>("dirt_roots"));
        if (roots >= 0) {
            world->PlaceBlock(ground.x, ground.y, roots, true);
            if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->GetOrCreate(ground, roots, false);
        }
    }
    // The instance first: the tree's first stage then plays its growth.
    if (BlocksManager* blocks = BlocksManager::PeekInstance())
        blocks->GetOrCreate(vec2<int>(record.x, record.y), type, false);
    world->PlaceBlock(record.x, record.y, type, true);

    // One more tree shortens the wait, but never lengthens a running one: with 60 seconds and 12
    // trees, 40 seconds left become 5. This also replaces the infinite wait that Rebuild sets for
    // a map without trees. The floor of 2 seconds leaves a pause before the next growth.
    growthTimer = std::min(growthTimer, config->treesgrowthtime / static_cast<float>(records.size()));
    if (growthTimer <= 2.0f) growthTimer = 2.0f;
}

// Collects the empty cells that have a block beneath them, each with the tree kinds that its row
// and ground allow. A cell without any such kind is left out, and Plant relies on that.
std::vector<TreeSpot> Trees::FindTreeSpots() {
    std::vector<TreeSpot> spots;
    if (!world) return spots;
    const int horizon = world->horizonRow;
    const float below = static_cast<float>(world->height - horizon);

    // What each table entry allows, read once for the whole search.
    struct Kind {
        int32_t type;
        int top;
        int bottom;
        const std::vector<int32_t>* props;
    };
    std::vector<Kind> kinds;
    int deepest = horizon;
    for (const auto& entry : maxHeights) {
        const BlockType* type = world->GetBlockType(entry.first);
        if (!type) continue;
        const float deep = type->properties.GetFloat(PROPERTY_MAX_DEEP, below, 0.0f);
        const float high = type->properties.GetFloat(PROPERTY_MAX_HEIGHT, 8.0f, 0.0f);
        // With the horizon at row 100, a depth of 20 and a height of 8, the kind may stand in rows
        // 92 to 119; the bottom row itself is excluded. The deepest bottom of the kinds ends the
        // scan of each column.
        const int bottom = static_cast<int>(deep + static_cast<float>(horizon));
        deepest = std::max(deepest, bottom);
        kinds.push_back({entry.first, static_cast<int>(static_cast<float>(horizon) - high), bottom, &PropsOf(*type)});
    }
    if (kinds.empty()) return spots;

    const LevelPrism* prism = LevelPrism::PeekInstance();
    const int trackedX = world->trackedCell.x;
    const int shopX = world->shopCell.x;
    for (int x = 0; x < world->width; ++x) {
        // Keeps three columns free around the tracked cell and three around the shop.
        if (std::abs(x - trackedX) <= 1 || std::abs(x - shopX) <= 1) continue;
        for (int y = 0; y < deepest; ++y) {
            const vec2<int> bounds = prism ? prism->RowBounds(y) : vec2<int>(0, 0);
            // Keeps 5 columns from the bounds of the row: bounds of 0 and 199 leave columns 5 to
            // 194.
            if (x < bounds.x + 5 || x > bounds.y - 5) continue;
            if (HasAnyBlock(*world, x, y) || !HasAnyBlock(*world, x, y + 1)) continue;
            TreeSpot spot;
            // −1 until asked, then 0 or 1: CanPlantAt goes through the world's objects, so it runs
            // at most once for a cell, and only when a kind fits the row and ground.
            int plantable = -1;
            for (const Kind& kind : kinds) {
                if (y < kind.top || y >= kind.bottom || !GroundHasAny(*world, x, y + 1, *kind.props)) continue;
                // The cell's own tests do not depend on the kind.
                if (plantable < 0) plantable = CanPlantAt(x, y) ? 1 : 0;
                if (plantable == 1) spot.types.push_back(kind.type);
            }
            if (spot.types.empty()) continue;
            spot.x = x;
            spot.y = y;
            spots.push_back(std::move(spot));
        }
    }
    return spots;
}

// Tells whether the cell is free of what the blocks do not show: water, orders, tasks, houses,
// recent felling and objects. It is not a pure question, as it forgets a felling whose time has
// passed.
bool Trees::CanPlantAt(int x, int y) {
    if (!world) return false;
    const vec2<int> cell(x, y);
    if (const Water* water = Water::PeekInstance())
        if (water->StateAt(cell) > 1) return false;
    if (world->IsInGrid(x, y + 1) && world->TestCellFlag(x, y + 1, CELL_ORDER)) return false;
    if (const AIManager* board = AIManager::PeekInstance())
        if (board->FindTaskAt(cell, 2)) return false;
    if (world->houses && world->houses->FindHouseAt(cell)) return false;
    const auto felled = felledTimes.find(world->CellIndex(x, y));
    if (felled != felledTimes.end()) {
        // A tree felled at 100 with a felled time of 60 blocks the cell up to and including 160.
        // The entry is then erased, so the map of felled cells does not keep it for good.
        if (!(GameClock > felled->second + Config::Instance()->treefelledtime)) return false;
        felledTimes.erase(felled);
    }
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && object->OccupiesCell(cell)) return false;
    return true;
}

// Gives the trees as indices into the records, one for each column, valid until the records
// change. Without any tree the extent is the spot's own column and the list is empty.
GroveExtent Trees::GetGroveExtent(const TreeSpot& spot, const std::vector<int32_t>* firstByColumn) const {
    // The table and the search give the same answer, the first record in the column. A column
    // outside the table gives −1, which ends the walk at the edge of the map.
    const auto firstIn = [&](int x) -> int32_t {
        if (firstByColumn) {
            return x >= 0 && static_cast<size_t>(x) < firstByColumn->size() ? (*firstByColumn)[static_cast<size_t>(x)]
                                                                          : -1;
        }
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].x == x) return static_cast<int32_t>(i);
        return -1;
    };
    GroveExtent grove;
    grove.left = spot.x;
    grove.right = spot.x;
    for (int x = spot.x;; --x) {
        const int32_t found = firstIn(x);
        if (found < 0) break;
        grove.trees.push_back(found);
        grove.left = x;
    }
    for (int x = spot.x + 1;; ++x) {
        const int32_t found = firstIn(x);
        if (found < 0) break;
        grove.trees.push_back(found);
        grove.right = x;
    }
    return grove;
}

void Trees::RefreshFireflies() {
    std::vector<FireflyCluster> clusters;
    for (const TreeRecord& tree : records) {
        bool joined = false;
        for (FireflyCluster& cluster : clusters) {
            if (tree.x < cluster.left - 2 || tree.x > cluster.right + 2 || cluster.row - tree.y >= 2) continue;
            joined = true;
            if (tree.x < cluster.left)
                --cluster.left;
            else if (tree.x > cluster.right)
                ++cluster.right;
        }
        if (!joined) clusters.push_back({tree.x, tree.y, tree.x, tree.y});
    }
    // The swarms are marked first and swept at the end: one that no cluster claims below is
    // stopped and removed.
    for (const Ref<TreesFirefly>& firefly : fireflies) firefly->keep = false;
    for (const FireflyCluster& cluster : clusters) {
        // A swarm needs a cluster at least 5 columns wide, such as columns 10 to 14.
        if (cluster.right - cluster.left + 1 < 5) continue;
        bool overlapped = false;
        for (const Ref<TreesFirefly>& firefly : fireflies) {
            // A swarm that shares a column with the cluster stays as it is, with its old extent,
            // so the effect is not restarted each time a tree is added.
            if (firefly->right < cluster.left || firefly->left > cluster.right) continue;
            firefly->keep = true;
            overlapped = true;
        }
        if (!overlapped) fireflies.push_back(Ref<TreesFirefly>(new TreesFirefly(cluster)));
    }
    for (size_t i = 0; i < fireflies.size();) {
        if (fireflies[i]->keep) {
            ++i;
            continue;
        }
        TreesFirefly& gone = *fireflies[i];
        if (gone.effect >= 0)
            if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(gone.effect, 30, 3.0f);
        // Its slot may serve another effect once this one has ended.
        gone.effect = -1;
        fireflies[i] = fireflies.back();
        fireflies.pop_back();
    }
}

// Derives the records from the map: the topmost block of each column decides, so a column gives at
// most one tree, and one with something above it is not found. The height table must be filled
// beforehand, or the maximum heights stay at 3.
void Trees::Rebuild() {
    Clear();
    if (!world) return;
    const std::vector<int> treeTypes = world->BlockTypesWithProperty(PROPERTY_TREE);
    const auto isTree = [&](int index) {
        return index >= 0 && std::find(treeTypes.begin(), treeTypes.end(), index) != treeTypes.end();
    };
    for (int x = 0; x < world->width; ++x) {
        int row = 0;
        while (row < world->height && !HasAnyBlock(*world, x, row)) ++row;
        if (row >= world->height) continue;
        const BlockType* type = world->GetBlockTypeAt(x, row);
        if (!type) type = world->GetBackBlockTypeAt(x, row);
        if (!type) continue;
        int matched = -1;
        // A block that is not a tree type itself may be a variant of one; the record then holds
        // the main type, which is what GrowStep places.
        if (isTree(type->index))
            matched = type->index;
        else if (isTree(type->parentIndex))
            matched = type->parentIndex;
        if (matched < 0) continue;
        int top = 0;
        int bottom = 0;
        const int height = world->GetColumnExtent(x, row, top, bottom) ? bottom - top + 1 : 1;
        TreeRecord record;
        record.x = x;
        // The record is kept at the base: a top in row 10 and a height of 4 give row 13.
        record.y = row + height - 1;
        record.maxHeight = 3;
        record.height = height;
        record.typeIndex = matched;
        for (const auto& [entryType, h] : maxHeights)
            if (entryType == matched) {
                // The same draw as for a planted tree. A tree already standing higher than its
                // drawn maximum keeps its blocks and is passed over when GrowStep picks.
                record.maxHeight = RandomRange(std::min(h, 2), std::max(h, 2));
                break;
            }
        records.push_back(record);
    }
    // Without a tree the timer never runs out until one is planted.
    growthTimer = records.empty() ? std::numeric_limits<float>::infinity()
                                  : Config::Instance()->treesgrowthtime / static_cast<float>(records.size());
}

// Keeps the records whose base cell still holds a tree type, by itself or through its parent.
// Without a world there is nothing to compare with, and no record stays.
void Trees::PruneRecords() {
    for (size_t i = 0; i < records.size();) {
        const TreeRecord& tree = records[i];
        const BlockType* type =
            world && world->IsInGrid(tree.x, tree.y) ? world->GetBlockTypeAt(tree.x, tree.y) : nullptr;
        if (type && HasOwnOrParent(type, PROPERTY_TREE)) {
            ++i;
            continue;
        }
        RemoveRecord(i);
    }
}

// The order of the fields is the format that Load reads back, so a change here needs the same
// change there. Felled times and fireflies are not written.
void Trees::Save(engFile& stream) const {
    WriteFloat(stream, growthTimer);
    WriteFloat(stream, newTreeTimer);
    WriteInt32(stream, currentTree);
    WriteInt32(stream, reserved);
    WriteInt32(stream, static_cast<int32_t>(records.size()));
    for (const TreeRecord& tree : records) {
        WriteInt32(stream, tree.x);
        WriteInt32(stream, tree.y);
        WriteInt32(stream, tree.maxHeight);
        WriteInt32(stream, tree.typeIndex);
        WriteInt32(stream, tree.height);
    }
    WriteInt32(stream, static_cast<int32_t>(maxHeights.size()));
    // Only the types are written; Load takes their heights from the level's vegetation template
    // again.
    for (const auto& entry : maxHeights) WriteInt32(stream, entry.first);
    WriteInt32(stream, END_MARKER);
}

bool Trees::Load(engFile& stream) {
    firefliesDirty = true;
    Clear();
    // Block types may have other indices than when the game was saved; an index outside the table
    // becomes −1.
    const auto remap = [this](int32_t saved) -> int32_t {
        if (!world || saved < 0 || static_cast<size_t>(saved) >= world->loadRemap.size()) return -1;
        return world->loadRemap[static_cast<size_t>(saved)];
    };

    if (!ReadFloat(stream, &growthTimer) || !ReadFloat(stream, &newTreeTimer) || !ReadInt32(stream, &currentTree) ||
        !ReadInt32(stream, &reserved))
        return Refuse("short timers");
    int32_t count = 0;
    // The count is checked against the size of a record before the list is resized, so a damaged
    // number is refused instead of asking for a huge amount of memory.
    if (!ReadRecordCount(stream, &count, RECORD_BYTES)) return Refuse("tree count does not fit the file");
    records.resize(static_cast<size_t>(count));
    for (TreeRecord& tree : records) {
        if (!ReadInt32(stream, &tree.x) || !ReadInt32(stream, &tree.y) || !ReadInt32(stream, &tree.maxHeight) ||
            !ReadInt32(stream, &tree.typeIndex) || !ReadInt32(stream, &tree.height)) {
            records.clear();
            return Refuse("short tree record");
        }
        // A tree grows a block at a time, up to its highest: within any map.
        if (!SavedInRange("Trees::Load()", "tree height", tree.height, 0, MAX_TREE_HEIGHT) ||
            !SavedInRange("Trees::Load()", "tree's maximum height", tree.maxHeight, 0, MAX_TREE_HEIGHT)) {
            records.clear();
            return false;
        }
        tree.typeIndex = remap(tree.typeIndex);
    }
    // Compares the records with the blocks, so the world's cells must have been loaded before
    // this.
    PruneRecords();

    std::vector<VegetationItem> vegetation;
    LevelGenerator reader;
    reader.world = world;
    reader.ReadVegetation(LevelConfig::Instance()->vegetationTemplate, vegetation);

    maxHeights.clear();
    // Saves before version 72 hold no height table, so it is taken whole from the template and
    // nothing is read for it.
    if (SaveVersion < 72) {
        for (const VegetationItem& item : vegetation) maxHeights.emplace_back(item.typeIndex, item.heightMax);
    } else {
        if (!ReadRecordCount(stream, &count, 4)) return Refuse("height table count does not fit the file");
        for (int32_t i = 0; i < count; ++i) {
            int32_t type = 0;
            if (!ReadInt32(stream, &type)) return Refuse("short height table");
            type = remap(type);
            // Used when the template does not name the type.
            int height = 3;
            for (const VegetationItem& item : vegetation)
                if (item.typeIndex == type) {
                    height = item.heightMax;
                    break;
                }
            if (SaveVersion == 261) {
                maxHeights.clear();
                for (const VegetationItem& item : vegetation) {
                    const bool listed = std::any_of(maxHeights.begin(), maxHeights.end(),
                                                    [&](const auto& entry) { return entry.first == item.typeIndex; });
                    if (!listed) maxHeights.emplace_back(item.typeIndex, item.heightMax);
                }
            }
            maxHeights.emplace_back(type, height);
        }
    }
    // The marker's value is not looked at, but it must be there.
    int32_t marker = 0;
    if (!ReadInt32(stream, &marker)) return Refuse("short end marker");
    // Keeps the next Update from overwriting the timers just read.
    initialised = true;
    return true;
}
