// The image and texture tables, headless over the null driver: file lookup,
// masks, padding, split images, references, names and handle checks.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageTestEngine.h"
#include "PictureEncoders.h"

using imagetest::ImageTestEngine;
using imagetest::MakeImageEngine;
using imagetest::Pattern;
using imagetest::PngHeaderOnly;
using imagetest::PictureWriter;
using testsupport::TempDir;

namespace {

// Tests call Start themselves. Until then the engine made by SetUp has no device, so a test can
// first write files, set a scale mode, or check how calls fail without a device.
class ImageTest : public imagetest::ImageEngineFixture {
protected:
    // The ARGB pixel (x, y) of a live image.
    uint32_t PixelOf(int image, int x, int y) {
        // The handle must belong to a live image: a freed slot holds a null pointer, and this
        // reads straight through it.
        const irr::video::IImage* pixels = engine->image(image).image;
        return pixels->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).color;
    }

    // Has a null device of its own, so pictures can be written before Start has given the engine
    // one.
    PictureWriter pictures;
};

// ---- Image table ------------------------------------------------------------------

TEST_F(ImageTest, ImagesTakeTheLowestFreeSlotAndLiveWhileReferenced) {
    // A failed ASSERT inside Start returns from Start alone. The wrapper ends the test as well,
    // which would otherwise go on with a driver that may be null.
    ASSERT_NO_FATAL_FAILURE(Start());
    const int a = engine->CreateImage(4, 3);
    const int b = engine->CreateImage(2, 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine->GetImageSize(a, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(engine->image(a).image->getColorFormat(), irr::video::ECF_A8R8G8B8);

    // The lock gives one block of 32-bit pixels with no gap between rows, so index 4 * 3 - 1 = 11
    // is row 11 / 4 = 2, column 11 % 4 = 3, the pixel read back below as (3, 2).
    auto* pixels = static_cast<uint32_t*>(engine->LockImage(a));
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0x11223344u;
    pixels[4 * 3 - 1] = 0x55667788u;
    engine->UnlockImage(a);
    EXPECT_EQ(PixelOf(a, 0, 0), 0x11223344u);
    EXPECT_EQ(PixelOf(a, 3, 2), 0x55667788u);

    // Creation counts as the first reference and GrabImage answers the new count, 2. The first
    // DropImage therefore leaves the image usable and the second one frees it.
    EXPECT_EQ(engine->GrabImage(a), 2);
    engine->DropImage(a);
    EXPECT_TRUE(engine->GetImageSize(a, &w, &h));
    engine->DropImage(a);
    EXPECT_FALSE(engine->GetImageSize(a, &w, &h));
    EXPECT_EQ(engine->LockImage(a), nullptr);
    EXPECT_EQ(engine->image(a).image, nullptr);
    // Grabbing a freed slot answers 0 and does not bring it back: the slot is still free for the
    // CreateImage that follows.
    EXPECT_EQ(engine->GrabImage(a), 0);

    // Slot 0 is handed out again although slot 1 is still taken, so an old handle to a freed image
    // can come to mean a new one.
    EXPECT_EQ(engine->CreateImage(1, 1), a);
    EXPECT_EQ(engine->CreateImage(0, 5), -1);
    EXPECT_EQ(engine->CreateImage(5, -1), -1);
}

TEST_F(ImageTest, LoadedImageKeepsItsNameAfterItIsFreed) {
    // The file name is in lower case while the load below asks for Gfx/X. The lookup has to fold
    // case to find it on a file system that tells cases apart, yet the entry keeps the caller's
    // spelling.
    ASSERT_TRUE(pictures.Fill(At("gfx/x.png"), 3, 2, 0xFF112233u));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int image = engine->LoadImage(L"Gfx/X");
    ASSERT_GE(image, 0);
    EXPECT_EQ(engine->image(image).name, L"Gfx/X");
    EXPECT_EQ(PixelOf(image, 2, 1), 0xFF112233u);
    engine->DropImage(image);
    // Freeing an image leaves the name in its slot. Textures differ: their name is cleared with
    // the last reference.
    EXPECT_EQ(engine->image(image).name, L"Gfx/X");
    EXPECT_EQ(engine->LoadImage(L"gfx/missing"), -1);
    // A name for which no file exists fails silently. Log lines are for files that were found but
    // could not be used.
    EXPECT_FALSE(HasLogLine(L"missing"));
}

TEST_F(ImageTest, HandlesOutsideTheTablesAnswerTheFailureResult) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int liveImage = engine->CreateImage(2, 2);
    const int liveTexture = engine->CreateTextureFromImage(liveImage, 0);
    ASSERT_GE(liveTexture, 0);
    // Slots inside both tables that nothing has taken: slot 0 is the only one this test fills in
    // either.
    const int freeImage = 7;
    const int freeTexture = 9;
    const int position[2] = {0, 0};
    const int rect[4] = {0, 0, 1, 1};
    const std::wstring savePath = testsupport::Wide(At("saved.png"));
    // Start values that no size query would give, so the checks after the loops show that a
    // failing query leaves its outputs alone.
    int w = -5;
    int h = -5;

    // The bad handles cover both sides of the table, the first index past its end, one far beyond
    // it, and a free slot within it.
    for (int bad : {-1, -7, EngineImpl::kImageCapacity, 1 << 30, freeImage}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(engine->LockImage(bad), nullptr);
        engine->UnlockImage(bad);
        EXPECT_FALSE(engine->GetImageSize(bad, &w, &h));
        // A negative handle comes back unchanged, -7 as -7, while one past the table or of a free
        // slot gives 0. Callers can thus pass on a failed load's -1 without turning it into
        // something else.
        EXPECT_EQ(engine->GrabImage(bad), bad < 0 ? bad : 0);
        engine->DropImage(bad);
        EXPECT_FALSE(engine->CopyImage(bad, liveImage, position));
        EXPECT_FALSE(engine->CopyImage(liveImage, bad, position));
        EXPECT_FALSE(engine->CopyImageRect(bad, liveImage, position, rect));
        EXPECT_FALSE(engine->CopyImageScaled(liveImage, bad, 1, 1));
        EXPECT_FALSE(engine->CopyImageFiltered(bad, liveImage));
        EXPECT_FALSE(engine->SaveImage(bad, savePath.c_str()));
        EXPECT_EQ(engine->CreateTextureFromImage(bad, 0), -1);
        EXPECT_FALSE(engine->UpdateTextureFromImage(liveTexture, bad));
    }
    for (int bad : {-1, -7, EngineImpl::kTextureCapacity, 1 << 30, freeTexture}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(engine->GetTextureSize(bad, &w, &h));
        EXPECT_EQ(engine->GrabTexture(bad), bad < 0 ? bad : 0);
        engine->DropTexture(bad);
        EXPECT_EQ(engine->GetTextureUserData(bad), nullptr);
        EXPECT_FALSE(engine->IsRenderTarget(bad));
        EXPECT_EQ(engine->CreateImageFromTexture(bad, 0, 0, 1, 1), -1);
        EXPECT_FALSE(engine->UpdateTextureFromImage(bad, liveImage));
    }
    EXPECT_EQ(w, -5);
    EXPECT_EQ(h, -5);
    EXPECT_FALSE(std::filesystem::exists(At("saved.png")));
    // Nothing touched the live entries, nor the free ones.
    EXPECT_EQ(engine->image(liveImage).refCount, 1);
    EXPECT_EQ(engine->texture(liveTexture).refCount, 1);
    // Slot 7 has been through GrabImage and DropImage above. Its count is still 0, neither raised
    // to 1 nor taken down to -1.
    EXPECT_EQ(engine->image(freeImage).refCount, 0);
    EXPECT_EQ(engine->texture(freeTexture).refCount, 0);
    EXPECT_EQ(engine->texture(freeTexture).kind, TEXTURE_PLAIN);
}

// Start is deliberately not called here, so every call meets an engine that was constructed but
// never initialised.
TEST_F(ImageTest, WithoutADeviceEveryMakerFails) {
    // The picture does exist, so the two loads can fail only for want of a device.
    ASSERT_TRUE(pictures.Fill(At("gfx/x.png"), 2, 2, 0xFFFFFFFFu));
    EXPECT_EQ(engine->CreateImage(2, 2), -1);
    EXPECT_EQ(engine->LoadImage(L"gfx/x"), -1);
    EXPECT_EQ(engine->LoadTexture(L"gfx/x", 0), -1);
    EXPECT_EQ(engine->CreateRenderTarget(16, 16, nullptr), -1);
    EXPECT_EQ(engine->TakeScreenshot(), -1);
    EXPECT_FALSE(engine->SetRenderTarget(-1, true));
    int w = 0;
    int h = 0;
    EXPECT_FALSE(engine->GetMaxTextureSize(&w, &h));
    // DumpTextures gives no result to check, so the missing output file stands for it.
    engine->DumpTextures();
    EXPECT_FALSE(dir.Exists("xdg/Quillmoss/TestProduct/texture.txt"));
}

TEST_F(ImageTest, ImageSizesBeyondWhatMemoryCanAddressAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // 70000 * 70000 is 4,900,000,000 pixels, more than 32 bits can count. A wrapped product would
    // be 605,032,704 and look like a size that could be allocated.
    EXPECT_EQ(engine->CreateImage(70000, 70000), -1);
    // Here the pixel count, 2^31, still fits in 32 bits, but at four bytes a pixel it becomes 2^33
    // bytes, which wraps to 0. The check has to cover the byte size and not just the pixel count.
    EXPECT_EQ(engine->CreateImage(1 << 30, 2), -1);

    // Files that declare such a size are refused before they are decoded.
    dir.Write("gfx/huge.png", PngHeaderOnly(40000, 40000) + std::string(64, 'x'));
    // An uncompressed TGA header of 18 bytes. Width is in bytes 12 and 13 and height in 14 and 15,
    // so 0xFF in all four declares the 65535x65535 that the log line below reports.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = tga[13] = tga[14] = tga[15] = static_cast<char>(0xFF);
    tga[16] = 32;
    dir.Write("gfx/wide.tga", tga + std::string(64, 'x'));
    EXPECT_EQ(engine->LoadImage(L"gfx/huge"), -1);
    EXPECT_TRUE(HasLogLine(L"LoadImage() Can't load image 'gfx/huge' of size 40000x40000"));
    // A texture load reads its picture the same way as an image load, which is why its refusal is
    // logged under LoadImage() too.
    EXPECT_EQ(engine->LoadTexture(L"gfx/wide", 0), -1);
    EXPECT_TRUE(HasLogLine(L"LoadImage() Can't load image 'gfx/wide' of size 65535x65535"));
}

// ---- Image file lookup ----------------------------------------------------------

struct LookupCase {
    const char* label;
    std::vector<std::pair<std::string, uint32_t>> files;  // path -> picture width
    int scaleMode;
    uint32_t expectedWidth;  // 0: nothing found
    // The scale mode the found file counts for, not the one the engine runs in: a plain file found
    // in HD mode gives SCALE_NORMAL. It is checked only when a file is expected.
    int expectedVariant;
};

TEST(ImageLookup, NamesAreTriedInOrderUnderTheLanguageFolderFirst) {
    const std::vector<LookupCase> cases = {
        {"plain png", {{"gfx/x.png", 10}}, IEngine::SCALE_NORMAL, 10, IEngine::SCALE_NORMAL},
        {"png before jpg and tga",
         {{"gfx/x.png", 10}, {"gfx/x.jpg", 11}, {"gfx/x.tga", 12}},
         IEngine::SCALE_NORMAL, 10, IEngine::SCALE_NORMAL},
        {"jpg before tga", {{"gfx/x.jpg", 11}, {"gfx/x.tga", 12}}, IEngine::SCALE_NORMAL, 11,
         IEngine::SCALE_NORMAL},
        {"tga", {{"gfx/x.tga", 12}}, IEngine::SCALE_NORMAL, 12, IEngine::SCALE_NORMAL},
        {"exact name first", {{"gfx/x", 13}, {"gfx/x.png", 10}}, IEngine::SCALE_NORMAL, 13,
         IEngine::SCALE_NORMAL},
        {"hd variant in hd mode", {{"gfx/x@hd.png", 20}, {"gfx/x.png", 10}}, IEngine::SCALE_HD,
         20, IEngine::SCALE_HD},
        {"hd jpg before hd tga", {{"gfx/x@hd.tga", 21}, {"gfx/x@hd.jpg", 22}}, IEngine::SCALE_HD,
         22, IEngine::SCALE_HD},
        {"plain file in hd mode", {{"gfx/x.png", 10}}, IEngine::SCALE_HD, 10,
         IEngine::SCALE_NORMAL},
        {"exact name counts as the hd variant", {{"gfx/x", 13}, {"gfx/x@hd.png", 20}},
         IEngine::SCALE_HD, 13, IEngine::SCALE_HD},
        {"sd variant in sd mode", {{"gfx/x@sd.png", 30}, {"gfx/x.png", 10}}, IEngine::SCALE_SD,
         30, IEngine::SCALE_SD},
        {"hd variant unused in sd mode", {{"gfx/x@hd.png", 20}, {"gfx/x.png", 10}},
         IEngine::SCALE_SD, 10, IEngine::SCALE_NORMAL},
        {"variants unused in normal mode", {{"gfx/x@hd.png", 20}, {"gfx/x@sd.png", 30}},
         IEngine::SCALE_NORMAL, 0, IEngine::SCALE_NORMAL},
        {"language folder first", {{"lang/english/gfx/x.png", 40}, {"gfx/x.png", 10}},
         IEngine::SCALE_NORMAL, 40, IEngine::SCALE_NORMAL},
        {"each name under the language folder, then without",
         {{"lang/english/gfx/x.jpg", 41}, {"gfx/x.png", 10}}, IEngine::SCALE_NORMAL, 10,
         IEngine::SCALE_NORMAL},
        {"hd variant under the language folder",
         {{"lang/english/gfx/x@hd.png", 42}, {"gfx/x@hd.png", 20}, {"gfx/x.png", 10}},
         IEngine::SCALE_HD, 42, IEngine::SCALE_HD},
        {"archive before disk", {{"main.pak:gfx/x.png", 50}, {"gfx/x.png", 10}},
         IEngine::SCALE_NORMAL, 50, IEngine::SCALE_NORMAL},
    };
    TempDir root;
    // MakeImageEngine sets this variable only when it is unset, so it is overwritten here in case
    // an earlier test of the same process left its own folder in it.
    setenv("XDG_DATA_HOME", (root.path() + "/xdg").c_str(), 1);
    PictureWriter pictures;
    int number = 0;
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A folder for each case, so that no file of an earlier case can be found by a later one.
        const std::string folder = root.path() + "/case" + std::to_string(number++);
        std::vector<std::pair<std::string, std::string>> packed;
        for (const auto& [path, width] : c.files) {
            const size_t colon = path.find(':');
            // A colon marks a file that goes into the archive. The text before it is not read:
            // every marked file is packed into main.pak.
            const std::string relative = colon == std::string::npos ? path : path.substr(colon + 1);
            // The last four characters serve as the extension, so a path needs at least four. For
            // gfx/x they are "fx/x", which matches none, and the extensionless file is then given
            // PNG content.
            std::string extension = relative.substr(relative.size() - 4);
            if (extension != ".png" && extension != ".jpg" && extension != ".tga")
                extension = ".png";
            // The writer picks the format by extension, so the bytes are first made under a
            // scratch name that has one. The scratch file is removed again before the engine looks
            // at the folder.
            const std::string scratch = folder + "/scratch" + extension;
            const std::string bytes = pictures.Bytes(scratch, width, 3, Pattern);
            std::filesystem::remove(scratch);
            ASSERT_FALSE(bytes.empty());
            if (colon != std::string::npos) {
                packed.emplace_back(relative, bytes);
            } else {
                // An output stream does not create folders, and without them the write would fail
                // without a word.
                std::filesystem::create_directories(
                    std::filesystem::path(folder + "/" + relative).parent_path());
                std::ofstream(folder + "/" + relative, std::ios::binary) << bytes;
            }
        }
        if (!packed.empty()) {
            ASSERT_TRUE(testsupport::MakeZip(folder + "/main.pak", packed));
        }

        auto engine = MakeImageEngine(folder);
        engine->SetScaleMode(c.scaleMode);
        engine->Init();
        ASSERT_TRUE(engine->HasDevice());
        int variant = -1;
        irr::video::IImage* image = engine->FindImageFile(L"gfx/x", &variant);
        if (c.expectedWidth == 0) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->getDimension().Width, c.expectedWidth);
            EXPECT_EQ(variant, c.expectedVariant);
            // FindImageFile hands its caller a reference and puts nothing in the image table, so
            // the image is dropped directly and not through DropImage.
            image->drop();
        }
    }
}

// The .png name comes first in the lookup, and its file is found but cannot be decoded. The sound
// .jpg beside it must not be used in its place, or a damaged file would go unnoticed.
TEST_F(ImageTest, AFileThatDoesNotDecodeEndsTheSearch) {
    dir.Write("gfx/x.png", "this is not a picture at all");
    ASSERT_TRUE(pictures.Fill(At("gfx/x.jpg"), 4, 4, 0xFF808080u));
    ASSERT_NO_FATAL_FAILURE(Start());
    int variant = 0;
    EXPECT_EQ(engine->FindImageFile(L"gfx/x", &variant), nullptr);
    EXPECT_EQ(engine->LoadImage(L"gfx/x"), -1);
    EXPECT_EQ(engine->LoadTexture(L"gfx/x", 0), -1);
    // This is the message of the failed texture load. The LoadImage() line has the word "image"
    // before the name, so it cannot satisfy this check.
    EXPECT_TRUE(HasLogLine(L"Can't load 'gfx/x'"));

    // A picture cut short is refused the same way.
    const std::string whole = pictures.Bytes(At("scratch.png"), 32, 32, Pattern);
    // Half the file still holds the signature and the header with a valid size, so the refusal has
    // to come from the pixel data.
    dir.Write("gfx/cut.png", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(engine->LoadImage(L"gfx/cut"), -1);
}

// Every image is read the way the game reads one: uint32 ARGB pixels, row
// after row, width pixels per row.
TEST_F(ImageTest, EveryLoadedImageIsArgbWithFourBytesAPixel) {
    picturetest::PngPicture rgb;
    rgb.width = 5;
    rgb.height = 3;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    // Copied while rgb has no samples yet, so the grey picture takes over just the size and the
    // other settings.
    picturetest::PngPicture grey = rgb;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    picturetest::JpegPicture jpeg;
    jpeg.width = 5;
    jpeg.height = 3;
    jpeg.components = 3;
    for (uint32_t i = 0; i < 15; ++i) {
        const uint16_t level = static_cast<uint16_t>(i * 16);
        // Red rises, green falls and blue stays at 7, so swapped channels or shifted pixels would
        // show. The highest level is 14 * 16 = 224, which fits in a byte.
        rgb.samples.insert(rgb.samples.end(), {level, static_cast<uint16_t>(255 - level), 7});
        grey.samples.push_back(level);
        // Adds one pixel of three equal samples. JPEG is lossy, and a flat mid-grey picture is one
        // whose decoded values can still be compared exactly.
        jpeg.samples.insert(jpeg.samples.end(), 3, 128);
    }
    dir.Write("gfx/rgb.png", picturetest::EncodePng(rgb));
    dir.Write("gfx/grey.png", picturetest::EncodePng(grey));
    dir.Write("gfx/photo.jpg", picturetest::EncodeJpeg(jpeg));
    ASSERT_NO_FATAL_FAILURE(Start());

    // Answers an empty list when the image cannot be loaded. The size checks after the three calls
    // then stop the test before any pixel is indexed.
    const auto readAsTheGame = [this](const wchar_t* name) {
        std::vector<uint32_t> pixels;
        const int image = engine->LoadImage(name);
        int width = 0;
        int height = 0;
        if (image < 0 || !engine->GetImageSize(image, &width, &height)) return pixels;
        EXPECT_EQ(engine->image(image).image->getColorFormat(), irr::video::ECF_A8R8G8B8);
        // A pitch of exactly width * 4 bytes, 20 for these pictures, is what allows width * height
        // pixels to be copied below as one run.
        EXPECT_EQ(engine->image(image).image->getPitch(), static_cast<irr::u32>(width) * 4);
        const auto* locked = static_cast<const uint32_t*>(engine->LockImage(image));
        pixels.assign(locked, locked + width * height);
        engine->UnlockImage(image);
        engine->DropImage(image);
        return pixels;
    };
    const std::vector<uint32_t> fromRgb = readAsTheGame(L"gfx/rgb");
    const std::vector<uint32_t> fromGrey = readAsTheGame(L"gfx/grey");
    const std::vector<uint32_t> fromJpeg = readAsTheGame(L"gfx/photo");
    ASSERT_EQ(fromRgb.size(), 15u);
    ASSERT_EQ(fromGrey.size(), 15u);
    ASSERT_EQ(fromJpeg.size(), 15u);
    for (uint32_t i = 0; i < 15; ++i) {
        const uint32_t level = i * 16;
        // For i = 1 the level is 16 and green is 239, so the pixel is 0xFF10EF07. The file has no
        // alpha, and the alpha read back is full.
        EXPECT_EQ(fromRgb[i], 0xFF000007u | level << 16 | (255 - level) << 8) << i;
        // Multiplying by 0x010101 puts the level in all three colour bytes: 16 becomes 0x101010.
        EXPECT_EQ(fromGrey[i], 0xFF000000u | level * 0x010101u) << i;
        EXPECT_EQ(fromJpeg[i], 0xFF808080u) << i;
    }
}

// A picture of another format or cut short, where the game loads its cursor:
// one log line, no image, and the engine goes on loading.
TEST_F(ImageTest, HostilePicturesAreRefusedWithALogLine) {
    picturetest::JpegPicture jpeg;
    jpeg.width = jpeg.height = 32;
    jpeg.samples.assign(32 * 32 * 3, 90);
    const std::string photo = picturetest::EncodeJpeg(jpeg);
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The file is then saved with a .png name that its content does not match.
    std::string pcx("\x0A\x05\x01\x08\0\0\0\0\x0F\0\x0F\0", 12);
    dir.Write("gfx/ui/cursor.png", pcx + std::string(90, '\xCC'));
    dir.Write("gfx/ui/wait.jpg", photo.substr(0, photo.size() / 2));
    // The eight signature bytes alone: the file passes for a PNG by its start and ends before any
    // header.
    dir.Write("gfx/ui/hand.png", std::string("\x89PNG\r\n\x1a\n", 8));
    ASSERT_TRUE(pictures.Fill(At("gfx/ui/ok.png"), 4, 4, 0xFF00FF00u));
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const wchar_t* name : {L"gfx/ui/cursor", L"gfx/ui/wait", L"gfx/ui/hand"}) {
        SCOPED_TRACE(testsupport::Narrow(name));
        EXPECT_EQ(engine->LoadImage(name), -1);
        EXPECT_TRUE(HasLogLine(L"LoadImage() Can't load image '" + std::wstring(name) +
                               L"' (unreadable or damaged)"));
    }
    // The same damaged file asked for as a texture, this time with its extension in the name,
    // fails as well.
    EXPECT_EQ(engine->LoadTexture(L"gfx/ui/cursor.png", 0), -1);
    const int ok = engine->LoadImage(L"gfx/ui/ok");
    ASSERT_GE(ok, 0);
    EXPECT_EQ(PixelOf(ok, 3, 3), 0xFF00FF00u);
}

// ---- Alpha masks ------------------------------------------------------------------

struct MaskCase {
    const char* label;
    std::string name;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> files;  // one-row pictures
    std::vector<uint32_t> expected;                                    // empty: no image
    // Whether loading must log that the mask could not be applied, which is expected when its size
    // differs from the picture's.
    bool mismatchLogged;
};

// The mask of a picture is the file with an underscore before the last part of the name, gfx/_x
// for gfx/x. The average of its red, green and blue becomes the alpha: 20 is 0x14 and 150 is 0x96.
// A mask without a picture gives white pixels with that alpha, and a mask of the wrong size leaves
// the picture as it was.
TEST(ImageMasks, MaskGreyLevelsBecomeAlpha) {
    // Grey levels: (10 + 20 + 30) / 3 = 20 and (100 + 150 + 201) / 3 = 150.
    const std::vector<uint32_t> mask = {0xFF0A141Eu, 0x806496C9u};
    // The second colour has an alpha of 0x7F and the second mask pixel one of 0x80. Neither
    // appears in the expected 0x96, so the mask's level replaces the picture's alpha and the
    // mask's own alpha plays no part.
    const std::vector<uint32_t> colours = {0xFF102030u, 0x7F405060u};
    const std::vector<MaskCase> cases = {
        {"image and mask", "gfx/x", {{"gfx/x.png", colours}, {"gfx/_x.png", mask}},
         {0x14102030u, 0x96405060u}, false},
        {"mask alone is white", "gfx/x", {{"gfx/_x.png", mask}}, {0x14FFFFFFu, 0x96FFFFFFu},
         false},
        {"name without folder", "x", {{"x.png", colours}, {"_x.png", mask}},
         {0x14102030u, 0x96405060u}, false},
        {"mask of another size is not used", "gfx/x",
         {{"gfx/x.png", colours}, {"gfx/_x.png", {0xFF000000u, 0xFF000000u, 0xFF000000u}}},
         colours, true},
        {"mask under the language folder", "gfx/x",
         {{"gfx/x.png", colours}, {"lang/english/gfx/_x.png", mask}},
         {0x14102030u, 0x96405060u}, false},
        {"no image, no mask", "gfx/x", {}, {}, false},
    };
    TempDir root;
    setenv("XDG_DATA_HOME", (root.path() + "/xdg").c_str(), 1);
    PictureWriter pictures;
    int number = 0;
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = root.path() + "/case" + std::to_string(number++);
        // Writing a picture would create the folder too, but the last case has no files and its
        // engine still needs a folder to run in.
        std::filesystem::create_directories(folder);
        for (const auto& file : c.files) {
            const std::vector<uint32_t>& row = file.second;
            ASSERT_TRUE(pictures.Write(folder + "/" + file.first, static_cast<uint32_t>(row.size()), 1,
                                       [&row](uint32_t x, uint32_t) { return row[x]; }));
        }
        auto engine = MakeImageEngine(folder);
        engine->Init();
        const int image = engine->LoadImage(testsupport::Wide(c.name).c_str());
        if (c.expected.empty()) {
            EXPECT_EQ(image, -1);
            continue;
        }
        ASSERT_GE(image, 0);
        const irr::video::IImage* pixels = engine->image(image).image;
        EXPECT_EQ(pixels->getColorFormat(), irr::video::ECF_A8R8G8B8);
        for (size_t x = 0; x < c.expected.size(); ++x)
            EXPECT_EQ(pixels->getPixel(static_cast<irr::u32>(x), 0).color, c.expected[x]) << x;
        bool logged = false;
        // The whole line is compared, not a part of it, so the message must carry the name exactly
        // as it was asked for.
        for (const std::wstring& line : engine->QueuedLogLines())
            logged |= line == L"LoadImage() Can't set alpha mask for image '" +
                                  testsupport::Wide(c.name) + L"'";
        EXPECT_EQ(logged, c.mismatchLogged);
    }
}

// Both files are written without an alpha channel, so the alpha in the results can come only from
// the mask's colours.
TEST_F(ImageTest, MaskTurnsAPictureWithoutAlphaIntoA32BitOne) {
    ASSERT_TRUE(pictures.Write(At("gfx/x.png"), 2, 1,
                               [](uint32_t x, uint32_t) { return x ? 0xFF405060u : 0xFF102030u; },
                               irr::video::ECF_R8G8B8));
    ASSERT_TRUE(pictures.Write(At("gfx/_x.png"), 2, 1,
                               [](uint32_t x, uint32_t) { return x ? 0xFF333333u : 0xFF000000u; },
                               irr::video::ECF_R8G8B8));
    ASSERT_NO_FATAL_FAILURE(Start());
    int variant = 0;
    // The lookup alone already gives 32-bit pixels, but with full alpha: the mask is not applied
    // until LoadImage. The reference returned is dropped below.
    irr::video::IImage* plain = engine->FindImageFile(L"gfx/x", &variant);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getColorFormat(), irr::video::ECF_A8R8G8B8);
    EXPECT_EQ(plain->getPixel(1, 0).color, 0xFF405060u);
    plain->drop();
    const int image = engine->LoadImage(L"gfx/x");
    ASSERT_GE(image, 0);
    EXPECT_EQ(engine->image(image).image->getColorFormat(), irr::video::ECF_A8R8G8B8);
    // A black mask pixel gives alpha 0 and leaves the colour bits in place; they are not cleared
    // along with it.
    EXPECT_EQ(PixelOf(image, 0, 0), 0x00102030u);
    EXPECT_EQ(PixelOf(image, 1, 0), 0x33405060u);
}

// ---- Texture sizes ----------------------------------------------------------------

TEST_F(ImageTest, DriverTexturesArePowersOfTwoSquareWhereTheDeviceNeedsIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        uint32_t w, h;
        bool nonSquare;
        uint32_t expectedW, expectedH;
    };
    // Each side grows to the nearest power of two that is not smaller: 300 to 512, 1025 to 2048,
    // while 64 stays and 0 counts as 1. Where the device needs squares the larger side is used for
    // both, so 65x2 becomes 128x128 and not 128x2.
    const Case cases[] = {
        {300, 200, true, 512, 256}, {300, 200, false, 512, 512}, {1, 1, true, 1, 1},
        {0, 5, true, 1, 8},         {64, 64, true, 64, 64},      {65, 2, true, 128, 2},
        {65, 2, false, 128, 128},   {1024, 1025, true, 1024, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The maximum is far above every size in the table, so only the rounding and the square
        // rule are at work.
        engine->SetLimits(65536, 65536, c.nonSquare);
        uint32_t w = 0;
        uint32_t h = 0;
        engine->PaddedTextureSize(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.expectedW);
        EXPECT_EQ(h, c.expectedH);
    }
}

// The same 300x200 image is made into a texture under both device rules. Its logical size stays
// 300x200 in each, and only the share of the driver texture it covers changes.
TEST_F(ImageTest, TextureFromImageAddressesItsPictureWithAUvRectangle) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int image = engine->CreateImage(300, 200);
    engine->SetLimits(4096, 4096, true);
    const int wide = engine->CreateTextureFromImage(image, 0);
    engine->SetLimits(4096, 4096, false);
    const int square = engine->CreateTextureFromImage(image, 1);
    ASSERT_GE(wide, 0);
    ASSERT_GE(square, 0);
    // The far corner is the picture size over the padded size: 300 / 512 = 0.5859375 and 200 / 256
    // = 0.78125. In the square texture the height is 512 too, so the second value becomes 200 /
    // 512 = 0.390625. These fractions are exact in a float, so plain equality holds.
    const std::array<float, 4> wideUv{0.0f, 0.0f, 0.5859375f, 0.78125f};
    const std::array<float, 4> squareUv{0.0f, 0.0f, 0.5859375f, 0.390625f};
    EXPECT_EQ(engine->texture(wide).uv, wideUv);
    EXPECT_EQ(engine->texture(square).uv, squareUv);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine->GetTextureSize(square, &w, &h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(engine->texture(wide).kind, TEXTURE_PLAIN);
    // The second argument given when the texture was made, 1, comes back as a pointer value.
    EXPECT_EQ(engine->GetTextureUserData(square), reinterpret_cast<void*>(1));
    // Made textures are named by a counter and are not found by name.
    EXPECT_EQ(engine->texture(wide).name, L"created0000");
    EXPECT_EQ(engine->texture(square).name, L"created0001");
    EXPECT_EQ(engine->LoadTexture(L"created0000", 0), -1);
    // The image stays the caller's.
    EXPECT_EQ(engine->image(image).refCount, 1);
}

// ---- Split images -----------------------------------------------------------------

struct SplitCase {
    // The size of the picture to load. The columns and rows below are the widths and heights of
    // the expected parts in file pixels, from the left and from the top, and they add up to this
    // size.
    uint32_t width, height;
    uint32_t maxSize;
    bool nonSquare;
    bool lowered;  // the maximum comes from the test limit, not the device
    std::vector<uint32_t> columns;
    std::vector<uint32_t> rows;
};

// The smallest power of two that is not below v, and 1 for 0. v may be at most 0x80000000, the
// largest power of two that 32 bits hold.
uint32_t Pow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// In the first case two full columns leave 904 pixels, cut as 512 + 256 + 128 + 8, while the 44
// rows below the first 256 stay one strip padded to 64. In the second case the textures must be
// square, and the 904 columns and 300 rows stay together in one 1024x1024 texture.
TEST_F(ImageTest, ImagesLargerThanTheDeviceAllowsAreCutIntoParts) {
    const SplitCase cases[] = {
        {5000, 300, 2048, true, false, {2048, 2048, 512, 256, 128, 8}, {256, 44}},
        {5000, 300, 2048, false, false, {2048, 2048, 904}, {300}},
        {300, 200, 128, true, true, {128, 128, 44}, {128, 64, 8}},
        {130, 70, 64, true, false, {64, 64, 2}, {64, 6}},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    int number = 0;
    for (const SplitCase& c : cases) {
        // A new name for each case, because the part names checked below are built from it.
        const std::string name = "gfx/big" + std::to_string(number++);
        SCOPED_TRACE(name);
        ASSERT_TRUE(pictures.Write(At(name + ".png"), c.width, c.height, Pattern));
        if (c.lowered) {
            engine->SetLimits(65536, 65536, c.nonSquare);
            engine->SetTextureSizeLimit(c.maxSize);
        } else {
            engine->SetLimits(c.maxSize, c.maxSize, c.nonSquare);
            // A limit of 0 means no limit from the test, which leaves the device's maximum set
            // just before as the one that cuts.
            engine->SetTextureSizeLimit(0);
        }
        const int countBefore = engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT);
        const int split = engine->LoadTexture(testsupport::Wide(name + ".png").c_str(), 0);
        ASSERT_GE(split, 0);
        // A split image counts as one texture however many parts it has; the first case makes
        // twelve.
        EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), countBefore + 1);

        uint32_t paddedW = Pow2(c.width);
        uint32_t paddedH = Pow2(c.height);
        if (!c.nonSquare) paddedW = paddedH = std::max(paddedW, paddedH);
        // A reference into the table, not a copy: it shows what DropTexture does to the slot later
        // on.
        const EngineTextureEntry& whole = engine->texture(split);
        EXPECT_EQ(whole.kind, TEXTURE_SPLIT);
        // The whole has no driver texture of its own. Its pixels are held by the parts.
        EXPECT_EQ(whole.texture, nullptr);
        EXPECT_EQ(whole.width, static_cast<int32_t>(c.width));
        EXPECT_EQ(whole.height, static_cast<int32_t>(c.height));
        // The whole still gets coordinates as if it had been padded in one piece: 5000 / 8192
        // across in the first case, though no texture of that size exists. Code that draws with uv
        // values can then treat split and plain textures alike.
        EXPECT_FLOAT_EQ(whole.uv[2], static_cast<float>(c.width) / paddedW);
        EXPECT_FLOAT_EQ(whole.uv[3], static_cast<float>(c.height) / paddedH);
        ASSERT_EQ(whole.children.size(), c.columns.size() * c.rows.size());

        // The children are a set ordered by handle. The parts are made row by row and the free
        // slots here lie in rising order, so walking the set meets them in the order of k.
        auto part = whole.children.begin();
        uint32_t y = 0;
        int k = 0;
        for (uint32_t rowH : c.rows) {
            uint32_t x = 0;
            for (uint32_t colW : c.columns) {
                SCOPED_TRACE(k);
                const EngineTextureEntry& p = engine->texture(*part++);
                uint32_t partW = Pow2(colW);
                uint32_t partH = Pow2(rowH);
                if (!c.nonSquare) partW = partH = std::max(partW, partH);
                EXPECT_LE(partW, c.maxSize);
                EXPECT_LE(partH, c.maxSize);
                EXPECT_EQ(p.kind, TEXTURE_PART);
                EXPECT_EQ(p.refCount, 1);
                EXPECT_NE(p.texture, nullptr);
                // Parts are numbered from the left, then downwards, after the texture's stored
                // name, which has lost the .png that the load was given.
                EXPECT_EQ(p.name, testsupport::Wide(name) + L"-part" + std::to_wstring(k));
                EXPECT_EQ(p.width, static_cast<int32_t>(colW));
                EXPECT_EQ(p.height, static_cast<int32_t>(rowH));
                // Left, top, right and bottom in pixels of the file. Right and bottom lie just
                // outside the part, so they equal the left and top of its neighbours.
                const std::array<int32_t, 4> source{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                    static_cast<int32_t>(x + colW),
                                                    static_cast<int32_t>(y + rowH)};
                EXPECT_EQ(p.sourceRect, source);
                EXPECT_FLOAT_EQ(p.partUvRect[0], static_cast<float>(x) / paddedW);
                EXPECT_FLOAT_EQ(p.partUvRect[1], static_cast<float>(y) / paddedH);
                EXPECT_FLOAT_EQ(p.partUvRect[2], static_cast<float>(x + colW) / paddedW);
                EXPECT_FLOAT_EQ(p.partUvRect[3], static_cast<float>(y + rowH) / paddedH);
                // A point of the whole picture maps into the part's own texture.
                const float u = (x + colW * 0.5f) / paddedW;
                // In a part, uv holds an offset in its first two values and a scale in the last
                // two, not a rectangle. For the second column of the 130x70 case, the middle is u
                // = (64 + 32) / 256 = 0.375 of the whole. A scale of 256 / 64 = 4 gives 1.5, and
                // the offset 1 leaves 0.5, the middle of the part.
                EXPECT_FLOAT_EQ(u * p.uv[2] - p.uv[0], (colW * 0.5f) / partW);
                const float v = (y + rowH * 0.5f) / paddedH;
                EXPECT_FLOAT_EQ(v * p.uv[3] - p.uv[1], (rowH * 0.5f) / partH);
                x += colW;
                ++k;
            }
            // The columns end exactly at the picture's right edge, so nothing is left out at the
            // end of a row. The rows are checked the same way after the loop.
            EXPECT_EQ(x, c.width);
            y += rowH;
        }
        EXPECT_EQ(y, c.height);

        // Dropping the split image frees all its parts.
        const std::set<int32_t> parts = whole.children;
        // The part handles had to be copied before this call, because dropping the split image
        // also empties its set of children.
        engine->DropTexture(split);
        for (int32_t handle : parts) EXPECT_EQ(engine->texture(handle).refCount, 0);
        EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), countBefore);
        // The kind goes back to plain, so the next texture to take this slot does not pass for a
        // split one.
        EXPECT_EQ(engine->texture(split).kind, TEXTURE_PLAIN);
        EXPECT_TRUE(engine->texture(split).children.empty());
    }
}

TEST_F(ImageTest, ASplitThatFindsNoRoomForItsPartsGivesBackWhatItMade) {
    ASSERT_TRUE(pictures.Write(At("gfx/big.png"), 300, 100, Pattern));
    ASSERT_NO_FATAL_FAILURE(Start());
    engine->SetLimits(128, 128, true);
    // One tiny image serves to fill the table, since each texture made from it takes a slot of its
    // own.
    const int image = engine->CreateImage(1, 1);
    // Leave two free slots: the split image and one part fit, three parts do not.
    for (int i = 0; i < EngineImpl::kTextureCapacity - 2; ++i)
        ASSERT_EQ(engine->CreateTextureFromImage(image, 0), i);
    // The whole takes one of the two free slots and the first part the other. The next part finds
    // none, and the load must then undo both and not return a picture with holes.
    EXPECT_EQ(engine->LoadTexture(L"gfx/big", 0), -1);
    EXPECT_TRUE(HasLogLine(L"Can't load 'gfx/big'"));
    for (int slot = EngineImpl::kTextureCapacity - 2; slot < EngineImpl::kTextureCapacity; ++slot) {
        EXPECT_EQ(engine->texture(slot).refCount, 0);
        EXPECT_EQ(engine->texture(slot).texture, nullptr);
    }
    // With no slot at all, the load fails at once.
    ASSERT_GE(engine->CreateTextureFromImage(image, 0), 0);
    // That both of these calls succeed shows that the two slots given back can really be used
    // again. After them the table is full.
    ASSERT_GE(engine->CreateTextureFromImage(image, 0), 0);
    EXPECT_EQ(engine->CreateTextureFromImage(image, 0), -1);
    ASSERT_TRUE(pictures.Fill(At("gfx/small.png"), 4, 4, 0xFFFFFFFFu));
    EXPECT_EQ(engine->LoadTexture(L"gfx/small", 0), -1);
    EXPECT_TRUE(HasLogLine(L"Can't load 'gfx/small'"));
}

// ---- Loading by name --------------------------------------------------------------

TEST_F(ImageTest, TextureNamesAreNormalPathsWithoutPngOrJpgEndings) {
    struct Case {
        // The path as a caller may write it, with any case, backslashes or doubled slashes.
        const wchar_t* path;
        // The file on disk that the path must lead to.
        const char* file;
        // The name stored in the entry, which is also the key for finding the texture again.
        const wchar_t* name;
    };
    // Only .png and .jpg are taken off the name. The endings .tga and .jpeg stay part of it, so
    // gfx/a.tga is found here as gfx/a.tga.png. In gfx.v2/e the dot belongs to a folder and does
    // not start an ending.
    const Case cases[] = {
        {L"Gfx\\UI\\Button.PNG", "gfx/ui/button.png", L"gfx/ui/button"},
        {L"gfx//b.JPG", "gfx/b.jpg", L"gfx/b"},
        {L"gfx/a.tga", "gfx/a.tga.png", L"gfx/a.tga"},
        {L"gfx/c.jpeg", "gfx/c.jpeg.png", L"gfx/c.jpeg"},
        {L"gfx/d", "gfx/d.tga", L"gfx/d"},
        {L"gfx.v2/e", "gfx.v2/e.png", L"gfx.v2/e"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(pictures.Fill(At(c.file), 4, 2, 0xFFFFFFFFu));
        const int texture = engine->LoadTexture(c.path, 0);
        ASSERT_GE(texture, 0);
        EXPECT_EQ(engine->texture(texture).name, c.name);
        EXPECT_EQ(engine->FindLoadedTexture(c.name), texture);
    }
}

TEST_F(ImageTest, LoadingANameAgainSharesTheTexture) {
    ASSERT_TRUE(pictures.Fill(At("gfx/x.png"), 8, 8, 0xFFFFFFFFu));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int first = engine->LoadTexture(L"gfx/x.png", 1);
    // Both spellings come down to gfx/x, so the second load adds a reference to the first texture.
    // Its own second argument, 0, is ignored: the user data stays the 1 of the first load.
    const int second = engine->LoadTexture(L"GFX/X", 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(engine->texture(first).refCount, 2);
    EXPECT_EQ(engine->GetTextureUserData(first), reinterpret_cast<void*>(1));
    // The total counts textures and not references, so it stays at 1 with two holders.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 1);
    // The name is looked up exactly as it is stored.
    EXPECT_EQ(engine->FindLoadedTexture(L"gfx/X"), -1);

    engine->DropTexture(first);
    EXPECT_EQ(engine->texture(first).refCount, 1);
    engine->DropTexture(first);
    EXPECT_EQ(engine->texture(first).refCount, 0);
    // The name goes with the last reference. Were it kept, as it is for images, the freed slot
    // could still answer to gfx/x.
    EXPECT_TRUE(engine->texture(first).name.empty());
    EXPECT_EQ(engine->FindLoadedTexture(L"gfx/x"), -1);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 0);
    EXPECT_EQ(engine->GrabTexture(first), 0);

    const int again = engine->LoadTexture(L"gfx/x", 0);
    // The file is loaded afresh into the slot that came free, and the count starts at 1 again.
    EXPECT_EQ(again, first);
    EXPECT_EQ(engine->texture(again).refCount, 1);
}

TEST(TextureVariants, HdAndSdFilesReportTheLogicalSize) {
    struct Case {
        int scaleMode;
        const char* file;
        uint32_t w, h;
        int logicalW, logicalH;
    };
    // The logical size is half the file's for an HD file, twice for an SD file, and the same for a
    // plain one. Halves are rounded down: 201x101 reports 100x50. A mask without a picture follows
    // the same rule.
    const Case cases[] = {
        {IEngine::SCALE_HD, "gfx/x@hd.png", 200, 100, 100, 50},
        {IEngine::SCALE_HD, "gfx/x@hd.png", 201, 101, 100, 50},
        {IEngine::SCALE_SD, "gfx/x@sd.png", 100, 50, 200, 100},
        {IEngine::SCALE_NORMAL, "gfx/x.png", 100, 50, 100, 50},
        {IEngine::SCALE_HD, "gfx/_x@hd.png", 200, 100, 100, 50},  // a mask alone
    };
    TempDir root;
    setenv("XDG_DATA_HOME", (root.path() + "/xdg").c_str(), 1);
    PictureWriter pictures;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string folder = root.path() + "/case" + std::to_string(number++);
        ASSERT_TRUE(pictures.Fill(folder + "/" + c.file, c.w, c.h, 0xFF808080u));
        auto engine = MakeImageEngine(folder);
        engine->SetScaleMode(c.scaleMode);
        engine->Init();
        // Set after Init and with a high maximum, so that none of the pictures is split and each
        // stays one plain texture.
        engine->SetLimits(65536, 65536, true);
        const int texture = engine->LoadTexture(L"gfx/x", 0);
        ASSERT_GE(texture, 0);
        int w = 0;
        int h = 0;
        ASSERT_TRUE(engine->GetTextureSize(texture, &w, &h));
        EXPECT_EQ(w, c.logicalW);
        EXPECT_EQ(h, c.logicalH);
        // The uv rectangle still covers the file's own pixels.
        EXPECT_FLOAT_EQ(engine->texture(texture).uv[2], static_cast<float>(c.w) / Pow2(c.w));
        // An image, unlike a texture, reports the file's real pixels, since its callers lock and
        // index them: 201x101 stays 201x101 here.
        const int image = engine->LoadImage(L"gfx/x");
        ASSERT_GE(image, 0);
        ASSERT_TRUE(engine->GetImageSize(image, &w, &h));
        EXPECT_EQ(w, static_cast<int>(c.w));
        EXPECT_EQ(h, static_cast<int>(c.h));
    }
}

// The cut is made in file pixels and the sizes are halved afterwards. A width of 300 at a maximum
// of 256 gives 256 and 44, reported as 128 and 22, which add up to the 150 of the whole.
TEST_F(ImageTest, SplitPartsOfAnHdFileAreHalvedToo) {
    ASSERT_TRUE(pictures.Write(At("gfx/x@hd.png"), 300, 60, Pattern));
    engine->SetScaleMode(IEngine::SCALE_HD);
    engine->Init();
    engine->SetLimits(256, 256, true);
    const int split = engine->LoadTexture(L"gfx/x", 0);
    ASSERT_GE(split, 0);
    EXPECT_EQ(engine->texture(split).kind, TEXTURE_SPLIT);
    EXPECT_EQ(engine->texture(split).width, 150);
    EXPECT_EQ(engine->texture(split).height, 30);
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int32_t part : engine->texture(split).children)
        sizes.emplace_back(engine->texture(part).width, engine->texture(part).height);
    EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{128, 30}, {22, 30}}));
}

// ---- Image copies and saving -------------------------------------------------------

class ImageCopyTest : public ImageTest {
protected:
    // The base class must run first, because it makes the engine that Start initialises. If Start
    // fails here, the framework does not run the test body.
    void SetUp() override {
        ImageTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start());
        source = engine->CreateImage(4, 4);
        target = engine->CreateImage(4, 4);
        // Each source pixel has full alpha and so is never 0. A 0 in the target therefore means
        // that the copy did not write there.
        Paint(source, Pattern);
        Paint(target, [](uint32_t, uint32_t) { return 0u; });
    }
    // Writes through the lock as the game does, with rows of exactly w pixels. The image must be
    // live, since the pointer is used without a check.
    void Paint(int image, const PictureWriter::Colours& colour) {
        auto* pixels = static_cast<uint32_t*>(engine->LockImage(image));
        int w = 0;
        int h = 0;
        engine->GetImageSize(image, &w, &h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[y * w + x] = colour(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        engine->UnlockImage(image);
    }
    // Target pixels that hold source pixels: (tx, ty) -> (sx, sy); all others 0.
    void ExpectTarget(const std::vector<std::array<int, 4>>& copied) {
        // Reads all sixteen pixels of the 4x4 target, so writes outside the expected area are
        // caught as well. With an empty list, the whole target must be 0.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                uint32_t expected = 0;
                for (const auto& m : copied)
                    if (m[0] == x && m[1] == y)
                        expected = Pattern(static_cast<uint32_t>(m[2]), static_cast<uint32_t>(m[3]));
                EXPECT_EQ(PixelOf(target, x, y), expected) << x << "," << y;
            }
    }
    int source = -1;
    int target = -1;
};

TEST_F(ImageCopyTest, RectangleLandsAtThePosition) {
    const int position[2] = {0, 2};
    // The rectangle includes its last column and row: 1, 1, 2, 2 is two by two pixels, not one.
    // The sourceRect of a texture part, by contrast, stops before its right and bottom.
    const int rect[4] = {1, 1, 2, 2};
    ASSERT_TRUE(engine->CopyImageRect(source, target, position, rect));
    ExpectTarget({{0, 2, 1, 1}, {1, 2, 2, 1}, {0, 3, 1, 2}, {1, 3, 2, 2}});
}

TEST_F(ImageCopyTest, CopiesReachingOutsideEitherImageAreCut) {
    // Pixel (0, 0) of the source falls outside the target, and (1, 1) lands on (0, 0). Three by
    // three pixels remain, and the target's last row and column are not written.
    const int before[2] = {-1, -1};
    ASSERT_TRUE(engine->CopyImage(source, target, before));
    std::vector<std::array<int, 4>> shifted;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) shifted.push_back({x, y, x + 1, y + 1});
    ExpectTarget(shifted);

    Paint(target, [](uint32_t, uint32_t) { return 0u; });
    const int corner[2] = {3, 3};
    // The source has only rows and columns 2 and 3 of this rectangle. Placed at (3, 3), just the
    // first of those four pixels fits in the target.
    const int beyond[4] = {2, 2, 100, 100};
    ASSERT_TRUE(engine->CopyImageRect(source, target, corner, beyond));
    ExpectTarget({{3, 3, 2, 2}});

    Paint(target, [](uint32_t, uint32_t) { return 0u; });
    // Values at which simple sums leave the range of int: the rectangle below is 2^31 + 1 pixels
    // wide, and adding its right edge to this position gives 2^31. The cut must not wrap round
    // into a valid area. Nothing is copied, and the call still answers true.
    const int far[2] = {1 << 30, -(1 << 30)};
    const int huge[4] = {-(1 << 30), 0, 1 << 30, 1 << 30};
    ASSERT_TRUE(engine->CopyImageRect(source, target, far, huge));
    ExpectTarget({});
}

TEST_F(ImageCopyTest, ScaledAndFilteredCopies) {
    const int small = engine->CreateImage(2, 2);
    // Four distinct pixels. Scaled to 4x4, each covers a block of two by two, so target (3, 3)
    // shows small (1, 1), which is Pattern(2, 2).
    Paint(small, [](uint32_t x, uint32_t y) { return Pattern(x * 2, y * 2); });
    ASSERT_TRUE(engine->CopyImageScaled(small, target, 4, 4));
    EXPECT_EQ(PixelOf(target, 0, 0), Pattern(0, 0));
    EXPECT_EQ(PixelOf(target, 3, 3), Pattern(2, 2));
    // A size that does not fit the destination writes nothing.
    Paint(target, [](uint32_t, uint32_t) { return 0u; });
    EXPECT_FALSE(engine->CopyImageScaled(small, target, 5, 4));
    ExpectTarget({});

    // A single colour, because any average of equal pixels gives that colour again. The check then
    // does not depend on how the filter weighs them.
    Paint(source, [](uint32_t, uint32_t) { return 0xFF204060u; });
    ASSERT_TRUE(engine->CopyImageFiltered(source, small));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelOf(small, x, y), 0xFF204060u);
}

TEST_F(ImageCopyTest, SavedImagesReadBackTheSame) {
    for (const char* file : {"saved.png", "saved.tga"}) {
        SCOPED_TRACE(file);
        const std::wstring path = testsupport::Wide(At(file));
        ASSERT_TRUE(engine->SaveImage(source, path.c_str()));
        // An absolute path with its extension is found as the exact name, and the comparison then
        // leaves the alpha byte out.
        const int back = engine->LoadImage(path.c_str());
        ASSERT_GE(back, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(PixelOf(back, x, y) & 0x00FFFFFFu,
                          Pattern(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0x00FFFFFFu);
        engine->DropImage(back);
    }
    // The extension selects the writer, and one that no writer knows makes the save fail.
    EXPECT_FALSE(engine->SaveImage(source, testsupport::Wide(At("saved.unknown")).c_str()));
    // The writers know more formats than the engine reads back.
    EXPECT_TRUE(engine->SaveImage(source, testsupport::Wide(At("saved.bmp")).c_str()));
    EXPECT_EQ(engine->LoadImage(testsupport::Wide(At("saved.bmp")).c_str()), -1);
}

// ---- Texture updates and totals --------------------------------------------------

TEST_F(ImageTest, UpdatingATextureGivesItANewDriverTexture) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int image = engine->CreateImage(8, 8);
    const int texture = engine->CreateTextureFromImage(image, 0);
    ASSERT_GE(texture, 0);
    const std::array<float, 4> uv = engine->texture(texture).uv;
    EXPECT_TRUE(engine->UpdateTextureFromImage(texture, image));
    EXPECT_NE(engine->texture(texture).texture, nullptr);
    EXPECT_EQ(engine->texture(texture).uv, uv);
    EXPECT_EQ(engine->texture(texture).name, L"created0000");
    // One more than at the start: the old driver texture was removed when the new one was made,
    // not left beside it.
    ASSERT_EQ(engine->driver()->getTextureCount(), baseTextures + 1);
    // Looks for the entry's pointer among the driver's textures, which shows that the entry holds
    // the new texture and not the one removed.
    bool inDriver = false;
    for (irr::u32 i = 0; i < engine->driver()->getTextureCount(); ++i)
        inDriver |= engine->driver()->getTextureByIndex(i) == engine->texture(texture).texture;
    EXPECT_TRUE(inDriver);

    // Only plain textures are updated.
    ASSERT_TRUE(pictures.Write(At("gfx/big.png"), 100, 10, Pattern));
    // With a maximum of 64 the picture, 100 wide, has to be split, which gives a texture that is
    // not plain.
    engine->SetLimits(64, 64, true);
    const int split = engine->LoadTexture(L"gfx/big", 0);
    ASSERT_EQ(engine->texture(split).kind, TEXTURE_SPLIT);
    EXPECT_FALSE(engine->UpdateTextureFromImage(split, image));
}

// One texture of each origin: a plain file, a file that is split at this limit, and one made from
// an image. The split one brings driver textures that the texture count does not show but that
// must be freed all the same.
TEST_F(ImageTest, TotalsReturnToZeroWhenEverythingIsDropped) {
    ASSERT_TRUE(pictures.Fill(At("gfx/a.png"), 8, 8, 0xFFFFFFFFu));
    ASSERT_TRUE(pictures.Write(At("gfx/big.png"), 200, 10, Pattern));
    ASSERT_NO_FATAL_FAILURE(Start());
    engine->SetLimits(64, 64, true);
    const int image = engine->CreateImage(8, 8);
    const std::vector<int> textures = {engine->LoadTexture(L"gfx/a", 0),
                                       engine->LoadTexture(L"gfx/big", 0),
                                       engine->CreateTextureFromImage(image, 0)};
    for (int t : textures) ASSERT_GE(t, 0);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 3);
    for (int t : textures) engine->DropTexture(t);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 0);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY), 0);
    // The driver's own count also covers the parts of the split picture, so a part left behind
    // would show here even if the engine's totals were 0. The image is still held and does not
    // enter into any of these totals.
    EXPECT_EQ(engine->driver()->getTextureCount(), baseTextures);
}

}  // namespace
