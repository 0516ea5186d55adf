#include "session/Effecter.h"

int Effecter::Spawn(const std::string& name, const vec2<float>& position, int looping, int, float, int layer, float,
                    int, int, float, float) {
    Slot slot;
    slot.name = name;
    slot.position = position;
    slot.layer = layer;
    slot.looping = looping != 0;
    slot.running = true;
    slots.push_back(slot);
    return static_cast<int>(slots.size()) - 1;
}

void Effecter::Stop(int slot, int, float removeAfter) {
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return;
    slots[static_cast<size_t>(slot)].looping = false;
    slots[static_cast<size_t>(slot)].removeIn = removeAfter;
}

void Effecter::DrawLayer(int, const vec2<float>&) {}
