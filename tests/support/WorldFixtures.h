// A small World built from an ASCII map, shared by the World tests: one
// character per cell names its blocks through a legend (a foreground type,
// a background type, cell flags, water sub-levels). The block types come from
// the fixture's own definitions (or the shipped data); the grid is revealed
// unless a legend entry keeps CELL_UNREVEALED.
//
//   Map({"....",
//        "#D.#",
//        "####"});
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DataFixtures.h"
#include "LobbyFixtures.h"
#include "ParticleFixtures.h"
#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "framework/media/engParticleManager.h"
#include "net/NetworkHelper.h"
#include "objects/CollisionManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/DynamicLighting.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace worldtest {

struct MapSymbol {
    // Block type names; empty for none.
    std::string fg;
    std::string bg;
    uint16_t flags = 0;
    uint8_t water = 0;
};

// Types of the fixture; each test adds what its case needs.
inline const char* kFixtureBlocks =
    "<block name='stone' file='gfx/stone'/>"
    "<block name='dirt' file='gfx/dirt' properties='dirt'/>"
    "<block name='back' file='gfx/back' draw_layer='back'/>"
    "<block name='glass' file='gfx/glass' through='true'/>"
    "<block name='door' file='gfx/door' draw_layer='front' properties='door=left|right'/>"
    "<block name='top' file='gfx/top' draw_layer='top'/>"
    "<block name='lava' file='gfx/lava' through='true' draw_layer='front' properties='lava'/>";

class WorldTest : public datatest::DataTest {
protected:
    ~WorldTest() override {
        Game::ClearInstance();
        NetworkHelper::ClearInstance();
        LobbyInstance::ClearInstance();
        Water::ClearInstance();
        LevelPrism::ClearInstance();
        CollisionManager::ClearInstance();
        DynamicLighting::ClearInstance();
        Effecter::ClearInstance();
        // Effect descriptions of one test are not another's.
        engParticleManager::ClearInstance();
        BlocksManager::ClearInstance();
        CurrentWorld = world.Get();
        NetSendEnabled = true;
        NoLightingSwitch = false;
        FreeCameraMode = false;
        GlowListDirty = 1;
    }

    // A network game, with this side as the host when asked; the World stays
    // the current one.
    void StartNetworkGame(bool server = false) {
        Game* game = new Game();
        game->multiplayer = 1;
        nettest::InstallPlayingLobby(server);
        CurrentWorld = world.Get();
    }
    const std::vector<OutgoingMessage>& Sent() { return NetworkHelper::Instance()->outgoing; }
    // A particle effect of that name that the Effecter can start.
    // A Game playing over the World, the view at its top left; the caller
    // clears the AIManager it binds.
    Game* StartPlaying() {
        Game* game = new Game();
        game->world = world;
        CurrentWorld = world.Get();
        game->loading = false;
        game->mode = GameMode::Play;
        game->aiManager = AIManager::Instance();
        world->UpdateViewport();
        world->scroll = vec2<float>();
        return game;
    }
    void PutEffect(const std::string& name) {
        PutFile("gfx/particles/" + name + ".xml",
                particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\"")));
    }

    WorldTest() {
        engine.engine.texturesNeedFiles = true;
        legend['.'] = MapSymbol{};
        legend['#'] = MapSymbol{"stone", "", 0, 0};
        legend['d'] = MapSymbol{"dirt", "", 0, 0};
        legend['b'] = MapSymbol{"", "back", 0, 0};
        legend['B'] = MapSymbol{"stone", "back", 0, 0};
        legend['g'] = MapSymbol{"glass", "", 0, 0};
        legend['D'] = MapSymbol{"door", "", 0, 0};
        legend['O'] = MapSymbol{"door", "", CELL_OPEN, 0};
        legend['T'] = MapSymbol{"top", "", 0, 0};
        legend['L'] = MapSymbol{"lava", "", 0, 0};
        legend['~'] = MapSymbol{"", "", 0, 0x1f};
        legend['-'] = MapSymbol{"", "", 0, 0x0f};
        legend['?'] = MapSymbol{"", "", CELL_UNREVEALED, 0};
        legend['X'] = MapSymbol{"stone", "", CELL_UNREVEALED, 0};
    }

    // The fixture's block types plus extra definitions.
    void LoadFixtureBlocks(const std::string& extra = "") { LoadBlocks(kFixtureBlocks + extra); }
    // A "water" block with its eleven level pictures written, for the water passes.
    std::string WaterBlockWithLayers() {
        std::string layers;
        for (int n = 0; n < 11; ++n) {
            const std::string file = std::string("gfx/water_") + static_cast<char>('a' + n);
            PutFile(file + ".png", "png");
            layers += "<layer file='" + file + "'/>";
        }
        return "<block name='water' file='gfx/stone' through='true'><layers>" + layers + "</layers></block>";
    }

    // A grid of the map's size, cells set as the legend says; variants 0,
    // shapes computed as level setup does.
    void Map(const std::vector<std::string>& rows) {
        const int h = static_cast<int>(rows.size());
        const int w = h ? static_cast<int>(rows[0].size()) : 0;
        world->InitGrid(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto found = legend.find(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
                EXPECT_NE(found, legend.end()) << "no legend for '" << rows[static_cast<size_t>(y)][static_cast<size_t>(x)]
                                               << "'";
                if (found == legend.end()) continue;
                const MapSymbol& symbol = found->second;
                WorldCell& cell = *world->CellAt(x, y);
                cell.fg = static_cast<int16_t>(TypeIndex(symbol.fg));
                cell.bg = static_cast<int16_t>(TypeIndex(symbol.bg));
                cell.flags = symbol.flags;
                cell.water = symbol.water;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) world->CellAt(x, y)->shape = world->ComputeShapeAt(x, y);
    }

    int TypeIndex(const std::string& name) const {
        if (name.empty()) return -1;
        const int index = world->FindBlockTypeIndex(HashStringBase<32>(name));
        EXPECT_GE(index, 0) << "no block type " << name;
        return index;
    }

    std::map<char, MapSymbol> legend;
};

}  // namespace worldtest
