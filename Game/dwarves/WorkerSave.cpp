// The dwarf's save record. Resources are stored by name (or name hash) so a
// save survives a reordered resource table; orders and world objects by
// their index in lists that are restored before the dwarves. Older files are
// read by their SaveVersion.
#include <cstdint>
#include <string>
#include <vector>

#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/ListIndex.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

// Must match the size of the equipment array. Save writes this number and then one name per
// element, so a difference would shift whatever follows in the record.
constexpr int kEquipmentSlots = 7;
// A text is at least its length field.
constexpr int kMinTextBytes = 4;
constexpr const char* kShort = "the record is short";

// Logs the reason and returns false, so a failing read can be written as one return statement.
bool Refuse(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Worker::Load() " + why));
    return false;
}

// A count the bytes left cannot hold is refused before anything is
// allocated for it.
bool ReadListCount(engFile& stream, int recordBytes, const char* what, int32_t& count) {
    // recordBytes is the least an element can take in the file. With 40 bytes left and 4 per
    // element, a count above 10 cannot be true.
    count = 0;
    if (ReadRecordCount(stream, &count, recordBytes)) return true;
    return Refuse(std::string(what) + " count out of range");
}

void WriteCell(engFile& stream, const vec2<int>& c) {
    WriteInt32(stream, c.x);
    WriteInt32(stream, c.y);
}

bool ReadCell(engFile& stream, vec2<int>& c) { return ReadInt32(stream, &c.x) && ReadInt32(stream, &c.y); }

// Packs the colour as one word, with full alpha on top, then red, green and blue. For example (18,
// 52, 86) becomes 0xFF123456. The masks keep an oversized component from spilling into its
// neighbour.
void WriteColor(engFile& stream, const TBaseColor3<int>& c) {
    WriteUInt32(stream, 0xFF000000u | ((static_cast<uint32_t>(c.r) & 0xFF) << 16) |
                            ((static_cast<uint32_t>(c.g) & 0xFF) << 8) | (static_cast<uint32_t>(c.b) & 0xFF));
}

// Any non-zero byte counts as true. When the read fails, out keeps its value.
bool ReadBool(engFile& stream, bool& out) {
    uint8_t value = out ? 1 : 0;
    if (!ReadUInt8(stream, &value)) return false;
    out = value != 0;
    return true;
}

std::string NameOf(const World* world, int resource) { return world ? world->ResourceName(resource) : std::string(); }

// Gives -1 without a world, so an index of 0 or more also proves that the world is there. Load
// relies on this for the equipment.
int IndexOf(const World* world, const std::string& name) {
    return world ? world->FindResourceIndex(HashStringBase<32>(name)) : -1;
}

void WriteNames(engFile& stream, const World* world, const std::vector<int32_t>& list) {
    WriteInt32(stream, static_cast<int32_t>(list.size()));
    for (int32_t resource : list) WriteString(stream, NameOf(world, resource));
}

// Names that match no resource keep their place as -1.
bool ReadNames(engFile& stream, const World* world, const char* what, std::vector<int32_t>& list) {
    int32_t count = 0;
    if (!ReadListCount(stream, kMinTextBytes, what, count)) return false;
    // Cleared only after the count is accepted. A name refused later leaves the list partly
    // filled, and the caller then gives up the load.
    list.clear();
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!ReadString(stream, name)) return Refuse(std::string("short or refused name in the ") + what);
        list.push_back(IndexOf(world, name));
    }
    return true;
}

// The element at the index, null outside the list.
template <class List>
auto At(const List& list, int32_t index) -> decltype(list[0].Get()) {
    // The -1 that Save writes for a missing object ends here and reads back as null. The sign is
    // tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].Get();
}

}  // namespace

// Second half of loading a fish from an old file: Load can only keep the index, and this turns it
// into a creature once the list is there. The index is cleared first, so a second call does
// nothing. A creature that is not a fish is ignored.
void Worker::ResolveSavedFish(const std::vector<Ref<Creature>>& creatures) {
    if (savedFishIndex < 0) return;
    Creature* creature = At(creatures, savedFishIndex);
    savedFishIndex = -1;
    if (creature && (creature->GetKind() & KIND_FISH) != 0) fish = creature;
}

// The record has no field names or tags, so its meaning lies in the order alone. Load must read
// the same fields in the same order and with the same widths. A new field needs a SaveVersion test
// there, or older files would be read out of step.
void Worker::Save(engFile& stream) {
    // This record does not hold the fish, so a wait without one is turned into Stopped before
    // anything is written. It changes the live dwarf as well as the saved one.
    if (state == AIAction::FishingWait && !fish) SetState(AIAction::Stopped);

    WriteNames(stream, world, carried);
    WriteNames(stream, world, fetchList);
    WriteInt32(stream, static_cast<int32_t>(ammunition.size()));
    for (int32_t resource : ammunition) {
        const ResourceType* type = world ? world->GetResource(resource) : nullptr;
        // Ammunition is stored as bare name hashes, unlike the other lists, which store texts. A
        // resource without a type is written as 0.
        WriteUInt32(stream, type ? type->name.hash : 0u);
    }
    WriteInt32(stream, kEquipmentSlots);
    for (int32_t resource : equipment) WriteString(stream, NameOf(world, resource));
    WriteFloat(stream, workTimer);

    const AIManager* board = AIManager::PeekInstance();
    // The index in the board's order list, or -1 when there is no board or no order.
    WriteInt32(stream, board ? IndexOfRef(board->orders, currentOrder.Get()) : -1);
    WriteFloat(stream, timeSinceAction);
    // A bed read from the save and not yet reserved again is kept.
    WriteCell(stream, bed ? bed->cell : rememberedBedCell);
    for (int i = 0; i < 3; ++i) WriteFloat(stream, timers[i]);
    WriteUInt8(stream, forcedAttack ? 1 : 0);
    WriteFloat(stream, countdowns[0]);
    WriteFloat(stream, countdowns[1]);
    WriteInt32(stream, wakeCounter);
    WriteCell(stream, rememberedTargetCell);
    WriteFloat(stream, restTimer);
    WriteCell(stream, climbTargetCell);
    WriteString(stream, NameOf(world, currentTool));
    WriteNames(stream, world, foodHistory);
    WriteInt32(stream, world ? IndexOfRef(world->dynamicObjects, foodTarget.Get()) : -1);
    WriteString(stream, personalName);
    WriteInt32(stream, nameIndex);
    WriteNames(stream, world, borrowedContainers);
    // A filler that keeps its place in the record; Load reads it into reservedByte and makes no
    // use of it. The -1 after the trolley index is the same for reservedWord.
    WriteUInt8(stream, 0);
    WriteInt32(stream, timedActionKind);
    WriteFloat(stream, liftPlatformOffset);
    // Lift and trolley are indexes into world->objects, while the food target above is one into
    // world->dynamicObjects. Load must look them up in the same lists.
    WriteInt32(stream, world ? IndexOfRef(world->objects, lift.Get()) : -1);
    WriteInt32(stream, world ? IndexOfRef(world->objects, trolley.Get()) : -1);
    WriteInt32(stream, -1);
    WriteUInt8(stream, flags2[1] ? 1 : 0);
    WriteUInt8(stream, avoidBeware ? 1 : 0);
    WriteInt32(stream, divingHelm);
    AffecterContainer::Save(stream);
    WriteColor(stream, skinColor);
    WriteColor(stream, hairColor);
    WriteString(stream, savedTexts[0]);
    WriteString(stream, savedTexts[1]);
    skills.Save(stream);
    WriteFloat(stream, scaleOffset);
    WriteFloat(stream, climbTargetPoint.x);
    WriteFloat(stream, climbTargetPoint.y);
    WriteFloat(stream, workTotal);
    WriteInt32(stream, climbFacing);
    WriteUInt8(stream, siegeFlags[0] ? 1 : 0);
    WriteUInt8(stream, siegeFlags[1] ? 1 : 0);
    WriteUInt8(stream, siegeFlags[2] ? 1 : 0);
    WriteInt32(stream, reserved3[0]);
    WriteFloat(stream, distanceWalked);
    WriteInt32(stream, animalWorkValue);
    WriteInt32(stream, carriedAnimal);
    WriteInt32(stream, soulPhase);
    WriteInt32(stream, dwarfNumber);
    WriteInt32(stream, deathNumber);
    // The creature part closes the record. Load follows the same order and overrides some job and
    // state values after reading it.
    Battle::Save(stream);
}

// Stops at the first field it cannot read and returns false. What was read before that stays in
// the dwarf, so after a failure it is only partly restored. The board's orders and the world's
// objects must already be loaded, or the saved indexes find nothing.
bool Worker::Load(engFile& stream) {
    if (!ReadNames(stream, world, "carried list", carried)) return false;
    if (!ReadNames(stream, world, "fetch list", fetchList)) return false;

    int32_t count = 0;
    if (!ReadListCount(stream, 4, "ammunition list", count)) return false;
    ammunition.clear();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t hash = 0;
        if (!ReadUInt32(stream, &hash)) return Refuse(kShort);
        // A resource the data no longer has is dropped.
        const int resource = world ? world->FindResourceIndexByHash(hash) : -1;
        // Dropping an entry moves the later ones up, unlike ReadNames, where a lost resource keeps
        // its place.
        if (resource >= 0) ammunition.push_back(resource);
    }

    // A damaged file may claim more slots than there are: the rest is read
    // away.
    if (!ReadListCount(stream, kMinTextBytes, "equipment", count)) return false;
    // Emptied first, because the file may list fewer slots than the dwarf has.
    for (int32_t& slot : equipment) slot = -1;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!ReadString(stream, name)) return Refuse("short or refused equipment name");
        // The name has already been read at this point, so the stream stays in step. With a count
        // of 9, names 0 to 6 fill the slots and the last two are thrown away.
        if (i >= kEquipmentSlots) continue;
        const int resource = IndexOf(world, name);
        equipment[i] = resource;
        // The world needs no test here, since IndexOf gives 0 or more only when there is one.
        if (resource >= 0) world->resources[static_cast<size_t>(resource)].unseen = false;
    }

    int32_t orderIndex = -1;
    if (!ReadFloat(stream, &workTimer) || !ReadInt32(stream, &orderIndex)) return Refuse(kShort);
    currentOrder.Reset();
    if (AIManager* board = AIManager::PeekInstance()) currentOrder = board->OrderBySavedIndex(orderIndex);

    uint8_t forced = 0;
    // The reads are chained with ||, so they run from left to right and stop at the first failure.
    // Changing their order changes which field gets which bytes.
    if (!ReadFloat(stream, &timeSinceAction) || !ReadCell(stream, rememberedBedCell) ||
        !ReadFloat(stream, &timers[0]) || !ReadFloat(stream, &timers[1]) || !ReadFloat(stream, &timers[2]) ||
        !ReadUInt8(stream, &forced) || !ReadFloat(stream, &countdowns[0]) || !ReadFloat(stream, &countdowns[1]) ||
        !ReadInt32(stream, &wakeCounter) || !ReadCell(stream, rememberedTargetCell))
        return Refuse(kShort);
    forcedAttack = forced != 0;
    // From here on, a field newer than the file is skipped and keeps the value it had before Load.
    // A file of version 125 has restTimer but no climbTargetCell.
    if (SaveVersion >= 123 && !ReadFloat(stream, &restTimer)) return Refuse(kShort);
    if (SaveVersion >= 126 && !ReadCell(stream, climbTargetCell)) return Refuse(kShort);

    std::string name;
    if (!ReadString(stream, name)) return Refuse("short or refused current tool");
    currentTool = IndexOf(world, name);
    if (!ReadNames(stream, world, "food history", foodHistory)) return false;

    int32_t foodIndex = -1;
    if (!ReadInt32(stream, &foodIndex)) return Refuse(kShort);
    foodTarget = world ? At(world->dynamicObjects, foodIndex) : nullptr;

    if (!ReadString(stream, personalName)) return Refuse("short or refused name");
    if (SaveVersion >= 178 && !ReadInt32(stream, &nameIndex)) return Refuse(kShort);
    if (!ReadNames(stream, world, "borrowed containers", borrowedContainers)) return false;

    savedFishIndex = -1;
    // Files before version 101 carry a cell, a number and the fish's index here. The first two are
    // read only to get past them. The index waits in savedFishIndex for ResolveSavedFish.
    if (SaveVersion < 101) {
        vec2<int> oldPoint;
        int32_t oldValue = 0;
        if (!ReadCell(stream, oldPoint) || !ReadInt32(stream, &oldValue) || !ReadInt32(stream, &savedFishIndex))
            return Refuse(kShort);
        fish.Reset();
    }

    uint8_t reservedByte = 0;
    int32_t liftIndex = -1;
    int32_t trolleyIndex = -1;
    int32_t reservedWord = 0;
    if (!ReadUInt8(stream, &reservedByte) || !ReadInt32(stream, &timedActionKind) ||
        !ReadFloat(stream, &liftPlatformOffset) || !ReadInt32(stream, &liftIndex) ||
        !ReadInt32(stream, &trolleyIndex) || !ReadInt32(stream, &reservedWord) || !ReadBool(stream, flags2[1]) ||
        !ReadBool(stream, avoidBeware) || !ReadInt32(stream, &divingHelm))
        return Refuse(kShort);
    // A kind that is no longer used may still stand in a file. It becomes kNone so that the ride
    // update does not meet it.
    if (timedActionKind == TimedActionKind::kRetired) timedActionKind = TimedActionKind::kNone;
    // No check is made here that the object really is a lift or a trolley. UpdateRide casts both
    // dynamically and treats another kind of object as none.
    lift = world ? At(world->objects, liftIndex) : nullptr;
    trolley = world ? At(world->objects, trolleyIndex) : nullptr;

    if (!AffecterContainer::Load(stream)) return Refuse("the affects are broken");
    if (!ReadColorFromStream(stream, skinColor) || !ReadColorFromStream(stream, hairColor)) return Refuse(kShort);
    if (SaveVersion >= 83 && (!ReadString(stream, savedTexts[0]) || !ReadString(stream, savedTexts[1])))
        return Refuse("short or refused texts");
    if (!skills.Load(stream)) return Refuse("the skills are broken");

    // The offset the parameters drew gives way to the saved one.
    drawScale -= scaleOffset;
    if (!ReadFloat(stream, &scaleOffset)) return Refuse(kShort);
    // If drawScale is 1.05 with a drawn offset of 0.05, the subtraction gives 1.00, and a saved
    // offset of -0.02 then makes it 0.98. Without the subtraction both offsets would add up.
    drawScale += scaleOffset;

    if (!ReadFloat(stream, &climbTargetPoint.x) || !ReadFloat(stream, &climbTargetPoint.y) ||
        !ReadFloat(stream, &workTotal) || !ReadInt32(stream, &climbFacing))
        return Refuse(kShort);
    // The three siege flags came in two steps: a file of version 142 or 143 holds the first two
    // but not the third.
    if (SaveVersion >= 142 && (!ReadBool(stream, siegeFlags[0]) || !ReadBool(stream, siegeFlags[1])))
        return Refuse(kShort);
    if (SaveVersion >= 144 && !ReadBool(stream, siegeFlags[2])) return Refuse(kShort);
    if (SaveVersion >= 183 && !ReadInt32(stream, &reserved3[0])) return Refuse(kShort);
    if (SaveVersion >= 184 && !ReadFloat(stream, &distanceWalked)) return Refuse(kShort);
    if (SaveVersion >= 192 && !ReadInt32(stream, &animalWorkValue)) return Refuse(kShort);
    if (SaveVersion >= 195 && !ReadInt32(stream, &carriedAnimal)) return Refuse(kShort);
    if (SaveVersion >= 267 &&
        (!ReadInt32(stream, &soulPhase) || !ReadInt32(stream, &dwarfNumber) || !ReadInt32(stream, &deathNumber)))
        return Refuse(kShort);

    // Before version 165 the creature part was a species number followed by the AI record. Reading
    // it in the newer form would take the wrong bytes.
    if (SaveVersion >= 165) {
        if (!Battle::Load(stream)) return Refuse("the creature record is broken");
    } else if (!ReadInt32(stream, &speciesValue) || !AI::Load(stream)) {
        return Refuse("the creature record is broken");
    }

    // A dwarf with a soul phase starts white with zero alpha, that is, fully transparent.
    if (soulPhase != 0) SetColor(TBaseColor<int>(255, 255, 255, 0));
    movedFlag = 1;
    // A haircut, and below it the two wave alerts, are not taken up again after a load; the dwarf
    // starts without them.
    if (job == AIAction::Haircut) job = AIAction::None;
    if (state == AIAction::WaveAlert || state == AIAction::WaveAlertAlt) state = AIAction::None;

    // The worn items show again; tools and the weapon follow the tool choice.
    for (int slot : {SLOT_HELMET, SLOT_BOOTS, SLOT_CLOTH, SLOT_ITEM}) ShowSlotVisual(slot, equipment[slot]);
    // The tool goes to the slot its own type names. An unknown tool is stored as -1 and, without a
    // type, shows nothing.
    if (const ResourceType* tool = world ? world->GetResource(currentTool) : nullptr)
        ShowSlotVisual(tool->equipSlot, currentTool);
    // Comes after the worn items because it uses the helmet's slot as well, and the diving helm is
    // the one meant to be seen.
    if (divingHelm >= 0) ShowSlotVisual(SLOT_HELMET, divingHelm);

    RefreshWarehousePaths();
    idleCountdown = 0.0f;
    return true;
}
