// Fixtures of the image, texture and atlas tests: an engine that shows its
// tables, and picture files written by the graphics library's own writers.
#pragma once

#include <irrlicht.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace imagetest {

class ImageTestEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;

    EngineTextureEntry& texture(int handle) { return textures_.at(static_cast<size_t>(handle)); }
    EngineImageEntry& image(int handle) { return images_.at(static_cast<size_t>(handle)); }
    const std::vector<AtlasSheet>& atlasSheets() const { return atlasSheets_; }
    const std::vector<AtlasImage>& atlasImages() const { return atlasImages_; }
    irr::video::IVideoDriver* driver() const { return driver_; }
    int cursorImage() const { return cursorImage_; }

    // Device limits as a device would report them.
    void SetLimits(uint32_t maxWidth, uint32_t maxHeight, bool nonSquare) {
        maxTextureWidth_ = maxWidth;
        maxTextureHeight_ = maxHeight;
        nonSquareTextures_ = nonSquare;
    }
    void SetTextureSizeLimit(uint32_t limit) { textureSizeLimit_ = limit; }

    // The device re-creation of a video-mode switch, without the main loop.
    bool RecreateDevice() {
        SuspendGraphics();
        CloseDevice();
        if (!CreateDevice()) return false;
        ResumeGraphics();
        return true;
    }

    // Hook answers: the cursor hook refuses every image when set.
    bool refuseCursor = false;
    int cursorCalls = 0;
    bool setSystemCursor(irr::video::IImage* image, int, int) override {
        ++cursorCalls;
        return !(refuseCursor && image);
    }
};

inline std::unique_ptr<ImageTestEngine> MakeImageEngine(const std::string& folder,
                                                        bool nullDevice = true) {
    if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    auto engine = std::make_unique<ImageTestEngine>(testsupport::Wide(folder), nullDevice);
    engine->Construct();
    return engine;
}

// The engine over a temporary program folder; Start makes the device.
class ImageEngineFixture : public ::testing::Test {
protected:
    void SetUp() override { engine = MakeImageEngine(dir.path()); }

    // Makes the device; limits as a large device with any texture shape.
    void Start(int scaleMode = 0) {
        if (scaleMode != 0) engine->SetScaleMode(scaleMode);
        engine->Init();
        ASSERT_TRUE(engine->HasDevice());
        engine->SetLimits(65536, 65536, true);
        baseTextures = engine->driver()->getTextureCount();
    }

    std::string At(const std::string& relative) const { return dir.path() + "/" + relative; }

    bool HasLogLine(const std::wstring& text) const {
        for (const std::wstring& line : engine->QueuedLogLines())
            if (line.find(text) != std::wstring::npos) return true;
        return false;
    }

    testsupport::TempDir dir;
    std::unique_ptr<ImageTestEngine> engine;
    irr::u32 baseTextures = 0;  // the library's own, such as its font
};

// Writes picture files with the graphics library's writers, the format chosen
// by the file name's extension.
class PictureWriter {
public:
    PictureWriter() {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        device_ = irr::createDeviceEx(params);
    }
    ~PictureWriter() {
        if (device_) device_->drop();
    }
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    using Colours = std::function<uint32_t(uint32_t x, uint32_t y)>;

    // A width x height picture at path with colour(x, y) as ARGB.
    bool Write(const std::string& path, uint32_t width, uint32_t height, const Colours& colour,
               irr::video::ECOLOR_FORMAT format = irr::video::ECF_A8R8G8B8) const {
        irr::video::IVideoDriver* driver = device_->getVideoDriver();
        irr::video::IImage* image =
            driver->createImage(format, irr::core::dimension2du(width, height));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                image->setPixel(x, y, irr::video::SColor(colour(x, y)));
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            std::error_code ignored;
            std::filesystem::create_directories(path.substr(0, slash), ignored);
        }
        const bool written = driver->writeImageToFile(image, irr::io::path(path.c_str()));
        image->drop();
        return written;
    }

    bool Fill(const std::string& path, uint32_t width, uint32_t height, uint32_t argb) const {
        return Write(path, width, height, [argb](uint32_t, uint32_t) { return argb; });
    }

    // The bytes such a picture file holds.
    std::string Bytes(const std::string& scratchPath, uint32_t width, uint32_t height,
                      const Colours& colour) const {
        if (!Write(scratchPath, width, height, colour)) return {};
        std::ifstream in(scratchPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    irr::IrrlichtDevice* device_ = nullptr;
};

// One PNG chunk: length, type, data and the checksum over type and data.
inline std::string PngChunk(const char* type, const std::string& data) {
    std::string chunk(4, '\0');
    for (int i = 0; i < 4; ++i)
        chunk[static_cast<size_t>(i)] = static_cast<char>(data.size() >> (24 - 8 * i));
    const std::string body = std::string(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                            static_cast<uInt>(body.size()));
    chunk += body;
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<char>(crc >> (24 - 8 * i)));
    return chunk;
}

// The signature and a sound header of a width x height 8-bit RGBA PNG.
inline std::string PngHeaderOnly(uint32_t width, uint32_t height) {
    std::string header;
    for (uint32_t value : {width, height})
        for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>(value >> (24 - 8 * i)));
    header += std::string("\x08\x06\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
}

// A colour that tells every pixel of a picture apart.
inline uint32_t Pattern(uint32_t x, uint32_t y) {
    return 0xFF000000u | ((x * 7u) & 0xFFu) << 16 | ((y * 13u) & 0xFFu) << 8 | ((x + y) & 0xFFu);
}

}  // namespace imagetest
