// Dialogs and the dialog manager, driven by scripted pointer and key input:
// phone layouts, centring, results and when they come, the open animation,
// relayout, input from the top down, and drag and drop between dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ButtonIds.h"
#include "UiFixtures.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/DeviceClass.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutButton.h"

namespace {

using namespace buttonid;

// A button of the test layouts: 40 x 40 around (x, y).
std::string Button(const std::string& var, int x, int y) {
    // The size is not in this text: it comes from the 40 x 40 texture that DialogWorld registers
    // for gfx/button. The var doubles as the object's name, so a test can find a button by the
    // word it was made with.
    return "<obj class=\"button\" name=\"" + var + "\" center=\"" + std::to_string(x) + "|" +
           std::to_string(y) + "\" image0=\"gfx/button\" var=\"" + var + "\"/>";
}

// The size is written "width|height", as in "600|400". The objects are pasted in as they are, so
// they must already be well-formed layout text.
std::string LayoutOf(const std::string& size, const std::string& objects) {
    return "<root size=\"" + size + "\">" + objects + "</root>";
}

// Gives a test a fresh manager and the shared "ask" layout. Declare it before the dialogs of the
// test: locals die in reverse order, so the dialogs then go while the manager they are registered
// with still exists.
struct DialogWorld : uitest::UiWorld {
    DialogWorld() {
        // The manager is a singleton shared by the whole test program, so it is dropped before the
        // test as well as after it.
        DialogManager::ClearInstance();
        engine.PutFile(L"gfx/button.png", "png");
        // Buttons get their extent from this size. They reach 20 pixels to each side of their
        // centre, which the tests rely on when they choose points on and beside a button.
        engine.textureSizesByPath[L"gfx/button"] = {40, 40};
        engine.PutFile(L"gfx/shade.png", "png");
        engine.textureSizesByPath[L"gfx/shade"] = {8, 8};
        // The buttons of one row at y 100, every 100 pixels; the layout is
        // 600 x 400 and opens at (100, 100) on the 800 x 600 screen.
        PutLayout("ask", LayoutOf("600|400",
                                  "<obj class=\"image\" name=\"shad\" center=\"300|200\" "
                                  "image0=\"gfx/shade\" var=\"shad\"/>" +
                                      Button("yes", 100, 100) + Button("no", 200, 100) +
                                      Button("ok", 300, 100) + Button("cancel", 400, 100) +
                                      Button("close", 500, 100) + Button("new", 100, 200) +
                                      Button("retry", 200, 200) + Button("other", 300, 200)));
    }
    ~DialogWorld() {
        // A test may have replaced the device hook. Without this reset the tests that follow would
        // still choose their layouts by that test's switch.
        g_DeviceClass = DeviceClassHook();
        DialogManager::ClearInstance();
    }

    // The app is built after the new video size is set, so it starts out with that size. Call this
    // before opening a dialog that should be centred on the new screen.
    void Screen(int width, int height) {
        engine.videoWidth = width;
        engine.videoHeight = height;
        app = std::make_unique<engGameApp>(L"1.2.3");
    }
    // The pointer is put at the point before the event is sent, so code that asks for the
    // pointer's position and code that is handed the event agree.
    void Pointer(int kind, int x, int y) {
        PointerAt(x, y);
        DialogManager::Instance()->OnPointer(kind, x, y);
    }
    // The move comes first so that the pointer is already over the button when the press arrives.
    // This only feeds the input in; a dialog gives its result from a later Update.
    void Click(int x, int y) {
        Pointer(IEngine::MOUSE_MOVE, x, y);
        Pointer(IEngine::MOUSE_LEFT_DOWN, x, y);
        Pointer(IEngine::MOUSE_LEFT_UP, x, y);
    }
    // Where the layout object of the var lies on the screen.
    static vec2<int> At(Dialog& dialog, const char* var) {
        // World positions are floats while pointer events take whole pixels, hence the rounding.
        // The var must exist in the layout, because the found object is used without a check.
        return vec2<int>::FromRounded(dialog.GetLayout()->FindObject(var)->GetWorldPosition());
    }
};

// Remembers the results its callback was told.
class RecordingDialog : public Dialog {
public:
    // Every instance hooks its own Heard to the result callback, so a test can compare what Update
    // returns with what the callback was told.
    explicit RecordingDialog(const std::string& layoutName, bool animated = false)
        : Dialog(animated, layoutName) {
        SetResultCallback(new Container<RecordingDialog, void (RecordingDialog::*)(Dialog*, int)>(
            this, &RecordingDialog::Heard));
    }
    void Heard(Dialog* from, int value) {
        // The callback must name the dialog that produced the result, not merely pass the value
        // on.
        EXPECT_EQ(from, this);
        told.push_back(value);
    }
    void OnActivate() override {
        // Counted before the base runs, and the base must still be called: its OnActivate is what
        // clears a stored key result.
        ++activations;
        Dialog::OnActivate();
    }
    std::vector<int> told;
    int activations = 0;
};

// ---- Loading and opening ------------------------------------------------------------

TEST(Dialog, PhonesLoadTheIphoneLayoutWhenThereIsOneAndElseThePlainOne) {
    DialogWorld w;
    // Static, so that the lambda can read it without a capture. Changing it later switches the
    // device kind without installing the hook again.
    static bool phone = false;
    g_DeviceClass.usesPhoneLayouts = [] { return phone; };
    const std::string plain = LayoutOf("300|200", Button("yes", 10, 10));
    const std::string small = LayoutOf("200|100", Button("yes", 10, 10));
    struct Case {
        bool phone;
        bool plainFile, phoneFile;
        const char* loaded;  // null: none loads
    };
    // A phone prefers its own file and falls back to the plain one. There is no fallback the other
    // way: with only the phone file present, a device that is not a phone loads nothing.
    const Case cases[] = {
        {true, true, true, "mess_warning_iphone"},
        {true, true, false, "mess_warning"},
        {false, true, true, "mess_warning"},
        {true, false, true, "mess_warning_iphone"},
        {false, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.phone) + std::to_string(c.plainFile) + std::to_string(c.phoneFile));
        // Both files are removed first, because what the case before put there would otherwise
        // still be found and hide a missing file.
        w.engine.files.erase(L"layouts/mess_warning.xml");
        w.engine.files.erase(L"layouts/mess_warning_iphone.xml");
        if (c.plainFile) w.PutLayout("mess_warning", plain);
        if (c.phoneFile) w.PutLayout("mess_warning_iphone", small);
        phone = c.phone;
        YesNoDialog dialog("mess_warning");
        // The dialog keeps the name it was asked for, even when the layout loaded under the
        // "_iphone" name. The layout's own name tells which of the two it was.
        EXPECT_EQ(dialog.GetLayoutName(), "mess_warning");
        // The layout object exists even when no file loads. Failure shows in IsValid, not in a
        // null pointer.
        ASSERT_NE(dialog.GetLayout(), nullptr);
        EXPECT_EQ(dialog.GetLayout()->IsValid(), c.loaded != nullptr);
        if (c.loaded) {
            EXPECT_EQ(dialog.GetLayout()->GetName(), c.loaded);
        }
    }
    // A dialog whose layout loads under neither name opens and answers nothing.
    YesNoDialog missing("nowhere");
    missing.Open();
    EXPECT_TRUE(missing.IsShown());
    EXPECT_EQ(missing.Update(0.1f), 0);
    w.engine.ClearCalls();
    missing.Draw();
    // rfind with position 0 can match at the start only, so 0 means the call's name begins with
    // "Draw". A dialog without a valid layout must make no such call.
    for (const auto& call : w.engine.Calls()) EXPECT_NE(call.name.rfind("Draw", 0), 0u) << call.name;
}

TEST(Dialog, OpeningCentresTheLayoutOnTheScreenInWholePixels) {
    DialogWorld w;
    struct Case {
        int width, height;
        const char* size;
        float scale;
        vec2<float> position;
    };
    // The scaled size is what gets centred: 600 x 400 at 0.5 is 300 x 200, and (1280 - 300) / 2 =
    // 490. In the odd case 801 halves to 400 in whole numbers, 400 - 166.5 = 233.5, and the
    // fraction is cut to give 233, not the 234 of (801 - 333) / 2.
    const Case cases[] = {
        {1280, 720, "600|400", 1.0f, {340, 160}},
        {800, 600, "600|400", 1.0f, {100, 100}},
        {801, 601, "333|201", 1.0f, {233, 199}},
        {1280, 720, "600|400", 0.5f, {490, 260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " on " + std::to_string(c.width));
        w.Screen(c.width, c.height);
        w.PutLayout("box", LayoutOf(c.size, ""));
        Dialog dialog(false, "box");
        // The scale must be set before Open, since the position is worked out there.
        dialog.GetLayout()->SetScale(c.scale);
        dialog.Open();
        EXPECT_EQ(dialog.GetLayout()->GetPosition(), c.position);
        EXPECT_TRUE(dialog.inputActive);
    }
}

TEST(Dialog, AnAnimatedDialogFadesInAndOpenModeOneZoomsAndSlidesIn) {
    DialogWorld w;
    RecordingDialog fading("ask", true);
    fading.Open();
    engLayout* layout = fading.GetLayout();
    // The layout is fully transparent right after Open, before the first Update, so no frame can
    // show it at full strength.
    EXPECT_EQ(layout->GetAlpha(), 0.0f);
    fading.Update(0.1f);
    // The fade follows 1 - cos(t * pi / 2). A step of 0.1 s is half of it, so t = 0.5 and the
    // alpha is about 0.293; the second step of 0.1 s ends it at exactly 1.
    EXPECT_NEAR(layout->GetAlpha(), 1.0f - std::cos(0.5f * 1.5707963f), 1e-3f);
    fading.Update(0.1f);
    EXPECT_EQ(layout->GetAlpha(), 1.0f);

    RecordingDialog zooming("ask", true);
    // Mode, start point and time are set before Open, which starts the animation from them.
    zooming.openMode = 1;
    zooming.zoomStart = vec2<float>(0, 0);
    zooming.zoomTime = 0.5f;
    zooming.Open();
    // Half of the zoom time. The layout travels from (0, 0) to its centred place at (100, 100), so
    // x and scale must lie strictly between their ends; the exact curve is left open.
    zooming.Update(0.25f);
    const vec2<float> halfway = zooming.GetLayout()->GetPosition();
    EXPECT_GT(halfway.x, 0.0f);
    EXPECT_LT(halfway.x, 100.0f);
    EXPECT_GT(zooming.GetLayout()->GetScale().x, 0.0f);
    EXPECT_LT(zooming.GetLayout()->GetScale().x, 1.0f);
    // Brings the total to 0.25 + 0.4 = 0.65 s, past the 0.5 s of the zoom. Overshooting must land
    // exactly on the centred position and full scale.
    for (int i = 0; i < 4; ++i) zooming.Update(0.1f);
    EXPECT_EQ(zooming.GetLayout()->GetPosition(), vec2<float>(100, 100));
    EXPECT_EQ(zooming.GetLayout()->GetScale(), vec2<float>(1, 1));
}

// ---- Results ------------------------------------------------------------------------

TEST(Dialog, ReleasedButtonsGiveResultsAndNoOrCancelAnswerOneUpdateLater) {
    DialogWorld w;
    // The two numbers are the answers of two Updates in a row after a single click.
    struct Case {
        const char* button;
        int first, second;
        std::vector<int> told;  // what the callback heard
    };
    // "no" and "cancel" merely ask for the dialog to close in the first Update, and the second
    // answers CANCEL without telling the callback. The plain dialog has no answer for "other" and
    // "retry", so both Updates give 0.
    const Case cases[] = {
        {"yes", OK, 0, {OK}},       {"ok", OK, 0, {OK}},         {"close", OK, 0, {OK}},
        {"new", NEW, 0, {NEW}},     {"no", 0, CANCEL, {}},       {"cancel", 0, CANCEL, {}},
        {"other", 0, 0, {}},        {"retry", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        RecordingDialog dialog("ask");
        dialog.Open();
        const vec2<int> at = DialogWorld::At(dialog, c.button);
        w.Click(at.x, at.y);
        EXPECT_EQ(dialog.Update(0.0f), c.first);
        EXPECT_EQ(dialog.Update(0.0f), c.second);
        EXPECT_EQ(dialog.told, c.told);
        // Takes the pointer off the buttons, as the next case opens a new dialog at the same
        // place.
        w.Pointer(IEngine::MOUSE_MOVE, 0, 0);
    }
}

TEST(Dialog, AReleaseAwayFromTheButtonGivesNoResult) {
    DialogWorld w;
    RecordingDialog dialog("ask");
    dialog.Open();
    const vec2<int> yes = DialogWorld::At(dialog, "yes");
    w.Pointer(IEngine::MOUSE_MOVE, yes.x, yes.y);
    w.Pointer(IEngine::MOUSE_LEFT_DOWN, yes.x, yes.y);
    // 60 pixels to the right is in the gap between two buttons: "yes" ends 20 from its centre and
    // "no" begins at 80. The release therefore hits neither.
    w.Pointer(IEngine::MOUSE_MOVE, yes.x + 60, yes.y);
    w.Pointer(IEngine::MOUSE_LEFT_UP, yes.x + 60, yes.y);
    EXPECT_EQ(dialog.Update(0.0f), 0);
    EXPECT_EQ(dialog.GetLayout()->GetEventCount(), 0);
}

TEST(Dialog, OneResultPerUpdateTheRestStaysQueued) {
    DialogWorld w;
    RecordingDialog dialog("ask");
    dialog.Open();
    const vec2<int> yes = DialogWorld::At(dialog, "yes");
    // The pointer has to rest on "yes", because a release event gives a result only while the
    // pointer is over the button that sent it.
    w.Pointer(IEngine::MOUSE_MOVE, yes.x, yes.y);
    engLayout* layout = dialog.GetLayout();
    engLayoutObject* button = layout->FindObject("yes");
    engLayoutObject* other = layout->FindObject("new");
    // The events are posted by hand so that three wait at once, which scripted clicks with an
    // Update between them would not give.
    button->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("unclick"));
    button->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("unclick"));
    other->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("unclick"));
    EXPECT_EQ(dialog.Update(0.0f), OK);
    // One event was taken and two wait. If Update emptied the queue after the first result, the
    // second OK would be lost.
    EXPECT_EQ(layout->GetEventCount(), 2);
    EXPECT_EQ(dialog.Update(0.0f), OK);
    EXPECT_EQ(layout->GetEventCount(), 1);
    // "new" is not under the pointer: released away from it.
    EXPECT_EQ(dialog.Update(0.0f), 0);
    EXPECT_EQ(dialog.told, (std::vector<int>{OK, OK}));
}

TEST(Dialog, KeysStoreResultsThatEveryUpdateReturnsUntilTheDialogIsActiveAgain) {
    DialogWorld w;
    RecordingDialog dialog("ask");
    dialog.Open();
    struct Case {
        int key;
        bool down;
        int result;
    };
    // The cases build on one another in this order. Escape (27) stores CANCEL, letting go of Enter
    // (13) changes nothing, pressing Enter replaces it with OK, and 65 has no meaning here and
    // leaves OK in place.
    const Case cases[] = {{27, true, CANCEL}, {13, false, CANCEL}, {13, true, OK}, {65, true, OK}};
    for (const Case& c : cases) {
        DialogManager::Instance()->OnKey(c.key, c.down);
        EXPECT_EQ(dialog.Update(0.0f), c.result) << c.key;
        // Asked twice on purpose: reading a stored key result does not use it up, unlike a
        // button's event.
        EXPECT_EQ(dialog.Update(0.0f), c.result) << c.key;
    }
    EXPECT_TRUE(dialog.told.empty()) << "key results reach only Update's answer";
    // Becoming active again clears the stored result. Without that, an old key press would answer
    // for the dialog as soon as it came back to the top.
    dialog.OnActivate();
    EXPECT_EQ(dialog.Update(0.0f), 0);
    // A button's result comes before the stored one.
    DialogManager::Instance()->OnKey(27, true);
    const vec2<int> yes = DialogWorld::At(dialog, "yes");
    w.Click(yes.x, yes.y);
    EXPECT_EQ(dialog.Update(0.0f), OK);
    // The click was used up by the Update before, while the stored CANCEL was only passed over and
    // comes through now.
    EXPECT_EQ(dialog.Update(0.0f), CANCEL);
}

TEST(Dialog, ADialogOpenedAgainAfterNoStartsClean) {
    DialogWorld w;
    RecordingDialog dialog("ask");
    dialog.Open();
    const vec2<int> no = DialogWorld::At(dialog, "no");
    w.Click(no.x, no.y);
    // This Update turns the click into a close request and answers 0; the next one delivers
    // CANCEL.
    dialog.Update(0.0f);
    EXPECT_EQ(dialog.Update(0.0f), CANCEL);
    dialog.Hide();
    EXPECT_EQ(dialog.Update(0.0f), 0) << "hidden";
    dialog.Open();
    // Open must drop the close request left from the last showing, or the dialog would answer
    // CANCEL at once.
    EXPECT_FALSE(dialog.IsCloseRequested());
    EXPECT_EQ(dialog.Update(0.0f), 0);
    // A close asked for by code takes the same path as the "no" button: CANCEL from Update, and
    // silence towards the callback.
    dialog.RequestClose();
    EXPECT_EQ(dialog.Update(0.0f), CANCEL);
    EXPECT_TRUE(dialog.told.empty());
}

// A dialog that answers its "retry" button.
class RetryDialog : public Dialog {
public:
    RetryDialog() : Dialog(false, "ask") {}
    // The result of the helper is returned as it is. A "yes" click still ends in OK, so this
    // override does not replace the built-in answers.
    int OnButton(const engLayoutRequest& event) override { return OnRetryButton(event); }
};

TEST(Dialog, DerivedDialogsAnswerTheirOwnButtonsFirst) {
    DialogWorld w;
    RetryDialog dialog;
    dialog.Open();
    const vec2<int> retry = DialogWorld::At(dialog, "retry");
    w.Click(retry.x, retry.y);
    EXPECT_EQ(dialog.Update(0.0f), RETRY);
    const vec2<int> yes = DialogWorld::At(dialog, "yes");
    w.Click(yes.x, yes.y);
    EXPECT_EQ(dialog.Update(0.0f), OK);
}

TEST(Dialog, UnlessInputIsHandledNothingReachesTheLayout) {
    DialogWorld w;
    RecordingDialog dialog("ask");
    dialog.Open();
    // The calls below go straight to the dialog and not through the manager, so it is the dialog's
    // own check of this switch that is tested.
    dialog.handlesInput = false;
    const vec2<int> yes = DialogWorld::At(dialog, "yes");
    EXPECT_FALSE(dialog.OnInput(IEngine::MOUSE_LEFT_DOWN, yes.x, yes.y));
    dialog.OnKey(27, true);
    EXPECT_EQ(dialog.GetResult(), 0);
    EXPECT_EQ(dialog.Update(0.0f), 0);
    dialog.handlesInput = true;
    EXPECT_TRUE(dialog.OnInput(IEngine::MOUSE_LEFT_DOWN, yes.x, yes.y));
}

TEST(Dialog, HelpersCheckOneButtonOfAGroupAndFindTheVarUnderAPoint) {
    DialogWorld w;
    auto box = [](const char* var, int x) {
        return "<obj class=\"button\" name=\"" + std::string(var) + "\" center=\"" +
               std::to_string(x) + "|0\" image0=\"gfx/button\" checkable=\"1\" var=\"" + var +
               "\"/>";
    };
    // The boxes are children of the group, and their centres count from its centre at (200, 100).
    // So b1, at -100, lies at (100, 100) in the layout.
    w.PutLayout("choice", LayoutOf("400|200", "<obj class=\"object\" name=\"group\" "
                                              "center=\"200|100\" var=\"group\">" +
                                                  box("b1", -100) + box("b2", 0) + box("b3", 100) +
                                                  "</obj>"));
    Dialog dialog(false, "choice");
    dialog.Open();
    engLayout* layout = dialog.GetLayout();
    // Gives null when the var is missing or is not a button, and the callers below do not check
    // for that.
    auto button = [layout](const char* var) {
        return dynamic_cast<engLayoutButton*>(layout->FindObject(var));
    };
    auto states = [&] {
        return std::vector<bool>{button("b1")->IsChecked(), button("b2")->IsChecked(),
                                 button("b3")->IsChecked()};
    };
    dialog.CheckOnly(button("b2"));
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(layout->GetEventCount(), 0) << "the events of the change are dropped";
    // Setting b1 directly leaves b2 checked as well, which gives UncheckOthers something to clear.
    button("b1")->SetChecked(true);
    dialog.UncheckOthers(layout->FindObject("group"), button("b1"));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
    dialog.UncheckAllByVar("group");
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
    // No object has this var, and the call must simply come back.
    dialog.UncheckAllByVar("nothing");

    // The layout opens at (200, 200); b1 lies around (300, 300).
    EXPECT_TRUE(dialog.IsPointOverVar(vec2<int>(300, 300), "b1"));
    EXPECT_FALSE(dialog.IsPointOverVar(vec2<int>(300, 300), "b2"));
    EXPECT_FALSE(dialog.IsPointOverVar(vec2<int>(300, 300), "B1")) << "exactly that var";
    EXPECT_TRUE(dialog.IsPointOverVar(vec2<int>(300, 300), "group")) << "hit through a child";
    // The point is over b1, but with b2 handed in as the third argument the answer is no.
    EXPECT_FALSE(dialog.IsPointOverVar(vec2<int>(300, 300), "b1", layout->FindObject("b2")));
}

// ---- Drawing and layout -------------------------------------------------------------

TEST(Dialog, TheShadowIsDrawnWithTheDialogButNeverThereForThePointer) {
    DialogWorld w;
    RecordingDialog dialog("ask");
    engLayoutObject* shadow = dialog.GetLayout()->FindObject("shad");
    dialog.Open();
    EXPECT_FALSE(shadow->GetFlag(engLayoutObject::FLAG_VISIBLE));
    // The texture handle tells the shadow's draw call apart from those of the buttons, which use
    // another image.
    const int texture = static_cast<engLayoutImage*>(shadow)->GetImage(0)->GetTexture();
    w.engine.ClearCalls();
    dialog.Draw();
    int shadowDraws = 0;
    for (const auto& call : w.engine.CallsNamed("DrawTextureRotated"))
        shadowDraws += call.numbers[0] == texture;
    EXPECT_EQ(shadowDraws, 1);
    // Eight buttons and the shadow, one call each.
    EXPECT_EQ(w.engine.CountOf("DrawTextureRotated"), 9u);
    // The flag must still be off after drawing, or the pointer could hit the shadow from then on.
    EXPECT_FALSE(shadow->GetFlag(engLayoutObject::FLAG_VISIBLE));
    dialog.Hide();
    w.engine.ClearCalls();
    dialog.Draw();
    EXPECT_EQ(w.engine.CountOf("DrawTextureRotated"), 0u);
}

TEST(Dialog, RelayoutFitsTheLayoutToTheScreenAndMovesTheAnchors) {
    DialogWorld w;
    const char* vars[] = {"down_align", "left_align", "left_down_align", "right_down_align",
                          "right_align", "up_align", "center_align", "right_up"};
    std::string objects;
    for (const char* var : vars)
        objects += std::string("<obj class=\"object\" name=\"") + var + "\" var=\"" + var + "\"/>";
    w.PutLayout("hud", LayoutOf("10|10", objects));
    Dialog dialog(false, "hud");
    dialog.GetLayout()->SetScale(2.0f);
    // The dialog was never opened and is still laid out, so the manager reaches dialogs from their
    // construction on.
    DialogManager::Instance()->RelayoutAll();
    // The size is in the layout's own units: 800 x 600 divided by the scale of 2. The anchors
    // below use the same units, so the middle is (200, 150).
    EXPECT_EQ(dialog.GetLayout()->GetSize(), vec2<float>(400, 300));
    // In the order of vars above. A new anchor needs an entry in both lists and a higher loop
    // limit.
    const vec2<float> expected[] = {{200, 300}, {0, 150}, {0, 300},  {400, 300},
                                    {400, 150}, {200, 0}, {200, 150}, {400, 0}};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(dialog.GetLayout()->FindObject(vars[i])->GetPosition(), expected[i]) << vars[i];
}

// ---- The manager --------------------------------------------------------------------

TEST(DialogManager, InputGoesFromTheTopDownAndTheFirstTakerStopsIt) {
    DialogWorld w;
    RecordingDialog lower("ask");
    // Must be set before the upper dialog opens, because opening it turns off the input of those
    // below that do not keep theirs.
    lower.keepInput = true;
    lower.Open();
    RecordingDialog upper("ask");
    upper.Open();
    EXPECT_TRUE(lower.inputActive) << "it keeps its input";
    // Both dialogs use one layout at one place, so this point is on the "yes" button of each and
    // only their order decides who gets the click.
    const vec2<int> yes = DialogWorld::At(upper, "yes");
    w.Click(yes.x, yes.y);
    EXPECT_EQ(upper.Update(0.0f), OK);
    EXPECT_EQ(lower.Update(0.0f), 0) << "the press never reached it";

    // A point where only the lower one has an object.
    upper.GetLayout()->FindObject("yes")->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    w.Click(yes.x, yes.y);
    EXPECT_EQ(lower.Update(0.0f), OK);
    // The layouts cover 100 to 700 by 100 to 500, so nobody takes this press and the manager says
    // so.
    EXPECT_EQ(DialogManager::Instance()->OnPointer(IEngine::MOUSE_LEFT_DOWN, 790, 590), false);
}

TEST(DialogManager, ADialogAboveSilencesTheOnesBelowUntilItGoes) {
    DialogWorld w;
    RecordingDialog bottom("ask");
    bottom.Open();
    RecordingDialog keeper("ask");
    keeper.keepInput = true;
    keeper.Open();
    auto top = std::make_unique<RecordingDialog>("ask");
    // The bottom dialog was silenced when the keeper opened; the top one exists by now but is not
    // open yet.
    EXPECT_FALSE(bottom.inputActive);
    EXPECT_TRUE(keeper.inputActive);
    top->Open();
    DialogManager::Instance()->OnKey(27, true);
    EXPECT_EQ(bottom.GetResult(), 0);
    EXPECT_EQ(keeper.GetResult(), CANCEL) << "every active dialog hears keys";
    EXPECT_EQ(top->GetResult(), CANCEL);

    top.reset();
    // Destroying the top dialog activates the next one below, which also clears its stored CANCEL.
    // Opening does not count as an activation: the bottom dialog was opened and stays at 0.
    EXPECT_EQ(keeper.activations, 1);
    EXPECT_EQ(keeper.GetResult(), 0);
    EXPECT_EQ(bottom.activations, 0);
    // Ordered from the bottom up, and the destroyed dialog has left the list, so no dangling
    // pointer stays behind.
    EXPECT_EQ(DialogManager::Instance()->dialogs,
              (std::vector<Dialog*>{&bottom, &keeper}));
    // Two dialogs share the name and the lowest one is returned. Upper and lower case must match.
    EXPECT_EQ(DialogManager::Instance()->FindDialog("ask"), &bottom);
    EXPECT_EQ(DialogManager::Instance()->FindDialog("ASK"), nullptr);
}

// Keeps the characters it is given while it has the focus.
class Field : public engLayoutObject {
public:
    bool OnChar(int character) override {
        typed += static_cast<char>(character);
        return true;
    }
    std::string typed;
};

TEST(DialogManager, CharactersReachTheFocusOfEveryActiveDialogThatHandlesInput) {
    DialogWorld w;
    Dialog lower(false, "ask");
    Dialog upper(false, "ask");
    Dialog hidden(false, "ask");
    lower.Open();
    upper.Open();
    std::vector<Field*> fields;
    // The order fixes the indices used below: 0 is lower, 1 is upper, 2 is hidden. Even the hidden
    // one gets a field with the focus, so that not being shown is its one difference.
    for (Dialog* dialog : {&lower, &upper, &hidden}) {
        fields.push_back(new Field());
        dialog->GetLayout()->AddChild(fields.back(), false, false);
        dialog->GetLayout()->SetFocus(fields.back());
    }
    upper.handlesInput = false;
    DialogManager::Instance()->OnChar('a');
    upper.handlesInput = true;
    DialogManager::Instance()->OnChar('b');
    // Here the dialog below is not silenced: it gets both characters although another was opened
    // above it and it did not ask to keep its input.
    EXPECT_EQ(fields[0]->typed, "ab");
    // The 'a' sent while input was switched off is lost, not kept for later.
    EXPECT_EQ(fields[1]->typed, "b");
    EXPECT_EQ(fields[2]->typed, "") << "not shown";
}

// ---- Drag and drop ------------------------------------------------------------------

// Offers "its" item where it was pressed inside its area, takes drops there.
class Shelf : public Dialog {
public:
    // The area runs from x0 up to but not including x1 in screen pixels, and y plays no part. Two
    // shelves that meet at 400 therefore never both claim a point.
    Shelf(const char* itemName, float x0, float x1, bool takes)
        : Dialog(false, "ask"), name(itemName), from(x0), to(x1), takesDrops(takes) {}

    DragItem BeginDrag(const vec2<int>& point) override {
        ++asked;
        // A default DragItem means that nothing is offered. The question is counted in asked
        // either way.
        if (point.x < from || point.x >= to) return DragItem();
        DragItem item;
        item.kind = 1;
        // The manager reports a landed drop to this source through OnDropped.
        item.source = this;
        item.name = name;
        item.icon = icon;
        return item;
    }
    bool HitTest(const vec2<int>& point) override { return point.x >= from && point.x < to; }
    bool CanDrag(const DragItem&, const vec2<int>& point) override {
        moves.push_back(point.x);
        // Refusing ends the whole drag, so a test stops one by moving to y 500 or below that on
        // the screen.
        return point.y < 500;
    }
    bool Drop(const DragItem& item, const vec2<int>&) override {
        if (!takesDrops) return false;
        received.push_back(item.name);
        return true;
    }
    void OnDropped(const DragItem& item, DialogDrag* target, const vec2<int>&) override {
        given.push_back(item.name + " to " + (target ? target->GetDragName() : "?"));
    }
    std::string GetDragName() override { return name; }

    std::string name;
    float from, to;
    bool takesDrops;
    SharedRef<engSprite> icon;
    int asked = 0;
    std::vector<int> moves;
    std::vector<std::string> received;
    std::vector<std::string> given;
};

TEST(DialogManager, ADragStartsBeyondASquaredDistanceOfEight) {
    DialogWorld w;
    Shelf shelf("axe", 0, 800, false);
    shelf.Open();
    // The distance must be greater than 8: (2, 2) gives 4 + 4 = 8 and is not enough, while (3, 0)
    // gives 9 and starts. Negative steps count the same because they are squared.
    const std::pair<vec2<int>, bool> cases[] = {
        {{2, 2}, false}, {{-2, -2}, false}, {{3, 0}, true}, {{0, -3}, true}, {{2, 3}, true}};
    for (const auto& [step, starts] : cases) {
        w.Pointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
        w.Pointer(IEngine::MOUSE_DRAG, 100 + step.x, 100 + step.y);
        EXPECT_EQ(DialogManager::Instance()->IsDragging(), starts) << step.x << "," << step.y;
        // Ends the press, so the next case measures from a fresh one at (100, 100).
        w.Pointer(IEngine::MOUSE_LEFT_UP, 100 + step.x, 100 + step.y);
        EXPECT_FALSE(DialogManager::Instance()->IsDragging());
    }
}

TEST(DialogManager, AnItemMovesFromOneDialogToAnotherAndItsSourceIsTold) {
    DialogWorld w;
    Shelf inventory("axe", 0, 400, true);
    Shelf chest("coin", 400, 800, true);
    // Without this, opening the chest would silence the inventory below it, and it could not offer
    // its item.
    inventory.keepInput = true;
    inventory.Open();
    chest.Open();
    DialogManager* manager = DialogManager::Instance();

    w.Pointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    w.Pointer(IEngine::MOUSE_DRAG, 200, 100);
    ASSERT_TRUE(manager->IsDragging());
    EXPECT_EQ(manager->GetItem().name, "axe");
    EXPECT_EQ(chest.asked, 0) << "the first dialog from the bottom offered an item";
    w.Pointer(IEngine::MOUSE_DRAG, 600, 100);
    // The move to 200 that started the drag is not in the list: CanDrag is asked from the
    // following move on.
    EXPECT_EQ(inventory.moves, (std::vector<int>{600})) << "only the source is asked";
    w.Pointer(IEngine::MOUSE_LEFT_UP, 600, 100);
    EXPECT_EQ(chest.received, std::vector<std::string>{"axe"});
    EXPECT_TRUE(inventory.received.empty());
    EXPECT_EQ(inventory.given, std::vector<std::string>{"axe to coin"});

    // A drop both accept goes to the one registered first.
    inventory.from = 0;
    // Now both areas cover the drop point. The inventory is the source too and still gets the
    // drop, so an item may land where it came from.
    inventory.to = 800;
    chest.from = 0;
    w.Pointer(IEngine::MOUSE_LEFT_DOWN, 500, 100);
    w.Pointer(IEngine::MOUSE_DRAG, 520, 100);
    EXPECT_EQ(manager->GetItem().name, "axe");
    w.Pointer(IEngine::MOUSE_LEFT_UP, 520, 100);
    EXPECT_EQ(inventory.received, std::vector<std::string>{"axe"});
    EXPECT_EQ(chest.received.size(), 1u);
}

TEST(DialogManager, ARefusedMoveEndsTheDragAndAGoneSourceIsNotTold) {
    DialogWorld w;
    auto source = std::make_unique<Shelf>("axe", 0, 400, false);
    Shelf target("bin", 400, 800, true);
    source->keepInput = true;
    source->Open();
    target.Open();
    DialogManager* manager = DialogManager::Instance();

    w.Pointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    // This point is already where CanDrag would refuse, but the starting move does not ask, so the
    // drag begins.
    w.Pointer(IEngine::MOUSE_DRAG, 100, 550);
    ASSERT_TRUE(manager->IsDragging());
    w.Pointer(IEngine::MOUSE_DRAG, 100, 560);
    EXPECT_FALSE(manager->IsDragging()) << "CanDrag refused";
    // The press is forgotten along with the drag, so the release that follows drops nothing.
    EXPECT_FALSE(manager->IsPressed());
    w.Pointer(IEngine::MOUSE_LEFT_UP, 600, 100);
    EXPECT_TRUE(target.received.empty());

    w.Pointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    w.Pointer(IEngine::MOUSE_DRAG, 200, 100);
    ASSERT_TRUE(manager->IsDragging());
    // The item's source is destroyed in mid-drag. The manager must let go of the pointer to it, or
    // the release would report to a dead dialog.
    source.reset();
    w.Pointer(IEngine::MOUSE_LEFT_UP, 600, 100);
    EXPECT_EQ(target.received, std::vector<std::string>{"axe"}) << "the drop still lands";
}

TEST(DialogManager, TheDragIconIsDrawnTenPixelsLargerUpToEightyWithItsShadow) {
    DialogWorld w;
    struct Case {
        int width, height;
        double scale;
    };
    // The smaller side decides. Up to 80 it grows by ten: 64 gives 74 / 64, and 80 still gives 90
    // / 80. Above 80 it is brought down to 80: 128 x 96 gives 80 / 96, and 81 gives 80 / 81.
    const Case cases[] = {{64, 64, 74.0 / 64}, {128, 96, 80.0 / 96}, {80, 120, 90.0 / 80},
                          {81, 81, 80.0 / 81}, {200, 200, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        w.engine.textureSizesByPath[L"gfx/icon"] = {c.width, c.height};
        w.engine.PutFile(L"gfx/icon.png", "png");
        Shelf shelf("axe", 0, 800, false);
        shelf.icon = SharedRef<engSprite>(new engSprite());
        ASSERT_TRUE(shelf.icon->SetImageFile(std::wstring(L"gfx/icon")));
        shelf.Open();
        w.Pointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
        w.Pointer(IEngine::MOUSE_DRAG, 300, 200);
        w.engine.ClearCalls();
        DialogManager::Instance()->Draw();
        const auto draws = w.engine.CallsNamed("DrawTextureTransformed");
        ASSERT_EQ(draws.size(), 2u);
        const auto colours = w.engine.CallsNamed("SetColor");
        // Keeps the size() - 2 below from wrapping round when too few colours were set.
        ASSERT_GE(colours.size(), 2u);
        // The last two colours belong to the two draws: a see-through black for the shadow, then
        // plain white for the icon.
        EXPECT_EQ(colours[colours.size() - 2].numbers, (std::vector<double>{0, 0, 0, 75}));
        EXPECT_EQ(colours.back().numbers, (std::vector<double>{255, 255, 255, 255}));
        // The shadow is drawn first, 8 pixels right of and below the pointer, so the icon at (300,
        // 200) covers it.
        EXPECT_EQ(draws[0].numbers[1], 308);
        EXPECT_EQ(draws[0].numbers[2], 208);
        EXPECT_EQ(draws[1].numbers[1], 300);
        EXPECT_EQ(draws[1].numbers[2], 200);
        EXPECT_NEAR(draws[1].numbers[4], c.scale, 1e-6);
        EXPECT_NEAR(draws[1].numbers[5], c.scale, 1e-6);
        w.Pointer(IEngine::MOUSE_LEFT_UP, 300, 200);
        w.engine.ClearCalls();
        DialogManager::Instance()->Draw();
        EXPECT_EQ(w.engine.CountOf("DrawTextureTransformed"), 0u) << "no drag, no icon";
    }
}

// ---- A yes/no question --------------------------------------------------------------

TEST(YesNoDialog, AnswersOkOrCancelFromScriptedClicksAndKeys) {
    DialogWorld w;
    struct Case {
        const char* what;
        const char* button;  // null: a key
        int key;
        int answer;
    };
    const Case cases[] = {
        {"yes clicked", "yes", 0, OK},
        {"no clicked", "no", 0, CANCEL},
        {"Enter", nullptr, 13, OK},
        {"Escape", nullptr, 27, CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YesNoDialog question("ask");
        question.Open();
        for (int frame = 0; frame < 3; ++frame) question.Update(1.0f / 60.0f);
        if (c.button) {
            const vec2<int> at = DialogWorld::At(question, c.button);
            w.Click(at.x, at.y);
        } else {
            DialogManager::Instance()->OnKey(c.key, true);
            // Letting go of the key must leave the answer of the press in place.
            DialogManager::Instance()->OnKey(c.key, false);
        }
        int answer = 0;
        // "no" answers one Update late, so several frames are allowed. The loop stops at the first
        // answer, before a later 0 could overwrite it.
        for (int frame = 0; frame < 3 && answer == 0; ++frame) answer = question.Update(1.0f / 60.0f);
        EXPECT_EQ(answer, c.answer);
        question.Hide();
        w.Pointer(IEngine::MOUSE_MOVE, 0, 0);
    }
}

}  // namespace
