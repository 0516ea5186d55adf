// The colony step on the generated 500 × 500 level (world/GeneratedLevel.h):
// 50 dwarves made by the board on the surface runs, 300 dig orders on the
// blocks below them, 40 build orders of walls on the runs with the walls in
// a warehouse, and 200 dropped items, `AIManager::Update` (which runs
// every `Worker::Update`) over 6 s of game time at 1/60 s. Printed: the time
// per frame beside its budget (0.5 ms), split into the dwarves' update
// (frames without a pass) and the board's passes (the extra time of frames
// in which the check or the assignment pass ran), and its ratio to 50 bare
// dwarf-sized agents walking the same level's runs, timed in the same run.
// Path searches are not counted: between frames (untimed) every pending
// search is run to its end, so a timed frame only takes finished paths over;
// the searches a dwarf starts and advances within one frame are counted and
// printed, and so are the dwarf frames spent climbing (the dwarves' own
// moves, untimed count). The bench level loads no skeletons, so no skeleton
// is stepped and the animation choice runs on empty slots.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "../ThreadClock.h"
#include "../creatures/RunWalkers.h"
#include "ColonyLevel.h"
#include "creatures/AI.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMan.h"
#include "data/Config.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kOrders = 300;
constexpr int kItems = 200;
constexpr int kBuilds = 40;
constexpr int kFrames = 360;  // 6 s at 1/60 s
constexpr float kFrame = 1.0f / 60.0f;

// A bare agent of a dwarf's size walking its run.
class Agent : public runwalkers::RunWalker<AI> {
public:
    explicit Agent(World* w) : RunWalker<AI>(w, "walker") {
        health = maxHealth = 10.0f;
        walkSpeed = 80;
        climbSpeed = ladderClimbSpeed = 60;
        width = 20;
        height = 46;
        fallHeight = 3;
        box.SetSize(20.0f, 0.65f * 46.0f);
    }
};

// Runs every search the dwarves and the board have pending to its end.
// Returns the number of rounds it took.
int FinishSearches(AIManager& board) {
    int rounds = 0;
    for (bool pending = true; pending && rounds < 200; ++rounds) {
        PathMaker::StartFrame();
        pending = false;
        for (const Ref<Worker>& w : board.workers) {
            if (!w) continue;
            if (w->taken && w->taken->paths && !w->taken->paths->requests.empty() && !w->taken->paths->RunAll())
                pending = true;
            if (w->pathMan && !w->pathMan->requests.empty() && !w->pathMan->RunAll()) pending = true;
        }
        if (board.pathsByWorker.HasPendingRequests() && !board.pathsByWorker.AllFinished()) {
            board.pathsByWorker.ProcessRequests();
            pending = true;
        }
        if (board.pathsByOrder.HasPendingRequests() && !board.pathsByOrder.AllFinished()) {
            board.pathsByOrder.ProcessRequests();
            pending = true;
        }
    }
    PathMaker::StartFrame();
    return rounds;
}

void BM_ColonyStep(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    World& world = *level.world;
    AIManager* board = AIManager::Instance();
    if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves)) return;
    const int made = colonybench::PlaceDigOrders(*board, world, runs, kOrders);
    std::vector<std::unique_ptr<ItemEntity>> stores;
    const int builds = colonybench::PlaceBuildOrders(*board, world, runs, kBuilds, stores);
    colonybench::DropItems(world, runs, kItems);
    const size_t itemsBefore = world.dynamicObjects.size();

    std::vector<Ref<Agent>> agents;
    for (int i = 0; i < kDwarves; ++i) {
        Ref<Agent> agent(new Agent(&world));
        runwalkers::PlaceOnRun(*agent, runs, i * 7);
        agents.push_back(agent);
    }
    runwalkers::Settle(agents, kFrame);
    for (const Ref<Agent>& agent : agents) agent->WalkTo(agent->ends[1]);

    double updateSeconds = 0.0;
    double passSeconds = 0.0;
    double allSeconds = 0.0;
    double agentSeconds = 0.0;
    long long updateFrames = 0;
    long long passFrames = 0;
    long long frames = 0;
    long long searchAdvances = 0;
    long long searchRounds = 0;
    long long climbingFrames = 0;
    int digging = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            searchRounds += FinishSearches(*board);
            const bool pass = (board->assignEnabled && board->assignTimer - kFrame <= 0.0f) ||
                              (board->checksEnabled && board->checkTimer - kFrame <= 0.0f);
            const double begin = ThreadSeconds();
            board->Update(kFrame);
            const double spent = ThreadSeconds() - begin;
            searchAdvances += PathMaker::searchesThisFrame;
            for (const Ref<Worker>& w : board->workers)
                if (w && w->state == AIAction::Climb) ++climbingFrames;
            allSeconds += spent;
            ++frames;
            if (pass) {
                passSeconds += spent;
                ++passFrames;
            } else {
                updateSeconds += spent;
                ++updateFrames;
            }
            const double agentBegin = ThreadSeconds();
            for (const Ref<Agent>& agent : agents) agent->Update(kFrame);
            agentSeconds += ThreadSeconds() - agentBegin;
            for (const Ref<Agent>& agent : agents)
                if (agent->GetState() == AIAction::Stopped || agent->GetState() == AIAction::None)
                    agent->WalkTo(agent->ends[agent->cell.x >= agent->ends[1].x ? 0 : 1]);
        }
    }
    int collecting = 0;
    int hauling = 0;
    for (const Ref<Worker>& w : board->workers) {
        if (w && w->job == AIAction::Dig) ++digging;
        if (w && w->job == AIAction::Steal) ++collecting;
        if (w && (w->job == AIAction::ReturnHome || w->job == AIAction::GoToResource || w->job == AIAction::Build))
            ++hauling;
    }
    // The world's own update, not run here, would take the faded ones away.
    int pickedUp = static_cast<int>(itemsBefore) - static_cast<int>(world.dynamicObjects.size());
    for (const Ref<DynamicEntity>& item : world.dynamicObjects)
        if (item && item->fading) ++pickedUp;
    int buildsLeft = 0;
    for (const Ref<CharTask>& order : board->orders)
        if (order->kind == CharTaskKind::Build) ++buildsLeft;
    const double ms = frames ? allSeconds * 1e3 / static_cast<double>(frames) : 0.0;
    const double updateMs = updateFrames ? updateSeconds * 1e3 / static_cast<double>(updateFrames) : 0.0;
    const double passFrameMs = passFrames ? passSeconds * 1e3 / static_cast<double>(passFrames) : 0.0;
    const double passMs = passFrameMs > updateMs ? passFrameMs - updateMs : 0.0;
    const double agentMs = frames ? agentSeconds * 1e3 / static_cast<double>(frames) : 0.0;
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_ms_per_frame"] = 0.5;
    state.counters["search_advances"] = static_cast<double>(searchAdvances);
    std::printf(
        "colony step on the generated level: %d dwarves, %d dig orders, %d build orders, %d items, %lld "
        "frames of 1/60 s: "
        "%.3f ms per frame (budget 0.5 ms); dwarves' update %.3f ms per frame, the board's pass %.3f ms "
        "more in %lld of them (%.3f ms per frame spread); 50 bare dwarf-sized agents %.3f ms per frame, "
        "ratio %.2f; path searches run between frames (%lld rounds), %lld advanced inside timed "
        "frames; %lld dwarf frames spent climbing; %d orders left (%d builds), %d dwarves digging, %d "
        "collecting and %d fetching, building or unloading at the end, %d items picked up\n",
        kDwarves, made, builds, kItems, frames, ms, updateMs, passMs, passFrames,
        frames ? passMs * static_cast<double>(passFrames) / static_cast<double>(frames) : 0.0, agentMs,
        agentMs > 0.0 ? ms / agentMs : 0.0, searchRounds, searchAdvances, climbingFrames, board->orders.Size(),
        buildsLeft, digging, collecting, hauling, pickedUp);
    board->candidates.clear();
    board->orders.clear();
    board->workers.clear();
    world.dynamicObjects.clear();
    world.warehouses.clear();
    AIManager::ClearInstance();
}
BENCHMARK(BM_ColonyStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
