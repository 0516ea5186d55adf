// The editor's pointer, keys and typed characters; painting and undo.
#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"

void WorldEditor::OnPointer(int, int, int) {}

void WorldEditor::OnKey(int, bool) {}

void WorldEditor::OnChar(int) {}

void WorldEditor::ApplyBrush() {}

void WorldEditor::PaintCell(int, int, Brush*, int) {}

void WorldEditor::PushCellUndo() {}

void WorldEditor::PushObjectUndo(int, int, Brush*) {}

void WorldEditor::Undo() {}

void WorldEditor::SetCursor(int, int, Brush*) {}

void WorldEditor::SetZoomLevel(int) {}

void WorldEditor::CenterBlocks() {}
