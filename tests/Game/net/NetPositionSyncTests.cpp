// The position sync on its own: how often the owner's side sends, and how the
// copy's side jumps to or glides towards what it receives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/core/BaseIdentifierItem.h"
#include "net/NetPositionSync.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"

namespace {

// Records every position it is told to apply.
class RecordingSync : public NetPositionSync {
public:
    explicit RecordingSync(BaseIdentifierItem* owner_) : NetPositionSync(owner_) {}
    void ApplyPosition(const vec2<float>& at) override { applied.push_back(at); }
    std::vector<vec2<float>> applied;
};

// NetworkHelper's instance and GameClock are global to the process, so both are reset before and
// after each test. Without this, a peer view or queued message left by one test would change the
// send counts of the next.
class NetPositionSyncTest : public ::testing::Test {
protected:
    NetPositionSyncTest() : owner(0x12345678u) {
        NetworkHelper::ClearInstance();
        GameClock = 0.0f;
    }
    ~NetPositionSyncTest() override {
        NetworkHelper::ClearInstance();
        GameClock = 0.0f;
    }

    // Looks the instance up on every call, so it still works after a test has called ClearInstance
    // and a new helper has taken the old one's place.
    std::vector<OutgoingMessage>& Positions() { return NetworkHelper::Instance()->positions; }

    // Runs the owner's side for a time in steps of dt, moving one pixel a
    // step; the number of messages queued.
    size_t SendWhileMoving(RecordingSync& sync, float seconds, float dt) {
        const size_t before = Positions().size();
        // Rounded rather than cut off, because a float quotient such as 1.0 / 0.025 can land just
        // under 40 and a plain cast would then lose a step.
        const int steps = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < steps; ++i) {
            // The move comes before Update, so each interval that ends finds a position differing
            // from the last one sent. A still object would queue nothing and the count would say
            // nothing about the interval.
            sync.current.x += 1.0f;
            GameClock += dt;
            sync.Update(dt);
        }
        return Positions().size() - before;
    }

    BaseIdentifierItem owner;
};

// The counts follow from the step of 0.25 s. In view, each step is longer than the interval, so 2
// s give 8 sends; out of view, four steps make up one second, so 2 s give 2. The object also
// drifts 8 pixels to the right during a case: the sideways one starts at 1101 and ends at 1109,
// still inside the edge at 1110. The edge below is at 555, between the cases at 554 and 556.
TEST_F(NetPositionSyncTest, AMovingObjectIsSentMoreOftenWhileAPeerLooksAtIt) {
    // A peer view centred at (1000, 500), 200 by 100 pixels: at factor 0.55
    // it reaches 110 pixels sideways and 55 up and down. Steps of 0.25 s sum
    // exactly: out of view one send a second, in view one every step.
    const struct {
        const char* what;
        bool views;
        vec2<float> at;
        size_t inTwoSeconds;
    } cases[] = {
        {"no peer views", false, {1000.0f, 500.0f}, 2},
        {"at the view's centre", true, {1000.0f, 500.0f}, 8},
        {"just inside sideways", true, {1109.0f - 8.0f, 500.0f}, 8},
        {"just inside below", true, {1000.0f, 554.0f}, 8},
        {"just outside below", true, {1000.0f, 556.0f}, 2},
        {"far to the left", true, {700.0f, 500.0f}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the view and the messages of the case before. The view is added only afterwards,
        // since it belongs to the new instance.
        NetworkHelper::ClearInstance();
        if (c.views) NetworkHelper::Instance()->peerViews.push_back({{1000.0f, 500.0f}, {200.0f, 100.0f}});
        RecordingSync sync(&owner);
        sync.current = c.at;
        EXPECT_EQ(SendWhileMoving(sync, 2.0f, 0.25f), c.inTwoSeconds);
    }
}

TEST_F(NetPositionSyncTest, InAPeersViewTheIntervalIsATwentiethOfASecond) {
    NetworkHelper::Instance()->peerViews.push_back({{0.0f, 0.0f}, {400.0f, 400.0f}});
    // The object moves 40 pixels in the 40 steps, well inside the view's reach of 220, so the
    // short interval applies throughout.
    RecordingSync sync(&owner);
    // Two steps of 0.025 s make one interval exactly.
    EXPECT_EQ(SendWhileMoving(sync, 1.0f, 0.025f), 20u);
    // With nothing left over after the last send, the intervals don't drift: 40 steps give exactly
    // 20 messages.
    EXPECT_FLOAT_EQ(sync.accumulator, 0.0f);
}

TEST_F(NetPositionSyncTest, TheMessageCarriesTheOwnerThePositionAndTheClockUnreliably) {
    RecordingSync sync(&owner);
    sync.current = vec2<float>(12.5f, -7.25f);
    GameClock = 81.5f;
    // Without peer views the interval is 1 s, so this single call completes it and queues one
    // message.
    sync.Update(1.0f);
    ASSERT_EQ(Positions().size(), 1u);
    const OutgoingMessage& m = Positions()[0];
    EXPECT_FALSE(m.reliable);
    ASSERT_EQ(m.data.size(), NET_MSG_PLATFORM_POSITION_SIZE);
    EXPECT_EQ(m.data[0], NET_MSG_PLATFORM_POSITION);
    // Fields are read at fixed offsets after the kind byte: the owner's identifier at 4, x at 8, y
    // at 12 and the clock at 16. Both sides must agree on these places.
    EXPECT_EQ(GetNetUint32(m.data.data(), 4), 0x12345678u);
    EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 8), 12.5f);
    EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 12), -7.25f);
    EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 16), 81.5f);
    EXPECT_TRUE(NetworkHelper::Instance()->outgoing.empty()) << "positions go in their own queue";
}

TEST_F(NetPositionSyncTest, AStillObjectSendsNothingHoweverLongItRuns) {
    NetworkHelper::Instance()->peerViews.push_back({{0.0f, 0.0f}, {1000.0f, 1000.0f}});
    RecordingSync sync(&owner);
    sync.current = vec2<float>(5.0f, 5.0f);
    sync.Update(0.05f);
    ASSERT_EQ(Positions().size(), 1u) << "its first position";
    // 100 seconds in all, and each step is as long as the interval in view. Time passing is not
    // enough for a send; the position must differ from the last one sent.
    for (int i = 0; i < 2000; ++i) sync.Update(0.05f);
    EXPECT_EQ(Positions().size(), 1u);
    // Moved and back again between two sends: nothing changed for the peer.
    sync.current.x = 9.0f;
    // Too short to complete the 0.05 s interval, so x = 9 is never sent. When the next step
    // completes it, x is 5 again, which the peer already has.
    sync.Update(0.01f);
    sync.current.x = 5.0f;
    sync.Update(0.05f);
    EXPECT_EQ(Positions().size(), 1u);
}

TEST_F(NetPositionSyncTest, ALongFrameRestartsTheIntervalInsteadOfOwingSends) {
    RecordingSync sync(&owner);
    sync.current = vec2<float>(1.0f, 1.0f);
    sync.Update(3.0f);  // no peer views: interval 1 s
    ASSERT_EQ(Positions().size(), 1u);
    // Three intervals have passed but only one message goes out, and the two seconds left over are
    // dropped. If they were kept, the following short frames would each send until the debt was
    // paid.
    EXPECT_FLOAT_EQ(sync.accumulator, 0.0f);
    sync.current.x = 2.0f;
    sync.Update(0.5f);
    EXPECT_EQ(Positions().size(), 1u) << "half an interval after the long frame";
    // 0.5 + 0.75 = 1.25 s passes the interval of 1 s, so the move to x = 2 is sent now and 0.25 s
    // counts towards the next interval.
    sync.Update(0.75f);
    EXPECT_EQ(Positions().size(), 2u);
    EXPECT_FLOAT_EQ(sync.accumulator, 0.25f) << "what lies past the interval is kept";
}

// The distance is measured from the copy's current position, still (0, 0) here because nothing has
// been interpolated. The diagonals show that it is the straight-line length: 60 and 80 give
// exactly 100 and jump, while 60 and 79 give about 99.2 and are queued. A distance of zero also
// counts as a jump and empties the samples.
TEST_F(NetPositionSyncTest, APositionAtTheSnapDistanceOrBeyondIsJumpedToAndNearerOnesQueued) {
    const struct {
        const char* what;
        vec2<float> at;
        bool jumps;
    } cases[] = {
        {"100 straight down", {0.0f, 100.0f}, true},
        {"99 straight down", {0.0f, 99.0f}, false},
        {"100 to the left", {-100.0f, 0.0f}, true},
        {"a 60-80-100 diagonal", {60.0f, 80.0f}, true},
        {"a diagonal just short of 100", {60.0f, 79.0f}, false},
        {"where it already is", {0.0f, 0.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSync sync(nullptr);
        // Two samples kept from before, 0.05 s apart.
        sync.ReceivePosition(1.0f, {0.0f, 1.0f});
        sync.ReceivePosition(1.05f, {0.0f, 2.0f});
        sync.ReceivePosition(1.10f, {0.0f, 3.0f});
        // Three positions leave two samples, because the first has no earlier one to measure an
        // interval from and gives way when the second arrives.
        ASSERT_EQ(sync.samples.size(), 2u);
        ASSERT_TRUE(sync.applied.empty());
        sync.ReceivePosition(1.15f, c.at);
        if (c.jumps) {
            EXPECT_TRUE(sync.samples.empty()) << "older samples are forgotten";
            ASSERT_EQ(sync.applied.size(), 1u);
            EXPECT_EQ(sync.applied[0], c.at);
            EXPECT_EQ(sync.current, c.at);
        } else {
            EXPECT_EQ(sync.samples.size(), 3u);
            EXPECT_TRUE(sync.applied.empty());
            // Queuing alone does not move the copy; that happens in Interpolate.
            EXPECT_EQ(sync.current, vec2<float>(0.0f, 0.0f));
        }
    }
}

TEST_F(NetPositionSyncTest, TheCopyGlidesAtTheSamplesPaceAndNeverPastTheNewest) {
    // Samples 0.05 s apart, 10 pixels apart: the pace is the distance to the
    // newest over the mean interval.
    const struct {
        const char* what;
        float dt;
        float expectedY;
    } cases[] = {
        // d = 30, average 0.05: step = 30 / 0.05 x 0.001.
        {"a short step", 0.001f, 0.6f},
        {"a longer step", 0.01f, 6.0f},
        // 0.1 s would go 60 pixels; it stops on the newest sample.
        {"a step of two intervals", 0.1f, 30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, since Interpolate moves it and the expected values assume a
        // start at y = 0.
        RecordingSync sync(nullptr);
        sync.ReceivePosition(2.00f, {0.0f, 10.0f});
        sync.ReceivePosition(2.05f, {0.0f, 20.0f});
        sync.ReceivePosition(2.10f, {0.0f, 30.0f});
        ASSERT_EQ(sync.samples.size(), 2u) << "the first sample had no interval";
        sync.Interpolate(c.dt);
        // The tolerance is needed because the intervals come from subtracting floats such as 2.05
        // and 2.00, which does not give exactly 0.05.
        EXPECT_NEAR(sync.current.y, c.expectedY, 1e-3f);
        EXPECT_FLOAT_EQ(sync.current.x, 0.0f);
        ASSERT_EQ(sync.applied.size(), 1u);
        EXPECT_EQ(sync.applied[0], sync.current);
    }
}

TEST_F(NetPositionSyncTest, OnArrivalTheSamplesAreDoneAndTheCopyRestsThere) {
    RecordingSync sync(nullptr);
    sync.ReceivePosition(2.00f, {0.0f, 10.0f});
    sync.ReceivePosition(2.05f, {0.0f, 20.0f});
    // The pace is 20 / 0.05 = 400 pixels a second, so a full second would overshoot far; the copy
    // stops at 20. The sample stays in the list for now.
    sync.Interpolate(1.0f);
    EXPECT_FLOAT_EQ(sync.current.y, 20.0f);
    ASSERT_EQ(sync.samples.size(), 1u);
    // This call finds the copy already on the newest sample. It applies the position once more,
    // which makes two in all, and empties the list.
    sync.Interpolate(0.01f);
    EXPECT_TRUE(sync.samples.empty());
    EXPECT_EQ(sync.applied.size(), 2u);
    sync.Interpolate(0.01f);
    EXPECT_EQ(sync.applied.size(), 2u) << "nothing to do without samples";
}

TEST_F(NetPositionSyncTest, SamplesKeepTheirIntervalsAndAtMostFiveAreKept) {
    RecordingSync sync(nullptr);
    sync.ReceivePosition(1.0f, {0.0f, 1.0f});
    ASSERT_EQ(sync.samples.size(), 1u);
    EXPECT_FLOAT_EQ(sync.samples[0].interval, 0.0f);
    sync.Interpolate(0.5f);
    EXPECT_TRUE(sync.applied.empty()) << "a lone sample without an interval gives no pace";
    // Replaces the lone first sample and gets the interval 1.25 - 1.0 = 0.25.
    sync.ReceivePosition(1.25f, {0.0f, 2.0f});
    // A sample that arrives out of order takes the newest interval.
    sync.ReceivePosition(1.10f, {0.0f, 3.0f});
    ASSERT_EQ(sync.samples.size(), 2u);
    EXPECT_FLOAT_EQ(sync.samples[0].interval, 0.25f);
    EXPECT_FLOAT_EQ(sync.samples[1].interval, 0.25f);
    // Six more samples with y from 4 to 9 push out everything older. The one with y = 4 goes too,
    // and with it the long interval across the gap before 2.0, so the five that remain are all 0.1
    // s apart.
    for (int i = 0; i < 6; ++i) sync.ReceivePosition(2.0f + 0.1f * static_cast<float>(i), {0.0f, 4.0f + i});
    ASSERT_EQ(sync.samples.size(), 5u);
    EXPECT_FLOAT_EQ(sync.samples.front().at.y, 5.0f);
    EXPECT_FLOAT_EQ(sync.samples.back().at.y, 9.0f);
    for (const NetPositionSync::Sample& s : sync.samples) EXPECT_NEAR(s.interval, 0.1f, 1e-5f);
}

TEST_F(NetPositionSyncTest, OnlyAPositionMessageIsTaken) {
    RecordingSync sync(nullptr);
    std::vector<uint8_t> data(NET_MSG_PLATFORM_POSITION_SIZE, 0);
    data[0] = NET_MSG_PLATFORM_POSITION;
    // A point more than 100 pixels from the copy's start is jumped to at once, so a message that
    // is taken shows up in applied without a call to Interpolate.
    PutNetFloat(data, 8, 300.0f);
    PutNetFloat(data, 12, 40.0f);
    PutNetFloat(data, 16, 9.0f);
    const NetMessage message{data.data(), data.size(), 3};
    // The bytes are a valid position message, but the kind passed beside them is not, and that is
    // enough to ignore it. The next call has the right kind but no message.
    sync.OnMessage(57, &message);
    sync.OnMessage(NET_MSG_PLATFORM_POSITION, nullptr);
    EXPECT_TRUE(sync.applied.empty());
    sync.OnMessage(NET_MSG_PLATFORM_POSITION, &message);
    ASSERT_EQ(sync.applied.size(), 1u);
    EXPECT_EQ(sync.current, vec2<float>(300.0f, 40.0f));
}

}  // namespace
