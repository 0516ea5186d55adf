// The base of everything placed in the level that updates, draws and saves
// itself: its position and extent in world pixels, its cell, its draw layer.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engFile;

class Entity : public ReferenceCount, public BaseIdentifierItem {
public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Sets the pixel position; the cell becomes the one under it.
    virtual void SetPosition(float x, float y);
    void SetPositionVec(const vec2<float>& at) { SetPosition(at.x, at.y); }
    void SetCellPoint(const vec2<int>& at) { SetCell(at.x, at.y); }
    // Sets the cell and centres the position in it.
    virtual void SetCell(int x, int y);
    // Free drawing in screen terms, for objects that are no item's picture.
    virtual void Draw(float dx, float dy) {
        (void)dx;
        (void)dy;
    }
    virtual bool Update(float dt) {
        (void)dt;
        return true;
    }
    // Runs about once a second, right after Update.
    virtual void TickSecond(float dt) { (void)dt; }
    // The camera's test of the position: the view widened by a cell.
    virtual bool IsOnScreen() const;
    virtual void SetExtent(float w, float h) { extent = vec2<float>(w, h); }
    virtual void Render(const vec2<float>& scroll) { (void)scroll; }

    // The Entity block of an object's save record.
    bool SaveEntity(engFile& stream) const;
    bool LoadEntity(engFile& stream);

    vec2<float> position;
    // Where the last physics step started.
    vec2<float> previousPosition;
    vec2<float> extent;
    vec2<int> cell;
    // The Render layer the object is drawn on.
    int32_t drawLayer = 15;
    uint8_t frozen = 0;
    uint8_t visible = 1;
    uint8_t storedFlag = 0;

protected:
    // Called after SetCell, SetPosition or a load gave the object another
    // cell.
    virtual void OnCellMoved() {}
};

// Ends each block of an object's save record.
inline constexpr int32_t SAVE_END_MARKER = 0x7FFFFFFF;
