// The quests' section of a game file with 200 quests, each holding three
// requirements (a tunnel of 20 recorded cells, a kill and a shop count) and
// two awards: written and read back through memory streams. Printed: the
// time of one write and one read and the section's size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../ThreadClock.h"
#include "data/BlockType.h"
#include "framework/core/engMemoryFile.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "QuestBenchWorld.h"

namespace {

constexpr int kQuests = 200;

void BM_QuestsSection200SavedAndLoaded(benchmark::State& state) {
    // Declared before both managers so that it is destroyed after them: its destructor deletes the
    // dirt block that every tunnel requirement is given below.
    QuestBenchWorld bench;
    BlockType* dirt = bench.dirt;
    SaveVersion = SAVE_FORMAT_VERSION;

    Ref<QuestsManager> registry(new QuestsManager());
    for (int q = 0; q < kQuests; ++q) {
        const std::string name = "bench_quest_" + std::to_string(q);
        registry->fileQuestNames.emplace_back(name);
        QuestInstance* quest = registry->CreateQuest(name);
        quest->hasName = quest->requirementsLoaded = 1;
        quest->titleKey = "%QuestFirstTunnelTitle";
        quest->descKey = "%QuestFirstTunnel";
        quest->awards.experience = 30;
        quest->awards.resources = {{1, 4}, {2, 1}};
        auto* tunnel = new QuestRequireDigTunnel();
        tunnel->blocks.push_back(dirt);
        tunnel->seriesLength = 30;
        // A straight line of 20 cells, short of the series of 30 asked for above; quest 7, for
        // example, records (7, 0) to (7, 19).
        for (int c = 0; c < 20; ++c) tunnel->cells.emplace_back(q, c);
        quest->requirements.push_back(tunnel);
        quest->requirements.push_back(new QuestRequireKill());
        quest->requirements.push_back(new QuestRequireShop());
        // Quests 0 and 1 are also listed as active; the other 198 are in the registry alone.
        if (q < 2) registry->activeQuests.push_back(quest);
    }
    Ref<QuestsManager> reader(new QuestsManager());
    reader->fileQuestNames = registry->fileQuestNames;

    double saveSeconds = 0.0, loadSeconds = 0.0;
    size_t bytes = 0;
    long rounds = 0;
    bool loaded = true;
    for (auto _ : state) {
        double begin = ThreadSeconds();
        // A new stream each round, so the size read below is that of one section; making it counts
        // towards the save time.
        engMemoryFile out;
        registry->Save(out);
        const double saveTime = ThreadSeconds() - begin;
        begin = ThreadSeconds();
        engMemoryFile in(out.Bytes());
        // Load stands first so that it runs even after an earlier round failed, while one failure
        // keeps the flag false to the end. The reader is reused, so the count also shows that a
        // load replaces the quests of the round before: adding to them would give 400 in round
        // two.
        loaded = reader->Load(in) && loaded && reader->quests.size() == static_cast<size_t>(kQuests);
        const double loadTime = ThreadSeconds() - begin;
        saveSeconds += saveTime;
        loadSeconds += loadTime;
        bytes = out.Bytes().size();
        ++rounds;
        state.SetIterationTime(saveTime + loadTime);
    }
    if (Messager* messager = Messager::PeekInstance()) messager->lines.clear();
    registry->quests.clear();
    registry->activeQuests.clear();
    reader->quests.clear();
    reader->activeQuests.clear();
    QuestsManager::ClearInstance();
    // Reported only after the managers are emptied, so a failed run leaves no quests behind
    // either.
    if (!loaded) state.SkipWithError("the section did not load whole");
    // Mean per round in milliseconds: 0.1 s over 50 rounds gives 2 ms.
    const double saveMs = saveSeconds / static_cast<double>(rounds) * 1e3;
    const double loadMs = loadSeconds / static_cast<double>(rounds) * 1e3;
    std::printf("quests section: %d quests, %zu bytes: saved in %.3f ms, loaded in %.3f ms (no budget; printed)\n",
                kQuests, bytes, saveMs, loadMs);
    state.counters["save_ms"] = saveMs;
    state.counters["load_ms"] = loadMs;
    state.counters["bytes"] = static_cast<double>(bytes);
}
// Manual time makes the reported figure the save and load sum set in each round.
BENCHMARK(BM_QuestsSection200SavedAndLoaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
