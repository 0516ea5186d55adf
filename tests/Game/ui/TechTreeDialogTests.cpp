// The technology chart over the shipped layout: where the boxes and arrows
// of the tiers go, the pages of recipe icons, the texts of locked and
// explored technologies, scrolling by the held buttons and the swyper, the
// clicks on recipe icons; and in the real game, dragging the chart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "IEngine.h"
#include "PlayingGameFixture.h"
#include "RecordingEngine.h"
#include "ShippedDialogFixture.h"
#include "WideTechChart.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/SharedNames.h"
#include "framework/core/TimerManager.h"
#include "framework/media/FloatRect.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "ui/Swyper.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace techtreetest {

// Each test plants technologies in the Reciper's tree, has the chart lay them out as boxes and
// arrows, then drives the dialog with pointer events and time steps and reads back what shows. The
// nodes must be in place before BuildLayout runs, because the boxes are made from them there. The
// layout, boxes, container and scroll fraction are statics of TechTreeDialog that outlive a
// dialog, so a test that lays out another tree first lets go of the dialog and releases the shared
// layout. Pointer events reach the dialog through the base fixture, and the dialog's answer comes
// back from its next Update. The last test drags the chart inside a running game instead.
const int GO_INVENTORY = static_cast<int>(HASH_GO_INVENTORY);

// A null object counts as hidden, so a false answer alone does not prove that the object exists.
bool Visible(const engLayoutObject* o) { return o && o->GetFlag(engLayoutObject::FLAG_VISIBLE); }

std::string TextOf(engLayoutObject* object) {
    auto* text = dynamic_cast<engLayoutText*>(object);
    EXPECT_NE(text, nullptr);
    return text && text->GetArgument(1) ? testsupport::Narrow(text->GetArgument(1)) : std::string("<none>");
}

// One technology to plant, with tier before index. The defaults let {0, 3, 1} stand for tier 0,
// index 3, one recipe, under research and leading nowhere.
struct NodePlan {
    int tier;
    int index;
    int recipes;
    int state = TECH_RESEARCHING;
    // Links are written the other way round from the plan itself, index first and tier second: {3,
    // 0} leads to the fourth node of tier 0.
    std::vector<TechLink> successors = {};
};

class TechChartTest : public dialogtest::ShippedDialogTest {
protected:
    TechChartTest() {
        // The pointer is not kept here because the rest of the code reaches the book through
        // Reciper::Instance().
        new Reciper();
        // Enough recipes for every case, each producing its own resource.
        level.resources.resize(40);
        level.recipes.resize(40);
        for (int i = 0; i < 40; ++i) {
            ResourceType& r = level.resources[static_cast<size_t>(i)];
            r.index = i;
            r.name = HashStringBase<32>(("thing" + std::to_string(i)).c_str());
            r.title = "Thing " + std::to_string(i);
            Recipe& recipe = level.recipes[static_cast<size_t>(i)];
            recipe.index = i;
            recipe.product = i;
            recipe.allowed = true;
        }
        // A plain pointer to a member of this fixture, so the destructor has to clear it before
        // the world goes.
        CurrentWorld = &level;
        // These statics may still hold what an earlier test in the same process left, so the
        // layout goes and the pitch and scroll start from zero.
        TechTreeDialog::ReleaseSharedLayout();
        TechTreeDialog::columnPitch = 0.0f;
        TechTreeDialog::scrollFraction = 0.0f;
    }
    // The dialog goes first, while the layout and world it was opened on still exist. Clearing the
    // timers keeps a fade started by one test from running on into the next.
    ~TechChartTest() override {
        dialog.Reset();
        TechTreeDialog::ReleaseSharedLayout();
        TimerManager::ClearInstance();
        CurrentWorld = nullptr;
    }

    // Nodes are laid out in the order given; indexes must run 0.. per tier.
    void AddNodes(const std::vector<NodePlan>& plans) {
        Reciper* book = Reciper::Instance();
        for (const NodePlan& plan : plans) {
            std::vector<TechNode>& tier = book->techTree[plan.tier];
            // A gap below the wanted index is filled with empty nodes: {3, 2, 1} in an empty tier
            // also makes 3.0 and 3.1, which have no recipes and so get no boxes.
            while (static_cast<int>(tier.size()) <= plan.index) {
                TechNode empty;
                empty.tier = plan.tier;
                empty.index = static_cast<int32_t>(tier.size());
                tier.push_back(empty);
            }
            TechNode& node = tier[static_cast<size_t>(plan.index)];
            node.title = "Tech " + std::to_string(plan.tier) + "." + std::to_string(plan.index);
            // With both states equal, opening the chart finds no news. A test that wants a fade
            // sets previousState apart afterwards.
            node.state = node.previousState = plan.state;
            node.successors = plan.successors;
            for (int k = 0; k < plan.recipes; ++k) {
                // Recipes are dealt out in one run over all nodes and calls: a first node with 2
                // takes 0 and 1, and the next starts at 2. A test may use 40 before nextRecipe
                // goes back to 0. The nodes keep pointers into level.recipes, so that vector must
                // not be resized after this.
                Recipe* recipe = &level.recipes[static_cast<size_t>(nextRecipe++)];
                recipe->techIndex = plan.index;
                recipe->techTier = plan.tier;
                node.recipes.push_back(recipe);
            }
        }
    }
    // Takes tier first, while GetTechNode takes the index first. The node must have been planted,
    // and the reference holds until AddNodes makes that tier grow.
    TechNode& Node(int tier, int index) { return *Reciper::Instance()->GetTechNode(index, tier); }

    // Node states, gates and progress that a test wants shown have to be set before this call. One
    // update of a quarter second has already run when it returns, so a test that needs the chart
    // exactly as Open leaves it opens the dialog by hand.
    TechTreeDialog& OpenChart() {
        TechTreeDialog::BuildLayout();
        dialog = new TechTreeDialog();
        dialog->Open();
        dialog->Update(0.25f);
        return *dialog;
    }
    // Counts boxes, not nodes: a technology without recipes is skipped, so k can differ from the
    // node's index. A number past the end throws.
    engLayoutObject* Box(size_t k) { return TechTreeDialog::boxes.at(k); }
    engLayoutObject* Find(const char* var) { return dialog->GetLayout()->FindObject(var); }
    // The arrow clones of the var inside the container.
    std::vector<engLayoutObject*> Arrows(const char* var) {
        std::vector<engLayoutObject*> out;
        engLayoutObject* c = TechTreeDialog::container;
        // Looks at the container's direct children, where the arrows lie beside the boxes.
        for (int i = 0; i < c->GetChildCount(); ++i)
            if (c->GetChild(i)->GetVar() == var) out.push_back(c->GetChild(i));
        return out;
    }
    // The recipes the shown icon slots of the box hold, left to right.
    std::vector<int> ShownRecipes(engLayoutObject* box) {
        std::vector<int> out;
        engLayoutObject* icons = box->FindByVar("icn");
        for (int j = 0; j < icons->GetChildCount(); ++j) {
            engLayoutObject* slot = icons->GetChild(j);
            int value = -1;
            // A slot's first property holds its recipe number. Hidden slots are passed over, since
            // the page shown may fill fewer slots than there are.
            if (Visible(slot) && slot->GetProperties().Get(0).ToInt(value)) out.push_back(value);
        }
        return out;
    }
    // Moves before pressing, so that the object under the pointer is known when the button goes
    // down. The button stays down; a test that goes on pointing has to send the release itself.
    void PressAt(const vec2<int>& p) {
        Pointer(IEngine::MOUSE_MOVE, p);
        Pointer(IEngine::MOUSE_LEFT_DOWN, p);
    }
    // The zero-length update fetches the dialog's answer to the click without moving any animation
    // or held scroll on. An answer of 0 means the chart stays open.
    int ClickAndUpdate(engLayoutObject* object) {
        Click(vec2<int>::FromRounded(object->GetWorldPosition()));
        return dialog->Update(0.0f);
    }

    World level;
    int nextRecipe = 0;
    Ref<TechTreeDialog> dialog;
};

TEST_F(TechChartTest, BoxesStandInColumnsEightyApartWithEvenColumnsLowerAndTiersThirtyFiveApart) {
    // Tier 2 gets no nodes at all and 3.0 and 3.1 are empty fillers, yet the box of 3.2 must stand
    // as if those places were taken.
    AddNodes({{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 0, 1}, {1, 1, 1}, {3, 2, 1}});
    OpenChart();
    ASSERT_EQ(TechTreeDialog::boxes.size(), 7u);
    const vec2<float> o = TechTreeDialog::contentOrigin;
    const float w = Box(0)->GetSize().x, h = Box(0)->GetSize().y;
    // Positions are box centres. Column i lies at i * (w + 80) + w / 2 and tier t at t * (h + 35)
    // + h / 2, with 20 more for an even index. Node 3.2 thus stands at 2 * (w + 80) + w / 2 across
    // and 3 * (h + 35) + h / 2 + 20 down.
    const struct {
        size_t box;
        int tier, index;
        float x, y;
    } cases[] = {
        {0, 0, 0, w / 2, h / 2 + 20},
        {1, 0, 1, w + 80 + w / 2, h / 2},
        {2, 0, 2, 2 * (w + 80) + w / 2, h / 2 + 20},
        {3, 0, 3, 3 * (w + 80) + w / 2, h / 2},
        {4, 1, 0, w / 2, h + 35 + h / 2 + 20},
        {5, 1, 1, w + 80 + w / 2, h + 35 + h / 2},
        {6, 3, 2, 2 * (w + 80) + w / 2, 3 * (h + 35) + h / 2 + 20},
    };
    for (const auto& c : cases) {
        const vec2<float> at = Box(c.box)->GetPosition();
        EXPECT_FLOAT_EQ(at.x, o.x + c.x) << "box " << c.box;
        EXPECT_FLOAT_EQ(at.y, o.y + c.y) << "box " << c.box;
        std::pair<int, int> value;
        // The box carries its node as a cell of index and tier, in that order.
        ASSERT_TRUE(Box(c.box)->GetProperties().Get(0).ToCell(value));
        EXPECT_EQ(value, std::make_pair(c.index, c.tier)) << "box " << c.box;
    }
    EXPECT_FLOAT_EQ(TechTreeDialog::columnPitch, w + 80);
    EXPECT_FLOAT_EQ(TechTreeDialog::contentSize.x, 4 * w + 3 * 80);
    // Four tiers count, the empty tier 2 among them, with three gaps between them and the 20 by
    // which even columns hang lower.
    EXPECT_FLOAT_EQ(TechTreeDialog::contentSize.y, 4 * h + 3 * 35 + 20);
    EXPECT_FALSE(Visible(Find("template")));
}

// Class, name, var, size and shown flag of every object, depth first.
void DescribeTree(const engLayoutObject* o, std::vector<std::string>& out) {
    // One line of text for each object lets two trees be compared as plain lists, and a failure
    // prints the lines that differ.
    out.push_back(o->GetClassName() + " " + o->GetName() + " " + o->GetVar() + " " + std::to_string(o->GetSize().x) +
                  "x" + std::to_string(o->GetSize().y) + (Visible(o) ? "" : " hidden"));
    for (int i = 0; i < o->GetChildCount(); ++i) DescribeTree(o->GetChild(i), out);
}

TEST_F(TechChartTest, EveryBoxIsTheTemplatesCopyDownToItsChildrensNames) {
    AddNodes({{0, 0, 1}, {0, 1, 1}, {1, 0, 1}});
    // No dialog is opened, so the boxes are compared as they were built, before a dialog puts any
    // state into them.
    TechTreeDialog::BuildLayout();
    engLayoutObject* item = TechTreeDialog::sharedLayout->FindObject("template")->FindByVar("item");
    // The clone belongs to no layout, so the test deletes it once it is described.
    engLayoutObject* copy = item->Clone();
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> expected;
    DescribeTree(copy, expected);
    delete copy;
    // Guards the comparison below: a template with next to nothing in it would match its copies
    // too easily.
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(TechTreeDialog::boxes.size(), 3u);
    for (engLayoutObject* box : TechTreeDialog::boxes) {
        std::vector<std::string> got;
        DescribeTree(box, got);
        EXPECT_EQ(got, expected);
    }
}

TEST_F(TechChartTest, ANodeWithoutRecipesGetsNoBoxAndLeavesItsColumnEmpty) {
    AddNodes({{0, 0, 1}, {0, 1, 0}, {0, 2, 1}});
    OpenChart();
    ASSERT_EQ(TechTreeDialog::boxes.size(), 2u);
    const float w = Box(0)->GetSize().x;
    // The second box belongs to node 0.2, so it stands two whole columns from the origin although
    // it is only the second one made.
    EXPECT_FLOAT_EQ(Box(1)->GetPosition().x, TechTreeDialog::contentOrigin.x + 2 * (w + 80) + w / 2);
}

TEST_F(TechChartTest, ArrowsSpanTheGapsToTheirLinkedNodesAndOtherDirectionsGetNone) {
    // Node 0.0 leads right to 0.3 and diagonally to index 1 of tier 1, 2.0 leads up to 0.0, and
    // 0.1 leads down to 3.1. The up and down links stay within one column, so the drop of even
    // columns does not change their length.
    AddNodes({{0, 0, 1, TECH_RESEARCHING, {{3, 0}, {1, 1}}},
              {0, 3, 1},
              {2, 0, 1, TECH_RESEARCHING, {{0, 0}}},
              {0, 1, 1, TECH_RESEARCHING, {{1, 3}}},
              {3, 1, 1}});
    OpenChart();
    const float w = Box(0)->GetSize().x, h = Box(0)->GetSize().y;
    const std::vector<engLayoutObject*> right = Arrows("right"), up = Arrows("up"), down = Arrows("down");
    ASSERT_EQ(right.size(), 1u) << "the diagonal link to (1, 1) draws nothing";
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(down.size(), 1u);
    // Three columns right: two whole columns and a gap.
    EXPECT_FLOAT_EQ(right[0]->GetSize().x, 2 * (w + 80) + 80);
    // An arrow's position is its centre, so it lies half its own length beyond the right edge of
    // the box it starts from.
    EXPECT_FLOAT_EQ(right[0]->GetPosition().x, Box(0)->GetPosition().x + w / 2 + right[0]->GetSize().x / 2);
    EXPECT_FLOAT_EQ(right[0]->GetPosition().y, Box(0)->GetPosition().y);
    EXPECT_TRUE(Visible(right[0]));
    // Tier 2 up to tier 0, tier 0 down to tier 3.
    EXPECT_FLOAT_EQ(up[0]->GetSize().y, (h + 35) + 35);
    // From the bottom of tier 0 to the top of tier 3 there are two whole tiers with their gaps,
    // and one more gap.
    EXPECT_FLOAT_EQ(down[0]->GetSize().y, 2 * (h + 35) + 35);
    engLayoutObject* upper = nullptr;
    engLayoutObject* lower = nullptr;
    // The plans were not given in tier and index order, so the two starting boxes are found by
    // their cells rather than by number.
    for (size_t k = 0; k < TechTreeDialog::boxes.size(); ++k) {
        std::pair<int, int> v;
        Box(k)->GetProperties().Get(0).ToCell(v);
        if (v == std::make_pair(0, 2)) upper = Box(k);
        if (v == std::make_pair(1, 0)) lower = Box(k);
    }
    ASSERT_TRUE(upper && lower);
    // The vertical axis grows downwards: the arrow up ends at the starting box's top edge, and the
    // arrow down begins at the bottom edge of its box.
    EXPECT_FLOAT_EQ(up[0]->GetPosition().y, upper->GetPosition().y - h / 2 - up[0]->GetSize().y / 2);
    EXPECT_FLOAT_EQ(down[0]->GetPosition().y, lower->GetPosition().y + h / 2 + down[0]->GetSize().y / 2);
    EXPECT_FLOAT_EQ(down[0]->GetPosition().x, lower->GetPosition().x);
}

TEST_F(TechChartTest, RecipeIconsPageThroughLongListsWithThePageButtonsInTheOuterSlots) {
    // Five icons fit when no button is needed. With more recipes each page button takes a slot, so
    // the first page shows 4 and a middle page 3. Ten recipes split into 4, 3 and the remaining 3;
    // six split into 4 and 2.
    const struct {
        int recipes;
        std::vector<std::vector<int>> pages;
        std::vector<std::pair<bool, bool>> buttons;  // previ, nexti per page
    } cases[] = {
        {5, {{0, 1, 2, 3, 4}}, {{false, false}}},
        {6, {{0, 1, 2, 3}, {4, 5}}, {{false, true}, {true, false}}},
        {10, {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{false, true}, {true, true}, {true, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipes);
        // Starts afresh for each case: the dialog lets go before its layout is released, and the
        // tree and the recipe counter are emptied so that the new node again begins with recipe 0.
        dialog.Reset();
        TechTreeDialog::ReleaseSharedLayout();
        for (std::vector<TechNode>& tier : Reciper::Instance()->techTree) tier.clear();
        nextRecipe = 0;
        AddNodes({{0, 0, c.recipes}});
        OpenChart();
        engLayoutObject* box = Box(0);
        for (size_t page = 0; page < c.pages.size(); ++page) {
            EXPECT_EQ(ShownRecipes(box), c.pages[page]) << "page " << page;
            EXPECT_EQ(Visible(box->FindByVar("previ")), c.buttons[page].first) << "page " << page;
            EXPECT_EQ(Visible(box->FindByVar("nexti")), c.buttons[page].second) << "page " << page;
            // The last page has no next button to click, so the loop ends standing on it.
            if (page + 1 < c.pages.size()) {
                EXPECT_EQ(ClickAndUpdate(box->FindByVar("nexti")), 0);
            }
        }
        // Back one page with "previ".
        if (c.pages.size() > 1) {
            ClickAndUpdate(box->FindByVar("previ"));
            EXPECT_EQ(ShownRecipes(box), c.pages[c.pages.size() - 2]);
            // The page is remembered in the technology, not in the dialog. With three pages, going
            // back from page 2 leaves 1.
            EXPECT_EQ(Node(0, 0).iconPage, static_cast<int>(c.pages.size()) - 2);
        }
    }
}

TEST_F(TechChartTest, SlotsWithMarksShowWhetherTheirRecipeWasEverCrafted) {
    // Six recipes make two pages, which the paging below needs in order to refill the slots.
    AddNodes({{0, 0, 6}});
    level.recipes[0].crafted = true;
    OpenChart();
    engLayoutObject* icons = Box(0)->FindByVar("icn");
    // Marks before the picture in the first two slots.
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) icons->GetChild(j)->InsertChild(0, new engLayoutObject(), false, false);
    // Paging away and back fills the page again.
    ClickAndUpdate(Box(0)->FindByVar("nexti"));
    ClickAndUpdate(Box(0)->FindByVar("previ"));
    // The first child shows for a crafted recipe and the second for one never crafted. Slot 0
    // holds recipe 0, marked as crafted above, and slot 1 holds recipe 1.
    const struct {
        int slot;
        bool crafted;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        engLayoutObject* slot = icons->GetChild(c.slot);
        EXPECT_EQ(Visible(slot->GetChild(0)), c.crafted) << "slot " << c.slot;
        EXPECT_EQ(Visible(slot->GetChild(1)), !c.crafted) << "slot " << c.slot;
    }
}

TEST_F(TechChartTest, LockedTechnologiesSayWhyInTheirTooltipAndTitleColour) {
    AddNodes({{0, 0, 1, TECH_LOCKED}, {0, 1, 1, TECH_LOCKED}, {0, 2, 1, TECH_RESEARCHED}});
    // A gate of 7 makes the tooltip name the clan level. With -1 no level is in the way, so the
    // tooltip points to the technologies before it.
    Node(0, 0).levelGate = 7;
    Node(0, 1).levelGate = -1;
    OpenChart();
    const struct {
        size_t box;
        std::string tooltip;
        TBaseColor<int> title;
    } cases[] = {
        {0, "Opens when the clan reaches level 7", TBaseColor<int>(190, 160, 100, 255)},
        {1, "Explore the technologies leading here first", TBaseColor<int>(190, 160, 100, 255)},
        {2, "", TBaseColor<int>(255, 255, 255, 255)},
    };
    for (const auto& c : cases) {
        // The lock object is there for a researched technology too; its tooltip is just empty.
        engLayoutObject* lock = Box(c.box)->FindByVar("bs")->FindByVar("lk");
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(testsupport::Narrow(dialog->hint->TextFor(lock)), c.tooltip) << "box " << c.box;
        const TBaseColor<int>& colour = *Box(c.box)->FindByVar("t")->GetColor();
        EXPECT_EQ(colour.r, c.title.r);
        EXPECT_EQ(colour.g, c.title.g);
        EXPECT_EQ(colour.b, c.title.b);
    }
    EXPECT_EQ(TextOf(Box(2)->FindByVar("t")), "Tech 0.2");
}

TEST_F(TechChartTest, ProgressShowsInTheBarAndAsATruncatedPercentage) {
    AddNodes({{0, 0, 1, TECH_RESEARCHING}, {0, 1, 1, TECH_LOCKED}, {0, 2, 1, TECH_RESEARCHED}});
    // 99.9 percent has to read "99%": rounding up would show 100% for a technology still under
    // research.
    Node(0, 0).progress = 0.999f;
    OpenChart();
    // A technology not in research has no percentage, not the layout's "%1".
    EXPECT_EQ(TextOf(Box(1)->FindByVar("p")), "");
    EXPECT_EQ(TextOf(Box(2)->FindByVar("p")), "");
    auto* bar = dynamic_cast<engLayoutBar*>(Box(0)->FindByVar("b"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.999f);
    EXPECT_EQ(TextOf(Box(0)->FindByVar("p")), "99%");
    // Only the picture of the state shown last.
    engLayoutObject* states = Box(0)->FindByVar("bs");
    // Child 1 is the picture for research under way. Comparing the three flags together also
    // proves that the other two pictures are hidden.
    EXPECT_EQ(std::vector<bool>({Visible(states->GetChild(0)), Visible(states->GetChild(1)), Visible(states->GetChild(2))}),
              std::vector<bool>({false, true, false}));
}

TEST_F(TechChartTest, ANewStateFadesInAfterTheOldPictureFadesAndTheChartScrollsToIt) {
    AddNodes({{0, 0, 1, TECH_RESEARCHED}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}, {0, 6, 1},
              {0, 7, 1}, {0, 8, 1, TECH_RESEARCHED}});
    // A shown state that differs from the real one is the news: this box is to fade from
    // researching to researched.
    Node(0, 8).previousState = TECH_RESEARCHING;
    // Opened without OpenChart, whose update would already have moved time on before the first
    // checks.
    TechTreeDialog::BuildLayout();
    dialog = new TechTreeDialog();
    dialog->Open();
    // The fraction is the box's column start over the whole content width: eight pitches out of
    // nine boxes and eight gaps.
    EXPECT_FLOAT_EQ(TechTreeDialog::scrollFraction, 8 * TechTreeDialog::columnPitch / TechTreeDialog::contentSize.x);
    EXPECT_EQ(Node(0, 8).previousState, TECH_RESEARCHED) << "the shown states follow the states";
    engLayoutObject* states = TechTreeDialog::boxes[8]->FindByVar("bs");
    // Right after opening, the old picture still stands and the new one waits for its timer.
    EXPECT_TRUE(Visible(states->GetChild(1)));
    EXPECT_FALSE(Visible(states->GetChild(2)));
    // The timer makes the new picture visible at alpha 0 after 0.7 s; it is
    // opaque and the old one gone by 1.75 s.
    for (int i = 0; i < 8; ++i) {
        // No game loop runs here, so the test moves the timers on itself, in step with the dialog.
        // Eight steps make 0.8 s, just past the 0.7 s at which the new picture appears.
        TimerManager::Instance()->Update(0.1f);
        dialog->Update(0.1f);
    }
    EXPECT_TRUE(Visible(states->GetChild(2)));
    // Twelve more steps reach 2.0 s, beyond the end of both fades.
    for (int i = 0; i < 12; ++i) {
        TimerManager::Instance()->Update(0.1f);
        dialog->Update(0.1f);
    }
    EXPECT_NEAR(states->GetChild(2)->GetAlpha(), 1.0f, 1e-4f);
    // The old picture is judged by its alpha, because it fades out rather than being switched off
    // by its flag.
    EXPECT_NEAR(states->GetChild(1)->GetAlpha(), 0.0f, 1e-4f);
}

// Twelve technologies in one tier make a chart wider than its view. They are planted in the
// constructor, after the base has made the book; each test opens the chart itself.
class TechChartWideTest : public TechChartTest {
protected:
    TechChartWideTest() {
        std::vector<NodePlan> plans;
        for (int n = 0; n < 12; ++n) plans.push_back({0, n, 1});
        AddNodes(plans);
    }
};

TEST_F(TechChartWideTest, HoldingNextHalfASecondFromTheStartScrollsHalfWay) {
    OpenChart();
    EXPECT_FALSE(Visible(Find("prev")));
    EXPECT_TRUE(Visible(Find("next")));
    // The button is left down, and the scroll goes on with each update until the release further
    // below.
    PressAt(vec2<int>::FromRounded(Find("next")->GetWorldPosition()));
    dialog->Update(0.25f);
    dialog->Update(0.25f);
    // A held button crosses the whole chart in one second, so two quarter seconds from the start
    // make 0.5.
    EXPECT_FLOAT_EQ(TechTreeDialog::scrollFraction, 0.5f);
    EXPECT_TRUE(Visible(Find("prev")));
    const float range = dialog->ScrollRange();
    // Scrolling moves the container left: at half the fraction it stands half the scroll range
    // left of where the content begins.
    EXPECT_NEAR(TechTreeDialog::container->GetPosition().x, TechTreeDialog::contentOrigin.x - 0.5f * range, 0.01f);
    // Held on, the chart stops at its end and "next" goes.
    for (int i = 0; i < 4; ++i) dialog->Update(0.25f);
    // Four more quarters would add up to 1.5, so the fraction must stop at 1.
    EXPECT_FLOAT_EQ(TechTreeDialog::scrollFraction, 1.0f);
    EXPECT_FALSE(Visible(Find("next")));
    Pointer(IEngine::MOUSE_LEFT_UP, vec2<int>::FromRounded(Find("next")->GetWorldPosition()));
    EXPECT_FALSE(dialog->scrollHeld);
    // The buttons follow ScrollTo at once, without an update in between.
    dialog->ScrollTo(0.0f);
    EXPECT_FALSE(Visible(Find("prev")));
}

TEST_F(TechChartWideTest, BoxesOutsideTheViewAreHiddenAndShowAgainWhenScrolledIn) {
    OpenChart();
    EXPECT_TRUE(Visible(Box(0)));
    EXPECT_FALSE(Visible(Box(11)));
    // Which boxes show is decided again within ScrollTo; no update is needed before the checks.
    dialog->ScrollTo(1.0f);
    EXPECT_FALSE(Visible(Box(0)));
    EXPECT_TRUE(Visible(Box(11)));
}

TEST_F(TechChartWideTest, TheSliderMovesTheChartAndASwipeMovesTheSliderWithoutAnEcho) {
    OpenChart();
    auto* slider = dynamic_cast<engLayoutSlider*>(Find("pos"));
    ASSERT_NE(slider, nullptr);
    // Posts the slider's event as a player's move would; the dialog takes it up in the update that
    // follows.
    slider->SetValueNotify(0.25f);
    dialog->Update(0.0f);
    EXPECT_FLOAT_EQ(TechTreeDialog::scrollFraction, 0.25f);
    // A swipe: the slider follows, posting nothing.
    dialog->swyper->position.x = 0.75f * dialog->ScrollRange();
    // The swyper's position is in pixels of the scroll range, and this flag tells the dialog to
    // take it over.
    dialog->swyper->changed = true;
    dialog->Update(0.0f);
    EXPECT_NEAR(TechTreeDialog::scrollFraction, 0.75f, 1e-5f);
    EXPECT_NEAR(slider->GetValue(), 0.75f, 1e-5f);
    // Had moving the slider posted an event, the next update would treat the swipe as a slider
    // move as well.
    EXPECT_EQ(dialog->GetLayout()->GetEventCount(), 0);
}

TEST_F(TechChartTest, TheScrollFractionIsZeroWhenTheChartDoesNotReachPastItsView) {
    const struct {
        const char* name;
        int nodes;
    } cases[] = {{"empty", 0}, {"one box", 1}, {"two boxes", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.Reset();
        TechTreeDialog::ReleaseSharedLayout();
        for (std::vector<TechNode>& tier : Reciper::Instance()->techTree) tier.clear();
        nextRecipe = 0;
        for (int n = 0; n < c.nodes; ++n) AddNodes({{0, n, 1}});
        // The last chart was left scrolled, and the last box has news.
        TechTreeDialog::scrollFraction = 0.6f;
        // News on the last box asks the opening chart to scroll there, which for the second of two
        // boxes would give a fraction above zero if nothing held it back.
        if (c.nodes > 0) Node(0, c.nodes - 1).previousState = TECH_LOCKED;
        OpenChart();
        EXPECT_EQ(TechTreeDialog::scrollFraction, 0.0f);
        // Makes the dialog take over the swyper's position while there is nothing to scroll.
        // Dividing by a range of zero could give a NaN, which would then reach the container's
        // position.
        dialog->swyper->changed = true;
        dialog->Update(0.0f);
        EXPECT_EQ(TechTreeDialog::scrollFraction, 0.0f);
        EXPECT_FALSE(std::isnan(TechTreeDialog::container->GetPosition().x));
        EXPECT_FALSE(Visible(Find("prev")));
    }
}

TEST_F(TechChartTest, AClickOnARecipeIconAnswersGoInventoryOnlyForOpenTechnologies) {
    const struct {
        int state;
        int answer;
    } cases[] = {{TECH_LOCKED, 0}, {TECH_RESEARCHING, GO_INVENTORY}, {TECH_RESEARCHED, GO_INVENTORY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        dialog.Reset();
        TechTreeDialog::ReleaseSharedLayout();
        for (std::vector<TechNode>& tier : Reciper::Instance()->techTree) tier.clear();
        nextRecipe = 0;
        AddNodes({{0, 0, 3, c.state}});
        OpenChart();
        // The second of three slots holds recipe 1, the number expected in selectedRecipe below.
        engLayoutObject* slot = Box(0)->FindByVar("icn")->GetChild(1);
        EXPECT_EQ(ClickAndUpdate(slot), c.answer);
        // A locked technology leaves the selection at -1, which stands for no recipe.
        EXPECT_EQ(dialog->selectedRecipe, c.answer ? 1 : -1);
    }
}

TEST_F(TechChartTest, AnIconWithoutAValidRecipeDoesNothing) {
    AddNodes({{0, 0, 3}});
    OpenChart();
    engLayoutObject* slot = Box(0)->FindByVar("icn")->GetChild(0);
    // The world has 40 recipes, so 999 names none. The technology is open for clicks, so the
    // number alone has to stop this one.
    slot->GetProperties().Set(0, TaggedValue(999));
    EXPECT_EQ(ClickAndUpdate(slot), 0);
    EXPECT_EQ(dialog->selectedRecipe, -1);
}

TEST_F(TechChartTest, PointingAtARecipeOfATechnologyUnderResearchPreviewsTheNextCraftsGain) {
    AddNodes({{0, 0, 2}});
    Node(0, 0).progress = 0.25f;
    // With three already counted, the next craft is the fourth, hence the 4 in ResearchStep below;
    // the 2 matches the node's two recipes.
    level.recipes[1].rodadCount = 3;
    OpenChart();
    engLayoutObject* slot = Box(0)->FindByVar("icn")->GetChild(1);
    Pointer(IEngine::MOUSE_MOVE, vec2<int>::FromRounded(slot->GetWorldPosition()));
    auto* bar = dynamic_cast<engLayoutBar*>(Box(0)->FindByVar("b"));
    ASSERT_NE(bar, nullptr);
    // The preview is the progress so far plus the step, capped at a full bar. It appears with the
    // pointer's move, before any update.
    EXPECT_FLOAT_EQ(bar->GetValue2(), std::min(1.0f, 0.25f + ResearchStep(2, 4)));
    // Off the icons, on the box: no preview.
    Pointer(IEngine::MOUSE_MOVE, vec2<int>::FromRounded(Box(0)->FindByVar("t")->GetWorldPosition()));
    EXPECT_FLOAT_EQ(bar->GetValue2(), 0.0f);
}

TEST_F(TechChartTest, CtrlOverABoxCompletesItsTechnologyOnlyInDeveloperMode) {
    struct Case {
        bool developer;
        int control;
        bool completes;
    };
    // Of the four combinations, just the one with both developer mode and the key may complete the
    // technology.
    for (const Case& c : {Case{false, 0, false}, Case{false, 1, false}, Case{true, 0, false}, Case{true, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "developer " << c.developer << ", control " << c.control);
        Reciper::ClearInstance();
        new Reciper();
        nextRecipe = 0;
        TechTreeDialog::ReleaseSharedLayout();
        AddNodes({{0, 0, 1, TECH_RESEARCHING, {TechLink{1, 0}}}, {0, 1, 1, TECH_LOCKED}});
        // AddNodes fills in successors alone, so the way back from 0.1 to 0.0 is set by hand.
        Node(0, 1).predecessors = {TechLink{0, 0}};
        Node(0, 0).progress = 0.4f;
        OpenChart();
        DeveloperMode = c.developer;
        engInput::Instance()->control = c.control;
        Pointer(IEngine::MOUSE_MOVE, vec2<int>::FromRounded(Box(0)->FindByVar("t")->GetWorldPosition()));
        // Both settings are global, so they go back before the checks and do not leak into the
        // next round or test.
        DeveloperMode = false;
        engInput::Instance()->control = 0;
        EXPECT_EQ(Node(0, 0).state, c.completes ? TECH_RESEARCHED : TECH_RESEARCHING);
        EXPECT_FLOAT_EQ(Node(0, 0).progress, c.completes ? 1.0f : 0.4f);
        EXPECT_EQ(Node(0, 1).state, c.completes ? TECH_RESEARCHING : TECH_LOCKED) << "its successor opens with it";
        // The next round replaces the book and releases the layout, so this chart has to be gone
        // by then.
        dialog.Reset();
    }
}

TEST_F(TechChartTest, APressOutsideTheChartClosesItAtTheNextUpdate) {
    AddNodes({{0, 0, 1}});
    OpenChart();
    const FloatRect& area = Find("hittest")->GetOBB().GetBounds();
    // Three pixels in from the bottom right corner. Adding 6 each way below lands three pixels
    // outside it, so the two presses straddle the edge closely.
    const vec2<int> inside(static_cast<int>(area.x + area.width) - 3, static_cast<int>(area.y + area.height) - 3);
    // Inside nothing happens; just outside the chart asks to close.
    PressAt(inside);
    EXPECT_EQ(dialog->Update(0.0f), 0);
    // The first press has to end before the second can count as a new one.
    Pointer(IEngine::MOUSE_LEFT_UP, inside);
    PressAt(inside + vec2<int>(6, 6));
    EXPECT_EQ(dialog->Update(0.0f), static_cast<int>(HASH_CANCEL));
}

TEST_F(TechChartTest, AChartOutlivingItsReleasedLayoutLetsGoWithoutTouchingIt) {
    // A language change releases the shared layout while the game still
    // holds its last chart; that chart's end must not reach into the layout.
    AddNodes({{0, 0, 1}});
    OpenChart();
    // The layout goes before the dialog here, the reverse of the order in the fixture's
    // destructor.
    TechTreeDialog::ReleaseSharedLayout();
    EXPECT_EQ(TechTreeDialog::sharedLayout, nullptr);
    dialog.Reset();
    TechTreeDialog::BuildLayout();
    EXPECT_NE(TechTreeDialog::sharedLayout, nullptr) << "a later chart builds it again";
}

TEST_F(TechChartTest, TheContainerDrawsClippedToTheCutInWholePixels) {
    AddNodes({{0, 0, 1}});
    OpenChart();
    engLayoutObject* cut = Find("cut");
    // Half pixels on every side, to be rounded.
    cut->SetPosition(cut->GetPosition().x + 0.3f, cut->GetPosition().y + 0.6f);
    // Brings the world position in line with the moved cut before it is used for clipping and for
    // the expected numbers.
    dialog->GetLayout()->Update(0.0f);
    engLayout::Listener* listener = dialog->GetLayout()->GetListener();
    ASSERT_NE(listener, nullptr);
    testsupport::RecordingEngine recording;
    // Drawing calls now go to the recorder. It is a local object, so the former engine has to be
    // back in place before the test returns.
    IEngine* previous = SetEngineInterface(&recording);
    // The listener is called with true before the container draws, to set the clip, and with false
    // afterwards, to lift it.
    EXPECT_TRUE(listener->DrawObject(TechTreeDialog::container, true));
    EXPECT_TRUE(listener->DrawObject(TechTreeDialog::container, false));
    engLayoutObject* hidden = Find("template");
    EXPECT_FALSE(listener->DrawObject(hidden, true)) << "others draw as they are shown";
    SetEngineInterface(previous);
    const vec2<float> c = cut->GetWorldPosition();
    const vec2<float> size = cut->GetSize();
    const std::vector<testsupport::EngineCall> calls = recording.CallsNamed("SetClipRect");
    ASSERT_EQ(calls.size(), 2u);
    // The corner is the centre less half the size, rounded after the subtraction: a centre of
    // 100.3 with a width of 50 gives 75.3, and so 75.
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{std::round(c.x - size.x / 2), std::round(c.y - size.y / 2),
                                                     std::round(size.x), std::round(size.y)}));
    // Four zeros lift the clip, so that what draws after the container is not cut off.
    EXPECT_EQ(calls[1].numbers, (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(TechChartTest, PhonesTakeTheirOwnLayoutAndZoomOutWithinLimits) {
    AddNodes({{0, 0, 1}, {0, 1, 1}});
    // Has to be set before OpenChart, since building the layout picks the one for the device.
    GameSettings::Instance()->deviceClass = 3;
    OpenChart();
    EXPECT_EQ(dialog->GetLayout()->GetVar(), "tech_tree_iphone");
    ASSERT_NE(dialog->GetSwyper(), nullptr);
    // The phone chart starts at its smallest zoom, so from here a player can only zoom in, up to
    // 2.
    EXPECT_FLOAT_EQ(dialog->GetSwyper()->zoom, 0.7f);
    EXPECT_FLOAT_EQ(dialog->GetSwyper()->minZoom, 0.7f);
    EXPECT_FLOAT_EQ(dialog->GetSwyper()->maxZoom, 2.0f);
    EXPECT_FLOAT_EQ(dialog->GetSwyper()->contentSize.x, TechTreeDialog::contentSize.x + 50.0f);
    // The container follows the zoom at the next update.
    dialog->Update(0.0f);
    EXPECT_FLOAT_EQ(TechTreeDialog::container->GetScale().x, 0.7f);
}

// ---- In play ------------------------------------------------------------------------

class TechChartInPlay : public gametest::PlayingGameTest {};

TEST_F(TechChartInPlay, DraggingTheOpenedChartScrollsItThroughTheSwyper) {
    Load();
    Play();
    ASSERT_TRUE(testsupport::OpenWideTechChart(*game));
    ASSERT_EQ(game->mode, GameMode::TechTree);
    const Ref<TechTreeDialog> d = game->techTreeDialog;
    ASSERT_TRUE(d);
    Step(20);
    const float before = TechTreeDialog::container->GetPosition().x;
    engLayoutObject* view = d->GetLayout()->FindObject("hit");
    vec2<int> p = vec2<int>::FromRounded(view->GetWorldPosition());
    // Takes p by reference, so each call sends its present value. The input's stored pointer is
    // set along with the event so that the two agree.
    auto pointer = [&](int kind) {
        engInput::Instance()->pointer = p;
        game->OnPointer(kind, p.x, p.y);
    };
    pointer(IEngine::MOUSE_MOVE);
    pointer(IEngine::MOUSE_LEFT_DOWN);
    // Ten drags of 20 pixels to the left make 200, and the container has to follow pixel for
    // pixel. Each drag gets a frame of its own in which the swyper's movement can reach the chart.
    for (int i = 0; i < 10; ++i) {
        p.x -= 20;
        pointer(IEngine::MOUSE_DRAG);
        Step(1);
    }
    EXPECT_NEAR(TechTreeDialog::container->GetPosition().x, before - 200.0f, 0.5f);
    EXPECT_NEAR(TechTreeDialog::scrollFraction, 200.0f / d->ScrollRange(), 1e-4f);
    pointer(IEngine::MOUSE_LEFT_UP);
    Step(1);
    EXPECT_EQ(game->mode, GameMode::TechTree) << "a drag is no click";
}

}  // namespace techtreetest
