// An in-process back end for tests: services made through a hub follow the
// behaviour the test sets on it and count what the game asked of them.
// Several services on one hub are several players: they meet in the hub's
// lobbies and send packets to one another. Results are queued by the
// requests and delivered, like every back end's, only inside ProcessFrame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "online/LobbyFilters.h"
#include "online/OnlineService.h"
#include "online/StatsFile.h"

namespace online {

class HubService;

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
    // Persona names of the services in the order they are made; a service
    // beyond the list is "Player <n>" (n from 1).
    std::vector<std::string> personaNames;
    // Unreliable packets, numbered from 0 in the order they are sent through
    // the hub: a lost one never arrives; a delayed one arrives that many of
    // its receiver's frames later, behind packets sent after it. Reliable
    // packets are never lost or delayed.
    std::function<bool(uint32_t number)> loseUnreliable;
    std::function<uint32_t(uint32_t number)> delayUnreliable;

    // What the services of this hub were asked.
    int servicesMade = 0;
    int servicesDestroyed = 0;
    int startCalls = 0;
    int signInCalls = 0;
    int processCalls = 0;
    int stopCalls = 0;
    int storeCalls = 0;
    int packetsLost = 0;
    // Flags of the last connection state delivered.
    uint32_t deliveredState = 0;
    // Texts the invite overlay was opened with.
    std::vector<std::string> overlayTexts;

    // The hub's lobbies, kept by the hub as a service's servers would.
    struct Lobby {
        UserId owner = 0;
        uint32_t maxMembers = 2;
        std::vector<UserId> members;
        LobbyData data;
    };
    std::map<LobbyId, Lobby> lobbies;
    // What StoreStats kept, per user.
    using StoredStats = StatsRecord;
    std::map<UserId, StoredStats> stored;

    // Services bound to this hub; it must outlive them.
    BackendFactory Factory();

private:
    friend class HubService;
    HubService* Find(UserId user) const;

    std::vector<HubService*> services_;
    uint32_t unreliableSent_ = 0;
    uint64_t lobbiesMade_ = 0;
};

}  // namespace online
