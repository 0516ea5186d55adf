#include "objects/MissileWeapon.h"

#include "creatures/IEnemyBase.h"

MissileWeapon::~MissileWeapon() = default;
