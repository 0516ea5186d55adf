// The recruit dialog over the shipped layout, pressed through the dialog
// manager as the program passes the pointer on: the offers' prices, the money
// check over the whole order, the order list and its cards, the total; and
// in the real game, the goblin horn opening it and the hire that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ButtonIds.h"
#include "IEngine.h"
#include "LayoutProbes.h"
#include "PlayingGameFixture.h"
#include "ShippedDialogFixture.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/AppContext.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "data/Item.h"
#include "framework/core/EntityMessage.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "ui/RecruitDialog.h"
#include "world/World.h"

namespace {

using testsupport::Shown;
using testsupport::Centre;

// Opens the recruit dialog on a World whose one resource is the money built here, clicks the
// centres of its buttons and compares the order entries, the cards and the texts. Each click runs
// as move, press and release through DialogManager, and Add and Lower follow it with an Update
// that must answer 0, meaning the dialog stays open. Offer numbers double as child indices, so
// offer 3 is child 3 both under avail and under items. The last test sends its clicks through a
// running Game, where ok pays for the order and queues one timed spawn per unit.
ResourceType Money(int stock, bool endless = false) {
    ResourceType r;
    r.name = HashStringBase<32>("coin");
    r.properties.bits.Set(PROPERTY_MONEY);
    if (endless) r.properties.bits.Set(PROPERTY_INFINITY_COUNT);
    r.stock = stock;
    return r;
}

// Presses and releases through the dialog manager, as the program does.
void Press(const vec2<int>& point) {
    for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
        engInput::Instance()->pointer = point;
        DialogManager::Instance()->OnPointer(kind, point.x, point.y);
    }
}

engLayoutObject* OfferCard(Dialog& d, int offer) { return d.GetLayout()->FindObject("avail")->GetChild(offer); }
engLayoutObject* OrderCard(Dialog& d, int offer) { return d.GetLayout()->FindObject("items")->GetChild(offer); }

class RecruitDialogTest : public dialogtest::ShippedDialogTest {
protected:
    RecruitDialogTest() { SetMoney(Money(5)); }
    // The dialog goes first, while CurrentWorld is still set; the pointer is then cleared because
    // level dies with the fixture.
    ~RecruitDialogTest() override {
        dialog.Reset();
        CurrentWorld = nullptr;
    }
    // Replaces the whole resource list, so money is at index 0, where the tests read its stock.
    void SetMoney(const ResourceType& money) {
        level.resources = {money};
        CurrentWorld = &level;
    }
    // Assigning the new dialog drops the fixture's hold on the previous one, so a loop can start
    // each case with an empty order. A reference returned earlier must not be used after the next
    // call.
    RecruitDialog& OpenDialog() {
        dialog = new RecruitDialog();
        dialog->Open();
        // The fade and the first placing of every object.
        dialog->Update(0.25f);
        return *dialog;
    }
    void Add(int offer) {
        Press(Centre(OfferCard(*dialog, offer)->FindByVar("add")));
        EXPECT_EQ(dialog->Update(0.0f), 0);
    }
    void Lower(int offer) {
        Press(Centre(OrderCard(*dialog, offer)->FindByVar("dec")));
        EXPECT_EQ(dialog->Update(0.0f), 0);
    }
    // The order as (offer, count) pairs.
    std::vector<std::pair<int, int>> Order() const {
        std::vector<std::pair<int, int>> out;
        for (const RecruitDialog::HireEntry& e : dialog->entries) out.emplace_back(e.offer, e.count);
        return out;
    }
    // The offers whose order cards show, from the top of the list down.
    std::vector<int> ShownCardsTopDown() const {
        // Pairs of height and index sort by height first, and y grows downwards, so the smallest y
        // is the top card. Cards of offers not ordered remain children of items and are left out
        // by their visible flag.
        std::vector<std::pair<float, int>> shown;
        engLayoutObject* items = dialog->GetLayout()->FindObject("items");
        for (int i = 0; i < items->GetChildCount(); ++i)
            if (items->GetChild(i)->GetFlag(engLayoutObject::FLAG_VISIBLE))
                shown.emplace_back(items->GetChild(i)->GetPosition().y, i);
        std::sort(shown.begin(), shown.end());
        std::vector<int> out;
        for (const auto& s : shown) out.push_back(s.second);
        return out;
    }

    World level;
    Ref<RecruitDialog> dialog;
};

TEST_F(RecruitDialogTest, OpensWithThePricesAnEmptyOrderAndTheBackdropOverTheScreen) {
    RecruitDialog& d = OpenDialog();
    // The later totals rest on these prices: offer 0 costs 2, offer 1 costs 3, offer 2 costs 4 and
    // offer 3 costs 7.
    const char* prices[] = {"2", "3", "4", "7"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Shown(OfferCard(d, i)->FindByVar("price")), prices[i]) << i;
    EXPECT_EQ(Shown(d.GetLayout()->FindObject("allCost")), "0");
    EXPECT_TRUE(ShownCardsTopDown().empty());
    EXPECT_TRUE(d.entries.empty());
    const int* screen = g_AppContext->GetScreenSize();
    const vec2<float>& scale = d.GetLayout()->GetScale();
    const vec2<float>& black = d.GetLayout()->FindObject("black_screen")->GetSize();
    EXPECT_FLOAT_EQ(black.x * scale.x, static_cast<float>(screen[0]));
    EXPECT_FLOAT_EQ(black.y * scale.y, static_cast<float>(screen[1]));
}

TEST_F(RecruitDialogTest, AnAddNeedsMoneyForTheWholeOrderAndTakesNone) {
    // The endless case keeps a stock of 1 and still takes three times 7 plus 4, 25 in all. With 9
    // money the order reaches 7 + 2 = 9 exactly, so equal money is enough, and the next unit would
    // make 11.
    struct Case {
        const char* name;
        ResourceType money;
        std::vector<int> adds;
        std::vector<std::pair<int, int>> order;
        const char* total;
    } cases[] = {
        // 2 + 4 = 6 > 5: the third does nothing.
        {"5 money, offer 0 three times", Money(5), {0, 0, 0}, {{0, 2}}, "4"},
        {"6 money, offer 0 three times", Money(6), {0, 0, 0}, {{0, 3}}, "6"},
        // The new unit alone would be affordable; with the order it is not.
        {"9 money, offer 3 then 0 three times", Money(9), {3, 0, 0, 0}, {{3, 1}, {0, 1}}, "9"},
        {"no money", Money(0), {0}, {}, "0"},
        {"an endless stock counts as 999", Money(1, true), {3, 3, 3, 2}, {{3, 3}, {2, 1}}, "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMoney(c.money);
        OpenDialog();
        for (int offer : c.adds) Add(offer);
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(Shown(dialog->GetLayout()->FindObject("allCost")), c.total);
        EXPECT_EQ(level.resources[0].stock, c.money.stock) << "nothing is paid before the order is confirmed";
    }
}

TEST_F(RecruitDialogTest, LinesTakeTheirOffersPriceAndCardNameAndStackInTheOrderAdded) {
    SetMoney(Money(100));
    RecruitDialog& d = OpenDialog();
    Add(3);
    Add(1);
    // Offer 3 again raises the count of its first line and adds no new line, which gives 2 * 7 + 3
    // = 17.
    Add(3);
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0].cost, 7);
    EXPECT_EQ(d.entries[1].cost, 3);
    EXPECT_EQ(d.entries[0].kind, OfferCard(d, 3)->GetName());
    EXPECT_EQ(d.entries[1].kind, OfferCard(d, 1)->GetName());
    EXPECT_EQ(ShownCardsTopDown(), (std::vector<int>{3, 1}));
    EXPECT_EQ(Shown(OrderCard(d, 3)->FindByVar("count")), "2");
    EXPECT_EQ(Shown(OrderCard(d, 1)->FindByVar("count")), "1");
    EXPECT_EQ(Shown(d.GetLayout()->FindObject("allCost")), "17");
    // The first line sits at the top of the list, each further one a card
    // height below.
    engLayoutObject* items = d.GetLayout()->FindObject("items");
    const float h = OrderCard(d, 0)->GetSize().y;
    // Positions are centres measured from the parent's centre. In a list 400 high with cards 100
    // high the first card would sit at -200 + 50 = -150 and the second at -50.
    const float top = -items->GetSize().y / 2.0f + h / 2.0f;
    EXPECT_FLOAT_EQ(OrderCard(d, 3)->GetPosition().y, top);
    EXPECT_FLOAT_EQ(OrderCard(d, 1)->GetPosition().y, top + h);
    EXPECT_FLOAT_EQ(OrderCard(d, 1)->GetPosition().x, 0.0f);
}

TEST_F(RecruitDialogTest, ACountFallingBelowOneRemovesTheLineAndTheLaterCardsMoveUp) {
    SetMoney(Money(100));
    RecruitDialog& d = OpenDialog();
    for (int offer : {2, 0, 0, 1}) Add(offer);
    ASSERT_EQ(ShownCardsTopDown(), (std::vector<int>{2, 0, 1}));
    // Offer 0 was added twice, so this leaves a count of 1 and keeps its line; lowering offer 2,
    // which has 1, takes its line away.
    Lower(0);
    EXPECT_EQ(Order(), (std::vector<std::pair<int, int>>{{2, 1}, {0, 1}, {1, 1}}));
    Lower(2);
    EXPECT_EQ(Order(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(ShownCardsTopDown(), (std::vector<int>{0, 1}));
    engLayoutObject* items = d.GetLayout()->FindObject("items");
    const float h = OrderCard(d, 0)->GetSize().y;
    EXPECT_FLOAT_EQ(OrderCard(d, 0)->GetPosition().y, -items->GetSize().y / 2.0f + h / 2.0f);
    EXPECT_EQ(Shown(d.GetLayout()->FindObject("allCost")), "5");
    Lower(0);
    Lower(1);
    EXPECT_TRUE(d.entries.empty());
    EXPECT_TRUE(ShownCardsTopDown().empty());
    EXPECT_EQ(Shown(d.GetLayout()->FindObject("allCost")), "0");
}

TEST_F(RecruitDialogTest, OkAndCancelAnswerThroughTheBaseRulesWithTheOrderKept) {
    SetMoney(Money(100));
    for (const auto& [button, answer] : {std::pair<const char*, int>{"ok", buttonid::OK}, {"cancel", buttonid::CANCEL}}) {
        SCOPED_TRACE(button);
        RecruitDialog& d = OpenDialog();
        Add(1);
        Press(Centre(d.GetLayout()->FindObject(button)));
        // "cancel" asks to close; the next update answers.
        int got = d.Update(0.0f);
        if (got == 0) got = d.Update(0.0f);
        EXPECT_EQ(got, answer);
        EXPECT_EQ(Order(), (std::vector<std::pair<int, int>>{{1, 1}}));
    }
}

// ---- In the real game ------------------------------------------------------------------

// A horn that keeps the messages it is sent.
class HornLog : public ItemEntity {
public:
    using ItemEntity::ItemEntity;
    // Does not call the base method, so the horn records the message without acting on it. The
    // text part of the value is kept.
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        received.emplace_back(key, value.text);
    }
    std::vector<std::pair<std::string, std::string>> received;
};

class RecruitInPlay : public gametest::PlayingGameTest {
protected:
    // As the program passes the pointer to the game screen.
    void Press(const vec2<int>& point) {
        // Inside this fixture's tests the member hides the free function of the same name, so the
        // pointer goes to the game. The step after the three events lets the game run before the
        // test looks at the result.
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            engInput::Instance()->pointer = point;
            game->OnPointer(kind, point.x, point.y);
        }
        Step(1);
    }
};

TEST_F(RecruitInPlay, AClickOnTheGoblinHornOpensTheDialogAndOkHiresTheOrderAtItsLinesPrices) {
    Load();
    Play();
    World& w = *game->world;
    // A horn in the open air above the home, in the middle of the view.
    Ref<Item> hornType(new Item());
    hornType->name = HashStringBase<32>("goblin_horn");
    hornType->bits.Set(PROPERTY_GOBLIN_HORN);
    w.items.push_back(hornType);
    const vec2<int> cell(w.trackedCell.x + 6, w.trackedCell.y - 5);
    Ref<HornLog> horn(new HornLog(hornType.Get()));
    horn->SetCell(cell.x, cell.y);
    w.objects.push_back(horn);
    // The click needs a screen point, so the camera is moved to the horn and two steps run before
    // WorldToScreen is asked.
    game->CenterCameraOn(w.CellCenter(cell));
    Step(2);
    // The mercenaries arrive through the last of the level's portals.
    if (w.spawnCells.size() < 2) w.spawnCells.push_back(vec2<int>(w.trackedCell.x + 20, w.trackedCell.y));
    const int money = w.FindResourceWithProperty(PROPERTY_MONEY);
    ASSERT_GE(money, 0);
    // Changes the stock by the difference to 5, so the test does not depend on what the loaded
    // game holds; 12 coins would give -7.
    w.ChangeResourceAmount(money, 5 - w.GetResourceAmount(money), true);

    Press(vec2<int>::FromRounded(w.WorldToScreen(w.CellCenter(cell))));
    ASSERT_EQ(game->mode, GameMode::Recruit) << "the horn opened the recruits";
    // A reference of the test's own keeps the dialog alive after ok, when the game has dropped its
    // one and the cards are still read.
    const Ref<RecruitDialog> d = game->recruitDialog;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->openMode, 1) << "it grows out of the horn";
    // Lets the opening run before the buttons' centres are taken, since they move while the dialog
    // grows.
    Step(40);
    // With 5 money offer 0 goes in twice, not a third time.
    for (int i = 0; i < 3; ++i) Press(Centre(OfferCard(*d, 0)->FindByVar("add")));
    ASSERT_EQ(d->entries.size(), 1u);
    EXPECT_EQ(d->entries[0].count, 2);
    EXPECT_EQ(w.GetResourceAmount(money), 5);
    EXPECT_EQ(Shown(d->GetLayout()->FindObject("allCost")), "4");

    Press(Centre(d->GetLayout()->FindObject("ok")));
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->recruitDialog);
    // One spawn per unit and not per line: two of offer 0 at price 2 cost 4, and 5 - 4 leaves 1.
    ASSERT_EQ(game->timedSpawns.size(), 2u);
    for (const TimedSpawn& spawn : game->timedSpawns) EXPECT_EQ(spawn.kind, OfferCard(*d, 0)->GetName());
    EXPECT_EQ(w.GetResourceAmount(money), 1);
    EXPECT_EQ(horn->received, (std::vector<std::pair<std::string, std::string>>{{"state", "action"}}));
}

}  // namespace
