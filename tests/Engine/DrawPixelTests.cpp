// Drawing for real: each test renders one frame in a window, reads it back
// with a screenshot and compares pixels. Needs a display; skips without one.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Colours are written as 0xRRGGBB without alpha, the form in which a Shot keeps its pixels. Code
// that makes texture pixels has to add the alpha itself.
constexpr uint32_t kBlack = 0x000000u;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kBlue = 0x0000FFu;
constexpr uint32_t kYellow = 0xFFFF00u;

class PixelEngine : public testsupport::TestEngine {
public:
    explicit PixelEngine(std::wstring folder) : TestEngine(std::move(folder), false) {}
    // The library's screenshot reads the front buffer, which Mesa's software
    // renderer leaves empty for a double-buffered window: draw single-buffered.
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override {
        irr::SIrrlichtCreationParameters single = p;
        // Only the copy is changed, as the parameters arrive const; everything else the engine
        // chose is passed on.
        single.Doublebuffer = false;
        return TestEngine::createGraphicsDevice(single);
    }
    // Lowers the limit so that a small picture is already split. It matters only for textures
    // loaded afterwards.
    void LimitTextureSize(uint32_t size) { textureSizeLimit_ = size; }
    const EngineTextureEntry& entry(int texture) const {
        return textures_[static_cast<size_t>(texture)];
    }
};

// A frame read back: RGB of each pixel, top row first.
struct Shot {
    // Both sizes stay 0 and the list empty if no screenshot could be taken.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    // There is no range check, so the position must lie inside the frame.
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};

// The render callback takes no arguments, so the engine, the drawing to run and the resulting
// frame pass through these three globals. The engine pointer does not own; it is the one made
// last, so only one engine can be used at a time.
PixelEngine* g_engine = nullptr;
std::function<void()> g_draw;
Shot g_shot;

// Runs inside Render(): draws the scene, flushes it and reads the frame back while it is still
// being rendered.
void RenderFrame() {
    if (g_draw) g_draw();
    // Drawing is collected into batches, so without the flush the screenshot could miss the last
    // of them.
    g_engine->Flush();
    irr::video::IImage* image = g_engine->device()->getVideoDriver()->createScreenShot();
    // Emptied before the null check, so a failed screenshot can't pass off the previous frame as
    // this one.
    g_shot = Shot();
    if (!image) return;
    g_shot.width = static_cast<int>(image->getDimension().Width);
    g_shot.height = static_cast<int>(image->getDimension().Height);
    // Row by row, the order Shot::At() computes its index in. The mask drops the alpha byte so
    // that pixels compare with the colour constants.
    for (int y = 0; y < g_shot.height; ++y)
        for (int x = 0; x < g_shot.width; ++x)
            g_shot.rgb.push_back(image->getPixel(static_cast<uint32_t>(x),
                                                 static_cast<uint32_t>(y)).color &
                                 0xFFFFFFu);
    image->drop();
}

// An OpenGL window of 800 x 600 (renderer kinds above 2: the software driver).
std::unique_ptr<PixelEngine> MakePixelEngine(const TempDir& dir, int renderer = 0) {
    if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    auto engine = std::make_unique<PixelEngine>(testsupport::Wide(dir.path()));
    engine->Construct();
    // Options and renderer are read while the device is made, so they come between Construct() and
    // Init().
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->SetOption(IEngine::OPTION_VSYNC, 0);
    engine->SetIntValue(IEngine::VALUE_RENDERER, renderer);
    engine->Init();
    // Must be set before the first Render(), since RenderFrame() uses it without a check.
    g_engine = engine.get();
    engine->SetCallback(IEngine::CALLBACK_RENDER, RenderFrame);
    return engine;
}

// Draws one frame and returns a copy of it, so a test can hold several shots. The callback finds
// the drawing in g_draw during Render(); it is cleared afterwards because it usually captures
// locals of the test by reference.
Shot Frame(PixelEngine& engine, std::function<void()> draw) {
    g_draw = std::move(draw);
    engine.Render();
    g_draw = nullptr;
    return g_shot;
}

::testing::AssertionResult PixelIs(const Shot& shot, int x, int y, uint32_t want, int tolerance = 2) {
    // A missing screenshot becomes a test failure with its own text instead of a read from an
    // empty list.
    if (shot.rgb.empty()) return ::testing::AssertionFailure() << "no screenshot";
    const uint32_t got = shot.At(x, y);
    // Each channel is compared by itself, so a rounding step of 1 or 2 passes in any of them:
    // 0x7F0080 matches 0x80007F. Comparing whole values would make a step in red look 65536 times
    // larger than one in blue.
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            std::ostringstream text;
            // The number base sticks to the stream, so it is switched to decimal for the
            // coordinates and back to hexadecimal for the colours.
            text << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x" << std::hex
                 << got << ", wanted 0x" << want;
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

// A texture of w x h whose pixels come from a function of (x, y), ARGB.
int MakeTexture(IEngine& engine, int width, int height,
                const std::function<uint32_t(int, int)>& pixel) {
    const int image = engine.CreateImage(width, height);
    // Returns -1 as a failed texture does, so callers need only one check.
    if (image < 0) return -1;
    auto* pixels = static_cast<uint32_t*>(engine.LockImage(image));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y * width + x] = pixel(x, y);
    // The writes must be finished and the lock released before the texture is made from the image.
    engine.UnlockImage(image);
    const int texture = engine.CreateTextureFromImage(image, 0);
    // The texture has its own pixels by now, so the image is given back and only the texture
    // handle is left to the caller.
    engine.DropImage(image);
    return texture;
}

// Quadrants of a square: red, green / yellow, blue.
uint32_t Quadrant(int x, int y, int half) {
    // half is the first row and column of the far quadrants: with 8, pixel (7, 7) is red, (8, 7)
    // green, (7, 8) yellow and (8, 8) blue.
    if (y < half) return 0xFF000000u | (x < half ? kRed : kGreen);
    return 0xFF000000u | (x < half ? kYellow : kBlue);
}

// A macro and not a function, because GTEST_SKIP() returns from the function it stands in, which
// has to be the test itself.
#define NEED_DISPLAY() \
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display"

TEST(DrawPixels, TexturesLandOnTheirPixels) {
    NEED_DISPLAY();
    TempDir dir;
    auto engine = MakePixelEngine(dir);
    const int quad = MakeTexture(*engine, 16, 16, [](int x, int y) { return Quadrant(x, y, 8); });
    ASSERT_GE(quad, 0);
    const Shot shot = Frame(*engine, [&] {
        engine->DrawTexture(quad, 10, 20, 0);
        // Takes the part that starts at x 8 and is 8 wide and 16 high: the right half, green above
        // blue, drawn with its corner at (100, 100).
        engine->DrawTextureRegion(quad, 100, 100, 8, 0, 8, 16, 0);
    });
    // The probes below are absolute positions, so another frame size would make them meaningless.
    ASSERT_EQ(shot.width, 800);
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    // The points are the first and last pixels of the quadrants and their neighbours just outside.
    // The square covers 10..25 across and 20..35 down, so 9, 26, 19 and 36 must be black; a shift
    // by one pixel fails at once.
    const std::vector<Probe> probes = {
        {10, 20, kRed},    {17, 27, kRed},     {18, 20, kGreen}, {25, 27, kGreen},
        {10, 28, kYellow}, {25, 35, kBlue},    {9, 20, kBlack},  {26, 20, kBlack},
        {10, 19, kBlack},  {10, 36, kBlack},   {100, 100, kGreen}, {107, 107, kGreen},
        {100, 108, kBlue}, {107, 115, kBlue},  {108, 100, kBlack}, {100, 116, kBlack},
    };
    for (const Probe& p : probes) EXPECT_TRUE(PixelIs(shot, p.x, p.y, p.colour));
}

// Draws the same four-coloured square in each orientation and looks where the colours went. Flag 1
// swaps left and right, 2 swaps top and bottom, 3 does both.
TEST(DrawPixels, FlipsAndRotationMoveTheQuadrants) {
    NEED_DISPLAY();
    TempDir dir;
    auto engine = MakePixelEngine(dir);
    const int quad = MakeTexture(*engine, 16, 16, [](int x, int y) { return Quadrant(x, y, 8); });
    struct Case {
        const char* name;
        std::function<void()> draw;
        // Colours seen at the top-left, top-right, bottom-left and bottom-right
        // quadrant of the 16 x 16 square at (100, 100).
        uint32_t tl, tr, bl, br;
    };
    const std::vector<Case> cases = {
        {"plain", [&] { engine->DrawTexture(quad, 100, 100, 0); }, kRed, kGreen, kYellow, kBlue},
        {"flip x", [&] { engine->DrawTexture(quad, 100, 100, 1); }, kGreen, kRed, kBlue, kYellow},
        {"flip y", [&] { engine->DrawTexture(quad, 100, 100, 2); }, kYellow, kBlue, kRed, kGreen},
        {"flip both", [&] { engine->DrawTexture(quad, 100, 100, 3); }, kBlue, kYellow, kGreen,
         kRed},
        // Turned 90 degrees clockwise about its centre (108, 108).
        {"rotated 90", [&] { engine->DrawTextureRotated(quad, 108, 108, 90, 1, 1, 0); }, kYellow,
         kRed, kBlue, kGreen},
        {"rotated 180", [&] { engine->DrawTextureRotated(quad, 108, 108, 180, 1, 1, 0); }, kBlue,
         kYellow, kGreen, kRed},
    };
    for (const Case& c : cases) {
        const Shot shot = Frame(*engine, c.draw);
        // Sampled in the middle of each quadrant, 4 pixels from its borders, so rounding at the
        // edges can't disturb the result.
        EXPECT_TRUE(PixelIs(shot, 104, 104, c.tl)) << c.name;
        EXPECT_TRUE(PixelIs(shot, 112, 104, c.tr)) << c.name;
        EXPECT_TRUE(PixelIs(shot, 104, 112, c.bl)) << c.name;
        EXPECT_TRUE(PixelIs(shot, 112, 112, c.br)) << c.name;
        EXPECT_TRUE(PixelIs(shot, 99, 99, kBlack)) << c.name;
        EXPECT_TRUE(PixelIs(shot, 116, 116, kBlack)) << c.name;
    }

    // Scaled by 2 about the centre: 32 x 32 from (284, 84). Filtering mixes
    // the quadrants along their borders, but the outer edges keep the edge
    // texels' colour instead of fading into a border colour.
    const Shot shot = Frame(*engine, [&] { engine->DrawTextureRotated(quad, 300, 100, 0, 2, 2, 0); });
    // Half of 32 on each side of 300 and 100 gives 284..315 across and 84..115 down; 283 and 316
    // lie just outside.
    EXPECT_TRUE(PixelIs(shot, 284, 84, kRed));
    EXPECT_TRUE(PixelIs(shot, 290, 90, kRed));
    EXPECT_TRUE(PixelIs(shot, 310, 110, kBlue));
    EXPECT_TRUE(PixelIs(shot, 315, 115, kBlue));
    EXPECT_TRUE(PixelIs(shot, 315, 84, kGreen));
    EXPECT_TRUE(PixelIs(shot, 283, 84, kBlack));
    EXPECT_TRUE(PixelIs(shot, 316, 115, kBlack));
}

TEST(DrawPixels, MaterialsBlendTheCurrentColour) {
    NEED_DISPLAY();
    TempDir dir;
    auto engine = MakePixelEngine(dir);
    const int custom = engine->CreateMaterial();
    // Source times one plus background times zero: the drawn colour replaces what was there,
    // whatever its alpha.
    engine->SetMaterialBlend(custom, irr::video::EBF_ONE, irr::video::EBF_ZERO);
    const int white = MakeTexture(*engine, 8, 8, [](int x, int) {
        return x < 4 ? 0xFFFFFFFFu : 0x00FFFFFFu;  // right half transparent
    });
    const float xs[4] = {0, 800, 800, 0};
    const float ys[4] = {0, 0, 600, 600};
    const float gx[4] = {0, 256, 256, 0};
    const float gy[4] = {300, 300, 310, 310};
    // One colour per corner in the order of gx and gy: black at the two left corners, red at the
    // two right ones, so red rises from left to right.
    const uint32_t ramp[4] = {0xFF000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u};
    const Shot shot = Frame(*engine, [&] {
        // A solid blue background first, so that each blend mode leaves a different mix behind.
        engine->SetMaterial(0);
        engine->SetColorRGB(0, 0, 255);
        engine->DrawQuad(xs, ys);
        // Red at about half alpha, 128 of 255, shared by the four squares below.
        engine->SetColor(255, 0, 0, 128);
        const int materials[4] = {0, 1, 2, custom};
        // The squares are 10 wide and start at x 10, 30, 50 and 70, so the probes at 15, 35, 55
        // and 75 hit one material each.
        for (int i = 0; i < 4; ++i) {
            const float x = 10.0f + 20.0f * static_cast<float>(i);
            const float qx[4] = {x, x + 10, x + 10, x};
            const float qy[4] = {10, 10, 20, 20};
            engine->SetMaterial(materials[i]);
            engine->DrawQuad(qx, qy);
        }
        // Texture times vertex colour; transparent texels keep the background.
        engine->SetMaterial(1);
        engine->SetColorRGB(0, 255, 0);
        engine->DrawTexture(white, 200, 10, 0);
        engine->DrawQuadColored(gx, gy, ramp);
    });
    EXPECT_TRUE(PixelIs(shot, 15, 15, kRed));         // solid: alpha ignored
    // Red is 255 * 128 / 255 = 128 and the blue background keeps 127 / 255 of itself, giving 0x80
    // and 0x7F. The additive square gets the same red but keeps all the blue.
    EXPECT_TRUE(PixelIs(shot, 35, 15, 0x80007Fu));    // alpha blend
    EXPECT_TRUE(PixelIs(shot, 55, 15, 0x8000FFu));    // additive
    EXPECT_TRUE(PixelIs(shot, 75, 15, kRed));         // one, zero
    // White times green is green in the opaque half; at 206 the texel's alpha is 0 and the blue
    // shows through.
    EXPECT_TRUE(PixelIs(shot, 201, 12, kGreen));
    EXPECT_TRUE(PixelIs(shot, 206, 12, kBlue));
    // The ramp is 256 wide, so x 128 is the middle and red is about 128. At x 2 it is about 2. The
    // wider tolerance allows for interpolation.
    EXPECT_TRUE(PixelIs(shot, 128, 305, 0x800000u, 3));  // half way along the ramp
    EXPECT_TRUE(PixelIs(shot, 2, 305, 0x020000u, 3));
}

void ExpectClippedFill(const Shot& shot, uint32_t colour, const char* name) {
    // The rectangle (20, 30, 40, 50): pixels 20..59 across, 30..79 down.
    EXPECT_TRUE(PixelIs(shot, 20, 30, colour)) << name;
    // The last pixel inside is start + size - 1: 20 + 40 - 1 = 59 and 30 + 50 - 1 = 79.
    EXPECT_TRUE(PixelIs(shot, 59, 79, colour)) << name;
    EXPECT_TRUE(PixelIs(shot, 19, 30, kBlack)) << name;
    EXPECT_TRUE(PixelIs(shot, 60, 30, kBlack)) << name;
    EXPECT_TRUE(PixelIs(shot, 20, 29, kBlack)) << name;
    EXPECT_TRUE(PixelIs(shot, 20, 80, kBlack)) << name;
    EXPECT_TRUE(PixelIs(shot, 400, 300, kBlack)) << name;
}

// Shared by the OpenGL and the software test, which must give the same pixels; the name tells them
// apart in a failure.
void DrawClippedScenes(PixelEngine& engine, const char* name) {
    const float xs[4] = {0, 800, 800, 0};
    const float ys[4] = {0, 0, 600, 600};
    const float smallX[4] = {0, 10, 10, 0};
    const float smallY[4] = {0, 0, 10, 10};
    Shot shot = Frame(engine, [&] {
        engine.SetClipRect(20, 30, 40, 50);
        engine.SetColorRGB(255, 0, 0);
        engine.DrawQuad(xs, ys);
        engine.DrawLine(0, 50.5f, 800, 50.5f);
        // Four zeros switch clipping off, so the rectangle does not carry over into the next
        // frame.
        engine.SetClipRect(0, 0, 0, 0);
    });
    ExpectClippedFill(shot, kRed, name);

    shot = Frame(engine, [&] {
        engine.SetColorRGB(0, 255, 0);
        // A rectangle without size but with a corner is not the switch-off value: it clips
        // everything, so the full-screen green quad must leave no trace at (400, 300).
        engine.SetClipRect(10, 10, 0, 0);
        engine.DrawQuad(xs, ys);
        // A rectangle over the whole screen lets the small quad through, which shows that drawing
        // works again after the empty one.
        engine.SetClipRect(0, 0, 800, 600);
        engine.DrawQuad(smallX, smallY);
    });
    EXPECT_TRUE(PixelIs(shot, 5, 5, kGreen)) << name;
    EXPECT_TRUE(PixelIs(shot, 400, 300, kBlack)) << name;
}

TEST(DrawPixels, ClipRectangleLimitsDrawingUntilSwitchedOff) {
    NEED_DISPLAY();
    TempDir dir;
    auto engine = MakePixelEngine(dir);
    DrawClippedScenes(*engine, "opengl");
}

TEST(DrawPixels, SoftwareDriverClipsOnTheCpu) {
    NEED_DISPLAY();
    TempDir dir;
    auto engine = MakePixelEngine(dir, 3);
    ASSERT_TRUE(engine->HasDevice());
    // Makes sure the CPU path is really under test and not a fallback to another driver.
    ASSERT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_BURNINGSVIDEO);
    DrawClippedScenes(*engine, "software");
}

// Red follows x, green follows y and blue their sum, each wrapping at 256: x 52 gives 260, stored
// as 4. Neighbours differ by at least 5 in red or 7 in green, so a row or column lost, doubled or
// shifted at a seam shows up.
uint32_t Pattern(int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(x * 5 & 0xFF) << 16) |
           (static_cast<uint32_t>(y * 7 & 0xFF) << 8) | static_cast<uint32_t>((x + y) * 3 & 0xFF);
}

// Writes a generated picture to disk for the engine to load. The file format follows the ending of
// the path, and the image is released whether or not the write worked.
bool WritePng(irr::video::IVideoDriver* driver, const std::string& path, int width, int height,
              const std::function<uint32_t(int, int)>& pixel) {
    irr::video::IImage* image = driver->createImage(
        irr::video::ECF_A8R8G8B8,
        irr::core::dimension2du(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                            irr::video::SColor(pixel(x, y)));
    const bool written = driver->writeImageToFile(image, path.c_str());
    image->drop();
    return written;
}

TEST(DrawPixels, LargeSplitImageIsSeamless) {
    NEED_DISPLAY();
    TempDir dir;
    auto engine = MakePixelEngine(dir);
    ASSERT_TRUE(WritePng(engine->device()->getVideoDriver(), dir.path() + "/big.png", 150, 100,
                         Pattern));
    // Has to come before the load: at 64 pixels per side the 150 x 100 picture no longer fits one
    // texture and is cut into pieces.
    engine->LimitTextureSize(64);
    const int big = engine->LoadTexture(L"big.png", 0);
    ASSERT_GE(big, 0);
    ASSERT_EQ(engine->entry(big).kind, TEXTURE_SPLIT);
    ASSERT_GT(engine->entry(big).children.size(), 2u);

    const Shot shot = Frame(*engine, [&] { engine->DrawTexture(big, 5, 7, 0); });
    int wrong = 0;
    // Compares all 15000 pixels. Each mismatch is counted, but only the first five are reported,
    // so a shifted picture does not flood the output.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x)
            if (!PixelIs(shot, 5 + x, 7 + y, Pattern(x, y) & 0xFFFFFFu, 1) && ++wrong <= 5)
                ADD_FAILURE() << PixelIs(shot, 5 + x, 7 + y, Pattern(x, y) & 0xFFFFFFu, 1).message();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(PixelIs(shot, 4, 7, kBlack));
    // The picture covers 5..154 across and 7..106 down, so this is the first column beyond its
    // last row.
    EXPECT_TRUE(PixelIs(shot, 155, 106, kBlack));
}

TEST(DrawPixels, AtlasRegionsDrawTheirPartOfTheSheet) {
    NEED_DISPLAY();
    TempDir dir;
    // Index and sheet exist before the device is made, which reads the index.
    dir.Write("gfx_atlas/ui.xml",
              "<atlas><list name=\"sheet.png\" count=\"3\">"
              "<image path=\"gfx/green.png\" x=\"32\" y=\"0\" w=\"32\" h=\"32\"/>"
              "<image path=\"gfx/blue.png\" x=\"32\" y=\"32\" w=\"32\" h=\"32\"/>"
              "<image path=\"gfx/middle.png\" x=\"16\" y=\"16\" w=\"32\" h=\"32\"/>"
              "</list></atlas>");
    // The engine does not exist yet, so a null device serves just to write the sheet. It is
    // dropped before the ASSERT, which would otherwise leave it behind on failure.
    irr::IrrlichtDevice* writer = irr::createDevice(irr::video::EDT_NULL);
    const bool written = WritePng(writer->getVideoDriver(), dir.path() + "/gfx_atlas/sheet.png",
                                  64, 64, [](int x, int y) { return Quadrant(x, y, 32); });
    writer->drop();
    ASSERT_TRUE(written);
    auto engine = MakePixelEngine(dir);
    const int green = engine->LoadTexture(L"gfx/green", 0);
    const int blue = engine->LoadTexture(L"gfx/blue.png", 0);
    // This picture starts at (16, 16) and is 32 wide and high, so it straddles the centre of the
    // sheet and holds 16 x 16 pixels of each colour.
    const int middle = engine->LoadTexture(L"gfx/middle", 0);
    ASSERT_GE(green, 0);
    ASSERT_GE(blue, 0);
    ASSERT_GE(middle, 0);
    EXPECT_EQ(engine->entry(green).kind, TEXTURE_REGION);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine->GetTextureSize(middle, &w, &h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);

    const Shot shot = Frame(*engine, [&] {
        engine->DrawTexture(green, 100, 100, 0);
        engine->DrawTexture(blue, 200, 100, 0);
        engine->DrawTexture(middle, 300, 100, 0);
        // The source rectangle counts from the region's corner, not the sheet's: (16, 16) here is
        // (32, 32) on the sheet, the start of the blue quadrant.
        engine->DrawTextureRegion(middle, 400, 100, 16, 16, 16, 16, 0);
    });
    // One sheet: one draw call for all four.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_BATCH_COUNT), 1);
    EXPECT_TRUE(PixelIs(shot, 100, 100, kGreen));
    // The last pixel of the region borders on other colours in the sheet, so this also shows that
    // none of them bleeds in.
    EXPECT_TRUE(PixelIs(shot, 131, 131, kGreen));
    EXPECT_TRUE(PixelIs(shot, 132, 100, kBlack));
    EXPECT_TRUE(PixelIs(shot, 200, 100, kBlue));
    EXPECT_TRUE(PixelIs(shot, 231, 131, kBlue));
    EXPECT_TRUE(PixelIs(shot, 300, 100, kRed));
    EXPECT_TRUE(PixelIs(shot, 331, 100, kGreen));
    EXPECT_TRUE(PixelIs(shot, 300, 131, kYellow));
    EXPECT_TRUE(PixelIs(shot, 331, 131, kBlue));
    EXPECT_TRUE(PixelIs(shot, 400, 100, kBlue));
    EXPECT_TRUE(PixelIs(shot, 415, 115, kBlue));
    EXPECT_TRUE(PixelIs(shot, 416, 100, kBlack));
}

TEST(DrawPixels, RenderTargetDrawsAsATexture) {
    NEED_DISPLAY();
    TempDir dir;
    auto engine = MakePixelEngine(dir);
    const int target = engine->CreateRenderTarget(64, 64, nullptr);
    ASSERT_GE(target, 0);
    const float topHalfX[4] = {0, 800, 800, 0};
    const float topHalfY[4] = {0, 0, 300, 300};
    const Shot shot = Frame(*engine, [&] {
        engine->SetColorRGB(0, 255, 0);
        // With true the target is cleared to the current colour, so the green set just before
        // fills it. An ASSERT here leaves only the lambda; the rest of the test still runs.
        ASSERT_TRUE(engine->SetRenderTarget(target, true));
        engine->SetColorRGB(255, 0, 0);
        // The target stands for the whole 800 x 600 screen, so a quad down to y 300 covers the
        // upper 32 of its 64 rows.
        engine->DrawQuad(topHalfX, topHalfY);
        engine->ResetRenderTarget(false);
        // White leaves the target's own colours unchanged when it is drawn as a texture.
        engine->SetColorRGB(255, 255, 255);
        engine->DrawTexture(target, 300, 300, 0);
    });
    // The whole screen maps onto the target: its top half is red.
    EXPECT_TRUE(PixelIs(shot, 302, 302, kRed));
    // The border between the halves falls at 300 + 32 = 332; this probe and the next stay a few
    // pixels away from it on either side.
    EXPECT_TRUE(PixelIs(shot, 361, 329, kRed));
    EXPECT_TRUE(PixelIs(shot, 302, 334, kGreen));
    EXPECT_TRUE(PixelIs(shot, 361, 361, kGreen));
    EXPECT_TRUE(PixelIs(shot, 299, 300, kBlack));
    EXPECT_TRUE(PixelIs(shot, 364, 364, kBlack));
}

}  // namespace
