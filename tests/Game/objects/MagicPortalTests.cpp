// The magic portal: its links, the time each passage costs and its flash,
// closing with a blocked cell, fading out, its countdown, the cells it picks
// to stand on, its record, and its cast: extending a portal, the home
// network, the warehouse networks and the dwarves that re-plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HintText.h"
#include "Platform.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "data/Config.h"
#include "framework/core/engLocal.h"
#include "framework/core/engMemoryFile.h"
#include "framework/ui/engLayoutText.h"
#include "objects/MPortal.h"
#include "session/Helper.h"

namespace {

// A registered object that makes one cell solid ground, as a lift's
// platform does.
class PortalSolidPlatform : public CollisionObject {
public:
    // Built for one cell. The platform is a CollisionObject, so a local of this type affects the
    // world as long as it is in scope.
    explicit PortalSolidPlatform(const vec2<int>& at_) : at(at_) {}
    CollisionHit& TestCell(const vec2<int>& cell) override {
        // Answers solid for its own cell and 0 for others. The result is written into a shared hit
        // and returned by reference, so the next call overwrites it.
        hit.words[0] = cell == at ? CollisionManager::KIND_SOLID : 0;
        return hit;
    }
    vec2<int> at;
};

// A dwarf that only counts how often the board makes it re-plan.
class PortalReplanCounter : public testsupport::PlacedWorker {
public:
    PortalReplanCounter(uint32_t id_, const vec2<int>& at) : PlacedWorker(id_, at) {}
    // The base Reset is not called, so a re-plan changes nothing on the dwarf but the count.
    void Reset() override { ++resets; }
    int resets = 0;
};

// Builds a started game on a map 40 cells wide and 12 high. The floor is row 10, so things on the
// ground stand in row 9, which is why most cells here have y = 9. Each test gets a fresh world,
// 100 mana and a home at (4, 9).
struct MagicPortalTest : worldtest::WorldTest {
    MagicPortalTest() {
        // Each portal type covers one way of giving the time and the passage cost: a time in the
        // properties, no parameters, a small decrease_time, a fractional one and one that is not a
        // number. With radius=2, a far end may stand up to 2 cells from its target.
        PutFile("data/items.xml",
                "<items><item name='portal' properties='magic_portal,radius=2,time=30,use_mana=10'/>"
                "<item name='plain_portal' properties='magic_portal'/>"
                "<item name='cheap_portal' properties='magic_portal'>"
                "<params><param name='decrease_time' value='1'/></params></item>"
                "<item name='slow_portal' properties='magic_portal'>"
                "<params><param name='decrease_time' value='3.5'/></params></item>"
                "<item name='odd_portal' properties='magic_portal'>"
                "<params><param name='decrease_time' value='many'/></params></item>"
                "<item name='store' properties='warehouse'/>"
                "<item name='shelf' properties='stayon'/>"
                "<item name='crate'/></items>");
        LoadTables(
            "<resource name='portal_scroll' application='creature' "
            "properties='magic,magic_item=magic_portal,infinity_count'/>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks("<block name='ledge' file='gfx/ledge' through='true' stayon='true'/>");
        legend['='] = worldtest::MapSymbol{"ledge", "", 0, 0};
        // Open air over a stone floor at row 10; the right edge unrevealed.
        std::vector<std::string> rows(12, std::string(40, '.'));
        // Column 39 is left unrevealed above the floor so that a cast at (39, 5) can be refused.
        for (int y = 0; y < 10; ++y) rows[static_cast<size_t>(y)][39] = '?';
        rows[10] = std::string(40, '#');
        rows[11] = std::string(40, '#');
        Map(rows);
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        // A refused cast shows this string, and the hint test compares with it.
        engLocal::Instance()->strings[HashStringBase<32>("TooFar")] = L"too far";
        // With a fixed seed, whatever is drawn from this generator repeats from run to run. The
        // tests still check ranges and sets of cells, not one particular pick.
        Platform::rand_seed(7);
        game = StartPlaying();
        game->maxMana = game->mana = 100.0f;
        // Far ends and PickCellNearHome work from this cell. Tests move it into the air or under a
        // portal to reach the fallbacks.
        world->trackedCell = home;
    }
    // These singletons and SaveVersion outlive a test. Without the reset, a record test that sets
    // version 106 or 100 would change how the next test reads and writes.
    ~MagicPortalTest() override {
        AIManager::ClearInstance();
        Helper::ClearInstance();
        engLocal::ClearInstance();
        Config::ClearInstance();
        SaveVersion = savedVersion;
    }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // A portal of the type on the World's list.
    MPortal* Portal(const vec2<int>& at, const char* type = "portal") {
        // The World holds the portal, so the returned pointer is good until an update drops it.
        // The cast gives null if the type does not make a portal.
        auto* made = dynamic_cast<MPortal*>(world->CreateEntity(Type(type), at));
        EXPECT_NE(made, nullptr);
        return made;
    }
    // The store is created as an object and also entered in the World's warehouse list by hand.
    ItemEntity* Warehouse(const vec2<int>& at) {
        ItemEntity* store = world->CreateEntity(Type("store"), at);
        world->warehouses.push_back(store);
        return store;
    }
    // Keeps the order of the World's objects. After a cast the portal on the cast cell comes first
    // and its far end second, which is why tests take Portals()[1] as the far end. Expired and
    // removed portals are listed too until the World drops them.
    std::vector<MPortal*> Portals() const {
        std::vector<MPortal*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* portal = dynamic_cast<MPortal*>(object.Get())) out.push_back(portal);
        return out;
    }
    // Unlike MPortal::FindAt, this does not skip removed portals, so a null result means that the
    // World has let the portal go.
    MPortal* PortalAt(const vec2<int>& at) const {
        for (MPortal* portal : Portals())
            if (portal->GetCell() == at) return portal;
        return nullptr;
    }
    // True only if each lists the other; a one-way link or a null portal gives false.
    static bool Linked(const MPortal* a, const MPortal* b) {
        const auto has = [](const MPortal* from, const MPortal* to) {
            for (const MPortal* link : from->links)
                if (link == to) return true;
            return false;
        };
        return a && b && has(a, b) && has(b, a);
    }
    void Step(float seconds, float dt = 0.05f) {
        // The small slack keeps rounding from adding an update: twenty steps of 0.05 may sum to
        // just under 1.0, and a plain t < seconds would then run a 21st. Step(0.5f, 0.25f) makes
        // two updates.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) world->Update(dt);
    }
    std::string Hint() const { return testsupport::FirstHintText(); }
    // Squared, so a radius of 2 cells is tested as at most 4, without a root.
    int DistanceSq(const vec2<int>& a, const vec2<int>& b) const {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    }

    // On the floor, at the left.
    const vec2<int> home{4, 9};
    Game* game = nullptr;
    // Read while the fixture is built, before a test sets SaveVersion; the destructor puts it
    // back.
    int32_t savedVersion = SaveVersion;
};

// --- The object --------------------------------------------------------------

TEST_F(MagicPortalTest, ThePortalTakesItsTimeAndPassageCostFromItsType) {
    // A decrease_time of 1 gives 2.0, as does one that is not a number, while 3.5 is taken as it
    // stands. Types without a time get 180 s.
    const struct {
        const char* type;
        float lifetime, decrease;
    } cases[] = {
        {"portal", 30.0f, 2.0f},       {"plain_portal", 180.0f, 2.0f}, {"cheap_portal", 180.0f, 2.0f},
        {"slow_portal", 180.0f, 3.5f}, {"odd_portal", 180.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // This portal is not on the World's list, so the Ref is what keeps it alive and frees it
        // at the end of the pass.
        Ref<MPortal> portal(new MPortal(Type(c.type)));
        EXPECT_FLOAT_EQ(portal->lifetime, c.lifetime);
        EXPECT_FLOAT_EQ(portal->decreaseTime, c.decrease);
        EXPECT_EQ(portal->drawLayer, 80);
    }
    Ref<MPortal> untyped(new MPortal(nullptr));
    EXPECT_FLOAT_EQ(untyped->lifetime, 180.0f);
}

// A passage costs each end its decrease time once, spread over a second;
// a second passage within half a second keeps the half still to come.
TEST_F(MagicPortalTest, EachPassageCostsBothEndsOnceOverASecond) {
    MPortal* a = Portal({10, 9}, "cheap_portal");
    MPortal* b = Portal({20, 9}, "cheap_portal");
    MPortal::Link(a, b);
    // A round start value, in place of the type's 180 s, makes the sums below easy to follow.
    a->lifetime = b->lifetime = 100.0f;

    // The argument is the cell the dwarf comes out at, here b's, so the passage is matched to the
    // link standing there.
    a->OnPass({20, 9});
    // Both ends show -2.0 and not -4.0: the passage reached b through a, and neither was charged a
    // second time by the other's answer.
    for (const MPortal* end : {a, b}) {
        EXPECT_FLOAT_EQ(end->drainTotal, -2.0f);
        EXPECT_FLOAT_EQ(end->drainWindow, 1.0f);
        EXPECT_EQ(end->passing, 0) << "the exchange is over";
    }
    a->OnPass({30, 9});  // no link there
    EXPECT_FLOAT_EQ(a->drainTotal, -2.0f);

    Step(0.5f, 0.25f);
    // 0.5 s of countdown and two quarter-second shares of the cost.
    EXPECT_FLOAT_EQ(a->lifetime, 100.0f - 0.5f - 1.0f);
    b->OnPass({10, 9});
    // Half of the first window has run, so 2.0 * 0.5 = 1.0 s of the first cost is still to come.
    // The new 2.0 s is added to it, and the 3.0 s are spread over a window set back to a full
    // second.
    EXPECT_FLOAT_EQ(a->drainTotal, -1.0f - 2.0f);
    EXPECT_FLOAT_EQ(b->drainTotal, -1.0f - 2.0f);
    EXPECT_FLOAT_EQ(a->drainWindow, 1.0f);
    // The window runs out and the change stops.
    Step(1.25f, 0.25f);
    // Of the five quarter-second updates, four use up the window and the fifth runs with none
    // left, so the total has to be back at 0.
    EXPECT_FLOAT_EQ(a->drainTotal, 0.0f);
    const float settled = a->lifetime;
    Step(0.5f, 0.25f);
    // With no cost pending, half a second takes just half a second off the lifetime.
    EXPECT_FLOAT_EQ(a->lifetime, settled - 0.5f);
}

TEST_F(MagicPortalTest, APassageFlashesRedThenWhite) {
    MPortal* a = Portal({10, 9});
    MPortal* b = Portal({20, 9});
    MPortal::Link(a, b);
    a->OnPass({20, 9});
    // The two queued animations are the change to red and the change to white.
    EXPECT_EQ(a->colours.animations.Size(), 2);
    a->OnPass({20, 9});
    EXPECT_EQ(a->colours.animations.Size(), 2) << "no second flash while one runs";
    const struct {
        float at;
        TBaseColor<int> colour;
    } frames[] = {
        {0.5f, {255, 0, 0, 255}},
        {0.55f, {255, 0, 0, 255}},
        {1.1f, {255, 255, 255, 255}},
    };
    float t = 0.0f;
    // t runs on from one entry to the next, so the times count from the passage and must rise
    // through the table.
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.at);
        // The colours looked at are b's, although the passage began at a: the partner flashes as
        // well. They are stepped by hand, without a World update.
        for (; t < frame.at - 1e-4f; t += 0.05f) b->colours.UpdateAnimations(0.05f);
        const TBaseColor<int> seen = b->colours.GetColor();
        EXPECT_EQ(seen.r, frame.colour.r);
        EXPECT_EQ(seen.g, frame.colour.g);
        EXPECT_EQ(seen.b, frame.colour.b);
    }
}

TEST_F(MagicPortalTest, ABlockBuiltOnAPortalClosesItsWholeNetwork) {
    MPortal* a = Portal({10, 9});
    MPortal* b = Portal({20, 9});
    MPortal* c = Portal({30, 9});
    // The links form a chain, a to b to c. a and c do not know each other, so closing has to
    // travel through b.
    MPortal::Link(a, b);
    MPortal::Link(b, c);
    // A first update with free cells shows that the network stays open by itself, so the closing
    // below comes from the block.
    Step(0.05f);
    for (const MPortal* end : {a, b, c}) EXPECT_FALSE(end->expired);

    world->CellAt(30, 9)->fg = static_cast<int16_t>(TypeIndex("stone"));
    // Only c is updated. a and b are expired afterwards because c's closing reached them, not
    // because they looked at their own cells.
    c->Update(0.05f);
    for (const MPortal* end : {a, b, c}) {
        EXPECT_TRUE(end->expired);
        EXPECT_TRUE(end->links.empty());
    }
}

// Without force a portal waits while a link is alive.
TEST_F(MagicPortalTest, ClosingWaitsForLiveLinksUnlessForced) {
    MPortal* a = Portal({10, 9});
    MPortal* b = Portal({20, 9});
    MPortal::Link(a, b);
    // Close(false) marks a as expired at once but puts off the unlinking while b is alive.
    a->Close(false);
    EXPECT_TRUE(a->expired);
    EXPECT_TRUE(Linked(a, b)) << "b is alive: a stays linked and tries again";
    // With b expired too, the second try goes through and clears the links on both sides.
    b->expired = 1;
    a->Close(false);
    EXPECT_TRUE(a->links.empty());
    EXPECT_TRUE(b->links.empty());
}

TEST_F(MagicPortalTest, IsDeadCountsAPortalWithOneLiveLinkAsAlive) {
    // The three portals are held by Refs alone, and the links set below are plain pointers that do
    // not keep l1 or l2 alive.
    Ref<MPortal> p(new MPortal(nullptr)), l1(new MPortal(nullptr)), l2(new MPortal(nullptr));
    const struct {
        const char* name;
        bool removed, expired;
        int links;
        bool l1Expired, l2Expired;
        bool dead;
    } cases[] = {
        {"one live link", false, false, 1, false, false, false},
        {"one expired link", false, false, 1, true, false, false},
        {"two links, one expired", false, false, 2, true, false, false},
        {"two links, both expired", false, false, 2, true, true, true},
        {"no links", false, false, 0, false, false, true},
        {"expired itself", false, true, 1, false, false, true},
        {"removed", true, false, 1, false, false, true},
    };
    // One set of portals serves every case, so the links and all the flags are set anew on each
    // pass. Note the rule for expired links: a single expired link leaves the portal alive, while
    // two links must both be expired for it to count as dead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p->links.clear();
        if (c.links > 0) p->links.push_back(l1.Get());
        if (c.links > 1) p->links.push_back(l2.Get());
        p->removed = c.removed;
        p->expired = c.expired;
        l1->expired = c.l1Expired;
        l2->expired = c.l2Expired;
        EXPECT_EQ(MPortal::IsDead(p.Get()), c.dead);
    }
    EXPECT_TRUE(MPortal::IsDead(nullptr));
    // The Refs are released in reverse order, l2 and l1 before p, so p gives up its pointers to
    // them first.
    p->links.clear();
}

// Links are plain pointers: a portal that goes leaves none behind.
TEST_F(MagicPortalTest, ADestroyedPortalLeavesNoLinkBehind) {
    MPortal* a = Portal({10, 9});
    // Kept off the World's list, so that the Ref is the one owner and setting it to null destroys
    // the portal on the spot.
    Ref<MPortal> b(new MPortal(Type("portal")));
    b->SetCell(20, 9);
    MPortal::Link(a, b.Get());
    // A one-way link, as a damaged save may leave.
    Ref<MPortal> c(new MPortal(Type("portal")));
    c->links.push_back(a);
    MPortal* d = Portal({30, 9});
    // d links to b, but b does not list d. b's own links are therefore not enough to find everyone
    // who points at it.
    d->links.push_back(b.Get());
    // Destroys b. It has to vanish from a, its mutual partner, and from d, which it never listed.
    b = nullptr;
    EXPECT_TRUE(a->links.empty());
    EXPECT_TRUE(d->links.empty());
    // The World drops a removed portal; its partner closes on its own.
    MPortal::Link(a, d);
    // Sets the flag alone; the World drops the portal during its next update.
    d->removed = 1;
    Step(0.05f);
    EXPECT_EQ(PortalAt({30, 9}), nullptr);
    EXPECT_TRUE(a->links.empty());
    // A second update is needed: in the first a lost its last link, and now it finds itself
    // without links and expires.
    Step(0.05f);
    EXPECT_TRUE(a->expired);
    // c still had a one-way link to a, so this also destroys a portal whose partner does not list
    // it.
    c = nullptr;
}

TEST_F(MagicPortalTest, AnExpiredPortalGoesAtOnceFarFromTheViewElseAfterItsEffect) {
    PutEffect("portal_glow");
    // A small view at the world's origin makes near and far definite for the portals below.
    world->viewportSize = vec2<int>(400, 400);
    world->scroll = vec2<float>();
    // Far from the view: removed at once.
    MPortal* far = Portal({38, 9});
    // Moves the position itself, far past the 40 cells of the map, so the distance to the view is
    // beyond doubt.
    far->position.x += 5000.0f;
    far->expired = 1;
    // The portal is updated directly and not through the World, so it stays on the list after its
    // removal and can still be read.
    far->Update(0.05f);
    EXPECT_TRUE(far->removed);
    // Near it without an effect: removed too.
    MPortal* bare = Portal({5, 5});
    bare->expired = 1;
    bare->Update(0.05f);
    EXPECT_TRUE(bare->removed);
    // Near it with a running effect: stopped first, removed once faded.
    MPortal* shown = Portal({5, 4});
    shown->effect.reset(engParticleManager::Instance()->CreateEmitter("portal_glow"));
    ASSERT_TRUE(shown->effect);
    shown->effect->Start(shown->position);
    // Two seconds of running first, so that the effect has something to fade when it is told to
    // stop.
    for (int i = 0; i < 40; ++i) shown->effect->Update(0.05f);
    shown->expired = 1;
    // The first update after expiry just stops the emitter; removal has to wait until the effect
    // has faded.
    shown->Update(0.05f);
    EXPECT_FALSE(shown->removed);
    EXPECT_EQ(shown->effect->GetState(), engParticleEmitterRef::STOPPING);
    // The emitter and the portal are both stepped by hand. The limit of 400 steps, 20 s, ends the
    // loop if the effect does not finish, and the check below then fails.
    for (int i = 0; i < 400 && !shown->removed; ++i) {
        shown->effect->Update(0.05f);
        shown->Update(0.05f);
    }
    EXPECT_TRUE(shown->removed);
}

TEST_F(MagicPortalTest, AnUnlimitedLifetimeBecomesTheDefaultPortalTime) {
    Config* config = new Config();
    config->defaultmagicportaltime = 120;
    MPortal* a = Portal({10, 9});
    MPortal* b = Portal({20, 9});
    // Linked, because a portal without links would expire in its update.
    MPortal::Link(a, b);
    a->lifetime = -1.0f;
    // A lifetime below zero is taken as unlimited and replaced by the configured time. The result
    // is exactly 120, so this update does not also take its 0.05 s off.
    a->Update(0.05f);
    EXPECT_FLOAT_EQ(a->lifetime, 120.0f);
}

TEST_F(MagicPortalTest, TheCountdownShowsTheSmallestTimeOfTheNetwork) {
    const struct {
        float seconds;
        const char* text;
    } texts[] = {{59.6f, "0:59"}, {600.0f, "10:00"}, {125.0f, "2:05"},
                 {9.99f, "0:09"}, {-3.0f, "0:00"},   {0.0f, "0:00"}};
    // Seconds are cut, not rounded, so 59.6 reads 0:59. 125 s is 2 minutes and 5 seconds, padded
    // to 2:05, and times below zero read 0:00.
    for (const auto& c : texts) EXPECT_EQ(MPortal::CountdownText(c.seconds), c.text) << c.seconds;

    MPortal* a = Portal({10, 9});
    MPortal* b = Portal({20, 9});
    MPortal* c = Portal({30, 9});
    MPortal::Link(a, b);
    MPortal::Link(a, c);
    a->lifetime = 90.0f;
    b->lifetime = 40.0f;
    c->lifetime = 70.0f;
    // The minimum is taken over the portal itself and its direct links: of 90, 40 and 70, a shows
    // 40. c compares its own 70 with a's 90 and shows 70, though b, two links away, has 40.
    EXPECT_FLOAT_EQ(a->CountdownSeconds(), 40.0f);
    EXPECT_FLOAT_EQ(c->CountdownSeconds(), 70.0f) << "c sees a, not b";
    b->lifetime = -5.0f;
    // A partner whose time is below zero counts as 0, so the countdown does not go negative.
    EXPECT_FLOAT_EQ(a->CountdownSeconds(), 0.0f);
}

TEST_F(MagicPortalTest, TheQueriesOfDwarvesAndPaths) {
    MPortal* a = Portal({10, 9});
    MPortal* b = Portal({20, 9});
    MPortal* c = Portal({30, 9});
    EXPECT_EQ(MPortal::FindAt({10, 9}), a);
    // Cells outside the map, left of it here and below its 12 rows next, give null.
    EXPECT_EQ(MPortal::FindAt({-1, 9}), nullptr);
    EXPECT_EQ(MPortal::FindAt({10, 40}), nullptr);
    EXPECT_FALSE(a->IsUsable()) << "unlinked";
    MPortal::Link(a, b);
    MPortal::Link(a, c);
    EXPECT_TRUE(a->IsUsable());
    // The exits come in the order in which the links were made.
    EXPECT_EQ(a->GetExitCells(), (std::vector<vec2<int>>{{20, 9}, {30, 9}}));
    EXPECT_EQ(a->FindLinkAt({30, 9}), c);
    EXPECT_EQ(a->FindLinkAt({31, 9}), nullptr);
    EXPECT_TRUE(a->IsExitUsable({20, 9}));
    EXPECT_FALSE(a->IsExitUsable({21, 9}));
    EXPECT_EQ(b->GetExitCell(), vec2<int>(10, 9));
    bool seen[2] = {false, false};
    // With two links the exit is picked at random. Forty draws are enough to meet both ends, and
    // the index is 1 for the exit at x = 30.
    for (int i = 0; i < 40; ++i) {
        const vec2<int> exit = a->GetExitCell();
        ASSERT_TRUE(exit == vec2<int>(20, 9) || exit == vec2<int>(30, 9));
        seen[exit.x == 30] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "either end";
    // a still holds its link to c here; the exit is refused because of c's flag.
    c->removed = 1;
    EXPECT_FALSE(a->IsExitUsable({30, 9}));
    EXPECT_EQ(MPortal::FindAt({30, 9}), nullptr) << "a removed portal is not found";
    // Another one on the same cell is.
    MPortal* again = Portal({30, 9});
    // The removed portal still lies on this cell in the World's list, so the search has to go past
    // it to the new one.
    EXPECT_EQ(MPortal::FindAt({30, 9}), again);
    a->removed = 1;
    EXPECT_FALSE(a->IsUsable());
    EXPECT_FALSE(a->OccupiesCell({10, 9}));
}

TEST_F(MagicPortalTest, StandableCellsHaveAFloorAndKeepWithinTheRadius) {
    // A ledge block and a shelf object to stand on, a crate that is not.
    world->CellAt(12, 6)->fg = static_cast<int16_t>(TypeIndex("ledge"));
    world->CreateEntity(Type("shelf"), {14, 6});
    world->CreateEntity(Type("crate"), {16, 6});
    world->CellAt(18, 9)->fg = static_cast<int16_t>(TypeIndex("stone"));
    // Unlike the ledge and the shelf, which carry someone in the cell above them, the platform
    // carries in its own cell.
    PortalSolidPlatform platform({22, 4});
    const struct {
        const char* name;
        vec2<int> cell;
        bool standable;
    } cases[] = {
        {"on a solid object's cell", {22, 4}, true},
        {"above it", {22, 3}, false},
        {"on the floor", {8, 9}, true},
        {"in the air", {8, 5}, false},
        {"on a stayon block", {12, 5}, true},
        {"on a stayon object", {14, 5}, true},
        {"on a crate", {16, 5}, false},
        {"in a block", {18, 9}, false},
        {"on a block", {18, 8}, true},
    };
    // Blocks and solid objects work the opposite way round: inside a block one cannot stand but on
    // top of it one can, while the platform's own cell is standable and the one above it is not.
    for (const auto& c : cases) EXPECT_EQ(MPortal::IsStandableCell(c.cell), c.standable) << c.name;

    std::vector<vec2<int>> cells;
    // 1 and 3 are the nearest and farthest distance. From x = 8 that gives 5 to 11 without 8
    // itself, the start being at distance 0.
    MPortal::CollectStandableCells({8, 9}, 1, 3, cells);
    std::vector<vec2<int>> expected;
    for (int x = 5; x <= 11; ++x)
        if (x != 8) expected.push_back({x, 9});
    // The order of the collected cells is not part of the check. Sorting by x is enough, since the
    // expected cells share row 9.
    std::sort(cells.begin(), cells.end(), [](const vec2<int>& l, const vec2<int>& r) { return l.x < r.x; });
    EXPECT_EQ(cells, expected);
    // The walk keeps to the floor: from the air nothing is reached.
    cells.clear();
    MPortal::CollectStandableCells({8, 3}, 1, 3, cells);
    EXPECT_TRUE(cells.empty());
}

TEST_F(MagicPortalTest, ThePortalPicksAFloorCellNearHomeOrStaysOnItsOwn) {
    MPortal* a = Portal({20, 9});
    // The pick is random, so it is repeated; each one must lie within the type's radius of 2 and
    // must not be home itself.
    for (int i = 0; i < 20; ++i) {
        const vec2<int> at = a->PickCellNearHome();
        EXPECT_NE(at, home);
        EXPECT_LE(DistanceSq(at, home), 4);
        EXPECT_EQ(at.y, 9);
    }
    const vec2<int> near = a->PickCellNear({30, 9});
    EXPECT_LE(DistanceSq(near, {30, 9}), 4);
    EXPECT_EQ(a->PickCellNear({20, 9}), vec2<int>(20, 9)) << "its own cell";
    EXPECT_EQ(a->GetExitCell().y, 9) << "unlinked: near home";
    world->trackedCell = {20, 3};  // in the air
    // No floor lies within reach of a home in the air, so the portal answers with its own cell.
    EXPECT_EQ(a->PickCellNearHome(), vec2<int>(20, 9));
    world->trackedCell = {20, 9};
    EXPECT_EQ(a->PickCellNearHome(), vec2<int>(20, 9)) << "standing on home";
    a->removed = 1;
    // A removed portal no longer looks for a cell and answers with its own.
    EXPECT_EQ(a->PickCellNear({30, 9}), vec2<int>(20, 9));
}

// --- The record --------------------------------------------------------------

TEST_F(MagicPortalTest, LinksAreSavedAsObjectIndicesAndResolvedAfterLoading) {
    SaveVersion = 300;
    MPortal* a = Portal({10, 9});
    // The crate takes index 1 and pushes b to 2, which shows that a link is saved as a place among
    // all the World's objects and not among the portals.
    world->CreateEntity(Type("crate"), {12, 9});
    MPortal* b = Portal({20, 9});
    MPortal::Link(a, b);
    a->lifetime = 42.5f;
    a->passing = 1;
    engMemoryFile out;
    ASSERT_TRUE(a->Save(out));
    const std::string bytes = out.Bytes();
    savetest::Bytes head;
    // The head of the record: one link, to object 2, then the passing flag, and further on the
    // lifetime. What follows the head is left to the comparison of whole records below.
    head.I32(1).I32(2).U8(1).I32(0x7FFFFFFF).F32(42.5f).U8(0);
    ASSERT_GT(bytes.size(), head.data.size());
    EXPECT_EQ(bytes.substr(0, head.data.size()), head.data);

    Ref<MPortal> back(new MPortal(Type("portal")));
    engMemoryFile in(bytes);
    ASSERT_TRUE(back->Load(in));
    // Loading leaves the links as indices, because the objects they name may not exist yet.
    // OnWorldLoaded turns them into pointers once the World is complete.
    EXPECT_EQ(back->pendingLinks, (std::vector<int32_t>{2}));
    EXPECT_EQ(back->passing, 1);
    EXPECT_FLOAT_EQ(back->lifetime, 42.5f);
    back->OnWorldLoaded();
    ASSERT_EQ(back->links.size(), 1u);
    EXPECT_EQ(back->links[0], b);
    EXPECT_TRUE(back->pendingLinks.empty());
    engMemoryFile again;
    ASSERT_TRUE(back->Save(again));
    // Saving the loaded portal gives the same bytes, so its id and position came through as well,
    // not just the links.
    EXPECT_EQ(again.Bytes(), bytes);

    // Indices that name no portal are dropped.
    back->pendingLinks = {1, 2, 99, -1, 0};
    // Index 1 is the crate, and 99 and -1 lie outside the list. 2 and 0 are b and a, and they keep
    // the order of the record. b was linked already but appears once.
    back->OnWorldLoaded();
    EXPECT_EQ(back->links, (std::vector<MPortal*>{b, a}));

    // Short records fail.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{7}, size_t{8}, size_t{13}}) {
        // The cuts fall at an empty record, inside the count, inside the link index, before the
        // passing flag at byte 8 and before the lifetime at byte 13.
        Ref<MPortal> broken(new MPortal(nullptr));
        engMemoryFile shortRecord(bytes.substr(0, cut));
        EXPECT_FALSE(broken->Load(shortRecord)) << cut;
    }
}

TEST_F(MagicPortalTest, OldRecordsCarryPairsAndNoPassingFlag) {
    savetest::Bytes old;
    // One link to object 0, then a count of two pairs and their four numbers. The pairs are read
    // past and leave nothing in pendingLinks, and no passing flag follows them.
    old.I32(1).I32(0).I32(2).I32(5).I32(6).I32(7).I32(8).I32(0x7FFFFFFF);
    // The timed spell and the object base as version 106 wrote them.
    old.F32(10.0f).U8(0);
    old.U8(0).F32(-1.0f).I32(-1).U8(0).U32(77).I32(0x7FFFFFFF);
    // The position (420, 380) is the middle of cell (10, 9) with cells of 40: 10 * 40 + 20 and 9 *
    // 40 + 20.
    old.F32(420.0f).F32(380.0f).U8(1).F32(40.0f).F32(40.0f).I32(0x7FFFFFFF);
    SaveVersion = 106;
    Ref<MPortal> back(new MPortal(nullptr));
    engMemoryFile in(old.data);
    ASSERT_TRUE(back->Load(in));
    EXPECT_EQ(back->pendingLinks, (std::vector<int32_t>{0}));
    EXPECT_EQ(back->passing, 0);
    EXPECT_FLOAT_EQ(back->lifetime, 10.0f);
    EXPECT_EQ(back->id, 77u);
    EXPECT_EQ(back->GetCell(), vec2<int>(10, 9));
}

// An expired portal saved without links ends in its first update.
TEST_F(MagicPortalTest, APortalSavedExpiredEndsInItsFirstUpdate) {
    SaveVersion = 300;
    Ref<MPortal> saved(new MPortal(Type("portal")));
    saved->SetCell(12, 9);
    saved->expired = 1;
    // Below zero, yet the portal ends instead of getting the default time, because it is already
    // expired.
    saved->lifetime = -0.25f;
    engMemoryFile out;
    ASSERT_TRUE(saved->Save(out));
    // Created at (30, 9) on the World's list, then overwritten by the record.
    MPortal* back = Portal({30, 9});
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(back->Load(in));
    back->OnWorldLoaded();
    EXPECT_EQ(back->expired, 1);
    // Loading leaves the portal in place with its expired flag; it takes this update to remove it.
    back->Update(0.05f);
    EXPECT_TRUE(back->removed);
}

// Counts are checked against the bytes left before anything is allocated.
TEST_F(MagicPortalTest, ACountBeyondTheRecordIsRefused) {
    // Beside negative and short counts, the table has one that defeats 32-bit sums: 0x40000000
    // pairs of 8 bytes make 2^33 bytes, which is 0 in 32 bits. The check has to hold without
    // multiplying in that width.
    const struct {
        const char* name;
        int32_t version;
        savetest::Bytes bytes;
    } cases[] = {
        {"huge link count", 300, savetest::Bytes().I32(0x7FFFFFF0).I32(1)},
        {"negative link count", 300, savetest::Bytes().I32(-1).I32(1)},
        {"links past the end", 300, savetest::Bytes().I32(3).I32(1).I32(2)},
        {"huge pair count", 100, savetest::Bytes().I32(0).I32(0x40000000).I32(1)},
        {"pairs past the end", 100, savetest::Bytes().I32(0).I32(2).I32(1).I32(2).I32(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveVersion = c.version;
        Ref<MPortal> portal(new MPortal(nullptr));
        engMemoryFile in(c.bytes.data);
        EXPECT_FALSE(portal->Load(in));
        // Looks at the capacity and not the size, since a refused count must not have reserved
        // memory. Three is the largest small count in the table.
        EXPECT_LE(portal->pendingLinks.capacity(), 3u);
    }
}

// --- Casting -----------------------------------------------------------------

TEST_F(MagicPortalTest, ABlockedOrUnrevealedCellIsRefusedWithAHint) {
    // (10, 10) lies in the stone floor and (39, 5) in the unrevealed column.
    for (const vec2<int> cell : {vec2<int>(10, 10), vec2<int>(39, 5)}) {
        SCOPED_TRACE(cell.x);
        // Clears the hint of the pass before, so that the single item counted below belongs to
        // this cast.
        Helper::ClearInstance();
        EXPECT_FALSE(MPortal::Cast(cell, Type("portal")));
        EXPECT_TRUE(Portals().empty());
        EXPECT_EQ(Hint(), "too far");
        ASSERT_EQ(Helper::Instance()->items.size(), 1u);
        const HelpItem& hint = *Helper::Instance()->items.front();
        // The hint is tied to the refused cell in the world and not to a place on the screen.
        EXPECT_EQ(hint.anchor, HelpItem::ANCHOR_WORLD);
        EXPECT_EQ(hint.position, world->CellCenter(cell));
    }
    EXPECT_FALSE(MPortal::Cast({20, 9}, nullptr));
}

// The first cast far from home makes its far end on the floor near home;
// a later one links to that end instead of making another.
TEST_F(MagicPortalTest, CastsFarFromHomeShareOneHomePortal) {
    const int before = static_cast<int>(game->mana);
    // Goes through the scroll and the game, so the mana is checked too; later casts call
    // MPortal::Cast directly.
    game->CastSpell({20, 9}, Resource("portal_scroll"));
    EXPECT_EQ(static_cast<int>(game->mana), before - 10) << "the cast took effect";
    ASSERT_EQ(Portals().size(), 2u);
    MPortal* far = PortalAt({20, 9});
    ASSERT_NE(far, nullptr);
    MPortal* atHome = Portals()[1];
    EXPECT_LE(DistanceSq(atHome->GetCell(), home), 4);
    EXPECT_TRUE(MPortal::IsStandableCell(atHome->GetCell()));
    EXPECT_TRUE(Linked(far, atHome));
    EXPECT_FLOAT_EQ(far->lifetime, 30.0f);

    // The second cast brings the count to three and not four, because the portal near home is
    // found and used again.
    EXPECT_TRUE(MPortal::Cast({30, 9}, Type("portal")));
    ASSERT_EQ(Portals().size(), 3u);
    MPortal* second = PortalAt({30, 9});
    EXPECT_TRUE(Linked(second, atHome));
    // The network is a star: the home end holds a link to each cast portal, and the cast portals
    // are not linked to each other.
    EXPECT_EQ(atHome->links.size(), 2u);
    EXPECT_EQ(far->links.size(), 1u);
    // The network lives on through its updates.
    Step(1.0f);
    for (MPortal* portal : Portals()) EXPECT_FALSE(portal->expired);
}

TEST_F(MagicPortalTest, ACastPortalLivesTheTypesTimeOr180Seconds) {
    EXPECT_TRUE(MPortal::Cast({20, 9}, Type("plain_portal")));
    ASSERT_EQ(Portals().size(), 2u);
    // Both ends are checked, since the far end takes its time from the type as well.
    for (const MPortal* portal : Portals()) {
        EXPECT_FLOAT_EQ(portal->lifetime, 180.0f);
        EXPECT_EQ(portal->drawLayer, 80);
    }
}

TEST_F(MagicPortalTest, WithoutAFloorNearHomeTheFarEndStandsOnTheCastCell) {
    // Nothing to stand on within reach of home, so the far end falls back to the cast cell and the
    // linked pair shares (30, 9).
    world->trackedCell = {20, 3};
    EXPECT_TRUE(MPortal::Cast({30, 9}, Type("portal")));
    ASSERT_EQ(Portals().size(), 2u);
    EXPECT_EQ(Portals()[0]->GetCell(), vec2<int>(30, 9));
    EXPECT_EQ(Portals()[1]->GetCell(), vec2<int>(30, 9));
    EXPECT_TRUE(Linked(Portals()[0], Portals()[1]));
}

TEST_F(MagicPortalTest, CastingOnALivePortalExtendsItUnlessItIsNearHome) {
    ASSERT_TRUE(MPortal::Cast({20, 9}, Type("portal")));
    MPortal* far = PortalAt({20, 9});
    MPortal* atHome = Portals()[1];
    Step(0.5f);
    // Sets up a cost that is half paid, to show that extending keeps the rest of it.
    far->drainTotal = -2.0f;
    far->drainWindow = 0.5f;
    // A flash already running would keep the green one from starting, so the colours must be at
    // rest.
    ASSERT_FALSE(far->colours.IsAnimating());

    EXPECT_TRUE(MPortal::Cast({20, 9}, Type("portal")));
    EXPECT_EQ(Portals().size(), 2u);
    // Half a second of the window is left, so -2.0 * 0.5 = -1.0 s is still to come. The type's 30
    // s are added to that, and the 29 s are gained over a new window of one second.
    EXPECT_FLOAT_EQ(far->drainTotal, -1.0f + 30.0f);
    EXPECT_FLOAT_EQ(far->drainWindow, 1.0f);
    far->colours.UpdateAnimations(0.4f);
    EXPECT_EQ(far->colours.GetColor().g, 255);
    EXPECT_EQ(far->colours.GetColor().r, 0) << "green";

    const float homeLife = atHome->lifetime;
    // The end near home cannot be extended by a cast. Its drain is still 0, so extending the far
    // portal did not reach it either.
    EXPECT_FALSE(MPortal::Cast(atHome->GetCell(), Type("portal")));
    EXPECT_FLOAT_EQ(atHome->drainTotal, 0.0f);
    EXPECT_FLOAT_EQ(atHome->lifetime, homeLife);
    far->expired = 1;
    // An expired portal is not extended, and no new one is made on its cell while it is there.
    EXPECT_FALSE(MPortal::Cast({20, 9}, Type("portal")));
    EXPECT_EQ(Portals().size(), 2u);
}

// A warehouse with no portal gets a far end linked both ways with the cast
// portal, which then lives on.
TEST_F(MagicPortalTest, AWarehouseWithoutPortalsGetsALinkedFarEnd) {
    Warehouse({20, 9});
    Warehouse({32, 9});
    ASSERT_TRUE(MPortal::Cast({21, 9}, Type("portal")));
    // One far end at the other warehouse and none at home: near a warehouse the cast joins the
    // warehouse network instead.
    ASSERT_EQ(Portals().size(), 2u);
    MPortal* cast = PortalAt({21, 9});
    MPortal* end = Portals()[1];
    EXPECT_LE(DistanceSq(end->GetCell(), {32, 9}), 4);
    EXPECT_TRUE(Linked(cast, end));
    // A second of updates would expire an end that had been left without a link.
    Step(1.0f);
    EXPECT_FALSE(cast->expired);
    EXPECT_FALSE(end->expired);
    EXPECT_TRUE(cast->IsUsable());
}

TEST_F(MagicPortalTest, ANewPortalNearAWarehouseTakesOverTheLinksOfThePortalsThere) {
    Warehouse({20, 9});
    Warehouse({32, 9});
    // old stands by the first warehouse, where the cast will land, x by the second and y near
    // neither. The links of old to both must pass to the new portal.
    MPortal* old = Portal({19, 9});
    MPortal* x = Portal({31, 9});
    MPortal* y = Portal({6, 9});
    MPortal::Link(old, x);
    MPortal::Link(old, y);

    ASSERT_TRUE(MPortal::Cast({21, 9}, Type("portal")));
    MPortal* cast = PortalAt({21, 9});
    EXPECT_TRUE(Linked(cast, x)) << "x is near the other warehouse, and handed over";
    EXPECT_TRUE(Linked(cast, y));
    EXPECT_TRUE(old->links.empty());
    EXPECT_TRUE(old->expired) << "it fades";
    // x has the new portal in place of old, not beside it.
    EXPECT_EQ(x->links, (std::vector<MPortal*>{cast}));
    EXPECT_EQ(Portals().size(), 4u) << "no far end made: the other warehouse has x";
    // Without links and expired, old is removed and dropped within these two updates.
    Step(0.1f);
    EXPECT_EQ(PortalAt({19, 9}), nullptr);
}

// Dwarves within 10 cells of any cell the cast touched re-plan.
TEST_F(MagicPortalTest, DwarvesNearTheTouchedCellsReplan) {
    std::vector<Ref<Worker>>& roster = AIManager::Instance()->workers;
    // The cast is at x = 25 and the home end at most 2 cells from (4, 9). (29, 9) is 4 cells from
    // the cast and (36, 9) is 11. (14, 1) is 11 across and 8 up from the cast, and at least 8
    // across and 8 up from the home end, so it is more than 10 from both.
    const vec2<int> cells[] = {{10, 9}, {29, 9}, {36, 9}, {14, 1}};
    std::vector<PortalReplanCounter*> dwarves;
    for (const vec2<int>& at : cells) {
        auto* dwarf = new PortalReplanCounter(static_cast<uint32_t>(100 + roster.size()), at);
        dwarf->job = AIAction::Dig;
        // The roster's Ref owns the dwarf; the plain pointer kept beside it is for reading the
        // counts while the roster lives.
        roster.push_back(Ref<Worker>(dwarf));
        dwarves.push_back(dwarf);
    }
    ASSERT_TRUE(MPortal::Cast({25, 9}, Type("portal")));
    // This dwarf is 15 cells from the cast cell, so its re-plan can only come from the far end.
    // The count is 1 even though the cast touches more than one cell.
    EXPECT_EQ(dwarves[0]->resets, 1) << "near the home end";
    EXPECT_EQ(dwarves[1]->resets, 1) << "near the cast cell";
    EXPECT_EQ(dwarves[2]->resets, 0) << "11 cells off";
    EXPECT_EQ(dwarves[3]->resets, 0) << "above, too far from both";
}

}  // namespace
