// The creature's own walks: each files a request on a fresh queue that the
// creature's update polls.
#include "creatures/Creature.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"
#include "data/Config.h"
#include "framework/core/Random.h"

bool Creature::GoToCell(const vec2<int>& target, bool force) {
    // A refusal leaves the job, the state and the current request as they were; force skips the
    // wait but still restarts the delay below.
    if (goToDelay > 0.0f && !force) return false;
    SetJob(AIAction::Roam);
    goToDelay = Config::Instance()->doagaintime;
    pathMan = new PathMan(this);
    pathMan->RequestPath(AI::GetCell(), target);
    SetState(AIAction::WaitForPath);
    return true;
}

bool Creature::WalkAround(int minDistance, int maxDistance, bool force) {
    if (walkDelay > 0.0f && !force) return false;
    SetJob(AIAction::Wander);
    walkDelay = Config::Instance()->doagaintime;
    walkOrigin = AI::GetCell();
    walkMin = minDistance;
    walkMax = maxDistance;
    pathMan = new PathMan(this);
    auto* walk = new PathWalk(this, path.Get(), RandomRange(minDistance, maxDistance) * walkDirection);
    pathMan->RequestWalk(walk, AI::GetCell());
    SetState(AIAction::WaitForPath);
    // Flipped after the request is made, so successive walks alternate sides: with a walkDirection
    // of 1, a draw of 4 gives a length of 4, and a draw of 5 next time gives -5.
    walkDirection = -walkDirection;
    return true;
}
