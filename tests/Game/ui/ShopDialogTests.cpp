// The shop over the shipped layout, pressed through the dialog manager as the
// program passes the pointer on: categories and their pages, the cards and
// the selection, the swipe, buying with its money check, sounds, quest event
// and achievement, and the rebuild at daybreak. The developer editor's keys
// and its writing of the resource file run over in-memory files.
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
#include "WorldFixtures.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/engXml.h"
#include "objects/DynamicEntity.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "net/OnlineAchievements.h"
#include "quests/QuestRequire.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/ProfileAccess.h"
#include "session/Sounds.h"
#include "ui/RecipeDialog.h"
#include "ui/ShopDialog.h"
#include "world/World.h"

namespace shoptest {

using testsupport::Shown;
using testsupport::Visible;
using testsupport::Centre;
using testsupport::SizedSprite;

// Checks the shop at three depths: over a hand-built world with stubbed profile access, over
// resource tables in memory for the editor, and inside the running game. In the first, SetGoods
// comes before OpenDialog, because the categories are built from the world's resources and later
// additions wait for daybreak. A press travels through the pointer events to the dialog and is
// settled by Update. A buy then lowers the money's stock and lists each bought unit in
// boughtItems, which the game turns into dropped objects when the shop closes.
constexpr int kMining = 1;
// The category index is one less than the application: kMining (1) fills categories[0] and kBlock
// (3) fills categories[2].
constexpr int kBlock = 3;

// The title is built from the name so that a card can be recognised by its text. The index is left
// to SetGoods, which numbers the resources by their place.
ResourceType Good(const std::string& name, int application, int count = 1, int cost = 1) {
    ResourceType r;
    r.name = HashStringBase<32>(name);
    r.title = "T " + name;
    r.desc = "about " + name;
    r.file = "gfx/resources/wood";
    r.application = application;
    r.shopCount = count;
    r.shopCost = cost;
    return r;
}

// The property is what makes a resource pay for goods, whatever its name; the application keeps it
// out of the categories on sale.
ResourceType Money(int stock, const char* name = "money") {
    ResourceType r = Good(name, APPLICATION_MONEY);
    r.properties.bits.Set(PROPERTY_MONEY);
    r.stock = stock;
    return r;
}

// Counts the shop's events among the quests' events.
class ShopEvents : public QuestRequire {
public:
    // A count far above what a test sends, together with OnEvent returning false, keeps the quest
    // from completing while events are being recorded.
    ShopEvents() { requiredCount = 1000; }
    void LoadXml(const engXmlNode&) override {}
    bool OnEvent(int kind, const std::vector<TaggedValue>& arguments) override {
        // Keeps the kind and the number of arguments, enough to tell a shop event that carries
        // none.
        events.emplace_back(kind, arguments.size());
        return false;
    }
    void SaveState(engFile&) override {}
    bool LoadState(engFile&) override { return true; }
    uint32_t GetClassId() const override { return 0x5E0B0001u; }
    std::vector<std::pair<int, size_t>> events;
};

// Gives the message texts in order and checks the category of each on the way. With no messager
// there the list is empty.
std::vector<std::string> MessageLines() {
    std::vector<std::string> out;
    if (Messager* messager = Messager::PeekInstance())
        for (const MessageEntry& line : messager->lines) {
            EXPECT_EQ(line.category, 16);
            out.push_back(line.text);
        }
    return out;
}

class ShopDialogTest : public dialogtest::ShippedDialogTest {
protected:
    ShopDialogTest() {
        OnlineAchievements::ClearState();
        // Without the silence at startup a sound is registered at once, which SoundsStarted relies
        // on.
        Sounds::Instance()->startupSilence = 0.0f;
        // The real access is kept before the stubs replace it, and the destructor puts it back for
        // other tests.
        saved = g_ProfileAccess;
        // Hands out the address of the total, so the shop adds to the test's own counter. The
        // stubs capture nothing, which is why the counters are static functions.
        g_ProfileAccess.shopSpent = [] { return &Spent(); };
        g_ProfileAccess.addSavedResource = [](int index, int amount) { Saved().emplace_back(index, amount); };
        g_ProfileAccess.save = [] {
            ++Saves();
            return true;
        };
        // The counters are static and outlive a fixture, so each test has to start them from
        // nothing.
        Spent() = 0;
        Saved().clear();
        Saves() = 0;
        Ref<QuestInstance> quest(new QuestInstance());
        quest->active = 1;
        // The quest's requirement list owns the object. This plain pointer stays good until the
        // destructor clears the quests manager.
        events = new ShopEvents();
        quest->requirements.push_back(Ref<QuestRequire>(events));
        QuestsManager::Instance()->quests.push_back(quest);
        // Gives the world its money and makes it current even for tests that set no goods of their
        // own.
        SetGoods({});
    }
    ~ShopDialogTest() override {
        // The dialog goes first: its end saves the profile, and that call must still reach the
        // stub and not the real access restored below.
        dialog.Reset();
        g_ProfileAccess = saved;
        QuestsManager::ClearInstance();
        Messager::ClearInstance();
        Sounds::ClearInstance();
        OnlineAchievements::ClearState();
        // The current world is a member of this fixture, so the global pointer must not outlive
        // it.
        CurrentWorld = nullptr;
    }
    static int32_t& Spent() {
        static int32_t spent = 0;
        return spent;
    }
    static std::vector<std::pair<int, int>>& Saved() {
        static std::vector<std::pair<int, int>> saved;
        return saved;
    }
    static int& Saves() {
        static int saves = 0;
        return saves;
    }
    // The money first, then the goods; every resource's index is its place.
    void SetGoods(std::vector<ResourceType> goods, const ResourceType& money = Money(100)) {
        level.resources.clear();
        level.resources.push_back(money);
        for (ResourceType& good : goods) level.resources.push_back(good);
        // The shop reports goods by index, and the money takes place 0, so the first good is 1.
        // Expectations such as boughtItems of five ones rest on this.
        for (size_t i = 0; i < level.resources.size(); ++i) level.resources[i].index = static_cast<int32_t>(i);
        // Phase 5 is the full day, in which the shop rebuilds nothing by itself.
        level.dayPhase = 5;
        CurrentWorld = &level;
    }
    std::vector<ResourceType> Many(int count, int application) {
        std::vector<ResourceType> out;
        for (int i = 0; i < count; ++i) out.push_back(Good("g" + std::to_string(i), application));
        return out;
    }
    // A second call in the same test replaces the previous dialog, which ends it. The 0.6 seconds
    // move the opening on before the test presses anything.
    ShopDialog& OpenDialog() {
        dialog = new ShopDialog();
        dialog->Open();
        dialog->Update(0.6f);
        return *dialog;
    }
    engLayoutObject* Object(const char* var) { return dialog->GetLayout()->FindObject(var); }
    engLayoutObject* Card(int i) { return Object("items")->GetChild(i); }
    engLayoutObject* CategoryButton(int i) { return Object("category")->GetChild(i); }
    // The move puts the pointer over the object before the button goes down. The Update with no
    // time passing lets the dialog act on the finished press.
    void Press(const vec2<int>& point) {
        Pointer(IEngine::MOUSE_MOVE, point);
        Pointer(IEngine::MOUSE_LEFT_DOWN, point);
        Pointer(IEngine::MOUSE_LEFT_UP, point);
        dialog->Update(0.0f);
    }
    void PressVar(const char* var) { Press(Centre(Object(var))); }
    void Select(int card) { Press(Centre(Card(card))); }
    int VisibleCards() {
        int n = 0;
        for (int i = 0; i < 10; ++i) n += Visible(Card(i)) ? 1 : 0;
        return n;
    }
    // The drawn alpha of a category's icon, 0..255.
    int IconAlpha(int category) {
        TBaseColor<int> color;
        CategoryButton(category)->GetChild(0)->GetDrawColor(color);
        return color.a;
    }
    // Gives -1 when no category is current, which cannot be mistaken for the first page, 0.
    int Page() const { return dialog->CurrentCategory() ? dialog->CurrentCategory()->page : -1; }
    // Which page marker is pressed: 1 for the first page, 0 when none.
    int PressedMarker() {
        // Child 0 is the hidden template, so a marker's child index is also its page number
        // counted from 1.
        engLayoutObject* pages = Object("pages");
        int pressed = 0;
        for (int k = 0; k < pages->GetChildCount(); ++k)
            if (auto* b = dynamic_cast<engLayoutButton*>(pages->GetChild(k)); b && b->IsChecked()) pressed = k;
        return pressed;
    }
    // Counts the voices the sound system still holds, not a history. A test with several cases
    // stops them in between so that earlier ones are not counted again.
    int SoundsStarted(const char* name) const {
        int n = 0;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound && voice->sound->name == HashStringBase<32>(name)) ++n;
        return n;
    }
    // SetGoods puts the money at place 0, so this reads the stock the shop charges.
    int MoneyLeft() const { return level.resources[0].stock; }

    World level;
    Ref<ShopDialog> dialog;
    ShopEvents* events = nullptr;
    ProfileAccess saved;
};

TEST_F(ShopDialogTest, TwelveGoodsMakeTwoPagesTurnedByTheButtonsAndTheMarkers) {
    SetGoods(Many(12, kMining));
    ShopDialog& d = OpenDialog();
    ASSERT_EQ(d.currentCategory, 0);
    // Ten cards fit a page, so 12 goods need two: ten on the first and two on the second.
    EXPECT_EQ(d.categories[0].pageCount, 2);
    EXPECT_EQ(d.categories[1].pageCount, 1) << "an empty category has one page";
    EXPECT_EQ(VisibleCards(), 10);
    EXPECT_FALSE(Visible(Object("prev")));
    EXPECT_TRUE(Visible(Object("next")));
    // The hidden template and one marker a page.
    EXPECT_EQ(Object("pages")->GetChildCount(), 3);
    EXPECT_EQ(PressedMarker(), 1);
    EXPECT_EQ(Shown(Card(9)->FindByVar("title")), "T g9");

    PressVar("next");
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(VisibleCards(), 2);
    // Card 1 of the second page is good 10 + 1 = 11.
    EXPECT_EQ(Shown(Card(1)->FindByVar("title")), "T g11");
    EXPECT_TRUE(Visible(Object("prev")));
    EXPECT_FALSE(Visible(Object("next")));
    EXPECT_EQ(PressedMarker(), 2);

    PressVar("prev");
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(VisibleCards(), 10);
    // The second marker turns to the second page.
    Press(Centre(Object("pages")->GetChild(2)));
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(PressedMarker(), 2);
}

TEST_F(ShopDialogTest, ASwipeOverTheCardsTurnsThePageOnlyBeyondTwoHundredPixels) {
    // The length counts both axes and must exceed 200: 120 across and 170 down make the root of
    // 43300, about 208, and turn the page although neither axis reaches 200. The direction across
    // decides which way, and the first and last page stop it.
    struct Case {
        const char* name;
        int startPage;
        int dx;
        int dy;
        int page;
    } cases[] = {
        {"200 to the left", 0, -200, 0, 0},
        {"201 to the left", 0, -201, 0, 1},
        {"201 to the right", 1, 201, 0, 0},
        {"to the right on the first page", 0, 201, 0, 0},
        {"to the left on the last page", 1, -201, 0, 1},
        {"120 across and 170 down is more than 200", 0, -120, 170, 1},
    };
    SetGoods(Many(12, kMining));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopDialog& d = OpenDialog();
        // Sets the page directly and redraws the cards, so a case can begin on the last page
        // without pressing "next".
        d.categories[0].page = c.startPage;
        d.ShowItems();
        const vec2<int> from = Centre(Card(2));
        const vec2<int> to(from.x + c.dx, from.y + c.dy);
        Pointer(IEngine::MOUSE_MOVE, from);
        Pointer(IEngine::MOUSE_LEFT_DOWN, from);
        // Two moves of about half the way each. Neither is longer than 200 alone, so the swipe has
        // to be measured from where the button went down.
        Pointer(IEngine::MOUSE_DRAG, vec2<int>(from.x + c.dx / 2, from.y + c.dy / 2));
        Pointer(IEngine::MOUSE_DRAG, to);
        // The page turns during the drag. The release after it must neither turn a second page nor
        // count as a press on a card.
        EXPECT_EQ(Page(), c.page);
        Pointer(IEngine::MOUSE_LEFT_UP, to);
        d.Update(0.0f);
        EXPECT_EQ(Page(), c.page);
        if (c.page != c.startPage) {
            EXPECT_EQ(d.selected, -1) << "the release after a swipe selects nothing";
        }
    }
}

TEST_F(ShopDialogTest, APressOnACardTakesEffectAtItsRelease) {
    SetGoods(Many(3, kMining));
    ShopDialog& d = OpenDialog();
    const vec2<int> at = Centre(Card(1));
    Pointer(IEngine::MOUSE_MOVE, at);
    Pointer(IEngine::MOUSE_LEFT_DOWN, at);
    d.Update(0.0f);
    // Waiting for the release leaves room for a swipe that begins on a card.
    EXPECT_EQ(d.selected, -1);
    EXPECT_FALSE(Visible(Object("info_paper")));
    Pointer(IEngine::MOUSE_LEFT_UP, at);
    d.Update(0.0f);
    EXPECT_EQ(d.selected, 1);
    EXPECT_TRUE(Visible(Object("info_paper")));
    EXPECT_EQ(Shown(Object("sel_title")), "T g1");
}

TEST_F(ShopDialogTest, EmptyCategoriesAreDisabledWithTheirIconsFadedAndExcludedGoodsAreNotSold) {
    std::vector<ResourceType> goods = {Good("ore", kMining), Good("wall", kBlock), Good("plank", kBlock)};
    // These four goods would fill category 1 if their properties were ignored, so that category
    // staying empty proves the exclusion.
    for (int property : {PROPERTY_NO_SHOP, PROPERTY_BASE_CLOTH, PROPERTY_BASE_HELMET, PROPERTY_BASE_WEAPON}) {
        ResourceType excluded = Good("x" + std::to_string(property), 2);
        excluded.properties.bits.Set(property);
        goods.push_back(excluded);
    }
    ResourceType elsewhere = Good("elsewhere", 6);
    // An unavailable good would be the sole one in category 5, and its button would then be
    // enabled.
    elsewhere.available = false;
    goods.push_back(elsewhere);
    goods.push_back(Good("none", APPLICATION_NONE));
    SetGoods(goods);
    ShopDialog& d = OpenDialog();
    // The money is resource 0, so ore, wall and plank are 1, 2 and 3 and keep that order within a
    // category.
    EXPECT_EQ(d.categories[0].items, (std::vector<int32_t>{1}));
    EXPECT_EQ(d.categories[2].items, (std::vector<int32_t>{2, 3}));
    for (int i : {1, 3, 4, 5}) EXPECT_TRUE(d.categories[i].items.empty()) << i;
    const bool filled[6] = {true, false, true, false, false, false};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CategoryButton(i)->GetFlag(engLayoutObject::FLAG_ENABLED), filled[i]);
        // The faded alpha is 153, which is 0.6 of 255.
        EXPECT_EQ(IconAlpha(i), filled[i] ? 255 : 153);
    }
    // A disabled category cannot be picked; the blocks can.
    Press(Centre(CategoryButton(1)));
    EXPECT_EQ(d.currentCategory, 0);
    Press(Centre(CategoryButton(2)));
    EXPECT_EQ(d.currentCategory, 2);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(VisibleCards(), 2);
    EXPECT_EQ(Shown(Card(1)->FindByVar("title")), "T plank");
    // Choosing another category redraws the buttons, and the empty one must stay faded afterwards.
    EXPECT_EQ(IconAlpha(1), 153);
}

TEST_F(ShopDialogTest, CardsShowPackPriceVipAndDescriptionsCutToFiftyAndTheSelectionToAHundred) {
    const std::string fifty(50, 'a');
    const std::string hundred(100, 'b');
    // Characters, not bytes: a two-byte letter counts once.
    const std::string umlauts = std::string(49, 'c') + "\xC3\xA4\xC3\xA4";
    // A text at the limit is shown whole, and the dots come on top of the 50 or 100 characters
    // kept. The umlaut text has 51 characters in 53 bytes: the card keeps 49 letters and one
    // umlaut, while a cut by bytes would drop that umlaut. A pack of 1 shows no count.
    struct Case {
        const char* name;
        int count;
        int cost;
        bool vip;
        std::string desc;
        const char* c;
        std::string card;
        std::string selection;
    } cases[] = {
        {"a pack of 1", 1, 3, false, fifty, "", fifty, fifty},
        {"a pack of 5", 5, 12, true, fifty + "z", "x5", fifty + "...", fifty + "z"},
        {"a pack of 2", 2, 1, false, hundred, "x2", std::string(50, 'b') + "...", hundred},
        {"101 letters", 1, 1, false, hundred + "q", "", std::string(50, 'b') + "...", hundred + "..."},
        {"51 letters with two-byte ones", 1, 1, false, umlauts, "", std::string(49, 'c') + "\xC3\xA4...", umlauts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceType good = Good("good", kMining, c.count, c.cost);
        good.desc = c.desc;
        if (c.vip) good.properties.bits.Set(PROPERTY_VIP);
        SetGoods({good});
        ShopDialog& d = OpenDialog();
        EXPECT_EQ(Shown(Card(0)->FindByVar("c")), c.c);
        EXPECT_EQ(Shown(Card(0)->FindByVar("cost")), std::to_string(c.cost));
        EXPECT_EQ(Visible(Card(0)->FindByVar("vip")), c.vip);
        EXPECT_EQ(Shown(Card(0)->FindByVar("desc")), c.card);
        Select(0);
        ASSERT_EQ(d.selected, 0);
        EXPECT_EQ(Shown(Object("sel_desc")), c.selection);
        EXPECT_EQ(Shown(Object("sel_title")), "T good");
    }
}

TEST_F(ShopDialogTest, IconsAreFittedIntoEightyPixelsByTheirLargerSide) {
    // The scale is 80 divided by the larger side, but at most 1: 160 by 40 gives 0.5, 40 by 100
    // gives 0.8, and 60 by 30 is not enlarged.
    struct Case {
        vec2<int> size;
        float scale;
    } cases[] = {{{160, 40}, 0.5f}, {{40, 100}, 0.8f}, {{80, 80}, 1.0f}, {{60, 30}, 1.0f}, {{81, 10}, 80.0f / 81.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.x * 1000 + c.size.y);
        ResourceType good = Good("good", kMining);
        // A sprite that brings just a size is enough, since the test compares scales and not
        // pictures.
        good.mainImage = Ref<MaskSprite>(new SizedSprite(c.size));
        SetGoods({good});
        ShopDialog& d = OpenDialog();
        EXPECT_FLOAT_EQ(Card(0)->FindByVar("icon")->GetScale().x, c.scale);
        Select(0);
        ASSERT_EQ(d.selected, 0);
        // The selection panel fits its icon by the same rule as the card.
        EXPECT_FLOAT_EQ(Object("sel_icon")->GetScale().x, c.scale);
    }
}

TEST_F(ShopDialogTest, ABuyPaysThePriceCollectsThePackAndTellsTheQuests) {
    ResourceType pack = Good("rope", kMining, 5, 12);
    ResourceType kept = Good("gem", kMining, 2, 3);
    // This property makes the shop report the good to the profile, so the rope bought first must
    // leave that list empty.
    kept.properties.bits.Set(PROPERTY_SAVE_PROFILE);
    SetGoods({pack, kept}, Money(30));
    ShopDialog& d = OpenDialog();
    EXPECT_EQ(Shown(Object("money")), "30");
    PressVar("buy");
    EXPECT_TRUE(d.boughtItems.empty()) << "nothing selected, nothing bought";
    EXPECT_EQ(MoneyLeft(), 30);

    Select(0);
    PressVar("buy");
    // One entry a unit: a pack of 5 of resource 1 gives five ones.
    EXPECT_EQ(d.boughtItems, (std::vector<int32_t>(5, 1)));
    // The price is for the whole pack, not for a unit: 30 - 12 = 18.
    EXPECT_EQ(MoneyLeft(), 18);
    EXPECT_EQ(Shown(Object("money")), "18");
    EXPECT_EQ(SoundsStarted("drop_money_shop"), 1);
    // A buy sends one event without arguments, however many units the pack has.
    EXPECT_EQ(events->events, (std::vector<std::pair<int, size_t>>{{QUEST_EVENT_SHOP, 0u}}));
    EXPECT_EQ(Spent(), 12);
    EXPECT_TRUE(Saved().empty()) << "only goods kept with the profile are counted there";

    Select(1);
    PressVar("buy");
    EXPECT_EQ(d.boughtItems.size(), 7u);
    EXPECT_EQ(MoneyLeft(), 15);
    // Resource 2, two units. The pair holds the amount collected and not the price of 3.
    EXPECT_EQ(Saved(), (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(events->events.size(), 2u) << "one event a buy";
}

TEST_F(ShopDialogTest, WithoutEnoughMoneyForTheWholePackTheShopRefusesAndTakesNothing) {
    // The pack costs 12: with 11 nothing is sold, not even a part of it, and with exactly 12 the
    // money goes down to 0.
    struct Case {
        int money;
        bool bought;
    } cases[] = {{11, false}, {0, false}, {12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        SetGoods({Good("rope", kMining, 5, 12)}, Money(c.money));
        // Events and sounds stay from one case to the next, so both are cleared before counting.
        events->events.clear();
        Sounds::Instance()->StopAll();
        ShopDialog& d = OpenDialog();
        Select(0);
        PressVar("buy");
        EXPECT_EQ(d.boughtItems.size(), c.bought ? 5u : 0u);
        EXPECT_EQ(MoneyLeft(), c.bought ? c.money - 12 : c.money);
        EXPECT_EQ(SoundsStarted("money_fail"), c.bought ? 0 : 1);
        EXPECT_EQ(SoundsStarted("drop_money_shop"), c.bought ? 1 : 0);
        EXPECT_EQ(events->events.size(), c.bought ? 1u : 0u);
    }
}

TEST_F(ShopDialogTest, AGoodWithABadPackOrPriceFromTheFileIsNotSold) {
    // A pack must hold 1 to 999 units and the price must be at least 1. A price of -5 would
    // otherwise add money, and 0 would give goods away.
    struct Case {
        int count;
        int cost;
        bool sold;
    } cases[] = {{1, -5, false}, {1, 0, false}, {0, 3, false}, {-2, 3, false}, {1000, 1, false}, {999, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " for " + std::to_string(c.cost));
        SetGoods({Good("odd", kMining, c.count, c.cost)}, Money(20));
        // The lines are cleared so that the single message counted below belongs to this case.
        log->lines.clear();
        ShopDialog& d = OpenDialog();
        Select(0);
        PressVar("buy");
        EXPECT_EQ(d.boughtItems.size(), c.sold ? static_cast<size_t>(c.count) : 0u);
        // The accepted case pays 1 for 999 units, leaving 19 of 20.
        EXPECT_EQ(MoneyLeft(), c.sold ? 20 - c.cost : 20);
        EXPECT_EQ(log->CountContaining(L"Shop: odd has a bad pack or price, not sold"), c.sold ? 0u : 1u);
    }
}

TEST_F(ShopDialogTest, TheShoppingAchievementComesWithTheBuyThatBringsTheTotalToTwoHundred) {
    SetGoods({Good("cheap", kMining, 1, 10), Good("dear", kMining, 1, 40)}, Money(500));
    // Starts the total at 150, so that 40 gives 190, just short, and 10 more gives exactly 200.
    // Reaching the limit is enough; it need not be passed.
    Spent() = 150;
    OpenDialog();
    Select(1);
    PressVar("buy");
    EXPECT_EQ(Spent(), 190);
    EXPECT_FALSE(OnlineAchievements::unlocked[43]);
    Select(0);
    PressVar("buy");
    EXPECT_EQ(Spent(), 200);
    EXPECT_TRUE(OnlineAchievements::unlocked[43]);
}

TEST_F(ShopDialogTest, TheMoneyShownIsTheMoneyResourceByNameElseTheOneThatPays) {
    struct Case {
        const char* name;
        ResourceType money;
        const char* shown;
    } cases[] = {
        {"named money", Money(42), "42"},
        // The shipped money is "gold_coin": the shop shows what it charges.
        {"a money resource of another name", Money(17, "gold_coin"), "17"},
        {"no money at all", Good("wood", kMining), "0"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wood has no stock, and a shown 0 could then be its own amount. With 9 in stock, a 0
        // on the display proves that wood is not taken for money. The two real moneys keep 42 and
        // 17.
        c.money.stock = c.money.stock == 0 ? 9 : c.money.stock;
        SetGoods({Good("ore", kMining)}, c.money);
        OpenDialog();
        EXPECT_EQ(Shown(Object("money")), c.shown);
    }
}

TEST_F(ShopDialogTest, TheCategoriesAreRebuiltWhenDayBreaksAfterTheNight) {
    SetGoods(Many(2, kMining));
    ShopDialog& d = OpenDialog();
    level.resources.push_back(Good("new", kMining));
    // The new good goes to the end and takes its place as index, as SetGoods would number it.
    level.resources.back().index = static_cast<int32_t>(level.resources.size() - 1);
    d.Update(0.0f);
    EXPECT_EQ(d.categories[0].items.size(), 2u) << "full day alone rebuilds nothing";
    // Phase 4 only sets the flag and leaves the categories alone. The rebuild comes with the first
    // update back in phase 5, which also clears the flag so that it happens once a night.
    level.dayPhase = 4;
    d.Update(0.0f);
    EXPECT_EQ(d.categories[0].items.size(), 2u);
    EXPECT_TRUE(d.rebuildAtDaybreak);
    level.dayPhase = 5;
    d.Update(0.0f);
    EXPECT_EQ(d.categories[0].items.size(), 3u);
    EXPECT_FALSE(d.rebuildAtDaybreak);
    // The cards are redrawn with the rebuild, so the new good is on sale without opening the shop
    // again.
    EXPECT_EQ(VisibleCards(), 3);
}

TEST_F(ShopDialogTest, APressOutsideTheShopClosesItAndEnterAndEscapeAnswer) {
    SetGoods(Many(2, kMining));
    ShopDialog& d = OpenDialog();
    // Just beyond the shop's area; a press inside it closes nothing.
    engLayoutObject* area = Object("hittest");
    // Half the area's width in screen pixels, so the layout's scale is multiplied in. The presses
    // land 3 pixels inside and outside the edge, which leaves room for rounding.
    const float half = area->GetSize().x * 0.5f * dialog->GetLayout()->GetScale().x;
    const vec2<int> centre = Centre(area);
    Pointer(IEngine::MOUSE_LEFT_DOWN, vec2<int>(centre.x + static_cast<int>(half) - 3, centre.y));
    Pointer(IEngine::MOUSE_LEFT_UP, vec2<int>(centre.x + static_cast<int>(half) - 3, centre.y));
    EXPECT_EQ(d.Update(0.0f), 0);
    Pointer(IEngine::MOUSE_LEFT_DOWN, vec2<int>(centre.x + static_cast<int>(half) + 3, centre.y));
    // The button going down outside is enough; no release is sent before the answer is read.
    EXPECT_EQ(d.Update(0.0f), buttonid::CANCEL);
    for (const auto& [key, answer] : {std::pair<int, int>{13, buttonid::OK}, {27, buttonid::CANCEL}}) {
        // A new dialog for each key, so that the answer to the first cannot be taken for the
        // answer to the second.
        ShopDialog& again = OpenDialog();
        again.OnKey(key, true);
        EXPECT_EQ(again.Update(0.0f), answer) << key;
    }
}

TEST_F(ShopDialogTest, OnPhonesTheWholeLayoutIsScaledDown) {
    GameSettings* settings = GameSettings::Instance();
    // The settings are shared by the whole program, so the device class is put back at the end.
    const int kept = settings->deviceClass;
    for (const auto& [device, scale] : {std::pair<int, float>{3, 0.8f}, {4, 0.8f}, {0, 1.0f}, {2, 1.0f}}) {
        settings->deviceClass = device;
        // The scale is there right after construction, without Open, so the device class has to be
        // set before this line.
        Ref<ShopDialog> shop(new ShopDialog());
        ASSERT_NE(shop->GetLayout(), nullptr);
        EXPECT_FLOAT_EQ(shop->GetLayout()->GetScale().x, scale) << device;
    }
    settings->deviceClass = kept;
}

TEST_F(ShopDialogTest, ClosingTheShopSavesTheProfile) {
    OpenDialog();
    EXPECT_EQ(Saves(), 0);
    // Dropping the last reference ends the dialog, and that is the point at which the profile is
    // saved.
    dialog.Reset();
    EXPECT_EQ(Saves(), 1);
}

// ---- The developer editor --------------------------------------------------------------

const char* const kResourceElements =
    "<resource name='Rope' application='minning' shop_count='5' shop_cost='12'/>"
    "<note name='rope'/>"
    "<resource name='gem' application='minning' shop_count='2'/>"
    "<resource name='ore' application='minning'/>";

class ShopEditorTest : public worldtest::WorldTest {
protected:
    // The elements cover the writer's cases: Rope has both attributes, gem has a count but no
    // cost, ore has neither, and a note shares Rope's name in lower case.
    ShopEditorTest() {
        // Also the resource file the editor rewrites.
        LoadTables(kResourceElements);
        dialog = new ShopDialog();
        // The dialog is not opened here. It gets its world and its categories by hand, because the
        // editor tests send keys straight to it.
        dialog->world = world.Get();
        dialog->RebuildCategories();
        DeveloperMode = true;
    }
    ~ShopEditorTest() override {
        dialog.Reset();
        DeveloperMode = false;
        // The control state and the developer mode are global, so both are reset for the tests
        // that follow.
        engInput::Instance()->control = 0;
        Messager::ClearInstance();
    }
    // The dialog learns of Ctrl from the input object and not from the key event, so the state is
    // set before the key goes down and cleared after it is up.
    void Key(int key, bool ctrl) {
        engInput::Instance()->control = ctrl ? 1 : 0;
        dialog->OnKey(key, true);
        dialog->OnKey(key, false);
        engInput::Instance()->control = 0;
    }
    void SelectGood(const char* name) {
        // The table gives its goods one application, so they are all found in category 0. The
        // selection is a position in that list and not a resource index.
        dialog->currentCategory = 0;
        const auto& items = dialog->categories[0].items;
        const auto it = std::find(items.begin(), items.end(), Resource(name));
        ASSERT_NE(it, items.end()) << name;
        dialog->selected = static_cast<int32_t>(it - items.begin());
    }
    const ResourceType& Of(const char* name) const { return world->resources[static_cast<size_t>(Resource(name))]; }
    std::string File() const {
        const std::optional<std::string> text = engine.engine.FileContent(L"data/rodad_resources.xml");
        return text ? *text : "";
    }
    // An attribute of the file's first element of the name; "-" when absent.
    std::string Attribute(const char* element, const char* attribute) const {
        // Parses the file as it is now. "?" means that no element has the name, which differs from
        // "-" for an element without the attribute.
        engXml document;
        EXPECT_TRUE(document.Parse(File())) << File();
        for (engXmlNode e = document.root.FirstChildElement(); e.IsValid(); e = e.NextSiblingElement()) {
            std::string name;
            std::string value = "-";
            e.GetAttribute("name", name);
            // The comparison is exact, so "Rope" finds the resource and "rope" the note, although
            // the world finds the resource by the lower-case name.
            if (name != element) continue;
            e.GetAttribute(attribute, value);
            return value;
        }
        return "?";
    }

    Ref<ShopDialog> dialog;
};

TEST_F(ShopEditorTest, CtrlESwitchesTheEditorOnlyInDeveloperModeAndEndsDeveloperMode) {
    Key(69, false);
    EXPECT_FALSE(dialog->editorOn) << "E alone";
    Key(69, true);
    EXPECT_TRUE(dialog->editorOn);
    // Switching the editor uses up the developer mode, so the same keys do nothing until it is set
    // again.
    EXPECT_FALSE(DeveloperMode);
    EXPECT_EQ(MessageLines(), (std::vector<std::string>{"Shop editor enabled"}));
    Key(69, true);
    EXPECT_TRUE(dialog->editorOn) << "developer mode is off now";
    DeveloperMode = true;
    Key(69, true);
    EXPECT_FALSE(dialog->editorOn);
    EXPECT_FALSE(DeveloperMode);
    EXPECT_EQ(MessageLines().back(), "Shop editor disabled");

    // Off, the editor's keys do nothing.
    SelectGood("rope");
    // With the editor off, neither the pack key nor the help key has an effect; the two messages
    // are those of switching it on and off.
    Key(107, false);
    Key(72, false);
    EXPECT_EQ(Of("rope").shopCount, 5);
    EXPECT_EQ(MessageLines().size(), 2u);
}

TEST_F(ShopEditorTest, KeypadKeysChangeThePackAndWithCtrlThePriceNeverBelowOne) {
    dialog->editorOn = true;
    SelectGood("gem");
    // Each row builds on the one before. The gem starts with a pack of 2 and, without a cost in
    // the table, a price of 1: the pack goes 3, 2, 1 and stays at 1, then the price goes 2, 1,
    // stays at 1 and ends at 2.
    struct Case {
        int key;
        bool ctrl;
        int count;
        int cost;
    } cases[] = {
        {107, false, 3, 1}, {109, false, 2, 1}, {109, false, 1, 1}, {109, false, 1, 1},
        {107, true, 1, 2},  {109, true, 1, 1},  {109, true, 1, 1},  {107, true, 1, 2},
    };
    for (const Case& c : cases) {
        Key(c.key, c.ctrl);
        EXPECT_EQ(Of("gem").shopCount, c.count) << c.key << c.ctrl;
        EXPECT_EQ(Of("gem").shopCost, c.cost) << c.key << c.ctrl;
    }
    // Eight key presses leave one entry, so saving handles the good a single time.
    EXPECT_EQ(dialog->edited, (std::vector<int32_t>{Resource("gem")})) << "recorded once";
    // The help answers with two messages and changes no good.
    Key(72, false);
    EXPECT_EQ(MessageLines(), (std::vector<std::string>{"To change items count press +/-",
                                                        "To change items Cost press Ctrl + +/-"}));
    // Without a selection nothing changes.
    dialog->selected = -1;
    Key(107, false);
    EXPECT_EQ(Of("gem").shopCount, 1);
}

TEST_F(ShopEditorTest, CtrlSWritesOnlyTheAttributesThereAndEachEditedGoodOnce) {
    dialog->editorOn = true;
    SelectGood("rope");
    // Three presses take the pack from 5 to 8, and the one with Ctrl takes the price from 12 to
    // 13. The gem's price goes from 1 to 3.
    for (int i = 0; i < 3; ++i) Key(107, false);
    Key(107, true);
    SelectGood("gem");
    Key(107, true);
    Key(107, true);
    SelectGood("ore");
    Key(107, false);
    Key(83, false);
    EXPECT_EQ(Attribute("Rope", "shop_count"), "5") << "S without Ctrl saves nothing";

    Key(83, true);
    EXPECT_EQ(MessageLines().back(), "Saving changes");
    EXPECT_EQ(Attribute("Rope", "shop_count"), "8");
    EXPECT_EQ(Attribute("Rope", "shop_cost"), "13");
    EXPECT_EQ(Attribute("gem", "shop_count"), "2");
    EXPECT_EQ(Attribute("gem", "shop_cost"), "-") << "a missing attribute is not added";
    // The ore's pack was edited in the running game, but its element has no such attribute, so the
    // file does not get one.
    EXPECT_EQ(Attribute("ore", "shop_count"), "-");
    EXPECT_EQ(Attribute("rope", "shop_count"), "-") << "the other element of the name is untouched";
    EXPECT_EQ(Of("gem").shopCost, 3) << "the running game keeps the edited price";
    EXPECT_TRUE(dialog->edited.empty());
    // No temporary file may be left once the new one is in place.
    EXPECT_FALSE(engine.engine.FileContent(L"data/rodad_resources.xml.tmp")) << "written through a temporary file";
    EXPECT_NE(File().find("\n    <resource"), std::string::npos) << "four-space indentation";

    // The file read again gives the running game's values.
    world->LoadResourceBinds("data/rodad_resources.xml");
    // Loading again overwrites what the running game held, so 8 and 13 now come from the file.
    EXPECT_EQ(Of("rope").shopCount, 8);
    EXPECT_EQ(Of("rope").shopCost, 13);
}

TEST_F(ShopEditorTest, AStaleEditedIndexIsDroppedWithoutHidingTheGoodsAfterIt) {
    dialog->editorOn = true;
    SelectGood("rope");
    Key(107, false);
    // The bad index goes in front of the real one: the save has to skip it and go on, where
    // stopping would lose the rope's change from 5 to 6.
    dialog->edited.insert(dialog->edited.begin(), 999);
    Key(83, true);
    EXPECT_EQ(Attribute("Rope", "shop_count"), "6");
    EXPECT_TRUE(dialog->edited.empty());
}

TEST_F(ShopEditorTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    dialog->editorOn = true;
    SelectGood("rope");
    Key(107, false);
    const std::string before = File();
    // A budget of 0 makes the write fail; -1 lifts the limit again.
    engine.engine.writeBudget = 0;
    Key(83, true);
    engine.engine.writeBudget = -1;
    EXPECT_EQ(File(), before);
    EXPECT_EQ(MessageLines().back(), "Shop editor: could not write data/rodad_resources.xml, the old file is kept");
    // The failed save does not take the edit back in the running game.
    EXPECT_EQ(Of("rope").shopCount, 6);

    // An unreadable file: nothing written, the failure told.
    engine.engine.files.erase(L"data/rodad_resources.xml");
    // Edits the rope again, so that there is a change to save when the file cannot be read.
    Key(107, false);
    Key(83, true);
    // The save must not create a new file in place of the one it could not read.
    EXPECT_FALSE(engine.engine.FileContent(L"data/rodad_resources.xml"));
    EXPECT_EQ(MessageLines().back(), "Shop editor: could not read data/rodad_resources.xml, nothing saved");
    EXPECT_TRUE(dialog->edited.empty());
}

// ---- In the real game ------------------------------------------------------------------

class ShopInPlay : public gametest::PlayingGameTest {
protected:
    // As the program passes the pointer to the game screen.
    void Press(engLayoutObject* object) {
        ASSERT_NE(object, nullptr);
        const vec2<int> point = vec2<int>::FromRounded(object->GetWorldPosition());
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            // The pointer is set in the input object as well as passed in the call, so code that
            // reads either of them sees the same point.
            engInput::Instance()->pointer = point;
            game->OnPointer(kind, point.x, point.y);
        }
        Step(1);
    }
    int Dropped(int resource) const {
        int n = 0;
        // The list may hold empty references, so each is tested before its resource is compared.
        for (const auto& object : game->world->dynamicObjects) n += object && object->resourceIndex == resource ? 1 : 0;
        return n;
    }
};

TEST_F(ShopInPlay, GoodsKeptWithTheProfileAreCountedByTheGameAndMagicOnesShowTheirDescription) {
    Load();
    Play();
    World& w = *game->world;
    const int money = w.FindResourceWithProperty(PROPERTY_MONEY);
    ASSERT_GE(money, 0);
    // Adds the difference to 100, whatever amount the level starts with.
    w.ChangeResourceAmount(money, 100 - w.GetResourceAmount(money), true);
    game->OpenShopDialog();
    const Ref<ShopDialog> d = game->shopDialog;
    ASSERT_TRUE(d);
    Step(40);
    ASSERT_GE(d->currentCategory, 0);
    const int resource = d->categories[d->currentCategory].items.front();
    // A reference into the world's own resources: the changes below reach the open shop, which
    // reads pack, price and properties when they are needed.
    ResourceType& good = w.resources[static_cast<size_t>(resource)];
    good.properties.bits.Set(PROPERTY_SAVE_PROFILE);
    good.properties.bits.Set(PROPERTY_MAGIC);
    good.shopCount = 3;
    good.shopCost = 2;
    Press(d->GetLayout()->FindObject("items")->GetChild(0));
    ASSERT_EQ(d->SelectedResource(), resource);
    Press(d->GetLayout()->FindObject("buy"));
    Press(d->GetLayout()->FindObject("buy"));
    // Two buys of 3 units add up to 6 in one entry, not two entries of 3.
    EXPECT_EQ(game->collectedCounts, (std::vector<std::pair<int32_t, int32_t>>{{resource, 6}}));
    Press(d->GetLayout()->FindObject("rodad_but"));
    ASSERT_EQ(game->mode, GameMode::Recipe);
    // A magic good has its description shown in place of a recipe, though the game's mode is the
    // same for both.
    EXPECT_NE(dynamic_cast<MagicDescDialog*>(game->recipeDialog.Get()), nullptr);
}

TEST_F(ShopInPlay, TheShopSellsAPackInAPlayedLevelAndTheGameDeliversItWhenTheShopCloses) {
    Load();
    Play();
    World& w = *game->world;
    const int money = w.FindResourceWithProperty(PROPERTY_MONEY);
    ASSERT_GE(money, 0);
    // Sets the money to exactly 50, the limit used below when a pack is chosen.
    w.ChangeResourceAmount(money, 50 - w.GetResourceAmount(money), true);

    game->OpenShopDialog();
    ASSERT_EQ(game->mode, GameMode::Shop);
    const Ref<ShopDialog> d = game->shopDialog;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->openMode, 1) << "it grows out of the shop";
    EXPECT_TRUE(game->paused);
    Step(40);
    engLayout* layout = d->GetLayout();
    EXPECT_EQ(Shown(layout->FindObject("money")), "50");

    // The first good on sale in packs of more than one, shipped with the data.
    int category = -1;
    int entry = -1;
    // The break leaves the inner loop, and the condition on category then ends the outer one, so
    // the first match is kept.
    for (int c = 0; c < ShopDialog::CATEGORY_COUNT && category < 0; ++c)
        for (size_t k = 0; k < d->categories[c].items.size(); ++k) {
            const ResourceType& good = w.resources[static_cast<size_t>(d->categories[c].items[k])];
            // A pack of more than one tells units apart from packs in the counts below, and the
            // price must fit the 50 at hand.
            if (good.shopCount > 1 && good.shopCost <= 50) {
                category = c;
                entry = static_cast<int>(k);
                break;
            }
        }
    ASSERT_GE(category, 0) << "the shipped resources sell some packs";
    const int resource = d->categories[category].items[static_cast<size_t>(entry)];
    const ResourceType& good = w.resources[static_cast<size_t>(resource)];
    Press(layout->FindObject("category")->GetChild(category));
    ASSERT_EQ(d->currentCategory, category);
    // Entry 12, for example, needs 12 / 10 = 1 press on "next" and is then card 12 % 10 = 2.
    for (int page = 0; page < entry / ShopDialog::CARDS_PER_PAGE; ++page) Press(layout->FindObject("next"));
    Press(layout->FindObject("items")->GetChild(entry % ShopDialog::CARDS_PER_PAGE));
    ASSERT_EQ(d->SelectedResource(), resource);
    Press(layout->FindObject("buy"));
    EXPECT_EQ(w.GetResourceAmount(money), 50 - good.shopCost);
    EXPECT_EQ(d->boughtItems, (std::vector<int32_t>(static_cast<size_t>(good.shopCount), resource)));
    Step(2);
    // The text follows the stock a few steps later, so the amount is checked first and the display
    // after them.
    EXPECT_EQ(Shown(layout->FindObject("money")), std::to_string(50 - good.shopCost));

    // "How it is made" shows the good's recipe over the shop, which comes
    // back when the recipe closes.
    Press(layout->FindObject("rodad_but"));
    ASSERT_EQ(game->mode, GameMode::Recipe);
    ASSERT_TRUE(game->recipeDialog);
    EXPECT_EQ(game->recipeDialog->selectedResource, resource);
    EXPECT_EQ(game->recipeDialog->GetLayoutName(), "mess_recipe_new");
    // The close is a request that the game carries out in its next steps; after them the shop is
    // on top again.
    game->recipeDialog->RequestClose();
    Step(2);
    ASSERT_EQ(game->mode, GameMode::Shop);

    // Counted before closing, since the level may already have such objects lying about. Opening
    // the recipe did not deliver anything that this count would hide from the sum below.
    const int before = Dropped(resource);
    Press(layout->FindObject("close"));
    EXPECT_EQ(game->mode, GameMode::Play);
    // The game has let go of the shop, while the reference held by the test keeps the object and
    // its layout alive.
    EXPECT_FALSE(game->shopDialog);
    EXPECT_EQ(Dropped(resource), before + good.shopCount) << "one object a bought unit";
}

}  // namespace shoptest
