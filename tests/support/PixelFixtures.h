// Drawing tests on a real OpenGL device: the engine over a temporary program
// folder, one frame drawn through the engine's render callback and read back,
// pixels compared. Needs a display; skipped without one.
#pragma once

#include <gtest/gtest.h>
#include <irrlicht.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"

namespace pixeltest {

// What was drawn so far this frame, from the back buffer: RGBA rows, bottom
// row first.
inline void ReadBackBuffer(testsupport::TestEngine& engine, std::vector<uint8_t>& pixels, int& width,
                           int& height) {
    engine.Flush();
    const irr::core::dimension2du size = engine.device()->getVideoDriver()->getScreenSize();
    width = static_cast<int>(size.Width);
    height = static_cast<int>(size.Height);
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        PrepareFolder();
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        engine = testsupport::MakeTestEngine(dir.path(), /*nullDevice=*/false);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        ASSERT_NE(engine->device(), nullptr);
        ASSERT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
        bound = std::make_unique<coretest::BoundEngine>(engine.get());
        current() = this;
        engine->SetCallback(IEngine::CALLBACK_RENDER, OnRender);
    }
    void TearDown() override {
        draw = nullptr;
        current() = nullptr;
    }
    // Runs before the engine is made (it mounts archives as it starts).
    virtual void PrepareFolder() {}

    // One 800 x 600 frame of draw.
    void Frame(std::function<void()> drawing) {
        draw = std::move(drawing);
        pixels.clear();
        engine->Render();
        ASSERT_EQ(width, 800);
        ASSERT_EQ(height, 600);
    }
    // A picture in the program folder, 0xAARRGGBB per pixel.
    void WritePicture(const std::string& name, int pictureWidth, int pictureHeight,
                      const std::function<uint32_t(int, int)>& argb) {
        irr::video::IVideoDriver* driver = engine->device()->getVideoDriver();
        irr::video::IImage* image = driver->createImage(
            irr::video::ECF_A8R8G8B8,
            irr::core::dimension2du(static_cast<uint32_t>(pictureWidth), static_cast<uint32_t>(pictureHeight)));
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x)
                image->setPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y), irr::video::SColor(argb(x, y)));
        ASSERT_TRUE(driver->writeImageToFile(image, (dir.path() + "/" + name).c_str()));
        image->drop();
    }
    // 0xRRGGBB at (x, y) counted from the top-left, as the game draws.
    uint32_t At(int x, int y) const { return At(pixels, x, y); }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const {
        const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return (uint32_t{frame[at]} << 16) | (uint32_t{frame[at + 1]} << 8) | frame[at + 2];
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    std::unique_ptr<coretest::BoundEngine> bound;
    std::function<void()> draw;
    std::vector<uint8_t> pixels;  // RGBA rows, bottom row first
    int width = 0;
    int height = 0;

private:
    static PixelTest*& current() {
        static PixelTest* test = nullptr;
        return test;
    }
    // The frame is read from the back buffer before it is shown: Irrlicht's
    // screenshot reads the front buffer, which Mesa under Xvfb leaves black.
    static void OnRender() {
        PixelTest* test = current();
        if (!test) return;
        if (test->draw) test->draw();
        ReadBackBuffer(*test->engine, test->pixels, test->width, test->height);
    }
};

}  // namespace pixeltest
