// Block destruction on small ASCII maps: which block goes, the chains that
// go with it, drops and recycling, coins, the peer's message, and the
// faults of chains that would never end.
#include <gtest/gtest.h>

#include <cstring>

#include "WorldFixtures.h"
#include "data/CrashVisitHistory.h"
#include "data/Reciper.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "session/Messager.h"
#include "QuestEventLog.h"
#include "world/nature/Trees.h"

namespace {

using worldtest::WorldTest;

// Records the game events the quests are offered.
class EventLog : public QuestEventLog {
public:
    // The two vectors grow together, so one index in both names one event. An event that comes
    // without arguments is recorded with -99, which no resource or type index in these tests
    // equals.
    bool OnEvent(int kind, const std::vector<TaggedValue>& arguments) override {
        events.push_back(kind);
        int first = -99;
        if (!arguments.empty()) arguments[0].ToInt(first);
        firstArguments.push_back(first);
        return false;
    }
    std::vector<int> events;
    std::vector<int> firstArguments;
};

// Fixture with one small block type per rule, legend letters for the blocks that maps place
// directly, and an active quest that feeds the event log. The parts of ore, pillar and beam have
// no letter; tests write them into cells by the index that Child() returns.
class DestructionTest : public WorldTest {
protected:
    DestructionTest() {
        LoadTables("<resource name='dirt' application='minning'/><resource name='rock'/><resource name='wood'/>"
                   "<resource name='coin' properties='money'/><resource name='plank'/><resource name='bench'/>"
                   "<resource name='berry'/>",
                   "<recipe name='bench' produce='bench' ingredients='wood-1,plank-1,rock-1,dirt-1'/>");
        // The order of nested blocks matters, because Child() counts them from 0 as they stand
        // here: for the pillar 0 is the top, 1 the bottom and 2 the trunk, for the beam 0 is left
        // and 1 right. Moving one changes which piece the tests place.
        LoadFixtureBlocks(
            "<block name='soil' resource='dirt' properties='dirt'/>"
            "<block name='ore' resource='rock'><childs><block name='vein' resource='wood'/></childs></block>"
            "<block name='unbreakable' properties='no_break'/>"
            "<block name='oak' resource='wood' properties='tree'/>"
            "<block name='root' resource='wood' properties='tree_down'/>"
            "<block name='pillar' resource='rock'><collumn><block name='top' resource='rock'/>"
            "<block name='bottom' resource='rock'/><block name='trunk' resource='rock'/></collumn></block>"
            "<block name='beam' resource='wood' properties='row_crash'><row><block name='left' resource='wood'/>"
            "<block name='right' resource='wood'/></row></block>"
            "<block name='benchblock' resource='bench' properties='back_rodad_oncrash,lost=0.5'/>"
            "<block name='bush' resource='berry' properties='plant'/>"
            "<block name='shelf' resource='plank' backneed='true'/>"
            "<block name='cap' nodigunder='true' properties='tree_down'/>");
        legend['s'] = worldtest::MapSymbol{"soil", "", 0, 0};
        legend['x'] = worldtest::MapSymbol{"unbreakable", "", 0, 0};
        legend['t'] = worldtest::MapSymbol{"oak", "", 0, 0};
        legend['r'] = worldtest::MapSymbol{"root", "", 0, 0};
        legend['p'] = worldtest::MapSymbol{"bush", "", 0, 0};
        // The one symbol here that fills both layers: the shelf has backneed, so it is placed
        // together with a back wall.
        legend['h'] = worldtest::MapSymbol{"shelf", "back", 0, 0};
        legend['c'] = worldtest::MapSymbol{"cap", "", 0, 0};
        legend['k'] = worldtest::MapSymbol{"benchblock", "", 0, 0};
        PutFile("data/sounds.xml", "<sounds/>");
        new Water();
        new CrashVisitHistory();
        new Reciper();
        // Events reach the log through this quest, which is active and holds the log as a
        // requirement. The log exists by now, since member initialisers run before the constructor
        // body.
        QuestInstance* quest = QuestsManager::Instance()->CreateQuest("watch");
        quest->active = 1;
        quest->requirements.push_back(Ref<QuestRequire>(events));
        world->InitSpecialBlocks();
        // Other suites dig in the same process and leave the count behind.
        ColonyDigTotal = 0;
    }
    // These switches and counts outlive the fixture, so they are put back here, which also happens
    // when a failed ASSERT leaves a test early. A gold rush left on would add coins to the drops
    // that a later test counts.
    ~DestructionTest() override {
        TaskManager::ClearInstance();
        GoldRushSwitch = false;
        ColonyDigTotal = 0;
        PyramidCounter = 0;
    }
    // Gives the type index of the n-th nested block, or -1 if the parent is unknown or has fewer.
    // As -1 is also the value of an empty cell, a wrong name or number would leave the map cell
    // empty instead of failing at once.
    int Child(const char* parent, size_t n) const {
        const BlockType* type = world->GetBlockType(TypeIndex(parent));
        return type && n < type->children.size() ? type->children[n]->index : -1;
    }
    int Fg(int x, int y) const { return world->GetBlockIndexAt(x, y); }
    // Counts objects of every resource, coins included, so a test that digs repeatedly clears
    // dynamicObjects before it counts again.
    size_t Dropped() const { return world->dynamicObjects.size(); }

    // The Ref made in the constructor shares ownership, so this raw pointer is for reading the log
    // and must not be deleted by the fixture.
    EventLog* events = new EventLog();
};

TEST_F(DestructionTest, TheTypeIndexChoosesTheLayer) {
    Map({"B.", "##"});
    const int vein = Child("ore", 0);
    world->CellAt(1, 0)->fg = static_cast<int16_t>(vein);
    // The cell holds the child while the call names the parent: a type index also matches a cell
    // with one of that type's children.
    world->DestroyBlock(1, 0, TypeIndex("ore"), 0, 0, false, false);
    EXPECT_EQ(Fg(1, 0), -1);
    // A foreground that does not match passes on to the background.
    world->DestroyBlock(0, 0, TypeIndex("back"), 0, 0, false, false);
    EXPECT_EQ(Fg(0, 0), TypeIndex("stone"));
    EXPECT_EQ(world->GetBackBlockIndexAt(0), -1);
    // Matching neither layer: only the message and the orders' refresh.
    world->fallChecks.clear();
    // The network game starts after the first two destructions, so the sent list holds the message
    // of the third alone.
    StartNetworkGame(true);
    world->DestroyBlock(0, 1, TypeIndex("dirt"), 0, 0, false, true);
    EXPECT_EQ(Fg(0, 1), TypeIndex("stone"));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].data[0], 21);
    EXPECT_TRUE(world->fallChecks.empty());
}

TEST_F(DestructionTest, TheMessageOfADestruction) {
    Map({"x.", "##"});
    StartNetworkGame(false);
    // A type index of -1 accepts whatever block the cell holds. The values 77 and 5 reappear in
    // the bytes below.
    world->DestroyBlock(0, 0, -1, 77, 5, true, true);
    EXPECT_EQ(Fg(0, 0), TypeIndex("unbreakable"));  // announced, but stays
    ASSERT_EQ(Sent().size(), 1u);
    // 28 bytes, low byte first: 21 with three zeros, the two cell coordinates (both 0), the type
    // index -1 as four 0xff, then 77 and 5 in four bytes each. The two flags take one byte each,
    // and two zeros fill up to a multiple of four.
    const std::vector<uint8_t> expected = {21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,
                                           77, 0, 0, 0, 5, 0, 0, 0, 1, 1, 0, 0};
    EXPECT_EQ(Sent()[0].data, expected);
    EXPECT_TRUE(Sent()[0].reliable);
}

TEST_F(DestructionTest, FromThePeerNothingIsSentOrDropped) {
    Map({"s.", "##"});
    StartNetworkGame(false);
    // Sending is off just for this call, as when a destruction arrives from the peer, so it is not
    // echoed back. The switch is global and has to be on again before the next test.
    NetSendEnabled = false;
    world->DestroyBlock(0, 0, -1, 0, 0, true, false);
    NetSendEnabled = true;
    EXPECT_EQ(Fg(0, 0), -1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Dropped(), 0u);
}

TEST_F(DestructionTest, TreesAboveGoFirstAndRootsBelowWithThem) {
    Map({".t.", ".s.", ".r.", "###"});
    TreeRecord tree;
    tree.x = 1;
    tree.y = 0;
    tree.maxHeight = 3;
    tree.height = 1;
    // The type index is read from the map, so Map() must run before the record is filled. Cell and
    // type agree with the 't' above the dug block.
    tree.typeIndex = Fg(1, 0);
    world->trees->AddTree(tree);
    world->DestroyBlock(1, 1, -1, 0, 0, false, true);
    EXPECT_EQ(Fg(1, 0), -1);
    EXPECT_EQ(Fg(1, 1), -1);
    EXPECT_EQ(Fg(1, 2), -1);
    // Drops in the order of removal: the tree, the root, then the dug block.
    ASSERT_EQ(Dropped(), 3u);
    // Cells are 40 units high and a drop starts at the cell's centre, 40 * row + 20: row 0 gives
    // 20, row 2 gives 100 and row 1 gives 60.
    EXPECT_EQ(world->dynamicObjects[0]->position.y, 20.0f);
    EXPECT_EQ(world->dynamicObjects[1]->position.y, 100.0f);
    EXPECT_EQ(world->dynamicObjects[2]->position.y, 60.0f);
    EXPECT_TRUE(world->dynamicObjects[0]->treeDrop);
    // Felling a tree leaves an entry under its cell index, while the record itself goes.
    EXPECT_TRUE(world->trees->felledTimes.count(world->CellIndex(1, 0)));
    EXPECT_TRUE(world->trees->records.empty());
}

TEST_F(DestructionTest, BlocksThatTakeEachOtherAlongGoOnce) {
    // A cap that forbids digging under it, over a root that goes with the
    // block above: each takes the other along.
    Map({".c.", ".r.", ".c.", "###"});
    // The dug root takes the upper cap through nodigunder and the lower cap through tree_down. The
    // upper cap in turn reaches for the root beneath it, so the chain ends only if a block already
    // on its way out is not started again.
    world->DestroyBlock(1, 1, -1, 0, 0, false, true);
    EXPECT_EQ(Fg(1, 0), -1);
    EXPECT_EQ(Fg(1, 1), -1);
    EXPECT_EQ(Fg(1, 2), -1);
}

TEST_F(DestructionTest, AColumnGoesBottomFirstWithOneFallCheckAtItsTop) {
    Map({".....", ".....", ".....", ".....", ".....", "#####"});
    const int top = Child("pillar", 0);
    // Row 1 gets the top piece, rows 2 to 4 the trunk. The dig hits row 2, so the chain has to
    // spread both upwards and downwards from there.
    for (int y = 1; y <= 4; ++y) world->CellAt(2, y)->fg = static_cast<int16_t>(y == 1 ? top : Child("pillar", 2));
    world->DestroyBlock(2, 2, -1, 0, 0, false, true);
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(Fg(2, y), -1) << y;
    ASSERT_EQ(Dropped(), 4u);
    // The centres run 180, 140, 100, 60, that is rows 4, 3, 2, 1: the lowest piece is removed
    // first although the dig was at row 2.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(world->dynamicObjects[i]->position.y, 180.0f - 40.0f * i);
    size_t atTop = 0;
    // The comparison adds 1 per check on the top cell. Four blocks go, yet that cell may be queued
    // just once.
    for (const FallCheckRecord& check : world->fallChecks) atTop += check.cellIndex == world->CellIndex(2, 1);
    EXPECT_EQ(atTop, 1u);
}

TEST_F(DestructionTest, ARowThatCrashesGoesRightToLeft) {
    Map({"......", "######"});
    // Column 1 is the left end and columns 2 to 4 are right pieces. The dig at column 2 must clear
    // the whole row, because the beam has row_crash.
    for (int x = 1; x <= 4; ++x) world->CellAt(x, 0)->fg = static_cast<int16_t>(Child("beam", x == 1 ? 0 : 1));
    world->DestroyBlock(2, 0, -1, 0, 0, false, true);
    for (int x = 1; x <= 4; ++x) EXPECT_EQ(Fg(x, 0), -1) << x;
    ASSERT_EQ(Dropped(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(world->dynamicObjects[i]->position.x, 180.0f - 40.0f * i);
}

TEST_F(DestructionTest, RecycledBlocksReturnWhatIsNotLost) {
    Map({"k.", "##"});
    world->DestroyBlock(0, 0, -1, 0, 0, false, true);
    EXPECT_EQ(Fg(0, 0), -1);
    // The recipe has four ingredients and half are lost, 4 * 0.5 = 2, so two come back. The bench
    // itself does not drop as well, or there would be three.
    EXPECT_EQ(Dropped(), 2u);
    // "lost" beyond 1 loses every ingredient and no more.
    LoadFixtureBlocks("<block name='benchblock' resource='bench' properties='back_rodad_oncrash,lost=7'/>");
    world->dynamicObjects.clear();
    Map({"k.", "##"});
    // A share of 7 would mean 7 * 4 = 28 lost ingredients; the loss stops at the four there are,
    // which leaves no drop.
    world->DestroyBlock(0, 0, -1, 0, 0, false, true);
    EXPECT_EQ(Fg(0, 0), -1);
    EXPECT_EQ(Dropped(), 0u);
}

TEST_F(DestructionTest, UnripePlantsDropNothing) {
    for (int stage = 0; stage < 8; ++stage) {
        SCOPED_TRACE(stage);
        world->dynamicObjects.clear();
        Map({"p.", "##"});
        // The growth stage sits in the top three bits of extra, and 0x04 is a bit below them that
        // must survive. Stage 3 gives 3 << 5 | 4 = 100, and stage 7 gives 228, which still fits
        // the byte.
        world->CellAt(0, 0)->extra = static_cast<uint8_t>(stage << 5 | 0x04);
        world->DestroyBlock(0, 0, -1, 0, 0, false, true);
        const bool unripe = stage == 1 || stage == 2 || stage == 4;
        EXPECT_EQ(Dropped(), unripe ? 0u : 1u);
        // Destruction clears the stage bits and leaves the others, so 100 becomes 4 and a plant
        // set here later does not inherit the stage.
        EXPECT_EQ(world->CellAt(0, 0)->extra, 0x04);
    }
}

TEST_F(DestructionTest, ABackWallTakesItsShelfAlong) {
    Map({"h.", "##"});
    // The shelf in front is not of the named type, so the call passes on to the wall. Once the
    // wall is gone the shelf has lost its support and is destroyed in a step of its own.
    world->DestroyBlock(0, 0, TypeIndex("back"), 0, 0, false, false);
    EXPECT_EQ(Fg(0, 0), -1);
    EXPECT_EQ(world->GetBackBlockIndexAt(0), -1);
    // The shelf goes with its drops though the wall's had none.
    EXPECT_EQ(Dropped(), 1u);
    EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("plank"));
}

TEST_F(DestructionTest, CoinsFallOnTheThresholdDig) {
    Map({"ssssssssss", "ssssssssss", "ssssssssss", "##########"});
    // A set threshold replaces the random one, so the dig that yields the coin is known in
    // advance.
    world->coinThreshold = 30;
    const int coin = Resource("coin");
    auto coins = [&]() {
        int n = 0;
        for (const auto& object : world->dynamicObjects) n += object->resourceIndex == coin;
        return n;
    };
    // Digs 0 to 28 cover rows 0 and 1 and the first nine cells of row 2, which leaves (9, 2) for
    // the thirtieth dig.
    for (int i = 0; i < 29; ++i) world->DestroyBlock(i % 10, i / 10, -1, 0, 0, true, true);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(world->coinCounter, 29);
    world->DestroyBlock(9, 2, -1, 0, 0, true, true);
    EXPECT_EQ(coins(), 1);
    // Reaching the threshold restarts the count and draws a new threshold, from 20 to 50.
    EXPECT_EQ(world->coinCounter, 0);
    EXPECT_GE(world->coinThreshold, 20);
    EXPECT_LE(world->coinThreshold, 50);
    const MessageEntry& last = Messager::Instance()->lines.back();
    EXPECT_EQ(last.text, "To drop coin elapsed 0 blocks left.");
    EXPECT_EQ(last.id, -1);
    EXPECT_EQ(last.category, 4);
    // Built cells and digs by nobody do not count.
    Map({"ss", "##"});
    world->SetCellFlags(0, 0, CELL_BUILT);
    // The counter was just reset to 0, so either dig would show as 1. This one fails to count for
    // the built flag, the next for its false sixth argument.
    world->DestroyBlock(0, 0, -1, 0, 0, true, true);
    world->DestroyBlock(1, 0, -1, 0, 0, false, true);
    EXPECT_EQ(world->coinCounter, 0);
}

TEST_F(DestructionTest, TheFirstDigOfANewWorldDrawsTheThreshold) {
    for (bool rush : {false, true}) {
        SCOPED_TRACE(rush);
        // A threshold of -1 means that none is drawn yet. Both passes share one world, so the
        // counter and the drops are reset as well.
        world->coinThreshold = -1;
        world->coinCounter = 0;
        world->dynamicObjects.clear();
        GoldRushSwitch = rush;
        Map({"s.", "##"});
        world->DestroyBlock(0, 0, -1, 0, 0, true, true);
        EXPECT_GE(world->coinThreshold, 20);
        EXPECT_LE(world->coinThreshold, 50);
        int coins = 0;
        for (const auto& object : world->dynamicObjects) coins += object->resourceIndex == Resource("coin");
        // The drawn threshold is at least 20, so one dig cannot reach it; a coin here comes from
        // the gold rush, which also sets the counter back to 0.
        EXPECT_EQ(coins, rush ? 1 : 0);
        EXPECT_EQ(world->coinCounter, rush ? 0 : 1);
    }
}

TEST_F(DestructionTest, AColonyDigRunsItsStepsInOrder) {
    CharLevels::Instance()->expRules = {{"crash_block", 3, 3, true}, {"dig_inclusion", 2, 2, true}};
    PutFile("data/sounds.xml", "<sounds><sound name='crunch' file='sfx/crunch.ogg'/></sounds>");
    PutFile("sfx/crunch.ogg", "x");
    // The fixture put an empty sound list in place. Dropping the instance after the new files are
    // written makes the next Instance() call start over with them.
    Sounds::ClearInstance();
    // Without this the startup silence could swallow the sound whose instance is counted below.
    Sounds::Instance()->startupSilence = 0.0f;
    world->GetBlockType(TypeIndex("soil"))->sounds[SOUND_BREAK] = Sounds::Instance()->GetSound("crunch");
    Map({".s.", "###"});
    world->SetCellFlags(1, 0, CELL_GEN_MARK);
    world->DestroyBlock(1, 0, -1, 12, 0, false, true);
    // Just the crash_block rule pays; with dig_inclusion it would be 3 + 2 = 5.
    EXPECT_EQ(CharLevels::Instance()->experience, 3);
    EXPECT_EQ(ColonyDigTotal, 1);
    EXPECT_EQ(Sounds::Instance()->instances.size(), 1u);
    // The drop's event, then the dig's.
    EXPECT_EQ(events->events, (std::vector<int>{10, 0}));
    // The first arguments tell the two events apart: the drop carries a resource index, the dig a
    // block type index.
    EXPECT_EQ(events->firstArguments, (std::vector<int>{Resource("dirt"), TypeIndex("soil")}));
    EXPECT_EQ(CrashVisitHistory::Instance()->entries.size(), 1u);
    EXPECT_EQ(world->digHistory.size(), 1u);
    EXPECT_EQ(world->depthCounter, 1);
    EXPECT_EQ(Reciper::Instance()->gainCount, 1);
    // Fall checks for the cell and the two below its sides.
    std::vector<int> checks;
    for (const FallCheckRecord& check : world->fallChecks) checks.push_back(check.cellIndex);
    // The order is compared too: the dug cell first, then lower left and lower right.
    EXPECT_EQ(checks, (std::vector<int>{world->CellIndex(1, 0), world->CellIndex(0, 1), world->CellIndex(2, 1)}));
}

TEST_F(DestructionTest, ObjectsGoInsteadOfTheBlock) {
    PutFile("data/items.xml", "<items><item name='store' properties='warehouse'/></items>");
    world->LoadItems("data/items.xml");
    Map({"s.", "##"});
    ItemEntity* object = world->CreateEntity(world->FindItem(HashStringBase<32>("store")), vec2<int>(0, 0));
    ASSERT_NE(object, nullptr);
    world->warehouses = {object};
    // A fifth argument other than 0 names an object by its id, and then the block in the same cell
    // is left alone.
    world->DestroyBlock(0, 0, -1, 0, object->id, false, true);
    EXPECT_EQ(Fg(0, 0), TypeIndex("soil"));
    // The entity is marked as removed and is still readable here, but the warehouse list must have
    // let go of it.
    EXPECT_TRUE(object->removed);
    EXPECT_TRUE(world->warehouses.empty());
}

TEST_F(DestructionTest, TaskFlagsAndCrasherUse) {
    Map({"s.", "##"});
    world->SetCellFlags(0, 0, CELL_ORDER | CELL_SELECTED);
    // Takes away the order but keeps the player's selection.
    world->ClearCellTaskFlags(0, 0);
    EXPECT_FALSE(world->TestCellFlag(0, 0, CELL_ORDER));
    EXPECT_TRUE(world->TestCellFlag(0, 0, CELL_SELECTED));
    world->SetCellFlags(0, 0, CELL_TASKED);
    // The mode is global, so it is on for this one call. With it, using a cell destroys the block
    // and clears its task and selection flags.
    CrasherMode = true;
    world->UseCell(0, 0);
    CrasherMode = false;
    EXPECT_FALSE(world->TestCellFlag(0, 0, CELL_TASKED | CELL_SELECTED));
    EXPECT_EQ(Fg(0, 0), -1);
}

}  // namespace
