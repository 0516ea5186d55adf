#include "session/Game.h"

#include "data/Config.h"
#include "data/Farms.h"
#include "framework/app/engGameApp.h"
#include "world/World.h"

bool FreeCameraMode = false;
bool NoLightingSwitch = false;
float GameClock = 0.0f;

Game::Game() : world(new World()) {
    CurrentWorld = world.Get();
    new Config("data/world.xml");  // becomes the current Config
}

Game::~Game() = default;

// The loading steps and the modal screens join later; until then the game
// stays in its loading phase with the main menu pending.
void Game::Update(float dt) {
    WorldZoomEnabled = mode == Play;
    if (mode == Play) FarmManager::Instance()->UpdateAll(dt);
}

void Game::Draw() {}

void Game::OnPointer(int, int, int) {}

void Game::OnKey(int, bool) {}

void Game::OnChar(int) {}

void Game::SaveGameFile() {}
