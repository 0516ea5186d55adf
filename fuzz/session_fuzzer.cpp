// Peer packets through the session core's receive loop, over two players of
// an in-process hub: byte 0 chooses the side (bit 0: the host) and whether a
// stranger sends too (bit 1); then records of a little-endian uint16 length
// and that many bytes, each one packet from the peer (or, on odd records
// with bit 1, from the stranger), read by ReceiveAll and handed through
// the codec table, then the sync sender runs while playing.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "HubPlayers.h"
#include "FuzzLevel.h"
#include "LobbyFixtures.h"
#include "data/XmlLoader.h"
#include "OnePeerSession.h"
#include "net/NetworkBase.h"
#include "net/NetworkHelper.h"
#include "online/TestHub.h"
#include "session/Game.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        World* made = fuzzsupport::NewStoneLevel();
        fuzzsupport::AddPeerObjectTypes(*made);
        return made;
    }();
    if (size < 1) return 0;
    const bool host = (data[0] & 1) != 0;
    const bool stranger = (data[0] & 2) != 0;
    online::TestHub hub;
    std::unique_ptr<online::Service> self = testsupport::SignedInPlayer(hub);
    std::unique_ptr<online::Service> peer = testsupport::SignedInPlayer(hub);
    std::unique_ptr<online::Service> other = testsupport::SignedInPlayer(hub);
    Game* game = new Game();
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(host, host ? 0 : 1);
    CurrentWorld = level;
    {
        OnePeerSession session(self.get(), host ? NetSide::Host : NetSide::Client, PeerId(peer->GetUserId()));
        session.Reset();
        session.ChangeNetState(NET_STATE_PLAYING);
        size_t record = 0;
        for (size_t at = 1; at + 2 <= size; ++record) {
            const size_t length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
            online::Service& from = stranger && (record & 1) ? *other : *peer;
            if (length > 0) from.SendPacket(self->GetUserId(), data + at + 2, static_cast<uint32_t>(length),
                                            online::SendKind::Reliable);
            at += 2 + length;
            if (record % 4 == 3) {
                self->ProcessFrame();
                session.Update(1.0f / 60.0f);
            }
        }
        self->ProcessFrame();
        session.Update(1.0f / 60.0f);
        if (!NetSendEnabled || level->width != 24 || level->height != 16) __builtin_trap();
    }
    fuzzsupport::DropPeerCopies(*level);
    NetworkHelper::Instance()->outgoing.clear();
    NetworkHelper::Instance()->positions.clear();
    Game::ClearInstance();
    LobbyInstance::ClearInstance();
    return 0;
}
