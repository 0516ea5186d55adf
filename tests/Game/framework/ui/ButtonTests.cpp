// Buttons and checkboxes driven by scripted pointer input: their events,
// the checked state and its requests, and which picture each look draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/ui/engLayoutButton.h"

namespace {

// Pointer steps at (x, y): a move, or a button going down or up.
struct Step {
    int kind;
    int x, y;
};

constexpr int kMove = IEngine::MOUSE_MOVE;
constexpr int kDown = IEngine::MOUSE_LEFT_DOWN;
constexpr int kUp = IEngine::MOUSE_LEFT_UP;
constexpr int kRightDown = IEngine::MOUSE_RIGHT_DOWN;
constexpr int kRightUp = IEngine::MOUSE_RIGHT_UP;

// Its child-event hook hears what its buttons tell it.
class Parent : public engLayoutObject {
public:
    void OnChildEvent(const engLayoutRequest& request) override {
        // Lets through value messages and drops the rest, such as clicks, so the list holds
        // changes of the checked state.
        if (request.kind != engLayoutRequest::KIND_VALUE) return;
        bool on = false;
        // If the value cannot be read as a flag, the false set above remains and is what gets
        // recorded.
        request.value.ToBool(on);
        heard.push_back(std::to_string(request.kind) + " " + request.name.c_str() + " " +
                        (on ? "true" : "false"));
    }
    std::vector<std::string> heard;
};

struct ButtonWorld : uitest::UiWorld {
    ButtonWorld() {
        for (const wchar_t* name : {L"gfx/up", L"gfx/over", L"gfx/down", L"gfx/off"}) {
            engine.PutFile(std::wstring(name) + L".png", "png");
            // The size is entered under the name without the extension. The XML gives a button no
            // size, so the 40 by 40 comes from here.
            engine.textureSizesByPath[name] = {40, 40};
        }
    }
    ~ButtonWorld() { layout.Release(); }

    // A 40 x 40 button around (100, 100), the only object of the layout;
    // images as given (all four by default).
    engLayoutButton* Make(const std::string& attributes,
                          const char* images = "image0=\"gfx/up\" image1=\"gfx/over\" "
                                               "image2=\"gfx/down\" image3=\"gfx/off\"",
                          const char* word = "button") {
        while (engLayoutObject* old = layout.GetChild(0)) {
            // Removing with false leaves the object to the caller, who deletes it. It has to leave
            // the layout first, as the loop takes the first child again each time and would
            // otherwise meet the deleted one.
            layout.RemoveChild(old, false);
            delete old;
        }
        // The word picks the class in the XML. A checkbox passes this cast as well, so both kinds
        // are tested through the same pointer type.
        auto* button = dynamic_cast<engLayoutButton*>(uitest::MakeObject(
            layout, std::string("<obj class=\"") + word + "\" center=\"100|100\" " + images + " " +
                        attributes + "/>"));
        // Making an object queues events such as "init". They are dropped here, so a test that
        // wants to see them has to make its button another way.
        layout.ClearEvents();
        return button;
    }
    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            // The pointer is placed before the event is sent, so a handler that asks for the
            // position finds the one the event carries.
            PointerAt(s.x, s.y);
            layout.OnPointer(s.kind, vec2<int>(s.x, s.y));
        }
    }
    // Each queued event as "name kind value".
    std::vector<std::string> Events() { return uitest::DrainEvents(layout); }
    void Mobile(bool on) {
        // The device class is set before the new app is built, so the app is constructed with it
        // in place. The new app is complete before the assignment destroys the old one, so for a
        // moment both exist.
        engine.intValues[IEngine::VALUE_DEVICE_CLASS] = on ? 1 : 0;
        app = std::make_unique<engGameApp>(L"1.2.3");
    }

    engLayout layout;
};

// The button covers 80 to 120 on both axes, so (100, 100) is its centre and (300, 300) lies well
// outside.
const Step kIn{kMove, 100, 100};
const Step kOut{kMove, 300, 300};
const Step kPress{kDown, 100, 100};
const Step kRelease{kUp, 100, 100};

// ---- Plain buttons ------------------------------------------------------------------

TEST(LayoutButton, ClickOnThePressUnclickOnTheReleaseOrOnLeavingWhilePressed) {
    ButtonWorld w;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> events;
        // The look after the last step: 0 normal, 1 hover, 2 pressed.
        int look;
    };
    // Events come from changes of the look and not from the raw input. A second press while
    // pressed adds no click, a release without a press gives nothing, and leaving while pressed
    // counts as a release. The right button does not change anything.
    const Case cases[] = {
        {"press and release", {kIn, kPress, kRelease}, {"ok 1 click", "ok 1 unclick"}, 1},
        {"press, then off", {kIn, kPress, kOut}, {"ok 1 click", "ok 1 unclick"}, 0},
        {"second press", {kIn, kPress, kPress}, {"ok 1 click"}, 2},
        {"release in the hover look", {kIn, kRelease}, {}, 1},
        {"release twice", {kIn, kPress, kRelease, kRelease}, {"ok 1 click", "ok 1 unclick"}, 1},
        {"right button", {kIn, {kRightDown, 100, 100}, {kRightUp, 100, 100}}, {}, 1},
        {"pass over", {kIn, kOut}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engLayoutButton* button = w.Make("var=\"ok\"");
        ASSERT_NE(button, nullptr);
        w.Run(c.steps);
        EXPECT_EQ(w.Events(), c.events);
        EXPECT_EQ(button->GetPointerState(), c.look);
        // The same world serves all cases. The pointer leaves the button before the next Make
        // deletes it, and the events of leaving are thrown away.
        w.Run({kOut});
        w.layout.ClearEvents();
    }
}

TEST(LayoutButton, APlainButtonKeepsItsStateSilentlyAndAnswersNoRequest) {
    ButtonWorld w;
    engLayoutButton* button = w.Make("var=\"b\"");
    // A plain button stores the flag but neither shows it nor tells anyone: the look stays normal
    // and the queue empty. Requests are refused with false and leave the flag alone, even one that
    // would clear it.
    button->SetChecked(true);
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(button->GetPointerState(), engLayoutImageHolder::LOOK_NORMAL);
    EXPECT_FALSE(button->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue()));
    EXPECT_FALSE(button->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(false)));
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(w.Events(), std::vector<std::string>());
}

// ---- Checkable buttons --------------------------------------------------------------

TEST(LayoutButton, ACheckablePressTogglesAndReportsUnderItsValueOrVar) {
    ButtonWorld w;
    struct Case {
        const char* attributes;
        const char* name;
    };
    // The value attribute, when there is one, names the button in its reports. Otherwise var does.
    for (const Case& c : {Case{"checkable=\"1\" var=\"b\"", "b"},
                          Case{"checkable=\"1\" var=\"b\" value=\"opt2\"", "opt2"}}) {
        SCOPED_TRACE(c.attributes);
        engLayoutButton* button = w.Make(c.attributes);
        // The press alone toggles, and the release must not toggle back. A checkable button sends
        // its new state in place of click and unclick, which the full list of events further down
        // confirms.
        w.Run({kIn, kPress, kRelease});
        EXPECT_TRUE(button->IsChecked());
        EXPECT_EQ(button->GetPointerState(), engLayoutImageHolder::LOOK_PRESSED);
        w.Run({kOut});
        EXPECT_EQ(button->GetPointerState(), engLayoutImageHolder::LOOK_PRESSED)
            << "a checked button keeps its look";
        // Unchecked by the second press while the pointer is still over it, the button goes to the
        // hover look and not to normal.
        w.Run({kIn, kPress});
        EXPECT_FALSE(button->IsChecked());
        EXPECT_EQ(button->GetPointerState(), engLayoutImageHolder::LOOK_HOVER);
        const std::string on = std::string(c.name) + " 9 true";
        const std::string off = std::string(c.name) + " 9 false";
        EXPECT_EQ(w.Events(), (std::vector<std::string>{on, off}));
        w.Run({kOut});
    }
}

TEST(LayoutButton, CheckRequestsSetSilentlyAnswerQueriesAndNeverUncheckByName) {
    ButtonWorld w;
    engLayoutButton* button = w.Make("checkable=\"1\" var=\"b\" value=\"Easy\"");
    struct Case {
        const char* what;
        int kind;
        const char* name;
        // An empty value with kind 9 is a query. With kind 10 it is the name above that counts.
        TaggedValue value;
        bool checked;
        int look;
        std::vector<std::string> events;
    };
    // The cases share one button, so each starts from the state the one before left, and their
    // order matters. Kind 9 sets or asks. Kind 10 checks the button if the name matches its value,
    // without regard to case, and leaves it as it is for another name. It reports a change under
    // its own spelling, "Easy", and nothing when already checked.
    const Case cases[] = {
        {"set true", 9, "", TaggedValue::FromBool(true), true, 2, {}},
        {"query", 9, "", TaggedValue(), true, 2, {"Easy 9 true"}},
        {"set by text", 9, "", TaggedValue("false"), false, 0, {}},
        {"not a flag", 9, "", TaggedValue::FromList({TaggedValue(1), TaggedValue(2)}), false, 0, {}},
        {"another name", 10, "hard", TaggedValue(), false, 0, {}},
        {"its name", 10, "EASY", TaggedValue(), true, 2, {"Easy 9 true"}},
        {"its name again", 10, "easy", TaggedValue(), true, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button->ApplyRequest(engLayoutRequest(nullptr, c.kind, c.name, c.value));
        EXPECT_EQ(button->IsChecked(), c.checked);
        EXPECT_EQ(button->GetPointerState(), c.look);
        EXPECT_EQ(w.Events(), c.events);
    }
}

TEST(LayoutButton, ACheckedButtonTellsItsParentAndTheLayoutAtInit) {
    ButtonWorld w;
    auto* parent = new Parent();
    // The parent has to be in place before the button is made, because the button reports its
    // checked state while it is being initialised.
    w.layout.AddChild(parent, false, false);
    auto* button = dynamic_cast<engLayoutButton*>(uitest::MakeObject(
        *parent, "<obj class=\"button\" image0=\"gfx/up\" checkable=\"1\" checked=\"1\" "
                 "value=\"v\" var=\"b\"/>"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetPointerState(), engLayoutImageHolder::LOOK_PRESSED);
    EXPECT_EQ(parent->heard, std::vector<std::string>{"9 v true"});
    // The checked state is queued ahead of "init". It goes under the value's name "v", while
    // "init" uses var.
    EXPECT_EQ(w.Events(), (std::vector<std::string>{"v 9 true", "b 1 init"}));

    // The button is unchecked and reports it as part of becoming plain. Done the other way round
    // the report would be lost, as a plain button changes its state silently.
    button->SetCheckable(false);
    EXPECT_FALSE(button->IsChecked()) << "unchecked on the way out";
    EXPECT_EQ(parent->heard.back(), "9 v false");
}

TEST(LayoutButton, ACheckboxMadePlainByItsLayoutIsCheckableAgainAfterSetCheckable) {
    ButtonWorld w;
    engLayoutButton* box = w.Make("checkable=\"0\" var=\"c\"", "image0=\"gfx/up\"", "checkbox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsCheckable());
    // With checkable off a checkbox behaves like a plain button and sends click and unclick
    // without a change of state.
    w.Run({kIn, kPress, kRelease});
    EXPECT_EQ(w.Events(), (std::vector<std::string>{"c 1 click", "c 1 unclick"}));
    // For a checkbox the argument does not matter: even false makes it checkable.
    box->SetCheckable(false);
    EXPECT_TRUE(box->IsCheckable());
    // The pointer is still over the box from the steps before, so a press without a new move is
    // enough.
    w.Run({kPress});
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(w.Events(), std::vector<std::string>{"c 9 true"});
}

// ---- Looks --------------------------------------------------------------------------

// The image slots drawn, in order, told apart by their textures.
std::vector<int> DrawnImages(ButtonWorld& w, engLayoutButton& button) {
    // Drops earlier drawing, so that what is recorded comes from this one DrawSelf.
    w.engine.ClearCalls();
    button.DrawSelf();
    // The first number of a recorded call is the texture, which is matched against the slots.
    // Slots without a loaded picture are passed over. Two slots with the same picture would both
    // be counted, so the tests give each slot its own.
    std::vector<int> out;
    for (const auto& call : w.engine.CallsNamed("DrawTextureRotated"))
        for (int i = 0; i < button.GetImageCount(); ++i)
            if (button.GetImage(i)->IsLoaded() && call.numbers[0] == button.GetImage(i)->GetTexture())
                out.push_back(i);
    return out;
}

TEST(LayoutButton, EachLookDrawsItsPictureWithTheFallbacksOfMissingOnes) {
    ButtonWorld w;
    const char* all = "image0=\"gfx/up\" image1=\"gfx/over\" image2=\"gfx/down\" image3=\"gfx/off\"";
    const char* noHover = "image0=\"gfx/up\" image2=\"gfx/down\"";
    const char* noPressed = "image0=\"gfx/up\" image1=\"gfx/over\"";
    struct Case {
        const char* what;
        const char* images;
        const char* attributes;
        std::vector<Step> steps;
        bool mobile;
        bool enabled;
        std::vector<int> drawn;
    };
    // Missing pictures fall back step by step: pressed to hover, hover to normal, disabled to
    // normal. A phone has no hover picture in this chain, so pressed goes straight to normal
    // there. A button that is checked with the pointer elsewhere also skips hover, as nothing is
    // over it.
    const Case cases[] = {
        {"normal", all, "", {}, false, true, {0}},
        {"hover", all, "", {kIn}, false, true, {1}},
        {"hover on a phone", all, "", {kIn}, true, true, {0}},
        {"hover without its picture", noHover, "", {kIn}, false, true, {0}},
        {"pressed", all, "", {kIn, kPress}, false, true, {2}},
        {"pressed without its picture", noPressed, "", {kIn, kPress}, false, true, {1}},
        {"pressed without its picture, on a phone", noPressed, "", {kIn, kPress}, true, true, {0}},
        {"checked away from the pointer, no pressed picture", noPressed, "checkable=\"1\"",
         {kIn, kPress, kOut}, false, true, {0}},
        {"disabled", all, "", {}, false, false, {3}},
        {"disabled without its picture", noPressed, "", {}, false, false, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Mobile(c.mobile);
        engLayoutButton* button = w.Make(c.attributes, c.images);
        ASSERT_NE(button, nullptr);
        w.Run(c.steps);
        // Disabled after the steps, so that the pointer input still reaches an enabled button and
        // brings about the look under test.
        button->SetFlag(engLayoutObject::FLAG_ENABLED, c.enabled);
        EXPECT_EQ(DrawnImages(w, *button), c.drawn);
        // Enabled again before the pointer leaves, so that leaving is handled normally and the
        // next case starts clean.
        button->SetFlag(engLayoutObject::FLAG_ENABLED, true);
        w.Run({kOut});
    }
    w.Mobile(false);
}

TEST(LayoutButton, ACheckboxDrawsItsBoxLookAndTheMarkOverEverything) {
    ButtonWorld w;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool mobile;
        // The order counts: the box comes first and the mark, slot 2, is drawn over it.
        std::vector<int> drawn;
    };
    // Slot 2 is the mark here and not a pressed look, so a checked box draws two pictures. The box
    // under the mark keeps the hover picture even after the pointer has left. On a phone that
    // picture is not used and slot 0 lies under the mark.
    const Case cases[] = {
        {"unchecked", {}, false, {0}},
        {"hovered", {kIn}, false, {1}},
        {"checked and hovered", {kIn, kPress}, false, {1, 2}},
        {"checked, pointer away", {kIn, kPress, kOut}, false, {1, 2}},
        {"checked on a phone", {kIn, kPress}, true, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Mobile(c.mobile);
        engLayoutButton* box =
            w.Make("", "image0=\"gfx/up\" image1=\"gfx/over\" image2=\"gfx/down\" image3=\"gfx/off\"",
                   "checkbox");
        ASSERT_NE(box, nullptr);
        w.Run(c.steps);
        // Disabling must make no difference to what is drawn, although slot 3 has a picture
        // loaded.
        box->SetFlag(engLayoutObject::FLAG_ENABLED, false);
        EXPECT_EQ(DrawnImages(w, *box), c.drawn) << "a checkbox has no disabled picture";
        box->SetFlag(engLayoutObject::FLAG_ENABLED, true);
        w.Run({kOut});
    }
    w.Mobile(false);
}

}  // namespace
