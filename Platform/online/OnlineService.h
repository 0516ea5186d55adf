// Our own online-service layer: one service object per process, made by the
// chosen back end, with a process-wide record of the last error. Every call
// runs on the game thread; results of requests come back later, as
// callbacks to registered listeners, and only inside ProcessFrame, so the
// game sees them on its own thread at a fixed point of the frame.
//
// Nothing here throws: a call that fails leaves its reason in LastError(),
// and the next call that succeeds clears it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/Credentials.h"

namespace online {

enum class ErrorKind {
    Unavailable,         // no service behind this back end
    InvalidCredentials,  // the service refused the client identifier or secret
    InvalidState,        // a call out of order (sign-in before start, ...)
    Failed,              // the service reported a failure of its own
};

// Error texts come from the back end and never carry the credentials.
struct Error {
    ErrorKind kind = ErrorKind::Failed;
    std::string message;  // UTF-8
};

// Identifiers of users and lobbies: 64 bits, 0 for none.
using UserId = uint64_t;
using LobbyId = uint64_t;

// The kinds of listeners a service can tell.
enum class ListenerKind {
    Auth,
    ConnectionState,
    StatsRetrieved,
    LobbyList,
    LobbyCreated,
    LobbyEntered,
    LobbyLeft,
    LobbyMemberState,
    LobbyMessage,
    PersonaDataChanged,
};

class Listener {
public:
    virtual ~Listener() = default;
    virtual ListenerKind Kind() const = 0;
};

// The outcome of a sign-in request, and later losses of the sign-in.
class AuthListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::Auth; }
    virtual void OnSignedIn() = 0;
    virtual void OnSignInFailed(const Error& error) = 0;
    virtual void OnSignInLost() = 0;
};

// The service's connection state: a set of the flags below.
class ConnectionStateListener : public Listener {
public:
    static constexpr uint32_t kSignedIn = 1;
    static constexpr uint32_t kOnline = 2;
    ListenerKind Kind() const final { return ListenerKind::ConnectionState; }
    virtual void OnConnectionStateChanged(uint32_t flags) = 0;
};

// A user's statistics and achievements have arrived (or could not).
class StatsRetrievedListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::StatsRetrieved; }
    virtual void OnStatsRetrieved(uint64_t userId) = 0;
    virtual void OnStatsRetrieveFailed(uint64_t userId, const Error& error) = 0;
};

// The answer to a lobby list request: how many lobbies GetLobbyByIndex
// now gives; failed when the request could not be made or answered.
class LobbyListListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::LobbyList; }
    virtual void OnLobbyList(uint32_t count, bool failed) = 0;
};

enum class LobbyCreateResult { Success = 0, Failure = 1 };

class LobbyCreatedListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::LobbyCreated; }
    // The lobby is 0 unless created.
    virtual void OnLobbyCreated(LobbyId lobby, LobbyCreateResult result) = 0;
};

enum class LobbyEnterResult { Success = 0, DoesNotExist = 1, Full = 2, Error = 3 };

// The answer to a join, and the entry of its creator into a new lobby.
class LobbyEnteredListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::LobbyEntered; }
    virtual void OnLobbyEntered(LobbyId lobby, LobbyEnterResult result) = 0;
};

enum class LobbyLeaveReason { UserLeft = 1, Closed = 2, ConnectionLost = 3 };

class LobbyLeftListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::LobbyLeft; }
    virtual void OnLobbyLeft(LobbyId lobby, LobbyLeaveReason reason) = 0;
};

// What happened to another member of a lobby this user is in.
enum class MemberChange { Entered = 1, Left = 2, Disconnected = 4 };

class LobbyMemberStateListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::LobbyMemberState; }
    virtual void OnLobbyMemberStateChanged(LobbyId lobby, UserId member, MemberChange change) = 0;
};

// A message of a lobby this user is in; GetLobbyMessage gives its bytes.
class LobbyMessageListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::LobbyMessage; }
    virtual void OnLobbyMessageReceived(LobbyId lobby, UserId sender, uint32_t messageId,
                                        uint32_t length) = 0;
};

// A user's persona name is known (or changed).
class PersonaDataChangedListener : public Listener {
public:
    ListenerKind Kind() const final { return ListenerKind::PersonaDataChanged; }
    virtual void OnPersonaDataChanged(UserId user) = 0;
};

// The listeners of one service. A listener may register or unregister any
// listener, itself included, from inside a callback: a listener removed
// during a delivery is not called any more, one added is called from the
// next delivery on.
class ListenerRegistry {
public:
    // Once per listener; registering it again changes nothing.
    void Register(Listener* listener);
    void Unregister(Listener* listener);
    bool IsRegistered(const Listener* listener) const;
    size_t Count(ListenerKind kind) const;

    // Calls notify for every listener of T's kind registered now.
    template <class T>
    void Deliver(const std::function<void(T&)>& notify) {
        for (Listener* listener : Snapshot(KindOf<T>()))
            if (IsRegistered(listener)) notify(static_cast<T&>(*listener));
    }

private:
    template <class T>
    static ListenerKind KindOf();
    std::vector<Listener*> Snapshot(ListenerKind kind) const;

    std::vector<Listener*> listeners_;
};

#define ONLINE_LISTENER_KIND(Type, Value)                                  \
    template <>                                                            \
    inline ListenerKind ListenerRegistry::KindOf<Type>() { return ListenerKind::Value; }
ONLINE_LISTENER_KIND(AuthListener, Auth)
ONLINE_LISTENER_KIND(ConnectionStateListener, ConnectionState)
ONLINE_LISTENER_KIND(StatsRetrievedListener, StatsRetrieved)
ONLINE_LISTENER_KIND(LobbyListListener, LobbyList)
ONLINE_LISTENER_KIND(LobbyCreatedListener, LobbyCreated)
ONLINE_LISTENER_KIND(LobbyEnteredListener, LobbyEntered)
ONLINE_LISTENER_KIND(LobbyLeftListener, LobbyLeft)
ONLINE_LISTENER_KIND(LobbyMemberStateListener, LobbyMemberState)
ONLINE_LISTENER_KIND(LobbyMessageListener, LobbyMessage)
ONLINE_LISTENER_KIND(PersonaDataChangedListener, PersonaDataChanged)
#undef ONLINE_LISTENER_KIND

enum class SendKind { Unreliable, Reliable };
enum class Comparison { Equal, GreaterOrEqual, LowerOrEqual };

// The longest lobby message and peer packet a service carries.
inline constexpr uint32_t kMaxLobbyMessage = 1024;
inline constexpr uint32_t kMaxPacket = 64 * 1024;

// One back end's service. Each operation records its outcome as the last
// error (cleared on success).
class Service {
public:
    virtual ~Service() = default;

    // Starts the service for this game with its client credentials.
    virtual void Start(const Credentials& credentials) = 0;
    // Asks to sign in the user of the running client; the answer comes to
    // the auth and connection-state listeners.
    virtual void RequestSignIn() = 0;
    virtual bool IsSignedIn() const = 0;
    // Delivers every result that is pending to the listeners, on this thread.
    virtual void ProcessFrame() = 0;
    // Stops the service; the object stays until DestroyService.
    virtual void Stop() = 0;
    // Which back end this is, for the log.
    virtual const char* BackendName() const { return "offline"; }

    // The operations below belong to a service that runs; the base answers
    // each as a service that is not there (offline). Requests that expect a
    // listener's answer get exactly one, inside a later ProcessFrame, also
    // when they fail at once.

    // The signed-in user, 0 before the sign-in.
    virtual UserId GetUserId() const { return 0; }
    // Persona names, UTF-8; "" for a user this service does not know.
    virtual std::string GetPersonaName() const { return {}; }
    virtual std::string GetFriendPersonaName(UserId) const { return {}; }
    // Opens the invite overlay with the text a friend's game would join by.
    virtual void ShowInviteOverlay(const std::string& connectText);

    // Peer-to-peer packets, always on channel 0: reliable ones arrive whole
    // and in order, unreliable ones whole or not at all. False when not sent.
    virtual bool SendPacket(UserId peer, const void* data, uint32_t size, SendKind kind);
    // True when a packet waits; its size goes to size.
    virtual bool NextPacketSize(uint32_t* size);
    // How many packets wait to be read now.
    virtual uint32_t PendingPacketCount() const { return 0; }
    // Takes the next packet: its bytes (at most capacity; the rest is
    // dropped), its whole size and its sender, as the transport knows it.
    virtual bool ReadPacket(void* buffer, uint32_t capacity, uint32_t* size, UserId* sender);

    // Lobbies. A created lobby is public with room for two members; the
    // creator owns it and enters it.
    virtual void CreateLobby();
    // Filters of the next list request, cleared by it.
    virtual void AddLobbyListStringFilter(const std::string& key, const std::string& value);
    virtual void AddLobbyListNumericalFilter(const std::string& key, int32_t value,
                                             Comparison comparison);
    // Sorts the list by the distance of the key's value to value.
    virtual void AddLobbyListNearValueFilter(const std::string& key, int32_t value);
    virtual void RequestLobbyList();
    // 0 outside the last list.
    virtual LobbyId GetLobbyByIndex(uint32_t) const { return 0; }
    virtual void JoinLobby(LobbyId lobby);
    virtual void LeaveLobby(LobbyId lobby);
    virtual uint32_t GetLobbyMemberCount(LobbyId) const { return 0; }
    virtual UserId GetLobbyMemberByIndex(LobbyId, uint32_t) const { return 0; }
    virtual UserId GetLobbyOwner(LobbyId) const { return 0; }
    // Asks for a fresh copy of a listed lobby's data; false when it cannot.
    virtual bool RequestLobbyData(LobbyId lobby);
    // "" for an absent key or an unknown lobby.
    virtual std::string GetLobbyData(LobbyId, const std::string&) const { return {}; }
    // Only the owner sets data; false otherwise.
    virtual bool SetLobbyData(LobbyId lobby, const std::string& key, const std::string& value);
    // Reaches every member, the sender too.
    virtual bool SendLobbyMessage(LobbyId lobby, const void* data, uint32_t size);
    // Copies a received message (at most capacity bytes) and gives its
    // length; 0 for an unknown message.
    virtual uint32_t GetLobbyMessage(LobbyId lobby, uint32_t messageId, UserId* sender,
                                     void* buffer, uint32_t capacity);

    // Statistics (32-bit integers) and achievements of the signed-in user.
    virtual void RequestUserStats(UserId user);
    // 0 when never set; a set of this run shows at once.
    virtual int32_t GetStatInt(const std::string&) const { return 0; }
    virtual bool SetStatInt(const std::string& name, int32_t value);
    virtual bool GetAchievement(const std::string&) const { return false; }
    virtual bool SetAchievement(const std::string& name);
    // Keeps every changed value; false when it could not.
    virtual bool StoreStats();

    ListenerRegistry& Listeners() { return listeners_; }

protected:
    void Succeed();
    void Fail(ErrorKind kind, std::string message);
    // Queues an answer for the next ProcessFrame; RunPosted delivers what
    // was queued before it began (answers queued by a listener wait a frame).
    void Post(std::function<void()> answer);
    void RunPosted();
    void DropPosted() { posted_.clear(); }

private:
    ListenerRegistry listeners_;
    std::vector<std::function<void()>> posted_;
};

using BackendFactory = std::function<std::unique_ptr<Service>()>;

// The back end CreateService uses from now on; an empty factory brings back
// the default, the offline back end.
void SelectBackend(BackendFactory factory);

// Makes the service of the selected back end the current one (destroying a
// previous one) and returns it; clears the last error.
Service* CreateService();
// The current service, null when none was made or it was destroyed.
Service* CurrentService();
// Destroys the current service. The last error stays as it was, so a caller
// that destroys a failed service can still read why it failed.
void DestroyService();

// The error of the last failed call, null when the last call succeeded.
const Error* LastError();

// The text a friend's game joins a lobby by, for the invite overlay:
// "+connect_lobby " and the lobby identifier in unsigned decimal.
std::string ConnectLobbyText(LobbyId lobby);

// The lobby an invitation on the command line names: "+connect_lobby" and
// the identifier, as two arguments (as a launcher passes them) or as one.
// No invitation gives lobby 0 and no error; one whose identifier is not an
// unsigned decimal number from 1 to 2^64 - 1 gives lobby 0 and the reason.
struct ConnectLobbyArgument {
    LobbyId lobby = 0;
    std::string error;
};
ConnectLobbyArgument ParseConnectLobbyArguments(const std::vector<std::string>& arguments);

// Where the back ends write their log lines (one line, no line end); the
// game sends them to its log. Without a sink they go to standard error.
using LogSink = std::function<void(const std::string&)>;
void SetLogSink(LogSink sink);
void Log(const std::string& line);

}  // namespace online
