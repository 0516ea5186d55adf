// Lobby messages a member of an online lobby reads, over players of an
// in-process hub: the owner's online lobby takes whatever another member
// puts into the lobby. Byte 0: the owner's game-mode choice (bits 0 and 1)
// and whether the sender leaves before its messages arrive (bit 2); then
// records of a little-endian uint16 length and that many bytes, each one
// message of the member, delivered in frames of up to three. The choice
// only ever narrows, and the match level is one of the maps' own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "HubPlayers.h"
#include "LobbyFuzz.h"
#include "net/OnlineLobby.h"
#include "net/MultiplayerMaps.h"
#include "online/TestHub.h"

using fuzzsupport::KnownLevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 1) return 0;
    const int choice = data[0] & 3;
    const bool leaves = (data[0] & 4) != 0;
    online::TestHub hub;
    std::unique_ptr<online::Service> owner = testsupport::SignedInPlayer(hub);
    std::unique_ptr<online::Service> member = testsupport::SignedInPlayer(hub);
    MatchLevelFile.clear();
    {
        Ref<OnlineLobby> lobby = new OnlineLobby(owner.get());
        lobby->gameModeChoice = choice;
        lobby->CreateLobby();
        owner->ProcessFrame();
        if (!lobby->IsInLobby()) std::abort();
        const online::LobbyId id = lobby->lobbyId.value;
        member->JoinLobby(id);
        size_t record = 0;
        for (size_t at = 1; at + 2 <= size; ++record) {
            const size_t length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
            if (length > 0) member->SendLobbyMessage(id, data + at + 2, static_cast<uint32_t>(length));
            at += 2 + length;
            if (record % 3 == 2) {
                if (leaves) member->LeaveLobby(id);
                owner->ProcessFrame();
                member->ProcessFrame();
                if (leaves) member->JoinLobby(id);
            }
        }
        owner->ProcessFrame();
        if ((lobby->gameModeChoice & ~choice) != 0) std::abort();
        if (!KnownLevel(MatchLevelFile)) std::abort();
        if (lobby->agreed && MatchLevelFile.empty()) std::abort();
    }
    MatchLevelFile.clear();
    return 0;
}
