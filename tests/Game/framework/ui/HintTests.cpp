// Hints: when a hint shows and hides in each keep mode, its text with
// arguments, where the tooltip goes on the screen, and the order in which
// overlapping hinted objects are tried.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutText.h"

namespace {

// Objects "a" (hint 0) and "b" (hint 1) side by side, "c" overlapping "a"
// with hint 2; the 200 x 40 tooltip "tipHint" with its text "tipHintText".
const char* const kLayout =
    "<root size=\"800|600\">"
    "<obj class=\"object\" name=\"tip\" var=\"tipHint\" center=\"400|500\" size=\"200|40\">"
    "<obj class=\"text\" name=\"tipText\" var=\"tipHintText\"/>"
    "</obj>"
    "<obj class=\"object\" name=\"a\" var=\"a\" center=\"100|100\" size=\"50|50\" hint=\"0\"/>"
    "<obj class=\"object\" name=\"b\" var=\"b\" center=\"300|100\" size=\"50|50\" hint=\"1\"/>"
    "<obj class=\"object\" name=\"c\" var=\"c\" center=\"110|100\" size=\"50|50\" hint=\"2\"/>"
    "<obj class=\"object\" name=\"plain\" var=\"plain\" center=\"500|100\" size=\"50|50\"/>"
    "</root>";

// Keep mode and placement are the deriving classes' to choose.
class TestHint : public engLayoutHint {
public:
    using engLayoutHint::engLayoutHint;
    // The tests set this before the first pointer event, so one mode governs the whole sequence.
    void SetKeepMode(int mode) { keepMode = mode; }
    void SetPlacement(int value) { placement = value; }
    // The timer runs down from the delay: after updates of 0.25 and 0.25, a delay of 0.5 stands at
    // 0.
    float Timer() const { return timer; }
};

// The same with a target 20 right of and 10 below the tooltip's centre.
const std::string kLayoutWithTarget = [] {
    // The text element is replaced by itself followed by the target, which makes the target a
    // child of the tooltip. The searched text has to occur in kLayout character for character;
    // otherwise find returns npos and replace throws while the program is still starting.
    std::string xml = kLayout;
    const std::string text = "<obj class=\"text\" name=\"tipText\" var=\"tipHintText\"/>";
    xml.replace(xml.find(text), text.size(),
                text + "<obj class=\"object\" name=\"anchor\" var=\"tipHintTarget\" center=\"20|10\"/>");
    return xml;
}();

struct HintWorld : uitest::UiWorld {
    explicit HintWorld(const std::string& xml = kLayout) {
        // The language and the string file are in place before the singletons are cleared, so the
        // instances made afterwards read these strings and not those of an earlier test.
        engine.strings[IEngine::STRING_LANGUAGE] = L"english";
        // The first line is the column heading, so the hint numbers count from the line after it:
        // hint 0 is "Hint of a" and hint 2 is "Hint of c".
        engine.PutFile(L"lang/strings.csv", "English\nHint of a\nHint of b %1 and %2\nHint of c\n");
        StringTable::ClearInstance();
        engLocal::ClearInstance();
        PutLayout("hints", xml);
        layout.Load("hints");
        layout.Update(0.0f);
    }
    ~HintWorld() {
        // The layout is released first, and then the singletons are cleared, so that no strings of
        // this world are left for the next test.
        layout.Release();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
    }
    // The hint keeps working with this world's layout, so it must not outlive the world. Tests
    // declare it after the world, and it is then destroyed first.
    std::unique_ptr<TestHint> MakeHint(float delay, int trigger) {
        auto hint = std::make_unique<TestHint>(&layout, "tip", delay, trigger);
        hint->RegisterHints();
        return hint;
    }
    // The engine's pointer is moved as well as the event being sent, so the hint finds the same
    // position whichever of the two it reads.
    void Pointer(TestHint& hint, int kind, int x, int y) {
        PointerAt(x, y);
        hint.OnPointer(kind, x, y);
    }
    std::wstring Shown() {
        auto* text = dynamic_cast<engLayoutText*>(layout.FindObject("tipHintText"));
        // The hint hands its finished text to the tooltip as argument 1, so that is what has to be
        // read. The fallback text makes a missing object show up in the failure message.
        return text ? text->GetArgument(1) : L"(no text object)";
    }

    engLayout layout;
};

TEST(LayoutHint, ARestingPointerShowsTheHintWhenTheTimerDropsStrictlyBelowZero) {
    HintWorld w;
    auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_REST);
    EXPECT_FALSE(w.layout.FindObject("tipHint")->GetFlag(engLayoutObject::FLAG_VISIBLE))
        << "hidden by the constructor";
    w.Pointer(*hint, IEngine::MOUSE_MOVE, 100, 100);
    EXPECT_EQ(hint->GetCurrentObject(), w.layout.FindObject("a"));
    // Quarters are exact in binary, so 0.5 less 0.25 twice is exactly zero and the timer can be
    // compared without a tolerance.
    hint->Update(0.25f);
    hint->Update(0.25f);
    EXPECT_EQ(hint->Timer(), 0.0f);
    EXPECT_FALSE(hint->IsShown()) << "at exactly zero";
    // The smallest step past zero is enough, which sets the limit at below zero and not at zero.
    hint->Update(0.001f);
    EXPECT_TRUE(hint->IsShown());
    EXPECT_TRUE(w.layout.FindObject("tipHint")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(w.Shown(), L"Hint of a");
}

// Following the pointer is for a shown hint: moves before the delay would
// otherwise show it at once and the pointer would never need to rest.
TEST(LayoutHint, MovesInsideTheObjectWaitForTheDelayAndAShownHintFollowsThePointer) {
    HintWorld w;
    auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_REST);
    // The point lies in "a", which spans 75 to 125, and also in the overlapping "c", which spans
    // 85 to 135. The first one registered is taken, here "a".
    w.Pointer(*hint, IEngine::MOUSE_MOVE, 100, 100);
    w.Pointer(*hint, IEngine::MOUSE_MOVE, 104, 102);
    EXPECT_FALSE(hint->IsShown());
    hint->Update(0.6f);
    ASSERT_TRUE(hint->IsShown());
    engLayoutObject* tip = w.layout.FindObject("tipHint");
    // The tooltip appears at the last pointer position, not at the one where the pointer entered.
    // Just y is compared, because x is clamped: a tooltip 200 wide can't have its centre left of
    // 100.
    EXPECT_EQ(tip->GetPosition().y, 102.0f);
    w.Pointer(*hint, IEngine::MOUSE_MOVE, 104, 110);
    EXPECT_TRUE(hint->IsShown());
    EXPECT_EQ(tip->GetPosition().y, 110.0f);
}

TEST(LayoutHint, EachKeepModeDecidesWhenAShownHintGoes) {
    // Each step sends the pointer event, then updates by dt, and both expected values hold after
    // that. A dt of zero therefore shows what the event alone does.
    struct Step {
        int kind;
        int x, y;
        float dt;
        bool shown;
        const char* current;  // var, or "" for none
    };
    struct Case {
        int mode;
        const char* what;
        std::vector<Step> steps;
    };
    const int move = IEngine::MOUSE_MOVE, press = IEngine::MOUSE_LEFT_DOWN;
    // All the cases start with the hint of "a" showing and a delay of 0.5. With KEEP_NEVER the
    // first move hides it, and 0.6 later it is back. With KEEP_OVER_HINT, x 180 is right of "a",
    // which ends at 125, so the tooltip alone keeps the hint. With KEEP_TIMED it survives the
    // first 0.25 and is gone after the second, while "a" stays the current object.
    const Case cases[] = {
        {engLayoutHint::KEEP_NEVER, "hidden by any pointer event, shown again after the delay",
         {{move, 101, 100, 0.0f, false, "a"}, {move, 102, 100, 0.6f, true, "a"}}},
        {engLayoutHint::KEEP_OVER_OBJECT, "stays on its object, goes elsewhere",
         {{move, 101, 100, 0.0f, true, "a"}, {move, 700, 300, 0.0f, false, ""}}},
        {engLayoutHint::KEEP_OVER_OBJECT, "another hinted object hides it and waits",
         {{move, 300, 100, 0.0f, false, "b"}, {move, 300, 100, 0.6f, true, "b"}}},
        {engLayoutHint::KEEP_OVER_HINT, "stays while the pointer is on the tooltip",
         {{move, 180, 115, 0.0f, true, "a"}, {move, 700, 300, 0.0f, false, ""}}},
        {engLayoutHint::KEEP_TIMED, "stays off its object until its time is up",
         {{move, 700, 300, 0.25f, true, "a"}, {move, 700, 300, 0.25f, false, "a"}}},
        {engLayoutHint::KEEP_TIMED, "a press on another hinted object shows that one at once",
         {{move, 300, 100, 0.0f, true, "a"}, {press, 300, 100, 0.0f, true, "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HintWorld w;
        auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_REST);
        hint->SetKeepMode(c.mode);
        // Placed at its object, the tooltip does not follow the moves, so a pointer leaving it
        // really is off the tooltip.
        hint->SetPlacement(engLayoutHint::PLACE_AT_OBJECT);
        w.Pointer(*hint, move, 100, 100);
        hint->Update(0.6f);
        ASSERT_TRUE(hint->IsShown());
        for (const Step& s : c.steps) {
            w.Pointer(*hint, s.kind, s.x, s.y);
            hint->Update(s.dt);
            EXPECT_EQ(hint->IsShown(), s.shown) << s.x << ", " << s.y;
            engLayoutObject* current = hint->GetCurrentObject();
            // A null current object counts as the empty var used in the steps.
            EXPECT_EQ(current ? current->GetVar() : "", s.current);
        }
    }
}

TEST(LayoutHint, ArgumentsFillTheirPlaceholdersAndAPlaceholderWithoutArgumentStays) {
    HintWorld w;
    auto hint = w.MakeHint(0.0f, engLayoutHint::TRIGGER_REST);
    engLayoutObject* b = w.layout.FindObject("b");
    // Arguments count from 1, so this fills %1, and %2 stays in the text until it has an argument
    // of its own.
    hint->SetTextArg(b, 1, L"one");
    EXPECT_EQ(hint->TextFor(b), L"Hint of b one and %2");
    hint->SetTextArgByVar("b", 2, L"two");
    EXPECT_EQ(hint->TextFor(b), L"Hint of b one and two");
    hint->SetTextArg(b, 1, L"");
    EXPECT_EQ(hint->TextFor(b), L"Hint of b %1 and two") << "an empty text drops the argument";
    // A text of its own replaces the one from the table, but the arguments set earlier remain and
    // fill it.
    hint->SetText(b, L"Own %2");
    EXPECT_EQ(hint->TextFor(b), L"Own two");

    // An argument for the current object shows its hint at once.
    w.Pointer(*hint, IEngine::MOUSE_MOVE, 300, 100);
    // Even with a delay of zero the event alone is not enough, because the timer has to drop below
    // zero and no update has run.
    EXPECT_FALSE(hint->IsShown());
    hint->SetTextArg(b, 1, L"x");
    EXPECT_TRUE(hint->IsShown());
    // The argument "x" is for %1, which "Own %2" doesn't contain. Setting it still shows the hint,
    // with the text unchanged.
    EXPECT_EQ(w.Shown(), L"Own two");
    // A new text for the shown object replaces what shows.
    hint->SetText(b, L"New %1");
    EXPECT_EQ(w.Shown(), L"New x");
    // An empty text drops the entry: the table's text again, no arguments.
    hint->SetText(b, L"");
    EXPECT_EQ(w.Shown(), L"Hint of b %1 and %2");
}

TEST(LayoutHint, TheTooltipIsClampedSidewaysAndItsTargetLandsOnThePointUnlessThatLeavesItOverTheTop) {
    struct Case {
        float x, y;
        float expectedX, expectedY;
    };
    // Half the tooltip is 100, so on a screen 800 wide its centre stays between 100 and 700: x 30
    // becomes 100 and x 780 becomes 700. Without a target object y is taken as it is.
    const Case cases[] = {
        {30, 580, 100, 580},   // 200 wide at x 30: the left edge at 0
        {780, -50, 700, -50},  // at 780: the right edge at 800; on its point, none above it
        {400, 300, 400, 300},
    };
    for (const Case& c : cases) {
        HintWorld w;
        auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_REST);
        hint->ShowAt(vec2<float>(c.x, c.y), L"tip");
        const vec2<float> p = hint->GetHintObject()->GetPosition();
        EXPECT_EQ(p.x, c.expectedX) << c.x;
        EXPECT_EQ(p.y, c.expectedY) << c.x;
    }
    // The target lands on the point.
    HintWorld w(kLayoutWithTarget);
    engLayoutObject* tip = w.layout.FindObject("tipHint");
    auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_REST);
    // Without the target the tooltip would be centred on the point, and the positions below would
    // not be about the target at all.
    ASSERT_NE(hint->GetTargetObject(), nullptr);
    // The target is 20 right of and 10 below the centre, so the centre goes to 400 - 20 = 380 and
    // 300 - 10 = 290.
    hint->ShowAt(vec2<float>(400, 300), L"tip");
    EXPECT_EQ(tip->GetPosition(), vec2<float>(380, 290));
    // Over the top edge (the panel's upper bar) it goes below the point, as
    // far as it would have stood above it.
    hint->ShowAt(vec2<float>(400, 5), L"tip");
    EXPECT_EQ(tip->GetPosition(), vec2<float>(380, 15));
}

TEST(LayoutHint, HidingTheHoveredObjectCancelsAPendingHint) {
    HintWorld w;
    auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_REST);
    w.Pointer(*hint, IEngine::MOUSE_MOVE, 300, 100);
    // The object is hidden during the delay, so it is the next update, not a pointer event, that
    // has to notice it and give up the current object.
    w.layout.FindObject("b")->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    hint->Update(0.1f);
    EXPECT_EQ(hint->GetCurrentObject(), nullptr);
    // This is longer than the whole delay, so a hint still pending would show now.
    hint->Update(1.0f);
    EXPECT_FALSE(hint->IsShown());
    // Hidden objects and objects in hidden parents are not found either.
    w.Pointer(*hint, IEngine::MOUSE_MOVE, 300, 100);
    EXPECT_EQ(hint->GetCurrentObject(), nullptr);
}

TEST(LayoutHint, OverlappingObjectsAreTriedInRegistrationOrder) {
    // "a" and "c" overlap at (110, 100); each order of registration picks
    // its first object, wherever the objects lie in memory.
    for (const char* first : {"a", "c"}) {
        SCOPED_TRACE(first);
        HintWorld w;
        TestHint hint(&w.layout, "tip", 0.5f, engLayoutHint::TRIGGER_REST);
        const std::string second = std::string(first) == "a" ? "c" : "a";
        // Giving an object its own text registers it at once, before RegisterHints. That call adds
        // just the objects without an entry, here "b", so the order is first, second, b.
        hint.SetText(w.layout.FindObject(first), L"first");
        hint.SetText(w.layout.FindObject(second), L"second");
        hint.RegisterHints();
        ASSERT_EQ(hint.GetEntries().size(), 3u) << "a, c and then b";
        // The point is inside both "a" and "c", so registration order alone decides which is
        // found.
        w.Pointer(hint, IEngine::MOUSE_MOVE, 110, 100);
        ASSERT_NE(hint.GetCurrentObject(), nullptr);
        EXPECT_EQ(hint.GetCurrentObject()->GetVar(), first);
    }
}

TEST(LayoutHint, PressTriggersShowAtOnceOrAtTheNextUpdate) {
    {
        HintWorld w;
        auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_PRESS);
        w.Pointer(*hint, IEngine::MOUSE_MOVE, 100, 100);
        hint->Update(1.0f);
        EXPECT_FALSE(hint->IsShown()) << "resting is not enough";
        // The press shows the hint inside the event itself, with no update after it.
        w.Pointer(*hint, IEngine::MOUSE_LEFT_DOWN, 100, 100);
        EXPECT_TRUE(hint->IsShown());
    }
    {
        HintWorld w;
        auto hint = w.MakeHint(0.5f, engLayoutHint::TRIGGER_REST_OR_PRESS);
        w.Pointer(*hint, IEngine::MOUSE_MOVE, 100, 100);
        w.Pointer(*hint, IEngine::MOUSE_LEFT_DOWN, 100, 100);
        EXPECT_FALSE(hint->IsShown());
        // The step is far shorter than the delay of 0.5, so it is the press that ended the
        // waiting; the hint just needs an update to appear.
        hint->Update(0.001f);
        EXPECT_TRUE(hint->IsShown());
    }
}

TEST(LayoutHint, DisablingHidesAndShowDoesNothingUntilEnabled) {
    HintWorld w;
    auto hint = w.MakeHint(0.0f, engLayoutHint::TRIGGER_REST);
    // A direct call to Show needs neither a pointer event nor the delay.
    hint->Show(w.layout.FindObject("a"));
    ASSERT_TRUE(hint->IsShown());
    hint->SetDisabled(true);
    EXPECT_FALSE(hint->IsShown());
    hint->Show(w.layout.FindObject("a"));
    EXPECT_FALSE(hint->IsShown());
    hint->SetDisabled(false);
    hint->Show(w.layout.FindObject("a"));
    EXPECT_TRUE(hint->IsShown());
}

TEST(LayoutHint, WithoutLayoutOrTooltipTheHintLogsAndNeverShows) {
    HintWorld w;
    {
        // Every later call has to cope with the missing layout, so registering, moving and
        // updating are all tried on this hint.
        engLayoutHint hint(nullptr, "tip", 0.5f, 0);
        hint.RegisterHints();
        hint.OnPointer(IEngine::MOUSE_MOVE, 100, 100);
        hint.Update(1.0f);
        EXPECT_FALSE(hint.IsShown());
    }
    EXPECT_TRUE(w.log.Has(L"engLayoutHint::engLayoutHint() Bad layout pointer", engLog::LEVEL_ERROR));
    engLayoutHint hint(&w.layout, "none", 0.0f, 0);
    hint.RegisterHints();
    // The layout does hold three hinted objects, but without a tooltip none of them is registered.
    EXPECT_TRUE(hint.GetEntries().empty());
    hint.Show(w.layout.FindObject("a"));
    EXPECT_FALSE(hint.IsShown());
    // The tooltip's name is the given prefix followed by "Hint", so "none" is looked for as
    // "noneHint".
    EXPECT_TRUE(w.log.Has(L"engLayoutHint::engLayoutHint() Can't find 'noneHint' object in layout 'hints'",
                          engLog::LEVEL_WARNING));
}

}  // namespace
