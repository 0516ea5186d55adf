#include "objects/TrolleyEntity.h"

#include <algorithm>

#include "data/PropertyKeywords.h"
#include "world/World.h"

namespace {

int CellSizeOf() { return CurrentWorld && CurrentWorld->blockSize > 0 ? CurrentWorld->blockSize : 40; }

}  // namespace

TrolleyEntity::TrolleyEntity(const Item* type) : ItemEntity(type) {
    drawLayer = 74;
    if (item) speed = item->GetFloat(PROPERTY_SPEED, 200.0f, 200.0f);
}

TrolleyEntity::~TrolleyEntity() {
    if (!segment) return;
    auto& list = segment->trolleys;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TrolleyEntity::JoinSegment() {
    RailManager* network = RailManager::PeekInstance();
    Rails* now = network ? network->FindRail(cell) : nullptr;
    if (now == segment.Get()) return;
    if (segment) {
        auto& list = segment->trolleys;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    segment = now;
    if (now) now->trolleys.push_back(this);
}

void TrolleyEntity::MoveTo(const vec2<int>& at, float factor) {
    speedFactor = factor;
    target = at;
    SetState(cell.x < at.x ? 2 : cell.x > at.x ? 1 : 0);
}

void TrolleyEntity::SetState(int32_t value) {
    state = value;
    if (state != 0) {
        SetBusy(true);
        return;
    }
    const int size = CellSizeOf();
    const int x = static_cast<int>(position.x) / size;
    SetPosition(static_cast<float>(x * size) + static_cast<float>(size) * 0.5f, position.y);
}

bool TrolleyEntity::Update(float dt) {
    JoinSegment();
    if (storedFlag2) {
        SetState(0);
        SetBusy(true);
        return true;
    }
    if (state == 0) {
        SetBusy(false);
        return true;
    }
    SetBusy(true);
    startDelay -= dt;
    if (startDelay > 0.0f) return true;
    const int dir = state == 1 ? -1 : 1;
    SetPosition(position.x + speed * dt * static_cast<float>(dir) * speedFactor, position.y);
    const int size = CellSizeOf();
    const float typeWidth = extent.x > 0.0f ? extent.x : static_cast<float>(size);
    column = static_cast<int>(position.x - typeWidth * 0.5f + (state == 1 ? static_cast<float>(size) : 0.0f)) / size;
    if (column != lastColumn) {
        lastColumn = column;
        if (!segment) {
            SetState(0);
        } else {
            // Rolls on while a free column lies ahead before the target.
            RailManager* network = RailManager::Instance();
            for (int w = column + dir;; w += dir) {
                if ((dir > 0 && w > target.x) || (dir < 0 && w < target.x) || w <= segment->first ||
                    w >= segment->last) {
                    SetState(0);
                    break;
                }
                if (!network->HasTrolleyAt(vec2<int>(w, cell.y))) break;
            }
        }
    }
    if (state != 0 && segment &&
        (column == target.x || (state == 1 && column - 1 < segment->first) ||
         (state == 2 && column + 1 > segment->last)))
        SetState(0);
    if (state == 0) startDelay = 0.5f;
    return true;
}
