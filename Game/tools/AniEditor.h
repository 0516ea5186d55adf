// The animation editor, an application mode for the layered frame animations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/BBox.h"

class AnimationEntity;

// The pose of one layer frame before an edit.
struct AniUndoRecord {
    float x = 0.0f;
    float y = 0.0f;
    // Holds the integer angle.
    float angle = 0.0f;
    // The layer's horizontal scale.
    float scale = 1.0f;
    int layer = 0;
    int layerFrame = 0;
    int animation = 0;
    // 0 key moves and pose copies, 1 drag, 2 scale, 3 turn.
    int kind = 0;
    int changeCounter = 0;
    float operationId = 0.0f;
};

struct AniLayerGroup {
    int number = 0;
    std::vector<int> layers;
    bool shown = true;
};

// One entry of the template file.
struct AniTemplateLayer {
    HashStringBase<32> name;
    vec2<float> scale = vec2<float>(-1.0f, -1.0f);
    int frames = -1;
    std::string file;
    std::string mask;
    std::vector<int> order;
    std::string before;
    std::string after;
    // The base layer's name.
    HashStringBase<32> details;
};

// A layer row of the panel as drawn last frame.
struct AniRowBox {
    BBox box;
    int layer = 0;
};

class AniEditor : public ReferenceCount {
public:
    enum UndoKind { UNDO_KEY_MOVE = 0, UNDO_DRAG = 1, UNDO_SCALE = 2, UNDO_TURN = 3 };

    AniEditor();
    AniEditor(const AniEditor&) = delete;
    AniEditor& operator=(const AniEditor&) = delete;
    ~AniEditor() override;

    void Update(float dt);

    // Edits of the current animation; each does nothing without one.
    void PushUndo(int animation, int layer, int layerFrame, int kind, float operationId);
    void Undo();
    void MoveSelected(const vec2<float>& delta, int kind);
    void MoveAll(const vec2<float>& delta, int kind);
    void ScaleSelected(float step);
    void RotateSelected(float degrees);
    void CopyFrameToAllFrames();
    void CopyFromPreviousFrame();
    void AdaptToFirstLayer();
    void SmoothFrames();
    void MoveLayersDown();
    void MoveLayersUp();
    void SortSelection();
    void SelectAll();
    void UseGroup(int number);
    void ToggleVisibility();
    void ResetScaleSelected();
    void ToggleTemplateFrame();
    void PreviousAnimation();
    void NextAnimation();
    void PreviousFrame();
    void NextFrame();
    // The template file, read afresh; empty when it cannot be read.
    std::vector<AniTemplateLayer> LoadTemplates() const;
    void InsertTemplateLayers();
    void ReloadCurrent();
    // Every animation written back; the journal emptied only on success.
    bool SaveAll();

    // The current animation's playing copy, or null.
    AnimationEntity* GetCurrent() const;
    // The current layer frame (0-based), -1 without a current animation.
    int GetLayerFrame() const;

    // The view.
    void Draw();
    void DrawSelectionInfo();
    void DrawLayerPanel();
    void OnPointer(int action, int x, int y);
    void OnKey(int key, bool down);

    // The animations were read.
    bool loaded = false;
    // One playing copy per animation.
    std::vector<Ref<AnimationEntity>> animations;
    int skyTexture = 0;
    // Index into animations; out of range means none.
    int32_t current = 0;
    std::vector<int> selection;
    bool dragging = false;
    vec2<float> lastPointer = vec2<float>(0.0f, 0.0f);
    vec2<int> pressPoint = vec2<int>(0, 0);
    std::vector<AniUndoRecord> undoJournal;
    std::vector<AniLayerGroup> groups;
    bool playing = false;
    int changeCounter = 0;
    vec2<float> panelPosition = vec2<float>(0.0f, 140.0f);
    float displayScale = 5.0f;
    int templateFrame = -1;
    int panelScroll = 0;
    std::vector<AniRowBox> rowBoxes;
    // Shown on the status line: why the last save or reload failed.
    std::string statusMessage;
};
