/*
 * Puts up the window for a tutorial step and decides, as a level starts, whether the tutorial
 * begins. A single dialog is kept in the game object and shared by all requests while it exists.
 * The level's save header decides whether the "start" step is launched.
 */
#include <string>

#include "data/LevelConfig.h"
#include "framework/core/engLog.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"

// While a dialog exists it is returned as it is, and the new step is ignored.
TutorialDialog* Game::ShowTutorialDialog(const TutorialStep& step) {
    if (tutorialDialog) return tutorialDialog.Get();
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, std::string("Tutorial: ") + step.name.c_str() + "."));
    tutorialDialog = new TutorialDialog();
    tutorialDialog->currentStep = step;
    tutorialDialog->Open();
    tutorialDialog->userValue = mode;
    // The panel keeps taking input beside the window.
    if ((mode == GameMode::Play || mode == GameMode::Inventory) && hud) hud->inputActive = true;
    return tutorialDialog.Get();
}

void Game::StartLevelTutorial(bool atStartup) {
    // The switch may be missing, so each use tests the pointer. The flag is raised first and
    // lowered only for part 1 of a level not marked single, outside startup.
    bool* ordinaryOff = g_ProfileAccess.tutorialSwitch ? g_ProfileAccess.tutorialSwitch(false) : nullptr;
    if (ordinaryOff) *ordinaryOff = true;
    const LevelConfig* level = LevelConfig::PeekInstance();
    const GameSaveHeader* header = level ? level->header.Get() : nullptr;
    if (!atStartup && header && header->singleLevel == 0 && header->currentPart == 1) {
        if (ordinaryOff) *ordinaryOff = false;
        storageOpenings = 0;
        ResetTutorial();
        LoadTutorialSteps();
        StartTutorialStepByName("start");
    }
    // The steps of the last map are forgotten, the one just started stays
    // on screen.
    ResetTutorial();
}
