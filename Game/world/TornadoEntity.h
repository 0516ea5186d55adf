// A tornado that carries creatures and objects away. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class TornadoEntity : public ItemEntity {
public:
    explicit TornadoEntity(const Item* type) : ItemEntity(type) {}
};
