// The goblins' camp: its fire at the "fire" bone and the water that puts it
// out, what a broken camp scatters and how it tells the raid, and its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SaveTestKit.h"
#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "objects/GoblinsCampEntity.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"

namespace {

// One root bone and the "fire" bone 12 pixels right of it.
const char* const kGoblinsCampTestSkeleton =
    "{ \"bones\": [ { \"name\": \"root\" }, { \"name\": \"fire\", \"parent\": \"root\", \"x\": 12, \"y\": 30 } ],"
    " \"slots\": [ { \"name\": \"body\", \"bone\": \"root\", \"attachment\": \"torso\" } ],"
    " \"skins\": { \"default\": { \"body\": { \"torso\": { \"width\": 20, \"height\": 10 } } } },"
    " \"animations\": { \"idle\": {} } }";

// The fixture builds a small world of 40-pixel blocks with an in-memory skeleton, item file and
// fire effect, and the tests then drive a camp directly through Render, OnBreak, Save and Load.
// Results are read from the effect slots, the world's dynamicObjects and the raw record bytes.
// Much of the state is global (the commander's stash, Goblin::campLostCountdown, SaveVersion, the
// current world), so the destructor puts it back or clears it for the next test.
class GoblinsCampTest : public worldtest::WorldTest {
protected:
    GoblinsCampTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        Map({"......", "......", "......", "......", "######"});
        world->horizonRow = 3;
        CurrentWorld = world.Get();
        spinetest::PutRegistry(engine.engine, "<camp path='anim/camp' json='camp.json'/>");
        engine.engine.PutFile(L"anim/camp/camp.json", kGoblinsCampTestSkeleton);
        engine.engine.PutFile(L"anim/camp/torso.png", "png");
        // The first type has a skeleton, a fire name and a healt value of 70. The second has none
        // of these, so the record tests expect a maximum of 50 from it.
        PutFile("data/items.xml",
                "<items><item name='goblins_camp' spine='camp' size='80' properties='goblins_camp,healt=70'><params>"
                "<param name='fire' value='camp_fire'/></params></item>"
                "<item name='bare_camp' properties='goblins_camp'/></items>");
        world->LoadItems("data/items.xml");
        PutEffect("camp_fire");
        Effecter::Instance();
        // The countdown is static and outlives a fixture, so it is zeroed both here and in the
        // destructor. Otherwise the 5 seconds set by a broken camp would reach the next test.
        Goblin::campLostCountdown = 0.0f;
    }
    // The body runs before the members and the base are destroyed, so world is still valid here.
    // The entities are released first, while the singletons still exist.
    ~GoblinsCampTest() override {
        world->objects.clear();
        world->dynamicObjects.clear();
        GoblinCommander::ClearInstance();
        EnemyManager::ClearInstance();
        SpineAnimator::ClearInstance();
        Goblin::campLostCountdown = 0.0f;
        SaveVersion = savedVersion;
    }

    const Item* Type(const char* name = "goblins_camp") { return world->FindItem(HashStringBase<32>(name)); }
    // The camp is made with new rather than through the world's CreateEntity, and the caller's Ref
    // keeps it alive. Tests call Render and OnBreak themselves.
    Ref<GoblinsCampEntity> Camp(const vec2<int>& at, const char* type = "goblins_camp") {
        Ref<GoblinsCampEntity> camp(new GoblinsCampEntity(Type(type)));
        camp->SetCell(at.x, at.y);
        return camp;
    }
    // The handle must not be negative: -1, a camp's value for no fire, would turn into a huge
    // index. Check fireEffect before calling.
    const EffectSlot& Slot(int handle) { return Effecter::Instance()->slots[static_cast<size_t>(handle)]; }

    // Initialised before the constructor's body runs, so it holds the version from before a test
    // changes the global.
    int32_t savedVersion = SaveVersion;
};

// The fire is lit at the bone on the first draw of a dry camp; water of two
// sub-levels puts it out, and once it drains below two the next draw lights
// it again.
TEST_F(GoblinsCampTest, WaterOfTwoSubLevelsPutsTheFireOutAndTheNextDrawLightsItAgain) {
    Ref<GoblinsCampEntity> camp = Camp({2, 3});
    EXPECT_EQ(camp->fireEffect, -1) << "nothing burns before the first draw";
    camp->Render(vec2<float>());
    ASSERT_GE(camp->fireEffect, 0);
    const int first = camp->fireEffect;
    EXPECT_TRUE(Slot(first).looping);
    EXPECT_TRUE(Slot(first).ownerDrawn);
    EXPECT_EQ(Slot(first).layer, camp->drawLayer + 1);
    SpineAnimationEntity* skeleton = camp->FireSkeleton();
    ASSERT_NE(skeleton, nullptr);
    // Only x is pinned to the skeleton's 12. The bone's y is used as returned and moved by a fixed
    // 20, so the effect is expected at the camp's x + 12 and the camp's y + bone y + 20.
    const vec2<float> bone = skeleton->GetBonePosition("fire", 1, 1.0f);
    EXPECT_FLOAT_EQ(bone.x, 12.0f);
    EXPECT_EQ(Slot(first).position, vec2<float>(camp->position.x + bone.x, camp->position.y + bone.y + 20.0f));

    // Each low bit is one sub-level: 0x01 is one and still burns, 0x03 is two and puts the fire
    // out. The order matters, as it covers going out, staying out, relighting, staying lit and
    // going out again.
    const struct Step {
        uint8_t water;
        bool burning;
    } steps[] = {{0x01, true}, {0x03, false}, {0x07, false}, {0x01, true}, {0x00, true}, {0x1f, false}};
    // The camp's own handle is -1 once the fire is out, so the handle from the draw before is kept
    // to look up the slot that should be fading.
    int previous = first;
    for (const Step& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.water));
        world->CellAt(2, 3)->water = s.water;
        camp->Render(vec2<float>());
        EXPECT_EQ(camp->fireEffect >= 0, s.burning);
        // Checked only on the step from burning to out. At 0x07 the fire was already out, previous
        // is -1 and there is no slot to look at.
        if (!s.burning && previous >= 0) {
            EXPECT_TRUE(Slot(previous).stopping) << "the fire fades out";
        }
        previous = camp->fireEffect;
    }
}

// A type without the fire's name or without a skeleton has no fire.
TEST_F(GoblinsCampTest, WithoutTheFiresNameOrASkeletonNothingBurns) {
    Ref<GoblinsCampEntity> bare = Camp({2, 3}, "bare_camp");
    bare->Render(vec2<float>());
    EXPECT_EQ(bare->fireEffect, -1);
}

// A broken camp drops wood, every loot entry of the raid and up to five
// products of the colony's recipes, stopping at the first that has
// "no_shop"; the raid's camp is lost for five seconds.
TEST_F(GoblinsCampTest, ABrokenCampDropsWoodTheLootAndUpToFiveProducts) {
    LoadTables(
        "<resource name='wood' file='gfx/w'/><resource name='apple' file='gfx/w'/>"
        "<resource name='pear' file='gfx/w'/><resource name='plum' file='gfx/w'/>"
        "<resource name='axe' file='gfx/w'/><resource name='saw' file='gfx/w'/>"
        "<resource name='rope' file='gfx/w'/><resource name='net' file='gfx/w'/>"
        "<resource name='pick' file='gfx/w'/><resource name='cart' file='gfx/w'/>"
        "<resource name='relic' file='gfx/w' properties='no_shop'/><resource name='crown' file='gfx/w'/>",
        "<recipe name='axe' produce='axe' ingredients='wood-1'/><recipe name='saw' produce='saw' ingredients='wood-1'/>"
        "<recipe name='rope' produce='rope' ingredients='wood-1'/><recipe name='net' produce='net' "
        "ingredients='wood-1'/>"
        "<recipe name='pick' produce='pick' ingredients='wood-1'/><recipe name='cart' produce='cart' "
        "ingredients='wood-1'/>"
        "<recipe name='relic' produce='relic' ingredients='wood-1'/>"
        "<recipe name='crown' produce='crown' ingredients='wood-1'/>");
    // Six enabled recipes are one more than the limit of five, so it is the limit that ends the
    // bonus. The crown recipe stays disabled.
    for (const char* name : {"axe", "saw", "rope", "net", "pick", "cart"}) RecipeNamed(name).enabled = true;
    // None of the loot is also a recipe product, so a count per resource tells which source a drop
    // came from.
    GoblinCommander::Instance()->stash = {Resource("apple"), Resource("pear"), Resource("plum")};
    const std::set<int> products{Resource("axe"), Resource("saw"),  Resource("rope"),
                                 Resource("net"), Resource("pick"), Resource("cart")};
    auto drops = [&]() {
        std::map<int, int> counts;
        for (const Ref<DynamicEntity>& object : world->dynamicObjects)
            if (object) ++counts[object->resourceIndex];
        return counts;
    };
    // Adds up the drops that are shop products and fails if one appears twice, since a recipe may
    // not be drawn again within one break.
    auto productsDropped = [&](const std::map<int, int>& counts) {
        int n = 0;
        for (const auto& entry : counts)
            if (products.count(entry.first)) {
                EXPECT_EQ(entry.second, 1) << "each recipe is taken once";
                n += entry.second;
            }
        return n;
    };

    {
        SCOPED_TRACE("six shop products");
        Ref<GoblinsCampEntity> camp = Camp({2, 3});
        // The draw lights the fire, so that OnBreak has one to put out. Its handle is copied
        // because OnBreak resets fireEffect to -1.
        camp->Render(vec2<float>());
        const int fire = camp->fireEffect;
        EXPECT_TRUE(camp->OnBreak());
        EXPECT_TRUE(camp->removed);
        EXPECT_FLOAT_EQ(Goblin::campLostCountdown, 5.0f);
        EXPECT_EQ(camp->fireEffect, -1);
        if (fire >= 0) {
            EXPECT_TRUE(Slot(fire).stopping);
        }
        const std::map<int, int> counts = drops();
        EXPECT_EQ(counts.at(Resource("wood")), 1);
        for (const char* loot : {"apple", "pear", "plum"}) EXPECT_EQ(counts.at(Resource(loot)), 1) << loot;
        EXPECT_EQ(productsDropped(counts), 5);
        EXPECT_EQ(counts.count(Resource("crown")), 0u) << "a recipe not enabled gives nothing";
        // One wood, three loot entries and five products make nine.
        EXPECT_EQ(world->dynamicObjects.size(), 9u);
        // Drops may lie anywhere within the camp's cell: x from 80 up to 120 gives column 2, y
        // from 120 up to 160 gives row 3.
        for (const Ref<DynamicEntity>& object : world->dynamicObjects)
            EXPECT_EQ(vec2<int>(static_cast<int>(object->position.x) / 40, static_cast<int>(object->position.y) / 40),
                      vec2<int>(2, 3));
    }

    // With a "no_shop" product among them, the bonus stops where it is drawn.
    RecipeNamed("relic").enabled = true;
    bool stoppedEarly = false, allFive = false;
    // Seven recipes are now enabled and up to five are drawn. A draw that meets relic early gives
    // fewer than five products, and one that leaves it out gives all five. Forty fixed seeds must
    // show both outcomes and keep the run repeatable.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        // Without this the drops of earlier breaks would be counted again.
        world->dynamicObjects.clear();
        Ref<GoblinsCampEntity> camp = Camp({2, 3});
        camp->OnBreak();
        const std::map<int, int> counts = drops();
        EXPECT_EQ(counts.count(Resource("relic")), 0u);
        EXPECT_EQ(counts.at(Resource("wood")), 1);
        const int n = productsDropped(counts);
        EXPECT_LE(n, 5);
        stoppedEarly = stoppedEarly || n < 5;
        allFive = allFive || n == 5;
    }
    EXPECT_TRUE(stoppedEarly);
    EXPECT_TRUE(allFive);

    {
        SCOPED_TRACE("only no_shop products: wood and loot");
        // Only relic is left enabled, so the first draw ends the bonus and one wood plus three
        // loot entries remain.
        for (const char* name : {"axe", "saw", "rope", "net", "pick", "cart"}) RecipeNamed(name).enabled = false;
        world->dynamicObjects.clear();
        Ref<GoblinsCampEntity> camp = Camp({2, 3});
        camp->OnBreak();
        EXPECT_EQ(world->dynamicObjects.size(), 4u);
    }
}

// A loot entry naming no resource is passed over.
TEST_F(GoblinsCampTest, LootThatNamesNoResourceIsPassedOver) {
    LoadTables("<resource name='wood' file='gfx/w'/><resource name='apple' file='gfx/w'/>");
    // One index lies below the table and one far beyond its two resources. No recipes are loaded,
    // so just wood and the apple drop.
    GoblinCommander::Instance()->stash = {Resource("apple"), -1, 9999};
    Ref<GoblinsCampEntity> camp = Camp({2, 3});
    EXPECT_TRUE(camp->OnBreak());
    EXPECT_EQ(world->dynamicObjects.size(), 2u);
}

// The health is read from version 69 on and the camp value from 92; the
// maximum always comes back from the type.
TEST_F(GoblinsCampTest, TheRecordReadsWhatItsVersionHoldsAndTheMaximumComesFromTheType) {
    SaveVersion = SAVE_FORMAT_VERSION;
    Ref<GoblinsCampEntity> camp = Camp({2, 3});
    EXPECT_FLOAT_EQ(camp->maxHealth, 70.0f);
    // The three values differ from what a new camp holds (1, 70 and 70), so a field that was not
    // restored shows. The 90 must not come back, because the maximum is taken from the type.
    camp->campValue = 7;
    camp->health = 33.0f;
    camp->maxHealth = 90.0f;
    engMemoryFile full;
    ASSERT_TRUE(camp->Save(full));
    const std::string record = full.Bytes();
    EXPECT_EQ(savetest::I32At(record, 0), 7);
    // A record of the versions 67 to 153: the object's block with its
    // identifier, the placed entity without its own.
    const auto old = [&](bool withValue) {
        savetest::Bytes bytes;
        // The camp value leads the record only from version 92. Reading it from an older record
        // would shift each later field by four bytes.
        if (withValue) bytes.I32(7);
        bytes.F32(33.0f).F32(90.0f);
        bytes.U8(0).F32(-1.0f).I32(-1).U8(0).U32(camp->id).I32(0x7FFFFFFF);
        bytes.F32(camp->position.x).F32(camp->position.y).U8(1).F32(0.0f).F32(0.0f).I32(0x7FFFFFFF);
        return bytes.data;
    };

    // The versions sit on both sides of each change: 92 and 91 for the camp value, 69 and 68 for
    // the health. Where a field is absent the constructor's value stays, 1 for the camp value and
    // 70 for the health. The bare type keeps the stored 33 but has its own maximum of 50.
    const struct Case {
        int32_t version;
        std::string bytes;
        const char* type;
        int32_t campValue;
        float health;
        float maxHealth;
    } cases[] = {
        {SAVE_FORMAT_VERSION, record, "goblins_camp", 7, 33.0f, 70.0f},
        {92, old(true), "goblins_camp", 7, 33.0f, 70.0f},
        {91, old(false), "goblins_camp", 1, 33.0f, 70.0f},
        {80, old(false), "goblins_camp", 1, 33.0f, 70.0f},
        {69, old(false), "goblins_camp", 1, 33.0f, 70.0f},
        {68, "", "goblins_camp", 1, 70.0f, 70.0f},
        {80, old(false), "bare_camp", 1, 33.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Load takes its layout from this global, so it must be set before the call.
        SaveVersion = c.version;
        engMemoryFile in(c.bytes);
        Ref<GoblinsCampEntity> back(new GoblinsCampEntity(Type(c.type)));
        ASSERT_TRUE(back->Load(in));
        // The whole record must be consumed, as leftover bytes would be read as part of whatever
        // follows in a save.
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(back->campValue, c.campValue);
        EXPECT_FLOAT_EQ(back->health, c.health);
        EXPECT_FLOAT_EQ(back->maxHealth, c.maxHealth);
        // The version 68 case has an empty record, so there is no cell or identifier to compare.
        if (c.version >= 69) {
            EXPECT_EQ(back->cell, vec2<int>(2, 3));
            EXPECT_EQ(back->id, camp->id);
        }
    }
    SaveVersion = SAVE_FORMAT_VERSION;
    // A camp without a type is allowed and falls back to 50 for both values.
    Ref<GoblinsCampEntity> untyped(new GoblinsCampEntity(nullptr));
    EXPECT_FLOAT_EQ(untyped->health, 50.0f);
    EXPECT_FLOAT_EQ(untyped->maxHealth, 50.0f);
}

TEST_F(GoblinsCampTest, ARecordCutShortOrWithAHealthThatIsNoNumberIsRefused) {
    SaveVersion = SAVE_FORMAT_VERSION;
    Ref<GoblinsCampEntity> camp = Camp({2, 3});
    engMemoryFile out;
    ASSERT_TRUE(camp->Save(out));
    const std::string record = out.Bytes();
    // The cuts fall before the first byte, inside the camp value (bytes 0 to 3), inside the health
    // (bytes 4 to 7), shortly after it, and one byte before the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(6), size_t(10), record.size() - 1}) {
        engMemoryFile in(record.substr(0, cut));
        Ref<GoblinsCampEntity> back(new GoblinsCampEntity(Type()));
        EXPECT_FALSE(back->Load(in)) << cut;
    }
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        std::string bytes = record;
        // The health follows the four-byte camp value. Four bytes replace four, so the rest of the
        // record stays aligned and only the health is bad.
        bytes.replace(4, 4, savetest::Bytes().F32(bad).data);
        engMemoryFile in(bytes);
        Ref<GoblinsCampEntity> back(new GoblinsCampEntity(Type()));
        savetest::LogErrors errors;
        EXPECT_FALSE(back->Load(in));
        // The refused value must not reach the camp, which keeps the 70 from its type, and the
        // refusal is logged exactly once.
        EXPECT_FLOAT_EQ(back->health, 70.0f);
        EXPECT_EQ(errors.lines.size(), 1u);
    }
}

}  // namespace
