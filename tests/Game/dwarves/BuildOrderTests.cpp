// Build orders the player places: wall classes replacing and cancelling
// orders, the material still free for new orders and its refusals, the
// placement refusals with their hints and blinking obstacle, beds outside
// a house, the back-wall hand-over and the knights' throne.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlacedWorker.h"
#include "SessionFixtures.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayoutText.h"
#include "objects/ItemEntity.h"
#include "session/Helper.h"
#include "session/Messager.h"

namespace {

// The HUD given to MakeGame is just a hint panel with one text object inside it, the kind of
// object ShownHint reads the refusal from.
constexpr const char* kBuildOrderHud =
    "<root size=\"1024|768\" var=\"ui_game\">"
    "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
    "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>";

// Places orders through the board as the player would and then looks at four places where the
// answer shows: the board's orders, the message lines, the hint bubble and the blinking cells. The
// constructor loads items, resources and blocks, links each resource to its block, and then lays
// out the map and makes the game. Cases inside one test share this state, so Forget is called
// between them wherever exact counts or an empty hint are expected.
class BuildOrderBoardTest : public sessiontest::SessionTest {
protected:
    BuildOrderBoardTest() {
        PutFile("data/items.xml", "<items><item name='knight_throne'/></items>");
        world->LoadItems("data/items.xml");
        LoadTables(
            "<resource name='stone_wall' title='Stone wall' application='block'/>"
            "<resource name='plank_wall' title='Plank wall' application='block'/>"
            "<resource name='bed' title='Bed' application='furniture'/>"
            "<resource name='shelf' title='Shelf' application='block'/>"
            "<resource name='cot' title='Cot' application='furniture'/>"
            "<resource name='paint' title='Paint' application='block'/>"
            "<resource name='moss' title='Moss' application='block'/>");
        // Each block stands for one placement rule. The two walls share the back layer and are one
        // class, shelf needs a wall behind it, cot takes up a second cell, paint may replace a
        // back wall, and moss asks for a certain ground.
        LoadFixtureBlocks(
            "<block name='stone_wall' draw_layer='back'/>"
            "<block name='plank_wall' draw_layer='back'/>"
            "<block name='bed' ontop='true' properties='bed'/>"
            "<block name='shelf' backneed='true'/>"
            "<block name='cot' ontop='true' properties='wide'/>"
            "<block name='paint' draw_layer='back' properties='crash_back'/>"
            "<block name='moss' ontop='true' properties='buildonp=stony'/>");
        // The resource table above names no blocks, so each resource is tied here to the block of
        // the same name, by index and by pointer. Both must refer to the same type. A stock of 5
        // keeps material from being the reason for a refusal unless a case lowers it.
        for (const char* name : {"stone_wall", "plank_wall", "bed", "shelf", "cot", "paint", "moss"}) {
            ResourceType& resource = world->resources[static_cast<size_t>(Resource(name))];
            resource.buildBlockIndex = TypeIndex(name);
            resource.buildBlockType = world->GetBlockType(resource.buildBlockIndex);
            resource.stock = 5;
        }
        Map({"......", "......", "######"});
        MakeGame(kBuildOrderHud);
        // The texts repeat their own keys, so a hint tells which message was chosen.
        for (const char* key : {"MsgBuildBedOutHouse", "MsgBuildBackWallOnly", "MsgBuildNoResources"})
            engLocal::Instance()->strings[HashStringBase<32>(key)] = testsupport::Wide(std::string("text of ") + key);
        // The placeholder is filled with the resource's title, not its name: stone_wall gives
        // "Stone wall will not stand here".
        engLocal::Instance()->strings[HashStringBase<32>("MsgBuildUnableHere")] =
            testsupport::Wide("%1 will not stand here");
        board = AIManager::Instance();
        // The board is a singleton and has to work on the world of this test.
        board->world = world.Get();
    }
    // The board points at this test's world, and messages, level settings and texts are shared
    // too, so none of them may reach the next test.
    ~BuildOrderBoardTest() override {
        AIManager::ClearInstance();
        Messager::ClearInstance();
        LevelConfig::ClearInstance();
        engLocal::ClearInstance();
    }

    // The refusal bubble's text, "" while none is shown.
    std::string ShownHint() const {
        const std::vector<Ref<HelpItem>>& items = Helper::Instance()->items;
        if (items.empty()) return "";
        // A bubble without a text object gives a marker instead of "", so a broken layout cannot
        // pass for no hint at all.
        auto* text = dynamic_cast<engLayoutText*>(items.back()->textObject);
        return text ? testsupport::Narrow(text->GetText()) : "(no text object)";
    }
    // The resources of the build orders at the cell, in list order.
    std::vector<int> OrdersAt(const vec2<int>& cell) const {
        std::vector<CharTask*> found;
        board->CollectBuildOrdersAt(found, cell);
        std::vector<int> out;
        for (const CharTask* order : found) out.push_back(order->param1);
        return out;
    }
    // Clears what a placement leaves behind, but not the map, the stock or the cell flags. A case
    // that depends on those has to set them itself.
    void Forget() {
        board->orders.clear();
        board->workers.clear();
        Messager::Instance()->lines.clear();
        Helper::Instance()->items.clear();
        world->blinks.clear();
    }

    AIManager* board = nullptr;
};

// The steps work on one cell without a reset, so each expected list follows from the one before.
// Placing the stone wall over {plank, bed} takes both away, because the bed stood on the wall's
// order. Placing it again finds its own order and cancels it, and a third time orders it anew.
TEST_F(BuildOrderBoardTest, AWallOfTheSameClassReplacesTheOrderAndTheSameWallAgainTakesItAway) {
    const int stone = Resource("stone_wall");
    const int plank = Resource("plank_wall");
    const int bed = Resource("bed");
    const vec2<int> at(1, 1);
    const struct Step {
        const char* name;
        int resource;
        std::vector<int> after;
    } steps[] = {
        {"a stone wall is ordered", stone, {stone}},
        {"a wooden wall of its class replaces it", plank, {plank}},
        {"a bed stands on the wall's order", bed, {plank, bed}},
        {"a stone wall replaces the wall and what stood on it", stone, {stone}},
        {"the same wall again cancels its order", stone, {}},
        {"and nothing is left to cancel: it is ordered anew", stone, {stone}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        board->PlaceBuildOrder(step.resource, at);
        EXPECT_EQ(OrdersAt(at), step.after);
    }
    // A bed on a wall's order takes the upper layer; the wall, alone, the lower.
    board->PlaceBuildOrder(bed, at);
    // An assertion that stops the test, since the lines below index both orders.
    ASSERT_EQ(board->orders.Size(), 2);
    EXPECT_EQ(board->orders[0]->layer, 0);
    EXPECT_EQ(board->orders[1]->layer, 1);
    EXPECT_EQ(board->orders[1]->kind, CharTaskKind::Build);
    EXPECT_EQ(board->orders[1]->keepWhenSuspended, 1) << "checked once as it was added, while active";
    // Nothing goes on two orders of other classes.
    EXPECT_EQ(board->MakeBuildOrder(Resource("moss"), at), nullptr);
    // The refused moss must leave the two existing orders as they were.
    EXPECT_EQ(OrdersAt(at), (std::vector<int>{stone, bed}));
    EXPECT_TRUE(AIManager::SameLayerClass(TypeIndex("stone_wall"), TypeIndex("plank_wall")));
    // Both blocks are ontop, so sharing that trait does not put two blocks in the same class.
    EXPECT_FALSE(AIManager::SameLayerClass(TypeIndex("bed"), TypeIndex("moss")));
}

// Free material is the stock plus what builders carry, less the orders that claim it. Stock 2 with
// one carried and three ordered gives 2 + 1 - 3 = 0, and with two ordered it gives 1. When nothing
// is free, the message depends on whether there is stock that others claim or just a load in a
// builder's hands. With neither, the refusal is silent.
TEST_F(BuildOrderBoardTest, MaterialThatOtherOrdersClaimIsNotFreeAndTheRefusalSaysWhy) {
    const int r = Resource("stone_wall");
    const std::string used = "All resources are already used for other build tasks";
    const std::string carried = "Insufficient resources in stock, but gnome is have this resource.";
    const struct Case {
        const char* name;
        int stock;
        bool carrier;
        int orders;  // already claiming r, the carrier's own among them
        int free;
        bool made;
        std::string line;
    } cases[] = {
        {"nothing anywhere: refused in silence", 0, false, 0, 0, false, ""},
        {"stock 2, one carried, three ordered", 2, true, 3, 0, false, used},
        {"only a builder carries it", 0, true, 1, 0, false, carried},
        {"stock 1, nothing ordered", 1, false, 0, 1, true, ""},
        {"stock 2, one carried, two ordered", 2, true, 2, 1, true, ""},
        {"a large stock", 999, false, 3, 996, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        world->resources[static_cast<size_t>(r)].stock = c.stock;
        // The claiming orders lie in row 0, away from the cell ordered below. The first is a build
        // and the rest are replaces, so both kinds must count as claims.
        for (int i = 0; i < c.orders; ++i)
            board->AddTask(Ref<CharTask>(
                new CharTask(i, 0, i == 0 ? CharTaskKind::Build : CharTaskKind::Replace, r, -1, nullptr)));
        if (c.carrier) {
            Ref<Worker> builder(new testsupport::PlacedWorker(70, vec2<int>(5, 1), world.Get()));
            // The carrier takes the first order as its own, so a case with a carrier needs at
            // least one order.
            builder->currentOrder = board->orders[0];
            builder->carried.push_back(r);
            board->workers.push_back(builder);
        }
        // Read before the placement, because a successful order claims one unit itself.
        EXPECT_EQ(board->GetFreeResourceCount(r), c.free);
        board->PlaceBuildOrder(r, vec2<int>(3, 1));
        EXPECT_EQ(OrdersAt(vec2<int>(3, 1)).size(), c.made ? 1u : 0u);
        const std::vector<MessageEntry>& lines = Messager::Instance()->lines;
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, c.line);
            EXPECT_EQ(lines[0].category, 8);
        }
        EXPECT_EQ(ShownHint(), c.line.empty() ? "" : "text of MsgBuildNoResources");
    }
    // Indices just outside either end of the resource table give 0 instead of reading past it.
    EXPECT_EQ(board->GetFreeResourceCount(-1), 0);
    EXPECT_EQ(board->GetFreeResourceCount(static_cast<int>(world->resources.size())), 0);
}

// The blinking cell is the obstacle and not always the target: the wide cot placed at (1,1) also
// needs (2,1), and the rock there is what blinks. In the other cases the target cell itself is at
// fault.
TEST_F(BuildOrderBoardTest, APlacementRefusalShowsItsReasonAndBlinksTheObstacle) {
    const struct Case {
        const char* name;
        std::vector<std::string> map;
        const char* resource;
        vec2<int> at;
        std::string hint;
        vec2<int> blink;
    } cases[] = {
        {"a shelf with no back wall",
         {"......", "......", "######"},
         "shelf",
         {1, 1},
         "text of MsgBuildBackWallOnly",
         {1, 1}},
        {"a back wall behind rock",
         {"......", "......", "######"},
         "stone_wall",
         {1, 2},
         "Stone wall will not stand here",
         {1, 2}},
        {"a wide cot beside rock", {"......", "..#...", "######"}, "cot", {1, 1}, "Cot will not stand here", {2, 1}},
        // Refused before any reason is given: the one left from before says nothing here.
        {"a cell marked for digging", {"......", ".o....", "######"}, "stone_wall", {1, 1}, "", {1, 1}},
    };
    // The symbol is an empty cell that already carries the order flag. It must be in the legend
    // before the case's map is read.
    legend['o'] = worldtest::MapSymbol{"", "", CELL_ORDER, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.map);
        Forget();
        // A reason left by an earlier test must not choose the hint.
        world->buildError = 1;
        board->PlaceBuildOrder(Resource(c.resource), c.at);
        EXPECT_TRUE(board->orders.empty());
        EXPECT_EQ(ShownHint(), c.hint);
        // Exactly one blink is expected, which holds only because Forget emptied the list for this
        // case.
        ASSERT_EQ(world->blinks.size(), 1u);
        EXPECT_EQ(vec2<int>(world->blinks[0].x, world->blinks[0].y), c.blink);
        // A refused place shows a hint but writes no message line, unlike a refusal for lack of
        // material.
        EXPECT_TRUE(Messager::Instance()->lines.empty());
    }
}

// The missing house is a warning and not a refusal: the bed's order is on the board and the hint
// is shown as well. A wall on the same cell gives no hint.
TEST_F(BuildOrderBoardTest, ABedOutsideAHouseIsOrderedWithAWarning) {
    board->PlaceBuildOrder(Resource("bed"), vec2<int>(2, 1));
    EXPECT_EQ(OrdersAt(vec2<int>(2, 1)), std::vector<int>{Resource("bed")});
    EXPECT_EQ(ShownHint(), "text of MsgBuildBedOutHouse");
    Forget();
    board->PlaceBuildOrder(Resource("plank_wall"), vec2<int>(2, 1));
    EXPECT_EQ(ShownHint(), "") << "only a bed warns";
}

TEST_F(BuildOrderBoardTest, PaintOnABackWallAndAnUnknownResourceGoElsewhere) {
    // The symbol puts a stone wall in the back layer with nothing in front, so paint meets a
    // finished wall and not merely an order for one.
    legend['w'] = worldtest::MapSymbol{"", "stone_wall", 0, 0};
    Map({"......", ".w....", "######"});
    board->PlaceBuildOrder(Resource("paint"), vec2<int>(1, 1));
    ASSERT_EQ(board->orders.Size(), 1);
    EXPECT_EQ(board->orders[0]->kind, CharTaskKind::Replace) << "the back wall is repainted";
    EXPECT_EQ(board->orders[0]->param1, Resource("paint"));

    board->PlaceBuildOrder(Resource("plank_wall"), vec2<int>(3, 1));
    // The dig order shares the cell with the wall's order, so that cancelling with resource -1 has
    // something it must leave alone.
    board->AddTask(Ref<CharTask>(new CharTask(3, 1, CharTaskKind::Dig)));
    board->PlaceBuildOrder(-1, vec2<int>(3, 1));
    EXPECT_TRUE(OrdersAt(vec2<int>(3, 1)).empty()) << "no resource: the cell's build orders go";
    EXPECT_NE(board->FindTaskAt(vec2<int>(3, 1), CharTaskKind::Dig), nullptr) << "and only those";
    // The index one past the last resource yields no order.
    EXPECT_EQ(board->MakeBuildOrder(static_cast<int>(world->resources.size()), vec2<int>(4, 1)), nullptr);
}

// The other orders are added first and the tested one on top. With a stock of 5, the two wall
// clashes fail because of the order below and not for lack of material. The shelf fails on a bare
// cell but passes over a plank order, since a wall that is merely ordered already counts as its
// back.
TEST_F(BuildOrderBoardTest, AnOrderIsBuildableWithMaterialAndNoClashOnItsCellOverTheOrderBelowIt) {
    const int plank = Resource("plank_wall");
    const int stone = Resource("stone_wall");
    const int shelf = Resource("shelf");
    const struct Case {
        const char* name;
        int resource;
        int stock;
        std::vector<int> others;
        bool buildable;
    } cases[] = {
        {"material and nothing else there", plank, 5, {}, true},
        {"no material anywhere", plank, 0, {}, false},
        {"another order of the same wall", plank, 5, {plank}, false},
        {"another order of its wall class", plank, 5, {stone}, false},
        {"a shelf with no wall behind it", shelf, 5, {}, false},
        {"a shelf on a wall's order: the wall counts as its back", shelf, 5, {plank}, true},
        {"no such resource", -1, 5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        // Stock carries over from case to case, so each sets its own. The case without a resource
        // has no entry to set, hence the guard.
        if (c.resource >= 0) world->resources[static_cast<size_t>(c.resource)].stock = c.stock;
        for (int other : c.others)
            board->AddTask(Ref<CharTask>(new CharTask(2, 1, CharTaskKind::Build, other, -1, nullptr)));
        Ref<CharTask> order(new CharTask(2, 1, CharTaskKind::Build, c.resource, -1, nullptr));
        board->AddTask(order);
        EXPECT_EQ(board->CheckOrderBuildable(order.Get()), c.buildable);
    }
    EXPECT_FALSE(board->CheckOrderBuildable(nullptr));
}

// The throne stands at (10,2). Marked ground at (19,2) is 9 cells away and is refused. At (16,10)
// the offsets are 6 and 8, a straight distance of 10, and that is allowed, although neither offset
// alone exceeds 9. The remaining cases use (12,2), only 2 cells away, so each is allowed because
// of the one condition it changes.
TEST_F(BuildOrderBoardTest, TheKnightsThroneKeepsItsMarkedGroundFree) {
    Map(std::vector<std::string>(12, std::string(24, '.')));
    ItemEntity* throne = new ItemEntity(world->FindItem(HashStringBase<32>("knight_throne")));
    throne->cell = vec2<int>(10, 2);
    // From here on the world's object list owns the throne through its Ref.
    world->objects.push_back(Ref<ItemEntity>(throne));
    LevelConfig* config = new LevelConfig();
    const int r = Resource("stone_wall");
    const struct Case {
        const char* name;
        bool biome;
        bool pvp;
        int planet;
        vec2<int> at;
        bool marked;
        int resource;
        bool allowed;
    } cases[] = {
        {"marked ground 9 cells away", true, false, 6, {19, 2}, true, r, false},
        {"marked ground 6 and 8 cells away: out of reach", true, false, 6, {16, 10}, true, r, true},
        {"ground not marked", true, false, 6, {12, 2}, false, r, true},
        {"a PvP level", true, true, 6, {12, 2}, true, r, true},
        {"not a biome level", false, false, 6, {12, 2}, true, r, true},
        {"another planet", true, false, 5, {12, 2}, true, r, true},
        {"no such resource", true, false, 6, {12, 2}, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        config->isBiome = c.biome;
        config->pvp = c.pvp;
        config->planetId = c.planet;
        // The flags are overwritten as a whole, which also removes a mark an earlier case left on
        // this cell. Marks on other cells stay, so the unmarked case also shows that the rule
        // looks at the target cell and not at marked ground elsewhere.
        world->CellAt(c.at.x, c.at.y)->flags = c.marked ? CELL_GEN_MARK : 0;
        EXPECT_EQ(board->CheckKnightThroneRule(c.resource, c.at), c.allowed);
        // The rule shows the refusal itself, since it is called here directly and no order is
        // placed.
        EXPECT_EQ(ShownHint(), c.allowed ? "" : "Stone wall will not stand here");
    }
}

}  // namespace
