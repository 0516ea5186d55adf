// The task board's section of a saved game: the orders, the roster with each
// dwarf's own record, the craft requests and the board's counters, then the
// creature registry's section. Resources and block types go by name so that a
// save survives reordered tables; dwarves and world objects by list index.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ListIndex.h"
#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// The fewest bytes each record can take, so that a count the rest of the
// stream cannot hold is refused before anything is made for it.
constexpr int kMinOrderBytes = 4 + 4 + 4 * 2 + 4 + 4 + 1 + 1 + 4 + 1 + 4 + 4;
// A dwarf takes at least eight bytes, so a count of 1000 is refused when fewer than 8000 bytes are
// left.
constexpr int kMinDwarfBytes = 4 + 4;
// Station property, product, work time and id at four bytes each; every request has this one size.
constexpr int kRequestBytes = 16;
constexpr const char* kReader = "AIManager::Load()";
// Arrivals and deaths count these up for as long as the colony lives.
constexpr int32_t kMaxCounter = 1000000000;
constexpr int32_t kMaxArrivals = 100000;

// Logs the reason and gives false, so that Load can leave with a single return statement.
bool Refuse(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "AIManager::Load() " + why));
    return false;
}

// An order without a resource holds an index outside the table, such as -1. It is written as an
// empty name, which ResourceByName turns back into -1, so "none" survives the round trip.
std::string ResourceNameOf(const World* world, int index) {
    if (!world || index < 0 || static_cast<size_t>(index) >= world->resources.size()) return std::string();
    return world->ResourceName(index);
}

std::string BlockTypeNameOf(const World* world, int index) {
    if (!world || index < 0 || static_cast<size_t>(index) >= world->blockTypes.size()) return std::string();
    return world->BlockTypeName(index);
}

// An empty or unknown name gives -1.
int ResourceByName(const World* world, const std::string& name) {
    if (!world || name.empty()) return -1;
    // The key holds at most 31 characters of the name: one of 40 characters is looked up by its
    // first 31.
    return world->FindResourceIndex(HashStringBase<32>(name.substr(0, 31)));
}

int BlockTypeByName(const World* world, const std::string& name) {
    if (!world || name.empty()) return -1;
    return world->FindBlockTypeIndex(HashStringBase<32>(name.substr(0, 31)));
}

// A record is written by the dwarf's own save, whichever base declares it.
void SaveDwarf(Worker& w, engFile& stream) { static_cast<AI&>(w).Save(stream); }
bool LoadDwarf(Worker& w, engFile& stream) { return static_cast<AI&>(w).Load(stream); }

// A dead dwarf whose soulPhase is not zero is not gone: Load keeps him on the roster and makes
// sure the respawn timer runs for him.
bool IsGone(Worker& w) { return (w.state == AIAction::Dead || w.dead != 0) && w.soulPhase == 0; }

}  // namespace

// Writes the newest layout only, field by field in the order Load reads it, with no tags between
// the fields. A field added here needs its read at the same place in Load, behind a SaveVersion
// check, or every later field of an older save is read from the wrong bytes.
void AIManager::Save(engFile& stream) const {
    WriteInt32(stream, orders.Size());
    for (const Ref<CharTask>& order : orders) {
        WriteString(stream, ResourceNameOf(world, order->param1));
        WriteString(stream, BlockTypeNameOf(world, order->param2));
        WriteInt32(stream, order->cell.x);
        WriteInt32(stream, order->cell.y);
        WriteInt32(stream, order->layer);
        WriteFloat(stream, order->timer);
        WriteUInt8(stream, order->active);
        WriteUInt8(stream, order->reserved);
        WriteInt32(stream, order->kind);
        WriteUInt8(stream, order->keepWhenSuspended);
        // The position counts in the roster as it is written further down. Load takes a negative
        // index as an order without a holder.
        WriteInt32(stream, IndexOfRef(workers, order->worker));
        // Load looks this index up in world->objects, so the objects must be back in the same
        // order before this section is read.
        WriteInt32(stream, world ? IndexOfRef(world->objects, order->object) : -1);
        WriteInt32(stream, order->requestId);
        WriteInt32(stream, order->stationProperty);
    }

    WriteInt32(stream, populationRecord);
    WriteInt32(stream, workers.Size());
    for (const Ref<Worker>& w : workers) {
        // Load hands this string to CreateWorker as the type, and only the dwarf made from it can
        // read the record that follows, so it has to come first.
        WriteString(stream, w->name.text);
        SaveDwarf(*w, stream);
    }
    WriteUInt8(stream, flagA);
    WriteInt32(stream, pair.x);
    WriteInt32(stream, pair.y);
    // The selection is the player's of this session only.
    WriteInt32(stream, -1);
    WriteInt32(stream, valueC);
    WriteInt32(stream, newWorkerCount);

    WriteInt32(stream, static_cast<int32_t>(rodadRequests.size()));
    for (const RodadRequest& request : rodadRequests) {
        WriteInt32(stream, request.stationProperty);
        const ResourceType* product = world ? world->GetResource(request.product) : nullptr;
        // Requests name their product by hash instead of by text. Load reads the same 32 bits as a
        // signed number and casts them back before the lookup.
        WriteUInt32(stream, product ? product->name.hash : 0u);
        WriteFloat(stream, request.workTime);
        WriteInt32(stream, request.id);
    }
    WriteFloat(stream, respawnTimer);
    WriteInt32(stream, nextWorkerSerial);
    WriteInt32(stream, deathCounter);

    MonstersManager::Instance()->Save(stream);
}

bool AIManager::Load(engFile& stream) {
    orders.clear();
    candidates.clear();
    handedOut.clear();
    // These two lists keep the saved numbering for sections that refer to dwarves and orders by
    // index; orders and workers lose entries during the load and cannot serve for that.
    loadedRoster.clear();
    loadedOrders.clear();

    int32_t count = 0;
    // The minimum is 39 bytes an order, without the two last fields that older saves lack: 100
    // orders need at least 3900 bytes.
    if (!ReadRecordCount(stream, &count, kMinOrderBytes)) return Refuse("order count does not fit the file");
    for (int32_t i = 0; i < count; ++i) {
        std::string resourceName;
        std::string typeName;
        if (!ReadString(stream, resourceName) || !ReadString(stream, typeName))
            return Refuse("short or refused name of an order");
        // The cell and kind given here are placeholders that the reads below overwrite.
        Ref<CharTask> order(new CharTask(0, 0, CharTaskKind::Dig));
        order->param1 = ResourceByName(world, resourceName);
        order->param2 = BlockTypeByName(world, typeName);
        int32_t objectIndex = -1;
        // The holder stays a bare index for now, because the roster comes later in the stream; it
        // becomes a dwarf once all records are read.
        if (!ReadInt32(stream, &order->cell.x) || !ReadInt32(stream, &order->cell.y) ||
            !ReadInt32(stream, &order->layer) || !ReadFloat(stream, &order->timer) ||
            !ReadUInt8(stream, &order->active) || !ReadUInt8(stream, &order->reserved) ||
            !ReadInt32(stream, &order->kind) || !ReadUInt8(stream, &order->keepWhenSuspended) ||
            !ReadInt32(stream, &order->savedWorkerIndex) || !ReadInt32(stream, &objectIndex))
            return Refuse("short order");
        // A save of version 150 has the request id but no station property, which then keeps the
        // value the new order started with.
        if (SaveVersion >= 115 && !ReadInt32(stream, &order->requestId)) return Refuse("short order request");
        if (SaveVersion >= 169 && !ReadInt32(stream, &order->stationProperty)) return Refuse("short order station");
        // Every order stands on a cell of the grid: its index is found from the row.
        if (world && !world->IsInGrid(order->cell.x, order->cell.y))
            return Refuse("order " + std::to_string(i) + " names the cell (" + std::to_string(order->cell.x) + ", " +
                          std::to_string(order->cell.y) + ") outside the grid");
        // Every order read takes a slot, empty until the order is accepted. If the second of three
        // is dropped, orders holds two but loadedOrders still holds three, and saved index 2 still
        // finds the third.
        loadedOrders.emplace_back();
        if (world && objectIndex >= 0 && static_cast<size_t>(objectIndex) < world->objects.size())
            order->object = world->objects[static_cast<size_t>(objectIndex)].Get();
        // A lamp relit since has no light order to keep; shearing and
        // freeing are planned afresh.
        if (order->kind == CharTaskKind::Light && !(world && world->IsInGrid(order->cell.x, order->cell.y) &&
                                                    world->TestCellFlag(order->cell.x, order->cell.y, CELL_OPEN)))
            continue;
        // Skipping comes after the whole record has been read, so the stream already stands at the
        // next order.
        if (order->kind == CharTaskKind::Shear || order->kind == CharTaskKind::Free) continue;
        loadedOrders.back() = order;
        orders.push_back(order);
    }

    if (!ReadInt32(stream, &populationRecord)) return Refuse("short population record");
    if (!ReadRecordCount(stream, &count, kMinDwarfBytes)) return Refuse("dwarf count does not fit the file");
    for (int32_t i = 0; i < count; ++i) {
        std::string typeName;
        if (!ReadString(stream, typeName)) return Refuse("short or refused dwarf type");
        // The new dwarf's starting outfit is replaced by the saved one at
        // once; it must not mark the items it happened to pick as seen or
        // gained, which the World section has just restored.
        std::vector<std::pair<bool, bool>> marks;
        if (world)
            for (const ResourceType& resource : world->resources)
                marks.emplace_back(resource.unseen, resource.neverGained);
        Worker* w = CreateWorker(typeName, vec2<int>(0, 0));
        if (world)
            for (size_t r = 0; r < marks.size() && r < world->resources.size(); ++r)
                std::tie(world->resources[r].unseen, world->resources[r].neverGained) = marks[r];
        // A record carries no length, so an unknown dwarf cannot be stepped over: the rest of the
        // stream would be misread, and the whole load fails.
        if (!w) return Refuse("no dwarf of the type \"" + typeName + "\"");
        loadedRoster.push_back(Ref<Worker>(w));
        if (!LoadDwarf(*w, stream)) return Refuse("dwarf record " + std::to_string(i) + " is broken");
    }
    // Holders name the roster as it was saved: resolved before the dead
    // leave it, which would shift the indices after them.
    for (const Ref<CharTask>& order : orders) order->worker = WorkerBySavedIndex(order->savedWorkerIndex);
    // A gone dwarf's orders are freed before he leaves the roster, so that none of them still
    // names him as its holder and another dwarf can take it.
    for (Ref<Worker>& w : loadedRoster) {
        if (!IsGone(*w)) continue;
        for (const Ref<CharTask>& order : orders)
            if (order->worker == w.Get()) order->worker = nullptr;
        workers.Remove(w);
        // Only the slot is emptied. With the second of three dwarves gone, saved index 2 still
        // means the third.
        w.Reset();
    }

    int32_t selected = -1;
    // Save writes -1 for the selection, but the field still has to be read to reach the counters
    // after it.
    if (!ReadUInt8(stream, &flagA) || !ReadInt32(stream, &pair.x) || !ReadInt32(stream, &pair.y) ||
        !ReadInt32(stream, &selected) || !ReadInt32(stream, &valueC) || !ReadInt32(stream, &newWorkerCount))
        return Refuse("short counters");
    if (!SavedInRange(kReader, "population record", populationRecord, 0, kMaxCounter) ||
        !SavedInRange(kReader, "dwarves on their way", newWorkerCount, 0, kMaxArrivals))
        return false;
    // Looked up after the gone dwarves were taken out, so an index that named one of them selects
    // nobody.
    selectedWorker = WorkerBySavedIndex(selected);

    // Cleared ahead of the version check, so that a save from before version 87 leaves no requests
    // of an earlier game.
    rodadRequests.clear();
    if (SaveVersion >= 87) {
        if (!ReadRecordCount(stream, &count, kRequestBytes)) return Refuse("craft request count does not fit the file");
        rodadRequests.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            RodadRequest request;
            int32_t product = -1;
            if (!ReadInt32(stream, &request.stationProperty) || !ReadInt32(stream, &product) ||
                !ReadFloat(stream, &request.workTime) || !ReadInt32(stream, &request.id))
                return Refuse("short craft request");
            // From version 139 on the number is a name hash; before that it is a plain index into
            // the resources, which is only good inside the table. Both end as an index, or -1 when
            // nothing matches.
            if (SaveVersion >= 139)
                request.product = world ? world->FindResourceIndexByHash(static_cast<uint32_t>(product)) : -1;
            else
                request.product =
                    world && product >= 0 && static_cast<size_t>(product) < world->resources.size() ? product : -1;
            // A product the data no longer has cannot be crafted.
            if (request.product < 0) continue;
            rodadRequests.push_back(request);
        }
    }

    if (SaveVersion >= 112) {
        if (!ReadFloat(stream, &respawnTimer)) return Refuse("short respawn timer");
        // A dwarf waiting to return with a timer already at zero or below gets a full waiting time
        // from the config. One such dwarf is enough, so the search stops at the first.
        if (respawnTimer <= 0.0f)
            for (const Ref<Worker>& w : workers)
                if (w && w->soulPhase != 0) {
                    respawnTimer = Config::Instance()->respawnworkertimefreq;
                    break;
                }
    }
    if (SaveVersion >= 267 && (!ReadInt32(stream, &nextWorkerSerial) || !ReadInt32(stream, &deathCounter)))
        return Refuse("short dwarf counters");
    // Checked for every version: with a save older than 267 it is the values the board already had
    // that are tested.
    if (!SavedInRange(kReader, "next dwarf number", nextWorkerSerial, 0, kMaxCounter) ||
        !SavedInRange(kReader, "death counter", deathCounter, 0, kMaxCounter))
        return false;

    MonstersManager* monsters = MonstersManager::Instance();
    if (!monsters->Load(stream)) return false;
    // The saved fish can only be found among the creatures just loaded, so this has to follow the
    // registry's section. The emptied slots of gone dwarves are passed over.
    for (const Ref<Worker>& w : loadedRoster)
        if (w) w->ResolveSavedFish(monsters->creatures);
    return true;
}

// While the loaded roster is held, the index counts the dwarves as saved and a gone one gives
// null. After ForgetLoadedRoster, or when no dwarf was saved, it counts the live workers instead.
Worker* AIManager::WorkerBySavedIndex(int32_t index) const {
    if (!loadedRoster.empty()) {
        if (index < 0 || static_cast<size_t>(index) >= loadedRoster.size()) return nullptr;
        return loadedRoster[static_cast<size_t>(index)].Get();
    }
    if (index < 0 || index >= workers.Size()) return nullptr;
    return workers[index].Get();
}

// Works as WorkerBySavedIndex does: an order dropped during the load gives null, not its
// neighbour.
CharTask* AIManager::OrderBySavedIndex(int32_t index) const {
    if (!loadedOrders.empty()) {
        if (index < 0 || static_cast<size_t>(index) >= loadedOrders.size()) return nullptr;
        return loadedOrders[static_cast<size_t>(index)].Get();
    }
    if (index < 0 || index >= orders.Size()) return nullptr;
    return orders[index].Get();
}

// To be called once no saved index is left to resolve, since from then on the same index may name
// a different dwarf or order. It also releases the references the two lists hold.
void AIManager::ForgetLoadedRoster() {
    loadedRoster.clear();
    loadedOrders.clear();
}
