// The world transfer of a 500 x 500 level from the host's server to a
// joined client: through the in-process hub (the server's send of every
// packet to the client's World with the end applied), beside one memcpy of
// the same bytes in the same run; and over the LAN back end on the
// loopback (from the client's ready report, kind 6 {2}, to its kind 12
// applied), beside the same datagrams through a bare UDP socket pair.
// Each prints its figure beside its budget.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "HubPlayers.h"
#include "BenchEngine.h"
#include "framework/core/engLog.h"
#include "net/MatchClient.h"
#include "net/MatchServer.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "online/LanBackend.h"
#include "online/TestHub.h"
#include "world/BenchLevel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The sizes of the transfer's packets for the World, in their order.
std::vector<uint32_t> TransferSizes(const World& world) {
    std::vector<uint32_t> sizes;
    const int32_t n = world.width * world.height;
    for (int32_t i = 0; i < (n + 99) / 100; ++i) sizes.push_back(NetMsgWorldSlice::SIZE);
    for (int32_t i = 0; i < (n / 4 + 99) / 100; ++i) sizes.push_back(NetMsgWorldSlice::SIZE);
    for (size_t i = 0; i < (world.boxes.size() + 99) / 100; ++i) sizes.push_back(NetMsgWorldRecords::SIZE);
    for (size_t i = 0; i < world.zombieSpawnPoints.size(); ++i) sizes.push_back(NetMsgZombieSpawnPoint::SIZE);
    for (size_t i = 0; i < world.areaPoints.size(); ++i) sizes.push_back(NetMsgTriggerPoint::SIZE);
    sizes.push_back(NetMsgWorldHeader::SIZE);
    sizes.push_back(NetMsgLevelValues::SIZE);
    sizes.push_back(1);
    return sizes;
}

size_t Total(const std::vector<uint32_t>& sizes) {
    size_t total = 0;
    for (uint32_t s : sizes) total += s;
    return total;
}

// One memcpy of the bytes, the best of a few, in ms.
double MemcpyMs(size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5a), to(bytes);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, Ms(Clock::now() - t0));
    }
    return best;
}

// A server and a client of one lobby on the services, over the screen's
// 500 x 500 World (one World stands for both sides: the client's receivers
// write what the host's sender read).
struct Match {
    Match(online::Service* hostService, online::Service* clientService, online::LobbyId lobby)
        : host(hostService), joined(clientService) {
        server = std::make_unique<MatchServer>();
        server->SetService(host);
        server->ownIdentity = PeerId(host->GetUserId());
        server->SetupClients(PeerId(lobby));
        server->WelcomeClients();
        server->Reset();
        client = std::make_unique<MatchClient>();
        client->SetService(joined);
        client->ownIdentity = PeerId(joined->GetUserId());
        client->expectedServer = PeerId(host->GetUserId());
        client->Reset();
    }
    ~Match() {
        client.reset();
        server.reset();
        MatchType = MATCH_NONE;
        MatchStatsActive = 0;
    }
    void Frame() {
        joined->ProcessFrame();
        client->Update(kFrame);
        host->ProcessFrame();
        server->Update(kFrame);
    }
    bool Playing() const { return client->GetNetState() == NET_STATE_PLAYING; }

    online::Service* host;
    online::Service* joined;
    std::unique_ptr<MatchServer> server;
    std::unique_ptr<MatchClient> client;
};

// The ground both transfers carry, logging off; null (the run skipped)
// without an engine.
World* TransferGround(benchlevel::Screen& screen, benchmark::State& state) {
    engLog::Instance()->mask = 0;
    screen.BuildGround({});
    if (!screen.world) state.SkipWithError("no engine");
    return screen.world.Get();
}

void BM_WorldTransferThroughTheHub(benchmark::State& state) {
    benchlevel::Screen screen("world_transfer");
    World* ground = TransferGround(screen, state);
    if (!ground) return;
    World& world = *ground;
    online::TestHub hub;
    std::unique_ptr<online::Service> host = testsupport::SignedInPlayer(hub), joined = testsupport::SignedInPlayer(hub);
    host->CreateLobby();
    host->ProcessFrame();
    const online::LobbyId lobby = hub.lobbies.begin()->first;
    joined->JoinLobby(lobby);
    joined->ProcessFrame();
    host->ProcessFrame();
    Match match(host.get(), joined.get(), lobby);
    for (int i = 0; i < 20 && !match.Playing(); ++i) match.Frame();
    if (!match.Playing()) {
        state.SkipWithError("the first transfer did not end");
        return;
    }
    const std::vector<uint32_t> sizes = TransferSizes(world);
    double totalMs = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        match.client->netState = NET_STATE_READY_SYNC;
        match.server->clients[0].state = NET_STATE_READY_SYNC;
        const auto t0 = Clock::now();
        match.server->SendWorldToClient(match.server->clients[0]);
        for (int i = 0; i < 5 && !match.Playing(); ++i) {
            joined->ProcessFrame();
            match.client->Update(0.0f);
        }
        totalMs += Ms(Clock::now() - t0);
        ++runs;
        if (!match.Playing()) {
            state.SkipWithError("a transfer did not end");
            return;
        }
    }
    state.counters["packets"] = static_cast<double>(sizes.size());
    state.counters["bytes"] = static_cast<double>(Total(sizes));
    state.counters["transfer_ms"] = runs ? totalMs / static_cast<double>(runs) : 0.0;
    state.counters["budget_transfer_ms"] = 50.0;
    state.counters["memcpy_ms"] = MemcpyMs(Total(sizes));
    state.counters["times_memcpy"] = state.counters["transfer_ms"] / std::max(1e-6, double(state.counters["memcpy_ms"]));
    state.counters["budget_times_memcpy"] = 20.0;
}
BENCHMARK(BM_WorldTransferThroughTheHub)->Unit(benchmark::kMillisecond)->Iterations(10);

// Sends every datagram of the sizes from one socket to the other over the
// loopback and reads them all, in ms; a window of datagrams in flight keeps
// the receiver's buffer from overflowing.
double BareUdpMs(const std::vector<uint32_t>& sizes) {
    const int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = 0;
    bind(b, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    getsockname(b, reinterpret_cast<sockaddr*>(&at), &length);
    fcntl(b, F_SETFL, O_NONBLOCK);
    std::vector<uint8_t> bytes(NetMsgWorldRecords::SIZE, 0x33), into(65536);
    const auto t0 = Clock::now();
    size_t sent = 0, got = 0;
    const auto deadline = t0 + std::chrono::seconds(10);
    while (got < sizes.size() && Clock::now() < deadline) {
        while (sent < sizes.size() && sent - got < 64) {
            sendto(a, bytes.data(), sizes[sent], 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
            ++sent;
        }
        while (recv(b, into.data(), into.size(), 0) > 0) ++got;
    }
    const double ms = Ms(Clock::now() - t0);
    close(a);
    close(b);
    return got == sizes.size() ? ms : -1.0;
}

bool ServerPlays(Match& match, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (match.server->GetNetState() != NET_STATE_PLAYING && Clock::now() < end) match.Frame();
    return match.server->GetNetState() == NET_STATE_PLAYING;
}

void BM_WorldTransferOverTheLan(benchmark::State& state) {
    benchlevel::Screen screen("world_transfer_lan");
    World* ground = TransferGround(screen, state);
    if (!ground) return;
    World& world = *ground;
    BenchFolder hostFolder("lan_host"), joinFolder("lan_join");
    const auto make = [](const std::string& folder, const char* name) {
        online::LanSettings settings;
        settings.userFolder = folder;
        settings.personaName = name;
        settings.discoveryPort = static_cast<uint16_t>(30000 + (getpid() * 131 + 4409) % 20000);
        settings.broadcastAddress = "127.255.255.255";
        settings.searchWindow = 0.1;
        std::unique_ptr<online::Service> s = online::MakeLanService(settings);
        s->Start(online::Credentials{});
        s->RequestSignIn();
        s->ProcessFrame();
        return s;
    };
    std::unique_ptr<online::Service> host = make(hostFolder.path(), "host"), joined = make(joinFolder.path(), "joined");
    const auto pump = [&](const std::function<bool()>& done, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < end) {
            host->ProcessFrame();
            joined->ProcessFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    };
    host->CreateLobby();
    pump([] { return false; }, 0.05);
    // The joined side finds the host's lobby by a search.
    online::LobbyId lobby = 0;
    bool listed = false;
    for (int attempt = 0; attempt < 20 && !listed; ++attempt) {
        joined->RequestLobbyList();
        pump([] { return false; }, 0.15);
        lobby = joined->GetLobbyByIndex(0);
        listed = lobby != 0;
    }
    if (!listed) {
        state.SkipWithError("no lobby found");
        return;
    }
    joined->JoinLobby(lobby);
    if (!pump([&] { return host->GetLobbyMemberCount(lobby) >= 2; }, 5.0)) {
        state.SkipWithError("no member joined");
        return;
    }
    Match match(host.get(), joined.get(), lobby);
    const auto play = [&](double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!match.Playing() && Clock::now() < end) match.Frame();
        return match.Playing();
    };
    if (!play(10.0) || !ServerPlays(match, 10.0)) {
        state.SkipWithError("the first transfer did not end");
        return;
    }
    const std::vector<uint32_t> sizes = TransferSizes(world);
    double totalMs = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        // The client reports ready again (kind 6 {2}) at its next update.
        match.client->netState = NET_STATE_STARTED;
        match.server->netState = NET_STATE_READY_SYNC;
        match.server->clients[0].state = NET_STATE_STARTED;
        const auto t0 = Clock::now();
        if (!play(10.0)) {
            state.SkipWithError("a transfer did not end");
            return;
        }
        totalMs += Ms(Clock::now() - t0);
        ++runs;
        state.PauseTiming();
        // The client's report of play reaches the server, which starts the
        // match again, before the next transfer.
        if (!ServerPlays(match, 10.0)) {
            state.SkipWithError("the server did not start the match");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["packets"] = static_cast<double>(sizes.size());
    state.counters["bytes"] = static_cast<double>(Total(sizes));
    state.counters["transfer_ms"] = runs ? totalMs / static_cast<double>(runs) : 0.0;
    state.counters["budget_transfer_ms"] = 1000.0;
    state.counters["bare_udp_ms"] = BareUdpMs(sizes);
    state.counters["times_bare_udp"] =
        state.counters["transfer_ms"] / std::max(1e-6, double(state.counters["bare_udp_ms"]));
    state.counters["budget_times_bare_udp"] = 10.0;
}
BENCHMARK(BM_WorldTransferOverTheLan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
