// The seasonal prizes on a small world with the date the engine reports set
// by the test: which days are the holidays, a parcel on every second day and
// never with two lying, what it packs, where it lands, the pumpkin season and
// the saved counter.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BoardRelease.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ParcelEntity.h"
#include "quests/PrizeManager.h"
#include "session/EventsManager.h"

namespace {

// Three clocks are set apart here: the engine's date picks the season, the world's phase timer
// tells morning from afternoon, and the seconds passed to Update drive the calendar check. A grant
// needs them together, so the constructor leaves the fixture on a holiday afternoon and a test
// moves just the clock it is about.
class PrizeTest : public worldtest::WorldTest {
protected:
    PrizeTest() {
        PutFile("data/items.xml", "<items><item name='parcel' properties='parcel'/></items>");
        // The two garments marked no_shop are the holiday gifts. Of the other resources the
        // packing test expects just lamp and gem in a parcel, so ore, plank, pie, the base
        // clothes, the knife and the wand are there to be passed over.
        LoadTables(
            "<resource name='santa_hat' application='creature' class='helmet' properties='no_shop'/>"
            "<resource name='santa_armor' application='creature' class='cloth' properties='no_shop'/>"
            "<resource name='ore' application='minning'/>"
            "<resource name='plank' application='halfstuff'/>"
            "<resource name='pie' application='food'/>"
            "<resource name='shirt' application='creature' class='cloth' properties='base_cloth'/>"
            "<resource name='cap' application='creature' class='helmet' properties='base_helmet'/>"
            "<resource name='knife' application='creature' class='weapon' properties='base_weapon'/>"
            "<resource name='wand' application='creature' properties='magic'/>"
            "<resource name='lamp' application='furniture'/>"
            "<resource name='gem' application='block'/>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        // With a day of 100 the half lies at 50, so Afternoon's 60 is past it and Morning's 10 is
        // before it.
        Config::Instance()->daytime = 100.0f;
        new EventsManager(nullptr);
        prizes = new PrizeManager();
        Today(12, 24);
        // Ten columns over a floor at row 8; home in the middle.
        std::vector<std::string> rows(10, std::string(10, '.'));
        rows[8] = std::string(10, '#');
        rows[9] = std::string(10, '#');
        Map(rows);
        world->trackedCell = vec2<int>(5, 7);
        Afternoon();
    }
    ~PrizeTest() override {
        boardtest::DropBoard();
        PrizeManager::ClearInstance();
        EventsManager::ClearInstance();
    }

    void Today(int month, int day, int hour = 12, int minute = 0, int second = 0) {
        engine.engine.date = EngineDate{static_cast<uint8_t>(month), static_cast<uint16_t>(day), 2026, 1};
        engine.engine.time =
            EngineTime{static_cast<uint8_t>(second), static_cast<uint8_t>(minute), static_cast<uint8_t>(hour)};
    }
    // Day, past half of "daytime"; or its first half.
    void Afternoon() {
        world->dayPhase = 0;
        world->phaseTimer = 60.0f;
    }
    void Morning() {
        world->dayPhase = 0;
        world->phaseTimer = 10.0f;
    }
    // One look at the calendar.
    void Look() { prizes->Update(PrizeManager::CHECK_PERIOD); }
    // Borrowed pointers, in the order of world->objects and good while that list keeps the
    // parcels. One marked removed is left out at once even if it still sits in the list, which is
    // how the tests open a parcel by hand.
    std::vector<ParcelEntity*> Parcels() const {
        std::vector<ParcelEntity*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* parcel = dynamic_cast<ParcelEntity*>(object.Get()); parcel && !parcel->removed)
                out.push_back(parcel);
        return out;
    }
    void Dwarves(int n) {
        for (int i = 0; i < n; ++i)
            AIManager::Instance()->workers.push_back(
                Ref<Worker>(new testsupport::PlacedWorker(100 + static_cast<uint32_t>(i), vec2<int>(i, 7))));
    }

    Ref<PrizeManager> prizes;
};

TEST_F(PrizeTest, TheHolidaysRunFromTheTwentyFourthOfDecemberToTheSeventhOfJanuary) {
    // Both ends are tested to the second, and the range crosses the new year: 31 December and 1
    // January count alike, though the month falls from 12 to 1. A plain first-to-last comparison
    // of month and day would accept neither.
    const struct {
        int month, day, hour, minute, second;
        bool counted;
    } days[] = {
        {12, 23, 23, 59, 59, false}, {12, 24, 0, 0, 0, true}, {12, 31, 12, 0, 0, true}, {1, 1, 0, 0, 0, true},
        {1, 7, 23, 59, 59, true},    {1, 8, 0, 0, 0, false},  {6, 15, 12, 0, 0, false},
    };
    for (const auto& d : days) {
        SCOPED_TRACE(d.month * 100 + d.day);
        prizes = new PrizeManager();
        Today(d.month, d.day, d.hour, d.minute, d.second);
        Look();
        EXPECT_EQ(prizes->dayCounter, d.counted ? 1 : 0);
        EXPECT_EQ(prizes->grantedToday, d.counted);
    }
    // The calendar is looked at every ten seconds, not every frame.
    prizes = new PrizeManager();
    Today(12, 24);
    prizes->Update(9.9f);
    EXPECT_EQ(prizes->dayCounter, 0);
    // 9.9 + 0.2 = 10.1 crosses the period of ten. The timer then holds the full period again, not
    // 9.9: the tenth of a second of overshoot is not carried over.
    prizes->Update(0.2f);
    EXPECT_EQ(prizes->dayCounter, 1);
    EXPECT_FLOAT_EQ(prizes->checkTimer, PrizeManager::CHECK_PERIOD);
    // Not in a biome level.
    LevelConfig::Instance()->isBiome = true;
    prizes = new PrizeManager();
    Look();
    EXPECT_EQ(prizes->dayCounter, 0);
    // LevelConfig is shared, so the flag goes back. The checks above are EXPECTs, which let the
    // test run on to this line after a failure.
    LevelConfig::Instance()->isBiome = false;
}

TEST_F(PrizeTest, AParcelFallsOnEverySecondDayAndNotWhileTwoLie) {
    // What each day's afternoon leaves: the count of parcels lying.
    const size_t lying[] = {0, 1, 1, 2, 2, 2, 2};
    // The counter runs 1, 2, 1, 2, 1, 2, 3 over the seven days. At 2 a parcel drops and the
    // counter returns to 0, on days two and four; on days six and seven two parcels already lie,
    // so nothing drops and the count is kept.
    for (size_t day = 0; day < std::size(lying); ++day) {
        SCOPED_TRACE(day + 1);
        Morning();
        Look();
        EXPECT_FALSE(prizes->grantedToday);
        Afternoon();
        Look();
        Look();
        EXPECT_EQ(Parcels().size(), lying[day]);
    }
    // The counter kept growing while two lay: one opened, the next look
    // of a new day drops another.
    EXPECT_EQ(prizes->dayCounter, 3);
    Parcels()[0]->removed = 1;
    Morning();
    Look();
    Afternoon();
    Look();
    EXPECT_EQ(Parcels().size(), 2u);
    EXPECT_EQ(prizes->dayCounter, 0);

    // Each parcel has its notice, placed where the parcel is.
    EventsManager* events = EventsManager::Instance();
    ASSERT_EQ(events->events.size(), 3u);
    // Parcels fell on days two, four and eight, so the third notice belongs to the newest. The
    // first parcel is marked removed, which leaves the third one at index 1 of Parcels().
    const auto* notice = dynamic_cast<PackageEvent*>(events->events[2].Get());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->kind, INFO_EVENT_PACKAGE);
    EXPECT_EQ(notice->parcel, Parcels()[1]);
    EXPECT_EQ(notice->GetCell(), Parcels()[1]->GetCell());
    EXPECT_FLOAT_EQ(notice->validTime, Config::Instance()->eventvalidtimebuildhouse);
    EXPECT_FLOAT_EQ(notice->linger, 3.0f);
    EXPECT_TRUE(notice->IsActive());
}

TEST_F(PrizeTest, HolidayGarmentsArePackedOnlyWhileTheColonyHasTooFewOfThem) {
    const int hat = Resource("santa_hat");
    const int armor = Resource("santa_armor");
    const std::set<int> ordinary = {Resource("lamp"), Resource("gem")};
    // With four dwarves one garment of a kind is enough, whether in stock or worn; with none the
    // kind is wanted. With two dwarves neither kind is wanted. While a kind is wanted the parcel
    // holds a wanted garment, otherwise one of the ordinary goods.
    const struct {
        const char* what;
        int dwarves;
        int hatsInStock;
        bool armorWorn;
        std::set<int> packed;
    } cases[] = {
        {"four dwarves, none of either", 4, 0, false, {hat, armor}},
        {"four dwarves, a hat in stock", 4, 1, false, {armor}},
        {"four dwarves, a hat in stock and a coat worn", 4, 1, true, ordinary},
        {"two dwarves: no share", 2, 0, false, ordinary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boardtest::DropBoard();
        Dwarves(c.dwarves);
        world->resources[static_cast<size_t>(hat)].stock = c.hatsInStock;
        if (c.armorWorn) AIManager::Instance()->workers[0]->equipment[2] = armor;
        std::set<int> seen;
        for (int round = 0; round < 12; ++round) {
            // Parcels from the round before must go first: two lying would block the drop, and a
            // garment packed in one counts as owned, which would change what the next parcel is
            // given.
            for (ParcelEntity* parcel : Parcels()) parcel->removed = 1;
            // One day short: the look raises it to 2, so a single call stands for two days.
            prizes->dayCounter = 1;
            prizes->grantedToday = false;
            Look();
            ASSERT_EQ(Parcels().size(), 1u);
            seen.insert(Parcels()[0]->content);
        }
        for (ParcelEntity* parcel : Parcels()) parcel->removed = 1;
        EXPECT_EQ(seen, c.packed);
    }
}

TEST_F(PrizeTest, ResourcesAreCountedInStockOnDwarvesLooseAndInParcels) {
    const int hat = Resource("santa_hat");
    // Both neighbours of the table's range, -1 and the table's size, give 0 instead of an access
    // out of range.
    EXPECT_EQ(PrizeManager::CountResourceEverywhere(-1), 0);
    EXPECT_EQ(PrizeManager::CountResourceEverywhere(static_cast<int>(world->resources.size())), 0);
    world->resources[static_cast<size_t>(hat)].stock = 2;
    Dwarves(3);
    AIManager* board = AIManager::Instance();
    board->workers[0]->equipment[0] = hat;
    board->workers[1]->equipment[0] = hat;
    board->workers[1]->state = AIAction::Dead;
    world->dynamicObjects.push_back(Ref<DynamicEntity>(new DynamicEntity(hat, -1)));
    auto* parcel =
        dynamic_cast<ParcelEntity*>(world->CreateEntity(world->FindItemWithProperty(PROPERTY_PARCEL), vec2<int>(2, 7)));
    ASSERT_NE(parcel, nullptr);
    parcel->content = hat;
    // Two in stock, one worn by the living dwarf, one loose, one packed.
    EXPECT_EQ(PrizeManager::CountResourceEverywhere(hat), 5);
}

TEST_F(PrizeTest, AParcelLandsNearHomeInsideTheWorld) {
    // The row is the floor's less five, held at 0: 8 - 5 = 3, while 2 - 5 = -3 becomes 0. The
    // homes at 0 and 40 test the same for the column.
    const struct {
        const char* what;
        int width;
        int floor;  // -1: no floor at all
        int homeX;
        bool dropped;
        int row;
    } cases[] = {
        {"five rows over the floor", 10, 8, 5, true, 3}, {"a floor near the top: row 0", 10, 2, 5, true, 0},
        {"home at the left border", 3, 8, 0, true, 3},   {"home past the right border", 3, 8, 40, true, 3},
        {"nothing to land on", 10, -1, 5, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows(10, std::string(static_cast<size_t>(c.width), '.'));
        if (c.floor >= 0) rows[static_cast<size_t>(c.floor)] = std::string(static_cast<size_t>(c.width), '#');
        Map(rows);
        world->objects.clear();
        world->trackedCell = vec2<int>(c.homeX, 7);
        for (int seed = 1; seed <= 6; ++seed) {
            SeedRandom(static_cast<uint32_t>(seed));
            for (ParcelEntity* parcel : Parcels()) parcel->removed = 1;
            prizes->dayCounter = 1;
            prizes->grantedToday = false;
            Look();
            // The day count is spent even where no column has a floor to land on, so the next
            // attempt waits for new days instead of repeating at the next look.
            EXPECT_EQ(prizes->dayCounter, 0);
            ASSERT_EQ(Parcels().size(), c.dropped ? 1u : 0u);
            if (!c.dropped) continue;
            const vec2<int> at = Parcels()[0]->GetCell();
            // The column lies within nine of home, then inside the world. For home 40 and width 3
            // the bounds are min(31, 2) = 2 and min(2, 49) = 2, so the last column is the one
            // answer; for home 5 and width 10 any column will do.
            EXPECT_GE(at.x, std::min(std::max(0, c.homeX - 9), c.width - 1));
            EXPECT_LE(at.x, std::min(c.width - 1, c.homeX + 9));
            EXPECT_EQ(at.y, c.row);
        }
    }
}

TEST_F(PrizeTest, PumpkinsGrowOffScreenFromTheThirteenthOfOctoberToTheFifthOfNovember) {
    // A level without a pumpkin block type grows none and counts none.
    world->scroll = vec2<float>(-4000.0f, -4000.0f);
    // Date and scroll already suit a pumpkin, so the missing block type is the one thing left to
    // refuse it.
    Today(10, 20);
    prizes->TryPlacePumpkin(vec2<int>(4, 7));
    EXPECT_EQ(prizes->state, 0);
    LoadFixtureBlocks("<block name='pumpkin' file='gfx/pumpkin' ontop='true' properties='count=5'/>");
    Ref<Frustum> view(new Frustum(world.Get()));
    world->viewportSize = vec2<int>(800, 600);
    const vec2<int> cell(4, 7);
    const struct {
        int month, day;
        bool offScreen;
        bool placed;
    } days[] = {
        {10, 12, true, false}, {10, 13, true, true}, {11, 5, true, true}, {11, 6, true, false}, {10, 20, false, false},
    };
    for (const auto& d : days) {
        SCOPED_TRACE(d.month * 100 + d.day + (d.offScreen ? 0 : 10000));
        // A fresh map for each date, since a pumpkin placed for the date before would still fill
        // the cell and upset the check of what it holds.
        Map({"..........", "..........", "..........", "..........", "..........", "..........", "..........",
             "..........", "##########"});
        world->scroll = d.offScreen ? vec2<float>(-4000.0f, -4000.0f) : vec2<float>();
        prizes->state = 0;
        Today(d.month, d.day);
        prizes->TryPlacePumpkin(cell);
        EXPECT_EQ(prizes->state, d.placed ? 1 : 0);
        EXPECT_EQ(world->CellHoldsType(cell, TypeIndex("pumpkin")), d.placed);
    }
    Frustum::ClearInstance();
}

TEST_F(PrizeTest, ThePumpkinCountIsReadFromVersion188) {
    prizes->state = 7;
    EXPECT_EQ(Written([&](engFile& f) { prizes->Save(f); }), savetest::Bytes().I32(7).data);
    const int32_t before = SaveVersion;
    // At 187 the record has no counter: Load succeeds, leaves state at 3 and takes no byte, so
    // Tell stays at 0 and whatever follows in a save is not shifted by four.
    for (int version : {187, 188}) {
        SCOPED_TRACE(version);
        SaveVersion = version;
        prizes->state = 3;
        auto stream = Reading(savetest::Bytes().I32(11).data);
        EXPECT_TRUE(prizes->Load(*stream));
        EXPECT_EQ(prizes->state, version >= 188 ? 11 : 3);
        EXPECT_EQ(stream->Tell(), version >= 188 ? 4 : 0);
    }
    SaveVersion = 188;
    prizes->state = 3;
    // One byte where the counter needs four: the load fails and the old count of 3 is kept, not
    // half overwritten.
    EXPECT_FALSE(prizes->Load(*Reading(savetest::Bytes().U8(1).data)));
    EXPECT_EQ(prizes->state, 3);
    SaveVersion = before;
}

}  // namespace
