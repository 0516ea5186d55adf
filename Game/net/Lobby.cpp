/*
 * Takes a player from the search for a partner through a match and back to the home game. Update
 * drives it each frame, and searchTime picks the phase: -1 means no search, anything else runs the
 * matchmaking. StartGame saves the home game and sets a timer whose callback builds the match
 * level; ShowResult sets a second timer whose callback loads the home game and hands over what was
 * gathered. A null network means playing alone, and since several calls here release it, it has to
 * be tested again after them.
 */
#include "net/Lobby.h"

#include <algorithm>
#include <map>

#include "net/OnlineAvailability.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/core/engTimer.h"
#include "net/OnlineAchievements.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "net/MultiplayerMaps.h"
#include "net/NetMessages.h"
#include "net/NetworkBase.h"
#include "net/NetworkHelper.h"
#include "quests/TaskManager.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "session/SupportArchive.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineScreenMessage.h"
#include "world/World.h"

namespace {

constexpr const char* START_TIMER = "StartGameTimer";
constexpr const char* RETURN_TIMER = "ReturnTimer";
constexpr float BANNER_TIME = 5.0f;
// Seconds the remaining side may play on after the connection is lost.
constexpr float LOST_PARTNER_COUNTDOWN = 300.0f;
// Seconds before a drop-in match that lost its partner may take another.
constexpr float REJOIN_DELAY = 60.0f;
// Leaving a competitive or co-operative match sooner than this is a loss.
constexpr float EARLY_LEAVE_TIME = 1800.0f;
// Limits the dwarves a lone player's match starts with, however many were recorded.
constexpr int MAX_BROUGHT_DWARVES = 6;
constexpr int HOME_REVEAL_RADIUS = 5;
constexpr int ACH_SLIDERS = 45;

void Log(int level, const std::string& line) { engLog::Instance()->Write(engLog::Message(level, line)); }

// A name from the service shown inside rich text: its tag brackets would
// open tags of their own, so they become look-alike quotation marks.
std::string EscapeRichName(const std::string& name) {
    std::string out;
    // Going byte by byte is sound in UTF-8, where no byte of a longer character equals a bracket.
    // "<Bob>" comes out as "‹Bob›".
    for (char c : name) {
        if (c == '<')
            out += "\xE2\x80\xB9";
        else if (c == '>')
            out += "\xE2\x80\xBA";
        else
            out += c;
    }
    return out;
}

// The localised text with its one argument, the name between nickname tags.
std::string NamedText(const char* key, const std::string& name) {
    std::string argument = "<nickname>%1</nickname>";
    // Only the name is escaped, before it goes between the tags; escaping the finished argument
    // would break the nickname tags too.
    FormatArg(argument, EscapeRichName(name));
    std::string text = LocalizeUtf8(key);
    FormatArg(text, argument);
    return text;
}

// Does nothing when there is no timer manager or no timer of that name, so callers need not know
// whether the timer was ever started.
void StopTimer(const char* name) {
    TimerManager* timers = TimerManager::PeekInstance();
    if (engTimer* timer = timers ? timers->FindTimer(name) : nullptr) timer->Stop(true);
}

void StartTimer(Lobby* lobby, const char* name, void (Lobby::*method)(), float delay) {
    auto* timer = new engCallMethodTimer<Lobby>(name, lobby, method);
    timer->Start(delay, 1, true);
    TimerManager::Instance()->AddTimer(timer);
}

// May be null, so each caller tests it.
AIManager* Colony() { return AIManager::PeekInstance(); }

}  // namespace

Lobby::Lobby() {
    // The list is rebuilt and the order set, not appended to: a second lobby
    // of the run must not leave two entries per map in the order.
    multiplayerMaps.clear();
    multiplayerMaps.push_back({"biome", "levels/biome_pvp.xml", "levels/biome_coop.xml", 1, 1});
    multiplayerMaps.push_back({"l1", "levels/l1_pvp.xml", "levels/l1_coop.xml", 0, 1});
    multiplayerMaps.push_back({"l4", "levels/l4_pvp.xml", "levels/l4_coop.xml", 2, 1});
    multiplayerMapOrder = {0, 1, 2};
    // The version is the archive's hash; it is left empty when the hash cannot be computed.
    if (Md5Hex("main.pak", dataVersion) != 0) dataVersion.clear();
}

Lobby::~Lobby() {
    // The timers call back into this lobby; they must not outlive it.
    StopTimer(START_TIMER);
    StopTimer(RETURN_TIMER);
    // The peers are told while the network object still exists.
    if (network) network->Leave();
    network.reset();
}

// Null both without a network and for a network object that is no NetworkBase. The getters below
// then fall back to player 0, white and a latency of 0.
NetworkBase* Lobby::Session() const { return dynamic_cast<NetworkBase*>(network.get()); }

// Without a network this is false even for player 0, although GetOwnPlayerIndex answers 0 then.
bool Lobby::IsOwnPlayer(int playerIndex) const { return network && playerIndex == GetOwnPlayerIndex(); }

int Lobby::GetOwnPlayerIndex() const {
    const NetworkBase* session = Session();
    return session ? session->playerIndex : 0;
}

TBaseColor3<int> Lobby::GetPlayerColor() const {
    const NetworkBase* session = Session();
    return session ? session->playerColor : TBaseColor3<int>(255, 255, 255);
}

float Lobby::GetLatency() const {
    const NetworkBase* session = Session();
    return session ? session->latency : 0.0f;
}

void Lobby::ShowBanner(const char* skin, const char* animation, const std::string& text, bool queued) {
    SpineScreenMessage::Instance()->Show(skin, animation, text, BANNER_TIME, queued);
}

void Lobby::Begin() {
    // Taken here either way, so that the game asks for it once.
    const uint64_t invited = JoinedLobbyId;
    // Cleared even when the service is unavailable, so an old invitation cannot take effect on a
    // later call.
    JoinedLobbyId = 0;
    if (!OnlineServiceAvailable) return;
    Leave();
    invitedLobby = invited;
    // The friend's lobby decides the mode: either is taken.
    if (invited != 0) gameModeChoice = LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS;
    // Starts the search. It has to follow Leave, which sets the value to -1.
    searchTime = 0.0f;
    isServer = false;
    resultHandled = false;
    searchPhase = 0;
    mapPosition = FirstEnabledMapPosition(0);
    dropInAllowed = false;
    waitingForPlayer = false;
    ready = false;
    // The hook may be unset and may return no list; both are passed over.
    if (g_ProfileAccess.pendingWorkers)
        if (std::vector<int32_t>* lost = g_ProfileAccess.pendingWorkers()) lost->clear();
}

// Ends the session and any search, but leaves the countdown, the match type and the result alone,
// so a match can be played on and settled after its network is gone.
void Lobby::Leave() {
    if (network) {
        network->Leave();
        network.reset();
    }
    dropInAllowed = false;
    waitingForPlayer = false;
    searchTime = -1.0f;
    isServer = false;
    ready = false;
}

void Lobby::Update(float dt) {
    if (!OnlineServiceAvailable) return;
    Game* game = Game::PeekInstance();
    const bool biome = game && LevelConfig::PeekInstance() && game->IsBiomeLevel();

    // 1. A drop-in match becomes joinable again once the delay ran out; not
    // while a partner plays in it, or a third player could walk in.
    if (rejoinDelay > 0.0f) rejoinDelay -= dt;
    if (dropInAllowed && waitingForPlayer && rejoinDelay <= 0.0f && IsInLobby()) SetJoinable(true);

    // 2. A drop-in match well under way takes no more partners.
    if (IsInLobby() && biome && dropInAllowed &&
        (MatchTotals.own[1] >= 3.0f || MatchTotals.own[4] >= 500.0f || MatchTotals.own[2] >= 100.0f) &&
        !(network && network->IsActive()))
        Leave();

    // 3. The match clock and the defeat test.
    if (searchTime == -1.0f && biome) StepMatchClock(dt);

    // 4. The session.
    StepSession(dt);

    // 5. A new partner for a drop-in match.
    if (StepNewPartner()) return;

    // 6. Matchmaking.
    if (searchTime != -1.0f) StepMatchmaking(dt);
}

void Lobby::StepMatchClock(float dt) {
    Game* game = Game::PeekInstance();
    FastPanelDialog* hud = game ? game->hud.Get() : nullptr;
    // A value of -1 means that no countdown runs.
    if (returnCountdown != -1.0f) {
        returnCountdown -= dt;
        // Draws the empty timer once; the -1 stored in lastShownSeconds keeps later frames from
        // drawing it again.
        if (returnCountdown <= 0.0f && lastShownSeconds != -1.0f) {
            if (hud) hud->UpdateBiomeTimer(0.0f, -1, -1);
            lastShownSeconds = -1.0f;
        }
        const int whole = static_cast<int>(returnCountdown);
        // The display changes only with the whole second. With 125.4 of 300 seconds left, the fill
        // is 0.418 and the clock shows 2 and 5.
        if (static_cast<float>(whole) != lastShownSeconds && returnCountdown > 0.0f) {
            const float fill = countdownLength == 0.0f ? 1.0f : returnCountdown / countdownLength;
            if (hud) hud->UpdateBiomeTimer(fill, whole / 60, whole % 60);
            lastShownSeconds = static_cast<float>(whole);
        }
        if (returnCountdown <= 0.0f) {
            // Reached on every frame after the countdown ran out. The first call ends in
            // ShowResult, which sets the match type to MATCH_NONE, and with that type the later
            // calls change nothing.
            OnTimeUp();
            // The client ends its match on this event; once is enough, the
            // countdown stays run out until the level changes.
            if (IsServer() && !timeUpSent) {
                timeUpSent = true;
                NetworkHelper::Instance()->QueueGameEvent(1, 0.0f, 0.0f);
            }
        }
    }

    AIManager* colony = Colony();
    // Dwarves asked for but not yet set out count as arriving: a match's
    // first frames have no dwarf yet.
    if (!resultHandled && colony && colony->CountLivingWorkers() == 0 && colony->newWorkerCount <= 0 &&
        colony->workersToAdd <= 0 &&
        (!network || network->GetNetState() == NET_STATE_PLAYING)) {
        // Set before the outcome is handled, so a colony that stays empty is not counted as
        // defeated again on the next frame.
        resultHandled = true;
        // Once the match is over, losing the last dwarf no longer counts as a defeat and is not
        // reported to the opponent.
        if (MatchOver)
            MatchResult = MATCH_RESULT_UNDECIDED;
        else
            SendDefeat();
        if (MatchType == MATCH_COMPETITIVE && game)
            game->OpenEndNetGameDialog();
        else
            ShowResult();
    }
}

void Lobby::StepSession(float dt) {
    if (!network) return;
    network->Update(dt);
    // The update may have released the network, so the pointer is tested again before use.
    if (!network || network->IsActive()) return;
    // Read now, because Leave releases the object that holds the state.
    const bool wasPlaying = network->GetNetState() == NET_STATE_PLAYING;
    ShowBanner("message_skin", "message", LocalizeUtf8("Disconnect"), true);
    // Only a joining side that never got to play remembers the lobby as failed.
    if (!wasPlaying && IsInLobby() && !IsServer()) RememberFailedLobby();
    if (dropInAllowed) {
        // This side carries on alone and waits for another partner.
        network->Leave();
        network.reset();
        // With searchTime at -1 and this side as the server, StepNewPartner can pick up the next
        // member once the delay has run out.
        waitingForPlayer = dropInAllowed;
        searchTime = -1.0f;
        isServer = true;
        MatchType = MATCH_SINGLE;
        rejoinDelay = REJOIN_DELAY;
        SetJoinable(false);
        return;
    }
    // The match never began, so there is nothing to play on with: the player goes straight home.
    // OnReturnTimer calls Leave, so the network is already gone after it.
    if (!wasPlaying) OnReturnTimer();
    // A countdown that is already running keeps its remaining time; losing the partner does not
    // extend it.
    if (returnCountdown == -1.0f) {
        returnCountdown = LOST_PARTNER_COUNTDOWN;
        countdownLength = LOST_PARTNER_COUNTDOWN;
    }
    Leave();
    Log(engLog::LEVEL_PLAIN, "Reset network.");
}

// Turns a lone drop-in match into a co-operative one when a second member is in the lobby and
// ready. The level keeps running: only the network is new, and the opponent's totals start again
// from 0.
bool Lobby::StepNewPartner() {
    if (searchTime != -1.0f || !waitingForPlayer || !IsServer() || rejoinDelay > 0.0f || !IsInLobby() ||
        GetMemberCount() <= 1 || !ready)
        return false;
    Log(engLog::LEVEL_PLAIN, "Found new players.");
    // The old network object is destroyed first, so that two never exist at once.
    network.reset();
    network.reset(CreateServer());
    if (network) network->Reset();
    waitingForPlayer = false;
    ShowBanner("message_skin", "message", NamedText("AddPlayer", OpponentName), true);
    if (Game* game = Game::PeekInstance()) game->FadeScreen(true);
    // Keeps a third player out while the partner is here.
    SetJoinable(false);
    MatchType = MATCH_COOPERATIVE;
    std::fill(std::begin(MatchTotals.opponent), std::end(MatchTotals.opponent), 0.0f);
    return true;
}

// Tries in this order: start with a member who is ready, join the invited lobby, search the maps
// for a lobby, and open a lobby of its own. Each step that acts returns, and requestPending holds
// back a new request until the last one is answered.
void Lobby::StepMatchmaking(float dt) {
    searchTime += dt;
    if (IsInLobby()) {
        const int members = GetMemberCount();
        if (members == 1 && !IsServer()) {
            // The owner left the lobby this side joined.
            Leave();
            return;
        }
        if (members > 1 && ready) {
            // Ends the search, so the next frame does not build a second network.
            searchTime = -1.0f;
            Log(engLog::LEVEL_PLAIN, "Found players, start game.");
            network.reset();
            if (IsServer()) {
                Log(engLog::LEVEL_PLAIN, "I am server.");
                network.reset(CreateServer());
            } else {
                Log(engLog::LEVEL_PLAIN, "I am client.");
                network.reset(CreateClient());
            }
            SetJoinable(false);
            StartGame();
            return;
        }
    }
    if (invitedLobby != 0 && !requestPending && !IsInLobby()) {
        // One try: should it fail, the search goes on as for any player.
        const uint64_t invited = invitedLobby;
        invitedLobby = 0;
        JoinLobby(invited);
        return;
    }
    const int orderLength = static_cast<int>(multiplayerMapOrder.size());
    // FirstEnabledMapPosition returns the length of the order when no map is enabled. The range
    // test then skips the search and goes on to creating a lobby.
    if (!ClosedLobby && searchPhase < 3 && mapPosition >= 0 && mapPosition < orderLength) {
        if (!requestPending) {
            if (!foundLobbies.empty())
                JoinFirstFound();
            else if (!IsInLobby() || IsServer())
                RequestLobbyList();
        }
        return;
    }
    if (!requestPending && !IsInLobby()) CreateLobby();
    // The search time is not reset here, so the search goes on behind the dialog; the "retry"
    // signal starts it again from 0.
    if (searchTime > LONE_SEARCH_LIMIT)
        if (Game* game = Game::PeekInstance()) game->OpenBiomeEnterDialog();
}

// Records the dwarves that are active and have not died away. The records hold ids, hashes and
// numbers but no pointers, so they stay usable after the match level replaces the home one.
void Lobby::CollectTakenDwarves() {
    travellingWorkers.clear();
    AIManager* colony = Colony();
    if (!colony) return;
    for (const Ref<Worker>& w : colony->workers) {
        if (!w || w->IsInactive() || w->diedAway) continue;
        TravellingWorker record;
        record.value = static_cast<int32_t>(w->id);
        record.nameIndex = w->nameIndex;
        for (const SkillEntry& skill : w->skills.entries) {
            if (!skill.type) continue;
            record.skills.push_back({skill.type->name.hash, skill.value, skill.increment});
        }
        travellingWorkers.push_back(std::move(record));
    }
}

void Lobby::StartGame() {
    OwnPlayerName = GetOwnName();
    returnCountdown = -1.0f;
    countdownLength = -1.0f;
    lastShownSeconds = 0.0f;
    // The "start_game" signal can arrive in the middle of a search, which must end here as well.
    searchTime = -1.0f;
    FoughtOpponent = false;
    timeUpSent = false;

    // No network means the player sets out alone. The lobby is then offered as a co-operative
    // drop-in match on the first enabled map, and closed until the level stands.
    if (!network) {
        SetJoinable(false);
        dropInAllowed = true;
        waitingForPlayer = true;
        gameModeChoice = LOBBY_CHOICE_COOP;
        SetLobbyData("options", "1");
        SetLobbyData("coop", "1");
        if (const MultiplayerMap* map = FirstEnabledMap()) {
            MatchLevelFile = map->coopLevel;
            SetLobbyData("map", map->name);
        }
        // StepNewPartner waits for this to be set again before it accepts a member.
        ready = false;
    }

    // Has to run while the home colony is still loaded, since the timer's callback replaces the
    // level.
    CollectTakenDwarves();
    // Too few dwarves cancel the start before anything is saved or any timer is set.
    if (static_cast<int>(travellingWorkers.size()) < MIN_TAKEN_DWARVES) {
        Leave();
        return;
    }

    Game* game = Game::PeekInstance();
    if (game) {
        game->CloseAllDialogs();
        // The home game is saved before the match level replaces it; OnReturnTimer loads the game
        // file to come back.
        game->SaveGameFile();
    }
    StartTimer(this, START_TIMER, &Lobby::OnStartGameTimer, START_DELAY);

    if (network) {
        OpponentName = GetOpponentName();
        if (OpponentName.empty()) OpponentName = "Player";
        // Co-operative play wins when both mode bits are set, as Begin sets them for an
        // invitation.
        if (gameModeChoice & LOBBY_CHOICE_COOP) {
            ShowBanner("green_skin", "enter_biom", NamedText("FriendGame", OpponentName), true);
            MatchType = MATCH_COOPERATIVE;
        } else {
            ShowBanner("red_skin", "enter_biom", NamedText("WarGame", OpponentName), true);
            MatchType = MATCH_COMPETITIVE;
        }
    } else {
        isServer = true;
        Log(engLog::LEVEL_PLAIN, "Start single game.");
        ShowBanner("message_skin", "enter_biom", LocalizeUtf8("SingleBiom"), true);
        MatchType = MATCH_SINGLE;
        OpponentName.clear();
    }
    if (game) game->FadeToBlack();
    ResetMatchStats();
}

// Builds the match level after the start delay. With a network the session's own start takes over
// from there; a lone player's level is opened, revealed and populated here.
void Lobby::OnStartGameTimer() {
    Game* game = Game::PeekInstance();
    if (!game) return;
    if (game->hud) game->hud->ShowBiomeTimer();
    // The network may have been lost during the delay; this side then plays on as the server.
    if (!network) isServer = true;
    game->InitLevel(IsServer());
    if (network) {
        network->Reset();
        return;
    }
    // Only now can others join, because the level exists.
    SetJoinable(true);
    if (game->world) game->world->RevealAround(game->world->trackedCell, HOME_REVEAL_RADIUS);
    game->FadeFromBlack(0.0f, 1.0f);
    const int wanted = std::min(static_cast<int>(travellingWorkers.size()), MAX_BROUGHT_DWARVES);
    if (AIManager* colony = Colony()) {
        // Dwarves on their way count as present. With 8 recorded, the limit gives 6; if 2 are
        // present, 4 more are added.
        const int present = colony->CountClanWorkers() + colony->newWorkerCount;
        for (int k = present; k < wanted; ++k) {
            TaskManager::Instance()->AddTask(new TimerWorkerAddTask(0.2f));
            // Counted at once, so the defeat test does not take the colony for wiped out before
            // the tasks have run.
            ++colony->newWorkerCount;
        }
    }
    MatchStatsActive = 1;
    OnlineAchievements::Unlock(ACH_SLIDERS, "ACH_SLIDERS", false);
}

void Lobby::SendDefeat() {
    ResetMatchStats();
    MatchResult = MATCH_RESULT_DEFEAT;
    // The "i_defeat" signal comes here directly; without this the defeat test could report the
    // same loss a second time.
    resultHandled = true;
    AddDefeat();
    NetworkHelper::Instance()->Queue(true, NetMsgOpponentDefeated().Write());
}

void Lobby::ReturnHomeRequested() {
    MatchResult = MATCH_RESULT_UNDECIDED;
    const Game* game = Game::PeekInstance();
    const float played = game ? game->playTime : 0.0f;
    // Leaving a co-operative match after 1200 seconds costs reputation and counts as a defeat;
    // after 2000 seconds the result stays undecided. Without a game the time is 0, which counts as
    // early.
    if (!MatchOver && played <= EARLY_LEAVE_TIME) {
        ResetMatchStats();
        if (MatchType == MATCH_COMPETITIVE || MatchType == MATCH_COOPERATIVE) {
            MatchResult = MATCH_RESULT_DEFEAT;
            ReputationDown();
            AddDefeat();
        }
    }
    // Comes before ShowResult, which then finds no network and skips EndSession.
    Leave();
    ShowResult();
}

void Lobby::OnTimeUp() {
    if (MatchType == MATCH_COOPERATIVE || MatchType == MATCH_SINGLE) MatchResult = MATCH_RESULT_UNDECIDED;
    ShowResult();
}

void Lobby::ShowResult() {
    // The type is cleared at the end, so a match shows one result and starts one return timer,
    // however many paths lead here.
    if (MatchType == MATCH_NONE) return;
    Game* game = Game::PeekInstance();
    if (game) game->CloseAllDialogs();
    if (network) network->EndSession();
    StartTimer(this, RETURN_TIMER, &Lobby::OnReturnTimer, RETURN_DELAY);
    // MatchResult has to be set by the caller before this point.
    switch (MatchResult) {
        case MATCH_RESULT_VICTORY: ShowBanner("green_skin", "victory", LocalizeUtf8("YouWin"), true); break;
        case MATCH_RESULT_DEFEAT: ShowBanner("lose_skin", "lose", LocalizeUtf8("YouDefeat"), true); break;
        default: ShowBanner("message_skin", "message", LocalizeUtf8("ReturnToHome"), true); break;
    }
    if (game) game->FadeToBlack();
    MatchType = MATCH_NONE;
}

// Brings the player home and hands over the match's resources. Everything taken from the match
// world is read before LoadGameFile replaces it.
void Lobby::OnReturnTimer() {
    // StepSession can call this before the match level was built. A start timer still running
    // would then build that level over the home game.
    StopTimer(START_TIMER);
    AIManager* colony = Colony();
    // Counted in the match colony; the number of survivors sets the cap below.
    const int living = colony ? colony->CountLivingWorkers() : 0;
    // The tally counts by the match world's resource indices; the names
    // find them again in the home world's table.
    std::vector<std::pair<uint32_t, int>> gathered;
    Game* game = Game::PeekInstance();
    if (game && game->world)
        for (const auto& [resource, count] : MatchResourceCounter)
            if (count > 0 && resource >= 0 && static_cast<size_t>(resource) < game->world->resources.size())
                gathered.emplace_back(game->world->resources[static_cast<size_t>(resource)].name.hash, count);
    // Emptied so that a second return cannot hand out the same goods again.
    MatchResourceCounter.clear();

    Leave();
    if (!game) return;
    game->multiplayer = 0;
    // Without a home game to load, the gathered goods are dropped and the player ends in the main
    // menu.
    if (!game->LoadGameFile(true, -1)) {
        game->CloseDialogsButFirst();
        game->FadeFromBlack(0.0f, 0.0f);
        if (game->hud) game->hud->HideBiomeTimer();
        MatchType = MATCH_NONE;
        game->OpenMainMenu();
        return;
    }
    game->FadeFromBlack(1.0f, 4.0f);
    if (game->hud) game->hud->HideBiomeTimer();
    World* world = game->world.Get();
    if (!world) return;
    // With 3 survivors the cap is 20 of each resource: 35 gathered pieces become 20. Money is
    // exempt. Even with no survivors, 5 of each come home.
    const int cap = (living + 1) * 5;
    int capped = 0;
    for (const auto& [hash, count] : gathered) {
        const int resource = world->FindResourceIndexByHash(hash);
        // A resource the home world does not know is skipped.
        if (resource < 0) continue;
        const bool money = world->resources[static_cast<size_t>(resource)].properties.bits.Has(PROPERTY_MONEY);
        const int amount = money ? count : std::min(count, cap);
        if (!money) capped += amount;
        std::vector<DynamicEntity*> spawned;
        for (int k = 0; k < amount; ++k)
            world->SpawnResourceAtCell(spawned, world->trackedCell.x, world->trackedCell.y, resource);
    }
    // Money is left out of this statistic, and only what was actually handed over counts, not what
    // was gathered.
    if (capped > 0 && OnlineServiceAvailable) OnlineAchievements::IncrementStat(5, "stat_ach_burst_of_greed", capped);
}

// Keys other than these four are ignored.
void Lobby::OnSignal(const std::string& key) {
    if (key == "i_defeat") {
        SendDefeat();
    } else if (key == "return_to_home") {
        ReturnHomeRequested();
    } else if (key == "start_game") {
        StartGame();
    } else if (key == "retry") {
        mapPosition = FirstEnabledMapPosition(0);
        searchPhase = 0;
        searchTime = 0.0f;
    }
}

// Returns a position in the order, not an index into the maps. The order's length means that none
// is enabled from the start on; a negative start counts as 0.
int Lobby::FirstEnabledMapPosition(int start) {
    const int count = static_cast<int>(multiplayerMapOrder.size());
    for (int p = start < 0 ? 0 : start; p < count; ++p) {
        const int index = multiplayerMapOrder[static_cast<size_t>(p)];
        if (IsValidMapIndex(index) && multiplayerMaps[static_cast<size_t>(index)].enabled) return p;
    }
    return count;
}

// Null for a position outside the order or an entry that names no valid map.
const MultiplayerMap* Lobby::MapAtPosition(int position) {
    if (position < 0 || position >= static_cast<int>(multiplayerMapOrder.size())) return nullptr;
    const int index = multiplayerMapOrder[static_cast<size_t>(position)];
    return IsValidMapIndex(index) ? &multiplayerMaps[static_cast<size_t>(index)] : nullptr;
}

const MultiplayerMap* Lobby::FirstEnabledMap() {
    const int position = FirstEnabledMapPosition(0);
    // When no map is enabled, the first in the order is taken although it is disabled.
    return MapAtPosition(position < static_cast<int>(multiplayerMapOrder.size()) ? position : 0);
}

// False when there is no lobby yet, the same answer as for a choice without the co-operative bit.
bool IsCoopChoice() {
    LobbyInstance* holder = LobbyInstance::PeekInstance();
    const Lobby* lobby = holder ? holder->GetLobby() : nullptr;
    return lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP) != 0;
}
