// Images and textures on a real OpenGL device: pixels read back from driver
// textures, a video-mode switch, render targets and the dump with real sizes.
// Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageTestEngine.h"

using imagetest::ImageTestEngine;
using imagetest::MakeImageEngine;
using imagetest::Pattern;
using imagetest::PictureWriter;
using testsupport::TempDir;

namespace {

// Checks the engine's image and texture calls against a real OpenGL driver by reading driver
// pixels back and comparing them with the Pattern function that the test pictures are written
// from. A test writes its files into its own directory, calls Start to open the device, then loads
// or creates textures by handle. ReadBack and Expected both list pixels row by row, so whole
// rectangles compare as vectors. The mode-switch test drives the loop by hand and shares g_switch
// with its update callback.
class TextureDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so engine stays null
        // when DISPLAY is unset.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        // The engine is only made here. The device comes with Init in Start, which leaves a test
        // room to write files and set strings or callbacks first.
        engine = MakeImageEngine(dir.path(), /*nullDevice=*/false);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    }

    // The ASSERT lines end only this method, not the calling test. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that they don't go on without a device.
    void Start() {
        engine->Init();
        ASSERT_TRUE(engine->HasDevice());
        ASSERT_EQ(engine->driver()->getDriverType(), irr::video::EDT_OPENGL);
    }

    std::string At(const std::string& relative) const { return dir.path() + "/" + relative; }

    // Pixels (x, y, w, h) of a texture as the driver holds them, or empty.
    std::vector<uint32_t> ReadBack(int texture, int x, int y, int w, int h) {
        // The rectangle has to lie inside the driver texture: the call cuts it at the edges, while
        // the loops below still walk the full w by h.
        const int image = engine->CreateImageFromTexture(texture, x, y, w, h);
        if (image < 0) return {};
        std::vector<uint32_t> pixels;
        // The pointer belongs to the engine's image entry, so the pixels are copied out before
        // DropImage gives the image up.
        const irr::video::IImage* copy = engine->image(image).image;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                pixels.push_back(copy->getPixel(static_cast<irr::u32>(column),
                                                static_cast<irr::u32>(row)).color);
        engine->DropImage(image);
        return pixels;
    }

    // Expected(10, 20, 30, 40) starts with Pattern(10, 20), goes along the row first and holds
    // 1200 values, the same order as ReadBack.
    static std::vector<uint32_t> Expected(int x, int y, int w, int h) {
        std::vector<uint32_t> pixels;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                pixels.push_back(Pattern(static_cast<uint32_t>(x + column),
                                         static_cast<uint32_t>(y + row)));
        return pixels;
    }

    // Members are destroyed in reverse order, so dir has to stay above engine to outlive it.
    TempDir dir;
    PictureWriter pictures;
    std::unique_ptr<ImageTestEngine> engine;
};

TEST_F(TextureDeviceTest, LoadedPictureSitsInTheTopLeftOfAPaddedTexture) {
    ASSERT_TRUE(pictures.Write(At("gfx/x.png"), 300, 200, Pattern));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int texture = engine->LoadTexture(L"gfx/x", 0);
    ASSERT_GE(texture, 0);
    const irr::video::ITexture* driverTexture = engine->texture(texture).texture;
    ASSERT_NE(driverTexture, nullptr);
    // Each side grows to the next power of two: 300 becomes 512 and 200 becomes 256.
    EXPECT_EQ(driverTexture->getSize(), irr::core::dimension2du(512, 256));
    EXPECT_EQ(driverTexture->getColorFormat(), irr::video::ECF_A8R8G8B8);
    // Memory is counted for the padded size, 524288 bytes, not for the 240000 bytes of the picture
    // itself.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY), 512 * 256 * 4);
    EXPECT_EQ(ReadBack(texture, 0, 0, 300, 200), Expected(0, 0, 300, 200));
    // Two 12x12 probes, 144 pixels each, start right of and just below the picture. The padding
    // there has to be zero in all channels, alpha included.
    EXPECT_EQ(ReadBack(texture, 300, 0, 12, 12), std::vector<uint32_t>(144, 0u));
    EXPECT_EQ(ReadBack(texture, 0, 200, 12, 12), std::vector<uint32_t>(144, 0u));

    // Rectangles reaching out of the driver texture are cut to it.
    struct Cut {
        int x, y, w, h;
        int expectedW, expectedH;  // 0: no image
    };
    // The first case keeps 512 - 500 = 12 columns and 256 - 250 = 6 rows. The fourth ends exactly
    // at row 0 and so covers nothing. In the last, x + w is 2^31, one more than an int holds, and
    // the answer still has to be no image.
    const Cut cuts[] = {{500, 250, 100, 100, 12, 6}, {-10, -10, 20, 20, 10, 10},
                        {600, 0, 4, 4, 0, 0},        {0, -20, 4, 20, 0, 0},
                        {1 << 30, 0, 1 << 30, 4, 0, 0}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const int image = engine->CreateImageFromTexture(texture, c.x, c.y, c.w, c.h);
        if (c.expectedW == 0) {
            EXPECT_EQ(image, -1);
            continue;
        }
        ASSERT_GE(image, 0);
        int w = 0;
        int h = 0;
        ASSERT_TRUE(engine->GetImageSize(image, &w, &h));
        EXPECT_EQ(w, c.expectedW);
        EXPECT_EQ(h, c.expectedH);
        engine->DropImage(image);
    }
    // A rectangle cut on the left and top starts at texture pixel (0, 0), so pixel (9, 9) of the
    // 10x10 copy is also (9, 9) of the texture.
    const int corner = engine->CreateImageFromTexture(texture, -10, -10, 20, 20);
    EXPECT_EQ(engine->image(corner).image->getPixel(9, 9).color, Pattern(9, 9));

    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine->GetMaxTextureSize(&w, &h));
    const irr::core::dimension2du limit = engine->driver()->getMaxTextureSize();
    EXPECT_EQ(w, static_cast<int>(limit.Width));
    EXPECT_EQ(h, static_cast<int>(limit.Height));
    EXPECT_FALSE(engine->IsRenderTarget(texture));
}

TEST_F(TextureDeviceTest, SplitPartsHoldTheirPiecesOfThePicture) {
    ASSERT_TRUE(pictures.Write(At("gfx/big.png"), 300, 200, Pattern));
    ASSERT_NO_FATAL_FAILURE(Start());
    // Without a limit a 300x200 picture loads whole, as in the test above. The limit is lowered
    // before the load so that this one is cut.
    engine->SetTextureSizeLimit(128);
    const int split = engine->LoadTexture(L"gfx/big", 0);
    ASSERT_GE(split, 0);
    ASSERT_EQ(engine->texture(split).kind, TEXTURE_SPLIT);
    ASSERT_EQ(engine->texture(split).children.size(), 9u);
    int expectedMemory = 0;
    for (int32_t part : engine->texture(split).children) {
        const EngineTextureEntry& p = engine->texture(part);
        SCOPED_TRACE(testsupport::Narrow(p.name));
        // The first two values of sourceRect are the part's left and top in the whole picture, so
        // a part starting at (128, 0) would have to show Pattern(128, 0) in its own corner.
        const int x = p.sourceRect[0];
        const int y = p.sourceRect[1];
        EXPECT_EQ(ReadBack(part, 0, 0, p.width, p.height), Expected(x, y, p.width, p.height));
        expectedMemory += EngineImpl::TextureBytes(p.texture);
    }
    // The total equals the sum over the parts alone, so the split entry adds nothing of its own.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY), expectedMemory);
    // The split image itself has no driver texture to copy from.
    EXPECT_EQ(engine->CreateImageFromTexture(split, 0, 0, 4, 4), -1);
}

TEST_F(TextureDeviceTest, RenderTargetIsPaddedClearedAndDrawnInto) {
    ASSERT_NO_FATAL_FAILURE(Start());
    int marker = 0;
    const int target = engine->CreateRenderTarget(300, 200, &marker);
    ASSERT_GE(target, 0);
    int w = 0;
    int h = 0;
    // A render target reports its padded size here, whereas a loaded texture reports the size of
    // its picture.
    ASSERT_TRUE(engine->GetTextureSize(target, &w, &h));
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(engine->GetTextureUserData(target), &marker);
    EXPECT_TRUE(engine->IsRenderTarget(target));
    EXPECT_EQ(engine->texture(target).name, L"target0000");

    irr::video::IVideoDriver* driver = engine->driver();
    ASSERT_TRUE(driver->beginScene(true, false, irr::video::SColor(255, 0, 0, 0)));
    // The order is red, green, blue, alpha, unlike SColor, which takes alpha first. It has to be
    // set before SetRenderTarget, whose clear fills the target with this colour.
    engine->SetColor(255, 0, 0, 255);
    ASSERT_TRUE(engine->SetRenderTarget(target, true));
    // The right and bottom edges are exclusive, so the rectangle covers 4 x 4 = 16 pixels.
    driver->draw2DRectangle(irr::video::SColor(255, 0, 255, 0),
                            irr::core::rect<irr::s32>(0, 0, 4, 4));
    engine->ResetRenderTarget(false);
    driver->endScene();

    const std::vector<uint32_t> pixels = ReadBack(target, 0, 0, 512, 256);
    ASSERT_EQ(pixels.size(), 512u * 256u);
    const size_t green = std::count(pixels.begin(), pixels.end(), 0xFF00FF00u);
    const size_t red = std::count(pixels.begin(), pixels.end(), 0xFFFF0000u);
    EXPECT_EQ(green, 16u);
    // All 131072 pixels of the padded target are read. With 16 green ones, the other 131056 must
    // be pure red, which shows that the clear reaches past the requested 300x200.
    EXPECT_EQ(red, pixels.size() - 16u);

    // A handle that is no render target draws into the frame buffer.
    EXPECT_TRUE(engine->SetRenderTarget(-1, false));
    // The size tells the two surfaces apart: 800x600 is the frame buffer, 512x256 would be the
    // target.
    const int shot = engine->TakeScreenshot();
    ASSERT_GE(shot, 0);
    ASSERT_TRUE(engine->GetImageSize(shot, &w, &h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(engine->image(shot).image->getColorFormat(), irr::video::ECF_A8R8G8B8);

    engine->DropTexture(target);
    EXPECT_FALSE(engine->IsRenderTarget(target));
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 0);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY), 0);
}

TEST_F(TextureDeviceTest, DumpReportsDriverSizesMemoryAndFormats) {
    // No file gfx/ui/button.png is written. The name is found through the atlas, which maps it to
    // a rectangle of ui.png.
    dir.Write("gfx_atlas/ui.xml", R"(<a><list name="ui.png"/>
      <image path="gfx/ui/button.png" x="10" y="20" w="30" h="40"/></a>)");
    ASSERT_TRUE(pictures.Write(At("gfx_atlas/ui.png"), 300, 200, Pattern));
    ASSERT_TRUE(pictures.Write(At("gfx/square.png"), 256, 256, Pattern));
    ASSERT_TRUE(pictures.Write(At("gfx/big.png"), 512, 256, Pattern));
    engine->SetString(IEngine::STRING_PRODUCT, L"Golden Test");
    ASSERT_NO_FATAL_FAILURE(Start());
    // The sheet takes handle 0 when its region is loaded, so the region gets 1 and the next two
    // loads get 2 and 3.
    ASSERT_EQ(engine->LoadTexture(L"gfx/ui/button", 0), 1);
    // Lowered only now because the sheet, padded to 512x256, has to stay whole. The 256x256
    // picture just meets the limit, and the 512x256 one is cut in two.
    engine->SetTextureSizeLimit(256);
    ASSERT_EQ(engine->LoadTexture(L"gfx/square", 0), 2);
    ASSERT_EQ(engine->LoadTexture(L"gfx/big", 0), 3);

    engine->DumpTextures();
    const std::string path =
        testsupport::Narrow(engine->GetString(IEngine::STRING_USER_FOLDER)) + "texture.txt";
    // Binary mode keeps the line ends as written, since the text is compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // At 4 bytes per pixel 512x256 is 0.50 mb and 256x256 is 0.25 mb, so the total is 0.50 + 0.25
    // + 0.50 = 1.25. The region and the two parts are listed under their owners and take no
    // number.
    EXPECT_EQ(dump,
              "dump of current texture used\n"
              "engine version: 1.8.4.0\n"
              "product: 'Golden Test' (tech build)\n"
              "--------------------------------------\n"
              "00: 'gfx_atlas/ui':1 512x256 (0.50 mb) A8R8G8B8\n"
              "\t  1:'gfx/ui/button' [10;20;30;40]\n"
              "\n"
              "01: 'gfx/square':1 256x256 (0.25 mb) A8R8G8B8\n"
              "\n"
              "02: 'gfx/big':1 big image 512x256 (2)\n"
              "\t256x256 (0.25 mb) A8R8G8B8\n"
              "\t256x256 (0.25 mb) A8R8G8B8\n"
              "\ttotal size 0.50 mb in 2 images\n"
              "\n"
              "--------------------------------------\n"
              "total count: 3, size 1.25");
}

// ---- A video-mode switch in the running loop ------------------------------------------

struct SwitchState {
    // Borrowed from the fixture, which keeps ownership. The handles below start at -1, so the
    // test's ASSERT_GE also catches a callback that never got to make them.
    ImageTestEngine* engine = nullptr;
    int updates = 0;
    bool switched = false;
    int image = -1, loaded = -1, split = -1, region = -1, sheet = -1, made = -1, target = -1;
    std::vector<uint32_t> imagePixels;
    std::string failure;
};
// Global because the update callback takes no arguments and has no other way to reach the test's
// state.
SwitchState g_switch;

// Reads the locked memory as w * h packed 32-bit pixels and copies them before unlocking. An image
// without a size gives an empty vector.
std::vector<uint32_t> ImagePixels(ImageTestEngine& engine, int image) {
    int w = 0;
    int h = 0;
    if (!engine.GetImageSize(image, &w, &h)) return {};
    const auto* pixels = static_cast<const uint32_t*>(engine.LockImage(image));
    std::vector<uint32_t> copy(pixels, pixels + w * h);
    engine.UnlockImage(image);
    return copy;
}

// Runs inside engine->Update. The first call makes one of each kind of image and texture and asks
// for the switch; later calls only wait for the mode-changed event.
void SwitchUpdate() {
    ImageTestEngine& engine = *g_switch.engine;
    ++g_switch.updates;
    EngineEvent event;
    while (engine.PollEvent(&event))
        if (event.type == IEngine::EVENT_SYSTEM && event.a == IEngine::SYSTEM_MODE_CHANGED)
            g_switch.switched = true;
    if (g_switch.updates == 1) {
        g_switch.image = engine.CreateImage(7, 5);
        auto* pixels = static_cast<uint32_t*>(engine.LockImage(g_switch.image));
        // Flips the top byte by the pixel's index so that a lost alpha channel shows: the last
        // pixel is Pattern(34, 4) with 34 mixed into its alpha.
        for (uint32_t i = 0; i < 35; ++i) pixels[i] = Pattern(i, i / 7) ^ (i << 24);
        engine.UnlockImage(g_switch.image);
        g_switch.imagePixels = ImagePixels(engine, g_switch.image);
        g_switch.loaded = engine.LoadTexture(L"gfx/x", 0);
        engine.SetTextureSizeLimit(128);
        g_switch.split = engine.LoadTexture(L"gfx/big", 0);
        g_switch.region = engine.LoadTexture(L"gfx/ui/button", 0);
        // The sheet was never loaded by name, so its handle is taken from the region's parent. The
        // check keeps a failed load from indexing the table with -1.
        g_switch.sheet = g_switch.region >= 0 ? engine.texture(g_switch.region).parent : -1;
        g_switch.made = engine.CreateTextureFromImage(g_switch.image, 0);
        g_switch.target = engine.CreateRenderTarget(64, 64, nullptr);
        // Only asks for the switch. The test's loop sees it through SwitchPending and applies it,
        // so everything above was made before it.
        engine.SetVideoMode(640, 480, true);
    }
}

TEST_F(TextureDeviceTest, ImagesAndTexturesSurviveAVideoModeSwitch) {
    ASSERT_TRUE(pictures.Write(At("gfx/x.png"), 30, 20, Pattern));
    ASSERT_TRUE(pictures.Write(At("gfx/big.png"), 300, 200, Pattern));
    dir.Write("gfx_atlas/ui.xml", R"(<a><list name="ui.png"/>
      <image path="gfx/ui/button.png" x="10" y="20" w="30" h="40"/></a>)");
    ASSERT_TRUE(pictures.Write(At("gfx_atlas/ui.png"), 100, 100, Pattern));
    // The state outlives a test, so a repeated run would otherwise start with the old counters and
    // a switch already seen.
    g_switch = SwitchState();
    g_switch.engine = engine.get();
    engine->SetCallback(IEngine::CALLBACK_UPDATE, SwitchUpdate);
    ASSERT_NO_FATAL_FAILURE(Start());

    // Run the loop by hand so that the tables can be looked at before the
    // loop's end releases every texture.
    while (!g_switch.switched && g_switch.updates <= 10 && engine->device()->run()) {
        // The switch is applied between frames, outside Update and Render. After it the loop
        // condition fetches device() again, so no pointer from before is used.
        if (engine->SwitchPending()) {
            engine->ApplyPendingSwitch();
            continue;
        }
        engine->Update();
        engine->Render();
    }
    // The loop also ends after too many updates or when the device stops running, so the event has
    // to be checked for itself.
    ASSERT_TRUE(g_switch.switched);
    ASSERT_TRUE(engine->HasDevice());
    EXPECT_EQ(engine->driver()->getScreenSize(), irr::core::dimension2du(640, 480));
    for (int handle : {g_switch.image, g_switch.loaded, g_switch.split, g_switch.region,
                       g_switch.made, g_switch.target})
        ASSERT_GE(handle, 0);

    EXPECT_EQ(ImagePixels(*engine, g_switch.image), g_switch.imagePixels);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine->GetTextureSize(g_switch.loaded, &w, &h));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(engine->texture(g_switch.loaded).name, L"gfx/x");
    EXPECT_EQ(ReadBack(g_switch.loaded, 0, 0, 30, 20), Expected(0, 0, 30, 20));

    // Only textures with their own driver texture count: the loaded picture, the sheet and the
    // split parts. The region shares the sheet's texture and must not be added twice.
    int memory = EngineImpl::TextureBytes(engine->texture(g_switch.loaded).texture) +
                 EngineImpl::TextureBytes(engine->texture(g_switch.sheet).texture);
    // The parts are read from the entry again rather than remembered. Being cut at all shows that
    // the 128 limit outlasted the switch.
    ASSERT_EQ(engine->texture(g_switch.split).children.size(), 9u);
    for (int32_t part : engine->texture(g_switch.split).children) {
        const EngineTextureEntry& p = engine->texture(part);
        EXPECT_EQ(ReadBack(part, 0, 0, p.width, p.height),
                  Expected(p.sourceRect[0], p.sourceRect[1], p.width, p.height));
        memory += EngineImpl::TextureBytes(p.texture);
    }
    EXPECT_NE(engine->texture(g_switch.region).texture, nullptr);
    EXPECT_EQ(engine->texture(g_switch.region).texture, engine->texture(g_switch.sheet).texture);
    EXPECT_EQ(ReadBack(g_switch.sheet, 10, 20, 30, 40), Expected(10, 20, 30, 40));
    // Made textures and render targets wait to be made again.
    EXPECT_EQ(engine->texture(g_switch.made).texture, nullptr);
    EXPECT_EQ(engine->texture(g_switch.target).texture, nullptr);
    // Has to come before the update below, which gives the made texture a driver texture again.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY), memory);
    EXPECT_TRUE(engine->UpdateTextureFromImage(g_switch.made, g_switch.image));
    EXPECT_EQ(ReadBack(g_switch.made, 0, 0, 7, 5), g_switch.imagePixels);
}

}  // namespace
