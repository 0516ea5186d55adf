// The time between two clock readings, the mana restored meanwhile, and the
// copy of a save that failed to load, which stays below the user folder.
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"
#include "data/Config.h"
#include "session/Game.h"
#include "session/GameSaveFile.h"

namespace {

// Checks three parts of saving apart from the save format itself: the seconds between two clock
// readings, the mana those seconds restore, and the copy kept of a save that won't load. The two
// helpers take their values in reading order and put them into the engine's structs, whose fields
// are stored in another order. The first two parts are plain functions run over tables of cases.
// The last runs a Game against the test engine's clock, files and call log.
EngineDate Date(int year, int month, int day) {
    return EngineDate{static_cast<uint8_t>(month), static_cast<uint16_t>(day), static_cast<uint16_t>(year), 0};
}
// The struct stores seconds first and hours last, so the arguments are turned round here. The
// casts are needed because braces refuse a narrowing conversion from int.
EngineTime Time(int hour, int minute, int second) {
    return EngineTime{static_cast<uint8_t>(second), static_cast<uint8_t>(minute), static_cast<uint8_t>(hour)};
}

TEST(GameSaveFile, SecondsBetweenCountsCalendarDays) {
    // Counting whole days matters at month and year ends: the first case is 20 seconds across New
    // Year, and 28 February to 1 March is one day in 2015 but two in 2016. A saved time later than
    // now gives a negative result, here one hour back as -3600.
    const struct {
        EngineDate nowDate;
        EngineTime nowTime;
        EngineDate savedDate;
        EngineTime savedTime;
        int32_t seconds;
    } cases[] = {
        {Date(2016, 1, 1), Time(0, 0, 10), Date(2015, 12, 31), Time(23, 59, 50), 20},
        {Date(2015, 3, 1), Time(8, 0, 0), Date(2015, 2, 28), Time(8, 0, 0), 86400},
        {Date(2016, 3, 1), Time(8, 0, 0), Date(2016, 2, 28), Time(8, 0, 0), 172800},
        // Every year divisible by 4 counts as a leap year.
        {Date(1900, 3, 1), Time(8, 0, 0), Date(1900, 2, 28), Time(8, 0, 0), 172800},
        {Date(2015, 4, 2), Time(12, 5, 9), Date(2015, 4, 2), Time(13, 5, 9), -3600},
        {Date(2016, 1, 1), Time(0, 0, 0), Date(2015, 1, 1), Time(0, 0, 0), 365 * 86400},
        // A date no clock gives reads as no time passed.
        {Date(2016, 13, 1), Time(0, 0, 0), Date(2015, 1, 1), Time(0, 0, 0), 0},
        {Date(2016, 1, 1), Time(0, 0, 0), Date(2015, 0, 1), Time(0, 0, 0), 0},
        {Date(2016, 1, 32), Time(0, 0, 0), Date(2015, 1, 1), Time(0, 0, 0), 0},
        {Date(2016, 1, 1), Time(0, 0, 0), Date(2015, 1, 0), Time(0, 0, 0), 0},
    };
    for (const auto& c : cases) {
        // The month is a single byte that a stream would print as a character, so it is widened to
        // int first.
        EXPECT_EQ(SecondsBetween(c.nowDate, c.nowTime, c.savedDate, c.savedTime), c.seconds)
            << c.savedDate.year << "-" << int{c.savedDate.month} << "-" << c.savedDate.day;
    }
}

TEST(GameSaveFile, OfflineManaGrowsToTheClanLimitAndTheTimerTakesTheRest) {
    // Clan level 3: limit 6, maximum 14.
    const struct {
        // The timer loses what is left after whole restore times: 130 s with 60 s each leaves 10,
        // so 100 becomes 90. With -65 the remainder in C++ is -5, and the timer rises to 105. In
        // 59 s no restore time is complete, so the mana stays and the timer takes all 59. Mana
        // already above the clan limit, 7 against 6, is neither raised nor cut.
        float mana;
        int restoreTime;
        int32_t elapsed;
        float manaAfter;
        float timerAfter;
    } cases[] = {
        {2.0f, 60, 130, 6.0f, 90.0f},
        {7.0f, 60, 130, 7.0f, 90.0f},
        {2.0f, 60, 59, 2.0f, 41.0f},
        // A clock set back takes mana, never below nothing.
        {2.0f, 60, -3600, 0.0f, 100.0f},
        {5.0f, 60, -65, 0.0f, 105.0f},
        // No restore time restores nothing.
        {2.0f, 0, 130, 2.0f, 100.0f},
        {2.0f, -5, 130, 2.0f, 100.0f},
    };
    for (const auto& c : cases) {
        float mana = c.mana;
        float timer = 100.0f;
        // Mana and timer are passed by reference and changed in place, so each case starts from
        // its own fresh copies.
        RestoreOfflineMana(mana, timer, 14.0f, 3, c.restoreTime, c.elapsed);
        EXPECT_EQ(mana, c.manaAfter) << c.mana << " " << c.restoreTime << " " << c.elapsed;
        EXPECT_EQ(timer, c.timerAfter) << c.mana << " " << c.restoreTime << " " << c.elapsed;
    }
}

struct CorruptSave : datatest::DataTest {
    ~CorruptSave() override {
        Game::ClearInstance();
        // Config would otherwise carry the last debugpath into later tests.
        Config::ClearInstance();
    }
};

TEST_F(CorruptSave, IsCopiedBelowTheUserFolderUnderItsTime) {
    engine.engine.date = Date(2015, 4, 2);
    engine.engine.time = Time(13, 5, 9);
    // Month, day and time parts are padded to two digits, so the names sort by time as plain text.
    EXPECT_EQ(CorruptSaveName(engine.engine.date, engine.engine.time), "corrupt_save-2015-04-02-13-05-09_N785.sav");
    PutFile("/user/saves/quick.sav", "broken");
    Game* game = new Game();
    // Only a plain relative path is used, and it is placed below /user/. An empty path, an
    // absolute one, one with a drive letter or one containing .. falls back to /user/debug/, even
    // logs/../.. which starts inside an ordinary folder.
    const struct {
        const char* debugpath;
        const wchar_t* folder;
    } cases[] = {
        {"", L"/user/debug/"},
        {"logs/saves", L"/user/logs/saves/"},
        {"/tmp", L"/user/debug/"},
        {"../../etc", L"/user/debug/"},
        {"logs/../..", L"/user/debug/"},
        {"C:\\\\debug", L"/user/debug/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debugpath);
        Config::Instance()->debugpath = c.debugpath;
        // Copies made by the cases before go too; several cases share the same folder and file
        // name, so an old copy could pass for a new one.
        engine.engine.files.clear();
        PutFile("/user/saves/quick.sav", "broken");
        // The log is emptied after the file is in place, so the count below covers the backup
        // alone.
        engine.engine.ClearCalls();
        game->BackupCorruptSave(L"saves/quick.sav");
        const auto copies = engine.engine.CallsNamed("CopyFile");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(engine.engine.FileContent(std::wstring(c.folder) + L"corrupt_save-2015-04-02-13-05-09_N785.sav"),
                  std::optional<std::string>("broken"))
            << copies[0].texts[0] << " -> " << copies[0].texts[1];
        // The backup is a copy, not a move: the broken save stays where it was.
        EXPECT_EQ(engine.engine.FileContent(L"/user/saves/quick.sav"), std::optional<std::string>("broken"));
    }
}

}  // namespace
