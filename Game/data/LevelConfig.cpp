/*
 * Reads one level's XML into generation and rule settings, giving most absent parameters a
 * default. LoadFile stores the level's own values first, then ApplyTemplates fills the names left
 * empty from the planet type and adds temperature, weather and block replacements from shared
 * tables. That order lets a level override its planet. The header receives the chosen names and
 * difficulty, and its modes answer the queries at the end.
 */
#include "data/LevelConfig.h"

#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "session/Messager.h"
#include "world/generation/LevelGenerator.h"
#include "world/generation/PlanetTypes.h"

namespace {

// The element's presence is the switch; its value is not looked at, so even one saying "false"
// turns the option on.
bool Present(const engXmlNode& level, const char* path) { return level.FindElement(path).IsValid(); }

// The fraction is cut, not rounded: 12.9 becomes 12.
int32_t Percent(const engXmlNode& level, const char* path) {
    return TruncateToInt(ReadParamPercent(level, path));
}

// The whole-number defaults pass through a float range because the reader works in floats; the
// result is then rounded back.
IntRange IntPair(const engXmlNode& level, const char* path, int32_t low, int32_t high) {
    const FloatRange fallback{static_cast<float>(low), static_cast<float>(high)};
    return RoundRange(ReadParamRange(level, path, fallback));
}

FloatRange FloatPair(const engXmlNode& level, const char* path, float low, float high) {
    return ReadParamRange(level, path, FloatRange{low, high});
}

std::string Text(const engXmlNode& level, const char* path, const char* fallback) {
    return ReadChildValueString(level, path, fallback);
}

}  // namespace

LevelConfig::LevelConfig() : header(new GameSaveHeader()) {}

// Delegates first so that the header exists when LoadFile reaches ApplyTemplates, which writes
// into it.
LevelConfig::LevelConfig(const std::string& levelPath) : LevelConfig() { LoadFile(levelPath); }

// Without a "level" element only the path changes; the other fields keep their values and no
// templates are applied.
void LevelConfig::LoadFile(const std::string& levelPath) {
    path = levelPath;
    engXml document;
    document.LoadFile(levelPath);
    const engXmlNode level = document.root.FirstChildElement("level");
    if (!level.IsValid()) return;

    name = ReadAttributeString(level, "name", "");
    // Trimmed before the test below, so a name with leading blanks before its '%' is still
    // localized.
    StringTrim(name, " \t");
    // A leading '%' marks a text key: "%first_level" is looked up as "first_level".
    if (!name.empty() && name[0] == '%') name = LocalizeUtf8(name.c_str() + 1);

    noSea = Present(level, "params/nosea");
    coastline = IntPair(level, "params/coastline", 3, 15);
    int horizont = 0;
    level.GetAttributeInt("horizont", horizont);
    // The level's "horizont" attribute is the default here: with horizont at 200 and no
    // coastlineLimit the limit is 200, with neither it is 0.
    coastlineLimit = ReadChildValueInt(level, "params/coastlineLimit", horizont);
    newTreeParam = ReadParamFloat(level, "params/newTreeParam", 0.0f);
    caveArea = Percent(level, "params/caveArea");
    caveHeight = IntPair(level, "params/caveHeight", 2, 6);
    caveWidth = IntPair(level, "params/caveWidth", 5, 15);
    caveNoStoneNumber = ReadChildValueInt(level, "params/caveNoStoneNumber", 2);
    caveWithStoneRatio = ReadParamFloat(level, "params/caveWithStoneRatio", 0.5f);
    caveDirtFloor = IntPair(level, "params/caveDirtFloor", 10, 50);
    caveStalactite = Percent(level, "params/caveStalactite");
    caveUpBorder = ReadChildValueInt(level, "params/caveUpBorder", 10);
    flyIslandsArea = ReadParamFloat(level, "params/flyIslandsArea", 0.0f);
    flyIslandsHeight = IntPair(level, "params/flyIslandsHeight", 2, 6);
    flyIslandsWidth = IntPair(level, "params/flyIslandsWidth", 5, 15);
    movesArea = Percent(level, "params/movesArea");
    movesLength = IntPair(level, "params/movesLength", 5, 15);
    monsterHealt = ReadParamFloat(level, "params/monsterHealt", 1.0f);
    monsterStrength = ReadParamFloat(level, "params/monsterStrength", 0.5f);
    plantsLevelCoef = ReadParamFloat(level, "params/plantsLevelCoef", 10.0f);
    plantHarmlessDeep = ReadChildValueInt(level, "params/plantHarmlessDeep", 3);
    plantHarmlessMaxPoints = ReadChildValueInt(level, "params/plantHarmlessMaxPoints", 5);
    plantPredatorMaxPoints = ReadChildValueInt(level, "params/plantPredatorMaxPoints", 10);
    plantPredatorAttack = Percent(level, "params/plantPredatorAttack");
    plantPredatorSpawnTime = ReadChildValueInt(level, "params/plantPredatorSpawnTime", 100);
    plantHarmlessSpawnTime = ReadChildValueInt(level, "params/plantHarmlessSpawnTime", 100);
    minGraves = IntPair(level, "params/minGraves", 2, 3);
    graveyards = ReadChildValueInt(level, "params/graveyards", 3);
    monstersWaveTime = ReadChildValueInt(level, "params/monstersWaveTime", 5);
    monstersWaveLevel = ReadChildValueInt(level, "params/monstersWaveLevel", 4);
    monstersWavePortalOffset = FloatPair(level, "params/monstersWavePortalOffset", 20.0f, 30.0f);
    monstersWaveCount = ReadChildValueInt(level, "params/monstersWaveCount", 10);
    dirtWaveFreq = ReadChildValueInt(level, "params/dirtWaveFreq", 4);
    dirtWaveSlope = ReadChildValueInt(level, "params/dirtWaveSlope", 5);
    dirtWaveWidth = ReadChildValueInt(level, "params/dirtWaveWidth", 5);
    dirtWaveAmp = ReadChildValueInt(level, "params/dirtWaveAmp", 10);
    dirtWaveNoise = ReadChildValueInt(level, "params/dirtWaveNoise", 4);
    // Both ends are equal, so the default is the single value -20, not a spread.
    mountainsSpace = FloatPair(level, "params/mountainsSpace", -20.0f, -20.0f);
    crystalAndMushroomsRatio = ReadChildValueInt(level, "params/crystalAndMushroomsRatio", 1000);
    crystalAndMushroomsDistance = ReadChildValueInt(level, "params/crystalAndMushroomsDistance", 5);
    crystalAndMushroomsTimer = ReadChildValueInt(level, "params/crystalAndMushroomsTimer", 30);
    crystalAndMushroomsIterMax = ReadChildValueInt(level, "params/crystalAndMushroomsIterMax", 20);
    planetType = HashStringBase<32>(Text(level, "params/planetType", "usual_medium"));
    vegetationTemplate = Text(level, "params/vegetationTemplate", "normal");
    sizeTemplate = Text(level, "params/sizeTemplate", "normal");
    humidityTemplate = Text(level, "params/humidityTemplate", "normal");
    // This and the next two names default to empty, which tells ApplyTemplates to take the
    // planet's own. The three above default to "normal" and are never taken from the planet.
    lanscapeTemplate = Text(level, "params/lanscapeTemplate", "");
    temperatureTemplate = Text(level, "params/temperatureTemplate", "");
    faunaTemplate = Text(level, "params/faunaTemplate", "");
    // Empty means not given, and leaves the header's difficulty alone.
    difficulty = Text(level, "params/difficulty", "");
    maxLandLayers = ReadChildValueInt(level, "params/maxLandLayers", 0);
    biome1FrozenRadius = ReadChildValueInt(level, "params/biome1FrozenRadius", 0);
    grassDeep = ReadChildValueInt(level, "params/grassDeep", 0);
    movesEmpty = Present(level, "params/movesEmpty");
    movesNoStalactites = Present(level, "params/movesNoStalactites");
    underground = Present(level, "params/underground");
    isBiome = Present(level, "params/isBiome");
    enableBoosts = Present(level, "params/enableBoosts");
    pvp = Present(level, "params/pvp");
    dwarfProtectionRadius = IntPair(level, "params/dwarfProtectionRadius", 0, 0);
    dwarfProtectionRatio = FloatPair(level, "params/dwarfProtectionRatio", 0.0f, 0.0f);
    caveBorder = ReadChildValueInt(level, "params/caveBorder", 6);
    disableRooms = Present(level, "params/disableRooms");

    // Cleared so that loading again does not add to the previous awards.
    awards.clear();
    for (engXmlNode e = level.FirstChildElement("mp_awards").FirstChildElement("award"); e.IsValid();
         e = e.NextSiblingElement()) {
        LevelAward award;
        award.resources = ReadAttributeList(e, "res", ',');
        const IntRange count = RoundRange(LevelGenerator::ReadRange(e, "count", FloatRange{1.0f, 1.0f}));
        // The amount is drawn once, at load, and then stays fixed for this config; a missing
        // "count" gives the range 1 to 1.
        award.count = RandomRange(count.low, count.high);
        award.winner = ReadAttributeBool(e, "winner", false);
        awards.push_back(award);
    }
    // Comes last, since it reads the planet type, template names, difficulty and underground flag
    // set above.
    ApplyTemplates();
}

// The planet, temperature and header parts need no templates and are done first, so they hold even
// when the templates are not loaded.
void LevelConfig::ApplyTemplates() {
    const PlanetTypes* planets = PlanetTypes::Instance();
    planetId = planets->FindByName(planetType);
    // Only empty names are filled, so what the level file states wins over the planet.
    if (faunaTemplate.empty()) faunaTemplate = planets->GetFaunaTemplate(planetId);
    if (temperatureTemplate.empty()) temperatureTemplate = planets->GetTemperatureTemplate(planetId);
    if (lanscapeTemplate.empty()) lanscapeTemplate = planets->GetLandscapeTemplate(planetId);
    planetName = planets->GetPlanetName(planetId);

    // Any name other than "cold" or "hot", an unknown one included, counts as 1, the middle class.
    temperatureClass = temperatureTemplate == "cold" ? 0 : temperatureTemplate == "hot" ? 2 : 1;
    const Config* config = Config::Instance();
    // The order must match temperatureClass, which indexes this array: 0 cold, 1 normal, 2 hot.
    const int32_t lines[] = {config->tcoldline, config->tnormalline, config->thotline};
    // Underground levels use 200 whatever their class, though the class itself is still kept.
    temperatureLine = underground ? 200 : lines[temperatureClass];

    if (header) {
        header->planetName = planetType.ToString();
        header->humidityName = humidityTemplate;
        header->sizeName = sizeTemplate;
        if (!difficulty.empty()) header->difficulty = DifficultyIndex(difficulty);
    }

    const XmlLoader* loader = XmlLoader::Instance();
    // Leaving here keeps the earlier weather values and block replacements unchanged.
    if (!loader->templates.loaded) {
        Messager::Instance()->AddMessage(-1, "ERROR: Loading templates.", 2);
        return;
    }
    const engXmlNode root = loader->templates.root;
    const engXmlNode humidity =
        root.FirstChildElement("humidity").FirstChildElement(humidityTemplate.c_str());
    // The template name is used as an element name. An unknown one leaves the weather fields as
    // they were; the defaults below only cover children missing from a template that exists.
    if (humidity.IsValid()) {
        rainInterval = IntPair(humidity, "rainInterval", 30, 40);
        rainDuration = IntPair(humidity, "rainDuration", 20, 30);
        lightRainPercent = Percent(humidity, "mrain");
        rainPercent = Percent(humidity, "rain");
        stormPercent = Percent(humidity, "storm");
        waterAbsorb = ReadChildValueInt(humidity, "waterAbsorb", 300);
        smallWaterRatio = ReadParamFloat(humidity, "smallWARatio", 0.3f);
        waterPondsArea = Percent(humidity, "waterPondsArea");
        waterPondsHeight = IntPair(humidity, "waterPondsHeight", 2, 4);
        waterPondsWidth = IntPair(humidity, "waterPondsWidth", 5, 10);
    }
    // Emptied before the early return, so replacements from a previous planet do not linger.
    blockReplacements.Clear();
    // An empty planet name names no planet: it must not read the whole list.
    if (planetName.empty()) return;
    const engXmlNode replacements =
        root.FirstChildElement("block_replace").FirstChildElement(planetName.c_str());
    for (engXmlNode e = replacements.FirstChildElement(); e.IsValid(); e = e.NextSiblingElement()) {
        // The element's own name is the block to replace and "to" names its substitute: an element
        // called dirt with "to" set to sand maps dirt to sand. The entry is keyed by the hash of
        // the first.
        const HashStringBase<32> from(e.GetName());
        const HashStringBase<32> to(ReadAttributeString(e, "to", ""));
        blockReplacements.Set(from.hash, BlockReplacement{from, to});
    }
}

// True for both tree modes; the two queries further down tell them apart. Without a header, these
// mode queries answer false.
bool LevelConfig::IsTreeMode() const {
    return header && (header->techMode == TechRodadTree || header->techMode == TechTree);
}

bool LevelConfig::IsSandboxMode() const { return header && header->techMode == TechSandbox; }

bool LevelConfig::IsRodadTreeMode() const { return header && header->techMode == TechRodadTree; }

bool LevelConfig::IsTechTreeMode() const { return header && header->techMode == TechTree; }

// The exception among these queries: no header counts as normal rules. A ruleMode other than 0 or
// 1 is neither normal nor permanent death.
bool LevelConfig::IsNormalRules() const { return !header || header->ruleMode == 0; }

bool LevelConfig::IsPermanentDeathRules() const { return header && header->ruleMode == 1; }

bool LevelConfig::IsNumberedLevel() const { return header && header->singleLevel == 0; }

// The result is the word's position, so "hard" gives 3. The match is exact, letter case included;
// an unknown or empty text gives 2, the same as "normal".
int32_t DifficultyIndex(const std::string& text) {
    static const char* const WORDS[] = {"very_easy", "easy", "normal", "hard", "very_hard", "nightmare"};
    // The bound must equal the number of words in the table.
    for (int32_t i = 0; i < 6; ++i)
        if (text == WORDS[i]) return i;
    return 2;
}
