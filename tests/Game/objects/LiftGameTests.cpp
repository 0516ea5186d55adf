// The shipped lift in the real Game: built by the world's factory over a
// shaft cleared beside the home, it lays its shaft on its first frame, comes
// down to a call at its last floor and carries the caller's stop up again,
// solid where its platform stands; in a network game it sends its platform's
// position to the peer while it moves and nothing while it stands.
#include <gtest/gtest.h>

#include "LobbyFixtures.h"
#include "framework/core/engMemoryFile.h"
#include "PlayingGameFixture.h"
#include "net/NetPositionSync.h"
#include "net/NetworkHelper.h"
#include "objects/CollisionManager.h"
#include "objects/ElevatorEntity.h"

namespace {

using gametest::PlayingGameTest;

// A column of seven free cells ending on the home row's floor, left of the
// home; the lift's cell is its top.
vec2<int> ClearLiftShaft(World& world) {
    const vec2<int> home = world.trackedCell;
    const vec2<int> top(home.x - 8, home.y - 6);
    const int floor = world.GetBlockIndexAt(home.x, home.y + 1);
    for (int y = top.y; y <= home.y; ++y) world.SetBlock(top.x, y, -1, false);
    if (floor >= 0) world.SetBlock(top.x, home.y + 1, floor, false);
    return top;
}

ElevatorEntity* BuildLift(World& world, const vec2<int>& cell) {
    const Item* type = world.FindItem(HashStringBase<32>("elevator"));
    EXPECT_NE(type, nullptr) << "the lift is shipped";
    return dynamic_cast<ElevatorEntity*>(world.CreateEntity(type, cell));
}

TEST_F(PlayingGameTest, TheShippedLiftFetchesACallerAndCarriesItsStop) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> top = ClearLiftShaft(world);
    ElevatorEntity* lift = BuildLift(world, top);
    ASSERT_NE(lift, nullptr) << "the factory builds a lift for \"elevator\"";
    Step(1);
    ASSERT_EQ(lift->shaftLength, 7);
    EXPECT_EQ(ElevatorEntity::FindAt({top.x, top.y + 6}), lift);
    EXPECT_EQ(CollisionKindAt(top), 1) << "the platform stands at the top";

    ASSERT_TRUE(lift->AddCall({top.x, top.y + 6}, 1));
    int frames = 0;
    while (frames < 600 && !(lift->floor == 6 && lift->motion == 0)) {
        Step(1);
        ++frames;
    }
    EXPECT_EQ(lift->floor, 6) << "within " << frames << " frames";
    EXPECT_TRUE(lift->calls.empty());
    EXPECT_EQ(CollisionKindAt({top.x, top.y + 6}), 1);

    ASSERT_TRUE(lift->AddStop(top));
    frames = 0;
    while (frames < 600 && !(lift->floor == 0 && lift->motion == 0)) {
        Step(1);
        ++frames;
    }
    EXPECT_EQ(lift->floor, 0) << "within " << frames << " frames";
    EXPECT_FLOAT_EQ(lift->offset, 0.0f);
    EXPECT_TRUE(lift->stops.empty());
}

// A game saved while the lift stands at a lower floor with a stop pending
// loads with the lift there, its stop still asked for.
TEST_F(PlayingGameTest, ALiftWithAStopPendingSurvivesTheGamesSave) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> top = ClearLiftShaft(world);
    ElevatorEntity* lift = BuildLift(world, top);
    ASSERT_NE(lift, nullptr);
    Step(1);
    ASSERT_TRUE(lift->AddCall({top.x, top.y + 6}, 1));
    int frames = 0;
    while (frames < 600 && !(lift->floor == 6 && lift->motion == 0)) {
        Step(1);
        ++frames;
    }
    ASSERT_EQ(lift->floor, 6);
    lift->waitTimer = 50.0f;  // held there while the game is saved
    ASSERT_TRUE(lift->AddStop({top.x, top.y + 2}));

    engMemoryFile saved;
    ASSERT_TRUE(game->Save(saved));
    engMemoryFile in(saved.Bytes());
    ASSERT_TRUE(game->Load(in));
    game->ApplyLoadedGame();

    ElevatorEntity* back = nullptr;
    for (const auto& object : game->world->objects)
        if (auto* found = dynamic_cast<ElevatorEntity*>(object.Get())) back = found;
    ASSERT_NE(back, nullptr) << "the lift is among the loaded objects";
    EXPECT_EQ(back->GetCell(), top);
    EXPECT_EQ(back->floor, 6);
    ASSERT_EQ(back->stops.size(), 1u);
    EXPECT_EQ(back->stops[0].floor, 2);
    Step(1);
    EXPECT_EQ(back->shaftLength, 7) << "the shaft is laid again on the first frame";
    EXPECT_EQ(ElevatorEntity::FindAt({top.x, top.y + 6}), back);
}

TEST_F(PlayingGameTest, TheLiftSendsItsPlatformToThePeerOnlyWhileItMoves) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> top = ClearLiftShaft(world);
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(true);
    ElevatorEntity* lift = BuildLift(world, top);
    ASSERT_NE(lift, nullptr);
    NetworkHelper* net = NetworkHelper::Instance();
    const auto sent = [&] {
        int count = 0;
        for (const OutgoingMessage& m : net->positions)
            count += m.data.size() == NET_MSG_PLATFORM_POSITION_SIZE && m.data[0] == NET_MSG_PLATFORM_POSITION &&
                     static_cast<uint32_t>(GetNetInt32(m.data.data(), 4)) == lift->id;
        return count;
    };
    Step(150);
    const int standing = sent();
    EXPECT_LE(standing, 1) << "at most its first position";
    Step(150);
    EXPECT_EQ(sent(), standing) << "a lift that stands sends nothing";
    ASSERT_TRUE(lift->AddCall({top.x, top.y + 6}, 1));
    // It sends at most once a second while no peer looks at it.
    Step(90);
    EXPECT_GT(sent(), standing);
    EXPECT_GT(lift->offset, 0.0f);
}

}  // namespace
