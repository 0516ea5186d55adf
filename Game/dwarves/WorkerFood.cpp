// What a dwarf eats and drinks: the food history that rewards a varied
// diet, the elixirs' bundle of effects, the food and drinks lying on tables
// and the start of the eat job.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Affects.h"
#include "dwarves/Worker.h"
#include "framework/core/engLog.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "session/AnimationEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"

namespace {

constexpr size_t FOOD_HISTORY_LIMIT = 20;
constexpr int ACHIEVEMENT_OCTOBERFEST = 10;
constexpr int AURA_LAYER = 93;

// Null for a missing world or an index outside the list. The pointer leads into the world's own
// list and is only good while that list stays as it is.
const ResourceType* ResourceOf(const World* world, int index) {
    return world && IsValidTypeIndex(world->resources, index) ? &world->resources[static_cast<size_t>(index)] : nullptr;
}

bool Has(const ResourceType& resource, int property) { return resource.properties.bits.Has(property); }

const std::string& TextOf(const ResourceType& resource, int property) {
    return resource.properties.FindValue(property).value.text;
}

// The resource's picture in the dwarf's hands and the eating pose.
void ShowInHands(Worker& dwarf, const ResourceType& resource) {
    if (auto* animation = dynamic_cast<AnimationEntity*>(dwarf.AnimationAt(dwarf.animationIndex))) {
        animation->SetLayerImage("food", resource.mainImage.Get());
        animation->SetLayerVisible("food", true);
    }
    // The state changes even when the current animation has no layers to show the food on.
    dwarf.SetState(AIAction::Eating);
}

// Empty entries are skipped, so a board without a single dwarf answers true. The caller asks only
// after this dwarf has got its own beer.
bool EveryDwarfHasBeer() {
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf) continue;
        bool beer = false;
        for (const Ref<IAffecter>& affect : dwarf->affects) beer = beer || affect->GetTypeId() == AffBeer::TypeId();
        if (!beer) return false;
    }
    return true;
}

// Cell keys of the 3 x 3 blocks around the tables, sorted; the food search
// looks an object's cell up here instead of measuring it against every table.
std::vector<int64_t> TableNeighbourhood() {
    // A key holds y in the upper 32 bits and x in the lower, so cell (3, 2) becomes 2 * 2^32 + 3 =
    // 8589934595. The unsigned cast keeps a negative x from spilling into the upper half.
    std::vector<int64_t> keys;
    const BlocksManager* blocks = BlocksManager::PeekInstance();
    if (!blocks) return keys;
    std::vector<vec2<int>> tables;
    blocks->CollectCellsWithProperty(PROPERTY_TABLE, tables);
    const Game* game = Game::PeekInstance();
    const bool network = Game::InNetworkGame();
    for (const vec2<int>& table : tables) {
        if (network && !game->IsCellAccessible(table)) continue;
        // Squared distance below 3: the eight neighbours and the cell.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                keys.push_back((int64_t{table.y + dy} << 32) ^ static_cast<uint32_t>(table.x + dx));
    }
    // Sorting serves both unique, which removes only adjacent equals, and the later binary search.
    // Two tables side by side give 18 keys, of which 12 remain.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The food objects beside a table, in the World's list order.
template <class Accept>
void CollectTableFood(const World& world, Accept&& accept) {
    // The keys are built once per search, so each object costs only one lookup. The search goes on
    // while accept returns true and stops at its first false.
    const std::vector<int64_t> keys = TableNeighbourhood();
    if (keys.empty()) return;
    for (const Ref<DynamicEntity>& object : world.dynamicObjects) {
        if (!object || !object->visible || object->fading || object->attachment != 1) continue;
        const ResourceType* resource = ResourceOf(&world, object->resourceIndex);
        if (!resource || resource->application != APPLICATION_FOOD) continue;
        const vec2<int> at = world.DynamicObjectCell(*object);
        // The key must be built exactly as in TableNeighbourhood, or no object would ever match.
        const int64_t key = (int64_t{at.y} << 32) ^ static_cast<uint32_t>(at.x);
        if (!std::binary_search(keys.begin(), keys.end(), key)) continue;
        if (!accept(*object, *resource)) return;
    }
}

}  // namespace

// Applies an elixir's properties in a fixed order. With fromStock a unit is paid for before
// anything takes effect. With instant, healing goes straight into health and the eating pose is
// left out. Food that is no elixir is ignored here; Eat handles ordinary meals.
void Worker::ApplyFoodAffects(int resourceIndex, bool instant, bool fromStock) {
    // 1.
    const ResourceType* found = ResourceOf(world, resourceIndex);
    if (!found || !Has(*found, PROPERTY_ELIXIR)) return;
    const ResourceType& resource = *found;
    // The stock is tested before the change is tried, and if either fails the dwarf gets nothing.
    // A table's elixir skips both.
    const Properties& p = resource.properties;
    // 2.
    if (fromStock && (resource.GetStockCount() < 1 || !world->ChangeResourceAmount(resourceIndex, -1, true))) return;
    // What is refused goes back to the stock it came from; one taken from a
    // table is gone.
    const auto giveBack = [&]() {
        if (fromStock) world->ChangeResourceAmount(resourceIndex, 1, true);
    };
    // The same property is read twice, with a last argument of 2 for the aura and healing and of
    // 30 for the damage and speed affects.
    const float shortTime = p.GetFloat(PROPERTY_TIME, 0.0f, 2.0f);
    const float longTime = p.GetFloat(PROPERTY_TIME, 0.0f, 30.0f);
    // 3. The aura follows the named bone until the elixir's time is out.
    if (Has(resource, PROPERTY_AURA)) {
        vec2<float> anchor;
        if (Has(resource, PROPERTY_BONE)) GetAnimationPoint(anchor, TextOf(resource, PROPERTY_BONE), animationIndex);
        Effecter* effects = Effecter::Instance();
        // The spawned effect is given more time than the attachment counts: for a time of 2 it
        // gets 5 and 7, while remaining is 2.
        const int slot = effects->Spawn(TextOf(resource, PROPERTY_AURA), position, 1, 1, shortTime + 3.0f, AURA_LAYER,
                                        0.0f, 1, 0, 0.0f, shortTime + 5.0f);
        // A negative slot means no effect was spawned, so there is nothing to attach.
        if (slot >= 0) {
            AttachedEffect aura;
            aura.offsetX = anchor.x;
            aura.offsetY = anchor.y;
            aura.slot = slot;
            aura.remaining = shortTime;
            aura.timed = true;
            aura.behind = true;
            attachedEffects.push_back(aura);
        }
    }
    // 4.
    if (Has(resource, PROPERTY_REVIVAL)) {
        // Revival acts only in soulPhase 2, which it moves on to 3; in any other phase the unit is
        // given back.
        if (soulPhase == 2)
            soulPhase = 3;
        else
            giveBack();
    }
    // 5.
    if (Has(resource, PROPERTY_HEALT)) {
        const float amount = p.GetFloat(PROPERTY_HEALT, 0.0f, 0.0f);
        // The upper bound is kept at zero or more because clamp needs its low bound not to exceed
        // the high one. Health 8 with an amount of 5 and a maximum of 10 ends at 10.
        if (instant)
            health = std::clamp(health + amount, 0.0f, std::max(maxHealth, 0.0f));
        else
            Add(new AffHealt(amount, shortTime));
    }
    // 6-7. A second affect of a kind is refused and nothing more follows.
    if (Has(resource, PROPERTY_DAMAGE) && !Add(new AffDamage(p.GetFloat(PROPERTY_DAMAGE, 1.0f, 1.0f), longTime))) {
        // Mana, forgetting and satiety come further down, so a refused elixir gives none of them.
        giveBack();
        return;
    }
    if (Has(resource, PROPERTY_SPEED)) {
        if (!Add(new AffBeer(p.GetFloat(PROPERTY_SPEED, 1.0f, 1.0f), longTime))) {
            giveBack();
            return;
        }
        // Asked after Add, so that the dwarf who has just drunk is counted too.
        if (EveryDwarfHasBeer()) OnlineAchievements::Unlock(ACHIEVEMENT_OCTOBERFEST, "ACH_OCTOBERFEST", false);
    }
    // 8.
    if (Has(resource, PROPERTY_MANA))
        if (Game* game = Game::PeekInstance())
            game->mana =
                std::clamp(game->mana + static_cast<float>(static_cast<int>(p.GetFloat(PROPERTY_MANA, 0.0f, 0.0f))),
                           0.0f, std::max(game->maxMana, 0.0f));
    // 9.
    if (Has(resource, PROPERTY_FORGET)) skills.entries.clear();
    // 10.
    const float gain = p.GetFloat(PROPERTY_SATIETY, 0.0f, 0.0f);
    // The field satiety is the ceiling and food the current level. Without a gain the level is
    // left untouched.
    if (gain > 0.0f) food = std::clamp(food + gain, 0.0f, std::max(static_cast<float>(satiety), 0.0f));
    // 11.
    if (!instant) ShowInHands(*this, resource);
}

// An ordinary meal: the dish enters the history first, then the history decides how much its
// satiety is worth.
void Worker::Eat(int resourceIndex) {
    // 1.
    const ResourceType* found = ResourceOf(world, resourceIndex);
    if (!found || found->application != APPLICATION_FOOD) return;
    const ResourceType& resource = *found;
    const float v = resource.properties.GetFloat(PROPERTY_SATIETY, 0.0f, 0.0f);
    // Food without satiety returns before the history is touched, so it counts neither as variety
    // nor as repetition.
    if (v <= 0.0f) return;
    // 2.
    foodHistory.push_back(resourceIndex);
    // The newest dish is at the back, so the oldest is dropped from the front.
    if (foodHistory.size() > FOOD_HISTORY_LIMIT) foodHistory.erase(foodHistory.begin());
    // 3. Variety pays, the same dish again and again less and less.
    const int d = CountRecentVariety();
    float gain = v;
    if (d <= 1) {
        // The count leaves out the meal being eaten. A dish worth 10 gives 10 the first and second
        // time and 9 the third, when r is 2.
        const int r = CountRepeatsOfLast(-1);
        if (r > 1) gain = v - static_cast<float>(r - 1) * v * 0.1f;
    } else {
        // Three different dishes in a row make d 2, so one worth 10 gives 11; a fourth different
        // one makes it 12.
        gain = v + static_cast<float>(d - 1) * v * 0.1f;
    }
    food = std::clamp(food + gain, 0.0f, std::max(static_cast<float>(satiety), 0.0f));
    // 4.
    if (Has(resource, PROPERTY_HEALT))
        Add(new AffHealt(resource.properties.GetFloat(PROPERTY_HEALT, 0.0f, 0.0f),
                         resource.properties.GetFloat(PROPERTY_TIME, 0.0f, 2.0f)));
    // 5.
    if (Has(resource, PROPERTY_AURA)) {
        const int slot = Effecter::Instance()->Spawn(TextOf(resource, PROPERTY_AURA), position, 0, 1, 4.0f, AURA_LAYER,
                                                     0.0f, 1, 0, 0.0f, 5.0f);
        if (slot >= 0) {
            // Unlike an elixir's aura this one gets no offset and no remaining time; only the slot
            // is set.
            AttachedEffect aura;
            aura.slot = slot;
            attachedEffects.push_back(aura);
        }
    }
    // 6.
    ShowInHands(*this, resource);
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("gnome_eat", position);
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, "Ate " + std::string(resource.name.c_str()) + "."));
}

// Walks back from the newest dish until one comes up again and returns the number of different
// ones less one. From oldest to newest, 4, 7, 7, 9 gives 1, since the second 7 ends the walk.
int Worker::CountRecentVariety() const {
    std::vector<int32_t> seen;
    for (auto it = foodHistory.rbegin(); it != foodHistory.rend(); ++it) {
        if (std::find(seen.begin(), seen.end(), *it) != seen.end()) break;
        seen.push_back(*it);
    }
    return seen.empty() ? 0 : static_cast<int>(seen.size()) - 1;
}

// With -1 it counts the dishes before the newest that equal it; with a resource it counts that
// resource's run including the newest. For 5, 5, 5 this gives 2 for -1, 3 for 5 and 0 for 4.
int Worker::CountRepeatsOfLast(int resource) const {
    // Needed before the -1 case, because back() must not be called on an empty history.
    if (foodHistory.empty()) return 0;
    int count = 0;
    if (resource == -1) {
        const int32_t newest = foodHistory.back();
        for (auto it = foodHistory.rbegin() + 1; it != foodHistory.rend() && *it == newest; ++it) ++count;
        return count;
    }
    for (auto it = foodHistory.rbegin(); it != foodHistory.rend() && *it == resource; ++it) ++count;
    return count;
}

// Takes the first elixir with a positive speed in the world's order, or null. The object still
// belongs to the world.
DynamicEntity* Worker::FindBeerOnTable() {
    if (!world) return nullptr;
    DynamicEntity* beer = nullptr;
    CollectTableFood(*world, [&](DynamicEntity& object, const ResourceType& resource) {
        if (!Has(resource, PROPERTY_ELIXIR) || resource.properties.GetFloat(PROPERTY_SPEED, 1.0f, 0.0f) <= 0.0f)
            return true;
        beer = &object;
        return false;
    });
    return beer;
}

DynamicEntity* Worker::FindFoodOnTable() {
    if (!world) return nullptr;
    DynamicEntity* chosen = nullptr;
    // How far back in the history the chosen object's food was eaten.
    size_t chosenDepth = 0;
    CollectTableFood(*world, [&](DynamicEntity& object, const ResourceType& resource) {
        // Elixirs are left out here, so a hungry dwarf does not use them up as meals.
        if (Has(resource, PROPERTY_ELIXIR) || resource.properties.GetFloat(PROPERTY_SATIETY, 1.0f, 0.0f) <= 0.0f)
            return true;
        if (foodHistory.empty()) {
            chosen = &object;
            return false;
        }
        // The search starts at the newest dish, so it finds the latest time this food was eaten.
        const auto at = std::find(foodHistory.rbegin(), foodHistory.rend(), object.resourceIndex);
        // Not eaten lately: the best there is.
        if (at == foodHistory.rend()) {
            chosen = &object;
            chosenDepth = foodHistory.size();
            return false;
        }
        const size_t depth = static_cast<size_t>(at - foodHistory.rbegin());
        // The food eaten longest ago wins: after 3, 8, 5 the depths are 2, 1 and 0, so 3 is
        // chosen. On equal depth the object listed first stays.
        if (!chosen || depth > chosenDepth) {
            chosen = &object;
            chosenDepth = depth;
        }
        return true;
    });
    return chosen;
}

// Force passes over the waiting time but not over direct control. The result is that of StartJob.
bool Worker::StartEating(bool force) {
    // 1.
    if (directControl || (timers[1] > 0.0f && !force)) return false;
    // 2.
    timers[1] = Config::Instance()->doagaintime;
    // 3.
    CancelCurrentTask();
    // StartJob takes no argument, so the job has to be set before it, and the old task has to be
    // cancelled before that.
    SetJob(AIAction::Eat);
    SetState(AIAction::None);
    return StartJob();
}
