#include "dwarves/Worker.h"

#include "creatures/PathMan.h"
#include "creatures/Wish.h"
#include "data/Config.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "world/water/WaterPond.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/FlyAwayer.h"
#include "session/Sounds.h"

namespace {

// Kind of the attackers that never raise the alarm.
constexpr int QUIET_ATTACKER_KIND = 0x8C08;
// A copy of another player's dwarf: its kind inside and outside a
// co-operative match.
constexpr int REMOTE_KIND_COOP = 41;
constexpr int REMOTE_KIND_RIVAL = 0x8C22;
constexpr int MATCH_COOP = 2;

bool IsRemoteCopy(const Worker& w) { return w.remote || w.BaseIdentifierItem::remote; }

}  // namespace

Worker::Worker(World* world_, bool mostDerived, const std::string& typeName)
    : Battle(world_, typeName), DLight(1, 1.0f, TBaseColor3<int>(255, 255, 255)), pathMan(new PathMan(this)) {
    (void)mostDerived;
    // A dwarf's agent flags: the first set, the other two cleared.
    flagA = 1;
    flagB = 0;
    smallFlag5 = 0;
    // A walking dwarf is sent to the peer often so that its copy keeps up.
    syncInterval = 0.06f;
}

Worker::~Worker() {
    // The bubbles refer to the dwarf's wishes: they go before anything else.
    wishBubbles.clear();
    // Then what the animation attachments hold.
    for (auto& entry : keyedAnimations)
        if (entry.second) entry.second->attached.clear();
}

bool Worker::IsDead() { return dead && soulPhase == 0; }

int Worker::GetKind() {
    if (!IsRemoteCopy(*this)) return 1;
    return MatchType == MATCH_COOP ? REMOTE_KIND_COOP : REMOTE_KIND_RIVAL;
}

int Worker::GetSide() { return IsRemoteCopy(*this) && MatchType != MATCH_COOP ? SIDE_HOSTILE : SIDE_PLAYER; }

void Worker::ChangeHealth(float delta) {
    health += delta;
    if (health >= 0.0f && health > maxHealth) health = maxHealth;
}

// The other player's dwarves light the world only for allies.
bool Worker::IsLightOn() const { return !IsRemoteCopy(*this) || MatchType == MATCH_COOP; }

void Worker::RaiseAlarm(IEnemyBase* attacker, bool preferIdle) {
    // The cooldown runs below zero before the next alarm may go out.
    if (alarmCooldown >= 0.0f) return;
    AIManager* board = AIManager::PeekInstance();
    if (attacker && attacker->GetKind() != QUIET_ATTACKER_KIND && board) {
        const bool armed = equipment[SLOT_WEAPON] >= 0;
        if (preferIdle && !armed)
            board->AlarmIdleDwarves(this, attacker, callHelpRadius);
        else
            board->AlarmDwarves(this, attacker, callHelpRadius);
    }
    alarmCooldown = Config::Instance()->doagaintime;
}
