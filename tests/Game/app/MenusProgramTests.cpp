// The menus of the real program, driven as a player drives them: `tolvane`
// in a folder of its own with a fresh user folder, on an X server of the
// test's own, clicked and keyed through the X server's test extension. Each
// step waits on what the window shows (the menus' texts where the dialogs
// place them), what the program writes, or on its log; never on a clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ClickPoints.h"
#include "CoreFixtures.h"
#include "ProgramFixture.h"
#include "ProgramMenuSteps.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ScriptedProgram.h"
#include "data/LevelConfig.h"
#include "session/GameSaveHeader.h"

namespace {

using namespace testsupport;

#if defined(TOLVANE_PROGRAM_PATH) && defined(TOLVANE_MAIN_PAK)

class MenusProgram : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        CopyShippedArchives(dir.path());
    }
    void TearDown() override {
        LevelConfig::ClearInstance();
        ProgramTest::TearDown();
    }

    // Runs the steps, then the main menu's goblin ends the program.
    Outcome Run(std::vector<Step> steps) {
        steps.push_back({"the goblin's quit", {MainMenu()}, ClickOn("start", "quit")});
        ScriptedProgram program(display, dir.path());
        const Outcome outcome = program.Run(steps);
        userFolder = program.UserFolder();
        log = program.Log();
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.done, steps.size());
        // Ended by the goblin, not by a closed window.
        EXPECT_FALSE(program.CloseSent());
        return outcome;
    }

    std::string userFolder;
    std::string log;
};

// From the main menu into a new campaign in slot 1, its first planet made
// at once and in play; quit through the game menu saves it and brings the
// main menu back, whose "go" continues slot 1; the goblin then ends the
// program with status 0.
TEST_F(MenusProgram, ACampaignStartsInSlotOneIsSavedOnQuitAndGoContinuesIt) {
    std::vector<Step> steps = {TheMainMenuOverTheNewLevel()};
    for (Step& step : ANewCampaignInSlotOne()) steps.push_back(std::move(step));
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot1")) steps.push_back(std::move(step));
    steps.back().act = ClickOn("start", "go");
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot1")) steps.push_back(std::move(step));

    const Outcome outcome = Run(steps);
    EXPECT_EQ(outcome.status, 0);
    // The program's loading ran once, at its start: the planet's map was
    // made, and the slot continued, without the loading screen.
    EXPECT_EQ(testsupport::Occurrences(log, "Post loading..\n"), 1u) << log;
    EXPECT_EQ(testsupport::Occurrences(log, "Generate new map..\n"), 1u) << log;
    EXPECT_NE(LastLine(log).find("Closing app"), std::string::npos) << log;
    bool read = false;
    const GameSaveHeader header = ReadHeader(userFolder + "/saves/slot1/info", &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(header.singleLevel, 0);
    EXPECT_EQ(header.currentPart, 1);
}

// A custom game started in slot 2 the same way is saved there as a single
// level, and slot 1 stays empty.
TEST_F(MenusProgram, ACustomGameStartsInSlotTwoAndIsSavedAsASingleLevel) {
    const auto secondRow = [](engLayout& layout) {
        engLayoutObject* slots = layout.FindObject("slots");
        return slots ? slots->FindChild("sc2") : nullptr;
    };
    std::vector<Step> steps = {
        TheMainMenuOverTheNewLevel(),
        {"the slot choice",
         {TextDrawn("the slot choice", Plain("choose_game"), "caption", kMenuText)},
         ClickOn("the slot choice's second row", Plain("choose_game"), secondRow)},
        {"slot 2 chosen",
         {TextDrawn("the slot's tools", Plain("choose_game"), "ren_label", kMenuText)},
         ClickOn("choose_game", "play")},
        {"the new-game choice",
         {TextDrawn("the new-game choice", Plain("choose_game"), "custom_label", kMenuText)},
         ClickOn("choose_game", "custom")},
        {"the custom game set-up",
         {TextDrawn("the set-up's \"start\"", Plain("choose_cusgame"), "start_label", kMenuText)},
         ClickOn("choose_cusgame", "start")},
    };
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot2")) steps.push_back(std::move(step));

    const Outcome outcome = Run(steps);
    EXPECT_EQ(outcome.status, 0);
    bool read = false;
    const GameSaveHeader header = ReadHeader(userFolder + "/saves/slot2/info", &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(header.singleLevel, 1);
    EXPECT_EQ(ReadFile(userFolder + "/saves/slot1/info"), "");
}

// Alt+M over the main menu opens the world editor on the user's (empty)
// level list, drawn alone; Escape leaves it for a new level over the
// editor's pale background; Alt+M again returns to a fresh game.
TEST_F(MenusProgram, AltMOpensAWorkingWorldEditorAndAltMAgainReturnsToTheGame) {
    constexpr KeySymbol kKeyAlt = 0xffe9;
    constexpr uint32_t kEditorBackground = 0xD6FBFE;
    const auto background = [](const Screenshot& shot) {
        return PixelsOfColour(shot, {0, 0, shot.width, shot.height}, kEditorBackground);
    };
    Run({
        {"the main menu over the new level",
         {Logged("Post loading.."), Shows("the level", ShowsSkyAndGround), MainMenu()},
         Press(Letter('m'), {kKeyAlt})},
        {"the level list drawn alone",
         {Shows("no level behind the list",
                [background](const Screenshot& shot) {
                    // The list's blue buttons would pass for a sky: a level
                    // behind it is told by the edges, which are then one
                    // dark colour from top to bottom.
                    const uint32_t edge = shot.At(4, 4);
                    const int strip = shot.width / 10;
                    const bool plainEdges =
                        shot.width > 0 && shot.Brightness(4, 4, 3) < 30.0f &&
                        PixelsOfColour(shot, {0, 0, strip, shot.height}, edge & 0xFFFFFF) == strip * shot.height &&
                        PixelsOfColour(shot, {shot.width - strip, 0, shot.width, shot.height}, edge & 0xFFFFFF) ==
                            strip * shot.height;
                    return plainEdges && background(shot) == 0 &&
                           shot.Brightness(shot.width / 2, shot.height / 2, 40) > 10.0f;
                })},
         Press(kKeyEscape)},
        {"a new level in the editor",
         {Shows("the editor's background around a level",
                [background](const Screenshot& shot) { return background(shot) > shot.width * shot.height / 20; })},
         Press(Letter('m'), {kKeyAlt})},
    });
}

#endif

}  // namespace
