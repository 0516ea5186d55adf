// Names the game data once gave to what it now names otherwise. Saved games
// and level maps written before a rename still hold the old name or its
// hash; their readers ask here when a name itself is not found.
#pragma once

#include <cstdint>

// The hash of the name that replaced the hashed one, or 0 when that name was
// never renamed. Recipes carry their product's name, so both share a table.
uint32_t RenamedResourceHash(uint32_t oldHash);
uint32_t RenamedRecipeHash(uint32_t oldHash);
uint32_t RenamedBlockHash(uint32_t oldHash);
