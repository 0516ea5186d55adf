// The shipped gargoyle, imp and larva: each skeleton holds every animation
// its species plays, the events fire where the code waits for them (the
// gargoyle's wing beats and strikes, the larva's bite and dig), the points
// the code reads sit where they are used (the gargoyle's stone, the imp's
// load, the larva's corner points), the imp's load is drawn at its hands,
// and every description plays each of its names from its own skeleton.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ShippedSkeletons.h"
#include "ShippedWorldFixture.h"
#include "creatures/AI.h"
#include "data/Config.h"
#include "fauna/Gargoyley.h"
#include "fauna/Imp.h"
#include "fauna/Larva.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engSpineSkeletonData.h"
#include "monsters/YetiNew.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "session/Sprite.h"

namespace {

using contenttest::Animations;
using contenttest::PointAt;
using contenttest::Skeleton;

int Index(const char* name) { return AI::AnimationIndexOf(HashStringBase<32>(name)); }

class ShippedBeastsTest : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedBeastsTest() override {
        world->objects.clear();
        Effecter::ClearInstance();
        Sounds::ClearInstance();
        SpineAnimator::ClearInstance();
    }

    // The events a creature's animation reports, played once from its start
    // for that long, as the creature's update reads and clears them.
    static std::set<std::string> EventsOf(Creature& creature, int index, float seconds) {
        std::set<std::string> seen;
        IAnimation* animation = creature.AnimationAt(index);
        EXPECT_NE(animation, nullptr) << index;
        if (!animation) return seen;
        animation->Play(false);
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            SpineAnimator::Instance()->UpdateAll(1.0f / 60.0f);
            if (!animation->GetEvent().empty()) seen.insert(animation->GetEvent());
            animation->ClearEvent();
        }
        return seen;
    }
    // The shipped resources loaded; the first that has a picture, -1 none.
    int ResourceWithPicture() {
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadItems("data/items.xml");
        world->LoadBlocks("data/blocks.xml");
        new Config("data/world.xml");
        for (size_t i = 0; i < world->resources.size(); ++i)
            if (world->resources[i].mainImage) return static_cast<int>(i);
        return -1;
    }
    template <class Species>
    Ref<Species> Made(const char* name, engXmlNode& element) {
        Ref<Species> creature(new Species(HashStringBase<32>(name), vec2<int>(3, 3)));
        creature->LoadParams(element);
        EXPECT_TRUE(element.IsValid()) << name;
        return creature;
    }
};

TEST_F(ShippedBeastsTest, TheSkeletonsAreWholeAndDrawnFromTheirAtlasPages) {
    Start();
    SpineAnimator& animator = *SpineAnimator::Instance();
    contenttest::ExpectSkeletonWhole(animator, "gargoyley",
                                     {"hover", "idle", "fly", "glide", "rise", "dive", "attack", "attack_super",
                                      "petrify", "pain", "dies", "dies_end"});
    contenttest::ExpectSkeletonWhole(animator, "imp",
                                     {"hover", "hover_cargo", "fly", "fly_cargo", "take", "dies", "dies_end"});
    contenttest::ExpectSkeletonWhole(animator, "larva",
                                     {"crawl", "rest", "look", "sleep", "turn_in", "turn_out", "bite", "dig", "dies",
                                      "dies_end"});
    SpineAnimator::ClearInstance();
    for (const char* name : {"gargoyley", "imp", "larva"}) contenttest::ExpectDrawnFromItsAtlas(name);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// Each description maps every name its species plays, all of them from its
// own skeleton, and the creature holds an animation in each of those slots.
TEST_F(ShippedBeastsTest, EachDescriptionPlaysEveryNameItsSpeciesAsksFromItsOwnSkeleton) {
    Start();
    struct Case {
        const char* creature;
        std::vector<std::string> names;
    } cases[] = {
        {"gargoyley",
         {"stop", "idle", "move", "action", "dies", "dies_end", "move1", "move2", "move_up", "move_down",
          "attack_super", "convert"}},
        {"imp", {"idle", "stop", "run", "move", "action", "dies", "dies_end"}},
        {"larva",
         {"move", "stop", "idle", "idle2", "climb", "climb_down", "action", "action_down", "dies", "dies_end"}},
    };
    const std::map<std::string, int> own = {{"move1", Gargoyley::ANI_MOVE1},
                                            {"move2", Gargoyley::ANI_MOVE2},
                                            {"move_up", Gargoyley::ANI_MOVE_UP},
                                            {"move_down", Gargoyley::ANI_MOVE_DOWN},
                                            {"attack_super", Gargoyley::ANI_ATTACK_SUPER},
                                            {"convert", Gargoyley::ANI_CONVERT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creature);
        engXmlNode element;
        Ref<Creature> creature;
        if (c.creature == std::string("gargoyley"))
            creature = Made<Gargoyley>(c.creature, element);
        else if (c.creature == std::string("imp"))
            creature = Made<Imp>(c.creature, element);
        else
            creature = Made<Larva>(c.creature, element);
        ASSERT_TRUE(element.IsValid());
        EXPECT_EQ(ReadChildValueString(element, "params/ai", ""), c.creature);
        Ref<SpineAnimationEntity> skeleton = Skeleton(c.creature);
        ASSERT_TRUE(skeleton);
        const std::map<std::string, std::string> animations = Animations(element);
        for (const std::string& name : c.names) {
            SCOPED_TRACE(name);
            const auto found = animations.find(name);
            ASSERT_NE(found, animations.end());
            const size_t split = found->second.find('\\');
            ASSERT_NE(split, std::string::npos);
            EXPECT_EQ(found->second.substr(0, split), c.creature) << "played from its own skeleton";
            EXPECT_TRUE(skeleton->SetAnimationByName(found->second.substr(split + 1).c_str(), true));
            const auto slot = own.find(name);
            const int index = slot != own.end() && creature->name == HashStringBase<32>("gargoyley") ? slot->second
                                                                                                    : Index(name.c_str());
            IAnimation* animation = creature->AnimationAt(index);
            ASSERT_NE(animation, nullptr) << "slot " << index;
            EXPECT_TRUE(animation->IsSkeletal());
        }
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// The events the species' updates wait for, as their animations report
// them: the gargoyle's wing beat sounds in flight and its strikes land, the
// larva's bite and dig land; standing, turning or turning to stone strike
// nothing.
TEST_F(ShippedBeastsTest, TheStrikesAndWingBeatsReportTheEventsTheUpdatesWaitFor) {
    Start();
    engXmlNode gElement, lElement;
    Ref<Gargoyley> gargoyle = Made<Gargoyley>("gargoyley", gElement);
    Ref<Larva> larva = Made<Larva>("larva", lElement);
    struct Case {
        Creature* creature;
        int index;
        std::set<std::string> events;
    } cases[] = {
        {gargoyle.Get(), Gargoyley::ANI_ACTION, {"attack"}},
        {gargoyle.Get(), Gargoyley::ANI_ATTACK_SUPER, {"attack"}},
        {gargoyle.Get(), Gargoyley::ANI_MOVE1, {"wing_wave"}},
        {gargoyle.Get(), Gargoyley::ANI_MOVE2, {"wing_wave"}},
        {gargoyle.Get(), Gargoyley::ANI_MOVE_UP, {"wing_wave"}},
        {gargoyle.Get(), Gargoyley::ANI_STOP, {"wing_wave"}},
        {gargoyle.Get(), Gargoyley::ANI_CONVERT, {}},
        {larva.Get(), Index("action"), {"attack"}},
        {larva.Get(), Index("action_down"), {"attack"}},
        {larva.Get(), Index("move"), {}},
        {larva.Get(), Index("climb"), {}},
        {larva.Get(), Index("climb_down"), {}},
        {larva.Get(), Index("idle2"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.creature->name == HashStringBase<32>("larva") ? "larva " : "gargoyle ") +
                     std::to_string(c.index));
        EXPECT_EQ(EventsOf(*c.creature, c.index, 2.0f), c.events);
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// The larva turns its corners by its points: "edge" is the belly's leading
// point in the crawl and stays put through both turns (the body is held on
// the corner by it), and each turn ends with the tail, the crawl's "edge2",
// on that point, where the crawl then places it.
TEST_F(ShippedBeastsTest, TheLarvasCornerPointsHoldItOnTheCornerThroughItsTurns) {
    Start();
    Ref<SpineAnimationEntity> skeleton = Skeleton("larva");
    ASSERT_TRUE(skeleton);
    const vec2<float> front = PointAt(*skeleton, "crawl", 0.2f, "edge");
    const vec2<float> tail = PointAt(*skeleton, "crawl", 0.2f, "edge2");
    EXPECT_GT(front.x, 8.0f) << "ahead of the middle";
    EXPECT_LT(tail.x, -8.0f) << "behind the middle";
    EXPECT_NEAR(front.y, 0.0f, 0.5f) << "on the belly's line";
    EXPECT_NEAR(tail.y, 0.0f, 0.5f);
    EXPECT_LT(PointAt(*skeleton, "crawl", 0.2f, "edge", -1).x, -8.0f) << "facing left it leads on the left";
    for (const char* turn : {"turn_in", "turn_out"}) {
        SCOPED_TRACE(turn);
        for (float t : {0.0f, 0.3f, 10.0f}) {
            const vec2<float> edge = PointAt(*skeleton, turn, t, "edge");
            EXPECT_NEAR(edge.x, front.x, 0.01f) << t;
            EXPECT_NEAR(edge.y, front.y, 0.01f) << t;
        }
        // The body bone is the tail end of the belly.
        const vec2<float> end = PointAt(*skeleton, turn, 10.0f, "body");
        EXPECT_NEAR(end.x, front.x, 0.5f);
        EXPECT_NEAR(end.y, front.y, 0.5f);
    }
    EXPECT_NEAR(PointAt(*skeleton, "crawl", 0.0f, "body").x, tail.x, 0.5f);

    // Read by the larva itself, from its middle: the leading point on the
    // belly's line, half its height below.
    engXmlNode element;
    Ref<Larva> larva = Made<Larva>("larva", element);
    vec2<float> edge;
    larva->GetAnimationPoint(edge, "edge", Index("move"), 1);
    EXPECT_NEAR(edge.x, front.x, 0.5f);
    EXPECT_NEAR(edge.y, static_cast<float>(larva->baseHeight) / 2.0f, 0.5f);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// The gargoyle's stone drops at its body once turned; the imp takes a load
// at its hands, under its middle, and draws it there through its slot.
TEST_F(ShippedBeastsTest, TheStoneAndTheLoadSitAtTheBodyAndTheHands) {
    Start();
    engXmlNode gElement;
    Ref<Gargoyley> gargoyle = Made<Gargoyley>("gargoyley", gElement);
    IAnimation* convert = gargoyle->AnimationAt(Gargoyley::ANI_CONVERT);
    ASSERT_NE(convert, nullptr);
    convert->Play(false);
    for (int i = 0; i < 200; ++i) SpineAnimator::Instance()->UpdateAll(1.0f / 60.0f);
    EXPECT_TRUE(convert->IsFinished()) << "the turn to stone ends, so the stone drops";
    vec2<float> stone;
    gargoyle->GetAnimationPoint(stone, "resurce", Gargoyley::ANI_CONVERT, 1);
    EXPECT_FALSE(stone.x == 0.0f && stone.y == 0.0f) << "the point is there";
    EXPECT_LT(std::fabs(stone.x), gargoyle->width / 2.0f);
    EXPECT_LT(std::fabs(stone.y), gargoyle->height / 2.0f) << "within the body's box";

    // Resources with their pictures, and the size a load is drawn at.
    const int load = ResourceWithPicture();
    ASSERT_GE(load, 0);

    engXmlNode iElement;
    Ref<Imp> imp = Made<Imp>("imp", iElement);
    auto* stop = dynamic_cast<SpineAniWrapper*>(imp->AnimationAt(Index("stop")));
    ASSERT_TRUE(stop && stop->entity);
    imp->cargo = load;
    for (const char* name : {"stop", "move", "action"}) {
        SCOPED_TRACE(name);
        IAnimation* animation = imp->AnimationAt(Index(name));
        ASSERT_NE(animation, nullptr);
        animation->Play(false);
        SpineAnimator::Instance()->UpdateAll(0.1f);
        vec2<float> hold;
        imp->GetAnimationPoint(hold, "cargo", Index(name), 1);
        EXPECT_GT(hold.y, 0.0f) << "below its middle";
        EXPECT_LT(hold.y, imp->height / 2.0f + 2.0f);
        EXPECT_LT(std::fabs(hold.x), imp->width / 2.0f);

        // Each of them draws the load at the hands, through the handler the
        // imp set on the slot "cargo_slot".
        imp->cargoIcon = nullptr;
        const vec2<float> at(100.0f, 100.0f);
        stop->entity->Draw(at, false, 0.0f);
        ASSERT_TRUE(imp->cargoIcon) << "the load was not drawn";
        const vec2<float> bone = stop->entity->GetBonePosition("cargo", 1, 1.0f);
        EXPECT_NEAR(imp->cargoIcon->GetPosition().x, at.x + bone.x, 1.0f);
        EXPECT_NEAR(imp->cargoIcon->GetPosition().y, at.y + bone.y, 1.0f);
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// A pet yeti's load is drawn at its "cargo" slot too: its handler is set
// before the slots' tints make the skeleton, or it would never be bound.
TEST_F(ShippedBeastsTest, AYetiDrawsItsLoadAtItsCargoSlot) {
    Start();
    const int load = ResourceWithPicture();
    ASSERT_GE(load, 0);

    engXmlNode element;
    Ref<YetiNew> yeti = Made<YetiNew>("yeti_biome", element);
    auto* stop = dynamic_cast<SpineAniWrapper*>(yeti->AnimationAt(Index("stop")));
    ASSERT_TRUE(stop && stop->entity);
    yeti->cargo = load;
    stop->Play(false);
    SpineAnimator::Instance()->UpdateAll(0.1f);
    stop->entity->Draw(vec2<float>(100.0f, 100.0f), false, 0.0f);
    EXPECT_TRUE(yeti->cargoIcon) << "the load was not drawn";
}

}  // namespace
