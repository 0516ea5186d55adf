// The state table of world objects whose visible state is the animation they
// play: records keyed by the hash of their names. For now the table alone;
// switching states and playing their animations join it with world objects.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/HashStringBase.h"

struct StateRecord {
    // Also the name of the animation the state plays.
    HashStringBase<32> name;
    // A state that does not loop moves to next when its animation ends.
    bool loop = false;
    // Empty text, hash 0, when none.
    HashStringBase<32> next;
};

class StateEntity {
public:
    StateEntity() { records.reserve(10); }
    virtual ~StateEntity() = default;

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

    std::map<uint32_t, int32_t> index;
    std::vector<StateRecord> records;
    StateRecord defaultRecord;
};
