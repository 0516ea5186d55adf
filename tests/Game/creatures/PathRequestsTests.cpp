/*
 * Checks the list of pending searches that PathCalcContainer keeps, and the AIStateStack that
 * saves and restores an agent's job, state and path. A request wraps a PathMaker in a
 * PathInstance. After StartFrame, ProcessRequests advances the listed searches, and one that ends
 * reports through its result callback, then its cancel callback, and leaves the list. The tests
 * watch this through Listener objects and look closely at requests leaving while the list is being
 * worked on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PathTestAgent.h"
#include "creatures/AIStateStack.h"
#include "creatures/PathCalcContainer.h"

namespace {

using pathtest::GridAgent;

class PathRequestsTest : public pathtest::PathWorldTest {
protected:
    // Runs after the base fixture has set 10. With 100 the frame quota refuses none of the
    // requests here, so any limit seen comes from the list itself.
    PathRequestsTest() { Config::Instance()->pathcalccount = 100; }
    // The raw pointer is meant to go straight into AddRequest or AddPath, whose PathInstance holds
    // the maker from then on.
    PathMaker* Maker(GridAgent& agent) { return new PathMaker(&agent, new PathContainer); }

    // Records what the callbacks receive.
    struct Listener {
        void OnResult(bool found_, PathMaker* maker_) {
            ++results;
            found = found_;
            maker = maker_;
            // Goal and iteration count are copied out because the maker may be gone once its
            // request has left the list.
            goal = maker_->container->goal;
            iterations = maker_->iterationCount;
        }
        void OnFull(bool found_, PathMaker* maker_, iqArray<Ref<PathContainer>> list) {
            (void)found_;
            (void)maker_;
            containers = list.Size();
        }
        void OnCancel() { ++cancels; }
        // A result callback that cancels a request of the same list.
        void CancelOther(bool) {
            if (owner && other) owner->CancelRequest(other);
        }
        int results = 0;
        int cancels = 0;
        // -1 means the callback never ran, which an empty list of containers would report as 0.
        int containers = -1;
        bool found = false;
        // Held only while the callback runs.
        PathMaker* maker = nullptr;
        vec2<int> goal;
        int iterations = 0;
        PathCalcContainer* owner = nullptr;
        PathInstance* other = nullptr;
    };
};

const std::vector<std::string> kOpen = {"##########",
                                        "#........#",
                                        "##########"};

TEST_F(PathRequestsTest, AResultReachesEveryPackLength) {
    Level(kOpen);
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    PathCalcContainer requests;
    Listener two, three;
    PathInstance* a = requests.AddRequest(Maker(agent), {1, 1}, {6, 1}, 1);
    a->SetResultCallback(&two, &Listener::OnResult);
    a->SetCancelCallback(&two, &Listener::OnCancel);
    PathInstance* b = requests.AddRequest(Maker(agent), {1, 1}, {7, 1}, 1);
    b->SetResultCallback(&three, &Listener::OnFull);
    // Pending requests are found by the object their callback is bound to; null matches none.
    EXPECT_TRUE(requests.IsPathPending(&two));
    EXPECT_FALSE(requests.IsPathPending(nullptr));
    EXPECT_FALSE(requests.AllFinished());
    PathMaker::StartFrame();
    // Both goals lie a few steps along the corridor, so one call finishes both. The list is empty
    // afterwards, and a and b must not be used again.
    requests.ProcessRequests();
    EXPECT_EQ(two.results, 1);
    EXPECT_TRUE(two.found);
    EXPECT_NE(two.maker, nullptr);
    EXPECT_EQ(two.goal, vec2<int>(6, 1));
    EXPECT_EQ(two.cancels, 1);  // a finished request leaves with its cancel callback
    EXPECT_EQ(three.containers, 1);
    EXPECT_TRUE(requests.requests.empty());
    EXPECT_TRUE(requests.AllFinished());
    EXPECT_EQ(requests.AddRequest(nullptr, {1, 1}, {2, 1}, 1), nullptr);
}

TEST_F(PathRequestsTest, OneCallAdvancesAtMostElevenRequests) {
    Level(kOpen);
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    PathCalcContainer requests;
    for (int i = 0; i < 12; ++i) {
        // Sealed in rock: none ends in the first call.
        requests.AddRequest(Maker(agent), {1, 1}, {5, 0}, 1);
    }
    Config::Instance()->pathcalciterations = 11;
    PathMaker::StartFrame();
    requests.ProcessRequests();
    int advanced = 0;
    // Finished requests leave the list and would be missed by this sum, which is why the goals
    // must be out of reach. With the quota at 100, the twelfth is held back by ProcessRequests and
    // not by the frame quota.
    for (const Ref<PathInstance>& r : requests.requests) advanced += r->maker->iterationCount > 0;
    EXPECT_EQ(advanced, 11);
}

TEST_F(PathRequestsTest, SearchesPastTheLimitAreStopped) {
    std::vector<std::string> rows(90, "#" + std::string(88, '.') + "#");
    rows.front() = rows.back() = std::string(90, '#');
    Level(rows);
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    PathCalcContainer requests;
    Listener listener;
    // The goal lies in the top border, and the 88 by 88 field holds 7744 free cells, enough to
    // pass 6000 expansions before the search runs out of nodes.
    PathInstance* request = requests.AddRequest(Maker(agent), {1, 1}, {45, 0}, 1);
    request->SetResultCallback(&listener, &Listener::OnResult);
    PathMaker* maker = request->maker.Get();
    // This reference keeps the container alive after the request and its maker have gone, so its
    // flags can still be read below.
    Ref<PathContainer> path = maker->container;
    // The bound on frames makes a search that is never stopped fail the test instead of hanging
    // it.
    for (int frame = 0; frame < 100 && listener.results == 0; ++frame) {
        PathMaker::StartFrame();
        requests.ProcessRequests();
    }
    ASSERT_EQ(listener.results, 1);
    EXPECT_FALSE(listener.found);
    EXPECT_EQ(path->stopped, 1);
    EXPECT_EQ(path->found, 0);
    EXPECT_GT(listener.iterations, 6000);
    const std::vector<MessageEntry>& lines = Messager::Instance()->lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "The maximum number of iterations in the search path.");
    EXPECT_EQ(lines[0].id, -1);
    EXPECT_EQ(lines[0].category, 8);
}

TEST_F(PathRequestsTest, CancellingCallsEachCancelCallbackOnce) {
    Level(kOpen);
    GridAgent agent(world.Get());
    PathCalcContainer requests;
    Listener listeners[4];
    for (Listener& l : listeners) requests.AddPath(Maker(agent), {1, 1})->SetCancelCallback(&l, &Listener::OnCancel);
    requests.CancelRequest(requests.requests[1].Get());
    EXPECT_EQ(listeners[1].cancels, 1);
    PathInstance stranger;
    // A request that isn't in the list is ignored: no listener is called and the list stays as it
    // was.
    requests.CancelRequest(&stranger);
    // The three remaining requests were never processed, yet this removes them too, each with its
    // cancel callback. The one cancelled earlier isn't called again.
    requests.PurgeFinished();
    for (const Listener& l : listeners) EXPECT_EQ(l.cancels, 1);
    EXPECT_TRUE(requests.requests.empty());
}

// A result callback may cancel its own request, moving the last request into
// its place: that one must stay, neither cancelled nor dropped.
TEST_F(PathRequestsTest, TheFinishedRequestLeavesByIdentity) {
    Level(kOpen);
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    PathCalcContainer requests;
    Listener first, middle, last;
    PathInstance* a = requests.AddRequest(Maker(agent), {1, 1}, {3, 1}, 1);
    PathInstance* b = requests.AddRequest(Maker(agent), {1, 1}, {5, 0}, 1);  // none of these ends here
    PathInstance* c = requests.AddRequest(Maker(agent), {1, 1}, {5, 0}, 1);
    a->SetResultCallback(&first, &Listener::CancelOther);
    first.owner = &requests;
    // The first request cancels itself from inside its own result callback. The list goes from a,
    // b, c to c, b, so removing by the old position 0 would now drop c.
    first.other = a;
    b->SetCancelCallback(&middle, &Listener::OnCancel);
    c->SetCancelCallback(&last, &Listener::OnCancel);
    Config::Instance()->pathcalciterations = 11;
    PathMaker::StartFrame();
    requests.ProcessRequests();
    EXPECT_EQ(middle.cancels, 0);
    EXPECT_EQ(last.cancels, 0);
    ASSERT_EQ(requests.requests.size(), 2u);
    EXPECT_EQ(requests.requests[0].Get(), c);
    EXPECT_EQ(requests.requests[1].Get(), b);
    // Both were advanced in the same call.
    EXPECT_GT(c->maker->iterationCount, 0);
    EXPECT_GT(b->maker->iterationCount, 0);
}

TEST_F(PathRequestsTest, StateStackRestoresJobStateAndPath) {
    Level(kOpen);
    GridAgent agent(world.Get());
    AIStateStack& stack = *agent.stateStack;
    stack.Restore();  // empty: nothing
    agent.job = 5;
    agent.state = 4;
    stack.Store();
    agent.SetJob(0);
    agent.SetState(0);
    stack.Restore();
    EXPECT_EQ(agent.GetJob(), 5);
    EXPECT_EQ(agent.GetState(), 4);
    EXPECT_TRUE(stack.jobs.empty());

    PathContainer saved;
    saved.points.push_back(new PathPoint(2, 1));
    saved.points.push_back(new PathPoint(3, 1));
    saved.index = 1;
    saved.goal = {3, 1};
    saved.found = 1;
    saved.flags = 2;
    saved.pointCount = 2;
    // The stack stores a copy of the container, but its points are references, so the copy shares
    // the PathPoint objects with saved.
    stack.paths.push_back(saved);
    stack.RestorePath();
    EXPECT_EQ(agent.path->index, 1);
    EXPECT_EQ(agent.path->goal, vec2<int>(3, 1));
    EXPECT_EQ(agent.path->flags, 2);
    ASSERT_EQ(agent.path->points.size(), 2u);
    // The same pointer, not an equal point: restoring hands the stored points on without cloning
    // them, and the entry is then taken off the stack.
    EXPECT_EQ(agent.path->points[0].Get(), saved.points[0].Get());
    EXPECT_TRUE(stack.paths.empty());
}

}  // namespace
