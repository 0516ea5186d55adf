// The level editor, an application mode for content work.
#pragma once

#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "tools/Brush.h"

class World;

class WorldEditor : public ReferenceCount {
public:
    WorldEditor() = default;
    WorldEditor(const WorldEditor&) = delete;
    WorldEditor& operator=(const WorldEditor&) = delete;

    // Loads the editor's data files and layouts.
    void Init();
    // Editor commands and scrolling, once per frame.
    void Update(float dt);
    void Draw();
    void OnPointer(int action, int x, int y);
    void OnKey(int key, bool down);
    void OnChar(int character);

    // The palette over the world's block and item types, made anew with
    // each new level.
    void BuildPalette(World& world);
    // A group button at the right screen edge, appended to the roots.
    Brush* CreateGroupBrush(int index, const std::string& icon, const std::string& name);
    // Clicks in the palette: a chosen leaf is answered (and every group
    // closes); a clicked brush with children closes every brush off its path.
    Brush* UpdatePalette(float dt);
    // Underscores read as blanks.
    static std::string MakeDisplayName(const std::string& name);

    std::vector<Ref<Brush>> rootBrushes;
};
