/*
 * Turns a level file, the shared templates and the level configuration into a finished world.
 * Generate drives it all: it seeds two random generators, reads the level description into the
 * generator's fields, creates the grid, picks the start columns and then runs seventeen numbered
 * phases. The phases pass their results on through the world and those fields, so each builds on
 * what the earlier ones left and their order matters. The attribute readers turn missing or
 * malformed values into defaults, and the start-cell queries let phases keep clear of the starts
 * and the shop.
 */
#include "world/generation/LevelGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engXml.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

struct FixedSeeds {
    uint32_t engine;
    uint32_t twister;
};
// Shared by all generators and kept between runs: while set, each Generate call seeds from the
// same pair again. Empty means seeding from the clock.
std::optional<FixedSeeds> fixedSeeds;

// Low 32 bits of the time in 100-nanosecond units since 1970.
uint32_t ClockTwisterSeed() {
    // The cast drops the high bits, so the value wraps round about every 429 seconds.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    SplitStringSkipEmpty(text, separator, parts, 2);
    return parts;
}

// The result holds at least one entry: a missing or empty attribute becomes "any", which ListHolds
// accepts for every name.
std::vector<HashStringBase<32>> HashedList(const engXmlNode& element, const char* name) {
    std::vector<HashStringBase<32>> list;
    std::string text;
    if (element.GetAttribute(name, text))
        for (const std::string& part : Split(text, ',')) list.emplace_back(part);
    if (list.empty()) list.emplace_back("any");
    return list;
}

// Compares hashes, not text. An "any" entry matches whatever name is asked for.
bool ListHolds(const std::vector<HashStringBase<32>>& list, const HashStringBase<32>& name) {
    static const HashStringBase<32> any("any");
    for (const HashStringBase<32>& entry : list)
        if (entry.hash == name.hash || entry.hash == any.hash) return true;
    return false;
}

// A "range" value: N, or N% of the rows above (N >= 0) or below the horizon.
int RangeValue(const std::string& text, int height, int horizon) {
    // strtol stops at the percent sign, so "40%" reads as 40; text that starts with no number
    // gives 0.
    const int n = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    if (text.find('%') == std::string::npos) return n;
    // The sign picks the side that the percentage is taken of. With height 300 and horizon 100,
    // "50%" is 50 rows of the 100 above, while "-50%" is -100, from the 200 rows below.
    if (n < 0) return static_cast<int>((height - horizon) * 0.01 * n);
    return static_cast<int>(horizon * 0.01 * n);
}

}  // namespace

void LevelGenerator::SetFixedSeeds(uint32_t engineSeed, uint32_t twisterSeed) {
    fixedSeeds = FixedSeeds{engineSeed, twisterSeed};
}

void LevelGenerator::ClearFixedSeeds() { fixedSeeds.reset(); }

FloatRange LevelGenerator::ReadRange(const engXmlNode& element, const char* name, const FloatRange& fallback) {
    std::string text;
    if (!element.GetAttribute(name, text)) return fallback;
    std::vector<std::string> parts = Split(text, '-');
    if (parts.size() == 1) parts.push_back(parts[0]);
    // An attribute that is present but empty also ends here, as (0, 0) and not as the fallback.
    if (parts.size() != 2) return FloatRange{};
    return FloatRange{Platform::string_atof(parts[0].c_str()), Platform::string_atof(parts[1].c_str())};
}

float LevelGenerator::ReadPercent(const engXmlNode& element, const char* name, float fallback) {
    std::string text;
    // A plain number such as "40" counts as no percentage and gives the fallback, so callers that
    // accept both forms look for the sign themselves.
    if (!element.GetAttribute(name, text) || text.find('%') == std::string::npos) return fallback;
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

vec2<float> LevelGenerator::ReadValuePair(const engXmlNode& element, const char* path, const vec2<float>& fallback) {
    const engXmlNode node = element.FindElement(path);
    std::string text;
    if (!node.IsValid() || !node.GetAttribute("value", text)) return fallback;
    const std::vector<std::string> parts = Split(text, ',');
    // More than two numbers give the fallback; a single one serves as both values.
    if (parts.empty() || parts.size() > 2) return fallback;
    const float first = Platform::string_atof(parts[0].c_str());
    return vec2<float>(first, parts.size() == 2 ? Platform::string_atof(parts[1].c_str()) : first);
}

vec2<float> LevelGenerator::ReadSizeTemplate(const std::string& name) {
    return ReadValuePair(XmlLoader::Instance()->templates.root, ("sizes/" + name).c_str(), vec2<float>(350.0f, 100.0f));
}

bool LevelGenerator::ReadPlacementRule(PlacementRule& rule, const char* elementName) const {
    // Looked up before anything is written, which is what leaves the rule untouched on failure.
    const engXmlNode e = XmlLoader::Instance()->templates.root.FirstChildElement(elementName);
    if (!e.IsValid()) return false;
    std::string block;
    e.GetAttribute("block", block);
    rule.blockIndex = world ? world->FindBlockTypeIndex(HashStringBase<32>(block)) : -1;
    const IntRange depth = RoundRange(ReadRange(e, "range", FloatRange{1.0f, 3.0f}));
    rule.depthMin = depth.low;
    rule.depthMax = depth.high;
    rule.oasis = ReadPercent(e, "oasis", 0.0f);
    const IntRange oasisWidth = RoundRange(ReadRange(e, "oasisRange", FloatRange{}));
    rule.oasisMin = oasisWidth.low;
    rule.oasisMax = oasisWidth.high;
    // A rule that names no planets or no humidity applies to all of them.
    rule.planets = HashedList(e, "planets");
    rule.humidity = HashedList(e, "humidity");
    return true;
}

// Appends without clearing, so a caller that wants a fresh list empties it first. An unknown
// template adds nothing.
void LevelGenerator::ReadVegetation(const std::string& templateName, std::vector<VegetationItem>& out) const {
    const engXmlNode group = XmlLoader::Instance()->templates.root.FindElement(("vegetation/" + templateName).c_str());
    if (!group.IsValid()) return;
    for (engXmlNode e = group.FirstChildElement("item"); e.IsValid(); e = e.NextSiblingElement()) {
        VegetationItem item;
        e.GetAttribute("name", item.name);
        item.typeIndex = world && !item.name.empty() ? world->FindBlockTypeIndex(HashStringBase<32>(item.name)) : -1;
        // A percentage is of the world's width and loses its fraction before the product: "5%" of
        // 350 columns gives 5 * 350 / 100 = 17 points, and "2.5%" counts as 2%. Without the
        // attribute an item gets 2 points.
        const float percent = ReadPercent(e, "points", -1.0f);
        std::string points;
        if (e.GetAttribute("points", points) && points.find('%') != std::string::npos)
            item.points = static_cast<int>(percent) * (world ? world->width : 0) / 100;
        else if (!e.GetAttributeInt("points", item.points))
            item.points = 2;
        // Missing ranges become 0 to 0, which PlaceFieldsAndTrees takes as "no tree" for the
        // height and "no field" for the width.
        const IntRange h = RoundRange(ReadRange(e, "height", FloatRange{}));
        const IntRange w = RoundRange(ReadRange(e, "width", FloatRange{}));
        item.heightMin = h.low;
        item.heightMax = h.high;
        item.widthMin = w.low;
        item.widthMax = w.high;
        out.push_back(item);
    }
}

// The shop's column counts like a start. A horizon row of 0 switches the test off. As the distance
// is strict, d = 2 covers three columns around each.
bool LevelGenerator::NearStartPoint(int x, int d) const {
    if (!world || world->horizonRow == 0) return false;
    if (std::abs(world->shopCell.x - x) < d) return true;
    return StartPointIndexNear(x, d) >= 0;
}

// The same test, limited to a shop or start cell that lies in row y itself.
bool LevelGenerator::NearStartPointInRow(int x, int y, int d) const {
    if (!world || world->horizonRow == 0) return false;
    if (world->shopCell.y == y && std::abs(world->shopCell.x - x) < d) return true;
    for (const vec2<int>& start : world->spawnCells)
        if (start.y == y && std::abs(x - start.x) < d) return true;
    return false;
}

// Gives the first match in list order, not the nearest: with starts at columns 10 and 14, x = 13
// and d = 5 the answer is 0.
int LevelGenerator::StartPointIndexNear(int x, int d) const {
    if (!world) return -1;
    for (size_t i = 0; i < world->spawnCells.size(); ++i)
        if (std::abs(world->spawnCells[i].x - x) < d) return static_cast<int>(i);
    return -1;
}

// Needs width, height, horizon and world to be set, because percentages and ranges are turned into
// columns and rows here.
void LevelGenerator::ReadBlockRules(const engXmlNode& blocks) {
    blockRules.clear();
    for (engXmlNode e = blocks.FirstChildElement("block"); e.IsValid(); e = e.NextSiblingElement()) {
        BlockRule rule;
        e.GetAttribute("name", rule.name);
        rule.typeIndex = world->FindBlockTypeIndex(HashStringBase<32>(rule.name));
        if (rule.typeIndex < 0) {
            // A name that is no type may name the variants of the dirt types
            // ("<parent>_<name>"), one per parent.
            const std::vector<int> found = world->FindBlockTypesByNamePart("_" + rule.name);
            for (int index : found) {
                const BlockType* parent = world->GetBlockType(index) ? world->GetBlockType(index)->parent : nullptr;
                // Variants of parents that aren't dirt stay out of the table.
                if (!parent || !parent->HasPropertyOrParent(PROPERTY_DIRT)) continue;
                auto entry = std::find_if(rule.variants.begin(), rule.variants.end(),
                                          [&](const auto& v) { return v.first == parent->index; });
                if (entry == rule.variants.end()) rule.variants.emplace_back(parent->index, index);
                else entry->second = index;
            }
            // The first match becomes the rule's type, whether or not it went into the variants;
            // no match leaves -1.
            rule.typeIndex = found.empty() ? -1 : found[0];
        }

        std::string text;
        if (e.GetAttribute("points", text) && text.find('%') != std::string::npos) {
            // Unlike the vegetation points, fractions of a percent count here: "0.5%" of 400
            // columns gives 2.
            rule.points = static_cast<int>(width * ReadPercent(e, "points", -1.0f) * 0.01);
        } else {
            float points = 2.0f;
            e.GetAttributeFloat("points", points);
            rule.points = static_cast<int>(points);
        }

        text.clear();
        e.GetAttribute("count", text);
        const std::vector<std::string> count = Split(text, '-');
        // "3-6" gives 3 to 6 and "4" gives 4 to 4. A missing count, or one with more parts, falls
        // to 0 to 10.
        if (count.size() == 2 || count.size() == 1) {
            rule.countMin = StringToInt(count[0]);
            rule.countMax = StringToInt(count.back());
        } else {
            rule.countMin = 0;
            rule.countMax = 10;
        }

        text.clear();
        e.GetAttribute("range", text);
        // Lower case first, so that "Surface" is recognised as well.
        StringToLower(text);
        // Without a usable range the veins may start anywhere underground.
        rule.rangeTop = horizon;
        rule.rangeBottom = height - 1;
        if (text.find("surface") != std::string::npos) {
            rule.surface = true;
        } else {
            const std::vector<std::string> range = Split(text, ',');
            if (range.size() == 2) {
                const int a = RangeValue(range[0], height, horizon);
                const int b = RangeValue(range[1], height, horizon);
                // Values count upwards from the horizon, while rows count downwards, hence the
                // subtraction. With height 300 and horizon 100, "50%,-50%" gives 50 and -100, so
                // rows 50 to 200. The limits keep the range from leaving the grid.
                rule.rangeTop = std::max(0, horizon - a);
                rule.rangeBottom = std::min(height, horizon - b);
            }
        }

        e.GetAttributeInt("dheight", rule.dheight);
        text.clear();
        if (e.GetAttribute("onblock", text)) {
            StringToLower(text);
            rule.onblock = world->FindBlockTypeIndex(HashStringBase<32>(text));
        }
        blockRules.push_back(rule);
    }
}

void LevelGenerator::ChooseStartCells(bool multiplayer) {
    std::vector<vec2<int>>& starts = world->spawnCells;
    starts.clear();
    if (multiplayer) {
        // Half the distance between start and mirror, on a random side. With columns 225 and 125
        // around centre 175, d is 50 or -50. The sign decides who starts where, since the first
        // cell gets the player's home and the last the enemy's.
        const int d = ((startX - mirrorX) / 2) * RandomSign();
        starts.emplace_back(centre + d, 0);
        starts.emplace_back(centre - d, 0);
        world->shopCell.x = centre;
    } else {
        const int x = RandomRange(mirrorX, startX);
        starts.emplace_back(x, 0);
        // The viewport's width in blocks, so the shop stands one screen away from the start. A
        // block size of 0 would divide by zero and gives a distance of 0.
        const int s = world->blockSize > 0 ? world->viewportSize.x / world->blockSize : 0;
        const int side = RandomRange(0, 1);
        // Side 0 tries the right and side 1 the left; the next line turns to the other side when
        // that is off the grid. With width 350, x = 340 and s = 30, the right gives 370, so the
        // shop goes to 310.
        int shop = x + (1 - 2 * side) * s;
        if (shop < 0 || shop >= width) shop = x + (2 * side - 1) * s;
        // Both sides off the grid: the shop still stands where the surface
        // pass reaches.
        if (shop < 0 || shop >= width) {
            const int margin = LevelConfig::Instance()->coastline.high;
            shop = std::clamp(shop, std::min(margin, width - 1), std::max(width - margin - 1, 0));
        }
        world->shopCell.x = shop;
    }
    world->shopCell.y = 0;
    world->trackedCell = starts.front();
}

bool LevelGenerator::Generate(World* target, int* status, const std::string& levelFile) {
    if (!target) return false;
    // Both pointers are set before anything can fail, so they keep the target even when false is
    // returned.
    world = target;
    CurrentWorld = target;

    // Phases draw from both generators, so a level repeats only if both get fixed seeds.
    if (fixedSeeds) {
        Platform::rand_seed(fixedSeeds->engine);
        SeedRandom(fixedSeeds->twister);
    } else {
        Platform::rand_seed(static_cast<unsigned int>(std::time(nullptr)));
        SeedRandom(ClockTwisterSeed());
    }

    if (status) *status = 1;
    engXml document;
    if (!document.LoadFile(levelFile)) {
        std::string message = "ERROR: While generating level in file: %1.";
        Messager::Instance()->AddMessage(-1, FormatArg(message, levelFile), 2);
        if (status) *status = 2;
        return false;
    }
    const engXmlNode level = document.root.FirstChildElement("level");
    const engXmlNode blocks = level.IsValid() ? level.FirstChildElement("blocks") : engXmlNode();
    // One test covers a missing "level" and a missing "blocks". status stays at 1 here, as 2
    // stands for an unreadable file.
    if (!blocks.IsValid()) return false;

    LevelConfig* config = LevelConfig::Instance();
    const vec2<float> size = ReadSizeTemplate(config->sizeTemplate);
    width = RoundHalfUp(size.x);
    height = RoundHalfUp(size.y);
    // A size of 0 or less would leave no grid to build on.
    if (width < 1 || width > 500) width = 100;
    // Each side is checked alone and replaced, not clamped: 600 by 80 becomes 100 by 80.
    if (height < 1 || height > 500) height = 100;

    horizon = 10;
    level.GetAttributeInt("horizont", horizon);
    // Checked after the height is settled. A row outside the grid's height is replaced by a third
    // of it, 33 for a height of 100.
    if (horizon < 0 || horizon > height) horizon = height / 3;

    std::string startText;
    level.GetAttribute("startpoint", startText);
    int offset = 0;
    // A percentage is of half the width, a plain number is in columns. "20%" of width 400 gives an
    // offset of 40, so with centre 200 the start is at 240 and its mirror at 160.
    const size_t percent = startText.find('%');
    if (percent == std::string::npos)
        offset = StringToInt(startText);
    else
        offset = static_cast<int>(width * 0.5 * 0.01 * StringToInt(startText.substr(0, percent)));
    centre = width / 2;
    // A negative offset would put the start left of the grid and its mirror
    // right of it.
    startX = std::clamp(centre + offset, 0, width - 1);
    mirrorX = std::clamp(centre - offset, 0, width - 1);

    landscape = config->lanscapeTemplate == "hills" ? 1 : config->lanscapeTemplate == "mountains" ? 2 : 0;

    ReadBlockRules(blocks);

    world->Create(width, height);
    world->horizonRow = horizon;
    world->IndexBlockTypes();

    vegetation.clear();
    // Must follow Create, since percentage points are taken from the world's width.
    ReadVegetation(config->vegetationTemplate, vegetation);

    placement = PlacementRule();
    for (const char* name : {"generateSand", "generateSnow"}) {
        // A fresh rule for each turn, so nothing read for sand carries over to snow. Sand is tried
        // first and the first rule that fits both planet and humidity wins; if neither fits,
        // placement keeps its block index of -1.
        PlacementRule rule;
        if (!ReadPlacementRule(rule, name)) continue;
        if (ListHolds(rule.planets, config->planetType) &&
            ListHolds(rule.humidity, HashStringBase<32>(config->humidityTemplate))) {
            placement = rule;
            break;
        }
    }

    // Without a Game instance the level is laid out for a single player.
    const Game* game = Game::PeekInstance();
    ChooseStartCells(game && game->multiplayer);

    // The callback may be unset. Phases are reported even when their optional step is skipped, so
    // a listener gets 1 to 17 in every completed run.
    const auto done = [this](int phase) {
        if (phaseDone) phaseDone(phase);
    };
    LookUpTypesAndLayers();
    done(1);
    PlanAreas();
    done(2);
    BuildFrame();
    done(3);
    SurfacePass();
    done(4);
    LayVeins();
    done(5);
    PlaceRockPatches();
    done(6);
    PlaceFlyIslands();
    done(7);
    DigTunnels();
    done(8);
    MakeCaves();
    // Comes after the caves, whose floors the ambushes use, and before the crystals, which keep
    // off the ambush points.
    if (config->isBiome) PlaceZombieAmbushes(level);
    done(9);
    PlaceFieldsAndTrees();
    done(10);
    if (config->planetId == 5) {
        LayObsidianVeins();
        LayMineRails();
    }
    done(11);
    PlaceRooms();
    done(12);
    PlaceBoosts(level);
    done(13);
    if (config->planetId == 1) BuildPyramidInteriors();
    done(14);
    PlaceCrystalsAndMushrooms();
    done(15);
    // Runs after the phases that place blocks, because it marks the first blocked cell of each
    // column as it stands now.
    if (config->temperatureClass == 0) CoverWithSnow();
    done(16);
    SetUpWorld();
    done(17);
    return true;
}

void LevelGenerator::SetUpWorld() {
    const LevelConfig* config = LevelConfig::Instance();
    std::vector<vec2<int>>& starts = world->spawnCells;
    // Taken again from the list, so that the home stands where the first start cell is after the
    // phases have run.
    if (!starts.empty()) world->trackedCell = starts.front();
    if (ItemEntity* home = world->CreateEntity(world->FindItem(HashStringBase<32>("home")), world->trackedCell))
        world->trackedObjectId = static_cast<int32_t>(home->id);
    // Two start cells exist in multiplayer only, so a single-player level gets no enemy home.
    if (starts.size() > 1) world->CreateEntity(world->FindItem(HashStringBase<32>("home_enemy")), starts.back());
    if (config->isBiome) {
        if (config->pvp && config->planetId == 7)
            world->CreateEntity(world->FindItemWithProperty(PROPERTY_GOBLIN_HORN), world->shopCell);
        // A biome has no shop. Its cell is reset after the horn has used it as its place.
        world->shopCell = vec2<int>();
    } else if (!world->shopCell.IsZero()) {
        const char* shop = config->underground ? "shop_goblin" : "shop";
        world->CreateEntity(world->FindItem(HashStringBase<32>(shop)), world->shopCell);
    }
    world->SetParallax(config->planetType);
    world->GenerateUndergroundCaves();
    world->FinishLevelSetup();
    world->CenterView();
}
