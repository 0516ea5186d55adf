/*
 * Runs the client's side of a network match: it binds to the server, measures latency, takes in
 * the world piece by piece and then plays along. Handlers registered in the constructor read each
 * message, check it against the current world and refuse what does not fit. Order matters: the
 * hello sets the server's identity, a slice of cells creates the grid, the quarter grid and the
 * header need that grid, and the completion message builds the homes and switches to playing.
 * Until then the frame update steps the handshake; afterwards it exchanges speeds, view and
 * weather requests.
 */
#include "net/BaseClient.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "dwarves/AIManager.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/core/engTimer.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "objects/ItemEntity.h"
#include "session/BBox.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/Weather.h"
#include "world/nature/WeatherMessages.h"

namespace {

void ClientLog(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text)); }

void SendRecord(BaseClient& client, const std::vector<uint8_t>& bytes) {
    client.SendReliable(bytes.data(), static_cast<int>(bytes.size()), true);
}

// The weather's pending request names no point while it holds either form
// of none.
bool NoThunderPoint(const vec2<int>& point) { return point == vec2<int>() || point == NetInvalidCell(); }

}  // namespace

BaseClient::BaseClient() {
    auto* timer = new engCallMethodTimer<BaseClient>(LATENCY_TIMER, this, &BaseClient::OnLatencyTimer);
    timer->Start(LATENCY_PERIOD, 0, false);
    TimerManager::Instance()->AddTimer(timer);
    // The destructor compares this pointer with the timer it finds under the shared name, to stop
    // its own and no other.
    latencyTimer = timer;
    InstallClientHandlers();
}

BaseClient::~BaseClient() {
    // The timer holds a plain pointer to this client; a later client's timer
    // of the same name is left running.
    if (TimerManager* timers = TimerManager::PeekInstance())
        if (engTimer* timer = timers->FindTimer(LATENCY_TIMER); timer && timer == latencyTimer) timer->Stop(true);
}

void BaseClient::InstallClientHandlers() {
    using Kind = NetMessageKind;
    // The stored handler captures this client, so the dispatcher must not call it after the client
    // is destroyed. Both slice kinds share OnWorldSlice, which tells them apart by the kind in the
    // message.
    const auto set = [this](Kind kind, bool (BaseClient::*method)(const NetPacket&)) {
        dispatcher.SetHandler(kind, NetSide::Client,
                              [this, method](const NetPacket& packet) { return (this->*method)(packet); });
    };
    set(Kind::ServerHello, &BaseClient::OnHello);
    set(Kind::PlayerColor, &BaseClient::OnPlayerColor);
    set(Kind::ServerLeaving, &BaseClient::OnServerLeaving);
    set(Kind::WorldArea, &BaseClient::OnWorldArea);
    set(Kind::WorldCells, &BaseClient::OnWorldSlice);
    set(Kind::WorldQuarterGrid, &BaseClient::OnWorldSlice);
    set(Kind::WorldRecords, &BaseClient::OnWorldRecords);
    set(Kind::ZombieSpawnPoint, &BaseClient::OnSpawnPoint);
    set(Kind::TriggerPoint, &BaseClient::OnTriggerPoint);
    set(Kind::WorldHeader, &BaseClient::OnWorldHeader);
    set(Kind::LevelValues, &BaseClient::OnLevelValues);
    set(Kind::WorldComplete, &BaseClient::OnWorldComplete);
    set(Kind::GameEvent, &BaseClient::OnGameEventMessage);
}

// Keeps the connection's sender at hand for the length of the call, since OnHello binds the server
// from it. The earlier value is put back afterwards, so a nested call does not change the sender
// seen by the outer one.
void BaseClient::HandleMessage(int kind, const uint8_t* data, uint32_t size, PeerId sender) {
    const PeerId outer = transportSender;
    transportSender = sender;
    NetworkBase::HandleMessage(kind, data, size, sender);
    transportSender = outer;
}

// --- the frame ---

void BaseClient::Update(float dt) {
    // World sync goes out even before the session has started, so it stands ahead of the check.
    SendWorldSync();
    if (!started) return;
    if (measuring) StepLatency(dt);
    // The identity becomes valid through SetServer, so this step waits for the server's hello.
    if (netState == NET_STATE_STARTED && serverIdentity.IsValid()) ChangeNetState(NET_STATE_READY_SYNC);
    if (netState != NET_STATE_PLAYING) {
        // A true result ends the session. Clearing the active flag also makes DescribeSender turn
        // away whatever still arrives.
        if (StepHandshake(dt)) {
            EndSession();
            active = false;
        }
        return;
    }
    StepPlaying(dt);
}

void BaseClient::StepPlaying(float dt) {
    Game* game = Game::PeekInstance();
    if (game) {
        // The slower side sets the pace: with the server at 1 and this player at 2, the game runs
        // at 1.
        game->gameSpeed = std::min(serverSpeed, ownSpeed);
        game->peerSpeed = serverSpeed;
    }
    if (Weather* weather = Weather::PeekInstance(); weather && !NoThunderPoint(weather->thunderRequest)) {
        SendRecord(*this, WriteWeatherRequest(weather->thunderRequest));
        // The weather's own form of none, so its sender finds nothing either.
        weather->thunderRequest = vec2<int>();
    }
    viewTimer -= dt;
    if (viewTimer <= 0.0f) {
        // The timer restarts at a full second without carrying the overshoot, so views go out at
        // most about once a second.
        viewTimer = 1.0f;
        if (const World* world = CurrentWorld) {
            // The view is sent as a world-space centre and size, taken from the middle of the
            // screen. Marking it as first opens a new list, in the sense OnSideMessage gives that
            // field.
            NetMsgViewRect view;
            view.first = 1;
            view.centre = world->ScreenToWorld(static_cast<float>(world->viewportSize.x) * 0.5f,
                                               static_cast<float>(world->viewportSize.y) * 0.5f);
            view.size = world->viewSizeWorld;
            NetworkHelper::Instance()->Queue(true, view.Write());
        }
    }
    // A speed is sent when the player's choice changes, not each frame. The new value enters the
    // minimum above on the next frame.
    if (game && game->selectedSpeed != ownSpeed) {
        ownSpeed = game->selectedSpeed;
        NetMsgGameSpeed speed;
        speed.speed = ownSpeed;
        SendRecord(*this, speed.Write());
    }
}

// --- latency ---

void BaseClient::OnLatencyTimer() {
    // A measurement counts as lost with no replies at all, or with too few of them and the latest
    // older than one period.
    const bool lost = pingReplyTimes.empty() || (pingReplyTimes.size() < static_cast<size_t>(PINGS) &&
                                                 GameClock - pingReplyTimes.back() > LATENCY_PERIOD);
    // FinishLatency empties both lists, so a completed measurement has no send times here and
    // keeps its result instead of being marked lost.
    if (!pingSendTimes.empty() && lost) latency = LATENCY_LOST;
    measuring = true;
    pingAccumulator = 0.0f;
    pingSendTimes.clear();
    pingReplyTimes.clear();
}

void BaseClient::StepLatency(float dt) {
    pingAccumulator += dt;
    // Not reset: after the first delay one ping leaves a frame.
    if (pingAccumulator > PING_DELAY && pingSendTimes.size() < static_cast<size_t>(PINGS)) {
        SendRecord(*this, NetMsgPing().Write());
        pingSendTimes.push_back(GameClock);
    }
    // The result waits for the full number of replies. If one stays away, the measurement goes on
    // until the timer's next tick starts it afresh.
    if (pingSendTimes.size() == static_cast<size_t>(PINGS) && pingReplyTimes.size() == static_cast<size_t>(PINGS))
        FinishLatency();
}

// Averages half the round trip over the samples within one standard deviation of the mean, so a
// single slow reply does not spoil the result. Samples of 20, 21, 22 and 100 ms have a mean of
// 40.75 and a deviation of about 34.2; the 100 falls outside and the result is 21 ms.
float BaseClient::FilteredLatency(const std::vector<float>& sendTimes, const std::vector<float>& replyTimes,
                                  float previous) {
    const size_t n = std::min(sendTimes.size(), replyTimes.size());
    if (n == 0) return previous;
    std::vector<float> samples(n);
    // Replies are paired with pings by position, the first reply with the first ping, and half the
    // round trip stands for one way.
    for (size_t i = 0; i < n; ++i) samples[i] = (replyTimes[i] - sendTimes[i]) * 0.5f;
    std::sort(samples.begin(), samples.end());
    double mean = 0.0;
    for (float s : samples) mean += s;
    mean /= static_cast<double>(n);
    double variance = 0.0;
    for (float s : samples) variance += (s - mean) * (s - mean);
    const double deviation = std::sqrt(variance / static_cast<double>(n));
    double kept = 0.0;
    size_t count = 0;
    for (float s : samples)
        if (s >= mean - deviation && s <= mean + deviation) {
            kept += s;
            ++count;
        }
    // A sample that is not a number makes the comparisons fail; with nothing kept, the previous
    // latency stands.
    return count ? static_cast<float>(kept / static_cast<double>(count)) : previous;
}

// Closes a measurement once all replies are in. The new latency must be stored before the report
// is written, and before the time sync is answered, because that answer is corrected by it.
void BaseClient::FinishLatency() {
    measuring = false;
    latency = FilteredLatency(pingSendTimes, pingReplyTimes, latency);
    std::string line = "network latency : %1 ms";
    ClientLog(FormatArgInt(line, static_cast<int>(latency * 1000.0f)));
    NetMsgLatency report;
    report.latency = latency;
    SendRecord(*this, report.Write());
    SendRecord(*this, NetMsgTimeSync().Write());
    // Empty lists tell OnLatencyTimer that this measurement was completed.
    pingSendTimes.clear();
    pingReplyTimes.clear();
}

// --- leaving ---

void BaseClient::RemovePeer(PeerId peer) {
    (void)peer;
    ClientLog("Quiting server.");
    // The base must be told while the identity is still set; the next line clears it. Whichever
    // peer is named, the client leaves the session, as its one connection is to the server.
    OnPeerRemoved(serverIdentity);
    serverIdentity = PeerId();
    active = false;
    RemovePlayerCreatures(-1);
    EndSession();
}

// The flag picks type 1 over 0 here, but type 2 over 3 in SendReliable: true means the higher
// number in one and the lower in the other.
void BaseClient::SendUnreliable(const void* data, int size, bool flag) {
    SendP2PData(data, static_cast<uint32_t>(size), serverIdentity, flag ? 1 : 0);
}

void BaseClient::SendReliable(const void* data, int size, bool flag) {
    SendP2PData(data, static_cast<uint32_t>(size), serverIdentity, flag ? 2 : 3);
}

// --- the server's word ---

void BaseClient::SetServer(PeerId server) {
    // From here on, sends go to this peer and DescribeSender accepts packets from it alone.
    serverIdentity = server;
    OnPeerAdded(server);
    // OnWorldComplete writes this name on the signs above the enemy homes.
    OpponentName = GetPersonaName(server);
}

// Decides whether a packet may count as the server's. The answer depends on the stage: nothing
// passes after the session is given up, the bound server passes while it lasts, and before that
// just a hello from the expected server. The pointer and size are tested before the first byte is
// read as the kind.
void BaseClient::DescribeSender(PeerId sender, NetPacket& packet) const {
    // The host is player 0 and holds key 0.
    packet.sender = 0;
    packet.senderPlayer = 0;
    if (!active) {
        // Once the connection is given up nothing binds it again.
        packet.fromPeer = false;
    } else if (serverIdentity.IsValid()) {
        packet.fromPeer = sender == serverIdentity;
    } else {
        // Before the binding only the lobby owner's welcome counts.
        packet.fromPeer = expectedServer.IsValid() && sender == expectedServer && packet.data && packet.size &&
                          packet.data[0] == static_cast<uint8_t>(NetMessageKind::ServerHello);
    }
}

// Handles the kinds that InstallClientHandlers does not register; a kind unknown to this switch is
// refused.
bool BaseClient::OnSideMessage(NetMessageKind kind, const NetPacket& packet, PeerId sender) {
    (void)sender;
    switch (kind) {
        case NetMessageKind::NetState: {
            NetMsgNetState m;
            if (!m.Read(packet.Message())) return false;
            serverState = m.state;
            return true;
        }
        case NetMessageKind::Ping:
            // A reply to no ping of this measurement counts for nothing.
            if (pingReplyTimes.size() >= pingSendTimes.size())
                return RefuseNetMessage("NetMsgPing", "a reply to no ping");
            pingReplyTimes.push_back(GameClock);
            return true;
        case NetMessageKind::TimeSync: {
            NetMsgTimeSync m;
            if (!m.Read(packet.Message())) return false;
            // The server's clock was read when it sent the message, so the travel time is added:
            // 100.0 with a latency of 0.05 becomes 100.05. The day phase timer gets the same
            // correction.
            GameClock = m.clock + latency;
            if (World* world = CurrentWorld) {
                world->phaseTimer = m.phaseTime + latency;
                world->dayPhase = m.dayPhase;
            }
            return true;
        }
        case NetMessageKind::GameSpeed: {
            NetMsgGameSpeed m;
            if (!m.Read(packet.Message())) return false;
            serverSpeed = m.speed;
            return true;
        }
        case NetMessageKind::ViewRect: {
            NetMsgViewRect m;
            if (!m.Read(packet.Message())) return false;
            std::vector<PeerView>& views = NetworkHelper::Instance()->peerViews;
            // The view marked first empties the list and the following ones are appended, so one
            // round of messages replaces the round before.
            if (m.first) views.clear();
            // The server's view and one per other client.
            if (views.size() >= static_cast<size_t>(NET_MAX_PLAYERS))
                return RefuseNetMessage("NetMsgViewRect", "more views than players");
            views.push_back({m.centre, m.size});
            return true;
        }
        default:
            return false;
    }
}

bool BaseClient::OnHello(const NetPacket& packet) {
    NetMsgServerHello m;
    // A hello that cannot be read returns here, before any server is bound.
    if (!m.Read(packet.Message())) return false;
    // The sender's connection names the server, never the payload.
    SetServer(transportSender);
    playerIndex = m.playerIndex;
    MatchRandom = m.randomValue;
    return true;
}

bool BaseClient::OnPlayerColor(const NetPacket& packet) {
    NetMsgPlayerColor m;
    if (!m.Read(packet.Message())) return false;
    playerColor = TBaseColor3<int>(m.red, m.green, m.blue);
    return true;
}

bool BaseClient::OnServerLeaving(const NetPacket& packet) {
    NetMsgServerLeaving m;
    if (!m.Read(packet.Message())) return false;
    Game* game = Game::PeekInstance();
    if (!game) return RefuseNetMessage("NetMsgServerLeaving", "no game");
    game->MarkOwnerTargets(m.player);
    return true;
}

bool BaseClient::OnWorldArea(const NetPacket& packet) {
    const char* name = "NetMsgWorldArea";
    NetMsgWorldArea m;
    if (!m.Read(packet.Message())) return false;
    World* world = CurrentWorld;
    // Both cells and the block type are checked before the record is built, so no index from
    // outside the grid or the table enters the falling list.
    if (!world || !world->IsInGrid(m.from.x, m.from.y) || !world->IsInGrid(m.to.x, m.to.y))
        return RefuseNetMessage(name, "a cell outside the grid");
    if (m.typeIndex < 0 || static_cast<size_t>(m.typeIndex) >= world->blockTypes.size())
        return RefuseNetMessage(name, "block type " + std::to_string(m.typeIndex));
    if (world->fallingBlocks.size() >= MAX_FALLING_BLOCKS) return RefuseNetMessage(name, "the list is full");
    const float b = static_cast<float>(world->blockSize);
    FallingBlockRecord record;
    // The block starts at the corner of its source cell in world units: with blocks of 32, cell 3,
    // 2 gives 96, 64.
    record.pixelX = static_cast<float>(m.from.x) * b;
    record.pixelY = static_cast<float>(m.from.y) * b;
    record.fromX = m.from.x;
    record.fromY = m.from.y;
    record.toX = m.to.x;
    record.toY = m.to.y;
    record.timer = m.timer;
    record.originRow = 0;
    record.effectSlot = -1;
    record.typeIndex = m.typeIndex;
    world->fallingBlocks.push_back(record);
    return true;
}

bool BaseClient::OnGameEventMessage(const NetPacket& packet) {
    NetMsgGameEvent m;
    if (!m.Read(packet.Message())) return false;
    // Event 1 takes the path shared with OnGameEvent, which tells the lobby that time is up. Other
    // events go to the codec table below; without a client handler there, the message is refused.
    if (m.event == 1) {
        const NetMessage message = packet.Message();
        OnGameEvent(&message);
        return true;
    }
    // The table's handler: the common part and the camera of event 2.
    const NetCodecEntry* entry = FindNetCodecEntry(static_cast<int>(NetMessageKind::GameEvent));
    return entry && entry->client && entry->client(packet, NetSide::Client);
}

void BaseClient::OnGameEvent(const NetMessage* message) {
    // The size check comes first because the event number is read straight from the bytes at
    // offset 4.
    if (!message || !NetMessageHasSize(*message, NetMsgGameEvent::SIZE, "NetMsgGameEvent")) return;
    const int32_t event = GetNetInt32(message->data, 4);
    if (event == 1) {
        if (Lobby* lobby = LobbyInstance::Instance()->GetLobby()) lobby->OnTimeUp();
    } else if (event == 2) {
        ApplyHostGameEvent(*message, true);
    }
}

// --- the world ---

bool BaseClient::OnWorldSlice(const NetPacket& packet) {
    NetMsgWorldSlice slice;
    if (!slice.Read(packet.Message())) return false;
    const bool cells = slice.kind == static_cast<uint8_t>(NetMessageKind::WorldCells);
    const char* name = cells ? "NetMsgWorldCells" : "NetMsgWorldQuarterGrid";
    World* world = CurrentWorld;
    if (!world) return RefuseNetMessage(name, "no world");
    // The first slice of cells creates the grid in the size it states. The quarter grid cannot do
    // that, so it is refused until cells have come.
    if (world->width == 0 || world->height == 0) {
        if (!cells) return RefuseNetMessage(name, "no grid yet");
        world->Create(slice.width, slice.height);
    }
    // Later slices must state the same size, or their slot numbers would point at other cells.
    if (slice.width != world->width || slice.height != world->height)
        return RefuseNetMessage(name, "a world of another size");
    const size_t first = static_cast<size_t>(slice.first);
    const size_t count = static_cast<size_t>(slice.count);
    if (cells) {
        if (first + count > world->cells.size()) return RefuseNetMessage(name, "slots beyond the grid");
        // Every slot is checked before any is taken, so a refused slice
        // leaves the grid as it was.
        const int types = static_cast<int>(world->blockTypes.size());
        // The buffer holds SLOTS entries, so the count must not exceed that by the time it gets
        // here.
        WorldCell read[NetMsgWorldSlice::SLOTS];
        for (size_t i = 0; i < count; ++i) {
            read[i] = NetGetWorldCell(&slice.slots[i * NetMsgWorldSlice::SLOT_BYTES]);
            // Minus one passes beside the valid indices: with 10 block types, -1 to 9 are accepted
            // for foreground and background.
            if (read[i].fg < -1 || read[i].fg >= types || read[i].bg < -1 || read[i].bg >= types)
                return RefuseNetMessage(name, "a block type outside the table");
        }
        std::copy(read, read + count, world->cells.begin() + static_cast<std::ptrdiff_t>(first));
    } else {
        if (first + count > world->coarseCells.size()) return RefuseNetMessage(name, "slots beyond the grid");
        for (size_t i = 0; i < count; ++i)
            world->coarseCells[first + i] = NetGetCoarseCell(&slice.slots[i * NetMsgWorldSlice::SLOT_BYTES]);
    }
    return true;
}

bool BaseClient::OnWorldRecords(const NetPacket& packet) {
    const char* name = "NetMsgWorldRecords";
    NetMsgWorldRecords m;
    if (!m.Read(packet.Message())) return false;
    World* world = CurrentWorld;
    if (!world) return RefuseNetMessage(name, "no world");
    const size_t first = static_cast<size_t>(m.first);
    // Records land at their index: a repeated transfer rewrites them, a gap
    // is refused.
    if (first > world->boxes.size()) return RefuseNetMessage(name, "records after a gap");
    // The boxes are decoded into a separate list first, so one bad record leaves the world's list
    // untouched.
    std::vector<BBox> read(static_cast<size_t>(m.count));
    for (size_t i = 0; i < read.size(); ++i)
        if (!NetGetBox(&m.records[i * NetMsgWorldRecords::RECORD_BYTES], read[i]))
            return RefuseNetMessage(name, "a record whose corners are not finite");
    // The list grows but does not shrink. With 10 boxes stored, 4 records from index 8 rewrite
    // boxes 8 and 9 and bring the total to 12.
    if (world->boxes.size() < first + read.size()) world->boxes.resize(first + read.size());
    std::copy(read.begin(), read.end(), world->boxes.begin() + static_cast<std::ptrdiff_t>(first));
    return true;
}

bool BaseClient::OnSpawnPoint(const NetPacket& packet) {
    NetMsgZombieSpawnPoint m;
    if (!m.Read(packet.Message())) return false;
    World* world = CurrentWorld;
    if (!world) return RefuseNetMessage("NetMsgZombieSpawnPoint", "no world");
    // Points are appended rather than placed by index, so this limit is what bounds the list.
    if (world->zombieSpawnPoints.size() >= NET_MAX_SPAWN_POINTS)
        return RefuseNetMessage("NetMsgZombieSpawnPoint", "the list is full");
    SpawnPointRecord record;
    record.x = m.x;
    record.y = m.y;
    record.value = m.value;
    // The slot named an effect of the sender's process.
    record.effectSlot = -1;
    record.active = m.active;
    record.flag = m.flag;
    world->zombieSpawnPoints.push_back(record);
    return true;
}

bool BaseClient::OnTriggerPoint(const NetPacket& packet) {
    NetMsgTriggerPoint m;
    if (!m.Read(packet.Message())) return false;
    World* world = CurrentWorld;
    if (!world) return RefuseNetMessage("NetMsgTriggerPoint", "no world");
    if (world->areaPoints.size() >= NET_MAX_TRIGGER_POINTS)
        return RefuseNetMessage("NetMsgTriggerPoint", "the list is full");
    AreaPointRecord record;
    record.x = m.x;
    record.y = m.y;
    record.active = m.active;
    record.value = m.flag;
    world->areaPoints.push_back(record);
    return true;
}

bool BaseClient::OnWorldHeader(const NetPacket& packet) {
    const char* name = "NetMsgWorldHeader";
    World* world = CurrentWorld;
    // The grid must exist first, because its size is handed to the header's reader and bounds the
    // checks below.
    if (!world || world->width == 0) return RefuseNetMessage(name, "no grid yet");
    NetMsgWorldHeader m;
    if (!m.Read(packet.Message(), vec2<int>(world->width, world->height))) return false;
    if (m.horizonRow >= world->height) return RefuseNetMessage(name, "a horizon below the grid");
    // A default cell stands for no shop and is exempt from the grid check.
    if (m.shopCell != vec2<int>() && !world->IsInGrid(m.shopCell.x, m.shopCell.y))
        return RefuseNetMessage(name, "a shop outside the grid");
    world->dayPhase = m.dayPhase;
    world->phaseTimer = m.phaseTime;
    world->horizonRow = m.horizonRow;
    world->shopCell = m.shopCell;
    // The first home is this client's own, where OnWorldComplete places the home object. It takes
    // the spawn cells from index 1 on as enemy homes.
    world->trackedCell = m.homes[0];
    // The header holds the whole home list, so a repeated one replaces it.
    world->spawnCells.clear();
    for (const vec2<int>& home : m.homes)
        if (home != NetInvalidCell()) world->spawnCells.push_back(home);
    return true;
}

bool BaseClient::OnLevelValues(const NetPacket& packet) {
    NetMsgLevelValues m;
    if (!m.Read(packet.Message())) return false;
    LevelConfig* config = LevelConfig::PeekInstance();
    if (!config) return RefuseNetMessage("NetMsgLevelValues", "no level");
    // Values beyond the level's own list are dropped.
    const size_t n = std::min(m.values.size(), config->values.size());
    // Values are matched by position. Eight received for a list of five set those five; three
    // received leave the last two as they were.
    for (size_t i = 0; i < n; ++i) config->values[i].value = m.values[i];
    return true;
}

bool BaseClient::OnWorldComplete(const NetPacket& packet) {
    (void)packet;
    const char* name = "NetMsgWorldComplete";
    World* world = CurrentWorld;
    if (!world || world->width == 0) return RefuseNetMessage(name, "no world arrived");
    // A repeated message would create the homes again, so it is refused once the match plays.
    if (netState == NET_STATE_PLAYING) return RefuseNetMessage(name, "the match plays already");
    Game* game = Game::PeekInstance();
    const vec2<int> home = world->trackedCell;
    const bool homeInGrid = world->IsInGrid(home.x, home.y);
    {
        // The quiet scope covers just the placing of homes and signs, and closes before sending is
        // enabled below.
        QuietNet quiet;
        if (homeInGrid)
            if (ItemEntity* object = world->CreateEntity(world->FindItem(HashStringBase<32>("home")), home))
                world->trackedObjectId = static_cast<int32_t>(object->id);
        if (world->spawnCells.size() > 1) {
            const Item* enemyHome = world->FindItem(HashStringBase<32>("home_enemy"));
            const std::wstring sign =
                OpponentName.empty() ? std::wstring() : TextConverter::Instance()->Utf8ToWide(OpponentName.c_str());
            for (size_t i = 1; i < world->spawnCells.size(); ++i) {
                const vec2<int> other = world->spawnCells[i];
                world->CreateEntity(enemyHome, other);
                if (!game) continue;
                // Rows count downwards, so the sign's cell is one row less: a home at 10, 20 gets
                // its sign at 10, 19. Signs already there are removed first, so they do not pile
                // up.
                const vec2<int> above(other.x, other.y - 1);
                game->RemoveSignsAt(above);
                if (world->IsInGrid(above.x, above.y)) game->CreateSignAt(above, sign);
            }
        }
    }
    NetSendEnabled = true;

    const LevelConfig* config = LevelConfig::Instance();
    new LevelPrism(vec2<int>(world->width, world->height), vec2<int>(config->coastline.high, world->horizonRow + 1),
                   vec2<int>(config->coastline.low, world->height - 1));

    SetUpReceivedLevel(game);

    const float b = static_cast<float>(world->blockSize);
    if (homeInGrid) {
        // Centres the view on the middle of the home cell. With blocks of 64, a view 1280 wide and
        // home column 10, the scroll is 640 - (32 + 640) = -32.
        world->SetScroll(world->viewSizeWorld.x * 0.5f - (b * 0.5f + b * static_cast<float>(home.x)),
                         world->viewSizeWorld.y * 0.5f - (b * 0.5f + b * static_cast<float>(home.y)));
        world->RevealAround(home, 5);
    }
    if (game) game->FadeFromBlack(0.0f, 1.0f);
    if (AIManager* board = AIManager::PeekInstance()) {
        const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
        const int taken = lobby ? static_cast<int>(lobby->travellingWorkers.size()) : 0;
        // At most six travelling workers count: eight give 6, and no lobby gives 0.
        board->OnClanLevelChanged(0, std::min(6, taken));
    }
    // Comes after the level is set up, because from this state on Update runs StepPlaying instead
    // of the handshake.
    ChangeNetState(NET_STATE_PLAYING);
    MatchStatsActive = 1;
    return true;
}

// Needs a current world, which the caller has already checked; the game and its panel may be
// absent, and their steps are then skipped.
void BaseClient::SetUpReceivedLevel(Game* game) {
    World* world = CurrentWorld;
    world->SetParallax(LevelConfig::Instance()->planetType);
    world->IndexBlockTypes();
    world->FinishLevelSetup();
    world->RefreshResourceAvailability();
    // The host's level starts with the whole technology known; the client's
    // trees are built over the level it received.
    Reciper* recipes = Reciper::Instance();
    recipes->ReloadTrees();
    recipes->MarkRodadTreeStarts();
    // Research follows the reload, so that it applies to the freshly built trees.
    recipes->ResearchAll();
    FastPanelDialog* hud = game ? game->hud.Get() : nullptr;
    if (hud) hud->ClearPanelSlots();
    if (game) {
        game->SetUpReceivedLevel();
        game->NotifyResourcesChanged();
    }
    if (hud) {
        // The panel's slots were emptied before the game was set up; it is filled again here, once
        // the game and its resources are in place.
        hud->Refresh();
        hud->CollectMarks();
        hud->ShowMarkList();
    }
    world->RestoreDayPhaseBackground();
}
