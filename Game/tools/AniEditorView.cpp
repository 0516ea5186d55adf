// The animation editor's screen, keys and pointer.
#include "tools/AniEditor.h"

#include "framework/app/engGameApp.h"
#include "session/AnimationEntity.h"

void AniEditor::Draw() { WorldZoomEnabled = false; }

void AniEditor::DrawSelectionInfo() {}

void AniEditor::DrawLayerPanel() {}

void AniEditor::OnPointer(int, int, int) {}

void AniEditor::OnKey(int, bool) {}
