// The level configuration's section of a save game, described once as a
// table of fields with the version that added each; Save and Load both walk
// it, so the layout and its gates live in one place.
#include "data/LevelConfig.h"

#include <cstdint>
#include <string>

#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"

namespace {

enum class FieldKind { Int, Float, Flag, Text, Name, Header };

struct SectionField {
    FieldKind kind;
    // The first save version that holds the field.
    int32_t since;
    void* (*at)(LevelConfig&);
};

#define FIELD(kind, since, member) \
    SectionField { FieldKind::kind, since, [](LevelConfig& c) -> void* { return &c.member; } }

const SectionField SECTION[] = {
    FIELD(Int, 0, coastline.low),
    FIELD(Int, 0, coastline.high),
    FIELD(Int, 0, rainInterval.low),
    FIELD(Int, 0, rainInterval.high),
    FIELD(Int, 0, rainDuration.low),
    FIELD(Int, 0, rainDuration.high),
    FIELD(Int, 0, lightRainPercent),
    FIELD(Int, 0, rainPercent),
    FIELD(Int, 0, stormPercent),
    FIELD(Float, 0, newTreeParam),
    FIELD(Int, 0, waterAbsorb),
    FIELD(Float, 0, smallWaterRatio),
    FIELD(Float, 0, monsterHealt),
    FIELD(Float, 0, monsterStrength),
    FIELD(Float, 0, plantsLevelCoef),
    FIELD(Int, 0, plantHarmlessDeep),
    FIELD(Int, 0, plantHarmlessMaxPoints),
    FIELD(Int, 0, plantPredatorMaxPoints),
    FIELD(Int, 0, plantPredatorAttack),
    FIELD(Int, 0, plantPredatorSpawnTime),
    FIELD(Int, 0, monstersWaveTime),
    FIELD(Int, 0, monstersWaveLevel),
    FIELD(Float, 0, monstersWavePortalOffset.low),
    FIELD(Float, 0, monstersWavePortalOffset.high),
    FIELD(Int, 0, monstersWaveCount),
    FIELD(Int, 0, temperatureClass),
    FIELD(Int, 0, temperatureLine),
    FIELD(Int, 0, crystalAndMushroomsRatio),
    FIELD(Int, 0, crystalAndMushroomsDistance),
    FIELD(Int, 0, crystalAndMushroomsTimer),
    FIELD(Int, 0, crystalAndMushroomsIterMax),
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
        case FieldKind::Int: return ReadInt32(stream, static_cast<int32_t*>(at));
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
