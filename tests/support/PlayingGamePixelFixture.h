// The real Game of PlayingGameFixture.h on a real OpenGL device: its own
// frame (Game::Draw) drawn and read back from the back buffer. The game lays
// its view out on the desktop's size; the test's window is smaller and shows
// all of it. The fonts are loaded as the program loads them. Needs a
// display; skipped without one.
#pragma once

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PixelFixtures.h"
#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/media/FontRegistry.h"
#include "creatures/Creature.h"
#include "monsters/MonstersManager.h"
#include "session/Game.h"
#include "world/World.h"

namespace gametest {

class PlayingGamePixelTest : public PlayingGameTest {
protected:
    PlayingGamePixelTest() : PlayingGameTest(!std::getenv("DISPLAY")) {}
    ~PlayingGamePixelTest() override {
        current() = nullptr;
        NoLightingSwitch = false;
        if (AIManager* board = AIManager::PeekInstance()) {
            board->candidates.clear();
            board->workers.clear();
            board->orders.clear();
        }
        // The layouts' texts point at the fonts: the game goes first.
        game = nullptr;
        Game::ClearInstance();
        FontRegistry::ClearInstance();
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        ASSERT_NE(engine->device(), nullptr);
        ASSERT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
        current() = this;
        // As the program loads them before its first Game: the layouts'
        // texts take their fonts as they load.
        FontRegistry::Instance()->Load();
        engine->SetCallback(IEngine::CALLBACK_RENDER, OnRender);
    }

    // One frame of the game's own drawing, read back.
    std::vector<uint8_t> Frame() {
        pixels.clear();
        engine->Render();
        EXPECT_FALSE(pixels.empty());
        return pixels;
    }
    // The frame with the creature and the frame with it out of the
    // registry, which then holds it again (at its end).
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> CreatureFrames(Creature& creature) {
        std::vector<uint8_t> with = Frame();
        std::vector<Ref<Creature>>& list = MonstersManager::Instance()->creatures;
        Ref<Creature> held(&creature);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Get() == &creature) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<uint8_t> without = Frame();
        list.push_back(held);
        return {with, without};
    }
    // A world point in the window.
    vec2<float> InWindow(const vec2<float>& point) const {
        const World& w = *game->world;
        const vec2<float> s = w.WorldToScreen(point);
        return vec2<float>(s.x * static_cast<float>(width) / static_cast<float>(w.viewportSize.x),
                           s.y * static_cast<float>(height) / static_cast<float>(w.viewportSize.y));
    }

    // Centres the view so that the world point shows up and right of the
    // window's middle, clear of the game's bars and panels; the view's
    // centre, to hold it there while the game steps.
    vec2<float> ViewShowing(const vec2<float>& point) {
        World& w = *game->world;
        if (width == 0) Frame();  // the window's size
        const vec2<float> at(0.8f * static_cast<float>(width), 0.33f * static_cast<float>(height));
        w.CenterViewOn(point);
        const vec2<float> p0 = InWindow(point);
        const vec2<float> p1 = InWindow(point + vec2<float>(100.0f, 100.0f));
        const vec2<float> view(point.x + (p0.x - at.x) * 100.0f / (p1.x - p0.x),
                               point.y + (p0.y - at.y) * 100.0f / (p1.y - p0.y));
        w.CenterViewOn(view);
        return view;
    }

    // The share (0..1) of the pixels of a world rectangle whose colour
    // differs (summed components) by more than 30 between two frames; -1
    // when the rectangle is not wholly in the window.
    float ChangedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const vec2<float>& from,
                       const vec2<float>& to) const {
        const vec2<float> p = InWindow(from);
        const vec2<float> q = InWindow(to);
        if (p.x < 0.0f || p.y < 0.0f || q.x > static_cast<float>(width) || q.y > static_cast<float>(height))
            return -1.0f;
        return ChangedShareInWindow(a, b, static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(q.x),
                                    static_cast<int>(q.y));
    }

    // The same share over a box of the screen (layout coordinates) around a
    // centre, cut to the window.
    float ChangedShareOnScreen(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const vec2<float>& centre,
                               float halfW, float halfH) const {
        const int* screen = app->GetScreenSize();
        const float sx = static_cast<float>(width) / static_cast<float>(screen[0]);
        const float sy = static_cast<float>(height) / static_cast<float>(screen[1]);
        return ChangedShareInWindow(a, b, std::max(static_cast<int>((centre.x - halfW) * sx), 0),
                                    std::max(static_cast<int>((centre.y - halfH) * sy), 0),
                                    std::min(static_cast<int>((centre.x + halfW) * sx), width),
                                    std::min(static_cast<int>((centre.y + halfH) * sy), height));
    }

    // Window pixels [x0, x1) × [y0, y1), rows from the top; -1 when empty.
    float ChangedShareInWindow(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int x1,
                               int y1) const {
        long changed = 0;
        long count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>(a[at + c]) - static_cast<int>(b[at + c]));
                changed += d > 30;
                ++count;
            }
        return count ? static_cast<float>(changed) / static_cast<float>(count) : -1.0f;
    }

    // Steps until the test holds or the frames run out; whether it held.
    template <class Test>
    bool StepUntil(int frames, Test test) {
        for (int i = 0; i < frames; ++i) {
            if (test()) return true;
            Step(1);
        }
        return test();
    }

    std::vector<uint8_t> pixels;  // RGBA rows, bottom row first
    int width = 0;
    int height = 0;

private:
    static PlayingGamePixelTest*& current() {
        static PlayingGamePixelTest* test = nullptr;
        return test;
    }
    static void OnRender() {
        PlayingGamePixelTest* test = current();
        if (!test || !test->game) return;
        test->game->Draw();
        pixeltest::ReadBackBuffer(*test->engine, test->pixels, test->width, test->height);
    }
};

}  // namespace gametest
