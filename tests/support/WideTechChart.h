// The technology chart opened in a running game over one tier of twelve
// technologies under research, a shipped recipe each: wider than its view,
// shown from the start of its scroll.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace testsupport {

// False, with a failure, when the level has too few recipes.
inline bool OpenWideTechChart(Game& game) {
    LevelConfig* level = LevelConfig::Instance();
    if (!level->header) level->header = new GameSaveHeader();
    level->header->techMode = TechTree;
    World& w = *game.world;
    EXPECT_GE(w.recipes.size(), 12u);
    if (w.recipes.size() < 12) return false;
    Reciper* book = Reciper::Instance();
    for (std::vector<TechNode>& tier : book->techTree) tier.clear();
    for (int n = 0; n < 12; ++n) {
        TechNode node;
        node.index = n;
        node.title = "Technology";
        node.state = node.previousState = TECH_RESEARCHING;
        node.recipes.push_back(&w.recipes[static_cast<size_t>(n)]);
        book->techTree[0].push_back(node);
    }
    TechTreeDialog::ReleaseSharedLayout();
    TechTreeDialog::scrollFraction = 0.0f;
    game.OpenTechTreeDialog();
    return true;
}

}  // namespace testsupport
