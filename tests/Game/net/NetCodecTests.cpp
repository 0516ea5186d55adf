// The wire's codec table on a small level: every kind at its size and one
// byte either side, the kinds that are ignored or dropped, the direction
// and sender drops, the bounds each reader checks, the host's relay order,
// the records as written byte by byte, and a few handlers wired to the
// World.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EnemyStub.h"
#include "WorldFixtures.h"
#include "creatures/BattleMessages.h"
#include "creatures/EnemyMessages.h"
#include "dwarves/WorkerMessages.h"
#include "framework/core/engLog.h"
#include "net/MatchStatistics.h"
#include "net/NetCodec.h"
#include "net/NetMessages.h"
#include "net/NetPositionSync.h"
#include "net/NetworkParamsManager.h"
#include "session/BAEContainer.h"
#include "ui/MiniMap.h"
#include "world/LevelPrism.h"
#include "world/nature/BlockMessages.h"
#include "world/nature/WeatherMessages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, as the wire does: 258 becomes 02 01 00 00. The offset is not checked,
// so the packet must already have four bytes from there on.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The float's bit pattern is copied, not converted, so NaN and infinity reach the reader exactly
// as given. 1.0f becomes 00 00 80 3f.
void PutF(Bytes& b, size_t at, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

// A packet of that kind that every reader takes on the fixture's level
// (10 x 6 cells): written by the records' own writers where they exist.
Bytes ValidPacket(int kind) {
    // An empty result means that there is no such packet, which holds for the unused kind 3 and
    // for 41 and 48, whose size varies. Loops over the whole range of kinds rely on this to skip
    // them.
    switch (kind) {
        case 2: {
            // Both values must be inside their bounds: the reader refuses players 0 and 4 and a
            // random value of 100.
            NetMsgServerHello m;
            m.playerIndex = 1;
            m.randomValue = 42;
            return m.Write();
        }
        case 4: {
            NetMsgLogText m;
            m.text = "hello";
            return m.Write();
        }
        case 5: return NetMsgDisconnect().Write();
        case 6: {
            NetMsgNetState m;
            m.state = 2;
            return m.Write();
        }
        case 7:
        case 8: {
            // Kinds 7 and 8 share one record and differ in the grid they fill. Width and height
            // must be those of the loaded level. Kind 7 counts its 60 cells and kind 8 the quarter
            // grid of 5 x 3 = 15 entries, so ten entries from 0 fit in both.
            NetMsgWorldSlice m;
            m.kind = static_cast<uint8_t>(kind);
            m.width = 10;
            m.height = 6;
            m.count = 10;
            return m.Write();
        }
        case 9: {
            NetMsgWorldRecords m;
            m.count = 1;
            return m.Write();
        }
        case 10: return NetMsgZombieSpawnPoint().Write();
        case 11: return NetMsgTriggerPoint().Write();
        case 12: return NetMsgWorldComplete().Write();
        case 13: return NetMsgWorldHeader().Write();
        case 14: return WriteWeatherEvent(WeatherFieldRecord());
        case 15: return WriteWeatherState(WeatherCellRecord());
        case 16: return NetMsgPing().Write();
        case 17: return NetMsgTimeSync().Write();
        case 18: {
            // Offset 4 holds a cell index, which must be below 60 on this level, and offset 8 a
            // value that has to fit in a byte.
            Bytes b(12, 0);
            b[0] = 18;
            Put32(b, 4, 3);
            Put32(b, 8, 5);
            return b;
        }
        case 19: {
            Bytes b(16, 0);
            b[0] = 19;
            return b;
        }
        case 20: return WriteWeatherRequest(vec2<int>(5, 5));
        case 21: {
            NetMsgDestroyBlock m;
            m.x = 2;
            m.y = 2;
            return m.Write();
        }
        case 22: {
            NetMsgSetBlock m;
            m.x = 2;
            m.y = 2;
            // The host takes a block for the sender's own player or for none, and Packet() sends
            // as player 1 unless told otherwise.
            m.player = 1;
            return m.Write();
        }
        case 23: return NetMsgEntityState().Write();
        case 24: {
            NetMsgEntityFull m;
            m.player = 1;
            return m.Write();
        }
        case 25: {
            NetMsgCellFlags m;
            m.x = 1;
            m.y = 1;
            return m.Write();
        }
        case 26: {
            NetMsgCreatureBatch m;
            m.count = 1;
            return m.Write();
        }
        case 27: {
            NetMsgCreaturePositions m;
            // Three positions go in the short form of 68 bytes, which has room for five; from six
            // on the record is written with 128 bytes.
            m.count = 3;
            return m.Write();
        }
        case 28: return NetMsgCreatureAnimation().Write();
        case 29: return NetMsgWorkerState().Write();
        case 30: {
            NetMsgCreateOrMarkEntity m;
            m.owner = 1;
            return m.Write();
        }
        case 31: return NetMsgBlockInstanceState().Write();
        case 32: {
            BlockShakeMessage m;
            m.cell = vec2<int>(3, 3);
            return m.Write();
        }
        case 33: {
            NetMsgEnemyBuilding m;
            // Mode 3 is already refused, so a change to this value has to stay below it.
            m.mode = 2;
            return m.Write();
        }
        case 34: {
            Bytes b(20, 0);
            b[0] = 34;
            return b;
        }
        case 35: return NetMsgCreatureAction().Write();
        case 36: return NetMsgEnemyAction().Write();
        case 37: return NetMsgPlaySound().Write();
        case 38: return NetMsgGameSpeed().Write();
        case 39: return NetMsgGameEvent().Write();
        case 40: return NetMsgEnemyDamage().Write();
        case 42: {
            NetMsgCreatureSpawn m;
            // The name field has 30 bytes and needs its terminating zero inside them, so a name
            // here can have 29 characters at most.
            std::strcpy(m.kindName, "goblin");
            m.create = 1;
            return m.Write();
        }
        case 43: return NetMsgViewRect().Write();
        case 44: return NetMsgPlayerColor().Write();
        case 45: {
            Bytes b(12, 0);
            b[0] = 45;
            return b;
        }
        case 46: return NetMsgServerLeaving().Write();
        case 47: return NetMsgWorldArea().Write();
        case 49: return NetMsgEnemyStateBlob().Write();
        case 50: {
            Bytes b(12, 0);
            b[0] = 50;
            return b;
        }
        case 51: {
            NetMsgCreatureOwner m;
            m.owner = 1;
            return m.Write();
        }
        case 52: return NetMsgOpponentDefeated().Write();
        case 53: return NetMsgIntPair().Write();
        case 54:
        case 55:
        case 59: {
            Bytes b(12, 0);
            // These three kinds have one layout, a column at offset 4 and a row at offset 8. The
            // cell (1, 1) is the one the receiver tests put their spawn and trigger points on.
            b[0] = static_cast<uint8_t>(kind);
            Put32(b, 4, 1);
            Put32(b, 8, 1);
            return b;
        }
        case 56: {
            // The remaining zeros read as index 0 with a total of 0, which is a valid report.
            Bytes b(8, 0);
            b[0] = 56;
            return b;
        }
        case 57: return NetMsgParam().Write();
        case 58: {
            NetMsgLevelValues m;
            m.values = {1, 2, 3};
            return m.Write();
        }
        case 60: return NetMsgLatency().Write();
        default: return {};
    }
}

// Kinds only the server sends and kinds only clients send.
const int kServerKinds[] = {2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 44, 46, 58};
// These two are refused by a client in the same way as the host refuses the server's kinds. All
// kinds in neither list travel both ways.
const int kClientKinds[] = {20, 60};

// The parameter is an array of exactly 15, so a kind added to the server's list needs the new
// length here or the call no longer compiles. For the same reason the two-entry client list cannot
// be passed in.
bool Contains(const int (&list)[15], int kind) {
    for (int k : list)
        if (k == kind) return true;
    return false;
}

// The side that takes the kind: clients take the server's kinds, the host
// all others.
NetSide TakerOf(int kind) { return Contains(kServerKinds, kind) ? NetSide::Client : NetSide::Host; }

// Tests use one of two routes over the same small level. A dispatcher from Counting() shows
// whether a packet gets past the checks without touching the World, while DispatchNetPacket runs
// the real handlers and their effects can be read from the World, the log and the sent messages.
class NetCodecTest : public worldtest::WorldTest {
protected:
    NetCodecTest() {
        LoadFixtureBlocks();
        // Ten columns by six rows give cell indexes 0 to 59, and the bounds in the tests are
        // worked out from that. The stone at columns 2 and 3 gives (2, 2) a block to destroy,
        // while (1, 1) and (6, 1) are empty.
        Map({"..........",
             "..........",
             "..##......",
             "..##......",
             "##########",
             "##########"});
    }

    // The packet points into the caller's bytes and copies nothing, so they must live until the
    // dispatch returns. A temporary made inside the call expression lasts long enough. The default
    // sender is player 1 with the id 701, marked as coming from the bound peer.
    NetPacket Packet(const Bytes& bytes, int32_t player = 1) const {
        NetPacket p;
        p.data = bytes.data();
        p.size = bytes.size();
        p.sender = 700 + player;
        p.senderPlayer = player;
        p.fromPeer = true;
        return p;
    }

    // A dispatcher whose every handler counts its calls.
    NetDispatcher Counting() {
        // Handlers are set for both sides, even for kinds that travel one way. A packet that is
        // dropped was therefore stopped by the dispatcher's checks and not by a missing handler.
        // The handlers hold this fixture's pointer, so the dispatcher must not outlive the test.
        NetDispatcher d;
        for (int kind = NET_FIRST_KIND; kind <= NET_LAST_KIND; ++kind)
            for (NetSide side : {NetSide::Host, NetSide::Client})
                d.SetHandler(static_cast<NetMessageKind>(kind), side, [this](const NetPacket&) {
                    ++calls;
                    return true;
                });
        return d;
    }

    // The text is widened byte by byte, which is right for plain ASCII and would garble anything
    // else.
    size_t LinesContaining(const std::string& part) const {
        return log->CountContaining(std::wstring(part.begin(), part.end()));
    }

    // Shared by all dispatchers of a test and never reset by them, so a test sets it to 0 before
    // the dispatch it wants to count.
    int calls = 0;
};

// The table lists the kinds of fixed size, and kind 27 with both of its sizes. Kinds 4, 41 and 48
// have a range of lengths and are tested on their own.
TEST_F(NetCodecTest, EveryKindIsTakenAtItsSizeAndRefusedOneByteEitherSide) {
    const struct {
        int kind;
        std::vector<size_t> sizes;
    } table[] = {
        {2, {24}},   {5, {1}},    {6, {8}},    {7, {1220}}, {8, {1220}},     {9, {4412}}, {10, {24}}, {11, {16}},
        {12, {1}},   {13, {52}},  {14, {24}},  {15, {16}},  {16, {1}},       {17, {16}},  {18, {12}}, {19, {16}},
        {20, {12}},  {21, {28}},  {22, {24}},  {23, {28}},  {24, {100}},     {25, {16}},  {26, {148}}, {27, {68, 128}},
        {28, {20}},  {29, {12}},  {30, {80}},  {31, {32}},  {32, {16}},      {33, {80}},  {34, {20}}, {35, {12}},
        {36, {20}},  {37, {16}},  {38, {8}},   {39, {16}},  {40, {28}},      {42, {52}},  {43, {20}}, {44, {20}},
        {45, {12}},  {46, {8}},   {47, {28}},  {49, {60}},  {50, {12}},      {51, {12}},  {52, {2}},  {53, {16}},
        {54, {12}},  {55, {12}},  {56, {8}},   {57, {64}},  {58, {208}},     {59, {12}},  {60, {8}},
    };
    NetDispatcher dispatcher = Counting();
    for (const auto& row : table) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        for (size_t size : row.sizes) {
            Bytes valid = ValidPacket(row.kind);
            // ValidPacket gives the short form of this kind; seven positions are needed to get the
            // 128-byte one.
            if (row.kind == 27 && size == 128) {
                NetMsgCreaturePositions m;
                m.count = 7;
                valid = m.Write();
            }
            // Ties the builder to the table. If the two disagreed, the sizes one byte off would be
            // measured from the wrong length.
            ASSERT_EQ(valid.size(), size);
            calls = 0;
            EXPECT_EQ(dispatcher.Dispatch(Packet(valid), TakerOf(row.kind)), NetDispatchResult::Handled);
            EXPECT_EQ(calls, 1);
            for (size_t wrong : {size - 1, size + 1}) {
                // Kinds of one byte, such as 5, 12 and 16, would become an empty packet here. That
                // has no kind at all and is ignored, not refused.
                if (wrong == 0) continue;
                Bytes bytes = valid;
                // Only the length changes: a byte is cut off or a zero added. The fields in front
                // stay valid, so the size is the sole ground for refusing.
                bytes.resize(wrong, 0);
                log->lines.clear();
                calls = 0;
                EXPECT_EQ(dispatcher.Dispatch(Packet(bytes), TakerOf(row.kind)), NetDispatchResult::Refused)
                    << wrong << " bytes";
                EXPECT_EQ(calls, 0);
                // One bad packet may write one line and no more, and that line has to name the
                // size that arrived.
                ASSERT_EQ(log->lines.size(), 1u);
                EXPECT_EQ(LinesContaining("size " + std::to_string(wrong)), 1u);
            }
        }
    }
}

TEST_F(NetCodecTest, TheLogTextTakesAnyLengthUpToItsLimitWithItsEndInside) {
    NetDispatcher dispatcher = Counting();
    // A text needs its kind byte, up to 1,000 characters and a zero at the end. Two bytes are thus
    // the least that can be taken, and 1,002 carry the longest text.
    const struct {
        Bytes bytes;
        NetDispatchResult result;
    } cases[] = {
        {Bytes{4}, NetDispatchResult::Refused},                       // no room for the end
        {Bytes{4, 0}, NetDispatchResult::Handled},                    // an empty text
        {Bytes{4, 'a', 'b'}, NetDispatchResult::Refused},             // no end
        {NetMsgLogText{std::string(1000, 'x')}.Write(), NetDispatchResult::Handled},
        {[] {
             // The writer cuts long texts itself, so a packet with 1,001 characters has to be made
             // by slipping one more in after the kind byte.
             Bytes b = NetMsgLogText{std::string(1000, 'x')}.Write();
             b.insert(b.begin() + 1, 'x');
             return b;
         }(),
         NetDispatchResult::Refused},                                 // 1,001 characters
    };
    for (const auto& c : cases) {
        calls = 0;
        EXPECT_EQ(dispatcher.Dispatch(Packet(c.bytes), NetSide::Host), c.result) << c.bytes.size() << " bytes";
        EXPECT_EQ(calls, c.result == NetDispatchResult::Handled ? 1 : 0);
    }
    // The writer keeps to the limit its reader enforces: a text of 1,200 characters is cut and
    // does not produce a packet the other side would refuse.
    EXPECT_EQ(NetMsgLogText{std::string(1200, 'y')}.Write().size(), NetMsgLogText::MAX_SIZE);
}

// The newline, the tab and the escape character each turn into a question mark, while the
// printable "[2J" after the escape stays. A peer's text can therefore neither start a log line of
// its own nor steer a terminal that shows the log.
TEST_F(NetCodecTest, ALogTextIsWrittenToTheLogWithControlCharactersReplaced) {
    const Bytes bytes = NetMsgLogText{"line\none\ttwo\x1b[2J"}.Write();
    EXPECT_EQ(DispatchNetPacket(Packet(bytes), NetSide::Client), NetDispatchResult::Handled);
    EXPECT_TRUE(log->Has(L"line?one?two?[2J", engLog::LEVEL_PLAIN));
}

TEST_F(NetCodecTest, UnusedKindsAreIgnoredSilently) {
    NetDispatcher dispatcher = Counting();
    // Zero and one lie below the kinds in use, 3 is a gap between them, and 61, 62 and 255 lie
    // above. The 24 bytes leave plenty of room, so it is the kind and not the length that decides.
    for (int kind : {0, 1, 3, 61, 62, 255}) {
        Bytes bytes(24, 0);
        bytes[0] = static_cast<uint8_t>(kind);
        for (NetSide side : {NetSide::Host, NetSide::Client})
            EXPECT_EQ(dispatcher.Dispatch(Packet(bytes), side), NetDispatchResult::Ignored) << kind;
    }
    // A packet without data has no kind byte to look at, and the dispatcher must notice that
    // before it reads one.
    EXPECT_EQ(dispatcher.Dispatch(NetPacket{}, NetSide::Host), NetDispatchResult::Ignored);
    EXPECT_TRUE(log->lines.empty());
    EXPECT_EQ(calls, 0);
    // Kind 53 has a size but no receiver on either side.
    for (NetSide side : {NetSide::Host, NetSide::Client})
        EXPECT_EQ(DispatchNetPacket(Packet(ValidPacket(53)), side), NetDispatchResult::Ignored);
}

// A creature that keeps the kinds of the messages it is handed.
class HandedCreature : public IdentifiedEnemyStub {
public:
    // The identifier base is a virtual one, so C++ has the most derived class construct it and
    // skips the stub's own initialiser for it. Leaving it out here would not pass the identifier
    // on.
    explicit HandedCreature(uint32_t identifier) : BaseIdentifierItem(identifier), IdentifiedEnemyStub(identifier) {}
    void OnMessage(int kind, const NetMessage* message) override {
        // The message belongs to the caller and may be gone after this call, so its size is copied
        // and the pointer is not kept. A null message is recorded with size 0.
        handed.push_back({kind, message ? message->size : 0});
        // Sending should be switched off while a peer's message is applied, or the change would go
        // straight back to the peer. The state of the switch is noted at the moment of the call,
        // as it is restored afterwards.
        quiet.push_back(!NetSendEnabled);
    }
    // Runs parallel to the list below, with one entry in each per message.
    std::vector<std::pair<int, size_t>> handed;
    std::vector<bool> quiet;
};

TEST_F(NetCodecTest, KindsFortyOneAndFortyEightOfAnySizeFromTheIdentifierOnGoToTheirCreature) {
    // The packets name their creature by its identifier, 77 at offset 4. The reference keeps it
    // alive through both kinds.
    Ref<HandedCreature> creature(new HandedCreature(77));
    for (int kind : {41, 48}) {
        SCOPED_TRACE(kind);
        creature->handed.clear();
        // The sizes sit on both sides of each limit. The identifier fills offsets 4 to 7, so 8
        // bytes are the least and 7 cut it short; 148 is the most.
        for (size_t size : {size_t(7), size_t(8), size_t(60), size_t(148), size_t(149)}) {
            Bytes bytes(size, 0);
            bytes[0] = static_cast<uint8_t>(kind);
            if (size >= 8) Put32(bytes, 4, 77);
            const bool fits = size >= 8 && size <= 148;
            for (NetSide side : {NetSide::Host, NetSide::Client})
                EXPECT_EQ(DispatchNetPacket(Packet(bytes, side == NetSide::Host ? 1 : 0), side),
                          fits ? NetDispatchResult::Handled : NetDispatchResult::Refused)
                    << size << " bytes";
        }
        // Three of the five sizes fit and each is sent to both sides, which makes six entries in
        // the order of the loops.
        const std::vector<std::pair<int, size_t>> expected{{kind, 8}, {kind, 8}, {kind, 60}, {kind, 60},
                                                           {kind, 148}, {kind, 148}};
        EXPECT_EQ(creature->handed, expected);
        EXPECT_EQ(creature->quiet, std::vector<bool>(creature->handed.size(), true)) << "applied without an echo";
        creature->quiet.clear();
        // A creature this side does not know: nothing is handed on.
        Bytes stranger(12, 0);
        stranger[0] = static_cast<uint8_t>(kind);
        // No creature has the identifier 78. The packet passes the size check and is turned away
        // by its handler, so the result is Rejected and not Refused.
        Put32(stranger, 4, 78);
        EXPECT_EQ(DispatchNetPacket(Packet(stranger), NetSide::Host), NetDispatchResult::Rejected);
    }
}

TEST_F(NetCodecTest, KindsOfTheOtherDirectionAndPacketsOfStrangersAreDropped) {
    NetDispatcher dispatcher = Counting();
    for (int kind : kServerKinds) {
        log->lines.clear();
        // These packets are valid in every field, so the direction is the one thing wrong with
        // them. Each must also leave its single line in the log.
        EXPECT_EQ(dispatcher.Dispatch(Packet(ValidPacket(kind)), NetSide::Host), NetDispatchResult::Dropped) << kind;
        EXPECT_EQ(log->lines.size(), 1u);
    }
    for (int kind : kClientKinds) {
        log->lines.clear();
        EXPECT_EQ(dispatcher.Dispatch(Packet(ValidPacket(kind)), NetSide::Client), NetDispatchResult::Dropped) << kind;
        EXPECT_EQ(log->lines.size(), 1u);
    }
    EXPECT_EQ(calls, 0);
    // Every other kind goes both ways, but only from the bound peer.
    for (int kind = NET_FIRST_KIND; kind <= NET_LAST_KIND; ++kind) {
        const Bytes bytes = ValidPacket(kind);
        // Kinds without a ready packet are passed over here; dispatching nothing would be ignored
        // and tell nothing about the sender check.
        if (bytes.empty()) continue;
        NetPacket stranger = Packet(bytes);
        // Sent to the side that normally takes the kind, so the missing bond with the peer is the
        // one reason left to drop it.
        stranger.fromPeer = false;
        EXPECT_EQ(dispatcher.Dispatch(stranger, TakerOf(kind)), NetDispatchResult::Dropped) << kind;
        // One-way kinds end here, having been tried from the wrong side above. The rest must also
        // be taken by a client. The two client kinds are written out because Contains() takes only
        // the longer list.
        if (Contains(kServerKinds, kind) || kind == 20 || kind == 60) continue;
        EXPECT_EQ(dispatcher.Dispatch(Packet(bytes), NetSide::Client), NetDispatchResult::Handled) << kind;
    }
}

TEST_F(NetCodecTest, TheReadersRefuseWhatLiesOutsideItsBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Row 2 of this prism begins at column 3, so the cell (2, 2) is inside the grid and yet
    // outside the playable area. The object is not deleted here; the loop below clears the
    // instance after each row.
    auto prism = [] {
        LevelPrism* p = new LevelPrism();
        p->firstColumn = {0, 0, 3, 0, 0, 0};
        p->lastColumn = {9, 9, 9, 9, 9, 9};
    };
    // Each row spoils one thing about a valid packet, either its bytes through change or the
    // world's state through setup. Slices show the sums: 51 + 10 = 61 goes past 60 cells, and 6 +
    // 10 = 16 past 15 quarter entries. The first index 0x7fffffff would overflow if the count were
    // simply added to it in 32 bits.
    const struct {
        const char* what;
        int kind;
        std::function<void(Bytes&)> change;
        std::function<void()> setup;
        NetSide side;
    } cases[] = {
        {"hello to player 0", 2, [](Bytes& b) { Put32(b, 16, 0); }, nullptr, NetSide::Client},
        {"hello to player 4", 2, [](Bytes& b) { Put32(b, 16, 4); }, nullptr, NetSide::Client},
        {"random value 100", 2, [](Bytes& b) { Put32(b, 20, 100); }, nullptr, NetSide::Client},
        {"state 5", 6, [](Bytes& b) { Put32(b, 4, 5); }, nullptr, NetSide::Host},
        {"width 0", 7, [](Bytes& b) { Put32(b, 4, 0); }, nullptr, NetSide::Client},
        {"width 1001", 7, [](Bytes& b) { Put32(b, 4, 1001); }, nullptr, NetSide::Client},
        {"height 1001", 7, [](Bytes& b) { Put32(b, 8, 1001); }, nullptr, NetSide::Client},
        {"count 0", 7, [](Bytes& b) { Put32(b, 1216, 0); }, nullptr, NetSide::Client},
        {"count 101", 7, [](Bytes& b) { Put32(b, 1216, 101); }, nullptr, NetSide::Client},
        {"first negative", 7, [](Bytes& b) { Put32(b, 1212, static_cast<uint32_t>(-1)); }, nullptr, NetSide::Client},
        {"past the last cell", 7, [](Bytes& b) { Put32(b, 1212, 51); }, nullptr, NetSide::Client},
        {"a huge first index", 7, [](Bytes& b) { Put32(b, 1212, 0x7fffffff); }, nullptr, NetSide::Client},
        {"another grid's width", 7, [](Bytes& b) { Put32(b, 4, 12); }, nullptr, NetSide::Client},
        {"another grid's height", 8, [](Bytes& b) { Put32(b, 8, 5); }, nullptr, NetSide::Client},
        {"past the quarter grid", 8, [](Bytes& b) { Put32(b, 1212, 6), Put32(b, 1216, 10); }, nullptr, NetSide::Client},
        {"no records", 9, [](Bytes& b) { Put32(b, 4408, 0); }, nullptr, NetSide::Client},
        {"101 records", 9, [](Bytes& b) { Put32(b, 4408, 101); }, nullptr, NetSide::Client},
        {"records past the cap", 9, [](Bytes& b) { Put32(b, 4404, NET_MAX_WORLD_RECORDS); }, nullptr, NetSide::Client},
        {"a full spawn list", 10, nullptr, [this] { world->zombieSpawnPoints.resize(NET_MAX_SPAWN_POINTS); },
         NetSide::Client},
        {"a full trigger list", 11, nullptr, [this] { world->areaPoints.resize(NET_MAX_TRIGGER_POINTS); },
         NetSide::Client},
        {"a home outside", 13, [](Bytes& b) { Put32(b, 28, 10), Put32(b, 32, 0); }, nullptr, NetSide::Client},
        {"day phase 6", 13, [](Bytes& b) { b[1] = 6; }, nullptr, NetSide::Client},
        {"synced day phase 6", 17, [](Bytes& b) { Put32(b, 12, 6); }, nullptr, NetSide::Client},
        {"phase time NaN", 13, [=](Bytes& b) { PutF(b, 4, nan); }, nullptr, NetSide::Client},
        {"clock infinite", 17, [=](Bytes& b) { PutF(b, 4, inf); }, nullptr, NetSide::Host},
        {"water cell outside", 18, [](Bytes& b) { Put32(b, 4, 60); }, nullptr, NetSide::Client},
        {"water byte 256", 18, [](Bytes& b) { Put32(b, 8, 256); }, nullptr, NetSide::Client},
        {"destroy outside", 21, [](Bytes& b) { Put32(b, 4, 10); }, nullptr, NetSide::Host},
        {"destroy outside the prism", 21, nullptr, prism, NetSide::Host},
        {"destroy type 99", 21, [](Bytes& b) { Put32(b, 12, 99); }, nullptr, NetSide::Host},
        {"set outside", 22, [](Bytes& b) { Put32(b, 8, -1); }, nullptr, NetSide::Host},
        {"set outside the prism", 22, nullptr, prism, NetSide::Host},
        {"set type 99", 22, [](Bytes& b) { Put32(b, 12, 99); }, nullptr, NetSide::Host},
        {"set type -2", 22, [](Bytes& b) { Put32(b, 12, static_cast<uint32_t>(-2)); }, nullptr, NetSide::Host},
        {"another player's cell", 22, [](Bytes& b) { Put32(b, 20, 0); }, nullptr, NetSide::Host},
        {"player 4 at a client", 22, [](Bytes& b) { Put32(b, 20, 4); }, nullptr, NetSide::Client},
        {"flags outside", 25, [](Bytes& b) { Put32(b, 4, 10); }, nullptr, NetSide::Host},
        {"flags outside the prism", 25, [](Bytes& b) { Put32(b, 4, 2), Put32(b, 8, 2); }, prism, NetSide::Host},
        {"motion NaN", 23, [=](Bytes& b) { PutF(b, 8, nan); }, nullptr, NetSide::Host},
        {"full state infinite", 24, [=](Bytes& b) { PutF(b, 8, inf); }, nullptr, NetSide::Host},
        {"no creature states", 26, [](Bytes& b) { b[144] = 0; }, nullptr, NetSide::Host},
        {"six creature states", 26, [](Bytes& b) { b[144] = 6; }, nullptr, NetSide::Host},
        {"six positions in 68 bytes", 27, [](Bytes& b) { b[1] = 6; }, nullptr, NetSide::Host},
        {"no positions", 27, [](Bytes& b) { b[1] = 0; }, nullptr, NetSide::Host},
        {"a position NaN", 27, [=](Bytes& b) { PutF(b, 8 + 12 * 2 + 4, nan); }, nullptr, NetSide::Host},
        {"a clock NaN", 27, [=](Bytes& b) { PutF(b, 4, nan); }, nullptr, NetSide::Host},
        {"quake outside", 32, [](Bytes& b) { Put32(b, 8, 6); }, nullptr, NetSide::Host},
        {"building mode 3", 33, [](Bytes& b) { Put32(b, 24, 3); }, nullptr, NetSide::Host},
        {"building at NaN", 33, [=](Bytes& b) { PutF(b, 12, nan); }, nullptr, NetSide::Host},
        {"platform at NaN", 34, [=](Bytes& b) { PutF(b, 12, nan); }, nullptr, NetSide::Host},
        {"sound at infinity", 37, [=](Bytes& b) { PutF(b, 8, inf); }, nullptr, NetSide::Host},
        {"speed NaN", 38, [=](Bytes& b) { PutF(b, 4, nan); }, nullptr, NetSide::Host},
        {"speed below 0", 38, [](Bytes& b) { PutF(b, 4, -1.0f); }, nullptr, NetSide::Host},
        {"event at NaN", 39, [=](Bytes& b) { PutF(b, 12, nan); }, nullptr, NetSide::Host},
        {"damage NaN", 40, [=](Bytes& b) { PutF(b, 16, nan); }, nullptr, NetSide::Host},
        {"a name without its end", 42, [](Bytes& b) { std::memset(&b[8], 'a', 30); }, nullptr, NetSide::Host},
        {"a spawn at NaN", 42, [=](Bytes& b) { PutF(b, 48, nan); }, nullptr, NetSide::Host},
        {"a view of NaN", 43, [=](Bytes& b) { PutF(b, 4, nan); }, nullptr, NetSide::Host},
        {"a view of negative size", 43, [](Bytes& b) { PutF(b, 16, -1.0f); }, nullptr, NetSide::Host},
        {"colour 256", 44, [](Bytes& b) { Put32(b, 12, 256); }, nullptr, NetSide::Client},
        {"colour -1", 44, [](Bytes& b) { Put32(b, 16, static_cast<uint32_t>(-1)); }, nullptr, NetSide::Client},
        {"player 4 leaving", 46, [](Bytes& b) { Put32(b, 4, 4); }, nullptr, NetSide::Client},
        {"fall timer NaN", 47, [=](Bytes& b) { PutF(b, 20, nan); }, nullptr, NetSide::Host},
        {"spawn point outside", 54, [](Bytes& b) { Put32(b, 4, 10); }, nullptr, NetSide::Host},
        {"trigger point outside", 55, [](Bytes& b) { Put32(b, 8, 6); }, nullptr, NetSide::Host},
        {"a total NaN", 56, [=](Bytes& b) { PutF(b, 4, nan); }, nullptr, NetSide::Host},
        {"a parameter text of 16", 57, [](Bytes& b) { Put32(b, 48, 16); }, nullptr, NetSide::Host},
        {"a parameter text of -1", 57, [](Bytes& b) { Put32(b, 48, static_cast<uint32_t>(-1)); }, nullptr,
         NetSide::Host},
        {"parameter target 2", 57, [](Bytes& b) { Put32(b, 60, 2); }, nullptr, NetSide::Host},
        {"51 level values", 58, [](Bytes& b) { Put32(b, 4, 51); }, nullptr, NetSide::Client},
        {"-1 level values", 58, [](Bytes& b) { Put32(b, 4, static_cast<uint32_t>(-1)); }, nullptr, NetSide::Client},
        {"a marked cell outside", 59, [](Bytes& b) { Put32(b, 4, -1); }, nullptr, NetSide::Host},
        {"latency NaN", 60, [=](Bytes& b) { PutF(b, 4, nan); }, nullptr, NetSide::Host},
        {"latency below 0", 60, [](Bytes& b) { PutF(b, 4, -0.5f); }, nullptr, NetSide::Host},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = ValidPacket(c.kind);
        // Fixes the cell before the row's change is made, so that a change to one coordinate or to
        // the type leaves the rest at (2, 2). The prism rows change nothing and depend on exactly
        // this cell.
        if (c.kind == 21 || c.kind == 22) Put32(bytes, 4, 2), Put32(bytes, 8, 2);
        if (c.change) c.change(bytes);
        if (c.setup) c.setup();
        NetDispatcher dispatcher = Counting();
        log->lines.clear();
        calls = 0;
        // Refused together with no call means that the reader stopped the packet before a handler
        // could act on it.
        EXPECT_EQ(dispatcher.Dispatch(Packet(bytes), c.side), NetDispatchResult::Refused);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(log->lines.empty());
        // Undoes whatever setup did. If the prism stayed, the row with block type 99 right after
        // it would be refused for its cell, and the type check would go untested.
        LevelPrism::ClearInstance();
        // The full lists are emptied for the same reason: they belong to the world, which all rows
        // share.
        world->zombieSpawnPoints.clear();
        world->areaPoints.clear();
    }
}

TEST_F(NetCodecTest, TheEdgesOfTheBoundsAreTaken) {
    // The counterpart of the refusals above, one step inside each limit: 50 + 10 = 60 cells, 5 +
    // 10 = 15 quarter entries, a name of 29 characters with its zero. Here change is called
    // unconditionally, so a new row must supply one.
    const struct {
        const char* what;
        int kind;
        std::function<void(Bytes&)> change;
        NetSide side;
    } cases[] = {
        {"the last cell", 7, [](Bytes& b) { Put32(b, 1212, 50); }, NetSide::Client},
        {"the last quarter entries", 8, [](Bytes& b) { Put32(b, 1212, 5), Put32(b, 1216, 10); }, NetSide::Client},
        {"100 records", 9, [](Bytes& b) { Put32(b, 4408, 100); }, NetSide::Client},
        {"a home inside", 13, [](Bytes& b) { Put32(b, 20, 9), Put32(b, 24, 5); }, NetSide::Client},
        // A new map begins in the cycle's last phase.
        {"day phase 5", 13, [](Bytes& b) { b[1] = 5; }, NetSide::Client},
        {"synced day phase 5", 17, [](Bytes& b) { Put32(b, 12, 5); }, NetSide::Client},
        {"five creature states", 26, [](Bytes& b) { b[144] = 5; }, NetSide::Host},
        {"five positions in 68 bytes", 27, [](Bytes& b) { b[1] = 5; }, NetSide::Host},
        {"no player for the cell", 22, [](Bytes& b) { Put32(b, 20, static_cast<uint32_t>(-1)); }, NetSide::Host},
        {"the host's word on any player", 22, [](Bytes& b) { Put32(b, 20, 3); }, NetSide::Client},
        {"no block type", 22, [](Bytes& b) { Put32(b, 12, static_cast<uint32_t>(-1)); }, NetSide::Host},
        {"50 level values", 58, [](Bytes& b) { Put32(b, 4, 50); }, NetSide::Client},
        {"a text of 15", 57, [](Bytes& b) { Put32(b, 48, 15); }, NetSide::Host},
        {"a name of 29", 42, [](Bytes& b) { std::memset(&b[8], 'a', 29); }, NetSide::Host},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = ValidPacket(c.kind);
        c.change(bytes);
        NetDispatcher dispatcher = Counting();
        calls = 0;
        EXPECT_EQ(dispatcher.Dispatch(Packet(bytes), c.side), NetDispatchResult::Handled);
        EXPECT_EQ(calls, 1);
    }
    // Ten is the most the long form holds: 8 bytes in front and ten records of 12 bytes make 128.
    NetMsgCreaturePositions ten;
    ten.count = 10;
    NetDispatcher dispatcher = Counting();
    EXPECT_EQ(dispatcher.Dispatch(Packet(ten.Write()), NetSide::Host), NetDispatchResult::Handled);
    // The count byte is changed after writing, so the packet keeps its 128 bytes and claims one
    // record more than they hold.
    Bytes eleven = ten.Write();
    eleven[1] = 11;
    // Five records would fit in 128 bytes, but five or fewer belong in the short form. Each count
    // has exactly one size, and the reader holds the sender to it.
    Bytes fiveLong = ten.Write();
    fiveLong[1] = 5;
    EXPECT_EQ(dispatcher.Dispatch(Packet(eleven), NetSide::Host), NetDispatchResult::Refused);
    EXPECT_EQ(dispatcher.Dispatch(Packet(fiveLong), NetSide::Host), NetDispatchResult::Refused);
}

TEST_F(NetCodecTest, TheFirstSliceOfATransferMayNameAnySizeUpTo1000) {
    // A new world has no grid to compare with, so the sizes a slice names are limited by the
    // general bound of 1000 alone. The reference must stay alive as long as CurrentWorld points to
    // the object.
    Ref<World> empty(new World());
    CurrentWorld = empty.Get();
    NetDispatcher dispatcher = Counting();
    for (int side : {1, 1000}) {
        NetMsgWorldSlice m;
        m.width = side;
        m.height = 1000;
        // Places the hundred cells at the very end of the grid: from 900 of 1,000 with a width of
        // 1, and from 999,900 of 1,000,000 with a width of 1000.
        m.first = side * 1000 - 100;
        m.count = 100;
        EXPECT_EQ(dispatcher.Dispatch(Packet(m.Write()), NetSide::Client), NetDispatchResult::Handled) << side;
    }
    EXPECT_EQ(calls, 2);
}

TEST_F(NetCodecTest, TheHostRelaysBeforeOrAfterApplyingAsTheKindSaysAndNothingItRefuses) {
    // Handlers and relay write to this one list, so their order within a packet can be read from
    // it.
    std::vector<std::string> order;
    NetDispatcher dispatcher;
    for (NetMessageKind kind : {NetMessageKind::SetBlock, NetMessageKind::CellFlags, NetMessageKind::Ping})
        dispatcher.SetHandler(kind, NetSide::Host, [&](const NetPacket& p) {
            order.push_back("apply " + std::to_string(p.data[0]));
            // The ping's handler reports failure. That stands for a packet which passes the reader
            // and is then turned down by the game.
            return p.data[0] != 16;
        });
    dispatcher.SetRelay([&](const NetPacket& p) { order.push_back("relay " + std::to_string(p.data[0])); });
    dispatcher.Dispatch(Packet(ValidPacket(22)), NetSide::Host);
    dispatcher.Dispatch(Packet(ValidPacket(25)), NetSide::Host);
    dispatcher.Dispatch(Packet(ValidPacket(16)), NetSide::Host);
    // Column 99 is off the grid, so the reader refuses it and neither the handler nor the relay
    // may leave an entry.
    Bytes outside = ValidPacket(25);
    Put32(outside, 4, 99);
    dispatcher.Dispatch(Packet(outside), NetSide::Host);
    // A client never relays.
    dispatcher.Dispatch(Packet(ValidPacket(25)), NetSide::Client);
    // Kind 22 is passed on before it is applied and kind 25 afterwards. The ping was applied
    // without success and was not passed on, and the last two packets left nothing.
    EXPECT_EQ(order, (std::vector<std::string>{"relay 22", "apply 22", "apply 25", "relay 25", "apply 16"}));
}

TEST_F(NetCodecTest, TheSessionsKindsGoToAForwardReceiverThatLogsAndDrops) {
    // These packets are well formed and pass the reader, so the result is Rejected: a handler is
    // registered, but it logs the packet and declines it.
    for (int kind : {5, 6, 16, 17, 38, 43, 52}) {
        log->lines.clear();
        EXPECT_EQ(DispatchNetPacket(Packet(ValidPacket(kind)), NetSide::Host), NetDispatchResult::Rejected) << kind;
        EXPECT_EQ(LinesContaining("has no receiver yet; dropped"), 1u) << kind;
    }
    // The same for the kinds that only a client may receive; at the host they would be dropped for
    // their direction before a handler saw them.
    for (int kind : {2, 7, 8, 9, 10, 11, 12, 13, 44, 46, 58}) {
        log->lines.clear();
        EXPECT_EQ(DispatchNetPacket(Packet(ValidPacket(kind)), NetSide::Client), NetDispatchResult::Rejected) << kind;
        EXPECT_EQ(LinesContaining("has no receiver yet; dropped"), 1u) << kind;
    }
}

// The peer's new match total reaches its opponent total on either side; a
// total out of range changes nothing.
TEST_F(NetCodecTest, APeersMatchTotalBecomesItsOpponentTotal) {
    for (NetSide side : {NetSide::Host, NetSide::Client}) {
        ResetMatchStats();
        Bytes b = MatchStatBytes(3, 42.0f);
        EXPECT_EQ(DispatchNetPacket(Packet(b), side), NetDispatchResult::Handled);
        EXPECT_FLOAT_EQ(MatchTotals.opponent[3], 42.0f);
        // A negative total is a proper float and gets past the reader, which stops NaN. It is the
        // handler that turns it down, hence Rejected, and the 42 from before must survive.
        b = MatchStatBytes(3, -1.0f);
        EXPECT_EQ(DispatchNetPacket(Packet(b), side), NetDispatchResult::Rejected);
        EXPECT_FLOAT_EQ(MatchTotals.opponent[3], 42.0f);
    }
    // The totals are global and not part of the fixture, so the 42 would be carried into later
    // tests.
    ResetMatchStats();
}

TEST_F(NetCodecTest, APeersDestroyedBlockGoesWithoutAnEcho) {
    // An echo can only show up when there is a session to send through. Without one, the empty
    // list of sent messages below would prove nothing.
    StartNetworkGame(true);
    NetMsgDestroyBlock m;
    m.x = 2;
    m.y = 2;
    m.typeIndex = TypeIndex("stone");
    // Makes sure that there is a block to destroy; on an empty cell the check after the dispatch
    // would hold without any work done.
    ASSERT_NE(world->CellAt(2, 2)->fg, -1);
    EXPECT_EQ(DispatchNetPacket(Packet(m.Write()), NetSide::Host), NetDispatchResult::Handled);
    EXPECT_EQ(world->CellAt(2, 2)->fg, -1);
    EXPECT_TRUE(Sent().empty());
    // Sending is switched off while the peer's change is applied and has to be on again
    // afterwards, or this side's own changes would stop going out.
    EXPECT_TRUE(NetSendEnabled);
}

TEST_F(NetCodecTest, APeerBreaksAnObjectOnlyWhereItStands) {
    // The message names both a cell and an object. The object stands at (7, 3) while the first
    // message claims (2, 2), and that mismatch alone must get it refused.
    Ref<ItemEntity> object(new ItemEntity(nullptr));
    object->id = 55;
    object->SetCell(7, 3);
    world->objects.push_back(object);
    NetMsgDestroyBlock far;
    far.x = 2;
    far.y = 2;
    far.objectId = 55;
    NetDispatcher dispatcher = Counting();
    EXPECT_EQ(dispatcher.Dispatch(Packet(far.Write()), NetSide::Host), NetDispatchResult::Refused);
    NetMsgDestroyBlock there = far;
    there.x = 7;
    there.y = 3;
    EXPECT_EQ(dispatcher.Dispatch(Packet(there.Write()), NetSide::Host), NetDispatchResult::Handled);
    // An identifier no object holds breaks only the block.
    far.objectId = 56;
    // With no object to compare against, the cell by itself decides, and (2, 2) is a valid one.
    EXPECT_EQ(dispatcher.Dispatch(Packet(far.Write()), NetSide::Host), NetDispatchResult::Handled);
    EXPECT_EQ(calls, 2);
}

TEST_F(NetCodecTest, APeersBlockIsSetAsItsOwnCellWithoutAnEcho) {
    StartNetworkGame(true);
    NetMsgSetBlock m;
    m.x = 6;
    m.y = 1;
    m.typeIndex = TypeIndex("stone");
    m.foreground = 1;
    m.player = 1;
    EXPECT_EQ(DispatchNetPacket(Packet(m.Write()), NetSide::Host), NetDispatchResult::Handled);
    EXPECT_EQ(world->CellAt(6, 1)->fg, TypeIndex("stone"));
    // The player is kept in the low three bits of the owner value, so the mask leaves out whatever
    // the upper bits hold.
    EXPECT_EQ(world->CellAt(6, 1)->owner & 7, 1);
    // The message is used again for the other layer. Column 7 keeps it clear of the first block,
    // and player -1 stands for a cell that belongs to no one, which the host also takes.
    m.x = 7;
    m.foreground = 0;
    m.typeIndex = TypeIndex("back");
    m.player = -1;
    EXPECT_EQ(DispatchNetPacket(Packet(m.Write()), NetSide::Host), NetDispatchResult::Handled);
    EXPECT_EQ(world->CellAt(7, 1)->bg, TypeIndex("back"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(NetCodecTest, APeersCellFlagsKeepTheReceiversOwnRevealedBit) {
    // The bit 0x2 is the receiver's own and is tried both ways, set here at (1, 1) and clear at
    // (2, 1).
    world->CellAt(1, 1)->flags = 0x2;
    world->CellAt(2, 1)->flags = 0;
    NetMsgCellFlags m;
    m.x = 1;
    m.y = 1;
    m.flags = 0x41;
    EXPECT_EQ(DispatchNetPacket(Packet(m.Write()), NetSide::Host), NetDispatchResult::Handled);
    // The new value is the peer's flags with the local bit put in: 0x41 and 0x2 give 0x43.
    EXPECT_EQ(world->CellAt(1, 1)->flags, 0x43);
    m.x = 2;
    m.flags = 0x43;
    EXPECT_EQ(DispatchNetPacket(Packet(m.Write()), NetSide::Host), NetDispatchResult::Handled);
    // The other way round, the peer's 0x43 loses its 0x2 because this side had not set it, which
    // leaves 0x41.
    EXPECT_EQ(world->CellAt(2, 1)->flags, 0x41);
}

TEST_F(NetCodecTest, AGameEventIsTakenOnlyByTheSideItIsFor) {
    // The handler for marks finds the map as the shared instance, which is why this pointer is not
    // passed on and the instance is cleared at the end.
    MiniMap* map = new MiniMap();
    PutEffect("minimap_attack");
    // For event 4 the two values are a column and a row and must lie on the 10 x 6 grid, so (9, 5)
    // is the last cell and column 10 is already outside. The other events are sent to the side
    // they are not meant for.
    const struct {
        int32_t event;
        float a, b;
        NetSide side;
        NetDispatchResult result;
    } cases[] = {
        {4, 0.0f, 0.0f, NetSide::Client, NetDispatchResult::Handled},    // a mark for both sides
        {4, 9.0f, 5.0f, NetSide::Host, NetDispatchResult::Handled},
        {4, 10.0f, 2.0f, NetSide::Client, NetDispatchResult::Rejected},  // off the grid
        {4, 3.0f, -1.0f, NetSide::Host, NetDispatchResult::Rejected},
        {0, 3.0f, 2.0f, NetSide::Client, NetDispatchResult::Rejected},   // the host's event
        {2, 3.0f, 2.0f, NetSide::Host, NetDispatchResult::Rejected},     // a client's events
        {1, 0.0f, 0.0f, NetSide::Host, NetDispatchResult::Rejected},
        {5, 0.0f, 0.0f, NetSide::Client, NetDispatchResult::Rejected},
    };
    for (const auto& c : cases) {
        NetMsgGameEvent m{c.event, c.a, c.b};
        EXPECT_EQ(DispatchNetPacket(Packet(m.Write()), c.side), c.result) << c.event << " at " << c.a << ", " << c.b;
    }
    // The two marks that were handled are there in order of arrival, and the rejected ones have
    // left no trace.
    EXPECT_EQ(map->MarkCells(), (std::vector<vec2<int>>{vec2<int>(0, 0), vec2<int>(9, 5)}));
    MiniMap::ClearInstance();
}

TEST_F(NetCodecTest, TheTaskBoardsCellKindsReachTheirReceivers) {
    // Both points lie on (1, 1), the cell ValidPacket names for these kinds, and start out active
    // so that switching them off can be seen.
    world->zombieSpawnPoints.push_back(SpawnPointRecord{1, 1, 0, -1, 1, 0});
    world->areaPoints.push_back(AreaPointRecord{1, 1, 1, 0});
    for (int kind : {54, 55, 59})
        EXPECT_EQ(DispatchNetPacket(Packet(ValidPacket(kind)), NetSide::Host), NetDispatchResult::Handled) << kind;
    EXPECT_EQ(world->zombieSpawnPoints[0].active, 0);
    EXPECT_EQ(world->areaPoints[0].active, 0);
    EXPECT_EQ(AIManager::Instance()->opponentCells, (std::vector<vec2<int>>{vec2<int>(1, 1)}));
    // The marked cells live in the shared board. Clearing it keeps this cell out of the next test.
    AIManager::ClearInstance();
}

// The messages no honest client sends break the rules at the host (its
// dispatcher notes it, so that the server drops the sender); what play
// sends, and mere misses, do not.
TEST_F(NetCodecTest, WhatNoHonestClientSendsBreaksTheRulesAtTheHost) {
    // One cell carries the generator's mark and (2, 1) carries nothing, so a peer can be seen both
    // removing a flag it may not touch and adding one.
    world->CellAt(1, 1)->flags = CELL_GEN_MARK;
    // Built by hand so that any bit pattern can be sent as a speed, including NaN, infinity and
    // the tiniest numbers above 0.
    const auto speed = [](float v) {
        Bytes b(8, 0);
        b[0] = 38;
        PutF(b, 4, v);
        return b;
    };
    const auto flags = [](int x, int y, uint16_t f) {
        NetMsgCellFlags m;
        m.x = x;
        m.y = y;
        m.flags = f;
        return m.Write();
    };
    Bytes longSpeed = speed(2.0f);
    longSpeed.push_back(0);
    // The third column separates breaches from mere misses. Half speed and a cell off the grid
    // count as misses, while a wrong length, a wrong direction or a forbidden flag does not.
    const struct {
        const char* what;
        Bytes bytes;
        bool broken;
    } cases[] = {
        {"speed 0", speed(0.0f), true},
        {"a denormal speed", speed(2.4e-44f), true},
        {"speed NaN", speed(std::numeric_limits<float>::quiet_NaN()), true},
        {"speed infinity", speed(std::numeric_limits<float>::infinity()), true},
        {"a negative speed", speed(-2.0f), true},
        {"a speed below the floor", speed(0.5f), false},
        {"a speed of one byte too many", longSpeed, true},
        {"a server's message", ValidPacket(12), true},
        {"a generator's mark cleared", flags(1, 1, 0), true},
        {"snow laid", flags(2, 1, CELL_SNOW_SURFACE), true},
        {"a door opened and the mark kept", flags(1, 1, CELL_GEN_MARK | CELL_OPEN), false},
        {"a cell outside the grid", flags(10, 1, 0), false},
    };
    for (const auto& c : cases) {
        // Reading the note also clears it. Doing so before the dispatch drops what the row before
        // left, so the next reading is about this packet alone.
        TakeNetRuleBroken();
        DispatchNetPacket(Packet(c.bytes), NetSide::Host);
        EXPECT_EQ(TakeNetRuleBroken(), c.broken) << c.what;
    }
    // Of the three flag changes inside the grid only the opened door was applied. The attempts to
    // clear the mark and to lay snow must have changed nothing.
    EXPECT_EQ(world->CellAt(1, 1)->flags, CELL_GEN_MARK | CELL_OPEN);
    EXPECT_EQ(world->CellAt(2, 1)->flags, 0);
    // The host's server is told the same of its own message at a client.
    TakeNetRuleBroken();
    DispatchNetPacket(Packet(speed(0.0f)), NetSide::Client);
    EXPECT_TRUE(TakeNetRuleBroken()) << "a client refuses a speed of 0 too";
    // The reading one line up has used the note up, so one breach cannot be counted twice.
    EXPECT_FALSE(TakeNetRuleBroken()) << "the note is taken once";
}

// A marked cell is kept once; a list past its cap breaks the rules.
TEST_F(NetCodecTest, MarkedCellsAreKeptOnceAndCapped) {
    // The same cell arrives three times, and each time it counts as handled even though it adds
    // nothing after the first.
    for (int i = 0; i < 3; ++i) {
        Bytes b = ValidPacket(59);
        EXPECT_EQ(DispatchNetPacket(Packet(b), NetSide::Host), NetDispatchResult::Handled);
    }
    // Refers to the board's own list, so that it can be filled directly below. It must not be used
    // once the board is cleared.
    std::vector<vec2<int>>& cells = AIManager::Instance()->opponentCells;
    EXPECT_EQ(cells, (std::vector<vec2<int>>{vec2<int>(1, 1)}));
    // Fills the list with copies of (0, 0) so that it is full and still does not contain the cell
    // sent next.
    cells.assign(NET_MAX_MARKED_CELLS, vec2<int>(0, 0));
    TakeNetRuleBroken();
    Bytes other = ValidPacket(59);
    // Changes the cell to (2, 1). One already in the list would be taken as a repeat and never
    // reach the cap.
    Put32(other, 4, 2);
    EXPECT_EQ(DispatchNetPacket(Packet(other), NetSide::Host), NetDispatchResult::Rejected);
    EXPECT_TRUE(TakeNetRuleBroken());
    EXPECT_EQ(cells.size(), NET_MAX_MARKED_CELLS);
    AIManager::ClearInstance();
}

// --- the records as written ---

// Size bytes, zero but for the runs given.
struct Run {
    // Offset from the start of the packet, with the kind byte at 0.
    size_t at;
    Bytes bytes;
};
// Every byte without a run is expected to be zero, so padding and unused slots are compared too.
// Runs are copied in the order given, so a later one wins where two overlap, and each must fit
// within size.
Bytes Expect(size_t size, std::initializer_list<Run> runs) {
    Bytes b(size, 0);
    for (const Run& run : runs)
        for (size_t i = 0; i < run.bytes.size(); ++i) b[run.at + i] = run.bytes[i];
    return b;
}

TEST(NetRecordsTest, EveryRecordIsWrittenByteByByteWithTheBytesItDoesNotNameZero) {
    NetMsgServerHello hello;
    // Eight different bytes show the order on the wire: 88 comes first and 11 last, at offsets 8
    // to 15.
    hello.server = 0x1122334455667788ull;
    hello.playerIndex = 2;
    hello.randomValue = 99;
    NetMsgNetState state;
    state.state = 4;
    NetMsgWorldSlice cells;
    // 258 is 0x0102, which needs two bytes and so shows their order as 02 01. The first index 300
    // does the same with 2c 01.
    cells.width = 258;
    cells.height = 3;
    // The first and the last of the 1,200 slots land at offsets 12 and 1211, right before the
    // first index at 1212.
    cells.slots[0] = 0xaa;
    cells.slots[1199] = 0xbb;
    cells.first = 300;
    cells.count = 100;
    NetMsgWorldRecords records;
    // All bytes of the records are filled, but the first four of each are expected as zeros on the
    // wire, so what stands there must not leak out.
    records.records.fill(0x5c);
    records.first = 7;
    records.count = 2;
    NetMsgZombieSpawnPoint spawn{3, 4, 5, -1, 1, 2};
    NetMsgTriggerPoint trigger{9, 8, 1, 7};
    NetMsgWorldHeader header;
    header.dayPhase = 3;
    header.phaseTime = 1.5f;
    header.horizonRow = 12;
    header.shopCell = vec2<int>(5, 6);
    // Only the first home is set. The other three are expected as -1 in both coordinates, the
    // value of a home that does not exist.
    header.homes[0] = vec2<int>(1, 2);
    NetMsgTimeSync sync{2.0f, 0.5f, 2};
    NetMsgDestroyBlock destroy{1, 2, 3, 4, 5, 1, 1};
    NetMsgSetBlock set;
    set.x = 7;
    set.y = 8;
    set.typeIndex = 9;
    set.foreground = 1;
    set.instance = 0;
    set.fall = 1;
    set.player = -1;
    NetMsgEntityState motion;
    motion.identifier = 77;
    motion.position = vec2<float>(1.0f, 2.0f);
    motion.velocity = vec2<float>(-1.0f, 0.5f);
    motion.resting = 1;
    motion.visible = 1;
    NetMsgEntityFull full;
    // The ends of the 92-byte record, which lies at offsets 4 to 95 with the player right behind
    // it at 96.
    full.record[0] = 0x11;
    full.record[91] = 0x22;
    full.player = 3;
    NetMsgCellFlags flags{4, 5, 0x1234};
    NetMsgCreatureBatch batch;
    // Records of 28 bytes follow one another from offset 4, so the second begins at 32. Five fill
    // the space up to the count at 144.
    batch.records[0].fill(0x01);
    batch.records[1].fill(0x02);
    batch.records[2].fill(0x03);  // beyond the count: not written
    batch.count = 2;
    NetMsgCreaturePositions five;
    five.clock = 2.0f;
    five.count = 1;
    five.records[0] = {6, 1.0f, 4.0f};
    five.records[1] = {7, 3.0f, 3.0f};  // beyond the count: not written
    NetMsgEnemyBuilding building;
    building.identifier = 1;
    // The value is above the largest signed number, so it needs the cast; the wire carries the
    // same bits as ef be ad de.
    building.typeHash = static_cast<int32_t>(0xdeadbeef);
    building.position = vec2<float>(2.0f, 4.0f);
    building.value = 3;
    building.mode = 2;
    // The first and last byte of the 50-byte state, which end up at offsets 28 and 77. The final
    // two bytes of the packet stay zero.
    building.state[0] = 9;
    building.state[49] = 8;
    NetMsgPlaySound sound{12, vec2<float>(1.0f, 2.0f)};
    NetMsgGameSpeed speed{2.0f};
    NetMsgGameEvent event{3, 1.5f, -1.0f};
    NetMsgViewRect view{1, vec2<float>(1.0f, 2.0f), vec2<float>(3.0f, 4.0f)};
    NetMsgPlayerColor colour{63, 233, 0};
    NetMsgServerLeaving leaving{2};
    NetMsgWorldArea area{vec2<int>(1, 2), vec2<int>(1, 5), 0.5f, 6};
    NetMsgOpponentDefeated defeated;
    NetMsgIntPair pair{5, -2};
    NetMsgLevelValues values;
    values.values = {1, -1, 300};
    NetMsgLatency latency{0.5f};
    NetMsgCreateOrMarkEntity dwarf;
    dwarf.identifier = 5;
    dwarf.create = 1;
    dwarf.tint[0] = 63;
    dwarf.tint[1] = 233;
    dwarf.owner = 2;
    NetMsgCreatureSpawn spawnCreature;
    spawnCreature.identifier = 6;
    // Copied with its zero. The rest of the name field has to go out as zeros, which the
    // comparison covers because no run names those bytes.
    std::strcpy(spawnCreature.kindName, "imp");
    spawnCreature.remove = 1;
    spawnCreature.ownerKey = 9;
    spawnCreature.x = 2.0f;
    spawnCreature.y = 4.0f;

    // Spelled out by hand and not made with PutF, so the expected bytes do not depend on the
    // helper's idea of byte order. M1 serves as the -1 of any 32-bit field.
    const Bytes F1 = {0x00, 0x00, 0x80, 0x3f}, F2 = {0x00, 0x00, 0x00, 0x40}, F3 = {0x00, 0x00, 0x40, 0x40},
                F4 = {0x00, 0x00, 0x80, 0x40}, FHALF = {0x00, 0x00, 0x00, 0x3f}, F1_5 = {0x00, 0x00, 0xc0, 0x3f},
                FM1 = {0x00, 0x00, 0x80, 0xbf}, M1 = {0xff, 0xff, 0xff, 0xff};
    const struct {
        const char* name;
        Bytes written;
        Bytes expected;
    } table[] = {
        {"hello", hello.Write(),
         Expect(24, {{0, {2}}, {8, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}}, {16, {2}}, {20, {99}}})},
        {"log text", NetMsgLogText{"ab"}.Write(), Bytes{4, 'a', 'b', 0}},
        {"disconnect", NetMsgDisconnect().Write(), Bytes{5}},
        {"world complete", NetMsgWorldComplete().Write(), Bytes{12}},
        {"ping", NetMsgPing().Write(), Bytes{16}},
        {"net state", state.Write(), Expect(8, {{0, {6}}, {4, {4}}})},
        {"cells", cells.Write(),
         Expect(1220, {{0, {7}}, {4, {2, 1}}, {8, {3}}, {12, {0xaa}}, {1211, {0xbb}}, {1212, {0x2c, 1}}, {1216, {100}}})},
        {"records", records.Write(), [] {
             Bytes b = Expect(4412, {{0, {9}}, {4404, {7}}, {4408, {2}}});
             // A hundred records of 44 bytes start at offset 4, each with four zeros and then 40
             // bytes of 0x5c. All hundred are written although the count says 2, unlike the
             // batches further down, which stop at their count.
             for (size_t r = 0; r < 100; ++r)
                 for (size_t i = 4; i < 44; ++i) b[4 + r * 44 + i] = 0x5c;
             return b;
         }()},
        {"spawn point", spawn.Write(), Expect(24, {{0, {10}}, {4, {3}}, {8, {4}}, {12, {5}}, {16, M1}, {20, {1, 2}}})},
        {"trigger point", trigger.Write(), Expect(16, {{0, {11}}, {4, {9}}, {8, {8}}, {12, {1, 7}}})},
        {"header", header.Write(),
         Expect(52, {{0, {13, 3}}, {4, F1_5}, {8, {12}}, {12, {5}}, {16, {6}}, {20, {1}}, {24, {2}},
                     {28, M1}, {32, M1}, {36, M1}, {40, M1}, {44, M1}, {48, M1}})},
        {"time sync", sync.Write(), Expect(16, {{0, {17}}, {4, F2}, {8, FHALF}, {12, {2}}})},
        {"destroy block", destroy.Write(),
         Expect(28, {{0, {21}}, {4, {1}}, {8, {2}}, {12, {3}}, {16, {4}}, {20, {5}}, {24, {1, 1}}})},
        {"set block", set.Write(), Expect(24, {{0, {22}}, {4, {7}}, {8, {8}}, {12, {9}}, {16, {1, 0, 1}}, {20, M1}})},
        {"entity state", motion.Write(),
         Expect(28, {{0, {23}}, {4, {77}}, {8, F1}, {12, F2}, {16, FM1}, {20, FHALF}, {24, {1, 0, 1}}})},
        {"entity full", full.Write(), Expect(100, {{0, {24}}, {4, {0x11}}, {95, {0x22}}, {96, {3}}})},
        {"cell flags", flags.Write(), Expect(16, {{0, {25}}, {4, {4}}, {8, {5}}, {12, {0x34, 0x12}}})},
        {"creature batch", batch.Write(), [] {
             Bytes b = Expect(148, {{0, {26}}, {144, {2}}});
             // Two records of 28 bytes, at 4 and 32. The third one's 0x03 must be absent from
             // offset 60 on.
             for (size_t i = 0; i < 28; ++i) b[4 + i] = 1, b[32 + i] = 2;
             return b;
         }()},
        {"creature positions", five.Write(), Expect(68, {{0, {27, 1}}, {4, F2}, {8, {6}}, {12, F1}, {16, F4}})},
        {"enemy building", building.Write(),
         Expect(80, {{0, {33}}, {4, {1}}, {8, {0xef, 0xbe, 0xad, 0xde}}, {12, F2}, {16, F4}, {20, {3}}, {24, {2}},
                     {28, {9}}, {77, {8}}})},
        {"play sound", sound.Write(), Expect(16, {{0, {37}}, {4, {12}}, {8, F1}, {12, F2}})},
        {"game speed", speed.Write(), Expect(8, {{0, {38}}, {4, F2}})},
        {"game event", event.Write(), Expect(16, {{0, {39}}, {4, {3}}, {8, F1_5}, {12, FM1}})},
        {"view", view.Write(), Expect(20, {{0, {43, 1}}, {4, F1}, {8, F2}, {12, F3}, {16, F4}})},
        {"player colour", colour.Write(), Expect(20, {{0, {44}}, {8, {63}}, {12, {233}}})},
        {"server leaving", leaving.Write(), Expect(8, {{0, {46}}, {4, {2}}})},
        {"world area", area.Write(),
         Expect(28, {{0, {47}}, {4, {1}}, {8, {2}}, {12, {1}}, {16, {5}}, {20, FHALF}, {24, {6}}})},
        {"opponent defeated", defeated.Write(), Bytes{52, 1}},
        {"int pair", pair.Write(), Expect(16, {{0, {53}}, {8, {5}}, {12, {0xfe, 0xff, 0xff, 0xff}}})},
        {"level values", values.Write(), Expect(208, {{0, {58}}, {4, {3}}, {8, {1}}, {12, M1}, {16, {0x2c, 1}}})},
        {"latency", latency.Write(), Expect(8, {{0, {60}}, {4, FHALF}})},
        // The colour's type pointer (+60) goes as zeros.
        {"dwarf", dwarf.Write(),
         Expect(80, {{0, {30}}, {4, {5}}, {8, {1}}, {12, M1}, {16, M1}, {20, M1}, {24, M1}, {28, M1}, {32, M1},
                     {36, M1}, {40, M1}, {44, M1}, {48, M1}, {52, M1}, {56, M1}, {64, {63}}, {68, {233}}, {76, {2}}})},
        {"creature spawn", spawnCreature.Write(),
         Expect(52, {{0, {42}}, {4, {6}}, {8, {'i', 'm', 'p'}}, {39, {1}}, {40, {9}}, {44, F2}, {48, F4}})},
    };
    // EXPECT lets the loop run on after a mismatch, so one run names all the records whose layout
    // has changed.
    for (const auto& row : table) EXPECT_EQ(row.written, row.expected) << row.name;

    // One record more than the short form holds. The count alone chooses the form, and it stands
    // in byte 1 in both.
    NetMsgCreaturePositions six = five;
    six.count = 6;
    EXPECT_EQ(six.Write().size(), 128u);
    EXPECT_EQ(six.Write()[1], 6);
}

// The byte table covers writing; this covers the way back through Read, which runs here without a
// fixture or a level.
TEST(NetRecordsTest, WhatIsWrittenReadsBackTheSame) {
    NetMsgServerHello hello;
    hello.server = 0x0102030405060708ull;
    hello.playerIndex = 3;
    hello.randomValue = 0;
    const Bytes h = hello.Write();
    NetMsgServerHello readHello;
    // ASSERT is used because the fields say nothing once the read has failed.
    ASSERT_TRUE(readHello.Read(NetMessage{h.data(), h.size(), 0}));
    EXPECT_EQ(readHello.server, hello.server);
    EXPECT_EQ(readHello.playerIndex, 3);

    NetMsgCreaturePositions positions;
    positions.clock = 7.0f;
    positions.count = 8;
    // Eight positions force the long form, and each record differs from the rest. The last has
    // identifier 8, x 7 and y 14, so a wrong stride or a swapped pair would show.
    for (int i = 0; i < 8; ++i) positions.records[static_cast<size_t>(i)] = {i + 1, 1.0f * i, 2.0f * i};
    const Bytes p = positions.Write();
    NetMsgCreaturePositions readPositions;
    ASSERT_TRUE(readPositions.Read(NetMessage{p.data(), p.size(), 0}));
    EXPECT_EQ(readPositions.count, 8);
    EXPECT_EQ(readPositions.records[7].identifier, 8);
    EXPECT_EQ(readPositions.records[7].y, 14.0f);

    NetMsgLevelValues values;
    values.values = {4, 5, 6, 7};
    const Bytes v = values.Write();
    NetMsgLevelValues readValues;
    ASSERT_TRUE(readValues.Read(NetMessage{v.data(), v.size(), 0}));
    EXPECT_EQ(readValues.values, values.values);
    // More than the packet carries are cut, never written past it.
    values.values.assign(60, 1);
    EXPECT_EQ(values.Write().size(), NetMsgLevelValues::SIZE);
    // The count is cut along with the values. Had it stayed 60, the reader would refuse the
    // packet, since 51 is already too many. The size follows as 8 + 50 x 4 = 208.
    EXPECT_EQ(values.Write()[4], 50);
}

}  // namespace
