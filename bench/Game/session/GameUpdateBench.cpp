// Ten seconds of play of the real Game: its loading steps over the shipped
// content, then 600 frames of 1/60 s of Game::Update in play mode, each
// frame drawn after it. Two levels: campaign level 1 as the loading steps
// generate it, and a 500 × 500 custom level started the way the custom game
// dialog starts one. Each prints the mean and the worst update beside the
// frame (16.7 ms) and its budget (4 ms), the draw's mean and worst, and the
// heap allocations of a steady frame (after the first second; goal: none).
// Times are the thread's own: the machine is shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>

#include "AllocationCounter.h"
#include "ShippedGame.h"
#include "ThreadClock.h"
#include "data/XmlLoader.h"
#include "session/Game.h"
#include "ui/CustomGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/StartDialog.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"

namespace {

// The custom game dialog's options as the player picks them: the usual
// planet, the added "bench" size, normal humidity and the technology tree.
std::array<CustomGameOption, CustomGameDialog::OPTION_COUNT> BenchOptions() {
    std::array<CustomGameOption, CustomGameDialog::OPTION_COUNT> options;
    const auto named = [](const char* name) { return CustomGameOption{{{0, HashStringBase<32>(name), name}}, "", 0}; };
    const auto numbered = [](int id) { return CustomGameOption{{{id, {}, ""}}, "", 0}; };
    options[CustomGameDialog::OPTION_SIZE] = named("bench");
    options[CustomGameDialog::OPTION_HUMIDITY] = named("normal");
    options[CustomGameDialog::OPTION_WORLD_TYPE] = named("usual_medium");
    options[CustomGameDialog::OPTION_TECH_MODE] = numbered(2);
    options[CustomGameDialog::OPTION_GAME_MODE] = numbered(0);
    options[CustomGameDialog::OPTION_DIFFICULTY] = numbered(2);
    return options;
}

constexpr int kFrames = 600;
// The first second carries the start of the level: what is made once.
constexpr int kWarmFrames = 60;
constexpr float kDt = 1.0f / 60.0f;

// From the main menu to play over the level it shows, as the menu does after
// a game is loaded, with the view on the clan's home.
void PlayShownLevel(Game& game) {
    if (game.mainMenuDialog) game.mainMenuDialog->Hide();
    game.mainMenuDialog.Reset();
    game.mode = GameMode::Play;
    game.paused = false;
    if (game.hud) game.hud->SetShown(true);
    game.world->CenterView();
}

// A size of the templates that the custom game can choose, while it lives:
// the shipped sizes stop short of 500 × 500.
class AddedSize {
public:
    AddedSize(const char* name, const char* value) {
        engXmlNode sizes = XmlLoader::Instance()->templates.root.FirstChildElement("sizes");
        if (!sizes) return;
        node_ = sizes.AddChildElement(name);
        node_.SetAttribute("value", value);
    }
    ~AddedSize() {
        if (node_) node_.element->Parent()->RemoveChild(node_.element);
    }
    AddedSize(const AddedSize&) = delete;
    AddedSize& operator=(const AddedSize&) = delete;

    bool Added() const { return node_.IsValid(); }

private:
    engXmlNode node_;
};

// The same levels every run, while it lives.
struct FixedSeeds {
    FixedSeeds() { LevelGenerator::SetFixedSeeds(1, 20261215); }
    ~FixedSeeds() { LevelGenerator::ClearFixedSeeds(); }
};

struct Figures {
    double updateTotal = 0.0;
    double updateWorst = 0.0;
    int worstFrame = 0;
    double updateWorstAfterFirst = 0.0;
    double drawTotal = 0.0;
    double drawWorst = 0.0;
    long updateAllocations = 0;
    long updateAllocationsWorst = 0;
    long drawAllocations = 0;
    long drawAllocationsWorst = 0;
};

void StepGame(benchmark::State& state, bool large) {
    FixedSeeds seeds;
    ShippedGame shipped("tolvane-update-bench");
    if (!shipped.Load()) {
        state.SkipWithError("the shipped level did not load (main.pak beside the program?)");
        return;
    }
    Game& game = *shipped.game;
    std::unique_ptr<AddedSize> size;
    if (large) {
        // A custom level as the custom game dialog starts one.
        size = std::make_unique<AddedSize>("bench", "500,500");
        if (size->Added())
            game.StartCustomGame(BenchOptions(), 0);
        if (game.mode != GameMode::Play || game.world->width != 500 || game.world->height != 500) {
            state.SkipWithError("no 500 × 500 custom level");
            return;
        }
    } else {
        PlayShownLevel(game);
    }

    Figures f;
    int frame = 0;
    for (auto _ : state) {
        benchalloc::Start();
        const double start = ThreadSeconds();
        game.Update(kDt);
        const double update = ThreadSeconds() - start;
        const long updateAllocations = benchalloc::Stop();

        benchalloc::Start();
        const double drawStart = ThreadSeconds();
        game.Draw();
        const double draw = ThreadSeconds() - drawStart;
        const long drawAllocations = benchalloc::Stop();

        state.SetIterationTime(update);
        f.updateTotal += update;
        if (update > f.updateWorst) {
            f.updateWorst = update;
            f.worstFrame = frame;
        }
        if (frame > 0) f.updateWorstAfterFirst = std::max(f.updateWorstAfterFirst, update);
        f.drawTotal += draw;
        f.drawWorst = std::max(f.drawWorst, draw);
        if (frame >= kWarmFrames) {
            f.updateAllocations += updateAllocations;
            f.updateAllocationsWorst = std::max(f.updateAllocationsWorst, updateAllocations);
            f.drawAllocations += drawAllocations;
            f.drawAllocationsWorst = std::max(f.drawAllocationsWorst, drawAllocations);
        }
        ++frame;
    }
    const double frames = static_cast<double>(frame);
    const double steady = static_cast<double>(std::max(1, frame - kWarmFrames));
    state.counters["mean_ms"] = f.updateTotal / frames * 1e3;
    state.counters["worst_ms"] = f.updateWorst * 1e3;
    state.counters["worst_frame"] = f.worstFrame;
    // The first frame of a level makes what the level keeps.
    state.counters["worst_after_first_ms"] = f.updateWorstAfterFirst * 1e3;
    state.counters["frame_ms"] = 1000.0 / 60.0;
    state.counters["budget_ms"] = 4.0;
    state.counters["draw_mean_ms"] = f.drawTotal / frames * 1e3;
    state.counters["draw_worst_ms"] = f.drawWorst * 1e3;
    state.counters["allocs_per_frame"] = static_cast<double>(f.updateAllocations) / steady;
    state.counters["allocs_worst_frame"] = static_cast<double>(f.updateAllocationsWorst);
    state.counters["draw_allocs_per_frame"] = static_cast<double>(f.drawAllocations) / steady;
    state.counters["draw_allocs_worst_frame"] = static_cast<double>(f.drawAllocationsWorst);
    state.counters["cells"] = static_cast<double>(game.world->width * game.world->height);
}

void BM_GameUpdateLevel1(benchmark::State& state) { StepGame(state, false); }
BENCHMARK(BM_GameUpdateLevel1)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GameUpdate500(benchmark::State& state) { StepGame(state, true); }
BENCHMARK(BM_GameUpdate500)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
