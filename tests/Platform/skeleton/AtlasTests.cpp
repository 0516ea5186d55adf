// Atlas text: pages made through the program's texture hook, regions with
// their texture coordinates, refusals of broken text, and the loader that
// gives attachments atlas regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "TestSupport.h"
#include "skeleton/Atlas.h"
#include "skeleton/Hooks.h"
#include "skeleton/SkeletonJson.h"

namespace {

// Reads small atlas texts and checks the pages, the regions and the attachments built from them.
// Textures come from process-wide hooks, which the fixture installs before each test and removes
// after it; the hooks note their calls in a global log. Since the hook reports a 128 by 64 texture
// while the text says 64 by 32, the expected coordinates show which size was used. An atlas calls
// the dispose hook when it is destroyed, so it has to go while the hooks are still installed.
const char* const kAtlas =
    "\n"
    "small.png\n"
    "size: 64,32\n"
    "format: RGBA8888\n"
    "filter: Linear,Linear\n"
    "repeat: none\n"
    "body\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 16, 8\n"
    "  orig: 20, 10\n"
    "  offset: 2, 1\n"
    "  index: -1\n"
    "arm\n"
    "  rotate: true\n"
    "  xy: 16, 0\n"
    "  size: 8, 16\n"
    "  orig: 8, 16\n"
    "  offset: 0, 0\n"
    "  index: -1\n";

// Pages get a counted token as texture; a page named "missing.png" gets none.
struct TextureLog {
    std::vector<std::string> created;
    int disposed = 0;
    // Only the address matters: it stands in for a texture and is compared, not read.
    int token = 0;
};
// The hook lambdas capture nothing, so they reach the log through this global.
TextureLog g_textures;

class AtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts each test with no paths and a disposal count of 0.
        g_textures = TextureLog();
        skel::ProgramHooks hooks;
        hooks.createAtlasPageTexture = [](skel::AtlasPage* page, const char* path) {
            // Noted before the name is checked, so a page that gets no texture is listed as well.
            g_textures.created.push_back(path);
            // Leaving rendererObject and the size untouched is how the hook says that it has no
            // texture.
            if (page->name == "missing.png") return;
            page->rendererObject = &g_textures.token;
            page->width = 128;  // the texture's size wins over the text's
            page->height = 64;
        };
        hooks.disposeAtlasPageTexture = [](skel::AtlasPage* page) {
            if (page->rendererObject == &g_textures.token) ++g_textures.disposed;
        };
        skel::SetProgramHooks(hooks);
    }
    void TearDown() override { skel::SetProgramHooks({}); }

    static std::unique_ptr<skel::Atlas> Read(const std::string& text, const std::string& dir, std::string* error) {
        return skel::Atlas::Read(text.data(), static_cast<int>(text.size()), dir, error);
    }
};

TEST_F(AtlasTest, ReadsPagesAndRegionsWithTextureCoordinates) {
    std::string error;
    auto atlas = Read(kAtlas, "anim/hero", &error);
    ASSERT_TRUE(atlas) << error;
    // The folder and the page name from the text are joined with a slash.
    EXPECT_EQ(g_textures.created, std::vector<std::string>{"anim/hero/small.png"});
    ASSERT_EQ(atlas->pages.size(), 1u);
    EXPECT_EQ(atlas->pages[0]->rendererObject, &g_textures.token);

    const skel::AtlasRegion* body = atlas->FindRegion("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->page, atlas->pages[0].get());
    EXPECT_FLOAT_EQ(body->u, 0);
    // The body is 16 by 8 at the origin, so both far edges are at 0.125 of the 128 by 64 texture.
    EXPECT_FLOAT_EQ(body->u2, 16 / 128.0f);
    EXPECT_FLOAT_EQ(body->v2, 8 / 64.0f);
    EXPECT_EQ(body->originalWidth, 20);
    EXPECT_EQ(body->offsetX, 2);
    EXPECT_FALSE(body->rotate);
    // A turned region lies on the page with its sides swapped.
    const skel::AtlasRegion* arm = atlas->FindRegion("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->rotate);
    // The text gives the arm as 8 by 16 at x 16. Turned, it covers 16 by 8 on the page, so its
    // right edge is at 16 + 16 = 32 and its bottom edge at 8.
    EXPECT_FLOAT_EQ(arm->u2, 32 / 128.0f);
    EXPECT_FLOAT_EQ(arm->v2, 8 / 64.0f);
    EXPECT_EQ(atlas->FindRegion("leg"), nullptr);

    atlas.reset();
    EXPECT_EQ(g_textures.disposed, 1);
}

TEST_F(AtlasTest, PageWithoutTextureKeepsTheSizeOfTheText) {
    std::string text = kAtlas;
    text.replace(text.find("small.png"), 9, "missing.png");
    auto atlas = Read(text, "", nullptr);
    ASSERT_TRUE(atlas);
    // With an empty folder, the page name is used alone, without a leading slash.
    EXPECT_EQ(g_textures.created, std::vector<std::string>{"missing.png"});
    EXPECT_EQ(atlas->pages[0]->rendererObject, nullptr);
    // Divided by the 64 of the text this is 0.25; the texture's 128 would have given 0.125.
    EXPECT_FLOAT_EQ(atlas->FindRegion("body")->u2, 16 / 64.0f);
    atlas.reset();
    EXPECT_EQ(g_textures.disposed, 0);
}

TEST_F(AtlasTest, RefusesBrokenTextWithoutMakingTextures) {
    // Line numbers count from 1 and name the line at fault; a text without any page has none to
    // name. The last position is refused although 2147483647 still fits a 32-bit int.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Invalid atlas: no page"},
        {"size: 4,4\n", "Invalid atlas line 1: a page name was expected"},
        {"p.png\nsize: 4\n", "Invalid atlas line 2: bad page size"},
        {"p.png\nr\n  xy: 1, x\n", "Invalid atlas line 3: bad position"},
        {"p.png\nr\n  size: -1, 2\n", "Invalid atlas line 3: bad region size"},
        {"p.png\nr\n  offset: 1 2\n", "Invalid atlas line 3: bad offset"},
        {"p.png\nr\n  xy: 2147483647, 0\n", "Invalid atlas line 3: bad position"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_EQ(Read(text, "", &error), nullptr);
        EXPECT_EQ(error, expected);
    }
    // Several of these texts have a good page line before the broken one, so this shows that
    // textures are made only once the whole text has been accepted.
    EXPECT_TRUE(g_textures.created.empty());
}

TEST_F(AtlasTest, ReadFileTakesPagesFromTheFilesFolder) {
    testsupport::TempDir dir;
    dir.Write("anim/hero.atlas", kAtlas);
    std::string error;
    auto atlas = skel::Atlas::ReadFile(dir.path() + "/anim/hero.atlas", &error);
    ASSERT_TRUE(atlas) << error;
    // The page is looked for next to the atlas file, in "anim", and not in the working directory.
    EXPECT_EQ(g_textures.created, std::vector<std::string>{dir.path() + "/anim/small.png"});
    EXPECT_EQ(skel::Atlas::ReadFile(dir.path() + "/anim/none.atlas", &error), nullptr);
    EXPECT_EQ(error, "Unable to read atlas file: " + dir.path() + "/anim/none.atlas");
}

TEST_F(AtlasTest, AtlasLoaderGivesAttachmentsTheirRegions) {
    auto atlas = Read(kAtlas, "", nullptr);
    ASSERT_TRUE(atlas);
    const std::string json = R"({
      "bones": [ { "name": "root" } ],
      "slots": [ { "name": "body", "bone": "root", "attachment": "body" },
                 { "name": "arm", "bone": "root", "attachment": "arm" } ],
      "skins": { "default": {
        "body": { "body": { "width": 20, "height": 10 } },
        "arm": { "arm": { "type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                          "vertices": [0, 0, 1, 0, 1, 1] } } } }
    })";
    // Given an atlas, the reader looks up each attachment's region there by name. The attachments
    // then point at regions owned by the atlas, so it must outlive their use.
    skel::SkeletonJson reader(atlas.get());
    auto data = reader.ReadSkeletonData(json.data(), static_cast<int>(json.size()));
    ASSERT_TRUE(data) << reader.GetError();
    // The cast is unchecked and relies on the JSON above: an attachment without a type is a
    // region, and slot 0 is the body.
    auto* body = static_cast<skel::RegionAttachment*>(data->defaultSkin->GetAttachment(0, "body"));
    EXPECT_EQ(body->rendererObject, atlas->FindRegion("body"));
    EXPECT_FLOAT_EQ(body->uvs[1], 8 / 64.0f);  // bottom-left v = v2
    EXPECT_FLOAT_EQ(body->regionOriginalWidth, 20);
    // Trimmed by 2 on the left of a 20-wide original drawn 20 wide.
    EXPECT_FLOAT_EQ(body->offset[0], -8);
    auto* arm = static_cast<skel::MeshAttachment*>(data->defaultSkin->GetAttachment(1, "arm"));
    EXPECT_EQ(arm->rendererObject, atlas->FindRegion("arm"));
    // Mesh attachments take over the turned flag from the region, since its coordinates lie
    // sideways on the page.
    EXPECT_TRUE(arm->regionRotate);

    const std::string missing = R"({ "bones": [ { "name": "root" } ],
      "slots": [ { "name": "s", "bone": "root" } ],
      "skins": { "default": { "s": { "leg": {} } } } })";
    // A name missing from the atlas makes the whole read fail, with the loader's reason behind the
    // reader's usual prefix.
    EXPECT_EQ(reader.ReadSkeletonData(missing.data(), static_cast<int>(missing.size())), nullptr);
    EXPECT_EQ(reader.GetError(), "Invalid skeleton JSON: Region not found: leg");
}

}  // namespace
