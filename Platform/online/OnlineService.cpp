/*
 * Keeps the current service, its factory, the log sink and the last error in one process-wide
 * state, and gives Service the answers of a back end that is not running. A request that fails
 * here records its error at once and posts a callback, which reaches the registered listeners when
 * the back end's ProcessFrame calls RunPosted. The end of the file writes and reads the invitation
 * text that names a lobby. Nothing takes a lock, so all of it relies on being called from one
 * thread.
 */
#include "online/OnlineService.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "online/OfflineBackend.h"

namespace online {

namespace {

// The last error lives here and not in the service, so that it can outlast the service that
// recorded it.
struct ProcessState {
    BackendFactory factory;
    std::unique_ptr<Service> service;
    std::optional<Error> lastError;
    LogSink logSink;
};

// Built on the first call, so it can be used even while other globals are still being initialised.
ProcessState& State() {
    static ProcessState state;
    return state;
}

}  // namespace

void ListenerRegistry::Register(Listener* listener) {
    // A second entry would make Deliver call the listener twice; with one entry, a single
    // Unregister is enough.
    if (listener && !IsRegistered(listener)) listeners_.push_back(listener);
}

// Compares pointers without following them, so null or an unknown listener changes nothing.
void ListenerRegistry::Unregister(Listener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                     listeners_.end());
}

bool ListenerRegistry::IsRegistered(const Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

size_t ListenerRegistry::Count(ListenerKind kind) const {
    // Calls Kind on each stored pointer. The registry does not own its listeners, so each must
    // unregister before it is destroyed.
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                             [kind](Listener* l) { return l->Kind() == kind; }));
}

// Deliver walks this copy because callbacks may change listeners_, and it checks each entry again
// with IsRegistered before calling it.
std::vector<Listener*> ListenerRegistry::Snapshot(ListenerKind kind) const {
    std::vector<Listener*> out;
    for (Listener* listener : listeners_)
        if (listener->Kind() == kind) out.push_back(listener);
    return out;
}

void Service::Succeed() { State().lastError.reset(); }

void Service::Fail(ErrorKind kind, std::string message) {
    State().lastError = Error{kind, std::move(message)};
}

void Service::Post(std::function<void()> answer) { posted_.push_back(std::move(answer)); }

void Service::RunPosted() {
    std::vector<std::function<void()>> due;
    // Emptying the queue first lets an answer call Post without disturbing the list being walked.
    // DropPosted called from an answer therefore clears only newer answers; the rest of due still
    // runs.
    due.swap(posted_);
    for (auto& answer : due) answer();
    // Answers queued meanwhile were appended to the emptied list: they wait.
}

namespace {
constexpr const char* kNoService = "no online service is running";
}

void Service::ShowInviteOverlay(const std::string&) { Fail(ErrorKind::Unavailable, kNoService); }

bool Service::SendPacket(UserId, const void*, uint32_t, SendKind) {
    Fail(ErrorKind::Unavailable, kNoService);
    return false;
}

bool Service::NextPacketSize(uint32_t* size) {
    // An empty queue is an ordinary result, so no error is recorded and LastError stays as it was.
    if (size) *size = 0;
    return false;
}

bool Service::ReadPacket(void*, uint32_t, uint32_t* size, UserId* sender) {
    if (size) *size = 0;
    if (sender) *sender = 0;
    return false;
}

void Service::CreateLobby() {
    Fail(ErrorKind::Unavailable, kNoService);
    // The answer uses this when it runs. The queue is a member of the service, so answers still
    // waiting are destroyed along with it.
    Post([this] {
        Listeners().Deliver<LobbyCreatedListener>(
            [](LobbyCreatedListener& l) { l.OnLobbyCreated(0, LobbyCreateResult::Failure); });
    });
}

void Service::AddLobbyListStringFilter(const std::string&, const std::string&) {}
void Service::AddLobbyListNumericalFilter(const std::string&, int32_t, Comparison) {}
void Service::AddLobbyListNearValueFilter(const std::string&, int32_t) {}

void Service::RequestLobbyList() {
    Fail(ErrorKind::Unavailable, kNoService);
    Post([this] {
        Listeners().Deliver<LobbyListListener>([](LobbyListListener& l) { l.OnLobbyList(0, true); });
    });
}

void Service::JoinLobby(LobbyId lobby) {
    Fail(ErrorKind::Unavailable, kNoService);
    // The identifier is captured so that the listener can tell which join failed.
    Post([this, lobby] {
        Listeners().Deliver<LobbyEnteredListener>(
            [lobby](LobbyEnteredListener& l) { l.OnLobbyEntered(lobby, LobbyEnterResult::Error); });
    });
}

void Service::LeaveLobby(LobbyId) { Fail(ErrorKind::Unavailable, kNoService); }

bool Service::RequestLobbyData(LobbyId) {
    Fail(ErrorKind::Unavailable, kNoService);
    return false;
}

bool Service::SetLobbyData(LobbyId, const std::string&, const std::string&) {
    Fail(ErrorKind::Unavailable, kNoService);
    return false;
}

bool Service::SendLobbyMessage(LobbyId, const void*, uint32_t) {
    Fail(ErrorKind::Unavailable, kNoService);
    return false;
}

uint32_t Service::GetLobbyMessage(LobbyId, uint32_t, UserId* sender, void*, uint32_t) {
    if (sender) *sender = 0;
    return 0;
}

void Service::RequestUserStats(UserId user) {
    Fail(ErrorKind::Unavailable, kNoService);
    Post([this, user] {
        // Built afresh when the answer runs, because later calls may have replaced or cleared the
        // last error by then.
        Error error{ErrorKind::Unavailable, kNoService};
        Listeners().Deliver<StatsRetrievedListener>(
            [&](StatsRetrievedListener& l) { l.OnStatsRetrieveFailed(user, error); });
    });
}

bool Service::SetStatInt(const std::string&, int32_t) {
    Fail(ErrorKind::Unavailable, kNoService);
    return false;
}

bool Service::SetAchievement(const std::string&) {
    Fail(ErrorKind::Unavailable, kNoService);
    return false;
}

bool Service::StoreStats() {
    Fail(ErrorKind::Unavailable, kNoService);
    return false;
}

// ParseConnectLobbyArguments reads this text back when it arrives as one argument, such as
// "+connect_lobby 42".
std::string ConnectLobbyText(LobbyId lobby) { return "+connect_lobby " + std::to_string(lobby); }

namespace {

constexpr const char* kConnectLobby = "+connect_lobby";

// Digits only, within 64 bits, not 0.
std::optional<LobbyId> LobbyNumber(const std::string& text) {
    // The largest 64-bit value has 20 digits; leading zeros count towards that length.
    if (text.empty() || text.size() > 20) return std::nullopt;
    LobbyId value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const LobbyId digit = static_cast<LobbyId>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap unnoticed. After
        // 1844674407370955161 a digit 5 gives exactly 2^64 - 1 and passes; a 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (value == 0) return std::nullopt;
    return value;
}

// What may be shown of an argument in a log line: printable ASCII, cut short.
std::string Shown(const std::string& text) {
    std::string shown;
    for (char c : text.substr(0, 40)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text.size() > 40 ? shown + "..." : shown;
}

}  // namespace

// The first invitation decides: once one is found, even a malformed one, later arguments are not
// read. The result never holds both a lobby and an error.
ConnectLobbyArgument ParseConnectLobbyArguments(const std::vector<std::string>& arguments) {
    ConnectLobbyArgument result;
    // The space belongs to the prefix, so an argument like "+connect_lobby42" is passed over and
    // not taken for an invitation.
    const std::string joined = std::string(kConnectLobby) + " ";
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string number;
        if (arguments[i] == kConnectLobby) {
            if (i + 1 >= arguments.size()) {
                result.error = "the invitation \"+connect_lobby\" names no lobby";
                return result;
            }
            // Taken whatever it is; another option in this place fails as a lobby number and is
            // reported.
            number = arguments[i + 1];
        } else if (arguments[i].rfind(joined, 0) == 0) {
            // The rest must be digits alone, so a second space before the number makes it an
            // error.
            number = arguments[i].substr(joined.size());
        } else {
            continue;
        }
        if (const std::optional<LobbyId> lobby = LobbyNumber(number)) {
            result.lobby = *lobby;
        } else {
            result.error = "the invitation's lobby \"" + Shown(number) + "\" is no lobby identifier";
        }
        return result;
    }
    return result;
}

void SetLogSink(LogSink sink) { State().logSink = std::move(sink); }

void Log(const std::string& line) {
    if (State().logSink) {
        State().logSink(line);
    } else {
        std::fprintf(stderr, "online: %s\n", line.c_str());
    }
}

// A running service is left alone; the factory is next used by CreateService.
void SelectBackend(BackendFactory factory) { State().factory = std::move(factory); }

Service* CreateService() {
    ProcessState& state = State();
    // The old service goes before the factory runs, so the two never exist side by side and
    // CurrentService gives null meanwhile.
    state.service.reset();
    state.service = state.factory ? state.factory() : MakeOfflineService();
    // Cleared last, to discard errors recorded while the old service was destroyed or the new one
    // was made.
    state.lastError.reset();
    return state.service.get();
}

Service* CurrentService() { return State().service.get(); }

void DestroyService() {
    // Out of the slot first: a back end's destructor may ask for the service.
    std::unique_ptr<Service> service = std::move(State().service);
    service.reset();
}

const Error* LastError() {
    const std::optional<Error>& error = State().lastError;
    // Points into the process state, so the next Succeed or Fail changes or ends what it refers
    // to; copy the error to keep it.
    return error ? &*error : nullptr;
}

}  // namespace online
