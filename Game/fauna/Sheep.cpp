/*
 * Drives the sheep by its mode: the mode picks the path search, the search's callback starts the
 * walk or sets Pause, and a later Update reads the state the walk ended in to choose the next
 * step. Pause is the retry signal, answered by RequestPath at the top of Update. Wool growth runs
 * beside this on the game clock and takes over the mode only while the skin change plays on
 * screen. Saves hold the stage and the clock ahead of the animal's own record.
 */
#include "fauna/Sheep.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/AIDescription.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/ParamReaders.h"
#include "fauna/SheepPaths.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

// Stage and clock are in saves from these versions on.
constexpr int32_t STAGE_SAVED_FROM = 191;
constexpr int32_t CLOCK_SAVED_FROM = 197;

void LogSheep(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Sheep: " + text));
}

const char* const kSkinPaths[Sheep::STAGE_COUNT] = {"skins/stage1", "skins/stage2", "skins/stage3"};

}  // namespace

Sheep::Sheep(const HashStringBase<32>& typeName, const vec2<int>& cell_, int32_t kind_)
    : Animal(typeName, cell_, kind_) {}

Sheep::~Sheep() = default;

// --- the description ---

const AI::AnimationNameTable& Sheep::AnimationNames() {
    static const AI::AnimationNameTable names = {{HashStringBase<32>("change_skin"), SLOT_CHANGE_SKIN}};
    return names;
}

void Sheep::LoadAnimalParams(engXmlNode& element) {
    const uint8_t wanted = loadAnimations;
    // Cleared only for the base call and then put back, because LoadOwnAnimations tests the same
    // flag before it loads anything.
    loadAnimations = 0;
    Animal::LoadParams(element);
    loadAnimations = wanted;
}

void Sheep::LoadOwnAnimations(engXmlNode& element, const AI::AnimationNameTable& names, int32_t tableSize) {
    if (!loadAnimations || !element.IsValid()) return;
    // The table is only ever enlarged here, so slots that already exist keep their entries.
    if (animationTable.size() < static_cast<size_t>(tableSize)) animationTable.resize(static_cast<size_t>(tableSize));
    LoadAnimations(element, names);
    LoadAnimationSlots(element);
}

void Sheep::LoadParams(engXmlNode& element) {
    LoadAnimalParams(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    const AIDescription& d = *description;
    grazing = ReadParamFloat(d.Param("grazing"), "", 2.0f);
    growingTime = ReadParamFloat(d.Param("growing_time"), "", 100.0f);
    // Written as a negated test so that NaN is caught too; the growth code divides by this value.
    if (!(growingTime > 0.0f) || !std::isfinite(growingTime)) {
        LogSheep("growing_time must be a positive number of seconds; 100 is used");
        growingTime = 100.0f;
    }
    const int readMax = ReadChildValueInt(d.Param("growing_stage_max"), "", 0);
    // The cap keeps every stage that growth can reach a valid index into woolSkins.
    stageMax = std::min(std::max(readMax, 0), STAGE_COUNT - 1);
    if (stageMax != readMax)
        LogSheep("growing_stage_max " + std::to_string(readMax) + " is outside 0..2; " + std::to_string(stageMax) +
                 " is used");
    // Spreads the growth of a flock: a draw of 0 makes the period 1.2 times as long, 0.5 leaves it
    // as read.
    growingTime *= 1.2f - 0.4f * RandomUnit();
    for (int i = 0; i < STAGE_COUNT; ++i) woolSkins[i] = ReadChildValueString(element, kSkinPaths[i], "default");
    ApplySkin();
    growthClock = GameClock;
    // The size is one more than the highest slot: slot 40 needs 41 entries.
    LoadOwnAnimations(element, AnimationNames(), SLOT_CHANGE_SKIN + 1);
}

void Sheep::ApplySkin() {
    if (stage < 0 || stage >= STAGE_COUNT) return;
    shownStage = stage;
    SetSkin(woolSkins[stage]);
}

// --- paths ---

bool Sheep::RequestPath() {
    // An escaping sheep keeps its flight path; a search for its mode would replace it.
    if (job == AIAction::Escape) {
        if (path && path->PointCount() > 0) SetState(AIAction::Walk);
        return true;
    }
    if (IsPathPending(this)) return true;
    // Runs twice at most: only a grass walk that has lost its grass repeats, and the mode it
    // changes to leaves the loop.
    for (;;) {
        if (mode == MODE_GO_TO_GRASS) {
            DropUnkeptRequests();
            if (PathInstance* request = AddPath(new PathSheepGoGrass(this, path.Get()), cell))
                request->SetResultCallback(this, &Sheep::OnGoGrassPathBuilt);
        } else if (mode == MODE_ON_GRASS) {
            if (!world || !IsGrassBelow(*world, cell.x, cell.y)) {
                mode = MODE_GO_TO_GRASS;
                continue;
            }
            DropUnkeptRequests();
            if (PathInstance* request = AddPath(new PathSheepWalkOnGrass(this, path.Get(), direction), cell))
                request->SetResultCallback(this, &Sheep::OnGrassPathBuilt);
        } else if (mode == MODE_PLAIN_WALK) {
            DropUnkeptRequests();
            if (PathInstance* request = AddPath(new PathSheepWalk(this, path.Get(), direction), cell))
                request->SetResultCallback(this, &Sheep::OnWalkPathBuilt);
        }
        break;
    }
    // Modes without a search of their own wait here too; Update sends them back to MODE_START once
    // AllFinished holds.
    SetState(AIAction::WaitForPath);
    return true;
}

void Sheep::OnGoGrassPathBuilt(bool found) {
    lastGrassResult = found ? 1 : 0;
    if (found && path && path->PointCount() > 0) {
        AI::speedFactor = 1.0f;
        SetState(AIAction::Walk);
        SetJob(AIAction::Walk);
        return;
    }
    // No grass in reach: Pause makes the next Update ask again, now for a plain walk.
    mode = MODE_PLAIN_WALK;
    SetState(AIAction::Pause);
}

void Sheep::OnGrassPathBuilt(bool found) {
    (void)found;
    if (path && path->PointCount() > 1) {
        SetState(AIAction::Walk);
        SetJob(AIAction::Walk);
        return;
    }
    // First failure turns the sheep round, the second gives up the strip. With facing and
    // direction both 1, direction becomes -1 and the search is repeated; if that fails while
    // facing is still 1, the two differ and it wanders off.
    if (facing == direction) {
        direction = -direction;
    } else {
        mode = MODE_PLAIN_WALK;
        direction = RandomSign();
    }
    SetState(AIAction::Pause);
}

void Sheep::OnWalkPathBuilt(bool found) {
    (void)found;
    if (!path || path->PointCount() <= 1) {
        // MODE_START leaves direction at 0, which allows no sideways move, so the retry needs a
        // drawn side.
        direction = RandomSign();
        SetState(AIAction::Pause);
        return;
    }
    AI::speedFactor = 1.0f;
    SetState(AIAction::Walk);
    SetJob(AIAction::Walk);
}

// --- the frame ---

void Sheep::UpdateGrazing(float dt) {
    if (mode == MODE_ON_GRASS && state == AIAction::Walk) {
        grazeCheck -= dt;
        if (grazeCheck > 0.0f) return;
        grazeCheck = 0.5f;
        if (RandomRange(0, 9) != 5) return;
        mode = MODE_GRAZE;
        // State None asks for no path here, because UpdateMode does nothing in MODE_GRAZE.
        SetState(AIAction::None);
        idleTime = 14.0f;
        grazeTimer = grazing;
        velocity = vec2<float>();
    } else if (mode == MODE_GRAZE) {
        grazeTimer -= dt;
        if (grazeTimer > 0.0f) return;
        // The timer alone doesn't end the grazing: the current animation must also have finished,
        // so it isn't cut off midway.
        IAnimation* current = AnimationAt(animationIndex);
        if (current && current->IsFinished()) {
            mode = MODE_ON_GRASS;
            SetState(AIAction::Walk);
        }
    }
}

void Sheep::UpdateMode(float dt) {
    // Under any other job, such as an escape, the mode stands still and requests no paths.
    if (job != AIAction::None && job != AIAction::Walk) return;
    switch (mode) {
        case MODE_START:
            mode = MODE_GO_TO_GRASS;
            direction = 0;
            RequestPath();
            return;
        case MODE_GO_TO_GRASS:
            if (state == AIAction::None || state == AIAction::Stopped) {
                // Arrived on grass: it carries on along the strip the way it already faces.
                direction = facing;
                mode = MODE_ON_GRASS;
                RequestPath();
            }
            return;
        case MODE_ON_GRASS:
            // The end of a strip takes two steps: Stopped starts a rest of at least half a second,
            // and a later None state turns the sheep round.
            if (state == AIAction::Stopped) {
                StartTimedAction(0.5f + RandomUnit(), job, AIAction::None, false);
                velocity.x = 0.0f;
            } else if (state == AIAction::None) {
                direction = -direction;
                RequestPath();
            }
            return;
        case MODE_PLAIN_WALK:
            walkTimer -= dt;
            if (state == AIAction::Stopped) {
                // The timer starts at 0, so the first plain walk to stop leads straight to a new
                // grass search; after that about 10 seconds of wandering must pass.
                if (walkTimer <= 0.0f) {
                    mode = MODE_GO_TO_GRASS;
                    RequestPath();
                    walkTimer = 10.0f;
                } else {
                    direction = direction == 0 ? RandomSign() : -direction;
                    RequestPath();
                }
            } else if (state == AIAction::None) {
                RequestPath();
            }
            return;
        default:
            return;
    }
}

void Sheep::UpdateGrowth() {
    if (mode != MODE_CHANGE_SKIN && stage < stageMax && std::floor((GameClock - growthClock) / growingTime) > 0.0f) {
        // In view the stage waits for the animation; out of view it changes at once and the mode
        // is left alone.
        if (IsOnScreen()) {
            SetState(AIAction::None);
            mode = MODE_CHANGE_SKIN;
        } else {
            GrowNow();
        }
    }
    if (mode == MODE_CHANGE_SKIN) {
        if (animationIndex == SLOT_CHANGE_SKIN) {
            IAnimation* current = AnimationAt(animationIndex);
            if (current && current->GetEvent() == "change_skin") {
                // Cleared so that one event grows the wool only once.
                current->ClearEvent();
                GrowNow();
            }
            if (!current || current->IsFinished()) {
                mode = MODE_START;
                SetAnimationIndex(2);
            }
        } else if (HasAnimation(SLOT_CHANGE_SKIN)) {
            PlayAnimation(SLOT_CHANGE_SKIN, false);
        } else {
            // Nothing to play: only the animation's end would bring it
            // back to its walks.
            GrowNow();
            mode = MODE_START;
        }
    }
    // Shear and GrowNow change only the stage; the skin catches up here.
    if (stage != shownStage) ApplySkin();
}

void Sheep::Update(float dt) {
    if (state == AIAction::Pause) RequestPath();
    UpdateGrazing(dt);
    UpdateMode(dt);
    Animal::Update(dt);
    // The search is over but no callback moved the sheep on, so it starts again from the beginning
    // instead of waiting for ever.
    if (state == AIAction::WaitForPath && AllFinished()) {
        SetJob(AIAction::None);
        mode = MODE_START;
    }
    // Tested after the base update, which may have ended the sheep's life in this frame.
    if (state == AIAction::Dead || dead || removed) return;
    UpdateGrowth();
}

void Sheep::GrowNow() {
    const float elapsed = GameClock - growthClock;
    const float periods = std::floor(elapsed / growingTime);
    if (!(periods > 0.0f)) return;
    // More periods than stages change nothing more; the cap keeps the sum
    // within an int.
    stage = std::min(stage + static_cast<int32_t>(std::min(periods, static_cast<float>(STAGE_COUNT))), stageMax);
    // Moves the clock to the start of the running period: with a period of 100 and 250 elapsed,
    // two stages are due and the clock is set to 50 seconds ago.
    growthClock = GameClock - (elapsed - periods * growingTime);
}

void Sheep::Shear(float now) {
    stage = 0;
    growthClock = now;
}

// --- damage and death ---

void Sheep::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // Ends grazing or a skin change, so that after the flight it begins with a fresh search for
    // grass.
    mode = MODE_START;
    Creature::OnDamage(attacker, amount, damageKind);
    StartEscape(attacker);
}

void Sheep::Die() {
    // Wool not fully grown drops with a chance of 50 at most. This comes before the base call so
    // that the lowered chance is in place when it runs.
    if (stage < stageMax && world) {
        static const HashStringBase<32> kWool("wool");
        const int wool = world->FindResourceIndex(kWool);
        for (ResourceDrop& drop : drops)
            if (wool >= 0 && drop.type == wool) drop.chance = std::min(drop.chance, 50);
    }
    Animal::Die();
}

// --- the record ---

void Sheep::Save(engFile& stream) {
    WriteInt32(stream, stage);
    WriteFloat(stream, growthClock);
    Animal::Save(stream);
}

bool Sheep::Load(engFile& stream) {
    int32_t loadedStage = stage;
    // Saves without a clock start a new growth period at the moment of loading; those without a
    // stage keep the current one.
    float loadedClock = GameClock;
    if (SaveVersion >= STAGE_SAVED_FROM && !ReadInt32(stream, &loadedStage)) return false;
    if (SaveVersion >= CLOCK_SAVED_FROM && !ReadFloat(stream, &loadedClock)) return false;
    if (loadedStage < 0 || loadedStage >= STAGE_COUNT) {
        LogSheep("refused a record with wool stage " + std::to_string(loadedStage));
        return false;
    }
    if (!std::isfinite(loadedClock)) {
        LogSheep("refused a record whose growth clock is not a number");
        return false;
    }
    // Assigned only after both values passed their checks, so a refused record leaves stage and
    // clock untouched.
    stage = loadedStage;
    growthClock = loadedClock;
    ApplySkin();
    return Animal::Load(stream);
}
