// The announcement banner over a small panel layout written by the test:
// one banner at a time for its duration, the others waiting in turn, repeats
// collapsing, the text fading in and out, and missing banner parts skipped
// without changing the timing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "framework/core/StringTable.h"
#include "framework/core/TimerManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineScreenMessage.h"

namespace bannertest {

// Unlike a quarter, 0.05 is not exact in binary, so summed times drift slightly and the
// comparisons below allow a small margin. A 5 s banner lasts about 100 frames.
constexpr float kFrame = 0.05f;

const char* kSpine = "<obj class=\"spine\" name=\"spine\" var=\"spine\" center=\"0|0\" size=\"400|120\" play=\"1\" loop=\"0\"/>";
// It has the same name and var as the real skeleton object but another class, so it is found by
// name and then fails the cast to engLayoutSpine.
const char* kOtherSpine = "<obj class=\"object\" name=\"spine\" var=\"spine\" center=\"0|0\" size=\"400|120\"/>";
const char* kText = "<obj class=\"text\" name=\"text\" var=\"text\" center=\"0|0\" size=\"360|60\"/>";

// The parts go inside the banner object and are ignored when banner is false; the rest of the
// panel is there either way.
std::string PanelWith(const std::string& bannerParts, bool banner = true) {
    std::string xml = "<root size=\"1024|768\" var=\"ui_game\">"
                      "<obj class=\"object\" name=\"money\" var=\"money\" center=\"500|20\" size=\"20|20\"/>";
    if (banner)
        xml += "<obj class=\"object\" name=\"NetMessage\" var=\"NetMessage\" center=\"512|200\" size=\"400|120\" "
               "visible=\"0\">" +
               bannerParts + "</obj>";
    return xml + "</root>";
}

struct Shown {
    std::string text;
    float at;
};

class BannerTest : public worldtest::WorldTest {
protected:
    BannerTest() {
        LoadFixtureBlocks();
        Map({"......", "######"});
    }
    // The banner goes first: its end stops its timer, as the last test checks, and the timer
    // manager still exists at that point.
    ~BannerTest() override {
        SpineScreenMessage::ClearInstance();
        AIManager::ClearInstance();
        TimerManager::ClearInstance();
        // The panel's texts made one over the test's files.
        StringTable::ClearInstance();
    }

    // The file is written before the game starts so that the panel opens from it. A test may call
    // this again with another layout once it has cleared the singletons, and all three pointers
    // are then set anew.
    void Start(const std::string& layoutXml) {
        PutFile("layouts/ui_game.xml", layoutXml);
        game = StartPlaying();
        game->hud->Open();
        layout = game->hud->GetLayout();
        ASSERT_NE(layout, nullptr);
        layout->Update(0.0f);
        banner = SpineScreenMessage::Instance();
    }

    // One frame as the program runs it: the game pulls the next banner while
    // none shows, the panel animates, then the timers run.
    void Frame(float dt = kFrame) {
        // The pull comes first and the timers last, so a banner that ends in one frame is followed
        // at the start of the next. Each change can therefore cost up to one frame.
        if (!banner->showing) banner->ShowNext();
        layout->Update(dt);
        TimerManager::Instance()->Update(dt);
        now += dt;
    }

    // Runs until the time and notes when each banner began (its text, while
    // showing, changed from the last one noted).
    void RunUntil(float end) {
        // The margin keeps rounding in the summed time from running one frame too many.
        while (now < end - 1e-4f) {
            Frame();
            // A banner counts as new if it is the first noted, if its text differs, or if none
            // showed after the frame before; the last catches the same text shown twice in a row.
            // The time has already moved on, so a banner seen after the first frame is noted at
            // 0.05 - 0.05 = 0 s.
            if (banner->showing && (shown.empty() || shownText != banner->text || !wasShowing)) {
                shown.push_back({banner->text, now - kFrame});
                shownText = banner->text;
            }
            wasShowing = banner->showing;
        }
    }

    // Null both when the layout has no such object and when the object is of another class.
    engLayoutSpine* Spine() const { return dynamic_cast<engLayoutSpine*>(layout->FindObject("spine")); }
    engLayoutText* Text() const { return dynamic_cast<engLayoutText*>(layout->FindObject("text")); }

    Game* game = nullptr;
    engLayout* layout = nullptr;
    SpineScreenMessage* banner = nullptr;
    float now = 0.0f;
    std::vector<Shown> shown;
    std::string shownText;
    bool wasShowing = true;
};

// The three were shown at 0, 5 and 10 s, in their order; each waits at most
// one frame beyond the one before.
void ExpectThreeInTurn(const std::vector<Shown>& shown) {
    // Stops here on a wrong count, because the loop reads three entries.
    ASSERT_EQ(shown.size(), 3u);
    const char* texts[] = {"one", "two", "three"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].text, texts[i]);
        const float due = 5.0f * static_cast<float>(i);
        EXPECT_GE(shown[i].at, due - 1e-3f) << texts[i];
        // The delays add up: "three" is due at 10 s and may begin as late as 10 + 2 * 0.05 = 10.1
        // s.
        EXPECT_LE(shown[i].at, due + static_cast<float>(i) * kFrame + 1e-3f) << texts[i];
    }
}

TEST_F(BannerTest, ThreeAnnouncementsInOneFrameShowOneAfterAnother) {
    Start(PanelWith(std::string(kSpine) + kText));
    EXPECT_FALSE(layout->FindObject("NetMessage")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    banner->Show("green_skin", "enter_biom", "one", 5.0f, true);
    banner->Show("message_skin", "message", "two", 5.0f, true);
    banner->Show("lose_skin", "lose", "three", 5.0f, true);

    // The first banner opens inside Show itself, before any frame has run, which leaves two in the
    // queue.
    EXPECT_TRUE(banner->showing);
    EXPECT_TRUE(layout->FindObject("NetMessage")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_STREQ(Spine()->GetSkin(), "green_skin");
    EXPECT_STREQ(Spine()->GetAnimation(), "enter_biom_start");
    EXPECT_EQ(banner->queue.size(), 2u);

    // Just past its 5 seconds the first closes, and the next opens a frame
    // later with its own skin.
    RunUntil(4.9f);
    EXPECT_STREQ(Spine()->GetAnimation(), "enter_biom_start");
    RunUntil(5.0f + kFrame);
    EXPECT_STREQ(Spine()->GetSkin(), "message_skin");
    EXPECT_STREQ(Spine()->GetAnimation(), "message_start");
    // The third may begin at 10.1 s and end at about 15.1 s, so 16 s leaves time for its closing
    // to begin.
    RunUntil(16.0f);
    ExpectThreeInTurn(shown);
    EXPECT_FALSE(banner->showing);
    EXPECT_TRUE(banner->queue.empty());
    EXPECT_STREQ(Spine()->GetAnimation(), "lose_end") << "the last banner closed";
    EXPECT_TRUE(layout->FindObject("NetMessage")->GetFlag(engLayoutObject::FLAG_VISIBLE))
        << "the closing animation takes it away, not the flag";
}

// A repeat is judged by text and skin together, so "first" in another skin still waits its turn.
// It is looked for in the whole queue: the last case drops the second "second" although "third"
// stands between them.
TEST_F(BannerTest, RepeatsCollapseAndUnqueuedAnnouncementsWhileBusyAreLost) {
    const struct {
        const char* name;
        // Shown after "first" has begun: text, skin, queueIfBusy.
        std::vector<std::tuple<const char*, const char*, bool>> later;
        std::vector<std::string> waiting;
    } cases[] = {
        {"the showing one twice", {{"first", "message_skin", true}, {"first", "message_skin", true}}, {}},
        {"another twice", {{"second", "message_skin", true}, {"second", "message_skin", true}}, {"second"}},
        {"same text, other skin", {{"first", "red_skin", true}}, {"first"}},
        {"not queued while busy", {{"second", "message_skin", false}}, {}},
        {"two others in order", {{"second", "message_skin", true}, {"third", "message_skin", true},
                                 {"second", "message_skin", true}}, {"second", "third"}},
    };
    Start(PanelWith(std::string(kSpine) + kText));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the queue and clearing the flag by hand makes the next Show open at once,
        // without waiting out the banner of the case before.
        banner->queue.clear();
        banner->showing = false;
        banner->Show("message_skin", "message", "first", 5.0f, true);
        for (const auto& [text, skin, queue] : c.later) banner->Show(skin, "message", text, 5.0f, queue);
        std::vector<std::string> waiting;
        for (const SpineScreenMessage::PendingMessage& m : banner->queue) {
            waiting.push_back(m.text);
            EXPECT_FLOAT_EQ(m.duration, 5.0f);
        }
        EXPECT_EQ(waiting, c.waiting);
        EXPECT_EQ(banner->text, "first") << "the showing banner stays";
    }

    // What was lost never shows, what waits shows once.
    banner->queue.clear();
    shown.clear();
    now = 0.0f;
    // Six seconds outlast the 5 s banner left by the last case, so what follows starts with
    // nothing showing.
    RunUntil(6.0f);
    ASSERT_FALSE(banner->showing);
    banner->Show("message_skin", "message", "first", 5.0f, true);
    banner->Show("message_skin", "message", "second", 5.0f, true);
    banner->Show("message_skin", "message", "second", 5.0f, true);
    banner->Show("message_skin", "message", "lost", 5.0f, false);
    shown.clear();
    now = 0.0f;
    wasShowing = false;
    // Four banners of 5 s would take about 20 s, so one shown wrongly would still have begun
    // within this time.
    RunUntil(21.0f);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[1].text, "second");
}

TEST_F(BannerTest, TheTextIsFullyVisibleFromOnePointOneToFourPointSevenSeconds) {
    Start(PanelWith(std::string(kSpine) + kText));
    banner->Show("message_skin", "message", "Connection lost", 5.0f, true);
    engLayoutText* text = Text();
    ASSERT_NE(text, nullptr);
    // The flag is already set while the text is still transparent; what the player sees is
    // governed by the alpha alone.
    EXPECT_TRUE(text->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(std::wstring(text->GetArgument(1)), L"Connection lost");

    const struct {
        float at;
        float low;
        float high;
    } samples[] = {{0.5f, 0.0f, 0.0f}, {0.8f, 0.01f, 0.99f}, {1.1f, 0.999f, 1.0f}, {3.0f, 0.999f, 1.0f},
                   {4.7f, 0.999f, 1.0f}, {4.85f, 0.01f, 0.99f}, {5.0f, 0.0f, 0.001f}};
    for (const auto& s : samples) {
        // Within 1 ms of the sample time.
        while (now < s.at - 1e-4f) Frame(std::fmin(kFrame, s.at - now));
        EXPECT_GE(text->GetAlpha(), s.low) << s.at;
        EXPECT_LE(text->GetAlpha(), s.high) << s.at;
    }
    // One millisecond more carries the time clearly past 5 s, whatever the rounding of the frames
    // before.
    Frame(0.001f);
    EXPECT_FALSE(banner->showing) << "the end timer fires as the text is gone";
}

// The times come from the timer and not from the layout, so each incomplete panel must give the
// same three starts as a full one.
TEST_F(BannerTest, MissingBannerPartsChangeNothingOfTheTiming) {
    const struct {
        const char* name;
        std::string layout;
    } cases[] = {
        {"no banner object", PanelWith("", false)},
        {"no skeleton", PanelWith(kText)},
        {"\"spine\" is no skeleton", PanelWith(std::string(kOtherSpine) + kText)},
        {"no text", PanelWith(kSpine)},
        {"an empty banner", PanelWith("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.layout);
        banner->Show("message_skin", "message", "one", 5.0f, true);
        banner->Show("message_skin", "message", "two", 5.0f, true);
        banner->Show("message_skin", "message", "three", 5.0f, true);
        RunUntil(16.0f);
        ExpectThreeInTurn(shown);
        EXPECT_FALSE(banner->showing);

        // The next case needs a new game on another layout, so the singletons are cleared with the
        // banner first, and the notes of RunUntil return to their initial values.
        SpineScreenMessage::ClearInstance();
        TimerManager::ClearInstance();
        AIManager::ClearInstance();
        Game::ClearInstance();
        shown.clear();
        now = 0.0f;
        wasShowing = true;
    }
}

TEST_F(BannerTest, ABannerGoneLeavesNoTimerCallingIt) {
    Start(PanelWith(std::string(kSpine) + kText));
    banner->Show("message_skin", "message", "one", 5.0f, true);
    engTimer* timer = TimerManager::Instance()->FindTimer(SpineScreenMessage::TIMER_NAME);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsRunning());
    SpineScreenMessage::ClearInstance();
    // The timer is stopped but still held by its manager, so the pointer can be read here. The
    // update below drops it, after which the pointer must not be used.
    EXPECT_FALSE(timer->IsRunning());
    // Six seconds in one step would have fired the 5 s timer had it still been running.
    TimerManager::Instance()->Update(6.0f);
    EXPECT_EQ(TimerManager::Instance()->FindTimer(SpineScreenMessage::TIMER_NAME), nullptr);
}

}  // namespace bannertest
