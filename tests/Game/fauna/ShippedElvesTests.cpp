// The shipped elves and the altar shaman: the elves share one figure whose
// animations cover the bow, the whip and the witch's hover, each description
// shows its own weapon on it, and the shaman has a figure of its own; the
// events and the bow's grip sit where the code reads them, and the items,
// sounds, effect and dialog lines they use are there under the names the
// code asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ShippedSkeletons.h"
#include "ShippedWorldFixture.h"
#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"
#include "framework/media/SpineAniWrapper.h"
#include "data/Item.h"
#include "fauna/AltarShaman.h"
#include "fauna/Elfs.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engSpineSkeletonData.h"
#include "objects/MissileWeapon.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "skeleton/Animation.h"
#include "skeleton/Attachments.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"

namespace shippedelves {

using contenttest::Animations;
using contenttest::Events;
using contenttest::PointAt;
using contenttest::Skeleton;

// What the agent plays of every walker, besides the species' own names.
const std::vector<std::string> kWalkerNames = {"stop", "idle",     "cantdo", "move",         "run",
                                               "escape", "action", "jump",   "jump_end",     "fall",
                                               "climb", "climb_ladder", "climb_ladder_down", "swim",
                                               "pain",  "dies",     "dies_end"};

struct Form {
    const char* creature;
    std::vector<std::string> own;          // names of the elf's own slots it plays
    std::map<std::string, std::string> carries;  // slot: attachment shown
    int specialization;
};

const Form kForms[] = {
    {"elf_archer", {"bow", "bow_up", "bow_down"}, {{"weapon", "bow"}, {"quiver", "quiver"}}, Elfs::ARCHER},
    {"elf_spearman", {"whip"}, {{"weapon", "spear"}, {"whip", "whip"}}, Elfs::SPEARMAN},
    {"elf_witch", {"air_idle", "air_attack"}, {{"weapon", "staff"}, {"hat", "hat"}}, Elfs::WITCH},
};
const char* const kCarrySlots[] = {"weapon", "quiver", "whip", "hat"};

class ShippedElvesTest : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedElvesTest() override {
        world->objects.clear();
        world->dynamicObjects.clear();
        EnemyManager::ClearInstance();
        Effecter::ClearInstance();
        Sounds::ClearInstance();
        SpineAnimator::ClearInstance();
        Elfs::ResetWitches();
    }

    static bool Has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
    // The attachment a slot of the creature's skeleton shows, "" for none.
    static std::string Shown(AI& creature, int index, const char* slot) {
        auto* skeletal = dynamic_cast<SpineAniWrapper*>(creature.AnimationAt(index));
        SpineAnimationEntity* entity = skeletal ? skeletal->entity.Get() : nullptr;
        skel::Skeleton* skeleton = entity ? entity->GetSkeleton() : nullptr;
        skel::Slot* found = skeleton ? skeleton->FindSlot(slot) : nullptr;
        return found && found->attachment ? found->attachment->name : std::string();
    }
};

TEST_F(ShippedElvesTest, TheFiguresHoldEveryAnimationWithTheEventsTheCodeWaitsFor) {
    Start();
    SpineAnimator& animator = *SpineAnimator::Instance();
    contenttest::ExpectSkeletonWhole(animator, "elf",
                                     {"idle", "stop", "walk", "run", "attack", "bow", "bow_up", "bow_down", "whip",
                                      "air_idle", "air_attack", "jump", "jump_end", "fall", "climb", "swim", "pain",
                                      "dies", "dies_end"});
    contenttest::ExpectSkeletonWhole(animator, "altar_shaman",
                                     {"idle", "stop", "walk", "run", "magic", "jump", "jump_end", "fall", "climb",
                                      "swim", "pain", "dies", "dies_end"});

    // A blow, a shot and a dive land at "attack"; the whip cracks at its
    // own event and hurts nobody else; standing still strikes nobody.
    const skel::SkeletonData& elf = *animator.FindAnimation("elf")->GetSkeletonData();
    for (const char* strike : {"attack", "bow", "bow_up", "bow_down", "air_attack"})
        EXPECT_EQ(Events(elf, strike), std::vector<std::string>{"attack"}) << strike;
    EXPECT_EQ(Events(elf, "whip"), std::vector<std::string>{"whip"});
    for (const char* still : {"idle", "stop", "air_idle"}) EXPECT_TRUE(Events(elf, still).empty()) << still;
    EXPECT_TRUE(Has(Events(elf, "walk"), "step"));
    EXPECT_TRUE(Has(Events(elf, "jump"), "jump"));
    // The shaman's casting pose is also its pose while it breaks a block:
    // an "attack" there would swing at whatever it last fought.
    const skel::SkeletonData& shaman = *animator.FindAnimation("altar_shaman")->GetSkeletonData();
    EXPECT_FALSE(Has(Events(shaman, "magic"), "attack"));
    EXPECT_TRUE(Has(Events(shaman, "walk"), "step"));
    SpineAnimator::ClearInstance();

    // As a resource over its atlas page, every drawn triangle has its texture.
    for (const char* name : {"elf", "altar_shaman"}) contenttest::ExpectDrawnFromItsAtlas(name);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedElvesTest, TheBowsGripIsInFrontAtTheChestAndFollowsTheAim) {
    Start();
    Ref<SpineAnimationEntity> elf = Skeleton("elf");
    ASSERT_TRUE(elf);
    // The elf is drawn 34 high: the grip is ahead of it, between the belt
    // and the eyes, higher aiming up than level, lower aiming down.
    const vec2<float> level = PointAt(*elf, "bow", 0.5f, "bow_handle");
    const vec2<float> up = PointAt(*elf, "bow_up", 0.5f, "bow_handle");
    const vec2<float> down = PointAt(*elf, "bow_down", 0.5f, "bow_handle");
    for (const vec2<float>& grip : {level, up, down}) {
        EXPECT_GT(grip.x, 5.0f);
        EXPECT_LT(grip.y, -12.0f);
        EXPECT_GT(grip.y, -34.0f);
    }
    EXPECT_LT(up.y, level.y - 4.0f);
    EXPECT_GT(down.y, level.y + 4.0f);
    // Level, the grip is about as high as the shoulder.
    EXPECT_NEAR(level.y, -24.0f, 3.0f);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedElvesTest, AShippedArchersArrowLeavesFromItsBowAndFliesAtTheTarget) {
    Start();
    world->InitGrid(30, 12);
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadItems("data/items.xml");
    Ref<Elfs> archer(new Elfs(HashStringBase<32>("elf_archer"), vec2<int>(5, 8)));
    Ref<Elfs> foe(new Elfs(HashStringBase<32>("elf_spearman"), vec2<int>(12, 8)));
    engXmlNode element;
    archer->LoadParams(element);
    ASSERT_TRUE(element.IsValid());
    engXmlNode other;
    foe->LoadParams(other);
    archer->SetCell(5, 8);
    foe->SetCell(12, 8);
    archer->facing = 1;
    archer->target = foe.Get();
    archer->SetJob(AIAction::Attack);
    archer->SetState(AIAction::Attack);
    archer->PlayAnimation(Elfs::ANI_BOW, true);
    auto* bow = dynamic_cast<SpineAniWrapper*>(archer->AnimationAt(Elfs::ANI_BOW));
    ASSERT_NE(bow, nullptr);
    bow->entity->Update(true, 0.5f);
    archer->AttackBuilding();

    std::vector<MissileWeapon*> arrows;
    for (const Ref<DynamicEntity>& object : world->dynamicObjects)
        if (auto* arrow = dynamic_cast<MissileWeapon*>(object.Get())) arrows.push_back(arrow);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0]->resourceIndex, world->FindResourceIndex(HashStringBase<32>("bow_arrow")));
    // Not from the middle of its body: ahead of it, at the raised bow.
    const vec2<float> from = arrows[0]->position;
    EXPECT_GT(from.x, archer->position.x + 4.0f);
    EXPECT_LT(from.x, archer->position.x + 24.0f);
    EXPECT_LT(from.y, archer->position.y) << "above its middle";
    EXPECT_GT(from.y, archer->position.y - 17.0f) << "below its head";
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedElvesTest, EachElfPlaysEveryNameFromTheElfFigureAndCarriesItsOwnThings) {
    Start();
    Ref<SpineAnimationEntity> figure = Skeleton("elf");
    ASSERT_TRUE(figure);
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.creature);
        Ref<Elfs> elf(new Elfs(HashStringBase<32>(f.creature), vec2<int>(2, 2)));
        engXmlNode element;
        elf->LoadParams(element);
        ASSERT_TRUE(element.IsValid());
        EXPECT_EQ(ReadChildValueString(element, "params/ai", ""), "elf");
        EXPECT_EQ(elf->specialization, f.specialization) << "its \"specialization\" is read";
        EXPECT_EQ(elf->ranged != 0, f.specialization == Elfs::ARCHER) << "only archers shoot";

        const std::map<std::string, std::string> animations = Animations(element);
        for (const std::string& name : kWalkerNames) EXPECT_EQ(animations.count(name), 1u) << name;
        for (const auto& [name, source] : animations) {
            SCOPED_TRACE(name);
            const size_t split = source.find('\\');
            ASSERT_NE(split, std::string::npos);
            EXPECT_EQ(source.substr(0, split), "elf");
            EXPECT_TRUE(figure->SetAnimationByName(source.substr(split + 1).c_str(), true));
        }
        // The names the elf plays through its own slots are filled, the
        // others' stay empty.
        const std::pair<const char*, int> own[] = {{"bow", Elfs::ANI_BOW},           {"bow_up", Elfs::ANI_BOW_UP},
                                                   {"bow_down", Elfs::ANI_BOW_DOWN}, {"air_idle", Elfs::ANI_AIR_IDLE},
                                                   {"air_attack", Elfs::ANI_AIR_ATTACK}, {"whip", Elfs::ANI_WHIP}};
        for (const auto& [name, index] : own)
            EXPECT_EQ(elf->AnimationAt(index) != nullptr, Has(f.own, name)) << name;
        const int stand = AI::AnimationIndexOf(HashStringBase<32>("stop"));
        ASSERT_NE(elf->AnimationAt(stand), nullptr);

        // What it carries stays on through a change of animation.
        for (const char* slot : kCarrySlots) {
            const auto it = f.carries.find(slot);
            const std::string wanted = it == f.carries.end() ? "" : it->second;
            EXPECT_EQ(Shown(*elf, stand, slot), wanted) << slot;
        }
        const int later = f.own.front() == "whip" ? Elfs::ANI_WHIP : AI::AnimationIndexOf(HashStringBase<32>("move"));
        elf->PlayAnimation(later, true);
        auto* playing = dynamic_cast<SpineAniWrapper*>(elf->AnimationAt(later));
        ASSERT_NE(playing, nullptr);
        playing->entity->Update(true, 0.3f);
        EXPECT_EQ(Shown(*elf, later, "weapon"), f.carries.at("weapon"));
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedElvesTest, TheShamanPlaysFromItsOwnFigureAndFindsItsLinesFireSoundsAndPortal) {
    Start();
    world->InitGrid(10, 8);
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadItems("data/items.xml");
    Ref<AltarShaman> shaman(new AltarShaman(HashStringBase<32>("altar_shaman"), vec2<int>(2, 2)));
    // As the factory hands it over: its description, found by its name.
    engXmlNode element = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("altar_shaman"));
    ASSERT_TRUE(element.IsValid());
    shaman->LoadParams(element);
    EXPECT_EQ(ReadChildValueString(element, "params/ai", ""), "altar_shaman");
    Ref<SpineAnimationEntity> figure = Skeleton("altar_shaman");
    ASSERT_TRUE(figure);
    const std::map<std::string, std::string> animations = Animations(element);
    for (const std::string& name : kWalkerNames) EXPECT_EQ(animations.count(name), 1u) << name;
    for (const auto& [name, source] : animations) {
        SCOPED_TRACE(name);
        const size_t split = source.find('\\');
        ASSERT_NE(split, std::string::npos);
        EXPECT_EQ(source.substr(0, split), "altar_shaman");
        EXPECT_TRUE(figure->SetAnimationByName(source.substr(split + 1).c_str(), true));
        EXPECT_NE(shaman->AnimationAt(AI::AnimationIndexOf(HashStringBase<32>(name.c_str()))), nullptr);
    }
    EXPECT_EQ(animations.at("action"), "altar_shaman\\magic") << "the casting pose";

    // Its lines, with something to say in them.
    ASSERT_FALSE(shaman->dialogLines.empty());
    EXPECT_TRUE(std::any_of(shaman->dialogLines.begin(), shaman->dialogLines.end(),
                            [](const std::string& line) { return !line.empty(); }));
    // The rain of fire's item, the elves' arrow, the portal and the voices.
    EXPECT_NE(world->FindItem(HashStringBase<32>("shaman_fire")), nullptr);
    EXPECT_GE(world->FindResourceIndex(HashStringBase<32>("bow_arrow")), 0);
    EXPECT_GE(Effecter::Instance()->Spawn("portal_small", vec2<float>(50, 50), 0, 0, 2.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f),
              0);
    for (const char* sound : {"goblin_speak", "bow"}) {
        const Sound* found = Sounds::Instance()->GetSound(sound);
        ASSERT_NE(found, nullptr) << sound;
        EXPECT_FALSE(found->files.empty()) << sound;
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace shippedelves
