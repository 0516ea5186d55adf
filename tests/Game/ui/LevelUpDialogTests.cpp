// The level-up message over the shipped layout: which resources the awards
// are drawn from, the totem every fifth level, the counts by clan level and
// in sandbox games, the award slots with their pictures, counts and mana
// markers, the recipe slots and their card; and in the real game, a clan
// level reached in play opening the message and its button closing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ButtonIds.h"
#include "IEngine.h"
#include "LayoutProbes.h"
#include "PlayingGameFixture.h"
#include "ShippedDialogFixture.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/Properties.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engXml.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "ui/LevelUpDialog.h"
#include "ui/RecipeDialog.h"
#include "world/World.h"

namespace {

using testsupport::SizedSprite;

constexpr int kKeyEscape = 27;

// Fills a record's property bits and values from one attribute string, through the same XML
// reading a resource element would get. The text is spliced in between quotes as it stands, so it
// must hold no quote or markup character. A failed parse ends this helper but not the test that
// called it.
void ParseInto(Properties& record, const std::string& attribute) {
    engXml document;
    ASSERT_TRUE(document.Parse("<resource properties=\"" + attribute + "\"/>"));
    ParseProperties(record, document.root);
}

// Builds a resource that is not yet in any world: its index is set by Add. The title is "The "
// plus the name, which is the text the hint test expects, so "scroll" gives "The scroll".
ResourceType Resource(const char* name, int application, const std::string& properties = "") {
    ResourceType r;
    r.name = HashStringBase<32>(name);
    r.title = std::string("The ") + name;
    r.application = application;
    r.file = "gfx/ui/cards/cell";
    if (!properties.empty()) ParseInto(r.properties, properties);
    return r;
}

// The text as shown: its string with the first argument filled in.
std::wstring TextOf(engLayoutObject* object) {
    // The function returns a value, so ASSERT cannot be used here. A wrong or null object is
    // reported as a failure and yields a marker string, which lets the caller's comparison fail as
    // well instead of crashing.
    auto* text = dynamic_cast<engLayoutText*>(object);
    EXPECT_NE(text, nullptr);
    if (!text) return L"<none>";
    std::wstring shown = text->GetText();
    // A string without the placeholder comes back unchanged. With "+%1" and the argument "3" the
    // result is "+3"; an argument that was not set shows as "<unset>".
    const size_t at = shown.find(L"%1");
    if (at != std::wstring::npos) shown.replace(at, 2, text->GetArgument(1) ? text->GetArgument(1) : L"<unset>");
    return shown;
}

// A null object counts as hidden, so a negative check on this also passes when the object does not
// exist.
bool Visible(engLayoutObject* object) { return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE); }

// Runs the dialog over a small world built by hand. The dialog reaches that world through the
// global CurrentWorld and reads the mode and the clan level from singletons, so a test sets those
// up before opening it.
class LevelUpDialogTest : public dialogtest::ShippedDialogTest {
protected:
    // The mode is put back to the normal one for each test because the configuration outlives the
    // fixture. The clan level is not reset here, so a test that opens the dialog must set it
    // first. The fixed seed makes the random draws repeat from run to run.
    LevelUpDialogTest() {
        CurrentWorld = &level;
        SetTechMode(TechRodadTree);
        SeedRandom(7);
    }
    ~LevelUpDialogTest() override {
        // The dialog is released while its world is still current; the global is cleared
        // afterwards, since it points at a member about to be destroyed.
        dialog.Reset();
        CurrentWorld = nullptr;
    }
    static void SetTechMode(int mode) { LevelConfig::Instance()->header->techMode = mode; }
    static void SetClanLevel(int value) { CharLevels::Instance()->level = value; }
    // Awards name resources by index, so the index must equal the position in the vector. The
    // index is returned rather than a reference because the next push_back may move the elements.
    int Add(const ResourceType& resource) {
        level.resources.push_back(resource);
        const int index = static_cast<int>(level.resources.size()) - 1;
        level.resources.back().index = index;
        return index;
    }
    // A colony with a totem, three raw materials, two goods and nothing else
    // that can be awarded.
    void CommonColony() {
        // Added to an empty world, the coin gets index 0, the totem 1, the raw materials 2 to 4
        // and the goods 5 and 6. Money and totem are not drawn at random, which leaves five
        // candidates in normal play and three in sandbox.
        Add(Resource("coin", APPLICATION_MONEY, "money"));
        totem = Add(Resource("totem", APPLICATION_FURNITURE, "totem"));
        for (const char* name : {"ore", "clay", "flint"}) mining.insert(Add(Resource(name, APPLICATION_MINING)));
        for (const char* name : {"plank", "rope"}) Add(Resource(name, APPLICATION_HALFSTUFF));
    }
    // Makes a new dialog on every call and drops the one before it. Opening grants the awards, so
    // each call also changes the stocks, and references into the former dialog's awards are no
    // longer valid. The four updates add up to 0.8 seconds, more than the 0.5 seconds of growth.
    LevelUpDialog& OpenDialog() {
        dialog = new LevelUpDialog();
        dialog->Open();
        // Past the growth out of the experience bar.
        for (int i = 0; i < 4; ++i) dialog->Update(0.2f);
        return *dialog;
    }
    std::vector<int> Stocks() const {
        std::vector<int> out;
        for (const ResourceType& r : level.resources) out.push_back(r.stock);
        return out;
    }
    // Child 0 of the group is not an award slot. Award i is shown by child i + 1, so the first
    // award is in Slot(1).
    engLayoutObject* Slot(int k) const { return dialog->GetLayout()->FindObject("awards")->GetChild(k); }

    // Declared before the dialog, so it is destroyed after it.
    World level;
    Ref<LevelUpDialog> dialog;
    int totem = -1;
    // Indices of the raw materials, the resources a sandbox award may come from.
    std::set<int> mining;
};

TEST_F(LevelUpDialogTest, CandidatesAreResourcesTheColonyAlreadyUses) {
    // Each row differs from an accepted resource in one respect, with the expected answer for both
    // modes. Sandbox goes by the mining kind, so the mining station counts there although its
    // workbench property rules it out in normal play.
    struct Case {
        const char* name;
        int application;
        const char* properties;
        // 0: no recipe; else the recipe's allowed, enabled and crafted flags.
        int recipe;
        // Being available is a condition of its own: a resource that is not available is refused
        // even with two units in stock.
        bool available;
        int stock;
        bool normal;
        bool sandbox;
    } cases[] = {
        {"raw", APPLICATION_MINING, "", 0, true, 0, true, true},
        {"good", APPLICATION_HALFSTUFF, "", 0, true, 0, true, false},
        {"food", APPLICATION_FOOD, "", 0, true, 0, true, false},
        {"no kind", APPLICATION_NONE, "", 0, true, 0, false, false},
        {"money", APPLICATION_MONEY, "", 0, true, 0, false, false},
        {"kept for the profile", APPLICATION_HALFSTUFF, "save_profile", 0, true, 0, false, false},
        {"not sold", APPLICATION_HALFSTUFF, "no_shop", 0, true, 0, false, false},
        {"base helmet", APPLICATION_HALFSTUFF, "base_helmet", 0, true, 0, false, false},
        {"base weapon", APPLICATION_HALFSTUFF, "base_weapon", 0, true, 0, false, false},
        {"base cloth", APPLICATION_HALFSTUFF, "base_cloth", 0, true, 0, false, false},
        {"not in the stock", APPLICATION_HALFSTUFF, "no_inv", 0, true, 0, false, false},
        {"a mining station", APPLICATION_MINING, "workbench", 0, true, 0, false, true},
        {"kitchen", APPLICATION_FURNITURE, "kitchen", 0, true, 0, false, false},
        {"totem", APPLICATION_FURNITURE, "totem", 0, true, 0, false, false},
        {"recipe crafted", APPLICATION_HALFSTUFF, "", 0x7, true, 0, true, false},
        {"recipe never crafted", APPLICATION_HALFSTUFF, "", 0x3, true, 0, false, false},
        {"recipe not enabled", APPLICATION_HALFSTUFF, "", 0x5, true, 0, false, false},
        {"recipe not allowed", APPLICATION_HALFSTUFF, "", 0x6, true, 0, false, false},
        {"lacking here, none in stock", APPLICATION_HALFSTUFF, "", 0, false, 0, false, false},
        {"lacking here, some in stock", APPLICATION_HALFSTUFF, "", 0, false, 2, false, false},
        {"raw, lacking here", APPLICATION_MINING, "", 0, false, 2, false, false},
    };
    // The resources keep pointers into this vector, so it must not reallocate while the loop adds
    // recipes. One place per case is more than enough, as several cases have no recipe.
    level.recipes.reserve(std::size(cases));
    std::vector<int> normal, sandbox;
    for (const Case& c : cases) {
        const int index = Add(Resource(c.name, c.application, c.properties));
        // This reference holds until the next Add, which may move the resources, so it is used
        // within this round alone.
        ResourceType& r = level.resources.back();
        r.available = c.available;
        r.stock = c.stock;
        if (c.recipe != 0) {
            Recipe recipe;
            recipe.index = static_cast<int>(level.recipes.size());
            recipe.product = index;
            // The flags unpack bit by bit: 0x5 is allowed and crafted but not enabled. Of the
            // combinations listed, 0x7 alone makes a candidate.
            recipe.allowed = (c.recipe & 0x1) != 0;
            recipe.enabled = (c.recipe & 0x2) != 0;
            recipe.crafted = (c.recipe & 0x4) != 0;
            level.recipes.push_back(recipe);
            r.producingRecipe = &level.recipes.back();
        }
        if (c.normal) normal.push_back(index);
        if (c.sandbox) sandbox.push_back(index);
    }
    // Comparing whole vectors also checks the order: candidates come in the order of the resource
    // table. No dialog is opened, so nothing is granted between the two calls.
    EXPECT_EQ(LevelUpDialog::CollectCandidates(), normal);
    SetTechMode(TechSandbox);
    EXPECT_EQ(LevelUpDialog::CollectCandidates(), sandbox);
}

TEST_F(LevelUpDialogTest, TheTotemComesFirstEveryFifthLevelAndCountsFollowTheClanLevel) {
    // The low and high bounds apply to the random awards; the totem is one unit at any level. At
    // level 7 the first award is one totem and the second is 2 or 3 units of something else. In
    // sandbox the totem is left out and the range stays 1 to 5 at both levels tried.
    struct Case {
        int clanLevel;
        bool sandbox;
        bool totem;
        int low, high;
    } cases[] = {
        {2, false, true, 1, 1},
        {3, false, false, 1, 1},
        {7, false, true, 2, 3},
        {12, false, true, 4, 6},
        {13, false, false, 4, 6},
        {1, false, false, 1, 1},
        {7, true, false, 1, 5},
        {12, true, false, 1, 5},
    };
    CommonColony();
    for (const Case& c : cases) {
        SCOPED_TRACE("clan level " + std::to_string(c.clanLevel) + (c.sandbox ? " in sandbox" : ""));
        SetTechMode(c.sandbox ? TechSandbox : TechRodadTree);
        SetClanLevel(c.clanLevel);
        std::set<int> counts;
        // Many rounds are needed because the checks after the loop want both ends of the range to
        // have come up, for instance both a 4 and a 6 at level 12.
        for (int round = 0; round < 40; ++round) {
            // Taken anew each round, since the awards of earlier rounds stay in the stocks.
            const std::vector<int> before = Stocks();
            const std::vector<LevelUpDialog::Award>& awards = OpenDialog().GetAwards();
            // Two slots: a totem leaves room for one random award.
            ASSERT_EQ(awards.size(), 2u);
            // Summed by resource. Looking up a resource that was not awarded gives 0, so the
            // comparison below also proves that no other stock moved.
            std::map<int, int> gained;
            for (size_t i = 0; i < awards.size(); ++i) {
                gained[awards[i].first] += awards[i].second;
                if (c.totem && i == 0) {
                    EXPECT_EQ(awards[i], LevelUpDialog::Award(totem, 1));
                    continue;
                }
                EXPECT_NE(awards[i].first, totem);
                if (c.sandbox) {
                    EXPECT_TRUE(mining.count(awards[i].first)) << awards[i].first;
                }
                EXPECT_GE(awards[i].second, c.low);
                EXPECT_LE(awards[i].second, c.high);
                counts.insert(awards[i].second);
            }
            if (!c.totem) {
                EXPECT_NE(awards[0].first, awards[1].first) << "a candidate is drawn once";
            }
            const std::vector<int> after = Stocks();
            for (size_t r = 0; r < after.size(); ++r)
                EXPECT_EQ(after[r] - before[r], gained[static_cast<int>(r)]) << "stock of " << r;
        }
        // The set is sorted, so its first and last entries are the smallest and largest counts
        // seen. It cannot be empty here, because every round has at least one random award.
        EXPECT_EQ(*counts.begin(), c.low);
        EXPECT_EQ(*counts.rbegin(), c.high);
    }
}

TEST_F(LevelUpDialogTest, WithoutCandidatesOrSlotsNothingRandomIsGranted) {
    // Either lack is enough to stop the random awards: nothing to draw, or no slot to show it in.
    // The totem does not depend on candidates, so level 7 still gives one award in an empty
    // colony.
    struct Case {
        const char* name;
        bool colony;
        bool onlyFirstChild;
        int clanLevel;
        size_t awards;
    } cases[] = {
        {"no candidates at level 3", false, false, 3, 0},
        {"no candidates at level 7: the totem alone", false, false, 7, 1},
        {"only the first child of the group at level 3", true, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The colony is rebuilt from nothing in each case so that indices start at 0 again and no
        // candidate is carried over.
        level.resources.clear();
        mining.clear();
        if (c.colony)
            CommonColony();
        else
            totem = Add(Resource("totem", APPLICATION_FURNITURE, "totem"));
        SetClanLevel(c.clanLevel);
        const std::vector<int> before = Stocks();
        // OpenDialog is not used here: the slots have to be taken away after the layout is loaded
        // but before Open decides on the awards.
        dialog = new LevelUpDialog();
        engLayoutObject* group = dialog->GetLayout()->FindObject("awards");
        ASSERT_NE(group, nullptr);
        std::vector<std::unique_ptr<engLayoutObject>> removed;
        // Child 1 is taken each time because the later children move down, until child 0 alone is
        // left. The unique_ptrs take the children over, so the group has to let go of them without
        // deleting them. They are destroyed after the dialog, which is reset at the end of the
        // round.
        while (c.onlyFirstChild && group->GetChildCount() > 1) {
            removed.emplace_back(group->GetChild(1));
            group->RemoveChild(removed.back().get(), false);
        }
        dialog->Open();
        EXPECT_EQ(dialog->GetAwards().size(), c.awards);
        int gained = 0;
        // The sum of the gains can stand for the number of awards because the one award granted in
        // these cases is a single totem.
        for (size_t r = 0; r < before.size(); ++r) gained += level.resources[r].stock - before[r];
        EXPECT_EQ(gained, static_cast<int>(c.awards));
        for (int k = 1; k < group->GetChildCount(); ++k)
            EXPECT_EQ(Visible(group->GetChild(k)), static_cast<size_t>(k) <= c.awards) << "slot " << k;
        dialog.Reset();
    }
}

TEST_F(LevelUpDialogTest, ALevelWithoutATotemHidesItsSlot) {
    CommonColony();
    // Without the keyword nothing in the world is recognised as a totem, although level 7 calls
    // for one.
    level.resources[static_cast<size_t>(totem)].properties = Properties();
    SetClanLevel(7);
    const std::vector<int> before = Stocks();
    OpenDialog();
    ASSERT_EQ(dialog->GetAwards().size(), 2u);
    // The totem's place is kept with index -1 instead of being given to a second random award, so
    // the random one stays in slot 2. An index of -1 must be skipped before it is used on the
    // resource table.
    EXPECT_EQ(dialog->GetAwards()[0].first, -1);
    EXPECT_FALSE(Visible(Slot(1)));
    EXPECT_TRUE(Visible(Slot(2)));
    const LevelUpDialog::Award random = dialog->GetAwards()[1];
    EXPECT_EQ(level.resources[static_cast<size_t>(random.first)].stock - before[static_cast<size_t>(random.first)],
              random.second);
}

TEST_F(LevelUpDialogTest, PicturesAreScaledIntoFiftyPixels) {
    // The longer side decides, and a small picture is not enlarged: 100 by 40 gives 50 / 100 =
    // 0.5, 30 by 200 gives 50 / 200 = 0.25, and 40 by 30 stays at 1.
    struct Case {
        vec2<int> picture;
        float scale;
    } cases[] = {
        {{100, 40}, 0.5f}, {{40, 30}, 1.0f}, {{50, 50}, 1.0f}, {{30, 200}, 0.25f},
    };
    SetClanLevel(3);
    // With a single candidate the picture under test is certain to be in slot 1, and slot 2 stays
    // hidden for want of a second one.
    const int only = Add(Resource("ore", APPLICATION_MINING));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.x) + " x " + std::to_string(c.picture.y));
        level.resources[static_cast<size_t>(only)].mainImage = new SizedSprite(c.picture);
        OpenDialog();
        ASSERT_EQ(dialog->GetAwards().size(), 1u);
        engLayoutObject* icon = Slot(1)->FindByVar("ico");
        ASSERT_NE(icon, nullptr);
        EXPECT_FLOAT_EQ(icon->GetScale().x, c.scale);
        EXPECT_FLOAT_EQ(icon->GetScale().y, c.scale);
        EXPECT_FALSE(Visible(Slot(2)));
    }
}

TEST_F(LevelUpDialogTest, SlotsShowTheCountOrForASpellItsManaWithTheTitleAsHint) {
    // The spell item the scroll names, with its mana cost.
    Ref<Item> spell(new Item());
    // The item's name has nothing to do with the scroll's. The two are matched by the property the
    // scroll gives as its magic_item, here "light".
    spell->name = HashStringBase<32>("bolt");
    ParseInto(*spell, "light,use_mana=7.8");
    level.items.push_back(spell);
    // A spell shows no number after the plus sign and has its mana in the marker instead. The
    // fraction is dropped, so 7.8 shows as 7. A scroll naming a property that no item has, or
    // naming none, shows 0.
    struct Case {
        const char* properties;
        int clanLevel;
        const wchar_t* count;
        bool marker;
        const wchar_t* mana;
    } cases[] = {
        // Level 6: counts 2..3; the seed gives 3 within a few rounds.
        {"", 6, L"+3", false, nullptr},
        {"magic,magic_item=light", 3, L"+", true, L"7"},
        {"magic,magic_item=kitchen", 3, L"+", true, L"0"},
        {"magic", 3, L"+", true, L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        level.resources.clear();
        Add(Resource("scroll", APPLICATION_HALFSTUFF, c.properties));
        SetClanLevel(c.clanLevel);
        for (int round = 0; round < 20; ++round) {
            OpenDialog();
            // A plain resource is reopened until the draw gives 3, so that the text can be
            // compared exactly. A spell's text does not depend on the count, so its first round
            // will do.
            if (dialog->GetAwards()[0].second == 3 || c.marker) break;
        }
        ASSERT_EQ(dialog->GetAwards().size(), 1u);
        engLayoutObject* slot = Slot(1);
        EXPECT_EQ(TextOf(slot->FindByVar("t")), c.count);
        engLayoutObject* marker = slot->FindByVar("m");
        EXPECT_EQ(Visible(marker), c.marker);
        // The plain case has no mana text to compare, as its marker is hidden.
        if (c.mana) {
            EXPECT_EQ(TextOf(marker->FindByVar("c")), c.mana);
        }
        EXPECT_EQ(dialog->hint->TextFor(slot), L"The scroll");
    }
}

TEST_F(LevelUpDialogTest, ShowsTheClanLevelAndGrowsOutOfThePanel) {
    CommonColony();
    SetClanLevel(9);
    // Opened by hand because OpenDialog would run past the growth that is checked here.
    dialog = new LevelUpDialog();
    dialog->Open();
    EXPECT_EQ(TextOf(dialog->GetLayout()->FindObject("level")), L"Clan level 9");
    EXPECT_EQ(dialog->openMode, 1);
    EXPECT_FLOAT_EQ(dialog->zoomTime, 0.5f);
    // Still growing after 0.1 of its 0.5 seconds, the dialog answers 0, which means no button was
    // chosen.
    EXPECT_EQ(dialog->Update(0.1f), 0);
}

// ---- The recipe slots -------------------------------------------------------------------

class LevelUpRecipeSlotTest : public LevelUpDialogTest {
protected:
    // Adds a product with an enabled recipe, which is entry 0 of the table. Clan level 3 brings no
    // totem, so both slots hold random awards and can be clicked.
    LevelUpRecipeSlotTest() {
        CommonColony();
        bow = Add(Resource("bow", APPLICATION_HALFSTUFF));
        Recipe recipe;
        recipe.index = 0;
        recipe.product = bow;
        recipe.enabled = true;
        level.recipes.push_back(recipe);
        SetClanLevel(3);
    }
    // The update with no time passed lets the dialog act on the click without moving any animation
    // on.
    void ClickSlot(int k) {
        Click(vec2<int>::FromRounded(Slot(k)->GetWorldPosition()));
        dialog->Update(0.0f);
    }
    int bow = -1;
};

TEST_F(LevelUpRecipeSlotTest, SlotsNameNoRecipeUntilGivenOneAndThenDoNothing) {
    LevelUpDialog& d = OpenDialog();
    // The array is indexed by the slot's child number, so entry 1 belongs to Slot(1), and -1
    // stands for no recipe.
    for (int i = 0; i < LevelUpDialog::RECIPE_SLOTS; ++i) EXPECT_EQ(d.recipeIndices[i], -1) << i;
    for (int k : {1, 2}) {
        ClickSlot(k);
        EXPECT_FALSE(d.popup) << "slot " << k;
    }
    // An index outside the recipe table does nothing either.
    d.recipeIndices[1] = 5;
    // The table holds one recipe, so 5 lies past its end and must be refused before it is looked
    // up.
    ClickSlot(1);
    EXPECT_FALSE(d.popup);
    EXPECT_TRUE(d.IsShown());
}

TEST_F(LevelUpRecipeSlotTest, ARecipeSlotOpensItsCardWhichStaysOnCancelAndGoesOnOk) {
    LevelUpDialog& d = OpenDialog();
    d.recipeIndices[2] = 0;
    ClickSlot(1);
    EXPECT_FALSE(d.popup) << "slot 1 has no recipe";
    ClickSlot(2);
    ASSERT_TRUE(d.popup);
    d.popup.Reset();
    // Pressed on the slot but let go off it: nothing opens.
    const vec2<int> on = vec2<int>::FromRounded(Slot(2)->GetWorldPosition());
    // Slot 1 has no recipe, so letting go there cannot open a card of its own and blur the result.
    const vec2<int> off = vec2<int>::FromRounded(Slot(1)->GetWorldPosition());
    Pointer(IEngine::MOUSE_MOVE, on);
    Pointer(IEngine::MOUSE_LEFT_DOWN, on);
    Pointer(IEngine::MOUSE_MOVE, off);
    Pointer(IEngine::MOUSE_LEFT_UP, off);
    d.Update(0.0f);
    EXPECT_FALSE(d.popup);
    ClickSlot(2);
    ASSERT_TRUE(d.popup);
    // A second reference keeps the card alive after the dialog drops it, so that its state can
    // still be checked.
    Ref<RecipeDialog> card = d.popup;
    EXPECT_EQ(card->selectedResource, bow);
    EXPECT_EQ(card->GetLayoutName(), "mess_recipe_new");
    EXPECT_EQ(card->openMode, 1);
    // The card grows out of the slot that was clicked.
    EXPECT_EQ(card->zoomStart, Slot(2)->GetWorldPosition());
    EXPECT_TRUE(card->IsShown());

    DialogManager::Instance()->OnKey(kKeyEscape, true);
    // The zeros show that the key did not close the level-up message under the card either.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.Update(0.1f), 0);
    EXPECT_EQ(d.popup.Get(), card.Get()) << "a card answering cancel stays open";

    // The card fades out on a click and answers "ok" once faded.
    for (int i = 0; i < 10; ++i) d.Update(0.1f);
    Click(vec2<int>::FromRounded(card->GetLayout()->FindObject("frame")->GetWorldPosition()));
    // The limit of 20 updates, two seconds in all, makes a card that does not fade fail the test
    // instead of hanging it.
    for (int i = 0; i < 20 && d.popup; ++i) EXPECT_EQ(d.Update(0.1f), 0);
    EXPECT_FALSE(d.popup);
    EXPECT_FALSE(card->IsShown());
    card.Reset();

    // With the card gone the message takes clicks again, and its next update returns the button's
    // id.
    Click(At(d, "ok"));
    EXPECT_EQ(d.Update(0.0f), buttonid::OK);
}

// A card that counts its drawings.
class CountingCard : public RecipeDialog {
public:
    CountingCard() : RecipeDialog("mess_recipe_new") {}
    // The base drawing is not called, so the count is the sole effect.
    void Draw() override { ++draws; }
    int draws = 0;
};

TEST_F(LevelUpRecipeSlotTest, TheCardIsDrawnOnceAboveTheDialog) {
    LevelUpDialog& d = OpenDialog();
    Ref<CountingCard> card(new CountingCard());
    // Opening puts the card under the dialog manager. Manager and message could then both draw it,
    // and the count of 1 shows that the message leaves it to the manager.
    card->Open();
    d.popup = card.Get();
    DialogManager::Instance()->Draw();
    EXPECT_EQ(card->draws, 1);
    // A card outside the manager is drawn by the dialog.
    DialogManager::Instance()->Remove(card.Get());
    d.Draw();
    EXPECT_EQ(card->draws, 2);
}

// ---- In the real game -------------------------------------------------------------------

class LevelUpInPlay : public gametest::PlayingGameTest {
protected:
    // A frame of the program: the game, then the timers.
    void Tick() {
        // Stepping the game does not run the timers, so a test that waits for the level-up timer
        // has to use this and not Step.
        Step(1);
        TimerManager::Instance()->Update(FRAME);
    }
    void Press(const vec2<int>& point) {
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            // The shared input state is given the same point as the event, so code reading either
            // one sees the pointer in the same place.
            engInput::Instance()->pointer = point;
            game->OnPointer(kind, point.x, point.y);
        }
        Step(1);
    }
};

TEST_F(LevelUpInPlay, ReachingAClanLevelOpensTheMessageWithItsAwardsAndOkClosesIt) {
    Load();
    Play();
    World& w = *game->world;
    CharLevels* clan = CharLevels::Instance();
    const int from = clan->level;
    std::vector<int> before;
    // Taken before the level is gained, so that the difference later covers what the opening
    // message granted.
    for (const ResourceType& r : w.resources) before.push_back(r.GetStockCount());
    // Experience goes in by small steps and stops at the first change, so that one level is gained
    // and one message is due. The bound ends the loop if the level does not move.
    for (int i = 0; i < 1000 && clan->level == from; ++i) clan->LevelUp(10);
    ASSERT_EQ(clan->level, from + 1);
    // The repeating timer opens it within its first second.
    for (int i = 0; i < 90 && game->mode == GameMode::Play; ++i) Tick();
    ASSERT_EQ(game->mode, GameMode::LevelUp);
    EXPECT_TRUE(game->paused);
    // The test's own reference keeps the message readable after the game lets go of it on closing.
    const Ref<LevelUpDialog> d = game->levelUpDialog;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->userValue, GameMode::Play);
    EXPECT_EQ(d->GetLayoutName(), "mess_levelup");
    // Granted when the message opens.
    EXPECT_FALSE(d->GetAwards().empty());
    for (const LevelUpDialog::Award& award : d->GetAwards()) {
        // A totem level without a totem leaves an entry with index -1, which has no stock to
        // compare.
        if (award.first < 0) continue;
        const ResourceType& r = w.resources[static_cast<size_t>(award.first)];
        // An infinite or unavailable resource is left out, as its count need not rise by the
        // award.
        if (r.available && !r.IsInfinite()) {
            EXPECT_EQ(r.GetStockCount() - before[static_cast<size_t>(award.first)], award.second) << award.first;
        }
    }
    // Lets the message grow to its full size first, since the button's position is read
    // afterwards.
    Step(40);
    Press(vec2<int>::FromRounded(d->GetLayout()->FindObject("ok")->GetWorldPosition()));
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->levelUpDialog);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(d->IsShown());
    // The timer stopped with the opening: no second message.
    for (int i = 0; i < 120; ++i) Tick();
    EXPECT_EQ(game->mode, GameMode::Play);
    ASSERT_NE(Sounds::PeekInstance(), nullptr);
    EXPECT_NE(Sounds::PeekInstance()->GetSound("level_up"), nullptr);
}

TEST_F(LevelUpInPlay, TheTimerWaitsOutABiomeLevelAndAnotherDialog) {
    Load();
    Play();
    // The case that opens comes last: it leaves levelUpDialog set, and the other two expect it to
    // be empty.
    struct Case {
        const char* name;
        bool biome;
        int mode;
        bool opens;
    } cases[] = {
        {"a biome level", true, GameMode::Play, false},
        {"another dialog open", false, GameMode::Inventory, false},
        {"plain play", false, GameMode::Play, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelConfig::Instance()->isBiome = c.biome;
        game->mode = c.mode;
        game->paused = false;
        // The handler is called directly, so the outcome depends on the state set above and not on
        // elapsed time. When it declines, both the mode and the pause flag must stay as they were.
        game->OnLevelUpTimer();
        EXPECT_EQ(static_cast<bool>(game->levelUpDialog), c.opens);
        EXPECT_EQ(game->mode, c.opens ? GameMode::LevelUp : c.mode);
        EXPECT_EQ(game->paused, c.opens);
    }
    // The configuration is shared by the whole program, so the flag is put back for the tests that
    // follow.
    LevelConfig::Instance()->isBiome = false;
}

}  // namespace
