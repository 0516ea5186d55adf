// The elves and the altar shaman as the player sees them: the real game over
// the shipped archives on a real OpenGL device. Each, made beside the first
// dwarf, is drawn by its own figure about as tall as its body, and what an
// elf carries shows in front of it. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/Worker.h"
#include "framework/core/TimerManager.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace {

class ElvesPixel : public gametest::PlayingGamePixelTest {
protected:
    ~ElvesPixel() override { TimerManager::ClearInstance(); }

    // Rows (window, from the top) of the first and last changed pixel in a
    // column band; {-1, -1} when nothing changed.
    std::pair<int, int> ChangedRows(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0,
                                    int x1) const {
        int top = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>(a[at + c]) - static_cast<int>(b[at + c]));
                if (d <= 30) continue;
                if (top < 0) top = y;
                bottom = y;
            }
        return {top, bottom};
    }
};

TEST_F(ElvesPixel, EachIsDrawnAboutAsTallAsItsBodyAndAnElfsWeaponShowsAheadOfIt) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    const float b = static_cast<float>(w.blockSize);
    const int first = dwarf->GetCell().x + 3;
    const char* const kinds[] = {"elf_archer", "elf_spearman", "elf_witch", "altar_shaman"};
    int column = first;
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // Each on the ground of a column of its own, clear of the ones before.
        int ground = -1;
        for (int y = 1; y < w.height && ground < 0; ++y)
            if (w.IsBlocked(column, y, false, false, vec2<int>())) ground = y;
        ASSERT_GT(ground, 1) << "no open ground at column " << column;
        const vec2<int> at(column, ground - 1);
        column += 4;
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(kind), &at, 0);
        ASSERT_NE(made, nullptr);
        Ref<Creature> held(made);
        // Out of view a wild creature waits for its turn of the registry.
        w.CenterViewOn(made->position);
        made->SetJob(AIAction::TimedAction);
        made->StartTimedAction(100.0f, AIAction::None, AIAction::None, false);
        Step(10);
        made->velocity = vec2<float>(0.0f, 0.0f);
        // Up and left of the middle, clear of the HUD's panel and bar.
        w.CenterViewOn(made->position + vec2<float>(4.0f * b, 1.5f * b));
        Step(1);

        const auto [with, without] = CreatureFrames(*made);
        const vec2<float> p = made->position;
        const float half = static_cast<float>(made->height) / 2.0f;
        const vec2<float> head = InWindow(vec2<float>(p.x, p.y - half));
        const vec2<float> feet = InWindow(vec2<float>(p.x, p.y + half));
        ASSERT_GT(head.y, 0.0f) << "not in the window";
        ASSERT_LT(feet.y, static_cast<float>(height)) << "not in the window";
        const vec2<float> left = InWindow(vec2<float>(p.x - b, p.y));
        const vec2<float> right = InWindow(vec2<float>(p.x + b, p.y));
        const auto [top, bottom] =
            ChangedRows(with, without, static_cast<int>(left.x), static_cast<int>(right.x));
        ASSERT_GE(top, 0) << "nothing of it is drawn";
        // Drawn at the size of its body, neither a doll nor a giant.
        const float drawn = static_cast<float>(bottom - top);
        const float body = feet.y - head.y;
        EXPECT_GT(drawn, 0.8f * body);
        EXPECT_LT(drawn, 1.8f * body);

        // With its weapon slot emptied, the pixels ahead of it change.
        if (std::string(kind) == "altar_shaman") continue;
        auto* skeletal = dynamic_cast<SpineAniWrapper*>(made->AnimationAt(made->animationIndex));
        ASSERT_NE(skeletal, nullptr);
        skeletal->entity->SetSlotVisible(HashStringBase<32>("weapon"), false);
        const std::vector<uint8_t> bare = Frame();
        skeletal->entity->SetSlotVisible(HashStringBase<32>("weapon"), true);
        const float ahead = made->facing < 0 ? -1.0f : 1.0f;
        const float x0 = ahead > 0 ? p.x : p.x - 0.7f * b;
        const float weapon = ChangedShare(with, bare, vec2<float>(x0, p.y - half), vec2<float>(x0 + 0.7f * b, p.y + half));
        ASSERT_GE(weapon, 0.0f);
        EXPECT_GT(weapon, 0.02f) << "its weapon barely shows";
        const float behind = ChangedShare(with, bare, vec2<float>(p.x - ahead * 1.5f * b - 0.3f * b, p.y - half),
                                          vec2<float>(p.x - ahead * 1.5f * b + 0.3f * b, p.y + half));
        EXPECT_LT(behind, 0.01f) << "nothing of it far behind";
    }
}

}  // namespace
