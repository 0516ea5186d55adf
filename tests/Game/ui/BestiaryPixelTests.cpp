// The diary's bestiary as the player sees it: the real game over the shipped
// archives on a real OpenGL device, the diary opened on the bestiary over a
// level in play with every listed creature met. Each of them shows a
// portrait of its own, unlike the others. Needs a display; skipped without
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "DialogPixelFixture.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "ui/DiaryDialog.h"

namespace {

std::vector<int32_t> shownMet;

class BestiaryPixels : public gametest::DialogPixelTest {
protected:
    ~BestiaryPixels() override { shownMet.clear(); }

    // The window's pixels of a region, row by row.
    std::vector<uint8_t> Cut(const std::vector<uint8_t>& frame, const gametest::PixelRegion& r) const {
        std::vector<uint8_t> out;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(at),
                           frame.begin() + static_cast<std::ptrdiff_t>(at + 3));
            }
        return out;
    }
    // The mean difference of the colour channels of two cut regions.
    static double Apart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        const size_t n = std::min(a.size(), b.size());
        long sum = 0;
        for (size_t i = 0; i < n; ++i) sum += std::abs(a[i] - b[i]);
        return n ? static_cast<double>(sum) / static_cast<double>(n) : 0.0;
    }
};

TEST_F(BestiaryPixels, EachListedCreatureShowsAPortraitOfItsOwn) {
    StartInPlay();
    const std::vector<std::string> kinds = {"goblin",    "zombie",        "skeleton", "spider",     "slug",
                                            "sheep",     "chicken",       "frostling", "skeleton_boss",
                                            "mummy",     "mummy_boss",    "zombie_boost", "cave_goblin_green",
                                            "orc",       "dragon_guard"};
    shownMet.clear();
    for (const std::string& kind : kinds) shownMet.push_back(static_cast<int32_t>(HashStringBase<32>(kind).hash));
    g_ProfileAccess.metCreatures = [] { return &shownMet; };
    std::vector<int> pages = {DiaryDialog::BESTIARY};
    game->OpenDiaryDialog(pages);
    DiaryDialog* diary = game->diaryDialog.Get();
    ASSERT_NE(diary, nullptr);
    Step(20);
    ASSERT_EQ(diary->tab, DiaryDialog::BESTIARY);
    ASSERT_EQ(diary->bestiaryEntries.size(), kinds.size()) << "each met kind has its entry";

    std::map<std::string, std::vector<uint8_t>> portraits;
    for (int spread = 0; spread * 2 < static_cast<int>(kinds.size()); ++spread) {
        diary->spread = spread;
        diary->Refresh();
        Step(2);
        const std::vector<uint8_t> frame = Frame();
        for (int k = 0; k < 2 && spread * 2 + k < static_cast<int>(kinds.size()); ++k) {
            const BestiaryEntry& entry = diary->bestiaryEntries[static_cast<size_t>(spread * 2 + k)];
            engLayoutObject* beast = diary->GetLayout()->FindObject("beast" + std::to_string(k + 1));
            ASSERT_NE(beast, nullptr);
            const gametest::PixelRegion box = RegionOf(beast->FindByVar("preview"));
            ASSERT_FALSE(box.Empty());
            portraits[entry.creature.ToString()] = Cut(frame, box);
        }
    }
    ASSERT_EQ(portraits.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        for (size_t j = i + 1; j < kinds.size(); ++j)
            EXPECT_GT(Apart(portraits[kinds[i]], portraits[kinds[j]]), 6.0) << "looks like " << kinds[j];
    }
    g_ProfileAccess.metCreatures = nullptr;
}

}  // namespace
