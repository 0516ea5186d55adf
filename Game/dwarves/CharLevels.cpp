#include "dwarves/CharLevels.h"

#include "data/LevelConfig.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ValueRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/World.h"

void CharLevels::AddExperience(const std::string& event, float count, int) {
    float base = 0.0f;
    for (ExpRule& rule : expRules) {
        if (rule.cmd != event) continue;
        base = static_cast<float>(rule.firstPending ? rule.first : rule.value);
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
    if (gained != 0.0f) LevelUp(TruncateToInt(gained));
}

void CharLevels::LevelUp(int amount) {
    const Game* game = Game::PeekInstance();
    if ((game && game->IsNetworkGame()) || LevelConfig::Instance()->isBiome) return;
    experience += amount;
    bool leveled = false;
    for (;;) {
        const int32_t next = level;
        if (next < 0 || static_cast<size_t>(next) >= levelTable.size() ||
            experience < levelTable[static_cast<size_t>(next)].threshold)
            break;
        leveled = true;
        level = next + 1;
        if (LevelConfig::Instance()->IsTechTreeMode()) Reciper::Instance()->StartResearchForLevel(level);
    }
    if (!leveled) return;
    CountRecipeRequireEvent("level", "");
    Reciper::Instance()->OnResourceGained(CurrentWorld ? CurrentWorld->trackedCell : vec2<int>(), -1);
}

void CharLevels::Save(engFile& stream) const {
    WriteInt32(stream, level);
    WriteInt32(stream, experience);
    WriteInt32(stream, 0x7fffffff);
}

bool CharLevels::Load(engFile& stream) {
    int32_t endWord = 0;
    return ReadInt32(stream, &level) && ReadInt32(stream, &experience) && ReadInt32(stream, &endWord);
}
