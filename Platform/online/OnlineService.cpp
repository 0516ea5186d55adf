#include "online/OnlineService.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "online/OfflineBackend.h"

namespace online {

namespace {

struct ProcessState {
    BackendFactory factory;
    std::unique_ptr<Service> service;
    std::optional<Error> lastError;
};

ProcessState& State() {
    static ProcessState state;
    return state;
}

}  // namespace

void ListenerRegistry::Register(Listener* listener) {
    if (listener && !IsRegistered(listener)) listeners_.push_back(listener);
}

void ListenerRegistry::Unregister(Listener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                     listeners_.end());
}

bool ListenerRegistry::IsRegistered(const Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

size_t ListenerRegistry::Count(ListenerKind kind) const {
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                             [kind](Listener* l) { return l->Kind() == kind; }));
}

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

void SelectBackend(BackendFactory factory) { State().factory = std::move(factory); }

Service* CreateService() {
    ProcessState& state = State();
    state.service.reset();
    state.service = state.factory ? state.factory() : MakeOfflineService();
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
    return error ? &*error : nullptr;
}

}  // namespace online
