// The steps of a scripted program run through the menus, as a player takes
// them: the main menu over the level made at start, a new campaign on
// planet 1 in slot 1, the game menu's quit that saves, and what a slot's
// header says once read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ClickPoints.h"
#include "CoreFixtures.h"
#include "ProgramWindow.h"
#include "ScriptedProgram.h"
#include "SourceText.h"
#include "data/LevelConfig.h"
#include "framework/core/engFile.h"
#include "session/GameSaveHeader.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/MenuGameDialog.h"

namespace testsupport {

#if defined(TOLVANE_MAIN_PAK)

// The colour the menus write their texts in.
constexpr uint32_t kMenuText = 0xFFF6E0;
// The planet choice's "start" text while it can be pressed.
constexpr uint32_t kEnabledStart = 0xFFFFFF;

inline std::function<Dialog*()> Plain(const char* layout) {
    return [layout] { return new Dialog(false, layout); };
}

// The game menu opens only over a running game's header.
inline Dialog* GameMenu() {
    LevelConfig::Instance()->header = new GameSaveHeader();
    return new MenuGameDialog();
}

// The planet choice over no slot: its buttons lie where they lie for any.
inline Dialog* PlanetChoice() { return new ChooseLevelDialog(0); }

// A level in play: sky over ground, no menu's text in the middle, and no version
// label in the bottom right corner, which the main menu draws for as long
// as it lives (hidden, or while its push plays, too).
inline Condition InPlay() {
    return Shows("a level in play without a menu", [](const Screenshot& shot) {
        const WindowBox versionLabel{shot.width - 96, shot.height - 24, shot.width, shot.height};
        // The menus stand in the middle; the events panel at the right edge
        // and the tutorial's bubble at the bottom may show the same colour.
        const WindowBox middle{shot.width / 4, shot.height / 5, shot.width * 3 / 4, shot.height * 3 / 5};
        return ShowsSkyAndGround(shot) && PixelsOfColour(shot, middle, kMenuText) == 0 &&
               PixelsOfColour(shot, versionLabel, 0xFFFFFF) == 0;
    });
}

inline Condition MainMenu() { return TextDrawn("the main menu", Plain("start"), "play", kMenuText); }

// The first step of every run: the main menu over the level made at start,
// whose "choose" opens the slot choice.
inline Step TheMainMenuOverTheNewLevel() {
    return {"the main menu over the new level",
            {Logged("Post loading.."), Shows("the level", ShowsSkyAndGround), MainMenu()},
            ClickOn("start", "choose")};
}

// From the slot choice into a new campaign in slot 1: its first planet is
// made and the last step presses its "start".
inline std::vector<Step> ANewCampaignInSlotOne() {
    return {
        {"the slot choice",
         {TextDrawn("the slot choice", Plain("choose_game"), "caption", kMenuText)},
         // The first row is slot 1.
         ClickOn("choose_game", "sc")},
        {"slot 1 chosen",
         {TextDrawn("the slot's tools", Plain("choose_game"), "ren_label", kMenuText)},
         ClickOn("choose_game", "play")},
        {"the new-game choice",
         {TextDrawn("the new-game choice", Plain("choose_game"), "compaign_label", kMenuText)},
         ClickOn("choose_game", "compaign")},
        {"the planet choice",
         {TextDrawn("planet 1's \"start\", enabled", PlanetChoice, "start_text", kEnabledStart)},
         ClickOn("the planet choice", PlanetChoice, "start")},
    };
}

// Escape in play, then the game menu's "quit" and the question's "yes":
// the game is saved and the main menu comes back.
inline std::vector<Step> SaveAndQuitToTheMainMenu(const std::string& slotFolder) {
    return {
        {"the level in play", {InPlay()}, Press(kKeyEscape)},
        {"the game menu, slid in",
         {TextDrawn("the game menu's \"quit\"", GameMenu, "quit_label", kMenuText)},
         ClickOn("the game menu", GameMenu, "quit")},
        {"the quit question",
         {TextDrawn("the question's \"yes\"", Plain("mess_quit"), "yes_label", kMenuText)},
         ClickOn("mess_quit", "yes")},
        {"the game saved and the main menu again",
         {FileWritten(slotFolder + "/info"), FileWritten(slotFolder + "/game1.sav"), MainMenu()},
         Nothing()},
    };
}

// The slot's header as the game reads it back.
inline GameSaveHeader ReadHeader(const std::string& path, bool* read) {
    coretest::FakeEngineWorld world;
    world.engine.PutFile(L"info", ReadFile(path));
    engFile file(L"info", engFile::MODE_MEMORY);
    GameSaveHeader header;
    *read = header.Load(file);
    return header;
}

#endif

}  // namespace testsupport
