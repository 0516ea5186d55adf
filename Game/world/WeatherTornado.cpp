// The weather's tornado; the tornado itself comes with its own behaviour.
#include "world/Weather.h"

void Weather::SpawnTornado() {}
