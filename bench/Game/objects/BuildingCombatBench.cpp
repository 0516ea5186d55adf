// Attackable buildings and arrow towers in the combat scene (CombatScene.h:
// the generated 500 x 500 level with 50 dwarves, 300 creatures and 100
// buildings), each of its buildings an attackable building object:
// - a frame of missile tests: 500 missiles flying along the dwarves' runs,
//   moved one 1/60 s step, then every one of the 100 buildings'
//   OnProjectileHit, which asks the missile cell index for the missiles along
//   their swept paths. The tests' time, this thread's, without the missiles'
//   own flight (the time column, budget_ms 0.2), is printed beside the same
//   frames answered by every building testing every missile (brute_ms),
//   their ratio (brute_ratio), and whether both passes hit the
//   same buildings with the same missiles from the same seed (same_answers,
//   floor 1);
// - 20 arrow towers searching the registry for their targets once each,
//   printed (budget 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../CombatScene.h"
#include "../ThreadClock.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/Random.h"
#include "objects/ArrowTowerEntity.h"
#include "objects/BattleEntity.h"
#include "objects/MissileWeapon.h"

namespace {

constexpr int kMissiles = 500;
constexpr int kTowers = 20;
constexpr float kFrame = 1.0f / 60.0f;

class CombatBenchBuilding : public BattleEntity {
public:
    CombatBenchBuilding() : BattleEntity(nullptr) {}
    vec2<int> GetSize() override { return vec2<int>(60, 60); }
};

// The scene's buildings as attackable objects, with missiles and towers,
// from fixed seeds.
struct BuildingScene {
    // False (the benchmark skipped with the reason) when the scene cannot be
    // made.
    bool Make(benchmark::State& state) {
        if (!scene.Make(state)) return false;
        World& world = *scene.level.world;
        SeedRandom(5005u);
        for (const Ref<combatscene::SceneBuilding>& at : scene.buildings) {
            Ref<CombatBenchBuilding> building(new CombatBenchBuilding());
            building->SetCell(at->cell.x, at->cell.y);
            building->health = building->maxHealth = 1.0e6f;
            building->Update(0.0f);
            world.objects.push_back(Ref<ItemEntity>(building.Get()));
            buildings.push_back(building);
        }
        const float block = static_cast<float>(world.blockSize);
        const int arrow = world.FindResourceIndex(HashStringBase<32>("tower_arrow"));
        if (arrow < 0) {
            state.SkipWithError("the content has no \"tower_arrow\" resource");
            return false;
        }
        for (int i = 0; i < kMissiles; ++i) {
            IEnemyBase* shooter = scene.creatures[static_cast<size_t>(i % combatscene::kCreatures)].Get();
            const vec2<int> cell = scene.AlongDwarfRun(i % combatscene::kDwarves, RandomRange(0, 40));
            const vec2<float> from((static_cast<float>(cell.x) + RandomUnit()) * block,
                                   (static_cast<float>(cell.y) + RandomUnit()) * block);
            const float direction = (i & 1) ? 1.0f : -1.0f;
            Ref<MissileWeapon> missile(
                new MissileWeapon(shooter, from, from + vec2<float>(direction * 400.0f, 0.0f), arrow, 1.0f, 40, 0.0f));
            missile->effectiveDistance = 6.0f;
            missile->accuracy = 0.8f;
            missile->velocity = vec2<float>(direction * MissileWeapon::SPEED, 0.0f);
            missiles.push_back(missile);
            starts.push_back(from);
        }
        for (int i = 0; i < kTowers; ++i) {
            const vec2<int> cell = scene.AlongDwarfRun(i * 2, 12);
            Ref<ArrowTowerEntity> tower(new ArrowTowerEntity(nullptr));
            tower->SetCell(cell.x, cell.y);
            towers.push_back(tower);
        }
        EnemyManager::Instance()->SortTargets();
        return true;
    }
    ~BuildingScene() {
        missiles.clear();
        towers.clear();
        buildings.clear();
        if (scene.level.world) scene.level.world->objects.clear();
    }

    // Every missile back to its start, in flight, and the buildings whole.
    void Reset() {
        for (size_t i = 0; i < missiles.size(); ++i) {
            MissileWeapon& m = *missiles[i];
            m.position = m.previousPosition = starts[i];
            m.claimed = MissileWeapon::CLAIMED_FLYING;
            m.resting = false;
            m.active = true;
            m.visible = 1;
        }
        for (const Ref<CombatBenchBuilding>& b : buildings) b->health = 1.0e6f;
    }
    // One frame's step of every missile, wrapped along the level.
    void Step() {
        const World& world = *scene.level.world;
        const float width = static_cast<float>(world.width * world.blockSize);
        for (const Ref<MissileWeapon>& m : missiles) {
            // The one step the world gives it, kept level and inside the
            // level, so that every frame has as many missiles in flight.
            m->resting = false;
            m->velocity.y = 0.0f;
            m->Update(kFrame);
            m->position.y = m->previousPosition.y;
            if (m->position.x < 0.0f || m->position.x >= width) {
                m->position.x = std::fmod(m->position.x + width, width);
                m->previousPosition = m->position;
            }
            if (m->claimed == MissileWeapon::CLAIMED_SPENT) m->claimed = MissileWeapon::CLAIMED_FLYING;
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

    combatscene::CombatScene scene;
    std::vector<Ref<CombatBenchBuilding>> buildings;
    std::vector<Ref<MissileWeapon>> missiles;
    std::vector<vec2<float>> starts;
    std::vector<Ref<ArrowTowerEntity>> towers;
};

void BM_BuildingsTestMissiles(benchmark::State& state) {
    BuildingScene scene;
    if (!scene.Make(state)) return;
    // The first hit loads the sound bank, which draws from the generator:
    // one pass first, then both from the same seed.
    scene.Answers(true);
    const std::vector<float> indexedAnswers = scene.Answers(true);
    const bool same = indexedAnswers == scene.Answers(false);
    // The buildings struck: a pass that finds nothing would agree as well.
    const long struck = std::count_if(indexedAnswers.end() - combatscene::kBuildings, indexedAnswers.end(),
                                      [](float health) { return health < 1.0e6f; });

    // The missiles' flight is the world's work, timed elsewhere: only the
    // buildings' tests are timed.
    scene.Reset();
    int frames = 0;
    for (auto _ : state) {
        scene.Step();
        const double start = ThreadSeconds();
        scene.Indexed();
        state.SetIterationTime(ThreadSeconds() - start);
        ++frames;
    }
    // The brute-force pass over as many frames, from the same start.
    const auto testsMs = [&](void (BuildingScene::*tests)()) {
        scene.Reset();
        double seconds = 0.0;
        for (int i = 0; i < frames; ++i) {
            scene.Step();
            const double start = ThreadSeconds();
            (scene.*tests)();
            seconds += ThreadSeconds() - start;
        }
        return seconds * 1e3 / std::max(frames, 1);
    };
    const double bruteMs = testsMs(&BuildingScene::Brute);
    const double indexedMs = testsMs(&BuildingScene::Indexed);
    state.counters["budget_ms"] = 0.2;
    state.counters["brute_ms"] = bruteMs;
    state.counters["brute_ratio"] = indexedMs > 0.0 ? bruteMs / indexedMs : 0.0;
    state.counters["same_answers"] = same ? 1.0 : 0.0;
    state.counters["floor_same_answers"] = 1.0;
    state.counters["missiles"] = kMissiles;
    state.counters["buildings"] = combatscene::kBuildings;
    state.counters["buildings_struck"] = static_cast<double>(struck);
}
BENCHMARK(BM_BuildingsTestMissiles)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ArrowTowersSearch(benchmark::State& state) {
    BuildingScene scene;
    if (!scene.Make(state)) return;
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
