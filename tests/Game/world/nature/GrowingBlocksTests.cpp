// Seeds, roots, graves, pyramid traps and skeletal blocks on ASCII maps, with
// the frames and processing steps called by hand.
#include <gtest/gtest.h>

#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "world/nature/GrowingBlocks.h"
#include "PlacedWorker.h"

namespace {

using worldtest::WorldTest;

// Steps seeds, roots, graves, traps and skeletal blocks one at a time on maps three or four rows
// high. The constructor supplies what they look up by name: creatures, a skeleton animation, block
// types and map symbols. Each test builds the object itself for a cell and a type, calls its
// Update, Process or event method, and reads the outcome from the world's cells, the object's
// fields or the managers. Creatures, workers and waves live in singletons, which the destructor
// clears and some cases clear between runs.
class GrowingBlocksTest : public WorldTest {
protected:
    GrowingBlocksTest() {
        PutFile("data/creatures.xml",
                "<creatures><creature name='skeleton'><params><ai value='skeleton'/></params></creature><creature "
                "name='zombie'><params><ai value='zombie'/></params></creature><creature name='dwarf'/></creatures>");
        // Dropped after the file is written, so that the creature list is read from this text and
        // not kept from an earlier load.
        XmlLoader::ClearInstance();
        spinetest::PutHero(engine.engine, "anim/hero", false);
        spinetest::PutRegistry(engine.engine, "<hero path='anim/hero' json='hero.json'/>");
        // Names tie these types together: seed=sprout names the plant, the root grows into one of
        // down_roots1 to 3, and a trap with recover leaves dirt1. The idol's parameters name the
        // skeleton and its clips, walk for idle, raise for a hit and hold for the alarm.
        LoadFixtureBlocks(
            "<block name='soil' file='gfx/soil' properties='dirt'><childs>"
            "<block name='seeded' file='gfx/seeded' properties='seed=sprout'/></childs></block>"
            "<block name='sprout' file='gfx/sprout'/>"
            "<block name='root' file='gfx/root' properties='roots_growth'/>"
            "<block name='down_roots1' file='gfx/root1'/>"
            "<block name='down_roots2' file='gfx/root2'/>"
            "<block name='down_roots3' file='gfx/root3'/>"
            "<block name='trunk' file='gfx/trunk' properties='tree_down'/>"
            "<block name='grave' file='gfx/grave' properties='grave'/>"
            "<block name='crypt' file='gfx/grave' properties='grave,spawn=|zombie|'/>"
            "<block name='dirt1' file='gfx/dirt1'/>"
            "<block name='trap' file='gfx/trap' properties='pyramid_trap,recover,param1=hero,param2=raise'/>"
            "<block name='idol' file='gfx/idol' "
            "properties='spine_block,param1=hero,param2=walk,param3=raise,param5=hold'/>");
        legend['s'] = worldtest::MapSymbol{"soil_seeded", "", 0, 0};
        legend['w'] = worldtest::MapSymbol{"", "", 0, 0x1f};
        legend['W'] = worldtest::MapSymbol{"stone", "", 0, 0x1f};
        legend['v'] = worldtest::MapSymbol{"", "back", 0, 0x1f};
        legend['r'] = worldtest::MapSymbol{"root", "", 0, 0};
        legend['t'] = worldtest::MapSymbol{"trunk", "", 0, 0};
        legend['P'] = worldtest::MapSymbol{"trap", "", 0, 0};
        new Water();
        // A fixed seed makes the root's countdown and its choice of picture the same on each run.
        SeedRandom(11);
        world->viewportSize = vec2<int>(800, 600);
    }
    ~GrowingBlocksTest() override {
        AIManager::ClearInstance();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        SpineAnimator::ClearInstance();
    }
    // An empty cell gives -1.
    int Fg(int x, int y) const { return world->GetBlockIndexAt(x, y); }
};

TEST_F(GrowingBlocksTest, ASeedUnderAnEmptyCellSproutsAtOnce) {
    Map({"...", ".s.", "###"});
    // The constructor alone does the work here, without a Process call: the plant goes into the
    // cell above and the seeded soil turns back into its parent type.
    Seeds seed(vec2<int>(1, 1), TypeIndex("soil_seeded"));
    EXPECT_EQ(Fg(1, 1), TypeIndex("soil"));
    EXPECT_EQ(Fg(1, 0), TypeIndex("sprout"));
}

// Each case: what lies on the seed; whether it drinks, whether a plant
// comes up and whether the instance ends at once.
TEST_F(GrowingBlocksTest, ASeedSproutsOnlyUnderWaterInAnOpenCell) {
    struct Case {
        char above;
        bool drinks;
        bool plant;
        bool reverts;
        bool ends;
    } cases[] = {
        {'w', true, true, true, false},     // water alone: a plant comes up
        {'v', true, false, true, false},    // water before a back wall: no plant
        {'W', false, false, true, true},    // water and a block: it reverts
        {'b', false, false, false, false},  // no water: it waits
    };
    for (const Case& c : cases) {
        // A block above keeps it from sprouting when made.
        Map({".#.", ".s.", "###"});
        Seeds seed(vec2<int>(1, 1), TypeIndex("soil_seeded"));
        EXPECT_EQ(Fg(1, 1), TypeIndex("soil_seeded"));
        // The stone is taken away only after the seed exists, so that Process and not the
        // constructor meets the open cell. In the W case it stays.
        if (c.above != 'W') world->SetBlock(1, 0, -1, false);
        if (c.above == 'v' || c.above == 'b') world->SetBackBlock(1, 0, TypeIndex("back"));
        if (c.above != 'b') Water::Instance()->SetLevel(vec2<int>(1, 0), 5);
        seed.Process(1.0f);
        // Sub-levels count up from the bottom of the map, five to a cell, so row 0 of a map three
        // rows high begins at (3 - 1) * 5 = 10. The water is gone where the seed drank it, and the
        // b case never had any.
        const bool wet = Water::Instance()->TestSubLevel(1, (3 - 1) * 5, false);
        EXPECT_EQ(wet, c.above == 'W') << c.above;
        EXPECT_EQ(Fg(1, 0), c.plant ? TypeIndex("sprout") : (c.above == 'W' ? TypeIndex("stone") : -1)) << c.above;
        EXPECT_EQ(Fg(1, 1), c.reverts ? TypeIndex("soil") : TypeIndex("soil_seeded")) << c.above;
        // The instance ends at once only when it reverts without drinking; a seed that drank must
        // live on until its fade is over.
        EXPECT_EQ(seed.finished, c.ends) << c.above;
        // A drinking seed fades out.
        EXPECT_EQ(seed.container.IsAnimating(), c.drinks) << c.above;
    }
}

// The first Process starts a countdown of 400 to 600, Update runs it down, and the Process after
// that grows the root or gives up. A timer of -1 means that no countdown is running.
TEST_F(GrowingBlocksTest, ARootGrowsIntoAFreeCellAndWaitsAgainWhenBlocked) {
    struct Case {
        char below;
        bool counts;
        bool grows;
    } cases[] = {
        {'.', true, true},
        {'#', true, false},
        {'t', false, false},
    };
    for (const Case& c : cases) {
        // The std::string comes first because a char added to a plain literal would move a pointer
        // instead of joining text.
        Map({".r.", std::string(".") + c.below + ".", "###"});
        RootsGrowth root(vec2<int>(1, 0), TypeIndex("root"));
        root.Process(1.0f);
        // Above a tree_down block the countdown does not even start, while above stone it runs and
        // then fails.
        if (!c.counts) {
            EXPECT_EQ(root.timer, -1.0f) << c.below;
            continue;
        }
        EXPECT_GE(root.timer, 400.0f) << c.below;
        EXPECT_LT(root.timer, 600.0f) << c.below;
        // Passing the whole remaining time ends the countdown in one step; the growth itself waits
        // for the next Process.
        root.Update(root.timer);
        root.Process(1.0f);
        EXPECT_EQ(root.timer, -1.0f);
        const int below = Fg(1, 1);
        if (c.grows) {
            // The picture is drawn at random, so each of the three is accepted.
            EXPECT_TRUE(below == TypeIndex("down_roots1") || below == TypeIndex("down_roots2") ||
                        below == TypeIndex("down_roots3"));
        } else {
            EXPECT_EQ(below, TypeIndex("stone"));
            // The next step starts the countdown again.
            root.Process(1.0f);
            EXPECT_GE(root.timer, 400.0f);
        }
    }
}

TEST_F(GrowingBlocksTest, ABrokenGraveReleasesACreatureRisingOutOfIt) {
    struct Case {
        // A grave without a spawn property releases a skeleton; the crypt's spawn=|zombie|
        // replaces it.
        const char* grave;
        const char* creature;
    } cases[] = {{"grave", "skeleton"}, {"crypt", "zombie"}};
    for (const Case& c : cases) {
        Map({"...", ".#.", "###"});
        // Cleared for each case, so that the count of one creature means this grave's alone.
        MonstersManager::ClearInstance();
        Grave grave(vec2<int>(1, 1), TypeIndex(c.grave));
        EXPECT_TRUE(grave.IsAtCell(vec2<int>(1, 1), -1));
        EXPECT_TRUE(grave.OnBreak(vec2<int>(1, 1)));
        ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u) << c.grave;
        Creature* risen = MonstersManager::Instance()->creatures[0].Get();
        EXPECT_EQ(risen->GetName(), HashStringBase<32>(c.creature));
        EXPECT_EQ(risen->GetState(), AIAction::TimedAction);
        // State and job both hold the timed action for 0.7 seconds, and collides is 0 meanwhile,
        // so the creature can rise through the cell.
        EXPECT_EQ(risen->GetJob(), AIAction::TimedAction);
        EXPECT_FLOAT_EQ(risen->timedActionTimer, 0.7f);
        EXPECT_EQ(risen->collides, 0);
        EXPECT_EQ(risen->collideProperty, 16);
        EXPECT_EQ(risen->animations.size(), 2u);
    }
}

// Each case: the dwarf's offset from the trap's centre column and whether it
// stands on ground.
TEST_F(GrowingBlocksTest, APyramidTrapSpringsUnderACentredOrAirborneDwarf) {
    // On the ground the dwarf must be less than 15 from the centre: 14 springs the trap, 15 and
    // -15 do not. In the air the offset of 15 springs it all the same.
    struct Case {
        float offset;
        bool landed;
        bool springs;
    } cases[] = {
        {0.0f, true, true}, {14.0f, true, true}, {15.0f, true, false}, {-15.0f, true, false}, {15.0f, false, true},
    };
    for (const Case& c : cases) {
        Map({"...", "...", ".P.", "###"});
        AIManager::ClearInstance();
        Ref<Worker> dwarf(new testsupport::PlacedWorker(1, vec2<int>(1, 1)));
        const float centre = 1.5f * static_cast<float>(world->blockSize);
        dwarf->position.x = centre + c.offset;
        // The cell stays the one above the trap for each offset, so only the position and the
        // landed flag decide.
        dwarf->cell = vec2<int>(1, 1);
        dwarf->landed = c.landed ? 1 : 0;
        AIManager::Instance()->workers.push_back(dwarf);
        PyramidTrap trap(vec2<int>(1, 2), TypeIndex("trap"));
        ASSERT_NE(trap.entity.Get(), nullptr);
        trap.Update(0.1f);
        // A sprung trap takes its block out of the map and draws itself instead, so the cell reads
        // -1 while the animation runs.
        EXPECT_EQ(trap.drawsItself != 0, c.springs) << c.offset;
        EXPECT_EQ(Fg(1, 2), c.springs ? -1 : TypeIndex("trap")) << c.offset;
        if (!c.springs) continue;
        // Once its animation has run, the floor recovers and the trap goes.
        AIManager::Instance()->workers.clear();
        // At most 40 steps, four seconds in all, so a trap that never ends fails the check below
        // instead of hanging the test.
        for (int i = 0; i < 40 && !trap.finished; ++i) trap.Update(0.1f);
        EXPECT_TRUE(trap.finished);
        EXPECT_EQ(Fg(1, 2), TypeIndex("dirt1"));
    }
}

TEST_F(GrowingBlocksTest, ASkeletalBlockIdlesReactsToHitsOnScreenAndAlarmsInWaves) {
    Map({"...", ".#.", "###"});
    SpineBlock idol(vec2<int>(1, 1), TypeIndex("idol"));
    EXPECT_EQ(idol.state, SpineBlock::NONE);
    // The skeleton is made by the first Update and not by the constructor, which is why the state
    // was NONE until now.
    idol.Update(0.1f);
    EXPECT_TRUE(idol.drawsItself);
    ASSERT_NE(idol.entity.Get(), nullptr);
    EXPECT_EQ(idol.state, SpineBlock::IDLE);
    EXPECT_EQ(idol.entity->GetCurrentAnimationName(), "walk");

    // Off screen a hit changes nothing.
    world->scroll = vec2<float>(-10000.0f, 0.0f);
    idol.OnAttack(nullptr);
    EXPECT_EQ(idol.state, SpineBlock::IDLE);
    world->scroll = vec2<float>();
    idol.OnAttack(nullptr);
    EXPECT_EQ(idol.state, SpineBlock::HIT);
    EXPECT_EQ(idol.entity->GetCurrentAnimationName(), "raise");

    // A wave during the hit: back to idle when it ends, the alarm only at a
    // later step.
    MonstersWaves::Instance()->portals.push_back(WavePortal());
    // Process looks at the waves but leaves a running hit alone. Update is what ends the hit, and
    // it goes back to idle without looking at the portals.
    idol.Process(1.0f);
    EXPECT_EQ(idol.state, SpineBlock::HIT);
    for (int i = 0; i < 30 && idol.state == SpineBlock::HIT; ++i) idol.Update(0.1f);
    EXPECT_EQ(idol.state, SpineBlock::IDLE);
    idol.Process(1.0f);
    EXPECT_EQ(idol.state, SpineBlock::ALARM);
    EXPECT_EQ(idol.entity->GetCurrentAnimationName(), "hold");
    MonstersWaves::Instance()->portals.clear();
    // With no portal left the next Process ends the alarm.
    idol.Process(1.0f);
    EXPECT_EQ(idol.state, SpineBlock::IDLE);
}

TEST_F(GrowingBlocksTest, ASkeletalBlockWithoutItsAnimationStaysAPlainBlock) {
    // No skeleton is registered under this name, so the entity stays null and both Update and
    // OnAttack have to cope with that.
    LoadFixtureBlocks("<block name='idol2' file='gfx/idol' properties='spine_block,param1=nothing'/>");
    Map({"...", "...", "###"});
    SpineBlock idol(vec2<int>(1, 1), TypeIndex("idol2"));
    idol.Update(0.1f);
    idol.OnAttack(nullptr);
    EXPECT_EQ(idol.entity.Get(), nullptr);
    EXPECT_EQ(idol.state, SpineBlock::NONE);
}

}  // namespace
