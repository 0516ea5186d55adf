// Input fields: which characters are taken (glyphs, filters under a fixed
// LC_CTYPE, the length and width limits), the keys that move the caret and
// delete, where the caret sits, focus, requests and events.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "UiFixtures.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/engLayoutInput.h"

namespace {

using uitest::DrainEvents;

// The events but the text object's kind-10 size reports, which every rebuild posts.
std::vector<std::string> FieldEvents(engLayout& layout) {
    // Draining empties the layout's queue, so each call returns just the events posted since the
    // last one. The tests below rely on that when they call it after every step.
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The space after 10 belongs to the prefix.
    for (std::string& event : DrainEvents(layout))
        if (event.rfind("name 10 ", 0) != 0) out.push_back(std::move(event));
    return out;
}

// Glyphs 33..126 and 'ß', each 10 wide; "a" before "b" is kerned by -4.
std::vector<mediatest::Glyph> Glyphs() {
    std::vector<mediatest::Glyph> glyphs;
    // The range starts at 33, so the space (32) has no glyph. The filter test needs that gap, and
    // the missing é, to tell the two apart.
    for (int c = 33; c < 127; ++c) glyphs.push_back({c, 0, 0, 10, 20, 0, 0, 10});
    glyphs.push_back({0xDF, 0, 0, 10, 20, 0, 0, 10});
    return glyphs;
}

// The wide-character classes follow LC_CTYPE: fixed here, put back after.
class CtypeScope {
public:
    // The name is copied into a string because a later setlocale call may overwrite the buffer it
    // returned. Passing a null name only asks for the current locale and changes nothing.
    explicit CtypeScope(const char* name) : saved(std::setlocale(LC_CTYPE, nullptr)) {
        ok = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeScope() { std::setlocale(LC_CTYPE, saved.c_str()); }
    bool ok = false;

private:
    std::string saved;
};

// Each world loads font 1 into the one shared FontRegistry, so two worlds must not be alive at
// once. The tests make theirs inside the loop body for that reason.
struct InputWorld : uitest::UiWorld {
    InputWorld() {
        engine.PutFile(L"fonts/_fonts.txt", "1\n");
        mediatest::PutFont(engine, 1, mediatest::FontXml("system", Glyphs(), {{'a', 'b', -4}}, 10));
        engine.PutFile(L"data/colors.xml", "<colors/>");
        // The files must be in place before Load, and the clearing first keeps fonts of an earlier
        // test out of this one.
        FontRegistry::ClearInstance();
        FontRegistry::Instance()->Load();
    }
    // The layout's objects go first, while the registry they were built with still exists.
    ~InputWorld() {
        layout.Release();
        FontRegistry::ClearInstance();
    }
    engLayoutInput* Make(const std::string& attributes = "") {
        // The cast gives null when the mark-up builds some other class. The given attributes are
        // appended to the element, so they come after var and size.
        auto* input = dynamic_cast<engLayoutInput*>(
            uitest::MakeObject(layout, "<obj class=\"input\" var=\"name\" size=\"300|30\" " + attributes + "/>"));
        // Events posted while the object is built are dropped, so a test sees only what it caused
        // itself.
        layout.ClearEvents();
        return input;
    }
    // Each character through the layout to the focused field.
    void Type(const std::wstring& text) {
        for (wchar_t c : text) layout.Char(static_cast<int>(c));
    }
    engLayout layout;
};

TEST(LayoutInput, FiltersTakeTheirCharactersAndASpaceNeedsNoGlyph) {
    // ASSERT_TRUE ends the test where this locale is not installed, before 'ß' could be judged by
    // the wrong character classes.
    CtypeScope ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok);
    struct Case {
        int type;
        const wchar_t* typed;
        const wchar_t* kept;
    };
    // Type 1 keeps digits, type 2 letters, digits and spaces, type 3 letters and spaces. The
    // unknown type 7 takes nothing, not even characters that have glyphs.
    const Case cases[] = {
        {0, L"a1 <b>\u00DF\u00E9!", L"a1 <b>\u00DF!"},  // é has no glyph; mark-up stays text
        {1, L"a1 2\u00DF3", L"123"},
        {2, L"a1 2\u00DF-3", L"a1 2\u00DF3"},
        {3, L"a1 2\u00DF-3", L"a \u00DF"},
        {7, L"a1 ", L""},
    };
    for (const Case& c : cases) {
        InputWorld w;
        engLayoutInput* input = w.Make("type=\"" + std::to_string(c.type) + "\"");
        ASSERT_NE(input, nullptr);
        w.layout.SetFocus(input);
        w.Type(c.typed);
        EXPECT_EQ(input->GetInput(), c.kept) << "type " << c.type;
    }
    // Under the plain C locale 'ß' is not a letter.
    CtypeScope plain("C");
    InputWorld w;
    engLayoutInput* input = w.Make("type=\"3\"");
    w.layout.SetFocus(input);
    w.Type(L"x\u00DF");
    EXPECT_EQ(input->GetInput(), L"x");
}

TEST(LayoutInput, TheLengthAndWidthLimitsRefuseTheCharacterThatWouldPassThem) {
    struct Case {
        const char* attributes;
        const wchar_t* typed;
        const wchar_t* kept;
    };
    // The width test is strict: nine glyphs make 90, and the tenth makes 100, which passes a width
    // of 101 but not one of 100.
    const Case cases[] = {
        {"maxlen=\"3\"", L"abcd", L"abc"},
        {"maxlen=\"-1\"", L"abcd", L""},  // a negative limit accepts nothing
        // 10 pixels a glyph: the tenth would make 100, not below the width.
        {"width=\"100\"", L"0123456789", L"012345678"},
        {"width=\"101\"", L"0123456789", L"0123456789"},
    };
    for (const Case& c : cases) {
        InputWorld w;
        engLayoutInput* input = w.Make(c.attributes);
        w.layout.SetFocus(input);
        w.Type(c.typed);
        EXPECT_EQ(input->GetInput(), c.kept) << c.attributes;
    }
}

TEST(LayoutInput, KeysMoveTheCaretAndDeleteAroundIt) {
    InputWorld w;
    engLayoutInput* input = w.Make();
    w.layout.SetFocus(input);
    w.Type(L"abcd");
    ASSERT_EQ(input->GetCaretIndex(), 4);
    struct Step {
        int key;
        const wchar_t* text;
        int caret;
    };
    // The steps build on each other. From "abcd" with the caret at 4, Left gives 3 and Backspace
    // removes the 'c' before it, leaving "abd" and 2. Backspace at 0 and Delete at the end change
    // nothing, and Left and Right stop at the ends. The key 'A' adds no text, because text arrives
    // through Char.
    const Step steps[] = {
        {engLayoutInput::KEY_LEFT, L"abcd", 3},   {engLayoutInput::KEY_BACKSPACE, L"abd", 2},
        {engLayoutInput::KEY_HOME, L"abd", 0},    {engLayoutInput::KEY_BACKSPACE, L"abd", 0},
        {engLayoutInput::KEY_LEFT, L"abd", 0},    {engLayoutInput::KEY_DELETE, L"bd", 0},
        {engLayoutInput::KEY_END, L"bd", 2},      {engLayoutInput::KEY_DELETE, L"bd", 2},
        {engLayoutInput::KEY_RIGHT, L"bd", 2},    {engLayoutInput::KEY_LEFT, L"bd", 1},
        {engLayoutInput::KEY_RIGHT, L"bd", 2},    {'A', L"bd", 2},
    };
    // Both values are read after press and release, so a key that acted on its release as well
    // would show up as a second move or deletion.
    for (const Step& s : steps) {
        w.layout.Key(s.key, true);
        w.layout.Key(s.key, false);
        EXPECT_EQ(input->GetInput(), s.text) << "key " << s.key;
        EXPECT_EQ(input->GetCaretIndex(), s.caret) << "key " << s.key;
    }
    w.layout.Key(engLayoutInput::KEY_ENTER, true);
    EXPECT_EQ(w.layout.GetFocus(), nullptr) << "Enter ends the entry";
    EXPECT_FALSE(input->IsFocused());
}

TEST(LayoutInput, EveryChangePostsTheWholeTextAndRequestsSetItSilently) {
    InputWorld w;
    engLayoutInput* input = w.Make();
    w.layout.SetFocus(input);
    w.Type(L"ab");
    w.layout.Key(engLayoutInput::KEY_BACKSPACE, true);
    w.layout.Key(engLayoutInput::KEY_HOME, true);
    // Home changes no text and so posts nothing: the three events are the two typed characters and
    // the Backspace.
    EXPECT_EQ(FieldEvents(w.layout), (std::vector<std::string>{"name 9 a", "name 9 ab", "name 9 a"}));
    // A value holding text replaces the input without a kind-9 event, and the caret lands after
    // its 11 characters.
    input->SendValue(TaggedValue("set by code"), 0);
    EXPECT_EQ(input->GetInput(), L"set by code");
    EXPECT_EQ(input->GetCaretIndex(), 11) << "focused: the caret goes to the end";
    EXPECT_EQ(FieldEvents(w.layout), std::vector<std::string>{});
    // An empty value asks for the text instead: the field answers with a kind-9 event and keeps
    // its input.
    input->SendValue(TaggedValue(), 0);
    EXPECT_EQ(FieldEvents(w.layout), std::vector<std::string>{"name 9 set by code"});
    // A press posts "click" and puts the caret at the end.
    w.layout.Key(engLayoutInput::KEY_HOME, true);
    input->OnButton(0, true);
    EXPECT_EQ(input->GetCaretIndex(), 11);
    EXPECT_EQ(FieldEvents(w.layout), std::vector<std::string>{"name 1 click"});
    // A new filter or limit clears what was typed.
    input->SetType(engLayoutInput::TYPE_DIGITS);
    EXPECT_EQ(input->GetInput(), L"");
    w.Type(L"42");
    // "42" would fit into five characters, yet it is cleared: setting the limit empties the field
    // whatever its length.
    input->SetMaxLen(5);
    EXPECT_EQ(input->GetInput(), L"");
}

TEST(LayoutInput, TheCaretSitsHalfwayIntoTheSpacingOfItsTwoCharacters) {
    InputWorld w;
    engLayoutInput* input = w.Make();
    w.layout.SetFocus(input);
    w.Type(L"ab c");
    struct Case {
        int index;
        float x;
    };
    // W("ab") is 16 with the kerning; before "b": 10 - (10 + 10 - 16) / 2.
    const Case cases[] = {{0, 0}, {1, 8}, {2, 16}, {3, 26}, {4, 36}, {9, 36}, {-1, 0}};
    for (const Case& c : cases) {
        input->SetCaret(c.index);
        EXPECT_EQ(input->GetCaretOffset(), vec2<float>(c.x, 0)) << c.index;
    }
    input->SetScale(2.0f);
    input->Update(0.0f);
    input->SetCaret(1);
    EXPECT_EQ(input->GetCaretOffset(), vec2<float>(16, 0)) << "scaled with the object";
}

TEST(LayoutInput, TheCaretShowsForHalfASecondAfterEachMoveThenBlinks) {
    InputWorld w;
    engLayoutInput* input = w.Make();
    w.layout.SetFocus(input);
    std::vector<bool> visible;
    // Quarters add up exactly in binary, so no rounding blurs the result: shown at 0.25 and 0.5
    // seconds, hidden from 0.75 to 1.25, shown again at 1.5.
    for (int i = 0; i < 6; ++i) {
        input->Update(0.25f);
        visible.push_back(input->IsCaretVisible());
    }
    // Steps of 0.25 land the timer exactly on 0: it must blink all the same.
    EXPECT_EQ(visible, (std::vector<bool>{true, true, false, false, false, true}));
    w.Type(L"x");
    EXPECT_TRUE(input->IsCaretVisible());
}

TEST(LayoutInput, AnEmptyUnfocusedFieldShowsItsOwnTextAndAFilledOneItsInput) {
    InputWorld w;
    engLayoutInput* input = w.Make();
    input->SetStringId(-1);
    input->SetText(L"Your name");
    // Joins the runs, which hold what is displayed. GetText returns the object's own text, so
    // comparing the two tells prompt and input apart.
    auto shown = [&] {
        std::wstring text;
        for (const engLayoutText::Run& run : input->GetRuns()) text += run.text;
        return text;
    };
    EXPECT_EQ(shown(), L"Your name");
    w.layout.SetFocus(input);
    input->Update(0.0f);
    EXPECT_EQ(shown(), L"") << "focused: what is typed";
    w.Type(L"Od");
    EXPECT_EQ(shown(), L"Od");
    EXPECT_STREQ(input->GetText(), L"Your name") << "the object's own text stays";
    w.layout.SetFocus(nullptr);
    EXPECT_EQ(shown(), L"Od");
    // The new filter empties the input, and as the field has no focus by now, the prompt returns.
    input->SetType(engLayoutInput::TYPE_LETTERS);
    EXPECT_EQ(shown(), L"Your name") << "cleared: the prompt again";
}

TEST(LayoutInput, WritesItsAttributesOnlyWhenSet) {
    // The second case fixes the order of writing: type, maxlen, caret, offset, then var, though
    // Make puts var first.
    const std::pair<const char*, const char*> cases[] = {
        {"", " var=\"name\""},
        {"type=\"2\" maxlen=\"8\" caret=\"gfx/caret\" offset=\"1|-2\"",
         " type=\"2\" maxlen=\"8\" caret=\"gfx/caret\" offset=\"1|-2\" var=\"name\""},
        {"maxlen=\"-1\"", " var=\"name\""},
    };
    for (const auto& [attributes, written] : cases) {
        InputWorld w;
        engLayoutInput* input = w.Make(attributes);
        engXml out;
        engXmlNode element = out.CreateRoot("obj");
        input->SaveToXml(element);
        const std::string printed = uitest::PrintElement(element);
        // The expected text is searched for directly behind align, so an attribute written between
        // the two without being set would fail the test.
        EXPECT_NE(printed.find(std::string("align=\"0\"") + written), std::string::npos) << printed;
    }
}

}  // namespace
