// The creature step and the creature record on a generated 500 × 500 level:
// 50 dwarf-sized and 300 monster-sized creatures walking back and forth
// along the level's flat surface runs, combat idle, each with a running
// affect. One frame of 1/60 s per iteration (`Battle::ChooseTarget` and
// `Creature::Update`, which runs the combat tick, the affects and the agent
// step); printed beside its budget of 1 ms. Then the records of those 350
// creatures, each with a 100-point path, written to and read from one
// memory buffer, each way beside its budget of 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "RunWalkers.h"
#include "creatures/AffecterContainer.h"
#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "dwarves/Affects.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "session/GameSaveHeader.h"
#include "world/GeneratedLevel.h"

namespace {

constexpr int kCreatures = 350;
constexpr int kDwarfSized = 50;
constexpr float kFrame = 1.0f / 60.0f;

// The creature counterpart of the plain agent walker: it is given a starting cell and no world,
// and it takes its size from a flag.
class Walker : public runwalkers::RunWalker<Creature> {
public:
    Walker(const vec2<int>& at, bool dwarfSized) : RunWalker<Creature>(HashStringBase<32>("skeleton"), at, 0x8C03) {
        health = maxHealth = 10.0f;
        walkSpeed = 80;
        climbSpeed = ladderClimbSpeed = 60;
        width = dwarfSized ? 20 : 26;
        height = dwarfSized ? 46 : 40;
        fallHeight = 3;
        box.SetSize(static_cast<float>(width), 0.65f * static_cast<float>(height));
        // The box is placed only once its size has been set.
        PlaceBox();
        // Gives Update an affect to run, so that the measured step includes that work.
        Add(new AffSpeed(1.0f, 1.0e6f));
    }
};

// Holds the level and its creatures for the step benchmark. The constructor cannot return a
// failure, so it leaves a text in level.error; callers check that before the first Frame.
struct Colony {
    Colony() {
        if (!level.Generate()) return;
        // The pointer is not kept, because the destructor clears the manager through the class
        // itself. It is made before the first creature.
        new MonstersManager();
        std::vector<std::vector<vec2<int>>> runs;
        level.world->FindFlatSurfaceRuns(-1, 8, runs);
        if (runs.empty()) {
            // Written into the level's own error, so one check by the caller covers both a failed
            // generation and a level without runs.
            level.error = "the level has no flat surface runs";
            return;
        }
        for (int i = 0; i < kCreatures; ++i) {
            // The run and the start are both looked up with the same index i, so they belong
            // together; the two ends of the run become the ends of the creature's walk.
            const std::vector<vec2<int>>& run = runwalkers::RunOf(runs, i);
            Ref<Walker> creature(new Walker(runwalkers::StartOf(runs, i), i < kDwarfSized));
            creature->ends[0] = run.front();
            creature->ends[1] = run.back();
            creatures.push_back(creature);
        }
    }
    // The creatures go first, while both managers still exist. The level goes last, since members
    // are destroyed after this body has run.
    ~Colony() {
        creatures.clear();
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
    }
    // Each creature chooses its target and moves before the next one has its turn, so later
    // creatures meet the earlier ones at their new places.
    void Frame() {
        for (const Ref<Walker>& creature : creatures) {
            creature->ChooseTarget(kFrame);
            creature->Update(kFrame);
        }
    }
    benchlevel::GeneratedLevel level;
    std::vector<Ref<Walker>> creatures;
};

void BM_CreatureStep50Dwarves300Monsters(benchmark::State& state) {
    Colony colony;
    if (!colony.level.error.empty()) {
        state.SkipWithError(colony.level.error.c_str());
        return;
    }
    // Settle on the ground before timing.
    for (int frame = 0; frame < 120; ++frame) colony.Frame();
    // The 120 frames above are 2 s of game time and are not measured. The last argument is the
    // budget in milliseconds.
    const runwalkers::Figures figures = runwalkers::TimeWalks(state, colony.creatures, [&] { colony.Frame(); }, 1.0);
    std::printf("creature step: 50 dwarf-sized and 300 monster-sized creatures, %.3f ms per frame (budget 1 ms); "
                "%lld arrivals in %lld frames\n",
                figures.msPerFrame, figures.arrivals, figures.frames);
}
BENCHMARK(BM_CreatureStep50Dwarves300Monsters)->Unit(benchmark::kMicrosecond)->Iterations(1200);

// Records as a saved game holds them: a 100-point path and a remembered
// threat each.
std::vector<Ref<Creature>> MakeRecords() {
    std::vector<Ref<Creature>> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        Ref<Creature> creature(new Creature(HashStringBase<32>("skeleton"), vec2<int>(10 + i, 40), 0x8C03));
        creature->width = i < kDwarfSized ? 20 : 26;
        creature->height = i < kDwarfSized ? 46 : 40;
        for (int p = 0; p < 100; ++p) creature->path->points.push_back(new PathPoint(10 + p, 40 + (p % 7)));
        creature->history = {{1, 2}, {2, 2}, {3, 2}, {4, 3}};
        creature->lifeTime = 100.0f;
        creatures.push_back(creature);
    }
    // A second loop, because a threat points at the next creature, which must already exist. The
    // remainder closes the ring: creature 349 gets (349 + 1) % 350 = 0 as its target.
    for (int i = 0; i < kCreatures; ++i) {
        BattleTargetEntry threat;
        threat.target = creatures[static_cast<size_t>((i + 1) % kCreatures)].Get();
        creatures[static_cast<size_t>(i)]->threats.push_back(threat);
    }
    return creatures;
}

// Gives the mean time of one run and, as a side effect, sets the two time counters, so each
// benchmark calls it once. For example, 0.8 s over 200 runs gives 0.8 * 1000 / 200 = 4 ms. With no
// runs the divisor is 1, which avoids a division by zero.
double Milliseconds(benchmark::State& state, double seconds, long long runs) {
    const double ms = seconds * 1e3 / static_cast<double>(runs > 0 ? runs : 1);
    state.counters["ms"] = ms;
    state.counters["budget_ms"] = 5.0;
    return ms;
}

void BM_CreatureRecords350Save(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    std::vector<Ref<Creature>> creatures = MakeRecords();
    size_t bytes = 0;
    double total = 0.0;
    long long runs = 0;
    for (auto _ : state) {
        // A clock of its own beside the benchmark's, since the printed line needs the total. It
        // starts before the file is made, so the reservation counts as part of saving.
        const auto begin = std::chrono::steady_clock::now();
        engMemoryFile out;
        out.Reserve(2 << 20);
        for (const Ref<Creature>& creature : creatures) creature->Save(out);
        bytes = out.Bytes().size();
        benchmark::DoNotOptimize(bytes);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++runs;
    }
    std::printf("creature records: 350 saved, %.3f ms (budget 5 ms), %zu bytes\n", Milliseconds(state, total, runs),
                bytes);
    state.counters["bytes"] = static_cast<double>(bytes);
    // Released by hand, because the vector would otherwise outlive the manager cleared on the next
    // line.
    creatures.clear();
    EnemyManager::ClearInstance();
}
BENCHMARK(BM_CreatureRecords350Save)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_CreatureRecords350Load(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    engMemoryFile out;
    // The whole vector lives until the loop ends, so each threat's target still exists while its
    // record is written. The creatures are gone before the timed loads begin.
    for (const Ref<Creature>& creature : MakeRecords()) creature->Save(out);
    const std::string bytes = out.Bytes();
    double total = 0.0;
    long long runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Ref<Creature>> fresh;
        // These creatures have no path, history or threats yet, so whatever they hold of those
        // after Load came from the records.
        for (int i = 0; i < kCreatures; ++i)
            fresh.push_back(new Creature(HashStringBase<32>("skeleton"), vec2<int>(), 0x8C03));
        engMemoryFile in(bytes);
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        bool ok = true;
        // The call comes before &&, so one failed record does not stop the others from being read
        // and timed.
        for (const Ref<Creature>& creature : fresh) ok = creature->Load(in) && ok;
        // Runs once, after the last record: record 0 has creature 1 as its threat, and that
        // creature's own record is read only later. Its time counts towards the load budget.
        EnemyManager::Instance()->SortTargets();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++runs;
        if (!ok) state.SkipWithError("a record failed to load");
        state.PauseTiming();
        // Done while the timer is paused and after the second clock has been read, so neither
        // figure includes the release. It also leaves no loaded creature behind when the manager
        // is cleared at the end.
        fresh.clear();
        state.ResumeTiming();
    }
    std::printf("creature records: 350 loaded, %.3f ms (budget 5 ms)\n", Milliseconds(state, total, runs));
    EnemyManager::ClearInstance();
}
BENCHMARK(BM_CreatureRecords350Load)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
