// The font and colour-tag registry over the recording engine: the font list,
// lookup by description and the default font, the colour tags of
// "data/colors.xml", and reloading every font after a language change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"

namespace {

using mediatest::FontXml;
using mediatest::PutFont;

// Runs each test against a fresh registry: the instance is cleared before and after, and the files
// come from a fake engine that lives as long as the test. A test puts its font and colour files
// into the engine first and then calls Loaded(), because the registry reads them during Load().
class FontRegistryTest : public ::testing::Test {
protected:
    FontRegistryTest() { FontRegistry::ClearInstance(); }
    // The body runs before the members are destroyed, so the registry and its fonts go while the
    // fake engine still exists.
    ~FontRegistryTest() override { FontRegistry::ClearInstance(); }

    // Does not clear the instance itself. A test that wants a load from changed files calls
    // ClearInstance() first.
    FontRegistry& Loaded() {
        FontRegistry* registry = FontRegistry::Instance();
        registry->Load();
        return *registry;
    }
    // Keeps the order of the registry's list, so a comparison also checks the order of the fonts.
    std::vector<std::string> Descriptions(const FontRegistry& r) const {
        std::vector<std::string> out;
        for (engFont* font : r.fonts) out.push_back(font->GetDescription());
        return out;
    }

    coretest::FakeEngineWorld world;
    // Refers into world, which must therefore stay declared above it.
    testsupport::RecordingEngine& engine = world.engine;
    mediatest::LogLines log;
};

// One content of the list file and the registry expected from it. A null list means that the file
// does not exist, and a null defaultFont that there is no default.
struct ListCase {
    const char* what;
    const char* list;
    std::vector<std::pair<int, const char*>> fonts;  // number, description
    std::vector<std::string> loaded;
    const char* defaultFont;
};

TEST_F(FontRegistryTest, TheListNamesTheFontsUpToItsFirstEmptyLine) {
    // In the third case font 7 is called "system" but stands after the blank line, so it is not
    // loaded and "a" stays the default. In the fourth, number 4 has no file, yet it keeps its
    // place with an empty description and, being first, is the default.
    const ListCase cases[] = {
        {"first is the default", "3\n7\n", {{3, "title"}, {7, "body"}}, {"title", "body"}, "title"},
        {"system wins", "3\r\n7\n", {{3, "title"}, {7, "System"}}, {"title", "System"}, "System"},
        {"blank line ends it", "3\n\n7\n", {{3, "a"}, {7, "system"}}, {"a"}, "a"},
        {"unreadable kept", "4\n3\n", {{3, "b"}}, {"", "b"}, ""},
        {"no list", nullptr, {}, {}, nullptr},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The registry outlives a loop pass, so it is dropped here together with the files;
        // otherwise font 3 of one case would still be there for the next.
        FontRegistry::ClearInstance();
        engine.files.clear();
        if (c.list) engine.PutFile(L"fonts/_fonts.txt", c.list);
        for (const auto& font : c.fonts) PutFont(engine, font.first, FontXml(font.second, {}));
        log.lines.clear();
        FontRegistry& r = Loaded();
        EXPECT_EQ(Descriptions(r), c.loaded);
        // The description can only be read from a font that exists, so the case without a default
        // compares the pointer instead.
        if (c.defaultFont) {
            EXPECT_STREQ(r.GetDefaultFont()->GetDescription(), c.defaultFont);
        } else {
            EXPECT_EQ(r.GetDefaultFont(), nullptr);
        }
        // The logged count includes a font whose file could not be read: the list "4\n3\n" logs 2.
        EXPECT_TRUE(log.Has(L"loaded " + std::to_wstring(c.loaded.size()) + L" fonts",
                            engLog::LEVEL_DEBUG));
    }
}

TEST_F(FontRegistryTest, FontsAreFoundByDescriptionIgnoringCaseAndLoaded) {
    engine.PutFile(L"fonts/_fonts.txt", "1\n2\n3\n");
    PutFont(engine, 1, FontXml("body", {}));
    PutFont(engine, 2, FontXml("system", {}));
    PutFont(engine, 3, FontXml("BODY", {}));
    FontRegistry& r = Loaded();
    engFont* system = r.GetFont("SYSTEM");
    // Positions count from 0 in list order, so font number 2 is at position 1.
    ASSERT_EQ(system, r.GetFontAt(1));
    EXPECT_TRUE(system->IsLoaded());
    // Two fonts of one description: the later one is found.
    EXPECT_EQ(r.GetFont("body"), r.GetFontAt(2));
    // An unknown name gives the default font, not loaded by the call.
    EXPECT_EQ(r.GetFont("missing"), system);
    // The lookup above loaded this font. Unloading it first shows that falling back to the default
    // does not load it again.
    system->Unload();
    EXPECT_EQ(r.GetFont("missing"), system);
    EXPECT_FALSE(system->IsLoaded());
    EXPECT_EQ(r.GetFontAt(3), nullptr);
    EXPECT_EQ(r.GetFontCount(), 3);
}

TEST_F(FontRegistryTest, ColourTagsAreCutToSevenLettersAndALaterDuplicateWins) {
    engine.PutFile(L"data/colors.xml",
                   "<colors>"
                   "<red color=\"255|0|0\" effect=\"40\" scale=\"1.5\" offset=\"2|-3\"/>"
                   "<highlighted color=\"1|2|3|4\"/>"
                   "<Red color=\"200|10|10\"/>"
                   "<pair color=\"1|2\" offset=\"1|2|3\"/>"
                   "</colors>");
    FontRegistry& r = Loaded();
    // Four elements give three tags, because "red" and "Red" are one name when case is ignored.
    ASSERT_EQ(r.tags.size(), 3u);
    EXPECT_TRUE(log.Has(L"duplicated tag name 'Red' in data/colors.xml", engLog::LEVEL_WARNING));
    EXPECT_TRUE(log.Has(L"loaded 3 tags", engLog::LEVEL_DEBUG));

    const ColorTag* red = r.FindColorTag("RED");
    ASSERT_NE(red, nullptr);
    EXPECT_STREQ(red->name, "Red");
    // The later element replaces the earlier one as a whole: the effect, scale and offset of the
    // first "red" are not carried over, and the scale is back at 1.
    EXPECT_EQ(red->flags, ColorTag::HAS_COLOR);
    EXPECT_EQ(red->color, TBaseColor3<int>(200, 10, 10));
    EXPECT_EQ(red->scale, 1.0f);

    const ColorTag* cut = r.FindColorTag("highlighted");
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ(cut->name, "highlig");
    EXPECT_EQ(r.FindColorTag("highlig"), cut);
    // The name asked for is cut to seven letters as well, so a different long name with the same
    // start finds the same tag.
    EXPECT_EQ(r.FindColorTag("highlight-me"), cut);

    const ColorTag* pair = r.FindColorTag("pair");
    ASSERT_NE(pair, nullptr);
    // A colour of two numbers and an offset of three are both left out, so no flag is set, but the
    // tag itself is kept.
    EXPECT_EQ(pair->flags, 0);
    EXPECT_EQ(r.FindColorTag("blue"), nullptr);

    FontRegistry::ClearInstance();
    engine.PutFile(L"data/colors.xml", "<colors><red color=\"255|0|0\" effect=\"40\" scale=\"1.5\" offset=\"2|-3\"/></colors>");
    const ColorTag* full = Loaded().FindColorTag("red");
    ASSERT_NE(full, nullptr);
    // Four attributes are given and the four low bits are set: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(full->flags, 15);
    EXPECT_EQ(full->effect, 40);
    EXPECT_EQ(full->scale, 1.5f);
    EXPECT_EQ(full->offsetX, 2);
    EXPECT_EQ(full->offsetY, -3);
}

TEST_F(FontRegistryTest, ReloadingReadsTheLanguageFilesIntoTheSameFonts) {
    engine.PutFile(L"fonts/_fonts.txt", "1\n2\n");
    PutFont(engine, 1, FontXml("system", {{'A', 0, 0, 8, 10, 0, 0, 9}}));
    PutFont(engine, 2, FontXml("body", {{'A', 0, 0, 8, 10, 0, 0, 9}}));
    FontRegistry& r = Loaded();
    engFont* system = r.GetFont("system");
    engFont* body = r.GetFontAt(1);
    // Taking a font by position does not load it, so the reload below meets one loaded and one
    // unloaded font.
    ASSERT_FALSE(body->IsLoaded());

    // Set only after the first load, so that the same registry has to turn to the files under
    // "ru". Only font 1 has files there.
    engine.strings[IEngine::STRING_LANGUAGE_FOLDER] = L"ru";
    engine.PutFile(L"ru/fonts/font_1.fnt", FontXml("system", {{0x416, 0, 0, 9, 12, 0, 0, 10}}));
    engine.PutFile(L"ru/fonts/font_1.txt", "\xC3\x80=A\n");
    r.ReloadAll();
    // Pointers taken before the reload stay good, because the font objects are kept and only their
    // content is read anew.
    EXPECT_EQ(r.GetFontAt(0), system);
    EXPECT_TRUE(system->IsLoaded());
    // Reloading keeps the state of each font: the loaded one is loaded again, the other stays
    // unloaded.
    EXPECT_FALSE(body->IsLoaded());
    EXPECT_TRUE(system->HasGlyph(0x416));
    // The new glyphs replace the old ones instead of joining them, and the line height goes from
    // 10 to 12 with them.
    EXPECT_FALSE(system->HasGlyph('A'));
    EXPECT_EQ(system->GetSubstitutions().size(), 1u);
    EXPECT_EQ(system->GetLineHeight(), 12);
}

}  // namespace
