// The wire's codec table: one entry per message kind with its size (or
// sizes), its direction, its delivery, whether the host relays it, its
// reader (the size and bounds checks, run before any handler) and its
// handlers on each side. NetDispatcher takes whole packets as the
// transport delivered them and runs them through the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "net/NetMessage.h"

// The first byte of every packet. 0, 1 and 3 are not used.
enum class NetMessageKind : uint8_t {
    ServerHello = 2,
    LogText = 4,
    Disconnect = 5,
    NetState = 6,
    WorldCells = 7,
    WorldQuarterGrid = 8,
    WorldRecords = 9,
    ZombieSpawnPoint = 10,
    TriggerPoint = 11,
    WorldComplete = 12,
    WorldHeader = 13,
    WeatherEvent = 14,
    WeatherState = 15,
    Ping = 16,
    TimeSync = 17,
    WaterCells = 18,
    WaterChange = 19,
    WeatherRequest = 20,
    DestroyBlock = 21,
    SetBlock = 22,
    EntityState = 23,
    EntityFull = 24,
    CellFlags = 25,
    CreatureBatch = 26,
    CreaturePositions = 27,
    CreatureAnimEvent = 28,
    WorkerState = 29,
    CreateOrMarkEntity = 30,
    BlockAttacked = 31,
    Quake = 32,
    EnemyBuilding = 33,
    PlatformPosition = 34,
    CreatureCombatState = 35,
    EnemyAction = 36,
    PlaySound = 37,
    GameSpeed = 38,
    GameEvent = 39,
    EnemyDamage = 40,
    CreatureMessage41 = 41,
    CreatureSpawnOrRemove = 42,
    ViewRect = 43,
    PlayerColor = 44,
    EntityFlags = 45,
    ServerLeaving = 46,
    WorldArea = 47,
    CreatureMessage48 = 48,
    EnemyStateBlob = 49,
    StateEntityState = 50,
    CreatureOwner = 51,
    OpponentDefeated = 52,
    IntPair = 53,
    SpawnPointUsed = 54,
    TriggerPointUsed = 55,
    MatchStat = 56,
    Param = 57,
    LevelValues = 58,
    MarkCell = 59,
    Latency = 60,
};

constexpr int NET_FIRST_KIND = 2;
constexpr int NET_LAST_KIND = 60;

enum class NetDirection : uint8_t { ServerToClient, ClientToServer, Both };
// SendersChoice: kind 28 goes either way; Unsent: no one sends it (41, 48)
// or it has no fixed delivery (4).
enum class NetDelivery : uint8_t { Reliable, Unreliable, SendersChoice, Unsent };
// When the host passes a client's message on to the other clients.
enum class NetRelay : uint8_t { None, BeforeApply, AfterApply };
enum class NetSide : uint8_t { Host, Client };

// A whole packet as the transport delivered it, with what the transport
// (never the payload) says of its sender.
struct NetPacket {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The lobby key bound to the sender's connection.
    int32_t sender = 0;
    // The player index bound to the sender's connection (the host is 0).
    int32_t senderPlayer = -1;
    // At a client: the sender is the bound server (for kind 2, before the
    // binding: the lobby owner). At the host: a listed client.
    bool fromPeer = false;

    NetMessage Message() const { return NetMessage{data, size, sender}; }
};

// A reader checks a packet whose size already fits the kind: it reads the
// fields, checks their bounds and answers false with a log line to refuse.
using NetReader = bool (*)(const NetPacket& packet, NetSide side);
// A handler applies an accepted packet; false when it refused it (logged).
using NetHandler = bool (*)(const NetPacket& packet, NetSide side);

struct NetCodecEntry {
    uint8_t kind = 0;
    const char* name = "";
    // The fixed size; kind 27 has a second one, kinds 4, 41 and 48 take any
    // size from size to maxSize.
    uint16_t size = 0;
    uint16_t altSize = 0;
    uint16_t maxSize = 0;
    NetDirection direction = NetDirection::Both;
    NetDelivery delivery = NetDelivery::Reliable;
    NetRelay relay = NetRelay::None;
    NetReader reader = nullptr;
    // Null: the kind has no handler on that side and is ignored there.
    NetHandler host = nullptr;
    NetHandler client = nullptr;

    bool SizeFits(size_t packetSize) const;
};

// The entry of a kind; null for values without one (0, 1, 3, above 60).
const NetCodecEntry* FindNetCodecEntry(int kind);

// The receiver of kinds whose handler the session, the client or the server
// supplies, or whose owner has none yet: logs and drops (false).
bool ForwardNetMessage(const NetPacket& packet, NetSide side);

enum class NetDispatchResult : uint8_t {
    // An unused kind or one without a handler on this side: nothing logged.
    Ignored,
    // Not for this side or not from a known peer: logged.
    Dropped,
    // The size or a bound is wrong: logged before any handler runs.
    Refused,
    Handled,
    // The handler refused it (it logged why).
    Rejected,
};

class NetDispatcher {
public:
    using Handler = std::function<bool(const NetPacket&)>;
    using Relay = std::function<void(const NetPacket&)>;

    // Replaces the table's handler of the kind on that side (the session's
    // own kinds); an empty handler restores the table's.
    void SetHandler(NetMessageKind kind, NetSide side, Handler handler);
    // The host's relay: called for the kinds the table relays, before or
    // after the handler as the table says, and after it only when the
    // handler took the packet.
    void SetRelay(Relay relay_) { relay = std::move(relay_); }

    NetDispatchResult Dispatch(const NetPacket& packet, NetSide side) const;

private:
    Handler handlers[2][NET_LAST_KIND + 1];
    Relay relay;
};

// Through the table alone, without replaced handlers or a relay.
NetDispatchResult DispatchNetPacket(const NetPacket& packet, NetSide side);
