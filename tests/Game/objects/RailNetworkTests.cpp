// The rail network: segments following the rail cells laid and taken up,
// the trolleys and switches each segment lists, the calls that send the
// nearest free trolley, the stops, and the achievement of a long line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RailFixtures.h"

namespace {

using railtest::RailTest;

TEST_F(RailTest, SegmentsFollowTheRailCellsLaidAndTakenUp) {
    // "+x" lays a rail cell of row 1, "-x" takes it up, "+x:y" another row.
    const struct {
        const char* what;
        std::vector<std::string> steps;
        const char* segments;
    } cases[] = {
        {"1, 2, 3 in order", {"+1", "+2", "+3"}, "1:[1,3]"},
        {"3, 2, 1 backwards", {"+3", "+2", "+1"}, "1:[1,3]"},
        {"1, 3, then 2 bridges the gap", {"+1", "+3", "+2"}, "1:[1,3]"},
        {"a gap of one column keeps two", {"+1", "+3"}, "1:[1,1] 1:[3,3]"},
        {"another row is another segment", {"+1", "+2:2", "+2"}, "1:[1,2] 2:[2,2]"},
        {"the middle of [1, 3] leaves two", {"+1", "+2", "+3", "-2"}, "1:[1,1] 1:[3,3]"},
        {"the last end shrinks", {"+1", "+2", "+3", "-3"}, "1:[1,2]"},
        {"the first end shrinks", {"+1", "+2", "+3", "-1"}, "1:[2,3]"},
        {"the only cell removes it", {"+4", "-4"}, ""},
        {"a cell on no segment changes nothing", {"+1", "+2", "-5"}, "1:[1,2]"},
        // Rail blocks register once; a second registration is kept as laid.
        {"a cell inside a segment opens its own", {"+1", "+2", "+3", "+2"}, "1:[1,3] 1:[2,2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RailManager::ClearInstance();
        Map({".......", ".......", "......."});
        for (const std::string& step : c.steps) {
            const size_t colon = step.find(':');
            const int x = std::stoi(step.substr(1, colon - 1));
            const int y = colon == std::string::npos ? 1 : std::stoi(step.substr(colon + 1));
            if (step[0] == '+')
                Network()->AddRail({x, y});
            else
                Network()->RemoveRail({x, y});
        }
        EXPECT_EQ(Segments(), c.segments);
        // Every cell of a segment is found there, and no other cell.
        for (int x = 0; x < 7; ++x) {
            const Rails* found = Network()->FindRail({x, 1});
            bool inside = false;
            for (const Ref<Rails>& s : Network()->rails) inside = inside || s->Contains({x, 1});
            EXPECT_EQ(found != nullptr, inside) << x;
        }
    }
}

TEST_F(RailTest, ASegmentListsTheLiveTrolleysAndSwitchesOfItsCellsByColumn) {
    RailRow(12, 2, 9);
    Ref<TrolleyEntity> late = Trolley(8);
    Ref<TrolleyEntity> early = Trolley(3);
    Ref<TrolleySwitchEntity> lever = Switch(5);
    Ref<TrolleyEntity> offRail = Trolley(10);
    Ref<TrolleyEntity> gone = Trolley(6);
    gone->removed = 1;
    Ref<TrolleyEntity> above = Place<TrolleyEntity>("trolley", 4, 0);
    Place<ItemEntity>("crate", 7);
    Rails* segment = Network()->FindRail({2, 1});
    ASSERT_NE(segment, nullptr);
    segment->Rebuild();
    ASSERT_EQ(segment->trolleys.size(), 2u);
    // By column, whatever the order they were placed in.
    EXPECT_EQ(segment->trolleys[0].Get(), early.Get());
    EXPECT_EQ(segment->trolleys[1].Get(), late.Get());
    ASSERT_EQ(segment->switches.size(), 1u);
    EXPECT_EQ(segment->switches[0].Get(), lever.Get());
    EXPECT_EQ(late->segment, segment);
    EXPECT_EQ(lever->segment, segment);
    EXPECT_EQ(offRail->segment, nullptr);
    EXPECT_EQ(gone->segment, nullptr);
    EXPECT_EQ(above->segment, nullptr);
    // The stops: both ends, the switch, then the trolleys a dwarf may fetch.
    std::vector<vec2<int>> stops;
    segment->CollectStops(stops);
    EXPECT_EQ(stops, (std::vector<vec2<int>>{{2, 1}, {9, 1}, {5, 1}, {3, 1}, {8, 1}}));
    // Cutting the segment detaches what leaves it and lists each part's own.
    Network()->RemoveRail({6, 1});
    EXPECT_EQ(Segments(), "1:[2,5] 1:[7,9]");
    EXPECT_EQ(early->segment, Network()->FindRail({2, 1}));
    EXPECT_EQ(late->segment, Network()->FindRail({9, 1}));
    EXPECT_EQ(Network()->FindRail({9, 1})->trolleys.size(), 1u);
    // The network going lets every trolley and switch forget its segment.
    RailManager::ClearInstance();
    EXPECT_EQ(early->segment, nullptr);
    EXPECT_EQ(late->segment, nullptr);
    EXPECT_EQ(lever->segment, nullptr);
}

// An explosion on a rail takes the cell up while the World walks its list:
// the trolley and switch on it are marked, not erased, and leave the drops of
// their block types.
TEST_F(RailTest, TakingUpARailCellMarksTheTrolleyOrSwitchOnItAndDropsItsBlock) {
    RailRow(10, 1, 8);
    Ref<TrolleyEntity> onCell = Trolley(4);
    Ref<TrolleySwitchEntity> lever = Switch(6);
    Ref<TrolleyEntity> beside = Trolley(5);
    const size_t listed = world->objects.size();
    size_t walked = 0;
    for (const Ref<ItemEntity>& object : world->objects) {
        ++walked;
        if (object.Get() == onCell.Get()) Network()->RemoveRail({4, 1});
        if (object.Get() == lever.Get()) Network()->RemoveRail({6, 1});
    }
    EXPECT_EQ(walked, listed);
    EXPECT_EQ(world->objects.size(), listed);
    EXPECT_EQ(onCell->removed, 1);
    EXPECT_EQ(lever->removed, 1);
    EXPECT_EQ(beside->removed, 0);
    std::vector<int> dropped;
    for (const Ref<DynamicEntity>& item : world->dynamicObjects) dropped.push_back(item->resourceIndex);
    std::sort(dropped.begin(), dropped.end());
    std::vector<int> expected = {Resource("iron"), Resource("plank")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dropped, expected);
    EXPECT_EQ(Segments(), "1:[1,3] 1:[5,5] 1:[7,8]");
    EXPECT_EQ(onCell->segment, nullptr);
    EXPECT_EQ(lever->segment, nullptr);
    ASSERT_EQ(Network()->FindRail({5, 1})->trolleys.size(), 1u);
    EXPECT_FALSE(Network()->IsStopCell({6, 1}));
    // A cell on no segment still clears what stands on it.
    Ref<TrolleyEntity> stray = Place<TrolleyEntity>("trolley", 2, 0);
    Network()->RemoveRail({2, 0});
    EXPECT_EQ(stray->removed, 1);
}

TEST_F(RailTest, ALineOf101CellsUnlocksTheRailwaymanOnce) {
    RailRow(110, 0, 99);
    EXPECT_EQ(OnlineAchievements::unlocked[RailManager::ACH_RAILWAYMAN], 0u) << "100 cells";
    Network()->AddRail({100, 1});
    EXPECT_EQ(OnlineAchievements::unlocked[RailManager::ACH_RAILWAYMAN], 1u) << "101 cells";
    // Two short lines joined into a long one count too.
    OnlineAchievements::ClearState();
    RailManager::ClearInstance();
    for (int x = 0; x <= 100; ++x)
        if (x != 50) Network()->AddRail({x, 1});
    EXPECT_EQ(OnlineAchievements::unlocked[RailManager::ACH_RAILWAYMAN], 0u);
    Network()->AddRail({50, 1});
    EXPECT_EQ(Segments(), "1:[0,100]");
    EXPECT_EQ(OnlineAchievements::unlocked[RailManager::ACH_RAILWAYMAN], 1u);
}

TEST_F(RailTest, ACallSendsTheNearestFreeTrolleyAndTurnsTheSwitchesItsWay) {
    const struct {
        const char* what;
        std::vector<int> trolleys;
        std::vector<int> busy;
        int call;
        int chosen;  // index into trolleys, -1 none
        int switchDirection;
        int state;
    } cases[] = {
        {"the nearer of two", {2, 9}, {}, 7, 1, 1, 1},
        {"nearer on the left", {2, 12}, {}, 5, 0, 2, 2},
        // Of two as near, the first listed: the one further left.
        {"equal distances, the right one placed first", {9, 3}, {}, 6, 1, 2, 2},
        {"equal distances, the left one placed first", {3, 9}, {}, 6, 0, 2, 2},
        {"a busy trolley is passed over", {5, 10}, {0}, 6, 1, 1, 1},
        {"every trolley busy", {5, 10}, {0, 1}, 6, -1, 0, 0},
        {"the trolley on the called cell stays", {6}, {}, 6, 0, 2, 0},
        {"a call off the rail", {5}, {}, 14, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RailManager::ClearInstance();
        world->objects.clear();
        RailRow(16, 1, 13);
        std::vector<Ref<TrolleyEntity>> trolleys;
        for (int x : c.trolleys) trolleys.push_back(Trolley(x));
        for (int i : c.busy) trolleys[static_cast<size_t>(i)]->busy = true;
        Ref<TrolleySwitchEntity> left = Switch(4);
        Ref<TrolleySwitchEntity> right = Switch(11);
        TrolleyEntity* called = Network()->CallTrolley({c.call, 1});
        EXPECT_EQ(called, c.chosen < 0 ? nullptr : trolleys[static_cast<size_t>(c.chosen)].Get());
        EXPECT_EQ(left->direction, c.switchDirection);
        EXPECT_EQ(right->direction, c.switchDirection);
        if (!called) continue;
        EXPECT_EQ(called->state, c.state);
        EXPECT_EQ(called->target, vec2<int>(c.call, 1));
        EXPECT_FLOAT_EQ(called->speedFactor, 1.5f);
        EXPECT_EQ(called->busy, c.state != 0);
    }
}

TEST_F(RailTest, TheStopsAreBothEndsAndEverySwitch) {
    RailRow(14, 2, 11);
    Switch(6);
    Switch(9);
    Trolley(4);
    const struct {
        int x, y;
        bool stop;
    } cases[] = {{2, 1, true},  {11, 1, true}, {6, 1, true},   {9, 1, true},  {3, 1, false},
                 {4, 1, false}, {1, 1, false}, {12, 1, false}, {6, 0, false}, {6, 2, false}};
    for (const auto& c : cases) EXPECT_EQ(Network()->IsStopCell({c.x, c.y}), c.stop) << c.x << "," << c.y;
    EXPECT_TRUE(Network()->HasTrolleyAt({4, 1}));
    EXPECT_FALSE(Network()->HasTrolleyAt({5, 1}));
    EXPECT_FALSE(Network()->HasTrolleyAt({4, 0}));
}

}  // namespace
