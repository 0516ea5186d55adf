// The task board's answers and actions over the whole roster: who counts as
// alive or as the clan, which bed is free, who answers an alarm, how long a
// reaction lasts, which fallen dwarf a portal arrival drops, the copies of a
// peer's dwarves and the names file.
#include <gtest/gtest.h>

#include <cmath>

#include "DwarfWorkFixtures.h"
#include "EnemyStub.h"
#include "dwarves/Skills.h"
#include "framework/core/Random.h"
#include "world/houses/Houses.h"

namespace {

using dwarftest::DwarfWorkTest;

// Sets up dwarves, beds and enemies on a small map and checks what the task board answers or
// changes. Dwarves made in a test join Board().workers in the order of their creation, and several
// results depend on that order. Table tests empty the list before each case so that earlier
// dwarves do not count. For beds, a house in world->houses owns the items, while a dwarf holds a
// reservation that points to one of them; the reservation can outlive the house, and the relinking
// tests rest on this.
class RosterTest : public DwarfWorkTest {
protected:
    RosterTest() {
        LoadFixtureBlocks();
        Map({"..........", "..........", "..........", "##########"});
        world->houses = new Houses(world.Get());
    }

    // A house with beds on the cells, valid or not.
    Ref<House> HouseWithBeds(const std::vector<vec2<int>>& beds, bool valid = true) {
        // The beds keep the order of the given cells, so bedItems[i] lies at beds[i]. The world's
        // list shares the house, which must be there for the board to search it.
        Ref<House> house(new House());
        house->valid = valid ? 1 : 0;
        for (const vec2<int>& cell : beds) house->bedItems.push_back(Ref<HouseItem>(new HouseItem(cell, house.Get())));
        world->houses->houses.push_back(house);
        return house;
    }

    // The reservation comes from the board's own ReserveBed, so it carries the cell and house
    // state that the board later compares.
    static void HoldBed(Worker& w, HouseItem* item) { w.bed = AIManager::ReserveBed(item); }

    static AIManager& Board() { return *AIManager::Instance(); }
};

// Living means active, without the dead flag and not in the Dead state. The clan also counts a
// fallen dwarf while its soul phase is 1 or 2; from phase 3 on, once revival is asked for, it
// drops out. An inactive dwarf counts for neither, whatever its soul.
TEST_F(RosterTest, LivingAndClanCountsFollowDeathAndTheSoul) {
    struct Case {
        const char* what;
        uint8_t active;
        uint8_t deadFlag;
        int state;
        int soul;
        int living;
        int clan;
    };
    const Case cases[] = {
        {"up and about", 1, 0, AIAction::None, 0, 1, 1},
        {"inactive", 0, 0, AIAction::None, 0, 0, 0},
        {"dead flag", 1, 1, AIAction::None, 0, 0, 0},
        {"dead state", 1, 0, AIAction::Dead, 0, 0, 0},
        {"fallen, soul leaving", 1, 1, AIAction::Dead, 1, 0, 1},
        {"fallen, soul kept", 1, 1, AIAction::Dead, 2, 0, 1},
        {"fallen, revival asked", 1, 1, AIAction::Dead, 3, 0, 0},
        {"fallen, revival under way", 1, 1, AIAction::Dead, 4, 0, 0},
        {"inactive with a kept soul", 0, 1, AIAction::Dead, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board().workers.clear();
        Ref<Worker> w = Dwarf({1, 2});
        w->active = c.active;
        w->dead = c.deadFlag;
        w->state = c.state;
        w->soulPhase = c.soul;
        EXPECT_EQ(Board().CountLivingWorkers(), c.living);
        EXPECT_EQ(Board().CountClanWorkers(), c.clan);
    }
}

TEST_F(RosterTest, AFreeBedIsOneNobodyHoldsOrSleepsOn) {
    // Made first, with an unheld bed. A search that ignored validity would return this one instead
    // of (4, 2).
    Ref<House> broken = HouseWithBeds({{8, 2}}, false);
    Ref<House> house = HouseWithBeds({{2, 2}, {4, 2}});
    Ref<Worker> holder = Dwarf({1, 2}, 71);
    // The holder stands at (1, 2), not on its bed, so the reservation alone is what takes the bed.
    HoldBed(*holder, house->bedItems[0].Get());

    Ref<BedReservation> free = Board().FindFreeBed();
    ASSERT_TRUE(free);
    EXPECT_EQ(free->bed.Get(), house->bedItems[1].Get());
    EXPECT_EQ(free->cell, vec2<int>(4, 2));
    EXPECT_EQ(free->houseValid, 1);

    // A sleeper on the second bed's cell takes it without holding it.
    Ref<Worker> sleeper = Dwarf({4, 2}, 72);
    // Sleeping on the cell is enough to block the bed, though this dwarf has no reservation.
    sleeper->state = AIAction::Sleep;
    EXPECT_FALSE(Board().FindFreeBed());

    // A dwarf that remembers a bed from a save takes it on the way.
    sleeper->state = AIAction::None;
    Ref<Worker> remembering = Dwarf({6, 2}, 73);
    remembering->rememberedBedCell = {4, 2};
    // The search hands the remembered bed to its dwarf first and then finds none left. The
    // reservation in free is still alive here, so a reservation no dwarf holds does not block a
    // bed.
    EXPECT_FALSE(Board().FindFreeBed());
    ASSERT_TRUE(remembering->bed);
    EXPECT_EQ(remembering->bed->bed.Get(), house->bedItems[1].Get());
    // The remembered cell is cleared once used, so the bed is not claimed a second time.
    EXPECT_EQ(remembering->rememberedBedCell, vec2<int>());
}

TEST_F(RosterTest, ABedIsFreeForItsOwnerOnTheWayToIt) {
    Ref<House> house = HouseWithBeds({{2, 2}});
    Ref<Worker> w = Dwarf({1, 2});
    HoldBed(*w, house->bedItems[0].Get());
    EXPECT_FALSE(Board().IsBedFree({2, 2}));
    // There is no bed at (3, 2) at all: the answer tells whether a dwarf holds the cell, not
    // whether a bed is there.
    EXPECT_TRUE(Board().IsBedFree({3, 2}));
    // The call takes a cell and not the asker, so the owner is let through by its job: a hold by a
    // dwarf going to sleep does not block.
    w->job = AIAction::GoSleep;
    EXPECT_TRUE(Board().IsBedFree({2, 2}));
}

TEST_F(RosterTest, ARemovedBedWakesItsSleeper) {
    Ref<House> house = HouseWithBeds({{2, 2}, {4, 2}});
    Ref<Worker> sleeper = Dwarf({2, 2}, 71);
    HoldBed(*sleeper, house->bedItems[0].Get());
    sleeper->job = AIAction::GoSleep;
    sleeper->state = AIAction::Sleep;
    Ref<Worker> other = Dwarf({4, 2}, 72);
    HoldBed(*other, house->bedItems[1].Get());

    // Only the holder of the bed on this cell loses its reservation and its sleep; the dwarf with
    // the bed at (4, 2) keeps its own.
    Board().OnBedRemoved({2, 2});
    EXPECT_FALSE(sleeper->bed);
    EXPECT_NE(sleeper->state, AIAction::Sleep);
    EXPECT_TRUE(other->bed);
}

// Holders are matched to new beds by cell. After RelinkBeds, a at (2, 2) points to the new item,
// and b at (4, 2) keeps a reservation with no bed in it. For c, which only remembers (6, 2),
// nothing happens until AssignRememberedBeds.
TEST_F(RosterTest, RedetectedHousesHandTheirBedsBack) {
    Ref<House> old = HouseWithBeds({{2, 2}, {4, 2}});
    Ref<Worker> a = Dwarf({1, 2}, 71);
    Ref<Worker> b = Dwarf({1, 2}, 72);
    Ref<Worker> c = Dwarf({1, 2}, 73);
    HoldBed(*a, old->bedItems[0].Get());
    HoldBed(*b, old->bedItems[1].Get());
    c->rememberedBedCell = {6, 2};

    // The houses are found again: the first bed is there anew, the second is gone.
    world->houses->houses.clear();
    Ref<House> rebuilt = HouseWithBeds({{2, 2}, {6, 2}});
    Board().RelinkBeds();
    EXPECT_EQ(a->bed->bed.Get(), rebuilt->bedItems[0].Get());
    // The reservation itself must survive; only its link to the vanished bed is emptied.
    ASSERT_TRUE(b->bed);
    EXPECT_FALSE(b->bed->bed);
    EXPECT_FALSE(c->bed);

    Board().AssignRememberedBeds(rebuilt.Get());
    ASSERT_TRUE(c->bed);
    EXPECT_EQ(c->bed->bed.Get(), rebuilt->bedItems[1].Get());
    EXPECT_EQ(c->rememberedBedCell, vec2<int>());

    // One house rebuilt: the holder of a bed elsewhere is passed over, the
    // holder on the cell takes the new object.
    Ref<House> again = HouseWithBeds({{2, 2}});
    // Unlike RelinkBeds, this must not empty the holds it cannot match: c's bed at (6, 2) is not
    // in this house and stays as it was.
    Board().RelinkBedsOfHouse(again.Get());
    EXPECT_EQ(a->bed->bed.Get(), again->bedItems[0].Get());
    EXPECT_EQ(c->bed->bed.Get(), rebuilt->bedItems[1].Get());
}

// The distance is compared squared and must be below 50, so 49 is taken and 50 is not. The asker
// is idle at distance 0 and has to be left out, or it would be its own answer.
TEST_F(RosterTest, TheNearestIdleDwarfIsCloserThanFifty) {
    Ref<Worker> asking = Dwarf({0, 2}, 71);
    Ref<Worker> far = Dwarf({7, 3}, 72);      // 49 + 1 = 50
    Ref<Worker> busy = Dwarf({1, 2}, 73);     // 1, but working
    Ref<Worker> steered = Dwarf({1, 1}, 74);  // 2, but steered
    busy->state = AIAction::Walk;
    steered->directControl = 1;
    EXPECT_EQ(Board().NearestIdleWorker(asking.Get()), nullptr);
    Ref<Worker> near = Dwarf({7, 2}, 75);  // 49
    EXPECT_EQ(Board().NearestIdleWorker(asking.Get()), near.Get());
}

// A monster draws even a dwarf that is walking to a dig, an animal only an idle one. The jobs of
// eating, going to bed and attacking refuse both the state None and a monster, so the job alone
// decides there.
TEST_F(RosterTest, AlarmsPassEatersSleepersFightersAndBusyDwarvesAgainstAnimals) {
    struct Case {
        const char* what;
        int job;
        int state;
        int enemyKind;
        bool joins;
    };
    const Case cases[] = {
        {"idle, monster", AIAction::None, AIAction::None, 0x8C03, true},
        {"idle, animal", AIAction::None, AIAction::None, 0x0C09, true},
        {"busy, monster", AIAction::Dig, AIAction::Walk, 0x8C03, true},
        {"busy, animal", AIAction::Dig, AIAction::Walk, 0x0C09, false},
        {"eating", AIAction::Eat, AIAction::None, 0x8C03, false},
        {"going to bed", AIAction::GoSleep, AIAction::None, 0x8C03, false},
        {"attacking", AIAction::Attack, AIAction::None, 0x8C03, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board().workers.clear();
        Ref<Worker> source = Dwarf({0, 2}, 71);
        Ref<Worker> w = Dwarf({3, 2}, 72);
        // Idle and willing, but nine cells away with a range of 5.
        Ref<Worker> outside = Dwarf({9, 2}, 73);
        w->job = c.job;
        w->state = c.state;
        Ref<EnemyStub> enemy(new EnemyStub());
        enemy->kind = c.enemyKind;
        Board().AlarmDwarves(source.Get(), enemy.Get(), 5.0f);
        EXPECT_EQ(w->target.Get() == enemy.Get(), c.joins);
        EXPECT_FALSE(outside->target);
        EXPECT_FALSE(source->target);
    }
}

// Three seconds is enough and 2.9 is not, but a long idle time does not help a dwarf that is
// eating or steered. Following another dwarf still counts as idle. The range includes its edge: 5
// cells away answers, 6 does not.
TEST_F(RosterTest, OnlyDwarvesIdleForThreeSecondsAnswerTheIdleAlarm) {
    Ref<Worker> source = Dwarf({0, 2}, 71);
    Ref<Worker> rested = Dwarf({2, 2}, 72);
    Ref<Worker> fresh = Dwarf({3, 2}, 73);
    Ref<Worker> eating = Dwarf({4, 2}, 74);
    rested->idleTime = 3.0f;
    fresh->idleTime = 2.9f;
    eating->idleTime = 10.0f;
    eating->state = AIAction::Eating;
    Ref<Worker> steered = Dwarf({2, 2}, 75);
    steered->idleTime = 10.0f;
    steered->directControl = 1;
    Ref<Worker> following = Dwarf({5, 2}, 76);
    following->idleTime = 4.0f;
    following->state = AIAction::FollowOther;
    Ref<Worker> far = Dwarf({6, 2}, 77);
    far->idleTime = 10.0f;
    Ref<EnemyStub> enemy(new EnemyStub());
    Board().AlarmIdleDwarves(source.Get(), enemy.Get(), 5.0f);
    EXPECT_EQ(rested->target.Get(), enemy.Get());
    EXPECT_EQ(following->target.Get(), enemy.Get());
    EXPECT_FALSE(fresh->target);
    EXPECT_FALSE(eating->target);
    EXPECT_FALSE(steered->target);
    EXPECT_FALSE(far->target);
}

TEST_F(RosterTest, AReactionLastsFromThreeToUnderEightSecondsOfAnyLength) {
    // A fixed seed makes the 200 draws the same on every run.
    SeedRandom(2024);
    Ref<Worker> w = Dwarf({1, 2});
    bool fraction = false;
    for (int i = 0; i < 200; ++i) {
        // Each wave adds a timer, so the old ones go first and the size check sees just this
        // round's.
        w->TimerDelegateContainer::timers.clear();
        w->state = AIAction::None;
        Board().WaveReaction();
        EXPECT_EQ(w->state, AIAction::WaveAlert);
        ASSERT_EQ(w->TimerDelegateContainer::timers.size(), 1u);
        const float d = w->TimerDelegateContainer::timers[0]->duration;
        EXPECT_GE(d, 3.0f);
        EXPECT_LT(d, 8.0f);
        // One length that is not whole shows that the draw is not limited to full seconds.
        if (d != std::floor(d)) fraction = true;
    }
    EXPECT_TRUE(fraction);

    // The timer ends it.
    w->TimerDelegateContainer::timers.clear();
    w->job = AIAction::None;
    Board().WaveReaction();
    // Every length is below 8, so a step of 8 seconds must run the timer out.
    w->UpdateTimers(8.0f);
    EXPECT_EQ(w->state, AIAction::None);

    // Only idle dwarves greet a newcomer; nobody falling waves.
    Ref<Worker> walking = Dwarf({3, 2}, 72);
    walking->state = AIAction::Walk;
    Ref<Worker> falling = Dwarf({5, 2}, 73);
    falling->state = AIAction::Fall;
    w->TimerDelegateContainer::timers.clear();
    Board().WelcomeReaction(nullptr);
    EXPECT_EQ(w->state, AIAction::WaveAlertAlt);
    EXPECT_EQ(walking->state, AIAction::Walk);
    // The wave interrupts a walking dwarf, which the welcome passed over, but not a falling one.
    Board().WaveReaction();
    EXPECT_EQ(walking->state, AIAction::WaveAlert);
    EXPECT_EQ(falling->state, AIAction::Fall);
}

// The lowest death number goes first, and on a tie the dwarf earlier in the list: c with 2, then d
// with 2, then b with 5. The last of the four calls finds no fallen dwarf and changes nothing,
// since a was never given a number.
TEST_F(RosterTest, APortalArrivalDropsTheEarliestFallen) {
    Ref<Worker> a = Dwarf({1, 2}, 71);
    Ref<Worker> b = Dwarf({2, 2}, 72);
    Ref<Worker> c = Dwarf({3, 2}, 73);
    Ref<Worker> d = Dwarf({4, 2}, 74);
    b->deathNumber = 5;
    c->deathNumber = 2;
    d->deathNumber = 2;
    Board().RemoveFirstDead();
    ASSERT_EQ(Board().workers.size(), 3u);
    EXPECT_EQ(Board().workers[0].Get(), a.Get());
    EXPECT_EQ(Board().workers[1].Get(), b.Get());
    EXPECT_EQ(Board().workers[2].Get(), d.Get());
    Board().RemoveFirstDead();
    Board().RemoveFirstDead();
    Board().RemoveFirstDead();
    ASSERT_EQ(Board().workers.size(), 1u);
    EXPECT_EQ(Board().workers[0].Get(), a.Get());
}

// A closer attacker shares the target, is nearer to it and is also near the asking dwarf. With the
// enemy at x 400, w is 340 px away, near 300 and far 60; both are closer, but far is 280 px from w
// and is not counted.
TEST_F(RosterTest, AttackersAreCountedByTargetAndDistance) {
    Ref<EnemyStub> enemy(new EnemyStub());
    enemy->position = {400.0f, 100.0f};
    Ref<Worker> w = Dwarf({1, 2}, 71);     // x 60
    Ref<Worker> near = Dwarf({2, 2}, 72);  // x 100: closer to the enemy, 40 px away
    Ref<Worker> far = Dwarf({8, 2}, 73);   // x 340: closer, but 280 px away
    Ref<Worker> idle = Dwarf({2, 2}, 74);
    for (Worker* one : {w.Get(), near.Get(), far.Get()}) one->target = enemy.Get();
    EXPECT_EQ(Board().CountAttackersOf(enemy.Get()), 3);
    EXPECT_EQ(Board().CountCloserAttackers(w.Get()), 1);
    // With no target there is nothing to be closer to, so the count is 0, as it is for a null
    // dwarf.
    EXPECT_EQ(Board().CountCloserAttackers(idle.Get()), 0);
    EXPECT_EQ(Board().CountCloserAttackers(nullptr), 0);
}

// The asking dwarf is left out: a with food 2 sees only b with 3, who is not hungry, while b sees
// a, who is.
TEST_F(RosterTest, HungerAndSkillsOfTheRoster) {
    Ref<Worker> a = Dwarf({1, 2}, 71);
    Ref<Worker> b = Dwarf({2, 2}, 72);
    a->food = 2.0f;
    b->food = 3.0f;
    EXPECT_FALSE(Board().IsAnyOtherHungry(a.Get()));
    EXPECT_TRUE(Board().IsAnyOtherHungry(b.Get()));

    SkillTypes().clear();
    // An empty list gives null rather than a draw from nothing.
    EXPECT_EQ(Board().RandomSkillType(), nullptr);
    SkillTypes().resize(2);
    const SkillType* drawn = Board().RandomSkillType();
    EXPECT_TRUE(drawn == &SkillTypes()[0] || drawn == &SkillTypes()[1]);
    // The list is shared with other tests, so the two blank types must not stay behind.
    SkillTypes().clear();
}

// The magic portal's reset reaches the dwarves of some jobs within ten cells.
TEST_F(RosterTest, DwarvesNearACellReplanTheirWorkingJobs) {
    Ref<Worker> edge = Dwarf({9, 2}, 71);    // 8² + 6² = 100 from (1, 8)
    Ref<Worker> beyond = Dwarf({9, 1}, 72);  // 8² + 7² = 113
    Ref<Worker> eating = Dwarf({1, 2}, 73);
    edge->job = beyond->job = AIAction::Dig;
    eating->job = AIAction::Eat;
    // Ten cells are compared as a squared distance of 100, edge included, so 100 resets and 113
    // does not. The eating dwarf is only 6 cells away and keeps its job, because that job is not
    // one the reset ends.
    Board().ResetWorkersNear({1, 8});
    EXPECT_EQ(edge->job, AIAction::None);
    EXPECT_EQ(beyond->job, AIAction::Dig);
    EXPECT_EQ(eating->job, AIAction::Eat);
}

TEST_F(RosterTest, ClearingAllWorkDropsOrdersAndWork) {
    Ref<Worker> w = Dwarf({1, 2});
    Ref<CharTask> order = Order({5, 2}, CharTaskKind::Dig);
    w->currentOrder = order;
    order->worker = w.Get();
    w->job = AIAction::Dig;
    // Three links have to go together: the board's list, the dwarf's current order and its job.
    // Leaving one would keep the dwarf on work the board no longer knows.
    Board().ClearAllWork();
    EXPECT_TRUE(Board().orders.empty());
    EXPECT_FALSE(w->currentOrder);
    EXPECT_EQ(w->job, AIAction::None);
}

// A copy needs an owner equal to the sender and every colour channel within 0 to 255, both ends
// included: 255 passes, 256 and -1 do not. A refusal returns null, adds no copy and logs one
// problem.
TEST_F(RosterTest, APeerDwarfIsCopiedOnlyForItsOwnerWithAColourInRange) {
    struct Case {
        const char* what;
        TBaseColor3<int> colour;
        int32_t owner;
        int32_t sender;
        bool made;
    };
    const Case cases[] = {
        {"its own", {12, 200, 255}, 7, 7, true},
        {"another's", {12, 200, 255}, 8, 7, false},
        {"colour above", {12, 256, 0}, 7, 7, false},
        {"colour below", {-1, 0, 0}, 7, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board().remoteWorkers.clear();
        // The log is emptied for each case so that the single problem belongs to this one.
        log->lines.clear();
        Worker* copy = Board().AddRemoteWorker(c.colour.r, c.colour.g, c.colour.b, c.owner, c.sender);
        EXPECT_EQ(copy != nullptr, c.made);
        EXPECT_EQ(Board().remoteWorkers.size(), c.made ? 1u : 0u);
        // Copies are kept in a list of their own and must not mix with the player's dwarves.
        EXPECT_TRUE(Board().workers.empty());
        if (!copy) {
            EXPECT_EQ(log->Problems().size(), 1u);
            continue;
        }
        EXPECT_TRUE(copy->remote);
        EXPECT_EQ(copy->ownerKey, c.owner);
        EXPECT_EQ(copy->playerColor, c.colour);
        EXPECT_EQ(copy->cell, vec2<int>());
    }
}

// Names are trimmed of spaces around them. The empty third line has its own line end and so counts
// as a name, while the end of the text after it does not make a fourth.
TEST_F(RosterTest, ATrailingEmptyLineOfTheNamesIsAnEmptyName) {
    PutFile("data/names_test.txt", "  Borin \nDagna\n\n");
    Board().LoadNames("data/names_test.txt");
    EXPECT_EQ(Board().names, (std::vector<std::string>{"Borin", "Dagna", ""}));
}

}  // namespace
