// A listener of every kind that writes what it is told as short lines, for
// the online tests: "created <lobby> 0", "entered <lobby> 0", "member <lobby>
// <user> 1", "persona <user>", "message <lobby> <sender> <text>", ...
#pragma once

#include <string>
#include <vector>

#include "online/OnlineService.h"

namespace onlinetest {

// Turns the callbacks of ten listener interfaces into text lines, kept in arrival order, so a test
// can compare a whole run of events as strings. The constructor registers the object once per
// interface and the destructor takes the same registrations back through the stored service
// reference, so the service must outlive the recorder. Most callbacks only format their arguments;
// the message callback also asks the service for the text. A test then drains the lines with Take
// or looks for a single one with Has.
class Recorder : public online::AuthListener,
                 public online::ConnectionStateListener,
                 public online::StatsRetrievedListener,
                 public online::LobbyListListener,
                 public online::LobbyCreatedListener,
                 public online::LobbyEnteredListener,
                 public online::LobbyLeftListener,
                 public online::LobbyMemberStateListener,
                 public online::LobbyMessageListener,
                 public online::PersonaDataChangedListener {
public:
    explicit Recorder(online::Service& service) : service_(service) {
        for (online::Listener* l : All()) service_.Listeners().Register(l);
    }
    ~Recorder() override {
        // All() yields the same addresses as at construction, which is what lets the registry find
        // each entry again. The bases are still whole while this body runs.
        for (online::Listener* l : All()) service_.Listeners().Unregister(l);
    }

    void OnSignedIn() override { Add("signed in"); }
    void OnSignInFailed(const online::Error&) override { Add("sign-in failed"); }
    void OnSignInLost() override { Add("sign-in lost"); }
    void OnConnectionStateChanged(uint32_t flags) override { Add("state " + std::to_string(flags)); }
    void OnStatsRetrieved(uint64_t user) override { Add("stats " + std::to_string(user)); }
    void OnStatsRetrieveFailed(uint64_t user, const online::Error&) override {
        Add("stats failed " + std::to_string(user));
    }
    void OnLobbyList(uint32_t count, bool failed) override {
        // A count of 3 gives "list 3", or "list 3 failed" when the request failed.
        Add("list " + std::to_string(count) + (failed ? " failed" : ""));
    }
    void OnLobbyCreated(online::LobbyId lobby, online::LobbyCreateResult result) override {
        // Stored whatever the result is, so a failed creation also overwrites the previous id.
        lastLobby = lobby;
        Add("created " + Id(lobby) + " " + std::to_string(static_cast<int>(result)));
    }
    void OnLobbyEntered(online::LobbyId lobby, online::LobbyEnterResult result) override {
        Add("entered " + Id(lobby) + " " + std::to_string(static_cast<int>(result)));
    }
    void OnLobbyLeft(online::LobbyId lobby, online::LobbyLeaveReason reason) override {
        Add("left " + Id(lobby) + " " + std::to_string(static_cast<int>(reason)));
    }
    void OnLobbyMemberStateChanged(online::LobbyId lobby, online::UserId member,
                                   online::MemberChange change) override {
        Add("member " + Id(lobby) + " " + Id(member) + " " + std::to_string(static_cast<int>(change)));
    }
    void OnLobbyMessageReceived(online::LobbyId lobby, online::UserId sender, uint32_t id,
                                uint32_t length) override {
        // The buffer has the announced length and is then cut to the count the service returns.
        // With a length of 5 and 3 bytes returned, the line holds 3 characters and no trailing
        // zeros.
        std::string text(length, '\0');
        online::UserId from = 0;
        uint32_t got = service_.GetLobbyMessage(lobby, id, &from, text.data(), length);
        text.resize(got);
        // The sender is learned twice, from the callback and from the fetched message. A mismatch
        // is marked in the line itself, so a comparison with the plain line fails.
        Add("message " + Id(lobby) + " " + Id(sender) + " " + text + (from == sender ? "" : " (sender differs)"));
    }
    void OnPersonaDataChanged(online::UserId user) override { Add("persona " + Id(user)); }

    // Lines since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // The swap hands the lines over and leaves the member empty, so the next Take starts from
        // here.
        out.swap(lines);
        return out;
    }
    // Matches whole lines only and removes nothing: "member 5" does not find "member 5 7 1".
    bool Has(const std::string& line) const {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }

    static std::string Id(uint64_t id) { return std::to_string(id); }

    std::vector<std::string> lines;
    // Stays 0 until the first creation callback; Take does not reset it.
    online::LobbyId lastLobby = 0;

private:
    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<online::Listener*> All() {
        // Each cast names the interface whose Listener base is meant, giving one registration per
        // kind of event.
        return {static_cast<online::AuthListener*>(this),
                static_cast<online::ConnectionStateListener*>(this),
                static_cast<online::StatsRetrievedListener*>(this),
                static_cast<online::LobbyListListener*>(this),
                static_cast<online::LobbyCreatedListener*>(this),
                static_cast<online::LobbyEnteredListener*>(this),
                static_cast<online::LobbyLeftListener*>(this),
                static_cast<online::LobbyMemberStateListener*>(this),
                static_cast<online::LobbyMessageListener*>(this),
                static_cast<online::PersonaDataChangedListener*>(this)};
    }

    online::Service& service_;
};

}  // namespace onlinetest
