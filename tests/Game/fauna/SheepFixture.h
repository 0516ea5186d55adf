// The sheep, the yak and the cave beast on a small ground world: their
// descriptions, the "wool" and "bone" resources, a fence block and grass,
// the view when a test wants them on screen, and frames with their search
// quota.
#pragma once

#include <string>

#include "AgentFixtures.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/XmlLoader.h"
#include "fauna/Sheep.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace faunatest {

inline const char* kSheepCreatures =
    "<creatures>"
    "<creature name='sheep'><params><ai value='sheep'/><height value='28'/><width value='30'/>"
    "<healt value='25'/><walk_speed value='30'/><grazing value='3'/><growing_time value='100'/>"
    "<growing_stage_max value='2'/><resources value='wool-1-80, bone-1-100'/><can_cut value='true'/></params>"
    "<skins><stage1 value='shorn'/><stage2 value='half'/><stage3 value='full'/></skins></creature>"
    "<creature name='woolly'><params><ai value='sheep'/><growing_stage_max value='5'/></params></creature>"
    "<creature name='bare'><params><ai value='sheep'/><growing_time value='0'/></params></creature>"
    "<creature name='yak'><params><ai value='yak'/><height value='30'/><width value='34'/><healt value='10'/>"
    "<attack value='4'/><attack_healt value='30%'/><grazing value='9'/><growing_stage_max value='2'/></params>"
    "</creature>"
    "<creature name='calm_yak'><params><ai value='yak'/><healt value='10'/></params></creature>"
    "<creature name='cave_beast'><params><ai value='cave_beast'/><height value='30'/><width value='34'/>"
    "<healt value='10'/><attack value='5'/><radius value='8'/><attack_healt value='30%'/></params></creature>"
    "</creatures>";

class SheepTest : public agenttest::AgentTest {
protected:
    SheepTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='fence' file='gfx/fence' through='true' properties='farm_fence'/>");
        LoadTables("<resource name='wool'/><resource name='bone'/>");
        legend['f'] = worldtest::MapSymbol{"fence", "", 0, 0};
        legend['G'] = worldtest::MapSymbol{"dirt", "", CELL_MARK, 0};
        PutFile("data/creatures.xml", kSheepCreatures);
        XmlLoader::ClearInstance();
        SeedRandom(3);
        GameClock = 0.0f;
        MonstersManager::Instance();
    }
    ~SheepTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Frustum::Instance()->world = nullptr;
        GameClock = 0.0f;
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // Grass on the ground row (6) from column 2 to 12; stone elsewhere.
    void Meadow() {
        Ground();
        for (int x = 2; x <= 12; ++x) {
            WorldCell* c = world->CellAt(x, 6);
            c->fg = static_cast<int16_t>(TypeIndex("dirt"));
            c->flags |= CELL_MARK;
        }
    }
    // The view shows the whole small world.
    void InView() {
        inView = true;
        Frustum::Instance()->world = world.Get();
        world->scroll = vec2<float>();
        world->viewportSize = vec2<int>(world->width * world->blockSize, world->height * world->blockSize);
    }
    template <class T = Sheep>
    Ref<T> Make(const char* type, int x, int y) {
        // Off screen unless the test put the view over the world: the grid
        // gives the view its world.
        if (!inView) Frustum::Instance()->world = nullptr;
        return Standing<T>(type, x, y);
    }
    bool inView = false;
    // A frame of the sheep's update with the frame's search quota.
    static void Frame(Sheep& sheep, float dt = 1.0f / 60.0f) {
        PathMaker::StartFrame();
        sheep.Update(dt);
    }
    // Runs the search of the maker from the cell to its end.
    static bool Search(PathMaker& maker, const vec2<int>& from) {
        for (int frame = 0; frame < 500; ++frame) {
            PathMaker::StartFrame();
            bool finished = false;
            maker.Calculate(finished, 200, from);
            if (finished) return true;
        }
        return false;
    }
    // The maker of the sheep's one queued request.
    template <class T>
    static T* Queued(Sheep& sheep) {
        if (sheep.requests.size() != 1) return nullptr;
        return dynamic_cast<T*>(sheep.requests.front()->maker.Get());
    }
};

}  // namespace faunatest
