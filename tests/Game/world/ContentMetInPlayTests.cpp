// What the shipped content gives a player, met in the running game: the
// farm field, the stakes and the table stand on every planet's trees; a
// farm's sheep breed and its chickens lay, and a sheep walks its field
// unhurt; stakes hurt the monster that lands on them; the mine room keeps a
// lockbox that takes its own state; the panel's sign button puts a sign up;
// plants take the dark by themselves; the desert's weather raises tornadoes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Farms.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "framework/ui/engLayoutRequest.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/MsgStateEntity.h"
#include "objects/SignEntity.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/CreepPlants.h"
#include "world/nature/CreepPlantsManager.h"
#include "world/nature/Precipitation.h"
#include "world/nature/TornadoEntity.h"
#include "world/nature/Weather.h"

namespace content_met {

using gametest::PlayingGameTest;

// Plays a running game and waits for its content to act. Each test calls Load and then Play before
// it touches the world, finds or makes suitable ground, and puts blocks, creatures or commands in
// through the game's own managers. It then steps frames until the awaited result shows or a cap on
// steps runs out, so a result that never comes fails the checks after the loop instead of hanging.
// The helpers look types up by hashed name and scan the world's cells and objects.
class ContentMetInPlay : public PlayingGameTest {
protected:
    World& W() const { return *game->world; }
    int Type(const char* name) const { return W().FindBlockTypeIndex(HashStringBase<32>(name)); }
    void NewLevel(int number) {
        // The number has to be set before NewMap, which is not given it. The two steps let the new
        // map run before a test looks at it.
        game->levelNumber = number;
        game->NewMap(false, false);
        Step(2);
    }
    // A flat run of free cells over dirt, away from home; empty when none.
    std::vector<vec2<int>> FreeRunOverDirt(int length) const {
        // Scans the columns from the left and grows the run while the ground stays level. With
        // surface rows 10, 10, 9, 9, 9 and a length of 3, the third column clears the run and
        // starts a new one, so the last three columns are returned with y 8.
        std::vector<vec2<int>> run;
        for (int x = 4; x < W().width - 4; ++x) {
            const int row = W().SurfaceRowAt(x, false);
            const BlockType* ground = W().GetBlockTypeAt(x, row);
            // A surface at row 0 has no cell above it to build in, so it never fits. Columns
            // within 6 of the tracked cell are left out too.
            const bool fits = row > 0 && std::abs(x - W().trackedCell.x) > 6 && ground &&
                              ground->HasAnyPropertyOrParent({PROPERTY_DIRT}) && W().GetBlockIndexAt(x, row - 1) < 0;
            // A change of height only restarts the run, as this column may begin the next one. A
            // column that does not fit is also skipped.
            if (!fits || (!run.empty() && run.back().y != row - 1)) run.clear();
            if (!fits) continue;
            run.emplace_back(x, row - 1);
            if (static_cast<int>(run.size()) == length) return run;
        }
        return {};
    }
    // A flat run of free cells over dirt made away from home, whatever the
    // level grew there.
    std::vector<vec2<int>> StagedRunOverDirt(int length) {
        const int dirt = Type("dirt");
        // Starts 10 columns right of the tracked cell when the run ends clear of the right edge,
        // else at column 4. With width 100 and length 5, a tracked x of 50 gives 65 < 96 and so
        // 60, while 85 gives 100 and so 4.
        const int x0 = W().trackedCell.x + 10 + length < W().width - 4 ? W().trackedCell.x + 10 : 4;
        // The first column's surface sets the row for the whole run, which makes it flat. At least
        // 6 keeps the four rows cleared above it inside the map, from row 2 down.
        const int row = std::max(W().SurfaceRowAt(x0, false), 6);
        std::vector<vec2<int>> run;
        for (int x = x0; x < x0 + length; ++x) {
            // Lays dirt three rows deep, then empties the front and back layers of the four rows
            // above.
            for (int y = row; y <= row + 2; ++y) W().SetBlock(x, y, dirt, false);
            for (int y = row - 4; y < row; ++y) {
                W().SetBlock(x, y, -1, false);
                W().SetBackBlock(x, y, -1);
            }
            run.emplace_back(x, row - 1);
        }
        return run;
    }
    template <class T>
    std::vector<T*> Objects() const {
        // Takes objects of class T or derived from it and passes over removed ones; an empty
        // reference casts to null and drops out. The pointers are borrowed from the world's list,
        // so they hold only while the objects live.
        std::vector<T*> out;
        for (const Ref<ItemEntity>& object : W().objects)
            if (auto* found = dynamic_cast<T*>(object.Get()); found && !found->removed) out.push_back(found);
        return out;
    }
    // Counts the front layer only; back walls of the same type do not add to it.
    int CountBlocks(int type) const {
        int n = 0;
        for (const WorldCell& cell : W().cells) n += cell.fg == type ? 1 : 0;
        return n;
    }
};

TEST_F(ContentMetInPlay, EveryPlanetsTreesHoldTheFarmTheStakesAndTheTable) {
    Load();
    Play();
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Level 1 is used as Play leaves it; only 2 to 4 are made anew.
        if (level > 1) NewLevel(level);
        for (const char* name : {"farm", "hedgehog", "table"}) {
            bool onTree = false;
            // Several recipes may share a name, so one hit is kept and later misses do not undo
            // it.
            for (const Recipe& recipe : W().recipes)
                onTree = onTree || (recipe.name == HashStringBase<32>(name) &&
                                    (recipe.treeColumn >= 0 || recipe.onTechTree));
            EXPECT_TRUE(onTree) << name;
            // What the recipe makes builds the block of that behaviour.
            const int resource = ResourceNamed(name);
            // Must come before the cast below, where a negative index would turn into a huge one.
            ASSERT_GE(resource, 0) << name;
            const BlockType* built = W().resources[static_cast<size_t>(resource)].buildBlockType;
            ASSERT_NE(built, nullptr) << name;
            EXPECT_TRUE(built->properties.bits.Has(PropertyIdByName(HashStringBase<32>(name)))) << name;
        }
    }
}

TEST_F(ContentMetInPlay, AFarmsSheepBreedAndItsChickensLayFeathers) {
    const struct {
        const char* animal;
        bool breeds;
    } cases[] = {{"sheep", true}, {"chicken", false}};
    Load();
    Play();
    Step(2);
    const std::vector<vec2<int>> field = FreeRunOverDirt(5);
    ASSERT_EQ(field.size(), 5u);
    for (const vec2<int>& at : field) {
        W().BuildBlock(at.x, at.y, Type("farm"), 0, true, false);
        ASSERT_EQ(W().GetBlockIndexAt(at.x, at.y), Type("farm")) << "the field stands on the ground";
    }
    FarmManager* farms = FarmManager::Instance();
    Farms* area = farms->FindFarmAt(field[2]);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->capacity, 10) << "two animals a cell on five cells";
    const int feather = ResourceNamed("feather");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animal);
        // As a dwarf lets a caught animal go on the field.
        const vec2<int> at = field[2];
        // The farm flag is set before Refresh, so that the area is brought up to date with the
        // animal already marked as its own.
        Creature* first = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(c.animal), &at, 0);
        ASSERT_NE(first, nullptr);
        first->farmAnimal = 1;
        area->Refresh();
        // Counts only active animals of this kind that carry the farm flag, so a newborn counts
        // once it belongs to the farm too.
        const auto onFarm = [&] {
            int n = 0;
            for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
                if (creature && !creature->IsInactive() && creature->name == HashStringBase<32>(c.animal) &&
                    creature->farmAnimal)
                    ++n;
            return n;
        };
        const auto feathers = [&] {
            int n = 0;
            for (const Ref<DynamicEntity>& object : W().dynamicObjects)
                if (object && object->visible && object->resourceIndex == feather) ++n;
            return n;
        };
        // Feathers already lying about are taken as the base, so only new ones count.
        const int feathersBefore = feathers();
        // Three minutes of play, a tenth of a second a step.
        for (int i = 0; i < 1800 && onFarm() < 2 && feathers() == feathersBefore; ++i) Step(1, 0.1f);
        // The loop stops at the first birth or feather, whichever comes first. A sheep must
        // therefore end with two animals and no new feather, and a chicken with one animal and at
        // least one feather.
        EXPECT_EQ(onFarm(), c.breeds ? 2 : 1);
        EXPECT_EQ(feathers() > feathersBefore, !c.breeds);
        // Takes this case's animals off the farm, so that the next kind does not share the field
        // with them.
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (creature && creature->name == HashStringBase<32>(c.animal)) creature->farmAnimal = 0;
        area->Refresh();
    }
}

// A farm animal walks about its field, cell to cell, within its fence and
// unhurt by the field it stands in.
TEST_F(ContentMetInPlay, ASheepWalksAboutItsFarmAndLives) {
    Load();
    Play();
    Step(2);
    const std::vector<vec2<int>> field = StagedRunOverDirt(5);
    for (const vec2<int>& at : field) {
        W().BuildBlock(at.x, at.y, Type("farm"), 0, true, false);
        ASSERT_EQ(W().GetBlockIndexAt(at.x, at.y), Type("farm")) << "the field stands on the ground";
    }
    Farms* area = FarmManager::Instance()->FindFarmAt(field[2]);
    ASSERT_NE(area, nullptr);
    const vec2<int> start = field[0];
    Creature* sheep = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("sheep"), &start, 0);
    ASSERT_NE(sheep, nullptr);
    // Keeps the sheep in memory should the manager let go of it during the steps, as it is still
    // read after the loop.
    const Ref<Creature> held(sheep);
    sheep->farmAnimal = 1;
    area->Refresh();
    // Creatures far out of the view stand still.
    game->CenterCameraOnCell(field[2], true);
    // Without this the survival check would prove nothing, since a sheep that cannot be crushed
    // would live anywhere.
    ASSERT_TRUE(sheep->collides && sheep->mayBeCrushed) << "a sheep out of its farm is crushed by a block";
    // The lowest and highest column visited differ as soon as the sheep enters another column, and
    // that ends the loop. It starts in the leftmost cell, so a first step to the left is already
    // outside the field and sets left.
    int lowest = start.x, highest = start.x;
    bool left = false;
    // A minute of play, a tenth of a second a step.
    for (int i = 0; i < 600 && !sheep->IsDead() && highest == lowest; ++i) {
        Step(1, 0.1f);
        lowest = std::min(lowest, sheep->GetCell().x);
        highest = std::max(highest, sheep->GetCell().x);
        left = left || sheep->GetCell().x < field.front().x || sheep->GetCell().x > field.back().x;
    }
    EXPECT_FALSE(sheep->IsDead()) << "crushed at " << sheep->GetCell().x << "," << sheep->GetCell().y;
    EXPECT_NE(highest, lowest) << "it never walked into another cell of its field";
    EXPECT_FALSE(left) << "it walked out of its fence";
    EXPECT_TRUE(sheep->farmAnimal);
}

TEST_F(ContentMetInPlay, StakesHurtTheMonsterThatLandsOnThemAndPlainGroundDoesNot) {
    Load();
    Play();
    Step(2);
    const std::vector<vec2<int>> run = FreeRunOverDirt(3);
    ASSERT_EQ(run.size(), 3u);
    const vec2<int> stakes = run[1];
    W().BuildBlock(stakes.x, stakes.y, Type("hedgehog"), 0, true, false);
    ASSERT_EQ(W().GetBlockIndexAt(stakes.x, stakes.y), Type("hedgehog"));
    // The stakes now break up the first run, so the search moves on. The earliest it can start is
    // the old run's third cell, which puts the plain cell at least two columns from the stakes.
    const std::vector<vec2<int>> other = FreeRunOverDirt(3);
    ASSERT_EQ(other.size(), 3u);
    const vec2<int> plain = other[1];
    const BlockType& type = *W().blockTypes[static_cast<size_t>(Type("hedgehog"))];
    const float attack = type.properties.GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f);
    // With an attack of 0 both cases would expect no loss, and the test could not tell stakes from
    // ground.
    ASSERT_GT(attack, 0.0f);
    // Both zombies start one cell above their target, so the plain case also shows that the fall
    // itself costs nothing.
    const struct {
        vec2<int> ground;
        float loss;
    } cases[] = {{stakes, 2.0f * attack}, {plain, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loss);
        const vec2<int> above(c.ground.x, c.ground.y - 1);
        Creature* zombie = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("zombie"), &above, 0);
        ASSERT_NE(zombie, nullptr);
        const float before = zombie->health;
        for (int i = 0; i < 300 && !(zombie->landed && zombie->cell == c.ground); ++i) Step(1);
        ASSERT_EQ(zombie->cell, c.ground);
        // On screen the loss runs down over a moment: what is still to come counts.
        EXPECT_NEAR(before - (zombie->health + zombie->PendingValue()), c.loss, 0.1f)
            << "what it heals meanwhile aside";
        // Removes this zombie from play before the next case creates its own.
        zombie->Kill();
    }
}

TEST_F(ContentMetInPlay, TheMineRoomKeepsALockboxThatTakesItsFirstStateAndAnswersAMessage) {
    Load();
    Play();
    for (int level : {3, 4}) {
        SCOPED_TRACE("level " + std::to_string(level));
        NewLevel(level);
        const std::vector<MsgStateEntity*> boxes = Objects<MsgStateEntity>();
        ASSERT_EQ(boxes.size(), 1u);
        MsgStateEntity* box = boxes[0];
        EXPECT_TRUE(W().TestCellFlag(box->GetCell().x, box->GetCell().y, CELL_GEN_MARK)) << "found with its room";
        // NewLevel has already run two frames, and by then the box must have left its pending
        // start for "closed".
        EXPECT_FALSE(box->startPending);
        EXPECT_EQ(box->current, HashStringBase<32>("closed"));
        box->HandleMessage("state", EntityMessage::FromText("opening"));
        EXPECT_EQ(box->current, HashStringBase<32>("opening"));
    }
}

TEST_F(ContentMetInPlay, ThePanelsSignButtonPutsASignUpWhereThePlayerClicks) {
    Load();
    Play();
    Step(2);
    ASSERT_TRUE(game->hud);
    // With no sign at the start, the single one found later must come from the click.
    ASSERT_TRUE(Objects<SignEntity>().empty());
    // Sends the command the button would send. It only arms placing; the sign itself comes with
    // the next click on the world.
    game->hud->OnValueCommand(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "new_sign", TaggedValue()), true);
    ASSERT_TRUE(game->hud->placing);
    const vec2<int> cell = W().trackedCell;
    // Aims at the cell's centre, so that cutting the coordinates down to whole pixels cannot move
    // the click into a neighbouring cell.
    const vec2<float> screen = W().WorldToScreen(W().CellCenter(cell));
    game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    const std::vector<SignEntity*> signs = Objects<SignEntity>();
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0]->GetCell(), cell);
    EXPECT_EQ(game->mode, GameMode::Sign) << "the player writes on it at once";
    EXPECT_FALSE(game->hud->placing);
}

TEST_F(ContentMetInPlay, PlantsTakeTheDarkByThemselvesPredatorsBelowAndCreepersNearTheSurface) {
    Load();
    Play();
    Step(2);
    World& w = W();
    const int back = Type("stone");
    // A dark hollow with back walls, as a dug tunnel leaves it.
    const auto hollow = [&](int top) {
        for (int x = w.width / 2 + 20; x < w.width / 2 + 26; ++x)
            for (int y = top; y < top + 2; ++y) {
                w.SetBlock(x, y, -1, false);
                w.SetBackBlock(x, y, back);
                // Cells from the generator may still carry these flags, which an opened tunnel
                // would not.
                w.ClearCellFlags(x, y, CELL_UNREVEALED | CELL_GEN_MARK);
            }
    };
    hollow(w.horizonRow);
    hollow(w.horizonRow + 20);
    // The spawn timers are static members, so the table can point at them. Setting one to zero
    // makes that plant's next spawn due without the usual wait.
    const struct {
        const char* block;
        float* timer;
    } cases[] = {{"predator", &CreepPlantsManager::predatorSpawnTimer},
                 {"plants", &CreepPlantsManager::creepSpawnTimer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const int type = Type(c.block);
        const int before = CountBlocks(type);
        *c.timer = 0.0f;
        for (int i = 0; i < 600 && CountBlocks(type) == before; ++i) Step(1);
        // The loop ends at the first step that changes the count, so this fails if nothing grew
        // and also if two plants came in one step.
        ASSERT_EQ(CountBlocks(type), before + 1);
        // Checks the whole map, plants from the generator included: each cell with this block type
        // must also have its plant object in BlocksManager.
        for (int y = 0; y < w.height; ++y)
            for (int x = 0; x < w.width; ++x)
                if (w.GetBlockIndexAt(x, y) == type) {
                    EXPECT_NE(dynamic_cast<BasePlant*>(BlocksManager::Instance()->GetAt(vec2<int>(x, y))), nullptr);
                }
    }
}

TEST_F(ContentMetInPlay, TheDesertsWeatherRaisesATornado) {
    Load();
    Play();
    NewLevel(2);
    // Stops here on the wrong planet, rather than after sixty tries for weather it may not have.
    ASSERT_EQ(LevelConfig::Instance()->planetId, 1);
    Weather* weather = Weather::Instance();
    // One pick of weather need not bring a tornado. Each try wipes the fields, strength and timer
    // so that the next step picks again, up to sixty times.
    for (int tries = 0; tries < 60 && Objects<TornadoEntity>().empty(); ++tries) {
        weather->fields.clear();
        weather->strength = 0;
        weather->timer = 0.0f;
        Step(1);
    }
    ASSERT_FALSE(Objects<TornadoEntity>().empty());
}

}  // namespace content_met
