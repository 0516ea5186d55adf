// A tornado that carries creatures and objects away. For now it is built
// from its item type and answers which cells its funnel covers; its
// behaviour comes with the weather.
#pragma once

#include "framework/core/CacheContainer.h"
#include "objects/ItemEntity.h"

class TornadoEntity : public ItemEntity, public CacheContainer<TornadoEntity> {
public:
    explicit TornadoEntity(const Item* type) : ItemEntity(type) {}

    // Within the funnel over the tornado's row, up to its height.
    bool IsCellInFunnel(const vec2<int>& at) const;
    bool IsAtCell(const vec2<int>& at) override { return IsCellInFunnel(at); }

    // Pixels.
    float height = 0.0f;
    float baseRadius = 0.0f;
    // 0 at creation, rising to 1.
    float strength = 0.0f;
};
