/*
 * Turns named game events into clan experience, and experience into levels. AddExperience looks an
 * event up in two rule tables, scales the payment by the current level's multiplier and hands the
 * total to LevelUp, which climbs the threshold table and passes the news on. The rule tables mix
 * loaded data with the progress of the current game (pending flags and counters), so they must be
 * filled before Load puts saved progress into them, and LoadData wipes that progress. The HUD is
 * looked up anew at each use and may be absent.
 */
#include "dwarves/CharLevels.h"

#include <cstdio>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "IEngine.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engTimer.h"
#include "framework/core/engXml.h"
#include "creatures/Creature.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

constexpr int32_t SECTION_END = 0x7fffffff;

// Calls the running Game's level-up handler; it asks for the Game when it
// fires, so a Game that went meanwhile is never called.
class LevelUpTimer : public engTimer {
public:
    LevelUpTimer() : engTimer("levelUp_d") {}
    void OnTimer() override {
        if (Game* game = Game::PeekInstance()) game->OnLevelUpTimer();
    }
};

// Experience saturates at the ends of int32 rather than wrapping round on
// rules with extreme numbers.
int32_t SaturatedSum(int64_t a, int64_t b) {
    // Added in 64 bits, so that two int32 values cannot overflow before the clamp: 2147483647 + 1
    // comes back as 2147483647.
    const int64_t sum = a + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

FastPanelDialog* Hud() {
    Game* game = Game::PeekInstance();
    return game ? game->hud.Get() : nullptr;
}

std::string TextAttribute(const engXmlNode& element, const char* name) {
    std::string text;
    element.GetAttribute(name, text);
    return text;
}

}  // namespace

CharLevels::CharLevels() { LoadData(); }

CharLevels::~CharLevels() {
    achiRules.clear();
    levelTable.clear();
    expRules.clear();
}

// A row's place in the result, not its number, decides which level it describes, so a line left
// out moves the later rows one level down. "3 250 2 note" gives {3, 250, 2}; "3 - 2" gives
// nothing.
std::vector<CharLevelRecord> CharLevels::ParseLevelTable(const std::vector<std::string>& lines) {
    std::vector<CharLevelRecord> table;
    for (const std::string& line : lines) {
        std::istringstream parts(line);
        std::vector<int32_t> numbers;
        std::string part;
        while (numbers.size() < 3 && parts >> part) {
            long value = 0;
            // Only the start of a word must be a number: "40xp" reads as 40, while "xp40" ends the
            // row.
            if (std::sscanf(part.c_str(), "%ld", &value) != 1) break;
            numbers.push_back(static_cast<int32_t>(value));
        }
        // A row needs its number, threshold and multiplier.
        if (numbers.size() < 3) continue;
        table.push_back(CharLevelRecord{numbers[0], numbers[1], numbers[2]});
    }
    return table;
}

// An element's place in the XML becomes the index by which Save and Load match progress to rules,
// so a rule inserted in the middle shifts the progress of older saves. A text file that does not
// open does not stop the XML.
void CharLevels::LoadData() {
    achiRules.clear();
    levelTable.clear();
    expRules.clear();

    engTextFile file("data/char_levels.txt", engFile::MODE_MEMORY);
    if (file.IsOpen()) {
        std::vector<std::string> lines;
        std::string line;
        while (!file.IsEof()) {
            file.ReadLine(line, -1);
            lines.push_back(line);
        }
        levelTable = ParseLevelTable(lines);
    }

    engXml document;
    if (!document.LoadFile("data/exp.xml") || !document.root.IsValid()) return;
    const engXmlNode experienceList = document.root.FirstChildElement("experience");
    if (experienceList.IsValid())
        for (engXmlNode element = experienceList.FirstChildElement("exp"); element.IsValid();
             element = element.NextSiblingElement())
            expRules.push_back(ExpRule{TextAttribute(element, "cmd"), ReadAttributeInt(element, "first", 0),
                                       ReadAttributeInt(element, "value", 0), true});
    const engXmlNode achievements = document.root.FirstChildElement("achievements");
    if (achievements.IsValid())
        for (engXmlNode element = achievements.FirstChildElement("achi"); element.IsValid();
             element = element.NextSiblingElement())
            achiRules.push_back(AchiRule{TextAttribute(element, "cmd"), ReadAttributeInt(element, "first", 0),
                                         ReadAttributeInt(element, "count", 0), 0, false});
}

// Only the first experience rule for the event pays, but every achievement rule for it may count.
// With multiplier 2, count 3 and a rule value of 10 the gain is 60; an achievement completed by
// the same call adds its reward without the multiplier.
void CharLevels::AddExperience(const std::string& event, float count, int size) {
    float base = 0.0f;
    for (ExpRule& rule : expRules) {
        if (rule.cmd != event) continue;
        base = static_cast<float>(rule.firstPending ? rule.first : rule.value);
        // The first-time payment is spent by the call itself, even when count is 0 and nothing is
        // gained.
        rule.firstPending = false;
        break;
    }
    int32_t multiplier = 1;
    if (level >= 1 && static_cast<size_t>(level) <= levelTable.size())
        multiplier = levelTable[static_cast<size_t>(level - 1)].multiplier;
    const float gained = static_cast<float>(multiplier) * count * base;
    if (gained > 0.0f) {
        std::string text = "%1 experience obtained.";
        Messager::Instance()->AddMessage(-1, FormatArg(text, FloatToString(gained)), 4);
    }

    int32_t sum = 0;
    for (AchiRule& rule : achiRules) {
        if (rule.done || rule.cmd != event) continue;
        if (rule.count <= size || size == -1) {
            // The reward is paid on the event that brings the counter level with count, and not
            // after it. A rule with count 3 pays on the third event that counts; an event of size
            // 2 does not count for it. The counter stops at the maximum, since overflow would be
            // undefined.
            if (rule.counter < std::numeric_limits<int32_t>::max()) ++rule.counter;
            if (rule.counter == rule.count) sum = SaturatedSum(sum, rule.first);
        }
    }
    if (sum >= 1) {
        std::string text = "%1 experience for achievements.";
        Messager::Instance()->AddMessage(-1, FormatArgInt(text, sum), 4);
    }

    const float total = gained + static_cast<float>(sum);
    // A negative total goes through as well and lowers the experience, though LevelUp never lowers
    // the level.
    if (total != 0.0f) LevelUp(TruncateToInt(total));
}

// The row at index level belongs to the next level, and one payment may climb several rows. With
// thresholds 0, 100 and 250, level 1 and 90 experience, a payment of 200 gives 290, passes 100 and
// 250 and stops at level 3, the end of the table. Effects of each single level run inside the
// loop, the rest once after it. Network games and biomes return before anything changes.
void CharLevels::LevelUp(int amount) {
    Game* game = Game::PeekInstance();
    if ((game && game->IsNetworkGame()) || LevelConfig::Instance()->isBiome) return;
    experience = SaturatedSum(experience, amount);
    const int32_t oldLevel = level;
    bool leveled = false;
    for (;;) {
        const int32_t next = level;
        // The bounds come first, so that neither a negative level nor the last one reads outside
        // the table.
        if (next < 0 || static_cast<size_t>(next) >= levelTable.size() ||
            experience < levelTable[static_cast<size_t>(next)].threshold)
            break;
        leveled = true;
        level = next + 1;
        if (LevelConfig::Instance()->IsTechTreeMode()) Reciper::Instance()->StartResearchForLevel(level);
        if (level == 2) StartTutorialStepByName("level_up");
        if (level >= 12 && LevelConfig::Instance()->IsPermanentDeathRules()) OnlineAchievements::Unlock(23, "ACH_HARDCORE_GAME", false);
        if (level >= 14) OnlineAchievements::Unlock(26, "ACH_HEAD_OF_CLAN", false);
    }

    if (level != oldLevel) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_PLAIN, "The clan reached level " + std::to_string(level) + "."));
        if (AIManager* board = AIManager::PeekInstance()) board->OnClanLevelChanged(oldLevel, level);
    }

    FastPanelDialog* hud = Hud();
    if (leveled) {
        // Comes before the AddMana call below, which reads maxMana, so that the refill uses the
        // updated maximum.
        if (game) game->UpdateMaxMana();
        if (level >= LevelConfig::Instance()->monstersWaveLevel) {
            MonstersWaves* waves = MonstersWaves::Instance();
            waves->StartCountdown();
            // The easiest difficulty and multiplayer have no waves to warn of.
            if (waves->active) StartTutorialStepByName("wave");
        }
        if (hud) hud->SetLevel(level, false);
        if (game) {
            auto* timer = new LevelUpTimer();
            timer->Start(1.0f, 0, true);
            TimerManager::Instance()->AddTimer(timer);
        }
        CountRecipeRequireEvent("level", "");
        Reciper::Instance()->OnResourceGained(CurrentWorld ? CurrentWorld->trackedCell : vec2<int>(), -1);
        if (game) game->AddMana(game->maxMana);
        if (g_Engine) g_Engine->NotifySignificantEvent();
    }

    if (hud) hud->pendingExperience = SaturatedSum(hud->pendingExperience, amount);
    ShowExpBar();
}

// The span is the distance from the current level's threshold to the next: at level 2 with
// thresholds 0, 100 and 250, next is 250 and span 150. At the top level there is no next row, and
// all three values equal the experience.
void CharLevels::ShowExpBar() const {
    FastPanelDialog* hud = Hud();
    if (!hud) return;
    int32_t next = experience;
    int32_t span = experience;
    const int32_t rows = static_cast<int32_t>(levelTable.size());
    if (level >= 0 && level < rows) {
        next = levelTable[static_cast<size_t>(level)].threshold;
        // Widened before the minus, since negating the lowest int32 would overflow.
        if (level - 1 >= 0) span = SaturatedSum(next, -int64_t{levelTable[static_cast<size_t>(level - 1)].threshold});
    }
    hud->UpdateExpBar(experience, next, span);
}

void CharLevels::RefreshHud() {
    if (FastPanelDialog* hud = Hud()) hud->SetLevel(level, true);
    ShowExpBar();
}

void CharLevels::Reset() {
    level = 1;
    experience = 0;
    for (ExpRule& rule : expRules) rule.firstPending = true;
    for (AchiRule& rule : achiRules) {
        rule.done = false;
        rule.counter = 0;
    }
    RefreshHud();
}

// Order and sizes must match Load. The counts and the end mark are written only to a valid stream,
// and Load makes the same test. Two experience rules and one achievement rule take 4 + 4 + 4 + 2 +
// 4 + 5 + 4 = 27 bytes.
void CharLevels::Save(engFile& stream) const {
    WriteInt32(stream, level);
    WriteInt32(stream, experience);
    const bool counted = stream.IsValid();
    if (counted) WriteInt32(stream, static_cast<int32_t>(expRules.size()));
    for (const ExpRule& rule : expRules) WriteUInt8(stream, rule.firstPending ? 1 : 0);
    if (counted) WriteInt32(stream, static_cast<int32_t>(achiRules.size()));
    for (const AchiRule& rule : achiRules) {
        WriteUInt8(stream, rule.done ? 1 : 0);
        WriteInt32(stream, rule.counter);
    }
    if (counted) WriteInt32(stream, SECTION_END);
}

// Fields are overwritten as they are read, so after false the object holds a mix of old and saved
// values and the HUD is not refreshed. Rules beyond a shorter stored list keep the progress they
// had.
bool CharLevels::Load(engFile& stream) {
    if (!ReadInt32(stream, &level) || !ReadInt32(stream, &experience)) return false;
    const bool counted = stream.IsValid();
    // Entries beyond the current tables are read and dropped, so that the
    // sections after this one stay in step; a count the bytes left cannot
    // hold is refused.
    int32_t stored = static_cast<int32_t>(expRules.size());
    if (counted && !ReadRecordCount(stream, &stored, 1)) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "clan levels: the rule count is broken"));
        return false;
    }
    for (int32_t i = 0; i < stored; ++i) {
        uint8_t pending = 0;
        if (!ReadUInt8(stream, &pending)) return false;
        if (static_cast<size_t>(i) < expRules.size()) expRules[static_cast<size_t>(i)].firstPending = pending != 0;
    }
    stored = static_cast<int32_t>(achiRules.size());
    // Five bytes an entry: the done byte and the int32 counter.
    if (counted && !ReadRecordCount(stream, &stored, 5)) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "clan levels: the achievement count is broken"));
        return false;
    }
    for (int32_t i = 0; i < stored; ++i) {
        uint8_t done = 0;
        int32_t counter = 0;
        if (!ReadUInt8(stream, &done) || !ReadInt32(stream, &counter)) return false;
        if (static_cast<size_t>(i) < achiRules.size()) {
            achiRules[static_cast<size_t>(i)].done = done != 0;
            achiRules[static_cast<size_t>(i)].counter = counter;
        }
    }
    int32_t endMark = 0;
    if (counted && !ReadInt32(stream, &endMark)) return false;
    RefreshHud();
    return true;
}
