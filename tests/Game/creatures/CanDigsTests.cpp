// A creature digging a block: the work a block takes, the strikes shared
// among diggers, the end of a dig and the saved record.
#include <gtest/gtest.h>

#include <functional>

#include "AgentFixtures.h"
#include "SaveTestKit.h"
#include "creatures/CanDigs.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "session/GameSaveHeader.h"
#include "world/houses/Houses.h"

namespace {

using savetest::Bytes;

// StartDig leaves a creature in this state, and a finished dig takes it out again.
constexpr int STATE_DIG = 2;

// Row 2 of the world holds, from x = 1, the hard block, a 4 before a wall of 20, a 4 before a wall
// of 2, the vine and an empty cell. Diggers stand in the open row above.
class CanDigsTest : public agenttest::AgentTest {
protected:
    CanDigsTest() {
        CurrentWorld = world.Get();
        LoadFixtureBlocks(
            "<block name='hard' file='gfx/hard' extract='10'/>"
            "<block name='four' file='gfx/four' extract='4'/>"
            "<block name='wall20' file='gfx/wall20' draw_layer='back' extract='20'/>"
            "<block name='wall2' file='gfx/wall2' draw_layer='back' extract='2'/>"
            "<block name='vine' file='gfx/vine' extract='10' properties='creep_plant'/>");
        legend['h'] = worldtest::MapSymbol{"hard", "", 0, 0};
        legend['4'] = worldtest::MapSymbol{"four", "wall20", 0, 0};
        legend['5'] = worldtest::MapSymbol{"four", "wall2", 0, 0};
        legend['v'] = worldtest::MapSymbol{"vine", "", 0, 0};
        Config* config = Config::Instance();
        // Outside a house the hardness is multiplied by this, so the block of 10 takes 30. The
        // fixture sets both values anew for each test, because the strike test leaves the count
        // below at its last case's 0.
        config->houseoutblocksdurabilityratio = 3.0f;
        config->monsterscrashmaxcount = 4;
        world->InitSpecialBlocks();
        Map({"#######", "#.....#", "#h45v.#", "#######"});
    }
    // The managers and these globals outlive a test, so they are put back here; the test of older
    // saves changes SaveVersion.
    ~CanDigsTest() override {
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        CurrentWorld = nullptr;
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // A digger standing over the cell, registered with the monsters.
    Creature* Digger(int x) {
        // The manager's list keeps the creature alive after this local reference goes, so the
        // returned pointer is good until the list is cleared.
        Ref<Creature> creature(new Creature(HashStringBase<32>("mole"), {x, 1}, 0x8C03));
        creature->canDigs = new CanDigs(creature.Get());
        MonstersManager::Instance()->creatures.push_back(creature);
        return creature.Get();
    }
    // Gives -1 when the cell has no order, so a missing order can't be mistaken for one with 0
    // work left.
    float WorkLeft(const vec2<int>& cell) {
        const CellOrder* order = world->cellOrders.Find(world->CellIndex(cell.x, cell.y));
        return order ? order->workLeft : -1.0f;
    }
    void PutInHouse(const vec2<int>& cell) {
        Ref<House> house(new House());
        house->cells = {cell};
        world->houses->houses.push_back(house);
    }
};

// Outside houses the work is 10 * 3 = 30, inside the plain 10. A back wall adds less than its own
// hardness: 4 + 4 = 8 before the wall of 20 and 4 + 1 = 5 before the wall of 2. The creeping plant
// takes 0.1 in spite of its hardness of 10.
TEST_F(CanDigsTest, TheWorkABlockTakes) {
    const struct {
        const char* name;
        vec2<int> cell;
        bool inHouse;
        float work;
    } cases[] = {
        {"hardness 10 outside houses", {1, 2}, false, 30.0f},
        {"hardness 10 in a house", {1, 2}, true, 10.0f},
        {"4 before a back wall of 20", {2, 2}, true, 8.0f},
        {"4 before a back wall of 2", {3, 2}, true, 5.0f},
        {"a creeping plant", {4, 2}, false, 0.1f},
        {"an empty cell", {5, 2}, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->houses->houses.clear();
        if (c.inHouse) PutInHouse(c.cell);
        EXPECT_FLOAT_EQ(CanDigs::WorkAmount(c.cell), c.work);
    }
}

// With f = 1/15 a lone digger takes 0.4 / 1.267 = 0.316 off the order in a 2 s update. When
// diggers outnumber the maximum, the strike is scaled by maximum / diggers: 4/12 for one of
// twelve. A maximum of 0 is used as 1, so one of three gets a third.
TEST_F(CanDigsTest, EachStrikeIsShared) {
    const float f = 1.0f / 15.0f;
    const struct {
        const char* name;
        int diggers;
        int most;
        float expected;
    } cases[] = {
        {"one digger", 1, 4, 0.2f * 2.0f / (4.0f * f + 1.0f)},
        {"twelve diggers, at most four", 12, 4, (4.0f / 12.0f) * 0.2f * 2.0f / (7.0f * f + 1.0f)},
        {"a maximum of 0 counts as 1", 1, 0, 0.2f * 2.0f / (4.0f * f + 1.0f)},
        {"three diggers, maximum 0", 3, 0, (1.0f / 3.0f) * 0.2f * 2.0f / (4.0f * f + 1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Creatures left registered could count as diggers, and a kept order would start below 30,
        // so both go before the next case.
        MonstersManager::Instance()->creatures.clear();
        world->cellOrders = decltype(world->cellOrders)();
        Config::Instance()->monsterscrashmaxcount = c.most;
        Creature* first = nullptr;
        for (int i = 0; i < c.diggers; ++i) {
            Creature* digger = Digger(1);
            digger->canDigs->StartDig(vec2<int>(1, 2));
            ASSERT_EQ(digger->GetState(), STATE_DIG);
            if (!first) first = digger;
        }
        first->canDigs->DigStep();
        EXPECT_FLOAT_EQ(WorkLeft({1, 2}), 30.0f);
        EXPECT_FALSE(first->canDigs->Update(2.0f));
        EXPECT_NEAR(WorkLeft({1, 2}), 30.0f - c.expected, 1e-5f);
    }
}

TEST_F(CanDigsTest, TheBlockBreaksWhenTheWorkIsDone) {
    Creature* digger = Digger(4);
    digger->SetState(0);
    // The vine needs 0.1, less than the 0.316 a lone digger strikes in 2 s, so a single update of
    // 10 s finishes it. StartDig also puts the cell on the creature's history, which the end of
    // the dig empties.
    digger->canDigs->StartDig(vec2<int>(4, 2));
    EXPECT_EQ(digger->history.back(), vec2<int>(4, 2));
    digger->canDigs->DigStep();
    EXPECT_EQ(digger->canDigs->blockType, world->GetBlockIndexAt(4, 2));
    EXPECT_TRUE(digger->canDigs->Update(10.0f));
    EXPECT_EQ(world->GetBlockIndexAt(4, 2), -1);
    EXPECT_EQ(digger->canDigs->digCell, vec2<int>(0, 0));
    EXPECT_TRUE(digger->history.empty());
    EXPECT_NE(digger->GetState(), STATE_DIG);
}

TEST_F(CanDigsTest, ADigEndsWithoutBreakingWhenTheCellChanges) {
    const struct {
        const char* name;
        std::function<void(World&)> change;
    } cases[] = {
        {"the block went", [](World& w) { w.SetBlock(1, 2, -1, false); }},
        {"the order was taken away",
         [](World& w) {
             w.FinishCellOrder(vec2<int>(1, 2), 0);
             w.UpdateCellOrders(0.0f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case removes the block, so the map is drawn again for the second.
        Map({"#######", "#.....#", "#h45v.#", "#######"});
        world->cellOrders = decltype(world->cellOrders)();
        Creature* digger = Digger(1);
        digger->canDigs->StartDig(vec2<int>(1, 2));
        digger->canDigs->DigStep();
        c.change(*world);
        digger->canDigs->DigStep();
        EXPECT_FALSE(digger->canDigs->Update(1.0f));
        EXPECT_EQ(digger->canDigs->digCell, vec2<int>(0, 0));
        EXPECT_TRUE(digger->history.empty());
    }
    // Starting on an empty cell ends at once.
    Creature* idle = Digger(5);
    idle->canDigs->StartDig(vec2<int>(5, 2));
    idle->canDigs->DigStep();
    EXPECT_EQ(idle->canDigs->digCell, vec2<int>(0, 0));
    EXPECT_FALSE(world->TestCellFlag(5, 2, CELL_ORDER));
    // An agent that is no creature has no one to dig for it.
    CanDigs orphan(nullptr);
    orphan.StartDig(vec2<int>(1, 2));
    orphan.DigStep();
    EXPECT_FALSE(orphan.Update(1.0f));
    orphan.StopDig();
    EXPECT_FALSE(world->TestCellFlag(1, 2, CELL_ORDER));
}

// At version 130 the record is value, starting and blockType, 9 bytes; 140 adds the flag byte and
// 141 the two cell coordinates, for 10 and 18 bytes. Fields that the record lacks stay 0.
TEST_F(CanDigsTest, OlderSavesLackTheFlagAndTheDigCell) {
    const struct {
        int version;
        std::string bytes;
        uint8_t flag;
        vec2<int> cell;
    } cases[] = {
        {130, Bytes().I32(7).U8(1).I32(3).data, 0, {0, 0}},
        {140, Bytes().I32(7).U8(1).I32(3).U8(1).data, 1, {0, 0}},
        {141, Bytes().I32(7).U8(1).I32(3).U8(1).I32(5).I32(6).data, 1, {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Load picks the fields by this global, so it has to be set first.
        SaveVersion = c.version;
        engMemoryFile in(c.bytes);
        CanDigs digs(nullptr);
        ASSERT_TRUE(digs.Load(in));
        EXPECT_EQ(digs.value, 7);
        EXPECT_EQ(digs.starting, 1);
        EXPECT_EQ(digs.blockType, 3);
        EXPECT_EQ(digs.flag, c.flag);
        EXPECT_EQ(digs.digCell, c.cell);
        // One byte short is refused.
        engMemoryFile cut(c.bytes.substr(0, c.bytes.size() - 1));
        EXPECT_FALSE(CanDigs(nullptr).Load(cut));
    }
}

}  // namespace
