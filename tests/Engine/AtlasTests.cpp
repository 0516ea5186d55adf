// The sprite-atlas index and the region textures cut from its sheets,
// headless over the null driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestEngine.h"

using imagetest::ImageTestEngine;
using imagetest::MakeImageEngine;
using imagetest::Pattern;
using imagetest::PictureWriter;
using testsupport::TempDir;

namespace {

// Later tests address the parsed pictures by position, so the order button, icon, same, whole must
// stay. Tag names come in three spellings and the first path has capitals and backslashes; the
// index must still yield lower-case names with forward slashes and no ending. The button and same
// entries share one rectangle, which lets a test ask two names for one region. The last list
// carries its own path and no image elements, so it becomes a picture without a rectangle.
const char* kUiIndex = R"(<?xml version="1.0" encoding="utf-8"?>
<atlas>
  <list name="UI.png" count="3">
    <image path="Gfx\UI\Button.png" x="10" y="20" w="30" h="40"/>
    <Image path="gfx/ui/icon.tga" x="0" y="0" w="8" h="8"/>
    <IMAGE path="gfx/ui/same.png" x="10" y="20" w="30" h="40"/>
  </list>
  <LIST name="whole.png" count="1" path="gfx/bg/whole.png"/>
</atlas>
)";

// The engine exists before Start(), but the index is read during it. Tests therefore write their
// files and set options first; anything written later is seen only after the device is made again.
class AtlasTest : public imagetest::ImageEngineFixture {
protected:
    // The ui index with its 300 x 200 sheet and a one-picture sheet.
    void WriteUiAtlas() {
        dir.Write("gfx_atlas/ui.xml", kUiIndex);
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well. The size is no power of two: the sheet fills just part of a 512 x 256
        // texture, which the uv checks depend on.
        ASSERT_TRUE(pictures.Write(At("gfx_atlas/ui.png"), 300, 200, Pattern));
        ASSERT_TRUE(pictures.Fill(At("gfx_atlas/whole.png"), 64, 32, 0xFF00FF00u));
    }

    // The index gives a corner and a size, while AtlasImage holds two corners: x 10, y 20, w 30, h
    // 40 is stored as 10, 20, 40, 60. One array lets a failure print all four numbers together.
    static std::array<int32_t, 4> Rect(const AtlasImage& image) {
        return {image.x0, image.y0, image.x1, image.y1};
    }

    PictureWriter pictures;
};

// Checks the parsed index alone: no texture is loaded here.
TEST_F(AtlasTest, IndexListsSheetsAndTheirPictures) {
    ASSERT_NO_FATAL_FAILURE(WriteUiAtlas());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(engine->atlasSheets().size(), 2u);
    EXPECT_EQ(engine->atlasSheets()[0].path, L"gfx_atlas/ui.png");
    EXPECT_EQ(engine->atlasSheets()[1].path, L"gfx_atlas/whole.png");
    const std::vector<AtlasImage>& images = engine->atlasImages();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].name, L"gfx/ui/button");
    EXPECT_EQ(images[1].name, L"gfx/ui/icon");
    EXPECT_EQ(images[2].name, L"gfx/ui/same");
    EXPECT_EQ(images[3].name, L"gfx/bg/whole");
    EXPECT_EQ(Rect(images[0]), (std::array<int32_t, 4>{10, 20, 40, 60}));
    EXPECT_EQ(Rect(images[1]), (std::array<int32_t, 4>{0, 0, 8, 8}));
    // A picture that is its whole sheet has no rectangle of its own, and four zeros stand for
    // that.
    EXPECT_EQ(Rect(images[3]), (std::array<int32_t, 4>{0, 0, 0, 0}));
    // The sheet member is a position in atlasSheets(), so the fourth picture belongs to the second
    // list.
    EXPECT_EQ(images[0].sheet, 0);
    EXPECT_EQ(images[3].sheet, 1);
    // A picture that lives only in the atlas exists under its name.
    EXPECT_TRUE(engine->FileExists(L"gfx/ui/button"));
    // Shows that the answer above comes from a matching name and not from the mere presence of an
    // index.
    EXPECT_FALSE(engine->FileExists(L"gfx/ui/nothing"));
}

// The plain and the sd index hold different numbers, so the resulting rectangle tells which one
// was read. For SD the corners are doubled after the size is added: x 5 and w 3 give 10 and 16, y
// 10 and h 4 give 20 and 28. The other two modes take 1, 2, 3, 4 undoubled as 1, 2, 4, 6.
TEST(AtlasVariants, SdModeReadsOnlyTheSdIndexWithDoubledCoordinates) {
    struct Case {
        int scaleMode;
        std::array<int32_t, 4> rect;
    };
    const Case cases[] = {
        {IEngine::SCALE_NORMAL, {1, 2, 4, 6}},
        {IEngine::SCALE_HD, {1, 2, 4, 6}},
        {IEngine::SCALE_SD, {10, 20, 16, 28}},
    };
    TempDir root;
    setenv("XDG_DATA_HOME", (root.path() + "/xdg").c_str(), 1);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleMode);
        // Each case gets a folder of its own, so an engine can't pick up the index files of an
        // earlier case.
        const std::string folder = "case" + std::to_string(number++);
        root.Write(folder + "/gfx_atlas/ui.xml",
                   R"(<a><list name="ui.png"/><image path="p.png" x="1" y="2" w="3" h="4"/></a>)");
        root.Write(folder + "/gfx_atlas/ui@sd.xml",
                   R"(<a><list name="ui.png"/><image path="p.png" x="5" y="10" w="3" h="4"/></a>)");
        // An sd index without its plain twin is never read.
        root.Write(folder + "/gfx_atlas/lonely@sd.xml",
                   R"(<a><list name="l.png"/><image path="q.png" x="1" y="1" w="1" h="1"/></a>)");
        auto engine = MakeImageEngine(root.path() + "/" + folder);
        // The mode has to be set before Init(), which reads the index and picks the file by it.
        engine->SetScaleMode(c.scaleMode);
        engine->Init();
        // Exactly one picture proves two things: the sd index replaces its plain twin instead of
        // adding to it, and the lonely sd index contributes nothing.
        ASSERT_EQ(engine->atlasImages().size(), 1u);
        const AtlasImage& image = engine->atlasImages()[0];
        EXPECT_EQ(image.name, L"p");
        EXPECT_EQ((std::array<int32_t, 4>{image.x0, image.y0, image.x1, image.y1}), c.rect);
        ASSERT_EQ(engine->atlasSheets().size(), 1u);
        // The sheet keeps its plain path even in SD mode; the suffix belongs to the index file
        // alone.
        EXPECT_EQ(engine->atlasSheets()[0].path, L"gfx_atlas/ui.png");
    }
}

// Of the five image elements outside the comment only two survive: one stands before any list and
// one has no path, while the one inside the XML comment is never an element at all.
TEST_F(AtlasTest, ElementsWithoutTheirNamingAttributeAreSkippedWithALogLine) {
    dir.Write("gfx_atlas/odd.xml", R"(<atlas>
  <image path="before/any/list.png" x="1" y="1" w="1" h="1"/>
  <list name="first.png"/>
  <list count="2"/>
  <image x="1" y="1" w="2" h="2"/>
  <image path="kept.png" x="12.7" y="abc" h="5"/>
  <!-- <image path="comment.png"/> -->
  <image path="huge.png" x="1e300" y="-1e300" w="1e300" h="1"/>
</atlas>)");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(engine->atlasSheets().size(), 1u);
    const std::vector<AtlasImage>& images = engine->atlasImages();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, L"kept");
    // The nameless list between them does not replace the current one, so this picture still
    // belongs to first.png.
    EXPECT_EQ(images[0].sheet, 0);
    // Numbers are read leniently: 12.7 is cut to 12, the unreadable y and the absent w count as 0.
    // With h 5 the corners become 12, 0 and 12 + 0, 0 + 5.
    EXPECT_EQ(Rect(images[0]), (std::array<int32_t, 4>{12, 0, 12, 5}));
    EXPECT_EQ(images[1].name, L"huge");
    // Values like 1e300 do not fit 32 bits. The test fixes no exact result, only that the right
    // edge still lies beyond the left one.
    EXPECT_GT(images[1].x1, images[1].x0);
    EXPECT_TRUE(HasLogLine(L"Atlas index 'gfx_atlas/odd.xml': a list without a name is skipped"));
    EXPECT_TRUE(HasLogLine(L"Atlas index 'gfx_atlas/odd.xml': an image without a path is skipped"));
}

// Index files cut short or nested beyond reason: each is skipped with a log
// line, and the sound one beside them is read.
TEST_F(AtlasTest, DamagedIndexFilesAreSkippedWithALogLine) {
    // Builds the deeply nested inputs, which would be unreadable as literals.
    const auto repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    };
    // Each name serves twice, as the file name and as the part of the log line that is looked up
    // after the start. The depth of 200000 would exhaust the stack of a reader that recursed once
    // per level. The quoted variant closes all its elements, so its depth is what condemns it.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"cut_in_a_tag", "<a b"},
        {"cut_in_a_comment", "<!--"},
        {"cut_in_a_declaration", "<!DOCTYPE"},
        {"cut_in_an_attribute", R"(<atlas><list name="x.png"/><image path="y.png" x="1)"},
        {"nested_deeply", repeated("<a>", 200000)},
        // A quoted "/>" does not end an element.
        {"nested_behind_quotes", repeated("<b y=\"/>\">", 200000) + repeated("</b>", 200000)},
        {"empty", ""},
    };
    for (const auto& [name, text] : damaged) dir.Write("gfx_atlas/" + name + ".xml", text);
    dir.Write("gfx_atlas/sound.xml", R"(<a><list name="s.png"/><image path="p.png" w="2" h="2"/></a>)");
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& [name, text] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(HasLogLine(L"Atlas index 'gfx_atlas/" + testsupport::Wide(name) +
                               L".xml' is damaged and is skipped"));
    }
    // One sheet and one picture in total: the list and image that were complete before the cut in
    // cut_in_an_attribute must not leak into the index either.
    ASSERT_EQ(engine->atlasSheets().size(), 1u);
    ASSERT_EQ(engine->atlasImages().size(), 1u);
    EXPECT_EQ(engine->atlasImages()[0].name, L"p");
}

TEST_F(AtlasTest, NoAtlasOptionOrEmptyFolderLeavesTheIndexEmpty) {
    ASSERT_NO_FATAL_FAILURE(WriteUiAtlas());
    // The loose file is 4 x 4 while the atlas entry of the same name is 30 x 40, so the width
    // checked below tells which source was used.
    ASSERT_TRUE(pictures.Fill(At("gfx/ui/button.png"), 4, 4, 0xFFFFFFFFu));
    engine->SetOption(IEngine::OPTION_NO_ATLAS, 1);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(engine->atlasImages().empty());
    const int texture = engine->LoadTexture(L"gfx/ui/button", 0);
    ASSERT_GE(texture, 0);
    EXPECT_EQ(engine->texture(texture).kind, TEXTURE_PLAIN);
    EXPECT_EQ(engine->texture(texture).width, 4);

    // The first engine was started with the no-atlas option, so the folder setting needs a fresh
    // engine over the same files, where the ui index is still present.
    auto other = MakeImageEngine(dir.path());
    other->SetString(IEngine::STRING_ATLAS_FOLDER, L"");
    other->Init();
    EXPECT_TRUE(other->atlasImages().empty());
    EXPECT_TRUE(other->atlasSheets().empty());
}

// Follows the reference counts through a region's life. Loads of a region count on the region; the
// region itself holds a single reference on its sheet, taken when it is made and returned when its
// own count reaches 0.
TEST_F(AtlasTest, PicturesBecomeRegionsOfTheirSheet) {
    ASSERT_NO_FATAL_FAILURE(WriteUiAtlas());
    ASSERT_NO_FATAL_FAILURE(Start());
    // The request differs from the index name in case and ending; both are normalised before the
    // lookup.
    const int region = engine->LoadTexture(L"GFX/UI/BUTTON.PNG", 1);
    ASSERT_GE(region, 0);
    const EngineTextureEntry& r = engine->texture(region);
    EXPECT_EQ(r.kind, TEXTURE_REGION);
    EXPECT_EQ(r.name, L"gfx/ui/button");
    EXPECT_EQ(r.refCount, 1);
    const int sheet = r.parent;
    ASSERT_GE(sheet, 0);
    const EngineTextureEntry& s = engine->texture(sheet);
    EXPECT_EQ(s.name, L"gfx_atlas/ui");
    EXPECT_EQ(s.refCount, 1);
    EXPECT_EQ(s.children, (std::set<int32_t>{region}));
    // A region owns no texture: it points at the one of its sheet.
    EXPECT_EQ(r.texture, s.texture);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine->GetTextureSize(region, &w, &h));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
    // The source rectangle is kept as two corners in sheet pixels, unlike the uv values below,
    // which are an origin and a size: 30 / 512 is the width, not the right edge.
    EXPECT_EQ(r.sourceRect, (std::array<int32_t, 4>{10, 20, 40, 60}));
    // The sheet is 300 x 200 in a 512 x 256 texture: the region lies inside
    // the sheet's own uv rectangle.
    EXPECT_FLOAT_EQ(s.uv[2], 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(r.uv[0], 10.0f / 512.0f);
    EXPECT_FLOAT_EQ(r.uv[1], 20.0f / 256.0f);
    EXPECT_FLOAT_EQ(r.uv[2], 30.0f / 512.0f);
    EXPECT_FLOAT_EQ(r.uv[3], 40.0f / 256.0f);
    // Region and sheet are two entries over one texture, and the count is 1.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 1);

    // Again, and under another name with the same rectangle: the one region.
    EXPECT_EQ(engine->LoadTexture(L"gfx/ui/button", 0), region);
    // Regions are shared by rectangle, not by name, so this returns the first handle and the entry
    // keeps the name it was made under.
    EXPECT_EQ(engine->LoadTexture(L"gfx/ui/same", 0), region);
    EXPECT_EQ(engine->texture(region).refCount, 3);
    EXPECT_EQ(engine->texture(region).name, L"gfx/ui/button");
    EXPECT_EQ(engine->texture(sheet).refCount, 1);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 1);

    // The last reference of the region gives back its hold on the sheet.
    const int icon = engine->LoadTexture(L"gfx/ui/icon", 0);
    ASSERT_GE(icon, 0);
    EXPECT_EQ(engine->texture(sheet).refCount, 2);
    // Three drops for the three loads above. The icon still holds the sheet, so its count goes
    // from 2 to 1 and not to 0.
    for (int i = 0; i < 3; ++i) engine->DropTexture(region);
    EXPECT_EQ(engine->texture(region).refCount, 0);
    EXPECT_EQ(engine->texture(sheet).refCount, 1);
    EXPECT_EQ(engine->texture(sheet).children, (std::set<int32_t>{icon}));
    engine->DropTexture(icon);
    EXPECT_EQ(engine->texture(sheet).refCount, 0);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TEXTURE_COUNT), 0);
    // The driver must be back at the number of textures it had at the start, so the sheet is freed
    // there too and not just in the engine's table.
    EXPECT_EQ(engine->driver()->getTextureCount(), baseTextures);
}

// The index stores icon.tga as gfx/ui/icon. A load request keeps its .tga, so the name misses the
// entry, and as no such file was written the load fails with -1.
TEST_F(AtlasTest, IndexCutsEveryEndingWhileLoadingCutsOnlyPngAndJpg) {
    ASSERT_NO_FATAL_FAILURE(WriteUiAtlas());
    ASSERT_NO_FATAL_FAILURE(Start());
    const int icon = engine->LoadTexture(L"gfx/ui/icon", 0);
    ASSERT_GE(icon, 0);
    EXPECT_EQ(engine->texture(icon).kind, TEXTURE_REGION);
    EXPECT_EQ(engine->LoadTexture(L"gfx/ui/icon.tga", 0), -1);
    EXPECT_TRUE(HasLogLine(L"Can't load 'gfx/ui/icon.tga'"));
}

// No region is made for a picture that covers its sheet. Asking by the picture's name or by the
// sheet's path gives the same handle, and both loads count on it.
TEST_F(AtlasTest, AOnePictureSheetIsTheSheetTextureItself) {
    ASSERT_NO_FATAL_FAILURE(WriteUiAtlas());
    ASSERT_NO_FATAL_FAILURE(Start());
    const int whole = engine->LoadTexture(L"gfx/bg/whole.png", 0);
    ASSERT_GE(whole, 0);
    EXPECT_EQ(engine->texture(whole).kind, TEXTURE_PLAIN);
    EXPECT_EQ(engine->texture(whole).name, L"gfx_atlas/whole");
    EXPECT_EQ(engine->LoadTexture(L"gfx_atlas/whole.png", 0), whole);
    EXPECT_EQ(engine->texture(whole).refCount, 2);
}

// Both the plain and the language name are in the index with different widths, 10 and 20, so the
// result shows which was tried first.
TEST_F(AtlasTest, TheLanguageFolderNameIsAskedFirst) {
    dir.Write("gfx_atlas/ui.xml", R"(<a><list name="ui.png"/>
      <image path="gfx/ui/button.png" x="0" y="0" w="10" h="10"/>
      <image path="lang/english/gfx/ui/button.png" x="10" y="0" w="20" h="10"/></a>)");
    ASSERT_TRUE(pictures.Write(At("gfx_atlas/ui.png"), 64, 64, Pattern));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int region = engine->LoadTexture(L"gfx/ui/button", 0);
    ASSERT_GE(region, 0);
    EXPECT_EQ(engine->texture(region).name, L"lang/english/gfx/ui/button");
    EXPECT_EQ(engine->texture(region).width, 20);
}

// The index names a sheet that is never written. The failed sheet is logged, and the load goes on
// to the picture's own file.
TEST_F(AtlasTest, ASheetThatDoesNotLoadLeavesTheNameToItsOwnFile) {
    dir.Write("gfx_atlas/ui.xml", R"(<a><list name="missing.png"/>
      <image path="gfx/ui/alone.png" x="0" y="0" w="10" h="10"/></a>)");
    ASSERT_TRUE(pictures.Fill(At("gfx/ui/alone.png"), 6, 6, 0xFFFFFFFFu));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int texture = engine->LoadTexture(L"gfx/ui/alone", 0);
    ASSERT_GE(texture, 0);
    EXPECT_EQ(engine->texture(texture).kind, TEXTURE_PLAIN);
    EXPECT_EQ(engine->texture(texture).name, L"gfx/ui/alone");
    EXPECT_TRUE(HasLogLine(L"Can't load 'gfx_atlas/missing'"));
}

// Loading a picture loads its sheet by path, and here that path is the picture's own name. The
// sheet request must not be answered from the index again, or it would never end. The first list
// covers the whole-sheet case, the second the region case.
TEST_F(AtlasTest, APictureNamedLikeItsOwnSheetDoesNotLoopBack) {
    dir.Write("gfx_atlas/loop.xml", R"(<a>
      <list name="loop.png" count="1" path="gfx_atlas/loop.png"/>
      <list name="self.png"/><image path="gfx_atlas/self.png" x="1" y="1" w="4" h="4"/></a>)");
    ASSERT_TRUE(pictures.Fill(At("gfx_atlas/loop.png"), 8, 8, 0xFFFFFFFFu));
    ASSERT_TRUE(pictures.Fill(At("gfx_atlas/self.png"), 8, 8, 0xFFFFFFFFu));
    ASSERT_NO_FATAL_FAILURE(Start());
    const int loop = engine->LoadTexture(L"gfx_atlas/loop", 0);
    ASSERT_GE(loop, 0);
    EXPECT_EQ(engine->texture(loop).kind, TEXTURE_PLAIN);
    const int self = engine->LoadTexture(L"gfx_atlas/self", 0);
    ASSERT_GE(self, 0);
    EXPECT_EQ(engine->texture(self).kind, TEXTURE_REGION);
    // The region is 4 wide on a sheet of 8, so this is the cut picture and not the sheet.
    EXPECT_EQ(engine->texture(self).width, 4);
}

// Regions copy the sheet's texture pointer, so replacing the sheet's texture has to reach each
// child, or they would keep pointing at the old one.
TEST_F(AtlasTest, UpdatingASheetMovesItsRegionsToTheNewTexture) {
    ASSERT_NO_FATAL_FAILURE(WriteUiAtlas());
    ASSERT_NO_FATAL_FAILURE(Start());
    const int region = engine->LoadTexture(L"gfx/ui/button", 0);
    ASSERT_GE(region, 0);
    const int sheet = engine->texture(region).parent;
    const int image = engine->CreateImage(300, 200);
    ASSERT_TRUE(engine->UpdateTextureFromImage(sheet, image));
    EXPECT_NE(engine->texture(sheet).texture, nullptr);
    EXPECT_EQ(engine->texture(region).texture, engine->texture(sheet).texture);
    // The region has no texture of its own to replace, so the update is refused there.
    EXPECT_FALSE(engine->UpdateTextureFromImage(region, image));
}

TEST_F(AtlasTest, ReadingTheIndexAgainReplacesIt) {
    ASSERT_NO_FATAL_FAILURE(WriteUiAtlas());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(engine->atlasImages().size(), 4u);
    dir.Write("gfx_atlas/ui.xml", R"(<a><list name="ui.png"/>
      <image path="gfx/ui/other.png" x="0" y="0" w="1" h="1"/></a>)");
    // Making the device again reads the folder anew. The old four entries must be gone, not kept
    // beside the new one.
    ASSERT_TRUE(engine->RecreateDevice());
    ASSERT_EQ(engine->atlasImages().size(), 1u);
    EXPECT_EQ(engine->atlasImages()[0].name, L"gfx/ui/other");
    EXPECT_FALSE(engine->FileExists(L"gfx/ui/button"));
}

}  // namespace
