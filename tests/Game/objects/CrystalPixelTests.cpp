// The biome crystal as the player sees it: the real game over the shipped
// archives on a real OpenGL device draws the crystal whole, cracked in its
// second damage state and shattered in its ruin. The cracks show where the
// skeleton's cracked picture has them while the rest of the crystal stays;
// the ruin leaves the crystal's top empty. Needs a display; skipped without
// one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "objects/Biome1CrystalEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class CrystalPixels : public gametest::PlayingGamePixelTest {};

TEST_F(CrystalPixels, TheCrystalShowsItsCracksThenItsShards) {
    Load();
    Play();
    World& w = *game->world;
    NoLightingSwitch = true;
    const Item* type = w.FindItem(HashStringBase<32>("biome1_crystal"));
    ASSERT_NE(type, nullptr) << "the shipped crystal";
    Ref<Biome1CrystalEntity> crystal(new Biome1CrystalEntity(type));
    crystal->SetCell(w.trackedCell.x + 4, w.trackedCell.y);
    w.objects.push_back(Ref<ItemEntity>(crystal.Get()));
    crystal->SetCrystalState(Biome1CrystalEntity::STATE_IDLE);
    ASSERT_EQ(crystal->crystalState, 1) << "the shipped skeleton plays";
    const vec2<float> p = crystal->position;
    w.CenterViewOn(vec2<float>(p.x, p.y - 250.0f));

    const std::vector<uint8_t> whole = Frame();
    crystal->SetCrystalState(5);
    const std::vector<uint8_t> cracked = Frame();
    crystal->SetCrystalState(Biome1CrystalEntity::STATE_DEATH_IDLE);
    const std::vector<uint8_t> ruin = Frame();

    // The skeleton stands on the crystal's point and rises 500 pixels; the
    // second crack runs low on its left, its top has none.
    const vec2<float> crackFrom(p.x - 70.0f, p.y - 120.0f), crackTo(p.x - 35.0f, p.y - 55.0f);
    const vec2<float> topFrom(p.x - 20.0f, p.y - 480.0f), topTo(p.x + 20.0f, p.y - 420.0f);
    const float cracks = ChangedShare(whole, cracked, crackFrom, crackTo);
    ASSERT_GE(cracks, 0.0f) << "the crystal is not in the window";
    EXPECT_GT(cracks, 0.03f);
    const float topCracked = ChangedShare(whole, cracked, topFrom, topTo);
    ASSERT_GE(topCracked, 0.0f);
    EXPECT_LT(topCracked, 0.02f) << "the rest of the crystal stays";
    EXPECT_GT(ChangedShare(whole, ruin, topFrom, topTo), 0.5f) << "the ruin's top is empty";
}

}  // namespace
