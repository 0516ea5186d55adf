/*
 * Runs an object that is finished by putting parts into it, and that ends the level when selected
 * after that. InsertResource marks the parts of a delivered resource and starts a flight in world
 * coordinates; Update carries the part's picture along it in the layout, and EndFlight closes it
 * through RefreshParts. The parts list is copied from the type at construction, and loading and
 * refreshing both work on it. The rest poses that flights and wobbling depend on are taken at the
 * first refresh with a layout.
 */
#include "objects/LevelPortal.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "IEngine.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engLog.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/OnlineAchievements.h"
#include "session/Game.h"
#include "session/ValueAnimations.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"
#include "world/World.h"

namespace {

// A part record holds at least its name's length and terminating zero, its
// resource and its flag.
constexpr int PART_RECORD_MIN_BYTES = 4 + 1 + 4 + 1;
// Four whole turns, so the part lands at the angle it started with.
constexpr float FLIGHT_TURN_DEGREES = 1440.0f;

void LogRefusal(const char* why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("LevelPortal::Load() ") + why));
}

float Zoom() { return Scale::Instance()->GetZoom(); }

}  // namespace

LevelPortal* FindLevelPortal() {
    World* world = CurrentWorld;
    if (!world) return nullptr;
    return dynamic_cast<LevelPortal*>(world->FindEntityWithProperty(PROPERTY_LEVEL_PORTAL));
}

LevelPortal::LevelPortal(const Item* type) : ItemEntity(type) {
    if (item)
        for (const ItemPart& part : item->parts) parts.push_back({part.name, part.resource, false});
    const Game* game = Game::PeekInstance();
    if (game && game->hud) hint = game->hud->objectHints;
    drawLayer = RENDER_LAYER;
    selectable = true;
}

LevelPortal::~LevelPortal() {
    trail.reset();
    hint.Reset();
    flyingObject = nullptr;
    anchors.clear();
    parts.clear();
}

bool LevelPortal::Precache() {
    if (!item || !precacheWanted) return false;
    // Later calls end here, so the refresh below runs once, right after the base has loaded the
    // layout, and not at every drawing.
    if (precached) return true;
    if (!ItemEntity::Precache()) return false;
    RefreshParts();
    UpdateHint();
    return true;
}

int LevelPortal::InsertedCount() const {
    return static_cast<int>(std::count_if(parts.begin(), parts.end(), [](const PortalPart& p) { return p.inserted; }));
}

bool LevelPortal::NeedsResource(int resource) const {
    return std::any_of(parts.begin(), parts.end(),
                       [resource](const PortalPart& p) { return p.resource == resource && !p.inserted; });
}

void LevelPortal::ThrowVisible(const std::string& var, bool visible) {
    if (engLayout* own = layout.Get())
        own->ThrowRequest(engLayoutRequest::KIND_VISIBLE, var, TaggedValue::FromBool(visible));
}

void LevelPortal::FadeIn(const std::string& var) {
    engLayout* own = layout.Get();
    if (!own) return;
    engLayoutAnimation fade;
    engLayoutAnimation::Value* value = fade.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
    value->SetStart(0.0f);
    value->SetEnd(1.0f);
    value->SetDelay(0.0f);
    value->SetTime(FADE_SECONDS);
    own->AddAnimationToVar(fade, 0, var);
}

void LevelPortal::UnlockAchievement() {
    // Games continued from saves made before the counter existed have it set.
    if (OnlineAchievements::progress[ACHIEVEMENT_INDEX] != 0) return;
    OnlineAchievements::Unlock(ACHIEVEMENT_INDEX, ACHIEVEMENT_NAME, false);
}

void LevelPortal::RefreshParts() {
    engLayout* own = layout.Get();
    if (own && item) {
        // Rest poses are recorded once, before a flight or a wobble has moved anything. The flag
        // is taken before the loop because the first push makes anchors non-empty, and the
        // remaining parts would then be left out.
        const bool firstRefresh = anchors.empty();
        for (const PortalPart& part : parts) {
            if (engLayoutObject* object = own->FindObject(part.name)) {
                object->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(part.inserted));
                if (firstRefresh) {
                    PartAnchor anchor;
                    anchor.object = object;
                    anchor.transform = engTransform(object->GetAngle(), object->GetPosition(), object->GetScale());
                    anchors.push_back(anchor);
                }
            }
            ThrowVisible(part.name + "_c", part.inserted);
        }
        ThrowVisible(item->partsComplete, complete);
        for (const char* name : {"portal", "exit"}) {
            if (auto* effect = dynamic_cast<engLayoutEffect*>(own->FindObject(name))) {
                effect->SetPlay(complete);
                effect->SetFlag(engLayoutObject::FLAG_VISIBLE, complete);
            }
        }
        if (complete) UnlockAchievement();
    }
    UpdateHint();
}

void LevelPortal::PutBack(engLayoutObject* object) {
    for (const PartAnchor& anchor : anchors) {
        if (anchor.object != object) continue;
        object->SetPosition(anchor.transform.GetPosition());
        object->SetScale(anchor.transform.GetScale());
        if (engLayoutObject* child = object->GetChild(0)) child->SetAngle(anchor.transform.GetAngle());
        return;
    }
}

void LevelPortal::RestoreAnchors() {
    for (const PartAnchor& anchor : anchors)
        if (anchor.object) PutBack(anchor.object);
}

// dropPoint is in screen pixels. One call fills every open part that asks for the resource, each
// starting the flight anew, so of two such parts only the last is seen flying. complete starts as
// true and is narrowed by the recount, which runs even if nothing matched.
void LevelPortal::InsertResource(int resource, const vec2<float>& dropPoint) {
    engLayout* own = layout.Get();
    if (!own || !item) return;
    complete = true;
    const World* world = CurrentWorld;
    const vec2<float> scroll = world ? world->scroll : vec2<float>();
    const float zoom = Zoom();
    for (PortalPart& part : parts) {
        if (part.resource != resource || part.inserted) continue;
        // The flight has room for one object, so one still in the air goes to its rest pose before
        // it is replaced.
        if (flyingObject) PutBack(flyingObject);
        part.inserted = true;
        flyingObject = own->FindObject(part.name);
        // Set even when the layout has no object of that name, so that the flight still runs out
        // and EndFlight does its work.
        flying = true;

        trail.reset(engParticleManager::Instance()->CreateEmitter("tail"));
        if (trail) trail->Start(dropPoint);

        // The part's place on the screen comes from the layout at rest.
        own->SetPosition(0.0f, 0.0f);
        own->SetScale(1.0f);
        own->Update(0.0f);
        const vec2<float> local = flyingObject ? flyingObject->GetWorldPosition() : vec2<float>();
        const vec2<float> screen = LayoutToScreen(scroll, local);
        // Undoes zoom and scroll: a screen x of 500 at zoom 2 with a scroll of -50 is world x 300.
        // In world units the flight stays right when the view scrolls on the way.
        const vec2<float> target(screen.x / zoom - scroll.x, screen.y / zoom - scroll.y);
        const vec2<float> start(dropPoint.x / zoom - scroll.x, dropPoint.y / zoom - scroll.y);
        flightStart = dropPoint;

        flight.animations.clear();
        flight.position = start;
        flight.AddAnimation(new AniParabolaMove(start, target, FLIGHT_SECONDS), 0.0f, false);
        flight.AddAnimation(new AniRotate(FLIGHT_TURN_DEGREES, FLIGHT_SECONDS), 0.0f, false);
        // Grows to double size in the first half; the second scale waits half the flight and
        // brings it back.
        flight.AddAnimation(new AniScale(1.0f, 2.0f, FLIGHT_SECONDS / 2), 0.0f, false);
        flight.AddAnimation(new AniScale(2.0f, 1.0f, FLIGHT_SECONDS / 2), FLIGHT_SECONDS / 2, false);

        FadeIn(part.name + "_c");
        ThrowVisible(part.name, true);
    }
    // With two of three parts in, complete ends as false and the log says 2 of 3. A type without
    // parts comes out complete.
    int inserted = 0;
    for (const PortalPart& part : parts) {
        ThrowVisible(part.name + "_c", part.inserted);
        complete = complete && part.inserted;
        inserted += part.inserted ? 1 : 0;
    }
    const std::string count = std::to_string(inserted) + " of " + std::to_string(parts.size());
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, "Level portal: " + count + " parts in place."));
    if (complete) UnlockAchievement();
    // Shown again when the flight ends.
    ThrowVisible(item->partsComplete, false);
}

// Skips the flight. If the layout is not loaded yet, the flags are still set and the refresh in
// Precache shows them.
void LevelPortal::CompleteAllParts() {
    for (PortalPart& part : parts) part.inserted = true;
    complete = true;
    RefreshParts();
}

void LevelPortal::TickSecond(float elapsed) {
    (void)elapsed;
    const World* world = CurrentWorld;
    if (discovered || !world) return;
    // A cell outside the grid counts as discovered, and testing that first keeps TestCellFlag from
    // being asked about it.
    if (!world->IsInGrid(cell.x, cell.y) || !world->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED)) discovered = true;
}

// Update needs the layout standing as on the screen to convert a screen point into a parent's
// coordinates, and InsertResource leaves it at the origin, unscaled.
void LevelPortal::PlaceLayoutForFlight() {
    engLayout* own = layout.Get();
    const World* world = CurrentWorld;
    if (!own || !item || !world) return;
    const float side = std::max(anchorSize.x, anchorSize.y);
    const float scale = side > 0.0f ? item->size.x / side : 1.0f;
    own->SetScale(scale * Zoom());
    // Where the drawing puts it, so that screen points convert as drawn.
    own->SetPosition(LayoutToScreen(world->scroll, vec2<float>()));
    own->Update(0.0f);
}

void LevelPortal::EndFlight() {
    // A complete portal no longer wobbles, so parts caught in mid-swing are put back at rest here.
    // In an incomplete one Wobble takes over the landed part once flyingObject is cleared.
    if (complete) {
        RestoreAnchors();
        if (item) FadeIn(item->partsComplete);
    }
    RefreshParts();
    flyingObject = nullptr;
    flying = false;
    // The trail is first told to stop; Update drops it when fewer than two particles are left, so
    // the tail can fade after the landing.
    if (!trail) return;
    if (trail->GetState() != engParticleEmitterRef::STOPPING)
        trail->Stop(g_Engine ? g_Engine->GetIntValue(IEngine::VALUE_FPS) : 0);
    else if (trail->GetLiveCount() < 2)
        trail.reset();
}

void LevelPortal::Wobble(float dt) {
    const World* world = CurrentWorld;
    if (complete || !world) return;
    const vec2<float> size = item ? item->layoutSize : vec2<float>();
    const float margin = static_cast<float>(static_cast<int>((size.x > 0.0f ? size.x : anchorSize.x) / 2));
    // The view's own pixels, the scroll taken without the zoom.
    const float x = position.x + world->scroll.x;
    const float y = position.y + world->scroll.y;
    if (!(-margin < x && x < static_cast<float>(world->viewportSize.x) + margin && -margin < y &&
          y < static_cast<float>(world->viewportSize.y) + margin))
        return;
    for (PartAnchor& anchor : anchors) {
        engLayoutObject* object = anchor.object;
        // The flying part is placed by Update, and a part not yet inserted is hidden, so neither
        // swings.
        if (!object || object == flyingObject || !object->GetFlag(engLayoutObject::FLAG_VISIBLE)) continue;
        // A new direction is picked only where the sine is zero, so the part does not jump. The
        // pair is sine and cosine, a unit vector: an angle of 90 gives (1, 0).
        if (anchor.phase == 0.0f || anchor.phase >= 360.0f) {
            anchor.phase = 0.0f;
            const float angle = RandomUnit() * 360.0f;
            anchor.direction = vec2<float>(SinDeg(angle), SinDeg(90.0f - angle));
        }
        anchor.phase += dt * WOBBLE_DEGREES_PER_SECOND;
        // Full WOBBLE_PIXELS at phase 90, rest at 180, the opposite side at 270. Measuring from
        // the rest pose keeps drift from building up.
        const float swing = SinDeg(anchor.phase) * WOBBLE_PIXELS;
        const vec2<float>& rest = anchor.transform.GetPosition();
        object->SetPosition(rest.x + anchor.direction.x * swing, rest.y + anchor.direction.y * swing);
    }
}

bool LevelPortal::Update(float dt) {
    ItemEntity::Update(dt);
    flight.UpdateAnimations(dt);
    const World* world = CurrentWorld;
    const vec2<float> scroll = world ? world->scroll : vec2<float>();
    const float zoom = Zoom();
    const vec2<float> shift((scroll.x - scrollSeen.x) * zoom, (scroll.y - scrollSeen.y) * zoom);
    const bool scrolled = scroll.x != scrollSeen.x || scroll.y != scrollSeen.y;
    // A trail that has faded out after its flight goes.
    if (!flying && trail && trail->GetState() != engParticleEmitterRef::PLAYING && trail->GetLiveCount() < 2)
        trail.reset();

    if (flying) {
        const vec2<float> screen = world ? world->WorldToScreen(flight.position) : flight.position;
        if (engLayoutObject* parent = flyingObject ? flyingObject->GetParent() : nullptr) {
            // Must come before WorldToLocal, which depends on the layout's present place and
            // scale.
            PlaceLayoutForFlight();
            vec2<float> local;
            parent->WorldToLocal(local, screen);
            flyingObject->SetPosition(local);
            flyingObject->SetScale(flight.scale);
            if (engLayoutObject* child = flyingObject->GetChild(0)) child->SetAngle(flight.angle);
        }
        if (trail) {
            if (scrolled) trail->Move(shift);
            trail->position = screen;
        }
        // The end of the flight is the container's, with or without a trail.
        if (flight.idle) EndFlight();
    } else if (trail && scrolled) {
        trail->Move(shift);
    }
    if (trail) trail->Update(dt);

    Wobble(dt);
    scrollSeen = scroll;

    // The selection serves as a one-time signal: it is cleared before the game is told, so one
    // selection reports the end once.
    selectable = complete;
    if (complete && selected) {
        selected = false;
        if (Game* game = Game::PeekInstance()) game->OnLevelFinished();
    }
    return true;
}

void LevelPortal::Render(const vec2<float>& offset) {
    // The trail goes under the object. Its drawing may leave another engine colour, which
    // ItemEntity::RenderImage would read as its tint, so the colour is kept and given back.
    if (trail) {
        uint8_t r = 255, g = 255, b = 255, a = 255;
        if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
        trail->Draw();
        if (g_Engine) g_Engine->SetColor(r, g, b, a);
    }
    ItemEntity::Render(offset);
}

void LevelPortal::UpdateHint() {
    if (!hint) return;
    std::wstring text = LocalizeWide("LevelPortalHint");
    // The text takes the inserted number first and the total second.
    WStringArgInt(text, InsertedCount());
    WStringArgInt(text, static_cast<int>(parts.size()));
    const int area[4] = {-1, -4, 3, 4};
    hint->SetObjectHintRect(cell, area, text);
}

// Load reads in exactly this order. A resource that cannot be found gets an empty name, by which
// Load knows the record to skip.
bool LevelPortal::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(parts.size()));
    for (const PortalPart& part : parts) {
        const ResourceType* resource = GetResourceById(part.resource);
        WriteString(stream, resource ? std::string(resource->name.c_str()) : std::string());
        WriteInt32(stream, part.resource);
        WriteUInt8(stream, part.inserted ? 1 : 0);
    }
    WriteUInt8(stream, complete ? 1 : 0);
    WriteUInt8(stream, discovered ? 1 : 0);
    return ItemEntity::Save(stream);
}

bool LevelPortal::Load(engFile& stream) {
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, PART_RECORD_MIN_BYTES)) {
        LogRefusal("part count out of range");
        return false;
    }
    // Each part takes one saved entry: two parts of one resource keep both flags.
    std::vector<bool> matched(parts.size(), false);
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        int32_t resource = -1;
        uint8_t inserted = 0;
        if (!ReadString(stream, name)) {
            LogRefusal("part name unreadable");
            return false;
        }
        // The saved number is only read past; matching goes by the name's hash, so renumbered
        // resources still find their parts.
        if (!ReadInt32(stream, &resource) || !ReadUInt8(stream, &inserted)) return false;
        // A resource that no longer exists was saved without a name.
        if (name.empty()) continue;
        const uint32_t hash = HashStringBase<32>(name).hash;
        for (size_t p = 0; p < parts.size(); ++p) {
            const ResourceType* type = GetResourceById(parts[p].resource);
            // With two parts of one resource saved as 1 and 0, the second record goes on to the
            // second part; without matched both would hit the first and leave it at 0. Records
            // that fit no part are ignored.
            if (matched[p] || !type || type->name.hash != hash) continue;
            parts[p].inserted = inserted != 0;
            matched[p] = true;
            break;
        }
    }
    // Both flags are taken as saved, not worked out from the parts; the layout shows them at the
    // next RefreshParts.
    uint8_t completeByte = complete ? 1 : 0;
    uint8_t discoveredByte = discovered ? 1 : 0;
    if (!ReadUInt8(stream, &completeByte) || !ReadUInt8(stream, &discoveredByte)) return false;
    complete = completeByte != 0;
    discovered = discoveredByte != 0;
    return ItemEntity::Load(stream);
}
