#include "objects/StayTower.h"

StayTower::StayTower(const Item* type) : ItemEntity(type) {}

CollisionHit& StayTower::TestCell(const vec2<int>& cell) {
    const vec2<int> at = GetCell();
    hit.words[0] = cell.x == at.x && cell.y == at.y - TOP_ROWS ? CollisionManager::KIND_SOLID : 0;
    return hit;
}
