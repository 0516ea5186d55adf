// Loading the game data the build ships (tuning parameters, templates and
// creatures, the planet list, a level, resources with their bindings,
// recipes, and both trees with their texts) from main.pak beside the
// program; and the recipe book's per-gain walk over 300 recipes that wait
// for events.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "ShippedEngine.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "data/XmlLoader.h"
#include "framework/core/engFile.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "quests/QuestsManager.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

const char* const SHIPPED_FILES[] = {
    "data/world.xml",           "data/templates.xml",        "data/creatures.xml",
    "levels/1.xml",             "data/rodad_resources.xml",  "data/resource_bind.xml",
    "data/recipes.xml",         "data/usual_medium_crafttree.csv", "data/usual_medium_techtree.csv",
    "data/tech_locale.csv",     "data/local/resources.xml",
};

void ClearData() {
    Reciper::ClearInstance();
    QuestsManager::ClearInstance();
    LevelConfig::ClearInstance();
    XmlLoader::ClearInstance();
    PlanetTypes::ClearInstance();
    Config::ClearInstance();
    Messager::ClearInstance();
}

void BM_LoadShippedData(benchmark::State& state) {
    ShippedEngine shipped;
    const int64_t bytes = ShippedBytes(SHIPPED_FILES);
    if (bytes == 0) {
        state.SkipWithError("main.pak is not beside the program");
        return;
    }
    for (auto _ : state) {
        ClearData();
        Ref<World> world(new World());
        world->gameMode = 1;
        CurrentWorld = world.Get();
        new Config("data/world.xml");
        XmlLoader::Instance();
        LevelConfig* level = new LevelConfig("levels/1.xml");
        level->header->techMode = TechTree;
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadRecipes("data/recipes.xml");
        Reciper::Instance()->ReloadTrees();
        benchmark::DoNotOptimize(Reciper::Instance()->techTree[0].size());
        CurrentWorld = nullptr;
    }
    ClearData();
    engLocal::ClearInstance();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["bytes_read"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadShippedData)->Unit(benchmark::kMillisecond);

// 300 resources, each produced by one recipe that waits for 1000 gains of
// the resource before it: every gain walks the whole table.
void BM_ResourceGainedOver300Recipes(benchmark::State& state) {
    Ref<World> world(new World());
    world->gameMode = 1;
    world->blockSize = 40;
    CurrentWorld = world.Get();
    world->resources.resize(300);
    world->recipes.resize(300);
    for (int i = 0; i < 300; ++i) {
        ResourceType& resource = world->resources[static_cast<size_t>(i)];
        resource.index = i;
        resource.name = HashStringBase<32>("resource_" + std::to_string(i));
        Recipe& recipe = world->recipes[static_cast<size_t>(i)];
        recipe.index = i;
        recipe.product = i;
        recipe.require = {"resource_" + std::to_string((i + 1) % 300), "1000"};
    }
    Config::Instance()->skillscrollproportion = 6;
    Reciper* book = Reciper::Instance();
    // No drops: the walk alone is measured.
    book->recipeDrops = 1 << 20;
    book->skillScrollDrops = 1 << 20;
    int next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        book->OnResourceGained(vec2<int>(3, 4), next);
        next = (next + 1) % 300;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["gains_per_ms"] = static_cast<double>(state.iterations()) / elapsed.count();
    ClearData();
    CurrentWorld = nullptr;
}
BENCHMARK(BM_ResourceGainedOver300Recipes);

}  // namespace
