// A loose object of the level: a dropped resource or crafted item lying on
// the ground, with the persistent id of every placed object. For now what
// its creators set and a save record of those fields; its physics and
// drawing come with the world objects.
#pragma once

#include <cstdint>

#include "dwarves/CharTask.h"
#include "framework/core/Colors.h"
#include "framework/core/vec2.h"
#include "objects/Entity.h"

class World;
class engFile;

// Set whenever a dynamic object is made or destroyed: the lighting then
// rebuilds its list of glowing objects. 1 at program start.
extern uint8_t GlowListDirty;

// Its position is its centre and its extent its size, in world pixels.
// Its reservation record says which dwarf or creature collects it, who must
// not, whether it may be handed out and when it fell.
class DynamicEntity : public Entity, public TaskAttributes {
public:
    DynamicEntity(int32_t resource, int32_t recipe) : resourceIndex(resource), recipeIndex(recipe) {
        GlowListDirty = 1;
    }
    ~DynamicEntity() override { GlowListDirty = 1; }

    // Draws the object at its position plus the scroll; the looks come
    // with the world objects.
    void Render(const vec2<float>& scroll) override { (void)scroll; }
    // One frame of the object; the physics come with the world objects.
    bool Update(float dt) override {
        // A finished fade takes the object out of the world.
        if (fading) {
            if (fadeDelay > 0.0f) {
                fadeDelay -= dt;
            } else {
                fadeLength -= dt;
                if (fadeLength <= 0.0f) alive = false;
            }
        }
        return true;
    }

    int32_t resourceIndex = -1;
    // The recipe a recipe drop carries, or a crafted item's; -1 none.
    int32_t recipeIndex = -1;
    // Pixels per second; y grows downward.
    vec2<float> velocity;
    // The render group the object is drawn with.
    int32_t kind = 0;
    // The value the creator handed over with the object.
    int32_t owner = 0;
    // Came from a tree block (or a tree's child).
    bool treeDrop = false;
    // The player whose side made the object (network games).
    int32_t creator = 0;
    // 1 lying on a table, 0 moved by its own physics.
    int32_t attachment = 0;
    bool canRest = true;
    bool resting = false;
    // Set until a carrier first takes it; stamped then.
    bool fresh = true;
    float takenAt = 0.0f;
    // Being carried away.
    bool carried = false;
    // The tint the object is drawn with.
    TBaseColor<int> color{255, 255, 255, 255};
    // The recipe-drop mark: the object glows (lights its surroundings).
    bool scrollGlow = false;
    // Came out of an opened parcel.
    bool fromParcel = false;
    // Cleared when the object is finished: the World drops it.
    bool alive = true;

    // Asks for the object to fade out over fadeLength seconds after delay
    // seconds and then go; the fading comes with the objects' update.
    void FadeOutAndRemove(float delay, float fadeLength) {
        fadeDelay = delay;
        this->fadeLength = fadeLength;
        fading = true;
    }
    bool fading = false;
    float fadeDelay = 0.0f;
    float fadeLength = 0.0f;

    // A fade still running holds the object's looks: it is not saved then.
    bool AttachmentsReady() const { return !fading; }
    // The object's own record in the World's save section: resource and
    // recipe by name hash (so that the tables may change between versions),
    // its motion and flags, an end word, then the Entity block. Load
    // resolves the hashes in world; a hash no entry carries leaves -1. False
    // on a short read.
    void Save(engFile& stream, const World& world) const;
    bool Load(engFile& stream, const World& world);
    // The fewest bytes a record of any version takes.
    static constexpr int MIN_RECORD_BYTES = 4 * 2 + 1 + 4 * 3 + 4 * 3 + 1 * 3 + 4 + 1 * 2 + 4 + 4 + 21;
    // 4 once it lies ready to be picked up by the player.
    int32_t state = 0;
    // Seconds until the player may pick it up; -1 none running.
    float pickupTimer = -1.0f;
    // The player picked it up.
    bool taken = false;
    // Only while a save is read: the reserving dwarf's roster index, -1
    // none. The World puts the dwarf back once the roster is loaded.
    int32_t carrierIndex = -1;


    // What the assignment pass reads beside the reservation record; not
    // saved. Settled is resting.
    bool collectable = true;
    // Passed over far down a pass's list; revisited while lists are short.
    bool skipped = false;
    // Seconds during which only a dwarf standing beside it takes it.
    float cooldown = 0.0f;
};
