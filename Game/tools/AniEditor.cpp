#include "tools/AniEditor.h"

#include "framework/app/engGameApp.h"
#include "session/AnimationEntity.h"

// The animator and its data file join with the editor's own work.
AniEditor::AniEditor() = default;

AniEditor::~AniEditor() = default;

void AniEditor::Draw() { WorldZoomEnabled = false; }

void AniEditor::OnPointer(int, int, int) {}

void AniEditor::OnKey(int, bool) {}
