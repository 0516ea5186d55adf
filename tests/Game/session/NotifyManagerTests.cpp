// Deferred notifications: equal posts fold into one call, data lists collect
// every value, a replacing post restarts the wait.
#include <gtest/gtest.h>

#include <vector>

#include "session/NotifyManager.h"

namespace {

// Records the calls that notices make on it. It is reference counted because a waiting notice
// holds its target, so it has to be created with new and kept in a Ref.
struct Panel : ReferenceCount {
    void Refresh() { refreshTimes.push_back(now); }
    void RefreshMoney() { ++moneyCalls; }
    void RefreshStorage(const iqArray<int>& ids) { storageCalls.push_back(ids); }

    // The test's own clock, moved only by RunUntil. A test that calls Update directly gets the
    // time 0 recorded for a refresh.
    float now = 0.0f;
    std::vector<float> refreshTimes;
    int moneyCalls = 0;
    std::vector<std::vector<int>> storageCalls;
};

// Posts itself again each time it fires, as a dialog that is not ready yet
// does.
struct Repeater : ReferenceCount {
    void Again() {
        ++calls;
        // The new notice holds a reference to this object, so a repeater stays alive for as long
        // as its notice waits.
        NotifyManager::Instance()->Post(new Notify<Repeater>(this, &Repeater::Again), false);
    }
    int calls = 0;
};

struct NotifyTest : ::testing::Test {
    NotifyTest() : panel(new Panel()) { NotifyManager::ClearInstance(); }
    ~NotifyTest() override { NotifyManager::ClearInstance(); }
    // Frames of dt seconds until the clock reaches the time.
    void RunUntil(float time, float dt) {
        // Only whole frames that end by the given time are run; the 1e-4 absorbs rounding in the
        // sums. The clock moves before Update, so a call is recorded with the time at the end of
        // its frame.
        while (panel->now + dt <= time + 1e-4f) {
            panel->now += dt;
            NotifyManager::Instance()->Update(dt);
        }
    }
    Ref<Panel> panel;
};

TEST_F(NotifyTest, ThreeEqualPostsFireOnceAtTheNextUpdate) {
    NotifyManager* manager = NotifyManager::Instance();
    for (int i = 0; i < 3; ++i) manager->Post(new Notify<Panel>(panel.Get(), &Panel::Refresh), false);
    EXPECT_EQ(manager->pending.size(), 1u);
    manager->Update(0.016f);
    EXPECT_EQ(panel->refreshTimes.size(), 1u);
    // A second update without a new post must add nothing: a notice is gone once it has fired.
    manager->Update(0.016f);
    EXPECT_EQ(panel->refreshTimes.size(), 1u);
}

TEST_F(NotifyTest, DataPostsArriveAsOneListInPostingOrder) {
    NotifyManager* manager = NotifyManager::Instance();
    // The repeated 5 is kept: posts with data fold into one call, but their values are not made
    // unique.
    for (int id : {5, 7, 5})
        manager->Post(new NotifyData<Panel, int>(panel.Get(), &Panel::RefreshStorage, id), false);
    manager->Update(0.0f);
    ASSERT_EQ(panel->storageCalls.size(), 1u);
    EXPECT_EQ(panel->storageCalls[0], (std::vector<int>{5, 7, 5}));
}

TEST_F(NotifyTest, AReplacingPostKeepsTheNewerDelayAndData) {
    NotifyManager* manager = NotifyManager::Instance();
    manager->Post(new NotifyData<Panel, int>(panel.Get(), &Panel::RefreshStorage, 1, 5.0f), true);
    // With true the waiting post's value and its 5 s are both given up, so 0.5 s is enough and the
    // list holds 2 alone. With false, as in the test above, values are collected.
    manager->Post(new NotifyData<Panel, int>(panel.Get(), &Panel::RefreshStorage, 2, 0.5f), true);
    manager->Update(0.5f);
    ASSERT_EQ(panel->storageCalls.size(), 1u);
    EXPECT_EQ(panel->storageCalls[0], (std::vector<int>{2}));
}

TEST_F(NotifyTest, ARefreshAskedAt0And1And1Point5RunsOnceAt3Point5) {
    NotifyManager* manager = NotifyManager::Instance();
    // Each post restarts the wait of 2 s: due at 2, then at 3, then at 1.5 + 2 = 3.5. RunUntil(0)
    // runs no frame, so the first post is made at time 0.
    for (float at : {0.0f, 1.0f, 1.5f}) {
        RunUntil(at, 0.5f);
        manager->Post(new Notify<Panel>(panel.Get(), &Panel::Refresh, 2.0f), true);
    }
    RunUntil(6.0f, 0.5f);
    ASSERT_EQ(panel->refreshTimes.size(), 1u);
    EXPECT_FLOAT_EQ(panel->refreshTimes[0], 3.5f);
}

TEST_F(NotifyTest, DifferentOperationsOfOneTargetBothFire) {
    NotifyManager* manager = NotifyManager::Instance();
    manager->Post(new Notify<Panel>(panel.Get(), &Panel::Refresh), false);
    manager->Post(new Notify<Panel>(panel.Get(), &Panel::RefreshMoney), false);
    manager->Update(0.0f);
    EXPECT_EQ(panel->refreshTimes.size(), 1u);
    EXPECT_EQ(panel->moneyCalls, 1);
}

TEST_F(NotifyTest, APendingNotificationKeepsItsTargetAlive) {
    Panel* raw = panel.Get();
    NotifyManager::Instance()->Post(new Notify<Panel>(raw, &Panel::RefreshMoney), false);
    panel.Reset();
    // The fixture has let go, so the one reference left is the notice's. Once Update has fired and
    // dropped the notice the panel is gone, and raw must not be read after it.
    EXPECT_EQ(raw->GetReferenceCount(), 1);
    NotifyManager::Instance()->Update(0.0f);
    // Fired on the held target, then released with the notification.
    EXPECT_TRUE(NotifyManager::Instance()->pending.empty());
}

TEST_F(NotifyTest, ANullPostIsIgnored) {
    NotifyManager::Instance()->Post(nullptr, false);
    EXPECT_TRUE(NotifyManager::Instance()->pending.empty());
}

TEST_F(NotifyTest, ANoticePostedWhileFiringWaitsForTheNextUpdate) {
    // It used to fire again in the same pass, without end.
    Ref<Repeater> repeater(new Repeater());
    NotifyManager* manager = NotifyManager::Instance();
    manager->Post(new Notify<Repeater>(repeater.Get(), &Repeater::Again), false);
    // Even an update of no time fires the waiting notice, and exactly once. The one posted during
    // that call is still pending afterwards.
    for (const float dt : {0.016f, 0.0f}) {
        const int before = repeater->calls;
        manager->Update(dt);
        EXPECT_EQ(repeater->calls, before + 1) << dt;
        EXPECT_EQ(manager->pending.size(), 1u);
    }
    // The repeater would post itself again at every further update, so its last notice is dropped
    // by hand, along with the reference it holds.
    manager->pending.clear();
}

}  // namespace
