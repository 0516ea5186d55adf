// A peer's spark sync (target identifier and time left): the input cut into
// records whose first byte gives the length handed over (so short ones come
// too), each applied to a spark on a small level with two known targets,
// which then runs its frames; a spark that keeps a time outside its own
// life, or one that is not finite, is a finding.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "EnemyStub.h"
#include "FuzzLevel.h"
#include "creatures/IEnemyBase.h"
#include "objects/MSpark.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    static Ref<IdentifiedEnemyStub> first(new IdentifiedEnemyStub(1));
    static Ref<IdentifiedEnemyStub> second(new IdentifiedEnemyStub(0x01020304));
    static bool sorted = (EnemyManager::Instance()->SortTargets(), true);
    (void)level;
    (void)sorted;
    Ref<MSpark> spark(new MSpark(nullptr));
    spark->lifetime = MSpark::LIFETIME;
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] % 17, size - at - 1);
        spark->ApplySyncData(data + at + 1, static_cast<unsigned>(length));
        if (!std::isfinite(spark->lifetime) || spark->lifetime < 0.0f || spark->lifetime > MSpark::LIFETIME)
            __builtin_trap();
        at += 1 + length;
    }
    for (int frame = 0; frame < 3; ++frame) spark->Update(0.1f);
    return 0;
}
