/*
 * Looks values up by name hash and moves them to and from a stream. Save writes a count and then,
 * for each entry, its key and its value; Load reads the same sequence, so a change to one side
 * needs the same change to the other. The number of payload slots comes from SlotsOfKind for both
 * directions.
 */
#include "data/TaggedValueMap.h"

#include "framework/core/StreamHelpers.h"

namespace {

// The number slots a kind carries in stream form.
int SlotsOfKind(int32_t kind) {
    switch (kind) {
        case EntityMessage::KIND_INT:
        case EntityMessage::KIND_FLOAT:
            return 1;
        case EntityMessage::KIND_POINT:
            return 2;
        case EntityMessage::KIND_INT_COLOR:
        case EntityMessage::KIND_FLOAT_COLOR:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

// Returns a reference, not a copy: a missing key leads to the shared empty member, which must
// therefore stay unchanged.
const EntityMessage& TaggedValueMap::Get(const HashStringBase<32>& key) const {
    const EntityMessage* value = Find(key.hash);
    return value ? *value : empty;
}

void TaggedValueMap::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(values.size()));
    // Goes through the index and not the values, since the index gives the ascending key order;
    // position is the value's place in values.
    for (const auto& [key, position] : index) {
        WriteUInt32(stream, key);
        WriteEntityMessage(stream, values[static_cast<size_t>(position)]);
    }
}

bool TaggedValueMap::Load(engFile& stream) {
    Clear();
    if (!stream.IsOpen()) return true;
    int32_t count = 0;
    if (!ReadInt32(stream, &count)) return false;
    // A count of zero or below skips the loop and loads as an empty table.
    for (int32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        EntityMessage value;
        if (!ReadUInt32(stream, &key) || !ReadEntityMessage(stream, value)) return false;
        Set(key, value);
    }
    return true;
}

bool WriteEntityMessage(engFile& stream, const EntityMessage& value) {
    if (!stream.IsOpen()) return false;
    if (!WriteInt32(stream, value.kind)) return false;
    if (value.kind == EntityMessage::KIND_BOOL) return WriteUInt8(stream, value.values[0]);
    if (value.kind == EntityMessage::KIND_TEXT) return WriteString(stream, value.text);
    // Integers and floats alike pass as 32-bit slots: a point takes 8 bytes after its kind, a
    // colour 16. A kind that SlotsOfKind does not know writes its kind alone.
    for (int slot = 0; slot < SlotsOfKind(value.kind); ++slot)
        if (!WriteInt32(stream, value.IntAt(slot))) return false;
    return true;
}

bool ReadEntityMessage(engFile& stream, EntityMessage& value) {
    if (!stream.IsOpen()) return false;
    // Read into a local first, so a failure halfway leaves the caller's value untouched.
    EntityMessage read;
    if (!ReadInt32(stream, &read.kind)) return false;
    if (read.kind == EntityMessage::KIND_BOOL) {
        if (!ReadUInt8(stream, &read.values[0])) return false;
    } else if (read.kind == EntityMessage::KIND_TEXT) {
        if (!ReadString(stream, read.text)) return false;
    } else {
        for (int slot = 0; slot < SlotsOfKind(read.kind); ++slot) {
            int32_t number = 0;
            if (!ReadInt32(stream, &number)) return false;
            read.SetIntAt(slot, number);
        }
    }
    value = read;
    return true;
}
