// The skeleton resource, its folder loader and posed instances over the
// skeleton runtime, on the recording engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "SpineFixtures.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engImage.h"
#include "framework/media/engSpineSkeletonData.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Attachments.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"

namespace {

using spinetest::PutHero;

// These tests work on the resource itself, without the registry. A resource gets a name, loads its
// data on Load or on the first CreateInstance, and hands out instances that pose and draw that
// shared data. The fake engine supplies the files and records the texture calls.
class SpineBridge : public ::testing::Test {
protected:
    // Only sets the name; nothing is loaded yet, so a test can still change files or clear the
    // call record before it loads.
    std::unique_ptr<engSpineSkeletonData> Resource(const std::string& name) {
        auto data = std::make_unique<engSpineSkeletonData>();
        data->SetFileName(name);
        return data;
    }
    // The texture-loading calls, by path.
    std::vector<std::string> LoadedPaths() const {
        std::vector<std::string> paths;
        // The first text of the call is the path. at() throws if a call carries none, so a changed
        // recording shows up as a failure.
        for (const auto& call : world.engine.CallsNamed("LoadTexture")) paths.push_back(call.texts.at(0));
        return paths;
    }
    // Twice the signed area, from the cross product of two edges; the sign tells which way the
    // corners turn. Corners (80, 40), (80, 20), (120, 20) give 0 x -20 - 40 x -20 = 800 for a
    // triangle of area 400.
    static float Area(const ColoredTriangle& t) {
        const TexturedVertex* v = t.vertices;
        return (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    }

    coretest::FakeEngineWorld world;
};

TEST_F(SpineBridge, NameLosesItsJsonAndIsValidOnlyWhenTheFileExists) {
    PutHero(world.engine, "anim/hero", false);
    auto data = Resource("anim/hero/hero.json");
    // The ending is cut off, so the name with ".json" and the name without it lead to the same
    // skeleton.
    EXPECT_EQ(data->GetFileName(), L"anim/hero/hero");
    EXPECT_TRUE(data->IsValid());
    auto missing = Resource("anim/nobody/nobody.json");
    EXPECT_FALSE(missing->IsValid());
    mediatest::LogLines log;
    // A file that isn't there fails quietly. A file that is there and can't be read is logged, as
    // the failure cases further down show.
    EXPECT_FALSE(missing->Load());
    EXPECT_EQ(missing->CreateInstance(), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

// With an atlas the attachments carry its regions; without one the folder
// is the skeleton's path up to its last "/", or the whole path.
TEST_F(SpineBridge, AtlasFirstElseOnePicturePerAttachmentFromTheFolder) {
    struct Case {
        const char* folder;
        const char* skeleton;
        bool atlas;
        const char* armPicture;  // the path the arm's picture is loaded from
    };
    // With an atlas the texture is the atlas page, asked for with its ".png"; without one each
    // attachment's picture is asked for by its bare name. The last skeleton has no "/" in its
    // path, so "hero" itself serves as the folder and the arm is looked for at "hero/arm".
    const Case cases[] = {
        {"anim/hero", "anim/hero/hero", true, "anim/hero/hero.png"},
        {"anim/hero", "anim/hero/hero", false, "anim/hero/arm"},
        {"", "hero", false, "hero/arm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skeleton + std::string(c.atlas ? " with atlas" : ""));
        world.engine.files.clear();
        // Without this the paths of the row before would still be in the record and could satisfy
        // the search below.
        world.engine.ClearCalls();
        PutHero(world.engine, c.folder, c.atlas);
        if (!c.atlas && std::string(c.folder).empty()) {
            // The whole path is the folder: the pictures lie under "hero/".
            for (const std::string& picture : spinetest::kHeroPictures)
                world.engine.PutFile(L"hero/" + std::wstring(picture.begin(), picture.end()) + L".png", "png");
        }
        auto data = Resource(c.skeleton);
        ASSERT_TRUE(data->Load());
        EXPECT_EQ(data->UsesAtlas(), c.atlas);
        const std::vector<std::string> paths = LoadedPaths();
        EXPECT_NE(std::find(paths.begin(), paths.end(), c.armPicture), paths.end());
    }
}

TEST_F(SpineBridge, FolderRegionsSpanTheWholePictureInCornerOrder) {
    PutHero(world.engine, "anim/hero", false);
    // Width and height differ on purpose: a mix-up of the two would show. The size must be set
    // before Load, which is when the region takes it over.
    world.engine.textureDefaultSize = {24, 12};
    auto data = Resource("anim/hero/hero");
    ASSERT_TRUE(data->Load());
    skel::SkeletonData& skeleton = *data->GetSkeletonData();
    auto* arm = static_cast<skel::RegionAttachment*>(skeleton.defaultSkin->GetAttachment(1, "arm"));
    ASSERT_NE(arm, nullptr);
    // The same corner order as in the game's loader: the left side from v = 1 to v = 0, then the
    // right side from v = 0 to v = 1.
    const float corners[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(arm->uvs[i], corners[i]) << i;
    EXPECT_EQ(arm->regionWidth, 24);
    EXPECT_EQ(arm->regionOriginalHeight, 12);
    ASSERT_NE(arm->rendererObject, nullptr);
    // The attachment points to its picture through rendererObject, and the picture keeps the path
    // without an ending.
    EXPECT_EQ(static_cast<engImage*>(arm->rendererObject)->GetFileName(), L"anim/hero/arm");
}

// A failed load must leave the resource as if it had never been tried: not loaded, no data, no
// instances and no textures held.
TEST_F(SpineBridge, FailuresRefuseTheSkeletonWithTheirMessages) {
    struct Case {
        const char* what;
        bool atlas;
        std::string json;
        const char* remove;  // a file taken away
        const char* atlasText;
        std::vector<std::pair<std::wstring, unsigned>> lines;
    };
    // A missing picture gives two lines, first for the image and then for the skeleton that fails
    // because of it. Here a region's picture is enough to fail the whole skeleton, unlike in the
    // game's loader, which carries on without it. The broken atlas is reported under the name of
    // the skeleton alone.
    const Case cases[] = {
        {"broken skeleton", false, "{ \"bones\": [ { \"name\": ", nullptr, nullptr,
         {{L"Spine: Can't load skeleton anim/hero/hero", 8}}},
        {"missing picture", false, spinetest::kHeroJson, "anim/hero/arm.png", nullptr,
         {{L"Spine: Can't load image anim/hero/arm", 8}, {L"Spine: Can't load skeleton anim/hero/hero", 8}}},
        {"broken atlas", true, spinetest::kHeroJson, nullptr, "hero.png\nsize: 64,64\narm\n  xy: what\n",
         {{L"Spine: Can't load skeleton anim/hero/hero", 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.engine.files.clear();
        PutHero(world.engine, "anim/hero", c.atlas, c.json);
        // The damage is done after PutHero has written the full set, which would otherwise put the
        // good files back.
        if (c.remove) world.engine.files.erase(testsupport::Wide(c.remove));
        if (c.atlasText) world.engine.PutFile(L"anim/hero/hero.atlas", c.atlasText);
        world.engine.ClearCalls();
        mediatest::LogLines log;
        auto data = Resource("anim/hero/hero");
        EXPECT_FALSE(data->Load());
        EXPECT_FALSE(data->IsLoaded());
        EXPECT_EQ(data->GetSkeletonData(), nullptr);
        // CreateInstance may try the load again, and it has to end in null as well.
        EXPECT_EQ(data->CreateInstance(), nullptr);
        for (const auto& line : c.lines) EXPECT_TRUE(log.Has(line.first, line.second)) << testsupport::Narrow(line.first);
        // Nothing half-built stays: every texture loaded was given back.
        EXPECT_EQ(world.engine.CountOf("LoadTexture"), world.engine.CountOf("DropTexture"));
    }
}

// One atlas per resource, given back by Unload; loading again reads it again.
TEST_F(SpineBridge, UnloadGivesTheAtlasBackAndReloadReadsItAgain) {
    PutHero(world.engine, "anim/hero", true);
    auto data = Resource("anim/hero/hero");
    // The counts run on over both rounds: after the second there are two loads and two drops. One
    // load per round also shows that the three drawn attachments share a single page.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(data->Load());
        EXPECT_EQ(world.engine.CountOf("LoadTexture"), static_cast<size_t>(round));
        data->Unload();
        EXPECT_EQ(world.engine.CountOf("DropTexture"), static_cast<size_t>(round));
        EXPECT_EQ(data->GetSkeletonData(), nullptr);
    }
}

// Position (100, 50), scale 2: the torso (20 x 10 on the body bone, 10 up)
// gives two triangles with the picture upright on the screen.
TEST_F(SpineBridge, TrianglesOfASmallSkeleton) {
    // On the screen y grows downwards. The body bone is 10 up, at scale 2 that is 20, so its
    // centre is (100, 30). The torso reaches 10 x 2 to the sides and 5 x 2 up and down, which
    // gives x from 80 to 120 and y from 20 to 40.
    const char* json = R"({ "bones": [ { "name": "root" }, { "name": "body", "parent": "root", "y": 10 } ],
        "slots": [ { "name": "body", "bone": "body", "attachment": "torso" } ],
        "skins": { "default": { "body": { "torso": { "width": 20, "height": 10 } } } } })";
    PutHero(world.engine, "anim/hero", false, json);
    auto data = Resource("anim/hero/hero");
    // No Load before this: CreateInstance loads the resource when needed. The instance draws
    // attachments that belong to the data, so it is declared after it and destroyed first.
    std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
    ASSERT_NE(hero, nullptr);
    hero->SetPosition(vec2<float>(100, 50));
    hero->SetScale(2);
    // A step of zero moves no time but still poses the skeleton and builds the triangles.
    hero->Update(0);
    const auto& triangles = hero->GetTriangles();
    ASSERT_EQ(triangles.size(), 2u);
    // x, y, u, v of the three corners of each triangle.
    const float expected[2][3][4] = {
        {{80, 40, 0, 1}, {80, 20, 0, 0}, {120, 20, 1, 0}},
        {{80, 40, 0, 1}, {120, 20, 1, 0}, {120, 40, 1, 1}},
    };
    for (int t = 0; t < 2; ++t) {
        for (int c = 0; c < 3; ++c) {
            const TexturedVertex& v = triangles[t].vertices[c];
            // The positions pass through the bone and scale arithmetic and get a tolerance; u and
            // v are copied through and must match exactly.
            EXPECT_NEAR(v.x, expected[t][c][0], 1e-4) << t << "/" << c;
            EXPECT_NEAR(v.y, expected[t][c][1], 1e-4) << t << "/" << c;
            EXPECT_EQ(v.u, expected[t][c][2]) << t << "/" << c;
            EXPECT_EQ(v.v, expected[t][c][3]) << t << "/" << c;
        }
        EXPECT_GE(triangles[t].texture, 0);
        // Nothing was tinted, so the vertex colour is full white.
        EXPECT_EQ(triangles[t].color, (TBaseColor<int>(255, 255, 255, 255)));
    }
}

TEST_F(SpineBridge, SlotsAreVisitedInSlotOrderNotDrawOrder) {
    PutHero(world.engine, "anim/hero", false);
    auto data = Resource("anim/hero/hero");
    std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
    ASSERT_NE(hero, nullptr);
    hero->Update(0);
    // A copy, not a reference: the next Update rebuilds the list that GetTriangles refers to.
    const std::vector<ColoredTriangle> before = hero->GetTriangles();
    // If the triangles followed the draw order, the cape's would now come before the arm's and the
    // body's.
    std::reverse(hero->GetSkeleton()->drawOrder.begin(), hero->GetSkeleton()->drawOrder.end());
    // The alpha differs by one from the default 255. A colour equal to the current one might leave
    // the old triangles in place, and the comparison would prove nothing.
    hero->SetColor(TBaseColor<int>(255, 255, 255, 254));  // forces a rebuild
    hero->Update(0);
    const auto& after = hero->GetTriangles();
    ASSERT_EQ(after.size(), before.size());
    // body (2), arm (2), cape (2), in that order both times.
    ASSERT_EQ(after.size(), 6u);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].vertices[0].x, before[i].vertices[0].x) << i;
}

TEST_F(SpineBridge, VertexColourIsSkeletonTimesSlotTimesWrapperTruncated) {
    PutHero(world.engine, "anim/hero", false);
    auto data = Resource("anim/hero/hero");
    std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
    ASSERT_NE(hero, nullptr);
    // Skeleton and slot colours are fractions from 0 to 1, while the wrapper's colour runs from 0
    // to 255. Slot 0 is the body, whose triangles come first in the list.
    hero->GetSkeleton()->color = {0.5f, 0.25f, 1.0f, 1.0f};
    hero->GetSkeleton()->slots[0].color = {0.5f, 1.0f, 0.5f, 1.0f};
    hero->SetColor(TBaseColor<int>(200, 255, 101, 255));
    hero->Update(0);
    ASSERT_FALSE(hero->GetTriangles().empty());
    // 0.5 x 0.5 x 200, 0.25 x 255 = 63.75, 0.5 x 101 = 50.5.
    EXPECT_EQ(hero->GetTriangles()[0].color, (TBaseColor<int>(50, 63, 50, 255)));
}

// A single flip would turn the corners the other way round, so the drawing has to reorder them;
// two flips together amount to a half turn and keep the direction by themselves.
TEST_F(SpineBridge, FlipsMirrorTheDrawingAndKeepTheWinding) {
    PutHero(world.engine, "anim/hero", false);
    auto data = Resource("anim/hero/hero");
    std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
    ASSERT_NE(hero, nullptr);
    hero->Update(0);
    const std::vector<ColoredTriangle> plain = hero->GetTriangles();
    for (auto flip : {std::make_pair(true, false), std::make_pair(false, true), std::make_pair(true, true)}) {
        SCOPED_TRACE(std::to_string(flip.first) + std::to_string(flip.second));
        hero->GetSkeleton()->flipX = flip.first;
        hero->GetSkeleton()->flipY = flip.second;
        // The flags are set on the skeleton behind the wrapper's back, so a new colour makes it
        // rebuild. The alpha values 2, 1 and 3 differ from each other and from the default 255.
        hero->SetColor(TBaseColor<int>(255, 255, 255, flip.first * 2 + flip.second));
        hero->Update(0);
        const auto& flipped = hero->GetTriangles();
        ASSERT_EQ(flipped.size(), plain.size());
        // The regions (the first four triangles) turn the same way as before.
        for (size_t i = 0; i < 4; ++i) EXPECT_GT(Area(flipped[i]) * Area(plain[i]), 0) << i;
        // The arm lies right of the body, and mirrored, left of it.
        auto range = [](const std::vector<ColoredTriangle>& triangles) {
            // Starts beyond any real coordinate, so the first vertex replaces both ends.
            float low = 1e9f, high = -1e9f;
            // Triangles 2 and 3 are the arm's, after the two of the body.
            for (size_t t = 2; t < 4; ++t)
                for (const TexturedVertex& v : triangles[t].vertices) {
                    low = std::min(low, v.x);
                    high = std::max(high, v.x);
                }
            return std::make_pair(low, high);
        };
        const auto before = range(plain), after = range(flipped);
        // The arm has to lie wholly on one side of zero; otherwise the mirrored range could
        // overlap the plain one.
        EXPECT_GT(before.first, 0);
        // Mirroring swaps the ends as well as the signs: a range from 5 to 15 becomes -15 to -5. A
        // vertical flip alone leaves x as it was.
        EXPECT_NEAR(after.first, flip.first ? -before.second : before.first, 1e-3);
        EXPECT_NEAR(after.second, flip.first ? -before.first : before.second, 1e-3);
    }
}

// One 1000-float buffer: 500 vertices draw, 501 do not.
TEST_F(SpineBridge, MeshesBeyondTheVertexBufferAreNotDrawn) {
    // Each vertex takes two floats: 500 fill the 1000 exactly, and 501 would need 1002.
    for (int vertices : {500, 501}) {
        SCOPED_TRACE(vertices);
        // Each round stores its own skeleton under the same name, and a new resource below reads
        // it.
        world.engine.files.clear();
        PutHero(world.engine, "anim/hero", false, spinetest::MeshSkeletonJson(vertices));
        auto data = Resource("anim/hero/hero");
        std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
        ASSERT_NE(hero, nullptr);
        hero->Update(0);
        // 500 vertices make 500 - 2 = 498 triangles. A mesh that is too large is left out whole,
        // not drawn up to the limit.
        EXPECT_EQ(hero->GetTriangles().size(), vertices == 500 ? 498u : 0u);
    }
}

// An index past the vertices is refused before anything is read through it.
TEST_F(SpineBridge, MeshIndicesBeyondItsVerticesDrawNothing) {
    PutHero(world.engine, "anim/hero", false);
    auto data = Resource("anim/hero/hero");
    std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
    ASSERT_NE(hero, nullptr);
    // This is the attachment in the shared data, not a copy held by the instance, so a change to
    // it reaches the hero that already exists.
    auto* cape = static_cast<skel::MeshAttachment*>(data->GetSkeletonData()->defaultSkin->GetAttachment(2, "cape"));
    ASSERT_NE(cape, nullptr);
    // 4 already lies past the cape's own vertices, 600 is past the 500 that the whole buffer
    // holds, and -1 lies before its start.
    for (int bad : {4, 600, -1}) {
        SCOPED_TRACE(bad);
        cape->triangles = {0, 1, bad};
        // Gives the alphas 204, 200 and 199. Each differs from the one before, so each round
        // rebuilds the triangles and doesn't show those of the last one.
        hero->SetColor(TBaseColor<int>(255, 255, 255, 200 + bad % 50));
        hero->Update(0);
        // Of the usual six the cape's two are missing, including anything its two good indices
        // could have started.
        EXPECT_EQ(hero->GetTriangles().size(), 4u);  // the two regions only
    }
}

TEST_F(SpineBridge, AnimationsPlayAndEnd) {
    PutHero(world.engine, "anim/hero", false);
    auto data = Resource("anim/hero/hero");
    std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(hero->SetAnimation("fly", true));
    EXPECT_FALSE(hero->IsPlaying());
    // The failed name leaves no playback state behind, so callers have to be ready for null here.
    EXPECT_EQ(hero->GetState(), nullptr);

    ASSERT_TRUE(hero->SetAnimation("raise", false));
    hero->Update(0.5f);
    // raise turns the arm from 0 to 90 degrees in 1 s, so half-way it stands at 45.
    EXPECT_NEAR(hero->GetSkeleton()->FindBone("arm")->rotation, 45, 1e-3);
    // The track is now at 1.1 s, past the 1 s of the animation, yet it still counts as playing
    // until the next update removes it.
    hero->Update(0.6f);  // past the end
    EXPECT_TRUE(hero->IsPlaying());
    hero->Update(0.1f);  // the runtime lets the one-shot go
    EXPECT_FALSE(hero->IsPlaying());

    ASSERT_TRUE(hero->SetAnimation("raise", true));
    // 2.5 s are two and a half cycles; a loop is never let go at its end.
    for (int i = 0; i < 5; ++i) hero->Update(0.5f);
    EXPECT_TRUE(hero->IsPlaying());
    hero->Stop();
    EXPECT_FALSE(hero->IsPlaying());
    // The loop had left the arm at 45 degrees. Stop itself puts the skeleton back into its setup
    // pose, with no Update needed.
    EXPECT_EQ(hero->GetSkeleton()->FindBone("arm")->rotation, 0);
}

TEST_F(SpineBridge, SkinsByNameIgnoringCaseAndUnknownOnesLeaveNone) {
    PutHero(world.engine, "anim/hero", false);
    auto data = Resource("anim/hero/hero");
    std::unique_ptr<SpineStateWrapper> hero(data->CreateInstance());
    ASSERT_NE(hero, nullptr);
    skel::Skeleton& skeleton = *hero->GetSkeleton();
    hero->SetSkin("red");
    ASSERT_NE(skeleton.skin, nullptr);
    // The red skin keeps its picture under the slot's key "arm", while the attachment's own name
    // is "arm_red"; that name tells which skin supplied it.
    EXPECT_EQ(skeleton.slots[1].attachment->name, "arm_red");
    // If the case mattered, "RED" would be an unknown skin and clear the current one, as "blue"
    // does below.
    hero->SetSkin("RED");  // the same name: nothing happens
    EXPECT_NE(skeleton.skin, nullptr);
    hero->SetSkin("blue");
    EXPECT_EQ(skeleton.skin, nullptr);
    // With no skin set, the slot falls back to the attachment of the default skin and isn't left
    // empty.
    EXPECT_EQ(skeleton.slots[1].attachment->name, "arm");
}

}  // namespace
