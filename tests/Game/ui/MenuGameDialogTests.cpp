// The in-game menu over the shipped layout in a loaded game: the play time,
// the world panel of a campaign level and of a custom game, the answers of
// its buttons, its place on the screen and its sound; and the loading
// screen's pictures and bar.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "UiFixtures.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "framework/core/NameHash.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "ui/LoadingDialog.h"
#include "ui/MenuGameDialog.h"

namespace {

// Each test loads a game and enters play through the inherited fixture, then sets the header,
// level settings or play time before opening the menu. The helpers read the open dialog's layout,
// so Argument and Visible may only be called between OpenMenu and CloseMenu.
class MenuGameDialogTest : public gametest::PlayingGameTest {
protected:
    MenuGameDialog& OpenMenu() {
        // Goes through the game rather than building a dialog, so the mode and pause handling are
        // exercised as well. The returned reference dies with CloseMenu.
        game->OpenGameMenuDialog();
        EXPECT_TRUE(game->gameMenuDialog);
        return *game->gameMenuDialog;
    }
    // Undoes by hand what opening changed. Without the mode and pause resets, the next pass of a
    // loop would open its menu from a game that is not in play.
    void CloseMenu() {
        game->gameMenuDialog.Reset();
        game->mode = GameMode::Play;
        game->paused = false;
    }
    std::string Argument(const char* var, int n) {
        auto* text = dynamic_cast<engLayoutText*>(game->gameMenuDialog->GetLayout()->FindObject(var));
        EXPECT_NE(text, nullptr) << var;
        // A missing or differently typed object yields "?", which no case expects, so the
        // comparison fails instead of a null pointer being followed.
        return text ? testsupport::Narrow(text->GetArgument(n)) : "?";
    }
    bool Visible(const char* var) {
        // Unlike Argument, this has no null check: the var must exist in the shipped layout.
        return game->gameMenuDialog->GetLayout()->FindObject(var)->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // Follows the pointer unchecked, so it must not be called once a test has reset the header.
    GameSaveHeader& Header() { return *LevelConfig::Instance()->header; }
};

TEST_F(MenuGameDialogTest, ThePlayTimeShowsWholeHoursAndMinutes) {
    Load();
    Play();
    // Both values are cut down, not rounded: 3599.9 s is 59 min 59.9 s and stays at 00 and 59,
    // while 3725.9 s is 1 h 2 min 5.9 s. Two digits are a minimum, as 442800 / 3600 gives "123",
    // and a time that is not a number shows as zero.
    const struct {
        float seconds;
        const char* hours;
        const char* minutes;
    } cases[] = {
        {0.0f, "00", "00"},         {3599.9f, "00", "59"},     {300.0f, "00", "05"},
        {36000.0f, "10", "00"},     {442800.0f, "123", "00"},  {3725.9f, "01", "02"},
        {std::nanf(""), "00", "00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Set before opening, because the menu builds its texts as it opens.
        game->playTime = c.seconds;
        OpenMenu();
        EXPECT_EQ(Argument("time", 1), c.hours);
        EXPECT_EQ(Argument("time", 2), c.minutes);
        CloseMenu();
    }
}

TEST_F(MenuGameDialogTest, ACampaignLevelShowsItsPlanetClimateAndRelief) {
    Load();
    Play();
    GameSaveHeader& header = Header();
    header.singleLevel = 0;
    header.currentPart = 2;
    header.sizeName = "big";
    header.humidityName = "wet";
    header.difficulty = 4;
    header.planetName = "winter";
    // The first two columns are the level's template names, the last two the texts expected for
    // them. Names that match nothing still give a text, Mild and Plains.
    const struct {
        const char* temperature;
        const char* relief;
        const char* temp;
        const char* topo;
    } cases[] = {
        {"cold", "mountains", "Cold", "Mountains"},
        {"hot", "hills", "Hot", "Hills"},
        // Compared as written: other letter cases are the plain ones.
        {"Cold", "Hills", "Mild", "Plains"},
        {"normal", "dunes", "Mild", "Plains"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        LevelConfig::Instance()->temperatureTemplate = c.temperature;
        LevelConfig::Instance()->lanscapeTemplate = c.relief;
        OpenMenu();
        EXPECT_TRUE(game->gameMenuDialog->IsShown());
        EXPECT_TRUE(Visible("campaign"));
        EXPECT_FALSE(Visible("custom"));
        EXPECT_EQ(Argument("level", 1), "2");
        EXPECT_EQ(Argument("size", 1), "Big");
        EXPECT_EQ(Argument("humidity", 1), "Wet");
        EXPECT_EQ(Argument("diff", 1), "Very hard");
        EXPECT_EQ(Argument("world_type", 1), "Winter world");
        EXPECT_EQ(Argument("temp", 1), c.temp);
        EXPECT_EQ(Argument("topo", 1), c.topo);
        // The custom game's objects get no value at all in a campaign level, so their arguments
        // stay empty.
        EXPECT_EQ(Argument("c_size", 1), "");
        EXPECT_EQ(Argument("tech_mode", 1), "");
        CloseMenu();
    }
}

TEST_F(MenuGameDialogTest, ACustomGameShowsItsOwnObjectsAndLeavesTheCampaignOnesAlone) {
    Load();
    Play();
    GameSaveHeader& header = Header();
    // This flag alone turns the menu from the campaign panel to the custom one. The names and the
    // difficulty come from the same header fields in both cases, but go to objects with a "c_"
    // prefix.
    header.singleLevel = 1;
    header.techMode = 2;
    header.ruleMode = 1;
    header.difficulty = 0;
    header.sizeName = "small";
    header.humidityName = "dry";
    header.planetName = "desert";
    OpenMenu();
    EXPECT_FALSE(Visible("campaign"));
    EXPECT_TRUE(Visible("custom"));
    EXPECT_EQ(Argument("c_size", 1), "Small");
    EXPECT_EQ(Argument("c_humidity", 1), "Dry");
    EXPECT_EQ(Argument("c_diff", 1), "Very easy");
    EXPECT_EQ(Argument("c_world_type", 1), "Desert");
    EXPECT_EQ(Argument("tech_mode", 1), "Technology tree");
    EXPECT_EQ(Argument("game_mode", 1), "Permanent death");
    // A fresh dialog starts with empty arguments, so an empty string here proves that the custom
    // branch never wrote to these campaign objects.
    for (const char* untouched : {"level", "temp", "topo", "size", "diff"}) EXPECT_EQ(Argument(untouched, 1), "");
    CloseMenu();

    // Names without a templates element show nothing.
    header.sizeName = "huge";
    header.humidityName = "";
    header.planetName = "mars";
    OpenMenu();
    // An unknown name is not shown raw: "huge" leads to an empty text, just as the empty humidity
    // name does.
    EXPECT_EQ(Argument("c_size", 1), "");
    EXPECT_EQ(Argument("c_humidity", 1), "");
    EXPECT_EQ(Argument("c_world_type", 1), "");
}

TEST_F(MenuGameDialogTest, WithoutTheRunningGamesHeaderTheMenuStaysClosedAndPlayGoesOn) {
    Load();
    Play();
    // Only the header goes; the level's configuration itself stays in place.
    LevelConfig::Instance()->header.Reset();
    game->OpenGameMenuDialog();
    EXPECT_FALSE(game->gameMenuDialog);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->paused);
    // The same refusal one level down: opened directly, without the game's own handling around it,
    // the dialog still does not show itself.
    Ref<MenuGameDialog> menu(new MenuGameDialog());
    menu->Open();
    EXPECT_FALSE(menu->IsShown());
}

TEST_F(MenuGameDialogTest, ItsButtonsAnswerOnlyWhenLetGoOverThem) {
    Load();
    Play();
    // The expected answers are name hashes cast to int, the type in which Update returns a result.
    const struct {
        const char* button;
        int answer;
    } cases[] = {
        {"options", static_cast<int>(HASH_OPTIONS)}, {"quit", static_cast<int>(NameHash("quit"))},
        {"ok", static_cast<int>(HASH_OK)},           {"new", static_cast<int>(HASH_NEW)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        MenuGameDialog& menu = OpenMenu();
        // The panel has slid into place.
        menu.Update(0.5f);
        // Taken only after the slide, since the panel starts a full width to the left and an
        // earlier position would miss the button.
        const vec2<int> at = vec2<int>::FromRounded(menu.GetLayout()->FindObject(c.button)->GetWorldPosition());
        const vec2<int> away(at.x, at.y - 200);
        // Pressed and dragged off before it is let go: nothing.
        for (const auto& [kind, point] : {std::pair{IEngine::MOUSE_MOVE, at}, {IEngine::MOUSE_LEFT_DOWN, at},
                                          {IEngine::MOUSE_MOVE, away}, {IEngine::MOUSE_LEFT_UP, away}}) {
            // The position is both stored in the input object and passed to the game's handler, so
            // that code reading either one sees the same point.
            engInput::Instance()->pointer = point;
            game->OnPointer(kind, point.x, point.y);
        }
        // Zero means no answer. The full click that follows uses the same menu, so it also shows
        // that the abandoned press leaves nothing behind to block it.
        EXPECT_EQ(menu.Update(0.02f), 0);
        for (const int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            engInput::Instance()->pointer = at;
            game->OnPointer(kind, at.x, at.y);
        }
        EXPECT_EQ(menu.Update(0.02f), c.answer);
        CloseMenu();
    }
}

TEST_F(MenuGameDialogTest, ItOpensCentredWithAChimeAndItsPanelSlidesInFromTheLeft) {
    Load();
    Play();
    Sounds* sounds = Sounds::Instance();
    // Silence and muting are both cleared before the menu opens, so that neither can hold back the
    // chime looked for below.
    sounds->startupSilence = 0.0f;
    sounds->muted = false;
    const int* screen = g_AppContext->GetScreenSize();
    for (const int deviceClass : {0, 3}) {
        SCOPED_TRACE(deviceClass);
        GameSettings::Instance()->deviceClass = deviceClass;
        // Clears the sounds of the previous pass; otherwise its chime could satisfy the check for
        // this one.
        sounds->StopAll();
        MenuGameDialog& menu = OpenMenu();
        engLayout* layout = menu.GetLayout();
        // Device class 3 is expected to draw the menu at nine tenths of its size, and the centring
        // must use that scaled size.
        const float scale = deviceClass == 3 ? 0.9f : 1.0f;
        EXPECT_FLOAT_EQ(layout->GetScale().x, scale);
        const vec2<float>& size = layout->GetSize();
        // Half the screen is a whole-number division and half the scaled size is rounded to the
        // nearest whole. For example, a screen 801 wide and a layout 333 wide at 0.9 give 400 -
        // floor(149.85 + 0.5) = 250.
        EXPECT_FLOAT_EQ(layout->GetPosition().x,
                        static_cast<float>(screen[0] / 2) - std::floor(size.x * scale * 0.5f + 0.5f));
        EXPECT_FLOAT_EQ(layout->GetPosition().y,
                        static_cast<float>(screen[1] / 2) - std::floor(size.y * scale * 0.5f + 0.5f));
        engLayoutObject* panel = layout->GetRootObject();
        // The slide starts exactly one panel width to the left, and a quarter of a second is
        // enough to bring it to zero.
        EXPECT_FLOAT_EQ(panel->GetPosition().x, -panel->GetSize().x);
        menu.Update(0.25f);
        EXPECT_FLOAT_EQ(panel->GetPosition().x, 0.0f);
        bool chimed = false;
        // Searches all playing instances, as the chime need not be the first; an instance without
        // a sound is passed over.
        for (const Ref<SoundInstance>& playing : sounds->instances)
            chimed = chimed || (playing->sound && playing->sound->name.ToString() == "window_appear");
        EXPECT_TRUE(chimed);
        CloseMenu();
    }
}

TEST_F(MenuGameDialogTest, RefreshingItsTextsBuildsEveryValueAgain) {
    Load();
    Play();
    GameSaveHeader& header = Header();
    header.singleLevel = 0;
    header.currentPart = 1;
    header.difficulty = 2;
    header.sizeName = "small";
    game->playTime = 60.0f;
    MenuGameDialog& menu = OpenMenu();
    EXPECT_EQ(Argument("diff", 1), "Normal");
    // What a language change finds: values that no longer match the texts.
    header.currentPart = 3;
    header.difficulty = 5;
    header.sizeName = "big";
    game->playTime = 7260.0f;
    // Works on the menu already open, with no closing or reopening. 7260 s is 2 h 1 min, hence
    // "02" and "01" below.
    menu.RefreshTexts();
    EXPECT_EQ(Argument("time", 1), "02");
    EXPECT_EQ(Argument("time", 2), "01");
    EXPECT_EQ(Argument("level", 1), "3");
    EXPECT_EQ(Argument("diff", 1), "Nightmare");
    EXPECT_EQ(Argument("size", 1), "Big");
    EXPECT_TRUE(menu.IsShown());
    CloseMenu();
}

// ---- The loading screen -------------------------------------------------------------

// Writes down the values thrown at it.
class RecordingBar : public engLayoutObject {
public:
    // Keeps only value requests that convert to a float, in order of arrival. Every request is
    // reported as handled, so other kinds pass without leaving a trace.
    bool OnRequest(const engLayoutRequest& request) override {
        float value = 0.0f;
        if (request.kind == engLayoutRequest::KIND_VALUE && request.value.ToFloat(value)) values.push_back(value);
        return true;
    }
    std::vector<float> values;
};

struct LoadingWorld : uitest::UiWorld {
    // The file is stored with its extension, but its texture size is keyed without it, matching
    // the way the layout's image0 names the picture.
    LoadingWorld() {
        engine.PutFile(L"gfx/picture.png", "png");
        engine.textureSizesByPath[L"gfx/picture"] = {8, 8};
    }
    // "backgrounds" with pictures of these heights.
    void PutLoading(const std::vector<int>& heights) {
        // Builds one image object per height, named p0, p1 and so on, so a child's index equals
        // its height's index. The bar's class "recorder" must be registered before a dialog loads
        // this layout.
        std::string pictures;
        for (size_t i = 0; i < heights.size(); ++i)
            pictures += "<obj class=\"image\" name=\"p" + std::to_string(i) + "\" size=\"100|" +
                        std::to_string(heights[i]) + "\" image0=\"gfx/picture\" resize=\"1\" var=\"p" + std::to_string(i) + "\"/>";
        PutLayout("loading", "<root size=\"800|600\"><obj class=\"object\" name=\"backgrounds\" size=\"800|600\" "
                             "var=\"backgrounds\">" +
                                 pictures + "</obj><obj class=\"recorder\" name=\"bar\" var=\"bar\"/></root>");
    }
};

TEST(LoadingDialog, OneOfThePicturesBeforeTheLastShowsAndFillsTheScreensHeight) {
    LoadingWorld w;
    LayoutFactoryRegistry::Instance()->Register(new engLayoutFactoryConcrete<RecordingBar>("recorder"));
    const int screenHeight = g_AppContext->GetScreenSize()[1];
    // The last picture is never chosen: two pictures leave only index 0, three leave 0 and 1, and
    // a single one leaves nothing to choose.
    const struct {
        std::vector<int> heights;
        std::vector<int> choosable;  // indices that may show; empty: nothing changes
    } cases[] = {
        {{300}, {}},
        {{300, 400}, {0}},
        {{300, 400, 500}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heights.size());
        w.PutLoading(c.heights);
        // The choice may differ from one dialog to the next, so several rounds give a wrong pick
        // more chances to appear. Each round builds a new dialog, which starts from an unscaled
        // layout.
        for (int round = 0; round < 8; ++round) {
            Ref<LoadingDialog> dialog(new LoadingDialog());
            engLayoutObject* backgrounds = dialog->GetLayout()->FindObject("backgrounds");
            // Hidden beforehand, so that a change shows.
            for (int i = 0; i < backgrounds->GetChildCount(); ++i)
                backgrounds->GetChild(i)->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
            dialog->Open();
            // Stays at -1 while no visible picture is found, which also lets the loop notice a
            // second one.
            int shown = -1;
            for (int i = 0; i < backgrounds->GetChildCount(); ++i)
                if (backgrounds->GetChild(i)->GetFlag(engLayoutObject::FLAG_VISIBLE)) {
                    EXPECT_EQ(shown, -1) << "two pictures show";
                    shown = i;
                }
            // With nothing to choose, the dialog must leave both the flags and the scale as they
            // were.
            if (c.choosable.empty()) {
                EXPECT_EQ(shown, -1);
                EXPECT_FLOAT_EQ(backgrounds->GetScale().y, 1.0f);
                continue;
            }
            // Has to stop the test rather than just record a failure, because the next check uses
            // the shown index to look up a height.
            ASSERT_NE(std::find(c.choosable.begin(), c.choosable.end(), shown), c.choosable.end()) << shown;
            // The whole group is scaled by screen height over picture height: a picture 300 high
            // on a screen 600 high gives 2.
            EXPECT_FLOAT_EQ(backgrounds->GetScale().y,
                            static_cast<float>(screenHeight) / static_cast<float>(c.heights[static_cast<size_t>(shown)]));
        }
    }
}

TEST(LoadingDialog, TheBarTakesAHundredthOfThePercentAndPassesOneInTheLastSteps) {
    LoadingWorld w;
    LayoutFactoryRegistry::Instance()->Register(new engLayoutFactoryConcrete<RecordingBar>("recorder"));
    w.PutLoading({300, 400});
    Ref<LoadingDialog> dialog(new LoadingDialog());
    dialog->Open();
    // What the Game passes after loading steps 6, 12, 13 and 14.
    for (const int step : {6, 12, 13, 14}) dialog->SetProgress(static_cast<float>(step) * 100.0f * (1.0f / 12.0f));
    auto* bar = dynamic_cast<RecordingBar*>(dialog->GetLayout()->FindObject("bar"));
    ASSERT_NE(bar, nullptr);
    // Exactly one value per SetProgress call; opening the dialog sends none of its own.
    ASSERT_EQ(bar->values.size(), 4u);
    EXPECT_NEAR(bar->values[0], 0.5f, 1e-6f);
    EXPECT_NEAR(bar->values[1], 1.0f, 1e-6f);
    // Step 13 passes 13 * 100 / 12 = 108.33 percent, which reaches the bar as 1.0833. The dialog
    // does not clamp it, so a bar has to cope with values above one.
    EXPECT_NEAR(bar->values[2], 1.0833f, 1e-4f);
    EXPECT_NEAR(bar->values[3], 1.1667f, 1e-4f);
}

}  // namespace
