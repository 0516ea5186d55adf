// Cave goblins in the running game: the shipped "spawn" element arms the
// spawner, a dwarf coming near a waiting cave turns it into a settlement
// with its main building, hatches and ladders, the main building takes the
// settlement's skin and the settlement fills up once its count ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/NameHash.h"
#include "fauna/CaveGoblin.h"
#include "objects/DynamicEntity.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/CaveGoblinsHatchEntity.h"
#include "fauna/CaveGoblinsMainBuildingEntity.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"
#include "world/WorldRecords.h"
#include "framework/core/engMemoryFile.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "world/water/Water.h"

namespace {

class CaveGoblinInPlayTest : public gametest::PlayingGameTest {
protected:
    ~CaveGoblinInPlayTest() override { CreatureSpawners::ResetAll(); }

    // A cave below the dwarf waits for him and becomes a settlement.
    void PlaceCaveBelow(Worker* dwarf) {
        World& w = *game->world;
        const vec2<int> at = dwarf->GetCell();
        ZoneRecord cave;
        cave.box.SetMinMax(vec2<float>(static_cast<float>(at.x - 4), static_cast<float>(at.y + 5)),
                           vec2<float>(static_cast<float>(at.x + 4), static_cast<float>(at.y + 9)));
        cave.first = at.y + 10;
        cave.second = 45;
        cave.nameHash = NameHash("cave_goblin");
        w.zones.push_back(cave);
        CaveGoblinSpawner::candidateCaves.push_back(static_cast<int32_t>(w.zones.size() - 1));
        CaveGoblinSpawner::settlements.clear();
        for (int frames = 0; frames < 60 && CaveGoblinSpawner::settlements.empty(); ++frames) Step(1);
    }
    // The game in play with the waves off and a clan that lets a settlement
    // grow; a settlement raised in a cave below the first dwarf.
    void RaiseSettlementBelowFirstDwarf(Worker*& dwarf, MonstersManager*& monsters, int32_t& id) {
        Load();
        Play();
        dwarf = WaitForFirstDwarf(900);
        ASSERT_NE(dwarf, nullptr);
        monsters = MonstersManager::PeekInstance();
        ASSERT_NE(monsters, nullptr);
        monsters->waveSwitch = false;
        if (CharLevels* clan = CharLevels::PeekInstance()) clan->level = std::max(clan->level, 3);
        PlaceCaveBelow(dwarf);
        ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
        id = CaveGoblinSpawner::settlements[0].id;
    }
    std::vector<CaveGoblin*> Members(int32_t id) {
        std::vector<CaveGoblin*> goblins = LiveCreatures<CaveGoblin>();
        goblins.erase(std::remove_if(goblins.begin(), goblins.end(),
                                     [id](const CaveGoblin* goblin) { return goblin->settlementId != id; }),
                      goblins.end());
        return goblins;
    }
};

TEST_F(CaveGoblinInPlayTest, ADwarfNearAWaitingCaveRaisesASettlementThatFillsUp) {
    Load();
    Play();
    Worker* dwarf = WaitForFirstDwarf(900);
    ASSERT_NE(dwarf, nullptr);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    ASSERT_TRUE(monsters->spawnerSwitch);
    monsters->waveSwitch = false;
    EXPECT_EQ(CaveGoblinSpawner::armed, 0) << "the first tick chose the caves";
    EXPECT_EQ(CaveGoblinSpawner::spawnRadius, 12) << "read from the shipped spawn element";
    if (CharLevels* clan = CharLevels::PeekInstance()) clan->level = std::max(clan->level, 3);

    // A cave below the first dwarf, waiting for him.
    World& w = *game->world;
    const vec2<int> at = dwarf->GetCell();
    PlaceCaveBelow(dwarf);
    ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u) << "the dwarf's nearness raised no settlement";
    EXPECT_TRUE(CaveGoblinSpawner::candidateCaves.empty() ||
                CaveGoblinSpawner::candidateCaves.back() != static_cast<int32_t>(w.zones.size() - 1));
    const int32_t id = CaveGoblinSpawner::settlements[0].id;
    const vec2<int> anchor = CaveGoblinSpawner::settlements[0].anchor;
    EXPECT_EQ(anchor.y, at.y + 9);

    CaveGoblinsMainBuildingEntity* camp = nullptr;
    int hatches = 0;
    for (const auto& object : w.objects) {
        if (auto* main = dynamic_cast<CaveGoblinsMainBuildingEntity*>(object.Get())) camp = main;
        if (dynamic_cast<CaveGoblinsHatchEntity*>(object.Get())) ++hatches;
    }
    ASSERT_NE(camp, nullptr);
    EXPECT_EQ(static_cast<int32_t>(camp->id), CaveGoblinSpawner::settlements[0].mainBuildingId);
    EXPECT_EQ(camp->GetCell(), anchor);
    // A farm's fences may fill a narrow room; the other kinds always fit one.
    if (CaveGoblinSpawner::settlements[0].kind != CAVE_GOBLIN_FARM) {
        EXPECT_GE(hatches, 1);
    }
    int ladders = 0;
    const int ladder = w.FindBlockTypeIndex(HashStringBase<32>("cave_ladder"));
    ASSERT_GE(ladder, 0);
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) ladders += w.CellAt(x, y)->fg == ladder;
    EXPECT_GT(ladders, 0) << "the exits have ladders";

    Step(2);
    EXPECT_EQ(camp->skin, CaveGoblinSpawner::settlements[0].skin) << "the building shows the settlement's skin";
    // As a save from before version 253 leaves them: a skin is drawn anew.
    CaveGoblinSpawner::settlements[0].skin = -1;
    camp->skin = -1;
    Step(1);
    EXPECT_GE(camp->skin, 0);
    EXPECT_LE(camp->skin, 2) << "one of the shipped \"skins_count\"";
    EXPECT_EQ(CaveGoblinSpawner::settlements[0].skin, camp->skin);

    for (int frames = 0; frames < 60 * 12; ++frames) Step(1);
    CaveGoblinSettlement* s = CaveGoblinSpawner::FindSettlement(id);
    ASSERT_NE(s, nullptr) << "the settlement lives while its main building stands";
    ASSERT_GT(s->populationLimit, 0);
    int goblins = 0;
    for (const Ref<Creature>& c : monsters->creatures)
        if (auto* goblin = dynamic_cast<CaveGoblin*>(c.Get()))
            if (goblin->settlementId == id) ++goblins;
    EXPECT_EQ(goblins, s->population);
    EXPECT_EQ(s->population, s->populationLimit) << "a new settlement fills at once";

    // What the goblins brought home lies at the anchor once the building breaks.
    const int wood = ResourceNamed("wood");
    ASSERT_GE(wood, 0);
    s->stock = {wood, wood};
    const auto woodAtAnchor = [&w, wood, anchor] {
        int n = 0;
        for (const Ref<DynamicEntity>& loose : w.dynamicObjects) {
            if (!loose || loose->resourceIndex != wood) continue;
            const vec2<float> cellSize(static_cast<float>(w.blockSize), static_cast<float>(w.blockSize));
            const float dx = loose->position.x / cellSize.x - (static_cast<float>(anchor.x) + 0.5f);
            const float dy = loose->position.y / cellSize.y - (static_cast<float>(anchor.y) + 0.5f);
            n += dx * dx + dy * dy <= 4.0f;
        }
        return n;
    };
    const int before = woodAtAnchor();
    camp->health = 0.0f;
    Step(2);
    EXPECT_EQ(CaveGoblinSpawner::FindSettlement(id), nullptr) << "a broken main building ends the settlement";
    EXPECT_EQ(woodAtAnchor() - before, 2) << "the stock dropped at the anchor";
}

TEST_F(CaveGoblinInPlayTest, AGoblinCarriesALooseResourceIntoItsSettlementsStock) {
    Worker* dwarf = nullptr;
    MonstersManager* monsters = nullptr;
    int32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(RaiseSettlementBelowFirstDwarf(dwarf, monsters, id));
    // The dwarf that raised it would fight the goblins, and goblins in a
    // fight carry nothing: he is held by the player, who leaves him be.
    dwarf->directControl = true;
    World& w = *game->world;
    const vec2<int> anchor = CaveGoblinSpawner::settlements[0].anchor;
    const float size = static_cast<float>(w.blockSize);
    game->CenterCameraOn(
        vec2<float>((static_cast<float>(anchor.x) + 0.5f) * size, (static_cast<float>(anchor.y) + 0.5f) * size));
    for (int frames = 0; frames < 60 * 12; ++frames) Step(1);
    CaveGoblinSettlement* s = CaveGoblinSpawner::FindSettlement(id);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->population, 0);

    // Wood on the settlement's floor beside its anchor, kept from the
    // dwarves' collect orders.
    const int wood = ResourceNamed("wood");
    ASSERT_GE(wood, 0);
    std::vector<DynamicEntity*> dropped;
    w.SpawnResource(dropped, wood, 1, (static_cast<float>(anchor.x + 1) + 0.5f) * size,
                    (static_cast<float>(anchor.y) + 0.5f) * size, 0);
    ASSERT_EQ(dropped.size(), 1u);
    // Held: the level lets go of it once it is picked up.
    const Ref<DynamicEntity> loose(dropped[0]);
    loose->claimed = 1;
    // The dwarves' collecting reads this: one that finds no way down to it
    // would set it aside, out of the goblins' reach too.
    loose->collectable = false;
    for (int frames = 0; frames < 120 && !loose->resting; ++frames) Step(1);
    ASSERT_TRUE(loose->resting);
    // The goblins leave what they are doing, so that the next decision comes
    // within the half second.
    for (const Ref<Creature>& c : monsters->creatures)
        if (auto* goblin = dynamic_cast<CaveGoblin*>(c.Get()))
            if (goblin->settlementId == id) goblin->CancelAll();
    const size_t before = s->stock.size();
    bool reserved = false;
    bool carried = false;
    for (int frames = 0; frames < 60 * 90; ++frames) {
        Step(1);
        s = CaveGoblinSpawner::FindSettlement(id);
        ASSERT_NE(s, nullptr);
        // Other goods may come in too (a fight nearby leaves loot).
        if (std::find(s->stock.begin() + static_cast<long>(std::min(before, s->stock.size())), s->stock.end(), wood) !=
            s->stock.end())
            break;
        for (const Ref<Creature>& c : monsters->creatures)
            if (auto* goblin = dynamic_cast<CaveGoblin*>(c.Get())) {
                reserved = reserved || (goblin->settlementId == id && loose->reservedBy == goblin->id);
                carried = carried || std::find(goblin->bag.begin(), goblin->bag.end(), wood) != goblin->bag.end();
            }
    }
    EXPECT_TRUE(reserved) << "a goblin of the settlement set the wood aside for itself";
    EXPECT_TRUE(carried) << "and carried it";
    ASSERT_GT(s->stock.size(), before);
    EXPECT_NE(std::find(s->stock.begin() + static_cast<long>(before), s->stock.end(), wood), s->stock.end())
        << "the wood reached the stock";
}

// The spawned goblins in play: they belong to their settlement, keep it
// through the game file, answer a dwarf's hit inside the
// area together and leave the settlement's counts when one dies.
TEST_F(CaveGoblinInPlayTest, SettledGoblinsKeepTheirSettlementDefendItTogetherAndLeaveItWhenTheyDie) {
    Worker* dwarf = nullptr;
    MonstersManager* monsters = nullptr;
    int32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(RaiseSettlementBelowFirstDwarf(dwarf, monsters, id));
    for (int frames = 0; frames < 60 * 12 && Members(id).size() < 2; ++frames) Step(1);
    std::vector<CaveGoblin*> goblins = Members(id);
    ASSERT_GE(goblins.size(), 2u) << "the settlement filled";
    const CaveGoblinSettlement* raised = CaveGoblinSpawner::FindSettlement(id);
    ASSERT_NE(raised, nullptr);
    for (CaveGoblin* goblin : goblins)
        EXPECT_NE(std::find(raised->members.begin(), raised->members.end(), static_cast<int32_t>(goblin->id)),
                  raised->members.end());

    // Through the game file and back.
    {
        const size_t count = goblins.size();
        engMemoryFile out;
        ASSERT_TRUE(game->Save(out));
        engMemoryFile in(out.Bytes());
        ASSERT_TRUE(game->Load(in)) << ::testing::PrintToString(log->Problems());
        goblins = Members(id);
        EXPECT_EQ(goblins.size(), count) << "every goblin came back with its settlement";
        ASSERT_GE(goblins.size(), 2u);
        monsters = MonstersManager::PeekInstance();
        dwarf = AIManager::PeekInstance() && !AIManager::PeekInstance()->workers.empty()
                    ? AIManager::PeekInstance()->workers.front().Get()
                    : nullptr;
        ASSERT_NE(dwarf, nullptr);
    }
    Step(1);
    CaveGoblinSettlement* s = CaveGoblinSpawner::FindSettlement(id);
    ASSERT_NE(s, nullptr) << "the settlement lives on after the load";

    // A dwarf's hit inside the area: the others take him on as well.
    const vec2<int> inside(static_cast<int>((s->area.min.x + s->area.max.x) / 2.0f), static_cast<int>(s->area.max.y));
    dwarf->SetCell(inside.x, inside.y);
    dwarf->PlaceBox();
    for (CaveGoblin* goblin : goblins) {
        goblin->target.Reset();
        goblin->SetJob(AIAction::None);
        goblin->alarmCooldown = 0.0f;
    }
    goblins[0]->OnDamage(dwarf, 0.1f, 0);
    for (size_t i = 0; i < goblins.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(goblins[i]->target.Get(), static_cast<IEnemyBase*>(dwarf));
        EXPECT_EQ(goblins[i]->job, AIAction::Attack);
    }

    // One dies: the settlement counts one fewer.
    const int32_t population = s->population;
    CaveGoblin* fallen = goblins.back();
    const int32_t fallenId = static_cast<int32_t>(fallen->id);
    fallen->OnDamage(nullptr, 10000.0f, 0);
    for (int frames = 0; frames < 30 && fallen->state != AIAction::Dead; ++frames) Step(1);
    EXPECT_EQ(fallen->state, AIAction::Dead);
    s = CaveGoblinSpawner::FindSettlement(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->population, population - 1);
    EXPECT_EQ(std::find(s->members.begin(), s->members.end(), fallenId), s->members.end());
}


TEST_F(CaveGoblinInPlayTest, ACommonGoblinShowsItsPickAndItsPathsPayNothingForDeepWater) {
    Load();
    Play();
    Worker* dwarf = WaitForFirstDwarf(900);
    ASSERT_NE(dwarf, nullptr);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    monsters->waveSwitch = false;
    const vec2<int> at = dwarf->GetCell();
    auto* common = dynamic_cast<CaveGoblin*>(monsters->CreateCreature(HashStringBase<32>("cave_goblin"), &at, 1));
    auto* warrior =
        dynamic_cast<CaveGoblin*>(monsters->CreateCreature(HashStringBase<32>("cave_goblin_warrior"), &at, 1));
    ASSERT_NE(common, nullptr);
    ASSERT_NE(warrior, nullptr);
    Step(2);
    EXPECT_EQ(common->tools.shown, "pick");
    EXPECT_NE(warrior->tools.shown, "pick");
    // Whatever it took up, the next frame gives it the pick back.
    common->SetTool("torch");
    Step(1);
    EXPECT_EQ(common->tools.shown, "pick");

    // A step into a cell of deep water costs a walker more, a goblin nothing.
    EXPECT_EQ(common->deepWaterCosts, 0);
    const vec2<int> wet(at.x + 1, at.y);
    ASSERT_FALSE(game->world->IsBlocked(wet.x, wet.y, false, false, vec2<int>()));
    Water::Instance()->SetLevel(wet, 5);
    common->inWater = 0;
    warrior->inWater = 0;
    PathPoint from(at.x, at.y);
    PathPoint into(wet.x, wet.y);
    Ref<PathMaker> goblinPath(new PathMaker(common, new PathContainer));
    Ref<PathMaker> warriorPath(new PathMaker(warrior, new PathContainer));
    const int dry = goblinPath->StepCost(&from, &into);
    EXPECT_EQ(warriorPath->StepCost(&from, &into), dry) << "every cave goblin swims its paths";
    // The walkers' rule, for the same goblin.
    common->deepWaterCosts = 1;
    EXPECT_GE(goblinPath->StepCost(&from, &into), dry + 15);
    EXPECT_EQ(dwarf->deepWaterCosts, 1);
}

}  // namespace
