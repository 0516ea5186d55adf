/*
 * Runs the part of a multiplayer session that host and client have in common. The constructor
 * fills the dispatcher with handlers; ReceiveAll then takes waiting packets from the online
 * service and HandleMessage passes them through that dispatcher, keeping the transport's sender in
 * a member for the handlers to read. In the other direction SendWorldSync receives first and, only
 * while the state is playing, turns the game's pending lists into messages and clears them. The
 * state itself moves through ChangeNetState, which also tells the peer.
 */
#include "net/NetworkBase.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "net/OnlineAchievements.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "online/OnlineService.h"
#include "session/BAEContainer.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "ui/SpineScreenMessage.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"
#include "world/nature/BlocksManager.h"

namespace {

void SessionLog(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text)); }

void SessionAnnounce(const char* key) {
    SpineScreenMessage::Instance()->Show("message_skin", "message", LocalizeUtf8(key), 5.0f, true);
}

}  // namespace

NetworkBase::NetworkBase() { InstallHandlers(); }

// A service set on this object wins over the current one. The result can still be null, so callers
// check it before use.
online::Service* NetworkBase::Service() const { return service ? service : online::CurrentService(); }

// Changes this side only and sends nothing. Setting the state it already has is ignored, so the
// session start and the achievement below happen on the transition into playing, not on repeated
// calls.
void NetworkBase::SetNetState(int state) {
    if (state == netState) return;
    // Stored before BeginSession runs, so that an override of it already sees the new state.
    netState = state;
    if (state == NET_STATE_READY_SYNC) {
        SessionLog("change state to READY_SYNC");
    } else if (state == NET_STATE_PLAYING) {
        SessionLog("change state to PLAYING");
        BeginSession();
        OnlineAchievements::Unlock(ACHIEVEMENT_SLIDERS, "ACH_SLIDERS", false);
    }
}

// The early return also keeps a repeated request from restarting the hand-shake timer or sending
// the state to the peer again.
void NetworkBase::ChangeNetState(int state) {
    if (state == netState) return;
    SetNetState(state);
    handshakeTimer = state == NET_STATE_READY_SYNC ? HANDSHAKE_READY_SYNC : HANDSHAKE_OTHER;
    NetMsgNetState message;
    message.state = state;
    const std::vector<uint8_t> bytes = message.Write();
    SendReliable(bytes.data(), static_cast<int>(bytes.size()), true);
}

// Writes the state directly, past SetNetState: nothing is logged or sent, and the hand-shake timer
// keeps its value.
void NetworkBase::Reset() {
    started = true;
    netState = NET_STATE_STARTED;
}

void NetworkBase::BeginSession() { SessionLog("Begin multiplayer session."); }

// Once the time is used up this returns true on each further call until ChangeNetState loads the
// timer again or play begins. While playing the timer stands still.
bool NetworkBase::StepHandshake(float dt) {
    if (netState == NET_STATE_PLAYING) return false;
    handshakeTimer -= dt;
    return handshakeTimer <= 0.0f;
}

void NetworkBase::QueuePairMessage(int a, int b) {
    NetMsgIntPair message;
    message.a = a;
    message.b = b;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

bool NetworkBase::SendP2PData(const void* data, uint32_t size, PeerId peer, int sendType) {
    online::Service* s = Service();
    const online::SendKind kind = sendType >= NET_SEND_RELIABLE ? online::SendKind::Reliable : online::SendKind::Unreliable;
    if (!s || !s->SendPacket(peer.value, data, size, kind)) {
        SessionLog("Failed sending data to a client.");
        return false;
    }
    return true;
}

std::string NetworkBase::GetPersonaName(PeerId user) const {
    const online::Service* s = Service();
    return s ? s->GetFriendPersonaName(user.value) : std::string();
}

void NetworkBase::ReceiveAll() {
    online::Service* s = Service();
    // The count is taken once, in the loop's initialiser. Leaving the loop early keeps the
    // remaining packets with the service for a later call.
    if (!s) return;
    // Packets that arrive while this loop runs wait for the next frame.
    for (uint32_t budget = s->PendingPacketCount(); budget > 0; --budget) {
        uint32_t size = 0;
        if (!s->NextPacketSize(&size) || size == 0) break;
        // The packets share one buffer, so the pointer a handler gets is good only until it
        // returns; a handler that needs the bytes later has to copy them.
        receiveBuffer.assign(size, 0);
        uint32_t received = 0;
        online::UserId sender = 0;
        if (!s->ReadPacket(receiveBuffer.data(), size, &received, &sender) || online::LastError()) break;
        // The service's count is capped at the buffer's size, so that a handler is never told of
        // more bytes than were allocated.
        received = std::min(received, size);
        // Without a byte there is no kind to read from the front of the buffer.
        if (received == 0) continue;
        HandleMessage(receiveBuffer[0], receiveBuffer.data(), received, PeerId(sender));
    }
    receiveBuffer.clear();
}

void NetworkBase::HandleMessage(int kind, const uint8_t* data, uint32_t size, PeerId sender) {
    // The kind is passed separately but must agree with the message's first byte, as the
    // dispatcher is given only the packet.
    if (!data || size == 0 || data[0] != kind) return;
    NetPacket packet;
    packet.data = data;
    packet.size = size;
    DescribeSender(sender, packet);
    // The previous sender is kept and put back afterwards, so that a message handled from within
    // another handler does not leave the outer one with the wrong sender.
    const PeerId outer = handling;
    handling = sender;
    // The result is dropped on purpose: a broken rule noted before this message must not be
    // charged to its sender. The second call, after the dispatch, reads what this message caused.
    TakeNetRuleBroken();
    dispatcher.Dispatch(packet, Side());
    const bool broken = TakeNetRuleBroken();
    handling = outer;
    // Acts only after the handler has returned and the outer sender is back, so that a side which
    // drops the sender does not do so in the middle of its own message.
    if (broken) OnRuleBroken(sender);
}

// Serves both ways a peer can go. A plain disconnect is not parsed at all; a defeat message that
// cannot be read returns false and the peer stays. One that reads but carries a zero flag
// announces nothing, yet the peer still leaves.
bool NetworkBase::OnDeparture(const NetPacket& packet, bool defeated) {
    if (defeated) {
        NetMsgOpponentDefeated message;
        if (!message.Read(packet.Message())) return false;
        if (message.defeated) {
            SessionAnnounce("OpponentDeath");
            // The opponent's colony lies open now.
            if (const AIManager* colony = AIManager::PeekInstance(); colony && CurrentWorld)
                for (const vec2<int>& cell : colony->opponentCells)
                    CurrentWorld->ClearCellFlags(cell.x, cell.y, CELL_UNREVEALED);
            SessionLog("Opponent death.");
            if (MatchType == MATCH_COMPETITIVE) {
                // The result is set before the dialog opens, so that it is already in place when
                // the dialog is built.
                MatchResult = MATCH_RESULT_VICTORY;
                if (Game* game = Game::PeekInstance()) game->OpenEndNetGameDialog();
            }
        }
    } else {
        if (MatchType == MATCH_COMPETITIVE) MatchOver = 1;
        SessionAnnounce("Disconnect");
    }
    // Uses the transport's sender, not a field of the message, so a peer can only report its own
    // departure. It is valid only while HandleMessage is running.
    OnPeerLeaving(handling);
    return true;
}

bool NetworkBase::OnPlaySound(const NetPacket& packet) {
    NetMsgPlaySound message;
    if (!message.Read(packet.Message())) return false;
    Sounds* sounds = Sounds::Instance();
    Sound* sound = sounds->GetSoundByHash(static_cast<uint32_t>(message.sound));
    if (!sound) return RefuseNetMessage("NetMsgPlaySound", "no sound " + std::to_string(message.sound));
    // Not heard where this side has not looked yet.
    if (const World* world = CurrentWorld; world && world->blockSize > 0) {
        // Rounds down, not towards zero: with blocks of 32, x = -5 gives -1, which lies outside
        // the grid, whereas a plain cast would give 0 and test a cell the sound is not in.
        const int x = static_cast<int>(std::floor(message.position.x / static_cast<float>(world->blockSize)));
        const int y = static_cast<int>(std::floor(message.position.y / static_cast<float>(world->blockSize)));
        // Returns true because the message was valid; false would mean it was refused.
        if (world->IsInGrid(x, y) && world->TestCellFlag(x, y, CELL_UNREVEALED)) return true;
    }
    QuietNet quiet;
    sounds->Play(sound, message.position);
    return true;
}

// Runs from the constructor, where the pure virtual Side cannot be called yet, so the handlers are
// registered for both sides and HandleMessage picks the side at dispatch. The lambdas hold this
// object's address: a copied or moved instance would carry handlers that still call the old one.
void NetworkBase::InstallHandlers() {
    for (NetSide side : {NetSide::Host, NetSide::Client}) {
        dispatcher.SetHandler(NetMessageKind::PlaySound, side,
                              [this](const NetPacket& packet) { return OnPlaySound(packet); });
        dispatcher.SetHandler(NetMessageKind::Disconnect, side,
                              [this](const NetPacket& packet) { return OnDeparture(packet, false); });
        dispatcher.SetHandler(NetMessageKind::OpponentDefeated, side,
                              [this](const NetPacket& packet) { return OnDeparture(packet, true); });
        for (NetMessageKind kind : {NetMessageKind::NetState, NetMessageKind::Ping, NetMessageKind::TimeSync,
                                    NetMessageKind::GameSpeed, NetMessageKind::ViewRect})
            dispatcher.SetHandler(kind, side, [this, kind](const NetPacket& packet) {
                // The sender is read when the message arrives, not when the handler is installed.
                return OnSideMessage(kind, packet, handling);
            });
    }
}

void NetworkBase::RemovePlayerCreatures(int player) {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return;
    for (IEnemyBase* target : enemies->byAddress) {
        // With -1 the owner is not compared, so the creatures of all players match.
        if (!target || (player != -1 && target->ownerKey != player)) continue;
        // Removal is only marked here, which leaves the list unchanged while the loop walks it.
        if (target->IsKindAny({0x8C22, 0x29}))
            target->removed = true;
        else
            target->remote = false;
    }
}

void NetworkBase::SendCreatures() {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return;
    // States: five records a packet, the last one with the rest.
    NetMsgCreatureBatch batch;
    for (size_t i = 0; i < enemies->PendingStates.size(); ++i) {
        batch.records[batch.count++] = enemies->PendingStates[i];
        // Sends when the batch is full or the list ends: twelve states go as 5, 5 and 2. The flag
        // is true for the last packet only, and the batch is then replaced so that a shorter one
        // carries no old records.
        if (batch.count == NetMsgCreatureBatch::RECORDS || i + 1 == enemies->PendingStates.size()) {
            const std::vector<uint8_t> bytes = batch.Write();
            SendUnreliable(bytes.data(), static_cast<int>(bytes.size()), i + 1 == enemies->PendingStates.size());
            batch = NetMsgCreatureBatch();
        }
    }
    enemies->PendingStates.clear();
    // Positions, from the end of the list: ten to a long packet, a short
    // one for the last five or fewer.
    std::vector<PendingPosition>& positions = enemies->PendingPositions;
    while (!positions.empty()) {
        NetMsgCreaturePositions message;
        message.clock = GameClock;
        // The size is chosen anew for each packet from what is left: 23 positions go as 10, 10 and
        // a short packet of 3, while 16 go as 10 and then a long packet holding 6.
        const int room = positions.size() < 6 ? NetMsgCreaturePositions::SHORT_RECORDS : NetMsgCreaturePositions::RECORDS;
        while (message.count < room && !positions.empty()) {
            // Refers to the element in the list, so its fields must be copied before the pop
            // below.
            const PendingPosition& p = positions.back();
            message.records[message.count++] = {p.identifier, p.x, p.y};
            positions.pop_back();
        }
        const std::vector<uint8_t> bytes = message.Write();
        SendUnreliable(bytes.data(), static_cast<int>(bytes.size()), positions.empty());
    }
    // The creatures' own messages, each as its sender chose.
    for (const OutgoingMessage& m : enemies->OutgoingMessages) {
        if (m.data.empty()) continue;
        if (m.reliable)
            SendReliable(m.data.data(), static_cast<int>(m.data.size()), false);
        else
            SendUnreliable(m.data.data(), static_cast<int>(m.data.size()), true);
    }
    enemies->OutgoingMessages.clear();
}

// Reports the listed buildings from their records, which is all there is for one that no longer
// stands. A building that can still be found overrides position and state with live values, while
// type, value and mode stay as recorded.
void NetworkBase::SendEnemyBuildings(World& world) {
    for (const EnemyBuildingRecord& record : world.enemyBuildings) {
        NetMsgEnemyBuilding message;
        message.identifier = record.identifier;
        message.typeHash = record.typeHash;
        message.position = vec2<float>(record.x, record.y);
        message.value = record.value;
        message.mode = record.mode;
        std::copy(std::begin(record.state), std::end(record.state), message.state.begin());
        // A building still standing goes as it is now.
        if (ItemEntity* building = world.FindEntityById(record.identifier)) {
            const vec2<int> cell = building->GetCell();
            // Half a block moves the position from the cell's corner to its centre: cell 3 with
            // blocks of 32 gives 3 * 32 + 16 = 112.
            const int half = world.blockSize / 2;
            message.position = vec2<float>(static_cast<float>(cell.x * world.blockSize + half),
                                           static_cast<float>(cell.y * world.blockSize + half));
            std::vector<uint8_t> state;
            const int n = building->GetSyncData(state, NetMsgEnemyBuilding::STATE_BYTES);
            // With no live state the recorded bytes stay in the message. Otherwise they are wiped
            // first, so that a shorter live state is not followed by leftovers of the record.
            if (n > 0) {
                message.state.fill(0);
                // The returned count is not relied on alone: the copy stays within both the source
                // vector and the message's fixed array.
                const size_t kept = std::min({static_cast<size_t>(n), state.size(), message.state.size()});
                std::copy(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(kept), message.state.begin());
            }
        }
        const std::vector<uint8_t> bytes = message.Write();
        SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
    }
    world.enemyBuildings.clear();
}

void NetworkBase::SendWorldSync() {
    ReceiveAll();
    // Checked after receiving, since a message just handled may have changed the state. When not
    // playing, the lists are left untouched, not cleared.
    if (netState != NET_STATE_PLAYING) return;
    World* world = CurrentWorld;
    if (world) {
        // One already gone is not sent, nor a peer's copy; one fading goes,
        // so that the peer's copy fades with it.
        for (const Ref<Entity>& entry : world->netCreations) {
            const DynamicEntity* object = dynamic_cast<const DynamicEntity*>(entry.Get());
            if (!object || !object->visible || object->announcedBy >= 0) continue;
            NetMsgEntityFull message;
            message.record = object->GetNetState();
            message.player = playerIndex;
            const std::vector<uint8_t> bytes = message.Write();
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        // Skipped entries go too, so an object that was not visible this time is not tried again
        // from this list. Creations are sent ahead of changes so that an object in both lists is
        // announced before its state.
        world->netCreations.clear();
        for (const Ref<Entity>& entry : world->netChanges) {
            const DynamicEntity* object = dynamic_cast<const DynamicEntity*>(entry.Get());
            if (!object || !object->visible || object->announcedBy >= 0) continue;
            NetMsgEntityState message;
            message.identifier = static_cast<int32_t>(object->id);
            message.position = object->position;
            message.velocity = object->velocity;
            message.resting = object->resting ? 1 : 0;
            message.fading = object->fading ? 1 : 0;
            message.visible = object->visible ? 1 : 0;
            const std::vector<uint8_t> bytes = message.Write();
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        world->netChanges.clear();
    }
    // Outside the world checks, like blocks, sounds and the helper's queues: these are sent even
    // when there is no world.
    SendCreatures();
    if (world) {
        for (CellFlagChange& change : world->cellFlagChanges) {
            if (change.sent) continue;
            change.sent = 1;
            NetMsgCellFlags message;
            message.x = change.x;
            message.y = change.y;
            message.flags = change.flags;
            std::vector<uint8_t> bytes = message.Write();
            // Set by hand in the finished bytes, after Write, so the peer receives this change
            // with its sent mark at 1.
            bytes[14] = change.sent;
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        world->cellFlagChanges.clear();
    }
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) {
        for (const PendingBlockAttack& attack : blocks->pendingAttacks) {
            NetMsgBlockInstanceState message;
            message.record = attack;
            const std::vector<uint8_t> bytes = message.Write();
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        blocks->pendingAttacks.clear();
    }
    if (world) {
        for (const QuakeRecord& quake : world->quakes) {
            BlockShakeMessage message;
            message.cell = vec2<int>(quake.x, quake.y);
            // Travels as one byte, so the strength has to lie within 0 to 255.
            message.targets = static_cast<uint8_t>(quake.strength);
            const std::vector<uint8_t> bytes = message.Write();
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        world->quakes.clear();
        SendEnemyBuildings(*world);
    }
    if (Sounds* sounds = Sounds::PeekInstance()) {
        for (const NetworkSound& sound : sounds->outgoingSounds) {
            NetMsgPlaySound message;
            // The hash keeps its bits through the signed field; OnPlaySound casts it back to
            // unsigned before looking the sound up.
            message.sound = static_cast<int32_t>(sound.nameHash);
            message.position = vec2<float>(sound.x, sound.y);
            const std::vector<uint8_t> bytes = message.Write();
            SendReliable(bytes.data(), static_cast<int>(bytes.size()), false);
        }
        sounds->outgoingSounds.clear();
    }
    if (NetworkHelper* helper = NetworkHelper::PeekInstance()) {
        // Positions go unreliable and the general queue reliable. Empty messages are passed over
        // because the receiver needs a first byte to tell the kind.
        for (const OutgoingMessage& m : helper->positions)
            if (!m.data.empty()) SendUnreliable(m.data.data(), static_cast<int>(m.data.size()), false);
        helper->positions.clear();
        for (const OutgoingMessage& m : helper->outgoing)
            if (!m.data.empty()) SendReliable(m.data.data(), static_cast<int>(m.data.size()), false);
        helper->outgoing.clear();
    }
}
