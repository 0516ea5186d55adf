// The events panel: which events are taken, how long they stay, how the
// panel stacks one icon per kind with its count, what a click on an icon
// does, and the pop animation of an icon that comes up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "data/Config.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutText.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Messager.h"

namespace {

// Every kind's icon (100 high) with its count text inside a 450-high panel.
std::string EventsPanelLayout() {
    // Names are taken from the manager's own table, so an icon can be found by its kind and its
    // counter by the same name plus "_count". The icons start hidden; showing them is the
    // manager's work.
    std::string icons;
    for (const char* name : EventsManager::KIND_NAMES)
        icons += "<obj class=\"object\" name=\"" + std::string(name) + "\" var=\"" + name +
                 "\" center=\"0|0\" size=\"100|100\" visible=\"0\">"
                 "<obj class=\"text\" name=\"" + name + "_count\" var=\"" + name + "_count\"/></obj>";
    return "<root size=\"1024|768\" var=\"ui_game\">"
           "<obj class=\"object\" name=\"events\" var=\"events\" center=\"900|300\" size=\"100|450\">" +
           icons + "</obj></root>";
}

// An event whose cause the test switches, equal to any other of its class.
class TestEvent : public InfoEvent {
public:
    TestEvent(int kind, const vec2<int>& cell, bool sameAsAny = false) : InfoEvent(kind, cell), same(sameAsAny) {}
    bool IsActive() const override { return active; }
    // The kind is deliberately not compared here, so a test can tell whether the manager checks it
    // by itself.
    bool SameAs(const InfoEvent& other) const override { return same && dynamic_cast<const TestEvent*>(&other); }
    void OnOpened() override { ++opened; }
    bool active = true;
    bool same = false;
    int opened = 0;
};

class EventsTest : public worldtest::WorldTest {
protected:
    // The settings and the build flag come before any event is posted, since both affect what
    // AddEvent takes and how long it is kept. The layout is loaded and updated once before the
    // manager receives it.
    EventsTest() {
        SetConfig();
        BuildDoneFlag = 1;
        PutFile("layouts/panel.xml", EventsPanelLayout());
        EXPECT_TRUE(layout.Load("panel"));
        layout.Update(0.0f);
        manager = new EventsManager(&layout);
    }
    // A new Game loads a Config of its own: tests set these again after.
    static void SetConfig() {
        Config* config = Config::Instance();
        config->eventvalidtimebattle = 10.0f;
        config->eventvalidtimebuildhouse = 20.0f;
        config->eventvalidtimecrashhouse = 20.0f;
        config->eventvalidtimehunger = 15.0f;
        config->eventrepeat = 4.0f;
    }
    // The manager was given a pointer to the layout, so it goes before the layout is released. The
    // build flag is a global and must not leak into other tests.
    ~EventsTest() override {
        EventsManager::ClearInstance();
        layout.Release();
        BuildDoneFlag = 0;
    }

    // The manager's list holds the reference to the event. The returned pointer is good only while
    // the event is listed, so don't use it after the event was refused, expired or removed.
    TestEvent* Post(int kind, const vec2<int>& cell = vec2<int>(0, 0), bool same = false) {
        auto* event = new TestEvent(kind, cell, same);
        manager->AddEvent(event);
        return event;
    }
    std::vector<int> Kinds() const {
        std::vector<int> out;
        for (const Ref<InfoEvent>& event : manager->events) out.push_back(event->kind);
        return out;
    }
    engLayoutObject* Icon(int kind) { return layout.FindObject(EventsManager::KIND_NAMES[kind]); }
    bool Shown(int kind) { return Icon(kind)->GetFlag(engLayoutObject::FLAG_VISIBLE); }
    // A missing text object gives "(none)", which keeps it apart from a counter that exists but is
    // empty.
    std::wstring Count(int kind) {
        auto* text = dynamic_cast<engLayoutText*>(layout.FindObject(std::string(EventsManager::KIND_NAMES[kind]) + "_count"));
        return text ? text->GetText() : L"(none)";
    }
    // The request goes straight to the handler, so no mouse position or hit test is involved and
    // even a hidden icon can be clicked.
    void Click(int kind) {
        engLayoutRequest request(Icon(kind), engLayoutRequest::KIND_EVENT, EventsManager::KIND_NAMES[kind],
                                 TaggedValue("click"));
        manager->OnPanelClick(request);
    }
    // Steps of 0.1 s, the layout's animations included.
    void Run(float seconds) {
        // The small slack keeps rounding in the summed time from adding a step: 0.2 s means two
        // steps, not three.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) {
            manager->Update(0.1f);
            layout.Update(0.1f);
        }
    }

    engLayout layout;
    EventsManager* manager = nullptr;
};

TEST_F(EventsTest, WhichEventsAreTaken) {
    manager->enabled = false;
    Post(INFO_EVENT_BATTLE);
    EXPECT_TRUE(manager->events.empty()) << "a manager switched off (while loading) drops events";
    manager->enabled = true;

    BuildDoneFlag = 0;
    Post(INFO_EVENT_BUILD_HOUSE);
    EXPECT_TRUE(manager->events.empty()) << "no house event before a block was built";
    BuildDoneFlag = 1;
    Post(INFO_EVENT_BUILD_HOUSE);
    EXPECT_EQ(Kinds(), std::vector<int>({INFO_EVENT_BUILD_HOUSE}));

    Post(INFO_EVENT_BATTLE, vec2<int>(3, 3), true);
    Post(INFO_EVENT_BATTLE, vec2<int>(4, 4), true);
    // This event calls itself the same as the battle, yet it is listed, so the manager must
    // compare the kinds as well as asking SameAs.
    Post(INFO_EVENT_HUNGRY, vec2<int>(4, 4), true);
    EXPECT_EQ(Kinds(), std::vector<int>({INFO_EVENT_BUILD_HOUSE, INFO_EVENT_BATTLE, INFO_EVENT_HUNGRY}))
        << "the same thing twice is one event, unless the kinds differ";
}

TEST_F(EventsTest, EventsExpireByKindOrLingerAfterTheirCause) {
    Post(INFO_EVENT_BATTLE);
    TestEvent* task = Post(INFO_EVENT_TASK_NEW);
    EXPECT_EQ(task->validTime, InfoEvent::NEVER_EXPIRES);
    // The checks at 9.9 and 10.1 s stand on either side of the 10 s limit, which leaves room for
    // rounding in the summed steps.
    Run(9.9f);
    EXPECT_EQ(Kinds(), std::vector<int>({INFO_EVENT_BATTLE, INFO_EVENT_TASK_NEW}));
    Run(0.2f);
    EXPECT_EQ(Kinds(), std::vector<int>({INFO_EVENT_TASK_NEW})) << "battle events last 10 s here";
    Run(100.0f);
    EXPECT_EQ(Kinds(), std::vector<int>({INFO_EVENT_TASK_NEW})) << "a new task never expires";

    // The linger counts from the moment the cause ends, not from the posting: this task is already
    // more than 110 s old and still stays for another 2.9 s.
    task->active = false;
    Run(2.9f);
    EXPECT_EQ(manager->events.size(), 1u);
    Run(0.2f);
    EXPECT_TRUE(manager->events.empty()) << "3 s of linger once the cause ended";

    Post(INFO_EVENT_TASK_NEW);
    Post(INFO_EVENT_HUNGRY);
    manager->RemoveKind(INFO_EVENT_TASK_NEW);
    EXPECT_EQ(Kinds(), std::vector<int>({INFO_EVENT_HUNGRY}));
}

TEST_F(EventsTest, TheSiegeEventIsAlwaysActiveAndListedFiveSeconds) {
    manager->AddEvent(new SiegeEvent());
    manager->AddEvent(new SiegeEvent());
    EXPECT_EQ(manager->events.size(), 2u) << "a siege is never the same as another";
    // 4.8 s and then 5.2 s enclose the limit of five seconds.
    Run(4.8f);
    EXPECT_EQ(manager->events.size(), 2u);
    Run(0.4f);
    EXPECT_TRUE(manager->events.empty());
}

TEST_F(EventsTest, ThePanelShowsOneIconPerKindWithItsCount) {
    // A step of zero time refreshes the panel without ageing the events.
    manager->Update(0.0f);
    EXPECT_FALSE(layout.FindObject("events")->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "no events, no panel";
    // These events are not marked as the same, so three entries of one kind remain and are counted
    // under a single icon.
    for (int i = 0; i < 3; ++i) Post(INFO_EVENT_HUNGRY, vec2<int>(i + 1, 1));
    Post(INFO_EVENT_BATTLE, vec2<int>(5, 5));
    manager->Update(0.0f);
    EXPECT_TRUE(layout.FindObject("events")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_TRUE(Shown(INFO_EVENT_HUNGRY));
    EXPECT_EQ(Count(INFO_EVENT_HUNGRY), L"3");
    EXPECT_EQ(Count(INFO_EVENT_BATTLE), L"") << "one event shows no number";
    EXPECT_FALSE(Shown(INFO_EVENT_DIE));
    // The most recent kind is on top.
    EXPECT_FLOAT_EQ(Icon(INFO_EVENT_BATTLE)->GetPosition().y, -175.0f);
    // Positions count from the panel's centre. Its top is at -225, so the first 100-high icon has
    // its centre at -175 and the next at -75.
    EXPECT_FLOAT_EQ(Icon(INFO_EVENT_HUNGRY)->GetPosition().y, -75.0f);
}

TEST_F(EventsTest, FourIconsFitA450HighPanelAndTheFifthHides) {
    // The order of posting matters: the air attack comes first and is therefore the oldest, the
    // battle the newest.
    const int kinds[] = {INFO_EVENT_AIR_ATTACK, INFO_EVENT_DIE, INFO_EVENT_STUCK, INFO_EVENT_NEW, INFO_EVENT_BATTLE};
    for (const int kind : kinds) Post(kind);
    manager->Update(0.0f);
    // Newest first; top edges -225, -125, -25, 75.
    EXPECT_FLOAT_EQ(Icon(INFO_EVENT_BATTLE)->GetPosition().y, -175.0f);
    EXPECT_FLOAT_EQ(Icon(INFO_EVENT_NEW)->GetPosition().y, -75.0f);
    EXPECT_FLOAT_EQ(Icon(INFO_EVENT_STUCK)->GetPosition().y, 25.0f);
    EXPECT_FLOAT_EQ(Icon(INFO_EVENT_DIE)->GetPosition().y, 125.0f);
    // A fifth icon would run from 175 to 275, past the panel's lower edge at 225.
    EXPECT_FALSE(Shown(INFO_EVENT_AIR_ATTACK)) << "the oldest kind does not fit";
    for (const int kind : {INFO_EVENT_BATTLE, INFO_EVENT_NEW, INFO_EVENT_STUCK, INFO_EVENT_DIE})
        EXPECT_TRUE(Shown(kind)) << kind;
}

TEST_F(EventsTest, AClickMovesTheViewToTheNewestShownEventOfItsKind) {
    Map({"........", "........"});
    Game* game = new Game();
    // Creating the Game replaced the settings, and the repeat time of 4 s is needed further down.
    SetConfig();
    game->world = world;
    world->viewSizeWorld = vec2<float>(400.0f, 300.0f);
    world->gameMode = 0;  // the scroll is stored as given

    Click(INFO_EVENT_BATTLE);  // nothing of that kind: nothing happens
    EXPECT_EQ(world->scroll, vec2<float>(0.0f, 0.0f));

    TestEvent* nowhere = Post(INFO_EVENT_DIE);
    Click(INFO_EVENT_DIE);
    EXPECT_EQ(world->scroll, vec2<float>(0.0f, 0.0f)) << "(0, 0) is no place";
    // The click still uses up the event: it is marked as not shown and told that it was opened,
    // although the view stays where it was.
    EXPECT_FALSE(nowhere->shown);
    EXPECT_EQ(nowhere->opened, 1);

    TestEvent* older = Post(INFO_EVENT_BATTLE, vec2<int>(2, 1));
    TestEvent* newer = Post(INFO_EVENT_BATTLE, vec2<int>(5, 3));
    Click(INFO_EVENT_BATTLE);
    // The cell is brought to the middle of the view: half of 400 by 300 less the cell times 40
    // gives (0, 30). The older event at (2, 1) would give (120, 110).
    EXPECT_EQ(world->scroll, vec2<float>(200.0f - 5 * 40.0f, 150.0f - 3 * 40.0f));
    EXPECT_FALSE(newer->shown);
    EXPECT_TRUE(older->shown) << "one event per click";
    EXPECT_EQ(newer->opened, 1);

    // Still active, it shows again once "eventrepeat" seconds have passed.
    manager->Update(3.9f);
    manager->Update(0.0f);
    EXPECT_FALSE(newer->shown);
    manager->Update(0.1f);
    manager->Update(0.0f);
    EXPECT_TRUE(newer->shown);
}

TEST_F(EventsTest, AnIconPopsUpAndANewTaskPulsesSixTimes) {
    Post(INFO_EVENT_TASK_NEW);
    manager->Update(0.0f);
    engLayoutObject* icon = Icon(INFO_EVENT_TASK_NEW);
    EXPECT_TRUE(Shown(INFO_EVENT_TASK_NEW));
    // A layout object refuses a zero scale: the pop shows from its first step.
    layout.Update(0.01f);
    EXPECT_GT(icon->GetScale().x, 0.0f);
    EXPECT_LT(icon->GetScale().x, 0.1f);
    // The pop overshoots to 1.05 and settles at 1. The pulses then peak at 2.2 s and every 3 s
    // after that, up to 17.2 s, which makes six. At 20.2 s a seventh would peak, but the scale
    // stays 1.
    const struct {
        float at, scale;
    } keys[] = {{0.3f, 1.05f}, {0.5f, 1.0f}, {2.2f, 1.2f}, {2.35f, 1.0f}, {5.2f, 1.2f}, {17.2f, 1.2f}, {17.35f, 1.0f},
                {20.2f, 1.0f}};
    float now = 0.01f;
    for (const auto& key : keys) {
        // The layout takes a time step, not a point in time, so it is given the distance from the
        // last key; the first 0.01 s has already run.
        layout.Update(key.at - now);
        now = key.at;
        EXPECT_NEAR(icon->GetScale().x, key.scale, 1e-3f) << "at " << key.at;
    }
    // A second update does not pop the icon again.
    manager->panelUpToDate = false;
    manager->Update(0.0f);
    EXPECT_FALSE(layout.HasAnimations());
}

TEST_F(EventsTest, AManagerWithoutAPanelLogsAndTakesNothing) {
    // With the old instance gone, Instance has to build a manager that has no layout. Clearing the
    // messages as well leaves just its own complaint to compare. The fixture's manager pointer
    // must not be used from here on.
    EventsManager::ClearInstance();
    Messager::ClearInstance();
    EventsManager* lazy = EventsManager::Instance();
    EXPECT_EQ(Messages(), std::vector<std::string>({"Error: Can`t use an empty constructor of EventsManager"}));
    lazy->AddEvent(new InfoEvent(INFO_EVENT_BATTLE, vec2<int>(1, 1)));
    // The update must also get by without a panel to refresh.
    lazy->Update(0.1f);
    EXPECT_TRUE(lazy->events.empty());
}

}  // namespace
