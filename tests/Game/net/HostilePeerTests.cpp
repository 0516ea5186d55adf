// The host's server in play on a loaded level with a listed client that
// turns hostile: for ten minutes of game time, a sixtieth of a second a
// step, the client sends random bytes and crafted messages (every kind at wrong sizes,
// counts, indices and cells out of range, numbers that are not finite, the
// identifiers of what the host holds, other players' indices), and a
// stranger sends some too. The host must not crash, what the client may not
// own must stay as it was but for the health that accepted hits took, and
// cells may change only where accepted block and flag messages said.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HubPlayers.h"
#include "LobbyFixtures.h"
#include "PlayingGameFixture.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "net/GOGServer.h"
#include "net/MatchStatistics.h"
#include "net/NetCodec.h"
#include "net/NetMessages.h"
#include "net/NetworkBase.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "online/TestHub.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"
#include "data/BlockType.h"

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
class RecordingServer : public GOGServer {
public:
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
        for (size_t i = 0; i < board->workers.Size(); ++i) {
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
    const GalaxyID hostId(hostService->GetUserId());
    // The two meet in a lobby of the hub, the host its owner.
    hostService->CreateLobby();
    hostService->ProcessFrame();
    ASSERT_EQ(hub.lobbies.size(), 1u);
    const online::LobbyId lobbyId = hub.lobbies.begin()->first;
    clientService->JoinLobby(lobbyId);
    clientService->ProcessFrame();
    hostService->ProcessFrame();
    ASSERT_EQ(hostService->GetLobbyMemberCount(lobbyId), 2u);

    auto server = std::make_unique<RecordingServer>();
    server->SetService(hostService.get());
    server->ownIdentity = GalaxyID(hostService->GetUserId());
    server->SetupClients(GalaxyID(lobbyId));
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
        if (!before.lines.count(key))
            EXPECT_TRUE(after.remote.count(key) || accepted.leftByHits.count(key))
                << key << " appeared as the host's own: " << line;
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
