/*
 * A service that refuses Start and RequestSignIn as unavailable and inherits its lobby, packet and
 * statistics answers from Service.
 */
#include "online/OfflineBackend.h"

namespace online {

namespace {

class OfflineService final : public Service {
public:
    void Start(const Credentials&) override {
        Fail(ErrorKind::Unavailable, "no online service in this build (offline back end)");
    }
    void RequestSignIn() override {
        Fail(ErrorKind::Unavailable, "no online service in this build (offline back end)");
    }
    bool IsSignedIn() const override { return false; }
    void ProcessFrame() override {
        // Delivers the failures that the inherited requests queued; Succeed follows, so an error
        // recorded before or during delivery is gone after the frame.
        RunPosted();
        Succeed();
    }
    void Stop() override { Succeed(); }
};

}  // namespace

std::unique_ptr<Service> MakeOfflineService() { return std::make_unique<OfflineService>(); }

}  // namespace online
