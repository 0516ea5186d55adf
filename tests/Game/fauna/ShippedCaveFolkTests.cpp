// The shipped cave goblins and frostlings: their own skeletons hold every
// animation their species plays, with the "attack" event where they strike
// and the points the code reads; every description maps each name to its
// own skeleton, the goblins' tool list names attachments of the hand's slot,
// and the buildings, blocks and sounds of the settlements and camps are
// there under the names and keys the code looks up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ShippedSkeletons.h"
#include "ShippedWorldFixture.h"
#include "creatures/AI.h"
#include "creatures/AISlots.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "fauna/CaveGoblin.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingCampEntity.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engSpineSkeletonData.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "skeleton/Animation.h"
#include "skeleton/SkeletonData.h"

namespace {

using contenttest::Animations;
using contenttest::PointAt;
using contenttest::Skeleton;
using contenttest::HasEvent;

// Names a goblin's description must map on top of kCommon. All three goblin forms share the list.
// The description test reads it twice: as names that must be present, and as names to leave out of
// the check on the agent's own slots.
const std::vector<std::string> kGoblinOwn = {"attack_spear", "rodad_back",  "rodad_back1", "rodad_back2", "rodad_back3",
                                             "rodad_back4",  "fly",         "landing",     "climb_idle"};
// "stop" is here and in kCommon too. The doubled entry only repeats a lookup, but being in this
// list also keeps a frostling's "stop" out of the agent slot check, while a goblin's "stop" goes
// through it.
const std::vector<std::string> kFrostlingOwn = {"stop",    "move1",      "move2",           "move3",
                                                "attack1", "attack2",    "climb",           "rock_climb",
                                                "rock_climb_down", "rock_climb_end", "rock_climb_down_end"};
// What the agent plays of every walker besides the species' own.
const std::vector<std::string> kCommon = {"stop", "idle", "move", "run",  "action", "jump", "jump_end", "fall",
                                          "climb_ladder", "climb_ladder_down", "swim", "pain", "dies", "dies_end"};

// Each test calls Start() first and compares the log's problems with an empty list last, so a
// complaint logged by any load or lookup in between fails the test even when the values looked
// right.
class ShippedCaveFolkTest : public shippedtest::ShippedWorldTest {
protected:
    // This body runs before the base fixture's destructor, so the world is still there to be
    // emptied. Its objects go before the singletons, and clearing those keeps effects, sounds and
    // skeletons of one test from reaching the next.
    ~ShippedCaveFolkTest() override {
        world->objects.clear();
        Effecter::ClearInstance();
        Sounds::ClearInstance();
        SpineAnimator::ClearInstance();
    }

};

TEST_F(ShippedCaveFolkTest, TheSkeletonsHoldTheirSpeciesAnimationsWithTheAttackEvent) {
    Start();
    SpineAnimator& animator = *SpineAnimator::Instance();
    // These are the skeleton's own animation names, not the names a description maps to them: the
    // skeleton has "walk" where the agent asks for "move".
    contenttest::ExpectSkeletonWhole(
        animator, "cave_goblin",
        {"idle", "walk", "run", "attack", "attack_spear", "jump", "jump_end", "fall", "climb", "climb_idle", "swim",
         "pain", "dies", "dies_end", "rodad_back", "rodad_back1", "rodad_back2", "rodad_back3", "rodad_back4", "fly",
         "landing"});
    contenttest::ExpectSkeletonWhole(
        animator, "frostling",
        {"idle", "stop", "move1", "move2", "move3", "run", "attack1", "attack2", "jump", "jump_end", "fall", "climb",
         "rock_climb", "rock_climb_down", "rock_climb_end", "rock_climb_down_end", "swim", "pain", "dies",
         "dies_end"});
    // The first strike also tells the species apart further down: "attack" means the goblin, whose
    // step event is looked for in "walk", while "attack1" means the frostling, which is checked on
    // "move1".
    struct Case {
        const char* skeleton;
        std::vector<std::string> strikes;
    } cases[] = {{"cave_goblin", {"attack", "attack_spear"}}, {"frostling", {"attack1", "attack2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skeleton);
        // The data is borrowed from the animator, so this reference and the animator's own must
        // not be used once the instance is cleared after the loop.
        const skel::SkeletonData& data = *animator.FindAnimation(c.skeleton)->GetSkeletonData();
        for (const std::string& strike : c.strikes) EXPECT_TRUE(HasEvent(data, strike, "attack")) << strike;
        EXPECT_FALSE(HasEvent(data, "idle", "attack")) << "standing still strikes nobody";
        EXPECT_TRUE(HasEvent(data, c.strikes.front() == "attack" ? "walk" : "move1", "step"));
    }
    // The checks above went through the animator's instance. It is dropped here so that the atlas
    // checks below don't lean on what it had loaded.
    SpineAnimator::ClearInstance();
    // As a resource over its atlas page, every drawn triangle has its texture.
    for (const char* name : {"cave_goblin", "frostling", "frostling_camp"}) contenttest::ExpectDrawnFromItsAtlas(name);
    // Comparing with an empty vector instead of asking for its size makes a failure print the
    // logged messages themselves.
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// Points are measured from the figure's feet with y growing downwards, so a negative y is above
// the ground, a negative x behind the back and a positive x ahead.
TEST_F(ShippedCaveFolkTest, TheBagQuiverParachuteAndClimbingPointsSitWhereTheCodeUsesThem) {
    Start();
    Ref<SpineAnimationEntity> goblin = Skeleton("cave_goblin");
    Ref<SpineAnimationEntity> frostling = Skeleton("frostling");
    ASSERT_TRUE(goblin && frostling);
    // Loot and cargo ride on the back at the chest, the parachute hangs
    // above the head (the goblin is drawn 36 high).
    const vec2<float> bag = PointAt(*goblin, "walk", 0.1f, "bag");
    // The three bounds make a box behind the back: more than 3 behind the middle and between 12
    // and 32 above the feet, which on a figure 36 high leaves out both the legs and the top of the
    // head.
    EXPECT_LT(bag.x, -3.0f);
    EXPECT_LT(bag.y, -12.0f);
    EXPECT_GT(bag.y, -32.0f);
    // More than 40 above the feet is at least 4 clear of the top of a goblin 36 high.
    EXPECT_LT(PointAt(*goblin, "fly", 0.3f, "end").y, -40.0f);
    // The quiver is held to the same box as the goblin's bag, on the frostling's own skeleton.
    const vec2<float> quiver = PointAt(*frostling, "move1", 0.1f, "quiver");
    EXPECT_LT(quiver.x, -3.0f);
    EXPECT_LT(quiver.y, -12.0f);
    EXPECT_GT(quiver.y, -32.0f);

    // On the wall the hands grip the corner ahead, above the hood; over the
    // top the grip has sunk to the feet behind it, and climbing down over
    // an edge runs the other way.
    struct Case {
        // The two "_end" animations are sampled at 0 and again at 10 seconds, and must give
        // opposite answers: "rock_climb_end" starts at the grip and leaves it,
        // "rock_climb_down_end" starts away from it and arrives there.
        const char* animation;
        float time;
        bool atGrip;
    } cases[] = {{"rock_climb", 0.4f, true},
                 {"rock_climb_down", 0.4f, true},
                 {"rock_climb_end", 0.0f, true},
                 {"rock_climb_end", 10.0f, false},
                 {"rock_climb_down_end", 0.0f, false},
                 {"rock_climb_down_end", 10.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.time));
        const vec2<float> edge = PointAt(*frostling, c.animation, c.time, "edge");
        // The two boxes lie far apart, so a pose caught halfway satisfies neither. An edge at (0,
        // -20), for example, fails as a grip because it is not beyond 8 ahead, and fails as a
        // finished climb because it is not within 3 of the feet.
        if (c.atGrip) {
            EXPECT_GT(edge.x, 8.0f);
            EXPECT_LT(edge.y, -36.0f);
        } else {
            EXPECT_LT(edge.x, -6.0f);
            EXPECT_GT(edge.y, -3.0f);
        }
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// Several creatures share one skeleton, so the creature's name picks the description while the
// skeleton's name is what each of its animation sources has to begin with.
TEST_F(ShippedCaveFolkTest, EachDescriptionPlaysEveryNameOfItsSpeciesFromItsOwnSkeleton) {
    Start();
    struct Case {
        const char* creature;
        const char* skeleton;
        const std::vector<std::string>* own;
        bool goblin;
    } cases[] = {{"cave_goblin", "cave_goblin", &kGoblinOwn, true},
                 {"cave_goblin_warrior", "cave_goblin", &kGoblinOwn, true},
                 {"cave_goblin_invasion", "cave_goblin", &kGoblinOwn, true},
                 {"frostling", "frostling", &kFrostlingOwn, false},
                 {"frostling_knight", "frostling", &kFrostlingOwn, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creature);
        Ref<Monster> creature;
        if (c.goblin)
            creature = new CaveGoblin(HashStringBase<32>(c.creature), vec2<int>(2, 2));
        else
            creature = new Frostling(HashStringBase<32>(c.creature), vec2<int>(2, 2));
        // The node goes in empty and LoadParams fills it with the creature's description, so its
        // validity afterwards shows that a description was found under this name.
        engXmlNode element;
        creature->LoadParams(element);
        ASSERT_TRUE(element.IsValid());
        // The "ai" value names the species, not the form: "frostling_knight" has to read
        // "frostling" as well.
        EXPECT_EQ(ReadChildValueString(element, "params/ai", ""), c.goblin ? "cave_goblin" : "frostling");

        Ref<SpineAnimationEntity> skeleton = Skeleton(c.skeleton);
        ASSERT_TRUE(skeleton);
        const std::map<std::string, std::string> animations = Animations(element);
        std::vector<std::string> wanted = kCommon;
        wanted.insert(wanted.end(), c.own->begin(), c.own->end());
        for (const std::string& name : wanted) EXPECT_EQ(animations.count(name), 1u) << name;
        for (const auto& [name, source] : animations) {
            SCOPED_TRACE(name);
            // A source is written as skeleton, backslash, animation. "cave_goblin\walk" splits at
            // index 11 into "cave_goblin" and "walk".
            const size_t split = source.find('\\');
            // This has to stop the test: npos + 1 wraps round to 0, and the code below would then
            // ask for the whole string as an animation name.
            ASSERT_NE(split, std::string::npos);
            EXPECT_EQ(source.substr(0, split), c.skeleton) << "played from its own skeleton";
            // Setting the animation on the real skeleton proves that the part after the backslash
            // exists there, which the text of the description alone can't show.
            EXPECT_TRUE(skeleton->SetAnimationByName(source.substr(split + 1).c_str(), true));
            // The agent's own slots are filled now; the species' own ones
            // come from its name table.
            if (std::find(c.own->begin(), c.own->end(), name) == c.own->end()) {
                EXPECT_NE(creature->AnimationAt(AI::AnimationIndexOf(HashStringBase<32>(name.c_str()))), nullptr);
            }
        }
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedCaveFolkTest, TheGoblinsToolListNamesAttachmentsOfTheHandsSlot) {
    Start();
    Ref<SpineAnimationEntity> skeleton = Skeleton("cave_goblin");
    ASSERT_TRUE(skeleton);
    // Read once from the skeleton, since all three goblin forms are drawn from it and differ only
    // in their descriptions.
    const std::vector<std::string> attachments = skeleton->GetAttachmentNames("tool");
    for (const char* creature : {"cave_goblin", "cave_goblin_warrior", "cave_goblin_invasion"}) {
        SCOPED_TRACE(creature);
        Ref<CaveGoblin> goblin(new CaveGoblin(HashStringBase<32>(creature), vec2<int>(2, 2)));
        engXmlNode element;
        goblin->LoadParams(element);
        ASSERT_TRUE(element.IsValid());
        SlotAliasTable tools;
        std::vector<HashStringBase<32>> slots;
        LoadSlotAliases(element, tools, slots, "ani_tools", "tool");
        // Just one slot may come back, and it must be "tool": the attachment names gathered above
        // belong to that slot alone.
        ASSERT_EQ(slots.size(), 1u);
        EXPECT_EQ(slots[0], HashStringBase<32>("tool"));
        for (const char* alias : {"pick", "torch", "shears", "weapon"}) {
            SCOPED_TRACE(alias);
            // The index is keyed by the alias's hash and gives a position in "groups", where the
            // slot and attachment pairs of that alias are kept.
            const auto it = tools.index.find(HashStringBase<32>(alias).hash);
            ASSERT_NE(it, tools.index.end());
            for (const auto& [slot, attachment] : tools.groups[static_cast<size_t>(it->second)]) {
                EXPECT_EQ(slot, HashStringBase<32>("tool"));
                EXPECT_NE(std::find(attachments.begin(), attachments.end(), attachment), attachments.end())
                    << attachment;
                // Being in the list is checked by name above; this also makes the skeleton take
                // the attachment in that slot.
                EXPECT_TRUE(skeleton->SetAttachment("tool", attachment));
            }
        }
    }
    // The specialization each form reads, and the invasion's parachute.
    struct Form {
        const char* creature;
        const char* specialization;
    } forms[] = {{"cave_goblin", "worker"}, {"cave_goblin_warrior", "warrior"}, {"cave_goblin_invasion", "invasion"}};
    for (const Form& f : forms) {
        Ref<CaveGoblin> goblin(new CaveGoblin(HashStringBase<32>(f.creature), vec2<int>(2, 2)));
        engXmlNode element;
        goblin->LoadParams(element);
        EXPECT_EQ(ReadChildValueString(element, "params/specialization", ""), f.specialization) << f.creature;
        // The default of 0 is also the failing value, so a missing radius is caught the same way
        // as one written as zero.
        EXPECT_GT(ReadChildValueInt(element, "params/dig_radius", 0), 0) << f.creature;
        EXPECT_GT(ReadChildValueInt(element, "params/activity_radius", 0), 0) << f.creature;
        const std::string parachute = ReadChildValueString(element, "params/parachute/spine", "");
        // Both sides are truth values that must agree. For "worker" the parachute is empty and the
        // form is not the invasion, true on both sides; for "invasion" both are false, so a
        // parachute is required there and forbidden elsewhere.
        EXPECT_EQ(parachute.empty(), std::string(f.specialization) != "invasion") << f.creature;
        if (!parachute.empty()) {
            EXPECT_NE(SpineAnimator::Instance()->FindAnimation(parachute.c_str()), nullptr);
        }
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedCaveFolkTest, TheFrostlingsReadTheirHuntArcheryAndPatrolFromTheirDescriptions) {
    Start();
    // Both forms must shoot, patrol and climb; hunting is the one value expected to differ between
    // them.
    struct Case {
        const char* creature;
        bool hunting;
    } cases[] = {{"frostling", true}, {"frostling_knight", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creature);
        Ref<Frostling> frostling(new Frostling(HashStringBase<32>(c.creature), vec2<int>(2, 2)));
        engXmlNode element;
        frostling->LoadParams(element);
        ASSERT_TRUE(element.IsValid());
        EXPECT_EQ(frostling->hunting, c.hunting);
        EXPECT_TRUE(frostling->missiles);
        EXPECT_GT(frostling->attackThreshold, 0.0f);
        // Together with the line above this keeps the threshold strictly between zero and full
        // health.
        EXPECT_LT(frostling->attackThreshold, frostling->maxHealth);
        EXPECT_GT(frostling->campFightRadius, 0);
        EXPECT_GT(frostling->patrolLow, 0);
        // The low end is above zero and the high end strictly above it, so the patrol range is
        // never empty or reversed.
        EXPECT_GT(frostling->patrolHigh, frostling->patrolLow);
        EXPECT_GT(ReadChildValueInt(element, "params/climbs_speed", 0), 0) << "it climbs walls";
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedCaveFolkTest, TheSettlementsAndCampsFindTheirBuildingsBlocksAndSounds) {
    Start();
    // The grid must contain cell (4, 5), where the camp entity is created further down. The items
    // and blocks are loaded here because the lookups below search the world's own tables.
    world->InitGrid(10, 8);
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");

    // The main building: its skin is one of "skins_count", each a skin of
    // its skeleton named by its number from 1.
    const Item* camp = world->FindItemWithProperty(PROPERTY_CAVE_GOBLINS_CAMP);
    ASSERT_NE(camp, nullptr);
    const std::string* skins = camp->params.Find(HashStringBase<32>("skins_count"));
    // Stops here when the key is missing, as the next line dereferences the pointer. Text that
    // doesn't start with a number makes std::stoi throw, which also fails the test.
    ASSERT_NE(skins, nullptr);
    const int count = std::stoi(*skins);
    ASSERT_GE(count, 2) << "settlements tell each other apart by their skins";
    Ref<SpineAnimationEntity> building = Skeleton(camp->spine.c_str());
    ASSERT_TRUE(building);
    // The bounds are inclusive and start at 1: a count of 2 tries the skins "1" and "2".
    for (int skin = 1; skin <= count; ++skin) EXPECT_TRUE(building->SetSkin(std::to_string(skin))) << skin;
    for (const char* hatch : {"cave_goblins_hatch1", "cave_goblins_hatch2", "cave_goblins_hatch3"}) {
        const Item* item = world->FindItem(HashStringBase<32>(hatch));
        ASSERT_NE(item, nullptr) << hatch;
        EXPECT_TRUE(item->bits.Has(PROPERTY_CAVE_GOBLINS_HATCH)) << hatch;
    }
    for (const char* item : {"goblin_chest", "bow_arrow"}) EXPECT_NE(world->FindItem(HashStringBase<32>(item)), nullptr) << item;

    struct Block {
        const char* name;
        // A block with -1 must still exist under its name; only the check of its property is
        // skipped.
        int property;  // -1 for none the code asks
    } blocks[] = {{"cave_ladder", PROPERTY_LADDER},
                  {"goblins_farm_fence", PROPERTY_FARM_FENCE},
                  {"cave_gravestone", -1},
                  {"torch", PROPERTY_LIGHT}};
    for (const Block& b : blocks) {
        // A negative index means the name is unknown, so it has to be ruled out before the block
        // type is fetched by it.
        const int index = world->FindBlockTypeIndex(HashStringBase<32>(b.name));
        ASSERT_GE(index, 0) << b.name;
        if (b.property >= 0) {
            EXPECT_TRUE(world->GetBlockType(index)->properties.bits.Has(b.property)) << b.name;
        }
    }

    // The frostlings' camp lights the effect its "fire" names at its bone.
    Item* frostlingCamp = world->FindItemWithProperty(PROPERTY_FROSTLING_CAMP);
    ASSERT_NE(frostlingCamp, nullptr);
    // The cast gives null both when no entity was created and when the item made one of another
    // class, so the check below covers both.
    auto* made = dynamic_cast<FrostlingCampEntity*>(world->CreateEntity(frostlingCamp, vec2<int>(4, 5)));
    ASSERT_NE(made, nullptr);
    // Called for its side effect: it makes sure the effecter exists before the camp is drawn.
    Effecter::Instance();
    made->Render(vec2<float>());
    // The effect's index is read only after a Render call, and zero counts as a valid one, hence
    // the comparison with 0 instead of a test for non-zero.
    EXPECT_GE(made->fireEffect, 0);

    for (const char* sound : {"goblin_speak", "bow", "gnome_collect"}) {
        const Sound* found = Sounds::Instance()->GetSound(sound);
        ASSERT_NE(found, nullptr) << sound;
        // A sound can be known by name and still list no files, so finding it is not enough.
        EXPECT_FALSE(found->files.empty()) << sound;
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace
