// The monsters of the rooms, the pyramids, the ambushes, the dragon caves
// and the altar shaman's portal as the player sees them: the real game over
// the shipped archives on a real OpenGL device. Each stands on the ground
// beside the colony at night and is compared with the same frame without
// it: every one is drawn, and each kind grown from another (the mummy from
// the zombie, the skeleton lord from the skeleton, the orc from the cave
// goblin...) looks unlike it in its colours, far more than the zombie boss,
// the zombie's picture made larger, does. Needs a display; skipped without
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/Worker.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace {

// What a creature's drawing changes in the box around it: the share of
// the box, how many pixels, and how their colours spread over 8 x 8 x 8
// bins (each bin's share of them): coarser bins put a bone and a pale
// armour plate in one.
struct Look {
    float share = -1.0f;
    long pixels = 0;
    std::array<float, 512> colours{};
};

// How far apart two looks' colours lie: 0 alike, 2 nothing in common.
float ColourDistance(const Look& a, const Look& b) {
    float d = 0.0f;
    for (size_t i = 0; i < a.colours.size(); ++i) d += std::fabs(a.colours[i] - b.colours[i]);
    return d;
}

class MonsterLooksPixel : public gametest::PlayingGamePixelTest {
protected:
    ~MonsterLooksPixel() override { CreatureSpawners::ResetAll(); }

    // Into play at night with the first dwarf down and no other monsters;
    // the cell on the ground a few columns from him where each one stands.
    vec2<int> StartAtNight() {
        Load();
        Play();
        NoLightingSwitch = true;  // the pictures are compared, not the light
        Worker* dwarf = WaitForFirstDwarf(900);
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (!dwarf || !monsters) return vec2<int>(-1, -1);
        monsters->waveSwitch = false;
        monsters->spawnerSwitch = false;
        monsters->RemoveAllMonsters();
        monsters->creatures.clear();
        World& w = *game->world;
        for (int dx : {6, -6, 8, -8}) {
            const int x = dwarf->GetCell().x + dx;
            int ground = 1;
            while (ground < w.height && !w.IsBlocked(x, ground, false, false, vec2<int>())) ++ground;
            if (ground > 10 && ground < w.height && !w.IsBlocked(x, ground - 3, false, false, vec2<int>())) {
                // A stage of open air on an even floor, so that what the
                // level happens to put beside the colony stays out of the
                // pictures.
                const int floor = w.GetBlockIndexAt(x, ground);
                for (int cx = x - 5; cx <= x + 5; ++cx)
                    for (int cy = ground - 9; cy <= ground; ++cy) {
                        w.SetBlock(cx, cy, cy == ground ? floor : -1, false);
                        w.SetBackBlock(cx, cy, -1);
                    }
                return vec2<int>(x, ground - 1);
            }
        }
        return vec2<int>(-1, -1);
    }

    void Night() {
        World& w = *game->world;
        w.dayPhase = 3;
        w.phaseTimer = 0.0f;
    }

    // The kind made at the cell and drawn a third of a second on, then gone
    // again.
    Look LookOf(const char* kind, const vec2<int>& at) {
        Look look;
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(kind), &at, 0);
        EXPECT_NE(made, nullptr) << kind;
        if (!made) return look;
        Ref<Creature> held(made);
        World& w = *game->world;
        const vec2<float> view = ViewShowing(made->position);
        for (int i = 0; i < 20; ++i) {
            Night();
            w.CenterViewOn(view);
            Step(1);
        }
        w.CenterViewOn(view);
        const auto frames = CreatureFrames(*made);
        const vec2<float> half(static_cast<float>(made->height) * 0.35f, static_cast<float>(made->height) * 0.5f);
        const vec2<float> from = made->position - half;
        const vec2<float> to = made->position + half;
        look.share = ChangedShare(frames.first, frames.second, from, to);
        const vec2<float> p = InWindow(from);
        const vec2<float> q = InWindow(to);
        for (int y = std::max(0, static_cast<int>(p.y)); y < std::min(height, static_cast<int>(q.y)); ++y)
            for (int x = std::max(0, static_cast<int>(p.x)); x < std::min(width, static_cast<int>(q.x)); ++x) {
                const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::abs(static_cast<int>(frames.first[i + c]) - static_cast<int>(frames.second[i + c]));
                if (d <= 30) continue;
                ++look.pixels;
                look.colours[(frames.first[i] / 32) * 64 + (frames.first[i + 1] / 32) * 8 + frames.first[i + 2] / 32] += 1.0f;
            }
        for (float& bin : look.colours) bin /= static_cast<float>(std::max(1L, look.pixels));
        std::vector<Ref<Creature>>& list = MonstersManager::Instance()->creatures;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<Creature>& c) { return c.Get() == made; }),
                   list.end());
        return look;
    }
};

TEST_F(MonsterLooksPixel, EveryMonsterIsDrawnAndEachLooksUnlikeTheKindItGrewFrom) {
    const vec2<int> at = StartAtNight();
    ASSERT_GE(at.x, 0) << "no open ground beside the colony";
    const char* const kinds[] = {"beholder",     "vampire_guard", "vampire_lord", "dragon_guard", "skeleton",
                                 "skeleton_boss", "orc_skeleton", "zombie",       "mummy",        "mummy_boss",
                                 "zombie_boost", "cave_goblin",   "cave_goblin_green", "orc",     "orc_boss"};
    std::map<std::string, Look> looks;
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const Look look = LookOf(kind, at);
        ASSERT_GE(look.share, 0.0f) << "not in the window";
        EXPECT_GT(look.share, 0.12f) << "barely drawn";
        looks[kind] = look;
    }
    // The zombie boss is the zombie's own picture made larger: alike in
    // colours, apart only in size.
    const Look boss = LookOf("zombie_boss", at);
    EXPECT_LT(ColourDistance(boss, looks["zombie"]), 0.4f);
    const struct {
        const char* kind;
        const char* from;
    } grown[] = {{"dragon_guard", "vampire_guard"}, {"skeleton_boss", "skeleton"}, {"orc_skeleton", "skeleton"},
                 {"mummy", "zombie"},               {"mummy_boss", "mummy"},       {"zombie_boost", "zombie"},
                 {"cave_goblin_green", "cave_goblin"}, {"orc", "cave_goblin"},     {"orc_boss", "orc"}};
    for (const auto& pair : grown) {
        const float apart = ColourDistance(looks[pair.kind], looks[pair.from]);
        EXPECT_GT(apart, 0.55f) << pair.kind << " looks like " << pair.from << ": colours apart by " << apart;
    }
}

}  // namespace
