// The Game as the program runs it: loaded through its own steps over the
// shipped archives onto a generated level, then stepped by its own update.
// What the loading steps set up, the order of the play update, what pausing
// leaves running, houses and lava light in the loaded level, and the music
// of day and night.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "objects/TotemEntity.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/Sounds.h"
#include "world/WorldRecords.h"
#include "world/houses/Houses.h"

namespace {

using gametest::PlayingGameTest;

std::vector<std::string> Traced(Game& game, int frames) {
    std::vector<std::string> calls;
    game.updateTrace = [&calls](const char* owner) { calls.emplace_back(owner); };
    for (int i = 0; i < frames; ++i) game.Update(1.0f / 60.0f);
    game.updateTrace = nullptr;
    return calls;
}

TEST_F(PlayingGameTest, TheLoadingStepsLogTheirLinesAndSetUpTheLevelsSpecialBlocks) {
    game = new Game();
    EXPECT_EQ(game->mode, GameMode::MainMenuPending);
    EXPECT_TRUE(game->loading);
    // One step per update from step -1; a new map skips step 11, so the
    // menu opens with step 12 and loading ends with step 13.
    int updates = 0;
    while (game->loading && updates < 40) {
        game->Update(FRAME);
        ++updates;
        if (updates < 13) {
            EXPECT_EQ(game->mode, GameMode::MainMenuPending) << "loading leaves the mode alone";
        }
    }
    EXPECT_EQ(updates, 14);
    EXPECT_EQ(game->mode, GameMode::MainMenu);
    EXPECT_EQ(game->loadingDialog.Get(), nullptr);
    const std::vector<std::string> expected = {
        "Loading resources...", "Loading recipes...", "Loading items...", "Loading blocks...",
        "Loading images...",    "Loading extra...",   "Loading helpers...", "Initializing UI...",
        "Load profile..",       "Generate new map..", "Post loading.."};
    std::vector<std::string> lines;
    for (const std::string& line : PlainLines())
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) lines.push_back(line);
    EXPECT_EQ(lines, expected);

    World& world = *game->world;
    EXPECT_GT(world.width, 0);
    ASSERT_NE(world.houses.Get(), nullptr) << "houses can form";
    EXPECT_NE(world.trees.Get(), nullptr);
    const struct {
        const char* name;
        int index;
    } types[] = {{"lava", world.lavaType}, {"sand", world.sandType}, {"dirt", world.dirtType}};
    for (const auto& type : types) {
        SCOPED_TRACE(type.name);
        EXPECT_GE(type.index, 0);
        EXPECT_EQ(type.index, world.FindBlockTypeIndex(HashStringBase<32>(type.name)));
    }
    EXPECT_NE(CharLevels::PeekInstance(), nullptr) << "the clan levels are made with the interface";
}

TEST_F(PlayingGameTest, ASlotIsLoadedByStepElevenOnlyWhenItsGameReadsWhole) {
    Load();
    Play();
    // As the planet choice leaves a campaign game: a craft-tree game is
    // never read back.
    LevelConfig::Instance()->header->techMode = TechTree;
    profileSlot = 1;
    ASSERT_FALSE(QuestsManager::Instance()->quests.empty()) << "the new map's quests go into the game file";
    ASSERT_TRUE(game->SaveGameFile());
    GameSaves::ClearInstance();

    // The slot's game loads: step 11 runs and the menu opens one update later.
    log->lines.clear();
    EXPECT_EQ(Load(), 15);
    const std::vector<std::string> plain = PlainLines();
    EXPECT_NE(std::find(plain.begin(), plain.end(), "Loading gamesave.."), plain.end());
    EXPECT_NE(std::find(plain.begin(), plain.end(), "Start game.."), plain.end());
    const QuestsManager* quests = QuestsManager::Instance();
    EXPECT_TRUE(quests->quests.empty());
    EXPECT_TRUE(quests->activeQuests.empty());
    EXPECT_TRUE(quests->furtherQuests.empty());

    // A slot whose game file cannot be read goes on to the menu without it.
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.path().filename() == "game1.sav" && entry.path().parent_path().filename() == "slot2") file = entry.path();
    ASSERT_FALSE(file.empty()) << "the slot's game file";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "cut";
    GameSaves::ClearInstance();
    log->lines.clear();
    EXPECT_EQ(Load(), 14);
    EXPECT_TRUE(log->Has(L"Error loading game save, file corrupt..", engLog::LEVEL_PLAIN));
    EXPECT_FALSE(log->Has(L"Start game..", engLog::LEVEL_PLAIN));
}

TEST_F(PlayingGameTest, APlayedFrameUpdatesTheOwnersInTheirOrder) {
    Load();
    Play();
    game->autoSaveTimer = 1000.0f;
    const std::vector<std::string> expected = {
        "SpineLayoutManager::Update",
        "UpdateTutorial",
        "Mana",
        "Bird",
        "CameraOffset",
        "PrizeManager::Update",
        "World::Update",
        "AIManager::Update",
        "MonstersManager::Update",
        "Animator::UpdateAll",
        "SpineAnimator::UpdateAll",
        "Weather::Update",
        "Water::Update",
        "TaskManager::Update",
        "Effecter::Update",
        "BlocksManager::Update",
        "EventsManager::Update",
        "QuestsManager::RemoveShownCompleted",
        "EventsManager::enabled",
        "Backgrounds::Update",
        "FarmManager::UpdateAll",
        "MiniMap::Update",
        "ActionMenu::Update",
        "GameplayMusic",
        "TimedSpawns",
        "AutoSave",
    };
    EXPECT_EQ(Traced(*game, 1), expected);

    // Paused, the level stands: only the weather's fields keep their upkeep,
    // and hired creatures and the automatic save still count down.
    game->paused = true;
    const std::vector<std::string> paused = {"SpineLayoutManager::Update", "UpdateTutorial",
                                             "Precipitation::UpdatePaused", "TimedSpawns", "AutoSave"};
    EXPECT_EQ(Traced(*game, 1), paused);
    const float clock = GameClock;
    Step(10);
    EXPECT_FLOAT_EQ(GameClock, clock);
}

TEST_F(PlayingGameTest, LavaInTheLoadedLevelGlowsAndLightsItsSurroundings) {
    Load();
    World& world = *game->world;
    const auto lava = std::find_if(world.staticLightRecords.begin(), world.staticLightRecords.end(),
                                   [&world](const StaticLight& light) {
                                       return world.GetBlockIndexAt(light.x, light.y) == world.lavaType;
                                   });
    ASSERT_NE(lava, world.staticLightRecords.end()) << "the level's lava made no light";
    // The lava cell itself glows at full light, whatever the dark around it.
    TBaseColor3<int> corners[4];
    world.CellCornerColors(vec2<int>(lava->x, lava->y), 0, corners);
    for (const TBaseColor3<int>& corner : corners) EXPECT_TRUE(corner.IsWhite());
    // Its light reaches the cells around it.
    EXPECT_GT(lava->radius, 0);
    EXPECT_GT(lava->color.r, 0);
}

TEST_F(PlayingGameTest, ATotemPlacedInAClosedRoomOfThePlayedLevelFormsAHouse) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> at = HollowRoom(7, 5);
    ASSERT_GE(at.x, 0) << "no solid rock to hollow";
    ASSERT_NE(world.CreateEntity(world.FindItem(HashStringBase<32>("totem")), at), nullptr);
    for (int frame = 0; frame < 600 && world.houses->houses.empty(); ++frame) game->Update(1.0f / 60.0f);
    ASSERT_FALSE(world.houses->houses.empty()) << "no house formed";
    EXPECT_TRUE(world.houses->houses[0]->ContainsCell(at));
}

TEST_F(PlayingGameTest, TheGameplayMusicFollowsDayAndNight) {
    Load();
    Play();
    World& world = *game->world;
    world.dayPhase = 0;
    Step(1);
    ASSERT_TRUE(game->dayMusic);
    EXPECT_EQ(game->dayMusic->sound->name, HashStringBase<32>("day_gameplay"));
    SoundInstance* day = game->dayMusic.Get();
    Step(120);
    EXPECT_EQ(game->dayMusic.Get(), day) << "the day loop starts once";
    EXPECT_FALSE(game->nightMusic);

    for (int phase : {1, 5}) {
        world.dayPhase = phase;
        Step(1);
        EXPECT_EQ(game->dayMusic.Get(), day) << "phase " << phase << " is day";
    }

    world.dayPhase = 2;
    Step(1);
    EXPECT_FALSE(game->dayMusic) << "dusk stops the day loop";
    ASSERT_TRUE(game->nightMusic);
    EXPECT_EQ(game->nightMusic->sound->name, HashStringBase<32>("night_gameplay"));
    SoundInstance* night = game->nightMusic.Get();
    for (int phase : {3, 4}) {
        world.dayPhase = phase;
        Step(30);
        EXPECT_EQ(game->nightMusic.Get(), night) << "phase " << phase << " is night";
    }

    game->StopGameplayMusic();
    EXPECT_FALSE(game->dayMusic);
    EXPECT_FALSE(game->nightMusic);
    // Out of play nothing starts them again: faded out over 2 s, no voice of
    // either loop plays on.
    game->mode = GameMode::Idle;
    Step(180);
    for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances) {
        const bool gameplay = voice->sound && (voice->sound->name == HashStringBase<32>("day_gameplay") ||
                                               voice->sound->name == HashStringBase<32>("night_gameplay"));
        EXPECT_FALSE(gameplay && voice->IsPlaying());
    }
}

}  // namespace
