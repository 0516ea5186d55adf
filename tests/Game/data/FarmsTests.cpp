// Animal farms: areas joined from farm cells, their capacity and spawn
// column, and breeding and production with creatures made in the test.
#include <gtest/gtest.h>

#include <map>

#include "DataFixtures.h"
#include "creatures/Creature.h"
#include "data/Farms.h"
#include "SpineFixtures.h"
#include "objects/DynamicEntity.h"

namespace {

// The row all farms of the fixture's Place() stand in; the ground that counts for them is row 6.
constexpr int kRow = 5;

class FarmsTest : public datatest::DataTest {
protected:
    FarmsTest() {
        // The value 12 of spawn_hide returns as the remove timer of a dropped wool. No "cheese" is
        // listed, which the goat below depends on.
        LoadTables("<resource name='wool' properties='spawn_hide=12'/><resource name='egg'/>");
        PutFile("data/creatures.xml",
                "<creatures>"
                "<creature name='chicken'><params><ai value='chicken'/>"
                "<farm_population_ratio value='1'/></params></creature>"
                ""
                "<creature name='sheep'><params><ai value='sheep'/>"
                "<farm_population_ratio value='1'/><farm_resource value='wool'/>"
                "</params></creature>"
                ""
                "<creature name='goat'><params><ai value='sheep'/>"
                "<farm_population_ratio value='2.5'/><farm_resource value='cheese'/>"
                "</params></creature>"
                ""
                "<creature name='wolf'><params><ai value='goblin'/>"
                "<farm_population_ratio value='0'/></params></creature></creatures>");
        // Dropped so that the next use reads the creature file just put.
        XmlLoader::ClearInstance();
        // "farm" gives no numbers and shows the defaults, while "pen" sets its own minimum width
        // and ratio. The child of "dirt" serves to test earth recognised through the parent.
        LoadBlocks("<block name='farm' properties='farm'/><block name='pen' properties='farm,count=4,ratio=2.7'/>"
                   "<block name='dirt' properties='dirt'><childs><block name='dry'/></childs></block>"
                   "<block name='rock'/>");
        world->InitGrid(40, 10);
    }
    // Members are destroyed in reverse order, which would release the animals before the farms.
    // Clearing here lets the farms leave their areas while the animals still exist.
    ~FarmsTest() override { farms.clear(); }

    // Creating the farm is enough to join it to its neighbours' area; the map's reference keeps it
    // alive.
    void Place(int x, const char* type = "farm") { farms[x] = new Farm({x, kRow}, Block(type)->index); }
    // Dropping the reference destroys the farm, which takes its cell out of the area and may
    // shrink, split or end it.
    void Remove(int x) { farms.erase(x); }
    // Looks the area up afresh at each call, since placing and removing farms joins and splits
    // areas. After a failed lookup it returns an empty area, so the test goes on to report instead
    // of reading through null.
    Farms& Area(int x) {
        Farms* area = FarmManager::Instance()->FindFarmAt({x, kRow});
        EXPECT_NE(area, nullptr) << x;
        static Farms none;
        return area ? *area : none;
    }
    std::vector<std::pair<int, int>> Spans() const {
        std::vector<std::pair<int, int>> spans;
        for (const auto& area : FarmManager::Instance()->areas) spans.emplace_back(area->first, area->last);
        return spans;
    }
    // The creature is held by the fixture and not listed with MonstersManager, so whatever appears
    // there was born on a farm. An area counts it after its next Refresh().
    Creature* Animal(const char* kind, int x) {
        Ref<Creature> creature(new Creature(HashStringBase<32>(kind), {x, kRow}));
        creature->farmAnimal = true;
        animals.push_back(creature);
        return creature.Get();
    }
    // Fills the row directly below the farms, in the foreground or, for back, in the background of
    // the cell.
    void Ground(int first, int last, const char* type, bool back = false) {
        for (int x = first; x <= last; ++x) {
            WorldCell* cell = world->CellAt(x, kRow + 1);
            (back ? cell->bg : cell->fg) = static_cast<int16_t>(Block(type)->index);
        }
    }

    std::map<int, Ref<Farm>> farms;
    std::vector<Ref<Creature>> animals;
};

TEST_F(FarmsTest, CreatureKindsWithARatioAreFarmAnimals) {
    const auto& kinds = FarmManager::Instance()->creatureKinds;
    // The wolf's ratio of 0 keeps it out, leaving chicken, sheep and goat.
    EXPECT_EQ(kinds.values.size(), 3u);
    const FarmKind* sheep = kinds.Find(HashStringBase<32>("sheep").hash);
    ASSERT_NE(sheep, nullptr);
    EXPECT_EQ(sheep->resourceIndex, Resource("wool"));
    EXPECT_FLOAT_EQ(sheep->ratio, 1.0f);
    // A resource that does not exist: the kind breeds.
    EXPECT_EQ(kinds.Find(HashStringBase<32>("goat").hash)->resourceIndex, -1);
    EXPECT_EQ(kinds.Find(HashStringBase<32>("wolf").hash), nullptr);
}

TEST_F(FarmsTest, CapacityNeedsTheMinimumWidthAndTheSpawnColumnStartsAtFirstPlusTwo) {
    // Four cells are one short of the default minimum of 5, so there is an area but neither
    // capacity nor spawn column.
    for (int x = 10; x <= 13; ++x) Place(x);
    EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{10, 13}}));
    EXPECT_EQ(Area(10).capacity, 0);
    EXPECT_EQ(Area(10).spawnColumn, -1);
    EXPECT_FALSE(FarmManager::Instance()->HasFreePlace());
    Place(14);
    // "count" falls back to 5, "ratio" to 1.5 cut to 1.
    EXPECT_EQ(Area(10).capacity, 5);
    // First cell plus two: 10 + 2.
    EXPECT_EQ(Area(10).spawnColumn, 12);
    EXPECT_TRUE(FarmManager::Instance()->HasFreePlace());
    // A lookup needs both the span of columns and the row to match.
    EXPECT_EQ(FarmManager::Instance()->FindFarmAt({15, kRow}), nullptr);
    EXPECT_EQ(FarmManager::Instance()->FindFarmAt({12, kRow + 1}), nullptr);
}

TEST_F(FarmsTest, TheSpawnColumnStaysWhileItFitsAndIsClampedWhenNot) {
    for (int x = 10; x <= 12; ++x) Place(x, "pen");
    EXPECT_EQ(Area(10).spawnColumn, -1);
    Place(13, "pen");
    // The minimum width of 4 is reached with cell 13, and the column starts at 10 + 2.
    EXPECT_EQ(Area(10).spawnColumn, 12);
    EXPECT_EQ(Area(10).capacity, 4 * 2);  // "ratio" 2.7 cut to 2
    for (int x = 14; x <= 19; ++x) Place(x, "pen");
    // Growing to 19 does not centre the column again.
    EXPECT_EQ(Area(10).spawnColumn, 12);
    // Taken from the right end inwards, so the area shrinks cell by cell and never splits.
    for (int x = 19; x >= 14; --x) Remove(x);
    EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{10, 13}}));
    // The same span 10 to 13 gave 12 at first. Now the column comes from a wider area and is
    // pulled back to two short of the last cell, 13 - 2 = 11.
    EXPECT_EQ(Area(10).spawnColumn, 11);

    // A spawn column of exactly 0 moves to the middle.
    for (int x = 0; x <= 4; ++x) farms[x] = new Farm({x, 8}, Block("pen")->index);
    Farms& low = *FarmManager::Instance()->FindFarmAt({0, 8});
    // Set by hand, because a first column of 0 can't arise from first plus two.
    low.spawnColumn = 0;
    low.Refresh();
    EXPECT_EQ(low.spawnColumn, 2);
}

TEST_F(FarmsTest, AHugeRatioGivesTheLargestCapacityInsteadOfWrapping) {
    LoadBlocks("<block name='huge' properties='farm,ratio=999999999'/>"
               "<block name='sink' properties='farm,ratio=-999999999'/>");
    for (int x = 10; x <= 14; ++x) Place(x, "huge");
    // 5 * 999999999 = 4999999995 is beyond 32 bits. Wrapped it would be 705032699, a believable
    // number, so the exact limit is checked.
    EXPECT_EQ(Area(10).capacity, INT32_MAX);
    EXPECT_TRUE(FarmManager::Instance()->HasFreePlace());
    // The old farms go first, so that the new block's area doesn't form while cells of the other
    // type remain.
    farms.clear();
    for (int x = 10; x <= 14; ++x) Place(x, "sink");
    EXPECT_EQ(Area(10).capacity, INT32_MIN);
    // A negative capacity offers no place, just like zero.
    EXPECT_FALSE(FarmManager::Instance()->HasFreePlace());
}

TEST_F(FarmsTest, AreasMergeAcrossAGapAndSplitAroundARemovedCell) {
    for (int x : {10, 11, 12, 14, 15, 16}) Place(x);
    EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{10, 12}, {14, 16}}));
    Place(13);
    EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{10, 16}}));
    // Seven cells with the ratio 1.
    EXPECT_EQ(Area(10).capacity, 7);
    Remove(13);
    EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{10, 12}, {14, 16}}));
    // Each half has three cells, below the minimum of 5, so both lose their capacity.
    EXPECT_EQ(Area(10).capacity, 0);
    EXPECT_EQ(Area(14).capacity, 0);
    Remove(10);
    Remove(11);
    Remove(12);
    // With its last cell gone the left area itself disappears; it does not stay behind empty.
    EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{14, 16}}));

    // A farm that moves leaves its area and joins the one it comes to.
    farms[16]->OnMove({16, kRow}, {17, kRow});
    // The map still holds this farm under key 16 although it now stands in column 17.
    EXPECT_EQ(farms[16]->Cell(), vec2<int>(17, kRow));
    // Column 17 does not touch 15, so the moved farm forms an area of its own.
    EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{14, 15}, {17, 17}}));
}

TEST_F(FarmsTest, ProgressGrowsWithCountRatioAndEarthBelow) {
    for (int x = 10; x <= 19; ++x) Place(x);
    // Five cells of earth: three own, one through the parent, one behind an
    // empty foreground; rock does not count.
    Ground(10, 12, "dirt");
    Ground(13, 13, "dirt_dry");
    Ground(14, 14, "dirt", true);
    Ground(15, 16, "rock");
    for (int i = 0; i < 4; ++i) Animal("chicken", 11 + i);
    Animal("chicken", 25);  // not on the area
    // Animals placed by the test are counted when the area refreshes; the one at column 25 is
    // outside 10 to 19 and is left out.
    Area(10).Refresh();
    ASSERT_EQ(Area(10).creatures.size(), 4u);
    // This reference serves the next check only. A refresh rebuilds the records, so the later
    // checks fetch the record again.
    const FarmKind& kind = Area(10).kinds.values.at(0);
    EXPECT_EQ(kind.count, 4);
    // sqrt(4) x 1 x 5/10 x dt / 60: one birth a minute.
    FarmManager::Instance()->UpdateAll(15.0f);
    // sqrt(4) * 1 * 5 / 10 * 15 / 60 = 0.25.
    EXPECT_FLOAT_EQ(Area(10).kinds.values.at(0).progress, 0.25f);
    for (int i = 0; i < 3; ++i) FarmManager::Instance()->UpdateAll(15.0f);
    // The fourth step made a chicken at the spawn column and refreshed.
    EXPECT_EQ(Area(10).creatures.size(), 5u);
    EXPECT_FLOAT_EQ(Area(10).kinds.values.at(0).progress, 0.0f);
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    Creature& born = *MonstersManager::Instance()->creatures[0];
    // The birth takes place at the spawn column, 10 + 2, in the farm's own row.
    EXPECT_EQ(born.GetCell(), vec2<int>(12, kRow));
    EXPECT_TRUE(born.farmAnimal);
}

TEST_F(FarmsTest, ABirthEndsThePassAndTheNextFrameWeighsTheCapacityAgain) {
    for (int x = 10; x <= 14; ++x) Place(x);  // capacity 5
    Ground(10, 14, "dirt");
    for (int i = 0; i < 2; ++i) Animal("chicken", 10 + i);
    for (int i = 0; i < 2; ++i) Animal("goat", 12 + i);
    Area(10).Refresh();
    // Both kinds are put just short of a birth while a single place is free, 4 of 5. If both bred
    // in one pass, the area would end with six animals.
    for (FarmKind& kind : Area(10).kinds.values) kind.progress = 0.99f;
    FarmManager::Instance()->UpdateAll(60.0f);
    // Chickens come first and breed; the goats' record was rebuilt unread.
    EXPECT_EQ(Area(10).creatures.size(), 5u);
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    // The goats' 0.99 is lost as well, since the refresh after the birth starts every record at 0.
    for (const FarmKind& kind : Area(10).kinds.values) EXPECT_FLOAT_EQ(kind.progress, 0.0f);
    // At capacity nothing grows any more.
    FarmManager::Instance()->UpdateAll(600.0f);
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    EXPECT_FALSE(FarmManager::Instance()->HasFreePlace());
}

TEST_F(FarmsTest, ProducersDropTheirResourceAtOneOfThem) {
    for (int x = 10; x <= 14; ++x) Place(x);
    Ground(10, 14, "dirt");
    Creature* sheep = Animal("sheep", 13);
    Area(10).Refresh();
    // One sheep on fully earthen ground adds sqrt(1) * 1 * 5 / 5 * 1 / 60, about 0.017, which
    // carries 0.999 past 1.
    Area(10).kinds.values.at(0).progress = 0.999f;
    FarmManager::Instance()->UpdateAll(1.0f);
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    const DynamicEntity& wool = *world->dynamicObjects[0];
    EXPECT_EQ(wool.resourceIndex, Resource("wool"));
    // With a single sheep on the area the choice of the producer is certain.
    EXPECT_EQ(wool.position, sheep->GetPosition());
    const float side = static_cast<float>(Config::Instance()->resourcesize);
    EXPECT_EQ(wool.extent, vec2<float>(side, side));
    EXPECT_TRUE(wool.fading);
    // Taken from spawn_hide=12 in the resource's properties.
    EXPECT_FLOAT_EQ(wool.removeTimer, 12.0f);
    EXPECT_FLOAT_EQ(wool.fadeTime, 0.0f);
    // A kind with a resource produces it instead of breeding.
    EXPECT_TRUE(MonstersManager::Instance()->creatures.empty());
}

TEST_F(FarmsTest, ShrinkingBelowTheMinimumSetsTheAnimalsFree) {
    for (int x = 10; x <= 14; ++x) Place(x);
    // One animal stands on a cell that remains and the other on the cell to be removed; both must
    // lose their farm mark.
    Creature* inside = Animal("chicken", 10);
    Creature* edge = Animal("chicken", 14);
    Area(10).Refresh();
    Remove(14);
    // Four cells are left of the required five.
    EXPECT_EQ(Area(10).capacity, 0);
    EXPECT_FALSE(inside->farmAnimal);
    EXPECT_FALSE(edge->farmAnimal);
    EXPECT_TRUE(Area(10).creatures.empty());
}

}  // namespace

namespace {

TEST_F(FarmsTest, TheFenceIsQueuedAtTheSpawnColumnOnly) {
    PutFile("gfx/fence.png", "png");
    engine.engine.textureDefaultSize = {20, 40};
    LoadBlocks("<block name='pen' properties='farm,count=4'><layers count='3'><layer file='gfx/field'/>"
               "<layer file='gate'/><layer file='gfx/fence' properties='scale_yaxis'/></layers>"
               "<childs><block name='muddy'/></childs></block>");
    world->viewportSize = vec2<int>(2000, 1000);
    // The cell at the spawn column is a variant without layers of its own. It still joins the pens
    // beside it, and the minimum width of 4 is reached with column 13.
    for (int x = 10; x <= 13; ++x) farms[x] = new Farm({x, kRow}, Block(x == 12 ? "pen_muddy" : "pen")->index);
    const vec2<float> view(-100.0f, -50.0f);
    // All four farms get the call, and the check for one queued entry shows that the others stay
    // silent.
    for (auto& [x, farm] : farms) farm->DrawToLayers(view);
    EXPECT_TRUE(farms[12]->shown);
    EXPECT_FALSE(farms[12]->pending);
    EXPECT_FALSE(farms[11]->shown);
    // The variant at the spawn column draws with its parent's layers: the
    // fence 20 x 40 fitted to the block's height, left in the cell.
    const auto& queued = Render::Instance()->layers[Farm::FENCE_LAYER];
    ASSERT_EQ(queued.size(), 1u);
    // The view offset is added to the cell's pixels: -100 + 480 = 380 and -50 + 200 = 150.
    EXPECT_EQ(queued[0].position, vec2<float>(-100.0f + 12 * 40, -50.0f + kRow * 40));
    // The picture's height of 40 equals the block size, so the scale is 1 and the width stays 20
    // instead of filling the cell.
    EXPECT_EQ(queued[0].size, vec2<float>(20.0f, 40.0f));
    EXPECT_EQ(queued[0].colors[0], 0xffffffffu);

    // Too narrow, the area loses its spawn column and the decoration goes.
    Remove(13);
    EXPECT_EQ(Area(10).spawnColumn, -1);
    // The farm compares itself with the area's spawn column in Process(), not at the moment the
    // area shrinks.
    farms[12]->Process(1.0f);
    EXPECT_FALSE(farms[12]->shown);
}

}  // namespace

namespace {

// A skeleton with the farm decoration's three animations, each turning the
// root: "main" 2 s, "arrive" and "destroy" 0.5 s.
const char* const kGateJson = R"({
  "bones": [ { "name": "root" } ],
  "animations": {
    "main": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 2, "angle": 10 } ] } } },
    "arrive": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.5, "angle": 10 } ] } } },
    "destroy": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.5, "angle": 10 } ] } } }
  }
})";

class FarmDecorationTest : public FarmsTest {
protected:
    FarmDecorationTest() {
        // The skeleton, the registry entry and the block's second layer are tied together by the
        // name "gate".
        engine.engine.PutFile(L"anim/gate/gate.json", kGateJson);
        spinetest::PutRegistry(engine.engine, "<gate path='anim/gate/' json='gate.json'/>");
        LoadBlocks("<block name='pen' properties='farm,count=4'><layers count='3'><layer file='gfx/field'/>"
                   "<layer file='gate'/><layer file='gfx/fence'/></layers></block>");
        world->viewportSize = vec2<int>(2000, 1000);
        for (int x = 10; x <= 13; ++x) Place(x, "pen");
    }
    // Reads through the decoration, so it may be called only for a farm that has one.
    std::string Playing(int x) { return farms[x]->decoration->GetCurrentAnimationName(); }
};

TEST_F(FarmDecorationTest, TheFirstDrawShowsMainAndAMovedColumnArrivesThenLeaves) {
    // The decoration is made by drawing, and the first one goes straight to "main" without playing
    // "arrive".
    for (auto& [x, farm] : farms) farm->DrawToLayers(vec2<float>(-100.0f, 0.0f));
    ASSERT_TRUE(farms[12]->decoration);
    EXPECT_EQ(Playing(12), "main");
    EXPECT_TRUE(farms[12]->decoration->IsLooping());
    EXPECT_FALSE(farms[11]->decoration);
    // Its drawer stands at the cell's bottom centre, in screen pixels.
    const auto& drawers = Render::Instance()->layers[Farm::DECORATION_LAYER];
    ASSERT_EQ(drawers.size(), 1u);
    const auto* drawer = dynamic_cast<const SpineSimplyDrawer*>(drawers[0].drawable);
    ASSERT_NE(drawer, nullptr);
    // The cell's left edge is at -100 + 480 = 380 and half a block more gives 400; its bottom is
    // at 6 * 40 = 240.
    EXPECT_EQ(drawer->position, vec2<float>(-100.0f + 12 * 40 + 20, (kRow + 1) * 40.0f));
    EXPECT_EQ(drawer->entity.Get(), farms[12]->decoration.Get());

    // The area grows: the column stays; shrunk back it moves to 11, which
    // arrives while 12 plays "destroy" and then lets its decoration go.
    Remove(13);
    Place(9, "pen");
    // Removing 13 left three cells and no spawn column. With 9 the area is 9 to 12, wide enough
    // again, and the column starts at 9 + 2.
    EXPECT_EQ(Area(9).spawnColumn, 11);
    // Process() notices the moved column in both farms: the new one begins to arrive and the old
    // one to leave.
    farms[11]->Process(1.0f);
    farms[12]->Process(1.0f);
    EXPECT_EQ(Playing(11), "arrive");
    EXPECT_EQ(Playing(12), "destroy");
    EXPECT_TRUE(farms[12]->leaving);
    // Ten steps of 0.1 s make one second, past the 0.5 s of "arrive" and "destroy", so both
    // changes are complete.
    for (int i = 0; i < 10; ++i) {
        farms[11]->Update(0.1f);
        farms[12]->Update(0.1f);
    }
    EXPECT_EQ(Playing(11), "main");
    EXPECT_FALSE(farms[12]->decoration);
    EXPECT_FALSE(farms[12]->shown);
}

}  // namespace
