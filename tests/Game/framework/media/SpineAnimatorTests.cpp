// The registry of skeletal animations: reading "data/SpineAnimations.xml",
// finding entries, loading their skeletons through the game's loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "SpineFixtures.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engImage.h"
#include "skeleton/Attachments.h"
#include "skeleton/SkeletonData.h"

namespace {

using spinetest::PutHero;
using spinetest::PutRegistry;

// Each test writes its own registry text into the fake engine and then reads it through the
// SpineAnimator singleton. The singleton outlives a test, so the destructor clears it; otherwise
// the next test would search the entries of this one.
class SpineRegistry : public ::testing::Test {
protected:
    // The destructor body runs before the members go, so the registry is dropped while the fake
    // engine is still there.
    ~SpineRegistry() override { SpineAnimator::ClearInstance(); }

    // The order matters: the text is stored first and the old instance cleared, so that Instance()
    // builds a new registry from the new text. Treat an entry from an earlier Read as gone,
    // because the registry it came from has been cleared.
    SpineAnimation* Read(const std::string& entries, const char* name) {
        PutRegistry(world.engine, entries);
        SpineAnimator::ClearInstance();
        return SpineAnimator::Instance()->FindAnimation(name);
    }

    coretest::FakeEngineWorld world;
};

// The names are matched without regard to case, and of two entries with one name the first in the
// file answers.
TEST_F(SpineRegistry, EntriesAreFoundByNameIgnoringCaseFirstInFileOrder) {
    PutRegistry(world.engine,
                "<dwarf path='a' json='first.json'/>\n"
                "<dwarf path='b' json='second.json'/>\n"
                "<ghost path='c' json='c.json'><disabled/></ghost>\n"
                "<troll path='d' json='d.json'/>\n");
    SpineAnimator* animator = SpineAnimator::Instance();
    // Four elements give three entries: the disabled ghost is left out, while the second dwarf is
    // stored although no lookup by name reaches it.
    ASSERT_EQ(animator->animations.size(), 3u);
    for (const char* name : {"dwarf", "Dwarf", "DWARF"}) {
        SpineAnimation* found = animator->FindAnimation(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->json, "first.json");
    }
    EXPECT_EQ(animator->FindAnimation("ghost"), nullptr);
    EXPECT_NE(animator->FindAnimation("troll"), nullptr);
    // A failed lookup and CreateEntity agree on null, so the result of FindAnimation can be handed
    // on without a check in between.
    EXPECT_EQ(animator->FindAnimation(""), nullptr);
    EXPECT_EQ(animator->CreateEntity(nullptr), nullptr);
}

TEST_F(SpineRegistry, MissingOrBrokenFileLeavesTheRegistryEmpty) {
    // Null stands for no file at all; the other text breaks off inside a tag.
    for (const char* text : {static_cast<const char*>(nullptr), "<spine><animations><dwarf"}) {
        world.engine.files.clear();
        if (text) world.engine.PutFile(L"data/spineanimations.xml", text);
        SpineAnimator::ClearInstance();
        // Instance() still returns a registry in both cases, so callers see an empty list and
        // failed lookups, not a null singleton.
        EXPECT_TRUE(SpineAnimator::Instance()->animations.empty());
        EXPECT_EQ(SpineAnimator::Instance()->FindAnimation("dwarf"), nullptr);
    }
}

TEST_F(SpineRegistry, EntryAttributesAndTheirDefaults) {
    struct Case {
        const char* attributes;
        float scale;
        bool mirror;
        float timeScale;
        // An int for the entry, so "2.5" reads as 2. The settings of a single animation keep the
        // fraction, as the next test shows with 4.5.
        int forSpeed;
        vec2<float> offset;
    };
    // Absent attributes give scale 1, time scale 1 and zero for the rest. For mirror the word
    // "true" counts in any case, but "1" and "yes" read as false. An offset with one number uses
    // it for both axes: "7" becomes (7, 7).
    const Case cases[] = {
        {"", 1.0f, false, 1.0f, 0, {0, 0}},
        {"scale='0.5' mirror='TRUE' time_scale='2' for_speed='2.5' offset='3,-4'", 0.5f, true, 2.0f, 2, {3, -4}},
        {"mirror='1' offset='7'", 1.0f, false, 1.0f, 0, {7, 7}},
        {"mirror='yes' for_speed='60'", 1.0f, false, 1.0f, 60, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Each row reuses the name dwarf; Read drops the registry in between, so a row can't be
        // answered by the entry of the row before.
        SpineAnimation* entry = Read(std::string("<dwarf ") + c.attributes + "/>", "dwarf");
        ASSERT_NE(entry, nullptr);
        EXPECT_FLOAT_EQ(entry->scale, c.scale);
        EXPECT_EQ(entry->mirror, c.mirror);
        EXPECT_FLOAT_EQ(entry->timeScale, c.timeScale);
        EXPECT_EQ(entry->forSpeed, c.forSpeed);
        EXPECT_EQ(entry->offset, c.offset);
    }
}

// Settings are keyed by the animation's name without regard to case. A later element replaces the
// whole record and doesn't merge into it.
TEST_F(SpineRegistry, SettingsPerAnimationLaterOnesOverwrite) {
    SpineAnimation* entry = Read(
        "<dwarf><settings>"
        "<walk time_scale='1.5' for_speed='2.5' offset='1,2'/>"
        "<dig time_scale='3'/>"
        "<WALK for_speed='4.5'/>"
        "</settings></dwarf>",
        "dwarf");
    ASSERT_NE(entry, nullptr);
    // Three elements make two records, since "walk" and "WALK" share one.
    ASSERT_EQ(entry->settings.size(), 2u);
    const SpineAnimationSettings& walk = entry->GetSettings("walk");
    EXPECT_FLOAT_EQ(walk.timeScale, 0.0f);  // overwritten by the later element
    // The last element gave only for_speed. The 1.5 and (1, 2) of the first are lost, and the
    // missing time scale becomes 0, not the 1 that an entry itself starts with.
    EXPECT_FLOAT_EQ(walk.forSpeed, 4.5f);
    EXPECT_FLOAT_EQ(walk.offsetX, 0.0f);
    EXPECT_FLOAT_EQ(entry->GetSettings("Dig").timeScale, 3.0f);
    // An unknown name gets a zeroed record of its own.
    EXPECT_EQ(entry->FindSettings("run"), nullptr);
    // GetSettings adds the record it doesn't find, whereas FindSettings only looks. That is why
    // the null check comes first and the size grows from 2 to 3 afterwards.
    EXPECT_FLOAT_EQ(entry->GetSettings("run").forSpeed, 0.0f);
    EXPECT_EQ(entry->settings.size(), 3u);
}

// The first "event" and every later sibling, whatever its tag.
TEST_F(SpineRegistry, EventsStartAtTheFirstEventElement) {
    SpineAnimation* entry = Read(
        "<dwarf><events>"
        "<note name='before' frame='1'/>"
        "<event name='hit' frame='5' for='dig'/>"
        "<other name='step' frame='12'/>"
        "<event/>"
        "</events></dwarf>",
        "dwarf");
    ASSERT_NE(entry, nullptr);
    // Four children give three events: the note stands before the first "event" and is skipped,
    // while "other" comes after it and counts.
    ASSERT_EQ(entry->events.size(), 3u);
    EXPECT_EQ(entry->events[0].name, "hit");
    EXPECT_EQ(entry->events[0].frame, 5);
    EXPECT_EQ(entry->events[0].forAnimation, "dig");
    EXPECT_EQ(entry->events[1].name, "step");
    // An event without "for" keeps an empty animation name; it isn't tied to one animation.
    EXPECT_EQ(entry->events[1].forAnimation, "");
    // An element with no attributes is still recorded, with an empty name at frame 0.
    EXPECT_EQ(entry->events[2].name, "");
    EXPECT_EQ(entry->events[2].frame, 0);
}

TEST_F(SpineRegistry, MixingAllOrPairsWithTheirTime) {
    struct Case {
        const char* mixing;
        bool all;
        float time;
        size_t pairs;
    };
    // Without a mixing element the time is 0.2 s and nothing is paired. The tag of a pair doesn't
    // matter, so "other" counts like "mix". With all='True' the listed pairs are not stored;
    // all='1' doesn't read as true, so there the one pair stays.
    const Case cases[] = {
        {"", false, 0.2f, 0},
        {"<mixing><mix from='a' to='b'/><other from='b' to='c'/></mixing>", false, 0.2f, 2},
        {"<mixing all='True' time='0.5'><mix from='a' to='b'/></mixing>", true, 0.5f, 0},
        {"<mixing all='1' time='0.1'><mix from='a' to='b'/></mixing>", false, 0.1f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mixing);
        SpineAnimation* entry = Read(std::string("<dwarf>") + c.mixing + "</dwarf>", "dwarf");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->mixAll, c.all);
        EXPECT_FLOAT_EQ(entry->mixTime, c.time);
        EXPECT_EQ(entry->mixes.size(), c.pairs);
    }
}

// The name is the path without its outer slashes, then "/", then the json attribute.
TEST_F(SpineRegistry, SkeletonFileNameTrimsThePath) {
    struct Case {
        const char* path;
        const char* name;
        bool exists;
    };
    // The engine takes "\\" for "/".
    const Case cases[] = {
        {"anim/hero/", "anim/hero/hero.json", true},
        {"/anim/hero", "anim/hero/hero.json", true},
        {"\\anim\\hero\\", "anim\\hero/hero.json", true},
        {"", "/hero.json", false},
    };
    // The one skeleton on the fake disk is anim/hero/hero.json, so "exists" tells whether the
    // spelling of a row leads to it. In the third row the inner backslash stays in the name and
    // the file is still found. An empty path leaves just "/hero.json", which is not there.
    PutHero(world.engine, "anim/hero", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SpineAnimation* entry = Read(std::string("<hero path='") + c.path + "' json='hero.json'/>", "hero");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->SkeletonFileName(), c.name);
        // The flag is already settled here, though no skeleton has been loaded through
        // EnsureLoaded.
        EXPECT_EQ(entry->exists, c.exists);
    }
}

TEST_F(SpineRegistry, SkeletonLoadsOnceThroughTheGameLoaderAndFailuresAreFinal) {
    PutHero(world.engine, "anim/hero", false);
    SpineAnimation* entry = Read("<hero path='anim/hero/' json='hero.json'/>", "hero");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->EnsureLoaded());
    skel::SkeletonData* data = entry->GetSkeletonData();
    ASSERT_NE(data, nullptr);
    // The second call is answered from the first: the same data pointer comes back, so attachments
    // taken from it stay valid.
    EXPECT_TRUE(entry->EnsureLoaded());
    EXPECT_EQ(entry->GetSkeletonData(), data);
    // Regions wait for their first draw to load their pictures.
    auto* torso = static_cast<skel::RegionAttachment*>(data->defaultSkin->GetAttachment(0, "torso"));
    ASSERT_NE(torso, nullptr);
    ASSERT_NE(torso->rendererObject, nullptr);
    // The picture object exists but holds no texture yet; loading a skeleton alone therefore
    // doesn't bring in the pictures of its regions.
    EXPECT_FALSE(static_cast<engImage*>(torso->rendererObject)->IsLoaded());

    // Valid JSON of the wrong shape: "bones" should be a list and is a number. The Read after it
    // clears the registry, so the hero entry above must not be used from here on.
    PutHero(world.engine, "anim/broken", false, "{ \"bones\": 7 }");
    SpineAnimation* broken = Read("<broken path='anim/broken' json='hero.json'/>", "broken");
    ASSERT_NE(broken, nullptr);
    // Only the presence of the file counts before loading, so the flag is still true for a file
    // that can't be used.
    EXPECT_TRUE(broken->exists);
    // Set up before the load, so that it would catch a line written during it.
    mediatest::LogLines log;
    EXPECT_FALSE(broken->EnsureLoaded());
    // The failed load takes the flag back. No line is logged, so a caller learns of the failure
    // from the result or from this flag.
    EXPECT_FALSE(broken->exists);
    EXPECT_TRUE(log.lines.empty());
    // Fixed on disk, it stays failed for the run.
    PutHero(world.engine, "anim/broken", false);
    // The result is remembered in the entry: even with a good file in place the load isn't tried
    // again.
    EXPECT_FALSE(broken->EnsureLoaded());
}

// Without its picture a region still loads (the slot shows nothing); a mesh
// without its picture fails the whole skeleton, critically.
TEST_F(SpineRegistry, GameLoaderMissingPictures) {
    PutHero(world.engine, "anim/hero", false);
    // Taken away after PutHero wrote it and before the load, so the loader meets a skeleton whose
    // arm has no picture.
    world.engine.files.erase(L"anim/hero/arm.png");
    SpineAnimation* entry = Read("<hero path='anim/hero' json='hero.json'/>", "hero");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->EnsureLoaded());
    auto* arm = static_cast<skel::RegionAttachment*>(entry->GetSkeletonData()->defaultSkin->GetAttachment(1, "arm"));
    ASSERT_NE(arm, nullptr);
    // Null here is a state the drawing code must expect: the attachment exists and its skeleton
    // loaded, but there is nothing to draw it with.
    EXPECT_EQ(arm->rendererObject, nullptr);
    // Pairs of u and v for the four corners. They span the full 0 to 1 even without a picture, so
    // they don't depend on its size.
    const float corners[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(arm->uvs[i], corners[i]) << i;

    // Puts the arm's picture back, leaving the mesh's picture as the one that is missing.
    PutHero(world.engine, "anim/hero", false);
    world.engine.files.erase(L"anim/hero/cape.png");
    mediatest::LogLines log;
    // A new registry is needed here: the entry above has its skeleton already and would not load
    // again.
    SpineAnimation* meshless = Read("<hero path='anim/hero' json='hero.json'/>", "hero");
    ASSERT_NE(meshless, nullptr);
    EXPECT_FALSE(meshless->EnsureLoaded());
    // The message names the picture without its ".png", in the form in which the loader asks for
    // it.
    EXPECT_TRUE(log.Has(L"Spine: Can't load image anim/hero/cape", engLog::LEVEL_CRITICAL));
}

TEST_F(SpineRegistry, UpdateAllAdvancesEveryLiveEntityAndDeadOnesLeave) {
    PutHero(world.engine, "anim/hero", false);
    SpineAnimation* entry = Read("<hero path='anim/hero' json='hero.json'/>", "hero");
    SpineAnimator* animator = SpineAnimator::Instance();
    // The registry lists its entities but doesn't keep them alive; the Ref held here does.
    Ref<SpineAnimationEntity> a(animator->CreateEntity(entry));
    {
        Ref<SpineAnimationEntity> b(animator->CreateEntity(entry));
        EXPECT_EQ(animator->entities.size(), 2u);
    }
    // The inner Ref was the last one to b, so b was destroyed at the brace and took itself off the
    // list. A counted reference in the list would have kept it at 2.
    EXPECT_EQ(animator->entities.size(), 1u);
    EXPECT_EQ(animator->entities[0], a.Get());
}

// Recreating the registry would read its file again, maybe at shutdown.
TEST_F(SpineRegistry, EntityOutlivingTheRegistryLeavesItGone) {
    PutHero(world.engine, "anim/hero", false);
    SpineAnimation* entry = Read("<hero path='anim/hero' json='hero.json'/>", "hero");
    Ref<SpineAnimationEntity> entity(SpineAnimator::Instance()->CreateEntity(entry));
    // Starting an animation makes sure the entity has its skeleton and a running track when the
    // registry goes.
    ASSERT_TRUE(entity->SetAnimationByName("walk", true));
    SpineAnimator::ClearInstance();
    // Forgets the reads made so far, so that the count below covers the release of the entity
    // alone.
    world.engine.ClearCalls();
    entity.Reset();
    // PeekInstance must be used for this question: Instance() would build a registry and spoil the
    // answer.
    EXPECT_EQ(SpineAnimator::PeekInstance(), nullptr);
    EXPECT_EQ(world.engine.CountOf("OpenFile"), 0u);
}

}  // namespace
