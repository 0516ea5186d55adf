// The application's start, per-frame processing and stop of the online
// service, over the offline back end and the in-process test hub: what is
// logged, whether the service counts as available, which objects live, and
// that the credentials never reach the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppFixtures.h"
#include "TestSupport.h"
#include "app/OnlineService.h"
#include "app/TolvaneApp.h"
#include "net/OnlineAchievements.h"
#include "net/ListenerManager.h"
#include "online/Credentials.h"
#include "online/LanBackend.h"
#include "online/OnlineService.h"
#include "online/TestHub.h"

using apptest::LogCapture;
using apptest::RecordingEngineBinding;

namespace {

// Drives the start, the frame processing and the stop of the online service against process-wide
// state: the current service, the listener manager, the achievements, the log and the environment.
// That state outlives a single test, so OnlineState resets it on the way in and out, and the
// fixture adds an application and a log capture. A typical test selects a back end, arranges the
// hub's errors, starts, and then runs frames; a sign-in completes in a processing call, not in the
// start. The hub's counters live outside the service, so they can still be read once it is
// destroyed.
constexpr const char* kClientId = "31415926535897932";
constexpr const char* kClientSecret =
    "9f1c2e3d4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Fresh online state for each test, the credentials in the environment.
class OnlineState {
public:
    // Resets before setting anything, so that what an earlier test left behind is gone. The
    // backend variable is removed because a value inherited from the shell would choose another
    // back end than the test expects.
    OnlineState() {
        Reset();
        setenv(online::kClientIdVariable, kClientId, 1);
        setenv(online::kClientSecretVariable, kClientSecret, 1);
        unsetenv(online::kBackendVariable);
    }
    ~OnlineState() {
        Reset();
        unsetenv(online::kClientIdVariable);
        unsetenv(online::kClientSecretVariable);
    }
    OnlineState(const OnlineState&) = delete;
    OnlineState& operator=(const OnlineState&) = delete;

private:
    // Runs at both ends of a state's life. The availability flag goes back to true because a
    // failed start or a refused sign-in leaves it false, and the next test would inherit that.
    static void Reset() {
        OnlineAchievements::Destroy();
        ListenerManager::ClearInstance();
        online::DestroyService();
        online::SelectBackend(nullptr);
        OnlineServiceAvailable = true;
    }
};

class OnlineStart : public ::testing::Test {
protected:
    // The body runs after the members are built, so the state is already reset and the engine
    // binding in place when the application is made. The capture comes last and holds the lines
    // logged from then on, which lets tests count lines exactly.
    OnlineStart() {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.005");
        capture = std::make_unique<LogCapture>();
    }
    // This body runs before the members go: capture, application and log are released while the
    // binding still stands. Then the members are destroyed in reverse order, binding, state and
    // hub.
    ~OnlineStart() override {
        capture.reset();
        app.reset();
        engLog::ClearInstance();
    }

    // Call it from the test body: the state's constructor deselects the back end, so a selection
    // made before it would be lost.
    void UseHub() { online::SelectBackend(hub.Factory()); }

    // Returns the captured texts in order and checks the level of each on the way. A wrong level
    // is a non-fatal failure, so the list still comes back whole for the caller's comparison.
    std::vector<std::wstring> Lines() const {
        std::vector<std::wstring> out;
        for (const apptest::LogLine& line : capture->lines) {
            EXPECT_EQ(line.level, engLog::LEVEL_CRITICAL) << testsupport::Narrow(line.text);
            out.push_back(line.text);
        }
        return out;
    }

    // Before the state, which destroys the hub's last service at the end.
    online::TestHub hub;
    OnlineState state;
    RecordingEngineBinding binding;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<LogCapture> capture;
};

TEST_F(OnlineStart, OfflineTheServiceIsUnavailableAndTheGameGoesOn) {
    StartOnlineService();
    std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"start the online service over the offline back end..");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // line begins with this prefix. The next check demands some error text after it without fixing
    // the wording.
    EXPECT_EQ(lines[1].rfind(L"Failed to start the online service, error=", 0), 0u);
    EXPECT_GT(lines[1].size(), std::wstring(L"Failed to start the online service, error=").size());
    EXPECT_FALSE(OnlineServiceAvailable);
    EXPECT_EQ(online::CurrentService(), nullptr);
    EXPECT_EQ(ListenerManager::PeekInstance(), nullptr);

    // Frames and the stop pass without a service and without a word.
    ProcessOnlineService();
    ProcessOnlineService();
    StopOnlineService();
    EXPECT_EQ(capture->lines.size(), 2u);
}

constexpr const wchar_t* kHubStart = L"start the online service over the in-process test hub back end..";

// One outcome of a start. Availability and the life of the service are separate: a refused sign-in
// makes the service unavailable but leaves it alive, without a listener manager. The label becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct StartCase {
    const char* label;
    const char* startError;
    const char* signInError;
    std::vector<std::wstring> lines;
    bool available;
    bool serviceLives;
    bool managerLives;
};
// Found by the test framework through the argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.label; }

class OnlineStartCases : public OnlineStart, public ::testing::WithParamInterface<StartCase> {};

TEST_P(OnlineStartCases, LogInOrderAndLeaveTheServiceAsTheOutcomeSays) {
    const StartCase& c = GetParam();
    UseHub();
    hub.startError = c.startError;
    hub.signInError = c.signInError;
    StartOnlineService();

    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(OnlineServiceAvailable, c.available);
    EXPECT_EQ(online::CurrentService() != nullptr, c.serviceLives);
    EXPECT_EQ(ListenerManager::PeekInstance() != nullptr, c.managerLives);
    EXPECT_EQ(hub.startCalls, 1);
    // Compares services made with services destroyed, so a service that is no longer current but
    // was never destroyed fails too. After a failed start the balance is 1 - 1 = 0.
    EXPECT_EQ(hub.servicesMade - hub.servicesDestroyed, c.serviceLives ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OnlineStartCases,
    ::testing::Values(
        StartCase{"StartFails", "no network", "",
                  {kHubStart, L"Failed to start the online service, error=no network"},
                  false, false, false},
        StartCase{"SignInRefusedAtOnce", "", "user unknown",
                  {kHubStart, L"sign in to the online service..",
                   L"Failed to sign in to the online service, error=user unknown"},
                  false, true, false},
        StartCase{"SigningIn", "", "",
                  {kHubStart, L"sign in to the online service.."},
                  true, true, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.label); });

TEST_F(OnlineStart, TheServiceStartsWithTheCredentialsOfTheSettings) {
    UseHub();
    hub.expectedClientId = kClientId;
    hub.expectedClientSecret = kClientSecret;
    StartOnlineService();
    EXPECT_TRUE(OnlineServiceAvailable);

    online::DestroyService();
    // Set again so that the false expected below can come only from the second start.
    OnlineServiceAvailable = true;
    // The identifier stays valid and only the secret changes. The second start must read the
    // environment anew to be refused.
    setenv(online::kClientSecretVariable, "0000", 1);
    StartOnlineService();
    EXPECT_FALSE(OnlineServiceAvailable) << "the hub refuses other credentials";
}

TEST_F(OnlineStart, TheGlobalListenersHearTheSignInDuringTheFrameProcessing) {
    UseHub();
    StartOnlineService();
    online::Service* service = online::CurrentService();
    ASSERT_NE(service, nullptr);
    ListenerManager* manager = ListenerManager::PeekInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(service->Listeners().IsRegistered(&manager->operationalStateListener));
    EXPECT_TRUE(service->Listeners().IsRegistered(&manager->authListener));
    EXPECT_FALSE(service->IsSignedIn());

    // The first processing call delivers the result of the sign-in; until then the service counts
    // as available but not as signed in.
    ProcessOnlineService();
    EXPECT_TRUE(service->IsSignedIn());
    EXPECT_EQ(hub.deliveredState, online::ConnectionStateListener::kSignedIn |
                                      online::ConnectionStateListener::kOnline);
    ProcessOnlineService();
    ProcessOnlineService();
    EXPECT_EQ(hub.processCalls, 3);
}

TEST_F(OnlineStart, TheLanSettingChoosesTheLanBackEndWithTheGamesUserFolder) {
    testsupport::TempDir folder;
    binding.engine.strings[IEngine::STRING_USER_FOLDER] = testsupport::Wide(folder.path() + "/");
    setenv(online::kBackendVariable, "lan", 1);
    // Gives ports from 30000 to 49999. For process 1234: 1234 * 131 + 7 = 161661, modulo 20000 is
    // 1661, so port 31661. As 131 shares no factor with 20000, two processes get the same port
    // only if their ids differ by a multiple of 20000.
    setenv(online::kDiscoveryPortVariable, std::to_string(30000 + (getpid() * 131 + 7) % 20000).c_str(), 1);
    setenv(online::kBroadcastVariable, "127.255.255.255", 1);
    StartOnlineService();
    // Removed before any check can leave the test. OnlineState does not clear the port and
    // broadcast variables, so they would otherwise reach later tests.
    unsetenv(online::kBackendVariable);
    unsetenv(online::kDiscoveryPortVariable);
    unsetenv(online::kBroadcastVariable);
    EXPECT_TRUE(OnlineServiceAvailable);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"start the online service over the LAN back end..",
                                                 L"sign in to the online service.."}));
    online::Service* service = online::CurrentService();
    ASSERT_NE(service, nullptr);
    ProcessOnlineService();
    EXPECT_TRUE(service->IsSignedIn());
    EXPECT_NE(service->GetUserId(), 0u);
    EXPECT_EQ(hub.servicesMade, 0) << "not the hub";
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/" + online::kUserIdFile));
    // Stopped here because the temporary folder is a local and goes before the fixture's state
    // would destroy the service.
    StopOnlineService();
    EXPECT_EQ(online::CurrentService(), nullptr);
}

TEST_F(OnlineStart, ARefusedSignInKeepsTheServiceProcessedAndStopsItAtExit) {
    UseHub();
    hub.signInError = "busy";
    StartOnlineService();
    ProcessOnlineService();
    ProcessOnlineService();
    // Processing depends on a living service, not on the availability flag, which the refused
    // sign-in has set to false.
    EXPECT_EQ(hub.processCalls, 2);

    StopOnlineService();
    EXPECT_EQ(hub.stopCalls, 1);
    EXPECT_EQ(online::CurrentService(), nullptr);
    EXPECT_EQ(hub.servicesDestroyed, hub.servicesMade);
}

TEST_F(OnlineStart, StopReleasesListenersAndServiceQuietly) {
    UseHub();
    StartOnlineService();
    online::Service* service = online::CurrentService();
    // The sign-in makes the achievements, whose listener joins the service.
    ProcessOnlineService();
    ASSERT_NE(OnlineAchievements::current, nullptr);
    EXPECT_EQ(service->Listeners().Count(online::ListenerKind::StatsRetrieved), 1u);
    ProcessOnlineService();
    // Kept to show that later frames add nothing. The service pointer dangles after the stop and
    // must not be used there.
    const int processed = hub.processCalls;
    size_t linesBefore = capture->lines.size();

    StopOnlineService();
    EXPECT_EQ(OnlineAchievements::current, nullptr);
    EXPECT_EQ(ListenerManager::PeekInstance(), nullptr);
    EXPECT_EQ(hub.stopCalls, 1);
    EXPECT_EQ(online::CurrentService(), nullptr);
    EXPECT_EQ(hub.servicesDestroyed, hub.servicesMade);
    EXPECT_EQ(capture->lines.size(), linesBefore);
    // Nothing left to process in later frames.
    ProcessOnlineService();
    EXPECT_EQ(hub.processCalls, processed);
}

TEST_F(OnlineStart, AFailedStopIsTheLastLineAndTheServiceGoesAnyway) {
    UseHub();
    hub.stopError = "stuck in a queue";
    StartOnlineService();
    StopOnlineService();
    ASSERT_FALSE(capture->lines.empty());
    EXPECT_EQ(capture->lines.back().text, L"Failed to stop the online service, error=stuck in a queue");
    EXPECT_EQ(capture->lines.back().level, engLog::LEVEL_CRITICAL);
    EXPECT_EQ(online::CurrentService(), nullptr);
}

TEST_F(OnlineStart, ListenersLeaveTheServiceTheyJoinedWhenDestroyed) {
    UseHub();
    // Created directly, without a start or a sign-in. It must exist before the listeners, which
    // join the current service as they are constructed.
    online::CreateService();
    online::Service* service = online::CurrentService();
    auto* listener = new OnlineAchievements::UserStatsAndAchievementsRetrieveListener(nullptr);
    {
        ListenerManager::Instance();
        EXPECT_EQ(service->Listeners().Count(online::ListenerKind::Auth), 1u);
        EXPECT_EQ(service->Listeners().Count(online::ListenerKind::ConnectionState), 1u);
        ListenerManager::ClearInstance();
    }
    // Clearing the manager removes its own two listeners and leaves the separately made one
    // registered.
    EXPECT_EQ(service->Listeners().Count(online::ListenerKind::Auth), 0u);
    EXPECT_EQ(service->Listeners().Count(online::ListenerKind::ConnectionState), 0u);
    EXPECT_EQ(service->Listeners().Count(online::ListenerKind::StatsRetrieved), 1u);
    delete listener;
    EXPECT_EQ(service->Listeners().Count(online::ListenerKind::StatsRetrieved), 0u);

    // With their service gone first, they have nothing to leave.
    ListenerManager::Instance();
    listener = new OnlineAchievements::UserStatsAndAchievementsRetrieveListener(nullptr);
    // From here the service pointer is dangling. No expectation follows: the listeners'
    // destructors just have to run without a service.
    online::DestroyService();
    ListenerManager::ClearInstance();
    delete listener;
}

// ---- The credentials never reach the log file -------------------------------

TEST(OnlineCredentials, NeverAppearInTheLog) {
    OnlineState state;
    testsupport::TempDir dir;
    // Puts the user folder, and with it the log file, under the temporary directory.
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    std::unique_ptr<testsupport::TestEngine> engine = testsupport::MakeTestEngine(dir.path());
    IEngine* previous = SetEngineInterface(engine.get());
    engLog::ClearInstance();
    {
        engGameApp app(L"1.2.005");
        online::TestHub hub;
        online::SelectBackend(hub.Factory());
        // Every road through start and stop, each with its log lines.
        const std::vector<void (*)(online::TestHub&)> arrangements = {
            [](online::TestHub&) {},
            [](online::TestHub& h) { h.startError = "no network"; },
            [](online::TestHub& h) { h.expectedClientSecret = "something else"; },
            [](online::TestHub& h) { h.signInError = "busy"; },
            [](online::TestHub& h) { h.stopError = "stuck"; },
        };
        for (auto arrange : arrangements) {
            // Assigning in place clears the counters and errors of the previous round but keeps
            // the same object, so the factory selected above still reaches it. No service is alive
            // at this point, as each round ends with a stop.
            hub = online::TestHub{};
            arrange(hub);
            OnlineServiceAvailable = true;
            StartOnlineService();
            ProcessOnlineService();
            StopOnlineService();
        }
        // The hub dies at the end of this block while the state lives on, so its factory must be
        // deselected first. The same call brings in the offline back end for one more round.
        online::SelectBackend(nullptr);
        OnlineServiceAvailable = true;
        StartOnlineService();
        StopOnlineService();
    }
    std::string userFolder = testsupport::Narrow(engine->GetString(IEngine::STRING_USER_FOLDER));
    // Cuts the directory and its slash off, since the read takes a relative path. With "/tmp/t"
    // and "/tmp/t/xdg/a/", substr(7) leaves "xdg/a/", and the file name is appended to that; the
    // user folder must therefore end in a slash.
    std::string log = dir.Read(userFolder.substr(dir.path().size() + 1) + "tolvane.log");
    // These lines must be found first: in an empty or wrong file the searches for the credentials
    // would succeed without proving anything.
    EXPECT_NE(log.find("start the online service over the in-process test hub back end.."), std::string::npos);
    EXPECT_NE(log.find("start the online service over the offline back end.."), std::string::npos);
    EXPECT_NE(log.find("Failed to stop the online service, error=stuck"), std::string::npos);
    EXPECT_EQ(log.find(kClientId), std::string::npos);
    EXPECT_EQ(log.find(kClientSecret), std::string::npos);
    // Not even a piece of the secret.
    EXPECT_EQ(log.find(std::string(kClientSecret).substr(0, 12)), std::string::npos);
    // The log is dropped while its engine is still installed and alive.
    engLog::ClearInstance();
    SetEngineInterface(previous);
}

// ---- Through the application ------------------------------------------------

TEST(OnlineThroughTheApplication, StartsAtInitProcessesEveryFrameEvenPausedAndStopsAtExit) {
    online::TestHub hub;
    OnlineState state;
    // Must follow the state, whose constructor deselects any back end.
    online::SelectBackend(hub.Factory());
    testsupport::RecordingEngine engine;
    engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
    engine.strings[IEngine::STRING_COMMAND_LINE] = L"tolvane";
    IEngine* previous = SetEngineInterface(&engine);
    TolvaneApp* app = new TolvaneApp();
    app->RegisterCallbacksAndOptions();
    // Initialising the engine leads to the start of the service through the callbacks registered
    // just before, so the registration has to come first.
    engine.Init();
    EXPECT_EQ(hub.startCalls, 1);
    EXPECT_EQ(hub.signInCalls, 1);
    EXPECT_TRUE(OnlineServiceAvailable);

    const float frame = 1.0f / 60.0f;
    app->Update(frame);
    EXPECT_EQ(hub.processCalls, 1);
    app->OnPause(false);  // the window had the focus, and loses it
    app->OnPause(true);
    ASSERT_TRUE(app->paused);
    for (int i = 0; i < 3; ++i) app->Update(frame);
    // The counter is cumulative: one call from the running frame and three from the paused ones.
    EXPECT_EQ(hub.processCalls, 4) << "one processing call per frame, paused or not";

    engine.callbacks[3]();  // the engine's exit callback
    EXPECT_EQ(hub.stopCalls, 1);
    EXPECT_EQ(online::CurrentService(), nullptr);
    // The application goes while the local engine is still the interface, and the previous one
    // returns before that engine is destroyed.
    TolvaneApp::ClearInstance();
    SetEngineInterface(previous);
}

}  // namespace
