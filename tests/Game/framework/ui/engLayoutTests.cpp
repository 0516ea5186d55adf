// Layouts: loading and saving layout files, the var index, the event queue,
// the focus, running animations, the listener, cloning, and the faults
// mended on the way (empty queue, removed objects, repeated objects in
// clones, where and how files are written).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/core/engXml.h"
#include "framework/ui/engLayoutAnimation.h"

namespace {

using uitest::PlacedProbe;
using uitest::Probe;
using uitest::UiWorld;

// Reads the file in binary mode so that line ends survive and saved text can be compared byte for
// byte. A file that can't be opened gives an empty string, so the caller asserts that the text
// isn't empty before using it.
std::string Golden() {
    std::ifstream in(TOLVANE_SOURCE_DIR "/tests/Game/framework/ui/golden/objects.xml",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// rootAttributes is glued straight onto the tag name, so a caller has to start it with a space, as
// in " size=\"320|200\"".
std::string Objects(const std::string& body, const std::string& rootAttributes = "") {
    return "<root" + rootAttributes + ">" + body + "</root>";
}

// Names of everything below object, each parent before its own children and siblings in child
// order; object itself is left out. A duplicated, lost or reordered object shows up as a different
// list.
std::vector<std::string> Names(engLayoutObject* object) {
    std::vector<std::string> names;
    for (int i = 0; i < object->GetChildCount(); ++i) {
        names.push_back(object->GetChild(i)->GetName());
        for (const std::string& below : Names(object->GetChild(i))) names.push_back(below);
    }
    return names;
}

// Drains the queue by popping, oldest first, and turns each event into its name, a space and its
// value, such as "ok init". A second call therefore returns just what was posted since the first.
std::vector<std::string> Events(engLayout& layout) {
    std::vector<std::string> out;
    engLayoutRequest event;
    while (layout.PopEvent(event)) {
        std::string word;
        event.value.ToString(word);
        out.push_back(std::string(event.name.text) + " " + word);
    }
    return out;
}

TEST(Layout, TheRootIsNamedLayoutAndLeavesHoverToItsObjects) {
    UiWorld w;
    engLayout layout;
    EXPECT_EQ(layout.GetName(), "layout");
    EXPECT_EQ(layout.GetLayout(), &layout);
    EXPECT_TRUE(layout.GetClassName().empty());
    // Bits 2, 3 and 6 start clear and the others set. The loop runs to FLAG_COUNT, so a new flag
    // is checked here too and has to start set or join the exceptions.
    for (int bit = 0; bit < engLayoutObject::FLAG_COUNT; ++bit)
        EXPECT_EQ(layout.GetFlag(bit), bit != 2 && bit != 3 && bit != 6) << "bit " << bit;
    EXPECT_EQ(layout.GetRootObject(), nullptr);
}

// Round trip: the text is loaded, the tree is checked field by field, and the saved files must
// equal the text exactly. Any change in attribute order, number format or whitespace on the
// writing side fails here.
TEST(Layout, AFileInTheWritersFormLoadsAndSavesBackIdentical) {
    UiWorld w;
    const std::string golden = Golden();
    ASSERT_FALSE(golden.empty());
    w.PutLayout("objects", golden);
    // Save() builds its target path from this string, so it has to be set before the saves below.
    w.engine.strings[IEngine::STRING_LANGUAGE_FOLDER] = L"lang/english/";
    engLayout layout;
    ASSERT_TRUE(layout.Load("objects"));
    EXPECT_EQ(layout.GetName(), "objects");
    EXPECT_EQ(layout.GetSize(), vec2<float>(640.0f, 480.0f));
    EXPECT_EQ(Names(&layout),
              (std::vector<std::string>{"panel", "title", "slot1", "icon", "footer"}));
    engLayoutObject* title = layout.GetRootObject()->GetChild(0);
    EXPECT_EQ(title->GetAngle(), 12.5f);
    EXPECT_EQ(title->GetScale(), vec2<float>(1.5f, 2.0f));
    EXPECT_EQ(*title->GetColor(), TBaseColor<int>(10, 20, 30, 128));
    EXPECT_EQ(title->GetHintId(), 3);
    // Reading a cleared flag and a set one from the same object shows that flags come from the
    // file and aren't left at their defaults.
    EXPECT_FALSE(title->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_TRUE(title->GetFlag(engLayoutObject::FLAG_LOCKED));
    EXPECT_TRUE(title->IsDrawnBefore());
    EXPECT_EQ(layout.FindObject("slot_icon")->GetSize(), vec2<float>(32.0f, 32.0f));
    // The var index covers the layout itself as well as its objects, so a lookup can return the
    // root.
    EXPECT_EQ(layout.FindObject("menu"), &layout);

    ASSERT_TRUE(layout.Save());
    EXPECT_EQ(w.engine.FileContent(L"lang/english/layouts/objects.xml"), golden);
    // The second argument decides whether the layout takes the new name. With false the file is
    // written as copy.xml and the layout stays "objects"; with true it becomes "renamed".
    ASSERT_TRUE(layout.SaveAs("copy", false));
    EXPECT_EQ(w.engine.FileContent(L"lang/english/layouts/copy.xml"), golden);
    EXPECT_EQ(layout.GetName(), "objects");
    ASSERT_TRUE(layout.SaveAs("renamed", true));
    EXPECT_EQ(layout.GetName(), "renamed");
}

// Its name is exactly fifteen characters long, the length that class names from a file are cut to.
// It creates a Probe so that a dynamic_cast can tell its objects from those of another factory.
class WideFactory : public engLayoutFactory {
public:
    WideFactory() : engLayoutFactory("fifteenletters0") {}
    engLayoutObject* Create(const char* name) override {
        engLayoutObject* object = new Probe();
        Setup(object, name);
        return object;
    }
};

// Of the six objects two survive. "OBJECT" matches whatever its case, and "FifteenLetters0-wide"
// is cut to the registered name. An unknown class drops b together with c, although c's own class
// is known; d has no class, and f isn't an obj element.
TEST(Layout, ClassesAreCutToFifteenAndUnknownOnesSkipTheirSubtreeSilently) {
    UiWorld w;
    // Registration has to come before Load, which looks up the factory for each class while it
    // builds the tree.
    LayoutFactoryRegistry::Instance()->Register(new WideFactory());
    w.PutLayout("classes",
                Objects("<obj class=\"OBJECT\" name=\"a\"/>"
                        "<obj class=\"widget\" name=\"b\"><obj class=\"object\" name=\"c\"/></obj>"
                        "<obj name=\"d\"/>"
                        "<obj class=\"FifteenLetters0-wide\" name=\"e\"/>"
                        "<other class=\"object\" name=\"f\"/>"));
    engLayout layout;
    ASSERT_TRUE(layout.Load("classes"));
    EXPECT_EQ(Names(&layout), (std::vector<std::string>{"a", "e"}));
    // Index 1 is e: the skipped b and d leave no gaps among the children.
    EXPECT_NE(dynamic_cast<Probe*>(layout.GetChild(1)), nullptr);
    EXPECT_EQ(layout.GetChild(1)->GetClassName(), "fifteenletters0");
    // Skipping is silent by design of the format's reader, so a mistyped class in a layout file
    // shows up only as a missing object.
    EXPECT_TRUE(w.log.lines.empty());
}

TEST(Layout, TheRootTakesTheScreenSizeUnlessTheFileGivesOne) {
    UiWorld w;
    // The unreadable size doesn't cost the object its place in the tree; it falls back to 50 by
    // 50, checked below.
    w.PutLayout("plain", Objects("<obj class=\"object\" name=\"a\" size=\"bad\"/>"));
    w.PutLayout("sized", Objects("", " size=\"320|200\""));
    engLayout layout;
    ASSERT_TRUE(layout.Load("plain"));
    EXPECT_EQ(layout.GetSize(), vec2<float>(800.0f, 600.0f));
    EXPECT_EQ(layout.GetChild(0)->GetSize(), vec2<float>(50.0f, 50.0f));
    // The same layout is loaded again: the new file's root size replaces the screen size, and
    // object a from the first file is gone.
    ASSERT_TRUE(layout.Load("sized"));
    EXPECT_EQ(layout.GetSize(), vec2<float>(320.0f, 200.0f));
    EXPECT_EQ(layout.GetChildCount(), 0);
}

// A failed load doesn't fall back to the previous content. The good layout goes first so that
// there is a tree and a var index to lose.
TEST(Layout, AMissingOrBrokenFileIsRefusedWithALogLine) {
    UiWorld w;
    w.PutLayout("good", Objects("<obj class=\"object\" name=\"a\" var=\"a\"/>"));
    // The object is readable but never closed. The whole file must be refused, without keeping the
    // part that came before the error.
    w.PutLayout("broken", "<root><obj class=\"object\" name=\"a\">");
    engLayout layout;
    ASSERT_TRUE(layout.Load("good"));
    for (const char* name : {"missing", "broken"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(layout.Load(name));
        EXPECT_FALSE(layout.IsValid());
        EXPECT_EQ(layout.GetChildCount(), 0);
        // The index must be emptied along with the tree, or this lookup would return a deleted
        // object.
        EXPECT_EQ(layout.FindObject("a"), nullptr);
        EXPECT_TRUE(w.log.Has(L"engLayout::Init() Can't load layout 'Layouts/" +
                                  testsupport::Wide(name) + L".xml'",
                              engLog::LEVEL_ERROR));
    }
}

TEST(Layout, LoadFromAnOpenFileReadsTheSameTree) {
    UiWorld w;
    w.engine.PutFile(L"other/place.xml", Objects("<obj class=\"object\" name=\"a\" var=\"v\"/>"));
    w.engine.PutFile(L"other/broken.xml", "<root");
    engLayout layout;
    engFile file(L"other/place.xml", engFile::MODE_READ);
    ASSERT_TRUE(layout.LoadFromFile(file));
    EXPECT_NE(layout.FindObject("v"), nullptr);
    engFile broken(L"other/broken.xml", engFile::MODE_READ);
    EXPECT_FALSE(layout.LoadFromFile(broken));
    // Loading from an open file has its own message, distinct from the one for loading by name. A
    // count of one also shows that the good file logged nothing of the kind.
    EXPECT_EQ(w.log.CountContaining(L"engLayout::Init() Can't load layout from file '"), 1u);
}

// ---- Objects by var -----------------------------------------------------------------

TEST(Layout, TheFirstVarInDepthFirstOrderWinsCutToThirtyOneCharacters) {
    UiWorld w;
    // Longer than the 31 characters that count in a var, so the text in the file is cut.
    const std::string longVar(40, 'v');
    w.PutLayout("vars", Objects("<obj class=\"object\" name=\"a\"><obj class=\"object\" name=\"a1\" "
                                "var=\"x\"/></obj><obj class=\"object\" name=\"b\" var=\"X\"/>"
                                "<obj class=\"object\" name=\"long\" var=\"" +
                                longVar + "\"/>"));
    engLayout layout;
    ASSERT_TRUE(layout.Load("vars"));
    // a1 lies one level deeper than b but comes first in depth-first order, since a's subtree is
    // walked before a's next sibling. That makes it the winner for both spellings below.
    engLayoutObject* a1 = layout.GetChild(0)->GetChild(0);
    EXPECT_EQ(layout.FindObject("x"), a1);
    EXPECT_EQ(layout.FindObject("X"), a1);
    std::vector<engLayoutObject*> all;
    // FindObject gives just the winner, while this collects every match, ignoring case, in tree
    // order and returns their number: a1 and then b.
    EXPECT_EQ(layout.FindAllByVar("x", all), 2);
    EXPECT_EQ(all[1], layout.GetChild(1));
    // The name asked for is cut in the same way as the stored one. 31 v's followed by other text
    // shrink to the same 31 v's, so the object is found.
    EXPECT_EQ(layout.FindObject(std::string(31, 'v') + "something else"), layout.GetChild(2));
    EXPECT_EQ(layout.FindObject("nothing"), nullptr);
    EXPECT_EQ(layout.FindObject(""), nullptr);
}

TEST(Layout, ThrowRequestAppliesByVarAndLogsAnUnknownVarAtDebugLevel) {
    UiWorld w;
    w.PutLayout("requests", Objects("<obj class=\"object\" name=\"a\" var=\"door\"/>"));
    engLayout layout;
    ASSERT_TRUE(layout.Load("requests"));
    // The request takes effect at once, without waiting for an Update, and the integer 30 is
    // converted to the float angle 30.0.
    EXPECT_TRUE(layout.ThrowRequest(engLayoutRequest::KIND_ANGLE, "door", TaggedValue(30)));
    EXPECT_EQ(layout.FindObject("door")->GetAngle(), 30.0f);
    layout.ShowByVar("door", false);
    EXPECT_FALSE(layout.FindObject("door")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    // An unknown var is an ordinary outcome for a caller: the answer is false and the log line
    // stays at debug level, not warning or error.
    EXPECT_FALSE(layout.ThrowRequest(engLayoutRequest::KIND_ANGLE, "window", TaggedValue(30)));
    EXPECT_TRUE(w.log.Has(L"engLayout::ThrowRequest() Can't find 'window' object in layout "
                          L"'requests'",
                          engLog::LEVEL_DEBUG));
}

// ---- Events -------------------------------------------------------------------------

class FilteringListener : public engLayout::Listener {
public:
    // True lets the event into the queue and false drops it for good, so a filtered event can't be
    // popped later.
    bool FilterEvent(const engLayoutRequest& event) override { return !event.IsFrom("muted"); }
    void OnHoverEnter(engLayoutObject* object) override { seen.push_back("enter " + object->GetName()); }
    void OnHoverLeave(engLayoutObject* object) override { seen.push_back("leave " + object->GetName()); }
    // Refuses right presses and lets the other pointer kinds through.
    bool BeforePointer(int kind, int, int) override { return kind != IEngine::MOUSE_RIGHT_DOWN; }
    // Refuses steps of a second or more, so a test picks the outcome by its dt: 2.0 is skipped and
    // 0.5 runs.
    bool BeforeUpdate(float dt) override { return dt < 1.0f; }
    std::vector<std::string> seen;
};

TEST(Layout, EventsQueueOldestFirstThroughTheListenersFilter) {
    UiWorld w;
    w.PutLayout("events", Objects("<obj class=\"object\" name=\"a\" var=\"ok\"/>"
                                  "<obj class=\"object\" name=\"b\" var=\"muted\"/>"
                                  "<obj class=\"object\" name=\"c\"/>"));
    engLayout layout;
    ASSERT_TRUE(layout.Load("events"));
    // Loading posts an init event for each object that has a var, in file order; c has none and
    // stays silent. No listener is set yet, so "muted" still gets through.
    EXPECT_EQ(Events(layout), (std::vector<std::string>{"ok init", "muted init"}));
    engLayoutRequest none;
    EXPECT_FALSE(layout.PopEvent(none)) << "an empty queue answers false";
    EXPECT_EQ(layout.GetEvent(0), nullptr);

    auto* listener = new FilteringListener();
    layout.SetListener(listener);
    EXPECT_EQ(listener->layout, &layout);
    for (int i = 0; i < 3; ++i)
        layout.GetChild(i)->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("click"));
    // Four events are posted in all and two are queued. "muted" is filtered out, and c's first one
    // has no name to go by; here the third argument supplies the name.
    layout.GetChild(2)->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("click"), "named");
    ASSERT_EQ(layout.GetEventCount(), 2);
    // The given name replaces only the event's name; the sender is still the object that posted
    // it.
    EXPECT_EQ(layout.GetEvent(1)->sender, layout.GetChild(2));
    layout.RemoveEvent(0);
    EXPECT_EQ(Events(layout), (std::vector<std::string>{"named click"}));
    // Events() has just emptied the queue, so this gives UnloadAll something to discard.
    layout.PostEvent(nullptr, engLayoutRequest::KIND_EVENT, "x", TaggedValue("y"));
    layout.UnloadAll();
    EXPECT_EQ(layout.GetEventCount(), 0) << "unloading empties the queue";
}

TEST(Layout, TheListenerFiltersInputAndUpdatesAndHearsHover) {
    UiWorld w;
    engLayout layout;
    auto* listener = new FilteringListener();
    layout.SetListener(listener);
    Probe* probe = PlacedProbe(layout, 50.0f, 50.0f, 20.0f, 20.0f);
    probe->SetName("p");
    probe->SetFocused(false);
    // Forgets the calls made while the probe was set up, so that the exact list below holds just
    // what the pointer causes.
    probe->calls.clear();
    layout.OnPointer(IEngine::MOUSE_MOVE, vec2<int>(50, 50));
    // The probe lies right under the pointer, so it is the listener's refusal that leaves the
    // press unconsumed.
    EXPECT_FALSE(layout.OnPointer(IEngine::MOUSE_RIGHT_DOWN, vec2<int>(50, 50)));
    layout.OnPointer(IEngine::MOUSE_MOVE, vec2<int>(0, 0));
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"enter p", "leave p"}));
    // No focus call appears between the two hovers: a refused press never reaches the object.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"hover in", "hover out"}));
    // Setting a position doesn't move the world position by itself; that follows in the next
    // update that runs. This is how a skipped update can be told from one that ran.
    probe->SetPosition(5.0f, 5.0f);
    layout.Update(2.0f);
    EXPECT_EQ(probe->GetWorldPosition(), vec2<float>(50.0f, 50.0f)) << "the update was skipped";
    layout.Update(0.5f);
    EXPECT_EQ(probe->GetWorldPosition(), vec2<float>(5.0f, 5.0f));
}

// ---- Focus --------------------------------------------------------------------------

TEST(Layout, PressesFocusTheTopObjectUnderThePointerWhateverItsEnabledAndLockedFlags) {
    // Walks the mouse kinds by number, so the loop and the press range below depend on the order
    // of these constants in IEngine. Each kind gets a fresh world, so no focus carries over from
    // the one before.
    for (int kind = IEngine::MOUSE_LEFT_UP; kind <= IEngine::MOUSE_DRAG; ++kind) {
        SCOPED_TRACE(kind);
        UiWorld w;
        engLayout layout;
        Probe* under = PlacedProbe(layout, 50.0f, 50.0f, 40.0f, 40.0f);
        // Added after the other probe and so drawn and picked above it. It covers 45 to 55 on both
        // axes and the larger one 30 to 70, so (50, 50) hits both and (65, 65) only the larger.
        Probe* top = PlacedProbe(layout, 50.0f, 50.0f, 10.0f, 10.0f);
        top->SetFlag(engLayoutObject::FLAG_ENABLED, false);
        top->SetFlag(engLayoutObject::FLAG_LOCKED, true);
        // Only presses and double clicks are consumed and move the focus; a release, a move or a
        // drag over an object does neither.
        const bool press = kind >= IEngine::MOUSE_LEFT_DOWN && kind <= IEngine::MOUSE_RIGHT_DOUBLE;
        EXPECT_EQ(layout.OnPointer(kind, vec2<int>(50, 50)), press);
        EXPECT_EQ(layout.GetFocus(), press ? top : nullptr);
        // Beside the top object the one under it takes the press.
        EXPECT_EQ(layout.OnPointer(kind, vec2<int>(65, 65)), press);
        EXPECT_EQ(layout.GetFocus(), press ? under : nullptr);
        EXPECT_FALSE(layout.OnPointer(kind, vec2<int>(500, 500)));
    }
}

TEST(Layout, FocusSkipsHiddenObjectsAndThoseThatPassTheFocusPick) {
    UiWorld w;
    engLayout layout;
    Probe* group = PlacedProbe(layout, 50.0f, 50.0f, 100.0f, 100.0f);
    group->SkipFocusPick(true);
    // The position is relative to the group: 50 + 30 puts it at (80, 50) in the layout, where the
    // second press lands.
    Probe* inside = PlacedProbe(*group, 30.0f, 0.0f, 10.0f, 10.0f);
    // Added last, so it would win the press at (50, 50) if hidden objects weren't passed over.
    Probe* hidden = PlacedProbe(layout, 50.0f, 50.0f, 10.0f, 10.0f);
    hidden->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    EXPECT_FALSE(layout.OnPointer(IEngine::MOUSE_LEFT_DOWN, vec2<int>(50, 50)))
        << "a press on a group alone is not consumed";
    EXPECT_TRUE(layout.OnPointer(IEngine::MOUSE_LEFT_DOWN, vec2<int>(80, 50)));
    EXPECT_EQ(layout.GetFocus(), inside);

    // Keys go to the focus; moving the focus tells both objects.
    EXPECT_EQ(inside->calls.back(), "focus");
    // SkipFocusPick keeps the group from being picked by the pointer; code can still give it the
    // focus directly.
    EXPECT_TRUE(layout.SetFocus(group));
    EXPECT_EQ(inside->calls.back(), "blur");
    engLayout other;
    Probe* stranger = PlacedProbe(other, 0.0f, 0.0f, 10.0f, 10.0f);
    // An object of another layout is refused, and the refusal leaves the present focus where it
    // was.
    EXPECT_FALSE(layout.SetFocus(stranger));
    EXPECT_EQ(layout.GetFocus(), group);
    EXPECT_FALSE(layout.SetFocusByVar("none"));
    // An object that leaves the layout takes the focus with it.
    layout.RemoveChild(group, false);
    EXPECT_EQ(layout.GetFocus(), nullptr);
    // RemoveChild with false only detaches the object, so deleting it falls to the caller.
    delete group;
}

// ---- Animations ---------------------------------------------------------------------

engLayoutAnimation Fade(float seconds) {
    engLayoutAnimation animation;
    // The fade runs from alpha 1 to 0, which makes the two ends easy to tell apart: 1.0 means the
    // animation hasn't been stepped yet, 0.0 that its final state was applied.
    engLayoutAnimation::Value* value = animation.AddValue(engLayoutAnimation::PROP_FADE);
    value->SetStart(1.0f);
    value->SetEnd(0.0f);
    value->SetTime(seconds);
    return animation;
}

// An update stops its pass over the animations as soon as one has ended. Both fades last 0.1 s and
// the step is 0.2 s, yet a ends in the first update and b only in the second. Code that waits for
// several animations has to allow for the extra frames.
TEST(Layout, AtMostOneAnimationEndsPerUpdate) {
    UiWorld w;
    w.PutLayout("anims", Objects("<obj class=\"object\" name=\"a\" var=\"a\"/>"
                                 "<obj class=\"object\" name=\"b\" var=\"b\"/>"));
    engLayout layout;
    ASSERT_TRUE(layout.Load("anims"));
    // Drops the init events from loading, so that the lists below hold animation events alone.
    layout.ClearEvents();
    ASSERT_TRUE(layout.AddAnimationToVar(Fade(0.1f), 0, "a"));
    ASSERT_TRUE(layout.AddAnimationToVar(Fade(0.1f), 0, "b"));
    EXPECT_TRUE(layout.IsAnimating(layout.FindObject("a")));
    layout.Update(0.2f);
    EXPECT_EQ(Events(layout), (std::vector<std::string>{"a animstart", "b animstart", "a animend"}));
    EXPECT_EQ(layout.GetAnimationCount(), 1);
    EXPECT_EQ(layout.FindObject("b")->GetAlpha(), 1.0f) << "the pass ended before it";
    layout.Update(0.2f);
    EXPECT_EQ(Events(layout), (std::vector<std::string>{"b animend"}));
    EXPECT_EQ(layout.FindObject("b")->GetAlpha(), 0.0f);
    EXPECT_FALSE(layout.HasAnimations());
}

// Goes through the refusals one by one, each with its own log line, and then through what removal
// does to a running animation.
TEST(Layout, AnimationsStartOnlyOnObjectsOfTheLayoutAndNamedOnesMustExist) {
    UiWorld w;
    w.engine.PutFile(L"data/animation.xml",
                     "<all><pulse time=\"1\"><scale begin=\"1\" end=\"2\"/></pulse></all>");
    engLayout layout;
    layout.SetName("main");
    // A null target stands for the root object, and a layout without children has none to animate.
    EXPECT_FALSE(layout.AddAnimation(Fade(1.0f), 0, nullptr));
    EXPECT_TRUE(w.log.Has(L"engLayout::AddAnimation() Trying to apply anim to empty layout",
                          engLog::LEVEL_WARNING));
    Probe* first = PlacedProbe(layout, 0.0f, 0.0f, 10.0f, 10.0f);
    first->SetVar("first");
    engLayout other;
    other.SetName("side");
    Probe* stranger = PlacedProbe(other, 0.0f, 0.0f, 10.0f, 10.0f);
    stranger->SetName("s");
    // The message quotes the names of both layouts, which is why they were named above.
    EXPECT_FALSE(layout.AddAnimation(Fade(1.0f), 0, stranger));
    EXPECT_TRUE(w.log.Has(L"engLayout::AddAnimation() Trying to apply anim to object(s) from "
                          L"another layout(side) while in (main) layout",
                          engLog::LEVEL_WARNING));
    EXPECT_FALSE(layout.AddAnimationByName("wobble", 0, first));
    EXPECT_TRUE(w.log.Has(L"engLayout::AddAnimation() Can't find layout anim 'wobble'",
                          engLog::LEVEL_WARNING));
    // "pulse" does exist, so it is the var that fails here. An unknown var is logged at debug
    // level, an unknown animation as a warning.
    EXPECT_FALSE(layout.AddAnimationByNameToVar("pulse", 0, "second"));
    EXPECT_TRUE(w.log.Has(L"engLayout::AddAnimation() Can't find 'second' object in layout 'main'",
                          engLog::LEVEL_DEBUG));

    // No target: the root object; reversed by a flag.
    EXPECT_TRUE(layout.AddAnimationByName("PULSE", 1, nullptr));
    // The name is found whatever its case, and the start value shows at once, before any update.
    // Run in reverse, the scale of 1 to 2 begins at 2.
    EXPECT_EQ(first->GetScale(), vec2<float>(2.0f, 2.0f));
    EXPECT_TRUE(layout.GetAnimation(0)->IsRunningReverse());
    layout.RemoveAnimationsOf(first);
    // Removal jumps to the end of the run and doesn't freeze the object midway. For a reversed
    // pulse that end is the scale's begin value, 1.
    EXPECT_EQ(first->GetScale(), vec2<float>(1.0f, 1.0f)) << "removing shows the final state";
    layout.AddAnimation(Fade(1.0f), 0, first);
    layout.AddAnimation(Fade(1.0f), 0, first);
    layout.RemoveAllAnimations();
    EXPECT_EQ(layout.GetAnimationCount(), 0);
    // No update has run since the fades were added, so the 0 comes from their removal alone.
    EXPECT_EQ(first->GetAlpha(), 0.0f);
}

// The animation and the focus both refer to object a, which the second Load destroys. If either
// outlived it, the Update and Key calls at the end would reach a deleted object.
TEST(Layout, ReleasingOrReloadingDropsAnimationsAndFocusWithTheObjects) {
    UiWorld w;
    w.PutLayout("one", Objects("<obj class=\"object\" name=\"a\" var=\"a\" size=\"100|100\"/>"));
    w.PutLayout("two", Objects("<obj class=\"object\" name=\"b\" var=\"b\"/>"));
    engLayout layout;
    ASSERT_TRUE(layout.Load("one"));
    layout.LoadAll();
    ASSERT_TRUE(layout.AddAnimationToVar(Fade(1.0f), 0, "a"));
    ASSERT_TRUE(layout.SetFocusByVar("a"));
    ASSERT_TRUE(layout.Load("two"));
    EXPECT_EQ(layout.GetAnimationCount(), 0);
    EXPECT_EQ(layout.GetFocus(), nullptr);
    layout.Update(0.5f);
    // Keys go to the focus, and without one the key isn't consumed.
    EXPECT_FALSE(layout.Key(65, true));
}

// ---- Cloning and removing -----------------------------------------------------------

TEST(Layout, ACloneOfALoadedLayoutHoldsEachObjectOnce) {
    UiWorld w;
    w.PutLayout("panel", Objects("<obj class=\"object\" name=\"a\" var=\"a\" center=\"5|6\">"
                                 "<obj class=\"object\" name=\"b\" var=\"b\"/></obj>",
                                 " size=\"300|200\""));
    engLayout layout;
    ASSERT_TRUE(layout.Load("panel"));
    // Moved after loading, so the copy must take its position from the live layout and not from
    // the file.
    layout.SetPosition(7.0f, 8.0f);
    engLayout* copy = static_cast<engLayout*>(layout.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsValid());
    EXPECT_EQ(copy->GetName(), "panel");
    EXPECT_EQ(copy->GetSize(), vec2<float>(300.0f, 200.0f));
    EXPECT_EQ(copy->GetPosition(), vec2<float>(7.0f, 8.0f));
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"a", "b"}));
    // The copy's index has to point into its own tree; a pointer to the source's object would
    // dangle once the source is gone.
    EXPECT_EQ(copy->FindObject("b"), copy->GetChild(0)->GetChild(0));
    EXPECT_EQ(copy->FindObject("b")->GetLayout(), copy);
    EXPECT_EQ(copy->GetChild(0)->GetPosition(), vec2<float>(5.0f, 6.0f));
    // Children announce themselves before their parent here, unlike the order in which names are
    // listed. One event for each object also shows that none was added twice.
    EXPECT_EQ(Events(*copy), (std::vector<std::string>{"b init", "a init"}));
    // Clone hands the copy to the caller, who has to delete it.
    delete copy;
}

// Detaching an object has to take its whole subtree out of the index, and a remembered lookup must
// not bring it back.
TEST(Layout, RemovedObjectsLeaveTheVarIndexAndTheLookupCache) {
    UiWorld w;
    w.PutLayout("list", Objects("<obj class=\"object\" name=\"row\"><obj class=\"object\" "
                                "name=\"cell\" var=\"cell\"/></obj>"
                                "<obj class=\"object\" name=\"spare\" var=\"cell\"/>"
                                "<obj class=\"object\" name=\"solo\" var=\"solo\"/>"));
    engLayout layout;
    ASSERT_TRUE(layout.Load("list"));
    // Both pointers are taken before anything is removed, because removal shifts the child
    // indices.
    engLayoutObject* row = layout.GetChild(0);
    engLayoutObject* solo = layout.GetChild(2);
    // These two lookups come first on purpose: they leave answers in the lookup cache, which would
    // be stale after the removals.
    EXPECT_EQ(layout.FindObject("cell"), row->GetChild(0));
    EXPECT_EQ(layout.FindObject("solo"), solo);
    layout.RemoveChild(row, false);
    // Removing row takes cell with it. The spare object has the same var and is now child 0, so it
    // becomes the answer.
    EXPECT_EQ(layout.FindObject("cell"), layout.GetChild(0)) << "the object that stays takes over";
    layout.RemoveChild(solo, false);
    EXPECT_EQ(layout.FindObject("solo"), nullptr);
    EXPECT_EQ(layout.FindObject("SOLO"), nullptr);
    delete row;
    delete solo;
}

// ---- Saving -------------------------------------------------------------------------

TEST(Layout, SaveWritesOnlyUnderAGameLanguageFolder) {
    struct Case {
        // A null pointer stands for an engine that has no such string at all, which is a different
        // case from an empty one.
        const wchar_t* folder;
        bool saved;
    };
    // Only a relative folder of a known language passes. An unknown language, a path that climbs
    // out with "..", and an absolute path that merely ends in lang/english/ are all refused.
    const Case cases[] = {
        {L"lang/english/", true},   {L"lang/chinese/", true},  {L"lang/klingon/", false},
        {L"lang/../../etc/", false}, {L"/tmp/lang/english/", false}, {L"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder ? testsupport::Narrow(c.folder) : "(none)");
        // A fresh world for each case keeps the written files and the log counts apart.
        UiWorld w;
        if (c.folder)
            w.engine.strings[IEngine::STRING_LANGUAGE_FOLDER] = c.folder;
        else
            w.engine.strings.erase(IEngine::STRING_LANGUAGE_FOLDER);
        engLayout layout;
        layout.SetName("menu");
        EXPECT_EQ(layout.Save(), c.saved);
        // Built for refused folders as well, so the check can show that nothing was written at the
        // path a careless join would give.
        const std::wstring path = std::wstring(c.folder ? c.folder : L"") + L"layouts/menu.xml";
        EXPECT_EQ(w.engine.FileContent(path).has_value(), c.saved);
        EXPECT_EQ(w.log.CountContaining(L"is not a language folder; 'menu' not saved"),
                  c.saved ? 0u : 1u);
    }
}

// A failed write must leave the earlier file whole, so that a full disk doesn't cost the user the
// last good layout.
TEST(Layout, AFailedSaveIsReportedAndLeavesTheOldFile) {
    UiWorld w;
    w.engine.strings[IEngine::STRING_LANGUAGE_FOLDER] = L"lang/english/";
    w.engine.PutFile(L"lang/english/layouts/menu.xml", "old");
    engLayout layout;
    layout.SetName("menu");
    layout.AddChild(LayoutFactoryRegistry::Instance()->Find("object")->Create("a"), false, false);
    // With this budget the write fails; the -1 further down lifts the limit.
    w.engine.writeBudget = 10;
    EXPECT_FALSE(layout.Save());
    EXPECT_EQ(w.engine.FileContent(L"lang/english/layouts/menu.xml"), std::string("old"));
    EXPECT_EQ(w.log.CountContaining(L"engLayout::SaveToFile() Can't write "
                                    L"'lang/english/Layouts/menu.xml'"),
              1u);
    w.engine.writeBudget = -1;
    // The failure leaves the layout usable: the same object saves as soon as writing works again.
    EXPECT_TRUE(layout.Save());
    EXPECT_NE(w.engine.FileContent(L"lang/english/layouts/menu.xml"), std::string("old"));
}

}  // namespace
