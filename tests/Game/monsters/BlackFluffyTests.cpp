// The black fluffy: its spawner (the dark cells it picks, the exact trigger
// distance, the used-up position, the messages, the maximum count and its
// record), its fight-or-flight choice with its healing in the dark, and its
// path neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/BlackFluffy.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/Messager.h"
#include "world/StaticLights.h"

namespace {

const char* kFluffyCreatures =
    "<creatures>"
    "<creature name='black_fluffy'><params><ai value='black_fluffy'/><height value='28'/><width value='24'/>"
    "<healt value='100'/><walk_speed value='50'/><climbs_speed value='40'/><radius value='6'/>"
    "<attack value='5'/><attack_healt value='40%'/><healt_restore value='10%'/></params></creature>"
    "<spawn name='black_fluffy'><params><spawn_time value='20'/><spawn_place value='1'/>"
    "<spawn_radius value='5'/><max_count value='2'/><spawn_radius1 value='3'/></params></spawn>"
    "</creatures>";

// A sealed cave under the surface: its back-walled cells are black.
const std::vector<std::string> kFluffyCave = {
    "....................",  // 0
    "....................",  // 1
    "....................",  // 2: the horizon row
    "####################",  // 3
    "#bbbbbbbbbbbbbbbbbb#",  // 4
    "#bbbbbbbbbbbbbbbbbb#",  // 5
    "#bbbbbbbbbbbbbbbbbb#",  // 6
    "#bbbbbbbbbbbbbbbbbb#",  // 7
    "####################",  // 8
    "####################",  // 9
};

class BlackFluffyTest : public agenttest::AgentTest {
protected:
    BlackFluffyTest() {
        PutFile("data/creatures.xml", kFluffyCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutFile("data/local/fluffy.xml",
                "<local><CantFindPosition>No place for %1</CantFindPosition>"
                "<PositionDefined>Place for %1</PositionDefined></local>");
        engLocal::Instance()->LoadFile(L"data/local/fluffy.xml");
        XmlLoader::ClearInstance();
        SeedRandom(23);
        Map(kFluffyCave);
        world->horizonRow = 2;
        world->gameMode = 1;
        // No sky light reaches the cave.
        world->ambientTint = TBaseColor3<int>(0, 0, 0);
        MonstersManager::Instance();
        BlackFluffy::ResetSpawner();
        BlackFluffy::LoadSpawnerParams(XmlLoader::Instance()->creatures.root.FirstChildElement("spawn"));
    }
    ~BlackFluffyTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Messager::ClearInstance();
        engLocal::ClearInstance();
        XmlLoader::ClearInstance();
        BlackFluffy::ResetSpawner();
    }

    testsupport::PlacedWorker* Dwarf(int x, int y) {
        auto* dwarf =
            new testsupport::PlacedWorker(300 + static_cast<uint32_t>(AIManager::Instance()->workers.size()), {x, y});
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
        return dwarf;
    }
    BlackFluffy* Fluffy(int x, int y) {
        const vec2<int> at(x, y);
        auto* fluffy = dynamic_cast<BlackFluffy*>(
            MonstersManager::Instance()->CreateCreature(HashStringBase<32>("black_fluffy"), &at, 0));
        EXPECT_NE(fluffy, nullptr);
        if (fluffy) {
            fluffy->landed = 1;
            fluffy->PlaceBox();
        }
        return fluffy;
    }
    int Fluffies() const {
        int n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c->GetKind() == BlackFluffy::KIND) ++n;
        return n;
    }
    const MessageEntry* Line(const std::string& text) const {
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines)
                if (line.text == text) return &line;
        return nullptr;
    }
    void LightAt(int x, int y, const TBaseColor3<int>& color = TBaseColor3<int>(255, 255, 255), int radius = 2) {
        StaticLight light;
        light.x = x;
        light.y = y;
        light.radius = radius;
        light.kind = STATIC_LIGHT_BLOCK;
        light.color = color;
        light.centreX = static_cast<float>(x * world->blockSize + world->blockSize / 2);
        light.centreY = static_cast<float>(y * world->blockSize + world->blockSize / 2);
        world->staticLightRecords.push_back(light);
        world->RebuildStaticLights();
    }
    static void Steps(AI& agent, int frames) {
        for (int i = 0; i < frames; ++i) {
            PathMaker::StartFrame();
            agent.Update(1.0f / 60.0f);
        }
    }
};

TEST_F(BlackFluffyTest, TheDescriptionAndTheSpawnElementGiveItsValues) {
    BlackFluffy* fluffy = Fluffy(5, 7);
    ASSERT_NE(fluffy, nullptr);
    EXPECT_EQ(fluffy->GetKind(), 0x8C02);
    EXPECT_FLOAT_EQ(fluffy->attackHealth, 40.0f);
    EXPECT_FLOAT_EQ(fluffy->healthRestore, 10.0f);
    const BlackFluffySpawner& s = BlackFluffy::spawner;
    EXPECT_FLOAT_EQ(s.spawnTime, 20.0f);
    EXPECT_FLOAT_EQ(s.countdown, 20.0f);
    EXPECT_EQ(s.spawnPlace, 1);
    EXPECT_EQ(s.triggerDistance, 5);
    EXPECT_EQ(s.maxCount, 2);
    EXPECT_EQ(s.keepAway, 3);
}

// Only a dwarf at exactly the trigger distance calls the fluffy out; the
// position is used up at the first such dwarf, even when its cell was
// taken or lit and nothing came.
TEST_F(BlackFluffyTest, ADwarfAtExactlyTheTriggerDistanceCallsItOutAndUsesThePositionUp) {
    const struct Case {
        const char* name;
        vec2<int> offset;
        bool occupied;
        bool lit;
        int made;
        bool usedUp;
    } cases[] = {
        {"three and four: 25", {3, -4}, false, false, 1, true},
        {"four and three the other way", {-4, -3}, false, false, 1, true},
        {"three and three: 18", {3, -3}, false, false, 0, false},
        {"four and four: 32", {4, -4}, false, false, 0, false},
        {"the cell is taken", {3, -4}, true, false, 1, true},
        {"the cell is lit", {3, -4}, false, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        Messager::ClearInstance();
        world->staticLightRecords.clear();
        world->RebuildStaticLights();
        MonstersManager::Instance();
        const vec2<int> place(10, 7);
        if (c.occupied) Fluffy(place.x, place.y);
        if (c.lit) LightAt(place.x, place.y);
        Dwarf(place.x + c.offset.x, place.y + c.offset.y);
        BlackFluffy::spawner.position = place;
        BlackFluffy::spawner.positionDefined = 1;
        BlackFluffy::spawner.countdown = 100.0f;
        const int before = Fluffies();
        BlackFluffy::UpdateSpawner(1.0f / 60.0f);
        EXPECT_EQ(Fluffies() - before, c.occupied ? 0 : c.made);
        EXPECT_EQ(BlackFluffy::spawner.positionDefined == 0, c.usedUp);
        const MessageEntry* line = Line("black_fluffy spawn.");
        EXPECT_EQ(line != nullptr, !c.occupied && c.made == 1);
        if (line) {
            EXPECT_EQ(line->category, 4);
        }
    }
}

TEST_F(BlackFluffyTest, ThePickReportsItsPlaceOrItsLackAndRespectsTheMaximum) {
    // A candidate: the countdown ran out, a place is chosen among the cells
    // on the cave floor.
    BlackFluffy::spawner.countdown = 0.0f;
    BlackFluffy::UpdateSpawner(0.01f);
    ASSERT_TRUE(BlackFluffy::spawner.positionDefined);
    EXPECT_EQ(BlackFluffy::spawner.position.y, 7);
    EXPECT_FLOAT_EQ(BlackFluffy::spawner.countdown, 20.0f);
    const MessageEntry* defined = Line("Place for black_fluffy");
    ASSERT_NE(defined, nullptr);
    EXPECT_EQ(defined->category, 4);

    // The whole cave lit: no candidate.
    Messager::ClearInstance();
    for (int x = 2; x < 19; x += 3) LightAt(x, 6);
    BlackFluffy::spawner.positionDefined = 0;
    BlackFluffy::spawner.countdown = 0.0f;
    BlackFluffy::UpdateSpawner(0.01f);
    EXPECT_FALSE(BlackFluffy::spawner.positionDefined);
    const MessageEntry* none = Line("No place for black_fluffy");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->category, 8);

    // At the maximum the countdown stays run out and nothing is tried.
    world->staticLightRecords.clear();
    world->RebuildStaticLights();
    for (int max : {0, 2}) {
        SCOPED_TRACE(max);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        if (max == 2) {
            Fluffy(3, 7);
            Fluffy(15, 7);
        }
        Messager::ClearInstance();
        BlackFluffy::spawner.maxCount = max;
        BlackFluffy::spawner.countdown = 0.0f;
        for (int frame = 0; frame < 30; ++frame) BlackFluffy::UpdateSpawner(0.1f);
        EXPECT_FALSE(BlackFluffy::spawner.positionDefined);
        EXPECT_LE(BlackFluffy::spawner.countdown, 0.0f);
        EXPECT_EQ(Messager::Instance()->lines.size(), 0u);
    }
}

// The candidates: dark back-walled cells from the rows above the horizon
// down, that the spawn test accepts (a floor, a ladder or an object to
// stand on, little water), none nearer a creature than the keep-away
// distance.
TEST_F(BlackFluffyTest, CandidatesStandOnSomethingAndKeepAwayFromCreatures) {
    std::vector<vec2<int>> cells;
    BlackFluffy::CollectSpawnCells(cells);
    ASSERT_EQ(cells.size(), 18u) << "the cave floor";
    for (const vec2<int>& c : cells) EXPECT_EQ(c.y, 7);
    Fluffy(10, 7);
    BlackFluffy::CollectSpawnCells(cells);
    // Squared distances below 9 drop columns 8 to 12.
    EXPECT_EQ(cells.size(), 13u);
    for (const vec2<int>& c : cells) EXPECT_GE(std::abs(c.x - 10), 3) << c.x;

    const struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool accepted;
    } cases[] = {
        {"over rock", {"b", "#"}, true},    {"in the air", {"b", "b"}, false},    {"on a ladder", {"H", "b"}, true},
        {"over a plank", {"b", "="}, true}, {"in deep water", {"~", "#"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.rows);
        EXPECT_EQ(BlackFluffy::IsSpawnCell(vec2<int>(0, 0)), c.accepted);
    }
}

// The scan keeps the cells and their order of a plain walk over the grid:
// rows from the spawn place above the horizon down to the second-to-last,
// columns left to right; lit, unrevealed, foreground and sky cells left out.
// Lamps that overlap, and a dimming lamp summed after a bright one (the
// bright one alone would call its cells lit), are measured as the walk sums
// them.
TEST_F(BlackFluffyTest, TheDarkScanKeepsThePlainWalksCellsInOrder) {
    struct Lamp {
        int x;
        int y;
        TBaseColor3<int> color;
        int radius;
    };
    const TBaseColor3<int> white(255, 255, 255);
    const struct Case {
        const char* what;
        std::vector<Lamp> lamps;
    } cases[] = {
        {"one lamp", {{6, 4, white, 2}}},
        {"overlapping lamps", {{6, 4, white, 2}, {5, 4, TBaseColor3<int>(0, 90, 0), 3}, {2, 1, white, 2}}},
        {"a dimming lamp after a bright one", {{6, 4, white, 2}, {6, 4, TBaseColor3<int>(-255, -255, -255), 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map({"bbbbbbbb", "b#bbbbbb", "bbb?bbbb", "bbbbbbbb", "b.bbbbbb", "bbbbbbbb"});
        world->CellAt(3, 2)->bg = static_cast<int16_t>(TypeIndex("back"));
        world->horizonRow = 2;
        world->staticLightRecords.clear();
        for (const Lamp& lamp : c.lamps) LightAt(lamp.x, lamp.y, lamp.color, lamp.radius);
        std::vector<vec2<int>> expected;
        for (int y = 1; y <= 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const WorldCell& cell = *world->CellAt(x, y);
                if (cell.fg >= 0 || cell.bg < 0 || (cell.flags & CELL_UNREVEALED)) continue;
                const float point[2] = {x * 32.0f + 16.0f, y * 32.0f + 16.0f};
                const TBaseColor3<int> light = world->staticLights.LightAt(point);
                if (light.r || light.g || light.b) continue;
                expected.emplace_back(x, y);
            }
        std::vector<vec2<int>> got;
        world->CollectDarkBackgroundCells(1, got);
        EXPECT_EQ(got, expected);
        if (c.lamps.size() < 2 || c.lamps[1].color.r >= 0) {
            EXPECT_LT(got.size(), 27u) << "the light removed some";
        }
    }
}

// Below its attack health a fighting fluffy flees at its next choice; in
// the dark it heals back and takes the fight up again. Light or water
// stop the healing.
TEST_F(BlackFluffyTest, AWeakFluffyFleesAndFightsAgainOnceTheDarkHealedIt) {
    Dwarf(13, 7);
    BlackFluffy* fluffy = Fluffy(10, 7);
    ASSERT_NE(fluffy, nullptr);
    Steps(*fluffy, 2);
    EXPECT_EQ(fluffy->job, AIAction::Attack) << "a healthy fluffy attacks";
    fluffy->health = 30.0f;
    Steps(*fluffy, 1);
    EXPECT_EQ(fluffy->job, AIAction::Escape);
    EXPECT_FALSE(fluffy->target);
    // 10 points a second: back at 40 within a second and a half.
    Steps(*fluffy, 90);
    EXPECT_GE(fluffy->health, 40.0f);
    Steps(*fluffy, 60);
    EXPECT_EQ(fluffy->job, AIAction::Attack) << "healed, it fights again";
}

TEST_F(BlackFluffyTest, NoHealingInLightOrWater) {
    const struct Case {
        const char* name;
        bool lit;
        bool wet;
        bool heals;
    } cases[] = {{"dark and dry", false, false, true}, {"lit", true, false, false}, {"in water", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->staticLightRecords.clear();
        world->RebuildStaticLights();
        if (c.lit) LightAt(4, 7);
        world->CellAt(4, 7)->water = c.wet ? 0x1f : 0;
        BlackFluffy* fluffy = Fluffy(4, 7);
        ASSERT_NE(fluffy, nullptr);
        fluffy->health = 50.0f;
        for (int i = 0; i < 30; ++i) fluffy->Update(1.0f / 60.0f);
        if (c.heals) {
            EXPECT_GT(fluffy->health, 54.0f);
        } else {
            EXPECT_LE(fluffy->health, 50.0f);
        }
    }
}

// Straight down wherever it can hold on; never a diagonal step.
TEST_F(BlackFluffyTest, ItsNeighboursAreNeverDiagonalAndStraightDownAlwaysHolds) {
    BlackFluffy* fluffy = Fluffy(10, 7);
    ASSERT_NE(fluffy, nullptr);
    for (const vec2<int> at : {vec2<int>(10, 5), vec2<int>(1, 4), vec2<int>(18, 6), vec2<int>(10, 7)}) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        Ref<PathContainer> container(new PathContainer);
        Ref<PathMaker> maker(new PathMaker(fluffy, container.Get()));
        Ref<PathPoint> node(new PathPoint(at.x, at.y));
        std::vector<PathPoint*> out;
        fluffy->GetNeighbours(out, node.Get(), nullptr, maker.Get());
        bool down = false;
        for (PathPoint* p : out) {
            const int dx = p->x - at.x, dy = p->y - at.y;
            EXPECT_TRUE(dx == 0 || dy == 0) << "diagonal to " << p->x << "," << p->y;
            if (dx == 0 && dy == 1) down = true;
        }
        EXPECT_EQ(down, fluffy->CanHoldAt(at.x, at.y + 1, true) && world->IsInGrid(at.x, at.y + 1)) << "straight down";
    }
}

TEST_F(BlackFluffyTest, TheSpawnerRecordHoldsSeventeenBytesAndRefusesAShortOne) {
    BlackFluffy::spawner.position = vec2<int>(7, 6);
    BlackFluffy::spawner.positionDefined = 1;
    BlackFluffy::spawner.countdown = 12.5f;
    engMemoryFile out;
    BlackFluffy::SaveSpawner(out);
    const std::string bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes.substr(13), std::string("\xff\xff\xff\x7f", 4)) << "the marker";
    BlackFluffy::ResetSpawner();
    {
        engMemoryFile in(bytes);
        ASSERT_TRUE(BlackFluffy::LoadSpawner(in));
        EXPECT_EQ(in.Tell(), 17);
    }
    EXPECT_EQ(BlackFluffy::spawner.position, vec2<int>(7, 6));
    EXPECT_TRUE(BlackFluffy::spawner.positionDefined);
    EXPECT_FLOAT_EQ(BlackFluffy::spawner.countdown, 12.5f);
    // Cut anywhere in the first three fields: refused, nothing taken.
    for (size_t cut = 0; cut < 13; ++cut) {
        SCOPED_TRACE(cut);
        BlackFluffy::spawner.countdown = 1.0f;
        engMemoryFile in(bytes.substr(0, cut));
        EXPECT_FALSE(BlackFluffy::LoadSpawner(in));
        EXPECT_FLOAT_EQ(BlackFluffy::spawner.countdown, 1.0f);
    }
}

}  // namespace
