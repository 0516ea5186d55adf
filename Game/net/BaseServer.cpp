/*
 * Runs the host's side of a match: it greets the clients, sends them the world, starts play once
 * they are ready, then keeps speed, views and weather in step. Update drives this by netState:
 * STARTED until there is a client, READY_SYNC while worlds go out, then PLAYING, handled by
 * StepPlaying. Incoming packets pass through HandleMessage, which notes their author in
 * handlingSender; OnSideMessage stores what they report in that client's record, and later updates
 * read it. The broadcast methods skip excludedPeer, so code that sets it must restore it
 * afterwards.
 */
#include "net/BaseServer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "creatures/Battle.h"
#include "creatures/BattleMessages.h"
#include "creatures/Creature.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/media/IAnimation.h"
#include "monsters/MonstersManager.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "objects/ItemEntity.h"
#include "online/OnlineService.h"
#include "session/BBox.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Weather.h"
#include "world/nature/WeatherMessages.h"
#include "world/water/Water.h"

namespace {

void ServerLog(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text)); }

const char* const kSendFailed = "Failed sending data to a client.";

// The dwarves a match brings at most.
constexpr int MATCH_CLAN_LIMIT = 6;

// A bounding-box record as the transfer carries it: 4 zero bytes where the
// sender's type pointer stood, the centre, size, min and max, the valid flag.
void PutBoxRecord(uint8_t* out, const BBox& box) {
    // Clearing the whole record first gives the bytes that no field covers a fixed value. The
    // eight floats then fill bytes 4 to 35, and the flag follows at 36.
    std::memset(out, 0, NetMsgWorldRecords::RECORD_BYTES);
    const float values[8] = {box.centre.x, box.centre.y, box.size.x, box.size.y,
                             box.min.x,    box.min.y,    box.max.x,  box.max.y};
    for (int i = 0; i < 8; ++i) PutNetFloat(out, 4 + static_cast<size_t>(i) * 4, values[i]);
    out[36] = box.valid ? 1 : 0;
}

// Writes one quarter-grid entry: background in bytes 0 and 1, light colour in 4 to 7, open in 8.
// The rest of the slot stays zero from the clearing.
void PutCoarseCell(uint8_t* out, const CoarseCell& cell) {
    std::memset(out, 0, NetMsgWorldSlice::SLOT_BYTES);
    PutNetUint16(out, 0, static_cast<uint16_t>(cell.background));
    PutNetUint32(out, 4, cell.lightColor);
    out[8] = cell.open;
}

}  // namespace

BaseServer::BaseServer() {
    // The host takes its colour out of the pool here and WelcomeClients takes one out per client,
    // so no colour is given twice. Four colours leave three for clients.
    colorPool = {TBaseColor3<int>(63, 233, 0), TBaseColor3<int>(60, 0, 0), TBaseColor3<int>(233, 0, 0),
                 TBaseColor3<int>(200, 255, 0)};
    const size_t own = static_cast<size_t>(RandomRange(0, static_cast<int>(colorPool.size()) - 1));
    playerColor = colorPool[own];
    colorPool.erase(colorPool.begin() + static_cast<std::ptrdiff_t>(own));
    // What the table relays goes to every client but its author.
    dispatcher.SetRelay([this](const NetPacket& packet) {
        // The previous exclusion is put back after the send, so a relay that happens inside
        // another exclusion, such as the one in RemovePeer, does not cancel it.
        const PeerId saved = excludedPeer;
        excludedPeer = handlingSender;
        SendReliable(packet.data, static_cast<int>(packet.size), true);
        excludedPeer = saved;
    });
    // Latency reports are routed from the dispatcher into OnSideMessage by hand. The packet does
    // not carry the PeerId that OnSideMessage needs, so it comes from handlingSender, which is
    // valid only while HandleMessage runs.
    dispatcher.SetHandler(NetMessageKind::Latency, NetSide::Host, [this](const NetPacket& packet) {
        return OnSideMessage(NetMessageKind::Latency, packet, handlingSender);
    });
}

BaseServer::~BaseServer() = default;

void BaseServer::HandleMessage(int kind, const uint8_t* data, uint32_t size, PeerId sender) {
    // OnRuleBroken puts a peer in droppedPeers; whatever still arrives from it is counted and goes
    // no further, before handlingSender or the base class sees it.
    if (std::find(droppedPeers.begin(), droppedPeers.end(), sender) != droppedPeers.end()) {
        ++packetsOfDropped;
        return;
    }
    // The outer sender is kept and restored, so a message handled while another is in progress
    // leaves the first one's author intact for the relay.
    const PeerId outer = handlingSender;
    handlingSender = sender;
    NetworkBase::HandleMessage(kind, data, size, sender);
    handlingSender = outer;
}

bool BaseServer::AllClientsPlaying() const {
    // An empty list must give false, because the loop below would otherwise report true and Update
    // would start a match with nobody in it.
    if (clients.empty()) return false;
    for (const ClientRecord& c : clients)
        if (c.state != NET_STATE_PLAYING) return false;
    return true;
}

void BaseServer::Update(float dt) {
    // The sync runs ahead of the started check, so it happens on each update even while the
    // session has not started.
    SendWorldSync();
    if (!started) return;
    // A true result from StepHandshake ends the session. EndSession is called while the clients
    // are still listed, and the return keeps the state steps below from running on a closed
    // session.
    if (netState != NET_STATE_PLAYING && StepHandshake(dt)) {
        EndSession();
        clients.clear();
        return;
    }
    // The tests below read netState afresh instead of forming an else chain, so one update can
    // pass from STARTED through READY_SYNC into the first playing step.
    if (netState == NET_STATE_STARTED && !clients.empty()) ChangeNetState(NET_STATE_READY_SYNC);
    if (netState == NET_STATE_READY_SYNC) {
        // A transfer becomes pending when a client reports READY_SYNC, and the world is sent from
        // here rather than inside the message handler. The match waits until each listed client
        // has reported PLAYING itself.
        for (ClientRecord& c : clients)
            if (c.transferPending) SendWorldToClient(c);
        if (AllClientsPlaying()) StartMatch();
    }
    if (netState == NET_STATE_PLAYING) StepPlaying(dt);
}

void BaseServer::StepPlaying(float dt) {
    // The watch counts the seconds since the last latency report; OnSideMessage sets it back to
    // zero. Once it passes LATENCY_WATCH the fallback is written again on each step until a new
    // report arrives.
    latencyWatch += dt;
    if (latencyWatch > LATENCY_WATCH) latency = LATENCY_FALLBACK;

    Game* game = Game::PeekInstance();
    // The host plays at the lowest of its own choice and the clients' requests. With the host at
    // 2.0 and clients at 1.0 and 1.5, slowest is 1.0 and so is gameSpeed. With no clients,
    // NO_SPEED_LIMIT is the starting value that remains.
    float slowest = NO_SPEED_LIMIT;
    for (const ClientRecord& c : clients) slowest = std::min(slowest, c.requestedSpeed);
    if (game) {
        game->gameSpeed = std::min(game->selectedSpeed, slowest);
        game->peerSpeed = slowest;
    }

    viewTimer -= dt;
    // The timer restarts at a full second and drops any overshoot, so views go out at most once a
    // second, however long a frame took.
    if (viewTimer <= 0.0f) {
        viewTimer = 1.0f;
        SendViews();
    }

    // Each client is told the slowest speed of everyone else.
    const float requested = game ? game->selectedSpeed : 1.0f;
    // A client's own request is left out, so it learns what the others impose on it. With the host
    // at 2.0, A at 1.0 and B at 1.5, A is told 1.5 and B is told 1.0.
    for (const ClientRecord& c : clients) {
        float v = requested;
        for (const ClientRecord& other : clients)
            if (&other != &c) v = std::min(v, other.requestedSpeed);
        // speedSent remembers the last value told to this client, so a message goes out only on a
        // change and not on each frame.
        if (v == c.speedSent) continue;
        NetMsgGameSpeed message;
        message.speed = v;
        const std::vector<uint8_t> bytes = message.Write();
        // The value is this client's own; the others have theirs.
        SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), c.identity, NET_SEND_RELIABLE);
        // The loop holds its records as const, so the writable one is looked up again by identity.
        FindClient(c.identity)->speedSent = v;
    }

    // The weather collects its changes in these two lists between steps. They are cleared after
    // sending so that a record goes out once; without that, the lists would grow and be sent again
    // on each step.
    if (Weather* weather = Weather::PeekInstance()) {
        for (const WeatherFieldRecord& record : weather->fieldRecords) {
            const std::vector<uint8_t> bytes = WriteWeatherEvent(record);
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        for (const WeatherCellRecord& record : weather->cellRecords) {
            const std::vector<uint8_t> bytes = WriteWeatherState(record);
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        weather->fieldRecords.clear();
        weather->cellRecords.clear();
    }
    // The water hands its cell marks and effect events to the outgoing
    // queue, which the next sync sends to every client reliably.
    if (Water* water = Water::PeekInstance()) {
        water->SendCellMarks();
        water->SendEffectEvents();
    }
}

// The host's view is the world position under the middle of the viewport plus the visible size in
// world units. Without a world the message keeps its default values.
NetMsgViewRect BaseServer::OwnView() const {
    NetMsgViewRect view;
    if (const World* world = CurrentWorld) {
        view.centre = world->ScreenToWorld(static_cast<float>(world->viewportSize.x) * 0.5f,
                                           static_cast<float>(world->viewportSize.y) * 0.5f);
        view.size = world->viewSizeWorld;
    }
    return view;
}

// Sends each client the host's view and those of the other clients, never its own. With three
// clients, each gets three messages: the host's with first set to 1, then two with 0.
void BaseServer::SendViews() {
    const NetMsgViewRect own = OwnView();
    for (const ClientRecord& c : clients) {
        std::vector<NetMsgViewRect> views{own};
        for (const ClientRecord& other : clients) {
            if (&other == &c) continue;
            NetMsgViewRect v;
            v.centre = vec2<float>(other.view[0], other.view[1]);
            v.size = vec2<float>(other.view[2], other.view[3]);
            views.push_back(v);
        }
        for (size_t i = 0; i < views.size(); ++i) {
            views[i].first = i == 0 ? 1 : 0;
            const std::vector<uint8_t> bytes = views[i].Write();
            SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), c.identity, NET_SEND_RELIABLE);
        }
    }
}

// The farewell has to go out before the list is cleared, because SendUnreliable finds its
// receivers in clients.
void BaseServer::Leave() {
    const std::vector<uint8_t> bytes = NetMsgDisconnect().Write();
    SendUnreliable(bytes.data(), static_cast<int>(bytes.size()), false);
    clients.clear();
}

// Tells the remaining clients which player left, then removes the record, and ends the session
// when it was the last one. A peer without a record is ignored, so a second call for the same peer
// does nothing.
void BaseServer::RemovePeer(PeerId peer) {
    const ClientRecord* client = FindClient(peer);
    if (!client) return;
    const PeerId saved = excludedPeer;
    excludedPeer = peer;
    NetMsgServerLeaving message;
    message.player = client->playerIndex;
    const std::vector<uint8_t> bytes = message.Write();
    SendReliable(bytes.data(), static_cast<int>(bytes.size()), true);
    excludedPeer = saved;
    // client points into the clients list, so its name and index must be used before RemoveClient
    // erases the record.
    ServerLog(client->name + " leave.");
    OnPeerRemoved(peer);
    RemoveClient(peer);
    if (clients.empty()) EndSession();
}

// Expels a client that broke the rules. The disconnect is sent to it directly, since RemovePeer
// leaves the peer out of its own broadcast. It is listed in droppedPeers before removal, so
// HandleMessage already refuses its packets by then.
void BaseServer::OnRuleBroken(PeerId sender) {
    const ClientRecord* client = FindClient(sender);
    if (!client) return;
    ServerLog(client->name + " broke the rules of the match and is dropped from it.");
    const std::vector<uint8_t> bytes = NetMsgDisconnect().Write();
    SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), sender, NET_SEND_RELIABLE);
    droppedPeers.push_back(sender);
    RemovePeer(sender);
}

void BaseServer::SendUnreliable(const void* data, int size, bool flag) {
    for (const ClientRecord& c : clients)
        if (c.identity != excludedPeer)
            SendP2PData(data, static_cast<uint32_t>(size), c.identity, flag ? 1 : NET_SEND_UNRELIABLE);
}

// The flag picks the route: true goes through SendP2PData, false straight to the online service.
// On the second route a missing service counts as a failed send and is logged once per receiver;
// the loop still goes on to the next client.
void BaseServer::SendReliable(const void* data, int size, bool flag) {
    online::Service* s = Service();
    for (const ClientRecord& c : clients) {
        if (c.identity == excludedPeer) continue;
        if (flag) {
            SendP2PData(data, static_cast<uint32_t>(size), c.identity, NET_SEND_RELIABLE);
        } else if (!s || !s->SendPacket(c.identity.value, data, static_cast<uint32_t>(size), online::SendKind::Reliable)) {
            ServerLog(kSendFailed);
        }
    }
}

// Registers each client as a peer, then sends it a hello with its player index and a random value,
// followed by a colour. A client that finds the pool empty has had its hello by then and goes
// without a colour message.
void BaseServer::WelcomeClients() {
    for (const ClientRecord& c : clients) {
        OnPeerAdded(c.identity);
        MatchRandom = RandomRange(0, 99);
        NetMsgServerHello hello;
        hello.server = ownIdentity.value;
        hello.playerIndex = c.playerIndex;
        hello.randomValue = MatchRandom;
        const std::vector<uint8_t> helloBytes = hello.Write();
        SendP2PData(helloBytes.data(), static_cast<uint32_t>(helloBytes.size()), c.identity, NET_SEND_RELIABLE);
        if (colorPool.empty()) {
            ServerLog("No colour is left for " + c.name + ".");
            continue;
        }
        const size_t pick = static_cast<size_t>(RandomRange(0, static_cast<int>(colorPool.size()) - 1));
        NetMsgPlayerColor color;
        color.red = colorPool[pick].r;
        color.green = colorPool[pick].g;
        color.blue = colorPool[pick].b;
        colorPool.erase(colorPool.begin() + static_cast<std::ptrdiff_t>(pick));
        const std::vector<uint8_t> colorBytes = color.Write();
        SendP2PData(colorBytes.data(), static_cast<uint32_t>(colorBytes.size()), c.identity, NET_SEND_RELIABLE);
    }
}

// Checks the level against the fixed limits of the transfer messages. A value equal to a limit
// still passes. The first reason found goes to why, which may be null and is set to an empty
// string when the level fits.
bool BaseServer::CanCarryLevel(std::string* why) const {
    const World* world = CurrentWorld;
    std::string reason;
    if (!world || world->width < 1 || world->height < 1) {
        reason = "there is no world";
    } else if (world->width > NET_MAX_WORLD_SIDE || world->height > NET_MAX_WORLD_SIDE) {
        reason = "the world is " + std::to_string(world->width) + " x " + std::to_string(world->height) +
                 " cells, more than " + std::to_string(NET_MAX_WORLD_SIDE) + " a side";
    } else if (world->spawnCells.size() > static_cast<size_t>(NetMsgWorldHeader::HOMES)) {
        reason = "the level has " + std::to_string(world->spawnCells.size()) + " homes, more than " +
                 std::to_string(NetMsgWorldHeader::HOMES);
    } else if (const LevelConfig* level = LevelConfig::PeekInstance();
               level && level->values.size() > static_cast<size_t>(NetMsgLevelValues::MAX_VALUES)) {
        reason = "the level has " + std::to_string(level->values.size()) + " level values, more than " +
                 std::to_string(NetMsgLevelValues::MAX_VALUES);
    }
    if (why) *why = reason;
    return reason.empty();
}

// Sends the whole world to one client: cells, quarter grid, boxes, spawn and trigger points,
// header, level values. NetMsgWorldComplete must stay last, as it declares the rest delivered.
// Nothing is sent unless the client's last reported state is READY_SYNC.
void BaseServer::SendWorldToClient(ClientRecord& client) {
    if (client.state != NET_STATE_READY_SYNC) return;
    // Cleared before the level check, so a level that cannot be carried is logged once per request
    // and not on each update.
    client.transferPending = false;
    std::string why;
    if (!CanCarryLevel(&why)) {
        ServerLog("The match cannot start: " + why + ".");
        return;
    }
    const World& world = *CurrentWorld;
    const PeerId to = client.identity;
    auto send = [this, to](const std::vector<uint8_t>& bytes) {
        SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), to, NET_SEND_RELIABLE);
    };

    // Cells; the slots after the last cell hold the empty cell.
    const int32_t n = world.width * world.height;
    // Slices have a fixed number of slots, and count tells how many are real. With two and a half
    // times SLOTS cells, three slices go out and the last has a count of half of SLOTS.
    for (int32_t first = 0; first < n; first += NetMsgWorldSlice::SLOTS) {
        NetMsgWorldSlice slice;
        slice.kind = 7;
        slice.width = world.width;
        slice.height = world.height;
        slice.first = first;
        slice.count = std::min(NetMsgWorldSlice::SLOTS, n - first);
        for (int32_t i = 0; i < NetMsgWorldSlice::SLOTS; ++i) {
            uint8_t* slot = slice.slots.data() + static_cast<size_t>(i) * NetMsgWorldSlice::SLOT_BYTES;
            if (i < slice.count) {
                NetPutWorldCell(slot, world.cells[static_cast<size_t>(first + i)]);
            } else {
                PutNetUint16(slot, 0, 0xFFFF);
                PutNetUint16(slot, 2, 0xFFFF);
            }
        }
        send(slice.Write());
    }

    // The quarter grid, one entry per 2 x 2 cells.
    const int32_t q = n / 4;
    for (int32_t first = 0; first < q; first += NetMsgWorldSlice::SLOTS) {
        NetMsgWorldSlice slice;
        slice.kind = 8;
        slice.width = world.width;
        slice.height = world.height;
        slice.first = first;
        slice.count = std::min(NetMsgWorldSlice::SLOTS, q - first);
        for (int32_t i = 0; i < NetMsgWorldSlice::SLOTS; ++i) {
            uint8_t* slot = slice.slots.data() + static_cast<size_t>(i) * NetMsgWorldSlice::SLOT_BYTES;
            const size_t at = static_cast<size_t>(first + i);
            // Slots past the count, and entries the world does not hold, are sent as a default
            // CoarseCell, so the index never runs past coarseCells.
            PutCoarseCell(slot, i < slice.count && at < world.coarseCells.size() ? world.coarseCells[at] : CoarseCell());
        }
        send(slice.Write());
    }

    const int32_t r = static_cast<int32_t>(world.boxes.size());
    // Here only the real records are written, without filling up the last message. A world with no
    // boxes sends no such message.
    for (int32_t first = 0; first < r; first += NetMsgWorldRecords::RECORDS) {
        NetMsgWorldRecords records;
        records.first = first;
        records.count = std::min(NetMsgWorldRecords::RECORDS, r - first);
        for (int32_t i = 0; i < records.count; ++i)
            PutBoxRecord(records.records.data() + static_cast<size_t>(i) * NetMsgWorldRecords::RECORD_BYTES,
                         world.boxes[static_cast<size_t>(first + i)]);
        send(records.Write());
    }

    for (const SpawnPointRecord& point : world.zombieSpawnPoints) {
        NetMsgZombieSpawnPoint m;
        m.x = point.x;
        m.y = point.y;
        m.value = point.value;
        m.effectSlot = point.effectSlot;
        m.active = point.active;
        m.flag = point.flag;
        const std::vector<uint8_t> bytes = m.Write();
        SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), to, NET_SEND_RELIABLE);
    }
    for (const AreaPointRecord& point : world.areaPoints) {
        NetMsgTriggerPoint m;
        m.x = point.x;
        m.y = point.y;
        m.active = point.active;
        m.flag = point.value;
        const std::vector<uint8_t> bytes = m.Write();
        SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), to, NET_SEND_RELIABLE);
    }

    NetMsgWorldHeader header;
    header.dayPhase = static_cast<uint8_t>(world.dayPhase);
    header.phaseTime = world.phaseTimer;
    header.horizonRow = static_cast<uint8_t>(world.horizonRow);
    header.shopCell = world.shopCell;
    {
        // The client's own home goes first and the others follow in their order. For player 1 and
        // homes A, B, C the header holds B, A, C. If the index has no home, the list is sent in
        // its plain order.
        size_t slot = 0;
        const size_t own = static_cast<size_t>(client.playerIndex);
        if (own < world.spawnCells.size()) header.homes[slot++] = world.spawnCells[own];
        for (size_t i = 0; i < world.spawnCells.size() && slot < header.homes.size(); ++i)
            if (i != own) header.homes[slot++] = world.spawnCells[i];
    }
    send(header.Write());

    // This message goes out even when there is no level configuration; it is then empty.
    NetMsgLevelValues values;
    if (const LevelConfig* level = LevelConfig::PeekInstance())
        for (const LevelValue& entry : level->values) values.values.push_back(entry.value);
    send(values.Write());

    send(NetMsgWorldComplete().Write());
}

// Opens play for the host and announces what its world already holds: creatures, workers, dynamic
// objects and buildings. Update calls it in READY_SYNC once the clients all report PLAYING, and
// the change of state here hands later updates to StepPlaying.
void BaseServer::StartMatch() {
    World* world = CurrentWorld;
    Game* game = Game::PeekInstance();
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (world) world->RevealAround(world->trackedCell, 5);
    if (!lobby || !lobby->IsDropInAllowed()) {
        if (game) game->FadeFromBlack(0.0f, 1.0f);
        // The clan gets as many dwarves as the lobby brought, up to the limit: nine travelling
        // workers count as six, and a missing lobby counts as none.
        const int taken = lobby ? static_cast<int>(lobby->travellingWorkers.size()) : 0;
        if (AIManager* colony = AIManager::PeekInstance()) colony->OnClanLevelChanged(0, std::min(MATCH_CLAN_LIMIT, taken));
    }
    ChangeNetState(NET_STATE_PLAYING);
    MatchStatsActive = true;
    if (game) game->FadeScreen(false);

    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        for (const Ref<Creature>& creature : monsters->creatures) {
            Battle* battle = dynamic_cast<Battle*>(creature.Get());
            // A copy of a client's creature is that client's to announce.
            if (!battle || battle->remote) continue;
            // The spawn is announced before the state and the animation, because the animation
            // message names the creature only by its id.
            battle->SendSpawnOrRemove(true, false);
            battle->SyncOut();
            // The current animation, reliably: a late start must not be lost.
            NetMsgCreatureAnimation animation;
            animation.identifier = static_cast<int32_t>(battle->id);
            animation.animationIndex = static_cast<uint8_t>(battle->animationIndex);
            animation.action = NetMsgCreatureAnimation::START;
            IAnimation* current = battle->AnimationAt(battle->animationIndex);
            animation.flag = current && current->IsLooping() ? 1 : 0;
            EnemyManager::Instance()->OutgoingMessages.push_back({true, animation.Write()});
        }
    }
    if (AIManager* colony = AIManager::PeekInstance())
        for (const Ref<Worker>& worker : colony->workers)
            if (worker) worker->BroadcastState(1, 0);
    if (!world) return;
    for (const Ref<DynamicEntity>& object : world->dynamicObjects)
        if (object) world->NetAnnounceEntity(object.Get());

    // The host's placed items are queued as enemy buildings for the other side. Signs, user
    // entities, warehouses and the home_enemy item are left out.
    for (const Ref<ItemEntity>& object : world->objects) {
        if (!object || !object->item) continue;
        const Item& type = *object->item;
        if (type.bits.Has(PROPERTY_SIGN) || type.bits.Has(PROPERTY_USER_ENTITY) || type.bits.Has(PROPERTY_WAREHOUSE) ||
            type.name == HashStringBase<32>("home_enemy"))
            continue;
        // An item goes out under its name with _fake added if the world knows such an item, and
        // under its own name otherwise. A door would be sent as door_fake where that exists.
        const HashStringBase<32> fake(type.name.ToString() + "_fake");
        EnemyBuildingRecord record;
        record.identifier = static_cast<int32_t>(object->id);
        record.typeHash = static_cast<int32_t>(world->FindItemByHash(fake.hash) ? fake.hash : type.name.hash);
        const vec2<int> cell = object->GetCell();
        // The record holds the middle of the cell in world units, not the cell index. With a block
        // size of 20, cell 3 gives 3 * 20 + 10 = 70.
        record.x = static_cast<float>(cell.x * world->blockSize + world->blockSize / 2);
        record.y = static_cast<float>(cell.y * world->blockSize + world->blockSize / 2);
        record.mode = 0;
        world->enemyBuildings.push_back(record);
    }

    if (world->spawnCells.size() > 1 && game) {
        // The opponent's name goes on a sign one row above the second home. Signs already on that
        // cell are removed first, so that they do not pile up.
        const vec2<int> above(world->spawnCells[1].x, world->spawnCells[1].y - 1);
        game->RemoveSignsAt(above);
        game->CreateSignAt(above, TextConverter::Instance()->Utf8ToWide(OpponentName.c_str()));
    }
}

void BaseServer::RemoveClient(PeerId peer) {
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if (it->identity == peer) {
            // The creatures go first, since the player index is read from the record about to be
            // erased. Erasing invalidates the iterator, so the method must return at once.
            RemovePlayerCreatures(it->playerIndex);
            clients.erase(it);
            return;
        }
}

// Returns null for an unknown peer. The pointer leads into the clients list and holds only until a
// client is added or removed.
BaseServer::ClientRecord* BaseServer::FindClient(PeerId peer) {
    for (ClientRecord& c : clients)
        if (c.identity == peer) return &c;
    return nullptr;
}

const BaseServer::ClientRecord* BaseServer::FindClient(PeerId peer) const {
    for (const ClientRecord& c : clients)
        if (c.identity == peer) return &c;
    return nullptr;
}

// Fills in who sent a packet. A sender without a record gets fromPeer false, sender 0 and
// senderPlayer -1, so sender alone does not identify a client.
void BaseServer::DescribeSender(PeerId sender, NetPacket& packet) const {
    const ClientRecord* client = FindClient(sender);
    packet.fromPeer = client != nullptr;
    packet.sender = client ? client->playerIndex : 0;
    packet.senderPlayer = client ? client->playerIndex : -1;
}

// Handles the messages that concern the client's own record or need a direct answer. It returns
// false for a sender without a record, an unreadable message or a kind not listed here.
bool BaseServer::OnSideMessage(NetMessageKind kind, const NetPacket& packet, PeerId sender) {
    ClientRecord* client = FindClient(sender);
    if (!client) return false;
    switch (kind) {
        case NetMessageKind::NetState: {
            NetMsgNetState m;
            if (!m.Read(packet.Message())) return false;
            client->state = m.state;
            if (m.state == NET_STATE_READY_SYNC) client->transferPending = true;
            return true;
        }
        // The answer goes back at once and carries nothing from the request; the client gets its
        // latency from the time between ping and reply.
        case NetMessageKind::Ping: {
            const std::vector<uint8_t> bytes = NetMsgPing().Write();
            return SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), sender, NET_SEND_RELIABLE);
        }
        case NetMessageKind::TimeSync: {
            NetMsgTimeSync reply;
            // The host's clock and day phase are the reference. Without a world only the clock is
            // filled in and the phase fields keep their defaults.
            reply.clock = GameClock;
            if (const World* world = CurrentWorld) {
                reply.phaseTime = world->phaseTimer;
                reply.dayPhase = world->dayPhase;
            }
            const std::vector<uint8_t> bytes = reply.Write();
            return SendP2PData(bytes.data(), static_cast<uint32_t>(bytes.size()), sender, NET_SEND_RELIABLE);
        }
        case NetMessageKind::GameSpeed: {
            NetMsgGameSpeed m;
            if (!m.Read(packet.Message())) return false;
            // A lower request is raised to NET_MIN_GAME_SPEED, because StepPlaying takes the
            // smallest request and one client would otherwise set the pace below that floor for
            // everyone.
            client->requestedSpeed = std::max(m.speed, NET_MIN_GAME_SPEED);
            return true;
        }
        case NetMessageKind::ViewRect: {
            NetMsgViewRect m;
            if (!m.Read(packet.Message())) return false;
            client->view[0] = m.centre.x;
            client->view[1] = m.centre.y;
            client->view[2] = m.size.x;
            client->view[3] = m.size.y;
            // The shared list is rebuilt from all the records on each report, so it keeps one
            // entry per client, in the order of clients, instead of growing.
            std::vector<PeerView>& views = NetworkHelper::Instance()->peerViews;
            views.clear();
            for (const ClientRecord& c : clients)
                views.push_back({vec2<float>(c.view[0], c.view[1]), vec2<float>(c.view[2], c.view[3])});
            return true;
        }
        case NetMessageKind::Latency: {
            NetMsgLatency m;
            if (!m.Read(packet.Message())) return false;
            // The host keeps a single latency value, so with several clients the latest report
            // counts.
            latency = m.latency;
            latencyWatch = 0.0f;
            // A report of days or more is printed as it is capped.
            ServerLog("network latency : " + std::to_string(static_cast<int>(std::min(latency, 1.0e6f) * 1000.0f)) +
                      " ms");
            return true;
        }
        default:
            return false;
    }
}
