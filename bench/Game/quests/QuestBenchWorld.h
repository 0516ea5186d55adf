// The current world of a quest benchmark: empty but for one block type,
// "dirt", which the dig requirements count; let go of when it ends.
#pragma once

#include "data/BlockType.h"
#include "framework/core/HashStringBase.h"
#include "world/World.h"

class QuestBenchWorld {
public:
    QuestBenchWorld() : world(new World()), dirt(new BlockType()) {
        CurrentWorld = world.Get();
        dirt->index = 0;
        dirt->name = HashStringBase<32>("dirt");
        world->blockTypes.push_back(dirt);
    }
    ~QuestBenchWorld() {
        CurrentWorld = nullptr;
        world->blockTypes.clear();
        delete dirt;
    }
    QuestBenchWorld(const QuestBenchWorld&) = delete;
    QuestBenchWorld& operator=(const QuestBenchWorld&) = delete;

    Ref<World> world;
    BlockType* dirt;
};
