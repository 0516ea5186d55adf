// A hungry dwarf's look for food on the tables of the generated 500 × 500
// level (ColonyLevel.h) with 50 dwarves of the board: 50 table cells on the
// surface runs, 2,000 portions lying on the runs (1 in 20 on or beside a
// table), and `Worker::FindFoodOnTable` for every dwarf with its own food
// history. Printed: the time of one search (`find_us`) beside its budget
// (`budget_find_us`), and its ratio to the literal walk of the object list (each
// object measured against every table) timed in the same run; both must
// choose the same portion for every dwarf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "../ThreadClock.h"
#include "ColonyLevel.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"
#include "world/nature/BlocksManager.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kTables = 50;
constexpr int kObjects = 2000;
constexpr double kBudgetUs = 100.0;

// The rule as written: every object of the list measured against every
// table cell, then the portion the dwarf's history likes best.
DynamicEntity* LiteralFind(const World& world, const std::vector<vec2<int>>& tables, const Worker& dwarf) {
    std::vector<DynamicEntity*> found;
    for (const Ref<DynamicEntity>& object : world.dynamicObjects) {
        if (!object || !object->visible || object->fading || object->attachment != 1) continue;
        if (!IsValidTypeIndex(world.resources, object->resourceIndex)) continue;
        const ResourceType& resource = world.resources[static_cast<size_t>(object->resourceIndex)];
        if (resource.application != APPLICATION_FOOD) continue;
        const vec2<int> at = world.DynamicObjectCell(*object);
        bool near = false;
        for (const vec2<int>& table : tables) near = near || (at - table).LengthSquared() < 3;
        if (!near) continue;
        if (resource.properties.bits.Has(PROPERTY_ELIXIR) ||
            resource.properties.GetFloat(PROPERTY_SATIETY, 1.0f, 0.0f) <= 0.0f)
            continue;
        found.push_back(object.Get());
    }
    if (found.empty()) return nullptr;
    const std::vector<int32_t>& history = dwarf.foodHistory;
    if (history.empty()) return found[0];
    DynamicEntity* best = nullptr;
    long bestDepth = -1;
    for (DynamicEntity* object : found) {
        const auto at = std::find(history.rbegin(), history.rend(), object->resourceIndex);
        if (at == history.rend()) return object;
        const long depth = at - history.rbegin();
        if (depth > bestDepth) {
            best = object;
            bestDepth = depth;
        }
    }
    return best;
}

void BM_FindFoodOnTable(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    World& world = *level.world;
    AIManager* board = AIManager::Instance();
    const int table = world.FindBlockTypeIndex(HashStringBase<32>("table"));
    std::vector<int> foods;
    for (const ResourceType& resource : world.resources)
        if (resource.application == APPLICATION_FOOD && !resource.properties.bits.Has(PROPERTY_ELIXIR))
            foods.push_back(resource.index);
    if (table < 0 || foods.size() < 3) {
        state.SkipWithError("the shipped stock has no table or too few foods");
        return;
    }
    std::vector<Worker*> dwarves;
    if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves, &dwarves)) return;
    // Histories of one to three foods, so that the choice varies.
    for (int i = 0; i < kDwarves; ++i)
        for (int k = 0; k <= i % 3; ++k)
            dwarves[static_cast<size_t>(i)]->foodHistory.push_back(foods[static_cast<size_t>((i + k) % foods.size())]);
    std::vector<vec2<int>> tables;
    BlocksManager* blocks = BlocksManager::Instance();
    for (int i = 0; i < kTables; ++i) {
        const vec2<int> at = runwalkers::StartOf(runs, i * 11 + 5);
        if (std::find(tables.begin(), tables.end(), at) != tables.end()) continue;
        world.SetBlock(at.x, at.y, table, false);
        blocks->GetOrCreate(at, table, true);
        tables.push_back(at);
    }
    const float size = static_cast<float>(world.blockSize);
    for (int i = 0; i < kObjects; ++i) {
        const vec2<int> at = i % 20 == 0 ? tables[static_cast<size_t>(i / 20) % tables.size()] + vec2<int>(i % 3 - 1, 0)
                                         : runwalkers::StartOf(runs, i * 3 + 1);
        Ref<DynamicEntity> object(
            new DynamicEntity(foods[static_cast<size_t>(i % static_cast<int>(foods.size()))], -1));
        object->attachment = 1;
        object->position =
            vec2<float>((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size);
        world.dynamicObjects.push_back(object);
    }
    for (Worker* w : dwarves)
        if (w->FindFoodOnTable() != LiteralFind(world, tables, *w)) {
            state.SkipWithError("the search by cell and the literal walk disagree");
            return;
        }

    double findSeconds = 0.0;
    double literalSeconds = 0.0;
    long long calls = 0;
    int found = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        for (Worker* w : dwarves) {
            DynamicEntity* object = w->FindFoodOnTable();
            benchmark::DoNotOptimize(object);
            found += object ? 1 : 0;
        }
        const double middle = ThreadSeconds();
        for (Worker* w : dwarves) benchmark::DoNotOptimize(LiteralFind(world, tables, *w));
        literalSeconds += ThreadSeconds() - middle;
        findSeconds += middle - begin;
        calls += kDwarves;
    }
    const double findUs = calls ? findSeconds * 1e6 / static_cast<double>(calls) : 0.0;
    const double literalUs = calls ? literalSeconds * 1e6 / static_cast<double>(calls) : 0.0;
    state.counters["find_us"] = findUs;
    state.counters["budget_find_us"] = kBudgetUs;
    state.counters["literal_us"] = literalUs;
    state.counters["ratio_to_literal"] = literalUs > 0.0 ? findUs / literalUs : 0.0;
    state.counters["tables"] = static_cast<double>(tables.size());
    state.counters["objects"] = static_cast<double>(world.dynamicObjects.size());
    state.counters["found_per_search"] = calls ? static_cast<double>(found) / static_cast<double>(calls) : 0.0;
    board->workers.clear();
    AIManager::ClearInstance();
    BlocksManager::ClearInstance();
}
BENCHMARK(BM_FindFoodOnTable)->Unit(benchmark::kMillisecond);

}  // namespace
