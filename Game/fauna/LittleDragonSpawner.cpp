#include "fauna/LittleDragonSpawner.h"

#include "dwarves/CharLevels.h"
#include "fauna/LittleDragon.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

int32_t LittleDragonSpawner::DragonCount() {
    const World* world = CurrentWorld;
    const CharLevels* clan = CharLevels::PeekInstance();
    const int32_t width = world ? world->width : 0;
    const int32_t level = clan ? clan->level : 0;
    return width / 50 + level / 3;
}

int32_t LittleDragonSpawner::CountDragons() {
    const MonstersManager* registry = MonstersManager::PeekInstance();
    return registry ? registry->CountByKind(LittleDragon::KIND) : 0;
}
