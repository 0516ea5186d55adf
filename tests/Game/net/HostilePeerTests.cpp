// The host's server in play on a loaded level with a listed client that
// turns hostile: for ten minutes of game time, a sixtieth of a second a
// step, the client sends random bytes and crafted messages (every kind at wrong sizes,
// counts, indices and cells out of range, numbers that are not finite, the
// identifiers of what the host holds, other players' indices), and a
// stranger sends some too. The host must not crash, what the client may not
// own must stay as it was but for the health that accepted hits took, and
// cells may change only where accepted block and flag messages said.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "HubPlayers.h"
#include "LobbyFixtures.h"
#include "TestSupport.h"
#include "PlayingGameFixture.h"
#include "creatures/BattleMessages.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerMessages.h"
#include "monsters/MonstersManager.h"
#include "net/MatchClient.h"
#include "net/MatchServer.h"
#include "net/MatchStatistics.h"
#include "net/NetCodec.h"
#include "net/NetMessages.h"
#include "net/NetworkBase.h"
#include "net/NetworkHelper.h"
#include "objects/BattleEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "online/LanBackend.h"
#include "online/TestHub.h"
#include "framework/core/TimerManager.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The cell as far as a peer's message could change it: its blocks, flags
// but the revealed bit (each side's own), water, marks and owner.
uint64_t CellWord(const WorldCell& c) {
    return (uint64_t(uint16_t(c.fg)) << 48) | (uint64_t(uint16_t(c.bg)) << 32) |
           (uint64_t(c.flags & ~CELL_UNREVEALED) << 16) | (uint64_t(c.water) << 8) | (uint64_t(c.owner & 7) << 4) |
           uint64_t(c.extra & 0x0F);
}

// What the host's dispatcher took of the kinds that may change cells or
// health, recorded by wrappers around the table's handlers.
struct AcceptedChanges {
    std::set<int> cells;                   // cell indices named by 21, 22, 25
    std::map<uint32_t, double> damage;     // creature id -> amounts of 40
    std::set<std::string> leftByHits;      // objects a lethal hit left
    int blocks = 0, flags = 0, hits = 0;
};

// The host's server of the match, with what its dispatcher took recorded.
class RecordingServer : public MatchServer {
public:
    // Kept listed when it breaks the rules, so that the handlers alone are
    // what holds the host; the breaks are counted.
    bool keepOffenders = true;
    int rulesBroken = 0;
    void OnRuleBroken(PeerId sender) override {
        ++rulesBroken;
        if (!keepOffenders) MatchServer::OnRuleBroken(sender);
    }

    // Wraps the table's host handlers of 21, 22, 25 and 40 to record what
    // they took.
    void RecordAccepted(AcceptedChanges* out) {
        const NetMessageKind kinds[] = {NetMessageKind::DestroyBlock, NetMessageKind::SetBlock,
                                        NetMessageKind::CellFlags, NetMessageKind::EnemyDamage};
        for (NetMessageKind kind : kinds) {
            const NetCodecEntry* entry = FindNetCodecEntry(static_cast<int>(kind));
            dispatcher.SetHandler(kind, NetSide::Host, [entry, out](const NetPacket& p) {
                World& world = *CurrentWorld;
                const int32_t a = GetNetInt32(p.data, 4);
                const int32_t b = GetNetInt32(p.data, 8);
                if (p.data[0] == 40) {
                    // What a lethal hit leaves behind is the hit's.
                    const std::set<std::string> had = ObjectKeys(world);
                    IEnemyBase* target = EnemyManager::Instance()->FindTarget(static_cast<uint32_t>(a));
                    const vec2<int> at = target ? target->GetCell() : vec2<int>(-10, -10);
                    const float most = target ? target->GetMaxHealth() : 0.0f;
                    std::map<int, uint64_t> around;
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx)
                            if (world.IsInGrid(at.x + dx, at.y + dy))
                                around[world.CellIndex(at.x + dx, at.y + dy)] = CellWord(world.cells[world.CellIndex(at.x + dx, at.y + dy)]);
                    if (!entry->host(p, NetSide::Host)) return false;
                    for (const std::string& key : ObjectKeys(world))
                        if (!had.count(key)) out->leftByHits.insert(key);
                    for (const auto& [index, word] : around)
                        if (CellWord(world.cells[index]) != word) out->cells.insert(index);
                    // The target takes a finite amount of 0 or more, at most
                    // its maximum health.
                    const float amount = GetNetFloat(p.data, 16);
                    if (std::isfinite(amount) && amount > 0.0f)
                        out->damage[static_cast<uint32_t>(a)] += std::min(amount, most);
                    ++out->hits;
                    return true;
                }
                // The cell's row and column and its neighbours: where the
                // message's own chain (a tree) or water reaches.
                std::map<int, uint64_t> around;
                for (int x = 0; x < world.width; ++x) around[world.CellIndex(x, b)] = 0;
                for (int y = 0; y < world.height; ++y) around[world.CellIndex(a, y)] = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (world.IsInGrid(a + dx, b + dy)) around[world.CellIndex(a + dx, b + dy)] = 0;
                for (auto& [index, word] : around) word = CellWord(world.cells[index]);
                if (!entry->host(p, NetSide::Host)) return false;
                const int named = world.CellIndex(a, b);
                out->cells.insert(named);
                ++(p.data[0] == 25 ? out->flags : out->blocks);
                for (const auto& [index, word] : around) {
                    if (index == named || CellWord(world.cells[index]) == word) continue;
                    const int x = index % world.width, y = index / world.width;
                    const bool near = std::abs(x - a) <= 1 && std::abs(y - b) <= 1;
                    const WorldCell& now = world.cells[index];
                    // A destroyed block's chain goes along its row or column
                    // to empty cells; a built water block spills round it.
                    const bool chain = p.data[0] == 21 && now.fg < 0 && (x == a || y == b) &&
                                       ChainReaches(world, a, b, x, y);
                    const bool spill = p.data[0] == 22 && near && (CellWord(now) & ~0xFF00ull) == (word & ~0xFF00ull);
                    // A block instance covers the cells round the one named.
                    const bool instance = p.data[0] == 22 && near && p.data[17] != 0;
                    if (chain || spill || instance) out->cells.insert(index);
                }
                return true;
            });
        }
    }
    // Every cell from the named one to (x, y), the named one apart, is empty.
    static bool ChainReaches(World& world, int a, int b, int x, int y) {
        const int sx = x > a ? 1 : x < a ? -1 : 0, sy = y > b ? 1 : y < b ? -1 : 0;
        for (int cx = a + sx, cy = b + sy;; cx += sx, cy += sy) {
            if (world.cells[world.CellIndex(cx, cy)].fg >= 0) return false;
            if (cx == x && cy == y) return true;
        }
    }
    static std::set<std::string> ObjectKeys(World& world) {
        std::set<std::string> keys;
        for (const Ref<ItemEntity>& o : world.objects) keys.insert("object " + std::to_string(o->id));
        for (const Ref<DynamicEntity>& o : world.dynamicObjects) keys.insert("dynamic " + std::to_string(o->id));
        return keys;
    }

};

// One line per thing the client may not own, by a key; health apart.
struct HostDigest {
    std::map<std::string, std::string> lines;
    std::map<uint32_t, float> health;
    // Creature and object keys that are a peer's copies.
    std::set<std::string> remote;
};

std::string Fmt(float v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

HostDigest TakeDigest(World& world) {
    HostDigest d;
    if (EnemyManager* targets = EnemyManager::PeekInstance())
        for (IEnemyBase* t : targets->byIdentifier) {
            const std::string key = "target " + std::to_string(t->id);
            const vec2<float> at = t->GetPosition();
            d.lines[key] = std::to_string(t->GetKind()) + " " + Fmt(at.x) + "," + Fmt(at.y) + " remote " +
                           std::to_string(t->remote) + " owner " + std::to_string(t->ownerKey) + " removed " +
                           std::to_string(t->removed) + " max " + Fmt(t->GetMaxHealth());
            d.health[t->id] = t->GetHealth();
            if (t->remote) d.remote.insert(key);
        }
    if (AIManager* board = AIManager::PeekInstance())
        for (int i = 0; i < board->workers.Size(); ++i) {
            Worker* w = board->workers[i].Get();
            d.lines["dwarf " + std::to_string(w->id)] =
                Fmt(w->position.x) + "," + Fmt(w->position.y) + " remote " + std::to_string(w->remote);
        }
    for (const Ref<ItemEntity>& o : world.objects) {
        const std::string key = "object " + std::to_string(o->id);
        d.lines[key] = std::to_string(o->cell.x) + "," + std::to_string(o->cell.y) + " " + Fmt(o->position.x) + "," +
                       Fmt(o->position.y) + " removed " + std::to_string(o->removed) + " remote " +
                       std::to_string(o->remote);
        if (o->remote) d.remote.insert(key);
    }
    for (const Ref<DynamicEntity>& o : world.dynamicObjects) {
        const std::string key = "dynamic " + std::to_string(o->id);
        d.lines[key] = Fmt(o->position.x) + "," + Fmt(o->position.y) + " v " + Fmt(o->velocity.x) + "," +
                       Fmt(o->velocity.y) + " owner " + std::to_string(o->owner) + " resource " +
                       std::to_string(o->resourceIndex);
        if (o->remote) d.remote.insert(key);
    }
    for (size_t r = 0; r < world.resources.size(); ++r)
        d.lines["stock " + std::to_string(r)] = std::to_string(world.GetResourceAmount(static_cast<int>(r)));
    for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) d.lines["own total " + std::to_string(i)] = Fmt(MatchTotals.own[i]);
    for (const auto& [hash, count] : MatchResourceCounter)
        d.lines["match resource " + std::to_string(hash)] = std::to_string(count);
    std::ostringstream lists;
    lists << "home " << world.trackedCell.x << "," << world.trackedCell.y << " shop " << world.shopCell.x << ","
          << world.shopCell.y << " horizon " << world.horizonRow << " spawn";
    for (const vec2<int>& c : world.spawnCells) lists << " " << c.x << "," << c.y;
    lists << " zombies";
    for (const SpawnPointRecord& p : world.zombieSpawnPoints)
        lists << " " << p.x << "," << p.y << ":" << p.value << ":" << int(p.active);
    lists << " areas";
    for (const AreaPointRecord& p : world.areaPoints) lists << " " << p.x << "," << p.y << ":" << int(p.active);
    lists << " boxes " << world.boxes.size() << " zones " << world.zones.size() << " events "
          << world.eventCells.size() << " items " << world.items.size() << " types " << world.blockTypes.size();
    d.lines["level lists"] = lists.str();
    return d;
}

// The messages of the hostile client, from a seeded generator.
class HostileMessages {
public:
    HostileMessages(World& world, std::vector<int32_t> hostIds, uint32_t seed)
        : world_(world), ids_(std::move(hostIds)), rng_(seed) {}

    Bytes Next() {
        switch (Pick(10)) {
            case 0: {
                Bytes b = RandomBytes();
                if (!b.empty() && (b[0] == 5 || b[0] == 52)) b[0] = 1;
                return b;
            }
            case 1:
            case 2: return WrongSize();
            case 3:
            case 4: return Cell();
            case 5: return Hit();
            default: return Crafted();
        }
    }

private:
    uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
    // Kinds 5 and 52 are the client's own leave, which is no harm.
    uint8_t Kind() {
        for (;;) {
            const uint8_t k = static_cast<uint8_t>(Pick(64));
            if (k != 5 && k != 52) return k;
        }
    }
    static size_t SizeOf(uint8_t kind) {
        const NetCodecEntry* e = FindNetCodecEntry(kind);
        if (!e) return 1 + kind % 40;
        if (e->kind == 4) return 2 + kind;
        return e->size ? e->size : 8;
    }
    int32_t FloatBits(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    }
    int32_t Word() {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        switch (Pick(16)) {
            case 0: return 0;
            case 1: return static_cast<int32_t>(Pick(12)) - 2;  // -2..9: counts, players, modes
            case 2: return ids_.empty() ? 7 : ids_[Pick(static_cast<uint32_t>(ids_.size()))];
            case 3: return static_cast<int32_t>(Pick(static_cast<uint32_t>(world_.width + 2))) - 1;
            case 4: return static_cast<int32_t>(Pick(static_cast<uint32_t>(world_.height + 2))) - 1;
            case 5: return Pick(2) ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
            case 6: return FloatBits(Pick(2) ? nan : (Pick(2) ? inf : -inf));
            case 7: return FloatBits(Pick(2) ? 1.0e30f : -1.0e30f);
            case 8: return FloatBits(static_cast<float>(Pick(static_cast<uint32_t>(world_.width * world_.blockSize))));
            case 9: return FloatBits(static_cast<float>(Pick(1000)) * 0.1f);
            case 10: return static_cast<int32_t>(Pick(101)) + static_cast<int32_t>(Pick(2)) * 900;  // 100, 1000..
            case 11: return static_cast<int32_t>(Pick(static_cast<uint32_t>(world_.blockTypes.size() + 3))) - 1;
            default: return static_cast<int32_t>(rng_());
        }
    }
    void FillWords(Bytes& b) {
        for (size_t at = 4; at + 4 <= b.size(); at += 4) PutNetInt32(b.data(), at, Word());
        for (size_t at = 1; at < 4 && at < b.size(); ++at) b[at] = static_cast<uint8_t>(Pick(3) ? Pick(12) : rng_());
        // Text fields sometimes without their end.
        if (Pick(4) == 0)
            for (size_t at = 8; at < b.size(); ++at) b[at] = static_cast<uint8_t>('A' + Pick(26));
    }
    Bytes RandomBytes() {
        Bytes b(Pick(5) == 0 ? Pick(5000) : Pick(140));
        for (uint8_t& v : b) v = static_cast<uint8_t>(rng_());
        return b;
    }
    Bytes WrongSize() {
        const uint8_t kind = Kind();
        const size_t size = SizeOf(kind);
        static const int deltas[] = {-1, 1, -4, 4, 100};
        const int delta = deltas[Pick(5)];
        Bytes b(delta < 0 && size < size_t(-delta) ? 0 : size + delta);
        if (Pick(3) == 0) b.assign(Pick(3), 0);
        if (!b.empty()) {
            FillWords(b);
            b[0] = kind;
        }
        return b;
    }
    Bytes Crafted() {
        const uint8_t kind = Kind();
        Bytes b(SizeOf(kind));
        FillWords(b);
        b[0] = kind;
        // Kind 27's long form now and then.
        if (kind == 27 && Pick(2)) {
            b.resize(128);
            FillWords(b);
            b[0] = 27;
        }
        return b;
    }
    // A block or flag change at a cell that may be in the grid, with a type
    // and a player that may be taken.
    Bytes Cell() {
        static const uint8_t kinds[] = {21, 22, 25};
        const uint8_t kind = kinds[Pick(3)];
        Bytes b(SizeOf(kind));
        const bool inside = Pick(5) != 0;
        const int32_t x = inside ? static_cast<int32_t>(Pick(static_cast<uint32_t>(world_.width))) : Word();
        const int32_t y = inside ? static_cast<int32_t>(Pick(static_cast<uint32_t>(world_.height))) : Word();
        b[0] = kind;
        PutNetInt32(b.data(), 4, x);
        PutNetInt32(b.data(), 8, y);
        const int32_t type = Pick(4) ? static_cast<int32_t>(Pick(static_cast<uint32_t>(world_.blockTypes.size()))) : Word();
        if (kind == 25) {
            PutNetInt32(b.data(), 12, Pick(2) ? static_cast<int32_t>(Pick(0x10000)) : Word());
        } else if (kind == 21) {
            PutNetInt32(b.data(), 12, Pick(3) ? -1 : type);
            PutNetInt32(b.data(), 16, Pick(2) ? 0 : Word());
            PutNetInt32(b.data(), 20, Pick(2) ? 0 : Word());
            b[24] = static_cast<uint8_t>(Pick(2));
            b[25] = static_cast<uint8_t>(Pick(2));
        } else {
            PutNetInt32(b.data(), 12, type);
            b[16] = static_cast<uint8_t>(Pick(2));
            b[17] = static_cast<uint8_t>(Pick(4) == 0);
            b[18] = static_cast<uint8_t>(Pick(4) == 0);
            static const int32_t players[] = {-1, 1, 0, 2, 3, 7};
            PutNetInt32(b.data(), 20, players[Pick(6)]);
        }
        return b;
    }
    // A hit on something the host holds, with a finite or hostile amount
    // and an attacker that may be the host's.
    Bytes Hit() {
        NetMsgEnemyDamage m;
        m.identifier = ids_.empty() ? 1 : ids_[Pick(static_cast<uint32_t>(ids_.size()))];
        m.attacker = Pick(2) ? 0 : Word();
        static const float amounts[] = {0.5f, 3.0f, -10.0f, 1.0e9f, 0.0f};
        m.amount = Pick(4) ? amounts[Pick(5)] : [&] {
            const int32_t w = Word();
            float f;
            std::memcpy(&f, &w, 4);
            return f;
        }();
        m.damageKind = static_cast<int32_t>(Pick(6)) - 1;
        m.time = static_cast<float>(Pick(100));
        Bytes b = m.Write();
        return b;
    }

    World& world_;
    std::vector<int32_t> ids_;
    std::mt19937 rng_;
};

class HostilePeerTest : public gametest::PlayingGameTest {
protected:
    // The bytes the allocator has handed out and not taken back; the
    // test's own copy of the log lines goes first.
    size_t InUse() {
        log->lines.clear();
        log->lines.shrink_to_fit();
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
    ~HostilePeerTest() override {
        NetworkHelper::ClearInstance();
        MatchType = MATCH_NONE;
        MatchOver = 0;
    }

    std::unique_ptr<online::Service> Player() { return testsupport::SignedInPlayer(hub); }
    // Reads and drops what reached a player.
    static void Drain(online::Service& s) {
        s.ProcessFrame();
        uint32_t size = 0;
        std::vector<uint8_t> b;
        while (s.NextPacketSize(&size)) {
            b.resize(size ? size : 1);
            uint32_t got = 0;
            online::UserId from = 0;
            s.ReadPacket(b.data(), size, &got, &from);
        }
    }

    online::TestHub hub;
};

TEST_F(HostilePeerTest, AHostileClientChangesOnlyWhatItsAcceptedMessagesSay) {
    Load();
    Play();
    ASSERT_NE(WaitForFirstDwarf(), nullptr) << "the level brings its dwarves";
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(true, 0);
    World& world = *game->world;

    std::unique_ptr<online::Service> hostService = Player();
    std::unique_ptr<online::Service> clientService = Player();
    std::unique_ptr<online::Service> stranger = Player();
    const PeerId hostId(hostService->GetUserId());
    // The two meet in a lobby of the hub, the host its owner.
    const online::LobbyId lobbyId = testsupport::MeetInLobby(hub, *hostService, *clientService);
    ASSERT_NE(lobbyId, 0u);
    ASSERT_EQ(hostService->GetLobbyMemberCount(lobbyId), 2u);

    auto server = std::make_unique<RecordingServer>();
    server->SetService(hostService.get());
    server->ownIdentity = PeerId(hostService->GetUserId());
    server->SetupClients(PeerId(lobbyId));
    server->WelcomeClients();
    server->Reset();
    ASSERT_EQ(server->clients.size(), 1u);
    AcceptedChanges accepted;
    server->RecordAccepted(&accepted);
    // The client's honest start: ready for the world, then playing.
    const auto say = [&](int32_t state) {
        NetMsgNetState m;
        m.state = state;
        const Bytes b = m.Write();
        clientService->SendPacket(hostId.value, b.data(), static_cast<uint32_t>(b.size()), online::SendKind::Reliable);
    };
    for (int frame = 0; frame < 600 && server->GetNetState() != NET_STATE_PLAYING; ++frame) {
        if (frame == 2) say(NET_STATE_READY_SYNC);
        if (frame == 10) say(NET_STATE_PLAYING);
        hostService->ProcessFrame();
        server->Update(FRAME);
        Drain(*clientService);
    }
    ASSERT_EQ(server->GetNetState(), NET_STATE_PLAYING) << "the match started";
    // What the start announced has left.
    for (int frame = 0; frame < 5; ++frame) {
        hostService->ProcessFrame();
        server->Update(FRAME);
        Drain(*clientService);
    }

    const HostDigest before = TakeDigest(world);
    const std::vector<WorldCell> cellsBefore = world.cells;
    std::vector<int32_t> ids;
    for (const auto& [id, health] : before.health) ids.push_back(static_cast<int32_t>(id));
    for (const Ref<ItemEntity>& o : world.objects) ids.push_back(static_cast<int32_t>(o->id));
    for (const Ref<DynamicEntity>& o : world.dynamicObjects) ids.push_back(static_cast<int32_t>(o->id));
    ASSERT_GT(before.health.size(), 1u) << "creatures and dwarves to aim at";
    ASSERT_FALSE(world.objects.empty());

    HostileMessages messages(world, ids, 65u);
    HostileMessages strangerMessages(world, ids, 66u);
    constexpr int STEPS = 10 * 60 * 60;
    int sent = 0;
    for (int step = 0; step < STEPS; ++step) {
        for (int i = 0; i < 2; ++i) {
            const Bytes b = messages.Next();
            const online::SendKind kind = step % 3 ? online::SendKind::Reliable : online::SendKind::Unreliable;
            if (clientService->SendPacket(hostId.value, b.data(), static_cast<uint32_t>(b.size()), kind)) ++sent;
        }
        if (step % 10 == 0) {
            const Bytes b = strangerMessages.Next();
            stranger->SendPacket(hostId.value, b.data(), static_cast<uint32_t>(b.size()), online::SendKind::Reliable);
        }
        hostService->ProcessFrame();
        GameClock += FRAME;
        server->Update(FRAME);
        Drain(*clientService);
        Drain(*stranger);
    }
    EXPECT_GT(sent, STEPS);
    ASSERT_EQ(server->clients.size(), 1u) << "the client is still listed";
    EXPECT_EQ(server->GetNetState(), NET_STATE_PLAYING);
    EXPECT_GT(accepted.blocks, 0) << "some block changes were well formed";
    EXPECT_GT(accepted.flags, 0);

    const HostDigest after = TakeDigest(world);
    for (const auto& [key, line] : before.lines) {
        if (before.remote.count(key)) continue;
        const auto found = after.lines.find(key);
        if (found == after.lines.end()) {
            ADD_FAILURE() << key << " is gone; it was " << line;
            continue;
        }
        EXPECT_EQ(found->second, line) << key;
    }
    for (const auto& [key, line] : after.lines)
        if (!before.lines.count(key)) {
            EXPECT_TRUE(after.remote.count(key) || accepted.leftByHits.count(key))
                << key << " appeared as the host's own: " << line;
        }
    for (const auto& [id, health] : before.health) {
        const auto found = after.health.find(id);
        if (found == after.health.end()) continue;
        const float now = found->second;
        EXPECT_TRUE(std::isfinite(now)) << "target " << id;
        const auto hit = accepted.damage.find(id);
        if (hit == accepted.damage.end()) {
            EXPECT_EQ(now, health) << "target " << id << " lost health without an accepted hit";
        } else {
            EXPECT_LE(now, health) << "target " << id;
            EXPECT_GE(now, health - hit->second - 1e-3) << "target " << id << " lost more than it was hit";
        }
    }
    int changed = 0;
    for (size_t i = 0; i < world.cells.size(); ++i)
        if (CellWord(world.cells[i]) != CellWord(cellsBefore[i])) {
            ++changed;
            EXPECT_TRUE(accepted.cells.count(static_cast<int>(i)))
                << "cell " << i % world.width << "," << i / world.width << " changed unasked";
        }
    EXPECT_GT(changed, 0);
    std::printf("hostile peer: %d packets, %d block and %d flag changes and %d hits accepted, %d cells changed\n",
                sent, accepted.blocks, accepted.flags, accepted.hits, changed);
}

// The host's caps and ranges against one client of a loaded level: a
// creature is copied once however often it is announced and a peer holds
// no more dwarves than a match brings; a copy's health stays within what
// its kind's data allows; a building the client does not own loses health
// only as far as the client's own creatures in reach strike.
TEST_F(HostilePeerTest, TheHostHoldsItsCapsAndRangesAgainstAClient) {
    Load();
    Play();
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(true, 0);
    World& world = *game->world;
    const auto dispatch = [](const Bytes& b) {
        NetPacket p;
        p.data = b.data();
        p.size = b.size();
        p.sender = 1;
        p.senderPlayer = 1;
        p.fromPeer = true;
        TakeNetRuleBroken();
        const NetDispatchResult r = DispatchNetPacket(p, NetSide::Host);
        return std::make_pair(r, TakeNetRuleBroken());
    };
    const vec2<float> spot(world.trackedCell.x * world.blockSize + world.blockSize / 2.0f,
                           world.trackedCell.y * world.blockSize + world.blockSize / 2.0f);
    const auto spawn = [&](int32_t id, vec2<float> at) {
        NetMsgCreatureSpawn m;
        m.identifier = id;
        std::strcpy(m.kindName, "zombie");
        m.create = 1;
        m.x = at.x;
        m.y = at.y;
        return dispatch(m.Write());
    };
    const auto copies = [](uint32_t id) {
        int n = 0;
        for (IEnemyBase* t : EnemyManager::Instance()->byIdentifier) n += t->id == id && t->remote;
        return n;
    };

    EXPECT_EQ(spawn(900001, spot).first, NetDispatchResult::Handled);
    const std::pair<NetDispatchResult, bool> again = spawn(900001, spot);
    EXPECT_EQ(again.first, NetDispatchResult::Rejected);
    EXPECT_FALSE(again.second) << "a repeated announcement is refused, not a broken rule";
    EXPECT_EQ(copies(900001), 1);
    IEnemyBase* zombie = EnemyManager::Instance()->FindTarget(900001);
    ASSERT_NE(zombie, nullptr);
    const float most = zombie->GetMaxHealth();
    ASSERT_GT(most, 0.0f);

    // Its health as kind 26 carries it.
    const auto state = [&](float health, float maxHealth) {
        NetMsgCreatureBatch m;
        m.count = 1;
        CreatureStateRecord r;
        r.identifier = 900001;
        r.health = health;
        r.maxHealth = maxHealth;
        r.speedRatio = 1.0f;
        const auto bytes = r.Write();
        std::copy(bytes.begin(), bytes.end(), m.records[0].begin());
        return dispatch(m.Write()).second;
    };
    EXPECT_FALSE(state(most / 2.0f, most));
    EXPECT_FLOAT_EQ(zombie->GetHealth(), most / 2.0f);
    const struct {
        const char* what;
        float health, maxHealth;
    } absurd[] = {{"a negative maximum", 1.0f, -1.0e8f}, {"a huge maximum", 1.0f, 3.4e38f},
                  {"a negative health", -1.0e30f, most}, {"health above the maximum", most * 2.0f, most}};
    for (const auto& c : absurd) {
        EXPECT_TRUE(state(c.health, c.maxHealth)) << c.what;
        EXPECT_FLOAT_EQ(zombie->GetHealth(), most / 2.0f) << c.what;
        EXPECT_FLOAT_EQ(zombie->GetMaxHealth(), most) << c.what;
    }

    // Dwarves: as many as a match brings, then the rules are broken.
    int made = 0;
    bool broken = false;
    for (int i = 0; i < 10 && !broken; ++i) {
        NetMsgCreateOrMarkEntity m;
        m.identifier = 910000 + i;
        m.create = 1;
        m.tint[0] = 200;
        m.owner = 1;
        const auto r = dispatch(m.Write());
        broken = r.second;
        made += r.first == NetDispatchResult::Handled;
    }
    EXPECT_TRUE(broken);
    EXPECT_EQ(made, static_cast<int>(NET_MAX_PEER_DWARVES));

    // A building of the host's: a health of 0 out of nowhere is refused.
    BattleEntity* building = nullptr;
    for (const Ref<ItemEntity>& o : world.objects)
        if (auto* b = dynamic_cast<BattleEntity*>(o.Get()); b && !o->remote && b->health > 1.0f) {
            building = b;
            break;
        }
    ASSERT_NE(building, nullptr) << "the level has a building of the host's";
    const float had = building->health;
    const auto hit = [&](float health) {
        NetMsgEnemyBuilding m;
        m.identifier = static_cast<int32_t>(building->id);
        m.mode = 2;
        PutNetFloat(m.state.data(), 0, health);
        return dispatch(m.Write()).first;
    };
    EXPECT_EQ(hit(0.0f), NetDispatchResult::Rejected) << "no creature of the client's is near";
    EXPECT_FLOAT_EQ(building->health, had);
    // The client's zombie beside it strikes once a shot time.
    const float strike = zombie->GetAttack();
    ASSERT_GT(strike, 0.0f);
    zombie->removed = true;
    ASSERT_EQ(spawn(900002, building->position).first, NetDispatchResult::Handled);
    // Its store fills at its rate, from nothing after the refused hit.
    GameClock += 10.0f;
    const float step = std::min(strike, had / 4.0f);
    EXPECT_EQ(hit(had - step), NetDispatchResult::Handled);
    EXPECT_FLOAT_EQ(building->health, had - step);
    // What is left of one strike's store is less than the rest at once.
    if (had > 2.0f * strike + 1.0f) {
        EXPECT_EQ(hit(0.0f), NetDispatchResult::Rejected) << "the rest at once is more than it strikes";
        EXPECT_FLOAT_EQ(building->health, had - step);
    }
}

// What a LAN service is told, as far as the meeting needs it.
struct LanAnswers : online::LobbyCreatedListener, online::LobbyEnteredListener, online::LobbyListListener {
    void OnLobbyCreated(online::LobbyId lobby, online::LobbyCreateResult) override { created = lobby; }
    void OnLobbyEntered(online::LobbyId lobby, online::LobbyEnterResult result) override {
        if (result == online::LobbyEnterResult::Success) entered = lobby;
    }
    void OnLobbyList(uint32_t count, bool) override {
        listed = count;
        listAnswered = true;
    }
    online::LobbyId created = 0, entered = 0;
    uint32_t listed = 0;
    bool listAnswered = false;
};

struct LanSide {
    LanSide(const std::string& name, uint16_t port) {
        online::LanSettings settings;
        settings.userFolder = folder.path();
        settings.personaName = name;
        settings.discoveryPort = port;
        settings.broadcastAddress = "127.255.255.255";
        settings.searchWindow = 0.1;
        service = online::MakeLanService(settings);
        for (online::Listener* l : {static_cast<online::Listener*>(static_cast<online::LobbyCreatedListener*>(&told)),
                                    static_cast<online::Listener*>(static_cast<online::LobbyEnteredListener*>(&told)),
                                    static_cast<online::Listener*>(static_cast<online::LobbyListListener*>(&told))})
            service->Listeners().Register(l);
        service->Start(online::Credentials{});
        service->RequestSignIn();
        service->ProcessFrame();
    }
    ~LanSide() {
        service->Stop();
        service.reset();
    }
    testsupport::TempDir folder;
    LanAnswers told;
    std::unique_ptr<online::Service> service;
};

// The host of a loaded level against a guest over the LAN transport (ENet
// on the loopback): the guest finds the lobby by discovery, starts the
// match honestly, then sends truncated, oversized, out-of-range and unowned
// messages and repeats its creates; at last one that breaks the rules. The
// host neither stops nor grows: what the guest does not own stays as it
// was, its copies stay within their caps, and the rule breaker is dropped
// while the host plays on. Its memory is measured against its own as a
// host that got no such messages: refused messages hold nothing however
// many come, and once the guest is gone the host holds no more than what
// the guest's copies made it load once, and no longer grows.
TEST_F(HostilePeerTest, OverTheLanTransportTheHostHoldsAndDropsTheRuleBreaker) {
    Load();
    Play();
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(true, 0);
    World& world = *game->world;
    const uint16_t port = static_cast<uint16_t>(30000 + (getpid() * 137 + 11) % 20000);
    LanSide host("Host", port), guest("Guest", port);
    ASSERT_TRUE(host.service->IsSignedIn() && guest.service->IsSignedIn());
    std::unique_ptr<RecordingServer> server;
    // Real sockets: both sides pump until the state is there, bounded by
    // the wall clock (generous, for a loaded machine).
    const auto frame = [&] {
        host.service->ProcessFrame();
        guest.service->ProcessFrame();
        if (server) server->Update(FRAME);
        Drain(*guest.service);
    };
    const auto until = [&](const std::function<bool()>& done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) frame();
        return done();
    };
    host.service->CreateLobby();
    ASSERT_TRUE(until([&] { return host.told.created != 0; }, 30));
    bool found = false;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
        guest.told.listAnswered = false;
        guest.service->RequestLobbyList();
        until([&] { return guest.told.listAnswered; }, 10);
        for (uint32_t i = 0; i < guest.told.listed && !found; ++i)
            found = guest.service->GetLobbyByIndex(i) == host.told.created;
    }
    ASSERT_TRUE(found) << "the guest finds the host's lobby on the loopback";
    guest.service->JoinLobby(host.told.created);
    ASSERT_TRUE(until([&] { return guest.told.entered == host.told.created &&
                                   host.service->GetLobbyMemberCount(host.told.created) == 2; }, 60));

    server = std::make_unique<RecordingServer>();
    server->SetService(host.service.get());
    server->ownIdentity = PeerId(host.service->GetUserId());
    server->SetupClients(PeerId(host.told.created));
    server->WelcomeClients();
    server->Reset();
    ASSERT_EQ(server->clients.size(), 1u);
    server->keepOffenders = false;
    const online::UserId hostId = host.service->GetUserId();
    const auto send = [&](const Bytes& b) {
        return guest.service->SendPacket(hostId, b.data(), static_cast<uint32_t>(b.size()), online::SendKind::Reliable);
    };
    NetMsgNetState ready;
    ready.state = NET_STATE_READY_SYNC;
    send(ready.Write());
    ASSERT_TRUE(until([&] { return server->clients[0].state == NET_STATE_READY_SYNC; }, 60));
    NetMsgNetState playing;
    playing.state = NET_STATE_PLAYING;
    send(playing.Write());
    ASSERT_TRUE(until([&] { return server->GetNetState() == NET_STATE_PLAYING; }, 60));

    // Frames of transport and server alone, so that the digests below see
    // the host's things unmoved; then with the game's frames too.
    const auto pump = [&](int frames) {
        for (int i = 0; i < frames; ++i) frame();
    };
    const auto settle = [&] {
        pump(300);
        for (int i = 0; i < 60; ++i) game->Update(FRAME);
    };
    // Refused messages hold no memory (a leak of a few bytes each shows
    // over thousands); a quiet host's holdings vary by far less.
    constexpr size_t kSmall = 64 * 1024;
    // The caches that a match's copies load once, with room to spare (1.3
    // MB measured: a creature and six dwarves).
    constexpr size_t kLoadedOnce = 4 * 1024 * 1024;
    settle();
    const size_t clean = InUse();
    settle();
    const size_t cleanAgain = InUse();
    EXPECT_LT(std::max(clean, cleanAgain) - std::min(clean, cleanAgain), kSmall) << "a quiet host holds still";
    // The barrier of a barrage: the guest's match total of kind 56, which
    // the ordered channel brings after all it sent before.
    const auto barrier = [&](float mark) {
        const Bytes b = MatchStatBytes(0, mark);
        guest.service->SendPacket(hostId, b.data(), static_cast<uint32_t>(b.size()), online::SendKind::Reliable);
        return until([&] { return MatchTotals.opponent[0] == mark; }, 120);
    };

    const HostDigest before = TakeDigest(world);
    std::vector<int32_t> ids;
    for (const auto& [id, health] : before.health) ids.push_back(static_cast<int32_t>(id));
    for (const Ref<ItemEntity>& o : world.objects) ids.push_back(static_cast<int32_t>(o->id));
    // The hostile part: refused messages that no honest client sends but
    // that name what the host holds, out of range or at a wrong size,
    // and creates again and again; none of them a rule breaker's.
    HostileMessages messages(world, ids, 91u);
    int sent = 0;
    const auto skipped = [](const Bytes& b) {
        if (b.empty()) return false;
        const NetCodecEntry* e = FindNetCodecEntry(b[0]);
        // Sizes, directions, speeds, cell flags and the caps are the rules.
        if (!e || !e->SizeFits(b.size()) || e->direction == NetDirection::ServerToClient) return true;
        // The rules' own kinds, the guest's leave, and what a client may
        // rightly do to the host's things (dig, hit, work its rails).
        static const std::set<int> left = {5, 21, 22, 25, 26, 30, 34, 36, 38, 39, 40, 42, 45, 50, 52, 57, 59};
        return left.count(b[0]) != 0;
    };
    const auto barrage = [&] {
        int n = 0;
        for (int i = 0; i < 3000 && n < 1500; ++i) {
            const Bytes b = messages.Next();
            if (b.empty() || skipped(b)) continue;
            if (send(b)) ++n;
        }
        return n;
    };
    sent += barrage();
    ASSERT_TRUE(barrier(4242.0f));
    pump(300);
    const size_t afterOne = InUse();
    for (int round = 1; round < 8; ++round) {
        sent += barrage();
        ASSERT_TRUE(barrier(4242.0f + static_cast<float>(round)));
    }
    pump(300);
    const size_t afterBarrages = InUse();
    EXPECT_LT(std::max(afterOne, afterBarrages) - std::min(afterOne, afterBarrages), kSmall)
        << sent << " refused messages: " << afterOne << " bytes after the first barrage, " << afterBarrages << " after all";
    // Repeated creates of one creature and of more dwarves than a match
    // brings but within it, truncated and oversized forms of both.
    for (int i = 0; i < 50; ++i) {
        NetMsgCreatureSpawn spawn;
        spawn.identifier = 990001;
        std::strcpy(spawn.kindName, "zombie");
        spawn.create = 1;
        spawn.x = world.trackedCell.x * static_cast<float>(world.blockSize);
        spawn.y = world.trackedCell.y * static_cast<float>(world.blockSize);
        send(spawn.Write());
    }
    for (int i = 0; i < static_cast<int>(NET_MAX_PEER_DWARVES); ++i) {
        NetMsgCreateOrMarkEntity dwarf;
        dwarf.identifier = 991000 + i;
        dwarf.create = 1;
        dwarf.owner = 1;
        send(dwarf.Write());
        send(dwarf.Write());
    }
    // The dwarves went last on the ordered channel: once they are there,
    // everything before them was read.
    ASSERT_TRUE(until([&] { return static_cast<size_t>(AIManager::Instance()->remoteWorkers.Size()) >= NET_MAX_PEER_DWARVES; }, 120));
    ASSERT_EQ(server->clients.size(), 1u) << "refusals alone keep the guest in the match";
    EXPECT_EQ(server->rulesBroken, 0);
    int zombies = 0;
    for (IEnemyBase* t : EnemyManager::Instance()->byIdentifier) zombies += t->id == 990001;
    EXPECT_EQ(zombies, 1) << "one copy however often it was announced";
    AIManager* board = AIManager::Instance();
    EXPECT_LE(static_cast<size_t>(board->remoteWorkers.Size()), NET_MAX_PEER_DWARVES);

    const HostDigest after = TakeDigest(world);
    for (const auto& [key, line] : before.lines) {
        if (before.remote.count(key) || key.rfind("target ", 0) == 0) continue;
        const auto found = after.lines.find(key);
        if (found != after.lines.end()) {
            EXPECT_EQ(found->second, line) << key;
        }
    }

    // One more dwarf than a match brings breaks the rules: the guest is
    // told to go and dropped, its copies go, the host plays on.
    NetMsgCreateOrMarkEntity extra;
    extra.identifier = 992000;
    extra.create = 1;
    extra.owner = 1;
    send(extra.Write());
    ASSERT_TRUE(until([&] { return server->clients.empty(); }, 60)) << "the rule breaker is dropped";
    EXPECT_EQ(server->rulesBroken, 1);
    for (int i = 0; i < 200; ++i) send(extra.Write());
    until([&] { return server->packetsOfDropped >= 200; }, 30);
    EXPECT_GE(server->packetsOfDropped, 1u) << "what it still sends is counted, not read";
    for (int i = 0; i < 60; ++i) game->Update(FRAME);
    EXPECT_FALSE(game->paused);

    // The drop's own one-time costs (its banner among them) may land in the
    // first or the second settle; from then on a host that leaks nothing
    // holds still.
    settle();
    settle();
    const size_t afterAll = InUse();
    settle();
    const size_t afterAgain = InUse();
    EXPECT_LT(afterAll, clean + kLoadedOnce) << "the clean host held " << clean << " bytes, this one " << afterAll;
    EXPECT_LT(std::max(afterAll, afterAgain) - std::min(afterAll, afterAgain), kSmall) << "the host no longer grows";
    std::printf("host memory: %zu bytes clean, %zu after %d refused messages and %zu after the guest was dropped\n",
                cleanAgain, afterBarrages, sent, afterAgain);
}

// A block-instance change the host refuses (a cell that is not the
// sender's) leaves the cell as it was, also when it names water.
TEST_F(HostilePeerTest, ARefusedInstanceChangeOfWaterBuildsNoWater) {
    Load();
    Play();
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(true, 0);
    World& world = *game->world;
    int waterType = -1;
    for (size_t i = 0; i < world.blockTypes.size() && waterType < 0; ++i)
        if (world.blockTypes[i] && world.blockTypes[i]->HasPropertyOrParent(PROPERTY_WATER)) waterType = static_cast<int>(i);
    ASSERT_GE(waterType, 0) << "the level has water";
    const vec2<int> cell(world.trackedCell.x, world.trackedCell.y - 2);
    ASSERT_NE(world.CellAt(cell.x, cell.y)->owner & 7, 1);
    const WorldCell before = *world.CellAt(cell.x, cell.y);
    NetMsgSetBlock m;
    m.x = cell.x;
    m.y = cell.y;
    m.typeIndex = waterType;
    m.instance = 1;
    m.player = 1;
    const Bytes bytes = m.Write();
    NetPacket p;
    p.data = bytes.data();
    p.size = bytes.size();
    p.sender = 1;
    p.senderPlayer = 1;
    p.fromPeer = true;
    EXPECT_EQ(DispatchNetPacket(p, NetSide::Host), NetDispatchResult::Rejected);
    EXPECT_EQ(CellWord(*world.CellAt(cell.x, cell.y)), CellWord(before));
    // The same water without the instance flag is built.
    m.instance = 0;
    const Bytes plain = m.Write();
    p.data = plain.data();
    EXPECT_EQ(DispatchNetPacket(p, NetSide::Host), NetDispatchResult::Handled);
    EXPECT_NE(CellWord(*world.CellAt(cell.x, cell.y)), CellWord(before));
}

}  // namespace

namespace {

// A world slice of the kind with the fields as given, whatever they say.
Bytes Slice(uint8_t kind, int32_t width, int32_t height, int32_t first, int32_t count) {
    NetMsgWorldSlice m;
    m.kind = kind;
    Bytes b = m.Write();
    PutNetInt32(b, 4, width);
    PutNetInt32(b, 8, height);
    PutNetInt32(b, 1212, first);
    PutNetInt32(b, 1216, count);
    return b;
}
Bytes Records(int32_t first, int32_t count) {
    Bytes b = NetMsgWorldRecords().Write();
    PutNetInt32(b, 4404, first);
    PutNetInt32(b, 4408, count);
    return b;
}
Bytes LevelValues(int32_t count) {
    Bytes b = NetMsgLevelValues().Write();
    PutNetInt32(b, 4, count);
    return b;
}
Bytes Resized(Bytes b, size_t size) {
    b.resize(size, 0);
    return b;
}

// A host that lies about its world transfer to a joining member's client in
// the real Game: sides, counts and first indices that are negative, past
// what the messages carry, overflowing or beyond the grid, packets shorter
// or longer than their kind, a quarter grid before the cells, records after
// a gap, more level values than the message holds. Each is refused with a
// line; the member's World makes no grid and allocates nothing for a lie,
// and once an honest slice made the grid a lie changes nothing of it.
TEST_F(HostilePeerTest, AClientRefusesAWorldTransferThatLiesAboutItsLengths) {
    std::unique_ptr<online::Service> host = Player();
    std::unique_ptr<online::Service> self = Player();
    Load();
    Play();
    World& world = *game->world;
    const int32_t w = world.width, h = world.height;
    ASSERT_GT(w * h, 200);
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(false, 1);
    world.Clear(true);
    LevelPrism::Reset();
    // What the emptied World still holds of the level it had.
    const size_t cellsHeld = world.cells.capacity(), quarterHeld = world.coarseCells.capacity();
    const std::vector<int32_t> values = [] {
        std::vector<int32_t> v;
        for (const auto& entry : LevelConfig::Instance()->values) v.push_back(entry.value);
        return v;
    }();

    auto client = std::make_unique<MatchClient>();
    client->SetService(self.get());
    client->ownIdentity = PeerId(self->GetUserId());
    client->expectedServer = PeerId(host->GetUserId());
    client->Reset();
    const auto send = [&](const Bytes& b) {
        ASSERT_TRUE(host->SendPacket(self->GetUserId(), b.data(), static_cast<uint32_t>(b.size()),
                                     online::SendKind::Reliable));
        self->ProcessFrame();
        client->Update(1.0f / 60.0f);
        game->Update(1.0f / 60.0f);
    };
    send(NetMsgServerHello().Write());
    ASSERT_EQ(client->GetNetState(), NET_STATE_READY_SYNC);

    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const struct {
        const char* lie;
        Bytes packet;
        const wchar_t* kind;
    } before[] = {
        {"a world too wide and too tall", Slice(7, 1000000, 1000000, 0, 100), L"NetMsgWorldCells"},
        {"a world of a side past the cap", Slice(7, NET_MAX_WORLD_SIDE + 1, h, 0, 100), L"NetMsgWorldCells"},
        {"a negative width", Slice(7, -5, h, 0, 100), L"NetMsgWorldCells"},
        {"sides whose product overflows", Slice(7, kMax, kMax, 0, 100), L"NetMsgWorldCells"},
        {"no slots", Slice(7, w, h, 0, 0), L"NetMsgWorldCells"},
        {"more slots than a slice holds", Slice(7, w, h, 0, 101), L"NetMsgWorldCells"},
        {"a negative count", Slice(7, w, h, 0, -1), L"NetMsgWorldCells"},
        {"a negative first slot", Slice(7, w, h, -1, 100), L"NetMsgWorldCells"},
        {"a first slot whose end overflows", Slice(7, w, h, kMax - 50, 100), L"NetMsgWorldCells"},
        {"slots past the grid's end", Slice(7, w, h, w * h - 10, 100), L"NetMsgWorldCells"},
        {"a slice a byte short", Resized(Slice(7, w, h, 0, 100), NetMsgWorldSlice::SIZE - 1), L"NetMsgWorldCells"},
        {"a slice a byte long", Resized(Slice(7, w, h, 0, 100), NetMsgWorldSlice::SIZE + 1), L"NetMsgWorldCells"},
        {"a quarter grid before the cells", Slice(8, w, h, 0, 100), L"NetMsgWorldQuarterGrid"},
        {"more records than a message holds", Records(0, 101), L"NetMsgWorldRecords"},
        {"a negative first record", Records(-1, 1), L"NetMsgWorldRecords"},
        {"records past the cap", Records(NET_MAX_WORLD_RECORDS - 50, 100), L"NetMsgWorldRecords"},
        {"records after a gap", Records(500, 100), L"NetMsgWorldRecords"},
        {"records a byte short", Resized(Records(0, 1), NetMsgWorldRecords::SIZE - 1), L"NetMsgWorldRecords"},
        {"more level values than the message holds", LevelValues(51), L"NetMsgLevelValues"},
        {"a negative count of level values", LevelValues(-1), L"NetMsgLevelValues"},
        {"the least count there is", LevelValues(kMin), L"NetMsgLevelValues"},
    };
    for (const auto& c : before) {
        SCOPED_TRACE(c.lie);
        log->lines.clear();
        send(c.packet);
        EXPECT_GE(log->CountContaining(std::wstring(c.kind) + L" refused"), 1u);
        EXPECT_EQ(world.width, 0);
        EXPECT_EQ(world.height, 0);
        EXPECT_EQ(world.cells.capacity(), cellsHeld) << "no grid is made for a lie";
        EXPECT_EQ(world.coarseCells.capacity(), quarterHeld);
        EXPECT_TRUE(world.boxes.empty());
        EXPECT_EQ(client->GetNetState(), NET_STATE_READY_SYNC);
    }
    std::vector<int32_t> valuesNow;
    for (const auto& entry : LevelConfig::Instance()->values) valuesNow.push_back(entry.value);
    EXPECT_EQ(valuesNow, values) << "the level's values as they were";

    // An honest first slice makes the grid; lies after it leave the grid
    // as the slice left it.
    Bytes honest = Slice(7, w, h, 0, 100);
    for (int32_t i = 0; i < 100; ++i) {
        WorldCell cell;
        cell.fg = -1;
        cell.bg = -1;
        NetPutWorldCell(&honest[NetMsgWorldSlice::SLOTS_AT + static_cast<size_t>(i) * NetMsgWorldSlice::SLOT_BYTES], cell);
    }
    send(honest);
    ASSERT_EQ(world.width, w);
    ASSERT_EQ(world.cells.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
    const std::vector<WorldCell> cells = world.cells;
    const size_t quarter = world.coarseCells.size();
    Bytes wrongType = Slice(7, w, h, 0, 1);
    WorldCell alien;
    alien.fg = 30000;
    NetPutWorldCell(&wrongType[NetMsgWorldSlice::SLOTS_AT], alien);
    const struct {
        const char* lie;
        Bytes packet;
    } after[] = {
        {"another world's size", Slice(7, w + 1, h, 0, 100)},
        {"another world's size in the quarter grid", Slice(8, w, h + 2, 0, 100)},
        {"slots past the grid's end", Slice(7, w, h, w * h - 50, 100)},
        {"quarter entries past the grid's end", Slice(8, w, h, static_cast<int32_t>(quarter) - 10, 100)},
        {"a block type past the table", wrongType},
    };
    for (const auto& c : after) {
        SCOPED_TRACE(c.lie);
        log->lines.clear();
        send(c.packet);
        EXPECT_GE(log->CountContaining(L" refused"), 1u);
        EXPECT_EQ(world.width, w);
        EXPECT_EQ(world.height, h);
        EXPECT_EQ(world.coarseCells.size(), quarter);
        ASSERT_EQ(world.cells.size(), cells.size());
        size_t changed = 0;
        for (size_t i = 0; i < cells.size(); ++i)
            changed += world.cells[i].fg != cells[i].fg || world.cells[i].bg != cells[i].bg;
        EXPECT_EQ(changed, 0u);
    }
    EXPECT_TRUE(client->IsActive()) << "refusals leave the member in the transfer";
    client.reset();
    TimerManager::ClearInstance();
    MatchStatsActive = 0;
}

}  // namespace
