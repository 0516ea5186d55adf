// The tesla tower on a small level: its numbers from its type, how placed
// blocks stack into towers (from above up to level 3, from below at any
// level), the target it chooses (nearest in clear line, never behind rock,
// the smaller identifier of equals; the cell-indexed search agreeing with
// the plain walk over the registry), its shots far from the view and near
// it, the light on the struck target, breaks that lower it level by level,
// and its record under the old save versions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "EnemyStub.h"
#include "WorldFixtures.h"
#include "creatures/TargetCellIndex.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "objects/MSpark.h"
#include "objects/TeslaTowerEntity.h"
#include "session/Sounds.h"

namespace {

// Stands in for a monster and adds up the damage it is dealt instead of losing health, so no spark
// ever kills it and a test can read off exactly what struck it. The default threat of 2 is one the
// tower fights; the choice test sets 8 for an animal it must leave alone.
class TeslaPrey : public EnemyStub {
public:
    // BaseIdentifierItem is a virtual base, so this most derived constructor is the one that sets
    // it up. That lets a test pick the identifier that decides between equally near targets.
    explicit TeslaPrey(uint32_t identifier) : BaseIdentifierItem(identifier) {}
    int GetThreatClass() override { return threat; }
    void OnDamage(IEnemyBase*, float amount, int) override { damage += amount; }
    int threat = 2;
    float damage = 0.0f;
};

// Holds a World with one item type per tower level and drives the towers by calling their Update
// directly, not the World's. Nothing therefore moves or clears away objects between two checks,
// and each call advances a tower by exactly the time it is given.
class TeslaTowerTest : public worldtest::WorldTest {
protected:
    TeslaTowerTest() {
        LoadTables("<resource name='coil'/>");
        // The number after tesla_tower is the level. Health, radius and time differ at each level,
        // so a check on any of these tells which type a tower has taken. Only tesla1 has a colour
        // and animation names.
        PutFile("data/items.xml",
                "<items>"
                "<item name='tesla1' properties='tesla_tower=1,healt=40,radius=5,time=1.5,color=10|20|30'>"
                "<params><param name='barrel' value='barrel'/><param name='idle' value='idle'/>"
                "<param name='attack' value='attack'/></params></item>"
                "<item name='tesla2' properties='tesla_tower=2,healt=60,radius=6,time=1.25'/>"
                "<item name='tesla3' properties='tesla_tower=3,healt=80,radius=7,time=1'/>"
                "<item name='tesla_spark1' properties='magic_spark,healt=-5'/>"
                "<item name='tesla_spark2' properties='magic_spark,healt=-5'/>"
                "<item name='tesla_spark3' properties='magic_spark,healt=-5'/>"
                "</items>");
        world->LoadItems("data/items.xml");
        // The block names its resource and item by name, so both tables are loaded before it. It
        // is the only block with a tower, which is why a raised tower still stands for it and
        // drops coil.
        LoadFixtureBlocks("<block name='teslablock' resource='coil' item='tesla1'/>");
        new Water();
        world->InitSpecialBlocks();
        PutFile("data/sounds.xml", "<sounds><sound name='tesla' file='sfx/tesla.ogg'/></sounds>");
        CurrentWorld = world.Get();
        // Cells here are 40 units wide, so this view at scroll zero spans 20 columns and 15 rows.
        // A tower on the 20-column levels is then near the view until LookAway moves the scroll.
        world->viewportSize = vec2<int>(800, 600);
        world->scroll = vec2<float>();
    }
    // Runs before the base fixture is taken down. Towers go first, since they may hold a target,
    // then the prey. SaveVersion is a global that the load test changes, so it is put back for the
    // tests that follow.
    ~TeslaTowerTest() override {
        world->objects.clear();
        world->dynamicObjects.clear();
        prey.clear();
        Sounds::ClearInstance();
        SaveVersion = savedVersion;
    }

    Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // As a block of the type would place it: the World's factory, then the list.
    TeslaTowerEntity* Place(int x, int y, const char* type = "tesla1") {
        // A block that merges into a standing tower creates no lasting tower of its own, so the
        // result may be null or already removed. Callers that stack blocks look at Towers() or at
        // the first tower instead.
        return dynamic_cast<TeslaTowerEntity*>(world->CreateEntity(Type(type), vec2<int>(x, y)));
    }
    // Removed towers are skipped because they can stay listed while no World update runs. The
    // order is that of world->objects, and the stacking test compares by index against it.
    std::vector<TeslaTowerEntity*> Towers() const {
        std::vector<TeslaTowerEntity*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* tower = dynamic_cast<TeslaTowerEntity*>(object.Get()))
                if (!tower->removed) out.push_back(tower);
        return out;
    }
    // The prey list keeps each target alive, and clearing it takes them all out of the search. The
    // registry is sorted after every addition because tests add identifiers in no particular
    // order.
    TeslaPrey* PreyAt(uint32_t identifier, const vec2<int>& cell) {
        Ref<TeslaPrey> p(new TeslaPrey(identifier));
        p->cell = cell;
        p->position = world->CellCenter(cell);
        EnemyManager::Instance()->SortTargets();
        prey.push_back(p);
        return p.Get();
    }
    // A chained shot adds one spark for each target it strikes, so a level-3 shot can raise this
    // count by three. Tests compare the count before and after an update to see whether a shot was
    // made.
    int Sparks() const {
        int n = 0;
        for (const Ref<ItemEntity>& object : world->objects) n += dynamic_cast<MSpark*>(object.Get()) != nullptr;
        return n;
    }
    // The choice inside a frame of targets, as the World's update makes it.
    static IEnemyBase* IndexedChoice(TeslaTowerEntity& tower) {
        // The index is shared by all towers, so the frame has to be closed again. Left open, it
        // would also serve later searches meant to run outside a frame.
        TargetCellIndex::Shared().BeginFrame();
        IEnemyBase* chosen = tower.FindTarget();
        TargetCellIndex::Shared().EndFrame();
        return chosen;
    }
    // The view far away from the level's left part.
    void LookAway() { world->scroll = vec2<float>(-100000.0f, 0.0f); }

    std::vector<Ref<TeslaPrey>> prey;
    // Read while the fixture is constructed, before any test can change the global.
    int32_t savedVersion = SaveVersion;
};

// A tower without a type falls back to defaults, and the numbers are taken when it is given its
// cell, not in the constructor: the radius is 3 before SetCell and 5 after it.
TEST_F(TeslaTowerTest, ItTakesItsNumbersFromItsTypeOrTheDefaults) {
    Map({"..........", "..........", "##########"});
    Ref<TeslaTowerEntity> bare(new TeslaTowerEntity(nullptr));
    EXPECT_EQ(bare->radius, 3) << "before any placement";
    bare->SetCell(4, 1);
    EXPECT_FLOAT_EQ(bare->health, 50.0f);
    EXPECT_FLOAT_EQ(bare->maxHealth, 50.0f);
    EXPECT_EQ(bare->radius, 5);
    EXPECT_FLOAT_EQ(bare->shotInterval, 1.0f);
    EXPECT_EQ(bare->level, 1);
    // The tower and its DLight base each have a field named radius. The light's must follow the
    // tower's, so both are checked.
    EXPECT_EQ(bare->DLight::radius, 5);

    TeslaTowerEntity* tower = Place(2, 1, "tesla2");
    ASSERT_NE(tower, nullptr);
    EXPECT_FLOAT_EQ(tower->health, 60.0f);
    EXPECT_EQ(tower->radius, 6);
    EXPECT_EQ(tower->DLight::radius, 6);
    EXPECT_FLOAT_EQ(tower->shotInterval, 1.25f);
    EXPECT_EQ(tower->level, 2);
    // The width stays 60 and the height is 60 for each level, so level 2 gives 120. The position
    // is the centre of the base cell whatever the height: 2 * 40 + 20 = 100 and 1 * 40 + 20 = 60.
    EXPECT_EQ(tower->GetSize(), vec2<int>(60, 120));
    EXPECT_EQ(tower->position, vec2<float>(100.0f, 60.0f));
    EXPECT_EQ(Place(6, 1)->DLight::color, TBaseColor3<int>(10, 20, 30));

    EXPECT_EQ(tower->GetThreatClass(), 2);
    EXPECT_EQ(tower->GetKind(), 0x1019);
    EXPECT_EQ(tower->GetSide(), SIDE_PLAYER);
    // The kind depends on the remote flag at the time of the call, so setting it on a standing
    // tower is enough to change the answer.
    tower->remote = true;
    EXPECT_EQ(tower->GetKind(), 0x9823);
}

// The steps build on one another in one column and then the next. A block on top joins a tower
// below level 3, while one under the base joins at any level and moves the base down.
TEST_F(TeslaTowerTest, BlocksStackIntoTowersFromAboveUpToThreeAndFromBelowWithoutLimit) {
    Map({"..........", "..........", "..........", "..........", "..........", "..........", "..........", "..........",
         "..........", "##########"});
    struct Step {
        const char* what;
        vec2<int> cell;
        // The towers standing afterwards: column, base row, level, item type.
        std::vector<std::tuple<int, int, int, const char*>> towers;
    };
    // A tower keeps its place in the list as it grows, even when its base moves from row 7 to row
    // 8. Level 4 has no type of its own and keeps tesla3. In the last step (6, 7) lies on one
    // tower and under another, and the lower one wins.
    const Step steps[] = {
        {"the first block", {5, 7}, {{5, 7, 1, "tesla1"}}},
        {"on its top", {5, 6}, {{5, 7, 2, "tesla2"}}},
        {"on its top again", {5, 5}, {{5, 7, 3, "tesla3"}}},
        {"on a level-3 tower: a new one", {5, 4}, {{5, 7, 3, "tesla3"}, {5, 4, 1, "tesla1"}}},
        {"under the base of the level-3 tower", {5, 8}, {{5, 8, 4, "tesla3"}, {5, 4, 1, "tesla1"}}},
        {"beside it", {6, 8}, {{5, 8, 4, "tesla3"}, {5, 4, 1, "tesla1"}, {6, 8, 1, "tesla1"}}},
        {"a cell's gap above",
         {6, 6},
         {{5, 8, 4, "tesla3"}, {5, 4, 1, "tesla1"}, {6, 8, 1, "tesla1"}, {6, 6, 1, "tesla1"}}},
        {"filling the gap: the lower tower takes it",
         {6, 7},
         {{5, 8, 4, "tesla3"}, {5, 4, 1, "tesla1"}, {6, 8, 2, "tesla2"}, {6, 6, 1, "tesla1"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Place(step.cell.x, step.cell.y);
        const std::vector<TeslaTowerEntity*> towers = Towers();
        ASSERT_EQ(towers.size(), step.towers.size());
        for (size_t i = 0; i < towers.size(); ++i) {
            const auto& [x, base, level, type] = step.towers[i];
            EXPECT_EQ(towers[i]->cell, vec2<int>(x, base)) << i;
            EXPECT_EQ(towers[i]->level, level) << i;
            EXPECT_EQ(towers[i]->GetName(), type) << i;
        }
    }
    // The level-4 tower stands on rows 5 to 8, and the World finds it there.
    TeslaTowerEntity* tall = Towers()[0];
    EXPECT_EQ(tall->GetSize(), vec2<int>(60, 240));
    // With its base on row 8 and four levels, the top is row 8 - 4 + 1 = 5. The loop goes beyond
    // both ends, so a tower that claims too many rows fails too.
    for (int row = 3; row <= 9; ++row) {
        SCOPED_TRACE(row);
        const bool inside = row >= 5 && row <= 8;
        EXPECT_EQ(tall->OccupiesCell(vec2<int>(5, row)), inside);
        // The list also finds objects by cell, and that lookup has to follow each growth of the
        // tower, upwards and downwards.
        const std::vector<ItemEntity*>& there = world->objects.At(vec2<int>(5, row));
        EXPECT_EQ(std::find(there.begin(), there.end(), tall) != there.end(), inside);
    }
    EXPECT_FALSE(tall->OccupiesCell(vec2<int>(4, 8)));
}

// Distances are compared as squares in cells and must be strictly below the radius squared, here
// 25. Four cells to the left gives 16 and is taken; 3 and 4 away gives 9 + 16 = 25 and is not.
TEST_F(TeslaTowerTest, ItChoosesTheNearestHostileFighterInClearLineAndNeverOneBehindRock) {
    // The tower at (10, 6), radius 5; a rock wall in column 13 from row 2 to
    // row 6 hides what lies right of it.
    Map({"....................", "....................", ".............#......", ".............#......",
         ".............#......", ".............#......", ".............#......", "####################"});
    TeslaTowerEntity* tower = Place(10, 6);
    ASSERT_NE(tower, nullptr);
    struct Case {
        const char* what;
        vec2<int> cell;
        int threat;
        int side;
        bool alive;
        bool chosen;
    };
    // The prey at (14, 5) is 16 + 1 = 17 away and so within reach; only the wall in column 13
    // rules it out. The one at (12, 5) stands in front of that wall and is taken.
    const Case cases[] = {
        {"four cells left", {6, 6}, 2, SIDE_HOSTILE, true, true},
        {"a ghost", {6, 6}, 16, SIDE_HOSTILE, true, true},
        {"straight above", {10, 2}, 2, SIDE_HOSTILE, true, true},
        {"exactly the radius away", {5, 6}, 2, SIDE_HOSTILE, true, false},
        {"3 and 4 away: 25 is not below 25", {7, 2}, 2, SIDE_HOSTILE, true, false},
        {"a passive animal", {6, 6}, 8, SIDE_HOSTILE, true, false},
        {"a neutral one", {6, 6}, 2, SIDE_NEUTRAL, true, false},
        {"the player's own", {6, 6}, 2, SIDE_PLAYER, true, false},
        {"a dead one", {6, 6}, 2, SIDE_HOSTILE, false, false},
        {"behind the rock", {14, 5}, 2, SIDE_HOSTILE, true, false},
        {"in the open before the rock", {12, 5}, 2, SIDE_HOSTILE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TeslaPrey* p = PreyAt(1000, c.cell);
        p->threat = c.threat;
        p->side = c.side;
        p->alive = c.alive;
        // Only one prey exists in each case, so a refused one means that nothing is chosen. The
        // indexed search and the plain walk must both agree with the table.
        EXPECT_EQ(IndexedChoice(*tower) == p, c.chosen);
        EXPECT_EQ(tower->FindTargetLinear() == p, c.chosen);
        prey.clear();
    }

    // Behind the rock it is never chosen, not even as the first of equals.
    PreyAt(10, vec2<int>(14, 6));
    // Both prey are 16 away. Identifier 10 would win the tie, but the wall hides it, so a hidden
    // target must drop out before equals are compared.
    PreyAt(900, vec2<int>(6, 6));
    EXPECT_EQ(IndexedChoice(*tower)->id, 900u) << "16 and 16, the smaller identifier hidden";
    PreyAt(300, vec2<int>(10, 3));
    PreyAt(100, vec2<int>(7, 6));
    EXPECT_EQ(IndexedChoice(*tower)->id, 100u) << "three cells away: of 9 and 9 the smaller identifier";
    EXPECT_EQ(tower->FindTarget()->id, 100u) << "outside the world's frame of targets";
    // One cell across and one up gives 1 + 1 = 2, nearer than the two at 9. Distance decides first
    // and the identifier only between equals.
    PreyAt(50, vec2<int>(11, 5));
    EXPECT_EQ(IndexedChoice(*tower)->id, 50u) << "the nearest";
    prey.clear();
    EXPECT_EQ(tower->FindTarget(), nullptr);
}

// Compares the two searches on a crowded random level, where ties, rock and repeated identifiers
// come up together. The seed is fixed, so a failure returns when the same build runs again.
TEST_F(TeslaTowerTest, TheCellIndexedSearchChoosesAsThePlainWalkInAFrameAndOutside) {
    std::vector<std::string> rows(30, std::string(40, '.'));
    std::mt19937 random(55);
    // Rocks fall on rows 0 to 28 only; row 29 is filled afterwards as an unbroken floor.
    for (int i = 0; i < 120; ++i) rows[random() % 29][random() % 40] = '#';
    rows[29] = std::string(40, '#');
    Map(rows);
    std::vector<TeslaTowerEntity*> towers;
    for (int i = 0; i < 30; ++i) {
        TeslaTowerEntity* tower = Place(1 + static_cast<int>(random() % 38), 1 + static_cast<int>(random() % 27));
        // A random cell may touch an earlier tower and merge with it, so fewer than 30 can stand.
        // The check below makes sure enough are left.
        if (tower && !tower->removed) towers.push_back(tower);
    }
    ASSERT_GT(towers.size(), 10u);
    for (int i = 0; i < 200; ++i) {
        // 200 prey share 60 identifiers, so some are bound to repeat. Where distance and
        // identifier are both equal, the two searches still have to return the very same object.
        TeslaPrey* p = PreyAt(1 + static_cast<uint32_t>(random() % 60),
                              {static_cast<int>(random() % 40), static_cast<int>(random() % 29)});
        p->threat = random() % 5 == 0 ? 8 : 2;
    }
    int chosen = 0;
    for (bool inFrame : {false, true}) {
        if (inFrame) TargetCellIndex::Shared().BeginFrame();
        for (TeslaTowerEntity* tower : towers) {
            // Radius 1 reaches only the tower's own cell, since a squared distance must be below
            // 1. Radius 40 covers most of the level.
            for (int radius : {1, 3, 5, 12, 40}) {
                SCOPED_TRACE(testing::Message() << tower->cell.x << "," << tower->cell.y << " r " << radius);
                tower->radius = radius;
                IEnemyBase* indexed = tower->FindTarget();
                EXPECT_EQ(indexed, tower->FindTargetLinear());
                chosen += indexed != nullptr;
            }
        }
        if (inFrame) TargetCellIndex::Shared().EndFrame();
    }
    // Two searches that never find anything would agree as well, so this guards against an empty
    // comparison.
    EXPECT_GT(chosen, 20) << "the cases choose something";
}

// Far from the view a timer fires the shot; near it the shot waits for the skeleton's event. These
// towers get no such event, so the same tower shoots in the first half and stays silent in the
// second.
TEST_F(TeslaTowerTest, FarFromTheViewItStrikesEveryTimeAndNearItOnlyAtTheAttackEvent) {
    Map({"....................", "....................", "....................", "####################"});
    TeslaTowerEntity* tower = Place(5, 2);
    ASSERT_NE(tower, nullptr);
    TeslaPrey* p = PreyAt(7, vec2<int>(8, 2));
    p->health = p->maxHealth = 100.0f;
    LookAway();
    ASSERT_FALSE(tower->IsNearView());
    // This first update already finds the target and counts towards the attack time, so the loop
    // below starts with 0.125 s on the timer.
    tower->Update(0.125f);
    EXPECT_EQ(tower->state, TeslaTowerEntity::STATE_ATTACK);
    EXPECT_EQ(tower->target.Get(), static_cast<IEnemyBase*>(p));
    // "time" 1.5: the first shot once the attack has lasted longer.
    std::vector<int> shotFrames;
    // After frame 11 the attack has lasted 12 * 0.125 = 1.5 s, which is not yet longer than the
    // interval. Frame 12 makes it 1.625 s and fires; 13 more frames give the shot at 25. Steps of
    // 0.125 add up without rounding, so the frames are exact.
    for (int frame = 1; frame <= 30; ++frame) {
        const int before = Sparks();
        tower->Update(0.125f);
        if (Sparks() > before) shotFrames.push_back(frame);
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{12, 25})) << "after 1.625 s of attack, then again";
    EXPECT_FLOAT_EQ(p->damage, 10.0f) << "two sparks of 5";

    // Near the view without the skeleton's "attack" event: no shot.
    world->scroll = vec2<float>();
    ASSERT_TRUE(tower->IsNearView());
    const int before = Sparks();
    // 40 updates are 5 s, more than three intervals, so a timed shot would have shown.
    for (int frame = 0; frame < 40; ++frame) tower->Update(0.125f);
    EXPECT_EQ(Sparks(), before);
    EXPECT_EQ(tower->state, TeslaTowerEntity::STATE_ATTACK);

    // The target gone, the next search turns it idle.
    p->alive = false;
    for (int frame = 0; frame < 20; ++frame) tower->Update(0.125f);
    EXPECT_EQ(tower->target.Get(), nullptr);
    EXPECT_EQ(tower->state, TeslaTowerEntity::STATE_IDLE);
    EXPECT_FLOAT_EQ(tower->attackTimer, 0.0f);
}

// The shot strikes the tower's target and jumps on from each struck prey to the next, once per
// level at most. The radius is lowered after placing, because placing sets it from the type.
TEST_F(TeslaTowerTest, TheSparkChainsThroughAsManyTargetsAsTheLevelWithinTheRadiusAndThree) {
    Map({"..............................", "..............................", "##############################"});
    TeslaTowerEntity* tower = Place(2, 1, "tesla3");
    ASSERT_NE(tower, nullptr);
    ASSERT_EQ(tower->level, 3);
    tower->radius = 2;
    // The first within reach; the chain jumps up to radius + 3 = 5 cells.
    TeslaPrey* first = PreyAt(1, vec2<int>(3, 1));
    // The prey at columns 3, 8 and 13 are 5 cells apart, exactly the longest jump. That distance
    // still counts for the chain, unlike the tower's own search, where the radius itself is out of
    // reach.
    TeslaPrey* second = PreyAt(2, vec2<int>(8, 1));
    TeslaPrey* third = PreyAt(3, vec2<int>(13, 1));
    // Only one cell beyond the third, so the number of links is all that keeps the spark from it.
    TeslaPrey* fourth = PreyAt(4, vec2<int>(14, 1));
    LookAway();
    // The interval is 1 s, so the shot falls on the ninth update, at 1.125 s. Ten updates leave no
    // time for a second shot, which would blur the count of sparks.
    for (int frame = 0; frame < 10; ++frame) tower->Update(0.125f);
    EXPECT_GT(first->damage, 0.0f);
    EXPECT_GT(second->damage, 0.0f);
    EXPECT_GT(third->damage, 0.0f);
    EXPECT_FLOAT_EQ(fourth->damage, 0.0f) << "three links for level 3";
    EXPECT_EQ(Sparks(), 3);

    // Above level 3 no spark type exists: the shot makes nothing.
    const int sparks = Sparks();
    tower->level = 4;
    tower->target = Ref<IEnemyBase>(first);
    // A value other than zero, so the check below proves that Shoot restarts the timer even when
    // it finds no spark type.
    tower->sinceShot = 1.0f;
    tower->Shoot();
    EXPECT_EQ(Sparks(), sparks);
    EXPECT_FLOAT_EQ(tower->sinceShot, 0.0f);
}

// The light has no place of its own: it takes the target's cell and position while the last shot
// is less than 0.3 s old, and gives zeros otherwise.
TEST_F(TeslaTowerTest, ItsLightSitsOnTheTargetForThreeTenthsAfterAShotElseNowhere) {
    Map({"....................", "....................", "....................", "####################"});
    TeslaTowerEntity* tower = Place(5, 2);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->GetLightCell(), vec2<int>());
    EXPECT_EQ(tower->GetLightPosition(), vec2<float>());
    TeslaPrey* p = PreyAt(7, vec2<int>(8, 1));
    LookAway();
    while (Sparks() == 0 && tower->sinceShot < 10.0f) tower->Update(0.125f);
    ASSERT_EQ(Sparks(), 1);
    struct Case {
        float after;
        bool lit;
    };
    // The times run on from one case to the next. 0.25 is still below 0.3 and 0.375 is past it.
    // The last case ends at 1 s, before the next shot at 1.625 s could light the target again.
    const Case cases[] = {{0.0f, true}, {0.125f, true}, {0.25f, true}, {0.375f, false}, {1.0f, false}};
    float elapsed = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        while (elapsed < c.after) {
            tower->Update(0.125f);
            elapsed += 0.125f;
        }
        EXPECT_EQ(tower->GetLightCell(), c.lit ? p->cell : vec2<int>());
        EXPECT_EQ(tower->GetLightPosition(), c.lit ? p->position : vec2<float>());
    }
    // The light is one of the World's movable lights while the tower lives.
    const std::vector<DLight*>& lights = DynamicLighting::Instance()->lights;
    EXPECT_NE(std::find(lights.begin(), lights.end(), static_cast<DLight*>(tower)), lights.end());
    world->objects.clear();
    EXPECT_EQ(std::find(lights.begin(), lights.end(), static_cast<DLight*>(tower)), lights.end());
}

// OnBreak returns true when the tower is to go and false when it only loses a level. For a lost
// level it drops the materials itself; for the last one it leaves the drop to its caller, so the
// count stays at 2.
TEST_F(TeslaTowerTest, EachBreakLowersTheLevelAndDropsOneLevelsMaterialsUntilLevelOneGoes) {
    Map({"..........", "..........", "..........", "..........", "##########"});
    TeslaTowerEntity* tower = Place(4, 3);
    Place(4, 2);
    Place(4, 1);
    ASSERT_EQ(Towers().size(), 1u);
    ASSERT_EQ(tower->level, 3);
    const int block = world->FindBlockTypeIndex(HashStringBase<32>("teslablock"));
    EXPECT_EQ(tower->blockIndex, block) << "every level stands for the level-1 block";
    struct Case {
        bool kept;
        int level;
        const char* type;
        float health;
        size_t drops;
    };
    const Case cases[] = {{true, 2, "tesla2", 60.0f, 1}, {true, 1, "tesla1", 40.0f, 2}, {false, 1, "tesla1", 40.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Each case breaks the same tower once more, so their order matters: level 3 to 2, 2 to 1,
        // then gone.
        EXPECT_EQ(!tower->OnBreak(), c.kept);
        EXPECT_EQ(tower->level, c.level);
        EXPECT_EQ(tower->GetName(), c.type);
        EXPECT_FLOAT_EQ(tower->health, c.health);
        EXPECT_EQ(tower->removed != 0, !c.kept);
        ASSERT_EQ(world->dynamicObjects.size(), c.drops) << "the World drops the last level's itself";
        EXPECT_EQ(world->dynamicObjects.back()->resourceIndex, Resource("coil"));
    }
    EXPECT_TRUE(tower->OnBreak()) << "a removed tower is let go";
    EXPECT_EQ(world->dynamicObjects.size(), 2u);

    // Killed, a tower sheds a level a frame, each with the new level's health.
    TeslaTowerEntity* other = Place(7, 3, "tesla2");
    // The damage is far above the 60 health, yet the rest does not carry over: level 1 starts with
    // its full 40 and needs a blow of its own.
    other->OnDamage(nullptr, 1000.0f, 0);
    EXPECT_EQ(other->level, 1);
    EXPECT_FLOAT_EQ(other->health, 40.0f);
    EXPECT_FALSE(other->IsRemoving());
    other->OnDamage(nullptr, 1000.0f, 0);
    EXPECT_TRUE(other->IsRemoving());
}

// The record of each version as the game of that version wrote it.
std::string TeslaRecord(int32_t version, bool cut) {
    engMemoryFile out;
    // Version 65 stores two ints, 8 bytes, and version 66 one, 4 bytes. Neither holds a cell, so
    // the load test checks no placement for them.
    if (version < 67) {
        WriteInt32(out, 11);
        if (version < 66) WriteInt32(out, 12);
    } else {
        // From 69 on health and maximum are two floats; 67 and 68 have a single int there, which
        // does not become the health. The stored maximum of 99 is deliberately wrong, to show that
        // the type's 40 replaces it.
        if (version >= 69) {
            WriteFloat(out, 7.0f);
            WriteFloat(out, 99.0f);
        } else {
            WriteInt32(out, 13);
        }
        WriteUInt8(out, 0);
        WriteFloat(out, -1.0f);
        WriteInt32(out, 3);
        WriteUInt8(out, 0);
        // The target's identifier stands before the end marker up to version 153 and after it from
        // 154 on. Reading it on the wrong side would shift all that follows.
        if (version <= 153) WriteUInt32(out, 4242);
        WriteInt32(out, SAVE_END_MARKER);
        if (version > 153) {
            WriteUInt32(out, 4242);
            WriteUInt8(out, 0);
        }
        // The centre of cell (5, 2): 5 * 40 + 20 = 220 and 2 * 40 + 20 = 100. The load test
        // expects that cell back.
        WriteFloat(out, 220.0f);
        WriteFloat(out, 100.0f);
        WriteUInt8(out, 1);
        WriteFloat(out, 60.0f);
        WriteFloat(out, 60.0f);
        if (version > 186) WriteUInt8(out, 0);
        WriteInt32(out, SAVE_END_MARKER);
    }
    std::string bytes = out.Bytes();
    if (cut) bytes.pop_back();
    // What follows the record must stay unread.
    return bytes + std::string("tail");
}

TEST_F(TeslaTowerTest, ALoadResetsTheNumbersAndReadsWhatEachVersionStored) {
    Map({"..........", "..........", "..........", "##########"});
    struct Case {
        int32_t version;
        float health;
        bool placed;
    };
    // Before 67 only old ints; from 69 the building's record; the maximum
    // is always the type's.
    const Case cases[] = {{65, 40.0f, false}, {66, 40.0f, false}, {67, 40.0f, true},
                          {68, 40.0f, true},  {69, 7.0f, true},   {SAVE_FORMAT_VERSION, 7.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Load takes the layout from this global, so it has to be set before each record is read.
        SaveVersion = c.version;
        Ref<TeslaTowerEntity> tower(new TeslaTowerEntity(Type("tesla1")));
        // Values that neither the type nor the record holds, so a number that Load forgot to reset
        // would show.
        tower->radius = 99;
        tower->level = 3;
        tower->maxHealth = 1.0f;
        engMemoryFile in(TeslaRecord(c.version, false));
        ASSERT_TRUE(tower->Load(in));
        EXPECT_EQ(tower->radius, 5);
        EXPECT_EQ(tower->level, 1);
        EXPECT_FLOAT_EQ(tower->health, c.health);
        EXPECT_FLOAT_EQ(tower->maxHealth, 40.0f);
        if (c.placed) {
            EXPECT_EQ(tower->cell, vec2<int>(5, 2));
            // No creature with this identifier exists here, so the tower has to keep the number
            // itself for its target.
            EXPECT_EQ(tower->TargetInterface()->id, 4242u);
        }
        std::string rest(4, '\0');
        // Reading exactly these four bytes next proves that Load took the whole record and nothing
        // beyond it.
        ASSERT_EQ(in.Read(rest.data(), 4), 4u);
        EXPECT_EQ(rest, "tail");

        Ref<TeslaTowerEntity> cut(new TeslaTowerEntity(Type("tesla1")));
        // Taking off the four bytes of "tail" leaves a record one byte short. For version 66 that
        // is 3 bytes where an int needs 4, and Load must report failure.
        engMemoryFile shortIn(TeslaRecord(c.version, true).substr(0, TeslaRecord(c.version, true).size() - 4));
        EXPECT_FALSE(cut->Load(shortIn));
    }

    // A record written now reads back.
    SaveVersion = SAVE_FORMAT_VERSION;
    TeslaTowerEntity* tower = Place(3, 2, "tesla2");
    // Below the type's 60, so the loaded health can only have come from the record.
    tower->health = 21.0f;
    engMemoryFile out;
    ASSERT_TRUE(tower->Save(out));
    Ref<TeslaTowerEntity> loaded(new TeslaTowerEntity(Type("tesla2")));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_FLOAT_EQ(loaded->health, 21.0f);
    EXPECT_FLOAT_EQ(loaded->maxHealth, 60.0f);
    EXPECT_EQ(loaded->level, 2);
    EXPECT_EQ(loaded->cell, tower->cell);

    // A health that is no number is refused.
    engMemoryFile bad;
    WriteFloat(bad, std::numeric_limits<float>::quiet_NaN());
    WriteFloat(bad, 1.0f);
    // The first 8 bytes are the two floats for health and maximum. They are replaced by the ones
    // written above, and the rest is a valid record, so the bad health alone can cause the
    // refusal.
    const std::string record = out.Bytes().substr(8);
    Ref<TeslaTowerEntity> refused(new TeslaTowerEntity(Type("tesla2")));
    engMemoryFile badIn(bad.Bytes() + record);
    EXPECT_FALSE(refused->Load(badIn));
    // A refused load must not leave the bad number behind in the tower either.
    EXPECT_TRUE(std::isfinite(refused->health));
}

// The prey is two cells away in clear line and the view is far off, so a tower of this side would
// shoot within the 5 s of updates. The remote flag alone holds it back.
TEST_F(TeslaTowerTest, ThePeersTowerSearchesAndShootsNothing) {
    Map({"....................", "....................", "####################"});
    TeslaTowerEntity* tower = Place(5, 1);
    tower->remote = true;
    PreyAt(7, vec2<int>(7, 1));
    LookAway();
    for (int frame = 0; frame < 40; ++frame) tower->Update(0.125f);
    EXPECT_EQ(tower->target.Get(), nullptr);
    EXPECT_EQ(Sparks(), 0);
}

}  // namespace
