#include "fauna/Animal.h"

#include "creatures/IEnemyBase.h"

Animal::Animal(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind)
    : Creature(typeName, cell, kind) {}

Animal::~Animal() = default;

void Animal::Update(float dt) { Creature::Update(dt); }

void Animal::UpdateMovement() { Creature::UpdateMovement(); }

void Animal::LoadParams(engXmlNode& element) { Creature::LoadParams(element); }

bool Animal::CanEnterCell(int x, int y, const vec2<int>& from) { return Creature::CanEnterCell(x, y, from); }

bool Animal::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) { return Creature::CanDropTo(cand, cur); }

bool Animal::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) { return Creature::CanJumpTo(cand, cur); }

bool Animal::ResumeWalk() {
    SetState(4);
    return true;
}

bool Animal::CanMoveUp(const vec2<int>& to, const vec2<int>& from) { return Creature::CanMoveTo(to, from); }

void Animal::StartEscape(IEnemyBase* threat) { (void)threat; }

void Animal::OnEscapePathBuilt(bool found) { (void)found; }

bool Animal::IsCornered() const { return escapeFailed != 0; }

PathAnimalEscape::PathAnimalEscape(AI* owner, PathContainer* container, IEnemyBase* threat_, int32_t distance)
    : PathMaker(owner, container), threat(threat_), escapeDistance(distance) {}

PathAnimalEscape::~PathAnimalEscape() = default;

PathPoint* PathAnimalEscape::CheckGoal(PathPoint* node, PathPoint* goal) { return PathMaker::CheckGoal(node, goal); }
