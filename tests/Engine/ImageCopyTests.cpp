// The padded copies that textures are made from: the copy that clears only
// what its rectangle leaves gives the same bytes, row ends included, as the
// copy into a wholly cleared image.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ImageCopy.h"

namespace {

using irr::video::IImage;

// The earlier form, kept as the reference: everything cleared, then copied.
IImage* CopyIntoClearedImage(irr::video::IVideoDriver* driver, IImage* source, uint32_t width, uint32_t height,
                             const irr::core::rect<irr::s32>& sourceRect) {
    IImage* image = driver->createImage(source->getColorFormat(), irr::core::dimension2du(width, height));
    if (!image) return nullptr;
    void* pixels = image->lock();
    if (pixels) std::memset(pixels, 0, image->getImageDataSizeInBytes());
    image->unlock();
    source->copyTo(image, irr::core::position2di(0, 0), sourceRect, nullptr);
    return image;
}

class ImageCopyOracle : public ::testing::Test {
protected:
    void SetUp() override {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        device = irr::createDeviceEx(params);
        ASSERT_NE(device, nullptr);
        driver = device->getVideoDriver();
    }
    void TearDown() override {
        if (device) device->drop();
    }

    // Every byte differs from its neighbours, the alpha too, none of them 0.
    IImage* Source(irr::video::ECOLOR_FORMAT format, uint32_t width, uint32_t height) {
        IImage* image = driver->createImage(format, irr::core::dimension2du(width, height));
        auto* bytes = static_cast<uint8_t*>(image->lock());
        for (uint32_t i = 0; i < image->getImageDataSizeInBytes(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 % 251 + 1);
        image->unlock();
        return image;
    }

    irr::IrrlichtDevice* device = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
};

TEST_F(ImageCopyOracle, PaddedAndCutCopiesMatchTheWhollyClearedCopy) {
    struct Case {
        irr::video::ECOLOR_FORMAT format;
        uint32_t sourceW, sourceH, width, height;
        irr::s32 left, top, right, bottom;
    };
    const Case cases[] = {
        // Padding a whole picture to powers of two, wider, taller, both, neither.
        {irr::video::ECF_A8R8G8B8, 300, 200, 512, 256, 0, 0, 300, 200},
        {irr::video::ECF_A8R8G8B8, 64, 20, 64, 32, 0, 0, 64, 20},
        {irr::video::ECF_A8R8G8B8, 33, 64, 64, 64, 0, 0, 33, 64},
        {irr::video::ECF_A8R8G8B8, 1, 1, 1, 1, 0, 0, 1, 1},
        {irr::video::ECF_A8R8G8B8, 300, 200, 512, 512, 0, 0, 300, 200},
        // The parts of a split picture, inside it and at its far corner.
        {irr::video::ECF_A8R8G8B8, 130, 70, 64, 64, 64, 0, 128, 64},
        {irr::video::ECF_A8R8G8B8, 130, 70, 2, 8, 128, 64, 130, 70},
        // A rectangle larger than the image it goes to.
        {irr::video::ECF_A8R8G8B8, 100, 100, 64, 32, 0, 0, 100, 100},
        // Rectangles reaching out of the source, and an empty one.
        {irr::video::ECF_A8R8G8B8, 40, 30, 64, 32, 20, 10, 60, 40},
        {irr::video::ECF_A8R8G8B8, 40, 30, 64, 32, -5, -5, 30, 20},
        {irr::video::ECF_A8R8G8B8, 40, 30, 64, 32, 10, 10, 10, 20},
        // Other formats, whose copies are not relied on.
        {irr::video::ECF_R8G8B8, 30, 17, 32, 32, 0, 0, 30, 17},
        {irr::video::ECF_A1R5G5B5, 30, 17, 32, 32, 0, 0, 30, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceW) + "x" + std::to_string(c.sourceH) + " to " + std::to_string(c.width) +
                     "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        IImage* source = Source(c.format, c.sourceW, c.sourceH);
        const irr::core::rect<irr::s32> rect(c.left, c.top, c.right, c.bottom);
        IImage* expected = CopyIntoClearedImage(driver, source, c.width, c.height, rect);
        IImage* made = imagecopy::CopyIntoNewImage(driver, source, c.width, c.height, rect);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->getColorFormat(), expected->getColorFormat());
        ASSERT_EQ(made->getDimension(), expected->getDimension());
        ASSERT_EQ(made->getImageDataSizeInBytes(), expected->getImageDataSizeInBytes());
        EXPECT_EQ(std::memcmp(made->lock(), expected->lock(), made->getImageDataSizeInBytes()), 0);
        made->unlock();
        expected->unlock();
        made->drop();
        expected->drop();
        source->drop();
    }
}

TEST_F(ImageCopyOracle, SizesBeyondWhatMemoryCanAddressMakeNoImage) {
    IImage* source = Source(irr::video::ECF_A8R8G8B8, 4, 4);
    EXPECT_EQ(imagecopy::CopyIntoNewImage(driver, source, 0, 4, irr::core::rect<irr::s32>(0, 0, 4, 4)), nullptr);
    EXPECT_EQ(imagecopy::CopyIntoNewImage(driver, source, 0x40000, 0x40000, irr::core::rect<irr::s32>(0, 0, 4, 4)),
              nullptr);
    source->drop();
}

}  // namespace
