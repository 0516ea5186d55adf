/*
 * Runs a tower that picks the nearest hostile target in reach, plays an attack animation matching
 * the slope to it and launches arrows. Update on the owning side searches at intervals, shoots on
 * the animation's event or a timer, and then sends facing and state once if they changed. The
 * peer's copy takes these through ApplyArrowTowerMessage and neither searches nor shoots. The flag
 * stateChanged links the methods that alter the look to that single send.
 */
#include "objects/ArrowTowerEntity.h"
#include "objects/ItemLooks.h"

#include <cmath>
#include <string>

#include "data/Scale.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// The animation of each state, by state; 0 has none.
const char* const kStateAnimations[] = {"",           "idle",         "attack",      "attack_up1",
                                        "attack_up2", "attack_down1", "attack_down2"};

constexpr float kDegreesPerRadian = 57.29578f;

int BlockSize() { return CurrentWorld ? CurrentWorld->blockSize : 40; }

}  // namespace

ArrowTowerEntity::ArrowTowerEntity(const Item* type) : BattleEntity(type) {
    ownSkeleton = true;
    ReadParams();
    health = maxHealth = item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
}

ArrowTowerEntity::~ArrowTowerEntity() = default;

void ArrowTowerEntity::ReadParams() {
    if (!item) return;
    radius = static_cast<int32_t>(item->GetFloat(PROPERTY_RADIUS, 0.0f, 5.0f));
    retargetInterval = item->GetFloat(PROPERTY_TIME, 0.0f, 1.0f);
}

SpineAnimationEntity* ArrowTowerEntity::Spine() {
    return LazyItemSpine(spine, spineTried_, item.Get());
}

int ArrowTowerEntity::GetSide() { return PlayerBuildingSide(); }

// Everything counts as hostile except null, the tower itself and the three listed kinds; the
// choice of targets is stricter and made in IsCandidate.
bool ArrowTowerEntity::IsHostileTo(IEnemyBase* other) {
    if (!other || other == TargetInterface()) return false;
    return !other->IsKindAny({KIND_ARROW_TOWER, KIND_WORKER, KIND_TESLA_TOWER});
}

bool ArrowTowerEntity::OnBreak() {
    removed = 1;
    return true;
}

// Asking for the current state does nothing, so a looping attack is not restarted by each search.
// Without a skeleton the state stays as it was and can be asked for again.
void ArrowTowerEntity::SetAnimationState(int state) {
    SpineAnimationEntity* animation = Spine();
    if (!animation || state == animationState) return;
    animationState = state;
    if (state < STATE_IDLE || state > STATE_ATTACK_DOWN2) return;
    const std::string* name = item->params.Find(HashStringBase<32>(kStateAnimations[state]));
    if (name && !name->empty()) animation->SetAnimationByName(name->c_str(), true);
    animation->stopped = false;
    stateChanged = true;
}

void ArrowTowerEntity::SendState() {
    if (!NetSendEnabled || !Game::InNetworkGame() || remote) return;
    std::vector<uint8_t> data(NET_MSG_ARROW_TOWER_SIZE, 0);
    data[0] = NET_MSG_ARROW_TOWER;
    PutNetInt32(data, 4, static_cast<int32_t>(id));
    data[8] = facingLeft ? 1 : 0;
    data[9] = static_cast<uint8_t>(animationState & 0xFF);
    NetworkHelper::Instance()->Queue(true, std::move(data));
}

bool ArrowTowerEntity::ApplyPeerState(const NetMessage& message) {
    const char* kind = "arrow tower";
    if (!NetMessageHasSize(message, NET_MSG_ARROW_TOWER_SIZE, kind)) return false;
    // Ownership and range are both checked before any field changes, so a refused message leaves
    // the tower as it was.
    if (!IsOwnedBy(message.sender)) return RefuseNetMessage(kind, "the sender does not own the tower");
    const int state = message.data[9];
    if (state < STATE_IDLE || state > STATE_ATTACK_DOWN2)
        return RefuseNetMessage(kind, "state " + std::to_string(state) + " out of range");
    facingLeft = message.data[8] != 0;
    SetAnimationState(state);
    return true;
}

void ArrowTowerEntity::OnMessage(int kind, const NetMessage* message) {
    if (kind == NET_MSG_ARROW_TOWER && message) ApplyPeerState(*message);
}

// Gives the angle from the horizontal, up to 90 degrees, the same for left and right, up and down.
// From (0, 0) to (30, 40) the length is 50 and acos(30 / 50) gives about 53.1.
float ArrowTowerEntity::LineAngle(const vec2<float>& from, const vec2<float>& to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Straight above or below, or on the point itself: no usable angle.
    if (dx == 0.0f || !(length > 0.0f)) return -1.0f;
    return std::acos(std::fabs(dx) / length) * kDegreesPerRadian;
}

// A smaller y is higher. A target 100 across and 40 up lies at about 21.8 degrees and takes the
// first upward attack; at 60 up it is about 31 and takes the second. Up to 8 degrees, and for the
// -1 of a vertical line, the level attack is used.
int ArrowTowerEntity::ChooseAttackState(const vec2<float>& top, const vec2<float>& at) {
    const float a = LineAngle(top, at);
    const bool higher = at.y - top.y < 0.0f;
    if (a > 8.0f && a < 29.0f) return higher ? STATE_ATTACK_UP1 : STATE_ATTACK_DOWN1;
    if (a >= 29.0f) return higher ? STATE_ATTACK_UP2 : STATE_ATTACK_DOWN2;
    return STATE_ATTACK;
}

bool ArrowTowerEntity::IsCandidate(IEnemyBase& other) {
    const int threat = other.GetThreatClass();
    if (threat != 2 && threat != 16) return false;
    if (other.GetSide() != SIDE_HOSTILE) return false;
    // Reach is exclusive: with a radius of 5 a squared distance of 24 passes and 25 does not.
    if (other.CellDistanceSq(cell) >= radius * radius) return false;
    if (!other.IsAlive()) return false;
    const World* world = CurrentWorld;
    // Sight and angle are taken from the cell above the tower, not its own. The lower bound on the
    // angle also throws out the -1 of targets straight above or below.
    const vec2<int> above(cell.x, cell.y - 1);
    if (!world || !GridLineWalk(world, other.GetCell(), above)) return false;
    const float a = LineAngle(world->CellCenter(above), other.GetPosition());
    return a >= 0.0f && a < 50.0f;
}

IEnemyBase* ArrowTowerEntity::FindTarget() {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return nullptr;
    IEnemyBase* best = nullptr;
    int bestDistance = 0;
    // The registry holds its targets by identifier: the earlier of equals
    // is the smaller identifier.
    for (IEnemyBase* other : enemies->byIdentifier) {
        if (!other || other == TargetInterface() || !IsCandidate(*other)) continue;
        const int distance = other->CellDistanceSq(cell);
        if (!best || distance < bestDistance) {
            best = other;
            bestDistance = distance;
        }
    }
    return best;
}

// True within one view width of the view's centre, so also past the left and right edges. With
// scroll.x at -1000 and a width of 800 the centre is at x 1400, and a tower level with it counts
// from 600 to 2200.
bool ArrowTowerEntity::NearView() const {
    const World* world = CurrentWorld;
    if (!world) return false;
    const vec2<float> centre(-world->scroll.x + world->viewSizeWorld.x / 2.0f,
                             -world->scroll.y + world->viewSizeWorld.y / 2.0f);
    const float dx = position.x - centre.x;
    const float dy = position.y - centre.y;
    return dx * dx + dy * dy <= world->viewSizeWorld.x * world->viewSizeWorld.x;
}

// Needs a target: it is used unchecked here, and Update tests it first. Facing is settled before
// the barrel position is read, because that lookup is mirrored by it; a turn marks the state for
// sending.
void ArrowTowerEntity::Shoot() {
    IEnemyBase* at = target.Get();
    Sounds::Instance()->PlayByName("bow", position);
    const vec2<float> aim = at->GetPosition();
    const bool left = aim.x - position.x < 0.0f;
    if (left != facingLeft) stateChanged = true;
    facingLeft = left;
    vec2<float> barrel;
    if (SpineAnimationEntity* animation = Spine()) barrel = animation->GetBonePosition("barrel", left ? -1 : 1, 1.0f);
    const vec2<float> start(position.x + barrel.x, position.y + static_cast<float>(BlockSize() / 2) + barrel.y);
    const int arrow = CurrentWorld ? CurrentWorld->FindResourceIndex(HashStringBase<32>("tower_arrow")) : -1;
    const float attack = item ? item->GetFloat(PROPERTY_ATTACK, 0.0f, 0.3f) : 0.3f;
    Ref<MissileWeapon> missile(new MissileWeapon(TargetInterface(), start, aim, arrow, attack, 50, -0.4f));
    missile->accuracy = 1.0f;
    missile->effectiveDistance = radius;
    missile->Launch();
    shotTimer = 0.0f;
}

bool ArrowTowerEntity::Update(float dt) {
    if (animationState == STATE_NONE && GraphicsReady()) {
        SetAnimationState(STATE_IDLE);
        stateChanged = true;
    }
    const bool alive = BattleEntity::Update(dt);
    SpineAnimationEntity* animation = Spine();
    if (animation) animation->Update(true, dt);
    if (IsRemoving()) return alive;
    OnProjectileHit();
    // A copy follows its owner's kind 45.
    if (remote) return alive;

    retargetTimer -= dt;
    if (retargetTimer <= 0.0f) {
        retargetTimer = retargetInterval;
        if (IEnemyBase* found = FindTarget()) {
            target = Ref<IEnemyBase>(found);
            const vec2<float> top(position.x, position.y - static_cast<float>(BlockSize() / 2));
            SetAnimationState(ChooseAttackState(top, found->GetPosition()));
        } else {
            // The old target stays until a search finds another.
            SetAnimationState(STATE_IDLE);
        }
    }

    // A kept old target is not shot at, because a failed search has put the tower in idle and this
    // test fails.
    if (animationState > STATE_IDLE && target) {
        shotTimer += dt;
        bool shoot = false;
        // Near the view the shot follows the animation's event, so the arrow matches the picture;
        // elsewhere the time property paces it. With 1 second and steps of 0.25 the timer must
        // pass 1, so the fifth step fires.
        if (NearView())
            shoot = animation && animation->currentEvent == "attack";
        else
            shoot = shotTimer > (item ? item->GetFloat(PROPERTY_TIME, 0.0f, 1.0f) : 1.0f);
        if (shoot) Shoot();
    }
    if (animationState <= STATE_IDLE || !target) shotTimer = 0.0f;

    // Runs after shooting, so a turn made by the shot goes out in the same frame as the new
    // animation.
    if (stateChanged) {
        SendState();
        // Sent once per change: the peer needs no repeat every frame.
        stateChanged = false;
    }
    return alive;
}

void ArrowTowerEntity::Render(const vec2<float>& scroll) {
    SpineAnimationEntity* animation = Spine();
    if (!animation) return;
    ItemEntity::Render(scroll);
    const float zoom = Scale::Instance()->GetZoom();
    const vec2<float> at(position.x + scroll.x, position.y + scroll.y + static_cast<float>(BlockSize() / 2));
    animation->SetScale(zoom);
    animation->Draw(vec2<float>(at.x * zoom, at.y * zoom), facingLeft, 0.0f);
    DrawMarker(scroll.x, scroll.y);
}

void ArrowTowerEntity::DrawImages(const vec2<float>& scroll) {
    if (GraphicsReady()) BattleEntity::DrawImages(scroll);
}

bool ArrowTowerEntity::Load(engFile& stream) {
    ReadParams();
    if (!BattleEntity::Load(stream)) return false;
    // Read from the item again after the base has loaded, so the maximum follows the type's
    // current data.
    maxHealth = item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
    return true;
}

bool ApplyArrowTowerMessage(const NetMessage& message) {
    const char* kind = "arrow tower";
    if (!NetMessageHasSize(message, NET_MSG_ARROW_TOWER_SIZE, kind)) return false;
    const uint32_t identifier = static_cast<uint32_t>(GetNetInt32(message.data, 4));
    const World* world = CurrentWorld;
    // Identifier 0 is never looked up; it, an unknown one and an object of another type end in the
    // same refusal.
    ItemEntity* object = world && identifier != 0 ? world->FindEntityById(static_cast<int>(identifier)) : nullptr;
    auto* tower = dynamic_cast<ArrowTowerEntity*>(object);
    if (!tower) return RefuseNetMessage(kind, "no tower " + std::to_string(identifier));
    const bool saved = NetSendEnabled;
    NetSendEnabled = false;
    const bool applied = tower->ApplyPeerState(message);
    NetSendEnabled = saved;
    return applied;
}
