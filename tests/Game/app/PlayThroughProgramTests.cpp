// A campaign played through the real program as a new player plays it: a
// fresh profile, the main menu, a new campaign on planet 1, the tutorial's
// first words, the game sped up with the panel's button, cells dug where
// the screen shows ground, saved on quit and continued. Every step waits on the game's own account of it -- its log,
// its save, what the window shows -- never on a clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ClickPoints.h"
#include "ProgramFixture.h"
#include "ProgramMenuSteps.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ScriptedProgram.h"
#include "SourceText.h"
#include "TestSupport.h"
#include "data/LevelConfig.h"
#include "session/GameSaveHeader.h"

namespace {

using namespace testsupport;

#if defined(TOLVANE_PROGRAM_PATH) && defined(TOLVANE_MAIN_PAK)

// The side of a cell on screen at the game's starting zoom.
constexpr int kCellPixels = 64;
// Cells dug in the run.
constexpr int kDigs = 5;

// Grass and dirt: far less blue than red and green. Sky (blue by day and
// night, mauve at dusk), water, the house and the dwarf are not.
bool IsEarth(uint32_t c) {
    const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
              b = static_cast<int>(c & 0xFF);
    return b + 8 <= std::min(r, g);
}

// The first row of the column below the top bar where a run of earth
// starts; -1 when the column shows none.
int GroundTop(const Screenshot& shot, int x) {
    constexpr int kRun = 12;
    for (int y = shot.height / 8; y + kRun < shot.height * 7 / 8; ++y) {
        bool run = true;
        for (int k = 0; k < kRun && run; ++k) run = IsEarth(shot.At(x, y + k));
        if (run) return y;
    }
    return -1;
}

// The columns a cell apart in the middle of the window where the colony
// starts, with the first row of each where the ground's top shows. The view
// starts with a cell border at the window's middle and the home's cell
// right of it. A column on a step between two heights (whose cell would be
// dug in the side of a ledge), or behind a dwarf or a trunk, is passed by:
// its edges over most of a cell's width disagree. So are columns whose top
// stands off the others' by other than whole cells (a crop's stalks, a
// tree's crown).
std::vector<std::pair<int, int>> GroundColumns(const Screenshot& shot) {
    std::vector<std::pair<int, int>> columns;  // (x, ground top)
    if (shot.width <= 0) return columns;
    const int centre = shot.width / 2;
    for (int k = -8; k <= 7; ++k) {
        // The ground the home stands on is not to be dug.
        if (k == 0) continue;
        const int x = centre + k * kCellPixels + kCellPixels / 2;
        if (x < kCellPixels || x + kCellPixels > shot.width) continue;
        std::vector<int> edges;
        for (int dx = -kCellPixels * 7 / 16; dx <= kCellPixels * 7 / 16; dx += 4)
            if (const int top = GroundTop(shot, x + dx); top >= 0) edges.push_back(top);
        if (edges.empty()) continue;
        std::nth_element(edges.begin(), edges.begin() + static_cast<long>(edges.size() / 2), edges.end());
        const int top = edges[edges.size() / 2];
        const auto agree = std::count_if(edges.begin(), edges.end(), [top](int e) { return std::abs(e - top) <= 6; });
        if (agree < 12) continue;
        // Where the click lands is ground too, not a window over it.
        int earth = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int ex = -4; ex <= 4; ++ex) earth += IsEarth(shot.At(x + ex, top + kCellPixels * 7 / 16 + dy)) ? 1 : 0;
        if (earth < 81 * 3 / 4) continue;
        columns.push_back({x, top});
    }
    if (columns.empty()) return columns;
    std::vector<int> tops;
    for (const auto& column : columns) tops.push_back(column.second);
    std::nth_element(tops.begin(), tops.begin() + static_cast<long>(tops.size() / 2), tops.end());
    const int median = tops[tops.size() / 2];
    std::vector<std::pair<int, int>> kept;
    for (const auto& column : columns) {
        const int within = std::abs(column.second - median) % kCellPixels;
        if (within <= 6 || within >= kCellPixels - 6) kept.push_back(column);
    }
    // Nearest the middle first.
    std::stable_sort(kept.begin(), kept.end(), [centre](const auto& a, const auto& b) {
        return std::abs(a.first - centre) < std::abs(b.first - centre);
    });
    return kept;
}

// The cells a little less than half a cell below the ground's top of the
// columns found.
std::vector<WindowPoint> GroundCells(const Screenshot& shot, int count) {
    std::vector<WindowPoint> points;
    for (const auto& [x, top] : GroundColumns(shot)) {
        if (static_cast<int>(points.size()) == count) break;
        points.push_back({x, top + kCellPixels * 7 / 16});
    }
    return points;
}

// The level is on screen: ground in as many columns as the script digs.
Condition GroundShown() {
    return Shows("ground in " + std::to_string(kDigs) + " columns",
                 [](const Screenshot& shot) { return static_cast<int>(GroundCells(shot, kDigs).size()) == kDigs; });
}

// Columns whose ground stood at the same row over several looks in a row:
// the tutorial's window leaves over a moment after it is closed, and clicks
// under it till it is gone are lost; a dwarf walking by hides a column for
// a while. On some maps a cell or two cannot be reached from the others
// (across a pit, on a ledge out of a dwarf's step), so more are marked than
// the script waits to see dug.
struct GroundWatch {
    std::map<int, std::pair<int, int>> seen;  // x -> (ground top, looks in a row)
    std::vector<WindowPoint> settled;
};

constexpr int kSettledLooks = 8;
constexpr int kMarks = kDigs + 3;

Condition GroundSettled(const std::shared_ptr<GroundWatch>& watch) {
    return {"ground at the same row in " + std::to_string(kDigs) + " columns over several looks",
            [watch](ScriptedProgram& program) {
                const std::vector<std::pair<int, int>> columns = GroundColumns(program.Pixels());
                std::map<int, std::pair<int, int>> now;
                for (const auto& [x, top] : columns) {
                    const auto before = watch->seen.find(x);
                    const bool same = before != watch->seen.end() && before->second.first == top;
                    now[x] = {top, same ? before->second.second + 1 : 1};
                }
                watch->seen = std::move(now);
                watch->settled.clear();
                for (const auto& [x, top] : columns)
                    if (watch->seen[x].second >= kSettledLooks && static_cast<int>(watch->settled.size()) < kMarks)
                        watch->settled.push_back({x, top + kCellPixels * 7 / 16});
                return static_cast<int>(watch->settled.size()) >= kDigs;
            }};
}

// Clicks on the settled ground cells.
Action ClickSettledGround(const std::shared_ptr<GroundWatch>& watch) {
    return [watch](ScriptedProgram& program) {
        program.Input().Focus();
        for (const WindowPoint& point : watch->settled)
            if (!program.Input().Click(point.x, point.y)) return false;
        return true;
    };
}

// The line is logged; until it is, a click at the point now and then, as a
// player clicks again when a click did not take (a tutorial window lets
// itself be closed only once it has been read a moment).
Condition ClickedUntilLogged(const std::string& line, int x, int y) {
    auto looks = std::make_shared<int>(0);
    return {"the log line \"" + line + "\" after clicks", [line, x, y, looks](ScriptedProgram& program) {
                if (Occurrences(program.LogSinceStep(), line) > 0) return true;
                if ((*looks)++ % 20 == 0) {
                    program.Input().Focus();
                    program.Input().Click(x, y);
                }
                return false;
            }};
}

// The condition, keeping the window in the gallery once it holds.
Condition Pictured(const std::string& picture, Condition inner) {
    return {inner.what, [picture, inner](ScriptedProgram& program) {
                if (!inner.met(program)) return false;
                const Screenshot shot = program.Pixels();
                WriteGalleryPicture(picture, shot.width, shot.height, [&shot](int x, int y) { return shot.At(x, y); });
                return true;
            }};
}

// The panel's speed button, pressed until the game runs at twice its speed
// (each press goes one speed on: 1, 1.5, 2): a press at a time, the next
// once the game logged the last, or when the last seems lost.
Condition DoubleSpeed() {
    struct Presses {
        WindowPoint button;
        size_t made = 0;
        int waited = 0;
    };
    auto presses = std::make_shared<Presses>();
    return {"the log line \"Game speed 2x.\" after presses of the speed button", [presses](ScriptedProgram& program) {
                const std::string log = program.Log();
                if (Occurrences(log, "Game speed 2x.") > 0) return true;
                if (presses->button.x < 0) {
                    const auto [width, height] = program.WindowSize();
                    if (width <= 0) return false;
                    DialogPoints points(width, height);
                    presses->button = points.Centre("ui_game", "change_sp");
                    if (presses->button.x < 0) return false;
                }
                const size_t seen = Occurrences(log, "Game speed ");
                if (seen >= presses->made || ++presses->waited >= 40) {
                    program.Input().Focus();
                    program.Input().Click(presses->button.x, presses->button.y);
                    presses->made = seen + 1;
                    presses->waited = 0;
                }
                return false;
            }};
}

// The cells of the log's "Dug <block> at x,y." lines.
std::set<std::pair<int, int>> DugCells(const std::string& log) {
    std::set<std::pair<int, int>> cells;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(": Dug ") == std::string::npos) continue;
        const size_t at = line.rfind(" at ");
        int x = 0, y = 0;
        if (at != std::string::npos && std::sscanf(line.c_str() + at, " at %d,%d.", &x, &y) == 2) cells.insert({x, y});
    }
    return cells;
}

class PlayThroughProgram : public ProgramTest {
protected:
    void TearDown() override {
        LevelConfig::ClearInstance();
        ProgramTest::TearDown();
    }
};

// The steps of a new player's first minutes; `digs` names the steps the
// map decides.
std::vector<Step> FirstMinutes(std::set<std::string>* digs) {
    std::vector<Step> steps = {TheMainMenuOverTheNewLevel()};
    for (Step& step : ANewCampaignInSlotOne()) steps.push_back(std::move(step));
    // The tutorial's first window catches the pointer: a click anywhere
    // closes it, in the sky away from the cells.
    steps.push_back({"the tutorial's greeting", {Logged("Tutorial: start."), GroundShown()}, Nothing()});
    steps.push_back({"the greeting closed", {ClickedUntilLogged("Tutorial: start done.", 20, 20)}, Nothing()});
    steps.push_back({"the game at twice its speed", {DoubleSpeed()}, Nothing()});
    auto ground = std::make_shared<GroundWatch>();
    Step marked{"the cells marked where ground shows", {GroundSettled(ground)}, ClickSettledGround(ground)};
    marked.mostLooks = 1200;
    steps.push_back(marked);
    Step dug{"five cells dug", {Pictured("playthrough-first-minutes", Logged("Dug ", kDigs))}, Nothing()};
    // A dwarf walks to each and digs it.
    dug.mostLooks = 2400;
    steps.push_back(dug);
    *digs = {marked.name, dug.name};
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot1")) steps.push_back(std::move(step));
    steps.back().act = ClickOn("start", "go");
    steps.push_back({"the slot continued", {InPlay()}, Nothing()});
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot1")) steps.push_back(std::move(step));
    steps.push_back({"the goblin's quit", {MainMenu()}, ClickOn("start", "quit")});
    return steps;
}

// A new player's first minutes on planet 1: the tutorial greets the clan,
// the player sets the game to twice its speed with the panel's button,
// five cells of ground are dug where the player clicked, the game is saved
// on quit and continued into the same world, which is not made anew.
// Each new campaign makes its own map, and on some a dig cannot be done as
// the script asks (too little flat ground in sight, a dug cell that lets a
// lake in on the dwarf); such a map is played again from a fresh profile,
// as a player starts over. Any other failure fails at once.
TEST_F(PlayThroughProgram, AFreshProfileStartsPlanetOneDigsFiveCellsSavesAndContinuesTheSameWorld) {
    constexpr int kMaps = 3;
    std::string failures;
    for (int map = 1; map <= kMaps; ++map) {
        const std::string folder = dir.path() + "/map" + std::to_string(map);
        std::filesystem::create_directories(folder);
        CopyShippedArchives(folder);
        std::set<std::string> digs;
        const std::vector<Step> steps = FirstMinutes(&digs);
        ScriptedProgram program(display, folder);
        const Outcome outcome = program.Run(steps);
        const std::string log = program.Log();
        const bool mapDecided = outcome.done < steps.size() && digs.count(steps[outcome.done].name) > 0;
        if (mapDecided && map < kMaps) {
            failures += "map " + std::to_string(map) + ": " + outcome.failure.substr(0, outcome.failure.find('\n')) + "\n";
            continue;
        }
        EXPECT_EQ(outcome.failure, "") << failures;
        EXPECT_EQ(outcome.done, steps.size());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_GE(DugCells(log).size(), static_cast<size_t>(kDigs)) << log;
        // The speed button went round to twice the speed, a press a speed.
        const size_t faster = log.find("Game speed 1.5x.\n");
        ASSERT_NE(faster, std::string::npos) << log;
        EXPECT_NE(log.find("Game speed 2x.\n", faster), std::string::npos) << log;
        // Continued, not made again: the map was made once.
        EXPECT_EQ(Occurrences(log, "Generate new map..\n"), 1u) << log;
        bool read = false;
        const GameSaveHeader header = ReadHeader(program.UserFolder() + "/saves/slot1/info", &read);
        ASSERT_TRUE(read);
        EXPECT_EQ(header.singleLevel, 0);
        EXPECT_EQ(header.currentPart, 1);
        if (!failures.empty()) std::printf("played again from a fresh profile:\n%s", failures.c_str());
        return;
    }
}

#endif

}  // namespace
