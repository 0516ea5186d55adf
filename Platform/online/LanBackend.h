// The LAN back end: players on one machine or one local network meet in
// lobbies that their owners' processes hold, found by a UDP broadcast on a
// discovery port and answered unicast; members and owner talk over ENet
// (channel 0 the game's packets, channel 1 the lobby's own messages). No
// thread: ProcessFrame pumps ENet and the discovery sockets without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "online/OnlineService.h"

namespace online {

struct LanSettings {
    // Where the user identifier and the statistics file live.
    std::string userFolder;
    std::string personaName;
    uint16_t discoveryPort = 47624;
    std::string broadcastAddress = "255.255.255.255";
    // How long the answers to a lobby search are collected at most, in
    // seconds; a search nobody answers takes all of it.
    double searchWindow = 0.3;
    // A search ends this many seconds after its last answer: the owners
    // answer on their next frame, so on a LAN the answers come within a
    // frame or two of one another. 0: always the whole window.
    double searchQuiet = 0.08;
    // A join the owner does not answer fails after this many seconds.
    double joinTimeout = 10.0;
    // ENet's bounds for a silent peer before it counts as lost, in ms.
    uint32_t peerTimeoutMin = 5000;
    uint32_t peerTimeoutMax = 10000;
    // What one ProcessFrame takes at most from each source.
    uint32_t maxEventsPerFrame = 512;
    // Seconds of a steady clock; empty: the system's.
    std::function<double()> clock;
};

// The settings' environment variables (beside the credentials').
inline constexpr const char* kBackendVariable = "TOLVANE_ONLINE_BACKEND";
inline constexpr const char* kDiscoveryPortVariable = "TOLVANE_ONLINE_DISCOVERY_PORT";
inline constexpr const char* kBroadcastVariable = "TOLVANE_ONLINE_BROADCAST";
inline constexpr const char* kPersonaNameVariable = "TOLVANE_ONLINE_PERSONA_NAME";

// The files the back end keeps in the user folder.
inline constexpr const char* kUserIdFile = "online_user_id.txt";
inline constexpr const char* kStatsFile = "online_stats.bin";

std::unique_ptr<Service> MakeLanService(LanSettings settings);

// Settings from the environment for the given user folder; the persona
// name defaults to the login name.
LanSettings LanSettingsFromEnvironment(const std::string& userFolder);

// The back end the environment asks for: the LAN one for "lan", else empty
// (the default, offline, stays).
BackendFactory BackendFromEnvironment(const std::string& userFolder);

}  // namespace online
