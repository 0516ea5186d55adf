// The shipped lift's position in a network game played by the real Game: the
// owner's lift sends its platform a twentieth of a second apart while a peer
// looks at it and once a second otherwise; a peer's position reaching us
// through the message table moves our copy of that peer's lift.
#include <gtest/gtest.h>

#include <vector>

#include "LobbyFixtures.h"
#include "PlayingGameFixture.h"
#include "net/NetCodec.h"
#include "net/NetPositionSync.h"
#include "net/NetworkHelper.h"
#include "objects/ElevatorEntity.h"

namespace {

using gametest::PlayingGameTest;

// Clears a free column of seven cells left of the home, its last row on the
// floor, and builds the shipped lift at its top.
ElevatorEntity* LiftBesideTheHome(World& world) {
    const vec2<int> home = world.trackedCell;
    const vec2<int> top(home.x - 8, home.y - 6);
    const int floor = world.GetBlockIndexAt(home.x, home.y + 1);
    for (int y = top.y; y <= home.y; ++y) world.SetBlock(top.x, y, -1, false);
    if (floor >= 0) world.SetBlock(top.x, home.y + 1, floor, false);
    const Item* type = world.FindItem(HashStringBase<32>("elevator"));
    EXPECT_NE(type, nullptr) << "the lift is shipped";
    return dynamic_cast<ElevatorEntity*>(world.CreateEntity(type, top));
}

// The clocks of the lift's queued positions, in order.
std::vector<float> SentClocks(const ElevatorEntity& lift) {
    std::vector<float> clocks;
    for (const OutgoingMessage& m : NetworkHelper::Instance()->positions)
        if (m.data.size() == NET_MSG_PLATFORM_POSITION_SIZE && m.data[0] == NET_MSG_PLATFORM_POSITION &&
            GetNetUint32(m.data.data(), 4) == lift.id)
            clocks.push_back(GetNetFloat(m.data.data(), 16));
    return clocks;
}

class PositionSyncGameTest : public PlayingGameTest {
protected:
    ~PositionSyncGameTest() override { NetworkHelper::ClearInstance(); }

    // A played level in a network game with a lift beside the home, its
    // shaft laid.
    ElevatorEntity* StartWithLift(bool server) {
        Load();
        Play();
        game->multiplayer = 1;
        nettest::InstallPlayingLobby(server, server ? 0 : 1);
        ElevatorEntity* lift = LiftBesideTheHome(*game->world);
        if (lift) game->CenterCameraOn(lift->position);
        return lift;
    }

    // Sends the lift down its shaft and back up, journeys times; the gaps
    // between the clocks of what it sent once it set off.
    std::vector<float> GapsWhileTravelling(ElevatorEntity& lift, int journeys) {
        Step(10);
        EXPECT_EQ(lift.shaftLength, 7);
        const size_t standing = SentClocks(lift).size();
        const vec2<int> top = lift.GetCell();
        for (int j = 0; j < journeys; ++j) {
            const bool down = j % 2 == 0;
            const int floor = down ? 6 : 0;
            EXPECT_TRUE(down ? lift.AddCall(top + vec2<int>(0, 6), 1) : lift.AddStop(top));
            int frames = 0;
            while (frames < 600 && !(lift.floor == floor && lift.motion == 0)) {
                Step(1);
                ++frames;
            }
            EXPECT_EQ(lift.floor, floor) << "within " << frames << " frames";
        }
        const std::vector<float> clocks = SentClocks(lift);
        std::vector<float> gaps;
        for (size_t i = standing + 1; i < clocks.size(); ++i) gaps.push_back(clocks[i] - clocks[i - 1]);
        return gaps;
    }
};

TEST_F(PositionSyncGameTest, ATravellingLiftIsSentEveryTwentiethOfASecondWhileThePeerSeesIt) {
    ElevatorEntity* lift = StartWithLift(true);
    ASSERT_NE(lift, nullptr);
    NetworkHelper::Instance()->peerViews.push_back({lift->position, {800.0f, 800.0f}});
    const std::vector<float> gaps = GapsWhileTravelling(*lift, 1);
    ASSERT_GT(gaps.size(), 8u);
    // At 60 frames a second a send falls on the third or fourth frame.
    for (float gap : gaps) {
        EXPECT_GE(gap, 0.05f - 1e-4f);
        EXPECT_LE(gap, 4.0f * FRAME + 1e-4f);
    }
}

TEST_F(PositionSyncGameTest, ATravellingLiftOutOfThePeersSightIsSentAtMostOnceASecond) {
    ElevatorEntity* lift = StartWithLift(true);
    ASSERT_NE(lift, nullptr);
    // The peer looks far off at the level's other end.
    NetworkHelper::Instance()->peerViews.push_back({lift->position + vec2<float>(5000.0f, 0.0f), {800.0f, 600.0f}});
    // Four short journeys with their waits between.
    const std::vector<float> gaps = GapsWhileTravelling(*lift, 4);
    ASSERT_GE(gaps.size(), 1u);
    for (float gap : gaps) EXPECT_GE(gap, 1.0f - 1e-3f);
}

TEST_F(PositionSyncGameTest, ThePeersPositionMovesOurCopyOfItsLift) {
    ElevatorEntity* copy = StartWithLift(false);
    ASSERT_NE(copy, nullptr);
    // The host's lift as this client holds it.
    copy->remote = true;
    copy->ownerKey = 700;
    Step(70);  // the copy lays its shaft on the world's second
    ASSERT_EQ(copy->shaftLength, 7);
    const float size = static_cast<float>(game->world->blockSize);
    const auto fromHost = [&](float downBy, float clock) {
        std::vector<uint8_t> data(NET_MSG_PLATFORM_POSITION_SIZE, 0);
        data[0] = NET_MSG_PLATFORM_POSITION;
        PutNetUint32(data.data(), 4, copy->id);
        PutNetFloat(data, 8, copy->position.x);
        PutNetFloat(data, 12, copy->position.y + downBy);
        PutNetFloat(data, 16, clock);
        NetPacket packet;
        packet.data = data.data();
        packet.size = data.size();
        packet.sender = 700;
        packet.fromPeer = true;
        return DispatchNetPacket(packet, NetSide::Client);
    };
    // Three cells down at once: the copy jumps there.
    ASSERT_EQ(fromHost(3.0f * size, 10.0f), NetDispatchResult::Handled);
    EXPECT_NEAR(copy->offset, 3.0f * size, 1e-2f);
    EXPECT_EQ(copy->floor, 4) << "the floor counts the lift's own row";
    // Then two near positions 0.05 s apart: it glides to the newest over the
    // next frames and stops there.
    ASSERT_EQ(fromHost(3.0f * size + 10.0f, 10.05f), NetDispatchResult::Handled);
    ASSERT_EQ(fromHost(3.0f * size + 20.0f, 10.10f), NetDispatchResult::Handled);
    EXPECT_NEAR(copy->offset, 3.0f * size, 1e-2f) << "nothing moves before the frame";
    Step(1);
    EXPECT_GT(copy->offset, 3.0f * size);
    EXPECT_LT(copy->offset, 3.0f * size + 20.0f);
    Step(30);
    EXPECT_NEAR(copy->offset, 3.0f * size + 20.0f, 1e-2f);
    EXPECT_TRUE(SentClocks(*copy).empty()) << "a copy sends nothing back";
    // A position from anyone but its owner leaves it where it is.
    std::vector<uint8_t> stray(NET_MSG_PLATFORM_POSITION_SIZE, 0);
    stray[0] = NET_MSG_PLATFORM_POSITION;
    PutNetUint32(stray.data(), 4, copy->id);
    PutNetFloat(stray, 8, copy->position.x);
    PutNetFloat(stray, 12, copy->position.y);
    NetPacket other;
    other.data = stray.data();
    other.size = stray.size();
    other.sender = 701;
    other.fromPeer = true;
    EXPECT_EQ(DispatchNetPacket(other, NetSide::Client), NetDispatchResult::Rejected);
    EXPECT_NEAR(copy->offset, 3.0f * size + 20.0f, 1e-2f);
}

}  // namespace
