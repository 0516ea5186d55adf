// The level generator's predefined rooms: which rooms are chosen, where
// they land, what is stamped, the beholders and the profile's memory of used
// rooms. Generators are seeded; rooms are small maps written by the game's
// own map writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AppFixtures.h"
#include "SmallLevelConfig.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "session/ProfileAccess.h"
#include "world/KeyedInts.h"
#include "world/generation/LevelGenerator.h"

namespace {

// Runs the whole generator on a 160 × 100 level and checks which room maps end up in placedRooms,
// in the world's cells, among the creatures and in usedRooms. The fixture writes the blocks,
// templates and level file, points the profile hook at usedRooms and fixes the seeds. A test then
// writes its rooms with PutRoom, calls Run and inspects the generator, so the tuning and the rooms
// must be in place before Run. usedRooms carries over from one Run to the next, which the tests
// over several levels rely on; others reset it for each case.
KeyedInts usedRooms;

// The defaults describe an optional room that can be used at any depth of planet 0, so a test
// changes only the field it is about.
struct RoomParams {
    bool ready = true;
    bool required = false;
    // planet_<id> set for this planet.
    int planet = 0;
    // Percentages of the level's usable depth, not rows; the two ends may come in either order.
    vec2<float> heightRange = vec2<float>(0.0f, 100.0f);
    // A negative value leaves the property out of the map file altogether, which is not the same
    // as writing a 0.
    int minRadius = -1;
};

class LevelRoomsTest : public worldtest::WorldTest {
protected:
    LevelRoomsTest() {
        LoadFixtureBlocks(
            "<block name='clay' file='gfx/clay' properties='land'/>"
            "<block name='granite' file='gfx/granite'/>"
            "<block name='brick' file='gfx/brick'/>");
        PutFile("data/creatures.xml",
                "<creatures><creature name='beholder'><params><ai value='beholder'/></params></creature></creatures>");
        config = worldtest::NewSmallLevelConfig();
        Config* tuning = Config::Instance();
        // 5 % of 160 × 100 cells is a share of 800, room enough for the small rooms used here;
        // tests about the share itself lower it.
        tuning->predefinedroomsareaprocent = 5.0f;
        tuning->beholderonblocks = 25;
        PutFile("data/templates.xml", "<templates><sizes><test value='160,100'/></sizes></templates>");
        XmlLoader::ClearInstance();
        PutFile("levels/t.xml", "<levels><level horizont='20' startpoint='0'><blocks/></level></levels>");
        // The set is global and outlives each fixture, so it is emptied here or rooms remembered
        // by one test would change the choice in the next.
        usedRooms = KeyedInts();
        g_ProfileAccess.usedRooms = [] { return &usedRooms; };
        LevelGenerator::SetFixedSeeds(7, 1234);
    }
    // The seeds, the hook and the monsters are process-wide and would otherwise leak into tests
    // that run later.
    ~LevelRoomsTest() override {
        LevelGenerator::ClearFixedSeeds();
        g_ProfileAccess.usedRooms = nullptr;
        MonstersManager::ClearInstance();
    }

    // A room whose used area spans w × h cells (w + 1 by h + 1 cells of
    // grid): a brick wall around an open inside with a brick background.
    void PutRoom(const std::string& name, int w, int h, const RoomParams& params) {
        Ref<World> room(new World());
        // The room is built and saved as the current world; the level's own world is put back at
        // the end, before the room's reference goes out of scope.
        CurrentWorld = room.Get();
        room->LoadBlocks("data/blocks.xml");
        room->InitGrid(w + 1, h + 1);
        const int brick = room->FindBlockTypeIndex(HashStringBase<32>("brick"));
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x) {
                WorldCell& cell = *room->CellAt(x, y);
                cell.bg = static_cast<int16_t>(brick);
                // Only the outermost ring is solid and -1 is an empty foreground: a 10 × 6 room
                // has 11 × 7 cells, of which 9 × 5 are open.
                cell.fg = static_cast<int16_t>(x == 0 || y == 0 || x == w || y == h ? brick : -1);
            }
        TaggedValueMap& p = room->levelProperties;
        p.Set(HashStringBase<32>("ready").hash, EntityMessage::FromBool(params.ready));
        p.Set(HashStringBase<32>("required").hash, EntityMessage::FromBool(params.required));
        p.Set(HashStringBase<32>(("planet_" + std::to_string(params.planet)).c_str()).hash,
              EntityMessage::FromBool(true));
        p.Set(HashStringBase<32>("height_range").hash, EntityMessage::FromPoint(params.heightRange));
        if (params.minRadius >= 0)
            p.Set(HashStringBase<32>("min_radius_from_start").hash, EntityMessage::FromInt(params.minRadius));
        // An EXPECT, not an ASSERT: a failed save must not return early and leave CurrentWorld on
        // the room.
        EXPECT_TRUE(room->SaveMapFile(testsupport::Wide("levels/" + name)));
        CurrentWorld = world.Get();
    }

    // Every call generates into the same world object, and the status is dropped because the tests
    // look only at the result and the generator's state.
    bool Run(LevelGenerator& generator) {
        int status = 0;
        return generator.Generate(world.Get(), &status, "levels/t.xml");
    }
    // Counts all creatures of the manager, which equals the beholders only because the fixture's
    // creatures.xml defines no other kind.
    int Beholders() const { return static_cast<int>(MonstersManager::Instance()->creatures.size()); }
    static uint32_t Hash(const char* name) { return HashStringBase<32>(name).hash; }
    // Gives null if the room was not chosen. A chosen room can still have a zero position, meaning
    // no place was found. The pointer leads into the generator's own list, so it must not outlive
    // the generator.
    const PlacedRoom* Placed(const LevelGenerator& g, const wchar_t* file) const {
        for (const PlacedRoom& room : g.placedRooms)
            if (room.file == file) return &room;
        return nullptr;
    }

    LevelConfig* config = nullptr;
};

TEST_F(LevelRoomsTest, ARoomIsChosenPlacedStampedAndRemembered) {
    // 0.3 % of 160 × 100 = 48 cells: the room fills the share, so the
    // memory keeps it.
    Config::Instance()->predefinedroomsareaprocent = 0.3f;
    PutRoom("hall.map", 10, 6, RoomParams{});
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_EQ(generator.placedRooms.size(), 1u);
    const PlacedRoom& room = generator.placedRooms[0];
    EXPECT_EQ(room.size, vec2<int>(10, 6));
    ASSERT_FALSE(room.position.IsZero());
    // Its centre cell (5, 3) lands on the position: the walls are around it.
    const int brick = TypeIndex("brick");
    EXPECT_EQ(world->CellAt(room.position.x - 5, room.position.y)->fg, brick);
    EXPECT_EQ(world->CellAt(room.position.x + 5, room.position.y)->fg, brick);
    EXPECT_EQ(world->CellAt(room.position.x, room.position.y)->fg, -1);
    EXPECT_EQ(world->CellAt(room.position.x, room.position.y)->bg, brick);
    EXPECT_NE(std::find(world->compassTargets.begin(), world->compassTargets.end(), room.position),
              world->compassTargets.end());
    // floor(60 / 25 + 0.5) = 2 beholders, in the open inside.
    EXPECT_EQ(Beholders(), 2);
    // The key is the hash of the bare file name, with its extension but without the levels folder.
    EXPECT_TRUE(usedRooms.Has(Hash("hall.map")));
}

TEST_F(LevelRoomsTest, BeholdersPerRoomArea) {
    const struct {
        int perBeholder;
        // The count is floor(60 / perBeholder + 0.5): 40 gives floor(2.0) = 2, 50 gives floor(1.7)
        // = 1, and 121 gives floor(0.996) = 0, where 120 would still give 1. Zero and negative
        // values must yield none instead of being divided by.
        int expected;
    } cases[] = {{25, 2}, {40, 2}, {50, 1}, {121, 0}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        // Without a fresh manager the beholders of the earlier cases could add to this case's
        // count.
        MonstersManager::ClearInstance();
        usedRooms = KeyedInts();
        Config::Instance()->beholderonblocks = c.perBeholder;
        PutRoom("hall.map", 10, 6, RoomParams{});
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        ASSERT_EQ(generator.placedRooms.size(), 1u);
        EXPECT_EQ(Beholders(), c.expected) << c.perBeholder;
    }
}

TEST_F(LevelRoomsTest, ABudgetOfZeroTakesNoRoomNotEvenARequiredOne) {
    Config::Instance()->predefinedroomsareaprocent = 0.0f;
    RoomParams required;
    required.required = true;
    PutRoom("must.map", 6, 4, required);
    PutRoom("hall.map", 10, 6, RoomParams{});
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_TRUE(generator.placedRooms.empty());
    EXPECT_EQ(Beholders(), 0);
}

// Each room has a single reason to be refused and is otherwise usable, so one that slips through
// points at the check that failed.
TEST_F(LevelRoomsTest, RoomsThatCannotBeUsedAreLeftOut) {
    RoomParams notReady;
    notReady.ready = false;
    RoomParams otherPlanet;
    otherPlanet.planet = 1;
    RoomParams noDepth;
    noDepth.heightRange = vec2<float>(0.0f, 0.0f);
    PutRoom("draft.map", 6, 4, notReady);
    PutRoom("desert.map", 6, 4, otherPlanet);
    PutRoom("flat.map", 6, 4, noDepth);
    // Too large for the share: 5 % of 160 × 100 is 800 cells, + 100.
    PutRoom("huge.map", 40, 30, RoomParams{});
    // An unreadable map must only be skipped; Run still has to succeed.
    PutFile("levels/broken.map", "not a map");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_TRUE(generator.placedRooms.empty());
    config->disableRooms = true;
    // This room would be taken on its own merits, so the empty list can only come from
    // disableRooms.
    PutRoom("hall.map", 10, 6, RoomParams{});
    LevelGenerator disabled;
    ASSERT_TRUE(Run(disabled));
    EXPECT_TRUE(disabled.placedRooms.empty());
}

TEST_F(LevelRoomsTest, ARequiredRoomIsNeverCountedNorRemembered) {
    RoomParams required;
    required.required = true;
    PutRoom("must.map", 6, 4, required);
    PutRoom("a.map", 10, 6, RoomParams{});
    // usedRooms is kept between the three levels, so a required room that got remembered in one
    // would show up here.
    for (int level = 0; level < 3; ++level) {
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        ASSERT_NE(Placed(generator, L"must.map"), nullptr) << level;
        EXPECT_TRUE(Placed(generator, L"must.map")->required);
        EXPECT_FALSE(usedRooms.Has(Hash("must.map")));
    }
}

TEST_F(LevelRoomsTest, TheMemoryFillsLevelByLevelAndClearsWhenNoRoomIsLeft) {
    // 0.5 % of 160 × 100 = 80 cells: two 8 × 6 rooms reach it.
    Config::Instance()->predefinedroomsareaprocent = 0.5f;
    PutRoom("a.map", 8, 6, RoomParams{});
    PutRoom("b.map", 8, 6, RoomParams{});
    PutRoom("c.map", 8, 6, RoomParams{});
    // Each room is 48 cells. Level 0 takes two (96 of 80) and remembers them; level 1 has one
    // left, and its shortfall of 32 is small enough to keep the memory, now 3. Level 2 finds none,
    // so the memory is emptied, and level 3 starts over with two.
    const size_t expected[] = {2, 1, 0, 2};
    const size_t remembered[] = {2, 3, 0, 2};
    for (int level = 0; level < 4; ++level) {
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        EXPECT_EQ(generator.placedRooms.size(), expected[level]) << level;
        EXPECT_EQ(usedRooms.Size(), remembered[level]) << level;
        for (const PlacedRoom& room : generator.placedRooms)
            EXPECT_TRUE(usedRooms.Has(HashStringBase<32>(std::string(room.file.begin(), room.file.end())).hash));
    }
}

TEST_F(LevelRoomsTest, TheMemoryClearsWhenTheRoomsFallShortOfTheShare) {
    // 1.5 % = 240 cells: one 10 × 6 room leaves more than 100 of them.
    Config::Instance()->predefinedroomsareaprocent = 1.5f;
    PutRoom("small.map", 10, 6, RoomParams{});
    // The second level gets the same room again only because the first left the memory empty.
    for (int level = 0; level < 2; ++level) {
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        EXPECT_EQ(generator.placedRooms.size(), 1u);
        EXPECT_EQ(usedRooms.Size(), 0u);
    }
}

TEST_F(LevelRoomsTest, TheDepthBandOfARoom) {
    // depth = 100 - 20 - 9 = 71 rows from row 26.
    const struct {
        vec2<float> band;
        vec2<int> rows;
    } cases[] = {
        {{0.0f, 100.0f}, {26, 97}}, {{50.0f, 10.0f}, {33, 62}}, {{-20.0f, 150.0f}, {26, 97}}, {{0.0f, 1.0f}, {26, 27}}};
    // A band is sorted, clamped to 0..100 and scaled by 71 rows, then rounded: for 50 and 10, 26 +
    // 7.1 gives 33 and 26 + 35.5 gives 62.
    for (const auto& c : cases) {
        usedRooms = KeyedInts();
        RoomParams params;
        params.heightRange = c.band;
        PutRoom("hall.map", 4, 2, params);
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        ASSERT_EQ(generator.placedRooms.size(), 1u);
        EXPECT_EQ(generator.placedRooms[0].rowRange, c.rows) << c.band.x << ".." << c.band.y;
        const int y = generator.placedRooms[0].position.y;
        // The centre keeps half the room's height inside the band, and 7
        // rows above the bottom.
        EXPECT_LE(y + 1, 100 - 7);
    }
}

TEST_F(LevelRoomsTest, ARequiredRoomOnABiomeLevelIsCentredOnTheMiddleColumn) {
    config->isBiome = true;
    RoomParams required;
    required.required = true;
    PutRoom("must.map", 6, 4, required);
    PutRoom("a.map", 6, 4, RoomParams{});
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_NE(Placed(generator, L"must.map"), nullptr);
    // Half of the level's 160 columns.
    EXPECT_EQ(Placed(generator, L"must.map")->position.x, 80);
    const PlacedRoom* optional = Placed(generator, L"a.map");
    ASSERT_NE(optional, nullptr);
    // An optional room still goes anywhere, and keeps away from the other.
    const vec2<int> fixed = Placed(generator, L"must.map")->position;
    if (!optional->position.IsZero()) {
        // Both rooms are 6 × 4, so the half sizes plus the 10 cell gap make 3 + 3 + 10 = 16
        // columns and 2 + 2 + 10 = 14 rows. Being clear along one axis is enough.
        EXPECT_TRUE(std::abs(optional->position.x - fixed.x) > 16 || std::abs(optional->position.y - fixed.y) > 14);
    }
}

TEST_F(LevelRoomsTest, ARequiredRoomThatNeverFitsIsDroppedAfterTenRestarts) {
    // Its radius from the start covers the whole level.
    RoomParams required;
    required.required = true;
    // The level's diagonal is about 189 cells, so no cell can be this far from the start.
    required.minRadius = 1000;
    PutRoom("must.map", 6, 4, required);
    PutRoom("a.map", 6, 4, RoomParams{});
    apptest::LogCapture log;
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_EQ(Placed(generator, L"must.map"), nullptr);
    ASSERT_NE(Placed(generator, L"a.map"), nullptr);
    // Giving up on the required room must not cost the optional one its place.
    EXPECT_FALSE(Placed(generator, L"a.map")->position.IsZero());
    EXPECT_EQ(log.CountContaining(L"required room must.map dropped"), 1u);
}

TEST_F(LevelRoomsTest, FindRoomPositionKeepsRoomsApartAndAwayFromTheStart) {
    LevelGenerator generator;
    // A run without rooms gives the generator its level state before FindRoomPosition is called
    // directly.
    ASSERT_TRUE(Run(generator));
    world->trackedCell = vec2<int>(80, 50);
    const vec2<int> half(3, 2);
    const vec2<int> rows(30, 90);
    // Positions are drawn at random, so one good result would prove little.
    for (int i = 0; i < 20; ++i) {
        const vec2<int> p = generator.FindRoomPosition(world.Get(), half, {}, rows, 20, false);
        ASSERT_FALSE(p.IsZero());
        // Compares squares to avoid a root: the radius of 20 gives 400, and a centre exactly on
        // the circle is refused.
        EXPECT_GT((p.x - 80) * (p.x - 80) + (p.y - 50) * (p.y - 50), 400);
        EXPECT_GE(p.y, rows.x + half.y);
        EXPECT_LE(p.y, rows.y - half.y);
    }
    // A box over the whole level leaves no place.
    const std::vector<BBox> everything = {BBox(vec2<float>(80.0f, 50.0f), vec2<float>(200.0f, 200.0f))};
    // The radius of 0 takes the start out of play, leaving the boxes as the deciding limit.
    EXPECT_TRUE(generator.FindRoomPosition(world.Get(), half, everything, rows, 0, false).IsZero());
    // A placed room keeps 10 cells (its box grown by 20) from the next.
    const std::vector<BBox> one = {BBox(vec2<float>(60.0f, 60.0f), vec2<float>(6.0f, 4.0f))};
    for (int i = 0; i < 20; ++i) {
        const vec2<int> p = generator.FindRoomPosition(world.Get(), half, one, rows, 0, false);
        ASSERT_FALSE(p.IsZero());
        EXPECT_TRUE(std::abs(p.x - 60) > 16 || std::abs(p.y - 60) > 14) << p.x << "," << p.y;
    }
}

}  // namespace
