// The elves' and the altar shaman's share of a frame on the generated
// 500 × 500 level with the shipped data and 50 dwarves, the view on the
// first dwarf, the spawners and the waves off: 10 archers and 10 spearmen
// made by the factory among the first five dwarves, two witches at a biome
// crystal beside them and a shaman at a god altar on the same surface, all
// in view, fighting, flying and strolling as in play. After a second of
// settling, the mean and the worst registry frame over ten seconds; budget
// 0.5 ms a frame (3 % of the 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "../monsters/ColonyScene.h"
#include "fauna/AltarShaman.h"
#include "fauna/Elfs.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace {

constexpr double kFrameBudgetMs = 0.5;
constexpr int kElves = 20;
constexpr int kWitches = 2;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSettleFrames = 60;
constexpr int kFrames = 600;

class ElfScene : public monsterbench::ColonyScene {
public:
    ~ElfScene() {
        CreatureSpawners::ResetAll();
        Elfs::ResetWitches();
    }

    bool Make(benchmark::State& state) {
        if (!ColonyScene::Make(state)) return false;
        World& world = *level.world;
        CurrentWorld = &world;
        manager->spawnerSwitch = false;
        manager->waveSwitch = false;
        SeedRandom(67);
        Elfs::ResetWitches();
        ViewOnFirstDwarf();
        for (int k = 0; k < kElves; ++k) {
            const vec2<int> at = colonybench::AlongDwarfRun(runs, k % 5, 2 + k % 4);
            if (!Spawn(state, k % 2 ? "elf_spearman" : "elf_archer", at)) return false;
        }
        const vec2<int> crystalAt = colonybench::AlongDwarfRun(runs, 1, 4);
        if (!world.CreateEntity(world.FindItem(HashStringBase<32>("biome1_crystal")), crystalAt)) {
            state.SkipWithError("the shipped items make no \"biome1_crystal\"");
            return false;
        }
        for (int k = 0; k < kWitches; ++k)
            if (!Spawn(state, "elf_witch", vec2<int>(crystalAt.x + k, crystalAt.y - 2))) return false;
        const vec2<int> altarAt = colonybench::AlongDwarfRun(runs, 3, 3);
        if (!world.CreateEntity(world.FindItem(HashStringBase<32>("god_altar")), altarAt)) {
            state.SkipWithError("the shipped items make no \"god_altar\"");
            return false;
        }
        const vec2<int> shamanAt(altarAt.x + 1, altarAt.y);
        if (!dynamic_cast<AltarShaman*>(manager->CreateCreature(HashStringBase<32>("altar_shaman"), &shamanAt, 1))) {
            state.SkipWithError("the factory makes no altar shaman from the shipped creatures");
            return false;
        }
        EnemyManager::Instance()->SortTargets();
        return true;
    }

    void Frame() {
        PathMaker::StartFrame();
        manager->Update(kStep);
    }

private:
    bool Spawn(benchmark::State& state, const char* type, const vec2<int>& at) {
        if (dynamic_cast<Elfs*>(manager->CreateCreature(HashStringBase<32>(type), &at, 1))) return true;
        state.SkipWithError("the factory makes no elf from the shipped creatures");
        return false;
    }
};

void BM_ElfFrame(benchmark::State& state) {
    monsterbench::FrameTimes times;
    int elves = 0, witches = 0, shamans = 0;
    for (auto _ : state) {
        ElfScene scene;
        if (!scene.Make(state)) return;
        times = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, [&] { scene.Frame(); });
        elves = witches = shamans = 0;
        for (const Ref<Creature>& ref : scene.manager->creatures) {
            if (!ref || ref->IsDead()) continue;
            if (auto* elf = dynamic_cast<Elfs*>(ref.Get())) ++(elf->specialization == Elfs::WITCH ? witches : elves);
            if (dynamic_cast<AltarShaman*>(ref.Get())) ++shamans;
        }
    }
    state.counters["frame_ms"] = times.meanMs;
    state.counters["worst_ms"] = times.worstMs;
    state.counters["budget_frame_ms"] = kFrameBudgetMs;
    state.counters["elves"] = elves;
    state.counters["witches"] = witches;
    state.counters["shamans"] = shamans;
    std::printf("elf frame, %d elves, %d witches and %d shaman among the dwarves (alive after the frames): %.3f ms a "
                "frame (worst %.3f ms, budget %.1f ms)\n",
                elves, witches, shamans, times.meanMs, times.worstMs, kFrameBudgetMs);
}
BENCHMARK(BM_ElfFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
