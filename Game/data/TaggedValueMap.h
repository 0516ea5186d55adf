// A small table of values keyed by 32-bit name hashes: the properties of a
// level in its map files and in the level editor. Its stream form lists the
// keys in ascending order, so equal tables write equal bytes.
#pragma once

#include <cstdint>

#include "framework/core/EntityMessage.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/KeyedTables.h"

class engFile;

class TaggedValueMap : public KeyedValues<EntityMessage> {
public:
    TaggedValueMap() { values.reserve(10); }

    // The value under the key's hash, or the empty value.
    const EntityMessage& Get(const HashStringBase<32>& key) const;

    // Writes to a stream that is not open are lost.
    void Save(engFile& stream) const;
    // Empties the table first. False as soon as a read fails, keeping the
    // entries read before; a stream that is not open loads as empty.
    bool Load(engFile& stream);

    EntityMessage empty;
};

// One value in stream form: int32 kind, then the payload its kind has. Both
// answer false at once for a stream that is not open.
bool WriteEntityMessage(engFile& stream, const EntityMessage& value);
bool ReadEntityMessage(engFile& stream, EntityMessage& value);
