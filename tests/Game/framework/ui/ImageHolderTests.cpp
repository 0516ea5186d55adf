// Image holders and plain images: slice metrics from their files or the
// pictures' sizes, the minimum size, border bits, slices, flips, effects,
// sounds, attributes and the image's widget value.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ParticleFixtures.h"
#include "UiFixtures.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutImageHolder.h"

namespace {

struct ImageWorld : uitest::UiWorld {
    ImageWorld() {
        // Effects and sounds are held by singletons, so what earlier tests left in them is cleared
        // before the first object is made.
        engParticleManager::ClearInstance();
        SoundManager::ClearInstance();
    }
    ~ImageWorld() {
        // The layout goes first, so its objects give up their emitters and sounds while the
        // managers holding these still exist.
        layout.Release();
        engParticleManager::ClearInstance();
        SoundManager::ClearInstance();
    }

    // A picture file of that size, as LoadTexture will report it.
    void Picture(const std::wstring& name, int width, int height) {
        // The size comes from the table and not from the file's content. It is entered with and
        // without the extension because tests name pictures both ways.
        engine.PutFile(name + L".png", "png");
        engine.textureSizesByPath[name] = {width, height};
        engine.textureSizesByPath[name + L".png"] = {width, height};
    }
    template <class T = engLayoutImageHolder>
    T* Make(const std::string& xml) {
        // The object is made through the layout, so its events arrive there. The result is null
        // when the class is not T, which is why most callers assert it first.
        return dynamic_cast<T*>(uitest::MakeObject(layout, xml));
    }
    // The events of the layout named "init".
    int InitEvents() const {
        int n = 0;
        // IsAction gives a truth value, which counts as 0 or 1 in the sum.
        for (int i = 0; i < layout.GetEventCount(); ++i) n += layout.GetEvent(i)->IsAction("init");
        return n;
    }

    engLayout layout;
};

// A widget made by the factory, so that it writes its own attributes.
template <class T>
std::unique_ptr<T> Made(const char* word) {
    // The object belongs to no layout, so the returned pointer owns it. The cast is not checked,
    // so the word must name the class T or one derived from it.
    return std::unique_ptr<T>(
        static_cast<T*>(LayoutFactoryRegistry::Instance()->Find(word)->Create("w")));
}

// What the widget writes after the attributes every object writes.
std::string OwnAttributes(engLayoutObject& object) {
    // The document is declared before the element and has to live as long as it, because the
    // element is a node of it.
    engXml out;
    engXmlNode element = out.CreateRoot("obj");
    object.SaveToXml(element);
    const std::string printed = uitest::PrintElement(element);
    const std::string common = " before=\"0\"";
    const size_t at = printed.find(common);
    // The rest begins with a space and includes the closing of the tag, so comparing it also
    // catches extra attributes at the end. If the marker is missing, the whole text is returned
    // and appears in the failure message.
    return at == std::string::npos ? printed : printed.substr(at + common.size());
}

// The six numbers are copied, so two sets can be compared by value and printed. The pointer must
// lead to at least six floats.
std::vector<float> Metrics(engLayoutImageHolder& holder, int index) {
    const float* m = holder.GetSliceMetrics(index);
    return std::vector<float>(m, m + 6);
}

// ---- Slice metrics ------------------------------------------------------------------

TEST(LayoutImageHolder, TheMetricsFileIsTheNameUpToItsLastPngWithTxt) {
    // Everything from the last ".png" on is cut, so "button.png.old" loses both endings, while a
    // ".png" in a folder name stays if another one follows. The match respects case: "BUTTON.PNG"
    // has nothing to cut and simply gets ".txt" added.
    const std::pair<const char*, const char*> cases[] = {
        {"gfx/ui/button.png", "gfx/ui/button.txt"},
        {"gfx/ui/button", "gfx/ui/button.txt"},
        {"gfx/ui/button.png.old", "gfx/ui/button.txt"},
        {"gfx/a.png/b.png", "gfx/a.png/b.txt"},
        {"gfx/ui/BUTTON.PNG", "gfx/ui/BUTTON.PNG.txt"},
        {"", ".txt"},
    };
    for (const auto& [image, metrics] : cases)
        EXPECT_EQ(engLayoutImageHolder::MetricsFileName(image), metrics) << image;
}

TEST(LayoutImageHolder, SliceMetricsComeFromTheFileOrFromThePictureSize) {
    ImageWorld w;
    struct Case {
        const char* image;
        int width, height;
        const char* file;  // null: no metrics file
        std::vector<float> metrics;  // left, top, middle w, middle h, right, bottom
    };
    // The file lists left, middle width, right, top, middle height, bottom. For "10 99 20 5 99 15"
    // on 128 by 44 the middle becomes 128 - 10 - 20 = 98 by 44 - 5 - 15 = 24. Words that are no
    // number count as 0 and extra numbers are ignored. With fewer than six, or no file, a corner
    // is a third of the side, rounded down and at most 20: 50 gives 16, 18, 16 and 100 gives 20,
    // 60, 20.
    const Case cases[] = {
        {"gfx/a.png", 128, 44, "12 104 12 12 20 12", {12, 12, 104, 20, 12, 12}},
        // The middle of a file counts only until the picture is loaded.
        {"gfx/a", 128, 44, "10 99 20 5 99 15", {10, 5, 98, 24, 20, 15}},
        {"gfx/a", 128, 44, "  10   99 20 5 99 15 7\n3 3 3", {10, 5, 98, 24, 20, 15}},
        {"gfx/a", 45, 100, nullptr, {15, 20, 15, 60, 15, 20}},
        {"gfx/a", 50, 46, nullptr, {16, 15, 18, 16, 16, 15}},
        {"gfx/a", 60, 59, nullptr, {20, 19, 20, 21, 20, 19}},
        {"gfx/a", 128, 44, "1 2 3 4 5", {20, 14, 88, 16, 20, 14}},
        {"gfx/a", 128, 44, "x 1 y 2 3 nan", {0, 2, 128, 42, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + (c.file ? c.file : "(no file)"));
        // The files of the previous case are removed, since a leftover metrics file would be found
        // by the cases that have none.
        w.engine.files.clear();
        w.Picture(L"gfx/a", c.width, c.height);
        if (c.file) w.engine.PutFile(L"gfx/a.txt", c.file);
        auto* image = w.Make(std::string("<obj class=\"image\" resize=\"1\" image0=\"") + c.image +
                             "\"/>");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Metrics(*image, 0), c.metrics);
    }
}

TEST(LayoutImageHolder, AnImageWithoutFileTakesTheMetricsOfTheSameSizedImageBeforeIt) {
    ImageWorld w;
    w.Picture(L"gfx/up", 128, 44);
    w.Picture(L"gfx/over", 128, 44);
    w.Picture(L"gfx/down", 100, 40);
    w.engine.PutFile(L"gfx/up.txt", "8 112 8 6 32 6");
    auto* button = w.Make(
        "<obj class=\"button\" resize=\"1\" image0=\"gfx/up\" image1=\"gfx/over\" "
        "image2=\"gfx/down\"/>");
    ASSERT_NE(button, nullptr);
    // The second picture has no file but is 128 by 44 like the first, so it takes the first one's
    // 8 and 6 pixel corners instead of the 20 and 14 its own size would give.
    EXPECT_EQ(Metrics(*button, 1), Metrics(*button, 0));
    EXPECT_EQ(Metrics(*button, 1), (std::vector<float>{8, 6, 112, 32, 8, 6}));
    // At 100 by 40 the third picture differs in size, so its metrics come from itself: 20, 60, 20
    // across and 13, 14, 13 down.
    EXPECT_EQ(Metrics(*button, 2), (std::vector<float>{20, 13, 60, 14, 20, 13}));
}

TEST(LayoutImageHolder, AResizableObjectIsNeverSmallerThanItsCornersAndTwentyPixelsOfMiddle) {
    ImageWorld w;
    w.Picture(L"gfx/panel", 100, 30);
    w.engine.PutFile(L"gfx/panel.txt", "20 60 20 10 10 10");
    auto* panel = w.Make("<obj class=\"image\" size=\"100|30\" resize=\"1\" image0=\"gfx/panel\"/>");
    ASSERT_NE(panel, nullptr);
    // The least width is the corners, 20 + 20, plus 20 of the 60-pixel middle, so 60. The least
    // height is 10 + 10 plus the middle, which has just 10, so 30. Each axis is held on its own:
    // (200, 5) keeps its width and has its height raised.
    const std::pair<vec2<float>, vec2<float>> cases[] = {
        {{10, 10}, {60, 30}},
        {{200, 5}, {200, 30}},
        {{61, 31}, {61, 31}},
    };
    for (const auto& [asked, kept] : cases) {
        panel->SetSize(asked);
        panel->Update(0.0f);
        EXPECT_EQ(panel->GetSize(), kept);
    }
    // Without resize the object takes the picture's size.
    auto* plain = w.Make("<obj class=\"image\" size=\"10|10\" image0=\"gfx/panel\"/>");
    // The file asks for 10 by 10, but the picture's 100 by 30 wins, and there are no slices
    // because the picture is drawn whole.
    EXPECT_EQ(plain->GetSize(), vec2<float>(100, 30));
    EXPECT_TRUE(plain->GetSlices().empty());
}

// ---- Border and slices --------------------------------------------------------------

TEST(LayoutImageHolder, BorderIsReadFromItsLastCharacterAndWrittenCentreBitFirst) {
    ImageWorld w;
    struct Case {
        const char* border;
        unsigned before;  // bits set before reading
        unsigned after;
    };
    // The last character is bit 0, the top, and the fifth from the end is bit 4, the centre. A
    // short text touches just the bits it has characters for: "1" turns 0x1A into 0x1B. In
    // "xx00100" the first two characters are passed over, which leaves 0x04.
    const Case cases[] = {
        {"01111", 0x1F, 0x0F},  // centre off
        {"11110", 0x1F, 0x1E},  // top off
        {"1", 0x1A, 0x1B},      // top on, the rest as it was
        {"0", 0x1F, 0x1E},
        {"xx00100", 0x1F, 0x04},  // only the last five count
        {"", 0x15, 0x15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        auto image = Made<engLayoutImage>("image");
        // The bits are set before reading because a short text leaves some of them alone, and that
        // shows only against a known start.
        for (int bit = 0; bit < 5; ++bit) image->SetBorder(bit, (c.before >> bit) & 1u);
        engXml document;
        ASSERT_TRUE(document.Parse(std::string("<obj class=\"image\" border=\"") + c.border + "\"/>"));
        image->LoadFromXml(document.root);
        unsigned bits = 0;
        for (int bit = 0; bit < 5; ++bit) bits |= image->GetBorder(bit) ? 1u << bit : 0u;
        EXPECT_EQ(bits, c.after);
    }

    // With all five bits on, nothing is written. Any other combination is written as five digits
    // from bit 4 down to bit 0, so 0x1D becomes "11101".
    const std::pair<unsigned, const char*> written[] = {
        {0x1F, " image0=\"\" resize=\"0\" />"},
        {0x0F, " image0=\"\" resize=\"0\" border=\"01111\" />"},
        {0x1D, " image0=\"\" resize=\"0\" border=\"11101\" />"},
        {0x10, " image0=\"\" resize=\"0\" border=\"10000\" />"}};
    for (const auto& [bits, text] : written) {
        auto image = Made<engLayoutImage>("image");
        for (int bit = 0; bit < 5; ++bit) image->SetBorder(bit, (bits >> bit) & 1u);
        EXPECT_EQ(OwnAttributes(*image), text);
    }
}

// The centres of the slice quads, for telling which parts were built.
std::set<std::pair<int, int>> Centres(const std::vector<QuadVertices>& quads) {
    // Vertices 0 and 2 are opposite corners, so their average is the centre of the quad. A set
    // ignores the order in which parts are built; it would also hide duplicates, so the part count
    // is checked separately.
    std::set<std::pair<int, int>> out;
    for (const QuadVertices& q : quads)
        out.insert({static_cast<int>((q.vertices[0].x + q.vertices[2].x) / 2),
                    static_cast<int>((q.vertices[0].y + q.vertices[2].y) / 2)});
    return out;
}

TEST(LayoutImageHolder, BorderBitsChooseTheSlicePartsAndTheLastCornerNeedsBothEdges) {
    ImageWorld w;
    w.Picture(L"gfx/frame", 60, 60);
    w.engine.PutFile(L"gfx/frame.txt", "20 20 20 20 20 20");
    auto* frame = w.Make(
        "<obj class=\"image\" size=\"100|100\" resize=\"1\" resizetype=\"SCALE\" "
        "image0=\"gfx/frame\"/>");
    ASSERT_NE(frame, nullptr);
    // The attribute was given in capitals, so the resize type is read without regard to case.
    EXPECT_EQ(frame->GetResizeType(), engLayoutImageHolder::RESIZE_SCALE);
    // Corners at +-40, edges and centre stretched over the middle 60.
    const std::set<std::pair<int, int>> all = {{-40, -40}, {0, -40}, {40, -40}, {-40, 0}, {0, 0},
                                               {40, 0},    {-40, 40}, {0, 40},  {40, 40}};
    EXPECT_EQ(Centres(frame->GetSlices()), all);
    EXPECT_EQ(frame->GetPartCount(), 9);

    // Turning the bottom off removes the bottom edge at (0, 40) and the corner at (40, 40), which
    // needs both the right and the bottom. The corner at (-40, 40) stays, because the left edge is
    // still on.
    frame->SetBorder(engLayoutImageHolder::BORDER_BOTTOM, false);
    const std::set<std::pair<int, int>> noBottom = {{-40, -40}, {0, -40}, {40, -40},
                                                    {-40, 0},   {0, 0},   {40, 0}, {-40, 40}};
    EXPECT_EQ(Centres(frame->GetSlices()), noBottom);

    frame->SetResizeType(engLayoutImageHolder::RESIZE_REPEAT);
    frame->SetBorder(engLayoutImageHolder::BORDER_BOTTOM, true);
    // Repeat: the 60-pixel spans take three 20-pixel tiles each.
    EXPECT_EQ(frame->GetPartCount(), 4 + 4 * 3 + 9);
}

// ---- Drawing ------------------------------------------------------------------------

TEST(LayoutImageHolder, BothFlipsDrawAHalfTurnAndOneFlipAMirror) {
    ImageWorld w;
    w.Picture(L"gfx/pic", 32, 16);
    struct Case {
        const char* flip;
        double angle;
        double mirror;
    };
    // The engine gets 360 less the object's angle, so 30 becomes 330. Both flips together equal a
    // half turn, so 180 is added and no mirror is passed; the 510 is not brought back below 360.
    // One flip passes mirror 1 for the first field and 2 for the second. Text with three fields is
    // not taken as a flip at all.
    const Case cases[] = {
        {"0|0", 330, 0}, {"1|0", 330, 1}, {"0|1", 330, 2}, {"1|1", 510, 0}, {"1|1|0", 330, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flip);
        auto* image = w.Make(std::string("<obj class=\"image\" center=\"50|60\" angle=\"30\" "
                                         "scale=\"2|3\" image0=\"gfx/pic\" flip=\"") +
                             c.flip + "\"/>");
        ASSERT_NE(image, nullptr);
        w.engine.ClearCalls();
        image->DrawSelf();
        const auto draws = w.engine.CallsNamed("DrawTextureRotated");
        ASSERT_EQ(draws.size(), 1u);
        // The whole list of numbers is compared: texture, position, angle, scale and mirror.
        const std::vector<double> expected = {double(image->GetImage(0)->GetTexture()), 50, 60,
                                              c.angle, 2, 3, c.mirror};
        EXPECT_EQ(draws[0].numbers, expected);
    }
}

TEST(LayoutImageHolder, MirroredSlicesKeepTheirWindingAndSwapTheirPicture) {
    ImageWorld w;
    w.Picture(L"gfx/frame", 60, 60);
    auto* frame = w.Make(
        "<obj class=\"image\" center=\"200|100\" size=\"100|80\" resize=\"1\" "
        "resizetype=\"scale\" image0=\"gfx/frame\"/>");
    ASSERT_NE(frame, nullptr);
    // This is a copy and not a reference, because the flips below change the slices it is compared
    // with.
    const QuadVertices plain = frame->GetDrawSlices()[0];
    frame->SetFlipX(true);
    frame->SetFlipY(true);
    const QuadVertices turned = frame->GetDrawSlices()[0];
    // The top-left corner quad now lies at the bottom right, still listed
    // from its top-left corner, showing its picture both ways mirrored.
    EXPECT_FLOAT_EQ(plain.vertices[0].x, 150.0f);
    EXPECT_FLOAT_EQ(plain.vertices[0].y, 60.0f);
    EXPECT_FLOAT_EQ(turned.vertices[0].x, 230.0f);
    EXPECT_FLOAT_EQ(turned.vertices[0].y, 120.0f);
    EXPECT_FLOAT_EQ(turned.vertices[2].x, 250.0f);
    EXPECT_FLOAT_EQ(turned.vertices[2].y, 140.0f);
    // The texture coordinates of the opposite corners are swapped while the vertices keep their
    // order, so the picture is mirrored but the quad is not turned inside out.
    EXPECT_FLOAT_EQ(turned.vertices[0].u, plain.vertices[2].u);
    EXPECT_FLOAT_EQ(turned.vertices[0].v, plain.vertices[2].v);

    // Drawn with the texture of the image asked for, shifted by the offset.
    w.engine.ClearCalls();
    EXPECT_TRUE(frame->DrawImage(0, vec2<float>(5, 7)));
    const auto quads = w.engine.CallsNamed("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 9u);
    // The mirrored corner starts at (230, 120), and the offset of (5, 7) moves it to (235, 127).
    EXPECT_FLOAT_EQ(quads[0].numbers[0], 235.0f);
    EXPECT_FLOAT_EQ(quads[0].numbers[4], 127.0f);
    EXPECT_EQ(quads[0].numbers[8], frame->GetImage(0)->GetTexture());
    // The object has no second picture, so drawing image 1 reports failure.
    EXPECT_FALSE(frame->DrawImage(1, vec2<float>()));
}

TEST(LayoutImageHolder, WithoutItsFirstPictureTheObjectNeverLoads) {
    ImageWorld w;
    w.Picture(L"gfx/second", 10, 10);
    auto* image = w.Make("<obj class=\"image\" image0=\"gfx/missing\"/>");
    ASSERT_NE(image, nullptr);
    // Valid and loaded are separate: the object exists and can be used, but drawing it sends
    // nothing to the engine.
    EXPECT_TRUE(image->IsValid());
    EXPECT_FALSE(image->IsLoaded());
    w.engine.ClearCalls();
    image->DrawSelf();
    EXPECT_EQ(w.engine.CountOf("DrawTextureRotated"), 0u);
}

TEST(LayoutImageHolder, NoAlphaDrawsWithoutBlendingAndRestoresIt) {
    ImageWorld w;
    w.Picture(L"gfx/pic", 8, 8);
    auto* image = w.Make("<obj class=\"image\" image0=\"gfx/pic\" noalpha=\"1\"/>");
    ASSERT_NE(image, nullptr);
    w.engine.ClearCalls();
    image->DrawSelf();
    EXPECT_EQ(w.engine.CallNames({"SetMaterial", "DrawTextureRotated"}),
              (std::vector<std::string>{"SetMaterial", "DrawTextureRotated", "SetMaterial"}));
    // Blending is turned off before the picture is drawn and on again after it, so what is drawn
    // next is not affected.
    EXPECT_EQ(w.engine.CallsNamed("SetMaterial")[0].numbers[0], 0);
    EXPECT_EQ(w.engine.CallsNamed("SetMaterial")[1].numbers[0], 1);
}

// ---- Events, values, attributes -----------------------------------------------------

TEST(LayoutImageHolder, AnImageHolderPostsInitTwiceAButtonOnce) {
    ImageWorld w;
    w.Picture(L"gfx/pic", 8, 8);
    w.Make("<obj class=\"image\" image0=\"gfx/pic\" var=\"pic\"/>");
    EXPECT_EQ(w.InitEvents(), 2);
    // The events are cleared between the objects, so each count belongs to the one just made.
    w.layout.ClearEvents();
    w.Make("<obj class=\"button\" image0=\"gfx/pic\" var=\"ok\"/>");
    EXPECT_EQ(w.InitEvents(), 1);
    w.layout.ClearEvents();
    w.Make("<obj class=\"image\" image0=\"gfx/pic\"/>");
    EXPECT_EQ(w.InitEvents(), 0) << "without a var nothing is posted";
}

TEST(LayoutImageHolder, TheImageValueSwapsThePictureAndAnEmptyValueAsksForIt) {
    ImageWorld w;
    w.Picture(L"gfx/one", 8, 8);
    w.Picture(L"gfx/two", 8, 8);
    auto* image = w.Make<engLayoutImage>("<obj class=\"image\" image0=\"gfx/one\" var=\"pic\"/>");
    ASSERT_NE(image, nullptr);
    w.layout.ClearEvents();
    // An empty value is a question: the object answers with an event that carries the name of its
    // picture and does not change anything.
    image->SendValue(TaggedValue(), 0);
    ASSERT_EQ(w.layout.GetEventCount(), 1);
    EXPECT_EQ(w.layout.GetEvent(0)->kind, engLayoutRequest::KIND_VALUE);
    EXPECT_EQ(w.layout.GetEvent(0)->value.text, L"gfx/one");

    w.engine.ClearCalls();
    image->SendValue(TaggedValue("gfx/two"), 0);
    EXPECT_EQ(image->GetImageName(0), "gfx/two");
    // No update runs in between, so the new picture is loaded while the value is being handled.
    ASSERT_EQ(w.engine.CountOf("LoadTexture"), 1u) << "loaded at once";
    EXPECT_EQ(w.engine.CallsNamed("LoadTexture")[0].texts[0], "gfx/two");
    // The same name in other letters changes nothing.
    image->SendValue(TaggedValue("GFX/TWO"), 0);
    EXPECT_EQ(image->GetImageName(0), "gfx/two");
    // A request of any other kind is refused, even when its value could be a picture name.
    EXPECT_FALSE(image->ApplyValue(engLayoutRequest::KIND_VALUE + 1, TaggedValue("x")));
}

TEST(LayoutImageHolder, WritesItsPicturesAlwaysAndTheRestOnlyWhenSet) {
    ImageWorld w;
    struct Case {
        const char* read;
        const char* written;
    };
    // Attributes are tidied on the way through: a flip of 3 is simply on and is written as 1. An
    // unknown resize type is dropped, and effbefore is not written for an object without an
    // effect.
    const Case cases[] = {
        {"image0=\"gfx/a\"", "image0=\"gfx/a\" resize=\"0\""},
        {"image0=\"gfx/a\" flip=\"0|3\" resize=\"1\" resizetype=\"scale\" border=\"01110\" "
         "noalpha=\"1\"",
         "image0=\"gfx/a\" flip=\"0|1\" resize=\"1\" resizetype=\"scale\" border=\"01110\" "
         "noalpha=\"1\""},
        {"resizetype=\"other\" effbefore=\"1\"", "image0=\"\" resize=\"0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        engXml in;
        ASSERT_TRUE(in.Parse(std::string("<obj class=\"image\" ") + c.read + "/>"));
        auto image = Made<engLayoutImage>("image");
        image->LoadFromXml(in.root);
        EXPECT_EQ(OwnAttributes(*image), std::string(" ") + c.written + " />");
    }
    // A button writes its four pictures and two sounds, empty ones too.
    auto button = Made<engLayoutButton>("button");
    EXPECT_EQ(OwnAttributes(*button),
              " image0=\"\" image1=\"\" image2=\"\" image3=\"\" sound0=\"\" sound1=\"\" "
              "resize=\"0\" />");
}

// ---- Effects and sounds -------------------------------------------------------------

TEST(LayoutImageHolder, TheEffectPlaysWhileHoveredInTheObjectsAreaAndFollowsIt) {
    ImageWorld w;
    w.Picture(L"gfx/pic", 40, 20);
    // Both the effect and the texture it names are looked up in gfx/particles, so the attribute
    // gives just "glow".
    w.engine.PutFile(L"gfx/particles/dot.png", "png");
    w.engine.PutFile(L"gfx/particles/glow.xml",
                     particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\"")));
    auto* image = w.Make("<obj class=\"image\" center=\"100|50\" image0=\"gfx/pic\" effect=\"glow\"/>");
    ASSERT_NE(image, nullptr);
    engParticleEmitterRef* emitter = image->GetEmitter();
    ASSERT_NE(emitter, nullptr);
    // The area of the object replaces the effect's own point shape: particles start anywhere in
    // the picture's 40 by 20 pixels.
    EXPECT_EQ(emitter->shapeFromChannels, 0);
    EXPECT_EQ(emitter->shapeSize, vec2<float>(40, 20));
    EXPECT_EQ(emitter->GetState(), engParticleEmitterRef::IDLE);

    // Hovering is what starts the effect; until then the emitter exists but is idle.
    w.PointerAt(100, 50);
    image->OnPointer(IEngine::MOUSE_MOVE, vec2<int>(100, 50));
    EXPECT_EQ(emitter->GetState(), engParticleEmitterRef::PLAYING);
    EXPECT_EQ(emitter->position, vec2<float>(100, 50));
    image->SetPosition(130.0f, 70.0f);
    // The emitter is checked after an update of the object, which carries the new position over to
    // it.
    image->Update(0.0f);
    EXPECT_EQ(emitter->position, vec2<float>(130, 70));
    // The point is outside the picture, which now covers 110 to 150 across, so the hover ends. Any
    // state but playing will do.
    image->OnPointer(IEngine::MOUSE_MOVE, vec2<int>(0, 0));
    EXPECT_NE(emitter->GetState(), engParticleEmitterRef::PLAYING);

    std::vector<std::string> names;
    image->CollectResources(names);
    // Resource names carry no extension, and the effect's name is listed with its folder.
    EXPECT_EQ(names, (std::vector<std::string>{"gfx/pic", "gfx/particles/glow"}));
    // An empty name takes the effect away, and the emitter goes with it.
    image->SetEffect("");
    EXPECT_EQ(image->GetEmitter(), nullptr);
}

TEST(LayoutImageHolder, SoundsAreMadeWhenTheObjectLoadsAndGoWhenItUnloads) {
    ImageWorld w;
    w.Picture(L"gfx/pic", 8, 8);
    w.engine.PutFile(L"sounds/hover.wav", "wav");
    w.engine.PutFile(L"sounds/press.wav", "wav");
    w.engine.PutFile(L"sounds/other.wav", "wav");
    auto* button = w.Make(
        "<obj class=\"button\" image0=\"gfx/pic\" sound0=\"sounds/hover\" sound1=\"sounds/press\"/>");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->PlaySound(0));
    EXPECT_TRUE(button->PlaySound(1));
    // A button has the sounds 0 and 1, so any other index reports that nothing was played.
    EXPECT_FALSE(button->PlaySound(2));
    // The press sound is sound 1. It is replaced while the object is loaded, so the new one has to
    // be playable at once, without loading the object again.
    button->SetPressSound("sounds/other");
    EXPECT_EQ(button->GetSoundName(1), "sounds/other");
    EXPECT_TRUE(button->PlaySound(1));
    std::vector<std::string> names;
    button->CollectResources(names);
    // The old press sound is no longer listed, so resources follow the current names and not those
    // first read.
    EXPECT_EQ(names, (std::vector<std::string>{"gfx/pic", "sounds/hover", "sounds/other"}));
    button->UnloadAll();
    // The name of the sound is still set, but the sound itself went with the unloading, so there
    // is nothing to play.
    EXPECT_FALSE(button->PlaySound(0));
}

}  // namespace
