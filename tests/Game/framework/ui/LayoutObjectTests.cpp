// Layout objects: flags, transforms, hover and presses, unique names,
// children, draw colours, cloning; and the requests that change them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/core/engXml.h"

namespace {

using uitest::PlacedProbe;
using uitest::Probe;
using uitest::UiWorld;

TEST(LayoutObject, StartsWithItsDefaultFlagsSizeAndColour) {
    UiWorld w;
    engLayoutObject object;
    // Bits 0 and 1 are on, 2 and 3 are off, and the rest from 4 up are on. Going up to FLAG_COUNT
    // means that a new flag which starts off will fail here until it is listed.
    for (int bit = 0; bit < engLayoutObject::FLAG_COUNT; ++bit)
        EXPECT_EQ(object.GetFlag(bit), bit == 0 || bit == 1 || bit >= 4) << "bit " << bit;
    EXPECT_EQ(object.GetSize(), vec2<float>(50.0f, 50.0f));
    EXPECT_EQ(*object.GetColor(), TBaseColor<int>(255, 255, 255, 255));
    EXPECT_EQ(object.GetHintId(), -1);
    EXPECT_TRUE(object.GetClassName().empty());
    // Without children, index 0 is already out of range. GetChild answers null on both sides of
    // the range, so callers can probe without asking for the count.
    EXPECT_EQ(object.GetChild(0), nullptr);
    EXPECT_EQ(object.GetChild(-1), nullptr);
}

TEST(LayoutObject, ChildrenComposeParentRotationAndScale) {
    UiWorld w;
    engLayoutObject root;
    engLayoutObject* parent = new engLayoutObject();
    root.AddChild(parent, false, false);
    parent->SetPosition(100.0f, 50.0f);
    parent->SetAngle(90.0f);
    parent->SetScale(2.0f);
    engLayoutObject* child = new engLayoutObject();
    parent->AddChild(child, false, false);
    child->SetPosition(10.0f, 0.0f);
    // An object's own angle turns it about its own position, so this does not change where the
    // child stands.
    child->SetAngle(15.0f);
    // World matrices are worked out during the update. A step of zero brings them up to date
    // without any time passing.
    root.Update(0.0f);
    // A child at (10, 0) of a parent turned by 90 degrees sits above it,
    // twice as far away.
    EXPECT_NEAR(child->GetWorldPosition().x, 100.0f, 1e-4f);
    EXPECT_NEAR(child->GetWorldPosition().y, 30.0f, 1e-4f);
    // The third column of the matrix holds the translation, so m02 repeats the world x.
    EXPECT_NEAR(child->GetWorldMatrix().m02, 100.0f, 1e-4f);
    vec2<float> local;
    // The point is the child's own world position, which must be the origin of its local space
    // whatever its angle and scale.
    child->WorldToLocal(local, vec2<float>(100.0f, 30.0f));
    EXPECT_NEAR(local.x, 0.0f, 1e-4f);
    EXPECT_NEAR(local.y, 0.0f, 1e-4f);
    // The inverse way: the point lies (20, 0) from the parent. Taking back the scale of 2 and the
    // turn of 90 degrees gives (0, 10) in the parent's space.
    child->SetWorldPosition(vec2<float>(120.0f, 50.0f));
    EXPECT_NEAR(child->GetPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(child->GetPosition().y, 10.0f, 1e-4f);
}

TEST(LayoutObject, APausedObjectKeepsItsTransformButItsChildrenStand) {
    UiWorld w;
    engLayoutObject root;
    Probe* paused = PlacedProbe(root, 0.0f, 0.0f, 10.0f, 10.0f);
    Probe* below = PlacedProbe(*paused, 5.0f, 0.0f, 10.0f, 10.0f);
    paused->SetFlag(engLayoutObject::FLAG_PAUSED, true);
    // Moved while paused, so that the object's own transform and those of its children can be told
    // apart after the update.
    paused->SetPosition(40.0f, 0.0f);
    root.Update(0.1f);
    EXPECT_EQ(paused->GetWorldPosition(), vec2<float>(40.0f, 0.0f));
    EXPECT_EQ(below->GetWorldPosition(), vec2<float>(5.0f, 0.0f)) << "not updated below a pause";
    paused->SetFlag(engLayoutObject::FLAG_PAUSED, false);
    root.Update(0.1f);
    // Once the pause ends, the next update passes the move on: 40 + 5.
    EXPECT_EQ(below->GetWorldPosition(), vec2<float>(45.0f, 0.0f));
}

TEST(LayoutObject, EverySetPositionReevaluatesHoverAtTheRestingPointer) {
    UiWorld w;
    engLayoutObject root;
    Probe* probe = PlacedProbe(root, 100.0f, 100.0f, 20.0f, 20.0f);
    // The pointer moves without an event reaching the object.
    w.PointerAt(105, 105);
    // A move by one unit is enough: SetPosition asks where the pointer is now, finds (105, 105)
    // over the object and enters hover.
    probe->SetPosition(101.0f, 100.0f);
    EXPECT_TRUE(probe->IsHovered());
    w.PointerAt(300, 300);
    // The same position again returns without a new test, so the hover state stays although the
    // pointer has left. It is put right at the next real change, two lines below.
    probe->SetPosition(101.0f, 100.0f);
    EXPECT_TRUE(probe->IsHovered()) << "no change of position, no re-evaluation";
    probe->SetPosition(102.0f, 100.0f);
    EXPECT_FALSE(probe->IsHovered());
    // Each hook is called once for each change of state, not once for each evaluation.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"hover in", "hover out"}));
}

TEST(LayoutObject, APressIsTakenOnlyByAHoveredObjectWithFlag8) {
    struct Case {
        // The hook is the word the probe logs, or null where nothing is to be logged. It is kept
        // apart from "taken" because an object can be told of a button without claiming it.
        int kind;
        bool flag8;
        bool taken;
        const char* hook;
    };
    // The press without the flag still reaches the hook but is not taken, and a release is passed
    // on and never taken. A left double click gives neither a hook nor a claim in these cases.
    const Case cases[] = {
        {IEngine::MOUSE_LEFT_DOWN, true, true, "button 0 down"},
        {IEngine::MOUSE_RIGHT_DOWN, true, true, "button 1 down"},
        {IEngine::MOUSE_MIDDLE_DOWN, true, true, "button 2 down"},
        {IEngine::MOUSE_LEFT_DOWN, false, false, "button 0 down"},
        {IEngine::MOUSE_MIDDLE_UP, true, false, "button 2 up"},
        {IEngine::MOUSE_LEFT_DOUBLE, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.flag8 ? " with" : " without") + " flag 8");
        UiWorld w;
        engLayoutObject root;
        Probe* probe = PlacedProbe(root, 50.0f, 50.0f, 20.0f, 20.0f);
        probe->SetFlag(engLayoutObject::FLAG_TAKES_PRESS, c.flag8);
        // Hover must be set by a move first, since a press by itself is only offered to an object
        // already hovered. The move is not taken either.
        EXPECT_FALSE(probe->OnPointer(IEngine::MOUSE_MOVE, vec2<int>(55, 55)));
        // Drops the "hover in" of the move, so that only the button's own hook is compared.
        probe->calls.clear();
        EXPECT_EQ(probe->OnPointer(c.kind, vec2<int>(55, 55)), c.taken);
        EXPECT_EQ(probe->calls, c.hook ? std::vector<std::string>{c.hook}
                                       : std::vector<std::string>{});
        // Away from the object nothing is taken.
        probe->OnPointer(IEngine::MOUSE_MOVE, vec2<int>(0, 0));
        EXPECT_FALSE(probe->OnPointer(c.kind, vec2<int>(0, 0)));
    }
}

TEST(LayoutObject, TheWheelNeverChangesHoverAndHiddenOrDisabledSubtreesSeeNothing) {
    UiWorld w;
    engLayoutObject root;
    Probe* probe = PlacedProbe(root, 50.0f, 50.0f, 20.0f, 20.0f);
    // The wheel turns over the object before any move, and this does not count as the pointer
    // arriving.
    root.OnPointer(IEngine::MOUSE_WHEEL, vec2<int>(55, 55));
    EXPECT_FALSE(probe->IsHovered());
    root.OnPointer(IEngine::MOUSE_MOVE, vec2<int>(55, 55));
    // Likewise a wheel event far outside does not end the hover; only the move before it counted.
    root.OnPointer(IEngine::MOUSE_WHEEL, vec2<int>(0, 0));
    EXPECT_TRUE(probe->IsHovered());

    // Hiding a hovered object leaves hover at once; showing it again under a
    // resting pointer hovers it without motion.
    w.PointerAt(55, 55);
    probe->calls.clear();
    probe->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    EXPECT_FALSE(probe->IsHovered());
    // The pointer is still over the object, so a false here comes from its being hidden.
    EXPECT_FALSE(root.OnPointer(IEngine::MOUSE_LEFT_DOWN, vec2<int>(55, 55)));
    probe->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    EXPECT_TRUE(probe->IsHovered());
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"hover out", "hover in"}));

    probe->SetFlag(engLayoutObject::FLAG_ENABLED, false);
    // Cleared after the flag is changed, so that hooks called by disabling are not mistaken for an
    // answer to the press.
    probe->calls.clear();
    root.OnPointer(IEngine::MOUSE_LEFT_DOWN, vec2<int>(55, 55));
    EXPECT_TRUE(probe->calls.empty());
}

TEST(LayoutObject, ChildAtSkipsLockedAndHiddenObjectsAndWhatIsInside) {
    UiWorld w;
    engLayoutObject root;
    Probe* back = PlacedProbe(root, 50.0f, 50.0f, 100.0f, 100.0f);
    // Lies inside "back" at the same centre, so that the search has to choose between a parent and
    // its child.
    Probe* inner = PlacedProbe(*back, 0.0f, 0.0f, 20.0f, 20.0f);
    Probe* front = PlacedProbe(root, 50.0f, 50.0f, 10.0f, 10.0f);
    const vec2<float> centre(50.0f, 50.0f);
    EXPECT_EQ(root.ChildAt(centre), front) << "the last child is on top";
    front->SetFlag(engLayoutObject::FLAG_LOCKED, true);
    // With the front one passed over, the search goes down into "back" and prefers its child,
    // which is drawn over it.
    EXPECT_EQ(root.ChildAt(centre), inner);
    back->SetFlag(engLayoutObject::FLAG_LOCKED, true);
    // Locking "back" takes "inner" out as well, though "inner" is not locked itself. "front" is
    // still locked from before, so nothing is left, and the result is null and not the root.
    EXPECT_EQ(root.ChildAt(centre), nullptr);
    back->SetFlag(engLayoutObject::FLAG_LOCKED, false);
    back->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    EXPECT_EQ(root.ChildAt(centre), nullptr);
    EXPECT_EQ(root.ChildAt(vec2<float>(500.0f, 500.0f)), nullptr);
}

// ---- Names --------------------------------------------------------------------------

engLayoutObject* ObjectNamed(const std::string& name) {
    // The caller owns the object until AddChild takes it over.
    engLayoutObject* object = new engLayoutObject();
    object->SetName(name);
    return object;
}

TEST(LayoutObject, InsertedNamesAreMadeUniqueInTheWholeTree) {
    struct Case {
        std::vector<std::string> existing;
        std::string inserted;
        std::string expected;
    };
    std::vector<std::string> slots;
    // Fills slot1 to slot999 for the case in which no free number is left.
    for (int i = 1; i <= 999; ++i) slots.push_back("slot" + std::to_string(i));
    // Digits at the end of a name are split off and counted up until a name is free: "slot1"
    // beside slot1, slot2 and slot4 becomes "slot3", and "7" is all digits, so its base is empty
    // and it becomes "8". Names clash without regard to letter case. Digits that do not fit an int
    // count as part of the base and get a "1" behind them, while the largest int itself still goes
    // up by one.
    const Case cases[] = {
        {{"panel"}, "button", "button"},
        // No trailing digits: "1" is added without a further test.
        {{"button", "button1"}, "button", "button1"},
        {{"button", "button1"}, "button1", "button2"},
        {{"BUTTON"}, "button", "button1"},
        {{"slot1", "slot2", "slot4"}, "slot1", "slot3"},
        {{"7"}, "7", "8"},
        // All of slot2 .. slot999 taken: the bare base.
        {slots, "slot1", "slot"},
        // Too long for an int: no digits.
        {{"slot99999999999"}, "slot99999999999", "slot999999999991"},
        {{"a2147483647"}, "a2147483647", "a2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inserted);
        UiWorld w;
        engLayoutObject root;
        engLayoutObject* group = ObjectNamed("group");
        root.AddChild(group, false, false);
        // Found anywhere below the root, not only among the parent's children.
        for (const std::string& name : c.existing) group->AddChild(ObjectNamed(name), false, false);
        engLayoutObject* object = ObjectNamed(c.inserted);
        // The third argument turns renaming on. The clashing names are one level further down, in
        // "group", so looking through the direct children of the root would miss them.
        root.AddChild(object, false, true);
        EXPECT_EQ(object->GetName(), c.expected);
    }
}

TEST(LayoutObject, TheChildrenOfAnInsertedObjectAreRenamedAgainstTheSameRoot) {
    UiWorld w;
    engLayoutObject root;
    engLayoutObject* holder = ObjectNamed("holder");
    root.AddChild(holder, false, false);
    holder->AddChild(ObjectNamed("icon"), false, false);
    // Built outside the tree with the same names as the holder and its child. Nothing is renamed
    // until the whole piece is inserted.
    engLayoutObject* copy = ObjectNamed("holder");
    copy->AddChild(ObjectNamed("icon"), false, false);
    copy->AddChild(ObjectNamed("label"), false, false);
    // Deep in the tree the top-most ancestor is the root.
    holder->AddChild(copy, false, true);
    EXPECT_EQ(copy->GetName(), "holder1");
    EXPECT_EQ(copy->GetChild(0)->GetName(), "icon1");
    // A name that is free stays as it is, so renaming touches only what clashes.
    EXPECT_EQ(copy->GetChild(1)->GetName(), "label");
    // Without the option nothing is renamed.
    engLayoutObject* plain = ObjectNamed("holder");
    root.AddChild(plain, false, false);
    EXPECT_EQ(plain->GetName(), "holder");
}

// ---- Children -----------------------------------------------------------------------

TEST(LayoutObject, KeepScreenPositionSumsRoundedPositionsWithoutRotationOrScale) {
    UiWorld w;
    engLayoutObject root;
    engLayoutObject* outer = new engLayoutObject();
    root.AddChild(outer, false, false);
    // The fractions are chosen to show the rounding, and the angle and scale below to show that
    // they have no part in the sum.
    outer->SetPosition(10.5f, 20.4f);
    outer->SetAngle(90.0f);
    outer->SetScale(3.0f);
    engLayoutObject* inner = new engLayoutObject();
    outer->AddChild(inner, false, false);
    // Halves round upwards: 10.5 above becomes 11, while -2.5 here becomes -2 and not -3. This
    // gives offsets of 14 and 18, so the child moves from (100, 100) to (86, 82).
    inner->SetPosition(3.49f, -2.5f);
    engLayoutObject* child = new engLayoutObject();
    child->SetPosition(100.0f, 100.0f);
    // (11 + 3 + 0, 20 + -2 + 0)
    inner->AddChild(child, true, false);
    EXPECT_EQ(child->GetPosition(), vec2<float>(86.0f, 82.0f));
    // Removal adds the same rounded sums back, so adding and removing return the child exactly to
    // where it began as long as the parents have not moved.
    inner->RemoveChild(child, true);
    EXPECT_EQ(child->GetPosition(), vec2<float>(100.0f, 100.0f));
    EXPECT_EQ(child->GetLayout(), nullptr);
    EXPECT_EQ(inner->GetChildCount(), 0);
    // RemoveChild gives the object back to the caller, who must delete it; the tree no longer
    // will.
    delete child;
}

TEST(LayoutObject, InsertChildPlacesByIndexAndRemoveChildIgnoresStrangers) {
    UiWorld w;
    engLayoutObject root;
    engLayoutObject* a = ObjectNamed("a");
    engLayoutObject* b = ObjectNamed("b");
    engLayoutObject* c = ObjectNamed("c");
    root.AddChild(a, false, false);
    // An index beyond the end appends: with one child present, index 5 puts "b" at position 1, and
    // inserting "c" at the front then moves it to 2.
    root.InsertChild(5, b, false, false);
    root.InsertChild(0, c, false, false);
    EXPECT_EQ(root.GetChild(0), c);
    EXPECT_EQ(root.GetChild(1), a);
    EXPECT_EQ(root.GetChild(2), b);
    EXPECT_EQ(b->GetIndexInParent(), 2);
    EXPECT_EQ(root.GetChild(3), nullptr);
    // Never a child of the root and on the stack, so RemoveChild must leave both it and the list
    // alone.
    engLayoutObject stranger;
    root.RemoveChild(&stranger, false);
    EXPECT_EQ(root.GetChildCount(), 3);
    // The search by name ignores letter case.
    EXPECT_EQ(root.FindChild("B"), b);
}

TEST(LayoutObject, ChildrenOfAnObjectThatNeverRanInitGoWithIt) {
    UiWorld w;
    // The counter is static and may hold deletions from other tests.
    Probe::destroyed = 0;
    {
        engLayoutObject root;
        Probe* probe = new Probe();
        root.AddChild(probe, false, false);
        probe->AddChild(new Probe(), false, false);
        // Init was never called, so the root is not valid. Its destructor must free the children
        // all the same, or everything built before Init would leak.
        EXPECT_FALSE(root.IsValid());
    }
    // Both levels are counted: the child and the child's own child.
    EXPECT_EQ(Probe::destroyed, 2);
}

TEST(LayoutObject, AlphaFadesTheDrawColourOfTheSubtree) {
    UiWorld w;
    engLayoutObject root;
    engLayoutObject* child = new engLayoutObject();
    root.AddChild(child, false, false);
    root.SetAlpha(0.5f);
    // The child's own alpha was not changed; GetAlpha includes the parent's, and no update is
    // needed between the two calls.
    EXPECT_EQ(child->GetAlpha(), 0.5f);
    TBaseColor<int> out;
    child->GetDrawColor(out);
    // White times 0.5 gives 127.5, cut to 127, in the colour channels as well as in alpha. The
    // fade scales all four components.
    EXPECT_EQ(out, TBaseColor<int>(127, 127, 127, 127));
    // Clamped after the fade: 301 still counts for more than 255.
    child->GetDrawColor(out, TBaseColor<int>(301, 101, -5, 255));
    EXPECT_EQ(out, TBaseColor<int>(150, 50, 0, 127));
    root.SetAlpha(1.0f);
    // With an alpha of 1 neither the fade nor the clamp is applied, so values outside 0 to 255
    // pass through as they came.
    child->GetDrawColor(out, TBaseColor<int>(301, 101, -5, 255));
    EXPECT_EQ(out, TBaseColor<int>(301, 101, -5, 255)) << "untouched while opaque";
}

class DrawProbe : public engLayoutObject {
public:
    // The probes write to a list that the test owns, so the list must outlive them.
    explicit DrawProbe(std::vector<std::string>* log_) : out(log_) {}
    void OnDraw() override { out->push_back(GetName()); }
    std::vector<std::string>* out;
};

// Called twice for an object, first with "before" set, when the answer decides whether it is
// drawn, and again afterwards. The flag is tested here as well, so hidden objects stay undrawn
// when this listener gives the answer.
class SkippingListener : public engLayout::Listener {
public:
    bool DrawObject(engLayoutObject* object, bool before) override {
        if (!before) after.push_back(object->GetName());
        return object->GetFlag(engLayoutObject::FLAG_VISIBLE) && object->GetName() != "skipped";
    }
    std::vector<std::string> after;
};

TEST(LayoutObject, ChildrenMarkedBeforeDrawUnderTheirParentAndTheRestOverIt) {
    UiWorld w;
    // Declared before the layout and so destroyed after it, since the probes in the layout hold a
    // pointer to it.
    std::vector<std::string> drawn;
    engLayout layout;
    // Returns the probe so that a case can set one more property on it directly. The parent owns
    // the probe from AddChild on.
    auto add = [&](engLayoutObject& parent, const char* name, bool before) {
        DrawProbe* probe = new DrawProbe(&drawn);
        probe->SetName(name);
        probe->SetDrawnBefore(before);
        parent.AddChild(probe, false, false);
        return probe;
    };
    DrawProbe* parent = add(layout, "parent", false);
    add(*parent, "over", false);
    add(*parent, "under", true);
    add(*parent, "hidden", false)->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    add(*parent, "faded", false)->SetAlpha(0.0f);
    add(layout, "skipped", false);
    add(layout, "top", false);
    // The objects directly below the layout are initialised one by one before LoadAll; indexes 1
    // and 2 are "skipped" and "top".
    parent->Init();
    layout.GetChild(1)->Init();
    layout.GetChild(2)->Init();
    layout.LoadAll();
    layout.Draw();
    // "under" was added after "over" but comes first because of its mark. "hidden" and "faded" are
    // missing: one has its flag off, the other has an alpha of zero. Without a listener, "skipped"
    // is drawn like the rest.
    EXPECT_EQ(drawn, (std::vector<std::string>{"under", "parent", "over", "skipped", "top"}));
    // Drawing must not leave a faded alpha set in the engine, or whatever is drawn next would be
    // faded too.
    EXPECT_EQ(w.engine.colour[3], 255);

    drawn.clear();
    auto* listener = new SkippingListener();
    layout.SetListener(listener);
    layout.Draw();
    EXPECT_EQ(drawn, (std::vector<std::string>{"under", "parent", "over", "top"}));
    // Told after every object, skipped ones and the layout itself included.
    EXPECT_EQ(listener->after, (std::vector<std::string>{"under", "over", "hidden", "faded",
                                                         "parent", "skipped", "top", "layout"}));
}

// ---- Requests -----------------------------------------------------------------------

TaggedValue List(std::vector<TaggedValue> items) { return TaggedValue::FromList(items); }

TEST(LayoutRequest, KindsTwoToEightChangeTheirProperty) {
    UiWorld w;
    engLayoutObject object;
    object.Init();
    struct Case {
        int kind;
        TaggedValue value;
        bool applied;
    };
    // All rows act on one object in this order, so a later row writes over an earlier one and a
    // refused row must leave the last good value. A single number sets both parts of a position or
    // scale. Text that is only partly a number, such as "45deg", and a list of the wrong length
    // are refused whole.
    const Case cases[] = {
        {engLayoutRequest::KIND_POSITION, List({10, 20}), true},
        {engLayoutRequest::KIND_POSITION, TaggedValue("7"), true},
        {engLayoutRequest::KIND_ANGLE, TaggedValue("45"), true},
        {engLayoutRequest::KIND_ANGLE, TaggedValue("45deg"), false},
        {engLayoutRequest::KIND_ANGLE, List({1, 2}), false},
        {engLayoutRequest::KIND_SCALE, TaggedValue("2"), true},
        {engLayoutRequest::KIND_SCALE, List({4}), true},
        {engLayoutRequest::KIND_SCALE, List({2, 3}), true},
        {engLayoutRequest::KIND_COLOR, List({10, 20, 30}), true},
        {engLayoutRequest::KIND_COLOR, List({1, 2}), false},
        {engLayoutRequest::KIND_COLOR, TaggedValue(9), false},
        {engLayoutRequest::KIND_ALPHA, TaggedValue(0.25f), true},
        {engLayoutRequest::KIND_ENABLED, TaggedValue("false"), true},
    };
    std::vector<bool> results;
    // Every row is applied before anything is compared, so the state checked below is what the
    // last accepted row of each kind left.
    for (const Case& c : cases) results.push_back(object.ApplyValue(c.kind, c.value));
    std::vector<bool> expected;
    for (const Case& c : cases) expected.push_back(c.applied);
    EXPECT_EQ(results, expected);
    EXPECT_EQ(object.GetPosition(), vec2<float>(7.0f, 7.0f));
    EXPECT_EQ(object.GetAngle(), 45.0f);
    EXPECT_EQ(object.GetScale(), vec2<float>(2.0f, 3.0f));
    // The colour was given with three numbers, so alpha is filled with 255. The refused two-number
    // list after it changed nothing.
    EXPECT_EQ(*object.GetColor(), TBaseColor<int>(10, 20, 30, 255));
    EXPECT_EQ(object.GetAlpha(), 0.25f);
    EXPECT_FALSE(object.GetFlag(engLayoutObject::FLAG_ENABLED));
}

TEST(LayoutRequest, VisibilityFollowsTheBooleanReadingOfTheValue) {
    // Texts convert through the engine.
    UiWorld w;
    struct Case {
        TaggedValue value;
        bool visible;
    };
    // Text counts as true when it reads "true" in any letter case or is a number other than zero;
    // "yes" is neither and hides the object. A list of one item is read as that item.
    const Case cases[] = {
        {TaggedValue("FALSE"), false}, {TaggedValue("True"), true},  {TaggedValue("yes"), false},
        {TaggedValue("2"), true},      {TaggedValue("0"), false},    {TaggedValue(1), true},
        {TaggedValue(0.0f), false},    {List({TaggedValue("true")}), true},
    };
    for (const Case& c : cases) {
        std::string text;
        c.value.ToString(text);
        SCOPED_TRACE(text);
        engLayoutObject object;
        // Starts from the opposite state, so that a request which does nothing cannot pass.
        object.SetFlag(engLayoutObject::FLAG_VISIBLE, !c.visible);
        EXPECT_TRUE(object.ApplyValue(engLayoutRequest::KIND_VISIBLE, c.value));
        EXPECT_EQ(object.GetFlag(engLayoutObject::FLAG_VISIBLE), c.visible);
    }
    engLayoutObject object;
    // An empty value and a list of two have no boolean reading. They are refused, and the flag
    // keeps its default.
    EXPECT_FALSE(object.ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue()));
    EXPECT_FALSE(object.ApplyValue(engLayoutRequest::KIND_VISIBLE, List({1, 2})));
    EXPECT_TRUE(object.GetFlag(engLayoutObject::FLAG_VISIBLE));
}

class ValueWidget : public engLayoutObject {
public:
    bool OnRequest(const engLayoutRequest& request) override {
        // Logged before the answer is given, so requests that the widget refuses show up in the
        // list too.
        seen.push_back(request.kind);
        return request.kind >= engLayoutRequest::KIND_VALUE;
    }
    std::vector<int> seen;
};

TEST(LayoutRequest, OtherKindsGoToTheWidget) {
    UiWorld w;
    ValueWidget widget;
    EXPECT_FALSE(widget.ApplyValue(engLayoutRequest::KIND_NONE, TaggedValue()));
    EXPECT_FALSE(widget.ApplyValue(engLayoutRequest::KIND_EVENT, TaggedValue("click")));
    // The second argument counts on from KIND_VALUE: 0 arrives as kind 9 and 1 as kind 10.
    widget.SendValue(TaggedValue(3), 0);
    widget.SendValue(TaggedValue(3), 1);
    EXPECT_TRUE(widget.ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue()));
    // Kinds 0 and 1 reach the widget and are refused there, which is why the first two calls
    // return false. The kinds from 2 to 8 are handled by the object's own properties, as tested
    // above.
    EXPECT_EQ(widget.seen, (std::vector<int>{0, 1, 9, 10, 9}));
}

TEST(LayoutRequest, EventsMatchWordsAndNamesIgnoringCase) {
    UiWorld w;
    const engLayoutRequest click(nullptr, engLayoutRequest::KIND_EVENT, "OK", TaggedValue("click"));
    EXPECT_TRUE(click.IsAction("CLICK"));
    EXPECT_TRUE(click.IsClick());
    EXPECT_FALSE(click.IsUnclick());
    EXPECT_TRUE(click.IsFrom("ok"));
    // The whole name must match, so a longer name that begins with it does not.
    EXPECT_FALSE(click.IsFrom("ok2"));
    EXPECT_FALSE(click.IsFrom(nullptr));
    // The word is the same but the kind is not an event, so it is not a click.
    const engLayoutRequest notEvent(nullptr, engLayoutRequest::KIND_VALUE, "OK", TaggedValue("click"));
    EXPECT_FALSE(notEvent.IsClick());
    // Names are cut to 127 characters and matched by the cut text.
    const std::string longName(200, 'n');
    // 200 characters are given and 127 kept. Two longer names that differ only after that point
    // could not be told apart by their requests.
    const engLayoutRequest cut(nullptr, 1, longName.c_str(), TaggedValue("click"));
    EXPECT_EQ(std::string(cut.name.text), std::string(127, 'n'));
    EXPECT_TRUE(cut.IsFrom(std::string(127, 'N').c_str()));
}

// ---- Cloning ------------------------------------------------------------------------

TEST(LayoutObject, CloneCopiesThroughTheFactoryOrGivesNull) {
    UiWorld w;
    // Made by the factory so that it carries a class word; Clone needs that word to make the new
    // object.
    engLayoutObject* original =
        LayoutFactoryRegistry::Instance()->Find("object")->Create("frame");
    original->SetPosition(3.0f, 4.0f);
    original->SetVar("frame_var");
    original->AddChild(LayoutFactoryRegistry::Instance()->Find("object")->Create("inner"), false,
                       false);
    // Built in code: no class, no copy.
    original->AddChild(new engLayoutObject(), false, false);
    // The copy belongs to the caller and is bound to neither a parent nor a layout.
    engLayoutObject* copy = original->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "frame");
    EXPECT_EQ(copy->GetClassName(), "object");
    EXPECT_EQ(copy->GetPosition(), vec2<float>(3.0f, 4.0f));
    EXPECT_EQ(copy->GetVar(), "frame_var");
    // The original has two children, but the one without a class is left out of the copy. It does
    // not make the whole clone fail.
    ASSERT_EQ(copy->GetChildCount(), 1);
    EXPECT_EQ(copy->GetChild(0)->GetName(), "inner");
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetLayout(), nullptr);
    // Asked directly, the same object answers with null, so callers of Clone must test the result.
    EXPECT_EQ(original->GetChild(1)->Clone(), nullptr);

    // Only var and children are written for an object built in code.
    engXml document;
    original->GetChild(1)->SetVar("plain");
    // Without a class, its position, size and other properties are not written, so the file cannot
    // bring them back.
    original->GetChild(1)->SaveToXml(document.CreateRoot("root"));
    EXPECT_EQ(document.root.GetAttributeNames(), std::vector<std::string>{"var"});
    // The copy shares no children with the original, so each tree is deleted by itself.
    delete copy;
    delete original;
}

}  // namespace
