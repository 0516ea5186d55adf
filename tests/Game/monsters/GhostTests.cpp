// The ghost: its flight to the nearest revealed warehouse through rock, the
// theft and what it takes, the leave, the turn and the return, the totems'
// fear, daylight, its half-transparent look inside rock, a loaded ghost's
// fresh start; and its night spawner with the homes limit and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "monsters/Ghost.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/nature/BlocksManager.h"

namespace {

// The tour_distance is written with its larger bound first and with fractions on both sides, so
// one description covers rounding and swapped bounds. A fast_speed of 320 is ten 32-pixel cells a
// second, which the frame limits of the flight tests are measured against.
const char* kGhostTestCreatures =
    "<creatures>"
    "<creature name='ghost'><params><ai value='ghost'/><height value='40'/><width value='28'/>"
    "<healt value='30'/><fast_speed value='320'/><slow_speed value='160'/><tour_distance value='3.5-2.4'/>"
    "<fear_radius value='5'/><totem_fear_radius value='7'/></params></creature>"
    "<spawn name='ghost'><params><spawn_time value='10-20'/></params></spawn>"
    "</creatures>";

// Each test gets its own small night world and drives the ghost by calling Update or UpdateSpawner
// directly, so nothing moves between two calls. The helpers put items, ghosts and stock in place
// and read back what was thrown or logged. Spawner and managers are shared static state, so the
// constructor and the destructor both reset the spawner.
class GhostTest : public agenttest::AgentTest {
protected:
    GhostTest() {
        LoadTables(
            "<resource name='stone'/><resource name='coin' properties='money'/>"
            "<resource name='gargoyley_spawner' properties='spawn=ghost,spawn_night'/>");
        PutFile("data/creatures.xml", kGhostTestCreatures);
        PutFile("data/items.xml",
                "<items><item name='store' size='32' properties='warehouse'/>"
                "<item name='totem' size='32' properties='totem'/><item name='home' size='32'/></items>");
        PutEffect("monster_death");
        // Dropped after the files are put, so that tables parsed earlier cannot stand in for the
        // ones above.
        XmlLoader::ClearInstance();
        // A fixed seed keeps the drawn leave distance, turn direction and countdowns the same from
        // run to run.
        SeedRandom(31);
        // Open sky over rock; the horizon row is 4.
        std::vector<std::string> rows(4, std::string(24, '.'));
        // Rows 4 to 11 are rock, so a ghost at row 2 is in the open and a store at row 8 can only
        // be reached through rock.
        for (int y = 4; y < 12; ++y) rows.push_back(std::string(24, '#'));
        Map(rows);
        world->horizonRow = 4;
        world->dayPhase = 3;
        // Ten seconds in is past the first second of the night, in which the spawner would draw
        // its countdown anew.
        world->phaseTimer = 10.0f;
        world->LoadItems("data/items.xml");
        MonstersManager::Instance();
        Ghost::ResetSpawner();
    }
    // These instances, the spawner and SaveVersion outlive the fixture, so whatever a test changed
    // in them would otherwise leak into the next one.
    ~GhostTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Messager::ClearInstance();
        Effecter::ClearInstance();
        BlocksManager::ClearInstance();
        XmlLoader::ClearInstance();
        Ghost::ResetSpawner();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // A failed creation is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller may therefore get null back.
    ItemEntity* Object(const char* type, int x, int y) {
        ItemEntity* made = world->CreateEntity(world->FindItem(HashStringBase<32>(type)), vec2<int>(x, y));
        EXPECT_NE(made, nullptr) << type;
        // Stores are listed by hand in the order of the calls, and the test of two equally near
        // stores depends on that order.
        if (made && std::string(type) == "store") world->warehouses.push_back(made);
        return made;
    }
    Ghost* MakeGhost(int x, int y) {
        const vec2<int> at(x, y);
        auto* ghost =
            dynamic_cast<Ghost*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("ghost"), &at, 0));
        EXPECT_NE(ghost, nullptr);
        return ghost;
    }
    // Sets an absolute amount by applying the difference: from 4 in stock to 1 the change is -3.
    // Nothing is called when the amount is already right.
    void Stock(const char* name, int count) {
        const int index = Resource(name);
        const int now = world->GetResourceAmount(index);
        if (count != now) world->ChangeResourceAmount(index, count - now, true);
    }
    int Stocked(const char* name) const { return world->GetResourceAmount(Resource(name)); }
    // Frames of the ghost's update until the test holds; false when it
    // never did within the frames.
    template <class Test>
    static bool StepUntil(Ghost& ghost, int frames, Test test) {
        // The test is asked before each step and once more after the last, so a condition that
        // already holds costs no update. At 60 frames a second, a limit of 120 gives the ghost two
        // seconds.
        for (int i = 0; i < frames; ++i) {
            if (test()) return true;
            ghost.Update(1.0f / 60.0f);
        }
        return test();
    }
    size_t Thrown() const {
        size_t n = 0;
        for (const Ref<DynamicEntity>& object : world->dynamicObjects)
            if (object && object->visible) ++n;
        return n;
    }
    // Looks for a line with exactly this text and peeks at the messager, so null also covers the
    // case that there is none. The pointer leads into the messager's own list and must not be kept
    // once that is cleared.
    const MessageEntry* Line(const std::string& text) const {
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines)
                if (line.text == text) return &line;
        return nullptr;
    }
};

TEST_F(GhostTest, TheDescriptionGivesItsSpeedsTourAndLayer) {
    Ghost* ghost = MakeGhost(3, 2);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetKind(), 0x8C08);
    EXPECT_EQ(ghost->GetThreatClass(), 16);
    EXPECT_EQ(ghost->GetDrawLayer(), 93);
    EXPECT_FLOAT_EQ(ghost->fastSpeed, 320.0f);
    EXPECT_FLOAT_EQ(ghost->slowSpeed, 160.0f);
    // Halves go up: 3.5 is 4, 2.4 is 2.
    EXPECT_EQ(ghost->tourMin, 4);
    // The bounds stay in the order they were written, the minimum above the maximum; they are not
    // sorted on loading.
    EXPECT_EQ(ghost->tourMax, 2);
    EXPECT_EQ(ghost->fearRadius, 5);
    EXPECT_EQ(ghost->totemFearRadius, 7);
    EXPECT_EQ(ghost->flightState, Ghost::CHOOSE_GOAL);
}

// The nearest revealed warehouse, through rock; the earlier of equals. With
// none known the ghost dies at its first update.
TEST_F(GhostTest, ItHeadsForTheNearestRevealedWarehouseOrDiesWithoutOne) {
    Ghost* lonely = MakeGhost(3, 2);
    ASSERT_NE(lonely, nullptr);
    lonely->Update(1.0f / 60.0f);
    EXPECT_EQ(lonely->state, AIAction::Dead);

    // From (12, 2) the stores at (20, 8) and (4, 8) are both 8 columns and 6 rows away, so only
    // their order in the list decides. The one at (0, 11) is 12 columns and 9 rows away.
    Object("store", 20, 8);
    Object("store", 4, 8);
    Object("store", 0, 11);
    ItemEntity* hidden = Object("store", 2, 5);
    world->CellAt(2, 5)->flags |= CELL_UNREVEALED;
    ASSERT_NE(hidden, nullptr);
    Ghost* ghost = MakeGhost(12, 2);
    EXPECT_EQ(ghost->FindGoal(), vec2<int>(20, 8)) << "before its equal (4, 8), nearer than (0, 11)";
    ghost->Update(1.0f / 60.0f);
    EXPECT_EQ(ghost->flightState, Ghost::APPROACH);
    // The goal is the middle of the store's cell in pixels: 20 * 32 + 16 = 656 across and 8 * 32 +
    // 16 = 272 down.
    EXPECT_FLOAT_EQ(ghost->goalPoint.x, 20 * 32 + 16.0f);
    EXPECT_FLOAT_EQ(ghost->goalPoint.y, 8 * 32 + 16.0f);
}

// With nothing in stock it still reaches the warehouse, leaves between its
// tour bounds (swapped), turns half a circle and comes back for more.
TEST_F(GhostTest, ReachingAnEmptyStoreItLeavesTurnsAndComesBack) {
    Object("store", 12, 8);
    Ghost* ghost = MakeGhost(12, 1);
    ASSERT_NE(ghost, nullptr);
    // Seven cells are 224 pixels, about 0.7 s at the fast speed, well within the 120 frames.
    ASSERT_TRUE(StepUntil(*ghost, 120, [&] { return ghost->loaded; }));
    EXPECT_EQ(ghost->flightState, Ghost::LEAVE);
    EXPECT_EQ(ghost->cell, vec2<int>(12, 8)) << "it flew through the rock";
    EXPECT_EQ(Thrown(), 0u) << "nothing to take";
    // leaveDistance is a squared length in pixels, hence the root: a tour of 3 cells is 96 pixels,
    // held as 9216. The bounds 4 and 2 allow 2, 3 or 4 whole cells.
    const float reach = std::sqrt(ghost->leaveDistance) / 32.0f;
    EXPECT_TRUE(reach == 2.0f || reach == 3.0f || reach == 4.0f) << reach;
    EXPECT_NEAR(std::hypot(ghost->velocity.x, ghost->velocity.y), 160.0f, 0.01f) << "slow once loaded";
    ASSERT_TRUE(StepUntil(*ghost, 300, [&] { return ghost->flightState == Ghost::TURN; }));
    EXPECT_TRUE(ghost->turnDirection == 1 || ghost->turnDirection == -1);
    ASSERT_TRUE(StepUntil(*ghost, 600, [&] { return ghost->flightState == Ghost::APPROACH; }));
    EXPECT_LE(ghost->turnLeft, 0.0f);
    // The second visit is recognised by the flight state going from APPROACH to LEAVE again, as
    // loaded was already seen set on the first.
    ASSERT_TRUE(StepUntil(*ghost, 600, [&] { return ghost->flightState == Ghost::LEAVE; })) << "back at the store";
    EXPECT_FALSE(ghost->IsDeadOrDying());
}

// A gargoyle's egg in stock goes first, thrown up and sideways and ready to
// hatch; else any stocked resource but money, totems and the valuable.
TEST_F(GhostTest, WhatItPullsOutOfTheStock) {
    const struct Case {
        const char* name;
        int gargoyle, stone, coin;
        const char* taken;
    } cases[] = {
        {"the egg first", 1, 2, 3, "gargoyley_spawner"},
        {"then the stone", 0, 2, 3, "stone"},
        {"never the money", 0, 0, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items thrown in the case before would be counted again by Thrown. The stock needs no
        // such clearing, because Stock sets absolute amounts.
        world->dynamicObjects.clear();
        Stock("gargoyley_spawner", c.gargoyle);
        Stock("stone", c.stone);
        Stock("coin", c.coin);
        Ghost* ghost = MakeGhost(5, 5);
        // PullOutResource is called without a flight, so no update has chosen a goal; the point is
        // set by hand to the middle of the ghost's own cell.
        ghost->goalPoint = vec2<float>(5 * 32 + 16.0f, 5 * 32 + 16.0f);
        ghost->PullOutResource();
        EXPECT_EQ(Stocked("coin"), c.coin);
        if (!c.taken) {
            EXPECT_EQ(Thrown(), 0u);
            EXPECT_EQ(Stocked("stone"), c.stone);
            continue;
        }
        const bool egg = std::string(c.taken) == "gargoyley_spawner";
        // Just one of the two stocks drops by one: the first case leaves 0 eggs and 2 stones, the
        // second 0 eggs and 1 stone.
        EXPECT_EQ(Stocked("gargoyley_spawner"), c.gargoyle - (egg ? 1 : 0));
        EXPECT_EQ(Stocked("stone"), c.stone - (egg ? 0 : 1));
        ASSERT_EQ(Thrown(), 1u);
        const DynamicEntity& item = *world->dynamicObjects.back();
        EXPECT_EQ(item.resourceIndex, Resource(c.taken));
        // Rows count downwards, so a negative vertical speed throws the item up.
        EXPECT_FLOAT_EQ(item.velocity.y, -200.0f);
        EXPECT_LE(std::fabs(item.velocity.x), 200.0f);
        EXPECT_EQ(item.hatchable, egg);
    }
}

// The theft in the running update: one unit out, the item at the store.
TEST_F(GhostTest, AtTheStoreItTakesOneUnitAndPlaysItsTheft) {
    Object("store", 12, 8);
    Stock("stone", 4);
    Ghost* ghost = MakeGhost(12, 1);
    // The creature description of these tests names no animations, so the ghost is given number 8
    // to have one to play for the theft.
    agenttest::GiveAnimation(*ghost, 8);
    ASSERT_TRUE(StepUntil(*ghost, 120, [&] { return ghost->loaded; }));
    EXPECT_EQ(Stocked("stone"), 3);
    EXPECT_EQ(Thrown(), 1u);
    EXPECT_EQ(ghost->animationIndex, 8);
}

// Within the fear radius of a totem it turns away and steers for its goal
// again only 3 s later; on the totem's very cell it keeps its course.
TEST_F(GhostTest, ATotemScaresItOffForThreeSeconds) {
    // Totem and store both lie east on the ghost's row, 3 and 9 cells away, so the sign of the
    // horizontal speed alone tells fleeing from approaching.
    Object("store", 20, 2);
    ItemEntity* totem = Object("totem", 14, 2);
    Ghost* ghost = MakeGhost(11, 2);
    // The first update only chooses the goal and the second flies. The tolerance on the timer
    // below is a little more than one frame of 1/60 s.
    ghost->Update(1.0f / 60.0f);
    ghost->Update(1.0f / 60.0f);
    EXPECT_LT(ghost->velocity.x, 0.0f) << "away from the totem, west, off its way";
    EXPECT_NEAR(ghost->fearTimer, 3.0f, 0.02f);
    // With the totem gone nothing can renew the fear, so what follows is the timer running out.
    // 170 frames are about 2.8 s, and the 20 after them pass the 3 s mark.
    totem->removed = true;
    for (int i = 0; i < 170; ++i) ghost->Update(1.0f / 60.0f);
    EXPECT_LT(ghost->velocity.x, 0.0f) << "still fleeing at 2.8 s";
    for (int i = 0; i < 20; ++i) ghost->Update(1.0f / 60.0f);
    EXPECT_GT(ghost->velocity.x, 0.0f) << "back on its way after 3 s";

    // On the totem's cell there is no way away: it keeps its direction.
    Object("totem", 5, 2);
    Ghost* still = MakeGhost(5, 2);
    // State and loaded flag are set by hand to skip the flight to the store. The huge
    // leaveDistance, a squared length, keeps the leave from ending during the update.
    still->flightState = Ghost::LEAVE;
    still->loaded = true;
    still->leaveDistance = 1e9f;
    still->velocity = vec2<float>(30.0f, -40.0f);
    still->Update(1.0f / 60.0f);
    // The offset to a totem in the same cell can be zero and has no direction; dividing by its
    // length would give NaN.
    EXPECT_FALSE(std::isnan(still->velocity.x) || std::isnan(still->velocity.y));
    // The speed (30, -40) has length 50, so its direction is (0.6, -0.8); at the slow speed of 160
    // that makes (96, -128).
    EXPECT_NEAR(still->velocity.x, 0.6f * 160.0f, 0.01f);
    EXPECT_NEAR(still->velocity.y, -0.8f * 160.0f, 0.01f);
    EXPECT_NEAR(still->fearTimer, 3.0f, 0.02f);
}

TEST_F(GhostTest, DaylightEndsItAndRockMakesItHalfTransparent) {
    // The store is needed here: without a goal the ghost would die in every phase, and the loop
    // could not tell daylight from night.
    Object("store", 12, 8);
    for (int phase = 0; phase <= 5; ++phase) {
        SCOPED_TRACE(phase);
        world->dayPhase = phase;
        Ghost* ghost = MakeGhost(3, 2);
        ghost->Update(1.0f / 60.0f);
        ghost->Update(1.0f / 60.0f);
        EXPECT_EQ(ghost->state == AIAction::Dead, phase == 0 || phase == 5);
    }
    world->dayPhase = 3;
    Ghost* ghost = MakeGhost(3, 2);
    ghost->DrawEffects(vec2<float>());
    EXPECT_EQ(ghost->color.a, 255);
    // The cell is moved into rock by hand, and DrawEffects alone has to bring the alpha from 255
    // to 127.
    ghost->cell = vec2<int>(3, 6);
    ghost->DrawEffects(vec2<float>());
    EXPECT_EQ(ghost->color.a, 127);
    // Dying: a fade of one second, then it is dead for good.
    ghost->cell = vec2<int>(3, 2);
    ghost->Die();
    // Two separate marks: state turns Dead at once, while the dead flag waits for the fade. 70
    // frames are about 1.17 s, just past its one second.
    EXPECT_EQ(ghost->state, AIAction::Dead);
    EXPECT_FALSE(ghost->dead);
    for (int i = 0; i < 70; ++i) ghost->Update(1.0f / 60.0f);
    EXPECT_TRUE(ghost->dead);
}

// A saved ghost comes back choosing its goal anew.
TEST_F(GhostTest, ALoadedGhostStartsOverInFlightStateZero) {
    Object("store", 12, 8);
    Ghost* ghost = MakeGhost(12, 1);
    // Saved only after the theft, so that the flight state and the loaded flag both differ from a
    // fresh ghost's and the reset can be seen.
    ASSERT_TRUE(StepUntil(*ghost, 120, [&] { return ghost->loaded; }));
    engMemoryFile out;
    MonstersManager::Instance()->Save(out);
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(MonstersManager::Instance()->Load(in));
    // The loaded list replaces the old one instead of adding to it, so from here on the test uses
    // back and no longer the earlier pointer.
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    auto* back = dynamic_cast<Ghost*>(MonstersManager::Instance()->creatures[0].Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->flightState, Ghost::CHOOSE_GOAL);
    EXPECT_FALSE(back->loaded);
    back->Update(1.0f / 60.0f);
    EXPECT_EQ(back->flightState, Ghost::APPROACH);
}

// --- the spawner ---

// As many ghosts as homes still lets one more come; one more than the homes
// stops it.
TEST_F(GhostTest, TheSpawnerAllowsOneGhostMoreThanHomes) {
    Ghost::LoadSpawnerParams(XmlLoader::Instance()->creatures.root.FirstChildElement("spawn"));
    EXPECT_EQ(Ghost::spawner.spawnMin, 10);
    EXPECT_EQ(Ghost::spawner.spawnMax, 20);
    Object("home", 2, 3);
    Object("home", 6, 3);
    // With two homes, 0 and 2 ghosts each let another come, making 1 and 3, while 3 ghosts already
    // exceed the homes and stay 3.
    for (int ghosts : {0, 2, 3}) {
        SCOPED_TRACE(ghosts);
        // Both are dropped each round, or the ghosts and log lines of the round before would be
        // counted again.
        MonstersManager::ClearInstance();
        Messager::ClearInstance();
        MonstersManager::Instance();
        for (int i = 0; i < ghosts; ++i) MakeGhost(1 + i, 1);
        // Armed with nothing left to count, the spawner is due at the very next update.
        Ghost::spawner.armed = 1;
        Ghost::spawner.countdown = 0.0f;
        world->dayPhase = 2;
        Ghost::UpdateSpawner(1.0f / 60.0f);
        // The countdown is drawn anew whether a ghost came or was refused, so a full map does not
        // try again on every frame.
        EXPECT_GE(Ghost::spawner.countdown, 10.0f);
        EXPECT_TRUE(Ghost::spawner.armed) << "it stays armed";
        const size_t now = MonstersManager::Instance()->creatures.size();
        if (ghosts > 2) {
            EXPECT_EQ(now, static_cast<size_t>(ghosts));
            const MessageEntry* line = Line("Maximum count of ghosts.");
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->category, 8);
        } else {
            ASSERT_EQ(now, static_cast<size_t>(ghosts + 1));
            EXPECT_EQ(MonstersManager::Instance()->creatures.back()->cell.y, 0) << "the top row";
            const MessageEntry* line = Line("Ghost spawned.");
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->category, 4);
        }
    }
}

// The first second of a night arms it with a countdown drawn anew every
// frame; the rest of the night counts down with its line; the second half
// of dawn disarms it.
TEST_F(GhostTest, TheNightArmsItAndTheDawnDisarmsIt) {
    Ghost::spawner.spawnMin = 10;
    // The wide range makes it very unlikely that fresh draws look like a steady countdown.
    Ghost::spawner.spawnMax = 1000;
    world->dayPhase = 3;
    std::vector<float> drawn;
    // The loop moves the phase timer itself, because UpdateSpawner is called here without the
    // world being stepped.
    for (world->phaseTimer = 0.0f; world->phaseTimer < 1.0f; world->phaseTimer += 0.1f) {
        Ghost::UpdateSpawner(0.1f);
        EXPECT_TRUE(Ghost::spawner.armed);
        drawn.push_back(Ghost::spawner.countdown);
    }
    bool redrawn = false;
    // A plain countdown would lose 0.1 from one entry to the next; a single entry off by more than
    // 0.01 shows a new draw.
    for (size_t i = 1; i < drawn.size(); ++i) redrawn = redrawn || std::fabs(drawn[i] - (drawn[i - 1] - 0.1f)) > 0.01f;
    EXPECT_TRUE(redrawn) << "drawn anew, not counted down";
    Ghost::spawner.countdown = 7.5f;
    // Past the first second the countdown runs: 7.5 less the step of 0.5 leaves the 7 that the
    // line reports.
    world->phaseTimer = 5.0f;
    Messager::ClearInstance();
    Ghost::UpdateSpawner(0.5f);
    EXPECT_FLOAT_EQ(Ghost::spawner.countdown, 7.0f);
    const MessageEntry* line = Line("To spawn ghost remains: 7 sec");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->category, 8);
    EXPECT_EQ(line->id, Ghost::COUNTDOWN_MESSAGE_ID);
    world->dayPhase = 5;
    // At zero a spawn would be due, so the empty creature list shows that the disarming comes
    // before it.
    Ghost::spawner.countdown = 0.0f;
    Ghost::UpdateSpawner(0.1f);
    EXPECT_FALSE(Ghost::spawner.armed);
    EXPECT_TRUE(MonstersManager::Instance()->creatures.empty());
}

TEST_F(GhostTest, TheSpawnerRecordHoldsNineBytesAndRefusesAShortOne) {
    Ghost::spawner.armed = 1;
    Ghost::spawner.countdown = 33.0f;
    engMemoryFile out;
    Ghost::SaveSpawner(out);
    const std::string bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 9u);
    EXPECT_EQ(bytes.substr(5), std::string("\xff\xff\xff\x7f", 4));
    // The reset wipes the armed flag and the countdown, so the values checked after loading can
    // only come from the record.
    Ghost::ResetSpawner();
    {
        engMemoryFile in(bytes);
        ASSERT_TRUE(Ghost::LoadSpawner(in));
    }
    EXPECT_TRUE(Ghost::spawner.armed);
    EXPECT_FLOAT_EQ(Ghost::spawner.countdown, 33.0f);
    for (size_t cut = 0; cut < 5; ++cut) {
        SCOPED_TRACE(cut);
        // The value differs from the 33 in the record, so a refused load that had already stored
        // part of it would show. A record cut to 0 to 4 bytes must leave the countdown alone.
        Ghost::spawner.countdown = 1.0f;
        engMemoryFile in(bytes.substr(0, cut));
        EXPECT_FALSE(Ghost::LoadSpawner(in));
        EXPECT_FLOAT_EQ(Ghost::spawner.countdown, 1.0f);
    }
}

}  // namespace
