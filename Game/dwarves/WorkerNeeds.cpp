// The dwarf's needs: hunger, regeneration, starvation and healing in bed
// over time, and what they show: one thought bubble at a time, the notices
// of the events panel and the decision to go eating.
#include <algorithm>
#include <cmath>

#include "creatures/Wish.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerEvents.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// Indices into wishKinds.
constexpr int WISH_NOBED = 1;
constexpr int WISH_HANGRY = 2;
constexpr int WISH_WANT_SLEEP = 3;
constexpr int WISH_INWATER = 4;
constexpr int WISH_NEED_HOME = 7;

// The bed still stands in a house that holds.
bool HasValidBed(const Worker& w) {
    if (!w.bed || !w.bed->bed || !w.bed->houseValid) return false;
    const auto* item = dynamic_cast<const HouseItem*>(w.bed->bed.Get());
    // A bed that is not a house item has no house to check and counts as valid.
    return !item || (item->house && item->house->valid);
}


// Without an events panel nobody sees the notice.
void Post(InfoEvent* notice) {
    // The reference owns the notice during the call, so it is released if no panel takes it.
    Ref<InfoEvent> held(notice);
    if (EventsManager* notices = EventsManager::PeekInstance()) notices->AddEvent(notice);
}

}  // namespace

bool Worker::IsStuckInWater() const {
    return ((swimming && timeInWater > 5.5f) || waterDepth >= 4) && velocity.x == 0.0f && velocity.y == 0.0f;
}

// The order matters: regeneration comes before the clamp to maxHealth and starvation after it, and
// the changes are reported before sleep is handled. Healing in bed is therefore clamped and shown
// on the next call.
void Worker::UpdateVitals(float dt) {
    const Config& config = *Config::Instance();
    // 1.
    if (state == AIAction::None) {
        // The setting is the seconds one point of food lasts: at 60, a step of 0.5 takes 0.5/60.
        // Zero or less turns hunger off. A sleeping dwarf loses no food.
        if (config.satietydecrement > 0.0f) food -= dt / config.satietydecrement;
    } else if (state != AIAction::Sleep) {
        if (config.satietydecrementrun > 0.0f) food -= dt / config.satietydecrementrun;
    }
    // 2.
    if (state != AIAction::Sleep && food > 7.0f && health < maxHealth && config.healtrestoretime > 0)
        health += dt / static_cast<float>(config.healtrestoretime);
    // 3.
    health = std::min(health, maxHealth);
    // 4.
    if (food <= 0.0f) {
        // Starving costs one health at a time; the refill to 3 sets the wait until the next loss.
        health -= 1.0f;
        food = 3.0f;
    }
    // 5.
    Game* game = Game::PeekInstance();
    // Compared with the value last shown, not the last step, so slow changes add up until they are
    // reported.
    if (std::fabs(health - lastShownHealth) >= 0.1f) {
        lastShownHealth = health;
        if (game) game->NotifyHealthChanged(this);
    }
    if (std::fabs(food - lastShownSatiety) >= 0.1f) {
        lastShownSatiety = food;
        if (game) game->NotifySatietyChanged(this);
    }
    // 6.
    if (state == AIAction::Sleep && world && world->houses) {
        // A bed known only by its cell becomes a reservation here, if it is free and still there.
        // The cell is forgotten either way, so the search is made once.
        if (!bed && rememberedBedCell != vec2<int>()) {
            AIManager* board = AIManager::PeekInstance();
            HouseItem* item =
                board && board->IsBedFree(rememberedBedCell) ? world->houses->FindItemAt(rememberedBedCell) : nullptr;
            if (item) {
                Ref<BedReservation> reservation(new BedReservation());
                reservation->cell = item->cell;
                reservation->bed = item;
                reservation->houseValid = item->house && item->house->valid ? 1 : 0;
                reservation->healRate = 1.0f;
                bed = reservation;
            }
            rememberedBedCell = vec2<int>();
        }
        if (HasValidBed(*this)) {
            // Sleep lasts until health is full and the rest timer has run out.
            if (health < maxHealth || restTimer > 0.0f) {
                if (health < maxHealth) {
                    const BlockType* block =
                        world->IsInGrid(cell.x, cell.y) ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr;
                    // Without a block at the dwarf's cell the bed is given up, and the return
                    // skips the last step.
                    if (!block) {
                        bed.Reset();
                        StopSleeping(true);
                        return;
                    }
                    // With dt 0.5, a heal rate of 1 and a block without its own factor, a biome
                    // level gives 1.5 health and another level 0.5.
                    const float f = LevelConfig::Instance()->isBiome ? 3.0f : 1.0f;
                    health += f * dt * bed->healRate * block->properties.GetFloat(PROPERTY_HEALT, 1.0f, 1.0f);
                } else {
                    health = maxHealth;
                }
            } else {
                StopSleeping(true);
            }
        } else {
            StopSleeping(true);
        }
    }
    // 7.
    if (state == AIAction::Sleep && directControl) restTimer = config.resttimeinterval;
}

// Advances the bubbles first, then adds or removes wishes from the current vitals. Each notice
// flag lets its event out once, until the need has passed.
void Worker::CheckNeeds(float dt) {
    // 1.
    if (IsInactive()) {
        wishBubbles.clear();
        return;
    }
    // 2. One bubble shows at a time; the others wait their turn.
    bool anyShowing = false;
    for (const Ref<WishEntity>& bubble : wishBubbles) anyShowing = anyShowing || (bubble && bubble->visible);
    for (size_t i = 0; i < wishBubbles.size();) {
        Ref<WishEntity> bubble = wishBubbles[i];
        // While one bubble shows, the hidden ones are passed over and their timers stand still.
        if (bubble && anyShowing && !bubble->visible) {
            ++i;
            continue;
        }
        if (bubble && bubble->wish) {
            bubble->timer += dt;
            // A bubble waits beforeDelay once, shows for showTime, then returns after each
            // interval. Only returns are counted: with showCounts 1, the end of the first interval
            // makes the count 1 and the bubble is removed in the same pass. Zero means no limit.
            if (bubble->active) {
                if (bubble->timer > bubble->beforeDelay) {
                    bubble->active = false;
                    bubble->visible = true;
                    bubble->timer = 0.0f;
                }
            } else if (bubble->visible) {
                if (bubble->timer > bubble->showTime) {
                    bubble->visible = false;
                    bubble->timer = 0.0f;
                }
            } else if (bubble->timer > bubble->interval) {
                ++bubble->shownCount;
                bubble->visible = true;
                bubble->timer = 0.0f;
            }
        }
        const bool showing = bubble && bubble->visible;
        const bool spent = !bubble || !bubble->wish ||
                           (bubble->wish->showCounts != 0 && bubble->shownCount >= bubble->wish->showCounts);
        if (spent) {
            // The last bubble moves into the gap, so the index stays to look at it next.
            wishBubbles[i] = wishBubbles.back();
            wishBubbles.pop_back();
        } else {
            ++i;
        }
        if (showing) break;
    }
    // 3.
    if (state != AIAction::None && state != AIAction::TimedAction) ClearWishes(false);
    // 4.
    if (HasValidBed(*this)) {
        RemoveWish(wishKinds[WISH_NOBED].Get());
        RemoveWish(wishKinds[WISH_NEED_HOME].Get());
    }
    // 5. Hunger.
    if (food < 3.0f) {
        if (!hungerNotice) {
            // Set even when food on a table makes the notice needless, so the table is searched
            // once per hunger.
            hungerNotice = true;
            if (!FindFoodOnTable()) Post(new WorkerHungryEvent(this));
        }
        AddWish(wishKinds[WISH_HANGRY].Get(), false, false, -1);
        if ((job == AIAction::None || job == AIAction::FollowOther) && state == AIAction::None) StartEating(false);
    } else {
        RemoveWish(wishKinds[WISH_HANGRY].Get());
    }
    // Strictly above 3: the refill to exactly 3 after starvation does not bring a second notice.
    if (food > 3.0f) hungerNotice = false;
    // 6. Low health.
    if (health >= 3.0f || state == AIAction::Sleep) {
        RemoveWish(wishKinds[WISH_WANT_SLEEP].Get());
    } else {
        if (!lowHealthNotice) {
            lowHealthNotice = true;
            Post(new WorkerLowHealtEvent(this));
        }
        AddWish(wishKinds[WISH_WANT_SLEEP].Get(), false, false, -1);
    }
    if (health > 3.0f) lowHealthNotice = false;
    // 7. Stuck in water and weak.
    if (!IsStuckInWater() || health >= maxHealth / 3.0f) {
        RemoveWish(wishKinds[WISH_INWATER].Get());
    } else {
        if (!inWaterNotice) {
            inWaterNotice = true;
            Post(new WorkerInWaterEvent(this));
            // Inside the notice check, so the swimming skill grows once per stay in the water and
            // not on each call.
            GainSkill(PROPERTY_SWIMMER, 1.0f);
        }
        AddWish(wishKinds[WISH_INWATER].Get(), false, false, -1);
    }
    // Moving again or healing hides the wish, but only leaving the water allows a new notice.
    if (!swimming && waterDepth < 4) inWaterNotice = false;
}
