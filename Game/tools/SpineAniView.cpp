/*
 * Shows one skeleton at a time over a set of scale guides and lets keys and pointer change what is
 * shown. The constructor fills the entity list once; from then on current picks the entity, and
 * animationIndex and skinIndex pick within it. ShowEntity must be used to change current, because
 * it resets both indices and reads the lists that belong to the new entity. OnPointer writes pan
 * and the free zoom of the shared Scale object, and Draw works out its centre and scale from pan
 * and the Scale zoom on each call.
 */
#include "tools/SpineAniView.h"

#include <cmath>

#include "Platform.h"
#include "data/Scale.h"
#include "framework/app/engGameApp.h"
#include "framework/core/Colors.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/ui/engInput.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engFont.h"
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/SkeletonData.h"

namespace {
namespace viewer {

constexpr int KEY_SPACE = 32;
constexpr int KEY_PAGE_UP = 33;
constexpr int KEY_PAGE_DOWN = 34;
constexpr int KEY_END = 35;
constexpr int KEY_HOME = 36;
constexpr int KEY_DIGIT_1 = 49;
constexpr int KEY_DIGIT_9 = 57;
constexpr int KEY_R = 82;
constexpr int KEY_PAD_PLUS = 107;
constexpr int KEY_PAD_MINUS = 109;
constexpr int KEY_BRACKET_OPEN = 219;
constexpr int KEY_BRACKET_CLOSE = 221;

constexpr float MIN_ZOOM = 0.3f;
constexpr float MAX_ZOOM = 2.5f;
constexpr float ZOOM_OUT = 0.9f;
// The exact inverse of ZOOM_OUT, so one notch in and one notch out end at the starting zoom, apart
// from rounding.
constexpr float ZOOM_IN = 1.0f / 0.9f;

const TBaseColor<int> kBlack(0, 0, 0, 255);
const TBaseColor<int> kWhite(255, 255, 255, 255);
const TBaseColor<int> kBlue(0, 0, 255, 255);
const TBaseColor<int> kGreen(0, 255, 0, 255);
const TBaseColor<int> kRed(255, 0, 0, 255);

engFont* TextFont() { return FontRegistry::Instance()->GetListedFont(1); }

// A null font draws nothing, so callers can pass the result of TextFont without a test.
void Text(engFont* font, float x, float y, const std::string& text) {
    if (font) font->DrawTransformed(vec2<float>(x, y), text.c_str(), 0.0f, vec2<float>(1.0f, 1.0f));
}

// One "k. name" line per name under a header at (x, y).
void List(engFont* font, DrawHelper& draw, float x, float y, const char* header,
          const std::vector<std::string>& names, const std::string* red) {
    draw.SetColor(kWhite);
    Text(font, x, y, header);
    // Counting from 1 gives both the printed number and the row: with y = 100 the header stands at
    // 100, the first name at 115 and the second at 130.
    for (size_t k = 1; k <= names.size(); ++k) {
        const std::string& name = names[k - 1];
        const bool marked = red && name == *red;
        if (marked) draw.SetColor(kRed);
        std::string line = "%1. %2";
        FormatArgInt(line, static_cast<int>(k));
        FormatArg(line, name);
        Text(font, x, y + 15.0f * static_cast<float>(k), line);
        // Back to white at once, since the colour stays set in the draw helper and would also tint
        // the following lines.
        if (marked) draw.SetColor(kWhite);
    }
}

}  // namespace viewer
}  // namespace

SpineAniView::SpineAniView() {
    // Registers itself as the singleton; the viewer shows freshly read data.
    SpineAnimator* animator = new SpineAnimator();
    for (const Ref<SpineAnimation>& animation : animator->animations) {
        Ref<SpineAnimationEntity> entity(animator->CreateEntity(animation.Get()));
        // Entries without an entity are skipped, so positions in entities need not match positions
        // in the animator's list. An entity that fails EnsureCreated below is still added and can
        // be paged to.
        if (!entity) continue;
        // Slot tints live on the created skeleton: one given before would be
        // lost when it is made.
        if (entity->EnsureCreated()) {
            entity->SetSlotColor("hair_c", TBaseColor3<int>(0, 255, 0));
            skel::SkeletonData* data = entity->GetSkeletonData();
            if (data && !data->animations.empty()) entity->SetAnimation(data->animations.front().get(), true);
        }
        entities.push_back(entity);
    }
    // Also correct for an empty list: GetCurrentEntity then returns null and the name lists stay
    // empty.
    ShowEntity(0);
}

SpineAniView::~SpineAniView() = default;

SpineAnimationEntity* SpineAniView::GetCurrentEntity() const {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number.
    if (current < 0 || static_cast<size_t>(current) >= entities.size()) return nullptr;
    return entities[static_cast<size_t>(current)].Get();
}

void SpineAniView::ShowEntity(int index) {
    current = index;
    // Indices and lists are cleared before the null test, so they never describe the entity shown
    // before, even when the new index has no entity.
    animationIndex = 0;
    skinIndex = 0;
    skinNames.clear();
    eventNames.clear();
    SpineAnimationEntity* entity = GetCurrentEntity();
    if (!entity) return;
    skinNames = entity->GetSkinNames();
    eventNames = entity->GetEventNames();
    if (!skinNames.empty()) entity->SetSkin(skinNames.front());
}

void SpineAniView::Update(float dt) {
    if (SpineAnimationEntity* entity = GetCurrentEntity()) entity->Update(true, dt);
}

void SpineAniView::Draw() {
    // This flag is shared with other modes, and WorldEditor::Update sets it to true, so it is
    // cleared on each draw and not just once.
    WorldZoomEnabled = false;
    if (!g_AppContext) return;
    const int* screen = g_AppContext->GetScreenSize();
    const int w = screen[0], h = screen[1];
    const float z = Scale::Instance()->GetZoom();
    DrawHelper& draw = *DrawHelper::Instance();

    draw.SetColor(viewer::kBlack);
    draw.FillRect(w, h);

    // Integer halving and the rounded pan keep the centre on whole pixels: a width of 1025 and a
    // pan of 3.4 give 512 + 3 = 515.
    const vec2<float> c(static_cast<float>(w / 2) + std::round(pan.x), static_cast<float>(h / 2) + std::round(pan.y));
    const float d = 7.0f * z;
    // One guide unit. At zoom 1, d is 7 and f is 420, so the blue boxes are 420 and 840 wide, the
    // green one 1680 and the red one 2520. They grow with the same d as the skeleton, so its size
    // relative to them does not change with the zoom.
    const float f = 60.0f * d;
    draw.SetColor(viewer::kBlue);
    draw.DrawLine(vec2<float>(c.x, 0.0f), vec2<float>(c.x, static_cast<float>(h)));
    draw.DrawLine(vec2<float>(0.0f, c.y), vec2<float>(static_cast<float>(w), c.y));
    draw.DrawRect(c.x - f / 2, c.y - f / 2, f, f, false);
    // Same size as the box before, but raised by half a unit so that its lower edge lies on the
    // horizontal axis.
    draw.DrawRect(c.x - f / 2, c.y - f, f, f, false);
    draw.DrawRect(c.x - f, c.y - f, 2 * f, 2 * f, false);
    draw.SetColor(viewer::kGreen);
    draw.DrawRect(c.x - 2 * f, c.y - 2 * f, 4 * f, 4 * f, false);
    draw.SetColor(viewer::kRed);
    draw.DrawRect(c.x - 3 * f, c.y - 3 * f, 6 * f, 6 * f, false);

    SpineAnimationEntity* entity = GetCurrentEntity();
    // The background and guides are already drawn here, so an empty list still gives a cleared
    // screen with axes.
    if (!entity) return;
    draw.SetColor(viewer::kWhite);
    // The same d goes to GetBonePosition below, so the bone is looked up at the scale the skeleton
    // is drawn with.
    entity->SetScale(d);
    entity->Draw(c, false, 0.0f);

    const vec2<float> p = entity->GetBonePosition("edge", 1, d);
    const vec2<float> m((p.x + c.x) * z, (p.y + c.y) * z);
    draw.SetColor(viewer::kRed);
    draw.DrawLine(vec2<float>(m.x - 10, m.y), vec2<float>(m.x + 10, m.y));
    draw.DrawLine(vec2<float>(m.x, m.y - 10), vec2<float>(m.x, m.y + 10));

    draw.SetColor(viewer::kWhite);
    engFont* font = viewer::TextFont();
    const SpineAnimation* entry = entity->GetEntry();
    std::string status = "AnimationFile: '%1', animation: %2, frame: %3/%4, skin: %5";
    FormatArg(status, entry ? std::string(entry->name.c_str()) : std::string());
    FormatArg(status, entity->GetCurrentAnimationName());
    const skel::TrackEntry* track = entity->GetTrack();
    // Both the track and its animation can be absent; the frame counter then reads 0/0. Otherwise
    // times in seconds are multiplied by the frame rate and cut to whole frames.
    const bool playing = track && track->animation;
    FormatArgInt(status, playing ? static_cast<int>(track->time * SpineAnimationEntity::FRAMES_PER_SECOND) : 0);
    FormatArgInt(status,
                 playing ? static_cast<int>(track->animation->duration * SpineAnimationEntity::FRAMES_PER_SECOND) : 0);
    // The list may have no skin at the index (a skeleton that failed to load).
    const bool hasSkin = skinIndex >= 0 && static_cast<size_t>(skinIndex) < skinNames.size();
    FormatArg(status, hasSkin ? skinNames[static_cast<size_t>(skinIndex)] : std::string());
    viewer::Text(font, 20, 30, status);
    std::string scale = "scale: %1";
    FormatArgFloat(scale, entry ? entry->scale : 0.0f);
    viewer::Text(font, 20, 65, scale);
    std::string timeScale = "time scale: %1";
    FormatArgFloat(timeScale, entry ? entry->timeScale : 0.0f);
    viewer::Text(font, 20, 80, timeScale);

    // A null pointer switches the red marking off in List. Otherwise the name is compared by
    // value, so an event that appears in the list lights up for as long as the entity keeps it in
    // currentEvent.
    const std::string* fired = entity->currentEvent.empty() ? nullptr : &entity->currentEvent;
    viewer::List(font, draw, 20, 100, "List of all animations:", entity->GetAnimationNames(), nullptr);
    viewer::List(font, draw, 240, 100, "Events:", entity->GetEventNames(), fired);
    viewer::List(font, draw, static_cast<float>(w - 300), 90, "Slots:", entity->GetSlotNames(), nullptr);
    viewer::List(font, draw, static_cast<float>(w - 150), 90, "Skins:", entity->GetSkinNames(), nullptr);
}

void SpineAniView::SetAnimationAt(SpineAnimationEntity& entity, int index) {
    const std::vector<std::string> names = entity.GetAnimationNames();
    // An index without an animation changes nothing, neither animationIndex nor what is playing.
    // Pressing 9 on a skeleton with four animations asks for index 8 and ends here.
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return;
    animationIndex = index;
    entity.SetAnimationByName(names[static_cast<size_t>(index)].c_str(), true);
}

void SpineAniView::DressAtRandom(SpineAnimationEntity& entity) {
    std::vector<std::string> heads = entity.GetAttachmentNames("head");
    if (!heads.empty()) entity.SetAttachment("head", *PickRandomString(heads));
    const std::vector<std::string> caps = entity.GetAttachmentNames("hair_c");
    const std::vector<std::string> sides = entity.GetAttachmentNames("hair_s");
    if (!sides.empty()) {
        const size_t k = static_cast<size_t>(Platform::rand_int()) % sides.size();
        // One index picks both hair parts, so side and cap come from the same position in their
        // lists. If there are more sides than caps, an index past the caps leaves both as they
        // were: with five sides and three caps, k = 4 changes nothing.
        if (k < caps.size()) {
            entity.SetAttachment("hair_s", sides[k]);
            entity.SetAttachment("hair_c", caps[k]);
        }
    }
    // Each component is drawn in its own statement, which fixes the order of the random calls; as
    // arguments of one call their order would be left to the compiler. The tint is applied even
    // when no hair part was changed.
    const int blue = Platform::rand_int() % 256;
    const int green = Platform::rand_int() % 256;
    const int red = Platform::rand_int() % 256;
    entity.SetSlotColor("hair_c", TBaseColor3<int>(red, green, blue));
}

void SpineAniView::OnKey(int key, bool pressed) {
    // Acts on the press alone, so a key does not fire a second time on release.
    if (!pressed) return;
    SpineAnimationEntity* entity = GetCurrentEntity();
    if (!entity) return;
    SpineAnimation* entry = entity->GetEntry();
    const bool control = engInput::Instance()->control != 0;
    if (key >= viewer::KEY_DIGIT_1 && key <= viewer::KEY_DIGIT_9) {
        // Digits count from 1 and the list from 0: key 49 minus 49 is index 0.
        SetAnimationAt(*entity, key - viewer::KEY_DIGIT_1);
        return;
    }
    switch (key) {
        case viewer::KEY_SPACE: entity->stopped = !entity->stopped; break;
        case viewer::KEY_PAGE_UP:
            if (current > 0) ShowEntity(current - 1);
            break;
        case viewer::KEY_PAGE_DOWN:
            if (static_cast<size_t>(current) + 1 < entities.size()) ShowEntity(current + 1);
            break;
        case viewer::KEY_END: {
            const int count = static_cast<int>(entity->GetAnimationNames().size());
            // At the last animation the index stays and the same animation is set again. With no
            // animations count - 1 is -1, index 0 is passed on, and SetAnimationAt rejects it.
            SetAnimationAt(*entity, animationIndex < count - 1 ? animationIndex + 1 : animationIndex);
            break;
        }
        case viewer::KEY_HOME: SetAnimationAt(*entity, animationIndex > 0 ? animationIndex - 1 : animationIndex); break;
        case viewer::KEY_R: DressAtRandom(*entity); break;
        case viewer::KEY_PAD_PLUS:
            // The change goes into the entry, the animation's data, and not into the entity.
            // Control chooses between the two values, so one press never alters both.
            if (entry && control) entry->timeScale += 0.1f;
            if (entry && !control) entry->scale += 0.01f;
            break;
        case viewer::KEY_PAD_MINUS:
            if (entry && control) entry->timeScale -= 0.1f;
            if (entry && !control) entry->scale -= 0.01f;
            break;
        case viewer::KEY_BRACKET_OPEN:
            // The upper limit is tested before the decrement, hence <= and not <: afterwards the
            // index is below the size and can be used to read the list.
            if (skinIndex > 0 && static_cast<size_t>(skinIndex) <= skinNames.size()) {
                --skinIndex;
                entity->SetSkin(skinNames[static_cast<size_t>(skinIndex)]);
            }
            break;
        case viewer::KEY_BRACKET_CLOSE:
            // Adding 1 on the left avoids size() - 1, which would wrap to a huge number for an
            // entity without skins.
            if (static_cast<size_t>(skinIndex) + 1 < skinNames.size()) {
                ++skinIndex;
                entity->SetSkin(skinNames[static_cast<size_t>(skinIndex)]);
            }
            break;
        default: break;
    }
}

void SpineAniView::OnPointer(int kind, int x, int y) {
    if (kind == IEngine::MOUSE_WHEEL) {
        Scale* scale = Scale::Instance();
        float zoom = scale->factors[Scale::FREE_ZOOM];
        // For the wheel y carries the signed number of notches. It is widened before the sign
        // change because the smallest int has no positive counterpart.
        const long long notches = y < 0 ? -static_cast<long long>(y) : y;
        // Past the limit in the wheel's direction further notches cannot
        // change the clamped result.
        for (long long i = 0; i < notches; ++i) {
            if (y < 0 ? zoom < viewer::MIN_ZOOM : zoom > viewer::MAX_ZOOM) break;
            zoom *= y < 0 ? viewer::ZOOM_OUT : viewer::ZOOM_IN;
        }
        // Needed although the loop checks the limits, as the last step can overshoot: 0.31 times
        // 0.9 is 0.279, which is brought back to 0.3. Starting from 1.0, three notches out give
        // 0.729 and need no clamping.
        zoom = zoom < viewer::MIN_ZOOM ? viewer::MIN_ZOOM : (zoom > viewer::MAX_ZOOM ? viewer::MAX_ZOOM : zoom);
        scale->index = Scale::FREE_ZOOM;
        scale->factors[Scale::FREE_ZOOM] = zoom;
        return;
    }
    if (kind == IEngine::MOUSE_DRAG) {
        // The first drag event has no earlier point to measure from, so it just records its
        // position. After that the pan follows the difference: from (100, 50) to (103, 48) it
        // moves by 3 and -2.
        if (lastPointer.x != 0 || lastPointer.y != 0) {
            pan.x += static_cast<float>(x - lastPointer.x);
            pan.y += static_cast<float>(y - lastPointer.y);
        }
        lastPointer = vec2<int>(x, y);
        return;
    }
    // Events other than wheel and drag end the drag, so the next one does not jump by the distance
    // moved in between. The wheel returns earlier and leaves a drag under way.
    lastPointer = vec2<int>(0, 0);
}
