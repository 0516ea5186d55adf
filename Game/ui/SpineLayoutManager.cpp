#include "ui/SpineLayoutManager.h"

// The animated buttons are the menus' own: until they attach one, there is
// nothing to advance or to place again.
void SpineLayoutManager::Update(float dt) { (void)dt; }

void SpineLayoutManager::Rescale() {}
