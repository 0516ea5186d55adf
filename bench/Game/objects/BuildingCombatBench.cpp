// Attackable buildings and arrow towers on the generated 500 x 500 ground
// level, among 50 dwarf-sized and 300 creature-sized targets:
// - a frame of missile tests: 500 missiles flying over the surface, moved one
//   1/60 s step, then every one of 100 buildings' OnProjectileHit, which asks
//   the missile cell index for the missiles along their swept paths. Its time
//   (the time column, budget_ms 0.2) is printed beside the same frames
//   answered by every building testing every missile (brute_ms), their
//   ratio (brute_ratio), and whether both passes hit the same buildings with
//   the same missiles from the same seed (same_answers, floor 1);
// - 20 arrow towers searching the registry for their targets once each,
//   printed (budget 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "creatures/IEnemyBase.h"
#include "framework/core/Random.h"
#include "objects/ArrowTowerEntity.h"
#include "objects/BattleEntity.h"
#include "objects/MissileWeapon.h"
#include "world/BenchLevel.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kCreatures = 300;
constexpr int kBuildings = 100;
constexpr int kMissiles = 500;
constexpr int kTowers = 20;
constexpr float kFrame = 1.0f / 60.0f;

class CombatBenchTarget : public IEnemyBase {
public:
    CombatBenchTarget(int kind_, const vec2<int>& cell_, float size_) : kind(kind_), cell(cell_), size(size_) {
        position = vec2<float>(static_cast<float>(cell.x) * 40.0f + 20.0f, static_cast<float>(cell.y) * 40.0f + 20.0f);
    }
    int GetKind() override { return kind; }
    int GetThreatClass() override { return 2; }
    int GetSide() override { return kind == 1 ? SIDE_PLAYER : SIDE_HOSTILE; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return cell; }
    int GetState() override { return 0; }
    int GetJob() override { return 0; }
    vec2<int> GetSize() override { return vec2<int>(static_cast<int>(size), static_cast<int>(size)); }
    int8_t GetDirection() override { return 1; }
    bool IsAlive() override { return !removed; }
    float GetHealth() override { return 10.0f; }
    float GetMaxHealth() override { return 10.0f; }
    float GetAttack() override { return 1.0f; }
    BBox GetBoundingBox() override { return BBox(position, vec2<float>(size, size)); }
    void OnProjectileHit() override {}
    void DrawMarker(float, float) override {}

    int kind;
    vec2<int> cell;
    float size;
    vec2<float> position;
};

class CombatBenchBuilding : public BattleEntity {
public:
    CombatBenchBuilding() : BattleEntity(nullptr) {}
    vec2<int> GetSize() override { return vec2<int>(60, 60); }
};

// The level, its targets, buildings and missiles from fixed seeds.
struct CombatScene {
    CombatScene() : screen("building_combat_bench") {
        screen.BuildGround({});
        if (!screen.world) return;
        EnemyManager::ClearInstance();
        SeedRandom(5005u);
        const int surface = benchlevel::kSurface;
        for (int i = 0; i < kDwarves + kCreatures; ++i) {
            const bool dwarf = i < kDwarves;
            const vec2<int> cell(RandomRange(2, benchlevel::kSize - 3), RandomRange(surface - 6, surface - 1));
            targets.emplace_back(new CombatBenchTarget(dwarf ? 1 : 0x8C03, cell, dwarf ? 40.0f : 60.0f));
        }
        for (int i = 0; i < kBuildings; ++i) {
            Ref<CombatBenchBuilding> building(new CombatBenchBuilding());
            building->SetCell(RandomRange(2, benchlevel::kSize - 3), surface - 1);
            building->health = building->maxHealth = 1.0e6f;
            building->Update(0.0f);
            screen.world->objects.push_back(Ref<ItemEntity>(building.Get()));
            buildings.push_back(building);
        }
        for (int i = 0; i < kMissiles; ++i) {
            IEnemyBase* shooter = targets[static_cast<size_t>(kDwarves + i % kCreatures)].Get();
            const vec2<float> from(static_cast<float>(RandomRange(0, benchlevel::kSize * 40 - 1)),
                                   static_cast<float>(RandomRange((surface - 5) * 40, surface * 40 - 1)));
            const float direction = (i & 1) ? 1.0f : -1.0f;
            Ref<MissileWeapon> missile(
                new MissileWeapon(shooter, from, from + vec2<float>(direction * 400.0f, 0.0f), -1, 1.0f, 40, 0.0f));
            missile->range = 6;
            missile->hitChance = 0.8f;
            missile->velocity = vec2<float>(direction * MissileWeapon::SPEED, 0.0f);
            missiles.push_back(missile);
            starts.push_back(from);
        }
        for (int i = 0; i < kTowers; ++i) {
            Ref<ArrowTowerEntity> tower(new ArrowTowerEntity(nullptr));
            tower->SetCell(RandomRange(2, benchlevel::kSize - 3), surface - 1);
            towers.push_back(tower);
        }
        EnemyManager::Instance()->SortTargets();
    }
    ~CombatScene() {
        missiles.clear();
        towers.clear();
        buildings.clear();
        targets.clear();
        if (screen.world) screen.world->objects.clear();
        EnemyManager::ClearInstance();
    }

    // Every missile back to its start, in flight, and the buildings whole.
    void Reset() {
        for (size_t i = 0; i < missiles.size(); ++i) {
            MissileWeapon& m = *missiles[i];
            m.position = m.previous = starts[i];
            m.state = MissileWeapon::STATE_FLYING;
            m.resting = false;
            m.active = true;
            m.visible = 1;
        }
        for (const Ref<CombatBenchBuilding>& b : buildings) b->health = 1.0e6f;
    }
    // One frame's step of every missile, wrapped along the level.
    void Step() {
        const float width = static_cast<float>(benchlevel::kSize * 40);
        for (const Ref<MissileWeapon>& m : missiles) {
            // The one step the world gives it, kept level and inside the
            // level, so that every frame has as many missiles in flight.
            m->resting = false;
            m->velocity.y = 0.0f;
            m->Update(kFrame);
            m->position.y = m->previous.y;
            if (m->position.x < 0.0f || m->position.x >= width) {
                m->position.x = std::fmod(m->position.x + width, width);
                m->previous = m->position;
            }
            if (m->state == MissileWeapon::STATE_SPENT) m->state = MissileWeapon::STATE_FLYING;
        }
    }
    void Indexed() {
        for (const Ref<CombatBenchBuilding>& b : buildings) b->OnProjectileHit();
    }
    void Brute() {
        std::vector<MissileWeapon*> all;
        for (const Ref<MissileWeapon>& m : missiles) all.push_back(m.Get());
        for (const Ref<CombatBenchBuilding>& b : buildings) b->TestMissiles(all);
    }
    // Which missiles struck and the buildings' health after a few frames.
    std::vector<float> Answers(bool indexed) {
        Reset();
        SeedRandom(77u);
        std::vector<float> out;
        for (int frame = 0; frame < 30; ++frame) {
            Step();
            if (indexed)
                Indexed();
            else
                Brute();
            for (const Ref<MissileWeapon>& m : missiles) out.push_back(m->active ? 1.0f : 0.0f);
        }
        for (const Ref<CombatBenchBuilding>& b : buildings) out.push_back(b->health);
        return out;
    }

    benchlevel::Screen screen;
    std::vector<Ref<CombatBenchTarget>> targets;
    std::vector<Ref<CombatBenchBuilding>> buildings;
    std::vector<Ref<MissileWeapon>> missiles;
    std::vector<vec2<float>> starts;
    std::vector<Ref<ArrowTowerEntity>> towers;
};

void BM_BuildingsTestMissiles(benchmark::State& state) {
    CombatScene scene;
    if (!scene.screen.world) {
        state.SkipWithError("no engine");
        return;
    }
    // The first hit loads the sound bank, which draws from the generator:
    // one pass first, then both from the same seed.
    scene.Answers(true);
    const bool same = scene.Answers(true) == scene.Answers(false);

    scene.Reset();
    int frames = 0;
    for (auto _ : state) {
        scene.Step();
        scene.Indexed();
        ++frames;
    }
    // The brute-force pass over as many frames, from the same start.
    scene.Reset();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.Step();
        scene.Brute();
    }
    const double bruteMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() /
                           std::max(frames, 1);
    scene.Reset();
    const auto again = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.Step();
        scene.Indexed();
    }
    const double indexedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count() /
        std::max(frames, 1);
    state.counters["budget_ms"] = 0.2;
    state.counters["brute_ms"] = bruteMs;
    state.counters["brute_ratio"] = indexedMs > 0.0 ? bruteMs / indexedMs : 0.0;
    state.counters["same_answers"] = same ? 1.0 : 0.0;
    state.counters["floor_same_answers"] = 1.0;
    state.counters["missiles"] = kMissiles;
    state.counters["buildings"] = kBuildings;
}
BENCHMARK(BM_BuildingsTestMissiles)->Unit(benchmark::kMillisecond);

void BM_ArrowTowersSearch(benchmark::State& state) {
    CombatScene scene;
    if (!scene.screen.world) {
        state.SkipWithError("no engine");
        return;
    }
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Ref<ArrowTowerEntity>& tower : scene.towers) found += tower->FindTarget() != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.counters["budget_ms"] = 0.0;
    state.counters["towers"] = kTowers;
    state.counters["towers_with_target"] = found;
}
BENCHMARK(BM_ArrowTowersSearch)->Unit(benchmark::kMillisecond);

}  // namespace
