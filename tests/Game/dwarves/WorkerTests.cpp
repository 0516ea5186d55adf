// The dwarf as made: its members' starting values, its answers as a target
// and an agent, its timers, its alarm and the order it is taken down in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DataFixtures.h"
#include "PlacedWorker.h"
#include "creatures/PathMan.h"
#include "creatures/Wish.h"
#include "dwarves/TimerDelegate.h"
#include "dwarves/Worker.h"
#include "net/NetworkHelper.h"

namespace {

// Lets a lambda stand where the timers take an IContainer. The arguments are passed through as a
// bare pointer, so a lambda should use them during the call and not keep them.
class Callback : public IContainer {
public:
    explicit Callback(std::function<void(IArguments*)> f_) : f(std::move(f_)) {}
    void Invoke(IArguments* args) override { f(args); }
    std::function<void(IArguments*)> f;
};

class WorkerTest : public datatest::DataTest {
protected:
    WorkerTest() { dwarf = new testsupport::PlacedWorker(3, vec2<int>(2, 2), world.Get()); }
    ~WorkerTest() override {
        // Lets the dwarf go while the world of the base fixture still exists, and before the
        // global match type is put back for the next test.
        dwarf.Reset();
        MatchType = MATCH_NONE;
    }
    Ref<testsupport::PlacedWorker> dwarf;
};

TEST_F(WorkerTest, ANewDwarfStartsEmptyHandedWithItsLightAndFlags) {
    for (int slot = 0; slot < 7; ++slot) {
        // Empty is -1 because 0 is a valid resource index; a slot starting at 0 would count as
        // holding the first resource.
        EXPECT_EQ(dwarf->equipment[slot], -1) << slot;
        EXPECT_EQ(dwarf->equipmentVisuals[slot], -1) << slot;
        EXPECT_EQ(dwarf->baseItems[slot], -1) << slot;
    }
    EXPECT_EQ(dwarf->currentTool, -1);
    EXPECT_EQ(dwarf->weaponIndex, -1);
    for (int effect : {dwarf->bubblesEffect, dwarf->groundEffect, dwarf->sleepEffect, dwarf->workEffect,
                       dwarf->effectSlot, dwarf->speechHint, dwarf->divingHelm})
        EXPECT_EQ(effect, -1);
    EXPECT_EQ(dwarf->skills.capacity, 3);
    EXPECT_TRUE(dwarf->skills.entries.empty());
    EXPECT_TRUE(dwarf->avoidBeware);
    EXPECT_FLOAT_EQ(dwarf->scaleOffset, 1.0f);
    // The light is a base of the dwarf, and its members are named through DLight to say which
    // radius, intensity and color are meant.
    EXPECT_EQ(dwarf->DLight::radius, 1);
    EXPECT_FLOAT_EQ(dwarf->DLight::intensity, 1.0f);
    EXPECT_EQ(dwarf->DLight::color, TBaseColor3<int>(255, 255, 255));
    ASSERT_NE(dwarf->pathMan.Get(), nullptr);
    EXPECT_FLOAT_EQ(dwarf->syncInterval, 0.06f);
    EXPECT_EQ(dwarf->flagA, 1);
    EXPECT_EQ(dwarf->flagB, 0);
    EXPECT_EQ(dwarf->smallFlag5, 0);
    EXPECT_EQ(dwarf->soulPhase, 0);
}

// IsDead holds in this table just for the dead flag together with soul phase 0. Phases 1 to 4 each
// cancel it, and a phase without the flag does not make a dwarf dead.
TEST_F(WorkerTest, ADeadDwarfWithASoulKeptIsNotDead) {
    const struct {
        bool deadFlag;
        int soulPhase;
        bool isDead;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, 1, false}, {true, 2, false},
                 {true, 3, false},  {true, 4, false}, {false, 2, false}};
    for (const auto& c : cases) {
        dwarf->dead = c.deadFlag;
        dwarf->soulPhase = c.soulPhase;
        EXPECT_EQ(dwarf->IsDead(), c.isDead) << c.deadFlag << " " << c.soulPhase;
    }
}

// The timed kind decides between the two answers: 11 is inactive, 5 is out of reach and 1 is
// neither. Kind 9 counts as out of reach even with job and state at 0, while Leave is seen through
// the job, and Dead and Climb through the state.
TEST_F(WorkerTest, InactiveAndOutOfReachFollowJobStateAndTimedAction) {
    const struct {
        int job;
        int state;
        int timedKind;
        bool inactive;
        bool outOfReach;
    } cases[] = {
        {0, 0, 0, false, false},
        {AIAction::TimedAction, AIAction::TimedAction, 11, true, false},
        {AIAction::TimedAction, AIAction::TimedAction, 1, false, false},
        {AIAction::TimedAction, AIAction::TimedAction, 5, false, true},
        {0, 0, 9, false, true},
        {AIAction::Leave, 0, 0, true, false},
        {0, AIAction::Dead, 0, true, false},
        {0, AIAction::Climb, 0, false, true},
    };
    for (const auto& c : cases) {
        dwarf->job = c.job;
        dwarf->state = c.state;
        dwarf->timedActionKind = c.timedKind;
        EXPECT_EQ(dwarf->IsInactive(), c.inactive) << c.job << " " << c.state << " " << c.timedKind;
        EXPECT_EQ(dwarf->IsOutOfReach(), c.outOfReach) << c.job << " " << c.state << " " << c.timedKind;
    }
    // The last row left the state at Climb, so it is cleared first and carriedOff remains as the
    // one possible cause.
    dwarf->job = dwarf->state = dwarf->timedActionKind = 0;
    dwarf->carriedOff = 1;
    EXPECT_TRUE(dwarf->IsInactive());
}

// A dwarf of one's own answers kind 1 on the player's side. For a remote one the match type
// decides: 2 gives kind 41, still on the player's side, and 0 or 1 gives the hostile answer.
TEST_F(WorkerTest, AnotherPlayersDwarfAnswersItsOwnKindAndSide) {
    const struct {
        bool remote;
        int match;
        int kind;
        int side;
    } cases[] = {{false, 0, 1, SIDE_PLAYER},
                 {false, 1, 1, SIDE_PLAYER},
                 {true, 2, 41, SIDE_PLAYER},
                 {true, 1, 0x8C22, SIDE_HOSTILE},
                 {true, 0, 0x8C22, SIDE_HOSTILE}};
    for (const auto& c : cases) {
        dwarf->BaseIdentifierItem::remote = c.remote;
        MatchType = c.match;
        EXPECT_EQ(dwarf->GetKind(), c.kind) << c.remote << " " << c.match;
        EXPECT_EQ(dwarf->GetSide(), c.side) << c.remote << " " << c.match;
    }
}

TEST_F(WorkerTest, HealthRisesToItsMaximumAndFallsFreely) {
    dwarf->maxHealth = 100.0f;
    dwarf->health = 90.0f;
    // 90 + 25 would be 115, so the result is held at the maximum of 100. Downwards there is no
    // floor at zero: 100 - 130 stays -30.
    dwarf->ChangeHealth(25.0f);
    EXPECT_FLOAT_EQ(dwarf->health, 100.0f);
    dwarf->ChangeHealth(-130.0f);
    EXPECT_FLOAT_EQ(dwarf->health, -30.0f);
}

TEST_F(WorkerTest, TheAlarmWaitsForItsCooldownToRunOut) {
    PutFile("data/world.xml", "<world><param name='doagaintime' value='4'/></world>");
    Config::Instance()->Load("data/world.xml");
    // A new dwarf's cooldown is 0: its first alarm waits until a step has
    // taken it below.
    dwarf->RaiseAlarm(nullptr, false);
    EXPECT_FLOAT_EQ(dwarf->alarmCooldown, 0.0f);
    // The alarm needs a cooldown strictly below zero, so this small step under it is enough to let
    // it through. It is then set to the configured time.
    dwarf->alarmCooldown = -0.01f;
    dwarf->RaiseAlarm(nullptr, true);
    EXPECT_FLOAT_EQ(dwarf->alarmCooldown, Config::Instance()->doagaintime);
    // Rules out a configured time of 0, with which the equality above would prove little.
    EXPECT_GT(dwarf->alarmCooldown, 0.0f);
}

// With a step of 0.1 the timers a, c and d are due and b, at 1.0, is not. Removing a moves b into
// its place, so a loop that then went on to the next index would miss b's tick; the expected list
// shows that each timer is visited once.
TEST_F(WorkerTest, TimersCompleteInOrderAndRemovalSkipsNone) {
    std::vector<std::string> events;
    auto timer = [&](const char* name, float duration) {
        // The labels are copied into the lambdas, since these locals end when the helper returns.
        // The events vector is held by reference and outlives the timers' use of it.
        const std::string tick = std::string(name) + " tick";
        const std::string done = std::string(name) + " done";
        return Ref<TimerDelegate>(new TimerDelegate(
            duration, new Callback([&events, tick](IArguments* args) {
                // The tick has to pass two floats in one pack. Another type gives a null pointer
                // here, and bad pack then breaks the comparison of the events.
                auto* pack = dynamic_cast<Arguments2<float, float>*>(args);
                events.push_back(pack ? tick : "bad pack");
            }),
            new Callback([&events, done](IArguments*) { events.push_back(done); })));
    };
    dwarf->TimerDelegateContainer::timers = {timer("a", 0.0f), timer("b", 1.0f), timer("c", 0.0f), timer("d", 0.05f)};
    dwarf->UpdateTimers(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"a tick", "a done", "b tick", "c tick", "c done", "d tick", "d done"}));
    ASSERT_EQ(dwarf->TimerDelegateContainer::timers.size(), 1u);
    // The timer that is left keeps the time it has run, so removing its neighbours has not reset
    // it.
    EXPECT_FLOAT_EQ(dwarf->TimerDelegateContainer::timers[0]->elapsed, 0.1f);
    events.clear();
    dwarf->TimerDelegateContainer::timers.clear();
    dwarf->UpdateTimers(0.1f);
    EXPECT_TRUE(events.empty());
}

// A bubble that, as it goes, notes whether the dwarf still holds the rest.
class ProbeBubble : public WishEntity {
public:
    ProbeBubble(Wish* wish, Worker* owner_, std::vector<std::string>& notes_)
        : WishEntity(wish, 1, true, -1), owner(owner_), notes(notes_) {}
    // Reads the owner while the owner is being destroyed, which works only as long as the bubbles
    // go before the members looked at here. The path, the first wish kind and the skills all have
    // to be present for the good note.
    ~ProbeBubble() override {
        notes.push_back(owner->pathMan.Get() && owner->wishKinds[0].Get() && !owner->skills.entries.empty()
                            ? "bubble first"
                            : "bubble late");
    }
    // A bare pointer, because a counted reference from a bubble back to the dwarf that holds it
    // would keep both alive and the takedown would not start.
    Worker* owner;
    std::vector<std::string>& notes;
};

TEST_F(WorkerTest, TakingADwarfDownEmptiesItsBubblesFirst) {
    std::vector<std::string> notes;
    Ref<Wish> wish = new Wish();
    dwarf->wishKinds[0] = wish;
    // A new dwarf has no skills, so one entry is added; without it the probe would report bubble
    // late whatever the order was.
    dwarf->skills.entries.push_back(SkillEntry());
    dwarf->wishBubbles.push_back(Ref<WishEntity>(new ProbeBubble(wish.Get(), dwarf.Get(), notes)));
    dwarf->wishBubbles.push_back(Ref<WishEntity>(new ProbeBubble(wish.Get(), dwarf.Get(), notes)));
    const int32_t before = wish->GetReferenceCount();
    // Drops the fixture's reference, and the two notes show that the dwarf was destroyed by it.
    // The local wish stays referenced, so its count can still be read afterwards.
    dwarf.Reset();
    EXPECT_EQ(notes, (std::vector<std::string>{"bubble first", "bubble first"}));
    EXPECT_LT(wish->GetReferenceCount(), before);
}

}  // namespace
