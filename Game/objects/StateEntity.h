// Named animation states of world objects whose visible state is the
// animation they play (chests, switched objects, enemy buildings): a table of
// states, each with a loop flag and the state that follows a one-shot one; the
// switch to a state, which plays its animation and tells the network peer; and
// the move on to the next state when a one-shot animation ends.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"

class engFile;
class Item;
class ItemEntity;
class SpineAnimationEntity;
struct NetMessage;

struct StateRecord {
    // Also the key of the state's animation in the item type's keyed texts.
    HashStringBase<32> name;
    // A state that does not loop moves to next when its animation ends.
    bool loop = false;
    // Empty text, hash 0, when none.
    HashStringBase<32> next;
};

// A state object's state for the peer: +4 the object's identifier, +8 the
// state's name hash.
constexpr uint8_t NET_MSG_STATE_OBJECT = 50;
constexpr size_t NET_MSG_STATE_OBJECT_SIZE = 12;

class StateEntity {
public:
    explicit StateEntity(ItemEntity* owner_ = nullptr) : owner(owner_) { records.reserve(10); }
    virtual ~StateEntity() = default;
    StateEntity(const StateEntity&) = delete;
    StateEntity& operator=(const StateEntity&) = delete;

    // Switches to the state (by its hash; a text that differs in more than
    // letter case switches again) and plays the animation of its record. In
    // a network game the peer is told even when nothing changed here.
    virtual void SetState(const HashStringBase<32>& state);
    // The current state's hash; false when the write failed or the stream
    // is closed.
    virtual bool SaveState(engFile& stream);
    // Reads a state hash and switches to it: to hash 0 when the read fails.
    virtual bool LoadState(engFile& stream);

    // Each record in order; one whose name is known overwrites the stored
    // record in place. A count of 0 or less adds nothing.
    void AddStates(const StateRecord* table, int count) {
        for (int i = 0; table && i < count; ++i) PutState(table[i].name.hash, table[i]);
    }
    void PutState(uint32_t hash, const StateRecord& record) {
        auto it = index.find(hash);
        if (it != index.end()) {
            records[static_cast<size_t>(it->second)] = record;
            return;
        }
        index.emplace(hash, static_cast<int32_t>(records.size()));
        records.push_back(record);
    }
    // The record of a state; the default record (no name, no loop, no next)
    // for one that is not in the table.
    const StateRecord& FindState(uint32_t hash) const {
        auto it = index.find(hash);
        return it == index.end() ? defaultRecord : records[static_cast<size_t>(it->second)];
    }
    bool IsInState(const HashStringBase<32>& state) const { return current.hash == state.hash; }

    // The per-frame step after the owner's update: a one-shot state whose
    // animation has finished hands over to its next state.
    void Advance();

    // The type's keyed text under the key, without adding the key; empty
    // when the type has none.
    static std::string KeyedText(const Item* type, const HashStringBase<32>& key);

    ItemEntity* owner = nullptr;
    // Hash 0: no state yet.
    HashStringBase<32> current;
    bool currentLoop = false;
    std::map<uint32_t, int32_t> index;
    std::vector<StateRecord> records;
    StateRecord defaultRecord;

protected:
    // The owner's graphics made ready; false keeps a switch to the name.
    virtual bool PrecacheOwner();
    // The skeleton the states drive; null when the owner has none.
    virtual SpineAnimationEntity* OwnerAnimation() { return nullptr; }
};

// Kind 50 from a peer: the state of the object it names. Only an existing
// state object that is not being removed is switched, with the echo to the
// peer held back; anything else is logged and refused (false).
bool ApplyStateObjectMessage(const NetMessage& message);
