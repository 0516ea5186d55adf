#include "tools/AniEditor.h"

#include "framework/app/engGameApp.h"
#include "session/AnimationEntity.h"

// The animator and its data file join with the editor's own work.
AniEditor::AniEditor() = default;

AniEditor::~AniEditor() = default;

void AniEditor::Update(float) {}

void AniEditor::PushUndo(int, int, int, int, float) {}
void AniEditor::Undo() {}
void AniEditor::MoveSelected(const vec2<float>&, int) {}
void AniEditor::MoveAll(const vec2<float>&, int) {}
void AniEditor::ScaleSelected(float) {}
void AniEditor::RotateSelected(float) {}
void AniEditor::CopyFrameToAllFrames() {}
void AniEditor::CopyFromPreviousFrame() {}
void AniEditor::AdaptToFirstLayer() {}
void AniEditor::SmoothFrames() {}
void AniEditor::MoveLayersDown() {}
void AniEditor::MoveLayersUp() {}
void AniEditor::SortSelection() {}
void AniEditor::SelectAll() {}
void AniEditor::UseGroup(int) {}
void AniEditor::ToggleVisibility() {}
void AniEditor::ResetScaleSelected() {}
void AniEditor::ToggleTemplateFrame() {}
void AniEditor::PreviousAnimation() {}
void AniEditor::NextAnimation() {}
void AniEditor::PreviousFrame() {}
void AniEditor::NextFrame() {}
std::vector<AniTemplateLayer> AniEditor::LoadTemplates() const { return {}; }
void AniEditor::InsertTemplateLayers() {}
void AniEditor::ReloadCurrent() {}
bool AniEditor::SaveAll() { return false; }

AnimationEntity* AniEditor::GetCurrent() const {
    if (current < 0 || static_cast<size_t>(current) >= animations.size()) return nullptr;
    return animations[static_cast<size_t>(current)].Get();
}

int AniEditor::GetLayerFrame() const { return -1; }
