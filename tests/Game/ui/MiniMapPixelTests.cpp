// The minimap as a player sees it: the real game on a real OpenGL device
// draws the panel's map, every sample's square in its class's colour (the
// sky's in the map's background), a run of equal samples drawn as one quad
// showing the same pixels as a quad each would. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DialogPixelFixture.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/FastPanelDialog.h"
#include "ui/MiniMap.h"

namespace {

class MiniMapPixels : public gametest::DialogPixelTest {
protected:
    ~MiniMapPixels() override { MiniMap::ClearInstance(); }
};

struct MapPixel {
    int r, g, b;
};

MapPixel MapPixelOf(int32_t kind) {
    switch (kind) {
        case MiniMap::CLASS_UNREVEALED: return {0, 0, 0};
        case MiniMap::CLASS_SKY: return {33, 143, 174};
        case MiniMap::CLASS_UNDERGROUND: return {59, 28, 5};
        case MiniMap::CLASS_BACK_WALL: return {134, 63, 11};
        case MiniMap::CLASS_SOLID: return {176, 84, 15};
        case MiniMap::CLASS_ICE: return {206, 236, 255};
        default: return {255, 255, 255};
    }
}

TEST_F(MiniMapPixels, EverySampleShowsItsClassColour) {
    StartInPlay();
    MiniMap* map = MiniMap::Instance();
    ASSERT_TRUE(map->shown);
    // The panel gave the map its size as it drew; the update fits it.
    Step(1);
    ASSERT_GT(map->width, 0.0f);
    ASSERT_GT(map->gridWidth, 0);
    const std::vector<uint8_t> frame = Frame();
    const float sx = static_cast<float>(width) / screenW;
    const float sy = static_cast<float>(height) / screenH;
    const float w = map->width / static_cast<float>(map->gridWidth);
    const float h = map->height / static_cast<float>(map->gridHeight);
    ASSERT_GE(w * sx, 1.0f) << "a sample is at least a window pixel wide";

    // The centre pixel of every sample within the outer ring, on which the
    // border's lines lie; the home box, the dots, the view's frame and the
    // panel's own frame cover a few of them.
    int checked = 0;
    int matching = 0;
    std::string firstMiss;
    for (int row = 1; row + 1 < map->gridHeight; ++row)
        for (int column = 1; column + 1 < map->gridWidth; ++column) {
            const int px = static_cast<int>((map->left + (static_cast<float>(column) + 0.5f) * w) * sx);
            const int py = static_cast<int>((map->top + (static_cast<float>(row) + 0.5f) * h) * sy);
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            const size_t at = (static_cast<size_t>(height - 1 - py) * width + px) * 4;
            const MapPixel expected = MapPixelOf(map->cells[static_cast<size_t>(column + row * map->gridWidth)]);
            ++checked;
            const bool same = std::abs(frame[at] - expected.r) <= 2 && std::abs(frame[at + 1] - expected.g) <= 2 &&
                              std::abs(frame[at + 2] - expected.b) <= 2;
            matching += same;
            if (!same && firstMiss.empty())
                firstMiss = std::to_string(column) + ", " + std::to_string(row) + ": " + std::to_string(frame[at]) +
                            " " + std::to_string(frame[at + 1]) + " " + std::to_string(frame[at + 2]);
        }
    ASSERT_EQ(checked, (map->gridWidth - 2) * (map->gridHeight - 2)) << "the whole map lies in the window";
    EXPECT_GE(matching, checked * 95 / 100) << "first miss " << firstMiss;
}

// The map's picture lies in the middle of its frame: the panel places it by
// the centre of its layout object less half the fitted size.
TEST_F(MiniMapPixels, ThePictureSitsInTheMiddleOfItsFrame) {
    StartInPlay();
    Step(1);
    MiniMap* map = MiniMap::Instance();
    ASSERT_TRUE(game->hud && game->hud->minimapBorder);
    ASSERT_GT(map->width, 0.0f);
    const vec2<float> frameCentre = game->hud->minimapBorder->GetWorldPosition();
    const vec2<float> frameSize = game->hud->minimapBorder->GetSize();
    EXPECT_NEAR(map->left + map->width / 2, frameCentre.x, 1.0f);
    EXPECT_NEAR(map->top + map->height / 2, frameCentre.y, 1.0f);
    EXPECT_LE(map->width, frameSize.x);
    EXPECT_LE(map->height, frameSize.y);

    // And on screen: the frame's corners, just inside, show the map's sky or
    // ground, not the level behind it.
    const std::vector<uint8_t> frame = Frame();
    const float sx = static_cast<float>(width) / screenW;
    const float sy = static_cast<float>(height) / screenH;
    const auto pixelAt = [&](float x, float y) {
        const int px = static_cast<int>(x * sx), py = static_cast<int>(y * sy);
        const size_t at = (static_cast<size_t>(height - 1 - py) * width + px) * 4;
        return MapPixel{frame[at], frame[at + 1], frame[at + 2]};
    };
    const MapPixel sky = MapPixelOf(MiniMap::CLASS_SKY);
    const MapPixel topLeft = pixelAt(map->left + 6, map->top + 6);
    EXPECT_TRUE(std::abs(topLeft.r - sky.r) <= 2 && std::abs(topLeft.g - sky.g) <= 2 && std::abs(topLeft.b - sky.b) <= 2)
        << "the map's upper left is its sky: " << topLeft.r << " " << topLeft.g << " " << topLeft.b;
}

}  // namespace
