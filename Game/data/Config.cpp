/*
 * Fills the parameter fields from an XML file and turns numbers into text. Each element's value is
 * read in three forms at once, and the overloaded Assign picks the one that fits the type of the
 * field with the matching name. Fields that no element names keep what they held.
 */
#include "data/Config.h"

#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "world/generation/LevelGenerator.h"

namespace {

// What one "param" element offers; each field takes the form of its type.
struct ParamValue {
    float number = 0.0f;
    IntRange pair;
    std::string text;
};

void Assign(int32_t& field, const ParamValue& v) { field = TruncateToInt(v.number); }
void Assign(float& field, const ParamValue& v) { field = v.number; }
void Assign(IntRange& field, const ParamValue& v) { field = v.pair; }
void Assign(std::string& field, const ParamValue& v) { field = v.text; }

}  // namespace

Config::Config(const std::string& path) { Load(path); }

void Config::Load(const std::string& path) {
    engXml document;
    if (!document.LoadFile(path) || !document.root.IsValid()) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Config: can't read '" + path + "'"));
        return;
    }
    for (engXmlNode e = document.root.FirstChildElement("param"); e.IsValid(); e = e.NextSiblingElement()) {
        std::string name = ReadAttributeString(e, "name", "");
        // The names compared below are the field names themselves, all lower-case, so "DayTime" in
        // the file reaches daytime.
        StringToLower(name);
        ParamValue value;
        e.GetAttributeFloat("value", value.number);
        value.pair = RoundRange(LevelGenerator::ReadRange(e, "value", FloatRange{}));
        value.text = ReadAttributeString(e, "value", "");
#define TOLVANE_CONFIG_ASSIGN(type, field) \
    if (name == #field) Assign(field, value);
        TOLVANE_CONFIG_PARAMETERS(TOLVANE_CONFIG_ASSIGN)
#undef TOLVANE_CONFIG_ASSIGN
    }
    // Needs all three lengths, which may come in any order, so it waits for the end of the loop.
    dayLength = daytime + nighttime + 2.0f * risefalltime;
}

std::string FormatThousands(int n) {
    if (n <= 999) return IntToString(n);
    // Both divisions drop the remainder: 1999 gives 1 and 9, "1.9k", and 1050 gives 1 and 0, "1k".
    const int thousands = n / 1000;
    const int tenths = (n % 1000) / 100;
    std::string text = tenths == 0 ? "%1k" : "%1.%2k";
    FormatArgInt(text, thousands);
    if (tenths != 0) FormatArgInt(text, tenths);
    return text;
}

std::string UInt64ToString(uint64_t value) { return std::to_string(value); }
