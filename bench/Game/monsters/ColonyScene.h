// The scene of the monsters' benchmarks: the generated 500 × 500 level with
// the shipped data (dwarves/ColonyLevel.h), 50 dwarves of the board on its
// flat surface runs standing as targets through every frame, and an empty
// monsters registry; the night with the view on the first dwarf on request.
// Also the timed stepping of the registry the frame figures share.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "../dwarves/ColonyLevel.h"
#include "creatures/PathMaker.h"
#include "creatures/TargetSearchGrid.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace monsterbench {

constexpr int kDwarves = 50;
// For Make: the save header's difficulty as it is.
constexpr int kHeaderDifficulty = -1;

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

class ColonyScene {
public:
    // False (the benchmark skipped with the reason) when the level or the
    // dwarves cannot be made. beforeDwarves, if given, runs once the clan's
    // levels exist and before the dwarves are placed.
    bool Make(benchmark::State& state, int difficulty = 5, const std::function<void()>& beforeDwarves = nullptr) {
        if (!colonybench::MakeLevel(state, level, runs)) return false;
        World& world = *level.world;
        LevelConfig* config = LevelConfig::Instance();
        if (!config->header) config->header = new GameSaveHeader();
        if (difficulty != kHeaderDifficulty) config->header->difficulty = difficulty;
        SaveVersion = SAVE_FORMAT_VERSION;
        new CharLevels();
        if (beforeDwarves) beforeDwarves();
        board = AIManager::Instance();
        if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves, &dwarves)) return false;
        // The dwarves stand as targets through every frame.
        for (Worker* dwarf : dwarves) dwarf->health = dwarf->maxHealth = 1.0e9f;
        manager = new MonstersManager();
        return true;
    }

    // Night (the undead leave by day), the view on the first dwarf.
    void AtNight() {
        World& world = *level.world;
        world.dayPhase = 3;
        world.phaseTimer = 0.0f;
        ViewOnFirstDwarf();
    }

    void ViewOnFirstDwarf() {
        World& world = *level.world;
        const vec2<int> first = dwarves.front()->GetCell();
        world.scroll = vec2<float>(static_cast<float>(-(first.x * world.blockSize - 960)),
                                   static_cast<float>(-(first.y * world.blockSize - 540)));
        world.UpdateViewport();
    }

    ~ColonyScene() {
        if (board) {
            board->candidates.clear();
            board->orders.clear();
            board->workers.clear();
        }
        dwarves.clear();
        MonstersWaves::ClearInstance();
        MonstersManager::ClearInstance();
        CharLevels::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
    }

    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    AIManager* board = nullptr;
    MonstersManager* manager = nullptr;
    std::vector<Worker*> dwarves;
};

// The mean time in ms of frames registry frames of step seconds, each
// starting the path searches' frame first, as the session does (the
// searches share a quota per frame). afterFrame runs after each frame,
// outside the timing.
template <class AfterFrame>
double MeanFrameMs(MonstersManager& manager, int frames, float step, AfterFrame&& afterFrame) {
    double total = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        const auto begin = Clock::now();
        PathMaker::StartFrame();
        manager.Update(step);
        total += MsSince(begin);
        afterFrame();
    }
    return total / frames;
}

inline double MeanFrameMs(MonstersManager& manager, int frames, float step) {
    return MeanFrameMs(manager, frames, step, [] {});
}

// The mean and the worst time in ms of frames calls of frame, after settle
// untimed ones.
struct FrameTimes {
    double meanMs = 0.0;
    double worstMs = 0.0;
};
template <class Frame>
FrameTimes TimeSettledFrames(int settle, int frames, Frame&& frame) {
    for (int f = 0; f < settle; ++f) frame();
    FrameTimes times;
    double total = 0.0;
    for (int f = 0; f < frames; ++f) {
        const auto begin = Clock::now();
        frame();
        const double ms = MsSince(begin);
        total += ms;
        times.worstMs = std::max(times.worstMs, ms);
    }
    times.meanMs = frames > 0 ? total / frames : 0.0;
    return times;
}

// Each asker in turn asks its searches on the state as it is, as its step
// does, over the grid opened for the steps of the registry's creatures
// (unless linear scans are asked for), rounds times: the mean time in us of
// one round, with the answers of the last. ask(asker) alone is timed;
// record(asker, what ask answered, answers) writes the answers.
template <class Asker, class Ask, class Record>
double TimeSearchRounds(const World* world, const std::vector<Ref<Creature>>& creatures,
                        const std::vector<Asker*>& askers, int rounds, Ask&& ask, Record&& record,
                        std::vector<int64_t>& answers) {
    const TargetSearchGrid::Steps steps(world, creatures);
    double total = 0.0;
    for (int round = 0; round < rounds; ++round) {
        answers.clear();
        for (Asker* asker : askers) {
            const auto begin = Clock::now();
            const auto found = ask(asker);
            total += MsSince(begin);
            record(asker, found, answers);
        }
    }
    return rounds > 0 ? total * 1000.0 / rounds : 0.0;
}

}  // namespace monsterbench
