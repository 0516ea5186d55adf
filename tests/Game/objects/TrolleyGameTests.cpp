// Rails and trolleys in the real Game: rail blocks built in a room of the
// generated level lay a segment, the shipped trolley placed on it joins it,
// a dwarf searching for a ride calls it to its stop, boards it and rides it
// to the end of its way; a loaded game lays its network afresh from its rail
// blocks.
#include <gtest/gtest.h>

#include <vector>

#include "AgentFixtures.h"
#include "PlayingGameFixture.h"
#include "framework/core/engMemoryFile.h"
#include "objects/RailManager.h"

namespace {

using gametest::PlayingGameTest;

class TrolleyGameTest : public PlayingGameTest {
protected:
    ~TrolleyGameTest() override { RailManager::ClearInstance(); }

    // A rail row on the floor of a room hollowed out of the level's rock,
    // built as the colony builds blocks; its first and last columns.
    bool LayRailRoom(int& row, int& first, int& last) {
        World& world = *game->world;
        const vec2<int> at = HollowRoom(18, 4);
        if (at.x < 0) return false;
        row = at.y;
        first = at.x - 2;
        last = at.x + 13;
        const int rail = world.FindBlockTypeIndex(HashStringBase<32>("rail"));
        if (rail < 0) return false;
        for (int x = first; x <= last; ++x) world.BuildBlock(x, row, rail, 0, false, false);
        return true;
    }
    TrolleyEntity* PlaceTrolley(const vec2<int>& cell) {
        World& world = *game->world;
        const Item* type = world.FindItem(HashStringBase<32>("trolley"));
        EXPECT_NE(type, nullptr) << "the trolley is shipped";
        return type ? dynamic_cast<TrolleyEntity*>(world.CreateEntity(type, cell)) : nullptr;
    }
    Worker* FirstDwarf() {
        for (int i = 0; i < 300; ++i) {
            AIManager* board = AIManager::PeekInstance();
            if (board && !board->workers.empty() && board->workers[0]) return board->workers[0].Get();
            Step(1);
        }
        return nullptr;
    }
};

TEST_F(TrolleyGameTest, ADwarfCallsTheTrolleyToItsStopAndRidesIt) {
    Load();
    Play();
    ASSERT_NE(RailManager::PeekInstance(), nullptr) << "the level has its rail network";
    int row = 0, first = 0, last = 0;
    ASSERT_TRUE(LayRailRoom(row, first, last));
    Rails* segment = RailManager::Instance()->FindRail({first, row});
    ASSERT_NE(segment, nullptr) << "the rail blocks register their cells";
    EXPECT_EQ(segment->first, first);
    EXPECT_EQ(segment->last, last);
    TrolleyEntity* trolley = PlaceTrolley({last, row});
    ASSERT_NE(trolley, nullptr) << "the factory builds a trolley for \"trolley\"";
    Step(1);
    EXPECT_EQ(trolley->segment, segment) << "placed on the rail, it joins the segment";
    EXPECT_TRUE(RailManager::Instance()->IsStopCell({first, row}));

    Worker* dwarf = FirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "a dwarf arrives";
    dwarf->SetCell(first, row);
    std::vector<vec2<int>> way;
    for (int x = first; x <= last - 2; ++x) way.emplace_back(x, row);
    agenttest::GivePath(*dwarf, way);
    dwarf->StartTimedAction(30.0f, AIAction::Dig, AIAction::Walk, false);
    dwarf->timedActionKind = TimedActionKind::kTrolleySearch;
    dwarf->trolleyFactor = 0.0f;

    bool called = false, arrived = false, rode = false;
    for (int frame = 0; frame < 900 && !(rode && trolley->state == 0); ++frame) {
        Step(1);
        called = called || trolley->IsMoving();
        // The dwarf boards in the frame the trolley stands at its stop.
        const bool riding = dwarf->timedActionKind == TimedActionKind::kTrolleyRide;
        arrived =
            arrived || (trolley->GetCell() == vec2<int>(first, row) && (trolley->state == 0 || (riding && !rode)));
        rode = rode || riding;
    }
    EXPECT_TRUE(called) << "the dwarf's call sets the trolley rolling";
    EXPECT_TRUE(arrived) << "the trolley rolls to the dwarf's stop";
    EXPECT_TRUE(rode) << "the dwarf boards it";
    EXPECT_EQ(trolley->state, 0);
    EXPECT_EQ(trolley->GetCell(), vec2<int>(last - 2, row)) << "and rides it to the end of its way";
}

// The network is not saved: the loaded rail blocks lay it again on a fresh
// one. A network kept from before would take each loaded cell, already inside
// its old segment, as a segment of its own.
TEST_F(TrolleyGameTest, ALoadedGameLaysItsRailNetworkAfresh) {
    Load();
    Play();
    int row = 0, first = 0, last = 0;
    ASSERT_TRUE(LayRailRoom(row, first, last));
    ASSERT_NE(PlaceTrolley({first + 3, row}), nullptr);
    Step(1);
    // A cell only the old network holds: no rail block stands there.
    const vec2<int> stray(1, game->world->height - 1);
    RailManager::Instance()->AddRail(stray);
    engMemoryFile saved;
    ASSERT_TRUE(game->Save(saved));
    engMemoryFile in(saved.Bytes());
    ASSERT_TRUE(game->Load(in));
    game->ApplyLoadedGame();
    Step(1);
    RailManager* after = RailManager::PeekInstance();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->FindRail(stray), nullptr) << "the old network is gone";
    int segmentsOfRow = 0;
    for (const Ref<Rails>& s : after->rails) segmentsOfRow += s->row == row;
    EXPECT_EQ(segmentsOfRow, 1);
    const Rails* segment = after->FindRail({first, row});
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->first, first);
    EXPECT_EQ(segment->last, last);
    ASSERT_EQ(segment->trolleys.size(), 1u) << "the loaded trolley joins it";
    EXPECT_EQ(segment->trolleys[0]->GetCell(), vec2<int>(first + 3, row));
}

// Every way a level begins drops the last level's network before its rail
// blocks register.
TEST_F(TrolleyGameTest, EveryNewLevelStartsWithoutTheLastLevelsRails) {
    Load();
    Play();
    const struct {
        const char* what;
        void (*begin)(Game&);
    } cases[] = {
        {"a new map", [](Game& g) { g.NewMap(false, false); }},
        {"a network level", [](Game& g) { g.InitLevel(false); }},
        {"a generated network level", [](Game& g) { g.InitLevel(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vec2<int> stray(1, game->world->height - 1);
        RailManager::Instance()->AddRail(stray);
        c.begin(*game);
        RailManager* after = RailManager::PeekInstance();
        if (after) {
            EXPECT_EQ(after->FindRail(stray), nullptr) << "the old network is gone";
        }
        game->multiplayer = 0;
    }
}

}  // namespace
