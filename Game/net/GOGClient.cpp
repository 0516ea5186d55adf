/*
 * Sends the server a disconnect message and then clears its identity; without a valid identity
 * nothing is sent.
 */
#include "net/GOGClient.h"

#include "net/MatchStatistics.h"
#include "net/NetMessages.h"

void GOGClient::Leave() {
    if (!serverIdentity.IsValid()) return;
    const std::vector<uint8_t> bytes = NetMsgDisconnect().Write();
    SendUnreliable(bytes.data(), static_cast<int>(bytes.size()), false);
    serverIdentity = GalaxyID();
}

void GOGClient::OnPeerFailed(GalaxyID peer) {
    (void)peer;
}
