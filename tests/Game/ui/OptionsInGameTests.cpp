// The options dialog over the shipped content and in the running Game: the
// layout holds every object the dialog addresses, each language it lists
// has its texts, and from the main menu a kept language reaches "lang.txt"
// and the settings file while the menu under the dialog goes on drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutText.h"
#include "ui/OptionsDialog.h"
#include "ui/StartDialog.h"

namespace {

using gametest::PlayingGameTest;

std::string ReadDiskFile(const std::wstring& path) {
    std::ifstream in(testsupport::Narrow(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using OptionsContent = PlayingGameTest;

TEST_F(OptionsContent, TheLayoutHoldsEveryObjectTheDialogAddresses) {
    engLayout layout;
    ASSERT_TRUE(layout.Load("dialog_options"));
    enum Kind { Slider, CheckBox, Button, Text, Group };
    const struct {
        const char* var;
        Kind kind;
    } objects[] = {
        {"ambient", Slider},     {"music", Slider},        {"sound", Slider},     {"two_touch", CheckBox},
        {"fullscreen", CheckBox}, {"closed_game", CheckBox}, {"disp_mode", Group},  {"cur_res", Text},
        {"prev_res", Button},    {"next_res", Button},     {"langs", Group},      {"prev", Button},
        {"next", Button},        {"feedback", Button},     {"claim", Button},     {"load_pak_save", Button},
        {"ok", Button},          {"cancel", Button},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.var);
        engLayoutObject* object = layout.FindObject(o.var);
        ASSERT_NE(object, nullptr);
        switch (o.kind) {
            case Slider: EXPECT_NE(dynamic_cast<engLayoutSlider*>(object), nullptr); break;
            case CheckBox:
            case Button: EXPECT_NE(dynamic_cast<engLayoutButton*>(object), nullptr); break;
            case Text: EXPECT_NE(dynamic_cast<engLayoutText*>(object), nullptr); break;
            case Group: EXPECT_GT(object->GetChildCount(), 0); break;
        }
    }
    // The languages offered are the game's, each with its column of the
    // string table, so that a switch never leaves the layouts without texts.
    engLayoutObject* langs = layout.FindObject("langs");
    ASSERT_NE(langs, nullptr);
    EXPECT_EQ(langs->GetChildCount(), static_cast<int>(std::size(GAME_LANGUAGES)));
    StringTable* table = StringTable::Instance();
    for (int i = 0; i < langs->GetChildCount(); ++i) {
        const std::string name = langs->GetChild(i)->GetName();
        SCOPED_TRACE(name);
        bool listed = false;
        for (const GameLanguage& language : GAME_LANGUAGES) listed = listed || name == language.name;
        EXPECT_TRUE(listed);
        table->SelectLanguage(name);
        ASSERT_NE(table->current, nullptr);
        EXPECT_EQ(table->current->language, name);
        EXPECT_EQ(testsupport::Narrow(table->GetText(0)), "OK");
    }
    layout.Release();
    EXPECT_NE(LocalizeUtf8("ClaimSend"), "NOT_FOUND");
}

TEST_F(OptionsContent, TheDwarfNamesAreOneNamePerLine) {
    AIManager::Instance()->names = {"old"};
    AIManager::Instance()->LoadNames("data/names.txt");
    const std::vector<std::string>& names = AIManager::Instance()->names;
    EXPECT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_of(" \r\n\t"), std::string::npos) << name;
    }
    EXPECT_EQ(std::find(names.begin(), names.end(), "old"), names.end());
}

// From the main menu: "next" then "ok" keeps German, "prev" then "ok" in a
// second opening takes English back; each time the menu under the options
// still draws, and the settings are written.
TEST_F(PlayingGameTest, TheOptionsFromTheMainMenuKeepALanguageAndTheMenuStillDraws) {
    Load();
    ASSERT_EQ(game->mode, GameMode::MainMenu);
    ASSERT_TRUE(game->mainMenuDialog);
    const std::wstring user = FileSystemHelper::Instance()->GetUserFolder();
    auto click = [this](const char* var) {
        engLayoutObject* object = game->optionsDialog->GetLayout()->FindObject(var);
        ASSERT_NE(object, nullptr) << var;
        const vec2<int> at = vec2<int>::FromRounded(object->GetWorldPosition());
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            engInput::Instance()->pointer = at;
            DialogManager::Instance()->OnPointer(kind, at.x, at.y);
        }
        Step(1);
    };
    const struct {
        const char* step;
        const char* language;
    } rounds[] = {{"next", "german"}, {"prev", "english"}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.step);
        game->OpenOptionsDialog();
        ASSERT_EQ(game->mode, GameMode::Options);
        Step(60);
        click(round.step);
        click("ok");
        Step(60);
        EXPECT_EQ(game->mode, GameMode::MainMenu);
        EXPECT_FALSE(game->optionsDialog);
        EXPECT_EQ(engLocal::Instance()->language, round.language);
        EXPECT_EQ(ReadDiskFile(user + L"lang.txt"), round.language);
        EXPECT_FALSE(ReadDiskFile(user + L"config.xml").empty());
        // Unloaded with every open layout, loaded again at once.
        EXPECT_TRUE(game->mainMenuDialog->GetLayout()->IsLoaded());
    }
}

// A prepared save loads and starts; the next press asks for the next one,
// a missing one changes nothing, and the number outlives the dialog.
TEST_F(PlayingGameTest, PreparedSavesLoadOneAfterAnotherAcrossOpenings) {
    Load();
    Play();
    // A craft-tree game is never read back.
    LevelConfig::Instance()->header->techMode = TechTree;
    profileSlot = 1;
    ASSERT_TRUE(game->SaveGameFile());
    std::filesystem::path saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.path().filename() == "game1.sav") saved = entry.path();
    ASSERT_FALSE(saved.empty());
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "saves");
    std::filesystem::copy_file(saved, std::filesystem::path(dir.path()) / "saves" / "pakslot1.sav");
    OptionsDialog::nextPakSave = 1;

    const struct {
        const char* name;
        int32_t next;
        bool started;
    } presses[] = {{"the first is there", 2, true}, {"the second is not", 2, false}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        game->OpenOptionsDialog();
        ASSERT_TRUE(game->optionsDialog);
        Step(60);
        Ref<OptionsDialog> options = game->optionsDialog;
        options->GetLayout()->ShowByVar("load_pak_save", true);
        log->lines.clear();
        game->autoSaveTimer = 12345.0f;
        engLayoutObject* button = options->GetLayout()->FindObject("load_pak_save");
        ASSERT_NE(button, nullptr);
        const vec2<int> at = vec2<int>::FromRounded(button->GetWorldPosition());
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            engInput::Instance()->pointer = at;
            DialogManager::Instance()->OnPointer(kind, at.x, at.y);
        }
        Step(1);
        EXPECT_EQ(OptionsDialog::nextPakSave, press.next);
        // A loaded game is started: its autosave countdown begins afresh.
        EXPECT_EQ(game->autoSaveTimer == Config::Instance()->autosavetime, press.started);
        EXPECT_EQ(log->CountContaining(L"Game::Load()") == 0, press.started);
        if (game->optionsDialog) {
            DialogManager::Instance()->OnKey(27, true);
            DialogManager::Instance()->OnKey(27, false);
            Step(60);
        }
        EXPECT_FALSE(game->optionsDialog);
    }
}

}  // namespace
