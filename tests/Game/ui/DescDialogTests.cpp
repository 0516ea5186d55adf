// The spell and skill cards: their texts and icons, the spell's mana cost
// from its magic item, the recipe a picked-up spell teaches, and the click
// fade-out they share with the recipe card.
#include <gtest/gtest.h>

#include <string>

#include "IEngine.h"
#include "RecipeCardFixture.h"
#include "data/Recipe.h"
#include "framework/core/SharedNames.h"

namespace {

using cardtest::RecipeCardTest;

// The resource and enableOnShow are set before Open because opening is what fills the card and
// teaches the recipe; no Update is needed for either.
struct DescCardTest : RecipeCardTest {
    Ref<MagicDescDialog> OpenSpell(const char* resource, bool enableOnShow = false) {
        Ref<MagicDescDialog> card(new MagicDescDialog());
        card->selectedResource = Resource(resource);
        card->enableOnShow = enableOnShow;
        card->Open();
        return card;
    }
};

// The cost is compared as shown text. At a cost of 0 the "mana" object stays visible and reads
// "0", which differs from the empty text of a spell without a recipe.
TEST_F(DescCardTest, TheSpellCardShowsTheManaCostOfItsMagicItem) {
    const struct {
        const char* spell;
        bool mana;
        const char* cost;
    } cases[] = {
        {"fire", true, "25"},
        // magic_light names a property no item type has: a cost of 0.
        {"rain", true, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spell);
        Ref<MagicDescDialog> card = OpenSpell(c.spell);
        ASSERT_TRUE(card->IsShown());
        EXPECT_EQ(card->GetLayoutName(), "mess_recipe_text");
        EXPECT_EQ(Visible(Object(*card, "mana")), c.mana);
        EXPECT_EQ(Text(*card, "manaCount"), c.cost);
    }
    Ref<MagicDescDialog> fire = OpenSpell("fire");
    EXPECT_EQ(Text(*fire, "name"), "Fire");
    EXPECT_EQ(Text(*fire, "desc"), "Burns %1") << "the spell's description is shown as stored";
}

// Finding no recipe is no reason to refuse: the card still opens and plays its sound, with its
// texts left empty.
TEST_F(DescCardTest, ASpellCardWithoutRecipeStaysEmpty) {
    Ref<MagicDescDialog> card = OpenSpell("armour");
    EXPECT_TRUE(card->IsShown());
    EXPECT_EQ(Text(*card, "name"), "");
    EXPECT_EQ(Text(*card, "manaCount"), "");
    EXPECT_EQ(SoundsStarted("info_appear"), 1);
}

TEST_F(DescCardTest, APickedUpSpellTeachesItsRecipeOnce) {
    Recipe& recipe = RecipeNamed("make_fire");
    ASSERT_FALSE(recipe.enabled);
    // The returned card is dropped at once; only what Open did to the recipe matters here.
    OpenSpell("fire", false);
    EXPECT_FALSE(recipe.enabled) << "a card asked for teaches nothing";
    OpenSpell("fire", true);
    EXPECT_TRUE(recipe.enabled);
    // Taken after the spell was taught, so the comparison covers only the repeated opening.
    const int stock = world->GetResourceAmount(Resource("fire"));
    OpenSpell("fire", true);
    EXPECT_TRUE(recipe.enabled);
    EXPECT_EQ(world->GetResourceAmount(Resource("fire")), stock) << "opening again hands out nothing";
}

// The constructor takes the resource, and the description keeps its "%1" unfilled, as on the spell
// card.
TEST_F(DescCardTest, TheSkillCardShowsItsScroll) {
    Ref<SkillDescDialog> card(new SkillDescDialog(Resource("lore")));
    EXPECT_EQ(card->selectedResource, Resource("lore"));
    card->Open();
    ASSERT_TRUE(card->IsShown());
    EXPECT_EQ(card->GetLayoutName(), "mess_skill");
    EXPECT_EQ(Text(*card, "name"), "Lore");
    EXPECT_EQ(Text(*card, "desc"), "Learn %1");
    EXPECT_EQ(SoundsStarted("info_appear"), 1);
}

// Both kinds are held as RecipeDialog and go through the same steps, so they must share the timing
// exactly.
TEST_F(DescCardTest, BothCardsFadeOutOnAClickAndThenClose) {
    for (int kind = 0; kind < 2; ++kind) {
        Ref<RecipeDialog> card;
        if (kind == 0) {
            card = OpenSpell("fire");
        } else {
            card = new SkillDescDialog(Resource("lore"));
            card->Open();
        }
        SCOPED_TRACE(card->GetLayoutName());
        // Five updates of 0.1 s let the opening animation run out, so that what is timed below is
        // the fade alone.
        for (int i = 0; i < 5; ++i) card->Update(0.1f);
        ASSERT_FALSE(card->GetLayout()->HasAnimations());
        card->OnInput(IEngine::MOUSE_MOVE, 3, 3);
        card->OnInput(IEngine::MOUSE_LEFT_DOWN, 3, 3);
        EXPECT_EQ(card->Update(0.1f), 0);
        // The result is stored at the first update after the press, with no release needed, while
        // Update still answers 0.
        EXPECT_EQ(card->closeResult, HASH_OK);
        int answer = 0;
        // The fade lasts 0.5 s; the card answers at the update after it ended.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(card->Update(0.1f), 0) << i;
        EXPECT_EQ(card->Update(0.1f), 0);
        // Seven updates of 0.1 s since the press have answered 0. This one adds no time and still
        // delivers the stored result, so the answer hangs on the fade having ended before the
        // call.
        answer = card->Update(0.0f);
        EXPECT_EQ(answer, static_cast<int>(HASH_OK));
    }
}

}  // namespace
