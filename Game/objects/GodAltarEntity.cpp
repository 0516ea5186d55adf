#include "objects/GodAltarEntity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/AI_Tasks.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "creatures/Creature.h"
#include "dwarves/CharLevels.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/engLog.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemLooks.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// What a unit of the resource is worth to the god; nothing for a resource
// the shop does not sell by the unit.
float UnitWorth(const ResourceType* type) {
    if (!type || type->shopCount <= 0) return 0.0f;
    return static_cast<float>(type->shopCost) / static_cast<float>(type->shopCount);
}

int ClanLevel() {
    const CharLevels* levels = CharLevels::PeekInstance();
    return levels ? std::max(levels->level, 1) : 1;
}

// What the diary notification calls: the diary on the first page given.
class DiaryOpener : public ReferenceCount {
public:
    void Open(const iqArray<int>& pages) {
        std::vector<int> wanted(pages.begin(), pages.end());
        if (Game* game = Game::PeekInstance()) game->OpenDiaryDialog(wanted);
    }
};

DiaryOpener* SharedDiaryOpener() {
    static Ref<DiaryOpener> opener(new DiaryOpener());
    return opener.Get();
}

}  // namespace

std::vector<DynamicEntity*> OfferingsAt(const vec2<int>& cell) {
    std::vector<DynamicEntity*> out;
    const World* world = CurrentWorld;
    if (!world) return out;
    for (const Ref<DynamicEntity>& object : world->dynamicObjects)
        if (object && object->visible && object->state == 1 && world->DynamicObjectCell(*object) == cell)
            out.push_back(object.Get());
    return out;
}

SpineAniWrapperMulti* LazyItemAnimation(Ref<SpineAnimationEntity>& spine, bool& tried,
                                        Ref<SpineAniWrapperMulti>& animation, Item* item) {
    if (!animation && !tried) {
        LazyItemSpine(spine, tried, item);
        if (spine) animation = new SpineAniWrapperMulti(spine.Get(), {}, false, {});
    }
    return animation.Get();
}

void NewCreatureEvent::OnOpened() {
    if (!pending) return;
    pending = false;
    NotifyManager::Instance()->Post(
        new NotifyData<DiaryOpener, int>(SharedDiaryOpener(), &DiaryOpener::Open, DIARY_PAGE), false);
}

GodAltarEntity::GodAltarEntity(const Item* type)
    : BattleEntity(type), duration(static_cast<float>(RandomRange(FIRST_DURATION_MIN, FIRST_DURATION_MAX))) {
    ownSkeleton = true;
    maxHealth = type ? type->GetFloat(PROPERTY_HEALT, 1.0f, DEFAULT_HEALTH) : DEFAULT_HEALTH;
    health = maxHealth;
}

GodAltarEntity::~GodAltarEntity() { ClearTasks(); }

vec2<int> GodAltarEntity::GetSize() {
    const int side = CurrentWorld ? CurrentWorld->blockSize : 40;
    return vec2<int>(side, side);
}

SpineAniWrapperMulti* GodAltarEntity::Animation() {
    return LazyItemAnimation(spine, spineTried, animation, item.Get());
}

std::vector<DynamicEntity*> GodAltarEntity::Offerings() const { return OfferingsAt(GetCell()); }

MsgExchange* GodAltarEntity::God() const {
    return CurrentWorld ? CurrentWorld->FindEntityWithProperty(PROPERTY_CAVE_GOD) : nullptr;
}

bool GodAltarEntity::IsOnScreen() const { return Frustum::Instance()->IsPointVisible(position); }

const char* GodAltarEntity::MoodOf(float chance) {
    if (chance < 0.2f) return "angry";
    if (chance > 0.8f) return "good";
    return "neutral";
}

void GodAltarEntity::ResetAppearance() {
    RefreshMood();
    RefreshStageAnimation();
}

void GodAltarEntity::RefreshMood() {
    Animation();
    if (spine) spine->SetSkin(MoodOf(Chance()));
}

void GodAltarEntity::RefreshStageAnimation() {
    SpineAniWrapperMulti* ani = Animation();
    if (!ani) return;
    if (!activated) {
        ani->SetAnimationName("disabled");
        ani->Play(true);
        return;
    }
    // The last stage is played by the final sequence.
    if (stage > LAST_STAGE - 1) return;
    std::string names = std::to_string(stage);
    if (lastStage < stage) names = "&" + std::to_string(lastStage) + "_to_" + std::to_string(stage) + "," + names;
    ani->SetAnimationName(names);
    ani->Play(true);
}

void GodAltarEntity::BringIntoView() {
    if (Game* game = Game::PeekInstance()) game->CenterCameraOnCell(GetCell(), false);
}

bool GodAltarEntity::Update(float dt) {
    const bool alive = BattleEntity::Update(dt);
    AI_TaskManagerV2::Update(dt);
    SpineAniWrapperMulti* ani = Animation();
    if (ani && !ani->IsActive()) ResetAppearance();
    if (spine) {
        ani->Update(dt);
        spine->Update(true, dt);
    }
    if (activated && !godRefused) {
        if (ani && !queue.empty()) ani->SetStopped(false);
        if (progress <= duration) progress += dt;
        const float part = duration > 0.0f ? std::clamp(progress / duration, 0.0f, 1.0f) : 1.0f;
        stage = static_cast<int32_t>(static_cast<float>(LAST_STAGE) * part);
        if (stage != lastStage) RefreshStageAnimation();
        lastStage = stage;
    }
    if (Water* water = Water::PeekInstance())
        if (water->HasLevel(GetCell(), 1)) {
            waterTimer -= dt;
            if (waterTimer <= 0.0f) {
                // Water poured on the altar drains away.
                waterTimer = WATER_INTERVAL;
                water->DrainBodyAt(GetCell());
                water->ActivateCell(GetCell());
            }
        }
    return alive;
}

void GodAltarEntity::Think() {
    if (!queue.empty()) return;
    if (!activated) {
        if (ClanLevel() >= WAKE_LEVEL && !IsOnScreen()) {
            AddTask(new AI_TaskWait(2.0f));
            AddTask(new AI_TaskSendMessage(this, "activate"));
        }
        return;
    }
    if (progress < duration || stage != LAST_STAGE) return;
    if (firstCompletion) FirstCompletion();
    AddTask(new AI_TaskSpineAndWaitForDone(Animation(), "&4_to_5,final"));
    AddTask(new AI_TaskSendMessage(this, "reset"));
    AddTask(new AI_TaskSendMessage(this, "spawn_god"));
    AddTask(new AI_TaskWait(100.0f));
    AddTask(new AI_TaskSendMessage(this, "refresh"));
    BringIntoView();
}

void GodAltarEntity::FirstCompletion() {
    if (Game* game = Game::PeekInstance()) {
        game->selectedSpeed = 1.0f;
        if (game->hud) game->hud->UpdateSpeedButtons();
    }
    std::vector<int32_t>* met = g_ProfileAccess.metCreatures ? g_ProfileAccess.metCreatures() : nullptr;
    const int32_t hash = static_cast<int32_t>(HashStringBase<32>(NEW_CREATURE).hash);
    if (met && std::find(met->begin(), met->end(), hash) == met->end()) {
        met->push_back(hash);
        EventsManager::Instance()->AddEvent(new NewCreatureEvent());
    }
    firstCompletion = 0;
}

void GodAltarEntity::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "add_res") {
        AddOffering(value.GetInt(-1));
    } else if (key == "spawn_god") {
        if (MsgExchange* god = God()) god->OnSignal("spawn");
    } else if (key == "reset") {
        progress = 0.0f;
        duration = static_cast<float>(RandomRange(NEXT_DURATION_MIN, NEXT_DURATION_MAX));
        RefreshStageAnimation();
    } else if (key == "refresh") {
        MsgExchange* god = God();
        const EntityMessage answer = god ? god->QueryValue("can_arrive") : EntityMessage();
        if (answer.kind != EntityMessage::KIND_BOOL || !answer.GetBool()) godRefused = 1;
        RefreshMood();
    } else if (key == "activate") {
        if (IsOnScreen()) return;
        const vec2<int> at = GetCell();
        MonstersManager::Instance()->CreateCreature(HashStringBase<32>("altar_shaman"), &at, 1);
        activated = 1;
        RefreshMood();
        RefreshStageAnimation();
        BringIntoView();
    } else {
        BattleEntity::HandleMessage(key, value);
    }
}

EntityMessage GodAltarEntity::QueryValue(const std::string& key) {
    if (key == "chance") return EntityMessage::FromFloat(Chance());
    if (key == "time_left") return EntityMessage::FromFloat(duration - progress);
    return BattleEntity::QueryValue(key);
}

float GodAltarEntity::Chance() const {
    float value = 0.0f;
    if (CurrentWorld)
        for (const DynamicEntity* offering : Offerings())
            value += UnitWorth(CurrentWorld->GetResource(offering->resourceIndex));
    if (firstCompletion && value == 0.0f) return 0.5f;
    return value / (2.0f * static_cast<float>(ClanLevel()));
}

void GodAltarEntity::AddOffering(int resource) {
    // Any offering, even a refused one, asks the god again.
    godRefused = 0;
    World* world = CurrentWorld;
    const ResourceType* type = world && resource >= 0 ? world->GetResource(resource) : nullptr;
    if (!type) return;
    const PropertyBits& bits = type->properties.bits;
    if (bits.Has(PROPERTY_STAGING) || bits.Has(PROPERTY_MAGIC) || bits.Has(PROPERTY_INFINITY_COUNT)) return;
    if (type->producingRecipe && !type->producingRecipe->randomGroups.empty()) return;

    std::vector<DynamicEntity*> offerings = Offerings();
    bool added = false;
    if (static_cast<int>(offerings.size()) < MAX_OFFERINGS) {
        if (DynamicEntity* offering = world->CreateDroppedResource(resource, -1)) {
            const float third = static_cast<float>(world->blockSize) / 3.0f;
            offering->state = 1;
            offering->drawLayer = OFFERING_LAYER;
            offering->extent = vec2<float>(third, third);
            offering->resting = true;
            world->ChangeResourceAmount(resource, -1, false);
            offerings.push_back(offering);
            added = true;
        }
        if (static_cast<int>(offerings.size()) >= MAX_OFFERINGS)
            if (MsgExchange* god = God()) god->OnSignal("ready");
    }
    LayOutOfferings(offerings);
    if (!added) return;
    const float bonus = UnitWorth(type) * (duration - progress) * 0.01f;
    progress += std::clamp(bonus, 0.0f, MAX_BONUS);
    RefreshMood();
    RefreshStageAnimation();
}

void GodAltarEntity::LayOutOfferings(const std::vector<DynamicEntity*>& offerings) const {
    if (!CurrentWorld) return;
    const int s = CurrentWorld->blockSize;
    const vec2<int> at = GetCell();
    // A pyramid, last one first: rows of 5, 4, 3 ... places.
    int row = 0;
    int place = 0;
    int rowSize = 5;
    for (size_t i = offerings.size(); i-- > 0;) {
        const float x = static_cast<float>(at.x * s + (place * s) / 5 + 5 * (row + 1));
        const float y = static_cast<float>(at.y * s - (s * row) / 8) + 0.35f * static_cast<float>(s);
        offerings[i]->position = vec2<float>(x, y);
        if (++place >= rowSize) {
            place = 0;
            ++row;
            rowSize = std::max(rowSize - 1, 1);
        }
    }
}

void GodAltarEntity::Render(const vec2<float>& scroll) {
    BattleEntity::Render(scroll);
    DrawItemSpine(spine.Get(), position + scroll);
}

bool GodAltarEntity::Save(engFile& stream) const {
    return WriteFloat(stream, progress) && WriteFloat(stream, duration) && WriteUInt8(stream, activated) &&
           WriteUInt8(stream, firstCompletion) && WriteInt32(stream, stage) && WriteInt32(stream, lastStage) &&
           WriteUInt8(stream, godRefused) && ItemEntity::Save(stream);
}

bool GodAltarEntity::Load(engFile& stream) {
    float loadedProgress = 0.0f;
    float loadedDuration = 0.0f;
    uint8_t loadedActivated = 0;
    uint8_t loadedFirst = 1;
    int32_t loadedStage = 0;
    int32_t loadedLast = 0;
    uint8_t refused = 0;
    if (!ReadFloat(stream, &loadedProgress) || !ReadFloat(stream, &loadedDuration) ||
        !ReadUInt8(stream, &loadedActivated) || !ReadUInt8(stream, &loadedFirst) || !ReadInt32(stream, &loadedStage) ||
        !ReadInt32(stream, &loadedLast))
        return false;
    if (SaveVersion >= 265 && !ReadUInt8(stream, &refused)) return false;
    if (!std::isfinite(loadedProgress) || !std::isfinite(loadedDuration) || loadedStage < 0 ||
        loadedStage > LAST_STAGE || loadedLast < 0 || loadedLast > LAST_STAGE) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "GodAltarEntity::Load() values out of range"));
        return false;
    }
    if (!ItemEntity::Load(stream)) return false;
    SyncTargetIdentifier();
    progress = loadedProgress;
    duration = loadedDuration;
    activated = loadedActivated;
    firstCompletion = loadedFirst;
    stage = loadedStage;
    lastStage = loadedLast;
    godRefused = refused;
    // A completed altar starts a new cycle.
    if (progress >= duration) {
        progress = 0.0f;
        duration = static_cast<float>(RandomRange(NEXT_DURATION_MIN, NEXT_DURATION_MAX));
    }
    return true;
}
