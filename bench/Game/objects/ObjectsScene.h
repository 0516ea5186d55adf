// The objects' scene of the object benchmarks on the generated 500 × 500 level
// (world/GeneratedLevel.h), generated after the shipped stock (resources,
// recipes, items) as the game loads it: 2,000 world objects of the shipped
// item types, made by the World's factory (200 "crate"s that "can_fall", 50
// "brazier"s with an effect, 20 "rain_barrel"s with a looping sound, the rest
// plain ones drawn by a picture, by two ("banner"), or by a layout
// ("signpost")), and 1,000 dynamic objects of the first resource (200 moving,
// 800 resting). The view shows the level's top-left 1920 × 1080 pixels: the
// dynamic objects and every third world object but the crates lie in it,
// the other world objects fill a band of the level below.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../world/GeneratedLevel.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "dwarves/AIManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Render.h"
#include "world/World.h"

namespace objectsscene {

constexpr int kObjects = 2000;
constexpr int kFallers = 200;
constexpr int kEffects = 50;
constexpr int kSounds = 20;
constexpr int kDynamic = 1000;
constexpr int kMoving = 200;

// The plain objects' types, taken in turn.
constexpr const char* kPlainTypes[] = {"signpost", "chest",       "banner",           "lamp",      "monument",
                                       "bed",      "anvil_stand", "pyramid_treasury", "home_enemy"};

struct Scene {
    // The world objects in the order they were made.
    std::vector<Ref<ItemEntity>> placed;
    // Why there is no scene; empty when there is.
    std::string error;
};

// Generates the level after the shipped stock and fills it; the scene's
// error says why not.
inline Scene Make(benchlevel::GeneratedLevel& level) {
    Scene scene;
    if (!level.error.empty()) {
        scene.error = level.error;
        return scene;
    }
    World& world = *level.world;
    world.LoadResourceBinds("data/rodad_resources.xml");
    world.LoadRecipes("data/recipes.xml");
    world.LoadItems("data/items.xml");
    if (!level.Generate()) {
        scene.error = level.error;
        return scene;
    }
    const auto type = [&world, &scene](const char* name) {
        const Item* found = world.FindItem(HashStringBase<32>(name));
        if (!found && scene.error.empty()) scene.error = std::string("no item \"") + name + "\" in the shipped items";
        return found;
    };
    const Item* faller = type("crate");
    const Item* smoky = type("brazier");
    const Item* noisy = type("rain_barrel");
    std::vector<const Item*> plain;
    for (const char* name : kPlainTypes) plain.push_back(type(name));
    if (!scene.error.empty()) return scene;

    world.scroll = vec2<float>();
    world.UpdateViewport();
    const int viewColumns = world.viewportSize.x / world.blockSize;
    const int viewRows = world.viewportSize.y / world.blockSize;
    int inView = 0;
    for (int i = 0; i < kObjects; ++i) {
        // The crates stay out of sight, where they do not fall.
        const bool mayBeSeen = i >= kFallers;
        const Item* kind = i < kFallers                        ? faller
                           : i < kFallers + kEffects           ? smoky
                           : i < kFallers + kEffects + kSounds ? noisy
                                                               : plain[static_cast<size_t>(i) % plain.size()];
        Ref<ItemEntity> object(world.ConstructEntity(kind));
        if (mayBeSeen && i % 3 == 0) {
            // Inside the view, a cell's margin from its edges.
            object->SetCell(1 + (inView * 7) % (viewColumns - 2), 2 + (inView * 5) % (viewRows - 3));
            ++inView;
        } else {
            object->SetCell(10 + (i * 7) % (world.width - 20), 20 + (i * 13) % (world.height / 2));
        }
        world.objects.push_back(object);
        scene.placed.push_back(object);
    }
    const int resource = world.resources.empty() ? -1 : 0;
    for (int i = 0; i < kDynamic; ++i) {
        DynamicEntity* item = world.CreateDroppedResource(resource, -1);
        if (!item) continue;
        item->SetPosition(static_cast<float>(400 + (i * 37) % 1600), static_cast<float>(200 + (i * 53) % 900));
        if (i < kMoving)
            item->velocity = vec2<float>(static_cast<float>(i % 60 - 30), -40.0f);
        else
            item->resting = true;
    }
    return scene;
}

// The scene, or the benchmark skipped with the reason it could not be made.
inline Scene Make(benchlevel::GeneratedLevel& level, benchmark::State& state) {
    Scene scene = Make(level);
    if (!scene.error.empty()) state.SkipWithError(scene.error.c_str());
    return scene;
}

// The scene's objects leave the World.
inline void ClearObjects(World& world) {
    world.objects.clear();
    world.dynamicObjects.clear();
}

// At a benchmark's end: the objects leave the World, and the singletons
// that its frames made go before the World does (the board keeps a pointer
// to the World whose cell a frame revealed).
inline void Leave(World& world) {
    ClearObjects(world);
    AIManager::ClearInstance();
    Render::ClearInstance();
    Frustum::ClearInstance();
}

}  // namespace objectsscene
