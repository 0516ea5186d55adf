#include "session/AnimationEntity.h"

// Layers and frames arrive with the animator.
void AnimationEntity::Update(float) {}
