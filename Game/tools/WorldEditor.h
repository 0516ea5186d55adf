// The level editor, an application mode for content work.
#pragma once

#include "framework/core/ReferenceCount.h"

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
};
