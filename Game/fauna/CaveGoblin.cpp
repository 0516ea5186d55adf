#include "fauna/CaveGoblin.h"

#include "creatures/CanDigs.h"
#include "fauna/CaveGoblinPaths.h"

CaveGoblin::CaveGoblin(const HashStringBase<32>& typeName, const vec2<int>& cell)
    : Monster(typeName, cell, KIND), ParachuteImpl(this) {
    AddHandler(CAVE_GOBLIN_TASK_IDLE, this, &CaveGoblin::TaskIdle);
    AddHandler(CAVE_GOBLIN_TASK_PATROL, this, &CaveGoblin::TaskPatrol);
    AddHandler(CAVE_GOBLIN_TASK_GO_HOME, this, &CaveGoblin::TaskGoHome);
    AddHandler(CAVE_GOBLIN_TASK_DIG_AT, this, &CaveGoblin::TaskDigAt);
    AddHandler(CAVE_GOBLIN_TASK_EXPLORE, this, &CaveGoblin::TaskExplore);
    AddHandler(CAVE_GOBLIN_TASK_GO_TO, this, &CaveGoblin::TaskGoTo);
    AddHandler(CAVE_GOBLIN_TASK_COLLECT, this, &CaveGoblin::TaskCollect);
    AddHandler(CAVE_GOBLIN_TASK_MOURN, this, &CaveGoblin::TaskMourn);
    AddHandler(CAVE_GOBLIN_TASK_SHEAR, this, &CaveGoblin::TaskShear);
    canDigs = new CanDigs(this);
}

CaveGoblin::~CaveGoblin() = default;

void CaveGoblin::Update(float dt) {
    alarmCooldown -= dt;
    AI_TaskManager::Update(dt);
    Monster::Update(dt);
}
void CaveGoblin::UpdateMovement() { Monster::UpdateMovement(); }
void CaveGoblin::OnAnimationEvent(float dt) { Monster::OnAnimationEvent(dt); }
void CaveGoblin::DrawEffects(const vec2<float>& offset) { Monster::DrawEffects(offset); }
void CaveGoblin::SetJob(int value) { Monster::SetJob(value); }
void CaveGoblin::Die() { Monster::Die(); }
void CaveGoblin::LoadParams(engXmlNode& element) { Monster::LoadParams(element); }
void CaveGoblin::Save(engFile& stream) { Monster::Save(stream); }
bool CaveGoblin::Load(engFile& stream) { return Monster::Load(stream); }
bool CaveGoblin::IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) {
    return Monster::IsCellBlocked(x, y, flag, from);
}
bool CaveGoblin::AvoidsFalls() { return Monster::AvoidsFalls(); }
bool CaveGoblin::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) { return Monster::CanMoveTo(cand, cur); }
void CaveGoblin::UpdateCombat(float dt) { Monster::UpdateCombat(dt); }
Ref<IEnemyBase> CaveGoblin::FindCandidate() { return Monster::FindCandidate(); }
void CaveGoblin::ReturnToIdle() { Monster::ReturnToIdle(); }
bool CaveGoblin::IsEnemy(IEnemyBase* candidate) { return Monster::IsEnemy(candidate); }
void CaveGoblin::DecideIdleOrEscape() { Monster::DecideIdleOrEscape(); }
bool CaveGoblin::GoToCell(const vec2<int>& target, bool force) { return Monster::GoToCell(target, force); }
PathMaker* CaveGoblin::CreatePathMaker() { return Monster::CreatePathMaker(); }
void CaveGoblin::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Monster::OnDamage(attacker, amount, damageKind);
}
void CaveGoblin::SetTool(const std::string& name) { tools.shown = name; }
void CaveGoblin::DrawBag(const vec2<float>& offset) { (void)offset; }
void CaveGoblin::OnAttackPathBuilt(bool found, PathMaker* maker) {
    (void)found;
    (void)maker;
}
