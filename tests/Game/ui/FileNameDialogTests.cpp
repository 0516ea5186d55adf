// The editor's file-name and world-size dialogs over the shipped layouts:
// the extension the name gets, Enter and Escape, names that are refused,
// and the square size the slider picks.
#include <gtest/gtest.h>

#include <string>

#include "ButtonIds.h"
#include "LayoutWriterForm.h"
#include "ShippedDialogFixture.h"
#include "framework/core/StringTable.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutInput.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutText.h"
#include "ui/FileNameDialog.h"

namespace {

using namespace buttonid;

// Runs the editor's two dialogs through typed keys, built requests and pointer clicks, and checks
// the answer together with the name or size left behind. A key is first kept as a key result of 1
// or -1, and the final OK or CANCEL comes from a later Update, whereas a button request is
// answered at once by OnButton. The name takes typed letters only when the dialog updates, so the
// order of typing, updating and answering decides what it holds.
class FileNameDialogTest : public dialogtest::ShippedDialogTest {
protected:
    // The first answer the editor acts on: the key answers 1 and -1 that
    // end a frame's events are passed over, as the editor does.
    static int Answer(Dialog& dialog) {
        // Twenty frames bound the wait: a dialog that stays open gives 0 instead of hanging the
        // test.
        for (int frame = 0; frame < 20; ++frame) {
            const int answer = dialog.Update(0.02f);
            if (answer != 0 && answer != 1 && answer != -1) return answer;
        }
        return 0;
    }
    // The request carries no sender, only a name, so the dialogs have to go by the name. This also
    // hides the fixture's own Click, which takes a point on the screen.
    static engLayoutRequest Click(const char* from) {
        return engLayoutRequest(nullptr, engLayoutRequest::KIND_EVENT, from, TaggedValue("click"));
    }
    // The log keeps growing during a test, so a test with several refusals compares the count
    // before and after.
    size_t Refusals() const { return log->CountContaining(L"refused"); }
};

// The extension is looked for anywhere in the name and with its case: "a.map.old" is left as it
// is, but "room.MAP" becomes "room.MAP.map". The dot belongs to it, so "roommap" gets one too.
TEST_F(FileNameDialogTest, TheExtensionIsAddedOnlyWhereTheNameLacksItAnywhere) {
    const struct {
        const wchar_t* name;
        const wchar_t* after;
    } cases[] = {
        {L"room", L"room.map"},
        {L"room.map", L"room.map"},
        {L"a.map.old", L"a.map.old"},
        {L"room.MAP", L"room.MAP.map"},
        {L"roommap", L"roommap.map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.name));
        FileNameDialog dialog;
        dialog.SetName(c.name);
        dialog.AppendExtension();
        EXPECT_EQ(dialog.GetName(), c.after);
    }
}

TEST_F(FileNameDialogTest, TheNameIsShownInTheFocusedFieldAndFollowsTyping) {
    Ref<FileNameDialog> dialog(new FileNameDialog());
    EXPECT_EQ(dialog->GetName(), L"");
    EXPECT_EQ(dialog->GetFolder(), L"");
    dialog->SetName(L"cave");
    dialog->Open();
    auto* field = dynamic_cast<engLayoutInput*>(dialog->GetLayout()->FindObject("file_name"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetInput(), L"cave");
    EXPECT_EQ(dialog->GetLayout()->GetFocus(), field);
    // The typed letter is only queued here. It reaches the name with the next Update, which still
    // answers 0 because nothing has closed the dialog.
    TypeText(L"s");
    EXPECT_EQ(dialog->Update(0.02f), 0);
    EXPECT_EQ(dialog->GetName(), L"caves");
    // A value of another object, or not a value, leaves the name alone.
    dialog->OnButton(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "other",
                                      TaggedValue::FromWideString(L"x")));
    dialog->OnButton(engLayoutRequest(nullptr, engLayoutRequest::KIND_EVENT, "FILE_NAME",
                                      TaggedValue::FromWideString(L"x")));
    EXPECT_EQ(dialog->GetName(), L"caves");
    // The field's variable is "file_name" and the request says "FILE_NAME": names are matched
    // without regard to case. The refusal of the request before it was therefore due to its kind,
    // not its spelling.
    dialog->OnButton(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "FILE_NAME",
                                      TaggedValue::FromWideString(L"hall")));
    EXPECT_EQ(dialog->GetName(), L"hall");
}

TEST_F(FileNameDialogTest, EnterAndOkAnswerOkWithTheExtensionEscapeAndCancelAnswerCancel) {
    const struct {
        const char* what;
        int key;        // 0: the button is clicked instead
        const char* button;
        int answer;
        const wchar_t* name;
    } cases[] = {
        {"Enter", ENTER, nullptr, OK, L"room.map"},
        // The letters of Escape's frame are dropped with the name.
        {"Escape", ESCAPE, nullptr, CANCEL, L"ro"},
        {"ButtonOk", 0, "ButtonOk", OK, L"room.map"},
        {"ButtonCancel", 0, "ButtonCancel", CANCEL, L"room"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<FileNameDialog> dialog(new FileNameDialog());
        dialog->SetName(L"ro");
        dialog->Open();
        // Typed in the frame of the key: still queued when it comes.
        TypeText(L"om");
        if (c.key) {
            PressKey(c.key);
            // The key leaves only its mark, 1 or -1; the answer the editor acts on comes from the
            // updates after it. For Enter the queued "om" has to reach the name before the
            // extension is added, giving "room.map" and not "ro.map".
            EXPECT_EQ(dialog->keyResult, c.key == ENTER ? 1 : -1);
            EXPECT_EQ(Answer(*dialog), c.answer);
        } else {
            // This update takes the queued letters, so both buttons find "room". OK then adds the
            // extension and Cancel leaves the name without it.
            EXPECT_EQ(dialog->Update(0.02f), 0);
            EXPECT_EQ(dialog->OnButton(Click(c.button)), c.answer);
        }
        EXPECT_EQ(dialog->GetName(), c.name);
        EXPECT_EQ(Refusals(), 0u);
    }
}

// Once a key is accepted, its result goes before everything else: a click on OK answers -1, not
// OK, and a new value for the field is not taken. Only opening the dialog again clears it.
TEST_F(FileNameDialogTest, AfterAKeyEveryEventAnswersItUntilTheNextOpening) {
    Ref<FileNameDialog> dialog(new FileNameDialog());
    dialog->SetName(L"room");
    dialog->Open();
    dialog->OnKey(ESCAPE, true);
    EXPECT_EQ(dialog->OnButton(Click("ButtonOk")), -1);
    EXPECT_EQ(dialog->OnButton(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "file_name",
                                                TaggedValue::FromWideString(L"other"))),
              -1);
    EXPECT_EQ(dialog->GetName(), L"room");
    // The same dialog object is used again, so a key result left from the last opening would
    // answer the first click of this one.
    dialog->Open();
    EXPECT_EQ(dialog->keyResult, 0);
    EXPECT_EQ(dialog->OnButton(Click("ButtonOk")), OK);
}

TEST_F(FileNameDialogTest, NamesThatLeaveTheFolderOrHoldNoNameAreRefusedAndTheDialogStaysOpen) {
    const struct {
        const char* what;
        // A string object, not a pointer, since the rows with control characters are put together
        // at run time.
        std::wstring name;
    } cases[] = {
        {"slash", L"levels/room"},
        {"backslash", L"levels\\room"},
        {"leading slash", L"/etc/room"},
        {"dot dot", L"..room"},
        {"dot dot alone", L".."},
        {"control character", std::wstring(L"ro") + wchar_t(1) + L"om"},
        {"line break", L"room\n"},
        {"delete", std::wstring(L"room") + wchar_t(0x7f)},
        {"only the extension", L".map"},
        {"empty", L""},
    };
    for (const auto& c : cases) {
        for (const bool byKey : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (byKey ? " Enter" : " ButtonOk"));
            Ref<FileNameDialog> dialog(new FileNameDialog());
            dialog->Open();
            // The name ".map" already holds the extension, so nothing is added and it is refused
            // for having no name before it.
            dialog->SetName(c.name);
            const size_t before = Refusals();
            if (byKey) {
                dialog->OnKey(ENTER, true);
                // A refused Enter must leave no key result behind, or every later event would be
                // answered with it and the name could not be mended.
                EXPECT_EQ(dialog->keyResult, 0);
                EXPECT_EQ(Answer(*dialog), 0);
            } else {
                EXPECT_EQ(dialog->OnButton(Click("ButtonOk")), 0);
                EXPECT_EQ(Answer(*dialog), 0);
            }
            EXPECT_TRUE(dialog->IsShown());
            // Exactly one line more, counted after the frames have run: the refusal is logged once
            // and not again on each update.
            EXPECT_EQ(Refusals(), before + 1);
            // Mended, the same opening answers.
            dialog->SetName(L"room");
            // Enter is used for the second try in both rows, so a refusal by button must not block
            // the key either.
            dialog->OnKey(ENTER, true);
            EXPECT_EQ(Answer(*dialog), OK);
            EXPECT_EQ(dialog->GetName(), L"room.map");
        }
    }
    // Dots that do not make "..", and names only looking like paths, pass.
    for (const wchar_t* name : {L"a.b.map", L"room-2_old", L"my room"}) {
        FileNameDialog dialog;
        dialog.SetName(name);
        // The name is judged with its extension on, so "room-2_old" is checked as
        // "room-2_old.map", while "a.b.map" is not changed.
        dialog.AppendExtension();
        EXPECT_TRUE(dialog.IsNameAccepted()) << testsupport::Narrow(name);
    }
}

TEST_F(FileNameDialogTest, TheFolderIsCarriedAndJoinedToTheNameAsItIs) {
    FileNameDialog dialog;
    dialog.SetFolder(L"/user/%2/levels/");
    dialog.SetName(L"room.map");
    EXPECT_EQ(dialog.GetFolder(), L"/user/%2/levels/");
    // The path is the folder followed by the name. No separator is put in, so the folder has to
    // end with its own, and "%2" stays as written instead of being filled in like a text argument.
    EXPECT_EQ(dialog.GetPath(), L"/user/%2/levels/room.map");
}

// ---- World size ----------------------------------------------------------------------

engLayoutSlider* SizeSlider(WorldSizeDialog& dialog) {
    // Null when the layout has no such object or it is not a slider; the tests check this before
    // relying on it.
    return dynamic_cast<engLayoutSlider*>(dialog.GetLayout()->FindObject("size"));
}

std::wstring SizeText(WorldSizeDialog& dialog) {
    auto* text = dynamic_cast<engLayoutText*>(dialog.GetLayout()->FindObject("size_text"));
    // An unset argument gives "(none)", because a string cannot be made from a null pointer.
    return text && text->GetArgument(1) ? std::wstring(text->GetArgument(1)) : L"(none)";
}

engLayoutRequest SliderAt(float value) {
    return engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "size", TaggedValue(value));
}

TEST_F(FileNameDialogTest, TheSizeDialogStartsAtThirtyOfFiveHundred) {
    Ref<WorldSizeDialog> dialog(new WorldSizeDialog());
    ASSERT_NE(SizeSlider(*dialog), nullptr);
    // The slider holds the share of the maximum: 30 / 500 = 0.06.
    EXPECT_FLOAT_EQ(SizeSlider(*dialog)->GetValue(), 0.06f);
    EXPECT_EQ(SizeText(*dialog), L"30");
    EXPECT_EQ(dialog->width, 30);
    EXPECT_EQ(dialog->height, 30);
    EXPECT_EQ(dialog->maximum, 500);
    EXPECT_EQ(dialog->mode, 0);
    dialog->Open();
    // Opening and the first frame must not send back a slider value that changes the size.
    EXPECT_EQ(dialog->Update(0.02f), 0);
    EXPECT_EQ(dialog->width, 30);
}

TEST_F(FileNameDialogTest, TheSliderGivesASquareSizeOfAtLeastOneCell) {
    const struct {
        float value;
        int size;
    } cases[] = {{1.0f, 500}, {0.2f, 100}, {0.06f, 30}, {0.5f, 250}, {0.0f, 1}, {0.001f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Ref<WorldSizeDialog> dialog(new WorldSizeDialog());
        EXPECT_EQ(dialog->OnButton(SliderAt(c.value)), 0);
        EXPECT_EQ(dialog->width, c.size);
        EXPECT_EQ(dialog->height, c.size);
        EXPECT_EQ(SizeText(*dialog), std::to_wstring(c.size));
    }
    // A value without a number, or of another object, changes nothing.
    Ref<WorldSizeDialog> dialog(new WorldSizeDialog());
    // An empty value must not be read as 0, which would shrink the world to one cell.
    dialog->OnButton(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "size", TaggedValue()));
    dialog->OnButton(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "other", TaggedValue(1.0f)));
    EXPECT_EQ(dialog->width, 30);
}

TEST_F(FileNameDialogTest, ASizeChangeShowsTheCurrentWidthAndOkKeepsItSquare) {
    const struct {
        int width;
        int size;
    } cases[] = {{137, 137}, {500, 500}, {251, 251}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Ref<WorldSizeDialog> dialog(new WorldSizeDialog());
        // Mode 0 is the default; here the size is set from outside before the dialog opens, as for
        // a world that already has one.
        dialog->mode = 1;
        dialog->SetSize(c.width);
        dialog->Open();
        // A size of 0 is raised to 1 first, so the slider stands at 1 / 500 = 0.002.
        EXPECT_FLOAT_EQ(SizeSlider(*dialog)->GetValue(), static_cast<float>(c.size) / 500.0f);
        EXPECT_EQ(SizeText(*dialog), std::to_wstring(c.size));
        PressKey(ENTER);
        EXPECT_EQ(Answer(*dialog), OK);
        // The size goes to a slider share and must come back whole: 137 / 500 = 0.274 has to give
        // 137 again, since one lost cell would resize a world nobody changed.
        EXPECT_EQ(dialog->width, c.size);
        EXPECT_EQ(dialog->height, c.size);
    }
    Ref<WorldSizeDialog> dialog(new WorldSizeDialog());
    dialog->Open();
    EXPECT_EQ(dialog->OnButton(Click("cancel")), CANCEL);
    // A click from an unknown object answers 0 and so does not end the dialog.
    EXPECT_EQ(dialog->OnButton(Click("other")), 0);
}

TEST_F(FileNameDialogTest, BothLayoutsHoldWhatTheirDialogsAddress) {
    Ref<FileNameDialog> names(new FileNameDialog());
    engLayout* layout = names->GetLayout();
    ASSERT_NE(layout, nullptr);
    // The casts check the type as well as the presence: an object with the right name but of
    // another type also fails.
    EXPECT_NE(dynamic_cast<engLayoutInput*>(layout->FindObject("file_name")), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutButton*>(layout->FindObject("ButtonOk")), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutButton*>(layout->FindObject("ButtonCancel")), nullptr);
    Ref<WorldSizeDialog> size(new WorldSizeDialog());
    layout = size->GetLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(SizeSlider(*size), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutText*>(layout->FindObject("size_text")), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutButton*>(layout->FindObject("ok")), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutButton*>(layout->FindObject("cancel")), nullptr);
    // The buttons read "OK" and "Cancel"; the size text says what it counts.
    const struct {
        // Plain pointers are enough, as both dialogs are held by references until the end of the
        // test.
        Dialog* dialog;
        const char* var;
        const wchar_t* row;
    } labels[] = {{names.Get(), "ok_label", L"OK"},   {names.Get(), "cancel_label", L"Cancel"},
                  {size.Get(), "ok_label", L"OK"},    {size.Get(), "cancel_label", L"Cancel"},
                  {size.Get(), "size_text", L"Size: %1"}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.var);
        auto* text = dynamic_cast<engLayoutText*>(l.dialog->GetLayout()->FindObject(l.var));
        ASSERT_NE(text, nullptr);
        // The row of the string table is compared, not the drawn text, so the size label still
        // shows its "%1" placeholder.
        EXPECT_EQ(std::wstring(StringTable::Instance()->GetText(text->GetStringId())), l.row);
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(FileNameDialogTest, PressingTheButtonsWithThePointerAnswers) {
    const struct {
        bool sizeDialog;
        const char* button;
        int answer;
    } cases[] = {{false, "ButtonOk", OK}, {false, "ButtonCancel", CANCEL}, {true, "ok", OK}, {true, "cancel", CANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Ref<Dialog> dialog;
        if (c.sizeDialog) {
            auto* size = new WorldSizeDialog();
            // The size is set through the concrete type before the common reference takes over the
            // dialog.
            size->SetSize(120);
            dialog = size;
        } else {
            auto* names = new FileNameDialog();
            names->SetName(L"room");
            dialog = names;
        }
        dialog->Open();
        // The opening has played out.
        for (int frame = 0; frame < 50; ++frame) ASSERT_EQ(dialog->Update(0.02f), 0);
        // The base class is named because this class's own Click, which builds a request from a
        // name, hides the one that presses at a point.
        ShippedDialogTest::Click(At(*dialog, c.button));
        EXPECT_EQ(Answer(*dialog), c.answer);
        // The cast finds out which dialog the row made. Cancel leaves the name without its
        // extension, and the size stays 120 under either button.
        if (auto* names = dynamic_cast<FileNameDialog*>(dialog.Get())) {
            EXPECT_EQ(names->GetName(), c.answer == OK ? L"room.map" : L"room");
        }
        if (auto* size = dynamic_cast<WorldSizeDialog*>(dialog.Get())) {
            EXPECT_EQ(size->width, 120);
        }
    }
}

TEST_F(FileNameDialogTest, BothLayoutsAreKeptInTheWritersForm) {
    // Here the layouts are checked by name, with no dialog made.
    for (const char* name : {"ui_file_name", "world_size"}) testsupport::ExpectLayoutInWritersForm(name, dir.path());
}

}  // namespace
