// A dwarf's death and arrival, its bed before it sleeps and what it says
// without one, the idle choice to rest, and the staff healer's choice and
// heal: on an ASCII-map world with real dwarves on the board's roster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "creatures/AffecterContainer.h"
#include "creatures/Wish.h"
#include "data/LevelConfig.h"
#include "data/ResourceType.h"
#include "framework/core/ValueAnimations.h"
#include "objects/DwarfGhost.h"
#include "objects/DynamicEntity.h"
#include "session/EventsManager.h"
#include "session/ProfileAccess.h"
#include "world/houses/Houses.h"

namespace resttest {

// Calls a dwarf's death, arrival, bed search, idle needs and staff healing directly, handing in
// the elapsed time, so each rule is checked without running whole frames. RestTest prepares the
// resources below, a flat map and a list of houses; HealTest adds a healer who wears the staff.
// The board, messages, events, level settings and profile hooks are shared state, so tests that
// loop over cases empty what they count before each round. Most checks read what the call left on
// the dwarf, the board or the world.
const char* const kRestResources =
    "<resource name='stone' application='minning'/>"
    "<resource name='staff' application='creature' class='weapon' properties='magic_staff'/>"
    "<resource name='sword' application='creature' class='weapon' properties='attack=12'/>"
    "<resource name='heal_potion' application='elixir' properties='elixir,healt=6,time=4'/>"
    "<resource name='quick_potion' application='elixir' properties='elixir,healt=3'/>";

class RestTest : public dwarftest::DwarfWorkTest {
protected:
    // The respawn interval of 240 is the number the death test later expects in the board's
    // countdown. The houses object is made only if the world does not have one yet.
    RestTest() {
        LoadTables(kRestResources);
        LoadFixtureBlocks();
        Map({"........", "........", "########"});
        Config::Instance()->respawnworkertimeinterval = 240.0f;
        if (!world->houses) world->houses = new Houses(world.Get());
    }
    // Puts back process-wide state that single tests change: the biome flag in the level settings,
    // the events, and the profile hooks, which would otherwise keep pointing at one test's data.
    ~RestTest() override {
        EventsManager::ClearInstance();
        LevelConfig::ClearInstance();
        g_ProfileAccess = ProfileAccess();
    }

    // Loads an item type with the dwarf_spirit property. A death makes a ghost only when the world
    // has such a type, so tests that count ghosts call this first.
    void SpiritType() {
        PutFile("data/items.xml", "<items><item name='ghost' properties='dwarf_spirit'/></items>");
        world->LoadItems("data/items.xml");
    }
    // The pointers are borrowed from world->objects and are good only while the objects stay in
    // that list.
    std::vector<DwarfGhost*> Ghosts() const {
        std::vector<DwarfGhost*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* ghost = dynamic_cast<DwarfGhost*>(object.Get())) out.push_back(ghost);
        return out;
    }
    int Stock(const char* name) { return world->GetResourceAmount(Resource(name)); }
    void SetStock(const char* name, int n) { world->resources[static_cast<size_t>(Resource(name))].stock = n; }

    // A house with beds at the cells.
    House* AddHouse(bool valid, const std::vector<vec2<int>>& beds) {
        Ref<House> house(new House());
        house->valid = valid ? 1 : 0;
        house->comfortRate = 0.03f;
        for (const vec2<int>& at : beds) house->bedItems.push_back(Ref<HouseItem>(new HouseItem(at, house.Get())));
        world->houses->houses.push_back(house);
        // The world's list holds a reference to the house, so the plain pointer stays valid until
        // that list is cleared.
        return house.Get();
    }
    // The caller has to keep the returned reference for as long as a bubble shows the wish.
    static Ref<Wish> NamedWish(const char* name) {
        Ref<Wish> wish(new Wish());
        wish->name = name;
        return wish;
    }
    static std::vector<std::string> WishNames(const Worker& w) {
        std::vector<std::string> out;
        for (const Ref<WishEntity>& bubble : w.wishBubbles) out.push_back(bubble->wish->name);
        return out;
    }
    // Fills the two slots that the bed search and the idle needs take their wishes from: 1 when
    // there is a home without a free bed, 7 when there is no valid home.
    void GiveWishes(Worker& w) {
        w.wishKinds[1] = NamedWish("nobed");
        w.wishKinds[7] = NamedWish("need_home");
    }
};

// --- death -------------------------------------------------------------

TEST_F(RestTest, TheFirstDeathStartsTheNewDwarfCountdownAndTheSecondLeavesIt) {
    // The first death finds the countdown at zero and sets it to 240. The second finds it at 200
    // and must leave it there, or a series of deaths would keep pushing the new dwarf back. Each
    // body takes its number from the board's running death counter.
    Ref<Worker> a = Dwarf({1, 1}, 71);
    Ref<Worker> b = Dwarf({3, 1}, 72);
    AIManager* board = AIManager::Instance();
    board->respawnTimer = 0.0f;

    a->Die();
    EXPECT_EQ(board->respawnTimer, 240.0f);
    board->respawnTimer = 200.0f;  // the countdown has run a while
    b->Die();
    EXPECT_EQ(board->respawnTimer, 200.0f);

    EXPECT_EQ(a->state, AIAction::Dead);
    EXPECT_EQ(b->state, AIAction::Dead);
    EXPECT_EQ(a->deathNumber, 1);
    EXPECT_EQ(b->deathNumber, 2);
    EXPECT_EQ(board->deathCounter, 2);
    EXPECT_EQ(a->drawLayer, 79);
}

// Three carried stones always become three items. A staff that is only in the hand returns to
// stock, giving stock 1 and three items; a staff that is also worn in slot 5 falls once, giving
// stock 0 and four items.
TEST_F(RestTest, CarriedUnitsDropAsOneItemEachAndTheWeaponInHandGoesBackOnlyWhenNotWorn) {
    const struct {
        bool worn;
        int stockAfter;
        size_t staffsDropped;
    } cases[] = {{false, 1, 0}, {true, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worn);
        // The board and the dropped items are emptied because the second case counts from zero.
        AIManager::ClearInstance();
        world->dynamicObjects.clear();
        SetStock("staff", 0);
        Ref<Worker> w = Dwarf({2, 1});
        const int stone = Resource("stone");
        w->carried = {stone, stone, stone};
        w->weaponIndex = Resource("staff");
        if (c.worn) w->equipment[5] = Resource("staff");

        w->Die();

        EXPECT_TRUE(w->carried.empty());
        ASSERT_EQ(world->dynamicObjects.size(), 3u + c.staffsDropped);
        size_t stones = 0;
        for (const Ref<DynamicEntity>& item : world->dynamicObjects) stones += item->resourceIndex == stone ? 1 : 0;
        EXPECT_EQ(stones, 3u);
        EXPECT_EQ(w->weaponIndex, -1);
        // A worn staff is the equipment's to give up (it lies by the body),
        // not a second unit.
        EXPECT_EQ(Stock("staff"), c.stockAfter);
    }
}

// Die must finish in both rounds: without a spirit type there is no ghost, yet the death is still
// numbered and the notice still raised at the dwarf's cell.
TEST_F(RestTest, TheGhostIsBoundToTheDeadDwarfAndWithoutASpiritTypeTheRestStillRuns) {
    for (bool spirit : {true, false}) {
        SCOPED_TRACE(spirit);
        AIManager::ClearInstance();
        EventsManager::ClearInstance();
        world->objects.clear();
        world->items.clear();
        if (spirit) SpiritType();
        // The pointer is not kept, since the new manager is reached through Instance(). The round
        // begins with ClearInstance so that exactly one event can be expected.
        new EventsManager(nullptr);
        Ref<Worker> w = Dwarf({4, 1}, 77);

        w->Die();

        const std::vector<DwarfGhost*> ghosts = Ghosts();
        if (spirit) {
            ASSERT_EQ(ghosts.size(), 1u);
            EXPECT_EQ(ghosts[0]->targetId, 77);
            EXPECT_EQ(ghosts[0]->position, w->position);
        } else {
            EXPECT_TRUE(ghosts.empty());
        }
        EXPECT_EQ(w->deathNumber, 1);
        ASSERT_EQ(EventsManager::Instance()->events.size(), 1u);
        EXPECT_EQ(EventsManager::Instance()->events[0]->kind, INFO_EVENT_DWARF_DIE);
        EXPECT_EQ(EventsManager::Instance()->events[0]->GetCell(), vec2<int>(4, 1));
    }
}

// Both starting values are tried because a death has to restore the flag it found; simply
// switching it on afterwards would fail the second round. The spirit type makes sure that the
// ghost is really created.
TEST_F(RestTest, TheAnnounceFlagIsGivenBackAfterTheGhost) {
    SpiritType();
    for (bool before : {true, false}) {
        Ref<Worker> w = Dwarf({1, 1});
        NetSendEnabled = before;
        w->Die();
        EXPECT_EQ(NetSendEnabled, before);
    }
    // The flag is global and the last round leaves it off.
    NetSendEnabled = true;
}

TEST_F(RestTest, ASoulKeeperInTheWorldKeepsTheSoul) {
    PutFile("data/items.xml", "<items><item name='keeper' properties='soul_keep'/></items>");
    world->LoadItems("data/items.xml");
    // This dwarf dies when the keeper type is loaded but no such object stands in the world, so
    // the type alone must not keep a soul.
    Ref<Worker> free = Dwarf({1, 1});
    free->Die();
    EXPECT_EQ(free->soulPhase, 0);
    world->CreateEntity(world->items[0].Get(), vec2<int>(6, 1));
    Ref<Worker> kept = Dwarf({2, 1});
    kept->Die();
    EXPECT_EQ(kept->soulPhase, 1);
    EXPECT_EQ(kept->soulTimer, 2.0f);
}

TEST_F(RestTest, ABiomeLevelKeepsTheLastThirtyFallenCharacters) {
    // The hooks below are lambdas without captures, so they can reach only static data. Statics
    // outlive the test body, which is why both are reset before use.
    static std::vector<int32_t> fallen;
    static int saves = 0;
    fallen.clear();
    for (int i = 0; i < 30; ++i) fallen.push_back(100 + i);
    saves = 0;
    // The hook hands out the address of the list, so the death edits this vector itself.
    g_ProfileAccess.pendingWorkers = [] { return &fallen; };
    g_ProfileAccess.save = [] {
        ++saves;
        return true;
    };
    Ref<Worker> home = Dwarf({1, 1});
    // travelValue is the number that would be recorded; 7 must not turn up, because this level is
    // not a biome.
    home->travelValue = 7;
    home->Die();
    EXPECT_EQ(fallen.size(), 30u) << "outside a biome level nothing is kept";
    EXPECT_EQ(saves, 0);

    LevelConfig::Instance()->isBiome = true;
    Ref<Worker> w = Dwarf({2, 1});
    w->travelValue = 9;
    w->Die();
    ASSERT_EQ(fallen.size(), 30u);
    // The list was full with 100 to 129. Adding 9 at the back pushes out the oldest, 100, so the
    // front is now 101, the size is still 30, and the profile was saved once.
    EXPECT_EQ(fallen.front(), 101);
    EXPECT_EQ(fallen.back(), 9);
    EXPECT_EQ(saves, 1);
}

// On a remote copy the call has no effect at all: the load stays in its hands and neither the
// death count nor the countdown moves.
TEST_F(RestTest, ARemoteCopyIgnoresDie) {
    Ref<Worker> w = Dwarf({1, 1});
    w->remote = 1;
    w->carried = {Resource("stone")};
    w->Die();
    EXPECT_NE(w->state, AIAction::Dead);
    EXPECT_EQ(w->carried.size(), 1u);
    EXPECT_EQ(AIManager::Instance()->deathCounter, 0);
    EXPECT_EQ(AIManager::Instance()->respawnTimer, 0.0f);
}

TEST_F(RestTest, ABodyDiesOnlyOnce) {
    SpiritType();
    Ref<Worker> w = Dwarf({2, 1});
    w->carried = {Resource("stone")};
    w->Die();
    // The hands are filled again so that a second run through the death would show up as a second
    // dropped stone.
    w->carried = {Resource("stone")};
    w->Die();
    EXPECT_EQ(AIManager::Instance()->deathCounter, 1);
    EXPECT_EQ(w->deathNumber, 1);
    EXPECT_EQ(Ghosts().size(), 1u);
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
}

// The fade starts only after 60 s of lying. After 59.9 + 0.1 s the wait is used up, one more
// second is half of the fade, about 127 of 255, and the next second ends it at 0. The middle check
// allows a wide band around the half.
TEST_F(RestTest, TheCorpseLiesAMinuteThenFadesOverTwoSeconds) {
    Ref<Worker> w = Dwarf({1, 1});
    w->Die();
    w->UpdateAnimations(59.9f);
    EXPECT_EQ(w->GetColor().a, 255);
    w->UpdateAnimations(0.1f);
    w->UpdateAnimations(1.0f);
    EXPECT_GT(w->GetColor().a, 90);
    EXPECT_LT(w->GetColor().a, 160);
    w->UpdateAnimations(1.0f);
    EXPECT_EQ(w->GetColor().a, 0);
}

// Two clocks run apart here: UpdateAnimations drives the fade, UpdateTimedAction the standing
// still. One second of two gives about half the opacity; 2.4 s is still short of 2.5, and the
// further 0.2 s passes it.
TEST_F(RestTest, AnArrivingDwarfStandsTwoAndAHalfSecondsAndFadesInOverTwo) {
    Ref<Worker> w = Dwarf({1, 1});
    // Gives the dwarf an earlier job, so that the end of the arrival can be told apart from going
    // back to it.
    w->SetJob(AIAction::Dig);
    w->StartAppear();
    EXPECT_EQ(w->job, AIAction::TimedAction);
    EXPECT_EQ(w->state, AIAction::TimedAction);
    EXPECT_EQ(w->GetColor().a, 0);
    w->UpdateAnimations(1.0f);
    EXPECT_NEAR(w->GetColor().a, 127, 2);
    w->UpdateAnimations(1.0f);
    EXPECT_EQ(w->GetColor().a, 255);
    w->UpdateTimedAction(2.4f);
    EXPECT_EQ(w->job, AIAction::TimedAction);
    w->UpdateTimedAction(0.2f);
    EXPECT_EQ(w->job, AIAction::None) << "the arrival resumes idle, not the old job";
    EXPECT_EQ(w->state, AIAction::None);
}

// --- beds ----------------------------------------------------------------

TEST_F(RestTest, AFreeBedOfAValidHouseIsReservedWithItsRate) {
    // The invalid house comes first in the list, so its bed at (1,1) would be taken if validity
    // were not checked.
    AddHouse(false, {{1, 1}});
    AddHouse(true, {{3, 1}, {5, 1}});
    Ref<Worker> holder = Dwarf({0, 1});
    Ref<Worker> sleeper = Dwarf({5, 1});
    Ref<Worker> w = Dwarf({6, 1});
    ASSERT_TRUE(holder->GoSleep());
    EXPECT_EQ(holder->bed->cell, vec2<int>(3, 1));
    EXPECT_EQ(holder->bed->healRate, 0.03f);
    // A dwarf asleep on a bed's cell makes it taken though it holds none.
    sleeper->SetState(AIAction::Sleep);
    // Neither bed is free: (3,1) is reserved by the holder and (5,1) has a sleeper on its cell. A
    // failed search must also leave no reservation behind.
    EXPECT_FALSE(w->GoSleep());
    EXPECT_FALSE(w->bed);
    // Once the sleeper is up the bed at (5,1) counts as free again, because no reservation stood
    // behind it.
    sleeper->SetState(AIAction::None);
    ASSERT_TRUE(w->GoSleep());
    EXPECT_EQ(w->bed->cell, vec2<int>(5, 1));
}

// An empty wishes list in a row means that the bubbles must stay as they were. Without a valid
// house the bubble shown before gives way to need_home; with the beds merely taken, GoSleep writes
// its line and leaves the old bubble alone.
TEST_F(RestTest, WithoutABedTheDwarfSaysWhatItLacks) {
    const struct {
        const char* name;
        int houses;  // 0 none, 1 a valid one with its bed taken, 2 the held bed's house broke
        const char* line;
        std::vector<std::string> wishes;
    } cases[] = {
        {"no house", 0, "Urist: Can`t go sleep: No valid house.", {"need_home"}},
        {"beds taken", 1, "Urist: Can`t go sleep: No free bed for me.", {}},
        {"house broke", 2, "Urist: Can`t go sleep: No valid house.", {"need_home"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::ClearInstance();
        // The message count is checked below, so lines of the previous round must be gone.
        Messager::ClearInstance();
        world->houses->houses.clear();
        // A bubble keeps its wish by pointer, as the board's list owns them.
        const Ref<Wish> hangry = NamedWish("hangry");
        Ref<Worker> w = Dwarf({2, 1});
        GiveWishes(*w);
        w->AddWish(hangry.Get(), false, false, -1);
        if (c.houses == 1) {
            AddHouse(true, {{4, 1}});
            // The reference ends with this block, but the dwarf stays on the board's roster and so
            // keeps its bed taken.
            Ref<Worker> other = Dwarf({4, 1});
            ASSERT_TRUE(other->GoSleep());
        } else if (c.houses == 2) {
            House* house = AddHouse(true, {{4, 1}});
            ASSERT_TRUE(w->GoSleep());
            // The dwarf already holds a bed when its house stops being valid. The reservation must
            // not be honoured, and with no other house left the answer is the same as for no
            // house.
            house->valid = 0;
        }
        const std::vector<std::string> before = WishNames(*w);

        EXPECT_FALSE(w->GoSleep());

        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(Messager::Instance()->lines.size(), 1u);
        EXPECT_EQ(Messager::Instance()->lines[0].category, 64);
        EXPECT_EQ(WishNames(*w), c.wishes.empty() ? before : c.wishes);
    }
}

// The reservation is made by hand for (6,1), where no house has a bed, so GoSleep has to notice
// this and search anew instead of sending the dwarf there.
TEST_F(RestTest, AReservationWhoseBedWentIsDroppedForANewOne) {
    AddHouse(true, {{3, 1}});
    Ref<Worker> w = Dwarf({2, 1});
    w->bed = new BedReservation;
    w->bed->cell = vec2<int>(6, 1);
    ASSERT_TRUE(w->GoSleep());
    EXPECT_EQ(w->bed->cell, vec2<int>(3, 1));
}

// --- the idle choice to rest -------------------------------------------------

TEST_F(RestTest, AWoundedIdleDwarfGoesToItsBedUnlessARestDelayRuns) {
    // With a rest limit of 5, a health of 3 sends the dwarf to bed and 6 does not. A rest delay
    // still running or direct control by the player each hold it back even at 3.
    const struct {
        const char* name;
        float health;
        float restTimer;
        bool control;
        int job;
    } cases[] = {
        {"wounded", 3.0f, 0.0f, false, AIAction::GoSleep},
        {"healthy enough", 6.0f, 0.0f, false, AIAction::None},
        {"just woke", 3.0f, 5.0f, false, AIAction::None},
        {"steered", 3.0f, 0.0f, true, AIAction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::ClearInstance();
        world->houses->houses.clear();
        AddHouse(true, {{5, 1}});
        Ref<Worker> w = Dwarf({2, 1});
        w->restHealth = 5.0f;
        w->health = c.health;
        w->restTimer = c.restTimer;
        w->directControl = c.control;
        w->UpdateIdleNeeds(dwarftest::kStep);
        EXPECT_EQ(w->job, c.job);
        if (c.job == AIAction::GoSleep) {
            // The bed is reserved in the same step in which the way to it is requested, so no
            // other dwarf can take it in between.
            EXPECT_EQ(w->state, AIAction::WaitForPath);
            ASSERT_TRUE(w->bed);
            EXPECT_EQ(w->bed->cell, vec2<int>(5, 1));
        }
    }
}

TEST_F(RestTest, AWoundedDwarfWithoutABedWishesForOne) {
    for (bool houses : {false, true}) {
        SCOPED_TRACE(houses);
        AIManager::ClearInstance();
        world->houses->houses.clear();
        if (houses) AddHouse(true, {});  // a home with no bed to spare
        Ref<Worker> w = Dwarf({2, 1});
        GiveWishes(*w);
        w->restHealth = 5.0f;
        w->health = 3.0f;
        w->UpdateIdleNeeds(dwarftest::kStep);
        // The second step must not add a second bubble: the list compared below holds exactly one
        // wish.
        w->UpdateIdleNeeds(dwarftest::kStep);
        EXPECT_EQ(WishNames(*w), std::vector<std::string>{houses ? "nobed" : "need_home"});
    }
}

// No drink exists in this world, so the only trace of a search is its timer: 5 s after a look,
// still 0 when there was none. A changed speed factor or direct control prevents the look.
TEST_F(RestTest, AnIdleDwarfLooksForADrinkEveryFewSecondsOnlyAtItsOwnSpeed) {
    const struct {
        float speed;
        bool control;
        bool looked;
    } cases[] = {{1.0f, false, true}, {1.5f, false, false}, {1.0f, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " steered " << c.control);
        AIManager::ClearInstance();
        Ref<Worker> w = Dwarf({2, 1});
        // The name is qualified to reach the speed factor of the AffecterContainer base.
        w->AffecterContainer::speedFactor = c.speed;
        w->directControl = c.control;
        w->UpdateIdleNeeds(dwarftest::kStep);
        EXPECT_EQ(w->timers[3], c.looked ? 5.0f : 0.0f);
        EXPECT_EQ(w->job, AIAction::None) << "no drink stands on a table";
        EXPECT_FALSE(w->foodTarget);
    }
}

// --- healing -------------------------------------------------------------

class HealTest : public RestTest {
protected:
    // Slot 5 holds the staff as worn equipment, which is enough for choosing a patient. Casting
    // also needs it in the hand, which HoldStaff adds.
    HealTest() {
        SetStock("heal_potion", 2);
        healer = Dwarf({1, 1}, 80);
        healer->AI::radius = 4;
        healer->equipment[5] = Resource("staff");
    }
    Ref<Worker> Wounded(const vec2<int>& at, float percent, int job = AIAction::None) {
        // The id is worked out before the new dwarf joins the roster. With only the healer there
        // it is 81 + 1 = 82, which cannot clash with the healer's 80.
        Ref<Worker> w = Dwarf(at, 81 + static_cast<uint32_t>(AIManager::Instance()->workers.Size()));
        w->health = w->maxHealth * percent / 100.0f;
        w->SetJob(job);
        return w;
    }
    void HoldStaff() {
        healer->weaponIndex = Resource("staff");
        healer->ranged = 1;
    }
    Ref<Worker> healer;
};

// The rows sit close on both sides of each limit: between 29 and 31 percent for a dwarf at peace,
// between 49 and 51 for one that is attacking. The same 31 percent is refused or chosen depending
// on the job alone.
TEST_F(HealTest, TheWoundedAreChosenBelowAThirdOrBelowHalfWhileFighting) {
    const struct {
        float percent;
        int job;
        bool chosen;
    } cases[] = {
        {29.0f, AIAction::None, true},   {31.0f, AIAction::None, false},   {31.0f, AIAction::Attack, true},
        {49.0f, AIAction::Attack, true}, {51.0f, AIAction::Attack, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% job " << c.job);
        Ref<Worker> w = Wounded({3, 1}, c.percent, c.job);
        EXPECT_EQ(healer->FindHealTarget(), c.chosen);
        EXPECT_EQ(healer->healTarget.Get(), c.chosen ? static_cast<IEnemyBase*>(w.Get()) : nullptr);
        // The patient was added last, so this removes it and keeps the healer. Left on the roster,
        // it could be found in place of the next row's dwarf.
        AIManager::Instance()->workers.erase(AIManager::Instance()->workers.end() - 1);
        healer->healTarget.Reset();
    }
}

// The second dwarf is both nearer, one cell against three, and worse off, 5 percent against 10.
// Roster order still decides, and the elixir is picked together with the patient.
TEST_F(HealTest, TheFirstWoundedInTheRosterIsHealed) {
    Ref<Worker> first = Wounded({4, 1}, 10.0f);
    Ref<Worker> second = Wounded({2, 1}, 5.0f);
    ASSERT_TRUE(healer->FindHealTarget());
    EXPECT_EQ(healer->healTarget.Get(), first.Get());
    EXPECT_EQ(healer->healElixir, Resource("heal_potion"));
}

// The heal takes strength and time from the elixir's properties. quick_potion states no time, so
// its 3 points are spread over the default two seconds.
TEST_F(HealTest, TheStaffHealsWithTheElixirOverItsTimeOrTwoSeconds) {
    const struct {
        const char* elixir;
        float strength;
        float duration;
    } cases[] = {{"heal_potion", 6.0f, 4.0f}, {"quick_potion", 3.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elixir);
        SetStock(c.elixir, 2);
        Ref<Worker> w = Wounded({3, 1}, 20.0f);
        HoldStaff();
        // The cast of the previous round left five seconds of cooldown on the same healer.
        healer->cooldown = 0.0f;
        healer->healTarget = w.Get();
        healer->healElixir = Resource(c.elixir);

        healer->CastHeal();

        EXPECT_EQ(Stock(c.elixir), 1);
        EXPECT_EQ(healer->cooldown, 5.0f);
        EXPECT_FALSE(healer->healTarget);
        EXPECT_EQ(healer->healElixir, -1);
        ASSERT_EQ(w->affects.size(), 1u);
        auto* heal = dynamic_cast<AffHealt*>(w->affects[0].Get());
        ASSERT_NE(heal, nullptr);
        EXPECT_EQ(heal->value, c.strength);
        EXPECT_EQ(heal->duration, c.duration);
        const float before = w->health;
        // Advances only the effects on the patient, by the full duration at once, so the gain must
        // equal the whole strength, for instance 6 points over 4 s.
        w->AffecterContainer::Update(c.duration);
        EXPECT_NEAR(w->health, before + c.strength, 1e-4f);
    }
}

TEST_F(HealTest, AnElixirGoneBeforeTheHitSpendsTheCooldownAndGivesNothing) {
    Ref<Worker> w = Wounded({3, 1}, 20.0f);
    HoldStaff();
    healer->healTarget = w.Get();
    healer->healElixir = Resource("heal_potion");
    // The elixir runs out after it was chosen but before the cast. The healer still pays the
    // cooldown and loses the target, while the patient receives no effect.
    SetStock("heal_potion", 0);
    healer->CastHeal();
    EXPECT_EQ(healer->cooldown, 5.0f);
    EXPECT_FALSE(healer->healTarget);
    EXPECT_TRUE(w->affects.empty());
}

// The healer still wears the staff in slot 5, but a sword is in the hand, and the cast goes by the
// hand. It stops before changing anything: no cooldown, the target is kept and no elixir is used.
TEST_F(HealTest, WithoutTheStaffInHandNothingHappens) {
    Ref<Worker> w = Wounded({3, 1}, 20.0f);
    healer->weaponIndex = Resource("sword");
    // Set as HoldStaff would set it, so that the weapon is the only difference from a cast that
    // works.
    healer->ranged = 1;
    healer->healTarget = w.Get();
    healer->healElixir = Resource("heal_potion");
    healer->CastHeal();
    EXPECT_EQ(healer->cooldown, 0.0f);
    EXPECT_TRUE(healer->healTarget);
    EXPECT_EQ(Stock("heal_potion"), 2);
}

}  // namespace resttest
