/*
 * Turns message structs into packets and back, a Write and a Read for each kind, with the numbers
 * little-endian at fixed offsets. Write starts from the zeroed buffer that Head makes, so bytes no
 * field covers go out as 0. Read settles size and kind first, then takes the fields, checks those
 * with bounds and assigns them; when it answers false, the reason is already logged. Except in
 * kinds 4, 7 and 8, a refused message leaves the object as it was. The functions at the end
 * convert single cells and boxes to and from the slots of kinds 7 and 8 and the records of kind 9.
 */
#include "net/NetMessages.h"

#include <cmath>
#include <cstring>

#include "session/BBox.h"
#include "world/WorldCell.h"

namespace {

// The size must be at least 1, since the kind goes into byte 0. The zero fill matters: Write
// functions skip the gaps between fields and rely on them being 0.
std::vector<uint8_t> Head(uint8_t kind, size_t size) {
    std::vector<uint8_t> data(size, 0);
    data[0] = kind;
    return data;
}

// The exact size and the kind byte; refused with a log line otherwise.
bool HasForm(const NetMessage& message, uint8_t kind, size_t size, const char* name) {
    // This must come before the kind byte is read, as an empty message has no byte 0. The exact
    // size is also what lets each Read use its fixed offsets without further length checks.
    if (!message.data || message.size != size)
        return RefuseNetMessage(name, "size " + std::to_string(message.size) + ", not " + std::to_string(size));
    if (message.data[0] != kind) return RefuseNetMessage(name, "kind " + std::to_string(message.data[0]));
    return true;
}

// False for NaN and for both infinities. A NaN compares false with everything, so an ordinary
// range test written as a refusal (v < low) would let it through.
bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The 64-bit parameters take bytes, int32_t values and sums of them without narrowing. Both ends
// are included.
bool InRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// The world's day-night cycle has six phases, and a new map begins in the
// last: the host sends whichever it is in.
constexpr int LAST_DAY_PHASE = 5;

}  // namespace

// --- 2 ---

std::vector<uint8_t> NetMsgServerHello::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    // The 64-bit value goes as two halves, low one first: 0x0000000100000002 puts 2 at offset 8
    // and 1 at offset 12. Read joins them in the same order.
    PutNetUint32(d.data(), 8, static_cast<uint32_t>(server));
    PutNetUint32(d.data(), 12, static_cast<uint32_t>(server >> 32));
    PutNetInt32(d, 16, playerIndex);
    PutNetInt32(d, 20, randomValue);
    return d;
}

bool NetMsgServerHello::Read(const NetMessage& message) {
    const char* name = "NetMsgServerHello";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const int32_t index = GetNetInt32(message.data, 16);
    const int32_t random = GetNetInt32(message.data, 20);
    // Index 0 is the host's own, so a client can only be given 1 or above.
    if (!InRange(index, 1, NET_MAX_PLAYERS - 1)) return RefuseNetMessage(name, "player index " + std::to_string(index));
    if (!InRange(random, 0, 99)) return RefuseNetMessage(name, "random value " + std::to_string(random));
    server = static_cast<uint64_t>(GetNetUint32(message.data, 8)) |
             (static_cast<uint64_t>(GetNetUint32(message.data, 12)) << 32);
    playerIndex = index;
    randomValue = random;
    return true;
}

// --- 4 ---

std::vector<uint8_t> NetMsgLogText::Write() const {
    // The packet is only as long as its text: the kind byte, the characters and a closing zero.
    // "abc" gives length 3 and 5 bytes. Longer texts are cut to MAX_TEXT characters.
    const size_t length = text.size() < MAX_TEXT ? text.size() : MAX_TEXT;
    std::vector<uint8_t> d = Head(KIND, length + 2);
    PutNetText(d.data(), 1, length + 1, text);
    return d;
}

// The size varies here, so HasForm does not serve and the range is checked by hand. The text ends
// at the first zero, and bytes after it are ignored. Without a zero inside the packet the message
// is refused and text is left empty.
bool NetMsgLogText::Read(const NetMessage& message) {
    const char* name = "NetMsgLogText";
    if (!message.data || message.size < MIN_SIZE || message.size > MAX_SIZE)
        return RefuseNetMessage(name, "size " + std::to_string(message.size));
    if (message.data[0] != KIND) return RefuseNetMessage(name, "kind " + std::to_string(message.data[0]));
    if (!GetNetText(message.data, 1, message.size - 1, text)) return RefuseNetMessage(name, "the text does not end");
    return true;
}

std::string NetMsgLogText::Printable() const {
    std::string out = text;
    // The cast is needed where char is signed: a byte such as 0xC3 would be negative there, count
    // as below 0x20 and turn into a question mark. With it, bytes from 0x80 up stay as they are,
    // while line breaks and other control characters are replaced.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// --- 6 ---

std::vector<uint8_t> NetMsgNetState::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, state);
    return d;
}

bool NetMsgNetState::Read(const NetMessage& message) {
    const char* name = "NetMsgNetState";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const int32_t value = GetNetInt32(message.data, 4);
    if (!InRange(value, 0, 4)) return RefuseNetMessage(name, "state " + std::to_string(value));
    state = value;
    return true;
}

// --- 7, 8 ---

int64_t NetMsgWorldSlice::Entries() const {
    // Widening before the multiplication keeps a large width and height from overflowing int32_t.
    // Kind 8 has one entry for four cells: 100 x 50 gives 5000 cells and 1250 entries.
    const int64_t cells = static_cast<int64_t>(width) * height;
    return kind == 8 ? cells / 4 : cells;
}

// One layout serves both kinds, told apart by the kind byte. The whole slot array is sent whatever
// count says, so the packet size never changes; count tells the receiver how many slots to use.
std::vector<uint8_t> NetMsgWorldSlice::Write() const {
    std::vector<uint8_t> d = Head(kind, SIZE);
    PutNetInt32(d, 4, width);
    PutNetInt32(d, 8, height);
    std::memcpy(&d[SLOTS_AT], slots.data(), slots.size());
    PutNetInt32(d, 1212, first);
    PutNetInt32(d, 1216, count);
    return d;
}

bool NetMsgWorldSlice::Read(const NetMessage& message) {
    // The name only serves the log, and it is chosen before the form is checked, hence the tests
    // for null and for an empty message ahead of byte 0.
    const char* name = message.data && message.size && message.data[0] == 8 ? "NetMsgWorldQuarterGrid" : "NetMsgWorldCells";
    if (!message.data || message.size != SIZE || (message.data[0] != 7 && message.data[0] != 8))
        return RefuseNetMessage(name, "size " + std::to_string(message.size));
    // The members are set before the checks because Entries() works from kind, width and height.
    // After a false answer they hold the refused values, so the object must not be used then.
    kind = message.data[0];
    width = GetNetInt32(message.data, 4);
    height = GetNetInt32(message.data, 8);
    first = GetNetInt32(message.data, 1212);
    count = GetNetInt32(message.data, 1216);
    if (!InRange(width, 1, NET_MAX_WORLD_SIDE) || !InRange(height, 1, NET_MAX_WORLD_SIDE))
        return RefuseNetMessage(name, "a world of " + std::to_string(width) + " x " + std::to_string(height));
    if (!InRange(count, 1, SLOTS)) return RefuseNetMessage(name, "count " + std::to_string(count));
    // The sum is taken in 64 bits: a first near 2147483647 plus count would overflow int32_t and
    // could look small. With 1250 entries, first 1200 and count 50 just fit, while count 51 is
    // refused.
    if (first < 0 || static_cast<int64_t>(first) + count > Entries())
        return RefuseNetMessage(name, "slots from " + std::to_string(first) + " beyond the grid");
    std::memcpy(slots.data(), message.data + SLOTS_AT, slots.size());
    return true;
}

// --- 9 ---

std::vector<uint8_t> NetMsgWorldRecords::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    std::memcpy(&d[4], records.data(), records.size());
    // The first four bytes of each record go out as 0 whatever the buffer holds. Nothing is lost
    // by it, as NetPutBox stores its values from byte 4 on.
    for (int32_t i = 0; i < RECORDS; ++i) std::memset(&d[4 + static_cast<size_t>(i) * RECORD_BYTES], 0, 4);
    PutNetInt32(d, 4404, first);
    PutNetInt32(d, 4408, count);
    return d;
}

bool NetMsgWorldRecords::Read(const NetMessage& message) {
    const char* name = "NetMsgWorldRecords";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const int32_t at = GetNetInt32(message.data, 4404);
    const int32_t n = GetNetInt32(message.data, 4408);
    if (!InRange(n, 1, RECORDS)) return RefuseNetMessage(name, "count " + std::to_string(n));
    // The message carries no total, so the range is held against the fixed cap on the list. As
    // with the world slices, the sum needs 64 bits.
    if (at < 0 || static_cast<int64_t>(at) + n > NET_MAX_WORLD_RECORDS)
        return RefuseNetMessage(name, "records from " + std::to_string(at) + " beyond the list");
    first = at;
    count = n;
    std::memcpy(records.data(), message.data + 4, records.size());
    return true;
}

// --- 10, 11 ---

std::vector<uint8_t> NetMsgZombieSpawnPoint::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, x);
    PutNetInt32(d, 8, y);
    PutNetInt32(d, 12, value);
    PutNetInt32(d, 16, effectSlot);
    d[20] = active;
    d[21] = flag;
    return d;
}

// Only the form is checked. Any x, y and effectSlot pass, so true says nothing about the cell
// lying inside the grid.
bool NetMsgZombieSpawnPoint::Read(const NetMessage& message) {
    if (!HasForm(message, KIND, SIZE, "NetMsgZombieSpawnPoint")) return false;
    x = GetNetInt32(message.data, 4);
    y = GetNetInt32(message.data, 8);
    value = GetNetInt32(message.data, 12);
    effectSlot = GetNetInt32(message.data, 16);
    active = message.data[20];
    flag = message.data[21];
    return true;
}

std::vector<uint8_t> NetMsgTriggerPoint::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, x);
    PutNetInt32(d, 8, y);
    d[12] = active;
    d[13] = flag;
    return d;
}

// As with kind 10, the cell is taken as sent, and this reader has no grid to hold it against.
bool NetMsgTriggerPoint::Read(const NetMessage& message) {
    if (!HasForm(message, KIND, SIZE, "NetMsgTriggerPoint")) return false;
    x = GetNetInt32(message.data, 4);
    y = GetNetInt32(message.data, 8);
    active = message.data[12];
    flag = message.data[13];
    return true;
}

// --- 13 ---

std::vector<uint8_t> NetMsgWorldHeader::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    d[1] = dayPhase;
    PutNetFloat(d, 4, phaseTime);
    d[8] = horizonRow;
    PutNetInt32(d, 12, shopCell.x);
    PutNetInt32(d, 16, shopCell.y);
    // Each home takes eight bytes, x then y: home 0 lies at 20 and 24, home 1 at 28 and 32. The
    // number of homes is part of the format, so changing it moves the end of the packet.
    for (size_t i = 0; i < homes.size(); ++i) {
        PutNetInt32(d, 20 + i * 8, homes[i].x);
        PutNetInt32(d, 24 + i * 8, homes[i].y);
    }
    return d;
}

// Needs the size of the receiver's grid, since the message does not carry one and the homes are
// checked against it. The homes are collected in a local array, so a bad last one does not leave
// the earlier ones assigned.
bool NetMsgWorldHeader::Read(const NetMessage& message, const vec2<int>& gridSize) {
    const char* name = "NetMsgWorldHeader";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const uint8_t phase = message.data[1];
    const float time = GetNetFloat(message.data, 4);
    if (phase > LAST_DAY_PHASE) return RefuseNetMessage(name, "day phase " + std::to_string(phase));
    if (!std::isfinite(time)) return RefuseNetMessage(name, "a phase time that is not finite");
    std::array<vec2<int>, HOMES> read;
    for (size_t i = 0; i < read.size(); ++i) {
        read[i] = vec2<int>(GetNetInt32(message.data, 20 + i * 8), GetNetInt32(message.data, 24 + i * 8));
        // A home is either the invalid cell, meaning there is none, or a cell inside the grid.
        // Both coordinates must match the invalid cell; one alone does not excuse the other.
        const bool none = read[i].x == NetInvalidCell().x && read[i].y == NetInvalidCell().y;
        const bool inside = read[i].x >= 0 && read[i].y >= 0 && read[i].x < gridSize.x && read[i].y < gridSize.y;
        if (!none && !inside) return RefuseNetMessage(name, "a home outside the grid");
    }
    dayPhase = phase;
    phaseTime = time;
    horizonRow = message.data[8];
    shopCell = vec2<int>(GetNetInt32(message.data, 12), GetNetInt32(message.data, 16));
    homes = read;
    return true;
}

// --- 17 ---

std::vector<uint8_t> NetMsgTimeSync::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetFloat(d, 4, clock);
    PutNetFloat(d, 8, phaseTime);
    PutNetInt32(d, 12, dayPhase);
    return d;
}

// The day phase is a full int32_t here but a single byte in kind 13, so this check also has to
// catch negative values. Both readers share the same upper limit.
bool NetMsgTimeSync::Read(const NetMessage& message) {
    const char* name = "NetMsgTimeSync";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const float c = GetNetFloat(message.data, 4);
    const float t = GetNetFloat(message.data, 8);
    const int32_t phase = GetNetInt32(message.data, 12);
    if (!Finite({c, t})) return RefuseNetMessage(name, "a time that is not finite");
    if (!InRange(phase, 0, LAST_DAY_PHASE)) return RefuseNetMessage(name, "day phase " + std::to_string(phase));
    clock = c;
    phaseTime = t;
    dayPhase = phase;
    return true;
}

// --- 21 ---

std::vector<uint8_t> NetMsgDestroyBlock::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, x);
    PutNetInt32(d, 8, y);
    PutNetInt32(d, 12, typeIndex);
    PutNetInt32(d, 16, actorId);
    PutNetInt32(d, 20, objectId);
    d[24] = byColony;
    d[25] = withDrops;
    return d;
}

// Cell, type and the two ids are passed on as sent. The two flags stay raw bytes and may hold
// values other than 0 and 1.
bool NetMsgDestroyBlock::Read(const NetMessage& message) {
    if (!HasForm(message, KIND, SIZE, "NetMsgDestroyBlock")) return false;
    x = GetNetInt32(message.data, 4);
    y = GetNetInt32(message.data, 8);
    typeIndex = GetNetInt32(message.data, 12);
    actorId = GetNetInt32(message.data, 16);
    objectId = GetNetInt32(message.data, 20);
    byColony = message.data[24];
    withDrops = message.data[25];
    return true;
}

// --- 23, 24 ---

std::vector<uint8_t> NetMsgEntityState::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, identifier);
    PutNetFloat(d, 8, position.x);
    PutNetFloat(d, 12, position.y);
    PutNetFloat(d, 16, velocity.x);
    PutNetFloat(d, 20, velocity.y);
    d[24] = resting;
    d[25] = fading;
    d[26] = visible;
    return d;
}

bool NetMsgEntityState::Read(const NetMessage& message) {
    const char* name = "NetMsgEntityState";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const vec2<float> p(GetNetFloat(message.data, 8), GetNetFloat(message.data, 12));
    const vec2<float> v(GetNetFloat(message.data, 16), GetNetFloat(message.data, 20));
    // One test covers all four numbers before any member changes. A NaN in a position or velocity
    // would spread through whatever is calculated from it.
    if (!Finite({p.x, p.y, v.x, v.y})) return RefuseNetMessage(name, "a number that is not finite");
    identifier = GetNetInt32(message.data, 4);
    position = p;
    velocity = v;
    resting = message.data[24];
    fading = message.data[25];
    visible = message.data[26];
    return true;
}

// The record travels as an opaque block of bytes, copied in one piece; player is a separate field
// behind it at offset 96.
std::vector<uint8_t> NetMsgEntityFull::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    std::memcpy(&d[RECORD_AT], record.data(), record.size());
    PutNetInt32(d, 96, player);
    return d;
}

bool NetMsgEntityFull::Read(const NetMessage& message) {
    const char* name = "NetMsgEntityFull";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    // The record's floats, as the object reads them.
    for (size_t offset : {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 68, 72, 80})
        if (!std::isfinite(GetNetFloat(message.data, RECORD_AT + offset)))
            return RefuseNetMessage(name, "a number that is not finite");
    // The block is copied only once its floats have passed. Its other fields are not looked at
    // here, so whoever unpacks the record gets them as sent. A float added to the record needs its
    // offset in the list above.
    std::memcpy(record.data(), message.data + RECORD_AT, record.size());
    player = GetNetInt32(message.data, 96);
    return true;
}

// --- 25 ---

std::vector<uint8_t> NetMsgCellFlags::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, x);
    PutNetInt32(d, 8, y);
    PutNetUint16(d.data(), 12, flags);
    return d;
}

bool NetMsgCellFlags::Read(const NetMessage& message) {
    if (!HasForm(message, KIND, SIZE, "NetMsgCellFlags")) return false;
    x = GetNetInt32(message.data, 4);
    y = GetNetInt32(message.data, 8);
    flags = GetNetUint16(message.data, 12);
    return true;
}

// --- 26, 27 ---

std::vector<uint8_t> NetMsgCreatureBatch::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    // Surplus records are dropped, not carried over, so a sender with more than RECORDS has to
    // split them. An empty batch is written with count 0, which Read refuses.
    const int n = count < RECORDS ? count : RECORDS;
    for (int i = 0; i < n; ++i)
        std::memcpy(&d[4 + static_cast<size_t>(i) * RECORD_BYTES], records[static_cast<size_t>(i)].data(), RECORD_BYTES);
    d[COUNT_AT] = static_cast<uint8_t>(n);
    return d;
}

bool NetMsgCreatureBatch::Read(const NetMessage& message) {
    const char* name = "NetMsgCreatureBatch";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const uint8_t n = message.data[COUNT_AT];
    if (!InRange(n, 1, RECORDS)) return RefuseNetMessage(name, "count " + std::to_string(n));
    count = n;
    // Clearing first keeps records of an earlier, fuller message from staying behind the new count
    // when the object is reused.
    records = {};
    for (size_t i = 0; i < n; ++i) std::memcpy(records[i].data(), message.data + 4 + i * RECORD_BYTES, RECORD_BYTES);
    return true;
}

std::vector<uint8_t> NetMsgCreaturePositions::Write() const {
    const int n = count < RECORDS ? count : RECORDS;
    // The count picks the packet size: up to SHORT_RECORDS records use the short form, one more
    // the long form. Read relies on this choice.
    std::vector<uint8_t> d = Head(KIND, n <= SHORT_RECORDS ? SHORT_SIZE : LONG_SIZE);
    d[1] = static_cast<uint8_t>(n);
    PutNetFloat(d, 4, clock);
    for (int i = 0; i < n; ++i) {
        const size_t at = 8 + static_cast<size_t>(i) * 12;
        const Record& r = records[static_cast<size_t>(i)];
        PutNetInt32(d, at, r.identifier);
        PutNetFloat(d, at + 4, r.x);
        PutNetFloat(d, at + 8, r.y);
    }
    return d;
}

bool NetMsgCreaturePositions::Read(const NetMessage& message) {
    const char* name = "NetMsgCreaturePositions";
    if (!message.data || (message.size != SHORT_SIZE && message.size != LONG_SIZE))
        return RefuseNetMessage(name, "size " + std::to_string(message.size));
    if (message.data[0] != KIND) return RefuseNetMessage(name, "kind " + std::to_string(message.data[0]));
    const uint8_t n = message.data[1];
    // Each count is accepted only in the size Write would choose for it, so a small count in a
    // long packet is refused. This also keeps the loop below inside the packet.
    const bool fits = message.size == SHORT_SIZE ? InRange(n, 1, SHORT_RECORDS) : InRange(n, SHORT_RECORDS + 1, RECORDS);
    if (!fits) return RefuseNetMessage(name, "count " + std::to_string(n) + " in " + std::to_string(message.size) + " bytes");
    const float c = GetNetFloat(message.data, 4);
    std::array<Record, RECORDS> read{};
    for (size_t i = 0; i < n; ++i) {
        // Eight bytes of header, then twelve for each record: record 2 starts at 32, with its
        // identifier there, x at 36 and y at 40.
        const size_t at = 8 + i * 12;
        read[i] = {GetNetInt32(message.data, at), GetNetFloat(message.data, at + 4), GetNetFloat(message.data, at + 8)};
        if (!Finite({read[i].x, read[i].y})) return RefuseNetMessage(name, "a position that is not finite");
    }
    if (!std::isfinite(c)) return RefuseNetMessage(name, "a clock that is not finite");
    clock = c;
    count = n;
    records = read;
    return true;
}

// --- 33 ---

std::vector<uint8_t> NetMsgEnemyBuilding::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, identifier);
    PutNetInt32(d, 8, typeHash);
    PutNetFloat(d, 12, position.x);
    PutNetFloat(d, 16, position.y);
    PutNetInt32(d, 20, value);
    PutNetInt32(d, 24, mode);
    // The state block is copied byte for byte, and Read does not look inside it; only position and
    // mode are checked.
    std::memcpy(&d[STATE_AT], state.data(), state.size());
    return d;
}

bool NetMsgEnemyBuilding::Read(const NetMessage& message) {
    const char* name = "NetMsgEnemyBuilding";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const vec2<float> p(GetNetFloat(message.data, 12), GetNetFloat(message.data, 16));
    const int32_t m = GetNetInt32(message.data, 24);
    if (!Finite({p.x, p.y})) return RefuseNetMessage(name, "a position that is not finite");
    if (!InRange(m, 0, 2)) return RefuseNetMessage(name, "mode " + std::to_string(m));
    identifier = GetNetInt32(message.data, 4);
    typeHash = GetNetInt32(message.data, 8);
    position = p;
    value = GetNetInt32(message.data, 20);
    mode = m;
    std::memcpy(state.data(), message.data + STATE_AT, state.size());
    return true;
}

// --- 37, 38, 39 ---

std::vector<uint8_t> NetMsgPlaySound::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, sound);
    PutNetFloat(d, 8, position.x);
    PutNetFloat(d, 12, position.y);
    return d;
}

// The sound number is passed on unchecked; the position must be finite.
bool NetMsgPlaySound::Read(const NetMessage& message) {
    const char* name = "NetMsgPlaySound";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const vec2<float> p(GetNetFloat(message.data, 8), GetNetFloat(message.data, 12));
    if (!Finite({p.x, p.y})) return RefuseNetMessage(name, "a position that is not finite");
    sound = GetNetInt32(message.data, 4);
    position = p;
    return true;
}

std::vector<uint8_t> NetMsgGameSpeed::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetFloat(d, 4, speed);
    return d;
}

bool NetMsgGameSpeed::Read(const NetMessage& message) {
    const char* name = "NetMsgGameSpeed";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    // Besides 0 and denormals, the test below turns away NaN and infinities, as none of them is a
    // normal number. It is the one check here that goes through BreakNetRule, so a bad speed also
    // leaves the note that TakeNetRuleBroken picks up.
    const float s = GetNetFloat(message.data, 4);
    // 0 or a denormal would stop the receiver's game.
    if (!std::isnormal(s) || s < 0.0f) return BreakNetRule(name, "speed " + std::to_string(s) + " is not a speed");
    speed = s;
    return true;
}

std::vector<uint8_t> NetMsgGameEvent::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, event);
    PutNetFloat(d, 8, a);
    PutNetFloat(d, 12, b);
    return d;
}

// The meaning of a and b depends on the event, so they are only required to be finite; the event
// number itself is not checked.
bool NetMsgGameEvent::Read(const NetMessage& message) {
    const char* name = "NetMsgGameEvent";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const float va = GetNetFloat(message.data, 8);
    const float vb = GetNetFloat(message.data, 12);
    if (!Finite({va, vb})) return RefuseNetMessage(name, "a value that is not finite");
    event = GetNetInt32(message.data, 4);
    a = va;
    b = vb;
    return true;
}

// --- 43, 44, 46, 47 ---

std::vector<uint8_t> NetMsgViewRect::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    d[1] = first;
    PutNetFloat(d, 4, centre.x);
    PutNetFloat(d, 8, centre.y);
    PutNetFloat(d, 12, size.x);
    PutNetFloat(d, 16, size.y);
    return d;
}

bool NetMsgViewRect::Read(const NetMessage& message) {
    const char* name = "NetMsgViewRect";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const vec2<float> c(GetNetFloat(message.data, 4), GetNetFloat(message.data, 8));
    const vec2<float> s(GetNetFloat(message.data, 12), GetNetFloat(message.data, 16));
    // The finite test has to stand beside the sign tests, because NaN < 0 is false and would pass
    // them. A size of 0 is accepted.
    if (!Finite({c.x, c.y, s.x, s.y}) || s.x < 0.0f || s.y < 0.0f)
        return RefuseNetMessage(name, "a view that is not finite or of negative size");
    first = message.data[1];
    centre = c;
    size = s;
    return true;
}

std::vector<uint8_t> NetMsgPlayerColor::Write() const {
    // Components start at offset 8, so bytes 1 to 7 stay 0. Each takes four bytes although Read
    // allows only 0 to 255.
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 8, red);
    PutNetInt32(d, 12, green);
    PutNetInt32(d, 16, blue);
    return d;
}

bool NetMsgPlayerColor::Read(const NetMessage& message) {
    const char* name = "NetMsgPlayerColor";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const int32_t r = GetNetInt32(message.data, 8);
    const int32_t g = GetNetInt32(message.data, 12);
    const int32_t b = GetNetInt32(message.data, 16);
    if (!InRange(r, 0, 255) || !InRange(g, 0, 255) || !InRange(b, 0, 255))
        return RefuseNetMessage(name, "a colour component outside 0..255");
    red = r;
    green = g;
    blue = b;
    return true;
}

std::vector<uint8_t> NetMsgServerLeaving::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, player);
    return d;
}

bool NetMsgServerLeaving::Read(const NetMessage& message) {
    const char* name = "NetMsgServerLeaving";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const int32_t p = GetNetInt32(message.data, 4);
    // Player 0 is allowed here, unlike in kind 2, because the host itself can be the one named.
    if (!InRange(p, 0, NET_MAX_PLAYERS - 1)) return RefuseNetMessage(name, "player " + std::to_string(p));
    player = p;
    return true;
}

std::vector<uint8_t> NetMsgWorldArea::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 4, from.x);
    PutNetInt32(d, 8, from.y);
    PutNetInt32(d, 12, to.x);
    PutNetInt32(d, 16, to.y);
    PutNetFloat(d, 20, timer);
    PutNetInt32(d, 24, typeIndex);
    return d;
}

// The corners are neither ordered nor held against a grid here; only the timer has a check.
bool NetMsgWorldArea::Read(const NetMessage& message) {
    const char* name = "NetMsgWorldArea";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const float t = GetNetFloat(message.data, 20);
    if (!std::isfinite(t)) return RefuseNetMessage(name, "a timer that is not finite");
    from = vec2<int>(GetNetInt32(message.data, 4), GetNetInt32(message.data, 8));
    to = vec2<int>(GetNetInt32(message.data, 12), GetNetInt32(message.data, 16));
    timer = t;
    typeIndex = GetNetInt32(message.data, 24);
    return true;
}

// --- 52, 53, 58, 60 ---

std::vector<uint8_t> NetMsgOpponentDefeated::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    d[1] = defeated;
    return d;
}

bool NetMsgOpponentDefeated::Read(const NetMessage& message) {
    if (!HasForm(message, KIND, SIZE, "NetMsgOpponentDefeated")) return false;
    defeated = message.data[1];
    return true;
}

// Like kind 44, the fields begin at offset 8 and the bytes between stay 0.
std::vector<uint8_t> NetMsgIntPair::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetInt32(d, 8, a);
    PutNetInt32(d, 12, b);
    return d;
}

bool NetMsgIntPair::Read(const NetMessage& message) {
    if (!HasForm(message, KIND, SIZE, "NetMsgIntPair")) return false;
    a = GetNetInt32(message.data, 8);
    b = GetNetInt32(message.data, 12);
    return true;
}

std::vector<uint8_t> NetMsgLevelValues::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    // Values beyond MAX_VALUES are left out, and the count written is the reduced one. The packet
    // keeps its full size, with zeros behind the last value.
    const size_t n = values.size() < static_cast<size_t>(MAX_VALUES) ? values.size() : static_cast<size_t>(MAX_VALUES);
    PutNetInt32(d, 4, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) PutNetInt32(d, 8 + i * 4, values[i]);
    return d;
}

bool NetMsgLevelValues::Read(const NetMessage& message) {
    const char* name = "NetMsgLevelValues";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const int32_t n = GetNetInt32(message.data, 4);
    if (!InRange(n, 0, MAX_VALUES)) return RefuseNetMessage(name, "count " + std::to_string(n));
    // The count has been checked by now, so neither the allocation nor the reads can go past
    // MAX_VALUES. A count of 0 is valid and empties the list.
    values.assign(static_cast<size_t>(n), 0);
    for (size_t i = 0; i < values.size(); ++i) values[i] = GetNetInt32(message.data, 8 + i * 4);
    return true;
}

std::vector<uint8_t> NetMsgLatency::Write() const {
    std::vector<uint8_t> d = Head(KIND, SIZE);
    PutNetFloat(d, 4, latency);
    return d;
}

bool NetMsgLatency::Read(const NetMessage& message) {
    const char* name = "NetMsgLatency";
    if (!HasForm(message, KIND, SIZE, name)) return false;
    const float l = GetNetFloat(message.data, 4);
    // Both tests are needed: infinity is not below 0, and neither is NaN. A latency of exactly 0
    // passes.
    if (!std::isfinite(l) || l < 0.0f) return RefuseNetMessage(name, "a latency that is not finite or below 0");
    latency = l;
    return true;
}

// --- world transfer slots ---

void NetPutWorldCell(uint8_t* slot, const WorldCell& cell) {
    // The slot is cleared whole because the fields end at byte 10. The cell's pad is not sent.
    // These offsets must match NetGetWorldCell.
    std::memset(slot, 0, NetMsgWorldSlice::SLOT_BYTES);
    PutNetInt16(slot, 0, cell.fg);
    PutNetInt16(slot, 2, cell.bg);
    PutNetUint16(slot, 4, cell.flags);
    slot[6] = cell.water;
    slot[7] = cell.extra;
    slot[8] = cell.shape;
    slot[9] = cell.variants;
    slot[10] = cell.owner;
}

void NetGetWorldCell(const uint8_t* slot, WorldCell& cell) {
    cell.fg = GetNetInt16(slot, 0);
    cell.bg = GetNetInt16(slot, 2);
    cell.flags = GetNetUint16(slot, 4);
    cell.water = slot[6];
    cell.extra = slot[7];
    cell.shape = slot[8];
    cell.variants = slot[9];
    cell.owner = slot[10];
    // The wire has no value for pad, so it is set here; otherwise the cell would keep whatever it
    // held before.
    cell.pad = 0;
}

// Uses the same slot size as a full cell but a different layout: background at 0, light colour at
// 4 and open at 8. Bytes 2 and 3 stay 0.
void NetPutCoarseCell(uint8_t* slot, const CoarseCell& entry) {
    std::memset(slot, 0, NetMsgWorldSlice::SLOT_BYTES);
    PutNetInt16(slot, 0, entry.background);
    PutNetUint32(slot, 4, entry.lightColor);
    slot[8] = entry.open;
}

void NetGetCoarseCell(const uint8_t* slot, CoarseCell& entry) {
    entry.background = GetNetInt16(slot, 0);
    entry.lightColor = GetNetUint32(slot, 4);
    entry.open = slot[8];
}

void NetPutBox(uint8_t* record, const BBox& box) {
    std::memset(record, 0, NetMsgWorldRecords::RECORD_BYTES);
    // Stored from byte 4 in this order: centre at 4 and 8, size at 12 and 16, min at 20 and 24,
    // max at 28 and 32. The valid flag follows at 36.
    const float values[8] = {box.centre.x, box.centre.y, box.size.x, box.size.y,
                             box.min.x,    box.min.y,    box.max.x,  box.max.y};
    for (size_t i = 0; i < 8; ++i) PutNetFloat(record, 4 + i * 4, values[i]);
    record[36] = box.valid ? 1 : 0;
}

// Takes only the corners and the flag; the centre and size in bytes 4 to 19 are ignored. When it
// answers false, box is untouched and nothing has been logged, unlike the message readers.
bool NetGetBox(const uint8_t* record, BBox& box) {
    const vec2<float> min(GetNetFloat(record, 20), GetNetFloat(record, 24));
    const vec2<float> max(GetNetFloat(record, 28), GetNetFloat(record, 32));
    // The differences are tested as well, because two finite corners can still be too far apart:
    // from -3e38 to 3e38 is 6e38, which a float cannot hold and turns into infinity.
    if (!Finite({min.x, min.y, max.x, max.y, max.x - min.x, max.y - min.y})) return false;
    // Centre and size follow from the corners, so the two always agree.
    box.SetMinMax(min, max);
    // Set after SetMinMax, so the flag from the record has the last word.
    box.valid = record[36] != 0;
    return true;
}
