// Cave goblins at work on a small world: the goblin and sheep descriptions,
// the settlement blocks (ladders, fences, gravestones, torches), a
// settlement record to belong to, and frames with their search quota.
#pragma once

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/Sheep.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/Game.h"
#include "world/World.h"

namespace goblintest {

inline const char* kGoblinCreatures =
    "<creatures>"
    "<creature name='cave_goblin'><params><ai value='cave_goblin'/><healt value='40'/><height value='40'/>"
    "<width value='24'/><walk_speed value='80'/><attack value='4'/></params></creature>"
    "<creature name='sheep'><params><ai value='sheep'/><healt value='25'/><height value='28'/><width value='30'/>"
    "<growing_stage_max value='2'/><growing_time value='1000'/><cut_resources value='wool-2-100'/>"
    "<can_cut value='true'/></params></creature>"
    "</creatures>";

inline const char* kGoblinBlocks =
    "<block name='cave_ladder' file='gfx/glass' through='true' properties='ladder,can_replace'/>"
    "<block name='goblins_farm_fence' file='gfx/glass' draw_layer='front' through='true' properties='farm_fence'/>"
    "<block name='cave_gravestone' file='gfx/glass' draw_layer='front' through='true'/>"
    "<block name='torch' file='gfx/glass' draw_layer='front' through='true' properties='light'/>"
    "<block name='scaffold' file='gfx/stone' properties='staging'/>";

class CaveGoblinTest : public agenttest::AgentTest {
protected:
    static constexpr int32_t SETTLEMENT_ID = 900;

    CaveGoblinTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + kGoblinBlocks);
        LoadTables("<resource name='wool'/><resource name='wood'/>");
        legend['f'] = worldtest::MapSymbol{"goblins_farm_fence", "", 0, 0};
        legend['+'] = worldtest::MapSymbol{"cave_gravestone", "", 0, 0};
        legend['S'] = worldtest::MapSymbol{"scaffold", "", 0, 0};
        PutFile("data/creatures.xml", kGoblinCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(11);
        CreatureSpawners::ResetAll();
        MonstersManager::Instance();
        GameClock = 0.0f;
    }
    ~CaveGoblinTest() override {
        CreatureSpawners::ResetAll();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        CharLevels::ClearInstance();
        GameClock = 0.0f;
    }

    // A goblin of the registry standing in the cell, its planner quiet
    // unless a test thinks for it.
    CaveGoblin* Goblin(int x, int y, int32_t specialization = CAVE_GOBLIN_COMMON) {
        const vec2<int> at(x, y);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("cave_goblin"), &at, 0);
        auto* goblin = dynamic_cast<CaveGoblin*>(made);
        EXPECT_NE(goblin, nullptr);
        if (!goblin) return nullptr;
        goblin->landed = 1;
        goblin->specialization = specialization;
        goblin->PlaceBox();
        goblin->thinkTimer = 1.0e9f;
        return goblin;
    }
    Sheep* MakeSheep(int x, int y, bool fenced, bool grown) {
        const vec2<int> at(x, y);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("sheep"), &at, 0);
        auto* sheep = dynamic_cast<Sheep*>(made);
        EXPECT_NE(sheep, nullptr);
        if (!sheep) return nullptr;
        sheep->landed = 1;
        sheep->PlaceBox();
        sheep->farmAnimal = fenced ? 1 : 0;
        sheep->stage = grown ? sheep->stageMax : 0;
        return sheep;
    }

    // A settlement of the kind whose anchor is the cell, over the box of
    // cells; the goblin, when given, belongs to it.
    CaveGoblinSettlement& Settle(int32_t kind, const vec2<int>& anchor, const vec2<float>& low,
                                 const vec2<float>& high, CaveGoblin* member = nullptr) {
        CaveGoblinSettlement s;
        s.id = SETTLEMENT_ID;
        s.anchor = anchor;
        s.kind = kind;
        s.area.SetMinMax(low, high);
        CaveGoblinSpawner::settlements.push_back(s);
        if (member) member->settlementId = SETTLEMENT_ID;
        return CaveGoblinSpawner::settlements.back();
    }

    // A record of the kind as the queue holds it.
    static AI_TaskInstance Task(int32_t kind, int32_t state, std::vector<EntityMessage> arguments = {}) {
        AI_TaskInstance task;
        task.kind = kind;
        task.state = state;
        task.arguments = std::move(arguments);
        return task;
    }

    // Frames of the goblin's own update with the frame's search quota.
    static void Frames(CaveGoblin& goblin, int frames) {
        for (int i = 0; i < frames; ++i) {
            PathMaker::StartFrame();
            goblin.Update(1.0f / 60.0f);
        }
    }
    // Runs the search from the cell to its end; false when it did not end.
    static bool Search(PathMaker& maker, const vec2<int>& from, bool* found = nullptr) {
        for (int frame = 0; frame < 500; ++frame) {
            PathMaker::StartFrame();
            bool finished = false;
            const bool result = maker.Calculate(finished, 200, from);
            if (finished) {
                if (found) *found = result;
                return true;
            }
        }
        return false;
    }
    // A seed after which the first draw of RandomBelow(n) is wanted.
    static uint32_t SeedGiving(int n, int wanted) {
        for (uint32_t seed = 1; seed < 10000; ++seed) {
            SeedRandom(seed);
            if (RandomBelow(n) == wanted) return seed;
        }
        return 0;
    }
};

}  // namespace goblintest
