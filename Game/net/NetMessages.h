// The records of the peer-to-peer messages that no game object owns: the
// session's hand-shake and world transfer, clock and speed, views and
// colours, and the world changes that the World applies. Each is written
// and read field by field; a writer leaves every byte it does not name
// zero, a reader checks the size and the bounds of what it reads and
// refuses the message with a log line otherwise. Records owned by game
// objects live beside them (creatures/BattleMessages.h, EnemyMessages.h,
// dwarves/WorkerMessages.h, world/nature/BlockMessages.h, ...).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/vec2.h"
#include "net/NetMessage.h"

// Players of a match: the host is 0; four homes and four colours at most.
constexpr int32_t NET_MAX_PLAYERS = 4;
// The cell that stands for none in the messages.
inline vec2<int> NetInvalidCell() { return vec2<int>(-1, -1); }
// The widest and tallest world the transfer carries.
constexpr int32_t NET_MAX_WORLD_SIDE = 1000;
// Caps on what a transfer may append to the World's lists.
constexpr int32_t NET_MAX_WORLD_RECORDS = 100000;
constexpr size_t NET_MAX_SPAWN_POINTS = 1000;
constexpr size_t NET_MAX_TRIGGER_POINTS = 1000;
// The slowest game speed a match runs at: a peer asking for less is taken
// as asking for this.
constexpr float NET_MIN_GAME_SPEED = 1.5f;
// Per peer: the dwarves a match brings, the creatures a peer may hold and
// the cells it may mark as its own.
constexpr size_t NET_MAX_PEER_DWARVES = 6;
constexpr size_t NET_MAX_PEER_CREATURES = 512;
constexpr size_t NET_MAX_MARKED_CELLS = 4096;
// Per peer: the dropped objects and the buildings of its own that lie in
// the level at once.
constexpr size_t NET_MAX_PEER_OBJECTS = 2048;
constexpr size_t NET_MAX_PEER_BUILDINGS = 512;

// Kinds of one byte: 5 disconnect, 12 world complete, 16 ping.
template <uint8_t Kind>
struct NetMsgSignal {
    static constexpr uint8_t KIND = Kind;
    static constexpr size_t SIZE = 1;
    std::vector<uint8_t> Write() const { return std::vector<uint8_t>(1, Kind); }
    bool Read(const NetMessage& message) const { return message.data && message.size == SIZE && message.data[0] == Kind; }
};
using NetMsgDisconnect = NetMsgSignal<5>;
using NetMsgWorldComplete = NetMsgSignal<12>;
using NetMsgPing = NetMsgSignal<16>;

struct NetMsgServerHello {
    static constexpr uint8_t KIND = 2;
    static constexpr size_t SIZE = 24;
    // The payload's word only; the client binds the transport's sender.
    uint64_t server = 0;
    int32_t playerIndex = 1;
    int32_t randomValue = 0;

    std::vector<uint8_t> Write() const;
    // A player index of a client (1..3) and a random value 0..99.
    bool Read(const NetMessage& message);
};

struct NetMsgLogText {
    static constexpr uint8_t KIND = 4;
    static constexpr size_t MAX_TEXT = 1000;
    static constexpr size_t MIN_SIZE = 2;
    static constexpr size_t MAX_SIZE = MAX_TEXT + 2;
    std::string text;

    // The kind, the text (cut to MAX_TEXT) and its zero.
    std::vector<uint8_t> Write() const;
    // The text must end inside the packet and hold at most MAX_TEXT bytes.
    bool Read(const NetMessage& message);
    // The text fit for the log: control characters become '?'.
    std::string Printable() const;
};

struct NetMsgNetState {
    static constexpr uint8_t KIND = 6;
    static constexpr size_t SIZE = 8;
    // 0..4 (NetState).
    int32_t state = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// Kinds 7 (cells) and 8 (quarter-grid entries): a slice of 100 slots of 12
// bytes of a grid of width x height cells.
struct NetMsgWorldSlice {
    static constexpr size_t SIZE = 1220;
    static constexpr int32_t SLOTS = 100;
    static constexpr size_t SLOT_BYTES = 12;
    static constexpr size_t SLOTS_AT = 12;
    uint8_t kind = 7;
    int32_t width = 0;
    int32_t height = 0;
    std::array<uint8_t, SLOTS * SLOT_BYTES> slots{};
    int32_t first = 0;
    int32_t count = 0;

    // The entries of the grid the slice indexes: width x height cells, or
    // width x height / 4 quarter entries.
    int64_t Entries() const;
    std::vector<uint8_t> Write() const;
    // Sides 1..1000, count 1..100, first and count inside the entries.
    bool Read(const NetMessage& message);
};

struct NetMsgWorldRecords {
    static constexpr uint8_t KIND = 9;
    static constexpr size_t SIZE = 4412;
    static constexpr int32_t RECORDS = 100;
    static constexpr size_t RECORD_BYTES = 44;
    std::array<uint8_t, RECORDS * RECORD_BYTES> records{};
    int32_t first = 0;
    int32_t count = 0;

    // The first 4 bytes of every record (a type pointer on the sender) go
    // as zeros.
    std::vector<uint8_t> Write() const;
    // Count 1..100, first and count inside NET_MAX_WORLD_RECORDS.
    bool Read(const NetMessage& message);
};

struct NetMsgZombieSpawnPoint {
    static constexpr uint8_t KIND = 10;
    static constexpr size_t SIZE = 24;
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0;
    int32_t effectSlot = -1;
    uint8_t active = 0;
    uint8_t flag = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgTriggerPoint {
    static constexpr uint8_t KIND = 11;
    static constexpr size_t SIZE = 16;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t active = 0;
    uint8_t flag = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgWorldHeader {
    static constexpr uint8_t KIND = 13;
    static constexpr size_t SIZE = 52;
    static constexpr int HOMES = 4;
    // 0 day, 1 day to night, 2 night, 3 night to day.
    uint8_t dayPhase = 0;
    float phaseTime = 0.0f;
    uint8_t horizonRow = 0;
    vec2<int> shopCell;
    // The receiver's home first; unused pairs hold the invalid cell.
    std::array<vec2<int>, HOMES> homes{NetInvalidCell(), NetInvalidCell(), NetInvalidCell(), NetInvalidCell()};

    std::vector<uint8_t> Write() const;
    // A day phase 0..3, a finite time; the homes inside the grid of
    // gridSize or the invalid cell.
    bool Read(const NetMessage& message, const vec2<int>& gridSize);
};

struct NetMsgTimeSync {
    static constexpr uint8_t KIND = 17;
    static constexpr size_t SIZE = 16;
    float clock = 0.0f;
    float phaseTime = 0.0f;
    int32_t dayPhase = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgDestroyBlock {
    static constexpr uint8_t KIND = 21;
    static constexpr size_t SIZE = 28;
    int32_t x = 0;
    int32_t y = 0;
    int32_t typeIndex = -1;
    int32_t actorId = 0;
    int32_t objectId = 0;
    uint8_t byColony = 0;
    uint8_t withDrops = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// Kind 23: a dynamic object's motion record (DynamicEntity's) after the
// 4-byte head.
struct NetMsgEntityState {
    static constexpr uint8_t KIND = 23;
    static constexpr size_t SIZE = 28;
    static constexpr size_t RECORD_AT = 4;
    int32_t identifier = 0;
    vec2<float> position;
    vec2<float> velocity;
    uint8_t resting = 0;
    uint8_t fading = 0;
    uint8_t visible = 0;

    std::vector<uint8_t> Write() const;
    // Every number finite.
    bool Read(const NetMessage& message);
};

// Kind 24: a dynamic object's full state record (DynamicEntity's, 92
// bytes) after the head, then the sender's player index.
struct NetMsgEntityFull {
    static constexpr uint8_t KIND = 24;
    static constexpr size_t SIZE = 100;
    static constexpr size_t RECORD_AT = 4;
    static constexpr size_t RECORD_BYTES = 92;
    std::array<uint8_t, RECORD_BYTES> record{};
    // The payload's word; the receiver takes the transport's player.
    int32_t player = 0;

    int32_t Identifier() const { return GetNetInt32(record.data(), 0); }
    int32_t Resource() const { return GetNetInt32(record.data(), 60); }
    bool CreateAllowed() const { return record[76] != 0; }
    std::vector<uint8_t> Write() const;
    // The record's numbers finite.
    bool Read(const NetMessage& message);
};

struct NetMsgCellFlags {
    static constexpr uint8_t KIND = 25;
    static constexpr size_t SIZE = 16;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t flags = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

// Kind 26: up to five creature state records of 28 bytes, each handed on
// to its creature as it came.
struct NetMsgCreatureBatch {
    static constexpr uint8_t KIND = 26;
    static constexpr size_t SIZE = 148;
    static constexpr int RECORDS = 5;
    static constexpr size_t RECORD_BYTES = 28;
    static constexpr size_t COUNT_AT = 144;
    std::array<std::array<uint8_t, RECORD_BYTES>, RECORDS> records{};
    uint8_t count = 0;

    std::vector<uint8_t> Write() const;
    // Count 1..5.
    bool Read(const NetMessage& message);
};

// Kind 27: positions of up to ten creatures; 68 bytes for 1 to 5, 128 for
// 6 to 10.
struct NetMsgCreaturePositions {
    static constexpr uint8_t KIND = 27;
    static constexpr size_t SHORT_SIZE = 68;
    static constexpr size_t LONG_SIZE = 128;
    static constexpr int SHORT_RECORDS = 5;
    static constexpr int RECORDS = 10;
    struct Record {
        int32_t identifier = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    float clock = 0.0f;
    uint8_t count = 0;
    std::array<Record, RECORDS> records{};

    size_t Size() const { return count <= SHORT_RECORDS ? SHORT_SIZE : LONG_SIZE; }
    std::vector<uint8_t> Write() const;
    // A count that fits the packet's form, every number finite.
    bool Read(const NetMessage& message);
};

struct NetMsgEnemyBuilding {
    static constexpr uint8_t KIND = 33;
    static constexpr size_t SIZE = 80;
    static constexpr size_t STATE_AT = 28;
    static constexpr size_t STATE_BYTES = 50;
    int32_t identifier = 0;
    int32_t typeHash = 0;
    vec2<float> position;
    int32_t value = 0;
    // 0 create, 1 remove, 2 apply the state.
    int32_t mode = 0;
    std::array<uint8_t, STATE_BYTES> state{};

    std::vector<uint8_t> Write() const;
    // A mode 0..2, a finite position.
    bool Read(const NetMessage& message);
};

struct NetMsgPlaySound {
    static constexpr uint8_t KIND = 37;
    static constexpr size_t SIZE = 16;
    int32_t sound = 0;
    vec2<float> position;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgGameSpeed {
    static constexpr uint8_t KIND = 38;
    static constexpr size_t SIZE = 8;
    float speed = 1.0f;

    std::vector<uint8_t> Write() const;
    // A normal, positive, finite speed.
    bool Read(const NetMessage& message);
};

struct NetMsgGameEvent {
    static constexpr uint8_t KIND = 39;
    static constexpr size_t SIZE = 16;
    int32_t event = 0;
    float a = 0.0f;
    float b = 0.0f;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgViewRect {
    static constexpr uint8_t KIND = 43;
    static constexpr size_t SIZE = 20;
    uint8_t first = 0;
    vec2<float> centre;
    vec2<float> size;

    std::vector<uint8_t> Write() const;
    // Finite numbers, a size of 0 or more.
    bool Read(const NetMessage& message);
};

struct NetMsgPlayerColor {
    static constexpr uint8_t KIND = 44;
    static constexpr size_t SIZE = 20;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;

    // The 4 bytes of the colour's type pointer go as zeros.
    std::vector<uint8_t> Write() const;
    // Components 0..255.
    bool Read(const NetMessage& message);
};

struct NetMsgServerLeaving {
    static constexpr uint8_t KIND = 46;
    static constexpr size_t SIZE = 8;
    int32_t player = 0;

    std::vector<uint8_t> Write() const;
    // A player index of the match.
    bool Read(const NetMessage& message);
};

// Kind 47 as the World sends it (World::SendFallStart): a falling block's
// start cell, its end cell, its timer and its block type.
struct NetMsgWorldArea {
    static constexpr uint8_t KIND = 47;
    static constexpr size_t SIZE = 28;
    vec2<int> from;
    vec2<int> to;
    float timer = 0.0f;
    int32_t typeIndex = -1;

    std::vector<uint8_t> Write() const;
    // A finite timer.
    bool Read(const NetMessage& message);
};

struct NetMsgOpponentDefeated {
    static constexpr uint8_t KIND = 52;
    static constexpr size_t SIZE = 2;
    uint8_t defeated = 1;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgIntPair {
    static constexpr uint8_t KIND = 53;
    static constexpr size_t SIZE = 16;
    int32_t a = 0;
    int32_t b = 0;

    std::vector<uint8_t> Write() const;
    bool Read(const NetMessage& message);
};

struct NetMsgLevelValues {
    static constexpr uint8_t KIND = 58;
    static constexpr size_t SIZE = 208;
    static constexpr int32_t MAX_VALUES = 50;
    // At most MAX_VALUES go.
    std::vector<int32_t> values;

    std::vector<uint8_t> Write() const;
    // Count 0..50.
    bool Read(const NetMessage& message);
};

struct NetMsgLatency {
    static constexpr uint8_t KIND = 60;
    static constexpr size_t SIZE = 8;
    // One way, seconds.
    float latency = 0.0f;

    std::vector<uint8_t> Write() const;
    // A finite latency of 0 or more.
    bool Read(const NetMessage& message);
};

// The slots of the world transfer: a cell (kind 7) and a quarter-grid
// entry (kind 8) of 12 bytes each, and a bounding-box record (kind 9) of
// 44 bytes: its first 4 bytes zero, then the centre, the size, min and max
// (float x, y each) and the valid byte at +36. What no field names is zero.
struct WorldCell;
struct CoarseCell;
class BBox;
void NetPutWorldCell(uint8_t* slot, const WorldCell& cell);
// The readers fill the caller's record field by field: a record built and
// returned whole stalled every cell of a transfer on its own stores.
void NetGetWorldCell(const uint8_t* slot, WorldCell& cell);
void NetPutCoarseCell(uint8_t* slot, const CoarseCell& entry);
void NetGetCoarseCell(const uint8_t* slot, CoarseCell& entry);
void NetPutBox(uint8_t* record, const BBox& box);
// False for a box whose corners are not finite.
bool NetGetBox(const uint8_t* record, BBox& box);
