// The sleeping larvae of the benchmarks on the generated 500 × 500 level
// with the shipped data: 50 dwarves on the surface runs and 30 more on cave
// floors deep below, the view on the first dwarf, the spawners and waves
// off. The larva spawner places the level's larvae in the unrevealed dirt
// (the shipped dirt drawn in front, as larvae need), its population set to
// make about 1,000, and by hand they are made exactly 1,000, some 4 or 5
// cells from a deep dwarf, none close enough to wake.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "fauna/Larva.h"
#include "fauna/LarvaSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace faunabench {

inline constexpr int kLarvae = 1000;
inline constexpr int kDeepDwarves = 30;
inline constexpr float kStep = 1.0f / 60.0f;
// Percent of the height below the horizon where larvae begin.
inline constexpr float kSpawnDepth = 10.0f;

inline std::vector<Larva*> LarvaeOf(const MonstersManager& manager) {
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
        const int firstRow =
            static_cast<int>(world.height * kSpawnDepth * 0.01f + static_cast<float>(world.horizonRow));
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

    // Make, then the spawner's placement and Complete.
    bool MakeWithLarvae(benchmark::State& state) {
        if (!Make(state)) return false;
        LarvaSpawner::Update(kStep);
        return Complete(state);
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

}  // namespace faunabench
