// Every singleton of the game-data code made fresh: for the data tests and
// the fuzz targets of the data readers, which start each case from none.
#pragma once

#include "creatures/IEnemyBase.h"
#include "data/Backgrounds.h"
#include "data/Border.h"
#include "data/Config.h"
#include "data/CrashVisitHistory.h"
#include "data/Farms.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "data/Scale.h"
#include "data/SoundBinder.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/engLocal.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "quests/QuestsManager.h"
#include "session/Animator.h"
#include "session/Messager.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/Parallax.h"
#include "world/generation/PlanetTypes.h"

namespace datatest {

inline void ClearDataSingletons() {
    FarmManager::ClearInstance();
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    EnemyManager::ClearInstance();
    SoundBinder::ClearInstance();
    Borderer::ClearInstance();
    Backgrounds::ClearInstance();
    // Its skeletal layers leave the skeleton registry's list first.
    Parallax::ClearInstance();
    CrashVisitHistory::ClearInstance();
    Frustum::ClearInstance();
    Render::ClearInstance();
    Animator::ClearInstance();
    SpineAnimator::ClearInstance();
    Reciper::ClearInstance();
    QuestsManager::ClearInstance();
    CharLevels::ClearInstance();
    AIManager::ClearInstance();
    LevelConfig::ClearInstance();
    XmlLoader::ClearInstance();
    PlanetTypes::ClearInstance();
    Config::ClearInstance();
    Scale::ClearInstance();
    GameSettings::ClearInstance();
    Sounds::ClearInstance();
    Messager::ClearInstance();
    engLocal::ClearInstance();
}

}  // namespace datatest
