// The marks list and the crafting icons in a Game in play: pages of six
// signs, the texts shown as typed and cut, the use counters and the order
// they give, the icons over the dwarves that craft on screen, and the
// cancel of their orders.
#include <gtest/gtest.h>

#include <string>

#include "PanelFixture.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "dwarves/CharTask.h"
#include "framework/core/StringHelpers.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "objects/SignEntity.h"

namespace {

// Fixture for the marks tests. PlaceSigns puts signs into the world and has the panel collect
// them, while Row and RowText read back what the list shows. The tests set marksOpen, marksPage or
// a sign's fields directly and then call ShowMarkList or release a button, because changing a
// field does not redraw the rows by itself.
class MarksTest : public paneltest::PanelInPlayTest {
protected:
    // Signs of a type of the test (no shipped item is a sign yet), in world
    // order "sign 0", "sign 1" ...
    void PlaceSigns(int count) {
        // The sign type is made once per test, so later calls add signs of the same type.
        if (!signType) {
            signType = new Item();
            signType->bits.Set(PROPERTY_SIGN);
        }
        // The running number placed goes on across calls, so a second call continues the names and
        // the cells: after six signs the next one is "sign 6", one cell further right. No two
        // signs share a cell, which lets a test tell from the view centre which sign was jumped
        // to.
        for (int i = 0; i < count; ++i) {
            auto* sign = new SignEntity(signType.Get());
            sign->SetCell(game->world->trackedCell.x + placed, game->world->trackedCell.y - 2);
            sign->SetText(L"sign " + std::to_wstring(placed++));
            game->world->objects.push_back(Ref<ItemEntity>(sign));
        }
        // Signs reach the list only through this collect. It also runs when count is 0, so the
        // call is harmless for a case that needs no new signs.
        panel->CollectMarks();
    }
    Ref<Item> signType;
    int placed = 0;
    // Rows are named "1" to "6", so k starts at 1 while panel->marks starts at 0.
    engLayoutObject* Row(int k) const { return Find("mark_buttons")->FindByVar(std::to_string(k).c_str()); }
    std::wstring RowText(int k) const { return Shown(Row(k)->FindByVar("t")); }
};

// Starts from an empty list, which still counts as one page but shows no number and no rows, then
// grows it across the page limit and finally works the buttons.
TEST_F(MarksTest, PagesOfSixShowRowsButtonsAndTheCount) {
    StartWithDwarves(0);
    panel->CollectMarks();
    panel->marksOpen = true;
    panel->ShowMarkList();
    EXPECT_EQ(panel->marksPageCount, 1);
    EXPECT_EQ(Shown("marks_count"), L"");
    for (int k = 1; k <= 6; ++k) EXPECT_FALSE(Row(k)->GetFlag(engLayoutObject::FLAG_VISIBLE)) << k;
    EXPECT_FALSE(Visible("butts"));

    const struct {
        int signs;
        int pages;
        int page;
        int shownRows;
        bool previous;
        bool next;
    } cases[] = {
        {6, 1, 0, 6, false, false},
        {7, 2, 0, 6, false, true},
        {7, 2, 1, 1, true, false},
        {12, 2, 1, 6, true, false},
    };
    // PlaceSigns can only add, so the cases must stay in rising order of signs. From 6 to 7 it
    // adds one, and for the second case with 7 it adds none.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signs) + " page " + std::to_string(c.page));
        PlaceSigns(c.signs - placed);
        EXPECT_EQ(panel->marksPageCount, c.pages);
        // The page is set after the signs are placed and before the redraw, so the rows are drawn
        // for the page of this case.
        panel->marksPage = c.page;
        panel->ShowMarkList();
        EXPECT_EQ(Shown("marks_count"), std::to_wstring(c.signs));
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(k);
            const bool used = k <= c.shownRows;
            // Two pages keep every row in its place, the unused ones clear.
            EXPECT_EQ(Row(k)->GetFlag(engLayoutObject::FLAG_VISIBLE), used || c.pages >= 2);
            // Alpha is checked only on rows that stay visible. With 7 signs on page 1, row 1 is
            // opaque and rows 2 to 6 are visible with alpha 0.
            if (used || c.pages >= 2) {
                EXPECT_EQ(Row(k)->GetAlpha(), used ? 1.0f : 0.0f);
            }
        }
        // The first row of a page is mark page * 6, so page 1 begins with "sign 6".
        EXPECT_EQ(RowText(1), L"sign " + std::to_wstring(c.page * 6));
        EXPECT_EQ(Visible("prevm"), c.previous);
        EXPECT_EQ(Visible("nextm"), c.next);
        EXPECT_EQ(Visible("butts"), c.previous || c.next);
    }
    // The buttons turn the pages; only the one that leads somewhere shows.
    panel->marksPage = 0;
    panel->ShowMarkList();
    Release("nextm");
    EXPECT_EQ(panel->marksPage, 1);
    EXPECT_EQ(RowText(1), L"sign 6");
    EXPECT_FALSE(Visible("nextm"));
    Release("prevm");
    EXPECT_EQ(panel->marksPage, 0);
    EXPECT_FALSE(Visible("prevm"));

    // Closed, the list hides and placing ends; "marks" opens it on page 0.
    panel->placing = true;
    // The list has been open since the start of the test, so this first release closes it and the
    // next one opens it.
    Release("marks");
    EXPECT_FALSE(Visible("marks_list"));
    EXPECT_FALSE(panel->placing);
    // Set to 1 while the list is closed, or the return to page 0 on opening could not be seen.
    panel->marksPage = 1;
    Release("marks");
    EXPECT_TRUE(Visible("marks_list"));
    EXPECT_EQ(panel->marksPage, 0);
}

// The limit is fourteen letters before the two dots: 14 letters stay whole and 15 become 14 plus
// "..". The text with the tag and the percent signs is exactly 14 long and must come out
// unchanged. In the last case each emoji counts as one letter, also where wchar_t needs two units
// for it, so the cut falls after "cd".
TEST_F(MarksTest, SignTextsAreShownAsTypedAndCutAfterFourteenLetters) {
    StartWithDwarves(0);
    const struct {
        std::wstring text;
        std::wstring shown;
    } cases[] = {
        {L"Abcdefghijklmn", L"Abcdefghijklmn"},
        {L"Abcdefghijklmno", L"Abcdefghijklmn.."},
        {L"<red>gold %1%2", L"<red>gold %1%2"},
        {L"\u00c4\u00d6\u00dc\u20ac\U0001F600\u00c4\u00d6\u00dc\u20ac\U0001F600ab"
         L"cdx",
         L"\u00c4\u00d6\u00dc\u20ac\U0001F600\u00c4\u00d6\u00dc\u20ac\U0001F600ab"
         L"cd.."},
    };
    PlaceSigns(1);
    panel->marksOpen = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.text));
        // A peer's sign reaches the world as the peer typed it.
        panel->marks[0]->text = c.text;
        panel->ShowMarkList();
        EXPECT_EQ(RowText(1), c.shown);
        auto* text = dynamic_cast<engLayoutText*>(Row(1)->FindByVar("t"));
        EXPECT_EQ(text->GetRuns().size(), 1u) << "no style opened";
    }
}

// Sign a starts unused behind two signs with five uses each and is then jumped to 21 times, which
// takes it to the top and passes the 20th use, where the count of b falls from 5 to 0.
TEST_F(MarksTest, JumpsCountUsesSortTheListAndForgetRarelyUsedSigns) {
    StartWithDwarves(0);
    PlaceSigns(3);
    SignEntity* a = panel->marks[0];
    SignEntity* b = panel->marks[1];
    SignEntity* c = panel->marks[2];
    b->useCount = 5;
    c->useCount = 5;
    panel->SortMarks();
    // Equal counts keep their world order.
    EXPECT_EQ(panel->marks[0], b);
    EXPECT_EQ(panel->marks[1], c);
    EXPECT_EQ(panel->marks[2], a);

    for (int use = 1; use <= 21; ++use) {
        SCOPED_TRACE(use);
        panel->marksOpen = true;
        // The place of a is looked up anew for each use because its rising count moves it up the
        // list. The + 1 turns the index into a row number, which works because three signs fit on
        // the first page.
        const int row =
            static_cast<int>(std::find(panel->marks.begin(), panel->marks.end(), a) - panel->marks.begin()) + 1;
        Release(Row(row));
        EXPECT_FALSE(panel->marksOpen) << "the list closes";
        EXPECT_EQ(a->useCount, use);
        EXPECT_EQ(b->useCount, use < 20 ? 5 : 0) << "forgotten after the 20th use of another";
        EXPECT_EQ(game->world->ViewCenterCell(), a->GetCell());
    }
    EXPECT_EQ(panel->marks[0], a);
    // A row without a mark does nothing.
    panel->marksOpen = true;
    // Only three marks exist, so 5 lies past the end. The list stays open and no use is counted.
    panel->JumpToMark(5);
    EXPECT_TRUE(panel->marksOpen);
    EXPECT_EQ(a->useCount, 21);

    // A removed sign leaves the list when it is collected again.
    b->removed = 1;
    panel->CollectMarks();
    EXPECT_EQ(panel->marks.size(), 2u);
}

class CraftIconsTest : public paneltest::PanelInPlayTest {
protected:
    // The dwarf works at an order of the kind, half done.
    CharTask* Craft(Worker* d, int kind) {
        // The order goes on the board and also becomes the worker's current order. Those
        // references keep it alive after the local one ends, so the returned pointer is valid
        // while either holds it.
        Ref<CharTask> order(new CharTask(d->cell.x, d->cell.y, kind));
        order->param1 = 0;
        AIManager::Instance()->AddTask(order);
        d->currentOrder = order;
        d->job = AIAction::Rodad;
        d->workTotal = 4.0f;
        d->workTimer = 1.0f;
        return order.Get();
    }
    void OnScreen() {
        // ASSERT_TRUE needs a function that returns void, and a failure here leaves only this
        // helper, not the test that called it.
        panel->CenterView(dwarves[0]->cell);
        ASSERT_TRUE(dwarves[0]->IsOnScreen());
    }
};

TEST_F(CraftIconsTest, AnIconFollowsEachCraftingDwarfOnScreenFadedByZoom) {
    StartWithDwarves(2);
    Scale& scale = *Scale::Instance();
    OnScreen();
    Craft(dwarves[0], CharTaskKind::Craft);
    Craft(dwarves[1], CharTaskKind::Shear);
    const struct {
        float zoom;
        float alpha;
    } zooms[] = {{1.0f, 1.0f}, {0.65f, 0.5f}, {0.6f, 0.0f}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.zoom);
        // Writes the factor of the zoom step in use, so the panel sees the new zoom without a
        // change of step. The value 0.65 gives half alpha and 0.6 none, so the icon fades
        // gradually, yet it stays in the list even when fully clear.
        scale.factors[scale.index] = z.zoom;
        panel->UpdateCraftIcons();
        ASSERT_EQ(panel->craftIcons.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            engLayoutObject* icon = panel->craftIcons[i];
            EXPECT_NEAR(icon->GetAlpha(), z.alpha, 1e-4f);
            const vec2<float> at = game->world->WorldToScreen(dwarves[i]->position);
            EXPECT_EQ(icon->GetPosition(), at);
            EXPECT_EQ(panel->craftOrders[i].Get(), dwarves[i]->currentOrder.Get());
        }
    }
    // Full zoom again for the checks below, since the scale is a shared instance.
    scale.factors[scale.index] = 1.0f;

    // Scrolled off screen the dwarf loses its icon; nobody crafting hides the
    // group.
    dwarves[1]->job = AIAction::None;
    panel->UpdateCraftIcons();
    EXPECT_EQ(panel->craftIcons.size(), 1u);
    World& w = *game->world;
    // Centres on the map edge farther from the dwarf, the last column if it stands in the left
    // half and column 0 otherwise, so at least about half the map width lies between them.
    panel->CenterView(vec2<int>(dwarves[0]->cell.x < w.width / 2 ? w.width - 1 : 0, dwarves[0]->cell.y));
    ASSERT_FALSE(dwarves[0]->IsOnScreen());
    panel->UpdateCraftIcons();
    EXPECT_TRUE(panel->craftIcons.empty());
    EXPECT_FALSE(Visible("build_group"));
}

// A picture is shrunk until its longer side is 50 pixels and is never enlarged: 40 x 80 gets 50 /
// 80 = 0.625 on both axes, while 40 x 40 keeps scale 1.
TEST_F(CraftIconsTest, TheIconShowsTheProductFittedToFiftyPixels) {
    StartWithDwarves(1);
    OnScreen();
    World& w = *game->world;
    AIManager& board = *AIManager::Instance();
    // Two products with pictures of known sizes: 40 x 40 and 40 x 80.
    const int square = 0;
    const int tall = 1;
    // The test uses the same numbers as resource ids and as indexes into w.resources, so both must
    // agree.
    ASSERT_EQ(GetResourceById(square), &w.resources[0]);
    w.resources[square].file = "gfx/items/chest";
    w.resources[tall].file = "gfx/items/totem";
    // The order and its queue entry name different products in each case, so the picture tells
    // which of the two was read.
    const struct {
        const char* what;
        int kind;
        int ordered;
        int queued;
        int shown;
        float scale;
    } cases[] = {{"a craft shows its queue entry's product", CharTaskKind::Craft, square, tall, tall, 50.0f / 80.0f},
                 {"shearing shows the order's own", CharTaskKind::Shear, tall, square, tall, 50.0f / 80.0f},
                 {"freeing shows the order's own", CharTaskKind::Free, square, tall, square, 1.0f},
                 {"another kind asks the queue", CharTaskKind::Collect, tall, square, square, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Board, queue and icon are emptied before each case, so a leftover icon cannot pass for
        // the new one.
        board.orders.clear();
        board.rodadRequests.clear();
        dwarves[0]->job = AIAction::None;
        panel->UpdateCraftIcons();
        ASSERT_TRUE(panel->craftIcons.empty());
        CharTask* order = Craft(dwarves[0], c.kind);
        // Set after Craft, which writes 0 into param1. The number 77 ties the order to the queue
        // entry pushed below.
        order->param1 = c.ordered;
        order->requestId = 77;
        board.rodadRequests.push_back(RodadRequest{0, c.queued, 1.0f, 77});
        panel->UpdateCraftIcons();
        ASSERT_EQ(panel->craftIcons.size(), 1u);
        auto* picture = dynamic_cast<engLayoutImageHolder*>(panel->craftIcons[0]->FindByVar("ico"));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetImageName(0), w.resources[static_cast<size_t>(c.shown)].file);
        EXPECT_NEAR(picture->GetScale().x, c.scale, 1e-4f);
        EXPECT_NEAR(picture->GetScale().y, c.scale, 1e-4f);
    }
    dwarves[0]->job = AIAction::None;
}

TEST_F(CraftIconsTest, CancelTakesTheOrderOffTheBoardOnlyWhileItIsListed) {
    StartWithDwarves(1);
    OnScreen();
    AIManager& board = *AIManager::Instance();
    const struct {
        const char* what;
        int kind;
        bool listed;
    } cases[] = {{"a crafting order", CharTaskKind::Craft, true},
                 {"another kind", CharTaskKind::Shear, true},
                 {"an order no longer listed", CharTaskKind::Craft, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board.orders.clear();
        board.rodadRequests.clear();
        panel->UpdateCraftIcons();
        CharTask* order = Craft(dwarves[0], c.kind);
        // Keeps the order alive for the whole case, even once the board has let go of it.
        Ref<CharTask> hold(order);
        // Only the craft case has a queue entry. It carries the order's own requestId, by which
        // the cancel can find it.
        if (c.kind == CharTaskKind::Craft) board.rodadRequests.push_back(RodadRequest{0, 0, 1.0f, order->requestId});
        panel->UpdateCraftIcons();
        ASSERT_EQ(panel->craftIcons.size(), 1u);
        // Taken off the board after the icon was made, so its button still belongs to an order
        // that is no longer listed.
        if (!c.listed) board.orders.clear();
        const int refreshes = panel->refreshes;
        Release(panel->craftIcons[0]->FindByVar("build_cancel"));
        EXPECT_TRUE(board.orders.empty());
        // In the unlisted case the board is empty before the release, so the unchanged refresh
        // count is what shows that the cancel did nothing.
        EXPECT_EQ(panel->refreshes, refreshes + (c.listed ? 1 : 0));
        if (c.kind == CharTaskKind::Craft && c.listed) {
            EXPECT_TRUE(board.rodadRequests.empty()) << "the request went too";
        }
        dwarves[0]->job = AIAction::None;
    }
}

}  // namespace

namespace {

// The same commands over the shipped layout.
class ShippedPanelMarksTest : public MarksTest {};

// Goes through selection, marks and crafting in one run, since all of them must find their named
// parts in the same layout. The name is cut like a sign text: "<red>Dain %2 o" is 14 letters, then
// the two dots.
TEST_F(ShippedPanelMarksTest, TheShippedLayoutShowsTheDwarfTheMarksAndACraftingIcon) {
    StartWithDwarves(2, true);
    Worker* d = dwarves[0];
    d->personalName = "<red>Dain %2 of the hill";
    Select(d);
    EXPECT_TRUE(Visible("char_info"));
    EXPECT_FALSE(Visible("panel"));
    EXPECT_EQ(Shown("char_name"), L"<red>Dain %2 o..");
    panel->RefreshWorkName();
    EXPECT_EQ(Shown("char_work"), LocalizeWide("DoNothing"));

    PlaceSigns(7);
    panel->marksOpen = true;
    panel->marksPage = 1;
    panel->ShowMarkList();
    EXPECT_TRUE(Visible("marks_list"));
    EXPECT_EQ(RowText(1), L"sign 6");
    for (int k = 2; k <= 6; ++k) EXPECT_EQ(Row(k)->GetAlpha(), 0.0f) << k;
    EXPECT_TRUE(Visible("prevm"));
    EXPECT_FALSE(Visible("nextm"));
    // Row 1 of page 1 is the seventh mark. Its first use puts it ahead of the unused ones, so the
    // sign just jumped to is looked for at marks[0].
    Release(Row(1));
    EXPECT_EQ(game->world->ViewCenterCell(), panel->marks[0]->GetCell());

    // The jump moved the view to the sign, and a dwarf off screen gets no icon.
    panel->CenterView(d->cell);
    // Only this dwarf gets the job, so one icon is expected. The test assigns no order here,
    // unlike Craft.
    d->job = AIAction::Rodad;
    d->workTotal = 2.0f;
    d->workTimer = 0.5f;
    panel->UpdateCraftIcons();
    ASSERT_EQ(panel->craftIcons.size(), 1u);
    engLayoutObject* icon = panel->craftIcons[0];
    ASSERT_NE(icon->FindByVar("bar"), nullptr);
    ASSERT_NE(icon->FindByVar("build_cancel"), nullptr);
    EXPECT_NE(icon, Find("build_group")) << "a copy, the template stays";
}

}  // namespace
