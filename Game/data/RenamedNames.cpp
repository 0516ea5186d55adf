/*
 * Maps the hash of an old resource, recipe or block name to the hash of its present name. Each
 * public function passes one of two small tables to Lookup, which hashes the old names until one
 * matches.
 */
#include "data/RenamedNames.h"

#include <cstddef>

#include "framework/core/HashStringBase.h"

namespace {

struct RenamedName {
    const char* before;
    const char* now;
};

const RenamedName kResources[] = {
    {"gold_coin", "money"},
    {"portal_scroll", "mportal"},
    {"imp_scroll", "mimp"},
    {"light_scroll", "mlight"},
    {"explosion_scroll", "mexplosion"},
    {"biome_portal_scroll", "portal_biome"},
    {"healing_elixir", "healt_elexir"},
    {"roast_meat", "meat_cooked"},
    {"bread", "bun"},
    {"anvil", "smithy"},
    {"soul_stone", "soul_keep"},
};

// The gravestone took over the graves' behaviour; nothing placed "grave".
const RenamedName kBlocks[] = {
    {"grave", "gravestone"},
};

// Returns 0, not oldHash, when the name isn't listed. Only one step is made, so a name renamed
// twice needs its oldest form paired directly with the newest.
template <size_t N>
uint32_t Lookup(const RenamedName (&table)[N], uint32_t oldHash) {
    for (const RenamedName& entry : table)
        if (HashStringBase<32>(entry.before).hash == oldHash) return HashStringBase<32>(entry.now).hash;
    return 0;
}

}  // namespace

uint32_t RenamedResourceHash(uint32_t oldHash) { return Lookup(kResources, oldHash); }

uint32_t RenamedRecipeHash(uint32_t oldHash) { return Lookup(kResources, oldHash); }

uint32_t RenamedBlockHash(uint32_t oldHash) { return Lookup(kBlocks, oldHash); }
