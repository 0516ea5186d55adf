// The cave god and its altar on a small world, headless (no skeletons, so
// the animation tasks end at once and the god's deeds are driven by their
// event names): the god's visit from the altar's call to its going, its mood
// from the offerings, the ground it turns to sand and the blows beside it,
// its gifts; the altar's waking, filling, offerings, chance and mood; both
// records across the save versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "creatures/AI_Tasks.h"
#include "data/XmlLoader.h"
#include "dwarves/CharLevels.h"
#include "fauna/AnimalSpawner.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "objects/CaveGodEntity.h"
#include "objects/CaveGodGround.h"
#include "objects/GodAltarEntity.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"

namespace {

// Drives a god and its altar through signals, messages and event names, then checks the ground,
// stock, creatures and record bytes they leave behind. The fixture registers small resource,
// block, item and creature tables first; a test then maps a level and creates its entities by item
// name. The god reads its mood from the altar's offerings, and the altar asks the god whether it
// may come, so most visits need both in one world. Time moves where a test calls Update on an
// entity itself. Clan level, save version, notices and current world are globals shared by the
// tests, set up and put back by the fixture. This vector is global too, because the captureless
// lambda handed to the profile hook could not reach a fixture member.
std::vector<int32_t> godMetCreatures;

class GodTest : public worldtest::WorldTest {
protected:
    GodTest() {
        // Durations, animal counts and gift heaps are drawn at random. The fixed seed makes each
        // test see the same draws on every run, which the loose bounds further down count on.
        SeedRandom(52);
        // The prices are chosen for the worth sums: gold is worth 10 a piece, a gem 30 / 3 = 10,
        // and junk has a shop count of 0, the case where a plain division would fail. The
        // properties of the wand and the scroll mark them as resources the altar turns down.
        LoadTables(
            "<resource name='gold' shop_cost='10'/><resource name='gem' shop_cost='30' shop_count='3'/>"
            "<resource name='junk' shop_cost='5' shop_count='0'/><resource name='wand' properties='magic'/>"
            "<resource name='scroll' properties='staging'/>");
        LoadFixtureBlocks(
            "<block name='sand' file='gfx/sand' properties='sand'/>"
            "<block name='pine' file='gfx/pine' properties='tree'/>");
        // The blocks come from this fixture's own table, so the world has to be told which index
        // is its sand. The disc tests compare against the same index.
        world->sandType = TypeIndex("sand");
        // The first god's parameters give its deeds short event names, which the tests pass to
        // OnSpineEvent directly. The other two gods differ in their count property, the limit on
        // angry visits.
        PutFile("data/items.xml",
                "<items><item name='altar' properties='god_altar'/>"
                "<item name='god' properties='cave_god'><params>"
                "<param name='gift_event' value='gift'/><param name='hit_event' value='hit'/>"
                "<param name='earthquake_event' value='quake'/><param name='left_event' value='left'/>"
                "<param name='right_event' value='right'/><param name='idle_time' value='30'/>"
                "</params></item>"
                "<item name='patient_god' properties='cave_god,count=5'/>"
                "<item name='hasty_god' properties='cave_god,count=1'/></items>");
        world->LoadItems("data/items.xml");
        // The shaman is the creature that appears when the altar wakes, the sheep the one the
        // gifts bring. Both have to be known here before a test can count them.
        PutFile(
            "data/creatures.xml",
            "<creatures><creature name='altar_shaman'><params><ai value='altar_shaman'/></params></creature><creature "
            "name='sheep'><params><ai value='sheep'/></params></creature></creatures>");
        XmlLoader::ClearInstance();
        AnimalSpawner::entries = {AnimalSpawnEntry{1, HashStringBase<32>("sheep"), 0}};
        // The filling test expects the first full altar to post a notice, so the events manager is
        // switched on for it.
        EventsManager::Instance()->enabled = true;
        CurrentWorld = world.Get();
        // An offering's chance is its worth divided by twice the clan level, so level 1 turns a
        // single gold into 10 / 2 = 5. Tests that need another level set it themselves.
        CharLevels::Instance()->level = 1;
        // The vector outlives the fixture, so entries from an earlier test would spoil the count
        // of met creatures.
        godMetCreatures.clear();
        g_ProfileAccess.metCreatures = [] { return &godMetCreatures; };
    }
    // This body runs before the inherited members are destroyed, so the singletons are dropped
    // while the world still exists. The profile hook and CurrentWorld must be emptied as well, or
    // they would reach into this test's data after it ended.
    ~GodTest() override {
        SaveVersion = savedVersion;
        g_ProfileAccess.metCreatures = nullptr;
        MonstersManager::ClearInstance();
        AnimalSpawner::Reset();
        XmlLoader::ClearInstance();
        CharLevels::ClearInstance();
        EventsManager::ClearInstance();
        NotifyManager::ClearInstance();
        CurrentWorld = nullptr;
    }

    // An open level of 20 x 12 cells on stone; the view covers it.
    void OpenLevel() {
        // Eleven open rows above one of stone: row 11 is the floor, and row 10, where the tests
        // put the altar, is the row standing on it.
        std::vector<std::string> rows(11, std::string(20, '.'));
        rows.push_back(std::string(20, '#'));
        Map(rows);
    }
    // Creates the item through the world and checks that its properties gave the expected class. A
    // wrong type is reported but does not stop the test; the result is then a null reference,
    // which the caller must not use.
    template <class T>
    Ref<T> Make(const char* type, const vec2<int>& cell) {
        Ref<ItemEntity> made(world->CreateEntity(world->FindItem(HashStringBase<32>(type)), cell));
        T* object = dynamic_cast<T*>(made.Get());
        EXPECT_NE(object, nullptr) << type;
        return Ref<T>(object);
    }
    // The view far from the level: nothing of it is on screen.
    void LookAway() {
        world->viewportSize = vec2<int>(400, 300);
        world->scroll = vec2<float>(-100000.0f, -100000.0f);
    }
    // Puts back a view that covers the level: 20 x 12 cells of 40 pixels need 800 x 480 of the
    // 4000 x 3000 shown.
    void LookAt() {
        world->viewportSize = vec2<int>(4000, 3000);
        world->scroll = vec2<float>();
    }
    // Offerings are paid for out of the world's stock, so a test fills it before it lays anything
    // on the altar.
    void Stock(const char* name, int amount) { world->ChangeResourceAmount(Resource(name), amount, false); }

    // This initialiser runs before the constructor's body and any test, so it holds the version in
    // force before a test sets its own.
    int32_t savedVersion = SaveVersion;
};

TEST_F(GodTest, AVisitRunsFromTheAltarsCallToTheGodsGoing) {
    OpenLevel();
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {2, 2});
    EXPECT_FALSE(god->visible) << "the god starts hidden";
    // Before its first completion an empty altar still gives a chance of 0.5, which is neutral.
    // Clearing the flag makes it 0, so the second visit below, to an empty altar, comes out angry.
    altar->firstCompletion = 0;
    Stock("gold", 3);
    altar->OnSignal("spawn_god");
    EXPECT_TRUE(god->visible);
    EXPECT_EQ(god->GetCell(), vec2<int>(6, 10));
    EXPECT_EQ(god->queue.size(), 4u) << "show, arrived, idle, ready";
    // One offering on the altar, worth 10 at clan level 1: chance 5, pleased.
    altar->HandleMessage("add_res", EntityMessage::FromInt(Resource("gold")));
    ASSERT_EQ(altar->Offerings().size(), 1u);
    // Starting from 1 shows that the pleased visit really clears the count; from 0 the check after
    // the loop would prove nothing.
    god->angerCount = 1;
    // At most 40 frames of 0.1 s, so a visit that does not end fails the next check after 4
    // seconds of game time instead of hanging the test.
    for (int frame = 0; frame < 40 && god->visible; ++frame) god->Update(0.1f);
    EXPECT_FALSE(god->visible) << "the visit ends with the god gone";
    EXPECT_FALSE(god->arrived);
    EXPECT_FALSE(god->ready);
    EXPECT_EQ(god->angerCount, 0) << "a pleased god forgets its anger";
    EXPECT_TRUE(altar->Offerings().empty()) << "the god took the offering";
    // The taken offering no longer counts as lying on the altar, but its object is still in the
    // world, fading out.
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_EQ(world->dynamicObjects[0]->state, 3);
    EXPECT_TRUE(world->dynamicObjects[0]->fading);

    // Called again with an empty altar after the first visit: angry.
    altar->OnSignal("spawn_god");
    for (int frame = 0; frame < 40 && god->visible; ++frame) god->Update(0.1f);
    EXPECT_EQ(god->angerCount, 1);
}

TEST_F(GodTest, WithoutAnAltarTheGodIsAlwaysAngryAndComesNowhere) {
    OpenLevel();
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {5, 5});
    god->OnSignal("spawn");
    EXPECT_FALSE(god->visible) << "no altar, no arrival";
    EXPECT_TRUE(god->queue.empty());
    for (int visit = 1; visit <= 5; ++visit) {
        // Without an altar the spawn signal brings no arrival, so both flags are set by hand. With
        // them set, Think goes straight to judging the mood and queueing the deeds.
        god->arrived = god->ready = 1;
        god->Think();
        ASSERT_EQ(god->queue.size(), 2u) << "the sequence and the going";
        // The count climbs to 5, past this god's limit of 2. Think does not cap it; the limit
        // shows up in the answer to "can_arrive".
        EXPECT_EQ(god->angerCount, visit);
        // The queue is emptied without being run, so the next pass again finds just its own two
        // tasks.
        god->ClearTasks();
    }
}

TEST_F(GodTest, EnoughOfferingsCutTheIdleWaitShort) {
    OpenLevel();
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {2, 2});
    Stock("gold", 20);
    for (int i = 0; i < 9; ++i) altar->HandleMessage("add_res", EntityMessage::FromInt(Resource("gold")));
    EXPECT_TRUE(god->ready) << "the ninth offering makes the god ready";
    // The ninth offering had already set the flag on the hidden god. Clearing it shows that the
    // arrival counts the offerings for itself.
    god->ready = 0;
    god->Spawn();
    // The message is delivered by hand in place of the queued task that would send it. Handling it
    // also drops what Spawn had queued, including the idle wait.
    god->HandleMessage("arrived", EntityMessage());
    EXPECT_TRUE(god->arrived);
    EXPECT_TRUE(god->ready) << "more than eight lie there";
    EXPECT_TRUE(god->queue.empty()) << "the wait is over";
}

TEST_F(GodTest, CanArriveWhileTheAngryVisitsStayBelowTheLimit) {
    OpenLevel();
    const struct {
        const char* type;
        int anger;
        bool allowed;
    } cases[] = {
        {"god", 0, true},          {"god", 1, true},       {"god", 2, false},       {"patient_god", 4, true},
        {"patient_god", 5, false}, {"hasty_god", 1, true}, {"hasty_god", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.anger));
        Ref<CaveGodEntity> god = Make<CaveGodEntity>(c.type, {5, 5});
        god->angerCount = c.anger;
        const EntityMessage answer = god->QueryValue("can_arrive");
        EXPECT_EQ(answer.kind, EntityMessage::KIND_BOOL);
        EXPECT_EQ(answer.GetBool(), c.allowed);
        // A question the god does not know gets an empty answer, which a caller can tell apart
        // from a false one by its kind.
        EXPECT_EQ(god->QueryValue("other").kind, EntityMessage::KIND_EMPTY);
    }
}

TEST_F(GodTest, GiftsShrinkTheSandAndGrowTheForest) {
    OpenLevel();
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {5, 5});
    god->sandRadius = 9;
    // A gift takes 3 from the sand radius but not below 3: 9 becomes 6, then 3, and stays there.
    // The forest radius meanwhile grows from 3 to 6, 9 and 12.
    const int sand[] = {6, 3, 3};
    for (int i = 0; i < 3; ++i) {
        god->OnSpineEvent("gift");
        EXPECT_EQ(god->sandRadius, sand[i]) << i;
        EXPECT_EQ(god->forestRadius, 3 + 3 * (i + 1)) << i;
    }
    // The god is not updated here, so the tasks pile up and can be counted.
    ASSERT_EQ(god->queue.size(), 3u) << "one forest ring a gift";
    auto* forest = dynamic_cast<AI_TaskCaveGodConvertToDirtAndTrees*>(god->queue[2]);
    ASSERT_NE(forest, nullptr);
    // A ring runs from the radius before its gift to the radius after it, so the third covers 9 to
    // 12 and leaves the ground of the earlier rings alone.
    EXPECT_EQ(forest->startRadius, 9);
    EXPECT_EQ(forest->endRadius, 12);
    EXPECT_EQ(forest->centre, vec2<int>(5, 5));
    // Three or four animals, and a heap of the one precious resource the
    // world has (7 to 10 pieces).
    EXPECT_GE(MonstersManager::Instance()->creatures.size(), 9u);
    EXPECT_LE(MonstersManager::Instance()->creatures.size(), 12u);
    // A hit puts the forest back to its start and widens the next sand.
    god->OnSpineEvent("hit");
    EXPECT_EQ(god->sandRadius, 4);
    EXPECT_EQ(god->forestRadius, 3);
}

TEST_F(GodTest, AGiftDropsAPreciousResourceOnlyWhenTheWorldHasOne) {
    OpenLevel();
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {5, 5});
    // Only "gold" of the five is a resource of this world: over many gifts
    // every heap is gold and some gifts leave none.
    int heaps = 0;
    for (int i = 0; i < 40; ++i) {
        // The heaps of earlier gifts stay in the world, so a gift's own pieces are the growth of
        // the list.
        const size_t before = world->dynamicObjects.size();
        god->GiveGifts();
        const size_t dropped = world->dynamicObjects.size() - before;
        if (dropped == 0) continue;
        ++heaps;
        EXPECT_GE(dropped, 7u);
        EXPECT_LE(dropped, 10u);
        EXPECT_EQ(world->dynamicObjects.back()->resourceIndex, Resource("gold"));
    }
    // Both outcomes have to turn up in the 40 gifts; how often is left open, as it depends on the
    // random draws.
    EXPECT_GT(heaps, 0);
    EXPECT_LT(heaps, 40);
}

TEST_F(GodTest, TheSandDiscTurnsDirtAndFellsTreesAbove) {
    // d: dirt; the pine stands over the god's cell.
    legend['p'] = worldtest::MapSymbol{"pine", "", 0, 0};
    // The dirt fills columns 3 to 5 of rows 3 and 4, the pine stands at (4, 2) and row 5 is stone.
    // The first blow at (4, 3) thus has dirt neighbours that must stay and a tree right above it.
    Map({"..........", "..........", "....p.....", "...ddd....", "...ddd....", "##########"});
    TurnGroundToSand(*world, {4, 3}, 1);
    EXPECT_EQ(world->GetBlockIndexAt(4, 3), TypeIndex("sand")) << "radius 1 is the cell itself";
    for (const vec2<int>& c : {vec2<int>(3, 3), vec2<int>(5, 3), vec2<int>(4, 4)})
        EXPECT_EQ(world->GetBlockIndexAt(c.x, c.y), TypeIndex("dirt")) << c.x << ", " << c.y;
    EXPECT_EQ(world->GetBlockIndexAt(4, 2), -1) << "the tree above is felled";

    // A cell the generator emptied, or above one, is spared; stone is no dirt.
    world->SetCellFlags(3, 4, CELL_GEN_EMPTIED);
    TurnGroundToSand(*world, {4, 4}, 2);
    EXPECT_EQ(world->GetBlockIndexAt(3, 4), TypeIndex("dirt"));
    EXPECT_EQ(world->GetBlockIndexAt(3, 3), TypeIndex("dirt")) << "above an emptied cell";
    EXPECT_EQ(world->GetBlockIndexAt(5, 4), TypeIndex("sand"));
    EXPECT_EQ(world->GetBlockIndexAt(4, 5), TypeIndex("stone"));
    // At the corner of the level the disc reaches past the grid harmlessly.
    TurnGroundToSand(*world, {0, 0}, 3);
}

TEST_F(GodTest, SideBlowsTearOutTheirSideAndSkipCellsOutsideTheLevel) {
    // Solid stone throughout, so each cell a blow tears out shows up as empty.
    std::vector<std::string> rows(8, std::string(10, '#'));
    Map(rows);
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {2, 4});
    god->OnSpineEvent("left");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // From (2, 4) the left blow clears columns 0 to 2 of rows 0 to 4, the god's own column
            // and row included. That is 15 of the 80 cells, and the loop checks that the other 65
            // still stand.
            const bool struck = x <= 2 && y <= 4;
            EXPECT_EQ(world->GetBlockIndexAt(x, y) == -1, struck) << x << ", " << y;
        }
    // Near the opposite edge, the right blow has columns 6 to 9 left to strike. The cell at (5, 7)
    // was outside the first blow, so finding stone there shows that this one does not reach behind
    // the god.
    god->SetCell(6, 7);
    god->OnSpineEvent("right");
    for (int x = 6; x < 10; ++x) EXPECT_EQ(world->GetBlockIndexAt(x, 1), -1) << x;
    EXPECT_EQ(world->GetBlockIndexAt(5, 7), TypeIndex("stone"));
}

TEST_F(GodTest, TheAltarWakesAtClanLevelSixOnlyOutOfView) {
    OpenLevel();
    const struct {
        int level;
        bool onScreen;
        bool wakes;
    } cases[] = {{5, false, false}, {5, true, false}, {6, true, false}, {6, false, true}, {9, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.onScreen ? " on screen" : " off screen"));
        Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
        CharLevels::Instance()->level = c.level;
        if (c.onScreen)
            LookAt();
        else
            LookAway();
        for (int frame = 0; frame < 40; ++frame) altar->Update(0.1f);
        EXPECT_EQ(altar->activated != 0, c.wakes);
        EXPECT_EQ(MonstersManager::Instance()->creatures.size(), c.wakes ? 1u : 0u) << "the shaman comes";
        // The shaman belongs to the manager and not to the altar, so it is cleared to let the next
        // case count from none.
        MonstersManager::ClearInstance();
    }
}

TEST_F(GodTest, OfferingsAreLaidOutRefusedAndCountedByTheirWorth) {
    OpenLevel();
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {2, 2});
    Stock("gold", 20);
    for (const char* refused : {"wand", "scroll"}) {
        altar->HandleMessage("add_res", EntityMessage::FromInt(Resource(refused)));
        EXPECT_TRUE(altar->Offerings().empty()) << refused;
    }
    // Index 99 is past the table, and a text message carries no number to use as an index, even
    // when the text is a resource's name.
    altar->HandleMessage("add_res", EntityMessage::FromInt(99));
    altar->HandleMessage("add_res", EntityMessage::FromText("gold"));
    EXPECT_TRUE(altar->Offerings().empty()) << "no such resource";
    // A float message is cut down to its whole part. Rounding gold's index plus 0.7 would name the
    // next resource, and the stock of gold would not fall from 20 to 11.
    for (int i = 0; i < 9; ++i) altar->HandleMessage("add_res", EntityMessage::FromFloat(Resource("gold") + 0.7f));
    EXPECT_EQ(altar->Offerings().size(), 9u);
    EXPECT_EQ(world->GetResourceAmount(Resource("gold")), 11);
    // A pyramid of 5 and 4 on the altar's cell, the last one laid down first.
    const std::vector<DynamicEntity*> laid = altar->Offerings();
    // The altar's cell starts at pixel (240, 400). Entries 8 to 4 form the bottom row from x 245
    // to 277 at y 414; entry 3 begins the upper row, 5 pixels further right and 5 higher, at (250,
    // 409).
    EXPECT_EQ(laid[8]->position, vec2<float>(6 * 40 + 5, 10 * 40 + 14));
    EXPECT_EQ(laid[4]->position, vec2<float>(6 * 40 + 32 + 5, 10 * 40 + 14));
    EXPECT_EQ(laid[3]->position, vec2<float>(6 * 40 + 10, 10 * 40 - 5 + 14));
    EXPECT_EQ(laid[0]->drawLayer, GodAltarEntity::OFFERING_LAYER);

    // The tenth is refused and takes nothing, but clears the god's refusal.
    altar->godRefused = 1;
    altar->HandleMessage("add_res", EntityMessage::FromInt(Resource("gold")));
    EXPECT_EQ(altar->Offerings().size(), 9u);
    EXPECT_EQ(world->GetResourceAmount(Resource("gold")), 11);
    EXPECT_FALSE(altar->godRefused);
}

TEST_F(GodTest, TheChanceAndTheMoodFollowTheOfferings) {
    OpenLevel();
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    EXPECT_FLOAT_EQ(altar->Chance(), 0.5f) << "an empty altar before the first visit";
    altar->firstCompletion = 0;
    EXPECT_FLOAT_EQ(altar->Chance(), 0.0f) << "an empty altar afterwards";
    Stock("gem", 5);
    Stock("junk", 5);
    // At level 4 the divisor is 2 * 4 = 8, so the gem's worth of 10 gives 1.25 below.
    CharLevels::Instance()->level = 4;
    altar->HandleMessage("add_res", EntityMessage::FromInt(Resource("gem")));
    altar->HandleMessage("add_res", EntityMessage::FromInt(Resource("junk")));
    EXPECT_EQ(altar->Offerings().size(), 2u);
    // 30 / 3 for the gem; the junk the shop gives away counts nothing.
    EXPECT_FLOAT_EQ(altar->Chance(), 10.0f / 8.0f);
    EXPECT_EQ(altar->QueryValue("chance").kind, EntityMessage::KIND_FLOAT);

    const struct {
        float chance;
        const char* mood;
    } moods[] = {{0.0f, "angry"}, {0.19f, "angry"}, {0.2f, "neutral"}, {0.8f, "neutral"}, {0.81f, "good"}};
    for (const auto& m : moods) EXPECT_STREQ(GodAltarEntity::MoodOf(m.chance), m.mood) << m.chance;
}

TEST_F(GodTest, AnOfferingShortensTheFillingByItsWorthUpToTwoMinutes) {
    OpenLevel();
    Stock("gold", 10);
    Stock("gem", 10);
    Stock("junk", 10);
    const struct {
        const char* resource;
        float left;
        float gained;
    } cases[] = {
        {"gold", 1000.0f, 100.0f}, {"gold", 1500.0f, 120.0f}, {"gem", 1000.0f, 100.0f}, {"junk", 1000.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.resource) + " " + std::to_string(c.left));
        Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
        // The duration is normally drawn at random; fixed at 3000 it leaves exactly the case's
        // time once the progress is set.
        altar->duration = 3000.0f;
        altar->progress = 3000.0f - c.left;
        altar->HandleMessage("add_res", EntityMessage::FromInt(Resource(c.resource)));
        EXPECT_FLOAT_EQ(altar->progress, 3000.0f - c.left + c.gained);
        EXPECT_FLOAT_EQ(altar->QueryValue("time_left").FloatAt(0), c.left - c.gained);
        // The next case puts its altar on the same cell, so this offering must not lie there any
        // more. It is hidden first, because clearing the list may destroy the object behind the
        // pointer.
        for (DynamicEntity* offering : altar->Offerings()) offering->visible = 0;
        world->dynamicObjects.clear();
    }
}

TEST_F(GodTest, TheFillingRunsThroughItsStagesToTheGodsCall) {
    OpenLevel();
    LookAway();
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {2, 2});
    // The first filling is drawn from 2400 to 3600 s; the cycles after it may be as short as 1800
    // s.
    EXPECT_GE(altar->duration, 2400.0f);
    EXPECT_LE(altar->duration, 3600.0f);
    // The signal wakes the altar directly, without the clan level of 6 that waking by itself
    // takes.
    altar->OnSignal("activate");
    ASSERT_TRUE(altar->activated);
    // With 100 s to fill, a one-second update is one percent: 41 of them reach stage 2, and the
    // remaining 59 fit into the 60 allowed further down.
    altar->duration = 100.0f;
    altar->Update(0.0f);
    for (int i = 0; i < 41; ++i) altar->Update(1.0f);
    EXPECT_EQ(altar->stage, 2);
    altar->godRefused = 1;
    // These 100 s would be enough to fill the altar, so an unchanged stage shows that the refusal
    // holds the progress.
    for (int i = 0; i < 100; ++i) altar->Update(1.0f);
    EXPECT_EQ(altar->stage, 2) << "a refused god stops the filling";
    altar->godRefused = 0;
    for (int i = 0; i < 60 && altar->stage < 5; ++i) altar->Update(1.0f);
    ASSERT_EQ(altar->stage, 5);
    // Full: the final sequence, a new cycle and the god's call.
    for (int i = 0; i < 20 && !god->visible; ++i) altar->Update(0.5f);
    EXPECT_TRUE(god->visible) << "the full altar calls the god";
    EXPECT_FALSE(altar->firstCompletion);
    EXPECT_GE(altar->duration, 1800.0f);
    EXPECT_LE(altar->duration, 3600.0f);
    // The loop above runs for at most 20 * 0.5 = 10 s, so a progress under 10 means that the cycle
    // started again from 0.
    EXPECT_LT(altar->progress, 10.0f);
    ASSERT_EQ(godMetCreatures.size(), 1u) << "the first full altar introduces its creature";
    ASSERT_EQ(EventsManager::Instance()->events.size(), 1u);
    EXPECT_EQ(EventsManager::Instance()->events[0]->kind, INFO_EVENT_NEW_CREATURE);

    // 100 s later the altar asks the god whether it may come back.
    god->angerCount = 2;
    for (int i = 0; i < 110; ++i) altar->Update(1.0f);
    EXPECT_TRUE(altar->godRefused);
    // The notice, opened, asks for the diary once.
    InfoEvent* notice = EventsManager::Instance()->events[0].Get();
    EXPECT_TRUE(notice->IsActive());
    notice->OnOpened();
    notice->OnOpened();
    EXPECT_FALSE(notice->IsActive());
    EXPECT_EQ(NotifyManager::Instance()->pending.size(), 1u);
}

TEST_F(GodTest, TheResetDrawsANewDurationAndRefreshWithoutAGodRefuses) {
    OpenLevel();
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    // The duration is random, so the range and the whole seconds are checked over 50 draws and not
    // on a single lucky one.
    for (int i = 0; i < 50; ++i) {
        altar->progress = 5.0f;
        altar->OnSignal("reset");
        EXPECT_EQ(altar->progress, 0.0f);
        EXPECT_GE(altar->duration, 1800.0f);
        EXPECT_LE(altar->duration, 3600.0f);
        EXPECT_EQ(altar->duration, static_cast<float>(static_cast<int>(altar->duration))) << "whole seconds";
    }
    altar->OnSignal("refresh");
    EXPECT_TRUE(altar->godRefused) << "no god to ask";
}

TEST_F(GodTest, BothRecordsSurviveASaveAndOlderVersionsLackTheirLastField) {
    OpenLevel();
    // Version 300 is past 265, so the records are written with both of the fields that version
    // added.
    SaveVersion = 300;
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {4, 5});
    // The flags are set before saving so that finding them cleared after the load means something.
    god->arrived = god->ready = god->visible = 1;
    god->sandRadius = 7;
    god->forestRadius = 12;
    god->angerCount = 1;
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    altar->progress = 300.0f;
    altar->duration = 2500.0f;
    altar->activated = 1;
    altar->firstCompletion = 0;
    altar->stage = 2;
    altar->lastStage = 1;
    altar->godRefused = 1;
    engMemoryFile godOut;
    engMemoryFile altarOut;
    ASSERT_TRUE(god->Save(godOut));
    ASSERT_TRUE(altar->Save(altarOut));

    // One pair of records serves both versions: at 265 it is read as written, at 264 with the
    // newer fields cut out, as a record of that age would look.
    for (int version : {264, 265}) {
        SCOPED_TRACE(version);
        SaveVersion = version;
        std::string godBytes = godOut.Bytes();
        std::string altarBytes = altarOut.Bytes();
        // In the altar's record the stages take bytes 10 to 13 and 14 to 17, which puts the
        // refusal flag at 18. What follows a cut field moves up, and the end-of-file checks below
        // show that the loader read neither too much nor too little.
        if (version < 265) {
            godBytes.erase(9, 4);     // angerCount
            altarBytes.erase(18, 1);  // godRefused
        }
        engMemoryFile godIn(godBytes);
        Ref<CaveGodEntity> godBack(new CaveGodEntity(god->item.Get()));
        ASSERT_TRUE(godBack->Load(godIn));
        EXPECT_TRUE(godIn.IsEof());
        EXPECT_EQ(godBack->sandRadius, 7);
        EXPECT_EQ(godBack->forestRadius, 12);
        EXPECT_EQ(godBack->angerCount, version < 265 ? 0 : 1);
        EXPECT_FALSE(godBack->arrived) << "a loaded god waits to be called";
        EXPECT_FALSE(godBack->ready);
        EXPECT_FALSE(godBack->visible);
        EXPECT_EQ(godBack->GetCell(), vec2<int>(4, 5));

        engMemoryFile altarIn(altarBytes);
        Ref<GodAltarEntity> altarBack(new GodAltarEntity(altar->item.Get()));
        ASSERT_TRUE(altarBack->Load(altarIn));
        EXPECT_TRUE(altarIn.IsEof());
        EXPECT_EQ(altarBack->progress, 300.0f);
        EXPECT_EQ(altarBack->duration, 2500.0f);
        EXPECT_TRUE(altarBack->activated);
        EXPECT_FALSE(altarBack->firstCompletion);
        EXPECT_EQ(altarBack->stage, 2);
        EXPECT_EQ(altarBack->lastStage, 1);
        EXPECT_EQ(altarBack->godRefused, version < 265 ? 0 : 1);
        EXPECT_EQ(altarBack->id, altar->id);
        EXPECT_EQ(altarBack->TargetInterface()->id, altar->id) << "attackers find it by its identifier";
    }
}

TEST_F(GodTest, ACompletedAltarLoadsIntoANewCycleAndABrokenRecordIsRefused) {
    OpenLevel();
    SaveVersion = 300;
    Ref<GodAltarEntity> altar = Make<GodAltarEntity>("altar", {6, 10});
    altar->activated = 1;
    // An altar saved full, with its progress equal to its duration, has to come back at the start
    // of a cycle with a newly drawn duration.
    altar->stage = altar->lastStage = 5;
    altar->progress = altar->duration = 2400.0f;
    engMemoryFile out;
    ASSERT_TRUE(altar->Save(out));
    const std::string bytes = out.Bytes();
    engMemoryFile in(bytes);
    Ref<GodAltarEntity> back(new GodAltarEntity(altar->item.Get()));
    ASSERT_TRUE(back->Load(in));
    EXPECT_EQ(back->progress, 0.0f);
    EXPECT_GE(back->duration, 1800.0f);
    EXPECT_LE(back->duration, 3600.0f);

    savetest::LogErrors errors;
    const struct {
        const char* name;
        size_t offset;
        int32_t value;
    } broken[] = {{"stage 6", 10, 6}, {"last stage -1", 14, -1}};
    // One number is overwritten in a fresh copy of the good record, so the refusal can be put down
    // to that number. Stages run from 0 to 5, which makes 6 and -1 the nearest wrong values.
    for (const auto& b : broken) {
        std::string bad = bytes;
        savetest::Bytes patch;
        patch.data = bad;
        patch.PutI32(b.offset, b.value);
        engMemoryFile badIn(patch.data);
        Ref<GodAltarEntity> refused(new GodAltarEntity(altar->item.Get()));
        EXPECT_FALSE(refused->Load(badIn)) << b.name;
    }
    // Checked before the cut records are read, so the logged lines come from the two patched ones.
    EXPECT_FALSE(errors.lines.empty());
    // Three bytes end inside the first four-byte field, and twelve end inside the stage, which
    // starts at byte 10.
    for (size_t cut : {size_t(3), size_t(12)}) {
        engMemoryFile shortIn(bytes.substr(0, cut));
        Ref<GodAltarEntity> refused(new GodAltarEntity(altar->item.Get()));
        EXPECT_FALSE(refused->Load(shortIn)) << cut;
    }
}

TEST_F(GodTest, ALoadedGodWithAHugeRadiusStrikesOnlyWithinTheLevel) {
    // A record of a god whose discs would cover millions of cells: its
    // blows and its forest stay inside the 20 x 12 level.
    OpenLevel();
    SaveVersion = 300;
    Ref<CaveGodEntity> god = Make<CaveGodEntity>("god", {5, 5});
    god->sandRadius = 1 << 30;
    // A gift adds 3, which brings this radius to exactly 1 << 30, the same size as the sand radius
    // that the load accepts. One more than that is refused below.
    god->forestRadius = (1 << 30) - 3;
    engMemoryFile out;
    ASSERT_TRUE(god->Save(out));
    engMemoryFile in(out.Bytes());
    Ref<CaveGodEntity> back(new CaveGodEntity(god->item.Get()));
    ASSERT_TRUE(back->Load(in));
    back->SetCell(5, 5);
    back->OnSpineEvent("gift");
    back->OnSpineEvent("hit");
    EXPECT_EQ(world->GetBlockIndexAt(5, 11), TypeIndex("stone")) << "stone is no dirt";
    // These are 3 seconds of updates, one more than the ring takes. Walking the whole disc instead
    // of its part inside the level would show here as a test that hardly ends.
    for (int frame = 0; frame < 30; ++frame) back->Update(0.1f);
    EXPECT_TRUE(back->queue.empty()) << "the forest ring grew out within its two seconds";

    // A record with a radius or an anger count the game never writes, below
    // 0 or past where counting up would overflow, is refused.
    const struct {
        int32_t sand, forest, anger;
    } refused[] = {{-5, 3, 0}, {3, -1, 0}, {3, 3, -2}, {(1 << 30) + 1, 3, 0}, {3, 3, INT32_MAX}};
    for (const auto& c : refused) {
        god->sandRadius = c.sand;
        god->forestRadius = c.forest;
        god->angerCount = c.anger;
        engMemoryFile bad;
        // Saving does not check the values, so the bad record can be made with Save itself; the
        // refusal is the loader's work.
        ASSERT_TRUE(god->Save(bad));
        engMemoryFile badIn(bad.Bytes());
        Ref<CaveGodEntity> damaged(new CaveGodEntity(god->item.Get()));
        EXPECT_FALSE(damaged->Load(badIn)) << c.sand << " " << c.forest << " " << c.anger;
    }
}

}  // namespace
