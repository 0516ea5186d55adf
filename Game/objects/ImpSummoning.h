// The imp summoning spell: a group of the colony's fetching imps appears at
// a cell.
#pragma once

#include <vector>

#include "framework/core/vec2.h"

class IEnemyBase;
class Item;

// The player's own imps among the targets: those of exactly the imp's kind
// that are no copy of another player's.
int CountOwnImps(const std::vector<IEnemyBase*>& targets);

// Summons the type's "count" imps at the cell. False without a type or when
// the cast is refused (a hint bubble says why); true also when no imp could
// be made.
bool CastImps(const vec2<int>& cell, const Item* type);
