// Level segments drawn with Shift held, and the arrangement preview.
#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"

void WorldEditor::CreateSegmentFromDrag() {}

void WorldEditor::GetDragRect(int* rect) const { rect[0] = rect[1] = rect[2] = rect[3] = 0; }

void WorldEditor::CopySegment(int) {}

void WorldEditor::SortSegments() {}

void WorldEditor::StartPreview() {}

void WorldEditor::HoverSegments(int, int, int) {}

bool WorldEditor::ClickSegmentStrip(int, int, int) { return false; }

void WorldEditor::UpdateSegmentPanel(float) {}

void WorldEditor::DrawSegmentOverlay() {}

void WorldEditor::DrawPreviewStrips() {}
