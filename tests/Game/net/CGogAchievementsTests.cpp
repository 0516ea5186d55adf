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
#include "net/CGogAchievements.h"
#include "net/ListenerManager.h"
#include "online/Credentials.h"
#include "online/TestHub.h"
#include "session/GameSaveHeader.h"

namespace {

using SaveBytes = savetest::Bytes;

// The state under test is static or global (the arrays, current, GalaxyAvailable, SaveVersion), so
// it outlives each test. The constructor and destructor both reset the arrays, and the destructor
// restores the two globals that tests change.
class AchievementsTest : public ::testing::Test {
protected:
    AchievementsTest() {
        // The backend has to be chosen before StartService creates the service, which is then
        // built over this hub.
        online::SelectBackend(hub.Factory());
        CGogAchievements::ClearState();
    }
    ~AchievementsTest() override {
        // The achievements go first, while the service that holds their statistics listener still
        // exists. The backend is deselected before the hub, a member, is destroyed after this
        // body.
        CGogAchievements::Destroy();
        ListenerManager::ClearInstance();
        online::DestroyService();
        online::SelectBackend(nullptr);
        GalaxyAvailable = true;
        CGogAchievements::ClearState();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // The service starts and asks for the sign-in; the application's
    // listeners hear the answer in the next frame.
    online::Service* StartService() {
        service = online::CreateService();
        service->Start(online::Credentials{});
        // Called for its effect, not its result: the listeners must be in place before the frame
        // that delivers the sign-in answer.
        ListenerManager::Instance();
        service->RequestSignIn();
        return service;
    }
    // Signed in (the achievements made), the statistics not yet arrived.
    void SignIn() {
        // One frame brings the sign-in answer, which makes the achievements and leads to the
        // statistics request. That answer needs a further frame, so received is still false here.
        StartService();
        service->ProcessFrame();
    }
    // Signed in and the statistics received.
    void SignInAndReceive() {
        SignIn();
        service->ProcessFrame();
    }
    // Reads what the hub holds for the signed-in user, not the static arrays, so a true result
    // means the unlock really reached the service.
    bool OnService(const char* identifier) {
        return hub.stored[service->GetUserId()].achievements[identifier];
    }

    std::string Saved() {
        {
            // The inner block ends the writer's life before the content is read back below.
            engFile out(path.c_str(), engFile::MODE_WRITE);
            CGogAchievements::SaveState(out);
        }
        return *world.engine.FileContent(path);
    }
    // LoadState takes no version argument and reads the global SaveVersion, so that is set before
    // the call. It keeps this value afterwards, until the next Load or the destructor.
    bool Load(const std::string& bytes, int32_t version) {
        world.engine.PutFile(path, bytes);
        SaveVersion = version;
        engFile in(path.c_str(), engFile::MODE_MEMORY);
        return CGogAchievements::LoadState(in);
    }

    coretest::FakeEngineWorld world;
    const std::wstring path = L"/user/achievements.sav";
    online::TestHub hub;
    // Not owned by the fixture: null until StartService, and ended by DestroyService in the
    // destructor.
    online::Service* service = nullptr;
};

// A section of the given count of entries, each (unlocked, progress[,
// stored]) with the stored byte only when asked.
SaveBytes AchievementsSection(int32_t count, bool withStored, uint8_t unlocked = 0, int32_t progress = 0, uint8_t stored = 0) {
    // Progress grows by one per entry, so a misaligned or shifted read shows up as a wrong number:
    // with progress 27, entry 8 holds 35. For 56 entries the section is 4 + 56 * 5 = 284 bytes, or
    // 340 with the stored byte.
    SaveBytes b;
    b.I32(count);
    for (int32_t i = 0; i < count; ++i) {
        b.U8(unlocked).I32(progress + i);
        if (withStored) b.U8(stored);
    }
    return b;
}

// The order matters because a save names no achievement: its entries are matched by position
// alone. Moving an identifier would give old saves' progress to another achievement.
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
    for (const auto& row : rows) EXPECT_STREQ(CGogAchievements::IDENTIFIERS[row.index], row.identifier);
    // A set drops duplicates, so a repeated identifier would leave fewer than 56.
    std::set<std::string> distinct;
    for (const char* identifier : CGogAchievements::IDENTIFIERS) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(std::string(identifier).rfind("ACH_", 0), 0u) << identifier;
        distinct.insert(identifier);
    }
    EXPECT_EQ(distinct.size(), 56u);

    SignIn();
    ASSERT_NE(CGogAchievements::current, nullptr);
    const CGogAchievements& made = *CGogAchievements::current;
    EXPECT_EQ(made.count, 56);
    for (int i = 0; i < 56; ++i) {
        EXPECT_EQ(made.table[i].index, i);
        EXPECT_STREQ(made.table[i].identifier, CGogAchievements::IDENTIFIERS[i]);
    }
}

// The sign-in makes the achievements and clears the arrays; the statistics
// come a frame later with the service's own unlocks. A new sign-in replaces
// the object: one listener stays registered.
TEST_F(AchievementsTest, EachSignInReplacesTheAchievementsWhichTakeTheServiceUnlocksWhenTheyArrive) {
    testsupport::LogLines log;
    // Values left over from before the sign-in; the zeros expected below show that it cleared
    // them.
    CGogAchievements::unlocked[3] = CGogAchievements::stored[3] = 1;
    CGogAchievements::progress[27] = 4;
    SignIn();
    ASSERT_NE(CGogAchievements::current, nullptr);
    EXPECT_EQ(CGogAchievements::unlocked[3], 0);
    EXPECT_EQ(CGogAchievements::stored[3], 0);
    EXPECT_EQ(CGogAchievements::progress[27], 0);
    EXPECT_FALSE(CGogAchievements::current->received);

    // Placed between the sign-in frame and the statistics frame: the hub answers with what it
    // holds when the frame runs, so index 11 arrives unlocked and its neighbour 12 does not.
    hub.stored[service->GetUserId()].achievements["ACH_CASTLE"] = true;
    service->ProcessFrame();
    EXPECT_TRUE(CGogAchievements::current->received);
    EXPECT_TRUE(log.Has(L"Received stats and achievements from the online service", engLog::LEVEL_PLAIN));
    EXPECT_TRUE(CGogAchievements::current->table[11].serviceUnlocked);
    EXPECT_FALSE(CGogAchievements::current->table[12].serviceUnlocked);

    // The listener is called directly, so the replacement happens at once and no frame delivers
    // new statistics. That is why received is false again for the new object.
    ListenerManager::Instance()->operationalStateListener.OnConnectionStateChanged(
        online::ConnectionStateListener::kSignedIn);
    EXPECT_NE(CGogAchievements::current, nullptr);
    EXPECT_EQ(service->Listeners().Count(online::ListenerKind::StatsRetrieved), 1u)
        << "the object before went with its listener";
    EXPECT_FALSE(CGogAchievements::current->received);
    // A state without the signed-in bit makes nothing.
    const CGogAchievements* second = CGogAchievements::current;
    // A second proof beside the pointer: a new object could get the old address, but a sign-in
    // would also have cleared this mark.
    CGogAchievements::unlocked[5] = 1;
    ListenerManager::Instance()->operationalStateListener.OnConnectionStateChanged(0);
    EXPECT_EQ(CGogAchievements::current, second);
    EXPECT_EQ(CGogAchievements::unlocked[5], 1);
}

TEST_F(AchievementsTest, AnUnlockSendsOnceAndOnlyForceAsksAgain) {
    SignInAndReceive();
    const int before = hub.storeCalls;
    // The sends are running totals: the first unlock makes 1, the repeat stays at 1 as the service
    // already has it, force makes 2, and a plain repeat stays at 2.
    const struct {
        bool force;
        int sends;
    } steps[] = {{false, 1}, {false, 1}, {true, 2}, {false, 2}};
    for (const auto& step : steps) {
        CGogAchievements::Unlock(43, "ACH_SHOPING", step.force);
        EXPECT_EQ(hub.storeCalls - before, step.sends) << step.force;
    }
    EXPECT_EQ(CGogAchievements::unlocked[43], 1);
    EXPECT_EQ(CGogAchievements::stored[43], 1);
    EXPECT_TRUE(CGogAchievements::current->table[43].serviceUnlocked);
    EXPECT_TRUE(OnService("ACH_SHOPING"));

    // One the service already had is not sent again.
    hub.stored[service->GetUserId()].achievements["ACH_CASTLE"] = true;
    // The hub was changed behind the object's back; it learns of the unlock only by asking again
    // and letting a frame bring the answer.
    CGogAchievements::current->RequestStats();
    service->ProcessFrame();
    const int known = hub.storeCalls;
    CGogAchievements::Unlock(11, "ACH_CASTLE", false);
    EXPECT_EQ(hub.storeCalls, known);
    // An unlock the service already knows returns early, so the local array is not marked either.
    EXPECT_EQ(CGogAchievements::unlocked[11], 0);
}

// Earned before the statistics arrived: kept unlocked, not stored; the next
// load of a save sends it once the service is ready.
TEST_F(AchievementsTest, AnUnlockBeforeTheStatisticsArriveIsSentAfterTheNextLoad) {
    // Only the sign-in frame has run, so Unlock finds received false and marks the array without a
    // store call.
    SignIn();
    CGogAchievements::Unlock(9, "ACH_OPEN_ALL_BEASTIARY", false);
    EXPECT_EQ(CGogAchievements::unlocked[9], 1);
    EXPECT_EQ(CGogAchievements::stored[9], 0);
    EXPECT_EQ(hub.storeCalls, 0);
    // The save now carries entry 9 as unlocked 1 and stored 0, the pair that makes a later load
    // send it.
    const std::string saved = Saved();

    service->ProcessFrame();
    ASSERT_TRUE(CGogAchievements::current->received);
    // Emptied so that the values checked below can only come from the file.
    CGogAchievements::ClearState();
    ASSERT_TRUE(Load(saved, SAVE_FORMAT_VERSION));
    EXPECT_EQ(CGogAchievements::unlocked[9], 1);
    EXPECT_EQ(CGogAchievements::stored[9], 1);
    EXPECT_EQ(hub.storeCalls, 1);
    EXPECT_TRUE(OnService("ACH_OPEN_ALL_BEASTIARY"));
    // Stored now: the next load sends nothing.
    ASSERT_TRUE(Load(Saved(), SAVE_FORMAT_VERSION));
    // The second save was written after the send, with stored 1, so loading it leaves the total at
    // 1.
    EXPECT_EQ(hub.storeCalls, 1);
}

TEST_F(AchievementsTest, TheSectionIsTheCountThenUnlockedProgressAndStoredPerAchievement) {
    // No service is started: the arrays are static, so saving and loading work without an
    // achievements object.
    CGogAchievements::unlocked[1] = 1;
    // Four different bytes expose a wrong byte order, and the negative value at index 55 checks
    // the sign and the last entry.
    CGogAchievements::progress[1] = 0x01020304;
    CGogAchievements::stored[1] = 1;
    CGogAchievements::progress[55] = -7;
    const std::string bytes = Saved();
    SaveBytes expected;
    expected.I32(56);
    for (int i = 0; i < 56; ++i)
        expected.U8(CGogAchievements::unlocked[i]).I32(CGogAchievements::progress[i]).U8(CGogAchievements::stored[i]);
    EXPECT_EQ(bytes, expected.data);
    // A four-byte count, then 1 + 4 + 1 bytes for each of 56 entries: 340 in all.
    EXPECT_EQ(bytes.size(), 4u + 56u * 6u);

    CGogAchievements::ClearState();
    ASSERT_TRUE(Load(bytes, SAVE_FORMAT_VERSION));
    EXPECT_EQ(CGogAchievements::progress[1], 0x01020304);
    EXPECT_EQ(CGogAchievements::progress[55], -7);
    EXPECT_EQ(CGogAchievements::stored[1], 1);
}

// Before 183 the section is absent; from 183 the stored byte is missing
// until 259 and copies unlocked, so nothing is resent.
TEST_F(AchievementsTest, TheSectionReadsUnderEachVersion) {
    SignInAndReceive();
    // The versions sit on both sides of the two limits, 182 and 183, 258 and 259. Without a
    // section, progress at index 27 ends as 1, while index 8 ends as 0; with one it is 27 + 27 =
    // 54. In the last row all 56 entries are unlocked but not stored, so each costs one send.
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
        CGogAchievements::ClearState();
        CGogAchievements::current->RequestStats();
        // Emptied before the frame that answers the request, so the object believes the service
        // has no unlocks. Otherwise known achievements would not be sent and the count of 56 could
        // not be reached.
        hub.stored[service->GetUserId()].achievements.clear();
        service->ProcessFrame();
        // Stale values that a load must replace: by 0 when the section is absent, by 1 and 35 when
        // it is present.
        CGogAchievements::unlocked[8] = 1;
        CGogAchievements::progress[8] = 99;
        const int before = hub.storeCalls;
        const SaveBytes section = AchievementsSection(56, c.withStored, 1, 27, c.stored);
        // The tail stands for the data that follows in a save. The position checked below shows
        // that the load stops at the section's end, or consumes nothing before 183.
        world.engine.PutFile(path, section.data + "tail");
        SaveVersion = c.version;
        // Opened here instead of through Load, because the position of the file is needed after
        // reading.
        engFile in(path.c_str(), engFile::MODE_MEMORY);
        ASSERT_TRUE(CGogAchievements::LoadState(in));
        EXPECT_EQ(in.Tell(), c.version < 183 ? 0 : static_cast<int64_t>(section.size())) << "what it read";
        const bool absent = c.version < 183;
        EXPECT_EQ(CGogAchievements::unlocked[8], absent ? 0 : 1);
        EXPECT_EQ(CGogAchievements::progress[8], absent ? 0 : 27 + 8);
        EXPECT_EQ(CGogAchievements::stored[8], absent ? 0 : (c.expectedStored || c.sends ? 1 : 0));
        EXPECT_EQ(CGogAchievements::progress[27], c.progress27);
        EXPECT_EQ(hub.storeCalls - before, c.sends);
        // After a send, stored becomes 1 even though the file held 0.
        EXPECT_EQ(CGogAchievements::stored[0], c.sends ? 1 : c.expectedStored);
    }
}

TEST_F(AchievementsTest, ASectionThatDoesNotReadWholeIsRefused) {
    savetest::LogErrors errors;
    // The count is checked against both the table and the bytes left: 57 exceeds the 56
    // achievements, and 56 entries need 340 bytes where only 200 remain. The last case holds two
    // of the count's four bytes; its length is given because a zero byte would end the string
    // early.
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
        // The whole list is compared, so exactly one line is logged per refusal.
        const std::vector<std::string> expected = {"CGogAchievements::LoadState() count out of range"};
        EXPECT_EQ(errors.lines, expected);
    }
    // Fewer entries than the table read what they hold and leave the rest 0.
    CGogAchievements::progress[40] = 5;
    // The three entries hold progress 10, 11 and 12. Index 40 lies beyond them, and its old 5 must
    // still be cleared.
    ASSERT_TRUE(Load(AchievementsSection(3, true, 1, 10, 1).data, SAVE_FORMAT_VERSION));
    EXPECT_EQ(CGogAchievements::progress[2], 12);
    EXPECT_EQ(CGogAchievements::unlocked[2], 1);
    EXPECT_EQ(CGogAchievements::progress[40], 0);
    EXPECT_EQ(CGogAchievements::unlocked[3], 0);
}

TEST_F(AchievementsTest, StatisticsGrantTheirAchievementAtTheThreshold) {
    SignInAndReceive();
    // The total after adding decides, not the amount: 500 + 499 = 999 grants nothing, while 0 +
    // 1000 grants 55. Likewise 20, 10, 13 and 50 are reached for 47, 48, 49 and 52. Kind 3 grants
    // nothing even at 100000.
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
        CGogAchievements::ClearState();
        CGogAchievements::current->RequestStats();
        // Wipes statistics and achievements alike before the answer arrives, so an achievement
        // granted by an earlier row can be granted again.
        hub.stored[service->GetUserId()] = {};
        service->ProcessFrame();
        service->SetStatInt(c.stat, c.before);
        // Taken after the starting value is set, so only the calls made by IncrementStat are
        // counted.
        const int before = hub.storeCalls;
        CGogAchievements::IncrementStat(c.kind, c.stat, c.amount);
        EXPECT_EQ(service->GetStatInt(c.stat), c.before + c.amount);
        EXPECT_EQ(hub.stored[service->GetUserId()].stats[c.stat], c.before + c.amount) << "stored";
        for (int i = 0; i < 56; ++i) EXPECT_EQ(CGogAchievements::unlocked[i], i == c.granted ? 1 : 0) << i;
        // One store call for the statistic itself and, when the threshold is reached, a second for
        // the unlock.
        EXPECT_EQ(hub.storeCalls - before, c.granted >= 0 ? 2 : 1);
        if (c.granted >= 0) {
            EXPECT_TRUE(OnService(CGogAchievements::IDENTIFIERS[c.granted]));
        }
    }
}

// Without the service unlocks are kept here only; statistics do nothing.
TEST_F(AchievementsTest, WithoutTheServiceNothingIsSentAndStatisticsDoNothing) {
    // The order of the rows matters: the first needs that no service has been created yet, and the
    // second starts one that then stays.
    const struct {
        const char* name;
        bool available;
        bool made;
    } cases[] = {{"no service at all", true, false}, {"the service unavailable", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before signing in, because the sign-in makes no achievements object while the flag
        // is false.
        GalaxyAvailable = c.available;
        if (c.made) {
            SignInAndReceive();
            EXPECT_EQ(CGogAchievements::current, nullptr) << "no object while the service is unavailable";
        }
        const int before = hub.storeCalls;
        CGogAchievements::Unlock(45, "ACH_SLIDERS", false);
        CGogAchievements::Unlock(45, "ACH_SLIDERS", true);
        // 100 is past the 50 that grants index 52, so the 0 expected there shows that the
        // statistic was ignored.
        CGogAchievements::IncrementStat(4, "stat_ach_great_explorer", 100);
        EXPECT_EQ(CGogAchievements::unlocked[45], 1);
        EXPECT_EQ(CGogAchievements::stored[45], 0);
        EXPECT_EQ(CGogAchievements::unlocked[52], 0);
        EXPECT_EQ(hub.storeCalls, before);
        if (c.made) {
            EXPECT_EQ(service->GetStatInt("stat_ach_great_explorer"), 0);
        }
        // The second row also passes a null identifier, which must give false as well.
        EXPECT_FALSE(CGogAchievements::SetAchievement(c.made ? nullptr : "ACH_SLIDERS"));
        CGogAchievements::ClearState();
    }
}

TEST_F(AchievementsTest, SignedOutTheStatisticsAreNotAskedAndNothingIsSet) {
    StartService();
    GalaxyAvailable = true;
    // Made by hand, since no frame has run to deliver the sign-in. The object exists, yet its
    // requests are refused because the user is not signed in.
    CGogAchievements::Create();  // before the sign-in answered
    ASSERT_NE(CGogAchievements::current, nullptr);
    EXPECT_FALSE(CGogAchievements::current->RequestStats());
    EXPECT_FALSE(CGogAchievements::SetAchievement("ACH_SLIDERS"));
    EXPECT_EQ(hub.storeCalls, 0);
    service->ProcessFrame();  // signed in now: a fresh object asks
    // current is read anew: the sign-in replaced the object made above, so a pointer kept from
    // before would dangle.
    EXPECT_TRUE(CGogAchievements::current->RequestStats());
    // This succeeds although the statistics have not arrived. Waiting for them is a rule of
    // Unlock, not of SetAchievement, which needs only the sign-in here.
    EXPECT_TRUE(CGogAchievements::SetAchievement("ACH_SLIDERS"));
    EXPECT_EQ(hub.storeCalls, 1);
}

}  // namespace
