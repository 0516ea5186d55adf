// Small operations of the Game that the input and other parts call.
#include "creatures/AIManager.h"
#include "data/BlockType.h"
#include "session/Game.h"
#include "world/World.h"

void Game::AddVelocitySample(float x, float y) {
    velocitySamples.emplace_back(x, y);
    if (velocitySamples.size() > 10) velocitySamples.erase(velocitySamples.begin());
}

vec2<float> Game::AverageVelocity() const {
    if (velocitySamples.empty()) return vec2<float>();
    vec2<float> sum;
    for (const vec2<float>& sample : velocitySamples) sum = sum + sample;
    const float n = static_cast<float>(velocitySamples.size());
    return vec2<float>(sum.x / n, sum.y / n);
}

void Game::PaintOrderAt(const vec2<int>& cell, bool draggingMark) {
    if (mode != GameMode::Play || !world || !aiManager) return;
    const BlockType* type = world->GetBlockTypeAt(cell.x, cell.y);
    const bool frontLayer = type && type->drawLayer > DRAW_LAYER_NORMAL;
    // One stroke works on one layer class only.
    if (frontLayer != orderPressOnFront) return;
    const CharTask* existing = aiManager->FindTaskAt(cell, 4095);
    if (!existing) {
        CharTask* task = world->GetBlockIndexAt(cell.x, cell.y) >= 0 ? aiManager->AddDigFrontOrder(cell)
                                                                      : aiManager->AddDigBackOrder(cell);
        if (task) task->dragging = draggingMark;
        return;
    }
    if (existing->kind & CharTask::KIND_DIG) aiManager->RemoveTasksAt(cell, CharTask::KIND_DIG);
}
