/*
 * Runs one visit of the god from call to farewell. A "spawn" message makes Spawn queue the rising
 * and the idle wait; messages queued among those animations set arrived and ready, and once both
 * are set and the queue is empty, Think weighs the altar's chance and queues a happy or an angry
 * run of animations. While these play, Update hands the skeleton's events to OnSpineEvent, which
 * changes the ground, digs or gives gifts. A last "gone" message ends the visit, while the two
 * radii and the anger count carry over to the next one.
 */
#include "objects/CaveGodEntity.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "creatures/AI_Tasks.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "fauna/AnimalSpawner.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/CaveGodGround.h"
#include "objects/DynamicEntity.h"
#include "objects/GodAltarEntity.h"
#include "objects/ItemLooks.h"
#include "objects/StateEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Draws one half of the god when its layer comes.
class CaveGodDrawer : public Drawer {
public:
    CaveGodDrawer(CaveGodEntity* owner_, const vec2<float>& scroll_, bool front_)
        : owner(owner_), scroll(scroll_), front(front_) {}
    void Draw() override {
        if (owner) owner->RenderPass(scroll, front);
    }
    // A Ref, so that the god outlasts the time between DrawImages queuing this drawer and the call
    // of Draw.
    Ref<CaveGodEntity> owner;
    vec2<float> scroll;
    bool front;
};

// The precious resources a pleased god leaves.
constexpr const char* GIFT_RESOURCES[] = {"iron", "silver", "gold", "mithril", "coal"};
constexpr float ANGER_SHAKE = 17.0f;
constexpr float QUAKE_SHAKE = 7.0f;
constexpr float SHAKE_FREQUENCY = 10.0f;
// Cells dug on each side of the god, its own column included.
constexpr int BLOW_REACH = 6;

}  // namespace

CaveGodEntity::CaveGodEntity(const Item* type) : ItemEntity(type) {
    ownSkeleton = true;
    visible = 0;
    // The god stands over the altar: the altar keeps the cell.
    occupiesCell = false;
}

// Queued message tasks were given a pointer to this god, so the queue is emptied before the object
// goes.
CaveGodEntity::~CaveGodEntity() { ClearTasks(); }

std::string CaveGodEntity::Param(const char* name) const {
    return StateEntity::KeyedText(item.Get(), HashStringBase<32>(name));
}

SpineAniWrapperMulti* CaveGodEntity::Animation() { return LazyItemAnimation(spine, spineTried, animation, item.Get()); }

std::vector<DynamicEntity*> CaveGodEntity::Offerings() const { return OfferingsAt(GetCell()); }

void CaveGodEntity::Spawn() {
    World* world = CurrentWorld;
    ItemEntity* altar = world ? world->FindEntityWithProperty(PROPERTY_GOD_ALTAR) : nullptr;
    if (arrived || !altar) return;
    visible = 1;
    const vec2<int> at = altar->GetCell();
    SetCell(at.x, at.y);
    // Comes before the test of spine below, because this call is what makes the skeleton on first
    // use.
    SpineAniWrapperMulti* ani = Animation();
    if (spine) spine->ClearTracks();
    PlaySound("god_wakeup");
    AddTask(new AI_TaskSpineAndWaitForDone(ani, Param("show")));
    AddTask(new AI_TaskSendMessage(this, "arrived"));
    // The wait's length is text turned into a number: an absent "idle_time" reads as 0.
    AddTask(new AI_TaskSpineAndWait(static_cast<float>(std::atof(Param("idle_time").c_str())), ani, Param("idle")));
    AddTask(new AI_TaskSendMessage(this, "ready"));
}

void CaveGodEntity::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "spawn") {
        Spawn();
    } else if (key == "arrived") {
        if (arrived) return;
        arrived = 1;
        // Nine offerings or more set ready here, because clearing the queue also drops the pending
        // "ready" message that would have set it.
        if (static_cast<int>(Offerings().size()) > OFFERINGS_TO_HURRY) ready = 1;
        // Enough lies there already: the idle wait ends at once.
        if (ready) ClearTasks();
    } else if (key == "ready") {
        if (ready) return;
        ready = 1;
        if (arrived) ClearTasks();
    } else if (key == "gone") {
        // Opens the way for the next Spawn, which refuses while arrived is set. The radii and
        // angerCount are left alone, so the god remembers earlier visits.
        visible = 0;
        arrived = 0;
        ready = 0;
    } else {
        ItemEntity::HandleMessage(key, value);
    }
}

EntityMessage CaveGodEntity::QueryValue(const std::string& key) {
    if (key != "can_arrive") return ItemEntity::QueryValue(key);
    int limit = DEFAULT_ANGER_LIMIT;
    if (item && item->bits.Has(PROPERTY_COUNT))
        limit = static_cast<int>(item->GetFloat(PROPERTY_COUNT, 1.0f, static_cast<float>(DEFAULT_ANGER_LIMIT)));
    // A "count" of 1 is raised to 2. With a limit of 2 the god may come at an angerCount of 0 or 1
    // and stays away from 2 on.
    limit = std::clamp(limit, DEFAULT_ANGER_LIMIT, 100);
    return EntityMessage::FromBool(angerCount < limit);
}

void CaveGodEntity::Think() {
    // The queue test also keeps a visit to one decision: arrived and ready stay set while the
    // chosen animations play, and only the "gone" message at the queue's end clears them.
    if (!queue.empty() || !arrived || !ready) return;
    World* world = CurrentWorld;
    ItemEntity* altar = world ? world->FindEntityWithProperty(PROPERTY_GOD_ALTAR) : nullptr;
    // Stays 0 when the altar has gone, which leads to the angry visit. An altar whose answer is
    // neither an int nor a float counts as an even chance.
    float chance = 0.0f;
    if (altar) {
        const EntityMessage answer = altar->QueryValue("chance");
        if (answer.kind == EntityMessage::KIND_INT)
            chance = static_cast<float>(answer.GetInt(0));
        else if (answer.kind == EntityMessage::KIND_FLOAT)
            chance = answer.FloatAt(0);
        else
            chance = 0.5f;
        // The god takes what was laid down for it.
        for (DynamicEntity* offering : Offerings()) {
            offering->state = 3;
            offering->FadeOutAndRemove(5.0f, 1.0f);
        }
    }
    const char* happy[] = {"happy", "gift", "idle", "hide"};
    const char* angry[] = {"angry", "earthquake", "idle_angry", "hide_angry"};
    const char** names = angry;
    // A chance of 0.7 pleases the god when the draw is below 0.7. One happy visit wipes out the
    // whole run of angry ones.
    if (chance > RandomUnit()) {
        angerCount = 0;
        names = happy;
    } else {
        ++angerCount;
    }
    // Joins the four animation names into one text of the form "&a,b,c,d", so a single task plays
    // them all and "gone" is sent after the last.
    std::string list = "&";
    for (int i = 0; i < 4; ++i) {
        if (i) list += ",";
        list += Param(names[i]);
    }
    AddTask(new AI_TaskSpineAndWaitForDone(Animation(), list));
    AddTask(new AI_TaskSendMessage(this, "gone"));
}

// Tasks run first, so an animation they start is already advanced in this update, and the skeleton
// moves last, just before its event is read. Without a skeleton the tasks still run but no event
// is acted on.
bool CaveGodEntity::Update(float dt) {
    const bool alive = ItemEntity::Update(dt);
    AI_TaskManagerV2::Update(dt);
    if (!spine) return alive;
    if (animation) animation->Update(dt);
    spine->Update(true, dt);
    // Read once: an event may queue tasks that play other animations.
    const std::string event = spine->currentEvent;
    if (!event.empty()) OnSpineEvent(event);
    return alive;
}

void CaveGodEntity::OnSpineEvent(const std::string& event) {
    // Param gives an empty text for an absent name, so an empty event would otherwise match the
    // first event the type doesn't define.
    if (event.empty()) return;
    World* world = CurrentWorld;
    if (event == Param("gift_event")) {
        // Uses the radius before it grows: the first gift works with 3 and 6, the next with 6 and
        // 9, until a hit sets forestRadius back to 3.
        AddTask(new AI_TaskCaveGodConvertToDirtAndTrees(world, GetCell(), forestRadius, forestRadius + 3, 2.0f));
        // Shrinks only from 6 up, so a gift never takes the sand radius below 3.
        if (sandRadius >= 6) sandRadius -= 3;
        forestRadius += 3;
        GiveGifts();
    } else if (event == Param("hit_event")) {
        Shake(ANGER_SHAKE);
        if (world) TurnGroundToSand(*world, GetCell(), sandRadius);
        // Grows with each hit event, not each visit: two hits in one animation strike with radius
        // 3 and then 4.
        ++sandRadius;
        forestRadius = 3;
        PlaySound("hit_god");
    } else if (event == Param("earthquake_event")) {
        Shake(QUAKE_SHAKE);
        PlaySound("earthquake");
    } else if (event == Param("left_event")) {
        Blow(GetCell().x - BLOW_REACH, GetCell().x);
        PlaySound("hit_god");
    } else if (event == Param("right_event")) {
        Blow(GetCell().x, GetCell().x + BLOW_REACH);
        PlaySound("hit_god");
    }
}

// Both ends are included, and the god's own column belongs to either side. For a god at column 50,
// row 40, a left blow covers columns 44 to 50 and rows 34 to 40, 49 cells.
void CaveGodEntity::Blow(int fromX, int toX) {
    World* world = CurrentWorld;
    if (!world) return;
    const vec2<int> at = GetCell();
    for (int x = fromX; x <= toX; ++x)
        for (int y = at.y - BLOW_REACH; y <= at.y; ++y) {
            // A god near the edge of the level strikes past it.
            if (!world->IsInGrid(x, y)) continue;
            world->DestroyBlock(x, y, -1, -1, 0, false, true);
            world->DestroyBlock(x, y, -1, -1, 0, false, true);
        }
}

void CaveGodEntity::GiveGifts() {
    World* world = CurrentWorld;
    vec2<float> origin = position;
    const std::string bone = Param("gift_bone");
    // The bone's place is relative to the god, so it is added to the position; without a skeleton
    // or a bone name the gifts start at the god itself.
    if (spine && !bone.empty()) origin = origin + spine->GetBonePosition(bone, 1, 1.0f);
    const int animals = RandomRange(3, 4);
    for (int i = 0; i < animals; ++i) {
        Creature* animal = AnimalSpawner::SpawnRandomAnimal(GetCell());
        if (!animal) continue;
        animal->SetPosition(origin);
        // One factor from 1 to 2 scales both parts, so animals differ in speed but all are thrown
        // up and to the left, by 100 to 200 across and 30 to 60 upwards.
        const float g = 1.0f + RandomUnit();
        animal->velocity = animal->velocity + vec2<float>(-100.0f * g, -30.0f * g);
    }
    if (!world) return;
    const char* name = GIFT_RESOURCES[RandomBelow(static_cast<int>(std::size(GIFT_RESOURCES)))];
    const int resource = world->FindResourceIndex(HashStringBase<32>(name));
    // A level that doesn't know the drawn resource gets no heap, but the animals are already out.
    if (resource < 0) return;
    std::vector<DynamicEntity*> dropped;
    // The amount is 7 to 10.
    world->SpawnResourceItems(dropped, resource, -1, RandomBelow(4) + 7, origin.x, origin.y, 0);
}

void CaveGodEntity::Shake(float amplitude) {
    if (Game* game = Game::PeekInstance())
        game->cameraOffsetAnimation.AddAnimation(new AniShake(SHAKE_FREQUENCY, amplitude), 0.0f, false);
}

void CaveGodEntity::PlaySound(const char* name) {
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName(name, position);
}

// Only queues the two halves; RenderPass draws them later, when their layers come. The tint is
// plain white unless the type has the light property, which takes the colour of the god's cell.
void CaveGodEntity::DrawImages(const vec2<float>& scroll) {
    if (!visible || !Animation()) return;
    TBaseColor<int> tint(255, 255, 255, 255);
    if (item && item->bits.Has(PROPERTY_LIGHT) && CurrentWorld) {
        const TBaseColor3<int> light = CurrentWorld->LightColorAtCell(GetCell());
        tint = TBaseColor<int>(light.r, light.g, light.b, 255);
    }
    Render::Instance()->AddDrawCallback(BACK_LAYER, new CaveGodDrawer(this, scroll, false), tint);
    Render::Instance()->AddDrawCallback(FRONT_LAYER, new CaveGodDrawer(this, scroll, true), tint);
}

void CaveGodEntity::RenderPass(const vec2<float>& scroll, bool front) {
    if (!spine) return;
    // The slot named by "div_slot" splits the drawing order. With an index of 5 the back pass sets
    // the range 0 to 4 and the front pass 5 to 0, where a last position of 0 sets no end.
    const int divide = spine->GetDrawIndex(Param("div_slot"));
    if (front) {
        spine->firstDrawPosition = std::max(divide, 0);
        spine->lastDrawPosition = 0;
    } else {
        // Nothing lies behind a first slot.
        if (divide < 2) return;
        spine->firstDrawPosition = 0;
        spine->lastDrawPosition = divide - 1;
    }
    ItemEntity::Render(scroll);
    DrawItemSpine(spine.Get(), position + scroll);
    // Both passes share one skeleton, so the range is put back to 0 and 0, or a later plain Render
    // would draw only half.
    spine->firstDrawPosition = 0;
    spine->lastDrawPosition = 0;
}

void CaveGodEntity::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawItemSpine(spine.Get(), position + scroll);
}

bool CaveGodEntity::Save(engFile& stream) const {
    return WriteUInt8(stream, arrived) && WriteInt32(stream, sandRadius) && WriteInt32(stream, forestRadius) &&
           WriteInt32(stream, angerCount) && ItemEntity::Save(stream);
}

// Reads in the order Save writes. Values go to locals first, so the god's own counters keep their
// old state if a read or the range check fails.
bool CaveGodEntity::Load(engFile& stream) {
    uint8_t loadedArrived = 0;
    int32_t sand = 3;
    int32_t forest = 3;
    int32_t anger = 0;
    if (!ReadUInt8(stream, &loadedArrived) || !ReadInt32(stream, &sand) || !ReadInt32(stream, &forest)) return false;
    // Saves before version 265 hold no anger count; reading one would shift everything after it.
    if (SaveVersion >= 265 && !ReadInt32(stream, &anger)) return false;
    if (!ItemEntity::Load(stream)) return false;
    // The game never writes these below 0, nor near the int limit its
    // counting up would pass.
    constexpr int32_t kMaxLoaded = 1 << 30;
    if (sand < 0 || forest < 0 || anger < 0 || sand > kMaxLoaded || forest > kMaxLoaded || anger > kMaxLoaded) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "CaveGodEntity::Load() values out of range"));
        return false;
    }
    sandRadius = sand;
    forestRadius = forest;
    angerCount = anger;
    // The saved arrived flag is read only to keep the place in the stream. The task queue isn't
    // saved, so a visit can't go on from the middle.
    arrived = 0;
    ready = 0;
    visible = 0;
    return true;
}
