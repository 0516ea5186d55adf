// A world object built from an item definition: its type, the cell it
// stands on, the cell tests the world asks of it, its removal and its save
// record. Subclasses add the behaviour of their kind.
#pragma once

#include "data/Item.h"
#include "framework/core/MsgExchange.h"
#include "objects/Entity.h"
#include "session/Sounds.h"

class WorldObjectList;

class ItemEntity : public Entity, public virtual MsgExchange {
public:
    explicit ItemEntity(const Item* type = nullptr) : item(const_cast<Item*>(type)) {}

    virtual vec2<int> GetCell() const { return cell; }
    // Whether the object stands on the cell.
    virtual bool OccupiesCell(const vec2<int>& at) const { return occupiesCell && GetCell() == at; }
    // The rectangle of cells, first to last, where OccupiesCell may answer
    // true: the World finds objects by cell through it. A subclass that
    // stands on more cells widens it and calls CellsChanged when it changes.
    virtual void GetCellSpan(vec2<int>& first, vec2<int>& last) const { first = last = GetCell(); }
    // Files the object under its cells again in the list that holds it.
    void CellsChanged();
    // Used when the grid is cropped or centred.
    virtual void MoveToCell(int x, int y) {
        cell = vec2<int>(x, y);
        CellsChanged();
    }
    // Queues the object's images; the looks come with the world objects.
    virtual void DrawImages(const vec2<float>& scroll) { (void)scroll; }
    // A "nodig_under" object forbids digging the row under it, within the
    // property's radius.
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
    // The materials a broken object leaves; they come with the objects.
    virtual void DropMaterials() {}
    // A pointer event of the running game; true when the object used it.
    virtual bool HandleCommand(int kind, int x, int y) {
        (void)kind;
        (void)x;
        (void)y;
        return false;
    }
    // Whether the world point lies in the object's box. An object without
    // an area cannot be hit, so a click on it reaches the cell behind.
    virtual bool HitTest(const vec2<float>& point) const {
        if (extent.x <= 0.0f || extent.y <= 0.0f) return false;
        return point.x >= position.x - extent.x * 0.5f && point.x <= position.x + extent.x * 0.5f &&
               point.y >= position.y - extent.y * 0.5f && point.y <= position.y + extent.y * 0.5f;
    }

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
    float fallDelay = 0.0f;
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

protected:
    void OnCellMoved() override { CellsChanged(); }

private:
    friend class WorldObjectList;
    // The list whose index holds the object, its place in the list's order,
    // how many times the list holds it, and the span it is filed under.
    WorldObjectList* indexList_ = nullptr;
    uint64_t listOrder_ = 0;
    int32_t listSlots_ = 0;
    vec2<int> spanFirst_;
    vec2<int> spanLast_;
};
