// The fireball's impact on small ASCII maps: the burn of every target hit
// ("healt" times the power), the throw away from the point of impact (none
// for the vampire guard, none without a direction), the circle of built
// blocks burnt for the kinds that "crash_blocks" with what "nodig_under"
// protects, and the 16-byte record the peer's copy flies by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "EnemyStub.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "objects/MFireball.h"

namespace {

using worldtest::MapSymbol;

// Remembers each burn it takes.
class BurnTarget : public EnemyStub {
public:
    BurnTarget() = default;
    // BaseIdentifierItem is a virtual base, so this most derived class has to initialise it
    // itself. The fixed number lets a test predict the attacker's bytes in a record or be found
    // through them.
    explicit BurnTarget(uint32_t identifier) : BaseIdentifierItem(identifier) {}
    // Only notes the call and loses no health, so a test can see the exact amount, kind and
    // attacker as they were passed.
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override {
        burns.push_back({attacker, amount, damageKind});
    }
    struct Burn {
        IEnemyBase* attacker;
        float amount;
        int kind;
    };
    std::vector<Burn> burns;
};

class FireballImpactTest : public worldtest::WorldTest {
protected:
    // The kinds differ in one property at a time: "plain" has no "healt", "cold" a negative one,
    // and the three "crash" kinds vary or omit the radius. The level is 12 by 12 empty cells, and
    // tests that need blocks replace it with their own map.
    FireballImpactTest() {
        LoadTables("");
        PutFile("data/items.xml",
                "<items>"
                "<item name='plain' properties='magic_fireball'/>"
                "<item name='hot' properties='magic_fireball,healt=12'/>"
                "<item name='cold' properties='magic_fireball,healt=-6'/>"
                "<item name='crash1' properties='magic_fireball,crash_blocks,radius=1'/>"
                "<item name='crash2' properties='magic_fireball,crash_blocks,radius=2.7'/>"
                "<item name='crash' properties='magic_fireball,crash_blocks'/>"
                "<item name='tent' properties='nodig_under=1'/>"
                "<item name='seeker' properties='magic_fireball,creature=monster,radius=2,healt=12'/>"
                "</items>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        // A built stone block.
        legend['W'] = MapSymbol{"stone", "", CELL_BUILT, 0};
        // Neither a fireball nor LaunchFireball is handed a world, so the fixture's own is made
        // the current one before a test creates a ball.
        CurrentWorld = world.Get();
        Map(std::vector<std::string>(12, std::string(12, '.')));
    }
    // Both managers are shared by the whole program, so targets from this test must not remain for
    // the next.
    ~FireballImpactTest() override {
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
    }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // The ball is placed straight on its cell of impact and is not added to the world's objects,
    // so tests call OnHit themselves without a flight. The returned Ref is what keeps it alive.
    Ref<MFireball> Ball(const char* type, const vec2<int>& cell, float power = 1.0f) {
        Ref<MFireball> ball(new MFireball(Type(type)));
        ball->SetCell(cell.x, cell.y);
        ball->power = power;
        return ball;
    }
    // The point of impact that the first draws after the seed give for the
    // cell.
    vec2<float> ImpactAfter(uint32_t seed, const vec2<int>& cell) {
        SeedRandom(seed);
        // The first draw moves the point down and the second sideways. They are separate
        // statements because C++ leaves the order of evaluation within one argument list open,
        // which could swap them.
        const float u = RandomUnit();
        const float v = RandomUnit();
        const vec2<float> centre = world->CellCenter(cell);
        return vec2<float>(centre.x + (1.0f - 2.0f * v), centre.y + 2.0f * u);
    }
    // The position is set directly and does not follow from the cell given to the constructor, so
    // a target can stand at any fraction of a pixel. With 100 health a burn of 12 leaves 88.
    Ref<Creature> Beast(const vec2<float>& at, int kind = 0x8C03) {
        Ref<Creature> beast(new Creature(HashStringBase<32>("beast"), {1, 1}, kind));
        beast->health = beast->maxHealth = 100.0f;
        beast->position = at;
        return beast;
    }
    // The rows of the map as the legend writes them: '.', '#' natural, 'W' built.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int y = 0; y < world->height; ++y) {
            std::string row;
            for (int x = 0; x < world->width; ++x) {
                const WorldCell* cell = world->CellAt(x, y);
                // The missing block is tested first, so the built flag only matters for a cell
                // that still holds a block.
                row += cell->fg < 0 ? '.' : world->TestCellFlag(x, y, CELL_BUILT) ? 'W' : '#';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// The burn is the size of "healt" times the power, whatever the signs: 12 x 1.5 is 18, -6 x 2
// gives 12 and 12 x -0.5 gives 6. All three targets take the full amount, so it is not shared out
// among them.
TEST_F(FireballImpactTest, EveryTargetHitTakesHealtTimesThePowerFromTheAttacker) {
    struct Case {
        const char* type;
        float power;
        float damage;
    };
    const Case cases[] = {
        {"plain", 1.0f, 1.0f},                                               // no "healt": 1 x power
        {"plain", 2.5f, 2.5f}, {"hot", 1.5f, 18.0f}, {"cold", 2.0f, 12.0f},  // a negative "healt" burns all the same
        {"hot", -0.5f, 6.0f},
    };
    Ref<BurnTarget> attacker(new BurnTarget());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " x " << c.power);
        std::vector<Ref<BurnTarget>> hit = {new BurnTarget(), new BurnTarget(), new BurnTarget()};
        // These are plain pointers for the call; the Refs in the other list keep the targets alive
        // until the checks are done.
        std::vector<IEnemyBase*> targets;
        for (const Ref<BurnTarget>& target : hit) targets.push_back(target.Get());
        Ref<MFireball> ball = Ball(c.type, {5, 5}, c.power);
        ball->owner = attacker.Get();
        ball->OnHit(targets);
        for (const Ref<BurnTarget>& target : hit) {
            ASSERT_EQ(target->burns.size(), 1u);
            EXPECT_FLOAT_EQ(target->burns[0].amount, c.damage);
            EXPECT_EQ(target->burns[0].attacker, attacker.Get());
            EXPECT_EQ(target->burns[0].kind, 127);
        }
        // The list handed in is the caller's and stays as it was.
        EXPECT_EQ(targets.size(), 3u);
    }
}

// The push is 140 x (1 - distance / 300) along the direction away from the impact. At (90, 120)
// the distance is 150, so 70 is split by 0.6 and 0.8 into 42 and 56. At 450 the factor is -0.5,
// which turns the push into a pull of 70.
TEST_F(FireballImpactTest, TargetsAreThrownFromThePointOfImpactFallingOffTo300Pixels) {
    struct Case {
        const char* name;
        // From the point of impact, in pixels.
        vec2<float> offset;
        int kind;
        vec2<float> push;
    };
    const Case cases[] = {
        {"close by: nearly the whole push", {1.0f, 0.0f}, 0x8C03, {140.0f * (1.0f - 1.0f / 300.0f), 0.0f}},
        {"150 px: half of it", {0.0f, -150.0f}, 0x8C03, {0.0f, -70.0f}},
        {"on the diagonal", {90.0f, 120.0f}, 0x8C03, {0.6f * 70.0f, 0.8f * 70.0f}},
        {"300 px: none", {-300.0f, 0.0f}, 0x8C03, {0.0f, 0.0f}},
        {"beyond 300 px it is pulled in", {450.0f, 0.0f}, 0x8C03, {-70.0f, 0.0f}},
        // A target on the point of impact has no direction to be thrown in.
        {"at the point of impact", {0.0f, 0.0f}, 0x8C03, {0.0f, 0.0f}},
        {"the vampire guard stands", {0.0f, -150.0f}, VampireGuard::KIND, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vec2<int> cell(5, 5);
        // Worked out ahead of the hit so that the target can be placed at an exact offset from the
        // impact.
        const vec2<float> impact = ImpactAfter(77, cell);
        Ref<Creature> beast = Beast(vec2<float>(impact.x + c.offset.x, impact.y + c.offset.y), c.kind);
        // Starting from a velocity other than zero shows that the push is added to the movement
        // and does not replace it.
        beast->velocity = vec2<float>(3.0f, -2.0f);
        std::vector<IEnemyBase*> targets{beast.Get()};
        Ref<MFireball> ball = Ball("hot", cell);
        // Seeds again as the last step before the hit, so that the impact gets the same two draws
        // as the prediction, whatever making the beast and the ball may have drawn.
        SeedRandom(77);
        ball->OnHit(targets);
        EXPECT_NEAR(beast->velocity.x, 3.0f + c.push.x, 1e-3f);
        EXPECT_NEAR(beast->velocity.y, -2.0f + c.push.y, 1e-3f);
        // For the target at distance zero, dividing by the distance would give NaN, which would
        // then stay in the velocity.
        EXPECT_TRUE(std::isfinite(beast->velocity.x) && std::isfinite(beast->velocity.y));
        // Burnt all the same.
        EXPECT_FLOAT_EQ(beast->health + beast->PendingValue(), 88.0f);
    }
}

// Repeats the exemption with the actual guard class, where the test before only gave its kind to
// an ordinary creature. The beast on the other side shows that the same hit does throw others.
TEST_F(FireballImpactTest, TheRealVampireGuardIsBurntButNotThrown) {
    Ref<VampireGuard> guard(new VampireGuard(HashStringBase<32>("vampire_guard"), {4, 5}));
    guard->health = guard->maxHealth = 100.0f;
    guard->position = world->CellCenter({4, 5});
    Ref<Creature> beast = Beast(world->CellCenter({6, 5}));
    std::vector<IEnemyBase*> targets{guard.Get(), beast.Get()};
    Ball("hot", {5, 5})->OnHit(targets);
    EXPECT_EQ(guard->velocity, vec2<float>());
    EXPECT_FLOAT_EQ(guard->health + guard->PendingValue(), 88.0f);
    // One cell is 40 pixels, so the push is about 140 x (1 - 40 / 300), or 121. The random shift
    // of the impact by a pixel or two cannot bring it below 100, so no seed is needed.
    EXPECT_GT(beast->velocity.x, 100.0f);
    EXPECT_FLOAT_EQ(beast->health + beast->PendingValue(), 88.0f);
}

// Goes the whole way from launch to landing. The creatures are not passed to the ball, so it has
// to find them itself around the cell where it lands. The far one is three cells from there.
TEST_F(FireballImpactTest, ALaunchedFireballBurnsAndThrowsTheMonstersWhereItLands) {
    Ref<BurnTarget> caster(new BurnTarget());
    Ref<Creature> beast(new Creature(HashStringBase<32>("beast"), {8, 5}, 0x8C03));
    beast->health = beast->maxHealth = 100.0f;
    // Standing 15 pixels right of the centre keeps the throw pointing right wherever the impact
    // falls, since that shifts by 1 pixel sideways at most. The push comes to about 133.
    beast->position = vec2<float>(world->CellCenter({8, 5}).x + 15.0f, world->CellCenter({8, 5}).y);
    // Out of the radius of 2 cells.
    Ref<Creature> far(new Creature(HashStringBase<32>("beast"), {11, 5}, 0x8C03));
    far->health = far->maxHealth = 100.0f;
    ASSERT_TRUE(
        LaunchFireball(world->CellCenter({2, 5}), world->CellCenter({8, 5}), Type("seeker"), caster.Get(), 1.0f));
    auto* ball = dynamic_cast<MFireball*>(world->objects.back().Get());
    ASSERT_NE(ball, nullptr);
    // The lifetime stays at -1 during the flight and changes on landing. The limit of 100 steps, 5
    // s in all, ends the test if the ball does not arrive.
    for (int frame = 0; frame < 100 && ball->lifetime == -1.0f; ++frame) ball->Update(0.05f);
    EXPECT_EQ(ball->ItemEntity::cell, vec2<int>(8, 5));
    EXPECT_FLOAT_EQ(beast->health + beast->PendingValue(), 88.0f);
    EXPECT_GT(beast->velocity.x, 100.0f);
    EXPECT_FLOAT_EQ(far->health + far->PendingValue(), 100.0f);
    EXPECT_EQ(far->velocity, vec2<float>());
}

// Each ball hits (3, 3), the middle of a 7 by 7 map, so the circle of radius 2 fits and leaves the
// outermost cells standing. It covers the 5 by 5 square without its corners, 21 cells.
TEST_F(FireballImpactTest, KindsThatCrashBlocksBurnTheBuiltCellsOfTheirCircle) {
    struct Case {
        const char* type;
        std::vector<std::string> before;
        std::vector<std::string> after;
        // A tent ("nodig_under" 1) stands on this cell when x >= 0.
        vec2<int> tent;
    };
    const std::vector<std::string> built = {
        "WWWWWWW",  //
        "WWWWWWW",  //
        "WWWWWWW",  //
        "WWWWWWW",  //
        "WWWWWWW",  //
        "WWWWWWW",  //
        "WWWWWWW",
    };
    const Case cases[] = {
        // Radius 1: the cell of the impact alone.
        {"crash1", built, {"WWWWWWW", "WWWWWWW", "WWWWWWW", "WWW.WWW", "WWWWWWW", "WWWWWWW", "WWWWWWW"}, {-1, -1}},
        // Radius 2 (2.7 truncated): the cells within a distance of sqrt(5).
        {"crash2", built, {"WWWWWWW", "WW...WW", "W.....W", "W.....W", "W.....W", "WW...WW", "WWWWWWW"}, {-1, -1}},
        // No "radius": 2.
        {"crash", built, {"WWWWWWW", "WW...WW", "W.....W", "W.....W", "W.....W", "WW...WW", "WWWWWWW"}, {-1, -1}},
        // Natural blocks never burn.
        {"crash2",
         {"#######", "#######", "###W###", "##WWW##", "#######", "#######", "#######"},
         {"#######", "#######", "###.###", "##...##", "#######", "#######", "#######"},
         {-1, -1}},
        // The tent on (4, 2) keeps the cells of row 3 within 1 of it: only (4, 3).
        {"crash2", built, {"WWWWWWW", "WW...WW", "W.....W", "W...W.W", "W.....W", "WW...WW", "WWWWWWW"}, {4, 2}},
        // A kind without "crash_blocks" burns nothing.
        {"hot", built, built, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Map(c.before);
        // Removes the tent of an earlier case, which would go on protecting its cells in the next
        // one.
        world->objects.clear();
        Ref<ItemEntity> tent;
        if (c.tent.x >= 0) {
            tent = world->CreateEntity(Type("tent"), c.tent);
            ASSERT_TRUE(tent);
        }
        // Blocks burn even when the ball hits nobody.
        std::vector<IEnemyBase*> none;
        Ball(c.type, {3, 3})->OnHit(none);
        EXPECT_EQ(Rows(), c.after);
    }
}

// The layout is four fields of four bytes, lowest byte first: the attacker's identifier, the
// flight time and the destination's x and y. 1.5 is 0x3fc00000 as a float and so appears as 00 00
// c0 3f.
TEST_F(FireballImpactTest, TheRecordHoldsTheAttackerFlightAndDestinationByteForByte) {
    Ref<BurnTarget> attacker(new BurnTarget(0x01020304));
    Ref<MFireball> ball = Ball("hot", {2, 2});
    ball->owner = attacker.Get();
    ball->flightTime = 1.5f;
    ball->target = vec2<float>(100.25f, -2.0f);
    // Two marker bytes show both rules for the buffer: with room for only 15 bytes it is left
    // alone, and a successful write replaces its contents instead of adding to them.
    std::vector<uint8_t> out{9, 9};
    EXPECT_EQ(ball->GetSyncData(out, 15), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));
    ASSERT_EQ(ball->GetSyncData(out, 16), 16);
    const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xc0, 0x3f,
                                           0x00, 0x80, 0xc8, 0x42, 0x00, 0x00, 0x00, 0xc0};
    EXPECT_EQ(out, expected);
    ball->owner = nullptr;
    // More room than needed still gives 16 bytes, and a ball without an owner writes 0 as the
    // identifier.
    ASSERT_EQ(ball->GetSyncData(out, 64), 16);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A record is taken whole or not at all. The limits are inclusive for a flight of 0 and 10 s,
// while the destination must be inside the level, 12 x 40 = 480 pixels, so 479 passes and 480 does
// not.
TEST_F(FireballImpactTest, AReceivedRecordAppliesOnlyWhenWholeAndSound) {
    Ref<BurnTarget> caster(new BurnTarget(0x0A0B));
    Ref<BurnTarget> before(new BurnTarget(0x0C0D));
    // Comes after both casters are made, so that the sort can take them in before a record refers
    // to one by its number.
    EnemyManager::Instance()->SortTargets();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The level is 12 x 12 cells of 40 pixels.
    struct Case {
        const char* name;
        uint32_t attacker;
        float flight;
        vec2<float> destination;
        unsigned size;
        bool applied;
    };
    const Case cases[] = {
        {"whole and sound", 0x0A0B, 2.0f, {300.0f, 100.0f}, 16, true},
        {"an unknown attacker is none", 0x0777, 0.0f, {0.0f, 0.0f}, 16, true},
        {"a longer buffer reads its first 16 bytes", 0, 10.0f, {479.0f, 479.0f}, 20, true},
        {"one byte short", 0x0A0B, 2.0f, {300.0f, 100.0f}, 15, false},
        {"empty", 0x0A0B, 2.0f, {300.0f, 100.0f}, 0, false},
        {"a flight that is not a number", 0x0A0B, nan, {300.0f, 100.0f}, 16, false},
        {"an endless destination", 0x0A0B, 2.0f, {inf, 100.0f}, 16, false},
        {"a destination that is not a number", 0x0A0B, 2.0f, {300.0f, nan}, 16, false},
        {"a negative flight", 0x0A0B, -0.5f, {300.0f, 100.0f}, 16, false},
        {"a flight over 10 s", 0x0A0B, 10.5f, {300.0f, 100.0f}, 16, false},
        {"right of the level", 0x0A0B, 2.0f, {480.0f, 100.0f}, 16, false},
        {"above the level", 0x0A0B, 2.0f, {300.0f, -1.0f}, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MFireball> ball = Ball("hot", {1, 1});
        ball->SetPosition(vec2<float>(20.0f, 20.0f));
        // An owner, flight time and target that appear in no record make it plain whether a field
        // was overwritten or kept.
        ball->owner = before.Get();
        ball->flightTime = 0.75f;
        ball->target = vec2<float>(60.0f, 60.0f);
        // The filler stays in bytes 16 to 19, where the case with the longer buffer would show if
        // more than the first 16 were used.
        std::vector<uint8_t> record(20, 0xee);
        // Writes the lowest byte first on any machine: 0x0A0B becomes 0b 0a 00 00.
        auto put = [&record](size_t at, uint32_t bits) {
            for (int i = 0; i < 4; ++i) record[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
        };
        // Copies the float's bits unchanged, which also carries NaN and infinity into the record.
        auto bitsOf = [](float value) {
            uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        };
        put(0, c.attacker);
        put(4, bitsOf(c.flight));
        put(8, bitsOf(c.destination.x));
        put(12, bitsOf(c.destination.y));
        ball->ApplySyncData(record.data(), c.size);
        // Checks each field by itself, as a bad value late in the record must not leave the
        // earlier ones already applied. No animation may have started either.
        if (!c.applied) {
            EXPECT_EQ(ball->owner.Get(), before.Get());
            EXPECT_EQ(ball->flightTime, 0.75f);
            EXPECT_EQ(ball->target, vec2<float>(60.0f, 60.0f));
            EXPECT_TRUE(ball->animations.empty());
            continue;
        }
        // An identifier that belongs to nobody clears the owner; the previous one is not kept.
        EXPECT_EQ(ball->owner.Get(), c.attacker == 0x0A0B ? static_cast<IEnemyBase*>(caster.Get()) : nullptr);
        EXPECT_EQ(ball->flightTime, c.flight);
        EXPECT_EQ(ball->target, c.destination);
        // It flies there in the time given, as the sender's does.
        ASSERT_EQ(ball->animations.size(), 1u);
        // Goes slightly beyond the flight time, so the ball has arrived despite rounding, and the
        // flight of 0 s gets a step as well. The position must then equal the destination exactly.
        ball->UpdateAnimations(c.flight + 0.01f);
        EXPECT_EQ(ball->ItemEntity::position, c.destination);
    }
}

}  // namespace
