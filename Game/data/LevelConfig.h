// The level being played: its planet and templates, the numbers that steer
// the generation of a new map, the monster waves, the weather, the level
// flags and the awards of a match. It reads one level file, completes it
// from the planet list and "data/templates.xml", and holds the save header
// of the running game, which answers the technology mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/ValueRange.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/KeyedTables.h"
#include "framework/core/ReferenceCount.h"
#include "session/GameSaveHeader.h"

class engFile;

struct BlockReplacement {
    HashStringBase<32> from;
    HashStringBase<32> to;
};

// Block types a planet's template replaces by others, by the name hash of
// the block replaced.
class BlockReplacements : public KeyedValues<BlockReplacement> {
public:
    // The entry of a name hash; the empty entry when there is none.
    const BlockReplacement& Get(uint32_t fromHash) const {
        const BlockReplacement* entry = Find(fromHash);
        return entry ? *entry : empty;
    }

    BlockReplacement empty;
};

struct LevelAward {
    std::vector<std::string> resources;
    int32_t count = 0;
    // The award goes to the winner of the match.
    bool winner = false;
};

// An entry of the level's value list; the host sends the values to the
// members who join.
struct LevelValue {
    int32_t value = 0;
};

class LevelConfig : public ReferenceCount, public IInstance<LevelConfig> {
public:
    // Empty, with a new header; becomes the current LevelConfig.
    LevelConfig();
    // The same, then LoadFile(path).
    explicit LevelConfig(const std::string& path);
    LevelConfig(const LevelConfig&) = delete;
    LevelConfig& operator=(const LevelConfig&) = delete;

    // Reads the file's "level" element, then applies the templates. Without
    // one only the path changes.
    void LoadFile(const std::string& path);
    // Completes the record from the planet list and the templates document.
    void ApplyTemplates();

    // The save section; Load reads the level file again first and lays the
    // saved values over it. False on a short read, with the fields read
    // before kept.
    void Save(engFile& stream);
    bool Load(engFile& stream, int levelNumber);

    // Technology mode tests; false without a header.
    bool IsTreeMode() const;
    bool IsSandboxMode() const;
    bool IsRodadTreeMode() const;
    bool IsTechTreeMode() const;
    // The rules: normal (also without a header) or permanent death.
    bool IsNormalRules() const;
    bool IsPermanentDeathRules() const;
    // A campaign level, read from "levels/%1.xml".
    bool IsNumberedLevel() const;

    Ref<GameSaveHeader> header;
    BlockReplacements blockReplacements;
    std::vector<LevelAward> awards;
    std::string path;
    bool noSea = false;
    IntRange coastline;
    int32_t coastlineLimit = 0;
    IntRange rainInterval;
    IntRange rainDuration;
    int32_t lightRainPercent = 0;
    int32_t rainPercent = 0;
    int32_t stormPercent = 0;
    float newTreeParam = 0.0f;
    int32_t waterAbsorb = 0;
    float smallWaterRatio = 0.0f;
    int32_t caveArea = 0;
    IntRange caveHeight;
    IntRange caveWidth;
    int32_t caveNoStoneNumber = 0;
    float caveWithStoneRatio = 0.0f;
    IntRange caveDirtFloor;
    int32_t caveStalactite = 0;
    int32_t caveUpBorder = 0;
    float flyIslandsArea = 0.0f;
    IntRange flyIslandsHeight;
    IntRange flyIslandsWidth;
    int32_t waterPondsArea = 0;
    IntRange waterPondsHeight;
    IntRange waterPondsWidth;
    int32_t movesArea = 0;
    IntRange movesLength;
    float monsterHealt = 0.0f;
    float monsterStrength = 0.0f;
    float plantsLevelCoef = 0.0f;
    int32_t plantHarmlessDeep = 0;
    int32_t plantHarmlessMaxPoints = 0;
    int32_t plantPredatorMaxPoints = 0;
    int32_t plantPredatorAttack = 0;
    int32_t plantPredatorSpawnTime = 0;
    int32_t plantHarmlessSpawnTime = 0;
    IntRange minGraves;
    int32_t graveyards = 0;
    int32_t monstersWaveTime = 0;
    int32_t monstersWaveLevel = 0;
    FloatRange monstersWavePortalOffset;
    int32_t monstersWaveCount = 0;
    int32_t dirtWaveFreq = 0;
    int32_t dirtWaveSlope = 0;
    int32_t dirtWaveWidth = 0;
    int32_t dirtWaveAmp = 0;
    int32_t dirtWaveNoise = 0;
    FloatRange mountainsSpace;
    // 0 cold, 1 normal, 2 hot.
    int32_t temperatureClass = 0;
    int32_t temperatureLine = 0;
    int32_t crystalAndMushroomsRatio = 0;
    int32_t crystalAndMushroomsDistance = 0;
    int32_t crystalAndMushroomsTimer = 0;
    int32_t crystalAndMushroomsIterMax = 0;
    HashStringBase<32> planetType;
    std::string vegetationTemplate;
    std::string sizeTemplate;
    std::string humidityTemplate;
    std::string lanscapeTemplate;
    std::string temperatureTemplate;
    std::string faunaTemplate;
    std::string planetName;
    std::string name;
    std::string difficulty;
    int32_t planetId = 0;
    int32_t maxLandLayers = 0;
    int32_t biome1FrozenRadius = 0;
    int32_t grassDeep = 0;
    bool movesEmpty = false;
    bool movesNoStalactites = false;
    bool underground = false;
    bool isBiome = false;
    bool enableBoosts = false;
    bool pvp = false;
    IntRange dwarfProtectionRadius;
    FloatRange dwarfProtectionRatio;
    int32_t caveBorder = 0;
    bool disableRooms = false;
    std::vector<LevelValue> values;
};

// "very_easy" 0 to "nightmare" 5, letter case as written; any other text 2.
int32_t DifficultyIndex(const std::string& text);
