// The animals of the level: the kinds that may appear, and one made of a
// random kind on request. The spawning over time comes with the animals.
#pragma once

#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Creature;

class AnimalSpawner : public ReferenceCount, public IInstance<AnimalSpawner> {
public:
    // The farm animals until the level names its own.
    AnimalSpawner() : kinds{"chicken", "sheep", "yak"} {}

    // An animal of a kind picked uniformly from kinds, made at the cell by
    // the creature registry; null when there are no kinds or the kind
    // cannot be made.
    Creature* CreateRandomAnimal(const vec2<int>& cell);

    std::vector<std::string> kinds;
};
