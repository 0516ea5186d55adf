// The explosion spell on small maps: the cast and its fuse, the blast's
// disc and the objects that shield the cells below them, what breaks and
// what is only hurt, what the blast throws, the wounds it deals, the
// smoke, shake and sound, the program-wide count of casts, and the objects
// found by cell as the walk over the whole list finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FoeCreature.h"
#include "WorldFixtures.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/ValueAnimations.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "objects/BattleEntity.h"
#include "objects/MExplosion.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"

namespace {

// Runs the explosion spell on maps a few cells wide, written as rows of characters, and checks the
// world it leaves behind. Some tests place a blast entity and set it off by calling Explode
// directly, others go through Cast or the game's CastSpell and burn the fuse down by calling
// Update by hand. The constructor loads the item kinds, blocks, sound and smoke the tests refer to
// by name and starts a game with 100 mana. Much of the state is held in singletons and static
// members, so the destructor clears them and a test that depends on a static count sets it first.
class ExplosionTest : public worldtest::WorldTest {
protected:
    ExplosionTest() {
        LoadTables(
            "<resource name='dirt' application='minning'/><resource name='rock'/>"
            "<resource name='explosion_scroll' application='creature' "
            "properties='magic,magic_item=magic_explosion,use_mana=25'/>");
        LoadFixtureBlocks(
            "<block name='soil' resource='dirt' properties='dirt'/>"
            "<block name='wall' resource='rock' draw_layer='back'/>");
        // Each symbol gives a front block, a back block and the cell's flags. A cell of 'w' has
        // both blocks, so a blast has to take both away before the cell counts as empty, while 'u'
        // is soil that the player has not revealed.
        legend['s'] = worldtest::MapSymbol{"soil", "", 0, 0};
        legend['w'] = worldtest::MapSymbol{"soil", "wall", 0, 0};
        legend['v'] = worldtest::MapSymbol{"", "wall", 0, 0};
        legend['u'] = worldtest::MapSymbol{"soil", "", CELL_UNREVEALED, 0};
        PutFile("data/items.xml",
                "<items>"
                "<item name='blast' properties='magic_explosion,radius=2,attack=10,use_mana=25'/>"
                "<item name='weak_blast' properties='magic_explosion,radius=2,attack=3'/>"
                "<item name='dud_blast' properties='magic_explosion,radius=2,attack=0'/>"
                "<item name='sour_blast' properties='magic_explosion,radius=2,attack=-2'/>"
                "<item name='bare_blast' properties='magic_explosion'/>"
                "<item name='lantern' properties='nodig_under=1'/>"
                "<item name='pillar' properties='nodig_under=2'/>"
                "<item name='crate' properties='removable'/>"
                "<item name='statue'/>"
                "<item name='shrine' properties='totem,removable'/>"
                "<item name='hard_shrine' properties='totem,removable'/>"
                "</items>");
        world->LoadItems("data/items.xml");
        PutFile("data/sounds.xml", "<sounds><sound name='spell_explosion' file='sfx/bang.ogg'/></sounds>");
        PutEffect("battle_smoke1");
        // The fuse test expects the bang to be listed half a second into the game, so no opening
        // silence may be left to run.
        Sounds::Instance()->startupSilence = 0.0f;
        new Water();
        world->InitSpecialBlocks();
        game = StartPlaying();
        // The scroll asks for 25 mana, so a full 100 makes the price of a single cast readable as
        // 75 left.
        game->maxMana = game->mana = 100.0f;
        OnlineAchievements::ClearState();
    }
    // The managers and the unlocked achievements outlive the fixture object. Left as they are, a
    // creature, a sounding voice or an unlocked flag from one test would be seen by the next.
    ~ExplosionTest() override {
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        Helper::ClearInstance();
        Sounds::ClearInstance();
        EnemyManager::ClearInstance();
        OnlineAchievements::ClearState();
    }

    // Walks the item list and compares name hashes, skipping empty slots. An unknown name gives
    // null, so a misspelt kind shows up at the caller and not here.
    Item* Type(const char* name) const {
        for (const Ref<Item>& type : world->items)
            if (type && type->name.hash == HashStringBase<32>(name).hash) return type.Get();
        return nullptr;
    }
    ItemEntity* Put(const char* type, const vec2<int>& cell) { return world->CreateEntity(Type(type), cell); }
    // Puts a blast in the world without going through Cast, so no mana, reveal check or cast count
    // comes into it. The failed expectation alone does not stop a test, which is why callers
    // assert on the pointer again before they use it.
    MExplosion* Blast(const char* type, const vec2<int>& cell) {
        auto* blast = dynamic_cast<MExplosion*>(world->CreateEntity(Type(type), cell));
        EXPECT_NE(blast, nullptr);
        return blast;
    }
    // A layer without a block holds a negative number, and one block in either layer is enough.
    // The cell is used without a null check, so x and y must lie on the map.
    bool HasBlocks(int x, int y) const {
        const WorldCell* cell = world->CellAt(x, y);
        return cell->fg >= 0 || cell->bg >= 0;
    }
    // The rows of the map as they stand: '#' a cell with a block, '.' none.
    std::vector<std::string> Blocks() const {
        std::vector<std::string> rows;
        for (int y = 0; y < world->height; ++y) {
            std::string row;
            for (int x = 0; x < world->width; ++x) row += HasBlocks(x, y) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // Copies the name and position out of each voice that has a sound, so a test can compare the
    // whole list at once and notice an extra sound as well as a missing one.
    std::vector<std::pair<std::string, vec2<float>>> Played() const {
        std::vector<std::pair<std::string, vec2<float>>> out;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound) out.emplace_back(voice->sound->name.c_str(), voice->position);
        return out;
    }

    Game* game = nullptr;
};

// The expected map is the map before the blast with the disc's cells cleared, except the shielded
// ones. The disc spans columns 3 to 7 and rows 1 to 5, which keeps the unchecked indexing into the
// rows within the 11 by 7 map.
TEST_F(ExplosionTest, TheBlastEmptiesItsDiscButTheCellsUnderNodigUnderObjects) {
    Map({"wwwwwwwwwww", "wwwwwwwwwww", "wwwwwwwwwww", "wwwww.wwwww", "wwwwwwwwwww", "wwwwwwwwwww", "wwwwwwwwwww"});
    // A lantern shields the cell right below it; a pillar of radius 2 the
    // three below it.
    Put("lantern", {4, 3});
    Put("pillar", {6, 1});
    // The number in "nodig_under" counts the shield's own column: 1 covers only the cell below,
    // here (4, 4), and 2 adds one column on either side, here (5, 2) to (7, 2).
    const std::vector<vec2<int>> shielded = {{4, 4}, {5, 2}, {6, 2}, {7, 2}};
    std::vector<vec2<int>> disc;
    GetDiscCells({5, 3}, 2, disc);
    std::vector<std::string> expected = Blocks();
    for (const vec2<int>& cell : disc)
        if (std::find(shielded.begin(), shielded.end(), cell) == shielded.end())
            expected[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)] = '.';
    // A shielded cell outside the disc would keep its blocks anyway and prove nothing, so each has
    // to be within the blast's range.
    for (const vec2<int>& cell : shielded) ASSERT_NE(std::find(disc.begin(), disc.end(), cell), disc.end());

    MExplosion* blast = Blast("blast", {5, 3});
    ASSERT_NE(blast, nullptr);
    blast->Explode();
    EXPECT_EQ(Blocks(), expected);
    // Written out by hand, since the expected map comes from GetDiscCells and would follow a
    // mistake made there. Centre 5 and radius 2 clear columns 3 to 7.
    EXPECT_EQ(Blocks()[3], "###.....###");
}

// The crate and the statue stand at the same distance, so only the "removable" keyword separates
// their fates. The second crate is four cells from the centre, outside the radius of 2.
TEST_F(ExplosionTest, RemovableObjectsBreakHardenedOnesOnlyLoseHealthOthersStay) {
    Map({"...........", "...........", "...........", "...........", "###########"});
    ItemEntity* crate = Put("crate", {4, 3});
    ItemEntity* statue = Put("statue", {6, 3});
    ItemEntity* far = Put("crate", {9, 3});
    auto* shrine = dynamic_cast<BattleEntity*>(Put("shrine", {5, 2}));
    ASSERT_NE(shrine, nullptr);
    shrine->health = 50.0f;
    // The bit no keyword sets, given to a type in code.
    Type("hard_shrine")->bits.Set(MExplosion::PROPERTY_BLAST_HARDENED);
    auto* hardShrine = dynamic_cast<BattleEntity*>(Put("hard_shrine", {5, 1}));
    ASSERT_NE(hardShrine, nullptr);
    hardShrine->health = 50.0f;

    MExplosion* blast = Blast("blast", {5, 3});
    ASSERT_NE(blast, nullptr);
    blast->Explode();
    EXPECT_TRUE(crate->removed);
    EXPECT_FALSE(statue->removed);
    EXPECT_FALSE(far->removed);
    // The plain shrine goes although it had 50 health, so health does not save a removable object;
    // only the hardened bit turns the blast into damage.
    EXPECT_TRUE(shrine->removed);
    EXPECT_FALSE(hardShrine->removed);
    // Of the 50 health, 40 are lost to a blast whose attack is 10.
    EXPECT_FLOAT_EQ(hardShrine->health, 10.0f);
}

// Nine soil cells lie within the radius and each must drop something. The item already lying there
// keeps its odd velocity, which would change if the blast pushed whatever it found in range.
TEST_F(ExplosionTest, OnlyWhatThisBlastDroppedFliesOutwardAt130) {
    Map({"...........", "...sss.....", "...sss.....", "...sss.....", "..........."});
    const int dirt = Resource("dirt");
    DynamicEntity* lying = world->CreateDroppedResource(dirt, -1);
    ASSERT_NE(lying, nullptr);
    // Beside the soil, on nothing the blast breaks.
    lying->SetPosition(260.0f, 100.0f);
    lying->velocity = vec2<float>(5.0f, -7.0f);
    const size_t before = world->dynamicObjects.size();

    MExplosion* blast = Blast("blast", {4, 2});
    ASSERT_NE(blast, nullptr);
    blast->Explode();
    ASSERT_GE(world->dynamicObjects.size(), before + 9);
    EXPECT_EQ(lying->velocity, vec2<float>(5.0f, -7.0f));
    const vec2<float> centre = world->CellCenter({4, 2});
    int stayed = 0;
    // New drops are added behind the existing ones, so the indices from the old size onward are
    // exactly what this blast threw.
    for (size_t i = before; i < world->dynamicObjects.size(); ++i) {
        const DynamicEntity& item = *world->dynamicObjects[i];
        const vec2<float> away(item.position.x - centre.x, item.position.y - centre.y);
        const float distance = std::sqrt(away.x * away.x + away.y * away.y);
        // Dropped on the centre itself there is no way out: it stays rather
        // than flying off at a speed of NaN.
        if (distance == 0.0f) {
            EXPECT_EQ(item.velocity, vec2<float>());
            ++stayed;
            continue;
        }
        EXPECT_NEAR(std::sqrt(item.velocity.x * item.velocity.x + item.velocity.y * item.velocity.y), 130.0f, 1e-3f);
        // The velocity is the unit vector away from the centre times 130. An item 40 pixels right
        // and 40 up lies 56.6 away and flies at about (91.9, -91.9).
        EXPECT_NEAR(item.velocity.x, away.x / distance * 130.0f, 1e-3f);
        EXPECT_NEAR(item.velocity.y, away.y / distance * 130.0f, 1e-3f);
    }
    // The centre cell is itself soil, and its drop is the only one of the nine without a
    // direction.
    EXPECT_EQ(stayed, 1);
}

// In a grid stored row by row, the cell left of (0, 3) would be (9, 2). The four centres put each
// side of the map in turn within the blast's radius.
TEST_F(ExplosionTest, ABlastAtTheLevelsEdgeLeavesTheOtherSideWhole) {
    const std::vector<std::string> rows(7, "wwwwwwwwww");
    for (const vec2<int>& centre : {vec2<int>(0, 3), vec2<int>(9, 3), vec2<int>(4, 0), vec2<int>(4, 6)}) {
        SCOPED_TRACE(std::to_string(centre.x) + "," + std::to_string(centre.y));
        Map(rows);
        MExplosion* blast = Blast("blast", centre);
        ASSERT_NE(blast, nullptr);
        blast->Explode();
        // Only cells within two of the centre lose their blocks; the row
        // before or after is not reached across the grid's edge.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x)
                if (std::abs(x - centre.x) > 2 || std::abs(y - centre.y) > 2) {
                    EXPECT_TRUE(HasBlocks(x, y)) << x << "," << y;
                }
    }
}

// The loss is the smaller of half the health and the attack, and not below zero. With 8 health,
// attack 10 costs 4, attack 3 costs 3, and attacks of 0 and -2 cost nothing, so a negative attack
// does not heal. The creature at (8, 1) is two cells away on both axes and escapes, as the range
// is a disc. The kind without a radius still reaches five cells.
TEST_F(ExplosionTest, CreaturesInRangeLoseHalfTheirHealthAtMostTheAttack) {
    Map({"............", "............", "............", "............", "############"});
    const struct {
        const char* type;
        vec2<int> at;
        float lost;
    } cases[] = {
        {"blast", {6, 3}, 4.0f},      {"weak_blast", {6, 3}, 3.0f}, {"dud_blast", {6, 3}, 0.0f},
        {"sour_blast", {6, 3}, 0.0f}, {"blast", {8, 3}, 4.0f},      {"blast", {9, 3}, 0.0f},
        {"blast", {7, 2}, 4.0f},      {"blast", {8, 1}, 0.0f},      {"bare_blast", {11, 3}, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        MonstersManager::ClearInstance();
        Creature* creature = testsupport::ListedStandingCreature(c.at.x, c.at.y);
        creature->health = 8.0f;
        MExplosion* blast = Blast(c.type, {6, 3});
        ASSERT_NE(blast, nullptr);
        blast->Explode();
        // A wound may still be pending and not yet taken from the health, so the two are added to
        // get the health the creature will end with.
        EXPECT_FLOAT_EQ(creature->health + creature->PendingValue(), 8.0f - c.lost);
    }
}

// The blast is updated directly, so nothing else in the world moves on. Its raw pointer stays
// usable to the end because going off only marks it as removed and leaves it in the object list.
TEST_F(ExplosionTest, TheCastLightsTheFuseAndHalfASecondLaterItGoesOff) {
    Map({"..........", "..........", "....s.....", "##########"});
    ASSERT_TRUE(MExplosion::Cast({4, 1}, Type("blast")));
    ASSERT_EQ(world->objects.size(), 1u);
    auto* blast = dynamic_cast<MExplosion*>(world->objects.back().Get());
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->lifetime, 0.5f);
    EXPECT_EQ(blast->drawLayer, 94);
    // The smoke for 2 s on layer 93, at once; nothing else yet.
    const std::vector<EffectSlot>& slots = Effecter::Instance()->slots;
    // Stops the test before the first slot is read, and shows that the cast starts no second
    // effect.
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_TRUE(slots[0].active);
    EXPECT_EQ(slots[0].layer, 93);
    EXPECT_EQ(slots[0].stopTime, 2.0f);
    EXPECT_EQ(slots[0].position, blast->position);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(game->cameraOffsetAnimation.animations.Size(), 0);

    blast->Update(0.4f);
    EXPECT_FALSE(blast->removed);
    EXPECT_TRUE(HasBlocks(4, 2));
    // Together with the 0.4 s before, this makes up the half second, so the blast must go off on
    // reaching the limit and not one update later.
    blast->Update(0.1f);
    EXPECT_TRUE(blast->removed);
    EXPECT_FALSE(HasBlocks(4, 2));
    EXPECT_EQ(Played(),
              (std::vector<std::pair<std::string, vec2<float>>>{{"spell_explosion", world->CellCenter({4, 1})}}));
    ASSERT_EQ(game->cameraOffsetAnimation.animations.Size(), 1);
    auto* shake = dynamic_cast<AniShake*>(game->cameraOffsetAnimation.animations[0].Get());
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->frequency, 15.0f);
    EXPECT_EQ(shake->amplitude, 25.0f);
    // It goes off once.
    blast->Update(0.1f);
    EXPECT_EQ(Played().size(), 1u);
}

// A refused cast must leave no trace: no object, no message, no mana spent and nothing added to
// the count. A cast without an item type is refused as well.
TEST_F(ExplosionTest, ACastOnAnUnrevealedCellDoesNothingAndSaysNothing) {
    Map({"..........", "....uuu...", "....uuu...", "##########"});
    const size_t castsBefore = static_cast<size_t>(MExplosion::castCount);
    game->CastSpell({5, 1}, Resource("explosion_scroll"));
    EXPECT_TRUE(world->objects.empty());
    EXPECT_TRUE(Helper::Instance()->items.empty());
    EXPECT_EQ(game->mana, 100.0f);
    EXPECT_EQ(static_cast<size_t>(MExplosion::castCount), castsBefore);
    EXPECT_FALSE(MExplosion::Cast({2, 1}, nullptr));

    // Beside it, through the game and its scroll: cast and paid for.
    game->CastSpell({2, 1}, Resource("explosion_scroll"));
    ASSERT_EQ(world->objects.size(), 1u);
    EXPECT_NE(dynamic_cast<MExplosion*>(world->objects.back().Get()), nullptr);
    EXPECT_EQ(game->mana, 75.0f);
    // Six steps of 0.1 s run past the fuse of half a second.
    for (int i = 0; i < 6; ++i) world->objects.back()->Update(0.1f);
    // The unrevealed cell two columns from the centre is dug all the same, so the reveal check
    // concerns only the cell aimed at. The one three columns away is out of reach.
    EXPECT_FALSE(HasBlocks(4, 1));
    EXPECT_TRUE(HasBlocks(5, 1));
}

// From 7 the four casts bring the count to 8, 9, 10 and 11, so the flag must appear with the third
// and still be set after the fourth.
TEST_F(ExplosionTest, TheTenthCastOfTheProgramRunUnlocksTheAchievementAcrossGames) {
    Map({"..........", "..........", "##########"});
    // Other tests of this run cast too; the count is the program's.
    MExplosion::castCount = 7;
    const bool unlockedAfter[] = {false, false, true, true};
    for (bool unlocked : unlockedAfter) {
        // Every cast in a game of its own.
        Game::ClearInstance();
        game = StartPlaying();
        game->maxMana = game->mana = 100.0f;
        // Leaves only the object of this round's cast to be counted below.
        world->objects.clear();
        game->CastSpell({4, 1}, Resource("explosion_scroll"));
        EXPECT_EQ(world->objects.size(), 1u);
        EXPECT_EQ(OnlineAchievements::unlocked[35], unlocked ? 1u : 0u) << "cast " << MExplosion::castCount;
    }
    EXPECT_EQ(MExplosion::castCount, 11);
}

// The quick lookup by cell has to agree with the plain walk in its answers and in the order of its
// results. The loops go one cell beyond the map on each side, so positions outside the grid are
// asked for too.
TEST_F(ExplosionTest, ObjectsFoundByCellAreThoseTheWalkOverTheListFinds) {
    Map({"............", "............", "............", "............", "............", "############"});
    // Shields of reach 0 and 1, wide and stacked objects, one removed.
    Put("lantern", {2, 1});
    Put("pillar", {6, 1});
    Put("pillar", {6, 3});
    Put("crate", {6, 3});
    Put("statue", {9, 4});
    // Shares its cell with the statue, so a lookup that treats removed objects differently from
    // the walk would return another list here.
    Put("crate", {9, 4})->removed = 1;
    Put("lantern", {11, 0});
    // Found once for the whole scan and handed to each lookup. The pillar's "nodig_under" of 2
    // gives a reach of 1, the lantern's 1 gives 0.
    const int reach = MExplosion::ShieldReach(*world);
    EXPECT_EQ(reach, 1);
    int shielded = 0;
    for (int y = -1; y <= world->height; ++y)
        for (int x = -1; x <= world->width; ++x) {
            const vec2<int> cell(x, y);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const bool byCell = MExplosion::IsShielded(*world, cell, reach);
            EXPECT_EQ(byCell, MExplosion::IsShieldedLinear(*world, cell));
            shielded += byCell;
            std::vector<Ref<ItemEntity>> found, walked;
            MExplosion::CollectStanding(*world, cell, found);
            MExplosion::CollectStandingLinear(*world, cell, walked);
            // Must stop the test on a difference, since the loop below indexes both lists by the
            // size of the first.
            ASSERT_EQ(found.size(), walked.size());
            for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].Get(), walked[i].Get());
        }
    // One cell under each lantern and three under each pillar, 8 in all. Without this sum, two
    // lookups that both found nothing would pass.
    EXPECT_EQ(shielded, 1 + 3 + 3 + 1);
}

}  // namespace
