// The block-instance manager: its factory, its table by cell, the frame and
// processing steps, drawing, hits and the block-instance messages.
#include <gtest/gtest.h>

#include <typeinfo>

#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/Farms.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAniWrapper.h"
#include "world/nature/BlockMessages.h"
#include "world/nature/CreepPlants.h"
#include "world/nature/GrowingBlocks.h"
#include "world/nature/SmallBlocks.h"
#include "world/nature/TreeBlock.h"
#include "world/nature/Wheat.h"

namespace {

// Records what the manager asks of it; claims its cell when told to.
class ProbeInstance : public BlockInstance {
public:
    // The log belongs to the fixture and is shared by its probes, so their calls are recorded in
    // one order.
    ProbeInstance(const vec2<int>& cell, std::vector<std::string>* log_, const char* name_)
        : BlockInstance(cell, 0), log(log_), name(name_) {}

    void Update(float) override {
        log->push_back(std::string(name) + ".Update");
        // Finishes in the middle of the manager's loop, to show when the manager erases it.
        if (finishInUpdate) finished = true;
    }
    void Process(float elapsed) override {
        // The elapsed time is kept apart from the log, as it can differ from the time of a single
        // frame.
        processed.push_back(elapsed);
        log->push_back(std::string(name) + ".Process");
    }
    void Draw(vec2<float>, int pass) override { log->push_back(std::string(name) + ".Draw" + std::to_string(pass)); }
    void DrawToLayers(const vec2<float>&) override { log->push_back(std::string(name) + ".Overlay"); }
    void OnAttack(IEnemyBase* attacker) override {
        // A null attacker is a legal hit and gets its own word.
        log->push_back(std::string(name) + (attacker ? ".Hit" : ".HitByNobody"));
    }
    // The answer decides whether RemoveAt may erase the probe.
    bool OnBreak(const vec2<int>&) override { return breaks; }
    // Ignores the type asked for. With claims off, the probe is still stored under its cell but
    // does not answer for it.
    bool IsAtCell(const vec2<int>& cell, int) override { return claims && ClaimsOwnCell(*this, cell); }
    void OnMove(const vec2<int>& from, const vec2<int>& to) override {
        // The base call updates the probe's own cell; without it Cell() would still give the old
        // place.
        BlockInstance::OnMove(from, to);
        log->push_back(std::string(name) + ".Move");
    }

    std::vector<std::string>* log;
    const char* name;
    std::vector<float> processed;
    bool finishInUpdate = false;
    bool breaks = true;
    bool claims = true;
};

// A cell's skeletal animation that records what it is told.
class RecordingWrapper : public SpineAniWrapper {
public:
    RecordingWrapper() : SpineAniWrapper(nullptr, "idle") {}
    void SetAnimationName(const std::string& name) override {
        names.push_back(name);
        // The base still gets the name, so its state follows the call as it would in play.
        SpineAniWrapper::SetAnimationName(name);
    }
    // Records the loop flag and does not pass it on, so nothing is really played.
    void Play(bool loop) override { plays.push_back(loop); }
    std::vector<std::string> names;
    std::vector<bool> plays;
};

// Gives the tests a small open map with a fresh manager. Probes stored with Put show what the
// manager calls and in which order, while Made asks the factory for an instance from a bare list
// of properties.
class BlocksManagerTest : public worldtest::WorldTest {
protected:
    BlocksManagerTest() {
        // A child type is looked up as parent_child, such as "cot_cotchild". Neither child has
        // properties: the cot's parent is a bed, the oak's selects no class, which gives both
        // outcomes of falling back to the parent.
        LoadFixtureBlocks(
            "<block name='bedframe' file='gfx/b' properties='bed'/>"
            "<block name='oak' file='gfx/b'><childs><block name='oakchild' file='gfx/b'/></childs></block>"
            "<block name='cot' file='gfx/b' properties='bed'><childs><block name='cotchild' file='gfx/b'/></childs>"
            "</block>"
            "<block name='frost' file='gfx/b' properties='ice'/>"
            "<block name='powder' file='gfx/b' properties='snow'/>"
            "<block name='glint' file='gfx/b' properties='ice,cryst_mush_obj'/>");
        Map({"......", "......", "......", "......", "######"});
        manager = new BlocksManager();
    }
    // Drops the manager together with its probes while the log they point to still exists: members
    // are destroyed after this body has run.
    ~BlocksManagerTest() override { BlocksManager::ClearInstance(); }

    // A probe stored under its cell as an insertion would.
    ProbeInstance* Put(const vec2<int>& cell, const char* name) {
        Ref<ProbeInstance> probe(new ProbeInstance(cell, &log, name));
        // The size before push_back is the place the probe is about to take. A second probe put on
        // the same cell takes over the key, and the first stays in the list without one.
        manager->instanceIndex[world->CellIndex(cell.x, cell.y)] = static_cast<int32_t>(manager->instances.size());
        manager->instances.push_back(probe);
        // The manager holds the remaining Ref, so the pointer dies with the probe's removal unless
        // the test keeps a Ref of its own.
        return probe.Get();
    }
    // A type of these properties, made by the factory at the cell.
    Ref<BlockInstance> Made(const std::string& properties, const vec2<int>& cell = {1, 1}) {
        BlockType type;
        // An arbitrary index that the factory must copy into the instance.
        type.index = 7;
        std::vector<std::string> words;
        SplitString(properties, ',', words, 0, false);
        // Sets one bit per word, so a type can carry several properties at once and the order of
        // the words plays no part.
        for (const std::string& word : words) type.properties.bits.Set(PropertyIdByName(HashStringBase<32>(word)));
        return Ref<BlockInstance>(manager->CreateInstance(type, cell));
    }

    BlocksManager* manager = nullptr;
    std::vector<std::string> log;
};

TEST_F(BlocksManagerTest, TheFactoryTestsItsRowsInOrder) {
    // Each row's bit against the next row's: the earlier row wins.
    const struct {
        const char* properties;
        // Type information lives as long as the program, so a reference can be kept in the table.
        const std::type_info& made;
    } cases[] = {
        {"spawn_water,spine_block", typeid(SpawnWater)},
        {"spine_block,roots_growth", typeid(SpineBlock)},
        {"roots_growth,farm", typeid(RootsGrowth)},
        {"farm,affect_block", typeid(Farm)},
        {"affect_block,pyramid_trap", typeid(AffectBlock)},
        {"pyramid_trap,bed", typeid(PyramidTrap)},
        {"bed,hedgehog", typeid(Bed)},
        {"hedgehog,kitchen", typeid(Hedgehog)},
        {"kitchen,plant", typeid(BlockInstance)},
        {"plant,tree", typeid(Wheat)},
        {"tree,seed", typeid(TreeBlock)},
        {"seed,drop_rain", typeid(Seeds)},
        {"drop_rain,creep_plant", typeid(DropRain)},
        {"creep_plant,predator_plant", typeid(CreepPlant)},
        {"predator_plant,rail", typeid(PredatorPlant)},
        {"rail,grave", typeid(Rail)},
        {"grave,web", typeid(Grave)},
        {"web,smithy", typeid(Web)},
        {"smithy,table", typeid(BlockInstance)},
        {"lab", typeid(BlockInstance)},
        {"workshop", typeid(BlockInstance)},
        {"workbench", typeid(BlockInstance)},
        {"millstone,table", typeid(BlockInstance)},
        {"table,cryst_mush_obj", typeid(Table)},
        {"cryst_mush_obj", typeid(BlockInstance)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        Ref<BlockInstance> made = Made(c.properties);
        ASSERT_TRUE(made);
        // Compares the exact class: an instance of a derived class would fail here, where a cast
        // to the base would accept it. Some rows expect plain BlockInstance, as "kitchen,plant"
        // does: the kitchen has no class of its own but still keeps the plant row from being
        // reached.
        EXPECT_EQ(typeid(*made), c.made);
        EXPECT_EQ(made->Cell(), vec2<int>(1, 1));
        EXPECT_EQ(made->typeIndex, 7);
        EXPECT_FALSE(made->finished);
        // The predator plant draws its own skeleton.
        EXPECT_EQ(made->drawsItself, c.made == typeid(PredatorPlant) ? 1 : 0);
    }
    // A property without a row gives null, not a plain instance.
    EXPECT_FALSE(Made("door"));
}

// Being too warm does not end the search for a class: ice with cryst_mush_obj at row 2 passes over
// IceSnow and becomes the plain instance of the later row.
TEST_F(BlocksManagerTest, IceAndSnowLiveOnlyBelowTheTemperatureLine) {
    world->horizonRow = 10;
    // With the horizon at row 10, row 2 is 8 rows above it and gets nothing, while row 3 is 7
    // above it and gets its IceSnow.
    LevelConfig::Instance()->temperatureLine = 8;  // rows 3 and below
    const struct {
        const char* properties;
        int row;
        // A pointer, unlike the table of the previous test, because null stands for no instance.
        const std::type_info* made;
    } cases[] = {
        {"ice", 3, &typeid(IceSnow)},
        {"snow", 3, &typeid(IceSnow)},
        {"ice", 2, nullptr},
        {"snow", 2, nullptr},
        {"ice,cryst_mush_obj", 2, &typeid(BlockInstance)},
        {"ice,cryst_mush_obj", 3, &typeid(IceSnow)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.properties) + " at row " + std::to_string(c.row));
        Ref<BlockInstance> made = Made(c.properties, {1, c.row});
        if (!c.made) {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(typeid(*made), *c.made);
    }
}

TEST_F(BlocksManagerTest, AChildWithoutBitsTakesItsParentsClassAndIndex) {
    manager->GetOrCreate({1, 1}, TypeIndex("cot_cotchild"), true);
    BlockInstance* made = manager->GetAt({1, 1});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(Bed));
    // The instance carries the parent's index, so later lookups by type see the cot and not its
    // child.
    EXPECT_EQ(made->typeIndex, TypeIndex("cot"));
    EXPECT_EQ(manager->GetTypeIndexAt({1, 1}), TypeIndex("cot"));
    // Neither the type nor its parent selects a class.
    manager->GetOrCreate({2, 1}, TypeIndex("oak_oakchild"), true);
    // An index of -1, one past the table and a cell outside the grid are passed over without an
    // instance.
    manager->GetOrCreate({3, 1}, -1, true);
    manager->GetOrCreate({3, 1}, 999, true);
    manager->GetOrCreate({-1, 1}, TypeIndex("bedframe"), true);
    // Just the cot's bed from the start of the test.
    EXPECT_EQ(manager->instances.size(), 1u);
    EXPECT_EQ(manager->GetAt({2, 1}), nullptr);
    EXPECT_EQ(manager->GetTypeIndexAt({2, 1}), -1);
    EXPECT_EQ(manager->GetAt({-1, 1}), nullptr);
}

TEST_F(BlocksManagerTest, AnOccupiedOrCoveredCellGetsNothingButThePeerIsStillTold) {
    StartNetworkGame(false);
    ProbeInstance* held = Put({1, 1}, "held");
    Put({3, 1}, "cover");
    const int bed = TypeIndex("bedframe");
    const struct {
        vec2<int> cell;
        bool local;
        size_t sent;
    } cases[] = {
        {{1, 1}, false, 1},  // an instance is there
        {{3, 1}, false, 1},  // one claims it
        {{1, 1}, true, 0},   // a change from the peer is not sent back
    };
    for (const auto& c : cases) {
        // Emptied so that the count below belongs to this case alone.
        NetworkHelper::Instance()->outgoing.clear();
        // The last argument marks a change to be kept local: it is applied without a message.
        manager->GetOrCreate(c.cell, bed, c.local);
        EXPECT_EQ(manager->instances.size(), 2u);
        ASSERT_EQ(Sent().size(), c.sent);
        if (!c.sent) continue;
        const std::vector<uint8_t>& data = Sent()[0].data;
        // The kind is in byte 0, the cell in the words at 4 and 8, the block type in the word at
        // 12, and flags follow from byte 16.
        ASSERT_EQ(data.size(), 24u);
        EXPECT_EQ(data[0], MSG_SET_BLOCK);
        EXPECT_EQ(GetNetInt32(data.data(), 4), c.cell.x);
        EXPECT_EQ(GetNetInt32(data.data(), 12), bed);
        EXPECT_EQ(data[16], 1);
        // This flag marks an instance change; the receiving side refuses the message when it is 0.
        EXPECT_EQ(data[17], 1);
        EXPECT_EQ(data[18], 0);
    }
    // The refused creations have not replaced the instance that was there.
    EXPECT_EQ(manager->GetAt({1, 1}), held);
    // The cover claims only for the type it answers to: a free cell beside.
    manager->GetOrCreate({2, 1}, bed, true);
    EXPECT_EQ(typeid(*manager->GetAt({2, 1})), typeid(Bed));
}

TEST_F(BlocksManagerTest, RemovalAsksTheFirstCoveringInstance) {
    ProbeInstance* stubborn = Put({1, 1}, "stubborn");
    // Refuses to break, so the first removal has no effect on it.
    stubborn->breaks = false;
    // Does not claim its cell, so its OnBreak has no say, yet it is still found under its key and
    // erased.
    Put({2, 1}, "plain")->claims = false;
    manager->RemoveAt({1, 1});
    EXPECT_EQ(manager->GetAt({1, 1}), stubborn);
    // An instance that does not claim its cell is not asked.
    manager->RemoveAt({2, 1});
    EXPECT_EQ(manager->GetAt({2, 1}), nullptr);
    stubborn->breaks = true;
    manager->RemoveAt({1, 1});
    EXPECT_TRUE(manager->instances.empty());
    // The table by cell must empty along with the list; a key left behind would point to a place
    // that no longer exists.
    EXPECT_TRUE(manager->instanceIndex.empty());
    manager->RemoveAt({4, 1});  // nothing there
    // A column outside the grid is passed over.
    manager->RemoveAt({99, 1});
}

TEST_F(BlocksManagerTest, ProcessingStepsGatherFrameTime) {
    ProbeInstance* probe = Put({1, 1}, "p");
    // Two frames gather 0.8, which is not enough for a step; the third brings 1.2 and triggers it.
    // Six frames therefore make two steps.
    for (int frame = 0; frame < 6; ++frame) manager->Update(0.4f);
    ASSERT_EQ(probe->processed.size(), 2u);
    // The step gets the whole time gathered, 3 * 0.4, and not the 0.4 of its last frame.
    EXPECT_NEAR(probe->processed[0], 1.2f, 1e-5f);
    EXPECT_NEAR(probe->processed[1], 1.2f, 1e-5f);
    // The timer goes back to zero after a step; the 0.2 above one second is not carried over, as
    // it was already handed to Process.
    EXPECT_FLOAT_EQ(manager->processTimer, 0.0f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "p.Update"), 6);
}

TEST_F(BlocksManagerTest, AFinishedInstanceGoesInTheSameFrameAfterItsStep) {
    Put({1, 1}, "a");
    Put({2, 1}, "b")->finishInUpdate = true;
    Put({3, 1}, "c");
    // 0.9 + 0.2 = 1.1, so this one frame also holds a processing step.
    manager->processTimer = 0.9f;
    manager->Update(0.2f);
    // The finished probe still gets its Process, and its removal does not make the loop skip the
    // next one.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "a.Process", "b.Update", "b.Process", "c.Update",
                                             "c.Process"}));
    ASSERT_EQ(manager->instances.size(), 2u);
    EXPECT_EQ(manager->GetAt({2, 1}), nullptr);
    // The third probe has moved from place 2 to place 1, so finding it shows that its key was
    // corrected. The std::string makes the comparison go by text and not by pointer.
    EXPECT_EQ(static_cast<ProbeInstance*>(manager->GetAt({3, 1}))->name, std::string("c"));
}

TEST_F(BlocksManagerTest, ErasingKeepsTheOthersInOrderAndFoundByCell) {
    ProbeInstance* a = Put({1, 1}, "a");
    ProbeInstance* b = Put({2, 1}, "b");
    ProbeInstance* c = Put({3, 1}, "c");
    (void)a;
    manager->RemoveAt({1, 1});
    ASSERT_EQ(manager->instances.size(), 2u);
    EXPECT_EQ(manager->instances[0].Get(), b);
    EXPECT_EQ(manager->instances[1].Get(), c);
    // Erasing place 0 moves the second probe from 1 to 0 and the third from 2 to 1; their keys
    // must be lowered with them, or a lookup would return the wrong instance.
    EXPECT_EQ(manager->GetAt({2, 1}), b);
    EXPECT_EQ(manager->GetAt({3, 1}), c);
    // A new instance appends.
    manager->GetOrCreate({1, 1}, TypeIndex("bedframe"), true);
    EXPECT_EQ(manager->instances[2].Get(), manager->GetAt({1, 1}));
}

TEST_F(BlocksManagerTest, MovingFollowsTheFallingBlock) {
    ProbeInstance* a = Put({1, 1}, "a");
    ProbeInstance* b = Put({1, 2}, "b");
    manager->MoveInstance({4, 0}, {4, 1});  // nothing there
    EXPECT_EQ(manager->instances.size(), 2u);
    EXPECT_TRUE(log.empty());
    // Keeps the replaced probe alive so that its count can be read after the move.
    Ref<ProbeInstance> replaced(b);
    // The target cell is taken: the moving instance replaces the one there.
    manager->MoveInstance({1, 1}, {1, 2});
    ASSERT_EQ(manager->instances.size(), 1u);
    EXPECT_EQ(manager->GetAt({1, 2}), a);
    EXPECT_EQ(manager->GetAt({1, 1}), nullptr);
    EXPECT_EQ(a->Cell(), vec2<int>(1, 2));
    // One reference is left, the test's own, so the manager has let go of the replaced probe.
    EXPECT_EQ(replaced->GetReferenceCount(), 1);
    // The replaced probe is dropped without a call, and the empty move before it told nobody.
    EXPECT_EQ(log, std::vector<std::string>{"a.Move"});
}

TEST_F(BlocksManagerTest, UnrevealedCellsAreNotDrawn) {
    Put({1, 1}, "seen");
    Put({2, 1}, "hidden");
    world->SetCellFlags(2, 1, CELL_UNREVEALED);
    // The pass number is handed on to the instance, hence "Draw1" in the log.
    manager->DrawPass(1, vec2<float>());
    manager->DrawOverlayPass();
    EXPECT_EQ(log, (std::vector<std::string>{"seen.Draw1", "seen.Overlay"}));
}

TEST_F(BlocksManagerTest, CellsWithAPropertyComeInInstanceOrder) {
    manager->GetOrCreate({3, 1}, TypeIndex("bedframe"), true);
    manager->GetOrCreate({1, 1}, TypeIndex("bedframe"), true);
    // Two entries to pass over: a type without the bed property, and below it an index beyond the
    // table, which must not be used to read one.
    Put({2, 1}, "plain")->typeIndex = TypeIndex("stone");
    Put({4, 1}, "bad")->typeIndex = 999;
    std::vector<vec2<int>> cells{{9, 9}};
    manager->CollectCellsWithProperty(PROPERTY_BED, cells);
    // New cells are added after what the list already held. (3, 1) comes before (1, 1) because it
    // was created first.
    EXPECT_EQ(cells, (std::vector<vec2<int>>{{9, 9}, {3, 1}, {1, 1}}));
    manager->CollectCellsWithProperty(326, cells);
    EXPECT_EQ(cells.size(), 3u);
}

TEST_F(BlocksManagerTest, HitsReachTheFirstCoveringInstanceAndWaitForThePeer) {
    Ref<Creature> attacker(new Creature(HashStringBase<32>("zombie"), {0, 0}, 0x8C03));
    attacker->id = 0x1234;
    Put({1, 1}, "first");
    Put({1, 1}, "second");  // the first keeps its index, the key is replaced
    // Points the cell back to the first probe, since the second Put had set it to place 1.
    manager->instanceIndex[world->CellIndex(1, 1)] = 0;
    manager->OnAttack(attacker.Get(), {1, 1});
    manager->OnAttack(attacker.Get(), {4, 1});  // nothing covers it
    EXPECT_EQ(log, std::vector<std::string>{"first.Hit"});
    EXPECT_TRUE(manager->pendingAttacks.empty());  // not a network game

    StartNetworkGame(true);
    manager->OnAttack(attacker.Get(), {1, 1});
    manager->OnAttack(nullptr, {1, 1});
    // With sending off the hit still lands but is not queued, so two of these three hits wait for
    // the peer.
    NetSendEnabled = false;
    manager->OnAttack(nullptr, {1, 1});
    NetSendEnabled = true;
    ASSERT_EQ(manager->pendingAttacks.size(), 2u);
    manager->SendPendingAttacks();
    EXPECT_TRUE(manager->pendingAttacks.empty());
    ASSERT_EQ(Sent().size(), 2u);
    const std::vector<uint8_t>& data = Sent()[0].data;
    // 8 bytes of header and six words of 4 bytes: 8 + 24 = 32.
    ASSERT_EQ(data.size(), 32u);
    EXPECT_EQ(data[0], MSG_BLOCK_INSTANCE_STATE);
    // Attacker id, a zero that marks the record as a hit, the cell, and two zeros.
    const int32_t words[] = {0x1234, 0, 1, 1, 0, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(GetNetInt32(data.data(), 8 + 4 * i), words[i]) << i;
    // A hit by nobody travels as attacker 0.
    EXPECT_EQ(GetNetInt32(Sent()[1].data.data(), 8), 0);
}

TEST_F(BlocksManagerTest, AReceivedHitIsReplayedOnlyForNobodyOrTheSendersCopy) {
    StartNetworkGame(true);
    Ref<Creature> copy(new Creature(HashStringBase<32>("zombie"), {0, 0}, 0x8C03));
    copy->id = 0x77;
    copy->remote = true;
    // Matches the sender key 5 of the messages below; together with the remote flag it makes this
    // creature the sender's copy.
    copy->ownerKey = 5;
    Ref<Creature> ours(new Creature(HashStringBase<32>("zombie"), {0, 0}, 0x8C03));
    ours->id = 0x78;
    EnemyManager::Instance()->SortTargets();
    Put({1, 1}, "p");
    const struct {
        int32_t attacker;
        int32_t zero;
        vec2<int> cell;
        size_t size;
        bool applied;
    } cases[] = {
        {0, 0, {1, 1}, 32, true},      // no attacker
        {0x77, 0, {1, 1}, 32, true},   // the sender's copy
        {0x78, 0, {1, 1}, 32, false},  // ours, not the sender's
        {0x99, 0, {1, 1}, 32, false},  // unknown
        {0, 0, {1, 9}, 32, false},     // outside the grid
        {0, 0, {0, 0}, 32, false},     // the no-cell
        {0, 1, {1, 1}, 32, false},     // not a hit record
        {0, 0, {1, 1}, 31, false},     // short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.attacker) + " at " + std::to_string(c.cell.y) + " size " + std::to_string(c.size));
        log.clear();
        NetMsgBlockInstanceState message;
        message.record.attacker = c.attacker;
        message.record.zero = c.zero;
        message.record.x = c.cell.x;
        message.record.y = c.cell.y;
        std::vector<uint8_t> data = message.Write();
        // Written at full length first; a size of 31 then cuts the last byte.
        data.resize(c.size);
        EXPECT_EQ(ReceiveBlockInstanceState(NetMessage{data.data(), data.size(), 5}), c.applied);
        EXPECT_EQ(log.size(), c.applied ? 1u : 0u);
        // A replayed hit is not sent back.
        EXPECT_TRUE(manager->pendingAttacks.empty());
        // Hits are queued only while this flag is on, so it must be on again after the replay, and
        // after a refused message too.
        EXPECT_TRUE(NetSendEnabled);
    }
}

TEST_F(BlocksManagerTest, AReceivedInstanceChangeComesFromTheHostOrTheCellsOwner) {
    // Player 2 owns (1, 1) alone, so the same sender is accepted there and refused one cell to the
    // right.
    world->SetCellOwner(2, world->CellIndex(1, 1));
    const int bed = TypeIndex("bedframe");
    const struct {
        vec2<int> cell;
        bool fromHost;
        int sender;
        uint8_t instance;
        bool applied;
    } cases[] = {
        {{1, 1}, false, 2, 1, true},   // the owner
        {{2, 1}, false, 2, 1, false},  // another player's cell
        {{2, 1}, true, 0, 1, true},    // the host may
        {{3, 1}, true, 0, 0, false},   // not an instance change
        {{9, 9}, true, 0, 1, false},   // outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cell.x) + (c.fromHost ? " host" : " client"));
        // Built by hand in the layout the manager sends: the cell at 4 and 8, the type at 12, the
        // instance flag in byte 17 and the sender at 20.
        std::vector<uint8_t> data(24, 0);
        data[0] = MSG_SET_BLOCK;
        PutNetInt32(data, 4, c.cell.x);
        PutNetInt32(data, 8, c.cell.y);
        PutNetInt32(data, 12, bed);
        data[16] = 1;
        data[17] = c.instance;
        PutNetInt32(data, 20, c.sender);
        EXPECT_EQ(ReceiveBlockInstanceChange(NetMessage{data.data(), data.size(), 7}, c.fromHost, c.sender), c.applied);
        // The refused attempt at (2, 1) leaves the cell empty, so the host's attempt after it
        // starts from a free cell.
        EXPECT_EQ(manager->GetAt(c.cell) != nullptr, c.applied);
    }
    // One byte short of the full 24: refused even though it is passed as the host's.
    std::vector<uint8_t> shortMessage(23, 0);
    EXPECT_FALSE(ReceiveBlockInstanceChange(NetMessage{shortMessage.data(), shortMessage.size(), 7}, true, 0));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace

namespace {

TEST_F(BlocksManagerTest, AHitWithoutAnInstancePlaysTheBlocksHitAnimationOnce) {
    BlockType* stone = Block("stone");
    stone->spineSecondName = "idle";
    // The text stored under "OnAttack" names the animation a hit plays.
    stone->params.Get(HashStringBase<32>("OnAttack")) = "shudder";
    Ref<RecordingWrapper> other(new RecordingWrapper());
    Ref<RecordingWrapper> hit(new RecordingWrapper());
    stone->spineCells.push_back(BlockSpineCell{1, 4, other});
    stone->spineCells.push_back(BlockSpineCell{2, 4, hit});
    // No instance covers (2, 4), so the hit goes to the block's own animation. Both entries are in
    // row 4, and the column picks the second one.
    manager->OnAttack(nullptr, {2, 4});
    EXPECT_EQ(hit->names, std::vector<std::string>{"shudder"});
    // The hit animation runs once, without looping, and the block's second animation is set to
    // follow it.
    EXPECT_EQ(hit->nextAnimationName, "idle");
    EXPECT_EQ(hit->plays, std::vector<bool>{false});
    EXPECT_TRUE(other->names.empty());
    EXPECT_TRUE(manager->pendingAttacks.empty());
    // Without its keyed text the block plays nothing.
    stone->params.Get(HashStringBase<32>("OnAttack")).clear();
    manager->OnAttack(nullptr, {2, 4});
    // Still the one call from the first hit.
    EXPECT_EQ(hit->plays.size(), 1u);
    stone->spineCells.clear();
}

// An instance that moved itself and then finished is still the one dropped:
// the instance keyed at its new cell stays, and the frame ends.
TEST_F(BlocksManagerTest, AnInstanceThatMovedItselfIsDroppedByItsPlace) {
    ProbeInstance* wanderer = Put({1, 1}, "wanderer");
    ProbeInstance* settled = Put({2, 1}, "settled");
    // Changed behind the manager's back: the probe now reports (2, 1) while its key is still (1,
    // 1). Looking it up by its reported cell would erase the settled probe instead.
    wanderer->cellX = 2;
    wanderer->finished = true;
    manager->Update(0.1f);
    ASSERT_EQ(manager->instances.size(), 1u);
    EXPECT_EQ(manager->GetAt({2, 1}), settled);
    // The key of the dropped probe is gone as well, although the probe no longer named that cell.
    EXPECT_EQ(manager->GetAt({1, 1}), nullptr);
    // A move onto its own cell keeps it.
    manager->MoveInstance({2, 1}, {2, 1});
    // Were the target cleared as in a move onto another instance, the probe would be erased by its
    // own move.
    EXPECT_EQ(manager->GetAt({2, 1}), settled);
}

// A manager left over from a World that is no longer the current one reads
// nothing of it.
TEST_F(BlocksManagerTest, AManagerWhoseWorldIsNoLongerCurrentDoesNothing) {
    Put({1, 1}, "p");
    // The manager finds its world through this pointer, so the calls below have no map to work on.
    CurrentWorld = nullptr;
    manager->GetOrCreate({2, 1}, TypeIndex("bedframe"), true);
    manager->RemoveAt({1, 1});
    manager->DrawPass(0, vec2<float>());
    manager->DrawOverlayPass();
    std::vector<vec2<int>> cells;
    manager->CollectCellsWithProperty(PROPERTY_BED, cells);
    // Asked while there is no current world: the probe is still stored, yet the lookup gives null.
    EXPECT_EQ(manager->GetAt({1, 1}), nullptr);
    // Set back before the fixture is torn down.
    CurrentWorld = world.Get();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(cells.empty());
    // Neither the creation nor the removal took effect.
    EXPECT_EQ(manager->instances.size(), 1u);
}

}  // namespace
