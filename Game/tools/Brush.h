// One button of the world editor's palette: a "brush" layout with an image,
// a description and a highlight, what it paints, and the child brushes it
// opens (a group's grid, a block type's variants).
#pragma once

#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"

class BlockType;
class Item;
class engLayout;
class engSprite;

enum : int { BRUSH_GROUP = 0, BRUSH_ITEM = 2, BRUSH_BLOCK = 3 };

struct BrushTarget {
    BlockType* blockType = nullptr;
    Item* itemType = nullptr;
    int kind = BRUSH_GROUP;
};

class Brush : public ReferenceCount {
public:
    Brush(const BrushTarget& target, const std::string& imageName, const std::string& description);
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    ~Brush() override;

    // The brush clicked this frame in this subtree, or null.
    virtual Brush* Update(float dt);
    virtual void Draw();

    // Every open brush of the subtree is offered the event; true when any
    // layout took it.
    bool HitTest(int kind, int x, int y);
    // Closes what lies off the path to target; true when target is inside.
    bool CollapseExcept(Brush* target);
    void AddChild(const Ref<Brush>& child);
    SharedRef<engSprite> GetSprite() const { return sprite; }
    bool IsLeaf() const { return children.empty(); }

    int nextColumn = 0;
    int nextRow = 0;
    std::vector<Ref<Brush>> children;
    SharedRef<engLayout> layout;
    Brush* parent = nullptr;
    int x = 0;
    int y = 0;
    unsigned char open = 0;
    BrushTarget target;
    std::string imageName;
    SharedRef<engSprite> sprite;
};
