// A peer's fireball record (attacker identifier, flight time, destination):
// the input cut into records whose first byte gives the length handed over
// (so short ones come too), each applied to a fireball on a small level with
// two known targets, which then flies its frames; a fireball left with a
// flight or a destination the record may not give it is a finding.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "EnemyStub.h"
#include "FuzzLevel.h"
#include "creatures/IEnemyBase.h"
#include "objects/MFireball.h"
#include "world/World.h"

namespace {

bool IsWithinRecordBounds(const MFireball& ball, const World& level) {
    const float w = static_cast<float>(level.width * level.blockSize);
    const float h = static_cast<float>(level.height * level.blockSize);
    return std::isfinite(ball.flightTime) && ball.flightTime <= MFireball::MAX_SYNC_FLIGHT &&
           std::isfinite(ball.target.x) && std::isfinite(ball.target.y) && ball.target.x >= 0.0f &&
           ball.target.y >= 0.0f && ball.target.x < w && ball.target.y < h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    static Ref<IdentifiedEnemyStub> first(new IdentifiedEnemyStub(1));
    static Ref<IdentifiedEnemyStub> second(new IdentifiedEnemyStub(0x01020304));
    static bool sorted = (EnemyManager::Instance()->SortTargets(), true);
    (void)sorted;
    Ref<MFireball> ball(new MFireball(nullptr));
    ball->SetCell(2, 2);
    ball->flightTime = 1.0f;
    ball->target = vec2<float>(100.0f, 100.0f);
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] % 21, size - at - 1);
        ball->ApplySyncData(data + at + 1, static_cast<unsigned>(length));
        if (!IsWithinRecordBounds(*ball, *level)) __builtin_trap();
        at += 1 + length;
    }
    for (int frame = 0; frame < 3; ++frame) ball->Update(0.1f);
    return 0;
}
