// A world object built from an item definition: its type, the cell it
// stands on, the cell tests the world asks of it, its removal and its save
// record. Subclasses add the behaviour of their kind.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/Item.h"
#include "framework/core/MsgExchange.h"
#include "objects/Entity.h"
#include "session/Sounds.h"

class AnimationEntity;
class SpineAnimationEntity;
class WorldObjectList;
class engLayoutObject;
class engParticleEmitterRef;
class EntityMessage;

class ItemEntity : public Entity, public SimplyPrecache, public virtual MsgExchange {
public:
    explicit ItemEntity(const Item* type = nullptr);
    ~ItemEntity() override;

    // Builds the type's layout, effect and animations on first use; false
    // while the object has nothing to draw with.
    bool Precache() override;
    // Counts down to TickSecond, lets a "can_fall" object drop cell by cell
    // and, near the view, keeps its sound, layout and effect going.
    bool Update(float dt) override;
    // The type's name; empty without a type.
    std::string GetName() const;
    // Asks for removal; an effect is let fade out first.
    virtual void MarkRemoved();
    // For an object that goes once its effect is gone: true when nothing is
    // left to fade (no effect, an idle one, or a stopping one down to its
    // last particle after a second of running); otherwise the effect is
    // asked to stop, and the drawing no longer starts it again.
    bool EffectFadedOut();
    virtual std::string GetLabel() const { return std::string(); }
    virtual void SetLabel(const std::string& text) { (void)text; }
    // State for the network peer; none by default.
    virtual void ApplySyncData(const void* data, unsigned size) {
        (void)data;
        (void)size;
    }
    virtual int GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) {
        (void)out;
        (void)maxSize;
        return 0;
    }

    // Close enough to the view centre to be heard and animated.
    bool IsNearView() const;
    // The type has the property; false without a type or for ids past the table.
    bool HasProperty(int id) const;
    // The object is in the World's list and stands on the cell.
    static bool IsObjectAtCell(const vec2<int>& at, const ItemEntity* object);
    // Nothing holds the cell below the object.
    bool CanFallFurther();
    // The title of the one resource the type's block stands for; empty otherwise.
    std::string GetResourceTitle() const;
    // Tells the first soul keeper (the warehouse says "alive").
    static void SignalSoulKeeper(const std::string& key);
    // Passes the message to the first goblin horn.
    static void MessageGoblinHorn(const std::string& key, const EntityMessage& message);

    virtual vec2<int> GetCell() const { return cell; }
    // Whether the object stands on the cell.
    // Its own cell, or the block a "dead_radius" spans: sideways and up, never below.
    virtual bool OccupiesCell(const vec2<int>& at) const;
    // The rectangle of cells, first to last, where OccupiesCell may answer
    // true: the World finds objects by cell through it. A subclass that
    // stands on more cells widens it and calls CellsChanged when it changes.
    virtual void GetCellSpan(vec2<int>& first, vec2<int>& last) const;
    // Files the object under its cells again in the list that holds it.
    void CellsChanged();
    // Used when the grid is cropped or centred.
    virtual void MoveToCell(int x, int y) {
        cell = vec2<int>(x, y);
        CellsChanged();
    }
    // Queues the object's drawing on its layer, tinted by the light of its
    // cell; builds no graphics.
    virtual void DrawImages(const vec2<float>& offset);
    // DrawImages that tells whether anything was queued.
    bool QueueImages(const vec2<float>& offset);
    // Draws the object now: its layout, animation or image 0, then its effect.
    void Render(const vec2<float>& offset) override;
    void RenderImage(const vec2<float>& offset, int imageIndex);
    // With a layout: the anchor's half width around the view, on both axes.
    bool IsOnScreen() const override;
    // The point the type's images hang from.
    vec2<float> GetDrawAnchor();
    // The screen point of a point in the layout's own coordinates.
    vec2<float> LayoutToScreen(const vec2<float>& offset, const vec2<float>& local);
    // The placement ghost of a type that has no object yet.
    static void DrawTypePreview(Item* type, float x, float y);
    // A "nodig_under" object forbids digging the row under it, within the
    // property's radius (squared distance).
    bool BlocksDigBelow(const vec2<int>& at) const;
    // The object stands on the cell and its type has the property.
    bool HasPropertyAtCell(const vec2<int>& at, int id) const;
    // Restores what a loaded object cannot store (links to other objects).
    virtual void OnWorldLoaded() {}
    // Called on every placed object when a game starts, after the level was
    // loaded or generated: objects put their looks right from their state.
    virtual void ResetAppearance() {}
    // Asked before the object is broken with its block; false keeps it.
    virtual bool OnBreak() { return true; }
    // The materials the object leaves when it goes with its block: the
    // block's drops, or the recipe's ingredients less the "lost" share.
    virtual void DropMaterials();
    // A pointer event of the running game; true when the object used it.
    virtual bool HandleCommand(int kind, int x, int y) {
        (void)kind;
        (void)x;
        (void)y;
        return false;
    }
    // Whether the world point lies in the layout's "area" object (a layout
    // without one cannot be hit, so a click reaches the cell behind); an
    // object drawn without a layout is hit in its drawn box.
    virtual bool HitTest(const vec2<float>& point) const;

    // The object's record: a subclass writes its own fields first, then
    // calls these, which write the ItemEntity block and the Entity block.
    virtual bool Save(engFile& stream) const;
    virtual bool Load(engFile& stream);

    Ref<Item> item;
    // Objects that do not hold their cell (carried, flying) are passed over
    // by the cell tests.
    bool occupiesCell = true;
    // Set: the World removes the object once removeCountdown runs out.
    uint8_t removed = 0;
    float removeCountdown = 0.0f;
    // Never announced to the network peer.
    uint8_t localOnly = 0;
    uint8_t falling = 0;
    // Seconds before a "can_fall" object drops; -1 not armed.
    float fallDelay = -1.0f;
    // The block type the object stands for; -1 none.
    int32_t blockIndex = -1;
    uint8_t storedFlag2 = 0;
    // The sound the object plays while it lives.
    Ref<SoundInstance> sound;
    // 0: the object's pictures are drawn over unrevealed cells too.
    uint8_t hiddenWhenUnrevealed = 1;
    // The pointer hover is tracked for objects that show it.
    bool hoverTracking = false;
    bool hovered = false;
    // A click on a selectable object shows or hides its selection marker.
    bool selectable = false;
    bool selected = false;
    // What the peer is told of the object's creation: the item type it
    // builds (a "_fake" twin when one exists) and where.
    uint32_t announcedType = 0;
    vec2<float> announcedPosition;
    // On a copy made from a peer's announcement: the key of that peer.
    int32_t copyOwnerKey = -1;

    // Cleared: the effect's particles keep their world places while the view
    // scrolls; only the emitter follows the object.
    bool effectFollows = true;
    // Images are tinted with the light of the object's cell.
    bool lightTinted = true;
    bool effectEnabled = true;
    // Cleared: the object never falls.
    bool canFall = true;
    // Passed to the animations as their mirror flag and last argument.
    bool flipped = false;
    int32_t animationParam = 0;
    // Seconds until the next TickSecond of the object's own.
    float secondTimer = 1.0f;
    // MarkRemoved was called; removal waits for the effect to end.
    bool removalPending = false;
    // Seconds the effect has been stopping since MarkRemoved.
    float effectStopTime = 0.0f;
    std::unique_ptr<engParticleEmitterRef> effect;
    Ref<AnimationEntity> frameAnimation;
    Ref<SpineAnimationEntity> skeletalAnimation;
    // Set by a kind that makes, steps and draws the type's skeleton itself:
    // the base then makes none, which would be drawn and stepped beside it.
    bool ownSkeleton = false;
    SharedRef<engLayout> layout;
    // The layout's "Hint" and "area" objects and its anchor's size.
    engLayoutObject* hintObject = nullptr;
    engLayoutObject* areaObject = nullptr;
    vec2<float> anchorSize;
    // The World's scroll at the last effect draw.
    vec2<float> lastScroll;

protected:
    void OnCellMoved() override { CellsChanged(); }
    // The fall of one frame; true when the object fell into lava.
    bool StepFall(float dt);
    // The looping sound, the fall arming, the layout and the effect, for an
    // object near the view on a revealed cell.
    void UpdateAudible(float dt);
    void StopLoopSound();
    // Each layout object's own colour, remembered when the layout was made.
    std::vector<std::pair<engLayoutObject*, TBaseColor<int>>> layoutColours;

private:
    vec2<float> LayoutAnchorSize() const;
    // The layout's anchor position (or half its size) at the scale.
    vec2<float> LayoutPivot(float scale) const;
    // Type width over the larger side of the anchor.
    float HitScale() const;

    friend class WorldObjectList;
    // The list whose index holds the object, its place in the list's order,
    // how many times the list holds it, and the span it is filed under.
    WorldObjectList* indexList_ = nullptr;
    uint64_t listOrder_ = 0;
    int32_t listSlots_ = 0;
    vec2<int> spanFirst_;
    vec2<int> spanLast_;
};
