// Moving goods and dwarves about without touching the blocks: collecting
// loose items (job 23), going home, putting a load away or a caught animal
// on a farm and fetching a build's material (jobs 14, 15, 17), and the idle
// dwarves' chats.
#include <algorithm>
#include <cmath>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "creatures/Wish.h"
#include "data/Config.h"
#include "data/Farms.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/TaggedValue.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Squared cells within which a dwarf reaches a loose item.
constexpr int REACH = 2;
// Both the flight and the fade last this long. It is also a divisor, so it must stay above zero.
constexpr float PICK_UP_SECONDS = 0.2f;
// Below this satiety a collector eats raw food from its load.
constexpr float EAT_BELOW = 8.0f;
constexpr int THEFTS_FOR_ACHIEVEMENT = 100;
constexpr int ACHIEVEMENT_THIEF = 53;
constexpr float PARTNER_TALK_SECONDS = 10.0f;

// Lying there for anyone to pick up.
bool IsLooseItem(const DynamicEntity& item) { return item.visible && !item.fading && item.collectable && !item.carried; }

// Counts only in a network game, and not for the player's own items. Without a lobby the owner
// cannot be checked and the item counts.
void CountTheft(const DynamicEntity& item) {
    if (!Game::InNetworkGame()) return;
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (lobby && lobby->IsOwnPlayer(item.owner)) return;
    ++Worker::thefts;
    // The count rises one at a time, so the equality holds once, at the hundredth item, and Unlock
    // is not called again for later ones.
    if (Worker::thefts == THEFTS_FOR_ACHIEVEMENT) OnlineAchievements::Unlock(ACHIEVEMENT_THIEF, "ACH_THIEF", false);
}

bool WarehouseAt(const World& world, const vec2<int>& cell) {
    for (const ItemEntity* warehouse : world.warehouses)
        if (warehouse && warehouse->GetCell() == cell) return true;
    return false;
}

}  // namespace

// One count shared by all dwarves.
int Worker::thefts = 0;

// Adding 0.5 before floor rounds to whole pixels. At x 100 with a width of 40, facing 1 gives 86.
vec2<float> Worker::HandPoint() const {
    return vec2<float>(std::floor(position.x - static_cast<float>(facing) * static_cast<float>(width) * 0.35f + 0.5f),
                       std::floor(position.y + 0.5f));
}

// Takes the item into the load, or returns false with nothing changed when its resource needs a
// container and the world has none left.
bool Worker::TakeLooseItem(DynamicEntity& item, const vec2<float>& hand, bool markFading) {
    if (!world) return false;
    if (const ResourceType* container = GetResourceContainer(item.resourceIndex)) {
        if (world->GetResourceAmount(container->index) <= 0) return false;
        world->ChangeResourceAmount(container->index, -1, false);
        // Noted so that it stays known which containers this load has taken from the stock.
        borrowedContainers.push_back(container->index);
    }
    // The load keeps only the resource's index, so it does not depend on the object, which is
    // removed after the fade.
    carried.push_back(item.resourceIndex);
    if (markFading) item.fading = true;
    if (item.active) {
        item.active = 0;
        item.stampTime = GameClock;
    }
    // A short flight into the hand while it fades.
    item.carried = true;
    // The speed covers the whole distance in the flight time: 10 pixels away means 50 pixels a
    // second, so the item arrives as the fade ends.
    item.velocity =
        vec2<float>((hand.x - item.position.x) / PICK_UP_SECONDS, (hand.y - item.position.y) / PICK_UP_SECONDS);
    item.FadeOutAndRemove(0.0f, PICK_UP_SECONDS);
    return true;
}

// On arrival Stopped turns into Steal, and the picking up happens on a later call, once workTimer
// has run out. The job then ends whether or not anything was taken.
void Worker::DoCollectTask(float dt) {
    if (state == AIAction::None) {
        SetJob(AIAction::None);
        return;
    }
    if (state == AIAction::Stopped) {
        workTimer = 0.0f;
        SetState(AIAction::Steal);
        return;
    }
    if (state != AIAction::Steal) return;
    workTimer -= dt;
    if (workTimer > 0.0f) return;
    // The dwarf may have been moved since it arrived.
    if (!IsAtGoal()) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("gnome_collect", position);
    const vec2<float> hand = HandPoint();
    QuestsManager* quests = QuestsManager::PeekInstance();
    if (world) {
        const int capacity = GetCarryCapacity();
        // Taking an item may drop others out of the list; walk a copy.
        const std::vector<Ref<DynamicEntity>> items = world->dynamicObjects;
        for (const Ref<DynamicEntity>& one : items) {
            if (static_cast<int>(carried.size()) >= capacity) break;
            DynamicEntity* item = one.Get();
            // Only items reserved for this dwarf are taken; what others have claimed stays.
            if (!item || !IsLooseItem(*item) || item->worker != this) continue;
            // The reservation is given up before the next two tests, so an item out of reach or
            // without a container is free for others.
            item->worker = nullptr;
            // The distance is squared: a diagonal neighbour is 1 + 1 = 2 and within reach, two
            // cells straight are 4 and not.
            if (CellDistanceSq(item->cell) > REACH) continue;
            if (!TakeLooseItem(*item, hand, true)) continue;
            // Each item collected counts once for the quests.
            if (quests)
                quests->OnGameEvent(QUEST_EVENT_COLLECT,
                                    {TaggedValue(item->resourceIndex), TaggedValue::FromIntPair({cell.x, cell.y})});
            CountTheft(*item);
        }
    }
    // Raw food from the load, when hungry.
    if (food < EAT_BELOW && world) {
        const float between = Config::Instance()->eatbetweentime;
        for (size_t i = 0; i < carried.size();) {
            const int r = carried[i];
            const ResourceType* resource = GetResourceById(r);
            const bool edible = resource && resource->application == APPLICATION_FOOD &&
                                resource->properties.GetFloat(PROPERTY_SATIETY, 1.0f, 0.0f) > 0.0f &&
                                !resource->producingRecipe;
            // Eating sets the timer again, so with a positive eatbetweentime only one piece is
            // eaten per collection. After the erase the next piece slides into place i, so i must
            // not advance.
            if (edible && timers[1] <= 0.0f) {
                Eat(r);
                carried.erase(carried.begin() + static_cast<std::ptrdiff_t>(i));
                timers[1] = between;
                continue;
            }
            ++i;
        }
    }
    // Eat has set the Eating state, which must survive here for the pose to be seen.
    if (state != AIAction::Eating) SetState(AIAction::None);
    SetJob(AIAction::None);
    // Comes last, so that a job it finds for the load is not cleared again by the lines above.
    FindUseForLoad();
}

// GoHome is finished off first. The other jobs share the rest: picking up on the way, waiting for
// the path, then on arrival an animal goes to the farm, a load is left for unloading, or an
// order's material is fetched.
void Worker::DoCarryTask(float dt) {
    (void)dt;
    const Config& config = *Config::Instance();
    if (job == AIAction::GoHome) {
        if (state == AIAction::WaitForPath) {
            PollPathWait(timers[3]);
        } else if (state == AIAction::Stopped) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
        return;
    }
    // Picking up on the way.
    if (state == AIAction::Walk && cellChanged && world && CanCarryMore()) {
        // Looked for only when the dwarf enters a new cell, which spares a walk through all
        // objects on every frame.
        std::vector<DynamicEntity*> near;
        for (const Ref<DynamicEntity>& one : world->dynamicObjects)
            if (one && IsLooseItem(*one)) near.push_back(one.Get());
        // Nobody's items first; a reserved one is taken from its holder last.
        std::stable_partition(near.begin(), near.end(), [](const DynamicEntity* item) { return !item->worker; });
        const vec2<float> hand = HandPoint();
        for (DynamicEntity* item : near) {
            if (!CanCarryMore()) break;
            if (CellDistanceSq(item->cell) > REACH) continue;
            // The holder is stopped first, or it would go on walking to an item that is no longer
            // there.
            if (Worker* holder = item->worker; holder && holder != this) holder->StopAndCancel();
            item->worker = nullptr;
            TakeLooseItem(*item, hand, false);
        }
    }
    if (state == AIAction::WaitForPath) {
        // PollFront has three outcomes: a path, done without a path, or neither, in which case the
        // dwarf waits for the next call.
        bool done = false;
        std::unique_ptr<PathStruct> found = pathMan ? pathMan->PollFront(done) : nullptr;
        if (found) {
            SetState(AIAction::Walk);
        } else if (done || !pathMan) {
            if (flags2[1]) {
                // A second search that may cross the beware zones.
                avoidBeware = false;
                StartJob();
            } else {
                // Left walking along whatever path it holds.
                SetState(AIAction::Walk);
                timers[2] = config.doagaintime;
            }
        }
        return;
    }
    if (state != AIAction::Stopped || !world) return;
    if (carriedAnimal != 0) {
        FarmManager* farms = FarmManager::PeekInstance();
        Farms* farm = farms ? farms->FindFarmAt(rawCell) : nullptr;
        // With no farm here or a full one, the job ends but the dwarf keeps the animal.
        if (farm && static_cast<int>(farm->creatures.size()) < farm->capacity) {
            EnemyManager* enemies = EnemyManager::PeekInstance();
            if (auto* animal = dynamic_cast<Creature*>(
                    enemies ? enemies->FindTarget(static_cast<uint32_t>(carriedAnimal)) : nullptr)) {
                animal->SetColor(TBaseColor<int>(255, 255, 255, 255));
                animal->carriedOff = 0;
                animal->farmAnimal = 1;
                animal->SetCell(rawCell.x, rawCell.y);
            }
            // Cleared even if the animal was not found any more, so the dwarf does not carry an
            // empty id about.
            carriedAnimal = 0;
            farm->Refresh();
        }
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    const vec2<int> goal = path ? path->goal : cell;
    // A warehouse may have gone while the dwarf was walking, so the goal is checked again on
    // arrival.
    if (!IsAtGoal() || !WarehouseAt(*world, goal)) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    if (!carried.empty()) {
        // The update's unloading takes the load.
        SetState(AIAction::None);
        SetJob(AIAction::None);
        return;
    }
    // A counted copy keeps the order alive even if the calls below let go of currentOrder.
    Ref<CharTask> order = currentOrder;
    if (fetchList.empty() || !order || !order->active) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        fetchList.clear();
        return;
    }
    const ResourceType* material = GetResourceById(order->param1);
    if (material && world->GetResourceAmount(order->param1) > 0 &&
        (order->kind == CharTaskKind::Build || order->kind == CharTaskKind::Replace)) {
        // The second path request leads on from the warehouse, so it exists only when at least two
        // were made.
        PathStruct* onward = taken && taken->paths->requests.size() >= 2 ? taken->paths->requests[1] : nullptr;
        if (onward && onward->container && onward->container->found) {
            path = onward->container;
            // The path is walked from its start. The material is in the load and off the stock
            // before StartJob sets the dwarf going.
            path->index = 0;
            SetJob(AIAction::Build);
            carried.push_back(order->param1);
            world->ChangeResourceAmount(order->param1, -1, false);
            StartJob();
        } else if (!order->reserved) {
            // Without an onward path the order is marked as reserved, once, and the dwarf walks on
            // along the path it has.
            order->reserved = 1;
            if (path && !path->points.empty()) SetState(AIAction::Walk);
        }
    }
    // Cleared whether or not the material was there, so the next arrival does not fetch for the
    // same list.
    fetchList.clear();
}

// An idle dwarf looks for a partner, walks over, and on arrival draws the partner in and shows a
// wish. The pair is held together by dialogPartner and the FollowOther job, and the end of the
// method keeps those two in step.
void Worker::UpdateIdleChat(float dt) {
    (void)dt;
    AIManager* board = AIManager::PeekInstance();
    if (state == AIAction::None) {
        if (job == AIAction::FollowOther && dialogPartner) {
            facing = static_cast<int8_t>(std::clamp(dialogPartner->cell.x - cell.x, -128, 127));
        } else if (!dialogPartner && board) {
            // The limit is drawn anew on each call, so a chat may begin soon after 10 idle seconds
            // and is certain to be tried above 40.
            const float wait = static_cast<float>(RandomRange(10, 40));
            if (idleTime > wait) {
                if (Worker* partner = board->NearestIdleWorker(this)) {
                    dialogPartner = partner;
                    pathMan = new PathMan(this);
                    AddPathLeg(cell, partner->cell, 2);
                    SetJob(AIAction::FollowOther);
                    SetState(AIAction::WaitForPath);
                }
            }
        }
    } else if (dialogPartner) {
        // Another job has taken over, so the chat is dropped at once.
        if (job != AIAction::FollowOther) {
            dialogPartner.Reset();
            inDialog = false;
            return;
        }
        if (state == AIAction::WaitForPath && pathMan) {
            bool done = false;
            std::unique_ptr<PathStruct> found = pathMan->PollFront(done);
            if (found) {
                if (path) path->index = 0;
                SetState(AIAction::Walk);
            } else if (done) {
                if (path) path->index = 0;
                SetState(AIAction::None);
                SetJob(AIAction::None);
                dialogPartner.Reset();
                // Starts the idle wait from zero; otherwise the same search would be tried again
                // right away.
                idleTime = 0.0f;
            }
        } else if (state == AIAction::Stopped) {
            velocity.x = 0.0f;
            SetState(AIAction::None);
            Worker* partner = dialogPartner.Get();
            // Only a partner still idle is drawn in. It is then bound back to this dwarf, so its
            // own next call takes the FollowOther branch above and turns it this way.
            if (partner->state == AIAction::None) {
                partner->idleTime = PARTNER_TALK_SECONDS;
                partner->dialogPartner = this;
                partner->SetJob(AIAction::FollowOther);
            }
            inDialog = true;
            // Old wishes go first, so that only the chat's own is shown.
            ClearWishes(true);
            const int phase = world ? world->dayPhase : 0;
            // Day phases 0, 1 and 5 use the first list and the others the second. Without a world
            // the phase counts as 0.
            std::vector<Ref<Wish>>& list = idleWishes[(phase == 0 || phase == 1 || phase == 5) ? 0 : 1];
            if (!list.empty())
                AddWish(list[static_cast<size_t>(RandomRange(0, static_cast<int>(list.size()) - 1))].Get(), true, true,
                        -1);
        }
    }
    // A partner without the job, or the job without a partner, would leave the dwarf stuck in a
    // chat, so either one ends the other.
    if (job != AIAction::FollowOther) {
        dialogPartner.Reset();
        inDialog = false;
    } else if (!dialogPartner) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
}
