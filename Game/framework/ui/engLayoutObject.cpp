#include "framework/ui/engLayoutObject.h"

void engLayoutObject::Update(float dt) {
    if (paused) return;
    OnUpdate(dt);
    for (size_t i = 0; i < children.size(); ++i) children[i]->Update(dt);
}
