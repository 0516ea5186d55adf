// The weather's tornado: raised on the surface of a desert level, drifting
// towards the colony's home.
#include "framework/core/Random.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/TornadoEntity.h"
#include "world/nature/Weather.h"

void Weather::SpawnTornado() {
    World* world = CurrentWorld;
    if (!world) return;
    const LevelPrism* prism = LevelPrism::PeekInstance();
    const vec2<int> columns = prism ? prism->RowBounds(0) : vec2<int>();
    const int x = RandomRange(columns.x + 20, columns.y - 20);
    const int ground = TornadoEntity::GroundRow(x);
    auto* tornado =
        dynamic_cast<TornadoEntity*>(world->CreateEntity(world->FindItemWithProperty(PROPERTY_TORNADO), {x, ground}));
    if (!tornado) return;
    const int home = world->trackedCell.x;
    tornado->speed = home > x ? 60.0f : home < x ? -60.0f : 0.0f;
}
