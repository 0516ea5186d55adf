/*
 * Plays an Animation for one entity and draws its layers. RebuildLayers copies the animation's
 * layers, so visibility, images and scale can differ per entity, while the frame order, rate,
 * events and loop flag stay in the Animation. Update moves orderPosition through that order, and
 * the draw methods pick a part of each layer's picture strip by the frame the order gives. An
 * event name set on the way lasts until the next Update clears it.
 */
#include "session/AnimationEntity.h"

#include <algorithm>

#include "framework/core/GlobalObjects.h"
#include "framework/core/engLocal.h"
#include "session/DrawFunctions.h"

AnimationEntity::AnimationEntity(Animation* animation_) : animation(animation_) {
    if (animation) removeWhenFinished = animation->remove;
    RebuildLayers();
}

AnimationEntity::~AnimationEntity() {
    if (Animator* animator = Animator::PeekInstance()) animator->RemoveEntity(this);
}

// Replaces the entity's layers by fresh copies, so changes made through SetLayerVisible or
// SetLayerImage are lost, and pointers that FindLayer or FindLayerMove returned before are no
// longer valid.
void AnimationEntity::RebuildLayers() {
    layers.clear();
    if (!animation) return;
    layers = animation->layers;
    for (AnimationLayer& layer : layers) {
        if (!layer.sprite) continue;
        // Taken before the sprite is replaced, because the new one is made from file and mask
        // alone.
        const TBaseColor3<int> tint = layer.sprite->maskColor;
        layer.sprite = CreateMaskSprite(layer.file, layer.mask);
        layer.sprite->maskColor = tint;
    }
}

bool AnimationEntity::Reload() {
    if (!animation || !Animator::Instance()->Reload(animation.Get())) return false;
    RebuildLayers();
    return true;
}

AnimationLayer* AnimationEntity::FindLayer(const char* name) {
    for (AnimationLayer& layer : layers)
        if (StringCompareNoCase(layer.name.text, name ? name : "") == 0) return &layer;
    return nullptr;
}

const AnimationMove* AnimationEntity::FindLayerMove(const char* name) {
    const int frame = CurrentFrame();
    AnimationLayer* layer = FindLayer(name);
    if (!layer || frame < 0 || static_cast<size_t>(frame) >= layer->moves.size()) return nullptr;
    return &layer->moves[static_cast<size_t>(frame)];
}

void AnimationEntity::SetLayerVisible(const char* name, bool show) {
    if (AnimationLayer* layer = FindLayer(name)) layer->show = show;
}

// A null sprite makes the draw methods that use the entity's own layers skip this one. The Draw
// with a size reads the Animation's layers and does not see the change.
void AnimationEntity::SetLayerImage(const char* name, MaskSprite* sprite) {
    if (AnimationLayer* layer = FindLayer(name)) layer->sprite = sprite;
}

void AnimationEntity::Play(bool loop) {
    orderPosition = 0;
    playing = true;
    // Needed here because Update looks for events only after a step; without it an event at the
    // first position would be missed on the first pass.
    UpdateEvent();
    // Stored in the Animation, so every entity that holds the same one follows the last Play.
    if (animation) animation->continuously = loop;
}

bool AnimationEntity::IsFinished() {
    if (!playing || !animation || animation->order.empty()) return false;
    // True as soon as the last position is reached, not when its time is over: with an order of 5
    // that is position 4, and an order of 1 is finished at once. A looping animation reports it
    // again on each pass.
    return orderPosition >= static_cast<int>(animation->order.size()) - 1;
}

void AnimationEntity::UpdateEvent() {
    if (!animation) return;
    // Event frames count positions of the order from 1, so frame 3 belongs to orderPosition 2. The
    // list is searched from its end: of two events at one position the later one wins.
    for (auto event = animation->events.rbegin(); event != animation->events.rend(); ++event) {
        if (event->frame != orderPosition + 1) continue;
        currentEvent = event->name;
        return;
    }
}

void AnimationEntity::Update(float dt) {
    currentEvent.clear();
    UpdateAnimations(dt);
    if (stopped || !animation || animation->frameRate <= 0) return;
    frameTimer += dt;
    if (frameTimer < 1.0f / static_cast<float>(animation->frameRate)) return;
    // The rest of the time is dropped, so one call moves at most one position: at rate 10 a dt of
    // 0.25 gives one step, not two.
    frameTimer = 0.0f;
    const int last = static_cast<int>(animation->order.size()) - 1;
    if (orderPosition < last) {
        ++orderPosition;
        UpdateEvent();
    } else if (animation->continuously || replay) {
        orderPosition = 0;
        replay = false;
        UpdateEvent();
    }
}

int AnimationEntity::CurrentFrame() const {
    if (!animation || orderPosition < 0 || orderPosition >= static_cast<int>(animation->order.size())) return -1;
    // Order entries count from 1: an entry of 3 is frame 2. An entry outside the animation's
    // frames gives -1, and callers then draw nothing.
    const int frame = animation->order[static_cast<size_t>(orderPosition)] - 1;
    return frame >= 0 && frame < animation->frames ? frame : -1;
}

void AnimationEntity::Draw(const vec2<float>& position, const vec2<float>& size, float angle_, int frameOffset) {
    int frame = CurrentFrame();
    if (frame < 0) return;
    for (AnimationLayer& layer : animation->layers) {
        if (!layer.show || !layer.sprite || layer.frames <= 0) continue;
        const int texture = layer.sprite->GetImageHandle();
        if (texture < 0) continue;
        // Both parts wrap, so a layer shorter than the animation repeats: with 4 layer frames,
        // frame 5 and offset 2 give (1 + 2) % 4 = 3, the strip's last quarter. A negative offset
        // counts as 0.
        const int g = (frame % layer.frames + (frameOffset > 0 ? frameOffset % layer.frames : 0)) % layer.frames;
        const float n = static_cast<float>(layer.frames);
        float u[4] = {g / n, (g + 1) / n, (g + 1) / n, g / n};
        float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        DrawImageRegionZoomed(u, v, false, texture, position.x + origin.x, position.y + origin.y, size.x, size.y,
                              angle_);
    }
}

namespace {

// The current engine colour times a tint and an alpha (0..255 each).
void SetTinted(const uint8_t base[4], const TBaseColor3<int>& tint, int alpha) {
    g_Engine->SetColor(base[0] * tint.r / 255, base[1] * tint.g / 255, base[2] * tint.b / 255, base[3] * alpha / 255);
}

// The strip frame to draw of a layer at animation frame f (0-based); -1
// when the layer's order names a frame its strip does not have.
int StripFrame(const AnimationLayer& layer, int f) {
    // A layer's own order repeats: with {1, 2, 3}, frame 4 takes place 1 and so strip frame 1.
    // Without an order nothing wraps, and a strip shorter than the animation is not drawn past its
    // end.
    const int g = layer.order.empty() ? f : layer.order[static_cast<size_t>(f) % layer.order.size()] - 1;
    return g >= 0 && g < layer.frames ? g : -1;
}

// The size of one frame of the layer's strip (its picture, else its mask);
// false without either.
bool FrameSize(AnimationLayer& layer, float& width, float& height) {
    // The caller must have checked that the sprite exists and that frames is at least 1. A strip
    // 256 wide with 4 frames gives a width of 64.
    const int image = layer.sprite->GetImageHandle();
    const int mask = layer.sprite->mask ? layer.sprite->mask->GetImageHandle() : -1;
    int w = 0;
    int h = 0;
    if (!g_Engine->GetTextureSize(image >= 0 ? image : mask, &w, &h)) return false;
    width = static_cast<float>(w) / static_cast<float>(layer.frames);
    height = static_cast<float>(h);
    return true;
}

// Strip frame g of the layer centred at (cx, cy): the mask first in its
// tint, then the picture, both at alpha; the engine colour is kept.
void DrawStrip(AnimationLayer& layer, int g, float cx, float cy, float w, float h, bool mirrored, float turn,
               int alpha, bool upsideDown = false) {
    const int image = layer.sprite->GetImageHandle();
    const int mask = layer.sprite->mask ? layer.sprite->mask->GetImageHandle() : -1;
    const float n = static_cast<float>(layer.frames);
    uint8_t current[4];
    g_Engine->GetColor(&current[0], &current[1], &current[2], &current[3]);
    auto draw = [&](int texture) {
        float u[4] = {g / n, (g + 1) / n, (g + 1) / n, g / n};
        float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        if (upsideDown) {
            std::swap(v[0], v[3]);
            std::swap(v[1], v[2]);
        }
        DrawImageRegionZoomed(u, v, mirrored, texture, cx, cy, w, h, turn);
    };
    if (mask >= 0) {
        SetTinted(current, layer.sprite->maskColor, alpha);
        draw(mask);
        // The picture is drawn next and must not take on the mask's tint.
        g_Engine->SetColor(current[0], current[1], current[2], current[3]);
    }
    if (image < 0) return;
    if (alpha == 255) {
        draw(image);
        return;
    }
    SetTinted(current, TBaseColor3<int>(255, 255, 255), alpha);
    draw(image);
    g_Engine->SetColor(current[0], current[1], current[2], current[3]);
}

}  // namespace

void AnimationEntity::Draw(const vec2<float>& pos, float k, bool mirror, int angle_) {
    const int frame = CurrentFrame();
    if (frame < 0 || !g_Engine) return;
    if (fadeFlag) g_Engine->SetColor(color.r, color.g, color.b, color.a);
    const float s = animation->scale * k;
    const float sigma = mirror ? -1.0f : 1.0f;
    const size_t shared = animation->layers.size();
    // The two lists are paired by index: sprite, scale and strip order come from the entity, moves
    // and mirror from the Animation. Both lengths are checked, as the Animation's list can change
    // after the copy was made.
    for (size_t i = 0; i < layers.size() && i < shared; ++i) {
        AnimationLayer& layer = layers[i];
        const AnimationLayer& source = animation->layers[i];
        if (!layer.show || layer.preview || !layer.sprite || layer.frames < 1) continue;
        float width = 0.0f;
        float height = 0.0f;
        if (!FrameSize(layer, width, height)) continue;
        const float spriteHeight = height;
        // Keeps the drawn height when the strip is not as high as the layer states: 64 stated on a
        // strip of 128 halves the scale. Storing 128 afterwards stops the next call from halving
        // it again.
        if (layer.height > 0.0f && layer.height != spriteHeight && spriteHeight > 0.0f) {
            const float f = layer.height / spriteHeight;
            layer.scale = vec2<float>(layer.scale.x * f, layer.scale.y * f);
            layer.height = spriteHeight;
        }
        if (layer.scale.x != 0.0f || layer.scale.y != 0.0f) {
            width *= layer.scale.x;
            height *= layer.scale.y;
        }
        const int g = StripFrame(layer, frame);
        if (g < 0 || static_cast<size_t>(frame) >= source.moves.size()) continue;
        const AnimationMove& move = source.moves[static_cast<size_t>(frame)];
        if (!move.show) continue;
        // Mirroring turns both the sideways offset and the angle: with s = 2, an x of 10 and an
        // angle of 30 become -20 and -30. A layer that is mirrored already is turned back by it.
        DrawStrip(layer, g, pos.x + position.x + origin.x + sigma * move.x * s, pos.y + position.y + origin.y + move.y * s,
                  width * scale * s, height * scale * s, mirror != source.mirror,
                  static_cast<float>(angle_) + sigma * static_cast<float>(move.angle), move.alpha);
    }
}

void AnimationEntity::DrawFitted(const vec2<float>& centre, const vec2<float>& box, int ahead) {
    if (!animation || animation->order.empty() || !g_Engine) return;
    const size_t count = animation->order.size();
    // Wraps past the end: with 5 entries, position 4 and ahead 2 give place 1. Negative values
    // count as 0.
    const size_t at = (static_cast<size_t>(std::max(orderPosition, 0)) + static_cast<size_t>(std::max(ahead, 0))) % count;
    const int frame = animation->order[at] - 1;
    if (frame < 0 || frame >= animation->frames) return;
    const size_t shared = animation->layers.size();
    for (size_t i = 0; i < layers.size() && i < shared; ++i) {
        AnimationLayer& layer = layers[i];
        const AnimationLayer& source = animation->layers[i];
        if (!layer.show || layer.preview || !layer.sprite || layer.frames < 1) continue;
        float width = 0.0f;
        float height = 0.0f;
        const int g = StripFrame(layer, frame);
        if (g < 0 || !FrameSize(layer, width, height) || width <= 0.0f || height <= 0.0f) continue;
        int alpha = 255;
        if (static_cast<size_t>(frame) < source.moves.size()) {
            if (!source.moves[static_cast<size_t>(frame)].show) continue;
            alpha = source.moves[static_cast<size_t>(frame)].alpha;
        }
        // The smaller ratio fits the whole frame without distortion: 100 by 200 in a box of 50 by
        // 50 gives 0.25, so 25 by 50. Each layer is fitted alone, and offsets, angles and
        // mirroring are not used.
        const float factor = std::min(box.x / width, box.y / height);
        DrawStrip(layer, g, centre.x, centre.y, width * factor, height * factor, false, 0.0f, alpha);
    }
}

void AnimationEntity::DrawAt(float k, const vec2<float>& centre, bool flipX, bool flipY,
                             const std::vector<int>& selected, bool dragging) {
    const int frame = CurrentFrame();
    if (frame < 0 || !g_Engine) return;
    const float s = animation->scale * k;
    const float sx = flipX ? -1.0f : 1.0f;
    const float sy = flipY ? -1.0f : 1.0f;
    uint8_t base[4];
    g_Engine->GetColor(&base[0], &base[1], &base[2], &base[3]);
    for (size_t i = 0; i < layers.size(); ++i) {
        AnimationLayer& layer = layers[i];
        // Preview layers are not skipped here but drawn at alpha 120, and moves and mirror come
        // from the entity's own layers, not from the Animation's.
        if (!layer.show || !layer.sprite || layer.frames < 1) continue;
        if (static_cast<size_t>(frame) >= layer.moves.size()) continue;
        const AnimationMove& move = layer.moves[static_cast<size_t>(frame)];
        const int g = StripFrame(layer, frame);
        float width = 0.0f;
        float height = 0.0f;
        if (!move.show || g < 0 || !FrameSize(layer, width, height)) continue;
        if (layer.scale.x != 0.0f || layer.scale.y != 0.0f) {
            width *= layer.scale.x;
            height *= layer.scale.y;
        }
        const bool chosen = std::find(selected.begin(), selected.end(), static_cast<int>(i)) != selected.end();
        int alpha = move.alpha;
        if (layer.preview || (chosen && dragging)) alpha = 120;
        // DrawStrip multiplies by the engine colour it finds, so this reddens both mask and
        // picture; the base colour must be set again before the next layer.
        if (chosen) SetTinted(base, TBaseColor3<int>(255, 100, 100), 255);
        // One flip turns the picture the other way; both cancel out.
        const float turn = sx * sy * static_cast<float>(move.angle);
        DrawStrip(layer, g, centre.x + position.x + sx * move.x * s, centre.y + position.y + sy * move.y * s, width * s,
                  height * s, flipX != layer.mirror, turn, alpha, flipY);
        if (chosen) g_Engine->SetColor(base[0], base[1], base[2], base[3]);
    }
}

void AnimationEntity::DrawOldStyle(float cellSize, float k, const vec2<float>& centre) {
    const int frame = CurrentFrame();
    if (frame < 0 || !g_Engine) return;
    const float cell = cellSize * k;
    for (AnimationLayer& layer : layers) {
        if (!layer.show || layer.preview || !layer.sprite || layer.frames < 1) continue;
        float width = 0.0f;
        float height = 0.0f;
        const int g = StripFrame(layer, frame);
        if (g < 0 || !FrameSize(layer, width, height) || width <= 0.0f || height <= 0.0f) continue;
        // A layer without a move for this frame is not skipped as in DrawAt; a default
        // AnimationMove stands in.
        AnimationMove move;
        if (static_cast<size_t>(frame) < layer.moves.size()) move = layer.moves[static_cast<size_t>(frame)];
        if (!move.show) continue;
        // Each frame is fitted into the cell, so the scales of the animation and the layer play no
        // part; offsets grow with k only.
        const float factor = std::min(cell / width, cell / height);
        DrawStrip(layer, g, centre.x + move.x * k, centre.y + move.y * k, width * factor, height * factor, layer.mirror,
                  static_cast<float>(move.angle), move.alpha);
    }
}
