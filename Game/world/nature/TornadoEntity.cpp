/*
 * Runs a tornado that crosses the map, pulls things up and throws them out behind it. Update is
 * the hub: it adds specks, moves the debris records, drops finished ones, handles sound and
 * travel, and then tries one capture per period. A record is either a plain speck or carries a
 * creature or an object, and turns back into a speck when its load is flung off. The position is
 * the foot of the funnel, and heights count upward from it while rows grow downward. Load reads
 * identifiers into pendingLinks, and the next Update turns them into references, so Save has to
 * look at both.
 */
#include "world/nature/TornadoEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/Scale.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/Game.h"
#include "session/Render.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
// Where the specks are drawn: over the blocks and creatures, under the rain.
constexpr int kDebrisLayer = 90;
// Built blocks of these materials are never taken and shield their column.
const std::vector<int> kProtected = {PROPERTY_PYRAMID_BLOCK, PROPERTY_TREE,  PROPERTY_METALLIC, PROPERTY_STONE,
                                     PROPERTY_STONY,         PROPERTY_BRICKEN, PROPERTY_TABLE,  PROPERTY_LIGHT};
const TBaseColor<int> kDefaultColor(255, 255, 255, 255);
// Bytes of one saved record.
constexpr int kRecordBytes = 32;

// Falls back to 1 so that the divisions by block size never meet zero.
float BlockSize() {
    return CurrentWorld && CurrentWorld->blockSize > 0 ? static_cast<float>(CurrentWorld->blockSize) : 1.0f;
}

// Row 0's playable columns; (0, 0) without a prism or rows.
vec2<int> PrismColumns() {
    const LevelPrism* prism = LevelPrism::PeekInstance();
    return prism ? prism->RowBounds(0) : vec2<int>();
}

int Alpha255(float v) {
    // 0.5 gives 127. A value that is not a number fails both comparisons and becomes 0.
    const float a = v * 255.0f;
    return a >= 255.0f ? 255 : a > 0.0f ? static_cast<int>(a) : 0;
}

// A pixel coordinate's cell, held to the int range (a position read from a
// save may lie anywhere).
int CellOf(float px, float bs) {
    // Rounds down rather than toward zero: with blocks of 60, pixel -1 lies in cell -1, not in
    // cell 0. The last test turns a value that is not a number into 0.
    const double c = std::floor(static_cast<double>(px) / bs);
    return c >= 2.0e9 ? 2000000000 : c <= -2.0e9 ? -2000000000 : c == c ? static_cast<int>(c) : 0;
}

// Truncated toward zero and held to ±1e9.
int64_t Whole(double v) {
    // Clamping would let a value that is not a number through, and converting that to an integer
    // is undefined.
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(v, -1.0e9, 1.0e9));
}

// The capability flags that carrying switches off and letting go back on.
void SetMoving(AI& agent, uint8_t on) {
    agent.collides = on;
    agent.falls = on;
    agent.movesByVelocity = on;
}

void LogLoadError(const char* what) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("TornadoEntity::Load() ") + what));
}

// Draws the specks when their layer comes.
class DebrisDrawer : public Drawer {
public:
    DebrisDrawer(TornadoEntity* tornado, const vec2<float>& scroll) : tornado_(tornado), scroll_(scroll) {}
    void Draw() override {
        if (tornado_) tornado_->RenderDebris(scroll_);
    }

private:
    Ref<TornadoEntity> tornado_;
    // Copied, because the drawing happens later than the call that queued it.
    vec2<float> scroll_;
};

}  // namespace

TornadoEntity::TornadoEntity(const Item* type) : ItemEntity(type) {
    const float bs = BlockSize();
    // The funnel is 20 to 25 blocks high and starts with a radius of 1.5 or 2 blocks.
    height = static_cast<float>(RandomRange(20, 25)) * bs;
    baseRadius = static_cast<float>(RandomRange(3, 4)) * 0.5f * bs;
    // The range gives 0 or 1, so the speed is -60 or 60 pixels a second and never zero.
    speed = static_cast<float>(RandomRange(0, 1) * 2 - 1) * 60.0f;
    captureTimer = type ? type->GetFloat(PROPERTY_TIME, 1.0f, 2.0f) : 0.0f;
    lifetime = 3.0f * static_cast<float>(LevelConfig::Instance()->rainDuration.high);
    drawLayer = 5;
    hiddenWhenUnrevealed = 0;
}

TornadoEntity::~TornadoEntity() { ClearDebris(); }

// Angles from 0 to 180 are the far side of the circle, where carried things are hidden. They fade
// in from 180 to 210 and out from 330 to 360, so 195 and 345 both give 0.5.
float TornadoEntity::Visibility(float a) {
    if (a >= 0.0f && a <= 180.0f) return 0.0f;
    if (a > 330.0f && a < 360.0f) return 1.0f - (a - 330.0f) / 30.0f;
    if (a > 180.0f && a < 210.0f) return (a - 180.0f) / 30.0f;
    return 1.0f;
}

float TornadoEntity::CaptureTime() const { return item ? item->GetFloat(PROPERTY_TIME, 1.0f, 2.0f) : 2.0f; }

float TornadoEntity::FunnelRadius(float h) const {
    // Grows with the fourth power of h, so the funnel stays narrow for long and flares at the top.
    // With a height of 1200, a base of 90 and full strength, h = 600 gives 32.4 + 90 = 122.4 and h
    // = 1200 gives 518.4 + 90 = 608.4. A weak tornado is thinner throughout.
    const float widening = height > 0.0f ? h * h * h * h * 0.0000003f / height : 0.0f;
    return (widening + baseRadius) * strength;
}

int64_t TornadoEntity::FunnelRows() const {
    const int64_t bs = static_cast<int64_t>(BlockSize());
    // Whole rows only: a height of 1230 with blocks of 60 gives 20.
    return Whole(height) / (bs > 0 ? bs : 1);
}

// Finds the grid columns covered k rows above the foot. Returns false, with nothing to visit, when
// the row is outside the grid or no column is left.
bool TornadoEntity::RowColumns(int64_t k, int& first, int& last) const {
    const World* world = CurrentWorld;
    const vec2<int> c = GetCell();
    const int64_t y = int64_t{c.y} - k;
    if (!world || y < 0 || y >= world->height) return false;
    const float bs = BlockSize();
    // A radius of 122.4 with blocks of 60 gives w = 2, so a foot in column 50 covers columns 48 to
    // 51. A w of 0 puts last before first, which the return value reports as empty.
    const int64_t w = Whole((static_cast<double>(FunnelRadius(static_cast<float>(k) * bs)) + 1.0) / bs);
    first = static_cast<int>(std::max<int64_t>(int64_t{c.x} - w, 0));
    last = static_cast<int>(std::min<int64_t>(int64_t{c.x} + w - 1, int64_t{world->width} - 1));
    return first <= last;
}

bool TornadoEntity::IsCellInFunnel(const vec2<int>& at) const {
    const vec2<int> c = GetCell();
    // The foot's row and the topmost row both belong to the funnel. The subtraction is done in 64
    // bits because a foot far outside the map could overflow an int.
    if (at.y > c.y || int64_t{at.y} < int64_t{c.y} - FunnelRows()) return false;
    // Counted in cells, so the widening hardly shows: close to a cylinder.
    const double d = static_cast<double>(c.y) - at.y;
    const double widening = height > 0.0f ? d * d * d * d * 0.0000003 / height : 0.0;
    // With a base of 90, full strength and blocks of 60 this is 1.5 + 1 = 2.5, so two columns on
    // either side count.
    const double reach = (widening + baseRadius) * strength / BlockSize() + 1.0;
    return std::llabs(int64_t{at.x} - c.x) <= Whole(reach);
}

// Returns null when no tornado exists. Squared distances are enough, as only their order matters,
// and on a tie the one listed first stays.
TornadoEntity* TornadoEntity::FindNearest(const vec2<int>& at) {
    TornadoEntity* nearest = nullptr;
    int64_t best = 0;
    for (CacheContainer<TornadoEntity>* listed : GetCacheList()) {
        auto* tornado = static_cast<TornadoEntity*>(listed);
        const int64_t dx = int64_t{tornado->cell.x} - at.x;
        const int64_t dy = int64_t{tornado->cell.y} - at.y;
        const int64_t d = dx * dx + dy * dy;
        if (!nearest || d < best) {
            nearest = tornado;
            best = d;
        }
    }
    return nearest;
}

// Walks up from the cell, which is tested itself, looking for a roof. A blocked cell means
// shelter, and a cell without a back block means open sky and ends the search.
bool TornadoEntity::IsSheltered(const vec2<int>& at) {
    const World* world = CurrentWorld;
    if (!world) return false;
    const int top = world->GetUsedAreaMin().y;
    for (int i = at.y; i > 0 && i >= top; --i) {
        // Outside the grid counts as blocked.
        if (!world->IsInGrid(at.x, i)) return true;
        // Tested before the back block, so a solid roof shelters even where no back block stands
        // behind it.
        if (world->IsBlocked(at.x, i, false, false, vec2<int>(at.x, i + 1))) return true;
        if (world->GetBackBlockIndexAt(world->CellIndex(at.x, i)) < 0) return false;
    }
    return false;
}

int TornadoEntity::GroundRow(int x) {
    const World* world = CurrentWorld;
    if (!world) return 0;
    // Searches downward from one row above the used area, so the first dirt or sand met is the
    // surface. A column without either falls back to the horizon.
    for (int i = world->GetUsedAreaMin().y - 1; i < world->horizonRow; ++i)
        if (world->IsInGrid(x, i) && world->CellHasAnyProperty(x, i, true, {PROPERTY_DIRT, PROPERTY_SAND})) return i;
    return world->horizonRow;
}

TornadoDebris* TornadoEntity::AddDebris() {
    auto record = std::make_unique<TornadoDebris>();
    record->height = 0.0f;
    // The value -1 marks a record as still held. Once let go, the field counts down from 1 to 0 as
    // a fade.
    record->release = -1.0f;
    record->size = 2.0f + 1.5f * RandomUnit();
    // 180 is the left edge of the circle, where the visible half begins at zero opacity, so a new
    // speck does not pop into view.
    record->angle = 180.0f;
    record->alpha = 1.0f;
    record->spin = 0.9f + 0.5f * RandomUnit();
    const int count = item ? static_cast<int>(item->images.size()) : 0;
    record->image = count > 0 ? RandomRange(0, count - 1) : 0;
    debris.push_back(std::move(record));
    // The pointer stays good when the vector grows, since the vector moves the owning pointers and
    // not the records.
    return debris.back().get();
}

void TornadoEntity::CarryCreature(IEnemyBase* creature) {
    if (!creature) return;
    if (AI* agent = dynamic_cast<AI*>(creature)) {
        // A creature already in a funnel is refused, so two records never pull at the same one.
        if (agent->carriedOff) return;
        agent->carriedOff = 1;
        if (auto* animal = dynamic_cast<Creature*>(creature)) animal->farmAnimal = 0;
    }
    TornadoDebris* record = AddDebris();
    record->creature = creature;
    // Starts 120 pixels above the creature's own height, so it is drawn upward from the first
    // step. A creature 300 pixels above the foot gets 420.
    record->height = std::fabs(creature->GetPosition().y - position.y) + 120.0f;
}

void TornadoEntity::CarryObject(DynamicEntity* object) {
    if (!object) return;
    // CaptureLooseObject skips objects with this flag, which keeps the object from being taken
    // twice.
    object->carried = true;
    TornadoDebris* record = AddDebris();
    record->object = object;
    record->height = std::fabs(object->position.y - position.y) + 120.0f;
}

void TornadoEntity::DropFinished() {
    // The index moves on only when a record is kept, because erasing shifts the next one into the
    // same place.
    for (size_t i = 0; i < debris.size();) {
        TornadoDebris& record = *debris[i];
        if (record.release == -1.0f || record.release > 0.0f) {
            ++i;
            continue;
        }
        // What is let go gets its colour back too: the last tint could leave
        // it invisible for good.
        if (record.object) {
            record.object->carried = false;
            record.object->color = kDefaultColor;
        }
        if (AI* agent = dynamic_cast<AI*>(record.creature.Get())) {
            SetMoving(*agent, 1);
            agent->carriedOff = 0;
            agent->rotation = 0.0f;
            agent->SetColor(kDefaultColor);
        }
        // The links hold plain pointers to records, so those to this record must go before it is
        // freed.
        pendingLinks.erase(std::remove_if(pendingLinks.begin(), pendingLinks.end(),
                                          [&record](const PendingLink& link) { return link.record == &record; }),
                           pendingLinks.end());
        debris.erase(debris.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TornadoEntity::ClearDebris() {
    // The links go first, since they point into the records freed on the next line.
    pendingLinks.clear();
    debris.clear();
    if (sound) {
        Sounds::Instance()->StopInstance(sound.Get(), 2.0f);
        sound.Reset();
    }
}

// Returns true on every path; the end of the tornado is told through the removed flag instead.
bool TornadoEntity::Update(float dt) {
    World* world = CurrentWorld;
    if (!world) return true;

    // 1. Carried things of a loaded save; an identifier that names nothing
    // leaves a speck.
    for (const PendingLink& link : pendingLinks) {
        if (!link.record) continue;
        EnemyManager* targets = EnemyManager::PeekInstance();
        // When no target is found the reference is null, and without an object either the record
        // is drawn as a speck.
        link.record->creature = targets ? targets->FindTarget(static_cast<uint32_t>(link.creature)) : nullptr;
        link.record->object = world->FindDynamicObjectById(static_cast<uint32_t>(link.object)).first;
        // The carried flag is not saved with the object.
        if (link.record->object) link.record->object->carried = true;
    }
    // Cleared only after binding, because Save takes the identifiers from here until the
    // references are set.
    pendingLinks.clear();

    // 2. and 3.
    if (lifetime > 0.0f) lifetime -= dt;
    debrisTimer -= dt;
    phase += 50.0f * dt;
    // One speck every 0.05 seconds at most, and no more than one per call however long the step
    // was. Specks stop coming when the lifetime ends.
    if (debrisTimer <= 0.0f && lifetime > 0.0f) {
        debrisTimer = 0.05f;
        AddDebris();
    }
    // 4.
    if (lifetime <= 0.0f && debris.empty()) {
        // Waits for the last record, so that DropFinished has let go of everything carried before
        // the tornado is removed.
        removed = 1;
        return true;
    }
    // 5.
    if (strength < 1.0f) strength += 0.04f * dt;
    // 6. and 7.
    UpdateDebris(dt);
    // Runs right after the records are moved, so a fade that ended in this step is dropped in the
    // same step.
    DropFinished();
    // 8.
    UpdateSound();
    // 9.
    Move(dt);
    // 10. One capture at most per period.
    captureTimer -= dt;
    // Strength grows by 0.04 a second, so starting from zero it would take 25 seconds before the
    // first capture.
    if (strength >= 1.0f && captureTimer <= 0.0f && lifetime > 0.0f) {
        // Restarted before the tries, so a search that finds nothing also waits a full period
        // before the next one.
        captureTimer = CaptureTime();
        // The first success ends the chain: loose objects come before creatures, creatures before
        // bushes, and blocks or water are tried last.
        if (CaptureLooseObject() || CaptureCreature() || CaptureBush()) return true;
        CaptureBlockOrWater();
    }
    return true;
}

void TornadoEntity::UpdateDebris(float dt) {
    int count = 0;
    for (const std::unique_ptr<TornadoDebris>& held : debris) {
        TornadoDebris& record = *held;
        // The turning speed follows from this radius: with r = 100 and a spin of 1, a turn takes
        // 628 / 600 = 1.05 seconds, and wider circles turn more slowly.
        float r = FunnelRadius(record.height);
        // Creatures and objects circle outside the specks.
        if (!record.IsSpeck()) r *= 1.8f;
        // A speed along the circle of 600 × spin pixels per second; a funnel
        // without width turns nothing.
        if (r > 0.0f) record.angle += dt * (360.0f / (r * kTwoPi / 600.0f)) * record.spin;
        // Keeps the angle below 360, as the visibility and throwing tests rely on one turn.
        if (record.angle >= 360.0f) record.angle = std::fmod(record.angle, 360.0f);
        // At 40 pixels a second, a funnel of 1200 pixels is climbed in 30 seconds.
        record.height += 40.0f * dt;
        // The first part sways by up to 50 pixels depending on height and phase, so the whole
        // column bends together. The second is the place on the circle: angle 0 is the right edge,
        // 180 the left.
        record.offsetX = 50.0f * SinDeg(record.height * 0.5f + phase) + r * SinDeg(90.0f - record.angle);
        record.offsetY = -record.height;
        const float v = Visibility(record.angle);
        const vec2<float> target(position.x + record.offsetX, position.y + record.offsetY);
        const bool upperThird = record.height >= 2.0f * height / 3.0f;
        // Picks the half of the circle that moves against the travel. A tornado going left (speed
        // below 0) throws at angles above 180, where side is +300, so loads land behind it and not
        // in its path.
        const bool driftSide = (speed < 0.0f && record.angle > 180.0f) || (speed > 0.0f && record.angle < 180.0f);
        const float side = record.angle > 180.0f ? 300.0f : -300.0f;

        if (AI* agent = dynamic_cast<AI*>(record.creature.Get())) {
            const vec2<float> at = agent->GetPosition();
            // Closes a share of the gap rather than jumping: with a step of 0.02 seconds, a tenth
            // of the remaining distance.
            agent->SetPosition(vec2<float>(at.x + (target.x - at.x) * 5.0f * dt, at.y + (target.y - at.y) * 5.0f * dt));
            agent->SetColor(TBaseColor<int>(255, 255, 255, Alpha255(v)));
            agent->rotation = std::fmod(agent->rotation + dt * 130.0f * record.spin, 360.0f);
            // Switched off anew in each step, so the creature's own falling and walking don't work
            // against the pull while it is carried.
            SetMoving(*agent, 0);
            const vec2<int> c = record.creature->GetCell();
            // A creature is not let go inside a solid cell; the test is repeated in later steps
            // while it stays in the throwing zone.
            if (upperThird && driftSide && !CurrentWorld->IsBlocked(c.x, c.y, false, false, vec2<int>())) {
                agent->jumpVelocity.x += side;
                agent->jumpVelocity.y -= 50.0f;
                SetMoving(*agent, 1);
                agent->carriedOff = 0;
                agent->rotation = 0.0f;
                agent->SetColor(kDefaultColor);
                // The record lives on without its load and is drawn as a speck from here.
                record.creature.Reset();
            }
        }
        if (DynamicEntity* object = record.object.Get()) {
            const vec2<float> at = object->position;
            object->position = vec2<float>(at.x + (target.x - at.x) * 5.0f * dt, at.y + (target.y - at.y) * 5.0f * dt);
            object->color = TBaseColor<int>(255, 255, 255, Alpha255(v));
            if (object->fresh) {
                object->fresh = false;
                object->takenAt = GameClock;
            }
            // Objects are thrown without the blocked-cell test that creatures get.
            if (upperThird && driftSide) {
                object->velocity = vec2<float>(side, -50.0f);
                object->color = kDefaultColor;
                object->carried = false;
                record.object.Reset();
            }
        }
        // A record is let go at the top of the funnel, or early when the lifetime is over and
        // fewer than 50 were held. liveCount is still the value of the previous step here, so once
        // it falls below 50 the remaining ones are let go together.
        if (record.release == -1.0f && (record.height >= height || (lifetime <= 0.0f && liveCount < 50)))
            record.release = 1.0f;
        if (record.release == -1.0f)
            ++count;
        else
            record.release -= dt;
    }
    // Counts records still held, without those already fading.
    liveCount = count;
}

void TornadoEntity::UpdateSound() {
    const vec2<float> at(position.x, position.y - height * 0.5f);
    // Plays one instance at a time. After a load the sound is empty, as ClearDebris drops it, so
    // it starts again here.
    if (lifetime > 0.0f && !sound && item && item->bits.Has(PROPERTY_SOUND)) {
        Sounds* bank = Sounds::Instance();
        sound = bank->Play(bank->GetSound(item->FindValue(PROPERTY_SOUND).value.text.c_str()), at,
                           2.0f * FunnelRadius(height), height);
    } else if (sound) {
        sound->position = at;
        // When the lifetime ends the sound is stopped and forgotten, and the lifetime test above
        // keeps it from starting again.
        if (lifetime <= 0.0f) {
            Sounds::Instance()->StopInstance(sound.Get(), 10.0f);
            sound.Reset();
        }
    }
}

void TornadoEntity::Move(float dt) {
    const int ground = GroundRow(cell.x);
    // The foot follows the ground at 30 pixels a second for each row it is off: three rows too
    // high means sinking at 90 pixels a second.
    SetPosition(position.x + speed * dt, position.y + 30.0f * static_cast<float>(ground - cell.y) * dt);
    const vec2<int> columns = PrismColumns();
    // Turns 20 columns before either edge of the playable area. Testing the direction as well
    // keeps it from turning back again while it is still inside that margin.
    if ((speed < 0.0f && cell.x < columns.x + 20) || (speed > 0.0f && cell.x > columns.y - 20)) speed = -speed;
}

bool TornadoEntity::CaptureLooseObject() {
    World* world = CurrentWorld;
    const float bs = BlockSize();
    for (const Ref<DynamicEntity>& object : world->dynamicObjects) {
        // Objects already in a funnel or claimed by someone are left alone.
        if (!object || object->carried || object->claimed != 0) continue;
        const vec2<float> p = object->position;
        // Between the top and the foot of the funnel. Written as a negated test so that a position
        // that is not a number is skipped too.
        if (!(p.y > position.y - height && p.y < position.y)) continue;
        if (!(FunnelRadius(position.y - p.y) > std::fabs(p.x - position.x))) continue;
        // The cell under the object.
        if (IsSheltered(vec2<int>(CellOf(p.x, bs), CellOf(p.y, bs)))) continue;
        CarryObject(object.Get());
        return true;
    }
    return false;
}

bool TornadoEntity::CaptureCreature() {
    const EnemyManager* targets = EnemyManager::PeekInstance();
    if (!targets) return false;
    for (IEnemyBase* target : targets->byAddress) {
        AI* agent = dynamic_cast<AI*>(target);
        // Targets that are not AI creatures can't be carried, since carrying works through the
        // AI's movement flags.
        if (!agent || agent->carriedOff) continue;
        // Slugs and ghosts stay where they are.
        if (target->IsKindAny({0x0C09, 0x8C08})) continue;
        const vec2<float> p = target->GetPosition();
        if (!(p.y > position.y - height && p.y < position.y)) continue;
        if (!(FunnelRadius(position.y - p.y) > std::fabs(p.x - position.x))) continue;
        // Anything under a roof is spared, as with loose objects.
        if (IsSheltered(target->GetCell())) continue;
        CarryCreature(target);
        return true;
    }
    return false;
}

// Turns something taken from the grid into a loose object at that cell and carries it. The cell
// must be set before CarryObject, which works out the starting height from the object's position.
void TornadoEntity::CarryResource(int resource, int x, int y) {
    World* world = CurrentWorld;
    DynamicEntity* object = world->CreateDroppedResource(resource, -1);
    if (!object) return;
    object->SetCell(x, y);
    const float size = static_cast<float>(Config::Instance()->resourcesize);
    object->extent = vec2<float>(size, size);
    CarryObject(object);
}

bool TornadoEntity::CaptureBush() {
    World* world = CurrentWorld;
    const vec2<int> c = GetCell();
    // Limits the rows to those at or below row 0, as the foot may be close to the top of the map.
    const int64_t rows = std::min<int64_t>(FunnelRows(), int64_t{c.y} + 1);
    // Starts at the lowest row inside the grid. With the foot in row 105 and a map 100 rows high,
    // k begins at 6, which is row 99.
    for (int64_t k = std::max<int64_t>(0, int64_t{c.y} - world->height + 1); k < rows; ++k) {
        const int y = static_cast<int>(c.y - k);
        int first = 0, last = -1;
        if (!RowColumns(k, first, last)) continue;
        for (int x = first; x <= last; ++x) {
            BlockType* front = world->GetBlockTypeAt(x, y);
            // The foreground block hides the back one, so the back layer counts only where the
            // front is empty.
            BlockType* type = front ? front : world->GetBackBlockTypeAt(x, y);
            if (!type || !type->HasPropertyOrParent(PROPERTY_BUSH)) continue;
            if (front)
                world->SetBlock(x, y, -1, false);
            else
                world->SetBackBlock(x, y, -1);
            // One bush may give several objects, one for each drop of its type, and they all count
            // as a single capture.
            for (const BlockDrop& drop : type->drops) CarryResource(drop.resourceIndex, x, y);
            return true;
        }
    }
    return false;
}

bool TornadoEntity::CaptureBlockOrWater() {
    World* world = CurrentWorld;
    const vec2<int> c = GetCell();
    const int64_t lowest = std::max<int64_t>(0, int64_t{c.y} - world->height + 1);
    // Columns in which something higher up shields the cells below; they are skipped for the rest
    // of this search.
    std::set<int> finished;
    // Goes from the top row down, the reverse of CaptureBush, so that roofs and upper blocks are
    // met before what they cover.
    for (int64_t k = std::min<int64_t>(FunnelRows(), int64_t{c.y} + 1) - 1; k >= lowest; --k) {
        const int y = static_cast<int>(c.y - k);
        int first = 0, last = -1;
        if (!RowColumns(k, first, last)) continue;
        for (int x = first; x <= last; ++x) {
            if (finished.count(x)) continue;
            // An entity shields its own cell and the cells beneath it in that column.
            if (world->FindEntityAtCell(vec2<int>(x, y))) {
                finished.insert(x);
                continue;
            }
            BlockType* candidate = world->GetBlockTypeAt(x, y);
            const bool foreground = candidate != nullptr;
            if (foreground) {
                // The cells below are shielded; this block is still looked at.
                if (world->IsBlocked(x, y, false, false, vec2<int>(x, y - 1))) finished.insert(x);
            } else {
                candidate = world->GetBackBlockTypeAt(x, y);
                // A cell with neither block nor back block is passed over and leaves the column
                // open.
                if (!candidate) continue;
            }
            // Shelter is searched from two rows higher, so neither this block nor the one directly
            // above it counts as its own roof.
            if (candidate->HasAnyPropertyOrParent(kProtected) || IsSheltered(vec2<int>(x, y - 2))) {
                finished.insert(x);
                continue;
            }
            if (world->TestCellFlag(x, y, CELL_BUILT)) {
                bool take = true;
                // Types with index 0 or parent index 0 are taken with a chance of one in five. A
                // failed roll closes the column for this search.
                if (candidate->index == 0 || candidate->parentIndex == 0) take = RandomUnit() <= 0.2f;
                take = take && world->GetCellActionCodeAt(x, y, 3) == 5;
                if (!take) {
                    finished.insert(x);
                    continue;
                }
                if (foreground)
                    world->SetBlock(x, y, -1, false);
                else
                    world->SetBackBlock(x, y, -1);
                // Runs after the block is gone, so shapes and water are worked out for the empty
                // cell. The flags and the behaviour instance that belonged to the block are then
                // removed as well.
                world->UpdateCellShapes(x, y);
                world->AddWaterAround(x, y);
                world->ClearCellFlags(x, y, CELL_OPEN);
                world->ClearCellFlags(x, y, CELL_FIXED_ORIENTATION);
                world->ClearCellFlags(x, y, CELL_BUILT);
                if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->RemoveAt(vec2<int>(x, y));
                // The type was fetched before the cell was emptied, so its resource can still be
                // read here.
                CarryResource(candidate->primaryResourceIndex, x, y);
                return true;
            }
            Water* water = Water::PeekInstance();
            // Reached for cells that are not marked as built: a natural block there stays, but
            // water in the cell can be taken.
            if (water && water->HasWater(vec2<int>(x, y))) {
                water->DrainBodyAt(vec2<int>(x, y));
                water->ActivateCell(vec2<int>(x, y));
                // A drained body of water yields one object, whatever its size.
                CarryResource(water->waterResource, x, y);
                return true;
            }
        }
    }
    return false;
}

void TornadoEntity::DrawImages(const vec2<float>& scroll) {
    ItemEntity::DrawImages(scroll);
    ::Render::Instance()->AddDrawCallback(kDebrisLayer, new DebrisDrawer(this, scroll), kDefaultColor);
}

void TornadoEntity::RenderDebris(const vec2<float>& scroll) {
    if (!item || item->images.empty()) return;
    const vec2<float> base(position.x + scroll.x, position.y + scroll.y + 60.0f);
    const float zoom = Scale::Instance()->GetZoom();
    const TBaseColor3<int> tint = CurrentWorld ? CurrentWorld->ambientTint : TBaseColor3<int>(255, 255, 255);
    Frustum* frustum = Frustum::Instance();
    // The far specks are drawn in the first pass and the near ones in the second, so the near ones
    // cover them. A speck in neither group is not drawn.
    for (int pass = 0; pass < 2; ++pass)
        for (const std::unique_ptr<TornadoDebris>& held : debris) {
            const TornadoDebris& record = *held;
            if (!record.IsSpeck()) continue;
            const float a = record.angle;
            // Far specks show only in the middle of the back arc and from 600 pixels up, where the
            // funnel has widened.
            const bool behind = a >= 40.0f && a <= 140.0f && record.height >= 600.0f;
            const bool front = a < 0.0f || a > 180.0f;
            if (pass == 0 ? !behind : !front) continue;
            const float point[2] = {position.x + record.offsetX, position.y + record.offsetY};
            if (!frustum->IsPointVisible(point)) continue;
            // release runs from 1 down to 0 after a speck is let go, so it serves directly as the
            // fade.
            float alpha = record.release != -1.0f ? record.alpha * record.release : record.alpha;
            if (pass == 1) {
                // The same ramps as in Visibility, applied to near specks only: at angle 195 half
                // the opacity is left.
                if (a > 330.0f && a < 360.0f) alpha *= 1.0f - (a - 330.0f) / 30.0f;
                if (a > 180.0f && a < 210.0f) alpha *= (a - 180.0f) / 30.0f;
            }
            DrawHelper::Instance()->SetColor(tint, Alpha255(strength * alpha));
            const size_t image = static_cast<size_t>(record.image);
            if (image >= item->images.size() || !item->images[image]) continue;
            // Specks grow with height and more in width: size 3 is drawn 1.5 by 3 at the foot and
            // 6.5 by 4 at the top, before zoom. The height can't be zero here, as the constructor
            // sets at least 20 blocks and Load refuses anything not above zero.
            const vec2<float> scale((0.5f * record.size + 5.0f * record.height / height) * zoom,
                                    (record.size + record.height / height) * zoom);
            item->images[image]->DrawRotatedScaled((record.offsetX + base.x) * zoom, (record.offsetY + base.y) * zoom,
                                                   0.0f, scale, 0);
        }
}

bool TornadoEntity::Save(engFile& stream) const {
    bool ok = true;
    // The write stands before the flag in the condition, so the remaining fields are still written
    // after a failure. The order must match Load.
    for (float value : {strength, speed, phase, height, baseRadius, lifetime}) ok = WriteFloat(stream, value) && ok;
    ok = WriteInt32(stream, static_cast<int32_t>(debris.size())) && ok;
    for (const std::unique_ptr<TornadoDebris>& held : debris) {
        const TornadoDebris& record = *held;
        for (float value : {record.height, record.alpha, record.angle, record.spin, record.release, record.size})
            ok = WriteFloat(stream, value) && ok;
        // 0 stands for no load, and Load makes no link when both identifiers are 0.
        int32_t creature = record.creature ? static_cast<int32_t>(record.creature->id) : 0;
        int32_t object = record.object ? static_cast<int32_t>(record.object->id) : 0;
        // A record loaded but not yet bound keeps the identifiers it was read with.
        for (const PendingLink& link : pendingLinks)
            if (link.record == &record) {
                creature = link.creature;
                object = link.object;
            }
        ok = WriteInt32(stream, creature) && ok;
        ok = WriteInt32(stream, object) && ok;
    }
    // The base part comes after the records, and Load reads it in the same place.
    return ItemEntity::Save(stream) && ok;
}

bool TornadoEntity::Load(engFile& stream) {
    // Filled with the current values first, so a field the save does not hold keeps what the
    // constructor gave it.
    float values[6] = {strength, speed, phase, height, baseRadius, lifetime};
    // Saves before 157 hold no lifetime: the tornado keeps a fresh one.
    const int fields = SaveVersion >= 157 ? 6 : 5;
    for (int i = 0; i < fields; ++i)
        if (!ReadFloat(stream, &values[i])) return false;
    // Checked before anything is assigned, so a bad header leaves the tornado's own fields as they
    // were.
    for (float value : values)
        if (!std::isfinite(value)) {
            LogLoadError("a field is not a number");
            return false;
        }
    // The funnel radius and the speck scale divide by the height.
    if (!(values[3] > 0.0f)) {
        LogLoadError("the funnel has no height");
        return false;
    }
    strength = values[0];
    speed = values[1];
    phase = values[2];
    height = values[3];
    baseRadius = values[4];
    lifetime = values[5];
    // Must come before the new records are read, or old ones and their links would be mixed with
    // them.
    ClearDebris();
    int32_t count = 0;
    // A record is six floats and two 32-bit identifiers, 32 bytes in all. A count that needs more
    // than the stream still holds is refused before the loop.
    if (!ReadRecordCount(stream, &count, kRecordBytes)) {
        LogLoadError("record count beyond the bytes left");
        return false;
    }
    const int images = item ? static_cast<int>(item->images.size()) : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<TornadoDebris>();
        float* fields6[6] = {&record->height, &record->alpha,   &record->angle,
                             &record->spin,   &record->release, &record->size};
        for (float* field : fields6)
            if (!ReadFloat(stream, field)) return false;
        for (float* field : fields6)
            if (!std::isfinite(*field)) {
                LogLoadError("a record field is not a number");
                return false;
            }
        int32_t creature = 0;
        int32_t object = 0;
        if (!ReadInt32(stream, &creature) || !ReadInt32(stream, &object)) return false;
        // The image is not saved, so a speck may look different after loading.
        record->image = RandomBelow(images);
        // The plain pointer outlives the move on the next line, as only the ownership passes to
        // the vector.
        if (creature != 0 || object != 0) pendingLinks.push_back({record.get(), creature, object});
        debris.push_back(std::move(record));
    }
    return ItemEntity::Load(stream);
}
