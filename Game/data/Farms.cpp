/*
 * Groups farm cells into row areas, lets the animals on them breed or produce, and draws the
 * fences and decoration. A Farm reports itself to the FarmManager when built, moved or destroyed;
 * the manager grows, merges, splits or drops Farms areas and calls Refresh on those whose bounds
 * changed. Refresh works out capacity and spawn column and rebuilds the creature and kind records,
 * which Update then uses to breed animals or drop resources. Creatures belong to an area through
 * their farmAnimal flag and their position, and the area's spawn column decides which Farm shows
 * the decoration.
 */
#include "data/Farms.h"

#include <algorithm>
#include <cmath>

#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/Scale.h"
#include "data/ValueRange.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "session/Render.h"
#include "world/World.h"

namespace {

const BlockType* TypeOf(int index) { return CurrentWorld ? CurrentWorld->GetBlockType(index) : nullptr; }

// A variant draws with its parent's layers.
const BlockType* DrawnType(int index) {
    const BlockType* type = TypeOf(index);
    return type && type->parent ? type->parent : type;
}

// The foreground block of the cell, or its background when it has none.
bool IsSoil(const World& world, int x, int y) {
    const BlockType* type = world.GetBlockTypeAt(x, y);
    if (!type) type = world.GetBackBlockTypeAt(x, y);
    return type && type->HasPropertyOrParent(PROPERTY_DIRT);
}

}  // namespace

// ---- Farm -------------------------------------------------------------------

Farm::Farm(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    FarmManager::Instance()->AddFarmCell(this);
}

Farm::~Farm() {
    if (FarmManager* manager = FarmManager::PeekInstance()) manager->RemoveFarmCell(this);
}

void Farm::OnMove(const vec2<int>& from, const vec2<int>& to) {
    FarmManager* manager = FarmManager::Instance();
    // RemoveFarmCell and AddFarmCell read the cell from the Farm itself, so it must hold the old
    // position for the first call and the new one for the second.
    cellX = from.x;
    cellY = from.y;
    manager->RemoveFarmCell(this);
    cellX = to.x;
    cellY = to.y;
    manager->AddFarmCell(this);
}

void Farm::Update(float dt) {
    if (!shown || !decoration) return;
    decoration->Update(true, dt);
    if (leaving && decoration->IsFinished()) {
        decoration = nullptr;
        shown = false;
    }
}

void Farm::Process(float) { RefreshDecoration(); }

void Farm::RefreshDecoration() {
    Farms* area = FarmManager::Instance()->FindFarmAt(Cell());
    // Only the cell in the area's spawn column carries the decoration; any other cell sends off
    // the one it has. A call while it is already leaving changes nothing, so "destroy" is not
    // restarted.
    if (!area || area->spawnColumn != cellX) {
        if (shown && !leaving) {
            if (decoration) {
                decoration->SetAnimationByName("destroy", false);
                leaving = true;
            } else {
                shown = false;
            }
        }
        return;
    }
    if (!decoration) {
        const BlockType* type = DrawnType(typeIndex);
        SpineAnimation* skeleton = nullptr;
        if (type && type->layers.size() >= 2)
            skeleton = SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(type->layers[1].file));
        if (skeleton) {
            decoration = SpineAnimator::Instance()->CreateEntity(skeleton);
            // On the first refresh the decoration starts directly in "main"; one that comes later
            // plays "arrive" once and then goes over to "main".
            if (pending) {
                decoration->SetAnimationByName("main", true);
            } else {
                decoration->SetAnimationByName("arrive", false);
                decoration->AddAnimationByName("main", true);
            }
        }
    }
    leaving = false;
    // Set even when no skeleton was found, so the fence is still drawn.
    shown = true;
}

void Farm::DrawToLayers(const vec2<float>& viewOffset) {
    if (pending) {
        // RefreshDecoration reads pending to choose the first animation, so the flag is cleared
        // only after the call.
        RefreshDecoration();
        pending = false;
    }
    World* world = CurrentWorld;
    const BlockType* type = DrawnType(typeIndex);
    if (!shown || !world || !type || type->layers.size() < 3 || !Frustum::Instance()->IsCellVisible(Cell())) return;
    const TBaseColor3<int> light = world->LightColorAtCell(Cell());
    const TBaseColor<int> color(light.r, light.g, light.b, 255);
    const float b = static_cast<float>(world->blockSize);
    if (iqMPImage* fence = type->layers[2].firstImage) {
        fence->Load();
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        ComputeTypeImageSize(type->layers[2].properties, fence->GetSize().x, fence->GetSize().y, false, offsetX, offsetY,
                             width, height, 1.0f, b);
        const vec2<float> corner(viewOffset.x + static_cast<float>(cellX) * b + offsetX,
                                 viewOffset.y + static_cast<float>(cellY) * b + offsetY);
        Render::Instance()->AddImage(FENCE_LAYER, corner, vec2<float>(width, height), fence, color);
    }
    if (decoration) {
        // The fence is queued in unzoomed coordinates, while this position is already in screen
        // pixels: with no view offset, blocks of 32 and zoom 2, column 3 gives (96 + 16) × 2 =
        // 224.
        const float zoom = Scale::Instance()->GetZoom();
        const vec2<float> bottomCentre((viewOffset.x + static_cast<float>(cellX) * b + b / 2) * zoom,
                                       (viewOffset.y + static_cast<float>(cellY) * b + b) * zoom);
        // The drawer holds its own Ref, so the entity lives until it is drawn even if the Farm
        // lets go of it first.
        Render::Instance()->AddDrawCallback(DECORATION_LAYER, new SpineSimplyDrawer(bottomCentre, 1.0f, decoration.Get()),
                                            color);
    }
}

SpineSimplyDrawer::SpineSimplyDrawer(const vec2<float>& position_, float scale_, SpineAnimationEntity* entity_)
    : position(position_), scale(scale_), entity(entity_) {}

void SpineSimplyDrawer::Draw() {
    if (!entity) return;
    entity->SetScale(Scale::Instance()->GetZoom() * scale);
    entity->Draw(position, flags != 0, 0.0f);
}

// ---- Farms ------------------------------------------------------------------

void Farms::Refresh() {
    const int previousCapacity = capacity;
    if (const BlockType* type = TypeOf(typeIndex)) {
        const int minWidth = TruncateToInt(type->properties.GetFloat(PROPERTY_COUNT, 0.0f, 5.0f));
        // Truncated before it is multiplied: a ratio of 2.5 counts as 2, so 6 cells hold 12.
        const int perCell = TruncateToInt(type->properties.GetFloat(PROPERTY_RATIO, 0.0f, 1.5f));
        const int width = last - first + 1;
        if (width < minWidth) {
            capacity = 0;
            spawnColumn = -1;
        } else {
            // A huge "ratio" fills the int range instead of wrapping.
            capacity = TruncateToInt(static_cast<double>(width) * perCell);
            if (spawnColumn == 0) {
                spawnColumn = first + width / 2;
            } else if (spawnColumn < first + 2) {
                // Keeps the column two cells away from either end: for 10..20 a new area's -1
                // becomes 12, and 19 becomes 18.
                spawnColumn = first + 2;
            } else if (spawnColumn > last - 2) {
                spawnColumn = last - 2;
            }
        }
    }
    if (previousCapacity > 0) {
        // Animals now outside the area, or on one left without capacity, stop being farm animals.
        // This must come before the list is cleared and before the scan below, which takes only
        // creatures still flagged.
        for (const Ref<IEnemyBase>& target : creatures) {
            Creature* creature = dynamic_cast<Creature*>(target.Get());
            if (creature && (capacity == 0 || !Contains(creature->GetCell()))) creature->farmAnimal = false;
        }
    }
    // The kind records start over, and the progress gathered in them goes with them.
    kinds.Clear();
    creatures.clear();
    FarmManager* manager = FarmManager::Instance();
    for (IEnemyBase* target : EnemyManager::Instance()->byAddress) {
        Creature* creature = dynamic_cast<Creature*>(target);
        if (!creature || !creature->IsAlive() || !creature->farmAnimal || !Contains(creature->GetCell())) continue;
        creatures.push_back(Ref<IEnemyBase>(creature));
        const HashStringBase<32>& name = creature->GetName();
        FarmKind& kind = kinds.GetOrAdd(name.hash);
        kind.name = name;
        kind.count += 1;
        // A kind without farm parameters gets ratio 0 here and so makes no progress.
        const FarmKind& parameters = manager->creatureKinds.GetOrAdd(name.hash);
        kind.ratio = parameters.ratio;
        kind.resourceIndex = parameters.resourceIndex;
    }
}

void Farms::Update(float dt) {
    World* world = CurrentWorld;
    if (!world || static_cast<int>(creatures.size()) >= capacity) return;
    const int width = last - first + 1;
    int soil = 0;
    for (int x = first; x <= last; ++x)
        if (IsSoil(*world, x, row + 1)) ++soil;
    // The manager removes an area that loses its last cell, so width is at least 1 here.
    const float soilShare = static_cast<float>(soil) / static_cast<float>(width);

    for (size_t i = 0; i < kinds.values.size(); ++i) {
        FarmKind& kind = kinds.values[i];
        // Growth follows the square root of the head count: 4 animals with ratio 0.5 over half
        // soil add 2 × 0.5 × 0.5 = 0.5 per 60 of dt, and reach 1 after 120.
        kind.progress += std::sqrt(static_cast<float>(kind.count)) * kind.ratio * soilShare * dt / 60.0f;
        if (kind.progress < 1.0f) continue;
        // One unit is taken per pass and the remainder kept. It is spent even if creating the
        // animal or the drop fails.
        kind.progress -= 1.0f;
        if (kind.resourceIndex == -1) {
            const vec2<int> at(spawnColumn, row);
            Creature* born = MonstersManager::Instance()->CreateCreature(kind.name, &at, 1);
            if (!born) continue;
            // Refresh lists only flagged creatures, so the flag has to be set first.
            born->farmAnimal = true;
            // The refresh rebuilds the records walked here: this pass ends,
            // and the next frame weighs the capacity again.
            Refresh();
            return;
        }
        std::vector<IEnemyBase*> producers;
        for (const Ref<IEnemyBase>& creature : creatures) {
            const HashStringBase<32>& name = creature->GetName();
            if (name.hash == kind.name.hash && StringCompareNoCase(name.text, kind.name.text) == 0)
                producers.push_back(creature.Get());
        }
        auto chosen = RandomItem(producers);
        if (chosen == producers.end()) continue;
        DynamicEntity* drop = world->CreateDroppedResource(kind.resourceIndex, -1);
        if (!drop) continue;
        drop->position = (*chosen)->GetPosition();
        const float side = static_cast<float>(Config::Instance()->resourcesize);
        drop->extent = vec2<float>(side, side);
        const ResourceType* resource = GetResourceById(kind.resourceIndex);
        const float hide = resource ? resource->properties.GetFloat(PROPERTY_SPAWN_HIDE, 0.0f, 60.0f) : 60.0f;
        drop->FadeOutAndRemove(hide, 0.0f);
    }
}

// ---- FarmManager --------------------------------------------------------------

FarmManager::FarmManager() {
    for (const engXmlNode& element : XmlLoader::Instance()->creatureNodes) {
        if (!element) continue;
        const HashStringBase<32> name(ReadAttributeString(element, "name", ""));
        const float ratio = ReadParamFloat(element, "params/farm_population_ratio", 0.0f);
        if (ratio <= 0.0f) continue;
        const HashStringBase<32> resource(ReadChildValueString(element, "params/farm_resource", ""));
        // Stays -1, which means breeding, when the kind names no resource or there is no World.
        int resourceIndex = -1;
        if (CurrentWorld && resource.text[0] != 0) resourceIndex = CurrentWorld->FindResourceIndex(resource);
        FarmKind& kind = creatureKinds.GetOrAdd(name.hash);
        kind.name = name;
        kind.ratio = ratio;
        kind.resourceIndex = resourceIndex;
    }
}

void FarmManager::RemoveArea(Farms* area) {
    for (auto it = areas.begin(); it != areas.end(); ++it)
        if (it->Get() == area) {
            areas.erase(it);
            return;
        }
}

void FarmManager::AddFarmCell(Farm* farm) {
    const int x = farm->cellX;
    const int y = farm->cellY;
    Ref<Farms> found;
    for (const Ref<Farms>& area : areas)
        if (area->row == y && !area->Contains(vec2<int>(x, y)) && (x == area->first - 1 || x == area->last + 1)) {
            found = area;
            break;
        }
    if (!found) {
        // A lone cell gets no Refresh, so it keeps capacity 0 and spawn column -1 until a
        // neighbour joins.
        Ref<Farms> area(new Farms());
        area->row = y;
        area->first = area->last = x;
        area->typeIndex = farm->typeIndex;
        areas.push_back(area);
        return;
    }
    // The new cell may close the gap between two areas: 3..5 and 7..9 joined by 6 become 3..9, and
    // the second area is removed.
    for (const Ref<Farms>& other : areas) {
        if (other == found || other->row != y || x < other->first - 1 || x > other->last + 1) continue;
        // This Ref keeps the area alive through its removal; RemoveArea also invalidates the loop
        // over areas, hence the return.
        Ref<Farms> merged = other;
        found->first = std::min(found->first, merged->first);
        found->last = std::max(found->last, merged->last);
        found->Refresh();
        RemoveArea(merged.Get());
        return;
    }
    found->first = std::min(found->first, x);
    found->last = std::max(found->last, x);
    found->Refresh();
}

void FarmManager::RemoveFarmCell(Farm* farm) {
    const int x = farm->cellX;
    const int y = farm->cellY;
    // A copy, because the loop removes areas from the list and adds new ones.
    const std::vector<Ref<Farms>> before = areas;
    for (const Ref<Farms>& area : before) {
        if (area->row != y || x < area->first || x > area->last) continue;
        // The area keeps the part left of the cell and a new one takes the right part: 3..9
        // without 6 becomes 3..5 and 7..9. Without 3 the left part is empty and its area goes;
        // without 9 there is no right part.
        const int oldLast = area->last;
        area->last = x - 1;
        if (area->last < area->first) {
            RemoveArea(area.Get());
        } else {
            area->Refresh();
        }
        if (x + 1 > oldLast) continue;
        Ref<Farms> rest(new Farms());
        rest->row = y;
        rest->first = x + 1;
        rest->last = oldLast;
        rest->typeIndex = farm->typeIndex;
        areas.push_back(rest);
        rest->Refresh();
    }
}

Farms* FarmManager::FindFarmAt(const vec2<int>& cell) const {
    for (const Ref<Farms>& area : areas)
        if (area->Contains(cell)) return area.Get();
    return nullptr;
}

void FarmManager::UpdateAll(float dt) {
    // The copied Refs keep the walk valid if an update changes the list.
    const std::vector<Ref<Farms>> current = areas;
    for (const Ref<Farms>& area : current) area->Update(dt);
}

bool FarmManager::HasFreePlace() const {
    for (const Ref<Farms>& area : areas)
        if (static_cast<int>(area->creatures.size()) < area->capacity) return true;
    return false;
}
