// The level configuration's section of a save game, described once as a
// table of fields with the version that added each; Save and Load both walk
// it, so the layout and its gates live in one place.
#include "data/LevelConfig.h"

#include <cstdint>
#include <string>

#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/StringHelpers.h"

namespace {

enum class FieldKind { Int, Float, Flag, Text, Name, Header };

struct SectionField {
    FieldKind kind;
    // The first save version that holds the field.
    int32_t since;
    void* (*at)(LevelConfig&);
    // What an integer may hold: a save's value outside keeps the level
    // file's, as the numbers are squared, multiplied or added to rows.
    int32_t low = INT32_MIN;
    int32_t high = INT32_MAX;
    const char* name = "";
};

// Bounds of the integers: cells of a map side, seconds, counts.
constexpr int32_t MAX_CELLS = 4096;
constexpr int32_t MAX_SECONDS = 1000000;
constexpr int32_t MAX_COUNT = 100000;

#define FIELD(kind, since, member) \
    SectionField { FieldKind::kind, since, [](LevelConfig& c) -> void* { return &c.member; } }
#define INT_FIELD(member, low, high)                                                             \
    SectionField {                                                                               \
        FieldKind::Int, 0, [](LevelConfig& c) -> void* { return &c.member; }, low, high, #member \
    }

const SectionField SECTION[] = {
    INT_FIELD(coastline.low, 0, MAX_CELLS),
    INT_FIELD(coastline.high, 0, MAX_CELLS),
    INT_FIELD(rainInterval.low, 0, MAX_SECONDS),
    INT_FIELD(rainInterval.high, 0, MAX_SECONDS),
    INT_FIELD(rainDuration.low, 0, MAX_SECONDS),
    INT_FIELD(rainDuration.high, 0, MAX_SECONDS),
    INT_FIELD(lightRainPercent, 0, MAX_COUNT),
    INT_FIELD(rainPercent, 0, MAX_COUNT),
    INT_FIELD(stormPercent, 0, MAX_COUNT),
    FIELD(Float, 0, newTreeParam),
    INT_FIELD(waterAbsorb, 0, MAX_COUNT),
    FIELD(Float, 0, smallWaterRatio),
    FIELD(Float, 0, monsterHealt),
    FIELD(Float, 0, monsterStrength),
    FIELD(Float, 0, plantsLevelCoef),
    INT_FIELD(plantHarmlessDeep, 0, MAX_CELLS),
    INT_FIELD(plantHarmlessMaxPoints, 0, MAX_COUNT),
    INT_FIELD(plantPredatorMaxPoints, 0, MAX_COUNT),
    INT_FIELD(plantPredatorAttack, 0, MAX_COUNT),
    INT_FIELD(plantPredatorSpawnTime, 0, MAX_SECONDS),
    INT_FIELD(monstersWaveTime, 0, MAX_COUNT),
    INT_FIELD(monstersWaveLevel, 0, MAX_COUNT),
    FIELD(Float, 0, monstersWavePortalOffset.low),
    FIELD(Float, 0, monstersWavePortalOffset.high),
    INT_FIELD(monstersWaveCount, 0, MAX_COUNT),
    INT_FIELD(temperatureClass, INT32_MIN, INT32_MAX),
    INT_FIELD(temperatureLine, -MAX_CELLS, MAX_CELLS),
    INT_FIELD(crystalAndMushroomsRatio, 0, MAX_COUNT),
    INT_FIELD(crystalAndMushroomsDistance, 0, MAX_CELLS),
    INT_FIELD(crystalAndMushroomsTimer, 0, MAX_SECONDS),
    INT_FIELD(crystalAndMushroomsIterMax, 0, MAX_CELLS),
    FIELD(Flag, 250, noSea),
    FIELD(Flag, 250, underground),
    FIELD(Name, 0, planetType),
    FIELD(Text, 0, vegetationTemplate),
    FIELD(Text, 0, sizeTemplate),
    FIELD(Text, 0, humidityTemplate),
    FIELD(Text, 0, lanscapeTemplate),
    FIELD(Text, 0, temperatureTemplate),
    FIELD(Text, 0, name),
    FIELD(Text, 0, faunaTemplate),
    FIELD(Text, 128, difficulty),
    FIELD(Header, 153, header),
};

#undef FIELD
#undef INT_FIELD

// Level files may hold longer texts than a save string keeps: cut them,
// so that the section never holds a field its reader refuses.
std::string SaveText(std::string text) {
    CutUtf8(text, MAX_SAVE_STRING_BYTES);
    return text;
}

void WriteField(engFile& stream, const SectionField& field, LevelConfig& config) {
    void* at = field.at(config);
    switch (field.kind) {
        case FieldKind::Int: WriteInt32(stream, *static_cast<int32_t*>(at)); break;
        case FieldKind::Float: WriteFloat(stream, *static_cast<float*>(at)); break;
        case FieldKind::Flag: WriteUInt8(stream, *static_cast<bool*>(at) ? 1 : 0); break;
        case FieldKind::Text: WriteString(stream, SaveText(*static_cast<std::string*>(at))); break;
        case FieldKind::Name: WriteString(stream, static_cast<HashStringBase<32>*>(at)->ToString()); break;
        case FieldKind::Header: {
            const Ref<GameSaveHeader>& header = *static_cast<Ref<GameSaveHeader>*>(at);
            if (header) {
                header->Save(stream);
            } else {
                GameSaveHeader().Save(stream);
            }
            break;
        }
    }
}

bool ReadField(engFile& stream, const SectionField& field, LevelConfig& config) {
    void* at = field.at(config);
    switch (field.kind) {
        case FieldKind::Int: {
            int32_t value = 0;
            if (!ReadInt32(stream, &value)) return false;
            if (value < field.low || value > field.high) {
                engLog::Instance()->Write(engLog::Message(
                    engLog::LEVEL_WARNING, std::string("LevelConfig::Load() ") + field.name + " of " +
                                               std::to_string(value) + " is out of range, the level file's " +
                                               std::to_string(*static_cast<int32_t*>(at)) + " is used"));
                return true;
            }
            *static_cast<int32_t*>(at) = value;
            return true;
        }
        case FieldKind::Float: return ReadFloat(stream, static_cast<float*>(at));
        case FieldKind::Flag: {
            uint8_t byte = *static_cast<bool*>(at) ? 1 : 0;
            if (!ReadUInt8(stream, &byte)) return false;
            *static_cast<bool*>(at) = byte != 0;
            return true;
        }
        case FieldKind::Text: return ReadString(stream, *static_cast<std::string*>(at));
        case FieldKind::Name: {
            std::string text = static_cast<HashStringBase<32>*>(at)->ToString();
            if (!ReadString(stream, text)) return false;
            static_cast<HashStringBase<32>*>(at)->AssignString(text);
            return true;
        }
        case FieldKind::Header: {
            Ref<GameSaveHeader>& header = *static_cast<Ref<GameSaveHeader>*>(at);
            if (!header) header = new GameSaveHeader();
            return header->Load(stream);
        }
    }
    return false;
}

// "levels/default.xml" for a single level, else "levels/%1.xml" with the
// level number taken round the four campaign files (the remainder keeps the
// sign of the number, so 0 reads file 0).
std::string LevelFileOf(const LevelConfig& config, int levelNumber) {
    if (config.header && config.header->singleLevel != 0) return "levels/default.xml";
    const int64_t number = (static_cast<int64_t>(levelNumber) - 1) % 4 + 1;
    std::string path = "levels/%1.xml";
    return FormatArgInt(path, static_cast<int>(number));
}

}  // namespace

void LevelConfig::Save(engFile& stream) {
    for (const SectionField& field : SECTION) WriteField(stream, field, *this);
}

bool LevelConfig::Load(engFile& stream, int levelNumber) {
    LoadFile(LevelFileOf(*this, levelNumber));
    for (const SectionField& field : SECTION) {
        if (SaveVersion < field.since) continue;
        if (!ReadField(stream, field, *this)) return false;
    }
    ApplyTemplates();
    return true;
}
