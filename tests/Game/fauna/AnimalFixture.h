// Animals on a small ASCII world: the creature descriptions of a chicken, a
// sheep and an octopus, the registry that makes them, and the spawner's
// statics and the chicken's death count back to their start around each
// test.
#pragma once

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "fauna/AnimalSpawner.h"
#include "fauna/Chicken.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "session/Messager.h"
#include "world/LevelPrism.h"
#include "world/water/Water.h"

namespace animaltest {

// The tests compare against these numbers, so a change here must be made there too. The sheep
// leaves out over_high and jump_down, and one test expects both to read 0 for it.
inline const char* kAnimalCreatures =
    "<creatures>"
    "<creature name='chicken'><params><ai value='chicken'/><healt value='10'/><walk_speed value='40'/>"
    "<height value='20'/><width value='18'/><radius value='3'/><over_high value='1'/><jump_down value='3'/>"
    "<escape_distance value='4'/></params></creature>"
    "<creature name='sheep'><params><ai value='sheep'/><healt value='25'/><height value='30'/>"
    "<width value='28'/><escape_distance value='5'/></params></creature>"
    "<creature name='octopus'><params><ai value='octopus'/><height value='40'/><width value='40'/></params>"
    "</creature>"
    "</creatures>";

class AnimalTest : public agenttest::AgentTest {
protected:
    // The files go in before the XmlLoader is dropped, so that its next instance reads them. Both
    // random sources get a fixed seed, which keeps the draws the same from run to run.
    AnimalTest() {
        PutFile("data/creatures.xml", kAnimalCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(5);
        Platform::rand_seed(1);
        CreatureSpawners::ResetAll();
        Chicken::deathCount = 0;
        OnlineAchievements::ClearState();
    }
    // This body runs before the base fixture's destructor, so the singletons go while the rest of
    // the test world still stands.
    ~AnimalTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        CharLevels::ClearInstance();
        Messager::ClearInstance();
        LevelPrism::ClearInstance();
        CreatureSpawners::ResetAll();
        Chicken::deathCount = 0;
        OnlineAchievements::ClearState();
    }
    // Goes through the registry, so the creature also appears in its list, and the returned
    // pointer is a plain borrowed one. It is null when nothing was made. Setting landed spares the
    // test a fall to the ground.
    Creature* Make(const char* type, int x, int y) {
        const vec2<int> at(x, y);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &at, 0);
        if (made) {
            made->landed = 1;
            made->PlaceBox();
        }
        return made;
    }
    // The cast is unchecked and rests on the description named chicken making a Chicken. A null
    // result stays null.
    Chicken* MakeChicken(int x, int y) { return static_cast<Chicken*>(Make("chicken", x, y)); }
    // Runs the animal's path requests until none is left.
    static void FinishSearches(AI& agent) {
        // The limit of 50 rounds ends the loop even if a search never finishes, so callers still
        // have to check the outcome.
        for (int i = 0; i < 50 && agent.HasPendingRequests(); ++i) {
            PathMaker::StartFrame();
            agent.ProcessRequests();
        }
    }
};

}  // namespace animaltest
