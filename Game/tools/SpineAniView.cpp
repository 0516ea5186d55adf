#include "tools/SpineAniView.h"

#include "framework/app/engGameApp.h"
#include "framework/media/SpineAnimationEntity.h"

// The skeleton list comes from the animator's data file, which joins with the
// skeleton runtime.
SpineAniView::SpineAniView() = default;

SpineAniView::~SpineAniView() = default;

void SpineAniView::Draw() { WorldZoomEnabled = false; }

void SpineAniView::OnPointer(int, int, int) {}

void SpineAniView::OnKey(int, bool) {}

SpineAnimationEntity* SpineAniView::GetCurrentEntity() const {
    if (current < 0 || static_cast<size_t>(current) >= entities.size()) return nullptr;
    return entities[static_cast<size_t>(current)].Get();
}
