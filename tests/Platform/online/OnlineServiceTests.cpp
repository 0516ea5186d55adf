// The online-service layer: the process-wide service and last error, the
// listener registry's delivery rules, the offline back end, the test hub
// and the credentials read from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "online/Credentials.h"
#include "online/OnlineService.h"
#include "online/TestHub.h"

namespace {

using online::ConnectionStateListener;

// Checks the online layer through its public calls, with small listeners that keep what they are
// told. The current service, the chosen back end and the last error are process-wide, so the Fresh
// fixture clears the service and back end around each test that uses them. The Hub fixture adds a
// scripted back end whose fields a test sets before the call they influence. Failures of a call
// are read from LastError straight after it, while sign-in outcomes reach the listeners only
// during ProcessFrame. The registry, credentials and command-line tests need no service.
class RecordingAuth : public online::AuthListener {
public:
    void OnSignedIn() override { events.push_back("signed in"); }
    void OnSignInFailed(const online::Error& error) override {
        events.push_back("failed: " + error.message);
    }
    void OnSignInLost() override { events.push_back("lost"); }
    std::vector<std::string> events;
};

class RecordingState : public online::ConnectionStateListener {
public:
    void OnConnectionStateChanged(uint32_t flags_) override { flags.push_back(flags_); }
    std::vector<uint32_t> flags;
};

// Destroys any service and returns to the default back end both before and after a test, so
// neither an earlier test nor this one can leak into the next. A derived fixture's members are
// already gone when this destructor runs, so a service that depends on them has to be destroyed
// earlier.
class Fresh : public ::testing::Test {
protected:
    Fresh() {
        online::DestroyService();
        online::SelectBackend(nullptr);
    }
    ~Fresh() override {
        online::DestroyService();
        online::SelectBackend(nullptr);
    }
};

// ---- The service slot and the last error ----------------------------------

using ServiceSlot = Fresh;

TEST_F(ServiceSlot, OfflineByDefaultStartFailsAndDestroyingKeepsTheReason) {
    EXPECT_EQ(online::CurrentService(), nullptr);
    online::Service* service = online::CreateService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(online::CurrentService(), service);
    // Creating the offline service is no failure in itself; the error appears only once something
    // is asked of it.
    EXPECT_EQ(online::LastError(), nullptr);

    service->Start(online::Credentials{});
    const online::Error* error = online::LastError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, online::ErrorKind::Unavailable);
    EXPECT_FALSE(error->message.empty());

    online::DestroyService();
    EXPECT_EQ(online::CurrentService(), nullptr);
    // The error outlives the service that raised it, so a caller can tear the service down first
    // and still report the reason.
    ASSERT_NE(online::LastError(), nullptr);
    EXPECT_EQ(online::LastError()->kind, online::ErrorKind::Unavailable);
}

TEST_F(ServiceSlot, OfflineServiceNeverSignsInAndIgnoresTheFrame) {
    online::Service* service = online::CreateService();
    // Offline, the refusal shows in LastError as soon as the call returns, with no frame needed.
    service->RequestSignIn();
    EXPECT_NE(online::LastError(), nullptr);
    EXPECT_FALSE(service->IsSignedIn());
    service->ProcessFrame();
    EXPECT_EQ(online::LastError(), nullptr);  // a call that works clears it
    service->Stop();
    EXPECT_EQ(online::LastError(), nullptr);
}

TEST_F(ServiceSlot, ASelectedBackendMakesTheServicesUntilReset) {
    online::TestHub hub;
    // The services report their creation and destruction to the hub, so the hub has to live longer
    // than any service it makes.
    online::SelectBackend(hub.Factory());
    online::CreateService();
    EXPECT_EQ(hub.servicesMade, 1);
    // A new service replaces the old one.
    online::CreateService();
    EXPECT_EQ(hub.servicesMade, 2);
    // The slot holds one service: the second CreateService destroys the first, giving two made and
    // one destroyed.
    EXPECT_EQ(hub.servicesDestroyed, 1);
    online::DestroyService();
    EXPECT_EQ(hub.servicesDestroyed, 2);

    // Passing null selects the offline back end again. The hub's count staying at 2 below shows
    // that its factory was not asked.
    online::SelectBackend(nullptr);
    online::Service* offline = online::CreateService();
    offline->Start(online::Credentials{});
    EXPECT_EQ(hub.servicesMade, 2);
    ASSERT_NE(online::LastError(), nullptr);
    EXPECT_EQ(online::LastError()->kind, online::ErrorKind::Unavailable);
}

// ---- Listeners ------------------------------------------------------------

TEST(ListenerRegistry, HoldsEachListenerOnceAndCountsByKind) {
    online::ListenerRegistry registry;
    RecordingAuth auth;
    RecordingState state;
    registry.Register(&auth);
    // The repeated registration and the null one below are both ignored, so the count for Auth is
    // 1 and not 2.
    registry.Register(&auth);
    registry.Register(&state);
    registry.Register(nullptr);
    EXPECT_EQ(registry.Count(online::ListenerKind::Auth), 1u);
    EXPECT_EQ(registry.Count(online::ListenerKind::ConnectionState), 1u);
    EXPECT_EQ(registry.Count(online::ListenerKind::StatsRetrieved), 0u);

    // The template argument picks the kind, so the connection-state listener in the same registry
    // hears nothing.
    registry.Deliver<online::AuthListener>([](online::AuthListener& l) { l.OnSignedIn(); });
    EXPECT_EQ(auth.events, std::vector<std::string>{"signed in"});
    EXPECT_TRUE(state.flags.empty());

    registry.Unregister(&auth);
    // Unregistering something that is no longer there does nothing.
    registry.Unregister(&auth);
    EXPECT_FALSE(registry.IsRegistered(&auth));
    registry.Deliver<online::AuthListener>([](online::AuthListener& l) { l.OnSignedIn(); });
    EXPECT_EQ(auth.events.size(), 1u);
}

// Changes the registry while it is told.
class MeddlingAuth : public online::AuthListener {
public:
    MeddlingAuth(online::ListenerRegistry& registry_, online::Listener* remove_,
                 online::Listener* add_)
        : registry(registry_), remove(remove_), add(add_) {}
    void OnSignedIn() override {
        ++calls;
        // Both changes happen while Deliver is still walking the listeners of this kind. Either
        // pointer may be null to skip its step.
        if (remove) registry.Unregister(remove);
        if (add) registry.Register(add);
    }
    void OnSignInFailed(const online::Error&) override {}
    void OnSignInLost() override {}

    online::ListenerRegistry& registry;
    online::Listener* remove;
    online::Listener* add;
    int calls = 0;
};

TEST(ListenerRegistry, ChangesDuringADeliveryCountFromTheNextListenerOrDelivery) {
    online::ListenerRegistry registry;
    RecordingAuth removed;
    RecordingAuth added;
    MeddlingAuth meddler(registry, &removed, &added);
    // The meddler has to come before the listener it removes. In the other order, that listener
    // would have been told before the removal.
    registry.Register(&meddler);
    registry.Register(&removed);

    registry.Deliver<online::AuthListener>([](online::AuthListener& l) { l.OnSignedIn(); });
    EXPECT_EQ(meddler.calls, 1);
    EXPECT_TRUE(removed.events.empty()) << "removed before its turn: not called";
    EXPECT_TRUE(added.events.empty()) << "added during the delivery: from the next one";

    // The registry now holds the meddler and the added listener. The meddler leaves during its own
    // callback, and the delivery must still go on to the added one.
    meddler.remove = &meddler;  // removes itself
    meddler.add = nullptr;
    registry.Deliver<online::AuthListener>([](online::AuthListener& l) { l.OnSignedIn(); });
    EXPECT_EQ(meddler.calls, 2);
    EXPECT_EQ(added.events, std::vector<std::string>{"signed in"});
    EXPECT_FALSE(registry.IsRegistered(&meddler));
}

// ---- The test hub -----------------------------------------------------------

class Hub : public Fresh {
protected:
    // Fresh has already reset the back end, and the hub member is constructed before this body
    // runs, so its factory can be taken here.
    Hub() { online::SelectBackend(hub.Factory()); }
    // The service must go while the hub and the listeners still exist. Members are destroyed after
    // this body and before the Fresh destructor, whose own DestroyService would come too late.
    ~Hub() override { online::DestroyService(); }

    // Leaves the result of Start in LastError for the test to check. The listeners belong to this
    // service's registry, so a service created later would not know them.
    online::Service* StartedService() {
        online::Service* service = online::CreateService();
        service->Start(online::Credentials{});
        service->Listeners().Register(&auth);
        service->Listeners().Register(&state);
        return service;
    }

    online::TestHub hub;
    RecordingAuth auth;
    RecordingState state;
};

TEST_F(Hub, SignInResultsArriveOnlyInsideTheFrameProcessing) {
    online::Service* service = StartedService();
    ASSERT_EQ(online::LastError(), nullptr);
    // The request is accepted without an error, yet nothing is known until a frame is processed:
    // no event, and not signed in.
    service->RequestSignIn();
    EXPECT_EQ(online::LastError(), nullptr);
    EXPECT_TRUE(auth.events.empty());
    EXPECT_FALSE(service->IsSignedIn());

    service->ProcessFrame();
    EXPECT_EQ(auth.events, std::vector<std::string>{"signed in"});
    // Both bits arrive in one notification, so the list holds a single combined value and not two
    // entries.
    EXPECT_EQ(state.flags, std::vector<uint32_t>{ConnectionStateListener::kSignedIn |
                                                 ConnectionStateListener::kOnline});
    EXPECT_TRUE(service->IsSignedIn());
    service->ProcessFrame();
    // The first frame used the outcome up; the second one has nothing left to deliver.
    EXPECT_EQ(auth.events.size(), 1u) << "delivered once";
    EXPECT_EQ(hub.processCalls, 2);
}

TEST_F(Hub, ARefusedSignInIsAnsweredThroughTheListener) {
    // A refusal differs from signInError in the table below: the request itself succeeds and
    // leaves no error, and the answer comes in the frame as OnSignInFailed carrying this text.
    hub.signInRefusal = "account locked";
    online::Service* service = StartedService();
    service->RequestSignIn();
    EXPECT_EQ(online::LastError(), nullptr);
    service->ProcessFrame();
    EXPECT_EQ(auth.events, std::vector<std::string>{"failed: account locked"});
    EXPECT_FALSE(service->IsSignedIn());
}

// One row of the failure table: arrange prepares the hub, act makes the calls, and kind is the
// error expected afterwards. The lambdas in the table capture nothing, which is why they fit plain
// function pointers.
struct HubFailure {
    const char* label;
    void (*arrange)(online::TestHub&);
    void (*act)(online::Service&);
    online::ErrorKind kind;
};
// GoogleTest finds this by its name and prints the label in place of the raw bytes of the row.
void PrintTo(const HubFailure& c, std::ostream* os) { *os << c.label; }

class HubFailures : public Hub, public ::testing::WithParamInterface<HubFailure> {};

TEST_P(HubFailures, LeaveTheirReasonAsTheLastError) {
    // Runs before the service exists, so a row can also influence how it is created or started.
    GetParam().arrange(hub);
    online::Service* service = online::CreateService();
    // A later call that works would clear the error, so the failing call has to be the last one in
    // act.
    GetParam().act(*service);
    ASSERT_NE(online::LastError(), nullptr);
    EXPECT_EQ(online::LastError()->kind, GetParam().kind);
    EXPECT_FALSE(online::LastError()->message.empty());
}

// The last argument turns each label into part of a test name, so labels must be unique and
// consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, HubFailures,
    ::testing::Values(
        HubFailure{"StartError", [](online::TestHub& h) { h.startError = "no network"; },
                   [](online::Service& s) { s.Start(online::Credentials{}); },
                   online::ErrorKind::Failed},
        HubFailure{"WrongCredentials",
                   [](online::TestHub& h) { h.expectedClientSecret = "right"; },
                   [](online::Service& s) {
                       online::Credentials c;
                       c.clientSecret = online::SecretText("wrong");
                       s.Start(c);
                   },
                   online::ErrorKind::InvalidCredentials},
        HubFailure{"SignInBeforeStart", [](online::TestHub&) {},
                   [](online::Service& s) { s.RequestSignIn(); }, online::ErrorKind::InvalidState},
        HubFailure{"SignInError", [](online::TestHub& h) { h.signInError = "busy"; },
                   [](online::Service& s) {
                       // Start has to succeed first; otherwise the request would fail with
                       // InvalidState, as in the row above, and not with Failed.
                       s.Start(online::Credentials{});
                       s.RequestSignIn();
                   },
                   online::ErrorKind::Failed},
        HubFailure{"StopError", [](online::TestHub& h) { h.stopError = "stuck"; },
                   [](online::Service& s) {
                       s.Start(online::Credentials{});
                       s.Stop();
                   },
                   online::ErrorKind::Failed}),
    [](const ::testing::TestParamInfo<HubFailure>& info) { return std::string(info.param.label); });

TEST_F(Hub, ChecksTheCredentialsItExpectsWithoutRepeatingThem) {
    hub.expectedClientId = "12345678901234567";
    hub.expectedClientSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    online::Service* service = online::CreateService();
    online::Credentials credentials;
    // The id is right and only the secret is wrong, so the refusal comes from the secret.
    credentials.clientId = online::SecretText(hub.expectedClientId);
    credentials.clientSecret = online::SecretText("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");
    service->Start(credentials);
    ASSERT_NE(online::LastError(), nullptr);
    // The first search looks for the start of the secret that was sent, the second for a piece of
    // the client id. Neither may appear in a message that could end up in a log.
    EXPECT_EQ(online::LastError()->message.find("fedcba"), std::string::npos);
    EXPECT_EQ(online::LastError()->message.find("1234567890"), std::string::npos);

    credentials.clientSecret = online::SecretText(hub.expectedClientSecret);
    // The same service can be started again after a refusal, and the success clears the error.
    service->Start(credentials);
    EXPECT_EQ(online::LastError(), nullptr);
}

// ---- Credentials ------------------------------------------------------------

TEST(Credentials, ComeFromTheEnvironmentAndDefaultToEmpty) {
    // Both variables are removed first, so the result does not depend on the shell that runs the
    // tests.
    unsetenv(online::kClientIdVariable);
    unsetenv(online::kClientSecretVariable);
    online::Credentials none = online::CredentialsFromEnvironment();
    EXPECT_TRUE(none.clientId.Empty());
    EXPECT_TRUE(none.clientSecret.Empty());

    // The final 1 makes setenv replace an existing value.
    setenv(online::kClientIdVariable, "55555555555555555", 1);
    setenv(online::kClientSecretVariable, "abc123", 1);
    online::Credentials set = online::CredentialsFromEnvironment();
    EXPECT_EQ(set.clientId.Reveal(), "55555555555555555");
    EXPECT_TRUE(set.clientSecret.Matches("abc123"));
    // The environment is shared by the whole process, so the values are taken out again for the
    // tests that follow.
    unsetenv(online::kClientIdVariable);
    unsetenv(online::kClientSecretVariable);
}

TEST(Credentials, SecretTextComparesWholeAndEmptiesWhenMovedFrom) {
    online::SecretText secret("s3cret");
    EXPECT_TRUE(secret.Matches("s3cret"));
    // One changed letter, one missing and one extra: neither a prefix nor a longer text counts as
    // a match.
    EXPECT_FALSE(secret.Matches("s3creT"));
    EXPECT_FALSE(secret.Matches("s3cre"));
    EXPECT_FALSE(secret.Matches("s3crets"));
    online::SecretText moved(std::move(secret));
    EXPECT_TRUE(moved.Matches("s3cret"));
    EXPECT_TRUE(secret.Empty());  // NOLINT(bugprone-use-after-move): wiped on purpose
    online::SecretText assigned;
    // Move assignment must empty its source just as move construction does above.
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.Matches("s3cret"));
    EXPECT_TRUE(moved.Empty());  // NOLINT(bugprone-use-after-move)
}

// The invitation a launcher puts on the command line, in its two forms; a
// lobby that is no unsigned 64-bit number other than 0 is refused with its
// reason, and the rest of the line is left alone.
TEST(ConnectLobbyArguments, NameTheInvitedLobbyOrSayWhyNot) {
    using Args = std::vector<std::string>;
    // A lobby of 0 without a refusal means that there was no invitation. The largest 64-bit value,
    // 18446744073709551615, is accepted, and one more is refused instead of wrapping round to 0.
    // With two invitations the first one wins, as the last row shows.
    const struct {
        Args arguments;
        online::LobbyId lobby;
        bool refused;
    } cases[] = {
        {{}, 0, false},
        {{"--windowed", "-x"}, 0, false},
        {{"+connect_lobby", "153122387330596865"}, 153122387330596865ull, false},
        {{"--windowed", "+connect_lobby 42"}, 42, false},
        {{"+connect_lobby", "18446744073709551615"}, ~0ull, false},
        {{"+connect_lobby", "18446744073709551616"}, 0, true},
        {{"+connect_lobby", "0"}, 0, true},
        {{"+connect_lobby", "-5"}, 0, true},
        {{"+connect_lobby", "12a"}, 0, true},
        {{"+connect_lobby", ""}, 0, true},
        {{"+connect_lobby"}, 0, true},
        {{"+connect_lobby 7 8"}, 0, true},
        {{"+connect_lobby", "1", "+connect_lobby", "2"}, 1, false},
    };
    for (const auto& c : cases) {
        std::string line;
        // The brackets keep argument borders visible in a failure: "[+connect_lobby 42]" is one
        // argument, "[+connect_lobby][42]" is two.
        for (const std::string& a : c.arguments) line += "[" + a + "]";
        SCOPED_TRACE(line);
        const online::ConnectLobbyArgument read = online::ParseConnectLobbyArguments(c.arguments);
        EXPECT_EQ(read.lobby, c.lobby);
        // An error text is present exactly when the row expects a refusal.
        EXPECT_EQ(!read.error.empty(), c.refused) << read.error;
        // The text made for a lobby must read back as the same lobby when passed as a single
        // argument. Rows with 0 are left out, since 0 is refused as a lobby.
        if (c.lobby) {
            EXPECT_EQ(online::ParseConnectLobbyArguments({online::ConnectLobbyText(c.lobby)}).lobby, c.lobby);
        }
    }
    // What a refusal shows of the text is cut short and printable.
    const std::string shown =
        online::ParseConnectLobbyArguments({"+connect_lobby", std::string(300, 'x') + "\n\x1b"}).error;
    // The refused text is 302 characters long, so the whole message stays under 120 only if that
    // text is cut.
    EXPECT_LT(shown.size(), 120u);
    EXPECT_EQ(shown.find('\n'), std::string::npos);
}

}  // namespace
