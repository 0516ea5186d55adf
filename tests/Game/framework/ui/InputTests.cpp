// The input state: buttons, pointer, wheel, keys and modifiers from engine
// events, listeners, and touches turned into mouse events posted back to the
// engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppFixtures.h"
#include "framework/ui/engInput.h"

namespace {

using apptest::Event;
using apptest::RecordingEngineBinding;

// Gives each test a new engInput, which is a shared instance. The binding is a member, so it
// exists before the constructor body asks for the instance and is still there when the destructor
// clears it.
struct KeyInputWorld {
    KeyInputWorld() {
        engInput::ClearInstance();
        input = engInput::Instance();
    }
    ~KeyInputWorld() { engInput::ClearInstance(); }

    void Mouse(int action, int x, int y) { input->OnEvent(Event(IEngine::EVENT_MOUSE, action, x, y)); }
    // The event carries the phase before the id, while Listener::OnTouch receives the id first.
    void Touch(int phase, int id, int x, int y) {
        input->OnEvent(Event(engInput::EVENT_TOUCH, phase, id, x, y));
    }
    // The mouse events posted since the last call, as "action x y".
    std::vector<std::string> Posted() {
        // Reading also empties the recorded queue, so each call shows just what the latest touches
        // posted.
        std::vector<std::string> out;
        for (const EngineEvent& e : binding.engine.events) {
            EXPECT_EQ(e.type, IEngine::EVENT_MOUSE);
            out.push_back(std::to_string(e.a) + " " + std::to_string(e.b) + " " +
                          std::to_string(e.c));
        }
        binding.engine.events.clear();
        return out;
    }

    RecordingEngineBinding binding;
    engInput* input = nullptr;
};

struct ButtonCase {
    int action;
    int left, right, middle;
};

TEST(Input, MouseActionsSetAndClearTheirButtonsWithoutMovingThePointer) {
    // A double click sets the same button as a plain press, so a button is held after either one.
    const ButtonCase downs[] = {
        {IEngine::MOUSE_LEFT_DOWN, 1, 0, 0},   {IEngine::MOUSE_RIGHT_DOWN, 0, 1, 0},
        {IEngine::MOUSE_MIDDLE_DOWN, 0, 0, 1}, {IEngine::MOUSE_LEFT_DOUBLE, 1, 0, 0},
        {IEngine::MOUSE_RIGHT_DOUBLE, 0, 1, 0}, {IEngine::MOUSE_MIDDLE_DOUBLE, 0, 0, 1},
    };
    const int ups[] = {IEngine::MOUSE_LEFT_UP, IEngine::MOUSE_RIGHT_UP, IEngine::MOUSE_MIDDLE_UP};
    for (const ButtonCase& c : downs) {
        SCOPED_TRACE(c.action);
        KeyInputWorld w;
        w.Mouse(IEngine::MOUSE_MOVE, 5, 6);
        // The position differs from the earlier move on purpose: a press that took it over would
        // show in the pointer check below.
        w.Mouse(c.action, 100, 200);
        EXPECT_EQ(w.input->leftButton, c.left);
        EXPECT_EQ(w.input->rightButton, c.right);
        EXPECT_EQ(w.input->middleButton, c.middle);
        EXPECT_EQ(w.input->pointer, vec2<int>(5, 6));
        // All three releases are sent, each with yet another position, so the buttons must clear
        // and the pointer must still stay at 5, 6.
        for (int up : ups) w.Mouse(up, 300, 400);
        EXPECT_EQ(w.input->leftButton + w.input->rightButton + w.input->middleButton, 0);
        EXPECT_EQ(w.input->pointer, vec2<int>(5, 6));
    }
}

TEST(Input, MovesAndDragsSetThePointerAndTheWheelLastsOneFrame) {
    KeyInputWorld w;
    w.Mouse(IEngine::MOUSE_MOVE, 10, 20);
    EXPECT_EQ(w.input->pointer, vec2<int>(10, 20));
    w.Mouse(IEngine::MOUSE_DRAG, 30, 40);
    EXPECT_EQ(w.input->pointer, vec2<int>(30, 40));
    // Wheel events add up within a frame: (1, 2) and (0, 3) give (1, 5). Their numbers are steps,
    // not a position, so the pointer keeps its place.
    w.Mouse(IEngine::MOUSE_WHEEL, 1, 2);
    w.Mouse(IEngine::MOUSE_WHEEL, 0, 3);
    EXPECT_EQ(w.input->wheel, vec2<int>(1, 5));
    EXPECT_EQ(w.input->pointer, vec2<int>(30, 40));
    // Update clears the wheel, so code that reads it has to do so before this call.
    w.input->Update();
    EXPECT_EQ(w.input->wheel, vec2<int>(0, 0));
}

TEST(Input, KeysFollowTheFlagsOfTheLastKeyEvent) {
    KeyInputWorld w;
    w.input->OnEvent(apptest::KeyPress(65, IEngine::KEY_FLAG_SHIFT));
    EXPECT_EQ(w.input->keys[65], 1);
    EXPECT_NE(w.input->shift, 0);
    // Modifiers are replaced by the flags of each key event, not gathered: this one lacks the
    // shift flag, so shift drops to 0. Key 65 stays down until its own release.
    w.input->OnEvent(apptest::KeyPress(66, IEngine::KEY_FLAG_CONTROL | IEngine::KEY_FLAG_ALT));
    EXPECT_EQ(w.input->shift, 0);
    EXPECT_NE(w.input->control, 0);
    EXPECT_NE(w.input->alt, 0);
    EXPECT_EQ(w.input->keys[65], 1);
    w.input->OnEvent(apptest::KeyRelease(65));
    EXPECT_EQ(w.input->keys[65], 0);
    EXPECT_EQ(w.input->keys[66], 1);
}

// Writes every call down as one line of text in a single list, so a test can check the order
// across the kinds of listener as well as the values.
class Spy : public engInput::Listener {
public:
    void OnKey(int key, bool pressed) override {
        seen.push_back("key " + std::to_string(key) + " " + std::to_string(pressed));
    }
    void OnPointer(int action, int x, int y) override {
        seen.push_back("pointer " + std::to_string(action) + " " + std::to_string(x) + " " +
                       std::to_string(y));
    }
    void OnTouch(int id, int phase, int x, int y) override {
        seen.push_back("touch " + std::to_string(id) + " " + std::to_string(phase) + " " +
                       std::to_string(x) + " " + std::to_string(y));
    }
    void OnSensor(float a, float b, float c) override {
        seen.push_back("sensor " + std::to_string(a) + " " + std::to_string(b) + " " +
                       std::to_string(c));
    }
    std::vector<std::string> seen;
};

TEST(Input, ListenersHearTheirKindsAndAKeyOutOfRangeOnlyChangesModifiers) {
    KeyInputWorld w;
    Spy spy;
    w.input->keyListeners.push_back(&spy);
    w.input->pointerListeners.push_back(&spy);
    w.input->touchListeners.push_back(&spy);
    w.input->sensorListeners.push_back(&spy);
    // Key 300 lies beyond the 256 key slots. The listener still hears it and the shift flag is
    // still taken, but no slot changes, as the loop at the end checks.
    w.input->OnEvent(apptest::KeyPress(300, IEngine::KEY_FLAG_SHIFT));
    w.Mouse(IEngine::MOUSE_LEFT_DOWN, 7, 8);
    // The mouse events made from this touch go to the engine's queue and are not polled here, so
    // the pointer listener hears only the press above.
    w.Touch(engInput::TOUCH_BEGAN, 4, 11, 12);
    float a = 1.5f, b = -2.0f;
    int32_t ai, bi;
    // Sensor values travel as the bits of a float inside an integer field. Copying the bytes keeps
    // them, where a cast would turn 1.5 into 1.
    std::memcpy(&ai, &a, 4);
    std::memcpy(&bi, &b, 4);
    w.input->OnEvent(Event(engInput::EVENT_SENSOR, ai, bi));
    // An event of an unknown kind reaches none of the listeners.
    w.input->OnEvent(Event(99, 1, 2, 3));
    EXPECT_EQ(spy.seen, (std::vector<std::string>{
                            "key 300 1", "pointer 4 7 8", "touch 4 0 11 12",
                            "sensor 1.500000 -2.000000 -2.000000"}));
    EXPECT_NE(w.input->shift, 0);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(w.input->keys[k], 0);
}

TEST(Input, TapsWithinTheDoubleTapIntervalAddADoubleClick) {
    struct Case {
        float gap;
        bool doubleClick;
    };
    // The two gaps lie on either side of the interval: 0.25 seconds still counts as a double tap,
    // 0.35 no longer does.
    for (const Case& c : {Case{0.25f, true}, Case{0.35f, false}}) {
        SCOPED_TRACE(c.gap);
        KeyInputWorld w;
        w.binding.engine.timeSeconds = 10.0f;
        w.Touch(engInput::TOUCH_BEGAN, 1, 5, 6);
        w.Touch(engInput::TOUCH_ENDED, 1, 5, 6);
        // A finger going down posts a move first and then the press, so the pointer is already in
        // place when the button goes down. Lifting it posts the release.
        EXPECT_EQ(w.Posted(), (std::vector<std::string>{"10 5 6", "4 5 6", "1 5 6"}));
        w.binding.engine.timeSeconds = 10.0f + c.gap;
        // The second tap has another id and lies two pixels off in each direction, and it still
        // counts as the same double tap.
        w.Touch(engInput::TOUCH_BEGAN, 2, 7, 8);
        std::vector<std::string> second{"10 7 8", "4 7 8"};
        // The double click follows the ordinary press and does not replace it.
        if (c.doubleClick) second.push_back("7 7 8");
        EXPECT_EQ(w.Posted(), second);
    }
}

TEST(Input, ASecondFingerReleasesAtTheFirstFingersPositionAndPinchesTurnTheWheel) {
    KeyInputWorld w;
    w.binding.engine.timeSeconds = 5.0f;
    w.Touch(engInput::TOUCH_BEGAN, 1, 100, 100);
    w.Touch(engInput::TOUCH_MOVED, 1, 110, 100);
    EXPECT_EQ(w.Posted(), (std::vector<std::string>{"10 100 100", "4 100 100", "12 110 100"}));

    // The release is at the first finger's last position, not the new one's.
    w.Touch(engInput::TOUCH_BEGAN, 2, 110, 200);
    EXPECT_EQ(w.Posted(), (std::vector<std::string>{"1 110 100"}));
    // The fingers are at (110, 100) and (110, 200), so the reference distance for the pinch starts
    // at 100.
    EXPECT_FLOAT_EQ(w.input->pinchDistance, 100.0f);
    // The second finger also wipes the time of the first tap, which was at 5 seconds.
    EXPECT_EQ(w.input->lastTapTime, 0.0f);
    // A third finger is ignored.
    w.Touch(engInput::TOUCH_BEGAN, 3, 0, 0);
    EXPECT_TRUE(w.Posted().empty());
    EXPECT_EQ(w.input->touches.size(), 2u);

    // Wider by 25: two steps, the reference grows by 20; narrower by 16 from
    // there: one step back (toward zero).
    w.Touch(engInput::TOUCH_MOVED, 2, 110, 225);
    EXPECT_EQ(w.Posted(), (std::vector<std::string>{"11 0 2"}));
    EXPECT_FLOAT_EQ(w.input->pinchDistance, 120.0f);
    // 204 - 100 = 104 is 16 below the reference of 120. Rounding toward zero gives -1, where
    // rounding down would give -2, and the reference moves to 110.
    w.Touch(engInput::TOUCH_MOVED, 2, 110, 204);
    EXPECT_EQ(w.Posted(), (std::vector<std::string>{"11 0 -1"}));
    EXPECT_FLOAT_EQ(w.input->pinchDistance, 110.0f);
    // Less than ten pixels: nothing.
    w.Touch(engInput::TOUCH_MOVED, 1, 110, 95);
    EXPECT_TRUE(w.Posted().empty());

    // Lifting the second finger posts no release; the first then drags.
    w.Touch(engInput::TOUCH_ENDED, 2, 0, 0);
    EXPECT_TRUE(w.Posted().empty());
    w.Touch(engInput::TOUCH_MOVED, 1, 120, 90);
    // No finger with id 9 is down, so this posts nothing.
    w.Touch(engInput::TOUCH_CANCELLED, 9, 0, 0);
    // Cancelling ends a touch as lifting does. The release uses the finger's last known position,
    // 120, 90, and not the 0, 0 of this event.
    w.Touch(engInput::TOUCH_CANCELLED, 1, 0, 0);
    EXPECT_EQ(w.Posted(), (std::vector<std::string>{"12 120 90", "1 120 90"}));
    EXPECT_TRUE(w.input->touches.empty());
}

TEST(Input, PostedMouseEventsComeBackThroughTheQueue) {
    KeyInputWorld w;
    w.binding.engine.timeSeconds = 3.0f;
    w.Touch(engInput::TOUCH_BEGAN, 1, 40, 50);
    EngineEvent event{};
    std::vector<int> actions;
    // Handling a mouse event must post no further one: the loop runs until the queue is empty, and
    // exactly two actions are expected.
    while (w.binding.engine.PollEvent(&event)) {
        actions.push_back(event.a);
        w.input->OnEvent(event);
    }
    EXPECT_EQ(actions, (std::vector<int>{IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN}));
    EXPECT_EQ(w.input->pointer, vec2<int>(40, 50));
    EXPECT_EQ(w.input->leftButton, 1);
}

}  // namespace
