/*
 * Maps words of the data files to numbers through two hash-keyed tables, one for property ids and
 * one for creature masks. Each table fills itself on its first lookup, and lookups may add to it,
 * so even a query can change state.
 */
#include "data/PropertyKeywords.h"

#include "framework/core/KeyedTables.h"

namespace {

// A word looked up and not found joins its table with 0, so the table
// answers it the same way from then on.
using WordTable = KeyedValues<int32_t>;

WordTable& Keywords() {
    static WordTable table;
    if (table.values.empty()) {
// Each keyword row becomes one Set call, keyed by the hash of its word.
#define TOLVANE_PROPERTY_ENTRY(id, name, word) table.Set(HashStringBase<32>(word).hash, id);
        TOLVANE_PROPERTY_KEYWORDS(TOLVANE_PROPERTY_ENTRY)
#undef TOLVANE_PROPERTY_ENTRY
    }
    return table;
}

struct KindEntry {
    const char* word;
    int32_t mask;
};

// A species carries its class bits as well: "zombie" is 0x8000 + 0x0800 + 0x0400 + 3 = 0x8C03.
constexpr KindEntry KINDS[] = {
    {"monster", 0x8000},      {"animal", 0x4000},        {"zombie", 0x8C03},
    {"creature", 0x0400},     {"skeleton", 0x8C0A},      {"worker", 0x0001},
    {"slug", 0x0C09},         {"all", 0xFC00},           {"goblin", 0x8C0C},
    {"arrow_tower", 0x101B},  {"mite", 0x8C0B},          {"vampire_guard", 0x8C1A},
    {"beholder", 0x8C0E},     {"tesla_tower", 0x1019},   {"spider", 0x8C0F},
    {"scorpion", 0x8C18},     {"black_fluffy", 0x8C02},  {"larva", 0x8C17},
};

WordTable& Kinds() {
    static WordTable table;
    if (table.values.empty())
        for (const KindEntry& entry : KINDS) table.Set(HashStringBase<32>(entry.word).hash, entry.mask);
    return table;
}

}  // namespace

// Unknown words yield PROPERTY_NONE.
int32_t PropertyIdByName(const HashStringBase<32>& word) { return Keywords().GetOrAdd(word.hash); }

int32_t CreatureKindByName(const std::string& word) {
    return Kinds().GetOrAdd(HashStringBase<32>(word).hash);
}
