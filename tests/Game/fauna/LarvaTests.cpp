// The larva and its spawner: the sides and their boxes, both corner
// tables, the hidden larva's inner turn, the knock off a ceiling, sleep,
// waking and the crush test, the blocks it digs, its record with its
// version gate, and the one-off placement of the level's larvae.
#include <gtest/gtest.h>

#include <string>

#include "AgentFixtures.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "creatures/CanDigs.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/Larva.h"
#include "fauna/LarvaSpawner.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

// The fractional tour_time makes rounding visible: 10.5 reads as 11 and 20.4 as 20. The spawn
// percentages are read as plain percent numbers, 10 and 0.5, not as fractions of one.
const char* kLarvaCreatures =
    "<creatures>"
    "<creature name='larva'><params><ai value='larva'/><height value='20'/><width value='30'/>"
    "<healt value='20'/><climbs_speed value='40'/><tour_time value='10.5-20.4'/>"
    "<dig_interval value='5'/><dig_damage value='2.5'/><attack value='3'/></params></creature>"
    "<spawn name='larva'><params><spawn_deep value='10%'/><spawn_population value='0.5%'/></params></spawn>"
    "</creatures>";

// Four blocks told apart by their properties. The dirt one also fills the spawner's test worlds;
// the other three stand for materials the digging test expects to stay whole.
const char* kLarvaBlocks =
    "<block name='deep' file='gfx/dirt' draw_layer='front' properties='dirt'/>"
    "<block name='brick' file='gfx/stone' draw_layer='front' properties='bricken'/>"
    "<block name='stony' file='gfx/stone' draw_layer='front' properties='stony'/>"
    "<block name='rock' file='gfx/stone' draw_layer='front' properties='stone'/>";

// Shared ground for the larva and spawner tests. The managers and the spawner's settings are
// global, so the constructor builds them afresh from the XML above and the destructor drops them,
// which keeps one test's larvae, dwarves or settings out of the next.
class LarvaTest : public agenttest::AgentTest {
protected:
    LarvaTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + kLarvaBlocks);
        legend['e'] = worldtest::MapSymbol{"deep", "", 0, 0};
        // 'E' is the same dirt as 'e' but unrevealed, which is the kind of cell a sleeping larva
        // lies in.
        legend['E'] = worldtest::MapSymbol{"deep", "", CELL_UNREVEALED, 0};
        legend['r'] = worldtest::MapSymbol{"rock", "", 0, 0};
        PutFile("data/creatures.xml", kLarvaCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        // The loader has to go after the files are put in place, so that the next Instance() call
        // reads these files and not the ones of an earlier test.
        XmlLoader::ClearInstance();
        CurrentWorld = world.Get();
        SeedRandom(5);
        // Reset first, then LoadSpawnerParams: the values the tests find in the spawner come from
        // this fixture's spawn element.
        CreatureSpawners::ResetAll();
        XmlLoader::Instance();
        MonstersManager::Instance()->LoadSpawnerParams();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    ~LarvaTest() override {
        AIManager::ClearInstance();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        LevelPrism::ClearInstance();
        CreatureSpawners::ResetAll();
        // The record test changes this global version, and every Load looks at it, so the current
        // one is put back for whatever test runs next.
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    Larva* Make(const vec2<int>& at) {
        // The name is looked up by its hash, and the cast gives null if the result is not a larva.
        // The manager's list holds the creature, so the raw pointer must not be used after
        // MonstersManager::ClearInstance.
        return dynamic_cast<Larva*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("larva"), &at, 0));
    }
    // A larva awake on the cell's floor, crawling.
    Larva* Crawler(const vec2<int>& at, int32_t direction) {
        Larva* larva = Make(at);
        // The direction goes in before SetSide, because SetSide works out the facing from the
        // direction it finds.
        larva->direction = direction;
        larva->SetSide(Larva::FLOOR);
        // A newly made larva has all three flags at 0. Setting them by hand gives the state of a
        // woken larva without calling Wake, which would also touch the block in its cell.
        larva->collides = larva->falls = larva->mayBeCrushed = 1;
        // A thousand seconds on each timer keeps the tour, the pause and the digging from cutting
        // into a short test. A test that wants a dig sets digTimer to 0 itself.
        larva->tourTimer = 1000.0f;
        larva->pauseTimer = 1000.0f;
        larva->digTimer = 1000.0f;
        larva->SetState(AIAction::Walk);
        return larva;
    }
    // The view far from every larva of these small maps.
    void LookAway() { world->scroll = vec2<float>(-100000.0f, -100000.0f); }
};

TEST_F(LarvaTest, ItReadsItsParametersAndStartsAsleepFreeFallingAndUncrushable) {
    Map({"....", "####"});
    Larva* larva = Make({1, 0});
    ASSERT_NE(larva, nullptr);
    EXPECT_EQ(larva->GetKind(), 0x8C17);
    EXPECT_EQ(larva->tourTimeMin, 11) << "halves round up";
    EXPECT_EQ(larva->tourTimeMax, 20);
    EXPECT_FLOAT_EQ(larva->digInterval, 5.0f);
    EXPECT_FLOAT_EQ(larva->digDamage, 2.5f);
    // The base size is kept apart from the box because SetSide rebuilds the box from it at each
    // turn; taking the current box instead would swap or shrink it again and again.
    EXPECT_EQ(larva->baseWidth, static_cast<int32_t>(larva->box.size.x));
    EXPECT_EQ(larva->baseHeight, static_cast<int32_t>(larva->box.size.y));
    EXPECT_EQ(larva->drawLayer, 79);
    EXPECT_EQ(larva->collides, 0);
    EXPECT_EQ(larva->falls, 0);
    EXPECT_EQ(larva->mayBeCrushed, 0);
    // The same -1.0 is written to the record at byte 28.
    EXPECT_FLOAT_EQ(larva->reservedFloat, -1.0f);
    // The target is the open cell right beside it, so the refusal does not come from distance or
    // from a block.
    EXPECT_FALSE(larva->CanReachTarget({2, 0}, 0));
}

// From a base of 30 by 20, floor and ceiling give a box of 30 by 13, while the walls swap the axes
// to 20 by 30. The larva's own width and height swap too but keep the full 20, so box height and
// body height differ on floor and ceiling.
TEST_F(LarvaTest, EachSideTurnsTheBodyFacesItsWayAndRebuildsTheBox) {
    Map({"....", "####"});
    Larva* larva = Make({1, 0});
    larva->baseWidth = 30;
    larva->baseHeight = 20;
    // Direction 1 means right on floor and ceiling and down on the walls. The facing equals the
    // direction on the floor and the left wall and is its opposite on the ceiling and the right
    // wall, where the turned picture would otherwise look backwards.
    const struct {
        int32_t side, direction;
        float rotation;
        int facing;
        float boxW, boxH;
    } cases[] = {
        {Larva::CEILING, 1, 180.0f, -1, 30.0f, 13.0f},   {Larva::CEILING, -1, 180.0f, 1, 30.0f, 13.0f},
        {Larva::FLOOR, 1, 0.0f, 1, 30.0f, 13.0f},        {Larva::FLOOR, -1, 0.0f, -1, 30.0f, 13.0f},
        {Larva::LEFT_WALL, 1, -90.0f, 1, 20.0f, 30.0f},  {Larva::LEFT_WALL, -1, -90.0f, -1, 20.0f, 30.0f},
        {Larva::RIGHT_WALL, 1, 90.0f, -1, 20.0f, 30.0f}, {Larva::RIGHT_WALL, -1, 90.0f, 1, 20.0f, 30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " direction " << c.direction);
        // Cleared before each case, so the 1 expected below can only come from this SetSide call.
        larva->cellChanged = 0;
        larva->direction = c.direction;
        const vec2<float> centre = larva->box.centre;
        larva->SetSide(c.side);
        EXPECT_EQ(larva->side, c.side);
        EXPECT_FLOAT_EQ(larva->rotation, c.rotation);
        EXPECT_EQ(larva->facing, c.facing);
        EXPECT_FLOAT_EQ(larva->box.size.x, c.boxW);
        EXPECT_FLOAT_EQ(larva->box.size.y, c.boxH);
        EXPECT_FLOAT_EQ(larva->box.centre.x, centre.x) << "rebuilt round its centre";
        EXPECT_FLOAT_EQ(larva->box.centre.y, centre.y);
        EXPECT_EQ(larva->cellChanged, 1);
        const bool wall = c.side == Larva::LEFT_WALL || c.side == Larva::RIGHT_WALL;
        EXPECT_EQ(larva->width, wall ? 20 : 30) << "the body's size turns with the box";
        EXPECT_EQ(larva->height, wall ? 30 : 20);
    }
    // 7 is none of the four sides. The last table row left the larva on the right wall, and it has
    // to stay there.
    larva->SetSide(7);
    EXPECT_EQ(larva->side, Larva::RIGHT_WALL) << "an unknown side changes nothing";
}

// An outer turn goes round the edge where the surface ends, an inner turn goes up the surface that
// blocks the way. Crawling right on the floor, the larva rounds an edge and moves down with the
// block on its left (LEFT_WALL, 1), or meets a wall and moves up it (RIGHT_WALL, -1).
TEST_F(LarvaTest, TheCornerTablesGiveEachSideAndDirectionItsNextSurface) {
    // Both tables can be walked backwards: turn, reverse the direction, turn again, and the larva
    // is on its first side heading the other way. Outer (FLOOR, 1) gives (LEFT_WALL, 1), and outer
    // (LEFT_WALL, -1) gives (FLOOR, -1). A changed row needs its partner changed as well.
    const struct {
        int32_t side, direction;
        Larva::Turn outer, inner;
    } rows[] = {
        {Larva::FLOOR, 1, {Larva::LEFT_WALL, 1}, {Larva::RIGHT_WALL, -1}},
        {Larva::FLOOR, -1, {Larva::RIGHT_WALL, 1}, {Larva::LEFT_WALL, -1}},
        {Larva::CEILING, 1, {Larva::LEFT_WALL, -1}, {Larva::RIGHT_WALL, 1}},
        {Larva::CEILING, -1, {Larva::RIGHT_WALL, -1}, {Larva::LEFT_WALL, 1}},
        {Larva::LEFT_WALL, 1, {Larva::CEILING, -1}, {Larva::FLOOR, 1}},
        {Larva::LEFT_WALL, -1, {Larva::FLOOR, -1}, {Larva::CEILING, 1}},
        {Larva::RIGHT_WALL, 1, {Larva::CEILING, 1}, {Larva::FLOOR, -1}},
        {Larva::RIGHT_WALL, -1, {Larva::FLOOR, 1}, {Larva::CEILING, -1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "side " << r.side << " direction " << r.direction);
        const Larva::Turn outer = Larva::OuterTurn(r.side, r.direction);
        const Larva::Turn inner = Larva::InnerTurn(r.side, r.direction);
        EXPECT_EQ(outer.side, r.outer.side);
        EXPECT_EQ(outer.direction, r.outer.direction);
        EXPECT_EQ(inner.side, r.inner.side);
        EXPECT_EQ(inner.direction, r.inner.direction);
    }
}

TEST_F(LarvaTest, AheadSupportAndCornerCellsFollowTheSide) {
    Map({".....", ".....", "....."});
    Larva* larva = Make({2, 1});
    // The middle cell of a 5 by 3 map has its four neighbours inside the grid.
    larva->SetCell(2, 1);
    const int s = 32;
    // The corner is the point in pixels where the edge ahead meets the edge of the supporting
    // surface. In cell (2, 1) on the floor heading right, that is the right edge 3 * 32 = 96 and
    // the bottom edge 2 * 32 = 64.
    const struct {
        int32_t side, direction;
        vec2<int> ahead, support;
        vec2<float> corner;
    } cases[] = {
        {Larva::FLOOR, 1, {3, 1}, {2, 2}, {3.0f * s, 2.0f * s}},
        {Larva::FLOOR, -1, {1, 1}, {2, 2}, {2.0f * s, 2.0f * s}},
        {Larva::CEILING, 1, {3, 1}, {2, 0}, {3.0f * s, 1.0f * s}},
        {Larva::LEFT_WALL, 1, {2, 2}, {1, 1}, {2.0f * s, 2.0f * s}},
        {Larva::RIGHT_WALL, -1, {2, 0}, {3, 1}, {3.0f * s, 1.0f * s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " direction " << c.direction);
        larva->direction = c.direction;
        larva->SetSide(c.side);
        EXPECT_EQ(larva->AheadCell(), c.ahead);
        EXPECT_EQ(larva->SupportCell(), c.support);
        EXPECT_FLOAT_EQ(larva->CornerPoint().x, c.corner.x);
        EXPECT_FLOAT_EQ(larva->CornerPoint().y, c.corner.y);
    }
}

// Out of view its animation is not advanced, so it has no edge point to
// follow: three frames stuck against the wall along its crawl axis turn it.
TEST_F(LarvaTest, AHiddenLarvaCrawlingIntoAWallClimbsItOnceStuckForThreeFrames) {
    // The stone at (3, 1) is the very next cell on the larva's way right, so the expected turn is
    // the inner one from (FLOOR, 1).
    Map({"......", "...#..", "######"});
    LookAway();
    Larva* larva = Crawler({2, 1}, 1);
    int frames = 0;
    // The loop ends in the frame of the turn, so the counters are read just after it. The limit of
    // 300 keeps a larva that does not turn from hanging the test.
    while (larva->side == Larva::FLOOR && frames < 300) {
        Step(*larva);
        ++frames;
    }
    EXPECT_EQ(larva->side, Larva::RIGHT_WALL);
    EXPECT_EQ(larva->direction, -1) << "up the wall";
    // Both stuck counters start again from 0 on the new surface; a leftover count would make the
    // larva turn again too early.
    EXPECT_EQ(larva->walkStuck, 0);
    EXPECT_EQ(larva->climbStuck, 0);
    EXPECT_NE(larva->state, AIAction::Dead);
    EXPECT_LT(frames, 300);
}

TEST_F(LarvaTest, DamageOnACeilingSetsItOnTheFloorSideAndItLetsGo) {
    Map({"######", "......", "......", "######"});
    LookAway();
    Larva* larva = Crawler({2, 1}, 1);
    larva->SetSide(Larva::CEILING);
    // Crawler switched gravity on for the floor. It has to be off here, or the larva would start
    // on the ceiling already falling.
    larva->falls = 0;
    larva->SetState(AIAction::Walk);
    Step(*larva);
    ASSERT_EQ(larva->side, Larva::CEILING) << "held by the ceiling";
    // The hit changes the side at once, but falling starts in the next step, when the larva looks
    // for support on its new side and finds the open cell (2, 2) below.
    larva->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(larva->side, Larva::FLOOR);
    EXPECT_FLOAT_EQ(larva->rotation, 0.0f);
    Step(*larva);
    EXPECT_EQ(larva->falls, 1) << "no block below holds it";
    const float before = larva->position.y;
    Step(*larva, 20);
    // Rows count downwards, so a growing y is a fall.
    EXPECT_GT(larva->position.y, before);
}

// A dwarf in its column below with a clear line makes a larva on the
// ceiling let go; falling onto the dwarf's cell it takes the dwarf for its
// target and attacks. A block between them keeps it up.
TEST_F(LarvaTest, ALarvaOnTheCeilingDropsOntoADwarfBelowOnlyWithAClearLine) {
    // The larva hangs in row 1, the dwarf stands in row 3 of the same column, and row 2 decides
    // whether the line between them is clear.
    const struct {
        const char* middle;
        bool drops;
    } cases[] = {{"......", true}, {"..#...", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.middle);
        Map({"######", "......", c.middle, "......", "######"});
        LookAway();
        // The dwarf of the case before would still be in the worker list and could be taken for
        // the target.
        AIManager::ClearInstance();
        Ref<Worker> dwarf(new testsupport::PlacedWorker(70, {2, 3}, world.Get()));
        dwarf->health = dwarf->maxHealth = 10.0f;
        AIManager::Instance()->workers.push_back(dwarf);
        Larva* larva = Crawler({2, 1}, 1);
        larva->SetSide(Larva::CEILING);
        larva->position = larva->CellCentre({2, 1});
        larva->falls = 0;
        larva->velocity = vec2<float>();
        // Without climbing speed the larva stays in column 2, above the dwarf, so the outcome
        // depends on the middle row alone.
        larva->climbSpeed = 0;
        // A drop ends the loop as soon as the dwarf is the target, which leaves time for one bite:
        // 10 health less the attack value 3 is the 7 expected below. In the blocked case all 120
        // frames have to pass without a drop.
        for (int frame = 0; frame < 120 && larva->target.Get() != static_cast<IEnemyBase*>(dwarf.Get()); ++frame)
            Step(*larva);
        if (c.drops) {
            EXPECT_EQ(larva->target.Get(), static_cast<IEnemyBase*>(dwarf.Get()));
            EXPECT_EQ(larva->job, AIAction::Attack);
            EXPECT_EQ(larva->cell, vec2<int>(2, 3)) << "on the dwarf's cell";
            EXPECT_EQ(larva->side, Larva::FLOOR);
            EXPECT_FLOAT_EQ(dwarf->health, 7.0f) << "landing on the dwarf bites it once, by its attack strength";
        } else {
            EXPECT_EQ(larva->cell, vec2<int>(2, 1)) << "still on the ceiling";
            EXPECT_EQ(larva->side, Larva::CEILING);
        }
    }
}

TEST_F(LarvaTest, ASleepingLarvaFarFromViewAndDwarvesStaysStillAndAWakeSignalWakesIt) {
    Map({"......", "..E...", "######"});
    LookAway();
    Larva* larva = Make({2, 1});
    larva->asleep = 1;
    // A position away from the cell's centre, which is (80, 48), would give away any step that
    // placed the larva.
    larva->position = vec2<float>(7.0f, 7.0f);
    larva->animationIndex = 0;
    Step(*larva, 5);
    EXPECT_EQ(larva->asleep, 1);
    EXPECT_FLOAT_EQ(larva->position.x, 7.0f) << "not even placed or animated";
    EXPECT_EQ(larva->animationIndex, 0);

    world->CenterViewOn(larva->CellCentre({2, 1}));
    Step(*larva);
    EXPECT_EQ(larva->asleep, 1);
    EXPECT_FLOAT_EQ(larva->position.x, 2.5f * 32.0f) << "in view it sits at its cell's centre";
    EXPECT_EQ(larva->animationIndex, 18) << "sleeping";

    // Waking clears the block first, since a larva that can be crushed would die inside it. The
    // dig timer starts at the full 5 seconds, so no dig begins on waking.
    larva->OnSignal("wake");
    EXPECT_EQ(larva->asleep, 0);
    EXPECT_LT(world->CellAt(2, 1)->fg, 0) << "its block is gone";
    EXPECT_EQ(larva->collides, 1);
    EXPECT_EQ(larva->falls, 1);
    EXPECT_FLOAT_EQ(larva->digTimer, larva->digInterval);
}

TEST_F(LarvaTest, ABlockInItsCellKillsItOnlyAfterItWoke) {
    Map({"......", "..E...", "######"});
    LookAway();
    Larva* larva = Make({2, 1});
    // Asleep, it shares the cell with the unrevealed dirt for three steps unharmed; the crush test
    // takes effect after waking.
    larva->asleep = 1;
    Step(*larva, 3);
    EXPECT_EQ(larva->asleep, 1);
    EXPECT_NE(larva->state, AIAction::Dead) << "asleep inside its block";

    larva->Wake();
    Step(*larva);
    ASSERT_NE(larva->state, AIAction::Dead);
    // Wake emptied the cell, and a new block put into it now has to kill the larva within one
    // step.
    world->SetBlock(2, 1, TypeIndex("stone"), false);
    Step(*larva);
    EXPECT_EQ(larva->state, AIAction::Dead);

    // Its block taken from under a sleeping larva wakes it.
    Larva* other = Make({4, 1});
    // Cell (4, 1) is open, so this larva sleeps without a block round it, and the first step has
    // to notice that.
    other->asleep = 1;
    Step(*other);
    EXPECT_EQ(other->asleep, 0);
}

TEST_F(LarvaTest, ALarvaOutsideTheGridDies) {
    Map({"....", "....", "####"});
    // One cell past the left and the right edge, the row just below the last, and two rows above
    // the top.
    const vec2<int> cells[] = {{-1, 1}, {4, 1}, {1, 3}, {1, -2}};
    for (const vec2<int>& at : cells) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        Larva* larva = Crawler({1, 1}, 1);
        larva->SetCell(at.x, at.y);
        // Cell and position are moved together; a position left inside the grid would contradict
        // the cell.
        larva->position = larva->CellCentre(at);
        Step(*larva);
        EXPECT_TRUE(larva->state == AIAction::Dead || larva->dead);
    }
}

TEST_F(LarvaTest, ItDigsSoftBlocksButNeverBrickenStonyOrStoneOnes) {
    const struct {
        const char* block;
        bool dug;
    } cases[] = {{"deep", true}, {"brick", false}, {"stony", false}, {"rock", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        // The floor is rock, which cannot be dug, so the block set at (3, 1) is the one thing that
        // could start a dig.
        Map({"......", "......", "rrrrrr"});
        world->SetBlock(3, 1, TypeIndex(c.block), false);
        LookAway();
        Larva* larva = Crawler({2, 1}, 1);
        larva->digTimer = 0.0f;
        // The timer fires only on a frame after the cell changed.
        for (int frame = 0; frame < 120 && larva->state != AIAction::Dig; ++frame) {
            larva->digTimer = 0.0f;
            larva->cellChanged = 1;
            Step(*larva);
        }
        // For the hard blocks this holds only after all 120 frames offered a dig and none began.
        EXPECT_EQ(larva->state == AIAction::Dig, c.dug);
        if (c.dug) {
            EXPECT_EQ(larva->canDigs->digCell, vec2<int>(3, 1));
        }
    }
}

// The record is the side and direction, then at fixed places eight zero bytes from 12, the base
// width at 20 and height at 24, -1.0 at 28 and the sleep flag at 32. The box follows from byte 33
// and the marker closes it.
TEST_F(LarvaTest, TheRecordKeepsItsFieldsWithReservedBytesAndReadsTheDiggingStateOnlyForItsVersions) {
    Map({"......", "......", "######"});
    Larva* larva = Make({2, 1});
    larva->direction = 1;
    larva->SetSide(Larva::LEFT_WALL);
    larva->tourTimer = 12.5f;
    larva->asleep = 1;
    engMemoryFile out;
    larva->Save(out);
    const std::string bytes = out.Bytes();
    EXPECT_EQ(savetest::I32At(bytes, 0), Larva::LEFT_WALL);
    EXPECT_EQ(savetest::I32At(bytes, 4), 1);
    EXPECT_EQ(bytes.substr(12, 8), std::string(8, '\0'));
    EXPECT_EQ(savetest::I32At(bytes, 20), larva->baseWidth);
    EXPECT_EQ(savetest::I32At(bytes, 24), larva->baseHeight);
    // The length of 4 is given because the literal begins with zero bytes and would otherwise end
    // at once.
    EXPECT_EQ(bytes.substr(28, 4), std::string("\x00\x00\x80\xbf", 4)) << "-1.0";
    EXPECT_EQ(static_cast<uint8_t>(bytes[32]), 1);

    Larva* loaded = Make({3, 1});
    engMemoryFile in(bytes);
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(loaded->side, Larva::LEFT_WALL);
    EXPECT_EQ(loaded->direction, 1);
    EXPECT_FLOAT_EQ(loaded->tourTimer, 12.5f);
    EXPECT_EQ(loaded->asleep, 1);

    // A width and height of 0 keep the described ones.
    std::string zeroed = bytes;
    // Eight bytes from 20 cover both the width and the height.
    zeroed.replace(20, 8, std::string(8, '\0'));
    Larva* kept = Make({3, 1});
    const int32_t width = kept->baseWidth;
    engMemoryFile zeroIn(zeroed);
    ASSERT_TRUE(kept->Load(zeroIn));
    EXPECT_EQ(kept->baseWidth, width);

    // Versions 158 to 189 wrote the digging component after the box.
    CanDigs digs(larva);
    // A cell that a fresh digging component does not hold, so it shows whether the bytes were
    // read.
    digs.digCell = vec2<int>(4, 1);
    engMemoryFile digOut;
    digs.Save(digOut);
    // The 33 fixed bytes plus whatever the box writes. Measuring the box keeps the marker's place
    // right if the box's own record changes size.
    const size_t head = 33 + [&] {
        engMemoryFile boxOut;
        larva->box.Save(boxOut);
        return boxOut.Bytes().size();
    }();
    // The marker closes the larva's own fields, and a load reads past it.
    EXPECT_EQ(savetest::I32At(bytes, head), Larva::RECORD_MARKER);
    {
        Larva* reread = Make({3, 1});
        engMemoryFile again(bytes);
        ASSERT_TRUE(reread->Load(again));
        EXPECT_TRUE(again.IsEof()) << "the whole record is read";
        // A record of an earlier build, written without it, still loads.
        std::string unmarked = bytes;
        unmarked.erase(head, 4);
        Larva* earlier = Make({3, 1});
        engMemoryFile earlierIn(unmarked);
        ASSERT_TRUE(earlier->Load(earlierIn));
        EXPECT_EQ(earlier->side, Larva::LEFT_WALL);
        EXPECT_FLOAT_EQ(earlier->tourTimer, 12.5f);
        EXPECT_TRUE(earlierIn.IsEof());
    }
    // One version on either side of each end of the range 158 to 189.
    for (int version : {157, 158, 189, 190}) {
        SCOPED_TRACE(version);
        SaveVersion = version;
        // The box in the older form: centre, size and four skipped bytes.
        savetest::Bytes oldBox;
        oldBox.F32(64.0f).F32(48.0f).F32(30.0f).F32(13.0f).I32(0);
        // The 33 fixed bytes, a box in the older form and the digging component, with no marker.
        // The result of Load is not checked here, just whether digCell arrived.
        const std::string withDigs = bytes.substr(0, 33) + oldBox.data + digOut.Bytes();
        Larva* old = Make({3, 1});
        engMemoryFile oldIn(withDigs);
        old->Load(oldIn);
        const bool read = version >= 158 && version <= 189;
        EXPECT_EQ(old->canDigs->digCell == vec2<int>(4, 1), read);
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // The cuts fall inside the side, inside the reserved bytes, right before the sleep flag and
    // one byte before the end of the box. Each has to make Load return false.
    for (size_t cut : {size_t(3), size_t(19), size_t(32), head - 1}) {
        Larva* refused = Make({3, 1});
        engMemoryFile shortIn(bytes.substr(0, cut));
        EXPECT_FALSE(refused->Load(shortIn)) << cut;
    }
}

TEST_F(LarvaTest, ALoadedCrawlingLarvaWaitsUpToASecondBeforeItMovesOn) {
    Map({"......", "......", "######"});
    Larva* larva = Crawler({2, 1}, 1);
    engMemoryFile out;
    larva->Save(out);
    Larva* loaded = Make({3, 1});
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(loaded->Load(in));
    // Load turns the saved Walk into a timed wait and keeps Walk in resumeState, to be taken up
    // when the wait ends.
    EXPECT_EQ(loaded->state, AIAction::TimedAction);
    EXPECT_EQ(loaded->resumeState, AIAction::Walk);
    EXPECT_GE(loaded->timedActionTimer, 0.0f);
    EXPECT_LT(loaded->timedActionTimer, 1.0f);
}

// --- the spawner ---

class LarvaSpawnerTest : public LarvaTest {
protected:
    // A world of unrevealed deep dirt below the horizon row.
    void Deep(int w, int h, int horizon, uint16_t flags = CELL_UNREVEALED) {
        // Rows from the horizon down are filled with dirt, and each filled cell's flags are
        // overwritten as a whole. With horizon 20 and height 100 that is rows 20 to 99.
        world->InitGrid(w, h);
        const int deep = TypeIndex("deep");
        for (int y = horizon; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.fg = static_cast<int16_t>(deep);
                cell.flags = flags;
            }
        world->horizonRow = horizon;
        LevelPrism* prism = LevelPrism::Instance();
        // Each row needs its own entry for first and last playable column; here the full width is
        // playable.
        prism->firstColumn.assign(static_cast<size_t>(h), 0);
        prism->lastColumn.assign(static_cast<size_t>(h), w - 1);
    }
    std::vector<Larva*> Larvae() const {
        std::vector<Larva*> out;
        // Picks the larvae out of the manager's mixed creature list. The pointers are borrowed and
        // end with the manager.
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* larva = dynamic_cast<Larva*>(c.Get())) out.push_back(larva);
        return out;
    }
};

TEST_F(LarvaSpawnerTest, TheElementSetsDepthPopulationAndThePendingFlag) {
    EXPECT_FLOAT_EQ(LarvaSpawner::spawnDepth, 10.0f);
    EXPECT_FLOAT_EQ(LarvaSpawner::spawnPopulation, 0.5f);
    EXPECT_TRUE(LarvaSpawner::IsPending());
    // The count is the number of cells times the percentage, rounded down: 200 * 100 * 0.5 / 100 =
    // 100, while 10 * 10 gives 0.5 and so none.
    const struct {
        int w, h;
        float population;
        int count;
    } cases[] = {{200, 100, 0.5f, 100}, {10, 10, 0.5f, 0}, {20, 10, 0.5f, 1}, {200, 100, 0.0f, 0}};
    for (const auto& c : cases) {
        LarvaSpawner::spawnPopulation = c.population;
        EXPECT_EQ(LarvaSpawner::Count(c.w, c.h), c.count) << c.w << "x" << c.h << " at " << c.population;
    }
}

TEST_F(LarvaSpawnerTest, HalfAPercentOfA200By100WorldPlacesAHundredSleepingLarvaeDeepInTheDirtOnce) {
    // With the horizon at 20 and a depth of 10% of 100 rows, the first allowed row is 30. The
    // limits checked below also keep larvae off the five outer columns on each side and below row
    // 90.
    Deep(200, 100, 20);
    LarvaSpawner::Update(0.1f);
    const std::vector<Larva*> larvae = Larvae();
    EXPECT_EQ(larvae.size(), 100u);
    for (const Larva* larva : larvae) {
        EXPECT_EQ(larva->asleep, 1);
        EXPECT_GE(larva->cell.y, 30) << "10% of the height below the horizon";
        EXPECT_LE(larva->cell.y, 90);
        EXPECT_GE(larva->cell.x, 5);
        EXPECT_LE(larva->cell.x, 194);
    }
    EXPECT_FALSE(LarvaSpawner::IsPending());
    LarvaSpawner::Update(0.1f);
    EXPECT_EQ(Larvae().size(), 100u) << "placed once";
}

TEST_F(LarvaSpawnerTest, RevealedCellsAndTooFewCellsGetNone) {
    Deep(200, 100, 20, 0);
    LarvaSpawner::Update(0.1f);
    EXPECT_TRUE(Larvae().empty()) << "revealed dirt never holds a larva";

    // The second half starts with no creatures and sets the pending flag again, so an empty result
    // comes from the count of 0 and not from a placement already used up.
    MonstersManager::ClearInstance();
    Deep(10, 10, 2);
    CreatureSpawners::larvaFlag = 1;
    LarvaSpawner::Update(0.1f);
    EXPECT_TRUE(Larvae().empty()) << "less than one larva";
}

TEST_F(LarvaSpawnerTest, AMinimumRowNearTheBottomTriesTheRowsBetweenTheBottomMarginAndIt) {
    Deep(200, 100, 20);
    LarvaSpawner::spawnDepth = 75.0f;  // the minimum row 95, past height - 10
    LarvaSpawner::Update(0.1f);
    const std::vector<Larva*> larvae = Larvae();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(larvae.empty());
    for (const Larva* larva : larvae) {
        EXPECT_GE(larva->cell.y, 90);
        EXPECT_LE(larva->cell.y, 95);
    }
}

}  // namespace
