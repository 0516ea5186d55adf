// Lookups that the dwarf's weapon, strike and ammunition code share: a
// resource of the world's table and its properties; null and false for an
// index the table does not hold.
#pragma once

#include "data/ResourceType.h"
#include "world/World.h"

namespace workerarms {

inline const ResourceType* TypeAt(const World* world, int index) { return world ? world->GetResource(index) : nullptr; }

inline bool Has(const ResourceType* type, int id) { return type && type->properties.bits.Has(id); }

}  // namespace workerarms
