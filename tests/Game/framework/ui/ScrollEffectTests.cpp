// Image scrolls (the tiles their offset gives, play and speed, the height
// rule, attributes) and effect objects (start, end report, requests, sizes,
// following the object).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ParticleFixtures.h"
#include "UiFixtures.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutImageScroll.h"

namespace {

using uitest::DrainEvents;

// Each test builds its own world, so no engine file, layout object or queued event is carried from
// one case to the next. The layout is a member of the derived struct and is therefore destroyed
// before the engine in the base, which its objects use.
struct ScrollWorld : uitest::UiWorld {
    ScrollWorld() {
        // The particle manager is a singleton that outlives a test, so it is cleared on the way in
        // as well as on the way out. An effect found by an earlier test can then not answer for a
        // file of the same name here.
        engParticleManager::ClearInstance();
        engine.PutFile(L"gfx/strip.png", "png");
        // The size is given under both spellings, because the object names the picture without an
        // extension while the engine file has one.
        engine.textureSizesByPath[L"gfx/strip"] = {100, 20};
        engine.textureSizesByPath[L"gfx/strip.png"] = {100, 20};
        engine.PutFile(L"gfx/particles/dot.png", "png");
    }
    ~ScrollWorld() {
        // The layout lets go of its objects first, so the effect objects are gone before the
        // manager behind their emitters is cleared.
        layout.Release();
        engParticleManager::ClearInstance();
    }
    template <class T>
    T* Make(const std::string& xml) {
        // The cast gives null if the element made an object of another class, which is what the
        // ASSERT_NE checks in the tests catch. The layout holds the object, so tests don't delete
        // it.
        T* object = dynamic_cast<T*>(uitest::MakeObject(layout, xml));
        // Events posted while the object was built are dropped. What a test drains later was
        // caused by the test's own calls.
        layout.ClearEvents();
        return object;
    }
    // The scroll is 250 wide, two and a half times the picture, so the tiling has to end in a part
    // of a tile. The extra attributes go behind the fixed ones in the same element.
    engLayoutImageScroll* Scroll(const std::string& attributes = "") {
        return Make<engLayoutImageScroll>(
            "<obj class=\"scroll\" var=\"s\" center=\"400|300\" size=\"250|20\" image0=\"gfx/strip\" " +
            attributes + "/>");
    }
    engLayout layout;
};

// Each quad as {left, right, u at left, u at right}, relative to the centre.
struct Tile {
    float left, right, u0, u1;
};
// The ends of a tile come from divisions such as 70 / 100, which have no exact float, so the
// fields are compared within 1e-4.
bool operator==(const Tile& a, const Tile& b) {
    auto near = [](float x, float y) { return std::fabs(x - y) < 1e-4f; };
    return near(a.left, b.left) && near(a.right, b.right) && near(a.u0, b.u0) && near(a.u1, b.u1);
}
// The test library finds this printer by argument lookup, so it has to stay in the namespace of
// Tile. Without it a failed comparison would show raw bytes.
void PrintTo(const Tile& t, std::ostream* os) {
    *os << "{" << t.left << ".." << t.right << ", u " << t.u0 << ".." << t.u1 << "}";
}

// Corners 0 and 1 of a quad are read as its left and right end. Heights and v are not looked at,
// so these tests say nothing about them.
std::vector<Tile> Tiles(const engLayoutImageHolder& holder) {
    std::vector<Tile> out;
    for (const QuadVertices& q : holder.GetSlices())
        out.push_back({q.vertices[0].x, q.vertices[1].x, q.vertices[0].u, q.vertices[1].u});
    return out;
}

// ---- Image scrolls ------------------------------------------------------------------

TEST(LayoutImageScroll, TheOffsetGivesALeadingPartAndTilesAcrossTheWidth) {
    struct Case {
        float pos;
        std::vector<Tile> expected;
    };
    // A 100-pixel picture in a 250-pixel scroll: x from -125 to 125.
    const Case cases[] = {
        {0, {{-125, -25, 0, 1}, {-25, 75, 0, 1}, {75, 125, 0, 0.5f}}},
        {30, {{-125, -95, 0.7f, 1}, {-95, 5, 0, 1}, {5, 105, 0, 1}, {105, 125, 0, 0.2f}}},
        {-30, {{-125, -55, 0.3f, 1}, {-55, 45, 0, 1}, {45, 125, 0, 0.8f}}},
        {70, {{-125, -55, 0.3f, 1}, {-55, 45, 0, 1}, {45, 125, 0, 0.8f}}},
        // The offset wraps at the picture's width.
        {230, {{-125, -95, 0.7f, 1}, {-95, 5, 0, 1}, {5, 105, 0, 1}, {105, 125, 0, 0.2f}}},
    };
    // Traced for 30: the leading part is 30 wide and shows the picture's last 30 pixels, so u runs
    // from 0.7 to 1. Two whole tiles reach from -95 to 105, and the 20 pixels left show u 0 to
    // 0.2. An offset of -30 wraps to 70 and so gives the same tiles as 70.
    for (const Case& c : cases) {
        ScrollWorld w;
        engLayoutImageScroll* scroll = w.Scroll();
        ASSERT_NE(scroll, nullptr);
        scroll->SetPos(c.pos);
        EXPECT_EQ(Tiles(*scroll), c.expected) << "pos " << c.pos;
        EXPECT_EQ(scroll->GetPartCount(), static_cast<int>(c.expected.size()));
    }
    // A leading part wider than the scroll is cut at its right edge (86 is
    // the narrowest the picture's corners allow).
    ScrollWorld w;
    engLayoutImageScroll* narrow = w.Make<engLayoutImageScroll>(
        "<obj class=\"scroll\" size=\"86|20\" image0=\"gfx/strip\"/>");
    // -10 wraps to 90, so the leading part would be 90 wide starting at u 0.1. Only 86 pixels are
    // there, which ends it at 0.1 + 0.86 = 0.96 and leaves no room for a second tile.
    narrow->SetPos(-10);
    EXPECT_EQ(Tiles(*narrow), (std::vector<Tile>{{-43, 43, 0.1f, 0.96f}}));
}

TEST(LayoutImageScroll, PlayAdvancesTheOffsetAndNeedsASpeed) {
    ScrollWorld w;
    engLayoutImageScroll* scroll = w.Scroll("speed=\"40\" play=\"1\"");
    EXPECT_TRUE(scroll->IsPlaying());
    // Half a second at a speed of 40 moves the offset by 20. Both factors are exact in binary, so
    // the next check can compare without a tolerance.
    scroll->Update(0.5f);
    EXPECT_EQ(scroll->GetOffset(), 20.0f);
    // The leading part is as wide as the offset, 20 pixels, and shows the last fifth of the
    // picture.
    EXPECT_EQ(Tiles(*scroll).front(), (Tile{-125, -105, 0.8f, 1}));
    scroll->SetSpeed(0.0f);
    EXPECT_FALSE(scroll->IsPlaying()) << "a speed of 0 stops play";
    scroll->SetPlay(true);
    EXPECT_FALSE(scroll->IsPlaying()) << "without speed play stays off";
    // A negative speed counts as a speed. It has to be set before the request, since play was just
    // refused at a speed of 0.
    scroll->SetSpeed(-10.0f);
    scroll->SendValue(TaggedValue::FromBool(true), 0);
    EXPECT_TRUE(scroll->IsPlaying());
    // An empty value asks for the state instead of setting it. The answer carries the object's
    // var, the kind 9 and the state, and the expected list holds that answer alone.
    scroll->SendValue(TaggedValue(), 0);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"s 9 true"});
}

TEST(LayoutImageScroll, TheHeightFollowsThePicture) {
    ScrollWorld w;
    engLayoutImageScroll* scroll = w.Scroll();
    // The width is taken as given, while the 60 is replaced by the picture's height of 20.
    scroll->SetSize(300.0f, 60.0f);
    EXPECT_EQ(scroll->GetSize(), vec2<float>(300, 20));
    EXPECT_TRUE(scroll->GetResize());
    scroll->SetResize(false);
    EXPECT_TRUE(scroll->GetResize()) << "always sliced";
}

// The pos read from the element and the offset in use are two values: after loading, the first is
// 30 and the second still 0. Saving goes by whether the offset moved, so an untouched scroll
// writes no pos although it was given one.
TEST(LayoutImageScroll, WritesPosOnlyOnceTheOffsetMoved) {
    struct Case {
        const char* attributes;
        float move;  // SetPos, unless 0
        const char* written;
    };
    const Case cases[] = {
        {"pos=\"30\"", 0, " play=\"1\" speed=\"2.500000\""},
        {"pos=\"30\"", 40, " play=\"1\" speed=\"2.500000\" pos=\"40\""},
    };
    for (const Case& c : cases) {
        ScrollWorld w;
        engLayoutImageScroll* scroll =
            w.Scroll(std::string(c.attributes) + " play=\"1\" speed=\"2.5\" noalpha=\"0\"");
        EXPECT_EQ(scroll->GetPos(), 30.0f);
        EXPECT_EQ(scroll->GetOffset(), 0.0f) << "the offset waits for SetPos or play";
        if (c.move != 0) scroll->SetPos(c.move);
        engXml out;
        engXmlNode element = out.CreateRoot("obj");
        scroll->SaveToXml(element);
        const std::string printed = uitest::PrintElement(element);
        // The text searched for runs without a gap from image0 to var. A pos written in the first
        // case would stand between them and make the search fail, so the match also proves its
        // absence.
        EXPECT_NE(printed.find(std::string("image0=\"gfx/strip\"") + c.written + " var=\"s\""),
                  std::string::npos)
            << printed;
        EXPECT_EQ(printed.find("resize="), std::string::npos) << "resize is not the file's to choose";
    }
}

// ---- Effect objects -----------------------------------------------------------------

// An effect that ends by itself after three steps.
void PutEffects(ScrollWorld& w) {
    // The file has to be there before the object is made, because the tests expect the emitter
    // right after Make. The object names the effect by its bare name, without folder or extension.
    w.engine.PutFile(L"gfx/particles/burst.xml",
                     particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\""), {},
                                          "LifeTime=\"3\""));
}

TEST(LayoutEffect, AOneShotEffectStartsAtItsPlaceAndReportsItsEndOnce) {
    ScrollWorld w;
    PutEffects(w);
    auto* effect = w.Make<engLayoutEffect>(
        "<obj class=\"effect\" var=\"fx\" center=\"120|80\" effect=\"burst\"/>");
    ASSERT_NE(effect, nullptr);
    // The same emitter pointer is used up to the end of the test, so restarting has to reuse this
    // emitter and not make another.
    engParticleEmitterRef* emitter = effect->GetEmitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(effect->IsLoaded());
    EXPECT_EQ(emitter->GetState(), engParticleEmitterRef::PLAYING) << "started by the first update";
    EXPECT_EQ(emitter->position, vec2<float>(120, 80));
    int ends = 0;
    // 600 frames of 0.05 are 30 seconds, well past the end of the effect. The loop doesn't stop at
    // the first report, so a second one would be counted too.
    for (int frame = 0; frame < 600; ++frame) {
        effect->Update(0.05f);
        for (const std::string& e : DrainEvents(w.layout)) ends += e == "fx 9 false";
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(effect->IsPlaying());
    // A second start runs it again.
    effect->SendValue(TaggedValue::FromBool(true), 0);
    // The emitter is looked at only after an update has followed the request. The stop below is
    // checked through IsPlaying with no update in between.
    effect->Update(0.05f);
    EXPECT_EQ(emitter->GetState(), engParticleEmitterRef::PLAYING);
    effect->SendValue(TaggedValue::FromBool(false), 0);
    EXPECT_FALSE(effect->IsPlaying());
    effect->SendValue(TaggedValue(), 0);
    // The answer to a query reads just like an end report. Exactly one entry therefore means that
    // stopping by request posted no report of its own.
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"fx 9 false"});
}

TEST(LayoutEffect, WithPlayZeroTheEffectLoadsButWaitsForARequest) {
    ScrollWorld w;
    PutEffects(w);
    auto* effect = w.Make<engLayoutEffect>("<obj class=\"effect\" var=\"fx\" play=\"0\" effect=\"burst\"/>");
    effect->Update(0.05f);
    EXPECT_TRUE(effect->IsLoaded());
    // Loading and starting are separate steps: the update has run and the emitter exists, but it
    // stays idle until a request comes.
    EXPECT_EQ(effect->GetEmitter()->GetState(), engParticleEmitterRef::IDLE);
    effect->SendValue(TaggedValue::FromBool(true), 0);
    effect->Update(0.05f);
    EXPECT_EQ(effect->GetEmitter()->GetState(), engParticleEmitterRef::PLAYING);
}

TEST(LayoutEffect, AnEffectThatCannotLoadNeverLoadsNorPostsNorDraws) {
    ScrollWorld w;
    auto* effect = w.Make<engLayoutEffect>("<obj class=\"effect\" var=\"fx\" effect=\"missing\"/>");
    EXPECT_EQ(effect->GetEmitter(), nullptr);
    // The updates run with a null emitter and have to cope with it.
    for (int i = 0; i < 10; ++i) effect->Update(0.1f);
    EXPECT_FALSE(effect->IsLoaded());
    effect->SendValue(TaggedValue::FromBool(true), 0);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{});
    w.engine.ClearCalls();
    effect->Draw();
    EXPECT_EQ(w.engine.Calls().size(), 0u);
}

TEST(LayoutEffect, TransposeDragsTheParticlesAlongAndAPlainEffectLeavesThem) {
    for (bool transpose : {false, true}) {
        ScrollWorld w;
        w.engine.PutFile(L"gfx/particles/steady.xml",
                         particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\"")));
        auto* effect = w.Make<engLayoutEffect>(std::string("<obj class=\"effect\" center=\"100|100\" effect=\"steady\"") +
                                               (transpose ? " transpose=\"1\"" : "") + "/>");
        engParticleEmitterRef* emitter = effect->GetEmitter();
        // A few steps are needed first so that particles are alive when one is picked.
        for (int i = 0; i < 3; ++i) effect->Update(0.05f);
        ASSERT_GT(emitter->GetLiveCount(), 0);
        // The particle is followed through this pointer, so its old x has to be copied out before
        // the object moves.
        const engParticle* first = emitter->GetStates()[0].first;
        ASSERT_NE(first, nullptr);
        const float before = first->x;
        effect->SetPosition(150.0f, 100.0f);
        // An update of no time passes the new place on without letting the particles fly any
        // further. The difference in x is then the 50 pixels of the move alone, or 0 without
        // transpose.
        effect->Update(0.0f);
        EXPECT_EQ(emitter->position, vec2<float>(150, 100));
        EXPECT_EQ(first->x - before, transpose ? 50.0f : 0.0f) << transpose;
    }
}

TEST(LayoutEffect, SizeScaleAttributesAndResources) {
    ScrollWorld w;
    PutEffects(w);
    auto* effect = w.Make<engLayoutEffect>(
        "<obj class=\"effect\" var=\"fx\" size=\"80|40\" scale=\"2|2\" resizeable=\"1\" scaleable=\"1\" "
        "mask=\"gfx/mask\" effect=\"burst\"/>");
    engParticleEmitterRef* emitter = effect->GetEmitter();
    EXPECT_EQ(emitter->shapeFromChannels, 0) << "the object's area";
    EXPECT_TRUE(effect->GetFlag(engLayoutObject::FLAG_FITS_CONTENT));
    // Giving up the size sets the object back to 50 x 50 and takes the emitter's shape from its
    // channels again, with no update in between.
    effect->SetResizeable(false);
    EXPECT_EQ(effect->GetSize(), vec2<float>(50, 50));
    EXPECT_EQ(emitter->shapeFromChannels, 1);
    std::vector<std::string> names;
    effect->CollectResources(names);
    EXPECT_EQ(names, (std::vector<std::string>{"gfx/particles/burst", "gfx/mask"}));
    engXml out;
    engXmlNode element = out.CreateRoot("obj");
    effect->SaveToXml(element);
    const std::string printed = uitest::PrintElement(element);
    // The element named no play, yet play="1" is written, so an effect plays unless told
    // otherwise. The cleared resizeable would stand before scaleable and is left out.
    EXPECT_NE(printed.find("before=\"0\" play=\"1\" mask=\"gfx/mask\" scaleable=\"1\" effect=\"burst\" var=\"fx\""),
              std::string::npos)
        << printed;
    // Faded objects fade their effect.
    effect->SetAlpha(0.5f);
    EXPECT_EQ(emitter->GetAlpha(), 0.5f);
    EXPECT_FALSE(effect->GetFlag(engLayoutObject::FLAG_TRACKS_POINTER));
    EXPECT_TRUE(effect->SkipsFocusPick());
}

}  // namespace
