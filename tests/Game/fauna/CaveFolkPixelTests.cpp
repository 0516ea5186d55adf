// The cave goblins' settlement and the frostlings' camp as the player sees
// them: the real game over the shipped archives on a real OpenGL device. A
// farm settlement generated in a cave under the first dwarf shows its main
// building in the settlement's skin, its hatches, its fences with their
// sheep, the ladders of its exits and its goblins; the camp the frostling
// spawner places near the colony shows its dome, its fire and its
// frostlings. Each is compared with the same frame without it. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/CaveGoblinsHatchEntity.h"
#include "fauna/CaveGoblinsMainBuildingEntity.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingCampEntity.h"
#include "fauna/FrostlingSpawner.h"
#include "framework/core/NameHash.h"
#include "framework/core/TimerManager.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "session/Effecter.h"
#include "world/World.h"
#include "world/WorldRecords.h"

namespace {

class CaveFolkPixel : public gametest::PlayingGamePixelTest {
protected:
    ~CaveFolkPixel() override {
        TimerManager::ClearInstance();
        CreatureSpawners::ResetAll();
    }

    // The frame with the object and the frame with it out of the world's
    // list, which then holds it again.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> ObjectFrames(ItemEntity& object) {
        std::vector<uint8_t> with = Frame();
        WorldObjectList& list = game->world->objects;
        Ref<ItemEntity> held(&object);
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->Get() == &object) {
                list.erase(it);
                break;
            }
        std::vector<uint8_t> without = Frame();
        list.push_back(held);
        return {with, without};
    }
    // The frame with the cells' blocks and the frame with them emptied,
    // which then hold them again.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> BlockFrames(const std::vector<vec2<int>>& cells) {
        World& w = *game->world;
        std::vector<uint8_t> with = Frame();
        std::vector<int> types;
        for (const vec2<int>& c : cells) {
            types.push_back(w.CellAt(c.x, c.y)->fg);
            w.SetBlock(c.x, c.y, -1, false);
        }
        std::vector<uint8_t> without = Frame();
        for (size_t i = 0; i < cells.size(); ++i) w.SetBlock(cells[i].x, cells[i].y, types[i], false);
        return {with, without};
    }
    // The shares of the cells (each cut by a fifth on every side) that the
    // frames change, for the cells wholly in the window.
    std::vector<float> CellShares(const std::pair<std::vector<uint8_t>, std::vector<uint8_t>>& frames,
                                  const std::vector<vec2<int>>& cells) const {
        const float b = static_cast<float>(game->world->blockSize);
        std::vector<float> shares;
        for (const vec2<int>& c : cells) {
            const float share = ChangedShare(frames.first, frames.second,
                                             vec2<float>((c.x + 0.2f) * b, (c.y + 0.2f) * b),
                                             vec2<float>((c.x + 0.8f) * b, (c.y + 0.8f) * b));
            if (share >= 0.0f) shares.push_back(share);
        }
        return shares;
    }
    // How many of the shares show a drawing.
    static size_t Drawn(const std::vector<float>& shares) {
        return static_cast<size_t>(std::count_if(shares.begin(), shares.end(), [](float s) { return s > 0.15f; }));
    }
    // The frame with the creatures and the frame with them out of the
    // registry, which then holds them again.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> CreaturesFrames(const std::vector<Creature*>& creatures) {
        std::vector<uint8_t> with = Frame();
        std::vector<Ref<Creature>>& list = MonstersManager::Instance()->creatures;
        std::vector<Ref<Creature>> held(creatures.begin(), creatures.end());
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Ref<Creature>& c) {
                                      return std::find(creatures.begin(), creatures.end(), c.Get()) != creatures.end();
                                  }),
                   list.end());
        std::vector<uint8_t> without = Frame();
        list.insert(list.end(), held.begin(), held.end());
        return {with, without};
    }
    // The share of the creature's box that its drawing changes; those of
    // its kind on its cell (they come in on one) go out of the frame with it.
    float TogetherShare(Creature& creature, const std::vector<Creature*>& kind) {
        std::vector<Creature*> together;
        for (Creature* other : kind)
            if (other->GetCell() == creature.GetCell()) together.push_back(other);
        const auto frames = CreaturesFrames(together);
        const vec2<float> half(static_cast<float>(creature.width) / 2.0f, static_cast<float>(creature.height) / 2.0f);
        return ChangedShare(frames.first, frames.second, creature.position - half, creature.position + half);
    }
    // Bright flame-coloured pixels of a world rectangle.
    int FlamePixels(const std::vector<uint8_t>& frame, const vec2<float>& from, const vec2<float>& to) const {
        const vec2<float> p = InWindow(from);
        const vec2<float> q = InWindow(to);
        int count = 0;
        for (int y = std::max(0, static_cast<int>(p.y)); y < std::min(height, static_cast<int>(q.y)); ++y)
            for (int x = std::max(0, static_cast<int>(p.x)); x < std::min(width, static_cast<int>(q.x)); ++x) {
                const size_t i =
                    (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
                count += frame[i] > 200 && frame[i] > frame[i + 2] + 90 && frame[i + 1] > 60;
            }
        return count;
    }
};

TEST_F(CaveFolkPixel, AGeneratedFarmSettlementIsDrawnWithItsBuildingsFencedSheepLaddersAndGoblins) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the cave's dark
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    MonstersManager::Instance()->waveSwitch = false;
    if (CharLevels* clan = CharLevels::PeekInstance()) clan->level = std::max(clan->level, 3);
    World& w = *game->world;
    const vec2<int> home = dwarf->GetCell();

    // Stone under the colony with a cave of 15 x 5 cells in it, all of it
    // uncovered for the eye: a farm there has one fence and one hatch.
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    const int top = home.y + 7, bottom = home.y + 11;
    for (int y = home.y + 3; y <= home.y + 18; ++y)
        for (int x = home.x - 16; x <= home.x + 16; ++x) {
            ASSERT_NE(w.CellAt(x, y), nullptr) << "no room under the colony";
            const bool inside = x >= home.x - 7 && x <= home.x + 7 && y >= top && y <= bottom;
            w.SetBlock(x, y, inside ? -1 : stone, false);
            w.SetBackBlock(x, y, stone);
        }
    for (int y = home.y - 2; y <= home.y + 20; ++y)
        for (int x = home.x - 20; x <= home.x + 20; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    ZoneRecord cave;
    cave.box.SetMinMax(vec2<float>(static_cast<float>(home.x - 7), static_cast<float>(top)),
                       vec2<float>(static_cast<float>(home.x + 7), static_cast<float>(bottom)));
    cave.first = bottom + 1;
    cave.second = 15 * 5;
    // A farm for certain: a biome level's cave named for its kind.
    cave.nameHash = NameHash("cave_goblin_farm");
    LevelConfig* level = LevelConfig::PeekInstance();
    ASSERT_NE(level, nullptr);
    const bool wasBiome = level->isBiome;
    level->isBiome = true;
    CaveGoblinSpawner::settlements.clear();
    CaveGoblinSpawner::GenerateSettlement(cave);
    level->isBiome = wasBiome;
    ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
    const CaveGoblinSettlement settlement = CaveGoblinSpawner::settlements[0];
    ASSERT_EQ(settlement.kind, CAVE_GOBLIN_FARM);
    const int row = settlement.anchor.y;

    CaveGoblinsMainBuildingEntity* main = nullptr;
    std::vector<CaveGoblinsHatchEntity*> hatches;
    for (const Ref<ItemEntity>& object : w.objects) {
        if (auto* m = dynamic_cast<CaveGoblinsMainBuildingEntity*>(object.Get())) main = m;
        if (auto* h = dynamic_cast<CaveGoblinsHatchEntity*>(object.Get())) hatches.push_back(h);
    }
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(hatches.size(), 1u);
    const int fence = w.FindBlockTypeIndex(HashStringBase<32>("goblins_farm_fence"));
    const int ladder = w.FindBlockTypeIndex(HashStringBase<32>("cave_ladder"));
    ASSERT_GE(fence, 0);
    ASSERT_GE(ladder, 0);
    std::vector<vec2<int>> fences, ladders;
    for (int y = home.y - 2; y <= home.y + 18; ++y)
        for (int x = home.x - 16; x <= home.x + 16; ++x) {
            const int fg = w.CellAt(x, y)->fg;
            if (fg == fence) fences.push_back(vec2<int>(x, y));
            // The ladder rungs in the cave's air, not the ones in the rock.
            if (fg == ladder && y >= top - 3) ladders.push_back(vec2<int>(x, y));
        }
    ASSERT_GE(fences.size(), 4u) << "a farm has a fence of four or more";
    ASSERT_FALSE(ladders.empty()) << "the exits have ladders";

    // The sheep settle in their pens, the goblins come once the count ends.
    const float b = static_cast<float>(w.blockSize);
    // The building row a little above the window's middle, clear of the bars.
    const vec2<float> view((static_cast<float>(home.x) + 0.5f) * b, (static_cast<float>(row) + 4.5f) * b);
    game->CenterCameraOn(view);
    std::vector<Creature*> sheep;
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
        if (c && c->farmAnimal && c->name == HashStringBase<32>("sheep")) sheep.push_back(c.Get());
    ASSERT_EQ(sheep.size(), fences.size() - 2u) << "two sheep fewer than the fence is long";
    CaveGoblin* goblin = nullptr;
    ASSERT_TRUE(StepUntil(60 * 15, [&] {
        game->CenterCameraOn(view);
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* g = dynamic_cast<CaveGoblin*>(c.Get()))
                if (g->settlementId == settlement.id && g->landed) goblin = g;
        return goblin != nullptr && std::all_of(sheep.begin(), sheep.end(), [](Creature* s) { return s->landed; });
    })) << "no goblin came to the settlement or the sheep never landed";
    for (Creature* s : sheep) {
        s->SetJob(AIAction::TimedAction);
        s->StartTimedAction(1000.0f, AIAction::None, AIAction::None, false);
    }
    goblin->SetJob(AIAction::TimedAction);
    goblin->StartTimedAction(1000.0f, AIAction::None, AIAction::None, false);
    Step(5);

    // Drawn once, the building has made its skeleton and takes its skin.
    w.CenterViewOn(view);
    Frame();
    Step(1);
    w.CenterViewOn(view);
    ASSERT_EQ(main->skin, settlement.skin);
    ASSERT_TRUE(main->skeletalAnimation);

    // The main building in the settlement's skin, the one it is drawn with:
    // another skin's roof looks different.
    const vec2<float> foot((main->GetCell().x + 0.5f) * b, (row + 1.0f) * b);
    const vec2<float> from = foot - vec2<float>(0.8f * b, 1.1f * b);
    const vec2<float> to = foot + vec2<float>(0.8f * b, -0.15f * b);
    const auto buildingFrames = ObjectFrames(*main);
    const float buildingShare = ChangedShare(buildingFrames.first, buildingFrames.second, from, to);
    ASSERT_GE(buildingShare, 0.0f) << "the main building is not in the window";
    EXPECT_GT(buildingShare, 0.3f) << "the main building barely shows";
    const std::string shown = std::to_string(settlement.skin + 1);
    const std::string other = std::to_string((settlement.skin + 1) % 3 + 1);
    const vec2<float> roofFrom = foot - vec2<float>(0.8f * b, 1.15f * b);
    const vec2<float> roofTo = foot + vec2<float>(0.8f * b, -0.7f * b);
    const auto wearing = [&](const std::string& skin) {
        EXPECT_TRUE(main->skeletalAnimation->SetSkin(skin)) << skin;
        // The skeleton's pose of one drawing shows in the next.
        Frame();
        return Frame();
    };
    const std::vector<uint8_t> otherSkin = wearing(other);
    EXPECT_GT(ChangedShare(buildingFrames.first, otherSkin, roofFrom, roofTo), 0.1f)
        << "skin " << shown << " and skin " << other << " have the same roof";
    EXPECT_LT(ChangedShare(buildingFrames.first, wearing(shown), roofFrom, roofTo), 0.02f) << "its own skin again";

    CaveGoblinsHatchEntity& hatch = *hatches[0];
    const vec2<float> hatchFoot((hatch.GetCell().x + 0.5f) * b, (row + 1.0f) * b);
    const auto hatchFrames = ObjectFrames(hatch);
    const float hatchShare =
        ChangedShare(hatchFrames.first, hatchFrames.second, hatchFoot - vec2<float>(0.12f * b, 0.5f * b),
                     hatchFoot + vec2<float>(0.12f * b, -0.1f * b));
    ASSERT_GE(hatchShare, 0.0f) << "the hatch is not in the window";
    EXPECT_GT(hatchShare, 0.3f) << "the hatch barely shows";

    // Some cells may lie under the game's bars: most of those in sight show.
    const std::vector<float> fenceShares = CellShares(BlockFrames(fences), fences);
    ASSERT_FALSE(fenceShares.empty()) << "the fences are not in the window";
    EXPECT_GE(2 * Drawn(fenceShares), fenceShares.size()) << "the fences barely show";
    for (Creature* s : sheep) EXPECT_GT(TogetherShare(*s, sheep), 0.15f) << "a fenced sheep barely shows";
    const std::vector<float> ladderShares = CellShares(BlockFrames(ladders), ladders);
    ASSERT_FALSE(ladderShares.empty()) << "the ladders are not in the window";
    EXPECT_GE(2 * Drawn(ladderShares), ladderShares.size()) << "the ladders barely show";
    std::vector<Creature*> goblins;
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
        if (auto* g = dynamic_cast<CaveGoblin*>(c.Get())) goblins.push_back(g);
    EXPECT_GT(TogetherShare(*goblin, goblins), 0.15f) << "the goblin barely shows";
}

TEST_F(CaveFolkPixel, TheFrostlingsCampIsDrawnWithItsFireAndItsFrostlings) {
    Load();
    Play();
    NoLightingSwitch = true;
    ASSERT_NE(WaitForFirstDwarf(900), nullptr);
    MonstersManager::Instance()->waveSwitch = false;
    World& w = *game->world;
    for (int frames = 0; frames < 60 * 5 && !FrostlingSpawner::HasCamp(); ++frames) Step(1);
    ASSERT_TRUE(FrostlingSpawner::HasCamp()) << "no camp was placed";
    std::vector<ItemEntity*> camps;
    w.CollectEntitiesWithProperty(camps, PROPERTY_FROSTLING_CAMP);
    ASSERT_EQ(camps.size(), 1u);
    auto* camp = dynamic_cast<FrostlingCampEntity*>(camps[0]);
    ASSERT_NE(camp, nullptr);
    std::vector<Creature*> frostlings;
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
        if (auto* f = dynamic_cast<Frostling*>(c.Get())) {
            frostlings.push_back(f);
            f->SetJob(AIAction::TimedAction);
            f->StartTimedAction(1000.0f, AIAction::None, AIAction::None, false);
        }
    ASSERT_FALSE(frostlings.empty());

    // The camp a little up and right of the window's middle, clear of the
    // bars; its first drawing lights the fire, which then rises a while.
    const float b = static_cast<float>(w.blockSize);
    const vec2<int> cell = camp->GetCell();
    const vec2<float> foot((cell.x + 0.5f) * b, (cell.y + 1.0f) * b);
    const vec2<float> view = foot + vec2<float>(-3.0f * b, 3.0f * b);
    for (int i = 0; i < 30; ++i) {
        w.CenterViewOn(view);
        Frame();
        Step(1);
    }
    w.CenterViewOn(view);
    ASSERT_GE(camp->fireEffect, 0) << "the drawing lit no fire";
    EXPECT_TRUE(Effecter::Instance()->IsActive(camp->fireEffect));
    ASSERT_TRUE(camp->skeletalAnimation) << "the camp is drawn by its skeleton";

    // The dome, left of the fire, with the frostlings out of the way.
    std::vector<uint8_t> withCamp, bare;
    {
        std::vector<Ref<Creature>>& list = MonstersManager::Instance()->creatures;
        std::vector<Ref<Creature>> held(frostlings.begin(), frostlings.end());
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Ref<Creature>& c) { return dynamic_cast<Frostling*>(c.Get()) != nullptr; }),
                   list.end());
        std::tie(withCamp, bare) = ObjectFrames(*camp);
        list.insert(list.end(), held.begin(), held.end());
    }
    const float dome = ChangedShare(withCamp, bare, foot - vec2<float>(0.5f * b, 0.5f * b),
                                    foot - vec2<float>(0.05f * b, 0.15f * b));
    ASSERT_GE(dome, 0.0f) << "the camp is not in the window";
    EXPECT_GT(dome, 0.5f) << "the dome barely shows";

    // The flames rise from the skeleton's "fire" bone: moved away, the
    // effect leaves that place without them.
    const vec2<float> bone = camp->skeletalAnimation->GetBonePosition("fire", 1, 1.0f);
    const vec2<float> fire(camp->position.x + bone.x, camp->position.y + bone.y + b / 2.0f);
    const vec2<float> flameFrom = fire - vec2<float>(0.4f * b, 0.8f * b);
    const vec2<float> flameTo = fire + vec2<float>(0.4f * b, 0.1f * b);
    const std::vector<uint8_t> burning = Frame();
    Effecter::Instance()->MoveTo(camp->fireEffect, fire - vec2<float>(0.0f, 5.0f * b));
    const std::vector<uint8_t> moved = Frame();
    Effecter::Instance()->MoveTo(camp->fireEffect, fire);
    const int flames = FlamePixels(burning, flameFrom, flameTo);
    const int without = FlamePixels(moved, flameFrom, flameTo);
    EXPECT_GT(flames, 20) << "the fire barely shows";
    EXPECT_LT(without * 4, flames) << "flame pixels at the bone " << flames << ", with the fire moved away " << without;

    Creature* frostling = frostlings.front();
    w.CenterViewOn(frostling->position + vec2<float>(-3.0f * b, 3.0f * b));
    EXPECT_GT(TogetherShare(*frostling, frostlings), 0.15f) << "the frostling barely shows";
}

}  // namespace
