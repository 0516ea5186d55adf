// The Game's pointer and touch input: presses, clicks and drags, order
// painting, double clicks, and two-finger scrolling and pinching.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/GameSettings.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engInput.h"
#include "session/ActionMenu.h"
#include "session/Game.h"
#include "session/GameInputListener.h"
#include "ui/FastPanelDialog.h"
#include "PlacedWorker.h"

namespace {

// Pointer events with these codes go straight into Game::OnPointer, and touches go through
// Game::InputListener, while the test sets the clock by hand. The results are read from the dig
// orders on the AIManager's board, the action menu, the HUD and the scroll velocities. The small
// map is seen at zoom 1 without scroll, so a screen pixel divided by 40 gives its cell. Press,
// drag and release share state in the Game, so cases that run in a loop reset the drag, velocity
// or menu they depend on. Input state, orders, settings and zoom live in singletons, which the
// fixture clears after each test.
enum { LEFT_UP = 1, RIGHT_UP = 2, LEFT_DOWN = 4, RIGHT_DOWN = 5, DOUBLE_CLICK = 7, MOVE = 10, DRAG = 12 };

// A worker standing where the test puts it.
class TestWorker : public testsupport::PlacedWorker {
public:
    explicit TestWorker(const vec2<int>& at) : PlacedWorker(1, at) {
        // The position is the centre of the cell in pixels: cell (6, 1) gives (260, 60), the point
        // Centre returns for it.
        position = vec2<float>(static_cast<float>(at.x) * 40.0f + 20.0f, static_cast<float>(at.y) * 40.0f + 20.0f);
    }
};

struct GamePointerTest : worldtest::WorldTest {
    GamePointerTest() {
        LoadFixtureBlocks();
        // Screen pixels are world pixels: zoom 1, scroll 0, 40 px cells.
        Map({"........",
             "..DD....",
             "##dd##..",
             "BBBBBBBB",
             "bbbbbbbb"});
        // The map has to exist before play starts; the touch fixture below also relies on this
        // pointer being set in the base constructor.
        game = StartPlaying();
    }
    ~GamePointerTest() override {
        // Tests leave state in these singletons, such as shift still held down, and the next test
        // must not start with it.
        engInput::ClearInstance();
        AIManager::ClearInstance();
        GameSettings::ClearInstance();
        Scale::ClearInstance();
    }
    // Velocities and the length of a press are measured on this clock, which stands still until a
    // test moves it.
    void At(float seconds) { engine.engine.timeSeconds = seconds; }
    // The centre of a cell on the screen.
    static vec2<int> Centre(int x, int y) { return vec2<int>(x * 40 + 20, y * 40 + 20); }
    void Pointer(int kind, const vec2<int>& p) { game->OnPointer(kind, p.x, p.y); }
    size_t Orders() const { return AIManager::Instance()->orders.size(); }
    // Gives null where the cell has no order, which is how the tests below see that a cell was
    // skipped or toggled off.
    const CharTask* OrderAt(int x, int y) const { return AIManager::Instance()->FindTaskAt(vec2<int>(x, y), 4095); }

    Game* game = nullptr;
};

TEST_F(GamePointerTest, APressDuringAFastGlideOnlyStopsIt) {
    // The speeds are about 212 and 141 px/s along the diagonal, one on each side of the limit
    // above which a press only stops the glide.
    const struct {
        const char* name;
        vec2<float> velocity;
        bool click;
    } cases[] = {{"fast glide", {150.0f, 150.0f}, false}, {"slow glide", {100.0f, 100.0f}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->actionMenu.Reset();
        game->scrollVelocity = c.velocity;
        At(1.0f);
        Pointer(LEFT_DOWN, Centre(2, 1));
        // The press stops the view in both cases; what differs is whether the release then counts
        // as a click.
        EXPECT_EQ(game->scrollVelocity, vec2<float>());
        Pointer(LEFT_UP, Centre(2, 1));
        // A click on a door offers to use or dig it.
        EXPECT_EQ(game->actionMenu.Get() != nullptr, c.click);
    }
}

TEST_F(GamePointerTest, SmallOrQuickDragsStillClick) {
    // A move counts as a click when it is short or when it is quick: 10 px passes however slow it
    // is, 30 px passes if done in 0.05 s, and 11 px held for 0.5 s is a drag.
    const struct {
        const char* name;
        int dx;
        float held;
        bool click;
    } cases[] = {
        {"10 px, slow", 10, 0.5f, true},
        {"30 px within 0.05 s", 30, 0.05f, true},
        {"11 px, slow", 11, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->actionMenu.Reset();
        game->dragging = false;
        At(2.0f);
        // Pressing at x = 90 keeps each release over a door: 100 and 101 lie in column 2, and 120
        // is the first pixel of column 3, which is a door too.
        const vec2<int> press = Centre(2, 1) - vec2<int>(10, 0);
        Pointer(LEFT_DOWN, press);
        At(2.0f + c.held);
        Pointer(DRAG, press + vec2<int>(c.dx, 0));
        Pointer(LEFT_UP, press + vec2<int>(c.dx, 0));
        EXPECT_EQ(game->actionMenu.Get() != nullptr, c.click);
    }
}

TEST_F(GamePointerTest, ADragScrollsAndLeavesAFlingBehind) {
    At(1.0f);
    Pointer(LEFT_DOWN, vec2<int>(100, 100));
    At(1.1f);
    // 30 px in 0.1 s is both too far and too slow for a click, so this move starts the drag.
    Pointer(DRAG, vec2<int>(130, 100));
    EXPECT_TRUE(game->dragging);
    At(1.2f);
    Pointer(DRAG, vec2<int>(150, 100));
    // The move that starts the drag scrolls but makes no sample; the next
    // moves 20 px in 0.1 s.
    EXPECT_NEAR(game->scrollVelocity.x, 200.0f, 0.5f);
    // World scroll adds up both moves, 30 + 20 = 50, although only the second one made a velocity
    // sample.
    EXPECT_FLOAT_EQ(world->scrollVelocity.x, 50.0f);
    Pointer(LEFT_UP, vec2<int>(150, 100));
    EXPECT_FALSE(game->dragging);
    // A release that ends a drag must not open the menu a click would.
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
}

TEST_F(GamePointerTest, APointerHeldStillBeforeTheReleaseLeavesNoFling) {
    // The idle time decides: one frame of 1/60 s or of 0.05 s keeps the fling, while six short
    // frames or two slow ones both add up to 0.1 s and end it. Counting frames instead of time
    // would fail one of the pairs.
    const struct {
        const char* name;
        float frame;
        int stillFrames;
        bool flings;
    } cases[] = {
        {"released the frame after the last move", 1.0f / 60.0f, 1, true},
        {"released one slow frame after the last move", 0.05f, 1, true},
        {"held still for a tenth of a second", 1.0f / 60.0f, 6, false},
        {"held still for two slow frames", 0.05f, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->dragging = false;
        game->scrollVelocity = vec2<float>();
        float now = 1.0f;
        At(now);
        Pointer(LEFT_DOWN, vec2<int>(100, 100));
        At(now += 0.1f);
        Pointer(DRAG, vec2<int>(130, 100));
        At(now += 0.1f);
        Pointer(DRAG, vec2<int>(150, 100));
        // The last move gives 20 px in 0.1 s, about 200 px/s. Without this check a case that
        // expects no fling could pass because there was none to begin with.
        ASSERT_GT(game->scrollVelocity.x, 100.0f);
        engine.engine.frameDelta = c.frame;
        for (int i = 0; i < c.stillFrames; ++i) {
            At(now += c.frame);
            // The frames pass without a pointer event, so Update itself has to notice that the
            // finger rests.
            game->Update(c.frame);
        }
        // Read before the release, since the speed must already have been dropped while the
        // pointer was held.
        EXPECT_EQ(game->scrollVelocity.x > 100.0f, c.flings);
        Pointer(LEFT_UP, vec2<int>(150, 100));
    }
}

TEST_F(GamePointerTest, ARightClickTogglesTheDigOrderOfACell) {
    Pointer(RIGHT_DOWN, Centre(0, 2));
    Pointer(RIGHT_UP, Centre(0, 2));
    ASSERT_NE(OrderAt(0, 2), nullptr);
    EXPECT_EQ(OrderAt(0, 2)->layer, 1);
    // Hold marks an order of a stroke still in progress; after the release it is an ordinary
    // order.
    EXPECT_FALSE(OrderAt(0, 2)->hold);
    // The same click on a cell that has a dig order takes the order away.
    Pointer(RIGHT_DOWN, Centre(0, 2));
    Pointer(RIGHT_UP, Centre(0, 2));
    EXPECT_EQ(OrderAt(0, 2), nullptr);
    // A cell with only a back wall gets an order for it.
    Pointer(RIGHT_DOWN, Centre(0, 4));
    Pointer(RIGHT_UP, Centre(0, 4));
    ASSERT_NE(OrderAt(0, 4), nullptr);
    EXPECT_EQ(OrderAt(0, 4)->layer, 0);
}

TEST_F(GamePointerTest, ARightDragPaintsOneLayerClass) {
    // From a normal block across a front-layer door: the door is skipped.
    Pointer(RIGHT_DOWN, Centre(1, 2));
    // The path goes over a plain block, up to the door at (2, 1) and back down to a plain block.
    // Skipping the door must not end the stroke, so (3, 2) is still painted.
    for (const vec2<int> cell : {vec2<int>(2, 2), vec2<int>(2, 1), vec2<int>(3, 2)}) Pointer(DRAG, Centre(cell.x, cell.y));
    Pointer(RIGHT_UP, Centre(3, 2));
    EXPECT_NE(OrderAt(2, 2), nullptr);
    EXPECT_NE(OrderAt(3, 2), nullptr);
    EXPECT_EQ(OrderAt(2, 1), nullptr);
    // Held while the drag lasted, released with it.
    EXPECT_FALSE(OrderAt(2, 2)->hold);
    // The press cell itself is not painted by a drag that moved.
    EXPECT_EQ(OrderAt(1, 2), nullptr);

    // And the reverse: from the door, normal blocks are skipped.
    Pointer(RIGHT_DOWN, Centre(2, 1));
    // A stroke that began on a door takes the second door at (3, 1) but not the normal block at
    // (4, 2).
    for (const vec2<int> cell : {vec2<int>(3, 1), vec2<int>(4, 2)}) Pointer(DRAG, Centre(cell.x, cell.y));
    Pointer(RIGHT_UP, Centre(4, 2));
    EXPECT_NE(OrderAt(3, 1), nullptr);
    EXPECT_EQ(OrderAt(4, 2), nullptr);
}

TEST_F(GamePointerTest, ShiftWithTheLeftButtonPaintsUntilShiftIsReleased) {
    engInput::Instance()->shift = 1;
    Pointer(LEFT_DOWN, Centre(0, 2));
    // With shift held, a left drag paints orders instead of scrolling the view.
    Pointer(DRAG, Centre(1, 2));
    EXPECT_NE(OrderAt(1, 2), nullptr);
    engInput::Instance()->shift = 0;
    // The stroke ends with this move, which still paints its cell.
    Pointer(DRAG, Centre(4, 2));
    // Shift was found released during the move before, so this one paints nothing though the
    // button is still down.
    Pointer(DRAG, Centre(5, 2));
    EXPECT_NE(OrderAt(4, 2), nullptr);
    EXPECT_EQ(OrderAt(5, 2), nullptr);
    Pointer(LEFT_UP, Centre(5, 2));

    // A Shift click toggles one cell as a right click does.
    engInput::Instance()->shift = 1;
    Pointer(LEFT_DOWN, Centre(0, 3));
    Pointer(LEFT_UP, Centre(0, 3));
    EXPECT_NE(OrderAt(0, 3), nullptr);
    // The same left click without shift could open the action menu; with shift it is spent on the
    // order.
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
}

TEST_F(GamePointerTest, ARightPressWithASelectedResourceOnlyClearsIt) {
    // An index of 0 or more is a selected resource and -1 is none, so this selects the first one.
    game->hud->armed = 0;
    Pointer(RIGHT_DOWN, Centre(0, 2));
    Pointer(RIGHT_UP, Centre(0, 2));
    EXPECT_EQ(game->hud->armed, -1);
    // The release that follows must not toggle an order either, or dropping the selection would
    // also mark the cell for digging.
    EXPECT_EQ(Orders(), 0u);
}

TEST_F(GamePointerTest, APressClosesTheMenuAndAMoveAtTheSamePointCostsNothing) {
    game->actionMenu = new ActionMenu(vec2<int>(0, 0), 1);
    Pointer(LEFT_DOWN, Centre(6, 0));
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    EXPECT_EQ(game->pointerCell, vec2<int>(6, 0));
    // No pointer event could yield this cell on the visible map, so if it is still there after the
    // move, the cell was not worked out again.
    game->pointerCell = vec2<int>(-5, -5);
    Pointer(MOVE, Centre(6, 0));
    EXPECT_EQ(game->pointerCell, vec2<int>(-5, -5)) << "dropped before any work";
}

// A dialog that takes every pointer event.
class GrabbingDialog : public Dialog {
public:
    // The two flags present the dialog as shown and active for input.
    GrabbingDialog() : Dialog(false, "") {
        shown = true;
        inputActive = true;
    }
    // Returning true marks the event as taken, so the Game must not act on it.
    bool OnInput(int, int, int) override { return true; }
};

TEST_F(GamePointerTest, AnEventADialogTakesClosesTheMenuAndGoesNoFurther) {
    game->actionMenu = new ActionMenu(vec2<int>(0, 0), 1);
    {
        // The dialog lives only for these two events and is gone again before the results are
        // read.
        GrabbingDialog dialog;
        Pointer(RIGHT_DOWN, Centre(0, 2));
        Pointer(RIGHT_UP, Centre(0, 2));
    }
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    EXPECT_EQ(Orders(), 0u);
}

TEST_F(GamePointerTest, ADoubleClickSelectsADwarfOrUsesTheCell) {
    // The local reference keeps the worker alive for the whole test, whatever happens to the list
    // it is added to.
    Ref<TestWorker> worker = new TestWorker(vec2<int>(6, 1));
    AIManager::Instance()->workers.push_back(Ref<Worker>(worker.Get()));
    const auto doorOpen = [&] { return world->TestCellFlag(2, 1, CELL_OPEN); };

    Pointer(DOUBLE_CLICK, Centre(6, 1));
    // The worker stands in the clicked cell, so the click selects him and does not use the cell.
    EXPECT_EQ(game->hud->GetSelected(), static_cast<AI*>(worker.Get()));
    // Elsewhere: the selection is cleared and the cell is left alone.
    Pointer(DOUBLE_CLICK, Centre(2, 1));
    EXPECT_EQ(game->hud->GetSelected(), nullptr);
    EXPECT_FALSE(doorOpen());
    // With nothing selected the cell is used: the door opens.
    Pointer(DOUBLE_CLICK, Centre(2, 1));
    EXPECT_TRUE(doorOpen());
    // The manager is a singleton and would keep its reference to the worker after the test.
    AIManager::Instance()->workers.clear();
}

// ---- Touch ------------------------------------------------------------------------

struct GameTouchTest : GamePointerTest {
    // The base fixture is built first, so game already points to the running Game when the
    // listener receives it.
    GameTouchTest() : listener(game) { GameSettings::Instance()->twoTouchScroll = true; }
    // The phases used below are 0 for a finger going down, 1 for a move and 2 for its end.
    void Touch(int id, int phase, int x, int y) { listener.OnTouch(id, phase, x, y); }
    Game::InputListener listener;
};

TEST_F(GameTouchTest, TwoFingersScrollWhenTheyMoveAlikeAndOneFingerDoesNot) {
    // One finger drags through the mouse events the input state makes.
    At(1.0f);
    Pointer(LEFT_DOWN, vec2<int>(100, 100));
    At(1.5f);
    // 60 px in half a second would be a drag with the mouse. While two-finger scrolling is
    // switched on, a single finger must not move the view.
    Pointer(DRAG, vec2<int>(160, 100));
    EXPECT_FALSE(game->dragging);
    EXPECT_EQ(world->scrollVelocity, vec2<float>());
    Pointer(LEFT_UP, vec2<int>(160, 100));

    // Starting needs a closer match than going on: the start limit lies between 0.45 and 0.55 rad,
    // the stop limit between 0.75 and 0.85. The gap keeps a gesture from switching on and off when
    // the angle wavers.
    const struct {
        const char* name;
        float angle;  // between the fingers' moves, radians
        bool scrollingBefore;
        bool scrolling;
    } cases[] = {
        {"0.45 rad starts", 0.45f, false, true},
        {"0.55 rad does not start", 0.55f, false, false},
        {"0.75 rad keeps", 0.75f, true, true},
        {"0.85 rad stops", 0.85f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener.touches.clear();
        listener.twoFingerScrolling = c.scrollingBefore;
        Touch(1, 0, 100, 100);
        Touch(2, 0, 300, 100);
        // The second finger moves 100 px at the given angle to the first one's move to the right:
        // for 0.45 rad that is 90 px across and 43 px down.
        const int bx = static_cast<int>(std::lround(100.0 * std::cos(c.angle)));
        const int by = static_cast<int>(std::lround(100.0 * std::sin(c.angle)));
        Touch(1, 1, 200, 100);
        // The angle needs a move from both fingers, so the result is read only after this second
        // one.
        Touch(2, 1, 300 + bx, 100 + by);
        EXPECT_EQ(listener.twoFingerScrolling, c.scrolling);
    }
}

TEST_F(GameTouchTest, APinchStaysWithinItsLimitsAndKeepsItsMidpoint) {
    // The same two fingers zoom when two-finger scrolling is off.
    GameSettings::Instance()->twoTouchScroll = false;
    // Outside play the view is not held inside the level.
    world->gameMode = 0;
    Scale* scale = Scale::Instance();
    const struct {
        const char* name;
        int spreadTo;
        float zoom;
    } cases[] = {{"apart, 1.5x", 300, 1.5f}, {"far apart", 2000, 1.8f}, {"together", 10, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from zoom 1, since a pinch multiplies the zoom it finds.
        scale->index = 0;
        scale->factors[Scale::FREE_ZOOM] = 1.0f;
        world->scroll = vec2<float>(-40.0f, -40.0f);
        listener.touches.clear();
        Touch(1, 0, 100, 100);
        Touch(2, 0, 300, 100);
        // The midpoint is the one after the move: fingers at 100 and 400 give 250.
        const vec2<float> mid(static_cast<float>((200 + c.spreadTo) / 2), 100.0f);
        const vec2<float> before = world->ScreenToWorld(mid.x, mid.y);
        Touch(2, 1, 100 + c.spreadTo, 100);
        EXPECT_EQ(scale->index, Scale::FREE_ZOOM);
        // The fingers start 200 px apart. A spread of 300 gives 1.5; 2000 would give 10 and is
        // held at 1.8, and 10 would give 0.05 and is held at 0.3.
        EXPECT_FLOAT_EQ(scale->GetZoom(), c.zoom);
        // The world point under the midpoint stays there.
        const vec2<float> after = world->ScreenToWorld(mid.x, mid.y);
        EXPECT_NEAR(after.x, before.x, 0.01f);
        EXPECT_NEAR(after.y, before.y, 0.01f);
    }
}

TEST_F(GameTouchTest, DegenerateGesturesAreSkipped) {
    // A pinch from two fingers on one point, and a two-finger move of zero
    // length, would divide by zero.
    GameSettings::Instance()->twoTouchScroll = false;
    Scale* scale = Scale::Instance();
    scale->index = 0;
    Touch(1, 0, 100, 100);
    Touch(2, 0, 100, 100);
    Touch(2, 1, 200, 100);
    // The starting distance is 0, so no zoom ratio exists and the scale must not switch to free
    // zoom.
    EXPECT_EQ(scale->index, 0);
    EXPECT_TRUE(std::isfinite(world->scroll.x));

    GameSettings::Instance()->twoTouchScroll = true;
    listener.touches.clear();
    Touch(1, 0, 100, 100);
    Touch(2, 0, 300, 100);
    // This finger reports a move to the point where it already is, so its move has no direction to
    // compare with the other's.
    Touch(1, 1, 100, 100);
    Touch(2, 1, 300, 140);
    EXPECT_FALSE(listener.twoFingerScrolling);
    EXPECT_TRUE(std::isfinite(game->scrollVelocity.x));
}

TEST_F(GameTouchTest, AnEndLeavingOneFingerKeepsOrStopsTheFling) {
    listener.touches.clear();
    Touch(1, 0, 100, 100);
    Touch(2, 0, 200, 100);
    EXPECT_EQ(game->touchCount, 2);
    game->dragging = true;
    // The remaining speed is the mean of these two samples, (100 + 300) / 2 = 200, kept as the
    // fling when one of two fingers lifts.
    game->velocitySamples = {vec2<float>(100.0f, 0.0f), vec2<float>(300.0f, 0.0f)};
    Touch(2, 2, 200, 100);
    // With a click still pending, lifting the last finger of a scroll would act on the cell below
    // it.
    EXPECT_FALSE(game->clickPending);
    EXPECT_EQ(game->touchCount, 1);
    EXPECT_FALSE(game->dragging);
    EXPECT_FLOAT_EQ(game->scrollVelocity.x, 200.0f);
    // An end for an id no finger has changes no record.
    Touch(9, 2, 0, 0);
    EXPECT_EQ(game->touchCount, 1);
}

}  // namespace
