/*
 * Lets a mite out of a tall tree, drops it on a digging dwarf and brings it home again.
 * TrySpawnFromTree creates the mite through MonstersManager; after that Update runs the falling
 * and leaving steps first and Monster::Update behind them. homeCell ties the parts together:
 * SetCell records it, Expire requests a PathMite search back to it, and Update lets the mite
 * vanish in its column. The spawn pause miteCountdown is shared with MonstersManager, which counts
 * it down.
 */
#include "monsters/Mite.h"

#include <cmath>

#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/IAnimation.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/WalkHome.h"
#include "quests/TutorialSteps.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

const HashStringBase<32> kMiteName("mite");

}  // namespace

Mite::Mite(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    // The base placed it before this class existed.
    homeCell = cell;
    StopAtDoors();
}

Mite::~Mite() = default;

// Home follows each placement made through here. CreateCreature builds the mite at a zero cell and
// calls SetCell afterwards, so without this override the zero cell would stay its home.
void Mite::SetCell(int x, int y) {
    AI::SetCell(x, y);
    homeCell = cell;
}

// --- the frame ---

void Mite::Update(float dt) {
    if (state == AIAction::None && !target) {
        if (Ref<IEnemyBase> dwarf = FindDiggingDwarf(cell)) {
            SetState(AIAction::Fall);
            stateBeforeFall = AIAction::Walk;
            SetJob(AIAction::Attack);
            target = dwarf;
        }
    }
    if (state == AIAction::Fall && target) {
        const float tx = target->GetPosition().x;
        // The snap range hides the step size: with dt 0.05 the slide is 60 * 0.05 = 3, less than
        // FALL_SNAP, so the mite cannot jump back and forth across the victim's x.
        if (std::fabs(tx - position.x) < FALL_SNAP)
            position.x = tx;
        else
            position.x += (tx > position.x ? FALL_SLIDE_SPEED : -FALL_SLIDE_SPEED) * dt;
        if (target->GetCell() == cell) Monster::AttackBuilding();
    }
    // A home path still being searched is not searched again from the start.
    if (state == AIAction::None && idleTime > IDLE_BEFORE_HOME && !IsPathPending(this)) Expire();
    if (job == AIAction::Leave) {
        if (state == AIAction::Leave || state == AIAction::None) Monster::Die();
        // Reaching the home column is enough, at any height, as long as the cell there is tree.
        if (job == AIAction::Leave && cell.x == homeCell.x && IsTreeCell(cell.x, cell.y)) {
            if (idle) {
                // Ends the mite once the fade begun below is over and idle is set again. The
                // qualified call goes past Monster::Die with its mark hand-over and kill reward.
                AI::Die();
            } else if (!IsAnimating()) {
                animations.clear();
                idle = false;
                AddAnimation(new AniFadeOut(FADE_HOME_TIME), -1.0f, false);
            }
        }
    }
    Monster::Update(dt);
    // No new target is chosen in mid-fall, so the dwarf picked above remains the victim.
    if (state != AIAction::Fall) ChooseTarget(dt);
    if (state == AIAction::Attack) {
        // Plays the bite only; the damage comes from the "attack" event handled in
        // Monster::Update. The timer starts at 0, so the first attacking frame bites at once.
        biteTimer -= dt;
        if (biteTimer <= 0.0f) {
            if (IAnimation* bite = AnimationAt(8)) bite->Play(true);
            biteTimer = static_cast<float>(RandomRange(2, 3));
        }
    }
}

// --- going home ---

void Mite::Expire() {
    // Monster::Update calls Expire on each frame past the extinction delay, so a mite already
    // leaving must not ask for another search.
    if (job == AIAction::Leave) return;
    PathContainer* container = walkhome::Prepare(*this);
    walkhome::Request(*this, new PathMite(this, container, CreatureSpawners::miteDistance, homeCell), homeCell,
                      &Mite::OnHomePath);
}

void Mite::OnHomePath(bool found, PathMaker* maker) { walkhome::Arrived(*this, found, maker); }

void Mite::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    Retaliate(attacker);
}

// --- the record ---

void Mite::Save(engFile& stream) {
    // Load reads in this same order: home x, home y, marker, then the creature's record.
    WriteInt32(stream, homeCell.x);
    WriteInt32(stream, homeCell.y);
    if (stream.IsValid()) WriteInt32(stream, CreatureSpawners::MARKER);
    Creature::Save(stream);
}

bool Mite::Load(engFile& stream) {
    if (!ReadInt32(stream, &homeCell.x) || !ReadInt32(stream, &homeCell.y)) return false;
    if (stream.IsValid()) {
        int32_t marker = 0;
        // Read to keep the stream in step; its value is not compared.
        if (!ReadInt32(stream, &marker)) return false;
    }
    return Creature::Load(stream);
}

// --- the dig task's check ---

void Mite::TrySpawnFromTree(const vec2<int>& at) {
    using namespace CreatureSpawners;
    if (miteCountdown > 0.0f) return;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    World* w = CurrentWorld;
    if (!monsters || !w || !monsters->IsCreatureEnabled(kMiteName)) return;
    const BlockType* type = w->GetBlockTypeAt(at.x, at.y);
    if (!type || !type->HasPropertyOrParent(PROPERTY_TREE)) return;
    int top = 0;
    int bottom = 0;
    if (!w->GetColumnExtent(at.x, at.y, top, bottom)) return;
    const int height = bottom - top + 1;
    if (height < miteTreeHeight) return;
    const int draw = RandomRange(0, 99) + 1;
    // A tree of exactly miteTreeHeight gives the bound 20, so draws up to 19 pass. Each further
    // cell adds 10: two cells taller, draws up to 39 pass.
    if (draw >= 10 * (height - miteTreeHeight + 2)) return;
    const vec2<int> place(at.x, top);
    if (Creature* mite = monsters->CreateCreature(kMiteName, &place, 1)) {
        if (const Ref<SoundInstance>& sound = mite->sounds[SOUND_ATTACK]) {
            sound->position = mite->position;
            sound->Start(-1.0f, false);
        }
        mite->animations.clear();
        mite->idle = false;
        mite->AddAnimation(new AniFadeIn(APPEAR_TIME), -1.0f, false);
        StartTutorialStepByName("tick_spawn");
    }
    // The pause also starts when CreateCreature returned null. A draw that failed returned earlier
    // and leaves the next dig free to draw again.
    miteCountdown = SPAWN_PAUSE;
}

Ref<IEnemyBase> Mite::FindDiggingDwarf(const vec2<int>& at) {
    AIManager* board = AIManager::PeekInstance();
    if (!board) return nullptr;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive()) continue;
        // Both must be Dig: a dwarf still walking to its dig has the job but not the state.
        if (dwarf->state != AIAction::Dig || dwarf->job != AIAction::Dig) continue;
        if (std::abs(dwarf->cell.x - at.x) > 1) continue;
        return Ref<IEnemyBase>(dwarf.Get());
    }
    return nullptr;
}

bool Mite::IsTreeCell(int x, int y) {
    const World* w = CurrentWorld;
    const BlockType* type = w ? w->GetAnyBlockTypeAt(x, y) : nullptr;
    return type && type->HasPropertyOrParent(PROPERTY_TREE);
}

bool Mite::IsHomeWalkable(int x, int y, bool home) {
    if (home && vec2<int>(x, y) == homeCell) return true;
    return IsWalkableCell(x, y, false, false);
}

bool Mite::CanHoldInTree(int x, int y, bool flag) { return IsTreeCell(x, y) || CanHoldAt(x, y, flag); }

// --- the way home ---

PathMite::PathMite(AI* owner_, PathContainer* container_, int32_t limit, const vec2<int>& home)
    : PathMonster(owner_, container_), columnLimit(limit), homeColumn(home.x), homeRow(home.y) {}

int PathMite::StepCost(PathPoint* from, PathPoint* to) {
    int cost = PathMonster::StepCost(from, to);
    if (to && Mite::IsTreeCell(to->x, to->y) && world && world->IsBlocked(to->x, to->y + 1, false, false, vec2<int>()))
        cost += TREE_ON_GROUND_COST;
    return cost;
}

void PathMite::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal) {
    // A node beyond the limit is a dead end. With home column 50 and limit 10, column 60 is still
    // expanded and 61 is not, so a search starting at 61 finds nothing.
    if (!node || std::abs(node->x - homeColumn) > columnLimit) return;
    PathMaker::GetNeighbours(out, node, goal);
}
