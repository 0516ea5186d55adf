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

// The kinds of listeners a service can tell. The lobby, matchmaking,
// peer-to-peer and persona kinds join here with the multiplayer back ends.
enum class ListenerKind {
    Auth,
    ConnectionState,
    StatsRetrieved,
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

template <>
inline ListenerKind ListenerRegistry::KindOf<AuthListener>() { return ListenerKind::Auth; }
template <>
inline ListenerKind ListenerRegistry::KindOf<ConnectionStateListener>() {
    return ListenerKind::ConnectionState;
}
template <>
inline ListenerKind ListenerRegistry::KindOf<StatsRetrievedListener>() {
    return ListenerKind::StatsRetrieved;
}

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

    ListenerRegistry& Listeners() { return listeners_; }

protected:
    void Succeed();
    void Fail(ErrorKind kind, std::string message);

private:
    ListenerRegistry listeners_;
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

}  // namespace online
