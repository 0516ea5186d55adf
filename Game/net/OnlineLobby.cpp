/*
 * Finds, creates and joins lobbies of the online service for a two-sided match, and keeps the
 * user's match statistics there. Requests return at once and are answered through the listener
 * methods; requestPending holds back further list, join and create requests until then. A joiner
 * checks the versions, settles the game mode and sends an agreement message. Its receipt sets
 * agreed and picks the level, after which Update sets ready once the other members are known.
 * CreateServer and CreateClient then build the two ends of the session from the lobby's id and
 * owner.
 */
#include "net/OnlineLobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "net/MatchClient.h"
#include "net/MatchServer.h"
#include "net/MultiplayerMaps.h"
#include "net/NetMessage.h"
#include "net/OnlineAvailability.h"
#include "online/LobbyFilters.h"
#include "session/Game.h"

namespace {

void Log(const std::string& line) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, line)); }

std::string Filled(const char* pattern, const std::string& argument) {
    std::string text = pattern;
    FormatArg(text, argument);
    return text;
}

std::string Decimal(uint64_t value) { return std::to_string(value); }
// For log lines and display names; lobbies and users are compared by their whole value.
std::string LowWord(PeerId id) { return std::to_string(id.Low()); }

// Lobby data comes from whoever made the lobby: a value longer than any this
// game writes is taken as absent.
constexpr size_t MAX_PEER_VALUE = 256;

// An empty result stands for no service, no value or one over 256 characters, so callers need a
// single test. A value of exactly 256 still passes.
std::string PeerData(const online::Service* service, online::LobbyId lobby, const char* key) {
    if (!service) return {};
    std::string value = service->GetLobbyData(lobby, key);
    if (value.size() > MAX_PEER_VALUE) return {};
    return value;
}

// Digits only, within 64 bits; anything else is no identifier (0).
uint64_t ParseUserId(const std::string& text) {
    // The largest 64-bit number, 18446744073709551615, has 20 digits.
    if (text.empty() || text.size() > 20) return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so the value cannot wrap. At 1844674407370955161 a next digit
        // of 5 still fits, while 6 lowers the limit to 1844674407370955160 and the text is
        // refused.
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

int32_t Stat(const online::Service* service, const char* name) { return service ? service->GetStatInt(name) : 0; }

void SetStat(online::Service* service, const char* name, int32_t value) {
    if (service) service->SetStatInt(name, value);
}

}  // namespace

// With no service given, the lobby takes the current one and remembers to follow it; a service
// passed in is used whatever the current one is.
OnlineLobby::OnlineLobby(online::Service* service)
    : service_(service ? service : online::CurrentService()), followsCurrent_(service == nullptr) {
    if (!service_) return;
    online::ListenerRegistry& listeners = service_->Listeners();
    // The cast names the listener base to register, as this one object stands in seven listener
    // lists. The destructor must take it out of the same seven.
    listeners.Register(static_cast<online::LobbyMessageListener*>(this));
    listeners.Register(static_cast<online::LobbyEnteredListener*>(this));
    listeners.Register(static_cast<online::LobbyLeftListener*>(this));
    listeners.Register(static_cast<online::LobbyCreatedListener*>(this));
    listeners.Register(static_cast<online::LobbyMemberStateListener*>(this));
    listeners.Register(static_cast<online::LobbyListListener*>(this));
    listeners.Register(static_cast<online::PersonaDataChangedListener*>(this));
}

OnlineLobby::~OnlineLobby() {
    // Null also when the followed service is no longer the current one; its registry must not be
    // reached through the old pointer.
    if (!Service()) return;
    online::ListenerRegistry& listeners = service_->Listeners();
    listeners.Unregister(static_cast<online::PersonaDataChangedListener*>(this));
    listeners.Unregister(static_cast<online::LobbyListListener*>(this));
    listeners.Unregister(static_cast<online::LobbyMemberStateListener*>(this));
    listeners.Unregister(static_cast<online::LobbyCreatedListener*>(this));
    listeners.Unregister(static_cast<online::LobbyLeftListener*>(this));
    listeners.Unregister(static_cast<online::LobbyEnteredListener*>(this));
    listeners.Unregister(static_cast<online::LobbyMessageListener*>(this));
}

const std::string& OnlineLobby::VersionText() {
    // Built on the first call and then reused, because building it may write a file. Lobbies carry
    // this text as "ver", and joiners must match it exactly.
    static const std::string text = BuildVersionText();
    return text;
}

std::string OnlineLobby::BuildVersionText() {
    std::string version = "%1.%2.%3%4";
    char build[8];
    // Padded to three digits, so 5 becomes 005 and the whole text 1.2.005.
    std::snprintf(build, sizeof build, "%03d", 5);
    FormatArg(version, "1");
    FormatArg(version, "2");
    FormatArg(version, build);
    FormatArg(version, "");
    // With main.pak in the working directory nothing is written; otherwise version.txt is replaced
    // by the current text.
    if (std::FILE* pak = std::fopen("main.pak", "rb")) {
        std::fclose(pak);
    } else {
        std::ofstream out("version.txt", std::ios::binary | std::ios::trunc);
        out << version;
    }
    return version;
}

// Methods should ask here instead of using service_ directly: once the current service changes, a
// lobby that follows it gets null and its operations do nothing.
online::Service* OnlineLobby::Service() const {
    if (followsCurrent_ && online::CurrentService() != service_) return nullptr;
    return service_;
}

// Never below 0: 3 complaints with a reputation of 5 give 0, while a reputation of -2 gives 5.
int OnlineLobby::FoulPlayValue() const { return std::max(0, Stat(Service(), "stat_mcomplain") - Stat(Service(), "stat_mreputation")); }

// ---- Matchmaking ------------------------------------------------------------

void OnlineLobby::Begin() {
    // Without the service the base class's Begin is skipped as well.
    if (!OnlineServiceAvailable) return;
    Lobby::Begin();
    agreed = false;
    knownMembers.clear();
    online::Service* service = Service();
    if (!service) return;
    const int32_t version = service->GetStatInt("stat_mversion");
    // The reset runs while the stored version is behind STATS_VERSION. Raising that constant
    // therefore clears the complaints, reputation, wins and defeats of every user once.
    if (version >= STATS_VERSION) return;
    SetStat(Service(), "stat_mcomplain", 0);
    SetStat(Service(), "stat_mreputation", 0);
    SetStat(Service(), "stat_mwin", 0);
    SetStat(Service(), "stat_mdefeat", 0);
    SetStat(Service(), "stat_mversion", STATS_VERSION);
    Log(Filled("Current stat version %1", std::to_string(version)));
    Log(Filled("New stat version %1", std::to_string(STATS_VERSION)));
    Log("Reset stats..");
}

void OnlineLobby::RequestLobbyList() {
    online::Service* service = Service();
    const MultiplayerMap* map = MapAtPosition(mapPosition);
    // A position without a map sends nothing and leaves requestPending clear.
    if (requestPending || !service || !map) return;
    requestPending = true;

    const int both = LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS;
    // A filter is needed just when one mode is chosen; with both chosen, lobbies of either kind
    // are welcome.
    if ((gameModeChoice & both) != both) {
        if (gameModeChoice & LOBBY_CHOICE_COOP)
            service->AddLobbyListNumericalFilter("coop", 1, online::Comparison::Equal);
        else if (gameModeChoice & LOBBY_CHOICE_VERSUS)
            service->AddLobbyListNumericalFilter("pvp", 1, online::Comparison::Equal);
    }
    // The search widens by phase: within 10 of our own foul play value, then within 30, then
    // without a limit. With a value of 4 the first phase accepts -6 to 14 and the second -26 to
    // 34.
    int width = -1;
    if (searchPhase == 0)
        width = 10;
    else if (searchPhase == 1)
        width = 30;
    if (width >= 0) {
        const int foulPlay = FoulPlayValue();
        service->AddLobbyListNumericalFilter("foul_play", foulPlay - width, online::Comparison::GreaterOrEqual);
        service->AddLobbyListNumericalFilter("foul_play", foulPlay + width, online::Comparison::LowerOrEqual);
    }
    // These filters stay on in every phase. The data and version texts must equal what
    // OnLobbyCreated writes, or no lobby would match.
    service->AddLobbyListStringFilter("map", map->name);
    service->AddLobbyListNearValueFilter("skill", 0);
    service->AddLobbyListStringFilter("md5", dataVersion);
    service->AddLobbyListStringFilter("ver", VersionText());
    service->RequestLobbyList();

    std::string line = "Retrieving lobbies (map '%1')(phase %2)...";
    FormatArg(line, map->name);
    FormatArgInt(line, searchPhase + 1);
    Log(line);
}

void OnlineLobby::OnLobbyList(uint32_t count, bool failed) {
    foundLobbies.clear();
    // An answer nobody waits for empties the list but does not move the search on.
    if (!requestPending) return;
    requestPending = false;
    online::Service* service = Service();
    if (!service) return;
    // Expired entries go before the loop, so an owner whose time is up can be found again in this
    // very answer.
    avoidedOwners.erase(std::remove_if(avoidedOwners.begin(), avoidedOwners.end(),
                                       [](const AvoidedOwner& a) { return GameClock - a.time > AVOID_TIME; }),
                        avoidedOwners.end());
    for (uint32_t index = 0; index < count; ++index) {
        const online::LobbyId id = service->GetLobbyByIndex(index);
        // Past the list's end: a count larger than the list is not believed.
        if (id == 0) break;
        if (id == lobbyId.value) continue;
        // Only the exact text "false" hides a lobby; a missing value counts as joinable.
        if (PeerData(Service(), id, "joinable") == "false") continue;
        // The service knows who owns a lobby; its "user_id" is only what the
        // owner wrote.
        uint64_t owner = service->GetLobbyOwner(id);
        // An owner still 0 after this matches no avoided entry, so the lobby stays in the list.
        if (owner == 0) owner = ParseUserId(PeerData(Service(), id, "user_id"));
        const bool avoided = owner != 0 && std::any_of(avoidedOwners.begin(), avoidedOwners.end(),
                                                       [&](const AvoidedOwner& a) { return a.owner.value == owner; });
        if (avoided) continue;
        std::string name = PeerData(Service(), id, "name");
        // A lobby without a name is still listed, under a text made from its id, while its data is
        // asked for.
        if (name.empty()) {
            service->RequestLobbyData(id);
            name = "Lobby " + LowWord(PeerId(id));
        }
        foundLobbies.push_back({PeerId(id), name});
        Log("lobby: " + name);
    }
    // Lobbies skipped above count as not found. Empty answers take the phase from 0 to 1 to 2, and
    // the next one moves on to another map at phase 0. A failed request sets 3 and so changes the
    // map at once.
    if (foundLobbies.empty()) {
        searchPhase = failed ? 3 : searchPhase + 1;
        if (searchPhase > 2) {
            mapPosition = FirstEnabledMapPosition(mapPosition + 1);
            searchPhase = 0;
        }
        Log("No lobbies found.");
    } else {
        Log(std::to_string(foundLobbies.size()) + " lobbies retrieved.");
    }
}

void OnlineLobby::JoinFirstFound() {
    if (requestPending || foundLobbies.empty()) return;
    // JoinLobby takes the entry off the list, so a later call tries the next one.
    JoinLobby(foundLobbies.front().id.value);
}

void OnlineLobby::JoinLobby(uint64_t id) {
    online::Service* service = Service();
    if (requestPending || id == 0 || !service) return;
    // The old lobby is left and its agreement dropped before the new one is requested, so an
    // agreement made there cannot make the new match ready.
    if (IsInLobby()) {
        Log(Filled("Leave lobby %1", LowWord(lobbyId)));
        service->LeaveLobby(lobbyId.value);
        lobbyId = PeerId();
        agreed = false;
    }
    Log(Filled("Join to lobby %1", LowWord(PeerId(id))));
    // Set before the call, so that an answer arriving during it is not overwritten and left
    // pending for good.
    requestPending = true;
    service->JoinLobby(id);
    // The others found stay to be tried should this one not answer.
    foundLobbies.erase(std::remove_if(foundLobbies.begin(), foundLobbies.end(),
                                      [id](const FoundLobby& f) { return f.id.value == id; }),
                       foundLobbies.end());
}

void OnlineLobby::OnLobbyEntered(online::LobbyId id, online::LobbyEnterResult result) {
    // Cleared on success and failure alike, or no further search, join or creation could start.
    requestPending = false;
    if (result != online::LobbyEnterResult::Success) {
        Log("Failure to join lobby.");
        // A lobby that did not take us is not tried again for a while; the
        // next one found is.
        if (online::Service* service = Service())
            if (const online::UserId owner = service->GetLobbyOwner(id); owner != 0)
                avoidedOwners.push_back({PeerId(owner), GameClock});
        return;
    }
    foundLobbies.clear();
    online::Service* service = Service();
    if (!service) return;
    const online::UserId owner = service->GetLobbyOwner(id);
    // Entering our own lobby needs nothing here; OnLobbyCreated sets it up.
    if (owner == service->GetUserId()) return;
    // Compared whole: a value cut away as too long must not pass for an
    // empty data version.
    if (service->GetLobbyData(id, "md5") != dataVersion || service->GetLobbyData(id, "ver") != VersionText()) {
        Log("Failure to join lobby. Incorrect version of the game, or data file.");
        // Staying would hold the owner's only other seat for nothing.
        service->LeaveLobby(id);
        return;
    }
    Log("Done.");
    // Stored only after the version check, so a refused lobby never becomes ours. The owner is
    // kept as well: CreateClient accepts no other server, and RememberFailedLobby avoids that user
    // later.
    lobbyId = PeerId(id);
    lobbyOwner = PeerId(owner);
    isServer = false;
    agreed = false;
    // Missing or unreadable options count as 0, which leaves no common mode and ends in the
    // cooperative choice below.
    const int options = online::LobbyNumber(PeerData(Service(), id, "options")).value_or(0);
    // Keeps the modes both sides offer. If both remain, versus is taken; if none does,
    // cooperative. Exactly one mode therefore goes out in the message.
    gameModeChoice &= options;
    const int both = LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS;
    if ((gameModeChoice & both) == both)
        gameModeChoice = LOBBY_CHOICE_VERSUS;
    else if ((gameModeChoice & both) == 0)
        gameModeChoice = LOBBY_CHOICE_COOP;
    // Two 32-bit values, the kind at 0 and the mode at 4. Sending does not set agreed;
    // OnLobbyMessageReceived does that when the message is delivered.
    uint8_t message[MESSAGE_SIZE];
    PutNetInt32(message, 0, MESSAGE_AGREEMENT);
    PutNetInt32(message, 4, gameModeChoice);
    service->SendLobbyMessage(id, message, MESSAGE_SIZE);
}

void OnlineLobby::OnLobbyMessageReceived(online::LobbyId lobby, online::UserId sender, uint32_t messageId,
                                      uint32_t length) {
    // The test for 0 matters because lobbyId is also 0 while we are in no lobby.
    if (lobby == 0 || lobby != lobbyId.value) return;
    online::Service* service = Service();
    if (!service) return;
    bool member = false;
    const uint32_t members = service->GetLobbyMemberCount(lobby);
    for (uint32_t i = 0; i < members && !member; ++i) member = service->GetLobbyMemberByIndex(lobby, i) == sender;
    if (!member) {
        Log("Lobby message dropped: its sender is not in the lobby.");
        return;
    }
    // One byte more than the message takes shows a longer one.
    uint8_t buffer[MESSAGE_SIZE + 1] = {};
    online::UserId from = 0;
    const uint32_t read = service->GetLobbyMessage(lobby, messageId, &from, buffer, sizeof buffer);
    // Both the announced length and the bytes actually copied must be 8, so no field is read from
    // a partly filled buffer.
    if (length != MESSAGE_SIZE || read != MESSAGE_SIZE) {
        Log("Lobby message dropped: it is not 8 bytes long.");
        return;
    }
    const int32_t kind = GetNetInt32(buffer, 0);
    const int32_t choice = GetNetInt32(buffer, 4);
    if (kind != MESSAGE_AGREEMENT) {
        Log("Lobby message dropped: unknown kind.");
        return;
    }
    // A choice without a mode bit would clear gameModeChoice in the step below.
    if (choice < 1 || choice > (LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS)) {
        Log("Lobby message dropped: no game mode in it.");
        return;
    }
    agreed = true;
    // An owner who offered both modes is narrowed to the one the joiner settled on; a side that
    // already holds just that mode is unchanged.
    gameModeChoice &= choice;
    // Both sides take the map name from the lobby's data, so they arrive at the same level file
    // when their map lists agree. An unknown or missing name falls back to the first map.
    const std::string mapName = PeerData(Service(), lobby, "map");
    const MultiplayerMap* map = nullptr;
    for (const MultiplayerMap& record : multiplayerMaps)
        if (record.name == mapName) {
            map = &record;
            break;
        }
    if (!map && !multiplayerMaps.empty()) map = &multiplayerMaps.front();
    if (map) MatchLevelFile = (gameModeChoice & LOBBY_CHOICE_COOP) ? map->coopLevel : map->competitiveLevel;
}

void OnlineLobby::CreateLobby() {
    online::Service* service = Service();
    if (requestPending || !service) return;
    Log("Creating new lobby...");
    // OnLobbyCreated clears this again, whether or not the creation succeeded.
    requestPending = true;
    service->CreateLobby();
}

void OnlineLobby::OnLobbyCreated(online::LobbyId id, online::LobbyCreateResult result) {
    requestPending = false;
    if (result == online::LobbyCreateResult::Failure) {
        Log("Failure to create lobby.");
        return;
    }
    online::Service* service = Service();
    if (!service) return;
    // Must come before the SetLobbyData calls: they write to lobbyId and do nothing while it is
    // unset.
    lobbyId = PeerId(id);
    isServer = true;
    agreed = false;
    // What other players search and check by. RequestLobbyList filters on foul_play, skill, md5,
    // ver, map and one of pvp or coop; a joiner reads options, and RememberFailedLobby reads
    // lobby_type. A key renamed here must be renamed there too.
    SetLobbyData("user_id", Decimal(service->GetUserId()));
    SetLobbyData("lobby_type", ClosedLobby ? "closed" : "open");
    SetLobbyData("options", std::to_string(gameModeChoice));
    SetLobbyData("foul_play", std::to_string(FoulPlayValue()));
    SetLobbyData("skill", "0");
    SetLobbyData("md5", dataVersion);
    SetLobbyData("ver", VersionText());
    SetLobbyData("pvp", (gameModeChoice & LOBBY_CHOICE_VERSUS) ? "1" : "0");
    SetLobbyData("coop", (gameModeChoice & LOBBY_CHOICE_COOP) ? "1" : "0");
    if (!multiplayerMapOrder.empty()) {
        const MultiplayerMap* map = FirstEnabledMap();
        const std::string name = map ? map->name : std::string();
        SetLobbyData("map", name);
        std::string line = "Done. Lobby: %1. Map '%2'";
        FormatArg(line, LowWord(lobbyId));
        FormatArg(line, name);
        Log(line);
    }
    // An invitation asked for before the lobby existed is shown now, once.
    if (invitePending) {
        invitePending = false;
        service->ShowInviteOverlay(online::ConnectLobbyText(id));
    }
}

void OnlineLobby::OnLobbyLeft(online::LobbyId lobby, online::LobbyLeaveReason) {
    Log("I am leave lobby.");
    // A lobby closed under a member before its match: holding on to it would
    // stop the search for good. With a session it is kept, so that a lost
    // connection still knows whose lobby failed.
    if (lobby != 0 && lobby == lobbyId.value && !network) {
        lobbyId = PeerId();
        agreed = false;
        ready = false;
    }
}

void OnlineLobby::OnLobbyMemberStateChanged(online::LobbyId lobby, online::UserId member,
                                         online::MemberChange change) {
    if (lobby == 0 || lobby != lobbyId.value) return;
    online::Service* service = Service();
    const std::string name = service ? service->GetFriendPersonaName(member) : std::string();
    // A member who left is removed from the session, while a lost connection is reported to it as
    // a failure. Before a session exists both are just logged; the member count is read from the
    // service when needed, so none is kept here.
    switch (change) {
        case online::MemberChange::Entered: Log(Filled("%1 join.", name)); break;
        case online::MemberChange::Left:
            Log(Filled("%1 left lobby.", name));
            if (network) network->RemovePeer(PeerId(member));
            break;
        case online::MemberChange::Disconnected:
            Log(Filled("%1 disconnected.", name));
            if (network) network->OnPeerFailed(PeerId(member));
            break;
    }
}

void OnlineLobby::OnPersonaDataChanged(online::UserId user) {
    // Once per user: a peer that keeps changing its name must not grow it.
    if (std::find(knownMembers.begin(), knownMembers.end(), user) == knownMembers.end())
        knownMembers.push_back(user);
    online::Service* service = Service();
    std::string name;
    // Our own name comes from a different call than the names of others.
    if (service) name = user == service->GetUserId() ? service->GetPersonaName() : service->GetFriendPersonaName(user);
    Log(Filled("info received for %1", name));
}

void OnlineLobby::Update(float dt) {
    Lobby::Update(dt);
    // Until an agreement arrives, ready is left as it was.
    if (!agreed) return;
    if (!(IsSearching() || (IsServer() && waitingForPlayer && rejoinDelay <= 0.0f))) return;
    const int members = GetMemberCount();
    // Worked out anew at each update. With two members it starts true, and turns false if the
    // other one is not in knownMembers; after OnPersonaDataChanged adds that user, the next update
    // leaves it true.
    ready = members > 1;
    online::Service* service = Service();
    if (!service) return;
    const online::UserId self = service->GetUserId();
    for (int i = 0; i < members && ready; ++i) {
        const online::UserId member = service->GetLobbyMemberByIndex(lobbyId.value, static_cast<uint32_t>(i));
        if (member == self) continue;
        if (std::find(knownMembers.begin(), knownMembers.end(), member) == knownMembers.end()) ready = false;
    }
}

// The id is cleared last, since the log line and the service call need it. It is dropped even when
// the service is gone.
void OnlineLobby::Leave() {
    Lobby::Leave();
    agreed = false;
    if (!IsInLobby()) return;
    Log(Filled("Leave lobby %1", LowWord(lobbyId)));
    if (online::Service* service = Service()) service->LeaveLobby(lobbyId.value);
    lobbyId = PeerId();
}

void OnlineLobby::RememberFailedLobby() {
    // A closed lobby's owner is not put on the avoided list. Any other owner is skipped by
    // OnLobbyList until AVOID_TIME has passed.
    if (PeerData(Service(), lobbyId.value, "lobby_type") == "closed") return;
    avoidedOwners.push_back({lobbyOwner, GameClock});
}

void OnlineLobby::InviteFriend() {
    // Any value but -1 makes IsSearching true, which lets Update watch for the invited player.
    searchTime = 10.0f;
    online::Service* service = Service();
    // Outside a lobby the wish is just noted; this method creates no lobby, and OnLobbyCreated
    // shows the overlay later.
    if (IsInLobby() && service)
        service->ShowInviteOverlay(online::ConnectLobbyText(lobbyId.value));
    else
        invitePending = true;
}

// ---- Statistics -------------------------------------------------------------

namespace {

// Wins and defeats are kept within a window: a result beyond it takes one
// of the other kind away instead.
void CountResult(online::Service* service, bool win, int32_t window) {
    int32_t wins = Stat(service, "stat_mwin");
    int32_t defeats = Stat(service, "stat_mdefeat");
    // References, so the steps below serve both results and the writes at the end save whichever
    // number changed. With a window of 10, a win at 10 wins and 3 defeats gives 10 and 2; at 10
    // and 0 nothing changes.
    int32_t& counted = win ? wins : defeats;
    int32_t& other = win ? defeats : wins;
    if (counted >= window) {
        if (other > 0) --other;
    } else {
        ++counted;
    }
    SetStat(service, "stat_mdefeat", defeats);
    SetStat(service, "stat_mwin", wins);
}

}  // namespace

void OnlineLobby::AddWin() { CountResult(Service(), true, RESULT_WINDOW); }

void OnlineLobby::AddDefeat() { CountResult(Service(), false, RESULT_WINDOW); }

void OnlineLobby::ReputationDown() {
    // May go below 0, which raises FoulPlayValue: with 1 complaint, going from 0 to -2 lifts it
    // from 1 to 3. Searches then look for lobbies around the higher value.
    const int32_t reputation = Stat(Service(), "stat_mreputation") - 2;
    SetStat(Service(), "stat_mreputation", reputation);
    SetStat(Service(), "stat_g_dec_repu", Stat(Service(), "stat_g_dec_repu") + 1);
    Log(Filled("You reputation decrement(-2) to: %1", std::to_string(reputation)));
}

// ---- Simple operations ------------------------------------------------------

bool OnlineLobby::IsSearching() const { return searchTime != -1.0f; }

bool OnlineLobby::IsInLobby() const { return lobbyId.IsValid(); }

// 0 outside a lobby or without a service, which Update takes as not ready.
int OnlineLobby::GetMemberCount() const {
    online::Service* service = Service();
    if (!IsInLobby() || !service) return 0;
    return static_cast<int>(service->GetLobbyMemberCount(lobbyId.value));
}

// False when there is no lobby or service, with nothing written.
bool OnlineLobby::SetLobbyData(const std::string& key, const std::string& value) {
    online::Service* service = Service();
    return service && IsInLobby() && service->SetLobbyData(lobbyId.value, key, value);
}

// The text must stay "false" for a closed door, as OnLobbyList compares with exactly that.
void OnlineLobby::SetJoinable(bool joinable) { SetLobbyData("joinable", joinable ? "true" : "false"); }

std::string OnlineLobby::GetOwnName() const {
    online::Service* service = Service();
    return service ? service->GetPersonaName() : std::string();
}

// The first member other than ourselves, or an empty text while we are alone.
std::string OnlineLobby::GetOpponentName() const {
    std::vector<LobbyMember> others;
    GetOtherMembers(others);
    return others.empty() ? std::string() : others.front().name;
}

// Adds to the list without clearing it, so the caller passes an empty one to get just the current
// members.
void OnlineLobby::GetOtherMembers(std::vector<LobbyMember>& members) const {
    online::Service* service = Service();
    if (!service || !IsInLobby()) return;
    const online::UserId self = service->GetUserId();
    const uint32_t count = service->GetLobbyMemberCount(lobbyId.value);
    for (uint32_t i = 0; i < count; ++i) {
        const online::UserId member = service->GetLobbyMemberByIndex(lobbyId.value, i);
        // An id of 0 names no user, and our own entry is left out.
        if (member == 0 || member == self) continue;
        members.push_back({member, service->GetFriendPersonaName(member)});
    }
}

// The caller takes over the new server. The service and our identity are set before the clients
// are set up from the lobby, and they are welcomed last.
INetwork* OnlineLobby::CreateServer() {
    auto* server = new MatchServer();
    if (!followsCurrent_) server->SetService(service_);
    if (online::Service* service = Service()) server->ownIdentity = PeerId(service->GetUserId());
    server->SetupClients(lobbyId);
    server->WelcomeClients();
    return server;
}

INetwork* OnlineLobby::CreateClient() {
    auto* client = new MatchClient();
    // Handed on only when this lobby was given its own service, so that the client talks through
    // the same one.
    if (!followsCurrent_) client->SetService(service_);
    if (online::Service* service = Service()) client->ownIdentity = PeerId(service->GetUserId());
    // Only the owner of the joined lobby may speak as the server.
    client->expectedServer = lobbyOwner;
    return client;
}
