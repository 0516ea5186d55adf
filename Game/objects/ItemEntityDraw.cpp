// How a world object turns its item type's graphics into pixels: built on
// first use, queued per frame tinted by the light of its cell, drawn when its
// layer comes, and hit-tested on its layout's "area".
#include <algorithm>
#include <deque>

#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"
#include "objects/ItemLooks.h"
#include "objects/TypePreview.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "session/DrawFunctions.h"
#include "session/Render.h"
#include "world/World.h"

namespace {

int CellSizeNow() { return CurrentWorld ? CurrentWorld->blockSize : 0; }

// Every object of the layout tree, breadth first.
template <class Visit>
void VisitLayout(engLayoutObject* root, Visit visit) {
    std::deque<engLayoutObject*> open;
    if (root) open.push_back(root);
    while (!open.empty()) {
        engLayoutObject* object = open.front();
        open.pop_front();
        visit(object);
        for (int i = 0; i < object->GetChildCount(); ++i)
            if (engLayoutObject* child = object->GetChild(i)) open.push_back(child);
    }
}

// The drawn size of one of the type's images: the type's size, or for a
// square type the image's proportions at the type's width.
bool ImageSize(const Item& type, iqMPImage* image, vec2<float>& size) {
    // Unequal sides are taken as they are. For a square type the longer pixel side gets the type's
    // width: a 200 by 100 image of a 50 by 50 type comes out 50 by 25. An image without pixels
    // gives false, which keeps the division from a zero side.
    size = type.size;
    if (type.size.x != type.size.y) return true;
    const vec2<int> pixels = image->GetSize();
    const float side = static_cast<float>(std::max(pixels.x, pixels.y));
    if (side <= 0.0f) return false;
    size = vec2<float>(static_cast<float>(pixels.x) * type.size.x / side,
                       static_cast<float>(pixels.y) * type.size.x / side);
    return true;
}

// The type's frame or skeletal animation, made on the first drawing through
// the base; none for a kind that keeps its own skeleton.
void BuildAnimations(ItemEntity& object) {
    Item* type = object.item.Get();
    // Called at each drawing, so it ends here once an animation exists. A frame animation wins
    // over a skeleton; if making one fails, the next drawing tries again.
    if (!type || object.frameAnimation || object.skeletalAnimation) return;
    if (type->frameAnimation) {
        object.frameAnimation = Animator::Instance()->CreateEntity(type->frameAnimation);
        if (object.frameAnimation) object.frameAnimation->Play(true);
    } else if (type->spineAnimation && !object.ownSkeleton) {
        object.skeletalAnimation = MakeItemSpine(type);
        if (SpineAnimationEntity* spine = object.skeletalAnimation.Get()) {
            if (!type->spineAni.empty()) spine->SetAnimationByName(type->spineAni.c_str(), true);
            if (!type->spineSkin.empty()) spine->SetSkin(type->spineSkin);
        }
    }
}

}  // namespace

bool ItemEntity::Precache() {
    // The order of these tests matters: precached is set before the type loads and stays set when
    // that fails, so precacheWanted must be asked first for a failed object to go on answering
    // false.
    if (!precacheWanted) return false;
    if (precached) return true;
    if (!item) return false;
    precached = true;
    if (!item->Precache()) {
        precacheWanted = false;
        return false;
    }
    World* world = CurrentWorld;
    if (!item->layout.empty()) {
        layout = SharedRef<engLayout>(new engLayout());
        engLayout* own = layout.Get();
        // A layout that does not load is dropped again, because the other methods take a non-null
        // layout as the sign to draw and hit-test by it.
        if (own->Load(item->layout)) {
            own->Load();
            own->ClearEvents();
            if (engLayoutObject* anchor = own->GetRootObject()) anchorSize = anchor->GetSize();
        } else {
            layout = SharedRef<engLayout>();
        }
    }
    // A first extent from the type; RenderImage replaces it with the drawn size once a single
    // image is shown.
    SetExtent(item->size.x, item->size.y);
    if (world && world->gameMode && !item->effect.empty()) {
        effect.reset(engParticleManager::Instance()->CreateEmitter(item->effect.c_str()));
        if (effect) effect->Start(position);
    }
    if (engLayout* own = layout.Get()) {
        hintObject = own->FindObject("Hint");
        areaObject = own->FindObject("area");
        // The objects' own colours are kept because each drawing overwrites them with tinted ones.
        // The list points into the layout, so it must be rebuilt whenever the layout is.
        layoutColours.clear();
        VisitLayout(own->GetRootObject(),
                    [this](engLayoutObject* object) { layoutColours.emplace_back(object, *object->GetColor()); });
    }
    return true;
}

vec2<float> ItemEntity::LayoutAnchorSize() const {
    vec2<float> size = item ? item->layoutSize : vec2<float>();
    if (size.x == 0.0f && size.y == 0.0f && layout.Get()) size = layout.Get()->GetSize();
    return size;
}

bool ItemEntity::IsOnScreen() const {
    if (!layout.Get()) return Entity::IsOnScreen();
    const World* world = CurrentWorld;
    if (!world) return false;
    // Half the width, cut to a whole number, is the margin on all four sides; the height plays no
    // part. Dividing the viewport by the zoom gives world units: 1280 pixels at zoom 2 span 640.
    const int half = static_cast<int>(LayoutAnchorSize().x) / 2;
    const float zoom = Scale::Instance()->GetZoom();
    const float viewW = static_cast<float>(world->viewportSize.x) / zoom;
    const float viewH = static_cast<float>(world->viewportSize.y) / zoom;
    const float x = world->scroll.x + position.x;
    const float y = world->scroll.y + position.y;
    const float h = static_cast<float>(half);
    return -h < x && x < viewW + h && -h < y && y < viewH + h;
}

void ItemEntity::DrawImages(const vec2<float>& offset) { QueueImages(offset); }

bool ItemEntity::QueueImages(const vec2<float>& offset) {
    // A type whose graphics failed never draws.
    if (!precacheWanted || !IsOnScreen()) return false;
    World* world = CurrentWorld;
    if (world && world->gameMode && hiddenWhenUnrevealed && world->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED))
        return false;
    TBaseColor<int> colour(255, 255, 255, 255);
    if (lightTinted && world) {
        const TBaseColor3<int> light = world->LightColorAtCell(cell);
        colour = TBaseColor<int>(light.r, light.g, light.b, 255);
    }
    ::Render* render = ::Render::Instance();
    if (item && item->drawToChunks && !item->images.empty()) {
        // These types skip RenderImage: each image goes to the renderer by itself. The index picks
        // the layer, so if the first image fails to load, the second still goes to 87. The result
        // is true if at least one was queued.
        const float b = static_cast<float>(CellSizeNow());
        bool queued = false;
        for (size_t i = 0; i < item->images.size(); ++i) {
            iqMPImage* image = item->images[i].Get();
            if (!image || !image->Load()) continue;
            vec2<float> size;
            if (!ImageSize(*item, image, size)) continue;
            const float left = offset.x + position.x - size.x / 2;
            float top = offset.y + position.y + item->offsetY - size.y / 2;
            // Aligned down, the bottom edge sits half a cell below the offset point: with a cell
            // of 64 and a height of 100 the top is 32 - 100 = -68 from it.
            if (item->alignDown) top = offset.y + position.y + item->offsetY + b / 2 - size.y;
            queued |= render->AddImage(i == 0 ? drawLayer : 87, vec2<float>(left, top), size, image->GetTexture(), 0.0f,
                                       colour) != nullptr;
        }
        return queued;
    }
    // The drawer's reference keeps the object alive while it is queued. True here means queued,
    // not drawn: the graphics may first be loaded when Render runs.
    render->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, offset), colour);
    return true;
}

void ItemEntity::Render(const vec2<float>& offset) { RenderImage(offset, 0); }

void ItemEntity::RenderImage(const vec2<float>& offset, int imageIndex) {
    if (!visible || !item) return;
    // A failure clears precacheWanted, so QueueImages refuses the object from then on.
    if (!Precache()) return;
    BuildAnimations(*this);
    const float zoom = Scale::Instance()->GetZoom();
    const float b = static_cast<float>(CellSizeNow());
    uint8_t r = 255, g = 255, bl = 255, a = 255;
    if (g_Engine) g_Engine->GetColor(&r, &g, &bl, &a);
    const TBaseColor<int> colour(r, g, bl, a);
    const vec2<float> at(position.x + offset.x, position.y + offset.y);

    if (engLayout* own = layout.Get()) {
        // Brings the root object's width to the type's width: a root of 256 for a type of 128
        // gives 0.5. Without a known width the layout keeps its own size.
        const float scale = anchorSize.x > 0.0f ? item->size.x / anchorSize.x : 1.0f;
        vec2<float> point(at.x, at.y + item->offsetY);
        if (item->alignDown) point.y += b / 2 - anchorSize.y * scale / 2;
        const vec2<float> pivot = LayoutPivot(scale);
        own->SetScale(scale * zoom);
        // The layout is placed by its origin, so the pivot is taken off to bring the root object
        // onto the point. The zoom then turns world units into screen pixels.
        own->SetPosition((point.x - pivot.x) * zoom, (point.y - pivot.y) * zoom);
        // Computed from the kept colours, since multiplying the current ones would darken the
        // layout further at every drawing. A kept 200 under a light of 128 gives 200 * 128 / 255 =
        // 100.
        for (const auto& entry : layoutColours) {
            const TBaseColor<int>& kept = entry.second;
            entry.first->SetColor(kept.r * colour.r / 255, kept.g * colour.g / 255, kept.b * colour.b / 255,
                                  kept.a * colour.a / 255);
        }
        if (hintObject) {
            hintObject->SetFlag(engLayoutObject::FLAG_VISIBLE, hoverTracking && hovered);
            hintObject->SetAlpha(1.0f);
        }
        own->Update(0.0f);
        own->Draw();
    } else if (frameAnimation) {
        frameAnimation->Draw(at, 1.0f, flipped, animationParam);
    } else if (skeletalAnimation) {
        skeletalAnimation->SetScale(zoom);
        skeletalAnimation->Draw(vec2<float>(at.x * zoom, (at.y + b / 2) * zoom), flipped, 0.0f);
    } else if (ownSkeleton && item->spineAnimation) {
        // The kind draws the type's skeleton itself, in the picture's place.
    } else if (!item->drawToChunks && imageIndex >= 0 && static_cast<size_t>(imageIndex) < item->images.size()) {
        iqMPImage* image = item->images[static_cast<size_t>(imageIndex)].Get();
        vec2<float> size;
        if (image && image->Load() && ImageSize(*item, image, size)) {
            const float lower = item->alignDown ? b / 2 - size.y / 2 : 0.0f;
            DrawImageZoomed(false, image->GetTexture(), at.x, at.y + item->offsetY + lower, size.x, size.y, 0.0f);
            // HitTest then measures the box really drawn, which for a square type can be smaller
            // than the type's size.
            extent = size;
        }
    }

    if (effect && effectEnabled) {
        const vec2<float> emitterAt(at.x * zoom, (position.y + item->offsetY + offset.y) * zoom);
        if (effectFollows) {
            effect->Move(vec2<float>(emitterAt.x - effect->position.x, emitterAt.y - effect->position.y));
        } else {
            // The particles keep their world places: they move with the view
            // only, and the emitter is put at the object's new screen point.
            const vec2<float> shift((offset.x - lastScroll.x) * zoom, (offset.y - lastScroll.y) * zoom);
            if (shift.x != 0.0f || shift.y != 0.0f) effect->Move(shift);
            effect->position = emitterAt;
        }
        // A stopped effect is started again as long as the object stays; once removal is pending
        // it may run out.
        if (effect->GetState() != engParticleEmitterRef::PLAYING && !removalPending) effect->Start(emitterAt);
        effect->SetScale(item->effectScale * zoom);
        effect->SetAlpha(static_cast<float>(colour.a) / 255.0f);
        effect->Update(0.0f);
        effect->Draw();
        // The next drawing measures its shift from here: at zoom 2 a scroll from 100 to 110 moves
        // the particles 20 pixels.
        if (CurrentWorld) lastScroll = CurrentWorld->scroll;
    }
}

// The scaled distance from the layout's origin to the point that must lie on the object: the
// root's position, or the layout's middle without a root. Drawing, hit-testing and LayoutToScreen
// all subtract it, so a change here moves all three together.
vec2<float> ItemEntity::LayoutPivot(float scale) const {
    const engLayout* own = layout.Get();
    if (!own) return vec2<float>();
    if (const engLayoutObject* anchor = own->GetRootObject())
        return vec2<float>(anchor->GetPosition().x * scale, anchor->GetPosition().y * scale);
    return vec2<float>(own->GetSize().x * scale / 2, own->GetSize().y * scale / 2);
}

float ItemEntity::HitScale() const {
    const float side = std::max(anchorSize.x, anchorSize.y);
    return item && side > 0.0f ? item->size.x / side : 1.0f;
}

bool ItemEntity::HitTest(const vec2<float>& point) const {
    // Graphics are built lazily; a hit test may be the first to need them.
    if (item) const_cast<ItemEntity*>(this)->Precache();
    if (!layout.Get() || !item) {
        // Drawn by its images or animations: hit in its drawn box.
        if (extent.x <= 0.0f || extent.y <= 0.0f) return false;
        return std::abs(point.x - position.x) <= extent.x * 0.5f && std::abs(point.y - position.y) <= extent.y * 0.5f;
    }
    const float dx = point.x - position.x;
    const float dy = point.y - position.y;
    if (dx * dx + dy * dy > anchorSize.x * anchorSize.x || !areaObject) return false;
    // The area's box is rebuilt in world units, with the drawing's align-down and pivot steps but
    // no scroll or zoom. With s at 0.5, an area and a root both at 100 cancel out, so the box is
    // centred on the object, and an area 80 wide reaches 20 to each side.
    const float s = HitScale();
    const float b = static_cast<float>(CellSizeNow());
    vec2<float> at(position.x, position.y + item->offsetY);
    if (item->alignDown) at.y += b / 2 - anchorSize.y * s / 2;
    const vec2<float> pivot = LayoutPivot(s);
    const vec2<float> centre(at.x - pivot.x + areaObject->GetPosition().x * s,
                             at.y - pivot.y + areaObject->GetPosition().y * s);
    const float hw = areaObject->GetSize().x * s / 2;
    const float hh = areaObject->GetSize().y * s / 2;
    return std::abs(point.x - centre.x) <= hw && std::abs(point.y - centre.y) <= hh;
}

vec2<float> ItemEntity::GetDrawAnchor() {
    // anchorSize is only known once the layout is loaded.
    Precache();
    vec2<float> at(position.x, position.y + (item ? item->offsetY : 0.0f));
    if (item && item->alignDown) at.y += static_cast<float>(CellSizeNow()) * 0.5f - HitScale() * anchorSize.y * 0.5f;
    return at;
}

// Turns a point in the layout's own coordinates into screen pixels. With at.x 300, pivot 50, zoom
// 2, s 0.5 and a local x of 40 the result is 250 * 2 + 40 = 540. Without a layout it answers (0,
// 0), which a caller cannot tell from a real point.
vec2<float> ItemEntity::LayoutToScreen(const vec2<float>& offset, const vec2<float>& local) {
    Precache();
    if (!layout.Get() || !item) return vec2<float>();
    const float zoom = Scale::Instance()->GetZoom();
    const float s = HitScale();
    const float b = static_cast<float>(CellSizeNow());
    vec2<float> at(position.x + offset.x, position.y + offset.y + item->offsetY);
    if (item->alignDown) at.y += b / 2 - anchorSize.y * s / 2;
    const vec2<float> pivot = LayoutPivot(s);
    return vec2<float>((at.x - pivot.x) * zoom + local.x * s * zoom, (at.y - pivot.y) * zoom + local.y * s * zoom);
}

// The leading colons reach the free function; without them the method would call itself without
// end.
void ItemEntity::DrawTypePreview(Item* type, float x, float y) { ::DrawTypePreview(type, x, y); }
