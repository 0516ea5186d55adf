// The mouse cursor.
#include "EngineImpl.h"

// ---- Cursor ------------------------------------------------------------------------

void EngineImpl::SetCursorImage(int, int, int) {}
bool EngineImpl::HasCustomCursor() { return cursorImage_ >= 0; }
void EngineImpl::ShowCursor(bool show) { cursorVisible_ = show; }
bool EngineImpl::IsCursorVisible() { return cursorVisible_; }

