// Professions and a dwarf's order memory: which skill an order needs, who
// gets fishing and station crafts while a dwarf of the trade is about, the
// hits remembered per order place, the orders set aside for a while, and
// the pond another dwarf already fishes.
#include <gtest/gtest.h>

#include "DwarfWorkFixtures.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Skills.h"
#include "session/Game.h"
#include "world/water/WaterPond.h"

namespace {

// Puts the order board and dwarves into hand-made situations on small ASCII maps and checks the
// answers they give, mostly by direct calls and in one test through a whole board update. The
// fixture supplies tree blocks, two skill types with one trade bit each, and the shared board. The
// first half asks which trade an order needs and whether a given dwarf may take it; the second
// half asks a dwarf what it remembers about a place. The board, Config and GameClock are shared by
// all of them, so tests set the clock or limits before the call that reads them.
class ProfessionMemoryTest : public dwarftest::DwarfWorkTest {
protected:
    ProfessionMemoryTest() {
        // The nested knot is looked up later as "trunk_knot". It has no properties of its own, so
        // an order for it needs a logger only because of the tree it is declared in.
        LoadFixtureBlocks(
            "<block name='trunk' properties='tree'><childs><block name='knot'/></childs></block>"
            "<block name='oak_leaf' properties='tree'/>");
        fisherSkill.properties.bits.Set(PROPERTY_FISHER);
        carpenterSkill.properties.bits.Set(PROPERTY_CARPENTER);
        board = AIManager::Instance();
        GameClock = 100.0f;
    }
    // This body runs before the base fixture is torn down. It cuts the links between orders and
    // dwarves in both directions: the worker an order points to, the board's candidate pairs, and
    // the orders each dwarf holds or has pending. It reaches only dwarves still on the board's
    // roster. GameClock is global, so it goes back to 0 for whatever runs next.
    ~ProfessionMemoryTest() override {
        for (const Ref<CharTask>& order : board->orders) order->worker = nullptr;
        board->candidates.clear();
        for (const Ref<Worker>& w : board->workers) {
            w->pendingOrder.Reset();
            w->currentOrder.Reset();
        }
        GameClock = 0.0f;
    }
    // The entry stores the address of the skill type, not a copy, so the type must stay alive for
    // as long as the dwarf's skills are looked at.
    static void Teach(Worker& w, const SkillType& type) { w.skills.entries.push_back(SkillEntry{&type, 20.0f, 0.0f}); }

    SkillType fisherSkill;
    SkillType carpenterSkill;
    AIManager* board = nullptr;
};

// The orders here are built on the spot and only passed to SkillForOrder. For a dig the block type
// decides between miner and logger, for a craft the station property decides, and 0 means that no
// trade is asked for, as with a workshop craft, building or shearing.
TEST_F(ProfessionMemoryTest, EachOrderNeedsTheSkillOfItsTrade) {
    Map({"..", "##"});
    struct Case {
        const char* what;
        int kind;
        const char* block;
        int station;
        int skill;
    };
    const Case cases[] = {
        {"dig in stone", CharTaskKind::Dig, "stone", 0, PROPERTY_MINER},
        {"dig without a block", CharTaskKind::Dig, "", 0, PROPERTY_MINER},
        {"a tree", CharTaskKind::Dig, "trunk", 0, PROPERTY_LOGGER},
        {"a block declared inside a tree", CharTaskKind::Dig, "trunk_knot", 0, PROPERTY_LOGGER},
        {"fishing", CharTaskKind::Fishing, "", 0, PROPERTY_FISHER},
        {"craft at a kitchen", CharTaskKind::Craft, "", PROPERTY_KITCHEN, PROPERTY_COOK},
        {"craft at a lab", CharTaskKind::Craft, "", PROPERTY_LAB, PROPERTY_MAGE},
        {"craft at a smithy", CharTaskKind::Craft, "", PROPERTY_SMITHY, PROPERTY_SMITH},
        {"craft at a workbench", CharTaskKind::Craft, "", PROPERTY_WORKBENCH, PROPERTY_CARPENTER},
        {"craft at a millstone", CharTaskKind::Craft, "", PROPERTY_MILLSTONE, PROPERTY_MILLER},
        {"craft at a workshop", CharTaskKind::Craft, "", PROPERTY_WORKSHOP, 0},
        {"build", CharTaskKind::Build, "", 0, 0},
        {"shear", CharTaskKind::Shear, "", 0, 0},
    };
    for (const Case& c : cases) {
        // An empty block name becomes type index -1, and a dig without a block type still has to
        // ask for a miner.
        CharTask order(0, 0, c.kind, -1, std::string(c.block).empty() ? -1 : TypeIndex(c.block), nullptr);
        order.stationProperty = c.station;
        EXPECT_EQ(board->SkillForOrder(&order), c.skill) << c.what;
    }
    EXPECT_EQ(board->SkillForOrder(nullptr), 0);
}

// CheckSkillRule both answers and acts: when it refuses the plain dwarf, it also leaves the order
// pending on the fisher. Each row changes only the fisher's situation and then checks the answer
// and that side effect.
TEST_F(ProfessionMemoryTest, FishingWaitsForTheAwakeFisherAndGoesToAnybodyWhileNoFisherIsFree) {
    Map({"......", "######"});
    Ref<Worker> plain = Dwarf(vec2<int>(0, 0), 71);
    Ref<Worker> fisher = Dwarf(vec2<int>(5, 0), 72);
    Teach(*fisher, fisherSkill);
    Ref<CharTask> fishing = Order(vec2<int>(2, 1), CharTaskKind::Fishing);
    // These two are only things for the fisher to hold or have pending; the rule is asked about
    // the first fishing order alone.
    Ref<CharTask> otherFishing(new CharTask(4, 1, CharTaskKind::Fishing));
    Ref<CharTask> dig(new CharTask(3, 1, CharTaskKind::Dig, -1, TypeIndex("stone"), nullptr));

    struct Case {
        const char* what;
        int state;
        int job;
        Ref<CharTask> current;
        Ref<CharTask> pending;
        bool dead;
        bool plainMayTake;
    };
    // The order is kept for a fisher who is awake and has no other fishing order. Digging does not
    // count as being taken, so in that row the plain dwarf is still refused, while another fishing
    // order, held or merely pending, lets it through.
    const Case cases[] = {
        {"the fisher is idle", AIAction::None, AIAction::None, {}, {}, false, false},
        {"the fisher sleeps", AIAction::Sleep, AIAction::None, {}, {}, false, true},
        {"the fisher goes to bed", AIAction::Walk, AIAction::GoSleep, {}, {}, false, true},
        {"the fisher fishes elsewhere", AIAction::Walk, AIAction::Fishing, otherFishing, {}, false, true},
        {"the fisher digs", AIAction::Walk, AIAction::Dig, dig, {}, false, false},
        {"the fisher has this order pending", AIAction::None, AIAction::None, {}, fishing, false, false},
        {"the fisher has another order pending", AIAction::None, AIAction::None, {}, otherFishing, false, true},
        // A fallen fisher would keep the pond from everybody for good.
        {"the fisher is dead", AIAction::Dead, AIAction::None, {}, {}, true, true},
    };
    for (const Case& c : cases) {
        // One fisher serves all rows, so every field is written again; the check in the row before
        // may have changed its pending order.
        fisher->state = c.state;
        fisher->job = c.job;
        fisher->dead = c.dead ? 1 : 0;
        fisher->currentOrder = c.current;
        fisher->pendingOrder = c.pending;
        EXPECT_EQ(board->CheckSkillRule(plain.Get(), fishing.Get()), c.plainMayTake) << c.what;
        if (!c.plainMayTake) {
            EXPECT_EQ(fisher->pendingOrder.Get(), fishing.Get()) << c.what << ": the order waits for the fisher";
        } else {
            // When the plain dwarf may take the order, the fisher's pending order must stay
            // exactly as the row set it.
            EXPECT_EQ(fisher->pendingOrder.Get(), c.pending.Get()) << c.what;
        }
        // The fisher itself may always take it.
        fisher->pendingOrder = c.pending;
        EXPECT_TRUE(board->CheckSkillRule(fisher.Get(), fishing.Get())) << c.what;
    }
    // The last row leaves the fisher dead, so the flag is cleared before teardown.
    fisher->dead = 0;
}

// The expert is awake, idle and knows both trades, which is the situation that would hold fishing
// back from a plain dwarf. For digging and felling the plain dwarf passes and nothing is left
// pending on the expert.
TEST_F(ProfessionMemoryTest, DiggingAndFellingIgnoreProfessions) {
    // The symbol must be in the legend before Map reads the rows that use it.
    legend['T'] = worldtest::MapSymbol{"trunk", "", 0, 0};
    Map({"......", "##T###"});
    Ref<Worker> plain = Dwarf(vec2<int>(0, 0), 71);
    Ref<Worker> expert = Dwarf(vec2<int>(5, 0), 72);
    SkillType miner;
    SkillType logger;
    miner.properties.bits.Set(PROPERTY_MINER);
    logger.properties.bits.Set(PROPERTY_LOGGER);
    Teach(*expert, miner);
    Teach(*expert, logger);
    for (const char* block : {"stone", "trunk"}) {
        // The order names its block type itself, so the same cell, a trunk on the map, serves for
        // both rounds.
        Ref<CharTask> dig = Order(vec2<int>(2, 1), CharTaskKind::Dig, -1, TypeIndex(block));
        EXPECT_TRUE(board->CheckSkillRule(plain.Get(), dig.Get())) << block;
        EXPECT_FALSE(expert->pendingOrder) << block;
    }
    // A missing dwarf or a missing order passes the rule instead of being refused.
    EXPECT_TRUE(board->CheckSkillRule(nullptr, board->orders[0].Get()));
    EXPECT_TRUE(board->CheckSkillRule(plain.Get(), nullptr));
}

// Requests are counted per station property, not in total. Three requests with one for the
// workbench stay below the limit of 2, so anybody may craft; two for the workbench reach it and
// the order waits for the carpenter.
TEST_F(ProfessionMemoryTest, ACraftWaitsForTheCarpenterOnlyOnceEnoughRequestsAreQueued) {
    Map({"......", "######"});
    Config::Instance()->skilltaskmincount = 2;
    Ref<Worker> plain = Dwarf(vec2<int>(0, 0), 71);
    Ref<Worker> carpenter = Dwarf(vec2<int>(5, 0), 72);
    Teach(*carpenter, carpenterSkill);
    Ref<CharTask> craft = Order(vec2<int>(2, 0), CharTaskKind::Craft, 0);
    craft->stationProperty = PROPERTY_WORKBENCH;
    const RodadRequest bench{PROPERTY_WORKBENCH, 0, 5.0f, 1};
    const RodadRequest kitchen{PROPERTY_KITCHEN, 0, 5.0f, 2};
    struct Case {
        const char* what;
        std::vector<RodadRequest> requests;
        bool plainMayTake;
    };
    const Case cases[] = {
        {"one request for the bench", {bench, kitchen, kitchen}, true},
        {"two requests for the bench", {bench, bench}, false},
    };
    for (const Case& c : cases) {
        // A refusal can leave the order pending on the specialist, so each row starts without one.
        carpenter->pendingOrder.Reset();
        board->rodadRequests = c.requests;
        EXPECT_EQ(board->CheckSkillRule(plain.Get(), craft.Get()), c.plainMayTake) << c.what;
    }

    // The holder crafts at the station: nobody else gets the order, not even
    // another carpenter.
    Ref<Worker> second = Dwarf(vec2<int>(4, 0), 73);
    Teach(*second, carpenterSkill);
    // One request is below the limit of 2, so the refusals that follow come from the holder
    // working at the station and not from the count.
    board->rodadRequests = {bench};
    carpenter->pendingOrder.Reset();
    craft->worker = carpenter.Get();
    carpenter->state = AIAction::Rodad;
    EXPECT_FALSE(board->CheckSkillRule(plain.Get(), craft.Get()));
    EXPECT_FALSE(board->CheckSkillRule(second.Get(), craft.Get()));
    // With the same holder merely walking, the other carpenter passes: the Rodad state blocks the
    // order, not the fact that somebody holds it.
    carpenter->state = AIAction::Walk;
    EXPECT_TRUE(board->CheckSkillRule(second.Get(), craft.Get()));
}

// The plain dwarf stands one cell from the order and the fisher six, so a choice by distance alone
// would pick the plain one in both rounds.
TEST_F(ProfessionMemoryTest, TheBoardsPassHandsFishingToTheFartherFisherAndToTheNearDwarfWhileTheFisherSleeps) {
    Map({"........", "########"});
    for (const bool asleep : {false, true}) {
        SCOPED_TRACE(asleep ? "fisher asleep" : "fisher awake");
        // Both rounds use the same board, so the dwarves, orders and pairs of the first must be
        // gone before the second is set up.
        board->workers.clear();
        board->orders.clear();
        board->candidates.clear();
        Ref<Worker> plain = Dwarf(vec2<int>(2, 0), 71);
        Ref<Worker> fisher = Dwarf(vec2<int>(7, 0), 72);
        Teach(*fisher, fisherSkill);
        if (asleep) fisher->state = AIAction::Sleep;
        Ref<CharTask> fishing = Order(vec2<int>(1, 0), CharTaskKind::Fishing);
        // A timer at zero makes the handing-out pass due in this very update.
        board->assignTimer = 0.0f;
        board->checkTimer = 10.0f;  // this frame's pass only, not the order check
        board->Update(dwarftest::kStep);
        // What the pass handed out this frame (the dwarves' own steps that
        // follow may give the order up again: this map holds no pond).
        std::vector<Worker*> handedFishing;
        // handedOut holds indexes into candidates, so the two lists must be read together, before
        // either is cleared.
        for (int32_t r : board->handedOut) {
            const Pair& pair = board->candidates[static_cast<size_t>(r)];
            if (pair.order.Get() == fishing.Get()) handedFishing.push_back(pair.worker);
        }
        EXPECT_EQ(handedFishing, std::vector<Worker*>{asleep ? plain.Get() : fisher.Get()});
        // The near dwarf was kept from it only while the fisher was awake.
        bool plainCandidate = false;
        for (const Pair& pair : board->candidates) plainCandidate = plainCandidate || pair.worker == plain.Get();
        // While the fisher is awake the plain dwarf does not even appear among the candidates: the
        // rule keeps the pair out instead of letting it lose the comparison.
        EXPECT_EQ(plainCandidate, asleep);
        EXPECT_EQ(fisher->pendingOrder.Get() == fishing.Get(), !asleep);
        // The next round clears the roster, and the fixture's destructor would then no longer
        // reach these two dwarves, so their links to the order are cut here.
        fishing->worker = nullptr;
        for (Worker* w : {plain.Get(), fisher.Get()}) {
            w->currentOrder.Reset();
            w->pendingOrder.Reset();
            w->taken.Reset();
        }
    }
}

// A place is a cell plus a layer. The kind of order does not matter: three hits on the dig also
// count for a build order at the same cell and layer, and none count for a dig one layer away.
TEST_F(ProfessionMemoryTest, HitsCountPerOrderPlaceWhileTheyAreRecent) {
    Map({"...", "###"});
    Config::Instance()->fearlistvalidtime = 15.0f;
    Ref<Worker> dwarf = Dwarf(vec2<int>(0, 0));
    Ref<CharTask> front(new CharTask(1, 1, CharTaskKind::Dig));
    front->layer = 1;
    Ref<CharTask> sameFront(new CharTask(1, 1, CharTaskKind::Build));
    sameFront->layer = 1;
    Ref<CharTask> back(new CharTask(1, 1, CharTaskKind::Dig));
    back->layer = 0;
    // Three hits five seconds apart, so that with a validity of 15 s they expire one at a time.
    for (float at : {100.0f, 105.0f, 110.0f}) {
        GameClock = at;
        dwarf->AddFearEntry(front.Get(), nullptr);
    }
    dwarf->AddFearEntry(nullptr, nullptr);  // nothing to remember
    EXPECT_EQ(dwarf->CountFearEntries(front.Get()), 3);
    EXPECT_EQ(dwarf->CountFearEntries(sameFront.Get()), 3);
    EXPECT_EQ(dwarf->CountFearEntries(back.Get()), 0);
    EXPECT_EQ(dwarf->CountFearEntries(nullptr), 0);

    // 15 s after the first hit it still counts; just past that it goes.
    GameClock = 115.0f;
    // The first hit is exactly 115 - 100 = 15 s old here, and the limit itself is still valid.
    EXPECT_EQ(dwarf->CountFearEntries(front.Get()), 3);
    GameClock = 115.5f;
    // Now the first hit is 15.5 s old and the second 10.5 s. Counting for any place also drops
    // expired entries, so asking about the other layer, with its answer of 0, shrinks the list
    // from three to two.
    EXPECT_EQ(dwarf->CountFearEntries(back.Get()), 0);
    EXPECT_EQ(dwarf->fearEntries.size(), 2u) << "the old entry went in a count for another order";
    EXPECT_EQ(dwarf->CountFearEntries(front.Get()), 2);
}

// Each row excludes a place at clock 100 and checks it at the exact end and a quarter second
// later: 120 and 120.25 for the default of 20 s, 104 and 104.25 for four seconds. Zero or negative
// seconds select the configured default.
TEST_F(ProfessionMemoryTest, AnExcludedPlaceIsRefusedUntilItsTimeIsUp) {
    Map({"...", "###"});
    Config::Instance()->fearexcludetasktime = 20.0f;
    Ref<Worker> dwarf = Dwarf(vec2<int>(0, 0));
    struct Case {
        const char* what;
        float seconds;
        float lasts;
    };
    const Case cases[] = {
        {"default for 0", 0.0f, 20.0f}, {"default for a negative time", -3.0f, 20.0f}, {"four seconds", 4.0f, 4.0f}};
    for (const Case& c : cases) {
        dwarf->excludedOrders.clear();
        GameClock = 100.0f;
        Ref<CharTask> order(new CharTask(2, 1, CharTaskKind::Dig));
        order->layer = 1;
        // Same cell and layer but another kind of order, which has to be refused as well.
        CharTask samePlace(2, 1, CharTaskKind::Collect);
        samePlace.layer = 1;
        // Its layer is left as a new order has it, which must differ from the 1 used above.
        CharTask otherLayer(2, 1, CharTaskKind::Dig);
        dwarf->ExcludeOrder(order.Get(), c.seconds);
        EXPECT_TRUE(dwarf->IsOrderExcluded(order.Get())) << c.what;
        EXPECT_TRUE(dwarf->IsOrderExcluded(&samePlace)) << c.what;
        EXPECT_FALSE(dwarf->IsOrderExcluded(&otherLayer)) << c.what;
        GameClock = 100.0f + c.lasts;
        EXPECT_TRUE(dwarf->IsOrderExcluded(order.Get())) << c.what << " at the end";
        GameClock = 100.0f + c.lasts + 0.25f;
        EXPECT_FALSE(dwarf->IsOrderExcluded(order.Get())) << c.what << " after the end";
        // Nothing else removes the record here: the check that finds it expired also erases it.
        EXPECT_TRUE(dwarf->excludedOrders.empty()) << c.what;
    }
    EXPECT_FALSE(dwarf->IsOrderExcluded(nullptr));
    // A second exclusion of the same place is a second record.
    GameClock = 100.0f;
    Ref<CharTask> order(new CharTask(2, 1, CharTaskKind::Dig));
    dwarf->ExcludeOrder(order.Get(), 1.0f);
    dwarf->ExcludeOrder(order.Get(), 8.0f);
    EXPECT_EQ(dwarf->excludedOrders.size(), 2u);
    GameClock = 105.0f;
    // The records end at 101 and 108. At 105 the first has run out and is dropped, and the second
    // must still be found, so an expired record may not end the search.
    EXPECT_TRUE(dwarf->IsOrderExcluded(order.Get()));
    EXPECT_EQ(dwarf->excludedOrders.size(), 1u);
}

// IsPondFree takes no arguments and finds the angler by itself. The answer is no only when a
// fishing order's cell lies in the pond that a dwarf is fishing; a cell beside the pond, or a dig
// order inside it, is not affected.
TEST_F(ProfessionMemoryTest, APondAnotherDwarfFishesIsNotFree) {
    Map({"......", "#~~~##", "######"});
    Ref<Worker> angler = Dwarf(vec2<int>(0, 1));
    // The pond is filled in by hand, so the bounds have to agree with the cells: x from 1 to 3 on
    // row 1, where the map shows water.
    Ref<BlockWaterPond> pond(new BlockWaterPond(nullptr));
    pond->cells = {{1, 1}, {2, 1}, {3, 1}};
    pond->minX = 1;
    pond->maxX = 3;
    pond->minY = pond->maxY = 1;
    CharTask inPond(2, 1, CharTaskKind::Fishing);
    CharTask besidePond(4, 1, CharTaskKind::Fishing);
    CharTask dig(2, 1, CharTaskKind::Dig);
    struct Case {
        const char* what;
        int job;
        int state;
        bool hasPond;
        bool free;
    };
    // Either the fishing job or the waiting state is enough to occupy the pond, but a pond
    // reference alone is not: a dwarf that still has one while digging leaves the pond free.
    const Case cases[] = {
        {"fishing job", AIAction::Fishing, AIAction::Walk, true, false},
        {"waiting for a bite", AIAction::None, AIAction::FishingWait, true, false},
        {"fishing without a pond", AIAction::Fishing, AIAction::Walk, false, true},
        {"doing something else", AIAction::Dig, AIAction::Walk, true, true},
    };
    for (const Case& c : cases) {
        angler->job = c.job;
        angler->state = c.state;
        angler->pond = c.hasPond ? pond : Ref<BlockWaterPond>();
        EXPECT_EQ(inPond.IsPondFree(), c.free) << c.what;
        EXPECT_TRUE(besidePond.IsPondFree()) << c.what;
        EXPECT_TRUE(dig.IsPondFree()) << c.what;
    }
    angler->pond.Reset();
}

}  // namespace
