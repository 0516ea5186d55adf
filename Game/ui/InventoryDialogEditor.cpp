#include "ui/InventoryDialog.h"

bool InventoryDialog::OnEditorKey(int) { return false; }
