// One frame of the online lobby while it searches: the service's answer to
// the last list request (50 lobbies of a test hub, each with the data this
// program writes and a name), then Lobby::Update, which asks for the next
// list. Printed beside its budget of 0.1 ms. The log is not set up, so its
// lines cost nothing here.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HubPlayers.h"
#include "net/OnlineLobby.h"
#include "net/OnlineAvailability.h"
#include "online/TestHub.h"

namespace {

constexpr int kLobbies = 50;
constexpr float kFrame = 1.0f / 60.0f;

void BM_LobbySearchFrame(benchmark::State& state) {
    OnlineServiceAvailable = true;
    online::TestHub hub;
    std::unique_ptr<online::Service> service = testsupport::SignedInPlayer(hub);
    Ref<OnlineLobby> lobby = new OnlineLobby(service.get());
    lobby->gameModeChoice = LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS;
    for (int i = 0; i < kLobbies; ++i) {
        online::TestHub::Lobby record;
        record.owner = 1000 + static_cast<online::UserId>(i);
        record.members = {record.owner};
        record.data = {{"user_id", std::to_string(record.owner)},
                       {"lobby_type", "open"},
                       {"options", "3"},
                       {"foul_play", std::to_string(i % 7)},
                       {"skill", "0"},
                       {"md5", lobby->dataVersion},
                       {"ver", OnlineLobby::VersionText()},
                       {"pvp", "1"},
                       {"coop", "1"},
                       {"map", "biome"},
                       {"joinable", "true"},
                       {"name", "Lobby of player " + std::to_string(i)}};
        hub.lobbies[0x7000 + static_cast<online::LobbyId>(i)] = record;
    }
    lobby->Begin();
    // The first request, so every frame measured has an answer to take.
    lobby->Update(kFrame);
    size_t found = 0;
    for (auto _ : state) {
        service->ProcessFrame();
        found = lobby->foundLobbies.size();
        // Found lobbies would be joined; the search is what is measured.
        lobby->foundLobbies.clear();
        lobby->Update(kFrame);
        benchmark::DoNotOptimize(found);
    }
    if (found != kLobbies) state.SkipWithError("the list answer did not hold every lobby");
    state.counters["budget_us"] = 100.0;
    state.counters["lobbies"] = static_cast<double>(found);
    lobby = nullptr;
}
BENCHMARK(BM_LobbySearchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
