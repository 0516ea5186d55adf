// Agents on an ASCII-map world: a test agent whose tuning values are set
// directly (the creature descriptions are read elsewhere), 32-pixel cells,
// and a frame clock stepped by hand. Collision runs over the map's blocked
// cells.
#pragma once

#include "ScriptedAnimation.h"
#include "WorldFixtures.h"
#include "creatures/AI.h"
#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "framework/core/engXml.h"

namespace agenttest {

// A path through the cells, as a finished search leaves it.
inline void GivePath(AI& agent, const std::vector<vec2<int>>& cells, uint8_t flags = 1) {
    agent.path->points.clear();
    for (const vec2<int>& c : cells) agent.path->points.push_back(new PathPoint(c.x, c.y));
    agent.path->goal = cells.back();
    agent.path->flags = flags;
    agent.path->found = 1;
    agent.path->index = 0;
}

class TestAgent : public AI {
public:
    explicit TestAgent(World* world_) : AI(world_, "test_agent") {
        health = 10.0f;
        maxHealth = 10.0f;
        walkSpeed = 80;
        climbSpeed = 60;
        ladderClimbSpeed = 60;
        width = 20;
        height = 46;
        fallHeight = 3;
        box.SetSize(20.0f, 0.65f * 46.0f);
    }
};

inline const char* kAgentBlocks =
    "<block name='ladder' file='gfx/ladder' through='true' properties='ladder'/>"
    "<block name='slope' file='gfx/slope' through='true' properties='diagonal,align=left'/>"
    "<block name='sea' file='gfx/sea' through='true' properties='sea_water'/>"
    "<block name='plank' file='gfx/plank' through='true' stayon='true'/>";

// A scripted animation in the agent's table at the index, held by the agent.
inline testsupport::ScriptedAnimation* GiveAnimation(AI& agent, int index) {
    auto* animation = new testsupport::ScriptedAnimation();
    if (static_cast<int>(agent.animationTable.size()) <= index) agent.animationTable.resize(static_cast<size_t>(index) + 1);
    agent.animationTable[static_cast<size_t>(index)] = animation;
    agent.heldAnimations.push_back(Ref<ReferenceCount>(animation));
    return animation;
}

class AgentTest : public worldtest::WorldTest {
protected:
    AgentTest() {
        world->blockSize = 32;
        LoadFixtureBlocks(kAgentBlocks);
        legend['H'] = worldtest::MapSymbol{"ladder", "", 0, 0};
        legend['/'] = worldtest::MapSymbol{"slope", "", 0, 0};
        legend['s'] = worldtest::MapSymbol{"sea", "", 0, 0};
        legend['='] = worldtest::MapSymbol{"plank", "", 0, 0};
        legend['3'] = worldtest::MapSymbol{"", "", 0, 0x07};
        Config* config = Config::Instance();
        config->pathcalciterations = 200;
        config->pathcalccount = 10;
        config->waterslowdown = 0.5f;
        config->chanceofbreak = 1;
    }

    // A fresh agent (a TestAgent or one derived from it) standing in the cell.
    template <class T = TestAgent>
    Ref<T> Agent(int x, int y) {
        Ref<T> agent = new T(world.Get());
        agent->SetCell(x, y);
        agent->PlaceBox();
        return agent;
    }

    // Steps the agent's update at 60 frames a second.
    static void Run(AI& agent, float seconds) {
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds; t += dt) agent.Update(dt);
    }

    // Frames of the agent's update at 60 frames a second.
    static void Step(AI& agent, int frames = 1) {
        for (int i = 0; i < frames; ++i) agent.Update(1.0f / 60.0f);
    }

    static void GivePath(AI& agent, const std::vector<vec2<int>>& cells, uint8_t flags = 1) {
        agenttest::GivePath(agent, cells, flags);
    }

    // Open ground: the surface row is 5, the floor row 6.
    void Ground() {
        Map({"....................", "....................", "....................", "....................",
             "....................", "....................", "####################", "####################",
             "####################", "####################"});
        world->horizonRow = 5;
    }

    // A creature of the type standing on the ground of the cell, its
    // description read (an empty one: the creatures data gives the rest).
    template <class T>
    static Ref<T> Standing(const char* type, int x, int y) {
        Ref<T> creature(new T(HashStringBase<32>(type), {x, y}));
        engXmlNode description;
        creature->LoadParams(description);
        creature->landed = 1;
        creature->PlaceBox();
        return creature;
    }
};

}  // namespace agenttest
