// Four small steps of the dwarf: the eat job from the walk to the table to
// the next meal, the walk to bed, the end of an attack's path wait, and the
// drawing of the effects around its body.
#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/StringHelpers.h"
#include "objects/DynamicEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

// The dwarf says over its head that it will not eat the food again.
void RefuseFood(Worker& dwarf, const ResourceType& food) {
    std::string text = LocalizeUtf8("SpeechICantEat");
    FormatArg(text, food.title);
    dwarf.Say(text, 3.0f);
}

}  // namespace

// Both waiting steps share this check. A found path starts the walk, while a search that ended
// without one, or a missing path manager, stops the dwarf and sets the caller's timer to
// doagaintime. While the search still runs nothing changes, so the state stays WaitForPath and the
// next call asks again.
void Worker::PollPathWait(float& retryTimer) {
    bool done = false;
    std::unique_ptr<PathStruct> found = pathMan ? pathMan->PollFront(done) : nullptr;
    if (found) {
        SetState(AIAction::Walk);
    } else if (done || !pathMan) {
        // Both callers handle Stopped themselves, so a failed search arrives at the same step as a
        // finished walk. Their IsAtGoal test tells the two apart.
        SetState(AIAction::Stopped);
        retryTimer = Config::Instance()->doagaintime;
    }
}

// Each call runs the step of the current state and usually ends by setting the next one: None asks
// for a meal, WaitForPath polls, Stopped judges the food, and Eat takes it. States without a case,
// such as Walk and Eating, are left untouched here.
void Worker::DoEatTask(float dt) {
    const Config& config = *Config::Instance();
    switch (state) {
        case AIAction::None: {
            // 1. Between two meals: leave food to the hungry.
            const AIManager* board = AIManager::PeekInstance();
            // With satiety 10 and food 9, a dwarf eats when nobody else is hungry, since 9 is
            // below 9.7. If another one is hungry the limit is 8, so the same dwarf gives up the
            // job.
            const float enough = board && board->IsAnyOtherHungry(this) ? 8.0f : static_cast<float>(satiety) - 0.3f;
            if (food < enough)
                StartEating(true);
            else
                SetJob(AIAction::None);
            return;
        }
        case AIAction::WaitForPath:
            // 2.
            PollPathWait(timers[1]);
            return;
        case AIAction::Stopped: {
            // 3.
            if (!IsAtGoal()) {
                // Short of the goal, the job is kept and the next call weighs hunger again from
                // None.
                SetState(AIAction::None);
                return;
            }
            auto* meal = dynamic_cast<DynamicEntity*>(foodTarget.Get());
            const int r = meal ? meal->resourceIndex : -1;
            // A missing meal skips the repeat test and still goes on to Eat, where the lookup
            // fails and the job ends.
            if (!meal || CountRepeatsOfLast(r) < config.maxmonoreseat) {
                workTimer = 0.0f;
                SetState(AIAction::Eat);
                return;
            }
            if (world && IsValidTypeIndex(world->resources, r))
                RefuseFood(*this, world->resources[static_cast<size_t>(r)]);
            SetJob(AIAction::None);
            return;
        }
        case AIAction::Eat: {
            // 4.
            workTimer -= dt;
            if (workTimer > 0.0f) return;
            auto* meal = dynamic_cast<DynamicEntity*>(foodTarget.Get());
            bool listed = false;
            // The target reference alone does not prove that the meal is still in the world, so it
            // must also be found in the object list. A hit implies that world is set, which the
            // code below relies on.
            if (meal && world)
                for (const Ref<DynamicEntity>& object : world->dynamicObjects) listed = listed || object.Get() == meal;
            if (listed && meal->visible && !meal->fading) {
                const int r = meal->resourceIndex;
                if (IsValidTypeIndex(world->resources, r) &&
                    world->resources[static_cast<size_t>(r)].application == APPLICATION_FOOD) {
                    if (world->resources[static_cast<size_t>(r)].properties.bits.Has(PROPERTY_ELIXIR))
                        ApplyFoodAffects(r, false, false);
                    else
                        Eat(r);
                    timers[1] = 0.0f;
                }
                // The state tells whether the meal was taken. Unless it is Eating now, the food
                // stays on the table and the job ends below.
                if (state == AIAction::Eating) {
                    // The cell is read while the meal is still held, because the table is
                    // rearranged only after the target has been released.
                    const vec2<int> at = world->DynamicObjectCell(*meal);
                    meal->FadeOutAndRemove(0.0f, 0.2f);
                    // A claim by another dwarf stays in place.
                    if (meal->worker == this) meal->worker = nullptr;
                    foodTarget.Reset();
                    world->ArrangeTableObjects(at);
                    return;
                }
            }
            // 5.
            break;
        }
        default:
            return;
    }
    if (state != AIAction::Eating) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
}

void Worker::DoSleepWalkTask(float dt) {
    (void)dt;
    if (job != AIAction::GoSleep) return;
    if (state == AIAction::WaitForPath) {
        PollPathWait(timers[0]);
        return;
    }
    if (state != AIAction::Stopped) return;
    // Job and state are cleared before the bed is checked, so each early return below leaves the
    // dwarf idle instead of stuck in GoSleep.
    SetJob(AIAction::None);
    SetState(AIAction::None);
    if (!IsAtGoal() || !bed || bed->cell != cell) return;
    // Someone already lies there.
    if (const AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& other : board->workers)
            if (other && other.Get() != this && other->IsAlive() && other->state == AIAction::Sleep &&
                other->cell == cell) {
                bed.Reset();
                return;
            }
    HideHelmetVisuals();
    HideItemVisuals();
    SetState(AIAction::Sleep);
}

// The wait ends only when no request is unfinished. A missing path manager or an empty list counts
// as finished too.
void Worker::DoAttackPathStep(float dt) {
    (void)dt;
    if (state != AIAction::WaitForPath) return;
    if (pathMan)
        for (const PathStruct* request : pathMan->requests)
            if (!request->finished) return;
    SetState(AIAction::None);
}

// Layers are drawn from back to front: work and ground effects, attached effects behind, the body,
// then those in front and the fishing line. The helper's colour is shared, so it is saved first
// and restored last.
void Worker::DrawEffects(const vec2<float>& offset) {
    DrawHelper* helper = DrawHelper::Instance();
    // 1.
    const TBaseColor<int> saved = helper->GetColor();
    const float s = Scale::Instance()->GetZoom();
    Effecter* effects = Effecter::PeekInstance();
    const auto draw = [effects](int slot) {
        if (effects && slot >= 0) effects->DrawEffect(slot);
    };
    // 2.
    draw(workEffect);
    if (state == AIAction::Climb) draw(groundEffect);
    // 3.
    const TBaseColor<int> white(255, 255, 255, 255);
    helper->SetColor(white);
    for (const AttachedEffect& effect : attachedEffects)
        if (effect.behind) draw(effect.slot);
    // 4. The body: a copy keeps the colour it was given; the dead lie in
    // the light of their cell.
    TBaseColor<int> body = remote ? saved : white;
    if (state == AIAction::Dead && world) {
        // The light is sampled at the middle of the cell: with a cell size of 64, column 3 gives 3
        // * 64 + 32 = 224.
        const int size = CellSize();
        const float centre[2] = {static_cast<float>(rawCell.x * size + size / 2),
                                 static_cast<float>(rawCell.y * size + size / 2)};
        const TBaseColor3<int> light = DynamicLighting::LightColorAt(*world, centre, 0, -1);
        body = TBaseColor<int>(light.r, light.g, light.b, 255);
    }
    helper->SetColor(body);
    // 5.
    vec2<float> at = offset;
    // Only the body is raised by a quarter cell. The fishing line below keeps using the plain
    // offset.
    if (state == AIAction::Sleep) at.y -= static_cast<float>(CellSize() / 4);
    // 6.
    Battle::DrawEffects(at);
    // 7.
    helper->SetColor(white);
    for (const AttachedEffect& effect : attachedEffects)
        if (!effect.behind) draw(effect.slot);
    // 8.
    const bool fishing =
        (state == AIAction::FishingWait && job == AIAction::Fishing) || timedActionKind == TimedActionKind::kFishing;
    // A line tip at exactly (0, 0) means that there is no line to draw.
    if (fishing && !(lineTip.x == 0.0f && lineTip.y == 0.0f)) {
        helper->SetColor(TBaseColor<int>(200, 200, 200, 255));
        // Offset and tip are added before zooming, so (100 + 20) at zoom 2 gives 240. Both ends
        // share this x, which keeps the line vertical.
        const float x = (offset.x + lineTip.x) * s;
        helper->DrawLine(vec2<float>(x, (lineTip.y + offset.y) * s),
                         vec2<float>(x, (lineTip.y + lineLength + offset.y) * s));
    }
    helper->SetColor(saved);
}
