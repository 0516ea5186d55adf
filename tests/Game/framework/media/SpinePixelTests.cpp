// The shipped dwarf skeleton on a real OpenGL device, from the shipped
// archive: drawn in two poses, read back from the frame, compared. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "PixelFixtures.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"

namespace {

class SpinePixels : public pixeltest::PixelTest {
protected:
    void PrepareFolder() override {
        std::filesystem::copy_file(TOLVANE_MAIN_PAK, std::filesystem::path(dir.path()) / "main.pak");
    }
    void TearDown() override {
        SpineAnimator::ClearInstance();
        PixelTest::TearDown();
    }

    // One frame of the entity at (400, 450), five times its size.
    std::vector<uint8_t> Shot(SpineAnimationEntity& dwarf) {
        Frame([this, &dwarf] {
            engine->SetMaterial(1);
            engine->SetColor(255, 255, 255, 255);
            dwarf.Draw(vec2<float>(400, 450), false, 0);
        });
        return pixels;
    }
    static bool Near(uint32_t rgb, uint32_t expected, int tolerance = 24) {
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((rgb >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance) return false;
        }
        return true;
    }
};

TEST_F(SpinePixels, TheDwarfStandsAndDigs) {
    SpineAnimator* animator = SpineAnimator::Instance();
    Ref<SpineAnimationEntity> dwarf(animator->CreateEntity(animator->FindAnimation("dwarf")));
    ASSERT_TRUE(dwarf);
    ASSERT_TRUE(dwarf->SetSkin("miner"));
    dwarf->SetScale(5);

    ASSERT_TRUE(dwarf->SetAnimationByName("idle", true));
    dwarf->Update(true, 0);
    const std::vector<uint8_t> standing = Shot(*dwarf);
    ASSERT_TRUE(dwarf->SetAnimationByName("dig", false));
    dwarf->Update(true, 0.3f);
    const std::vector<uint8_t> digging = Shot(*dwarf);

    // Black around him; the same boots and legs in both poses; the tunic
    // beside the arm; the belt's buckle shows once the arm is raised.
    struct Probe {
        int x, y;
        uint32_t standing, digging;
    };
    const Probe probes[] = {
        {50, 50, 0x000000, 0x000000},   {750, 550, 0x000000, 0x000000},
        {385, 430, 0x2d1f13, 0x2d1f13},  // the back boot, in the slot's grey
        {385, 380, 0x1c3855, 0x1c3855},  // the back leg
        {370, 280, 0x3a6a9a, 0x2f5983},  // the tunic; the back arm swings over it
        {395, 307, 0x6d552a, 0xf0c040},  // the hand over the belt, then the buckle
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(Near(At(standing, p.x, p.y), p.standing)) << std::hex << At(standing, p.x, p.y) << std::dec
                                                               << " standing at " << p.x << "," << p.y;
        EXPECT_TRUE(Near(At(digging, p.x, p.y), p.digging)) << std::hex << At(digging, p.x, p.y) << std::dec
                                                             << " digging at " << p.x << "," << p.y;
    }
    // The pick's stone head: held forward at the hip, then raised behind the head.
    auto stone = [this](const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += Near(At(frame, x, y), 0x9a938a, 30);
        return count;
    };
    EXPECT_GT(stone(standing, 460, 295, 505, 345), 20);
    EXPECT_EQ(stone(digging, 460, 295, 505, 345), 0);
    EXPECT_EQ(stone(standing, 330, 135, 372, 178), 0);
    EXPECT_GT(stone(digging, 330, 135, 372, 178), 20);
}

}  // namespace
