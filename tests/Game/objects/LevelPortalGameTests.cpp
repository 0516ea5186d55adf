// The shipped level portal in the real Game (1/60 s frames of Game::Update on
// the generated level, the portal made there by the World's factory from
// the level's vault):
// crafted pieces handed over from the craft panel fly into their parts, the
// developer key Y completes it, and a click on the complete portal finishes
// the level once. On a real OpenGL device (skipped without a display) the
// game's own frame shows a filled part in its socket, and the hint over the
// portal counts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "PlayingGamePixelFixture.h"
#include "data/LevelConfig.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "monsters/MonstersManager.h"
#include "objects/LevelPortal.h"
#include "session/GameSaveHeader.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"
#include "ui/LayoutHintInGameObj.h"

namespace {

using LevelPortalGameTest = gametest::PlayingGameTest;

std::wstring PortalGameHint(const Game& game, const vec2<int>& cell) {
    if (!game.hud || !game.hud->objectHints) return L"-";
    for (const ObjectHintEntry& entry : game.hud->objectHints->entries)
        if (entry.x == cell.x && entry.y == cell.y) return entry.text;
    return L"-";
}

// The generated level's own portal, made by the World's factory from the
// vault room every level of the usual planet gets: the cell it stands on,
// (-1, -1) when the level has none.
vec2<int> GeneratedPortalCell() {
    LevelPortal* portal = FindLevelPortal();
    EXPECT_NE(portal, nullptr) << "the generated level places the shipped portal";
    return portal ? portal->GetCell() : vec2<int>(-1, -1);
}

bool PortalGameShown(LevelPortal& portal, const char* var) {
    engLayoutObject* object = portal.layout.Get() ? portal.layout.Get()->FindObject(var) : nullptr;
    EXPECT_NE(object, nullptr) << var;
    return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
}

TEST_F(LevelPortalGameTest, DeliveredPiecesFillThePortalKeyYCompletesItAndAClickFinishesTheLevelOnce) {
    Load();
    Play();
    Step(30);
    // The vampire guard placed on the portal's cell would take the clicks
    // meant for the portal: this test is about the portal alone.
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->RemoveAllMonsters();
    LevelPortal* portal = FindLevelPortal();
    ASSERT_NE(portal, nullptr) << "the generated level places the shipped portal";
    EXPECT_GE(GeneratedPortalCell().x, 0);
    EXPECT_EQ(portal->drawLayer, 74);
    EXPECT_EQ(portal->GetName(), "level_portal");
    ASSERT_EQ(portal->parts.size(), 3u);
    const int crystal = ResourceNamed("crystal");
    const int gold = ResourceNamed("gold");
    ASSERT_GE(crystal, 0);
    ASSERT_GE(gold, 0);
    Step(2);
    ASSERT_NE(portal->layout.Get(), nullptr) << "its layout is shipped";
    EXPECT_EQ(PortalGameHint(*game, portal->GetCell()), L"Portal pieces in place: 0 of 3");

    // The craft panel hands over a crystal and a stone; only the
    // crystal is needed, and it fills both crystal sockets.
    game->inventoryDialog = new InventoryDialog();
    RodadTablePanel& panel = *game->inventoryDialog->rodadPanel;
    panel.craftedProducts = {ResourceNamed("stone"), crystal};
    vec2<float> resultSlot;
    if (engLayoutObject* result = panel.GetResultObject()) resultSlot = result->GetWorldPosition();
    EXPECT_TRUE(game->DeliverPortalItems());
    EXPECT_TRUE(panel.craftedProducts.empty());
    EXPECT_TRUE(portal->parts[0].inserted);
    EXPECT_TRUE(portal->parts[1].inserted);
    EXPECT_FALSE(portal->parts[2].inserted);
    EXPECT_EQ(portal->flightStart, resultSlot) << "from the craft panel's result slot";
    game->inventoryDialog.Reset();
    Step(120);
    EXPECT_FALSE(portal->flying) << "the flight ended in the running game";
    EXPECT_TRUE(PortalGameShown(*portal, "shard_left"));
    EXPECT_TRUE(PortalGameShown(*portal, "shard_right"));
    EXPECT_FALSE(PortalGameShown(*portal, "keystone"));
    EXPECT_EQ(PortalGameHint(*game, portal->GetCell()), L"Portal pieces in place: 2 of 3");

    // An incomplete portal takes no click.
    const vec2<int> cell = portal->GetCell();
    World& world = *game->world;
    const vec2<float> point = world.WorldToScreen(portal->GetDrawAnchor());
    game->OnWorldClick(static_cast<int>(point.x), static_cast<int>(point.y));
    Step(2);
    EXPECT_EQ(game->mode, GameMode::Play);

    // The developer key Y reveals it, centres the view on it and completes it.
    DeveloperMode = true;
    engInput::Instance()->control = 1;
    game->OnKey('Y', true);  // key code 89
    engInput::Instance()->control = 0;
    EXPECT_TRUE(portal->complete);
    EXPECT_TRUE(portal->parts[2].inserted);
    EXPECT_FALSE(world.TestCellFlag(cell.x, cell.y, CELL_UNREVEALED));
    EXPECT_TRUE(PortalGameShown(*portal, "gate"));
    Step(2);
    EXPECT_TRUE(portal->selectable);

    LevelConfig::Instance()->header->singleLevel = 0;
    const vec2<float> centre = world.WorldToScreen(portal->GetDrawAnchor());
    game->OnWorldClick(static_cast<int>(centre.x), static_cast<int>(centre.y));
    Step(1);
    EXPECT_EQ(game->mode, GameMode::LevelFinished) << "the click on the complete portal finishes the level";
    EXPECT_FALSE(portal->selected);
    game->mode = GameMode::Play;
    game->paused = false;
    Step(2);
    EXPECT_EQ(game->mode, GameMode::Play) << "once";
}

using LevelPortalPixels = gametest::PlayingGamePixelTest;

TEST_F(LevelPortalPixels, AFilledPartShowsInItsSocketAndTheHintCountsIt) {
    Load();
    Play();
    Step(30);
    const vec2<int> cell = GeneratedPortalCell();
    LevelPortal* portal = FindLevelPortal();
    ASSERT_NE(portal, nullptr);
    World& world = *game->world;
    world.RevealAround(cell, 7);
    NoLightingSwitch = true;
    const vec2<float> anchor = portal->GetDrawAnchor();
    world.CenterViewOn(anchor);
    Step(2);
    const std::vector<uint8_t> empty = Frame();

    portal->InsertResource(ResourceNamed("gold"), world.WorldToScreen(anchor));
    Step(120);
    ASSERT_FALSE(portal->flying);
    const std::vector<uint8_t> filled = Frame();
    // The layout is 120 pixels square around the anchor; the keystone's
    // socket is 46 above its centre, the shards' 40 to each side.
    const float keystone = ChangedShare(empty, filled, vec2<float>(anchor.x - 7.0f, anchor.y - 53.0f),
                                        vec2<float>(anchor.x + 7.0f, anchor.y - 39.0f));
    ASSERT_GE(keystone, 0.0f) << "the portal is not in the window";
    EXPECT_GT(keystone, 0.5f) << "the keystone fills its socket";
    EXPECT_LT(ChangedShare(empty, filled, vec2<float>(anchor.x - 46.0f, anchor.y - 16.0f),
                           vec2<float>(anchor.x - 34.0f, anchor.y - 4.0f)),
              0.1f)
        << "the shard sockets stay empty";
    EXPECT_EQ(PortalGameHint(*game, cell), L"Portal pieces in place: 1 of 3");
}

}  // namespace
