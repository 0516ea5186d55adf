// Creature marks through the real game on its generated level: a click on a
// farm animal opens the context menu, whose "MToCut" entry, clicked, marks
// the animal and puts a shear order on the board; a click on a wild animal
// marks it for the kill, and a second click calls the attacking dwarf off.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/ActionMenu.h"

namespace {

// An animal kept on the colony's farm, its wool grown.
class WoollyFarmAnimal : public Creature {
public:
    explicit WoollyFarmAnimal(const vec2<int>& at) : Creature(HashStringBase<32>("sheep"), at, 0x4801) { owned = 1; }
    bool CanBeShorn() const override { return true; }
    bool IsReadyToShear() const override { return true; }
};

class MenuMarksEndToEndTest : public gametest::PlayingGameTest {
protected:
    ~MenuMarksEndToEndTest() override {
        if (AIManager* board = AIManager::PeekInstance()) {
            for (const Ref<CharTask>& order : board->orders) order->worker = nullptr;
            board->candidates.clear();
            board->workers.clear();
            board->orders.clear();
        }
    }
    // A click on the middle of the cell, as the pointer gives it.
    bool ClickCell(const vec2<int>& cell) {
        World& w = *game->world;
        const float b = static_cast<float>(w.blockSize);
        const vec2<float> screen = w.WorldToScreen(
            vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b));
        return game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
};

TEST_F(MenuMarksEndToEndTest, TheMenusShearEntryMarksTheAnimalAndAClickMarksAWildOneForTheKill) {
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

}  // namespace
