#include "ui/SpineLayoutManager.h"

// Nothing is attached before the layout objects exist.
void SpineLayoutManager::Rescale() {}
