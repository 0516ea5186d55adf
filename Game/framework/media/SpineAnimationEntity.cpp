#include "framework/media/SpineAnimationEntity.h"

// The skeleton runtime joins later; an entity without a skeleton has nothing
// to advance.
void SpineAnimationEntity::Update(bool, float) {}
