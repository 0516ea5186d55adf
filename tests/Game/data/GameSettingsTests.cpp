// The user settings the application shell reads: "config.xml" in the user
// folder, and the interface language chosen on first start.
#include <gtest/gtest.h>

#include <string>

#include "RecordingEngine.h"
#include "data/GameSettings.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { previous_ = SetEngineInterface(&engine); }
    ~SettingsTest() override {
        GameSettings::ClearInstance();
        SetEngineInterface(previous_);
    }

    testsupport::RecordingEngine engine;  // user folder "/user/"
    engGameApp app{L"1.0"};

private:
    IEngine* previous_ = nullptr;
};

TEST_F(SettingsTest, WithoutAFileTheDefaultsHoldAndApplyWritesThem) {
    GameSettings* settings = GameSettings::Instance();
    EXPECT_FALSE(settings->fileLoaded);
    EXPECT_FALSE(settings->showFps);
    EXPECT_TRUE(settings->pauseOnFocusLost);
    settings->soundVolume = 0.25f;
    settings->Apply();
    EXPECT_EQ(engine.soundVolume, 0.25f);
    EXPECT_TRUE(engine.FileContent(L"/user/config.xml").has_value());
}

TEST_F(SettingsTest, SavedSettingsReadBack) {
    GameSettings* settings = GameSettings::Instance();
    settings->showFps = true;
    settings->pauseOnFocusLost = false;
    settings->ambientVolume = 0.5f;
    engine.soundVolume = 0.75f;
    ASSERT_TRUE(settings->Save());
    GameSettings::ClearInstance();

    GameSettings* loaded = GameSettings::Instance();
    EXPECT_TRUE(loaded->fileLoaded);
    EXPECT_TRUE(loaded->showFps);
    EXPECT_FALSE(loaded->pauseOnFocusLost);
    EXPECT_EQ(loaded->ambientVolume, 0.5f);
    EXPECT_EQ(loaded->musicVolume, 0.7f);
    EXPECT_EQ(loaded->soundVolume, 0.75f);
}

TEST_F(SettingsTest, BooleansIgnoreLetterCaseAndAnythingElseIsFalse) {
    engine.PutFile(L"/user/config.xml",
                   "<root><display><fps value=\"TRUE\"/></display>"
                   "<game><pause_on_focus_lost value=\"yes\"/></game></root>");
    GameSettings* settings = GameSettings::Instance();
    EXPECT_TRUE(settings->showFps);
    EXPECT_FALSE(settings->pauseOnFocusLost);
}

TEST_F(SettingsTest, TheEnginesDeviceClassDecidesTheSettingsDeviceClass) {
    struct Case {
        int engineClass;
        int desktopWidth;
        int deviceClass;
        bool mobile;
    };
    const Case cases[] = {
        {0, 1920, 0, false}, {2, 1024, 2, true}, {1, 960, 3, true}, {1, 1136, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engineClass);
        engine.intValues[IEngine::VALUE_DEVICE_CLASS] = c.engineClass;
        engine.SetResult("GetDesktopResolution.width", c.desktopWidth);
        GameSettings::ClearInstance();
        EXPECT_EQ(GameSettings::Instance()->deviceClass, c.deviceClass);
        EXPECT_EQ(GameSettings::Instance()->IsMobileDevice(), c.mobile);
    }
}

TEST_F(SettingsTest, FirstStartTakesTheLanguageFromTheLocale) {
    struct Case {
        const char* locale;
        std::string language;
    };
    const Case cases[] = {{"de_AT", "german"}, {"pt_BR", "english"}, {"ja_JP", "japanese"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        engine.files.erase(L"/user/lang.txt");
        engine.locale = c.locale;
        GameSettings::ClearInstance();
        GameSettings::Instance()->Apply();
        EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), c.language);
    }
}

TEST_F(SettingsTest, AnUnknownLanguageFileIsRewrittenWithEnglish) {
    struct Case {
        std::string content;
        std::string after;
    };
    const Case cases[] = {{"german", "german"}, {"German", "english"}, {"klingon\r\n", "english"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        engine.PutFile(L"/user/lang.txt", c.content);
        GameSettings::ClearInstance();
        GameSettings::Instance()->Apply();
        EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), c.after);
    }
}

}  // namespace
