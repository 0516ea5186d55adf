// The shipped world data as the running game meets it: a saved game loaded
// again keeps what it had on every campaign planet, a game saved under the
// data's earlier names loads with the new ones, each planet's surface is its
// own, graveyards raise skeletons at night, the start kits hand out what
// their names say, the cave god's gifts exist, and loading each planet
// writes no line about a picture, sound or data name it could not find.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/Border.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "framework/core/engXml.h"
#include "monsters/SkeletonCreature.h"
#include "net/Lobby.h"
#include "net/MatchStatistics.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "world/WorldCell.h"

namespace shipped_world_content {

using gametest::PlayingGameTest;

// What a saved game must give back: per resource its stock, availability
// and seen flags; per recipe its flags and counts; the quests by name.
struct Snapshot {
    // Keyed by name, not by list index, so that comparing two snapshots also fails when an entry
    // is missing or added, and the failure message names it.
    std::map<std::string, std::vector<int>> resources;
    std::map<std::string, std::vector<int>> recipes;
    // Sets, so the order of the quests is not compared and two quests of one name would count
    // once.
    std::set<std::string> quests, activeQuests;
    // The blocks the planet puts in place of others.
    std::vector<int32_t> replacements;
};

// A test calls Load and Play first, then NewLevel, NewCustomLevel or the game's InitLevel to put a
// world in place, and reads it through W, Res and Block. NotFoundLines works apart from the world,
// on the log alone.
class ShippedWorldContent : public PlayingGameTest {
protected:
    // The tests write MatchLevelFile before InitLevel. It is emptied here, and the match type put
    // back, so that the next test does not start with a match level left over from this one.
    ~ShippedWorldContent() override {
        MatchType = MATCH_NONE;
        MatchLevelFile.clear();
    }

    // Looks the world up at each call, so after a load or a new level it gives the one the game
    // holds then. A reference kept from an earlier call is not renewed.
    World& W() const { return *game->world; }
    // Null for an unknown name. Otherwise the pointer leads into the world's own list, so look the
    // resource up again after a load or a new level instead of keeping it.
    ResourceType* Res(const char* name) const {
        const int index = ResourceNamed(name);
        return index >= 0 ? &W().resources[static_cast<size_t>(index)] : nullptr;
    }
    const BlockType* Block(const char* name) const { return W().FindBlockType(HashStringBase<32>(name)); }
    void NewLevel(int number) {
        // NewMap is not given the number, so it has to be written before the call.
        game->levelNumber = number;
        game->NewMap(false, false);
    }
    // A custom world of the planet, as the custom game dialog starts one.
    void NewCustomLevel(const std::string& planet) {
        // The object is not passed to NewMap below; the tests read it back through
        // LevelConfig::Instance(). The underground starts from the file of campaign level 4, the
        // other planets from the default one.
        LevelConfig* level = new LevelConfig(planet == "underground" ? "levels/4.xml" : "levels/default.xml");
        level->header = new GameSaveHeader();
        level->header->singleLevel = 1;
        level->header->techMode = TechSandbox;
        // Emptied so that nothing the level file named for these three is left when the templates
        // are applied. These and the names set below must be in place before ApplyTemplates runs;
        // a later change would miss it.
        level->temperatureTemplate.clear();
        level->faunaTemplate.clear();
        level->lanscapeTemplate.clear();
        level->planetType = HashStringBase<32>(planet.c_str());
        level->vegetationTemplate = planet;
        level->humidityTemplate = "normal";
        level->sizeTemplate = "small";
        level->ApplyTemplates();
        // The second argument is what differs from NewLevel: true here, where the config was built
        // by hand, false there, where just the level number is set.
        game->NewMap(false, true);
    }

    // Copies plain values out of the world, so a snapshot stays as it was while the test wrecks
    // the stocks and loads the game over them. Take one before the change and one after, then
    // compare field by field.
    Snapshot Take() const {
        Snapshot s;
        for (const ResourceType& r : W().resources)
            s.resources[r.name.text] = {r.GetStockCount(), r.available, r.neverGained, r.unseen};
        for (const Recipe& r : W().recipes)
            s.recipes[r.name.text] = {r.enabled,   r.allowed, r.crafted,    r.visible,
                                      r.requireMet, r.treeStart, r.eventCount, r.rodadCount};
        // Empty references in either quest list are passed over, not counted as a difference.
        for (const Ref<QuestInstance>& q : QuestsManager::Instance()->quests)
            if (q) s.quests.insert(q->name.text);
        for (const Ref<QuestInstance>& q : QuestsManager::Instance()->activeQuests)
            if (q) s.activeQuests.insert(q->name.text);
        // Indexed by block type, each entry holding the type that takes its place, so the
        // comparison is position by position.
        s.replacements = W().typeRemap;
        return s;
    }

    // Lines of the log since the last clear that name a file or a data name
    // the game could not find.
    std::vector<std::string> NotFoundLines() const {
        // Three fragments mark a line as a miss, and one of them is enough. The log keeps growing,
        // so a caller that wants the lines of one level alone clears log->lines before making it.
        std::vector<std::string> out;
        for (const auto& [text, level] : log->lines) {
            const std::string line = testsupport::Narrow(text);
            if (line.find("Can't load") != std::string::npos || line.find("not found") != std::string::npos ||
                line.find("NOT_FOUND") != std::string::npos)
                out.push_back(line);
        }
        return out;
    }
};

// For each of the four levels: fill the colony, take a snapshot, save, wreck the live state, load,
// take another snapshot and compare. The snapshot comes before the save, so a save that altered
// the world would show up too.
TEST_F(ShippedWorldContent, ASavedGameLoadedAgainKeepsEveryStockRecipeAndQuestOnEveryPlanet) {
    Load();
    Play();
    profileSlot = 1;
    for (int level = 1; level <= 4; ++level) {
        NewLevel(level);
        SCOPED_TRACE(LevelConfig::Instance()->planetType.text);
        // Taken inside the loop, after NewLevel, so that it refers to this level's world.
        World& w = W();
        // A played colony: stock of everything the planet has, recipes
        // enabled, crafted and counted in a pattern, a quest under way.
        int n = 0;
        // The amounts run 1 to 9 and start over: the first resource counted gets 1, the ninth 9,
        // the tenth 1 again. None is 0, so each of these changes asks for something, and
        // neighbours differ, which would show stocks swapped between them.
        for (ResourceType& r : w.resources)
            if (r.available && !r.IsInfinite()) w.ChangeResourceAmount(r.index, 1 + n++ % 9, true);
        // The periods 3, 4, 5 and 7 give neighbouring recipes different mixes of flags, so values
        // swapped between fields or recipes stand out. Recipe 12, for example, is enabled and
        // crafted, is not visible and has a count of 5.
        for (size_t i = 0; i < w.recipes.size(); ++i) {
            Recipe& r = w.recipes[i];
            if (i % 3 == 0) r.SetEnabled(true);
            r.crafted = i % 4 == 0;
            r.visible = i % 5 == 0;
            r.rodadCount = static_cast<int32_t>(i % 7);
        }
        // Started before the snapshot; the assertion below makes sure that the active quests are
        // not compared as two empty sets.
        QuestsManager::Instance()->StartNextQuest();
        const Snapshot saved = Take();
        ASSERT_FALSE(saved.activeQuests.empty());
        ASSERT_TRUE(game->SaveGameFile());

        // What the game does in between is not kept.
        for (ResourceType& r : w.resources) r.SetStockCount(0);
        // With the stocks at 0 and these two flags off, a load that left them alone could not
        // match the snapshot.
        for (Recipe& r : w.recipes) r.enabled = r.crafted = false;
        ASSERT_TRUE(game->LoadGameFile(true));
        const Snapshot loaded = Take();
        EXPECT_EQ(loaded.resources, saved.resources);
        EXPECT_EQ(loaded.recipes, saved.recipes);
        EXPECT_EQ(loaded.quests, saved.quests);
        EXPECT_EQ(loaded.activeQuests, saved.activeQuests);
        EXPECT_EQ(loaded.replacements, saved.replacements);
        // What the start kit, the tutorial and the first quests hand out or
        // ask for exists on every planet, loaded or new.
        for (const char* name : {"club", "totem", "mportal", "compas_scroll", "mexplosion", "money", "stick"}) {
            // An unknown name gives null and fails here without being read through.
            EXPECT_TRUE(Res(name) && Res(name)->available) << name;
        }
    }
}

// The old save is made by giving the live records their earlier names, saving, and putting the
// present names back. The load then has to match old names in the file with records that carry the
// new ones.
TEST_F(ShippedWorldContent, AGameSavedUnderTheEarlierNamesLoadsWithTheNewOnes) {
    Load();
    Play();
    profileSlot = 1;
    World& w = W();
    const struct {
        const char* before;
        const char* now;
        int stock;
        bool made;  // a recipe makes it
    } renamed[] = {
        {"gold_coin", "money", 123, true},
        {"portal_scroll", "mportal", 2, false},
        {"imp_scroll", "mimp", 3, true},
        {"light_scroll", "mlight", 4, true},
        {"explosion_scroll", "mexplosion", 5, true},
        {"biome_portal_scroll", "portal_biome", 6, true},
        {"healing_elixir", "healt_elexir", 7, true},
        {"roast_meat", "meat_cooked", 8, true},
        {"bread", "bun", 9, true},
        {"anvil", "smithy", 10, true},
        {"soul_stone", "soul_keep", 11, true},
    };
    // The gravestone under the home, and every renamed thing in stock and
    // its recipe enabled, then written under the names they had.
    const vec2<int> grave(w.trackedCell.x + 3, w.trackedCell.y);
    // The type is kept by index because its name changes twice below; the final check relies on
    // that index meaning the same type after the load.
    const int gravestone = w.FindBlockTypeIndex(HashStringBase<32>("gravestone"));
    ASSERT_GE(gravestone, 0);
    w.SetBlock(grave.x, grave.y, gravestone, true);
    for (const auto& r : renamed) {
        // Both lookups go by the present name. Renaming the resource first does not hide the
        // recipe, which carries a name of its own.
        ResourceType* resource = Res(r.now);
        ASSERT_NE(resource, nullptr) << r.now;
        resource->available = true;
        resource->SetStockCount(r.stock);
        resource->name = HashStringBase<32>(r.before);
        Recipe* recipe = w.FindRecipe(HashStringBase<32>(r.now));
        // Checks both ways: a recipe that is missing and one that should not exist both stop the
        // test. In the table only "mportal" has none, and the next line skips the rest of its
        // turn.
        ASSERT_EQ(recipe != nullptr, r.made) << r.now;
        if (!recipe) continue;
        recipe->enabled = true;
        // The stock number serves as the recipe's count too, so money has 123 in both places and
        // each row can be told from the others.
        recipe->eventCount = r.stock;
        recipe->name = HashStringBase<32>(r.before);
    }
    w.blockTypes[static_cast<size_t>(gravestone)]->name = HashStringBase<32>("grave");
    ASSERT_TRUE(game->SaveGameFile());
    for (const auto& r : renamed) {
        // At this point the records carry the old names, so they are looked up by those. Without
        // this step the load would meet the same names in memory as in the file and prove nothing.
        w.resources[static_cast<size_t>(w.FindResourceIndex(HashStringBase<32>(r.before)))].name =
            HashStringBase<32>(r.now);
        if (Recipe* recipe = w.FindRecipe(HashStringBase<32>(r.before))) recipe->name = HashStringBase<32>(r.now);
    }
    w.blockTypes[static_cast<size_t>(gravestone)]->name = HashStringBase<32>("gravestone");

    ASSERT_TRUE(game->LoadGameFile(true));
    for (const auto& r : renamed) {
        SCOPED_TRACE(r.before);
        const ResourceType* resource = Res(r.now);
        ASSERT_NE(resource, nullptr);
        // The stock is compared only where the loaded planet offers the resource; for the others
        // it is enough that the record is found under both names.
        if (resource->available) {
            EXPECT_EQ(resource->GetStockCount(), r.stock);
        }
        if (const Recipe* recipe = W().FindRecipe(HashStringBase<32>(r.now))) {
            EXPECT_TRUE(recipe->enabled);
            EXPECT_EQ(recipe->eventCount, r.stock);
        } else {
            EXPECT_FALSE(r.made);
        }
        // The old name still finds the new record for whoever asks by it.
        EXPECT_EQ(W().FindResourceIndex(HashStringBase<32>(r.before)), resource->index);
    }
    EXPECT_EQ(W().GetBlockIndexAt(grave.x, grave.y), gravestone);
    // The HUD's counter reads the money the old save kept.
    EXPECT_EQ(W().GetResourceAmount(W().FindResourceIndex(HashStringBase<32>("money"))), 123);
}

// Each planet is made twice, as the campaign level and as a custom world, and both must obey the
// same row of the table. The borders, pictures and backgrounds are checked once per planet, after
// both worlds.
TEST_F(ShippedWorldContent, EachPlanetsSurfaceIsMadeOfItsOwnBlocks) {
    Load();
    Play();
    const struct {
        int level;
        const char* planet;
        const char* earth;  // what the generator's "dirt" becomes
        const char* grass;  // the grass drawn on it
        std::set<std::string> own;      // what the surface is made of
        std::set<std::string> foreign;  // what belongs to the other planets
        const char* hills;              // the far landscape of its backgrounds
    } cases[] = {
        {1, "usual_medium", "dirt", "grass", {"dirt"}, {"sand", "snow", "ice", "dirt_desert", "dirt_frozen"}, "hills"},
        {2, "desert", "dirt_desert", "dry_grass", {"sand", "dirt_desert"}, {"dirt", "snow", "ice", "dirt_frozen"},
         "dunes"},
        {3, "winter", "dirt_frozen", "snowy_grass", {"snow", "ice", "dirt_frozen"}, {"dirt", "sand", "dirt_desert"},
         "mountains"},
    };
    const std::set<std::string> earths = {"dirt", "dirt_desert", "dirt_frozen"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planet);
        // Counted over both worlds of the planet, so the check after the loop asks for earth in at
        // least one of them, not in each.
        int earth = 0;
        for (const bool custom : {false, true}) {
            SCOPED_TRACE(custom ? "a custom world" : "the campaign level");
            if (custom)
                NewCustomLevel(c.planet);
            else
                NewLevel(c.level);
            ASSERT_EQ(LevelConfig::Instance()->planetType, HashStringBase<32>(c.planet));
            const World& w = W();
            // Earth anywhere in the level is the planet's own.
            int grass = 0;
            for (int y = 0; y < w.height; ++y)
                for (int x = 0; x < w.width; ++x) {
                    const BlockType* type = w.GetBlockTypeAt(x, y);
                    // Only the three kinds of earth are judged; empty cells and other blocks pass.
                    // In the desert, "dirt_desert" is counted while "dirt" or "dirt_frozen" fails.
                    if (!type || !earths.count(type->name.text)) continue;
                    EXPECT_EQ(type->name.ToString(), c.earth) << "at " << x << "," << y;
                    // Leaves the whole test at the first wrong cell, since a planet made of the
                    // wrong earth would otherwise report a failure for cell after cell.
                    if (type->name.ToString() != c.earth) return;
                    ++earth;
                    // Adds 1 for a marked cell, and only for earth that passed the check above.
                    // The sum is asked for on level 1 alone.
                    grass += w.TestCellFlag(x, y, CELL_MARK);
                }
            // The top of each column.
            int own = 0;
            for (int x = 0; x < w.width; ++x) {
                const BlockType* top = w.GetBlockTypeAt(x, w.SurfaceRowAt(x, false));
                if (!top) continue;
                // A top block in neither set, such as a plant or a building, is not counted and
                // does not fail; only a foreign one does.
                own += c.own.count(top->name.text) > 0;
                EXPECT_EQ(c.foreign.count(top->name.text), 0u) << top->name.text << " on top of column " << x;
            }
            // Whole-number division: a world 200 columns wide needs more than 25 with the planet's
            // own block on top.
            EXPECT_GT(own, w.width / 8) << "the surface is the planet's own";
            if (c.level == 1) {
                EXPECT_GT(grass, 0);
            }
        }
        EXPECT_GT(earth, 0) << c.earth;
        const BlockType* type = Block(c.earth);
        ASSERT_NE(type, nullptr);
        const Border* grass = type->grassBorder ? type->grassBorder.Get() : nullptr;
        ASSERT_NE(grass, nullptr);
        EXPECT_EQ(grass->name.ToString(), c.grass);
        EXPECT_FALSE(grass->imageSets.empty() || grass->imageSets[0].images.empty()) << "its pictures load";
        EXPECT_FALSE(type->images.empty()) << "its own pictures load";
        EXPECT_LT(type->parentIndex, 0) << "a child would be drawn with its parent's pictures";
        // Its backgrounds.
        const engXmlNode layers = XmlLoader::Instance()->templates.root.FindElement(
            ("backgrounds/" + std::string(c.planet) + "/layers").c_str());
        bool drawn = false;
        // One matching layer is enough. For the desert the wanted day picture is
        // "gfx/backgrounds/dunes_day".
        for (engXmlNode layer = layers.FirstChildElement(); layer; layer = layer.NextSiblingElement()) {
            std::string file;
            layer.FirstChildElement("day").GetAttribute("file", file);
            drawn = drawn || file == "gfx/backgrounds/" + std::string(c.hills) + "_day";
        }
        EXPECT_TRUE(drawn);
    }
    // The biome's water and earth freeze.
    MatchLevelFile = "levels/biome_coop.xml";
    game->InitLevel(true);
    const World& w = W();
    const int water = w.FindBlockTypeIndex(HashStringBase<32>("water"));
    const int ice = w.FindBlockTypeIndex(HashStringBase<32>("ice"));
    const int frozen = w.FindBlockTypeIndex(HashStringBase<32>("dirt_frozen"));
    ASSERT_GE(water, 0);
    ASSERT_GE(frozen, 0);
    // The table is read by the type being replaced and gives its replacement: the entry for water
    // must hold the index of ice, and the one for the generator's dirt that of frozen dirt.
    EXPECT_EQ(w.typeRemap[static_cast<size_t>(water)], ice);
    EXPECT_EQ(w.typeRemap[static_cast<size_t>(w.dirtType)], frozen);
}

TEST_F(ShippedWorldContent, TheGraveyardsOfAGeneratedLevelRaiseSkeletonsAtNight) {
    Load();
    Play();
    NewLevel(1);
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    World& w = W();
    const int gravestone = w.FindBlockTypeIndex(HashStringBase<32>("gravestone"));
    ASSERT_GE(gravestone, 0);
    std::set<std::pair<int, int>> graves;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x)
            if (w.GetBlockIndexAt(x, y) == gravestone) graves.insert({x, y});
    ASSERT_FALSE(graves.empty()) << "the level's graveyards";
    std::vector<vec2<int>> behaving;
    // Compares the cells registered as graves with the gravestones found by scanning the map, by
    // number only.
    BlocksManager::Instance()->CollectCellsWithProperty(PROPERTY_GRAVE, behaving);
    EXPECT_EQ(behaving.size(), graves.size()) << "every gravestone is a grave";

    // None may exist before nightfall, so those found later must have risen during the night.
    ASSERT_TRUE(LiveCreatures<SkeletonCreature>().empty());
    w.dayPhase = 3;
    w.phaseTimer = 0.0f;
    // Stops at the first skeleton, or after 1200 steps of 0.05 s, which is 60 seconds of game
    // time.
    for (int i = 0; i < 1200 && LiveCreatures<SkeletonCreature>().empty(); ++i) Step(1, 0.05f);
    const std::vector<SkeletonCreature*> risen = LiveCreatures<SkeletonCreature>();
    ASSERT_FALSE(risen.empty()) << "no skeleton rose in the night";
    for (SkeletonCreature* skeleton : risen) {
        const vec2<int> cell = skeleton->GetCell();
        bool atGrave = false;
        // One column to either side and two rows up or down: a grave at 10,20 accepts columns 9 to
        // 11 and rows 18 to 22.
        for (const auto& [x, y] : graves) atGrave = atGrave || (std::abs(cell.x - x) <= 1 && std::abs(cell.y - y) <= 2);
        EXPECT_TRUE(atGrave) << "a skeleton rose at " << cell.x << "," << cell.y << ", away from the graves";
    }
    // Risen, they stand in the night, not buried in their graves.
    Step(100, 0.05f);
    for (SkeletonCreature* skeleton : risen) EXPECT_FALSE(skeleton->IsDead());
}

TEST_F(ShippedWorldContent, TheStartKitsHandOutWhatTheirNamesSay) {
    Load();
    Play();
    NewLevel(1);
    ASSERT_NE(Res("mportal"), nullptr);
    EXPECT_EQ(Res("mportal")->GetStockCount(), 1) << "every level starts with the home portal spell, once";

    MatchLevelFile = "levels/biome_coop.xml";
    game->InitLevel(true);
    // The property may sit on the block itself or on the item attached to it. A missing resource
    // or one that builds nothing gives false. The lambda reads the current world, and the table
    // below calls it while being filled, so InitLevel has to come first.
    const auto builds = [this](const char* name, int property) {
        const ResourceType* r = Res(name);
        const BlockType* block = r ? r->GetBuildBlockType() : nullptr;
        return block && (block->properties.bits.Has(property) ||
                         (block->item && block->item->bits.Has(property)));
    };
    // A property of -1 means that the application alone decides.
    const auto is = [this](const char* name, int application, int property) {
        const ResourceType* r = Res(name);
        return r && r->application == application && (property < 0 || r->properties.bits.Has(property));
    };
    // The amount is a lower bound, and a slot of -1 means that no place in the panel is checked.
    // The rows with amount 0 are there for their kind, availability and slot.
    const struct {
        const char* name;
        int amount;
        int slot;
        bool kind;
    } kit[] = {
        {"smithy", 1, 7, builds("smithy", PROPERTY_SMITHY)},
        {"workbench", 1, 8, builds("workbench", PROPERTY_WORKBENCH)},
        {"wood", 24, -1, is("wood", APPLICATION_MINING, -1)},
        {"ladder", 10, 0, builds("ladder", PROPERTY_LADDER)},
        {"stone", 12, -1, is("stone", APPLICATION_MINING, -1)},
        {"leaves", 12, -1, is("leaves", APPLICATION_MINING, -1)},
        {"torch", 40, 1, builds("torch", PROPERTY_LIGHT)},
        {"totem", 1, 6, builds("totem", PROPERTY_TOTEM)},
        {"beware", 5, 2, builds("beware", PROPERTY_BEWARE) && is("beware", APPLICATION_FURNITURE, PROPERTY_BEWARE)},
        {"healt_elexir", 3, -1, is("healt_elexir", APPLICATION_FOOD, PROPERTY_ELIXIR)},
        {"beer", 10, 9, is("beer", APPLICATION_FOOD, -1)},
        {"meat_cooked", 10, 10, is("meat_cooked", APPLICATION_FOOD, PROPERTY_SATIETY)},
        {"greed_salad", 10, 11, is("greed_salad", APPLICATION_FOOD, PROPERTY_SATIETY)},
        {"bun", 10, 12, is("bun", APPLICATION_FOOD, PROPERTY_SATIETY)},
        {"fried_fish", 10, 13, is("fried_fish", APPLICATION_FOOD, PROPERTY_SATIETY)},
        {"mportal", 1, 3, is("mportal", APPLICATION_CREATURE, PROPERTY_MAGIC)},
        {"mimp", 0, 4, is("mimp", APPLICATION_CREATURE, PROPERTY_MAGIC)},
        {"mlight", 0, 5, is("mlight", APPLICATION_CREATURE, PROPERTY_MAGIC)},
    };
    for (const auto& row : kit) {
        SCOPED_TRACE(row.name);
        const ResourceType* r = Res(row.name);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(row.kind) << "of the kind the kit uses it as";
        EXPECT_TRUE(r->available) << "on the biome planet";
        EXPECT_GE(r->GetStockCount(), row.amount);
        if (row.slot >= 0) {
            // Panel slots hold resource indexes: slot 0 must hold the ladder's and slot 1 the
            // torch's.
            EXPECT_EQ(game->hud->slots[row.slot], r->index);
        }
    }
    // The spells cast what they are named after.
    const struct {
        const char* name;
        int spell;
    } spells[] = {{"mportal", PROPERTY_MAGIC_PORTAL}, {"mimp", PROPERTY_MAGIC_IMP}, {"mlight", PROPERTY_MAGIC_LIGHT}};
    for (const auto& s : spells) {
        // Res is read without a null check because the kit loop has already stopped the test if
        // any of these three is missing. Only the first listed spell counts.
        const std::vector<int32_t>& cast = Res(s.name)->properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
        EXPECT_TRUE(!cast.empty() && cast[0] == s.spell) << s.name;
    }
    // The recipes a match switches off are there to be switched off.
    for (const char* name : {"staging", "mexplosion", "portal_biome", "warehouse_biome_upgrade", "soul_keep"}) {
        const Recipe* recipe = W().FindRecipe(HashStringBase<32>(name));
        // Asserted first, so that a name matching no recipe fails instead of passing as one that
        // is switched off.
        ASSERT_NE(recipe, nullptr) << name;
        EXPECT_FALSE(recipe->allowed) << name;
        EXPECT_FALSE(recipe->enabled) << name;
    }
}

TEST_F(ShippedWorldContent, TheCaveGodsGiftsAreResourcesOfTheCavesAndMithrilArmsTheDwarves) {
    Load();
    Play();
    NewLevel(4);
    for (const char* gift : {"iron", "silver", "gold", "mithril", "coal"}) {
        SCOPED_TRACE(gift);
        const ResourceType* r = Res(gift);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->available) << "on the underground planet, where the god lives";
        ASSERT_TRUE(r->mainImage);
        // A negative handle counts as no picture.
        EXPECT_GE(r->mainImage->GetImageHandle(), 0) << "its own picture";
        EXPECT_NE(r->title, "NOT_FOUND");
        EXPECT_FALSE(r->title.empty());
    }
    const ResourceType* sword = Res("mithril_sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_TRUE(sword->properties.bits.Has(PROPERTY_MITHRIL));
    EXPECT_EQ(sword->equipSlot, SLOT_WEAPON);
    const Recipe* forge = sword->producingRecipe;
    ASSERT_NE(forge, nullptr);
    // The recipe names its workplace by property, the same one the kit's smithy is checked for.
    EXPECT_EQ(forge->rodadNeed, PROPERTY_SMITHY);
    bool fromMithril = false;
    // Ingredients refer to resources by index, so the comparison goes through the index of
    // "mithril", which the loop above has shown to exist.
    for (const RecipeIngredient& i : forge->ingredients) fromMithril = fromMithril || i.resource == Res("mithril")->index;
    EXPECT_TRUE(fromMithril);
}

TEST_F(ShippedWorldContent, StartingAndMakingEachPlanetWritesNoLineAboutSomethingNotFound) {
    Load();
    // Read before the log is first cleared in this test, so it covers what loading wrote. Each
    // later block clears the log before making its world, which ties a line to the level, planet
    // or match that caused it.
    EXPECT_EQ(NotFoundLines(), std::vector<std::string>()) << "at start-up";
    EXPECT_EQ(W().crackFrames.size(), 4u) << "the digging crack's frames";
    Play();
    for (int level = 1; level <= 4; ++level) {
        log->lines.clear();
        NewLevel(level);
        // A few steps of play, so that names asked for only once the world runs are covered as
        // well.
        Step(30);
        EXPECT_EQ(NotFoundLines(), std::vector<std::string>()) << "level " << level;
    }
    for (const char* planet : {"usual_medium", "desert", "winter", "underground"}) {
        log->lines.clear();
        NewCustomLevel(planet);
        Step(30);
        EXPECT_EQ(NotFoundLines(), std::vector<std::string>()) << "a custom world of " << planet;
    }
    for (const char* match : {"levels/biome_coop.xml", "levels/l1_pvp.xml", "levels/l4_coop.xml"}) {
        log->lines.clear();
        MatchLevelFile = match;
        game->InitLevel(true);
        Step(30);
        EXPECT_EQ(NotFoundLines(), std::vector<std::string>()) << match;
    }
    // Every sound the blocks and the code ask the bank for by name.
    Sounds* bank = Sounds::Instance();
    for (const char* name : {"fire", "gnome_sleep", "dig_frozen", "dig_dry", "mportal"})
        EXPECT_NE(bank->GetSound(name), nullptr) << name;
    const Sound* fire = bank->GetSound("fire");
    const Sound* rain = bank->GetSound("rain");
    // Stops the test before the first file of either sound is read from a null sound or an empty
    // list.
    ASSERT_TRUE(fire && rain && !fire->files.empty() && !rain->files.empty());
    EXPECT_NE(fire->files[0], rain->files[0]) << "the fire has a sound of its own";
}

}  // namespace shipped_world_content
