// The recipe card: its counts, station, stat lines and grid for known and
// unknown recipes, the stat scales fixed once per run, the click fade-out
// and the smaller card off the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IEngine.h"
#include "RecipeCardFixture.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayoutHint.h"
#include "quests/QuestsManager.h"

namespace {

using cardtest::RecipeCardTest;

// Opens cards on the fixture's small world and checks them by their layout objects, public fields
// and the result of Update. Most tests set a resource, open the card and read it at once; those
// about closing also step time by hand, because input is sent first and its effect is read after
// an Update. Recipes and the stat scales live outside the card, so what one card changes there is
// still in force for the next one in the same test.
struct RecipeCardFixtureTest : RecipeCardTest {
    Ref<RecipeDialog> OpenCard(const char* resource, bool enableOnShow = false) {
        Ref<RecipeDialog> card(new RecipeDialog("mess_recipe_new"));
        // Both fields are set before Open, which reads them to fill the card and to decide whether
        // the recipe is taught.
        card->selectedResource = Resource(resource);
        card->enableOnShow = enableOnShow;
        card->Open();
        return card;
    }
    // A press and release at the centre of the object of the var.
    static void ClickOn(RecipeDialog& card, const char* var) {
        engLayoutObject* object = Object(card, var);
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_NE(object, nullptr) << var;
        const vec2<float> at = object->GetWorldPosition();
        // The move comes first so that the pointer is already over the object when the press
        // arrives.
        card.OnInput(IEngine::MOUSE_MOVE, static_cast<int>(at.x), static_cast<int>(at.y));
        card.OnInput(IEngine::MOUSE_LEFT_DOWN, static_cast<int>(at.x), static_cast<int>(at.y));
        card.OnInput(IEngine::MOUSE_LEFT_UP, static_cast<int>(at.x), static_cast<int>(at.y));
    }
};

std::string Lines(const std::vector<RecipeDialog::StatLine>& lines) {
    std::string out;
    for (const RecipeDialog::StatLine& line : lines) {
        if (!out.empty()) out += " ";
        // The kind is an index into the table of object names. Lines are joined in the order
        // given, so the comparisons check order as well as values.
        out += RecipeDialog::STAT_OBJECTS[line.kind] + std::string("=") + testsupport::Narrow(line.text);
    }
    return out;
}

// Attack is shown times 10, so 6 gives 60, and arrows mark theirs as a bonus with a plus sign.
// Accuracy is a percentage, 0.6 giving 60%; the sling has none of its own and shows 100%, while
// the staff, a magic one, gets no accuracy line.
TEST_F(RecipeCardFixtureTest, StatLinesFollowTheResourceKind) {
    const struct {
        const char* resource;
        const char* lines;
    } cases[] = {
        {"bow", "damage=60 accuracy=60% distance=9"},
        // A missile weapon without its own distance reaches 3.
        {"sling", "damage=20 accuracy=100% distance=3"},
        {"staff", "damage=30 distance=7"},
        {"arrows", "damage=+40"},
        // 0.33 x 20 = 6.6, rounded.
        {"armour", "armor=7"},
        {"stew", "feeding=5"},
        {"wood", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        // No card is opened here: the lines come from the resource alone.
        EXPECT_EQ(Lines(RecipeDialog::CollectStatLines(*GetResourceById(Resource(c.resource)))), c.lines);
    }
}

TEST_F(RecipeCardFixtureTest, TheCardShowsTitleDescriptionCountAndStation) {
    const struct {
        const char* resource;
        const char* count;
        bool station;
        const char* stationText;
    } cases[] = {
        {"bow", "", true, "Smithy"},
        {"arrows", "x4", false, ""},
        {"staff", "", true, "Lab"},
        // No recipe at all: no count and no station.
        {"armour", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        Ref<RecipeDialog> card = OpenCard(c.resource);
        ASSERT_TRUE(card->IsShown());
        EXPECT_EQ(Text(*card, "count"), c.count);
        EXPECT_EQ(Visible(Object(*card, "req_group")), c.station);
        // The station text is compared only when its group is shown; under a hidden group it does
        // not matter.
        if (c.station) {
            EXPECT_EQ(Text(*card, "req_text"), c.stationText);
        }
    }
    Ref<RecipeDialog> bow = OpenCard("bow");
    EXPECT_EQ(Text(*bow, "name"), "Bow");
    // The description's %1 and %2 are filled from desc_param1 and desc_param2.
    EXPECT_EQ(Text(*bow, "desc"), "Shoots far and true");
    // Four cards in the loop and this one make five openings, with one sound for each.
    EXPECT_EQ(SoundsStarted("info_appear"), 5);
}

TEST_F(RecipeCardFixtureTest, StatLinesGoToTheGroupThatHasTheirObject) {
    Ref<RecipeDialog> bow = OpenCard("bow");
    EXPECT_TRUE(Visible(Object(*bow, "gr_info1")));
    EXPECT_TRUE(Visible(Object(*bow, "gr_info2")));
    // The bow's three lines are split: damage has its object in the first group, accuracy and
    // distance have theirs in the second.
    EXPECT_EQ(Stat(*bow, "gr_info1", "damage"), "60");
    EXPECT_EQ(Stat(*bow, "gr_info1", "armor"), "hidden");
    EXPECT_EQ(Stat(*bow, "gr_info2", "accuracy"), "60%");
    EXPECT_EQ(Stat(*bow, "gr_info2", "distance"), "9");
    EXPECT_EQ(Stat(*bow, "gr_info2", "minning"), "hidden");

    // Only the first group has an armour object; the second stays hidden
    // once nothing is left for it.
    Ref<RecipeDialog> armour = OpenCard("armour");
    EXPECT_EQ(Stat(*armour, "gr_info1", "armor"), "7");
    EXPECT_EQ(Stat(*armour, "gr_info1", "damage"), "hidden");
    EXPECT_FALSE(Visible(Object(*armour, "gr_info2")));

    // Wood has no stat lines at all, so both groups are hidden.
    Ref<RecipeDialog> wood = OpenCard("wood");
    EXPECT_FALSE(Visible(Object(*wood, "gr_info1")));
    EXPECT_FALSE(Visible(Object(*wood, "gr_info2")));
}

TEST_F(RecipeCardFixtureTest, AnUnknownRecipeShowsWhereItsIngredientsGoButNotWhich) {
    Recipe& recipe = RecipeNamed("make_bow");
    // The card takes its unknown form only while the recipe is disabled, so this is checked before
    // opening.
    ASSERT_FALSE(recipe.enabled);
    Ref<RecipeDialog> card = OpenCard("bow");
    EXPECT_TRUE(Visible(Object(*card, "qsign")));
    engLayoutObject* marks = Object(*card, "qsign");
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->GetChildCount(), 9);
    std::string shown;
    for (int i = 0; i < 9; ++i) shown += Visible(marks->GetChild(i)) ? '?' : '.';
    // Cells 1, 3 and 5 of the recipe are children 0, 2 and 4.
    EXPECT_EQ(shown, "?.?.?....");
    // An unknown recipe leaves the icon list itself empty, unlike a missing recipe, which gives
    // nine icons without pictures.
    EXPECT_TRUE(card->icons.empty());
    EXPECT_FALSE(recipe.enabled);
}

TEST_F(RecipeCardFixtureTest, APickedUpScrollTeachesTheRecipeFirstAndShowsTheIngredients) {
    Recipe& recipe = RecipeNamed("make_bow");
    Ref<RecipeDialog> card = OpenCard("bow", true);
    // The recipe has to be enabled before the grid is filled; otherwise this same card would show
    // question marks in place of the ingredients.
    EXPECT_TRUE(recipe.enabled);
    EXPECT_FALSE(Visible(Object(*card, "qsign")));
    ASSERT_EQ(card->icons.size(), 9u);
    std::string drawn;
    for (const ItemIcon& icon : card->icons) drawn += icon.sprite ? (icon.glow ? '*' : 'o') : '.';
    // The gem shines; its glow waits less than 3 s before it starts.
    EXPECT_EQ(drawn, "o.o.*....");
    EXPECT_GE(card->icons[4].glowDelay, 0.0f);
    EXPECT_LT(card->icons[4].glowDelay, 3.0f);
    engLayoutObject* grid = Object(*card, "recipe");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(card->hint.Get(), nullptr);
    // Each filled cell names its ingredient in its tooltip.
    EXPECT_EQ(testsupport::Narrow(card->hint->TextFor(grid->GetChild(0))), "Wood");
    EXPECT_EQ(testsupport::Narrow(card->hint->TextFor(grid->GetChild(4))), "Gem");
    EXPECT_EQ(testsupport::Narrow(card->hint->TextFor(grid->GetChild(1))), "");
}

TEST_F(RecipeCardFixtureTest, AResourceWithoutRecipeGetsAnEmptyGrid) {
    Ref<RecipeDialog> card = OpenCard("armour");
    EXPECT_FALSE(Visible(Object(*card, "qsign")));
    ASSERT_EQ(card->icons.size(), 9u);
    for (const ItemIcon& icon : card->icons) EXPECT_FALSE(icon.sprite);
    EXPECT_EQ(Text(*card, "count"), "");
}

TEST_F(RecipeCardFixtureTest, AClickFadesTheCardOutAndASecondClickChangesNothing) {
    Ref<RecipeDialog> card = OpenCard("bow");
    engLayout& layout = *card->GetLayout();
    EXPECT_TRUE(layout.HasAnimations()) << "the card fades in";
    // A click while it still fades in is not taken.
    ClickOn(*card, "frame");
    EXPECT_EQ(card->Update(0.05f), 0);
    EXPECT_EQ(card->closeResult, 0u);
    // Ten steps of 0.05 s add half a second, enough to finish the fade-in so that the next click
    // is taken.
    for (int i = 0; i < 10; ++i) card->Update(0.05f);
    ASSERT_FALSE(layout.HasAnimations());

    ClickOn(*card, "frame");
    // The click is taken during Update and sets closeResult, yet the answer stays 0 because the
    // fade has only begun.
    EXPECT_EQ(card->Update(0.1f), 0);
    EXPECT_EQ(card->closeResult, HASH_OK);
    ASSERT_EQ(layout.GetAnimationCount(), 1);
    // Halfway through the fade a click elsewhere adds no second fade.
    card->Update(0.15f);
    ClickOn(*card, "back");
    EXPECT_EQ(card->Update(0.1f), 0);
    EXPECT_EQ(layout.GetAnimationCount(), 1);
    int answer = 0;
    // Update hands out the stored result only once the fade has ended. The loop stops at the first
    // answer and gives up after five steps, so a fade that does not end fails the test instead of
    // hanging it.
    for (int i = 0; i < 5 && answer == 0; ++i) answer = card->Update(0.1f);
    EXPECT_EQ(answer, static_cast<int>(HASH_OK));
    EXPECT_NEAR(layout.GetAlpha(), 0.0f, 0.01f);
}

TEST_F(RecipeCardFixtureTest, AClickBesideTheCardClosesItToo) {
    Ref<RecipeDialog> card = OpenCard("wood");
    for (int i = 0; i < 5; ++i) card->Update(0.1f);
    // The point lies near the screen corner, outside the card, where the surrounding button takes
    // the click.
    card->OnInput(IEngine::MOUSE_MOVE, 2, 2);
    card->OnInput(IEngine::MOUSE_LEFT_DOWN, 2, 2);
    // A press without a release is enough to close, and a step of zero time is enough for it to be
    // noticed.
    card->Update(0.0f);
    EXPECT_EQ(card->closeResult, HASH_OK);
}

TEST_F(RecipeCardFixtureTest, OffTheDesktopTheCardIsScaledTo90Percent) {
    const struct {
        int deviceClass;
        float scale;
    } cases[] = {{0, 1.0f}, {1, 1.0f}, {2, 0.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceClass);
        GameSettings::ClearInstance();
        // Set before the dialog is made, because the scale is read below from a card that was
        // constructed but not opened.
        GameSettings::Instance()->deviceClass = c.deviceClass;
        Ref<RecipeDialog> card(new RecipeDialog("mess_recipe_new"));
        ASSERT_NE(card->GetLayout(), nullptr);
        EXPECT_FLOAT_EQ(card->GetLayout()->GetScale().x, c.scale);
    }
}

TEST_F(RecipeCardFixtureTest, TheStatScalesAreFixedAtTheFirstOpenOfTheRun) {
    // The returned card is dropped at once; the scales it fixed stay behind.
    OpenCard("wood");
    const RecipeDialog::StatScales& scales = RecipeDialog::GetStatScales();
    EXPECT_FLOAT_EQ(scales.armor, 20.0f);
    EXPECT_FLOAT_EQ(scales.damage, 10.0f);
    EXPECT_FLOAT_EQ(scales.mining, 0.0f) << "no creature resource has apply_tool1";
    EXPECT_FLOAT_EQ(scales.comfort, 0.0f);
    // A comfortable resource later in the run changes nothing.
    GetResourceById(Resource("wood"))->properties.bits.Set(PROPERTY_COMFORT);
    OpenCard("wood");
    EXPECT_FLOAT_EQ(RecipeDialog::GetStatScales().comfort, 0.0f);
    // After this the next opening works the scales out again, and comfort goes from 0 to 10.
    RecipeDialog::ForgetStatScales();
    OpenCard("wood");
    EXPECT_FLOAT_EQ(RecipeDialog::GetStatScales().comfort, 10.0f);
}

TEST_F(RecipeCardFixtureTest, TheCardActivatesTheQuestOfItsRecipeUnlessItIsCompleted) {
    QuestsManager* quests = QuestsManager::Instance();
    Ref<QuestInstance> done(quests->CreateQuest("archery"));
    done->completed = true;
    // Only the completed quest is given the recipe's index here. The card has to get from the
    // recipe to this quest, take its name, archery, and then activate another quest of that name.
    done->recipeIndex = RecipeNamed("make_bow").index;
    Ref<QuestInstance> open(quests->CreateQuest("archery"));
    Ref<QuestInstance> other(quests->CreateQuest("fletching"));
    OpenCard("bow");
    EXPECT_FALSE(done->active) << "a completed quest stays as it is";
    EXPECT_TRUE(open->active) << "the first of that name that is neither completed nor active";
    EXPECT_FALSE(other->active);
    EXPECT_EQ(quests->activeQuests.size(), 1u);
    // The open quest is active by now and the other archery quest is completed, so a second card
    // finds nothing left to activate.
    OpenCard("bow");
    EXPECT_EQ(quests->activeQuests.size(), 1u);
    // A card of a recipe no quest carries activates nothing.
    OpenCard("arrows");
    EXPECT_EQ(quests->activeQuests.size(), 1u);
    // The fixture's destructor does not clear the quests, so the test does it itself.
    QuestsManager::ClearInstance();
}

TEST_F(RecipeCardFixtureTest, WithoutItsLayoutTheCardDoesNothing) {
    Ref<RecipeDialog> card(new RecipeDialog("no_such_card"));
    card->selectedResource = Resource("bow");
    // Asking for the recipe to be taught makes the check below meaningful: Open must stop before
    // teaching or playing the sound when there is no layout.
    card->enableOnShow = true;
    card->Open();
    EXPECT_FALSE(card->IsShown());
    EXPECT_FALSE(RecipeNamed("make_bow").enabled);
    EXPECT_EQ(SoundsStarted("info_appear"), 0);
}

}  // namespace
