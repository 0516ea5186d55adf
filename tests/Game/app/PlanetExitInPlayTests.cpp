// The end of planet 1 in the real Game: a new campaign in slot 1, its vault's
// portal found and its guards dead, each piece crafted at the table flies
// into the portal when the storage closes, the complete portal's click
// finishes the level, its question leads through the passage to the planet
// choice, and planet 2 opens on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PlanetExitStaging.h"
#include "PlayingGameFixture.h"
#include "data/LevelConfig.h"
#include "framework/core/TimerManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

class PlanetExitInPlay : public gametest::PlayingGameTest {
protected:
    ~PlanetExitInPlay() override { TimerManager::ClearInstance(); }

    // The player's press and release over the dialog's object.
    void Press(Dialog& dialog, const char* var) {
        engLayoutObject* object = dialog.GetLayout() ? dialog.GetLayout()->FindObject(var) : nullptr;
        ASSERT_NE(object, nullptr) << var;
        dialog.GetLayout()->Update(0.0f);
        const vec2<float> at = object->GetWorldPosition();
        for (const int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP})
            game->OnPointer(kind, static_cast<int>(at.x), static_cast<int>(at.y));
        Step(1);
    }
    bool Logged(const std::string& line) const {
        const std::vector<std::string> lines = PlainLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(PlanetExitInPlay, PiecesMadeAtTheTableFillThePortalWhoseClickEndsPlanetOneAndOpensPlanetTwo) {
    Load();
    Play();
    profileSlot = 0;
    LevelConfig::Instance()->header = new GameSaveHeader();
    game->levelNumber = 1;
    game->NewMap(false, false);
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    ASSERT_TRUE(game->SaveGameFile());
    gametest::StageThePortalsLastStretch(*game, [this](int frames) { Step(frames); });
    if (HasFatalFailure()) return;
    World& world = *game->world;
    LevelPortal* portal = FindLevelPortal();

    for (Recipe* recipe : gametest::PortalPieceRecipes(world)) {
        SCOPED_TRACE(recipe->name.text);
        // Both shards take crystal: the first one made fills both sockets.
        if (!portal->NeedsResource(recipe->product)) continue;
        game->ToggleInventoryDialog(false);
        ASSERT_TRUE(game->inventoryDialog);
        Step(2);
        RodadTablePanel* panel = game->inventoryDialog->rodadPanel.Get();
        for (const RecipeIngredient& part : recipe->ingredients)
            ASSERT_TRUE(panel->SetCell(part.cell - 1, part.resource));
        panel->MatchGrid();
        ASSERT_EQ(panel->matchedRecipe, recipe->index);
        ASSERT_TRUE(panel->Rodad(game->inventoryDialog.Get()));
        // The table asks the storage to close; the piece flies from it.
        for (int i = 0; i < 600 && game->inventoryDialog; ++i) Step(1);
        ASSERT_FALSE(game->inventoryDialog) << "the storage stays open";
        EXPECT_TRUE(portal->flying) << "the piece went elsewhere than into the portal";
        for (int i = 0; i < 600 && portal->flying; ++i) Step(1);
        const bool filled = std::any_of(portal->parts.begin(), portal->parts.end(), [recipe](const PortalPart& p) {
            return p.resource == recipe->product && p.inserted;
        });
        EXPECT_TRUE(filled) << "no part of the portal took it";
        EXPECT_FALSE(recipe->allowed) << "a piece the portal took is made once";
    }
    ASSERT_TRUE(portal->complete);
    Step(2);
    ASSERT_TRUE(portal->selectable);

    const vec2<float> centre = world.WorldToScreen(portal->GetDrawAnchor());
    game->OnWorldClick(static_cast<int>(centre.x), static_cast<int>(centre.y));
    Step(1);
    ASSERT_EQ(game->mode, GameMode::LevelFinished);
    EXPECT_TRUE(Logged("Level 1 finished."));
    Step(60);
    ASSERT_TRUE(game->confirmDialog);
    Press(*game->confirmDialog, "yes");
    for (int i = 0; i < 10 && game->mode != GameMode::PortalPassing; ++i) Step(1);
    ASSERT_EQ(game->mode, GameMode::PortalPassing);
    // The passage ends on its own.
    for (int i = 0; i < 60 * 20 && game->mode == GameMode::PortalPassing; ++i) Step(1);
    ASSERT_EQ(game->mode, GameMode::ChooseLevel);
    ASSERT_TRUE(game->chooseLevelDialog);

    EXPECT_EQ(LevelConfig::Instance()->header->highestPart, 1);
    EXPECT_TRUE(Logged("Planet 2 unlocked."));
    GameSaves::Instance()->Refresh();
    const GameSaveHeader* saved = GameSaves::Instance()->slots[0].Get();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->highestPart, 1) << "the unlock is not on disk";
    EXPECT_EQ(saved->currentPart, 1);
    // The program's loop runs the timers beside the game's update.
    for (int i = 0; i < 60 * 5 && game->chooseLevelDialog->selectedIndex != 1; ++i) {
        Step(1);
        TimerManager::Instance()->Update(FRAME);
    }
    ASSERT_EQ(game->chooseLevelDialog->selectedIndex, 1) << "the choice moves on to planet 2";
    EXPECT_TRUE(game->chooseLevelDialog->levels[1]->open);
    EXPECT_FALSE(game->chooseLevelDialog->levels[1]->hasSave);
}

}  // namespace
