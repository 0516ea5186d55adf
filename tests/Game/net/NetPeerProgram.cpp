// One side of a network match in a process of its own, for the two-process
// test: a Game over the shipped archives, headless, loaded through its
// loading steps, and an online service of the back end the environment
// chooses (the LAN one for the test), its files in a user folder below the
// given folder.
//
//   net_peer_program host|join <folder> <descriptor>
//
// host: signs in, creates a lobby, waits for a member, makes the server and
// plays. join: signs in, finds the lobby by a search, joins it, makes the
// client with the lobby's owner as its server and plays. Both run frames
// until told "quit" or killed.
//
// The descriptor is a stream socket to the parent: the program writes
// report lines on it ("lobby", "member", "state N", "solid X Y", "cell X Y
// FG", "banner TEXT", "left", "lost", "fail TEXT") and reads commands from it, one a
// line: "solid" (a foreground block on both sides' shared ground),
// "dig X Y", "cell X Y", "quit".
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "net/GOGClient.h"
#include "net/GOGServer.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "online/LanBackend.h"
#include "online/OnlineService.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "ui/SpineScreenMessage.h"
#include "ui/StartDialog.h"
#include "data/BlockType.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "Platform.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
int channel = -1;
std::string pending;

void Report(const std::string& line) {
    const std::string text = line + "\n";
    if (write(channel, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(5);
}

// The next whole command line, if one came.
bool NextCommand(std::string& line) {
    char bytes[512];
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        const ssize_t got = read(channel, bytes, sizeof bytes);
        if (got == 0) {
            line = "quit";
            return true;
        }
        if (got < 0) return false;
        pending.append(bytes, static_cast<size_t>(got));
    }
}

// The game's log to the error output, for the parent to show on a failure.
class LogToErrors : public engLog::Listener {
public:
    void OnLogMessage(const wchar_t* text, unsigned) override {
        std::fprintf(stderr, "%s\n", TextConverter::Instance()->WideToUtf8(text ? text : L"").c_str());
    }
};

// What the online service answers, kept for the main loop.
class Answers : public online::LobbyCreatedListener,
                public online::LobbyEnteredListener,
                public online::LobbyListListener,
                public online::LobbyMemberStateListener {
public:
    void OnLobbyCreated(online::LobbyId l, online::LobbyCreateResult r) override {
        if (r == online::LobbyCreateResult::Success) lobby = l;
        createAnswered = true;
    }
    void OnLobbyEntered(online::LobbyId l, online::LobbyEnterResult r) override {
        entered = r == online::LobbyEnterResult::Success;
        if (entered) lobby = l;
        enterAnswered = true;
    }
    void OnLobbyList(uint32_t count, bool failed) override {
        listed = failed ? 0 : count;
        listAnswered = true;
    }
    void OnLobbyMemberStateChanged(online::LobbyId, online::UserId member, online::MemberChange change) override {
        changes.push_back({member, change});
    }

    online::LobbyId lobby = 0;
    bool createAnswered = false, enterAnswered = false, entered = false, listAnswered = false;
    uint32_t listed = 0;
    std::vector<std::pair<online::UserId, online::MemberChange>> changes;
};

// The program's lobby: the session's state and this side's role.
class PeerLobby : public Lobby {
public:
    bool IsServer() const override { return server; }
    bool HasSession() const override { return network != nullptr; }
    int GetOwnPlayerIndex() const override { return ownIndex; }
    bool IsOwnPlayer(int index) const override { return index == ownIndex; }
    bool server = false;
    int ownIndex = 0;
};

int32_t slotInUse = -1;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: net_peer_program host|join <folder> <descriptor>\n");
        return 2;
    }
    const bool hosting = std::string(argv[1]) == "host";
    const std::string folder = argv[2];
    channel = std::atoi(argv[3]);
    setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    std::error_code ignored;
    std::filesystem::create_directories(folder + "/online", ignored);
    std::filesystem::create_directories(folder + "/xdg", ignored);

    testsupport::TempDir dir;
    auto engine = testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK, true);
    SetEngineInterface(engine.get());
    int status = 0;
    {
        engGameApp app(L"1.2.3");
        LogToErrors logged;
        engLog::Instance()->AddListener(&logged);
        testsupport::StartHeadless(*engine);
        SeedRandom(hosting ? 5489u : 77u);
        Platform::rand_seed(1);
        LevelGenerator::SetFixedSeeds(7, 11);
        g_ProfileAccess.currentSlot = [] { return &slotInUse; };

        // The service: the LAN one when the environment asks for it, a lost
        // peer noticed within a second.
        online::LanSettings settings = online::LanSettingsFromEnvironment(folder + "/online");
        settings.peerTimeoutMin = 2000;
        settings.peerTimeoutMax = 4000;
        settings.searchWindow = 0.2;
        std::unique_ptr<online::Service> service = online::MakeLanService(settings);
        Answers answers;
        for (online::Listener* l : std::initializer_list<online::Listener*>{
                 static_cast<online::LobbyCreatedListener*>(&answers), static_cast<online::LobbyEnteredListener*>(&answers),
                 static_cast<online::LobbyListListener*>(&answers), static_cast<online::LobbyMemberStateListener*>(&answers)})
            service->Listeners().Register(l);
        service->Start(online::Credentials{});
        service->RequestSignIn();
        service->ProcessFrame();
        if (!service->IsSignedIn()) {
            Report("fail sign-in");
            return 3;
        }
        fcntl(channel, F_SETFL, fcntl(channel, F_GETFL) | O_NONBLOCK);

        Game* game = new Game();
        for (int i = 0; i < 40 && game->loading; ++i) game->Update(kFrame);
        if (game->mainMenuDialog) {
            game->mainMenuDialog->Hide();
            game->mainMenuDialog.Reset();
        }
        game->mode = GameMode::Play;
        game->paused = false;
        game->multiplayer = 1;
        auto* lobby = new PeerLobby();
        lobby->server = hosting;
        LobbyInstance::Instance()->SetLobby(lobby);
        Report("loaded " + std::to_string(game->world->width) + " " + std::to_string(game->world->height));

        const auto frame = [&] {
            service->ProcessFrame();
            if (lobby->network) lobby->network->Update(kFrame);
            game->Update(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const auto waitFor = [&](const std::function<bool()>& done, int seconds) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!done() && std::chrono::steady_clock::now() < end) frame();
            return done();
        };

        if (hosting) {
            service->CreateLobby();
            if (!waitFor([&] { return answers.createAnswered; }, 10) || !answers.lobby) {
                Report("fail lobby");
                return 3;
            }
            Report("lobby");
            if (!waitFor([&] { return service->GetLobbyMemberCount(answers.lobby) >= 2; }, 30)) {
                Report("fail no member");
                return 3;
            }
            Report("member");
            auto s = std::make_unique<GOGServer>();
            s->SetService(service.get());
            s->ownIdentity = GalaxyID(service->GetUserId());
            s->SetupClients(GalaxyID(answers.lobby));
            s->WelcomeClients();
            s->Reset();
            lobby->network = std::move(s);
        } else {
            bool found = false;
            for (int attempt = 0; attempt < 50 && !found; ++attempt) {
                answers.listAnswered = false;
                service->RequestLobbyList();
                waitFor([&] { return answers.listAnswered; }, 5);
                found = answers.listed > 0;
            }
            if (!found) {
                Report("fail no lobby");
                return 3;
            }
            const online::LobbyId target = service->GetLobbyByIndex(0);
            service->JoinLobby(target);
            if (!waitFor([&] { return answers.enterAnswered; }, 15) || !answers.entered) {
                Report("fail join");
                return 3;
            }
            Report("joined");
            // The member plays the host's world, not the one it loaded: an
            // empty World of its block types takes the transfer. Clear keeps
            // the point lists, which the transfer appends to.
            game->world->Clear(true);
            game->world->zombieSpawnPoints.clear();
            game->world->areaPoints.clear();
            auto c = std::make_unique<GOGClient>();
            c->SetService(service.get());
            c->ownIdentity = GalaxyID(service->GetUserId());
            c->expectedServer = GalaxyID(service->GetLobbyOwner(answers.lobby));
            c->Reset();
            lobby->ownIndex = 1;
            lobby->network = std::move(c);
        }

        int lastState = -1;
        std::string lastBanner;
        for (;;) {
            frame();
            const int state = lobby->network ? lobby->network->GetNetState() : 0;
            if (state != lastState) Report("state " + std::to_string(lastState = state));
            if (auto* client = dynamic_cast<BaseClient*>(lobby->network.get())) lobby->ownIndex = client->playerIndex;
            for (const auto& [member, change] : answers.changes) {
                if (!lobby->network) continue;
                if (change == online::MemberChange::Disconnected) {
                    lobby->network->OnPeerFailed(GalaxyID(member));
                    Report("lost");
                } else if (change == online::MemberChange::Left) {
                    lobby->network->RemovePeer(GalaxyID(member));
                    Report("left");
                }
            }
            answers.changes.clear();
            if (SpineScreenMessage* banner = SpineScreenMessage::PeekInstance())
                if (banner->showing && banner->text != lastBanner) Report("banner " + (lastBanner = banner->text));
            std::string command;
            if (!NextCommand(command)) continue;
            World& world = *game->world;
            int x = 0, y = 0;
            if (command == "quit") {
                if (lobby->network) lobby->network->Leave();
                for (int i = 0; i < 10; ++i) frame();
                break;
            } else if (command == "solid") {
                // A plain foreground block below the surface, near the home.
                bool done = false;
                for (int dy = 3; dy < 30 && !done; ++dy)
                    for (int dx = -20; dx <= 20 && !done; ++dx) {
                        const int cx = world.trackedCell.x + dx, cy = world.trackedCell.y + dy;
                        const WorldCell* cell = world.CellAt(cx, cy);
                        if (cell && cell->fg >= 0 && cell->fg != world.lavaType && world.GetBlockTypeAt(cx, cy) &&
                            !world.GetBlockTypeAt(cx, cy)->item) {
                            Report("solid " + std::to_string(cx) + " " + std::to_string(cy));
                            done = true;
                        }
                    }
                if (!done) Report("fail no solid");
            } else if (std::sscanf(command.c_str(), "dig %d %d", &x, &y) == 2) {
                world.DestroyBlock(x, y, -1, 0, 0, true, true);
                const WorldCell* cell = world.CellAt(x, y);
                Report("dug " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(cell ? cell->fg : -2));
            } else if (std::sscanf(command.c_str(), "cell %d %d", &x, &y) == 2) {
                const WorldCell* cell = world.CellAt(x, y);
                Report("cell " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(cell ? cell->fg : -2));
            }
        }
        lobby->network.reset();
        engLog::Instance()->RemoveListener(&logged);
        service->Stop();
        service.reset();
        std::_Exit(status);
    }
}
