// Reading skeleton files: what the data holds, in the file's order, and the
// refusals of broken files with the reader's error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "TestSupport.h"
#include "skeleton/Animation.h"
#include "skeleton/Hooks.h"
#include "skeleton/SkeletonJson.h"

namespace {

using skel::AttachmentType;
using skeltest::RecordingLoader;

std::vector<std::string> SkinNames(const skel::SkeletonData& data) {
    std::vector<std::string> names;
    for (const auto& skin : data.skins) names.push_back(skin->name);
    return names;
}

TEST(SkeletonJson, ReadsBonesSlotsSkinsEventsAndAnimationsInFileOrder) {
    RecordingLoader loader;
    auto data = skeltest::ReadSmall(loader);
    ASSERT_TRUE(data);

    // A parent is stored as an index into the bones, so the arm's parent 1 is the body.
    ASSERT_EQ(data->bones.size(), 3u);
    EXPECT_EQ(data->bones[2].name, "arm");
    EXPECT_EQ(data->bones[2].parent, 1);
    EXPECT_FLOAT_EQ(data->bones[2].rotation, 90);
    EXPECT_EQ(data->slots[1].bone, 2);
    // The colour text ff804080 is read in pairs as red, green, blue, alpha: green and alpha are
    // both hex 80, which is 128 of 255.
    EXPECT_FLOAT_EQ(data->slots[1].color.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(data->slots[1].color.a, 128 / 255.0f);
    EXPECT_EQ(data->slots[1].attachmentName, "arm");

    EXPECT_EQ(SkinNames(*data), (std::vector<std::string>{"default", "red"}));
    ASSERT_NE(data->defaultSkin, nullptr);
    EXPECT_EQ(data->defaultSkin->name, "default");
    // Skins are asked by slot index, and 1 is the arm slot. The red skin lists just its own arm;
    // the default skin's fist is not mixed into its names.
    EXPECT_EQ(data->defaultSkin->GetAttachmentNames(1), (std::vector<std::string>{"arm", "fist"}));
    EXPECT_EQ(data->FindSkin("red")->GetAttachmentNames(1), (std::vector<std::string>{"arm"}));
    // Names are compared with their case.
    EXPECT_EQ(data->FindSkin("Red"), nullptr);

    ASSERT_EQ(data->animations.size(), 3u);
    EXPECT_EQ(data->animations[0]->name, "raise");
    EXPECT_EQ(data->animations[1]->name, "walk");
    EXPECT_EQ(data->animations[2]->name, "hold");
    EXPECT_EQ(data->FindAnimation("walk"), data->animations[1].get());
    EXPECT_EQ(data->FindAnimation("nope"), nullptr);
    // The duration comes from the keys: the last rotate key of this animation is at 1 s.
    EXPECT_FLOAT_EQ(data->FindAnimation("raise")->duration, 1);

    ASSERT_EQ(data->events.size(), 2u);
    EXPECT_EQ(data->events[0]->name, "attack");
    EXPECT_EQ(data->events[1]->intValue, 3);
    EXPECT_EQ(data->events[1]->stringValue, "step");
    const skel::EventTimeline* events = data->FindAnimation("walk")->GetEventTimeline();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->keys.size(), 2u);
    EXPECT_FLOAT_EQ(events->keys[0].time, 0.5f);
    EXPECT_EQ(events->keys[0].data->name, "attack");
    EXPECT_EQ(events->keys[1].data->name, "p");
    // The key in the file gives no number of its own, so it takes the 3 from the definition of the
    // event.
    EXPECT_EQ(events->keys[1].intValue, 3);
    // An animation without events has no event timeline at all, so callers must check for null
    // rather than for an empty key list.
    EXPECT_EQ(data->FindAnimation("raise")->GetEventTimeline(), nullptr);
}

TEST(SkeletonJson, AsksTheLoaderByTypeNameAndPath) {
    RecordingLoader loader;
    auto data = skeltest::ReadSmall(loader);
    ASSERT_TRUE(data);
    // Six attachments of the default skin and one of the red skin, asked in file order. The list
    // of expected requests below is compared by position, so a new attachment in the small
    // skeleton has to be added at its place here.
    ASSERT_EQ(loader.requests.size(), 7u);
    const std::vector<std::tuple<AttachmentType, std::string, std::string>> expected = {
        {AttachmentType::Region, "body", "body"},
        {AttachmentType::Region, "arm", "arm"},
        {AttachmentType::Region, "fist", "fist"},
        {AttachmentType::Mesh, "patch", "patch"},
        {AttachmentType::SkinnedMesh, "blend", "blend"},
        {AttachmentType::BoundingBox, "hitbox", "hitbox"},
        {AttachmentType::Region, "arm-red", "arm-red"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loader.requests[i].type, std::get<0>(expected[i]));
        EXPECT_EQ(loader.requests[i].name, std::get<1>(expected[i]));
        EXPECT_EQ(loader.requests[i].path, std::get<2>(expected[i]));
    }
    // The skin keeps the attachment under its key; the attachment has its own name.
    skel::Attachment* red = data->FindSkin("red")->GetAttachment(1, "arm");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->name, "arm-red");
    // The data is freed while the loader is still alive, because the attachments count themselves
    // back into the loader as they go.
    data.reset();
    EXPECT_EQ(loader.disposed, loader.created);
}

TEST(SkeletonJson, MeshesKeepTheirTrianglesAndTextureCoordinates) {
    RecordingLoader loader;
    auto data = skeltest::ReadSmall(loader);
    ASSERT_TRUE(data);
    // Slots go by index: 2 is the patch and 3 the blend. The cast checks nothing, so the type is
    // asserted before any mesh field is read.
    auto* mesh = static_cast<skel::MeshAttachment*>(data->defaultSkin->GetAttachment(2, "patch"));
    ASSERT_EQ(mesh->type, AttachmentType::Mesh);
    EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mesh->vertices, (std::vector<float>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(mesh->uvs, (std::vector<float>{0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(mesh->hullLength, 3);
    auto* skinned = static_cast<skel::SkinnedMeshAttachment*>(data->defaultSkin->GetAttachment(3, "blend"));
    // The bone list keeps the counts in line with the indices: 1 bone (1), then 2 bones (1, 2).
    // The weights hold x, y and weight for each bone named, so 1 + 2 influences give 9 numbers.
    EXPECT_EQ(skinned->bones, (std::vector<int>{1, 1, 2, 1, 2}));
    EXPECT_EQ(skinned->weights.size(), 9u);
}

TEST(SkeletonJson, UnreadableFileGivesTheReadError) {
    RecordingLoader loader;
    skel::SkeletonJson reader(&loader);
    EXPECT_EQ(reader.ReadSkeletonDataFile("/nonexistent/hero.json"), nullptr);
    EXPECT_EQ(reader.GetError(), "Unable to read skeleton file: /nonexistent/hero.json");
}

TEST(SkeletonJson, ReadsFilesThroughTheProgramHook) {
    testsupport::TempDir dir;
    dir.Write("anim/small.json", skeltest::kSmallSkeleton);
    // Static, so that the hook can reach it without a capture. It is cleared because it would
    // otherwise keep its entries when the test runs again in the same process.
    static std::vector<std::string> asked;
    asked.clear();
    skel::ProgramHooks hooks;
    hooks.readFile = [](const char* path, int* length) -> char* {
        asked.push_back(path);
        *length = 0;
        // Null means the file could not be read. The file does exist on disk, so a null result
        // from the reader shows that it asked the hook and did not fall back to the file system.
        return nullptr;
    };
    skel::SetProgramHooks(hooks);
    RecordingLoader loader;
    skel::SkeletonJson reader(&loader);
    const std::string path = dir.path() + "/anim/small.json";
    EXPECT_EQ(reader.ReadSkeletonDataFile(path), nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{path});

    // The hooks are program-wide: without this reset the refusing hook would stay in place for
    // later tests too.
    skel::SetProgramHooks({});  // back to the plain file system
    EXPECT_NE(reader.ReadSkeletonDataFile(path), nullptr) << reader.GetError();
}

// One broken text with the exact message the reader must give for it.
struct BrokenCase {
    const char* what;
    std::string json;
    const char* error;
};

// Each case is the small skeleton with one fault put in.
std::string With(const std::string& from, const std::string& to) {
    // Just the first match is replaced, so the piece must be long enough to hit the right place:
    // \"bone\": \"arm\" alone would do for the arm slot, but the added \"color\" ties it to that
    // slot and not to the patch. A piece that is no longer in the small skeleton fails the test
    // instead of quietly leaving the file whole.
    std::string json = skeltest::kSmallSkeleton;
    const size_t at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) json.replace(at, from.size(), to);
    return json;
}

TEST(SkeletonJson, RefusesBrokenFilesWithAReason) {
    // The faults sit just past what is allowed. The patch has three vertices, so index 3 is the
    // first one missing; bone 7 is asked of a skeleton with three bones; the cut skinned list
    // announces two bones for its last vertex but carries one; the swapped rotate keys run from
    // time 2 back to 1. Each message starts with the same prefix and then names the offending
    // part.
    const std::vector<BrokenCase> cases = {
        {"not JSON", "{\"bones\": [", "Invalid skeleton JSON: not JSON text"},
        {"not an object", "[1, 2]", "Invalid skeleton JSON: the skeleton is not an object"},
        {"missing parent", With("\"parent\": \"body\"", "\"parent\": \"hand\""),
         "Invalid skeleton JSON: parent bone 'hand' of 'arm' not found"},
        {"slot on a missing bone", With("\"bone\": \"arm\", \"color\"", "\"bone\": \"leg\", \"color\""),
         "Invalid skeleton JSON: bone 'leg' of slot 'arm' not found"},
        {"number as text", With("\"rotation\": 90", "\"rotation\": \"90\""),
         "Invalid skeleton JSON: 'rotation' is not a number"},
        {"bad colour", With("ff804080", "ff80"), "Invalid skeleton JSON: colour 'ff80' is not RRGGBBAA"},
        {"triangle past the vertices", With("[0, 1, 2]", "[0, 1, 3]"),
         "Invalid skeleton JSON: mesh 'patch' names a vertex it does not have"},
        {"partial triangle", With("[0, 1, 2]", "[0, 1]"), "Invalid skeleton JSON: mesh 'patch' has a partial triangle"},
        {"skinned bone missing", With("[1, 1, 0, 0, 1,", "[1, 7, 0, 0, 1,"),
         "Invalid skeleton JSON: skinned mesh 'blend' names a bone that does not exist"},
        {"skinned list cut", With(", 2, 1, 0, 0.5] }", "] }"),
         "Invalid skeleton JSON: skinned mesh 'blend' has a vertex with a bad bone count"},
        {"unknown attachment type", With("\"type\": \"boundingbox\"", "\"type\": \"clipping\""),
         "Invalid skeleton JSON: Unknown attachment type: clipping"},
        {"keys out of order", With("{ \"time\": 0, \"angle\": 0 }, { \"time\": 1", "{ \"time\": 2, \"angle\": 0 }, { \"time\": 1"),
         "Invalid skeleton JSON: keys of 'rotate' of bone 'arm' are not in time order"},
        {"unknown event", With("\"name\": \"attack\" }", "\"name\": \"jump\" }"),
         "Invalid skeleton JSON: event 'jump' not found"},
        {"unknown timeline", With("\"translate\": [", "\"shear\": ["),
         "Invalid skeleton JSON: unknown bone timeline 'shear' of bone 'body'"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new loader and reader for each case, so that neither the counts nor an error text
        // carries over from the case before.
        RecordingLoader loader;
        skel::SkeletonJson reader(&loader);
        EXPECT_EQ(reader.ReadSkeletonData(c.json.data(), static_cast<int>(c.json.size())), nullptr);
        EXPECT_EQ(reader.GetError(), c.error);
        // Nothing of a refused file is kept: every attachment made is given back.
        EXPECT_EQ(loader.disposed, loader.created);
    }
}

TEST(SkeletonJson, StopsAtTheFirstAttachmentTheLoaderRefuses) {
    RecordingLoader loader;
    // Two names are refused to show that reading stops at the first: blend comes later in the file
    // and is never asked for.
    loader.refuse = {"fist", "blend"};
    skel::SkeletonJson reader(&loader);
    const std::string json = skeltest::kSmallSkeleton;
    EXPECT_EQ(reader.ReadSkeletonData(json.data(), static_cast<int>(json.size())), nullptr);
    // The message joins the two parts the loader passed to SetError, behind the reader's own
    // prefix.
    EXPECT_EQ(reader.GetError(), "Invalid skeleton JSON: Can't load image fist");
    ASSERT_EQ(loader.requests.size(), 3u);  // body, arm, fist: nothing after
    // Body and arm were made before the refusal, and both must be given back although no data is
    // returned.
    EXPECT_EQ(loader.created, 2);
    EXPECT_EQ(loader.disposed, 2);
}

TEST(SkeletonJson, ScaleAppliesToLengthsPositionsAndSizes) {
    RecordingLoader loader;
    skel::SkeletonJson reader(&loader);
    // Set before reading, since the scale is applied to the values as the file is read.
    reader.scale = 2;
    const std::string json = skeltest::kSmallSkeleton;
    auto data = reader.ReadSkeletonData(json.data(), static_cast<int>(json.size()));
    ASSERT_TRUE(data);
    // The body's y of 10 and length of 20 are doubled, while the arm's 90 degrees stay: angles are
    // not lengths.
    EXPECT_FLOAT_EQ(data->bones[1].y, 20);
    EXPECT_FLOAT_EQ(data->bones[1].length, 40);
    EXPECT_FLOAT_EQ(data->bones[2].rotation, 90);
    auto* body = static_cast<skel::RegionAttachment*>(data->defaultSkin->GetAttachment(0, "body"));
    EXPECT_FLOAT_EQ(body->width, 40);
    auto* mesh = static_cast<skel::MeshAttachment*>(data->defaultSkin->GetAttachment(2, "patch"));
    // Mesh vertices are positions and grow with the scale; texture coordinates are fractions of
    // the picture and must not change.
    EXPECT_EQ(mesh->vertices, (std::vector<float>{0, 0, 2, 0, 0, 2}));
    EXPECT_EQ(mesh->uvs, (std::vector<float>{0, 1, 0, 0, 1, 0}));
}

TEST(AttachmentLoader, ErrorTexts) {
    RecordingLoader loader;
    // A type without a known name is reported by its number. The text is split over two fields, so
    // it is compared joined.
    loader.SetUnknownTypeError(static_cast<AttachmentType>(7));
    EXPECT_EQ(loader.error1 + loader.error2, "Unknown attachment type: 7");
    // A null second part leaves error2 empty and also clears the 7 from the call before.
    loader.SetError("Region not found: ", nullptr);
    EXPECT_EQ(loader.error1, "Region not found: ");
    EXPECT_EQ(loader.error2, "");
    // Asking again starts without the old error.
    delete loader.CreateAttachment(nullptr, AttachmentType::BoundingBox, "box", "box");
    EXPECT_EQ(loader.error1, "");
}

}  // namespace
