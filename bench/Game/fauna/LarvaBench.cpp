// Sleeping larvae on the generated 500 × 500 level with the shipped data:
// 50 dwarves on the surface runs and 30 more on cave floors deep below, the
// view on the first dwarf. The larva spawner places the level's larvae in
// the unrevealed dirt (the shipped dirt drawn in front, as larvae need), its
// population set to make about 1,000, and by hand they are made exactly
// 1,000, some 4 or 5 cells from a deep dwarf, none close enough to wake.
// - The spawner's one-off placement of 1,000 larvae, run at the map's
//   first monsters frame; budget a frame (16.7 ms), so that it never costs
//   more than one dropped frame.
// - The registry frame of the 1,000 sleepers, each testing every frame
//   whether it is in view and whether a dwarf is within 5 and 3 cells: by
//   the literal scan of the roster per larva and over the cell-bucket index
//   of the dwarves the monsters' step opens, both in one run with their
//   ratio; budget 0.5 ms a frame. Every larva's three answers are compared
//   between the two ways (the benchmark fails when one differs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "creatures/TargetSearchGrid.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "fauna/Larva.h"
#include "fauna/LarvaSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

constexpr int kLarvae = 1000;
constexpr int kDeepDwarves = 30;
constexpr double kSpawnBudgetMs = 16.7;
constexpr double kFrameBudgetMs = 0.5;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSettleFrames = 30;
constexpr int kFrames = 600;
constexpr int kRounds = 20;
// Percent of the height below the horizon where larvae begin.
constexpr float kSpawnDepth = 10.0f;

std::vector<Larva*> LarvaeOf(const MonstersManager& manager) {
    std::vector<Larva*> larvae;
    for (const Ref<Creature>& ref : manager.creatures)
        if (auto* larva = dynamic_cast<Larva*>(ref.Get())) larvae.push_back(larva);
    return larvae;
}

class LarvaScene : public monsterbench::ColonyScene {
public:
    ~LarvaScene() {
        LarvaSpawner::Reset();
        CreatureSpawners::ResetAll();
    }

    // The level, the dwarves and the spawner armed for 1,000 larvae; false
    // (the benchmark skipped with the reason) when any cannot be made.
    bool Make(benchmark::State& state) {
        if (!ColonyScene::Make(state)) return false;
        World& world = *level.world;
        CurrentWorld = &world;
        manager->spawnerSwitch = false;
        manager->waveSwitch = false;
        SeedRandom(61);
        ViewOnFirstDwarf();
        // Larvae sleep only in blocks drawn in front; the shipped dirt is
        // drawn in the normal layer.
        for (BlockType* type : world.blockTypes)
            if (type && HasAnyProperty(type->properties, {PROPERTY_DIRT}) && type->drawLayer <= 1) type->drawLayer = 2;
        if (!PlaceDeepDwarves(state)) return false;
        LarvaSpawner::spawnDepth = kSpawnDepth;
        // Most tries land on rock, caves or ore and count all the same: the
        // population asks for as many more as make about 1,000 larvae.
        const double share = HoldingShare();
        if (share <= 0.0) {
            state.SkipWithError("the level has no deep dirt for larvae");
            return false;
        }
        LarvaSpawner::spawnPopulation = static_cast<float>(
            100.0 * kLarvae / share / (static_cast<double>(world.width) * static_cast<double>(world.height)));
        CreatureSpawners::larvaFlag = 1;
        return true;
    }

    // The share of the spawner's tries that may hold a larva: a row of the
    // band drawn evenly, then a cell within the row's bounds.
    double HoldingShare() const {
        const World& world = *level.world;
        const LevelPrism* prism = LevelPrism::PeekInstance();
        const int firstRow = static_cast<int>(world.height * kSpawnDepth * 0.01f + static_cast<float>(world.horizonRow));
        const int lastRow = world.height - LarvaSpawner::BOTTOM_MARGIN;
        if (!prism || lastRow < firstRow) return 0.0;
        double sum = 0.0;
        for (int y = firstRow; y <= lastRow; ++y) {
            const vec2<int> extent = prism->RowBounds(y);
            int holding = 0, cells = 0;
            for (int x = extent.x + LarvaSpawner::SIDE_MARGIN; x <= extent.y - LarvaSpawner::SIDE_MARGIN; ++x) {
                ++cells;
                holding += LarvaSpawner::CanHold(world, vec2<int>(x, y)) ? 1 : 0;
            }
            if (cells > 0) sum += static_cast<double>(holding) / cells;
        }
        return sum / (lastRow - firstRow + 1);
    }

    // After the spawner: those it put within waking reach of a dwarf go,
    // larvae 4 or 5 cells from the deep dwarves and others in the deep dirt
    // make the count up to 1,000.
    bool Complete(benchmark::State& state) {
        World& world = *level.world;
        for (size_t i = 0; i < manager->creatures.size();) {
            auto* larva = dynamic_cast<Larva*>(manager->creatures[i].Get());
            if (larva && NearDwarf(larva->cell, 3)) {
                manager->creatures.erase(manager->creatures.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
        std::vector<Larva*> nearDwarves;
        static const vec2<int> kNear[] = {{0, 4}, {0, 5}, {4, 0}, {-4, 0}, {3, 4}, {-3, 4}, {5, 0}, {-5, 0}};
        for (Worker* dwarf : deepDwarves)
            for (const vec2<int>& offset : kNear) {
                const vec2<int> at = dwarf->cell + offset;
                const WorldCell* c = world.CellAt(at.x, at.y);
                if (!c || c->fg < 0 || NearDwarf(at, 3) || manager->FindCreatureAt(at)) continue;
                Larva* larva = Place(at);
                if (!larva) return Failed(state);
                nearDwarves.push_back(larva);
                break;
            }
        // Beyond 1,000 the spawner's last go.
        for (size_t i = manager->creatures.size(); i-- > 0 && static_cast<int>(LarvaeOf(*manager).size()) > kLarvae;) {
            auto* larva = dynamic_cast<Larva*>(manager->creatures[i].Get());
            if (larva && std::find(nearDwarves.begin(), nearDwarves.end(), larva) == nearDwarves.end())
                manager->creatures.erase(manager->creatures.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const int firstRow = world.horizonRow + static_cast<int>(world.height * kSpawnDepth * 0.01f);
        for (int y = firstRow; y < world.height && static_cast<int>(LarvaeOf(*manager).size()) < kLarvae; y += 3)
            for (int x = (y * 7) % 11; x < world.width && static_cast<int>(LarvaeOf(*manager).size()) < kLarvae;
                 x += 11) {
                const vec2<int> at(x, y);
                if (LarvaSpawner::CanHold(world, at) && !NearDwarf(at, 3) && !manager->FindCreatureAt(at) &&
                    !Place(at))
                    return Failed(state);
            }
        if (static_cast<int>(LarvaeOf(*manager).size()) < kLarvae) {
            state.SkipWithError("the level's deep dirt holds fewer than 1,000 larvae");
            return false;
        }
        return true;
    }

    void Frame() {
        PathMaker::StartFrame();
        manager->Update(kStep);
    }

    std::vector<Worker*> deepDwarves;

private:
    bool NearDwarf(const vec2<int>& at, int radius) const {
        for (Worker* dwarf : dwarves)
            if (dwarf->CellDistanceSq(at) <= radius * radius) return true;
        return false;
    }

    Larva* Place(const vec2<int>& at) {
        auto* larva = dynamic_cast<Larva*>(manager->CreateCreature(HashStringBase<32>("larva"), &at, 1));
        if (larva) larva->asleep = 1;
        return larva;
    }

    bool Failed(benchmark::State& state) {
        state.SkipWithError("the factory makes no larva from the shipped creatures");
        return false;
    }

    // Dwarves on cave floors spread over the width, 60 rows or more below
    // the horizon.
    bool PlaceDeepDwarves(benchmark::State& state) {
        World& world = *level.world;
        const vec2<int> none(-1, -1);
        for (int k = 0; k < kDeepDwarves; ++k) {
            const int x = 8 + k * (world.width - 16) / kDeepDwarves;
            for (int y = world.horizonRow + 60 + (k % 5) * 20; y < world.height - 12; ++y) {
                if (world.IsBlocked(x, y, false, false, none) || !world.IsBlocked(x, y + 1, false, false, none))
                    continue;
                Worker* dwarf = board->CreateWorker("worker", vec2<int>(x, y));
                if (!dwarf) {
                    state.SkipWithError("the board makes no \"worker\" from the shipped creatures");
                    return false;
                }
                dwarf->health = dwarf->maxHealth = 1.0e9f;
                dwarves.push_back(dwarf);
                deepDwarves.push_back(dwarf);
                break;
            }
        }
        return true;
    }
};

void BM_LarvaSpawnerPlacement(benchmark::State& state) {
    double ms = 0.0;
    size_t placed = 0;
    int tries = 0;
    for (auto _ : state) {
        LarvaScene scene;
        if (!scene.Make(state)) return;
        tries = LarvaSpawner::Count(scene.level.world->width, scene.level.world->height);
        const size_t before = LarvaeOf(*scene.manager).size();
        const auto begin = monsterbench::Clock::now();
        LarvaSpawner::Update(kStep);
        ms = monsterbench::MsSince(begin);
        placed = LarvaeOf(*scene.manager).size() - before;
    }
    state.counters["placement_ms"] = ms;
    state.counters["budget_placement_ms"] = kSpawnBudgetMs;
    state.counters["tries"] = tries;
    state.counters["placed"] = static_cast<double>(placed);
    std::printf("larva spawner: %zu larvae placed in the deep dirt in %d tries, %.3f ms (budget %.1f ms)\n", placed,
                tries, ms, kSpawnBudgetMs);
}
BENCHMARK(BM_LarvaSpawnerPlacement)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each larva's three tests, as its asleep step asks them: the time of a
// round of all and the answers (bit 2 in view, bit 1 a dwarf within 5, bit 0
// within 3).
double AskLarvae(LarvaScene& scene, const std::vector<Larva*>& larvae, bool linear, std::vector<int64_t>& answers) {
    TargetSearchGrid::linearScans = linear;
    const double us = monsterbench::TimeSearchRounds(
        scene.level.world.Get(), scene.manager->creatures, larvae, kRounds,
        [](Larva* larva) {
            return (larva->IsInView(0.55f, false) ? 4 : 0) | (larva->IsNearWorker(5) ? 2 : 0) |
                   (larva->IsNearWorker(3) ? 1 : 0);
        },
        [](Larva*, int found, std::vector<int64_t>& out) { out.push_back(found); }, answers);
    TargetSearchGrid::linearScans = false;
    return us;
}

void BM_SleepingLarvaeFrame(benchmark::State& state) {
    monsterbench::FrameTimes linear, byCell;
    std::vector<int64_t> linearAnswers, byCellAnswers;
    double linearUs = 0.0, byCellUs = 0.0;
    size_t larvaeCount = 0, asleep = 0, dwarves = 0, near5 = 0, near3 = 0, inView = 0;
    for (auto _ : state) {
        LarvaScene scene;
        if (!scene.Make(state)) return;
        LarvaSpawner::Update(kStep);
        if (!scene.Complete(state)) return;
        dwarves = scene.board->workers.size();
        const std::vector<Larva*> larvae = LarvaeOf(*scene.manager);
        larvaeCount = larvae.size();
        AskLarvae(scene, larvae, true, linearAnswers);
        linearUs = AskLarvae(scene, larvae, true, linearAnswers);
        byCellUs = AskLarvae(scene, larvae, false, byCellAnswers);
        TargetSearchGrid::linearScans = true;
        linear = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, [&] { scene.Frame(); });
        TargetSearchGrid::linearScans = false;
        byCell = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, [&] { scene.Frame(); });
        asleep = 0;
        for (Larva* larva : LarvaeOf(*scene.manager)) asleep += larva->asleep != 0;
    }
    size_t firstDiffering = linearAnswers.size();
    for (size_t i = 0; i < linearAnswers.size() && i < byCellAnswers.size(); ++i)
        if (linearAnswers[i] != byCellAnswers[i]) {
            firstDiffering = i;
            break;
        }
    const bool same = linearAnswers == byCellAnswers;
    for (int64_t answer : byCellAnswers) {
        inView += (answer & 4) != 0;
        near5 += (answer & 2) != 0;
        near3 += (answer & 1) != 0;
    }
    const double speedup = byCell.meanMs > 0.0 ? linear.meanMs / byCell.meanMs : 0.0;
    state.counters["frame_ms"] = byCell.meanMs;
    state.counters["worst_ms"] = byCell.worstMs;
    state.counters["budget_frame_ms"] = kFrameBudgetMs;
    state.counters["linear_frame_ms"] = linear.meanMs;
    state.counters["linear_worst_ms"] = linear.worstMs;
    state.counters["speedup"] = speedup;
    state.counters["tests_us"] = byCellUs;
    state.counters["linear_tests_us"] = linearUs;
    state.counters["same_answers"] = same ? 1.0 : 0.0;
    state.counters["larvae"] = static_cast<double>(larvaeCount);
    state.counters["asleep"] = static_cast<double>(asleep);
    state.counters["dwarves"] = static_cast<double>(dwarves);
    std::printf(
        "sleeping larvae frame: %zu larvae (%zu asleep after the frames) among %zu dwarves, %zu with a dwarf within "
        "5 cells, %zu within 3, %zu in view; by the cell index %.3f ms a frame (worst %.3f ms, budget %.1f ms), by "
        "the roster scan %.3f ms (worst %.3f ms), %.2fx; the three tests of every larva once: %.1f us by the index, "
        "%.1f us by the scan; answers %s\n",
        larvaeCount, asleep, dwarves, near5, near3, inView, byCell.meanMs, byCell.worstMs, kFrameBudgetMs,
        linear.meanMs, linear.worstMs, speedup, byCellUs, linearUs,
        same ? "identical" : ("differ from larva " + std::to_string(firstDiffering + 1)).c_str());
    if (!same) state.SkipWithError("the index of the dwarves answered otherwise than the roster scan");
}
BENCHMARK(BM_SleepingLarvaeFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
