/*
 * Follows the progress of quest goals. A requirement gets its targets from XML or from a save,
 * then OnEvent receives the game's events, ignores the kinds it does not want, and returns true
 * once the goal is met. The block, property and resource lists live in shared bases, whose load
 * and save methods the requirements call by name; the calls in SaveState and LoadState must keep
 * the same order, since the stream has no field names. Most goals count through AddOne. The tunnel
 * goal instead keeps a list of dug cells and a DigTunnelSeries, which must describe that same
 * list.
 */
#include "quests/QuestRequire.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// Resource lists are saved by name hash from this save version on.
constexpr int32_t RESOURCE_HASH_VERSION = 127;
// Kill requirements hold kind masks from this save version on.
constexpr int32_t KILL_MASK_VERSION = 134;
// Creature ids from saves older than KILL_MASK_VERSION. QuestRequireKill::LoadState turns them
// into the kind masks used now.
constexpr int32_t OLD_SKELETON_ID = 512;
constexpr int32_t OLD_ANIMAL_ID = 56;
constexpr int32_t SKELETON_KIND = 0x8C0A;

// Logs only; the caller still has to return false to stop the load.
void LogRefused(const char* what) {
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_ERROR, std::string("QuestRequire::LoadState() ") + what + " does not fit the file"));
}

template <class T>
void AddOnce(std::vector<T>& list, const T& value) {
    // Keeps the order of first appearance. Event handlers that stop at the first match rely on the
    // lists having no repeats only for speed, but those that go through all entries would count a
    // repeated one twice.
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// The attribute as "%d"; missing gives 0, a text that is no number keeps
// the value before.
int32_t ReadCount(const engXmlNode& element, const char* name, int32_t before) {
    std::string text;
    if (!element.GetAttribute(name, text)) return 0;
    int value = before;
    element.GetAttributeInt(name, value);
    return value;
}

// ReadAttributeList without its empty items.
std::vector<std::string> ReadItems(const engXmlNode& element, const char* name) {
    std::vector<std::string> items = ReadAttributeList(element, name, ',');
    items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
    return items;
}

// A missing argument leaves out untouched, so callers preset a value that matches nothing, such as
// -1 for an index.
bool ArgumentInt(const std::vector<TaggedValue>& arguments, size_t at, int& out) {
    return at < arguments.size() && arguments[at].ToInt(out);
}

bool ArgumentCell(const std::vector<TaggedValue>& arguments, size_t at, std::pair<int, int>& out) {
    return at < arguments.size() && arguments[at].ToCell(out);
}

BlockType* BlockTypeOf(int index) { return CurrentWorld ? CurrentWorld->GetBlockType(index) : nullptr; }

bool ResourceHas(const ResourceType& resource, int id) {
    // Ids come from XML and from saves, and can include values that are no property, so the range
    // is checked before the bit set is asked.
    return id >= 0 && id < QuestRequire::PROPERTY_LIMIT && resource.properties.bits.Has(id);
}

bool RecipeReady(const ResourceType* resource) {
    return resource && resource->producingRecipe && resource->producingRecipe->enabled;
}

// The count goes first, because ReadIntList needs it to know where the list ends.
void WriteIntList(engFile& stream, const std::vector<int>& list) {
    WriteInt32(stream, static_cast<int32_t>(list.size()));
    for (int value : list) WriteInt32(stream, value);
}

// Each stored value once; false on a count the stream cannot hold.
bool ReadIntList(engFile& stream, std::vector<int>& list, const char* what) {
    int32_t count = 0;
    // The 4 is the size of one stored value; it lets the count be checked against the stream
    // before the loop starts.
    if (!ReadRecordCount(stream, &count, 4)) {
        LogRefused(what);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!ReadInt32(stream, &value)) return false;
        AddOnce(list, static_cast<int>(value));
    }
    return true;
}

// Resource list then property list, for dig_res and collect: the first equal
// resource adds one; unless that completed it, the first listed property the
// resource has adds one more.
bool CountResourceEvent(QuestRequire& require, const std::vector<int>& resources, const std::vector<int>& props,
                        const std::vector<TaggedValue>& arguments) {
    // Both arguments must be present although only the first, the resource index, is read here.
    if (arguments.size() < 2) return false;
    int index = -1;
    ArgumentInt(arguments, 0, index);
    const ResourceType* resource = GetResourceById(index);
    if (!resource) return false;
    for (int listed : resources) {
        if (listed != index) continue;
        if (require.AddOne()) return true;
        break;
    }
    // A resource that is listed and also has a listed property moves the count by two: from 2 of 5
    // to 4. Returning at the first property keeps two matching properties from adding a third.
    for (int id : props)
        if (ResourceHas(*resource, id)) return require.AddOne();
    return false;
}

}  // namespace

// ---------------------------------------------------------------- base

void QuestRequire::WriteTypeId(engFile& stream) { WriteUInt32(stream, GetClassId()); }

// An empty list sets no condition and counts as available. Otherwise one resource with an enabled
// recipe is enough; the rest may still be locked.
bool QuestRequire::ResourcesAvailable(const std::vector<int>& resources) const {
    if (resources.empty()) return true;
    for (int index : resources)
        if (RecipeReady(GetResourceById(index))) return true;
    return false;
}

bool QuestRequire::PropsAvailable(const std::vector<int>& properties) const {
    // Turns the properties into the resources that have them, so the recipe test is left to
    // ResourcesAvailable. The inner break puts a resource in once even if it has several of the
    // properties. When nothing is collected, the empty list counts as available.
    std::vector<int> holders;
    if (CurrentWorld)
        for (const ResourceType& resource : CurrentWorld->resources)
            for (int id : properties)
                if (ResourceHas(resource, id)) {
                    holders.push_back(resource.index);
                    break;
                }
    return ResourcesAvailable(holders);
}

// The same rule as for resources, asked of each block's primary resource; null entries are
// skipped.
bool QuestRequire::BlocksAvailable(const std::vector<BlockType*>& list) const {
    if (list.empty()) return true;
    for (const BlockType* type : list)
        if (type && RecipeReady(type->primaryResource)) return true;
    return false;
}

// True means the goal is reached, and the count is held at the requirement. With 3 required, the
// step from 2 to 3 returns true, and a further call goes to 4, is set back to 3 and returns true
// again.
bool QuestRequire::AddOne() {
    ++currentCount;
    if (currentCount < requiredCount) return false;
    currentCount = requiredCount;
    return true;
}

// ---------------------------------------------------------------- data lists

void QuestRequireDataBlocks::SaveState(engFile& stream) {
    WriteInt32(stream, static_cast<int32_t>(blocks.size()));
    // A null entry is written as 0 so that the number of hashes still equals the count written
    // before them.
    for (const BlockType* type : blocks) WriteUInt32(stream, type ? type->name.hash : 0u);
}

bool QuestRequireDataBlocks::LoadState(engFile& stream) {
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, 4)) {
        LogRefused("block list");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t hash = 0;
        if (!ReadUInt32(stream, &hash)) return false;
        // A hash that no present block has is read and passed over, so the stream stays in step
        // and the other entries survive.
        if (BlockType* type = FindBlockTypeByHash(hash)) AddOnce(blocks, type);
    }
    return true;
}

void QuestRequireDataBlocks::LoadXml(const engXmlNode& element) {
    const bool withChildren = ReadAttributeBool(element, "include_parents", false);
    for (const std::string& name : ReadItems(element, "block")) {
        BlockType* named = FindBlockTypeByHash(HashStringBase<32>(name).hash);
        if (!named) continue;
        AddOnce(blocks, named);
        if (!withChildren || !CurrentWorld) continue;
        // With include_parents the types whose parent is the named block are added as well. Only
        // direct children are found: a child of a child has another parent and stays out.
        for (BlockType* type : CurrentWorld->blockTypes)
            if (type && type->parent == named) AddOnce(blocks, type);
    }
}

void QuestRequireDataProps::SaveState(engFile& stream) { WriteIntList(stream, props); }

bool QuestRequireDataProps::LoadState(engFile& stream) { return ReadIntList(stream, props, "property list"); }

void QuestRequireDataProps::LoadXml(const engXmlNode& element) {
    for (const std::string& word : ReadItems(element, "prop"))
        AddOnce(props, static_cast<int>(PropertyIdByName(HashStringBase<32>(word))));
}

void QuestRequireDataResources::SaveState(engFile& stream) {
    WriteInt32(stream, static_cast<int32_t>(resources.size()));
    // The list holds indices, but the file gets name hashes, which do not depend on the order of
    // the world's resource table.
    for (int index : resources) {
        const ResourceType* resource = GetResourceById(index);
        WriteUInt32(stream, resource ? resource->name.hash : 0u);
    }
}

bool QuestRequireDataResources::LoadState(engFile& stream) {
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, 4)) {
        LogRefused("resource list");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t stored = 0;
        if (!ReadInt32(stream, &stored)) return false;
        // Both formats take four bytes per entry, so one read serves both. Before version 127 the
        // value is the index itself; from then on it is a name hash that must be looked up, and an
        // unknown one is dropped.
        if (SaveVersion < RESOURCE_HASH_VERSION) {
            AddOnce(resources, static_cast<int>(stored));
        } else if (const ResourceType* resource = FindResourceByHash(static_cast<uint32_t>(stored))) {
            AddOnce(resources, static_cast<int>(resource->index));
        }
    }
    return true;
}

void QuestRequireDataResources::LoadXml(const engXmlNode& element) {
    // Names can only be turned into indices through the world's table, so without a world the list
    // stays as it is.
    if (!CurrentWorld) return;
    for (const std::string& name : ReadItems(element, "resources")) {
        const int index = CurrentWorld->FindResourceIndexByHash(HashStringBase<32>(name).hash);
        if (index >= 0) AddOnce(resources, index);
    }
}

// ---------------------------------------------------------------- dig_property

void QuestRequireDigProperty::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
    QuestRequireDataProps::LoadXml(element);
}

// Looks at the properties of the dug block and of its parent. The loop ends as soon as AddOne
// reports the goal reached.
bool QuestRequireDigProperty::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_DIG || arguments.empty()) return false;
    int index = -1;
    ArgumentInt(arguments, 0, index);
    const BlockType* type = BlockTypeOf(index);
    if (!type) return false;
    // Every matching property counts, so one block can add more than one.
    for (int id : props)
        if (id < PROPERTY_LIMIT && type->HasPropertyOrParent(id) && AddOne()) return true;
    return false;
}

void QuestRequireDigProperty::SaveState(engFile& stream) {
    // Both counts come before the list, and LoadState reads them in that order.
    WriteInt32(stream, currentCount);
    WriteInt32(stream, requiredCount);
    QuestRequireDataProps::SaveState(stream);
}

bool QuestRequireDigProperty::LoadState(engFile& stream) {
    return ReadInt32(stream, &currentCount) && ReadInt32(stream, &requiredCount) &&
           QuestRequireDataProps::LoadState(stream);
}

// ---------------------------------------------------------------- dig_tunnel

void DigTunnelSeries::Clear(size_t expected) {
    // The table size is a power of two, so that mask can replace a division, and at least twice
    // the expected number of cells. For 100 cells the size goes 16, 32, 64, 128 and stops at 256.
    size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    if (keys.size() != capacity) {
        keys.assign(capacity, 0);
        serials.assign(capacity, 0);
    } else {
        // Clearing the serials is enough: a serial of 0 marks an empty slot, and the key of such a
        // slot is not looked at.
        std::fill(serials.begin(), serials.end(), 0);
    }
    mask = capacity - 1;
    live = 0;
    nextSerial = 0;
    dropped = 0;
    neighbours.clear();
    head = 0;
    count = 0;
    parent.clear();
    groupSize.clear();
    // Index n holds the number of groups with n cells. Room for the expected sizes is made now;
    // CountSize extends it when a group grows larger.
    bySize.assign(expected + 2, 0);
    largest = 0;
}

// Returns the serial under which the cell was added, or -1. Slots are probed one after another
// from the key's own slot, and the first empty one ends the search. The table is kept at most half
// full, so there is an empty slot to stop at.
int32_t DigTunnelSeries::Find(uint64_t key) const {
    if (keys.empty()) return -1;
    for (size_t slot = Slot(key);; slot = (slot + 1) & mask) {
        if (serials[slot] == 0) return -1;
        if (keys[slot] == key) return serials[slot] - 1;
    }
}

void DigTunnelSeries::Insert(uint64_t key, int32_t serial) {
    // Grows before the table would be more than half full: with 16 slots the ninth cell doubles it
    // to 32.
    if ((live + 1) * 2 > keys.size()) {
        std::vector<uint64_t> oldKeys = std::move(keys);
        std::vector<int32_t> oldSerials = std::move(serials);
        keys.assign(oldKeys.size() < 8 ? 16 : oldKeys.size() * 2, 0);
        serials.assign(keys.size(), 0);
        mask = keys.size() - 1;
        live = 0;
        // Each entry must be placed anew, because its slot depends on the mask. The nested calls
        // do not grow the table again, since it has just been doubled.
        for (size_t i = 0; i < oldKeys.size(); ++i)
            if (oldSerials[i] != 0) Insert(oldKeys[i], oldSerials[i] - 1);
    }
    size_t slot = Slot(key);
    while (serials[slot] != 0) slot = (slot + 1) & mask;
    keys[slot] = key;
    // Stored one higher, because 0 stands for an empty slot and the first cell has serial 0.
    serials[slot] = serial + 1;
    ++live;
}

void DigTunnelSeries::Erase(uint64_t key) {
    if (keys.empty()) return;
    size_t slot = Slot(key);
    while (serials[slot] != 0 && keys[slot] != key) slot = (slot + 1) & mask;
    // A key that is not in the table changes nothing.
    if (serials[slot] == 0) return;
    // Later entries of the run move back into the gap, so that no lookup
    // stops short of them.
    size_t gap = slot;
    for (size_t next = (gap + 1) & mask; serials[next] != 0; next = (next + 1) & mask) {
        const size_t home = Slot(keys[next]);
        // True when the entry's own slot lies after the gap and not past the entry, counted around
        // the end of the table. With 16 slots, a gap at 14 and an entry at 1, own slots 15, 0 and
        // 1 let it stay, since its search does not cross the gap. An own slot of 13 makes it move
        // to 14, and its old place becomes the new gap.
        const bool between = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
        if (between) continue;
        keys[gap] = keys[next];
        serials[gap] = serials[next];
        gap = next;
    }
    serials[gap] = 0;
    --live;
}

// Turns a serial into an index in the cell list. The first cell is not dropped and stays at 0; the
// others leave in the order they came, so serials 1 to dropped are gone and give -1. After 10
// drops serial 15 is at index 5.
int32_t DigTunnelSeries::Position(int32_t serial) const {
    if (serial == 0) return 0;
    if (serial <= dropped) return -1;
    return serial - dropped;
}

// Turns a serial into an index in neighbours, parent and groupSize. Dropped cells leave their
// entries there until a compaction, so the live ones after the first begin behind head. With 10
// dropped and head at 10, serial 15 is at slot 15; after a compaction sets head to 0 it is at slot
// 5.
int32_t DigTunnelSeries::SlotOf(int32_t serial) const {
    const int32_t at = Position(serial);
    if (at <= 0) return at;
    return static_cast<int32_t>(head) + at;
}

// Finds the slot that stands for the whole group, and points each visited slot at its grandparent
// on the way. Later searches get shorter, but this means that even a lookup writes to parent.
int32_t DigTunnelSeries::Root(int32_t node) {
    int32_t* up = parent.data();
    while (up[node] != node) node = up[node] = up[up[node]];
    return node;
}

void DigTunnelSeries::Join(int32_t a, int32_t b) {
    a = Root(a);
    b = Root(b);
    // Two neighbours of a new cell may already belong to one group; adding their sizes again would
    // count its cells twice.
    if (a == b) return;
    int32_t* size = groupSize.data();
    // The smaller group is hung under the larger, which keeps the paths to the root short.
    if (size[a] < size[b]) std::swap(a, b);
    parent[static_cast<size_t>(b)] = a;
    // The tally moves from the two old sizes to their sum: joining groups of 3 and 2 takes one
    // from sizes 3 and 2 and adds one to size 5.
    CountSize(size[a], -1);
    CountSize(size[b], -1);
    size[a] += size[b];
    CountSize(size[a], 1);
    largest = std::max(largest, static_cast<int>(size[a]));
}

void DigTunnelSeries::CountSize(int32_t size, int32_t change) {
    // A group that has lost all its cells has size 0 and is not tallied.
    if (size <= 0) return;
    if (static_cast<size_t>(size) >= bySize.size()) bySize.resize(static_cast<size_t>(size) + 1, 0);
    bySize[static_cast<size_t>(size)] += change;
}

void DigTunnelSeries::Add(int32_t x, int32_t y) {
    // Slots and serials are handed out in the order of arrival. The caller must not add a cell
    // that is already present, and must append the same cell to its list, or indices and slots no
    // longer agree.
    const int32_t slot = static_cast<int32_t>(neighbours.size());
    const int32_t serial = nextSerial++;
    // Neighbours by wrapping arithmetic, as the list compares plain values.
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    const uint64_t around[4] = {Key(static_cast<int32_t>(ux - 1u), y), Key(static_cast<int32_t>(ux + 1u), y),
                                Key(x, static_cast<int32_t>(uy - 1u)), Key(x, static_cast<int32_t>(uy + 1u))};
    // Holds the serials of the neighbours present at this moment. A neighbour that comes later
    // records this cell instead, so each contact is stored once, with the later cell. Serials are
    // kept and not slots, because a compaction moves the slots.
    std::array<int32_t, 4> met{};
    for (int i = 0; i < 4; ++i) met[static_cast<size_t>(i)] = Find(around[i]);
    Insert(Key(x, y), serial);
    neighbours.push_back(met);
    parent.push_back(slot);
    groupSize.push_back(1);
    ++count;
    CountSize(1, 1);
    largest = std::max(largest, 1);
    // The cell begins as a group of one and may tie up to four groups together: between groups of
    // 4 and 2 it makes one of 7.
    for (int32_t other : met)
        if (other >= 0) Join(slot, SlotOf(other));
}

// Builds all groups again from the stored neighbours, without looking into the hash table. Every
// live cell must become its own root before the first Join, because a join may reach a cell that
// the second loop has not come to yet.
void DigTunnelSeries::Regroup() {
    std::fill(bySize.begin(), bySize.end(), 0);
    for (size_t p = 0; p < count; ++p) {
        const size_t slot = p == 0 ? 0 : head + p;
        parent[slot] = static_cast<int32_t>(slot);
        groupSize[slot] = 1;
    }
    CountSize(1, static_cast<int32_t>(count));
    largest = count > 0 ? 1 : 0;
    for (size_t p = 0; p < count; ++p) {
        const int32_t slot = static_cast<int32_t>(p == 0 ? 0 : head + p);
        // Every neighbour arrived earlier, so each edge is met once.
        for (int32_t other : neighbours[static_cast<size_t>(slot)]) {
            const int32_t at = other < 0 ? -1 : SlotOf(other);
            if (at >= 0) Join(slot, at);
        }
    }
}

void DigTunnelSeries::DropAfterFirst(const std::vector<std::pair<int32_t, int32_t>>& cells, size_t dropCount) {
    if (cells.empty() || count == 0) return;
    // At least the first cell remains. The list passed in must still contain the cells to be
    // dropped, so the caller shortens it only after this call.
    dropCount = std::min(dropCount, count - 1);
    // Only the groups that lose a cell can split, and a group whose lost
    // cells touch at most one kept cell cannot: any two pieces left would
    // each border the lost cells. Such a group only shrinks.
    losing.clear();
    lost.clear();
    split.clear();
    for (size_t p = 1; p <= dropCount; ++p) {
        // All dropped keys leave the table in this pass, so the lookups in the next one find kept
        // cells only. The groups themselves are still unchanged, which lets Root tell which group
        // lost how many cells.
        Erase(Key(cells[p].first, cells[p].second));
        const int32_t root = Root(static_cast<int32_t>(head + p));
        const auto at = std::find(losing.begin(), losing.end(), root);
        if (at == losing.end()) {
            losing.push_back(root);
            lost.push_back(1);
        } else {
            ++lost[static_cast<size_t>(at - losing.begin())];
        }
    }
    for (size_t g = 0; g < losing.size(); ++g) {
        // The serial of the one kept cell seen so far next to the lost cells. In a row of three
        // cells, losing the middle one meets both ends and marks a split; losing an end meets only
        // the middle one and does not.
        int32_t border = -1;
        bool splits = false;
        for (size_t p = 1; p <= dropCount && !splits; ++p) {
            // The dropped cells of all losing groups stand mixed in the list, so those of other
            // groups are passed over.
            if (Root(static_cast<int32_t>(head + p)) != losing[g]) continue;
            const uint32_t ux = static_cast<uint32_t>(cells[p].first), uy = static_cast<uint32_t>(cells[p].second);
            const uint64_t around[4] = {Key(static_cast<int32_t>(ux - 1u), cells[p].second),
                                        Key(static_cast<int32_t>(ux + 1u), cells[p].second),
                                        Key(cells[p].first, static_cast<int32_t>(uy - 1u)),
                                        Key(cells[p].first, static_cast<int32_t>(uy + 1u))};
            for (uint64_t key : around) {
                const int32_t kept = Find(key);
                if (kept < 0 || kept == border) continue;
                if (border >= 0) {
                    splits = true;
                    break;
                }
                border = kept;
            }
        }
        if (splits) {
            split.push_back(losing[g]);
        } else {
            // The group keeps its tree and only its size goes down. The root may be the slot of a
            // dropped cell; that slot stays in the arrays until a compaction, so it can still
            // stand for the group.
            int32_t& size = groupSize[static_cast<size_t>(losing[g])];
            CountSize(size, -1);
            size -= lost[g];
            CountSize(size, 1);
        }
    }
    // From here on Position and SlotOf give the new places. The loops above used head + p for the
    // dropped cells and had to run first.
    dropped += static_cast<int32_t>(dropCount);
    head += dropCount;
    count -= dropCount;
    // Entries of dropped cells are removed only now and then, so that a drop does not have to move
    // the arrays each time. Slot 0 stays and the dropped range behind it goes.
    if (head > 2 * QuestRequireDigTunnel::MAX_CELLS) {
        const auto from = static_cast<std::ptrdiff_t>(1), to = static_cast<std::ptrdiff_t>(1 + head);
        neighbours.erase(neighbours.begin() + from, neighbours.begin() + to);
        parent.resize(neighbours.size());
        groupSize.resize(neighbours.size());
        // Only head returns to 0. The count of dropped cells stays, since the serials in the table
        // and in neighbours keep their old numbers.
        head = 0;
        // The slot numbers in parent are void after the move, so all groups are made anew. This
        // also covers the groups marked as split, hence the return.
        Regroup();
        return;
    }
    if (!split.empty()) {
        // The groups that may have split are joined again from the
        // neighbours their kept cells met.
        for (int32_t root : split) CountSize(groupSize[static_cast<size_t>(root)], -1);
        members.clear();
        // The members are collected before any parent is changed, because Root still needs the old
        // trees to tell which cells belong to a split group.
        for (size_t p = 0; p < count; ++p) {
            const int32_t slot = static_cast<int32_t>(p == 0 ? 0 : head + p);
            if (std::find(split.begin(), split.end(), Root(slot)) != split.end()) members.push_back(slot);
        }
        for (int32_t slot : members) {
            parent[static_cast<size_t>(slot)] = slot;
            groupSize[static_cast<size_t>(slot)] = 1;
        }
        CountSize(1, static_cast<int32_t>(members.size()));
        for (int32_t slot : members)
            for (int32_t other : neighbours[static_cast<size_t>(slot)]) {
                // A neighbour that was dropped gives -1 and makes no join, which is what separates
                // the pieces.
                const int32_t at = other < 0 ? -1 : SlotOf(other);
                if (at >= 0) Join(slot, at);
            }
    }
    // Cells only left: the largest group can only have shrunk.
    while (largest > 0 && (static_cast<size_t>(largest) >= bySize.size() || bySize[static_cast<size_t>(largest)] == 0))
        --largest;
}

// Repeated cells are entered once, so Size can be smaller than the list. Indices and slots match
// only when the two are equal.
void DigTunnelSeries::Rebuild(const std::vector<std::pair<int32_t, int32_t>>& cells) {
    Clear(cells.size());
    for (const auto& cell : cells)
        if (!Contains(cell.first, cell.second)) Add(cell.first, cell.second);
}

// Measures the largest connected group by flooding outward from one cell after another, without
// the stored groups. Cells touch along their sides, not at corners. The search ends early with
// stopAt as soon as a group reaches that size, so the result does not exceed it for a positive
// stopAt.
int QuestRequireDigTunnel::LongestSeries(const std::vector<std::pair<int32_t, int32_t>>& cells, int stopAt) {
    if (cells.empty()) return 0;
    std::vector<std::pair<int32_t, int32_t>> left(cells);
    std::deque<std::pair<int32_t, int32_t>> queue;
    int best = 0;
    while (!left.empty()) {
        queue.push_back(left.back());
        left.pop_back();
        int count = 0;
        while (!queue.empty()) {
            const std::pair<int32_t, int32_t> cell = queue.front();
            queue.pop_front();
            if (++count >= stopAt) return stopAt;
            // The steps are made in unsigned arithmetic, where passing the end of the range wraps;
            // in signed arithmetic it would be undefined.
            const std::pair<int32_t, int32_t> around[4] = {
                {static_cast<int32_t>(static_cast<uint32_t>(cell.first) - 1u), cell.second},
                {static_cast<int32_t>(static_cast<uint32_t>(cell.first) + 1u), cell.second},
                {cell.first, static_cast<int32_t>(static_cast<uint32_t>(cell.second) - 1u)},
                {cell.first, static_cast<int32_t>(static_cast<uint32_t>(cell.second) + 1u)}};
            for (const auto& next : around) {
                auto found = std::find(left.begin(), left.end(), next);
                if (found == left.end()) continue;
                // Queued first, because the next statement overwrites the entry with the last one.
                // Filling the hole this way avoids shifting the rest, and the order of the
                // remaining cells does not matter. Removing a cell as it is queued keeps it from
                // being counted twice.
                queue.push_back(*found);
                *found = left.back();
                left.pop_back();
            }
        }
        best = std::max(best, count);
    }
    return best;
}

void QuestRequireDigTunnel::LoadXml(const engXmlNode& element) {
    QuestRequireDataBlocks::LoadXml(element);
    seriesLength = ReadCount(element, "series", seriesLength);
}

// Takes a dig of a listed block, adds its cell to the list and to the groups together, trims the
// list when it is too long, and compares the largest group with the wanted length. The cells need
// not be dug in order: a late cell can join two pieces.
bool QuestRequireDigTunnel::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_DIG || arguments.size() < 2) return false;
    int index = -1;
    ArgumentInt(arguments, 0, index);
    if (std::none_of(blocks.begin(), blocks.end(),
                     [index](const BlockType* type) { return type && type->index == index; }))
        return false;
    std::pair<int, int> cell(0, 0);
    ArgumentCell(arguments, 1, cell);
    // The list is public: a change made past this requirement starts the
    // groups over.
    if (series.Size() != cells.size()) series.Rebuild(cells);
    // A cell dug again adds nothing, but the count below is still worked out anew.
    if (!series.Contains(cell.first, cell.second)) {
        cells.emplace_back(cell.first, cell.second);
        series.Add(cell.first, cell.second);
    }
    if (cells.size() > MAX_CELLS) {
        // The first dug cell stays: the tunnel is measured from its start.
        const bool aligned = series.Size() == cells.size();
        if (aligned) series.DropAfterFirst(cells, 10);
        // Ten cells go at once, the oldest after the first, so the next trim is due only after ten
        // more new cells.
        cells.erase(cells.begin() + 1, cells.begin() + 11);
        if (!aligned) series.Rebuild(cells);
    }
    // Follows the largest group and is not a running total, so a trim can lower it. A group of 12
    // with a wanted length of 10 shows as 10.
    currentCount = cells.empty() ? 0 : std::min(series.Largest(), static_cast<int>(seriesLength));
    if (currentCount < seriesLength) return false;
    Messager::Instance()->AddMessage(-1, "QuestRequireDigTunnel executed", 4);
    return true;
}

void QuestRequireDigTunnel::SaveState(engFile& stream) {
    // Only the cells are written. The groups follow from them and are made again while loading.
    WriteInt32(stream, static_cast<int32_t>(cells.size()));
    for (const auto& cell : cells) {
        WriteInt32(stream, cell.first);
        WriteInt32(stream, cell.second);
    }
    WriteInt32(stream, seriesLength);
    WriteInt32(stream, currentCount);
    WriteInt32(stream, requiredCount);
    QuestRequireDataBlocks::SaveState(stream);
}

bool QuestRequireDigTunnel::LoadState(engFile& stream) {
    int32_t count = 0;
    // Each cell takes eight bytes, two int32 values.
    if (!ReadRecordCount(stream, &count, 8)) {
        LogRefused("dig_tunnel cells");
        return false;
    }
    // Brings the groups in line with whatever the list already holds, so that the test for repeats
    // below also covers those cells.
    series.Rebuild(cells);
    for (int32_t i = 0; i < count; ++i) {
        int32_t x = 0, y = 0;
        if (!ReadInt32(stream, &x) || !ReadInt32(stream, &y)) return false;
        // Both values have been read by now, so skipping a repeat does not shift the stream.
        if (series.Contains(x, y)) continue;
        cells.emplace_back(x, y);
        series.Add(x, y);
    }
    return ReadInt32(stream, &seriesLength) && ReadInt32(stream, &currentCount) && ReadInt32(stream, &requiredCount) &&
           QuestRequireDataBlocks::LoadState(stream);
}

// ---------------------------------------------------------------- build_block

void QuestRequireBuildBlock::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
    QuestRequireDataBlocks::LoadXml(element);
    QuestRequireDataProps::LoadXml(element);
    withChilds = ReadAttributeBool(element, "with_childs", false);
    inHouse = ReadAttributeBool(element, "in_house", false);
}

// Applies the house condition first, then tries the listed blocks, then the properties. A block
// that is listed and also has a listed property can add two, unless the first step already
// completes the goal.
bool QuestRequireBuildBlock::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_BUILD || arguments.size() < 2) return false;
    int index = -1;
    ArgumentInt(arguments, 0, index);
    if (inHouse) {
        std::pair<int, int> cell(0, 0);
        ArgumentCell(arguments, 1, cell);
        const vec2<int> at(cell.first, cell.second);
        const Houses* houses = CurrentWorld ? CurrentWorld->houses.Get() : nullptr;
        if (!houses) return false;
        // Inside means that the cell is among the cells of some house. Without the Houses object
        // the condition cannot be met and the event is refused.
        const bool inside = std::any_of(houses->houses.begin(), houses->houses.end(), [&at](const Ref<House>& house) {
            return house && std::find(house->cells.begin(), house->cells.end(), at) != house->cells.end();
        });
        if (!inside) return false;
    }
    const BlockType* placed = BlockTypeOf(index);
    if (!placed) return false;
    for (const BlockType* listed : blocks) {
        if (!listed) continue;
        bool match = listed->index == index;
        // Accepts a direct child of a listed block; children of children are not searched.
        if (!match && withChilds)
            match = std::any_of(listed->children.begin(), listed->children.end(),
                                [index](const BlockType* child) { return child && child->index == index; });
        if (!match) continue;
        if (AddOne()) return true;
        // One listed entry counts per build, even when the block matches several, for instance its
        // parent and itself.
        break;
    }
    const ResourceType* resource = placed->primaryResource;
    for (int id : props) {
        const bool own = id < PROPERTY_LIMIT && placed->properties.bits.Has(id);
        // Comfort may be noted on the block's primary resource instead of on the block, so this
        // one property is looked for in both places.
        const bool comfort = id == PROPERTY_COMFORT && resource && ResourceHas(*resource, PROPERTY_COMFORT);
        if (own || comfort) return AddOne();
    }
    return false;
}

void QuestRequireBuildBlock::SaveState(engFile& stream) {
    WriteInt32(stream, currentCount);
    WriteInt32(stream, requiredCount);
    QuestRequireDataBlocks::SaveState(stream);
    QuestRequireDataProps::SaveState(stream);
}

bool QuestRequireBuildBlock::LoadState(engFile& stream) {
    return ReadInt32(stream, &currentCount) && ReadInt32(stream, &requiredCount) &&
           QuestRequireDataBlocks::LoadState(stream) && QuestRequireDataProps::LoadState(stream);
}

bool QuestRequireBuildBlock::IsAvailable() const { return BlocksAvailable(blocks) || PropsAvailable(props); }

// ---------------------------------------------------------------- rodad (craft)

void QuestRequireRodad::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
    QuestRequireDataResources::LoadXml(element);
}

// Compares the index in the event with the listed resources and counts one for each event,
// whatever else the arguments say.
bool QuestRequireRodad::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_RODAD || arguments.empty()) return false;
    int index = -1;
    ArgumentInt(arguments, 0, index);
    for (int listed : resources)
        if (listed == index) return AddOne();
    return false;
}

void QuestRequireRodad::SaveState(engFile& stream) {
    WriteInt32(stream, currentCount);
    WriteInt32(stream, requiredCount);
    QuestRequireDataResources::SaveState(stream);
}

bool QuestRequireRodad::LoadState(engFile& stream) {
    return ReadInt32(stream, &currentCount) && ReadInt32(stream, &requiredCount) &&
           QuestRequireDataResources::LoadState(stream);
}

// ---------------------------------------------------------------- the kinds of two counts

namespace {

// Writes the current count before the required one. LoadCounts reads them in the same order, and
// the kinds that use the pair place it differently among their lists.
void SaveCounts(engFile& stream, const QuestRequire& require) {
    WriteInt32(stream, require.currentCount);
    WriteInt32(stream, require.requiredCount);
}

bool LoadCounts(engFile& stream, QuestRequire& require) {
    return ReadInt32(stream, &require.currentCount) && ReadInt32(stream, &require.requiredCount);
}

}  // namespace

void QuestRequireHouseActivate::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireHouseActivate::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)arguments;
    // One activation is enough: the count is set to 1 and the required count is not consulted.
    if (kind != QUEST_EVENT_HOUSE_ACTIVATE) return false;
    currentCount = 1;
    return true;
}
void QuestRequireHouseActivate::SaveState(engFile& stream) { SaveCounts(stream, *this); }
bool QuestRequireHouseActivate::LoadState(engFile& stream) { return LoadCounts(stream, *this); }

void QuestRequireFoodToTable::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
}
bool QuestRequireFoodToTable::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)arguments;
    // The kind is tested first, so AddOne does not run for other events.
    return kind == QUEST_EVENT_FOOD_TO_TABLE && AddOne();
}
void QuestRequireFoodToTable::SaveState(engFile& stream) { SaveCounts(stream, *this); }
bool QuestRequireFoodToTable::LoadState(engFile& stream) { return LoadCounts(stream, *this); }

void QuestRequireHouseArea::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "area", requiredCount);
}
bool QuestRequireHouseArea::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_HOUSE_AREA || arguments.empty()) return false;
    int area = 0;
    ArgumentInt(arguments, 0, area);
    // Keeps the largest area reported so far, so houses are not added together. With 25 required,
    // areas of 20 and 15 leave the count at 20, and one of 30 completes the goal with the count at
    // 30.
    currentCount = std::max(currentCount, static_cast<int32_t>(area));
    return currentCount >= requiredCount;
}
void QuestRequireHouseArea::SaveState(engFile& stream) { SaveCounts(stream, *this); }
bool QuestRequireHouseArea::LoadState(engFile& stream) { return LoadCounts(stream, *this); }

void QuestRequireDeep::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
}
bool QuestRequireDeep::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_DIG || arguments.size() < 2 || !CurrentWorld) return false;
    std::pair<int, int> cell(0, 0);
    ArgumentCell(arguments, 1, cell);
    // Depth is the row less the horizon row: row 130 with the horizon at 100 gives 30. The
    // subtraction runs in 64 bits and is clamped before narrowing, so extreme rows cannot
    // overflow.
    const int64_t depth = std::clamp<int64_t>(int64_t{cell.second} - CurrentWorld->horizonRow, INT32_MIN, INT32_MAX);
    // The deepest dig counts. A cell above the horizon has a negative depth and cannot lower the
    // count.
    currentCount = std::max(currentCount, static_cast<int32_t>(depth));
    if (currentCount < requiredCount) return false;
    currentCount = requiredCount;
    return true;
}
void QuestRequireDeep::SaveState(engFile& stream) { SaveCounts(stream, *this); }
bool QuestRequireDeep::LoadState(engFile& stream) { return LoadCounts(stream, *this); }

void QuestRequireShop::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
}
bool QuestRequireShop::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)arguments;
    // Each shop event counts as one; its arguments play no part.
    return kind == QUEST_EVENT_SHOP && AddOne();
}
void QuestRequireShop::SaveState(engFile& stream) { SaveCounts(stream, *this); }
bool QuestRequireShop::LoadState(engFile& stream) { return LoadCounts(stream, *this); }

void QuestRequireFindHiddenPlace::LoadXml(const engXmlNode& element) { (void)element; }
bool QuestRequireFindHiddenPlace::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    (void)arguments;
    // Once the place is found, an event of any kind reports the goal as met, so this test stands
    // before the check of the kind.
    if (currentCount >= 1) return true;
    if (kind != QUEST_EVENT_FIND_HIDDEN) return false;
    currentCount = 1;
    return true;
}
void QuestRequireFindHiddenPlace::SaveState(engFile& stream) { SaveCounts(stream, *this); }
bool QuestRequireFindHiddenPlace::LoadState(engFile& stream) { return LoadCounts(stream, *this); }

// ---------------------------------------------------------------- put_to_char_inv

void QuestRequireCharItemClass::LoadXml(const engXmlNode& element) {
    std::string text;
    if (element.GetAttribute("class", text)) {
        // Case-sensitive, unlike the other lists.
        static const char* const words[] = {"helmet", "boots", "cloth", "tool1", "tool2", "weapon"};
        std::vector<std::string> parts;
        SplitString(text, ',', parts, 0, false);
        for (std::string word : parts) {
            const size_t first = word.find_first_not_of(' ');
            // An item that is empty or only spaces is skipped; it has no first character to cut
            // from.
            if (first == std::string::npos) continue;
            word = word.substr(first, word.find_last_not_of(' ') - first + 1);
            int itemClass = SLOT_NONE;
            // The position in words is the class number, later compared with the resource's
            // equipSlot: "boots" gives 1 and "weapon" gives 5. Changing the order would change
            // what the quests ask for.
            for (int i = 0; i < 6; ++i)
                if (word == words[i]) itemClass = i;
            AddOnce(itemClasses, itemClass);
        }
    }
    QuestRequireDataProps::LoadXml(element);
    QuestRequireDataResources::LoadXml(element);
}

bool QuestRequireCharItemClass::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_PUT_TO_CHAR_INV || arguments.empty()) return false;
    int index = -1;
    ArgumentInt(arguments, 0, index);
    const ResourceType* resource = GetResourceById(index);
    if (!resource) return false;
    // One of the three lists is enough: the slot, the resource itself or a property. An empty list
    // matches nothing, so it does not stand in the way of the others.
    const bool matches =
        std::find(itemClasses.begin(), itemClasses.end(), resource->equipSlot) != itemClasses.end() ||
        std::find(resources.begin(), resources.end(), index) != resources.end() ||
        std::any_of(props.begin(), props.end(), [resource](int id) { return ResourceHas(*resource, id); });
    if (!matches) return false;
    currentCount = 1;
    return true;
}

void QuestRequireCharItemClass::SaveState(engFile& stream) {
    SaveCounts(stream, *this);
    QuestRequireDataResources::SaveState(stream);
    QuestRequireDataProps::SaveState(stream);
    // The item classes come last, after resources and properties; LoadState depends on this order.
    WriteIntList(stream, itemClasses);
}

bool QuestRequireCharItemClass::LoadState(engFile& stream) {
    return LoadCounts(stream, *this) && QuestRequireDataResources::LoadState(stream) &&
           QuestRequireDataProps::LoadState(stream) && ReadIntList(stream, itemClasses, "item classes");
}

bool QuestRequireCharItemClass::IsAvailable() const { return ResourcesAvailable(resources) || PropsAvailable(props); }

// ---------------------------------------------------------------- kill

void QuestRequireKill::LoadXml(const engXmlNode& element) {
    for (const std::string& word : ReadItems(element, "creatures"))
        AddOnce(creatureKinds, static_cast<int>(CreatureKindByName(word)));
    requiredCount = ReadCount(element, "count", requiredCount);
}

// The event carries the kind bits of the dead creature. The first mask that fits counts the kill
// and ends the loop, so a creature that fits two masks still adds one.
bool QuestRequireKill::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_KILL || arguments.empty()) return false;
    int dead = 0;
    ArgumentInt(arguments, 0, dead);
    for (int mask : creatureKinds) {
        // A mask with species bits names one kind; class bits alone name any
        // kind of those classes.
        const bool exact = (mask & ~KIND_CLASS_BITS) != 0;
        // An exact mask must equal the dead kind in full. A mask of class bits alone needs only
        // one bit in common, so a mask with two classes accepts a creature of either.
        if (exact ? mask == dead : (mask & dead) != 0) return AddOne();
    }
    return false;
}

void QuestRequireKill::SaveState(engFile& stream) {
    // Here the list stands before the counts, in both save formats.
    WriteIntList(stream, creatureKinds);
    SaveCounts(stream, *this);
}

bool QuestRequireKill::LoadState(engFile& stream) {
    if (SaveVersion >= KILL_MASK_VERSION) {
        if (!ReadIntList(stream, creatureKinds, "creature kinds")) return false;
    } else {
        // Older saves hold creature ids of an earlier numbering.
        std::vector<int> stored;
        // Read into a separate list, so that old ids do not mix with masks. The two known ids are
        // translated and the others are dropped, while the counts that follow are read as usual.
        if (!ReadIntList(stream, stored, "creature kinds")) return false;
        for (int id : stored) {
            if (id == OLD_SKELETON_ID) AddOnce(creatureKinds, static_cast<int>(SKELETON_KIND));
            if (id == OLD_ANIMAL_ID) AddOnce(creatureKinds, static_cast<int>(KIND_ANIMAL));
        }
    }
    return LoadCounts(stream, *this);
}

// ---------------------------------------------------------------- cast_spell

void QuestRequireCastSpell::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
    QuestRequireDataProps::LoadXml(element);
}

bool QuestRequireCastSpell::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_CAST_SPELL || arguments.empty()) return false;
    int spell = 0;
    ArgumentInt(arguments, 0, spell);
    // The property list holds spell ids here. ANY_SPELL fits each cast, and the first fit returns,
    // so one cast adds one even if both ANY_SPELL and the spell are listed.
    for (int id : props)
        if (id == ANY_SPELL || id == spell) return AddOne();
    return false;
}

void QuestRequireCastSpell::SaveState(engFile& stream) {
    SaveCounts(stream, *this);
    QuestRequireDataProps::SaveState(stream);
}

bool QuestRequireCastSpell::LoadState(engFile& stream) {
    return LoadCounts(stream, *this) && QuestRequireDataProps::LoadState(stream);
}

bool QuestRequireCastSpell::IsAvailable() const {
    // Asked first, because ANY_SPELL is a wildcard and not a property that some resource could
    // have.
    if (std::find(props.begin(), props.end(), ANY_SPELL) != props.end()) return true;
    return PropsAvailable(props);
}

// ---------------------------------------------------------------- dig_res, collect

void QuestRequireDigResource::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
    QuestRequireDataProps::LoadXml(element);
    QuestRequireDataResources::LoadXml(element);
}

bool QuestRequireDigResource::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    // Differs from QuestRequireCollectRes only in the event it listens to; both leave the counting
    // to CountResourceEvent.
    return kind == QUEST_EVENT_DIG_RES && CountResourceEvent(*this, resources, props, arguments);
}

void QuestRequireDigResource::SaveState(engFile& stream) {
    SaveCounts(stream, *this);
    // Resources are written before properties, although LoadXml reads them the other way round.
    // Only the order in LoadState has to match this one.
    QuestRequireDataResources::SaveState(stream);
    QuestRequireDataProps::SaveState(stream);
}

bool QuestRequireDigResource::LoadState(engFile& stream) {
    return LoadCounts(stream, *this) && QuestRequireDataResources::LoadState(stream) &&
           QuestRequireDataProps::LoadState(stream);
}

void QuestRequireCollectRes::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
    QuestRequireDataProps::LoadXml(element);
    QuestRequireDataResources::LoadXml(element);
}

bool QuestRequireCollectRes::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    // The test of the kind comes first, so a dig event does not also advance a collect goal.
    return kind == QUEST_EVENT_COLLECT && CountResourceEvent(*this, resources, props, arguments);
}

void QuestRequireCollectRes::SaveState(engFile& stream) {
    SaveCounts(stream, *this);
    QuestRequireDataResources::SaveState(stream);
    QuestRequireDataProps::SaveState(stream);
}

bool QuestRequireCollectRes::LoadState(engFile& stream) {
    return LoadCounts(stream, *this) && QuestRequireDataResources::LoadState(stream) &&
           QuestRequireDataProps::LoadState(stream);
}

// ---------------------------------------------------------------- use_device

void QuestRequireUseDevice::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
    // A missing attribute is looked up as an empty name. The result is one id, not a list, so a
    // requirement asks for a single kind of device.
    device = PropertyIdByName(HashStringBase<32>(ReadAttributeString(element, "device", "")));
}

bool QuestRequireUseDevice::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_USE_DEVICE || arguments.empty()) return false;
    int used = 0;
    ArgumentInt(arguments, 0, used);
    // The id in the event must equal the stored one; only then does AddOne run.
    return used == device && AddOne();
}

void QuestRequireUseDevice::SaveState(engFile& stream) {
    // The device id stands before the counts, and LoadState reads it first.
    WriteInt32(stream, device);
    SaveCounts(stream, *this);
}

bool QuestRequireUseDevice::LoadState(engFile& stream) {
    return ReadInt32(stream, &device) && LoadCounts(stream, *this);
}

// The single id is passed as a list of one, so the device follows the same recipe rule as the
// other properties.
bool QuestRequireUseDevice::IsAvailable() const { return PropsAvailable({device}); }

// ---------------------------------------------------------------- technology

void QuestRequireTechnology::LoadXml(const engXmlNode& element) {
    requiredCount = ReadCount(element, "count", requiredCount);
}

bool QuestRequireTechnology::OnEvent(int kind, const std::vector<TaggedValue>& arguments) {
    if (kind != QUEST_EVENT_TECHNOLOGY || arguments.empty()) return false;
    // The event packs the technology index and the tier into one pair, which is why a cell reader
    // is used. Both must equal the stored numbers.
    std::pair<int, int> pair(-1, -1);
    if (!ArgumentCell(arguments, 0, pair) || pair.first != techIndex || pair.second != tier) return false;
    Reciper* book = Reciper::PeekInstance();
    const TechNode* node = book ? book->GetTechNode(techIndex, tier) : nullptr;
    // The event alone is not enough: the node must exist in the recipe book and have at least the
    // researched state. The counts are not touched here.
    return node && node->state >= TECH_RESEARCHED;
}

void QuestRequireTechnology::SaveState(engFile& stream) {
    // Index and tier are all that is saved, since progress is read from the recipe book and not
    // from the counts.
    WriteInt32(stream, techIndex);
    WriteInt32(stream, tier);
}

bool QuestRequireTechnology::LoadState(engFile& stream) {
    return ReadInt32(stream, &techIndex) && ReadInt32(stream, &tier);
}

// ---------------------------------------------------------------- the factory

QuestRequire* QuestInstance::CreateRequire(uint32_t typeId) {
    // Turns the type id that WriteTypeId puts into a save back into an object of the right class.
    // The object is fresh, with its lists still to be loaded, and the caller receives a plain
    // pointer from new. A new requirement class needs a line here, or its id ends in the null at
    // the bottom.
    if (typeId == QuestRequireDigProperty::TypeId()) return new QuestRequireDigProperty();
    if (typeId == QuestRequireDigTunnel::TypeId()) return new QuestRequireDigTunnel();
    if (typeId == QuestRequireBuildBlock::TypeId()) return new QuestRequireBuildBlock();
    if (typeId == QuestRequireRodad::TypeId()) return new QuestRequireRodad();
    if (typeId == QuestRequireHouseActivate::TypeId()) return new QuestRequireHouseActivate();
    if (typeId == QuestRequireFoodToTable::TypeId()) return new QuestRequireFoodToTable();
    if (typeId == QuestRequireCharItemClass::TypeId()) return new QuestRequireCharItemClass();
    if (typeId == QuestRequireKill::TypeId()) return new QuestRequireKill();
    if (typeId == QuestRequireHouseArea::TypeId()) return new QuestRequireHouseArea();
    if (typeId == QuestRequireDeep::TypeId()) return new QuestRequireDeep();
    if (typeId == QuestRequireCastSpell::TypeId()) return new QuestRequireCastSpell();
    if (typeId == QuestRequireShop::TypeId()) return new QuestRequireShop();
    if (typeId == QuestRequireDigResource::TypeId()) return new QuestRequireDigResource();
    if (typeId == QuestRequireUseDevice::TypeId()) return new QuestRequireUseDevice();
    if (typeId == QuestRequireCollectRes::TypeId()) return new QuestRequireCollectRes();
    if (typeId == QuestRequireFindHiddenPlace::TypeId()) return new QuestRequireFindHiddenPlace();
    if (typeId == QuestRequireTechnology::TypeId()) return new QuestRequireTechnology();
    // An id of no known class gives null, which the caller has to test before loading into the
    // result.
    return nullptr;
}
