// The save-slot choice and the planet choice in the real Game, over the
// shipped data: a campaign slot's "play" leads to its planets with its own
// header, "start" makes the new planet's map and saves it in its own game
// file, "compaign" gives an empty slot a fresh header, "cancel" goes back, a
// "continue" that cannot load leaves the choice as it was, a won planet opens
// the next one on disk, and the developer's key L opens every planet of the
// slot shown.
#include <gtest/gtest.h>

#include <string>

#include "PlayingGameFixture.h"
#include "data/LevelConfig.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engFile.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/SelectSlotDialog.h"

namespace {

class MenuFlow : public gametest::PlayingGameTest {
protected:
    ~MenuFlow() override { TimerManager::ClearInstance(); }

    // Into the main menu, the game behind it holding another slot's
    // progress and title.
    void ToMainMenu() {
        Load();
        ASSERT_EQ(game->mode, GameMode::MainMenu);
        GameSaveHeader* running = LevelConfig::Instance()->header.Get();
        running->highestPart = 3;
        running->title = L"Other";
    }
    static GameSaveHeader Campaign(int currentPart, int highestPart, const std::wstring& title) {
        GameSaveHeader header;
        header.techMode = TechTree;
        header.currentPart = currentPart;
        header.highestPart = highestPart;
        header.title = title;
        return header;
    }
    void PutFile(const std::wstring& path, const std::string& bytes) {
        engFile file;
        ASSERT_TRUE(file.Open(path.c_str(), engFile::MODE_WRITE));
        unsigned written = 0;
        file.Write(bytes.data(), static_cast<unsigned>(bytes.size()), &written);
        ASSERT_EQ(written, bytes.size());
        file.Close();
    }
    void PutSlot(int slot, const GameSaveHeader& header, int gameFiles) {
        for (int part = 1; part <= gameFiles; ++part)
            PutFile(GameSaves::SlotFolder(slot) + L"game" + std::to_wstring(part) + L".sav", "not a game");
        ASSERT_TRUE(Game::WriteSlotHeader(slot, header));
    }
    bool Exists(int slot, const std::wstring& name) {
        return engine->FileExists((GameSaves::SlotFolder(slot) + name).c_str());
    }
    const GameSaveHeader* SlotOnDisk(int slot) {
        GameSaves::Instance()->Refresh();
        return GameSaves::Instance()->slots[slot].Get();
    }

    // The player's press and release over the object, and the frame the
    // game answers it in.
    void Press(Dialog& dialog, engLayoutObject* object) {
        ASSERT_NE(object, nullptr);
        dialog.GetLayout()->Update(0.0f);
        const vec2<float> at = object->GetWorldPosition();
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        ASSERT_TRUE(object->HitTest(vec2<int>(x, y))) << object->GetVar();
        for (const int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP})
            game->OnPointer(kind, x, y);
        Step(1);
    }
    void Press(Dialog& dialog, const char* var) { Press(dialog, dialog.GetLayout()->FindObject(var)); }
    void PressRow(int slot) {
        Press(*game->selectSlotDialog, game->selectSlotDialog->GetLayout()->FindObject("slots")->GetChild(slot));
    }
    // Through the slot choice onto the planets of a campaign slot.
    void PlayCampaignSlot(int slot) {
        game->OpenSelectSlotDialog();
        ASSERT_EQ(game->mode, GameMode::SelectSlot);
        PressRow(slot);
        Press(*game->selectSlotDialog, "play");
        ASSERT_EQ(game->mode, GameMode::ChooseLevel);
        ASSERT_TRUE(game->chooseLevelDialog);
    }
};

TEST_F(MenuFlow, StartOnTheSecondPlanetOfACampaignSlotMakesItsMapWithTheSlotsHeaderAndSavesItAsGame2) {
    ToMainMenu();
    PutSlot(2, Campaign(1, 1, L"Base"), 1);
    PlayCampaignSlot(2);
    EXPECT_EQ(profileSlot, 2);
    EXPECT_FALSE(game->selectSlotDialog->GetLayout()->GetFlag(engLayoutObject::FLAG_VISIBLE));
    ChooseLevelDialog& planets = *game->chooseLevelDialog;
    EXPECT_EQ(planets.slotIndex, 2);
    EXPECT_EQ(LevelConfig::Instance()->header->title, L"Base") << "the slot's own header, not the game's behind";
    EXPECT_EQ(planets.selectedIndex, 0);
    Press(planets, "next");
    EXPECT_EQ(planets.selectedIndex, 1);
    ASSERT_TRUE(planets.levels[1]->open);
    Step(40);
    Press(planets, "start");

    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->chooseLevelDialog);
    EXPECT_FALSE(game->selectSlotDialog);
    EXPECT_FALSE(game->mainMenuDialog);
    EXPECT_EQ(game->levelNumber, 2);
    EXPECT_EQ(LevelConfig::Instance()->path, "levels/2.xml");
    const GameSaveHeader& header = *LevelConfig::Instance()->header;
    EXPECT_EQ(header.techMode, TechTree);
    EXPECT_EQ(header.ruleMode, 0);
    EXPECT_EQ(header.singleLevel, 0);
    EXPECT_EQ(header.currentPart, 2);
    EXPECT_EQ(header.highestPart, 1);
    EXPECT_EQ(header.title, L"Base");
    ASSERT_TRUE(game->SaveGameFile());
    EXPECT_TRUE(Exists(2, L"game2.sav"));
    const GameSaveHeader* saved = SlotOnDisk(2);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->currentPart, 2);
    EXPECT_EQ(saved->highestPart, 1);
    EXPECT_EQ(saved->title, L"Base");
}

TEST_F(MenuFlow, CompaignGivesAnEmptySlotAFreshHeaderAndCancelLeadsBackToTheSlots) {
    ToMainMenu();
    game->OpenSelectSlotDialog();
    PressRow(5);
    Press(*game->selectSlotDialog, "play");
    ASSERT_TRUE(game->selectSlotDialog->newGameMode);
    Press(*game->selectSlotDialog, "compaign");
    ASSERT_EQ(game->mode, GameMode::ChooseLevel);
    EXPECT_EQ(game->chooseLevelDialog->slotIndex, 5);
    const GameSaveHeader& header = *LevelConfig::Instance()->header;
    EXPECT_EQ(header.title, L"");
    EXPECT_EQ(header.highestPart, 0);
    EXPECT_EQ(header.currentPart, 1);
    EXPECT_FALSE(game->chooseLevelDialog->levels[1]->open);

    Press(*game->chooseLevelDialog, "cancel");
    Step(1);
    EXPECT_EQ(game->mode, GameMode::SelectSlot);
    EXPECT_FALSE(game->chooseLevelDialog);
    ASSERT_TRUE(game->selectSlotDialog);
    EXPECT_TRUE(game->selectSlotDialog->GetLayout()->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_FALSE(game->selectSlotDialog->newGameMode);
    EXPECT_FALSE(game->selectSlotDialog->GetLayout()->FindObject("mode")->GetFlag(engLayoutObject::FLAG_VISIBLE));
}

TEST_F(MenuFlow, AContinueThatCannotLoadLeavesThePlanetChoiceAsItWas) {
    ToMainMenu();
    PutSlot(1, Campaign(1, 0, L"Cut"), 1);
    PlayCampaignSlot(1);
    ChooseLevelDialog& planets = *game->chooseLevelDialog;
    ASSERT_TRUE(planets.levels[0]->hasSave);
    Step(20);
    Press(planets, "continue");
    // The load's own message stands over the choice and gives it back.
    EXPECT_EQ(game->mode, GameMode::SaveCorrupt);
    ASSERT_EQ(game->chooseLevelDialog.Get(), &planets);
    EXPECT_EQ(planets.selectedIndex, 0);
    EXPECT_TRUE(planets.IsShown());
    ASSERT_TRUE(game->confirmDialog);
    game->confirmDialog->OnKey(13, true);
    Step(1);
    EXPECT_EQ(game->mode, GameMode::ChooseLevel);
    EXPECT_EQ(planets.GetResult(), 0);
    EXPECT_TRUE(Exists(1, L"game1.sav"));
}

// After a won planet: the next one opens only when the won one is the
// furthest reached; the slot's "info" is rewritten beside its backup and a
// second later the choice moves on to the planet just opened.
TEST_F(MenuFlow, AWonPlanetOpensTheNextOnlyFromTheFurthestReached) {
    const struct {
        const char* what;
        int current, highest;
        bool opens;
    } cases[] = {{"the furthest planet won", 2, 1, true},
                 {"an earlier planet won again", 1, 2, false},
                 {"the last planet won", 4, 3, false}};
    Load();
    Play();
    profileSlot = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GameSaveHeader slot = Campaign(c.current, c.highest, L"Run");
        PutSlot(4, slot, c.current);
        GameSaveHeader* running = LevelConfig::Instance()->header.Get();
        running->currentPart = c.current;
        running->highestPart = c.highest;
        running->title = L"Run";
        game->mode = GameMode::Play;
        game->chooseLevelDialog.Reset();
        TimerManager::ClearInstance();
        engine->DeleteFile((GameSaves::SlotFolder(4) + L"info.bak").c_str());
        game->OpenChooseLevelDialog(true, -1);
        ASSERT_TRUE(game->chooseLevelDialog);
        ChooseLevelDialog& planets = *game->chooseLevelDialog;
        EXPECT_EQ(planets.selectedIndex, c.current - 1);
        EXPECT_EQ(LevelConfig::Instance()->header->highestPart, c.highest + (c.opens ? 1 : 0));
        EXPECT_EQ(SlotOnDisk(4)->highestPart, c.highest + (c.opens ? 1 : 0));
        EXPECT_EQ(Exists(4, L"info.bak"), c.opens);
        engTimer* timer = TimerManager::Instance()->FindTimer(ChooseLevelDialog::TIMER_NAME);
        ASSERT_EQ(timer != nullptr, c.opens);
        if (!c.opens) continue;
        TimerManager::Instance()->Update(0.9f);
        EXPECT_EQ(planets.selectedIndex, c.current - 1);
        TimerManager::Instance()->Update(0.2f);
        EXPECT_EQ(planets.selectedIndex, c.current);
        EXPECT_TRUE(planets.levels[c.current]->open);
        EXPECT_TRUE(planets.levels[c.current]->unlocking);
        EXPECT_TRUE(planets.slidingOutNext);
    }
}

// Ctrl+L in developer mode over the planet choice: every planet of the slot
// shown opens at once, and the slot keeps it on disk.
TEST_F(MenuFlow, KeyLOpensEveryPlanetOfTheShownSlotAndWritesItsInfo) {
    ToMainMenu();
    PutSlot(2, Campaign(1, 0, L"Base"), 1);
    PlayCampaignSlot(2);
    ChooseLevelDialog& planets = *game->chooseLevelDialog;
    engInput::Instance()->control = 1;
    game->OnKey('L', true);
    EXPECT_FALSE(planets.levels[1]->open) << "only in developer mode";
    DeveloperMode = true;
    game->OnKey('L', true);
    game->OnKey('L', false);
    engInput::Instance()->control = 0;
    for (size_t i = 0; i < planets.levels.size(); ++i) EXPECT_TRUE(planets.levels[i]->open) << i;
    EXPECT_EQ(LevelConfig::Instance()->header->highestPart, 4);
    const GameSaveHeader* saved = SlotOnDisk(2);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->highestPart, 4);
    EXPECT_EQ(saved->title, L"Base");
    EXPECT_TRUE(Exists(2, L"info.bak"));
}

}  // namespace
