// A joining member's client in the real Game: the level the loading steps
// made stands for the host's; its cells, quarter grid, records and header
// reach the member's emptied World through the client, and the end of the
// transfer finishes the level there and starts play. The host's word on a
// captive's owner stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "HubPlayers.h"
#include "LobbyFixtures.h"
#include "PlayingGameFixture.h"
#include "creatures/EnemyMessages.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "monsters/MonstersManager.h"
#include "monsters/YetiNew.h"
#include "framework/core/TimerManager.h"
#include "net/MatchClient.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "objects/ChestEntity.h"
#include "objects/SignEntity.h"
#include "online/TestHub.h"
#include "session/BBox.h"
#include "ui/FastPanelDialog.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gametest::PlayingGameTest;

// The host's packets of a World, every cell sent unrevealed.
std::vector<Bytes> WorldPackets(const World& world, vec2<int> own, vec2<int> other) {
    std::vector<Bytes> out;
    const auto slices = [&](uint8_t kind, size_t entries, auto put) {
        for (size_t first = 0; first < entries; first += NetMsgWorldSlice::SLOTS) {
            NetMsgWorldSlice slice;
            slice.kind = kind;
            slice.width = world.width;
            slice.height = world.height;
            slice.first = static_cast<int32_t>(first);
            slice.count = static_cast<int32_t>(std::min<size_t>(NetMsgWorldSlice::SLOTS, entries - first));
            for (int32_t i = 0; i < slice.count; ++i)
                put(&slice.slots[static_cast<size_t>(i) * NetMsgWorldSlice::SLOT_BYTES],
                    first + static_cast<size_t>(i));
            out.push_back(slice.Write());
        }
    };
    slices(7, world.cells.size(), [&](uint8_t* slot, size_t i) {
        WorldCell cell = world.cells[i];
        cell.flags |= CELL_UNREVEALED;
        NetPutWorldCell(slot, cell);
    });
    slices(8, world.coarseCells.size(), [&](uint8_t* slot, size_t i) { NetPutCoarseCell(slot, world.coarseCells[i]); });
    for (size_t first = 0; first < world.boxes.size(); first += NetMsgWorldRecords::RECORDS) {
        NetMsgWorldRecords records;
        records.first = static_cast<int32_t>(first);
        records.count = static_cast<int32_t>(std::min<size_t>(NetMsgWorldRecords::RECORDS, world.boxes.size() - first));
        for (int32_t i = 0; i < records.count; ++i)
            NetPutBox(&records.records[static_cast<size_t>(i) * NetMsgWorldRecords::RECORD_BYTES],
                      world.boxes[first + static_cast<size_t>(i)]);
        out.push_back(records.Write());
    }
    NetMsgWorldHeader header;
    header.dayPhase = 0;
    header.horizonRow = static_cast<uint8_t>(world.horizonRow);
    header.homes[0] = own;
    header.homes[1] = other;
    out.push_back(header.Write());
    out.push_back(NetMsgLevelValues().Write());
    return out;
}

// The host's world objects as its match start announces them (kind 33,
// mode 0), with the type each is to be copied as.
struct HostBuilding {
    Bytes packet;
    uint32_t id = 0;
    HashStringBase<32> type;
    vec2<int> cell;
};
std::vector<HostBuilding> BuildingPackets(World& world) {
    std::vector<HostBuilding> out;
    for (const Ref<ItemEntity>& object : world.objects) {
        if (!object || !object->item || object->removed) continue;
        const Item& type = *object->item;
        if (type.bits.Has(PROPERTY_SIGN) || type.bits.Has(PROPERTY_USER_ENTITY) || type.bits.Has(PROPERTY_WAREHOUSE) ||
            type.name == HashStringBase<32>("home_enemy"))
            continue;
        NetMsgEnemyBuilding m;
        m.identifier = static_cast<int32_t>(object->id);
        m.typeHash = static_cast<int32_t>(type.name.hash);
        const vec2<int> cell = object->GetCell();
        const float b = static_cast<float>(world.blockSize);
        m.position = vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b);
        std::vector<uint8_t> state;
        const int n = object->GetSyncData(state, NetMsgEnemyBuilding::STATE_BYTES);
        std::copy(state.begin(), state.begin() + std::max(n, 0), m.state.begin());
        out.push_back({m.Write(), object->id, type.name, cell});
    }
    return out;
}

class ClientGameTest : public PlayingGameTest {
protected:
    ~ClientGameTest() override {
        client.reset();
        TimerManager::ClearInstance();
        NetworkHelper::ClearInstance();
        MatchStatsActive = 0;
        MatchType = MATCH_NONE;
    }

    std::unique_ptr<online::Service> Player() { return testsupport::SignedInPlayer(hub); }
    void Send(const Bytes& b) {
        ASSERT_TRUE(
            host->SendPacket(self->GetUserId(), b.data(), static_cast<uint32_t>(b.size()), online::SendKind::Reliable));
    }
    // One frame of the member: its client, then its game.
    void Frame() {
        self->ProcessFrame();
        client->Update(FRAME);
        game->Update(FRAME);
    }
    // The member's client, greeted by the host and ready for the world.
    void Connect() {
        client = std::make_unique<MatchClient>();
        client->SetService(self.get());
        client->ownIdentity = PeerId(self->GetUserId());
        client->expectedServer = PeerId(host->GetUserId());
        client->Reset();
        Send(NetMsgServerHello().Write());
        Frame();
        ASSERT_EQ(client->GetNetState(), NET_STATE_READY_SYNC);
    }
    static const ItemEntity* ObjectOf(const World& world, const char* item) {
        for (const Ref<ItemEntity>& object : world.objects)
            if (object->item && object->item->name == HashStringBase<32>(item) && !object->removed) return object.Get();
        return nullptr;
    }

    online::TestHub hub;
    std::unique_ptr<online::Service> host;
    std::unique_ptr<online::Service> self;
    std::unique_ptr<MatchClient> client;
};

TEST_F(ClientGameTest, TheTransferredLevelIsFinishedWithBothHomesAndPlayBegins) {
    hub.personaNames = {"H\xc3\xb8st"};
    host = Player();
    self = Player();
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> own = world.trackedCell;
    ASSERT_TRUE(world.IsInGrid(own.x, own.y));
    const vec2<int> other(own.x > world.width / 2 ? own.x - 30 : own.x + 30, own.y);
    // The host's main chest, a cell beside its home.
    const vec2<int> chestCell(own.x + 2, own.y);
    const ItemEntity* hostsChest =
        world.CreateEntity(world.FindItem(HashStringBase<32>("biome_main_chest")), chestCell);
    ASSERT_NE(hostsChest, nullptr);
    const int32_t chestId = static_cast<int32_t>(hostsChest->id);
    const std::vector<Bytes> packets = WorldPackets(world, own, other);
    const std::vector<HostBuilding> buildings = BuildingPackets(world);
    ASSERT_GE(buildings.size(), 1u) << "the level has world objects of its own";
    const std::vector<WorldCell> hostCells = world.cells;
    const size_t hostBoxes = world.boxes.size();

    // The member's level before the host's world arrives, as its lobby
    // leaves it: the Game in a network match over a World without a grid.
    game->multiplayer = 1;
    nettest::TestLobby* lobby = nettest::InstallPlayingLobby(false, 1);
    lobby->travellingWorkers.resize(4);
    world.Clear(true);
    LevelPrism::Reset();
    AIManager* board = AIManager::Instance();
    const int clan = board->CountClanWorkers() + board->newWorkerCount;

    Connect();
    if (HasFatalFailure()) return;
    for (const Bytes& p : packets) Send(p);
    Frame();
    ASSERT_EQ(world.width * world.height, static_cast<int>(hostCells.size()));
    EXPECT_EQ(world.boxes.size(), hostBoxes);
    EXPECT_EQ(ObjectOf(world, "home"), nullptr) << "no home before the transfer ends";

    const int torch = world.FindResourceIndex(HashStringBase<32>("torch"));
    ASSERT_GE(torch, 0);
    EXPECT_EQ(world.GetResourceAmount(torch), 0) << "the member's stock starts empty";
    const int due = board->workersToAdd;
    Send(NetMsgWorldComplete().Write());
    // The client alone, so the board's arrivals have not taken the dwarves due yet.
    self->ProcessFrame();
    client->Update(FRAME);
    EXPECT_EQ(client->GetNetState(), NET_STATE_PLAYING);
    EXPECT_EQ(board->workersToAdd, clan < 4 ? 4 - clan : due)
        << "the clan is brought to the four dwarves the lobby took";
    EXPECT_EQ(MatchStatsActive, 1);
    EXPECT_TRUE(NetSendEnabled);
    for (size_t i = 0; i < hostCells.size(); i += 97) {
        ASSERT_EQ(world.cells[i].fg, hostCells[i].fg) << "cell " << i;
        ASSERT_EQ(world.cells[i].bg, hostCells[i].bg) << "cell " << i;
    }

    const ItemEntity* home = ObjectOf(world, "home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->GetCell(), own);
    EXPECT_EQ(world.trackedObjectId, static_cast<int32_t>(home->id));
    const ItemEntity* enemyHome = ObjectOf(world, "home_enemy");
    ASSERT_NE(enemyHome, nullptr);
    EXPECT_EQ(enemyHome->GetCell(), other);
    std::vector<const SignEntity*> signs;
    for (const Ref<ItemEntity>& object : world.objects)
        if (auto* sign = dynamic_cast<const SignEntity*>(object.Get()); sign && !sign->removed) signs.push_back(sign);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0]->GetCell(), vec2<int>(other.x, other.y - 1));
    EXPECT_EQ(signs[0]->GetText(), L"H\u00f8st") << "the opponent's name from UTF-8";

    // The member's colony gets its own start kit, on its panel too, and the
    // recipes a match keeps locked stay locked.
    for (const auto& [name, amount] : {std::pair<const char*, int>{"torch", 40}, {"ladder", 10}, {"smithy", 1}})
        EXPECT_EQ(world.GetResourceAmount(world.FindResourceIndex(HashStringBase<32>(name))), amount) << name;
    ASSERT_TRUE(game->hud);
    EXPECT_EQ(game->hud->slots[1], torch);
    const Recipe* portal = world.FindRecipe(HashStringBase<32>("portal_biome"));
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(portal->allowed);

    const LevelPrism* prism = LevelPrism::PeekInstance();
    ASSERT_NE(prism, nullptr);
    EXPECT_EQ(prism->width, world.width);
    EXPECT_EQ(prism->height, world.height);
    EXPECT_FALSE(world.TestCellFlag(own.x, own.y, CELL_UNREVEALED)) << "the home is revealed";
    EXPECT_TRUE(world.TestCellFlag(other.x, other.y + 3, CELL_UNREVEALED)) << "the opponent's is not";

    const std::vector<std::string> lines = PlainLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "change state to PLAYING"), lines.end());

    // The host's buildings, as its match start sends them, stand here as
    // the host's copies, announced to no one.
    for (const HostBuilding& b : buildings) Send(b.packet);
    Frame();
    for (const HostBuilding& b : buildings) {
        const ItemEntity* copy = world.FindEntityById(static_cast<int>(b.id));
        ASSERT_NE(copy, nullptr) << b.type.ToString();
        EXPECT_EQ(copy->item->name, b.type);
        EXPECT_EQ(copy->GetCell(), b.cell) << b.type.ToString();
        EXPECT_TRUE(copy->remote);
        EXPECT_EQ(copy->copyOwnerKey, 0) << "the host's";
    }
    EXPECT_TRUE(world.enemyBuildings.empty());

    // The host's dig of its chest names the chest by the identifier the
    // host gave it at the match's start: the copy opens. The same name at
    // another cell is refused and opens nothing.
    auto* chest = dynamic_cast<ChestEntity*>(world.FindEntityById(chestId));
    ASSERT_NE(chest, nullptr);
    const auto dig = [&](const vec2<int>& at) {
        NetMsgDestroyBlock m;
        m.x = at.x;
        m.y = at.y;
        m.objectId = chestId;
        m.withDrops = 1;
        return m.Write();
    };
    log->lines.clear();
    Send(dig(vec2<int>(chestCell.x + 1, chestCell.y)));
    Frame();
    EXPECT_TRUE(log->Has(L"NetMsgDestroyBlock refused: object " + std::to_wstring(chestId) + L" is not at the cell",
                         engLog::LEVEL_ERROR));
    EXPECT_FALSE(chest->IsInState(ChestEntity::STATE_OPENING) || chest->IsInState(ChestEntity::STATE_OPEN));
    Send(dig(chestCell));
    Frame();
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_OPENING) || chest->IsInState(ChestEntity::STATE_OPEN));
    EXPECT_FALSE(chest->openedHere) << "the host opened it";
    EXPECT_EQ(world.FindEntityById(chestId), chest) << "a chest opens, it does not go";

    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_TRUE(client->IsActive());
}

// The host's word on a captive's owner stands at a client: a yeti the host
// gives this side becomes its own, and one a third player took (the host
// relays what it checked) becomes that player's, not refused because the
// host is not its owner.
TEST_F(ClientGameTest, AYetisOwnerAsTheHostSaysItStandsForThisSideAndForAThirdPlayer) {
    host = Player();
    self = Player();
    Load();
    Play();
    World& world = *game->world;
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(false, 1);
    Connect();
    if (HasFatalFailure()) return;
    // The biome match's captive, on this planet's level.
    MonstersManager* monsters = MonstersManager::Instance();
    for (FaunaRecord& record : monsters->fauna)
        if (record.name == HashStringBase<32>("yeti_biome")) record.enabled = true;

    const struct {
        const char* what;
        int32_t owner;
        bool remote;
    } cases[] = {{"given to this side", 1, false}, {"taken by a third player", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log->lines.clear();
        const vec2<int> at(world.trackedCell.x + 4, world.trackedCell.y - 2);
        Ref<YetiNew> yeti(
            dynamic_cast<YetiNew*>(monsters->CreateCreature(HashStringBase<32>("yeti_biome"), &at, 0)));
        ASSERT_NE(yeti.Get(), nullptr);
        // The host's captive, copied here.
        yeti->remote = true;
        yeti->ownerKey = 0;
        EnemyManager::Instance()->SortTargets();
        NetMsgCreatureOwner m;
        m.identifier = static_cast<int32_t>(yeti->id);
        m.owner = c.owner;
        Send(m.Write());
        Frame();
        EXPECT_EQ(yeti->ownerKey, c.owner);
        EXPECT_EQ(yeti->remote, c.remote);
        EXPECT_EQ(log->CountContaining(L"NetMsgCreatureOwner"), 0u) << "nothing refused";
        yeti->removed = true;
    }
}

}  // namespace
