// The event queue and the receiver's translation of window input.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "TestSupport.h"

// Counts live array allocations, so a test can see that dropped payloads are
// freed. Replacing the global array forms affects this test binary only.
namespace {
// Constant-initialised, so it is ready even for a static initialiser that calls new[], and atomic,
// so allocations on different threads are counted exactly.
std::atomic<long> g_liveArrays{0};
}

// A size of zero becomes one because malloc(0) may return null, which would be taken for a
// failure. The count rises only after success, so a throw leaves it unchanged.
void* operator new[](std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++g_liveArrays;
    return block;
}

void operator delete[](void* block) noexcept {
    // Deleting null is legal and was never counted on the way in, so counting it here would push
    // the total too low.
    if (!block) return;
    --g_liveArrays;
    std::free(block);
}

// Forwards to the plain form, so each release lowers the count once whichever form the compiler
// picks.
void operator delete[](void* block, std::size_t) noexcept { operator delete[](block); }

// The forms that do not throw too, so that every array form meets its own
// kind of release.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    void* block = std::malloc(size ? size : 1);
    if (block) ++g_liveArrays;
    return block;
}

void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete[](block); }

using testsupport::MakeTestEngine;
using testsupport::TempDir;
using testsupport::TestEngine;

namespace {

// The braces zero every field not set here, so a test never depends on leftover values.
irr::SEvent Mouse(irr::EMOUSE_INPUT_EVENT kind, int x = 0, int y = 0, float wheel = 0.0f) {
    irr::SEvent event{};
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = kind;
    event.MouseInput.X = x;
    event.MouseInput.Y = y;
    event.MouseInput.Wheel = wheel;
    return event;
}

// Code and character are set independently, so a test can send a character without a key, or
// neither. There is no Alt parameter: the receiver has to learn about Alt from an earlier
// KEY_LMENU press.
irr::SEvent Key(irr::EKEY_CODE code, wchar_t character, bool pressed, bool shift = false,
                bool control = false) {
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = code;
    event.KeyInput.Char = character;
    event.KeyInput.PressedDown = pressed;
    event.KeyInput.Shift = shift;
    event.KeyInput.Control = control;
    return event;
}

// Polls until the queue reports that it is empty. Copying an event does not copy its log text, so
// read the text before the next ResetEventQueue.
std::vector<EngineEvent> Drain(TestEngine& engine) {
    std::vector<EngineEvent> events;
    EngineEvent event;
    while (engine.PollEvent(&event)) events.push_back(event);
    return events;
}

// The mouse and key events among what is queued, skipping log lines.
std::vector<EngineEvent> InputEvents(TestEngine& engine) {
    std::vector<EngineEvent> input;
    for (const EngineEvent& e : Drain(engine))
        if (e.type != IEngine::EVENT_LOG) input.push_back(e);
    return input;
}

std::vector<int> Actions(const std::vector<EngineEvent>& events) {
    std::vector<int> actions;
    for (const EngineEvent& e : events) actions.push_back(e.a);
    return actions;
}

class EngineEvents : public testing::Test {
protected:
    void SetUp() override {
        engine_ = MakeTestEngine(dir_.path());
        engine_->ResetEventQueue();  // start-up log lines
    }
    bool Send(const irr::SEvent& event) { return engine_->receiver()->OnEvent(event); }

    // Declared before engine_ because members are destroyed in reverse order: the engine goes
    // first, while its directory still exists.
    TempDir dir_;
    std::unique_ptr<TestEngine> engine_;
};

TEST_F(EngineEvents, MouseButtonsPairUp) {
    struct Case {
        std::vector<irr::EMOUSE_INPUT_EVENT> input;
        std::vector<int> actions;
    };
    using namespace irr;
    // Going by the rows, 1 to 3 are releases of left, right and middle, 4 to 6 presses, 7 to 9
    // double clicks, 10 a plain move and 12 a move with a button held. A release without a press
    // and a repeated press post nothing. In the sixth row the double click does not mark the
    // button as held, so the release after it is dropped; in the seventh the earlier press still
    // counts, so the move is 12.
    const std::vector<Case> cases = {
        {{EMIE_LMOUSE_LEFT_UP}, {}},
        {{EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_LEFT_UP}, {4, 1}},
        {{EMIE_RMOUSE_PRESSED_DOWN, EMIE_MOUSE_MOVED, EMIE_RMOUSE_LEFT_UP}, {5, 12, 2}},
        {{EMIE_MOUSE_MOVED}, {10}},
        {{EMIE_MMOUSE_PRESSED_DOWN, EMIE_MMOUSE_LEFT_UP, EMIE_MMOUSE_LEFT_UP}, {6, 3}},
        {{EMIE_LMOUSE_DOUBLE_CLICK, EMIE_LMOUSE_LEFT_UP}, {7}},  // double leaves the flag
        {{EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_DOUBLE_CLICK, EMIE_MOUSE_MOVED}, {4, 7, 12}},
        {{EMIE_RMOUSE_DOUBLE_CLICK, EMIE_MMOUSE_DOUBLE_CLICK}, {8, 9}},
        {{EMIE_LMOUSE_TRIPLE_CLICK}, {}},
    };
    for (const Case& c : cases) {
        auto& receiver = *engine_->receiver();
        // The rows share one receiver and some end with a button held, as the seventh does, so the
        // flags are cleared to keep a row from affecting the next.
        receiver.leftHeld = receiver.rightHeld = receiver.middleHeld = false;
        for (auto kind : c.input) Send(Mouse(kind, 5, 6));
        const auto events = InputEvents(*engine_);
        EXPECT_EQ(Actions(events), c.actions);
        for (const EngineEvent& e : events) {
            EXPECT_EQ(e.type, IEngine::EVENT_MOUSE);
            EXPECT_EQ(e.b, 5);
            EXPECT_EQ(e.c, 6);
        }
        engine_->ResetEventQueue();
    }
}

TEST_F(EngineEvents, ReceiverAnswersWhetherItPosted) {
    EXPECT_FALSE(Send(Mouse(irr::EMIE_LMOUSE_LEFT_UP)));
    EXPECT_TRUE(Send(Mouse(irr::EMIE_LMOUSE_PRESSED_DOWN)));
    // Relies on the line before: that press left the button marked as held, so the second one is a
    // repeat.
    EXPECT_FALSE(Send(Mouse(irr::EMIE_LMOUSE_PRESSED_DOWN)));
}

// Cutting turns -2.9 into -2, where rounding down would give -3. A half notch still posts an
// event, with a count of 0. The pointer position is not passed on: b stays 0 and c holds the
// notches.
TEST_F(EngineEvents, WheelIsCutTowardZero) {
    for (auto [wheel, notches] : std::vector<std::pair<float, int>>{
             {0.5f, 0}, {-1.0f, -1}, {2.9f, 2}, {-2.9f, -2}}) {
        Send(Mouse(irr::EMIE_MOUSE_WHEEL, 300, 400, wheel));
        const auto events = InputEvents(*engine_);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].a, IEngine::MOUSE_WHEEL);
        EXPECT_EQ(events[0].b, 0);
        EXPECT_EQ(events[0].c, notches) << wheel;
        engine_->ResetEventQueue();
    }
}

TEST_F(EngineEvents, LetterboxedPositionsAreMappedAndClamped) {
    // An 800x600 picture scaled by 1.8 is 1440x1080, so with a left margin of 240 it spans x 240
    // to 1680. For example, 960 gives (960 - 240) / 1.8 = 400, while 1900 gives about 922 and is
    // clamped to 800. The upper limit is the width itself, not the width less one.
    EngineLetterbox box;
    box.left = 240;
    box.top = 0;
    box.scale = 1.8f;
    box.inverseScale = 1.0f / 1.8f;
    engine_->SetLetterboxed(box);
    const std::vector<std::tuple<int, int, int, int>> cases = {
        {100, 540, 0, 300},     // left of the picture: clamped to 0
        {240, 0, 0, 0},
        {1680, 1080, 800, 600},
        {1900, 1079, 800, 599},  // right of the picture: clamped to the width
        {960, 540, 400, 300},
    };
    for (const auto& [sx, sy, x, y] : cases) {
        Send(Mouse(irr::EMIE_MOUSE_MOVED, sx, sy));
        const auto events = InputEvents(*engine_);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].b, x) << sx;
        EXPECT_EQ(events[0].c, y) << sy;
        engine_->ResetEventQueue();
    }
}

TEST_F(EngineEvents, KeysCarryCharacterAndFlags) {
    // Five keys go in and four events come out, since the third has nothing to report. The second
    // is a release, so its flags hold Control alone.
    Send(Key(irr::KEY_KEY_A, L'A', true, true, false));
    Send(Key(irr::KEY_KEY_A, L'a', false, false, true));
    Send(Key(static_cast<irr::EKEY_CODE>(0), 0, true));  // neither key nor character
    Send(Key(static_cast<irr::EKEY_CODE>(0), L'\u00E9', true));
    Send(Key(irr::KEY_KEY_B, static_cast<wchar_t>(0x1F600), true));  // low 16 bits only
    const auto events = InputEvents(*engine_);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, IEngine::EVENT_KEY);
    EXPECT_EQ(events[0].a, irr::KEY_KEY_A);
    EXPECT_EQ(events[0].b, L'A');
    EXPECT_EQ(events[0].c, IEngine::KEY_FLAG_PRESSED | IEngine::KEY_FLAG_SHIFT);
    EXPECT_EQ(events[1].c, IEngine::KEY_FLAG_CONTROL);
    EXPECT_EQ(events[2].a, 0);
    EXPECT_EQ(events[2].b, 0xE9);
    EXPECT_EQ(events[3].b, 0xF600);
}

TEST_F(EngineEvents, AltReturnTogglesFullscreenAndPostsNothing) {
    // Starts windowed, so that the toggle shows up as windowed turning 0.
    engine_->SetVideoMode(800, 600, true);
    Send(Key(irr::KEY_LMENU, 0, true));
    // True although nothing is posted: the receiver has consumed the key itself.
    EXPECT_TRUE(Send(Key(irr::KEY_RETURN, L'\r', true)));
    // Neither valid answer, so a call that leaves it unwritten fails the check.
    int windowed = -1;
    engine_->GetVideoMode(nullptr, nullptr, &windowed);
    EXPECT_EQ(windowed, 0);
    Send(Key(irr::KEY_RETURN, L'\r', false));
    const auto events = InputEvents(*engine_);
    ASSERT_EQ(events.size(), 2u);  // the Alt press and the Return release
    EXPECT_EQ(events[0].a, irr::KEY_LMENU);
    EXPECT_EQ(events[1].a, irr::KEY_RETURN);
    // Alt was never released, so the Return release still carries its flag.
    EXPECT_EQ(events[1].c, IEngine::KEY_FLAG_ALT);
}

TEST_F(EngineEvents, LogTextsAndTheLaunchEvent) {
    irr::SEvent log{};
    log.EventType = irr::EET_LOG_TEXT_EVENT;
    log.LogEvent.Text = "Using renderer: \xC3\xA9";
    EXPECT_TRUE(Send(log));
    log.LogEvent.Text = nullptr;
    EXPECT_FALSE(Send(log));
    // 0xFF cannot occur in UTF-8, so this text is not decoded like the first one; the byte comes
    // out as the character of the same value, U+00FF.
    log.LogEvent.Text = "raw \xFF byte";
    EXPECT_TRUE(Send(log));

    irr::SEvent user{};
    user.EventType = irr::EET_USER_EVENT;
    user.UserEvent.UserData1 = 5;
    EXPECT_FALSE(Send(user));
    user.UserEvent.UserData1 = 123;
    EXPECT_TRUE(Send(user));

    // Uses Drain because InputEvents would discard the log events checked here.
    const auto events = Drain(*engine_);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, IEngine::EVENT_LOG);
    EXPECT_STREQ(EngineEventText(events[0]), L"Using renderer: \u00E9");
    EXPECT_EQ(events[0].b, 0);
    EXPECT_STREQ(EngineEventText(events[1]), L"raw \u00FF byte");
    EXPECT_EQ(events[2].type, IEngine::EVENT_SYSTEM);
    EXPECT_EQ(events[2].a, IEngine::SYSTEM_LAUNCHED);
}

TEST_F(EngineEvents, QueueKeepsFourHundredInOrder) {
    // One more than the queue holds. The newest event is the one refused, so b runs from 0 to 399
    // with no gap at the front.
    for (int i = 0; i < 401; ++i) {
        EngineEvent event{IEngine::EVENT_MOUSE, IEngine::MOUSE_MOVE, i, 0, 0};
        engine_->PostEvent(&event);
    }
    const auto events = Drain(*engine_);
    ASSERT_EQ(events.size(), 400u);
    for (int i = 0; i < 400; ++i) EXPECT_EQ(events[static_cast<size_t>(i)].b, i);
    EngineEvent event;
    EXPECT_FALSE(engine_->PollEvent(&event));  // drained, until something new comes
    EngineEvent late{IEngine::EVENT_KEY, 1, 0, 0, 0};
    engine_->ResetEventQueue();
    engine_->PostEvent(&late);
    EXPECT_TRUE(engine_->PollEvent(&event));
}

TEST_F(EngineEvents, PayloadsAreFreedWhenDroppedAndWhenTheQueueEmpties) {
    // Other code may already hold arrays, so the checks compare against this starting count and
    // not against zero.
    const long before = g_liveArrays.load();
    for (int i = 0; i < 10; ++i) engine_->LogMessage(L"line %d", i);
    EXPECT_EQ(g_liveArrays.load(), before + 10);
    engine_->ResetEventQueue();
    EXPECT_EQ(g_liveArrays.load(), before);

    // Mouse events own no array, so they fill all 400 places without moving the count. The ten log
    // lines that follow find no room, and their texts must be freed at once for the count to stay
    // level.
    for (int i = 0; i < 400; ++i) {
        EngineEvent event{IEngine::EVENT_MOUSE, IEngine::MOUSE_MOVE, i, 0, 0};
        engine_->PostEvent(&event);
    }
    for (int i = 0; i < 10; ++i) engine_->LogMessage(L"dropped %d", i);
    EXPECT_EQ(g_liveArrays.load(), before);
    engine_->ResetEventQueue();
}

TEST_F(EngineEvents, ProgramEventsCarryNoPayload) {
    // An array on the stack, which delete[] must never receive. The queue frees the payloads it
    // holds, so PostEvent has to clear d instead of keeping the caller's pointer.
    wchar_t text[] = L"the program's own text";
    EngineEvent event{IEngine::EVENT_LOG, 0, 0, 0,
                      static_cast<int64_t>(reinterpret_cast<uintptr_t>(text))};
    engine_->PostEvent(&event);
    EngineEvent out;
    ASSERT_TRUE(engine_->PollEvent(&out));
    EXPECT_EQ(out.d, 0);
    engine_->ResetEventQueue();  // must not free the program's text
    EXPECT_STREQ(text, L"the program's own text");
}

TEST_F(EngineEvents, LongLogLinesAreCut) {
    engine_->LogMessage(L"%ls", std::wstring(600, L'x').c_str());
    const auto lines = engine_->QueuedLogLines();
    ASSERT_EQ(lines.size(), 1u);
    // 511 characters plus the terminator make 512. The remainder is dropped, not carried into a
    // second line.
    EXPECT_EQ(lines[0].size(), 511u);
}

}  // namespace
