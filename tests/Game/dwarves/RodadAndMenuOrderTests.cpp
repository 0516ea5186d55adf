// Craft requests and the context menu's orders on the task board: requests
// per ordered item, the refund when the last station of a kind is destroyed,
// replace and fishing orders, and the creature marks.
#include <gtest/gtest.h>

#include <set>

#include "EnemyStub.h"
#include "PlacedWorker.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "session/Messager.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace {

// Small maps and hand-set stock feed the task board, and the results are read back from its
// request table, its order list, the stock and the creatures' marks. The constructor loads
// resources, recipes and blocks before a test draws its map; the board is a shared singleton, so
// the destructor clears it for the next test. A craft request waits in rodadRequests and a craft
// order points to it through requestId. Destroying a station touches both lists, but by different
// rules: orders go by cell, requests by the kind of station that is lost. Creature orders reuse
// requestId for the creature's id.
class RodadMenuTest : public worldtest::WorldTest {
protected:
    // The recipes are picked for their arithmetic. Each ingredient entry counts as one unit,
    // whatever its suffix: board takes 4 wood and yields 2, cup takes 2 wood and 1 stone. The
    // recipe for loose names no station and raw has no recipe, so both serve as products the board
    // must refuse.
    RodadMenuTest() {
        LoadTables(
            "<resource name='wood' application='block'/><resource name='stone' application='block'/>"
            "<resource name='board' application='block'/><resource name='cup'/><resource name='stew'/>"
            "<resource name='loose'/><resource name='raw'/><resource name='glass_pane' application='block' "
            "build='glass_block'/>",
            "<recipe name='board' produce='board=2' ingredients='wood-1,wood-2,wood-3,wood-4' rodad_need='workbench'/>"
            "<recipe name='cup' produce='cup' ingredients='wood-1,wood-2,stone-3' rodad_need='workbench'/>"
            "<recipe name='stew' produce='stew' ingredients='stone-1' rodad_need='kitchen'/>"
            "<recipe name='loose' produce='loose' ingredients='wood-1'/>");
        // Bench and stove carry device beside their station property, while crate has the station
        // property alone; the cancelling tests depend on that difference. Tile and panel may be
        // replaced themselves, whereas glass_block has crash_back, which lets its material replace
        // a back wall that lacks can_replace.
        LoadFixtureBlocks(
            "<block name='bench' draw_layer='front' through='true' properties='device,workbench'/>"
            "<block name='stove' draw_layer='front' through='true' properties='device,kitchen'/>"
            "<block name='crate' draw_layer='front' through='true' properties='workbench'/>"
            "<block name='tile' properties='can_replace'/>"
            "<block name='panel' draw_layer='back' properties='can_replace'/>"
            "<block name='glass_block' resource='glass_pane' properties='crash_back'/>");
        new Water();
        world->InitSpecialBlocks();
        board = AIManager::Instance();
        legend['W'] = worldtest::MapSymbol{"bench", "", 0, 0};
        legend['K'] = worldtest::MapSymbol{"stove", "", 0, 0};
        legend['C'] = worldtest::MapSymbol{"crate", "", 0, 0};
        // The first name is the front block and the second the back one: t is a tile with the
        // ordinary back wall behind it, p a back panel with nothing in front.
        legend['t'] = worldtest::MapSymbol{"tile", "back", 0, 0};
        legend['p'] = worldtest::MapSymbol{"", "panel", 0, 0};
    }
    // The test's own references are gone by now, so the workers list may hold the last one to a
    // dwarf. The orders drop their worker pointers first, so that none is left pointing at a dwarf
    // that clearing the list has destroyed.
    ~RodadMenuTest() override {
        for (const Ref<CharTask>& order : board->orders) order->worker = nullptr;
        board->workers.clear();
        AIManager::ClearInstance();
        Messager::ClearInstance();
    }

    int Stock(const char* name) const { return world->GetResourceAmount(Resource(name)); }
    // Writes the stock figure directly. The name must belong to a loaded resource, because its
    // index is used without a check.
    void SetStock(const char* name, int amount) {
        world->resources[static_cast<size_t>(Resource(name))].stock = amount;
    }
    // The live block of a workbench standing on the cell, as building one
    // leaves it.
    void PlaceBench(const vec2<int>& cell) {
        // Created on the first bench and shared by later ones, so two benches end up in the same
        // manager.
        if (!BlocksManager::PeekInstance()) new BlocksManager();
        BlocksManager::Instance()->GetOrCreate(cell, TypeIndex("bench"), true);
    }
    // Product and station stay board and workbench even when the order is put on a stove; the
    // tests find it again by cell and kind. The returned reference keeps the order alive after the
    // board drops it, so pointers can still be compared.
    Ref<CharTask> CraftOrderAt(const vec2<int>& cell, int requestId) {
        Ref<CharTask> order(new CharTask(cell.x, cell.y, CharTaskKind::Craft, Resource("board"), -1, nullptr));
        order->requestId = requestId;
        order->stationProperty = PROPERTY_WORKBENCH;
        board->AddTask(order);
        return order;
    }

    AIManager* board = nullptr;
};

TEST_F(RodadMenuTest, EachOrderedItemIsOneRequestOfFiveSecondsPerIngredient) {
    board->AddRodadRequests(Resource("cup"), 3);
    ASSERT_EQ(board->rodadRequests.size(), 3u);
    std::set<int32_t> ids;
    for (const RodadRequest& request : board->rodadRequests) {
        EXPECT_EQ(request.stationProperty, PROPERTY_WORKBENCH);
        EXPECT_EQ(request.product, Resource("cup"));
        // A cup has three ingredient entries, so 3 x 5 s = 15 s.
        EXPECT_FLOAT_EQ(request.workTime, 15.0f);
        ids.insert(request.id);
    }
    EXPECT_EQ(ids.size(), 3u) << "every request has its own id";
    EXPECT_EQ(board->CountRodadRequests(Resource("cup")), 3);

    struct Case {
        const char* what;
        int product;
    };
    // Each row fails for its own reason, and the last index is exactly one past the final
    // resource. A refused product must add no request at all, even though two are asked for.
    const Case refused[] = {{"no station", Resource("loose")},
                            {"no recipe", Resource("raw")},
                            {"no resource", -1},
                            {"past the table", static_cast<int>(world->resources.size())}};
    for (const Case& c : refused) {
        board->AddRodadRequests(c.product, 2);
        EXPECT_EQ(board->rodadRequests.size(), 3u) << c.what;
    }

    // A finished request: the last takes its place; outside the table nothing.
    const int32_t lastId = board->rodadRequests[2].id;
    board->RemoveRodadRequestAt(0);
    ASSERT_EQ(board->rodadRequests.size(), 2u);
    EXPECT_EQ(board->rodadRequests[0].id, lastId);
    // Two requests remain, so index 2 is the first one outside the table.
    board->RemoveRodadRequestAt(2);
    board->RemoveRodadRequestAt(-1);
    EXPECT_EQ(board->rodadRequests.size(), 2u);
}

TEST_F(RodadMenuTest, DestroyingTheLastWorkbenchCancelsItsRequestsAndGivesTheIngredientsBack) {
    Map({"W.K.", "####"});
    PlaceBench(vec2<int>(0, 0));
    // Starting from 1 instead of 0 shows that the refund is added to the stock and does not
    // overwrite it.
    SetStock("wood", 1);
    SetStock("stone", 0);
    board->AddRodadRequests(Resource("board"), 3);  // 2 boards from 4 wood each
    board->AddRodadRequests(Resource("stew"), 1);
    board->AddRodadRequests(Resource("cup"), 2);
    // Requests now stand as three boards, one stew and two cups, which puts the stew at index 3.
    // Its id is kept because removals move requests to other indexes.
    const int32_t stewId = board->rodadRequests[3].id;
    Ref<CharTask> atBench = CraftOrderAt(vec2<int>(0, 0), board->rodadRequests[0].id);
    Ref<CharTask> atStove = CraftOrderAt(vec2<int>(2, 0), stewId);
    // Shares the bench's cell with the craft order, so the lookup by kind below has to tell the
    // two apart.
    Ref<CharTask> dig(new CharTask(0, 0, CharTaskKind::Dig));
    board->AddTask(dig);

    // The block is destroyed through the world instead of by calling the board, so this also
    // covers the path from one to the other.
    world->DestroyBlock(0, 0, -1, 0, 0, false, false);
    EXPECT_LT(world->GetBlockIndexAt(0, 0), 0);
    // 3 x 4 / 2 wood for the boards, 2 x 2 wood and 2 stone for the cups.
    EXPECT_EQ(Stock("wood"), 1 + 6 + 4);
    EXPECT_EQ(Stock("stone"), 2);
    ASSERT_EQ(board->rodadRequests.size(), 1u);
    EXPECT_EQ(board->rodadRequests[0].id, stewId);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::Craft), nullptr);
    // This order names the workbench as its station and still survives: what counts is that its
    // cell is not the destroyed one.
    EXPECT_EQ(board->FindTaskAt(vec2<int>(2, 0), CharTaskKind::Craft), atStove.Get());
}

TEST_F(RodadMenuTest, DestroyingOneOfTwoWorkbenchesTakesOnlyTheCraftOrdersOnItsCell) {
    Map({"W.W.", "####"});
    PlaceBench(vec2<int>(0, 0));
    PlaceBench(vec2<int>(2, 0));
    std::vector<vec2<int>> stations;
    board->CellsOfObjectsWithProperty(PROPERTY_WORKBENCH, stations);
    // Guards the setup: the map letters draw the blocks, but the board looks for station objects,
    // which PlaceBench supplies. Without them the remaining bench could not count as a station.
    ASSERT_FALSE(stations.empty()) << "the board lists the station objects";
    SetStock("wood", 0);
    board->AddRodadRequests(Resource("board"), 3);
    Ref<CharTask> here = CraftOrderAt(vec2<int>(0, 0), board->rodadRequests[0].id);
    Ref<CharTask> there = CraftOrderAt(vec2<int>(2, 0), board->rodadRequests[1].id);
    world->DestroyBlock(0, 0, -1, 0, 0, false, false);
    // All three requests stay because another bench can still serve them, including the one whose
    // order is removed with its cell. Nothing is cancelled, so no wood comes back.
    EXPECT_EQ(board->rodadRequests.size(), 3u);
    EXPECT_EQ(Stock("wood"), 0);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::Craft), nullptr);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(2, 0), CharTaskKind::Craft), there.Get());
}

TEST_F(RodadMenuTest, OnlyADeviceBlockCancelsAndOnlyTheStationKindItServes) {
    Map({"C...", "####"});
    SetStock("wood", 0);
    SetStock("stone", 0);
    board->AddRodadRequests(Resource("stew"), 1);
    board->AddRodadRequests(Resource("board"), 2);
    // The stew was added first, so index 1 is the first board request.
    Ref<CharTask> onCrate = CraftOrderAt(vec2<int>(0, 0), board->rodadRequests[1].id);
    // A crate marks a workbench but is no device: nothing changes.
    board->OnBlockDestroyed(vec2<int>(0, 0), TypeIndex("crate"));
    // A negative type and one far past the loaded blocks must both be ignored, not looked up.
    board->OnBlockDestroyed(vec2<int>(0, 0), -1);
    board->OnBlockDestroyed(vec2<int>(0, 0), 9999);
    EXPECT_EQ(board->rodadRequests.size(), 3u);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::Craft), onCrate.Get());
    EXPECT_EQ(Stock("wood"), 0);
    // A stove went: the kitchen's request is refunded, the workbench's stay.
    board->OnBlockDestroyed(vec2<int>(0, 0), TypeIndex("stove"));
    // The map still shows a crate here; the board goes by the type it is told. The craft order
    // leaves with its cell although its request is for a board, and that request stays.
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::Craft), nullptr);
    EXPECT_EQ(board->rodadRequests.size(), 2u);
    // One stew from one stone, so the single cancelled request returns exactly 1.
    EXPECT_EQ(Stock("stone"), 1);
    EXPECT_EQ(Stock("wood"), 0);
}

TEST_F(RodadMenuTest, AFishingOrderIsPlainAndFree) {
    Map({"..", "##"});
    board->AddFishingOrder(vec2<int>(1, 0));
    ASSERT_EQ(board->orders.Size(), 1);
    const CharTask& order = *board->orders[0];
    EXPECT_EQ(order.kind, CharTaskKind::Fishing);
    EXPECT_EQ(order.cell, vec2<int>(1, 0));
    // A replace order keeps its material and the replaced type in these two fields; a fishing
    // order leaves both at -1.
    EXPECT_EQ(order.param1, -1);
    EXPECT_EQ(order.param2, -1);
    EXPECT_EQ(order.active, 1);
    EXPECT_EQ(order.worker, nullptr);
    EXPECT_EQ(order.keepWhenSuspended, 0);
    EXPECT_EQ(order.reserved, 0);
}

TEST_F(RodadMenuTest, AReplaceOrderNeedsAReplaceableBlockAndFreeMaterial) {
    Map({"t#p.", "####"});
    // Compared as a whole line, so it has to match the logged text letter for letter.
    const char* const noStock = "Insufficient resources in stock, but gnome is have this resource.";
    struct Case {
        const char* what;
        vec2<int> cell;
        bool front;
        const char* material;
        int stock;
        bool order;
        bool message;
        const char* replaced;
    };
    // A front block must itself be replaceable. A back wall passes if it is replaceable or if the
    // material's block has crash_back: stone may replace the panel but not the plain wall, while
    // glass_pane may replace that wall. The message is expected just where the stock is 0; a
    // refusal because of the block stays silent.
    const Case cases[] = {
        {"front tile, material free", {0, 0}, true, "stone", 1, true, false, "tile"},
        {"front tile, none free", {0, 0}, true, "stone", 0, false, true, ""},
        {"front stone cannot be replaced", {1, 0}, true, "stone", 5, false, false, ""},
        {"no front block", {3, 0}, true, "stone", 5, false, false, ""},
        {"back panel", {2, 0}, false, "stone", 2, true, false, "panel"},
        {"back wall, material crashes backs", {0, 0}, false, "glass_pane", 1, true, false, "back"},
        {"back wall, plain material", {0, 0}, false, "stone", 3, false, false, ""},
        {"back wall, crashing material none free", {0, 0}, false, "glass_pane", 0, false, true, ""},
        {"no back wall", {3, 0}, false, "glass_pane", 3, false, false, ""},
    };
    for (const Case& c : cases) {
        // Orders and messages are emptied for each row, so a leftover from the previous one cannot
        // pass for this row's result.
        board->orders.clear();
        Messager::ClearInstance();
        SetStock(c.material, c.stock);
        if (c.front)
            board->AddReplaceFrontOrder(c.cell, Resource(c.material));
        else
            board->AddReplaceBackOrder(c.cell, Resource(c.material));
        ASSERT_EQ(board->orders.Size(), c.order ? 1 : 0) << c.what;
        bool logged = false;
        for (const std::string& line : Messages()) logged = logged || line == noStock;
        EXPECT_EQ(logged, c.message) << c.what;
        // A refused row leaves the list empty, so there is no first order to inspect.
        if (!c.order) continue;
        const CharTask& order = *board->orders[0];
        EXPECT_EQ(order.kind, CharTaskKind::Replace) << c.what;
        EXPECT_EQ(order.cell, c.cell) << c.what;
        EXPECT_EQ(order.param1, Resource(c.material)) << c.what;
        EXPECT_EQ(order.param2, TypeIndex(c.replaced)) << c.what;
        // Layer 1 is the front and 0 the back, which tells apart two orders on the same cell.
        EXPECT_EQ(order.layer, c.front ? 1 : 0) << c.what;
    }
}

// A farm animal that says whether its wool is grown.
class ShearableBeast : public Creature {
public:
    // Places the animal at the middle of its 40-unit cell: column 2 gives 2 x 40 + 20 = 100.
    ShearableBeast(const vec2<int>& at, bool ready) : Creature(HashStringBase<32>("sheep"), at, 0x4801), ready(ready) {
        position = vec2<float>(static_cast<float>(at.x) * 40.0f + 20.0f, static_cast<float>(at.y) * 40.0f + 20.0f);
    }
    // True for both animals, so readiness is the one thing that differs between the two runs.
    bool CanBeShorn() const override { return true; }
    bool IsReadyToShear() const override { return ready; }
    bool ready;
};

TEST_F(RodadMenuTest, AShearMarkMakesAnOrderOnlyForAReadyAnimal) {
    Map({".....", "#####"});
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "ready" : "not ready");
        board->orders.clear();
        Ref<ShearableBeast> sheep(new ShearableBeast(vec2<int>(2, 0), ready));
        // The animal is created, then the targets are sorted, and then its id is marked; the other
        // mark tests keep this order too.
        EnemyManager::Instance()->SortTargets();
        // Timer and counter start away from their expected values, so the mark must visibly reset
        // them: 4 goes back to the start value 30, and 6 to 0.
        sheep->requestTimerStart = 30.0f;
        sheep->requestTimer = 4.0f;
        sheep->markCounter = 6;
        board->ToggleShearMark(sheep->id);
        EXPECT_TRUE(sheep->marked);
        EXPECT_FALSE(sheep->previouslyMarked);
        EXPECT_EQ(sheep->markKind, MARK_SHEAR);
        EXPECT_EQ(sheep->markCounter, 0);
        EXPECT_FLOAT_EQ(sheep->requestTimer, 30.0f);
        // An animal that is not ready still keeps its mark; it just gets no order yet.
        ASSERT_EQ(board->orders.Size(), ready ? 1 : 0);
        if (ready) {
            EXPECT_EQ(board->orders[0]->kind, CharTaskKind::Shear);
            EXPECT_EQ(board->orders[0]->cell, sheep->rawCell);
            EXPECT_EQ(board->orders[0]->requestId, static_cast<int32_t>(sheep->id));
            EXPECT_EQ(sheep->job, AIAction::TimedAction) << "the animal waits for the shears";
        } else {
            EXPECT_NE(sheep->job, AIAction::TimedAction);
        }
        // Disturbed again, because after the first reset an unmarking that left the timer alone
        // would go unnoticed.
        sheep->requestTimer = 1.0f;
        board->ToggleShearMark(sheep->id);
        EXPECT_FALSE(sheep->marked);
        EXPECT_TRUE(sheep->previouslyMarked);
        EXPECT_EQ(sheep->markKind, 0);
        EXPECT_FLOAT_EQ(sheep->requestTimer, 30.0f);
        EXPECT_EQ(board->orders.Size(), 0);
    }
}

TEST_F(RodadMenuTest, CatchAndFreeMarksFollowTheTargetsCellAndFreeingLeavesAHolderItsOrder) {
    Map({".....", "#####"});
    Ref<EnemyStub> captive(new EnemyStub());
    captive->cell = vec2<int>(3, 0);
    EnemyManager::Instance()->SortTargets();
    Ref<Worker> dwarf(new testsupport::PlacedWorker(71, vec2<int>(0, 0)));
    board->workers.push_back(dwarf);

    board->ToggleCatchMark(captive->id);
    EXPECT_EQ(captive->markKind, MARK_CATCH);
    ASSERT_EQ(board->orders.Size(), 1);
    EXPECT_EQ(board->orders[0]->kind, CharTaskKind::Catch);
    EXPECT_EQ(board->orders[0]->cell, vec2<int>(3, 0));
    board->ToggleCatchMark(captive->id);
    EXPECT_FALSE(captive->marked);
    EXPECT_EQ(board->orders.Size(), 0);

    // One order on each side puts the free order in the middle at index 1. Its removal must close
    // the gap without reordering, unlike a craft request, whose place the last one takes.
    Ref<CharTask> before(new CharTask(0, 0, CharTaskKind::Dig));
    Ref<CharTask> after(new CharTask(1, 0, CharTaskKind::Dig));
    board->AddTask(before);
    board->ToggleFreeMark(captive->id);
    board->AddTask(after);
    ASSERT_EQ(board->orders.Size(), 3);
    // Held here because the board is about to drop it, and the checks below still read it.
    Ref<CharTask> freeing = board->orders[1];
    EXPECT_EQ(freeing->kind, CharTaskKind::Free);
    EXPECT_EQ(freeing->requestId, static_cast<int32_t>(captive->id));
    EXPECT_EQ(captive->markKind, MARK_RELEASE);
    // A dwarf already holds the order: unmarking takes it off the board only.
    freeing->worker = dwarf.Get();
    dwarf->currentOrder = freeing;
    dwarf->job = AIAction::ReleaseCaptive;
    board->ToggleFreeMark(captive->id);
    EXPECT_FALSE(captive->marked);
    ASSERT_EQ(board->orders.Size(), 2);
    EXPECT_EQ(board->orders[0].Get(), before.Get());
    EXPECT_EQ(board->orders[1].Get(), after.Get()) << "the others keep their order";
    EXPECT_EQ(dwarf->currentOrder.Get(), freeing.Get());
    EXPECT_EQ(freeing->worker, dwarf.Get());
    EXPECT_EQ(dwarf->job, AIAction::ReleaseCaptive);
    // The order is off the board, so the destructor's loop over the orders will not reach it. The
    // board's workers list keeps the dwarf beyond this test body, so its hold on the order is
    // ended here.
    dwarf->currentOrder.Reset();

    // An identifier nobody has changes nothing.
    board->ToggleCatchMark(0);
    board->ToggleFreeMark(captive->id + 1000);
    EXPECT_EQ(board->orders.Size(), 2);
}

TEST_F(RodadMenuTest, AKillMarkSkipsFishTheCaptiveAndTheDeadAndUnmarkingCallsOffTheAttack) {
    Map({".....", "#####"});
    struct Case {
        const char* what;
        int kind;
        bool alive;
        bool marks;
    };
    // The first and last rows share a kind and differ only in being alive, so the dead one is
    // refused for that alone.
    const Case cases[] = {
        {"a monster", 0x8C03, true, true},
        {"a fish", 0x2005, true, false},
        {"the captive dwarf", 0x426, true, false},
        {"a dead monster", 0x8C03, false, false},
    };
    for (const Case& c : cases) {
        Ref<EnemyStub> target(new EnemyStub());
        target->kind = c.kind;
        target->alive = c.alive;
        target->markKind = MARK_CATCH;  // left as it is by a kill mark
        EnemyManager::Instance()->SortTargets();
        board->ToggleKillMark(target->id);
        EXPECT_EQ(target->marked, c.marks) << c.what;
        EXPECT_EQ(target->markKind, MARK_CATCH) << c.what;
    }

    Ref<EnemyStub> monster(new EnemyStub());
    EnemyManager::Instance()->SortTargets();
    Ref<Worker> attacker(new testsupport::PlacedWorker(71, vec2<int>(0, 0)));
    Ref<Worker> bystander(new testsupport::PlacedWorker(72, vec2<int>(1, 0)));
    Ref<EnemyStub> other(new EnemyStub());
    // Sorted a second time because another creature has been added since the monster.
    EnemyManager::Instance()->SortTargets();
    board->workers.push_back(attacker);
    board->workers.push_back(bystander);
    board->ToggleKillMark(monster->id);
    ASSERT_TRUE(monster->marked);
    // The two dwarfs attack different creatures. Unmarking has to compare each dwarf's target with
    // the unmarked one: stopping every attacker would also send the bystander away from its own
    // fight.
    attacker->target = monster.Get();
    attacker->job = attacker->state = AIAction::Attack;
    bystander->target = other.Get();
    bystander->job = AIAction::Attack;
    board->ToggleKillMark(monster->id);
    EXPECT_FALSE(monster->marked);
    EXPECT_EQ(attacker->target.Get(), nullptr);
    EXPECT_EQ(attacker->job, AIAction::None);
    EXPECT_EQ(bystander->target.Get(), other.Get());
    EXPECT_EQ(bystander->job, AIAction::Attack);
    // The board still holds the bystander after the test body ends, so its reference to the other
    // creature is released here and not left for the fixture's cleanup.
    bystander->target.Reset();
}

}  // namespace
