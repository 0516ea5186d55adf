/*
 * Works out how much time passed between two clock readings, turns elapsed seconds into mana, and
 * copies aside a save that did not load. SecondsBetween reduces each date to a running day count,
 * so month and year borders need no special handling. BackupCorruptSave takes the engine's date
 * and time and joins DebugFolder and CorruptSaveName into the copy's target.
 */
#include "session/GameSaveFile.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "data/Config.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "session/Game.h"

namespace {

bool IsLeapYear(int year) { return year % 4 == 0; }

// Days from a fixed origin to the date.
int64_t DayNumber(const EngineDate& date) {
    static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t year = date.year;
    // (year + 3) / 4 counts the leap years before this one, year 0 included; this year's own leap
    // day is added below, from March on. 29 February 2024 gives 739326 and 1 March 2024 gives
    // 739327.
    int64_t days = 365 * year + (year + 3) / 4 + kDaysBefore[date.month - 1] + date.day;
    if (date.month > 2 && IsLeapYear(date.year)) ++days;
    return days;
}

bool IsValidDate(const EngineDate& date) {
    // The month range guards the table index in DayNumber, so this check must come before it.
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

int64_t SecondOfDay(const EngineTime& time) {
    return int64_t{time.hour} * 3600 + int64_t{time.minute} * 60 + time.second;
}

}  // namespace

int32_t SecondsBetween(const EngineDate& dateA, const EngineTime& timeA, const EngineDate& dateB,
                       const EngineTime& timeB) {
    if (!IsValidDate(dateA) || !IsValidDate(dateB)) return 0;
    const int64_t seconds =
        (DayNumber(dateA) - DayNumber(dateB)) * 86400 + SecondOfDay(timeA) - SecondOfDay(timeB);
    // 24856 days are 2147558400 seconds, already above the int32_t maximum, so the 64-bit sum is
    // clamped before it is narrowed.
    return static_cast<int32_t>(std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void RestoreOfflineMana(float& mana, float& manaTimer, float maxMana, int clanLevel, int restoreTime,
                        int32_t elapsed) {
    // A zero restore time would divide by zero.
    if (restoreTime < 1) return;
    const float limit = 2.0f * static_cast<float>(clanLevel);
    if (mana < limit) {
        // Integer division drops the unfinished period: 150 seconds at a restoreTime of 60 give 2
        // periods and 10 mana, and the 30 left over come off the timer below.
        mana += 5.0f * static_cast<float>(elapsed / restoreTime);
        if (mana > maxMana) mana = maxMana;
        if (mana > limit) mana = limit;
        // A clock set back takes mana away, but never below nothing.
        if (mana < 0.0f) mana = 0.0f;
    }
    // Runs even when mana is at the limit. A negative elapsed has a negative remainder, which
    // lengthens the timer.
    manaTimer -= static_cast<float>(elapsed % restoreTime);
}

std::wstring DebugFolder() {
    std::string path = Config::Instance()->debugpath;
    bool safe = !path.empty() && path[0] != '/' && path[0] != '\\' && path.find(':') == std::string::npos;
    for (size_t start = 0; safe && start <= path.size();) {
        const size_t end = path.find_first_of("/\\", start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Only a whole component counts, so "logs/../x" is turned down while "a..b" passes.
        if (part == "..") safe = false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!safe) path = "debug";
    return FileSystemHelper::Instance()->GetUserFolder() + TextConverter::Instance()->Utf8ToWide(path.c_str());
}

std::string CorruptSaveName(const EngineDate& date, const EngineTime& time) {
    char name[96];
    // 5 March 2024 at 14:35:09 gives "corrupt_save-2024-03-05-14-35-09_N875.sav", as 14 * 60 + 35
    // is 875.
    std::snprintf(name, sizeof name, "corrupt_save-%04u-%02u-%02u-%02u-%02u-%02u_N%u.sav", unsigned{date.year},
                  unsigned{date.month}, unsigned{date.day}, unsigned{time.hour}, unsigned{time.minute},
                  unsigned{time.second}, unsigned{time.hour} * 60u + unsigned{time.minute});
    return name;
}

void Game::BackupCorruptSave(const std::wstring& name) {
    if (!g_Engine) return;
    EngineDate date{};
    EngineTime time{};
    g_Engine->GetDate(&date);
    g_Engine->GetTime(&time);
    const std::wstring source = FileSystemHelper::Instance()->GetUserFolder() + L"//" + name;
    const std::wstring target =
        DebugFolder() + L"/" + TextConverter::Instance()->Utf8ToWide(CorruptSaveName(date, time).c_str());
    // The source was written under the engine's name for it; the copy, for
    // a person to look at, keeps its name as given.
    g_Engine->CopyFile(EngineNormalPath(source).c_str(), target.c_str());
}
