/*
 * Leaving and losing the connection both finish by clearing serverIdentity, so whichever comes
 * second finds no bound server and neither sends a goodbye nor shows the banner.
 */
#include "net/MatchClient.h"

#include <string>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "ui/SpineScreenMessage.h"

void MatchClient::Leave() {
    if (!serverIdentity.IsValid()) return;
    const std::vector<uint8_t> bytes = NetMsgDisconnect().Write();
    SendUnreliable(bytes.data(), static_cast<int>(bytes.size()), false);
    serverIdentity = PeerId();
}

void MatchClient::OnPeerFailed(PeerId peer) {
    EndSession();
    // The session has already ended, whichever peer failed; the rest applies only to losing the
    // bound server.
    if (!serverIdentity.IsValid() || peer != serverIdentity) return;
    RemovePlayerCreatures(-1);
    if (MatchType == MATCH_COMPETITIVE) MatchOver = 1;
    SpineScreenMessage::Instance()->Show("message_skin", "message", LocalizeUtf8("Disconnect"), 5.0f, true);
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, "Failed to make P2P connection, quiting server."));
    serverIdentity = PeerId();
    active = false;
}
