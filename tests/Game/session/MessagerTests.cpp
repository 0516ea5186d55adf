// The message log: reposted ids, the line limit, category masks, and where
// and with which prefix the lines are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "RecordingEngine.h"
#include "framework/media/FontRegistry.h"
#include "session/Messager.h"

namespace {

// The reference is bound by its member initializer when the fixture is built, so each test writes
// to a new log. It must not be used once the destructor has cleared the instance.
struct MessagerTest : ::testing::Test {
    static Messager& Fresh() {
        Messager::ClearInstance();
        return *Messager::Instance();
    }
    ~MessagerTest() override { Messager::ClearInstance(); }
    Messager& log = Fresh();
};

TEST_F(MessagerTest, ARepostedIdKeepsItsTextForASecondThenRefreshes) {
    log.AddMessage(7, "first", 4);
    // Half a second is under the limit, so the repost is dropped whole. After 0.6 s more the line
    // is 1.1 s old, and a repost replaces its text, marks it refreshed and sets its life back to
    // 10.
    log.Update(0.5f);
    log.AddMessage(7, "second", 4);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "first");

    log.Update(0.6f);
    log.AddMessage(7, "third", 4);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "third");
    EXPECT_TRUE(log.lines[0].refreshed);
    EXPECT_FLOAT_EQ(log.lines[0].life, 10.0f);
}

TEST_F(MessagerTest, OverTheLimitOneLineGoesPerFrameOldestFirst) {
    // The id -1 is not matched against earlier lines: 35 posts with it make 35 lines. The limit is
    // not applied while posting, only in Update.
    for (int i = 0; i < 35; ++i) log.AddMessage(-1, std::to_string(i), 4);
    EXPECT_EQ(log.lines.size(), 35u);
    for (int frame = 1; frame <= 6; ++frame) {
        // Six frames of 0.01 s are far too short for a line to end by age, so the limit alone
        // removes them. Frames 1 to 5 drop "0" to "4", and frame 6 finds 30 lines and drops none.
        log.Update(0.01f);
        EXPECT_EQ(log.lines.size(), static_cast<size_t>(std::max(35 - frame, 30))) << frame;
    }
    EXPECT_EQ(log.lines.front().text, "5");
}

TEST_F(MessagerTest, LinesEndAfterTenSeconds) {
    log.AddMessage(-1, "a", 4);
    log.Update(5.0f);
    log.AddMessage(-1, "b", 4);
    // "a" has now had exactly 10 s and goes, so the end itself counts as over; "b" has 5 s left.
    log.Update(5.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "b");
}

TEST_F(MessagerTest, TheMaskDecidesWhichCategoriesAreKept) {
    struct Case {
        int mask;
        int category;
        // A line is kept when mask and category share a bit: 0xffdf is 0xffff without 0x20, and 16
        // and 2 have none in common.
        bool kept;
    } cases[] = {{0xffff, 0x20, true}, {0xffdf, 0x20, false}, {16, 16, true}, {16, 2, false}};
    for (const Case& c : cases) {
        log.lines.clear();
        // The mask is applied as a message is posted, so it has to be set before AddMessage.
        log.mask = c.mask;
        log.AddMessage(-1, "x", c.category);
        EXPECT_EQ(log.lines.size(), c.kept ? 1u : 0u) << c.mask << " " << c.category;
    }
}

// Glyphs 10 px wide; the screen 1024 wide.
struct MessagerDrawTest : MessagerTest {
    // The font list and the font "system" go into the fake engine before the registry is cleared
    // and loaded, because Load reads them from there. The space, code 32, gets no glyph here but
    // still takes 10 px in the widths expected below.
    MessagerDrawTest() {
        std::vector<mediatest::Glyph> glyphs;
        for (int c = 33; c < 127; ++c) glyphs.push_back({c, 0, 0, 10, 12, 0, 0, 10});
        engine.engine.PutFile(L"fonts/_fonts.txt", "1\n");
        mediatest::PutFont(engine.engine, 1, mediatest::FontXml("system", glyphs, {}, 10));
        FontRegistry::ClearInstance();
        FontRegistry::Instance()->Load();
    }
    ~MessagerDrawTest() override { FontRegistry::ClearInstance(); }

    struct Drawn {
        std::vector<int> colour;
        std::vector<double> firstQuad;
    };
    // The colour set before each run of glyphs and the first glyph's place.
    std::vector<Drawn> DrawAndRecord() {
        // Calls recorded during the setup are dropped, so the list holds only what this Draw does.
        engine.engine.ClearCalls();
        log.Draw();
        std::vector<Drawn> out;
        std::vector<int> colour;
        bool newColour = false;
        for (const testsupport::EngineCall& call : engine.engine.Calls()) {
            if (call.name == "SetColor") {
                colour = {static_cast<int>(call.numbers[0]), static_cast<int>(call.numbers[1]),
                          static_cast<int>(call.numbers[2])};
                // Only the first draw call after a colour is kept, and a second SetColor before it
                // replaces the first. One entry thus stands for one run of text, a prefix or a
                // message.
                newColour = true;
            } else if (newColour && call.name.rfind("Draw", 0) == 0) {
                out.push_back({colour, call.numbers});
                newColour = false;
            }
        }
        return out;
    }
    coretest::FakeEngineWorld engine;
};

TEST_F(MessagerDrawTest, NewLinesShowAPlusRefreshedOnesDotsEndingAtTheSameEdge) {
    int width = 0, height = 0;
    engine.engine.GetVideoMode(&width, &height, nullptr);
    log.AddMessage(-1, "new", 2);
    log.AddMessage(3, "old", 4);
    // 2.5 s makes "new" too old for a plus and lets id 3 be refreshed. "plain" is posted after it,
    // so it is still new when drawn.
    log.Update(2.5f);
    log.AddMessage(3, "again", 4);  // refreshed: "... "
    log.AddMessage(-1, "plain", 0x40);
    log.lines[0].life = 7.0f;  // past its first two seconds

    const std::vector<Drawn> drawn = DrawAndRecord();
    // "new" (no prefix), "... again" (prefix and text), "+ plain" (prefix and text).
    ASSERT_EQ(drawn.size(), 5u);
    // The category picks the colour, and a prefix is a run of its own in a darker shade: 145
    // against 200 for category 4, 200 against 255 for 0x40.
    EXPECT_EQ(drawn[0].colour, (std::vector<int>{200, 0, 200}));
    EXPECT_EQ(drawn[1].colour, (std::vector<int>{0, 145, 0}));
    EXPECT_EQ(drawn[2].colour, (std::vector<int>{0, 200, 0}));
    EXPECT_EQ(drawn[3].colour, (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(drawn[4].colour, (std::vector<int>{255, 255, 255}));
    // A quad is its four x then its four y. Each line starts at the width
    // minus its text minus 110; 15 px apart.
    ASSERT_GE(drawn[0].firstQuad.size(), 8u);
    // With a width of 1024 the three letters start at 1024 - 30 - 110 = 884 and end at 914.
    EXPECT_DOUBLE_EQ(drawn[0].firstQuad[0], width - 30 - 110);
    EXPECT_DOUBLE_EQ(drawn[0].firstQuad[4], 350);
    // "... " is four characters, 40 px, and "again" 50, so the prefix starts at 824 and the text
    // at 864. The text ends at 914 like the other lines, as the prefix only extends to the left.
    EXPECT_DOUBLE_EQ(drawn[1].firstQuad[0], width - 40 - 50 - 110);
    EXPECT_DOUBLE_EQ(drawn[1].firstQuad[4], 365);
    EXPECT_DOUBLE_EQ(drawn[2].firstQuad[0], width - 50 - 110);
    EXPECT_DOUBLE_EQ(drawn[4].firstQuad[4], 380);
}

}  // namespace
