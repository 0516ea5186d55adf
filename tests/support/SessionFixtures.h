// A Game in play over the fixture's World: its HUD layout holds the covers,
// the siege button and the events panel; the random generators are seeded
// after the Game reseeded them; events are taken without a panel.
#pragma once

#include <string>

#include "LobbyFixtures.h"
#include "WorldFixtures.h"
#include "framework/ui/engInput.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Helper.h"

namespace sessiontest {

inline const char* const kHudLayout =
    "<root size=\"1024|768\" var=\"ui_game\">"
    "<obj class=\"object\" name=\"fade_screen\" var=\"fade_screen\" center=\"0|0\" size=\"10|10\" visible=\"0\"/>"
    "<obj class=\"object\" name=\"black_screen\" var=\"black_screen\" center=\"0|0\" size=\"10|10\" visible=\"0\"/>"
    "<obj class=\"object\" name=\"siege_mode\" var=\"siege_mode\" center=\"50|50\" size=\"40|40\"/>"
    "</root>";

class SessionTest : public worldtest::WorldTest {
protected:
    ~SessionTest() override {
        Game::ClearInstance();
        EventsManager::ClearInstance();
        Helper::ClearInstance();
        engInput::ClearInstance();
        ResetDeveloperSwitches();
    }

    Game* MakeGame(const std::string& hudLayout = kHudLayout) {
        PutFile("layouts/ui_game.xml", hudLayout);
        game = new Game();
        game->world = world;
        CurrentWorld = world.Get();
        // The Game's own grid took the Frustum; the fixture's World is the one in view.
        Frustum::SetInstance(new Frustum(world.Get()));
        game->loading = false;
        game->mode = GameMode::Play;
        SeedRandom(5489u);
        Platform::rand_seed(1);
        new EventsManager(nullptr);
        return game;
    }
    void Key(int key, bool ctrl) {
        engInput::Instance()->control = ctrl ? 1 : 0;
        game->OnKey(key, true);
        game->OnKey(key, false);
    }

    Game* game = nullptr;
};

}  // namespace sessiontest
