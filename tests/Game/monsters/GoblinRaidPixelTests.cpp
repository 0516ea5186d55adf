// A goblin of the raid as the player sees it: the real game over the shipped
// archives on a real OpenGL device, on the level its loading steps made. A
// goblin takes one unit of the colony's stock and carries it home to its
// camp in a bag drawn over its shoulder, then puts it in the raid's stash.
// Needs a display; skipped without one, and without a camp item in the
// shipped data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace {

class GoblinRaidPixels : public gametest::PlayingGamePixelTest {
protected:
    ~GoblinRaidPixels() override { GoblinCommander::ClearInstance(); }

    // The first open cell above solid ground in the column, from the top.
    static int StandingRow(const World& w, int x) {
        for (int y = 1; y + 1 < w.height; ++y)
            if (!w.IsBlocked(x, y, false, false, vec2<int>()) && w.IsBlocked(x, y + 1, false, false, vec2<int>()))
                return y;
        return -1;
    }
    // The first column from x on where n columns in a row stand on one row;
    // -1 when none within 80 columns.
    static int FlatRun(const World& w, int x, int n, int& row) {
        for (int first = std::max(x, 1); first < x + 80 && first + n < w.width; ++first) {
            row = StandingRow(w, first);
            bool flat = row >= 0;
            for (int k = 1; k < n && flat; ++k) flat = StandingRow(w, first + k) == row;
            if (flat) return first;
        }
        return -1;
    }
};

TEST_F(GoblinRaidPixels, AGoblinCarriesItsLootHomeInABag) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the time of day
    World& w = *game->world;
    w.dayPhase = 0;
    w.phaseTimer = 5.0f;
    const Item* campType = w.FindItemWithProperty(PROPERTY_GOBLINS_CAMP);
    if (!campType) GTEST_SKIP() << "the shipped items hold no goblins' camp";

    // A stretch of flat ground beside the start: the goblin at one end, its
    // camp at the other.
    const vec2<int> start = w.trackedCell;
    int row = -1;
    const int first = FlatRun(w, start.x - 40, 5, row);
    ASSERT_GE(first, 0) << "no flat ground beside the start";
    const vec2<int> campCell(first + 4, row);
    ASSERT_NE(w.CreateEntity(campType, campCell), nullptr);
    GoblinCommander::Instance()->campCell = campCell;

    // The colony has one thing to steal, and nothing else in stock (the
    // start kit's warning signs among them).
    for (ResourceType& type : w.resources) type.SetStockCount(0);
    int ordinary = -1;
    for (const ResourceType& type : w.resources)
        if (!type.properties.bits.Has(PROPERTY_TOTEM) && !type.properties.bits.Has(PROPERTY_MAGIC) &&
            !type.properties.bits.Has(PROPERTY_INFINITY_COUNT) && !type.images.empty() &&
            w.ChangeResourceAmount(type.index, 3, false)) {
            ordinary = type.index;
            break;
        }
    ASSERT_GE(ordinary, 0);

    // A raiding goblin steals and heads home.
    vec2<int> from(first, row);
    auto* goblin =
        dynamic_cast<Goblin*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin"), &from, 1));
    ASSERT_NE(goblin, nullptr);
    Step(30);
    goblin->Steal();
    ASSERT_EQ(goblin->loot, std::vector<int32_t>{ordinary});
    goblin->GoHome(true);
    ASSERT_TRUE(StepUntil(60 * 20, [&] { return std::abs(goblin->GetCell().x - campCell.x) <= 2; }))
        << "the goblin did not get home; it stands at " << goblin->GetCell().x << "," << goblin->GetCell().y;
    ASSERT_FALSE(goblin->loot.empty()) << "delivered before the picture";

    // The bag over the goblin: the frame with the loot against the same
    // frame without it.
    const vec2<float> at = goblin->position;
    const float b = static_cast<float>(w.blockSize);
    w.CenterViewOn(at + vec2<float>(-2.0f * b, 2.0f * b));
    const std::vector<uint8_t> withBag = Frame();
    const std::vector<int32_t> loot = goblin->loot;
    goblin->loot.clear();
    const std::vector<uint8_t> withoutBag = Frame();
    goblin->loot = loot;
    // Around the bag's point, as wide as the icon drawn there.
    vec2<float> bagPoint;
    goblin->GetAnimationPoint(bagPoint, "bag", goblin->animationIndex);
    const vec2<float> bag = at + bagPoint;
    const float reach = 0.55f * static_cast<float>(goblin->height) / 2.0f;
    const float share =
        ChangedShare(withBag, withoutBag, bag - vec2<float>(reach, reach), bag + vec2<float>(reach, reach));
    ASSERT_GE(share, 0.0f) << "the goblin is not in the window: " << InWindow(at).x << "," << InWindow(at).y << " of "
                           << width << "x" << height;
    // Much of the bag hangs behind the body.
    EXPECT_GT(share, 0.1f) << "the bag barely shows";

    // At the camp it delivers into the raid's stash.
    ASSERT_TRUE(StepUntil(60 * 10, [&] { return goblin->loot.empty(); }));
    EXPECT_EQ(GoblinCommander::Instance()->stash, std::vector<int32_t>{ordinary});
}

}  // namespace
