// Players of an in-process test hub, signed in, and what reached them. The
// session tests, the network fuzz targets and the network benchmarks share
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "online/Credentials.h"
#include "online/TestHub.h"

namespace testsupport {

inline std::unique_ptr<online::Service> SignedInPlayer(online::TestHub& hub) {
    std::unique_ptr<online::Service> s = hub.Factory()();
    s->Start(online::Credentials{});
    s->RequestSignIn();
    s->ProcessFrame();
    return s;
}

// The host makes a lobby of the hub and the client joins it: the lobby, or
// 0 when the hub holds other lobbies or none.
inline online::LobbyId MeetInLobby(online::TestHub& hub, online::Service& host, online::Service& client) {
    host.CreateLobby();
    host.ProcessFrame();
    if (hub.lobbies.size() != 1) return 0;
    const online::LobbyId lobby = hub.lobbies.begin()->first;
    client.JoinLobby(lobby);
    client.ProcessFrame();
    host.ProcessFrame();
    return lobby;
}

// Every packet that reached the player since the last call.
inline std::vector<std::vector<uint8_t>> ArrivedPackets(online::Service& s) {
    s.ProcessFrame();
    std::vector<std::vector<uint8_t>> out;
    uint32_t size = 0;
    while (s.NextPacketSize(&size)) {
        std::vector<uint8_t> b(size);
        uint32_t got = 0;
        online::UserId sender = 0;
        s.ReadPacket(b.data(), size, &got, &sender);
        out.push_back(std::move(b));
    }
    return out;
}

// The first byte of each packet; -1 for an empty one.
inline std::vector<int> PacketKinds(const std::vector<std::vector<uint8_t>>& packets) {
    std::vector<int> kinds;
    for (const std::vector<uint8_t>& p : packets) kinds.push_back(p.empty() ? -1 : p[0]);
    return kinds;
}

}  // namespace testsupport
