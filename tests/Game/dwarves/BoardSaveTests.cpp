// The task board's section of a saved game: orders, dwarves and craft
// requests survive a save and a load byte for byte; older files give the
// fields their version has; holders, dropped orders, unknown products and
// counts the file cannot hold; a dropped item gets its dwarf back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardRelease.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "CreatureSectionKit.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Skills.h"
#include "dwarves/Worker.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "session/GameSaveHeader.h"

namespace {

// Checks the board's section of a save in two ways: boards filled in code are saved and loaded
// into a new one, and sections written byte by byte, or patched at computed offsets, represent
// older or damaged files. The fixture provides small data tables and a 30 by 12 map, and the tests
// share the global board, creature manager and SaveVersion with it. SaveVersion must match the
// bytes before a load, as it tells the reader which fields to expect. Saved bytes have to be taken
// before FreshBoard drops the board they come from.
const char* const kBoardSaveCreatures =
    "<creatures>"
    "<creature name='worker'><params><ai value='worker'/><healt value='100'/></params></creature>"
    "<creature name='goblin'><params><ai value='goblin'/><healt value='30'/></params></creature>"
    "</creatures>";

const char* const kBoardSaveResources =
    "<resource name='plank' application='building'/>"
    "<resource name='ingot' application='building'/>"
    "<resource name='sword' application='creature' class='weapon'/>";

// One order record as the section holds it, names given as text.
struct BoardSaveOrder {
    std::string resource;
    std::string type;
    vec2<int> cell;
    int32_t kind = CharTaskKind::Dig;
    // Index into the dwarves as they were saved, -1 for nobody.
    int32_t holder = -1;
    int32_t requestId = 0;
    int32_t station = 0;
};

// Gives each test its own blocks, resources, creatures and skills, and puts the globals back when
// it ends. Only the worker has the ai value that makes a dwarf; the goblin serves as a plain
// creature and as a type no dwarf can be made from.
class BoardSaveTest : public worldtest::WorldTest {
protected:
    BoardSaveTest() {
        LoadFixtureBlocks();
        LoadTables(kBoardSaveResources);
        PutFile("data/creatures.xml", kBoardSaveCreatures);
        PutFile("data/skills.xml", "<skills><skill name='miner' title='Miner' properties='miner=1'/></skills>");
        XmlLoader::Instance()->LoadTemplates();
        SkillTypes().clear();
        // Twelve rows of thirty cells: rows 0 to 10 are '.', row 11 is '#'. The tests place their
        // dwarves on row 10, right above it.
        std::vector<std::string> rows(12, std::string(30, '.'));
        rows.back() = std::string(30, '#');
        Map(rows);
        CurrentWorld = world.Get();
        SaveVersion = SAVE_FORMAT_VERSION;
        // A value unlike the timers the tests write, so that 77 after a load can only have come
        // from the config.
        Config::Instance()->respawnworkertimefreq = 77.0f;
    }
    ~BoardSaveTest() override {
        ClearBoard();
        MonstersManager::ClearInstance();
        SkillTypes().clear();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    static void ClearBoard() { boardtest::DropBoard(); }
    // A new board, as a load makes one.
    static AIManager* FreshBoard() {
        ClearBoard();
        return AIManager::Instance();
    }

    int Resource(const char* name) const { return world->FindResourceIndex(HashStringBase<32>(name)); }

    static std::string Saved(const AIManager& board) {
        engMemoryFile out;
        board.Save(out);
        return out.Bytes();
    }
    // Returns the result of the load and, when left is given, how many bytes the board did not
    // consume. That number is set on a failed load too, from where the reader stopped.
    static bool LoadInto(AIManager& board, const std::string& bytes, size_t* left = nullptr) {
        engMemoryFile in(bytes);
        const bool ok = board.Load(in);
        if (left) *left = bytes.size() - static_cast<size_t>(in.Tell());
        return ok;
    }

    // A board section of the version, written by hand with the gates the
    // reader follows; no dwarves, an empty creature section.
    static std::string Section(int version, const std::vector<BoardSaveOrder>& orders, int32_t station,
                               uint32_t product, float respawn) {
        savetest::Bytes b;
        b.I32(static_cast<int32_t>(orders.size()));
        for (const BoardSaveOrder& o : orders) {
            // With empty names an order is 49 bytes in the current version: 5 for each name (a
            // 4-byte length and the terminator), 22 for the other fields of this row, 9 for the
            // next row, and 4 each for the request id and the station. The patched offsets further
            // down count on it.
            b.Str(o.resource).Str(o.type).I32(o.cell.x).I32(o.cell.y).I32(1).F32(2.5f).U8(1).U8(0).I32(o.kind);
            b.U8(1).I32(o.holder).I32(-1);
            if (version >= 115) b.I32(o.requestId);
            if (version >= 169) b.I32(o.station);
        }
        b.I32(3).I32(0);                              // population record, no dwarves
        b.U8(1).I32(4).I32(5).I32(-1).I32(6).I32(7);  // flagA, pair, selected, valueC, newWorkerCount
        // One craft request behind its count: 16 bytes, of which the product is the second field.
        // The caller passes the product as the version stores it, an index below 139 and a hash
        // from there on.
        if (version >= 87) b.I32(1).I32(station).U32(product).F32(1.5f).I32(42);
        if (version >= 112) b.F32(respawn);
        if (version >= 267) b.I32(12).I32(13);
        b.Raw(creaturesection::EmptySection(version));
        return b.data;
    }
};

// Fills the board with values that vary by index, saves it, loads the bytes into a new board and
// saves again. Comparing the two saves covers fields that no single check names, because a value
// lost on the way in would be written back differently.
TEST_F(BoardSaveTest, FiftyDwarvesThreeHundredOrdersAndTwentyRequestsSaveLoadAndSaveAgainByteExact) {
    AIManager* board = AIManager::Instance();
    for (int i = 0; i < 50; ++i) {
        Worker* w = board->CreateWorker("worker", vec2<int>(i % 30, 10));
        ASSERT_NE(w, nullptr);
        w->health = 10.0f + static_cast<float>(i);
    }
    // Each newcomer set the others waving; a load ends a wave (it is not
    // saved), so the colony is saved at rest.
    for (int i = 0; i < 50; ++i) board->workers[i]->state = AIAction::None;
    board->populationRecord = 50;
    const int plank = Resource("plank");
    const int stone = world->FindBlockTypeIndex(HashStringBase<32>("stone"));
    const int kinds[] = {CharTaskKind::Dig,     CharTaskKind::Build,   CharTaskKind::Collect, CharTaskKind::Craft,
                         CharTaskKind::Fishing, CharTaskKind::Replace, CharTaskKind::Catch,   CharTaskKind::Light};
    // A lamp order outlives the load only where its cell is open. Every eighth order is one, so
    // without this flag they would be dropped and the later orders would move up.
    world->SetCellFlags(3, 3, CELL_OPEN);
    for (int i = 0; i < 300; ++i) {
        const int kind = kinds[i % 8];
        const vec2<int> cell = kind == CharTaskKind::Light ? vec2<int>(3, 3) : vec2<int>(i % 30, i / 30);
        Ref<CharTask> order(
            new CharTask(cell.x, cell.y, kind, i % 3 == 0 ? plank : -1, i % 2 == 0 ? stone : -1, nullptr));
        order->timer = 0.25f * static_cast<float>(i);
        order->layer = i % 2;
        order->active = static_cast<uint8_t>(i % 2);
        order->requestId = i;
        order->stationProperty = i % 5;
        // Orders 0, 7, 14 and so on get a holder. Order 7 has dwarf 7, while order 56 wraps round
        // to dwarf 6.
        if (i % 7 == 0) order->worker = board->workers[i % 50].Get();
        board->orders.push_back(order);
    }
    for (int i = 0; i < 20; ++i) board->rodadRequests.push_back(RodadRequest{i, Resource("ingot"), 3.0f + i, 100 + i});
    board->respawnTimer = 12.5f;
    board->nextWorkerSerial = 50;
    board->deathCounter = 3;
    board->flagA = 1;
    board->pair = vec2<int>(8, 9);
    board->valueC = 11;
    board->newWorkerCount = 2;

    const std::string first = Saved(*board);
    AIManager* loaded = FreshBoard();
    size_t left = 1;
    ASSERT_TRUE(LoadInto(*loaded, first, &left));
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(loaded->workers.Size(), 50);
    ASSERT_EQ(loaded->orders.Size(), 300);
    ASSERT_EQ(loaded->rodadRequests.size(), 20u);
    EXPECT_EQ(loaded->orders[7]->worker, loaded->workers[7].Get());
    EXPECT_EQ(loaded->orders[3]->param1, plank);
    EXPECT_EQ(loaded->orders[4]->param2, stone);
    const std::string second = Saved(*loaded);
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    // Here at is the length of the common beginning. It reaches first.size() also when the second
    // save is longer, which is why the sizes are compared as well.
    EXPECT_EQ(at, first.size()) << "the second save differs from byte " << at << " of " << first.size();
    EXPECT_EQ(second.size(), first.size());
}

// Loads sections of versions that lie just before a format change, and one of the current version,
// and expects a field newer than the file to hold its default. At 114, for example, the request
// and the respawn timer are there, but the order's request id, written from 115, is 0.
TEST_F(BoardSaveTest, OlderFilesReadTheFieldsTheirVersionHas) {
    const uint32_t ingotHash = HashStringBase<32>("ingot").hash;
    const int ingot = Resource("ingot");
    struct Case {
        int version;
        size_t requests;
        int product;  // the loaded request's product
        int32_t requestId;
        int32_t station;
        float respawn;
        int32_t serial;
    };
    // The request's resource is written as an index below 139 and as a hash
    // from there on; the respawn timer is 77 when a save had none.
    const Case cases[] = {
        {86, 0, -1, 0, 0, 0.0f, 0},
        {111, 1, ingot, 0, 0, 0.0f, 0},
        {114, 1, ingot, 0, 0, 9.0f, 0},
        {138, 1, ingot, 21, 0, 9.0f, 0},
        {168, 1, ingot, 21, 0, 9.0f, 0},
        {266, 1, ingot, 21, 22, 9.0f, 0},
        {SAVE_FORMAT_VERSION, 1, ingot, 21, 22, 9.0f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const uint32_t product = c.version >= 139 ? ingotHash : static_cast<uint32_t>(ingot);
        const std::string bytes =
            Section(c.version, {{"plank", "dirt", {4, 5}, CharTaskKind::Build, -1, 21, 22}}, 9, product, 9.0f);
        SaveVersion = c.version;
        AIManager* board = FreshBoard();
        size_t left = 1;
        ASSERT_TRUE(LoadInto(*board, bytes, &left));
        EXPECT_EQ(left, 0u) << "the whole section is read";
        ASSERT_EQ(board->orders.Size(), 1);
        const CharTask& order = *board->orders[0];
        EXPECT_EQ(order.param1, Resource("plank"));
        EXPECT_EQ(order.param2, world->FindBlockTypeIndex(HashStringBase<32>("dirt")));
        EXPECT_EQ(order.cell, vec2<int>(4, 5));
        EXPECT_EQ(order.requestId, c.requestId);
        EXPECT_EQ(order.stationProperty, c.station);
        EXPECT_EQ(board->populationRecord, 3);
        EXPECT_EQ(board->pair, vec2<int>(4, 5));
        EXPECT_EQ(board->valueC, 6);
        EXPECT_EQ(board->newWorkerCount, 7);
        ASSERT_EQ(board->rodadRequests.size(), c.requests);
        if (c.requests) {
            EXPECT_EQ(board->rodadRequests[0].product, c.product);
            EXPECT_EQ(board->rodadRequests[0].stationProperty, 9);
            EXPECT_EQ(board->rodadRequests[0].id, 42);
        }
        EXPECT_FLOAT_EQ(board->respawnTimer, c.respawn);
        EXPECT_EQ(board->nextWorkerSerial, c.serial);
    }
}

// Each case is one order in a single section. A lamp order stays where the cell is open, as (2, 2)
// is, and goes where it is not, as at (3, 2); shear and free orders go even on the open cell. The
// kept ones have to come back in the sequence written.
TEST_F(BoardSaveTest, LightOrdersOfLitLampsAndShearAndFreeOrdersAreDropped) {
    world->SetCellFlags(2, 2, CELL_OPEN);
    struct Case {
        int32_t kind;
        vec2<int> cell;
        bool kept;
    };
    const Case cases[] = {
        {CharTaskKind::Light, {2, 2}, true}, {CharTaskKind::Light, {3, 2}, false},
        {CharTaskKind::Shear, {2, 2}, false}, {CharTaskKind::Free, {2, 2}, false},
        {CharTaskKind::Catch, {3, 2}, true},  {CharTaskKind::Dig, {3, 2}, true},
    };
    std::vector<BoardSaveOrder> orders;
    for (const Case& c : cases) orders.push_back({"", "", c.cell, c.kind});
    AIManager* board = FreshBoard();
    ASSERT_TRUE(LoadInto(*board, Section(SAVE_FORMAT_VERSION, orders, 0, 0, 0.0f)));
    std::vector<std::pair<int32_t, vec2<int>>> kept;
    for (const Ref<CharTask>& order : board->orders) kept.emplace_back(order->kind, order->cell);
    std::vector<std::pair<int32_t, vec2<int>>> expected;
    for (const Case& c : cases)
        if (c.kept) expected.emplace_back(c.kind, c.cell);
    EXPECT_EQ(kept, expected);
    for (const Ref<CharTask>& order : board->orders) {
        EXPECT_EQ(order->param1, -1) << "an empty name is no resource";
        EXPECT_EQ(order->param2, -1);
    }

    // An order off the grid is no lamp relit but a damaged file.
    savetest::LogErrors errors;
    board = FreshBoard();
    // (-5, 99) is outside the 30 by 12 map, so the load fails instead of dropping the order as it
    // does for the lamp at (3, 2).
    EXPECT_FALSE(LoadInto(*board, Section(SAVE_FORMAT_VERSION, {{"", "", {-5, 99}, CharTaskKind::Light}}, 0, 0, 0.0f)));
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_EQ(errors.lines.back(), "AIManager::Load() order 0 names the cell (-5, 99) outside the grid");
}

// Counted as saved, shear is order 0 and dig is order 1. Dropping shear leaves dig at 0, so using
// the saved numbers on the shortened list would give the shearer the dig order and point the
// digger past the end.
TEST_F(BoardSaveTest, ADwarfsOrderIsTheOneItSavedThoughAnOrderBeforeItWasDropped) {
    AIManager* board = AIManager::Instance();
    Worker* shearer = board->CreateWorker("worker", vec2<int>(1, 10));
    Worker* digger = board->CreateWorker("worker", vec2<int>(2, 10));
    ASSERT_TRUE(shearer && digger);
    Ref<CharTask> shear(new CharTask(1, 1, CharTaskKind::Shear));
    Ref<CharTask> dig(new CharTask(4, 4, CharTaskKind::Dig));
    board->orders.push_back(shear);
    board->orders.push_back(dig);
    shearer->currentOrder = shear;
    digger->currentOrder = dig;
    const std::string bytes = Saved(*board);

    AIManager* loaded = FreshBoard();
    ASSERT_TRUE(LoadInto(*loaded, bytes));
    ASSERT_EQ(loaded->orders.Size(), 1);
    ASSERT_EQ(loaded->workers.Size(), 2);
    EXPECT_EQ(loaded->workers[0]->currentOrder.Get(), nullptr) << "its order was dropped";
    EXPECT_EQ(loaded->workers[1]->currentOrder.Get(), loaded->orders[0].Get()) << "not the order after it";
}

TEST_F(BoardSaveTest, NamesTheDataNoLongerHasLoadMinusOne) {
    AIManager* board = FreshBoard();
    ASSERT_TRUE(LoadInto(*board, Section(SAVE_FORMAT_VERSION, {{"mithril", "granite", {1, 1}}}, 0, 0, 0.0f)));
    ASSERT_EQ(board->orders.Size(), 1);
    EXPECT_EQ(board->orders[0]->param1, -1);
    EXPECT_EQ(board->orders[0]->param2, -1);
}

TEST_F(BoardSaveTest, ACraftRequestWhoseProductIsGoneIsDroppedAndTakesNothingFromTheOneBefore) {
    AIManager* board = AIManager::Instance();
    board->rodadRequests = {RodadRequest{1, Resource("ingot"), 2.0f, 10}, RodadRequest{1, Resource("sword"), 2.0f, 11},
                            RodadRequest{1, Resource("plank"), 2.0f, 12}};
    std::string bytes = Saved(*board);
    // The second request's product hash is made one the data lacks.
    const uint32_t sword = HashStringBase<32>("sword").hash;
    // Found from the end of the save: before the creature section come 12 bytes (the respawn timer
    // and two more values), and before those the three requests of 16 bytes. The second request
    // starts 16 further on, and its product 4 bytes into it.
    const size_t requests = bytes.size() - creaturesection::EmptySection(SAVE_FORMAT_VERSION).size() - 4 * 3 - 16 * 3;
    // Proves the offset before the patch; a change in the layout stops the test here instead of
    // spoiling some other field.
    ASSERT_EQ(static_cast<uint32_t>(savetest::I32At(bytes, requests + 16 + 4)), sword);
    savetest::Bytes patched{bytes};
    patched.PutI32(requests + 16 + 4, static_cast<int32_t>(HashStringBase<32>("no_such_thing").hash));

    AIManager* loaded = FreshBoard();
    ASSERT_TRUE(LoadInto(*loaded, patched.data));
    ASSERT_EQ(loaded->rodadRequests.size(), 2u);
    EXPECT_EQ(loaded->rodadRequests[0].id, 10);
    EXPECT_EQ(loaded->rodadRequests[0].product, Resource("ingot"));
    EXPECT_EQ(loaded->rodadRequests[1].id, 12);
    EXPECT_EQ(loaded->rodadRequests[1].product, Resource("plank"));

    // Before names were hashed, an index outside the table is no product.
    SaveVersion = 120;
    loaded = FreshBoard();
    ASSERT_TRUE(LoadInto(*loaded, Section(120, {}, 4, 99, 0.0f)));
    EXPECT_TRUE(loaded->rodadRequests.empty());
}

// Three dwarves are saved as 0, 1 and 2, the four orders are held by 0, 1, 2 and 2, and the last
// holder is then patched to 3. Only the third dwarf comes back, now at index 0. Holder 2 must
// still find it, so holders have to be matched by the numbering of the save.
TEST_F(BoardSaveTest, HoldersNameTheRosterAsSavedAndTheDeadHoldNothing) {
    AIManager* board = AIManager::Instance();
    Worker* fallen = board->CreateWorker("worker", vec2<int>(1, 10));
    Worker* ghostly = board->CreateWorker("worker", vec2<int>(2, 10));
    Worker* alive = board->CreateWorker("worker", vec2<int>(3, 10));
    ASSERT_TRUE(fallen && ghostly && alive);
    fallen->dead = 1;
    fallen->state = AIAction::Dead;
    ghostly->state = AIAction::Dead;
    board->selectedWorker = alive;
    for (Worker* holder : {fallen, ghostly, alive, alive}) {
        Ref<CharTask> order(new CharTask(5, 5, CharTaskKind::Dig));
        order->worker = holder;
        board->orders.push_back(order);
    }
    savetest::Bytes bytes{Saved(*board)};
    // Empty names: 49 bytes an order; the holder is the 34th byte on.
    ASSERT_EQ(savetest::I32At(bytes.data, 4 + 49 * 2 + 33), 2);
    bytes.PutI32(4 + 49 * 3 + 33, 3);  // past the roster of three

    AIManager* loaded = FreshBoard();
    ASSERT_TRUE(LoadInto(*loaded, bytes.data));
    // The fallen dwarf left the roster; one dead but kept (its state alone)
    // stays only while it has a soul phase, which it lacks.
    std::vector<vec2<int>> roster;
    for (const Ref<Worker>& w : loaded->workers) roster.push_back(w->cell);
    ASSERT_EQ(roster, (std::vector<vec2<int>>{{3, 10}}));
    ASSERT_EQ(loaded->orders.Size(), 4);
    EXPECT_EQ(loaded->orders[0]->worker, nullptr) << "its holder left the roster";
    EXPECT_EQ(loaded->orders[1]->worker, nullptr) << "its holder left the roster";
    EXPECT_EQ(loaded->orders[2]->worker, loaded->workers[0].Get()) << "index 2 as saved, not the shifted roster";
    EXPECT_EQ(loaded->orders[3]->worker, nullptr) << "an index past the roster";
    EXPECT_EQ(loaded->selectedWorker, nullptr) << "the selection is never saved";
}

TEST_F(BoardSaveTest, TheSelectedDwarfIsWrittenMinusOne) {
    AIManager* board = AIManager::Instance();
    Worker* w = board->CreateWorker("worker", vec2<int>(1, 10));
    board->selectedWorker = w;
    board->workers.clear();  // no dwarf record between the counters and the orders
    const std::string bytes = Saved(*board);
    // Orders 0, population, dwarves 0, flagA, pair, then the selection.
    EXPECT_EQ(savetest::I32At(bytes, 4 + 4 + 4 + 1 + 8), -1);
    board->selectedWorker = nullptr;
}

// Each case overwrites one count in a good section with a number that is negative or far beyond
// what the remaining bytes could hold. The load must fail and name that count in its last error.
// Orders are read first, so a bad dwarf or request count can leave the one order behind, hence at
// most one.
TEST_F(BoardSaveTest, CountsTheFileCannotHoldAreRefusedBeforeAnythingIsMade) {
    const std::string good = Section(SAVE_FORMAT_VERSION, {{"", "", {1, 1}}}, 0, 0, 0.0f);
    struct Case {
        const char* what;
        size_t offset;
        int32_t count;
    };
    // Offsets: the order count; the dwarf count after one 49-byte order and
    // the population; the request count after the counters.
    const size_t dwarves = 4 + 49 + 4;
    // 82: after the dwarf count come flagA (1 byte), pair (8), then the selection, valueC and
    // newWorkerCount (4 each).
    const size_t requests = dwarves + 4 + 1 + 8 + 4 + 4 + 4;
    const Case cases[] = {{"order count", 0, 0x10000000},
                          {"order count", 0, -1},
                          {"dwarf count", dwarves, 1000000},
                          {"dwarf count", dwarves, -3},
                          {"craft request count", requests, 0x7fffffff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.count));
        savetest::Bytes bytes{good};
        bytes.PutI32(c.offset, c.count);
        savetest::LogErrors errors;
        AIManager* board = FreshBoard();
        EXPECT_FALSE(LoadInto(*board, bytes.data));
        EXPECT_TRUE(board->workers.empty());
        EXPECT_TRUE(board->rodadRequests.empty());
        EXPECT_LE(board->orders.Size(), 1);
        ASSERT_FALSE(errors.lines.empty());
        EXPECT_NE(errors.lines.back().find(c.what), std::string::npos) << errors.lines.back();
    }
}

// The order and the first dwarf come before the bad record in the section, so they are on the
// board when the load gives up; nothing is rolled back.
TEST_F(BoardSaveTest, AnUnknownDwarfTypeEndsTheLoadKeepingWhatWasRead) {
    AIManager* board = AIManager::Instance();
    board->CreateWorker("worker", vec2<int>(1, 10));
    Worker* second = board->CreateWorker("worker", vec2<int>(2, 10));
    board->orders.push_back(Ref<CharTask>(new CharTask(4, 4, CharTaskKind::Dig)));
    // A type the creature data makes no dwarf of.
    second->name = HashStringBase<32>("goblin");
    const std::string bytes = Saved(*board);

    savetest::LogErrors errors;
    AIManager* loaded = FreshBoard();
    EXPECT_FALSE(LoadInto(*loaded, bytes));
    EXPECT_EQ(loaded->orders.Size(), 1);
    EXPECT_EQ(loaded->workers.Size(), 1);
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_NE(errors.lines.back().find("goblin"), std::string::npos);
}

// A timer at or below zero starts again from the config's 77 if a dwarf comes back with a soul
// phase: 0 with phase 2 and -3 with phase 1 both give 77. A running 5 is kept, and 0 stays 0 when
// the dead dwarf has no soul phase and leaves the roster.
TEST_F(BoardSaveTest, ARespawnTimerRunsAgainWhileASoulWaits) {
    struct Case {
        float saved;
        int32_t soulPhase;
        float loaded;
    };
    const Case cases[] = {{0.0f, 2, 77.0f}, {-3.0f, 1, 77.0f}, {0.0f, 0, 0.0f}, {5.0f, 2, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soulPhase);
        ClearBoard();
        AIManager* board = AIManager::Instance();
        Worker* w = board->CreateWorker("worker", vec2<int>(1, 10));
        w->dead = 1;
        w->state = AIAction::Dead;
        w->soulPhase = c.soulPhase;
        board->respawnTimer = c.saved;
        const std::string bytes = Saved(*board);
        AIManager* loaded = FreshBoard();
        ASSERT_TRUE(LoadInto(*loaded, bytes));
        EXPECT_EQ(loaded->workers.Size(), c.soulPhase != 0 ? 1 : 0) << "a dead dwarf stays while its soul does";
        EXPECT_FLOAT_EQ(loaded->respawnTimer, c.loaded);
    }
}

// The item is saved with its dwarf's index, 1, and its load only stores that number in
// carrierIndex; AfterLoad turns it into the pointer and sets the index back to -1. The two steps
// let an item be read while the roster is not back yet.
TEST_F(BoardSaveTest, ADroppedItemGetsItsDwarfBackAfterTheLoad) {
    AIManager* board = AIManager::Instance();
    board->CreateWorker("worker", vec2<int>(1, 10));
    Worker* carrier = board->CreateWorker("worker", vec2<int>(2, 10));
    Ref<DynamicEntity> item(new DynamicEntity(Resource("plank"), -1));
    item->worker = carrier;
    engMemoryFile out;
    item->Save(out, *world);
    Ref<DynamicEntity> copy(new DynamicEntity(-1, -1));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(copy->Load(in, *world));
    EXPECT_EQ(copy->carrierIndex, 1);
    EXPECT_EQ(copy->worker, nullptr) << "resolved once the roster is back";

    Ref<DynamicEntity> lost(new DynamicEntity(Resource("plank"), -1));
    lost->carrierIndex = 2;
    Ref<DynamicEntity> unreserved(new DynamicEntity(Resource("plank"), -1));
    world->dynamicObjects = {copy, lost, unreserved};
    world->AfterLoad();
    EXPECT_EQ(copy->worker, carrier);
    EXPECT_EQ(lost->worker, nullptr) << "an index past the roster";
    EXPECT_EQ(unreserved->worker, nullptr);
    EXPECT_EQ(copy->carrierIndex, -1);
    world->dynamicObjects.clear();
}

// The save had two dwarves and the load keeps one, so dwarf 1 is now workers[0]. The numbering of
// the save has to last until AfterLoad: index 1 finds the surviving dwarf, and index 0 gives null
// rather than the dwarf that moved into its place.
TEST_F(BoardSaveTest, ADroppedItemNamesItsDwarfAsTheSaveHadIt) {
    AIManager* board = AIManager::Instance();
    Worker* fallen = board->CreateWorker("worker", vec2<int>(1, 10));
    board->CreateWorker("worker", vec2<int>(2, 10));
    fallen->dead = 1;
    const std::string bytes = Saved(*board);
    AIManager* loaded = FreshBoard();
    ASSERT_TRUE(LoadInto(*loaded, bytes));
    ASSERT_EQ(loaded->workers.Size(), 1);
    Ref<DynamicEntity> kept(new DynamicEntity(Resource("plank"), -1));
    kept->carrierIndex = 1;
    Ref<DynamicEntity> orphan(new DynamicEntity(Resource("plank"), -1));
    orphan->carrierIndex = 0;
    world->dynamicObjects = {kept, orphan};
    world->AfterLoad();
    EXPECT_EQ(kept->worker, loaded->workers[0].Get());
    EXPECT_EQ(orphan->worker, nullptr) << "its dwarf left the roster";
    world->dynamicObjects.clear();
}

// Two goblins are saved, and the first is renamed in the bytes. The record's end, stored ahead of
// the name, lets the reader step over it and go on to the second, recognised by its cell (6, 7).
TEST_F(BoardSaveTest, TheCreatureSectionFollowsAndSkipsAKindNoLongerMade) {
    MonstersManager* monsters = MonstersManager::Instance();
    Creature* first = monsters->CreateCreature(HashStringBase<32>("goblin"), nullptr, 0);
    Creature* second = monsters->CreateCreature(HashStringBase<32>("goblin"), nullptr, 0);
    ASSERT_TRUE(first && second);
    first->SetCell(3, 4);
    second->SetCell(6, 7);
    AIManager* board = AIManager::Instance();
    std::string bytes = Saved(*board);
    // The first creature's kind is renamed to one the data lacks.
    const std::string goblin = std::string("\x07\0\0\0goblin\0", 11);
    const size_t at = bytes.find(goblin);
    ASSERT_NE(at, std::string::npos);
    // The new name has six letters too, so the length and the stored record ends stay right.
    bytes.replace(at, goblin.size(), std::string("\x07\0\0\0dragon\0", 11));

    monsters->creatures.clear();
    AIManager* loaded = FreshBoard();
    ASSERT_TRUE(LoadInto(*loaded, bytes));
    ASSERT_EQ(monsters->creatures.size(), 1u);
    EXPECT_EQ(monsters->creatures[0]->GetCell(), vec2<int>(6, 7));

    // An end that points back would read the same records again.
    savetest::Bytes back{bytes};
    // The record's end is held in the 4 bytes before the name. It is pointed 8 bytes before the
    // name, ahead of the end field itself, which would send the reader back.
    back.PutI32(at - 4, static_cast<int32_t>(at - 8));
    savetest::LogErrors errors;
    loaded = FreshBoard();
    EXPECT_FALSE(LoadInto(*loaded, back.data));
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_NE(errors.lines.back().find("outside the file"), std::string::npos);
}

// A kind no longer made whose record gives no end cannot be stepped over: the
// next record would be read from its middle, so the load is refused.
TEST_F(BoardSaveTest, AKindNoLongerMadeWithoutARecordEndRefusesTheLoad) {
    // Both rows give the reader no way to find the next record: the current version has the end
    // field but it is zero, and version 78 has no such field at all.
    const struct {
        const char* name;
        int version;
        bool endField;
    } cases[] = {{"an end of zero", SAVE_FORMAT_VERSION, true}, {"before record ends were written", 78, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = Section(c.version, {}, 0, 0, 0.0f);
        // Cuts off the empty creature section so that one with records can take its place.
        bytes.resize(bytes.size() - creaturesection::EmptySection(c.version).size());
        savetest::Bytes creatures;
        // Announces two records; the load has to stop at the dragon, so the goblin after it is
        // never made.
        creatures.I32(2);
        if (c.endField) creatures.I32(0);
        creatures.Str("dragon").I32(5).I32(6).I32(7);
        if (c.endField) creatures.I32(0);
        creatures.Str("goblin").I32(0x7fffffff);
        SaveVersion = c.version;
        savetest::LogErrors errors;
        AIManager* board = FreshBoard();
        EXPECT_FALSE(LoadInto(*board, bytes + creatures.data));
        ASSERT_FALSE(errors.lines.empty());
        EXPECT_NE(errors.lines.back().find("no creature of the type \"dragon\""), std::string::npos)
            << errors.lines.back();
        EXPECT_TRUE(MonstersManager::Instance()->creatures.empty());
    }
}

}  // namespace
