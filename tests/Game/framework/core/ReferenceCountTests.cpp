/*
 * Checks when counted objects are deleted, and by whom, for the three pointer types and the
 * singleton base. Objects report their destruction by raising a counter, so each test can compare
 * the number of deletions with the holders still alive. Ref counts inside the object, SharedRef
 * keeps its counter beside the object, and OwnedPtr has a single owner. IInstance holds one count
 * of its current instance, which can be replaced, cleared or released at exit. The singletons and
 * their static counters outlive a test, so the singleton tests clear them around their work.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

namespace {

// Counts its deletions in a log the test owns.
struct Tracked : ReferenceCount {
    explicit Tracked(int* deaths_) : deaths(deaths_) {}
    ~Tracked() override { ++*deaths; }
    // Points at an int of the test, which is declared before the Refs there so that it still
    // exists when the last of them lets go.
    int* deaths;
    Ref<Tracked> next;
};

TEST(Ref, TwoHoldersKeepTheObjectUntilTheLastLetsGo) {
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    // A new object has no holder yet; the first Ref brings the count to 1. An object that no Ref
    // takes up is not deleted by anyone.
    EXPECT_EQ(object->GetReferenceCount(), 0);
    {
        Ref<Tracked> first(object);
        {
            Ref<Tracked> second = first;
            EXPECT_EQ(object->GetReferenceCount(), 2);
        }
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(object->GetReferenceCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, AssignmentCountsAndReleases) {
    int deaths = 0;
    Ref<Tracked> a(new Tracked(&deaths));
    Ref<Tracked> b(new Tracked(&deaths));
    // A plain pointer adds no count. It stays usable for the checks below because `same` holds the
    // object until the last assignment.
    Tracked* kept = a.Get();

    a = a;  // self-assignment leaves the count alone
    EXPECT_EQ(kept->GetReferenceCount(), 1);

    Ref<Tracked> same = a;
    a = same;  // two Refs to one object: no release to zero in between
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(kept->GetReferenceCount(), 2);

    b = a;  // b's object had one holder
    EXPECT_EQ(deaths, 1);
    // Held by `a`, `b` and `same`.
    EXPECT_EQ(kept->GetReferenceCount(), 3);

    a.Reset();
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(kept->GetReferenceCount(), 2);
    Ref<Tracked> empty;
    // Assigning an empty Ref releases like Reset(): the count goes from 2 to 1 here and to 0 with
    // `same`, which makes the second death.
    b = empty;
    same = empty;
    EXPECT_EQ(deaths, 2);
}

TEST(Ref, WalkingAChainThroughItsOwnLinks) {
    // node = node->next: the next node lives inside the node being released.
    int deaths = 0;
    Ref<Tracked> node(new Tracked(&deaths));
    node->next = new Tracked(&deaths);
    node->next->next = new Tracked(&deaths);
    int steps = 0;
    while (node.IsValid()) {
        // `link` is a reference into the node about to be released. The assignment has to count
        // the next node before it lets the old one go, or that node would die along with the link
        // that held it. Three nodes give three steps; the last link is empty and ends the loop.
        Ref<Tracked>& link = node->next;
        node = link;
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(deaths, 3);
}

TEST(Ref, MoveTransfersTheCount) {
    int deaths = 0;
    Ref<Tracked> a(new Tracked(&deaths));
    // The count moves over with the pointer, so it stays at 1 and `a` is left empty.
    Ref<Tracked> b(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(b->GetReferenceCount(), 1);
    Ref<Tracked> c(new Tracked(&deaths));
    // The object `c` held before loses its one holder and dies; the moved one keeps its count of
    // 1.
    c = std::move(b);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(c->GetReferenceCount(), 1);
}

struct VirtualBase : virtual ReferenceCount {
    explicit VirtualBase(int* deaths_) : deaths(deaths_) {}
    ~VirtualBase() override { ++*deaths; }
    int* deaths;
};
// Reaches ReferenceCount by two routes. Since both are virtual there is one counter in the object;
// with ordinary bases there would be two, and Refs of different types could count apart.
struct Diamond : VirtualBase, virtual ReferenceCount {
    explicit Diamond(int* deaths_) : VirtualBase(deaths_) {}
};

TEST(Ref, CountsThroughAVirtualBase) {
    int deaths = 0;
    {
        Ref<Diamond> derived(new Diamond(&deaths));
        // The converted Ref raises the same counter, so the object is deleted once, by whichever
        // goes last.
        Ref<VirtualBase> base = derived;
        EXPECT_EQ(derived->GetReferenceCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

// Has neither a counter nor a virtual destructor, so SharedRef has to keep the count outside it.
struct Plain {
    explicit Plain(int* deaths_) : deaths(deaths_) {}
    ~Plain() { ++*deaths; }
    int* deaths;
};

TEST(SharedRef, LastCopyDeletesObjectAndCounter) {
    int deaths = 0;
    {
        SharedRef<Plain> a(new Plain(&deaths));
        SharedRef<Plain> b = a;
        SharedRef<Plain> c(new Plain(&deaths));
        EXPECT_EQ(a.GetCount(), 2);
        c = a;  // c's own object goes, a's pair is shared three ways
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(a.GetCount(), 3);
        c = c;
        EXPECT_EQ(a.GetCount(), 3);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(SharedRef, NullObjectStillHasACounter) {
    // Outlives every holder: the last one to go deletes the object.
    int deaths = 0;
    // Even without an object there is a counter, and it starts at 1 for this holder.
    SharedRef<Plain> empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetCount(), 1);
    SharedRef<Plain> copy = empty;
    EXPECT_EQ(empty.GetCount(), 2);
    SharedRef<Plain> full(new Plain(&deaths));
    copy = full;  // drops one count of the null pair, deletes nothing
    EXPECT_EQ(empty.GetCount(), 1);
    EXPECT_EQ(deaths, 0);
}

// The virtual destructor is what lets an OwnedPtr<Task> delete a CountedTask; without it that
// deletion would be undefined.
struct Task {
    virtual ~Task() = default;
};
struct CountedTask : Task {
    explicit CountedTask(int* deaths_) : deaths(deaths_) {}
    ~CountedTask() override { ++*deaths; }
    int* deaths;
};

TEST(OwnedPtr, DeletesThroughTheVirtualDestructor) {
    int deaths = 0;
    {
        OwnedPtr<Task> owner(new CountedTask(&deaths));
        // Reset() deletes the first task, while the move below only changes the owner. The second
        // task dies at the end of the scope.
        owner.Reset(new CountedTask(&deaths));
        EXPECT_EQ(deaths, 1);
        OwnedPtr<Task> moved(std::move(owner));
        EXPECT_FALSE(owner.IsValid());
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

// A singleton as the game's managers are made.
struct Manager : ReferenceCount, IInstance<Manager> {
    Manager() { ++created; }
    ~Manager() override { ++destroyed; }
    static int created;
    static int destroyed;
};
int Manager::created = 0;
int Manager::destroyed = 0;

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing comes before the zeroing because it may destroy a leftover instance, which
        // would raise `destroyed`.
        Manager::ClearInstance();
        Manager::created = Manager::destroyed = 0;
    }
    void TearDown() override { Manager::ClearInstance(); }
};

TEST_F(SingletonTest, CreatedOnceOnFirstUse) {
    // PeekInstance() looks without creating; Instance() creates when there is none.
    EXPECT_EQ(Manager::PeekInstance(), nullptr);
    Manager* first = Manager::Instance();
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_EQ(Manager::created, 1);
    EXPECT_EQ(first->GetReferenceCount(), 1);

    Manager::ClearInstance();
    EXPECT_EQ(Manager::destroyed, 1);
    EXPECT_EQ(Manager::PeekInstance(), nullptr);
    Manager* second = Manager::Instance();
    EXPECT_EQ(Manager::created, 2);
    EXPECT_EQ(Manager::PeekInstance(), second);
}

TEST_F(SingletonTest, ANewInstanceReplacesTheCurrentOne) {
    Manager::Instance();
    // Construction alone makes the new object current and releases the old one. The holder owns it
    // from then on, so the test must not delete it.
    auto* replacement = new Manager();
    EXPECT_EQ(Manager::destroyed, 1);
    EXPECT_EQ(Manager::Instance(), replacement);
    EXPECT_EQ(replacement->GetReferenceCount(), 1);
}

TEST_F(SingletonTest, AReferencedInstanceOutlivesItsReplacement) {
    Ref<Manager> kept(Manager::Instance());
    // The constructor has already made the new object current. The old one loses the holder's
    // count but lives on through `kept`.
    Manager::SetInstance(new Manager());
    EXPECT_EQ(Manager::destroyed, 0);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    EXPECT_NE(Manager::Instance(), kept.Get());
    kept.Reset();
    EXPECT_EQ(Manager::destroyed, 1);
}

TEST_F(SingletonTest, SetInstanceOfTheCurrentOneChangesNothing) {
    Manager* current = Manager::Instance();
    // Releasing the current instance before counting it again would delete it here.
    Manager::SetInstance(current);
    EXPECT_EQ(current->GetReferenceCount(), 1);
    EXPECT_EQ(Manager::destroyed, 0);
}

// A singleton whose held parts look their owner up as they go, as a board's
// orders do.
struct Holder;
struct HeldPart {
    ~HeldPart();
    // Static, since the part is gone by the time the test reads what its destructor saw.
    static Holder* seenReleasing;
    static Holder* seenCurrent;
    static Holder* seenLookup;
};
struct Holder : ReferenceCount, IInstance<Holder> {
    HeldPart part;
};
Holder* HeldPart::seenReleasing = nullptr;
Holder* HeldPart::seenCurrent = nullptr;
Holder* HeldPart::seenLookup = nullptr;
// Defined after Holder because it needs the complete type. As a member of Holder, the part is
// destroyed while its owner is going away.
HeldPart::~HeldPart() {
    seenReleasing = Holder::Releasing();
    seenCurrent = Holder::PeekInstance();
    seenLookup = Holder::CurrentOrReleasing();
}

TEST(SingletonRelease, WhatTheOldInstanceHoldsFindsItWhileItGoes) {
    Holder::ClearInstance();
    Holder* first = Holder::Instance();
    EXPECT_EQ(Holder::Releasing(), nullptr);
    EXPECT_EQ(Holder::CurrentOrReleasing(), first);

    // Replaced by a new one, which is not handed out before it is built.
    Holder* second = new Holder();
    EXPECT_EQ(HeldPart::seenReleasing, first);
    // While the old instance goes, none is current, so CurrentOrReleasing() falls back to the one
    // being released.
    EXPECT_EQ(HeldPart::seenCurrent, nullptr);
    EXPECT_EQ(HeldPart::seenLookup, first);
    EXPECT_EQ(Holder::Releasing(), nullptr);
    EXPECT_EQ(Holder::CurrentOrReleasing(), second);

    // Cleared: none is current.
    Holder::ClearInstance();
    EXPECT_EQ(HeldPart::seenReleasing, second);
    EXPECT_EQ(HeldPart::seenCurrent, nullptr);
    EXPECT_EQ(HeldPart::seenLookup, second);
    EXPECT_EQ(Holder::Releasing(), nullptr);
    EXPECT_EQ(Holder::CurrentOrReleasing(), nullptr);

    // One kept elsewhere goes later, outside any release of the holder.
    Ref<Holder> kept(Holder::Instance());
    Holder* third = new Holder();
    // The last count goes here, not in a release by the holder. Releasing() is therefore null and
    // the lookup yields `third`, not the part's own owner.
    kept.Reset();
    EXPECT_EQ(HeldPart::seenReleasing, nullptr);
    EXPECT_EQ(HeldPart::seenLookup, third);
    Holder::ClearInstance();
}

// A singleton whose count is not its first base, whose constructor finds
// itself through Instance(), as the string table's does.
struct Base {
    // Coming first, with a virtual table and data of its own, this base keeps the count from lying
    // at the start of the object, so pointer conversions have to adjust the address.
    virtual ~Base() = default;
    int filler = 0;
};
struct LateCounted : Base, ReferenceCount, IInstance<LateCounted> {
    // Instance() has to return the object under construction; building another one here would
    // recurse without end.
    LateCounted() : seenWhileBuilt(Instance()) {}
    ~LateCounted() override { ++destroyed; }
    LateCounted* seenWhileBuilt;
    static int destroyed;
};
int LateCounted::destroyed = 0;

TEST(SingletonBuild, AnInstanceIsCurrentAndCountedWhileItIsBuilt) {
    LateCounted* made = LateCounted::Instance();
    EXPECT_EQ(made->seenWhileBuilt, made);
    EXPECT_EQ(made->GetReferenceCount(), 1);
    Ref<LateCounted> kept(made);
    LateCounted::ClearInstance();
    EXPECT_EQ(LateCounted::destroyed, 0);
    kept.Reset();
    EXPECT_EQ(LateCounted::destroyed, 1);
}

// A destructor that reports being run at exit through the exit status.
struct ExitReporter : ReferenceCount, IInstance<ExitReporter> {
    // _Exit ends the process at once, so status 7 shows that this destructor ran and 0 that it did
    // not.
    ~ExitReporter() override { std::_Exit(7); }
};

TEST(SingletonExit, TheHolderReleasesItsInstanceAtExit) {
    // The block runs in a child process, so the exit does not end the test run.
    EXPECT_EXIT(
        {
            ExitReporter::Instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(SingletonExit, AnInstanceReferencedElsewhereSurvivesExit) {
    // The leaked Ref keeps the count at 1 when the holder lets go, so the destructor does not run
    // and the status stays 0.
    EXPECT_EXIT(
        {
            // A holder that is never destroyed keeps a count.
            new Ref<ExitReporter>(ExitReporter::Instance());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
