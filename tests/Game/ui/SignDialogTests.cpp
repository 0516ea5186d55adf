// The sign's text entry over the shipped layout: the sign's text in the
// focused field, Enter and Escape answering in their own frame, typing
// followed; and what the Game then does with the sign.
#include <gtest/gtest.h>

#include <string>

#include "ButtonIds.h"
#include "PlayingGameFixture.h"
#include "ShippedDialogFixture.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayout.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/engLayoutInput.h"
#include "framework/ui/engLayoutRequest.h"
#include "objects/SignEntity.h"
#include "ui/SignDialog.h"

namespace {

using namespace buttonid;

// These tests drive a SignDialog directly, with no Game around it. A SignEntity supplies the
// starting text, Open() puts the layout up, and Update() returns the answer, which is 0 as long as
// none has been given.
class SignDialogTest : public dialogtest::ShippedDialogTest {
protected:
};

TEST_F(SignDialogTest, TheFieldHoldsTheSignsTextAndTakesTheKeys) {
    Ref<SignEntity> sign(new SignEntity(nullptr));
    sign->SetText(L"Mine");
    Ref<SignDialog> dialog(new SignDialog(sign.Get()));
    dialog->Open();
    EXPECT_TRUE(dialog->IsShown());
    // The cast gives null both for a missing object and for one of another type, so the check
    // after it covers both before the field is used.
    auto* field = dynamic_cast<engLayoutInput*>(dialog->GetLayout()->FindObject("text"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetInput(), L"Mine");
    EXPECT_EQ(dialog->GetLayout()->GetFocus(), field);
    EXPECT_EQ(dialog->GetText(), L"Mine");
    // Typed letters go behind the text already in the field: "Mine" and "s!" make "Mines!".
    TypeText(L"s!");
    EXPECT_EQ(dialog->Update(0.02f), 0);
    EXPECT_EQ(dialog->GetText(), L"Mines!");

    // Without a sign the text starts empty.
    Ref<SignDialog> blank(new SignDialog());
    blank->Open();
    EXPECT_EQ(blank->GetText(), L"");
}

TEST_F(SignDialogTest, EnterAndEscapeAnswerInTheirFrameWithEventsStillQueued) {
    const struct {
        int key;
        // When set, the key goes straight to the dialog's OnKey with handlesInput off, instead of
        // through PressKey.
        bool inputOff;
        int answer;
    } cases[] = {{ENTER, false, OK}, {ESCAPE, false, CANCEL}, {ENTER, true, OK}, {ESCAPE, true, CANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.inputOff ? " input off" : ""));
        Ref<SignEntity> sign(new SignEntity(nullptr));
        // The dialog hands back the leading blank untouched, " " and "Hall" giving " Hall".
        // Trimming shows only in the Game test further down.
        sign->SetText(L" ");
        Ref<SignDialog> dialog(new SignDialog(sign.Get()));
        dialog->Open();
        TypeText(L"Hall");
        engLayout* layout = dialog->GetLayout();
        layout->PostEvent(nullptr, engLayoutRequest::KIND_EVENT, "other", TaggedValue("click"));
        const int queued = layout->GetEventCount();
        // At least two events must be waiting, or the later check that none was taken would prove
        // little.
        ASSERT_GT(queued, 1);
        if (c.inputOff) {
            dialog->handlesInput = false;
            dialog->OnKey(c.key, true);
        } else {
            PressKey(c.key);
        }
        EXPECT_EQ(dialog->Update(0.02f), c.answer);
        // The key itself may add an event; none was taken.
        EXPECT_GE(layout->GetEventCount(), queued) << "answered without going through the events";
        // The letters typed in that frame are in the text.
        EXPECT_EQ(dialog->GetText(), L" Hall");
        // The answer stays: a further Update returns it again rather than falling back to 0.
        EXPECT_EQ(dialog->Update(0.02f), c.answer);
    }
}

TEST_F(SignDialogTest, OnlyValuesOfTheFieldWithATextFormChangeTheText) {
    const struct {
        const char* what;
        int kind;
        const char* from;
        TaggedValue value;
        std::wstring text;
    } cases[] = {
        {"typed", engLayoutRequest::KIND_VALUE, "text", TaggedValue::FromWideString(L"Ford"), L"Ford"},
        {"any letter case", engLayoutRequest::KIND_VALUE, "TEXT", TaggedValue::FromWideString(L"Ford"), L"Ford"},
        {"a number", engLayoutRequest::KIND_VALUE, "text", TaggedValue(12), L"12"},
        {"no text form", engLayoutRequest::KIND_VALUE, "text", TaggedValue(), L"Old"},
        {"another object", engLayoutRequest::KIND_VALUE, "other", TaggedValue::FromWideString(L"Ford"), L"Old"},
        {"not a value", engLayoutRequest::KIND_EVENT, "text", TaggedValue::FromWideString(L"Ford"), L"Old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<SignEntity> sign(new SignEntity(nullptr));
        sign->SetText(L"Old");
        Ref<SignDialog> dialog(new SignDialog(sign.Get()));
        dialog->Open();
        // OnButton is called directly, so kind, name and value alone decide. It returns 0 in each
        // case, since even an accepted value changes the text without closing the dialog.
        EXPECT_EQ(dialog->OnButton(engLayoutRequest(nullptr, c.kind, c.from, c.value)), 0);
        EXPECT_EQ(dialog->GetText(), c.text);
    }
}

// ---- In the Game ---------------------------------------------------------------------

// The program loads the fonts at start; the field takes only letters its
// font has.
class SignInTheGameTest : public gametest::PlayingGameTest {
protected:
    // The fonts must be loaded before a test types, or the field would drop the letters. The
    // registry is shared, so the destructor clears it again.
    SignInTheGameTest() { FontRegistry::Instance()->Load(); }
    ~SignInTheGameTest() override { FontRegistry::ClearInstance(); }
};

TEST_F(SignInTheGameTest, TheSignTakesTheTrimmedTextAndBlanksOrEscapeRemoveIt) {
    Load();
    Play();
    // Enter with only blanks leaves nothing after trimming, so the sign keeps " " and is removed.
    // Escape removes it too, even one that read "Old", and leaves its text as it was. Enter with
    // nothing typed keeps "Old" and the sign.
    const struct {
        const wchar_t* before;
        const wchar_t* typed;
        int key;
        const wchar_t* after;
        bool removed;
    } cases[] = {
        {L" ", L"Hall", ENTER, L"Hall", false},
        {L" ", L"   ", ENTER, L" ", true},
        {L" ", L"Hall", ESCAPE, L" ", true},
        {L"Old", L"er", ENTER, L"Older", false},
        {L"Old", L"", ESCAPE, L"Old", true},
        {L"Old", L"", ENTER, L"Old", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(std::wstring(c.before) + L"+" + c.typed));
        Ref<SignEntity> sign(new SignEntity(nullptr));
        sign->SetText(c.before);
        game->OpenSignDialog(sign.Get());
        ASSERT_EQ(game->mode, GameMode::Sign);
        EXPECT_TRUE(game->paused);
        Step(1);
        // An empty string sends no letter, because the loop stops at the terminator.
        for (const wchar_t* t = c.typed; *t; ++t) game->OnChar(*t);
        game->OnKey(c.key, true);
        game->OnKey(c.key, false);
        Step(1);
        EXPECT_EQ(game->mode, GameMode::Play);
        EXPECT_FALSE(game->paused);
        EXPECT_FALSE(game->signDialog);
        // The Ref still holds the sign here, so its text and its removed flag can be read after
        // the Game has taken it out.
        EXPECT_EQ(sign->GetText(), c.after);
        EXPECT_EQ(sign->removed != 0, c.removed);
    }
}

}  // namespace
