// Small Game operations: the pointer's average velocity, purchase counts,
// the parcel drop near home (kept inside the grid), painted dig orders,
// the level portal focus and the two spell launches.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform.h"
#include "SessionFixtures.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "framework/ui/DialogManager.h"
#include "objects/LevelPortal.h"
#include "objects/MFireball.h"
#include "objects/MIceArrow.h"
#include "objects/ParcelEntity.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"

namespace {

using sessiontest::SessionTest;

// The tests set up a small world, call one Game operation and then read what it left in the game,
// the world's objects, the task board or the event list. The fixture routes the profile's package
// table to a list the test fills with pairs of resource and limit, so parcel drops depend on
// nothing outside the test. Resource tables, blocks, items and the map are loaded before MakeGame
// where a test needs them. The map is drawn with one character per cell, and cell coordinates turn
// into world pixels at 40 per cell.
std::vector<std::pair<int32_t, int32_t>> g_packages;

class GameOperationsTest : public SessionTest {
protected:
    GameOperationsTest() {
        // The hook copies the list at the moment it is called, so a test may fill g_packages after
        // MakeGame and change it between drops.
        g_ProfileAccess.packageTable = [](std::vector<std::pair<int32_t, int32_t>>& out) { out = g_packages; };
    }
    ~GameOperationsTest() override {
        // Both are globals: a hook or a table left behind would reach the next test that drops a
        // parcel.
        g_ProfileAccess = ProfileAccess();
        g_packages.clear();
    }

    void Items(const std::string& definitions) {
        PutFile("data/items.xml", "<items>" + definitions + "</items>");
        world->LoadItems("data/items.xml");
    }
    // Ground from row 6 down in a grid of the width.
    void Ground(int width) {
        // Rows 0 to 5 are empty and rows 6 to 8 are solid, so a home at row 5 stands directly on
        // the ground.
        std::vector<std::string> rows(6, std::string(static_cast<size_t>(width), '.'));
        for (int i = 0; i < 3; ++i) rows.push_back(std::string(static_cast<size_t>(width), 'B'));
        Map(rows);
    }
    std::vector<ParcelEntity*> Parcels() const {
        std::vector<ParcelEntity*> out;
        // The pointers are borrowed from the world's references and are good only while the
        // objects stay in the list. The list's order is kept, which lets a test match the first
        // parcel with the first event.
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* parcel = dynamic_cast<ParcelEntity*>(object.Get())) out.push_back(parcel);
        return out;
    }
};

TEST_F(GameOperationsTest, TheAverageOfTheLastTenPointerSamples) {
    MakeGame();
    EXPECT_EQ(game->AverageVelocity(), vec2<float>(0.0f, 0.0f));
    game->AddVelocitySample(2.0f, 0.0f);
    // The mean is taken per axis: (2 + 4) / 2 = 3 and (0 + 2) / 2 = 1.
    game->AddVelocitySample(4.0f, 2.0f);
    EXPECT_EQ(game->AverageVelocity(), vec2<float>(3.0f, 1.0f));
    // Two samples of 1000 first: after ten more of 1 they no longer count.
    game->velocitySamples.clear();
    game->AddVelocitySample(1000.0f, 1000.0f);
    game->AddVelocitySample(1000.0f, 1000.0f);
    // Were the two large samples still counted, x would average (2000 + 10) / 12 = 167.5 instead
    // of 1.
    for (int i = 0; i < 10; ++i) game->AddVelocitySample(1.0f, -1.0f);
    EXPECT_EQ(game->velocitySamples.size(), 10u);
    EXPECT_EQ(game->AverageVelocity(), vec2<float>(1.0f, -1.0f));
}

TEST_F(GameOperationsTest, TheDialogStackIsCutBackToItsBottomDialog) {
    MakeGame();
    DialogManager* manager = DialogManager::Instance();
    ASSERT_EQ(manager->dialogs.size(), 1u);  // the HUD
    // Both dialogs are objects on the stack, so closing them may take them out of the manager's
    // list but must not delete them.
    Dialog first(false, "");
    Dialog second(false, "");
    game->CloseDialogsButFirst();
    EXPECT_EQ(manager->dialogs, std::vector<Dialog*>({static_cast<Dialog*>(game->hud.Get())}));
    // A second call with the HUD alone in the list must leave it there.
    game->CloseDialogsButFirst();
    EXPECT_EQ(manager->dialogs.size(), 1u);
}

TEST_F(GameOperationsTest, OnlySaveProfileResourcesCountPurchases) {
    LoadTables("<resource name='gem' properties='save_profile'/><resource name='rock'/>");
    MakeGame();
    // None of these three calls may create a record: rock lacks save_profile, and -1 and 99 are no
    // index into a table of two resources.
    game->AddPurchaseCount(Resource("rock"), 3);
    game->AddPurchaseCount(-1, 3);
    game->AddPurchaseCount(99, 3);
    EXPECT_TRUE(game->collectedCounts.empty());
    game->AddPurchaseCount(Resource("gem"), 3);
    // The second purchase adds to the existing pair, 3 + 2 = 5, instead of appending another one.
    game->AddPurchaseCount(Resource("gem"), 2);
    EXPECT_EQ(game->collectedCounts, (std::vector<std::pair<int32_t, int32_t>>{{Resource("gem"), 5}}));
}

TEST_F(GameOperationsTest, AParcelDropsBesideHomeAboveTheGround) {
    LoadTables("<resource name='gem' properties='save_profile'/><resource name='rock'/>");
    LoadFixtureBlocks();
    Items("<item name='box' properties='parcel'/>");
    Ground(40);
    world->trackedCell = vec2<int>(20, 5);
    MakeGame();
    g_packages = {{Resource("gem"), 2}, {Resource("rock"), 1}};
    // Each count equals its limit, 2 of 2 and 1 of 1, so no resource is left to choose and the
    // call drops nothing.
    game->collectedCounts = {{Resource("gem"), 2}, {Resource("rock"), 1}};
    game->DropPackage();
    EXPECT_TRUE(Parcels().empty()) << "every limit reached";

    // Now gem stands at 1 of 2 and rock has no record. Rock lacks save_profile and gains none, so
    // its limit of 1 does not stop the twenty drops.
    game->collectedCounts = {{Resource("gem"), 1}};
    for (int i = 0; i < 20; ++i) game->DropPackage();
    const std::vector<ParcelEntity*> parcels = Parcels();
    ASSERT_EQ(parcels.size(), 20u);
    for (const ParcelEntity* parcel : parcels) {
        // With home at column 20 the parcel lands in columns 10 to 15 or 25 to 30, and one to
        // three rows above home's row 5.
        const int dx = std::abs(parcel->GetCell().x - 20);
        EXPECT_TRUE(dx >= 5 && dx <= 10) << parcel->GetCell().x;
        EXPECT_TRUE(parcel->GetCell().y >= 2 && parcel->GetCell().y <= 4) << parcel->GetCell().y;
        EXPECT_TRUE(parcel->content == Resource("gem") || parcel->content == Resource("rock"));
    }
    // Only the resource with a count is counted; the panel lists each parcel.
    EXPECT_GT(game->collectedCounts[0].second, 1);
    EXPECT_EQ(EventsManager::Instance()->events.size(), 20u);
    EXPECT_EQ(EventsManager::Instance()->events[0]->kind, INFO_EVENT_PACKAGE);
    // Events are added in drop order, so the first one points at the cell of the first parcel.
    EXPECT_EQ(EventsManager::Instance()->events[0]->GetCell(), parcels[0]->GetCell());
}

TEST_F(GameOperationsTest, AParcelStaysInsideTheGrid) {
    LoadTables("<resource name='gem'/>");
    LoadFixtureBlocks();
    Items("<item name='box' properties='parcel'/>");
    // A parcel needs at least five columns between itself and home. From column 2 the left side
    // would start at -3, so only the right fits; from 37 the right would start at 42 in a grid of
    // 40. At column 4 of 8 the nearest choices are -1 and 9, both outside, and nothing drops.
    const struct {
        const char* name;
        int width, homeX;
        bool drops;
    } cases[] = {
        {"home near the left border", 40, 2, true},
        {"home near the right border", 40, 37, true},
        {"no side fits", 8, 4, false},
    };
    for (const auto& c : cases) {
        // Parcels of the case before would otherwise be counted in this one and be measured
        // against the wrong home.
        world->objects.clear();
        Ground(c.width);
        world->trackedCell = vec2<int>(c.homeX, 5);
        MakeGame();
        // A limit of 100 is far above the twenty drops, so an empty result can only come from the
        // position.
        g_packages = {{Resource("gem"), 100}};
        for (int i = 0; i < 20; ++i) game->DropPackage();
        const std::vector<ParcelEntity*> parcels = Parcels();
        EXPECT_EQ(parcels.empty(), !c.drops) << c.name;
        for (const ParcelEntity* parcel : parcels) {
            EXPECT_TRUE(world->IsInGrid(parcel->GetCell().x, parcel->GetCell().y)) << c.name;
            EXPECT_GE(std::abs(parcel->GetCell().x - c.homeX), 5) << c.name;
        }
    }
}

TEST_F(GameOperationsTest, AParcelOverAShallowGroundDropsAtTheTopRow) {
    LoadTables("<resource name='gem'/>");
    LoadFixtureBlocks();
    Items("<item name='box' properties='parcel'/>");
    Map({"..........................", "BBBBBBBBBBBBBBBBBBBBBBBBBB"});
    // One to three rows above row 0 would be -1 to -3, so the drop row is held at the top of the
    // grid.
    world->trackedCell = vec2<int>(12, 0);
    MakeGame();
    g_packages = {{Resource("gem"), 100}};
    for (int i = 0; i < 10; ++i) game->DropPackage();
    ASSERT_EQ(Parcels().size(), 10u);
    for (const ParcelEntity* parcel : Parcels()) EXPECT_EQ(parcel->GetCell().y, 0);
}

TEST_F(GameOperationsTest, PaintingTogglesDigOrdersOnOneLayer) {
    LoadFixtureBlocks();
    Map({"#Tb", "bbb"});
    MakeGame();
    AIManager* board = game->aiManager ? game->aiManager : AIManager::Instance();
    // The three cells cover the cases: a normal front block, a front-layer block, and a cell with
    // only its back wall.
    const vec2<int> stone(0, 0), top(1, 0), back(2, 0);

    game->PaintOrderAt(stone, true);
    CharTask* order = board->FindTaskAt(stone, 4095);
    ASSERT_NE(order, nullptr);
    // The second argument of PaintOrderAt ends up in the order's hold flag.
    EXPECT_TRUE(order->hold);
    EXPECT_EQ(order->layer, 1);
    game->PaintOrderAt(back, false);
    ASSERT_NE(board->FindTaskAt(back, 4095), nullptr);
    EXPECT_EQ(board->FindTaskAt(back, 4095)->layer, 0) << "no foreground: the back wall";
    game->PaintOrderAt(top, false);
    EXPECT_EQ(board->FindTaskAt(top, 4095), nullptr) << "a stroke begun behind skips front-layer blocks";

    game->PaintOrderAt(stone, false);
    EXPECT_EQ(board->FindTaskAt(stone, 4095), nullptr) << "a second stroke takes the order away";

    // An order without the dig bit stays.
    board->FindTaskAt(back, 4095)->kind = 2;
    game->PaintOrderAt(back, false);
    EXPECT_NE(board->FindTaskAt(back, 4095), nullptr);

    // Set by hand here, this flag stands for a stroke begun on a front-layer block; the same cell
    // that was skipped above now takes an order.
    game->orderPressOnFront = true;
    game->PaintOrderAt(top, false);
    EXPECT_NE(board->FindTaskAt(top, 4095), nullptr);

    game->mode = GameMode::Inventory;
    // Painting this cell again in play would remove its order, so the order still being there
    // shows that the call did nothing.
    game->PaintOrderAt(top, false);
    EXPECT_NE(board->FindTaskAt(top, 4095), nullptr) << "nothing outside play";
}

TEST_F(GameOperationsTest, TheLevelPortalKeyRevealsCentresAndCompletesIt) {
    LoadFixtureBlocks();
    Items("<item name='gate' properties='level_portal'/><item name='fire' properties='magic_fireball'/>");
    std::vector<std::string> rows(30, std::string(40, '?'));
    Map(rows);
    MakeGame();
    // Outside play the view is not held inside the level, so the scroll can be compared with exact
    // numbers.
    world->gameMode = 0;
    // The odd width tests the rounding: half of 401 is 200.5, and the expected scroll below uses
    // 201.
    world->viewSizeWorld = vec2<float>(401.0f, 300.0f);
    game->FocusLevelPortal();
    EXPECT_EQ(world->scroll, vec2<float>(0.0f, 0.0f)) << "no portal: nothing";

    auto* portal = dynamic_cast<LevelPortal*>(world->CreateEntity(world->FindItem(HashStringBase<32>("gate")), vec2<int>(20, 15)));
    ASSERT_NE(portal, nullptr);
    game->FocusLevelPortal();
    // The portal's cell is multiplied by 40 and taken from half the view: 201 - 800 = -599 and 150
    // - 600 = -450.
    EXPECT_EQ(world->scroll, vec2<float>(201.0f - 20 * 40.0f, 150.0f - 15 * 40.0f));
    EXPECT_TRUE(portal->complete);
    EXPECT_FALSE(world->CellAt(20, 15)->flags & CELL_UNREVEALED);
    // Six columns from the portal is still within the revealed area, while ten rows below it is
    // not.
    EXPECT_FALSE(world->CellAt(26, 15)->flags & CELL_UNREVEALED);
    EXPECT_TRUE(world->CellAt(20, 25)->flags & CELL_UNREVEALED);
}

TEST_F(GameOperationsTest, SpellsLaunchOnlyFromTheirOwnItemType) {
    LoadFixtureBlocks();
    Items("<item name='fire' properties='magic_fireball'/><item name='gate' properties='level_portal'/>");
    Map({"....", "...."});
    MakeGame();
    const Item* fire = world->FindItem(HashStringBase<32>("fire"));
    const Item* gate = world->FindItem(HashStringBase<32>("gate"));
    EXPECT_TRUE(game->CastFireballAt(vec2<float>(60.0f, 20.0f), fire));
    // A launched spell is appended to the world's objects, so the newest one is at the back.
    auto* ball = dynamic_cast<MFireball*>(world->objects.back().Get());
    ASSERT_NE(ball, nullptr);
    // Flying in from beyond the view's corner to the clicked cell's centre.
    EXPECT_FLOAT_EQ(ball->flightTime, MFlyMagicBase::SCREEN_FLIGHT_TIME);
    // The click at (60, 20) is the centre of cell (1, 0), so target and click are the same point.
    EXPECT_EQ(ball->target, vec2<float>(60.0f, 20.0f));
    EXPECT_FLOAT_EQ(ball->power, 1.0f);
    // Each cast checks the item's own type: the fireball item can't launch an ice arrow, and a
    // portal item can't launch a fireball.
    EXPECT_FALSE(game->CastIceArrowAt(vec2<float>(60.0f, 20.0f), fire));
    EXPECT_FALSE(game->CastFireballAt(vec2<float>(60.0f, 20.0f), gate));
}

}  // namespace
