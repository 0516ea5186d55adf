#include "monsters/YetiNew.h"

void YetiNew::UpdateMovement() { Monster::UpdateMovement(); }

void YetiNew::OnAnimationEvent(float dt) { Monster::OnAnimationEvent(dt); }

void YetiNew::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) {
    Monster::GetNeighbours(out, node, goal, maker);
}
