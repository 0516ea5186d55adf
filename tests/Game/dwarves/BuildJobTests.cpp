// Finished build and replace work on the task board, and the build job
// that leads to it: the time a block takes, who must leave the cell, the
// sounds, and the replace order's dig and build in one frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuestEventLog.h"
#include "DwarfWorkFixtures.h"
#include "data/BlockType.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "objects/DynamicEntity.h"
#include "quests/QuestsManager.h"
#include "session/Sounds.h"
#include "world/nature/BlocksManager.h"

namespace {

// Drives one dwarf and one order at a time through DoBuildTask, DoDigTask or the board's
// completion calls. Builder ties the worker to its order in both directions, RunBuild steps the
// job until the dwarf leaves it, and Built, Fg and Bg read the result back from the two block
// layers. The task board, the sounds and the quests are shared singletons, so a test that loops
// over cases has to empty what the previous case left there and in the cell before it counts
// anything.
class BuildJobTest : public dwarftest::DwarfWorkTest {
protected:
    BuildJobTest() {
        LoadTables(
            // Only a block resource's type gets a build time of 1 when it
            // names none.
            "<resource name='plank' application='furniture' build='plankwall'/>"
            "<resource name='slab' application='block' build='slabwall'/>"
            "<resource name='rung' application='block' build='rungs'/>"
            "<resource name='lantern' application='block' build='lanternblock'/>"
            "<resource name='tile' application='block' build='backtile'/>"
            "<resource name='pebble'/><resource name='flint'/>");
        // The blocks differ in what the tests turn on. Plankwall names no build time and may
        // replace, slabwall takes 2 seconds and is solid, rungs can be walked through, and
        // lanternblock is both a light and a switch. Rubble is the old block that replace orders
        // dig away.
        LoadFixtureBlocks(
            "<block name='plankwall' resource='plank' properties='can_replace'/>"
            "<block name='slabwall' resource='slab' build='2'/>"
            "<block name='rungs' resource='rung' through='true' build='1'/>"
            "<block name='lanternblock' resource='lantern' draw_layer='front' through='true' build='1'"
            " properties='light=3,switch'/>"
            "<block name='backtile' resource='tile' draw_layer='back'/>"
            "<block name='rubble' resource='pebble' properties='can_replace'/>");
        // The symbol has to be known before Map reads the rows. It puts rubble in the front layer
        // at cell (4,1), while (6,1), the site of most tests, stays open above the floor in row 2.
        legend['r'] = worldtest::MapSymbol{"rubble", "", 0, 0};
        Map({"..........", "....r.....", "##########"});
        // The table and the file it names are in place before the Sounds instance is made anew and
        // asked for the hammer.
        PutFile("data/sounds.xml", "<sounds><sound name='hammer' file='sfx/hammer.ogg'/></sounds>");
        PutFile("sfx/hammer.ogg", "x");
        Sounds::ClearInstance();
        // With no silence at the start, a sound can be counted right after the first work step, as
        // the sound test does.
        Sounds::Instance()->startupSilence = 0.0f;
        for (const char* name : {"plankwall", "slabwall", "rungs", "lanternblock"})
            world->GetBlockType(TypeIndex(name))->sounds[SOUND_BUILD] = Sounds::Instance()->GetSound("hammer");
    }
    // These singletons outlive the fixture, so voices and the watching quest would otherwise carry
    // over into the next test.
    ~BuildJobTest() override {
        Sounds::ClearInstance();
        QuestsManager::ClearInstance();
    }
    // Hangs a log on an active quest as one of its requirements, so it receives the events quests
    // are told of. The requirement's Ref owns the log and the local Ref to the quest ends here, so
    // the returned pointer is good only as long as the quest itself is kept.
    QuestEventLog* WatchEvents() {
        auto* log = new QuestEventLog();
        Ref<QuestInstance> quest(QuestsManager::Instance()->CreateQuest("watch"));
        quest->active = true;
        quest->requirements.push_back(Ref<QuestRequire>(log));
        return log;
    }

    // A dwarf with the material in hand, arrived at the site beside it.
    Ref<Worker> Builder(const vec2<int>& at, const Ref<CharTask>& order, uint32_t identifier = 70) {
        Ref<Worker> dwarf = Dwarf(at, identifier);
        // Order and worker point at each other. A test that checks how an order is released looks
        // at order->worker, so both ends must be set.
        dwarf->currentOrder = order;
        order->worker = dwarf.Get();
        dwarf->carried.push_back(order->param1);
        dwarf->job = AIAction::Build;
        dwarf->state = AIAction::Stopped;
        // The path runs from the dwarf's cell to the site, and index 1 selects its second cell,
        // the site.
        GivePath(*dwarf, {at, order->cell}, 2);
        dwarf->path->index = 1;
        // A body 20 px wide is half a cell, so a dwarf in the middle of the next cell stays clear
        // of the site and does not block its own work.
        dwarf->box.SetCentreSize(dwarf->position, vec2<float>(20.0f, 46.0f));
        return dwarf;
    }
    // Frames until the dwarf leaves the job, at most limit.
    int RunBuild(Worker& dwarf, int limit) {
        int frames = 0;
        // The job is checked before each step, so the result is the number of DoBuildTask calls
        // made: 0 if the dwarf had already left, and limit if it never did.
        for (; frames < limit && dwarf.job == AIAction::Build; ++frames) {
            // Stepping to the build column is the walker's; here it is done.
            if (dwarf.state == AIAction::StepLeft || dwarf.state == AIAction::StepRight) dwarf.state = AIAction::Build;
            dwarf.DoBuildTask(dwarftest::kStep);
        }
        return frames;
    }
    // Counts sound instances whatever they play, so a case that expects an exact number must clear
    // the list first.
    size_t Voices() const { return Sounds::Instance()->instances.size(); }
    int Fg(const vec2<int>& at) const { return world->GetBlockIndexAt(at.x, at.y); }
    // The world puts a block first where nothing stands behind it.
    bool Built(const vec2<int>& at, const char* resource) const {
        // An empty cell reads as a negative index. Without the test for type >= 0, a resource that
        // builds nothing could match an empty cell and pass as built.
        const int type = world->resources[static_cast<size_t>(Resource(resource))].buildBlockIndex;
        return type >= 0 && (Fg(at) == type || Bg(at) == type);
    }
    // Both layers are emptied because a finished block may have landed in either one, and Built
    // would find it again in the next case.
    void Clear(const vec2<int>& at) {
        world->SetBlock(at.x, at.y, -1, true);
        world->SetBackBlock(at.x, at.y, -1);
    }
    int Bg(const vec2<int>& at) const { return world->GetBackBlockIndexAt(world->CellIndex(at.x, at.y)); }
};

// The first step sets the timer and turns the dwarf, and the rest counts down. Slab and rung take
// the 2 and 1 seconds their blocks name. Plank is furniture whose block names no time, so it shows
// the lower bound of 0.7.
TEST_F(BuildJobTest, TheBlockTakesItsBuildTimeAndNeverLessThanSevenTenths) {
    const struct {
        const char* resource;
        float seconds;
    } cases[] = {{"plank", 0.7f}, {"slab", 2.0f}, {"rung", 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        AIManager::Instance()->orders.clear();
        Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource(c.resource));
        Ref<Worker> dwarf = Builder({7, 1}, order);
        dwarf->DoBuildTask(dwarftest::kStep);
        EXPECT_FLOAT_EQ(dwarf->workTimer, c.seconds);
        EXPECT_EQ(dwarf->state, AIAction::StepLeft) << "it turns to the site on its left";
        const int frames = RunBuild(*dwarf, 600);
        // The first step was taken outside RunBuild and the last one may overshoot the timer,
        // hence a tolerance of two steps.
        EXPECT_NEAR(static_cast<float>(frames) * dwarftest::kStep, c.seconds, 2.0f * dwarftest::kStep);
        EXPECT_TRUE(Built({6, 1}, c.resource));
        EXPECT_TRUE(dwarf->carried.empty());
        EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
        EXPECT_EQ(dwarf->job, AIAction::None);
        Clear({6, 1});
        // The builder of this case would otherwise still be standing on the board beside the site
        // when the next one starts.
        AIManager::Instance()->workers.clear();
    }
}

// Leaving takes two steps: the first finds the material missing and sets the state to None, the
// second gives up the job. The order stays on the board with no worker, so another dwarf can take
// it.
TEST_F(BuildJobTest, WithoutTheMaterialTheDwarfLeavesAndTheOrderStays) {
    Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource("plank"));
    Ref<Worker> dwarf = Builder({7, 1}, order);
    dwarf->carried = {Resource("pebble")};
    dwarf->DoBuildTask(dwarftest::kStep);
    EXPECT_EQ(dwarf->state, AIAction::None);
    dwarf->DoBuildTask(dwarftest::kStep);
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_EQ(AIManager::Instance()->orders.Size(), 1);
    EXPECT_EQ(order->worker, nullptr);
    EXPECT_FALSE(Built({6, 1}, "plank"));
}

// Slab is solid, so with a visitor in the cell the builder keeps its job and places nothing. Rungs
// have through='true' and are placed around the visitor in the same step.
TEST_F(BuildJobTest, OthersInTheCellHoldUpASolidBlockButNotOneToWalkThrough) {
    const struct {
        const char* resource;
        bool waits;
    } cases[] = {{"slab", true}, {"rung", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        AIManager::Instance()->orders.clear();
        AIManager::Instance()->workers.clear();
        Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource(c.resource));
        Ref<Worker> dwarf = Builder({7, 1}, order);
        dwarf->DoBuildTask(dwarftest::kStep);
        dwarf->state = AIAction::Build;
        // Someone walks into the site while the work runs.
        Ref<Worker> visitor = Dwarf({6, 1}, 71);
        // A spent timer makes the next step the one that would place the block, so the visitor is
        // the only thing that can hold it up.
        dwarf->workTimer = 0.0f;
        dwarf->DoBuildTask(dwarftest::kStep);
        EXPECT_EQ(Built({6, 1}, c.resource), !c.waits);
        EXPECT_EQ(dwarf->job == AIAction::Build, c.waits);
        Clear({6, 1});
    }
}

// The lantern is silent after the first step and has one voice when done. The slab has its voice
// from the first step and still just one at the end, so neither later work steps nor completion
// add a second.
TEST_F(BuildJobTest, ALitSwitchIsHeardOnceWhenDoneOtherBlocksWhileWorked) {
    const struct {
        const char* resource;
        size_t atStart;
        size_t atEnd;
    } cases[] = {{"lantern", 0, 1}, {"slab", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        AIManager::Instance()->orders.clear();
        Sounds::Instance()->instances.clear();
        Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource(c.resource));
        Ref<Worker> dwarf = Builder({7, 1}, order);
        dwarf->DoBuildTask(dwarftest::kStep);
        EXPECT_EQ(Voices(), c.atStart);
        RunBuild(*dwarf, 600);
        EXPECT_TRUE(Built({6, 1}, c.resource));
        EXPECT_EQ(Voices(), c.atEnd);
        Clear({6, 1});
    }
}

// The inner square is 28 px of a 40 px cell, which leaves a margin of 6 px on each side. Cell 6
// spans x 240 to 280 and its inner square 246 to 274. A right edge at 248 therefore counts, while
// 245 and 239 do not.
TEST_F(BuildJobTest, OnlyABodyReachingTheInnerSquareOfTheCellCounts) {
    Ref<Worker> dwarf = Dwarf({3, 1});
    const float cellLeft = 6.0f * 40.0f;
    const struct {
        const char* name;
        vec2<int> raw;
        float right;  // the box's right edge
        bool overlaps;
    } cases[] = {
        {"standing in it", {6, 1}, cellLeft - 30.0f, true},
        {"reaching 2 px past the margin", {5, 1}, cellLeft + 0.15f * 40.0f + 2.0f, true},
        {"within the margin", {5, 1}, cellLeft + 0.15f * 40.0f - 1.0f, false},
        {"beside the cell", {5, 1}, cellLeft - 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first case the box ends at 210, well short of the cell, yet the answer is true: a
        // rawCell equal to the site is enough by itself.
        dwarf->rawCell = c.raw;
        dwarf->box.SetCentreSize(vec2<float>(c.right - 10.0f, 60.0f), vec2<float>(20.0f, 40.0f));
        EXPECT_EQ(dwarf->OverlapsBuildCell(0.7f * 40.0f, {6, 1}), c.overlaps);
    }
}

TEST_F(BuildJobTest, ABuilderWhoseBodyIsInTheWayReplansInsteadOfBuilding) {
    Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource("slab"));
    Ref<Worker> dwarf = Builder({7, 1}, order);
    dwarf->DoBuildTask(dwarftest::kStep);
    dwarf->state = AIAction::Build;
    dwarf->workTimer = 0.0f;
    // The box now spans x 260 to 280 and so cuts into the site's inner square, although the dwarf
    // was placed in the next cell. Its own body makes the builder drop the job, where a visitor's
    // body only makes it wait.
    dwarf->box.SetCentreSize(vec2<float>(6.0f * 40.0f + 30.0f, 60.0f), vec2<float>(20.0f, 40.0f));
    dwarf->DoBuildTask(dwarftest::kStep);
    EXPECT_FALSE(Built({6, 1}, "slab"));
    EXPECT_NE(dwarf->job, AIAction::Build);
}

// Plankwall has can_replace and takes the place of the back wall. Slabwall lacks it, so the same
// kind of order ends as an ordinary build in the front layer. Either way the order is closed and
// the material used up.
TEST_F(BuildJobTest, AReplaceWhoseBlockCannotReplaceCompletesAsAPlainBuild) {
    const struct {
        const char* resource;
        bool front;  // where the new block lands
    } cases[] = {
        // Replacing the back wall puts the new one behind; the plain build
        // goes in front of a back wall.
        {"plank", false},
        {"slab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        AIManager::Instance()->orders.clear();
        Clear({6, 1});
        world->SetBackBlock(6, 1, TypeIndex("back"));
        Ref<CharTask> order = Order({6, 1}, CharTaskKind::Replace, Resource(c.resource), TypeIndex("back"));
        // Layer 0 is the back layer and 1 the front, so this order is aimed at the wall just put
        // behind the cell.
        order->layer = 0;
        Ref<Worker> dwarf = Builder({7, 1}, order);
        // Starting in the Build state with a spent timer skips the dig that a replace order
        // arriving in the Stopped state begins with.
        dwarf->state = AIAction::Build;
        dwarf->workTimer = 0.0f;
        dwarf->DoBuildTask(dwarftest::kStep);
        const int built = world->resources[static_cast<size_t>(Resource(c.resource))].buildBlockIndex;
        EXPECT_EQ(Fg({6, 1}) == built, c.front);
        EXPECT_EQ(Bg({6, 1}) == built, !c.front);
        EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
        EXPECT_TRUE(dwarf->carried.empty());
    }
}

TEST_F(BuildJobTest, AReplaceOrderArrivesAsADigAndBuildsInTheFrameTheDigEnds) {
    Ref<CharTask> order = Order({4, 1}, CharTaskKind::Replace, Resource("plank"), TypeIndex("rubble"));
    order->layer = 1;
    Ref<Worker> dwarf = Builder({5, 1}, order);
    dwarf->DoBuildTask(dwarftest::kStep);
    EXPECT_EQ(dwarf->job, AIAction::Dig);
    // The dig's last blow.
    dwarf->state = AIAction::Dig;
    dwarf->workTimer = -3.0f;
    world->SetCellFlags(4, 1, 0x4);
    // This single dig step must remove the rubble, place the plankwall and close the order, since
    // no DoBuildTask call follows it.
    dwarf->DoDigTask(dwarftest::kStep);
    EXPECT_EQ(Fg({4, 1}), TypeIndex("plankwall"));
    EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
    EXPECT_EQ(dwarf->job, AIAction::None);
    // Only planks are counted because the dig may have put material from the old block into the
    // dwarf's hands.
    EXPECT_EQ(std::count(dwarf->carried.begin(), dwarf->carried.end(), Resource("plank")), 0);
}

// Calls the board's completion directly for the front and the back layer. Each case must give
// exactly one event and 3 points of experience, so a replacement reported both as a replace and as
// a build would fail on the event list.
TEST_F(BuildJobTest, AReplacedBlockCountsOnceForTheQuestsAndPaysItsExperience) {
    CharLevels::Instance()->expRules = {{"build_block", 3, 3, true}};
    QuestEventLog* log = WatchEvents();
    const struct {
        int layer;
        bool front;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        log->events.clear();
        CharLevels::Instance()->experience = 0;
        AIManager::Instance()->orders.clear();
        Clear({6, 1});
        Ref<CharTask> order = Order({6, 1}, CharTaskKind::Replace, Resource("plank"), -1);
        order->layer = c.layer;
        Ref<Worker> dwarf = Builder({7, 1}, order);
        AIManager::Instance()->CompleteReplaceBuild(dwarf.Get(), {6, 1});
        EXPECT_EQ((c.front ? Fg({6, 1}) : Bg({6, 1})), TypeIndex("plankwall"));
        // The extra parentheses keep the commas of the template arguments and braces from
        // splitting the macro's arguments.
        EXPECT_EQ(log->events, (std::vector<std::pair<int, int>>{{1, TypeIndex("plankwall")}}));
        EXPECT_EQ(CharLevels::Instance()->experience, 3);
        EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
    }
}

// The task board's side.
TEST_F(BuildJobTest, AFinishedBuildOrderGoesWithOrWithoutTheMaterial) {
    const struct {
        const char* name;
        bool material;
    } cases[] = {{"material in hand", true}, {"nothing in hand", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager* board = AIManager::Instance();
        board->orders.clear();
        Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource("slab"));
        Ref<Worker> dwarf = Builder({7, 1}, order);
        // Builder always hands over the slab, so the second case takes it away again. The pebble
        // is added afterwards in both cases and must survive, which shows that only the order's
        // own material is used up.
        if (!c.material) dwarf->carried.clear();
        dwarf->carried.push_back(Resource("pebble"));
        board->CompleteBuildOrder(dwarf.Get(), {6, 1});
        EXPECT_EQ(Built({6, 1}, "slab"), c.material);
        EXPECT_EQ(dwarf->carried, std::vector<int32_t>{Resource("pebble")});
        EXPECT_EQ(board->orders.Size(), 0);
        Clear({6, 1});
    }
}

TEST_F(BuildJobTest, TheReplacedBlocksDropsFollowTheirChanceAndOverflowToTheGround) {
    // Seeds whose first draw of 0..99 is 0, and one whose is not.
    int zeroSeed = -1, otherSeed = -1;
    // Each seed overwrites one of the two results until both are set. Roughly one seed in a
    // hundred draws 0, so the limit leaves ample room.
    for (int seed = 1; seed < 20000 && (zeroSeed < 0 || otherSeed < 0); ++seed) {
        SeedRandom(static_cast<uint32_t>(seed));
        (RandomRange(0, 99) == 0 ? zeroSeed : otherSeed) = seed;
    }
    ASSERT_GE(zeroSeed, 0);
    // Rubble drops two flints. From a load of one plank, a successful drop gives 1 + 2 = 3
    // carried. A load that is already 3 takes none, so both flints land on the ground. A draw of 0
    // succeeds even at chance 0, since the draw need not be below the chance.
    const struct {
        const char* name;
        float chance;
        int seed;
        size_t load;
        size_t carried;
        size_t onGround;
    } cases[] = {
        {"chance 100", 100.0f, otherSeed, 1, 3, 0},
        {"chance 0, r above 0", 0.0f, otherSeed, 1, 1, 0},
        {"chance 0, r of 0", 0.0f, zeroSeed, 1, 3, 0},
        {"a full load", 100.0f, otherSeed, 3, 3, 2},
    };
    // The pointer is fetched once and used across the Map calls below, so it relies on them
    // leaving the block types in place.
    BlockType* rubble = world->GetBlockType(TypeIndex("rubble"));
    rubble->drops = {{Resource("flint"), 2, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case dug the rubble away, so the level is laid out again.
        Map({"..........", "....r.....", "##########"});
        world->dynamicObjects.clear();
        rubble->drops[0].chance = c.chance;
        AIManager::Instance()->orders.clear();
        Ref<CharTask> order = Order({4, 1}, CharTaskKind::Replace, Resource("plank"), TypeIndex("rubble"));
        order->layer = 1;
        Ref<Worker> dwarf = Builder({5, 1}, order);
        while (dwarf->carried.size() < c.load) dwarf->carried.push_back(Resource("pebble"));
        // Seeded last, right before the dig, so that the drop gets the first draw. Anything
        // drawing random numbers in between would break the match between seed and outcome.
        SeedRandom(static_cast<uint32_t>(c.seed));
        AIManager::Instance()->CompleteReplaceDig(dwarf.Get(), {4, 1});
        EXPECT_EQ(dwarf->carried.size(), c.carried);
        EXPECT_EQ(world->dynamicObjects.size(), c.onGround);
        for (const Ref<DynamicEntity>& item : world->dynamicObjects) EXPECT_EQ(item->cell, vec2<int>(4, 1));
        // This call does the dig half alone: the cell is left empty and the plank is still in
        // hand.
        EXPECT_LT(Fg({4, 1}), 0) << "the old block is gone";
    }
}

// The carrier stands at x 2, so the site at 5 is 3 cells away and the one at 8 is 6 away, beyond
// the reach of 5. A holder at 6 is 1 cell from the site and keeps the order, one at 8 is also 3
// away and wins the tie, and one at 9 is 4 away and loses it.
TEST_F(BuildJobTest, ACarrierIsOfferedOnlyOrdersInReachThatNoNearerDwarfHolds) {
    Config::Instance()->givemetaskdistance = 5;
    AIManager* board = AIManager::Instance();
    Ref<Worker> carrier = Dwarf({2, 1}, 71);
    carrier->carried = {Resource("slab")};
    const struct {
        const char* name;
        vec2<int> site;
        int holderX;  // -1 none
        bool active;
        bool offered;
    } cases[] = {
        {"free and near", {5, 1}, -1, true, true},
        {"held by a nearer dwarf", {5, 1}, 6, true, false},
        {"held by a dwarf as far", {5, 1}, 8, true, false},
        {"held by a farther dwarf", {5, 1}, 9, true, true},
        {"suspended", {5, 1}, -1, false, false},
        {"out of reach", {8, 1}, -1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board->orders.clear();
        Ref<CharTask> order = Order(c.site, CharTaskKind::Build, Resource("slab"));
        order->active = c.active ? 1 : 0;
        Ref<Worker> holder = c.holderX >= 0 ? Dwarf({c.holderX, 1}, 72) : Ref<Worker>();
        order->worker = holder.Get();
        EXPECT_EQ(board->FindBuildOrderForLoad(carrier.Get(), carrier->carried) == order.Get(), c.offered);
        // An order for slab is never offered for a load of pebbles, whoever holds it.
        EXPECT_EQ(board->FindBuildOrderForLoad(carrier.Get(), {Resource("pebble")}), nullptr);
        // A holder left on the board would still be standing there in the next case.
        if (holder) board->workers.RemoveSwap(holder);
    }
}

}  // namespace
