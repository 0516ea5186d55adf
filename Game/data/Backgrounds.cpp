/*
 * Builds background layers from XML, moves them with time and draws them against the view. Load
 * replaces the layer list; SetPhase then creates the skeletons and starts their animations, and
 * Update advances them along with the clouds. DrawInOrder walks the list from back to front, and
 * each layer picks one way to draw its pictures. Clouds come into being on their first draw,
 * because their starting places depend on the picture and viewport sizes.
 */
#include "data/Backgrounds.h"

#include <cmath>

#include "data/ValueRange.h"
#include "data/XmlLoader.h"
#include "framework/app/engGameApp.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "skeleton/AnimationState.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

// Both sizes are 0 without an application, and the callers' tile loops then place nothing to the
// right of the first tile.
void ScreenSize(int& vw, int& vh) {
    vw = vh = 0;
    if (!g_App) return;
    vw = g_App->GetScreenSize()[0];
    vh = g_App->GetScreenSize()[1];
}

void DrawWhiteQuad(int texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   int alpha) {
    DrawHelper* helper = DrawHelper::Instance();
    helper->SetColor(TBaseColor3<int>(255, 255, 255), alpha);
    QuadVertices quad;
    quad.texture = texture;
    // The corners go round from the top left, each with its matching texture corner; a different
    // order would twist the quad.
    quad.vertices[0] = {x0, y0, u0, v0};
    quad.vertices[1] = {x1, y0, u1, v0};
    quad.vertices[2] = {x1, y1, u1, v1};
    quad.vertices[3] = {x0, y1, u0, v1};
    helper->DrawQuad(quad);
}

}  // namespace

// The list holds plain owning pointers, so the layers must be deleted by hand.
Backgrounds::~Backgrounds() { DeleteLayers(); }

void Backgrounds::DeleteLayers() {
    for (BackgroundLayer* layer : layers) delete layer;
    layers.clear();
}

void Backgrounds::Load(const std::string& planet) {
    PlanetTypes* planets = PlanetTypes::Instance();
    const int id = planets->FindByName(HashStringBase<32>(planet));
    std::string path = "backgrounds/%1/layers";
    FormatArg(path, id < 0 ? "" : planets->GetPlanetName(id));
    LoadLayers(XmlLoader::Instance()->templates.root.FindElement(path.c_str()));
}

void Backgrounds::LoadLayers(const engXmlNode& element) {
    // The old layers go before the null check, so a planet without a description ends up with no
    // layers rather than the previous planet's.
    DeleteLayers();
    if (!element) return;
    for (engXmlNode child = element.FirstChildElement("layer"); child; child = child.NextSiblingElement("layer")) {
        BackgroundLayer* layer = new BackgroundLayer();
        layer->LoadFromXml(child);
        layers.push_back(layer);
    }
}

void Backgrounds::Update(float seconds) {
    for (BackgroundLayer* layer : layers) {
        // Positions only drift here; DrawClouds brings a cloud back once it has left the viewport.
        for (BackgroundCloud& cloud : layer->clouds) cloud.x += cloud.speed * seconds;
        if (layer->skeleton) layer->skeleton->Update(true, seconds);
    }
}

void Backgrounds::SetPhase(const std::string& name, bool loop, float progress) {
    phase = name;
    phaseLoop = loop;
    phaseProgress = progress;
    for (BackgroundLayer* layer : layers) {
        // A skeleton is created on the first phase set after loading. One that was not found is
        // looked up again at the next call.
        if (!layer->skeleton && !layer->skeletonName.empty()) {
            SpineAnimator* animator = SpineAnimator::Instance();
            if (SpineAnimation* found = animator->FindAnimation(HashStringBase<32>(layer->skeletonName)))
                layer->skeleton = animator->CreateEntity(found);
        }
        if (!layer->skeleton) continue;
        SpineAnimationEntity& entity = *layer->skeleton;
        entity.SetAnimationByName(layer->animations.Get(HashStringBase<32>(name)).c_str(), loop);
        const skel::TrackEntry* track = entity.GetTrack();
        // The animation must be set first, since the time skipped comes from the new track:
        // progress 0.25 of an endTime of 8 advances it by 2 seconds.
        if (progress > 0.0f && track && entity.GetState()) entity.GetState()->Update(progress * track->endTime);
    }
}

void Backgrounds::DrawSpine(const vec2<float>& view) {
    for (BackgroundLayer* layer : layers)
        if (layer) layer->DrawSkeleton(view);
}

void Backgrounds::DrawInOrder(const vec2<float>& view, const int alphas[BackgroundLayer::PHASE_COUNT],
                              const int band[2]) {
    // A skeleton drawn after every picture would stand in front of the
    // scenery listed after it (the sun over the hills).
    for (BackgroundLayer* layer : layers) {
        if (!layer) continue;
        // Up to three pictures of one layer are blended over each other before the next layer
        // starts; a phase with alpha 0 costs no draw.
        for (int phase = 0; phase < BackgroundLayer::PHASE_COUNT; ++phase)
            if (alphas[phase] > 0) layer->Draw(view, phase, alphas[phase], band);
        layer->DrawSkeleton(view);
    }
}

void BackgroundLayer::DrawSkeleton(const vec2<float>& view) {
    const int sw = skeletonWidth;
    const int sh = skeletonHeight;
    // Tiles step by sw - 1: below 2 the walk would never advance.
    if (!skeleton || !repeat || sw < 2) return;
    int vw = 0;
    int vh = 0;
    ScreenSize(vw, vh);
    // On a screen 1080 high, a tile 300 high with offset 20 and a view shift of 10 has its top at
    // 1080 - 300 - 20 + 10 = 770.
    const float top = static_cast<float>(vh - sh) - offset.y + parallaxRatio.y * view.y;
    if (top > static_cast<float>(vh)) return;
    const float half = static_cast<float>(sw / 2);
    const float bottom = top + static_cast<float>(sh);
    std::vector<vec2<float>> positions;
    // fmod keeps the sign of the view shift, so a negative remainder is moved up by one tile: with
    // sw 200, a shift of -50 becomes 150. That is the right edge of the tile that enters from the
    // left.
    float p = std::fmod(parallaxRatio.x * view.x, static_cast<float>(sw));
    if (p != 0.0f) {
        if (p <= 0.0f) p += static_cast<float>(sw);
        positions.emplace_back(p - half, bottom);
    }
    // Here x is the right edge of the last tile placed. From 150 with sw 200 the next edge is 349,
    // so the tile covers 149 to 349 and overlaps its neighbour by one pixel, which hides the seam.
    // Positions are the bottom centre of each tile, hence the half width taken off.
    for (float x = p; static_cast<float>(vw) > x;) {
        x += static_cast<float>(sw - 1);
        positions.emplace_back(x - half, bottom);
    }
    skeleton->SetScale(1.0f);
    for (const vec2<float>& at : positions) {
        // A cloud layer drawn earlier may have left its own alpha in the engine's colour.
        if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
        skeleton->Draw(at, false, 0.0f);
    }
}

void BackgroundLayer::LoadFromXml(const engXmlNode& element) {
    fullscreen = ReadAttributeBool(element, "fullscreen", false);
    repeat = ReadAttributeBool(element, "repeat", false);
    scale = 1.0f;
    element.GetAttributeFloat("scale", scale);
    offset = ReadAttributeVec2(element, "offset", 0.0f, 0.0f);
    // Not a direction: x and y are the two ends of the cloud speed range used by DrawClouds.
    velocity = ReadAttributeVec2(element, "velocity", 0.0f, 0.0f);
    color = ReadXmlColor(element, "color", 0, 0, 0, 255);
    parallaxRatio = ReadAttributeVec2(element, "parallax_ratio", 0.1f, 0.1f);
    cloud = ReadAttributeString(element, "type", "") == "cloud" ? 1 : 0;
    static const char* phases[PHASE_COUNT] = {"day", "sunset", "night"};
    for (int phase = 0; phase < PHASE_COUNT; ++phase) {
        const std::string file = ReadAttributeString(element.FirstChildElement(phases[phase]), "file", "");
        // A phase without a file keeps a null picture, which Draw skips.
        pictures[phase] = file.empty() ? nullptr : Ref<iqMPImage>(new iqMPImage(file));
    }
    skeletonName = ReadAttributeString(element, "spine", "");
    // The tile size and animation names matter only with a skeleton; without one, DrawSkeleton
    // returns before using the size.
    if (skeletonName.empty()) return;
    const vec2<float> size = ReadAttributeVec2(element, "spine_size", 0.0f, 0.0f);
    skeletonWidth = RoundHalfUp(size.x);
    skeletonHeight = RoundHalfUp(size.y);
    // The tag name is the phase and its "anim" the animation, so a child "night" with anim "x"
    // makes SetPhase("night") play "x".
    for (engXmlNode anim = element.FirstChildElement("anims").FirstChildElement(); anim;
         anim = anim.NextSiblingElement())
        animations.Get(HashStringBase<32>(anim.GetName())) = ReadAttributeString(anim, "anim", "");
}

void BackgroundLayer::Draw(const vec2<float>& view, int phase, int alpha, const int band[2]) {
    if (alpha < 1 || phase < 0 || phase >= PHASE_COUNT || !pictures[phase]) return;
    iqMPImage& picture = *pictures[phase];
    int vw = 0;
    int vh = 0;
    ScreenSize(vw, vh);
    // The first matching kind wins: a layer marked both fullscreen and repeat is drawn as
    // fullscreen, and a repeating one is never drawn as clouds.
    if (fullscreen) {
        const float bottom = static_cast<float>(band[1] > 0 ? band[1] : vh);
        const float top = static_cast<float>(band[0]);
        const float height = vh > 0 ? static_cast<float>(vh) : 1.0f;
        // The texture is cut to match the band instead of being squeezed into it: a band from 270
        // to 540 on a screen 1080 high shows v 0.25 to 0.5.
        DrawWhiteQuad(picture.GetTexture(), 0.0f, top, static_cast<float>(vw), bottom, 0.0f, top / height, 1.0f,
                      bottom / height, alpha);
    } else if (repeat) {
        DrawRepeating(picture, view, alpha, band, vw, vh);
    } else if (cloud) {
        DrawClouds(picture, view, alpha);
    }
}

// Fills the screen width with copies of the picture: a cut tile at the left when the view shift
// needs one, then whole tiles, then a cut one at the right.
void BackgroundLayer::DrawRepeating(iqMPImage& picture, const vec2<float>& view, int alpha, const int band[2], int vw,
                                    int vh) {
    if (!picture.Load()) return;
    const vec2<int>& size = picture.GetSize();
    if (size.x <= 0 || size.y <= 0) return;
    const float screenWidth = static_cast<float>(vw);
    // Pictures are drawn for a screen 1080 high: one of 1000 by 540 on a screen 1440 high becomes
    // H 720 and W about 1333, its shape kept.
    const float H = static_cast<float>(size.y) * static_cast<float>(vh) / 1080.0f;
    const float W = static_cast<float>(size.x) / static_cast<float>(size.y) * H;
    if (W <= 0.0f) return;
    const float top = parallaxRatio.y * view.y + (static_cast<float>(vh) - H - offset.y);
    if (top > static_cast<float>(vh)) return;
    float height = H;
    float lower = 1.0f;
    // The part below the band's bottom is cut off, not squashed: with H 400, top 600 and a bottom
    // of 800, height is 200 and lower 0.5.
    if (band[1] > 0 && H > static_cast<float>(band[1]) - top) {
        height = static_cast<float>(band[1]) - top;
        lower = height / H;
    }
    const int texture = picture.GetTexture();
    // Half a drawn pixel in texture units. Pulling both side edges in by this much keeps filtering
    // from mixing in the opposite edge at the seams.
    const float e = 0.5f / W;
    float p = std::fmod(parallaxRatio.x * view.x, W);
    if (p != 0.0f) {
        if (p <= 0.0f) p += W;
        // Only the right part of the tile is on screen: with W 400 and p 100 it starts at u 0.75,
        // plus the inset.
        const float left = (W - p) / W + e;
        float right = 1.0f - e;
        // The tile can be wider than the screen: W 2000, p 1800 and a screen of 1600 end it at u
        // 0.9. Setting p to the screen width also stops the loop below from drawing.
        if (p > screenWidth) {
            right = 1.0f - (p - screenWidth) / W - e;
            p = screenWidth;
        }
        DrawWhiteQuad(texture, 0.0f, top, p, top + height, left, 0.0f, right, lower, alpha);
    }
    for (float x = p; screenWidth > x; x += W) {
        float w = screenWidth - x;
        if (w == 0.0f) break;
        float right;
        if (w > W) {
            w = W;
            right = 1.0f - e;
        } else {
            // The last tile shows only its left part: 100 pixels left of a W of 400 end at u 0.25,
            // less the inset.
            right = w / W - e;
        }
        DrawWhiteQuad(texture, x, top, x + w, top + height, e, 0.0f, right, lower, alpha);
    }
}

// The phases of a layer share one list of clouds, so the clouds stay in place while day and night
// pictures blend.
void BackgroundLayer::DrawClouds(iqMPImage& picture, const vec2<float>& view, int alpha) {
    if (!picture.Load()) return;
    const int pw = picture.GetSize().x;
    const int ph = picture.GetSize().y;
    // Clouds follow the view at a fixed seventh of its movement. The share is added only when
    // drawing, so stored positions do not depend on the view.
    const float shareX = view.x * (1.0f / 7.0f);
    const float shareY = view.y * (1.0f / 7.0f);
    const vec2<int> viewport = CurrentWorld ? CurrentWorld->viewportSize : vec2<int>();
    if (clouds.empty()) {
        const int count = 1 + RandomRange(0, 1);
        for (int i = 0; i < count; ++i) {
            BackgroundCloud made;
            // The sign is turned, so positive velocities drift to the left: a range of 20 to 40
            // gives speeds from -20 to -40.
            made.speed = -static_cast<float>(RandomRange(TruncateToInt(velocity.x), TruncateToInt(velocity.y)));
            const float x = static_cast<float>(RandomRange(-pw, viewport.x));
            // Clouds start in the upper part: with a viewport 900 high and a picture 100 high, y
            // is drawn between -100 and 200.
            const float y = static_cast<float>(RandomRange(-ph, viewport.y / 3 - ph));
            // Taking the share off here makes the first draw land exactly on the random place.
            made.x = x - shareX;
            made.y = y - shareY;
            clouds.push_back(made);
        }
    }
    if (g_Engine) g_Engine->SetColor(255, 255, 255, alpha);
    for (BackgroundCloud& each : clouds) {
        const float x = each.x + shareX;
        picture.Draw(x, each.y + shareY, 0);
        // A cloud fully past one side re-enters at the other. Both tests are strict, so a cloud
        // put exactly on an edge is not sent straight back.
        if (x < static_cast<float>(-pw)) {
            each.x = static_cast<float>(viewport.x) - shareX;
        } else if (x > static_cast<float>(viewport.x)) {
            each.x = static_cast<float>(-pw) - shareX;
        }
    }
}
