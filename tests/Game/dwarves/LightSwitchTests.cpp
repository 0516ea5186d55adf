// Lamps that water puts out and dwarves relight: the board's light switch,
// the light order, and the deferred task that watches a dark lamp.
#include <gtest/gtest.h>

#include "BoardRelease.h"
#include "DwarfWorkFixtures.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "net/NetMessage.h"
#include "net/SetBlockMessage.h"
#include "objects/TransformSpell.h"
#include "quests/TaskManager.h"
#include "world/water/Water.h"

namespace {

// Drives lamps on a small map without running the game. AIManager::SwitchLight adds or removes a
// lamp's static light record and clears or sets CELL_OPEN, the mark of a dark lamp; switching off
// also leaves a BurnLightTask in TaskManager. Ticking TaskManager lets that watcher put a light
// order on the board when a dwarf is near and the cell is dry, and relighting ends it. Later tests
// cover the light tree, a peer's message, a dwarf doing the order and the saved task list. The
// board and the task manager are shared instances, so fixtures clear what a test left in them.
class LightSwitchTest : public worldtest::WorldTest {
protected:
    LightSwitchTest() {
        LoadTables("<resource name='lampr'/>");
        // A lamp needs both "light" and "switch". The torch has the first and the knob the second,
        // so the tests can show that neither property is enough alone.
        LoadFixtureBlocks(
            "<block name='lamp' resource='lampr' through='true' draw_layer='front' "
            "properties='light=150%,switch,intensity=0.5,color=250|180|60'/>"
            "<block name='torch' resource='lampr' through='true' draw_layer='front' properties='light=3'/>"
            "<block name='knob' resource='lampr' through='true' draw_layer='front' properties='switch'/>");
        // The pointer is not kept, since the tests reach the water through Water::Instance().
        new Water();
        board = AIManager::Instance();
        legend['l'] = worldtest::MapSymbol{"lamp", "", 0, 0};
        legend['t'] = worldtest::MapSymbol{"torch", "", 0, 0};
        legend['k'] = worldtest::MapSymbol{"knob", "", 0, 0};
        // Eight columns so that a dwarf can stand far from the lamp.
        Map({"l.t.k...", "........", "........", "########"});
    }
    // The orders, workers and watchers of one test would otherwise still be there for the next,
    // and the counts below would be off.
    ~LightSwitchTest() override {
        boardtest::DropBoard();
        TaskManager::ClearInstance();
    }

    // Returns the watchers in the order of the task list. The pointers are plain ones into that
    // list, so the tests call this again after a change instead of keeping the result.
    std::vector<BurnLightTask*> Watchers() {
        std::vector<BurnLightTask*> found;
        for (const Ref<ITask>& task : TaskManager::Instance()->tasks)
            if (auto* burn = dynamic_cast<BurnLightTask*>(task.Get())) found.push_back(burn);
        return found;
    }
    // Counts instead of stopping at the first match, because the board accepts several equal light
    // orders and the tests must notice a second one.
    int LightOrdersAt(const vec2<int>& cell) const {
        int n = 0;
        for (const Ref<CharTask>& order : board->orders)
            if (order->cell == cell && order->kind == CharTaskKind::Light) ++n;
        return n;
    }
    // Puts a stand-still dwarf straight into the board's worker list, where the watcher looks for
    // somebody near its lamp.
    void Station(const vec2<int>& at) { board->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(90, at))); }
    // Water up to the middle of the lamp's cell, or gone.
    void Flood(bool wet) { world->CellAt(0, 0)->water = wet ? 0x87 : 0; }

    AIManager* board = nullptr;
};

TEST_F(LightSwitchTest, SwitchingOffTwiceLeavesOneWatcherOneFlagAndNoLight) {
    AIManager::SwitchLight(0, 0, true);
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    AIManager::SwitchLight(0, 0, false);
    AIManager::SwitchLight(0, 0, false);
    EXPECT_TRUE(world->TestCellFlag(0, 0, CELL_OPEN));
    EXPECT_EQ(world->FindStaticLight(vec2<int>(0, 0)), -1);
    ASSERT_EQ(Watchers().size(), 1u);
    EXPECT_EQ(Watchers()[0]->x, 0);
    EXPECT_EQ(Watchers()[0]->y, 0);
    // Another lamp's cell is watched by a task of its own.
    world->CellAt(5, 2)->fg = static_cast<int16_t>(TypeIndex("lamp"));
    // Watchers are told apart by cell: the second switch-off at (0, 0) added none, while this one
    // at (5, 2) brings the number to two.
    AIManager::SwitchLight(5, 2, false);
    EXPECT_EQ(Watchers().size(), 2u);
}

TEST_F(LightSwitchTest, SwitchingOnRestoresOneRecordWithTheLampsValues) {
    // The flag is set by hand, so the lamp is dark without a watcher and the test sees the
    // switching on by itself.
    world->SetCellFlags(0, 0, CELL_OPEN);
    AIManager::SwitchLight(0, 0, true);
    EXPECT_FALSE(world->TestCellFlag(0, 0, CELL_OPEN));
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    const StaticLight& light = world->staticLightRecords[0];
    EXPECT_EQ(light.radius, 6);  // 150 % of the base 4.0
    EXPECT_EQ(light.kind, STATIC_LIGHT_BLOCK);
    EXPECT_EQ(light.seen, 0);
    EXPECT_EQ(light.color, TBaseColor3<int>(250, 180, 60));
    EXPECT_FLOAT_EQ(light.intensity, 1.0f);  // the lamp's own "intensity" is not read
    // The lamp stands in cell (0, 0), so its light is centred half a block from the map's origin
    // both ways.
    const float half = static_cast<float>(world->blockSize) * 0.5f;
    EXPECT_FLOAT_EQ(light.centreX, half);
    EXPECT_FLOAT_EQ(light.centreY, half);
    ASSERT_NE(world->staticLights.FreshRoot(), nullptr);

    // A lamp already shining keeps one record.
    AIManager::SwitchLight(0, 0, true);
    EXPECT_EQ(world->staticLightRecords.size(), 1u);
}

TEST_F(LightSwitchTest, APeersChangeMarksTheRestoredLight) {
    // With sending off, a switch counts as a change that came from a peer, and the record gets
    // STATIC_LIGHT_PEER in place of STATIC_LIGHT_BLOCK.
    NetSendEnabled = false;
    AIManager::SwitchLight(0, 0, true);
    // Set back before the ASSERT below, which leaves the test at once when it fails and would keep
    // sending off for the tests that follow.
    NetSendEnabled = true;
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    EXPECT_EQ(world->staticLightRecords[0].kind, STATIC_LIGHT_PEER);
}

TEST_F(LightSwitchTest, OnlyALampInTheGridSwitches) {
    struct Case {
        vec2<int> cell;
        const char* what;
    };
    // The map is 8 cells wide and 4 high, so x = 8 and y = 4 are the first cells outside it, as x
    // = -1 is on the left.
    const Case cases[] = {
        {{2, 0}, "light without switch"}, {{4, 0}, "switch without light"}, {{1, 0}, "empty cell"},
        {{-1, 0}, "left of the map"},     {{0, 4}, "below the map"},        {{8, 0}, "right of the map"},
    };
    for (const Case& c : cases) {
        // Both directions are tried, since off could leave a watcher behind and on could leave a
        // light record.
        for (bool on : {false, true}) {
            AIManager::SwitchLight(c.cell.x, c.cell.y, on);
            EXPECT_TRUE(Watchers().empty()) << c.what;
            EXPECT_TRUE(world->staticLightRecords.empty()) << c.what;
        }
    }
    // The cases inside the map all lie in row 0, so looking along that row is enough to find a
    // flag set by mistake.
    for (int x = 0; x < world->width; ++x) EXPECT_FALSE(world->TestCellFlag(x, 0, CELL_OPEN)) << x;
}

TEST_F(LightSwitchTest, ALampWhoseOwnLightIsGoneClearsTheFlagAndShinesNothing) {
    // A child of the lamp type that lost its own "light" still counts as a
    // lamp through its parent.
    BlockType* lamp = world->GetBlockType(TypeIndex("lamp"));
    BlockType* child = world->GetBlockType(TypeIndex("knob"));
    // Whether a type is a lamp is decided with its parent's properties, but the light record is
    // made from the type's own. The knob has no "light" of its own, so switching it on clears the
    // flag and adds no record.
    child->parentIndex = lamp->index;
    world->SetCellFlags(4, 0, CELL_OPEN);
    AIManager::SwitchLight(4, 0, true);
    EXPECT_FALSE(world->TestCellFlag(4, 0, CELL_OPEN));
    EXPECT_TRUE(world->staticLightRecords.empty());
}

// The board does not look for an equal order before it adds one. Keeping to a single order per
// lamp is the watcher's work, as the next tests show.
TEST_F(LightSwitchTest, LightOrdersAreAppendedEvenBesideAnEqualOne) {
    CharTask* first = board->AddLightOrder(vec2<int>(0, 0));
    CharTask* second = board->AddLightOrder(vec2<int>(0, 0));
    ASSERT_NE(first, second);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 2);
    EXPECT_EQ(first->param1, -1);
    EXPECT_EQ(first->param2, -1);
    EXPECT_EQ(first->active, 1);
    EXPECT_EQ(first->worker, nullptr);
    EXPECT_EQ(first->keepWhenSuspended, 0);
    EXPECT_EQ(first->reserved, 0);
}

// Nearness is the squared distance in cells: 50 still counts as near and 53 does not. The first
// Update after the switch-off looks at once, and later looks wait a second.
TEST_F(LightSwitchTest, TheWatcherOrdersALightOnceADwarfComesNear) {
    AIManager::SwitchLight(0, 0, false);
    TaskManager* deferred = TaskManager::Instance();
    Station(vec2<int>(7, 2));  // 49 + 4 = 53: too far
    deferred->Update(0.1f);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 0);
    // The next look comes a second after the last.
    board->workers[0]->cell = vec2<int>(7, 1);  // 49 + 1 = 50: near
    deferred->Update(0.5f);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 0);
    // 0.5 + 0.6 = 1.1 seconds use up the wait, yet this Update places no order. The look comes
    // with the Update after it, however short that one is.
    deferred->Update(0.6f);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 0);
    deferred->Update(0.1f);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 1);
    // One order for as long as it stands.
    for (int i = 0; i < 30; ++i) deferred->Update(0.1f);
    // Three more seconds give the watcher time for further looks, and it must find its order still
    // on the board and add none.
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 1);
    EXPECT_EQ(Watchers().size(), 1u);
}

TEST_F(LightSwitchTest, WaterTakesTheOrderBackAndADroppedOrderComesAgain) {
    AIManager::SwitchLight(0, 0, false);
    Station(vec2<int>(1, 1));
    TaskManager* deferred = TaskManager::Instance();
    // One short Update is enough for the first order, because a new watcher does not wait a second
    // before its first look.
    deferred->Update(0.1f);
    ASSERT_EQ(LightOrdersAt(vec2<int>(0, 0)), 1);
    Flood(true);
    // Only 0.1 seconds have passed since the last look, so taking the order back from a wet lamp
    // does not wait for the next one.
    deferred->Update(0.1f);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 0);
    // The mark is cleared with the order, so the watcher is free to place another when the water
    // has gone.
    EXPECT_EQ(Watchers()[0]->placed, 0);
    for (int i = 0; i < 20; ++i) deferred->Update(0.1f);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 0);
    Flood(false);
    // Twelve steps make 1.2 seconds, which covers the wait of one second and the Update that looks
    // after it.
    for (int i = 0; i < 12; ++i) deferred->Update(0.1f);
    ASSERT_EQ(LightOrdersAt(vec2<int>(0, 0)), 1);
    // The board dropped it (nobody could reach it): the lamp asks again.
    board->RemoveTasksAt(vec2<int>(0, 0), CharTaskKind::Light);
    // The order was taken away behind the watcher's back, so it has to look at the board itself to
    // learn that it must ask again.
    for (int i = 0; i < 12; ++i) deferred->Update(0.1f);
    EXPECT_EQ(LightOrdersAt(vec2<int>(0, 0)), 1);
}

TEST_F(LightSwitchTest, RelightingEndsTheWatcher) {
    AIManager::SwitchLight(0, 0, false);
    Station(vec2<int>(0, 2));
    TaskManager::Instance()->Update(0.1f);
    ASSERT_EQ(LightOrdersAt(vec2<int>(0, 0)), 1);
    // The lamp is lit directly while its order still stands, as if something other than the
    // ordered dwarf had done it.
    AIManager::SwitchLight(0, 0, true);
    // This single 0.1 second step is enough for the watcher to go, though the second between looks
    // is not over.
    TaskManager::Instance()->Update(0.1f);
    EXPECT_TRUE(Watchers().empty());
    EXPECT_EQ(world->staticLightRecords.size(), 1u);
}

TEST_F(LightSwitchTest, RisingWaterPutsTheLampOut) {
    AIManager::SwitchLight(0, 0, true);
    // Levels count from the bottom row, five to a cell. The map has 4 rows and the lamp is in the
    // top one, so base is 3 * 5 = 15. Levels 15 and 16 leave it burning; after 17 and 18 it is
    // out, and the further rise has not added a second watcher.
    const int base = (world->height - 1) * 5;
    Water::Instance()->SetSubLevel(0, base);
    Water::Instance()->SetSubLevel(0, base + 1);
    EXPECT_EQ(world->staticLightRecords.size(), 1u);
    Water::Instance()->SetSubLevel(0, base + 2);
    Water::Instance()->SetSubLevel(0, base + 3);
    EXPECT_TRUE(world->staticLightRecords.empty());
    EXPECT_TRUE(world->TestCellFlag(0, 0, CELL_OPEN));
    EXPECT_EQ(Watchers().size(), 1u);
}

TEST_F(LightSwitchTest, AWatcherRecordKeepsCellAndFlagsAndRefusesAShortRecord) {
    BurnLightTask saved(0, 0);
    // Set to 1 so that the saved byte differs from that of a watcher without an order, and a lost
    // field shows after loading.
    saved.placed = 1;
    const std::string bytes = Written([&](engFile& f) { saved.Save(f); });
    // Four bytes each for x and y and one for each of two flags: 4 + 4 + 1 + 1 = 10.
    ASSERT_EQ(bytes.size(), 10u);
    // Starts at another cell, so the zeros checked below must come from the record and not from
    // the constructor.
    BurnLightTask loaded(5, 5);
    ASSERT_TRUE(loaded.Load(*Reading(bytes)));
    EXPECT_EQ(loaded.x, 0);
    EXPECT_EQ(loaded.y, 0);
    EXPECT_EQ(loaded.placed, 1);
    EXPECT_FALSE(loaded.finished);
    EXPECT_EQ(loaded.y, 0);
    EXPECT_EQ(Written([&](engFile& f) { loaded.Save(f); }), bytes);
    BurnLightTask cut(5, 5);
    // Nine of the ten bytes: a record that lacks just its last flag is refused too.
    EXPECT_FALSE(cut.Load(*Reading(bytes.substr(0, 9))));
}

TEST_F(LightSwitchTest, SwitchesRebuildTheLightTreeOnceBeforeTheNextQuery) {
    for (const vec2<int>& cell : {vec2<int>(5, 2), vec2<int>(7, 1)})
        world->CellAt(cell.x, cell.y)->fg = static_cast<int16_t>(TypeIndex("lamp"));
    // The three lamps were written into the cells without their lights. Marking them dark first
    // makes the switches below real changes from off to on.
    world->SetCellFlags(0, 0, CELL_OPEN);
    world->SetCellFlags(5, 2, CELL_OPEN);
    world->SetCellFlags(7, 1, CELL_OPEN);
    for (const vec2<int>& cell : {vec2<int>(0, 0), vec2<int>(5, 2), vec2<int>(7, 1)})
        AIManager::SwitchLight(cell.x, cell.y, true);
    // Brings the tree up to date now, so that the root kept here covers the three lights and a
    // later rebuild would be noticed.
    world->staticLights.Flush();
    QuadTreeNode* before = world->staticLights.root;
    ASSERT_NE(before, nullptr);
    // Putting out the first lamp moves the last record into its index: the
    // tree is not rebuilt by the switches themselves.
    AIManager::SwitchLight(0, 0, false);
    AIManager::SwitchLight(5, 2, false);
    // A switch marks the tree as stale and leaves the old root in place, so several switches in a
    // row cost one rebuild, at the next query.
    EXPECT_TRUE(world->staticLights.stale);
    EXPECT_EQ(world->staticLights.root, before);
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    // The first query walks a tree over the records as they are now.
    std::vector<TBaseColor3<int>> lazy;
    const float b = static_cast<float>(world->blockSize);
    for (int y = 0; y < world->height; ++y)
        for (int x = 0; x < world->width; ++x) {
            // Samples the middle of the cell. Both loops go row by row, so lazy[i] belongs to the
            // same cell in each.
            const float point[2] = {(static_cast<float>(x) + 0.5f) * b, (static_cast<float>(y) + 0.5f) * b};
            lazy.push_back(world->staticLights.LightAt(point));
        }
    EXPECT_FALSE(world->staticLights.stale);
    // The direct rebuild serves as the reference: equal light in all the cells means the tree
    // built by the first query had the right records.
    world->RebuildStaticLights();
    size_t i = 0;
    for (int y = 0; y < world->height; ++y)
        for (int x = 0; x < world->width; ++x) {
            const float point[2] = {(static_cast<float>(x) + 0.5f) * b, (static_cast<float>(y) + 0.5f) * b};
            EXPECT_EQ(world->staticLights.LightAt(point), lazy[i++]) << x << "," << y;
        }
    // Cell (7, 1) has index 1 * 8 + 7 = 15 and holds the lamp still shining. Without this check,
    // two trees that light nothing would also compare equal.
    EXPECT_NE(lazy[static_cast<size_t>(1 * world->width + 7)], TBaseColor3<int>());
}

TEST_F(LightSwitchTest, APeersSetBlockSwitchesOnlyALampOfTheGrid) {
    auto message = [](int32_t x, int32_t y, size_t size) {
        std::vector<uint8_t> data(NET_MSG_SET_BLOCK_SIZE, 0);
        data[0] = NET_MSG_SET_BLOCK;
        PutNetInt32(data, 4, x);
        PutNetInt32(data, 8, y);
        PutNetInt32(data, 12, 0);
        PutNetInt32(data, 20, 7);  // a player word that names no one we trust
        // Cut last: the fields are written into a buffer of full size, so a short message can be
        // made without writing past its end.
        data.resize(size);
        return data;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const wchar_t* why;
    };
    const Case cases[] = {
        {"a short message", message(0, 0, NET_MSG_SET_BLOCK_SIZE - 1), L"short message"},
        {"an empty message", {}, L"short message"},
        {"left of the map", message(-1, 0, NET_MSG_SET_BLOCK_SIZE), L"outside the grid"},
        {"far below the map", message(0, 0x7fffffff, NET_MSG_SET_BLOCK_SIZE), L"outside the grid"},
        {"light without switch", message(2, 0, NET_MSG_SET_BLOCK_SIZE), L"no switchable light"},
        {"switch without light", message(4, 0, NET_MSG_SET_BLOCK_SIZE), L"no switchable light"},
        {"an empty cell", message(1, 0, NET_MSG_SET_BLOCK_SIZE), L"no switchable light"},
    };
    // The whole row is marked dark, so a refused message that switched something on after all
    // would show as a cleared flag.
    for (int x = 0; x < world->width; ++x) world->SetCellFlags(x, 0, CELL_OPEN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the reason found below was logged for this message and not for
        // an earlier one.
        log->lines.clear();
        NetMessage received;
        // The message points into the case's bytes, which stay alive through the call. The empty
        // case has no bytes to point at and passes null with size 0.
        received.data = c.bytes.empty() ? nullptr : c.bytes.data();
        received.size = c.bytes.size();
        received.sender = 2;
        EXPECT_FALSE(ApplySetBlockLight(received));
        bool logged = false;
        for (const auto& line : log->lines) logged = logged || line.first.find(c.why) != std::wstring::npos;
        EXPECT_TRUE(logged);
        EXPECT_TRUE(world->staticLightRecords.empty());
        for (int x = 0; x < world->width; ++x) EXPECT_TRUE(world->TestCellFlag(x, 0, CELL_OPEN)) << x;
    }
    // The same builder with a real lamp's cell is accepted, so the refusals above come from the
    // size or the cell named in each case.
    const std::vector<uint8_t> lamp = message(0, 0, NET_MSG_SET_BLOCK_SIZE);
    NetMessage received;
    received.data = lamp.data();
    received.size = lamp.size();
    received.sender = 2;
    ASSERT_TRUE(ApplySetBlockLight(received));
    EXPECT_FALSE(world->TestCellFlag(0, 0, CELL_OPEN));
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    // The light is marked as when sending is off, which is how a peer's change is applied.
    EXPECT_EQ(world->staticLightRecords[0].kind, STATIC_LIGHT_PEER);
    EXPECT_TRUE(NetSendEnabled) << "sending is on again after the peer's change";
}

// A dwarf standing at a dark lamp with its light order: the lamp is lit and
// the order done, whether the lamp switches by its own type or its parent's.
class LampLightingTest : public dwarftest::DwarfWorkTest {
protected:
    LampLightingTest() {
        LoadTables("<resource name='lampr'/>");
        LoadFixtureBlocks(
            "<block name='lamp' resource='lampr' through='true' draw_layer='front' properties='light=3,switch'/>"
            "<block name='lantern' resource='lampr' through='true' draw_layer='front' properties='light=3'/>");
        new Water();
        legend['l'] = worldtest::MapSymbol{"lamp", "", 0, 0};
        legend['n'] = worldtest::MapSymbol{"lantern", "", 0, 0};
        Map({"......", "l.n...", "######"});
        // The lantern switches through its parent.
        world->GetBlockType(TypeIndex("lantern"))->parentIndex = TypeIndex("lamp");
    }
    // Switching a lamp off in the test leaves its watcher in the shared task manager, so it is
    // cleared here as well.
    ~LampLightingTest() override { TaskManager::ClearInstance(); }
};

TEST_F(LampLightingTest, TheDwarfAtTheLampLightsItThoughItsSwitchIsInherited) {
    const struct {
        const char* name;
        vec2<int> at;
    } cases[] = {{"its own switch", {0, 1}}, {"its parent's switch", {2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the lamp out through the board, which sets the flag that the dwarf's work has to
        // clear.
        AIManager::SwitchLight(c.at.x, c.at.y, false);
        ASSERT_TRUE(world->TestCellFlag(c.at.x, c.at.y, CELL_OPEN));
        Ref<Worker> dwarf = Dwarf(c.at);
        // The route is the single cell the dwarf already stands in, so there is no walking between
        // it and the lamp.
        GivePath(*dwarf, {c.at});
        // The order is placed by hand, so the test does not tick the watcher to get one.
        Ref<CharTask> order = Order(c.at, CharTaskKind::Light);
        dwarf->currentOrder = order;
        dwarf->job = AIAction::LightLamp;
        // With this job, a stopped state and the order in hand, the dwarf is where it would be on
        // arrival, and one Update has to light the lamp, drop the order and end the job.
        dwarf->state = AIAction::Stopped;
        dwarf->Update(dwarftest::kStep);
        EXPECT_FALSE(world->TestCellFlag(c.at.x, c.at.y, CELL_OPEN));
        EXPECT_GE(world->FindStaticLight(c.at), 0);
        EXPECT_EQ(AIManager::Instance()->FindTaskAt(c.at, CharTaskKind::Light), nullptr);
        EXPECT_EQ(dwarf->job, AIAction::None);
        // Takes the first case's dwarf off the board before the second case makes its own.
        AIManager::Instance()->workers.clear();
    }
}

// The deferred tasks' section of a saved game.
class LightTaskSaveTest : public LightSwitchTest {
protected:
    bool Logged(const std::wstring& part) const {
        for (const auto& line : log->lines)
            if (line.first.find(part) != std::wstring::npos) return true;
        return false;
    }
};

TEST_F(LightTaskSaveTest, TheTasksComeBackInOrderAndSaveAgainByteForByte) {
    TaskManager* deferred = TaskManager::Instance();
    AIManager::SwitchLight(0, 0, false);
    // The first watcher is saved with an order placed and the second without, so the two records
    // differ in this byte as well as in their cells.
    Watchers()[0]->placed = 1;
    deferred->AddTask(new TimerWorkerAddTask(2.5f));
    world->CellAt(5, 2)->fg = static_cast<int16_t>(TypeIndex("lamp"));
    AIManager::SwitchLight(5, 2, false);
    deferred->AddTask(new AddSlugTask());
    // A task added with a key is the fifth one here, yet the section counts four and has no record
    // of it.
    deferred->AddTask(new TimerWorkerAddTask(9.0f), "kept apart");
    const std::string bytes = Written([&](engFile& f) { deferred->Save(f); });
    // The section is the number of tasks and then, for each in list order, its type name followed
    // by its own fields. Writing the bytes out fixes the format, which a round trip alone would
    // not.
    savetest::Bytes expected;
    expected.I32(4)
        .Str("BurnLightTask")
        .I32(0)
        .I32(0)
        .U8(1)
        .U8(0)
        .Str("TimerWorkerAddTask")
        .F32(2.5f)
        .U8(0)
        .Str("BurnLightTask")
        .I32(5)
        .I32(2)
        .U8(0)
        .U8(0)
        .Str("AddSlugTask")
        .U8(0);
    EXPECT_EQ(bytes, expected.data) << "keyed tasks are not kept";

    TaskManager::ClearInstance();
    TaskManager* loaded = TaskManager::Instance();
    // One task is there before the load. If loading added to the list, there would be five tasks
    // and not four.
    loaded->AddTask(new TimerWorkerAddTask(1.0f));
    ASSERT_TRUE(loaded->Load(*Reading(bytes)));
    ASSERT_EQ(loaded->tasks.size(), 4u) << "the list before the load is replaced";
    auto* lamp = dynamic_cast<BurnLightTask*>(loaded->tasks[2].Get());
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->y, 2);
    auto* timer = dynamic_cast<TimerWorkerAddTask*>(loaded->tasks[1].Get());
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->delay, 2.5f);
    EXPECT_NE(dynamic_cast<AddSlugTask*>(loaded->tasks[3].Get()), nullptr);
    // Saving the loaded tasks gives the same bytes, so no field was dropped or changed on the way.
    EXPECT_EQ(Written([&](engFile& f) { loaded->Save(f); }), bytes);
    // A loaded watcher goes on watching its lamp.
    EXPECT_EQ(Watchers().size(), 2u);
}

TEST_F(LightTaskSaveTest, ABadSectionIsRefusedWithALogLine) {
    // One whole watcher record with its type name, which the cases below cut short or put under a
    // wrong count.
    const std::string lamp = savetest::Bytes().Str("BurnLightTask").I32(0).I32(0).U8(0).U8(0).data;
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* line;
    };
    // A wrong count is caught at two places. Ten is refused against the bytes left before a task
    // is read, while two gets past that check and fails when the second name is missing.
    const Case cases[] = {
        {"a count past the bytes left", savetest::Bytes().I32(10).Raw(lamp).data, L"task count"},
        {"a second record missing", savetest::Bytes().I32(2).Raw(lamp).data, L"short task type name"},
        {"a huge count", savetest::Bytes().I32(0x7fffffff).Raw(lamp).data, L"task count"},
        {"a negative count", savetest::Bytes().I32(-1).Raw(lamp).data, L"task count"},
        {"an unknown type", savetest::Bytes().I32(1).Str("NoSuchTask").U8(0).U8(0).data, L"unknown task type"},
        {"a short record", savetest::Bytes().I32(1).Raw(lamp.substr(0, lamp.size() - 1)).data,
         L"short BurnLightTask record"},
        {"a name longer than the bytes", savetest::Bytes().I32(1).I32(900).Raw("Burn").data, L"short task type name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->lines.clear();
        // A new manager for each case, so a list left by the case before has no part in the
        // result.
        TaskManager::ClearInstance();
        EXPECT_FALSE(TaskManager::Instance()->Load(*Reading(c.bytes)));
        EXPECT_TRUE(Logged(std::wstring(L"TaskManager::Load() ") + c.line));
    }
    // The same record under the right count loads, which shows that the refusals come from what
    // each case changed.
    EXPECT_TRUE(TaskManager::Instance()->Load(*Reading(savetest::Bytes().I32(1).Raw(lamp).data)));
}

}  // namespace
