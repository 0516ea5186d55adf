// The staff's ice arrow.
#include "dwarves/Worker.h"
#include "objects/MIceArrow.h"

// Passes everything on to LaunchFlying; only the missile class, MIceArrow, is fixed here.
bool Worker::LaunchIceArrow(const vec2<float>& start, const vec2<float>& target, const Item* type, IEnemyBase* owner,
                            float power) {
    return LaunchFlying<MIceArrow>(start, target, type, owner, power);
}
