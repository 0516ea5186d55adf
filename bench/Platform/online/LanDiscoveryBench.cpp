// A lobby search of the LAN back end on the loopback, with its default
// search settings: 20 services of this process, each owning a lobby, answer
// one more service's list request, timed from `RequestLobbyList` to its
// `OnLobbyList` (budget 200 ms); beside it one round trip of the bare
// discovery socket in the same run (one search datagram broadcast, one
// answer back), the figure the back end is compared to.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "online/LanBackend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLobbies = 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A discovery port of this process alone, apart from the other LAN benchmarks'.
uint16_t BenchPort() { return static_cast<uint16_t>(30000 + (getpid() * 131 + 9127) % 20000); }

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-discovery-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

struct ListTold : online::LobbyListListener {
    void OnLobbyList(uint32_t n, bool f) override {
        count = n;
        failed = f;
        told = true;
    }
    bool told = false;
    bool failed = false;
    uint32_t count = 0;
};

struct LobbyMade : online::LobbyCreatedListener {
    void OnLobbyCreated(online::LobbyId made, online::LobbyCreateResult result) override {
        if (result == online::LobbyCreateResult::Success) lobby = made;
    }
    online::LobbyId lobby = 0;
};

std::unique_ptr<online::Service> SignedIn(const std::string& folder, const std::string& name) {
    online::LanSettings settings;
    settings.userFolder = folder;
    settings.personaName = name;
    settings.discoveryPort = BenchPort();
    settings.broadcastAddress = "127.255.255.255";
    std::unique_ptr<online::Service> service = online::MakeLanService(settings);
    service->Start(online::Credentials{});
    service->RequestSignIn();
    service->ProcessFrame();
    return service->IsSignedIn() ? std::move(service) : nullptr;
}

// One search datagram broadcast from a plain UDP socket to one bound on the
// discovery port, which answers it: the best of a few round trips, in ms;
// -1 when one is lost.
double BareRoundTripMs() {
    const int search = socket(AF_INET, SOCK_DGRAM, 0), discovery = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(search, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(discovery, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(discovery, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(BenchPort());
    const bool bound = bind(discovery, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    fcntl(search, F_SETFL, O_NONBLOCK);
    fcntl(discovery, F_SETFL, O_NONBLOCK);
    sockaddr_in to = at;
    inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
    uint8_t query[16] = {'s'}, answer[1400] = {'a'}, into[2048];
    double best = -1.0;
    for (int run = 0; bound && run < 20; ++run) {
        const auto t0 = Clock::now();
        const auto deadline = t0 + std::chrono::seconds(1);
        sendto(search, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        bool answered = false;
        while (!answered && Clock::now() < deadline) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            if (recvfrom(discovery, into, sizeof into, 0, reinterpret_cast<sockaddr*>(&from), &length) > 0)
                sendto(discovery, answer, 200, 0, reinterpret_cast<sockaddr*>(&from), length);
            answered = recv(search, into, sizeof into, 0) > 0;
        }
        if (!answered) {
            best = -1.0;
            break;
        }
        const double ms = Ms(Clock::now() - t0);
        best = best < 0 ? ms : std::min(best, ms);
    }
    close(search);
    close(discovery);
    return best;
}

void BM_LanSearchOfTwentyLobbies(benchmark::State& state) {
    const double bareMs = BareRoundTripMs();
    const std::string mark = std::to_string(getpid());
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<std::unique_ptr<LobbyMade>> made;
    std::vector<std::unique_ptr<online::Service>> owners;
    for (int i = 0; i < kLobbies; ++i) {
        folders.push_back(std::make_unique<Folder>());
        owners.push_back(SignedIn(folders.back()->path, "owner" + std::to_string(i)));
        if (!owners.back()) {
            state.SkipWithError("a LAN service did not start");
            return;
        }
        made.push_back(std::make_unique<LobbyMade>());
        owners.back()->Listeners().Register(made.back().get());
        owners.back()->CreateLobby();
    }
    Folder searcherFolder;
    std::unique_ptr<online::Service> searcher = SignedIn(searcherFolder.path, "searcher");
    if (!searcher) {
        state.SkipWithError("the searching service did not start");
        return;
    }
    ListTold list;
    searcher->Listeners().Register(&list);
    const auto frame = [&] {
        for (auto& owner : owners) owner->ProcessFrame();
        searcher->ProcessFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    // The lobbies are made at the owners' first frames; each carries this
    // run's mark, which the search asks for.
    for (int i = 0; i < 3; ++i) frame();
    for (int i = 0; i < kLobbies; ++i) {
        if (!made[i]->lobby || !owners[i]->SetLobbyData(made[i]->lobby, "run", mark)) {
            state.SkipWithError("a lobby was not made");
            return;
        }
    }
    double totalMs = 0.0, worstMs = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        list = ListTold{};
        searcher->AddLobbyListStringFilter("run", mark);
        const auto t0 = Clock::now();
        searcher->RequestLobbyList();
        const auto deadline = t0 + std::chrono::seconds(2);
        while (!list.told && Clock::now() < deadline) frame();
        const double ms = Ms(Clock::now() - t0);
        if (!list.told || list.failed || list.count != kLobbies) {
            searcher->Listeners().Unregister(&list);
            state.SkipWithError(("the search listed " + std::to_string(list.count) + " of 20 lobbies").c_str());
            return;
        }
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        ++runs;
    }
    searcher->Listeners().Unregister(&list);
    state.counters["lobbies"] = kLobbies;
    state.counters["list_ms"] = runs ? totalMs / static_cast<double>(runs) : 0.0;
    state.counters["budget_list_ms"] = 200.0;
    state.counters["worst_list_ms"] = worstMs;
    state.counters["budget_worst_list_ms"] = 200.0;
    state.counters["bare_round_trip_ms"] = bareMs;
}
BENCHMARK(BM_LanSearchOfTwentyLobbies)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
