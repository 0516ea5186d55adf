// One object of a user-interface layout tree. Only what the shell needs so
// far: the per-frame update down the tree and the text-refresh hook.
#pragma once

#include <vector>

#include "framework/core/ReferenceCount.h"

class engLayoutObject : public ReferenceCount {
public:
    engLayoutObject() = default;
    engLayoutObject(const engLayoutObject&) = delete;
    engLayoutObject& operator=(const engLayoutObject&) = delete;

    // The object's own update, then its children's; a paused object stops
    // its whole subtree.
    virtual void Update(float dt);

    virtual void OnUpdate(float /*dt*/) {}
    // Text objects reload their localised text.
    virtual void RefreshText() {}

    std::vector<Ref<engLayoutObject>> children;
    bool paused = false;
};
