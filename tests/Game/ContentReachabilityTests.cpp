// Reachability: every creature kind of the creature factory, every object
// class of the object factory, every block behaviour of the block factory
// and every spell is made by some shipped content a player meets: a wave
// ratio, a spawner, a generated level, a recipe of a planet's trees or a
// start kit. The kinds come from the factories' own tables in the sources;
// the evidence from the real Game over the shipped archives, which
// generates every campaign level, a custom game of each planet and the
// biome match and looks at what they hold. The table of who makes what is
// printed.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CustomGameOptions.h"
#include "PlayingGameFixture.h"
#include "SourceText.h"
#include "TestSupport.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "framework/core/XmlAttributeReaders.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/Lobby.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"

namespace reachabilitytest {

// What no shipped content makes yet. The test leaves these out and fails
// once one of them is made, so that it leaves this list too.
const std::set<std::string> kKnownGaps = {
    // A plain object on its own draw layer: no item of ours is one, and
    // no generator step, spawner or build makes one.
    "object UserEntity",
    // No resource builds a seed: it sprouts only from the dirt a pyramid
    // trap closes as, and a seed of the common dirt would be a new child
    // block amid the block list.
    "block Seeds (seed)",
};

// ---- The kinds, read from the factories' tables ------------------------------------------

struct Kinds {
    // "creature <ai>", "object <Class>", "block <Class> (<keywords>)",
    // "spell <keyword>", "staff spell <keyword>", each with the property
    // keywords that select it (creatures: the "params/ai" value).
    std::vector<std::pair<std::string, std::vector<std::string>>> all;
};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text of a function's body, from its signature to the closing brace
// at the start of a line.
std::string Body(const std::string& source, const std::string& signature) {
    const size_t at = source.find(signature);
    if (at == std::string::npos) return std::string();
    const size_t end = source.find("\n}", at);
    return source.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<std::smatch> All(const std::string& text, const std::regex& pattern) {
    std::vector<std::smatch> out;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) out.push_back(*it);
    return out;
}

Kinds ReadKinds() {
    Kinds kinds;
    const std::string creatures = testsupport::SourceFile("Game/monsters/MonstersManager.cpp");
    for (const std::smatch& m : All(creatures, std::regex(R"re(\{"(\w+)", &Make<\w+>\})re")))
        kinds.all.push_back({"creature " + m[1].str(), {m[1].str()}});

    const std::string objects = testsupport::SourceFile("Game/world/WorldEntities.cpp");
    for (const std::smatch& m :
         All(objects, std::regex(R"re(\{PROPERTY_(\w+), (?:-1|PROPERTY_(\w+)), Make<(\w+)>\})re"))) {
        std::vector<std::string> words = {Lower(m[1].str())};
        if (m[2].matched) words.push_back(Lower(m[2].str()));
        kinds.all.push_back({"object " + m[3].str(), words});
    }

    const std::string blocks = testsupport::SourceFile("Game/world/nature/BlocksManager.cpp");
    for (const std::smatch& m : All(blocks, std::regex(R"re(\{\{([^}]*)\}, Make<(\w+)>\})re"))) {
        std::vector<std::string> words;
        const std::string list = m[1].str();
        for (const std::smatch& w : All(list, std::regex(R"re(PROPERTY_(\w+))re"))) words.push_back(Lower(w[1].str()));
        std::string label = "block " + m[2].str() + " (";
        for (size_t i = 0; i < words.size(); ++i) label += (i ? "|" : "") + words[i];
        kinds.all.push_back({label + ")", words});
    }
    // Named: the matches point into it, and a temporary in the loop's head is
    // gone before the body runs.
    const std::string selects = Body(blocks, "bool SelectsAnyClass");
    for (const std::smatch& m : All(selects, std::regex(R"re(bits\.Has\(PROPERTY_(\w+)\))re")))
        kinds.all.push_back({"block BlockInstance (" + Lower(m[1].str()) + ")", {Lower(m[1].str())}});

    // Cases that fall through to one effect are one spell of several words.
    const std::string cast = Body(testsupport::SourceFile("Game/session/GameSpells.cpp"), "void Game::CastSpell");
    size_t lastEnd = std::string::npos;
    for (const std::smatch& m : All(cast, std::regex(R"re(case PROPERTY_(\w+):)re"))) {
        const size_t begin = static_cast<size_t>(m.position(0));
        const std::string word = Lower(m[1].str());
        const bool fallsThrough = lastEnd != std::string::npos &&
                                  cast.find_first_not_of(" \n", lastEnd) == begin && kinds.all.back().first[0] == 's';
        if (fallsThrough) {
            kinds.all.back().first += "|" + word;
            kinds.all.back().second.push_back(word);
        } else {
            kinds.all.push_back({"spell " + word, {word}});
        }
        lastEnd = begin + static_cast<size_t>(m.length(0));
    }
    const std::string staff = Body(testsupport::SourceFile("Game/dwarves/WorkerStrikes.cpp"), "void Worker::ShootRanged");
    for (const std::smatch& m : All(staff, std::regex(R"re(type->bits\.Has\(PROPERTY_(MAGIC_\w+)\))re")))
        kinds.all.push_back({"staff spell " + Lower(m[1].str()), {Lower(m[1].str())}});
    return kinds;
}

// ---- The evidence: what the shipped content makes -------------------------------------------

// Names made, by what makes them.
using Made = std::map<std::string, std::set<std::string>>;

struct Evidence {
    Made creatures;  // creature description names
    Made items;      // world object types
    Made blocks;     // block types
    Made spells;     // "cast <keyword id>" and "staff <keyword id>"
    Made resources;  // resources a level gives or a recipe of its trees makes
};

void Add(Made& made, const std::string& name, const std::string& why) {
    if (!name.empty()) made[name].insert(why);
}

// What the spawner of a spawn element makes, on the level loaded, when the
// element's kind is enabled there; empty when it makes nothing here.
std::vector<std::string> SpawnerMakes(const std::string& spawn, const engXmlNode& element, const World& world,
                                      const std::set<std::string>& blocksHere) {
    if (spawn == "animal") {
        std::vector<std::string> out;
        for (const std::string& item : ReadAttributeList(element.FindElement("params/animals"), "value", ',')) {
            std::string name = item.substr(0, item.find('-'));
            while (!name.empty() && name.front() == ' ') name.erase(name.begin());
            out.push_back(name);
        }
        return out;
    }
    if (spawn == "fish") {
        std::vector<std::string> out;
        for (engXmlNode c = XmlLoader::Instance()->creatures.root.FirstChildElement("creature"); c.IsValid();
             c = c.NextSiblingElement("creature")) {
            std::string name;
            if (ReadChildValueString(c, "params/ai", "") == "fish" && c.GetAttribute("name", name)) out.push_back(name);
        }
        return out;
    }
    if (spawn == "goblin") return {"goblin", "goblin_shaman"};
    if (spawn == "cave_goblin") return {"cave_goblin", "cave_goblin_warrior"};
    if (spawn == "frostling") return {"frostling", "frostling_knight"};
    if (spawn == "zombie") return {"zombie", "zombie_boss"};
    // Skeletons rise from the graves: counted with the grave blocks.
    if (spawn == "skeleton") return {};
    // The flock comes once a dwarf digs the dragons' earth.
    if (spawn == "little_dragon") return blocksHere.count("dirt4") ? std::vector<std::string>{"little_dragon"}
                                                                     : std::vector<std::string>{};
    // One sleeping guard for each recipe of the way out.
    if (spawn == "vampire_guard") {
        for (const Recipe& recipe : world.recipes)
            if (recipe.searchGroup == HashStringBase<32>("portal_block")) return {"vampire_guard"};
        return {};
    }
    return {spawn};
}

// Spawners that run on biome levels too.
bool SpawnsInBiome(const std::string& spawn) {
    for (const char* name : {"black_fluffy", "slug", "zombie", "cave_goblin", "animal", "fish"})
        if (spawn == name) return true;
    return false;
}

class Collector {
public:
    explicit Collector(Evidence& evidence_) : evidence(evidence_) {}

    // Everything the level now loaded in the game makes, under its label.
    void Level(Game& game, const std::string& label) {
        World& world = *game.world;
        // A part of a block's column or row is that block; a part's own
        // name ("top", "trunk") may be another block's first.
        std::set<std::string> blocksHere;
        for (const WorldCell& cell : world.cells)
            for (int index : {static_cast<int>(cell.fg), static_cast<int>(cell.bg)}) {
                if (index < 0 || static_cast<size_t>(index) >= world.blockTypes.size() || !world.blockTypes[index])
                    continue;
                const BlockType& type = *world.blockTypes[index];
                if (world.FindBlockTypeIndex(type.name) == index) blocksHere.insert(type.name.text);
                if (const BlockType* whole = type.GetParent()) blocksHere.insert(whole->name.text);
            }
        for (const std::string& block : blocksHere) {
            Add(evidence.blocks, block, label + " (generated)");
            const BlockType* type = world.blockTypes[world.FindBlockTypeIndex(HashStringBase<32>(block.c_str()))];
            if (type && type->properties.bits.Has(PROPERTY_GRAVE)) {
                std::string kinds = "skeleton";
                if (type->properties.bits.Has(PROPERTY_SPAWN))
                    kinds = type->properties.FindValue(PROPERTY_SPAWN).value.text;
                size_t from = 0;
                for (size_t bar = kinds.find('|');; bar = kinds.find('|', from)) {
                    Add(evidence.creatures, kinds.substr(from, bar - from), "grave \"" + block + "\" on " + label);
                    if (bar == std::string::npos) break;
                    from = bar + 1;
                }
            }
        }
        for (const Ref<ItemEntity>& object : world.objects)
            if (object && object->item) Add(evidence.items, object->item->name.text, label + " (generated)");
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (creature) Add(evidence.creatures, creature->name.text, label + " (generated)");

        // The start kit and the recipes of the planet's trees.
        for (size_t r = 0; r < world.resources.size(); ++r)
            if (world.GetResourceAmount(static_cast<int>(r)) > 0)
                Resource(world, world.resources[r], "the start kit of " + label);
        const int biomeScroll = world.FindResourceIndex(HashStringBase<32>("portal_biome"));
        for (const Recipe& recipe : world.recipes) {
            if (!(recipe.treeColumn >= 0 || recipe.onTechTree)) continue;
            if (recipe.product >= 0 && static_cast<size_t>(recipe.product) < world.resources.size())
                Resource(world, world.resources[static_cast<size_t>(recipe.product)],
                         std::string("recipe \"") + recipe.name.text + "\" on " + label);
            // The home's upgrade hands out the biome portal scroll.
            if (recipe.rodadNeed == PROPERTY_UPGRADE_WAREHOUSE && biomeScroll >= 0)
                Resource(world, world.resources[static_cast<size_t>(biomeScroll)],
                         std::string("the home upgrade \"") + recipe.name.text + "\" on " + label);
        }

        const LevelConfig* level = LevelConfig::Instance();
        MonstersManager* monsters = MonstersManager::Instance();
        // What the running level makes by itself in time.
        const auto itemWith = [&](int property, const std::string& why) {
            if (const Item* type = world.FindItemWithProperty(property)) Add(evidence.items, type->name.text, why);
        };
        if (level->planetId == 1 && !level->isBiome) itemWith(PROPERTY_TORNADO, "the desert's weather on " + label);
        if (!level->isBiome) itemWith(PROPERTY_PARCEL, "the holiday parcels of the prize service on " + label);
        const struct {
            const char* block;
            int seconds;
        } kSpawned[] = {{"plants", level->plantHarmlessSpawnTime}, {"predator", level->plantPredatorSpawnTime}};
        for (const auto& plant : kSpawned)
            if (plant.seconds > 0 && world.FindBlockTypeIndex(HashStringBase<32>(plant.block)) >= 0)
                Add(evidence.blocks, plant.block, "the plant spawn step in the dark on " + label);
        if (!level->isBiome)
            for (const WaveRatio& ratio : MonstersWaves::Instance()->ratios) {
                bool disabled = !monsters->IsCreatureEnabled(ratio.monster);
                for (int32_t planet : ratio.disabledPlanets) disabled = disabled || planet == level->planetId;
                if (!disabled)
                    Add(evidence.creatures, ratio.monster.text,
                        "wave ratio from clan level " + std::to_string(ratio.level) + " on " + label);
            }
        for (engXmlNode spawn = XmlLoader::Instance()->creatures.root.FirstChildElement("spawn"); spawn.IsValid();
             spawn = spawn.NextSiblingElement("spawn")) {
            std::string name;
            if (!spawn.GetAttribute("name", name)) continue;
            if (level->isBiome && !SpawnsInBiome(name)) continue;
            if (name != "animal" && name != "fish" &&
                !monsters->IsCreatureEnabled(monsters->ResolveCreatureBinding(HashStringBase<32>(name.c_str()))))
                continue;
            for (const std::string& made : SpawnerMakes(name, spawn, world, blocksHere))
                Add(evidence.creatures, made, "spawner \"" + name + "\" on " + label);
        }
    }

    // What the made things make in turn.
    void Derive(const World& world) {
        for (const auto& [name, why] : Made(evidence.items)) {
            const Item* type = world.FindItem(HashStringBase<32>(name.c_str()));
            if (!type) continue;
            const std::string by = "object \"" + name + "\"";
            if (!type->spawn.empty()) Add(evidence.creatures, type->spawn, by);
            if (type->bits.Has(PROPERTY_DRAGON_EGG)) Add(evidence.creatures, "little_dragon", by + " hatching");
            if (type->bits.Has(PROPERTY_GOD_ALTAR)) Add(evidence.creatures, "altar_shaman", by);
        }
        // The objects the made creatures and resources make.
        const struct {
            Made* from;
            const char* name;
            int property;
            const char* how;
        } kMadeBy[] = {
            {&evidence.creatures, "goblin", PROPERTY_GOBLINS_CAMP, "the goblin raid's camp"},
            {&evidence.creatures, "cave_goblin", PROPERTY_CAVE_GOBLINS_CAMP, "a cave goblin settlement"},
            {&evidence.creatures, "cave_goblin", PROPERTY_CAVE_GOBLINS_HATCH, "a cave goblin settlement's hatches"},
            {&evidence.creatures, "octopus", PROPERTY_OCTOPUS_NEST, "the octopus spawn's nest"},
            {&evidence.creatures, "little_dragon", PROPERTY_DRAGON_EGG, "the little dragons' eggs"},
            {&evidence.resources, "soul_keep", PROPERTY_DWARF_SPIRIT, "a dead dwarf's spirit kept by the soul keeper"},
        };
        for (const auto& rule : kMadeBy)
            if (rule.from->count(rule.name))
                if (const Item* type = world.FindItemWithProperty(rule.property))
                    Add(evidence.items, type->name.text, rule.how);
        // A beetle comes with its nest.
        if (evidence.creatures.count("beetle"))
            if (const Item* nest = world.FindItem(HashStringBase<32>("beetle_nest")))
                Add(evidence.items, nest->name.text, "the beetles' nests");
        // The panel's sign button puts one up where the player clicks.
        if (const Item* sign = world.FindItemWithProperty(PROPERTY_SIGN))
            Add(evidence.items, sign->name.text, "the panel's new sign button");
        // Spiders spin their webs.
        if (evidence.creatures.count("spider") && world.FindBlockTypeIndex(HashStringBase<32>("web")) >= 0)
            Add(evidence.blocks, "web", "the spiders' webs");
        if (evidence.spells.count("cast " + std::to_string(PROPERTY_MAGIC_IMP)))
            Add(evidence.creatures, "imp", "the imp spell");
        if (evidence.spells.count("staff " + std::to_string(PROPERTY_MAGIC_TRANSFORM)))
            if (const Item* spell = world.FindItemWithProperty(PROPERTY_MAGIC_TRANSFORM))
                if (const std::string* kind = spell->params.Find(HashStringBase<32>("dest_creature")))
                    Add(evidence.creatures, *kind, "the staff's transformation");
    }

private:
    void Resource(const World& world, const ResourceType& resource, const std::string& why) {
        Add(evidence.resources, resource.name.text, why);
        // A block it builds is resolved at loading; an object keeps the name.
        if (resource.buildBlockType) {
            Add(evidence.blocks, resource.buildBlockType->name.text, why);
            // A block with an item puts that object in the world when built.
            if (const Item* made = resource.buildBlockType->item) Add(evidence.items, made->name.text, why);
        }
        if (resource.buildName.text[0] && world.FindItem(resource.buildName))
            Add(evidence.items, resource.buildName.text, why);
        // The spell's keyword id, when an object type carries it.
        const auto firstKind = [&](int property) -> std::string {
            const std::vector<int32_t>& ids = resource.properties.FindValue(property).propertyIds;
            const Item* type = ids.empty() ? nullptr : world.FindItemWithProperty(ids.front());
            return type ? std::to_string(ids.front()) : std::string();
        };
        if (resource.properties.bits.Has(PROPERTY_MAGIC) && resource.properties.bits.Has(PROPERTY_MAGIC_ITEM))
            if (const std::string kind = firstKind(PROPERTY_MAGIC_ITEM); !kind.empty()) {
                Add(evidence.spells, "cast " + kind, why);
                SpellItem(world, kind, why);
            }
        if (resource.properties.bits.Has(PROPERTY_MAGIC_ELEXIR) && resource.properties.bits.Has(PROPERTY_MAGIC_ITEM))
            if (const std::string kind = firstKind(PROPERTY_MAGIC_ITEM); !kind.empty()) elixirs[kind].insert(why);
        if (resource.properties.bits.Has(PROPERTY_MAGIC_STAFF)) staffs.insert(why);
        for (const auto& [kind, whys] : elixirs)
            if (!staffs.empty())
                for (const std::string& w : whys) {
                    Add(evidence.spells, "staff " + kind, w + " with a staff");
                    SpellItem(world, kind, w + " with a staff");
                }
    }
    // The object a cast makes.
    void SpellItem(const World& world, const std::string& kind, const std::string& why) {
        if (const Item* type = world.FindItemWithProperty(std::stoi(kind)))
            Add(evidence.items, type->name.text, std::string("a spell of ") + type->name.text + " (" + why + ")");
    }

    Evidence& evidence;
    std::map<std::string, std::set<std::string>> elixirs;
    std::set<std::string> staffs;
};

// ---- The game over the archives, taken through the shipped levels -------------------------

class Reachability : public gametest::PlayingGameTest {
protected:
    Reachability() = default;
    explicit Reachability(const std::string& mainPak) : gametest::PlayingGameTest(true, mainPak) {}

    // With every level: the campaign, a custom game of each planet and the
    // biome match; else campaign level 1 alone.
    Evidence Collect(bool everyLevel) {
        Evidence evidence;
        Collector collector(evidence);
        Load();
        Play();
        Step(2);
        collector.Level(*game, "campaign level 1");
        if (everyLevel) {
            for (int level = 2; level <= 4; ++level) {
                game->levelNumber = level;
                game->NewMap(false, false);
                Step(2);
                collector.Level(*game, "campaign level " + std::to_string(level));
            }
            for (const std::string& planet : testsupport::OfferedPlanets()) {
                game->StartCustomGame(testsupport::CustomGameOptions(planet, "small", "normal"), 1);
                Step(2);
                collector.Level(*game, "a custom game of " + planet);
            }
            for (const std::string& biome : {std::string("levels/biome_coop.xml")}) {
                MatchLevelFile = biome;
                game->InitLevel(true);
                Step(2);
                collector.Level(*game, "the biome match " + biome);
            }
        }
        collector.Derive(*game->world);
        return evidence;
    }

    // For each kind what makes it; empty when nothing does.
    static std::map<std::string, std::set<std::string>> Makers(const Kinds& kinds, const Evidence& evidence,
                                                                const World& world) {
        std::map<std::string, std::set<std::string>> out;
        for (const auto& [label, words] : kinds.all) {
            std::set<std::string>& by = out[label];
            if (label.rfind("creature ", 0) == 0) {
                for (const auto& [name, why] : evidence.creatures) {
                    engXmlNode node = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>(name.c_str()));
                    if (node.IsValid() && ReadChildValueString(node, "params/ai", "") == words[0])
                        for (const std::string& w : why) by.insert("\"" + name + "\": " + w);
                }
            } else if (label.rfind("object ", 0) == 0 || label.rfind("block ", 0) == 0) {
                const bool object = label[0] == 'o';
                for (const auto& [name, why] : object ? evidence.items : evidence.blocks) {
                    const Properties* properties = nullptr;
                    if (object) {
                        properties = world.FindItem(HashStringBase<32>(name.c_str()));
                    } else {
                        const int index = world.FindBlockTypeIndex(HashStringBase<32>(name.c_str()));
                        if (index >= 0) properties = &world.blockTypes[static_cast<size_t>(index)]->properties;
                    }
                    if (!properties) continue;
                    bool has = false;
                    for (const std::string& word : words) {
                        const int32_t id = PropertyIdByName(HashStringBase<32>(word.c_str()));
                        has = has || (id > 0 && properties->bits.Has(id));
                    }
                    if (has)
                        for (const std::string& w : why) by.insert("\"" + name + "\": " + w);
                }
            } else {
                // A spell is met when a resource casts it from the spell
                // panel or from a staff; a staff spell only from a staff.
                const bool staffOnly = label.rfind("staff ", 0) == 0;
                for (const std::string& word : words) {
                    const std::string id = std::to_string(PropertyIdByName(HashStringBase<32>(word.c_str())));
                    for (const char* way : {"cast ", "staff "}) {
                        if (staffOnly && way[0] == 'c') continue;
                        if (auto found = evidence.spells.find(way + id); found != evidence.spells.end())
                            by.insert(found->second.begin(), found->second.end());
                    }
                }
            }
        }
        return out;
    }
};

std::string Table(const std::map<std::string, std::set<std::string>>& makers) {
    std::string text;
    for (const auto& [kind, by] : makers) {
        text += kind + ":";
        if (by.empty()) text += " nothing";
        // Each made name once, with its first maker and how many more.
        std::map<std::string, std::pair<std::string, size_t>> byName;
        for (const std::string& w : by) {
            const size_t colon = w.find("\": ");
            const std::string name = colon == std::string::npos ? std::string() : w.substr(0, colon + 1);
            auto& entry = byName[name];
            if (entry.second++ == 0) entry.first = w;
        }
        bool first = true;
        for (const auto& [name, entry] : byName) {
            text += (first ? " " : "; ") + entry.first;
            if (entry.second > 1) text += " (and " + std::to_string(entry.second - 1) + " more)";
            first = false;
        }
        text += "\n";
    }
    return text;
}

TEST(ContentReachabilityKinds, TheFactoriesTablesAreReadWhole) {
    const Kinds kinds = ReadKinds();
    std::map<std::string, size_t> counts;
    for (const auto& [label, words] : kinds.all) {
        ++counts[label.substr(0, label.find(' '))];
        for (const std::string& word : words)
            if (label.rfind("creature ", 0) != 0) {
                EXPECT_GT(PropertyIdByName(HashStringBase<32>(word.c_str())), 0) << label << ": " << word;
            }
    }
    // Every row of each table, counted by its maker calls.
    const auto makes = [](const char* file) {
        return testsupport::Occurrences(testsupport::SourceFile(file), "&Make<") +
               testsupport::Occurrences(testsupport::SourceFile(file), ", Make<");
    };
    EXPECT_EQ(counts["creature"], makes("Game/monsters/MonstersManager.cpp"));
    EXPECT_EQ(counts["object"], makes("Game/world/WorldEntities.cpp"));
    EXPECT_GT(counts["block"], makes("Game/world/nature/BlocksManager.cpp"));
    EXPECT_GE(counts["spell"], 12u);
    EXPECT_EQ(counts["staff"], 4u);
}

TEST_F(Reachability, EveryKindIsMadeByShippedContentAndEveryKnownGapIsStillMissing) {
    const Kinds kinds = ReadKinds();
    const Evidence evidence = Collect(true);
    const auto makers = Makers(kinds, evidence, *game->world);
    std::cout << "What makes each kind:\n" << Table(makers);
    std::vector<std::string> missing;
    std::vector<std::string> filled;
    for (const auto& [kind, by] : makers) {
        if (by.empty() && !kKnownGaps.count(kind)) missing.push_back(kind);
        if (!by.empty() && kKnownGaps.count(kind)) filled.push_back(kind);
    }
    for (const std::string& gap : kKnownGaps)
        if (!makers.count(gap)) filled.push_back(gap + " (no such kind)");
    std::string lines;
    for (const std::string& kind : missing) lines += "  " + kind + "\n";
    EXPECT_TRUE(missing.empty()) << "no shipped content makes these:\n" << lines;
    lines.clear();
    for (const std::string& kind : filled) lines += "  " + kind + "\n";
    EXPECT_TRUE(filled.empty()) << "made now; take them out of kKnownGaps:\n" << lines;
}

// ---- A copy of the data without what makes a kind -------------------------------------------

struct Removal {
    const char* entry;
    const char* text;
    const char* kind;
};

// The kind names the case: a stable, readable test name instead of the
// pointers' bytes, which change from one run to the next.
void PrintTo(const Removal& removal, std::ostream* out) {
    *out << removal.kind;
}

const Removal kRemovals[] = {
    {"data/wave.xml", "<ratio monster=\"cave_beast\"", "creature cave_beast"},
    {"data/recipes.xml", "<recipe name=\"mage_staff\"", "staff spell magic_transform"},
    {"data/wave.xml", "<ratio monster=\"beholder\"", "creature beholder"},
    {"data/recipes.xml", "<recipe name=\"hedgehog\"", "block Hedgehog (hedgehog)"},
    {"data/recipes.xml", "<recipe name=\"farm\"", "block Farm (farm)"},
};

// The main archive with the element that begins with the text taken out.
std::string CopyWithout(const std::string& folder, const Removal& removal) {
    std::optional<std::string> content = testsupport::ReadZipEntry(TOLVANE_MAIN_PAK, removal.entry);
    if (!content) return std::string();
    const size_t begin = content->find(removal.text);
    const size_t end = begin == std::string::npos ? begin : content->find("/>", begin);
    if (end == std::string::npos || content->find('>', begin) < end) return std::string();
    content->erase(begin, end + 2 - begin);
    const std::string path = folder + "/copy.pak";
    std::filesystem::copy_file(TOLVANE_MAIN_PAK, path, std::filesystem::copy_options::overwrite_existing);
    return testsupport::ChangeZipEntry(path, removal.entry, &*content) ? path : std::string();
}

class ReachabilityOnACopy : public Reachability, public ::testing::WithParamInterface<Removal> {
protected:
    ReachabilityOnACopy() : Reachability(Copy()) {}
    static std::string Copy() {
        static testsupport::TempDir folder;
        return CopyWithout(folder.path(), GetParam());
    }
};

TEST_P(ReachabilityOnACopy, TheKindIsMadeByNothingOnceItsMakerIsTakenOut) {
    const Kinds kinds = ReadKinds();
    const Evidence evidence = Collect(false);
    const auto makers = Makers(kinds, evidence, *game->world);
    ASSERT_TRUE(makers.count(GetParam().kind));
    EXPECT_TRUE(makers.at(GetParam().kind).empty()) << Table(makers);
}

INSTANTIATE_TEST_SUITE_P(Removals, ReachabilityOnACopy, ::testing::ValuesIn(kRemovals));

// The shipped archive makes each of them, on campaign level 1 alone.
TEST_F(Reachability, TheKindsTheCopiesLoseAreMadeByTheShippedData) {
    const Kinds kinds = ReadKinds();
    const Evidence evidence = Collect(false);
    const auto makers = Makers(kinds, evidence, *game->world);
    for (const Removal& removal : kRemovals) {
        ASSERT_TRUE(makers.count(removal.kind)) << removal.kind;
        EXPECT_FALSE(makers.at(removal.kind).empty()) << removal.kind;
    }
}

}  // namespace reachabilitytest
