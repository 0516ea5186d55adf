/*
 * Writes and reads the header record of a saved game and turns its fields into text for display.
 * Save and Load go through the same fields in the same order, and Load uses the version at the
 * front to decide which fields exist and how wide the title's units are. That version travels to
 * ReadWideString through the global SaveVersion, which Load sets for the length of the read. After
 * the fields, Load looks up which game files the slot holds. The getters work on the loaded values
 * and give an empty string for a mode or name they can't resolve.
 */
#include "session/GameSaveHeader.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "IEngine.h"
#include "data/XmlLoader.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "session/GameSaves.h"

// Starts at the current format, so a wide string read outside any load is taken to have 4-byte
// units.
int32_t SaveVersion = SAVE_FORMAT_VERSION;

namespace {

std::vector<uint16_t> ToUtf16(const std::wstring& text) {
    std::vector<uint16_t> units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        const uint32_t code = static_cast<uint32_t>(c);
        // Code points above U+FFFF are split into a surrogate pair: U+1F600 leaves 0xF600 after
        // the subtraction, giving 0xD83D and 0xDE00. Anything above U+10FFFF has no pair and
        // becomes U+FFFD.
        if (code > 0xFFFF && code <= 0x10FFFF) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code > 0xFFFF ? 0xFFFD : code));
        }
    }
    return units;
}

// Pairs join; a lone surrogate becomes U+FFFD. Stops at the first zero.
std::wstring FromUtf16(const std::vector<uint16_t>& units) {
    std::wstring text;
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const uint16_t u = units[i];
        // The bound on i + 1 comes before the look at the next unit, so a high surrogate at the
        // very end falls through to the replacement branch.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            text.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            text.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            text.push_back(static_cast<wchar_t>(u));
        }
    }
    return text;
}

bool WideUnitsAreFourBytes(int32_t version) {
    // Versions 230 to 259 lie between the two ranges and use 2-byte units. The current format must
    // stay on the 4-byte side, because WriteWideString writes nothing else.
    return (version >= 199 && version <= 229) || version > 259;
}

}  // namespace

bool WriteWideString(engFile& stream, const std::wstring& text) {
    const std::vector<uint16_t> units = ToUtf16(text);
    // The count includes the closing zero, and the check comes before the first write, so a
    // refused text leaves the stream untouched.
    if (units.size() + 1 > MAX_SAVE_STRING_FIELD) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "WriteWideString() text of " + std::to_string(units.size()) +
                                     " units is longer than 999, not written"));
        return false;
    }
    bool ok = WriteInt32(stream, static_cast<int32_t>(units.size() + 1));
    // The write stands before "&& ok" so that it still runs after an earlier failure; the result
    // stays false from then on.
    for (uint16_t unit : units) ok = WriteUInt32(stream, unit) && ok;
    return WriteUInt32(stream, 0) && ok;
}

bool ReadWideString(engFile& stream, std::wstring& out) {
    // A stream that is not open counts as success and leaves out as it was.
    if (!stream.IsOpen()) return true;
    uint32_t count = 0;
    // The count comes from the file, so it is checked before it sizes the buffer. A count of 0 is
    // accepted and gives an empty text.
    if (!ReadUInt32(stream, &count) || count > MAX_SAVE_STRING_FIELD) return false;
    const bool wide = WideUnitsAreFourBytes(SaveVersion);
    std::vector<uint16_t> units(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (wide) {
            uint32_t unit = 0;
            if (!ReadUInt32(stream, &unit)) return false;
            units[i] = static_cast<uint16_t>(unit);
        } else {
            uint8_t bytes[2];
            if (stream.Read(bytes, 2) == 0) return false;
            // The low byte comes first: 0x41 0x04 becomes 0x0441.
            units[i] = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        }
    }
    // Assigned only once all units are read, so a failed read leaves the caller's text unchanged.
    out = FromUtf16(units);
    return true;
}

bool GameSaveHeader::Save(engFile& stream) const {
    // The constant, not SaveVersion, which may hold an older file's version while a load is
    // running.
    WriteInt32(stream, SAVE_FORMAT_VERSION);
    WriteInt32(stream, techMode);
    WriteInt32(stream, ruleMode);
    WriteInt32(stream, difficulty);
    WriteInt32(stream, singleLevel);
    WriteInt32(stream, currentPart);
    WriteInt32(stream, highestPart);
    WriteFloat(stream, playTime);
    // Cut rather than refused: a refused field would shift every later one.
    for (std::string text : {planetName, sizeName, humidityName}) {
        // text is a copy, so the header in memory keeps its full names.
        CutUtf8(text, MAX_SAVE_STRING_BYTES);
        WriteString(stream, text);
    }
    // Halved because ToUtf16 can make two units of one character; the cut title thus has at most
    // MAX_SAVE_STRING_BYTES units.
    std::wstring shortTitle = title.substr(0, MAX_SAVE_STRING_BYTES / 2);
    return WriteWideString(stream, shortTitle);
}

bool IsNewerVersion(const char* reader, const engFile& stream, int32_t version) {
    if (version <= SAVE_FORMAT_VERSION) return false;
    const wchar_t* path = stream.GetPath();
    const std::string name =
        path && *path ? "'" + TextConverter::Instance()->WideToUtf8(path) + "'" : std::string("a stream");
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_ERROR, std::string(reader) + " " + name + " has format version " + std::to_string(version) +
                                 ", newer than " + std::to_string(SAVE_FORMAT_VERSION) +
                                 " that this game writes: refused"));
    return true;
}

bool GameSaveHeader::Load(engFile& stream, std::string* why) {
    // The destructor puts SaveVersion back on every return path. The old value is captured at
    // construction, so this must stand before the assignment of the new version.
    struct RestoreVersion {
        int32_t saved = SaveVersion;
        ~RestoreVersion() { SaveVersion = saved; }
    } restore;
    // Returns false so that a refusal is a single return statement; the reason is dropped when the
    // caller passed no why.
    const auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    int32_t version = 0;
    if (!ReadInt32(stream, &version)) return refuse("the record is cut before its version");
    if (IsNewerVersion("GameSaveHeader::Load()", stream, version))
        return refuse("its format version " + std::to_string(version) + " is newer than " +
                      std::to_string(SAVE_FORMAT_VERSION) + " that this game writes");
    SaveVersion = version;
    // The order must match the writes in Save, since the record carries no field names.
    for (int32_t* field : {&techMode, &ruleMode, &difficulty, &singleLevel, &currentPart, &highestPart})
        if (!ReadInt32(stream, field)) return refuse("the record is cut inside its numbers");
    // currentPart counts from 1 and highestPart from 0, so part 5 needs a highest index of at
    // least 4. The INT32_MIN test keeps currentPart - 1 from overflowing.
    if (currentPart > INT32_MIN && highestPart < currentPart - 1) highestPart = currentPart - 1;
    // Records before version 130 hold no play time; reading one there would take the bytes of the
    // planet name.
    if (version >= 130) {
        if (!ReadFloat(stream, &playTime)) return refuse("the record is cut inside its numbers");
    } else {
        playTime = 0.0f;
    }
    if (!ReadString(stream, planetName) || !ReadString(stream, sizeName) || !ReadString(stream, humidityName))
        return refuse("a name is cut or longer than its reader takes");
    if (version >= 177 && !ReadWideString(stream, title))
        return refuse("the title is cut or longer than its reader takes");
    // Tested after the raise above, so a currentPart of 2000 is caught here as well, before the
    // loop below asks for a file per part.
    if (highestPart > MAX_HIGHEST_PART) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "GameSaveHeader::Load() highest part index " + std::to_string(highestPart) +
                                     " is above " + std::to_string(MAX_HIGHEST_PART) + ", refused"));
        return refuse("its highest part index " + std::to_string(highestPart) + " is above " +
                      std::to_string(MAX_HIGHEST_PART));
    }
    // slotIndex is not in the record: the caller must set it before Load, or the files of slot 0
    // are listed.
    const std::wstring folder = GameSaves::SlotFolder(slotIndex);
    for (int32_t i = 0; i <= highestPart; ++i) {
        const std::wstring path = folder + L"game" + std::to_wstring(i + 1) + L".sav";
        // A part without a file still gets an entry, which keeps the position in the list equal to
        // the part index. A highestPart of 2 checks game1.sav to game3.sav.
        partFiles.push_back(g_Engine && g_Engine->FileExists(path.c_str()) ? path : std::wstring());
    }
    return true;
}

namespace {

const char* NameAt(int32_t value, std::initializer_list<const char*> names) {
    // The value may come straight from a file, so the negative test must precede the cast to
    // size_t.
    if (value < 0 || static_cast<size_t>(value) >= names.size()) return "";
    return names.begin()[value];
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string LocalOf(const engXmlNode& node) {
    std::string text;
    if (node) node.GetAttribute("local", text);
    return text;
}

}  // namespace

std::string GameSaveHeader::GetTechModeName() const {
    // The position in the list is the stored number, so the order must follow TechMode.
    return NameAt(techMode, {"TechRodadTree", "TechSandbox", "TechTree"});
}

std::string GameSaveHeader::GetRuleModeName() const {
    return NameAt(ruleMode, {"GameNormal", "GamePermanentDeath"});
}

std::string GameSaveHeader::GetDifficultyName() const {
    return NameAt(difficulty, {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare"});
}

std::string GameSaveHeader::GetSizeText() const {
    // The size's name is itself the element name under "sizes", unlike planets, which are matched
    // by their "name" attribute.
    return LocalOf(XmlLoader::Instance()->templates.root.FindElement(("sizes/" + sizeName).c_str()));
}

std::string GameSaveHeader::GetHumidityText() const {
    return LocalOf(XmlLoader::Instance()->templates.root.FindElement(("humidity/" + humidityName).c_str()));
}

std::string GameSaveHeader::GetPlanetText() const {
    const engXmlNode planets = XmlLoader::Instance()->templates.root.FirstChildElement("planets");
    for (engXmlNode planet = planets ? planets.FirstChildElement() : engXmlNode(); planet;
         planet = planet.NextSiblingElement()) {
        std::string name;
        if (planet.GetAttribute("name", name) && name == planetName) return LocalOf(planet);
    }
    return "";
}

int GameSaveHeader::WholeSeconds(float seconds) {
    // The bound of 2.0e9 lies below the int maximum of 2147483647, so the cast is defined for
    // whatever passes.
    return std::isfinite(seconds) && seconds > 0.0f && seconds < 2.0e9f ? static_cast<int>(seconds) : 0;
}

std::string GameSaveHeader::GetMinutesText() const {
    // 7384 seconds leave 184 after the whole hours, which is "03"; GetHoursText gives "02" for the
    // same time. Hours from 100 on simply take more digits.
    return TwoDigits(WholeSeconds(playTime) % 3600 / 60);
}

std::string GameSaveHeader::GetHoursText() const { return TwoDigits(WholeSeconds(playTime) / 3600); }
