// The yeti's planning, digging and carrying: what each kind of yeti plans
// when its queue runs empty, where it looks for a block to dig, the "dig"
// message's reach, the way home and its cooldown, the carrying order and the
// delivery on a warehouse cell, the portal passage of a pet, the carried
// icon; and in the running game a yeti on its own digging and a pet
// fetching a dropped resource into the stock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AgentFixtures.h"
#include "PlayingGameFixture.h"
#include "creatures/AI_Tasks.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "monsters/YetiNew.h"
#include "net/NetMessage.h"
#include "objects/DynamicEntity.h"
#include "objects/MPortal.h"
#include "world/GridAlgorithms.h"
#include "world/WorldCell.h"

namespace {

const char* kYetiTaskItems =
    "<items><item name='yeti_crystal' properties='biome1_crystal'/>"
    "<item name='yeti_store' properties='warehouse'/>"
    "<item name='yeti_portal' properties='magic_portal,radius=2,time=30'/></items>";

// A yeti whose peer actions and resets are counted; it stays when no dwarf
// lives, as the fixtures have none.
class RecordingYeti : public YetiNew {
public:
    using YetiNew::YetiNew;
    void Expire() override {}
    void SendAction(int a, float b, float c) override {
        actions.push_back({static_cast<float>(a), b, c});
        YetiNew::SendAction(a, b, c);
    }
    void Reset() override {
        ++resets;
        YetiNew::Reset();
    }
    std::vector<std::vector<float>> actions;
    int resets = 0;
};

class YetiTasksTest : public agenttest::AgentTest {
protected:
    YetiTasksTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + "<block name='ice' file='gfx/ice' properties='ice'/>");
        legend['I'] = worldtest::MapSymbol{"ice", "", 0, 0};
        LoadTables("<resource name='yeti_pelt' file='gfx/pelt'/><resource name='yeti_horn' file='gfx/horn'/>");
        PutFile("data/items.xml", kYetiTaskItems);
        world->LoadItems("data/items.xml");
        Config::Instance()->doagaintime = 4.0f;
        MonstersManager::Instance();
    }
    ~YetiTasksTest() override {
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
    }

    template <class T = RecordingYeti>
    Ref<T> Yeti(int x, int y) {
        Ref<T> yeti = Standing<T>("yeti_biome", x, y);
        yeti->attack = 10.0f;
        yeti->walkSpeed = 60;
        yeti->climbSpeed = yeti->ladderClimbSpeed = 40;
        yeti->width = 24;
        yeti->height = 40;
        yeti->box.SetSize(24.0f, 0.65f * 40.0f);
        yeti->SetCell(x, y);
        yeti->PlaceBox();
        return yeti;
    }
    ItemEntity* Place(const char* type, const vec2<int>& at) {
        ItemEntity* made = world->CreateEntity(world->FindItem(HashStringBase<32>(type)), at);
        EXPECT_NE(made, nullptr) << type;
        return made;
    }
    // A seed whose first unit draw is below (or not below) the bound.
    static uint32_t SeedDrawing(bool below, float bound) {
        for (uint32_t seed = 1;; ++seed) {
            SeedRandom(seed);
            if ((RandomUnit() < bound) == below) return seed;
        }
    }

    // Flat ice underfoot at row 8 (never dug), air above; 80 columns so the
    // world's centre (40, 5) lies far from the left end.
    void IceField() {
        std::vector<std::string> rows(10, std::string(80, '.'));
        rows[8] = std::string(80, 'I');
        rows[9] = std::string(80, '#');
        Map(rows);
        world->horizonRow = 3;
    }
    void Put(int x, int y, char symbol) {
        const worldtest::MapSymbol& s = legend[symbol];
        WorldCell& c = *world->CellAt(x, y);
        c.fg = static_cast<int16_t>(TypeIndex(s.fg));
        c.flags = s.flags;
    }
    void RemoveObjects() {
        world->warehouses.clear();
        while (!world->objects.empty()) world->objects.erase(world->objects.begin());
    }
    // Every cell FindDigTarget gives over many draws.
    static std::set<std::pair<int, int>> DigTargets(YetiNew& yeti) {
        std::set<std::pair<int, int>> out;
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            SeedRandom(seed);
            const vec2<int> c = yeti.FindDigTarget();
            out.insert({c.x, c.y});
        }
        return out;
    }
};

// What a plan looks like from its tasks.
struct YetiPlan {
    std::string kind;  // "none", "roam", "dig", "walk"
    vec2<int> target;
    int walk = 0;
    float idle = 0.0f;
};

YetiPlan ReadPlan(YetiNew& yeti) {
    YetiPlan plan;
    plan.kind = "none";
    if (yeti.queue.empty()) return plan;
    auto* go = dynamic_cast<AI_TaskGoto*>(yeti.queue[0]);
    if (!go) return {"other", {}, 0, 0.0f};
    plan.target = go->target;
    if (auto* walk = dynamic_cast<PathWalk*>(go->maker.Get())) {
        auto* idle = yeti.queue.size() == 2 ? dynamic_cast<AI_TaskIdle*>(yeti.queue[1]) : nullptr;
        if (!idle || go->job != YetiNew::JOB_GO || go->flags != 1) return {"bad roam", {}, 0, 0.0f};
        return {"roam", go->target, walk->walkRange, idle->duration};
    }
    if (go->job == AIAction::Dig) {
        auto* message = yeti.queue.size() == 2 ? dynamic_cast<AI_TaskSendMessageValue*>(yeti.queue[1]) : nullptr;
        if (!message || message->name != "dig" || go->flags != 3 ||
            message->value.GetPoint() !=
                vec2<float>(static_cast<float>(go->target.x), static_cast<float>(go->target.y)))
            return {"bad dig", {}, 0, 0.0f};
        plan.kind = "dig";
        return plan;
    }
    if (go->job == YetiNew::JOB_GO && go->flags == 1 && yeti.queue.size() == 1) plan.kind = "walk";
    return plan;
}

TEST_F(YetiTasksTest, EachKindOfYetiPlansItsOwnTasks) {
    IceField();
    Put(14, 7, '#');
    const vec2<int> home(6, 7);
    const uint32_t digDraw = SeedDrawing(true, 0.1f);
    const uint32_t roamDraw = SeedDrawing(false, 0.3f);
    struct Case {
        const char* what;
        bool captive;
        int freed;
        bool wild;
        int cargo;
        bool diggable;
        vec2<int> homeCell;
        bool crystal;
        uint32_t seed;
        const char* kind;
    } cases[] = {
        {"a captive roams even on a dig draw", true, 0, false, -1, true, home, true, digDraw, "roam"},
        {"on its own it digs on a low draw", false, 0, false, -1, true, home, true, digDraw, "dig"},
        {"on its own it roams on a high draw", false, 0, false, -1, true, home, true, roamDraw, "roam"},
        {"nothing to dig: home", false, 0, false, -1, false, home, true, digDraw, "walk"},
        {"no home: the crystal", false, 0, false, -1, false, {0, 0}, true, digDraw, "walk"},
        {"no crystal either: nothing", false, 0, false, -1, false, {0, 0}, false, digDraw, "none"},
        {"wild on a low draw visits the crystal", false, 1, true, -1, true, home, true, digDraw, "walk"},
        {"wild without a crystal plans nothing", false, 1, true, -1, true, home, false, digDraw, "none"},
        {"wild on a high draw roams", false, 1, true, -1, true, home, true, roamDraw, "roam"},
        {"a pet with empty hands roams", false, 1, false, -1, true, home, true, digDraw, "roam"},
        {"a pet with cargo goes to the clan's home", false, 1, false, 0, true, home, true, digDraw, "walk"},
    };
    world->trackedCell = vec2<int>(30, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(14, 7, c.diggable ? '#' : 'I');
        RemoveObjects();
        const vec2<int> crystalCell(50, 8);
        if (c.crystal) Place("yeti_crystal", crystalCell);
        Ref<YetiNew> yeti = Yeti(12, 7);
        yeti->captive = c.captive;
        yeti->freed = c.freed;
        yeti->wild = c.wild;
        yeti->cargo = c.cargo;
        yeti->homeCell = c.homeCell;
        SeedRandom(c.seed);
        yeti->Think();
        const YetiPlan plan = ReadPlan(*yeti);
        EXPECT_EQ(plan.kind, c.kind);
        if (plan.kind == "dig") {
            EXPECT_EQ(plan.target, vec2<int>(14, 7));
        }
        if (plan.kind == "roam") {
            EXPECT_EQ(plan.target, vec2<int>(0, 0));
            EXPECT_GE(std::abs(plan.walk), YetiNew::ROAM_MIN);
            EXPECT_LE(std::abs(plan.walk), YetiNew::ROAM_MAX);
            EXPECT_GE(plan.idle, 1.0f);
            EXPECT_LE(plan.idle, 3.0f);
        }
        if (plan.kind == "walk") {
            vec2<int> goal = world->trackedCell;
            if (c.freed == 0) goal = GridFloodFill(*world, c.homeCell != vec2<int>(0, 0) ? c.homeCell : crystalCell);
            if (c.wild) goal = GridFloodFill(*world, crystalCell);
            EXPECT_EQ(plan.target, goal);
        }
    }
}

// Roams reach 4 to 8 cells either way and idle 1 to 3 s: over many plans
// both ends of both ranges come up.
TEST_F(YetiTasksTest, ARoamGoesFourToEightCellsEitherWayThenIdlesOneToThreeSeconds) {
    IceField();
    Ref<YetiNew> yeti = Yeti(40, 7);
    yeti->captive = true;
    std::set<int> walks;
    float shortest = 10.0f;
    float longest = 0.0f;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SeedRandom(seed);
        yeti->ClearTasks();
        yeti->Think();
        const YetiPlan plan = ReadPlan(*yeti);
        ASSERT_EQ(plan.kind, "roam");
        walks.insert(plan.walk);
        shortest = std::min(shortest, plan.idle);
        longest = std::max(longest, plan.idle);
    }
    EXPECT_EQ(walks, (std::set<int>{-8, -7, -6, -5, -4, 4, 5, 6, 7, 8}));
    EXPECT_GE(shortest, 1.0f);
    EXPECT_LT(shortest, 1.1f);
    EXPECT_LE(longest, 3.0f);
    EXPECT_GT(longest, 2.9f);
}

TEST_F(YetiTasksTest, NothingIsPlannedWhileATaskIsQueuedOrTheYetiIsBusy) {
    IceField();
    Ref<YetiNew> yeti = Yeti(40, 7);
    yeti->captive = true;
    yeti->AddTask(new AI_TaskWait(5.0f));
    yeti->Think();
    EXPECT_EQ(yeti->queue.size(), 1u);
    yeti->ClearTasks();
    for (int busy : {int{AIAction::TimedAction}, int{AIAction::Attack}, 41, int{AIAction::Escape}}) {
        SCOPED_TRACE(busy);
        yeti->job = busy;
        yeti->Think();
        EXPECT_TRUE(yeti->queue.empty());
    }
    yeti->job = AIAction::None;
    yeti->Think();
    EXPECT_EQ(ReadPlan(*yeti).kind, "roam");
}

// The search stays inside 30 cells of the world's centre, within 10 cells
// of the yeti, above the crystal, and never picks ice.
TEST_F(YetiTasksTest, TheDigSearchKeepsToItsCirclesAndNeverPicksIce) {
    IceField();
    // (9, 7) is only next to cells beyond 30 of the centre (40, 5); (23, 7)
    // only next to cells 10 or more from the yeti. A hole in the ice at
    // (18, 8) lets the search down to the stone of row 9.
    for (int x : {9, 10, 14, 22, 23}) Put(x, 7, '#');
    Put(16, 7, 'I');
    Put(18, 8, '.');
    Ref<YetiNew> yeti = Yeti(12, 7);
    EXPECT_EQ(DigTargets(*yeti), (std::set<std::pair<int, int>>{{10, 7}, {14, 7}, {22, 7}, {17, 9}, {18, 9}, {19, 9}}));

    // A crystal on row 8: the hole is not searched.
    Place("yeti_crystal", vec2<int>(60, 8));
    EXPECT_EQ(DigTargets(*yeti), (std::set<std::pair<int, int>>{{10, 7}, {14, 7}, {22, 7}}));
    // On the yeti's own row: not even where it stands.
    RemoveObjects();
    Place("yeti_crystal", vec2<int>(60, 7));
    EXPECT_EQ(DigTargets(*yeti), (std::set<std::pair<int, int>>{{0, 0}}));

    // Nothing within reach: the no-cell point.
    RemoveObjects();
    Ref<YetiNew> lone = Yeti(40, 7);
    EXPECT_EQ(lone->FindDigTarget(), vec2<int>(0, 0));
}

// A yeti at the grid's left edge: the search never steps off the grid,
// where the linear index of (-k, y) names (width - k, y - 1) and would mark
// the cells beside the block at the right end as seen before the search
// gets there; and no cell beyond the right edge, which the cell tests read
// as the first cell of the next row, is offered.
TEST_F(YetiTasksTest, AtTheGridsEdgeTheSearchStaysOnTheGrid) {
    Map({"..........", "..........", "..........", "#........#", "IIIIIIIIII", "##########"});
    Ref<YetiNew> yeti = Yeti(0, 2);
    EXPECT_EQ(DigTargets(*yeti), (std::set<std::pair<int, int>>{{0, 3}, {9, 3}}));
}

TEST_F(YetiTasksTest, TheCellsAroundAreBlockedBreakableAndNotIceInRowOrder) {
    Map({".......", ".#dI...", ".X.#...", "..#g...", ".......", "......."});
    Ref<YetiNew> yeti = Yeti(0, 0);
    std::vector<vec2<int>> list;
    EXPECT_TRUE(yeti->CollectDigCellsAround({2, 2}, list));
    // Glass lets the yeti in; ice is never dug; the unrevealed stone is
    // breakable.
    EXPECT_EQ(list, (std::vector<vec2<int>>{{1, 1}, {2, 1}, {1, 2}, {3, 2}, {2, 3}}));
    // Appends, repeats kept; an empty neighbourhood answers what the list
    // held already.
    EXPECT_TRUE(yeti->CollectDigCellsAround({1, 2}, list));
    EXPECT_EQ(list.size(), 9u);
    std::vector<vec2<int>> none;
    EXPECT_FALSE(yeti->CollectDigCellsAround({5, 4}, none));
    none.push_back({7, 7});
    EXPECT_TRUE(yeti->CollectDigCellsAround({5, 4}, none));
}

TEST_F(YetiTasksTest, ADigMessageDigsOnlyACellWithinReach) {
    Ground();
    Ref<YetiNew> yeti = Yeti(5, 5);
    struct Case {
        EntityMessage message;
        bool digs;
    } cases[] = {
        {EntityMessage::FromCell({5, 6}), true},
        {EntityMessage::FromCell({6, 6}), true},
        {EntityMessage::FromCell({4, 4}), true},
        {EntityMessage::FromCell({7, 6}), false},
        {EntityMessage::FromCell({5, 3}), false},
        {EntityMessage::FromPoint({5.9f, 6.9f}), true},
        {EntityMessage::FromInt(5), false},
        {EntityMessage::FromPoint({std::numeric_limits<float>::quiet_NaN(), 6.0f}), false},
        {EntityMessage::FromPoint({3.0e9f, 6.0f}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.GetPoint().x);
        yeti->ClearTasks();
        yeti->HandleMessage("dig", c.message);
        ASSERT_EQ(yeti->queue.size(), c.digs ? 1u : 0u);
        if (!c.digs) continue;
        auto* dig = dynamic_cast<AI_TaskDig*>(yeti->queue[0]);
        ASSERT_NE(dig, nullptr);
        EXPECT_FLOAT_EQ(dig->power, 20.0f);
        EXPECT_EQ(dig->cell,
                  vec2<int>(static_cast<int>(c.message.GetPoint().x), static_cast<int>(c.message.GetPoint().y)));
    }
    // As a signal it names no cell.
    yeti->ClearTasks();
    yeti->OnSignal("dig");
    EXPECT_TRUE(yeti->queue.empty());
}

// Planned and begun by the yeti's own frame: the walk ends beside the
// block, the message reaches the yeti and it digs that block.
TEST_F(YetiTasksTest, AYetiOnItsOwnWalksToTheBlockAndDigsIt) {
    IceField();
    Put(15, 7, '#');
    Ref<YetiNew> yeti = Yeti(12, 7);
    MonstersManager::Instance()->creatures.push_back(Ref<Creature>(yeti.Get()));
    SeedRandom(SeedDrawing(true, 0.3f));
    yeti->Think();
    ASSERT_EQ(ReadPlan(*yeti).kind, "dig");
    yeti->thinkTimer = 0.5f;
    AI_TaskDig* dig = nullptr;
    for (int frame = 0; frame < 60 * 20 && !dig; ++frame) {
        PathMaker::StartFrame();
        yeti->Update(1.0f / 60.0f);
        if (!yeti->queue.empty() && yeti->state == AIAction::Dig) dig = dynamic_cast<AI_TaskDig*>(yeti->queue[0]);
    }
    ASSERT_NE(dig, nullptr) << "cell " << yeti->GetCell().x << "," << yeti->GetCell().y << " job " << yeti->job
                            << " state " << yeti->state;
    EXPECT_EQ(dig->cell, vec2<int>(15, 7));
    EXPECT_EQ(yeti->GetCell(), vec2<int>(14, 7));
    EXPECT_FLOAT_EQ(dig->power, 20.0f);
}

TEST_F(YetiTasksTest, GoingHomeClearsTheQueueOncePerCooldown) {
    IceField();
    world->trackedCell = vec2<int>(30, 7);
    Ref<YetiNew> yeti = Yeti(12, 7);
    yeti->AddTask(new AI_TaskWait(5.0f));
    yeti->cellChanged = 0;
    yeti->GoHome();
    ASSERT_EQ(yeti->queue.size(), 1u);
    auto* go = dynamic_cast<AI_TaskGoto*>(yeti->queue[0]);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->target, vec2<int>(30, 7));
    EXPECT_EQ(go->job, YetiNew::JOB_GO);
    EXPECT_EQ(go->flags, 1);
    EXPECT_EQ(yeti->cellChanged, 1);
    EXPECT_FLOAT_EQ(yeti->goHomeCooldown, 2.0f);
    // Within the cooldown nothing changes.
    yeti->ClearTasks();
    yeti->GoHome();
    EXPECT_TRUE(yeti->queue.empty());
    // The frame counts it down.
    yeti->goHomeCooldown = 0.01f;
    Step(*yeti);
    EXPECT_LE(yeti->goHomeCooldown, 0.0f);
}

// The carrying cycle, frame by frame: the board's order is collected, the
// unit is carried home and put into the stock on the warehouse cell, and
// the pet roams again.
TEST_F(YetiTasksTest, APetFetchesTheItemCarriesItHomeAndDeliversOneUnit) {
    IceField();
    const int pelt = Resource("yeti_pelt");
    const vec2<int> store(24, 7);
    world->warehouses.push_back(Place("yeti_store", store));
    world->trackedCell = store;
    Ref<YetiNew> yeti = Yeti(12, 7);
    MonstersManager::Instance()->creatures.push_back(Ref<Creature>(yeti.Get()));
    yeti->freed = 1;
    EXPECT_TRUE(yeti->IsReadyToCollect());
    std::vector<DynamicEntity*> items;
    world->SpawnResourceAtCell(items, 16, 7, pelt);
    ASSERT_EQ(items.size(), 1u);
    items[0]->resting = true;
    Pair order;
    order.creature = yeti.Get();
    order.item = items[0];
    yeti->AddTask(new AI_TaskWait(5.0f));
    yeti->TakeCandidate(order);
    ASSERT_EQ(yeti->queue.size(), 1u) << "the order replaces what was queued";
    ASSERT_NE(dynamic_cast<AI_TaskCollectResources*>(yeti->queue[0]), nullptr);
    EXPECT_EQ(items[0]->creature, yeti.Get());

    const int before = world->GetResourceAmount(pelt);
    int collectedAt = -1;
    int deliveredAt = -1;
    for (int frame = 0; frame < 60 * 40 && deliveredAt < 0; ++frame) {
        PathMaker::StartFrame();
        yeti->Update(1.0f / 60.0f);
        world->Update(1.0f / 60.0f);
        if (collectedAt < 0 && yeti->cargo == pelt) {
            collectedAt = frame;
            EXPECT_FALSE(yeti->IsReadyToCollect());
        }
        if (yeti->cargo == -1 && collectedAt >= 0) deliveredAt = frame;
    }
    ASSERT_GE(collectedAt, 0) << "never picked up";
    ASSERT_GE(deliveredAt, 0) << "never delivered; at " << yeti->GetCell().x << "," << yeti->GetCell().y;
    EXPECT_EQ(yeti->GetCell(), store);
    EXPECT_EQ(world->GetResourceAmount(pelt), before + 1);
    // Then it roams again.
    yeti->ClearTasks();
    yeti->job = yeti->state = AIAction::None;
    yeti->Think();
    EXPECT_EQ(ReadPlan(*yeti).kind, "roam");
}

TEST_F(YetiTasksTest, OnlyAnIdlePetWithEmptyHandsTakesOrders) {
    IceField();
    Ref<YetiNew> yeti = Yeti(12, 7);
    struct Case {
        int freed;
        bool wild;
        int cargo;
        bool ready;
    } cases[] = {{0, false, -1, false}, {1, false, -1, true}, {1, true, -1, false}, {1, false, 0, false}};
    for (const Case& c : cases) {
        yeti->freed = c.freed;
        yeti->wild = c.wild;
        yeti->cargo = c.cargo;
        EXPECT_EQ(yeti->IsReadyToCollect(), c.ready) << c.freed << c.wild << c.cargo;
    }
}

// The delivery needs the yeti on a warehouse's cell; a unit is added once.
TEST_F(YetiTasksTest, CargoGoesIntoTheStockOnlyOnAWarehouseCell) {
    IceField();
    const int horn = Resource("yeti_horn");
    world->warehouses.push_back(Place("yeti_store", {20, 7}));
    world->warehouses.push_back(Place("yeti_store", {12, 7}));
    Ref<YetiNew> yeti = Yeti(13, 7);
    yeti->freed = 1;
    yeti->cargo = horn;
    const int before = world->GetResourceAmount(horn);
    yeti->UpdateCarrying();
    EXPECT_EQ(yeti->cargo, horn);
    EXPECT_EQ(world->GetResourceAmount(horn), before);
    yeti->SetCell(12, 7);
    yeti->UpdateCarrying();
    yeti->UpdateCarrying();
    EXPECT_EQ(yeti->cargo, -1);
    EXPECT_EQ(world->GetResourceAmount(horn), before + 1);
}

TEST_F(YetiTasksTest, AFailedCollectionResetsTheYeti) {
    IceField();
    const int pelt = Resource("yeti_pelt");
    Ref<RecordingYeti> yeti = Yeti<RecordingYeti>(12, 7);
    yeti->freed = 1;
    std::vector<DynamicEntity*> items;
    world->SpawnResourceAtCell(items, 16, 7, pelt);
    ASSERT_EQ(items.size(), 1u);
    Pair order;
    order.item = items[0];
    yeti->TakeCandidate(order);
    Step(*yeti, 2);
    items[0]->visible = 0;
    for (int frame = 0; frame < 30 && !yeti->queue.empty(); ++frame) Step(*yeti);
    EXPECT_TRUE(yeti->queue.empty());
    EXPECT_GE(yeti->resets, 1);
    EXPECT_EQ(yeti->cargo, -1);
    // Collecting nothing changes nothing.
    yeti->OnCargoCollected(nullptr);
    EXPECT_EQ(yeti->cargo, -1);
    EXPECT_FLOAT_EQ(yeti->goHomeCooldown, 0.0f);
}

class YetiPortalTest : public YetiTasksTest {
protected:
    YetiPortalTest() {
        IceField();
        entry = dynamic_cast<MPortal*>(Place("yeti_portal", {14, 7}));
        far = dynamic_cast<MPortal*>(Place("yeti_portal", {40, 7}));
        MPortal::Link(entry, far);
    }
    // A pet on the portal's cell walking a path whose next point is the hop.
    Ref<RecordingYeti> PetOnThePortal(bool wild = false) {
        Ref<RecordingYeti> yeti = Yeti<RecordingYeti>(14, 7);
        yeti->freed = 1;
        yeti->wild = wild;
        yeti->job = YetiNew::JOB_GO;
        yeti->state = AIAction::Walk;
        GivePath(*yeti, {{13, 7}, {14, 7}, {40, 7}, {41, 7}});
        yeti->path->points[2]->moveFlags = 0x10;
        yeti->path->index = 2;
        yeti->RefreshWaypoints();
        yeti->nextWaypoint = vec2<int>(40, 7);
        return yeti;
    }
    MPortal* entry = nullptr;
    MPortal* far = nullptr;
};

TEST_F(YetiPortalTest, APetPassesAUsablePortalInOneSecondAndTellsThePeerTwice) {
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->IsUsable());
    StartNetworkGame();
    Ref<RecordingYeti> yeti = PetOnThePortal();
    EnemyManager::Instance()->OutgoingMessages.clear();
    yeti->UpdateCarrying();
    EXPECT_EQ(yeti->state, 1);
    ASSERT_EQ(yeti->pending.size(), 2u) << "merged at the queue's next update";
    yeti->MergePending();
    ASSERT_EQ(yeti->queue.size(), 2u);
    auto* teleport = dynamic_cast<AI_TaskTeleporting*>(yeti->queue[0]);
    ASSERT_NE(teleport, nullptr);
    EXPECT_FLOAT_EQ(teleport->duration, 1.0f);
    EXPECT_EQ(teleport->target, vec2<int>(40, 7));
    auto* resume = dynamic_cast<AI_TaskSetState*>(yeti->queue[1]);
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->job, YetiNew::JOB_GO);
    EXPECT_EQ(resume->state, AIAction::Walk);
    const float s = 32.0f;
    ASSERT_EQ(yeti->actions.size(), 2u);
    EXPECT_EQ(yeti->actions[0], (std::vector<float>{1.0f, 14 * s + s / 2, yeti->position.y}));
    EXPECT_EQ(yeti->actions[1], (std::vector<float>{1.0f, 40 * s + s / 2, 7 * s + s / 2}));
    int kind36 = 0;
    for (const OutgoingMessage& m : EnemyManager::Instance()->OutgoingMessages)
        kind36 += !m.data.empty() && m.data[0] == 36;
    EXPECT_EQ(kind36, 2);
    // Out at the far end a second later.
    yeti->queue.clear();
    yeti->queue.push_back(teleport);
    yeti->queue.push_back(resume);
    for (int frame = 0; frame < 70; ++frame) yeti->AI_TaskManagerV2::Update(1.0f / 60.0f);
    EXPECT_EQ(yeti->GetCell(), vec2<int>(40, 7));
}

TEST_F(YetiPortalTest, AWildYetiNeverPassesAndAClosedPortalResetsThePet) {
    Ref<RecordingYeti> wild = PetOnThePortal(true);
    wild->UpdateCarrying();
    EXPECT_TRUE(wild->pending.empty());
    EXPECT_EQ(wild->state, AIAction::Walk);
    EXPECT_EQ(wild->resets, 0);

    far->Close(true);
    Ref<RecordingYeti> pet = PetOnThePortal();
    pet->UpdateCarrying();
    EXPECT_TRUE(pet->pending.empty());
    EXPECT_EQ(pet->resets, 1);
    EXPECT_TRUE(pet->actions.empty());
}

// The carried icon: the resource's picture at the slot, at the configured
// size, lit as the yeti stands; nothing without cargo or for a bad index.
TEST_F(YetiTasksTest, TheCargoSlotShowsTheCarriedResourcesPicture) {
    IceField();
    PutFile("gfx/pelt.png", "png");
    Config::Instance()->resourcesize = 24;
    Ref<YetiNew> yeti = Yeti(12, 7);
    SpineAnimationEntity::SlotGeom slot;
    slot.x = 100.0f;
    slot.y = 50.0f;
    for (int bad : {-1, 2, 1000}) {
        yeti->cargo = bad;
        yeti->DrawCargo(&slot);
        EXPECT_FALSE(yeti->cargoIcon) << bad;
    }
    yeti->cargo = Resource("yeti_pelt");
    ASSERT_TRUE(world->resources[static_cast<size_t>(yeti->cargo)].mainImage);
    yeti->DrawCargo(&slot);
    ASSERT_TRUE(yeti->cargoIcon);
    EXPECT_EQ(yeti->cargoIcon->GetPosition(), vec2<float>(100.0f, 50.0f));
    EXPECT_NE(yeti->cargoIcon.Get(),
              static_cast<Sprite*>(world->resources[static_cast<size_t>(yeti->cargo)].mainImage.Get()));
}

// ---- In the running game --------------------------------------------------------------

class YetiTasksInPlayTest : public gametest::PlayingGameTest {
protected:
    // A yeti of the shipped data made by the registry on the surface beside
    // the clan's home.
    YetiNew* YetiAt(const vec2<int>& cell) {
        MonstersManager* monsters = MonstersManager::Instance();
        // The yetis belong to the snow biome; the default level leaves them out.
        for (auto& record : monsters->fauna)
            if (record.name == HashStringBase<32>("yeti_biome")) record.enabled = true;
        return dynamic_cast<YetiNew*>(monsters->CreateCreature(HashStringBase<32>("yeti_biome"), &cell, 0));
    }
    // The body of a grown yeti, whatever the description gives.
    static void Body(YetiNew& yeti) {
        if (yeti.height > 0) return;
        yeti.width = 40;
        yeti.height = 56;
        yeti.box.SetSize(40.0f, 0.65f * 56.0f);
        yeti.PlaceBox();
    }
    YetiNew* YetiBesideHome(int dx) {
        World& w = *game->world;
        return YetiAt(GridFloodFill(w, vec2<int>(w.trackedCell.x + dx, w.trackedCell.y)));
    }
    // A pocket of 3 x 3 free cells over a floor at the world's centre, walled
    // in, so that a yeti standing in it has blocks all around to dig.
    vec2<int> PocketAtTheCentre() {
        World& w = *game->world;
        const vec2<int> c(w.width / 2, w.height / 2);
        const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
        for (int y = c.y - 4; y <= c.y + 1; ++y)
            for (int x = c.x - 3; x <= c.x + 3; ++x) {
                w.SetBlock(x, y, stone, false);
                w.ClearCellFlags(x, y, CELL_UNREVEALED);
            }
        for (int y = c.y - 2; y <= c.y; ++y)
            for (int x = c.x - 1; x <= c.x + 1; ++x) w.SetBlock(x, y, -1, false);
        ViewOn(c);
        return c;
    }
    // Creatures far from the view and from the dwarves sleep.
    void ViewOn(const vec2<int>& cell) {
        World& w = *game->world;
        w.scroll = vec2<float>(static_cast<float>(-(cell.x * w.blockSize - 512)),
                               static_cast<float>(-(cell.y * w.blockSize - 384)));
        w.UpdateViewport();
    }
};

// A pet given a dropped resource as its carrying order takes it home and
// the stock grows by one.
TEST_F(YetiTasksInPlayTest, APetBringsADroppedResourceHomeIntoTheStock) {
    Load();
    Play();
    Step(10);
    World& w = *game->world;
    Ref<YetiNew> yeti(YetiBesideHome(3));
    ASSERT_TRUE(yeti) << "the shipped yeti is made by the registry";
    Body(*yeti);
    yeti->freed = 1;
    yeti->wild = false;
    const int stone = ResourceNamed("stone");
    ASSERT_GE(stone, 0);
    std::vector<DynamicEntity*> items;
    const vec2<int> drop = yeti->GetCell() + vec2<int>(2, 0);
    w.SpawnResourceAtCell(items, drop.x, drop.y, stone);
    ASSERT_EQ(items.size(), 1u);
    // Settled (it falls and bounces a while first), the item goes to the pet
    // as the board's carrying order.
    for (int f = 0; f < 60 * 10 && !items[0]->resting; ++f) Step(1);
    ASSERT_TRUE(items[0]->resting);
    Pair order;
    order.creature = yeti.Get();
    order.item = items[0];
    yeti->TakeCandidate(order);
    const int before = w.GetResourceAmount(stone);
    bool carried = false;
    int frames = 0;
    for (; frames < 60 * 90 && !(carried && yeti->cargo == -1); ++frames) {
        Step(1);
        carried = carried || yeti->cargo == stone;
    }
    EXPECT_TRUE(carried) << "the order's item was collected";
    EXPECT_EQ(yeti->cargo, -1) << "and delivered; yeti at " << yeti->GetCell().x << "," << yeti->GetCell().y
                               << ", home " << w.trackedCell.x << "," << w.trackedCell.y;
    EXPECT_GE(w.GetResourceAmount(stone), before + 1);
}

// A yeti on its own by the world's centre, with blocks all around, walks up
// to one of them and sets to digging it through its own frame, until the
// block breaks.
TEST_F(YetiTasksInPlayTest, AYetiOnItsOwnSetsToDiggingABlockInTheLevel) {
    Load();
    Play();
    Step(10);
    World& w = *game->world;
    Ref<YetiNew> yeti(YetiAt(PocketAtTheCentre()));
    ASSERT_TRUE(yeti);
    Body(*yeti);
    yeti->captive = false;
    AI_TaskDig* dig = nullptr;
    for (int frame = 0; frame < 60 * 60 && !dig; ++frame) {
        Step(1);
        if (!yeti->queue.empty() && yeti->state == AIAction::Dig) dig = dynamic_cast<AI_TaskDig*>(yeti->queue[0]);
    }
    ASSERT_NE(dig, nullptr) << "yeti at " << yeti->GetCell().x << "," << yeti->GetCell().y << " job " << yeti->job
                            << " state " << yeti->state;
    EXPECT_LE(yeti->CellDistanceSq(dig->cell), YetiNew::DIG_REACH_SQ);
    EXPECT_TRUE(w.IsBlocked(dig->cell.x, dig->cell.y, false, false, vec2<int>()));
    EXPECT_FALSE(w.CellHasProperty(dig->cell.x, dig->cell.y, PROPERTY_ICE));
    EXPECT_FLOAT_EQ(dig->power, yeti->attack * 2.0f);

    // Its own frame goes on: the stroke animation plays and the block goes.
    const vec2<int> cell = dig->cell;
    bool stroked = false;
    for (int frame = 0; frame < 60 * 30 && w.IsBlocked(cell.x, cell.y, false, false, vec2<int>()); ++frame) {
        Step(1);
        stroked = stroked || (yeti->state == AIAction::Dig && yeti->animationIndex == YetiNew::ANI_ATTACK);
    }
    EXPECT_TRUE(stroked) << "the yeti digs with its stroke animation";
    EXPECT_FALSE(w.IsBlocked(cell.x, cell.y, false, false, vec2<int>()))
        << "the dug block breaks; yeti state " << yeti->state << " animation " << yeti->animationIndex;
}

}  // namespace
