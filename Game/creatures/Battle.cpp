#include "creatures/Battle.h"

Battle::Battle(World* world_, const std::string& kindName) : AI(world_, kindName) {}
