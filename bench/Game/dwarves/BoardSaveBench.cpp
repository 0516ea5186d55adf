// The task board's section on the generated 500 × 500 level
// (world/GeneratedLevel.h): 50 dwarves made by the board on the surface runs
// and 300 orders (dig orders below them, build orders on them for the rest),
// `AIManager::Save` into a memory buffer and `AIManager::Load` from it (the
// roster emptied between loads, untimed). Printed: each time beside its
// budget (5 ms) and its ratio to walking the same bytes through the same
// buffer four at a time, timed in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "../ThreadClock.h"
#include "ColonyLevel.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"

namespace {

constexpr int kBoardDwarves = 50;
constexpr int kBoardOrders = 300;
constexpr int kWalkRounds = 20;

// The section's bytes written and read four at a time through a buffer of
// the same kind: the bare memory walk.
double WalkSeconds(const std::string& bytes) {
    double spent = 0.0;
    for (int round = 0; round < kWalkRounds; ++round) {
        const double begin = ThreadSeconds();
        engMemoryFile out;
        out.Reserve(bytes.size());
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) out.Write(bytes.data() + at, 4);
        engMemoryFile in(out.Bytes());
        char word[4];
        while (in.Read(word, 4)) benchmark::DoNotOptimize(word);
        spent += ThreadSeconds() - begin;
    }
    return spent / kWalkRounds;
}

void ClearRoster(AIManager& board) {
    for (const Ref<CharTask>& order : board.orders) order->worker = nullptr;
    board.workers.clear();
    board.loadedRoster.clear();
}

// The level, the board with its dwarves and orders; false when skipped.
bool MakeBoard(benchmark::State& state, benchlevel::GeneratedLevel& level, AIManager*& board) {
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return false;
    board = AIManager::Instance();
    if (!colonybench::PlaceDwarves(state, *board, *level.world, runs, kBoardDwarves)) return false;
    colonybench::PlaceDigOrders(*board, *level.world, runs, kBoardOrders);
    // Build orders fill up what the dig orders leave short of 300.
    for (size_t r = 0; r < runs.size() && board->orders.Size() < kBoardOrders; ++r)
        for (const vec2<int>& cell : runs[r]) {
            if (board->orders.Size() >= kBoardOrders) break;
            board->AddTask(Ref<CharTask>(new CharTask(cell.x, cell.y, CharTaskKind::Build, 0, -1, nullptr)));
        }
    if (board->orders.Size() < kBoardOrders) {
        state.SkipWithError("the level has too few cells for the orders");
        return false;
    }
    for (int i = 0; i < kBoardOrders; i += 6) board->orders[i]->worker = board->workers[i % kBoardDwarves].Get();
    return true;
}

void TearDown(AIManager* board) {
    if (board) ClearRoster(*board);
    AIManager::ClearInstance();
    MonstersManager::ClearInstance();
}

// The board's section as it saves now.
std::string SavedBytes(AIManager& board) {
    engMemoryFile buffer;
    board.Save(buffer);
    return buffer.Bytes();
}

// Prints a pass's time beside its budget and beside walking the same bytes.
void Report(benchmark::State& state, const std::string& pass, double spent, long long rounds,
            const std::string& bytes) {
    const double ms = rounds ? spent / static_cast<double>(rounds) * 1000.0 : 0.0;
    const double walk = WalkSeconds(bytes) * 1000.0;
    state.counters[pass + "_ms"] = ms;
    state.counters["budget_" + pass + "_ms"] = 5.0;
    state.counters["walk_ms"] = walk;
    state.counters["ratio_to_walk"] = walk > 0.0 ? ms / walk : 0.0;
}

void BM_BoardSave(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    AIManager* board = nullptr;
    if (!MakeBoard(state, level, board)) return TearDown(board);
    const std::string bytes = SavedBytes(*board);
    double spent = 0.0;
    long long rounds = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        engMemoryFile out;
        out.Reserve(bytes.size());
        board->Save(out);
        spent += ThreadSeconds() - begin;
        ++rounds;
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    Report(state, "save", spent, rounds, bytes);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    TearDown(board);
}
BENCHMARK(BM_BoardSave)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BoardLoad(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    AIManager* board = nullptr;
    if (!MakeBoard(state, level, board)) return TearDown(board);
    const std::string bytes = SavedBytes(*board);
    double spent = 0.0;
    long long rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearRoster(*board);
        engMemoryFile in(bytes);
        state.ResumeTiming();
        const double begin = ThreadSeconds();
        const bool loaded = board->Load(in);
        spent += ThreadSeconds() - begin;
        ++rounds;
        if (!loaded || board->workers.Size() != kBoardDwarves || board->orders.Size() != kBoardOrders) {
            state.SkipWithError("the board did not load what it saved");
            break;
        }
    }
    Report(state, "load", spent, rounds, bytes);
    TearDown(board);
}
BENCHMARK(BM_BoardLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
