// A Game in play over a test's world, with the singletons its save and load
// touch, at today's save format; and the clean-up that lets the next test
// start from nothing.
#pragma once

#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "creatures/IEnemyBase.h"
#include "net/OnlineAchievements.h"
#include "quests/PrizeManager.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "world/World.h"
#include "world/nature/CreepPlantsManager.h"

namespace savetest {

inline Game* StartGameInPlay(World* world) {
    Game* game = new Game();
    game->world = world;
    CurrentWorld = world;
    game->loading = false;
    game->mode = GameMode::Play;
    new CharLevels();
    new PrizeManager();
    new CreepPlantsManager();
    LevelConfig::Instance()->header->techMode = TechTree;
    OnlineAchievements::ClearState();
    SaveVersion = SAVE_FORMAT_VERSION;
    return game;
}

inline void EndGameInPlay() {
    SaveVersion = SAVE_FORMAT_VERSION;
    g_ProfileAccess = ProfileAccess();
    OnlineAchievements::ClearState();
    Game::ClearInstance();
    NotifyManager::ClearInstance();
    CharLevels::ClearInstance();
    PrizeManager::ClearInstance();
    CreepPlantsManager::ClearInstance();
    QuestsManager::ClearInstance();
    TaskManager::ClearInstance();
    EnemyManager::ClearInstance();
}

}  // namespace savetest
