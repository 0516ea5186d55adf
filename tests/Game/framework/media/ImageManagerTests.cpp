// The shared image manager, mip-mapped images and their levels by zoom, and
// image packs with their part images, over the recording engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "framework/media/ZoomDetail.h"
#include "framework/media/engImageManager.h"
#include "framework/media/engImagePack.h"
#include "framework/media/engTransform.h"
#include "framework/media/iqMPImage.h"

namespace {

// Gives each test the image manager of a fake application and the record of engine calls behind
// it. Images, mip levels and pack parts all register with that manager, so the tests read its list
// to see what is alive and the recorded calls to see which files were looked for and what was
// drawn.
class ImageManagerTest : public ::testing::Test {
protected:
    // The zoom hooks are global, so they are put back here; otherwise those set by one test would
    // steer the next.
    ~ImageManagerTest() override { g_ZoomDetail = ZoomDetail(); }

    engImageManager& Manager() { return *world.app->imageManager; }
    // The names asked about through FileExists, in the order of the calls. Clear the engine's
    // calls first to see only those of one step.
    std::vector<std::string> Queries() const {
        std::vector<std::string> out;
        for (const auto& call : world.engine.CallsNamed("FileExists")) out.push_back(call.texts[0]);
        return out;
    }

    coretest::FakeEngineWorld world;
    // Refers into world, which must stay declared above it.
    testsupport::RecordingEngine& engine = world.engine;
    mediatest::LogLines log;
};

TEST_F(ImageManagerTest, AMissingFileIsWarnedAboutAndTheImageStillListed) {
    engine.PutFile(L"ui/sheet.png", "x");
    engImage* missing = Manager().CreateImage(std::string("ui/none"), nullptr, 0);
    const ImageRect rect{8, 0, 16, 12};
    engImage* part = Manager().CreateImage(std::string("ui/sheet"), &rect, 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsValid());
    EXPECT_TRUE(log.Has(L"can't load 'ui/none' image", engLog::LEVEL_WARNING));
    // The one warning is for the missing file; the image with a picture adds none.
    EXPECT_EQ(log.Count(engLog::LEVEL_WARNING), 1u);
    EXPECT_TRUE(part->IsValid());
    // An image made with a rectangle reports the size of the rectangle, not that of the whole
    // picture.
    EXPECT_EQ(part->GetSize(), vec2<int>(16, 12));
    EXPECT_EQ(Manager().GetImages(), (std::vector<engImage*>{missing, part}));
    EXPECT_TRUE(missing->IsManaged());
    EXPECT_EQ(missing->GetManager(), &Manager());
}

TEST_F(ImageManagerTest, ReleasingByTagRemovesNeighboursAndKeepsTheRestInOrder) {
    std::vector<engImage*> made;
    // The two neighbours with tag 1 check that removing one entry does not skip the next, and the
    // 1 after the 2 that the removal goes on to the end of the list.
    for (int tag : {1, 1, 2, 1, 3}) {
        made.push_back(Manager().CreateImage(std::wstring(L"i"), nullptr, 0));
        made.back()->SetTag(tag);
    }
    Manager().ReleaseByTag(1);
    EXPECT_EQ(Manager().GetImages(), (std::vector<engImage*>{made[2], made[4]}));

    engImage loose;
    engine.PutFile(L"loose.png", "x");
    loose.SetFileName(std::string("loose"));
    // Loads the texture, so that the release below has one to drop.
    loose.GetTexture();
    Manager().ReleaseImage(&loose);  // never registered: still released
    EXPECT_FALSE(loose.IsValid());
    EXPECT_EQ(engine.CountOf("DropTexture"), 1u);

    engImage* none = nullptr;
    // A null pointer is accepted and leaves the list as it was.
    Manager().DestroyImage(none);
    EXPECT_EQ(Manager().GetImages().size(), 2u);

    engImage* kept = made[2];
    // Sets the caller's variable to null. The copy in made[2] still holds the old address and must
    // not be used afterwards.
    Manager().DestroyImage(kept);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(Manager().GetImages(), (std::vector<engImage*>{made[4]}));
}

// The files present and the number of mip levels expected from them, not counting the full
// picture.
struct MipCase {
    const char* what;
    std::vector<std::wstring> files;
    size_t levels;
};

TEST_F(ImageManagerTest, MipLevelsAreFoundBarePngOrJpegUpToTheFirstGap) {
    const MipCase cases[] = {
        {"gap after one", {L"gfx/x.png", L"gfx/x_mip1.png", L"gfx/x_mip3.png"}, 1},
        {"bare and jpeg", {L"gfx/x", L"gfx/x_mip1", L"gfx/x_mip2.jpg"}, 2},
        {"no tga levels", {L"gfx/x.png", L"gfx/x_mip1.tga"}, 0},
        {"none", {L"gfx/x.png"}, 0},
    };
    for (const MipCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine.files.clear();
        for (const std::wstring& file : c.files) engine.PutFile(file, "x");
        Ref<iqMPImage> image = new iqMPImage("gfx/x");
        // Making the image looks for nothing yet; the levels are found by Load().
        EXPECT_EQ(image->GetLevels().size(), 0u);
        // Leaves only the queries made by Load() in the record.
        engine.ClearCalls();
        ASSERT_TRUE(image->Load());
        EXPECT_EQ(image->GetLevels().size(), c.levels);
        const std::vector<std::string> queries = Queries();
        const std::string gap = "gfx/x_mip" + std::to_string(c.levels + 1);
        // The search ends at the first level for which all three names fail. In the first case
        // that is level 2, so the file of level 3 is there but is not asked about.
        const std::vector<std::string> tail(queries.end() - 3, queries.end());
        EXPECT_EQ(tail, (std::vector<std::string>{gap, gap + ".png", gap + ".jpg"}));
        // Loading again does not search again.
        engine.ClearCalls();
        image->Load();
        EXPECT_EQ(engine.CountOf("FileExists"), 0u);
    }
}

// Kept outside the test because the hooks below capture nothing and read the zoom from here.
int g_detail = 0;  // 0 fine, 1 middle, 2 reduced

TEST_F(ImageManagerTest, OnlyGetTextureChoosesALevelByZoom) {
    // For 0 both show hooks answer true, for 1 only showDetail, and for 2 only isDetailReduced.
    g_ZoomDetail.showFineDetail = [] { return g_detail == 0; };
    g_ZoomDetail.showDetail = [] { return g_detail <= 1; };
    g_ZoomDetail.isDetailReduced = [] { return g_detail == 2; };
    for (const wchar_t* file : {L"b.png", L"b_mip1.png", L"b_mip2.png"}) engine.PutFile(file, "x");
    Ref<iqMPImage> image = new iqMPImage("b");
    image->Load();
    ASSERT_EQ(image->GetLevels().size(), 2u);
    // The qualified call goes round the choice by zoom and gives the full picture.
    const int full = image->engImage::GetTexture();
    const int level1 = image->GetLevels()[0]->GetTexture();
    const int level2 = image->GetLevels()[1]->GetTexture();
    EXPECT_TRUE(full != level1 && level1 != level2);
    const int expected[] = {full, level1, level2};
    for (int detail : {0, 1, 2}) {
        g_detail = detail;
        EXPECT_EQ(image->GetTexture(), expected[detail]);
        engine.ClearCalls();
        image->Draw(0.0f, 0.0f, 0);
        // Drawing uses the full picture at each of the three zooms, even where GetTexture() gives
        // a smaller level.
        EXPECT_EQ(engine.CallsNamed("DrawTexture")[0].numbers[0], full);
    }

    engine.files.erase(L"b_mip2.png");
    image->Unload();
    EXPECT_TRUE(image->GetLevels().empty());
    // Only the levels were registered with the manager. The image was made directly and is held by
    // its Ref, so the list is empty once the levels are gone.
    EXPECT_EQ(Manager().GetImages().size(), 0u);
    // After Unload() the files are searched again, and now only one level is left.
    image->Load();
    ASSERT_EQ(image->GetLevels().size(), 1u);
    g_detail = 2;
    // Reduced detail asks for the second level. With only one there, the full picture is used, not
    // the first level.
    EXPECT_EQ(image->GetTexture(), image->engImage::GetTexture());
}

TEST_F(ImageManagerTest, AMipImageOutlivingItsLevelsInTheManagerDoesNotFreeThemTwice) {
    for (const wchar_t* file : {L"c.png", L"c_mip1.png"}) engine.PutFile(file, "x");
    Ref<iqMPImage> image = new iqMPImage("c");
    image->Load();
    // The single entry is the mip level, not the image itself.
    ASSERT_EQ(Manager().GetImages().size(), 1u);
    // Takes the level away while the image still has it in its own list, so the Unload() that
    // follows must not release it a second time.
    Manager().ReleaseByTag(-1);  // the untagged level goes with the others
    image->Unload();
    image->Load();
    Manager().ReleaseAll();  // as at the end of the application
    // The last reference goes after the manager has released the level, the same order as before
    // but ending in the destructor.
    image.Reset();
    EXPECT_TRUE(Manager().GetImages().empty());
}

// ---- Packs ----------------------------------------------------------------------------------

TEST_F(ImageManagerTest, APackReadsItsXmlBeforeItsTextFile) {
    engine.PutFile(L"ui/pack.xml",
                   "<pack image=\"ui/sheet\" frameTime=\"0.25\">"
                   "<a rect=\"0|0|8|8\"/><b rect=\"1|2|3\"/><c/><d rect=\"1|2|3|4|5\"/>"
                   "<e rect=\"8|0|8|4\"/></pack>");
    // Also describes frames, but must stay unread because the XML comes first.
    engine.PutFile(L"ui/pack.txt", "16 16 4");
    engine.PutFile(L"ui/sheet.png", "x");
    engImagePack* pack = Manager().CreatePack(std::string("ui/pack"));
    ASSERT_TRUE(pack->IsValid());
    // A part needs a rectangle of exactly four numbers, so "b" with three, "c" with none and "d"
    // with five are left out.
    EXPECT_EQ(pack->GetCount(), 2);
    EXPECT_EQ(pack->GetFrameTime(), 0.25f);
    EXPECT_EQ(pack->GetPictureName(), L"ui/sheet");
    // The parts left out take no position: "e" is the fifth element but part 1.
    EXPECT_EQ(static_cast<engImagePart*>(pack->GetPart(1))->GetRect().x, 8);
    for (const auto& call : engine.CallsNamed("OpenFile")) EXPECT_NE(call.texts[0], "ui/pack.txt");
    // Only the two parts are in the manager's list, not the pack.
    EXPECT_EQ(Manager().GetImages().size(), 2u);
    delete pack;
    // The parts go back to the manager with their pack.
    EXPECT_TRUE(Manager().GetImages().empty());

    engine.PutFile(L"ui/plain.xml", "<pack image=\"ui/sheet\"><a rect=\"0|0|8|8\"/></pack>");
    engImagePack* plain = Manager().CreatePack(std::string("ui/plain"));
    // Without a frameTime the pack takes a sixth of a second for each frame.
    EXPECT_FLOAT_EQ(plain->GetFrameTime(), 1.0f / 6.0f);
    delete plain;
}

// A text file of frame width, height and count, the size of its picture and the frames that should
// come out.
struct TextPackCase {
    const char* line;
    std::pair<int, int> picture;
    std::vector<int> xs;     // part positions; empty: no valid pack
    const wchar_t* warning;  // the line logged, if any
};

TEST_F(ImageManagerTest, ATextPackCutsOneRowThatStaysInsideItsPicture) {
    // Frames lie side by side from the left, so a picture 64 wide holds 64 / 16 = 4 of them and a
    // count of 100 is cut to 4. A frame 32 high does not fit a picture 16 high, which leaves none.
    // Extra blanks and a fourth number do no harm. A width or height of 0 gives no pack and no
    // warning, while a missing number is warned about.
    const TextPackCase cases[] = {
        {"16 16 4", {64, 16}, {0, 16, 32, 48}, nullptr},
        {"16  16   2  9", {64, 16}, {0, 16}, nullptr},
        {"16 16 100", {64, 16}, {0, 16, 32, 48},
         L"engImagePack::LoadText() 'anim.txt' asks for 100 frames, 4 lie inside the picture"},
        {"16 32 2", {64, 16}, {},
         L"engImagePack::LoadText() 'anim.txt' asks for 2 frames, 0 lie inside the picture"},
        {"16 0 4", {64, 16}, {}, nullptr},
        {"16 16", {64, 16}, {},
         L"engImagePack::LoadText() Can't read frame width, height and count from 'anim.txt'"},
        {"0 16 4", {64, 16}, {}, nullptr},
    };
    for (const TextPackCase& c : cases) {
        SCOPED_TRACE(c.line);
        engine.files.clear();
        engine.PutFile(L"anim.txt", c.line);
        engine.PutFile(L"anim.png", "x");
        // Must be set before the pack is made, since the picture's size limits the frames.
        engine.textureDefaultSize = c.picture;
        log.lines.clear();
        engImagePack* pack = Manager().CreatePack(std::wstring(L"anim"));
        EXPECT_EQ(pack->IsValid(), !c.xs.empty());
        EXPECT_EQ(log.Count(engLog::LEVEL_WARNING), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_TRUE(log.Has(c.warning, engLog::LEVEL_WARNING));
        }
        // Stops the test on a wrong count, so the loop below cannot index past the end of xs.
        ASSERT_EQ(pack->GetCount(), static_cast<int>(c.xs.size()));
        for (int k = 0; k < pack->GetCount(); ++k) {
            const ImageRect& r = static_cast<engImagePart*>(pack->GetPart(k))->GetRect();
            EXPECT_EQ(r.x, c.xs[k]);
            EXPECT_EQ(r.y, 0);
        }
        // A position before the first or after the last part gives null.
        EXPECT_EQ(pack->GetPart(-1), nullptr);
        EXPECT_EQ(pack->GetPart(pack->GetCount()), nullptr);
        delete pack;
    }
}

TEST_F(ImageManagerTest, APartDrawsAndBuildsItsRectangle) {
    engine.PutFile(L"sheet.png", "x");
    engine.textureDefaultSize = {64, 32};
    engImagePart part(ImageRect{16, 8, 16, 8});
    part.SetFileName(std::string("sheet"));
    QuadVertices quad;
    // Without its texture the part builds nothing and returns false.
    EXPECT_FALSE(part.BuildQuad(Matrix3(), vec2<float>(), quad, 0));  // not loaded
    ASSERT_TRUE(part.Load());
    EXPECT_EQ(part.GetSize(), vec2<int>(16, 8));
    const double t = part.GetTexture();

    ASSERT_TRUE(part.BuildQuad(Matrix3::Translation(vec2<float>(100, 0)), vec2<float>(2, 3), quad, 1));
    // The vector moves the centre of the part: 100 + 2 - 16 / 2 = 94 and 0 + 3 - 8 / 2 = -1, and
    // the right edge is 94 + 16 = 110.
    EXPECT_EQ(quad.vertices[0].x, 94.0f);
    EXPECT_EQ(quad.vertices[0].y, -1.0f);
    EXPECT_EQ(quad.vertices[2].x, 110.0f);
    EXPECT_EQ(quad.vertices[0].u, 0.5f);  // mirrored: left takes the right edge
    EXPECT_EQ(quad.vertices[1].u, 0.25f);
    // Only the horizontal direction is mirrored: the top stays 8 / 32 and the bottom (8 + 8) / 32.
    EXPECT_EQ(quad.vertices[0].v, 0.25f);
    EXPECT_EQ(quad.vertices[3].v, 0.5f);

    engine.ClearCalls();
    part.Draw(vec2<float>(1, 2), 0);
    part.DrawRotated(vec2<float>(1, 2), 90.0f, 0);
    part.DrawTransformed(vec2<float>(1, 2), 90.0f, vec2<float>(2, 2), vec2<float>(3, 4), 2);
    part.Draw(engTransform(), 0);
    // The region calls get the texture and position first and the part's rectangle and flip value
    // last; rotation, scale and centre stand between them where the call has them.
    EXPECT_EQ(engine.CallsNamed("DrawTextureRegion")[0].numbers,
              (std::vector<double>{t, 1, 2, 16, 8, 16, 8, 0}));
    EXPECT_EQ(engine.CallsNamed("DrawTextureRegionRotated")[0].numbers,
              (std::vector<double>{t, 1, 2, 90, 1, 1, 16, 8, 16, 8, 0}));
    EXPECT_EQ(engine.CallsNamed("DrawTextureRegionTransformed")[0].numbers,
              (std::vector<double>{t, 1, 2, 90, 2, 2, 3, 4, 16, 8, 16, 8, 2}));
    // The transform form draws the whole picture.
    EXPECT_EQ(engine.CountOf("DrawTextureRotated"), 1u);
}

}  // namespace
