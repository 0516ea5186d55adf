// The trader's shop, drawn by the skeleton of its layout's "spine" object.
// Every few seconds it picks the picture for the time of day and the water
// in its cell: rising water drives out the cat first, then the trader.
#pragma once

#include <cstdint>

#include "objects/ItemEntity.h"

class ShopEntity : public ItemEntity {
public:
    static constexpr float CHECK_INTERVAL = 3.0f;

    explicit ShopEntity(const Item* type) : ItemEntity(type) {}

    // Keeps its own skeleton looping and, every CHECK_INTERVAL seconds,
    // sets the spine's animation when the wanted variant changed; the spine
    // is played and placed at every check.
    bool Update(float dt) override;

    // Day phases 0, 1 and 5 count as day, the others as night.
    static bool IsDay(int dayPhase);
    // The variant for the time and the water sub-levels (0..5) of the cell.
    static int VariantFor(bool day, int water);
    // The animation name of a variant; empty for none.
    static const char* AnimationOf(int variant);

    // The variant last set; -1 none yet.
    int32_t variant = -1;
    // Seconds to the next check; not saved, so a loaded shop checks after
    // CHECK_INTERVAL as a new one does.
    float checkTimer = CHECK_INTERVAL;
};
