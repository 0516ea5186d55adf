// A loose object of the level: a dropped resource or crafted item lying on
// the ground, a thrown object or a missile. It falls under gravity, collides
// with the block grid, splashes into water, slides to rest, can break into
// its own drops after a long fall, can hatch creatures, and fades out and
// goes. The World keeps it in its dynamic-object list and drops it as soon as
// it turns invisible.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dwarves/CharTask.h"
#include "framework/core/AnimationContainer.h"
#include "framework/core/Colors.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "objects/Entity.h"
#include "session/BBox.h"

class AI;
class DynamicCellIndex;
class ResourceType;
class SoundInstance;
class Sprite;
class World;
class engFile;

// Set whenever a dynamic object is made or destroyed: the lighting then
// rebuilds its list of glowing objects. 1 at program start.
extern uint8_t GlowListDirty;

// A sound started for an object that still plays.
bool SoundPlaying(const Ref<SoundInstance>& sound);

// A falling thing's first contact with a water surface: a splash by the
// height of its fall and, with sound and unless its last sound still plays,
// the water drop. Nothing while its splash runs.
void SplashOnWater(int32_t& splashEffect, Ref<SoundInstance>& dropSound, float fallDistance, const vec2<float>& at,
                   bool sound);

// Its position is its centre and its extent its drawn size, in world pixels.
// Of its reservation record, stampTime is the rest time (when it last became
// invalid), active the valid flag and worker or creature the carrier.
class DynamicEntity : public Entity, public TaskAttributes, public AnimationContainer {
public:
    // The render layer dynamic objects are drawn on.
    static constexpr int32_t RENDER_LAYER = 79;
    static constexpr int NET_STATE_BYTES = 92;
    static constexpr int NET_MOTION_BYTES = 24;

    DynamicEntity(int32_t resource, int32_t recipe);
    ~DynamicEntity() override;

    // The position is the object's own, for its value animations too.
    using Entity::position;
    using Entity::SetPosition;
    void SetPosition(const vec2<float>& p) override { Entity::SetPosition(p.x, p.y); }
    vec2<float> GetPosition() override { return position; }

    bool Update(float dt) override;
    // Draws the object at its position plus the scroll.
    void Render(const vec2<float>& scroll) override;
    // The drawn size; the collision box takes the resource image's shape.
    void SetExtent(float w, float h) override;
    // Gone after delay + fadeTime seconds, fading over the last fadeTime.
    void FadeOutAndRemove(float delay, float fadeTime);
    // A random start velocity of at most 80 px/s on each axis.
    void RandomizeVelocity();
    const ResourceType* GetResource() const;
    // Whether the object (swept over its last step once it has moved) meets
    // the box; touching edges meet.
    bool IntersectsBox(const BBox& other) const;
    void RefreshSpawner();
    // The bounds around the position with the collision size.
    void PlaceBounds();

    // The object's record in the World's save section: resource and recipe
    // by name hash, its motion and flags, the carrier's roster index, an end
    // word, then the Entity block. False on a short or broken read.
    void Save(engFile& stream, const World& world) const;
    bool Load(engFile& stream, const World& world);
    // The fewest bytes a record of any version takes.
    static constexpr int MIN_RECORD_BYTES =
        4 + 4 + 1 + 8 + 4 + 1 + 1 + 4 + 1 + 1 + 1 + 1 + 1 + 4 + 1 + 8 + 4 + 4 + 4 + 4;

    // The network records. Applying a full state keeps the local position.
    std::array<uint8_t, NET_STATE_BYTES> GetNetState() const;
    void ApplyNetState(const uint8_t* data);
    std::array<uint8_t, NET_MOTION_BYTES> GetNetMotion() const;
    // A correction within 30 pixels inside the same cell is ignored.
    void ApplyNetPosition(const vec2<float>& p);
    // The peer's records, sender taken from the transport. A full state
    // changes only an object that peer announced, keeps its identifier or
    // takes an unused one, refuses non-finite numbers and names no resource
    // or recipe outside the tables; a motion needs a finite point inside the
    // level. False, with a log line, for a refused record.
    bool ReceiveNetState(int sender, const uint8_t* data, size_t size);
    bool ReceiveNetMotion(int sender, const uint8_t* data, size_t size);

    // Set on the product a dwarf drops after crafting.
    bool crafted = false;
    bool resting = false;
    // A resting object is woken when a block at, above or diagonally above
    // its cell breaks.
    bool wakeOnBreak = true;
    // Pixels per second; y grows downward.
    vec2<float> velocity;
    // Sliding friction after a collision, px/s².
    float deceleration = 2000.0f;
    BBox bounds;
    // Not 0: not offered to the colony, and a resting one stays put.
    int32_t claimed = 0;
    // The recipe-drop mark: the object glows and lights its surroundings.
    bool scrollGlow = false;
    int32_t glowEffect = -1;
    bool gravityOn = true;
    // Clear: the object stops at its first contact.
    bool bounce = true;
    float angleOffset = 0.0f;
    // Pixels fallen since the last collision.
    float fallDistance = 0.0f;
    int32_t resourceIndex = -1;
    // The recipe a recipe drop carries, or a crafted item's; -1 none.
    int32_t recipeIndex = -1;
    float revalidateTimer = 0.0f;
    bool rotateWithVelocity = false;
    vec2<float> gravity{0.0f, 400.0f};
    // The running water splash; -1 out of water.
    int32_t splashEffect = -1;
    // Only while a save is read: the carrier's roster index, -1 none. The
    // World puts the carrier back once the roster is loaded.
    int32_t carrierIndex = -1;
    // Drawn instead of the resource's image when set.
    Ref<Sprite> sprite;
    int32_t imageIndex = 0;
    Ref<SoundInstance> dropSound;
    bool playSounds = true;
    float restCheckTimer = 2.0f;
    float pickupDelay = 1.5f;
    // The next landing plays no sound.
    bool silentLanding = false;
    // A dwarf or a portal has been near since it became valid.
    bool known = false;
    // The resource has "spawn".
    bool spawner = false;
    // Laid by a creature: with spawner it may turn into creatures.
    bool hatchable = false;
    // The colony could not use it: the revalidation keeps running.
    bool needsRevalidation = false;
    // Seconds until the object disappears; -1 none.
    float removeTimer = -1.0f;
    bool netFlag = true;
    // The object's network index in a network game.
    int32_t netOwner = 0;
    float fadeTime = 0.0f;
    // The peer that announced the object; -1 for one made on this side.
    int32_t announcedBy = -1;

    // What other parts of the game read beside the above; not saved.
    // The value the creator handed over with the object.
    int32_t owner = 0;
    // Came from a tree block (or a tree's child).
    bool treeDrop = false;
    // 1 lying on a table, 0 moved by its own physics.
    int32_t attachment = 0;
    bool canRest = true;
    // Set until a carrier first takes it; stamped then.
    bool fresh = true;
    float takenAt = 0.0f;
    // Being carried away.
    bool carried = false;
    // Came out of an opened parcel.
    bool fromParcel = false;
    // On its way out: taken, eaten or fading; set by FadeOutAndRemove.
    bool fading = false;
    // 4 once it lies ready to be picked up by the player.
    int32_t state = 0;
    // Seconds until the player may pick it up; -1 none running.
    float pickupTimer = -1.0f;
    // The player picked it up.
    bool taken = false;
    // What the assignment pass reads beside the reservation record.
    bool collectable = true;
    // Passed over far down a pass's list; revisited while lists are short.
    bool skipped = false;
    // Seconds during which only a dwarf standing beside it takes it.
    float cooldown = 0.0f;
    // The identifier of the creature that set it aside for itself; 0 none.
    uint32_t reservedBy = 0;

    // A fade still running holds the object's looks: it is not saved then.
    bool AttachmentsReady() const { return !fading; }

protected:
    // The identifier, position and velocity both network records start with.
    void PutNetHead(uint8_t* d) const;
    // The carrier agent: the dwarf or the creature that holds the object.
    AI* Carrier() const;
    // Turns the object into the creatures its resource names.
    void Hatch();
    // Queues the object's motion for the network peer: from the host, or
    // from a client too when evenOnClient.
    void QueueNetChange(bool evenOnClient = false);
    void UpdateGlow();
    void Revalidate(float dt);
    void UpdateResting(float dt, bool buried);
    void UpdateMoving(float dt);
    // The landing after a vertical push: water, breaking. False when the
    // object is gone.
    void Land();
    bool SubRowFilled(int subRowOffset) const;
    void OnCellMoved() override;

private:
    friend class DynamicCellIndex;
    // The World's index that files the object by cell, the cell it is filed
    // under and its neighbours there.
    DynamicCellIndex* cellIndex_ = nullptr;
    vec2<int> filedCell_;
    DynamicEntity* prevFiled_ = nullptr;
    DynamicEntity* nextFiled_ = nullptr;
};
