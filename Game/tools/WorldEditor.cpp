#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"

// The brushes, the level files and the editor layouts join with the editor's
// own work; the mode already takes frames and input.
void WorldEditor::Init() {}

void WorldEditor::Update(float) { WorldZoomEnabled = true; }

void WorldEditor::Draw() { WorldZoomEnabled = true; }

void WorldEditor::OnPointer(int, int, int) {}

void WorldEditor::OnKey(int, bool) {}

void WorldEditor::OnChar(int) {}
