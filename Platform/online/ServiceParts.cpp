/*
 * Keeps the shared state of the derived services: queues that a back end fills and callers drain,
 * and the calls that pass events to listeners. Incoming packets go through Receive into a queue
 * that NextPacketSize looks at and ReadPacket empties, with a byte total kept in step. Lobby
 * messages are stored under a running number before listeners hear that number, which
 * GetLobbyMessage then takes. Statistics and achievements change in memory only, and saving them
 * is left to the derived class. Their setters first ask Running, which by default needs a
 * signed-in user.
 */
#include "online/ServiceParts.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace online {

namespace {
// With 64 kept, storing message 65 pushes out message 1, which GetLobbyMessage then no longer
// finds here.
constexpr size_t kKeptMessages = 64;
}  // namespace

// Serving is virtual, so a back end can set its own condition. A false answer also replaces the
// last error, so callers can return at once without reporting one.
bool ServiceParts::Running() {
    if (Serving()) return true;
    Fail(ErrorKind::InvalidState, "the user is not signed in");
    return false;
}

// ---- Packets ----------------------------------------------------------------

void ServiceParts::Receive(Packet packet) {
    // Counted before the move, because the moved-from packet no longer holds its bytes.
    readableBytes_ += packet.bytes.size();
    readable_.push_back(std::move(packet));
}

// The queue and its byte total are reset together; WaitingBytes must equal the sum of the sizes
// still queued.
void ServiceParts::DropPackets() {
    readable_.clear();
    readableBytes_ = 0;
}

bool ServiceParts::NextPacketSize(uint32_t* size) {
    // An empty queue gives size 0 and false. A queued packet without bytes also gives size 0 but
    // true, so the return value is what tells them apart.
    if (size) *size = readable_.empty() ? 0 : static_cast<uint32_t>(readable_.front().bytes.size());
    return !readable_.empty();
}

// Takes the oldest packet off the queue even if it does not fit. With 100 bytes waiting and a
// capacity of 40, 40 bytes are copied, size becomes 100 and the other 60 are gone, so callers
// should ask NextPacketSize first. An empty queue is answered by the base class.
bool ServiceParts::ReadPacket(void* buffer, uint32_t capacity, uint32_t* size, UserId* sender) {
    if (readable_.empty()) return Service::ReadPacket(buffer, capacity, size, sender);
    Packet packet = std::move(readable_.front());
    readable_.pop_front();
    readableBytes_ -= packet.bytes.size();
    uint32_t whole = static_cast<uint32_t>(packet.bytes.size());
    if (buffer) std::memcpy(buffer, packet.bytes.data(), std::min(whole, capacity));
    if (size) *size = whole;
    if (sender) *sender = packet.sender;
    Succeed();
    return true;
}

// ---- Lobbies ----------------------------------------------------------------

void ServiceParts::AddLobbyListStringFilter(const std::string& key, const std::string& value) {
    filters_.AddString(key, value);
}

void ServiceParts::AddLobbyListNumericalFilter(const std::string& key, int32_t value,
                                               Comparison comparison) {
    filters_.AddNumerical(key, value, comparison);
}

void ServiceParts::AddLobbyListNearValueFilter(const std::string& key, int32_t value) {
    filters_.AddNear(key, value);
}

// Indexes the result of the last list request; an index past its end gives 0, which stands for no
// lobby.
LobbyId ServiceParts::GetLobbyByIndex(uint32_t index) const {
    return index < list_.size() ? list_[index] : 0;
}

uint32_t ServiceParts::GetLobbyMessage(LobbyId id, uint32_t messageId, UserId* sender, void* buffer,
                                       uint32_t capacity) {
    for (const Message& m : messages_) {
        // Both the number and the lobby must match, so a number from one lobby does not open a
        // message under another.
        if (m.id != messageId || m.lobby != id) continue;
        // Cut to the capacity; the count returned is this shortened one, unlike ReadPacket, which
        // reports the whole size.
        uint32_t n = std::min(static_cast<uint32_t>(m.bytes.size()), capacity);
        if (buffer && n) std::memcpy(buffer, m.bytes.data(), n);
        if (sender) *sender = m.sender;
        return n;
    }
    return Service::GetLobbyMessage(id, messageId, sender, buffer, capacity);
}

// ---- Statistics -------------------------------------------------------------

int32_t ServiceParts::GetStatInt(const std::string& name) const {
    // Looked up with find, so reading an unknown name gives 0 without adding an entry that would
    // later be stored.
    auto it = stats_.stats.find(name);
    return it == stats_.stats.end() ? 0 : it->second;
}

bool ServiceParts::SetStatInt(const std::string& name, int32_t value) {
    // Length is counted in bytes, and a name exactly as long as the bound is accepted.
    if (!Running() || name.empty() || name.size() > statNameBound_) return false;
    stats_.stats[name] = value;
    Succeed();
    return true;
}

bool ServiceParts::GetAchievement(const std::string& name) const {
    auto it = stats_.achievements.find(name);
    // An entry can exist and hold false, so finding the name is not enough.
    return it != stats_.achievements.end() && it->second;
}

bool ServiceParts::SetAchievement(const std::string& name) {
    if (!Running() || name.empty() || name.size() > statNameBound_) return false;
    stats_.achievements[name] = true;
    Succeed();
    return true;
}

// ---- Telling the listeners --------------------------------------------------

void ServiceParts::TellSignedIn() {
    // Connection listeners hear the new state before the sign-in listeners do.
    Listeners().Deliver<ConnectionStateListener>(
        [](ConnectionStateListener& l) { l.OnConnectionStateChanged(kSignedInState); });
    Listeners().Deliver<AuthListener>([](AuthListener& l) { l.OnSignedIn(); });
}

void ServiceParts::TellList(uint32_t count, bool failed) {
    Listeners().Deliver<LobbyListListener>([&](LobbyListListener& l) { l.OnLobbyList(count, failed); });
}

void ServiceParts::TellCreated(LobbyId id, LobbyCreateResult result) {
    Listeners().Deliver<LobbyCreatedListener>(
        [&](LobbyCreatedListener& l) { l.OnLobbyCreated(id, result); });
}

void ServiceParts::TellEntered(LobbyId id, LobbyEnterResult result) {
    Listeners().Deliver<LobbyEnteredListener>(
        [&](LobbyEnteredListener& l) { l.OnLobbyEntered(id, result); });
}

void ServiceParts::TellLeft(LobbyId id, LobbyLeaveReason reason) {
    Listeners().Deliver<LobbyLeftListener>([&](LobbyLeftListener& l) { l.OnLobbyLeft(id, reason); });
}

void ServiceParts::TellMember(LobbyId id, UserId member, MemberChange change) {
    Listeners().Deliver<LobbyMemberStateListener>(
        [&](LobbyMemberStateListener& l) { l.OnLobbyMemberStateChanged(id, member, change); });
}

void ServiceParts::TellOwnLobby(LobbyId id) {
    TellCreated(id, LobbyCreateResult::Success);
    TellEntered(id, LobbyEnterResult::Success);
}

void ServiceParts::TellJoined(LobbyId id, const std::vector<UserId>& others) {
    for (UserId other : others) TellPersona(other);
    TellEntered(id, LobbyEnterResult::Success);
}

void ServiceParts::TellMemberEntered(LobbyId id, UserId user) {
    TellPersona(user);
    TellMember(id, user, MemberChange::Entered);
}

void ServiceParts::TellPersona(UserId user) {
    Listeners().Deliver<PersonaDataChangedListener>(
        [&](PersonaDataChangedListener& l) { l.OnPersonaDataChanged(user); });
}

void ServiceParts::TellMessage(LobbyId id, UserId sender, const std::vector<uint8_t>& bytes) {
    // Numbers start at 1 and go up across all lobbies of this service. The local copy keeps m.id
    // valid for the listeners even if the stored message is pushed out meanwhile.
    Message m{++messagesSeen_, id, sender, bytes};
    // Stored before the delivery, so a listener can call GetLobbyMessage from inside its callback.
    messages_.push_back(m);
    if (messages_.size() > kKeptMessages) messages_.pop_front();
    uint32_t length = static_cast<uint32_t>(bytes.size());
    Listeners().Deliver<LobbyMessageListener>(
        [&](LobbyMessageListener& l) { l.OnLobbyMessageReceived(id, sender, m.id, length); });
}

void ServiceParts::TellStatsRetrieved(UserId user) {
    Listeners().Deliver<StatsRetrievedListener>(
        [user](StatsRetrievedListener& l) { l.OnStatsRetrieved(user); });
}

void ServiceParts::RefuseStats(UserId user, std::string message) {
    // The posted task runs after this call has returned, so it captures its own copy of the error
    // instead of a reference to it.
    Error error{ErrorKind::Failed, std::move(message)};
    Fail(error.kind, error.message);
    Post([this, user, error] {
        Listeners().Deliver<StatsRetrievedListener>(
            [&](StatsRetrievedListener& l) { l.OnStatsRetrieveFailed(user, error); });
    });
}

}  // namespace online
