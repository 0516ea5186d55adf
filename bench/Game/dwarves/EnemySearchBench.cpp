// The dwarves' enemy search and target choice on the combat scene
// (CombatScene.h: 50 dwarves, 300 creatures, 100 buildings on the generated
// 500 × 500 level): one frame is every dwarf's `Worker::FindCandidate`,
// timed with the thread's own clock and printed beside its budget (0.3 ms),
// and beside a brute-force pass over the same objects in the same run, in
// which every dwarf puts every target through each test in turn. Both
// passes must give every dwarf the same enemy and the same count of enemies
// seen; a difference ends the benchmark with an error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../CombatScene.h"
#include "../ThreadClock.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/GridAlgorithms.h"

namespace {

constexpr int kFrames = 300;
constexpr double kBudgetMs = 0.3;

struct Answer {
    IEnemyBase* enemy = nullptr;
    int seen = 0;
    bool operator==(const Answer& o) const { return enemy == o.enemy && seen == o.seen; }
};

// Every test of the search on every target, in the order they are listed,
// for an idle dwarf off any order on a level that is no biome.
Answer BruteForce(Worker& w) {
    Answer answer;
    int bestScore = 0;
    const int radiusSq = w.AI::radius * w.AI::radius;
    for (IEnemyBase* t : EnemyManager::Instance()->byIdentifier) {
        const int kind = t->GetKind();
        if (kind == 41 || !(kind & 0x800) || t->GetSide() == SIDE_PLAYER || !t->IsAlive()) continue;
        if (w.IsTargetRemembered(t)) continue;
        const int stance = t->GetThreatClass();
        if (!t->marked && (stance == 4 || stance == 8)) continue;
        if (t->marked && stance == 8 && !(kind & 0x1000) && !w.IsNearestFreeDefender(t)) continue;
        if (t->marked && kind == 19462 && AIManager::Instance()->CountAttackersOf(t) > 2) continue;
        const vec2<int> at = t->GetCell();
        const int d = (at - w.cell).LengthSquared();
        const bool accepted = d < 1 || (t->marked && w.state != AIAction::Sleep && w.IsEnemy(t)) ||
                              (d <= radiusSq && GridLineWalk(w.world, at, w.cell) && w.IsDiagonalOpen(at, w.cell));
        if (!accepted || (kind == 35848 && d > 4)) continue;
        ++answer.seen;
        const int score = t->marked ? d - 20 : d;
        if (!answer.enemy || score < bestScore) {
            answer.enemy = t;
            bestScore = score;
        }
    }
    return answer;
}

void BM_DwarfEnemySearch(benchmark::State& state) {
    combatscene::CombatScene scene;
    if (!scene.Make(state)) return;
    std::vector<Answer> fast(scene.dwarves.size());
    std::vector<Answer> brute(scene.dwarves.size());
    double fastSeconds = 0.0;
    double bruteSeconds = 0.0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            const double begin = ThreadSeconds();
            for (size_t i = 0; i < scene.dwarves.size(); ++i) {
                Worker& w = *scene.dwarves[i];
                fast[i].enemy = w.FindCandidate().Get();
                fast[i].seen = w.enemiesSeen;
            }
            const double middle = ThreadSeconds();
            for (size_t i = 0; i < scene.dwarves.size(); ++i) brute[i] = BruteForce(*scene.dwarves[i]);
            fastSeconds += middle - begin;
            bruteSeconds += ThreadSeconds() - middle;
        }
    }
    int found = 0;
    int seen = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
        if (!(fast[i] == brute[i])) {
            state.SkipWithError("the search and the brute-force pass choose differently");
            return;
        }
        found += fast[i].enemy != nullptr;
        seen += fast[i].seen;
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    const double fastMs = fastSeconds * 1e3 / frames;
    const double bruteMs = bruteSeconds * 1e3 / frames;
    state.counters["search_ms"] = fastMs;
    state.counters["budget_search_ms"] = kBudgetMs;
    state.counters["brute_force_ms"] = bruteMs;
    state.counters["ratio_to_brute_force"] = bruteMs > 0.0 ? fastMs / bruteMs : 0.0;
    std::printf(
        "dwarves' enemy search: 50 dwarves, 300 creatures, 100 buildings, %.4f ms per frame (budget %.1f ms); "
        "brute force %.4f ms, ratio %.2f; %d dwarves found an enemy, %d enemies seen, same answers\n",
        fastMs, kBudgetMs, bruteMs, bruteMs > 0.0 ? fastMs / bruteMs : 0.0, found, seen);
}
BENCHMARK(BM_DwarfEnemySearch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
