// The host's server in play on a level the real Game loaded, with one listed
// client: the host's dropped objects reach the client when they are made
// and again where they come to rest; the client's dropped objects and
// buildings become copies here, moved, updated and removed by their owner
// alone, within what the host lets a client make; a client's dwarf is
// copied and handed on to a second client only when it names its sender as
// its owner; what the host builds and removes in play is announced; the
// mana a spell costs counts in the match and reaches the client.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "HubPlayers.h"
#include "LobbyFixtures.h"
#include "PlayingGameFixture.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerMessages.h"
#include "net/MatchServer.h"
#include "net/MatchStatistics.h"
#include "net/NetCodec.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "objects/BattleEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "online/TestHub.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gametest::PlayingGameTest;

// The client is played by hand: no second game runs. The tests write its packets with the real
// message classes, pass them over an in-process hub, and then look at the host's world, its list
// of clients and the packets that came back. A test calls Host once, queues messages with Send,
// lets Frame handle them and reads the answers with Arrived.
class HostInPlayGameTest : public PlayingGameTest {
protected:
    ~HostInPlayGameTest() override {
        // Members are destroyed after this body, so without the explicit reset the server would
        // still be alive when the NetworkHelper instance is cleared. The globals below outlive the
        // fixture and would carry this match into the next test of the process.
        server.reset();
        NetworkHelper::ClearInstance();
        MatchStatsActive = false;
        MatchType = MATCH_NONE;
        MatchOver = 0;
    }

    // The loaded level in play, hosted for one client (and a second one
    // when asked) that reports ready and playing, the match's start
    // announcements taken.
    void Host(bool withSecond = false) {
        // A failed ASSERT returns from this helper alone, not from the test that called it; a test
        // that must not go on after a failed start has to ask HasFatalFailure() itself.
        Load();
        Play();
        ASSERT_NE(WaitForFirstDwarf(), nullptr);
        game->multiplayer = 1;
        nettest::InstallPlayingLobby(true, 0);
        host = testsupport::SignedInPlayer(hub);
        client = testsupport::SignedInPlayer(hub);
        const online::LobbyId lobby = testsupport::MeetInLobby(hub, *host, *client);
        ASSERT_NE(lobby, 0u);
        if (withSecond) {
            // Room for a third member has to be there before the second client asks to join.
            hub.lobbies[lobby].maxMembers = 3;
            second = testsupport::SignedInPlayer(hub);
            second->JoinLobby(lobby);
            second->ProcessFrame();
            host->ProcessFrame();
        }
        server = std::make_unique<MatchServer>();
        server->SetService(host.get());
        server->ownIdentity = PeerId(host->GetUserId());
        server->SetupClients(PeerId(lobby));
        server->WelcomeClients();
        server->Reset();
        // The host is not listed as a client of its own, so two lobby members give one entry and
        // three give two.
        ASSERT_EQ(server->clients.size(), withSecond ? 2u : 1u);
        // The two states go out in this order with a frame after each, and a second client reports
        // in the same frame as the first; the server is expected to be playing only after both
        // rounds.
        for (int state : {NET_STATE_READY_SYNC, NET_STATE_PLAYING}) {
            NetMsgNetState m;
            m.state = state;
            const Bytes b = m.Write();
            Send(b);
            if (second)
                ASSERT_TRUE(second->SendPacket(host->GetUserId(), b.data(), static_cast<uint32_t>(b.size()),
                                               online::SendKind::Reliable));
            Frame();
        }
        ASSERT_EQ(server->GetNetState(), NET_STATE_PLAYING);
        Frame();
        // Reading empties the queue, so what a test later gets from Arrived was sent after this
        // point.
        Arrived();
        if (second) testsupport::ArrivedPackets(*second);
    }
    // The player index the host gave the client of the service.
    int32_t PlayerOf(const online::Service& s) const {
        // A service that is not listed gives -1, which a check for an index above 0 catches
        // together with the host's own 0.
        for (const auto& c : server->clients)
            if (c.identity == PeerId(s.GetUserId())) return c.playerIndex;
        return -1;
    }
    void Frame() {
        // The transport goes first, so that packets queued by Send are there when the server
        // updates. The server goes before the game, so that the game's step already works on what
        // the client's messages changed. Clock, server and game all move by the same FRAME.
        host->ProcessFrame();
        GameClock += FRAME;
        server->Update(FRAME);
        game->Update(FRAME);
    }
    // This only queues the packet: the host handles it in the next Frame, so several calls before
    // one Frame are handled together.
    void Send(const Bytes& b) {
        ASSERT_TRUE(client->SendPacket(host->GetUserId(), b.data(), static_cast<uint32_t>(b.size()),
                                       online::SendKind::Reliable));
    }
    std::vector<Bytes> Arrived() { return testsupport::ArrivedPackets(*client); }

    // An empty cell a few rows above the home, with empty cells above it.
    vec2<int> AirAboveHome() const {
        const World& world = *game->world;
        const vec2<int> home = world.trackedCell;
        // The first fit in this order of columns wins, each searched from its lowest row upwards.
        // With the home at (20, 30) the first try is (23, 28), which needs (23, 28), (23, 27) and
        // (23, 26) to be empty; the last row tried in that column is 23.
        for (int dx : {3, -3, 4, -4, 5, -5, 2, -2})
            for (int y = home.y - 2; y > home.y - 8; --y) {
                bool clear = true;
                for (int up = 0; up < 3 && clear; ++up) {
                    // A null cell lies outside the level and counts as blocked; a foreground index
                    // below 0 means an empty cell.
                    const WorldCell* c = world.CellAt(home.x + dx, y - up);
                    clear = c && c->fg < 0;
                }
                if (clear) return vec2<int>(home.x + dx, y);
            }
        // No grid contains this cell, so IsInGrid on the result tells a test that no place was
        // found.
        return vec2<int>(-1, -1);
    }
    vec2<float> CentreOf(const vec2<int>& cell) const {
        const float b = static_cast<float>(game->world->blockSize);
        // Half a block is added to reach the middle: with blocks of 32 pixels, cell (4, 2) gives
        // (144, 80).
        return vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b);
    }
    int Stone() const { return game->world->FindResourceIndex(HashStringBase<32>("stone")); }

    // The client's own dropped object as its side would announce it.
    Bytes ClientObject(uint32_t id, int resource, const vec2<float>& at) const {
        // A real entity supplies the record, so its fields are laid out as GetNetState writes
        // them. The entity serves only for that and is released when the call returns.
        Ref<DynamicEntity> theirs(new DynamicEntity(resource, -1));
        // The caller's identifier replaces the entity's own, so a test can name a free one or one
        // that the host already holds.
        theirs->id = id;
        theirs->SetPosition(at.x, at.y);
        theirs->SetExtent(24.0f, 24.0f);
        NetMsgEntityFull m;
        m.record = theirs->GetNetState();
        m.player = 1;
        return m.Write();
    }
    // Names an object announced earlier by its identifier alone; unlike ClientObject it carries no
    // resource, so it can move an object but not describe a new one.
    static Bytes Motion(uint32_t id, const vec2<float>& at, bool resting) {
        NetMsgEntityState m;
        m.identifier = static_cast<int32_t>(id);
        m.position = at;
        m.resting = resting ? 1 : 0;
        m.visible = 1;
        return m.Write();
    }
    static Bytes Building(int32_t id, const char* type, const vec2<float>& at, int32_t mode) {
        // Mode 0 announces a new building of the given type at the point; mode 1 removes the one
        // that has the identifier. The type travels as a hash, cast because the field is signed.
        NetMsgEnemyBuilding m;
        m.identifier = id;
        m.typeHash = static_cast<int32_t>(HashStringBase<32>(type).hash);
        m.position = at;
        m.mode = mode;
        return m.Write();
    }
    size_t CopiesWithId(uint32_t id) const {
        size_t n = 0;
        // Empty slots and invisible objects are left out. The owner is not asked, so an object of
        // the host's with the same identifier would count too.
        for (const Ref<DynamicEntity>& o : game->world->dynamicObjects) n += o && o->visible && o->id == id;
        return n;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // server goes before the service whose raw pointer it was given, and the services go before
    // the hub that connects them.
    online::TestHub hub;
    std::unique_ptr<online::Service> host;
    std::unique_ptr<online::Service> client;
    // Null unless Host was called with true; Host tests the pointer before it sends anything for
    // it.
    std::unique_ptr<online::Service> second;
    std::unique_ptr<MatchServer> server;
};

TEST_F(HostInPlayGameTest, TheHostsDroppedObjectIsAnnouncedAndWhereItComesToRestFollows) {
    Host();
    World& world = *game->world;
    const vec2<int> air = AirAboveHome();
    ASSERT_TRUE(world.IsInGrid(air.x, air.y));
    ASSERT_GE(Stone(), 0);
    std::vector<DynamicEntity*> made;
    const vec2<float> from = CentreOf(air);
    world.SpawnResource(made, Stone(), 1, from.x, from.y, 0);
    ASSERT_EQ(made.size(), 1u);
    // The Ref keeps the object alive through the frames, because its position is read again at the
    // end.
    const Ref<DynamicEntity> object(made[0]);
    const int32_t id = static_cast<int32_t>(object->id);

    bool announced = false;
    Bytes corrected;
    // The bound keeps the test from running forever if the object never comes to rest; at sixty
    // steps a second, 600 frames are ten seconds of game time.
    for (int frame = 0; frame < 600 && corrected.empty(); ++frame) {
        Frame();
        for (const Bytes& b : Arrived()) {
            // The kind is in byte 0 and the identifier in bytes 4 to 7, so anything shorter than 8
            // bytes is passed over before either is read.
            if (b.size() < 8 || GetNetInt32(b.data(), 4) != id) continue;
            if (b[0] == NetMsgEntityFull::KIND) announced = true;
            if (b[0] == NetMsgEntityState::KIND) {
                EXPECT_TRUE(announced) << "the copy is made before it is corrected";
                // The rest of this frame's packets are still read, so if several motions arrive
                // together the last one is kept.
                corrected = b;
            }
        }
    }
    ASSERT_FALSE(corrected.empty()) << "the object came to rest and its motion went to the client";
    NetMsgEntityState m;
    ASSERT_TRUE(m.Read(NetMessage{corrected.data(), corrected.size(), 0}));
    EXPECT_EQ(m.resting, 1);
    EXPECT_EQ(m.position, object->position) << "where it lies now";
    // Rows count downwards, so a greater y is lower in the level.
    EXPECT_GT(m.position.y, from.y) << "it fell";
}

TEST_F(HostInPlayGameTest, AClientsDroppedObjectBecomesItsCopyThatOnlyItsMotionMoves) {
    Host();
    World& world = *game->world;
    const vec2<int> air = AirAboveHome();
    ASSERT_TRUE(world.IsInGrid(air.x, air.y));
    // The identifier has to be one that the loaded level does not use, or the lookup below could
    // find an object that is not the client's.
    constexpr uint32_t kId = 0x51500001u;
    Send(ClientObject(kId, Stone(), CentreOf(air)));
    Frame();
    DynamicEntity* copy = world.FindDynamicObjectById(kId).first;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->remote);
    EXPECT_EQ(copy->announcedBy, 1) << "the transport's player, the client's";
    EXPECT_EQ(copy->resourceIndex, Stone());
    EXPECT_LT(std::fabs(copy->position.x - CentreOf(air).x), 1.0f);
    EXPECT_TRUE(world.netCreations.empty()) << "a copy is not announced back";

    // Its owner's motion moves it; a second announcement makes no second copy.
    const vec2<float> there = CentreOf(vec2<int>(air.x, air.y - 2));
    // Both messages name the same point, so the position alone could not show that the repeated
    // announcement was refused; the count of copies does.
    Send(ClientObject(kId, Stone(), there));
    Send(Motion(kId, there, true));
    Frame();
    EXPECT_EQ(CopiesWithId(kId), 1u);
    // The comparison is exact although the game has run a step since: a copy that fell by the
    // host's own physics would already be lower.
    EXPECT_EQ(copy->position, there);
    EXPECT_TRUE(copy->resting);

    // What the host does not let a client make or move: a resource past the
    // table, a point outside the level, the host's own object.
    Send(ClientObject(0x51500002u, static_cast<int>(world.resources.size()), CentreOf(air)));
    // In this message only x is out of the level and in the next only y, so each refusal hangs on
    // a single coordinate.
    Send(ClientObject(0x51500003u, Stone(), vec2<float>(-50.0f, CentreOf(air).y)));
    Send(ClientObject(0x51500004u, Stone(), vec2<float>(CentreOf(air).x, 1.0e9f)));
    std::vector<DynamicEntity*> made;
    world.SpawnResource(made, Stone(), 1, CentreOf(air).x, CentreOf(air).y, 0);
    ASSERT_EQ(made.size(), 1u);
    const Ref<DynamicEntity> own(made[0]);
    // Without the random start of a spawned unit (up to 80 px/s a side),
    // which alone would carry it over a pixel in the frame.
    own->velocity = vec2<float>();
    const vec2<float> ownAt = own->position;
    Send(ClientObject(own->id, Stone(), there));
    Send(Motion(own->id, there, true));
    Frame();
    for (uint32_t refused : {0x51500002u, 0x51500003u, 0x51500004u}) EXPECT_EQ(CopiesWithId(refused), 0u) << refused;
    EXPECT_FALSE(own->remote);
    EXPECT_LT(std::fabs(own->position.x - ownAt.x), 1.0f) << "the host's object is the host's to move";
    EXPECT_EQ(server->clients.size(), 1u) << "refusals alone drop no one";
}

TEST_F(HostInPlayGameTest, MoreDroppedObjectsThanAClientMayHoldDropTheClient) {
    Host();
    const vec2<int> air = AirAboveHome();
    // The loop runs to the cap inclusive and so sends one object too many, each under its own
    // identifier; all of them wait for the one Frame below.
    for (uint32_t i = 0; i <= NET_MAX_PEER_OBJECTS; ++i) Send(ClientObject(0x52000000u + i, Stone(), CentreOf(air)));
    Frame();
    size_t copies = 0;
    // Visibility is not asked here, unlike in CopiesWithId: each object still held under player 1
    // counts.
    for (const Ref<DynamicEntity>& o : game->world->dynamicObjects) copies += o && o->announcedBy == 1;
    EXPECT_EQ(copies, NET_MAX_PEER_OBJECTS);
    EXPECT_TRUE(server->clients.empty()) << "the rule breaker is dropped";
}

TEST_F(HostInPlayGameTest, AClientsBuildingIsCopiedInTheLevelAndOnlyItsOwnerRemovesIt) {
    Host();
    World& world = *game->world;
    const vec2<int> air = AirAboveHome();
    // Both types must exist in the level's data. Otherwise the copies could not be made, and the
    // refused beds further down might be refused merely for an unknown type.
    ASSERT_NE(world.FindItem(HashStringBase<32>("elf_hut")), nullptr);
    ASSERT_NE(world.FindItem(HashStringBase<32>("bed")), nullptr);
    const vec2<float> at = CentreOf(air);
    Send(Building(9101, "elf_hut", at, 0));
    Send(Building(9102, "bed", at, 0));
    Frame();
    // The cast gives null both when nothing has the identifier and when the entity is not a
    // BattleEntity, so the one check below covers both.
    auto* hut = dynamic_cast<BattleEntity*>(world.FindEntityById(9101));
    ASSERT_NE(hut, nullptr);
    EXPECT_EQ(hut->GetCell(), air);
    EXPECT_TRUE(hut->remote);
    EXPECT_TRUE(hut->IsOwnedBy(1)) << "the client's, health and all";
    EXPECT_EQ(EnemyManager::Instance()->FindTarget(9101), hut->TargetInterface());
    // The bed is removed later in the test and its flag is read after that, so a Ref has to keep
    // it alive.
    const Ref<ItemEntity> bed(world.FindEntityById(9102));
    ASSERT_NE(bed.Get(), nullptr);
    EXPECT_TRUE(bed->remote);
    EXPECT_TRUE(world.enemyBuildings.empty()) << "a copy is not announced back";

    // Refused: a second copy under a taken identifier, another home, a cell
    // outside the level, an identifier of the host's, a type no one knows.
    Ref<ItemEntity> ownObject;
    // Any object of the host's will do; the loop keeps the last one that is neither a copy nor
    // removed.
    for (const Ref<ItemEntity>& o : world.objects)
        if (o && !o->remote && !o->removed) ownObject = o;
    ASSERT_NE(ownObject.Get(), nullptr);
    // This asks for a bed where a hut holds the identifier, so the later comparison with the hut's
    // pointer would also show a replacement.
    Send(Building(9101, "bed", at, 0));
    Send(Building(9103, "home", at, 0));
    Send(Building(9104, "bed", vec2<float>(-200.0f, at.y), 0));
    Send(Building(static_cast<int32_t>(ownObject->id), "bed", at, 0));
    Send(Building(9105, "no_such_thing", at, 0));
    // A client removes its own copy, never the host's object.
    Send(Building(static_cast<int32_t>(ownObject->id), "", at, 1));
    // This valid removal follows the refused ones in the same frame, which shows that a refusal
    // does not stop the messages behind it.
    Send(Building(9102, "", at, 1));
    Frame();
    EXPECT_EQ(world.FindEntityById(9101), hut);
    for (int32_t refused : {9103, 9104, 9105}) EXPECT_EQ(world.FindEntityById(refused), nullptr) << refused;
    EXPECT_EQ(world.FindEntityById(static_cast<int32_t>(ownObject->id)), ownObject.Get());
    EXPECT_FALSE(ownObject->remote);
    EXPECT_FALSE(ownObject->removed);
    EXPECT_TRUE(bed->removed);
    EXPECT_FALSE(hut->removed);
    EXPECT_EQ(server->clients.size(), 1u);
}

TEST_F(HostInPlayGameTest, MoreBuildingsThanAClientMayHoldDropTheClient) {
    Host();
    const vec2<float> at = CentreOf(AirAboveHome());
    // One more than the cap goes out, all for the same cell: beds that overlap are still copied,
    // so only the count can refuse one.
    for (int32_t i = 0; i <= static_cast<int32_t>(NET_MAX_PEER_BUILDINGS); ++i)
        Send(Building(0x53000000 + i, "bed", at, 0));
    Frame();
    size_t copies = 0;
    // The owner key of a copy is the player index of the client that announced it, here 1.
    for (const Ref<ItemEntity>& o : game->world->objects) copies += o && o->remote && o->copyOwnerKey == 1;
    EXPECT_EQ(copies, NET_MAX_PEER_BUILDINGS);
    EXPECT_TRUE(server->clients.empty());
}

TEST_F(HostInPlayGameTest, WhatTheHostBuildsAndRemovesInPlayIsAnnouncedButNotItsSigns) {
    Host();
    World& world = *game->world;
    const vec2<int> air = AirAboveHome();
    ItemEntity* bed = world.CreateEntity(world.FindItem(HashStringBase<32>("bed")), air);
    ASSERT_NE(bed, nullptr);
    // The identifier is copied now because the bed is gone by the end of the test, when the
    // pointer may no longer be used.
    const int32_t bedId = static_cast<int32_t>(bed->id);
    const vec2<int> signCell(air.x, air.y - 1);
    game->CreateSignAt(signCell, L"Ours");
    Ref<ItemEntity> sign;
    // The sign is looked up by its property and its cell, one row above the bed, so that the two
    // cannot be confused.
    for (const Ref<ItemEntity>& o : world.objects)
        if (o && o->item && o->item->bits.Has(PROPERTY_SIGN) && o->GetCell() == signCell) sign = o;
    ASSERT_NE(sign.Get(), nullptr);
    const auto announced = [&] {
        // Each call takes all waiting packets and keeps the building messages as pairs of
        // identifier and mode, so a second call shows only what came since the first.
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Bytes& b : Arrived())
            if (b[0] == NetMsgEnemyBuilding::KIND) {
                NetMsgEnemyBuilding m;
                EXPECT_TRUE(m.Read(NetMessage{b.data(), b.size(), 0}));
                out.push_back({m.identifier, m.mode});
            }
        return out;
    };
    Frame();
    // The whole list is compared, so an announcement of the sign or a second one of the bed would
    // fail here as well.
    EXPECT_EQ(announced(), (std::vector<std::pair<int32_t, int32_t>>{{bedId, 0}}));
    bed->MarkRemoved();
    sign->MarkRemoved();
    // MarkRemoved only marks the entities; they leave the world in the frames that follow.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(world.FindEntityById(bedId), nullptr);
    EXPECT_EQ(announced(), (std::vector<std::pair<int32_t, int32_t>>{{bedId, 1}}));
}

// A client announces dwarves of its own only: one that gives the host or
// the other client as its owner makes no copy here and goes no further,
// while its own is copied and handed on to the other client.
TEST_F(HostInPlayGameTest, AClientsDwarfIsCopiedAndHandedOnOnlyWhenItGivesItselfAsTheOwner) {
    Host(true);
    if (HasFatalFailure()) return;
    AIManager* colony = AIManager::Instance();
    const int32_t own = PlayerOf(*client);
    const int32_t other = PlayerOf(*second);
    // Index 0 is the host's and -1 means not listed, so both have to be ruled out before the cases
    // below mean what they say.
    ASSERT_GT(own, 0);
    ASSERT_GT(other, 0);
    ASSERT_NE(own, other);
    const struct {
        const char* what;
        int32_t owner;
        bool taken;
    } cases[] = {
        {"the host as its owner", 0, false},
        {"the other client as its owner", other, false},
        {"itself as its owner", own, true},
    };
    constexpr uint8_t kCreateOrMark = static_cast<uint8_t>(NetMessageKind::CreateOrMarkEntity);
    // Raised before each use, so every case has an identifier of its own and a packet or copy from
    // an earlier case cannot be taken for this one's.
    int32_t identifier = 0x3A000001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log->lines.clear();
        const int copies = colony->remoteWorkers.Size();
        NetMsgCreateOrMarkEntity m;
        m.identifier = ++identifier;
        m.create = 1;
        m.owner = c.owner;
        Send(m.Write());
        Frame();
        Worker* copy = nullptr;
        for (const Ref<Worker>& w : colony->remoteWorkers)
            if (w && static_cast<int32_t>(w->id) == identifier) copy = w.Get();
        // The total is compared as well as the identifier, so a copy made under some other
        // identifier would show too.
        EXPECT_EQ(colony->remoteWorkers.Size(), copies + (c.taken ? 1 : 0));
        EXPECT_EQ(copy != nullptr, c.taken);
        int handedOn = 0;
        // Reading also empties the second client's queue for the next case. Size, kind and
        // identifier must all match, since other traffic may arrive in the same frame.
        for (const Bytes& b : testsupport::ArrivedPackets(*second))
            handedOn += b.size() == NetMsgCreateOrMarkEntity::SIZE && b[0] == kCreateOrMark &&
                        GetNetInt32(b.data(), 4) == identifier;
        EXPECT_EQ(handedOn, c.taken ? 1 : 0) << "what the host refuses it does not relay";
        if (!c.taken) EXPECT_GE(log->CountContaining(L"refused"), 1u) << "a line says why";
        EXPECT_EQ(server->clients.size(), 2u) << "a refusal drops no one";
    }
}

TEST_F(HostInPlayGameTest, TheManaASpellCostsCountsInTheMatchAndReachesThePeer) {
    Host();
    World& world = *game->world;
    const int scroll = world.FindResourceIndex(HashStringBase<32>("rain_scroll"));
    ASSERT_GE(scroll, 0);
    // The maximum is raised along with the mana, so that the store is not above its own limit and
    // the spell can be paid for.
    game->maxMana = game->mana = 1000.0f;
    const float before = MatchTotals.own[MATCH_STAT_SPELL_ENERGY];
    game->CastSpell(world.trackedCell, scroll);
    ASSERT_LT(game->mana, 1000.0f) << "the spell was cast";
    // The price is measured rather than written down, so the test holds when the spell's data
    // changes: if 970 is left, 30 was paid.
    const float paid = 1000.0f - game->mana;
    EXPECT_FLOAT_EQ(MatchTotals.own[MATCH_STAT_SPELL_ENERGY], before + paid);
    Frame();
    std::vector<float> reported;
    for (const Bytes& b : Arrived())
        if (b.size() == NET_MSG_MATCH_STAT_SIZE && b[0] == NET_MSG_MATCH_STAT && b[1] == MATCH_STAT_SPELL_ENERGY)
            reported.push_back(GetNetFloat(b.data(), 4));
    // Exactly one message is expected, and it carries the running total rather than the price:
    // with 10 spent before and 30 now, it says 40.
    EXPECT_EQ(reported, std::vector<float>{before + paid});
    // The peer's own figure stands beside it for the result dialog.
    Send(MatchStatBytes(MATCH_STAT_SPELL_ENERGY, 45.0f));
    Frame();
    EXPECT_FLOAT_EQ(MatchTotals.opponent[MATCH_STAT_SPELL_ENERGY], 45.0f);
}

}  // namespace
