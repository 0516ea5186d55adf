/*
 * Runs one instance of a registry entry's skeleton: advances its pose, turns the frames passed
 * into event names and draws its slots through the engine. Calls that need the skeleton go through
 * EnsureCreated, which loads the entry and builds the skeleton on first use; Update does not
 * create it. Update moves the track, poses the bones and collects events, and Draw later reads
 * that pose, builds a root matrix and hands each draw position to DrawSlot. Child entities
 * attached to slots are updated and drawn with their parent. The event table is built once per
 * entry and shared by its entities.
 */
#include "framework/media/SpineAnimationEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/IAnimation.h"
#include "framework/media/Matrix3.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineRuntime.h"
#include "framework/media/SpineWorldView.h"
#include "framework/media/engImage.h"
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Hooks.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"

namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;

// Clamps to the range 0 to 1. A NaN fails the first comparison and comes out as 0.
float Unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Reused by every mesh drawn, so drawing allocates nothing once warm.
std::vector<ColoredTriangle> g_meshTriangles;

// Where a mesh corner that the skeleton cannot have put lands; such a mesh
// is left out.
bool OutOfReach(float x) { return x == 0.0f || x < -1000.0f || x > 1000.0f; }

}  // namespace

// Values worked out once in Draw and shared by its DrawSlot calls. The two mirror values differ: m
// also takes in the entry's own mirror flag and flips the geometry, while s follows the caller's
// flag and sets the side of the offset, the sign of angles and the mirroring of attached entities.
// With both flags set, m is false and s is -1.
struct SpineAnimationEntity::DrawFrame {
    vec2<float> pos;
    float e = 1.0f;         // entry scale x entity scale
    bool m = false;         // the skeleton is drawn mirrored
    float s = 1.0f;         // -1 when the caller mirrors
    Matrix3 root;
    TBaseColor<float> tint;  // the engine's colour
};

// Just takes hold of the entry; nothing is loaded until EnsureCreated.
SpineAnimationEntity::SpineAnimationEntity(SpineAnimation* entry_) : hasEntry(entry_ != nullptr), entry(entry_) {}

SpineAnimationEntity::~SpineAnimationEntity() {
    // Without a registry there is no list to leave; making one now would
    // read the data file again, maybe while the program shuts down.
    if (SpineAnimator* animator = SpineAnimator::PeekInstance()) animator->RemoveEntity(this);
    // The state was built on the mix table, so it goes before it. The skeleton refers to data
    // reached through the entry, which is why the entry is released last.
    state.reset();
    stateData.reset();
    skeleton.reset();
    finishedCallback.Reset();
    slotHandlers.clear();
    attached.clear();
    entry.Reset();
}

// Returns false when there is no entry or its data will not load, and a later call tries the load
// again. Callers must check the result before touching skeleton or state, which stay null until
// this succeeds.
bool SpineAnimationEntity::EnsureCreated() {
    if (!hasEntry) return false;
    if (created) return true;
    if (!entry->EnsureLoaded()) return false;
    skel::SkeletonData& data = *entry->GetSkeletonData();
    skeleton = std::make_unique<skel::Skeleton>(data);
    skeleton->flipX = skeleton->flipY = false;
    skel::SetYDown(true);
    stateData = entry->GetMixTable();
    state = std::make_unique<skel::AnimationState>(*stateData);
    state->rendererObject = this;
    // Set before the Update below, because a user asked there may come back through GetTrack into
    // EnsureCreated, which now has to return at once and not build a second time.
    created = true;
    skeleton->SetSlotsToSetupPose();
    skeleton->SetBonesToSetupPose();
    skeleton->UpdateWorldTransform();
    Update(false, 0.0f);
    // The records are rebuilt in slot order, so tints and visibility set before a release are back
    // at their defaults after the skeleton is created again.
    slotSettings.clear();
    slotSettings.reserve(skeleton->slots.size());
    for (size_t i = 0; i < skeleton->slots.size(); ++i) {
        SpineSlotSettings record;
        record.name.AssignString(skeleton->slots[i].data.name);
        slotSettings.push_back(record);
        // Handlers may be registered before the skeleton exists, so their names are matched to
        // slot indices here. The search stops at the first match, which gives the slot to the
        // earliest handler of that name.
        for (SpineSlotHandler& handler : slotHandlers) {
            if (SpineNamesMatch(handler.name, record.name)) {
                handler.slot = static_cast<int32_t>(i);
                break;
            }
        }
    }
    BuildEvents();
    return true;
}

// Returns the entity to its uncreated state, so the next EnsureCreated builds a new skeleton from
// the entry. Users, slot handlers and attached entities are kept.
void SpineAnimationEntity::ReleaseCreated() {
    if (!created) return;
    state.reset();
    stateData.reset();
    skeleton.reset();
    // They point into the old skeleton data.
    events.reset();
    pendingEvents.clear();
    // Starting from -1 makes frame 0 count as newly reached, so events placed on it can fire.
    lastFrame = currentFrame = -1;
    created = false;
}

void SpineAnimationEntity::BuildEvents() {
    if (events) return;
    // The first entity of an entry builds the table and later ones share it. It combines the
    // entry's own event definitions with the event keys stored in the skeleton's animations.
    if (!entry->eventTable) {
        auto table = std::make_shared<std::vector<SpineEventInstance>>();
        const skel::SkeletonData& data = skeleton->data;
        for (const SpineEventDef& def : entry->events) {
            SpineEventInstance event;
            event.forAnimation = def.forAnimation.empty() ? nullptr : data.FindAnimation(def.forAnimation);
            // An event for an animation the skeleton lacks has a null pointer, which otherwise
            // means "for whichever animation plays". This mark keeps the two apart, and FiresFor
            // turns such an event away.
            event.forMissing = !def.forAnimation.empty() && !event.forAnimation;
            event.frame = def.frame;
            event.name = def.name;
            table->push_back(event);
        }
        for (const auto& animation : data.animations) {
            const skel::EventTimeline* timeline = animation->GetEventTimeline();
            if (!timeline) continue;
            for (const skel::EventKey& key : timeline->keys) {
                SpineEventInstance event;
                event.forAnimation = animation.get();
                // Cut down to a whole frame in the same way as the track time in Update, so the
                // two can be compared. At 30 frames per second, for example, a key at 0.55 seconds
                // would fall on frame 16.
                event.frame = static_cast<int32_t>(key.time * FRAMES_PER_SECOND);
                event.name = key.data ? key.data->name : std::string();
                table->push_back(event);
            }
        }
        entry->eventTable = std::move(table);
    }
    events = entry->eventTable;
}

bool SpineAnimationEntity::FiresFor(const SpineEventInstance& event, const skel::Animation* animation) const {
    if (event.forMissing) return false;
    return !event.forAnimation || event.forAnimation == animation;
}

// Without force the entity moves just while at least one user is active. The current event is
// cleared before the early returns, so an event name is visible from one update to the next and no
// longer, even if the entity is then stopped.
void SpineAnimationEntity::Update(bool force, float dt) {
    currentEvent.clear();
    if (stopped || suspended) return;
    if (!force) {
        bool active = false;
        for (IAnimation* user : users) {
            if (user->IsActive()) {
                active = true;
                break;
            }
        }
        if (!active) return;
    }
    if (!state) return;
    // Children are forced, as they may have no active user of their own. They get the plain time
    // step: the parent's speed, time scale and frozen flag do not reach them, but a stopped or
    // suspended parent holds them still.
    for (size_t i = 0; i < attached.size(); ++i)
        if (attached[i].entity) attached[i].entity->Update(true, dt);
    // Zero means the current animation sets no time scale, and the entry's value is used in its
    // place.
    const float ts = timeScale != 0.0f ? timeScale : entry->timeScale;
    skeleton->Update(dt);
    if (!frozen) {
        state->Update(dt * speed * ts);
        state->Apply(*skeleton);
        skeleton->UpdateWorldTransform();
    }
    skel::TrackEntry* track = state->GetCurrent();
    if (!track) return;
    // The state was not updated, so the track time is moved by hand. Events and the end of the
    // animation therefore still arrive on time while the pose stands still.
    if (frozen) track->time += speed * dt * ts;
    const int32_t frame = static_cast<int32_t>(track->time * FRAMES_PER_SECOND);
    currentFrame = frame;
    if (frame != lastFrame && track->animation) {
        // The window excludes the last frame seen and includes the present one, so a long step
        // skips nothing and a frame is not reported twice. Going from frame 3 to frame 7 queues
        // the events of 4, 5, 6 and 7, in table order.
        if (events)
            for (const SpineEventInstance& event : *events)
                if (event.frame > lastFrame && event.frame <= frame && FiresFor(event, track->animation))
                    pendingEvents.push_back(event.name);
        lastFrame = frame;
    }
    // There is room for one current event, so one is handed out per update and the rest wait.
    // Three events reached in a single step are seen over three updates.
    if (!pendingEvents.empty()) {
        currentEvent = pendingEvents.front();
        pendingEvents.erase(pendingEvents.begin());
    }
    if (track->time >= track->endTime || !track->animation) {
        finishedCallback.Fire();
        // A looping track keeps the callback, which fires again at the end of each cycle. For a
        // track that does not loop the callback is dropped after firing, since the end condition
        // stays true on later updates and would fire it again.
        if (track->loop)
            track->time = 0.0f;
        else
            finishedCallback.Reset();
    }
}

bool SpineAnimationEntity::SetAnimation(skel::Animation* animation, bool loop) {
    if (!animation || !EnsureCreated()) return false;
    stopped = false;
    state->SetAnimation(animation, loop);
    // A step of zero followed by Apply puts the new pose on the skeleton at once. Otherwise a draw
    // before the next Update would still show the old animation.
    state->Update(0.0f);
    state->Apply(*skeleton);
    skeleton->UpdateWorldTransform();
    const SpineAnimationSettings* settings = entry->FindSettings(animation->name.c_str());
    // Default settings stand in when the entry has none for this animation, so the time scale and
    // offset of the previous one do not linger.
    const SpineAnimationSettings none;
    if (!settings) settings = &none;
    timeScale = settings->timeScale;
    forSpeed = settings->forSpeed;
    offset = vec2<float>(settings->offsetX, settings->offsetY);
    return true;
}

// A null name is looked up as an empty one. A lookup that finds nothing is turned away by the null
// test in SetAnimation.
bool SpineAnimationEntity::SetAnimationByName(const char* name, bool loop) {
    if (!EnsureCreated()) return false;
    return SetAnimation(skeleton->data.FindAnimation(name ? name : ""), loop);
}

// Queues the animation behind those already on the track. The time scale, forSpeed and offset stay
// as the last SetAnimation left them.
bool SpineAnimationEntity::AddAnimation(skel::Animation* animation, bool loop) {
    if (!animation || !EnsureCreated()) return false;
    stopped = false;
    return state->AddAnimation(animation, loop, 0.0f) != nullptr;
}

bool SpineAnimationEntity::AddAnimationByName(const char* name, bool loop) {
    if (!EnsureCreated()) return false;
    return AddAnimation(skeleton->data.FindAnimation(name ? name : ""), loop);
}

bool SpineAnimationEntity::ClearTracks() {
    if (!EnsureCreated()) return false;
    state->ClearTracks();
    return true;
}

bool SpineAnimationEntity::SetSkin(const std::string& name) {
    if (!EnsureCreated()) return false;
    skel::Skin* skin = skeleton->data.FindSkin(name);
    if (skin) skeleton->SetSkin(skin);
    // The slots are reset even when the skin is unknown, so attachments chosen earlier through
    // SetAttachment have to be set again after this call. The return value tells whether the skin
    // was found.
    skeleton->SetSlotsToSetupPose();
    return skin != nullptr;
}

bool SpineAnimationEntity::SetAttachment(const std::string& slot, const std::string& attachment) {
    if (!EnsureCreated()) return false;
    return skeleton->SetAttachment(slot, attachment);
}

// The records come into being in EnsureCreated, so a call before that finds nothing and returns
// false. The same holds for SetSlotVisible.
bool SpineAnimationEntity::SetSlotColor(const HashStringBase<32>& slot, const TBaseColor3<int>& tint) {
    for (SpineSlotSettings& settings : slotSettings) {
        if (SpineNamesMatch(settings.name, slot)) {
            settings.tint = tint;
            return true;
        }
    }
    return false;
}

bool SpineAnimationEntity::SetSlotVisible(const HashStringBase<32>& slot, bool visible) {
    for (SpineSlotSettings& settings : slotSettings) {
        if (SpineNamesMatch(settings.name, slot)) {
            settings.visible = visible;
            return true;
        }
    }
    return false;
}

void SpineAnimationEntity::SetSlotHandler(const std::string& slot, IContainer* callback) {
    SpineSlotHandler handler;
    handler.name.AssignString(slot);
    // The handler keeps a clone, so the container passed in stays with the caller. A null callback
    // still registers a handler, and once that has its slot index it suppresses the slot's own
    // picture.
    handler.callback.Reset(callback ? callback->Clone() : nullptr);
    slotHandlers.push_back(std::move(handler));
}

void SpineAnimationEntity::ClearSlotHandlers() { slotHandlers.clear(); }

void SpineAnimationEntity::AttachEntity(const HashStringBase<32>& slot, SpineAnimationEntity* child) {
    SpineAttachedEntity record;
    record.name = slot;
    record.entity = child;
    if (created) {
        for (size_t i = 0; i < slotSettings.size(); ++i) {
            if (SpineNamesMatch(slotSettings[i].name, slot)) {
                record.slot = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // Earlier records for the same slot are not replaced, so a slot can carry several entities,
    // and DrawSlot draws them in the order they were attached.
    attached.push_back(record);
}

// With several entities on one slot, the one attached first is returned. The pointer is borrowed;
// the record keeps its reference.
SpineAnimationEntity* SpineAnimationEntity::GetAttachedEntity(const HashStringBase<32>& slot) const {
    for (const SpineAttachedEntity& record : attached)
        if (SpineNamesMatch(record.name, slot)) return record.entity.Get();
    return nullptr;
}

skel::TrackEntry* SpineAnimationEntity::GetTrack() {
    if (!EnsureCreated()) return nullptr;
    return state->GetCurrent();
}

skel::SkeletonData* SpineAnimationEntity::GetSkeletonData() {
    if (!EnsureCreated()) return nullptr;
    return &skeleton->data;
}

// Unlike the wrapper's method of the same name, this leaves the loop flag alone. An entity that
// cannot be created counts as finished, so nobody waits for it forever, while a created one
// without a track does not.
bool SpineAnimationEntity::IsFinished() {
    if (!EnsureCreated()) return true;
    const skel::TrackEntry* track = state->GetCurrent();
    if (!track) return false;
    return track->time >= track->endTime || !track->animation;
}

bool SpineAnimationEntity::HasAnimation() {
    const skel::TrackEntry* track = GetTrack();
    return track && track->animation;
}

bool SpineAnimationEntity::IsLooping() {
    const skel::TrackEntry* track = GetTrack();
    return track && track->loop;
}

std::string SpineAnimationEntity::GetCurrentAnimationName() {
    const skel::TrackEntry* track = GetTrack();
    return track && track->animation ? track->animation->name : std::string();
}

// Worked out from the track's time and not from currentFrame, which changes in Update, so it is
// also right straight after SetAnimation.
int SpineAnimationEntity::GetCurrentFrame() {
    const skel::TrackEntry* track = GetTrack();
    return track ? static_cast<int>(track->time * FRAMES_PER_SECOND) : 0;
}

int SpineAnimationEntity::GetFrameCount() {
    const skel::TrackEntry* track = GetTrack();
    return track && track->animation ? static_cast<int>(track->animation->duration * FRAMES_PER_SECOND) : 0;
}

std::vector<std::string> SpineAnimationEntity::GetAnimationNames() {
    std::vector<std::string> names;
    if (!EnsureCreated()) return names;
    for (const auto& animation : skeleton->data.animations) names.push_back(animation->name);
    return names;
}

std::vector<std::string> SpineAnimationEntity::GetSkinNames() {
    std::vector<std::string> names;
    if (!EnsureCreated()) return names;
    for (const auto& skin : skeleton->data.skins) names.push_back(skin->name);
    return names;
}

std::vector<std::string> SpineAnimationEntity::GetEventNames() {
    std::vector<std::string> names;
    if (!EnsureCreated()) return names;
    for (const auto& event : skeleton->data.events) names.push_back(event->name);
    return names;
}

std::vector<std::string> SpineAnimationEntity::GetSlotNames() {
    std::vector<std::string> names;
    if (!EnsureCreated()) return names;
    for (const skel::SlotData& slot : skeleton->data.slots) names.push_back(slot.name);
    return names;
}

// The range check also rejects negative indices, so callers can pass the result of a slot lookup
// straight in and get null for a slot that does not exist.
const skel::Skin* SpineAnimationEntity::NamingSkin(int slot) {
    if (!EnsureCreated() || slot < 0 || static_cast<size_t>(slot) >= skeleton->slots.size()) return nullptr;
    // The skeleton's own skin names the slot's attachments unless it has
    // none there.
    if (skeleton->skin && skeleton->skin->AttachmentNameAt(slot, 0)) return skeleton->skin;
    return skeleton->data.defaultSkin;
}

std::vector<std::string> SpineAnimationEntity::GetAttachmentNames(int slot) {
    const skel::Skin* skin = NamingSkin(slot);
    return skin ? skin->GetAttachmentNames(slot) : std::vector<std::string>();
}

std::vector<std::string> SpineAnimationEntity::GetAttachmentNames(const std::string& slot) {
    if (!EnsureCreated()) return {};
    return GetAttachmentNames(skeleton->data.FindSlotIndex(slot));
}

int SpineAnimationEntity::CountAttachmentNames(const std::string& slot) {
    if (!EnsureCreated()) return 0;
    const int index = skeleton->data.FindSlotIndex(slot);
    const skel::Skin* skin = NamingSkin(index);
    return skin ? skin->CountAttachments(index) : 0;
}

// Reads the same skin as CountAttachmentNames, so n runs from 0 to that count less one. The string
// is not copied: the pointer leads into the skeleton data and must not be kept past its release.
const std::string* SpineAnimationEntity::AttachmentNameAt(const std::string& slot, int n) {
    if (!EnsureCreated()) return nullptr;
    const int index = skeleton->data.FindSlotIndex(slot);
    const skel::Skin* skin = NamingSkin(index);
    return skin ? skin->AttachmentNameAt(index, n) : nullptr;
}

// This is the position in the present draw order, the same numbering that firstDrawPosition and
// lastDrawPosition use, and not the slot's index. It can change when an animation reorders the
// slots.
int SpineAnimationEntity::GetDrawIndex(const std::string& slot) {
    if (!EnsureCreated()) return -1;
    for (size_t i = 0; i < skeleton->drawOrder.size(); ++i)
        if (skeleton->drawOrder[i]->data.name == slot) return static_cast<int>(i);
    return -1;
}

vec2<float> SpineAnimationEntity::GetBonePosition(const std::string& bone, int direction, float s) {
    if (!EnsureCreated()) return vec2<float>();
    // A frozen skeleton keeps its time but not its pose; code that moves a
    // body by its points (a climb off screen) needs the pose of that time.
    if (frozen && state) {
        state->Apply(*skeleton);
        skeleton->UpdateWorldTransform();
    }
    const skel::Bone* found = skeleton->FindBone(bone);
    if (!found) return vec2<float>();
    const int d = static_cast<int8_t>(entry->mirror ? -direction : direction);
    // The result is relative to the entity's own position and leaves out its offset and angle.
    // With worldX 10, s 1 and an entry scale of 2, direction -1 gives x = -20, or 20 if the entry
    // is mirrored.
    return vec2<float>(static_cast<float>(d) * found->worldX * s * entry->scale, found->worldY * s * entry->scale);
}

void SpineAnimationEntity::AddUser(IAnimation* user) {
    // The pointer is not owned, and Update calls through it, so a user has to remove itself before
    // it is destroyed.
    if (user) users.push_back(user);
}

void SpineAnimationEntity::RemoveUser(IAnimation* user) {
    // Erases every occurrence, so one call is enough even for a user that was added twice.
    users.erase(std::remove(users.begin(), users.end(), user), users.end());
}

// Copies the look: slot settings, present attachments and attached entities. Users, slot handlers,
// the track and its animation are not carried over, so the copy stands in its setup pose until
// something is played on it. The caller receives the new entity, or null if either one cannot be
// created.
SpineAnimationEntity* SpineAnimationEntity::Clone() {
    if (!EnsureCreated()) return nullptr;
    SpineAnimationEntity* copy = SpineAnimator::Instance()->CreateEntity(entry.Get());
    if (!copy) return nullptr;
    if (!copy->EnsureCreated()) {
        delete copy;  // nobody holds it yet
        return nullptr;
    }
    copy->slotSettings = slotSettings;
    for (size_t i = 0; i < skeleton->slots.size() && i < copy->skeleton->slots.size(); ++i) {
        const skel::Attachment* current = skeleton->slots[i].attachment;
        if (!current) {
            copy->skeleton->slots[i].attachment = nullptr;
            continue;
        }
        // The name the skins know it by (the file name may differ).
        const int index = static_cast<int>(i);
        const std::string* name = skeleton->skin ? skeleton->skin->FindName(index, current) : nullptr;
        if (!name && skeleton->data.defaultSkin) name = skeleton->data.defaultSkin->FindName(index, current);
        // The attachment is fetched by name through the copy's own skeleton, so the pointer comes
        // from the data that skeleton uses.
        copy->skeleton->slots[i].attachment = copy->skeleton->GetAttachment(index, name ? *name : current->name);
    }
    for (const SpineAttachedEntity& record : attached) {
        SpineAttachedEntity cloned;
        cloned.slot = record.slot;
        cloned.name = record.name;
        // Children are cloned in turn, so the two parents do not drive the same child. If that
        // fails the record holds null, which Update and DrawSlot skip.
        if (record.entity) cloned.entity = record.entity->Clone();
        copy->attached.push_back(cloned);
    }
    return copy;
}

void SpineAnimationEntity::Draw(const vec2<float>& pos, bool mirror, float angle) {
    if (!EnsureCreated()) return;
    DrawFrame frame;
    frame.pos = pos;
    // Opaque white is the fallback when there is no engine to ask, as it leaves the other colours
    // unchanged when multiplied in.
    uint8_t r = 255, g = 255, b = 255, a = 255;
    if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
    frame.tint = TBaseColor<float>(TBaseColor<int>(r, g, b, a));
    frame.e = entry->scale * scale;
    // Two mirrorings cancel out: the skeleton is flipped when exactly one of the caller and the
    // entry asks for it.
    frame.m = mirror != entry->mirror;
    frame.s = mirror ? -1.0f : 1.0f;
    const float sx = frame.m ? -frame.e : frame.e;
    // A zero offset from the current animation means it has none of its own, so the entry's
    // applies. It is scaled and follows the caller's mirroring: at x 100, with offset 10, scale 2
    // and mirror set, the skeleton's origin lands at 80.
    const vec2<float> o = offset.IsZero() ? entry->offset : offset;
    const float x = pos.x + frame.s * o.x * frame.e;
    const float y = pos.y + o.y * frame.e;
    const float radians = angle * kDegRad;
    const float c = std::cos(radians), sn = std::sin(radians);
    // The mirror sign sits in the first column, so the skeleton is flipped before it is turned. As
    // y points down, a positive angle turns counterclockwise on screen: at 90 degrees and scale 1,
    // the point (10, 0) lands 10 above the origin.
    frame.root.m00 = sx * c;
    frame.root.m01 = frame.e * sn;
    frame.root.m02 = x;
    frame.root.m10 = -sx * sn;
    frame.root.m11 = frame.e * c;
    frame.root.m12 = y;

    const int count = static_cast<int>(skeleton->drawOrder.size());
    // A last position below 1 means up to the end, and a larger one is cut to the final slot. With
    // 12 slots, a first position of 2 and a last of 5 draw 2, 3, 4 and 5. An empty draw order
    // gives -1, so the loop does not run.
    const int last = lastDrawPosition < 1 ? count - 1 : std::min(lastDrawPosition, count - 1);
    for (int h = std::max(0, firstDrawPosition); h <= last; ++h) DrawSlot(frame, h);
}

// The order decides what covers what: attached entities are drawn first and so lie behind the
// slot's own picture, and a handler for the slot takes the place of that picture.
void SpineAnimationEntity::DrawSlot(const DrawFrame& frame, int h) {
    // The settings are kept in slot order and read by draw position: the two
    // agree while the draw order is the setup one.
    if (static_cast<size_t>(h) < slotSettings.size() && !slotSettings[h].visible) return;
    skel::Slot& slot = *skeleton->drawOrder[h];
    const skel::Bone& bone = slot.bone;
    const float dx = bone.worldScaleX * bone.worldX * frame.e;
    const float dy = bone.worldScaleY * bone.worldY * frame.e;
    for (size_t i = 0; i < attached.size(); ++i) {
        SpineAttachedEntity& record = attached[i];
        if (record.slot != h || !record.entity) continue;
        // The child's scale is overwritten with the parent's on each draw, so a scale set on the
        // child directly does not last. Its entry's scale is still applied in its own Draw.
        record.entity->SetScale(scale);
        record.entity->Draw(vec2<float>(frame.pos.x + (frame.s < 0 ? -dx : dx), frame.pos.y + dy), frame.s < 0,
                            bone.worldRotation * frame.s);
    }
    for (SpineSlotHandler& handler : slotHandlers) {
        if (handler.slot != h) continue;
        SlotGeom geom;
        geom.x = frame.pos.x + (frame.m ? -dx : dx);
        geom.y = frame.pos.y + dy;
        geom.angle = bone.worldRotation * frame.s;
        if (handler.callback.IsValid()) {
            // The geometry lives on the stack, so a callback must copy what it needs and not keep
            // the pointer.
            Arguments1<SlotGeom*> args(&geom);
            handler.callback->Invoke(&args);
        }
        // Leaves even if the callback is not valid: a slot with a handler never shows its own
        // attachment.
        return;
    }
    skel::Attachment* attachment = slot.attachment;
    if (!attachment) return;
    const TBaseColor3<int> slotTint =
        static_cast<size_t>(h) < slotSettings.size() ? slotSettings[h].tint : TBaseColor3<int>(255, 255, 255);
    const skel::Color& k = skeleton->color;
    const skel::Color& l = slot.color;
    DrawHelper* draw = DrawHelper::Instance();
    if (attachment->type == skel::AttachmentType::Region) {
        auto* region = static_cast<skel::RegionAttachment*>(attachment);
        auto* image = static_cast<engImage*>(region->rendererObject);
        if (!image) return;
        // The picture is loaded on its first draw, and its size is not known before then.
        // UpdateOffset has to follow the new size, since the corner positions computed below
        // depend on it. A failed load draws nothing and is tried again at the next draw.
        if (!image->IsLoaded()) {
            if (!image->Load()) return;
            const vec2<int>& size = image->GetSize();
            region->regionWidth = region->regionOriginalWidth = static_cast<float>(size.x);
            region->regionHeight = region->regionOriginalHeight = static_cast<float>(size.y);
            region->UpdateOffset();
        }
        const int texture = image->GetTexture();
        if (texture < 0) return;
        const skel::Color& q = region->color;
        // The skeleton, slot, engine and region colours are multiplied, and each channel is
        // clamped before it becomes an integer. Two halves, for example, give a quarter.
        const TBaseColor<float> cf(Unit(k.r * l.r * frame.tint.r * q.r), Unit(k.g * l.g * frame.tint.g * q.g),
                                   Unit(k.b * l.b * frame.tint.b * q.b), Unit(k.a * l.a * frame.tint.a * q.a));
        float world[8];
        region->ComputeWorldVertices(bone, world);
        // The runtime's corners run bottom-left, top-left, top-right,
        // bottom-right; the quad starts at the top-left.
        static constexpr int kOrder[4] = {1, 2, 3, 0};
        QuadVertices quad;
        float meanX = 0.0f, meanY = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const int from = kOrder[i];
            TexturedVertex& v = quad.vertices[i];
            v.x = frame.root.TransformX(world[2 * from], world[2 * from + 1]);
            v.y = frame.root.TransformY(world[2 * from], world[2 * from + 1]);
            v.u = region->uvs[2 * from];
            v.v = region->uvs[2 * from + 1];
            meanX += v.x;
            meanY += v.y;
        }
        quad.texture = texture;
        TBaseColor3<int> factor = slotTint;
        if (lit) {
            const float zoom = g_SpineWorldView.Zoom();
            const vec2<float> view = g_SpineWorldView.ViewPosition();
            // The mean of the four corners is the quad's centre on screen, and dividing by the
            // zoom and subtracting the view position takes it back to world coordinates. Corner x
            // values adding up to 800 give 200; at zoom 2 with the view at 30, that is world x 70.
            // The whole quad gets the one light colour found there.
            const vec2<float> p(meanX / 4.0f / zoom - view.x, meanY / 4.0f / zoom - view.y);
            factor = TBaseColor3<int>::Modulate(g_SpineWorldView.LightColorAt(p), slotTint);
        }
        draw->SetColor(TBaseColor<int>::Multiply(TBaseColor<int>::FromFloat(cf), TBaseColor<int>(factor)));
        draw->DrawQuad(quad);
        return;
    }
    SpineMeshVertices mesh;
    // Attachments that are not regions end up here, and a false result means there is nothing to
    // draw. The cast to MeshBase further down relies on this call accepting meshes alone.
    if (!ComputeSpineMeshVertices(slot, mesh)) return;
    // Just the x of the corners that triangles use is tested, before the root matrix is applied,
    // so the limits are in skeleton units and do not depend on scale or screen position. One bad
    // corner drops the whole mesh.
    for (int index : *mesh.triangles)
        if (OutOfReach(mesh.world[2 * index])) return;
    auto* image = static_cast<engImage*>(attachment->rendererObject);
    const skel::Color& q = static_cast<const skel::MeshBase*>(attachment)->color;
    const TBaseColor<float> cf(Unit(k.r * l.r * frame.tint.r * q.r), Unit(k.g * l.g * frame.tint.g * q.g),
                               Unit(k.b * l.b * frame.tint.b * q.b), Unit(k.a * l.a * frame.tint.a * q.a));
    g_meshTriangles.clear();
    AppendSpineMeshTriangles(mesh, image ? image->GetTexture() : -1, TBaseColor<int>::FromFloat(cf), g_meshTriangles);
    // The triangles were built in skeleton coordinates; the root matrix moves them to the screen,
    // as it does for each corner of a region.
    for (ColoredTriangle& triangle : g_meshTriangles) triangle.Transform(frame.root);
    draw->DrawTriangles(g_meshTriangles);
}
