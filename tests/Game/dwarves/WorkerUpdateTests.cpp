// The dwarf's frame: the speed of its load and errand, the dead body, the
// order of the job handlers, the job history, the walking record and the
// fall-break rule.
#include <gtest/gtest.h>

#include "DwarfWorkFixtures.h"
#include "creatures/PathMakers.h"
#include "data/BlockType.h"
#include "data/CrashVisitHistory.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "net/OnlineAchievements.h"
#include "CollisionFixtures.h"
#include "objects/CollisionManager.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/water/Water.h"

namespace {

// Puts a dwarf on a small text map, writes its fields straight into one situation, runs Update for
// one or more steps of dwarftest::kStep and reads the fields back. The table tests repeat this per
// row, so what outlives a row (the list of workers in AIManager, map cells, the global random
// generator) is put back before the next row or the next test. The constructor sets the shared
// ground: a floor in row 5 with a hole at column 5, and fixed fall-break settings. Tests that need
// a closed floor or water build their own map over it. A second fixture below does the same for
// healing with a staff.
class WorkerUpdateTest : public dwarftest::DwarfWorkTest {
protected:
    WorkerUpdateTest() {
        // Two blocks with special rules: "scree" carries its own fall chance of 60, and "slope" is
        // a diagonal that can be passed through, which the dead body test puts under an open cell.
        LoadFixtureBlocks(
            "<block name='scree' file='gfx/scree' properties='fall=60'/>"
            "<block name='slope' file='gfx/slope' properties='diagonal' through='true'/>");
        legend['s'] = worldtest::MapSymbol{"scree", "", 0, 0};
        Map({"..........", "..........", "..........", "..........", "..........", "#####.####"});
        Config* config = Config::Instance();
        // Fixed values, so that the fall-break tests know their limits: 30 is the chance while
        // climbing, and 2 seconds must pass between two breaks. With the floor in row 5, a dwarf
        // in row 3 or 4 may break its fall and one in row 0 may not.
        config->nofallheight = 4;
        config->chanceofbreak = 30;
        config->breakagaintime = 2.0f;
    }
};

// Each carried piece takes 0.1 off the speed, so three give 0.7 and two give 0.8. Fleeing and
// heading to shelter replace that with a flat 1.5, and waiting for the others beats the shelter
// speed with 0.5, although both flags are set in that row.
TEST_F(WorkerUpdateTest, TheLoadAndTheErrandSetTheSpeed) {
    const struct {
        const char* name;
        int carried, job, state;
        bool shelter, waiting;
        float affect, expected;
    } cases[] = {
        {"free", 0, AIAction::None, AIAction::None, false, false, 1.0f, 1.0f},
        {"three carried", 3, AIAction::None, AIAction::None, false, false, 1.0f, 0.7f},
        {"fleeing, whatever the load", 3, AIAction::Escape, AIAction::None, false, false, 1.0f, 1.5f},
        {"heading to shelter", 2, AIAction::None, AIAction::None, true, false, 1.0f, 1.5f},
        {"waiting for the others", 2, AIAction::None, AIAction::None, true, true, 1.0f, 0.5f},
        // Without a climbing skill the load still counts on a climb.
        {"climbing with two", 2, AIAction::None, AIAction::Climb, false, false, 1.0f, 0.8f},
    };
    // Only a siege keeps a dwarf heading to shelter, here while its way
    // there is still searched.
    Game* game = StartPlaying();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->siegeMode = c.shelter ? 1 : 0;
        Ref<Worker> dwarf = Dwarf({2, 4});
        // The speed depends on how many pieces are carried, so the entries themselves can stay 0.
        dwarf->carried.assign(static_cast<size_t>(c.carried), 0);
        dwarf->job = c.job;
        dwarf->state = c.state;
        dwarf->siegeFlags[0] = c.shelter;
        if (c.shelter)
            dwarf->shelterRequest =
                dwarf->AddRequest(new PathWorker(dwarf.Get(), new PathContainer, 5.0f), {2, 4}, {8, 4}, 1);
        dwarf->waitingForOthers[0] = c.waiting;
        // Two classes keep a speed factor, hence the qualified names: this one is an input, held
        // at 1 in the table so that it changes nothing, and AI::speedFactor is the result that
        // Update works out.
        dwarf->AffecterContainer::SetSpeedFactor(c.affect);
        dwarf->Update(dwarftest::kStep);
        EXPECT_NEAR(dwarf->AI::speedFactor, c.expected, 1e-5f);
        // The manager outlives the row; emptying its list keeps this dwarf from being around when
        // the next one is updated.
        AIManager::Instance()->workers.clear();
    }
    game->aiManager = nullptr;
    // These search counters are static and would carry the searches of this test into the next
    // one.
    PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
}

// The skill bonus multiplies the load factor and isn't added to it: two carried give 0.8, the
// bonus b is 1 x 50 x 0.01 = 0.5, and 0.8 x (1 + 0.5) = 1.2.
TEST_F(WorkerUpdateTest, AClimberClimbsFasterByItsSkillBonusOnTopOfItsLoad) {
    // The skill entry below keeps a pointer to this local, so it is declared before the dwarf and
    // lives longer than the dwarf's Ref.
    SkillType climber;
    PropertyValue factor;
    factor.id = PROPERTY_CLIMBER;
    factor.value = EntityMessage::FromInt(1);
    factor.mode = PROPERTY_MODE_PLAIN;
    // The skill type is filled by hand and not read from a table, so the property has to be
    // entered twice: its factor in the values and its id in the bits.
    climber.properties.values.push_back(factor);
    climber.properties.bits.Set(PROPERTY_CLIMBER);
    Ref<Worker> dwarf = Dwarf({2, 4});
    SkillEntry entry;
    entry.type = &climber;
    entry.value = 50.0f;
    dwarf->skills.entries.push_back(entry);
    // b = factor x level x 0.01 comes from the dwarf's skills.
    ASSERT_EQ(dwarf->skills.GetPropertyValue(PROPERTY_CLIMBER), 1.0f);
    // The level of 50 is checked before the frame runs, so a badly built skill fails here and not
    // as a wrong speed further down.
    ASSERT_EQ(dwarf->GetEffectiveSkill(PROPERTY_CLIMBER), 50.0f);
    dwarf->carried.assign(2, 0);
    dwarf->state = AIAction::Climb;
    dwarf->Update(dwarftest::kStep);
    EXPECT_NEAR(dwarf->AI::speedFactor, 0.8f * 1.5f, 1e-5f);
}

// Cells are 40 wide, so column 5 spans 200 to 240 with its centre at 220. A body further than 9
// from the centre is moved to the nearer edge of that band: 205 becomes 211 and 235 becomes 229.
// Floor, a slope or a collision object under the body leaves it where it lies.
TEST_F(WorkerUpdateTest, ADeadBodyOverAnOpenCellIsPushedIntoItsColumn) {
    const struct {
        const char* name;
        float x;
        int cellX;
        bool slopeBelow, objectBelow;
        float expected;
    } cases[] = {
        {"left of the centre", 205.0f, 5, false, false, 211.0f},
        {"right of the centre", 235.0f, 5, false, false, 229.0f},
        {"over the floor", 165.0f, 4, false, false, 165.0f},
        {"over a slope", 205.0f, 5, true, false, 205.0f},
        {"over a collision object", 205.0f, 5, false, true, 205.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written in each row, with -1 for an empty cell, so that the slope of one row is gone in
        // the next.
        world->CellAt(5, 5)->fg = static_cast<int16_t>(c.slopeBelow ? TypeIndex("slope") : -1);
        std::unique_ptr<collisiontest::CellObject> object;
        // The object is owned by the loop body and disappears with it, so the row after it would
        // find the hole open again.
        if (c.objectBelow) object = std::make_unique<collisiontest::CellObject>(std::vector<vec2<int>>{{5, 5}}, 3);
        Ref<Worker> dwarf = Dwarf({c.cellX, 4});
        dwarf->dead = 1;
        dwarf->state = AIAction::Dead;
        // Marked as landed by hand although the cell below may be open: the body is at rest, and
        // the sideways push is what moves it.
        dwarf->landed = 1;
        dwarf->position = vec2<float>(c.x, 180.0f);
        dwarf->Update(dwarftest::kStep);
        EXPECT_FLOAT_EQ(dwarf->position.x, c.expected);
        EXPECT_EQ(dwarf->drawLayer, 16);
    }
}

// Every row has a dwarf in the Dig state with a valid dig order, so the dig handler could run each
// time. A haircut, a catch or a release takes the frame from it once the dwarf has arrived;
// fishing does not, and a haircut still on its way does not either.
TEST_F(WorkerUpdateTest, TheFirstMatchingHandlerRowWinsAndTheUpdateLeavesTheDigsAttackAlone) {
    const struct {
        const char* name;
        int job;
        bool arrived;
        bool digHandlerRan;
    } cases[] = {
        {"digging, whatever the job", AIAction::None, false, true},
        {"a haircut that has arrived", AIAction::Haircut, true, false},
        {"a haircut on its way", AIAction::Haircut, false, true},
        {"a catch that has arrived", AIAction::Catch, true, false},
        {"a release that has arrived", AIAction::ReleaseCaptive, true, false},
        {"a fishing trip that has arrived", AIAction::Fishing, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists live outside the loop. Without emptying them, the same cell would be ordered
        // again on top of the order from the row before.
        AIManager::Instance()->orders.clear();
        world->cellOrders.Clear();
        Ref<Worker> dwarf = Dwarf({4, 4});
        Ref<CharTask> order = Order({3, 4}, CharTaskKind::Dig, -1, TypeIndex("stone"));
        order->layer = 1;
        world->CellAt(3, 4)->fg = static_cast<int16_t>(TypeIndex("stone"));
        // Ten units of work: one hit of 1.0 leaves 9, and an untouched order still shows 10.
        world->AddCellOrder(10.0f, order->cell);
        dwarf->currentOrder = order;
        // Order and dwarf refer to each other, so both sides of the link have to be set.
        order->worker = dwarf.Get();
        dwarf->job = c.job;
        dwarf->state = AIAction::Dig;
        // Arrival is told by the path: a single cell, the one the dwarf stands in, leaves nothing
        // to walk, while three cells leave two to go.
        if (c.arrived)
            GivePath(*dwarf, {{4, 4}});
        else
            GivePath(*dwarf, {{4, 4}, {5, 4}, {6, 4}});
        testsupport::ScriptedAnimation* animation = Animation(*dwarf);
        // The event waits in the animation until a handler clears it, so whether it is still there
        // after the frame tells who ran.
        animation->event = "attack";
        dwarf->Update(dwarftest::kStep);
        // Only the dig handler takes the event, as a hit of 1.0.
        EXPECT_EQ(animation->event.empty(), c.digHandlerRan);
        const CellOrder* work = world->cellOrders.Find(world->CellIndex(3, 4));
        ASSERT_NE(work, nullptr);
        EXPECT_FLOAT_EQ(work->workLeft, c.digHandlerRan ? 9.0f : 10.0f);
        world->CellAt(3, 4)->fg = -1;
        AIManager::Instance()->workers.clear();
    }
}

// Twenty steps are a third of a second, short of the limit, and forty more bring the idle time to
// a full second, well past it. The history goes as a whole and doesn't shrink entry by entry.
TEST_F(WorkerUpdateTest, TheJobHistoryEmptiesAfterHalfASecondIdle) {
    Ref<Worker> dwarf = Dwarf({2, 4});
    dwarf->jobHistory = {2, 2, 3};
    for (int i = 0; i < 20; ++i) dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(dwarf->jobHistory.size(), 3u) << "a third of a second";
    for (int i = 0; i < 40; ++i) dwarf->Update(dwarftest::kStep);
    EXPECT_TRUE(dwarf->jobHistory.empty());
}

TEST_F(WorkerUpdateTest, WalkingAThousandCellsUnlocksThePedestrian) {
    // The unlocked list is static, so it is cleared both before the check and after it; otherwise
    // the result would depend on the tests that ran earlier.
    OnlineAchievements::ClearState();
    Ref<Worker> dwarf = Dwarf({2, 4});
    dwarf->state = AIAction::Walk;
    dwarf->velocity.x = 60.0f;
    // Half a pixel short of 1000 cells of 40. At 60 pixels a second one frame adds one pixel, so
    // the record goes from 39999.5 to 40000.5 and crosses the mark within this single step.
    dwarf->distanceWalked = 1000.0f * 40.0f - 0.5f;
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(OnlineAchievements::unlocked[16], 1u);
    OnlineAchievements::ClearState();
}

// Each row that must not break fails a different condition: the wait of two seconds, a reason to
// fall (a climb or a fall block below) or the height above the ground. The draw is kept low
// throughout, so it can't be what prevents the break.
TEST_F(WorkerUpdateTest, AFallBreakNeedsTheDrawBelowTheChanceAfterTheWaitAndNearTheGround) {
    const struct {
        const char* name;
        bool climbing;
        bool scree;
        float sinceBreak;
        int cellY;
        bool breaks;
    } cases[] = {
        {"climbing a wall", true, false, 5.0f, 4, true},
        {"a fall block below", false, true, 5.0f, 3, true},
        {"too soon after the last", true, false, 1.0f, 4, false},
        {"plain floor, walking", false, false, 5.0f, 4, false},
        {"high above the ground", true, false, 5.0f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A closed floor replaces the fixture's map, and building it anew for each row also
        // removes the scree of the row before.
        Map({"..........", "..........", "..........", "..........", "..........", "##########"});
        // Row 4 is directly under the dwarf, which stands in row 3 in this case.
        if (c.scree) world->CellAt(2, 4)->fg = static_cast<int16_t>(TypeIndex("scree"));
        Ref<Worker> dwarf = Dwarf({2, c.cellY});
        dwarf->state = c.climbing ? AIAction::Climb : AIAction::Walk;
        dwarf->timeSinceBreak = c.sinceBreak;
        // The chance is 30 climbing, 60 on scree: draws below 10 are below it.
        MT19937 saved = GlobalRandom;
        bool broke = false;
        // Seeds are tried until one breaks the fall. A row that must not break goes through all
        // 399 of them, which makes its result mean more than one lucky draw.
        for (uint32_t seed = 1; seed < 400 && !broke; ++seed) {
            SeedRandom(seed);
            const MT19937 probe = GlobalRandom;
            const int draw = RandomRange(0, 99) + 1;
            // The draw was only a look ahead. Putting the generator back lets CheckFallBreak draw
            // the same number, so its outcome can be matched with the value just seen.
            GlobalRandom = probe;
            if (draw >= 10) continue;
            dwarf->CheckFallBreak();
            broke = dwarf->edgeFlags[0];
        }
        // Other tests share the global generator, so its state from before the seeding returns.
        GlobalRandom = saved;
        EXPECT_EQ(broke, c.breaks);
        if (c.breaks) {
            // A break starts the wait over and gives the fall a distance of 80, two cells of 40. A
            // climber also changes to the Fall state; for the scree row the state is left
            // unchecked.
            EXPECT_FLOAT_EQ(dwarf->timeSinceBreak, 0.0f);
            EXPECT_FLOAT_EQ(dwarf->fallDistance, 80.0f);
            if (c.climbing) {
                EXPECT_EQ(dwarf->state, AIAction::Fall);
            }
        }
        AIManager::Instance()->workers.clear();
    }
}

// This covers the other side of the limit, where the draw is the sole obstacle: 29 would break a
// climber's fall, and 30 already doesn't.
TEST_F(WorkerUpdateTest, AFallBreakNeverHappensAtOrAboveTheChance) {
    Ref<Worker> dwarf = Dwarf({2, 4});
    dwarf->state = AIAction::Climb;
    MT19937 saved = GlobalRandom;
    int tried = 0;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        SeedRandom(seed);
        const MT19937 probe = GlobalRandom;
        // 30 climbing: a draw giving 30 or more never breaks.
        const int draw = RandomRange(0, 99) + 1;
        GlobalRandom = probe;
        if (draw < 30) continue;
        // The wait is refilled before every try, so a refusal can't come from too short a time
        // since the last break.
        dwarf->timeSinceBreak = 5.0f;
        dwarf->CheckFallBreak();
        EXPECT_FALSE(dwarf->edgeFlags[0]);
        ++tried;
    }
    GlobalRandom = saved;
    // Guards against an empty pass: if nearly every draw were skipped, the loop would succeed
    // without having checked anything.
    EXPECT_GT(tried, 100);
}

}  // namespace

namespace {

// The effects that follow the dwarf start once, keep their slot while the
// dwarf stays as it is and stop when it changes.
TEST_F(WorkerUpdateTest, SleepStartsItsEffectOnceAndWakingStopsIt) {
    PutEffect("sleep");
    Effecter::Instance();
    Ref<Worker> dwarf = Dwarf({2, 4});
    dwarf->state = AIAction::Sleep;
    dwarf->Update(dwarftest::kStep);
    // A slot of 0 or more means that the effect is running, and -1 that there is none.
    const int slot = dwarf->sleepEffect;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(dwarf->drawLayer, 79);
    // The second frame must keep the slot. A dwarf that started the effect again each frame would
    // pile up effects while it sleeps.
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(dwarf->sleepEffect, slot);
    dwarf->state = AIAction::None;
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(dwarf->sleepEffect, -1);
}

TEST_F(WorkerUpdateTest, BubblesRiseFromADwarfUnderTwoCellsOfWaterAndStopOutOfIt) {
    // The block table is loaded again with a water block, so the map is built after it and the
    // water types are looked up after that.
    LoadFixtureBlocks("<block name='water' file='gfx/water' through='true'/>");
    Map({"..........", "..........", "..........", "..........", "..........", "##########"});
    PutEffect("bubbles");
    Effecter::Instance();
    Water* water = Water::Instance();
    water->LookupTypes();
    uint8_t full = 0;
    // Looks for a byte that reads as state 5, so the test needs no knowledge of how water is
    // packed into a cell. The counter is an int because a uint8_t would wrap from 255 to 0 and
    // never reach 256; 0 itself means that none was found.
    for (int byte = 1; byte < 256 && !full; ++byte) {
        world->CellAt(2, 4)->water = static_cast<uint8_t>(byte);
        if (water->StateAt({2, 4}) == 5) full = static_cast<uint8_t>(byte);
    }
    ASSERT_NE(full, 0);
    const struct {
        const char* name;
        int fullCells;
        bool bubbles;
    } cases[] = {
        {"four cells deep", 4, true},
        {"two cells deep", 2, true},
        {"one cell deep", 1, false},
        {"dry", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the column from the floor up: with two full cells the rows from 5 - 2 = 3 are wet,
        // which are the dwarf's own row 4 and the one above it. With one, just its own cell is,
        // and no bubbles rise.
        for (int y = 0; y < 5; ++y) world->CellAt(2, y)->water = y >= 5 - c.fullCells ? full : 0;
        Ref<Worker> dwarf = Dwarf({2, 4});
        // A diving helm keeps it on the bottom.
        dwarf->canBreathe = 1;
        dwarf->Update(dwarftest::kStep);
        EXPECT_EQ(dwarf->bubblesEffect >= 0, c.bubbles);
        EXPECT_EQ(dwarf->swimCapable, 0);
        // Drained under the same dwarf, so the next frame has to stop an effect that is already
        // running.
        for (int y = 0; y < 5; ++y) world->CellAt(2, y)->water = 0;
        dwarf->Update(dwarftest::kStep);
        EXPECT_EQ(dwarf->bubblesEffect, -1) << "out of the water";
        AIManager::Instance()->workers.clear();
    }
}

// The visited area is rounded: two cells straight up count, but an offset of two across and one up
// doesn't, so a plain square of two cells each way would be wrong here.
TEST_F(WorkerUpdateTest, ADwarfEnteringACellVisitsTheDugOutCellsAroundIt) {
    // Nothing hands this object to the dwarf; Update reaches it as the shared instance, which is
    // why the test ends with ClearInstance and not with delete.
    CrashVisitHistory* visits = new CrashVisitHistory();
    GameClock = 1.0f;
    const struct {
        const char* name;
        vec2<int> at;
        bool visited;
    } cases[] = {
        {"its own cell", {4, 4}, true},
        {"two cells up", {4, 2}, true},
        {"a knight's move away", {6, 3}, false},
        {"three cells aside", {7, 4}, false},
    };
    for (const auto& c : cases) visits->Record(c.at);
    // The clock moves between the recording at 1 and the visit at 9, so the time in an entry shows
    // whether the dwarf refreshed it.
    GameClock = 9.0f;
    Ref<Worker> dwarf = Dwarf({4, 4});
    // The dwarf never walked, so the mark of having entered a new cell is set by hand; the visit
    // depends on it.
    dwarf->cellChanged = 1;
    dwarf->Update(dwarftest::kStep);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int key = world->CellIndex(c.at.x, c.at.y);
        // Asserted first, so that the lookup below isn't made with a key the index doesn't hold.
        ASSERT_EQ(visits->index.count(key), 1u);
        EXPECT_FLOAT_EQ(visits->entries[static_cast<size_t>(visits->index[key])].time, c.visited ? 9.0f : 1.0f);
    }
    CrashVisitHistory::ClearInstance();
}

// Two separate rules share the rows. Lack of air alone decides whether the dwarf can float, and
// the path alone decides the order: stopped with no way found, it drops both order and job, while
// stopped at its goal it keeps them.
TEST_F(WorkerUpdateTest, ADwarfWithoutAirFloatsAndAStopWithoutAWayGivesTheOrderUp) {
    const struct {
        const char* name;
        bool breathes, found;
    } cases[] = {
        {"no way found", false, false},
        {"no way found, with a diving helm", true, false},
        {"arrived", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 4});
        dwarf->canBreathe = c.breathes ? 1 : 0;
        Ref<CharTask> order = Order({6, 4}, CharTaskKind::Light);
        dwarf->currentOrder = order;
        dwarf->job = AIAction::LightLamp;
        dwarf->state = AIAction::Stopped;
        dwarf->path->found = c.found ? 1 : 0;
        dwarf->Update(dwarftest::kStep);
        EXPECT_EQ(dwarf->swimCapable, c.breathes ? 0 : 1);
        EXPECT_EQ(dwarf->currentOrder.Get() == nullptr, !c.found);
        EXPECT_EQ(dwarf->job, c.found ? AIAction::LightLamp : AIAction::None);
        if (c.found) {
            EXPECT_EQ(dwarf->state, AIAction::Stopped);
        }
        AIManager::Instance()->workers.clear();
    }
}

// A healer with a staff and an elixir in stock: who it picks, and how the
// staff becomes its weapon.
class StaffHealTest : public dwarftest::DwarfWorkTest {
protected:
    StaffHealTest() {
        // Juice is an elixir without "healt" and serves as a decoy: a choice by the elixir
        // property alone could pick it, and the test would notice.
        LoadTables(
            "<resource name='staff' application='creature' class='weapon' properties='magic_staff'/>"
            "<resource name='potion' properties='elixir,healt=4'/>"
            "<resource name='juice' properties='elixir'/>");
        LoadFixtureBlocks();
        Map({"..........", "..........", "##########"});
    }
};

// A dwarf is healed below 30 % of its health, with a higher limit while it fights, so 31 % is
// enough there. The healer also needs a staff, an elixir in stock, a target within its radius of 3
// and more than a second of idleness.
TEST_F(StaffHealTest, TheFirstWoundedDwarfInRangeIsHealedWithAStaff) {
    const struct {
        const char* name;
        float health;
        int woundedJob;
        int distance;
        bool staff, stock;
        float idle;
        bool heals;
    } cases[] = {
        {"29 % of health", 2.9f, AIAction::None, 2, true, true, 1.5f, true},
        {"31 % of health", 3.1f, AIAction::None, 2, true, true, 1.5f, false},
        {"31 % while fighting", 3.1f, AIAction::Attack, 2, true, true, 1.5f, true},
        {"out of range", 2.9f, AIAction::None, 4, true, true, 1.5f, false},
        {"no staff", 2.9f, AIAction::None, 2, false, true, 1.5f, false},
        {"no elixir in stock", 2.9f, AIAction::None, 2, true, false, 1.5f, false},
        {"idle for only a second", 2.9f, AIAction::None, 2, true, true, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->resources[static_cast<size_t>(Resource("potion"))].available = true;
        // Stock carries over from row to row, so the row without elixir takes away the whole
        // current amount to end at exactly 0.
        world->ChangeResourceAmount(Resource("potion"), c.stock ? 1 : -world->GetResourceAmount(Resource("potion")),
                                    false);
        Ref<Worker> healer = Dwarf({1, 1}, 70);
        // Stands nearer to the healer than the wounded one, so simply taking the closest dwarf
        // would give the wrong target.
        Ref<Worker> healthy = Dwarf({2, 1}, 71);
        Ref<Worker> wounded = Dwarf({1 + c.distance, 1}, 72);
        healer->AI::radius = 3;
        healer->equipment[5] = c.staff ? Resource("staff") : -1;
        healer->idleTime = c.idle;
        wounded->health = c.health;
        wounded->job = c.woundedJob;
        healer->Update(dwarftest::kStep);
        EXPECT_EQ(healer->healTarget.Get(), c.heals ? static_cast<IEnemyBase*>(wounded.Get()) : nullptr);
        if (c.heals) {
            EXPECT_EQ(healer->healElixir, Resource("potion")) << "an elixir without \"healt\" heals nobody";
            EXPECT_TRUE(healer->staffFlag);
            EXPECT_EQ(healer->ranged, 1);
            EXPECT_EQ(healer->weaponIndex, Resource("staff"));
        }
        // Drops the healer's hold on the wounded dwarf before both go out of scope.
        healer->healTarget.Reset();
        AIManager::Instance()->workers.clear();
    }
}

// The period is divided by 1 + b: level 50 gives b = 0.5 and 2.0 / 1.5 = 1.33 seconds. Out of
// water the frame doesn't touch swimPeriod, so it keeps its initial 0 and not the base of 2.0.
TEST_F(WorkerUpdateTest, TheSwimmersSkillShortensTheSwimPeriod) {
    SkillType swimmer;
    PropertyValue factor;
    factor.id = PROPERTY_SWIMMER;
    factor.value = EntityMessage::FromInt(1);
    factor.mode = PROPERTY_MODE_PLAIN;
    swimmer.properties.values.push_back(factor);
    swimmer.properties.bits.Set(PROPERTY_SWIMMER);
    const struct {
        const char* name;
        float level;
        bool inWater;
        float expected;
    } cases[] = {
        {"no skill", 0.0f, true, 2.0f},
        {"level 50: b = 0.5", 50.0f, true, 2.0f / 1.5f},
        {"out of water the period stays", 50.0f, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 4});
        dwarf->baseSwimPeriod = 2.0f;
        // At level 0 the dwarf gets no skill entry at all, so that row shows the plain base
        // period.
        if (c.level > 0.0f) {
            SkillEntry entry;
            entry.type = &swimmer;
            entry.value = c.level;
            dwarf->skills.entries.push_back(entry);
        }
        dwarf->inWater = c.inWater;
        dwarf->Update(dwarftest::kStep);
        EXPECT_NEAR(dwarf->swimPeriod, c.expected, 1e-5f);
        AIManager::Instance()->workers.clear();
    }
}

// The dwarf hangs in row 2 with three rows between it and the hole in the floor's row. One frame
// without ground is enough to give it the job of leaving the cell.
TEST_F(WorkerUpdateTest, AHangingDwarfLooksForAWayOutOfItsCell) {
    Ref<Worker> dwarf = Dwarf({2, 2});
    dwarf->state = AIAction::Hang;
    dwarf->landed = 0;
    dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(dwarf->job, AIAction::EscapeFromCell);
}

}  // namespace
