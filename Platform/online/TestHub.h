// An in-process back end for tests: services made through a hub follow the
// behaviour the test sets on it and count what the game asked of them.
// Results are queued by the requests and delivered, like every back end's,
// only inside ProcessFrame.
#pragma once

#include <cstdint>
#include <string>

#include "online/OnlineService.h"

namespace online {

class TestHub {
public:
    // Behaviour; an empty text means the call succeeds.
    std::string startError;    // Start fails with this text
    std::string signInError;   // RequestSignIn fails at once
    std::string signInRefusal; // accepted, then answered with a failure
    std::string stopError;     // Stop fails with this text
    // When set, Start refuses other credentials.
    std::string expectedClientId;
    std::string expectedClientSecret;

    // What the services of this hub were asked.
    int servicesMade = 0;
    int servicesDestroyed = 0;
    int startCalls = 0;
    int signInCalls = 0;
    int processCalls = 0;
    int stopCalls = 0;
    // Flags of the last connection state delivered.
    uint32_t deliveredState = 0;

    // Services bound to this hub; it must outlive them.
    BackendFactory Factory();
};

}  // namespace online
