// The size and offset of a type's picture fitted into a cell-sized box.
#include <gtest/gtest.h>

#include <cmath>

#include "DataFixtures.h"
#include "world/World.h"

namespace {

class TypeImageSizeTest : public datatest::DataTest {
protected:
    Properties Parsed(const std::string& properties) {
        engXml document;
        EXPECT_TRUE(document.Parse("<t properties='" + properties + "'/>"));
        Properties record;
        ParseProperties(record, document.root);
        return record;
    }
};

TEST_F(TypeImageSizeTest, SizingPropertiesAndAlignment) {
    const struct {
        const char* properties;
        int w, h;
        bool mirrored;
        float scale;
        float x, y, width, height;
    } cases[] = {
        {"scale=0.5", 64, 32, false, 1.0f, 10, 15, 20, 10},
        {"scale_yaxis", 20, 40, false, 1.0f, -1, -1, 20, 40},  // offsets untouched
        {"scale_xaxis", 40, 20, false, 1.0f, -1, -1, 40, 20},
        {"align=right", 20, 20, false, 1.0f, 0, 0, 40, 40},
        {"align=right", 20, 10, true, 1.0f, 0, 0, 80, 40},
        {"align=left", 20, 10, true, 1.0f, -40, 0, 80, 40},
        {"", 20, 10, false, 2.0f, -1, -1, 80, 80},
        {"scale_yaxis,draw_offset_x=3,draw_offset_y=-2", 20, 40, false, 1.0f, 2, -3, 20, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.properties) + (c.mirrored ? " mirrored" : ""));
        float x = -1.0f, y = -1.0f, width = 0.0f, height = 0.0f;
        ComputeTypeImageSize(Parsed(c.properties), c.w, c.h, c.mirrored, x, y, width, height, c.scale, 40.0f);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_FLOAT_EQ(height, c.height);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

// "max_image" as defined scales by the image's own width over the limit:
// a 20-wide image under a limit of 40 is drawn at half its size squared.
// Our content does not use it. A zero image size or a limit of 0 or less
// keeps the box: nothing is divided by zero.
TEST_F(TypeImageSizeTest, MaxImageAndZeroSizesKeepTheBox) {
    const struct {
        const char* properties;
        int w, h;
        float width, height;
    } cases[] = {
        {"max_image=40", 20, 10, 10, 5},
        {"max_image=0", 20, 10, 40, 40},
        {"max_image=-5", 20, 10, 40, 40},
        {"scale=0.5", 0, 0, 40, 40},
        {"scale_yaxis", 20, 0, 40, 40},
        {"scale_xaxis", 0, 20, 40, 40},
        {"align=right", 0, 0, 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
        ComputeTypeImageSize(Parsed(c.properties), c.w, c.h, false, x, y, width, height, 1.0f, 40.0f);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_FLOAT_EQ(height, c.height);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    }
}

}  // namespace
