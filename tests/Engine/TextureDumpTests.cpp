// The texture dump and what happens to images and textures when the device
// is made again, headless over the null driver (its textures report no size).
#include <gtest/gtest.h>

#include <filesystem>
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

// Checks the text of the texture dump and the state of the image and texture tables while the
// device is closed and made again. Tests write their content, call Start, then work on handles.
// Re-creation is run step by step as SuspendGraphics, CloseDevice, CreateDevice and
// ResumeGraphics, so that the state in between can be checked, or at once through RecreateDevice.
// With no real sizes or texture pixels to compare, the texture checks rest on handles, names,
// reference counts, pointers and the driver's texture count.
class TextureStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = MakeImageEngine(dir.path());
        // Both strings appear in the product line of the dump, so kHeader has to change along with
        // them.
        engine->SetString(IEngine::STRING_PRODUCT, L"Golden Test");
        engine->SetString(IEngine::STRING_APP_VERSION, L"1.2 beta");
    }

    void Start() {
        engine->Init();
        ASSERT_TRUE(engine->HasDevice());
        // Set after Init, on the device that now exists. A test that makes a new device by hand
        // has to set the limits again.
        engine->SetLimits(64, 64, true);
        // Taken before the test makes textures, so a later count equal to it means that none of
        // the test's textures is left in the driver.
        baseTextures = engine->driver()->getTextureCount();
    }

    std::string At(const std::string& relative) const { return dir.path() + "/" + relative; }

    // Opens the file anew on each call. A missing file gives an empty string, which fails the
    // comparison instead of stopping the test.
    std::string ReadDump() const {
        const std::string path =
            testsupport::Narrow(engine->GetString(IEngine::STRING_USER_FOLDER)) + "texture.txt";
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Finds text anywhere inside a line, but only among the lines still in the queue.
    bool HasLogLine(const std::wstring& text) const {
        for (const std::wstring& line : engine->QueuedLogLines())
            if (line.find(text) != std::wstring::npos) return true;
        return false;
    }

    // An atlas sheet with two pictures, and a picture too large for the
    // device's 64-pixel limit.
    void WriteContent() {
        // The button reaches from (10, 20) to (40, 60), so it ends exactly on the bottom edge of
        // the 60x60 sheet.
        dir.Write("gfx_atlas/ui.xml", R"(<a><list name="ui.png"/>
          <image path="gfx/ui/button.png" x="10" y="20" w="30" h="40"/>
          <image path="gfx/ui/icon.png" x="0" y="0" w="8" h="8"/></a>)");
        // 60 pixels stay within the limit of 64 and the sheet is kept whole. The 100-pixel width
        // of the next picture doesn't, and it is cut into two parts.
        ASSERT_TRUE(pictures.Write(At("gfx_atlas/ui.png"), 60, 60, Pattern));
        ASSERT_TRUE(pictures.Write(At("gfx/big.png"), 100, 10, Pattern));
    }

    TempDir dir;
    PictureWriter pictures;
    // Declared after dir so that it is destroyed first, while the directory still exists.
    std::unique_ptr<ImageTestEngine> engine;
    irr::u32 baseTextures = 0;  // the library's own, such as its font
};

// Shared by the dump tests, which append the texture list and the totals. The text ends with the
// first separator line.
const char* kHeader =
    "dump of current texture used\n"
    "engine version: 1.8.4.0\n"
    "product: 'Golden Test' (1.2 beta)\n"
    "--------------------------------------\n";

TEST_F(TextureStateTest, DumpWithoutTexturesHasHeaderAndTotalsOnly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    engine->DumpTextures();
    // With nothing to list, the closing separator follows the header's directly. The totals line
    // has no line end after it.
    EXPECT_EQ(ReadDump(), std::string(kHeader) +
                              "--------------------------------------\n"
                              "total count: 0, size 0.00");
}

TEST_F(TextureStateTest, DumpListsPlainAndSplitTexturesWithTheirRegionsAndParts) {
    ASSERT_NO_FATAL_FAILURE(WriteContent());
    ASSERT_NO_FATAL_FAILURE(Start());
    const int button = engine->LoadTexture(L"gfx/ui/button", 0);
    // A second load gives the same handle and only raises its reference count, which the dump
    // shows as 2 in front of the button.
    ASSERT_EQ(engine->LoadTexture(L"gfx/ui/button", 0), button);
    const int icon = engine->LoadTexture(L"gfx/ui/icon", 0);
    const int split = engine->LoadTexture(L"gfx/big", 0);
    const int image = engine->CreateImage(4, 4);
    const int made = engine->CreateTextureFromImage(image, 0);
    for (int t : {button, icon, split, made}) ASSERT_GE(t, 0);
    ASSERT_EQ(engine->texture(split).children.size(), 2u);
    // A part whose driver texture is gone is reported as such.
    const int lostPart = *engine->texture(split).children.rbegin();
    // The driver's texture goes first, then the entry's pointer is cleared, so that the dump
    // doesn't follow a pointer to a removed texture. The handle is the highest in the ordered set,
    // which puts the error line after the good part.
    engine->driver()->removeTexture(engine->texture(lostPart).texture);
    engine->texture(lostPart).texture = nullptr;

    engine->DumpTextures();
    // The sheet's count is 2, one for each region in use, although the regions were loaded three
    // times in all. Regions and parts take no number, and the lost part still counts among the 2
    // images.
    EXPECT_EQ(ReadDump(), std::string(kHeader) +
                              "00: 'gfx_atlas/ui':2 0x0 (0.00 mb) A1R5G5B5\n"
                              "\t  2:'gfx/ui/button' [10;20;30;40]\n"
                              "\t  1:'gfx/ui/icon' [0;0;8;8]\n"
                              "\n"
                              "01: 'gfx/big':1 big image 100x10 (2)\n"
                              "\t0x0 (0.00 mb) A1R5G5B5\n"
                              "\terror: texture not exist\n"
                              "\ttotal size 0.00 mb in 2 images\n"
                              "\n"
                              "02: 'created0000':1 0x0 (0.00 mb) A1R5G5B5\n"
                              "\n"
                              "--------------------------------------\n"
                              "total count: 3, size 0.00");

    // Each dump replaces the last; a plain texture without a driver texture
    // still takes its number.
    engine->driver()->removeTexture(engine->texture(made).texture);
    // The entry stays in use with its reference and name; only the driver texture is gone.
    engine->texture(made).texture = nullptr;
    const int later = engine->CreateTextureFromImage(image, 0);
    // A higher handle puts the new texture behind the broken one in the list, which the expected
    // numbers below depend on.
    ASSERT_GT(later, made);
    engine->DumpTextures();
    // Number 02 is left out of the list, yet the total counts its entry and goes up to 4.
    EXPECT_EQ(ReadDump(), std::string(kHeader) +
                              "00: 'gfx_atlas/ui':2 0x0 (0.00 mb) A1R5G5B5\n"
                              "\t  2:'gfx/ui/button' [10;20;30;40]\n"
                              "\t  1:'gfx/ui/icon' [0;0;8;8]\n"
                              "\n"
                              "01: 'gfx/big':1 big image 100x10 (2)\n"
                              "\t0x0 (0.00 mb) A1R5G5B5\n"
                              "\terror: texture not exist\n"
                              "\ttotal size 0.00 mb in 2 images\n"
                              "\n"
                              "03: 'created0001':1 0x0 (0.00 mb) A1R5G5B5\n"
                              "\n"
                              "--------------------------------------\n"
                              "total count: 4, size 0.00");
}

TEST_F(TextureStateTest, ColourFormatNamesAndBytesPerPixel) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Both helpers accept null, which is what an entry holds while it has no driver texture.
    EXPECT_STREQ(EngineImpl::ColorFormatName(nullptr), L"");
    EXPECT_EQ(EngineImpl::TextureBytes(nullptr), 0);
    const int image = engine->CreateImage(2, 2);
    const int texture = engine->CreateTextureFromImage(image, 0);
    // The null driver's textures are 16-bit and sizeless.
    EXPECT_STREQ(EngineImpl::ColorFormatName(engine->texture(texture).texture), L"A1R5G5B5");
    // The 16-bit format has a size per pixel, but 0x0 pixels still make 0 bytes.
    EXPECT_EQ(EngineImpl::TextureBytes(engine->texture(texture).texture), 0);
}

// ---- Device re-creation -------------------------------------------------------------

TEST_F(TextureStateTest, ImagesComeBackWithTheirSizesAndPixels) {
    // Written without an alpha channel, so this image takes the conversion path while the one
    // below is 32-bit from the start.
    ASSERT_TRUE(pictures.Write(At("gfx/rgb.png"), 3, 2, Pattern, irr::video::ECF_R8G8B8));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int made = engine->CreateImage(5, 3);
    auto* pixels = static_cast<uint32_t*>(engine->LockImage(made));
    // Gives each of the 15 pixels its own change in the top byte: the last is Pattern(14, 28) with
    // 14 mixed into its alpha. A lost alpha channel or a shifted row would show.
    for (uint32_t i = 0; i < 15; ++i) pixels[i] = Pattern(i, 2 * i) ^ (i << 24);
    engine->UnlockImage(made);
    const int loaded = engine->LoadImage(L"gfx/rgb");
    ASSERT_GE(loaded, 0);
    ASSERT_EQ(engine->image(loaded).image->getColorFormat(), irr::video::ECF_A8R8G8B8);
    // Leaves a free entry in the table, which suspending must not save and resuming must not bring
    // back.
    const int dropped = engine->CreateImage(2, 2);
    engine->DropImage(dropped);

    // Has to run before CloseDevice, while the images can still be read. It copies their pixels
    // into savedPixels and lets the images go.
    engine->SuspendGraphics();
    EXPECT_EQ(engine->image(made).image, nullptr);
    // 5 x 3 pixels at 4 bytes each make 60 bytes.
    EXPECT_EQ(engine->image(made).savedPixels.size(), 5u * 3u * 4u);
    EXPECT_EQ(engine->LockImage(made), nullptr);
    EXPECT_TRUE(engine->image(dropped).savedPixels.empty());
    engine->CloseDevice();
    ASSERT_TRUE(engine->CreateDevice());
    engine->ResumeGraphics();

    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine->GetImageSize(made, &w, &h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    // The saved copy is needed only while there is no device, and is freed once the image is back.
    EXPECT_TRUE(engine->image(made).savedPixels.empty());
    // The pointer from the first lock belonged to the old image, so the new one has to be locked
    // again.
    pixels = static_cast<uint32_t*>(engine->LockImage(made));
    ASSERT_NE(pixels, nullptr);
    for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(pixels[i], Pattern(i, 2 * i) ^ (i << 24)) << i;
    engine->UnlockImage(made);
    // Images of other formats come back as 32-bit with the same colours.
    const irr::video::IImage* rgb = engine->image(loaded).image;
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->getColorFormat(), irr::video::ECF_A8R8G8B8);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(rgb->getPixel(x, y).color, Pattern(x, y));
    EXPECT_EQ(engine->image(dropped).image, nullptr);
    EXPECT_EQ(engine->image(dropped).refCount, 0);
}

TEST_F(TextureStateTest, TexturesAreMadeAgainFromTheirFiles) {
    ASSERT_NO_FATAL_FAILURE(WriteContent());
    // This file exists only for the first load and is deleted while the device is closed, to see
    // what becomes of a texture that can't be loaded again.
    ASSERT_TRUE(pictures.Fill(At("gfx/gone.png"), 8, 8, 0xFFFFFFFFu));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int region = engine->LoadTexture(L"gfx/ui/button", 0);
    const int sheet = engine->texture(region).parent;
    const int split = engine->LoadTexture(L"gfx/big", 0);
    const int gone = engine->LoadTexture(L"gfx/gone", 1);
    const int image = engine->CreateImage(4, 4);
    const int made = engine->CreateTextureFromImage(image, 0);
    for (int t : {region, sheet, split, gone, made}) ASSERT_GE(t, 0);
    // A copy, because suspending empties the entry's own set.
    const std::set<int32_t> oldParts = engine->texture(split).children;
    const int count = engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT);
    // The sheet, the split picture, the plain texture and the made one are counted. The region and
    // the two parts are not.
    EXPECT_EQ(count, 4);

    engine->SuspendGraphics();
    for (int t : {region, sheet, gone, made}) EXPECT_EQ(engine->texture(t).texture, nullptr) << t;
    // Parts are given up entirely and their entries freed, while the split entry stays so that its
    // handle remains valid.
    EXPECT_TRUE(engine->texture(split).children.empty());
    for (int32_t part : oldParts) EXPECT_EQ(engine->texture(part).refCount, 0);
    EXPECT_EQ(engine->driver()->getTextureCount(), baseTextures);
    // The count follows table entries, not driver textures, so it holds steady while the driver
    // has none of them.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), count);
    engine->CloseDevice();
    std::filesystem::remove(At("gfx/gone.png"));
    ASSERT_TRUE(engine->CreateDevice());
    // The new device needs its limits before ResumeGraphics, which cuts gfx/big by them.
    engine->SetLimits(64, 64, true);
    engine->ResumeGraphics();

    // Same handles, names and sizes; regions draw from the new sheet texture.
    EXPECT_NE(engine->texture(sheet).texture, nullptr);
    EXPECT_EQ(engine->texture(sheet).name, L"gfx_atlas/ui");
    EXPECT_EQ(engine->texture(sheet).width, 60);
    EXPECT_EQ(engine->texture(region).texture, engine->texture(sheet).texture);
    // Making the texture again must add no reference, or the single DropTexture at the end would
    // not free it.
    EXPECT_EQ(engine->texture(region).refCount, 1);
    EXPECT_EQ(engine->texture(sheet).children, (std::set<int32_t>{region}));
    // The split image is cut again.
    EXPECT_EQ(engine->texture(split).kind, TEXTURE_SPLIT);
    // The parts are taken from the entry, not from oldParts, since the new ones need not have the
    // old handles.
    ASSERT_EQ(engine->texture(split).children.size(), 2u);
    for (int32_t part : engine->texture(split).children) {
        EXPECT_EQ(engine->texture(part).kind, TEXTURE_PART);
        EXPECT_NE(engine->texture(part).texture, nullptr);
    }
    // No file, no driver texture, and no "Can't load" line for it.
    EXPECT_EQ(engine->texture(gone).texture, nullptr);
    // The entry keeps its reference and name without a driver texture, so the owner's handle can
    // still be dropped as usual.
    EXPECT_EQ(engine->texture(gone).refCount, 1);
    EXPECT_EQ(engine->texture(gone).name, L"gfx/gone");
    EXPECT_FALSE(HasLogLine(L"Can't load"));
    // A texture made from an image waits for an update.
    EXPECT_EQ(engine->texture(made).texture, nullptr);
    EXPECT_TRUE(engine->UpdateTextureFromImage(made, image));
    EXPECT_NE(engine->texture(made).texture, nullptr);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), count);

    // Everything still drops back to nothing.
    for (int t : {region, split, gone, made}) engine->DropTexture(t);
    // The sheet isn't in the list above: dropping its last region has to release it too. The entry
    // without a driver texture must also drop normally.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 0);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY), 0);
    EXPECT_EQ(engine->driver()->getTextureCount(), baseTextures);
}

TEST_F(TextureStateTest, ACursorTheNewDeviceRefusesFallsBackToTheSystemCursor) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(pictures.Fill(At("gfx/arrow.png"), 16, 16, 0xFFFFFFFFu));
    const int arrow = engine->LoadImage(L"gfx/arrow");
    ASSERT_GE(arrow, 0);
    engine->SetCursorImage(arrow, 3, 4);
    // One reference comes from LoadImage and one is held by the cursor.
    ASSERT_EQ(engine->image(arrow).refCount, 2);
    const int callsBefore = engine->cursorCalls;

    ASSERT_TRUE(engine->RecreateDevice());
    // The cursor has to be set again on the new device, which the counter in the test engine
    // shows.
    EXPECT_GT(engine->cursorCalls, callsBefore);
    EXPECT_EQ(engine->cursorImage(), arrow);
    // Still 2: setting the cursor again must not take another reference.
    EXPECT_EQ(engine->image(arrow).refCount, 2);

    // From here the test engine turns the cursor image down when the next device tries to set it.
    engine->refuseCursor = true;
    ASSERT_TRUE(engine->RecreateDevice());
    EXPECT_EQ(engine->cursorImage(), -1);
    // The cursor's reference is given back and the one from LoadImage stays, so the image itself
    // is still usable.
    EXPECT_EQ(engine->image(arrow).refCount, 1);
    EXPECT_TRUE(HasLogLine(L"Can't set image 'gfx/arrow' to custom cursor"));
}

TEST_F(TextureStateTest, ReleasingAllTexturesEmptiesTheTableAndKeepsImages) {
    ASSERT_NO_FATAL_FAILURE(WriteContent());
    ASSERT_NO_FATAL_FAILURE(Start());
    const int region = engine->LoadTexture(L"gfx/ui/button", 0);
    const int split = engine->LoadTexture(L"gfx/big", 0);
    const int image = engine->CreateImage(4, 4);
    ASSERT_GE(engine->CreateTextureFromImage(image, 0), 0);
    ASSERT_GE(region, 0);
    ASSERT_GE(split, 0);

    // Clears the table whatever the reference counts are, with no matching DropTexture calls.
    engine->ReleaseAllTextures();
    // Walks the full capacity, so parts and sheets that the test holds no handle for are checked
    // as well.
    for (int t = 0; t < EngineImpl::kTextureCapacity; ++t) {
        const EngineTextureEntry& entry = engine->texture(t);
        ASSERT_EQ(entry.refCount, 0) << t;
        EXPECT_EQ(entry.texture, nullptr);
        EXPECT_TRUE(entry.name.empty());
        EXPECT_EQ(entry.parent, -1);
        EXPECT_TRUE(entry.children.empty());
    }
    EXPECT_EQ(engine->FindLoadedTexture(L"gfx/big"), -1);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 0);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY), 0);
    EXPECT_EQ(engine->driver()->getTextureCount(), baseTextures);
    // The image keeps the one reference from CreateImage, although a texture made from it was
    // released.
    EXPECT_EQ(engine->image(image).refCount, 1);
    EXPECT_NE(engine->image(image).image, nullptr);
    // The table is usable again.
    EXPECT_EQ(engine->LoadTexture(L"gfx/big", 0), 0);
}

}  // namespace
