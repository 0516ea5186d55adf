/*
 * Simulates an online back end inside one process, with several services meeting in a shared hub.
 * Each service registers itself with the hub and reaches the others through TestHub::Find. Lobbies
 * and stored statistics live in the hub and change at once, while listeners are told by tasks
 * posted to the service concerned. Packets are put straight into the receiver's in-flight queue.
 * Nothing arrives until the receiving service runs ProcessFrame, so a test has to run frames on
 * each service involved. Start, a sign-in request and a frame must come before calls that need a
 * user.
 */
#include "online/TestHub.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "online/ServiceParts.h"

namespace online {

namespace {
// User and lobby identifiers of a hub never meet: different top bytes.
constexpr uint64_t kUserBase = 0x0110000000000000ull;
// Lobby numbers are added from 1 upwards, so no lobby gets the identifier 0, which calls return
// for none.
constexpr uint64_t kLobbyBase = 0x0220000000000000ull;
}  // namespace

// One simulated user. Tasks meant for another service are posted to that service and capture it
// together with plain values, not the sender, so the sender may be destroyed before they run.
class HubService final : public ServiceParts {
public:
    HubService(TestHub& hub, int number) : hub_(hub) {
        id_ = kUserBase + static_cast<uint64_t>(number);
        ++hub_.servicesMade;
        // Numbers start at 1, names at index 0. With two names given, service 2 takes the second
        // and service 3 becomes "Player 3".
        size_t index = static_cast<size_t>(number - 1);
        name_ = index < hub_.personaNames.size() ? hub_.personaNames[index]
                                                 : "Player " + std::to_string(number);
        hub_.services_.push_back(this);
    }

    const char* BackendName() const override { return "in-process test hub"; }

    ~HubService() override {
        Vanish();
        // The hub holds plain pointers; without this, Find would go on returning the destroyed
        // service.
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
        // The scripted failure leaves started_ false, so Start can be tried again once the hub's
        // error is cleared.
        if (!hub_.startError.empty()) return Fail(ErrorKind::Failed, hub_.startError);
        // An empty expectation turns that check off. Both values are compared before answering,
        // and the error does not say which one differed.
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
        // signInError fails the request itself and no listener is called. signInRefusal below lets
        // the request succeed and reports the failure to the listeners in a frame.
        if (!hub_.signInError.empty()) return Fail(ErrorKind::Failed, hub_.signInError);
        if (!hub_.signInRefusal.empty()) {
            Error error{ErrorKind::Failed, hub_.signInRefusal};
            Post([this, error] {
                Listeners().Deliver<AuthListener>([&](AuthListener& l) { l.OnSignInFailed(error); });
            });
        } else {
            Post([this] {
                // Set inside the task, so the user counts as signed out until the frame runs, and
                // before the listeners are told, so that they can already make calls that need a
                // signed-in user.
                signedIn_ = true;
                hub_.deliveredState = kSignedInState;
                TellSignedIn();
            });
        }
        Succeed();
    }

    void ProcessFrame() override {
        ++hub_.processCalls;
        // Packets that are due become readable; held ones wait their frames.
        std::deque<Sent> still;
        for (Sent& sent : inFlight_) {
            // A packet held for 2 frames drops to 1 in the first, to 0 in the second and becomes
            // readable in the third. Packets sent later with a shorter hold overtake it.
            if (sent.holdFrames == 0) {
                Receive(std::move(sent.packet));
            } else {
                --sent.holdFrames;
                still.push_back(std::move(sent));
            }
        }
        inFlight_.swap(still);
        // Tasks run after the packets have moved, so a listener called here can already read this
        // frame's packets.
        RunPosted();
        Succeed();
    }

    void Stop() override {
        ++hub_.stopCalls;
        // A scripted failure returns before anything is torn down; the service stays started and
        // keeps its lobby.
        if (!hub_.stopError.empty()) return Fail(ErrorKind::Failed, hub_.stopError);
        Vanish();
        started_ = false;
        signedIn_ = false;
        // A sign-in still queued would otherwise set signedIn_ again in a frame after the stop.
        DropPosted();
        Succeed();
    }

    // ---- User and persona ---------------------------------------------------

    std::string GetPersonaName() const override { return name_; }
    // Works for every service registered with the hub, signed in or not; an unknown user gives an
    // empty name.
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
        // Both ends must be signed in, and a user cannot send to itself.
        if (!target || !target->Up() || target == this || !data || size == 0 || size > kMaxPacket) {
            Fail(ErrorKind::Failed, "the packet cannot be sent to that peer");
            return false;
        }
        Sent sent;
        sent.packet.sender = id_;
        sent.packet.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        if (kind == SendKind::Unreliable) {
            // Counts unreliable packets over the whole hub from 0, lost ones included, so a test's
            // loss and delay rules see one steady numbering. Reliable packets take no number and
            // are not held.
            uint32_t number = hub_.unreliableSent_++;
            if (hub_.loseUnreliable && hub_.loseUnreliable(number)) {
                ++hub_.packetsLost;
                // The sender is told of success, as it could not notice the loss on a real network
                // either.
                Succeed();
                return true;  // sent; the network lost it
            }
            if (hub_.delayUnreliable) sent.holdFrames = hub_.delayUnreliable(number);
        }
        target->inFlight_.push_back(std::move(sent));
        Succeed();
        return true;
    }

    // ---- Lobbies ------------------------------------------------------------

    void CreateLobby() override {
        if (!Running() || CurrentLobby()) {
            // When the user is not signed in, Running has already set the error; only the other
            // case needs its own.
            if (Running()) Fail(ErrorKind::InvalidState, "already in a lobby");
            return Post([this] { TellCreated(0, LobbyCreateResult::Failure); });
        }
        LobbyId id = kLobbyBase + ++hub_.lobbiesMade_;
        TestHub::Lobby& lobby = hub_.lobbies[id];
        lobby.owner = id_;
        lobby.members.push_back(id_);
        // The lobby already exists in the hub here, so others can list or join it before its
        // owner's listeners hear of it.
        Post([this, id] { TellOwnLobby(id); });
        Succeed();
    }

    void RequestLobbyList() override {
        // Taken before the check, so that a refused request does not leave its filters to the next
        // one.
        std::vector<LobbyFilter> filters = TakeFilters();
        if (!Running()) return Post([this] { TellList(0, true); });
        Post([this, filters] {
            std::vector<ListedLobby> found;
            // Lobbies are collected when the task runs, so one made or closed after the request is
            // still taken into account.
            for (const auto& [id, lobby] : hub_.lobbies) found.push_back({id, lobby.data});
            // The list is replaced before the listeners are told, so they can call GetLobbyByIndex
            // from the callback.
            list_ = ApplyLobbyFilters(found, filters);
            TellList(static_cast<uint32_t>(list_.size()), false);
        });
        Succeed();
    }

    void JoinLobby(LobbyId id) override {
        auto it = hub_.lobbies.find(id);
        LobbyEnterResult refusal = LobbyEnterResult::Success;
        // Being in any lobby, this one included, refuses the join. The test for an unknown lobby
        // must come before the member count, which reads through the iterator.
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
        // Copied before this user is added, so the joiner is not among the others; the posted task
        // keeps its own copy, as the members may change before it runs.
        std::vector<UserId> others = it->second.members;
        it->second.members.push_back(id_);
        for (UserId other : others) {
            if (HubService* s = hub_.Find(other)) s->Post([s, id, me = id_] { s->TellMemberEntered(id, me); });
        }
        Post([this, id, others] { TellJoined(id, others); });
        Succeed();
    }

    void LeaveLobby(LobbyId id) override {
        auto it = hub_.lobbies.find(id);
        if (it == hub_.lobbies.end() || !IsMember(it->second)) {
            return Fail(ErrorKind::InvalidState, "not in that lobby");
        }
        // Depart tells only those who remain, so the leaver gets its own notice below. If it was
        // the owner, the lobby is already gone when that notice arrives.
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
        // Lobby data is read directly from the hub, so there is nothing to fetch; the call only
        // checks that the lobby exists.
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
        // Visible to every service at once; no listener is told of the change.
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
        // The tasks run after the caller's buffer may have gone, so they carry copies. The sender
        // is a member too and receives its own message. Each service numbers messages for itself,
        // so the same message can have different numbers.
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        for (UserId member : it->second.members)
            if (HubService* s = hub_.Find(member))
                s->Post([s, id, me = id_, bytes] { s->TellMessage(id, me, bytes); });
        Succeed();
        return true;
    }

    // ---- Statistics ---------------------------------------------------------

    void RequestUserStats(UserId user) override {
        // Only the user's own statistics can be asked for; a refusal still reaches the listeners
        // later through RefuseStats.
        if (!Running() || user != id_) return RefuseStats(user, "no statistics of that user");
        Post([this, user] {
            // What this run set already stays over what was kept.
            TestHub::StoredStats kept = hub_.stored[id_];
            // Merging into a copy leaves the hub's record alone until StoreStats. With 5 kills and
            // 2 wins kept and kills set to 7 in this run, the result is 7 and 2. Values set
            // between the request and the frame win as well.
            for (auto& [name, value] : stats_.stats) kept.stats[name] = value;
            for (auto& [name, value] : stats_.achievements) kept.achievements[name] = value;
            stats_ = kept;
            TellStatsRetrieved(user);
        });
        Succeed();
    }

    bool StoreStats() override {
        if (!Running()) return false;
        ++hub_.storeCalls;
        // Replaces the whole record, so names kept in the hub but not yet merged by
        // RequestUserStats are dropped.
        hub_.stored[id_] = stats_;
        Succeed();
        return true;
    }

private:
    // A packet on its way; held ones wait that many frames of the receiver.
    struct Sent {
        Packet packet;
        uint32_t holdFrames = 0;
    };

    bool IsMember(const TestHub::Lobby& lobby) const {
        return std::find(lobby.members.begin(), lobby.members.end(), id_) != lobby.members.end();
    }

    // CreateLobby and JoinLobby refuse when this finds a lobby, which holds a user to one at a
    // time.
    LobbyId CurrentLobby() const {
        for (const auto& [id, lobby] : hub_.lobbies)
            if (IsMember(lobby)) return id;
        return 0;
    }

    // Finds any lobby of the hub, whether this user is in it or not, so listed lobbies can be
    // examined before joining.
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
        // Removed first, so the loop below reaches only the others.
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
        // Erased last, because lobby refers into this entry. The posted tasks hold only values and
        // do not need it.
        if (closes) hub_.lobbies.erase(it);
    }

    // A service that stops or goes is lost to the others.
    void Vanish() {
        // Identifiers are collected first, since Depart may erase a lobby and upset a loop over
        // the map.
        std::vector<LobbyId> mine;
        for (const auto& [id, lobby] : hub_.lobbies)
            if (IsMember(lobby)) mine.push_back(id);
        for (LobbyId id : mine) Depart(id, MemberChange::Disconnected);
        // Drops what was on its way to this user; packets it sent are in the receivers' queues and
        // still arrive.
        inFlight_.clear();
        DropPackets();
    }

    // Used up to the end of the destructor, so the hub must outlive its services.
    TestHub& hub_;
    std::string name_;
    bool started_ = false;
    // Filled by the senders' SendPacket and emptied by this service's own frames.
    std::deque<Sent> inFlight_;
};

// Returns null for a user without a living service, which callers have to check, since a lobby may
// list such a member.
HubService* TestHub::Find(UserId user) const {
    for (HubService* s : services_)
        if (s->Id() == user) return s;
    return nullptr;
}

BackendFactory TestHub::Factory() {
    return [this]() -> std::unique_ptr<Service> {
        // The number is worked out before the constructor raises servicesMade, so the first
        // service is number 1. The count does not go down when a service is destroyed, so
        // identifiers are not reused. The factory refers to the hub and must not be called after
        // it is gone.
        return std::make_unique<HubService>(*this, servicesMade + 1);
    };
}

}  // namespace online
