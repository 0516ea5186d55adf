// The on-screen message log: short lines that fade out after ten seconds,
// each with a category bit that the mask lets through or not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

struct MessageEntry {
    int32_t id = -1;
    int32_t category = 0;
    std::string text;
    float life = 10.0f;
    float fade = 1.0f;
    bool refreshed = false;
};

class Messager : public ReferenceCount, public IInstance<Messager> {
public:
    Messager() = default;
    Messager(const Messager&) = delete;
    Messager& operator=(const Messager&) = delete;

    // An id below 0 always appends; a known id refreshes its line once the
    // line has faded.
    void AddMessage(int id, const std::string& text, int category);
    void Update(float dt);
    // Stacked at the right edge from y 350 down, oldest first, each line
    // ending 110 px from the edge.
    void Draw();

    int32_t limit = 30;
    int32_t mask = 0xffff;
    // Oldest first.
    std::vector<MessageEntry> lines;
};
