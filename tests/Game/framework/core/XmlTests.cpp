// XML documents: parsing and navigation, the typed attribute formats, the
// printed file, load failures with their log lines and dump files, and the
// save through a temporary file. The recording engine gives fixed dates and
// failing writes; the real engine shows what lands on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/engFile.h"
#include "framework/core/engXml.h"

namespace {

using testsupport::Narrow;
using testsupport::Wide;

// Attached to the log for its whole lifetime, so the fixtures need only hold one as a member to
// collect the error lines of a test.
struct XmlLogLines : engLog::Listener {
    XmlLogLines() { engLog::Instance()->AddListener(this); }
    ~XmlLogLines() override {
        // PeekInstance can return null, in which case there is no log left to detach from.
        if (engLog* log = engLog::PeekInstance()) log->RemoveListener(this);
    }
    void OnLogMessage(const wchar_t* text, unsigned level) override {
        // Compares for equality, so messages of other levels, critical ones included, are not
        // collected.
        if (level == engLog::LEVEL_ERROR) errors.push_back(Narrow(text));
    }
    std::vector<std::string> errors;
};

// The recording engine with a user folder and a fixed date and time.
class XmlOverFake : public ::testing::Test {
protected:
    XmlOverFake() {
        world.engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        // Month, day, year, as the dump names show: this date prints as 2031.07.04.
        world.engine.date = EngineDate{7, 4, 2031, 5};
        // Seconds, minutes, hours: this time prints as 09:05:03.
        world.engine.time = EngineTime{3, 5, 9};
    }

    std::vector<std::wstring> FilesUnder(const std::wstring& prefix) const {
        std::vector<std::wstring> found;
        for (const auto& entry : world.engine.files)
            if (entry.first.compare(0, prefix.size(), prefix) == 0) found.push_back(entry.first);
        return found;
    }
    // The placeholder keeps an absent file apart from one that exists but is empty.
    std::string File(const std::wstring& path) const {
        return world.engine.FileContent(path).value_or("<missing>");
    }

    coretest::FakeEngineWorld world;
    // Declared after `world`, so the listener detaches before the engine world is torn down.
    XmlLogLines log;
};

// Built to trip careless walking: a comment comes before the first element, loose text sits
// between siblings, and "Item" differs from "item" only in case.
const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<config version=\"3\" name=\"main\" empty=\"\">\n"
    "    <!-- a comment before the first element -->\n"
    "    <window size=\"800|600\"/>\n"
    "    <item name=\"a\"><sub><leaf id=\"7\">leaf text</leaf></sub></item>\n"
    "    loose text\n"
    "    <Item name=\"B\"/>\n"
    "    <item name=\"c\"/>\n"
    "</config>\n";

TEST_F(XmlOverFake, ParsesAndWalksElementsCaseSensitively) {
    engXml xml;
    ASSERT_TRUE(xml.Parse(kDocument));
    EXPECT_TRUE(xml.loaded);
    ASSERT_TRUE(xml.root);
    EXPECT_EQ(xml.root.GetName(), "config");
    EXPECT_EQ(xml.root.GetAttributeNames(),
              (std::vector<std::string>{"version", "name", "empty"}));

    // Every element child in order, skipping the comment and the text.
    std::vector<std::string> walk;
    for (engXmlNode n = xml.root.FirstChildElement(); n; n = n.NextSiblingElement())
        walk.push_back(n.GetName());
    EXPECT_EQ(walk, (std::vector<std::string>{"window", "item", "Item", "item"}));

    // Named steps match case-sensitively.
    engXmlNode item = xml.root.FirstChildElement("item");
    std::string name;
    ASSERT_TRUE(item.GetAttribute("name", name));
    EXPECT_EQ(name, "a");
    // The step from "a" to "c" passes over the "Item" between them.
    engXmlNode next = item.NextSiblingElement("item");
    ASSERT_TRUE(next.GetAttribute("name", name));
    EXPECT_EQ(name, "c");
    EXPECT_FALSE(next.NextSiblingElement("item"));
    EXPECT_FALSE(xml.root.FirstChildElement("ITEM"));
    EXPECT_FALSE(xml.root.FirstChildElement("window").FirstChildElement());

    // The marker text shows whether a failed read wrote to its target.
    std::string text = "untouched";
    EXPECT_TRUE(xml.root.FindElement("item/sub/leaf").GetText(text));
    EXPECT_EQ(text, "leaf text");
    text = "untouched";
    EXPECT_FALSE(next.GetText(text)) << "an element without content has no text";
    EXPECT_FALSE(item.GetText(text)) << "the first child is an element";
    EXPECT_FALSE(xml.root.GetText(text)) << "the first child is a comment";
    EXPECT_EQ(text, "untouched");

    // The null handle answers everything with nothing.
    engXmlNode none;
    EXPECT_FALSE(none.FirstChildElement());
    EXPECT_FALSE(none.NextSiblingElement());
    // On a real element the empty path returns that element, but a null handle has nothing to
    // return.
    EXPECT_FALSE(none.FindElement(""));
    EXPECT_FALSE(none.AddChildElement("x"));
    EXPECT_TRUE(none.GetAttributeNames().empty());
    EXPECT_EQ(none.GetName(), "");
}

TEST_F(XmlOverFake, FindElementAcceptsEverySeparatorSpelling) {
    engXml xml;
    ASSERT_TRUE(xml.Parse(kDocument));
    // Reached step by step as a reference. The paths below must give a handle equal to this one,
    // not merely an element of the same name.
    const engXmlNode leaf =
        xml.root.FirstChildElement("item").FirstChildElement("sub").FirstChildElement();
    ASSERT_EQ(leaf.GetName(), "leaf");
    for (const char* path : {"item/sub/leaf", "item\\sub\\leaf", "item//sub//leaf",
                             "/item/sub/leaf/", "\\item\\sub/leaf\\\\"}) {
        EXPECT_EQ(xml.root.FindElement(path), leaf) << path;
    }
    // A path without any step, empty or made of separators only, stays at the element it starts
    // from.
    EXPECT_EQ(xml.root.FindElement(""), xml.root);
    EXPECT_EQ(xml.root.FindElement("//"), xml.root);
    EXPECT_FALSE(xml.root.FindElement("item/nope/leaf"));
    EXPECT_FALSE(xml.root.FindElement("Item/sub/leaf"));
    EXPECT_FALSE(xml.root.FindElement("item/sub/leaf/more"));
    // A step names a whole element, never the start or an extension of one.
    EXPECT_FALSE(xml.root.FindElement("ite/sub/leaf"));
    EXPECT_FALSE(xml.root.FindElement("items/sub/leaf"));
    EXPECT_FALSE(xml.root.FindElement("item/sub/lea"));
}

// A root whose one attribute "v" holds the given text.
engXmlNode WithValue(engXml& xml, const std::string& text) {
    // On a document that already has a root, CreateRoot only renames it, so one engXml can be
    // reused and "v" is simply overwritten. The returned handle points into `xml`, which has to
    // outlive it.
    engXmlNode& root = xml.CreateRoot("r");
    root.SetAttribute("v", text);
    return root;
}

TEST_F(XmlOverFake, IntegerAndBooleanReadersFollowPercentD) {
    struct Case {
        const char* text;
        int expected;  // -99: left as it was
    };
    // The reader reports success whenever the attribute exists, even if no number was found and
    // the target kept its -99. "0x10" stops at the x and gives 0, and numbers beyond the range of
    // int end at its limits.
    for (const Case& c : {Case{"42", 42}, Case{"  -7", -7}, Case{"+8", 8}, Case{"12abc", 12},
                          Case{"0x10", 0}, Case{"abc", -99}, Case{"", -99},
                          Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN}}) {
        engXml xml;
        int value = -99;
        EXPECT_TRUE(WithValue(xml, c.text).GetAttributeInt("v", value)) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    struct BoolCase {
        const char* text;
        bool before;
        bool expected;
    };
    // Any number but 0 is true. A word is not a number, so the value from before stays, which the
    // two "yes" rows show from both sides.
    for (const BoolCase& c : {BoolCase{"1", false, true}, BoolCase{"7", false, true},
                              BoolCase{"-1", false, true}, BoolCase{"0", true, false},
                              BoolCase{"yes", true, true}, BoolCase{"yes", false, false}}) {
        engXml xml;
        bool value = c.before;
        EXPECT_TRUE(WithValue(xml, c.text).GetAttributeBool("v", value)) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(XmlOverFake, FloatsReadAndPrintInTheCLocaleWhateverTheUserLocale) {
    // A locale whose decimal mark is the comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.utf8"), nullptr)
        << "de_DE.utf8 is missing (scripts/setup generates it)";
    struct Case {
        const char* text;
        float expected;  // -99: left as it was
    };
    // With the German locale active, "0.5" must still read as a half and "1,5" must stop at the
    // comma.
    for (const Case& c : {Case{"0.5", 0.5f}, Case{"-2.25", -2.25f}, Case{" 1e3", 1000.0f},
                          Case{"1,5", 1.0f}, Case{"7px", 7.0f}, Case{"px", -99.0f}}) {
        engXml xml;
        float value = -99.0f;
        EXPECT_TRUE(WithValue(xml, c.text).GetAttributeFloat("v", value)) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    engXml xml;
    engXmlNode& root = xml.CreateRoot("r");
    // A fraction prints with six decimals and a point. A whole number prints without decimals,
    // like the -3 in the pair below.
    root.SetAttributeFloat("half", 0.5f);
    root.SetAttributeVec2("at", vec2<float>(1.25f, -3.0f));
    std::string text;
    root.GetAttribute("half", text);
    EXPECT_EQ(text, "0.500000");
    root.GetAttribute("at", text);
    EXPECT_EQ(text, "1.250000|-3");
    vec2<float> at;
    EXPECT_TRUE(root.GetAttributeVec2("at", at));
    EXPECT_EQ(at, vec2<float>(1.25f, -3.0f));
    // The locale belongs to the whole process, so leaving it set would carry the comma into the
    // tests that run afterwards.
    std::setlocale(LC_ALL, "C");
}

TEST_F(XmlOverFake, BarSeparatedReadersCountTheirParts) {
    struct Case {
        const char* text;
        bool pair;       // GetAttributeIntPair succeeds
        bool rect;       // GetAttributeRect succeeds
        bool vec;        // GetAttributeVec2 succeeds
        bool color;      // GetAttributeColor succeeds
    };
    // Empty parts are dropped before counting, so "||3|4|" has two. A pair and a vec2 need exactly
    // two parts and a rect exactly four, while a colour takes three or more.
    for (const Case& c : {Case{"3|4", true, false, true, false},
                          Case{"3||4", true, false, true, false},
                          Case{"||3|4|", true, false, true, false},
                          Case{"3|4|5", false, false, false, true},
                          Case{"1|2|3|4", false, true, false, true},
                          Case{"1|2|3|4|5", false, false, false, true},
                          Case{"9", false, false, false, false},
                          Case{"", false, false, false, false}}) {
        engXml xml;
        engXmlNode node = WithValue(xml, c.text);
        int pair[2] = {-1, -1};
        int32_t rect[4] = {-1, -1, -1, -1};
        vec2<float> vec(-1.0f, -1.0f);
        TBaseColor<int> color(-1, -1, -1, -1);
        EXPECT_EQ(node.GetAttributeIntPair("v", pair), c.pair) << c.text;
        EXPECT_EQ(node.GetAttributeRect("v", rect), c.rect) << c.text;
        EXPECT_EQ(node.GetAttributeVec2("v", vec), c.vec) << c.text;
        EXPECT_EQ(node.GetAttributeColor("v", color), c.color) << c.text;
        // A failed read leaves its target as it was.
        EXPECT_EQ(pair[0] == -1, !c.pair) << c.text;
        // The -1 marker works as a test for "untouched" because no text in the table contains that
        // value.
        EXPECT_EQ(rect[0] == -1, !c.rect) << c.text;
        EXPECT_EQ(vec.x == -1.0f, !c.vec) << c.text;
        EXPECT_EQ(color.r == -1, !c.color) << c.text;
    }

    engXml xml;
    int pair[2] = {0, 0};
    EXPECT_TRUE(WithValue(xml, "-3| 12").GetAttributeIntPair("v", pair));
    EXPECT_EQ(pair[0], -3);
    EXPECT_EQ(pair[1], 12);
    int32_t rect[4] = {};
    EXPECT_TRUE(WithValue(xml, "1|-2|30|400").GetAttributeRect("v", rect));
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{1, -2, 30, 400}));
    // Each part of a pair of numbers reads as far as a number goes, no further.
    for (const auto& [text, x, y] : {std::tuple<const char*, float, float>{"1.5|-2e1", 1.5f, -20.0f},
                                     {"||0.25||4|", 0.25f, 4.0f},
                                     {"1e|5", 1.0f, 5.0f},
                                     {" 3| x", 3.0f, 0.0f}}) {
        // "1e" has no digits after its exponent mark, so only the 1 counts. A part without a
        // number, like " x", comes out as 0.
        vec2<float> vec;
        ASSERT_TRUE(WithValue(xml, text).GetAttributeVec2("v", vec)) << text;
        EXPECT_FLOAT_EQ(vec.x, x) << text;
        EXPECT_FLOAT_EQ(vec.y, y) << text;
    }

    // Colours: alpha from the fourth part or 255; parts after it are ignored.
    TBaseColor<int> color;
    EXPECT_TRUE(WithValue(xml, "10|20|30").GetAttributeColor("v", color));
    EXPECT_EQ(color, TBaseColor<int>(10, 20, 30, 255));
    EXPECT_TRUE(WithValue(xml, "10|20|30|40|50").GetAttributeColor("v", color));
    EXPECT_EQ(color, TBaseColor<int>(10, 20, 30, 40));
    TBaseColor3<int> rgb;
    EXPECT_TRUE(WithValue(xml, "1|2|3|4").GetAttributeColor3("v", rgb));
    EXPECT_EQ(rgb, TBaseColor3<int>(1, 2, 3));
    // A colour needs at least three parts, so two are refused.
    EXPECT_FALSE(WithValue(xml, "1|2").GetAttributeColor3("v", rgb));

    // A list drops empty parts and appends to what the vector holds.
    std::vector<std::string> list = {"kept"};
    EXPECT_TRUE(WithValue(xml, "a||b|").GetAttributeList("v", list));
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "b"}));
}

TEST_F(XmlOverFake, AttributesAreFoundByTheirWholeExactName) {
    engXml xml;
    ASSERT_TRUE(xml.Parse(R"(<r image="a" image0="b" image10="c" imagE1="d" sizes="e" size="f" s="g"/>)"));
    const engXmlNode root = xml.root;
    // The names are chosen as near misses: "image1" is absent although it is the start of
    // "image10", and "siz" is absent although "size" and "sizes" exist. A comparison by prefix or
    // without regard to case would fail here.
    const struct {
        const char* name;
        const char* value;  // null: absent
    } cases[] = {{"image", "a"},  {"image0", "b"}, {"image10", "c"}, {"image1", nullptr}, {"imagE1", "d"},
                 {"size", "f"},   {"sizes", "e"},  {"s", "g"},       {"siz", nullptr},    {"image00", nullptr},
                 {"", nullptr},   {"t", nullptr}};
    for (const auto& c : cases) {
        std::string value = "untouched";
        EXPECT_EQ(root.GetAttribute(c.name, value), c.value != nullptr) << c.name;
        EXPECT_EQ(value, c.value ? c.value : "untouched") << c.name;
    }
}

TEST_F(XmlOverFake, EveryReaderFailsWithoutTouchingOnAMissingAttributeOrNullHandle) {
    engXml xml;
    // Four numbers satisfy several of the readers, so a reader that ignored the name would be able
    // to succeed and overwrite its target.
    engXmlNode present = WithValue(xml, "1|2|3|4");
    std::string text = "t";
    std::wstring wide = L"w";
    bool flag = true;
    int number = 5;
    float real = 5.0f;
    std::vector<std::string> list = {"x"};
    vec2<float> vec(5.0f, 5.0f);
    int pair[2] = {5, 5};
    int32_t rect[4] = {5, 5, 5, 5};
    TBaseColor3<int> rgb(5, 5, 5);
    TBaseColor<int> color(5, 5, 5, 5);
    // Wraps readers with different target types in one signature, so that the loop can put each
    // through the same four failures. The lambdas write to the locals above, which are compared
    // afterwards.
    const std::vector<std::function<bool(const engXmlNode&, const char*)>> readers = {
        [&](const engXmlNode& n, const char* a) { return n.GetAttribute(a, text); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeWide(a, wide); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeBool(a, flag); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeInt(a, number); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeFloat(a, real); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeList(a, list); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeVec2(a, vec); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeIntPair(a, pair); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeRect(a, rect); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeColor3(a, rgb); },
        [&](const engXmlNode& n, const char* a) { return n.GetAttributeColor(a, color); },
    };
    for (size_t i = 0; i < readers.size(); ++i) {
        EXPECT_FALSE(readers[i](present, "missing")) << "reader " << i;
        EXPECT_FALSE(readers[i](present, "V")) << "names are case-sensitive; reader " << i;
        // Here the name is right and the handle is null, so the handle alone must make the read
        // fail.
        EXPECT_FALSE(readers[i](engXmlNode(), "v")) << "reader " << i;
        EXPECT_FALSE(readers[i](present, nullptr)) << "reader " << i;
    }
    EXPECT_EQ(text, "t");
    EXPECT_EQ(wide, L"w");
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(real, 5.0f);
    EXPECT_EQ(list, std::vector<std::string>{"x"});
    EXPECT_EQ(vec, vec2<float>(5.0f, 5.0f));
    // The last elements are checked, so a reader that filled the array part of the way would need
    // to have stopped before them.
    EXPECT_EQ(pair[1], 5);
    EXPECT_EQ(rect[3], 5);
    EXPECT_EQ(rgb, TBaseColor3<int>(5, 5, 5));
    EXPECT_EQ(color, TBaseColor<int>(5, 5, 5, 5));
}

TEST_F(XmlOverFake, WritersProduceTheDocumentedTexts) {
    engXml xml;
    engXmlNode root = xml.CreateRoot("r");
    struct Case {
        std::function<void(engXmlNode&)> write;
        const char* expected;
    };
    const int pair[2] = {-4, 9};
    const int32_t rect[4] = {1, 2, -3, 4};
    // All rows write the same attribute, so each replaces the text of the row before. An alpha of
    // 255 is left out of the colour text and reads back as the default, whereas any other alpha, 0
    // too, needs its fourth part.
    const std::vector<Case> cases = {
        {[](engXmlNode& n) { n.SetAttributeBool("v", true); }, "1"},
        {[](engXmlNode& n) { n.SetAttributeBool("v", false); }, "0"},
        {[](engXmlNode& n) { n.SetAttributeByte("v", 255); }, "255"},
        {[](engXmlNode& n) { n.SetAttributeUShort("v", 65535); }, "65535"},
        {[](engXmlNode& n) { n.SetAttributeInt("v", INT_MIN); }, "-2147483648"},
        {[](engXmlNode& n) { n.SetAttributeFloat("v", 3.0f); }, "3"},
        {[](engXmlNode& n) { n.SetAttributeFloat("v", -0.25f); }, "-0.250000"},
        {[](engXmlNode& n) { n.SetAttributeVec2("v", vec2<float>(0.5f, 2.0f)); }, "0.500000|2"},
        {[&](engXmlNode& n) { n.SetAttributeIntPair("v", pair); }, "-4|9"},
        {[&](engXmlNode& n) { n.SetAttributeRect("v", rect); }, "1|2|-3|4"},
        {[](engXmlNode& n) { n.SetAttributeColor("v", TBaseColor<int>(1, 2, 3, 255)); }, "1|2|3"},
        {[](engXmlNode& n) { n.SetAttributeColor("v", TBaseColor<int>(1, 2, 3, 0)); }, "1|2|3|0"},
        {[](engXmlNode& n) { n.SetAttributeWide("v", L"Zwölf ☃ 𝄞"); }, "Zwölf ☃ 𝄞"},
    };
    // Set before "v" so that the order of names can show whether repeated writes move the
    // attribute to the end.
    root.SetAttribute("first", "f");
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].write(root);
        std::string text;
        ASSERT_TRUE(root.GetAttribute("v", text)) << i;
        EXPECT_EQ(text, cases[i].expected) << i;
    }
    // Replacing keeps the attribute's place.
    EXPECT_EQ(root.GetAttributeNames(), (std::vector<std::string>{"first", "v"}));

    // Written values read back as written.
    TBaseColor<int> color;
    // An alpha other than 255 makes the round trip go through the fourth part.
    root.SetAttributeColor("c", TBaseColor<int>(9, 8, 7, 6));
    EXPECT_TRUE(root.GetAttributeColor("c", color));
    EXPECT_EQ(color, TBaseColor<int>(9, 8, 7, 6));

    engXmlNode none;
    none.SetAttributeInt("v", 1);  // ignored, no crash
    // A write without a name is ignored as well, so the count stays at "first", "v" and "c".
    root.SetAttribute(nullptr, "x");
    EXPECT_EQ(root.GetAttributeNames().size(), 3u);
}

TEST_F(XmlOverFake, WideTextsAreCutWholeCharactersAtATime) {
    engXml xml;
    engXmlNode root = xml.CreateRoot("r");
    std::wstring wide;

    // 600 two-byte letters: the 1023-byte cut falls inside the 512th letter,
    // which must go whole rather than spoil the text.
    const std::string oes = [] {
        std::string s;
        for (int i = 0; i < 600; ++i) s += "ö";
        return s;
    }();
    root.SetAttribute("v", oes);
    ASSERT_TRUE(root.GetAttributeWide("v", wide));
    // 511 letters take 1022 bytes. The 512th would need bytes 1023 and 1024, one more than fits.
    EXPECT_EQ(wide, std::wstring(511, L'ö'));

    root.SetAttribute("v", std::string(600, 'x'));
    ASSERT_TRUE(root.GetAttributeWide("v", wide));
    // 600 bytes are well within the byte limit, yet the result stops at 511 characters, so the
    // length in wide characters is limited as well.
    EXPECT_EQ(wide, std::wstring(511, L'x'));

    // Four-byte characters are one wide character each.
    root.SetAttribute("v", "a\xF0\x9D\x84\x9E" "b");
    ASSERT_TRUE(root.GetAttributeWide("v", wide));
    EXPECT_EQ(wide, std::wstring(L"a\U0001D11Eb"));

    root.SetAttributeWide("w", std::wstring(600, L'ö'));
    std::string text;
    root.GetAttribute("w", text);
    // Writing cuts too: 511 letters of two bytes each are 1022 bytes, and no half letter follows
    // them.
    EXPECT_EQ(text.size(), 1022u);
    EXPECT_EQ(Wide(text), std::wstring(511, L'ö'));
}

TEST_F(XmlOverFake, CreateRootRenamesAnExistingRootOrStartsADocument) {
    engXml fresh;
    EXPECT_FALSE(fresh.loaded);
    EXPECT_FALSE(fresh.root);
    engXmlNode& root = fresh.CreateRoot("settings");
    // The result refers to the document's own root member, not to a copy, so changes through it
    // are seen in `fresh.root`.
    EXPECT_EQ(&root, &fresh.root);
    EXPECT_TRUE(fresh.loaded);
    EXPECT_EQ(fresh.root.GetName(), "settings");
    ASSERT_NE(fresh.document.FirstChild(), nullptr);
    // A document started from nothing gets its XML declaration as the first node, ahead of the
    // root.
    EXPECT_NE(fresh.document.FirstChild()->ToDeclaration(), nullptr);

    engXml xml;
    ASSERT_TRUE(xml.Parse(kDocument));
    xml.loaded = false;  // shows that a rename leaves the flag alone
    xml.CreateRoot("renamed");
    EXPECT_FALSE(xml.loaded);
    EXPECT_EQ(xml.root.GetName(), "renamed");
    // The rename touches the name only. The attributes and the children are still there.
    std::string version;
    EXPECT_TRUE(xml.root.GetAttribute("version", version));
    EXPECT_EQ(version, "3");
    EXPECT_TRUE(xml.root.FindElement("item/sub/leaf"));

    // After a failed parse nothing of the broken text survives.
    engXml broken;
    // The root is not closed, so the parse fails after it has already read an element. None of
    // that may show up under the root created next.
    EXPECT_FALSE(broken.Parse("<r><a>1</a>"));
    EXPECT_FALSE(broken.root);
    broken.CreateRoot("fresh");
    EXPECT_TRUE(broken.loaded);
    EXPECT_EQ(broken.root.GetName(), "fresh");
    EXPECT_FALSE(broken.root.FirstChildElement());
}

// What the writer prints for a document built in code.
const char* const kGolden =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
    "<settings count=\"7\" version=\"1.2.3\" title=\"Zwölf\">\n"
    "    <window size=\"800|600\" color=\"255|128|0\" />\n"
    "    <list>\n"
    "        <entry name=\"a &amp; b &lt;c&gt;\" />\n"
    "    </list>\n"
    "</settings>\n";

// Has to stay in step with kGolden. Attributes and children print in the order they are added
// here, so moving a line changes the expected text.
engXml& BuildGoldenDocument(engXml& xml) {
    engXmlNode& root = xml.CreateRoot("settings");
    root.SetAttributeInt("count", 7);
    root.SetAttribute("version", "1.2.3");
    root.SetAttributeWide("title", L"Zwölf");
    engXmlNode window = root.AddChildElement("window");
    const int size[2] = {800, 600};
    window.SetAttributeIntPair("size", size);
    // The alpha of 255 is not printed, which is why the golden text shows three parts.
    window.SetAttributeColor("color", TBaseColor<int>(255, 128, 0, 255));
    // Each call returns a handle into the document, so the chain works on the real elements. The
    // text is given raw here; the escapes in the golden text are added when it is printed.
    root.AddChildElement("list").AddChildElement("entry").SetAttribute("name", "a & b <c>");
    return xml;
}

TEST_F(XmlOverFake, SavedFileMatchesTheGoldenText) {
    engXml xml;
    BuildGoldenDocument(xml);
    ASSERT_TRUE(xml.Save("/user/saved.xml"));
    EXPECT_EQ(File(L"/user/saved.xml"), kGolden);
    // The prefix ends in a dot, so it finds neighbours such as saved.xml.tmp but not the saved
    // file itself.
    EXPECT_TRUE(FilesUnder(L"/user/saved.xml.").empty()) << "the temporary file is gone";
    EXPECT_TRUE(FilesUnder(L"/user/_temp").empty());
    EXPECT_TRUE(log.errors.empty());

    // It reads back into the same document.
    engXml again;
    ASSERT_TRUE(again.LoadFile("/user/saved.xml"));
    int size[2] = {};
    EXPECT_TRUE(again.root.FindElement("window").GetAttributeIntPair("size", size));
    EXPECT_EQ(size[1], 600);
    std::string name;
    again.root.FindElement("list/entry").GetAttribute("name", name);
    // The escapes have been turned back into plain characters.
    EXPECT_EQ(name, "a & b <c>");
}

TEST_F(XmlOverFake, TinyFilesAreReportedButStillParsed) {
    world.engine.PutFile(L"data/tiny.xml", "<a/>\n");
    engXml xml;
    EXPECT_TRUE(xml.LoadFile("data/tiny.xml"));
    EXPECT_EQ(xml.root.GetName(), "a");
    // The 5 is the length of the text with its newline. The message is only a warning in effect:
    // the load goes on and succeeds.
    EXPECT_EQ(log.errors, (std::vector<std::string>{
                              "engXml::Load() Error loading xml from file 'data/tiny.xml'. "
                              "Too small file size 5"}));
    // Dumps belong to failed parses, and this one worked.
    EXPECT_TRUE(FilesUnder(L"/user/_temp").empty());
}

TEST_F(XmlOverFake, AnEmptyFileFailsWithThreeLinesAndADump) {
    world.engine.PutFile(L"data/empty.xml", "");
    engXml xml;
    EXPECT_FALSE(xml.LoadFileWide(L"data/empty.xml"));
    EXPECT_FALSE(xml.loaded);
    EXPECT_FALSE(xml.root);
    // The size is reported first, then the parser's own failure, and last the name of the file,
    // which the parse step does not mention.
    EXPECT_EQ(log.errors,
              (std::vector<std::string>{
                  "engXml::Load() Error loading xml from file 'data/empty.xml'. Too small file size 0",
                  "engXml::Parse() Parse error 'Error document empty.",
                  "engXml::Load() Error parse from file 'data/empty.xml'"}));
    // The name is made from the engine's date and time and a counter that starts at 000. With no
    // text to show, the dump has only its first line.
    EXPECT_EQ(File(L"/user/_temp/2031.07.04-09:05:03.000"),
              "Parse error 'Error document empty.', row 0, col 0\n");
}

TEST_F(XmlOverFake, ABrokenFileIsDumpedWithItsNumberedLines) {
    world.engine.PutFile(L"Data/Broken.xml", "<root>\n  <a>\n\n</root>\n");
    engXml xml;
    EXPECT_FALSE(xml.LoadFile("Data/Broken.xml"));
    EXPECT_EQ(log.errors, (std::vector<std::string>{
                              "engXml::Parse() Parse error 'Error reading end tag.",
                              "engXml::Load() Error parse from file 'Data/Broken.xml'"}));
    // The listing leaves out blank lines and numbers the rest, so </root> is 003 although the
    // parser, which counts the blank line, reports row 4.
    EXPECT_EQ(File(L"/user/_temp/2031.07.04-09:05:03.000"),
              "Parse error 'Error reading end tag.', row 4, col 1\n"
              "----------------- text begin ----------------------\n"
              "001: <root>\n"
              "002:   <a>\n"
              "003: </root>\n"
              "------------------ text end -----------------------\n");

    // A later dump keeps the first dump's time and counts on.
    world.engine.time = EngineTime{59, 59, 23};
    world.engine.date = EngineDate{12, 31, 2040, 1};
    // Parse writes a dump on its own, without a file being involved. The clock has been changed by
    // now, so the old time in the second name can only come from the first dump.
    EXPECT_FALSE(xml.Parse("<x>"));
    EXPECT_EQ(FilesUnder(L"/user/_temp/"),
              (std::vector<std::wstring>{L"/user/_temp/2031.07.04-09:05:03.000",
                                         L"/user/_temp/2031.07.04-09:05:03.001"}));
}

// Nested deeper than the parser's stack holds: refused before it parses,
// and the document stays empty.
TEST_F(XmlOverFake, AFileNestedBeyondReasonIsRefusedUnparsed) {
    // The tags are balanced, so the depth is the only reason to refuse this text.
    std::string nested;
    for (int i = 0; i < 200000; ++i) nested += "<a>";
    for (int i = 0; i < 200000; ++i) nested += "</a>";
    world.engine.PutFile(L"Data/Deep.xml", nested);
    engXml xml;
    EXPECT_FALSE(xml.LoadFile("Data/Deep.xml"));
    EXPECT_FALSE(xml.root);
    EXPECT_EQ(log.errors, (std::vector<std::string>{
                              "engXml::Parse() Parse error 'elements nested too deeply'",
                              "engXml::Load() Error parse from file 'Data/Deep.xml'"}));
    // Ordinary nesting still parses.
    EXPECT_TRUE(xml.Parse("<a><b><c><d><e><f/></e></d></c></b></a>"));
}

// TinyXML steps over a UTF-8 sequence by the length its first byte gives,
// here past the end of the text; behind the end lie bytes that would close
// the element. Only the text itself is read: it stays unfinished.
TEST_F(XmlOverFake, ATextCutInsideACharacterIsNotReadPastItsEnd) {
    // UTF-8 by its byte order mark; a four-byte sequence begins at the end.
    std::string text = std::string("\xEF\xBB\xBF<a b=\"\xF3") + "_xx\"/>";
    // The byte order mark takes 3 bytes, the start of the element 6 and the lead byte 1, so the
    // text ends right after that lead byte.
    text.resize(10);  // the bytes after the end stay where they were
    // The sequence begun at index 9 would cover indices 9 to 12, so a parser that steps over it
    // lands on index 13. This check makes sure the closing quote is still waiting there, as the
    // test would prove nothing otherwise.
    ASSERT_EQ(text.c_str()[13], '"');
    engXml xml;
    EXPECT_FALSE(xml.Parse(text));
    EXPECT_FALSE(xml.root);
}

TEST_F(XmlOverFake, DumpsFollowTheLogMaskAndReportTheirOwnFailure) {
    // The mask leaves out the error level, and a dump is written only when errors are logged.
    engLog::Instance()->mask = engLog::LEVEL_PLAIN | engLog::LEVEL_CRITICAL;
    engXml xml;
    EXPECT_FALSE(xml.Parse("<x>"));
    EXPECT_TRUE(FilesUnder(L"/user/").empty()) << "errors are not logged, so no dump";

    engLog::Instance()->mask = 0xFFFF;
    // Opening files fails from here on, so the dump cannot be written and has to be reported in
    // the log.
    world.engine.SetResult("OpenFile", -1);
    EXPECT_FALSE(xml.Parse("<x>"));
    // The failed dump adds a line of its own ahead of the one about the parse, which makes two.
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0],
              "Failed to save dump info to '/user/_temp/2031.07.04-09:05:03.000'");
}

TEST_F(XmlOverFake, AMissingFileFailsQuietly) {
    engXml xml;
    EXPECT_FALSE(xml.LoadFile("data/none.xml"));
    EXPECT_FALSE(xml.loaded);
    EXPECT_FALSE(xml.root);
    // A file that is not there is no error to the log, unlike one that is there but cannot be
    // parsed.
    EXPECT_TRUE(log.errors.empty());
    // Not opened on anything, so Load has nothing to read and must return false.
    engFile notReadable;
    EXPECT_FALSE(xml.Load(notReadable));
}

// Each way a save can fail after the old file exists: it stays as it was.
TEST_F(XmlOverFake, AFailedSaveKeepsTheOldFileAndSaysSo) {
    struct Case {
        const char* what;
        // Applied after the old file is in place, so the damage hits only the save.
        std::function<void(testsupport::RecordingEngine&)> breakIt;
        bool dump;
        bool dumpWhole;  // false where the failing disk cuts the dump too
    };
    // In the first row the failure that stops the save also stops the dump, since both need to
    // open a file. With a budget of 10 the dump file appears but is cut as well. In the third row
    // the writes do not report the loss, so the save has to notice it in some other way.
    const std::vector<Case> cases = {
        {"the temporary file cannot be made",
         [](testsupport::RecordingEngine& e) { e.SetResult("OpenFile", -1); }, false, false},
        {"the disk takes only part of it",
         [](testsupport::RecordingEngine& e) { e.writeBudget = 10; }, true, false},
        {"its close loses the tail unreported", [](testsupport::RecordingEngine& e) {
             e.writeBudget = 10;
             e.budgetLostSilently = true;
         }, true, false},
        {"the replacing copy fails",
         [](testsupport::RecordingEngine& e) { e.SetResult("CopyFile", 0); }, true, true},
    };
    for (const Case& c : cases) {
        testsupport::RecordingEngine engine;
        // Binds an engine of its own for each round, so that no broken result or leftover file
        // carries over. Declared after the engine, it is released before the engine goes away.
        coretest::BoundEngine bound(&engine);
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        engine.PutFile(L"/user/config.xml", "old settings");
        c.breakIt(engine);

        engXml xml;
        BuildGoldenDocument(xml);
        EXPECT_FALSE(xml.SaveWide(L"/user/config.xml")) << c.what;
        EXPECT_EQ(engine.files[L"/user/config.xml"], "old settings") << c.what;
        // The half-made temporary file must be removed on each of these paths, also when only the
        // copy at the end fails.
        EXPECT_EQ(engine.files.count(L"/user/config.xml.tmp"), 0u) << c.what;
        size_t dumps = 0;
        for (const auto& entry : engine.files)
            if (entry.first.rfind(L"/user/_temp/", 0) == 0) {
                ++dumps;
                if (c.dumpWhole) {
                    // The document was built in code and has no parse error, so the dump of a
                    // failed save shows an empty message.
                    EXPECT_EQ(entry.second, "Parse error '', row 1, col 1\n") << c.what;
                }
            }
        EXPECT_EQ(dumps, c.dump ? 1u : 0u) << c.what;
    }
}

// ---- Over the real engine and its files on disk ------------------------------

class XmlOnDisk : public ::testing::Test {
protected:
    std::string UserFolder() const { return Narrow(world.UserFolder()); }
    // Errors go into the error code and end the loop, so a folder that does not exist gives an
    // empty list instead of an exception.
    std::vector<std::string> Listing(const std::string& folder) const {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            names.push_back(it->path().filename().string());
        // Directory order is unspecified, so the names are sorted to make them comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    coretest::RealEngineWorld world;
    XmlLogLines log;
};

TEST_F(XmlOnDisk, SaveReplacesTheFileAndLeavesNothingBeside) {
    // The mixed-case name is the rating settings' own.
    const std::wstring path = world.UserFolder() + L"rateApp.xml";
    engXml first;
    // Writes another count than the golden document, so the 7 read at the end can only come from
    // the second save.
    first.CreateRoot("settings").SetAttributeInt("count", 1);
    ASSERT_TRUE(first.SaveWide(path));

    // What a save killed half way leaves is gone after the next one.
    std::ofstream(UserFolder() + "rateapp.xml.tmp") << "<settings cou";
    engXml second;
    BuildGoldenDocument(second);
    ASSERT_TRUE(second.SaveWide(path));
    // One entry means that the leftover temporary file is gone as well. The name is in lower case
    // on disk although the save asked for "rateApp.xml".
    EXPECT_EQ(Listing(UserFolder()), (std::vector<std::string>{"rateapp.xml"}));

    // Opened as binary so that the comparison sees the exact bytes, line ends included.
    std::ifstream in(UserFolder() + "rateapp.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), kGolden);

    engXml loaded;
    ASSERT_TRUE(loaded.LoadFileWide(path));
    int count = 0;
    EXPECT_TRUE(loaded.root.GetAttributeInt("count", count));
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(XmlOnDisk, AFolderThatCannotBeMadeFailsTheSaveWithoutADump) {
    // A plain file where the folder should be.
    std::filesystem::create_directories(UserFolder());
    std::ofstream(UserFolder() + "blocker") << "x";
    engXml xml;
    BuildGoldenDocument(xml);
    // The path needs "blocker" to be a folder, which it cannot become while a file has that name.
    EXPECT_FALSE(xml.SaveWide(world.UserFolder() + L"blocker/config.xml"));
    // A dump would have added a "_temp" folder to this listing.
    EXPECT_EQ(Listing(UserFolder()), (std::vector<std::string>{"blocker"}));
}

TEST_F(XmlOnDisk, ABrokenFileLeavesItsDumpInTheUserFolder) {
    // The second line has an attribute without a value, which the parser rejects.
    world.dir.Write("data/broken.xml", "<root>\n<a b=>\n</root>\n");
    engXml xml;
    EXPECT_FALSE(xml.LoadFile("data/broken.xml"));
    const std::vector<std::string> dumps = Listing(UserFolder() + "_temp");
    ASSERT_EQ(dumps.size(), 1u);
    // The real clock makes the date and time unpredictable, so only the shape of the name is
    // checked, along with the counter of the first dump.
    EXPECT_TRUE(std::regex_match(dumps[0],
                                 std::regex(R"(\d{4}\.\d{2}\.\d{2}-\d{2}:\d{2}:\d{2}\.000)")))
        << dumps[0];
    std::ifstream in(UserFolder() + "_temp/" + dumps[0]);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("Parse error '", 0), 0u) << first;
    // Takes everything after the first line, which getline has already consumed.
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The faulty line must appear in the dump unchanged, behind its number.
    EXPECT_NE(rest.find("002: <a b=>\n"), std::string::npos) << rest;
}

}  // namespace
