// Saves of the game in play that cannot be written: a disk that fills up
// under the game file, and a backup that cannot be made. The player is told
// on screen, the log names the file, and the save before stays loadable.
// And a save whose level numbers are out of range loads and plays on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "PlayingGameFixture.h"
#include "ProgramRun.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "dwarves/CharTask.h"
#include "session/Messager.h"
#include "world/nature/CreepPlantsManager.h"

namespace {

namespace fs = std::filesystem;

// While alive, no file of the process grows past the limit, as on a full
// disk: a write beyond it fails (the signal it would raise is ignored).
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
    sighandler_t oldSignal_ = SIG_DFL;
};

class SaveFailureInPlay : public gametest::PlayingGameTest {
protected:
    // The level in play saved whole into slot 2.
    void PlayAndSave() {
        Load();
        Play();
        LevelConfig::Instance()->header->techMode = TechTree;
        profileSlot = 1;
        ASSERT_TRUE(game->SaveGameFile());
    }
    fs::path SlotFile(const std::string& name) const {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.path().filename() == name && entry.path().parent_path().filename() == "slot2")
                return entry.path();
        return {};
    }
    size_t NoticesOfFailure() const {
        size_t n = 0;
        for (const MessageEntry& line : Messager::Instance()->lines)
            n += line.text == "ERROR: The game could not be saved.";
        return n;
    }
    bool Logged(const std::string& part, unsigned level) const {
        for (const auto& [text, lineLevel] : log->lines)
            if (lineLevel == level && testsupport::Narrow(text).find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SaveFailureInPlay, AGameFileThatDoesNotFitIsNamedTheOldSaveStaysAndTheNoticeShowsOnce) {
    ASSERT_NO_FATAL_FAILURE(PlayAndSave());
    const fs::path gameFile = SlotFile("game1.sav");
    ASSERT_FALSE(gameFile.empty());
    const std::string before = testsupport::ReadFile(gameFile.string());
    ASSERT_GT(before.size(), 64u * 1024) << "the game file must be larger than the disk's room";
    const std::string infoBefore = testsupport::ReadFile(SlotFile("info").string());

    log->lines.clear();
    Messager::Instance()->lines.clear();
    {
        // Room for the small "info", not for the game file.
        FullDisk full(16 * 1024);
        EXPECT_FALSE(game->SaveGameFile());
        // The automatic save tells of the failure too, on the same line.
        game->autoSaveTimer = 0.0f;
        game->UpdateAutoSave(FRAME);
    }
    EXPECT_TRUE(Logged("Save: can't write '", engLog::LEVEL_ERROR));
    EXPECT_TRUE(Logged("slot2/game1.sav'", engLog::LEVEL_ERROR)) << "the log names the file that did not fit";
    EXPECT_FALSE(Logged("slot2/info'", engLog::LEVEL_ERROR));
    EXPECT_EQ(NoticesOfFailure(), 1u);

    // Nothing of the failed save is left: the old files are whole, no
    // temporary remains, and the slot loads as before.
    EXPECT_EQ(testsupport::ReadFile(gameFile.string()), before);
    EXPECT_EQ(testsupport::ReadFile(SlotFile("info").string()), infoBefore);
    EXPECT_TRUE(SlotFile("game1.sav.tmp").empty());
    EXPECT_TRUE(SlotFile("info.tmp").empty());
    GameSaves::ClearInstance();
    log->lines.clear();
    Load();
    EXPECT_TRUE(log->Has(L"Start game..", engLog::LEVEL_PLAIN));
}

TEST_F(SaveFailureInPlay, ABackupThatCannotBeMadeIsLoggedAndTheSaveGoesOn) {
    ASSERT_NO_FATAL_FAILURE(PlayAndSave());
    const fs::path gameFile = SlotFile("game1.sav");
    ASSERT_FALSE(gameFile.empty());
    // Where the backup would go stands a folder: the copy fails.
    fs::remove(gameFile.string() + ".bak");
    fs::create_directory(gameFile.string() + ".bak");
    log->lines.clear();
    Messager::Instance()->lines.clear();
    EXPECT_TRUE(game->SaveGameFile());
    EXPECT_TRUE(Logged("Save: can't copy '", engLog::LEVEL_WARNING));
    EXPECT_TRUE(Logged("slot2/game1.sav' to its backup '", engLog::LEVEL_WARNING));
    EXPECT_FALSE(Logged("slot2/info' to its backup", engLog::LEVEL_WARNING)) << "info's backup was made";
    EXPECT_EQ(NoticesOfFailure(), 0u);
}

// The fuzzer's finding, through the real game: a distance the crystal
// spawner squared. The slot loads with the level file's distance and the
// level plays on, the spawner's search running at once.
TEST_F(SaveFailureInPlay, ASavedCrystalDistanceOutOfRangeLoadsAsTheLevelFilesAndPlaysOn) {
    Load();
    Play();
    LevelConfig::Instance()->header->techMode = TechTree;
    profileSlot = 1;
    const int32_t fromFile = LevelConfig::Instance()->crystalAndMushroomsDistance;
    LevelConfig::Instance()->crystalAndMushroomsDistance = 0x7FFFFFFF;
    ASSERT_TRUE(game->SaveGameFile());
    GameSaves::ClearInstance();
    log->lines.clear();
    Load();
    ASSERT_TRUE(log->Has(L"Start game..", engLog::LEVEL_PLAIN));
    EXPECT_TRUE(Logged("crystalAndMushroomsDistance of 2147483647 is out of range", engLog::LEVEL_WARNING));
    EXPECT_EQ(LevelConfig::Instance()->crystalAndMushroomsDistance, fromFile);
    Play();
    CreepPlantsManager::crystalTimer = 0.0f;
    Step(120);
    EXPECT_GT(CreepPlantsManager::crystalTimer, 1.0f) << "the spawner ran and set its next interval";
    EXPECT_EQ(game->mode, GameMode::Play);
}

// A save whose numbers play would count up, add to the row or cast to whole
// numbers is refused by the slot's load: the log names the field, nothing is
// played in its place and the slot's files stay as they were, through the
// next update's automatic save too.
struct DamagedField {
    const char* name;
    void (*damage)(Game&);
    const char* logged;
};

class DamagedSaveInPlay : public SaveFailureInPlay, public ::testing::WithParamInterface<DamagedField> {};

TEST_P(DamagedSaveInPlay, IsRefusedNamingTheFieldAndKeepsTheSlotsFiles) {
    Load();
    Play();
    LevelConfig::Instance()->header->techMode = TechTree;
    profileSlot = 1;
    GetParam().damage(*game);
    ASSERT_TRUE(game->SaveGameFile());
    const fs::path gameFile = SlotFile("game1.sav");
    ASSERT_FALSE(gameFile.empty());
    const std::string before = testsupport::ReadFile(gameFile.string());
    const std::string infoBefore = testsupport::ReadFile(SlotFile("info").string());

    GameSaves::ClearInstance();
    log->lines.clear();
    Load();
    EXPECT_TRUE(Logged(GetParam().logged, engLog::LEVEL_ERROR)) << "the log names the field";
    EXPECT_TRUE(log->Has(L"Error loading game save, file corrupt..", engLog::LEVEL_PLAIN));
    EXPECT_FALSE(log->Has(L"Start game..", engLog::LEVEL_PLAIN));

    Play();
    game->autoSaveTimer = 0.0f;
    Step(2);
    EXPECT_EQ(testsupport::ReadFile(gameFile.string()), before);
    EXPECT_EQ(testsupport::ReadFile(SlotFile("info").string()), infoBefore);
}

const DamagedField DAMAGED_FIELDS[] = {
    {"DayPhase", [](Game& g) { g.world->dayPhase = 9; }, "World::Load() day phase of 9 is outside 0 to 5"},
    {"PhaseTimer", [](Game& g) { g.world->phaseTimer = std::numeric_limits<float>::quiet_NaN(); },
     "World::Load() phase timer of "},
    {"CoinCounter", [](Game& g) { g.world->coinCounter = INT32_MAX; },
     "World::Load() coin counter of 2147483647 is outside 0 to 1000000000"},
    {"DigCell",
     [](Game& g) {
         g.world->digHistory.push_back({g.world->width * g.world->height + 3, 0.0f});
     },
     "World::Load() dig history cell of "},
    {"Mana", [](Game& g) { g.mana = std::numeric_limits<float>::infinity(); }, "Game::Load() mana of inf"},
    {"CollectedCount", [](Game& g) { g.collectedCounts.emplace_back(0, INT32_MAX); },
     "Game::Load() collected count of 2147483647"},
    {"OrderCell", [](Game&) { AIManager::Instance()->orders.push_back(Ref<CharTask>(new CharTask(-7, 2, CharTaskKind::Dig))); },
     "names the cell (-7, 2) outside the grid"},
    {"DeathCounter", [](Game&) { AIManager::Instance()->deathCounter = -5; },
     "AIManager::Load() death counter of -5 is outside 0 to 1000000000"},
    {"ResourceStock", [](Game& g) { g.world->resources.front().stock = -4; },
     "World::Load() resource stock of -4 is outside 0 to 2147483647"},
    // Stepped up one at a time towards 4: from here it would take an age.
    {"SandboxGroup", [](Game&) { Reciper::Instance()->sandboxGroup = INT32_MIN; },
     "Reciper::Load() sandbox group of -2147483648 is outside 0 to 4"},
};

INSTANTIATE_TEST_SUITE_P(Fields, DamagedSaveInPlay, ::testing::ValuesIn(DAMAGED_FIELDS),
                         [](const ::testing::TestParamInfo<DamagedField>& info) { return std::string(info.param.name); });

}  // namespace
