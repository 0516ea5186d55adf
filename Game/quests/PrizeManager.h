// The seasonal prizes of the running game: parcels that drop from the sky on
// every second day of the winter holidays, and pumpkins that grow in autumn.
// Dates are the player's local calendar, as the engine reports it.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/LocalDateTime.h"

class engFile;

class PrizeManager : public ReferenceCount, public IInstance<PrizeManager> {
public:
    // Seconds between two looks at the calendar.
    static constexpr float CHECK_PERIOD = 10.0f;

    PrizeManager() = default;
    PrizeManager(const PrizeManager&) = delete;
    PrizeManager& operator=(const PrizeManager&) = delete;

    // One int32. Files older than the prizes hold none: Load then reads
    // nothing and keeps the state.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    // Builds a "pumpkin" at the cell when it is off screen, between 13
    // October and 5 November of the local date, on a level that is not a
    // biome; counts it in state.
    void TryPlacePumpkin(const vec2<int>& cell);

    // Once per played frame with the frame time: in the holidays (24
    // December to 7 January) a parcel drops near home in the second half of
    // every second day, unless two already lie in the world.
    void Update(float dt);

    // The copies of a resource the colony owns: the stock, the living
    // dwarves' equipment, the resources lying loose and the parcels' content.
    static int CountResourceEverywhere(int resource);

    // The local date and time from the engine; the epoch without one.
    static LocalDateTime Now();

    // The pumpkins placed so far.
    int32_t state = 0;
    // Qualifying days since the last parcel; not saved, kept between games.
    int32_t dayCounter = 0;
    float checkTimer = CHECK_PERIOD;
    // This day's second half has been counted.
    bool grantedToday = false;

private:
    void DropParcel();
};
