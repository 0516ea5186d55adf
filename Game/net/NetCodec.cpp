/*
 * Takes the packets of a match from raw bytes to changes in the world, its creatures and its
 * objects. One table gives a message kind its sizes, direction, delivery, relay rule, reader and
 * handlers for host and client. Dispatch finds the entry by the first byte and tests direction,
 * sender and size; the reader then judges the contents without changing the game, and the host
 * also checks that a client speaks for itself before a handler applies the message. Handlers count
 * on that order: several use CurrentWorld untested because their reader has refused a packet
 * without a world. Changes that would otherwise be sent out again run under a guard that holds
 * NetSendEnabled off.
 */
#include "net/NetCodec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "creatures/BattleMessages.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerMessages.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "monsters/YetiNew.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetPositionSync.h"
#include "net/NetworkHelper.h"
#include "net/NetworkParamsManager.h"
#include "objects/ArrowTowerEntity.h"
#include "objects/BattleEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ElevatorEntity.h"
#include "objects/StateEntity.h"
#include "objects/TrolleyEntity.h"
#include "session/BAEContainer.h"
#include "session/Game.h"
#include "session/EventsManager.h"
#include "ui/MiniMap.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"
#include "world/nature/WeatherMessages.h"
#include "world/water/Water.h"

namespace {

void LogPlain(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text)); }

// A peer's change applied here must not go back out.
class Suppressed {
public:
    // The earlier value is kept, not assumed to be true, so guards can nest: an inner one, made
    // while sending is already off, puts back false and leaves the outer one in force.
    Suppressed() : saved(NetSendEnabled) { NetSendEnabled = false; }
    ~Suppressed() { NetSendEnabled = saved; }
    // A copy would write the saved value back a second time, possibly after another guard has
    // turned sending off.
    Suppressed(const Suppressed&) = delete;
    Suppressed& operator=(const Suppressed&) = delete;

private:
    bool saved;
};

// The record is parsed just for its verdict and then dropped; the handler parses the same bytes
// again. Whatever a Read refuses therefore reaches neither the handler nor the other clients.
template <typename Record>
bool ReadRecord(const NetPacket& packet, NetSide) {
    Record record;
    return record.Read(packet.Message());
}

// Dispatch has compared the size with the table before it calls a reader, so kinds that use this
// one have no further check here; what their bytes say is left to the handler.
bool SizeOnly(const NetPacket&, NetSide) { return true; }

// The cell flags that play changes: orders and tasks, what was built,
// grass, selection, doors and lamps, a placed block's facing.
constexpr uint16_t PEER_CELL_FLAGS = CELL_TASKED | CELL_ORDER | CELL_BUILT | CELL_MARK | CELL_SELECTED | CELL_OPEN |
                                     CELL_FIXED_ORIENTATION | CELL_MIRRORED;

// A cell a peer changes: inside the grid and the level's prism.
bool ChangeableCell(const char* name, int x, int y) {
    const World* world = CurrentWorld;
    // A missing world is refused like a cell outside the grid, so a handler whose reader passed
    // through here may use CurrentWorld without a test. The grid comes before the prism, which is
    // asked just about cells that exist.
    if (!world || !world->IsInGrid(x, y)) return RefuseNetMessage(name, "a cell outside the grid");
    if (!LevelPrism::Contains(vec2<int>(x, y))) return RefuseNetMessage(name, "a cell outside the level's prism");
    return true;
}

// The weaker form of ChangeableCell, without the prism: it serves quakes and the cell messages for
// used spawn points, used trigger points and marks. It too refuses when there is no world.
bool GridCell(const char* name, int x, int y) {
    const World* world = CurrentWorld;
    if (!world || !world->IsInGrid(x, y)) return RefuseNetMessage(name, "a cell outside the grid");
    return true;
}

// -1 for none or an index of the World's block types.
bool BlockTypeKnown(const char* name, int32_t typeIndex) {
    const World* world = CurrentWorld;
    // No type at all passes before the world is looked at. Otherwise the index must be inside the
    // list: with 40 block types, 0 to 39 pass, while 40 and -2 are refused.
    if (typeIndex == -1) return true;
    if (world && typeIndex >= 0 && static_cast<size_t>(typeIndex) < world->blockTypes.size()) return true;
    return RefuseNetMessage(name, "block type " + std::to_string(typeIndex));
}

// The host takes a client's own player index or none; a client takes the
// host's word for any player of the match.
bool PlayerAllowed(const char* name, int32_t player, const NetPacket& packet, NetSide side) {
    // None passes on both sides. At the host a sender that is player 2 may name 2 but not 1; at a
    // client, 1 and 2 both pass as long as they are below NET_MAX_PLAYERS.
    if (player == -1) return true;
    if (side == NetSide::Host ? player == packet.senderPlayer : player >= 0 && player < NET_MAX_PLAYERS) return true;
    return RefuseNetMessage(name, "player " + std::to_string(player) + " is not the sender's");
}

// The kinds read here are 12 bytes long, with x at byte 4 and y at byte 8, so both reads end
// inside the packet. The handlers get a cell that is in the grid but may lie outside the prism.
bool ReadCellMessage(const NetPacket& packet, NetSide) {
    return GridCell("cell message", GetNetInt32(packet.data, 4), GetNetInt32(packet.data, 8));
}

bool ReadHello(const NetPacket& packet, NetSide side) { return ReadRecord<NetMsgServerHello>(packet, side); }

// Once the transfer made the grid, every slice must name its size.
bool ReadSlice(const NetPacket& packet, NetSide) {
    // Kinds 7 and 8 share this form; slice.kind tells them apart for the name in the refusal.
    NetMsgWorldSlice slice;
    if (!slice.Read(packet.Message())) return false;
    const World* world = CurrentWorld;
    // A width of 0 means that the grid is not made yet, and then a slice of another size is no
    // contradiction. Afterwards a slice for 200 x 100 cells is refused by a grid of 200 x 120,
    // since its cells would land in the wrong places.
    if (world && world->width > 0 && (slice.width != world->width || slice.height != world->height))
        return RefuseNetMessage(slice.kind == 8 ? "NetMsgWorldQuarterGrid" : "NetMsgWorldCells",
                                "a world of " + std::to_string(slice.width) + " x " + std::to_string(slice.height) +
                                    " for a grid of " + std::to_string(world->width) + " x " +
                                    std::to_string(world->height));
    return true;
}

bool ReadSpawnPoint(const NetPacket& packet, NetSide side) {
    if (!ReadRecord<NetMsgZombieSpawnPoint>(packet, side)) return false;
    const World* world = CurrentWorld;
    // The list is measured before this point joins it, so a list that already holds
    // NET_MAX_SPAWN_POINTS takes no more and a peer cannot make it grow without end.
    if (world && world->zombieSpawnPoints.size() >= NET_MAX_SPAWN_POINTS)
        return RefuseNetMessage("NetMsgZombieSpawnPoint", "the list is full");
    return true;
}

bool ReadTriggerPoint(const NetPacket& packet, NetSide side) {
    if (!ReadRecord<NetMsgTriggerPoint>(packet, side)) return false;
    const World* world = CurrentWorld;
    // The same limit as for spawn points, here on areaPoints: at NET_MAX_TRIGGER_POINTS the next
    // one is refused.
    if (world && world->areaPoints.size() >= NET_MAX_TRIGGER_POINTS)
        return RefuseNetMessage("NetMsgTriggerPoint", "the list is full");
    return true;
}

bool ReadHeader(const NetPacket& packet, NetSide) {
    const World* world = CurrentWorld;
    NetMsgWorldHeader header;
    // The record is given the present grid size to read against; 0 x 0 stands for having no world.
    return header.Read(packet.Message(), world ? vec2<int>(world->width, world->height) : vec2<int>(0, 0));
}

// The filled record is dropped. HandleWeatherEvent hands the message itself to the receiver, so
// this call counts just for its yes or no; the weather state below goes the same way.
bool ReadWeatherEventPacket(const NetPacket& packet, NetSide) {
    WeatherFieldRecord record;
    return ReadWeatherEvent(packet.Message(), record);
}

bool ReadWeatherStatePacket(const NetPacket& packet, NetSide) {
    WeatherCellRecord record;
    return ReadWeatherState(packet.Message(), record);
}

// Kind 18 as the Water sends it: a cell index and the water byte.
bool ReadWaterCell(const NetPacket& packet, NetSide) {
    const World* world = CurrentWorld;
    const int32_t index = GetNetInt32(packet.data, 4);
    const int32_t byte = GetNetInt32(packet.data, 8);
    // The cell count is worked out in 64 bits so that a large width times height cannot overflow.
    // A grid of 200 x 100 takes the indexes 0 to 19999.
    if (!world || index < 0 || static_cast<int64_t>(index) >= static_cast<int64_t>(world->width) * world->height)
        return RefuseNetMessage("NetMsgWaterCells", "a cell outside the grid");
    // The water byte travels in a 32-bit field; a value such as 256 would lose its upper bits once
    // it is stored as a byte, so it is refused here.
    if (byte < 0 || byte > 0xff) return RefuseNetMessage("NetMsgWaterCells", "water " + std::to_string(byte));
    return true;
}

bool ReadDestroyBlock(const NetPacket& packet, NetSide side) {
    NetMsgDestroyBlock m;
    if (!m.Read(packet.Message())) return false;
    (void)side;
    // This has to come before the object lookup below: ChangeableCell refuses when there is no
    // world, and the lookup uses CurrentWorld untested. HandleDestroyBlock relies on it as well.
    if (!ChangeableCell("NetMsgDestroyBlock", m.x, m.y) || !BlockTypeKnown("NetMsgDestroyBlock", m.typeIndex))
        return false;
    // A peer breaks the object it names only where that object stands.
    const ItemEntity* object = m.objectId != 0 ? CurrentWorld->FindEntityById(m.objectId) : nullptr;
    // Identifier 0 names no object, and an identifier that finds nothing here is let through too;
    // just an object that is found and stands elsewhere stops the message.
    if (object && !object->OccupiesCell(vec2<int>(m.x, m.y)))
        return RefuseNetMessage("NetMsgDestroyBlock", "object " + std::to_string(m.objectId) + " is not at the cell");
    return true;
}

bool ReadSetBlock(const NetPacket& packet, NetSide side) {
    NetMsgSetBlock m;
    if (!m.Read(packet.Message())) return false;
    // The checks stop at the first that fails, so a packet gets one refusal. The player is judged
    // last: at the host it must be the sender's own or -1, which leaves the cell's owner alone in
    // HandleSetBlock.
    return ChangeableCell("NetMsgSetBlock", m.x, m.y) && BlockTypeKnown("NetMsgSetBlock", m.typeIndex) &&
           PlayerAllowed("NetMsgSetBlock", m.player, packet, side);
}

bool ReadCellFlags(const NetPacket& packet, NetSide side) {
    NetMsgCellFlags m;
    if (!m.Read(packet.Message())) return false;
    (void)side;
    // Which bits may change is not judged here but in HandleCellFlags, which compares the message
    // with the cell's present word.
    return ChangeableCell("NetMsgCellFlags", m.x, m.y);
}

bool ReadQuake(const NetPacket& packet, NetSide) {
    BlockShakeMessage m;
    // BlockShakeMessage reads raw bytes and is given no name to report, so the refusal is made
    // here. The grid check that follows also proves that a world exists, which HandleQuake uses
    // without asking.
    if (!m.Read(packet.data, packet.size)) return RefuseNetMessage("NetMsgQuake", "not a quake");
    return GridCell("NetMsgQuake", m.cell.x, m.cell.y);
}

bool ReadPlatformPosition(const NetPacket& packet, NetSide) {
    NetPositionMessage m;
    if (!ReadNetPositionMessage(packet.Message(), "NetMsgPlatformPosition", m)) return false;
    // A coordinate or time that is NaN or infinite would pass into whatever is computed from it,
    // and comparisons with NaN come out false, so later range tests could not be relied on to
    // catch it.
    if (!std::isfinite(m.at.x) || !std::isfinite(m.at.y) || !std::isfinite(m.time))
        return RefuseNetMessage("NetMsgPlatformPosition", "a number that is not finite");
    return true;
}

bool ReadEnemyDamage(const NetPacket& packet, NetSide side) { return ReadRecord<NetMsgEnemyDamage>(packet, side); }

bool ReadSpawnOrRemove(const NetPacket& packet, NetSide) {
    const char* name = "NetMsgCreatureSpawnOrRemove";
    // The name is text inside a field of fixed length. Without a zero within NAME_BYTES from byte
    // 8, reading it as a C string would run on into the bytes that follow. This is tested before
    // the record is read.
    if (!std::memchr(packet.data + 8, 0, NetMsgCreatureSpawn::NAME_BYTES))
        return RefuseNetMessage(name, "the type name does not end within its field");
    // The position is at bytes 44 and 48. The table fixes this kind at 52 bytes, so the second
    // float ends exactly at the end of the packet.
    if (!std::isfinite(GetNetFloat(packet.data, 44)) || !std::isfinite(GetNetFloat(packet.data, 48)))
        return RefuseNetMessage(name, "a position that is not finite");
    NetMsgCreatureSpawn m;
    return m.Read(packet.Message());
}

bool ReadMatchStat(const NetPacket& packet, NetSide) {
    // No record is built for this kind; the float at byte 4 is the one thing checked.
    if (!std::isfinite(GetNetFloat(packet.data, 4))) return RefuseNetMessage("NetMsgMatchStat", "a total that is not finite");
    return true;
}

bool ReadParam(const NetPacket& packet, NetSide) {
    const char* name = "NetMsgParam";
    const int32_t length = GetNetInt32(packet.data, 48);
    // Judged on the raw bytes, so a length outside 0 to 15 stops here and NetMsgParam does not get
    // to read a text with it.
    if (length < 0 || length > 15) return RefuseNetMessage(name, "text length " + std::to_string(length));
    const int32_t target = GetNetInt32(packet.data, 60);
    // HandleParam tests for 0, a creature, and takes what is left as an object. That works because
    // just 0 and 1 get past this line.
    if (target != 0 && target != 1) return RefuseNetMessage(name, "target " + std::to_string(target));
    NetMsgParam m;
    return m.Read(packet.Message());
}

// --- handlers ---

IEnemyBase* FindCreature(int32_t identifier) {
    // Null means either that there is no manager or that no creature has the identifier; callers
    // need one test for both. Identifiers are signed in messages and unsigned in the manager, and
    // the cast keeps their bits.
    EnemyManager* manager = EnemyManager::PeekInstance();
    return manager ? manager->FindTarget(static_cast<uint32_t>(identifier)) : nullptr;
}

// The sender's copies that are still in play: its dwarves or its other
// creatures.
size_t LiveCopiesOf(int32_t sender, bool dwarves) {
    // Counted anew at each call from the lists themselves, so there is no counter to keep in step
    // when a creature goes. The callers compare the result with NET_MAX_PEER_DWARVES or
    // NET_MAX_PEER_CREATURES.
    size_t n = 0;
    if (dwarves) {
        if (const AIManager* board = AIManager::PeekInstance())
            for (int i = 0; i < board->remoteWorkers.Size(); ++i) {
                // An entry of the list can be empty, so it is tested before use. A dwarf marked as
                // removed no longer takes up a place, even while the list still holds it.
                const Worker* w = board->remoteWorkers[i].Get();
                if (w && !w->removed && w->IsOwnedBy(sender)) ++n;
            }
        return n;
    }
    // The manager's list can hold dwarves as well. The cast leaves them out, so that they do not
    // use up the cap for the other creatures.
    if (const EnemyManager* manager = EnemyManager::PeekInstance())
        for (IEnemyBase* t : manager->byIdentifier)
            if (t && !t->removed && t->IsOwnedBy(sender) && !dynamic_cast<Worker*>(t)) ++n;
    return n;
}

// The creature named at +4 gets the message as it came.
bool ToCreature(const NetPacket& packet, NetSide) {
    const int32_t identifier = GetNetInt32(packet.data, 4);
    IEnemyBase* target = FindCreature(identifier);
    // An unknown creature makes the message Rejected. For the kinds that relay after the handler,
    // the host then passes nothing on.
    if (!target) return false;
    const NetMessage message = packet.Message();
    // The guard needs a name: an unnamed one would end with its own statement, and whatever the
    // creature does in OnMessage would go back out.
    Suppressed quiet;
    target->OnMessage(packet.data[0], &message);
    return true;
}

bool HandleLogText(const NetPacket& packet, NetSide) {
    NetMsgLogText m;
    if (!m.Read(packet.Message())) return false;
    // Both sides use this handler. The text ends in the log and changes nothing in the game.
    LogPlain(m.Printable());
    return true;
}

bool HandleWeatherEvent(const NetPacket& packet, NetSide) { return ReceiveWeatherEvent(packet.Message(), true); }
bool HandleWeatherState(const NetPacket& packet, NetSide) { return ReceiveWeatherState(packet.Message(), true); }
bool HandleWeatherRequest(const NetPacket& packet, NetSide) { return ReceiveWeatherRequest(packet.Message(), true); }

bool HandleWaterCell(const NetPacket& packet, NetSide) {
    // A level can be without water, and Peek is used so that this is noticed: the message is then
    // refused instead of being applied to nothing. HandleWaterChange does the same.
    Water* water = Water::PeekInstance();
    return water ? water->ReceiveCellMessage(packet.data, packet.size, true)
                 : RefuseNetMessage("NetMsgWaterCells", "no water in this level");
}

bool HandleWaterChange(const NetPacket& packet, NetSide) {
    Water* water = Water::PeekInstance();
    return water ? water->ReceiveEffectMessage(packet.data, packet.size, true)
                 : RefuseNetMessage("NetMsgWaterChange", "no water in this level");
}

bool HandleDestroyBlock(const NetPacket& packet, NetSide) {
    // Parsed again because the reader keeps nothing. The cell, the type and the world's presence
    // were settled in ReadDestroyBlock. The host relays this kind before it gets here, so a false
    // from this handler does not hold the message back from the other clients.
    NetMsgDestroyBlock m;
    if (!m.Read(packet.Message())) return false;
    Suppressed quiet;
    // The drops reach the peer as objects of their own.
    CurrentWorld->DestroyBlock(m.x, m.y, m.typeIndex, m.actorId, m.objectId, m.byColony != 0, false);
    return true;
}

bool HandleSetBlock(const NetPacket& packet, NetSide side) {
    NetMsgSetBlock m;
    if (!m.Read(packet.Message())) return false;
    World* world = CurrentWorld;
    const BlockType* type = world->GetBlockType(m.typeIndex);
    // A type index of -1 is allowed by the reader, so the type may be null; such a message counts
    // as not being water.
    const bool water = type && type->HasPropertyOrParent(PROPERTY_WATER);
    // Water is the host's: it builds it, a client waits for the host's word.
    if (water && side == NetSide::Client) return true;
    Suppressed quiet;
    // A refused instance change leaves the cell as it was, water too.
    if (m.instance && !ReceiveBlockInstanceChange(packet.Message(), side == NetSide::Client, packet.senderPlayer))
        return false;
    if (water) world->BuildBlock(m.x, m.y, m.typeIndex, 1, false, false);
    // A plain change writes the front or the back block as the message says. A type that has an
    // item is not written here. A null type passes this test, so an index without a type is still
    // written to the cell.
    if (!m.instance && (!type || !type->item)) {
        if (m.foreground)
            world->SetBlock(m.x, m.y, m.typeIndex, true);
        else
            world->SetBackBlock(m.x, m.y, m.typeIndex);
        // A player of -1 leaves the owner as it is; 0 is a player like the others, hence the test
        // against 0 instead of for truth.
        if (m.player >= 0) world->SetCellOwner(m.player, world->CellIndex(m.x, m.y));
    }
    // Reached by instance, water and plain changes alike, after the cell has its new contents.
    AIManager::SwitchLight(m.x, m.y, true);
    if (type && type->HasPropertyOrParent(PROPERTY_DOOR)) world->SetCellFlags(m.x, m.y, 64);
    return true;
}

bool HandleEntityState(const NetPacket& packet, NetSide) {
    NetMsgEntityState m;
    if (!m.Read(packet.Message())) return false;
    // This kind carries just motion and cannot make an object; that is for NetMsgEntityFull. If
    // the identifier is unknown, the message is rejected and the host does not relay it.
    DynamicEntity* object = CurrentWorld ? CurrentWorld->FindDynamicObjectById(static_cast<uint32_t>(m.identifier)).first
                                         : nullptr;
    if (!object) return false;
    // The record begins at RECORD_AT inside the packet, and the sender's player goes with it so
    // that the object knows whose motion it is given.
    return object->ReceiveNetMotion(packet.senderPlayer, packet.data + NetMsgEntityState::RECORD_AT,
                                    DynamicEntity::NET_MOTION_BYTES);
}

// The cell under a world point a peer names: inside the grid, and at the
// host inside the level's prism too.
bool PeerPointCell(const char* name, const vec2<float>& p, NetSide side, vec2<int>& cell) {
    const World* world = CurrentWorld;
    // Falls back to 1 when there is no world or no block size, so that the divisions below cannot
    // be by zero.
    const float size = static_cast<float>(world && world->blockSize > 0 ? world->blockSize : 1);
    // The range is written as what must hold and then negated: a NaN fails all four comparisons
    // and is refused, while a test for being outside would let it through.
    if (!world || !(p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(world->width) * size &&
                    p.y < static_cast<float>(world->height) * size))
        return RefuseNetMessage(name, "a point outside the grid");
    // With blocks of 32, the point (100, 40) lies in cell (3, 1). Cutting off the fraction equals
    // rounding down here because negative values were refused above.
    cell = vec2<int>(static_cast<int>(p.x / size), static_cast<int>(p.y / size));
    // A client stops at the grid, as the point comes from the host. The host goes on to the prism
    // for a point that a client names.
    return side == NetSide::Client || ChangeableCell(name, cell.x, cell.y);
}

// The sender's dropped objects that are still in play.
size_t LiveObjectsOf(int32_t player) {
    // Counts by announcedBy, which CreatePeerObject sets to the sender's player. Objects that are
    // no longer visible are left out, so one withdrawn after a failed creation does not use up the
    // cap.
    size_t n = 0;
    if (const World* world = CurrentWorld)
        for (const Ref<DynamicEntity>& o : world->dynamicObjects)
            if (o && o->visible && o->announcedBy == player) ++n;
    return n;
}

// The motion part of a full state record, as kind 23 carries it.
std::array<uint8_t, DynamicEntity::NET_MOTION_BYTES> MotionOf(const NetMsgEntityFull& m) {
    // The two kinds order their bytes differently. The first 20 are the same; then bytes 52, 44
    // and 56 of the full record become bytes 20, 21 and 22 of the motion. What remains stays zero
    // through the braces.
    std::array<uint8_t, DynamicEntity::NET_MOTION_BYTES> motion{};
    std::copy(m.record.begin(), m.record.begin() + 20, motion.begin());
    motion[20] = m.record[52];
    motion[21] = m.record[44];
    motion[22] = m.record[56];
    return motion;
}

// A dropped object the sender made: of a resource of the table, inside the
// level, under an identifier no object here has, within the sender's cap.
bool CreatePeerObject(const NetPacket& packet, const NetMsgEntityFull& m, NetSide side) {
    const char* name = "NetMsgEntityFull";
    World* world = CurrentWorld;
    const int32_t resource = m.Resource();
    // The index picks an entry of the world's resource table further down, so it must be inside
    // it; with 30 resources, 29 is the last that passes. The caller has already tested the world.
    if (resource < 0 || static_cast<size_t>(resource) >= world->resources.size())
        return RefuseNetMessage(name, "resource " + std::to_string(resource));
    if (m.Identifier() == 0) return RefuseNetMessage(name, "identifier 0");
    vec2<int> cell;
    // The call is made for its check of the record's position, at bytes 4 and 8; the cell it finds
    // is not used here. The object gets its place from the received state.
    if (!PeerPointCell(name, vec2<float>(GetNetFloat(m.record.data(), 4), GetNetFloat(m.record.data(), 8)), side, cell))
        return false;
    // Tested before the object is made, so a sender at the cap gets no further one. Both sides
    // refuse, but the host reports it through BreakNetRule and a client through RefuseNetMessage.
    if (LiveObjectsOf(packet.senderPlayer) >= NET_MAX_PEER_OBJECTS)
        return (side == NetSide::Host ? BreakNetRule : RefuseNetMessage)(
            name, "more than " + std::to_string(NET_MAX_PEER_OBJECTS) + " dropped objects");
    Suppressed quiet;
    // From here on the object exists in the world, so a later failure has to withdraw it;
    // returning false alone would leave a half-filled copy in play.
    DynamicEntity* made = world->CreateDroppedResource(resource, -1);
    // Set before the state is read below. The state comes from this same player, and LiveObjectsOf
    // counts the copy under it from now on.
    made->announcedBy = packet.senderPlayer;
    made->netOwner = packet.senderPlayer;
    made->remote = true;
    // The owner's colony takes it; its fading reaches this copy.
    made->collectable = false;
    const std::array<uint8_t, DynamicEntity::NET_MOTION_BYTES> motion = MotionOf(m);
    // The full state goes first and the motion after it; if the state is refused, the motion is
    // not tried.
    if (made->ReceiveNetState(packet.senderPlayer, m.record.data(), m.record.size()) &&
        made->ReceiveNetMotion(packet.senderPlayer, motion.data(), motion.size()))
        return true;
    // The World lets it go with its next update.
    made->visible = 0;
    return false;
}

bool HandleEntityFull(const NetPacket& packet, NetSide side) {
    NetMsgEntityFull m;
    if (!m.Read(packet.Message())) return false;
    World* world = CurrentWorld;
    if (!world) return false;
    DynamicEntity* object = world->FindDynamicObjectById(static_cast<uint32_t>(m.Identifier())).first;
    // An unknown identifier is a new object, but just if the record allows creation. Otherwise the
    // message is rejected, and the host does not relay it.
    if (!object) return m.CreateAllowed() && CreatePeerObject(packet, m, side);
    // A known object takes the same two steps as a new one. A refused state ends the message
    // before the motion, and the object stays in play.
    if (!object->ReceiveNetState(packet.senderPlayer, m.record.data(), m.record.size())) return false;
    const std::array<uint8_t, DynamicEntity::NET_MOTION_BYTES> motion = MotionOf(m);
    return object->ReceiveNetMotion(packet.senderPlayer, motion.data(), motion.size());
}

bool HandleCellFlags(const NetPacket& packet, NetSide side) {
    NetMsgCellFlags m;
    if (!m.Read(packet.Message())) return false;
    World* world = CurrentWorld;
    // The word before the change, from which both the changed bits and this side's own bit are
    // worked out. The reader has put the cell inside the grid, so the index is valid.
    const uint16_t had = world->GetCellFlags(world->CellIndex(m.x, m.y));
    // A client's digging and building change only these; the level's own
    // marks (what its generator left, snow) stay the host's.
    if (side == NetSide::Host && ((m.flags ^ had) & ~(PEER_CELL_FLAGS | CELL_UNREVEALED)))
        return BreakNetRule("NetMsgCellFlags", "flags " + std::to_string(m.flags) + " change what no dig or build does");
    // Whether a cell is revealed stays each side's own.
    const uint16_t own = had & CELL_UNREVEALED;
    Suppressed quiet;
    // The message's word without its revealed bit, joined with this side's own. Bits that the
    // message leaves out are cleared, as the word is replaced and not added to.
    world->SetCellFlagsWord(m.x, m.y, static_cast<uint16_t>((m.flags & ~CELL_UNREVEALED) | own));
    return true;
}

bool HandleCreatureBatch(const NetPacket& packet, NetSide) {
    NetMsgCreatureBatch m;
    if (!m.Read(packet.Message())) return false;
    Suppressed quiet;
    for (size_t i = 0; i < m.count; ++i) {
        // A creature expects a message of its own with the kind in the first byte and its
        // identifier at byte 4. The batch is therefore unfolded: a zeroed buffer gets the kind,
        // then one record copied in from byte 4 on.
        uint8_t one[NetMsgCreatureState::SIZE] = {};
        one[0] = NetMsgCreatureBatch::KIND;
        std::memcpy(one + 4, m.records[i].data(), NetMsgCreatureBatch::RECORD_BYTES);
        IEnemyBase* target = FindCreature(GetNetInt32(one, 4));
        // A creature not known here is passed over and the rest of the batch still applies. The
        // result stays true, so the host relays the whole batch, this record included.
        if (!target) continue;
        const NetMessage message{one, sizeof one, packet.sender};
        target->OnMessage(NetMsgCreatureBatch::KIND, &message);
    }
    return true;
}

bool HandleCreaturePositions(const NetPacket& packet, NetSide) {
    NetMsgCreaturePositions m;
    if (!m.Read(packet.Message())) return false;
    Suppressed quiet;
    for (size_t i = 0; i < m.count; ++i) {
        IEnemyBase* target = FindCreature(m.records[i].identifier);
        if (!target) continue;
        NetMsgCreaturePosition one;
        // The batch has a single clock for its records; it is copied into the message of each
        // creature.
        one.time = m.clock;
        one.identifier = m.records[i].identifier;
        one.x = m.records[i].x;
        one.y = m.records[i].y;
        // The message below holds a pointer into these bytes, so they have to live until OnMessage
        // has returned.
        const std::vector<uint8_t> bytes = one.Write();
        const NetMessage message{bytes.data(), bytes.size(), packet.sender};
        target->OnMessage(NetMsgCreaturePositions::KIND, &message);
    }
    return true;
}

bool HandleWorkerState(const NetPacket& packet, NetSide) {
    Suppressed quiet;
    return ApplyWorkerStateMessage(packet.Message());
}

bool HandleCreateOrMark(const NetPacket& packet, NetSide) {
    NetMsgCreateOrMarkEntity m;
    if (!m.Read(packet.Message())) return false;
    const AIManager* board = AIManager::PeekInstance();
    bool known = false;
    // The search ends at the first match. It decides whether a message that asks for creation is
    // about a dwarf already here.
    if (board)
        for (int i = 0; i < board->remoteWorkers.Size() && !known; ++i)
            known = board->remoteWorkers[i] && board->remoteWorkers[i]->id == static_cast<uint32_t>(m.identifier);
    // The cap holds for new dwarves alone: a repeated announcement of one that is known, or a
    // message that just marks, still goes through when the sender is at the limit. Creatures are
    // counted by packet.sender, dropped objects by packet.senderPlayer.
    if (m.create && !known && LiveCopiesOf(packet.sender, true) >= NET_MAX_PEER_DWARVES)
        return BreakNetRule("NetMsgCreateOrMarkEntity", "more than " + std::to_string(NET_MAX_PEER_DWARVES) + " dwarves");
    return ApplyCreateOrMarkEntityMessage(packet.Message());
}

bool HandleBlockAttacked(const NetPacket& packet, NetSide) {
    Suppressed quiet;
    return ReceiveBlockInstanceState(packet.Message());
}

bool HandleQuake(const NetPacket& packet, NetSide) { return CurrentWorld->ReceiveBlockShake(packet.data, packet.size); }

// The most one strike of the sender's copy deals: a creature its attack, a
// dwarf the strongest weapon of the level with its skills at their best.
float StrongestStrike(IEnemyBase& attacker) {
    // For a creature this is the whole answer. For a dwarf it is the lower bound, as its present
    // attack may exceed the estimate made from weapons.
    float hit = attacker.GetAttack();
    if (auto* dwarf = dynamic_cast<Worker*>(&attacker)) {
        float weapon = dwarf->attackValue;
        if (const World* world = CurrentWorld)
            for (const ResourceType& type : world->resources)
                weapon = std::max(weapon, type.properties.GetFloat(PROPERTY_ATTACK, dwarf->attackValue, 0.0f));
        // Twice the best weapon stands for the skills: with an own attack value of 5 and a
        // strongest weapon of 12 in the resource table, the result is 24, unless GetAttack already
        // gives more.
        hit = std::max(hit, 2.0f * weapon);
    }
    // A value that is not finite becomes 0. Otherwise one such creature would give its owner an
    // endless allowance in PeerStrikeFits.
    return std::isfinite(hit) ? std::max(hit, 0.0f) : 0.0f;
}

// A client may lower the health of a building it does not own only as far
// as its own creatures and dwarves in reach of it can strike: each adds its
// strike once a shot time, up to one strike each held in store.
bool PeerStrikeFits(const NetPacket& packet) {
    // Measured from the middle of the building's cell, in cells and not in world units.
    constexpr int REACH_CELLS = 16;
    // Hits that land together, a critical one, a skill the copy does not show.
    constexpr float MARGIN = 2.0f;
    const char* name = "NetMsgEnemyBuilding";
    World* world = CurrentWorld;
    auto* building = dynamic_cast<BattleEntity*>(world ? world->FindEntityById(GetNetInt32(packet.data, 4)) : nullptr);
    // The health that the message wants to set, which is the first value of the object's data.
    const float value = GetNetFloat(packet.data, NET_OBJECT_DATA_OFFSET);
    // The apply refuses what is no building or no number.
    if (!building || building->IsOwnedBy(packet.sender) || !std::isfinite(value)) return true;
    // A health below zero counts as zero, so the drop is at most what the building still has: from
    // 50, a message of -1000 is a drop of 50.
    const float drop = building->health - std::max(value, 0.0f);
    // An equal or higher health is no strike. It returns before the store is touched, so it
    // neither uses credit nor moves the clock.
    if (drop <= 0.0f) return true;
    // The volley is one strike of each attacker in reach and the most that the store can hold; the
    // rate is what flows back into it per unit of GameClock.
    float volley = 0.0f, rate = 0.0f;
    const vec2<int> at = building->cell;
    if (EnemyManager* manager = EnemyManager::PeekInstance())
        for (IEnemyBase* t : manager->byIdentifier) {
            if (!t || t->removed || !t->IsOwnedBy(packet.sender) || !t->IsAlive()) continue;
            // By its position: a copy's cell follows only once it moves.
            const vec2<float> p = t->GetPosition();
            const float size = static_cast<float>(std::max(world->blockSize, 1));
            const float dx = p.x / size - (static_cast<float>(at.x) + 0.5f);
            const float dy = p.y / size - (static_cast<float>(at.y) + 0.5f);
            // Squares are compared, which saves the root. The negated form also drops a creature
            // whose position is NaN.
            if (!(dx * dx + dy * dy <= static_cast<float>(REACH_CELLS * REACH_CELLS))) continue;
            // A strike of 10 counts as 20 with the margin. At a shot time of 0.5 it adds 20 to the
            // volley and 40 to the rate.
            const float hit = StrongestStrike(*t) * MARGIN;
            volley += hit;
            // The floor of 0.1 keeps a shot time of zero from dividing by zero and a tiny one from
            // refilling the store almost at once.
            rate += hit / std::max(t->GetShotTime(), 0.1f);
        }
    // A negative stored credit gives the full volley. Otherwise the store refills with time: with
    // a volley of 20, a rate of 40, 5 left and 0.25 passed, it holds min(20, 5 + 10) = 15. A drop
    // of 12 then passes and leaves 3, and another 12 right after it is refused.
    float credit = building->peerHitCredit < 0.0f
                       ? volley
                       : std::min(volley, building->peerHitCredit + rate * std::max(GameClock - building->peerHitClock, 0.0f));
    // The clock moves on whether the strike is accepted or refused, and both ways out store the
    // credit. The time that has passed is thus counted into it once.
    building->peerHitClock = GameClock;
    if (drop > credit + 1e-3f) {
        building->peerHitCredit = credit;
        return RefuseNetMessage(name, "a drop of " + std::to_string(drop) + " in health of building " +
                                          std::to_string(building->id) + " that the sender's strikes in reach (" +
                                          std::to_string(credit) + ") do not explain");
    }
    building->peerHitCredit = credit - drop;
    return true;
}

// The sender's buildings that still stand here.
size_t LiveBuildingsOf(int32_t sender) {
    // Looks for the two marks that CreatePeerBuilding sets, remote and the sender as copyOwnerKey.
    // This side's own buildings, which are not remote, do not count against the peer.
    size_t n = 0;
    if (const World* world = CurrentWorld)
        for (const Ref<ItemEntity>& o : world->objects)
            if (o && !o->removed && o->remote && o->copyOwnerKey == sender) ++n;
    return n;
}

// Mode 0: the sender's copy of an object of a known type, at a cell of the
// level, under an identifier nothing here answers to, within the sender's
// cap.
bool CreatePeerBuilding(const NetPacket& packet, const NetMsgEnemyBuilding& m, NetSide side) {
    const char* name = "NetMsgEnemyBuilding";
    World* world = CurrentWorld;
    if (!world) return false;
    // The type travels as the hash of its name, not as an index, and has to be found among this
    // side's items.
    const Item* type = world->FindItemByHash(static_cast<uint32_t>(m.typeHash));
    if (!type) return RefuseNetMessage(name, "no item type of hash " + std::to_string(m.typeHash));
    // Each side's home is its own; the peer's is the "home_enemy" each side
    // makes itself.
    if (type->name == HashStringBase<32>("home")) return RefuseNetMessage(name, "a second home");
    // Such a type makes creatures, which would be this side's own.
    if (!type->spawn.empty()) return RefuseNetMessage(name, "type " + type->name.ToString() + " spawns creatures");
    // Objects and creatures are both looked up by identifiers from messages, so the new one must
    // be free in both lists. If two things shared it, later messages would reach whichever is
    // found first.
    if (m.identifier == 0 || world->FindEntityById(m.identifier) || FindCreature(m.identifier))
        return RefuseNetMessage(name, "identifier " + std::to_string(m.identifier) + " is taken");
    vec2<int> cell;
    if (!PeerPointCell(name, m.position, side, cell)) return false;
    // Asked after the cheaper refusals and before anything is made; the count walks over the
    // world's objects.
    if (LiveBuildingsOf(packet.sender) >= NET_MAX_PEER_BUILDINGS)
        return (side == NetSide::Host ? BreakNetRule : RefuseNetMessage)(
            name, "more than " + std::to_string(NET_MAX_PEER_BUILDINGS) + " buildings");
    Suppressed quiet;
    ItemEntity* made = world->CreateEntity(type, cell);
    if (!made) return RefuseNetMessage(name, "type " + type->name.ToString() + " makes no object");
    // The copy has to answer to the peer's identifier, because later messages about its state or
    // removal name it by that.
    made->id = static_cast<uint32_t>(m.identifier);
    made->remote = true;
    made->copyOwnerKey = packet.sender;
    // A building that can fight first becomes the sender's copy and then takes the state from the
    // whole message. Other objects have no such step and get just the state bytes.
    if (auto* building = dynamic_cast<BattleEntity*>(made)) {
        building->BecomePeerCopy(packet.sender);
        // A refused state leaves the copy as its type makes it.
        building->ApplyPeerSyncData(packet.Message(), side == NetSide::Client);
    } else {
        made->ApplySyncData(m.state.data(), static_cast<unsigned>(m.state.size()));
    }
    // True even when the state was refused, because the copy stands; the host then relays the
    // message to the other clients.
    return true;
}

// Mode 1: the sender's copy goes.
bool RemovePeerBuilding(const NetPacket& packet, const NetMsgEnemyBuilding& m) {
    const char* name = "NetMsgEnemyBuilding";
    ItemEntity* object = CurrentWorld ? CurrentWorld->FindEntityById(m.identifier) : nullptr;
    if (!object || object->removed) return RefuseNetMessage(name, "no object " + std::to_string(m.identifier));
    // Both marks are needed: the object must be a copy, and it must be this sender's. An object of
    // this side, or a copy that belongs to a third peer, stays.
    if (!object->remote || object->copyOwnerKey != packet.sender)
        return RefuseNetMessage(name, "object " + std::to_string(m.identifier) + " is not the sender's");
    Suppressed quiet;
    object->MarkRemoved();
    return true;
}

bool HandleEnemyBuilding(const NetPacket& packet, NetSide side) {
    NetMsgEnemyBuilding m;
    if (!m.Read(packet.Message())) return false;
    // Modes 0 and 1 make and remove a copy; other values are state changes to an object that
    // exists.
    if (m.mode == 0) return CreatePeerBuilding(packet, m, side);
    if (m.mode == 1) return RemovePeerBuilding(packet, m);
    // Asked before the state is applied, since the drop is measured against the health the
    // building has now. Clients skip it, as they receive the host's word.
    if (side == NetSide::Host && !PeerStrikeFits(packet)) return false;
    return ApplyObjectStateMessage(packet.Message(), side == NetSide::Client);
}

bool HandlePlatformPosition(const NetPacket& packet, NetSide) {
    const int32_t identifier = GetNetInt32(packet.data, 4);
    ItemEntity* object = CurrentWorld ? CurrentWorld->FindEntityById(identifier) : nullptr;
    Suppressed quiet;
    // Trolleys and platforms share one message kind, so the object found under the identifier
    // chooses the receiver. An unknown identifier gives a null, which the cast accepts, and the
    // message goes to the platform's function.
    if (dynamic_cast<TrolleyEntity*>(object)) return ApplyTrolleyPositionMessage(packet.Message());
    return ApplyPlatformPositionMessage(packet.Message());
}

bool HandleEnemyAction(const NetPacket& packet, NetSide) { return ApplyEnemyActionMessage(packet.Message()); }

// Events 3 (an air attack notice) and 4 (an attack mark on the mini map)
// are both sides'; 0 (a dug water cell) is the host's, 1 (time up) and 2
// (the crystal's death) a client's.
bool HandleGameEvent(const NetPacket& packet, NetSide side) {
    const char* name = "NetMsgGameEvent";
    NetMsgGameEvent m;
    if (!m.Read(packet.Message())) return false;
    switch (m.event) {
        case 3:
            // (0, 0): a notice of no place.
            if (EventsManager* events = EventsManager::PeekInstance())
                events->AddEvent(new InfoEvent(INFO_EVENT_AIR_ATTACK, vec2<int>()));
            return true;
        case 4: {
            const World* world = CurrentWorld;
            // The two numbers are cells, not world units: they are compared with the width and
            // height unscaled. The limits are tested before the casts to int below.
            if (!world || m.a < 0.0f || m.b < 0.0f || m.a >= static_cast<float>(world->width) ||
                m.b >= static_cast<float>(world->height))
                return RefuseNetMessage(name, "an attack mark outside the grid");
            if (MiniMap* map = MiniMap::PeekInstance()) map->AddAttackMark(static_cast<int>(m.a), static_cast<int>(m.b));
            return true;
        }
        // In this case and the two after it, the wrong side leaves the switch by break and meets
        // the refusal at the end, the same as an unknown event.
        case 0:
            if (side == NetSide::Host) return ApplyClientGameEvent(packet.Message());
            break;
        case 1:
            // Time running out has no receiver in this table; the call logs the message and
            // returns false.
            if (side == NetSide::Client) return ForwardNetMessage(packet, side);
            break;
        case GAME_EVENT_CRYSTAL_DEATH:
            if (side == NetSide::Client) return ApplyHostGameEvent(packet.Message(), true);
            break;
        default:
            break;
    }
    return RefuseNetMessage(name, "event " + std::to_string(m.event) +
                                      (side == NetSide::Host ? " is not taken by the host" : " is not taken by a client"));
}

bool HandleSpawnOrRemove(const NetPacket& packet, NetSide) {
    NetMsgCreatureSpawn m;
    if (!m.Read(packet.Message())) return false;
    // Creation is looked at first, so a message with both marks set creates and does not remove.
    if (m.create) {
        const char* name = "NetMsgCreatureSpawnOrRemove";
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (!monsters) return RefuseNetMessage(name, "no monsters in this level");
        // One copy an identifier; a repeated announcement makes no second.
        if (IEnemyBase* known = FindCreature(m.identifier); known && !known->removed)
            return RefuseNetMessage(name, "creature " + std::to_string(m.identifier) + " is known already");
        if (LiveCopiesOf(packet.sender, false) >= NET_MAX_PEER_CREATURES)
            return BreakNetRule(name, "more than " + std::to_string(NET_MAX_PEER_CREATURES) + " creatures");
        return monsters->ReceiveCreatureSpawn(packet.Message()) != nullptr;
    }
    // With neither mark set there is nothing to do, and the message still counts as handled.
    if (!m.remove) return true;
    IEnemyBase* target = FindCreature(m.identifier);
    if (!target) return false;
    // Removal is for the owner alone. Kind 42 is not relayed, so SpeaksForItself does not look at
    // it and the ownership has to be tested here.
    if (!target->IsOwnedBy(packet.sender))
        return RefuseNetMessage("NetMsgCreatureSpawnOrRemove", "a creature the sender does not own");
    // The creature is marked, not deleted, so pointers to it stay good. LiveCopiesOf leaves it out
    // from now on, which frees a place under the cap.
    target->removed = true;
    return true;
}

bool HandleEntityFlags(const NetPacket& packet, NetSide) { return ApplyArrowTowerMessage(packet.Message()); }

bool HandleStateEntity(const NetPacket& packet, NetSide) { return ApplyStateObjectMessage(packet.Message()); }

// The host takes a captive only for the client that sent the message. A
// client takes the host's word: what the host relays it has checked so, and
// what it sends of its own gives the captive to whom it says, another
// client too; so the owner named stands for the sender.
bool HandleCreatureOwner(const NetPacket& packet, NetSide side) {
    // A copy, because the packet is const and a client has to change the sender in it. The owner
    // is the number at byte 8, the same one SpeaksForItself compared with the sender's player when
    // the message passed the host.
    NetMessage message = packet.Message();
    if (side == NetSide::Client) message.sender = GetNetInt32(packet.data, 8);
    YetiNew::ReceiveOwnerMessage(message);
    return true;
}

bool HandleSpawnPointUsed(const NetPacket& packet, NetSide) { return ApplySpawnPointUsedMessage(packet.Message()); }
bool HandleTriggerPointUsed(const NetPacket& packet, NetSide) { return ApplyTriggerPointUsedMessage(packet.Message()); }
bool HandleMarkCell(const NetPacket& packet, NetSide) { return ApplyMarkCellMessage(packet.Message()); }
bool HandleMatchStat(const NetPacket& packet, NetSide) { return ApplyMatchStatMessage(packet.Message()); }

// The creature checks that the sender owns its copy; the rail objects, the
// world objects that keep parameters, check it themselves.
bool HandleParam(const NetPacket& packet, NetSide) {
    const char* name = "NetMsgParam";
    NetMsgParam m;
    if (!m.Read(packet.Message())) return false;
    if (m.target == 0) {
        IEnemyBase* target = FindCreature(m.owner);
        // Refused by name, unlike ToCreature, which returns false without a word when it finds no
        // creature.
        if (!target) return RefuseNetMessage(name, "no creature " + std::to_string(m.owner));
        const NetMessage message = packet.Message();
        Suppressed quiet;
        target->OnMessage(MSG_PARAM, &message);
        return true;
    }
    ItemEntity* object = CurrentWorld ? CurrentWorld->FindEntityById(m.owner) : nullptr;
    if (!object) return RefuseNetMessage(name, "no object " + std::to_string(m.owner));
    // The cast goes sideways: it asks whether this world object is also a NetworkParamsManager,
    // which its ItemEntity pointer does not tell.
    if (!dynamic_cast<NetworkParamsManager*>(object))
        return RefuseNetMessage(name, "object " + std::to_string(m.owner) + " keeps no parameters");
    Suppressed quiet;
    return ApplyRailObjectParamMessage(packet.Message());
}

// A client speaks only for itself: what the host applies of a client's
// message it also hands to the other clients, who take it as the host's
// word, so a message that names a creature or an object of another peer,
// or gives another player as its owner, goes no further. Identifiers the
// host does not know are left to the handlers.
bool SpeaksForItself(const NetPacket& packet) {
    // The entry is not null, as Dispatch has already found it for this same packet.
    const char* name = FindNetCodecEntry(packet.data[0])->name;
    // Identifier 0 and creatures that the host does not know both count as nobody else's. Just a
    // creature that is found and has another owner gives true.
    const auto creatureOfAnother = [&packet](int32_t identifier) {
        const IEnemyBase* target = identifier != 0 ? FindCreature(identifier) : nullptr;
        return target && !target->IsOwnedBy(packet.sender);
    };
    // Owners in messages are player numbers, so they are compared with senderPlayer, while the
    // creatures above are asked about packet.sender.
    const auto ownedBySender = [&](int32_t owner) {
        return owner == packet.senderPlayer || RefuseNetMessage(name, "player " + std::to_string(owner) + " as its owner");
    };
    const auto namesAnother = [&](int32_t identifier) {
        return RefuseNetMessage(name, "creature " + std::to_string(identifier) + " of another peer");
    };
    using Kind = NetMessageKind;
    // The fields are read at fixed offsets of the raw packet. That is sound because the size was
    // matched with the table and the reader has passed the form before this is called.
    switch (static_cast<Kind>(packet.data[0])) {
        case Kind::DestroyBlock: {
            // The one who breaks the block. Without this, a client could have the other clients
            // believe that someone else's creature did it.
            const int32_t actor = GetNetInt32(packet.data, 16);
            return creatureOfAnother(actor) ? namesAnother(actor) : true;
        }
        case Kind::EntityFull:
            return ownedBySender(GetNetInt32(packet.data, 96));
        case Kind::CreatureBatch: {
            // The count comes from the packet, so it is held to RECORDS; a larger one would make
            // the loop read past the records.
            const size_t count = std::min<size_t>(packet.data[144], NetMsgCreatureBatch::RECORDS);
            for (size_t i = 0; i < count; ++i) {
                const int32_t id = GetNetInt32(packet.data, 4 + i * NetMsgCreatureBatch::RECORD_BYTES);
                // One creature of another peer refuses the whole batch, since the host relays a
                // batch as a whole and cannot leave a record out.
                if (creatureOfAnother(id)) return namesAnother(id);
            }
            return true;
        }
        case Kind::CreaturePositions: {
            // After 8 bytes of head come records of 12 bytes, so the 68-byte form has room for 5
            // and the 128-byte form for 10. Taking the larger limit for the short form would let
            // the loop run past its end.
            const size_t most = packet.size == NetMsgCreaturePositions::SHORT_SIZE
                                    ? NetMsgCreaturePositions::SHORT_RECORDS
                                    : NetMsgCreaturePositions::RECORDS;
            const size_t count = std::min<size_t>(packet.data[1], most);
            for (size_t i = 0; i < count; ++i) {
                const int32_t id = GetNetInt32(packet.data, 8 + i * 12);
                if (creatureOfAnother(id)) return namesAnother(id);
            }
            return true;
        }
        case Kind::CreatureAnimEvent:
        case Kind::CreatureCombatState: {
            const int32_t id = GetNetInt32(packet.data, 4);
            return creatureOfAnother(id) ? namesAnother(id) : true;
        }
        case Kind::CreateOrMarkEntity:
            return ownedBySender(GetNetInt32(packet.data, 76));
        case Kind::CreatureOwner:
            return ownedBySender(GetNetInt32(packet.data, 8));
        // Other relayed kinds are judged elsewhere: the player of a SetBlock by its reader, for
        // example, and the strikes behind a building's health by HandleEnemyBuilding.
        default:
            return true;
    }
}

// Kinds 41 and 48 have no form of their own: from the creature's identifier
// to the largest creature message.
constexpr uint16_t NET_CREATURE_MESSAGE_MIN = 8;
constexpr uint16_t NET_CREATURE_MESSAGE_MAX = 148;

constexpr NetDirection S2C = NetDirection::ServerToClient;
constexpr NetDirection C2S = NetDirection::ClientToServer;
constexpr NetDirection BOTH = NetDirection::Both;
constexpr NetDelivery REL = NetDelivery::Reliable;
constexpr NetDelivery UNREL = NetDelivery::Unreliable;
constexpr NetRelay NO = NetRelay::None;
// FIRST sends the message on before the host applies it, whatever the handler then answers. AFTER
// waits and sends it just when the handler returned true.
constexpr NetRelay FIRST = NetRelay::BeforeApply;
constexpr NetRelay AFTER = NetRelay::AfterApply;
// Stands in the table where a receiver is set from outside with SetHandler; until then the message
// is logged and dropped. A null in its place means something else: Dispatch then ignores the kind
// without reading it.
const NetHandler FWD = ForwardNetMessage;

// clang-format off
const NetCodecEntry TABLE[] = {
    // kind, name, size, second size, largest size, direction, delivery, relay, reader, host, client
    {2, "NetMsgServerHello", 24, 0, 0, S2C, REL, NO, ReadHello, nullptr, FWD},
    {4, "NetMsgLogText", NetMsgLogText::MIN_SIZE, 0, NetMsgLogText::MAX_SIZE, BOTH, NetDelivery::Unsent, NO, ReadRecord<NetMsgLogText>, HandleLogText, HandleLogText},
    {5, "NetMsgDisconnect", 1, 0, 0, BOTH, UNREL, NO, SizeOnly, FWD, FWD},
    {6, "NetMsgNetState", 8, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgNetState>, FWD, FWD},
    {7, "NetMsgWorldCells", 1220, 0, 0, S2C, REL, NO, ReadSlice, nullptr, FWD},
    {8, "NetMsgWorldQuarterGrid", 1220, 0, 0, S2C, REL, NO, ReadSlice, nullptr, FWD},
    {9, "NetMsgWorldRecords", 4412, 0, 0, S2C, REL, NO, ReadRecord<NetMsgWorldRecords>, nullptr, FWD},
    {10, "NetMsgZombieSpawnPoint", 24, 0, 0, S2C, REL, NO, ReadSpawnPoint, nullptr, FWD},
    {11, "NetMsgTriggerPoint", 16, 0, 0, S2C, REL, NO, ReadTriggerPoint, nullptr, FWD},
    {12, "NetMsgWorldComplete", 1, 0, 0, S2C, REL, NO, SizeOnly, nullptr, FWD},
    {13, "NetMsgWorldHeader", 52, 0, 0, S2C, REL, NO, ReadHeader, nullptr, FWD},
    {14, "NetMsgWeatherEvent", 24, 0, 0, S2C, REL, NO, ReadWeatherEventPacket, nullptr, HandleWeatherEvent},
    {15, "NetMsgWeatherState", 16, 0, 0, S2C, REL, NO, ReadWeatherStatePacket, nullptr, HandleWeatherState},
    {16, "NetMsgPing", 1, 0, 0, BOTH, REL, NO, SizeOnly, FWD, FWD},
    {17, "NetMsgTimeSync", 16, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgTimeSync>, FWD, FWD},
    {18, "NetMsgWaterCells", 12, 0, 0, S2C, REL, NO, ReadWaterCell, nullptr, HandleWaterCell},
    {19, "NetMsgWaterChange", 16, 0, 0, S2C, REL, NO, SizeOnly, nullptr, HandleWaterChange},
    {20, "NetMsgWeatherRequest", 12, 0, 0, C2S, REL, NO, SizeOnly, HandleWeatherRequest, nullptr},
    {21, "NetMsgDestroyBlock", 28, 0, 0, BOTH, REL, FIRST, ReadDestroyBlock, HandleDestroyBlock, HandleDestroyBlock},
    {22, "NetMsgSetBlock", 24, 0, 0, BOTH, REL, FIRST, ReadSetBlock, HandleSetBlock, HandleSetBlock},
    {23, "NetMsgEntityState", 28, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgEntityState>, HandleEntityState, HandleEntityState},
    {24, "NetMsgEntityFull", 100, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgEntityFull>, HandleEntityFull, HandleEntityFull},
    {25, "NetMsgCellFlags", 16, 0, 0, BOTH, REL, AFTER, ReadCellFlags, HandleCellFlags, HandleCellFlags},
    {26, "NetMsgCreatureBatch", 148, 0, 0, BOTH, UNREL, AFTER, ReadRecord<NetMsgCreatureBatch>, HandleCreatureBatch, HandleCreatureBatch},
    {27, "NetMsgCreaturePositions", 68, 128, 0, BOTH, UNREL, AFTER, ReadRecord<NetMsgCreaturePositions>, HandleCreaturePositions, HandleCreaturePositions},
    {28, "NetMsgCreatureAnimEvent", 20, 0, 0, BOTH, NetDelivery::SendersChoice, AFTER, ReadRecord<NetMsgCreatureAnimation>, ToCreature, ToCreature},
    {29, "NetMsgWorkerState", 12, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgWorkerState>, HandleWorkerState, HandleWorkerState},
    {30, "NetMsgCreateOrMarkEntity", 80, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgCreateOrMarkEntity>, HandleCreateOrMark, HandleCreateOrMark},
    {31, "NetMsgBlockAttacked", 32, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgBlockInstanceState>, HandleBlockAttacked, HandleBlockAttacked},
    {32, "NetMsgQuake", 16, 0, 0, BOTH, REL, AFTER, ReadQuake, HandleQuake, HandleQuake},
    {33, "NetMsgEnemyBuilding", 80, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgEnemyBuilding>, HandleEnemyBuilding, HandleEnemyBuilding},
    {34, "NetMsgPlatformPosition", 20, 0, 0, BOTH, UNREL, NO, ReadPlatformPosition, HandlePlatformPosition, HandlePlatformPosition},
    {35, "NetMsgCreatureCombatState", 12, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgCreatureAction>, ToCreature, ToCreature},
    {36, "NetMsgEnemyAction", 20, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgEnemyAction>, HandleEnemyAction, HandleEnemyAction},
    {37, "NetMsgPlaySound", 16, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgPlaySound>, FWD, FWD},
    {38, "NetMsgGameSpeed", 8, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgGameSpeed>, FWD, FWD},
    {39, "NetMsgGameEvent", 16, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgGameEvent>, HandleGameEvent, HandleGameEvent},
    {40, "NetMsgEnemyDamage", 28, 0, 0, BOTH, REL, NO, ReadEnemyDamage, ToCreature, ToCreature},
    {41, "NetMsgCreatureMessage41", NET_CREATURE_MESSAGE_MIN, 0, NET_CREATURE_MESSAGE_MAX, BOTH, NetDelivery::Unsent, NO, SizeOnly, ToCreature, ToCreature},
    {42, "NetMsgCreatureSpawnOrRemove", 52, 0, 0, BOTH, REL, NO, ReadSpawnOrRemove, HandleSpawnOrRemove, HandleSpawnOrRemove},
    {43, "NetMsgViewRect", 20, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgViewRect>, FWD, FWD},
    {44, "NetMsgPlayerColor", 20, 0, 0, S2C, REL, NO, ReadRecord<NetMsgPlayerColor>, nullptr, FWD},
    {45, "NetMsgEntityFlags", 12, 0, 0, BOTH, REL, NO, SizeOnly, HandleEntityFlags, HandleEntityFlags},
    {46, "NetMsgServerLeaving", 8, 0, 0, S2C, REL, NO, ReadRecord<NetMsgServerLeaving>, nullptr, FWD},
    {47, "NetMsgWorldArea", 28, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgWorldArea>, nullptr, FWD},
    {48, "NetMsgCreatureMessage48", NET_CREATURE_MESSAGE_MIN, 0, NET_CREATURE_MESSAGE_MAX, BOTH, NetDelivery::Unsent, NO, SizeOnly, ToCreature, ToCreature},
    {49, "NetMsgEnemyStateBlob", 60, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgEnemyStateBlob>, ToCreature, ToCreature},
    {50, "NetMsgStateEntityState", 12, 0, 0, BOTH, REL, NO, SizeOnly, HandleStateEntity, HandleStateEntity},
    {51, "NetMsgCreatureOwner", 12, 0, 0, BOTH, REL, AFTER, ReadRecord<NetMsgCreatureOwner>, HandleCreatureOwner, HandleCreatureOwner},
    {52, "NetMsgOpponentDefeated", 2, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgOpponentDefeated>, FWD, FWD},
    {53, "NetMsgIntPair", 16, 0, 0, BOTH, REL, NO, ReadRecord<NetMsgIntPair>, nullptr, nullptr},
    {54, "NetMsgSpawnPointUsed", 12, 0, 0, BOTH, REL, NO, ReadCellMessage, HandleSpawnPointUsed, HandleSpawnPointUsed},
    {55, "NetMsgTriggerPointUsed", 12, 0, 0, BOTH, REL, NO, ReadCellMessage, HandleTriggerPointUsed, HandleTriggerPointUsed},
    {56, "NetMsgMatchStat", 8, 0, 0, BOTH, REL, NO, ReadMatchStat, HandleMatchStat, HandleMatchStat},
    {57, "NetMsgParam", 64, 0, 0, BOTH, REL, NO, ReadParam, HandleParam, HandleParam},
    {58, "NetMsgLevelValues", 208, 0, 0, S2C, REL, NO, ReadRecord<NetMsgLevelValues>, nullptr, FWD},
    {59, "NetMsgMarkCell", 12, 0, 0, BOTH, REL, NO, ReadCellMessage, HandleMarkCell, HandleMarkCell},
    {60, "NetMsgLatency", 8, 0, 0, C2S, REL, NO, ReadRecord<NetMsgLatency>, FWD, nullptr},
};
// clang-format on

struct KindIndex {
    // Kinds without a row, such as 3, stay null. NET_LAST_KIND must not be smaller than the
    // largest kind in TABLE, or the constructor would write past the end of the array.
    const NetCodecEntry* byKind[NET_LAST_KIND + 1] = {};
    KindIndex() {
        // The pointers lead into TABLE, which lives as long as the program. If two rows had the
        // same kind, the later one would win without a sign.
        for (const NetCodecEntry& entry : TABLE) byKind[entry.kind] = &entry;
    }
};

const KindIndex& Index() {
    // Built at the first call and kept, so a lookup is one array access afterwards.
    static const KindIndex index;
    return index;
}

}  // namespace

bool NetCodecEntry::SizeFits(size_t packetSize) const {
    // A largest size makes the kind a range and the second size is then not looked at: kind 41
    // takes 8 to 148 bytes. Kind 27 has none and takes exactly 68 or 128.
    if (maxSize) return packetSize >= size && packetSize <= maxSize;
    // A second size of 0 means that there is none; the test keeps a packet size of 0 from matching
    // it.
    return packetSize == size || (altSize && packetSize == altSize);
}

const NetCodecEntry* FindNetCodecEntry(int kind) {
    // Null comes back for a number outside the array and for a gap in the table alike; Dispatch
    // answers both with Ignored.
    if (kind < 0 || kind > NET_LAST_KIND) return nullptr;
    return Index().byKind[kind];
}

bool ForwardNetMessage(const NetPacket& packet, NetSide side) {
    // Can be called with a packet that has not been through Dispatch, so the data and the kind are
    // tested again before the name is used.
    const NetCodecEntry* entry = packet.data && packet.size ? FindNetCodecEntry(packet.data[0]) : nullptr;
    LogPlain(std::string(entry ? entry->name : "message") + " from player " + std::to_string(packet.senderPlayer) +
             (side == NetSide::Host ? " at the host" : " at a client") + " has no receiver yet; dropped");
    // False becomes Rejected in Dispatch. A kind such as NetMsgPlaySound, which relays after the
    // handler, is therefore not passed on by the host while this is its receiver.
    return false;
}

void NetDispatcher::SetHandler(NetMessageKind kind, NetSide side, Handler handler) {
    // Row 0 is the host's and row 1 the client's, as Dispatch reads them. Setting an empty handler
    // gives the kind back to the function in the table.
    handlers[side == NetSide::Host ? 0 : 1][static_cast<int>(kind)] = std::move(handler);
}

NetDispatchResult NetDispatcher::Dispatch(const NetPacket& packet, NetSide side) const {
    if (!packet.data || packet.size == 0) return NetDispatchResult::Ignored;
    const NetCodecEntry* entry = FindNetCodecEntry(packet.data[0]);
    if (!entry) return NetDispatchResult::Ignored;
    const char* name = entry->name;
    // Comes before size and content, since a kind that flows the other way has no business here
    // however well it is formed.
    if ((side == NetSide::Host && entry->direction == NetDirection::ServerToClient) ||
        (side == NetSide::Client && entry->direction == NetDirection::ClientToServer)) {
        if (side == NetSide::Host)
            BreakNetRule(name, "a server's message from a client");
        else
            RefuseNetMessage(name, "a client's message at a client");
        return NetDispatchResult::Dropped;
    }
    // The packet must come from a listed client or, at a client, from the server. This is settled
    // before the contents are read.
    if (!packet.fromPeer) {
        RefuseNetMessage(name, side == NetSide::Host ? "not from a listed client" : "not from the server");
        return NetDispatchResult::Dropped;
    }
    // Has to come before the reader: readers and SpeaksForItself take their fields from fixed
    // offsets without asking how long the packet is.
    if (!entry->SizeFits(packet.size)) {
        // This build's peers send every kind at its size.
        (side == NetSide::Host ? BreakNetRule : RefuseNetMessage)(name, "size " + std::to_string(packet.size) + ", not " + std::to_string(entry->size) +
                                   (entry->altSize ? " or " + std::to_string(entry->altSize) : std::string()) +
                                   (entry->maxSize ? " to " + std::to_string(entry->maxSize) : std::string()));
        return NetDispatchResult::Refused;
    }
    const int s = side == NetSide::Host ? 0 : 1;
    // A handler set with SetHandler goes before the table's own. The reader still runs for it, so
    // it gets packets that have passed the same checks.
    const Handler& replaced = handlers[s][entry->kind];
    const NetHandler table = side == NetSide::Host ? entry->host : entry->client;
    // Without a receiver the kind is ignored here, and neither its contents are judged nor is it
    // relayed.
    if (!replaced && !table) return NetDispatchResult::Ignored;
    if (entry->reader && !entry->reader(packet, side)) return NetDispatchResult::Refused;
    // Just the host relays, and just for relayed kinds does a message reach the other clients as
    // the host's word, so the check is limited to those. It comes before both relay points.
    if (side == NetSide::Host && entry->relay != NetRelay::None && !SpeaksForItself(packet))
        return NetDispatchResult::Refused;
    // The host may run without a relay set; messages are then applied and not passed on.
    const bool relays = side == NetSide::Host && relay;
    if (relays && entry->relay == NetRelay::BeforeApply) relay(packet);
    // A set handler gets the packet alone, as it was registered for one side; the table's
    // functions serve both sides and are told which.
    const bool taken = replaced ? replaced(packet) : table(packet, side);
    if (relays && taken && entry->relay == NetRelay::AfterApply) relay(packet);
    // Rejected means that a handler had the packet and turned it down; Refused means that a check
    // stopped it before one was called.
    return taken ? NetDispatchResult::Handled : NetDispatchResult::Rejected;
}

NetDispatchResult DispatchNetPacket(const NetPacket& packet, NetSide side) {
    // No handler or relay is set on this dispatcher, so packets that come this way use the table's
    // functions and the host passes nothing on.
    static const NetDispatcher plain;
    return plain.Dispatch(packet, side);
}
