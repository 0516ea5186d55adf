// Yetis planning in the registry's frame on the generated 500 x 500 level
// with the shipped data and 50 dwarves of the board on its flat surface: 20
// yetis made by the factory, ten on their own near the world's centre (the
// ones that search for blocks to dig), five pets and five wild ones beside
// the dwarves, averaged over 6 s of game time. Beside it the cost of one dig
// search from a standing place near the centre.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "framework/core/Random.h"
#include "monsters/YetiNew.h"

namespace {

constexpr int kYetis = 20;
constexpr float kYetiFrame = 1.0f / 60.0f;
constexpr int kYetiFrames = 360;
constexpr double kYetiBudgetMs = 0.3;
constexpr double kDigSearchBudgetMs = 0.1;
constexpr int kDigSearches = 200;

// Standing places (free over a blocked cell) within 25 cells of the world's
// centre, nearest rows first.
std::vector<vec2<int>> StandingNearCentre(const World& world, size_t count) {
    std::vector<vec2<int>> out;
    const vec2<int> centre(world.width / 2, world.height / 2);
    for (int r = 0; r <= 25 && out.size() < count; ++r)
        for (int dy = -r; dy <= r && out.size() < count; ++dy)
            for (int dx = -r; dx <= r && out.size() < count; dx += (dy == -r || dy == r) ? 1 : 2 * r) {
                const vec2<int> c(centre.x + dx, centre.y + dy);
                if (!world.IsInGrid(c.x, c.y + 1)) continue;
                if (!world.IsBlocked(c.x, c.y, false, false, vec2<int>()) &&
                    world.IsBlocked(c.x, c.y + 1, false, false, vec2<int>()))
                    out.push_back(c);
                if (r == 0) break;
            }
    return out;
}

bool MakeYetis(benchmark::State& state, monsterbench::ColonyScene& scene, std::vector<YetiNew*>& yetis) {
    if (!scene.Make(state)) return false;
    scene.manager->waveSwitch = false;
    scene.ViewOnFirstDwarf();
    World& world = *scene.level.world;
    const std::vector<vec2<int>> centre = StandingNearCentre(world, 10);
    if (centre.size() < 10) {
        state.SkipWithError("no standing places near the world's centre");
        return false;
    }
    // The yetis belong to the snow biome; the generated level leaves them out.
    for (auto& record : scene.manager->fauna)
        if (record.name == HashStringBase<32>("yeti_biome")) record.enabled = true;
    for (int k = 0; k < kYetis; ++k) {
        vec2<int> cell = k < 10 ? centre[static_cast<size_t>(k)] : colonybench::AlongDwarfRun(scene.runs, k, 3);
        auto* yeti = dynamic_cast<YetiNew*>(scene.manager->CreateCreature(HashStringBase<32>("yeti_biome"), &cell, 0));
        if (!yeti) {
            state.SkipWithError("the factory makes no yeti of \"yeti_biome\" from the shipped creatures");
            return false;
        }
        // The body of a grown yeti, whatever the description gives.
        if (yeti->height <= 0) {
            yeti->width = 40;
            yeti->height = 56;
            yeti->box.SetSize(40.0f, 0.65f * 56.0f);
            yeti->PlaceBox();
        }
        yeti->captive = false;
        if (k >= 10) {
            yeti->freed = 1;
            yeti->wild = k >= 15;
        }
        yetis.push_back(yeti);
    }
    EnemyManager::Instance()->SortTargets();
    return true;
}

void BM_YetisPlanning20(benchmark::State& state) {
    double frameMs = 0.0;
    double searchMs = 0.0;
    int found = 0;
    size_t left = 0;
    for (auto _ : state) {
        SeedRandom(20261218);
        monsterbench::ColonyScene scene;
        std::vector<YetiNew*> yetis;
        if (!MakeYetis(state, scene, yetis)) return;
        frameMs = monsterbench::MeanFrameMs(*scene.manager, kYetiFrames, kYetiFrame);
        left = scene.manager->creatures.size();

        YetiNew* searcher = nullptr;
        for (const Ref<Creature>& c : scene.manager->creatures)
            if (auto* yeti = dynamic_cast<YetiNew*>(c.Get()); yeti && yeti->freed == 0) searcher = yeti;
        if (!searcher) {
            state.SkipWithError("no yeti of its own left to search");
            return;
        }
        found = 0;
        const auto begin = monsterbench::Clock::now();
        for (int i = 0; i < kDigSearches; ++i) found += searcher->FindDigTarget() != vec2<int>(0, 0);
        searchMs = monsterbench::MsSince(begin) / kDigSearches;
    }
    state.counters["ms"] = frameMs;
    state.counters["budget_ms"] = kYetiBudgetMs;
    state.counters["dig_search_ms"] = searchMs;
    state.counters["dig_search_budget_ms"] = kDigSearchBudgetMs;
    std::printf(
        "yetis planning: %d yetis (10 on their own by the centre, 5 pets, 5 wild), 50 dwarves, %.4f ms per frame "
        "over 6 s (budget %.1f ms), %zu creatures left; one dig search %.4f ms (budget %.1f ms), %d of %d found "
        "a cell\n",
        kYetis, frameMs, kYetiBudgetMs, left, searchMs, kDigSearchBudgetMs, found, kDigSearches);
}
BENCHMARK(BM_YetisPlanning20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
