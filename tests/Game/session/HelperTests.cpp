// Hint bubbles: one item per bubble object, reuse, the three entry styles,
// where a bubble goes for each anchor, and how a bubble ends.
#include <gtest/gtest.h>

#include <string>

#include "UiFixtures.h"
#include "data/Scale.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutText.h"
#include "session/Helper.h"
#include "world/World.h"

namespace {

// The 200 x 40 bubble "tipHint" with its text; "otherHint" without one.
const char* const kLayout =
    "<root size=\"800|600\" var=\"hud\">"
    "<obj class=\"object\" name=\"tip\" var=\"tipHint\" center=\"400|300\" size=\"200|40\">"
    "<obj class=\"text\" name=\"tipText\" var=\"tipHintText\"/>"
    "</obj>"
    "<obj class=\"object\" name=\"other\" var=\"otherHint\" center=\"100|100\" size=\"60|20\"/>"
    "</root>";

// A test must declare this first: its constructor starts from new Helper and Scale singletons, so
// no hint of an earlier test is left, and finds the bubble that the tests look at.
struct HelperWorld : uitest::UiWorld {
    HelperWorld() {
        Helper::ClearInstance();
        Scale::ClearInstance();
        PutLayout("hud", kLayout);
        layout.Load("hud");
        layout.Update(0.0f);
        bubble = layout.FindObject("tipHint");
    }
    // Hints were posted with a plain pointer to layout, so the helper goes before the layout is
    // released. CurrentWorld is nulled because the anchor test points it at a World held only by a
    // local Ref.
    ~HelperWorld() {
        Helper::ClearInstance();
        Scale::ClearInstance();
        CurrentWorld = nullptr;
        layout.Release();
    }
    // Pass the name without its suffix: "tip" leads to the object "tipHint" and its text object
    // "tipHintText". The defaults ask for a pop bubble that leaves a running one alone.
    HintRequest Request(const char* name, const char* text, int style = HelpItem::STYLE_POP, bool reuse = false) {
        HintRequest request;
        request.layout = &layout;
        request.position = vec2<float>(300.0f, 200.0f);
        request.name = name;
        request.text = text;
        request.style = style;
        request.reuse = reuse;
        return request;
    }
    // The cast result is used unchecked, so "tipHintText" must stay a text object in kLayout.
    std::wstring Text() {
        return dynamic_cast<engLayoutText*>(layout.FindObject("tipHintText"))->GetText();
    }
    bool Visible() const { return bubble->GetFlag(engLayoutObject::FLAG_VISIBLE); }
    // The helper runs before the layout, so what it changes in the bubble is already there when
    // the layout updates in the same step.
    void Step(float dt) {
        Helper::Instance()->Update(dt);
        layout.Update(dt);
    }

    engLayout layout;
    // Plain pointer to an object of layout, not to be used after layout.Release().
    engLayoutObject* bubble = nullptr;
};

TEST(Helper, OneItemDrivesEachBubble) {
    HelperWorld w;
    Helper* helper = Helper::Instance();
    HintRequest none = w.Request("tip", "x");
    none.layout = nullptr;
    // Both refusals, a null layout and a name without an object, give -1 and use up no number: the
    // first accepted hint below still gets 0.
    EXPECT_EQ(helper->ShowHint(none, 3.0f), -1);
    EXPECT_EQ(helper->ShowHint(w.Request("missing", "x"), 3.0f), -1);

    EXPECT_EQ(helper->ShowHint(w.Request("tip", "first"), 3.0f), 0);
    EXPECT_FALSE(w.Visible()) << "shown at the next update";
    EXPECT_EQ(w.Text(), L"first");
    EXPECT_EQ(helper->ShowHint(w.Request("other", "no text object"), 3.0f), 1);

    // Two of the three seconds pass, leaving a life of 1. The repeated request without reuse
    // returns the running item's number 0 but drops both its text and its 9 seconds.
    w.Step(2.0f);
    EXPECT_EQ(helper->ShowHint(w.Request("tip", "second"), 9.0f), 0) << "without reuse nothing changes";
    EXPECT_EQ(w.Text(), L"first");
    EXPECT_FLOAT_EQ(helper->items[0]->life, 1.0f);
    EXPECT_EQ(helper->ShowHint(w.Request("tip", "second", HelpItem::STYLE_POP, true), 9.0f), 0);
    EXPECT_EQ(w.Text(), L"second");
    EXPECT_FLOAT_EQ(helper->items[0]->life, 9.0f) << "reuse restarts the bubble";
    EXPECT_EQ(helper->items.size(), 2u);

    // -1 matches no item, so the result of a refused ShowHint can be passed on without a check.
    helper->HideHint(-1);
    EXPECT_EQ(helper->items.size(), 2u);
    // Hiding by number removes the item and the bubble at once, with no exit animation to wait
    // for.
    helper->HideHint(0);
    EXPECT_EQ(helper->items.size(), 1u);
    EXPECT_FALSE(w.Visible());
    helper->HideAll();
    EXPECT_EQ(helper->items.size(), 1u) << "hiding all keeps the items";
    helper->RemoveLayoutHints(&w.layout);
    EXPECT_TRUE(helper->items.empty());
}

TEST(Helper, APopBubbleScalesInAndOutThenGoes) {
    HelperWorld w;
    Helper::Instance()->ShowHint(w.Request("tip", "hello"), 1.0f);
    w.Step(0.1f);
    EXPECT_TRUE(w.Visible());
    // At 0.3 s the bubble overshoots to 1.05, and by 0.6 s it has settled at 1. Four more steps
    // use up the life of 1 s, and the exit then needs up to 0.5 s, during which the item must
    // still exist.
    w.Step(0.2f);
    EXPECT_NEAR(w.bubble->GetScale().x, 1.05f, 1e-3f);
    w.Step(0.3f);
    EXPECT_NEAR(w.bubble->GetScale().x, 1.0f, 1e-3f);
    for (int i = 0; i < 4; ++i) w.Step(0.1f);  // life out: the exit starts
    EXPECT_TRUE(w.Visible());
    for (int i = 0; i < 5; ++i) w.Step(0.1f);
    EXPECT_FALSE(w.Visible());
    EXPECT_TRUE(Helper::Instance()->items.empty());
}

TEST(Helper, ABlinkBubbleBlinksOnceForEveryTwoSecondsOfLife) {
    const struct {
        // The key counts fit two keys for each whole two seconds left after the first update of
        // 0.1 s: 5.9 s gives 2 blinks and 4 keys, 6.4 s gives 3 and 6, 4.0 s gives 2 and 4.
        float duration;
        int fadeKeys;
    } cases[] = {{6.0f, 4}, {6.5f, 6}, {4.1f, 4}};
    for (const auto& c : cases) {
        HelperWorld w;
        Helper::Instance()->ShowHint(w.Request("tip", "", HelpItem::STYLE_BLINK), c.duration);
        // Only the helper runs here, so the animation is counted before the layout has advanced
        // it.
        Helper::Instance()->Update(0.1f);
        ASSERT_EQ(w.layout.GetAnimationCount(), 1) << c.duration;
        EXPECT_EQ(w.layout.GetAnimation(0)->GetValueCount(), c.fadeKeys) << c.duration;
        float t = 0.0f;
        // The bound of 20 s ends the loop even if the item is never removed; the expectations
        // after it then fail instead of the test hanging.
        while (!Helper::Instance()->items.empty() && t < 20.0f) {
            w.layout.Update(0.1f);
            Helper::Instance()->Update(0.1f);
            t += 0.1f;
        }
        EXPECT_TRUE(Helper::Instance()->items.empty()) << c.duration << ": faded out and removed";
        EXPECT_FALSE(w.Visible());
        EXPECT_LT(t, c.duration + 0.5f) << c.duration;
    }
}

TEST(Helper, ABlinkBubbleTooShortToBlinkGoesWithItsLife) {
    HelperWorld w;
    Helper::Instance()->ShowHint(w.Request("tip", "", HelpItem::STYLE_BLINK), 1.5f);
    w.Step(0.1f);
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.layout.GetAnimationCount(), 0);
    // With the first step this makes 1.4 s of the 1.5 s, so the item is still there; the next 0.2
    // s takes it past its end.
    for (int i = 0; i < 13; ++i) w.Step(0.1f);
    EXPECT_EQ(Helper::Instance()->items.size(), 1u);
    w.Step(0.2f);
    EXPECT_TRUE(Helper::Instance()->items.empty()) << "no fade would ever end it";
    EXPECT_FALSE(w.Visible());
}

TEST(Helper, BubblesFollowTheirAnchor) {
    HelperWorld w;
    Ref<World> world(new World());
    CurrentWorld = world.Get();
    Helper* helper = Helper::Instance();
    HintRequest request = w.Request("tip", "", HelpItem::STYLE_FADE);
    request.anchor = HelpItem::ANCHOR_WORLD;
    request.position = vec2<float>(500.0f, 400.0f);
    helper->ShowHint(request, 5.0f);
    // The scroll is added to the world position: 500 - 100 = 400 and 400 - 50 = 350.
    world->scroll = vec2<float>(-100.0f, -50.0f);
    w.Step(0.1f);
    EXPECT_EQ(w.bubble->GetPosition(), vec2<float>(400.0f, 350.0f));
    world->scroll = vec2<float>(-200.0f, -80.0f);
    w.Step(0.1f);
    EXPECT_EQ(w.bubble->GetPosition(), vec2<float>(300.0f, 320.0f)) << "it follows the scroll";
    // 500 - 495 = 5 would put the left half of the 200 px bubble off screen, so x is raised to
    // half the width, 100. y is 400 - 1000 = -600 and stays.
    world->scroll = vec2<float>(-495.0f, -1000.0f);
    w.Step(0.1f);
    EXPECT_EQ(w.bubble->GetPosition(), vec2<float>(100.0f, -600.0f))
        << "pushed back on screen horizontally only";

    // The running item has to go first, since a request without reuse would leave its old anchor
    // in place.
    helper->HideHint(0);
    request.anchor = HelpItem::ANCHOR_SCREEN;
    // The right edge would be at 890 on a screen 800 wide, so x becomes 800 - 100 = 700.
    request.position = vec2<float>(790.0f, 10.0f);
    helper->ShowHint(request, 5.0f);
    w.Step(0.1f);
    EXPECT_EQ(w.bubble->GetPosition(), vec2<float>(700.0f, 10.0f));

    // The second hint has number 1 although the first was removed, so numbers go on counting and
    // are not places in the list. With a wrong number the old item would survive and keep the
    // bubble at 700, 10.
    helper->HideHint(1);
    w.bubble->SetPosition(vec2<float>(123.0f, 45.0f));
    // The request still carries 790, 10, which this anchor ignores.
    request.anchor = HelpItem::ANCHOR_FIXED;
    helper->ShowHint(request, 5.0f);
    w.Step(0.1f);
    EXPECT_EQ(w.bubble->GetPosition(), vec2<float>(123.0f, 45.0f)) << "a fixed bubble stays";
}

}  // namespace
