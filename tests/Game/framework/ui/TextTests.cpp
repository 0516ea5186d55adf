// Text objects: arguments, wrapping by words and by characters, mark-up,
// the shadow, alignment, sizing and the string table. The font is
// monospaced: every glyph and the space are 10 pixels wide, lines 20 high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "UiFixtures.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/engLayoutText.h"

namespace {

// The glyphs run from "!" to "~", the printable ASCII characters without the space, whose width is
// handed to FontXml separately. A height of 0 makes the font whose lines have no height.
std::vector<mediatest::Glyph> MonoGlyphs(int height) {
    std::vector<mediatest::Glyph> glyphs;
    for (int c = 33; c < 127; ++c) glyphs.push_back({c, 0, 0, 10, height, 0, 0, 10});
    return glyphs;
}

// Fonts, string table, language and wrapping mode are global, so they are put back both before and
// after a test. Texts that a test creates on its own, outside the layout, use the same globals.
struct TextWorld : uitest::UiWorld {
    TextWorld() {
        engine.strings[IEngine::STRING_LANGUAGE] = L"english";
        engine.PutFile(L"fonts/_fonts.txt", "1\n2\n");
        mediatest::PutFont(engine, 1, mediatest::FontXml("system", MonoGlyphs(20), {}, 10));
        // A font whose first glyph has no height.
        mediatest::PutFont(engine, 2, mediatest::FontXml("flat", MonoGlyphs(0), {}, 10));
        // The tags differ in what they set: "big" has no colour, and "gold" adds an effect of 60
        // that the shadow test counts on.
        engine.PutFile(L"data/colors.xml",
                       "<colors><red color=\"255|0|0\"/><big scale=\"2\"/>"
                       "<gold color=\"240|192|64\" effect=\"60\"/>"
                       "<longtagname color=\"0|0|255\"/></colors>");
        // The line under the heading is entry 0, "OK", and the next one entry 1, "Ask %1".
        engine.PutFile(L"lang/strings.csv", "English\nOK\nAsk %1\n");
        // The singletons are dropped after the files are in place and before the fonts load, so
        // what is built from here on reads these files.
        Reset();
        FontRegistry::Instance()->Load();
        LanguageWrapsAnywhere = false;
    }
    ~TextWorld() {
        Reset();
        LanguageWrapsAnywhere = false;
    }
    static void Reset() {
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
    }

    // A loaded text in the layout, with code-set text.
    engLayoutText* AddText(const wchar_t* text, int width = 0) {
        auto* object = new engLayoutText();
        // The layout takes the object over, so tests get a plain pointer that they must not
        // delete.
        layout.AddChild(object, false, false);
        object->SetVar("t");
        // A new text already has the id -1, but the call still matters: it makes the text keep
        // what code sets. Without it loading would take the table's entry, which for -1 is empty.
        object->SetStringId(-1);
        object->SetWidth(width);
        object->Init();
        object->Load();
        object->SetText(text);
        // Building the text at expand 0 posts its size. These reports are dropped so that a test
        // sees only those of its own calls.
        layout.ClearEvents();
        return object;
    }

    engLayout layout;
};

// The runs as the lines they make.
std::vector<std::wstring> Lines(const engLayoutText& text) {
    // There is one line from the start, so a text with no content comes out as one empty line and
    // not as none.
    std::vector<std::wstring> lines(1);
    for (const engLayoutText::Run& run : text.GetRuns()) {
        lines.back() += run.text;
        if (run.endsLine) lines.emplace_back();
    }
    // A break at the very end opens a line that nothing follows, and it is taken off again. A
    // single empty line stays.
    if (lines.back().empty() && lines.size() > 1) lines.pop_back();
    return lines;
}

// This holds the three parts of a run that the mark-up tests compare. Place and size are left out,
// so a case need not give them.
struct Styled {
    std::wstring text;
    std::string style;  // the tag's name, "" for text outside tags
    bool endsLine;
};

std::vector<Styled> RunsOf(const engLayoutText& text) {
    std::vector<Styled> out;
    for (const engLayoutText::Run& run : text.GetRuns())
        out.push_back({run.text, run.style.name, run.endsLine});
    return out;
}

bool operator==(const Styled& a, const Styled& b) {
    return a.text == b.text && a.style == b.style && a.endsLine == b.endsLine;
}

// The wide text is narrowed character by character, which is enough for the ASCII texts used here.
void PrintTo(const Styled& s, std::ostream* os) {
    *os << "{\"" << std::string(s.text.begin(), s.text.end()) << "\", " << s.style
        << (s.endsLine ? ", ends line}" : "}");
}

// ---- Construction, attributes -------------------------------------------------------

TEST(LayoutText, StartsThirtyPixelsSquareSizedByItsContentAndDeafToThePointer) {
    TextWorld w;
    engLayoutText text;
    EXPECT_EQ(text.GetSize(), vec2<float>(30.0f, 30.0f));
    EXPECT_FALSE(text.GetFlag(engLayoutObject::FLAG_UPDATES));
    EXPECT_FALSE(text.GetFlag(engLayoutObject::FLAG_TRACKS_POINTER));
    EXPECT_FALSE(text.GetFlag(engLayoutObject::FLAG_TAKES_PRESS));
    EXPECT_TRUE(text.GetFlag(engLayoutObject::FLAG_FITS_CONTENT));
    EXPECT_TRUE(text.GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_STREQ(text.GetFontName(), "system");
    EXPECT_EQ(text.GetStringId(), -1);
}

TEST(LayoutText, AShadowAboveZeroWinsOverTheEffectAttributesAndDoublesTheGlyphs) {
    TextWorld w;
    // Once a shadow attribute is present it decides alone. 120 gives effect 1 with the value 120,
    // and 0 or -3 give no effect even beside effectType="1". Only without it do the effect
    // attributes count. Effect 1 draws each glyph twice, so "abc" has 6 parts, while effect 2
    // leaves it at 3.
    struct Case {
        const char* attributes;
        int type, value, glyphs;
    };
    const Case cases[] = {
        {"shadow=\"120\" effectType=\"0\" effectValue=\"9\"", 1, 120, 6},
        {"shadow=\"0\" effectType=\"1\" effectValue=\"50\"", 0, 0, 3},
        {"shadow=\"-3\" effectType=\"1\"", 0, 0, 3},
        {"effectType=\"1\" effectValue=\"50\"", 1, 50, 6},
        {"effectType=\"2\" effectValue=\"50\"", 2, 50, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        engXml document;
        ASSERT_TRUE(document.Parse(std::string("<obj class=\"text\" ") + c.attributes + "/>"));
        engLayoutText text;
        text.LoadFromXml(document.root);
        EXPECT_EQ(text.GetEffectType(), c.type);
        EXPECT_EQ(text.GetEffectValue(), c.value);
        text.Init();
        text.Load();
        // The id is set after loading and before the text, so the text set next stands on its own
        // and isn't tied to the string table.
        text.SetStringId(-1);
        text.SetText(L"abc");
        EXPECT_EQ(text.GetPartCount(), c.glyphs);
    }
    engLayoutText text;
    // Values are clamped to the range 0 to 255.
    text.SetEffectValue(300);
    EXPECT_EQ(text.GetEffectValue(), 255);
    text.SetEffectValue(-4);
    EXPECT_EQ(text.GetEffectValue(), 0);
}

TEST(LayoutText, ExpandModesOtherThanZeroFourAndFiveStopTheSizeFollowingTheContent) {
    TextWorld w;
    for (int expand : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(expand);
        engXml document;
        ASSERT_TRUE(document.Parse("<obj class=\"text\" expand=\"" + std::to_string(expand) + "\"/>"));
        engLayoutText text;
        text.LoadFromXml(document.root);
        // The number is kept as given, even 6, and only the flag depends on which mode it is.
        EXPECT_EQ(text.GetExpand(), expand);
        EXPECT_EQ(text.GetFlag(engLayoutObject::FLAG_FITS_CONTENT),
                  expand == 0 || expand == 4 || expand == 5);
    }
}

TEST(LayoutText, SavesItsOwnAttributesAfterTheCommonOnesAndOnlyWhenTheyDiffer) {
    TextWorld w;
    const std::string plain = "<obj class=\"text\" name=\"t\"/>";
    const std::string rich =
        "<obj class=\"text\" name=\"t\" align=\"32769\" width=\"200\" height=\"24\" string=\"1\" "
        "shadow=\"90\" expand=\"5\" spacing=\"-2\" font=\"flat\" var=\"label\"/>";
    struct Case {
        // The reference is to one of the two strings above, which outlive the table of cases.
        const std::string& xml;
        const char* expected;
    };
    const Case cases[] = {
        {plain,
         "<obj class=\"text\" name=\"t\" center=\"0|0\" size=\"30|30\" angle=\"0\" scale=\"1|1\" "
         "color=\"255|255|255\" visible=\"1\" enabled=\"1\" locked=\"0\" paused=\"0\" before=\"0\" "
         "font=\"system\" align=\"0\" />"},
        {rich,
         "<obj class=\"text\" name=\"t\" center=\"0|0\" size=\"30|30\" angle=\"0\" scale=\"1|1\" "
         "color=\"255|255|255\" visible=\"1\" enabled=\"1\" locked=\"0\" paused=\"0\" before=\"0\" "
         "font=\"flat\" align=\"32769\" width=\"200\" height=\"24\" string=\"1\" effectType=\"1\" "
         "effectValue=\"90\" expand=\"5\" spacing=\"-2\" var=\"label\" />"},
    };
    // The shadow="90" of the rich element is not written back under that name but as effectType 1
    // with effectValue 90. The order of writing is fixed as well: font comes before align although
    // the element had it near the end.
    for (const Case& c : cases) {
        engXml in;
        ASSERT_TRUE(in.Parse(c.xml));
        auto* text = static_cast<engLayoutText*>(
            LayoutFactoryRegistry::Instance()->Find("text")->Create("t"));
        // No layout takes this object, so the test has to own it.
        std::unique_ptr<engLayoutText> owned(text);
        text->LoadFromXml(in.root);
        engXml out;
        engXmlNode& root = out.CreateRoot("root");
        engXmlNode element = root.AddChildElement("obj");
        text->SaveToXml(element);
        // The whole element is compared. For the plain text this also proves that width, height,
        // string and the other optional attributes are left out at their defaults.
        EXPECT_EQ(uitest::PrintElement(element), c.expected);
    }
}

// ---- Arguments ----------------------------------------------------------------------

TEST(LayoutText, ArgumentsAreReplacedInAscendingOrderAndEverySetterRebuilds) {
    TextWorld w;
    struct Case {
        const wchar_t* text;
        // The pairs are set in the order listed, which is not the order in which they are filled
        // in.
        std::vector<std::pair<int, const wchar_t*>> arguments;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"got %1 gold", {{1, L"42"}}, L"got 42 gold"},
        {L"%1 and %1", {{1, L"x"}}, L"x and x"},
        // "%1" also hits the start of "%10", and goes first.
        {L"%10|%1", {{1, L"a"}}, L"a0|a"},
        {L"%10|%1", {{10, L"b"}, {1, L"a"}}, L"a0|a"},
        {L"%2 %1", {{2, L"two"}, {1, L"one"}}, L"two one"},
        {L"%3 stays", {{1, L"x"}}, L"%3 stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        engLayoutText* text = w.AddText(c.text);
        // Each call rebuilds the text. With 10 set first, "%10" is filled for a moment, but once 1
        // is there it goes first and turns "%10" into "a0", which leaves nothing for 10.
        for (const auto& [n, value] : c.arguments) text->SetArgument(n, value);
        EXPECT_EQ(Lines(*text), std::vector<std::wstring>{c.shown});
    }
    engLayoutText* text = w.AddText(L"%1!");
    text->SetArgument(1, L"7");
    // The second value can only show because the rebuild starts from the text as set. Had the 7
    // been written into it, there would be no "%1" left to fill.
    text->SetArgument(1, L"8");
    EXPECT_EQ(Lines(*text), std::vector<std::wstring>{L"8!"});
    EXPECT_STREQ(text->GetArgument(1), L"8");
    // An argument that was never set reads as an empty string, not as null.
    EXPECT_STREQ(text->GetArgument(5), L"");
}

TEST(LayoutText, WidgetValuesSetArgumentsAndAnEmptyOneIsAQuery) {
    TextWorld w;
    engLayoutText* text = w.AddText(L"%1-%2");
    // Every rebuild of a text of expand 0 reports its size (kind 10).
    auto answers = [&w] {
        std::vector<const engLayoutRequest*> found;
        // The size reports are of another kind and are passed over, so an answer can be counted by
        // itself.
        for (int i = 0; i < w.layout.GetEventCount(); ++i)
            if (w.layout.GetEvent(i)->kind == engLayoutRequest::KIND_VALUE)
                found.push_back(w.layout.GetEvent(i));
        return found;
    };
    // Value numbers start at 0 and arguments at 1, so value 0 fills "%1" and value 1 fills "%2". A
    // list is joined with "|".
    text->SendValue(TaggedValue(5), 0);
    text->SendValue(TaggedValue::FromList({TaggedValue(1), TaggedValue(2)}), 1);
    EXPECT_EQ(Lines(*text), std::vector<std::wstring>{L"5-1|2"});
    // Setting a value is not answered. Only the empty one below is.
    EXPECT_TRUE(answers().empty());

    text->SendValue(TaggedValue(), 1);
    ASSERT_EQ(answers().size(), 1u);
    const engLayoutRequest* answer = answers()[0];
    EXPECT_EQ(answer->kind, engLayoutRequest::KIND_VALUE);
    EXPECT_TRUE(answer->IsFrom("t"));
    EXPECT_EQ(answer->value.text, L"1|2");
    // A text takes values alone and returns false for a request of another kind.
    EXPECT_FALSE(text->ApplyValue(engLayoutRequest::KIND_EVENT, TaggedValue("x")));
}

// Players' texts (sign texts, names) go in as typed: their tags open no
// style and their "%n" is not filled, while the text around them keeps its
// own markup.
TEST(LayoutText, ALiteralArgumentIsShownAsTyped) {
    TextWorld w;
    struct Case {
        const wchar_t* text;
        const wchar_t* literal;
        std::vector<Styled> runs;
    };
    const Case cases[] = {
        {L"%1", L"<red>gold", {{L"<red>gold", "", false}}},
        {L"%1", L"a<br>b %2 </red>", {{L"a<br>b %2 </red>", "", false}}},
        {L"<red>%1</red>!", L"<big>x", {{L"<big>x", "red", false}, {L"!", "", false}}},
        {L"%1", L"100%", {{L"100%", "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.literal, c.literal + wcslen(c.literal)));
        engLayoutText* text = w.AddText(c.text);
        // The second argument is set so that a "%2" inside the literal would turn into "two" if
        // literals were filled. The second case expects it untouched.
        text->SetArgument(2, L"two");
        // In the third case the literal stands inside a red tag of the text around it. It takes
        // that style, while its own "<big>" is shown as letters.
        text->SetLiteralArgument(1, c.literal);
        EXPECT_EQ(RunsOf(*text), c.runs);
        // Set as a plain argument again, it is markup once more.
        text->SetArgument(1, L"<red>r");
        const std::vector<Styled> plain = RunsOf(*text);
        // The cases have different text around the argument, so it is enough that one of the runs
        // is the red "r".
        EXPECT_TRUE(std::any_of(plain.begin(), plain.end(),
                                [](const Styled& r) { return r.text == L"r" && r.style == "red"; }));
    }
}

// ---- Wrapping -----------------------------------------------------------------------

struct WrapCase {
    const wchar_t* text;
    // A width of 0 turns wrapping off.
    int width;
    std::vector<std::wstring> lines;
};

TEST(LayoutText, WordWrappingBreaksBeforeTheLastSpaceThatFitsWithOnePixelToSpare) {
    TextWorld w;
    const WrapCase cases[] = {
        {L"aaa bbb ccc", 0, {L"aaa bbb ccc"}},
        {L"aaa bbb ccc", 110, {L"aaa bbb ccc"}},
        {L"aaa bbb ccc", 50, {L"aaa", L"bbb", L"ccc"}},
        // "aaa bbb" is 70 wide: it stays together up to 69 + 1.
        {L"aaa bbb ccc", 69, {L"aaa bbb", L"ccc"}},
        {L"aaa bbb ccc", 68, {L"aaa", L"bbb", L"ccc"}},
        // A word longer than the width gets a line of its own, unbroken.
        {L"ab verylongword", 50, {L"ab", L"verylongword"}},
        {L"verylongword", 50, {L"verylongword"}},
        // A space at the very start is no place to break.
        {L" abcdef", 30, {L" abcdef"}},
    };
    // Traced for "aaa bbb ccc" at 68: "aaa bbb" needs 70, which is above 68 + 1, so the line ends
    // before the space and each word stands alone. The space at a break belongs to neither line.
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)) + " in " + std::to_string(c.width));
        EXPECT_EQ(Lines(*w.AddText(c.text, c.width)), c.lines);
    }
}

TEST(LayoutText, CharacterWrappingKeepsTheCharacterThatCrossesTheWidth) {
    TextWorld w;
    // The mode is global and has to be set before the texts are built. The destructor of the world
    // sets it back.
    LanguageWrapsAnywhere = true;
    const WrapCase cases[] = {
        {L"abcdefgh", 80, {L"abcdefgh"}},
        // 50 > 45: the fifth character crosses and stays on the line.
        {L"abcdefgh", 45, {L"abcde", L"fgh"}},
        // 50 is not above 49 + 1: only the sixth crosses.
        {L"abcdefgh", 49, {L"abcdef", L"gh"}},
        {L"abcdefgh", 25, {L"abc", L"def", L"gh"}},
        // Spaces at both ends of each piece go.
        {L"ab  cd  ef", 25, {L"ab", L"cd", L"ef"}},
    };
    // Traced for "ab  cd  ef" at 25: "ab " reaches 30 and crosses, and is trimmed to "ab". The
    // rest loses its leading space before it is measured, so "cd " crosses next and "ef" remains.
    // With that space counted, "  e" would already cross and the "f" would be left alone.
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)) + " in " + std::to_string(c.width));
        EXPECT_EQ(Lines(*w.AddText(c.text, c.width)), c.lines);
    }
}

// ---- Mark-up ------------------------------------------------------------------------

TEST(LayoutText, MarkupTagsSwitchStylesBreakLinesAndUnknownTagsAreDropped) {
    TextWorld w;
    struct Case {
        const wchar_t* text;
        // The split into runs is part of what is expected. A dropped tag still ends the run before
        // it, so "x<unknown>y" gives two runs, while a lone "<" is taken out within one run.
        std::vector<Styled> runs;
    };
    const Case cases[] = {
        {L"a<red>b</red>c", {{L"a", "", false}, {L"b", "red", false}, {L"c", "", false}}},
        // Lower-cased before use, cut to 7 characters for the lookup.
        {L"<RED>b", {{L"b", "red", false}}},
        {L"<LongTagNameXYZ>q", {{L"q", "longtag", false}}},
        {L"a<BR>b", {{L"a", "", true}, {L"b", "", false}}},
        {L"<br>a", {{L"a", "", false}}},
        // A pushed style is the tag's own; a closing tag takes out the
        // lowest entry of its name, wherever it is on the stack.
        {L"<red>a<big>b</red>c</big>d",
         {{L"a", "red", false}, {L"b", "big", false}, {L"c", "big", false}, {L"d", "", false}}},
        {L"x<unknown>y<>z</nope>w",
         {{L"x", "", false}, {L"y", "", false}, {L"z", "", false}, {L"w", "", false}}},
        // A "<" without a ">" after it is deleted.
        {L"a<b", {{L"ab", "", false}}},
        {L"x</>y", {{L"x", "", false}, {L"y", "", false}}},
        {L"<red></red>", {{L"", "", false}}},
    };
    // Three cases show the edges. A break at the very start gives no empty line, an empty pair of
    // tags leaves one empty run instead of none, and after "</red>" the stack still holds "big",
    // so "c" stays big until its own closing tag.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        EXPECT_EQ(RunsOf(*w.AddText(c.text)), c.runs);
    }
}

// The colours the text sets while it draws, in order.
std::vector<std::vector<double>> DrawColours(TextWorld& w, engLayoutText& text) {
    // Loading comes before the calls are cleared, so the colours listed are those set by drawing
    // alone.
    w.layout.LoadAll();
    w.engine.ClearCalls();
    text.DrawSelf();
    std::vector<std::vector<double>> colours;
    for (const auto& call : w.engine.CallsNamed("SetColor")) colours.push_back(call.numbers);
    return colours;
}

TEST(LayoutText, TaggedRunsDrawInTheTagColourAndTheRestInTheObjectColour) {
    TextWorld w;
    engLayoutText* text = w.AddText(L"a<red>b</red>c");
    text->SetColor(10, 20, 30, 255);
    const std::vector<std::vector<double>> expected = {
        {10, 20, 30, 255}, {255, 0, 0, 255}, {10, 20, 30, 255}};
    EXPECT_EQ(DrawColours(w, *text), expected);
    // A run carries the colour it is drawn in: outside tags that is the object's colour.
    EXPECT_EQ(text->GetRuns()[0].style.color, TBaseColor3<int>(10, 20, 30));
    EXPECT_EQ(text->GetRuns()[1].style.color, TBaseColor3<int>(255, 0, 0));
}

TEST(LayoutText, TheShadowDrawsBlackFirstWithTheTagEffectAdded) {
    TextWorld w;
    // The tag is never closed, so its style holds to the end of the text.
    engLayoutText* text = w.AddText(L"a<gold>b");
    text->SetEffectType(engLayoutText::EFFECT_SHADOW);
    text->SetEffectValue(100);
    text->SetPosition(200.0f, 100.0f);
    // Shadow and text alternate run by run. The shadow's alpha is 100 for the plain run and 100 +
    // 60 = 160 for the gold one, whose tag adds its own effect.
    const std::vector<std::vector<double>> expected = {
        {0, 0, 0, 100}, {255, 255, 255, 255}, {0, 0, 0, 160}, {240, 192, 64, 255}};
    EXPECT_EQ(DrawColours(w, *text), expected);
    // Glyphs of the shadow lie 2 pixels right and down of the text's.
    const auto glyphs = w.engine.CallsNamed("DrawTextureRegionTransformed");
    // Two letters with a shadow each make four glyphs. The shadow is drawn first, so 0 and 1 are
    // the two copies of the "a".
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_FLOAT_EQ(glyphs[0].numbers[1] - glyphs[1].numbers[1], 2.0f);
    EXPECT_FLOAT_EQ(glyphs[0].numbers[2] - glyphs[1].numbers[2], 2.0f);
}

// ---- Layout -------------------------------------------------------------------------

TEST(LayoutText, TheBlockAndEachLineFollowTheAlignmentWord) {
    TextWorld w;
    // A 200 x 100 box around (0, 0); lines "aaaa" (40) and "bb" (20).
    struct Case {
        // The low bits hold the horizontal part and the bits from 15 up the vertical one, each 0,
        // 1 or 2 for start, middle and end.
        int align;
        float x1, y1, x2, y2;  // first and second line
    };
    const Case cases[] = {
        {0, -100, -50, -100, -30},
        {1, -20, -50, -10, -30},
        {2, 60, -50, 80, -30},
        {1 << 15, -100, -20, -100, 0},
        {2 << 15, -100, 10, -100, 30},
        {32769, -20, -20, -10, 0},
        {(2 << 15) | 2, 60, 10, 80, 30},
    };
    // Traced for 32769, which is 32768 + 1 and so the middle both ways. The block is 40 x 40 and
    // starts at y = -50 + (100 - 40) / 2 = -20, with the second line at 0. The lines are 40 and 20
    // wide and each is centred by itself, at -20 and -10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        engLayoutText* text = w.AddText(L"aaaa<br>bb");
        // At expand 6 the box keeps the size set on the next line, so there is room around the
        // text for the alignment to act on.
        text->SetExpand(6);
        text->SetSize(200.0f, 100.0f);
        text->SetAlign(c.align);
        // The places of the runs are read only after an update.
        text->Update(0.0f);
        const auto& runs = text->GetRuns();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_FLOAT_EQ(runs[0].x, c.x1);
        EXPECT_FLOAT_EQ(runs[0].y, c.y1);
        EXPECT_FLOAT_EQ(runs[1].x, c.x2);
        EXPECT_FLOAT_EQ(runs[1].y, c.y2);
        EXPECT_EQ(text->GetContentSize(), vec2<float>(40.0f, 40.0f));
    }
    engLayoutText* text = w.AddText(L"x");
    text->SetAlign(32768);
    // Each setter changes its own part of the word: 32768 becomes 32768 + 2 = 32770, and clearing
    // the vertical part leaves the 2.
    text->SetHAlign(2);
    EXPECT_EQ(text->GetAlign(), 32770);
    text->SetVAlign(0);
    EXPECT_EQ(text->GetAlign(), 2);
    EXPECT_EQ(text->GetHAlign(), 2);
}

TEST(LayoutText, RunsTurnAndScaleWithTheObject) {
    TextWorld w;
    engLayoutText* text = w.AddText(L"ab");
    text->SetExpand(6);
    // The box is exactly as large as the text, so the first run starts at its corner (-10, -10)
    // before the turn.
    text->SetSize(20.0f, 20.0f);
    text->SetAngle(90.0f);
    text->SetScale(2.0f);
    text->Update(0.0f);
    // (-10, -10) turned by 90 degrees as the layout turns, then doubled.
    const engLayoutText::Run& run = text->GetRuns()[0];
    // The turn takes (-10, -10) to (-10, 10), and the scale of 2 doubles that. Width and height of
    // the run are scaled but not exchanged by the turn, so both are 40.
    EXPECT_NEAR(run.x, -20.0f, 1e-4f);
    EXPECT_NEAR(run.y, 20.0f, 1e-4f);
    EXPECT_FLOAT_EQ(run.w, 40.0f);
    EXPECT_FLOAT_EQ(run.h, 40.0f);
}

TEST(LayoutText, TheLineHeightScalesTheTextAndAFlatFontKeepsScaleOne) {
    TextWorld w;
    engLayoutText* text = w.AddText(L"ab");
    // The scale is the wanted line height over the font's, 40 / 20 = 2, and it holds across as
    // well: two glyphs of 10 become 40 wide. A height of 0 means the font's own size.
    text->SetHeight(40);
    EXPECT_EQ(text->GetTextScale(), vec2<float>(2.0f, 2.0f));
    EXPECT_EQ(text->GetContentSize(), vec2<float>(40.0f, 40.0f));
    text->SetHeight(0);
    EXPECT_EQ(text->GetTextScale(), vec2<float>(1.0f, 1.0f));

    // A font whose line height is 0 cannot give a scale: it stays 1.
    text->SetFont("flat");
    text->SetHeight(40);
    EXPECT_EQ(text->GetTextScale(), vec2<float>(1.0f, 1.0f));
    // Dividing 40 by a line height of 0 would give an infinite scale, and that times 0 is not a
    // number. Either would show in the places or widths of the runs.
    for (const engLayoutText::Run& run : text->GetRuns()) {
        EXPECT_TRUE(std::isfinite(run.x));
        EXPECT_TRUE(std::isfinite(run.w));
    }
}

TEST(LayoutText, ExpandSizesTheObjectOrReportsTheContentSize) {
    TextWorld w;
    engLayoutText* text = w.AddText(L"abc<br>de");
    // The content is 30 wide and 40 high beside an own size of 30 x 30, so the height shows which
    // modes follow the content. Modes 3 and 2 take the 40 and mode 1 goes back to 30, which means
    // the object's own size is remembered.
    text->SetExpand(3);
    EXPECT_EQ(text->GetSize(), vec2<float>(30.0f, 40.0f));
    EXPECT_FALSE(text->GetFlag(engLayoutObject::FLAG_FITS_CONTENT));
    text->SetExpand(1);
    EXPECT_EQ(text->GetSize(), vec2<float>(30.0f, 30.0f));
    text->SetExpand(2);
    EXPECT_EQ(text->GetSize(), vec2<float>(30.0f, 40.0f));

    // Earlier reports are dropped first, so the single event expected below comes from the change
    // to 0.
    w.layout.ClearEvents();
    text->SetExpand(0);
    EXPECT_EQ(text->GetSize(), vec2<float>(30.0f, 30.0f));
    EXPECT_TRUE(text->GetFlag(engLayoutObject::FLAG_FITS_CONTENT));
    ASSERT_EQ(w.layout.GetEventCount(), 1);
    const engLayoutRequest* event = w.layout.GetEvent(0);
    EXPECT_EQ(event->kind, 10);
    // The report carries the size of the content, 30 x 40, while the object itself stays 30 x 30.
    ASSERT_EQ(event->value.items.size(), 2u);
    EXPECT_EQ(event->value.items[0].number.asFloat, 30.0f);
    EXPECT_EQ(event->value.items[1].number.asFloat, 40.0f);
}

TEST(LayoutText, ShrinkingHalvesATextTwiceAsWideAsItsBoxAndCentresOnTheShrunkLines) {
    TextWorld w;
    engLayoutText* text = w.AddText(L"aaaaaaaaaa<br>bbbbbb");
    // The box is given its size at expand 6, and shrinking is turned on only afterwards, when size
    // and alignment are both set.
    text->SetExpand(6);
    text->SetSize(50.0f, 80.0f);
    text->SetAlign(1);
    text->SetExpand(4);
    text->Update(0.0f);
    // The longer line is 100 wide and the box 50, so the scale is 0.5. The height, 40 before
    // shrinking, fits into 80 and asks for no more.
    EXPECT_EQ(text->GetTextScale(), vec2<float>(0.5f, 0.5f));
    EXPECT_EQ(text->GetContentSize(), vec2<float>(50.0f, 20.0f));
    const auto& runs = text->GetRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FLOAT_EQ(runs[0].x, -25.0f);
    // The second line is 30 of the shrunk 50: centred, 10 in.
    EXPECT_FLOAT_EQ(runs[1].x, -15.0f);
    // A shrunk line is 10 high, so the second one starts at -40 + 10.
    EXPECT_FLOAT_EQ(runs[1].y, -30.0f);

    // The spacing does not shrink: a gap taller than the box never fits,
    // and the text is shrunk once, not again and again.
    text->SetExpand(6);
    text->SetSpacing(300);
    text->SetExpand(4);
    text->Update(0.0f);
    // Two lines of 20 and the gap of 300 make 340, and the box is 80 high. The width would allow
    // 0.5, so the height decides. At that scale the content is still about 309 high, because the
    // gap keeps its 300.
    EXPECT_FLOAT_EQ(text->GetTextScale().x, 80.0f / 340.0f);
    EXPECT_GT(text->GetContentSize().y, 80.0f);
}

TEST(LayoutText, TheDebugOutlineShowsTheWrapWidthBesideTheAlignedBox) {
    TextWorld w;
    // A 30 x 30 box at (50, 50) wrapping at 100.
    const std::pair<int, float> cases[] = {{0, 35}, {1, 0}, {2, -35}, {3, 0}};
    // The shift is half the difference of the two widths, (100 - 30) / 2 = 35. At the left
    // alignment both boxes share the left edge, so the outline runs from 35 to 135, and at the
    // right one it runs from -15 to 65. A value above 2 draws no outline.
    for (const auto& [h, shift] : cases) {
        SCOPED_TRACE(h);
        engLayoutText* text = w.AddText(L"ab", 100);
        text->SetPosition(50.0f, 50.0f);
        text->SetAlign(h);
        text->Update(0.0f);
        w.engine.ClearCalls();
        text->DrawContent();
        const auto lines = w.engine.CallsNamed("DrawLine");
        if (h > 2) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 4u);
        // Both ends of each line are searched for the extremes, so neither the order nor the
        // direction of the four lines matters.
        float left = 1e9f, right = -1e9f;
        for (const auto& line : lines) {
            left = std::min({left, float(line.numbers[0]), float(line.numbers[2])});
            right = std::max({right, float(line.numbers[0]), float(line.numbers[2])});
        }
        EXPECT_FLOAT_EQ(left, 50.0f + shift - 50.0f);
        EXPECT_FLOAT_EQ(right, 50.0f + shift + 50.0f);
        // The outline comes after the text, so its colour is the last one set.
        EXPECT_EQ(w.engine.CallsNamed("SetColor").back().numbers,
                  (std::vector<double>{200, 0, 200, 255}));
    }
}

// ---- The string table ---------------------------------------------------------------

TEST(LayoutText, WhileItFollowsTheStringTableLoadingTakesTheEntryOfItsId) {
    TextWorld w;
    {
        // No "string": the id -1 gives nothing, whatever code set before.
        engLayoutText text;
        // The text is set between Init and Load on purpose, to show that Load replaces it.
        text.Init();
        text.SetText(L"set by code");
        text.Load();
        EXPECT_STREQ(text.GetText(), L"");
    }
    {
        engLayoutText text;
        text.Init();
        // The id is -1 in both blocks. What differs is that it is set here by a call, after which
        // neither loading nor refreshing touches the text.
        text.SetStringId(-1);
        text.SetText(L"set by code");
        text.Load();
        text.RefreshText();
        EXPECT_STREQ(text.GetText(), L"set by code");
        EXPECT_EQ(text.GetStringId(), -1);
    }
    {
        engLayoutText text;
        text.Init();
        text.SetStringId(1);
        // The argument is given before there is any text. It is kept and filled in when loading
        // brings "Ask %1".
        text.SetArgument(1, L"me");
        text.Load();
        EXPECT_EQ(Lines(text), std::vector<std::wstring>{L"Ask me"});
        // Setting the text writes the table's entry too.
        text.SetText(L"Changed");
        // The entry is shared, so other texts with the same id would read the new words too. The
        // reset in TextWorld keeps the change out of the next test.
        EXPECT_EQ(StringTable::Instance()->GetText(1), L"Changed");
        // Leaving the table clears the text instead of keeping the last entry's words.
        text.SetStringId(-1);
        EXPECT_STREQ(text.GetText(), L"");
        text.SetStringId(0);
        EXPECT_STREQ(text.GetText(), L"OK");
        text.SetStringId(99);
        EXPECT_STREQ(text.GetText(), L"") << "outside the table";
    }
}

TEST(LayoutText, WithoutAnyFontTheObjectNeverLoads) {
    TextWorld w;
    // The constructor has loaded the fonts, so the registry is cleared again. The one made in its
    // place has not been loaded.
    FontRegistry::ClearInstance();
    engLayoutText text;
    text.Init();
    EXPECT_FALSE(text.Load());
    text.SetStringId(-1);
    // Setting a text on an object that did not load has to be possible and gives no glyphs.
    text.SetText(L"abc");
    EXPECT_EQ(text.GetPartCount(), 0);
}

}  // namespace
