// The creature factory and what it reads once per map: the class by
// "params/ai" (the 29 values, nothing for any other), the "disabled" refusal
// of newer saves, the floor placement, the level's fauna, the planet's
// bindings and the difficulty rows that scale new creatures; and the spawn
// elements fed to the kinds' loaders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LogLines.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"

namespace {

// One expected pair: the "params/ai" text and the number GetKind must return for the creature made
// from it.
struct FactoryAiCase {
    const char* ai;
    int kind;
};

// Every value the factory knows, in its order, with the kind it makes.
const FactoryAiCase kFactoryAiCases[] = {
    {"yeti_new", 0x0426},      {"elf", 0x8C25},          {"altar_shaman", 0x0C21},  {"octopus", 0x4C1F},
    {"cave_goblin", 0x8C1E},   {"cave_beast", 0x4C1D},   {"gargoyley", 0x8C1C},     {"vampire_guard", 0x8C1A},
    {"frostling", 0x8C15},     {"black_fluffy", 0x8C02}, {"zombie", 0x8C03},        {"ghost", 0x8C08},
    {"slug", 0x0C09},          {"skeleton", 0x8C0A},     {"mite", 0x8C0B},          {"goblin", 0x8C0C},
    {"goblin_shaman", 0x8C12}, {"worm", 0x8C0D},         {"beholder", 0x8C0E},      {"spider", 0x8C0F},
    {"beetle", 0x8C11},        {"larva", 0x8C17},        {"chicken", 0x4C04},       {"sheep", 0x4C05},
    {"yak", 0x4C06},           {"fish", 0x2407},         {"little_dragon", 0x8C13}, {"imp", 0x0414},
    {"scorpion", 0x8C18},
};

// Builds one creature description with a fixed height of 40. The strings are pasted in unescaped,
// so they must not contain quotes or markup, apart from extra, which is meant to be elements. As
// extra lands inside params, it cannot add a sibling such as "disabled"; the tests that need one
// write their XML by hand.
std::string FactoryCreature(const std::string& name, const std::string& ai, const std::string& extra = "") {
    return "<creature name='" + name + "'><params><ai value='" + ai + "'/><height value='40'/>" + extra +
           "</params></creature>";
}

// Each test calls Registry, some of them several times, and then asks the returned manager for
// creatures or reads the static values of CreatureSpawners. Both kinds of state outlive a single
// call, which is why the destructor clears them.
class MonstersFactoryTest : public agenttest::AgentTest {
protected:
    // Four rows of ten cells, enough for the cells the tests use, which stay within columns 0 to 5
    // and rows 0 to 2. SaveVersion starts at the current format so that a test sees the newest
    // rules unless it lowers the version itself.
    MonstersFactoryTest() {
        Map({"..........", "..........", "..........", "##########"});
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // The singletons, the spawner statics and SaveVersion are not members of the fixture, so
    // without this a test would pass its level, its spawn values or an old version on to the next
    // one.
    ~MonstersFactoryTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        EnemyManager::ClearInstance();
        LevelConfig::ClearInstance();
        XmlLoader::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // The descriptions, templates and level, then a fresh registry that
    // reads them.
    MonstersManager* Registry(const std::string& creatures, const std::string& templates = "<templates/>",
                              const std::string& fauna = "", const std::string& planet = "", int difficulty = 2) {
        // The order matters. Both files are written first, then the old loader is dropped so that
        // a second call in the same test does not read the previous XML.
        PutFile("data/creatures.xml", "<creatures>" + creatures + "</creatures>");
        PutFile("data/templates.xml", templates);
        XmlLoader::ClearInstance();
        XmlLoader::Instance();
        // The level is not returned: a test that needs it later goes through
        // LevelConfig::Instance(). Its fauna, planet and difficulty are filled in before the
        // manager is made, because the manager takes them from there.
        LevelConfig* level = new LevelConfig();
        level->faunaTemplate = fauna;
        level->planetName = planet;
        level->header->difficulty = difficulty;
        return new MonstersManager();
    }
};

TEST_F(MonstersFactoryTest, EachAiValueMakesItsClassAndNoOtherValueMakesAny) {
    std::string creatures;
    // The name and the ai value differ on purpose: creation looks a description up by the hash of
    // its name, while the class follows from the ai value alone. A "t_" name that chose the class
    // would fail here.
    for (const FactoryAiCase& c : kFactoryAiCases) creatures += FactoryCreature(std::string("t_") + c.ai, c.ai);
    // Near misses: a capital letter, an empty value, an unknown word and a trailing space. The
    // match has to be exact, so "fish " is not "fish".
    for (const char* other : {"Skeleton", "", "worker", "fish "})
        creatures += FactoryCreature(std::string("u_") + other, other);
    creatures += "<creature name='no_ai'><params/></creature>";
    MonstersManager* monsters = Registry(creatures);
    const vec2<int> cell(3, 1);
    for (const FactoryAiCase& c : kFactoryAiCases) {
        Creature* made = monsters->CreateCreature(HashStringBase<32>(std::string("t_") + c.ai), &cell, 0);
        ASSERT_NE(made, nullptr) << c.ai;
        EXPECT_EQ(made->GetKind(), c.kind) << c.ai;
    }
    // All 29 were put in the same cell, so a cell that already holds creatures does not refuse
    // another.
    EXPECT_EQ(monsters->creatures.size(), 29u);
    for (const char* other : {"Skeleton", "", "worker", "fish "})
        EXPECT_EQ(monsters->CreateCreature(HashStringBase<32>(std::string("u_") + other), &cell, 0), nullptr)
            << "'" << other << "'";
    EXPECT_EQ(monsters->CreateCreature(HashStringBase<32>("no_ai"), &cell, 0), nullptr);
    EXPECT_EQ(monsters->CreateCreature(HashStringBase<32>("not_described"), &cell, 0), nullptr);
    // The count is taken again after the failures: a refused creation returns null and must also
    // leave nothing in the list.
    EXPECT_EQ(monsters->creatures.size(), 29u);
}

TEST_F(MonstersFactoryTest, DisabledDescriptionsAreRefusedFromVersion79) {
    // "ghoul" is the control. It has the same ai value as "old" but no "disabled" element, so it
    // must be made under every version.
    MonstersManager* monsters = Registry(FactoryCreature("ghoul", "zombie", "") +
                                         "<creature name='old'><params><ai value='zombie'/></params><disabled/>"
                                         "</creature>");
    const vec2<int> cell(2, 1);
    struct Case {
        int version;
        bool made;
    };
    // 78 and 79 lie on either side of the limit, and the current format shows that the refusal
    // still holds.
    for (const Case& c : {Case{78, true}, Case{79, false}, Case{SAVE_FORMAT_VERSION, false}}) {
        // The version changes while the registry stays the same, so the refusal has to be decided
        // at each creation and not once when the descriptions are read.
        SaveVersion = c.version;
        EXPECT_EQ(monsters->CreateCreature(HashStringBase<32>("old"), &cell, 0) != nullptr, c.made) << c.version;
        EXPECT_NE(monsters->CreateCreature(HashStringBase<32>("ghoul"), &cell, 0), nullptr) << c.version;
    }
}

TEST_F(MonstersFactoryTest, ANewCreatureStandsOnTheFloorOfItsCell) {
    struct Case {
        int height;
        vec2<int> cell;
        float y;
    };
    // 32-pixel cells: (y + 1) x 32 - height / 2, the half cut towards zero.
    const Case cases[] = {{40, {3, 1}, 44.0f}, {41, {3, 1}, 44.0f}, {54, {0, 2}, 69.0f}, {1, {5, 0}, 32.0f}};
    std::string creatures;
    // The height doubles as the name, "h40" for 40, so the heights in the table must stay
    // distinct.
    for (const Case& c : cases)
        creatures += "<creature name='h" + std::to_string(c.height) + "'><params><ai value='goblin'/><height value='" +
                     std::to_string(c.height) + "'/></params></creature>";
    MonstersManager* monsters = Registry(creatures);
    for (const Case& c : cases) {
        Creature* made = monsters->CreateCreature(HashStringBase<32>("h" + std::to_string(c.height)), &c.cell, 0);
        ASSERT_NE(made, nullptr);
        // Height 40 in row 1 gives 2 x 32 - 20 = 44, and 41 gives the same because 41 / 2 is 20.
        // Height 54 in row 2 gives 96 - 27 = 69.
        EXPECT_FLOAT_EQ(made->position.y, c.y) << c.height;
        // Across, the creature is centred in its cell whatever its height: column 3 gives 96 + 16
        // = 112.
        EXPECT_FLOAT_EQ(made->position.x, 32.0f * static_cast<float>(c.cell.x) + 16.0f) << c.height;
        // Height 1 is the edge case. Its half is 0, so y is 32, which is also the top of row 1,
        // yet the creature must still report row 0.
        EXPECT_EQ(made->GetCell(), c.cell);
    }
}

TEST_F(MonstersFactoryTest, TheDifficultyRowScalesHealthAndAttack) {
    // The heading line does not count as a row, so difficulty 2 picks "2;1.5". Attack is the first
    // column and health the second.
    const std::string rows = "attack;health\n1;1\n1;1\n2;1.5\n";
    PutFile("data/difficulty.csv", rows);
    struct Case {
        int difficulty;
        float health;
        float attack;
    };
    // Rows 0 and 1 leave it, row 2 is (2, 1.5); 3 and -1 lie outside the rows.
    for (const Case& c : {Case{2, 15.0f, 8.0f}, Case{0, 10.0f, 4.0f}, Case{3, 10.0f, 4.0f}, Case{-1, 10.0f, 4.0f}}) {
        // The difficulty belongs to the level, so each case builds a new registry. With row 2,
        // health becomes 10 x 1.5 = 15 and attack 4 x 2 = 8. The element is spelled "healt" in the
        // XML and the expected health depends on it, so keep that spelling.
        MonstersManager* monsters =
            Registry(FactoryCreature("brute", "goblin", "<healt value='10'/><attack value='4'/>"), "<templates/>", "",
                     "", c.difficulty);
        const vec2<int> cell(2, 1);
        Creature* made = monsters->CreateCreature(HashStringBase<32>("brute"), &cell, 0);
        ASSERT_NE(made, nullptr);
        EXPECT_FLOAT_EQ(made->maxHealth, c.health) << c.difficulty;
        // Current health is scaled along with the maximum, so a new creature starts at full
        // health.
        EXPECT_FLOAT_EQ(made->health, c.health) << c.difficulty;
        EXPECT_FLOAT_EQ(made->attack, c.attack) << c.difficulty;
    }
}

TEST_F(MonstersFactoryTest, DifficultyLinesSkipZerosAndTakeOneFieldAsOnes) {
    // Each pair is (attack, health), in the order of the columns.
    struct Case {
        const char* text;
        std::vector<std::pair<float, float>> rows;
    };
    // A line is dropped when either number is zero, and a heading goes the same way since it holds
    // no number. A single field yields (1, 1) whatever it says, so "3" does not mean a factor of
    // 3. A third field is ignored, as is text after a number: "1.5x;2 hard" reads as (1.5, 2).
    const Case cases[] = {
        {"attack;health\n0.5;0.6\n", {{0.5f, 0.6f}}},
        // "0;2" is skipped, so the next line takes its index.
        {"1;1\n0;2\n3;4\n", {{1.0f, 1.0f}, {3.0f, 4.0f}}},
        {"3\n2;2;9\n", {{1.0f, 1.0f}, {2.0f, 2.0f}}},
        {"1.5x;2 hard\r\n2;0\n", {{1.5f, 2.0f}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<DifficultyRow> rows = MonstersManager::ParseDifficultyRows(c.text);
        // This must stop the test on a mismatch, because the loop below indexes the expected rows
        // by the parsed count.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.text;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_FLOAT_EQ(rows[i].attack, c.rows[i].first) << c.text;
            EXPECT_FLOAT_EQ(rows[i].health, c.rows[i].second) << c.text;
        }
    }
}

TEST_F(MonstersFactoryTest, TheFaunaNodeEnablesKinds) {
    const std::string creatures = FactoryCreature("wolf", "goblin") + FactoryCreature("bat", "ghost");
    struct Case {
        const char* templates;
        const char* fauna;
        bool wolf;
        bool bat;
    };
    // A creature listed under the level's fauna follows its own "enabled", and the others follow
    // "enableAll". A missing "enableAll" counts as true, but a missing "enabled" counts as false:
    // in the fourth case the bat is turned off just by being listed, while the unlisted wolf stays
    // on.
    const Case cases[] = {
        // No fauna node: every kind.
        {"<templates/>", "forest", true, true},
        {"<templates><fauna><forest enableAll='false'><creature name='wolf' enabled='true'/></forest></fauna>"
         "</templates>",
         "forest", true, false},
        {"<templates><fauna><forest enableAll='false'/></fauna></templates>", "forest", false, false},
        {"<templates><fauna><forest><creature name='bat'/></forest></fauna></templates>", "forest", true, false},
        // Another level's fauna does not count.
        {"<templates><fauna><forest enableAll='false'/></fauna></templates>", "tundra", true, true},
    };
    for (const Case& c : cases) {
        MonstersManager* monsters = Registry(creatures, c.templates, c.fauna);
        EXPECT_EQ(monsters->IsCreatureEnabled(HashStringBase<32>("wolf")), c.wolf) << c.templates;
        EXPECT_EQ(monsters->IsCreatureEnabled(HashStringBase<32>("bat")), c.bat) << c.templates;
        const vec2<int> cell(1, 1);
        // The same answer governs creation: a kind that is not enabled gives null even though it
        // is described.
        EXPECT_EQ(monsters->CreateCreature(HashStringBase<32>("bat"), &cell, 0) != nullptr, c.bat) << c.templates;
    }
}

TEST_F(MonstersFactoryTest, RebindMakesThePlanetsBoundType) {
    // The binding sits under the planet's name and applies because the level's planetName is also
    // "desert". The chance is checked only as the stored 0.4; the creation below expects the mummy
    // outright.
    const std::string templates =
        "<templates><creatures><desert><zombie bind='mummy' chance='40%'/></desert></creatures></templates>";
    MonstersManager* monsters =
        Registry(FactoryCreature("zombie", "zombie") + FactoryCreature("mummy", "skeleton"), templates, "", "desert");
    ASSERT_EQ(monsters->bindings.size(), 1u);
    EXPECT_FLOAT_EQ(monsters->bindings[0].chance, 0.4f);
    const vec2<int> cell(1, 1);
    // The last argument asks for the binding to be applied. The result takes both the name and the
    // class of the bound description, here the mummy with the skeleton's kind.
    Creature* bound = monsters->CreateCreature(HashStringBase<32>("zombie"), &cell, 1);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->name, HashStringBase<32>("mummy"));
    EXPECT_EQ(bound->GetKind(), 0x8C0A);
    // With 0 the binding is passed over, so the same name still gives a plain zombie on this
    // planet.
    Creature* plain = monsters->CreateCreature(HashStringBase<32>("zombie"), &cell, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetKind(), 0x8C03);
    // A name without a binding comes back unchanged, and it need not be described: there is no
    // goblin in this registry.
    EXPECT_EQ(monsters->ResolveCreatureBinding(HashStringBase<32>("goblin")), HashStringBase<32>("goblin"));
}

TEST_F(MonstersFactoryTest, SpawnElementsFeedTheirKinds) {
    const std::string biome =
        "<templates><fauna><ice enableAll='false'><creature name='octopus' enabled='true'/>"
        "</ice></fauna></templates>";
    // Spawn elements stand beside the creature descriptions in the same file and pass the same
    // fauna filter. No creature is described here, so the loaders do not depend on one.
    const std::string spawns =
        "<spawn name='octopus'><params><width_for_one value='12'/></params></spawn>"
        "<spawn name='mite'><params><distance value='5'/></params></spawn>"
        "<spawn name='scorpion'><params><chance value='35%'/></params></spawn>";
    // With the octopus enabled only, the mite keeps its start values.
    Registry(spawns, biome, "ice");
    EXPECT_FLOAT_EQ(CreatureSpawners::octopusCountdown, 180.0f);
    EXPECT_EQ(CreatureSpawners::octopusWidthPerOctopus, 12);
    EXPECT_EQ(CreatureSpawners::miteDistance, 3);
    EXPECT_FLOAT_EQ(CreatureSpawners::scorpionChance, 0.0f);
    // A biome level never counts the octopus down.
    LevelConfig::Instance()->isBiome = true;
    MonstersManager::Instance()->Update(1.0f);
    EXPECT_FLOAT_EQ(CreatureSpawners::octopusCountdown, 180.0f);
    LevelConfig::Instance()->isBiome = false;
    // The same call on the same manager now takes 1 off the countdown, 180 to 179, so the biome
    // flag is read at each update.
    MonstersManager::Instance()->Update(1.0f);
    EXPECT_FLOAT_EQ(CreatureSpawners::octopusCountdown, 179.0f);

    // The spawner values are static and survive a new registry, so they are reset before the load
    // without a fauna filter.
    CreatureSpawners::ResetAll();
    Registry(spawns);
    EXPECT_EQ(CreatureSpawners::miteDistance, 5);
    // This chance is kept in percent, 35 for "35%", unlike a binding's chance, which is stored as
    // a fraction.
    EXPECT_FLOAT_EQ(CreatureSpawners::scorpionChance, 35.0f);
}

TEST_F(MonstersFactoryTest, MiteTreeHeightFollowsItsNode) {
    struct Case {
        const char* params;
        int height;
    };
    // A missing node and a node without a value are different cases: the first gives the default
    // of 3, the second gives 0.
    for (const Case& c : {Case{"", 3}, Case{"<tree_height/>", 0}, Case{"<tree_height value='7'/>", 7}}) {
        CreatureSpawners::ResetAll();
        // No case expects -1, so a 3 afterwards proves that loading wrote the default and did not
        // merely leave an earlier value in place.
        CreatureSpawners::miteTreeHeight = -1;
        Registry(std::string("<spawn name='mite'><params>") + c.params + "</params></spawn>");
        EXPECT_EQ(CreatureSpawners::miteTreeHeight, c.height) << c.params;
    }
}

TEST_F(MonstersFactoryTest, ANamelessSpawnElementIsSkippedWithALogLine) {
    // The log has to be captured before Registry runs, since the line is written during loading.
    testsupport::LogLines log;
    Registry(
        "<spawn name='octopus'><params><width_for_one value='12'/></params></spawn>"
        "<spawn><params><width_for_one value='99'/></params></spawn>");
    // The nameless element comes second with 99, so if it were fed to the octopus loader it would
    // overwrite the 12.
    EXPECT_EQ(CreatureSpawners::octopusWidthPerOctopus, 12);
    EXPECT_EQ(log.CountContaining(L"spawn element without a name"), 1u);
}

TEST_F(MonstersFactoryTest, ANewCreatureIsAnnouncedUnlessAPiranhaOrReceived) {
    MonstersManager* monsters = Registry(FactoryCreature("ghoul", "zombie") + FactoryCreature("pike", "fish"));
    StartNetworkGame(true);
    // Counts all messages sent so far whose first byte is 42, so the total carries over from one
    // step to the next. The empty check comes first to keep data[0] in range.
    const auto announced = [&] {
        size_t n = 0;
        for (const OutgoingMessage& message : Sent()) n += !message.data.empty() && message.data[0] == 42;
        return n;
    };
    const vec2<int> cell(2, 1);
    ASSERT_NE(monsters->CreateCreature(HashStringBase<32>("ghoul"), &cell, 0), nullptr);
    EXPECT_EQ(announced(), 1u);
    // The class decides, not the name: "pike" has the ai value "fish". It is still created, and
    // only the message is left out.
    ASSERT_NE(monsters->CreateCreature(HashStringBase<32>("pike"), &cell, 0), nullptr);
    EXPECT_EQ(announced(), 1u) << "a piranha is not announced";
    // Stands for the time in which a change from the other side is being applied. The creature is
    // made as usual but the count stays at 1, which keeps two machines from echoing the same
    // creature to each other.
    NetSendEnabled = false;
    ASSERT_NE(monsters->CreateCreature(HashStringBase<32>("ghoul"), &cell, 0), nullptr);
    EXPECT_EQ(announced(), 1u) << "a change received is not sent back";
    NetSendEnabled = true;
}

}  // namespace
