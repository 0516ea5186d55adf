// Dwarves at work on an ASCII-map world: 40-pixel cells, real dwarves on
// the task board's roster, orders put straight on the board, paths as a
// finished search leaves them, and fixed 1/60 s steps.
#pragma once

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "ScriptedAnimation.h"
#include "WorldFixtures.h"
#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "session/Helper.h"
#include "session/Messager.h"

namespace dwarftest {

constexpr float kStep = 1.0f / 60.0f;

class DwarfWorkTest : public worldtest::WorldTest {
protected:
    DwarfWorkTest() {
        world->blockSize = 40;
        Config* config = Config::Instance();
        config->pathcalciterations = 200;
        config->pathcalccount = 10;
        config->resttimeinterval = 30.0f;
        config->doagaintime = 5.0f;
        config->radiusspeechnotool = 0;
        CurrentWorld = world.Get();
    }
    ~DwarfWorkTest() override {
        AIManager::ClearInstance();
        Messager::ClearInstance();
        Helper::ClearInstance();
    }

    // A dwarf on the roster standing in the cell.
    Ref<Worker> Dwarf(const vec2<int>& at, uint32_t identifier = 70) {
        Ref<Worker> dwarf(new testsupport::PlacedWorker(identifier, at, world.Get()));
        dwarf->health = dwarf->maxHealth = 10.0f;
        dwarf->width = 20;
        dwarf->height = 46;
        dwarf->personalName = "Urist";
        AIManager::Instance()->workers.push_back(dwarf);
        return dwarf;
    }

    // An order on the board.
    Ref<CharTask> Order(const vec2<int>& at, int kind, int param1 = -1, int param2 = -1, ItemEntity* object = nullptr) {
        Ref<CharTask> order(new CharTask(at.x, at.y, kind, param1, param2, object));
        AIManager::Instance()->orders.push_back(order);
        return order;
    }

    static void GivePath(AI& agent, const std::vector<vec2<int>>& cells, uint8_t flags = 1) {
        agenttest::GivePath(agent, cells, flags);
    }

    // The dwarf's animation whatever it plays, driven by the test.
    static testsupport::ScriptedAnimation* Animation(AI& agent) {
        auto* animation = new testsupport::ScriptedAnimation();
        agent.animationTable.assign(102, animation);
        agent.heldAnimations.push_back(Ref<ReferenceCount>(animation));
        return animation;
    }

    static bool Logged(const std::string& line) {
        for (const auto& message : Messager::Instance()->lines)
            if (message.text == line) return true;
        return false;
    }
};

}  // namespace dwarftest
