// The context menu's orders through the real game on its generated level: a
// click on a farm animal opens the menu, whose "MToCut" entry, clicked, marks
// the animal and puts a shear order on the board; a click on a wild animal
// marks it for the kill, and a second click calls the attacking dwarf off;
// "MReplaceFront" without free material explains itself on the HUD.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/ActionMenu.h"
#include "session/Helper.h"
#include "session/Messager.h"
#include "session/NotifyManager.h"
#include "ui/FastPanelDialog.h"

namespace {

// An animal kept on the colony's farm, its wool grown.
class WoollyFarmAnimal : public Creature {
public:
    explicit WoollyFarmAnimal(const vec2<int>& at) : Creature(HashStringBase<32>("sheep"), at, 0x4801) { owned = 1; }
    bool CanBeShorn() const override { return true; }
    bool IsReadyToShear() const override { return true; }
};

class MenuOrdersEndToEndTest : public gametest::PlayingGameTest {
protected:
    // A click on the middle of the cell, as the pointer gives it.
    bool ClickCell(const vec2<int>& cell) {
        World& w = *game->world;
        const float b = static_cast<float>(w.blockSize);
        const vec2<float> screen = w.WorldToScreen(
            vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b));
        return game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
};

TEST_F(MenuOrdersEndToEndTest, TheMenusShearEntryMarksTheAnimalAndAClickMarksAWildOneForTheKill) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> home = w.trackedCell;
    board->orders.clear();

    // A pair of shears in stock, or the entry is greyed; while no shipped
    // resource is shears, the last one serves as them.
    int shears = w.FindResourceWithProperty(PROPERTY_SCISSORS);
    if (shears < 0) {
        shears = static_cast<int>(w.resources.size()) - 1;
        w.resources.back().properties.bits.Set(PROPERTY_SCISSORS);
    }
    w.resources[static_cast<size_t>(shears)].stock = 1;

    Ref<WoollyFarmAnimal> sheep(new WoollyFarmAnimal(vec2<int>(home.x + 3, home.y)));
    EnemyManager::Instance()->SortTargets();
    ASSERT_TRUE(ClickCell(sheep->cell));
    ASSERT_TRUE(game->actionMenu);
    ASSERT_EQ(game->actionMenu->GetEntryCount(), 2);
    EXPECT_EQ(game->actionMenu->entries[0].kind, ActionMenuEntry::TO_CUT);
    ASSERT_TRUE(game->actionMenu->entries[0].enabled);
    Step(1);  // the menu shows its entries
    ASSERT_TRUE(game->actionMenu);
    engLayoutObject* shear = game->actionMenu->layout->FindObject("1");
    ASSERT_NE(shear, nullptr);
    shear->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("click"));
    Step(1);
    EXPECT_FALSE(game->actionMenu) << "a chosen entry closes the menu";
    EXPECT_TRUE(sheep->marked);
    EXPECT_EQ(sheep->markKind, MARK_SHEAR);
    CharTask* order = board->FindTaskAt(sheep->rawCell, CharTaskKind::Shear);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->requestId, static_cast<int32_t>(sheep->id));

    // A wild animal has no menu: the click marks it for the kill at once.
    Ref<Creature> boar(new Creature(HashStringBase<32>("boar"), vec2<int>(home.x - 3, home.y), 0x4801));
    EnemyManager::Instance()->SortTargets();
    ASSERT_TRUE(ClickCell(boar->cell));
    EXPECT_FALSE(game->actionMenu);
    EXPECT_TRUE(boar->marked);
    EXPECT_EQ(boar->markKind, MARK_ATTACK);

    Ref<Worker> hunter(board->CreateWorker("worker", home));
    ASSERT_TRUE(hunter);
    hunter->target = boar.Get();
    hunter->SetJob(AIAction::Attack);
    ASSERT_TRUE(ClickCell(boar->cell));
    EXPECT_FALSE(boar->marked);
    EXPECT_EQ(hunter->target.Get(), nullptr) << "the hunt is called off";
    EXPECT_NE(hunter->job, AIAction::Attack);
}

TEST_F(MenuOrdersEndToEndTest, ReplacingWithoutFreeMaterialShowsTheHelpHintAndWithItMakesTheOrder) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    board->orders.clear();
    const vec2<int> home = w.trackedCell;
    const vec2<int> cell(home.x + 2, home.y + 1);
    BlockType* dirt = w.GetBlockTypeAt(cell.x, cell.y);
    ASSERT_TRUE(dirt && dirt->HasPropertyOrParent(PROPERTY_DIRT)) << "the generated level changed around home";
    int stone = -1;
    for (size_t i = 0; i < w.resources.size(); ++i)
        if (w.resources[i].name == HashStringBase<32>("stone")) stone = static_cast<int>(i);
    ASSERT_GE(stone, 0);

    ActionMenuEntry replace;
    replace.kind = ActionMenuEntry::REPLACE_FRONT;
    replace.payload = EntityMessage::FromInt(stone);
    auto storageNotices = [&] {
        int count = 0;
        for (const Ref<INotify>& notice : NotifyManager::Instance()->pending)
            if (auto* data = dynamic_cast<NotifyData<FastPanelDialog, int>*>(notice.Get()))
                for (int resource : data->data) count += resource == stone ? 1 : 0;
        return count;
    };
    NotifyManager::Instance()->pending.clear();
    const size_t hintsBefore = Helper::Instance()->items.size();

    // Dirt as shipped may not be replaced: no order, but the stock is told.
    ASSERT_FALSE(dirt->properties.bits.Has(PROPERTY_CAN_REPLACE));
    w.resources[static_cast<size_t>(stone)].stock = 1;
    game->actionMenu = new ActionMenu(cell, 1);
    game->actionMenu->AddEntry(replace);
    game->actionMenu->OnCommand(replace);
    EXPECT_EQ(board->orders.Size(), 0);
    EXPECT_EQ(storageNotices(), 1);
    NotifyManager::Instance()->pending.clear();
    // No shipped block may be replaced yet: this level's dirt may from here on.
    dirt->properties.bits.Set(PROPERTY_CAN_REPLACE);

    // Material warnings are among the lines the player chose to see.
    Messager::Instance()->mask = 0xffff;
    w.resources[static_cast<size_t>(stone)].stock = 0;
    game->actionMenu->OnCommand(replace);
    EXPECT_EQ(board->orders.Size(), 0);
    bool logged = false;
    for (const auto& line : Messager::Instance()->lines)
        logged = logged || line.text == "Insufficient resources in stock, but gnome is have this resource.";
    EXPECT_TRUE(logged);
    ASSERT_EQ(Helper::Instance()->items.size(), hintsBefore + 1);
    const HelpItem& hint = *Helper::Instance()->items.back();
    EXPECT_EQ(hint.layout, game->hud->GetLayout());
    EXPECT_EQ(hint.anchor, HelpItem::ANCHOR_WORLD);
    const float b = static_cast<float>(w.blockSize);
    EXPECT_EQ(hint.position,
              vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b));
    EXPECT_EQ(storageNotices(), 0) << "no material, no stock notice";

    w.resources[static_cast<size_t>(stone)].stock = 1;
    game->actionMenu->OnCommand(replace);
    ASSERT_EQ(board->orders.Size(), 1);
    EXPECT_EQ(board->orders[0]->kind, CharTaskKind::Replace);
    EXPECT_EQ(board->orders[0]->param1, stone);
    EXPECT_EQ(board->orders[0]->param2, dirt->index);
    EXPECT_EQ(board->orders[0]->layer, 1);
    EXPECT_EQ(storageNotices(), 1);
    game->actionMenu.Reset();
}

}  // namespace
