// Timers and the timer registry. Time is stepped by hand; the steps are
// binary fractions so that every sum is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/NameHash.h"
#include "framework/core/TimerManager.h"

namespace {

// Shared record of what the timers of one test did.
struct Journal {
    // Names are kept as strings, in order of occurrence, because the timers themselves may be
    // deleted before the checks run.
    std::vector<std::string> fired;
    std::vector<std::string> deleted;
};

// A timer that writes its firings and its deletion to the journal and can
// run an action from its callback.
class ProbeTimer : public engTimer {
public:
    ProbeTimer(const char* name, Journal& journal, std::function<void(ProbeTimer&)> action = {})
        : engTimer(name), journal_(journal), action_(std::move(action)) {}
    // The base part is still intact while this body runs, so the name can be read. The journal is
    // held by reference and must outlive the timer.
    ~ProbeTimer() override { journal_.deleted.push_back(GetName().ToString()); }
    void OnTimer() override {
        journal_.fired.push_back(GetName().ToString());
        // Recorded before the action runs, so a timer precedes whatever its own callback causes.
        // The test is needed because calling an empty std::function throws.
        if (action_) action_(*this);
    }

private:
    Journal& journal_;
    std::function<void(ProbeTimer&)> action_;
};

class Timers : public ::testing::Test {
protected:
    Timers() {
        TimerManager::ClearInstance();
        manager = TimerManager::Instance();
    }
    // This body runs before the journal member is destroyed, so a timer deleted here can still
    // write to it.
    ~Timers() override { TimerManager::ClearInstance(); }

    // The manager takes over the new timer and deletes it later, so the returned pointer is good
    // only until the update that removes it.
    ProbeTimer* Add(const char* name, float interval, int repeat, bool autoRemove,
                    std::function<void(ProbeTimer&)> action = {}) {
        auto* timer = new ProbeTimer(name, journal, std::move(action));
        manager->AddTimer(timer);
        timer->Start(interval, repeat, autoRemove);
        return timer;
    }

    TimerManager* manager = nullptr;
    Journal journal;
};

// A repeat count of 0 sets no limit on firing. One firing adds back one interval, whatever the
// size of the step: from 0.125, a step of 0.5 leads to -0.375 and then to -0.125, which is why the
// following update fires with no time passed.
TEST_F(Timers, FiresOnlyBelowZeroAndCarriesTheOvershoot) {
    ProbeTimer* timer = Add("tick", 0.25f, 0, false);
    struct Step {
        float dt;
        size_t firedSoFar;
        float timeLeft;
    };
    const Step steps[] = {
        {0.25f, 0, 0.0f},       // reaching exactly zero is not enough
        {0.125f, 1, 0.125f},    // -0.125 fires, one interval added back
        {0.5f, 2, -0.125f},     // spans two intervals: still one firing per update
        {0.0f, 3, 0.125f},      // the debt left fires on the next update
        {0.0625f, 3, 0.0625f},
    };
    for (const Step& s : steps) {
        manager->Update(s.dt);
        EXPECT_EQ(journal.fired.size(), s.firedSoFar);
        EXPECT_FLOAT_EQ(timer->GetTimeLeft(), s.timeLeft);
    }
}

TEST_F(Timers, RepeatCountsAndAutoRemove) {
    Add("once", 1.0f, 1, true);
    Add("thrice", 1.0f, 3, false);
    // Each step is longer than the interval, so both timers would fire in all five updates if
    // their counts did not stop them.
    for (int i = 0; i < 5; ++i) manager->Update(1.5f);
    EXPECT_EQ(std::count(journal.fired.begin(), journal.fired.end(), "once"), 1);
    EXPECT_EQ(std::count(journal.fired.begin(), journal.fired.end(), "thrice"), 3);
    // "once" went at the end of the update that fired it; "thrice" stays, idle.
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"once"});
    ProbeTimer* thrice = static_cast<ProbeTimer*>(manager->FindTimer("thrice"));
    ASSERT_NE(thrice, nullptr);
    EXPECT_FALSE(thrice->IsRunning());
    EXPECT_EQ(manager->FindTimer("once"), nullptr);

    // Started again, it runs again.
    thrice->Start(1.0f, 1, false);
    // Start sets a new time and a new count, so the used-up timer fires once more: 1.0 - 1.5 is
    // below zero.
    manager->Update(1.5f);
    EXPECT_EQ(std::count(journal.fired.begin(), journal.fired.end(), "thrice"), 4);
}

TEST_F(Timers, OnceTimerIsDeletedInTheUpdateThatFiresIt) {
    Add("once", 1.0f, 1, true);
    manager->Update(0.5f);
    EXPECT_TRUE(journal.deleted.empty());
    manager->Update(0.75f);
    EXPECT_EQ(journal.fired, std::vector<std::string>{"once"});
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"once"});
}

// Stop(true) only marks the timer; the deletion happens in the next update, and the pointer stays
// usable until then. Stop(false) leaves it registered but idle.
TEST_F(Timers, StopKeepsOrDeletesTheTimer) {
    ProbeTimer* kept = Add("kept", 1.0f, 0, false);
    ProbeTimer* dropped = Add("dropped", 1.0f, 0, false);
    manager->Update(1.5f);
    kept->Stop(false);
    dropped->Stop(true);
    EXPECT_TRUE(journal.deleted.empty()) << "nothing goes before the next update";
    manager->Update(1.5f);
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"dropped"});
    EXPECT_EQ(manager->FindTimer("kept"), kept);
    EXPECT_EQ(journal.fired.size(), 2u) << "stopped timers do not fire";
}

TEST_F(Timers, PauseKeepsTheRemainingTime) {
    ProbeTimer* timer = Add("paused", 1.0f, 0, false);
    manager->Update(0.75f);
    timer->SetPaused(true);
    EXPECT_TRUE(timer->IsPaused());
    // Any of these steps would take the remaining 0.25 below zero if a paused timer were still
    // counted down.
    for (int i = 0; i < 4; ++i) manager->Update(1.0f);
    EXPECT_TRUE(journal.fired.empty());
    EXPECT_FLOAT_EQ(timer->GetTimeLeft(), 0.25f);
    timer->SetPaused(false);
    manager->Update(0.5f);
    EXPECT_EQ(journal.fired.size(), 1u);
    // Start clears a pause.
    timer->SetPaused(true);
    timer->Start(0.25f, 0, false);
    EXPECT_FALSE(timer->IsPaused());
}

// An empty name and a null one draw from the same numbering. Lookup ignores letter case, so
// "NONAME1" finds "noname1".
TEST_F(Timers, UnnamedTimersAreNumbered) {
    ProbeTimer* first = Add("", 1.0f, 0, false);
    ProbeTimer* second = Add(nullptr, 1.0f, 0, false);
    EXPECT_EQ(first->GetName().ToString(), "noname0");
    EXPECT_EQ(second->GetName().ToString(), "noname1");
    EXPECT_EQ(first->GetName().hash, NameHash("noname0"));
    EXPECT_EQ(manager->FindTimer("NONAME1"), second);
}

TEST_F(Timers, SameNameReplacesTheOldTimerWhichNeverFiresAgain) {
    Add("blink", 1.0f, 0, false);
    ProbeTimer* newer = Add("BLINK", 2.0f, 0, false);
    EXPECT_EQ(manager->FindTimer("blink"), newer);
    EXPECT_TRUE(journal.deleted.empty());
    manager->Update(1.5f);
    EXPECT_TRUE(journal.fired.empty()) << "the old timer is not updated any more";
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"blink"});
    manager->Update(1.0f);
    EXPECT_EQ(journal.fired, std::vector<std::string>{"BLINK"});
}

TEST_F(Timers, AddingTheSameTimerTwiceIsIgnored) {
    ProbeTimer* timer = Add("twice", 1.0f, 0, false);
    // The manager must recognise the same pointer here. Handled as a replacement, the timer would
    // be queued for deletion while still registered.
    manager->AddTimer(timer);
    manager->Update(1.5f);
    manager->Update(1.0f);
    EXPECT_TRUE(journal.deleted.empty());
    EXPECT_EQ(journal.fired.size(), 2u);
    EXPECT_EQ(manager->FindTimer("twice"), timer);
}

// Adding the original back has to cancel its pending deletion, and the second timer goes in its
// place. Both write "slot" to the journal, so only the pointer check shows which one survived.
TEST_F(Timers, ATimerReplacedAndAddedBackIsNotDeleted) {
    ProbeTimer* original = Add("slot", 1.0f, 0, false);
    Add("slot", 1.0f, 0, false);
    manager->AddTimer(original);
    manager->Update(1.5f);
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"slot"});
    EXPECT_EQ(manager->FindTimer("slot"), original);
    manager->Update(1.0f);
    EXPECT_EQ(journal.fired.size(), 2u) << "the original still fires, once per update";
}

// Hashes order the walk: "0" (48) < "a" (97) < "b" (98) < "c" (99).
TEST_F(Timers, TimersAddedInACallbackJoinTheWalkByHashOrder) {
    // "c" gets the full step of the running update although it was added halfway through: 0.25 -
    // 0.5 is below zero, so it fires at once. The place of "0" has already been passed.
    Add("b", 0.25f, 1, true, [this](ProbeTimer&) {
        Add("c", 0.25f, 1, true);  // after "b": updated in this same walk
        Add("0", 0.25f, 1, true);  // before "b": waits for the next update
    });
    manager->Update(0.5f);
    EXPECT_EQ(journal.fired, (std::vector<std::string>{"b", "c"}));
    manager->Update(0.5f);
    EXPECT_EQ(journal.fired, (std::vector<std::string>{"b", "c", "0"}));
    EXPECT_EQ(manager->GetTimers().size(), 0u);
}

TEST_F(Timers, TimersStoppedOrReplacedInACallbackLiveUntilTheWalkEnds) {
    ProbeTimer* victim = Add("b", 0.25f, 0, false);
    // The running function is a member of the timer that it stops and replaces. Deleting that
    // timer at once would destroy the function during its own call, so deletions wait for the end
    // of the walk.
    Add("a", 0.25f, 0, false, [this, victim](ProbeTimer& self) {
        victim->Stop(true);                // stopped before its turn: not updated
        self.Stop(true);                   // the running callback stops itself
        Add("a", 0.25f, 0, false);         // and is replaced while it runs
        EXPECT_TRUE(journal.deleted.empty());
    });
    manager->Update(0.5f);
    EXPECT_EQ(journal.fired, std::vector<std::string>{"a"});
    // Deletion follows the order of the requests. "a" was both stopped and replaced, yet it is
    // deleted only once.
    EXPECT_EQ(journal.deleted, (std::vector<std::string>{"b", "a"}));
    manager->Update(0.5f);
    EXPECT_EQ(journal.fired, (std::vector<std::string>{"a", "a"})) << "the replacement runs";
}

// The target is a local object that the timers reach by pointer, so they must be finished before
// it goes out of scope; the limited repeats with auto-removal see to that. Methods returning int
// or void are both accepted.
TEST_F(Timers, CallMethodTimerCallsItsTarget) {
    struct Owner {
        int calls = 0;
        int Tick() { return ++calls; }
        void Reset() { calls = 100; }
    } owner;
    auto* tick = new engCallMethodTimer<Owner>("tick", &owner, &Owner::Tick);
    manager->AddTimer(tick);
    tick->Start(0.25f, 2, true);
    for (int i = 0; i < 4; ++i) manager->Update(0.5f);
    EXPECT_EQ(owner.calls, 2);
    EXPECT_EQ(manager->FindTimer("tick"), nullptr);

    auto* reset = new engCallMethodTimer<Owner>("reset", &owner, &Owner::Reset);
    // Starting before registering works as well as the reverse order used for "tick".
    reset->Start(0.25f, 1, true);
    manager->AddTimer(reset);
    manager->Update(0.5f);
    EXPECT_EQ(owner.calls, 100);
}

}  // namespace
