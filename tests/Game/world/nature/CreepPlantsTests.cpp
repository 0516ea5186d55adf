// Creeping and predator plants: colonies, growth, the spawn steps, the
// predator's bite and the save section of the recent growth.
#include <gtest/gtest.h>

#include <algorithm>

#include "EnemyStub.h"
#include "SaveTestKit.h"
#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/Worker.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "world/nature/CreepPlants.h"
#include "world/nature/CreepPlantsManager.h"
#include "PlacedWorker.h"

namespace {

using savetest::Bytes;
using worldtest::MapSymbol;

// A dwarf with a fixed attack and health that records the damage it takes.
class BittenWorker : public testsupport::PlacedWorker {
public:
    BittenWorker(float health_) : PlacedWorker(77, vec2<int>(1, 1)), healthLeft(health_) {}
    float GetAttack() override { return 1.0f; }
    float GetHealth() override { return healthLeft; }
    // The hit is only recorded and healthLeft stays as it was, so a dwarf that is bitten twice
    // reports the same health each time. What a bite does then depends on the value given at
    // construction alone.
    void OnDamage(IEnemyBase* attacker, float amount, int kind) override { hits.push_back({attacker, amount, kind}); }

    struct Hit {
        IEnemyBase* attacker;
        float amount;
        int kind;
    };
    float healthLeft;
    std::vector<Hit> hits;
};

// Any attacker that is not a dwarf.
class Beast : public EnemyStub {
public:
    // Sums the damage, so a total of 0 shows that no hit arrived.
    void OnDamage(IEnemyBase*, float amount, int) override { damage += amount; }
    float damage = 0.0f;
};

// Builds a small world with fixed plant settings, so that the tests can name exact timers and
// cells. Plants exist twice here: as a type index in a map cell and as an instance held in the
// list below, and a test has to keep the two in step itself. The spawn timers are static members
// of the manager and outlive a test, so both the constructor and the destructor put them back to
// 100.
class CreepPlantsTest : public worldtest::WorldTest {
protected:
    CreepPlantsTest() {
        LoadTables("");
        LoadFixtureBlocks("<block name='plants' file='gfx/plants' properties='creep_plant'/>"
                          "<block name='predator' file='gfx/predator' properties='predator_plant'/>");
        legend['p'] = MapSymbol{"plants", "back", 0, 0};
        legend['P'] = MapSymbol{"predator", "back", 0, 0};
        legend['m'] = MapSymbol{"", "back", CELL_GEN_MARK, 0};
        legend['e'] = MapSymbol{"", "back", CELL_GEN_EMPTIED, 0};
        // The last field has one bit for each water sub-level: 0x1f sets five of them.
        legend['w'] = MapSymbol{"", "back", 0, 0x1f};
        LevelConfig& level = *LevelConfig::Instance();
        level.plantsLevelCoef = 10.0f;
        level.plantHarmlessDeep = 3;
        level.plantHarmlessMaxPoints = 5;
        level.plantPredatorAttack = 10;
        level.plantHarmlessSpawnTime = 100;
        level.plantPredatorSpawnTime = 100;
        Config& config = *Config::Instance();
        // These values come back in the expectations: a colony that loses a plant waits 30
        // seconds, a grown cell counts as recent for 60, and a spawn keeps a distance of 2 from
        // recent growth.
        config.pausegrownplant = 30.0f;
        config.grownnewplanttime = 60.0f;
        config.grownnewplantdistance = 2;
        // Its own plant manager with it, as for a level.
        new BlocksManager();
        CreepPlantsManager::creepSpawnTimer = 100.0f;
        CreepPlantsManager::predatorSpawnTimer = 100.0f;
        // Puts the home cell far outside the small test maps, so the rule that keeps growth away
        // from it does not interfere. A test of that rule sets its own cell.
        world->trackedCell = vec2<int>(100, 100);
    }
    ~CreepPlantsTest() override {
        // The plants go before the manager, because a plant that is removed still changes the
        // colony it belongs to.
        plants.clear();
        CreepPlantsManager::ClearInstance();
        CreepPlantsManager::creepSpawnTimer = 100.0f;
        CreepPlantsManager::predatorSpawnTimer = 100.0f;
    }

    // Asks for the instance on each call, so it follows when a test constructs a new manager.
    CreepPlantsManager& Manager() { return *CreepPlantsManager::Instance(); }
    // A plant instance over the cell's block, as the factory would make it.
    template <class Plant = CreepPlant>
    Plant* Add(int x, int y, const char* type = "plants") {
        // The cell gets the type and the instance is made separately, since CellsOf reads the
        // cells while colonies are built from instances. The list owns the plant; the returned
        // pointer is only borrowed and must not be used after Remove.
        world->CellAt(x, y)->fg = static_cast<int16_t>(TypeIndex(type));
        Plant* plant = new Plant(vec2<int>(x, y), TypeIndex(type));
        plants.push_back(Ref<BlockInstance>(plant));
        return plant;
    }
    void Remove(BasePlant* plant) {
        // Dropping the held reference is what makes a plant go. It must be in the list, as erasing
        // the end iterator is undefined. The cell keeps its type, so a test that needs it empty
        // resets fg itself.
        plants.erase(std::find_if(plants.begin(), plants.end(),
                                  [&](const Ref<BlockInstance>& held) { return held.Get() == plant; }));
    }
    std::vector<vec2<int>> CellsOf(const char* type) {
        std::vector<vec2<int>> out;
        const int index = TypeIndex(type);
        // Goes row by row, so the cells come out ordered by y and then x. Tests that compare whole
        // vectors rely on this order.
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x)
                if (world->CellAt(x, y)->fg == index) out.push_back(vec2<int>(x, y));
        return out;
    }

    std::vector<Ref<BlockInstance>> plants;
};

TEST_F(CreepPlantsTest, FirstSpawnsComeAfterAHundredSecondsAndTheTimersOutliveTheLevel) {
    Map({"bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "######"});
    world->horizonRow = 4;
    // 99 steps of one second bring both timers from 100 down to 1, one step short of a spawn.
    for (int step = 1; step < 100; ++step) Manager().Process(1.0f);
    EXPECT_TRUE(CellsOf("plants").empty());
    EXPECT_TRUE(CellsOf("predator").empty());

    Manager().Process(1.0f);
    const std::vector<vec2<int>> creep = CellsOf("plants"), predator = CellsOf("predator");
    ASSERT_EQ(creep.size(), 1u);
    ASSERT_EQ(predator.size(), 1u);
    // Creeping plants start at most at row 6: horizon row 4 plus a depth of 3, less one.
    EXPECT_LE(creep[0].y, 4 + 3 - 1);
    EXPECT_GE(predator[0].y, 4);
    // Row 9 is solid, so row 8 is the last one a predator can take.
    EXPECT_LE(predator[0].y, 8);

    // A new level's manager finds the timers where the last one left them.
    for (int step = 0; step < 40; ++step) Manager().Process(1.0f);
    // Constructing a manager makes it the current instance. Its firstStep starts at 1 again, while
    // the static timers keep what the 40 steps left of them: 100 - 40 = 60.
    new CreepPlantsManager();
    EXPECT_EQ(Manager().firstStep, 1);
    EXPECT_EQ(CreepPlantsManager::creepSpawnTimer, 60.0f);
    EXPECT_EQ(CreepPlantsManager::predatorSpawnTimer, 60.0f);
}

TEST_F(CreepPlantsTest, GrowthStartsWithTheSecondStepAndIsRememberedAsRecent) {
    Map({"######", "#bbbb#", "######"});
    world->horizonRow = 5;
    // The steps below add up to 80 seconds, less than the 100 on the spawn timers, so each new
    // plant here comes from growth.
    Add(1, 1);
    Manager().Process(10.0f);  // assigns and resets the timer only
    ASSERT_EQ(Manager().colonies.size(), 1u);
    EXPECT_EQ(Manager().colonies[0].growTimer, 10.0f);
    EXPECT_EQ(CellsOf("plants"), (std::vector<vec2<int>>{{1, 1}}));
    EXPECT_EQ(Manager().firstStep, 0);

    // The 10 seconds use up the grow timer. Solid cells surround (1, 1) on the other sides, which
    // leaves (2, 1) as the only possible result.
    Manager().Process(10.0f);
    EXPECT_EQ(CellsOf("plants"), (std::vector<vec2<int>>{{1, 1}, {2, 1}}));
    ASSERT_EQ(Manager().recentGrowth.size(), 1u);
    EXPECT_EQ(Manager().recentGrowth[0].x, 2);
    EXPECT_EQ(Manager().recentGrowth[0].timer, 60.0f);
    // The grown plant has its instance, which joins the colony in the next
    // step; the recent point ages with the steps and goes at 0.
    EXPECT_NE(dynamic_cast<CreepPlant*>(BlocksManager::Instance()->GetAt({2, 1})), nullptr);
    // Keeps the colony from growing during the next 60 seconds, which would add further recent
    // points. The single point then goes from 60 to 1 and, one second later, to 0.
    Manager().colonies[0].growTimer = 1000.0f;
    Manager().Process(59.0f);
    EXPECT_EQ(Manager().colonies[0].plants.size(), 2u);
    EXPECT_EQ(Manager().recentGrowth.size(), 1u);
    Manager().Process(1.0f);
    EXPECT_TRUE(Manager().recentGrowth.empty());
}

TEST_F(CreepPlantsTest, AColonyWithNowhereToGrowEndsTheWholeStep) {
    Map({"#######", "#p#pbb#", "#######"});
    world->horizonRow = 5;
    Add(1, 1);
    Add(3, 1);
    Manager().Process(10.0f);
    ASSERT_EQ(Manager().colonies.size(), 2u);
    // The first colony's timer runs out, but the plant at (1, 1) is shut in by solid cells. Its
    // timer is set to 10 again and the step ends there, although the second colony could have
    // grown to (4, 1).
    Manager().Process(10.0f);
    // The second colony neither aged nor grew, and the spawns did not run.
    EXPECT_EQ(Manager().colonies[0].growTimer, 10.0f);
    EXPECT_EQ(Manager().colonies[1].growTimer, 10.0f);
    EXPECT_EQ(CellsOf("plants").size(), 2u);
    // Only the first step counted: 100 - 10 = 90. A second complete step would have left 80.
    EXPECT_EQ(CreepPlantsManager::creepSpawnTimer, 90.0f);
    EXPECT_EQ(CreepPlantsManager::predatorSpawnTimer, 90.0f);
}

TEST_F(CreepPlantsTest, ABridgingPlantMergesColoniesIntoTheFirstAndIndicesStayCurrent) {
    Map({"#########", "#bbbbbbb#", "#########"});
    world->horizonRow = 5;
    // None of the three cells touches another, so each plant founds a colony of its own, in the
    // order of adding.
    BasePlant* left = Add(1, 1);
    BasePlant* right = Add(3, 1);
    BasePlant* far = Add(6, 1);
    Manager().Process(1.0f);
    ASSERT_EQ(Manager().colonies.size(), 3u);
    EXPECT_EQ(far->colony, 2);

    // Cell (2, 1) touches both the first and the second colony.
    BasePlant* bridge = Add(2, 1);
    Manager().Process(1.0f);
    ASSERT_EQ(Manager().colonies.size(), 2u);
    const std::vector<BasePlant*>& merged = Manager().colonies[0].plants;
    // The bridge joins the first colony, and the plants of the second are appended after it.
    EXPECT_EQ(merged, (std::vector<BasePlant*>{left, bridge, right}));
    // A plant stores its colony as an index into the manager's list, so the index must be
    // rewritten whenever colonies merge or move.
    for (BasePlant* plant : merged) EXPECT_EQ(plant->colony, 0);
    // The last colony took the erased one's place, and its plant knows.
    EXPECT_EQ(Manager().colonies[1].plants, (std::vector<BasePlant*>{far}));
    EXPECT_EQ(far->colony, 1);

    // A plant that goes pauses its own colony and leaves it.
    Manager().colonies[1].growTimer = 5.0f;
    Remove(far);
    // The pause of 30 replaces the 5 seconds that were left; it is not added to them.
    EXPECT_EQ(Manager().colonies[1].growTimer, 30.0f);
    EXPECT_EQ(Manager().colonies[0].growTimer, 8.0f);
    // The colony itself stays in the list without plants, so the indices of other colonies remain
    // valid.
    EXPECT_TRUE(Manager().colonies[1].plants.empty());
}

TEST_F(CreepPlantsTest, TheColonyLimitOfATypeLeavesANewIsolatedPlantOutside) {
    Map({"#########", "#bbbbbbb#", "#bbbbbbb#", "#########"});
    world->horizonRow = 5;
    LevelConfig::Instance()->plantHarmlessMaxPoints = 2;
    Add(1, 1);
    Add(4, 1);
    BasePlant* third = Add(7, 1);
    // Another type keeps its own count.
    BasePlant* predator = Add<PredatorPlant>(1, 2, "predator");
    Manager().Process(1.0f);
    EXPECT_EQ(Manager().colonies.size(), 3u);
    // -1 means that the plant belongs to no colony.
    EXPECT_EQ(third->colony, -1);
    // The predator stands directly below the plant at (1, 1) and still gets a colony of its own,
    // since colonies do not mix types.
    EXPECT_EQ(predator->colony, 2);
}

TEST_F(CreepPlantsTest, GrowCellsFollowTheDepthHomeWaterAndWallRules) {
    Map({"bbbbbwb", "bbbbmb#", "bbbbb.b", "bbbbbbb", "bbbbbbb", "bbbbbbb"});
    new Water();
    world->horizonRow = 2;
    // With the horizon at row 2 and a depth of 1, creeping plants may grow down to row 3. That is
    // why (1, 3) does not offer (1, 4).
    LevelConfig::Instance()->plantHarmlessDeep = 1;
    // The home cell (4, 3) closes its neighbour (3, 3) to creeping plants, so the plant at (2, 3)
    // cannot grow to the right. The predator at (3, 4) may still take that cell.
    world->trackedCell = vec2<int>(4, 3);
    const struct {
        const char* what;
        bool predator;
        vec2<int> cell;
        std::vector<vec2<int>> cells;
    } cases[] = {
        {"open on all sides", false, {1, 1}, {{0, 1}, {2, 1}, {1, 0}, {1, 2}}},
        {"the depth limit", false, {1, 3}, {{0, 3}, {2, 3}, {1, 2}}},
        {"next to the home cell's row", false, {2, 3}, {{1, 3}, {2, 2}}},
        {"marked, walled, wet and without back wall", false, {5, 1}, {}},
        {"a predator stays below the horizon row", true, {1, 3}, {{0, 3}, {2, 3}, {1, 4}}},
        {"a predator ignores the home rule", true, {3, 4}, {{2, 4}, {4, 4}, {3, 3}, {3, 5}}},
    };
    // Starts with a cell that no case expects, which shows that CollectGrowCells empties the list
    // before filling it.
    std::vector<vec2<int>> out{{9, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BasePlant* plant = c.predator ? static_cast<BasePlant*>(Add<PredatorPlant>(c.cell.x, c.cell.y, "predator"))
                                      : Add(c.cell.x, c.cell.y);
        plant->CollectGrowCells(out);
        // The order counts too: left, right, up, down.
        EXPECT_EQ(out, c.cells);
        Remove(plant);
        // Remove leaves the type in the cell, and it would block a neighbour in a later case.
        world->CellAt(c.cell.x, c.cell.y)->fg = -1;
    }
}

TEST_F(CreepPlantsTest, SpawnsAvoidRecentGrowthAndRetryAnOccupiedCellSoon) {
    const struct {
        const char* what;
        const char* row;
        std::vector<vec2<int>> recent;
        std::vector<vec2<int>> placed;
        float timer;
    } cases[] = {
        {"the cell away from growth", "#b####b#", {{1, 1}}, {{6, 1}}, 100.0f},
        {"both near growth", "#b####b#", {{1, 1}, {6, 1}}, {}, 100.0f},
        {"not free: again in two seconds", "#e######", {}, {}, 2.0f},
        {"a spawn point nearby", "###b####", {}, {}, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Map({"########", c.row, "########", "########", "########", "########"});
        // Together with a depth of 0 this limits creeping plants to rows 0 and 1, and only row 1
        // has cells that are not solid.
        world->horizonRow = 2;
        world->areaPoints.clear();
        // Only the last case has a spawn point. It lies three rows below the open cell (3, 1),
        // which is near enough to rule that cell out.
        if (std::string(c.row) == "###b####") world->areaPoints.push_back(AreaPointRecord{3, 4, 1, 0});
        LevelConfig::Instance()->plantHarmlessDeep = 0;
        // A new manager for each case, so that the recent points of the case before do not count.
        new CreepPlantsManager();
        for (const vec2<int>& cell : c.recent) Manager().recentGrowth.push_back(RecentGrowth{cell.x, cell.y, 50.0f});
        // One second left and a step of one second: the spawn is due at once.
        CreepPlantsManager::creepSpawnTimer = 1.0f;
        Manager().SpawnCreepPlant(1.0f);
        EXPECT_EQ(CellsOf("plants"), c.placed);
        // The timer tells two failures apart. With no candidate cell the full 100 seconds start
        // again; a candidate that was chosen but is not free is retried after 2.
        EXPECT_EQ(CreepPlantsManager::creepSpawnTimer, c.timer);
    }
}

TEST_F(CreepPlantsTest, SpawnsNeedCompleteDarknessAndNoClosedHouse) {
    Map({"########", "#bbbbbb#", "########", "########"});
    world->horizonRow = 4;
    std::vector<vec2<int>> cells;
    CollectPlantSpawnCells(0, 3, cells);
    // All six open cells qualify at first, so a cell missing later is due to the light, the house
    // or the flag.
    EXPECT_EQ(cells.size(), 6u);

    world->staticLightRecords.push_back(
        world->MakeStaticLight(1, 1, STATIC_LIGHT_BLOCK, 1, TBaseColor3<int>(255, 255, 255), 1.0f));
    world->RebuildStaticLights();
    Ref<House> house(new House());
    house->valid = 1;
    house->cells = {{5, 1}, {6, 1}};
    // Makes the house list only if the world has none yet, so an existing one is not replaced.
    if (!world->houses) world->houses = new Houses(world.Get());
    world->houses->houses.push_back(house);
    world->CellAt(4, 1)->flags |= CELL_UNREVEALED;
    // Emptied by hand, so that the six cells found before cannot mix with the second result.
    cells.clear();
    CollectPlantSpawnCells(0, 3, cells);
    // Lit near (1, 1), unrevealed at 4, housed at 5 and 6.
    for (const vec2<int>& cell : cells) {
        // Checks a range and not exact cells, since the light may reach beyond its own cell.
        EXPECT_GE(cell.x, 2) << cell.x;
        EXPECT_LE(cell.x, 3) << cell.x;
    }
    // Without this the loop above would also pass on an empty list.
    EXPECT_FALSE(cells.empty());
}

TEST_F(CreepPlantsTest, ACellIsFreeForGrowthOutsideTheLowestFifthWhenNothingHoldsIt) {
    // A cell that already holds a block is refused; this block stands at (2, 1).
    LoadFixtureBlocks("<block name='tomb' file='gfx/tomb' properties='pyramid_block'/>");
    legend['y'] = MapSymbol{"tomb", "back", 0, 0};
    legend['f'] = MapSymbol{"", "back", CELL_GEN_EMPTIED_ALT, 0};
    legend['v'] = MapSymbol{"", "back", 0, 0x07};
    Map({"bbbbbbbbbb", "beyfwvbbbb", "bbbbbbbbbb", "bbbbbbbbbb", "bbbbbbbbbb",
         "bbbbbbbbbb", "bbbbbbbbbb", "bbbbbbbbbb", "bbbbbbbbbb", "bbbbbbbbbb"});
    // No sea: the surface lies below the map.
    world->horizonRow = 20;
    new Water();
    Ref<BittenWorker> dwarf(new BittenWorker(1.0f));
    // Moves the dwarf from (1, 1), where it is constructed, to the otherwise free cell (7, 1).
    dwarf->SetCell(7, 1);
    // The dwarf has to be in the manager's list for its cell to count as taken.
    AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf.Get()));
    const struct {
        vec2<int> cell;
        bool free;
    } cases[] = {
        {{0, 1}, true},  {{1, 1}, false}, {{2, 1}, false}, {{3, 1}, false}, {{4, 1}, false},
        {{5, 1}, true},  // water of three sub-levels
        {{7, 1}, false}, {{0, 8}, true},  {{0, 9}, false},
    };
    // With ten rows, row 8 is still free and row 9 is not. Water alone does not decide either:
    // five sub-levels refuse a cell, three do not.
    for (const auto& c : cases) EXPECT_EQ(IsCellFreeForGrowth(c.cell), c.free) << c.cell.x << "," << c.cell.y;
    // The list belongs to a singleton, so the dwarf would otherwise still be there in later tests.
    AIManager::Instance()->workers.clear();
}

TEST_F(CreepPlantsTest, APredatorBitesOnlyDwarvesAndNeverDownToAFifthOfHealth) {
    Map({"bbb", "bbb"});
    const struct {
        const char* what;
        int attack;
        float health;
        float damage;  // -1: not hurt
    } cases[] = {
        {"0.9 against 1.0 is held back", 30, 1.0f, -1.0f},
        {"0.3 against 1.0 bites", 10, 1.0f, 0.3f},
        {"0.3 against 0.5 is held back", 10, 0.5f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damage is 0.03 for each point of attack: 10 gives 0.3 and 30 gives 0.9. A bite lands
        // only if more than 0.2 health remains: 1.0 - 0.3 = 0.7 passes, while 1.0 - 0.9 = 0.1 and
        // 0.5 - 0.3 = 0.2 are held back.
        LevelConfig::Instance()->plantPredatorAttack = c.attack;
        PredatorPlant* plant = Add<PredatorPlant>(1, 1, "predator");
        Ref<BittenWorker> dwarf(new BittenWorker(c.health));
        plant->OnAttack(dwarf.Get());
        // The plant goes into its biting state even when the damage is held back.
        EXPECT_EQ(plant->state, 1);
        if (c.damage < 0.0f) {
            EXPECT_TRUE(dwarf->hits.empty());
        } else {
            ASSERT_EQ(dwarf->hits.size(), 1u);
            // The plant does not name itself as the attacker, so code that handles the damage has
            // to cope with null.
            EXPECT_EQ(dwarf->hits[0].attacker, nullptr);
            EXPECT_FLOAT_EQ(dwarf->hits[0].amount, c.damage);
            EXPECT_EQ(dwarf->hits[0].kind, 0);
        }
        Remove(plant);
    }
    PredatorPlant* plant = Add<PredatorPlant>(1, 1, "predator");
    Ref<Beast> beast(new Beast());
    plant->OnAttack(beast.Get());
    plant->OnAttack(nullptr);
    // Neither the beast nor null starts a bite, so the state stays idle.
    EXPECT_EQ(plant->state, 0);
    EXPECT_EQ(beast->damage, 0.0f);
    EXPECT_TRUE(plant->IsAtCell({1, 1}, -1));
    EXPECT_FALSE(plant->IsAtCell({1, 0}, -1));
    EXPECT_EQ(plant->drawsItself, 1);
}

TEST_F(CreepPlantsTest, APredatorsBiteReturnsToItsIdleAnimationByItself) {
    spinetest::PutHero(engine.engine, "anim/hero", false);
    spinetest::PutRegistry(engine.engine, "<hero path='anim/hero' json='hero.json'/>");
    // param1 lists skeleton names of which one is picked, param2 names the idle animation and
    // param3 the one for the bite.
    LoadFixtureBlocks("<block name='predator' file='gfx/predator' "
                      "properties='predator_plant,param1=nothing|hero|nothing,param2=raise,param3=walk'/>"
                      "<block name='bare_predator' file='gfx/predator' properties='predator_plant'/>");
    Map({"bbb", "bbb", "bbb"});
    world->viewportSize = vec2<int>(400, 300);
    world->UpdateViewport();
    world->SetScroll(0, 0);
    // Only the one name of three that the registry knows makes an entity.
    PredatorPlant* plant = nullptr;
    // The name is picked at random, so the plant is made again until it has an entity. If the
    // three names are equally likely, 20 tries all fail about three times in ten thousand. The old
    // plant is removed first, so the cell never has two instances.
    for (int tries = 0; tries < 20 && !(plant && plant->entity); ++tries) {
        if (plant) Remove(plant);
        plant = Add<PredatorPlant>(1, 1, "predator");
    }
    ASSERT_TRUE(plant->entity);
    EXPECT_EQ(plant->state, 0);
    EXPECT_EQ(plant->entity->GetCurrentAnimationName(), "raise");
    // The angle is random as well, so only its range can be checked.
    EXPECT_GE(plant->angle, -30.0f);
    EXPECT_LE(plant->angle, 30.0f);

    Ref<BittenWorker> dwarf(new BittenWorker(1.0f));
    plant->OnAttack(dwarf.Get());
    EXPECT_EQ(plant->state, 1);
    EXPECT_EQ(plant->entity->GetCurrentAnimationName(), "walk");
    // The bite still plays after 0.6 seconds and has ended by 1.2. Update itself then returns the
    // plant to idle; no other call is needed.
    plant->Update(0.6f);
    EXPECT_EQ(plant->state, 1);
    plant->Update(0.6f);
    EXPECT_EQ(plant->state, 0);
    EXPECT_EQ(plant->entity->GetCurrentAnimationName(), "raise");
    Remove(plant);

    // Without skeleton names it has no entity and still takes the hit.
    PredatorPlant* bare = Add<PredatorPlant>(2, 2, "bare_predator");
    EXPECT_FALSE(bare->entity);
    bare->OnAttack(dwarf.Get());
    bare->Update(1.0f);
    // The end of the bite animation is what resets the state. Without an entity no animation ends,
    // so the state stays at 1.
    EXPECT_EQ(bare->state, 1);
}

TEST_F(CreepPlantsTest, APlantWithoutItsBackWallGoesWithItsBlock) {
    Map({"bpb", "...", "bbb"});
    BasePlant* kept = Add(1, 0);
    BasePlant* bare = Add(1, 1);
    kept->Process(1.0f);
    // Process empties the cell and marks the plant as finished, but the instance lives on until
    // its reference is dropped.
    bare->Process(1.0f);
    EXPECT_FALSE(kept->IsFinished());
    EXPECT_TRUE(bare->IsFinished());
    EXPECT_EQ(world->CellAt(1, 1)->fg, -1);
    EXPECT_EQ(world->CellAt(1, 0)->fg, TypeIndex("plants"));
}

TEST_F(CreepPlantsTest, TheSectionHoldsTheRecentGrowthAndRefusesACountBeyondItsBytes) {
    // The section is a count, then x, y and timer for each point, then the end word 0x7fffffff. It
    // is written in full even when there are no points.
    EXPECT_EQ(Written([&](engFile& file) { Manager().Save(file); }), Bytes().I32(0).I32(0x7fffffff).data);

    Manager().recentGrowth = {{3, 4, 12.5f}, {-1, 7, 0.25f}};
    const std::string written = Written([&](engFile& file) { Manager().Save(file); });
    EXPECT_EQ(written, Bytes().I32(2).I32(3).I32(4).F32(12.5f).I32(-1).I32(7).F32(0.25f).I32(0x7fffffff).data);
    CreepPlantsManager& loaded = *new CreepPlantsManager();
    ASSERT_TRUE(loaded.Load(*Reading(written)));
    ASSERT_EQ(loaded.recentGrowth.size(), 2u);
    EXPECT_EQ(loaded.recentGrowth[1].y, 7);
    EXPECT_EQ(loaded.recentGrowth[1].timer, 0.25f);

    // A record takes 12 bytes, so the first case announces about 3 GB and supplies 12 bytes. A
    // refused load keeps the two points that were there, and a successful one replaces them, which
    // leaves 1.
    const struct {
        const char* what;
        std::string bytes;
        bool ok;
        size_t kept;
    } cases[] = {
        {"a count beyond the bytes", Bytes().I32(0x10000000).I32(1).I32(1).F32(1.0f).data, false, 2},
        {"a negative count", Bytes().I32(-1).I32(0x7fffffff).data, false, 2},
        {"no count", "", false, 2},
        {"a record cut short", Bytes().I32(1).I32(1).I32(1).data, false, 2},
        {"no end word is not checked", Bytes().I32(1).I32(1).I32(1).F32(1.0f).data, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        savetest::LogErrors errors;
        // Filled again for each case, so a count of 2 after a failure means that nothing was
        // dropped or added.
        loaded.recentGrowth = {{3, 4, 12.5f}, {-1, 7, 0.25f}};
        EXPECT_EQ(loaded.Load(*Reading(c.bytes)), c.ok);
        EXPECT_EQ(loaded.recentGrowth.size(), c.kept);
        if (!c.ok) {
            // A refused section logs exactly one error.
            EXPECT_EQ(errors.lines.size(), 1u);
        }
    }
}

}  // namespace
