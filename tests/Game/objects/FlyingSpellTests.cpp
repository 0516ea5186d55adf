// Flying spells: the flight to a point and its time, the arrival with its
// "done" effect, the targets around the arrival cell nearest first, the ice
// arrow's frost budget, and the refusal of a type that makes another class.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "PlacedWorker.h"
#include "creatures/Creature.h"
#include "dwarves/Affects.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "objects/MFireball.h"
#include "objects/MIceArrow.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Keeps the targets its arrival was handed.
class FlightRecorder : public MFlyMagicBase {
public:
    using MFlyMagicBase::MFlyMagicBase;
    // Stands in for a real spell's effect: it copies the list it is handed, so hits.size() counts
    // arrivals and hits[i] keeps the order of the targets. An arrival that found nobody still adds
    // an entry, an empty one.
    void OnHit(std::vector<IEnemyBase*>& targets) override { hits.push_back(targets); }
    std::vector<std::vector<IEnemyBase*>> hits;
};

class FlightTarget : public EnemyStub {};

// Sets up an open map of 12 x 6 cells, two effects, two sounds and three item types. "fire"
// carries the radius, the done effect and both sounds, "ice" carries the frost numbers, and "bare"
// is an ice arrow with no properties beyond its class, for the case without "creature".
class FlyingSpellTest : public agenttest::AgentTest {
protected:
    FlyingSpellTest() {
        // The launch functions take no world, yet the tests look for their spells in this one, so
        // the global has to point at it before a launch.
        CurrentWorld = world.Get();
        Map({"............", "............", "............", "............", "............", "............"});
        PutEffect("flash");
        PutEffect("rime");
        PutFile("data/items.xml",
                "<items>"
                "<item name='fire' properties='magic_fireball,creature=monster,radius=2.9'>"
                "<params><param name='effect_done' value='flash'/><param name='sound_cast' value='whoosh'/>"
                "<param name='sound_done' value='bang'/></params></item>"
                "<item name='ice' properties='magic_icearrow,creature=monster|all,healt=10,time=6,speed=0.5'>"
                "<params><param name='effect_frozen' value='rime'/></params></item>"
                "<item name='bare' properties='magic_icearrow'/>"
                "</items>");
        world->LoadItems("data/items.xml");
        PutFile(
            "data/sounds.xml",
            "<sounds><sound name='whoosh' file='sfx/whoosh.ogg'/><sound name='bang' file='sfx/bang.ogg'/></sounds>");
        // The tests read the played voices right after a launch, so no silent period may remain at
        // the start.
        Sounds::Instance()->startupSilence = 0.0f;
    }
    // These singletons and the global outlive a single test. Clearing them keeps voices and
    // targets from reaching the next test, and CurrentWorld from pointing at a world that is gone.
    ~FlyingSpellTest() override {
        Sounds::ClearInstance();
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        CurrentWorld = nullptr;
    }

    const Item* Type(const char* name) { return world->FindItem(HashStringBase<32>(name)); }
    // The middle of a cell in pixels: cell (3, 3) gives 3.5 blocks on both axes. Spells fly
    // between pixel positions while targets are found by cell, so the tests convert here.
    vec2<float> Centre(int x, int y) const {
        const float b = static_cast<float>(world->blockSize);
        return vec2<float>((static_cast<float>(x) + 0.5f) * b, (static_cast<float>(y) + 0.5f) * b);
    }
    // Sets cell and position together so that they agree. The caller has to keep the returned Ref,
    // since the lists of targets in these tests hold bare pointers.
    Ref<FlightTarget> Target(int x, int y, int kind = 0x8C03, float health = 4.0f) {
        Ref<FlightTarget> target(new FlightTarget());
        target->cell = vec2<int>(x, y);
        target->position = Centre(x, y);
        target->kind = kind;
        target->health = target->maxHealth = health;
        return target;
    }
    // The height of 48 matters later: the ice arrow test derives the scale of the frozen effect
    // from it.
    Ref<Creature> Beast(int x, int y, float health) {
        Ref<Creature> creature(new Creature(HashStringBase<32>("beast"), {x, y}, 0x8C03));
        creature->height = 48;
        creature->health = creature->maxHealth = health;
        return creature;
    }
    // Returns the first frost on the creature, or null when it has none. The type id is compared
    // before the static_cast, which checks nothing itself. The pointer belongs to the creature's
    // own list and is good only while the frost stays there.
    static const AffFrost* Frost(Creature& creature) {
        for (const Ref<IAffecter>& affect : creature.affects)
            if (affect && affect->GetTypeId() == AffFrost::TypeId()) return static_cast<const AffFrost*>(affect.Get());
        return nullptr;
    }
    // The names of the sounds played, in order, with where.
    static std::vector<std::pair<std::string, vec2<float>>> Played() {
        std::vector<std::pair<std::string, vec2<float>>> out;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound) out.emplace_back(voice->sound->name.c_str(), voice->position);
        return out;
    }
    // The flying spell the last launch made.
    template <class T>
    T* Last() {
        // Gives null both for an empty world and for a newest object of another class, so a
        // non-null result also proves which class was made.
        return world->objects.empty() ? nullptr : dynamic_cast<T*>(world->objects.back().Get());
    }
};

TEST_F(FlyingSpellTest, AFlightTakesItsDistanceOver450PixelsASecond) {
    Ref<FlightTarget> caster = Target(0, 0);
    testsupport::PlacedWorker dwarf(7, {1, 1});
    struct Case {
        vec2<float> from;
        vec2<float> to;
        bool iceArrow;
        float seconds;
    };
    // The slanted flights are 3-4-5 triangles: (90, 120) is 150 pixels long, a third of a second,
    // and (-270, 360) is 450 pixels, one second. The negative step shows that the length counts,
    // not its sign; the last case has no distance and so takes no time.
    const Case cases[] = {
        {{0.0f, 0.0f}, {180.0f, 0.0f}, false, 0.4f},
        {{10.0f, 10.0f}, {100.0f, 130.0f}, false, 150.0f / 450.0f},
        // The staff's ice arrow: |distance| / 450.
        {{0.0f, 0.0f}, {0.0f, 450.0f}, true, 1.0f},
        {{200.0f, 50.0f}, {-70.0f, 410.0f}, true, 1.0f},
        {{30.0f, 30.0f}, {30.0f, 30.0f}, true, 0.0f},
    };
    // The world is not updated between cases, so the spells pile up in it and Last picks the one
    // just launched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        MFlyMagicBase* spell = nullptr;
        if (c.iceArrow) {
            ASSERT_TRUE(dwarf.LaunchIceArrow(c.from, c.to, Type("ice"), caster.Get(), 1.5f));
            spell = Last<MIceArrow>();
        } else {
            ASSERT_TRUE(LaunchFireball(c.from, c.to, Type("fire"), caster.Get(), 1.5f));
            spell = Last<MFireball>();
        }
        ASSERT_NE(spell, nullptr);
        EXPECT_NEAR(spell->flightTime, c.seconds, 1e-5f);
        EXPECT_EQ(spell->target, c.to);
        EXPECT_EQ(spell->ItemEntity::position, c.from);
        EXPECT_FLOAT_EQ(spell->power, 1.5f);
        EXPECT_EQ(spell->owner.Get(), caster.Get());
        EXPECT_EQ(spell->lifetime, -1.0f);
    }
}

// The launcher's result and the world's contents are separate matters here: a mismatched type
// returns false but still leaves one new object in the world, so the count goes to 1 and then 2. A
// null type returns false and adds nothing.
TEST_F(FlyingSpellTest, ATypeOfAnotherClassLaunchesNothingAndIsLeftToTheWorld) {
    testsupport::PlacedWorker dwarf(7, {1, 1});
    EXPECT_FALSE(LaunchFireball({0.0f, 0.0f}, {100.0f, 0.0f}, Type("ice"), nullptr, 1.0f));
    ASSERT_EQ(world->objects.size(), 1u);
    EXPECT_NE(Last<MIceArrow>(), nullptr);
    EXPECT_FALSE(world->objects.back()->removed);
    EXPECT_FALSE(dwarf.LaunchIceArrow({0.0f, 0.0f}, {100.0f, 0.0f}, Type("fire"), nullptr, 1.0f));
    ASSERT_EQ(world->objects.size(), 2u);
    EXPECT_FALSE(world->objects.back()->removed);
    EXPECT_FALSE(LaunchFireball({0.0f, 0.0f}, {100.0f, 0.0f}, nullptr, nullptr, 1.0f));
    EXPECT_EQ(world->objects.size(), 2u) << "no type makes nothing";
    // Neither flies: they were never launched.
    const vec2<float> before = world->objects.front()->position;
    world->Update(0.02f);
    ASSERT_EQ(world->objects.size(), 2u);
    EXPECT_EQ(world->objects.front()->position, before);
}

TEST_F(FlyingSpellTest, TheSpellMovesToItsTargetAndArrivesOnTime) {
    ASSERT_TRUE(LaunchFireball(Centre(1, 1), Centre(11, 1), Type("fire"), nullptr, 1.0f));
    MFireball* ball = Last<MFireball>();
    ASSERT_NE(ball, nullptr);
    // The sound checks below need 0.9 of the flight to last over 0.5 s and half of it under 0.5 s,
    // so the flight must take between about 0.56 s and 1 s. Over ten blocks at 450 pixels a second
    // that holds for blocks of more than 25 and less than 45 pixels.
    const float flight = ball->flightTime;
    // The cast sound is not placed in the world.
    using Voices = std::vector<std::pair<std::string, vec2<float>>>;
    EXPECT_EQ(Played(), (Voices{{"whoosh", vec2<float>()}}));
    ball->Update(flight / 10.0f);
    EXPECT_FALSE(ball->doneSound);
    // Halfway there halfway through; under 0.5 s left the "done" sound plays
    // at the target.
    for (int i = 1; i < 5; ++i) ball->Update(flight / 10.0f);
    EXPECT_NEAR(ball->ItemEntity::position.x, (Centre(1, 1).x + Centre(11, 1).x) / 2.0f, 0.5f);
    EXPECT_FALSE(ball->doneStarted);
    EXPECT_TRUE(ball->doneSound);
    EXPECT_EQ(Played(), (Voices{{"whoosh", vec2<float>()}, {"bang", Centre(11, 1)}}));
    EXPECT_EQ(ball->lifetime, -1.0f);
    // Ten float steps of a tenth can add up to slightly less than the flight. The small surplus
    // makes sure the last step reaches the end.
    for (int i = 0; i < 5; ++i) ball->Update(flight / 10.0f + 1e-4f);
    EXPECT_TRUE(ball->doneStarted);
    // Compared exactly although the steps overshoot a little: the spell has to end on the target
    // itself, not past it.
    EXPECT_EQ(ball->ItemEntity::position, Centre(11, 1));
    EXPECT_EQ(ball->ItemEntity::cell, vec2<int>(11, 1));
    // Hit: it lingers 2 s, then the World drops it.
    EXPECT_FLOAT_EQ(ball->lifetime, 2.0f);
    EXPECT_FALSE(ball->removed);
    // 21 steps of 0.1 s make 2.1 s, just past the 2 s, so rounding cannot keep the spell alive.
    for (int i = 0; i < 21; ++i) world->Update(0.1f);
    EXPECT_TRUE(world->objects.empty());
}

TEST_F(FlyingSpellTest, AtItsOwnTargetTheSpellHitsOnItsFirstUpdateWithTheDoneEffect) {
    // This spell is never put into the world, so nothing but the test's own Update calls moves it.
    Ref<FlightRecorder> spell(new FlightRecorder(Type("fire")));
    spell->FlyTo(Centre(3, 3), Centre(3, 3), nullptr, 1.0f);
    EXPECT_EQ(spell->flightTime, 0.0f);
    spell->Update(1.0f / 60.0f);
    EXPECT_TRUE(spell->doneStarted);
    EXPECT_EQ(spell->hits.size(), 1u);
    EXPECT_FLOAT_EQ(spell->lifetime, 2.0f);
    // The effect jumped the sound's mark: it starts, the sound never plays.
    EXPECT_FALSE(spell->doneSound);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0].first, "whoosh");
    int started = 0;
    // Position and layer are both matched so that an effect started elsewhere or on another layer
    // does not count.
    for (const EffectSlot& slot : Effecter::Instance()->slots)
        if (slot.active && slot.position == Centre(3, 3) && slot.layer == 93) ++started;
    EXPECT_EQ(started, 1);
    // Arrived once: no second hit.
    spell->Update(1.0f / 60.0f);
    EXPECT_EQ(spell->hits.size(), 1u);
}

// The distances squared from (4, 2) are 0 for "under", 1 for "near", 2 for "corner", 4 for "edge"
// and 5 for "beyond". An untruncated 2.9 would reach 8.41 and let "beyond" in. "animal" is on the
// arrival cell but of another kind, and "dead" is close but not alive. The targets are made in a
// different order from the expected one, so creation order cannot pass for nearest first.
TEST_F(FlyingSpellTest, TheArrivalTouchesLiveTargetsOfItsKindsWithinTheTruncatedRadiusNearestFirst) {
    // Arrival cell (4, 2); "radius" 2.9 counts 2, so cell distance squared 4 is in, 5 is out.
    Ref<FlightTarget> edge = Target(6, 2);
    Ref<FlightTarget> near = Target(5, 2);
    Ref<FlightTarget> corner = Target(5, 3);
    Ref<FlightTarget> beyond = Target(6, 3);
    Ref<FlightTarget> animal = Target(4, 2, 0x4002);
    Ref<FlightTarget> dead = Target(4, 3);
    dead->alive = false;
    Ref<FlightTarget> under = Target(4, 2);
    // The targets got their cells after construction and no world update runs here, so the manager
    // is asked to sort them by hand before the search.
    EnemyManager::Instance()->SortTargets();
    Ref<FlightRecorder> spell(new FlightRecorder(Type("fire")));
    spell->FlyTo(Centre(4, 2), Centre(4, 2), nullptr, 1.0f);
    spell->Update(0.01f);
    ASSERT_EQ(spell->hits.size(), 1u);
    const std::vector<IEnemyBase*> expected{under.Get(), near.Get(), corner.Get(), edge.Get()};
    EXPECT_EQ(spell->hits[0], expected);

    // A type without "creature" touches nobody, but still arrives.
    Ref<FlightRecorder> bare(new FlightRecorder(Type("bare")));
    bare->FlyTo(Centre(4, 2), Centre(4, 2), nullptr, 1.0f);
    bare->Update(0.01f);
    ASSERT_EQ(bare->hits.size(), 1u);
    EXPECT_TRUE(bare->hits[0].empty());
}

// The budget is the 10 of "ice", and a target takes up to its own health from it. With four of
// health 4: the first two take 4 each for the full 6 s, the third gets the last 2, which is 2 / 4
// of 6 s = 3 s, and the fourth finds nothing. A target of health 20 gets 10 / 20, also 3 s. Power
// scales the time but not the budget. A building and an already frozen creature still use their
// share, which is why the third target after them gets 3 s.
TEST_F(FlyingSpellTest, TheIceArrowSharesItsBudgetNearestFirstAndSparesTheFrozen) {
    struct Case {
        const char* name;
        // Health per target in order; a negative value stands for a building
        // of that health, and "frozen" marks a creature already frozen.
        std::vector<float> health;
        int frozenIndex;
        float power;
        // The frost each target holds afterwards (0: none).
        std::vector<float> durations;
    };
    const Case cases[] = {
        {"shares 1, 1, 0.5, then skipped", {4, 4, 4, 4}, -1, 1.0f, {6, 6, 3, 0}},
        {"power scales the time", {4, 4, 4}, -1, 0.5f, {3, 3, 1.5f}},
        {"a building uses budget without frost", {-4, 4, 4}, -1, 1.0f, {0, 6, 3}},
        {"a frozen creature keeps its frost", {4, 4, 4}, 0, 1.0f, {50, 6, 3}},
        {"a strong one gets a share", {20, 4}, -1, 1.0f, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ref<Creature>> creatures;
        std::vector<Ref<FlightTarget>> buildings;
        std::vector<IEnemyBase*> targets;
        for (size_t i = 0; i < c.health.size(); ++i) {
            if (c.health[i] < 0) {
                buildings.push_back(Target(1 + static_cast<int>(i), 1, 0x1810, -c.health[i]));
                // The empty entry keeps creatures in step with health and durations, which share
                // the index i.
                creatures.push_back(nullptr);
                targets.push_back(buildings.back().Get());
                continue;
            }
            creatures.push_back(Beast(1 + static_cast<int>(i), 1, c.health[i]));
            targets.push_back(creatures.back().Get());
        }
        // 0.9 and 50 differ from the arrow's 0.5 and 6, so a frost that was replaced or renewed
        // would show.
        if (c.frozenIndex >= 0) creatures[static_cast<size_t>(c.frozenIndex)]->Add(new AffFrost(0.9f, 50.0f));
        Ref<MIceArrow> arrow(new MIceArrow(Type("ice")));
        arrow->power = c.power;
        // Called directly, without a flight: the targets arrive in the order listed, with no
        // search by radius or kind, and power has to be set by hand above.
        arrow->OnHit(targets);
        for (size_t i = 0; i < c.durations.size(); ++i) {
            SCOPED_TRACE(i);
            // A building has no frost to look at; what it used up shows in the times of the
            // creatures after it.
            if (!creatures[i]) continue;
            const AffFrost* frost = Frost(*creatures[i]);
            if (c.durations[i] == 0.0f) {
                EXPECT_EQ(frost, nullptr);
                EXPECT_TRUE(creatures[i]->effectSlots.empty());
                continue;
            }
            ASSERT_NE(frost, nullptr);
            EXPECT_NEAR(frost->duration, c.durations[i], 1e-5f);
            const bool old = static_cast<int>(i) == c.frozenIndex;
            // The slowing value stays 0.5 for a partial share and for half power; just the
            // duration shrinks.
            EXPECT_FLOAT_EQ(frost->value, old ? 0.9f : 0.5f);
            // The frozen effect follows each newly frozen creature, sized to it.
            ASSERT_EQ(creatures[i]->effectSlots.size(), old ? 0u : 1u);
            if (old) continue;
            const EffectSlot& slot = Effecter::Instance()->slots[static_cast<size_t>(creatures[i]->effectSlots[0])];
            // effectSlots holds indexes into the Effecter's slots. The scale is 1.3 times the
            // creature's height in blocks: 62.4 pixels over the block size.
            EXPECT_FLOAT_EQ(slot.scale, 48.0f * 1.3f / static_cast<float>(world->blockSize));
        }
    }
}

// A flight is not resumed from a save. Its record must still be read to the end, or whatever
// follows it in the stream would be read from the wrong place.
TEST_F(FlyingSpellTest, AFlightReadFromASaveIsRemoved) {
    ASSERT_TRUE(LaunchFireball(Centre(1, 1), Centre(8, 1), Type("fire"), nullptr, 1.0f));
    MFireball* ball = Last<MFireball>();
    ASSERT_NE(ball, nullptr);
    ball->Update(0.1f);
    engMemoryFile out;
    ASSERT_TRUE(ball->Save(out));
    engMemoryFile in(out.Bytes());
    Ref<MFireball> back(new MFireball(Type("fire")));
    EXPECT_TRUE(back->Load(in));
    EXPECT_TRUE(back->removed);
    EXPECT_TRUE(in.IsEof());
    // A short record is refused and the object still goes.
    std::string cut = out.Bytes();
    // Three bytes end inside the record, so Load has to report failure, and the object must be
    // marked removed on that path as well.
    cut.resize(3);
    engMemoryFile shortIn(cut);
    Ref<MFireball> broken(new MFireball(Type("fire")));
    EXPECT_FALSE(broken->Load(shortIn));
    EXPECT_TRUE(broken->removed);
}

}  // namespace
