// What the options dialog does with the player's choices: the settings are
// written, and after a change of language the text wrapping and the fonts
// follow the new language's files.
#include <gtest/gtest.h>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "data/GameSettings.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "ui/OptionsDialog.h"

namespace {

class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest() {
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        engine.PutFile(L"fonts/_fonts.txt", "1\n");
        mediatest::PutFont(engine, 1, mediatest::FontXml("system", {{'A', 0, 0, 8, 10, 0, 0, 9}}));
        FontRegistry::ClearInstance();
        FontRegistry::Instance()->Load();
        font = FontRegistry::Instance()->GetFont("system");
        // The new language's folder has a font of its own letters.
        engine.strings[IEngine::STRING_LANGUAGE_FOLDER] = L"ja";
        engine.PutFile(L"ja/fonts/font_1.fnt",
                       mediatest::FontXml("system", {{0x3042, 0, 0, 12, 12, 0, 0, 13}}));
        engLocal::Instance()->language = "japanese";
        LanguageWrapsAnywhere = false;
    }
    ~OptionsDialogTest() override { FontRegistry::ClearInstance(); }

    coretest::FakeEngineWorld world;
    testsupport::RecordingEngine& engine = world.engine;
    engFont* font = nullptr;
};

TEST_F(OptionsDialogTest, SettingsAreWrittenAndOnlyANewLanguageReloadsTheFonts) {
    OptionsDialog dialog;
    dialog.ApplySettings(false);
    EXPECT_TRUE(engine.FileContent(L"/user/config.xml").has_value());
    EXPECT_TRUE(font->HasGlyph('A'));
    EXPECT_FALSE(LanguageWrapsAnywhere);

    engine.files.erase(L"/user/config.xml");
    dialog.ApplySettings(true);
    EXPECT_TRUE(engine.FileContent(L"/user/config.xml").has_value());
    EXPECT_TRUE(LanguageWrapsAnywhere);
    // The same font object, read again from the language's folder.
    EXPECT_EQ(FontRegistry::Instance()->GetFont("system"), font);
    EXPECT_TRUE(font->HasGlyph(0x3042));
    EXPECT_FALSE(font->HasGlyph('A'));
    EXPECT_TRUE(font->IsLoaded());
}

}  // namespace
