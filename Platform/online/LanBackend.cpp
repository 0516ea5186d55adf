/*
 * Runs lobbies, packets and statistics over a local network, with one ENet host for connections
 * and two UDP sockets for finding lobbies. The owner's process is the hub of a lobby: guests
 * connect to it alone, and it relays their messages and announces who comes and goes. ProcessFrame
 * drives the work: it takes in network events, ends searches and joins whose time is up, and then
 * calls RunPosted for the results handed to Post. Start has to succeed before sign-in, and lobby
 * requests are refused until both are done. The functions at the end build the service from
 * environment settings.
 */
#include "online/LanBackend.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "online/LanProtocol.h"
#include "online/LobbyFilters.h"
#include "online/ServiceParts.h"
#include "online/StatsFile.h"

namespace online {

namespace {

using namespace lan;

// ENet keeps the order within a channel, not between channels, so a lobby message being resent
// does not hold up the packets. The two numbers match the channel count of 2 given when the host
// is created and when it connects.
constexpr uint8_t kChannelPackets = 0;
constexpr uint8_t kChannelLobby = 1;
// Counts connections in both directions, as the same host accepts guests and connects to an owner.
constexpr size_t kPeerLimit = 8;
// A graceful disconnect carries this; a lost peer's carries 0.
constexpr uint32_t kGoodbye = 1;
// Bounds both the lobbies gathered by one search and the data requests still waiting for an
// answer.
constexpr size_t kMaxFound = 64;
// Count and bytes are limited separately, because many tiny packets and a few big ones fill memory
// in different ways. Both limits are met together at an average of 2048 bytes: 16384 times 2048 is
// 32 MiB.
constexpr size_t kMaxInbound = 16384;
constexpr size_t kMaxInboundBytes = 32u << 20;
constexpr double kHelloTimeout = 10.0;

// Services in this process that hold ENet open. ENet is set up for the first and torn down after
// the last, so one service closing does not pull it from under another. The count is a plain int:
// it has no protection against use from several threads.
int enetUsers = 0;

bool EnetAcquire() {
    if (enetUsers == 0 && enet_initialize() != 0) return false;
    ++enetUsers;
    return true;
}

void EnetRelease() {
    if (enetUsers > 0 && --enetUsers == 0) enet_deinitialize();
}

// Zero stands for no user and no lobby throughout, so a zero draw is thrown away and repeated.
uint64_t RandomId() {
    std::random_device device;
    uint64_t id = 0;
    while (id == 0) id = (static_cast<uint64_t>(device()) << 32) ^ device();
    return id;
}

std::string Join(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The user identifier of this user folder, made on first use.
std::optional<UserId> UserIdOfFolder(const std::string& folder) {
    const std::string path = Join(folder, kUserIdFile);
    bool missing = false;
    if (std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, 64, &missing)) {
        std::string text(bytes->begin(), bytes->end());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // The largest 64-bit number, 18446744073709551615, has 20 digits. A bigger one of the same
        // length, such as 99999999999999999999, passes here and is caught by errno below.
        bool digits = !text.empty() && text.size() <= 20 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            // strtoull reports an overflow through errno but does not clear it on success, so an
            // old value would look like a failure.
            errno = 0;
            unsigned long long id = std::strtoull(text.c_str(), nullptr, 10);
            if (errno == 0 && id != 0) return static_cast<UserId>(id);
        }
        const std::string aside = path + ".bad";
        Log("the user identifier file " + path + " is not readable as one; a new identifier is made");
        // The unusable file is moved aside before a new one is written, so its content is kept. If
        // that fails, no identifier is made and Start fails.
        if (std::rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
    } else if (!missing) {
        // The file is there but could not be read. Making a new identifier now would replace one
        // that may be good, and the user would turn into somebody else.
        Log("cannot read the user identifier file " + path);
        return std::nullopt;
    }
    UserId id = RandomId();
    std::string text = std::to_string(id) + "\n";
    // The identifier is handed out only once it is stored; otherwise the next run would come up as
    // another user.
    if (!WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()))) {
        Log("cannot write the user identifier file " + path);
        return std::nullopt;
    }
    return id;
}

// Opens an IPv4 socket on all interfaces that may broadcast; port 0 lets the system choose. Each
// step runs only if those before it succeeded, and a failure at any of them closes the socket and
// gives -1.
int OpenUdp(bool reuse, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    int on = 1;
    bool ok = ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    if (reuse) {
        // Every game process on the machine hears the searches.
        ok = ok && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
        ok = ok && ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    // The reuse options have to be set before this, as they decide whether a port already in use
    // may be bound.
    ok = ok && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    int flags = ok ? ::fcntl(fd, F_GETFL, 0) : -1;
    // Drain reads until the socket has nothing left; a blocking socket would stop the frame there.
    ok = ok && flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}


struct Member {
    UserId id = 0;
    std::string name;
};

// A lobby as this process knows it: its own, the one it joined, or one a
// search found.
struct LobbyState {
    LobbyId id = 0;
    UserId owner = 0;
    // A lobby created here keeps this default, the owner and one guest. A found or joined one
    // takes the number its owner sent.
    uint32_t maxMembers = 2;
    uint32_t memberCount = 0;  // of a found lobby; the members list otherwise
    std::vector<Member> members;
    LobbyData data;
    uint32_t address = 0;  // network order, of a found lobby's owner
    // In host order, as ENet takes it, unlike the address above.
    uint16_t port = 0;
};

// An incoming connection at the owner: bound to a user once it said hello.
struct Guest {
    UserId id = 0;
    // When the connection came in. It matters only while id is 0, for the time limit on the hello.
    double since = 0;
};

class LanService final : public ServiceParts {
public:
    explicit LanService(LanSettings settings) : ServiceParts(kMaxStatName), settings_(std::move(settings)) {
        // Deadlines are all compared with this clock, in seconds. The steady clock is the default
        // because a change of the system time would otherwise end searches and joins early or
        // stretch them. A clock given in the settings takes its place.
        if (!settings_.clock) {
            settings_.clock = [] {
                using namespace std::chrono;
                return duration<double>(steady_clock::now().time_since_epoch()).count();
            };
        }
        settings_.personaName = BoundName(settings_.personaName);
    }

    // Destroyed without Stop, the connections go without a goodbye: the
    // others find this player lost, as when a process ends abruptly.
    ~LanService() override { Close(); }

    const char* BackendName() const override { return "LAN"; }

    // ---- Start, sign-in, frame ----------------------------------------------

    void Start(const Credentials&) override {
        if (host_) return Fail(ErrorKind::InvalidState, "the service is already started");
        // Looked up before anything is opened, so a failure here leaves nothing to close.
        std::optional<UserId> id = UserIdOfFolder(settings_.userFolder);
        if (!id) return Fail(ErrorKind::Failed, "no user identifier in the user folder");
        if (!EnetAcquire()) return Fail(ErrorKind::Failed, "ENet cannot start");
        // Notes that this object holds a share of ENet, so that Close gives it back once and not
        // again on a second call.
        enet_ = true;
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        // The system picks a free port, which lets several games run on one machine. The port is
        // read back below and travels in the discovery answers.
        address.port = 0;
        host_ = enet_host_create(&address, kPeerLimit, 2, 0, 0);
        // Queries arrive on the shared, known port. They are sent from the second socket, whose
        // port belongs to this process alone, and since an owner answers to the port a query came
        // from, the answers reach the process that asked.
        discovery_ = OpenUdp(true, settings_.discoveryPort);
        search_ = OpenUdp(false, 0);
        ENetAddress bound{};
        if (!host_ || discovery_ < 0 || search_ < 0 || enet_socket_get_address(host_->socket, &bound) != 0) {
            // Copes with any mix of opened and failed parts, as it tests each one.
            Close();
            return Fail(ErrorKind::Failed, "the LAN back end cannot open its sockets");
        }
        port_ = bound.port;
        // ENet refuses bigger packets before it gathers their fragments.
        host_->maximumPacketSize = kMaxPacket;
        id_ = *id;
        statsPath_ = Join(settings_.userFolder, kStatsFile);
        Succeed();
    }

    void RequestSignIn() override {
        if (!host_) return Fail(ErrorKind::InvalidState, "sign-in before the service started");
        // Nobody to ask on a LAN: the user of the folder is signed in.
        Post([this] {
            // The host may have been closed between the request and this call.
            if (!host_) return;
            signedIn_ = true;
            TellSignedIn();
        });
        Succeed();
    }

    void ProcessFrame() override {
        if (host_) {
            // The pumps come before Expire, so an answer already waiting on a socket still counts
            // in the frame in which its deadline passes.
            PumpEnet();
            PumpDiscovery();
            PumpAnswers();
            Expire();
            // Sends what the pumps queued, such as a welcome or a relayed message, now and not
            // with the next frame's service call.
            enet_host_flush(host_);
        }
        // Outside the test for the host, since requests refused before the start post their
        // results too.
        RunPosted();
        Succeed();
    }

    void Stop() override {
        if (host_) {
            // A goodbye to everyone, sent at once.
            for (auto& [peer, guest] : guests_) enet_peer_disconnect_now(peer, kGoodbye);
            // The immediate disconnect raises no event on this side, so the entries are removed by
            // hand.
            guests_.clear();
            if (ownerPeer_) enet_peer_disconnect_now(ownerPeer_, kGoodbye);
            ownerPeer_ = nullptr;
        }
        // After the goodbyes, because closing destroys the host they are sent through.
        Close();
        DropPosted();
        Succeed();
    }

    // ---- User and persona ---------------------------------------------------

    std::string GetPersonaName() const override { return settings_.personaName; }
    std::string GetFriendPersonaName(UserId user) const override {
        // The second test keeps user 0 from matching an identifier that is not set yet.
        if (user == id_ && id_) return settings_.personaName;
        if (lobby_)
            for (const Member& m : lobby_->members)
                if (m.id == user) return m.name;
        return {};
    }

    void ShowInviteOverlay(const std::string& connectText) override {
        // No friends list on a LAN: the text is all a friend would need.
        if (!Running()) return;
        Log("invite: " + connectText);
        Succeed();
    }

    // ---- Packets ------------------------------------------------------------

    bool SendPacket(UserId peer, const void* data, uint32_t size, SendKind kind) override {
        if (!Running()) return false;
        ENetPeer* target = PeerOf(peer);
        if (!target || !data || size == 0 || size > kMaxPacket) {
            Fail(ErrorKind::Failed, "no connection to that peer");
            return false;
        }
        // Without the flag ENet does not resend a lost packet, and it drops one that arrives after
        // a later one on the channel.
        uint32_t flags = kind == SendKind::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(data, size, flags);
        // ENet takes over the packet only when the send succeeds; after a failure it still belongs
        // to this function and is destroyed here.
        if (!packet || enet_peer_send(target, kChannelPackets, packet) != 0) {
            if (packet) enet_packet_destroy(packet);
            Fail(ErrorKind::Failed, "the packet could not be queued");
            return false;
        }
        Succeed();
        return true;
    }

    // ---- Lobbies ------------------------------------------------------------

    void CreateLobby() override {
        if (!Running() || lobby_ || joining_) {
            if (signedIn_) Fail(ErrorKind::InvalidState, "already in a lobby");
            return Post([this] { TellCreated(0, LobbyCreateResult::Failure); });
        }
        lobby_.emplace();
        // No server hands out lobby numbers, so a random 64-bit one keeps the lobbies of different
        // owners apart.
        lobby_->id = RandomId();
        lobby_->owner = id_;
        lobby_->members.push_back({id_, settings_.personaName});
        owner_ = true;
        // Captured by value: the lobby may already be left when the posted call runs.
        LobbyId id = lobby_->id;
        Post([this, id] { TellOwnLobby(id); });
        Succeed();
    }

    void RequestLobbyList() override {
        std::vector<LobbyFilter> filters = TakeFilters();
        if (!Running() || searching_ || !Broadcast(DiscoveryQuery{++request_, 0})) {
            if (signedIn_ && searching_) Fail(ErrorKind::InvalidState, "a lobby search is running");
            return Post([this] { TellList(0, true); });
        }
        searching_ = true;
        searchFilters_ = std::move(filters);
        // The result is posted by Expire, at this time at the latest. Until then listed_ keeps the
        // previous result, so its lobbies can still be read and joined during the new search.
        searchEnd_ = Now() + settings_.searchWindow;
        lastAnswer_.reset();
        found_.clear();
        Succeed();
    }

    void JoinLobby(LobbyId id) override {
        if (!Running() || lobby_ || joining_ || id == 0) return RefuseJoin(id, LobbyEnterResult::Error);
        // One deadline for the whole join. Finding the owner, connecting and waiting for the
        // welcome share it, and no later stage extends it.
        joinEnd_ = Now() + settings_.joinTimeout;
        auto found = listed_.find(id);
        if (found != listed_.end()) {
            if (!Connect(id, found->second)) return RefuseJoin(id, LobbyEnterResult::Error);
            return Succeed();
        }
        // A lobby no search listed, as an invitation names it: its owner is
        // asked where it is, and the join goes on with the answer.
        if (!AskForLobby(id)) return RefuseJoin(id, LobbyEnterResult::Error);
        // Set together with lookup_, this marks a join that has no connection yet. Connect clears
        // lookup_ when the owner is found.
        joining_ = id;
        Succeed();
    }

    void LeaveLobby(LobbyId id) override {
        if (!lobby_ || lobby_->id != id) return Fail(ErrorKind::InvalidState, "not in that lobby");
        if (owner_) {
            // The delayed disconnect lets packets already queued go out first, so a last lobby
            // message is not lost. The guests are forgotten at once, and their later disconnect
            // events find no entry in OnDisconnect and change nothing.
            for (auto& [peer, guest] : guests_) enet_peer_disconnect_later(peer, kGoodbye);
            guests_.clear();
        } else if (ownerPeer_) {
            enet_peer_disconnect_later(ownerPeer_, kGoodbye);
            ownerPeer_ = nullptr;
        }
        // Starts sending now, without waiting for the next frame.
        enet_host_flush(host_);
        lobby_.reset();
        owner_ = false;
        Post([this, id] { TellLeft(id, LobbyLeaveReason::UserLeft); });
        Succeed();
    }

    uint32_t GetLobbyMemberCount(LobbyId id) const override {
        const LobbyState* lobby = Known(id);
        if (!lobby) return 0;
        // A found lobby knows only how many its answer said.
        bool mine = lobby_ && lobby == &*lobby_;
        return mine ? static_cast<uint32_t>(lobby->members.size()) : lobby->memberCount;
    }
    UserId GetLobbyMemberByIndex(LobbyId id, uint32_t index) const override {
        const LobbyState* lobby = Known(id);
        // A found lobby has no member list, only a count, so any index gives 0 for it.
        return lobby && index < lobby->members.size() ? lobby->members[index].id : 0;
    }
    UserId GetLobbyOwner(LobbyId id) const override {
        const LobbyState* lobby = Known(id);
        return lobby ? lobby->owner : 0;
    }

    bool RequestLobbyData(LobbyId id) override {
        if (!Running()) return false;
        if (lobby_ && lobby_->id == id) return Succeed(), true;  // kept up to date
        if (!listed_.count(id) || !Broadcast(DiscoveryQuery{++request_, id})) {
            Fail(ErrorKind::Failed, "the lobby is not known");
            return false;
        }
        // Ties the answer to the lobby asked for; PumpAnswers refreshes the listed entry when both
        // agree.
        dataRequests_[request_] = id;
        // Unanswered requests would pile up. The map is ordered by request number, so its first
        // entry is the oldest.
        if (dataRequests_.size() > kMaxFound) dataRequests_.erase(dataRequests_.begin());
        Succeed();
        return true;
    }

    std::string GetLobbyData(LobbyId id, const std::string& key) const override {
        const LobbyState* lobby = Known(id);
        if (!lobby) return {};
        auto it = lobby->data.find(key);
        return it == lobby->data.end() ? std::string() : it->second;
    }

    bool SetLobbyData(LobbyId id, const std::string& key, const std::string& value) override {
        // The lobby can be read after the test of owner_, because owner_ is true only while lobby_
        // holds a lobby: both are set in CreateLobby and cleared together in LeaveLobby and Close.
        if (!Running() || !owner_ || lobby_->id != id || key.empty() || key.size() > kMaxKey ||
            value.size() > kMaxValue) {
            Fail(ErrorKind::InvalidState, "only the owner sets a lobby's data, within its bounds");
            return false;
        }
        // The change is tried on a copy, so a refused value leaves the lobby as it was.
        LobbyData data = lobby_->data;
        data[key] = value;
        // The whole lobby must still fit one discovery answer.
        if (data.size() > kMaxDataEntries || EncodeAnswer(AnswerOf(0, data)).size() > kMaxDatagram) {
            Fail(ErrorKind::Failed, "the lobby's data would not fit its announcement");
            return false;
        }
        lobby_->data = std::move(data);
        LobbyMsg m;
        m.kind = LobbyMsgKind::Data;
        m.key = key;
        m.value = value;
        // Members get just the changed key. Someone who joins later receives the whole map in the
        // welcome.
        ToMembers(m);
        Succeed();
        return true;
    }

    bool SendLobbyMessage(LobbyId id, const void* data, uint32_t size) override {
        if (!Running() || !lobby_ || lobby_->id != id || !data || size == 0 || size > kMaxLobbyMessage) {
            Fail(ErrorKind::Failed, "the lobby message cannot be sent");
            return false;
        }
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        if (owner_) {
            Relay(id_, bytes);
        } else {
            // A member does not report its own message. It goes to the owner, whose relay includes
            // the sender, so the members all see the messages in the order the owner handled them.
            LobbyMsg m;
            m.kind = LobbyMsgKind::Say;
            m.bytes = std::move(bytes);
            if (!ownerPeer_ || !SendLobby(ownerPeer_, m)) {
                Fail(ErrorKind::Failed, "no connection to the lobby's owner");
                return false;
            }
        }
        Succeed();
        return true;
    }

    // ---- Statistics ---------------------------------------------------------

    void RequestUserStats(UserId user) override {
        if (!Running() || user != id_ || !Load()) return RefuseStats(user, "no statistics of that user here");
        Post([this, user] { TellStatsRetrieved(user); });
        Succeed();
    }

    // Also noted in set_, so that a value set before the file was read survives the reading; Load
    // lays set_ over what it finds.
    bool SetStatInt(const std::string& name, int32_t value) override {
        if (!ServiceParts::SetStatInt(name, value)) return false;
        set_.stats[name] = value;
        return true;
    }
    bool SetAchievement(const std::string& name) override {
        if (!ServiceParts::SetAchievement(name)) return false;
        set_.achievements[name] = true;
        return true;
    }
    bool StoreStats() override {
        // Never a store over values not read yet: they would be lost.
        if (!Running() || !Load()) return false;
        if (!StoreStatsFile(statsPath_, stats_)) {
            Fail(ErrorKind::Failed, "the statistics could not be written");
            return false;
        }
        Succeed();
        return true;
    }

private:
    double Now() const { return settings_.clock(); }

    bool Serving() const override { return signedIn_ && host_; }

    void Timeouts(ENetPeer* peer) {
        // The 0 keeps ENet's default for the retry limit; the two times are in milliseconds.
        enet_peer_timeout(peer, 0, settings_.peerTimeoutMin, settings_.peerTimeoutMax);
    }

    // Used by Stop, by the destructor and by a Start that failed half-way, so each part is tested
    // first and reset afterwards, and a second call does nothing more. The host goes before the
    // ENet share, since destroying it still needs the library. It takes its peers with it, which
    // is why the guest entries and ownerPeer_ have to go too.
    void Close() {
        if (host_) enet_host_destroy(host_);
        host_ = nullptr;
        if (enet_) EnetRelease();
        enet_ = false;
        if (discovery_ >= 0) ::close(discovery_);
        if (search_ >= 0) ::close(search_);
        discovery_ = search_ = -1;
        guests_.clear();
        ownerPeer_ = nullptr;
        lobby_.reset();
        owner_ = false;
        joining_ = 0;
        lookup_ = 0;
        searching_ = false;
        signedIn_ = false;
        DropPackets();
    }

    // Lobbies this process can answer about: its own or joined one first.
    const LobbyState* Known(LobbyId id) const {
        if (id == 0) return nullptr;
        if (lobby_ && lobby_->id == id) return &*lobby_;
        auto it = listed_.find(id);
        // The pointer holds only until listed_ or lobby_ changes, so use it at once and do not
        // store it.
        return it == listed_.end() ? nullptr : &it->second;
    }

    // Packets travel along the star: the owner reaches its guests and a guest reaches the owner,
    // while two guests have no connection to each other. A connection that has not said hello has
    // user 0 and is not found, as 0 is turned away first.
    ENetPeer* PeerOf(UserId user) const {
        if (user == 0 || user == id_) return nullptr;
        if (owner_) {
            for (auto& [peer, guest] : guests_)
                if (guest.id == user) return peer;
            return nullptr;
        }
        return lobby_ && ownerPeer_ && lobby_->owner == user ? ownerPeer_ : nullptr;
    }

    // Leaves joining_ alone, unlike FailJoin: a second join refused while one is under way must
    // not end the first.
    void RefuseJoin(LobbyId id, LobbyEnterResult refusal) {
        Fail(ErrorKind::Failed, "the lobby cannot be joined");
        Post([this, id, refusal] { TellEntered(id, refusal); });
    }

    // Connects to a found lobby's owner; its welcome ends the join.
    bool Connect(LobbyId id, const LobbyState& found) {
        ENetAddress address{};
        address.host = found.address;
        address.port = found.port;
        // This only starts the handshake. OnConnect sends the hello when it completes; a null peer
        // means that no connection slot is free.
        ENetPeer* peer = enet_host_connect(host_, &address, 2, 0);
        if (!peer) return false;
        Timeouts(peer);
        ownerPeer_ = peer;
        joining_ = id;
        // Kept to compare with the welcome, which must come from the owner the answer named.
        joinOwner_ = found.owner;
        // Ends the lookup stage. From here Expire treats the join as one waiting for its
        // connection and welcome.
        lookup_ = 0;
        return true;
    }

    // Asks every owner on the network for one lobby, again each search
    // window, as a datagram may be lost.
    bool AskForLobby(LobbyId id) {
        // Asking again for the same lobby keeps the request number, so a late answer to the first
        // datagram still counts.
        const uint32_t request = lookup_ == id ? lookupRequest_ : ++request_;
        if (!Broadcast(DiscoveryQuery{request, id})) return false;
        lookup_ = id;
        lookupRequest_ = request;
        lookupAgain_ = Now() + settings_.searchWindow;
        return true;
    }

    // The answer to a lookup: the join connects to its owner, or fails
    // when the lobby has no room.
    void OnLookupAnswer(const LobbyState& lobby) {
        listed_[lobby.id] = lobby;
        lookup_ = 0;
        // A lobby with 2 of 2 members fails here, without a connection being tried.
        if (lobby.memberCount >= lobby.maxMembers) return FailJoin(LobbyEnterResult::Full);
        if (!Connect(lobby.id, lobby)) FailJoin(LobbyEnterResult::Error);
    }

    // Lobby messages change the state members hold, so they go reliably and in order. ENet copies
    // the bytes when it creates the packet, so the local vector may go.
    bool SendLobby(ENetPeer* peer, const LobbyMsg& m) {
        std::vector<uint8_t> bytes = EncodeLobbyMsg(m);
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (!packet) return false;
        if (enet_peer_send(peer, kChannelLobby, packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    // At the owner: to every connection bound to a member, but the one left out.
    void ToMembers(const LobbyMsg& m, ENetPeer* except = nullptr) {
        for (auto& [peer, guest] : guests_)
            if (guest.id && peer != except) SendLobby(peer, m);
    }

    // The data is a parameter so that SetLobbyData can measure a map the lobby has not taken over
    // yet.
    DiscoveryAnswer AnswerOf(uint32_t request, const LobbyData& data) const {
        DiscoveryAnswer a;
        a.request = request;
        a.lobby = lobby_->id;
        a.owner = id_;
        a.port = port_;
        a.members = static_cast<uint8_t>(lobby_->members.size());
        a.maxMembers = static_cast<uint8_t>(lobby_->maxMembers);
        a.data = data;
        return a;
    }

    bool Broadcast(const DiscoveryQuery& query) {
        std::vector<uint8_t> bytes = EncodeQuery(query);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(settings_.discoveryPort);
        // inet_pton gives 1 only for a well-formed address; 0 means the text is not one.
        if (::inet_pton(AF_INET, settings_.broadcastAddress.c_str(), &to.sin_addr) != 1) {
            Log("the broadcast address " + settings_.broadcastAddress + " is not an IPv4 address");
            return false;
        }
        ssize_t sent = ::sendto(search_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (sent != static_cast<ssize_t>(bytes.size())) {
            Log(std::string("the lobby search could not be sent: ") + std::strerror(errno));
            return false;
        }
        return true;
    }

    // ---- Pumps --------------------------------------------------------------

    void PumpEnet() {
        ENetEvent event;
        // The timeout of 0 takes what is there without waiting, and the limit keeps a busy network
        // from holding up the frame. What is left over comes with the next one.
        for (uint32_t n = 0; n < settings_.maxEventsPerFrame && host_ && enet_host_service(host_, &event, 0) > 0; ++n) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: OnConnect(event.peer); break;
                case ENET_EVENT_TYPE_RECEIVE:
                    OnReceive(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
                    // A received packet belongs to this side. The handlers copy what they keep, so
                    // it can go as soon as they return.
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.peer, event.data == kGoodbye); break;
                case ENET_EVENT_TYPE_NONE: break;
            }
        }
    }

    // Hands each datagram waiting on the socket to take, with where it came
    // from, up to a frame's worth.
    template <class Take>
    void Drain(int fd, Take take) {
        // One byte more than the largest datagram: a longer one then shows a size over the limit,
        // where a buffer of the exact size would cut it to a length that looks valid.
        uint8_t buffer[kMaxDatagram + 1];
        for (uint32_t n = 0; n < settings_.maxEventsPerFrame; ++n) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            // An empty queue ends up here. A datagram of 0 bytes does not and is passed on.
            if (got < 0) break;
            take(buffer, static_cast<size_t>(got), from, length);
        }
    }

    // Malformed answers are counted per sender and reported once an
    // interval, so that a flood of them costs no more than a line.
    void NoteMalformed(uint32_t address) {
        constexpr double kReportInterval = 10.0;
        constexpr size_t kMaxSenders = 256;
        // Bounds the table. When 256 senders are known and a new one appears, the tallies start
        // afresh.
        if (malformed_.size() >= kMaxSenders && !malformed_.count(address)) malformed_.clear();
        MalformedTally& tally = malformed_[address];
        ++tally.count;
        const double now = Now();
        // The first bad answer from a sender is logged at once. If 49 more follow within the
        // interval and another comes 10 seconds after the first, that one is logged with a count
        // of 50.
        if (tally.reported && now - tally.since < kReportInterval) return;
        char text[INET_ADDRSTRLEN] = "?";
        in_addr in{};
        in.s_addr = address;
        ::inet_ntop(AF_INET, &in, text, sizeof text);
        Log(std::to_string(tally.count) + " malformed lobby announcement(s) from " + text + " dropped");
        tally.count = 0;
        tally.since = now;
        tally.reported = true;
    }

    void PumpDiscovery() {
        Drain(discovery_, [this](const uint8_t* data, size_t size, const sockaddr_in& from, socklen_t length) {
            std::optional<DiscoveryQuery> query = DecodeQuery(data, size);
            // Only an owner answers, as members do not hold the address others must connect to.
            if (!query || !owner_ || !lobby_) return;
            // A query for lobby 0 is meant for every owner; any other number only for the owner of
            // that lobby.
            if (query->lobby != 0 && query->lobby != lobby_->id) return;
            std::vector<uint8_t> answer = EncodeAnswer(AnswerOf(query->request, lobby_->data));
            ::sendto(discovery_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
        });
    }

    void PumpAnswers() {
        Drain(search_, [this](const uint8_t* data, size_t size, const sockaddr_in& from, socklen_t) {
            std::optional<DiscoveryAnswer> answer = DecodeAnswer(data, size);
            if (!answer) return NoteMalformed(from.sin_addr.s_addr);
            LobbyState lobby;
            lobby.id = answer->lobby;
            lobby.owner = answer->owner;
            lobby.maxMembers = answer->maxMembers;
            lobby.memberCount = answer->members;
            lobby.data = std::move(answer->data);
            // Where to connect comes from where the answer came from.
            lobby.address = from.sin_addr.s_addr;
            // The port does come from the answer: the datagram was sent from the discovery socket,
            // while connections go to the ENet port.
            lobby.port = answer->port;
            // An answer to a pending lookup goes on to the join and is not counted as a search
            // result. The request number and the lobby must both match, so a leftover from another
            // query cannot start a connection.
            if (lookup_ && joining_ == lookup_ && answer->request == lookupRequest_ && lobby.id == lookup_)
                return OnLookupAnswer(lobby);
            if (searching_ && answer->request == request_ && found_.size() < kMaxFound) {
                // A lobby that answers twice keeps one entry, the later one.
                found_[lobby.id] = lobby;
                lastAnswer_ = Now();
            }
            auto asked = dataRequests_.find(answer->request);
            if (asked != dataRequests_.end() && asked->second == lobby.id) {
                dataRequests_.erase(asked);
                auto listed = listed_.find(lobby.id);
                // Refreshes an entry only from the address it is listed under; an answer from
                // elsewhere cannot change where a join would connect.
                if (listed != listed_.end() && listed->second.address == lobby.address) listed->second = lobby;
            }
        });
    }

    void Expire() {
        double now = Now();
        // Ends a search early once answers have stopped coming. With a quiet time of 0.3 seconds
        // and the last answer 0.4 seconds into the search, it ends at 0.7. Before the first answer
        // there is nothing to measure from, so the full window runs.
        bool quiet = lastAnswer_ && settings_.searchQuiet > 0 && now >= *lastAnswer_ + settings_.searchQuiet;
        if (searching_ && (now >= searchEnd_ || quiet)) {
            searching_ = false;
            std::vector<ListedLobby> open;
            // Full lobbies are left out before the filters see the list.
            for (auto& [id, lobby] : found_)
                if (lobby.memberCount < lobby.maxMembers) open.push_back({id, lobby.data});
            list_ = ApplyLobbyFilters(open, searchFilters_);
            listed_.clear();
            // Keeps list_ and listed_ in step: the game sees the identifiers in list_, and a join
            // or a data read finds their details here.
            for (LobbyId id : list_) listed_[id] = found_[id];
            found_.clear();
            uint32_t count = static_cast<uint32_t>(list_.size());
            Post([this, count] { TellList(count, false); });
        }
        // The stages of a join, told apart by lookup_. The deadline is tested before asking again,
        // so a lookup out of time is not repeated. Nobody answering means that the lobby does not
        // exist; a known owner who stays silent after the connection was started is an error.
        if (joining_ && lookup_ && now >= joinEnd_) {
            Log("no owner of the lobby " + std::to_string(lookup_) + " answered");
            lookup_ = 0;
            FailJoin(LobbyEnterResult::DoesNotExist);
        } else if (joining_ && lookup_ && now >= lookupAgain_ && !AskForLobby(lookup_)) {
            lookup_ = 0;
            FailJoin(LobbyEnterResult::Error);
        } else if (joining_ && now >= joinEnd_) {
            Log("the lobby's owner did not answer the join");
            // A reset drops the connection without an event on this side, so OnDisconnect does not
            // report the same failure again.
            if (ownerPeer_) enet_peer_reset(ownerPeer_);
            ownerPeer_ = nullptr;
            FailJoin(LobbyEnterResult::Error);
        }
        // A connection that does not say hello within 10 seconds is dropped, since it occupies one
        // of the few connection slots. A bound guest has an id and stays.
        for (auto it = guests_.begin(); it != guests_.end();) {
            if (it->second.id == 0 && now - it->second.since > kHelloTimeout) {
                enet_peer_reset(it->first);
                it = guests_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- ENet events --------------------------------------------------------

    void OnConnect(ENetPeer* peer) {
        // ENet reports a finished handshake on both sides. This is the outgoing one, so the hello
        // with the lobby's number and this user's name follows.
        if (peer == ownerPeer_ && joining_) {
            LobbyMsg hello;
            hello.kind = LobbyMsgKind::Hello;
            hello.user = id_;
            hello.lobby = joining_;
            hello.name = settings_.personaName;
            SendLobby(peer, hello);
            return;
        }
        // Someone wants to join this process's lobby; it must say who first.
        Timeouts(peer);
        // Written as a whole, so nothing of an earlier connection remains if ENet reuses the peer
        // for a new one.
        guests_[peer] = Guest{0, Now()};
    }

    void OnReceive(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size) {
        if (channel == kChannelPackets) {
            // The sender is taken from the connection and not from the packet, and a connection
            // not bound to a user yet delivers nothing.
            UserId sender = SenderOf(peer);
            if (!sender || size == 0 || size > kMaxPacket) return;
            if (WaitingPackets() >= kMaxInbound || WaitingBytes() + size > kMaxInboundBytes) {
                Log("a peer floods the packet queue; a packet was dropped");
                return;
            }
            // Copied, as PumpEnet destroys the packet right after this call.
            Receive({sender, std::vector<uint8_t>(data, data + size)});
            return;
        }
        if (channel != kChannelLobby) return;
        std::optional<LobbyMsg> msg = DecodeLobbyMsg(data, size);
        if (!msg) {
            Log("a malformed lobby message was dropped");
            return;
        }
        if (peer == ownerPeer_) {
            FromOwner(*msg);
        } else if (guests_.count(peer)) {
            FromGuest(peer, *msg);
        }
    }

    // The identity a connection was bound to; 0 while it is not.
    UserId SenderOf(ENetPeer* peer) const {
        // The owner counts as a sender only after its welcome has set lobby_; packets arriving
        // before that are dropped.
        if (peer == ownerPeer_) return lobby_ && !owner_ ? lobby_->owner : 0;
        auto it = guests_.find(peer);
        return it == guests_.end() ? 0 : it->second.id;
    }

    void Refuse(ENetPeer* peer, LobbyEnterResult why) {
        LobbyMsg m;
        m.kind = LobbyMsgKind::Refuse;
        m.code = static_cast<uint8_t>(why);
        SendLobby(peer, m);
        // The delayed form lets the refusal go out before the connection closes.
        enet_peer_disconnect_later(peer, 0);
        // This ends the entry FromGuest holds a reference to, so a caller must return straight
        // after refusing.
        guests_.erase(peer);
    }

    void FromGuest(ENetPeer* peer, const LobbyMsg& m) {
        // OnReceive has checked that the entry exists, so this adds none.
        Guest& guest = guests_[peer];
        if (guest.id == 0) {
            if (m.kind != LobbyMsgKind::Hello) return Refuse(peer, LobbyEnterResult::Error);
            if (!owner_ || !lobby_ || lobby_->id != m.lobby) return Refuse(peer, LobbyEnterResult::DoesNotExist);
            // One identity, one connection: a second claim and a claim of the
            // owner's own identifier are refused.
            bool taken = m.user == id_;
            for (const Member& member : lobby_->members) taken = taken || member.id == m.user;
            if (taken) {
                Log("a connection claiming a user already in the lobby was refused");
                return Refuse(peer, LobbyEnterResult::Error);
            }
            // The owner is in the list too: with a limit of 2, the first guest gets in and the
            // second is refused as full.
            if (lobby_->members.size() >= lobby_->maxMembers) return Refuse(peer, LobbyEnterResult::Full);
            guest.id = m.user;
            Member joined{m.user, BoundName(m.name)};
            LobbyMsg announce;
            announce.kind = LobbyMsgKind::MemberJoined;
            announce.user = joined.id;
            announce.name = joined.name;
            // The newcomer is already bound and would be reached as well. It is left out because
            // its welcome carries the whole list.
            ToMembers(announce, peer);
            // Added before the welcome is built, since the joining side rejects a welcome that
            // does not list it.
            lobby_->members.push_back(joined);
            LobbyMsg welcome;
            welcome.kind = LobbyMsgKind::Welcome;
            welcome.lobby = lobby_->id;
            welcome.owner = id_;
            welcome.maxMembers = static_cast<uint8_t>(lobby_->maxMembers);
            for (const Member& member : lobby_->members) welcome.members.push_back({member.id, member.name});
            welcome.data = lobby_->data;
            SendLobby(peer, welcome);
            LobbyId id = lobby_->id;
            Post([this, id, user = joined.id] { TellMemberEntered(id, user); });
            return;
        }
        if (m.kind == LobbyMsgKind::Say && lobby_) Relay(guest.id, m.bytes);
        // Anything else from a member is not a member's to send.
    }

    // A lobby message reaches every member and the owner, under the sender
    // its connection says.
    void Relay(UserId sender, const std::vector<uint8_t>& bytes) {
        LobbyMsg m;
        m.kind = LobbyMsgKind::Message;
        m.user = sender;
        m.bytes = bytes;
        ToMembers(m);
        // The owner is not among its own guests, so its copy of the message is posted directly.
        LobbyId id = lobby_->id;
        Post([this, id, sender, bytes] { TellMessage(id, sender, bytes); });
    }

    void FromOwner(const LobbyMsg& m) {
        // Until the join is decided, only a refusal or a welcome is accepted; any other message
        // fails the join.
        if (joining_) {
            if (m.kind == LobbyMsgKind::Refuse) {
                enet_peer_disconnect_later(ownerPeer_, 0);
                ownerPeer_ = nullptr;
                return FailJoin(static_cast<LobbyEnterResult>(m.code));
            }
            bool self = false, owner = false;
            for (const MemberRecord& r : m.members) {
                self = self || r.id == id_;
                owner = owner || r.id == m.owner;
            }
            // The welcome must fit the request: the lobby asked for, the owner that was found, and
            // a member list holding both that owner and this user. An owner with this user's own
            // identifier is turned down, as the two could not be told apart.
            if (m.kind != LobbyMsgKind::Welcome || m.lobby != joining_ || m.owner != joinOwner_ || !self ||
                !owner || m.owner == id_) {
                Log("the lobby's owner answered the join wrongly");
                enet_peer_disconnect_later(ownerPeer_, 0);
                ownerPeer_ = nullptr;
                return FailJoin(LobbyEnterResult::Error);
            }
            lobby_.emplace();
            lobby_->id = m.lobby;
            lobby_->owner = m.owner;
            lobby_->maxMembers = m.maxMembers;
            for (const MemberRecord& r : m.members) lobby_->members.push_back({r.id, r.name});
            lobby_->data = m.data;
            owner_ = false;
            LobbyId id = joining_;
            // Cleared once lobby_ is filled, so the next message from the owner is handled as one
            // to a member.
            joining_ = 0;
            std::vector<UserId> others;
            for (const MemberRecord& r : m.members)
                if (r.id != id_) others.push_back(r.id);
            Post([this, id, others] { TellJoined(id, others); });
            return;
        }
        if (!lobby_ || owner_) return;
        LobbyId id = lobby_->id;
        auto& members = lobby_->members;
        auto member = [&](UserId user) {
            return std::find_if(members.begin(), members.end(), [user](const Member& x) { return x.id == user; });
        };
        switch (m.kind) {
            case LobbyMsgKind::MemberJoined:
                // Keeps the member list free of duplicates and within its bound, whatever the
                // owner sends.
                if (m.user == id_ || m.user == lobby_->owner || member(m.user) != members.end() ||
                    members.size() >= kMaxMembers)
                    return;
                members.push_back({m.user, m.name});
                Post([this, id, user = m.user] { TellMemberEntered(id, user); });
                break;
            case LobbyMsgKind::MemberLeft: {
                auto it = member(m.user);
                // The owner's own departure is not taken from a message: it shows as the end of
                // the connection and closes the lobby in OnDisconnect.
                if (it == members.end() || m.user == id_ || m.user == lobby_->owner) return;
                members.erase(it);
                MemberChange change = static_cast<MemberChange>(m.code);
                Post([this, id, user = m.user, change] { TellMember(id, user, change); });
                break;
            }
            case LobbyMsgKind::Data: lobby_->data[m.key] = m.value; break;
            case LobbyMsgKind::Message:
                // A message under a user who is not in the list is dropped, so the game hears only
                // from members it can look up.
                if (member(m.user) == members.end()) return;
                Post([this, id, sender = m.user, bytes = m.bytes] { TellMessage(id, sender, bytes); });
                break;
            default: break;
        }
    }

    void FailJoin(LobbyEnterResult why) {
        // Copied before it is cleared, as the posted result has to name the lobby.
        LobbyId id = joining_;
        joining_ = 0;
        Post([this, id, why] { TellEntered(id, why); });
    }

    void OnDisconnect(ENetPeer* peer, bool goodbye) {
        MemberChange change = goodbye ? MemberChange::Left : MemberChange::Disconnected;
        if (peer == ownerPeer_) {
            ownerPeer_ = nullptr;
            if (joining_) return FailJoin(LobbyEnterResult::Error);
            if (!lobby_ || owner_) return;
            LobbyId id = lobby_->id;
            UserId owner = lobby_->owner;
            // A lobby does not outlive its owner and no member takes over, so it ends here for
            // this process.
            lobby_.reset();
            listed_.erase(id);  // gone with its owner
            LobbyLeaveReason reason = goodbye ? LobbyLeaveReason::Closed : LobbyLeaveReason::ConnectionLost;
            // One posted call for both, so the game learns that the owner went before it learns
            // that the lobby is closed.
            Post([this, id, owner, change, reason] {
                TellMember(id, owner, change);
                TellLeft(id, reason);
            });
            return;
        }
        auto it = guests_.find(peer);
        if (it == guests_.end()) return;
        UserId user = it->second.id;
        guests_.erase(it);
        // A connection that ended before its hello was not announced to anybody, so its end is not
        // either.
        if (!user || !lobby_ || !owner_) return;
        auto& members = lobby_->members;
        members.erase(std::remove_if(members.begin(), members.end(), [user](const Member& m) { return m.id == user; }),
                      members.end());
        LobbyMsg left;
        left.kind = LobbyMsgKind::MemberLeft;
        left.user = user;
        left.code = static_cast<uint8_t>(change);
        // The entry of the one who left is already erased, so this reaches just those who remain.
        ToMembers(left);
        LobbyId id = lobby_->id;
        Post([this, id, user, change] { TellMember(id, user, change); });
    }

    // ---- Statistics ---------------------------------------------------------

    // Reads the file once; what this run set stays over what was read.
    bool Load() {
        if (statsLoaded_) return true;
        if (statsBlocked_) return false;
        StatsRecord read;
        // Only an unreadable file stops here. The other outcomes go on with what the record holds,
        // so a first run without a file works too.
        switch (LoadStatsFile(statsPath_, &read)) {
            case StatsLoad::Read:
            case StatsLoad::Missing:
            case StatsLoad::Corrupt: break;
            case StatsLoad::Unreadable:
                // Storing now would write over what could not be read.
                statsBlocked_ = true;
                Fail(ErrorKind::Failed, "the statistics file cannot be read");
                return false;
        }
        // If the file says 10 and this run set 12 before the reading, 12 stays; a name this run
        // did not touch keeps the file's value.
        for (auto& [name, value] : set_.stats) read.stats[name] = value;
        for (auto& [name, value] : set_.achievements) read.achievements[name] = value;
        stats_ = std::move(read);
        statsLoaded_ = true;
        return true;
    }

    LanSettings settings_;
    bool enet_ = false;
    ENetHost* host_ = nullptr;
    // The ENet port in host order, as sent in discovery answers.
    uint16_t port_ = 0;
    // Both sockets are -1 while closed, which is what Close tests.
    int discovery_ = -1;
    int search_ = -1;
    struct MalformedTally {
        uint64_t count = 0;
        double since = 0;
        bool reported = false;
    };
    std::map<uint32_t, MalformedTally> malformed_;

    std::map<ENetPeer*, Guest> guests_;  // at the owner
    ENetPeer* ownerPeer_ = nullptr;      // at a member (or one joining)
    std::optional<LobbyState> lobby_;    // own or joined
    bool owner_ = false;
    // The lobby being joined, from the request until the welcome or the failure, and 0 otherwise.
    // It is not set while lobby_ holds a lobby.
    LobbyId joining_ = 0;
    UserId joinOwner_ = 0;
    double joinEnd_ = 0;
    // A join by identifier waits for its owner's answer: the lobby, the
    // request asked with and when to ask again.
    LobbyId lookup_ = 0;
    uint32_t lookupRequest_ = 0;
    double lookupAgain_ = 0;

    std::vector<LobbyFilter> searchFilters_;
    bool searching_ = false;
    double searchEnd_ = 0;
    std::optional<double> lastAnswer_;  // of this search
    uint32_t request_ = 0;
    // Collects the answers of the running search and is emptied when it ends. The map below holds
    // what the last finished search listed, and lobbies found by a lookup.
    std::map<LobbyId, LobbyState> found_;
    std::map<LobbyId, LobbyState> listed_;
    std::map<uint32_t, LobbyId> dataRequests_;

    std::string statsPath_;
    StatsRecord set_;  // what this run set, kept over a later read
    bool statsLoaded_ = false;
    // Nothing clears this again: after one failed read this object neither reads nor stores
    // statistics.
    bool statsBlocked_ = false;
};

// Tries the account's login name, then the USER variable, then a fixed word, skipping empty ones,
// so the result is not empty.
std::string LoginName() {
    if (const passwd* entry = ::getpwuid(::getuid()))
        if (entry->pw_name && *entry->pw_name) return entry->pw_name;
    if (const char* user = std::getenv("USER"))
        if (*user) return user;
    return "Player";
}

}  // namespace

std::unique_ptr<Service> MakeLanService(LanSettings settings) {
    return std::make_unique<LanService>(std::move(settings));
}

LanSettings LanSettingsFromEnvironment(const std::string& userFolder) {
    LanSettings settings;
    settings.userFolder = userFolder;
    const char* name = std::getenv(kPersonaNameVariable);
    settings.personaName = name && *name ? name : LoginName();
    if (const char* port = std::getenv(kDiscoveryPortVariable)) {
        char* end = nullptr;
        long value = std::strtol(port, &end, 10);
        // The whole text must be a number from 1 to 65535. A trailing letter stops strtol before
        // the end, and an empty text gives 0, so both are refused and the default port stays.
        if (end && *end == '\0' && value > 0 && value < 65536) {
            settings.discoveryPort = static_cast<uint16_t>(value);
        } else {
            Log(std::string("the discovery port setting is not a port number; ") +
                std::to_string(settings.discoveryPort) + " is used");
        }
    }
    if (const char* address = std::getenv(kBroadcastVariable))
        if (*address) settings.broadcastAddress = address;
    return settings;
}

BackendFactory BackendFromEnvironment(const std::string& userFolder) {
    const char* backend = std::getenv(kBackendVariable);
    // The comparison is exact, so "LAN" in capitals does not choose this back end. The empty
    // factory tells the caller that none was chosen here.
    if (!backend || std::string(backend) != "lan") return {};
    LanSettings settings = LanSettingsFromEnvironment(userFolder);
    // Holds its own copy of the settings: the environment is read once, here, and later changes to
    // it do not reach the services made.
    return [settings]() -> std::unique_ptr<Service> { return MakeLanService(settings); };
}

}  // namespace online
