/*
 * Hands out seasonal prizes by the local date: parcels in the winter holidays and pumpkins in
 * autumn. Update looks at the calendar at intervals, counts the qualifying game days and calls
 * DropParcel, which finds a landing place, creates the parcel and fills it through ChooseContent.
 * That choice relies on CountResourceEverywhere, so that garments are given only while the colony
 * is short of them. TryPlacePumpkin stands apart from this path and shares only the date and the
 * biome check. Of the state, only the pumpkin count is saved.
 */
#include "quests/PrizeManager.h"

#include <algorithm>
#include <vector>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "objects/DynamicEntity.h"
#include "objects/ParcelEntity.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// The year stays that of now, so the limits built here are compared within the current year.
LocalDateTime DateAt(const LocalDateTime& now, int month, int day, int hour, int minute, int second) {
    LocalDateTime at = now;
    at.month = static_cast<uint8_t>(month);
    at.day = static_cast<uint16_t>(day);
    at.hour = static_cast<uint8_t>(hour);
    at.minute = static_cast<uint8_t>(minute);
    at.second = static_cast<uint8_t>(second);
    at.dirty = true;
    return at;
}

bool InHolidays(LocalDateTime now) {
    LocalDateTime first = DateAt(now, 12, 24, 0, 0, 0);
    LocalDateTime last = DateAt(now, 1, 7, 23, 59, 59);
    // The holidays run over the turn of the year, so the two tests are joined by "or". 25 December
    // passes the first, 3 January passes the second, and 1 June passes neither.
    return now.IsAtOrAfter(first) || now.IsAtOrBefore(last);
}

int CountParcels(const World& world) {
    int count = 0;
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && !object->removed && object->item && object->item->bits.Has(PROPERTY_PARCEL)) ++count;
    return count;
}

// What a parcel holds: a holiday garment while the colony owns fewer than
// one for every three dwarves, else anything the shop could not sell.
int ChooseContent(const World& world) {
    const AIManager* board = AIManager::PeekInstance();
    // Whole division: seven living dwarves give a share of 2. With fewer than three the share is
    // 0, no count is below it, and the choice falls to the general list.
    const int share = (board ? board->CountLivingWorkers() : 0) / 3;
    std::vector<int> candidates;
    for (const char* garment : {"santa_hat", "santa_armor"}) {
        const int index = world.FindResourceIndex(HashStringBase<32>(garment));
        if (index >= 0 && PrizeManager::CountResourceEverywhere(index) < share) candidates.push_back(index);
    }
    // Reached only when no garment is wanted, so a missing garment is not diluted by the other
    // resources.
    if (candidates.empty()) {
        for (const ResourceType& resource : world.resources) {
            if (resource.application == APPLICATION_MINING || resource.application == APPLICATION_HALFSTUFF ||
                resource.application == APPLICATION_FOOD || !resource.available)
                continue;
            const Properties& p = resource.properties;
            if (p.bits.Has(PROPERTY_BASE_CLOTH) || p.bits.Has(PROPERTY_BASE_HELMET) ||
                p.bits.Has(PROPERTY_BASE_WEAPON) || p.bits.Has(PROPERTY_NO_SHOP) || p.bits.Has(PROPERTY_MAGIC))
                continue;
            candidates.push_back(resource.index);
        }
    }
    auto pick = RandomItemPlatform(candidates);
    // With no candidate at all the content falls back to resource index 0.
    return pick == candidates.end() ? 0 : *pick;
}

}  // namespace

void PrizeManager::Save(engFile& stream) const { WriteInt32(stream, state); }

bool PrizeManager::Load(engFile& stream) {
    // Older files have no such word; reading one would take bytes that belong to the next record.
    if (SaveVersion < 188) return true;
    // Counts the pumpkins placed, one more at a time.
    return ReadInt32(stream, &state) && SavedInRange("PrizeManager::Load()", "pumpkins placed", state, 0, 1000000000);
}

LocalDateTime PrizeManager::Now() {
    LocalDateTime now;
    if (!g_Engine) return now;
    EngineDate date{};
    EngineTime time{};
    g_Engine->GetDate(&date);
    g_Engine->GetTime(&time);
    now.month = date.month;
    now.day = date.day;
    now.year = date.year;
    now.weekday = date.dayOfWeek;
    now.hour = time.hour;
    now.minute = time.minute;
    now.second = time.second;
    now.dirty = true;
    return now;
}

void PrizeManager::TryPlacePumpkin(const vec2<int>& cell) {
    if (LevelConfig::Instance()->isBiome) return;
    World* world = CurrentWorld;
    if (!world || !g_Engine) return;
    const LocalDateTime now = Now();
    // Month and day become one number that sorts by date: 13 October is 1013 and 5 November is
    // 1105. The span lies within one year, so a plain range is enough.
    const int day = now.month * 100 + now.day;
    if (day < 1013 || day > 1105) return;
    const vec2<float> centre = world->CellCenter(cell);
    const float point[2] = {centre.x, centre.y};
    // A cell in view is passed over, so the player does not see a pumpkin appear from nothing.
    if (Frustum::Instance()->IsPointVisible(point)) return;
    const int pumpkin = world->FindBlockTypeIndex(HashStringBase<32>("pumpkin"));
    if (pumpkin < 0) return;
    world->BuildBlock(cell.x, cell.y, pumpkin, 0, false, false);
    ++state;
}

void PrizeManager::Update(float dt) {
    if (LevelConfig::Instance()->isBiome) return;
    checkTimer -= dt;
    if (checkTimer > 0.0f) return;
    // The timer starts again from the full period instead of adding to the remainder, so a very
    // long frame causes one check and not several.
    checkTimer = CHECK_PERIOD;
    World* world = CurrentWorld;
    if (!world || !InHolidays(Now())) return;
    // With a daytime of 300 the day qualifies once phaseTimer is above 150. Any check outside that
    // span clears the flag, which lets the next qualifying day be counted.
    if (world->dayPhase != 0 || world->phaseTimer <= Config::Instance()->daytime * 0.5f) {
        grantedToday = false;
        return;
    }
    if (grantedToday) return;
    // The first qualifying day brings the counter to 1 and ends here; the second brings it to 2
    // and may drop a parcel. The flag is set at once, so later checks in the same half day do not
    // count again.
    ++dayCounter;
    grantedToday = true;
    if (dayCounter < 2) return;
    // Leaves before the counter is reset: with two parcels lying about, the drop is tried again on
    // the next qualifying day without a new wait of two.
    if (CountParcels(*world) >= 2) return;
    dayCounter = 0;
    DropParcel();
}

void PrizeManager::DropParcel() {
    World* world = CurrentWorld;
    if (world->width <= 0 || world->height <= 0) return;
    // A home near the border would aim off the world: the column is kept in.
    const int column = std::clamp(world->trackedCell.x + RandomSign(RandomRange(0, 9)), 0, world->width - 1);
    int row = 0;
    while (row < world->height && !world->IsBlocked(column, row, false, false, vec2<int>(0, 0))) ++row;
    // Nothing to land on: no parcel rather than one falling out of the world.
    if (row >= world->height) return;
    // The parcel starts five rows above the first blocked cell, but not above the top row: ground
    // at row 40 gives 35, ground at row 3 gives 0.
    row = std::max(0, row - 5);
    ItemEntity* object = world->CreateEntity(world->FindItemWithProperty(PROPERTY_PARCEL), vec2<int>(column, row));
    if (!object) return;
    auto* parcel = dynamic_cast<ParcelEntity*>(object);
    // The item with the parcel property need not create a ParcelEntity. Such an object is marked
    // removed, so it does not stay in the world.
    if (!parcel) {
        object->removed = 1;
        return;
    }
    // Empty while its content is chosen: it holds none of what is counted.
    parcel->content = -1;
    parcel->content = ChooseContent(*world);
    // Announced last, when the parcel already has its content.
    EventsManager::Instance()->AddEvent(new PackageEvent(parcel));
}

// Adds up four places where a copy can be. ChooseContent calls this while the new parcel is
// already among the world's objects, which is why that parcel must not hold a resource yet.
int PrizeManager::CountResourceEverywhere(int resource) {
    const World* world = CurrentWorld;
    if (!world || !IsValidTypeIndex(world->resources, resource)) return 0;
    int count = world->resources[static_cast<size_t>(resource)].GetStockCount();
    if (const AIManager* board = AIManager::PeekInstance()) {
        for (const Ref<Worker>& worker : board->workers) {
            if (!worker || worker->state == AIAction::Dead || worker->IsDead()) continue;
            // A dwarf adds at most one, even if several slots hold the same resource.
            if (std::find(std::begin(worker->equipment), std::end(worker->equipment), resource) !=
                std::end(worker->equipment))
                ++count;
        }
    }
    for (const Ref<DynamicEntity>& loose : world->dynamicObjects)
        if (loose && loose->resourceIndex == resource) ++count;
    for (const Ref<ItemEntity>& object : world->objects) {
        // An opened parcel's content already lies loose.
        const auto* parcel = dynamic_cast<const ParcelEntity*>(object.Get());
        if (parcel && !parcel->removed && parcel->content == resource) ++count;
    }
    return count;
}
