// The achievements over a test hub's service signed in the way the
// application signs in: the table, unlocking and sending, the statistics'
// thresholds and the save game's achievements section under its versions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CoreFixtures.h"
#include "LogLines.h"
#include "SaveTestKit.h"
#include "app/OnlineService.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engFile.h"
#include "net/OnlineAchievements.h"
#include "net/ListenerManager.h"
#include "online/Credentials.h"
#include "online/TestHub.h"
#include "session/GameSaveHeader.h"

namespace {

using SaveBytes = savetest::Bytes;

// The unlocked, progress and stored arrays are static, as are the backend choice and the save
// version, so the fixture resets them around each test. Signing in takes frames: the first
// delivers the sign-in and the second the statistics.
class AchievementsTest : public ::testing::Test {
protected:
    AchievementsTest() {
        // The backend has to be chosen before CreateService runs, so that the service is built on
        // this hub.
        online::SelectBackend(hub.Factory());
        OnlineAchievements::ClearState();
    }
    ~AchievementsTest() override {
        // The achievements object holds a listener registered with the service, so it goes first,
        // then the application's listeners, and the service after them. The backend is deselected
        // only once no service uses it.
        OnlineAchievements::Destroy();
        ListenerManager::ClearInstance();
        online::DestroyService();
        online::SelectBackend(nullptr);
        OnlineServiceAvailable = true;
        OnlineAchievements::ClearState();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // The service starts and asks for the sign-in; the application's
    // listeners hear the answer in the next frame.
    online::Service* StartService() {
        service = online::CreateService();
        service->Start(online::Credentials{});
        // Called for its effect: the listeners must exist before the sign-in is requested, or no
        // one would hear the answer and make the achievements.
        ListenerManager::Instance();
        service->RequestSignIn();
        return service;
    }
    // Signed in (the achievements made), the statistics not yet arrived.
    void SignIn() {
        StartService();
        service->ProcessFrame();
    }
    // Signed in and the statistics received.
    void SignInAndReceive() {
        SignIn();
        service->ProcessFrame();
    }
    bool OnService(const char* identifier) {
        // Indexing adds a false entry when the identifier is missing, so asking about an
        // achievement also leaves a trace in the hub's record.
        return hub.stored[service->GetUserId()].achievements[identifier];
    }

    std::string Saved() {
        {
            // The inner block closes the file before its content is read back.
            engFile out(path.c_str(), engFile::MODE_WRITE);
            OnlineAchievements::SaveState(out);
        }
        return *world.engine.FileContent(path);
    }
    bool Load(const std::string& bytes, int32_t version) {
        world.engine.PutFile(path, bytes);
        // LoadState picks its layout from this global, so it is set before the call. It keeps the
        // value until another load or the fixture's destructor changes it.
        SaveVersion = version;
        engFile in(path.c_str(), engFile::MODE_MEMORY);
        return OnlineAchievements::LoadState(in);
    }

    coretest::FakeEngineWorld world;
    const std::wstring path = L"/user/achievements.sav";
    online::TestHub hub;
    // Owned by the online module and released through DestroyService. It stays null until
    // StartService, so tests that never start the service must not use it.
    online::Service* service = nullptr;
};

// A section of the given count of entries, each (unlocked, progress[,
// stored]) with the stored byte only when asked.
SaveBytes AchievementsSection(int32_t count, bool withStored, uint8_t unlocked = 0, int32_t progress = 0, uint8_t stored = 0) {
    SaveBytes b;
    b.I32(count);
    for (int32_t i = 0; i < count; ++i) {
        // Progress grows with the index, so an entry read into the wrong slot shows up. With a
        // start of 27, entry 8 holds 35 and entry 27 holds 54.
        b.U8(unlocked).I32(progress + i);
        if (withStored) b.U8(stored);
    }
    return b;
}

// The identifiers are matched as text, so their spelling is pinned exactly as it stands, at chosen
// indices. The order matters as well, because saves store entries by position without any name.
TEST_F(AchievementsTest, TheTableHoldsTheFiftySixIdentifiersInIndexOrder) {
    const struct {
        int index;
        const char* identifier;
    } rows[] = {{0, "ACH_KILL_GOBLINS"},          {7, "ACH_CHIKEN_CHASER"},
                {9, "ACH_OPEN_ALL_BEASTIARY"},    {27, "ACH_IMMORTAL"},
                {34, "ACH_GIANT_WORM_KILER"},     {43, "ACH_SHOPING"},
                {45, "ACH_SLIDERS"},              {47, "ACH_LIBERATOR"},
                {52, "ACH_GREAT_EXPLORER"},       {54, "ACH_MERCENATIES_EXPLOITER"},
                {55, "ACH_BURST_OF_GREED"}};
    for (const auto& row : rows) EXPECT_STREQ(OnlineAchievements::IDENTIFIERS[row.index], row.identifier);
    std::set<std::string> distinct;
    for (const char* identifier : OnlineAchievements::IDENTIFIERS) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(std::string(identifier).rfind("ACH_", 0), 0u) << identifier;
        distinct.insert(identifier);
    }
    // A repeated identifier would leave the set short of 56.
    EXPECT_EQ(distinct.size(), 56u);

    SignIn();
    ASSERT_NE(OnlineAchievements::current, nullptr);
    const OnlineAchievements& made = *OnlineAchievements::current;
    EXPECT_EQ(made.count, 56);
    for (int i = 0; i < 56; ++i) {
        EXPECT_EQ(made.table[i].index, i);
        EXPECT_STREQ(made.table[i].identifier, OnlineAchievements::IDENTIFIERS[i]);
    }
}

// The sign-in makes the achievements and clears the arrays; the statistics
// come a frame later with the service's own unlocks. A new sign-in replaces
// the object: one listener stays registered.
TEST_F(AchievementsTest, EachSignInReplacesTheAchievementsWhichTakeTheServiceUnlocksWhenTheyArrive) {
    testsupport::LogLines log;
    // Planted before the sign-in so that the zeros checked afterwards prove the sign-in cleared
    // them.
    OnlineAchievements::unlocked[3] = OnlineAchievements::stored[3] = 1;
    OnlineAchievements::progress[27] = 4;
    SignIn();
    ASSERT_NE(OnlineAchievements::current, nullptr);
    EXPECT_EQ(OnlineAchievements::unlocked[3], 0);
    EXPECT_EQ(OnlineAchievements::stored[3], 0);
    EXPECT_EQ(OnlineAchievements::progress[27], 0);
    EXPECT_FALSE(OnlineAchievements::current->received);

    // Placed in the hub between the sign-in frame and the next one, so it arrives with the
    // statistics. ACH_CASTLE is index 11, and its neighbour 12 must stay untouched.
    hub.stored[service->GetUserId()].achievements["ACH_CASTLE"] = true;
    service->ProcessFrame();
    EXPECT_TRUE(OnlineAchievements::current->received);
    EXPECT_TRUE(log.Has(L"Received stats and achievements from the online service", engLog::LEVEL_PLAIN));
    EXPECT_TRUE(OnlineAchievements::current->table[11].serviceUnlocked);
    EXPECT_FALSE(OnlineAchievements::current->table[12].serviceUnlocked);

    // Calls the listener directly to play a second sign-in. The new object has to wait for its own
    // statistics, so received is false again.
    ListenerManager::Instance()->operationalStateListener.OnConnectionStateChanged(
        online::ConnectionStateListener::kSignedIn);
    EXPECT_NE(OnlineAchievements::current, nullptr);
    EXPECT_EQ(service->Listeners().Count(online::ListenerKind::StatsRetrieved), 1u)
        << "the object before went with its listener";
    EXPECT_FALSE(OnlineAchievements::current->received);
    // A state without the signed-in bit makes nothing.
    const OnlineAchievements* second = OnlineAchievements::current;
    // A fresh mark that must survive: a state of 0 may neither replace the object nor clear the
    // arrays.
    OnlineAchievements::unlocked[5] = 1;
    ListenerManager::Instance()->operationalStateListener.OnConnectionStateChanged(0);
    EXPECT_EQ(OnlineAchievements::current, second);
    EXPECT_EQ(OnlineAchievements::unlocked[5], 1);
}

// The expected sends are running totals. The first unlock sends, the second finds it stored and
// does not, the forced one brings the total to 2, and the last adds nothing.
TEST_F(AchievementsTest, AnUnlockSendsOnceAndOnlyForceAsksAgain) {
    SignInAndReceive();
    const int before = hub.storeCalls;
    const struct {
        bool force;
        int sends;
    } steps[] = {{false, 1}, {false, 1}, {true, 2}, {false, 2}};
    for (const auto& step : steps) {
        OnlineAchievements::Unlock(43, "ACH_SHOPING", step.force);
        EXPECT_EQ(hub.storeCalls - before, step.sends) << step.force;
    }
    EXPECT_EQ(OnlineAchievements::unlocked[43], 1);
    EXPECT_EQ(OnlineAchievements::stored[43], 1);
    EXPECT_TRUE(OnlineAchievements::current->table[43].serviceUnlocked);
    EXPECT_TRUE(OnService("ACH_SHOPING"));

    // One the service already had is not sent again.
    hub.stored[service->GetUserId()].achievements["ACH_CASTLE"] = true;
    // The new unlock in the hub is unknown to the object until statistics are requested again and
    // a frame delivers them.
    OnlineAchievements::current->RequestStats();
    service->ProcessFrame();
    const int known = hub.storeCalls;
    OnlineAchievements::Unlock(11, "ACH_CASTLE", false);
    EXPECT_EQ(hub.storeCalls, known);
    // An achievement the service already reports is skipped before the local arrays are touched,
    // so even the unlocked mark stays 0.
    EXPECT_EQ(OnlineAchievements::unlocked[11], 0);
}

// Earned before the statistics arrived: kept unlocked, not stored; the next
// load of a save sends it once the service is ready.
TEST_F(AchievementsTest, AnUnlockBeforeTheStatisticsArriveIsSentAfterTheNextLoad) {
    // Stops one frame short of the statistics, so the unlock is recorded locally but not sent.
    SignIn();
    OnlineAchievements::Unlock(9, "ACH_OPEN_ALL_BEASTIARY", false);
    EXPECT_EQ(OnlineAchievements::unlocked[9], 1);
    EXPECT_EQ(OnlineAchievements::stored[9], 0);
    EXPECT_EQ(hub.storeCalls, 0);
    const std::string saved = Saved();

    service->ProcessFrame();
    ASSERT_TRUE(OnlineAchievements::current->received);
    // Wipes the arrays so that the unlocked mark found later can only have come from the save. The
    // load sees unlocked 1 with stored 0 and sends it.
    OnlineAchievements::ClearState();
    ASSERT_TRUE(Load(saved, SAVE_FORMAT_VERSION));
    EXPECT_EQ(OnlineAchievements::unlocked[9], 1);
    EXPECT_EQ(OnlineAchievements::stored[9], 1);
    EXPECT_EQ(hub.storeCalls, 1);
    EXPECT_TRUE(OnService("ACH_OPEN_ALL_BEASTIARY"));
    // Stored now: the next load sends nothing.
    ASSERT_TRUE(Load(Saved(), SAVE_FORMAT_VERSION));
    EXPECT_EQ(hub.storeCalls, 1);
}

TEST_F(AchievementsTest, TheSectionIsTheCountThenUnlockedProgressAndStoredPerAchievement) {
    OnlineAchievements::unlocked[1] = 1;
    // Four different bytes, so a wrong byte order or width would change the value; the -7 in the
    // last entry covers the sign and the end of the table.
    OnlineAchievements::progress[1] = 0x01020304;
    OnlineAchievements::stored[1] = 1;
    OnlineAchievements::progress[55] = -7;
    const std::string bytes = Saved();
    SaveBytes expected;
    expected.I32(56);
    for (int i = 0; i < 56; ++i)
        expected.U8(OnlineAchievements::unlocked[i]).I32(OnlineAchievements::progress[i]).U8(OnlineAchievements::stored[i]);
    EXPECT_EQ(bytes, expected.data);
    // One entry is 1 byte unlocked, 4 bytes progress and 1 byte stored, so the section takes 4 +
    // 56 * 6 = 340 bytes.
    EXPECT_EQ(bytes.size(), 4u + 56u * 6u);

    OnlineAchievements::ClearState();
    ASSERT_TRUE(Load(bytes, SAVE_FORMAT_VERSION));
    EXPECT_EQ(OnlineAchievements::progress[1], 0x01020304);
    EXPECT_EQ(OnlineAchievements::progress[55], -7);
    EXPECT_EQ(OnlineAchievements::stored[1], 1);
}

// Before 183 the section is absent; from 183 the stored byte is missing
// until 259 and copies unlocked, so nothing is resent.
TEST_F(AchievementsTest, TheSectionReadsUnderEachVersion) {
    SignInAndReceive();
    const struct {
        int32_t version;
        bool withStored;
        uint8_t stored;
        uint8_t expectedStored;
        int32_t progress27;
        int sends;
    } cases[] = {
        {150, false, 0, 0, 1, 0},  {182, false, 0, 0, 1, 0}, {183, false, 0, 1, 27 + 27, 0},
        {200, false, 0, 1, 54, 0}, {258, false, 0, 1, 54, 0}, {259, true, 1, 1, 54, 0},
        {273, true, 0, 0, 54, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        OnlineAchievements::ClearState();
        OnlineAchievements::current->RequestStats();
        // Forgets what an earlier case unlocked. It has to happen before the frame that delivers
        // the statistics, or the object would see those achievements as already held and not send
        // them.
        hub.stored[service->GetUserId()].achievements.clear();
        service->ProcessFrame();
        // Old values that the load must replace, with 0 when the section is absent and with the
        // entry's own values otherwise.
        OnlineAchievements::unlocked[8] = 1;
        OnlineAchievements::progress[8] = 99;
        const int before = hub.storeCalls;
        const SaveBytes section = AchievementsSection(56, c.withStored, 1, 27, c.stored);
        // The extra bytes show that reading stops at the section's end: after 4 + 56 * 5 = 284
        // bytes without the stored byte, and after 340 with it. Before 183 nothing is consumed.
        world.engine.PutFile(path, section.data + "tail");
        SaveVersion = c.version;
        // Opened here and not through Load, because the read position is needed after the call.
        engFile in(path.c_str(), engFile::MODE_MEMORY);
        ASSERT_TRUE(OnlineAchievements::LoadState(in));
        EXPECT_EQ(in.Tell(), c.version < 183 ? 0 : static_cast<int64_t>(section.size())) << "what it read";
        const bool absent = c.version < 183;
        EXPECT_EQ(OnlineAchievements::unlocked[8], absent ? 0 : 1);
        EXPECT_EQ(OnlineAchievements::progress[8], absent ? 0 : 27 + 8);
        // Stored ends at 1 either because the file or the copy of unlocked says so, or because the
        // load has just sent the achievement.
        EXPECT_EQ(OnlineAchievements::stored[8], absent ? 0 : (c.expectedStored || c.sends ? 1 : 0));
        EXPECT_EQ(OnlineAchievements::progress[27], c.progress27);
        EXPECT_EQ(hub.storeCalls - before, c.sends);
        EXPECT_EQ(OnlineAchievements::stored[0], c.sends ? 1 : c.expectedStored);
    }
}

// The count is checked against the table's 56 entries and against the bytes that remain. A count
// of 56 needs 340 bytes, so a section cut to 200 is refused. The four cases log the same single
// line.
TEST_F(AchievementsTest, ASectionThatDoesNotReadWholeIsRefused) {
    savetest::LogErrors errors;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"more entries than achievements", AchievementsSection(57, true).data},
        {"a count beyond the bytes", AchievementsSection(56, true).data.substr(0, 200)},
        {"a negative count", SaveBytes().I32(-1).data},
        {"no count", std::string("\x01\x00", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.lines.clear();
        EXPECT_FALSE(Load(c.bytes, SAVE_FORMAT_VERSION));
        const std::vector<std::string> expected = {"OnlineAchievements::LoadState() count out of range"};
        EXPECT_EQ(errors.lines, expected);
    }
    // Fewer entries than the table read what they hold and leave the rest 0.
    OnlineAchievements::progress[40] = 5;
    // Three entries hold progress 10, 11 and 12. Slot 40, set to 5 just before, must be cleared
    // although the file has no entry for it.
    ASSERT_TRUE(Load(AchievementsSection(3, true, 1, 10, 1).data, SAVE_FORMAT_VERSION));
    EXPECT_EQ(OnlineAchievements::progress[2], 12);
    EXPECT_EQ(OnlineAchievements::unlocked[2], 1);
    EXPECT_EQ(OnlineAchievements::progress[40], 0);
    EXPECT_EQ(OnlineAchievements::unlocked[3], 0);
}

// The amount is added first and the sum is compared. For the liberator statistic 18 + 1 = 19
// grants nothing, while 19 + 1 = 20 grants achievement 47. For the greed one 500 + 499 = 999 falls
// short and 0 + 1000 reaches the threshold. Kind 3 grants nothing even at 100000.
TEST_F(AchievementsTest, StatisticsGrantTheirAchievementAtTheThreshold) {
    SignInAndReceive();
    const struct {
        int kind;
        const char* stat;
        int32_t before;
        int amount;
        int granted;  // -1: none
    } cases[] = {
        // Each achievement is granted once: the service keeps what it was given.
        {0, "stat_ach_liberator", 18, 1, -1},       {0, "stat_ach_liberator", 19, 1, 47},
        {1, "stat_ach_multidwarf", 8, 1, -1},       {1, "stat_ach_multidwarf", 9, 1, 48},
        {2, "stat_ach_great_conqueror", 12, 1, 49}, {4, "stat_ach_great_explorer", 48, 1, -1},
        {4, "stat_ach_great_explorer", 49, 1, 52},  {5, "stat_ach_burst_of_greed", 500, 499, -1},
        {5, "stat_ach_burst_of_greed", 0, 1000, 55}, {3, "stat_ach_other", 99999, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stat) + " from " + std::to_string(c.before));
        OnlineAchievements::ClearState();
        OnlineAchievements::current->RequestStats();
        // Resets achievements and statistics in the hub before the frame delivers them, since an
        // achievement left from an earlier case would not be granted again.
        hub.stored[service->GetUserId()] = {};
        service->ProcessFrame();
        // Set after the frame, so the arriving statistics cannot overwrite the starting value, and
        // before the store count is taken.
        service->SetStatInt(c.stat, c.before);
        const int before = hub.storeCalls;
        OnlineAchievements::IncrementStat(c.kind, c.stat, c.amount);
        EXPECT_EQ(service->GetStatInt(c.stat), c.before + c.amount);
        EXPECT_EQ(hub.stored[service->GetUserId()].stats[c.stat], c.before + c.amount) << "stored";
        for (int i = 0; i < 56; ++i) EXPECT_EQ(OnlineAchievements::unlocked[i], i == c.granted ? 1 : 0) << i;
        // One store call saves the statistic and a second one sends the achievement when the
        // threshold is reached.
        EXPECT_EQ(hub.storeCalls - before, c.granted >= 0 ? 2 : 1);
        if (c.granted >= 0) {
            EXPECT_TRUE(OnService(OnlineAchievements::IDENTIFIERS[c.granted]));
        }
    }
}

// Without the service unlocks are kept here only; statistics do nothing.
TEST_F(AchievementsTest, WithoutTheServiceNothingIsSentAndStatisticsDoNothing) {
    const struct {
        const char* name;
        bool available;
        bool made;
    } cases[] = {{"no service at all", true, false}, {"the service unavailable", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineServiceAvailable = c.available;
        if (c.made) {
            SignInAndReceive();
            EXPECT_EQ(OnlineAchievements::current, nullptr) << "no object while the service is unavailable";
        }
        const int before = hub.storeCalls;
        OnlineAchievements::Unlock(45, "ACH_SLIDERS", false);
        // Force does not get past a missing service: the mark stays local and stored remains 0.
        OnlineAchievements::Unlock(45, "ACH_SLIDERS", true);
        // 100 is well over the 50 that grants achievement 52, so the zero checked below shows the
        // statistic was ignored and not merely too low.
        OnlineAchievements::IncrementStat(4, "stat_ach_great_explorer", 100);
        EXPECT_EQ(OnlineAchievements::unlocked[45], 1);
        EXPECT_EQ(OnlineAchievements::stored[45], 0);
        EXPECT_EQ(OnlineAchievements::unlocked[52], 0);
        EXPECT_EQ(hub.storeCalls, before);
        // The service pointer is still null in the first case, so it is read only in the second.
        if (c.made) {
            EXPECT_EQ(service->GetStatInt("stat_ach_great_explorer"), 0);
        }
        EXPECT_FALSE(OnlineAchievements::SetAchievement(c.made ? nullptr : "ACH_SLIDERS"));
        OnlineAchievements::ClearState();
    }
}

// The object is made by hand while the sign-in is still pending. It exists, but neither a
// statistics request nor a direct set gets through until a frame completes the sign-in.
TEST_F(AchievementsTest, SignedOutTheStatisticsAreNotAskedAndNothingIsSet) {
    StartService();
    OnlineServiceAvailable = true;
    OnlineAchievements::Create();  // before the sign-in answered
    ASSERT_NE(OnlineAchievements::current, nullptr);
    EXPECT_FALSE(OnlineAchievements::current->RequestStats());
    EXPECT_FALSE(OnlineAchievements::SetAchievement("ACH_SLIDERS"));
    EXPECT_EQ(hub.storeCalls, 0);
    service->ProcessFrame();  // signed in now: a fresh object asks
    EXPECT_TRUE(OnlineAchievements::current->RequestStats());
    // No frame has passed since the request, so SetAchievement needs the sign-in but not the
    // arrived statistics, unlike Unlock, which holds back until they are there.
    EXPECT_TRUE(OnlineAchievements::SetAchievement("ACH_SLIDERS"));
    EXPECT_EQ(hub.storeCalls, 1);
}

}  // namespace
