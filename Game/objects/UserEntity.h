// An object placed by the player, drawn on its own layer.
#pragma once

#include "objects/ItemEntity.h"

class UserEntity : public ItemEntity {
public:
    static constexpr int32_t DRAW_LAYER = 77;
    explicit UserEntity(const Item* type) : ItemEntity(type) { drawLayer = DRAW_LAYER; }
};
