// The skeleton viewer on fixture skeletons in the recording engine: its list
// of entries, the key table, the random outfit, zoom and pan, and what a
// frame draws where.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "Platform.h"
#include "SpineFixtures.h"
#include "data/Scale.h"
#include "framework/app/engGameApp.h"
#include "framework/core/AppContext.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engFont.h"
#include "framework/ui/engInput.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Attachments.h"
#include "skeleton/Skeleton.h"
#include "tools/SpineAniView.h"

namespace spineviewtest {

// The values agree with the Windows virtual key codes, where digits and capital letters equal
// their characters, so the tests can pass '1' or '2' straight to Press.
constexpr int KEY_SPACE = 32, KEY_PAGE_UP = 33, KEY_PAGE_DOWN = 34, KEY_END = 35, KEY_HOME = 36, KEY_R = 82,
              KEY_PAD_PLUS = 107, KEY_PAD_MINUS = 109, KEY_OPEN = 219, KEY_CLOSE = 221;

// A dressable figure: slots "hair_s", "head" and "hair_c" with the given
// attachments in the default skin (the first shown), a skin "pale", events
// "blink" and "step" ("wave" keys "step" at 0.2 s) and an "edge" bone.
std::string DollJson(const std::vector<std::string>& sides, const std::vector<std::string>& heads,
                     const std::vector<std::string>& caps) {
    // Turns a list of names into the attachments of one slot, with a comma before each name but
    // the first. Names go in unescaped, so they must not hold quotes or backslashes.
    const auto slot = [](const std::vector<std::string>& names) {
        std::string out;
        for (size_t i = 0; i < names.size(); ++i)
            out += std::string(i ? ", " : "") + "\"" + names[i] + "\": { \"width\": 8, \"height\": 8 }";
        return "{ " + out + " }";
    };
    // Each list needs at least one name, since its first element is read without a check. The
    // "edge" bone sits off the origin at (7, 3), so its position can be told from the zero vector
    // that the frame test treats as no bone. "idle" lasts 1 s and "wave" 0.5 s.
    return "{ \"bones\": [ { \"name\": \"root\" }, { \"name\": \"body\", \"parent\": \"root\", \"y\": 10 },"
           " { \"name\": \"edge\", \"parent\": \"root\", \"x\": 7, \"y\": 3 } ],"
           " \"slots\": [ { \"name\": \"hair_s\", \"bone\": \"body\", \"attachment\": \"" + sides[0] + "\" },"
           " { \"name\": \"head\", \"bone\": \"body\", \"attachment\": \"" + heads[0] + "\" },"
           " { \"name\": \"hair_c\", \"bone\": \"body\", \"attachment\": \"" + caps[0] + "\" } ],"
           " \"skins\": { \"default\": { \"hair_s\": " + slot(sides) + ", \"head\": " + slot(heads) +
           ", \"hair_c\": " + slot(caps) + " },"
           " \"pale\": { \"head\": { \"" + heads[0] + "\": { \"width\": 8, \"height\": 8 } } } },"
           " \"events\": { \"blink\": {}, \"step\": {} },"
           " \"animations\": {"
           " \"idle\": { \"bones\": { \"body\": { \"rotate\": [ { \"time\": 0, \"angle\": 0 }, { \"time\": 1, \"angle\": 5 } ] } } },"
           " \"wave\": { \"bones\": { \"body\": { \"rotate\": [ { \"time\": 0, \"angle\": 0 }, { \"time\": 0.5, \"angle\": 20 } ] } },"
           " \"events\": [ { \"time\": 0.2, \"name\": \"step\" } ] } } }";
}

// Two sides against three caps: the hair index is drawn over the sides, so it is 0 or 1 and has a
// matching cap in either case.
const std::vector<std::string> kSides = {"s_short", "s_long"};
const std::vector<std::string> kHeads = {"head_a", "head_b", "head_c"};
const std::vector<std::string> kCaps = {"c_short", "c_long", "c_curly"};

// A screen of its own size in place of the application's.
class Screen : public IAppContext {
public:
    // Saves the current context before replacing it. A test makes its screen as a local, so the
    // former context is back before the fixture's destructor drops the view.
    Screen(int width, int height) : size{width, height}, before(g_AppContext) { g_AppContext = this; }
    ~Screen() override { g_AppContext = before; }
    const int* GetScreenSize() const override { return size; }
    void OnLanguageChanged() override {}

private:
    int size[2];
    IAppContext* before;
};

// Keeps each text with its place and the engine's colour at the time.
class TextLog : public engFont {
public:
    struct Line {
        float x, y;
        std::string text;
        uint8_t r, g, b;
    };
    // Nothing to read: it only records.
    bool Load() override { return true; }
    // Asks the engine for the colour in force at the moment of the call, which is how a test can
    // tell a red line from a white one. The alpha is read only because GetColor needs a place for
    // it, and any scaled text fails the test here.
    bool DrawTransformed(const vec2<float>& pos, const char* text, float, const vec2<float>& scale) override {
        Line line{pos.x, pos.y, text, 0, 0, 0};
        uint8_t a = 0;
        g_Engine->GetColor(&line.r, &line.g, &line.b, &a);
        EXPECT_EQ(scale, vec2<float>(1.0f, 1.0f));
        lines.push_back(line);
        return true;
    }
    // Returns the first line with exactly this text, or null. The pointer leads into the vector,
    // so a later draw or a clear can make it invalid.
    const Line* Find(const std::string& text) const {
        for (const Line& line : lines)
            if (line.text == text) return &line;
        return nullptr;
    }
    std::vector<Line> lines;
};

// Holds the fake engine, four registered skeletons and the viewer under test. The files are in
// place before a test calls Open, and a test that wants other data replaces them before that call.
class SpineAniViewTest : public ::testing::Test {
protected:
    SpineAniViewTest() {
        PutDoll("anim/doll", "doll", kSides, kHeads, kCaps);
        spinetest::PutTimedSkeleton(world.engine, "anim/pair", "pair", {{"first", 1.0f}, {"second", 2.0f}});
        spinetest::PutHero(world.engine, "anim/hero", false);
        // The order here is the order of the viewer's entries, so "pair" is index 1 and "broken"
        // index 2. No file is put under anim/broken, which makes that skeleton fail to load.
        spinetest::PutRegistry(world.engine,
                               "<doll path='anim/doll' json='doll.json'/>\n"
                               "<pair path='anim/pair' json='pair.json'/>\n"
                               "<broken path='anim/broken' json='broken.json'/>\n"
                               "<hero path='anim/hero' json='hero.json'/>\n");
        // Drops an animator left from earlier, so that the next one is built against the files
        // just put in place.
        SpineAnimator::ClearInstance();
        scale = Scale::Instance();
        engInput::Instance()->control = 0;
    }
    // Releases the view before the singletons, and does both while the fake engine still exists,
    // since members are destroyed only after this body. The control flag and WorldZoomEnabled are
    // globals that tests change, so they are set back for the next one.
    ~SpineAniViewTest() override {
        view.Reset();
        engInput::Instance()->control = 0;
        Scale::ClearInstance();
        FontRegistry::ClearInstance();
        SpineAnimator::ClearInstance();
        WorldZoomEnabled = true;
    }

    // Writes the figure's JSON and one picture file for each attachment name. Paths are widened
    // character by character, which is right for ASCII names only. A second call for the same
    // folder has to come before Open for the viewer to show the new figure.
    void PutDoll(const std::string& folder, const std::string& name, const std::vector<std::string>& sides,
                 const std::vector<std::string>& heads, const std::vector<std::string>& caps) {
        const std::wstring base(folder.begin(), folder.end());
        world.engine.PutFile(base + L"/" + std::wstring(name.begin(), name.end()) + L".json",
                             DollJson(sides, heads, caps));
        for (const auto* list : {&sides, &heads, &caps})
            for (const std::string& picture : *list)
                world.engine.PutFile(base + L"/" + std::wstring(picture.begin(), picture.end()) + L".png", "png");
    }

    SpineAniView& Open() {
        view = new SpineAniView();
        return *view;
    }
    // Dereferences the current entity without a check, so it is not for a viewer with an empty
    // list.
    SpineAnimationEntity& Shown() { return *view->GetCurrentEntity(); }
    // Sends the press and then the release. Tests expect one step or one toggle from the pair, so
    // the release must not act a second time.
    void Press(int key) {
        view->OnKey(key, true);
        view->OnKey(key, false);
    }
    // Gives an empty string for a slot that shows nothing. The slot itself must exist, as the
    // result of FindSlot is used unchecked.
    static std::string AttachmentOf(SpineAnimationEntity& entity, const char* slot) {
        const skel::Attachment* attachment = entity.GetSkeleton()->FindSlot(slot)->attachment;
        return attachment ? attachment->name : std::string();
    }
    // Looks the slot up by name in the entity's settings. An unknown name fails the test and
    // yields a default colour, so the caller can go on.
    static TBaseColor3<int> TintOf(SpineAnimationEntity& entity, const char* slot) {
        for (const SpineSlotSettings& settings : entity.slotSettings)
            if (std::string(settings.name.c_str()) == slot) return settings.tint;
        ADD_FAILURE() << "no slot " << slot;
        return {};
    }
    static float TrackTime(SpineAnimationEntity& entity) { return entity.GetTrack()->time; }

    coretest::FakeEngineWorld world;
    Scale* scale = nullptr;
    Ref<SpineAniView> view;
};

TEST_F(SpineAniViewTest, EveryEntryIsListedInOrderPlayingItsFirstAnimationWithTheFirstEntrysLists) {
    // Taken before Open to show that the viewer replaces the animator with a new one instead of
    // using the one already there.
    SpineAnimator* before = SpineAnimator::Instance();
    SpineAniView& v = Open();
    SpineAnimator* made = SpineAnimator::PeekInstance();
    EXPECT_NE(made, before);
    ASSERT_EQ(v.entities.size(), 4u);
    const char* names[] = {"doll", "pair", "broken", "hero"};
    const char* playing[] = {"idle", "first", "", "raise"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        SpineAnimationEntity& entity = *v.entities[i];
        EXPECT_STREQ(entity.GetEntry()->name.c_str(), names[i]);
        // The entity points at the animator's own entry and not at a copy, so a change made
        // through the viewer reaches the shared data.
        EXPECT_EQ(entity.GetEntry(), made->animations[i].Get());
        EXPECT_EQ(entity.GetCurrentAnimationName(), playing[i]);
        // An empty expected name marks the skeleton that did not load; it has no animation whose
        // looping could be checked.
        if (*playing[i]) {
            EXPECT_TRUE(entity.IsLooping());
        }
    }
    EXPECT_EQ(v.current, 0);
    EXPECT_EQ(v.skinNames, (std::vector<std::string>{"default", "pale"}));
    EXPECT_EQ(v.eventNames, (std::vector<std::string>{"blink", "step"}));
    EXPECT_EQ(v.entities[0]->GetSkeleton()->skin->name, "default");
    // The figure's JSON names no colours, so the green on "hair_c" does not come from the fixture
    // data.
    EXPECT_EQ(TintOf(*v.entities[0], "hair_c"), TBaseColor3<int>(0, 255, 0));
    EXPECT_EQ(TintOf(*v.entities[0], "head"), TBaseColor3<int>(255, 255, 255));

    // The game goes on with the data the viewer read.
    view.Reset();
    EXPECT_EQ(SpineAnimator::PeekInstance(), made);
}

TEST_F(SpineAniViewTest, AnEntryWhoseSkeletonCannotLoadStaysListedWithEmptyListsAndIgnoresItsKeys) {
    Screen screen(1000, 700);
    // With one font listed the texts take the default font.
    TextLog defaultFont;
    TextLog* log = &defaultFont;
    auto* onlyListed = new TextLog();
    FontRegistry::Instance()->fonts.push_back(onlyListed);
    FontRegistry::Instance()->defaultFont = log;
    SpineAniView& v = Open();
    Press(KEY_PAGE_DOWN);
    Press(KEY_PAGE_DOWN);
    ASSERT_EQ(v.current, 2);
    EXPECT_TRUE(v.skinNames.empty());
    EXPECT_TRUE(v.eventNames.empty());
    // The braces turn the characters into int, since a braced list in a range-for must have a
    // single element type.
    for (int key : {int{'1'}, int{'2'}, KEY_END, KEY_HOME, KEY_CLOSE, KEY_OPEN, KEY_R}) {
        SCOPED_TRACE(key);
        Press(key);
        EXPECT_EQ(v.animationIndex, 0);
        EXPECT_EQ(v.skinIndex, 0);
    }
    v.Update(0.1f);
    v.Draw();
    ASSERT_NE(log->Find("AnimationFile: 'broken', animation: , frame: 0/0, skin: "), nullptr);
    for (const char* header : {"List of all animations:", "Events:", "Slots:", "Skins:"})
        EXPECT_NE(log->Find(header), nullptr) << header;
    // List rows are written as a number, a dot and a name, so a text containing a dot and a space
    // would mean that one of the lists was not empty.
    for (const TextLog::Line& line : log->lines) EXPECT_EQ(line.text.find(". "), std::string::npos) << line.text;
    EXPECT_TRUE(onlyListed->lines.empty());
    // It is the shown one still: Page Up goes back from it.
    Press(KEY_PAGE_UP);
    EXPECT_EQ(v.current, 1);
}

// A digit selects the index one below it: '2' gives 1, while '3' and '9' give 2 and 8, which
// "pair" does not have, so index, animation and time stay as they were.
TEST_F(SpineAniViewTest, DigitKeysSetAnExistingAnimationOnly) {
    SpineAniView& v = Open();
    Press(KEY_PAGE_DOWN);  // "pair": two animations
    const struct {
        int key;
        int index;
        const char* animation;
    } cases[] = {{'2', 1, "second"}, {'3', 1, "second"}, {'9', 1, "second"}, {'1', 0, "first"}, {'3', 0, "first"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Moves the track off zero so that a restart can be seen. Over the ignored '3' and '9' the
        // time adds up to 0.8 s, still within the 2 s of "second", so looping does not disturb the
        // comparison.
        Shown().Update(true, 0.4f);
        const float time = TrackTime(Shown());
        Press(c.key);
        EXPECT_EQ(v.animationIndex, c.index);
        EXPECT_EQ(Shown().GetCurrentAnimationName(), c.animation);
        EXPECT_TRUE(Shown().IsLooping());
        // An existing one starts over; a missing one leaves the time alone.
        if (c.key == '3' || c.key == '9') {
            EXPECT_FLOAT_EQ(TrackTime(Shown()), time);
        } else {
            EXPECT_FLOAT_EQ(TrackTime(Shown()), 0.0f);
        }
    }
}

// End goes forward and Home back, and the index stops at both ends. Unlike a digit without an
// animation, a step that cannot move still starts the current animation again.
TEST_F(SpineAniViewTest, EndAndHomeStepThroughTheAnimationsAndRestartAtTheLimits) {
    SpineAniView& v = Open();
    Press(KEY_PAGE_DOWN);
    const struct {
        int key;
        int index;
        const char* animation;
    } cases[] = {{KEY_HOME, 0, "first"}, {KEY_END, 1, "second"}, {KEY_END, 1, "second"},
                 {KEY_HOME, 0, "first"}, {KEY_HOME, 0, "first"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Shown().Update(true, 0.5f);
        // Without time on the track, the zero expected after the key would prove nothing.
        ASSERT_GT(TrackTime(Shown()), 0.0f);
        Press(c.key);
        EXPECT_EQ(v.animationIndex, c.index);
        EXPECT_EQ(Shown().GetCurrentAnimationName(), c.animation);
        EXPECT_FLOAT_EQ(TrackTime(Shown()), 0.0f);
        EXPECT_TRUE(Shown().IsLooping());
    }
}

TEST_F(SpineAniViewTest, PageKeysChangeTheEntityStartingItsIndicesAndListsAfresh) {
    SpineAniView& v = Open();
    Press(KEY_PAGE_UP);
    EXPECT_EQ(v.current, 0);
    // Moves both indices off zero, so that the page keys have something to reset.
    Press('2');
    Press(KEY_CLOSE);
    ASSERT_EQ(v.animationIndex, 1);
    ASSERT_EQ(v.skinIndex, 1);

    Press(KEY_PAGE_DOWN);
    EXPECT_EQ(v.current, 1);
    EXPECT_EQ(v.animationIndex, 0);
    EXPECT_EQ(v.skinIndex, 0);
    EXPECT_EQ(v.skinNames, (std::vector<std::string>{"default"}));
    EXPECT_TRUE(v.eventNames.empty());

    Press(KEY_PAGE_UP);
    EXPECT_EQ(v.current, 0);
    EXPECT_EQ(v.animationIndex, 0);
    // The entity keeps the animation it had; its first skin is put on again.
    EXPECT_EQ(Shown().GetCurrentAnimationName(), "wave");
    EXPECT_EQ(Shown().GetSkeleton()->skin->name, "default");

    // Five presses from index 0 are more than the list has room for, so the last two must stay on
    // index 3.
    for (int i = 0; i < 5; ++i) Press(KEY_PAGE_DOWN);
    EXPECT_EQ(v.current, 3);
    EXPECT_EQ(v.eventNames, (std::vector<std::string>{"attack", "p"}));
    EXPECT_EQ(v.skinNames, (std::vector<std::string>{"default", "red"}));
}

// The plain keys move the scale by 0.01 and those with control move the time scale by 0.1. Both
// values belong to the entry and not to the entity.
TEST_F(SpineAniViewTest, KeypadPlusAndMinusChangeTheScaleOrWithControlTheTimeScaleUnlimited) {
    SpineAniView& v = Open();
    SpineAnimation& entry = *Shown().GetEntry();
    const struct {
        int key;
        bool control;
        float scale, timeScale;
    } cases[] = {{KEY_PAD_PLUS, false, 1.01f, 1.0f},
                 {KEY_PAD_MINUS, false, 0.99f, 1.0f},
                 {KEY_PAD_PLUS, true, 1.0f, 1.1f},
                 {KEY_PAD_MINUS, true, 1.0f, 0.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.control ? " with control" : ""));
        // Both values start at 1 in each case, so the one the key should not touch is checked as
        // well.
        entry.scale = entry.timeScale = 1.0f;
        engInput::Instance()->control = c.control ? 1 : 0;
        Press(c.key);
        EXPECT_FLOAT_EQ(entry.scale, c.scale);
        EXPECT_FLOAT_EQ(entry.timeScale, c.timeScale);
    }
    engInput::Instance()->control = 1;
    // The time scale has no lower bound: 0.05 - 0.1 gives -0.05, which is kept as a negative
    // value.
    entry.timeScale = 0.05f;
    Press(KEY_PAD_MINUS);
    EXPECT_FLOAT_EQ(entry.timeScale, -0.05f);
    (void)v;
}

TEST_F(SpineAniViewTest, SpacePausesAndResumesAndTheBracketsStepThroughTheSkins) {
    SpineAniView& v = Open();
    Press(KEY_SPACE);
    EXPECT_TRUE(Shown().stopped);
    const float time = TrackTime(Shown());
    v.Update(0.3f);
    EXPECT_FLOAT_EQ(TrackTime(Shown()), time);
    Press(KEY_SPACE);
    EXPECT_FALSE(Shown().stopped);
    v.Update(0.3f);
    // Only the 0.3 s after the second press are added; the 0.3 s that passed during the pause are
    // not made up for.
    EXPECT_FLOAT_EQ(TrackTime(Shown()), time + 0.3f);

    const struct {
        int key;
        int index;
        const char* skin;
    } cases[] = {{KEY_OPEN, 0, "default"}, {KEY_CLOSE, 1, "pale"}, {KEY_CLOSE, 1, "pale"}, {KEY_OPEN, 0, "default"}};
    // The first and third cases press a bracket at the end of the two skins, where the index stays
    // and the same skin remains on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Press(c.key);
        EXPECT_EQ(v.skinIndex, c.index);
        EXPECT_EQ(Shown().GetSkeleton()->skin->name, c.skin);
    }
}

// The draws the outfit takes, replayed from the same seed.
struct Draws {
    // Seeds the generator, notes the next five values and seeds it again, so that the following
    // key press receives the same five. Nothing may draw a random number between this and the
    // press.
    explicit Draws(unsigned seed) {
        Platform::rand_seed(seed);
        for (int& value : values) value = Platform::rand_int();
        Platform::rand_seed(seed);
    }
    int values[5];
};

TEST_F(SpineAniViewTest, TheRandomOutfitPicksAHeadMatchingHairAndATintDrawnBlueGreenRed) {
    SpineAniView& v = Open();
    for (unsigned seed : {1u, 2u, 77u, 1234u}) {
        SCOPED_TRACE(seed);
        const Draws draws(seed);
        Press(KEY_R);
        // One index serves both hair slots and is taken modulo the number of sides. A draw of 5
        // gives 5 % 2 = 1, so "s_long" goes with "c_long".
        const size_t k = static_cast<size_t>(draws.values[1]) % kSides.size();
        EXPECT_EQ(AttachmentOf(Shown(), "head"), kHeads[static_cast<size_t>(draws.values[0]) % kHeads.size()]);
        EXPECT_EQ(AttachmentOf(Shown(), "hair_s"), kSides[k]);
        EXPECT_EQ(AttachmentOf(Shown(), "hair_c"), kCaps[k]);
        // The colour takes its arguments as red, green, blue but the draws come in the opposite
        // order, so the fifth value is red and the third is blue. Modulo 256 keeps each in 0 to
        // 255; a draw of 300 gives 44.
        EXPECT_EQ(TintOf(Shown(), "hair_c"),
                  TBaseColor3<int>(draws.values[4] % 256, draws.values[3] % 256, draws.values[2] % 256));
    }
    (void)v;
}

TEST_F(SpineAniViewTest, TheRandomOutfitLeavesTheHairWhenTheCapsHaveNoMatchingIndex) {
    // Three sides and one cap: only a draw with remainder 0 finds a cap, while 1 and 2 have none
    // and leave both hair slots as they are. The figure is rewritten before Open so that the
    // viewer loads this one.
    PutDoll("anim/doll", "doll", {"s_a", "s_b", "s_c"}, {"head_a"}, {"c_a"});
    Open();
    // A seed whose hair draw falls past the one cap, one where it hits it.
    for (bool past : {true, false}) {
        // Tries seeds from 1 upwards until the second draw is of the wanted kind, so the test does
        // not depend on what the generator yields for a particular seed.
        unsigned seed = 1;
        while ((Draws(seed).values[1] % 3 != 0) != past) ++seed;
        SCOPED_TRACE(seed);
        // Starts both rounds from the second side, so that the matching round must visibly change
        // it to "s_a".
        Shown().SetAttachment("hair_s", "s_b");
        const Draws draws(seed);
        Press(KEY_R);
        EXPECT_EQ(AttachmentOf(Shown(), "head"), "head_a");
        EXPECT_EQ(AttachmentOf(Shown(), "hair_s"), past ? "s_b" : "s_a");
        EXPECT_EQ(AttachmentOf(Shown(), "hair_c"), "c_a");
        // One draw for the head, one for the hair, three for the tint.
        EXPECT_EQ(TintOf(Shown(), "hair_c"),
                  TBaseColor3<int>(draws.values[4] % 256, draws.values[3] % 256, draws.values[2] % 256));
    }
}

// Each step up divides the zoom by 0.9 and each step down multiplies by it, and the result is held
// within 0.3 and 2.5. Two down from 1 give 0.81; three up from 2.4 would give about 3.29 and stop
// at 2.5.
TEST_F(SpineAniViewTest, TheWheelZoomsValueFiveWithinItsLimits) {
    SpineAniView& v = Open();
    const struct {
        float start;
        int delta;
        // The limits apply after the step: 2.6 goes to 2.6 * 0.9 = 2.34, where limiting first
        // would give 2.25. The huge delta must also end at the limit.
        float zoom;
    } cases[] = {{1.0f, -2, 0.81f}, {1.0f, 1, 1.1111112f}, {2.4f, 3, 2.5f},  {0.35f, -5, 0.3f},
                 {2.6f, -1, 2.34f}, {1.0f, 0, 1.0f},       {1.0f, 1000000000, 2.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.delta));
        // Another index is chosen first to show that the wheel itself switches to the free zoom,
        // even with a delta of 0.
        scale->index = 0;
        scale->factors[Scale::FREE_ZOOM] = c.start;
        v.OnPointer(IEngine::MOUSE_WHEEL, 0, c.delta);
        EXPECT_EQ(scale->index, Scale::FREE_ZOOM);
        EXPECT_FLOAT_EQ(scale->factors[Scale::FREE_ZOOM], c.zoom);
        EXPECT_EQ(v.pan, vec2<float>());
    }
}

// The first drag event only notes its position and later ones add their distance from the last.
// The button press does not count as a start: pressed at (10, 10) and dragged to (12, 14), the pan
// is still zero.
TEST_F(SpineAniViewTest, ADragPansFromItsSecondMoveEvent) {
    struct Event {
        int kind, x, y;
    };
    const int DRAG = IEngine::MOUSE_DRAG;
    const struct {
        const char* name;
        std::vector<Event> events;
        vec2<float> pan;
    } cases[] = {
        {"one move", {{IEngine::MOUSE_LEFT_DOWN, 10, 10}, {DRAG, 12, 14}}, {0, 0}},
        {"two moves", {{DRAG, 12, 14}, {DRAG, 20, 9}}, {8, -5}},
        {"three moves", {{DRAG, 12, 14}, {DRAG, 20, 9}, {DRAG, 15, 30}}, {3, 16}},
        {"ended by a release", {{DRAG, 12, 14}, {IEngine::MOUSE_LEFT_UP, 20, 9}, {DRAG, 30, 30}}, {0, 0}},
        {"ended by a plain move", {{DRAG, 12, 14}, {IEngine::MOUSE_MOVE, 20, 9}, {DRAG, 30, 30}, {DRAG, 31, 29}},
         {1, -1}},
    };
    SpineAniView& v = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v.pan = vec2<float>();
        // A zero position stands for no drag under way. Without this reset the end of one case
        // would run into the next: "two moves" ends at (20, 9), so the first move of "three moves"
        // to (12, 14) would already pan by (-8, 5).
        v.lastPointer = vec2<int>();
        for (const Event& e : c.events) v.OnPointer(e.kind, e.x, e.y);
        EXPECT_EQ(v.pan, c.pan);
    }
}

TEST_F(SpineAniViewTest, AFrameDrawsTheSquaresTheEdgeMarkAndTheTextsAtTheirPlaces) {
    Screen screen(1000, 700);
    FontRegistry* fonts = FontRegistry::Instance();
    // With two fonts listed the texts go to the second, so the first log has to stay empty.
    auto* first = new TextLog();
    auto* log = new TextLog();
    fonts->fonts.push_back(first);
    fonts->fonts.push_back(log);
    SpineAniView& v = Open();
    scale->index = Scale::FREE_ZOOM;
    scale->factors[Scale::FREE_ZOOM] = 2.0f;
    // The centre is (500 + 10.4, 350 - 3.6) = (510.4, 346.4), drawn at (510, 346). The fractions
    // show that the lines land on whole pixels.
    v.pan = vec2<float>(10.4f, -3.6f);
    Press('2');
    // A quarter of a second into "wave" passes its event at 0.2 s. It is also where the frame text
    // comes from: 0.25 * 30 = 7.5 is shown as 7, and the length 0.5 * 30 as 15.
    v.Update(0.25f);
    ASSERT_EQ(Shown().currentEvent, "step");
    world.engine.ClearCalls();
    // Set to true so that the check after Draw proves that the frame turned it off.
    WorldZoomEnabled = true;
    v.Draw();
    EXPECT_FALSE(WorldZoomEnabled);

    // The lines in order with the colour each is drawn in.
    struct Line {
        std::vector<double> at, colour;
    };
    std::vector<Line> lines;
    std::vector<double> colour;
    bool filledBlack = false;
    // Walks the calls in order and remembers the last colour set, which is the one each line is
    // drawn in. Quads count only before the first line, as the black ground must lie beneath the
    // grid; the prefix test accepts any call whose name begins with DrawQuad.
    for (const auto& call : world.engine.Calls()) {
        if (call.name == "SetColor") colour = call.numbers;
        if (call.name == "DrawLine") lines.push_back({call.numbers, colour});
        if (call.name.rfind("DrawQuad", 0) == 0 && lines.empty())
            filledBlack = colour == std::vector<double>{0, 0, 0, 255};
    }
    EXPECT_TRUE(filledBlack);
    // Centre (510, 346), display scale 14, F = 840: the cross, five squares
    // of four sides each, then the mark.
    ASSERT_EQ(lines.size(), 2u + 5 * 4 + 2);
    const std::vector<double> blue{0, 0, 255, 255}, green{0, 255, 0, 255}, red{255, 0, 0, 255};
    EXPECT_EQ(lines[0].at, (std::vector<double>{510, 0, 510, 700}));
    EXPECT_EQ(lines[1].at, (std::vector<double>{0, 346, 1000, 346}));
    // Four squares are centred, so the left side is 510 less half the length: 510 - 840 = -330 for
    // side 1680. The second one, of side F, stands on the centre line instead: its foot is at -494
    // + 840 = 346.
    const struct {
        double left, top, side;
        std::vector<double> colour;
    } squares[] = {{90, -74, 840, blue},
                   {90, -494, 840, blue},
                   {-330, -494, 1680, blue},
                   {-1170, -1334, 3360, green},
                   {-2010, -2174, 5040, red}};
    for (size_t s = 0; s < 5; ++s) {
        SCOPED_TRACE(s);
        const Line& top = lines[2 + 4 * s];
        // The four lines of a square begin with its top edge, and the third is its foot, of which
        // the starting height is compared.
        EXPECT_EQ(top.at, (std::vector<double>{squares[s].left, squares[s].top, squares[s].left + squares[s].side,
                                               squares[s].top}));
        EXPECT_EQ(lines[2 + 4 * s + 2].at[1], squares[s].top + squares[s].side);
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(lines[2 + 4 * s + k].colour, squares[s].colour);
    }
    EXPECT_EQ(lines[0].colour, blue);
    const vec2<float> p = Shown().GetBonePosition("edge", 1, 14.0f);
    ASSERT_NE(p, vec2<float>());
    // The bone is moved by the centre and the sum multiplied by the zoom of 2. The arms of 10
    // pixels are not multiplied.
    const double mx = (p.x + 510.0f) * 2.0f, my = (p.y + 346.0f) * 2.0f;
    EXPECT_EQ(lines[22].at, (std::vector<double>{mx - 10, my, mx + 10, my}));
    EXPECT_EQ(lines[23].at, (std::vector<double>{mx, my - 10, mx, my + 10}));
    EXPECT_EQ(lines[22].colour, red);
    EXPECT_EQ(lines[23].colour, red);

    EXPECT_TRUE(first->lines.empty());
    // Rows of a list are 15 pixels apart. Only the event equal to the entity's current one is red,
    // here "2. step".
    const struct {
        float x, y;
        const char* text;
        bool red;
    } texts[] = {
        {20, 30, "AnimationFile: 'doll', animation: wave, frame: 7/15, skin: default", false},
        {20, 65, "scale: 1", false},
        {20, 80, "time scale: 1", false},
        {20, 100, "List of all animations:", false},
        {20, 115, "1. idle", false},
        {20, 130, "2. wave", false},
        {240, 100, "Events:", false},
        {240, 115, "1. blink", false},
        {240, 130, "2. step", true},
        {700, 90, "Slots:", false},
        {700, 105, "1. hair_s", false},
        {700, 120, "2. head", false},
        {700, 135, "3. hair_c", false},
        {850, 90, "Skins:", false},
        {850, 105, "1. default", false},
        {850, 120, "2. pale", false},
    };
    // Stops the test on a different number of texts, since the loop reads both lists by the same
    // index.
    ASSERT_EQ(log->lines.size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i].text);
        const TextLog::Line& line = log->lines[i];
        EXPECT_EQ(line.text, texts[i].text);
        EXPECT_FLOAT_EQ(line.x, texts[i].x);
        EXPECT_FLOAT_EQ(line.y, texts[i].y);
        EXPECT_EQ(line.r, 255);
        EXPECT_EQ(line.g, texts[i].red ? 0 : 255);
        EXPECT_EQ(line.b, texts[i].red ? 0 : 255);
    }

    // Once the event has passed every line is white.
    v.Update(0.01f);
    // Empties the log so that Find cannot return the red line of the earlier frame.
    log->lines.clear();
    v.Draw();
    const TextLog::Line* step = log->Find("2. step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->g, 255);
}

TEST_F(SpineAniViewTest, WithoutAFontOrEntitiesAFrameDrawsOnlyTheGrid) {
    Screen screen(800, 600);
    // Replaces the registry before Open, so the viewer starts with no entries and has no current
    // entity.
    spinetest::PutRegistry(world.engine, "");
    SpineAniView& v = Open();
    EXPECT_TRUE(v.entities.empty());
    EXPECT_EQ(v.GetCurrentEntity(), nullptr);
    // Each of these keys acts on the shown entity or the list, and none may fail when there is
    // neither.
    for (int key : {int{'1'}, KEY_SPACE, KEY_END, KEY_PAGE_DOWN, KEY_R, KEY_PAD_PLUS, KEY_CLOSE}) Press(key);
    v.Update(0.1f);
    world.engine.ClearCalls();
    v.Draw();
    // Two lines for the cross and five squares of four sides make 22. The mark's two lines are
    // absent because there is no skeleton to take the bone from.
    EXPECT_EQ(world.engine.CallsNamed("DrawLine").size(), 22u);
}

}  // namespace spineviewtest
