// What a dwarf wears: equipping from the colony's stock and taking off, the
// tool it uses on a block, and the worn item of a class.
#include <gtest/gtest.h>

#include "PlacedWorker.h"
#include "WorldFixtures.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/DynamicEntity.h"

namespace {

// Dresses one dwarf from small XML tables and checks what follows: how units move between its
// slots and the stock, which tool BestTool picks, what happens to its load and what its hand
// shows. An item's class names the slot it goes to, and its properties give the block kinds it
// works on, its speed, its capacity or its role as a slot's base item. The tests drive Equip
// directly or through Wear, then read equipment, the stock, carried and the skeleton's
// attachments. An index of -1 stands for no item throughout, both as an argument and as a result.
const char* const kEquipmentResources =
    "<resource name='water_res' application='minning' container='bucket'/>"
    "<resource name='bucket' application='halfstuff'/>"
    "<resource name='iron_cap' application='creature' class='helmet' properties='base_helmet'/>"
    "<resource name='fist' application='creature' class='weapon' properties='base_weapon'/>"
    "<resource name='sword' application='creature' class='weapon' properties='attack=12'/>"
    "<resource name='dagger' application='creature' class='weapon' properties='apply_tool1'/>"
    "<resource name='pick' application='creature' class='tool1' properties='apply_tool1,speed=2'/>"
    "<resource name='saw' application='creature' class='tool2' properties='apply_tool2,speed=2'/>"
    "<resource name='drill' application='creature' class='tool2' properties='apply_tool1,speed=2'/>"
    "<resource name='shirt' application='creature' class='cloth' properties='base_cloth'/>"
    "<resource name='coat' application='creature' class='cloth'/>"
    "<resource name='stone' application='minning'/>"
    "<resource name='wood' application='minning'/>"
    "<resource name='bag' application='creature' class='item' properties='capacity=2'/>";

// The entries differ in what BestTool can go by. The dry pond is water without a resource, dirt
// asks for no tool property, and marble has none of its own but sits under stone, so it is looked
// up as stone_marble and needs stone's tool.
const char* const kBlocks =
    "<block name='pond' file='gfx/pond' resource='water_res' properties='water'/>"
    "<block name='dry_pond' file='gfx/pond' properties='water'/>"
    "<block name='dirt' file='gfx/dirt'/>"
    "<block name='stone' file='gfx/stone' resource='stone' properties='apply_tool1'>"
    "<childs><block name='marble' file='gfx/marble'/></childs></block>"
    "<block name='tree' file='gfx/tree' properties='apply_tool2'/>"
    "<block name='both' file='gfx/both' properties='apply_tool1,apply_tool2'/>";

class EquipmentTest : public worldtest::WorldTest {
protected:
    EquipmentTest() {
        LoadTables(kEquipmentResources);
        LoadBlocks(kBlocks);
        dwarf = new testsupport::PlacedWorker(5, vec2<int>(1, 1), world.Get());
    }
    // Lets go of the dwarf before the base fixture is torn down, as the dwarf was built on that
    // fixture's world.
    ~EquipmentTest() override { dwarf.Reset(); }

    // Resource gives a signed index, hence the cast before indexing; the name has to be one from
    // the loaded table.
    int Stock(const char* name) { return world->resources[static_cast<size_t>(Resource(name))].stock; }
    void SetStock(const char* name, int count) { world->resources[static_cast<size_t>(Resource(name))].stock = count; }
    // Puts the item on from a stock of one.
    void Wear(const char* name) {
        // Adds to the stock instead of setting it, so units handed back earlier are kept. Equip
        // then takes one, and the count ends where it began.
        SetStock(name, Stock(name) + 1);
        dwarf->Equip(Resource(name), 0);
        // A fatal assertion leaves Wear but not the test that called it.
        ASSERT_NE(dwarf->GetEquippedOfClass(world->resources[static_cast<size_t>(Resource(name))].equipSlot), -1)
            << name;
    }
    int BlockIndex(const char* name) { return Block(name)->index; }

    Ref<testsupport::PlacedWorker> dwarf;
};

// The steps build on one another. The dagger pushes the sword back into stock, 0 to 1, and that
// same sword is the one refused at the end.
TEST_F(EquipmentTest, EquippingTakesFromTheStockAndGivesTheOldItemBack) {
    // Not in stock: nothing changes.
    dwarf->Equip(Resource("sword"), SLOT_WEAPON);
    EXPECT_EQ(dwarf->equipment[SLOT_WEAPON], -1);

    SetStock("sword", 1);
    SetStock("dagger", 1);
    // The slot argument is not used: the item's class decides.
    dwarf->Equip(Resource("sword"), SLOT_HELMET);
    EXPECT_EQ(dwarf->equipment[SLOT_WEAPON], Resource("sword"));
    EXPECT_EQ(dwarf->equipment[SLOT_HELMET], -1);
    EXPECT_EQ(Stock("sword"), 0);
    EXPECT_FALSE(world->resources[static_cast<size_t>(Resource("sword"))].unseen);

    dwarf->Equip(Resource("dagger"), SLOT_WEAPON);
    EXPECT_EQ(dwarf->equipment[SLOT_WEAPON], Resource("dagger"));
    EXPECT_EQ(Stock("sword"), 1);
    EXPECT_EQ(Stock("dagger"), 0);

    // Not equipment, or a dwarf whose soul is away: nothing.
    SetStock("stone", 1);
    dwarf->Equip(Resource("stone"), SLOT_ITEM);
    EXPECT_EQ(Stock("stone"), 1);
    // The swap above left a sword in stock, so the refusal can't come from an empty stock.
    dwarf->soulPhase = 2;
    dwarf->Equip(Resource("sword"), SLOT_WEAPON);
    EXPECT_EQ(dwarf->equipment[SLOT_WEAPON], Resource("dagger"));
    EXPECT_EQ(Stock("sword"), 1);
}

// With -1 as the item, Equip goes by its slot argument, which it ignores when putting something
// on. Wearing the fist, marked base_weapon, records it in baseItems, and the slot returns to it
// later.
TEST_F(EquipmentTest, TakingOffFallsBackToTheSlotsBaseItem) {
    Wear("fist");
    EXPECT_EQ(dwarf->baseItems[SLOT_WEAPON], Resource("fist"));
    // Taking off the base item itself: nothing returns, nothing changes.
    dwarf->Equip(-1, SLOT_WEAPON);
    EXPECT_EQ(dwarf->equipment[SLOT_WEAPON], Resource("fist"));
    // The fist is still worn, so counting it in stock as well would make two out of one.
    EXPECT_EQ(Stock("fist"), 0);

    Wear("sword");
    // A base item pushed out by another goes back to stock like any other item.
    EXPECT_EQ(Stock("fist"), 1);
    dwarf->Equip(-1, SLOT_WEAPON);
    EXPECT_EQ(dwarf->equipment[SLOT_WEAPON], Resource("fist"));
    EXPECT_EQ(Stock("sword"), 1);

    // Without a base item the slot empties.
    Wear("coat");
    dwarf->Equip(-1, SLOT_CLOTH);
    EXPECT_EQ(dwarf->equipment[SLOT_CLOTH], -1);
    EXPECT_EQ(Stock("coat"), 1);
}

// Fit comes before speed: on stone the slower dagger beats the saw, which works on tool2 blocks.
// Dirt names no property and is treated like a tool1 block, so the saw alone gives nothing. Pick
// and drill both fit stone at speed 2, and the pick wins by its lower slot.
TEST_F(EquipmentTest, TheBestToolFitsTheBlockAndPrefersSpeedThenTheLowerSlot) {
    const struct {
        const char* block;
        std::vector<const char*> worn;
        const char* tool;
    } cases[] = {
        {"stone", {"dagger", "pick"}, "pick"},
        {"stone_marble", {"dagger", "pick"}, "pick"},
        {"stone", {"dagger", "saw"}, "dagger"},
        {"tree", {"dagger", "saw"}, "saw"},
        {"tree", {"dagger"}, nullptr},
        {"dirt", {"saw", "dagger"}, "dagger"},
        {"dirt", {"saw"}, nullptr},
        {"both", {"pick", "saw"}, "pick"},
        {"stone", {"pick", "drill"}, "pick"},
        {"stone", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        // Written directly, not through Equip, so no unit returns to stock and no base item steps
        // in.
        for (int slot = 0; slot < 7; ++slot) dwarf->equipment[slot] = -1;
        for (const char* item : c.worn) Wear(item);
        EXPECT_EQ(dwarf->BestTool(BlockIndex(c.block)), c.tool ? Resource(c.tool) : -1);
    }
}

TEST_F(EquipmentTest, WaterIsTakenWithItsResourcesContainerWhateverIsInStock) {
    EXPECT_EQ(Stock("bucket"), 0);
    EXPECT_EQ(dwarf->BestTool(BlockIndex("pond")), Resource("bucket"));
    // Without a resource there is no container to look up, so the answer is no tool.
    EXPECT_EQ(dwarf->BestTool(BlockIndex("dry_pond")), -1);
    // No block type: any worn tool with either property will do.
    Wear("saw");
    // The saw has just apply_tool2, so this differs from dirt, which refuses it.
    EXPECT_EQ(dwarf->BestTool(-1), Resource("saw"));
}

TEST_F(EquipmentTest, TheWornItemOfAClassIsFoundInItsSlot) {
    EXPECT_EQ(dwarf->GetEquippedOfClass(SLOT_HELMET), -1);
    Wear("iron_cap");
    Wear("shirt");
    EXPECT_EQ(dwarf->GetEquippedOfClass(SLOT_HELMET), Resource("iron_cap"));
    EXPECT_EQ(dwarf->GetEquippedOfClass(SLOT_CLOTH), Resource("shirt"));
    EXPECT_EQ(dwarf->GetEquippedOfClass(SLOT_WEAPON), -1);
    EXPECT_EQ(dwarf->GetEquippedOfClass(SLOT_NONE), -1);
}

// The load is kept oldest first, so the surplus comes off the back: five units less the three that
// fit leaves two to drop, both wood.
TEST_F(EquipmentTest, TakingOffABagDropsTheNewestUnitsBeyondTheCapacityAtTheDwarfsCell) {
    Map({"....", "....", "####"});
    dwarf->cell = vec2<int>(2, 1);
    Wear("bag");
    const int stone = Resource("stone");
    const int wood = Resource("wood");
    dwarf->carried = {stone, stone, stone, wood, wood};
    // Counted after the bag is on, so the loop below looks at what taking it off added.
    const size_t before = world->dynamicObjects.size();
    dwarf->Equip(-1, SLOT_ITEM);
    EXPECT_EQ(dwarf->equipment[SLOT_ITEM], -1);
    EXPECT_EQ(Stock("bag"), 1);
    // The carrying capacity without the bag is three.
    EXPECT_EQ(dwarf->carried, (std::vector<int32_t>{stone, stone, stone}));
    ASSERT_EQ(world->dynamicObjects.size(), before + 2);
    for (size_t i = before; i < world->dynamicObjects.size(); ++i) {
        const DynamicEntity& dropped = *world->dynamicObjects[i];
        EXPECT_EQ(dropped.resourceIndex, wood);
    }

    // Without a bag nothing is dropped.
    Wear("coat");
    // The load is over three again, yet taking off a coat must not trim it.
    dwarf->carried = {stone, stone, stone, wood, wood};
    dwarf->Equip(-1, SLOT_CLOTH);
    EXPECT_EQ(dwarf->carried.size(), 5u);
    EXPECT_EQ(world->dynamicObjects.size(), before + 2);
}

// What the skeletons hold in the hand is let go when a tool is shown; a
// sleeping or digging dwarf keeps it, and taking off a tool while asleep
// shows nothing either.
TEST_F(EquipmentTest, AHandItemIsShownOnlyWhileTheHandIsFree) {
    // The two directions follow different rules. Putting on is held back by sleep and by a Dig or
    // Attack job, while taking off is held back by sleep but not by digging.
    const struct {
        const char* what;
        int state;
        int job;
        bool takeOff;
        // Read indirectly: true means the hand's attachment has been let go.
        bool shown;
    } cases[] = {
        {"awake", AIAction::None, 0, false, true},
        {"asleep", AIAction::Sleep, 0, false, false},
        {"digging", AIAction::None, AIAction::Dig, false, false},
        {"attacking", AIAction::None, AIAction::Attack, false, false},
        {"taken off awake", AIAction::None, 0, true, true},
        {"taken off asleep", AIAction::Sleep, 0, true, false},
        {"taken off while digging", AIAction::None, AIAction::Dig, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int slot = 0; slot < 7; ++slot) dwarf->equipment[slot] = -1;
        dwarf->state = AIAction::None;
        dwarf->job = 0;
        // Done before the new skeleton is set, so this setup can't empty the list that the case is
        // about to check.
        if (c.takeOff) Wear("pick");
        dwarf->skeleton = new SpineAnimationEntity(nullptr);
        dwarf->skeleton->attached.push_back(SpineAttachedEntity{0, HashStringBase<32>("hand"), nullptr});
        dwarf->state = c.state;
        dwarf->job = c.job;
        if (c.takeOff) {
            dwarf->Equip(-1, SLOT_TOOL1);
        } else {
            SetStock("pick", 1);
            dwarf->Equip(Resource("pick"), SLOT_TOOL1);
            // The pick is worn even when asleep or digging; what is held back is showing it.
            EXPECT_EQ(dwarf->equipment[SLOT_TOOL1], Resource("pick"));
        }
        EXPECT_EQ(dwarf->skeleton->attached.empty(), c.shown);
    }
    dwarf->skeleton.Reset();
}

}  // namespace
