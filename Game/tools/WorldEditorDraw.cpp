// The editor's picture: dialogs, world, cursor, palette, panels and help.
#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"

void WorldEditor::Draw() { WorldZoomEnabled = true; }
