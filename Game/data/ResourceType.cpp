#include "data/ResourceType.h"

#include "world/World.h"

ResourceType* GetResourceById(int index) {
    if (!CurrentWorld || index < 0 || static_cast<size_t>(index) >= CurrentWorld->resources.size())
        return nullptr;
    return &CurrentWorld->resources[static_cast<size_t>(index)];
}

ResourceType* FindResourceByProperty(int id) {
    if (!CurrentWorld || id < 0 || id >= PropertyBits::COUNT) return nullptr;
    for (ResourceType& resource : CurrentWorld->resources)
        if (resource.properties.bits.Has(id)) return &resource;
    return nullptr;
}
