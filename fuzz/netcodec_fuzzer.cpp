// Whole packets through the wire's codec table, so through every reader:
// byte 0 chooses the side (bit 0: the host) and the sender's player (bits 1
// and 2); then records of a little-endian uint16 length and that many bytes,
// each one packet, dispatched in a running network game over a small level
// of stone and air. The grid keeps its size and the echo flag is restored
// after every packet.
#include <algorithm>
#include <cstdint>

#include "FuzzLevel.h"
#include "LobbyFixtures.h"
#include "data/XmlLoader.h"
#include "net/NetCodec.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        World* made = fuzzsupport::NewStoneLevel();
        fuzzsupport::AddPeerObjectTypes(*made);
        return made;
    }();
    if (size < 1) return 0;
    const bool host = (data[0] & 1) != 0;
    const int32_t player = (data[0] >> 1) & 3;
    Game* game = new Game();
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(host, host ? 0 : 1);
    CurrentWorld = level;
    for (size_t at = 1; at + 2 <= size;) {
        const size_t length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        NetPacket packet;
        packet.data = data + at + 2;
        packet.size = length;
        packet.sender = 100 + player;
        packet.senderPlayer = host ? player : 0;
        packet.fromPeer = true;
        DispatchNetPacket(packet, host ? NetSide::Host : NetSide::Client);
        if (!NetSendEnabled || level->width != 24 || level->height != 16) __builtin_trap();
        at += 2 + length;
    }
    fuzzsupport::DropPeerCopies(*level);
    NetworkHelper::Instance()->outgoing.clear();
    NetworkHelper::Instance()->positions.clear();
    Game::ClearInstance();
    LobbyInstance::ClearInstance();
    return 0;
}
