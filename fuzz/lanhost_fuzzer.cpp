// A lobby's owner under a hostile guest: a LAN service owns a lobby and a
// raw ENet connection sends it the input's packets, on the packet channel
// and the lobby channel, as a guest may (before and after saying who it
// is). Each packet: a byte whose bit 0 picks the channel, bit 1 asks for a
// new connection first and bit 2 a hello with the lobby's identifier before
// it, then a length byte and the bytes.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "online/LanBackend.h"
#include "online/LanProtocol.h"
#include "online/OnlineService.h"

namespace {

struct Stage {
    Stage() {
        online::SetLogSink([](const std::string&) {});
        char pattern[] = "/tmp/tolvane-lanhost-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "";
        online::LanSettings settings;
        settings.userFolder = folder;
        settings.personaName = "owner";
        port = static_cast<uint16_t>(50000 + getpid() % 10000);
        settings.discoveryPort = port;
        settings.broadcastAddress = "127.255.255.255";
        owner = online::MakeLanService(settings).release();
        owner->Start(online::Credentials{});
        owner->RequestSignIn();
        owner->ProcessFrame();
        owner->CreateLobby();
        owner->ProcessFrame();
        // The owner's port is not told; a search finds it.
        enet_initialize();
        client = enet_host_create(nullptr, 1, 2, 0, 0);
    }
    void Pump(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            owner->ProcessFrame();
            ENetEvent event;
            while (enet_host_service(client, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    connected = false;
                    peer = nullptr;
                }
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
            uint32_t size;
            online::UserId sender;
            uint8_t sink[64];
            while (owner->ReadPacket(sink, sizeof sink, &size, &sender)) {
                if (sender == 0) std::abort();  // a packet without a bound sender
            }
        }
    }
    // The owner's port, from its answer to a search as any guest finds it.
    uint16_t Find() {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
        std::vector<uint8_t> query = online::lan::EncodeQuery({1, 0});
        ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        uint16_t found = 0;
        uint8_t buffer[1500];
        for (int i = 0; i < 2000 && !found; ++i) {
            Pump(1);
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) continue;
            if (auto answer = online::lan::DecodeAnswer(buffer, static_cast<size_t>(got))) {
                found = answer->port;
                lobby = answer->lobby;
            }
        }
        ::close(fd);
        return found;
    }
    bool Connect() {
        if (peer) {
            // Told at once, so the lobby has room for the next one.
            enet_peer_disconnect_now(peer, 1);
            Pump(2);
        }
        peer = nullptr;
        connected = false;
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = ownerPort;
        peer = enet_host_connect(client, &address, 2, 0);
        for (int i = 0; i < 200 && peer && !connected; ++i) Pump(1);
        return connected;
    }
    std::string folder;
    online::Service* owner = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    uint16_t ownerPort = 0;
    uint16_t port = 0;
    online::LobbyId lobby = 0;
    uint64_t guests = 0;
};

Stage& TheStage() {
    static Stage* stage = new Stage();
    // The user folder goes with the process.
    static bool once = (std::atexit([] {
                            if (!TheStage().folder.empty()) std::filesystem::remove_all(TheStage().folder);
                        }),
                        true);
    (void)once;
    return *stage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stage& s = TheStage();
    if (s.ownerPort == 0) s.ownerPort = s.Find();
    if (s.ownerPort == 0) std::abort();
    size_t at = 0;
    while (at + 2 <= size) {
        uint8_t how = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        if ((how & 2) || !s.connected) {
            if (!s.Connect()) return 0;
        }
        if (how & 4) {
            // A hello the fuzzer could not guess: the lobby's own identifier.
            online::lan::LobbyMsg hello;
            hello.kind = online::lan::LobbyMsgKind::Hello;
            hello.user = 0x5000 + ++s.guests;
            hello.lobby = s.lobby;
            hello.name = "guest";
            std::vector<uint8_t> bytes = online::lan::EncodeLobbyMsg(hello);
            ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
            if (p && enet_peer_send(s.peer, 1, p) != 0) enet_packet_destroy(p);
        }
        ENetPacket* packet = enet_packet_create(data + at, length, ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(s.peer, how & 1, packet) != 0) enet_packet_destroy(packet);
        at += length;
        s.Pump(3);
    }
    return 0;
}
