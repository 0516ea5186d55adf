// Layout animations: millisecond steps, value windows, events, colours,
// reverse runs, the animation file format and its writing; the library of
// easings and named animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/core/engXml.h"
#include "framework/ui/engLayoutAnimation.h"

namespace {

using uitest::Probe;
using uitest::UiWorld;

// An animation read from one element of text.
engLayoutAnimation ParseAnimation(const std::string& xml) {
    engXml document;
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A text that fails to parse is reported here, but loading still
    // goes on, so later failures in the same test may only follow from this one.
    EXPECT_TRUE(document.Parse(xml));
    engLayoutAnimation animation;
    animation.LoadFromXml(document.root);
    return animation;
}

// A layout holding one object with the var "obj", ready to run animations.
struct AnimatedLayout {
    AnimatedLayout() {
        // The pointer is only for access: AddChild hands the object to the layout, which deletes
        // its children, so nothing here deletes it.
        object = new Probe();
        object->SetVar("obj");
        object->SetName("obj");
        layout.AddChild(object, false, false);
        object->Init();
        layout.LoadAll();
        // Drops whatever the set-up above queued, so the first call of Events() returns only words
        // that the test itself caused.
        layout.ClearEvents();
    }
    // The event words queued since the last call.
    std::vector<std::string> Events() {
        // Popping empties the queue, so two calls in a row never return the same word twice. A
        // test that runs an animation twice can therefore compare each run by itself.
        std::vector<std::string> words;
        engLayoutRequest event;
        while (layout.PopEvent(event)) {
            std::string word;
            event.value.ToString(word);
            words.push_back(word);
        }
        return words;
    }

    engLayout layout;
    Probe* object = nullptr;
};

// One update of 2.5 ms is split into steps that end at 1 ms, 2 ms and 2.5 ms, and the target is
// moved at each. With x going from 0 to 10 in one second, these give 0.01, 0.02 and 0.025. The
// remainder is a shorter last step, neither dropped nor kept for the next update.
TEST(LayoutAnimation, TimeAdvancesInMillisecondSteps) {
    UiWorld w;
    Probe probe;
    engLayoutAnimation animation;
    engLayoutAnimation::Value* value = animation.AddValue(engLayoutAnimation::PROP_X);
    value->SetStart(0.0f);
    value->SetEnd(10.0f);
    value->SetTime(1.0f);
    animation.Start(&probe, false);
    animation.Update(0.0025f);
    // Fatal on purpose: the lines below index the recorded moves and would read past the end if
    // there were fewer than three.
    ASSERT_EQ(probe.moves.size(), 3u);
    EXPECT_NEAR(probe.moves[0].x, 0.01f, 1e-5f);
    EXPECT_NEAR(probe.moves[1].x, 0.02f, 1e-5f);
    EXPECT_NEAR(probe.moves[2].x, 0.025f, 1e-5f);
    EXPECT_NEAR(animation.GetTime(), 0.0025f, 1e-6f);
    EXPECT_TRUE(animation.IsRunning());
}

TEST(LayoutAnimation, AValueActsOnlyInsideItsWindow) {
    UiWorld w;
    Probe probe;
    probe.SetAlpha(0.7f);
    engLayoutAnimation animation = ParseAnimation(
        "<a time=\"0.3\"><fade begin=\"1\" end=\"0\" delay=\"0.5\" time=\"0.5\"/>"
        "<x begin=\"0\" end=\"10\"/></a>");
    // The duration is the latest end of a window, not the "time" of the root. The fade ends at 0.5
    // + 0.5 = 1.0, while x has no time of its own, takes the root's 0.3 and ends there.
    ASSERT_EQ(animation.GetDuration(), 1.0f);
    animation.Start(&probe, false);
    // At 0.25 s the fade has not begun, so the alpha set beforehand must still be exactly 0.7;
    // applying the begin value early would show 1.
    animation.Update(0.25f);
    EXPECT_EQ(probe.GetAlpha(), 0.7f) << "the window has not begun";
    // The total is now 0.75 s, which is (0.75 - 0.5) / 0.5 = 0.5 of the way through the fade.
    animation.Update(0.5f);
    EXPECT_NEAR(probe.GetAlpha(), 0.5f, 0.01f);
    // The x value's window is over: it keeps its last step inside it.
    EXPECT_NEAR(probe.GetPosition().x, 10.0f, 0.04f);
    // The exact value is kept because the end of the whole animation must not touch x again, not
    // even to bring it to 10.
    const float xAtEnd = probe.GetPosition().x;
    // This step runs far beyond the duration (1.75 s against 1.0 s). The fade, whose window ends
    // with the animation, must land exactly on its end value.
    animation.Update(1.0f);
    EXPECT_FALSE(animation.IsRunning());
    EXPECT_EQ(probe.GetAlpha(), 0.0f);
    EXPECT_EQ(probe.GetPosition().x, xAtEnd);
}

TEST(LayoutAnimation, ReverseRunsAndStopShowTheFinalState) {
    UiWorld w;
    Probe probe;
    engLayoutAnimation fade = ParseAnimation("<a time=\"0.5\"><fade begin=\"1\" end=\"0\"/></a>");
    // Start applies the first state at once, without waiting for an update. In reverse that state
    // is the end value, 0, and the run then goes back to the begin value, 1.
    fade.Start(&probe, true);
    EXPECT_TRUE(fade.IsRunningReverse());
    EXPECT_EQ(probe.GetAlpha(), 0.0f) << "a reverse run starts at the end";
    fade.Update(1.0f);
    EXPECT_EQ(probe.GetAlpha(), 1.0f);
    fade.Start(&probe, false);
    fade.Update(0.1f);
    // After 0.1 s of 0.5 s a linear fade from 1 to 0 stands near 0.8. Stop does not leave it there
    // but puts the target in the state that a completed forward run would leave.
    fade.Stop();
    EXPECT_EQ(probe.GetAlpha(), 0.0f);
    EXPECT_FALSE(fade.IsRunning());
}

TEST(LayoutAnimation, AColourWithoutBeginStartsFromTransparentBlack) {
    UiWorld w;
    Probe probe;
    engLayoutAnimation animation = ParseAnimation("<a time=\"1\"><color end=\"255|255|255\"/></a>");
    animation.Start(&probe, false);
    EXPECT_EQ(*probe.GetColor(), TBaseColor<int>(0, 0, 0, 0));
    animation.Update(0.5f);
    // Half of 255 is 127.5, and the conversion to whole numbers cuts it to 127. The fourth
    // component moves too: an end colour given with three numbers has full alpha, so alpha runs
    // from 0 to 255 like the rest.
    EXPECT_EQ(*probe.GetColor(), TBaseColor<int>(127, 127, 127, 127));
    animation.Update(1.0f);
    EXPECT_EQ(*probe.GetColor(), TBaseColor<int>(255, 255, 255, 255));
}

TEST(LayoutAnimation, ATimeOrDelayThatIsNotANumberKeepsItsDefault) {
    UiWorld w;
    Probe probe;
    engLayoutAnimation animation =
        ParseAnimation("<a time=\"1\"><color end=\"255|255|255\" time=\"nan\" delay=\"nan\"/></a>");
    animation.Start(&probe, false);
    animation.Update(0.5f);
    // The same colour at the same time as for an element without the two attributes. The window is
    // therefore the animation's one second and the delay is 0; the text "nan" reached neither of
    // them.
    EXPECT_EQ(*probe.GetColor(), TBaseColor<int>(127, 127, 127, 127));
}

TEST(LayoutAnimation, MovesAddToThePositionAtStart) {
    UiWorld w;
    Probe probe;
    probe.SetPosition(100.0f, 50.0f);
    engLayoutAnimation move = ParseAnimation("<a time=\"1\"><move end=\"10|-20\"/></a>");
    move.Start(&probe, false);
    move.Update(1.0f);
    // The end value is an offset: (100 + 10, 50 - 20).
    EXPECT_EQ(probe.GetPosition(), vec2<float>(110.0f, 30.0f));
    // "movey" keeps its offset in the first component; the base is where
    // the object stands when the animation starts.
    engLayoutAnimation movey = ParseAnimation("<a time=\"1\"><movey begin=\"5\" end=\"-20\"/></a>");
    movey.Start(&probe, false);
    // The base is now y = 30, where the first animation left the object, and Start applies the
    // begin offset at once: 30 + 5 = 35. The x position is left alone.
    EXPECT_EQ(probe.GetPosition(), vec2<float>(110.0f, 35.0f));
    movey.Update(1.0f);
    // Both offsets count from the same base: 30 - 20 = 10, not 35 - 20.
    EXPECT_EQ(probe.GetPosition(), vec2<float>(110.0f, 10.0f));
}

TEST(LayoutAnimation, AnEventFiresOnceAndNeverWithABeginOfOneOrMore) {
    struct Case {
        // Attribute text put into the event element as it stands; the empty string leaves the
        // attribute out.
        const char* begin;
        size_t fired;
    };
    for (const Case& c : {Case{"", 1}, Case{"begin=\"0\"", 1}, Case{"begin=\"0.99\"", 1},
                          Case{"begin=\"1\"", 0}, Case{"begin=\"2\"", 0}}) {
        SCOPED_TRACE(c.begin);
        UiWorld w;
        AnimatedLayout a;
        // The event's window goes from 0.1 s to 0.3 s. The fade from 1 to 1 changes nothing
        // visible but stretches the run to 0.5 s, so "animevent" and "animend" come at clearly
        // different times.
        const engLayoutAnimation animation =
            ParseAnimation(std::string("<a time=\"0.5\"><event delay=\"0.1\" time=\"0.2\" ") + c.begin +
                           "/><fade begin=\"1\" end=\"1\"/></a>");
        // The second run checks that the mark for an event already fired does not carry over from
        // one start to the next.
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(a.layout.AddAnimation(animation, 0, a.object));
            // Forty frames of 1/60 s make about 0.67 s, enough to pass the end at 0.5 s. About
            // twelve of them fall inside the event's window, and the event must still fire only
            // once.
            for (int frame = 0; frame < 40; ++frame) a.layout.Update(1.0f / 60.0f);
            std::vector<std::string> expected{"animstart"};
            expected.insert(expected.end(), c.fired, "animevent");
            expected.push_back("animend");
            EXPECT_EQ(a.Events(), expected) << "run " << run;
        }
    }
}

TEST(LayoutAnimation, TheFileFormatReadsEveryPropertyAndSkipsUnknownElements) {
    UiWorld w;
    engLayoutAnimation animation = ParseAnimation(
        "<a time=\"0.4\"><POS begin=\"1|2\" end=\"3\" func=\"sineout\"/><none/><spin/>"
        "<scaleY end=\"2\" time=\"1\" delay=\"0.5\"/><color begin=\"10|20|30\"/></a>");
    // Five elements give three values, since "none" and "spin" are skipped. "POS" is accepted, so
    // element names are matched in any letter case.
    ASSERT_EQ(animation.GetValueCount(), 3);
    const engLayoutAnimation::Value* pos = animation.GetValue(0);
    EXPECT_EQ(pos->GetProperty(), engLayoutAnimation::PROP_POS);
    EXPECT_EQ(pos->GetEasing(), &LayoutEasing::SineOut);
    // The name is given back as the file spells it, not as the easing was registered.
    EXPECT_STREQ(pos->GetEasingName(), "sineout");
    vec2<float> point;
    pos->GetStart(point);
    EXPECT_EQ(point, vec2<float>(1.0f, 2.0f));
    pos->GetEnd(point);
    EXPECT_EQ(point, vec2<float>(3.0f, 3.0f)) << "one number for both";
    EXPECT_EQ(pos->GetTime(), 0.4f) << "the animation's window";
    const engLayoutAnimation::Value* scale = animation.GetValue(1);
    EXPECT_FALSE(scale->HasStart());
    EXPECT_TRUE(scale->HasEnd());
    EXPECT_EQ(scale->GetEasing(), &LayoutEasing::Linear);
    const engLayoutAnimation::Value* color = animation.GetValue(2);
    EXPECT_TRUE(color->HasStart());
    EXPECT_FALSE(color->HasEnd());
    // Channels are stored as fractions of 255, so 20 is kept as about 0.078. Index 3 is alpha,
    // which becomes 1 when the text has three numbers.
    EXPECT_FLOAT_EQ(color->start[1], 20.0f / 255.0f);
    EXPECT_FLOAT_EQ(color->start[3], 1.0f);
    // The window of "scaleY" ends last, at 0.5 + 1, well after the root's 0.4.
    EXPECT_EQ(animation.GetDuration(), 1.5f);
    EXPECT_EQ(animation.GetValue(3), nullptr);
}

TEST(LayoutAnimation, SavingKeepsTimingAndWritesBeginOnlyWhenGiven) {
    UiWorld w;
    const std::string source =
        "<a time=\"0.5\"><pos end=\"10|20\" func=\"SineIn\"/>"
        "<fade begin=\"0.25\" delay=\"0.125\"/><angle end=\"90\" time=\"2\" delay=\"0.5\"/>"
        "<color begin=\"128|64|1|200\" end=\"255|0|0\"/><event begin=\"1\" delay=\"0.25\"/></a>";
    // Read, written, printed and read again: the two animations must agree although the two texts
    // differ.
    const engLayoutAnimation first = ParseAnimation(source);
    engXml document;
    first.SaveToXml(document.CreateRoot("a"));
    TiXmlPrinter printer;
    document.root.element->Accept(&printer);
    const engLayoutAnimation second = ParseAnimation(printer.CStr());

    EXPECT_EQ(second.GetDuration(), first.GetDuration());
    ASSERT_EQ(second.GetValueCount(), first.GetValueCount());
    for (int i = 0; i < first.GetValueCount(); ++i) {
        const engLayoutAnimation::Value& a = first.values[i];
        const engLayoutAnimation::Value& b = second.values[i];
        SCOPED_TRACE(engLayoutAnimation::PROPERTY_NAMES[a.property]);
        EXPECT_EQ(b.property, a.property);
        // Exact comparison is possible because the times and delays used here, such as 0.5 and
        // 0.125, have exact binary forms and survive being printed. The start and end components
        // include divisions by 255 and are compared with a tolerance.
        EXPECT_EQ(b.time, a.time);
        EXPECT_EQ(b.delay, a.delay);
        EXPECT_EQ(b.HasStart(), a.HasStart());
        EXPECT_EQ(b.HasEnd(), a.HasEnd());
        for (int c = 0; c < 4; ++c) {
            // Components are compared only where the element gave that side.
            if (a.HasStart()) {
                EXPECT_FLOAT_EQ(b.start[c], a.start[c]);
            }
            if (a.HasEnd()) {
                EXPECT_FLOAT_EQ(b.end[c], a.end[c]);
            }
        }
        EXPECT_EQ(b.easing, a.easing);
    }
    // What the writer gives: no "begin" where the start comes from the target,
    // no window length where the animation's own applies.
    engXmlNode pos = document.root.FirstChildElement("pos");
    // The names come in the order of writing. No "delay" is written for a delay of zero.
    EXPECT_EQ(pos.GetAttributeNames(), (std::vector<std::string>{"func", "end", "time"}));
    std::string text;
    document.root.GetAttribute("time", text);
    // The root is saved with the full duration, 0.5 + 2 from the angle, and not with the 0.5 it
    // was read with. That is why "pos" must carry its own 0.5: without it, reading back would give
    // it a window of 2.5 s.
    EXPECT_EQ(text, "2.500000");
    pos.GetAttribute("time", text);
    EXPECT_EQ(text, "0.500000");
    document.root.FirstChildElement("angle").GetAttribute("time", text);
    EXPECT_EQ(text, "2");
}

TEST(LayoutAnimation, ValuesAddedInCodeFindTheirEasingByName) {
    UiWorld w;
    engLayoutAnimation animation;
    EXPECT_EQ(animation.AddValueEased(engLayoutAnimation::PROP_FADE, "bounceOUT")->GetEasing(),
              &LayoutEasing::BounceOut);
    // An unknown name falls back to Linear, so the value still has a function to call.
    EXPECT_EQ(animation.AddValueEased(engLayoutAnimation::PROP_FADE, "wobble")->GetEasing(),
              &LayoutEasing::Linear);
    engLayoutAnimation::Value* value =
        animation.AddValue(engLayoutAnimation::PROP_ANGLE, &LayoutEasing::ElasticInOut);
    // Set by function, the value gets its name from the library, in the registered spelling.
    EXPECT_STREQ(value->GetEasingName(), "ELASTICINOUT");
    // The cast gives the null the type of an easing function. No easing is registered for it, so
    // the name is empty.
    value->SetEasing(static_cast<EasingFunction>(nullptr));
    EXPECT_STREQ(value->GetEasingName(), "");
    value->SetTime(2.0f);
    value->SetDelay(1.0f);
    // Called after the window is changed on the value itself; the duration then becomes 1 + 2.
    animation.UpdateDuration();
    EXPECT_EQ(animation.GetDuration(), 3.0f);
    // Index 2 is the angle; the two fades before it have no window. Removing a value brings the
    // duration up to date without a call of UpdateDuration.
    animation.RemoveValue(2);
    EXPECT_EQ(animation.GetDuration(), 0.0f);
}

// ---- Library ------------------------------------------------------------------------

TEST(LayoutAnimationLibrary, FolderFilesOverrideTheMainFile) {
    UiWorld w;
    w.engine.PutFile(L"data/animation.xml",
                     "<animations><fadein time=\"1\"><fade begin=\"0\" end=\"1\"/></fadein>"
                     "<popup time=\"0.2\"><scale begin=\"0\" end=\"1\"/></popup></animations>");
    // The animation takes its name from the file, so the name of the root element does not matter
    // here.
    w.engine.PutFile(L"data/animations/fadein.xml",
                     "<anything time=\"0.25\"><fade begin=\"0\" end=\"1\"/></anything>");
    w.engine.PutFile(L"data/animations/shake.xml", "<a time=\"0.1\"><angle end=\"5\"/></a>");
    // A file that does not parse adds no entry and does not keep the others from loading.
    w.engine.PutFile(L"data/animations/broken.xml", "<a time=");
    LayoutAnimationLibrary* library = LayoutAnimationLibrary::Instance();
    // The main file gives two, and the folder adds only "shake", because "fadein" takes the place
    // of an entry that exists. No separate load call is needed between Instance() and this check.
    ASSERT_EQ(library->animations.size(), 3u);
    EXPECT_EQ(library->FindAnimation("FADEIN"), 0) << "replaced in place";
    EXPECT_EQ(library->GetAnimation(0)->GetDuration(), 0.25f);
    EXPECT_EQ(library->FindAnimation("popup"), 1);
    EXPECT_EQ(library->FindAnimation("shake"), 2);
    EXPECT_EQ(library->FindAnimation("broken"), -1);
    EXPECT_EQ(library->FindAnimation(""), -1);
    EXPECT_EQ(library->GetAnimation(-1), nullptr);
    // An empty name is refused with -1 and the list does not grow.
    EXPECT_EQ(library->AddAnimation("", new engLayoutAnimation()), -1);
    EXPECT_EQ(library->animations.size(), 3u);
}

TEST(LayoutAnimationLibrary, EasingsAreFoundByNameInAnyCase) {
    UiWorld w;
    LayoutAnimationLibrary* library = LayoutAnimationLibrary::Instance();
    ASSERT_EQ(library->easings.size(), 13u);
    EXPECT_EQ(library->FindEasing("SINEOUT"), &LayoutEasing::SineOut);
    EXPECT_EQ(library->FindEasing("cubicInOut"), &LayoutEasing::CubicInOut);
    // An empty or unknown name gives Linear and not null, so a caller can use the result without a
    // test.
    EXPECT_EQ(library->FindEasing(""), &LayoutEasing::Linear);
    EXPECT_EQ(library->FindEasing("nope"), &LayoutEasing::Linear);
    EXPECT_EQ(library->FindEasingIndex(&LayoutEasing::BounceIn), 4);
    EXPECT_STREQ(library->GetEasingName(12), "ELASTICINOUT");
    // One past the last index gives an empty string, not null.
    EXPECT_STREQ(library->GetEasingName(13), "");
    // A known name keeps its place and takes the new function.
    library->AddEasing("sineOut", &LayoutEasing::Linear);
    EXPECT_EQ(library->easings.size(), 13u);
    EXPECT_EQ(library->FindEasing("SineOut"), &LayoutEasing::Linear);
}

}  // namespace
