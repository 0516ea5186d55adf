/*
 * Keeps rail cells as horizontal segments and ties trolleys and switches to the segment they stand
 * on. AddRail and RemoveRail change the segment bounds, then call Rebuild, which fills both lists
 * from the World's cell index and points the listed objects back at the segment. The stop, trolley
 * and call queries start from FindRail and read those lists. So a change to a segment's bounds has
 * to be followed by a Rebuild, or by DetachAll when the segment is dropped.
 */
#include "objects/RailManager.h"

#include <algorithm>

#include "data/PropertyKeywords.h"
#include "net/OnlineAchievements.h"
#include "world/World.h"

namespace {

// The live object standing exactly on the cell and of the kind, taken once
// from the cell's bucket.
template <class Kind>
Kind* StandingOn(ItemEntity* object, const vec2<int>& cell, int property) {
    // The exact cell is compared as well as the bucket, and objects marked removed are passed
    // over, so a rebuild during a removal does not list them again.
    if (!object || object->removed || object->GetCell() != cell || !object->HasProperty(property)) return nullptr;
    return dynamic_cast<Kind*>(object);
}

}  // namespace

Rails::~Rails() { DetachAll(); }

void Rails::CollectStops(std::vector<vec2<int>>& out) const {
    // A cell can appear more than once: a one-cell segment gives its cell twice, and a switch on
    // an end repeats that end.
    out.emplace_back(first, row);
    out.emplace_back(last, row);
    for (const Ref<TrolleySwitchEntity>& s : switches) out.push_back(s->GetCell());
    for (const Ref<TrolleyEntity>& t : trolleys) out.push_back(t->GetCell());
}

void Rails::DetachAll() {
    // Only links that still point here are cleared, since another segment may have claimed the
    // object in the meantime.
    for (const Ref<TrolleyEntity>& t : trolleys)
        if (t->segment == this) t->segment = nullptr;
    for (const Ref<TrolleySwitchEntity>& s : switches)
        if (s->segment == this) s->segment = nullptr;
}

void Rails::Rebuild() {
    // The difference is one less than the cell count: columns 0 to 99 give 99 and do not unlock,
    // columns 0 to 100 give 100 and do.
    if (last - first > 99) OnlineAchievements::Unlock(RailManager::ACH_RAILWAYMAN, "ACH_RAILWAYMAN", false);
    // The old objects are released before the lists are cleared, because the lists are the only
    // way to reach them. One that no longer stands on the segment is thus left without it.
    DetachAll();
    trolleys.clear();
    switches.clear();
    const World* world = CurrentWorld;
    if (!world) return;
    // The row's cells through the World's cell index, not a walk over its
    // whole list: a row of rails is laid cell by cell, each rebuilding its
    // segment. The lists come out by column, the World's order within a cell.
    for (int x = first; x <= last; ++x) {
        const vec2<int> cell(x, row);
        for (ItemEntity* object : world->objects.At(cell)) {
            if (auto* trolley = StandingOn<TrolleyEntity>(object, cell, PROPERTY_TROLLEY)) {
                trolleys.push_back(trolley);
                trolley->segment = this;
            } else if (object && !object->HasProperty(PROPERTY_TROLLEY)) {
                if (auto* s = StandingOn<TrolleySwitchEntity>(object, cell, PROPERTY_TROLLEY_SWITCH)) {
                    switches.push_back(s);
                    s->segment = this;
                }
            }
        }
    }
}

RailManager::~RailManager() {
    // A segment may outlive the manager through another reference, so its objects are released
    // here and not left to its destructor.
    for (const Ref<Rails>& s : rails) s->DetachAll();
}

void RailManager::AddRail(const vec2<int>& cell) {
    const int x = cell.x;
    for (const Ref<Rails>& s : rails) {
        if (s->row != cell.y || (x >= s->first && x <= s->last)) continue;
        if (x != s->first - 1 && x != s->last + 1) continue;
        // The new cell touches s, so look for a second segment that it touches or that covers it.
        // With 2..4 and 6..9, adding 5 extends the first to 2..9 and drops the second.
        for (auto t = rails.begin(); t != rails.end(); ++t) {
            if (t->Get() == s.Get() || (*t)->row != cell.y) continue;
            if (x < (*t)->first - 1 || x > (*t)->last + 1) continue;
            // s refers to an element of the vector that erase may shift, so a reference of its own
            // keeps the right segment for the Rebuild afterwards.
            Ref<Rails> kept = s;
            kept->first = std::min(kept->first, (*t)->first);
            kept->last = std::max(kept->last, (*t)->last);
            (*t)->DetachAll();
            rails.erase(t);
            kept->Rebuild();
            return;
        }
        s->first = std::min(s->first, x);
        s->last = std::max(s->last, x);
        s->Rebuild();
        return;
    }
    Ref<Rails> segment(new Rails(cell.y, x, x));
    segment->Rebuild();
    rails.push_back(segment);
}

void RailManager::RemoveRail(const vec2<int>& cell) {
    if (World* world = CurrentWorld) {
        // Marked, not erased: an explosion on a rail runs while the World
        // walks its list.
        std::vector<Ref<ItemEntity>> going;
        for (ItemEntity* object : world->objects.At(cell))
            if (object && !object->removed && object->GetCell() == cell &&
                (object->HasProperty(PROPERTY_TROLLEY) || object->HasProperty(PROPERTY_TROLLEY_SWITCH)))
                going.push_back(object);
        // The marks are set before any segment is rebuilt, so the Rebuild below leaves these
        // objects out. The drops are made only after the walk over the cell's bucket has ended.
        for (const Ref<ItemEntity>& object : going) {
            object->removed = 1;
            const int block = object->blockIndex >= 0 ? object->blockIndex : object->item->blockTypeIndex;
            std::vector<int> dropped;
            world->DropsOfBlock(dropped, cell.x, cell.y, block, false);
        }
    }
    const int x = cell.x;
    for (size_t i = 0; i < rails.size(); ++i) {
        Ref<Rails> s = rails[i];
        if (s->row != cell.y || x < s->first || x > s->last) continue;
        const int oldLast = s->last;
        // The left part keeps this segment and the right part becomes a new one. Removing 5 from
        // 2..9 leaves 2..4 and adds 6..9; removing 5 from 5..9 leaves last at 4, below first, so
        // the segment is erased and only 6..9 remains.
        s->last = x - 1;
        if (s->last < s->first) {
            s->DetachAll();
            rails.erase(rails.begin() + static_cast<std::ptrdiff_t>(i));
            // At index 0 this wraps around, and the loop's increment brings it back to 0, so the
            // element that moved into the gap is still visited.
            --i;
        } else {
            s->Rebuild();
        }
        if (oldLast < x + 1) return;
        Ref<Rails> rest(new Rails(cell.y, x + 1, oldLast));
        rest->Rebuild();
        rails.push_back(rest);
    }
}

Rails* RailManager::FindRail(const vec2<int>& cell) const {
    for (const Ref<Rails>& s : rails)
        if (s->Contains(cell)) return s.Get();
    return nullptr;
}

bool Rails::IsStop(const vec2<int>& cell) const {
    if (!Contains(cell)) return false;
    if (cell.x == first || cell.x == last) return true;
    for (const Ref<TrolleySwitchEntity>& s : switches)
        if (s->GetCell() == cell) return true;
    return false;
}

bool RailManager::IsStopCell(const vec2<int>& cell) const {
    const Rails* segment = FindRail(cell);
    return segment && segment->IsStop(cell);
}

bool RailManager::HasTrolleyAt(const vec2<int>& cell) const {
    const Rails* segment = FindRail(cell);
    if (!segment) return false;
    for (const Ref<TrolleyEntity>& t : segment->trolleys)
        if (t->GetCell() == cell) return true;
    return false;
}

TrolleyEntity* RailManager::CallTrolley(const vec2<int>& cell) {
    Ref<Rails> segment = FindRail(cell);
    if (!segment) return nullptr;
    TrolleyEntity* nearest = nullptr;
    int best = 0;
    for (const Ref<TrolleyEntity>& trolley : segment->trolleys) {
        if (trolley->busy) continue;
        const vec2<int> at = trolley->GetCell();
        // Squared distance is enough for comparing. On a tie the earlier trolley in the list
        // stays: for a call to column 5, trolleys at 3 and 7 both give 4 and the first listed is
        // sent.
        const int d = (at.x - cell.x) * (at.x - cell.x) + (at.y - cell.y) * (at.y - cell.y);
        if (!nearest || d < best) {
            nearest = trolley.Get();
            best = d;
        }
    }
    if (!nearest) return nullptr;
    nearest->MoveTo(cell, 1.5f);
    // 2 when the trolley's cell is left of the called cell or on it, 1 when it is to the right;
    // every switch of the segment gets the same value.
    const int direction = nearest->GetCell().x <= cell.x ? 2 : 1;
    for (const Ref<TrolleySwitchEntity>& s : segment->switches) s->SetDirection(direction);
    return nearest;
}

void RailManager::RebuildAt(const vec2<int>& cell) {
    if (RailManager* network = PeekInstance())
        if (Rails* rail = network->FindRail(cell)) rail->Rebuild();
}

void RailManager::Join(const ItemEntity* object) {
    if (object->removed || !ItemEntity::IsObjectAtCell(object->cell, object)) return;
    RebuildAt(object->cell);
}
