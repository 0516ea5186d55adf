// Block instances: the base's defaults, the affect-block list and the
// hedgehog's answer to an attack.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "creatures/Creature.h"
#include "data/BlockInstance.h"

namespace {

// Checks the behaviour of objects that stand for single blocks in the world: the plain instance's
// defaults, the shared AffectBlocks list that affect blocks enter on construction and leave on
// destruction, and the damage a hedgehog deals when attacked. The fixture loads five block types
// first, because the instances look up their properties by type index. AffectBlocks is global, so
// a test must release what it creates before the fixture is torn down.
class BlockInstanceTest : public datatest::DataTest {
protected:
    BlockInstanceTest() {
        LoadTables("");
        LoadBlocks("<block name='shrine' properties='affect_block,unique'/><block name='forge' properties='affect_block'/>"
                   "<block name='spiky' properties='hedgehog,attack=5'/><block name='mild' properties='hedgehog,attack=150%'/>"
                   "<block name='bare' properties='hedgehog'/>");
    }
    // Runs after the test body's locals are gone, so an entry still listed here would point to a
    // destroyed block.
    ~BlockInstanceTest() override { EXPECT_TRUE(AffectBlocks.empty()); }
};

TEST_F(BlockInstanceTest, APlainInstanceKeepsTheDefaults) {
    Ref<BlockInstance> plain(new BlockInstance({3, 4}, 1));
    EXPECT_EQ(plain->cellX, 3);
    EXPECT_EQ(plain->cellY, 4);
    EXPECT_EQ(plain->typeIndex, 1);
    EXPECT_EQ(plain->drawsItself, 0);
    plain->Update(1.0f);
    plain->Process(1.0f);
    EXPECT_FALSE(plain->IsFinished());
    // The plain instance answers false even for its own cell; the hedgehog below answers true.
    EXPECT_FALSE(plain->IsAtCell({3, 4}, -1));
    EXPECT_TRUE(plain->OnBreak({3, 4}));
    // The second argument is the destination. The first is not compared with the current cell,
    // which is {3, 4} here.
    plain->OnMove({9, 9}, {5, 6});
    EXPECT_EQ(plain->Cell(), vec2<int>(5, 6));
    plain->finished = true;
    EXPECT_TRUE(plain->IsFinished());
}

TEST_F(BlockInstanceTest, UniqueAffectBlocksAreListedOnce) {
    const int shrine = Block("shrine")->index;
    const int forge = Block("forge")->index;
    auto first = std::make_unique<AffectBlock>(vec2<int>(1, 1), shrine);
    auto second = std::make_unique<AffectBlock>(vec2<int>(2, 1), shrine);
    auto forgeA = std::make_unique<AffectBlock>(vec2<int>(3, 1), forge);
    auto forgeB = std::make_unique<AffectBlock>(vec2<int>(4, 1), forge);
    auto unknown = std::make_unique<AffectBlock>(vec2<int>(5, 1), 99);
    auto none = std::make_unique<AffectBlock>(vec2<int>(6, 1), -1);
    // The second shrine is left out because its type is unique and one is already listed, while
    // both forges enter. Type indexes 99 and -1 have no block type, so those instances stay out
    // too.
    EXPECT_EQ(AffectBlocks, (std::vector<AffectBlock*>{first.get(), forgeA.get(), forgeB.get()}));
    // Destroying an instance that was never listed must not take out the first shrine, which has
    // the same type.
    second.reset();
    EXPECT_EQ(AffectBlocks, (std::vector<AffectBlock*>{first.get(), forgeA.get(), forgeB.get()}));
    first.reset();
    forgeA.reset();
    EXPECT_EQ(AffectBlocks, (std::vector<AffectBlock*>{forgeB.get()}));
    forgeB.reset();
    unknown.reset();
    none.reset();
}

TEST_F(BlockInstanceTest, AHedgehogHurtsWhatHitsItButDwarves) {
    // A damage of -1 marks the row whose attacker must stay unhurt, the one with kind 1. The
    // attack value 150% is read as 1.5 points, so health falls from 10 to 8.5, not by a share of
    // it.
    const struct {
        const char* block;
        int kind;
        float damage;
    } cases[] = {
        {"spiky", 0x8C03, 5.0f}, {"mild", 0x8C03, 1.5f}, {"bare", 0x8C03, 0.0f}, {"spiky", 1, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        Ref<Creature> attacker(new Creature(HashStringBase<32>("zombie"), {0, 0}, c.kind));
        attacker->health = attacker->maxHealth = 10.0f;
        Hedgehog hedgehog({2, 2}, Block(c.block)->index);
        hedgehog.OnAttack(attacker.Get());
        // An attack without an attacker is accepted and adds no damage.
        hedgehog.OnAttack(nullptr);
        // A creature on screen takes its damage through a short health affect.
        attacker->AffecterContainer::Update(1.0f);
        EXPECT_FLOAT_EQ(attacker->health, c.damage < 0 ? 10.0f : 10.0f - c.damage);
        // The second argument plays no part for a hedgehog: its own cell matches with 7.
        EXPECT_TRUE(hedgehog.IsAtCell({2, 2}, 7));
        EXPECT_FALSE(hedgehog.IsAtCell({2, 3}, -1));
    }
    // An unknown type does nothing.
    Ref<Creature> attacker(new Creature(HashStringBase<32>("zombie"), {0, 0}, 0x8C03));
    attacker->health = 10.0f;
    Hedgehog({0, 0}, 42).OnAttack(attacker.Get());
    EXPECT_FLOAT_EQ(attacker->health, 10.0f);
}

}  // namespace
