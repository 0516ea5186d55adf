// Pieces of the game file's reading that stand on their own: the time
// between two local clock readings and the mana restored while the game
// was not running.
#pragma once

#include <cstdint>
#include <string>

#include "IEngine.h"

// (a - b) in seconds over calendar days (every year divisible by 4 is a
// leap year) and times of day; negative when b is later. A date with a
// month outside 1..12 or a day outside 1..31 gives 0.
int32_t SecondsBetween(const EngineDate& dateA, const EngineTime& timeA, const EngineDate& dateB,
                       const EngineTime& timeB);

// Mana below 2 × clan level gains 5 per whole restoreTime of elapsed
// seconds, capped at maxMana and then at that limit, never below 0; mana at
// the limit or above stays. The restore timer drops by the remainder. A restoreTime below 1 restores
// nothing.
void RestoreOfflineMana(float& mana, float& manaTimer, float maxMana, int clanLevel, int restoreTime,
                        int32_t elapsed);

// The folder below the user folder that debug copies go to: "debugpath"
// taken relative to it; an empty, absolute or ".." path gives "debug".
std::wstring DebugFolder();
// "corrupt_save-<Y-m-d-H-M-S>_N<hour × 60 + minute>.sav".
std::string CorruptSaveName(const EngineDate& date, const EngineTime& time);
