// Trolleys and switches: the speed, the run to a target and where it ends,
// the wait after a stop, the sparks and the rolling sound, the work-order
// hold, the records, and the values a peer may send for its copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RailFixtures.h"
#include "SaveTestKit.h"
#include "framework/core/engMemoryFile.h"
#include "net/NetMessage.h"
#include "net/NetworkParamsManager.h"
#include "session/Effecter.h"
#include "session/Sounds.h"

namespace {

using railtest::RailTest;

class TrolleyTest : public RailTest {
protected:
    ~TrolleyTest() override { SaveVersion = savedVersion; }

    // Counts the voices still sounding under a name. Stopped and fading ones are left out, so a
    // sound told to fade counts as gone at once.
    static int Voices(const char* name) {
        int n = 0;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound && voice->sound->name == HashStringBase<32>(name) &&
                voice->state != SoundInstance::STOPPED && voice->state != SoundInstance::FADING_OUT)
                ++n;
        return n;
    }
    // Runs until the trolley stands still (or the time is up); the seconds
    // it took.
    static float RunToStop(TrolleyEntity& trolley, float limit = 20.0f) {
        float t = 0.0f;
        // This first step is not added to the time, so the result is 0.02 s short of the whole
        // run. A trolley that is already standing gives 0. One that does not stop gives about the
        // limit without failing, so a caller has to check the stop itself.
        trolley.Update(0.02f);
        while (trolley.state != 0 && t < limit) {
            trolley.Update(0.02f);
            t += 0.02f;
        }
        return t;
    }

    // Read when the fixture is built, before a test body can set SaveVersion to 300, and put back
    // by the destructor even when an assertion ends the test early.
    int32_t savedVersion = SaveVersion;
};

TEST_F(TrolleyTest, TheSpeedIsTheTypesOrTwoHundred) {
    RailRow(8, 1, 6);
    EXPECT_FLOAT_EQ(Trolley(2)->speed, 200.0f);
    EXPECT_FLOAT_EQ(Trolley(3, "fast_trolley")->speed, 150.0f);
    // A trolley can be made without a type and then gets the same 200 as the plain trolley type.
    EXPECT_FLOAT_EQ(TrolleyEntity(nullptr).speed, 200.0f);
    EXPECT_EQ(Trolley(4)->drawLayer, 74);
}

TEST_F(TrolleyTest, ATrolleyRunsToItsTargetUnlessTheSegmentOrTrolleysAheadStopIt) {
    // A taken column stops the trolley only when no free one lies between it and the target, the
    // target included. In the last case the way from 12 to 6 has 11, 10 and 8 taken, but 9, 7 and
    // 6 are free, so it rolls through to 6. With 4 to 8 all taken it does not leave column 3.
    const struct {
        const char* what;
        int from;
        int target;
        std::vector<int> others;
        int stopsAt;
    } cases[] = {
        {"to its target on the right", 3, 10, {}, 10},
        {"to its target on the left", 12, 2, {}, 2},
        {"to the last cell of the segment", 3, 15, {}, 15},
        {"to the first cell of the segment", 12, 1, {}, 1},
        {"a target past the last end", 3, 19, {}, 15},
        {"a target past the first end", 12, 0, {}, 1},
        {"every column up to the target taken", 3, 8, {4, 5, 6, 7, 8}, 3},
        // It rolls past the taken columns to the free one, then finds only
        // taken ones up to its target.
        {"a free column behind taken ones", 3, 8, {4, 5, 7, 8}, 6},
        {"a free column among taken ones", 3, 8, {4, 5, 7}, 8},
        {"taken columns beyond the target do not count", 3, 6, {7, 8}, 6},
        {"leftwards, a free column behind taken ones", 12, 6, {11, 10, 8}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one world, so the network and the objects of the case before have to go
        // before the rail is laid again; a trolley left over would take a column.
        RailManager::ClearInstance();
        world->objects.clear();
        RailRow(20, 1, 15);
        std::vector<Ref<TrolleyEntity>> others;
        for (int x : c.others) others.push_back(Trolley(x));
        Ref<TrolleyEntity> trolley = Trolley(c.from);
        trolley->MoveTo({c.target, 1}, 1.0f);
        // The direction follows from the columns alone: even with the way fully taken the state is
        // 2 right after MoveTo, and the updates bring it back to 0.
        EXPECT_EQ(trolley->state, c.target > c.from ? 2 : 1);
        RunToStop(*trolley);
        EXPECT_EQ(trolley->state, 0);
        EXPECT_EQ(trolley->GetCell(), vec2<int>(c.stopsAt, 1));
        // Stopped trolleys stand in the middle of their cell.
        EXPECT_FLOAT_EQ(trolley->position.x, c.stopsAt * 40.0f + 20.0f);
        // The stop sets the wait for the next run. That wait does not hold the trolley busy: with
        // no new target, one update is enough to free it.
        EXPECT_FLOAT_EQ(trolley->startDelay, 0.5f);
        trolley->Update(0.02f);
        EXPECT_FALSE(trolley->busy);
    }
}

TEST_F(TrolleyTest, ATrolleySentToItsOwnColumnStopsAtOnceAndIsFreeOnTheNextUpdate) {
    RailRow(10, 1, 8);
    Ref<TrolleyEntity> trolley = Trolley(4);
    // Puts it off centre but still in column 4, at 187, so the snap back to 4 * 40 + 20 = 180 can
    // be seen.
    trolley->position.x += 7.0f;
    trolley->MoveTo({4, 1}, 1.0f);
    EXPECT_EQ(trolley->state, 0);
    EXPECT_FLOAT_EQ(trolley->position.x, 180.0f);
    // Set by hand so that the update has something to clear. The call afterwards, from the
    // trolley's own cell, shows that it can be taken again.
    trolley->busy = true;
    trolley->Update(0.02f);
    EXPECT_FALSE(trolley->busy);
    EXPECT_EQ(Network()->CallTrolley({4, 1}), trolley.Get());
}

// A loaded record may put a trolley off the grid's left edge: stopping it
// there again must not move it on (its record would change on every save).
TEST_F(TrolleyTest, AStopSnapsToTheSameCellCentreWhereverTheTrolleyStands) {
    RailRow(10, 1, 8);
    Ref<TrolleyEntity> trolley = Trolley(4);
    // With cells 40 wide, -70 lies in the cell from -80 to -40 and must go to its centre, -60.
    // Rounding the column towards zero would give -20, which is 50 away and breaks the limit of
    // half a cell.
    for (float x : {187.0f, 20.0f, -70.0f, -2679301.0f}) {
        trolley->SetPosition(x, 60.0f);
        trolley->SetState(0);
        const float once = trolley->position.x;
        EXPECT_LE(std::fabs(once - x), 20.0f) << x;
        // The state is already 0 here, and the snap has to leave a centred trolley where it is.
        trolley->SetState(0);
        EXPECT_FLOAT_EQ(trolley->position.x, once) << x;
    }
}

TEST_F(TrolleyTest, AfterEveryStopTheWheelsWaitHalfASecondAndTheSwitchesTurnBack) {
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> trolley = Trolley(2);
    Ref<TrolleySwitchEntity> lever = Switch(9);
    ASSERT_EQ(Network()->CallTrolley({6, 1}), trolley.Get());
    // The switch at column 9 turns although the trolley will stop at 6, before reaching it.
    // Direction 2 goes with a run to the right.
    EXPECT_EQ(lever->direction, 2);
    // 200 px/s times 1.5: a cell in 0.133 s.
    const float took = RunToStop(*trolley);
    // From column 2 to 6 is 160 px, at 300 px/s about 0.53 s, less the first step that RunToStop
    // does not count.
    EXPECT_NEAR(took, 0.5f, 0.05f);
    EXPECT_EQ(trolley->GetCell(), vec2<int>(6, 1));
    EXPECT_EQ(lever->direction, 0);
    trolley->MoveTo({12, 1}, 1.0f);
    const float x = trolley->position.x;
    // 0.46 s is inside the wait of 0.5 s left by the stop, and the 0.1 s added below takes it past
    // the end. The new target is kept meanwhile and the trolley stays busy, unlike one with
    // nowhere to go.
    Run(*trolley, 0.46f);
    EXPECT_FLOAT_EQ(trolley->position.x, x) << "still waiting";
    EXPECT_TRUE(trolley->busy);
    Run(*trolley, 0.1f);
    EXPECT_GT(trolley->position.x, x);
}

TEST_F(TrolleyTest, AMovingTrolleyThrowsSparksFromBothWheelsAndRumbles) {
    PutEffect("wheelspark");
    PutFile("data/sounds.xml", "<sounds><sound name='trolley' file='sfx/trolley.ogg'/></sounds>");
    Sounds::Instance()->startupSilence = 0.0f;
    Effecter* effects = Effecter::Instance();
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> trolley = Trolley(2, "fast_trolley");
    trolley->SetExtent(40.0f, 30.0f);
    // A trolley standing still makes neither.
    trolley->Update(0.02f);
    // -1 stands for no spark. A running one is held as an index into the effect slots, so it must
    // be 0 or more before slots is read with it.
    EXPECT_EQ(trolley->leftSpark, -1);
    EXPECT_EQ(Voices("trolley"), 0);
    trolley->MoveTo({10, 1}, 1.0f);
    // A trolley that has not rolled before has no wait, so its first update after MoveTo already
    // starts the sparks and the sound.
    trolley->Update(0.02f);
    ASSERT_GE(trolley->leftSpark, 0);
    ASSERT_GE(trolley->rightSpark, 0);
    EXPECT_NE(trolley->leftSpark, trolley->rightSpark);
    const EffectSlot& left = effects->slots[static_cast<size_t>(trolley->leftSpark)];
    const EffectSlot& right = effects->slots[static_cast<size_t>(trolley->rightSpark)];
    // Read after the update, since the sparks are compared with the place the trolley has moved
    // to.
    const vec2<float> at = trolley->position;
    EXPECT_FLOAT_EQ(left.position.x, at.x - 14.0f);
    EXPECT_FLOAT_EQ(right.position.x, at.x + 14.0f);
    EXPECT_FLOAT_EQ(left.position.y, at.y + 18.0f);
    EXPECT_FLOAT_EQ(right.position.y, at.y + 18.0f);
    EXPECT_EQ(left.layer, 93);
    EXPECT_TRUE(left.looping);
    EXPECT_EQ(Voices("trolley"), 1);
    ASSERT_TRUE(trolley->rollingSound);
    Run(*trolley, 0.2f);
    EXPECT_EQ(Voices("trolley"), 1) << "one voice while it rolls";
    EXPECT_FLOAT_EQ(trolley->rollingSound->position.x, trolley->position.x);
    // Kept aside because the stop sets the trolley's own indexes to -1. The slot itself is then
    // marked as stopping.
    const int spark = trolley->leftSpark;
    RunToStop(*trolley);
    EXPECT_EQ(trolley->leftSpark, -1);
    EXPECT_EQ(trolley->rightSpark, -1);
    EXPECT_TRUE(effects->slots[static_cast<size_t>(spark)].stopping);
    // The sound is checked after one more update, while the sparks were already given up by the
    // stop.
    trolley->Update(0.02f);
    EXPECT_EQ(Voices("trolley"), 0);
    EXPECT_FALSE(trolley->rollingSound);
}

// A trolley blown off its rail while it rolls goes with its sparks and its
// sound: nothing of it keeps burning or rumbling.
TEST_F(TrolleyTest, ATrolleyGoneWhileRollingLeavesNoSparksOrSoundBehind) {
    PutEffect("wheelspark");
    PutFile("data/sounds.xml", "<sounds><sound name='trolley' file='sfx/trolley.ogg'/></sounds>");
    Sounds::Instance()->startupSilence = 0.0f;
    Effecter* effects = Effecter::Instance();
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> trolley = Trolley(2, "fast_trolley");
    trolley->MoveTo({12, 1}, 1.0f);
    Run(*trolley, 0.3f);
    // The indexes are copied now because the trolley is gone by the time the slots are looked at.
    const int left = trolley->leftSpark, right = trolley->rightSpark;
    ASSERT_GE(left, 0);
    ASSERT_EQ(Voices("trolley"), 1);
    // Taking the rail from under it marks the trolley as removed, but the object lives on while
    // references hold it. After the next update it has no segment any more.
    Network()->RemoveRail(trolley->GetCell());
    ASSERT_EQ(trolley->removed, 1);
    trolley->Update(0.02f);
    EXPECT_EQ(trolley->segment, nullptr) << "its segment dropped it";
    // The world's list and the test's own Ref both hold the trolley, so both have to let go before
    // it is destroyed.
    world->objects.clear();
    trolley.Reset();
    EXPECT_TRUE(effects->slots[static_cast<size_t>(left)].stopping);
    EXPECT_TRUE(effects->slots[static_cast<size_t>(right)].stopping);
    EXPECT_EQ(Voices("trolley"), 0);
}

TEST_F(TrolleyTest, AWorkOrderMarkStopsTheTrolleyAndHoldsItBusy) {
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> trolley = Trolley(2);
    trolley->MoveTo({12, 1}, 1.0f);
    Run(*trolley, 0.5f);
    ASSERT_EQ(trolley->state, 2);
    // Set in mid-run: the next update must stop the trolley short of column 12 and, unlike an
    // ordinary stop, leave it busy.
    trolley->storedFlag2 = 1;
    trolley->Update(0.02f);
    EXPECT_EQ(trolley->state, 0);
    EXPECT_TRUE(trolley->busy);
    const float x = trolley->position.x;
    // Twice the wait after a stop, so it is the mark and not startDelay that keeps it standing.
    Run(*trolley, 1.0f);
    EXPECT_FLOAT_EQ(trolley->position.x, x);
    EXPECT_TRUE(trolley->busy);
    // This is the one trolley on the rail, and a busy trolley is not given to a caller.
    EXPECT_EQ(Network()->CallTrolley({5, 1}), nullptr);
}

TEST_F(TrolleyTest, ABrokenSwitchLeavesItsSegmentAtOnceAndSwitchesDrawByDirection) {
    RailRow(10, 1, 8);
    Ref<TrolleySwitchEntity> lever = Switch(4);
    // With a second switch on the segment the list does not end up empty, so the test can tell
    // that just the broken one has left it.
    Ref<TrolleySwitchEntity> other = Switch(6);
    const struct {
        int direction;
        int image;
    } images[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : images) {
        lever->SetDirection(c.direction);
        EXPECT_EQ(lever->ImageIndex(), c.image);
    }
    ASSERT_TRUE(Network()->IsStopCell({4, 1}));
    // The switch leaves the list and its cell is no longer a stop as soon as this call returns; no
    // update runs in between.
    EXPECT_TRUE(lever->OnBreak());
    EXPECT_EQ(lever->removed, 1);
    const Rails* segment = Network()->FindRail({4, 1});
    // Has to hold before switches[0] is read.
    ASSERT_EQ(segment->switches.size(), 1u);
    EXPECT_EQ(segment->switches[0].Get(), other.Get());
    EXPECT_FALSE(Network()->IsStopCell({4, 1}));
}

TEST_F(TrolleyTest, TheRecordsAreByteExactAndAShortOrBrokenOneIsRefused) {
    // The save version is a global, so it is pinned here before any record is written or compared.
    SaveVersion = 300;
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> trolley = Trolley(3);
    trolley->MoveTo({11, 1}, 1.0f);
    Run(*trolley, 0.3f);
    // A quarter is exact in binary, so it can be compared both in the raw bytes and after the
    // round trip.
    trolley->startDelay = 0.25f;
    engMemoryFile out;
    ASSERT_TRUE(trolley->Save(out));
    const std::string bytes = out.Bytes();
    savetest::Bytes head;
    // The head is 29 bytes: busy at 0, the target at 1 and 5, the state at 9, the two columns at
    // 13 and 17, the delay at 21 and a last int at 25. The broken records below are cut and
    // patched at these offsets.
    head.U8(1).I32(11).I32(1).I32(2).I32(trolley->column).I32(trolley->lastColumn).F32(0.25f).I32(0x7FFFFFFF);
    ASSERT_GT(bytes.size(), head.data.size());
    EXPECT_EQ(bytes.substr(0, head.data.size()), head.data);

    Ref<TrolleyEntity> back(new TrolleyEntity(Type("trolley")));
    engMemoryFile in(bytes);
    ASSERT_TRUE(back->Load(in));
    EXPECT_TRUE(back->busy);
    EXPECT_EQ(back->target, vec2<int>(11, 1));
    EXPECT_EQ(back->state, 2);
    EXPECT_FLOAT_EQ(back->startDelay, 0.25f);
    engMemoryFile again;
    ASSERT_TRUE(back->Save(again));
    // This covers the rest of the record too, which the comparison of the head skips: a value that
    // Load drops or changes shows up as a different byte.
    EXPECT_EQ(again.Bytes(), bytes);

    Ref<TrolleySwitchEntity> lever = Switch(6);
    lever->SetDirection(1);
    engMemoryFile leverOut;
    ASSERT_TRUE(lever->Save(leverOut));
    const std::string leverBytes = leverOut.Bytes();
    savetest::Bytes leverHead;
    leverHead.I32(1).I32(0x7FFFFFFF);
    EXPECT_EQ(leverBytes.substr(0, leverHead.data.size()), leverHead.data);
    Ref<TrolleySwitchEntity> leverBack(new TrolleySwitchEntity(Type("switch")));
    engMemoryFile leverIn(leverBytes);
    ASSERT_TRUE(leverBack->Load(leverIn));
    EXPECT_EQ(leverBack->direction, 1);

    // The cuts fall before the first byte, after the busy flag, three bytes into the state that
    // starts at 9, and one byte before the end of the 29-byte head.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{12}, size_t{28}}) {
        Ref<TrolleyEntity> broken(new TrolleyEntity(nullptr));
        engMemoryFile shortRecord(bytes.substr(0, cut));
        EXPECT_FALSE(broken->Load(shortRecord)) << cut;
    }
    Ref<TrolleySwitchEntity> brokenLever(new TrolleySwitchEntity(nullptr));
    engMemoryFile shortLever(leverBytes.substr(0, 2));
    EXPECT_FALSE(brokenLever->Load(shortLever));

    // A state or a direction is 0, 1 or 2. NaN is a case of its own, because comparisons such as
    // less than are false for it, and a check that rejects values below or above a range lets it
    // through.
    const struct {
        const char* what;
        size_t offset;
        savetest::Bytes value;
        bool lever;
    } hostile[] = {
        {"a state of 3", 9, savetest::Bytes().I32(3), false},
        {"a state of -1", 9, savetest::Bytes().I32(-1), false},
        {"a delay that is not a number", 21, savetest::Bytes().F32(std::numeric_limits<float>::quiet_NaN()), false},
        {"a direction of 5", 0, savetest::Bytes().I32(5), true},
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.what);
        savetest::LogErrors errors;
        std::string data = c.lever ? leverBytes : bytes;
        // Four bytes replace four, so the record keeps its length and the patched value is the one
        // thing that differs from a record that loads.
        data.replace(c.offset, 4, c.value.data);
        engMemoryFile hostileIn(data);
        if (c.lever) {
            Ref<TrolleySwitchEntity> read(new TrolleySwitchEntity(Type("switch")));
            EXPECT_FALSE(read->Load(hostileIn));
        } else {
            Ref<TrolleyEntity> read(new TrolleyEntity(Type("trolley")));
            EXPECT_FALSE(read->Load(hostileIn));
        }
        // Returning false is not enough: the load also has to log an error.
        EXPECT_FALSE(errors.lines.empty());
    }
}

// Its column is taken from its position as an int and a stop snaps it to a
// cell centre: a record putting it past any level is refused, also where a
// float still holds the number but no longer a cell's centre (-4.3e8 snapped
// twice moved it a cell).
TEST_F(TrolleyTest, ARecordPuttingTheTrolleyPastAnyLevelIsRefused) {
    SaveVersion = 300;
    RailRow(10, 1, 8);
    Ref<TrolleyEntity> trolley = Trolley(3);
    // At 40 units a cell, 3.0e6 is column 75000. Near -4.3e8 neighbouring floats are 32 apart, so
    // a cell's centre, 20 units from its edge, often has no float of its own.
    for (float x : {5.0e9f, -3.0e10f, -4.316e8f, 3.0e6f}) {
        // Written straight into the field: Save accepts the value, and the refusal is left to
        // Load.
        trolley->position.x = x;
        engMemoryFile out;
        ASSERT_TRUE(trolley->Save(out));
        savetest::LogErrors errors;
        Ref<TrolleyEntity> read(new TrolleyEntity(Type("trolley")));
        engMemoryFile in(out.Bytes());
        EXPECT_FALSE(read->Load(in)) << x;
        EXPECT_FALSE(errors.lines.empty());
    }
}

TEST_F(TrolleyTest, ALoadedMovingTrolleyStartsItsSparksSoundAndRunAfterItsSavedDelay) {
    SaveVersion = 300;
    PutEffect("wheelspark");
    PutFile("data/sounds.xml", "<sounds><sound name='trolley' file='sfx/trolley.ogg'/></sounds>");
    Sounds::Instance()->startupSilence = 0.0f;
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> trolley = Trolley(3, "fast_trolley");
    trolley->MoveTo({11, 1}, 1.0f);
    Run(*trolley, 0.3f);
    trolley->startDelay = 0.2f;
    engMemoryFile out;
    ASSERT_TRUE(trolley->Save(out));
    // The first trolley has to be gone before the loaded one runs, or its voice could be counted
    // with the new one below.
    world->objects.clear();
    trolley.Reset();

    Ref<TrolleyEntity> back(new TrolleyEntity(Type("fast_trolley")));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(back->Load(in));
    // The loaded trolley is put on the world's list by hand, and after OnWorldLoaded it must have
    // found its segment.
    world->objects.push_back(Ref<ItemEntity>(back.Get()));
    back->OnWorldLoaded();
    ASSERT_NE(back->segment, nullptr);
    EXPECT_EQ(back->leftSpark, -1);
    const float x = back->position.x;
    // 0.18 s is inside the saved wait of 0.2 s, and the 0.06 s after it passes the end. Until then
    // the trolley neither moves nor throws sparks, although its state is 2.
    Run(*back, 0.18f);
    EXPECT_FLOAT_EQ(back->position.x, x);
    EXPECT_EQ(back->leftSpark, -1);
    Run(*back, 0.06f);
    EXPECT_GT(back->position.x, x);
    EXPECT_GE(back->leftSpark, 0);
    EXPECT_EQ(Voices("trolley"), 1);
    RunToStop(*back);
    EXPECT_EQ(back->GetCell(), vec2<int>(11, 1));
}

// A peer's parameters reach only the copies of its own trolleys and
// switches, and only with values they can take; an applied change is not
// sent back.
TEST_F(TrolleyTest, APeerSetsOnlyItsOwnCopiesWithValuesTheyTakeAndNothingIsSentBack) {
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> copy = Trolley(3);
    // These two fields make it a copy of a trolley that peer 42 owns. The trolley at column 8 is
    // left as made, so even sender 42 may not change it.
    copy->remote = true;
    copy->ownerKey = 42;
    Ref<TrolleyEntity> ours = Trolley(8);
    Ref<TrolleySwitchEntity> leverCopy = Switch(6);
    leverCopy->remote = true;
    leverCopy->ownerKey = 42;
    StartNetworkGame();
    const auto param = [](uint32_t owner, uint32_t key, const EntityMessage& value) {
        NetMsgParam m;
        m.owner = static_cast<int32_t>(owner);
        m.key = static_cast<int32_t>(key);
        m.value = value;
        m.target = 1;
        return m.Write();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Sender, key, type of value and range all count: busy as an int is refused although 1 would
    // make sense as a flag. The grid is 16 wide, so column 16 is the first one off it. The
    // messages that are taken come last, and their values are what the copies must hold after the
    // loop.
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        int32_t sender;
        bool taken;
    } cases[] = {
        {"a short message", std::vector<uint8_t>(20, 57), 42, false},
        {"another peer", param(copy->id, TrolleyEntity::KEY_STATE, EntityMessage::FromInt(2)), 7, false},
        {"our own trolley", param(ours->id, TrolleyEntity::KEY_STATE, EntityMessage::FromInt(2)), 42, false},
        {"no such object", param(copy->id + 977, TrolleyEntity::KEY_STATE, EntityMessage::FromInt(2)), 42, false},
        {"a state of 3", param(copy->id, TrolleyEntity::KEY_STATE, EntityMessage::FromInt(3)), 42, false},
        {"a state of -1", param(copy->id, TrolleyEntity::KEY_STATE, EntityMessage::FromInt(-1)), 42, false},
        {"a state as text", param(copy->id, TrolleyEntity::KEY_STATE, EntityMessage::FromText("2")), 42, false},
        {"busy as an int", param(copy->id, TrolleyEntity::KEY_BUSY, EntityMessage::FromInt(1)), 42, false},
        {"a target off the grid", param(copy->id, TrolleyEntity::KEY_GOTO, EntityMessage::FromCell({16, 1})), 42,
         false},
        {"a negative target", param(copy->id, TrolleyEntity::KEY_GOTO, EntityMessage::FromCell({-1, 1})), 42, false},
        {"a target not finite", param(copy->id, TrolleyEntity::KEY_GOTO, EntityMessage::FromPoint({nan, 1.0f})), 42,
         false},
        {"an unknown key", param(copy->id, 12345u, EntityMessage::FromInt(1)), 42, false},
        {"a direction of 3", param(leverCopy->id, TrolleySwitchEntity::KEY_STATE, EntityMessage::FromInt(3)), 42,
         false},
        {"a switch of another peer", param(leverCopy->id, TrolleySwitchEntity::KEY_STATE, EntityMessage::FromInt(1)), 7,
         false},
        {"the owner's target", param(copy->id, TrolleyEntity::KEY_GOTO, EntityMessage::FromCell({12, 1})), 42, true},
        {"the owner's busy flag", param(copy->id, TrolleyEntity::KEY_BUSY, EntityMessage::FromBool(true)), 42, true},
        {"the owner's state", param(copy->id, TrolleyEntity::KEY_STATE, EntityMessage::FromInt(2)), 42, true},
        {"the owner's switch", param(leverCopy->id, TrolleySwitchEntity::KEY_STATE, EntityMessage::FromInt(1)), 42,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        savetest::LogErrors errors;
        NetMessage m;
        m.data = c.data.data();
        m.size = c.data.size();
        m.sender = c.sender;
        EXPECT_EQ(ApplyRailObjectParamMessage(m), c.taken);
        // An error is logged exactly when the message is refused.
        EXPECT_EQ(errors.lines.empty(), c.taken);
    }
    EXPECT_EQ(copy->target, vec2<int>(12, 1));
    EXPECT_EQ(copy->state, 2);
    EXPECT_TRUE(copy->busy);
    EXPECT_EQ(leverCopy->direction, 1);
    EXPECT_EQ(ours->state, 0);
    // Nothing of what came in goes out again.
    const size_t sent = Sent().size();
    // The copies now hold new values, and an update must not treat these as changes of our own to
    // be sent.
    copy->Update(0.02f);
    leverCopy->Update(0.02f);
    for (size_t i = sent; i < Sent().size(); ++i) EXPECT_NE(Sent()[i].data[0], MSG_PARAM);
    // Our own trolley sends its changes.
    ours->MoveTo({12, 1}, 1.0f);
    ours->Update(0.02f);
    std::vector<uint32_t> keys;
    // Counting from the same index again adds nothing false, since the copies sent no parameter.
    // Byte 0 holds the message type and the key starts at byte 8.
    for (size_t i = sent; i < Sent().size(); ++i)
        if (Sent()[i].data[0] == MSG_PARAM)
            keys.push_back(static_cast<uint32_t>(GetNetInt32(Sent()[i].data.data(), 8)));
    // Both order and number matter: one message for the state, one for busy and one for the
    // target, without repeats.
    EXPECT_EQ(keys,
              (std::vector<uint32_t>{TrolleyEntity::KEY_STATE, TrolleyEntity::KEY_BUSY, TrolleyEntity::KEY_GOTO}));
}

TEST_F(TrolleyTest, APeerMovesOnlyItsOwnTrolleysCopyToFinitePointsInTheLevel) {
    RailRow(16, 1, 14);
    Ref<TrolleyEntity> copy = Trolley(3);
    copy->remote = true;
    copy->ownerKey = 42;
    Ref<TrolleyEntity> ours = Trolley(8);
    StartNetworkGame();
    // The type is in byte 0, the id at 4, x at 8, y at 12 and one more float at 16.
    const auto message = [](uint32_t id, float x, float y) {
        std::vector<uint8_t> data(NET_MSG_PLATFORM_POSITION_SIZE, 0);
        data[0] = NET_MSG_PLATFORM_POSITION;
        PutNetInt32(data, 4, static_cast<int32_t>(id));
        PutNetFloat(data, 8, x);
        PutNetFloat(data, 12, y);
        PutNetFloat(data, 16, 3.0f);
        return data;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The level is 16 cells of 40 wide, so x = 640 is the first value past its right edge; y = 60
    // is the middle of row 1.
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        int32_t sender;
        bool taken;
    } cases[] = {
        {"a short message", std::vector<uint8_t>(12, 34), 42, false},
        {"another peer", message(copy->id, 500.0f, 60.0f), 7, false},
        {"our own trolley", message(ours->id, 500.0f, 60.0f), 42, false},
        {"not finite", message(copy->id, inf, 60.0f), 42, false},
        {"off the level", message(copy->id, 16 * 40.0f, 60.0f), 42, false},
        {"above the level", message(copy->id, 500.0f, -1.0f), 42, false},
        {"the owner's trolley", message(copy->id, 500.0f, 60.0f), 42, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetMessage m;
        m.data = c.data.data();
        m.size = c.data.size();
        m.sender = c.sender;
        EXPECT_EQ(ApplyTrolleyPositionMessage(m), c.taken);
    }
    // A far position is jumped to.
    EXPECT_FLOAT_EQ(copy->position.x, 500.0f);
    // 500 / 40 is 12.5, so the copy now stands in column 12.
    EXPECT_EQ(copy->GetCell(), vec2<int>(12, 1));
    // Still 8 * 40 + 20, the middle of the cell it was made in.
    EXPECT_FLOAT_EQ(ours->position.x, 340.0f);
}

}  // namespace
