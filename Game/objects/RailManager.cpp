#include "objects/RailManager.h"

#include <algorithm>

#include "objects/ItemEntity.h"
#include "objects/TrolleyEntity.h"

void Rails::CollectStops(std::vector<vec2<int>>& out) const {
    out.emplace_back(first, row);
    out.emplace_back(last, row);
    for (const ItemEntity* trolley : trolleys)
        if (trolley) out.push_back(trolley->GetCell());
}

void RailManager::AddRail(const vec2<int>& cell) {
    const int x = cell.x;
    for (Ref<Rails>& s : rails) {
        if (s->row != cell.y || (x >= s->first && x <= s->last)) continue;
        if (x != s->first - 1 && x != s->last + 1) continue;
        for (auto t = rails.begin(); t != rails.end(); ++t) {
            if (t->Get() == s.Get() || (*t)->row != cell.y) continue;
            if (x < (*t)->first - 1 || x > (*t)->last + 1) continue;
            s->first = std::min(s->first, (*t)->first);
            s->last = std::max(s->last, (*t)->last);
            rails.erase(t);
            return;
        }
        s->first = std::min(s->first, x);
        s->last = std::max(s->last, x);
        return;
    }
    Rails* segment = new Rails();
    segment->row = cell.y;
    segment->first = segment->last = x;
    rails.push_back(Ref<Rails>(segment));
}

void RailManager::RemoveRail(const vec2<int>& cell) {
    const int x = cell.x;
    for (size_t i = 0; i < rails.size(); ++i) {
        Rails* s = rails[i].Get();
        if (s->row != cell.y || x < s->first || x > s->last) continue;
        const int oldLast = s->last;
        s->last = x - 1;
        if (s->last < s->first) {
            rails.erase(rails.begin() + static_cast<std::ptrdiff_t>(i));
            --i;
        }
        if (oldLast < x + 1) return;
        Rails* rest = new Rails();
        rest->row = cell.y;
        rest->first = x + 1;
        rest->last = oldLast;
        rails.push_back(Ref<Rails>(rest));
    }
}

Rails* RailManager::FindRail(const vec2<int>& cell) const {
    for (const Ref<Rails>& s : rails)
        if (s->row == cell.y && cell.x >= s->first && cell.x <= s->last) return s.Get();
    return nullptr;
}

bool RailManager::HasTrolleyAt(const vec2<int>& cell) const {
    const Rails* segment = FindRail(cell);
    if (!segment) return false;
    for (const ItemEntity* trolley : segment->trolleys)
        if (trolley && trolley->GetCell() == cell) return true;
    return false;
}

TrolleyEntity* RailManager::CallTrolley(const vec2<int>& cell) {
    const Rails* segment = FindRail(cell);
    if (!segment) return nullptr;
    TrolleyEntity* nearest = nullptr;
    int best = 0;
    for (ItemEntity* listed : segment->trolleys) {
        auto* trolley = dynamic_cast<TrolleyEntity*>(listed);
        if (!trolley || trolley->busy) continue;
        const vec2<int> at = trolley->GetCell();
        const int d = (at.x - cell.x) * (at.x - cell.x) + (at.y - cell.y) * (at.y - cell.y);
        if (!nearest || d < best) {
            nearest = trolley;
            best = d;
        }
    }
    if (nearest) nearest->MoveTo(cell, 1.5f);
    return nearest;
}
