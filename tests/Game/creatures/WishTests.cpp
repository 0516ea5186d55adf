// Wishes read from their elements and files, the bubbles' times drawn from
// the ranges, and what a bubble draws through a recording engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "DataFixtures.h"
#include "creatures/Wish.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/engXml.h"
#include "session/Sprite.h"

namespace {

class WishTest : public datatest::DataTest {
protected:
    ~WishTest() override { AIManager::ClearInstance(); }

    // A wish read from one element.
    Ref<Wish> Read(const std::string& element, bool* loaded = nullptr) {
        engXml document;
        EXPECT_TRUE(document.Parse(element));
        Ref<Wish> wish = new Wish();
        const bool result = wish->LoadXml(document.root);
        if (loaded) *loaded = result;
        return wish;
    }
    // The textured quads drawn, each as its left, top, width and height, and
    // its texture.
    struct Quad {
        float x, y, w, h;
        int texture;
    };
    std::vector<Quad> Drawn() const {
        std::vector<Quad> quads;
        for (const auto& call : engine.engine.CallsNamed("DrawQuadTextured")) {
            const auto& n = call.numbers;
            const float left = static_cast<float>(std::min({n[0], n[1], n[2], n[3]}));
            const float right = static_cast<float>(std::max({n[0], n[1], n[2], n[3]}));
            const float top = static_cast<float>(std::min({n[4], n[5], n[6], n[7]}));
            const float bottom = static_cast<float>(std::max({n[4], n[5], n[6], n[7]}));
            quads.push_back({left, top, right - left, bottom - top, static_cast<int>(n[8])});
        }
        return quads;
    }
};

TEST_F(WishTest, TheRangesCountsAndNameComeFromTheAttributes) {
    const struct {
        const char* element;
        FloatRange before, show, interval;
        int showCounts;
        const char* name;
    } cases[] = {
        {"<wish name='hangry' before='3-7' show='4' interval='10-15' showcounts='2'/>", {3, 7}, {4, 4}, {10, 15}, 2,
         "hangry"},
        // Absent attributes: (0, 0), unlimited showings and no name.
        {"<wish/>", {0, 0}, {0, 0}, {0, 0}, 0, ""},
        // A minus sign cannot be written; three parts are no range.
        {"<wish before='-5' show='1-2-3' interval='2.5'/>", {5, 5}, {0, 0}, {2.5f, 2.5f}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        bool loaded = false;
        const Ref<Wish> wish = Read(c.element, &loaded);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(wish->before, c.before);
        EXPECT_EQ(wish->show, c.show);
        EXPECT_EQ(wish->interval, c.interval);
        EXPECT_EQ(wish->showCounts, c.showCounts);
        EXPECT_EQ(wish->name, c.name);
    }
    EXPECT_TRUE(log->Problems().empty());
}

TEST_F(WishTest, AMissingElementLeavesTheWishAsMade) {
    Ref<Wish> wish = new Wish();
    EXPECT_TRUE(wish->LoadXml(engXmlNode()));
    EXPECT_EQ(wish->before, (FloatRange{0, 0}));
    EXPECT_EQ(wish->show, (FloatRange{5, 5}));
    EXPECT_EQ(wish->interval, (FloatRange{5, 5}));
    EXPECT_EQ(wish->showCounts, -1);
    ASSERT_NE(wish->icon.Get(), nullptr);
    EXPECT_EQ(wish->icon->GetImage(), nullptr);
}

// Times that are not finite would hold a bubble back or up for ever.
TEST_F(WishTest, TimesThatAreNotFiniteAreRefusedWithALogLine) {
    for (const char* element : {"<wish name='a' before='inf'/>", "<wish name='a' show='1-nan'/>",
                                "<wish name='a' interval='1e999'/>"}) {
        SCOPED_TRACE(element);
        log->lines.clear();
        bool loaded = true;
        const Ref<Wish> wish = Read(element, &loaded);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(wish->before, (FloatRange{0, 0}));
        EXPECT_EQ(wish->show, (FloatRange{5, 5}));
        EXPECT_EQ(wish->interval, (FloatRange{5, 5}));
        EXPECT_EQ(log->Problems(), std::vector<std::string>{"wish \"a\": its times are not finite seconds"});
    }
}

TEST_F(WishTest, TheBoardReadsAWishFileInOrderAndRefusesABrokenOne) {
    // Made before the file exists: a new board reads the wish file itself.
    AIManager* board = AIManager::Instance();
    PutFile("data/wishes.xml",
            "<wishes><wish name='one' before='1'/><other name='no'/><wish name='bad' show='inf'/>"
            "<wish name='two' icon='gfx/icons/two'/></wishes>");
    PutFile("gfx/icons/two.png", "png");
    board->LoadWishes("data/wishes.xml");
    ASSERT_EQ(board->wishes.size(), 2u);
    EXPECT_EQ(board->wishes[0]->name, "one");
    EXPECT_EQ(board->wishes[1]->name, "two");
    EXPECT_NE(board->wishes[1]->icon->GetImage(), nullptr);
    EXPECT_TRUE(board->wishes[1]->icon->IsLoaded());

    log->lines.clear();
    PutFile("data/broken.xml", "<wishes><wish name='x'></wishes>");
    board->LoadWishes("data/broken.xml");
    board->LoadWishes("data/missing.xml");
    EXPECT_EQ(board->wishes.size(), 2u);
    EXPECT_EQ(log->CountContaining(L"wishes: data/broken.xml not read; no wishes"), 1u);
    EXPECT_EQ(log->CountContaining(L"wishes: data/missing.xml not read; no wishes"), 1u);
}

// A range draws a whole number of seconds within it; a single value is
// taken as it is, and no delay starts at once.
TEST_F(WishTest, ABubblesTimesAreDrawnFromTheWishsRanges) {
    const Ref<Wish> wish = Read("<wish before='5-10' show='2.5' interval='3-4'/>");
    std::set<float> befores;
    for (int i = 0; i < 200; ++i) {
        const WishEntity bubble(wish.Get(), 7, false, -1);
        EXPECT_GE(bubble.beforeDelay, 5.0f);
        EXPECT_LE(bubble.beforeDelay, 10.0f);
        EXPECT_EQ(bubble.beforeDelay, std::floor(bubble.beforeDelay));
        EXPECT_EQ(bubble.showTime, 2.5f);
        EXPECT_TRUE(bubble.interval == 3.0f || bubble.interval == 4.0f);
        befores.insert(bubble.beforeDelay);
    }
    EXPECT_EQ(befores.size(), 6u);
    const WishEntity now(wish.Get(), 7, true, -1);
    EXPECT_EQ(now.beforeDelay, 0.0f);
    EXPECT_EQ(now.value, 7);
    EXPECT_TRUE(now.active);
    EXPECT_FALSE(now.visible);

    const WishEntity none(nullptr, 3, false, 12);
    EXPECT_EQ(none.beforeDelay, 0.0f);
    EXPECT_EQ(none.showTime, 0.0f);
    EXPECT_EQ(none.bubbleImage, 12);
}

// A bubble 100 pixels wide is drawn 50 wide, times the zoom, centred a
// tenth of its drawn height above the point; the icon is scaled the same.
TEST_F(WishTest, ABubbleIsDrawnFiftyPixelsWideWithItsIconInside) {
    engine.engine.textureSizes[40] = {100, 80};
    PutFile("gfx/icons/star.png", "png");
    const Ref<Wish> wish = Read("<wish icon='gfx/icons/star'/>");
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        Scale::Instance()->factors[Scale::FREE_ZOOM] = zoom;
        Scale::Instance()->index = Scale::FREE_ZOOM;
        WishEntity bubble(wish.Get(), 0, true, 40);
        bubble.visible = true;
        engine.engine.ClearCalls();
        bubble.Draw(vec2<float>(200.0f, 100.0f));
        const std::vector<Quad> quads = Drawn();
        ASSERT_EQ(quads.size(), 1u);
        const float cy = (100.0f - 0.1f * 80.0f * 0.5f) * zoom;
        EXPECT_EQ(quads[0].texture, 40);
        EXPECT_NEAR(quads[0].w, 50.0f * zoom, 0.01f);
        EXPECT_NEAR(quads[0].h, 40.0f * zoom, 0.01f);
        EXPECT_NEAR(quads[0].x + quads[0].w / 2, 200.0f * zoom, 0.01f);
        EXPECT_NEAR(quads[0].y + quads[0].h / 2, cy, 0.01f);
        // The icon: texture, x, y, angle, scale x and y about its centre.
        const auto icons = engine.engine.CallsNamed("DrawTextureTransformed");
        ASSERT_EQ(icons.size(), 1u);
        const auto& n = icons[0].numbers;
        EXPECT_NEAR(n[1], 200.0f * zoom, 0.01f);
        EXPECT_NEAR(n[2], cy, 0.01f);
        EXPECT_NEAR(n[4], 0.5f * zoom, 0.001f);
        EXPECT_NEAR(n[5], 0.5f * zoom, 0.001f);
    }
}

TEST_F(WishTest, ABubbleShowsWhileVisibleAndNotShownOut) {
    engine.engine.textureSizes[40] = {100, 80};
    const struct {
        const char* element;
        bool visible;
        int shown;
        bool drawn;
    } cases[] = {
        {"<wish showcounts='2'/>", true, 0, true},   {"<wish showcounts='2'/>", true, 1, true},
        {"<wish showcounts='2'/>", true, 2, false},  {"<wish showcounts='2'/>", true, 3, false},
        {"<wish showcounts='0'/>", true, 50, true},  {"<wish showcounts='0'/>", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " shown " + std::to_string(c.shown));
        const Ref<Wish> wish = Read(c.element);
        WishEntity bubble(wish.Get(), 0, true, 40);
        bubble.visible = c.visible;
        bubble.shownCount = c.shown;
        engine.engine.ClearCalls();
        bubble.Draw(vec2<float>(10.0f, 10.0f));
        EXPECT_EQ(Drawn().size(), c.drawn ? 1u : 0u);
    }
}

// Without its own bubble a wish takes the board's; a bubble without width
// has nothing to scale to and is not drawn.
TEST_F(WishTest, ABubbleWithoutItsOwnImageTakesTheBoardsAndOneOfNoWidthIsNotDrawn) {
    engine.engine.textureSizes[41] = {64, 64};
    engine.engine.textureSizes[42] = {0, 30};
    const Ref<Wish> wish = Read("<wish/>");
    const struct {
        int own;
        int board;
        size_t quads;
        int texture;
    } cases[] = {{-1, 41, 1, 41}, {-1, -1, 0, 0}, {42, 41, 0, 0}, {41, 42, 1, 41}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own * 100 + c.board);
        AIManager::Instance()->thoughtCloudImage = c.board;
        WishEntity bubble(wish.Get(), 0, true, c.own);
        bubble.visible = true;
        engine.engine.ClearCalls();
        bubble.Draw(vec2<float>(10.0f, 10.0f));
        const std::vector<Quad> quads = Drawn();
        ASSERT_EQ(quads.size(), c.quads);
        if (c.quads) {
            EXPECT_EQ(quads[0].texture, c.texture);
            EXPECT_NEAR(quads[0].w, 50.0f, 0.01f);
        }
    }
}

}  // namespace
