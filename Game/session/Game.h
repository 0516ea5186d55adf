// The running game: its world, its dialogs and its modal state. The
// application's game mode drives it every frame; game code reaches it through
// Game::Instance.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class World;

// Which modal screen owns the game.
enum GameMode : int32_t {
    Play = 0,
    MainMenu = 15,
    // The next update after loading opens the main menu.
    MainMenuPending = 16,
};

// Developer switch: the view without the interface.
extern bool FreeCameraMode;
// Developer switch: every light query answers white.
extern bool NoLightingSwitch;
// Seconds of game time of the running level; 0 for a new map.
extern float GameClock;

class Game : public ReferenceCount, public IInstance<Game> {
public:
    // Becomes the current game, releasing any earlier one, publishes its
    // empty world and loads the tuning parameters.
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game() override;

    void Update(float dt);
    void Draw();
    void OnPointer(int action, int x, int y);
    void OnKey(int key, bool down);
    void OnChar(int character);

    // The running game into its save slot; nothing outside play.
    void SaveGameFile();
    // A resource's stock changed: the panels that show it refresh (they
    // come with the interface).
    void NotifyStorageChanged(int) {}
    bool IsNetworkGame() const { return multiplayer != 0; }
    // This side hosts the network game.
    bool IsNetworkServer() const { return IsNetworkGame() && networkServer; }
    bool IsBiomeLevel() const { return false; }

    // Input is locked while the level loads.
    bool loading = true;
    int32_t multiplayer = 0;
    bool networkServer = false;
    Ref<World> world;
    int32_t mode = MainMenuPending;
};
