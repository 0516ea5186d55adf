// Crafting at a station: how long the work lasts by the station and the
// dwarf's skill, the skill with its item bonuses, the smithy's sparks, what
// the finished work leaves and the gourmet achievement; and the stations the
// board finds for the craft requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuestEventLog.h"
#include "DwarfWorkFixtures.h"
#include "data/BlockInstance.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "dwarves/Skills.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "quests/QuestsManager.h"
#include "session/Effecter.h"
#include "world/WorldCell.h"
#include "world/nature/BlocksManager.h"

namespace {

// Steps a dwarf's craft by hand, one DoRodadWork call at a time, and checks its state, its timer
// and what it leaves. Station puts the block on the map; Arrived adds a request, an order tied to
// it by id and a dwarf already on its goal. The first call moves that dwarf from Stopped to Rodad
// and sets the timer, and later calls run it down and finish the order. Board, blocks, quests and
// achievements are shared instances, so the loops that build a new dwarf for each case call Reset
// first.
const char* const kRodadSkills =
    "<skills>"
    "<skill name='carpenter' title='Carpenter' properties='carpenter=0.5'/>"
    "<skill name='smith' title='Smith' properties='smith=1'/>"
    "<skill name='mage' title='Mage' properties='mage=0.5'/>"
    "</skills>";

// Skill types and achievements are shared state that outlives a test, so they are emptied both
// before and after each one.
class RodadWorkTest : public dwarftest::DwarfWorkTest {
protected:
    RodadWorkTest() {
        PutFile("data/skills.xml", kRodadSkills);
        SkillTypes().clear();
        OnlineAchievements::ClearState();
        // The three benches differ in efficiency: 2, 0 and -1. The anvil, stove and lab give none,
        // and the lab case expects the plain time for that. The charm is no station; it only lends
        // a skill bonus.
        LoadFixtureBlocks(
            "<block name='bench' file='gfx/bench' through='true' properties='workbench,device,efficiency=2'/>"
            "<block name='flat_bench' file='gfx/bench' through='true' properties='workbench,efficiency=0'/>"
            "<block name='back_bench' file='gfx/bench' through='true' properties='workbench,efficiency=-1'/>"
            "<block name='anvil' file='gfx/anvil' through='true' properties='smithy,device'/>"
            "<block name='stove' file='gfx/stove' through='true' properties='kitchen,device'/>"
            "<block name='lab' file='gfx/lab' through='true' properties='lab,device'/>"
            "<block name='charm' file='gfx/charm' through='true' "
            "properties='affect_block,skill=carpenter,value=10%'/>");
        // Soup, stew and cake are the foods the gourmet test counts, while plank is a product that
        // is not food. Hammer and saw raise the same skill so that two bonuses can stack, and
        // tongs raise another one.
        LoadTables(
            "<resource name='wood'/>"
            "<resource name='plank'/>"
            "<resource name='hammer' properties='skill=carpenter,value=10%'/>"
            "<resource name='saw' properties='skill=carpenter,value=10%'/>"
            "<resource name='tongs' properties='skill=smith,value=10%'/>"
            "<resource name='soup' application='food'/>"
            "<resource name='stew' application='food'/>"
            "<resource name='cake' application='food'/>",
            "<recipe name='plank' produce='plank' ingredients='wood-1' rodad_need='workbench'/>"
            "<recipe name='soup' produce='soup' ingredients='plank-1' rodad_need='kitchen'/>"
            "<recipe name='stew' produce='stew' ingredients='plank-1' rodad_need='kitchen'/>"
            "<recipe name='cake' produce='cake' ingredients='plank-1' rodad_need='kitchen'/>");
        // Row 3 is the floor, so a dwarf at y 2 stands on solid ground and the cell under a
        // station at (2, 2) is (2, 3).
        Map({"..........", "..........", "..........", "##########"});
        // The pointer is not kept here; the tests reach the manager through
        // BlocksManager::Instance().
        new BlocksManager();
        ResetMatchStats();
    }
    ~RodadWorkTest() override {
        SkillTypes().clear();
        OnlineAchievements::ClearState();
    }

    // The station's block at the cell, with its instance.
    void Station(const vec2<int>& at, const char* type) {
        // A station lives in two places, the cell's foreground index and the manager's instance.
        // Both have to be set here and both cleared to take it away.
        world->CellAt(at.x, at.y)->fg = static_cast<int16_t>(TypeIndex(type));
        BlocksManager::Instance()->GetOrCreate(at, TypeIndex(type), true);
    }

    // A request, its craft order at the cell and a dwarf standing there.
    Ref<Worker> Arrived(const vec2<int>& at, int station, const char* product, float seconds, int32_t id = 5) {
        // Request and order share the id, which is how the work finds its time. A test can cut
        // that link by clearing the requests.
        AIManager* board = AIManager::Instance();
        RodadRequest request;
        request.stationProperty = station;
        request.product = Resource(product);
        request.workTime = seconds;
        request.id = id;
        board->rodadRequests.push_back(request);
        Ref<CharTask> order = Order(at, CharTaskKind::Craft, Resource(product));
        order->requestId = id;
        order->stationProperty = station;
        Ref<Worker> dwarf = Dwarf(at);
        dwarf->currentOrder = order;
        order->worker = dwarf.Get();
        dwarf->job = AIAction::Rodad;
        // Job Rodad with state Stopped is a dwarf that has arrived but not begun.
        dwarf->state = AIAction::Stopped;
        // A path of the single cell it stands on puts the dwarf on its goal.
        GivePath(*dwarf, {at});
        return dwarf;
    }

    static void Skill(Worker& dwarf, const char* name, float value) {
        // Skills are keyed by the hash of their name. The name is printed if the record is
        // refused, since a test without its skill would fail later for no clear reason.
        EXPECT_TRUE(dwarf.skills.Add(HashStringBase<32>(name).hash, nullptr, value)) << name;
    }

    // Clears the board and the busy mark at (2, 2), which a case that stops in mid-work leaves
    // set. Blocks, dropped objects and achievements stay, so a test that minds them clears them
    // itself.
    void Reset() {
        AIManager* board = AIManager::Instance();
        board->workers.clear();
        board->orders.clear();
        board->rodadRequests.clear();
        world->ClearCellFlags(2, 2, CELL_OPEN);
    }
};

// The time is workTime / efficiency / (1 + factor * level / 100). For the carpenter at 40 on the
// bench that is 6 / 2 / (1 + 0.5 * 40 / 100) = 3 / 1.2 = 2.5 s. An efficiency of 0 or below is
// replaced by 1, which avoids a division by zero and a negative time.
TEST_F(RodadWorkTest, TheWorkLastsTheRequestTimeOverTheStationAndTheSkill) {
    const struct {
        const char* name;
        const char* station;  // none: the dwarf stands at no station
        const char* skill;
        float level;
        float expected;
    } cases[] = {
        {"no skill: time over efficiency", "bench", nullptr, 0.0f, 3.0f},
        {"factor 0.5 at 40: a fifth faster", "bench", "carpenter", 40.0f, 6.0f / 2.0f / 1.2f},
        {"another craft's skill does not count", "bench", "smith", 40.0f, 3.0f},
        {"efficiency 0 counts as 1", "flat_bench", nullptr, 0.0f, 6.0f},
        {"a negative efficiency counts as 1", "back_bench", nullptr, 0.0f, 6.0f},
        {"the lab works with magic", "lab", "mage", 40.0f, 6.0f / 1.2f},
        {"no station: the plain time, no skill", nullptr, "carpenter", 40.0f, 6.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Takes the last case's station off the map, or the case without a station would still
        // find one.
        world->CellAt(2, 2)->fg = -1;
        BlocksManager::Instance()->RemoveAt({2, 2});
        if (c.station) Station({2, 2}, c.station);
        // The request asks for a workbench in every case, the lab's too, so the mage skill there
        // is picked by the block on the cell and not by the request.
        Ref<Worker> dwarf = Arrived({2, 2}, PROPERTY_WORKBENCH, "plank", 6.0f);
        if (c.skill) Skill(*dwarf, c.skill, c.level);
        // One call only makes the arrival, so the timer still holds the whole duration.
        dwarf->DoRodadWork(dwarftest::kStep);
        EXPECT_EQ(dwarf->state, AIAction::Rodad);
        EXPECT_NEAR(dwarf->workTimer, c.expected, 1e-4f);
        EXPECT_FLOAT_EQ(dwarf->workTotal, dwarf->workTimer);
        EXPECT_TRUE(world->TestCellFlag(2, 2, CELL_OPEN)) << "the cell is busy while the dwarf works";
    }
}

// Two checks come before the work starts: the dwarf must be at the end of its path, and its order
// must still be active. Failing either leaves the cell unmarked.
TEST_F(RodadWorkTest, ArrivalWaitsOffTheGoalAndCancelsAWithdrawnOrder) {
    Station({2, 2}, "bench");
    Ref<Worker> dwarf = Arrived({2, 2}, PROPERTY_WORKBENCH, "plank", 6.0f);
    // The dwarf stands on the first cell, but its goal is now (3, 2).
    GivePath(*dwarf, {{2, 2}, {3, 2}});
    dwarf->DoRodadWork(dwarftest::kStep);
    EXPECT_EQ(dwarf->state, AIAction::Stopped) << "not yet on its goal";
    EXPECT_FALSE(world->TestCellFlag(2, 2, CELL_OPEN));

    GivePath(*dwarf, {{2, 2}});
    dwarf->currentOrder->active = 0;
    dwarf->DoRodadWork(dwarftest::kStep);
    EXPECT_FALSE(dwarf->currentOrder);
    EXPECT_NE(dwarf->state, AIAction::Rodad);
    EXPECT_FALSE(world->TestCellFlag(2, 2, CELL_OPEN));
}

// Each bonus is taken from the total so far: 50, then 55, then 60.5, then 66.55 with the charm.
// Adding up percents of the bare skill would give 60 and 65 instead.
TEST_F(RodadWorkTest, ItemBonusesArePercentsOfTheRunningTotal) {
    Ref<Worker> dwarf = Dwarf({2, 2});
    Skill(*dwarf, "carpenter", 50.0f);
    const struct {
        const char* name;
        const char* item;    // slot 6
        const char* weapon;  // slot 5
        bool charm;
        float expected;
    } cases[] = {
        {"bare", nullptr, nullptr, false, 50.0f},
        {"one item", "hammer", nullptr, false, 55.0f},
        {"two items: 5, then 10 % of 55", "hammer", "saw", false, 60.5f},
        {"an item of another skill", "tongs", nullptr, false, 50.0f},
        {"an affect block after the items", "hammer", "saw", true, 66.55f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlocksManager::Instance()->RemoveAt({5, 2});
        // The same dwarf serves all cases, so both slots are written every time, with -1 for an
        // empty one.
        dwarf->equipment[6] = c.item ? Resource(c.item) : -1;
        dwarf->equipment[5] = c.weapon ? Resource(c.weapon) : -1;
        // The charm stands three cells from the dwarf and still counts.
        if (c.charm) Station({5, 2}, "charm");
        EXPECT_NEAR(dwarf->GetEffectiveSkill(PROPERTY_CARPENTER), c.expected, 1e-3f);
    }
    EXPECT_EQ(dwarf->GetEffectiveSkill(PROPERTY_COOK), 0.0f) << "no skill record, no bonus";
}

TEST_F(RodadWorkTest, TheSmithySparksAgainWhenTheyBurnOutAndAKitchenHasNone) {
    PutEffect("work_eff");
    Effecter* effects = Effecter::Instance();
    Station({2, 2}, "anvil");
    Ref<Worker> smith = Arrived({2, 2}, PROPERTY_SMITHY, "plank", 6.0f);
    smith->DoRodadWork(dwarftest::kStep);
    const int first = smith->workEffect;
    ASSERT_GE(first, 0);
    smith->DoRodadWork(dwarftest::kStep);
    EXPECT_EQ(smith->workEffect, first) << "kept while it burns";
    // Ends the effect behind the dwarf's back. The next call has to notice that its handle is no
    // longer active and start another.
    effects->Stop(first, 0, 0.0f);
    smith->DoRodadWork(dwarftest::kStep);
    EXPECT_GE(smith->workEffect, 0) << "the sparks start again";
    EXPECT_TRUE(effects->IsActive(smith->workEffect));
    // With no time left, the next call takes the finishing path.
    smith->workTimer = 0.0f;
    smith->DoRodadWork(dwarftest::kStep);
    EXPECT_EQ(smith->workEffect, -1) << "the end stops them";

    Reset();
    Station({4, 2}, "stove");
    Ref<Worker> cook = Arrived({4, 2}, PROPERTY_KITCHEN, "soup", 6.0f);
    // One arrival and two steps of a six-second job, so the cook is still at work when its effect
    // is checked.
    for (int i = 0; i < 3; ++i) cook->DoRodadWork(dwarftest::kStep);
    EXPECT_EQ(cook->state, AIAction::Rodad);
    EXPECT_EQ(cook->workEffect, -1);
}

TEST_F(RodadWorkTest, TheFinishedWorkLeavesTheProductAndTrainsTheStationsSkill) {
    const struct {
        const char* name;
        const char* station;
        int property;
        const char* skill;
        bool trained;
    } cases[] = {
        {"a workbench trains the carpenter", "bench", PROPERTY_WORKBENCH, "carpenter", true},
        {"a lab grants nothing", "lab", PROPERTY_LAB, "mage", false},
    };
    // A match level: its totals count.
    Game* match = new Game();
    // The total checked below counts in a match only.
    match->multiplayer = 1;
    CurrentWorld = world.Get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ResetMatchStats();
        // Reset leaves dropped objects lying, and the product of the first case would spoil the
        // count of one.
        world->dynamicObjects.clear();
        Station({2, 2}, c.station);
        Ref<Worker> dwarf = Arrived({2, 2}, c.property, "plank", 0.05f);
        Skill(*dwarf, c.skill, 10.0f);
        Ref<QuestInstance> quest(QuestsManager::Instance()->CreateQuest("watch"));
        QuestsManager::Instance()->ActivateQuest(quest.Get());
        Ref<QuestEventLog> events(new QuestEventLog);
        // Hung on the active quest as a requirement, the log receives the events in the order they
        // are sent.
        quest->requirements.push_back(events);
        const float before = dwarf->skills.entries.back().value;
        Ref<CharTask> order = dwarf->currentOrder;
        // Counts the calls. The loop gives up after ten, and frames is then 11, so work that never
        // ends fails the check below instead of hanging the test.
        int frames = 0;
        while (dwarf->job == AIAction::Rodad && frames++ < 10) dwarf->DoRodadWork(dwarftest::kStep);
        EXPECT_LE(frames, 4) << "arrival, then at most 0.05 s of work";
        EXPECT_EQ(dwarf->state, AIAction::None);
        ASSERT_EQ(world->dynamicObjects.size(), 1u);
        EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("plank"));
        EXPECT_EQ(world->DynamicObjectCell(*world->dynamicObjects[0]), vec2<int>(2, 2));
        EXPECT_TRUE(AIManager::Instance()->rodadRequests.empty());
        EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
        EXPECT_FALSE(dwarf->currentOrder);
        EXPECT_FALSE(world->TestCellFlag(2, 2, CELL_OPEN));
        // The dwarf is set to drop through the cell right under the station.
        EXPECT_TRUE(dwarf->dropThrough);
        EXPECT_EQ(dwarf->dropThroughCell, vec2<int>(2, 3));
        // Compares two booleans, so the lab case fails if the skill rises at all.
        EXPECT_EQ(dwarf->skills.entries.back().value > before, c.trained);
        // One craft adds one. The second case expects 1 again because the totals are reset at the
        // top of the loop.
        EXPECT_FLOAT_EQ(MatchTotals.own[3], 1.0f);
        // The station put to use, then the recipe's craft.
        const std::vector<std::pair<int, int>> expected{{11, c.property}, {QUEST_EVENT_RODAD, Resource("plank")}};
        EXPECT_EQ(events->events, expected);
        // Drops the watching quest along with its manager, so the next case starts with its own
        // alone.
        QuestsManager::ClearInstance();
    }
}

// Losing the request or its product must not leave the dwarf stuck. Without a request the time is
// 0 and the second call ends the job with nothing made; with a request of unknown product nothing
// drops, but request and training are settled as usual.
TEST_F(RodadWorkTest, AMissingRequestOrProductStillEndsTheOrder) {
    Station({2, 2}, "bench");
    Ref<Worker> dwarf = Arrived({2, 2}, PROPERTY_WORKBENCH, "plank", 6.0f);
    AIManager::Instance()->rodadRequests.clear();
    dwarf->DoRodadWork(dwarftest::kStep);
    EXPECT_FLOAT_EQ(dwarf->workTimer, 0.0f);
    dwarf->DoRodadWork(dwarftest::kStep);
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_TRUE(world->dynamicObjects.empty());
    EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);

    Reset();
    Ref<Worker> other = Arrived({2, 2}, PROPERTY_WORKBENCH, "plank", 0.0f, 9);
    Skill(*other, "carpenter", 10.0f);
    // An index far past the eight resources loaded by the fixture, so there is no object to make.
    AIManager::Instance()->rodadRequests[0].product = 999;
    other->DoRodadWork(dwarftest::kStep);
    other->DoRodadWork(dwarftest::kStep);
    EXPECT_TRUE(world->dynamicObjects.empty());
    EXPECT_TRUE(AIManager::Instance()->rodadRequests.empty()) << "the request goes all the same";
    EXPECT_GT(other->skills.entries.back().value, 10.0f) << "and the skill is trained";
}

// The achievement needs every allowed food recipe to have been crafted at least once. With soup
// and stew at 1 and cake at 0, it unlocks only because cake is not allowed.
TEST_F(RodadWorkTest, TheLastAllowedFoodCraftedUnlocksTheGourmet) {
    const struct {
        const char* name;
        int stewCount;
        int cakeCount;
        bool cakeAllowed;
        bool unlocked;
    } cases[] = {
        {"a food never crafted", 0, 1, true, false},
        {"every food crafted", 1, 1, true, true},
        {"a food not allowed does not count", 1, 0, false, true},
    };
    Station({2, 2}, "stove");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Reset does not touch achievements, and an unlock from one case would show in the next.
        OnlineAchievements::ClearState();
        // The crafting panel counts an order when it is placed.
        RecipeNamed("soup").rodadCount = 1;
        RecipeNamed("stew").rodadCount = c.stewCount;
        RecipeNamed("cake").rodadCount = c.cakeCount;
        RecipeNamed("cake").allowed = c.cakeAllowed;
        Ref<Worker> dwarf = Arrived({2, 2}, PROPERTY_KITCHEN, "soup", 0.0f);
        dwarf->DoRodadWork(dwarftest::kStep);
        // The work time is 0, so the first call arrives and the second finishes.
        dwarf->DoRodadWork(dwarftest::kStep);
        EXPECT_EQ(dwarf->job, AIAction::None);
        EXPECT_EQ(OnlineAchievements::unlocked[36] == 1, c.unlocked);
    }
}

// Of the four stations only (1, 2) qualifies: (4, 2) is a smithy, (6, 2) is unrevealed and (8, 2)
// is marked finished.
TEST_F(RodadWorkTest, TheBoardFindsRevealedStandingStationsForItsRequests) {
    Station({1, 2}, "bench");
    Station({4, 2}, "anvil");
    Station({6, 2}, "bench");
    Station({8, 2}, "bench");
    world->SetCellFlags(6, 2, CELL_UNREVEALED);
    BlocksManager::Instance()->GetAt({8, 2})->finished = true;
    // The list starts with a cell that must be gone afterwards, which shows that the call empties
    // it before filling it.
    std::vector<vec2<int>> cells{{9, 9}};
    AIManager::Instance()->CellsOfObjectsWithProperty(PROPERTY_WORKBENCH, cells);
    EXPECT_EQ(cells, (std::vector<vec2<int>>{{1, 2}}));

    // The assignment pass turns a request into an order at the bench.
    Dwarf({3, 2});
    AIManager::Instance()->AddRodadRequests(Resource("plank"), 1);
    ASSERT_EQ(AIManager::Instance()->rodadRequests.size(), 1u);
    std::vector<Pair> list;
    // The order is made as a side effect of building the candidates; the list itself is not looked
    // at.
    AIManager::Instance()->BuildCandidates(list);
    CharTask* order = AIManager::Instance()->FindTaskAt({1, 2}, CharTaskKind::Craft);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->requestId, AIManager::Instance()->rodadRequests[0].id);
}

}  // namespace
