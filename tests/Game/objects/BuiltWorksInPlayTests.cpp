// What the colony builds from the shipped recipes, in the real Game on its
// generated level: each resource builds its own block and that block its
// world object; a totem a dwarf puts up in a closed room makes it a house, a
// spike trap a dwarf builds strikes the zombie that walks over it, a lift
// carries a dwarf down its shaft to the work at the bottom, and a trolley
// called to a rail switch rolls along the rail and stops there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/CharTask.h"
#include "monsters/MonstersManager.h"
#include "objects/ElevatorEntity.h"
#include "objects/RailManager.h"
#include "objects/TotemEntity.h"
#include "objects/TrapEntity.h"
#include "objects/TrolleyEntity.h"
#include "objects/TrolleySwitchEntity.h"

namespace {

using gametest::PlayingGameTest;

class BuiltWorksInPlay : public PlayingGameTest {
protected:
    ~BuiltWorksInPlay() override { RailManager::ClearInstance(); }

    World& W() const { return *game->world; }
    // In play on the loaded level once the first dwarf has arrived.
    World& PlayWithADwarf() {
        Load();
        Play();
        EXPECT_NE(WaitForFirstDwarf(), nullptr) << "a dwarf arrives";
        return W();
    }
    int BlockOf(const char* resource) const {
        const int r = ResourceNamed(resource);
        return r >= 0 ? W().resources[static_cast<size_t>(r)].buildBlockIndex : -1;
    }
    template <class T>
    T* ObjectAt(const vec2<int>& cell) const {
        for (const Ref<ItemEntity>& object : W().objects)
            if (auto* found = dynamic_cast<T*>(object.Get()))
                if (!found->removed && found->GetCell() == cell) return found;
        return nullptr;
    }
    // The colony orders the resource built at the cell with one in stock;
    // true once a dwarf has put it up (within the frames).
    bool DwarfBuilds(const char* resource, const vec2<int>& cell, int frames = 2400) {
        const int r = ResourceNamed(resource);
        if (r < 0) return false;
        W().resources[static_cast<size_t>(r)].available = true;
        W().ChangeResourceAmount(r, 1, true);
        AIManager* board = AIManager::Instance();
        board->PlaceBuildOrder(r, cell);
        if (!board->FindTaskAt(cell, CharTaskKind::Build)) return false;
        for (int i = 0; i < frames && board->FindTaskAt(cell, CharTaskKind::Build); ++i) Step(1);
        return !board->FindTaskAt(cell, CharTaskKind::Build);
    }
    // The home row cleared from left of the home to right of it, two rows
    // high above a floor of the ground under the home.
    void ClearHomeRow(int from, int to, int height) {
        World& w = W();
        const vec2<int> home = w.trackedCell;
        const int floor = w.GetBlockIndexAt(home.x, home.y + 1);
        for (int x = home.x + from; x <= home.x + to; ++x) {
            for (int y = home.y - height + 1; y <= home.y; ++y) w.SetBlock(x, y, -1, false);
            if (floor >= 0) w.SetBlock(x, home.y + 1, floor, false);
        }
    }
};

struct WorksCase {
    const char* resource;
    const char* block;
    const char* item;
    int station;
};

class ShippedWorks : public BuiltWorksInPlay, public ::testing::WithParamInterface<WorksCase> {};

// A resource of the craft tree builds its block, the block its object, a
// station makes it and every campaign planet has it in both trees.
TEST_P(ShippedWorks, IsMadeAtItsStationAndBuildsItsObjectOnEveryPlanet) {
    const WorksCase& c = GetParam();
    Load();
    Play();
    for (int level = 1; level <= 4; ++level) {
        game->levelNumber = level;
        game->NewMap(false, false);
        World& w = W();
        SCOPED_TRACE("level " + std::to_string(level));
        const int r = ResourceNamed(c.resource);
        ASSERT_GE(r, 0);
        const ResourceType& resource = w.resources[static_cast<size_t>(r)];
        EXPECT_TRUE(resource.available) << "bound to the planet";
        ASSERT_EQ(resource.buildBlockIndex, w.FindBlockTypeIndex(HashStringBase<32>(c.block)));
        const BlockType* block = w.GetBlockType(resource.buildBlockIndex);
        ASSERT_NE(block, nullptr);
        if (c.item) {
            ASSERT_NE(block->item, nullptr) << c.block << " makes a world object";
            EXPECT_EQ(block->item->name, HashStringBase<32>(c.item));
        }
        const Recipe* recipe = resource.producingRecipe;
        ASSERT_NE(recipe, nullptr) << "a recipe makes " << c.resource;
        EXPECT_TRUE(recipe->allowed);
        EXPECT_TRUE(recipe->onTechTree) << "on the planet's tech tree";
        EXPECT_GE(recipe->treeRow, 0) << "on the planet's craft tree";
        for (const auto& ingredient : recipe->ingredients) {
            const ResourceType* needed = w.GetResource(ingredient.resource);
            ASSERT_NE(needed, nullptr);
            EXPECT_TRUE(needed->available) << needed->name.text << " is had on the planet";
        }
        EXPECT_EQ(recipe->rodadNeed, c.station) << "made at its station";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, ShippedWorks,
    ::testing::Values(WorksCase{"spike_trap", "spike_trap", "spike_trap", PROPERTY_WORKBENCH},
                      WorksCase{"cage_trap", "cage_trap", "cage_trap", PROPERTY_WORKBENCH},
                      WorksCase{"arrow_tower", "arrow_tower", "arrow_tower", PROPERTY_WORKSHOP},
                      WorksCase{"tesla_tower", "tesla_tower", "tesla_tower1", PROPERTY_WORKSHOP},
                      WorksCase{"elevator", "elevator", "elevator", PROPERTY_WORKSHOP},
                      WorksCase{"steam_pump", "steam_pump", "steam_pump", PROPERTY_SMITHY},
                      WorksCase{"rail", "rail", nullptr, PROPERTY_SMITHY},
                      WorksCase{"trolley", "trolley", "trolley", PROPERTY_WORKSHOP},
                      WorksCase{"trolley_switch", "trolley_switch", "trolley_switch", PROPERTY_WORKSHOP},
                      WorksCase{"totem", "totem", "totem", PROPERTY_WORKBENCH},
                      WorksCase{"chest", "chest", "chest", PROPERTY_WORKBENCH},
                      WorksCase{"glass_window", "window", nullptr, PROPERTY_WORKBENCH}),
    [](const ::testing::TestParamInfo<WorksCase>& info) { return std::string(info.param.resource); });

// The metals the works need can be had on every campaign planet: rock the
// generated level holds gives each ore when dug, its smelting is made at the
// smithy, and the smithy itself is made without anything a smithy makes.
TEST_F(BuiltWorksInPlay, EveryCampaignLevelHoldsRockThatGivesTheOresOfItsMetals) {
    Load();
    Play();
    for (int level = 1; level <= 4; ++level) {
        game->levelNumber = level;
        game->NewMap(false, false);
        SCOPED_TRACE("level " + std::to_string(level));
        World& w = W();
        for (const auto& [oreName, metalName] : {std::pair<const char*, const char*>{"iron_ore", "iron"},
                                                 std::pair<const char*, const char*>{"copper_ore", "copper"},
                                                 std::pair<const char*, const char*>{"gold_ore", "gold"}}) {
            SCOPED_TRACE(oreName);
            const int ore = ResourceNamed(oreName);
            ASSERT_GE(ore, 0);
            EXPECT_TRUE(w.resources[static_cast<size_t>(ore)].available);
            int cells = 0;
            for (int y = 0; y < w.height; ++y)
                for (int x = 0; x < w.width; ++x) {
                    const BlockType* type = w.GetBlockTypeAt(x, y);
                    if (!type) continue;
                    for (const BlockDrop& drop : type->drops)
                        if (drop.resourceIndex == ore && drop.chance > 0.0f) ++cells;
                }
            EXPECT_GT(cells, 100) << "cells of the level that give the ore";
            bool smelted = false;
            for (const Recipe& recipe : w.recipes) {
                if (recipe.product != ResourceNamed(metalName) || recipe.rodadNeed != PROPERTY_SMITHY) continue;
                for (const RecipeIngredient& ingredient : recipe.ingredients)
                    smelted = smelted || ingredient.resource == ore;
            }
            EXPECT_TRUE(smelted) << metalName << " is smelted from " << oreName << " at the smithy";
        }
        const Recipe* smithy = w.resources[static_cast<size_t>(ResourceNamed("smithy"))].producingRecipe;
        ASSERT_NE(smithy, nullptr);
        EXPECT_TRUE(smithy->allowed);
        for (const RecipeIngredient& ingredient : smithy->ingredients) {
            const Recipe* made = w.resources[static_cast<size_t>(ingredient.resource)].producingRecipe;
            EXPECT_FALSE(made && made->rodadNeed == PROPERTY_SMITHY)
                << "the smithy needs " << w.resources[static_cast<size_t>(ingredient.resource)].name.text
                << ", which only a smithy makes";
        }
    }
}

TEST_F(BuiltWorksInPlay, ATotemADwarfPutsUpInAClosedRoomMakesItAHouse) {
    World& w = PlayWithADwarf();
    // Walls, a roof and back walls around the home: the dwarf and the stock
    // are inside.
    const vec2<int> home = w.trackedCell;
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    ClearHomeRow(-3, 3, 4);
    for (int y = home.y - 4; y <= home.y + 1; ++y) {
        w.SetBlock(home.x - 4, y, stone, false);
        w.SetBlock(home.x + 4, y, stone, false);
    }
    for (int x = home.x - 4; x <= home.x + 4; ++x) w.SetBlock(x, home.y - 4, stone, false);
    for (int y = home.y - 3; y <= home.y; ++y)
        for (int x = home.x - 3; x <= home.x + 3; ++x) w.SetBackBlock(x, y, stone);
    ASSERT_TRUE(w.houses);
    ASSERT_EQ(w.houses->FindHouseAt(home), nullptr) << "no house before the totem";

    const vec2<int> at(home.x + 2, home.y);
    ASSERT_TRUE(DwarfBuilds("totem", at)) << "no dwarf built the totem";
    auto* totem = ObjectAt<TotemEntity>(at);
    ASSERT_NE(totem, nullptr) << "the totem block stands as its world object";
    for (int frame = 0; frame < 600 && !totem->house; ++frame) Step(1);
    ASSERT_TRUE(totem->house) << "the room did not become a house";
    EXPECT_EQ(w.houses->FindHouseAt(home), totem->house.Get()) << "the room around the home is the house";
}

TEST_F(BuiltWorksInPlay, ASpikeTrapADwarfBuiltStrikesTheZombieThatWalksOverIt) {
    World& w = PlayWithADwarf();
    ClearHomeRow(-2, 12, 3);
    const vec2<int> home = w.trackedCell;
    const vec2<int> at(home.x + 4, home.y);
    ASSERT_TRUE(DwarfBuilds("spike_trap", at)) << "no dwarf built the trap";
    auto* trap = ObjectAt<TrapEntity>(at);
    ASSERT_NE(trap, nullptr) << "the trap block stands as its world object";
    ASSERT_EQ(trap->uses, 0);

    // At night the dwarves stay at home; the zombie comes for them over the
    // trap.
    w.dayPhase = 3;
    w.phaseTimer = 0.0f;
    for (const Ref<Worker>& each : AIManager::Instance()->workers) each->SetCell(home.x, home.y);
    const vec2<int> start(home.x + 10, home.y);
    Ref<Creature> zombie(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("zombie"), &start, 0));
    ASSERT_TRUE(zombie);
    const float before = zombie->health;
    bool passed = false;
    for (int frame = 0; frame < 1800 && trap->uses == 0 && !zombie->IsInactive(); ++frame) {
        Step(1);
        passed = passed || zombie->GetCell().x <= at.x;
    }
    EXPECT_GE(trap->uses, 1) << "the zombie " << (passed ? "passed" : "never reached") << " the trap";
    EXPECT_LT(zombie->health, before) << "the spikes hurt it";
}

TEST_F(BuiltWorksInPlay, ALiftADwarfBuiltCarriesADwarfDownToADigAtTheShaftsFoot) {
    World& w = PlayWithADwarf();
    const vec2<int> home = w.trackedCell;
    // A free shaft of six cells under the home row left of the home, with a
    // pocket of rock to dig at its foot.
    ClearHomeRow(-10, -1, 4);
    const vec2<int> top(home.x - 8, home.y);
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    for (int y = top.y + 1; y <= top.y + 6; ++y) {
        w.SetBlock(top.x, y, -1, false);
        w.SetBackBlock(top.x, y, stone);
    }
    w.SetBlock(top.x, top.y + 7, stone, false);
    const vec2<int> rock(top.x + 1, top.y + 6);
    w.SetBlock(rock.x, rock.y, stone, false);

    ASSERT_TRUE(DwarfBuilds("elevator", top)) << "no dwarf built the lift";
    ElevatorEntity* lift = ObjectAt<ElevatorEntity>(top);
    ASSERT_NE(lift, nullptr) << "the lift block stands as its world object";
    Step(2);
    ASSERT_EQ(lift->shaftLength, 7) << "its shaft runs from its cell down to the rock";

    ASSERT_NE(AIManager::Instance()->AddDigOrder(rock), nullptr);
    bool rode = false;
    for (int frame = 0; frame < 3600 && w.GetBlockIndexAt(rock.x, rock.y) >= 0; ++frame) {
        Step(1);
        for (const Ref<Worker>& each : AIManager::Instance()->workers) rode = rode || each->IsRidingLift();
    }
    EXPECT_TRUE(rode) << "a dwarf rode the lift";
    EXPECT_LT(w.GetBlockIndexAt(rock.x, rock.y), 0) << "and dug the rock at the shaft's foot";
}

TEST_F(BuiltWorksInPlay, ATrolleyCalledToARailSwitchRollsAlongTheRailAndStopsThere) {
    Load();
    Play();
    World& w = W();
    ASSERT_NE(RailManager::PeekInstance(), nullptr);
    const vec2<int> room = HollowRoom(18, 4);
    ASSERT_GE(room.x, 0) << "no solid rock to hollow";
    const int row = room.y, first = room.x - 2, last = room.x + 13, middle = room.x + 5;
    const int rail = BlockOf("rail");
    ASSERT_GE(rail, 0) << "the rail resource builds a block";
    ASSERT_TRUE(w.GetBlockType(rail)->properties.bits.Has(PROPERTY_RAIL));
    for (int x = first; x <= last; ++x) {
        ASSERT_TRUE(w.CanPlaceBlockAt(x, row, rail, -1)) << x;
        w.BuildBlock(x, row, rail, 0, true, false);
    }
    // Trolley and switch go onto the rail as the colony builds them.
    for (const auto& [resource, cell] : {std::pair<const char*, vec2<int>>{"trolley", {last, row}},
                                         std::pair<const char*, vec2<int>>{"trolley_switch", {middle, row}}}) {
        const int block = BlockOf(resource);
        ASSERT_GE(block, 0) << resource;
        ASSERT_TRUE(w.CanPlaceBlockAt(cell.x, cell.y, block, -1)) << resource << " fits on the rail";
        w.BuildBlock(cell.x, cell.y, block, 0, true, false);
    }
    auto* trolley = ObjectAt<TrolleyEntity>({last, row});
    auto* railSwitch = ObjectAt<TrolleySwitchEntity>({middle, row});
    ASSERT_NE(trolley, nullptr);
    ASSERT_NE(railSwitch, nullptr);
    Step(1);
    Rails* segment = RailManager::Instance()->FindRail({middle, row});
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(trolley->segment, segment);
    EXPECT_EQ(railSwitch->segment, segment);
    EXPECT_TRUE(RailManager::Instance()->IsStopCell({middle, row})) << "the switch is a stop";

    // A dwarf at the switch looks for a ride to the rail's far end.
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    dwarf->SetCell(middle, row);
    std::vector<vec2<int>> way;
    for (int x = middle; x >= first; --x) way.emplace_back(x, row);
    agenttest::GivePath(*dwarf, way);
    dwarf->StartTimedAction(30.0f, AIAction::Dig, AIAction::Walk, false);
    dwarf->timedActionKind = TimedActionKind::kTrolleySearch;
    dwarf->trolleyFactor = 0.0f;

    bool rolled = false, stopped = false, leaned = false;
    for (int frame = 0; frame < 900 && !stopped; ++frame) {
        Step(1);
        rolled = rolled || trolley->IsMoving();
        // Coming from the right, the lever leans left while it rolls.
        leaned = leaned || (trolley->IsMoving() && railSwitch->direction == 1);
        const bool boarding = dwarf->timedActionKind == TimedActionKind::kTrolleyRide;
        stopped = trolley->GetCell() == vec2<int>(middle, row) && (trolley->state == 0 || boarding);
    }
    EXPECT_TRUE(rolled) << "the call sets the trolley rolling";
    EXPECT_TRUE(stopped) << "it stops at the switch";
    EXPECT_TRUE(leaned) << "the switch leans the way the trolley goes";
    if (trolley->state == 0) {
        EXPECT_EQ(railSwitch->direction, 0) << "and stands upright once it stopped";
    }
}

}  // namespace
