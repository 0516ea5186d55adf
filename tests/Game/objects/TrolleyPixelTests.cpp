// A trolley and a switch as the player sees them: the real game over the
// shipped archives on a real OpenGL device, a rail laid in a room of the
// generated level. A dwarf calls the trolley from the rail's far end: the
// switch leans the call's way, and the trolley leaves its cell and is drawn
// at the dwarf's stop. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <vector>

#include "AgentFixtures.h"
#include "PlayingGamePixelFixture.h"
#include "objects/RailManager.h"
#include "world/World.h"

namespace {

class TrolleyPixels : public gametest::PlayingGamePixelTest {
protected:
    // This runs before the base fixture's destructor, so the rail network is dropped while the
    // base part of the fixture still exists, and no segment laid here stays in the shared manager
    // for the next test.
    ~TrolleyPixels() override { RailManager::ClearInstance(); }
};

TEST_F(TrolleyPixels, ACalledTrolleyIsDrawnAtTheDwarfsStopAndTheSwitchLeansItsWay) {
    Load();
    Play();
    World& w = *game->world;
    NoLightingSwitch = true;
    // A negative x means that no room could be made. The rail is ten cells long: with at.x at 50
    // it runs from column 48 to column 57.
    const vec2<int> at = HollowRoom(12, 4);
    ASSERT_GE(at.x, 0) << "no rock for the room";
    const int row = at.y, first = at.x - 2, last = at.x + 7;
    // The revealed area reaches three rows above the rail, so the rock cell compared at the end is
    // already uncovered in the first frame.
    for (int y = row - 3; y <= row + 2; ++y)
        for (int x = first - 2; x <= last + 2; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    const int rail = w.FindBlockTypeIndex(HashStringBase<32>("rail"));
    ASSERT_GE(rail, 0);
    for (int x = first; x <= last; ++x) w.BuildBlock(x, row, rail, 0, false, false);
    const Item* trolleyType = w.FindItem(HashStringBase<32>("trolley"));
    const Item* switchType = w.FindItem(HashStringBase<32>("trolley_switch"));
    ASSERT_NE(trolleyType, nullptr);
    ASSERT_NE(switchType, nullptr);
    auto* trolley = dynamic_cast<TrolleyEntity*>(w.CreateEntity(trolleyType, {last, row}));
    // The switch stands between the dwarf's end and the trolley's, so a call from the first column
    // sends the trolley leftwards past it, which is direction 1.
    auto* lever = dynamic_cast<TrolleySwitchEntity*>(w.CreateEntity(switchType, {first + 4, row}));
    ASSERT_NE(trolley, nullptr);
    ASSERT_NE(lever, nullptr);
    Worker* dwarf = nullptr;
    for (int i = 0; i < 300 && !dwarf; ++i) {
        Step(1);
        AIManager* board = AIManager::PeekInstance();
        if (board && !board->workers.empty()) dwarf = board->workers[0].Get();
    }
    ASSERT_NE(dwarf, nullptr);
    dwarf->SetCell(first, row);
    Step(1);
    const float b = static_cast<float>(w.blockSize);
    // The half cell moves the centre to the middle of the run: for columns 48 to 57 it is 53
    // cells, the border between columns 52 and 53.
    w.CenterViewOn(
        vec2<float>((static_cast<float>(first + last) / 2.0f + 0.5f) * b, (static_cast<float>(row) + 0.5f) * b));
    const auto cellBox = [b](int x, int y, float inset) {
        return std::make_pair(
            vec2<float>(static_cast<float>(x) * b + inset, static_cast<float>(y) * b + inset),
            vec2<float>(static_cast<float>(x + 1) * b - inset, static_cast<float>(y + 1) * b - inset));
    };
    // The view must not move after this, because later frames are compared with this one box by
    // box.
    const std::vector<uint8_t> before = Frame();

    std::vector<vec2<int>> way;
    for (int x = first; x <= last - 2; ++x) way.emplace_back(x, row);
    agenttest::GivePath(*dwarf, way);
    dwarf->StartTimedAction(30.0f, AIAction::Dig, AIAction::Walk, false);
    dwarf->timedActionKind = TimedActionKind::kTrolleySearch;
    dwarf->trolleyFactor = 0.0f;
    // The loop ends at the first step that finds the trolley moving, so the next frame shows the
    // switch soon after the call.
    for (int i = 0; i < 10 && !trolley->IsMoving(); ++i) Step(1);
    ASSERT_TRUE(trolley->IsMoving()) << "the dwarf called it";
    ASSERT_EQ(lever->direction, 1);
    const std::vector<uint8_t> called = Frame();
    const auto leverBox = cellBox(first + 4, row, 4.0f);
    const float leaned = ChangedShare(before, called, leverBox.first, leverBox.second);
    ASSERT_GE(leaned, 0.0f) << "the switch is not in the window";
    EXPECT_GT(leaned, 0.05f) << "the switch draws its left picture";

    bool arrived = false;
    for (int i = 0; i < 900 && !arrived; ++i) {
        Step(1);
        // State 0 is a trolley that has stopped. A dwarf who has already boarded counts as well,
        // so a ride begun within the same step does not hide the arrival.
        arrived = trolley->GetCell() == vec2<int>(first, row) &&
                  (trolley->state == 0 || dwarf->timedActionKind == TimedActionKind::kTrolleyRide);
    }
    ASSERT_TRUE(arrived) << "the trolley rolls to the dwarf's stop";
    const std::vector<uint8_t> there = Frame();
    const auto home = cellBox(last, row, 4.0f);
    const float left = ChangedShare(before, there, home.first, home.second);
    ASSERT_GE(left, 0.0f);
    EXPECT_GT(left, 0.2f) << "the trolley's cell is empty now";
    const auto stop = cellBox(first, row, 4.0f);
    const float came = ChangedShare(before, there, stop.first, stop.second);
    ASSERT_GE(came, 0.0f);
    EXPECT_GT(came, 0.1f) << "the trolley is drawn at the dwarf's stop";
    const auto wall = cellBox(first + 4, row - 3, 4.0f);
    const float still = ChangedShare(before, there, wall.first, wall.second);
    // A negative share means the box is outside the window. It would slip under the upper limit
    // below, so it has to be ruled out first.
    ASSERT_GE(still, 0.0f);
    EXPECT_LT(still, 0.02f) << "the rock around stays as it was";
}

}  // namespace
