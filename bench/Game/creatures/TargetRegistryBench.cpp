// The target registry with 350 targets (50 dwarf-sized, 300 monster-sized)
// spread over a 500 x 500 level of 40-pixel cells from a fixed seed: one
// point query (EnemyManager::FindTargetAt) per iteration at a target's
// place or beside it, and one lookup by identifier (EnemyManager::FindTarget)
// of a registered or unknown identifier. Printed, without a budget.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "creatures/IEnemyBase.h"
#include "framework/core/Random.h"

namespace {

// Measures lookups against a fixed crowd of simple targets. Registry builds the crowd and, with
// it, one query point and one identifier per target, so index i means the same target in all three
// of its vectors. Each benchmark makes its own Registry before the timed loop, then walks one of
// the two query lists and wraps at the end. Setup and teardown therefore stay out of the measured
// time.
constexpr int kTargets = 350;
constexpr float kCell = 40.0f;

class BenchTarget : public IEnemyBase {
public:
    // BaseIdentifierItem is a virtual base, so this most derived class has to construct it itself;
    // the identifier cannot be passed through IEnemyBase. The position is not a parameter:
    // Registry assigns it right after construction.
    BenchTarget(uint32_t identifier, int kind_, float size_)
        : BaseIdentifierItem(identifier), kind(kind_), size(size_) {}
    int GetKind() override { return kind; }
    int GetThreatClass() override { return 2; }
    int GetSide() override { return kind == 1 ? 1 : 2; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override {
        // Undoes the placement in Registry: a target in column 12 stands at 12 * 40 + 20 = 500
        // pixels, and 500 / 40 = 12.5 truncates back to 12.
        return vec2<int>(static_cast<int>(position.x / kCell), static_cast<int>(position.y / kCell));
    }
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
    float size;
    vec2<float> position;
};

struct Registry {
    Registry() {
        // Starts from an empty manager, so targets from an earlier benchmark cannot add to the
        // 350.
        EnemyManager::ClearInstance();
        SeedRandom(350u);
        for (int i = 0; i < kTargets; ++i) {
            const bool dwarf = i < 50;
            auto* target = new BenchTarget(BaseIdentifierItem::GenerateId(), dwarf ? 1 : 0x8C03, dwarf ? 40.0f : 60.0f);
            // The extra 20 pixels put the target in the middle of its 40-pixel cell.
            target->position = vec2<float>(RandomRange(0, 499) * kCell + 20.0f, RandomRange(0, 499) * kCell + 20.0f);
            targets.emplace_back(target);
            // Every third query misses: a point a few cells away.
            const float miss = (i % 3 == 0) ? 3.0f * kCell : 5.0f;
            points.push_back(vec2<float>(target->position.x + miss, target->position.y));
            // XOR with a nonzero constant always changes the value, so these entries never equal
            // their own target's identifier. Indices 0, 3, ... 348 take this branch: 117 of the
            // 350.
            identifiers.push_back(i % 3 == 0 ? target->id ^ 0x5A5A5A5Au : target->id);
        }
    }
    ~Registry() {
        // The targets are destroyed first, while the manager they were created under still exists.
        targets.clear();
        EnemyManager::ClearInstance();
    }
    std::vector<std::unique_ptr<BenchTarget>> targets;
    std::vector<vec2<float>> points;
    std::vector<uint32_t> identifiers;
};

void BM_FindTargetAtAmong350(benchmark::State& state) {
    Registry registry;
    EnemyManager* manager = EnemyManager::Instance();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager->FindTargetAt(registry.points[i], 0, 0xFC00 | 1));
        // Going round the whole list mixes hits and misses in the same proportion however many
        // iterations the library picks.
        i = (i + 1) % registry.points.size();
    }
    state.counters["targets"] = kTargets;
}
BENCHMARK(BM_FindTargetAtAmong350)->Unit(benchmark::kMicrosecond);

void BM_FindTargetAmong350(benchmark::State& state) {
    Registry registry;
    EnemyManager* manager = EnemyManager::Instance();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager->FindTarget(registry.identifiers[i]));
        i = (i + 1) % registry.identifiers.size();
    }
    state.counters["targets"] = kTargets;
}
BENCHMARK(BM_FindTargetAmong350)->Unit(benchmark::kNanosecond);

}  // namespace
