/*
 * Builds the host's client list from the members of the service lobby, and takes a client out
 * again when its connection fails.
 */
#include "net/MatchServer.h"

#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "net/Lobby.h"
#include "net/MatchStatistics.h"
#include "online/OnlineService.h"
#include "ui/SpineScreenMessage.h"

void MatchServer::SetupClients(PeerId lobby) {
    clients.clear();
    lobbyIdentity = lobby;
    online::Service* s = Service();
    const uint32_t members = s ? s->GetLobbyMemberCount(lobby.value) : 0;
    for (uint32_t i = 0; i < members; ++i) {
        const PeerId member(s->GetLobbyMemberByIndex(lobby.value, i));
        // The check against records added so far keeps a member listed twice from getting a second
        // one.
        if (!member.IsValid() || member == ownIdentity || FindClient(member)) continue;
        ClientRecord record;
        record.name = s->GetFriendPersonaName(member.value);
        if (record.name.empty()) record.name = "unknown";
        record.identity = member;
        // Index 0 is the host's, so with two records in the list the next client gets 3; skipped
        // members leave no gap.
        record.playerIndex = static_cast<int32_t>(clients.size()) + 1;
        clients.push_back(record);
    }
    OpponentName = clients.empty() ? std::string() : clients.front().name;
}

void MatchServer::OnPeerFailed(PeerId peer) {
    EndSession();
    if (MatchType == MATCH_COMPETITIVE) MatchOver = 1;
    SpineScreenMessage::Instance()->Show("message_skin", "message", LocalizeUtf8("Disconnect"), 5.0f, true);
    const ClientRecord* client = FindClient(peer);
    // For a peer without a record the session has still ended and the banner is up; only the log
    // line and the removal are skipped.
    if (!client) return;
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, client->name + " disconnected."));
    RemoveClient(peer);
}
