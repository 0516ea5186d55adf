// The tornado on small fixture levels with a seeded generator and stepped
// time: its funnel and shelter tests, spawning and drift, what it takes and
// in which order, throws and releases, and its save record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "session/GameSaveHeader.h"
#include "session/Render.h"
#include "world/nature/TornadoEntity.h"
#include "world/nature/Weather.h"

namespace {

using worldtest::MapSymbol;
using worldtest::WorldTest;

// 32-pixel cells; the sand surface at row 12 of a 30 × 14 level; a tornado of
// ten rows with a one-cell base radius at full strength on (15, 12) covers
// the columns 14 and 15 of rows 3 to 12.
class TornadoTest : public WorldTest {
protected:
    // The blocks pair one ordinary material, planks, with one block for each property that the
    // taking tests expect to protect it. The nested child is addressed as "granite_cracked" and
    // has no properties attribute of its own, yet the tests expect it to stay in place like its
    // parent.
    TornadoTest() {
        LoadTables("<resource name='plank'/><resource name='berry'/><resource name='water'/><resource name='rock'/>");
        LoadFixtureBlocks(
            "<block name='sand' file='gfx/sand' properties='sand'/>"
            "<block name='planks' resource='plank'/>"
            "<block name='granite' resource='rock' properties='stone'>"
            "<childs><block name='cracked' resource='rock'/></childs></block>"
            "<block name='steel' resource='rock' properties='metallic'/>"
            "<block name='brick' resource='rock' properties='bricken'/>"
            "<block name='cobble' resource='rock' properties='stony'/>"
            "<block name='desk' resource='plank' properties='table'/>"
            "<block name='lamp' resource='plank' properties='light'/>"
            "<block name='oak' resource='plank' properties='tree'/>"
            "<block name='pyramid' resource='rock' properties='pyramid_block'/>"
            "<block name='vault' resource='rock' properties='no_break'/>"
            "<block name='shrub' resource='berry' properties='bush'/>");
        // P and p are the same planks and differ only in CELL_BUILT, the flag that decides whether
        // a tornado may take a block. The symbols w and W hold the same water value, so the water
        // test compares the cells and not the amounts.
        legend['S'] = MapSymbol{"sand", "", 0, 0};
        legend['P'] = MapSymbol{"planks", "", CELL_BUILT, 0};
        legend['p'] = MapSymbol{"planks", "", 0, 0};
        legend['G'] = MapSymbol{"granite", "", CELL_BUILT, 0};
        legend['*'] = MapSymbol{"shrub", "", 0, 0};
        legend['w'] = MapSymbol{"", "back", 0, 0x1f};
        legend['W'] = MapSymbol{"planks", "", CELL_BUILT, 0x1f};
        // The item's time=2 is the capture period in seconds that the timer tests count on, and
        // sound=tornado has to match the name in sounds.xml below.
        PutFile("data/items.xml",
                "<items><item name='tornado' file='gfx/tornado' properties='tornado,time=2,sound=tornado'>"
                "<images><image file='gfx/speck'/><image file='gfx/speck1'/></images></item>"
                "<item name='stone_table' file='gfx/table'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/sounds.xml", "<sounds><sound name='tornado' file='sfx/tornado.ogg'/></sounds>");
        // The end-of-life test expects a sound instance after a single step of 0.125 s, so no
        // silent start may be configured.
        Sounds::Instance()->startupSilence = 0.0f;
        // The upper end sets a tornado's lifetime: 3 × 30 = 90 s, which the constructor and
        // old-save tests expect.
        LevelConfig::Instance()->rainDuration = IntRange{20, 30};
        // Shows up again as the 20 × 20 extent of the object that a taken block turns into.
        Config::Instance()->resourcesize = 20;
    }
    // The constructor and the tests change values in these singletons, so they are dropped here
    // and the next test starts from fresh ones.
    ~TornadoTest() override {
        LevelConfig::ClearInstance();
        Config::ClearInstance();
        Sounds::ClearInstance();
        Weather::ClearInstance();
    }

    // The level; each row of cells replaces the air row of that number.
    void Level(const std::map<int, std::string>& rows = {}) {
        // The sand goes in before the caller's rows, so a caller can replace rows 12 and 13 as
        // well. Row numbers index the 14 strings directly and have to lie between 0 and 13.
        std::vector<std::string> map(14, std::string(30, '.'));
        map[12] = map[13] = std::string(30, 'S');
        for (const auto& row : rows) map[static_cast<size_t>(row.first)] = row.second;
        Map(map);
        world->blockSize = 32;
        world->horizonRow = 13;
        world->ComputeUsedBounds();
        // Tests call this once per case, and an object left from the case before could be captured
        // in place of the thing under test.
        world->dynamicObjects.clear();
        Water* water = new Water();
        // Water that a tornado takes appears as a dropped object of this resource, which the water
        // test checks by index.
        water->waterResource = Resource("water");
    }
    const Item* TornadoItem() const { return world->FindItem(HashStringBase<32>("tornado")); }
    // A tornado at full strength standing still on (15, 12), ready to take.
    Ref<TornadoEntity> Tornado(const vec2<int>& at = {15, 12}) {
        // The constructor draws height, radius and drift direction at random and starts the timer
        // at the item's 2 s. Each of these is overwritten so that results don't depend on the
        // seed: 320 px is ten 32-pixel rows, and with the timer at 0 and full strength the first
        // Update may already take something. The lifetime of 60 s outlasts the steps of the tests
        // that don't set their own.
        Ref<TornadoEntity> tornado(new TornadoEntity(TornadoItem()));
        tornado->SetCell(at.x, at.y);
        tornado->height = 320.0f;
        tornado->baseRadius = 32.0f;
        tornado->strength = 1.0f;
        tornado->speed = 0.0f;
        tornado->captureTimer = 0.0f;
        tornado->lifetime = 60.0f;
        return tornado;
    }
    // The default kind is one that a tornado takes; the test of what is taken passes 0x0C09 and
    // 0x8C08 for kinds that it leaves alone. The caller's Ref keeps the creature alive.
    Ref<Creature> Beast(const vec2<int>& at, int kind = 0x8C03) {
        return Ref<Creature>(new Creature(HashStringBase<32>("beast"), at, kind));
    }
    // The object is listed in world->dynamicObjects, and the plain pointer returned here doesn't
    // keep it alive: don't use it after that list has been cleared. A claimed value of 4 makes an
    // object that the tornado refuses.
    DynamicEntity* Loose(const vec2<int>& at, int claimed = 0) {
        DynamicEntity* object = world->CreateDroppedResource(Resource("rock"), -1);
        object->SetCell(at.x, at.y);
        object->claimed = claimed;
        return object;
    }
    // A record holds a creature, an object or neither, so the reference is tested before it is
    // compared. Null means that the tornado isn't carrying this creature, which is how tests
    // notice a release or a throw. The record belongs to the tornado, so fetch it again after an
    // Update.
    static TornadoDebris* RecordOf(TornadoEntity& tornado, IEnemyBase* creature) {
        for (const auto& record : tornado.debris)
            if (record->creature && record->creature.Get() == creature) return record.get();
        return nullptr;
    }
    // The same search for objects; a record that has let its object go no longer matches, even if
    // it lives on as a speck.
    static TornadoDebris* RecordOf(TornadoEntity& tornado, DynamicEntity* object) {
        for (const auto& record : tornado.debris)
            if (record->object && record->object.Get() == object) return record.get();
        return nullptr;
    }
    // The debris list mixes dust specks with carried things, so its size says nothing about
    // captures; only records that aren't specks count.
    static int Carried(const TornadoEntity& tornado) {
        int count = 0;
        for (const auto& record : tornado.debris) count += record->IsSpeck() ? 0 : 1;
        return count;
    }
    // Negative for a cell without a block, so the tests read "< 0" as "the block was taken".
    int CellType(int x, int y) const { return world->GetBlockIndexAt(x, y); }
};

// Geometry only, so the plain world fixture and a tornado without a type are enough. With its foot
// in row 20 and a height of 20 rows, the funnel reaches row 20 - 20 = 0 and no further. At full
// strength the base spans 64 / 32 + 1 = 3 columns each side, so column 13 is in and column 14 is
// out.
TEST_F(WorldTest, TornadoFunnelCoversColumnsUpToItsHeight) {
    world->blockSize = 32;
    TornadoEntity tornado(nullptr);
    tornado.cell = vec2<int>(10, 20);
    tornado.height = 20.0f * 32.0f;
    tornado.baseRadius = 2.0f * 32.0f;
    const struct {
        float strength;
        int x, y;
        bool inside;
    } cases[] = {
        {1.0f, 13, 20, true},   // r0 / bs + 1 = 3 columns each side
        {1.0f, 14, 20, false},
        {1.0f, 7, 15, true},
        {1.0f, 10, 21, false},  // below its row
        {1.0f, 10, 0, true},    // the top row of the funnel
        {1.0f, 10, -1, false},  // above it
        {0.0f, 11, 20, true},   // no strength still holds one column each side
        {0.0f, 12, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << " " << c.x << "," << c.y);
        // One tornado serves all cases, so the strength has to be set before each query.
        tornado.strength = c.strength;
        EXPECT_EQ(tornado.IsCellInFunnel(vec2<int>(c.x, c.y)), c.inside);
    }
    // Listed while it lives.
    EXPECT_EQ(CacheContainer<TornadoEntity>::FindAtCell(vec2<int>(10, 20)), &tornado);
}

// Twenty seeds sample the random parts: the height is a whole number of cells from 20 to 25, the
// base radius one and a half or two cells, and the drift 60 px/s to either side. The rest has to
// be the same for every seed.
TEST_F(TornadoTest, ANewTornadoTakesItsValuesFromTheLevelAndItsType) {
    Level();
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        TornadoEntity tornado(TornadoItem());
        // Dividing by 32 is exact in floating point, so plain equality proves a whole number of
        // cells: 704 px gives 22, while 710 px would round to 704 and fail.
        EXPECT_TRUE(tornado.height == 32.0f * std::round(tornado.height / 32.0f));
        EXPECT_GE(tornado.height, 20 * 32.0f);
        EXPECT_LE(tornado.height, 25 * 32.0f);
        EXPECT_TRUE(tornado.baseRadius == 48.0f || tornado.baseRadius == 64.0f);
        EXPECT_EQ(std::fabs(tornado.speed), 60.0f);
        EXPECT_FLOAT_EQ(tornado.captureTimer, 2.0f);
        EXPECT_FLOAT_EQ(tornado.lifetime, 90.0f);  // three times the longest rain
        EXPECT_EQ(tornado.strength, 0.0f);
        EXPECT_EQ(tornado.drawLayer, 5);
        EXPECT_EQ(tornado.hiddenWhenUnrevealed, 0);
    }
    // Without a type there is no "time" property to read, and the timer starts at 0 instead of 2.
    EXPECT_EQ(TornadoEntity(nullptr).captureTimer, 0.0f);
}

TEST_F(TornadoTest, SpawnsOnTheSurfaceDriftingTowardsHome) {
    Level();
    // The limits -5 + 20 = 15 and 35 - 20 = 15 meet in one column, so the spawn place is certain
    // without seeding the generator.
    LevelPrism* prism = new LevelPrism();
    // Row 0 from 0 to 30: the only column 20 columns from both ends is 15.
    prism->firstColumn = {-5};
    prism->lastColumn = {35};
    // The drift takes the sign of home minus spawn column: 25 lies right of 15 and gives +60, 3
    // lies left and gives -60, and a home at 15 itself gives a tornado that stands still.
    const struct {
        int home;
        float speed;
    } cases[] = {{15, 0.0f}, {25, 60.0f}, {3, -60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        // Leaves only this case's tornado in the list, so objects[0] below can't be the one
        // before.
        world->objects.clear();
        world->trackedCell = vec2<int>(c.home, 11);
        Weather::Instance()->SpawnTornado();
        ASSERT_EQ(world->objects.size(), 1u);
        auto* tornado = dynamic_cast<TornadoEntity*>(world->objects[0].Get());
        ASSERT_NE(tornado, nullptr);
        EXPECT_EQ(tornado->GetCell(), vec2<int>(15, 12));  // on the sand
        EXPECT_EQ(tornado->speed, c.speed);
    }
    // Without a tornado item nothing is made.
    world->objects.clear();
    // With the item table empty the type lookup has nothing to find, and the spawn has to give up
    // without adding an entity.
    world->items.clear();
    Weather::Instance()->SpawnTornado();
    EXPECT_TRUE(world->objects.empty());
}

// With speed 0 there is no drift side to throw towards, so the creature circles upwards until the
// funnel ends. The loop allows 400 × 0.05 = 20 s, well inside the 60 s lifetime, so the release
// can't come from the tornado dying.
TEST_F(TornadoTest, AtTheHomeColumnItNeverDriftsOrThrows) {
    Level();
    Ref<TornadoEntity> tornado = Tornado();
    Ref<Creature> beast = Beast({15, 11});
    Loose({14, 10});
    const float x = tornado->position.x;
    bool captured = false;
    bool released = false;
    for (int frame = 0; frame < 400 && !released; ++frame) {
        tornado->Update(0.05f);
        EXPECT_EQ(tornado->position.x, x);
        EXPECT_EQ(beast->jumpVelocity, vec2<float>());
        // Looked up anew in each frame, because the record may be gone after any Update. Only a
        // record that was seen before and is now missing counts as a release; at the start it may
        // be missing because nothing has been captured yet.
        TornadoDebris* record = RecordOf(*tornado, beast.Get());
        if (captured && !record) released = true;
        if (record) {
            captured = true;
            EXPECT_EQ(beast->carriedOff, 1);
            EXPECT_LT(record->height, tornado->height + 45.0f);
        }
    }
    // Let go only at the top of the funnel.
    EXPECT_TRUE(released);
    // A throw would have left a velocity on the loose rock too.
    for (const Ref<DynamicEntity>& object : world->dynamicObjects) EXPECT_EQ(object->velocity, vec2<float>());
}

// The kind column has two uses: for creatures it is the kind, for objects the claimed value. Each
// row offers the tornado a single candidate in column 15, so the count of carried things is the
// answer.
TEST_F(TornadoTest, TakesOnlyWhatIsLooseAndUncarried) {
    Level();
    const struct {
        const char* what;
        int kind;
        bool carried;
        bool taken;
    } cases[] = {
        {"creature", 0x8C03, false, true},  {"slug", 0x0C09, false, false},
        {"ghost", 0x8C08, false, false},    {"carried creature", 0x8C03, true, false},
        {"object", 0, false, true},         {"recipe", 4, false, false},
        {"carried object", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<TornadoEntity> tornado = Tornado();
        world->dynamicObjects.clear();
        Ref<Creature> beast;
        // The case's label chooses what is built: a label with "object" in it, or exactly
        // "recipe", makes a dropped object, and the rest make creatures. Renaming a case can
        // therefore change what it tests.
        if (std::string(c.what).find("object") != std::string::npos || std::string(c.what) == "recipe") {
            Loose({15, 9}, c.kind)->carried = c.carried;
        } else {
            beast = Beast({15, 9}, c.kind);
            beast->carriedOff = c.carried ? 1 : 0;
        }
        tornado->Update(0.01f);
        EXPECT_EQ(Carried(*tornado), c.taken ? 1 : 0);
    }
}

// The check walks up from the given cell through back walls until it meets a block. From (0,4) it
// passes rows 4, 3 and 2 and reaches the block in row 1, so the cell is sheltered; (1,4) fails at
// its first cell although rows 3 and 2 above it have walls.
TEST_F(TornadoTest, ShelterNeedsAnUnbrokenRunOfBackWallsUpToABlock) {
    Map({".....",
         "#####",
         "bb.b.",
         "bb.b.",
         "b..b."});
    world->ComputeUsedBounds();
    const struct {
        int x, y;
        bool sheltered;
    } cases[] = {
        {0, 4, true},   {3, 4, true},   {1, 3, true},
        {1, 4, false},  // its own cell has no back wall
        {2, 2, false},  // right under the block, without a back wall
        {4, 3, false},  {0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TornadoEntity::IsSheltered({c.x, c.y}), c.sheltered) << c.x << "," << c.y;
}

// The roof spans columns 14 to 17 of row 8, with back walls in columns 15 and 16 below it. The
// creature at (15,11) stands inside the funnel but has walls in rows 11, 10 and 9 up to the roof.
// A count of 0 also means that the roof itself stayed.
TEST_F(TornadoTest, CreaturesInAHouseStayPut) {
    const std::string walls = std::string(15, '.') + "bb" + std::string(13, '.');
    Level({{8, std::string(14, '.') + "####" + std::string(12, '.')}, {9, walls}, {10, walls}, {11, walls}});
    Ref<TornadoEntity> tornado = Tornado();
    Ref<Creature> beast = Beast({15, 11});
    tornado->Update(0.01f);
    EXPECT_EQ(Carried(*tornado), 0);
    EXPECT_EQ(beast->carriedOff, 0);
}

// Angles from 0 to 180 are behind the funnel and invisible. Visibility then rises over 30 degrees,
// stays full from 210 to 330 and falls over the last 30: at 195 it is 15 / 30 = 0.5, and at 359 it
// is 1 / 30.
TEST_F(TornadoTest, CarriedThingsShowOnlyInFrontOfTheFunnel) {
    const struct {
        float angle, visible;
    } cases[] = {{0, 0},   {90, 0},     {180, 0},  {195, 0.5f}, {209, 29.0f / 30},
                 {210, 1}, {300, 1},    {330, 1},  {345, 0.5f}, {359, 1.0f / 30}};
    for (const auto& c : cases) EXPECT_NEAR(TornadoEntity::Visibility(c.angle), c.visible, 1e-5f) << c.angle;

    Level();
    Ref<TornadoEntity> tornado = Tornado();
    // Keeps the tornado from capturing by itself, so only the creature handed to it below is
    // carried.
    tornado->captureTimer = 100.0f;
    Ref<Creature> beast = Beast({15, 11});
    tornado->CarryCreature(beast.Get());
    for (const float angle : {100.0f, 270.0f, 195.0f}) {
        RecordOf(*tornado, beast.Get())->angle = angle;
        // The step is tiny because the record turns during Update; the angle stays close to the
        // one just set, and the tolerance of 2 alpha levels covers the rest.
        tornado->Update(0.0001f);
        EXPECT_NEAR(beast->GetColor().a, 255.0f * TornadoEntity::Visibility(angle), 2.0f) << angle;
        // The flags are 0 or 1, so a sum of 0 shows that all three are off while the creature is
        // carried.
        EXPECT_EQ(beast->collides + beast->falls + beast->movesByVelocity, 0);
    }
}

TEST_F(TornadoTest, ItsTypesPictureIsDrawnOnItsOwnLayerAndTheSpecksOnTheirs) {
    // The fixture loaded the items before these pictures existed, so the files are put in place
    // first and the items are then loaded again.
    for (const char* file : {"gfx/tornado.png", "gfx/speck.png", "gfx/speck1.png"}) PutFile(file, "png");
    world->LoadItems("data/items.xml");
    Level();
    Ref<TornadoEntity> tornado = Tornado();
    Render* render = Render::Instance();
    render->Clear();
    tornado->DrawImages(world->scroll);
    ASSERT_EQ(render->layers[5].size(), 1u) << "the object base's picture";
    ASSERT_EQ(render->layers[90].size(), 1u) << "the specks";
    // The picture's drawer draws the one picture, whatever the funnel holds.
    for (int frame = 0; frame < 120; ++frame) tornado->Update(1.0f / 30.0f);
    ASSERT_FALSE(tornado->debris.empty());
    // Drops the calls recorded so far, so the count below belongs to this one Draw.
    engine.engine.ClearCalls();
    render->layers[5][0].drawable->Draw();
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 1u);
    // The layers still refer to the tornado's drawers, so they are emptied while the tornado is
    // alive.
    render->Clear();
}

// A drift to the right throws from angle 90 with -300, a drift to the left from angle 270 with
// +300; the opposite angles keep their load. Of the 320 px height, 0.7 is 224 px and lies in the
// upper third, which starts near 213 px, while 0.6 is 192 px and lies below it. With speed 0 even
// 0.9 throws nothing.
TEST_F(TornadoTest, ThrowsOnlyFromTheUpperThirdTowardsTheDriftSide) {
    const struct {
        float speed, angle, heightPart;
        bool blocked;
        bool thrown;
        float side;
    } cases[] = {
        {60, 90, 0.7f, false, true, -300},  {-60, 270, 0.7f, false, true, 300},
        {60, 270, 0.7f, false, false, 0},   {-60, 90, 0.7f, false, false, 0},
        {60, 90, 0.6f, false, false, 0},    {60, 90, 0.7f, true, false, 0},
        {0, 90, 0.9f, false, false, 0},     {0, 270, 0.9f, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.angle << " " << c.heightPart << " " << c.blocked);
        Level();
        Ref<TornadoEntity> tornado = Tornado();
        tornado->captureTimer = 100.0f;
        tornado->speed = c.speed;
        Ref<Creature> beast = Beast({15, 11});
        DynamicEntity* object = Loose({14, 11});
        tornado->CarryCreature(beast.Get());
        tornado->CarryObject(object);
        // Both records are fetched before Update, since a thrown thing can't be found through its
        // record afterwards.
        for (TornadoDebris* record : {RecordOf(*tornado, beast.Get()), RecordOf(*tornado, object)}) {
            record->angle = c.angle;
            record->height = c.heightPart * tornado->height;
        }
        // Only the creature is put in the sand. It has to stay carried, while the rock at the same
        // angle and height is still thrown.
        if (c.blocked) beast->cell = vec2<int>(3, 12);  // in the sand
        tornado->Update(0.0001f);
        EXPECT_EQ(RecordOf(*tornado, beast.Get()) == nullptr, c.thrown);
        // The first term is the creature, the second the rock: a throw leaves 0 + 0, the blocked
        // case 1 + 0, and the cases without a throw 1 + 1.
        EXPECT_EQ(Carried(*tornado), (c.thrown ? 0 : 1) + (c.thrown || c.blocked ? 0 : 1));
        if (c.thrown) {
            EXPECT_EQ(beast->jumpVelocity, vec2<float>(c.side, -50.0f));
            EXPECT_EQ(beast->carriedOff, 0);
            EXPECT_EQ(beast->rotation, 0.0f);
            EXPECT_EQ(beast->GetColor().a, 255);
            // A sum of 3 means that all three movement flags are back on after the throw.
            EXPECT_EQ(beast->collides + beast->falls + beast->movesByVelocity, 3);
            EXPECT_EQ(object->velocity, vec2<float>(c.side, -50.0f));
            EXPECT_FALSE(object->carried);
            EXPECT_EQ(object->color.a, 255);
        } else {
            EXPECT_EQ(beast->jumpVelocity, vec2<float>());
            EXPECT_EQ(beast->carriedOff, 1);
        }
        // The records go on as specks.
        EXPECT_EQ(tornado->debris.size(), 3u);
    }
}

// A block has to carry CELL_BUILT and have no protected property to be taken. The two planks rows
// differ only in that flag, and the rows after them are built blocks that stay because of their
// material.
TEST_F(TornadoTest, BuiltBlocksGoUnlessTheirMaterialIsProtected) {
    const struct {
        const char* block;
        bool built;
        bool taken;
    } cases[] = {
        {"planks", true, true},    {"planks", false, false}, {"granite", true, false}, {"granite_cracked", true, false},
        {"steel", true, false},    {"brick", true, false},   {"cobble", true, false},  {"desk", true, false},
        {"lamp", true, false},     {"oak", true, false},     {"pyramid", true, false}, {"vault", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block << (c.built ? " built" : ""));
        // The symbol is given a new meaning for each case, and this has to happen before Level
        // turns the map's x into a cell.
        legend['x'] = MapSymbol{c.block, "", static_cast<uint16_t>(c.built ? CELL_BUILT : 0), 0};
        Level({{6, "...............x.............."}});
        Ref<TornadoEntity> tornado = Tornado();
        tornado->Update(0.01f);
        // The block has to leave the map and turn up as a carried thing together; either one alone
        // would mean a lost or a doubled block.
        EXPECT_EQ(CellType(15, 6) < 0, c.taken);
        EXPECT_EQ(Carried(*tornado), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_FALSE(world->TestCellFlag(15, 6, CELL_BUILT));
            ASSERT_EQ(world->dynamicObjects.size(), 1u);
            EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("plank"));
            EXPECT_EQ(world->dynamicObjects[0]->extent, vec2<float>(20, 20));
            EXPECT_TRUE(world->dynamicObjects[0]->carried);
        }
    }
}

TEST_F(TornadoTest, AProtectedBlockShieldsTheCellsBelowIt) {
    // Column 15: granite over planks; column 14: planks alone, taken later.
    Level({{4, "...............G.............."}, {7, "...............P.............."},
           {9, "..............P..............."}});
    Ref<TornadoEntity> tornado = Tornado();
    tornado->Update(0.01f);
    EXPECT_LT(CellType(14, 9), 0);
    EXPECT_GE(CellType(15, 7), 0);
    // Allows a second capture without waiting 2 s. The planks at (14,9) are gone by now, so the
    // only candidate left is the one under the granite, and the count has to stay at 1.
    tornado->captureTimer = 0.0f;
    tornado->Update(0.01f);
    EXPECT_GE(CellType(15, 7), 0);
    EXPECT_EQ(Carried(*tornado), 1);
}

// One in five of 300 seeds gives 60 expected captures. The limits of 40 and 80 lie almost three
// standard deviations (about 7 each) away, and the seeds are fixed, so the result repeats from run
// to run.
TEST_F(TornadoTest, BuiltBlocksOfTypeZeroGoOneTimeInFive) {
    // The fixture's "stone" is type 0.
    ASSERT_EQ(TypeIndex("stone"), 0);
    legend['0'] = MapSymbol{"stone", "", CELL_BUILT, 0};
    int taken = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // Seeded before the level and the tornado are made, because the tornado's constructor
        // draws from the same generator.
        SeedRandom(seed);
        Level({{6, "...............0.............."}});
        Ref<TornadoEntity> tornado = Tornado();
        tornado->Update(0.01f);
        taken += CellType(15, 6) < 0 ? 1 : 0;
    }
    EXPECT_GT(taken, 40);
    EXPECT_LT(taken, 80);
}

// For w the water goes and no block does. For W the built block is taken and the water value stays
// as it was, so one capture never takes both. The ~ cell yields nothing.
TEST_F(TornadoTest, WaterGoesOnlyFromACellWithABlockThatWasNotBuilt) {
    const struct {
        char cell;
        bool waterTaken;
        bool blockTaken;
    } cases[] = {{'w', true, false}, {'~', false, false}, {'W', false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        Level({{11, std::string(15, '.') + c.cell + std::string(14, '.')}});
        const uint8_t before = world->CellAt(15, 11)->water;
        Ref<TornadoEntity> tornado = Tornado();
        tornado->Update(0.01f);
        EXPECT_EQ(world->CellAt(15, 11)->water != before, c.waterTaken);
        EXPECT_EQ(Carried(*tornado), c.waterTaken || c.blockTaken ? 1 : 0);
        if (c.waterTaken) {
            ASSERT_EQ(world->dynamicObjects.size(), 1u);
            EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("water"));
        }
    }
}

// Candidates are tried in the order loose object, bush, built block, and the first success ends
// the capture. Each case drops the front candidate of the one before, so the next in line has to
// be taken. The bush isn't flagged as built and still goes, since it has its own scan.
TEST_F(TornadoTest, TheFirstThingTakenEndsTheScans) {
    const struct {
        const char* what;
        bool object;
        bool bush;
        bool block;
        const char* taken;
    } cases[] = {
        {"object before bush", true, true, true, "object"},
        {"bush before block", false, true, true, "bush"},
        {"block alone", false, false, true, "block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<int, std::string> rows;
        if (c.bush) rows[11] = "..............*...............";
        if (c.block) rows[5] = "...............P..............";
        Level(rows);
        world->dynamicObjects.clear();
        if (c.object) Loose({15, 9});
        Ref<TornadoEntity> tornado = Tornado();
        tornado->Update(0.01f);
        EXPECT_EQ(Carried(*tornado), 1);
        const std::string taken = c.taken;
        if (c.bush) {
            // Checks both directions: the bush is gone when it was the thing taken, and still
            // stands when the object came first.
            EXPECT_EQ(CellType(14, 11) < 0, taken == "bush");
        }
        if (c.block) {
            EXPECT_EQ(CellType(15, 5) < 0, taken == "block");
        }
        if (taken == "bush") {
            ASSERT_EQ(world->dynamicObjects.size(), 1u);
            EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("berry"));
        }
    }
}

// Four rocks are in reach and 40 steps of 0.125 s make 5 s, so the supply doesn't run out before
// the time does. The period of 2 s is exactly 16 steps, which puts the captures in frames 1, 17
// and 33; 0.125 has no rounding error that could shift them.
TEST_F(TornadoTest, OneCaptureAtMostPerPeriod) {
    Level();
    for (int x : {14, 15}) {
        Loose({x, 9});
        Loose({x, 8});
    }
    Ref<TornadoEntity> tornado = Tornado();
    tornado->height = 3200.0f;  // nothing reaches the top meanwhile
    std::vector<int> taken;
    for (int frame = 1; frame <= 40; ++frame) {
        tornado->Update(0.125f);
        // Comparing with the number of captures so far works only while nothing is let go, hence
        // the great height above.
        if (Carried(*tornado) > static_cast<int>(taken.size())) taken.push_back(frame);
    }
    // At once, then every 2 s of "time".
    EXPECT_EQ(taken, (std::vector<int>{1, 17, 33}));
}

// Strength grows by 0.04 a second, so steps of 0.1 s need about 250 frames; one frame of tolerance
// covers the rounding of the sum. The capture timer is already at 0, so it is the strength alone
// that holds the rock back.
TEST_F(TornadoTest, FullStrengthAfterTwentyFiveSecondsAndNothingTakenBefore) {
    Level();
    Ref<TornadoEntity> tornado = Tornado();
    tornado->strength = 0.0f;
    DynamicEntity* object = Loose({15, 9});
    int frames = 0;
    // The frame limit only ends the loop if the strength never gets to 1; the check on 250 frames
    // then fails.
    while (tornado->strength < 1.0f && frames < 1000) {
        EXPECT_FALSE(object->carried);
        tornado->Update(0.1f);
        ++frames;
    }
    EXPECT_NEAR(frames, 250, 1);
    tornado->Update(0.1f);
    EXPECT_TRUE(object->carried);
}

// Strength and time step are both 0 here. If the turning divided by either, the angle would become
// infinite or not a number, and the record would stay that way.
TEST_F(TornadoTest, ANewTornadoWithoutStrengthTurnsNothing) {
    Level();
    Ref<TornadoEntity> tornado = Tornado();
    tornado->strength = 0.0f;
    tornado->AddDebris();
    tornado->Update(0.0f);
    for (const auto& record : tornado->debris) EXPECT_TRUE(std::isfinite(record->angle));
}

// With columns 0 to 100 the tornado may move between columns 20 and 80. One step covers 60 × 0.1 =
// 6 px: from 641 to 635 px it enters column 19 and turns, while from 680 to 674 px it stays in
// column 21 and drifts on. On the right, 2590 to 2596 px leads into column 81 and turns it as
// well.
TEST_F(TornadoTest, NearEachEndOfRowZeroItTurnsBack) {
    Level();
    LevelPrism* prism = new LevelPrism();
    prism->firstColumn = {0};
    prism->lastColumn = {100};
    const struct {
        float x, speed, after;
    } cases[] = {
        {20 * 32 + 1, -60, 60},  // into column 19
        {21 * 32 + 8, -60, -60},
        {80 * 32 + 30, 60, -60},  // into column 81
        {78 * 32, 60, 60},
    };
    for (const auto& c : cases) {
        Ref<TornadoEntity> tornado = Tornado();
        tornado->captureTimer = 100.0f;
        tornado->SetPosition(c.x, 400.0f);
        tornado->speed = c.speed;
        tornado->Update(0.1f);
        EXPECT_EQ(tornado->speed, c.after) << c.x;
    }
}

// The release time of 0.0005 s survives the first step of 0.0001 s and runs out in the second of
// 0.001 s. The first step therefore shows both things tilted or transparent behind the funnel, and
// the second has to restore full alpha although the angle is still one that hides them.
TEST_F(TornadoTest, LettingGoRestoresFlagsAndColour) {
    Level();
    Ref<TornadoEntity> tornado = Tornado();
    tornado->captureTimer = 100.0f;
    Ref<Creature> beast = Beast({15, 11});
    DynamicEntity* object = Loose({14, 11});
    tornado->CarryCreature(beast.Get());
    tornado->CarryObject(object);
    for (TornadoDebris* record : {RecordOf(*tornado, beast.Get()), RecordOf(*tornado, object)}) {
        record->angle = 90.0f;  // behind: transparent
        record->release = 0.0005f;
    }
    tornado->Update(0.0001f);
    EXPECT_EQ(beast->GetColor().a, 0);
    EXPECT_EQ(object->color.a, 0);
    EXPECT_NE(beast->rotation, 0.0f);
    tornado->Update(0.001f);
    EXPECT_EQ(Carried(*tornado), 0);
    EXPECT_EQ(beast->carriedOff, 0);
    EXPECT_EQ(beast->rotation, 0.0f);
    EXPECT_EQ(beast->collides + beast->falls + beast->movesByVelocity, 3);
    EXPECT_EQ(beast->GetColor(), TBaseColor<int>(255, 255, 255, 255));
    EXPECT_FALSE(object->carried);
    EXPECT_EQ(object->color, TBaseColor<int>(255, 255, 255, 255));
}

// The lifetime of 0.5 s is exactly four steps of 0.125 s. The first three add one speck each,
// which gives the count of 3 below, and the fourth ends the tornado's life.
TEST_F(TornadoTest, AtTheEndItLetsGoFadesItsSoundAndGoes) {
    Level();
    Ref<TornadoEntity> tornado = Tornado();
    tornado->captureTimer = 100.0f;
    tornado->lifetime = 0.5f;
    tornado->Update(0.125f);
    ASSERT_TRUE(tornado->sound);
    // A second reference, so the sound can still be examined after the tornado has let go of its
    // own.
    Ref<SoundInstance> sound = tornado->sound;
    // The sound sits at half the funnel's height, 320 / 2 = 160 px above the foot, and its box is
    // as wide as the funnel's top and as high as the funnel.
    EXPECT_EQ(sound->position, vec2<float>(tornado->position.x, tornado->position.y - 160.0f));
    EXPECT_FLOAT_EQ(sound->hearingBox.x, 2.0f * tornado->FunnelRadius(320.0f));
    EXPECT_FLOAT_EQ(sound->hearingBox.y, 320.0f);
    tornado->Update(0.125f);
    tornado->Update(0.125f);
    EXPECT_TRUE(tornado->sound);
    // The lifetime runs out: the sound fades, no new specks, and fewer than
    // 50 held records are all let go at once, to go a second later.
    tornado->Update(0.125f);
    EXPECT_FALSE(tornado->sound);
    EXPECT_NE(sound->state, SoundInstance::PLAYING);
    const size_t specks = tornado->debris.size();
    EXPECT_EQ(specks, 3u);
    // A release of -1 means that no end is set for a record, so every speck must have been given
    // one.
    for (const auto& record : tornado->debris) EXPECT_NE(record->release, -1.0f);
    // Six more steps leave the specks in place and the seventh removes them: with the step that
    // ended the lifetime that makes 8 × 0.125 = 1 s.
    for (int i = 0; i < 6; ++i) tornado->Update(0.125f);
    EXPECT_EQ(tornado->debris.size(), specks);
    tornado->Update(0.125f);
    EXPECT_TRUE(tornado->debris.empty());
    EXPECT_EQ(tornado->removed, 0);
    // The tornado is marked as removed one Update after its last record went, not in the same one.
    tornado->Update(0.125f);
    EXPECT_EQ(tornado->removed, 1);
}

// The level starts without a tornado, so the first query has to return null. From (16,12) the
// distances are 6 and 4 columns and the second wins; from (15,0) both are 5 columns and 12 rows
// away, and the first one made is returned.
TEST_F(TornadoTest, FindsTheNearestTornado) {
    Level();
    EXPECT_EQ(TornadoEntity::FindNearest({5, 5}), nullptr);
    Ref<TornadoEntity> a = Tornado({10, 12});
    Ref<TornadoEntity> b = Tornado({20, 12});
    const struct {
        int x, y;
        TornadoEntity* nearest;
    } cases[] = {{5, 5, a.Get()}, {16, 12, b.Get()}, {15, 0, a.Get()} /* a tie: the earlier */, {29, 13, b.Get()}};
    for (const auto& c : cases) EXPECT_EQ(TornadoEntity::FindNearest({c.x, c.y}), c.nearest) << c.x << "," << c.y;
}

// Checks the byte record against offsets counted by hand. Strength, speed, phase, height, base
// radius and lifetime lie at 0, 4, 8, 12, 16 and 20, the record count at 24, and the 32-byte
// records start at 28. A change to the saved fields therefore has to be followed in the offsets of
// these tests.
class TornadoSaveTest : public TornadoTest {
protected:
    TornadoSaveTest() { Level(); }
    // SaveVersion is global and one test lowers it, so it is put back for the tests that follow.
    ~TornadoSaveTest() override { SaveVersion = SAVE_FORMAT_VERSION; }
    std::string Saved(const TornadoEntity& tornado) {
        return Written([&](engFile& file) { EXPECT_TRUE(tornado.Save(file)); });
    }
    bool LoadInto(TornadoEntity& tornado, const std::string& bytes) { return tornado.Load(*Reading(bytes)); }
};

// Carried things are saved as ids and found again in the first Update after loading, so a loaded
// tornado passes through a state in which its links are still pending. The test saves in both
// states and compares the bytes.
TEST_F(TornadoSaveTest, TheRecordRoundTripsAndBindsItsCarriedThings) {
    Ref<TornadoEntity> tornado = Tornado();
    tornado->phase = 12.5f;
    tornado->speed = -60.0f;
    tornado->lifetime = 33.0f;
    Ref<Creature> beast = Beast({15, 11});
    beast->id = 777;
    // The id was set after the creature had been made, so the targets are sorted again before the
    // loaded record looks for 777.
    EnemyManager::Instance()->SortTargets();
    DynamicEntity* object = Loose({14, 11});
    object->id = 888;
    tornado->AddDebris()->height = 50.0f;
    tornado->CarryCreature(beast.Get());
    tornado->CarryObject(object);
    tornado->debris[1]->release = 0.25f;
    const std::string bytes = Saved(*tornado);
    // The tornado's own part: six floats, the count, three 32-byte records.
    savetest::Bytes head;
    head.F32(1.0f).F32(-60.0f).F32(12.5f).F32(320.0f).F32(32.0f).F32(33.0f).I32(3);
    EXPECT_EQ(bytes.substr(0, 28), head.data);
    savetest::Bytes ids;
    ids.I32(777).I32(0);
    // The second record starts at 28 + 32 = 60 and its two ids lie 24 bytes into it: 777 for the
    // creature and 0 for the object that it doesn't have.
    EXPECT_EQ(bytes.substr(28 + 32 + 24, 8), ids.data);

    // Cleared so that the check after the binding shows that the link sets the flag again.
    object->carried = false;  // not saved with the object
    Ref<TornadoEntity> loaded(new TornadoEntity(TornadoItem()));
    ASSERT_TRUE(LoadInto(*loaded, bytes));
    EXPECT_EQ(loaded->phase, 12.5f);
    EXPECT_EQ(loaded->speed, -60.0f);
    EXPECT_EQ(loaded->lifetime, 33.0f);
    EXPECT_EQ(loaded->position, tornado->position);
    ASSERT_EQ(loaded->debris.size(), 3u);
    EXPECT_EQ(loaded->debris[0]->height, 50.0f);
    EXPECT_EQ(loaded->debris[1]->release, 0.25f);
    // One link for the creature and one for the rock; the plain speck needs none.
    EXPECT_EQ(loaded->pendingLinks.size(), 2u);
    // Written again before the links are bound, it keeps them.
    EXPECT_EQ(Saved(*loaded).substr(0, 28 + 3 * 32), bytes.substr(0, 28 + 3 * 32));
    loaded->captureTimer = 100.0f;
    // Binds the links without letting time pass, so lifetime, phase and angles stay as they were
    // read.
    loaded->Update(0.0f);
    EXPECT_EQ(loaded->debris[1]->creature.Get(), static_cast<IEnemyBase*>(beast.Get()));
    EXPECT_EQ(loaded->debris[2]->object.Get(), object);
    EXPECT_TRUE(object->carried);
    // Written again as read (the speed has turned: there is no playable row).
    const std::string again = Saved(*loaded);
    EXPECT_EQ(again.substr(0, 4), head.data.substr(0, 4));
    // Bytes 8 to 23 hold phase, height, base radius and lifetime; the comparison leaves out the
    // speed at 4 to 7.
    EXPECT_EQ(again.substr(8, 16), head.data.substr(8, 16));
}

// The ids 777 and 888 are saved while their owners exist and lead nowhere after loading. The
// records have to stay in the funnel as dust and not be dropped or refused; the count is a lower
// bound because Update may add a speck.
TEST_F(TornadoSaveTest, ThingsThatNoLongerExistLeaveSpecks) {
    Ref<TornadoEntity> tornado = Tornado();
    Ref<Creature> beast = Beast({15, 11});
    beast->id = 777;
    tornado->CarryCreature(beast.Get());
    tornado->CarryObject(Loose({14, 11}));
    world->dynamicObjects.back()->id = 888;
    const std::string bytes = Saved(*tornado);
    world->dynamicObjects.clear();
    // The tornado goes before the creature's last Ref, since its record holds a reference that
    // would keep the creature alive.
    tornado.Reset();
    beast.Reset();
    Ref<TornadoEntity> loaded(new TornadoEntity(TornadoItem()));
    ASSERT_TRUE(LoadInto(*loaded, bytes));
    loaded->captureTimer = 100.0f;
    loaded->Update(0.0f);
    EXPECT_EQ(Carried(*loaded), 0);
    EXPECT_GE(loaded->debris.size(), 2u);
}

// The bytes are written in the current format and then cut down to the older one, so SaveVersion
// may change only after Saved has run. The lifetime lies at offset 20 behind five floats. The
// loaded tornado has to keep the constructor's 90 s and not the 5 s of the saved one.
TEST_F(TornadoSaveTest, SavesBeforeVersion157KeepAFreshLifetime) {
    Ref<TornadoEntity> tornado = Tornado();
    tornado->lifetime = 5.0f;
    std::string bytes = Saved(*tornado);
    bytes.erase(20, 4);          // no lifetime field
    // Counted from the end of the shortened string: the flag is the single byte before the last
    // four.
    bytes.erase(bytes.size() - 5, 1);  // nor the entity's last flag (from 187)
    SaveVersion = 156;
    Ref<TornadoEntity> loaded(new TornadoEntity(TornadoItem()));
    ASSERT_TRUE(LoadInto(*loaded, bytes));
    EXPECT_EQ(loaded->lifetime, 90.0f);
    EXPECT_EQ(loaded->strength, 1.0f);
    EXPECT_EQ(loaded->position, tornado->position);
}

// Each case damages one place in a good record: the count at 24, the speed at 4 or the height at
// 12. The count of 1 << 24 would need 512 MiB of records, so it has to be checked against the
// bytes present. The cut at 40 bytes ends 12 bytes into the first debris record.
TEST_F(TornadoSaveTest, BrokenRecordsAreRefused) {
    Ref<TornadoEntity> tornado = Tornado();
    tornado->AddDebris();
    const std::string good = Saved(*tornado);
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    };
    std::string huge = good;
    savetest::Bytes count;
    count.I32(1 << 24);
    huge.replace(24, 4, count.data);
    std::string nan = good;
    savetest::Bytes notANumber;
    notANumber.F32(std::numeric_limits<float>::quiet_NaN());
    nan.replace(4, 4, notANumber.data);
    std::string flat = good;
    savetest::Bytes zero;
    zero.F32(0.0f);
    flat.replace(12, 4, zero.data);
    const Case cases[] = {
        {"count beyond the bytes", huge, "record count"},
        {"speed not a number", nan, "not a number"},
        {"no height", flat, "no height"},
        {"cut short", good.substr(0, 40), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so exactly one logged line can be expected below.
        savetest::LogErrors errors;
        Ref<TornadoEntity> loaded(new TornadoEntity(TornadoItem()));
        EXPECT_FALSE(LoadInto(*loaded, c.bytes));
        if (*c.line) {
            ASSERT_EQ(errors.lines.size(), 1u);
            EXPECT_NE(errors.lines[0].find(c.line), std::string::npos) << errors.lines[0];
        }
    }
}

}  // namespace
