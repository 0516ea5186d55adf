// The header of a saved game: technology mode, rules, difficulty, which
// level is current, play time and the world's planet, size and humidity. It
// is written into each slot's "info" file and into every game file; the
// running game's header is held by the level configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"

class engFile;

// The format version of the save data being read; readers compare it with
// the versions that added their fields.
extern int32_t SaveVersion;
inline constexpr int32_t SAVE_FORMAT_VERSION = 273;

enum TechMode : int32_t {
    TechRodadTree = 0,
    TechSandbox = 1,
    TechTree = 2,
};

class GameSaveHeader : public ReferenceCount {
public:
    // Writes the record with the current format version first; the result
    // of the last write.
    bool Save(engFile& stream) const;
    // Reads the record under its own version (SaveVersion holds it during
    // the read and is restored after, whatever the outcome). False on a
    // short read, a refused text or a version newer than this game writes
    // (refused before any other field); fields read before stay. why, when
    // given, receives the reason of a refusal for the caller's log line.
    bool Load(engFile& stream, std::string* why = nullptr);

    // The localisation keys of the enumerations, as the world panel shows
    // them.
    std::string GetTechModeName() const;
    std::string GetRuleModeName() const;
    std::string GetDifficultyName() const;
    // The "local" texts of the templates document; empty when absent.
    std::string GetSizeText() const;
    std::string GetHumidityText() const;
    std::string GetPlanetText() const;
    // Two digits each.
    // A play time read from a file may be any float: a negative one, or one
    // no int can hold, counts as none.
    static int WholeSeconds(float seconds);
    std::string GetMinutesText() const;
    std::string GetHoursText() const;

    int32_t techMode = TechRodadTree;
    int32_t ruleMode = 0;
    int32_t difficulty = 2;
    // Non-zero: one custom level, read from "levels/default.xml".
    int32_t singleLevel = 0;
    std::wstring title;
    int32_t currentPart = 1;
    int32_t highestPart = 0;
    // Never stored: the slot the header was read from.
    int32_t slotIndex = 0;
    float playTime = 0.0f;
    std::string planetName;
    std::string sizeName;
    std::string humidityName;
    // Never stored: per part up to the highest, the game file's path, or
    // "" where the slot holds none. Appended to by every read.
    std::vector<std::wstring> partFiles;
};

// The furthest part index a header may name: more would make the reader
// list that many files.
inline constexpr int32_t MAX_HIGHEST_PART = 1000;

// A file of a later game has a layout this one does not know: true, with a
// log line naming the reader, the file and both versions, when version is
// newer than SAVE_FORMAT_VERSION.
bool IsNewerVersion(const char* reader, const engFile& stream, int32_t version);

// A wide text in UTF-16 units: int32 units + 1, then the units and a zero.
// Written with 4-byte units; read with 4-byte units for versions 199 to 229
// and above 259, else with 2-byte ones. A count above 1000 is refused, and
// the writer refuses a text its reader would refuse.
bool WriteWideString(engFile& stream, const std::wstring& text);
bool ReadWideString(engFile& stream, std::wstring& out);
