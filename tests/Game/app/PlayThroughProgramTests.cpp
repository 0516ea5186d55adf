// A campaign played through the real program as a new player plays it: a
// fresh profile, the main menu, a new campaign on planet 1, the tutorial's
// first words, cells dug where the screen shows ground, saved on quit and
// continued. Every step waits on the game's own account of it -- its log,
// its save, what the window shows -- never on a clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// The points of `count` cells of the top ground row, a cell apart, in the
// middle of the window where the colony starts, nearest the home first:
// in each column a little less than half a cell below the ground's top.
// The view starts with a cell border at the window's middle and the home's
// cell right of it. Columns whose top stands off the others' by other than
// whole cells (a crop's stalks, a tree's crown) or by more than a cell (a
// ledge, a pit) are passed by.
std::vector<WindowPoint> GroundCells(const Screenshot& shot, int count) {
    std::vector<WindowPoint> points;
    if (shot.width <= 0) return points;
    const int centre = shot.width / 2;
    std::vector<std::pair<int, int>> columns;  // (x, ground top)
    for (int k = -8; k <= 7; ++k) {
        // The ground the home stands on is not to be dug.
        if (k == 0) continue;
        const int x = centre + k * kCellPixels + kCellPixels / 2;
        if (x < kCellPixels || x + kCellPixels > shot.width) continue;
        // The column's edges over most of a cell's width agree: a column on
        // a step between two heights (whose cell would be dug in the side of
        // a ledge) is passed by, and so is one behind a dwarf or a trunk.
        std::vector<int> edges;
        for (int dx = -kCellPixels * 7 / 16; dx <= kCellPixels * 7 / 16; dx += 4)
            if (const int top = GroundTop(shot, x + dx); top >= 0) edges.push_back(top);
        if (edges.empty()) continue;
        std::nth_element(edges.begin(), edges.begin() + static_cast<long>(edges.size() / 2), edges.end());
        const int top = edges[edges.size() / 2];
        const auto agree = std::count_if(edges.begin(), edges.end(), [top](int e) { return std::abs(e - top) <= 6; });
        if (agree < 12) continue;
        columns.push_back({x, top});
    }
    if (columns.empty()) return points;
    std::vector<int> tops;
    for (const auto& column : columns) tops.push_back(column.second);
    std::nth_element(tops.begin(), tops.begin() + static_cast<long>(tops.size() / 2), tops.end());
    const int median = tops[tops.size() / 2];
    // Nearest the middle first.
    std::stable_sort(columns.begin(), columns.end(), [centre](const auto& a, const auto& b) {
        return std::abs(a.first - centre) < std::abs(b.first - centre);
    });
    for (const auto& [x, top] : columns) {
        const int off = std::abs(top - median);
        const int within = off % kCellPixels;
        if (off > kCellPixels + 6 || (within > 6 && within < kCellPixels - 6)) continue;
        points.push_back({x, top + kCellPixels * 7 / 16});
        if (static_cast<int>(points.size()) == count) break;
    }
    return points;
}

// Clicks on the cells where the window shows ground; fails when it shows
// too few.
Action ClickGroundCells(int count) {
    return [count](ScriptedProgram& program) {
        const std::vector<WindowPoint> points = GroundCells(program.Pixels(), count);
        if (static_cast<int>(points.size()) < count) {
            program.Why("ground shown in " + std::to_string(points.size()) + " columns, not " + std::to_string(count));
            return false;
        }
        program.Input().Focus();
        for (const WindowPoint& point : points)
            if (!program.Input().Click(point.x, point.y)) return false;
        return true;
    };
}

// The level is on screen: ground in the cells the script digs.
Condition GroundShown() {
    return Shows("ground in " + std::to_string(kDigs) + " columns",
                 [](const Screenshot& shot) { return static_cast<int>(GroundCells(shot, kDigs).size()) == kDigs; });
}

// The same ground cells found over several looks: the tutorial's window
// leaves over a moment after it is closed, and clicks under it till it is
// gone are lost.
Condition GroundSettled() {
    struct Seen {
        std::vector<std::pair<int, int>> cells;
        int looks = 0;
    };
    auto seen = std::make_shared<Seen>();
    return {"the same ground in " + std::to_string(kDigs) + " columns over several looks",
            [seen](ScriptedProgram& program) {
                std::vector<std::pair<int, int>> cells;
                for (const WindowPoint& point : GroundCells(program.Pixels(), kDigs)) cells.push_back({point.x, point.y});
                if (static_cast<int>(cells.size()) < kDigs || cells != seen->cells) {
                    seen->cells = std::move(cells);
                    seen->looks = 0;
                    return false;
                }
                return ++seen->looks >= 8;
            }};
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
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        CopyShippedArchives(dir.path());
    }
    void TearDown() override {
        LevelConfig::ClearInstance();
        ProgramTest::TearDown();
    }
};

// A new player's first minutes on planet 1: the tutorial greets the clan,
// five cells of ground are dug where the player clicked, the game is saved
// on quit and continued into the same world, which is not made anew.
TEST_F(PlayThroughProgram, AFreshProfileStartsPlanetOneDigsFiveCellsSavesAndContinuesTheSameWorld) {
    std::vector<Step> steps = {TheMainMenuOverTheNewLevel()};
    for (Step& step : ANewCampaignInSlotOne()) steps.push_back(std::move(step));
    // The tutorial's first window catches the pointer: a click anywhere
    // closes it, in the sky away from the cells.
    steps.push_back({"the tutorial's greeting", {Logged("Tutorial: start."), GroundShown()}, Nothing()});
    steps.push_back({"the greeting closed", {ClickedUntilLogged("Tutorial: start done.", 20, 20)}, Nothing()});
    Step marked{"the cells marked where ground shows", {GroundSettled()}, ClickGroundCells(kDigs)};
    marked.mostLooks = 1200;
    steps.push_back(marked);
    Step dug{"five cells dug", {Logged("Dug ", kDigs)}, Nothing()};
    // A dwarf walks to each and digs it.
    dug.mostLooks = 2400;
    steps.push_back(dug);
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot1")) steps.push_back(std::move(step));
    steps.back().act = ClickOn("start", "go");
    steps.push_back({"the slot continued", {InPlay()}, Nothing()});
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot1")) steps.push_back(std::move(step));
    steps.push_back({"the goblin's quit", {MainMenu()}, ClickOn("start", "quit")});

    ScriptedProgram program(display, dir.path());
    const Outcome outcome = program.Run(steps);
    const std::string log = program.Log();
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.done, steps.size());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(DugCells(log).size(), static_cast<size_t>(kDigs)) << log;
    // Continued, not made again: the map was made once.
    EXPECT_EQ(Occurrences(log, "Generate new map..\n"), 1u) << log;
    bool read = false;
    const GameSaveHeader header = ReadHeader(program.UserFolder() + "/saves/slot1/info", &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(header.singleLevel, 0);
    EXPECT_EQ(header.currentPart, 1);
}

#endif

}  // namespace
