/*
 * Adds a fight to the sheep's behaviour: a blow makes the yak either flee or take the attacker as
 * target, depending on its health and room to flee. Each Update first chooses a target, then lands
 * a butt if the animation signals one, and then runs the sheep's own frame.
 */
#include "fauna/Yak.h"

#include "creatures/AIDescription.h"
#include "creatures/IEnemyBase.h"
#include "data/ParamReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "session/Sounds.h"

Yak::Yak(const HashStringBase<32>& typeName, const vec2<int>& cell_, int32_t kind_) : Sheep(typeName, cell_, kind_) {}

Yak::~Yak() = default;

void Yak::ReadAttackThreshold(engXmlNode& element) {
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    // A value of 30 with a maximum health of 200 gives 60. maxHealth must be loaded before this,
    // hence the call after Animal::LoadParams.
    attackThreshold = ReadParamPercent(description->Param("attack_healt"), "") * maxHealth * 0.01f;
}

void Yak::LoadParams(engXmlNode& element) {
    // Only the animal's parameters: its wool never grows.
    Animal::LoadParams(element);
    if (element.IsValid()) ReadAttackThreshold(element);
}

bool Yak::IsEnemy(IEnemyBase* candidate) {
    (void)candidate;
    return health > attackThreshold || IsCornered();
}

bool Yak::ShouldAvoid(IEnemyBase* candidate) {
    (void)candidate;
    // The exact opposite of IsEnemy, so a yak either fights or flees; being cornered makes it
    // fight at any health.
    return health <= attackThreshold && !IsCornered();
}

void Yak::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    if (!attacker) {
        StartEscape(nullptr);
        return;
    }
    if (!IsCornered() && !IsEnemy(attacker)) {
        StartEscape(attacker);
        return;
    }
    // A yak already attacking keeps its target, whoever strikes it next.
    if (job == AIAction::Attack) return;
    target = attacker;
    recordedTargetCell = attacker->GetCell();
    // Out of its grass walk, as a struck sheep is: a charge at the grazing
    // pace that stops to graze would drop the fight before it reached.
    mode = MODE_START;
    SetJob(AIAction::Attack);
    ReturnToIdle();
}

void Yak::ReturnToIdle() {
    Creature::ReturnToIdle();
    threats.clear();
}

void Yak::Hit() {
    if (SoundInstance* own = sounds[SOUND_ATTACK].Get()) {
        own->position = position;
        own->Start(0.0f, false);
    }
    if (Sounds* bank = Sounds::PeekInstance()) bank->PlayByName("hit", position);
    if (target) target->OnDamage(this, attack, 0);
}

void Yak::StrikeOnAttackEvent() {
    if (state != AIAction::Attack || !target) return;
    IAnimation* current = AnimationAt(animationIndex);
    if (!current || current->GetEvent() != "attack") return;
    // Cleared before the blow so that one event can't strike again in the next frame.
    current->ClearEvent();
    Hit();
}

void Yak::Update(float dt) {
    ChooseTarget(dt);
    StrikeOnAttackEvent();
    Sheep::Update(dt);
}
