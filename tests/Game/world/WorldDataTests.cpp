// The World's type tables of the game data: stock changes, dropped
// resources, which resources and recipes a level has, the recipe reset of a
// new game, and the stock and recipe records of the World's save section.
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"
#include "LobbyFixtures.h"
#include "net/OnlineAchievements.h"
#include "AchievementsKit.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/water/Water.h"

#include <map>
#include <set>

namespace {

using savetest::Bytes;

// Fixture for the type tables of a World: a test loads small XML tables, changes the world and
// reads the tables back. Resource(name) gives an index into world->resources, and expected values
// below often rest on that index, so the order of the entries in a LoadTables string matters.
class WorldDataTest : public datatest::DataTest {
protected:
    // Returns a reference into the live table, so a test can preset or read a raw field without
    // going through ChangeResourceAmount and its limits.
    ResourceType& Named(const char* name) { return world->resources[static_cast<size_t>(Resource(name))]; }
};

// The steps share one world and are not reset between rows, so each stock builds on the row
// before: wood goes 0, 40, then 120 cut to 100, then back to 0. Reordering rows changes the
// expected numbers.
TEST_F(WorldDataTest, StockChangesStayWithinTheirLimits) {
    LoadTables(
        "<resource name='wood'/><resource name='dirt' properties='dirt'/>"
        "<resource name='crystal' properties='infinity_count'/><resource name='gift' properties='add_res=wood'/>"
        "<resource name='loop' properties='add_res=loop'/><resource name='gone'/>"
        "<resource name='ping' properties='add_res=pong'/><resource name='pong' properties='add_res=ping'/>");
    GameSettings::Instance()->maxResourcesCount = 100;
    // Refuses even a positive delta: the row for "gone" asks for 5 and expects false with a stock
    // of 0.
    Named("gone").available = false;
    const struct {
        const char* resource;
        int delta;
        bool result;
        int stock;
    } steps[] = {
        {"wood", 0, false, 0},     {"wood", -1, false, 0},   {"wood", 40, true, 40},
        {"wood", 80, true, 100},   {"wood", -100, true, 0},  {"gone", 5, false, 0},
        {"crystal", 5, true, 999}, {"crystal", -3, true, 999}, {"crystal", -1000, false, 999},
        {"loop", 2, true, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.resource) + " " + std::to_string(s.delta));
        EXPECT_EQ(world->ChangeResourceAmount(Resource(s.resource), s.delta, true), s.result);
        EXPECT_EQ(world->GetResourceAmount(Resource(s.resource)), s.stock);
    }
    // GetResourceAmount reports 999 for an infinite resource while the field keeps what was really
    // added. The +5 raised it to 5; the -3 reported success without lowering it, and the -1000 was
    // refused for exceeding 999.
    EXPECT_EQ(Named("crystal").stock, 5);
    // A chain that comes back gives each unit once.
    EXPECT_TRUE(world->ChangeResourceAmount(Resource("ping"), 2, true));
    // Ping gives pong one unit, and pong would give ping one back. That return is dropped, so ping
    // holds the 2 asked for and not 3. "loop" above, which names itself, likewise ends at 2.
    EXPECT_EQ(Named("ping").stock, 2);
    EXPECT_EQ(Named("pong").stock, 1);
    // 77 lies past the eight resources loaded, and the change is refused.
    EXPECT_FALSE(world->ChangeResourceAmount(77, 1, true));

    // "add_res" gives a unit of the named resource first, whatever the delta.
    EXPECT_TRUE(world->ChangeResourceAmount(Resource("gift"), 3, false));
    // The steps left wood at 0, so this 1 is the unit given by "gift", although the delta was 3.
    EXPECT_EQ(Named("wood").stock, 1);
    EXPECT_FALSE(Named("wood").neverGained);
    // With false as the last argument the change succeeds but leaves the resource marked as never
    // gained.
    EXPECT_TRUE(Named("gift").neverGained);
    EXPECT_TRUE(world->resourcesChanged);

    // A biome level caps dirt at 50 and the rest at 200.
    LevelConfig::Instance()->isBiome = true;
    // 30 + 40 would be 70 and is cut to 50. Wood below goes from 1 to 501 and is cut to 200, above
    // the maxResourcesCount of 100 set earlier: on a biome level the caps replace that setting
    // rather than add to it.
    Named("dirt").SetStockCount(30);
    EXPECT_TRUE(world->ChangeResourceAmount(Resource("dirt"), 40, true));
    EXPECT_EQ(Named("dirt").stock, 50);
    EXPECT_TRUE(world->ChangeResourceAmount(Resource("wood"), 500, true));
    EXPECT_EQ(Named("wood").stock, 200);
}

TEST_F(WorldDataTest, DroppedResourcesGetSizeAndARandomStartVelocity) {
    PutFile("data/world.xml", "<w><param name='resourcesize' value='30'/></w>");
    // Has to exist before the spawns, as their extent of 30 comes from its resourcesize value.
    new Config("data/world.xml");
    LoadTables("<resource name='wood'/>");
    std::vector<DynamicEntity*> out;
    world->SpawnResource(out, 0, 3, 100.0f, 50.0f, 4);
    world->SpawnResourceItems(out, 0, 7, 1, 10.0f, 20.0f, 0);
    // Index 5 is outside the one-entry table, so nothing is spawned. The calls append to out,
    // which makes 3 + 1 + 0 = 4 objects.
    world->SpawnResource(out, 5, 2, 0.0f, 0.0f, 0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(world->dynamicObjects.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i]->position, vec2<float>(100.0f, 50.0f));
        EXPECT_EQ(out[i]->extent, vec2<float>(30.0f, 30.0f));
        EXPECT_EQ(out[i]->recipeIndex, -1);
        EXPECT_EQ(out[i]->owner, 4);
        EXPECT_GE(out[i]->velocity.x, -80.0f);
        EXPECT_LE(out[i]->velocity.x, 80.0f);
    }
    // Two objects of the same call differ, so the velocity is drawn for each object and not once
    // for the batch.
    EXPECT_NE(out[0]->velocity.x, out[1]->velocity.x);
    EXPECT_EQ(out[3]->recipeIndex, 7);
    // An object that carries a recipe index measures 40 * 0.6 = 24 and does not take the 30 from
    // the config.
    EXPECT_FLOAT_EQ(out[3]->extent.x, 40.0f * 0.6f);
}

// Walks one set of tables through changes of tech mode, planet and game mode, refreshing after
// each. Availability of resources is worked out anew and can come back, while a recipe once
// disallowed stays so.
TEST_F(WorldDataTest, ALevelKeepsTheResourcesOfItsPlanetAndTheRecipesThatCanBeMade) {
    LoadTables(
        "<resource name='wood'/><resource name='sand'/><resource name='glass'/><resource name='soul' "
        "properties='revival'/><resource name='iron'/><resource name='copper'/>",
        "<recipe name='glass' produce='glass' ingredients='wood-1,sand-2'/>"
        "<recipe name='wood' produce='wood' ingredients='sand-1'/>"
        "<recipe name='alloy' produce='iron' ingredients='copper-1,sand-3' random='wood|copper-1'/>"
        "<recipe name='sandpile' produce='sand'/>");
    // Planets are stored as name hashes and compared with the world's parallaxName, which the test
    // switches further down.
    const uint32_t usual = HashStringBase<32>("usual_medium").hash;
    const uint32_t desert = HashStringBase<32>("desert").hash;
    for (ResourceType& r : world->resources) r.planets = {usual};
    // Sand alone moves to the desert, which makes it the missing piece for the recipes: "glass"
    // and "wood" need it as an ingredient and "sandpile" produces it.
    Named("sand").planets = {desert};
    world->RefreshResourceAvailability();
    EXPECT_TRUE(Named("wood").available);
    EXPECT_FALSE(Named("sand").available);
    EXPECT_TRUE(Named("soul").available);
    EXPECT_FALSE(RecipeNamed("glass").allowed);
    EXPECT_FALSE(RecipeNamed("wood").allowed);
    EXPECT_FALSE(RecipeNamed("sandpile").allowed);
    // Random groups stand in for the missing ingredient: drawn anew.
    EXPECT_TRUE(RecipeNamed("alloy").allowed);
    // The recipe listed two ingredients, copper and sand. Its single random group "wood|copper-1"
    // yields one pair, which replaces both.
    EXPECT_EQ(RecipeNamed("alloy").ingredients.size(), 1u);

    SetTechMode(TechSandbox);
    world->RefreshResourceAvailability();
    // Soul was available a moment ago on the same planet. The "revival" property is what takes it
    // out in a sandbox.
    EXPECT_FALSE(Named("soul").available);
    world->parallaxName = HashStringBase<32>("desert");
    world->RefreshResourceAvailability();
    EXPECT_TRUE(Named("sand").available);
    // Recipes are only ever taken out here.
    EXPECT_FALSE(RecipeNamed("sandpile").allowed);
    // With game mode 0 the planet no longer filters: sand stays available although the level is
    // back on usual_medium.
    world->gameMode = 0;
    world->parallaxName = HashStringBase<32>("usual_medium");
    world->RefreshResourceAvailability();
    EXPECT_TRUE(Named("sand").available);
}

TEST_F(WorldDataTest, ANewGameResetsEveryRecipeToItsStateAsRead) {
    LoadTables("<resource name='a'/><resource name='b'/>",
               "<recipe name='a' produce='a'/><recipe name='b' produce='b' allow='false'/>");
    for (Recipe& r : world->recipes) {
        r.enabled = r.reservedFlag = r.requireMet = r.treeStart = r.crafted = r.visible = true;
        // Flips each recipe away from its read value. "a" starts allowed and "b" does not, so the
        // reset is seen to work in both directions and cannot pass by setting one constant.
        r.allowed = !r.allowedAsRead;
        r.reservedCount = r.eventCount = r.rodadCount = 4;
    }
    world->ResetRecipeStates();
    for (const Recipe& r : world->recipes) {
        EXPECT_FALSE(r.enabled || r.reservedFlag || r.requireMet || r.treeStart || r.crafted || r.visible);
        EXPECT_EQ(r.reservedCount + r.eventCount + r.rodadCount, 0);
        EXPECT_EQ(r.allowed, r.allowedAsRead);
    }
}

// ---- Save records --------------------------------------------------------

class WorldRecordsTest : public WorldDataTest {
protected:
    // The order gives the indices wood 0, gem 1, coal 2, fireball 3 and iron 4; the old-format
    // records below refer to coal as 2. The recipe is declared "Coal" but looked up as "coal", as
    // names match without regard to case.
    WorldRecordsTest() {
        LoadTables(
            "<resource name='wood'/><resource name='gem' properties='infinity_count'/>"
            "<resource name='coal'/><resource name='fireball' properties='magic'/><resource name='iron'/>",
            "<recipe name='Coal' produce='coal'/><recipe name='spell' produce='fireball'/>"
            "<recipe name='mix' produce='iron' random='wood|coal-2'/>");
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // SaveVersion is a global that outlives the fixture. Tests here lower it, and without this the
    // next test would read and write in an old format.
    ~WorldRecordsTest() override { SaveVersion = SAVE_FORMAT_VERSION; }
};

// Saves a changed world, wipes it, loads it and saves again. Comparing the two byte strings covers
// fields that have no check of their own, such as the resource and cell of each drawn ingredient.
TEST_F(WorldRecordsTest, RecordsReadBackByteForByte) {
    Named("wood").SetStockCount(12);
    Named("wood").neverGained = false;
    Named("gem").SetStockCount(5);
    Recipe& mix = RecipeNamed("mix");
    mix.ShuffleIngredients();
    mix.enabled = mix.crafted = mix.visible = true;
    mix.eventCount = 3;
    mix.rodadCount = 2;
    RecipeNamed("spell").enabled = true;
    RecipeNamed("coal").visible = true;
    const std::string resources = Written([&](engFile& f) { world->SaveResourceStates(f); });
    const std::string recipes = Written([&](engFile& f) { world->SaveRecipeStates(f); });
    // A count of 4 bytes comes first, then records of 10: hash 4, stock 4 and two flag bytes. The
    // gem's stock is therefore at 4 + 10 + 4 = 18, past the count, the wood record and the gem's
    // own hash.
    EXPECT_EQ(resources.substr(0, 4 + 10), Bytes().I32(5).U32(HashStringBase<32>("wood").hash).I32(12).U8(0).U8(1).data);
    // An infinite stock is saved as it reads.
    EXPECT_EQ(savetest::I32At(resources, 4 + 10 + 4), 999);

    // A copy, since mix refers to the live recipe whose list is cleared three lines on.
    const std::vector<RecipeIngredient> drawn = mix.ingredients;
    for (ResourceType& r : world->resources) r.SetStockCount(0);
    world->ResetRecipeStates();
    mix.ingredients.clear();
    ASSERT_TRUE(world->LoadResourceStates(*Reading(resources)));
    ASSERT_TRUE(world->LoadRecipeStates(*Reading(recipes)));
    // The gem had 5, but 999 was written and so 999 becomes its real stock. The original 5 does
    // not survive a save.
    EXPECT_EQ(Named("gem").stock, 999);
    EXPECT_EQ(mix.ingredients.size(), drawn.size());
    EXPECT_EQ(Written([&](engFile& f) { world->SaveResourceStates(f); }), resources);
    EXPECT_EQ(Written([&](engFile& f) { world->SaveRecipeStates(f); }), recipes);
    // Restoring an enabled spell recipe hands out no second spell.
    EXPECT_EQ(Named("fireball").stock, 0);
}

// The second record names a resource that is not in the tables. It is read past and the load still
// succeeds.
TEST_F(WorldRecordsTest, AStockedResourceEnablesARecipeWithoutIngredients) {
    const Bytes b = Bytes().I32(2).U32(HashStringBase<32>("coal").hash).I32(3).U8(1).U8(1)
                        .U32(HashStringBase<32>("ghost").hash).I32(9).U8(1).U8(1);
    ASSERT_TRUE(world->LoadResourceStates(*Reading(b.data)));
    EXPECT_EQ(Named("coal").stock, 3);
    EXPECT_TRUE(RecipeNamed("coal").enabled);
    // Both flag bytes in the record are 1, yet coal ends up not marked as never gained, since it
    // loads with a stock.
    EXPECT_FALSE(Named("coal").neverGained);
}

TEST_F(WorldRecordsTest, VersionGatesOfTheRecords) {
    // Before 100 a resource record has no unseen mark, and it reads 0.
    SaveVersion = 99;
    // Each record is 9 bytes here instead of 10. Iron's stock of 2 shows that the reader stayed
    // aligned: taking a tenth byte for wood would have shifted everything after it.
    const Bytes old = Bytes().I32(2).U32(HashStringBase<32>("wood").hash).I32(4).U8(1)
                          .U32(HashStringBase<32>("iron").hash).I32(2).U8(0);
    ASSERT_TRUE(world->LoadResourceStates(*Reading(old.data)));
    EXPECT_EQ(Named("iron").stock, 2);
    EXPECT_FALSE(Named("wood").unseen);

    // Rows come in pairs on either side of a gate: 121 adds treeStart, 125 crafted, 133 visible,
    // 151 rodadCount, and 263 changes how an ingredient is named. A field the version lacks must
    // read false or 0. At 124, for example, treeStart is the one late field present.
    const struct {
        int version;
        bool treeStart, crafted, visible;
        int rodadCount;
        int ingredient;
    } cases[] = {{273, true, true, true, 6, 0}, {263, true, true, true, 6, 0}, {262, true, true, true, 6, 2},
                 {151, true, true, true, 6, 2}, {150, true, true, true, 0, 2}, {133, true, true, true, 0, 2},
                 {132, true, true, false, 0, 2}, {125, true, true, false, 0, 2}, {124, true, false, false, 0, 2},
                 {121, true, false, false, 0, 2}, {120, false, false, false, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Versions run from new to old, so values set by a newer row would otherwise linger and
        // hide a field that the older record does not contain.
        world->ResetRecipeStates();
        SaveVersion = c.version;
        Bytes b;
        b.I32(1).Str("MIX").U8(1).I32(0).U8(0).I32(5).U8(1).U8(1);
        if (c.version >= 121) b.U8(1);
        if (c.version >= 125) b.U8(1);
        if (c.version >= 133) b.U8(1);
        if (c.version >= 151) b.I32(6);
        // One pair: the resource as a name hash from 263, an index before.
        const uint32_t resource = c.version >= 263 ? HashStringBase<32>("wood").hash : 2;
        // The leading byte says that a list of pairs follows; when it is 0 the record ends there,
        // without a count. Then come the count, the resource and the cell 4.
        b.U8(1).I32(1).U32(resource).I32(4);
        ASSERT_TRUE(world->LoadRecipeStates(*Reading(b.data)));
        const Recipe& mix = RecipeNamed("mix");
        EXPECT_TRUE(mix.enabled);
        EXPECT_EQ(mix.eventCount, 5);
        EXPECT_TRUE(mix.requireMet);
        EXPECT_EQ(mix.treeStart, c.treeStart);
        EXPECT_EQ(mix.crafted, c.crafted);
        EXPECT_EQ(mix.visible, c.visible);
        EXPECT_EQ(mix.rodadCount, c.rodadCount);
        ASSERT_EQ(mix.ingredients.size(), 1u);
        EXPECT_EQ(mix.ingredients[0].resource, c.ingredient);
        EXPECT_EQ(mix.ingredients[0].cell, 4);
    }
}

TEST_F(WorldRecordsTest, DrawnIngredientsKeepAtMostNineCellsOfTheGrid) {
    Bytes b;
    b.I32(2).Str("mix").U8(0).I32(0).U8(0).I32(0).U8(0).U8(0).U8(0).U8(0).U8(0).I32(0).U8(1).I32(14);
    // Cells 0, 10 and -1 fall outside 1 to 9 and are dropped, the next nine are kept in order, and
    // the closing 1 and 2 find the list full. All 14 pairs still have to be read, or the "ghost"
    // record would start at the wrong byte.
    for (int cell : {0, 10, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2}) b.U32(HashStringBase<32>("coal").hash).I32(cell);
    // A recipe no longer known: its values and pairs are read and dropped.
    b.Str("ghost").U8(1).I32(0).U8(0).I32(0).U8(1).U8(0).U8(0).U8(0).U8(0).I32(0).U8(1).I32(1).U32(7).I32(1);
    ASSERT_TRUE(world->LoadRecipeStates(*Reading(b.data)));
    const Recipe& mix = RecipeNamed("mix");
    ASSERT_EQ(mix.ingredients.size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(mix.ingredients[i].cell, static_cast<int>(i) + 1);
    EXPECT_EQ(mix.ingredients[0].resource, Resource("coal"));
}

TEST_F(WorldRecordsTest, ATreeLevelRestoresCoalAsSavedAndASandboxShowsItsRecipes) {
    // A reload flipped coal's researched flag from 0 to 1 in tree levels.
    SetTechMode(TechTree);
    for (const uint8_t researched : {0, 1}) {
        const Bytes coal =
            Bytes().I32(1).Str("coal").U8(0).I32(0).U8(0).I32(0).U8(0).U8(0).U8(0).U8(0).U8(researched).I32(0).U8(0);
        world->ResetRecipeStates();
        // Sets the opposite of the saved value first, so a load that left the flag alone would
        // fail the check. The second load below is prepared in the same way.
        RecipeNamed("coal").visible = researched == 0;
        ASSERT_TRUE(world->LoadRecipeStates(*Reading(coal.data)));
        EXPECT_EQ(RecipeNamed("coal").visible, researched != 0);
        // Spell has no record here, and a tree level leaves it hidden; the sandbox load at the end
        // of the test shows it.
        EXPECT_FALSE(RecipeNamed("spell").visible);
        // A saved allow of 0 keeps the recipe's own.
        EXPECT_TRUE(RecipeNamed("coal").allowed);
        const std::string saved = Written([&](engFile& f) { world->SaveRecipeStates(f); });
        RecipeNamed("coal").visible = researched == 0;
        ASSERT_TRUE(world->LoadRecipeStates(*Reading(saved)));
        EXPECT_EQ(Written([&](engFile& f) { world->SaveRecipeStates(f); }), saved);
    }

    world->ResetRecipeStates();
    SetTechMode(TechSandbox);
    // Zero records are loaded, so what becomes visible comes from the sandbox rule alone. It shows
    // allowed recipes and skips this one.
    RecipeNamed("mix").allowed = false;
    const Bytes none = Bytes().I32(0);
    ASSERT_TRUE(world->LoadRecipeStates(*Reading(none.data)));
    EXPECT_TRUE(RecipeNamed("spell").visible);
    EXPECT_FALSE(RecipeNamed("mix").visible);
}

TEST_F(WorldRecordsTest, CountsTheFileCannotHoldAreRefused) {
    // In order: a negative count, three records promised with bytes for one, a huge recipe count,
    // and a huge pair count. A pair takes 8 bytes and 0x20000000 * 8 is 2^32, which wraps to 0 in
    // 32 bits, so a size check done in that width would let the last one through.
    const struct {
        Bytes bytes;
        bool resources;
    } cases[] = {
        {Bytes().I32(-1), true},
        {Bytes().I32(3).U32(1).I32(1).U8(0).U8(0), true},
        {Bytes().I32(0x7FFFFFFF), false},
        {Bytes().I32(1).Str("mix").U8(0).I32(0).U8(0).I32(0).U8(0).U8(0).U8(0).U8(0).U8(0).I32(0).U8(1).I32(0x20000000),
         false},
    };
    for (const auto& c : cases) {
        if (c.resources) {
            EXPECT_FALSE(world->LoadResourceStates(*Reading(c.bytes.data)));
        } else {
            EXPECT_FALSE(world->LoadRecipeStates(*Reading(c.bytes.data)));
        }
    }
    // One logged problem for each refused count. The short record below is loaded after this check
    // and is not part of the number.
    EXPECT_EQ(log->Problems().size(), 4u);
    // A record cut short.
    const Bytes cut = Bytes().I32(1).U32(1).I32(1).U8(0);
    // The count of 1 is plausible, but the record has 9 of its 10 bytes: the last flag is missing.
    EXPECT_FALSE(world->LoadResourceStates(*Reading(cut.data)));
}

}  // namespace

namespace {

// Unlocked achievements are static state outside the world, so they are cleared when the test ends
// and do not reach the next one.
class StockTest : public WorldDataTest {
protected:
    ~StockTest() override { OnlineAchievements::ClearState(); }
};

TEST_F(StockTest, AchievementsByTheNewAmount) {
    LoadTables("<resource name='wood'/><resource name='bone'/><resource name='brains'/><resource name='gold'/>");
    // Raised so that amounts such as 999 and 1500 are stored whole and not cut at the stock limit.
    GameSettings::Instance()->maxResourcesCount = 5000;
    const struct {
        const char* resource;
        int amount;
        std::set<int> unlocked;
    } cases[] = {
        {"wood", 998, {}},   {"wood", 999, {1}},   {"bone", 99, {}},  {"bone", 100, {2}},
        {"brains", 100, {5}}, {"gold", 199, {}},   {"gold", 200, {17}}, {"wood", 1500, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.resource) + " " + std::to_string(c.amount));
        OnlineAchievements::ClearState();
        // Writes the field directly, so each amount added is also the resulting stock. The pairs
        // 998/999, 99/100 and 199/200 then sit just below and on a threshold.
        for (ResourceType& r : world->resources) r.stock = 0;
        EXPECT_TRUE(world->ChangeResourceAmount(Resource(c.resource), c.amount, true));
        EXPECT_EQ(testsupport::UnlockedAchievements(), c.unlocked);
    }
}

TEST_F(StockTest, MatchCountersOnBiomeLevels) {
    LoadTables("<resource name='ore' application='minning'/><resource name='coin' properties='money'/>"
               "<resource name='wood'/>");
    LevelConfig::Instance()->isBiome = true;
    world->ChangeResourceAmount(Resource("ore"), 3, true);
    EXPECT_TRUE(MatchResourceCounter.empty());
    MatchStatsActive = 1;
    world->ChangeResourceAmount(Resource("ore"), 3, true);
    world->ChangeResourceAmount(Resource("coin"), 2, true);
    world->ChangeResourceAmount(Resource("wood"), 2, true);
    // Ore counts 3 and not 6, because the first change came before MatchStatsActive was set. Wood
    // has neither the application nor the money property and gets no entry.
    EXPECT_EQ(MatchResourceCounter, (std::map<int, int>{{Resource("ore"), 3}, {Resource("coin"), 2}}));
    // The counters are globals, so they are reset here before another test can see them.
    ResetMatchStats();
}

class DropTest : public WorldDataTest {
protected:
    // A drop is written as name-count-chance. Leaving out the count means one object, and leaving
    // out the chance means it drops for certain. The grid and the Water instance are needed
    // because a water drop may fill a cell instead of making an object.
    DropTest() {
        LoadTables("<resource name='wood'/><resource name='stone'/><resource name='jug'/>"
                   "<resource name='water' properties='water' container='jug'/>");
        LoadBlocks("<block name='always' resource='wood-2-100'/>"
                   "<block name='never' resource='wood-1-0'/>"
                   "<block name='both' resource='wood,stone-3'/>"
                   "<block name='pick' resource='wood-1-0,stone-1-0' properties='extract_random'/>"
                   "<block name='onepick' resource='wood-1-0,stone-2-10' properties='extract_random'/>"
                   "<block name='spring' resource='water'/>"
                   "<block name='tree' resource='wood' properties='tree'/>");
        world->InitGrid(10, 10);
        new Water();
    }
    int Type(const char* name) const { return world->FindBlockTypeIndex(HashStringBase<32>(name)); }
    // The 99 put in beforehand has to vanish, which shows that DropsAt clears the list it is
    // given. The point (60, 100) is the centre of cell (1, 2) with cells of 40: 1 * 40 + 20 and 2
    // * 40 + 20.
    std::vector<int> Drops(const char* type) {
        std::vector<int> out{99};
        world->DropsAt(out, Type(type), 60, 100);
        return out;
    }
};

TEST_F(DropTest, RollsAndRecords) {
    const int wood = Resource("wood");
    const int stone = Resource("stone");
    // The list names each resource once, whatever its count, while the objects are counted singly:
    // two woods here give one entry and two objects.
    EXPECT_EQ(Drops("always"), std::vector<int>{wood});
    EXPECT_EQ(world->dynamicObjects.size(), 2u);
    EXPECT_EQ(world->dynamicObjects[0]->position, vec2<float>(60.0f, 100.0f));
    EXPECT_FALSE(world->dynamicObjects[0]->treeDrop);
    EXPECT_EQ(Drops("both"), (std::vector<int>{wood, stone}));
    // Two objects from before, plus one wood and three stones.
    EXPECT_EQ(world->dynamicObjects.size(), 6u);
    // Chance 0 drops only on a draw of exactly 0.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(Drops("never").empty());
    // A random pick whose chances are all 0 drops nothing.
    EXPECT_TRUE(Drops("pick").empty());
    // With extract_random the chances are weights against each other. Stone's 10 against wood's 0
    // wins on a single call, where a plain chance of 10 would often drop nothing.
    EXPECT_EQ(Drops("onepick"), std::vector<int>{stone});
    // Empties the list so that index 0 below is the tree's own drop.
    world->dynamicObjects.clear();
    EXPECT_EQ(Drops("tree"), std::vector<int>{wood});
    EXPECT_TRUE(world->dynamicObjects[0]->treeDrop);
    EXPECT_TRUE(Drops("nothing").empty());
}

TEST_F(DropTest, WaterWithoutItsContainerFillsTheCell) {
    world->dynamicObjects.clear();
    EXPECT_TRUE(Drops("spring").empty());
    EXPECT_TRUE(world->dynamicObjects.empty());
    // The drop point (60, 100) lies in cell (1, 2), which takes one level of water in place of an
    // object.
    EXPECT_EQ(Water::Instance()->PrismLevelAt(vec2<int>(1, 2)), 1);
    EXPECT_FALSE(Water::Instance()->active.empty());
    world->ChangeResourceAmount(Resource("jug"), 1, true);
    EXPECT_EQ(Drops("spring"), std::vector<int>{Resource("water")});
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
}

TEST_F(DropTest, BlockDropsAtTheCellCentreWithThePlainParent) {
    LoadBlocks("<block name='ore' resource='stone'><childs><block name='vein' resource='wood'/></childs></block>");
    const BlockType* ore = world->GetBlockType(Type("ore"));
    ASSERT_TRUE(ore && ore->children.size() == 1);
    const int vein = ore->children[0]->index;
    std::vector<int> out;
    // The last argument adds the drops of the parent block after the child's own: the vein's wood,
    // then the ore's stone. With false below, wood alone is left.
    world->DropsOfBlock(out, 1, 2, vein, true);
    EXPECT_EQ(out, (std::vector<int>{Resource("wood"), Resource("stone")}));
    EXPECT_EQ(world->dynamicObjects.back()->position, vec2<float>(60.0f, 100.0f));
    world->DropsOfBlock(out, 1, 2, vein, false);
    EXPECT_EQ(out, std::vector<int>{Resource("wood")});
    world->SetBackBlock(3, 3, Type("ore"));
    world->DropsOfBlockAt(out, 3, 3);
    EXPECT_EQ(out, std::vector<int>{Resource("stone")});
    // No block has the index 77, and the call returns without touching the list, which still holds
    // the stone of the call before.
    world->DropsOfBlock(out, 1, 2, 77, true);
    EXPECT_EQ(out, std::vector<int>{Resource("stone")});
}

TEST_F(DropTest, DroppedObjectsHaveIdsAndGoToThePeer) {
    std::vector<DynamicEntity*> out;
    world->SpawnResource(out, Resource("wood"), 2, 0.0f, 0.0f, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0]->id, out[1]->id);
    EXPECT_EQ(world->FindDynamicObjectById(out[1]->id), std::make_pair(out[1], 1));
    // Read before the erase, so that nothing goes through out[0] once the object has left the
    // world's list.
    const uint32_t gone = out[0]->id;
    world->dynamicObjects.erase(world->dynamicObjects.begin());
    EXPECT_EQ(world->FindDynamicObjectById(gone), std::make_pair(static_cast<DynamicEntity*>(nullptr), -1));
    EXPECT_TRUE(world->netCreations.empty());  // not a network game

    // From here on it is a network game with local player 1. A spawned object is queued for the
    // peer and owned by that player only while NetSendEnabled is set; otherwise the queue stays
    // empty and netOwner is 0.
    Game* game = new Game();
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(false, 1);
    game->localPlayer = 1;
    CurrentWorld = world.Get();
    NetSendEnabled = false;  // a drop the peer told of
    world->SpawnResource(out, Resource("wood"), 1, 0.0f, 0.0f, 0);
    EXPECT_TRUE(world->netCreations.empty());
    EXPECT_EQ(out.back()->netOwner, 0);
    NetSendEnabled = true;
    world->SpawnResource(out, Resource("wood"), 1, 0.0f, 0.0f, 0);
    ASSERT_EQ(world->netCreations.size(), 1u);
    EXPECT_EQ(world->netCreations[0].Get(), out.back());
    EXPECT_EQ(out.back()->netOwner, 1);
    // Game and lobby are shared instances, so both are removed to leave later tests outside a
    // network game.
    Game::ClearInstance();
    LobbyInstance::ClearInstance();
}

TEST_F(DropTest, CarriersTakeOneObjectAndItsContainer) {
    std::vector<DynamicEntity*> spawned;
    world->SpawnResourceAtCell(spawned, 2, 2, Resource("wood"));
    world->SpawnResourceAtCell(spawned, 2, 2, Resource("water"));
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[0]->position, vec2<float>(100.0f, 100.0f));
    // Marks the wood as already carried, which rules it out and leaves the water as the one
    // candidate in the cell.
    spawned[0]->carried = true;
    std::vector<int> taken, containers;
    // The water's jug is out of stock: nothing qualifies.
    world->CollectDroppedAt(taken, containers, vec2<int>(0, 0), 2, 2);
    EXPECT_TRUE(taken.empty());
    world->ChangeResourceAmount(Resource("jug"), 2, true);
    // A value other than 0, so that takenAt below can be told from an unset field. It is put back
    // at the end because the clock is global.
    GameClock = 12.0f;
    world->CollectDroppedAt(taken, containers, vec2<int>(0, 0), 2, 2);
    EXPECT_EQ(taken, std::vector<int>{Resource("water")});
    EXPECT_EQ(containers, std::vector<int>{Resource("jug")});
    // Of the two jugs one went with the water; the container is paid from the stock when the
    // object is taken.
    EXPECT_EQ(world->GetResourceAmount(Resource("jug")), 1);
    EXPECT_FALSE(spawned[1]->fresh);
    EXPECT_EQ(spawned[1]->takenAt, 12.0f);
    EXPECT_TRUE(spawned[1]->fading);
    GameClock = 0.0f;
}

}  // namespace
