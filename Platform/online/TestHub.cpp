#include "online/TestHub.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace online {

namespace {
// User and lobby identifiers of a hub never meet: different top bytes.
constexpr uint64_t kUserBase = 0x0110000000000000ull;
constexpr uint64_t kLobbyBase = 0x0220000000000000ull;
constexpr size_t kKeptMessages = 64;
}  // namespace

class HubService final : public Service {
public:
    HubService(TestHub& hub, int number)
        : hub_(hub), id_(kUserBase + static_cast<uint64_t>(number)) {
        ++hub_.servicesMade;
        size_t index = static_cast<size_t>(number - 1);
        name_ = index < hub_.personaNames.size() ? hub_.personaNames[index]
                                                 : "Player " + std::to_string(number);
        hub_.services_.push_back(this);
    }

    ~HubService() override {
        Vanish();
        hub_.services_.erase(std::remove(hub_.services_.begin(), hub_.services_.end(), this),
                             hub_.services_.end());
        ++hub_.servicesDestroyed;
    }

    UserId Id() const { return id_; }
    bool Up() const { return signedIn_; }

    // ---- Start, sign-in, frame ----------------------------------------------

    void Start(const Credentials& credentials) override {
        ++hub_.startCalls;
        if (started_) return Fail(ErrorKind::InvalidState, "the service is already started");
        if (!hub_.startError.empty()) return Fail(ErrorKind::Failed, hub_.startError);
        bool idOk = hub_.expectedClientId.empty() ||
                    credentials.clientId.Matches(hub_.expectedClientId);
        bool secretOk = hub_.expectedClientSecret.empty() ||
                        credentials.clientSecret.Matches(hub_.expectedClientSecret);
        if (!idOk || !secretOk)
            return Fail(ErrorKind::InvalidCredentials, "the service refused the client credentials");
        started_ = true;
        Succeed();
    }

    void RequestSignIn() override {
        ++hub_.signInCalls;
        if (!started_) return Fail(ErrorKind::InvalidState, "sign-in before the service started");
        if (!hub_.signInError.empty()) return Fail(ErrorKind::Failed, hub_.signInError);
        if (!hub_.signInRefusal.empty()) {
            Error error{ErrorKind::Failed, hub_.signInRefusal};
            Post([this, error] {
                Listeners().Deliver<AuthListener>([&](AuthListener& l) { l.OnSignInFailed(error); });
            });
        } else {
            Post([this] {
                signedIn_ = true;
                uint32_t flags = ConnectionStateListener::kSignedIn | ConnectionStateListener::kOnline;
                hub_.deliveredState = flags;
                Listeners().Deliver<ConnectionStateListener>(
                    [&](ConnectionStateListener& l) { l.OnConnectionStateChanged(flags); });
                Listeners().Deliver<AuthListener>([](AuthListener& l) { l.OnSignedIn(); });
            });
        }
        Succeed();
    }

    bool IsSignedIn() const override { return signedIn_; }

    void ProcessFrame() override {
        ++hub_.processCalls;
        // Packets that are due become readable; held ones wait their frames.
        std::deque<Packet> still;
        for (Packet& packet : inFlight_) {
            if (packet.holdFrames == 0) {
                readable_.push_back(std::move(packet));
            } else {
                --packet.holdFrames;
                still.push_back(std::move(packet));
            }
        }
        inFlight_.swap(still);
        RunPosted();
        Succeed();
    }

    void Stop() override {
        ++hub_.stopCalls;
        if (!hub_.stopError.empty()) return Fail(ErrorKind::Failed, hub_.stopError);
        Vanish();
        started_ = false;
        signedIn_ = false;
        DropPosted();
        Succeed();
    }

    // ---- User and persona ---------------------------------------------------

    UserId GetUserId() const override { return signedIn_ ? id_ : 0; }
    std::string GetPersonaName() const override { return name_; }
    std::string GetFriendPersonaName(UserId user) const override {
        HubService* other = hub_.Find(user);
        return other ? other->name_ : std::string();
    }

    void ShowInviteOverlay(const std::string& connectText) override {
        if (!Running()) return;
        hub_.overlayTexts.push_back(connectText);
        Succeed();
    }

    // ---- Packets ------------------------------------------------------------

    bool SendPacket(UserId peer, const void* data, uint32_t size, SendKind kind) override {
        if (!Running()) return false;
        HubService* target = hub_.Find(peer);
        if (!target || !target->Up() || target == this || !data || size == 0 || size > kMaxPacket) {
            Fail(ErrorKind::Failed, "the packet cannot be sent to that peer");
            return false;
        }
        Packet packet;
        packet.sender = id_;
        packet.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        if (kind == SendKind::Unreliable) {
            uint32_t number = hub_.unreliableSent_++;
            if (hub_.loseUnreliable && hub_.loseUnreliable(number)) {
                ++hub_.packetsLost;
                Succeed();
                return true;  // sent; the network lost it
            }
            if (hub_.delayUnreliable) packet.holdFrames = hub_.delayUnreliable(number);
        }
        target->inFlight_.push_back(std::move(packet));
        Succeed();
        return true;
    }

    bool NextPacketSize(uint32_t* size) override {
        if (size) *size = readable_.empty() ? 0 : static_cast<uint32_t>(readable_.front().bytes.size());
        return !readable_.empty();
    }

    uint32_t PendingPacketCount() const override { return static_cast<uint32_t>(readable_.size()); }

    bool ReadPacket(void* buffer, uint32_t capacity, uint32_t* size, UserId* sender) override {
        if (readable_.empty()) return Service::ReadPacket(buffer, capacity, size, sender);
        Packet packet = std::move(readable_.front());
        readable_.pop_front();
        uint32_t whole = static_cast<uint32_t>(packet.bytes.size());
        if (buffer) std::memcpy(buffer, packet.bytes.data(), std::min(whole, capacity));
        if (size) *size = whole;
        if (sender) *sender = packet.sender;
        Succeed();
        return true;
    }

    // ---- Lobbies ------------------------------------------------------------

    void CreateLobby() override {
        if (!Running() || CurrentLobby()) {
            if (Running()) Fail(ErrorKind::InvalidState, "already in a lobby");
            return Post([this] { TellCreated(0, LobbyCreateResult::Failure); });
        }
        LobbyId id = kLobbyBase + ++hub_.lobbiesMade_;
        TestHub::Lobby& lobby = hub_.lobbies[id];
        lobby.owner = id_;
        lobby.members.push_back(id_);
        Post([this, id] {
            TellCreated(id, LobbyCreateResult::Success);
            TellEntered(id, LobbyEnterResult::Success);
        });
        Succeed();
    }

    void AddLobbyListStringFilter(const std::string& key, const std::string& value) override {
        filters_.AddString(key, value);
    }
    void AddLobbyListNumericalFilter(const std::string& key, int32_t value,
                                     Comparison comparison) override {
        filters_.AddNumerical(key, value, comparison);
    }
    void AddLobbyListNearValueFilter(const std::string& key, int32_t value) override {
        filters_.AddNear(key, value);
    }

    void RequestLobbyList() override {
        std::vector<LobbyFilter> filters = filters_.Take();
        if (!Running()) {
            return Post([this] {
                Listeners().Deliver<LobbyListListener>([](LobbyListListener& l) { l.OnLobbyList(0, true); });
            });
        }
        Post([this, filters] {
            std::vector<ListedLobby> found;
            for (const auto& [id, lobby] : hub_.lobbies) found.push_back({id, lobby.data});
            list_ = ApplyLobbyFilters(found, filters);
            uint32_t count = static_cast<uint32_t>(list_.size());
            Listeners().Deliver<LobbyListListener>(
                [count](LobbyListListener& l) { l.OnLobbyList(count, false); });
        });
        Succeed();
    }

    LobbyId GetLobbyByIndex(uint32_t index) const override {
        return index < list_.size() ? list_[index] : 0;
    }

    void JoinLobby(LobbyId id) override {
        auto it = hub_.lobbies.find(id);
        LobbyEnterResult refusal = LobbyEnterResult::Success;
        if (!Running() || CurrentLobby()) {
            refusal = LobbyEnterResult::Error;
        } else if (it == hub_.lobbies.end()) {
            refusal = LobbyEnterResult::DoesNotExist;
        } else if (it->second.members.size() >= it->second.maxMembers) {
            refusal = LobbyEnterResult::Full;
        }
        if (refusal != LobbyEnterResult::Success) {
            Fail(ErrorKind::Failed, "the lobby cannot be joined");
            return Post([this, id, refusal] { TellEntered(id, refusal); });
        }
        std::vector<UserId> others = it->second.members;
        it->second.members.push_back(id_);
        for (UserId other : others) {
            if (HubService* s = hub_.Find(other)) s->Post([s, id, me = id_] {
                s->TellPersona(me);
                s->TellMember(id, me, MemberChange::Entered);
            });
        }
        Post([this, id, others] {
            for (UserId other : others) TellPersona(other);
            TellEntered(id, LobbyEnterResult::Success);
        });
        Succeed();
    }

    void LeaveLobby(LobbyId id) override {
        auto it = hub_.lobbies.find(id);
        if (it == hub_.lobbies.end() || !IsMember(it->second)) {
            return Fail(ErrorKind::InvalidState, "not in that lobby");
        }
        Depart(id, MemberChange::Left);
        Post([this, id] { TellLeft(id, LobbyLeaveReason::UserLeft); });
        Succeed();
    }

    uint32_t GetLobbyMemberCount(LobbyId id) const override {
        const TestHub::Lobby* lobby = Known(id);
        return lobby ? static_cast<uint32_t>(lobby->members.size()) : 0;
    }
    UserId GetLobbyMemberByIndex(LobbyId id, uint32_t index) const override {
        const TestHub::Lobby* lobby = Known(id);
        return lobby && index < lobby->members.size() ? lobby->members[index] : 0;
    }
    UserId GetLobbyOwner(LobbyId id) const override {
        const TestHub::Lobby* lobby = Known(id);
        return lobby ? lobby->owner : 0;
    }
    bool RequestLobbyData(LobbyId id) override {
        if (!Running() || !Known(id)) return false;
        Succeed();
        return true;
    }
    std::string GetLobbyData(LobbyId id, const std::string& key) const override {
        const TestHub::Lobby* lobby = Known(id);
        if (!lobby) return {};
        auto it = lobby->data.find(key);
        return it == lobby->data.end() ? std::string() : it->second;
    }
    bool SetLobbyData(LobbyId id, const std::string& key, const std::string& value) override {
        auto it = hub_.lobbies.find(id);
        if (!Running() || it == hub_.lobbies.end() || it->second.owner != id_ || key.empty()) {
            Fail(ErrorKind::InvalidState, "only the owner sets a lobby's data");
            return false;
        }
        it->second.data[key] = value;
        Succeed();
        return true;
    }

    bool SendLobbyMessage(LobbyId id, const void* data, uint32_t size) override {
        auto it = hub_.lobbies.find(id);
        if (!Running() || it == hub_.lobbies.end() || !IsMember(it->second) || !data || size == 0 ||
            size > kMaxLobbyMessage) {
            Fail(ErrorKind::Failed, "the lobby message cannot be sent");
            return false;
        }
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        for (UserId member : it->second.members)
            if (HubService* s = hub_.Find(member))
                s->Post([s, id, me = id_, bytes] { s->TellMessage(id, me, bytes); });
        Succeed();
        return true;
    }

    uint32_t GetLobbyMessage(LobbyId id, uint32_t messageId, UserId* sender, void* buffer,
                             uint32_t capacity) override {
        for (const Message& m : messages_) {
            if (m.id != messageId || m.lobby != id) continue;
            uint32_t n = std::min(static_cast<uint32_t>(m.bytes.size()), capacity);
            if (buffer && n) std::memcpy(buffer, m.bytes.data(), n);
            if (sender) *sender = m.sender;
            return n;
        }
        return Service::GetLobbyMessage(id, messageId, sender, buffer, capacity);
    }

    // ---- Statistics ---------------------------------------------------------

    void RequestUserStats(UserId user) override {
        if (!Running() || user != id_) {
            Error error{ErrorKind::Failed, "no statistics of that user"};
            Fail(error.kind, error.message);
            return Post([this, user, error] {
                Listeners().Deliver<StatsRetrievedListener>(
                    [&](StatsRetrievedListener& l) { l.OnStatsRetrieveFailed(user, error); });
            });
        }
        Post([this, user] {
            // What this run set already stays over what was kept.
            TestHub::StoredStats kept = hub_.stored[id_];
            for (auto& [name, value] : stats_.stats) kept.stats[name] = value;
            for (auto& [name, value] : stats_.achievements) kept.achievements[name] = value;
            stats_ = kept;
            Listeners().Deliver<StatsRetrievedListener>(
                [user](StatsRetrievedListener& l) { l.OnStatsRetrieved(user); });
        });
        Succeed();
    }

    int32_t GetStatInt(const std::string& name) const override {
        auto it = stats_.stats.find(name);
        return it == stats_.stats.end() ? 0 : it->second;
    }
    bool SetStatInt(const std::string& name, int32_t value) override {
        if (!Running() || name.empty()) return false;
        stats_.stats[name] = value;
        Succeed();
        return true;
    }
    bool GetAchievement(const std::string& name) const override {
        auto it = stats_.achievements.find(name);
        return it != stats_.achievements.end() && it->second;
    }
    bool SetAchievement(const std::string& name) override {
        if (!Running() || name.empty()) return false;
        stats_.achievements[name] = true;
        Succeed();
        return true;
    }
    bool StoreStats() override {
        if (!Running()) return false;
        ++hub_.storeCalls;
        hub_.stored[id_] = stats_;
        Succeed();
        return true;
    }

private:
    struct Packet {
        UserId sender = 0;
        std::vector<uint8_t> bytes;
        uint32_t holdFrames = 0;
    };
    struct Message {
        uint32_t id = 0;
        LobbyId lobby = 0;
        UserId sender = 0;
        std::vector<uint8_t> bytes;
    };

    bool Running() {
        if (signedIn_) return true;
        Fail(ErrorKind::InvalidState, "the user is not signed in");
        return false;
    }

    bool IsMember(const TestHub::Lobby& lobby) const {
        return std::find(lobby.members.begin(), lobby.members.end(), id_) != lobby.members.end();
    }

    LobbyId CurrentLobby() const {
        for (const auto& [id, lobby] : hub_.lobbies)
            if (IsMember(lobby)) return id;
        return 0;
    }

    const TestHub::Lobby* Known(LobbyId id) const {
        auto it = hub_.lobbies.find(id);
        return it == hub_.lobbies.end() ? nullptr : &it->second;
    }

    // Takes this user out of the lobby; the others are told the change, and
    // an owner's going closes the lobby for everyone.
    void Depart(LobbyId id, MemberChange change) {
        auto it = hub_.lobbies.find(id);
        if (it == hub_.lobbies.end()) return;
        TestHub::Lobby& lobby = it->second;
        lobby.members.erase(std::remove(lobby.members.begin(), lobby.members.end(), id_), lobby.members.end());
        bool closes = lobby.owner == id_;
        LobbyLeaveReason reason =
            change == MemberChange::Left ? LobbyLeaveReason::Closed : LobbyLeaveReason::ConnectionLost;
        for (UserId member : lobby.members) {
            HubService* s = hub_.Find(member);
            if (!s) continue;
            s->Post([s, id, me = id_, change, closes, reason] {
                s->TellMember(id, me, change);
                if (closes) s->TellLeft(id, reason);
            });
        }
        if (closes) hub_.lobbies.erase(it);
    }

    // A service that stops or goes is lost to the others.
    void Vanish() {
        std::vector<LobbyId> mine;
        for (const auto& [id, lobby] : hub_.lobbies)
            if (IsMember(lobby)) mine.push_back(id);
        for (LobbyId id : mine) Depart(id, MemberChange::Disconnected);
        inFlight_.clear();
        readable_.clear();
    }

    void TellCreated(LobbyId id, LobbyCreateResult result) {
        Listeners().Deliver<LobbyCreatedListener>(
            [&](LobbyCreatedListener& l) { l.OnLobbyCreated(id, result); });
    }
    void TellEntered(LobbyId id, LobbyEnterResult result) {
        Listeners().Deliver<LobbyEnteredListener>(
            [&](LobbyEnteredListener& l) { l.OnLobbyEntered(id, result); });
    }
    void TellLeft(LobbyId id, LobbyLeaveReason reason) {
        Listeners().Deliver<LobbyLeftListener>([&](LobbyLeftListener& l) { l.OnLobbyLeft(id, reason); });
    }
    void TellMember(LobbyId id, UserId member, MemberChange change) {
        Listeners().Deliver<LobbyMemberStateListener>(
            [&](LobbyMemberStateListener& l) { l.OnLobbyMemberStateChanged(id, member, change); });
    }
    void TellPersona(UserId user) {
        Listeners().Deliver<PersonaDataChangedListener>(
            [&](PersonaDataChangedListener& l) { l.OnPersonaDataChanged(user); });
    }
    void TellMessage(LobbyId id, UserId sender, const std::vector<uint8_t>& bytes) {
        Message m{++messagesSeen_, id, sender, bytes};
        messages_.push_back(m);
        if (messages_.size() > kKeptMessages) messages_.pop_front();
        uint32_t length = static_cast<uint32_t>(bytes.size());
        Listeners().Deliver<LobbyMessageListener>(
            [&](LobbyMessageListener& l) { l.OnLobbyMessageReceived(id, sender, m.id, length); });
    }

    TestHub& hub_;
    UserId id_;
    std::string name_;
    bool started_ = false;
    bool signedIn_ = false;
    std::deque<Packet> inFlight_;
    std::deque<Packet> readable_;
    LobbyFilterSet filters_;
    std::vector<LobbyId> list_;
    std::deque<Message> messages_;
    uint32_t messagesSeen_ = 0;
    TestHub::StoredStats stats_;
};

HubService* TestHub::Find(UserId user) const {
    for (HubService* s : services_)
        if (s->Id() == user) return s;
    return nullptr;
}

BackendFactory TestHub::Factory() {
    return [this]() -> std::unique_ptr<Service> {
        return std::make_unique<HubService>(*this, servicesMade + 1);
    };
}

}  // namespace online
