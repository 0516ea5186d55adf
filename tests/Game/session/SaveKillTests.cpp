// A save killed at any moment: a child program saves slot 1 over and over on
// the real engine and is killed (SIGKILL) after a number of its file
// operations drawn at random, round after round. After each kill the slot,
// read here on the real engine, loads whole, its game file is the save last
// started or the one before, its "info" is never newer than its game file,
// and once the slot table is refreshed no temporary file is left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "TestSupport.h"
#include "data/LevelConfig.h"
#include "framework/app/engGameApp.h"
#include "framework/core/engLog.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"
#include "world/World.h"

extern char** environ;

namespace {

// The child program with its report pipe (its descriptor 3) read line by line.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments) {
        // Both ends close at the exec; only the copy on descriptor 3 stays.
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words = {SAVE_LOOP_PROGRAM_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, SAVE_LOOP_PROGRAM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        out_ = ends[0];
    }
    ~Child() {
        if (pid_ > 0) Kill();
        if (out_ >= 0) close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    // False at the end of what the child wrote.
    bool ReadLine(std::string& line) {
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            char bytes[4096];
            const ssize_t got = read(out_, bytes, sizeof bytes);
            if (got <= 0) return false;
            buffer_.append(bytes, static_cast<size_t>(got));
        }
    }
    // The exit status, or -1 when it did not end normally.
    int Wait() {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, 0);
        pid_ = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        kill(pid_, SIGKILL);
        Wait();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

void Collect(const std::string& line, std::vector<long>& started, std::set<long>& saved) {
    const auto after = [&line](const std::string& word) {
        return line.rfind(word + " ", 0) == 0 ? std::stol(line.substr(word.size() + 1)) : -1L;
    };
    if (const long n = after("start"); n >= 0) started.push_back(n);
    if (const long n = after("saved"); n >= 0) saved.insert(n);
}

// A folder in memory when the machine has one: the child then spends its
// time in the game's code rather than waiting for the disk, and the kills
// fall all over it.
class KillFolder {
public:
    KillFolder() {
        char pattern[] = "/dev/shm/tolvane-kill-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : fallback_.path();
        owned_ = made != nullptr;
    }
    ~KillFolder() {
        std::error_code error;
        if (owned_) std::filesystem::remove_all(path_, error);
    }
    KillFolder(const KillFolder&) = delete;
    KillFolder& operator=(const KillFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    testsupport::TempDir fallback_;
    std::string path_;
    bool owned_ = false;
};

int32_t slotInUse = 0;

class SaveKill : public ::testing::Test {
protected:
    SaveKill() {
        setenv("XDG_DATA_HOME", (folder.path() + "/xdg").c_str(), 1);
        engine = testsupport::MakeTestEngine(folder.path());
        bound = std::make_unique<coretest::BoundEngine>(engine.get());
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        g_ProfileAccess.currentSlot = [] { return &slotInUse; };
        // The child's game: an empty level of 8 x 6 cells.
        game = new Game();
        game->world->InitGrid(8, 6);
        game->loading = false;
        game->mode = GameMode::Play;
    }
    ~SaveKill() override {
        GameSaves::ClearInstance();
        Game::ClearInstance();
        LevelConfig::ClearInstance();
        g_ProfileAccess = ProfileAccess();
        app.reset();
        engLog::ClearInstance();
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        const std::string slot = testsupport::Narrow(GameSaves::SlotFolder(0));
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(slot))
            if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
        return names;
    }

    KillFolder folder;
    std::unique_ptr<testsupport::TestEngine> engine;
    std::unique_ptr<coretest::BoundEngine> bound;
    std::unique_ptr<engGameApp> app;
    Game* game = nullptr;
};

TEST_F(SaveKill, ASlotKilledWhileSavingLoadsWholeAndNeverHoldsAnInfoNewerThanItsGame) {
    // One whole save first: from then on the slot always holds a game.
    {
        Child child({folder.path(), "1", "1"});
        ASSERT_TRUE(child.Started());
        std::string line;
        std::string last;
        while (child.ReadLine(line)) last = line;
        ASSERT_EQ(child.Wait(), 0);
        ASSERT_EQ(last, "saved 1");
    }

    std::mt19937 random(20150402u);
    std::uniform_int_distribution<int> operations(1, 60);
    long landed = 1;
    int leftBehind = 0;
    int infoBehind = 0;
    constexpr int kRounds = 15;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        const long first = round * 1000L;
        std::vector<long> started;
        std::set<long> saved;
        {
            Child child({folder.path(), std::to_string(first), "0"});
            ASSERT_TRUE(child.Started());
            std::string line;
            for (int wanted = operations(random); wanted > 0 && child.ReadLine(line);) {
                wanted -= line == "op";
                Collect(line, started, saved);
            }
            child.Kill();
            // What it wrote before it died.
            while (child.ReadLine(line)) Collect(line, started, saved);
        }
        ASSERT_FALSE(started.empty());
        const long last = started.back();
        const long before = last == first ? landed : last - 1;
        leftBehind += !Temporaries().empty();

        GameSaves::ClearInstance();
        GameSaves* saves = GameSaves::Instance();
        EXPECT_EQ(Temporaries(), std::vector<std::string>());
        ASSERT_TRUE(saves->HasSave(0));
        const long info = static_cast<long>(saves->slots[0]->playTime);
        ASSERT_TRUE(game->LoadGameFile(false));
        const long loaded = static_cast<long>(game->playTime);
        if (saved.count(last)) {
            EXPECT_EQ(loaded, last);
        } else {
            EXPECT_TRUE(loaded == last || loaded == before) << "game " << loaded << ", last started " << last;
        }
        EXPECT_LE(info, loaded);
        infoBehind += info < loaded;
        landed = loaded;
    }
    RecordProperty("killsThatLeftATemporaryFile", leftBehind);
    RecordProperty("killsBetweenTheGameFileAndInfo", infoBehind);
}

}  // namespace
