// Groups (grids, radio groups, pages, announcing groups), targets (reports
// to the parent, anchoring to its edges) and sound objects (play, stop, loop)
// over the recording engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutGroup.h"
#include "framework/ui/engLayoutSound.h"
#include "framework/ui/engLayoutTarget.h"

namespace {

using uitest::DrainEvents;

// Every test here builds its own world, so no objects, events or recorded calls pass from one case
// to the next.
struct GroupWorld : uitest::UiWorld {
    // The body runs before the layout member and the UiWorld base are destroyed, so the layout
    // lets go of its objects while the recording engine still exists.
    ~GroupWorld() { layout.Release(); }
    // The layout holds exactly this tree of "obj" elements.
    void Build(const std::string& objects) {
        // The order matters: events posted by loading or by the first, zero-length update are
        // dropped at the end, so a test sees just the events it causes itself. A test about events
        // posted during loading can't use Build.
        PutLayout("g", "<root size=\"800|600\">" + objects + "</root>");
        layout.Load("g");
        layout.Update(0.0f);
        layout.ClearEvents();
    }
    template <class T = engLayoutObject>
    T* Var(const char* var) {
        // An object of another class than T comes back as null, because the cast is checked at run
        // time.
        return dynamic_cast<T*>(layout.FindObject(var));
    }
    engLayout layout;
};

// The children are c0 to c(n-1), with the same text as name and var, so they can be found one by
// one. A count of zero gives an empty string and so a group without children.
std::string Children(int n, const char* word = "object") {
    std::string xml;
    for (int i = 0; i < n; ++i)
        xml += std::string("<obj class=\"") + word + "\" name=\"c" + std::to_string(i) + "\" var=\"c" +
               std::to_string(i) + "\"/>";
    return xml;
}

// ---- Grids --------------------------------------------------------------------------

TEST(LayoutGroup, TheGridSpreadsChildrenEvenlyAndAPartialLastRowSitsOnTheBottomEdge) {
    // The expected positions are relative to the group's centre and listed in child order, row by
    // row.
    struct Case {
        int children;
        const char* cols;
        std::vector<vec2<float>> expected;
    };
    // Children sit at whole steps from the left and top edges, at -150 in a 300 by 300 group. Four
    // children in two columns step by 300 / (2 + 1) = 100 both ways, which gives -50 and 50. Three
    // children have one full row, so the row step is 150: the first row lies at 0 and the partial
    // one at 150, the bottom edge.
    const Case cases[] = {
        {4, "2", {{-50, -50}, {50, -50}, {-50, 50}, {50, 50}}},
        // The row step counts full rows only: 300 / (1 + 1).
        {3, "2", {{-50, 0}, {50, 0}, {-50, 150}}},
        // Fewer than one column is one column.
        {2, "0", {{0, -50}, {0, 50}}},
        {2, "-3", {{0, -50}, {0, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.children) + " in " + c.cols + " columns");
        GroupWorld w;
        w.Build(std::string("<obj class=\"group\" name=\"g\" var=\"grid\" center=\"400|300\" size=\"300|300\" "
                            "align=\"1\" cols=\"") +
                c.cols + "\">" + Children(c.children) + "</obj>");
        engLayoutObject* grid = w.Var("grid");
        // This has to stop the test, because the loop below indexes the children up to the
        // expected count.
        ASSERT_EQ(grid->GetChildCount(), c.children);
        for (int i = 0; i < c.children; ++i) EXPECT_EQ(grid->GetChild(i)->GetPosition(), c.expected[i]) << i;
    }
}

TEST(LayoutGroup, WritesItsRoleAlwaysAndAlignAndColumnsOnlyWhenSet) {
    // A group read without attributes has one column and writes it, while a column count of zero
    // leaves cols out. Align is absent in both of these cases because it was not set.
    const std::pair<const char*, const char*> cases[] = {
        {"", " role=\"0\" cols=\"1\""},
        {"role=\"1\" align=\"1\" cols=\"3\"", " role=\"1\" align=\"1\" cols=\"3\""},
        {"cols=\"0\"", " role=\"0\""},
    };
    for (const auto& [attributes, written] : cases) {
        GroupWorld w;
        w.Build(std::string("<obj class=\"group\" name=\"g\" var=\"x\" ") + attributes + "/>");
        engXml out;
        engXmlNode element = out.CreateRoot("obj");
        w.Var("x")->SaveToXml(element);
        const std::string printed = uitest::PrintElement(element);
        // The expected text is closed in by the attributes before and after it, so an extra
        // attribute written in between fails the test as well as a missing one.
        EXPECT_NE(printed.find(std::string("before=\"0\"") + written + " var=\"x\""), std::string::npos)
            << printed;
    }
}

// ---- Radio groups -------------------------------------------------------------------

// Three checkboxes "m1".."m3" with the values one, two, three.
std::string RadioGroup(int role, const std::string& memberExtra = "") {
    // The extra XML is nested inside each of the three checkboxes, which is how the pages test
    // gives every member its own children. The role is written as the number of its enum value.
    std::string xml = "<obj class=\"group\" name=\"g\" var=\"choice\" role=\"" + std::to_string(role) + "\">";
    const char* values[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i)
        xml += std::string("<obj class=\"checkbox\" name=\"m") + std::to_string(i + 1) + "\" var=\"m" +
               std::to_string(i + 1) + "\" value=\"" + values[i] + "\">" + memberExtra + "</obj>";
    return xml + "</obj>";
}

// The result is in the order m1, m2, m3, so a whole selection can be compared at once and a second
// checked member can't go unnoticed.
std::vector<bool> Checked(GroupWorld& w) {
    std::vector<bool> out;
    for (const char* var : {"m1", "m2", "m3"}) out.push_back(w.Var<engLayoutButton>(var)->IsChecked());
    return out;
}

TEST(LayoutGroup, ARadioGroupKeepsOneMemberCheckedAndNamesItsValue) {
    GroupWorld w;
    w.Build(RadioGroup(engLayoutGroup::ROLE_RADIO));
    auto* two = w.Var<engLayoutButton>("m2");
    two->OnButton(0, true);
    EXPECT_EQ(Checked(w), (std::vector<bool>{false, true, false}));
    // The event is searched for instead of comparing the whole list, so other events posted by the
    // same click don't matter.
    std::vector<std::string> events = DrainEvents(w.layout);
    EXPECT_NE(std::find(events.begin(), events.end(), "choice 9 two"), events.end());
    EXPECT_EQ(w.Var<engLayoutGroup>("choice")->GetSelected(), two);

    // Checking m1 has to uncheck m2, although nothing is sent to m2 itself; the group does that.
    w.Var<engLayoutButton>("m1")->OnButton(0, true);
    EXPECT_EQ(Checked(w), (std::vector<bool>{true, false, false}));
    // The events of this click are taken out first, so that the search after the next click can't
    // find an old one.
    DrainEvents(w.layout);

    // Clicking the checked member keeps it checked and makes it post "click".
    w.Var<engLayoutButton>("m1")->OnButton(0, true);
    EXPECT_EQ(Checked(w), (std::vector<bool>{true, false, false}));
    events = DrainEvents(w.layout);
    EXPECT_NE(std::find(events.begin(), events.end(), "m1 1 click"), events.end());
}

TEST(LayoutGroup, AValueRequestChecksTheMemberOfThatValueAndAnEmptyOneClearsAll) {
    GroupWorld w;
    w.Build(RadioGroup(engLayoutGroup::ROLE_RADIO));
    // The value goes to the group, not to a member. The group looks for the member whose value is
    // "three" and checks it, then reports the choice just as it does after a click.
    w.Var("choice")->SendValue(TaggedValue("three"), 0);
    EXPECT_EQ(Checked(w), (std::vector<bool>{false, false, true}));
    std::vector<std::string> events = DrainEvents(w.layout);
    EXPECT_NE(std::find(events.begin(), events.end(), "choice 9 three"), events.end());
    // An empty value is how a radio group gets back to having no member checked; a click on the
    // checked member does not do that, as the test above shows.
    w.Var("choice")->SendValue(TaggedValue(), 0);
    EXPECT_EQ(Checked(w), (std::vector<bool>{false, false, false}));
    // A plain group leaves its members alone.
    GroupWorld plain;
    // The tree is the same and only the role differs, so the unchanged members show that the role
    // decides whether the group acts on a value.
    plain.Build(RadioGroup(engLayoutGroup::ROLE_PLAIN));
    plain.Var("choice")->SendValue(TaggedValue("three"), 0);
    EXPECT_EQ(Checked(plain), (std::vector<bool>{false, false, false}));
}

TEST(LayoutGroup, PagesShowOnlyTheNestedGroupsOfTheSelectedMember) {
    GroupWorld w;
    // Each checkbox gets the nested group as child 0 and the ordinary object as child 1. The index
    // checks below depend on this order.
    w.Build(RadioGroup(engLayoutGroup::ROLE_PAGES,
                       "<obj class=\"group\" name=\"page\"/><obj class=\"object\" name=\"other\"/>"));
    w.Var<engLayoutButton>("m2")->OnButton(0, true);
    for (const char* var : {"m1", "m2", "m3"}) {
        engLayoutObject* member = w.Var(var);
        const bool selected = std::string(var) == "m2";
        // The selected member's group is shown and those of the other two are hidden. The check
        // runs over all three members, so a page left visible by mistake is caught too.
        EXPECT_EQ(member->GetChild(0)->GetFlag(engLayoutObject::FLAG_VISIBLE), selected) << var;
        EXPECT_TRUE(member->GetChild(1)->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "not a group";
    }
}

TEST(LayoutGroup, AnAnnouncingGroupNamesEachMemberThatStarts) {
    GroupWorld w;
    // The tree is loaded by hand because Build clears the events at its end, and the announcements
    // looked for here are posted while the layout loads.
    w.PutLayout("g", "<root size=\"800|600\"><obj class=\"group\" name=\"g\" var=\"list\" role=\"2\">" +
                         Children(2) + "</obj></root>");
    w.layout.Load("g");
    // No update comes before this, so both announcements have to be there as soon as Load returns.
    std::vector<std::string> events = DrainEvents(w.layout);
    EXPECT_NE(std::find(events.begin(), events.end(), "list 9 c0"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "list 9 c1"), events.end());
}

// ---- Targets ------------------------------------------------------------------------

// Its child-event hook records who reported what.
class Listening : public engLayoutObject {
public:
    // Each report is stored as the sender's name, a space and the value as text, for example "spot
    // init". The base class's handling is not called.
    void OnChildEvent(const engLayoutRequest& request) override {
        std::string value;
        request.value.ToString(value);
        heard.push_back(std::string(request.name.c_str()) + " " + value);
    }
    // Reports are kept in order of arrival and not cleared, so the tests compare running totals.
    std::vector<std::string> heard;
};

TEST(LayoutTarget, KeepsItsDistanceToTheRightEdgeOrWithInvXToTheLeftEdge) {
    struct Case {
        bool invX, invY;
        vec2<float> start, expected;
    };
    // Positions count from the parent's centre, so the edges of a 200 by 100 parent lie at 100 and
    // 50. A target at (90, 40) is 10 away from both. At 300 by 200 the edges move to 150 and 100,
    // and keeping the 10 gives (140, 90). An inverted axis does the same from the opposite edge,
    // so -90 becomes -140.
    const Case cases[] = {
        {false, false, {90, 40}, {140, 90}},   // 10 from the right and bottom edges
        {true, false, {-90, 40}, {-140, 90}},  // 10 from the left edge
        {false, true, {90, -40}, {140, -90}},  // 10 from the top edge
    };
    for (const Case& c : cases) {
        // Declared before the parent and so destroyed after it: the engine outlives the objects
        // that use it.
        uitest::UiWorld w;
        engLayoutObject parent;
        parent.SetSize(200.0f, 100.0f);
        auto* target = new engLayoutTarget();
        parent.AddChild(target, false, false);
        target->SetPosition(c.start);
        target->SetInvX(c.invX);
        target->SetInvY(c.invY);
        // Anchoring comes after the position, the inversions and the parent's first size are set,
        // so the 10 to each edge is the distance that the later size has to keep.
        target->SetAnchor(true);
        parent.SetSize(300.0f, 200.0f);
        EXPECT_EQ(target->GetPosition(), c.expected) << c.invX << c.invY;
        // Without anchor the target stays.
        target->SetAnchor(false);
        // With the anchor still on, the first case would move to (40, 40), as the edges are now at
        // 50. An unchanged position therefore shows that the anchor is really off.
        parent.SetSize(100.0f, 100.0f);
        EXPECT_EQ(target->GetPosition(), c.expected);
    }
}

TEST(LayoutTarget, ReportsInitToItsParentOnceOrAtEveryTransformChange) {
    uitest::UiWorld w;
    Listening parent;
    auto* target = new engLayoutTarget();
    parent.AddChild(target, false, false);
    target->SetVar("spot");
    // Each step is given a new x, so it is a real change of the transform, and the update of the
    // parent follows before the reports are counted.
    auto step = [&](float x) {
        target->SetPosition(x, 0.0f);
        parent.Update(0.0f);
    };
    // Two changes give one report, since a target reports once unless told otherwise.
    step(1);
    step(2);
    EXPECT_EQ(parent.heard, std::vector<std::string>{"spot init"}) << "once";
    // Setting the same mode again is not without effect: it makes one more report due, so the
    // total goes from 1 to 2.
    target->SetOnce(true);
    step(3);
    EXPECT_EQ(parent.heard.size(), 2u) << "SetOnce makes a report due again";
    // From here each change is reported, so the next two steps take the total from 2 to 4.
    target->SetOnce(false);
    step(4);
    step(5);
    EXPECT_EQ(parent.heard.size(), 4u) << "every change";
    // Never drawn, hovered, updated or picked for the focus.
    EXPECT_FALSE(target->GetFlag(engLayoutObject::FLAG_DRAWS_SELF));
    EXPECT_FALSE(target->GetFlag(engLayoutObject::FLAG_TRACKS_POINTER));
    EXPECT_FALSE(target->GetFlag(engLayoutObject::FLAG_UPDATES));
    EXPECT_TRUE(target->SkipsFocusPick());
}

TEST(LayoutTarget, ReadsAndWritesItsFlagsAndAnAnchoredTargetTakesItsParentsSize) {
    GroupWorld w;
    w.Build("<obj class=\"object\" name=\"p\" var=\"p\" size=\"200|100\">"
            "<obj class=\"target\" name=\"t\" var=\"t\" center=\"90|0\" anchor=\"1\" invY=\"1\"/>"
            "<obj class=\"target\" name=\"u\" var=\"u\" once=\"0\" invX=\"1\"/></obj>");
    // The file gives 200 by 100 and the target at x 90, which is 10 from the right edge at 100.
    // With the edge at 150 it has to land at 140. The height stays the same, so y stays 0.
    w.Var("p")->SetSize(300.0f, 100.0f);
    EXPECT_EQ(w.Var("t")->GetPosition(), vec2<float>(140, 0)) << "the size read with the file";
    // Target t names no once attribute and still writes it as 1, the default. Target u was read
    // with invX, but an inversion means something only to an anchored target, so it is not written
    // back.
    const std::pair<const char*, const char*> cases[] = {
        {"t", " once=\"1\" anchor=\"1\" invY=\"1\" var=\"t\""},
        {"u", " once=\"0\" var=\"u\""},  // invX only with anchor
    };
    for (const auto& [var, written] : cases) {
        engXml out;
        engXmlNode element = out.CreateRoot("obj");
        w.Var(var)->SaveToXml(element);
        const std::string printed = uitest::PrintElement(element);
        EXPECT_NE(printed.find(std::string("before=\"0\"") + written), std::string::npos) << printed;
    }
}

// ---- Sounds -------------------------------------------------------------------------

struct SoundWorld : uitest::UiWorld {
    // The recorded calls are cleared after Init, so the lists in the tests start with the first
    // request to play or stop. The returned reference is to this world's own member and is valid
    // as long as the world.
    engLayoutSound& Make(bool music, bool loop) {
        sound.SetSoundName("sounds/click");
        sound.SetMusic(music);
        sound.SetLoop(loop);
        sound.Init();
        engine.ClearCalls();
        return sound;
    }
    std::vector<std::string> Calls() {
        // Just these calls are listed, in the order they were made. Queries such as
        // IsChannelPlaying are left out and have to be counted on their own.
        return engine.CallNames({"LoadSound", "LoadMusic", "CreateChannel", "PlayChannel", "StopChannel",
                                 "PlayMusic", "StopMusic", "ReleaseSound", "ReleaseMusic"});
    }
    engLayoutSound sound;
};

TEST(LayoutSound, ASampleLoadsPlaysAndALoopRestartsAtTheNextUpdateAfterItEnds) {
    SoundWorld w;
    engLayoutSound& sound = w.Make(false, true);
    sound.SendValue(TaggedValue::FromBool(true), 0);
    // The sample is loaded by the first request to play and not by Init, whose calls were cleared
    // by Make.
    EXPECT_EQ(w.Calls(), (std::vector<std::string>{"LoadSound", "CreateChannel", "PlayChannel"}));
    EXPECT_EQ(w.engine.CallsNamed("LoadSound")[0].texts[0], "sounds/click");
    EXPECT_EQ(w.engine.CallsNamed("PlayChannel")[0].numbers, (std::vector<double>{0, 1.0, 0}));
    w.engine.ClearCalls();
    sound.Update(0.1f);
    EXPECT_EQ(w.Calls(), std::vector<std::string>{}) << "still playing";
    // From here the engine says that the channel has ended. The next update plays the same channel
    // again, without loading the sample or creating a channel a second time.
    w.engine.SetResult("IsChannelPlaying", 0);
    sound.Update(0.1f);
    EXPECT_EQ(w.Calls(), std::vector<std::string>{"PlayChannel"});
    w.engine.ClearCalls();
    // The engine still reports the channel as ended, so the update that follows would restart the
    // loop if stopping had not ended it. The single StopChannel shows that it did.
    sound.SendValue(TaggedValue::FromBool(false), 0);
    sound.Update(0.1f);
    EXPECT_EQ(w.Calls(), std::vector<std::string>{"StopChannel"});
    w.engine.ClearCalls();
    // The sound was stopped before, so unloading releases it without another stop; compare the
    // music test, which unloads during playback.
    sound.Unload();
    EXPECT_EQ(w.Calls(), std::vector<std::string>{"ReleaseSound"});
}

TEST(LayoutSound, MusicPassesItsLoopToTheEngineAndIsNotRestartedByTheObject) {
    SoundWorld w;
    engLayoutSound& sound = w.Make(true, true);
    sound.SendValue(TaggedValue::FromBool(true), 0);
    EXPECT_EQ(w.Calls(), (std::vector<std::string>{"LoadMusic", "PlayMusic"}));
    EXPECT_EQ(w.engine.CallsNamed("PlayMusic")[0].numbers, (std::vector<double>{0, 0, 1}));
    w.engine.ClearCalls();
    sound.Update(0.1f);
    // The object does not even ask whether the music has ended, because repeating it is left to
    // the engine.
    EXPECT_EQ(w.engine.CountOf("IsChannelPlaying"), 0u);
    // Playing again stops the running playback first.
    sound.SendValue(TaggedValue::FromBool(true), 0);
    // The music is still loaded from the first time, so there is no second LoadMusic.
    EXPECT_EQ(w.Calls(), (std::vector<std::string>{"StopMusic", "PlayMusic"}));
    w.engine.ClearCalls();
    // Playback is running here, so it has to be stopped before the music is released.
    sound.Unload();
    EXPECT_EQ(w.Calls(), (std::vector<std::string>{"StopMusic", "ReleaseMusic"}));
}

TEST(LayoutSound, StoppingASilentSoundOrPlayingOneThatCannotLoadDoesNothing) {
    SoundWorld w;
    engLayoutSound& sound = w.Make(false, false);
    sound.SendValue(TaggedValue::FromBool(false), 0);
    EXPECT_EQ(w.Calls(), std::vector<std::string>{});
    // A negative result is a failed load. The attempt ends there: no channel is created, nothing
    // is played, and the object does not count itself as playing.
    w.engine.SetResult("LoadSound", -1);
    sound.SendValue(TaggedValue::FromBool(true), 0);
    EXPECT_EQ(w.Calls(), std::vector<std::string>{"LoadSound"});
    EXPECT_FALSE(sound.IsPlaying());
    // Anything but a boolean is not for the sound object.
    EXPECT_FALSE(sound.ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue()));
}

}  // namespace
