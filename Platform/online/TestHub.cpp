#include "online/TestHub.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace online {

namespace {

class HubService final : public Service {
public:
    explicit HubService(TestHub& hub) : hub_(hub) { ++hub_.servicesMade; }
    ~HubService() override { ++hub_.servicesDestroyed; }

    void Start(const Credentials& credentials) override {
        ++hub_.startCalls;
        if (started_) return Fail(ErrorKind::InvalidState, "the service is already started");
        if (!hub_.startError.empty()) return Fail(ErrorKind::Failed, hub_.startError);
        bool idOk = hub_.expectedClientId.empty() ||
                    credentials.clientId.Matches(hub_.expectedClientId);
        bool secretOk = hub_.expectedClientSecret.empty() ||
                        credentials.clientSecret.Matches(hub_.expectedClientSecret);
        if (!idOk || !secretOk)
            return Fail(ErrorKind::InvalidCredentials, "the service refused the client credentials");
        started_ = true;
        Succeed();
    }

    void RequestSignIn() override {
        ++hub_.signInCalls;
        if (!started_) return Fail(ErrorKind::InvalidState, "sign-in before the service started");
        if (!hub_.signInError.empty()) return Fail(ErrorKind::Failed, hub_.signInError);
        if (!hub_.signInRefusal.empty()) {
            Error error{ErrorKind::Failed, hub_.signInRefusal};
            pending_.push_back([this, error] {
                Listeners().Deliver<AuthListener>([&](AuthListener& l) { l.OnSignInFailed(error); });
            });
        } else {
            pending_.push_back([this] {
                signedIn_ = true;
                uint32_t flags = ConnectionStateListener::kSignedIn | ConnectionStateListener::kOnline;
                hub_.deliveredState = flags;
                Listeners().Deliver<ConnectionStateListener>(
                    [&](ConnectionStateListener& l) { l.OnConnectionStateChanged(flags); });
                Listeners().Deliver<AuthListener>([](AuthListener& l) { l.OnSignedIn(); });
            });
        }
        Succeed();
    }

    bool IsSignedIn() const override { return signedIn_; }

    void ProcessFrame() override {
        ++hub_.processCalls;
        // Results queued by a callback wait for the next frame.
        std::vector<std::function<void()>> due;
        due.swap(pending_);
        for (auto& deliver : due) deliver();
        Succeed();
    }

    void Stop() override {
        ++hub_.stopCalls;
        if (!hub_.stopError.empty()) return Fail(ErrorKind::Failed, hub_.stopError);
        started_ = false;
        signedIn_ = false;
        pending_.clear();
        Succeed();
    }

private:
    TestHub& hub_;
    bool started_ = false;
    bool signedIn_ = false;
    std::vector<std::function<void()>> pending_;
};

}  // namespace

BackendFactory TestHub::Factory() {
    return [this]() -> std::unique_ptr<Service> { return std::make_unique<HubService>(*this); };
}

}  // namespace online
