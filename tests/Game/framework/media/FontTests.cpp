// Bitmap fonts and font references over the recording engine: reading the
// description, glyph lookup with substitution, kerning, the advance rules of
// the character classes, quads, alignment, transformed drawing, writing the
// description back; a reference's height, scale, shadow and life.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "framework/media/engFont.h"
#include "framework/media/engImage.h"

namespace {

using mediatest::FontXml;
using mediatest::Glyph;

// A: 8 x 10 at (0, 0), dx 1, dy 2, advance 9; V: 7 x 10 at (8, 0), advance 8;
// B: 5 x 6 at (16, 0), advance 6. Space 6, one pixel between glyphs.
const std::vector<Glyph> kGlyphs = {
    {'A', 0, 0, 8, 10, 1, 2, 9}, {'V', 8, 0, 7, 10, 0, 0, 8}, {'B', 16, 0, 5, 6, 0, 0, 6}};

// Holds one font at a time, built from XML text and read through the recording engine. Make() only
// reads the description, while Standard() also loads the font, which measuring and drawing need.
// The expected numbers in the tests follow from kGlyphs and from the spacing and kerning that
// Standard() passes.
class FontTest : public ::testing::Test {
protected:
    FontTest() {
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        // Texture coordinates are pixels divided by this size: the right edge of A is 8 / 64 =
        // 0.125 and its bottom 10 / 32.
        engine.textureDefaultSize = {64, 32};
    }
    // "fonts/t.fnt" with its picture (and substitution file when given).
    engFont& Make(const std::string& xml, const char* substitutions = nullptr) {
        engine.PutFile(L"fonts/t.fnt", xml);
        engine.PutFile(L"fonts/t.png", "png");
        if (substitutions) engine.PutFile(L"fonts/t.txt", substitutions);
        // Replaces the font of an earlier call, so a reference returned by that call must not be
        // used any more.
        font = std::make_unique<engFont>();
        // The description is read here, so the font can be valid without being loaded.
        font->SetFileName(std::wstring(L"fonts/t.fnt"));
        return *font;
    }
    engFont& Standard() {
        // The last character of a substitution line stands in for the others on it; blanks, the
        // equals sign and empty lines do not count. The literal is split before "e" because a hex
        // escape would otherwise take that letter as one more digit.
        Make(FontXml("d", kGlyphs, {{32, 65, -3}, {65, 86, -2}}, 6, "charDx=\"1\" lineDy=\"3\""),
             "  \xC3\x80\xC3\x81 = A \n\n\xC3\xA9\xC3\xA8" "e\n");
        font->Load();
        return *font;
    }

    coretest::FakeEngineWorld world;
    testsupport::RecordingEngine& engine = world.engine;
    // Declared after world, so it is destroyed first, while the engine still exists.
    std::unique_ptr<engFont> font;
};

TEST_F(FontTest, GlyphsAreReadLastDuplicateWinsAndMissingValuesRepeat) {
    engFont& f = Make(
        "<font Description=\"body\" fontHeight=\"14\" CharFlag0=\"3\" CharFlag2=\"260\">"
        "<char code=\"65\" y=\"4\" w=\"300\" h=\"9\"/>"
        "<char code=\"66\" x=\"10\"/>"
        "<char code=\"65601\" x=\"20\" advx=\"5\"/>"
        "<kerning c1=\"65\" c2=\"66\"/><kerning c2=\"67\" offset=\"-4\"/></font>");
    // Naming the file is enough for a valid font with readable glyphs and kerning; loading is a
    // separate step.
    ASSERT_TRUE(f.IsValid());
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_STREQ(f.GetDescription(), "body");
    const std::vector<FontGlyph>& g = f.GetGlyphs();
    ASSERT_EQ(g.size(), 3u);
    // The first element starts from 0; values are cut to their field widths.
    EXPECT_EQ(g[0].x, 0);
    // The width is kept in eight bits: 300 - 256 = 44.
    EXPECT_EQ(g[0].w, 300 % 256);
    EXPECT_EQ(g[0].advance, 0);
    // The second element gives only a code and x, so y and h are those of the element before it.
    EXPECT_EQ(g[1].y, 4);
    EXPECT_EQ(g[1].h, 9);
    // The code is kept in sixteen bits, so 65601 becomes 65 and collides with the first glyph.
    EXPECT_EQ(g[2].code, 65601 % 65536);
    // Code 65 appears twice: the later glyph is the one found.
    EXPECT_EQ(f.FindGlyph('A'), &g[2]);
    EXPECT_EQ(f.FindGlyph('B'), &g[1]);
    // Taken from the glyphs, not from the fontHeight of 14, which counts only for a font without
    // glyphs, as at the end of this test.
    EXPECT_EQ(f.GetLineHeight(), 9);
    ASSERT_EQ(f.GetKerning().size(), 2u);
    EXPECT_EQ(f.GetKerning()[0].offset, 0);
    // The second pair has no c1 and repeats 65. The first pair has no offset and nothing before it
    // to repeat, so its offset is 0.
    EXPECT_EQ(f.GetKerning()[1].first, 65);
    EXPECT_EQ(f.GetKerning()[1].second, 67);
    // Nothing is measured before the font is loaded.
    EXPECT_EQ(f.GetTextWidth("AB"), 0);

    // Destroys the font behind f and g; neither may be used after this line.
    engFont& empty = Make("<font fontHeight=\"14\"/>");
    EXPECT_EQ(empty.GetLineHeight(), 14);
}

// A text and its expected width in pixels.
struct WidthCase {
    const char* what;
    std::wstring text;
    int width;
};

TEST_F(FontTest, EachCharacterClassAdvancesByItsRule) {
    engFont& f = Standard();
    // A glyph followed by another character moves the pen by its advance plus charDx, for A 9 + 1;
    // the last one counts only to its right edge, w - dx = 8 - 1. Spaces take their bare width
    // without charDx, 3 x 6 = 18. In "AZ" the Z draws nothing, but A is not the last character and
    // so takes its full advance.
    const WidthCase cases[] = {
        {"empty", L"", 0},
        {"last glyph ends at w - dx", L"A", 7},
        {"kerning pulls AV together", L"AV", (-2 + 9 + 1) + 7},
        {"no pair for VA", L"VA", (8 + 1) + 7},
        {"spaces with kerning to the next", L"   ", 18},
        {"space before A", L" A", (6 - 3) + 7},
        {"half space", L"\x13", 3},
        {"ideographic space", L"\x3000", 30},
        {"line ends and byte order marks", L"\n\r\xFEFF" L"A", 7},
        {"unknown character skipped", L"AZ", 9 + 1},
        {"substituted", L"\xC0\xC1", (9 + 1) + 7},
        {"beyond the 16-bit codes", L"A\U0001F600", 9 + 1},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.GetTextWidth(c.text.c_str()), c.width);
    }
    // Narrow text is one byte a character: 0xC0 is a substituted A.
    EXPECT_EQ(f.GetTextWidth("\xC0"), 7);
    // The width is 9 + 1 - 2 for A with its kerning, then 7 for V; the height is that of one line.
    EXPECT_EQ(f.GetTextSize("AV"), vec2<int>(15, 10));
    EXPECT_EQ(f.GetLineSpacing(), 3);
    // Both codes are substituted by "e", which this font has no glyph for, so the entry in the
    // table alone does not give them one.
    EXPECT_TRUE(f.HasGlyph(0xE9) == false && f.HasGlyph(0xE8) == false);
    ASSERT_EQ(f.GetSubstitutions().size(), 4u);
    EXPECT_EQ(f.GetSubstitutions().at(0xC0), 'A');
    EXPECT_EQ(f.GetSubstitutions().at(0xE8), 'e');
}

TEST_F(FontTest, KerningIsABinarySearchOverTheFileOrder) {
    engFont& f = Make(FontXml("k", kGlyphs, {{70, 70, 1}, {65, 86, -2}, {60, 60, 3}}));
    // The search starts at the middle of the three pairs, which is this one. For (60, 60) it goes
    // on to the lower half, where only (70, 70) stands, and for (70, 70) to the upper half, where
    // it meets (60, 60).
    EXPECT_EQ(f.Kerning(65, 86), -2);
    // Listed, but out of order: the search never reaches them.
    EXPECT_EQ(f.Kerning(60, 60), 0);
    EXPECT_EQ(f.Kerning(70, 70), 0);
    EXPECT_EQ(f.Kerning(1, 2), 0);

    // Pairs past the common codes are searched the same way.
    engFont& wide = Make(FontXml("w", kGlyphs, {{65, 86, -2}, {65, 300, -5}, {300, 65, 4}}));
    // This list rises by first code and then by second, the order the search relies on, so each
    // listed pair is found.
    EXPECT_EQ(wide.Kerning(65, 86), -2);
    EXPECT_EQ(wide.Kerning(65, 300), -5);
    EXPECT_EQ(wide.Kerning(300, 65), 4);
    // A pair has a direction: the list holds 65 before 86, not the reverse.
    EXPECT_EQ(wide.Kerning(86, 65), 0);
}

TEST_F(FontTest, QuadsTakeThePenAndTheGlyphRectangles) {
    engFont& f = Standard();
    std::vector<QuadVertices> quads;
    // Fills the list without drawing; the quads carry the texture and the corners clockwise from
    // the top left.
    f.BuildQuads(vec2<float>(10, 20), "AB", &quads);
    ASSERT_EQ(quads.size(), 2u);
    const int texture = f.GetGlyphImage()->GetTexture();
    // A at pen 10: x0 = 10 - 1, y0 = 20 + 2; B at pen 10 + 9 + 1.
    const float a[4][4] = {{9, 22, 0, 0}, {17, 22, 0.125f, 0}, {17, 32, 0.125f, 10 / 32.0f},
                           {9, 32, 0, 10 / 32.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quads[0].vertices[i].x, a[i][0]);
        EXPECT_FLOAT_EQ(quads[0].vertices[i].y, a[i][1]);
        EXPECT_FLOAT_EQ(quads[0].vertices[i].u, a[i][2]);
        EXPECT_FLOAT_EQ(quads[0].vertices[i].v, a[i][3]);
    }
    EXPECT_EQ(quads[0].texture, texture);
    EXPECT_FLOAT_EQ(quads[1].vertices[0].x, 20);
    // B starts at pixel 16 of a picture 64 wide.
    EXPECT_FLOAT_EQ(quads[1].vertices[0].u, 0.25f);

    engine.ClearCalls();
    EXPECT_TRUE(f.Draw(vec2<float>(10, 20), L"A B"));
    // The space moves the pen but gives no quad of its own.
    EXPECT_EQ(engine.CountOf("DrawQuadTextured"), 2u);
    f.BuildQuads(vec2<float>(), "A", nullptr);  // no list: nothing
}

// An alignment value with the line origin expected from it, before the glyph's own dx and dy are
// applied.
struct AlignCase {
    int align;
    float x;
    float y;
};

TEST_F(FontTest, AlignmentPlacesTheLineInTheRectangle) {
    engFont& f = Standard();
    // The low bits of the value align horizontally and the bits from 15 up vertically. Centred, x
    // is 100 + (200 - 7) / 2 = 196.5 and y is 50 + (40 - 10) / 2 = 65; at the far edges they are
    // 100 + 200 - 7 = 293 and 50 + 40 - 10 = 80. With 3 or 15 the coordinate is 0, whatever the
    // rectangle.
    const FloatRect rect{100, 50, 200, 40};
    // "A" is 7 wide, the line 10 high.
    const AlignCase cases[] = {{0, 100, 50},
                               {1 | (1 << 15), 100 + 96.5f, 50 + 15},
                               {2 | (2 << 15), 293, 80},
                               {3, 0, 50},
                               {1 | (3 << 15), 196.5f, 0},
                               {15 | (15 << 15), 0, 0}};
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.align);
        std::vector<QuadVertices> quads;
        f.BuildQuadsInRect(rect, c.align, "A", &quads);
        ASSERT_EQ(quads.size(), 1u);
        // A stands one pixel left of the pen and two below it, by its dx and dy.
        EXPECT_FLOAT_EQ(quads[0].vertices[0].x, c.x - 1);
        EXPECT_FLOAT_EQ(quads[0].vertices[0].y, c.y + 2);
    }
}

TEST_F(FontTest, TransformedDrawingScalesAdvancesButNotTheIdeographicSpace) {
    engFont& f = Standard();
    const double t = f.GetGlyphImage()->GetTexture();
    engine.ClearCalls();
    // The ideographic space moves the pen from 100 to 130 even at a horizontal scale of 2, while
    // the plain space after A is scaled.
    f.DrawTransformed(vec2<float>(100, 50), L"\x3000" L"A V", 0.0f, vec2<float>(2, 3));
    auto glyphs = engine.CallsNamed("DrawTextureRegionTransformed");
    ASSERT_EQ(glyphs.size(), 2u);
    // A: pen 130, drawn at (130 - 1 x 2, 50 + 2 x 3), turned by 360 - 0.
    const std::vector<double> a = {t, 128, 56, 360, 2, 3, 4, 5, 0, 0, 8, 10, 0};
    ASSERT_EQ(glyphs[0].numbers.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(glyphs[0].numbers[i], a[i], 1e-3) << i;
    // V after A's advance (9 + 1) and the space (6), both scaled by 2.
    EXPECT_NEAR(glyphs[1].numbers[1], 130 + 2 * 10 + 2 * 6, 1e-3);
    // V has no dy, so it stays on the pen's line whatever the vertical scale.
    EXPECT_NEAR(glyphs[1].numbers[2], 50, 1e-3);

    engine.ClearCalls();
    // B has neither dx nor dy, so the recorded position is the pen itself.
    f.DrawTransformed(vec2<float>(100, 50), L"\x3000" L"B", 90.0f, vec2<float>(1, 1));
    glyphs = engine.CallsNamed("DrawTextureRegionTransformed");
    ASSERT_EQ(glyphs.size(), 1u);
    // Turned a quarter: the pen runs up the screen, 30 pixels for the space.
    EXPECT_NEAR(glyphs[0].numbers[1], 100, 1e-3);
    EXPECT_NEAR(glyphs[0].numbers[2], 20, 1e-3);
    // The engine gets the turn the other way round: 360 - 90.
    EXPECT_EQ(glyphs[0].numbers[3], 270);

    engine.ClearCalls();
    f.DrawInRect(FloatRect{0, 0, 100, 10}, 1, "A");
    // Drawing in a rectangle uses the same engine call: (100 - 7) / 2 = 46.5, less A's dx of 1.
    EXPECT_NEAR(engine.CallsNamed("DrawTextureRegionTransformed")[0].numbers[1], 46.5 - 1, 1e-3);
}

TEST_F(FontTest, TheDescriptionIsWrittenInAFixedOrderAndReadsBack) {
    // The brace has code 123, the first one past the range that gets a "c" attribute.
    engFont& f = Make(FontXml("saved", {{'A', 0, 0, 8, 10, 1, 2, 9}, {'{', 1, 1, 2, 2, 0, 0, 3},
                                        {200, 3, 4, 5, 6, -1, -2, 7}},
                              {{65, 66, -1}}, 5, "CharFlag3=\"7\" charDx=\"2\" lineDy=\"4\""));
    f.SaveDescription(L"/user/saved.fnt");
    // A file that was not written gives an empty text, so the searches below fail instead of the
    // read.
    const std::string saved = engine.FileContent(L"/user/saved.fnt").value_or("");
    // The whole opening tag is compared as one text, which fixes the order of its attributes.
    // CharFlag3 is 7 and the twelve flags after it are not given, so they repeat the 7 and are
    // written out with it.
    const std::string root =
        "<font FontName=\"Test\" Description=\"saved\" CharFlag0=\"0\" CharFlag1=\"0\" "
        "CharFlag2=\"0\" CharFlag3=\"7\" CharFlag4=\"7\" CharFlag5=\"7\" CharFlag6=\"7\" "
        "CharFlag7=\"7\" CharFlag8=\"7\" CharFlag9=\"7\" CharFlag10=\"7\" CharFlag11=\"7\" "
        "CharFlag12=\"7\" CharFlag13=\"7\" CharFlag14=\"7\" CharFlag15=\"7\" charBorderLeft=\"0\" "
        "charBorderRight=\"0\" charBorderUp=\"0\" charBorderDown=\"0\" fontHeight=\"12\" "
        "fontWidth=\"0\" fontWeight=\"0\" charDx=\"2\" lineDy=\"4\" imgWidth=\"0\" imgHeight=\"0\" "
        "spaceWidth=\"5\">";
    EXPECT_NE(saved.find(root), std::string::npos) << saved;
    EXPECT_NE(saved.find("<char c=\"65\" code=\"65\" x=\"0\" y=\"0\" w=\"8\" h=\"10\" dx=\"1\" "
                         "dy=\"2\" advx=\"9\" />"),
              std::string::npos)
        << saved;
    // "c" is written for codes 32 to 122 only: not for 123 nor 200.
    EXPECT_NE(saved.find("<char code=\"123\""), std::string::npos);
    EXPECT_NE(saved.find("<char code=\"200\" x=\"3\" y=\"4\" w=\"5\" h=\"6\" dx=\"-1\" dy=\"-2\""),
              std::string::npos);
    EXPECT_NE(saved.find("<kerning c1=\"65\" c2=\"66\" offset=\"-1\" />"), std::string::npos);

    engFont again;
    // The font looks for its picture under the name of the description; without this file the
    // written description would not give a valid font.
    engine.PutFile(L"/user/saved.png", "png");
    again.SetFileName(std::wstring(L"/user/saved.fnt"));
    ASSERT_TRUE(again.IsValid());
    ASSERT_EQ(again.GetGlyphs().size(), 3u);
    // Negative offsets survive the round trip with their sign.
    EXPECT_EQ(again.GetGlyphs()[2].dy, -2);
    EXPECT_EQ(again.Kerning(65, 66), -1);
}

TEST_F(FontTest, AFontWithoutItsPictureOrDescriptionStaysInvalid) {
    // The description itself is good; only the picture beside it is left out.
    engine.PutFile(L"fonts/nopic.fnt", FontXml("n", kGlyphs));
    engFont noPicture;
    noPicture.SetFileName(std::wstring(L"fonts/nopic.fnt"));
    EXPECT_FALSE(noPicture.IsValid());
    EXPECT_FALSE(noPicture.Load());
    engine.PutFile(L"fonts/broken.fnt", "<font");
    engFont broken;
    broken.SetFileName(std::wstring(L"fonts/broken.fnt"));
    EXPECT_FALSE(broken.IsValid());
    EXPECT_FALSE(broken.Draw(vec2<float>(), "A"));
}

// ---- References -------------------------------------------------------------------------------

TEST_F(FontTest, AReferenceFollowsHeightOrScaleOfItsLoadedFont) {
    engFont& f = Make(FontXml("r", kGlyphs));
    // Creating the reference loads the font, which Make() had left unloaded.
    std::unique_ptr<engFontRef> ref(f.CreateRef());
    EXPECT_TRUE(f.IsLoaded());
    EXPECT_EQ(ref->GetHeight(), 10.0f);
    ref->SetHeight(20.0f);
    // Height and scale are tied through the line height: 20 / 10 = 2.
    EXPECT_EQ(ref->GetScale(), 2.0f);
    // This font has no kerning and no charDx, so A advances 9 and V ends at 7, and the sum is
    // scaled.
    EXPECT_EQ(ref->GetTextWidth("AV"), 2.0f * (9 + 7));
    ref->SetScale(1.0f);
    EXPECT_EQ(ref->GetHeight(), 10.0f);
    EXPECT_EQ(ref->GetTextSize("A"), vec2<float>(7, 10));

    // The reference goes before its font, which the next Make() destroys.
    ref.reset();
    // With no glyphs and a fontHeight of 0 the line height is 0, which no height can be divided
    // by.
    engFont& flat = Make("<font Description=\"flat\" fontHeight=\"0\"/>");
    std::unique_ptr<engFontRef> onFlat(flat.CreateRef());
    onFlat->SetHeight(16.0f);
    // No line height to scale from: the scale stays 1.
    EXPECT_EQ(onFlat->GetScale(), 1.0f);
}

TEST_F(FontTest, TheShadowIsBlackAtTwoPixelsOnlyForValueOne) {
    engFont& f = Standard();
    std::unique_ptr<engFontRef> ref(f.CreateRef());
    ref->SetColor(200, 100, 50, 255);
    for (int shadow : {0, 1, 2}) {
        SCOPED_TRACE(shadow);
        engine.ClearCalls();
        // B has no dx or dy, so the recorded positions are the pen: (10, 20) for the text and (12,
        // 22) for the shadow.
        EXPECT_TRUE(ref->Draw(10, 20, "B", shadow));
        const auto colours = engine.CallsNamed("SetColor");
        const auto glyphs = engine.CallsNamed("DrawTextureRegionTransformed");
        if (shadow == 1) {
            ASSERT_EQ(glyphs.size(), 2u);
            // The shadow is drawn first, so that the text lies over it.
            EXPECT_EQ(colours[0].numbers, (std::vector<double>{0, 0, 0, 255}));
            EXPECT_EQ(glyphs[0].numbers[1], 12);
            EXPECT_EQ(glyphs[0].numbers[2], 22);
        } else {
            ASSERT_EQ(glyphs.size(), 1u);
        }
        // The text gets the reference's own colour after the black, and it is the last colour set
        // in each case.
        EXPECT_EQ(colours.back().numbers, (std::vector<double>{200, 100, 50, 255}));
        EXPECT_EQ(glyphs.back().numbers[1], 10);
    }
}

TEST_F(FontTest, TheLastReferenceUnloadsAndAGoneFontLeavesItsReferencesEmpty) {
    engFont& f = Standard();
    engFontRef* a = f.CreateRef();
    engFontRef* b = f.CreateRef();
    delete a;
    EXPECT_TRUE(f.IsLoaded());
    delete b;
    // The references decide: the font is unloaded with the last one, although Standard() had
    // loaded it directly. Its description stays, so it is still valid.
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_TRUE(f.IsValid());

    engFontRef* orphan = f.CreateRef();
    EXPECT_TRUE(orphan->IsValid());
    // Destroys the font while a reference to it is alive. The reference then holds no font and
    // answers false, null or 0.
    font.reset();
    EXPECT_FALSE(orphan->IsValid());
    EXPECT_EQ(orphan->GetFont(), nullptr);
    engine.ClearCalls();
    EXPECT_FALSE(orphan->Draw(0, 0, "A", 1));
    EXPECT_EQ(orphan->GetTextWidth("A"), 0.0f);
    // Even with a shadow asked for, an empty reference makes no engine call at all, not even to
    // set a colour.
    EXPECT_TRUE(engine.Calls().empty());
    delete orphan;
}

}  // namespace
