// Frame animations: descriptions read from "ani" elements and written back,
// found by name and replaced in place, and entities that step through the
// order, raise events and draw their layers.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"

namespace {

// Feeds "ani" elements to the Animator and checks the descriptions it builds, the entities it
// creates from them and the file it writes. Most tests add a description, create an entity, call
// Play and then step it with UpdateAll, reading the frame, the events or the recorded draw calls
// in between. The Animator singleton holds the descriptions and a list of raw entity pointers,
// while the tests own the entities through Ref. Draw calls pile up in the fake engine, so tests
// that draw repeatedly clear them before each draw.
class AnimatorTest : public datatest::DataTest {
protected:
    Animation* Add(const std::string& element) {
        engXml document;
        // ASSERT_TRUE would return without a value, which a function returning a pointer cannot
        // do. The parsed document ends with this call, while the description stays with the
        // Animator.
        EXPECT_TRUE(document.Parse(element));
        return Animator::Instance()->AddAnimation(document.root);
    }
};

TEST_F(AnimatorTest, OrderTexts) {
    // Without a comma each digit is one entry and 0 stands for 10, so "1230" gives 1, 2, 3, 10.
    // With a comma the numbers are read whole, and a trailing comma adds no entry. An empty text
    // gives 1 to the frame count, which is nothing for 0 frames.
    const struct {
        const char* text;
        int frames;
        std::vector<int32_t> order;
    } cases[] = {
        {"1230", 0, {1, 2, 3, 10}}, {"12,14", 0, {12, 14}}, {"", 3, {1, 2, 3}}, {"7,", 0, {7}}, {"", 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseAnimationOrder(c.text, c.frames), c.order) << c.text;
}

TEST_F(AnimatorTest, OrderTextsWrittenReadBackAsTheSameOrder) {
    const struct {
        // The text is empty only when the order is exactly 1 to the frame count: 1, 2 of 3 frames
        // must be written as "12", since an empty text would read back as 1, 2, 3. Entries above
        // 10 force the comma form, and its closing comma keeps a lone 12 from reading back as 1,
        // 2.
        std::vector<int32_t> order;
        int frames;
        const char* text;
    } cases[] = {
        {{1, 2, 3}, 3, ""},          {{1, 2, 3, 10}, 10, "1230"}, {{12, 14}, 14, "12,14,"},
        {{2, 3, 4}, 4, "234"},       {{1, 2, 3, 4, 5}, 3, "12345"}, {{1, 2}, 3, "12"},
    };
    for (const auto& c : cases) {
        const std::string text = AnimationOrderText(c.order, c.frames);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(ParseAnimationOrder(text, c.frames), c.order) << c.text;
    }
}

TEST_F(AnimatorTest, DescriptionsAreFoundByNameAndReplacedInPlace) {
    Animation* wave = Add("<ani name='Wave' frames='4' framerate='8' continuously='false' remove='true'"
                          " file='gfx/wave'><layers><layer name='glow' file='gfx/glow' frames='2' show='false'/>"
                          "</layers></ani>");
    EXPECT_EQ(wave->frames, 4);
    EXPECT_EQ(wave->frameRate, 8);
    EXPECT_FALSE(wave->continuously);
    EXPECT_TRUE(wave->remove);
    // The animation's own picture becomes layer 0, ahead of the listed ones, so glow is layer 1.
    ASSERT_EQ(wave->layers.size(), 2u);
    EXPECT_EQ(wave->layers[0].frames, 4);
    EXPECT_EQ(wave->layers[1].frames, 2);
    EXPECT_FALSE(wave->layers[1].show);
    // Names are matched without regard to case: Wave is found as wave here and replaced by WAVE
    // below.
    EXPECT_EQ(Animator::Instance()->FindAnimation(HashStringBase<32>("wave")), wave);
    EXPECT_EQ(Animator::Instance()->FindAnimation(HashStringBase<32>("")), nullptr);

    engXml again;
    ASSERT_TRUE(again.Parse("<ani name='WAVE' frames='6'/>"));
    // The existing object is refilled and keeps its address, so pointers to the description stay
    // valid.
    EXPECT_EQ(Animator::Instance()->ReplaceAnimation(again.root), wave);
    EXPECT_EQ(wave->frames, 6);
    EXPECT_EQ(Animator::Instance()->animations.size(), 1u);
}

TEST_F(AnimatorTest, EntitiesStepOncePerFrameTimeAndStopOnTheLastOrLoop) {
    Animation* once = Add("<ani name='once' frames='3' framerate='10'/>");
    Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(once));
    entity->Play(false);
    EXPECT_FALSE(once->continuously);
    EXPECT_FALSE(entity->IsSkeletal());
    const int expected[] = {0, 1, 2, 2};
    for (int frame : expected) {
        EXPECT_EQ(entity->CurrentFrame(), frame);
        Animator::Instance()->UpdateAll(0.25f);  // more than a frame: still one step
    }
    EXPECT_TRUE(entity->IsFinished());
    // Play starts again from the first frame: three steps then go 1, 2 and back to 0. Continuing
    // from the last frame would have ended on 2.
    entity->Play(true);
    for (int i = 0; i < 3; ++i) Animator::Instance()->UpdateAll(0.1f);
    EXPECT_EQ(entity->CurrentFrame(), 0);

    // A frame rate of 0 never steps, however much time passes.
    Animation* frozen = Add("<ani name='frozen' frames='3' framerate='0'/>");
    Ref<AnimationEntity> still(Animator::Instance()->CreateEntity(frozen));
    still->Play(true);
    Animator::Instance()->UpdateAll(5.0f);
    EXPECT_EQ(still->CurrentFrame(), 0);
    EXPECT_EQ(Animator::Instance()->CreateEntity(nullptr), nullptr);

    // Entities of a "remove" animation leave the list once finished.
    Animation* brief = Add("<ani name='brief' frames='2' framerate='10' remove='true'/>");
    Ref<AnimationEntity> gone(Animator::Instance()->CreateEntity(brief));
    gone->Play(false);
    EXPECT_EQ(Animator::Instance()->entities.size(), 3u);
    // One step reaches the second and last frame, and the finished entity leaves the list in that
    // same update. The Ref still holds the object.
    Animator::Instance()->UpdateAll(0.2f);
    EXPECT_EQ(Animator::Instance()->entities.size(), 2u);
    gone = nullptr;
    // The list does not own its entities; releasing the last Ref takes the entity out of it.
    still = nullptr;
    EXPECT_EQ(Animator::Instance()->entities, (std::vector<AnimationEntity*>{entity.Get()}));
}

TEST_F(AnimatorTest, AFrameOffsetDrawsALaterFrameOfTheStrip) {
    PutFile("gfx/strip.png", "png");
    Animation* strip = Add("<ani name='strip' frames='4' framerate='10' file='gfx/strip'/>");
    Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(strip));
    entity->Play(true);
    // Offset 5 wraps on the strip of four: 5 % 4 is 1, so it draws the same frame as offset 1,
    // with u at 0.25 plus the inset.
    for (int offset : {0, 1, 5}) {
        engine.engine.ClearCalls();
        entity->Draw(vec2<float>(100, 100), vec2<float>(40, 40), 0.0f, offset);
        const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
        ASSERT_EQ(quads.size(), 1u);
        // u of the top-left corner, less the half-texel inset of a 64 wide texture
        EXPECT_NEAR(quads[0].numbers[9], (offset % 4) / 4.0 + 0.5 / 64, 1e-4) << offset;
    }
}


TEST_F(AnimatorTest, MovesPadGapsAndTheEndAndKeepFramesBeyondTheAnimation) {
    // A move without a frame number takes the next place, so the first is frame 1 and the second
    // jumps to frame 4. The animation has no picture of its own, so body is layer 0.
    Animation* a = Add("<ani name='m' frames='5'><layers><layer name='body'><moves>"
                       "<move pos='1,2' angle='10'/><move pos='4,4' frame='4' alpha='0.5' show='false'/>"
                       "</moves></layer><layer name='extra'><moves><move pos='1,1'/><move pos='7,7' frame='7'/>"
                       "</moves></layer><layer/></layers></ani>");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->layers.size(), 3u);
    const std::vector<AnimationMove>& body = a->layers[0].moves;
    ASSERT_EQ(body.size(), 5u);
    // Frames 2 and 3 have no move and repeat the one before them.
    for (int i : {0, 1, 2}) EXPECT_EQ(body[i], (AnimationMove{1, 2, 10, true, 255})) << i;
    // A given move starts from defaults, not from its predecessor: the angle is 0 again, not 10.
    // Alpha 0.5 of 255 is 127.5, rounded to 128.
    EXPECT_EQ(body[3], (AnimationMove{4, 4, 0, false, 128}));
    EXPECT_EQ(body[4], body[3]);
    EXPECT_EQ(a->layers[1].moves.size(), 7u);  // kept for the editor
    // A layer without moves gets one default move per frame, and one without a name is called
    // after its place counted from 1.
    EXPECT_EQ(a->layers[2].moves, std::vector<AnimationMove>(5, AnimationMove()));
    EXPECT_EQ(std::string(a->layers[2].name.text), "layer3");
}

TEST_F(AnimatorTest, FrameCountsFromABrokenFileRefuseTheAnimation) {
    // A bad count is refused wherever it stands: on the animation, on a layer or on a move. The
    // last matters because moves are padded up to their frame number, so one huge number would ask
    // for a list of that length.
    const char* broken[] = {
        "<ani name='a' frames='-1'/>",
        "<ani name='b' frames='1001'/>",
        "<ani name='c' frames='2'><layers><layer frames='5000000'/></layers></ani>",
        "<ani name='d' frames='2'><layers><layer><moves><move frame='2000000000'/></moves></layer></layers></ani>",
    };
    for (const char* element : broken) {
        log->lines.clear();
        EXPECT_EQ(Add(element), nullptr) << element;
        EXPECT_EQ(log->CountContaining(L"refused"), 1u) << element;
    }
    EXPECT_TRUE(Animator::Instance()->animations.empty());
    // 1000 frames is still accepted and 1001 is not.
    EXPECT_NE(Add("<ani name='e' frames='1000'/>"), nullptr);
}

TEST_F(AnimatorTest, TheFileWrittenReadAndWrittenAgainIsTheSame) {
    PutFile("data/animations.xml",
            "<root><ani name='full' frames='4' framerate='12' continuously='false' ani_scale='1.5' remove='true'"
            " isnew='false' needDone='true' order='1230' file='gfx/full' mask='gfx/full_mask' scale='2'>"
            "<layers><layer name='glow' file='gfx/glow' scale='0.5' frames='2' height='30' mirror='true'"
            " order='21' show='false'><moves><move pos='1.5,-2' angle='-15'/><move pos='0,3' alpha='0.25'"
            " frame='3'/><move pos='9,9' frame='6'/></moves></layer></layers>"
            "<events><event name='hit' frame='2'/></events></ani>"
            "<ani name='gone' frames='2'><disabled/></ani>"
            "<ani name='plain' frames='3' order='123' framerate='5'/></root>");
    // A new Animator reads data/animations.xml as it is constructed, so the file must be in place
    // first.
    Ref<Animator> animator(new Animator());
    ASSERT_EQ(animator->animations.size(), 2u);
    // The disabled animation takes no index: plain is third in the file but has index 1.
    EXPECT_EQ(animator->animations[1]->index, 1);
    ASSERT_TRUE(animator->Save());
    const std::string first = engine.engine.FileContent(L"data/animations.xml").value_or("");
    // Disabled animations are not kept in memory, so saving drops them from the file.
    EXPECT_EQ(first.find("gone"), std::string::npos);
    EXPECT_NE(first.find("order=\"1230\""), std::string::npos);
    // An order of 1..frames is not written.
    EXPECT_EQ(first.find("order=\"123\""), std::string::npos);
    Ref<Animator> again(new Animator());
    ASSERT_EQ(again->animations.size(), 2u);
    // The order left out of the file comes back as 1 to the frame count.
    EXPECT_EQ(again->animations[1]->order, (std::vector<int32_t>{1, 2, 3}));
    const Animation& full = *again->animations[0];
    EXPECT_EQ(full.order, (std::vector<int32_t>{1, 2, 3, 10}));
    EXPECT_FALSE(full.isNew);
    EXPECT_TRUE(full.needDone);
    // Moves beyond the frame count stay for the editor.
    EXPECT_EQ(full.layers[1].moves.size(), 6u);
    ASSERT_EQ(full.events.size(), 1u);
    EXPECT_EQ(full.events[0].frame, 2);
    ASSERT_TRUE(again->Save());
    // Comparing the whole text shows that a second round changes nothing, including scales and
    // alphas that pass through a number and back.
    EXPECT_EQ(engine.engine.FileContent(L"data/animations.xml").value_or(""), first);
}

TEST_F(AnimatorTest, AnOrderLongerThanAByteIsPlayedToItsEnd) {
    std::string order;
    // 200 entries lie past 127, the highest value of a signed byte. The commas keep each number
    // separate.
    for (int i = 0; i < 200; ++i) order += std::to_string(i % 3 + 1) + ",";
    Animation* a = Add("<ani name='long' frames='3' framerate='10' order='" + order + "'/>");
    ASSERT_EQ(a->order.size(), 200u);
    Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(a));
    entity->Play(false);
    // 199 steps reach the last entry; the remaining 51 must leave the position there.
    for (int i = 0; i < 250; ++i) Animator::Instance()->UpdateAll(0.1f);
    EXPECT_EQ(entity->orderPosition, 199);
    EXPECT_TRUE(entity->IsFinished());
}

TEST_F(AnimatorTest, EventsAreRaisedOnTheirFrameAndTheBeetleNestDiesOnce) {
    Animation* a = Add("<ani name='beetle_nest_die' frames='3' framerate='10' remove='false'><events>"
                       "<event name='first' frame='1'/><event name='crack' frame='2'/>"
                       "<event name='break' frame='2'/></events></ani>");
    ASSERT_NE(a, nullptr);
    // The animation is looked up by its fixed name, so the element above must be called
    // beetle_nest_die.
    Ref<AnimationEntity> entity(Animator::Instance()->PlayBeetleNestDie(vec2<float>(5, 6)));
    ASSERT_NE(entity.Get(), nullptr);
    // The event of frame 1 is there as soon as the animation starts, before any update.
    EXPECT_EQ(entity->GetEvent(), "first");
    EXPECT_EQ(entity->origin, vec2<float>(5, 6));
    Animator::Instance()->UpdateAll(0.1f);
    // An entity holds one event at a time, so of two on the same frame the later one is read. The
    // next step, to a frame without events, clears it.
    EXPECT_EQ(entity->GetEvent(), "break");
    Animator::Instance()->UpdateAll(0.1f);
    EXPECT_EQ(entity->GetEvent(), "");
    EXPECT_TRUE(entity->IsFinished());
    // The entity leaves the list although the description says remove='false'.
    EXPECT_TRUE(Animator::Instance()->entities.empty());
    Animator::Instance()->animations.clear();
    // Without the description there is nothing to play, and the result is null.
    EXPECT_EQ(Animator::Instance()->PlayBeetleNestDie(vec2<float>()), nullptr);
}

// Two layers, the first over a tinted mask, with moves, mirror and a layer
// order; the quads drawn give each layer's place and strip frame.
TEST_F(AnimatorTest, LayersDrawTheirFrameAtTheirMoveWithTheMaskTintedBelow) {
    // A 128 x 32 picture gives 32 x 32 frames in a strip of four and 64 x 32 frames in a strip of
    // two.
    engine.engine.textureDefaultSize = {128, 32};
    for (const char* picture : {"gfx/a.png", "gfx/a_mask.png", "gfx/b.png", "gfx/c.png"}) PutFile(picture, "png");
    Animation* a = Add("<ani name='two' frames='4' framerate='10' order='1240' file='gfx/a' mask='gfx/a_mask'>"
                       "<layers><layer name='top' file='gfx/b' frames='2' order='21' scale='0.5'><moves>"
                       "<move pos='10,5' angle='30' alpha='0.5'/><move pos='0,0' frame='2' show='false'/>"
                       "</moves></layer><layer name='empty' file='gfx/c' frames='0'/></layers></ani>");
    ASSERT_NE(a, nullptr);
    a->layers[0].sprite->maskColor = TBaseColor3<int>(255, 0, 0);
    Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(a));
    // An entity has its own copies of the sprites, so the tint is set on the copy that is drawn.
    entity->layers[0].sprite->maskColor = TBaseColor3<int>(255, 0, 0);
    entity->Play(true);
    engine.engine.ClearCalls();
    entity->Draw(vec2<float>(100, 100), 1.0f, true, 0);
    const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 3u);  // mask, strip, top layer; the empty layer draws nothing
    const auto colours = engine.engine.CallsNamed("SetColor");
    // mask in its tint, back to white, top layer at half alpha, back.
    ASSERT_GE(colours.size(), 4u);
    EXPECT_EQ(colours[0].numbers, (std::vector<double>{255, 0, 0, 255}));
    EXPECT_EQ(colours[2].numbers, (std::vector<double>{255, 255, 255, 128}));
    // The top layer: layer order 2,1 on frame 1 shows strip frame 2 of 2,
    // mirrored, its move flipped: x = 100 - 10, y = 105.
    const auto& top = quads[2].numbers;
    // A recorded quad starts with its four corner x values, then the four y values. Their average
    // is the centre, which the 30 degree turn and the mirroring leave alone.
    const double cx = (top[0] + top[1] + top[2] + top[3]) / 4;
    const double cy = (top[4] + top[5] + top[6] + top[7]) / 4;
    EXPECT_NEAR(cx, 90.0, 1e-3);
    EXPECT_NEAR(cy, 105.0, 1e-3);
    // u of a mirrored quad starts at the right edge of strip frame 2.
    EXPECT_NEAR(top[9], 1.0 - 0.5 / 128, 1e-4);

    // Frame 2 hides the top layer; order entry 10 lies beyond 4 frames.
    Animator::Instance()->UpdateAll(0.1f);
    engine.engine.ClearCalls();
    entity->Draw(vec2<float>(100, 100), 1.0f, false, 0);
    // What remains is the mask and the strip of layer 0.
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 2u);
    Animator::Instance()->UpdateAll(0.1f);
    Animator::Instance()->UpdateAll(0.1f);
    EXPECT_EQ(entity->orderPosition, 3);
    engine.engine.ClearCalls();
    entity->Draw(vec2<float>(100, 100), 1.0f, false, 0);
    // At position 3 the strip and its mask have no frame 10 to show, and the top layer is still
    // hidden because its last move is repeated to the end.
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 0u);
}

TEST_F(AnimatorTest, AFittedPreviewDrawsAFrameAheadInsideTheBox) {
    engine.engine.textureDefaultSize = {128, 32};
    PutFile("gfx/a.png", "png");
    Animation* a = Add("<ani name='fit' frames='4' order='1243' file='gfx/a'/>");
    Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(a));
    entity->Play(true);
    // Positions ahead wrap around the order 1, 2, 4, 3.
    const struct {
        int ahead;
        int strip;
    } cases[] = {{0, 0}, {2, 3}, {5, 1}};
    // Two ahead is the third entry, 4, at strip index 3. Five ahead is position 5 % 4 = 1, entry
    // 2, at strip index 1.
    for (const auto& c : cases) {
        engine.engine.ClearCalls();
        entity->DrawFitted(vec2<float>(50, 60), vec2<float>(64, 16), c.ahead);
        const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
        ASSERT_EQ(quads.size(), 1u) << c.ahead;
        const auto& n = quads[0].numbers;
        EXPECT_NEAR(n[9], c.strip / 4.0 + 0.5 / 128, 1e-4) << c.ahead;
        // A 32 x 32 frame fitted into 64 x 16: halved, centred on (50, 60).
        EXPECT_NEAR(n[1] - n[0], 16.0, 1e-3);
        // The height sets the scale: 16 / 32 is smaller than 64 / 32 and is used for both sides,
        // so the frame keeps its shape.
        EXPECT_NEAR(n[6] - n[5], 16.0, 1e-3);
        EXPECT_NEAR((n[0] + n[1]) / 2, 50.0, 1e-3);
        EXPECT_NEAR((n[5] + n[6]) / 2, 60.0, 1e-3);
    }
}

TEST_F(AnimatorTest, LayerCopiesAreTheEntitysOwn) {
    Animation* a = Add("<ani name='c' frames='2'><layers><layer name='Arm' file='gfx/arm'><moves>"
                       "<move pos='3,4'/></moves></layer></layers></ani>");
    Ref<AnimationEntity> one(Animator::Instance()->CreateEntity(a));
    Ref<AnimationEntity> two(Animator::Instance()->CreateEntity(a));
    ASSERT_NE(one->FindLayer("arm"), nullptr);
    // Each entity copies the layers and their sprites, so neither another entity nor the
    // description shares them. Hiding a layer below therefore affects one entity only.
    EXPECT_NE(one->FindLayer("arm")->sprite.Get(), two->FindLayer("ARM")->sprite.Get());
    EXPECT_NE(one->FindLayer("arm")->sprite.Get(), a->layers[0].sprite.Get());
    one->SetLayerVisible("arm", false);
    EXPECT_FALSE(one->FindLayer("arm")->show);
    EXPECT_TRUE(two->FindLayer("arm")->show);
    one->Play(true);
    // The move found is the one for the current frame, here the first after Play.
    ASSERT_NE(one->FindLayerMove("Arm"), nullptr);
    EXPECT_EQ(one->FindLayerMove("Arm")->x, 3.0f);
    EXPECT_EQ(one->FindLayer("leg"), nullptr);
}

}  // namespace
