// The program's two global listeners of the online service: its connection
// state and the sign-in. The application creates the manager when the
// service starts and releases it at exit (or when the sign-in is refused).
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "net/OnlineAvailability.h"
#include "online/OnlineService.h"


// A state with the signed-in bit makes the achievements afresh.
class GlobalOperationalStateChangeListener : public online::ConnectionStateListener {
public:
    void OnConnectionStateChanged(uint32_t flags) override;
};

class GlobalAuthListener : public online::AuthListener {
public:
    void OnSignedIn() override {}
    void OnSignInFailed(const online::Error&) override {}
    void OnSignInLost() override {}
};

class ListenerManager : public ReferenceCount, public IInstance<ListenerManager> {
public:
    // Registers both listeners with the current service.
    ListenerManager();
    ListenerManager(const ListenerManager&) = delete;
    ListenerManager& operator=(const ListenerManager&) = delete;
    // Unregisters them, unless their service is gone already.
    ~ListenerManager() override;

    GlobalOperationalStateChangeListener operationalStateListener;
    GlobalAuthListener authListener;

private:
    online::Service* service_ = nullptr;
};
