// The biome crystal, the dwarf ghost and the device: the crystal's damage
// bands and seven states, its ruin, its area and its clearing, its 44 bytes
// for the peer and the checks on the host's data; the ghost's flight to the
// soul keeper or up out of the world, its heading and its record; the
// device's on and off looks by its cell and its bone effects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnemyObjectFixtures.h"
#include "EnemyStub.h"
#include "LogLines.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "net/NetworkHelper.h"
#include "objects/Biome1CrystalEntity.h"
#include "objects/DeviceEntity.h"
#include "objects/DwarfGhost.h"
#include "session/Game.h"

namespace {

using enemyobjecttest::EnemyObjectTest;

// A dwarf that only hears signals.
class SoulStub : public EnemyStub {
public:
    // Recording instead of acting keeps the order and the repeats, so a test can compare the whole
    // list and catch a signal sent twice.
    void OnSignal(const std::string& key) override { signals.push_back(key); }
    std::vector<std::string> signals;
};

// Adds a reader for the crystal's logged state changes to the shared enemy object fixture. The log
// shows states passed through within a single update, which crystalState alone can't, since it
// holds just the last one.
class CrystalGhostDeviceTest : public EnemyObjectTest {
protected:
    // Picks the lines of level 16 that begin with the prefix and parses what follows its 13
    // characters, so "cryst state: 4" gives 4. rfind with position 0 is a prefix test. A line with
    // the prefix but no number after it would make stoi throw and fail the test.
    std::vector<int> CrystalStatesLogged() const {
        std::vector<int> states;
        for (const auto& line : log.lines)
            if (line.second == 16 && line.first.rfind(L"cryst state: ", 0) == 0)
                states.push_back(std::stoi(line.first.substr(13)));
        return states;
    }
    // Lines pile up over a test, so each test clears them just before the step it measures.
    testsupport::LogLines log;
};

TEST_F(CrystalGhostDeviceTest, AHitThroughTwoBandsSendsDamageTwiceAndLaterDamageIsIgnored) {
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    // The first update takes the crystal from state 0 to its idle state 1. The damage steps below
    // start from there.
    crystal->Update(kStep);
    ASSERT_EQ(crystal->crystalState, 1);
    EXPECT_EQ(crystal->Spine()->GetCurrentAnimationName(), "c_idle");

    crystal->OnDamage(nullptr, 64.0f, 0);  // 90 -> 26, below a third
    // Drops the line for state 1, which the first update logged, so that just the damage states
    // are compared.
    log.lines.clear();
    crystal->Update(kStep);
    // 26 is below 30, a third of 90, so one hit crosses both bands and one update sends both
    // signals. The second signal moves the crystal from 2 to 4 at once, without waiting for state
    // 3, which also belongs to the first damage look.
    EXPECT_EQ(CrystalStatesLogged(), (std::vector<int>{2, 4}));
    EXPECT_EQ(crystal->crystalState, 4);
    EXPECT_EQ(crystal->Spine()->GetCurrentAnimationName(), "c_dmg2");
    EXPECT_FLOAT_EQ(crystal->lastHealth, 26.0f);

    // Long enough for the c_dmg2 animation to end, which is what moves the crystal on to 5.
    Run(*crystal, 0.4f);
    EXPECT_EQ(crystal->crystalState, 5) << "a one-shot state moves on";
    for (int i = 0; i < 3; ++i) crystal->OnSignal("damage");
    EXPECT_EQ(crystal->crystalState, 5);
    // Leaves 26 - 10 = 16, still above zero, so the crystal must neither break nor show new
    // damage.
    crystal->OnDamage(nullptr, 10.0f, 0);
    Run(*crystal, 0.2f);
    EXPECT_EQ(crystal->crystalState, 5) << "no band left below";

    // A crystal still whole moves one damage state per signal.
    Ref<Biome1CrystalEntity> other = Place<Biome1CrystalEntity>("crystal", 3, 14);
    other->Update(kStep);
    other->OnSignal("damage");
    EXPECT_EQ(other->crystalState, 2);
    // Sent with no update in between, so c_dmg1 is still playing: the signal has to work from
    // state 2 as well as from an idle state.
    other->OnSignal("damage");
    EXPECT_EQ(other->crystalState, 4);
}

TEST_F(CrystalGhostDeviceTest, OnlyTheSevenStatesAreTakenAndEachIsLogged) {
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    crystal->Update(kStep);
    // The rows run in order on one crystal, so a refused number must leave the state of the row
    // before. The largest int comes after the row that sets 2 and therefore expects 2, while the
    // first three rows expect the 1 left by the first update.
    struct Case {
        int n;
        int after;
        const char* animation;
    } cases[] = {
        {-3, 1, "c_idle"},      {0, 1, "c_idle"}, {8, 1, "c_idle"},          {3, 3, "c_dmg1_idle"},
        {7, 7, "c_death_idle"}, {2, 2, "c_dmg1"}, {2147483647, 2, "c_dmg1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        log.lines.clear();
        crystal->SetCrystalState(c.n);
        EXPECT_EQ(crystal->crystalState, c.after);
        EXPECT_EQ(crystal->Spine()->GetCurrentAnimationName(), c.animation);
        // The number asked for is logged even when it is refused: -3 appears in the log although
        // the state stays 1.
        EXPECT_EQ(CrystalStatesLogged(), std::vector<int>{c.n});
    }
    // Without its looks a crystal takes no state at all.
    Ref<Biome1CrystalEntity> bare = Place<Biome1CrystalEntity>("bare_crystal", 3, 14);
    log.lines.clear();
    bare->Update(kStep);
    bare->SetCrystalState(3);
    // State 0 is what a crystal holds before it has taken any state. The missing log line shows
    // that the call ends before the logging, unlike a refused number on a crystal with looks.
    EXPECT_EQ(bare->crystalState, 0);
    EXPECT_TRUE(CrystalStatesLogged().empty());
}

TEST_F(CrystalGhostDeviceTest, ABrokenCrystalPlaysItsDeathOnceAndStaysAsARuin) {
    PutEffect("glow");
    Game* game = StartPlaying();
    // A far-off value that serves as a marker: any camera move caused by the death shows up as a
    // changed x.
    world->scroll = vec2<float>(-2000.0f, 0.0f);
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    crystal->Update(kStep);
    crystal->Render(world->scroll);
    ASSERT_GE(crystal->backEffect, 0) << "the back effect starts with the first drawing";
    // Set by hand so that the death has a mark to take away.
    crystal->TargetInterface()->marked = true;
    // Four rows above the crystal's own cell (8, 14), so the reveal has to reach beyond that one
    // cell.
    world->SetCellFlags(8, 10, CELL_UNREVEALED);

    // 200 is more than the 90 health. The checks that follow run with no update in between, so the
    // state, the mark, the reveal and the camera must all be dealt with inside OnDamage.
    crystal->OnDamage(nullptr, 200.0f, 0);
    EXPECT_EQ(crystal->crystalState, 6);
    EXPECT_FALSE(crystal->TargetInterface()->marked);
    EXPECT_FALSE(world->TestCellFlag(8, 10, CELL_UNREVEALED)) << "revealed around";
    EXPECT_NE(world->scroll.x, -2000.0f) << "the camera went to it";
    Run(*crystal, 0.6f);
    EXPECT_EQ(crystal->crystalState, 7);
    EXPECT_EQ(crystal->backEffect, -1) << "the glow stops with the ruin";
    // State 7 is an end state: two more seconds must neither start another state nor remove the
    // object.
    Run(*crystal, 2.0f);
    EXPECT_EQ(crystal->crystalState, 7);
    EXPECT_FALSE(crystal->IsRemoving());
    // Called directly, past the health check, to show that a ruin does not go back to state 6.
    crystal->OnBreak();
    EXPECT_EQ(crystal->crystalState, 7) << "its death is played once";
    (void)game;
    // The manager is a shared instance, so it is dropped here rather than left for the next test.
    AIManager::ClearInstance();
}

TEST_F(CrystalGhostDeviceTest, ItsDeathShakesTheCameraAtItsEvent) {
    Game* game = StartPlaying();
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    crystal->Update(kStep);
    // Goes straight to the death state, so no damage handling is involved and a shake can be put
    // down to the animation.
    crystal->SetCrystalState(6);
    int shakes = 0;
    for (int frame = 0; frame < 12; ++frame) {
        const auto before = game->cameraOffsetAnimation.animations.Size();
        crystal->Update(kStep);
        // Counts the frames in which the list of camera animations grew. A list that shrinks
        // because an animation ended does not count, and one growth over the whole run means a
        // single shake.
        shakes += game->cameraOffsetAnimation.animations.Size() > before;
    }
    EXPECT_EQ(shakes, 1) << "at the earthquake event only";
    AIManager::ClearInstance();
}

TEST_F(CrystalGhostDeviceTest, ItStandsOnItsMaskAndClearsOnlyThoseCells) {
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    // Rows run from dy = -12 at the top to dy = 0, the crystal's own row, and columns from dx = -3
    // to 3. For the crystal at (8, 14) the first row, "..XXX..", covers x = 7 to 9 at y = 2.
    const char* const rows[13] = {
        "..XXX..", ".XXXX..", "XXXXXX.", "XXXXXX.", "XXXXXXX", "XXXXXXX", "XXXXXXX",
        "XXXXXXX", "XXXXXXX", ".XXXXXX", ".XXXXX.", ".XXXXX.", "XXXXXXX",
    };
    const int stone = world->FindBlockTypeIndex(HashStringBase<32>("stone"));
    // Every cell starts as stone, so a cleared cell can be told from one that was left alone.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) world->SetBlock(x, y, stone, false);
    std::string area;
    for (int dy = -12; dy <= 0; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const bool occupied = crystal->OccupiesCell(vec2<int>(8 + dx, 14 + dy));
            EXPECT_EQ(occupied, rows[dy + 12][dx + 3] == 'X') << dx << "," << dy;
        }
    // These two lie just outside the 7 by 13 box, one row below it and one column to its right,
    // where the lookup must answer no rather than read past the mask.
    EXPECT_FALSE(crystal->OccupiesCell(vec2<int>(8, 15)));
    EXPECT_FALSE(crystal->OccupiesCell(vec2<int>(12, 10)));
    bool filed = false;
    // (5, 6) is dx = -3, dy = -8, an occupied cell far from the anchor at (8, 14). Filing by the
    // anchor alone would miss it. The list may hold other objects too, hence the search.
    for (ItemEntity* object : world->objects.At(vec2<int>(5, 6))) filed = filed || object == crystal.Get();
    EXPECT_TRUE(filed) << "the world finds it by its area";

    crystal->OnSignal("clear");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int dx = x - 8, dy = y - 14;
            // The range checks must come before the lookup: at x = 0, dx is -8 and the column
            // index would be -5.
            const bool inMask = dx >= -3 && dx <= 3 && dy >= -12 && dy <= 0 && rows[dy + 12][dx + 3] == 'X';
            EXPECT_EQ(world->GetBlockIndexAt(x, y) < 0, inMask) << x << "," << y;
        }
}

TEST_F(CrystalGhostDeviceTest, Its44BytesForThePeerAreExact) {
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    crystal->Update(kStep);
    crystal->health = 37.5f;
    // 37.5 is 0x42160000 as a float, so its low byte comes first: 00 00 16 42. The state 1 follows
    // as a four-byte integer in the same order.
    const std::vector<uint8_t> fresh = {0x00, 0x00, 0x16, 0x42, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> out;
    // The second argument is the room available: one byte too few writes no record and returns 0,
    // not a shortened one.
    EXPECT_EQ(crystal->GetSyncData(out, 43), 0);
    ASSERT_EQ(crystal->GetSyncData(out, 44), 44);
    EXPECT_EQ(out, fresh) << "never received any: zeros after the state";

    // The filler stays in the last 12 bytes, so zeros in the later output show that those bytes
    // are not carried back.
    std::vector<uint8_t> received(44, 0xEE);
    PutNetFloat(received, 0, 20.0f);
    PutNetInt32(received, 4, 3);
    // Six values at offsets 8 to 28, each different and with alternating signs, such as 0x01010101
    // and then -0x02020202, so a swapped, dropped or sign-damaged value would show.
    for (int i = 0; i < 6; ++i) PutNetInt32(received, 8 + 4 * i, (i + 1) * 0x01010101 * (i % 2 ? -1 : 1));
    crystal->ApplySyncData(received.data(), 43);
    EXPECT_FLOAT_EQ(crystal->health, 37.5f) << "43 bytes are ignored";
    crystal->ApplySyncData(received.data(), 44);
    EXPECT_FLOAT_EQ(crystal->health, 20.0f);
    EXPECT_EQ(crystal->crystalState, 3);
    // Extra room does not lengthen the record.
    ASSERT_EQ(crystal->GetSyncData(out, 50), 44);
    // 32 bytes are the health (4), the state (4) and the six values (24).
    std::vector<uint8_t> expected(received.begin(), received.begin() + 32);
    expected.resize(44, 0);
    EXPECT_EQ(out, expected) << "the six values carried back, then 12 zero bytes";
}

TEST_F(CrystalGhostDeviceTest, TheHostsCrystalDataIsCheckedBeforeItIsTaken) {
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    crystal->Update(kStep);
    StartNetworkGame(false);
    // Empties the queue so that the final check sees just what applying the messages caused.
    NetworkHelper::Instance()->outgoing.clear();
    auto data = [](float health, int32_t state) {
        std::vector<uint8_t> bytes(44, 0);
        PutNetFloat(bytes, 0, health);
        PutNetInt32(bytes, 4, state);
        return bytes;
    };
    // The refused rows come first because each expects the untouched crystal, state 1 and health
    // 90. The accepted row changes it and so must stay last. 90.5 is barely over the maximum,
    // which pins the limit.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool fromHost;
        bool applied;
    } cases[] = {
        {"from a client", data(50.0f, 3), false, false},
        {"health not a number", data(std::nanf(""), 3), true, false},
        {"infinite health", data(INFINITY, 3), true, false},
        {"health above the maximum", data(90.5f, 3), true, false},
        {"state 0", data(50.0f, 0), true, false},
        {"state 8", data(50.0f, 8), true, false},
        {"a negative state", data(50.0f, -2), true, false},
        {"the host's", data(50.0f, 3), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // NetMessage gets a pointer and a size, so the bytes need a named vector that lives
        // through the call.
        const std::vector<uint8_t> bytes = ObjectMessage(crystal->id, c.data);
        EXPECT_EQ(ApplyObjectStateMessage(NetMessage{bytes.data(), bytes.size(), 1}, c.fromHost), c.applied);
        EXPECT_EQ(crystal->crystalState, c.applied ? 3 : 1);
        EXPECT_FLOAT_EQ(crystal->health, c.applied ? 50.0f : 90.0f);
    }
    EXPECT_TRUE(Sent().empty()) << "a client sends nothing back";
}

TEST_F(CrystalGhostDeviceTest, TheHostTellsItsStatesAndTheDeathAndAClientCentresOnACellOfTheGrid) {
    Ref<Biome1CrystalEntity> crystal = Place<Biome1CrystalEntity>("crystal", 8, 14);
    // Started before the first update, so that the change to state 1 is sent as well.
    StartNetworkGame(true);
    crystal->Update(kStep);
    crystal->SetCrystalState(6);
    std::vector<int32_t> states;
    int deaths = 0;
    for (const OutgoingMessage& m : Sent()) {
        // The size is compared first, so an empty message never has its first byte read.
        if (m.data.size() == NET_MSG_OBJECT_SIZE && m.data[0] == NET_MSG_OBJECT) {
            EXPECT_EQ(GetNetInt32(m.data.data(), 4), static_cast<int32_t>(crystal->id));
            EXPECT_EQ(GetNetInt32(m.data.data(), 24), NET_OBJECT_MODE_APPLY);
            // The state sits four bytes into the object's data, after the health.
            states.push_back(GetNetInt32(m.data.data(), NET_OBJECT_DATA_OFFSET + 4));
        }
        if (m.data.size() == NET_MSG_GAME_EVENT_SIZE && m.data[0] == NET_MSG_GAME_EVENT) {
            ++deaths;
            EXPECT_EQ(GetNetInt32(m.data.data(), 4), GAME_EVENT_CRYSTAL_DEATH);
            EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 8), 8.0f);
            EXPECT_FLOAT_EQ(GetNetFloat(m.data.data(), 12), 14.0f);
        }
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(deaths, 1);

    Game* game = Game::PeekInstance();
    game->world = world;
    // A marker again: x stays at -5000 unless an event moves the camera.
    world->scroll = vec2<float>(-5000.0f, 0.0f);
    const auto event = GameEventBytes;
    // Refused rows come first, since the accepted one moves the scroll they compare with. The
    // event's second coordinate ends at byte 16, so 15 bytes cut it short. Row 16 is the first one
    // past a grid whose rows run from 0 to 15.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool fromHost;
        bool applied;
    } cases[] = {
        {"from a client", event(2, 8.0f, 14.0f), false, false},
        {"short", std::vector<uint8_t>(15, 0), true, false},
        {"another event", event(0, 8.0f, 14.0f), true, false},
        {"not a number", event(2, std::nanf(""), 14.0f), true, false},
        {"left of the grid", event(2, -1.0f, 14.0f), true, false},
        {"below the grid", event(2, 8.0f, 16.0f), true, false},
        {"a cell of the grid", event(2, 8.0f, 14.0f), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ApplyHostGameEvent(NetMessage{c.data.data(), c.data.size(), 1}, c.fromHost), c.applied);
        EXPECT_EQ(world->scroll.x != -5000.0f, c.applied);
    }
    // Undoes the link made above, so the game does not go on pointing at this test's world.
    game->world = nullptr;
}

TEST_F(CrystalGhostDeviceTest, AGhostHeadsUpLeftOrRightAndKeepsItsAngleOnItsTarget) {
    // Angles are in degrees with y growing downwards: up is 0, left 90, down 180, right 270. The
    // first row passes 50 as the current angle to show that it is ignored when there is a
    // direction. A zero delta has none, so the current 123 is returned.
    struct Heading {
        vec2<float> delta;
        float current;
        float expected;
    } headings[] = {
        {{0.0f, -10.0f}, 50.0f, 0.0f}, {{-10.0f, 0.0f}, 0.0f, 90.0f}, {{0.0f, 10.0f}, 0.0f, 180.0f},
        {{10.0f, 0.0f}, 0.0f, 270.0f}, {{-5.0f, -5.0f}, 0.0f, 45.0f}, {{0.0f, 0.0f}, 123.0f, 123.0f},
    };
    for (const Heading& h : headings) {
        SCOPED_TRACE(std::to_string(h.delta.x) + "," + std::to_string(h.delta.y));
        EXPECT_NEAR(DwarfGhost::HeadingTo(h.delta, h.current), h.expected, 1e-3f);
    }
    // The turn takes the short way round and stops at the heading: 350 to 10 passes through 0.
    // With a gap of 20, half a second turns 15 degrees, so 10 becomes 355. With a gap of 10 it is
    // slower, 1.5 degrees in 0.1 seconds, hence 98.5. A gap of 4 is left alone, while one of 8 is
    // closed.
    struct Turn {
        float angle, heading, dt, expected;
    } turns[] = {
        {0.0f, 90.0f, 1.0f, 30.0f}, {350.0f, 10.0f, 1.0f, 10.0f}, {10.0f, 350.0f, 0.5f, 355.0f},
        {0.0f, 4.0f, 1.0f, 0.0f},   {0.0f, 8.0f, 1.0f, 8.0f},     {100.0f, 90.0f, 0.1f, 98.5f},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(std::to_string(t.angle) + " to " + std::to_string(t.heading));
        EXPECT_NEAR(DwarfGhost::TurnTowards(t.angle, t.heading, t.dt), t.expected, 1e-3f);
    }

    Ref<DwarfGhost> ghost = Place<DwarfGhost>("spirit");
    ghost->Update(kStep);
    ghost->SetState(DwarfGhost::STATE_FLY);
    // Puts the ghost exactly on its target, so the direction has zero length. Dividing by that
    // length would turn the velocity and the position into NaN, which the checks below would
    // catch.
    ghost->target = ghost->Entity::position;
    ghost->angle = 45.0f;
    ghost->Update(kStep);
    EXPECT_FLOAT_EQ(ghost->angle, 45.0f);
    EXPECT_EQ(ghost->velocity, vec2<float>());
    EXPECT_TRUE(std::isfinite(ghost->Entity::position.x) && std::isfinite(ghost->Entity::position.y));
}

TEST_F(CrystalGhostDeviceTest, AGhostWithoutAKeeperFliesUpAndGoesOutOfView) {
    Ref<SoulStub> dwarf(new SoulStub());
    EnemyManager::Instance()->SortTargets();
    Ref<DwarfGhost> ghost = Place<DwarfGhost>("spirit");
    // The ghost knows its dwarf by this number, not by a pointer.
    ghost->HandleMessage("id", EntityMessage::FromInt(static_cast<int>(dwarf->id)));
    const float x = ghost->Entity::position.x;
    ghost->Update(kStep);
    EXPECT_TRUE(ghost->IsInState(DwarfGhost::STATE_ARRIVE));
    float seconds = 0.0f;
    float lowest = ghost->Entity::position.y;
    // The time limit makes a ghost that never leaves fail the check after the loop instead of
    // hanging the test.
    while (!ghost->removed && seconds < 15.0f) {
        ghost->Update(kStep);
        seconds += kStep;
        // y grows downwards, so the smallest y is the highest point reached.
        lowest = std::min(lowest, ghost->Entity::position.y);
        ASSERT_FLOAT_EQ(ghost->Entity::position.x, x) << "straight up";
    }
    ASSERT_TRUE(ghost->removed);
    EXPECT_TRUE(ghost->IsInState(DwarfGhost::STATE_FLY));
    EXPECT_LE(ghost->Entity::position.y, -60.0f) << "gone once out of view";
    EXPECT_GE(lowest, -100.0f) << "never above y = -100";
    EXPECT_EQ(ghost->target, vec2<float>(x, -100.0f));
    // Comparing the whole list also shows that the signal is sent once, not on each frame of the
    // flight.
    EXPECT_EQ(dwarf->signals, std::vector<std::string>{"soul_keep"});
}

// A damaged record can put a ghost far past any level: it still flies and
// goes, keeping its cell rather than taking one from an overflowed number.
TEST_F(CrystalGhostDeviceTest, AGhostFarPastTheLevelKeepsItsCellAndGoes) {
    Ref<DwarfGhost> ghost = Place<DwarfGhost>("spirit");
    const vec2<int> cell = ghost->GetCell();
    // Both numbers are beyond even a 64-bit integer, so converting them to a cell would be
    // undefined behaviour. The cell saved above must survive instead.
    ghost->Entity::position = vec2<float>(4.7e19f, -3.0e19f);
    for (float seconds = 0.0f; !ghost->removed && seconds < 15.0f; seconds += kStep) ghost->Update(kStep);
    EXPECT_EQ(ghost->GetCell(), cell);
    EXPECT_TRUE(ghost->removed) << "out of view once it flies";
}

TEST_F(CrystalGhostDeviceTest, AGhostFadesOutAtTheSoulKeeperAndTellsItsDwarf) {
    Ref<SoulStub> dwarf(new SoulStub());
    EnemyManager::Instance()->SortTargets();
    Ref<ItemEntity> keeper = Place<ItemEntity>("keeper", 13, 3);
    Ref<DwarfGhost> ghost = Place<DwarfGhost>("spirit", 2, 12);
    ghost->HandleMessage("id", EntityMessage::FromInt(static_cast<int>(dwarf->id)));
    float seconds = 0.0f;
    float fadeStart = -1.0f;
    while (!ghost->removed && seconds < 20.0f) {
        ghost->Update(kStep);
        seconds += kStep;
        // Notes the first frame on which the ghost is done. Later frames must not move the start
        // of the fade.
        if (ghost->done && fadeStart < 0.0f) {
            fadeStart = seconds;
            const vec2<float> d = keeper->position - ghost->Entity::position;
            // 28900 is 170 squared, so the distance is compared without a square root.
            EXPECT_LT(d.x * d.x + d.y * d.y, 28900.0f);
        }
    }
    ASSERT_TRUE(ghost->removed);
    ASSERT_GT(fadeStart, 0.0f);
    // Both times are known to a whole frame at best, hence the two steps of tolerance.
    EXPECT_NEAR(seconds - fadeStart, 0.7f, 2 * kStep) << "removed when its fade ends";
    EXPECT_EQ(ghost->color.a, 0);
    EXPECT_EQ(dwarf->signals, std::vector<std::string>{"soul_keep"});

    // In a multiplayer level the ghost heads home.
    Game* game = new Game();
    // Set before the new ghost's first update, because that update picks the target. The keeper is
    // still standing, yet the ghost must not head for it.
    game->multiplayer = 1;
    CurrentWorld = world.Get();
    world->trackedCell = vec2<int>(1, 2);
    Ref<DwarfGhost> home = Place<DwarfGhost>("spirit", 6, 12);
    home->Update(kStep);
    // Cell (1, 2) becomes its centre in world units: 1.5 * 40 = 60 and 2.5 * 40 = 100.
    EXPECT_EQ(home->target, vec2<float>(60.0f, 100.0f));
}

TEST_F(CrystalGhostDeviceTest, AGhostKeepsItsDwarfAndStateInItsRecord) {
    Ref<DwarfGhost> ghost = Place<DwarfGhost>("spirit");
    ghost->HandleMessage("id", EntityMessage::FromInt(4711));
    ghost->Update(kStep);
    // Moves the ghost out of its arrival state, so the record holds a state that a ghost which
    // merely starts anew would not show.
    ghost->SetState(DwarfGhost::STATE_FLY);
    engMemoryFile out;
    ASSERT_TRUE(ghost->Save(out));
    engMemoryFile in(out.Bytes());
    Ref<DwarfGhost> loaded(new DwarfGhost(Type("spirit")));
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(loaded->targetId, 4711);
    EXPECT_TRUE(loaded->IsInState(DwarfGhost::STATE_FLY));
    EXPECT_EQ(loaded->Entity::position, ghost->Entity::position);

    // Six bytes hold the whole four-byte identifier but cut off what comes after it. Load must
    // report failure and leave the state unset, though the identifier already read stays.
    engMemoryFile cut(out.Bytes().substr(0, 6));
    Ref<DwarfGhost> partial(new DwarfGhost(Type("spirit")));
    EXPECT_FALSE(partial->Load(cut));
    EXPECT_EQ(partial->current.hash, 0u);
    EXPECT_EQ(partial->targetId, 4711) << "the identifier was read";

    // Fractions are cut towards zero, so -3.5 gives -3, not -4. Text gives 0 even when it reads as
    // a number. As the row before leaves -3, that 0 also shows that the old identifier is
    // replaced, not kept.
    struct Id {
        EntityMessage value;
        int32_t expected;
    } ids[] = {{EntityMessage::FromFloat(12.75f), 12},
               {EntityMessage::FromFloat(-3.5f), -3},
               {EntityMessage::FromText("12"), 0},
               {EntityMessage(), 0}};
    for (const Id& id : ids) {
        ghost->HandleMessage("id", id.value);
        EXPECT_EQ(ghost->targetId, id.expected);
    }
}

TEST_F(CrystalGhostDeviceTest, ADeviceLooksOnWhileItsCellIsOpenAndKeepsOnlyThreePartEffects) {
    Ref<DeviceEntity> device = Place<DeviceEntity>("machine", 5, 10);
    device->Update(kStep);
    ASSERT_TRUE(device->front && device->back);
    ASSERT_EQ(device->effects.size(), 3u) << "entries of two or four parts are ignored";
    EXPECT_TRUE(device->effects[0].on);
    EXPECT_FALSE(device->effects[1].on);
    EXPECT_FALSE(device->effects[2].on) << "any third part but \"on\" is off";
    for (const DeviceEntity::Effect& effect : device->effects) {
        EXPECT_GE(effect.slot, 0);
        // An effect that is off still holds an active slot, so on and off differ in the flag and
        // not in whether the effect exists.
        EXPECT_TRUE(Effecter::Instance()->IsActive(effect.slot));
    }

    // Shut, open and shut again, so that the change is tested in both directions and the device is
    // shown to return to its first look.
    struct Case {
        bool open;
        int state;
        const char* front;
        const char* back;
    } cases[] = {
        {false, DeviceEntity::STATE_OFF, "h_hit", "c_dmg1"},
        {true, DeviceEntity::STATE_ON, "h_idle", "c_idle"},
        {false, DeviceEntity::STATE_OFF, "h_hit", "c_dmg1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open ? "open" : "shut");
        if (c.open)
            world->SetCellFlags(5, 10, CELL_OPEN);
        else
            world->ClearCellFlags(5, 10, CELL_OPEN);
        // The flag alone changes nothing here: the device reads its cell during the update.
        device->Update(kStep);
        EXPECT_EQ(device->state, c.state);
        EXPECT_EQ(device->front->GetCurrentAnimationName(), c.front);
        EXPECT_EQ(device->back->GetCurrentAnimationName(), c.back);
        EXPECT_EQ(device->frontOn.active, c.open);
        EXPECT_EQ(device->backOff.active, !c.open);
        // The look starts again each time it ends.
        Run(*device, 1.2f);
        EXPECT_EQ(device->front->GetCurrentAnimationName(), c.front);
        // After 1.2 seconds with the cell unchanged, an animation that played just once would
        // report that it had finished.
        EXPECT_FALSE(device->front->IsFinished());
    }
}

}  // namespace
