/*
 * Places, levels, aims and fires a stackable tower. The first SetCell either merges the new block
 * into a tower of the same column or loads this object's numbers from its type. Update then drives
 * two clocks, one for choosing a target and one for shots, and Shoot sends a spark from the
 * barrel. The level is shared by nearly all of it: it decides the occupied cells, the item type
 * and the spark, so after a change ApplyLevelType has to run to bring the rest into line.
 */
#include "objects/TeslaTowerEntity.h"
#include "objects/ItemLooks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "creatures/TargetCellIndex.h"
#include "data/Scale.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/engParticleEmitterRef.h"
#include "objects/MSpark.h"
#include "session/GameSaveHeader.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// Without a world a block counts as 40 units, so the barrel sums still work.
int BlockSize() { return CurrentWorld ? CurrentWorld->blockSize : 40; }

// A radius from the data, kept where its square fits an int.
int32_t RadiusOf(float value) { return static_cast<int32_t>(std::clamp(value, -10000.0f, 10000.0f)); }

// The value of the type's "tesla_tower" word, truncated; 1 without one.
// Bounded so that the cells the tower stands on stay a column of the level.
int LevelOfType(const Item& type) {
    return static_cast<int>(std::clamp(type.GetFloat(PROPERTY_TESLA_TOWER, 0.0f, 1.0f), -1000.0f, 1000.0f));
}

}  // namespace

TeslaTowerEntity::TeslaTowerEntity(const Item* type)
    : BattleEntity(type), DLight(5, 1.0f, TBaseColor3<int>(255, 255, 255)) {}

TeslaTowerEntity::~TeslaTowerEntity() { target.Reset(); }

// ApplyLevelType calls this too, so a tower that gains or loses a level gets the full health of
// its new type. The class has a radius of its own beside the light's, and both are set here.
void TeslaTowerEntity::LoadParams() {
    const Item* type = item.Get();
    health = maxHealth = type ? type->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
    radius = RadiusOf(type ? type->GetFloat(PROPERTY_RADIUS, 0.0f, 5.0f) : 5.0f);
    shotInterval = type ? type->GetFloat(PROPERTY_TIME, 0.0f, 1.0f) : 1.0f;
    level = type ? LevelOfType(*type) : 1;
    DLight::radius = radius;
    DLight::color = type ? type->GetColor() : TBaseColor3<int>(255, 255, 255);
}

void TeslaTowerEntity::SetCell(int x, int y) {
    if (x == 0 && y == 0) return;
    // The base stores the cell first, because MergeIntoTower compares this object's cell with the
    // other towers.
    BattleEntity::SetCell(x, y);
    // The flag limits merging to the first placement. A block that merged skips LoadParams, since
    // it is already marked removed.
    if (firstPlacement && !MergeIntoTower()) LoadParams();
    firstPlacement = false;
}

// Looks for a tower whose column ends right at this block. The first match takes the level and
// this object is marked removed, so one block raises one tower.
bool TeslaTowerEntity::MergeIntoTower() {
    const World* world = CurrentWorld;
    if (!world) return false;
    for (const Ref<ItemEntity>& object : world->objects) {
        ItemEntity* other = object.Get();
        if (!other || other == this || other->removed || other->GetCell().x != cell.x) continue;
        if (!other->HasProperty(PROPERTY_TESLA_TOWER)) continue;
        auto* tower = dynamic_cast<TeslaTowerEntity*>(other);
        if (!tower) continue;
        const int base = tower->cell.y;
        // Rows grow downwards. A level 2 tower with its base at row 10 fills rows 10 and 9, so a
        // block at row 8 makes it level 3. At level 3 a block at row 7 is not taken and stands as
        // a tower of its own.
        if (cell.y == base - tower->level && tower->level < MAX_LEVEL_FROM_ABOVE) {
            ++tower->level;
            tower->ApplyLevelType();
            removed = 1;
            return true;
        }
        if (cell.y == base + 1) {
            // From below a tower grows past the top level.
            ++tower->level;
            tower->ApplyLevelType();
            // The base moves down to the block's cell and the top stays: base 10 at level 2 fills
            // rows 9 and 10, then base 11 at level 3 fills rows 9 to 11.
            tower->SetCell(cell.x, cell.y);
            removed = 1;
            return true;
        }
    }
    return false;
}

void TeslaTowerEntity::ApplyLevelType() {
    // The cells the tower stands on follow its level.
    CellsChanged();
    const World* world = CurrentWorld;
    if (!world) return;
    for (Item* type : world->CollectTeslaTowerTypes()) {
        // The loop does not stop at the matching type, since the level 1 type may come later in
        // the list and its block index is needed as well.
        const int value = LevelOfType(*type);
        // Every level leaves the materials of one level-1 block.
        if (value == 1) blockIndex = type->blockTypeIndex;
        if (value != level) continue;
        // The old skeleton belongs to the old type. Dropping it lets Precache build the new one,
        // and STATE_NONE makes the next Update set a state again; with the old state kept,
        // SetState would return early and leave the new skeleton without its animation.
        item = Ref<Item>(type);
        precached = false;
        precacheWanted = true;
        state = STATE_NONE;
        skeletalAnimation.Reset();
        LoadParams();
    }
}

bool TeslaTowerEntity::OccupiesCell(const vec2<int>& at) const {
    if (!occupiesCell) return false;
    // At level 3 with the base at row 10 the tower covers rows 8, 9 and 10.
    return at.x == cell.x && cell.y - level + 1 <= at.y && at.y <= cell.y;
}

void TeslaTowerEntity::GetCellSpan(vec2<int>& first, vec2<int>& last) const {
    // The level comes from data and may be 0 or less; counting it as at least 1 keeps first from
    // falling below last.
    first = vec2<int>(cell.x, cell.y - std::max(level, 1) + 1);
    last = cell;
}

bool TeslaTowerEntity::OnBreak() {
    if (level > 1 && !removed) {
        // The level drops before ApplyLevelType, which searches by it, and the materials come
        // after that call has set the block index. A level 1 tower skips this branch and is
        // removed.
        --level;
        ApplyLevelType();
        DropMaterials();
        return false;
    }
    removed = 1;
    return true;
}

int TeslaTowerEntity::GetSide() { return PlayerBuildingSide(); }

bool TeslaTowerEntity::Precache() {
    if (!ItemEntity::Precache()) return false;
    // Precache is called from SetState and Render again and again, so the skeleton is made once
    // and kept until a level change clears it.
    if (!skeletalAnimation && item && item->spineAnimation) {
        skeletalAnimation = MakeItemSpine(item.Get());
        if (SpineAnimationEntity* spine = skeletalAnimation.Get())
            if (!item->spineSkin.empty()) spine->SetSkin(item->spineSkin);
    }
    return true;
}

void TeslaTowerEntity::SetState(int s) {
    // While the graphics are not ready the state stays as it was, so a tower still in STATE_NONE
    // asks again at its next Update.
    if (!Precache() || s == state) return;
    state = s;
    SpineAnimationEntity* animation = skeletalAnimation.Get();
    if (!animation || !item) return;
    const char* key = s == STATE_IDLE ? "idle" : s == STATE_ATTACK ? "attack" : nullptr;
    if (!key) return;
    const std::string* name = item->params.Find(HashStringBase<32>(key));
    if (name && !name->empty()) animation->SetAnimationByName(name->c_str(), true);
}

bool TeslaTowerEntity::IsCandidate(IEnemyBase& other) {
    if (&other == TargetInterface()) return false;
    const int threat = other.GetThreatClass();
    if (threat != 2 && threat != 16) return false;
    if (other.GetSide() != SIDE_HOSTILE) return false;
    const int64_t r = radius;
    // The edge of the radius is outside: with radius 5 a target 3 and 4 cells away gives 25 and is
    // refused, one 4 and 2 cells away gives 20 and passes.
    if (static_cast<int64_t>(other.CellDistanceSq(cell)) >= r * r) return false;
    return other.IsAlive();
}

IEnemyBase* TeslaTowerEntity::FindTargetLinear() {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    const World* world = CurrentWorld;
    if (!enemies || !world) return nullptr;
    IEnemyBase* best = nullptr;
    int bestDistance = 0;
    for (IEnemyBase* other : enemies->byIdentifier) {
        if (!other || !IsCandidate(*other)) continue;
        const int distance = other->CellDistanceSq(cell);
        // Equal distances keep the earlier target. The test stands before the line walk, so a line
        // is walked just for candidates that would replace the best one.
        if (best && distance >= bestDistance) continue;
        if (!GridLineWalk(world, other->GetCell(), cell)) continue;
        best = other;
        bestDistance = distance;
    }
    return best;
}

IEnemyBase* TeslaTowerEntity::FindTarget() {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    World* world = CurrentWorld;
    if (!enemies || !world) return nullptr;
    const int reach = std::abs(radius);
    // The width of the square searched below, one cell wider than the radius on each side. Radius
    // 5 gives 13, so 169 cells; up to 26 registered targets (4 * 26 + 64 = 168) are walked
    // directly, and from 27 on the index is used.
    const int64_t side = 2 * static_cast<int64_t>(reach) + 3;
    // A wide radius over few targets, or no frame to keep the index built:
    // walking the targets is cheaper than asking every cell.
    TargetCellIndex& index = TargetCellIndex::Shared();
    if (!index.FrameOpen() || side * side > 4 * static_cast<int64_t>(enemies->byIdentifier.size()) + 64)
        return FindTargetLinear();

    struct Found {
        IEnemyBase* target;
        int distance;
        size_t rank;
    };
    // Both lists are static to keep their memory between searches, so found has to be emptied
    // first and a search must not start inside another.
    static std::vector<IEnemyBase*> inCell;
    static std::vector<Found> found;
    found.clear();
    // The index files a target under the cell it had when it was built:
    // the disc is a cell wider, and each target is measured again.
    const int window = reach + 1;
    const int64_t limit = static_cast<int64_t>(window) * window;
    const std::vector<IEnemyBase*>& listed = enemies->byIdentifier;
    for (int dy = -window; dy <= window; ++dy)
        for (int dx = -window; dx <= window; ++dx) {
            if (static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy >= limit) continue;
            index.Collect(*world, vec2<int>(cell.x + dx, cell.y + dy), inCell);
            for (IEnemyBase* other : inCell) {
                if (!other || !IsCandidate(*other)) continue;
                // Its place in the identifier order decides between equals.
                auto at = std::lower_bound(listed.begin(), listed.end(), other->id,
                                           [](const IEnemyBase* t, uint32_t value) { return t->id < value; });
                while (at != listed.end() && *at != other) ++at;
                // The rank is the position in the registry's list, which must be sorted by
                // identifier for the search above to work. It makes ties come out as in
                // FindTargetLinear.
                found.push_back({other, other->CellDistanceSq(cell), static_cast<size_t>(at - listed.begin())});
            }
        }
    // With the nearest first, the line walks below can stop at the first clear one.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.rank < b.rank;
    });
    for (const Found& f : found)
        if (GridLineWalk(world, f.target->GetCell(), cell)) return f.target;
    return nullptr;
}

bool TeslaTowerEntity::Update(float dt) {
    // Covers a new tower, one whose level has just changed and one whose graphics were not ready
    // before.
    if (state == STATE_NONE) SetState(STATE_IDLE);
    const bool alive = BattleEntity::Update(dt);
    // Nothing plays the skeleton for the object, so the base's step leaves it
    // still: near the view the tower moves it on itself, with its events.
    if (skeletalAnimation && IsNearView()) skeletalAnimation->Update(true, dt);
    if (IsRemoving()) return alive;
    OnProjectileHit();
    // The peer's tower shows what the peer tells of it.
    if (remote) return alive;

    retargetCountdown -= dt;
    sinceShot += dt;
    // Done before the search and the shot, so a dead target is not fired at even when the next
    // search is still some time away.
    if (target && !target->IsAlive()) target.Reset();
    // The countdown starts at 0, so the first step that gets here searches at once; later searches
    // are shotInterval seconds apart.
    if (retargetCountdown <= 0.0f) {
        retargetCountdown = shotInterval;
        if (IEnemyBase* found = FindTarget()) {
            target = Ref<IEnemyBase>(found);
            SetState(STATE_ATTACK);
        } else {
            // The old target is kept while idle; the state test below is what stops the shots.
            SetState(STATE_IDLE);
        }
    }

    if (state == STATE_ATTACK && target) {
        attackTimer += dt;
        bool shoot = false;
        // Near the view the shot waits for the skeleton's "attack" event, so that it matches the
        // picture. Farther off the skeleton is not stepped and gives no events, so the timer
        // decides instead.
        if (IsNearView()) {
            shoot = skeletalAnimation && skeletalAnimation->currentEvent == "attack";
        } else {
            shoot = attackTimer > shotInterval;
        }
        if (shoot) {
            Shoot();
            attackTimer = 0.0f;
        }
    } else {
        // A tower that stops attacking loses the time it had gathered, so an unseen one waits a
        // full interval before its next first shot.
        attackTimer = 0.0f;
    }
    return alive;
}

vec2<float> TeslaTowerEntity::BarrelPoint() {
    SpineAnimationEntity* animation = skeletalAnimation.Get();
    const std::string* bone = item ? item->params.Find(HashStringBase<32>("barrel")) : nullptr;
    if (!animation || !bone || bone->empty()) return vec2<float>();
    return animation->GetBonePosition(*bone, 1, 1.0f);
}

void TeslaTowerEntity::Shoot() {
    IEnemyBase* at = target.Get();
    World* world = CurrentWorld;
    if (!at || !world) return;
    const vec2<float> barrel = BarrelPoint();
    // Half a block is added to the height before the barrel's offset, as Render does for the
    // effect, so spark and effect share one point. The half is a whole number: 20 for a block of
    // 40.
    const vec2<float> origin(position.x + barrel.x, position.y + static_cast<float>(BlockSize() / 2) + barrel.y);
    std::string name = "tesla_spark%1";
    // The level picks the spark's item, so a level 2 tower looks for "tesla_spark2".
    FormatArgInt(name, level);
    const Item* spark = world->FindItem(HashStringBase<32>(name.c_str()));
    MSpark::CastChain(origin, at, spark, TargetInterface(), level, radius + 3, 1.0f);
    // Restarts the time the light functions compare with LIGHT_TIME, which puts the light on the
    // target.
    sinceShot = 0.0f;
}

vec2<int> TeslaTowerEntity::GetLightCell() const {
    if (target && sinceShot < LIGHT_TIME) return target->GetCell();
    return vec2<int>();
}

vec2<float> TeslaTowerEntity::GetLightPosition() const {
    if (target && sinceShot < LIGHT_TIME) return target->GetPosition();
    return vec2<float>();
}

void TeslaTowerEntity::Render(const vec2<float>& scroll) {
    if (!Precache()) return;
    const vec2<float> barrel = BarrelPoint();
    // The effect burns at the barrel, not where the base would put it.
    const bool effectWanted = effectEnabled;
    effectEnabled = false;
    BattleEntity::Render(scroll);
    // Put back before the test below, which needs the real value, and so that the next frame finds
    // it unchanged.
    effectEnabled = effectWanted;
    if (!effect || !effectEnabled || !Scale::Instance()->ShowDetail()) return;
    const float zoom = Scale::Instance()->GetZoom();
    // The sum is made in world units and then scaled: 100 with scroll -20 and barrel 5 is 85,
    // which at zoom 2 is drawn at 170.
    const vec2<float> at((position.x + scroll.x + barrel.x) * zoom,
                         (position.y + scroll.y + static_cast<float>(BlockSize() / 2) + barrel.y) * zoom);
    // Move is given the distance from the effect's present place, not the new place itself.
    effect->Move(vec2<float>(at.x - effect->position.x, at.y - effect->position.y));
    if (effect->GetState() != engParticleEmitterRef::PLAYING) effect->Start(at);
    effect->SetScale(zoom);
    effect->SetAlpha(1.0f);
    effect->BuildQuads();
    effect->Draw();
}

bool TeslaTowerEntity::Load(engFile& stream) {
    LoadParams();
    // The record puts the tower back where it stood: no placement, no merge,
    // and the health it brings stays.
    firstPlacement = false;
    int32_t unused = 0;
    // Versions below 66 hold two old integers and version 66 holds one. Versions 67 and 68 hold
    // one followed by the plain object record, and from 69 on there is the building record alone.
    // Each must be read in full, or whatever follows in the stream is read from the wrong place.
    if (SaveVersion < VERSION_ONE_OLD_INT && !ReadInt32(stream, &unused)) return false;
    // Such records end here: the tower keeps the type's health.
    if (SaveVersion < VERSION_OBJECT_RECORD) return ReadInt32(stream, &unused);
    if (SaveVersion < VERSION_BUILDING_RECORD) {
        if (!ReadInt32(stream, &unused) || !ItemEntity::Load(stream)) return false;
        SyncTargetIdentifier();
    } else {
        if (!BattleEntity::Load(stream)) return false;
        if (!std::isfinite(health)) {
            engLog::Instance()->Write(
                engLog::Message(engLog::LEVEL_ERROR, "TeslaTowerEntity::Load() health is not a number"));
            // The full health is put in before failing, so a caller that keeps the tower does not
            // count with a value that is no number.
            health = maxHealth;
            return false;
        }
    }
    // The maximum is taken from the type again, whatever the record brought.
    maxHealth = item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
    return true;
}
