// The lobby data a searcher and a joiner of an online lobby read, over
// players of an in-process hub. Byte 0: the searcher's game-mode choice
// (bits 0 and 1), whether the data start from what this program writes
// (bit 2, so the list's filters let the lobby through), whether its owner
// is on the avoided list (bit 3) and the search phase (bits 4 and 5); the
// rest is key/value pairs, each ended by a zero byte and split at its first
// '=', set on a lobby of another player. The searcher lists it, then joins
// it: found names stay bounded, a lobby of an avoided owner is never found,
// an entered lobby leaves one game mode, and the level is one of the maps'.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "HubPlayers.h"
#include "LobbyFuzz.h"
#include "net/OnlineLobby.h"
#include "net/MultiplayerMaps.h"
#include "online/TestHub.h"
#include "session/Game.h"

using fuzzsupport::KnownLevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 1) return 0;
    const int choice = data[0] & 3;
    const bool matching = (data[0] & 4) != 0;
    const bool avoided = (data[0] & 8) != 0;
    const int phase = (data[0] >> 4) & 3;
    online::TestHub hub;
    std::unique_ptr<online::Service> owner = testsupport::SignedInPlayer(hub);
    std::unique_ptr<online::Service> searcher = testsupport::SignedInPlayer(hub);
    MatchLevelFile.clear();
    GameClock = 100.0f;
    {
        Ref<OnlineLobby> lobby = new OnlineLobby(searcher.get());
        lobby->gameModeChoice = choice;
        lobby->searchPhase = phase;
        if (avoided) lobby->avoidedOwners.push_back({PeerId(owner->GetUserId()), GameClock});

        owner->CreateLobby();
        owner->ProcessFrame();
        online::LobbyId id = 0;
        for (const auto& [made, record] : hub.lobbies)
            if (record.owner == owner->GetUserId()) id = made;
        if (!id) std::abort();
        online::LobbyData& values = hub.lobbies[id].data;
        if (matching)
            values = {{"map", "biome"}, {"md5", lobby->dataVersion}, {"ver", OnlineLobby::VersionText()},
                      {"skill", "0"},   {"foul_play", "0"},          {"pvp", "1"}, {"coop", "1"}};
        size_t at = 1;
        while (at < size) {
            const uint8_t* end = std::find(data + at, data + size, 0);
            const std::string pair(reinterpret_cast<const char*>(data + at), reinterpret_cast<const char*>(end));
            const size_t split = pair.find('=');
            if (split != std::string::npos && split > 0) values[pair.substr(0, split)] = pair.substr(split + 1);
            at = static_cast<size_t>(end - data) + 1;
        }

        lobby->RequestLobbyList();
        searcher->ProcessFrame();
        for (const auto& found : lobby->foundLobbies) {
            if (found.name.size() > 300) std::abort();
            if (avoided && found.id.value == id) std::abort();
        }

        lobby->foundLobbies.clear();
        lobby->JoinLobby(id);
        searcher->ProcessFrame();
        searcher->ProcessFrame();
        if (lobby->IsInLobby()) {
            if (lobby->gameModeChoice != LOBBY_CHOICE_COOP && lobby->gameModeChoice != LOBBY_CHOICE_VERSUS)
                std::abort();
            if (!lobby->agreed) std::abort();
        }
        if (!KnownLevel(MatchLevelFile)) std::abort();
    }
    MatchLevelFile.clear();
    GameClock = 0.0f;
    return 0;
}
