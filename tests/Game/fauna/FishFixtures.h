// Fish on a small rock world of 32-pixel cells with ponds cut into it: the
// creature descriptions of three fish kinds (two shallow, one deep; a fourth,
// deep one disabled) and a chicken, the "fish" spawn element with a range of
// 5 cells a fish and 10 s between spawns, a registry built over them (which
// hands the element to the fish spawner), the water and a view of 640 × 480
// pixels that the tests point at a cell or away.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "Platform.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "fauna/Fish.h"
#include "fauna/FishSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace fishtest {

inline std::string FishKind(const char* name, const char* extra) {
    return std::string("<creature name='") + name + "'>" + extra +
           "<params><ai value='fish'/><height value='14'/><width value='28'/><healt value='5'/>"
           "<walk_speed value='30'/><water_die_time value='0'/>" +
           (std::string(name) == "pike" || std::string(name) == "eel" ? "<deep value='true'/>" : "") +
           "</params></creature>";
}

inline std::string FishCreatures(const std::string& spawn) {
    return "<creatures>" + FishKind("perch", "") + FishKind("carp", "") + FishKind("pike", "") +
           FishKind("eel", "<disabled/>") +
           "<creature name='hen'><params><ai value='chicken'/><height value='20'/><width value='20'/></params>"
           "</creature>" +
           spawn + "</creatures>";
}

inline const char* kFishSpawn = "<spawn name='fish'><params><range value='5'/><spawn_time value='10'/></params></spawn>";

// A rectangle of water cells.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class FishTest : public agenttest::AgentTest {
protected:
    explicit FishTest(const std::string& spawn = kFishSpawn) {
        PutFile("data/creatures.xml", FishCreatures(spawn));
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(11);
        Platform::rand_seed(3);
        CreatureSpawners::ResetAll();
        XmlLoader::Instance();
        MonstersManager::Instance();
        legend['x'] = worldtest::MapSymbol{"", "", 0, 0x01};
    }
    ~FishTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Frustum::ClearInstance();
        CreatureSpawners::ResetAll();
    }

    // Rock of w x h cells with the ponds cut into it and air above the
    // horizon row.
    void Level(int w, int h, int horizon, const std::vector<Rect>& ponds) {
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '#'));
        for (int y = 0; y <= horizon && y < h; ++y) rows[static_cast<size_t>(y)] = std::string(static_cast<size_t>(w), '.');
        for (const Rect& r : ponds)
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '~';
        Rows(rows, horizon);
    }
    void Rows(const std::vector<std::string>& rows, int horizon) {
        Map(rows);
        world->horizonRow = horizon;
        CurrentWorld = world.Get();
        Water::ClearInstance();
        new Water();
        world->InitSpecialBlocks();
        Frustum::ClearInstance();
        new Frustum(world.Get());
    }

    // The view of 640 x 480 pixels centred on the cell, or far away.
    void ViewOn(const vec2<int>& at) {
        const float size = static_cast<float>(world->blockSize);
        world->viewSizeWorld = vec2<float>(640.0f, 480.0f);
        world->viewportSize = vec2<int>(640, 480);
        world->scroll = vec2<float>(320.0f - (static_cast<float>(at.x) + 0.5f) * size,
                                    240.0f - (static_cast<float>(at.y) + 0.5f) * size);
    }
    void ViewAway() {
        world->viewSizeWorld = vec2<float>(640.0f, 480.0f);
        world->viewportSize = vec2<int>(640, 480);
        world->scroll = vec2<float>(-100000.0f, -100000.0f);
    }

    Fish* MakeFish(const char* kind, const vec2<int>& at) {
        return dynamic_cast<Fish*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(kind), &at, 0));
    }
    // Every fish of the registry, live or dying.
    static std::vector<Fish*> AllFish() {
        std::vector<Fish*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* f = dynamic_cast<Fish*>(c.Get())) out.push_back(f);
        return out;
    }
    static int LiveFish() {
        int n = 0;
        for (Fish* f : AllFish()) n += f->state != AIAction::Dead;
        return n;
    }
    // Steps the fish's own update at 60 frames a second.
    static void Swim(Fish& fish, float seconds) {
        const float dt = 1.0f / 60.0f;
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) fish.Update(dt);
    }
};

}  // namespace fishtest
