// The user settings in "config.xml" and "lang.txt" in the user folder, the
// device class, and the detail levels of the zoom. Each test installs its own
// settings over the recording engine (user folder "/user/").
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"
#include "framework/core/engLocal.h"

namespace {

// Most tests here take the same path: put a file in the user folder, drop the current settings
// with ClearInstance, and let the next Instance() read the file. The checks then look at the
// fields of the settings, at what the recording engine was told, and at the files that Save or
// Apply wrote.
class SettingsTest : public datatest::DataTest {
protected:
    // Each argument is raw XML placed inside its section, and an empty string leaves that section
    // without children, so its options count as absent. Settings that already exist don't see the
    // new file, so a test that has called Instance() must call ClearInstance first.
    void PutConfig(const std::string& display, const std::string& audio, const std::string& game) {
        PutFile("/user/config.xml", "<root><display>" + display + "</display><audio>" + audio +
                                        "</audio><game>" + game + "</game></root>");
    }
    testsupport::RecordingEngine& Engine() { return engine.engine; }
};

TEST_F(SettingsTest, WithoutAFileTheStartValuesHoldAndApplyWritesThem) {
    GameSettings* settings = GameSettings::Instance();
    EXPECT_FALSE(settings->fileLoaded);
    EXPECT_FALSE(settings->showFps);
    EXPECT_TRUE(settings->pauseOnFocusLost);
    EXPECT_TRUE(settings->showMinimap);
    EXPECT_EQ(settings->maxResourcesCount, 999);
    EXPECT_EQ(settings->maxVirtualHeight, 1080);
    // With no stored size the settings take that of the desktop, which the recording engine gives
    // as 1920 by 1080.
    EXPECT_EQ(settings->width, 1920);
    EXPECT_EQ(settings->height2, 1080);
    settings->soundVolume = 0.25f;
    settings->ambientVolume = 0.5f;
    // Apply hands the sound volume to the engine and the ambient and music volumes to Sounds. It
    // also creates the missing config file, which the last check looks for.
    settings->Apply();
    EXPECT_EQ(Engine().soundVolume, 0.25f);
    EXPECT_EQ(Sounds::Instance()->ambientVolume, 0.5f);
    // The test never sets the music volume, so 0.7 is the start value passed through by Apply.
    EXPECT_EQ(Sounds::Instance()->musicVolume, 0.7f);
    EXPECT_TRUE(Engine().FileContent(L"/user/config.xml").has_value());
}

TEST_F(SettingsTest, SavedSettingsReadBack) {
    GameSettings* settings = GameSettings::Instance();
    settings->showFps = true;
    settings->pauseOnFocusLost = false;
    settings->maxResourcesCount = 450;
    settings->disableDetailDegradation = true;
    settings->showMinimap = false;
    settings->maxVirtualHeight = 900;
    // The volumes and the video mode are changed in Sounds, the engine and the app, not in the
    // settings, so the values read back below prove that Save collects them from there. 0.5, 0.125
    // and 0.75 are exact in binary, so they survive the trip through text and can be compared with
    // EXPECT_EQ.
    Sounds::Instance()->ambientVolume = 0.5f;
    Sounds::Instance()->musicVolume = 0.125f;
    Engine().soundVolume = 0.75f;
    engine.app->SetVideoMode(1280, 720);
    ASSERT_TRUE(settings->Save());
    // Without this the next Instance() would return the object that was just saved, and the checks
    // would pass without reading the file.
    GameSettings::ClearInstance();

    GameSettings* loaded = GameSettings::Instance();
    EXPECT_TRUE(loaded->fileLoaded);
    EXPECT_TRUE(loaded->showFps);
    EXPECT_FALSE(loaded->pauseOnFocusLost);
    EXPECT_EQ(loaded->maxResourcesCount, 450);
    EXPECT_TRUE(loaded->disableDetailDegradation);
    EXPECT_FALSE(loaded->showMinimap);
    EXPECT_EQ(loaded->maxVirtualHeight, 900);
    EXPECT_EQ(loaded->ambientVolume, 0.5f);
    EXPECT_EQ(loaded->musicVolume, 0.125f);
    EXPECT_EQ(loaded->soundVolume, 0.75f);
    EXPECT_EQ(loaded->width, 1280);
    EXPECT_EQ(loaded->height, 720);
    EXPECT_EQ(loaded->width2, 1280);
    EXPECT_EQ(loaded->height2, 720);
}

TEST_F(SettingsTest, TheVirtualHeightIsHeldTo768Through4800) {
    // A height outside the range moves to the nearer bound: 500 becomes 768 and 9000 becomes 4800.
    // An element without a value also ends at 768, while a missing element keeps the start value
    // of 1080.
    const struct {
        const char* element;
        int expected;
    } cases[] = {{"<max_virtual_height value='500'/>", 768},
                 {"<max_virtual_height value='9000'/>", 4800},
                 {"<max_virtual_height/>", 768},
                 {"<max_virtual_height value='1200'/>", 1200},
                 {"", 1080}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        PutConfig(c.element, "", "");
        GameSettings::ClearInstance();
        EXPECT_EQ(GameSettings::Instance()->maxVirtualHeight, c.expected);
    }
}

TEST_F(SettingsTest, AnUnusableSideKeepsTheDesktopSizeOnBothAxes) {
    // A side that is present but zero or without a value discards the other side too, so width
    // 1000 with an empty height gives 1920 by 1080. A side that is missing altogether only takes
    // its own desktop value: height 700 alone gives 1920 by 700.
    const struct {
        const char* display;
        int width;
        int height;
    } cases[] = {{"<width value='0'/><height value='700'/>", 1920, 1080},
                 {"<width value='1000'/><height/>", 1920, 1080},
                 {"<width value='1000'/><height value='700'/>", 1000, 700},
                 {"<height value='700'/>", 1920, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        PutConfig(c.display, "", "");
        GameSettings::ClearInstance();
        const GameSettings* settings = GameSettings::Instance();
        EXPECT_EQ(settings->width, c.width);
        EXPECT_EQ(settings->height, c.height);
        EXPECT_EQ(settings->width2, c.width);
        EXPECT_EQ(settings->height2, c.height);
    }
}

TEST_F(SettingsTest, EveryLoadSetsTheDisplayOptionsAndTheVideoMode) {
    PutConfig("<width value='1000'/><height value='700'/><fullscreen value='false'/>", "", "");
    // Set to the opposite of the expected value, so the 0 below can only come from the load.
    Engine().options[IEngine::OPTION_LETTERBOX] = 1;
    GameSettings::Instance();
    EXPECT_EQ(Engine().options[IEngine::OPTION_LETTERBOX], 0);
    EXPECT_EQ(Engine().options[IEngine::OPTION_KEEP_WINDOWED], 1);
    // Loading alone must set the video mode, as Apply isn't called in this test. The first
    // recorded call is checked, since later ones could hide a wrong start.
    const auto modes = Engine().CallsNamed("SetVideoMode");
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().numbers, (std::vector<double>{1000, 700, 1}));
    EXPECT_EQ(engine.app->GetScreenSize()[0], 1000);
}

TEST_F(SettingsTest, BooleansIgnoreLetterCaseAndTouchScrollNeedsATouchDevice) {
    // Two of these options start as true, so their false results show that the file was read.
    // "yes" is not accepted as true and turns pauseOnFocusLost off instead of leaving its start
    // value.
    PutConfig("<fps value='TRUE'/>", "",
              "<pause_on_focus_lost value='yes'/><two_touch_scroll value='true'/>"
              "<show_minimap value='False'/>");
    const GameSettings* desktop = GameSettings::Instance();
    EXPECT_TRUE(desktop->showFps);
    EXPECT_FALSE(desktop->pauseOnFocusLost);
    EXPECT_FALSE(desktop->twoTouchScroll);
    EXPECT_FALSE(desktop->showMinimap);

    // The config file is unchanged and still asks for two-touch scrolling. Only the device class
    // differs, so it alone decides whether the option takes effect.
    Engine().intValues[IEngine::VALUE_DEVICE_CLASS] = 2;
    GameSettings::ClearInstance();
    EXPECT_TRUE(GameSettings::Instance()->twoTouchScroll);
}

TEST_F(SettingsTest, TheEnginesDeviceClassDecidesTheSettingsDeviceClass) {
    // Engine class 0 takes the display class as its device class, and class 2 stays 2. Class 1 is
    // split by the desktop width: 960 gives 3 and 1136 gives 4, and only these two use the phone
    // layouts. The unknown class 7 ends as desktop class 0 with a width of 0, although the desktop
    // is 1920 wide.
    const struct {
        int engineClass;
        int displayClass;
        int desktopWidth;
        int deviceClass;
        int touch;
        bool mobile;
        bool phone;
        int width;
    } cases[] = {{0, 0, 1920, 0, 0, false, false, 1920}, {0, 1, 1920, 1, 0, false, false, 1920},
                 {2, 0, 1024, 2, 1, true, false, 1024},   {1, 0, 960, 3, 1, true, true, 960},
                 {1, 0, 1136, 4, 1, true, true, 1136},    {7, 0, 1920, 0, 0, false, false, 0}};
    for (const auto& c : cases) {
        // Joins class and width in one number, so the row with class 1 and width 1136 shows as
        // 11136.
        SCOPED_TRACE(c.engineClass * 10000 + c.desktopWidth);
        // The engine's answers must be in place before Instance() runs, because the device class
        // and the size are worked out while the settings load.
        Engine().intValues[IEngine::VALUE_DEVICE_CLASS] = c.engineClass;
        Engine().intValues[IEngine::VALUE_DISPLAY_CLASS] = c.displayClass;
        Engine().SetResult("GetDesktopResolution.width", c.desktopWidth);
        GameSettings::ClearInstance();
        const GameSettings* settings = GameSettings::Instance();
        EXPECT_EQ(settings->deviceClass, c.deviceClass);
        EXPECT_EQ(settings->touchInput, c.touch);
        EXPECT_EQ(settings->IsMobileDevice(), c.mobile);
        EXPECT_EQ(settings->UsesPhoneLayouts(), c.phone);
        EXPECT_EQ(settings->IsDesktopDevice(), !c.mobile);
        EXPECT_EQ(settings->width, c.width);
    }
}

TEST_F(SettingsTest, FirstStartTakesTheLanguageFromTheLocale) {
    // The region doesn't have to match the language's home country, as de_AT gives german. A
    // locale without a language of its own, here pt_BR, falls back to english. Japanese also
    // switches on line breaks at any place.
    const struct {
        const char* locale;
        std::string language;
        bool wraps;
    } cases[] = {{"de_AT", "german", false}, {"pt_BR", "english", false}, {"ja_JP", "japanese", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Apply wrote this file in the round before. If it stayed, the saved language would win
        // over the new locale.
        Engine().files.erase(L"/user/lang.txt");
        Engine().locale = c.locale;
        engLocal::ClearInstance();
        GameSettings::ClearInstance();
        GameSettings::Instance()->Apply();
        EXPECT_EQ(Engine().FileContent(L"/user/lang.txt"), c.language);
        EXPECT_EQ(LanguageWrapsAnywhere, c.wraps);
    }
    // This is a global that the Japanese row leaves on, so it is put back for the tests that
    // follow.
    LanguageWrapsAnywhere = false;
}

TEST_F(SettingsTest, AnUnknownLanguageFileIsRewrittenWithEnglish) {
    // The name must match in letter case too: "german" stays, while "German" is as unknown as
    // "klingon" and is replaced.
    const struct {
        std::string content;
        std::string after;
    } cases[] = {{"german", "german"}, {"German", "english"}, {"klingon\r\n", "english"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        PutFile("/user/lang.txt", c.content);
        GameSettings::ClearInstance();
        GameSettings::Instance()->Apply();
        EXPECT_EQ(Engine().FileContent(L"/user/lang.txt"), c.after);
        // No temporary file may stay behind next to the real one.
        EXPECT_FALSE(Engine().FileContent(L"/user/lang.txt.tmp").has_value());
    }
}

TEST_F(SettingsTest, FailedWritesAreReportedAndLeaveTheOldFiles) {
    PutConfig("<fps value='true'/>", "", "");
    // The capital letter makes this an unknown language, so Apply has a reason to rewrite the file
    // and run into the write limit.
    PutFile("/user/lang.txt", "German");
    GameSettings* settings = GameSettings::Instance();
    const std::string before = Engine().FileContent(L"/user/config.xml").value_or("");
    // Set after loading and after the copy of the old content, so only the writes of Save and
    // Apply are cut short.
    Engine().writeBudget = 10;
    EXPECT_FALSE(settings->Save());
    settings->Apply();
    EXPECT_EQ(Engine().FileContent(L"/user/config.xml"), before);
    EXPECT_EQ(Engine().FileContent(L"/user/lang.txt"), "German");
    // The whole list is compared, so each file must be reported exactly once, config.xml first.
    EXPECT_EQ(log->Problems(), (std::vector<std::string>{"GameSettings: can't write '/user/config.xml'",
                                                         "GameSettings: can't write '/user/lang.txt'"}));
}

// A value the game cannot use falls back to its default with a line in the
// log, and Apply writes the file back with what is used.
TEST_F(SettingsTest, ValuesOutOfRangeFallBackAndAreWrittenBackSound) {
    // The largest mode stands in the middle of the list, so taking the first or the last entry as
    // the limit would fail the rows with 2560 and 2561.
    Engine().videoModes = {{800, 600, 32}, {2560, 1440, 32}, {1920, 1080, 32}};
    // Refused values return to their defaults and are not moved to the nearest bound: a sound of
    // -0.5 becomes 1.0, not 0. The long numbers don't fit an int, and 1e39 is beyond the largest
    // float, about 3.4e38. One bad side again discards both, as with the height of 700 in the
    // second row.
    const struct {
        const char* display;
        const char* audio;
        const char* game;
        int width;
        int height;
        float ambient;
        float sound;
        int maxResources;
    } cases[] = {
        {"<width value='100000000000000000000'/><height value='100000000000000000000'/>", "", "", 1920, 1080,
         0.7f, 1.0f, 999},
        {"<width value='100000000000000000000'/><height value='700'/>", "", "", 1920, 1080, 0.7f, 1.0f, 999},
        {"<width value='-1280'/><height value='-720'/>", "", "", 1920, 1080, 0.7f, 1.0f, 999},
        {"<width value='2561'/><height value='1440'/>", "", "", 1920, 1080, 0.7f, 1.0f, 999},
        {"<width value='1'/><height value='1'/>", "", "", 1920, 1080, 0.7f, 1.0f, 999},
        {"", "<ambient value='1e20'/><sound value='-0.5'/>", "", 1920, 1080, 0.7f, 1.0f, 999},
        {"", "<ambient value='nan'/><sound value='1e39'/>", "", 1920, 1080, 0.7f, 1.0f, 999},
        {"", "", "<max_resources_count value='-5'/>", 1920, 1080, 0.7f, 1.0f, 999},
        {"", "", "<max_resources_count value='100000000000000000000'/>", 1920, 1080, 0.7f, 1.0f, 999},
        // The largest mode itself and the edges of the volumes hold.
        {"<width value='2560'/><height value='1440'/>", "<ambient value='0'/><sound value='1'/>",
         "<max_resources_count value='1'/>", 2560, 1440, 0.0f, 1.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.display) + c.audio + c.game);
        PutConfig(c.display, c.audio, c.game);
        GameSettings::ClearInstance();
        // Drops the lines of the round before, so Problems() speaks only for this load.
        log->lines.clear();
        GameSettings* settings = GameSettings::Instance();
        EXPECT_EQ(settings->width, c.width);
        EXPECT_EQ(settings->height, c.height);
        EXPECT_EQ(settings->width2, c.width);
        EXPECT_EQ(settings->height2, c.height);
        EXPECT_EQ(settings->ambientVolume, c.ambient);
        EXPECT_EQ(settings->soundVolume, c.sound);
        EXPECT_EQ(settings->maxResourcesCount, c.maxResources);
        // Only the last row is 2560 wide and it is the only one with nothing to refuse, so the
        // width tells the two kinds of row apart.
        const bool refused = c.width != 2560;
        EXPECT_EQ(settings->repaired, refused);
        EXPECT_EQ(log->Problems().empty(), !refused);
        for (const std::string& line : log->Problems())
            EXPECT_NE(line.find("is out of range"), std::string::npos) << line;

        // Written back: read again, nothing is out of range any more.
        settings->Apply();
        // The second load sees only what Apply wrote. If the refused values were still in the
        // file, repaired would be set again and new lines would be logged.
        GameSettings::ClearInstance();
        log->lines.clear();
        GameSettings* again = GameSettings::Instance();
        EXPECT_FALSE(again->repaired) << Engine().FileContent(L"/user/config.xml").value_or("");
        EXPECT_TRUE(log->Problems().empty());
        EXPECT_EQ(again->ambientVolume, c.ambient);
        EXPECT_EQ(again->maxResourcesCount, c.maxResources);
    }
}

TEST_F(SettingsTest, ABiomeLevelCapsTheStockAt200) {
    // The limit is worked out at each call: the same settings object answers 5000 and then 200
    // once the level becomes a biome, without a reload.
    GameSettings* settings = GameSettings::Instance();
    settings->maxResourcesCount = 5000;
    EXPECT_EQ(settings->GetMaxResourcesCount(), 5000);
    LevelConfig::Instance()->isBiome = true;
    EXPECT_EQ(settings->GetMaxResourcesCount(), 200);
}

class ScaleTest : public datatest::DataTest {};

TEST_F(ScaleTest, DetailFollowsTheZoomUnlessForced) {
    Scale* scale = Scale::Instance();
    // The bounds are tested from both sides. Fine detail needs a zoom of at least 0.6, so 0.59
    // loses it. At 0.4 and below detail is reduced altogether, while 0.41 still shows the normal
    // level.
    const struct {
        float zoom;
        bool reduced;
        bool detail;
        bool fine;
    } cases[] = {{1.0f, false, true, true}, {0.6f, false, true, true}, {0.59f, false, true, false},
                 {0.41f, false, true, false}, {0.4f, true, false, false}, {0.3f, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        // The factor of the free zoom only counts while the index points to its slot, so both are
        // set.
        scale->index = Scale::FREE_ZOOM;
        scale->factors[Scale::FREE_ZOOM] = c.zoom;
        EXPECT_EQ(scale->IsDetailReduced(), c.reduced);
        EXPECT_EQ(scale->ShowDetail(), c.detail);
        EXPECT_EQ(scale->ShowFineDetail(), c.fine);
        // Either flag alone must bring back full detail at every zoom in the table, even at 0.3.
        // Each is cleared again before the next one is tried, so that neither hides a failure of
        // the other.
        for (bool* forcing : {&scale->forceDetail, &GameSettings::Instance()->disableDetailDegradation}) {
            *forcing = true;
            EXPECT_FALSE(scale->IsDetailReduced());
            EXPECT_TRUE(scale->ShowDetail());
            EXPECT_TRUE(scale->ShowFineDetail());
            *forcing = false;
        }
    }
    // Both flags are off again, so the reduced detail comes from the zoom step with index 3.
    scale->index = 3;
    EXPECT_TRUE(scale->IsDetailReduced());
}

}  // namespace
