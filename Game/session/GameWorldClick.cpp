// What a click on the world does: an ordered chain of rules over the
// clicked cell, the dwarf and the creature under the pointer, the HUD's
// selected resource and the directly controlled creature. Many rules fill
// the action menu instead of acting at once.
#include <algorithm>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/Farms.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/StringHelpers.h"
#include "framework/ui/engInput.h"
#include "monsters/MonstersManager.h"
#include "monsters/YetiNew.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "objects/ParcelEntity.h"
#include "objects/PyramidSpawnerEntity.h"
#include "objects/SignEntity.h"
#include "session/ActionMenu.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

bool Has(const BlockType* type, int property) { return type && type->properties.bits.Has(property); }

bool Has(const ResourceType* resource, int property) {
    return resource && resource->properties.bits.Has(property);
}

bool Has(const ItemEntity* object, int property) {
    return object && object->item && object->item->bits.Has(property);
}

ActionMenuEntry Entry(int kind, std::string name = std::string(), bool enabled = true) {
    ActionMenuEntry entry;
    entry.kind = kind;
    entry.name = std::move(name);
    entry.enabled = enabled;
    return entry;
}

// A disabled entry says why in its extra text.
ActionMenuEntry Refused(int kind, const char* reason) {
    ActionMenuEntry entry = Entry(kind, std::string(), false);
    entry.extra = LocalizeUtf8(reason);
    return entry;
}

// Food a table takes: it feeds, or it is an elixir that works.
bool IsTableFood(const ResourceType& resource) {
    return resource.application == APPLICATION_FOOD &&
           (resource.properties.GetFloat(PROPERTY_SATIETY, 1.0f, 0.0f) > 0.0f ||
            (Has(&resource, PROPERTY_ELIXIR) && resource.properties.GetFloat(PROPERTY_SPEED, 1.0f, 1.0f) > 0.0f));
}

std::string NameOf(const BlockType* type) { return type ? type->name.c_str() : std::string(); }

// The next part of a composite block that can stand at the cell replaces
// the one there: the root type, then its children in load order.
void CycleBlockPart(World& w, const vec2<int>& cell, const BlockType& build, const BlockType& front) {
    std::vector<int> candidates{build.GetParent() ? build.GetParent()->index : build.index};
    for (const BlockType* type : w.blockTypes)
        if (type && type->GetParent() == &build) candidates.push_back(type->index);
    const auto at = std::find(candidates.begin(), candidates.end(), front.index);
    const size_t start = at == candidates.end() ? 0 : static_cast<size_t>(at - candidates.begin()) + 1;
    bool blocksBelow = false;
    for (const Ref<ItemEntity>& object : w.objects) blocksBelow |= object && object->BlocksDigBelow(cell);
    const bool dwarfThere = AIManager::Instance()->FindWorkerAt(cell) != nullptr;
    for (size_t n = 0; n < candidates.size(); ++n) {
        const BlockType* candidate = w.GetBlockType(candidates[(start + n) % candidates.size()]);
        if (!candidate || candidate == &front) continue;
        const int sides = candidate->properties.GetDirectionFlags(PROPERTY_COLLIDE);
        if ((sides & (DIRECTION_LEFT | DIRECTION_RIGHT)) && !(sides & DIRECTION_UP) && blocksBelow) continue;
        if (!candidate->through && dwarfThere) return;
        w.SetBlock(cell.x, cell.y, candidate->index, false);
        w.UpdateCellShapes(cell.x, cell.y);
        if (!candidate->through) Water::Instance()->SetLevel(cell, 0);
        break;
    }
    w.SetCellFlags(cell.x, cell.y, CELL_FIXED_ORIENTATION);
    w.AddWaterAround(cell.x, cell.y);
}

}  // namespace

void Game::ShowRefusalHint(const char* key, const vec2<float>& point, const std::string* arg) {
    HintRequest request;
    request.layout = hud ? hud->GetLayout() : nullptr;
    request.position = point;
    request.anchor = HelpItem::ANCHOR_WORLD;
    request.name = "Help";
    request.text = LocalizeUtf8(key);
    if (arg) FormatArg(request.text, *arg);
    Helper::Instance()->ShowHint(request, 3.0f);
}

bool Game::OnWorldClick(int x, int y) {
    // 1. Ignored clicks.
    if (mode == GameMode::PortalPassing || FreeCameraMode || paused) return true;
    // 2. The previous menu closes; what the click is about.
    actionMenu.Reset();
    if (!world || !aiManager) return true;
    World& w = *world;
    vec2<int> cell;
    w.ScreenToCell(x, y, &cell.x, &cell.y);
    pointerCell = cell;
    const vec2<float> point = w.ScreenToWorld(static_cast<float>(x), static_cast<float>(y));
    IEnemyBase* dwarf = aiManager->FindWorkerAtPoint(point);
    EnemyManager* enemies = EnemyManager::Instance();
    IEnemyBase* target = enemies->FindTargetAt(point, 6, 2048);
    if (!target && IsBiomeLevel()) target = enemies->FindTargetAt(point, 0, 1062);
    const int selected = hud ? hud->armed : -1;
    ResourceType* resource =
        selected >= 0 && selected < static_cast<int>(w.resources.size()) ? &w.resources[static_cast<size_t>(selected)] : nullptr;
    BlockType* front = w.GetBlockTypeAt(cell.x, cell.y);
    BlockType* back = w.GetBackBlockTypeAt(cell.x, cell.y);
    BlockType* build = resource ? resource->GetBuildBlockType() : nullptr;
    const bool ctrl = engInput::Instance()->control != 0;
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> cellCentre(static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f);
    const auto ensureMenu = [&]() -> ActionMenu& {
        if (!actionMenu) actionMenu = new ActionMenu(cell, 1);
        return *actionMenu;
    };
    const auto objectsOnCell = [&](int property) {
        std::vector<ItemEntity*> out;
        for (const Ref<ItemEntity>& object : w.objects)
            if (object && !object->removed && object->OccupiesCell(cell) && (property < 0 || Has(object.Get(), property)))
                out.push_back(object.Get());
        return out;
    };

    // 3. Return home from a biome.
    if (IsBiomeLevel() && !resource && cell == w.trackedCell) ensureMenu().AddEntry(Entry(ActionMenuEntry::RETURN_TO_HOME));

    // 4. The sign button: a sign goes up at the cell and the player writes
    // its text at once.
    if (hud && hud->placing) {
        hud->placing = false;
        if (auto* sign = dynamic_cast<SignEntity*>(w.CreateEntity(w.FindItemWithProperty(PROPERTY_SIGN), cell))) {
            sign->SetText(L" ");
            OpenSignDialog(sign);
        }
        return true;
    }

    // 5. The developer's Ctrl click kills the dwarf under the pointer.
    if (DeveloperMode && ctrl && dwarf) {
        if (auto* worker = dynamic_cast<Worker*>(dwarf)) worker->Die();
        return true;
    }

    // 6. A click on a sleeping dwarf pokes it; the third poke wakes it.
    if (!(DeveloperMode && ctrl) && dwarf) {
        auto* worker = dynamic_cast<Worker*>(dwarf);
        if (worker && worker->state == AIAction::Sleep) worker->StopSleeping(false);
    }

    // 7. Pick-ups near the point fly to the HUD.
    for (size_t i = 0; i < w.dynamicObjects.size(); ++i) {
        DynamicEntity* object = w.dynamicObjects[i].Get();
        if (!object || object->taken || object->state != 4 || object->pickupTimer != -1.0f) continue;
        const float dx = object->position.x - point.x;
        const float dy = object->position.y - point.y;
        if (dx * dx + dy * dy > 3600.0f) continue;
        if (PickUp(*object, x, y)) return true;
    }

    // 8. Objects on the cell: the goblin horn calls the recruits, the god
    // altar takes the selected resource as an offering, a parcel opens (its
    // content lies on the cell and its notices leave the events panel).
    for (size_t i = 0; i < w.objects.size(); ++i) {
        ItemEntity* object = w.objects[i].Get();
        if (!object || object->removed || !object->OccupiesCell(cell)) continue;
        if (Has(object, PROPERTY_GOBLIN_HORN)) {
            OpenRecruitDialog();
            continue;
        }
        if (resource && w.GetResourceAmount(selected) > 0 && Has(object, PROPERTY_GOD_ALTAR)) {
            object->HandleMessage("add_res", EntityMessage::FromInt(selected));
            return true;
        }
        auto* parcel = dynamic_cast<ParcelEntity*>(object);
        if (!parcel || !Has(parcel, PROPERTY_PARCEL)) continue;
        // Gone once opened, or every further click would hand out its content again.
        parcel->removed = 1;
        std::vector<DynamicEntity*> spawned;
        w.SpawnResourceAtCell(spawned, cell.x, cell.y, parcel->content);
        for (DynamicEntity* spawnedObject : spawned) {
            spawnedObject->fromParcel = true;
            spawnedObject->known = true;
        }
        EventsManager::Instance()->RemoveKind(INFO_EVENT_PACKAGE);
        return true;
    }

    // 9. The creature under the pointer.
    if (!selectedCreature && target && !resource) {
        auto* creature = dynamic_cast<Creature*>(target);
        if (target->marked && target->markKind == MARK_ATTACK) {
            aiManager->ToggleKillMark(target->id);
            return true;
        }
        if (creature && target->GetKind() != 1062 && creature->owned) {
            ensureMenu();
            if (creature->CanBeShorn()) {
                ActionMenuEntry shear = Entry(ActionMenuEntry::TO_CUT);
                if (creature->IsReadyToShear()) {
                    // Shears already in the hands of shearing dwarves are not free.
                    const int shears = w.GetResourceAmount(w.FindResourceWithProperty(PROPERTY_SCISSORS));
                    if (shears <= aiManager->CountTakenTasks(CharTask::KIND_SHEAR)) shear = Refused(ActionMenuEntry::TO_CUT, "NoToCutTool");
                } else {
                    shear = Refused(ActionMenuEntry::TO_CUT, "AlreadyToCut");
                }
                shear.creature = target;
                actionMenu->AddEntry(shear);
            }
            ActionMenuEntry kill = Entry(ActionMenuEntry::KILL);
            kill.creature = target;
            actionMenu->AddEntry(kill);
        } else if (creature) {
            // A captive yeti not yet freed may be released by a dwarf.
            auto* yeti = target->GetKind() == YetiNew::KIND_FRIENDLY ? dynamic_cast<YetiNew*>(creature) : nullptr;
            if (yeti && yeti->freed == 0) {
                ActionMenuEntry release = Entry(ActionMenuEntry::TO_FREE);
                release.creature = target;
                ensureMenu().AddEntry(release);
            }
            // A wild animal shut in a trap on the cell may be killed there.
            const AnimalTrapEntity* trap = AnimalTrapEntity::FindAtCell(cell);
            if (trap && trap->IsShut() && trap->ownerIdentifier == target->id) {
                ActionMenuEntry kill = Entry(ActionMenuEntry::KILL);
                kill.creature = target;
                ensureMenu().AddEntry(kill);
            }
        }
        if (!actionMenu) {
            aiManager->ToggleKillMark(target->id);
            return true;
        }
    }

    // 10. A sign on the cell opens for writing.
    for (ItemEntity* object : objectsOnCell(PROPERTY_SIGN)) {
        if (auto* sign = dynamic_cast<SignEntity*>(object)) {
            OpenSignDialog(sign);
            return true;
        }
    }

    // 11. The shop: the 3 x 3 cells centred one row above the shop's cell.
    {
        const int dx = cell.x - w.shopCell.x;
        const int dy = cell.y - w.shopCell.y + 1;
        if (!target && dx * dx + dy * dy <= 2) ensureMenu().AddEntry(Entry(ActionMenuEntry::ENTER_SHOP));
    }

    // 12. Objects the pointer hits take the click; a selectable one shows or
    // hides its marker, the others hide theirs. The fog hides its objects.
    if (!w.IsInGrid(cell.x, cell.y) || !w.TestCellFlag(cell.x, cell.y, CELL_UNREVEALED)) {
        bool hit = false;
        for (const Ref<ItemEntity>& object : w.objects) {
            if (!object) continue;
            const bool hitThis = object->HitTest(point);
            hit |= hitThis;
            if (object->selectable) object->selected = hitThis && !object->selected;
        }
        if (hit) return true;
    }

    // 13. The steered dwarf, standing or walking, attacks the creature
    // clicked on (and the click goes on), digs the block it stands at, or
    // walks to the clicked cell.
    if (selectedCreature && target && !resource &&
        (selectedCreature->GetJob() == AIAction::None || selectedCreature->GetJob() == AIAction::Walk))
        if (auto* worker = dynamic_cast<Worker*>(selectedCreature.Get())) worker->StartAttack(target);
    if (selectedCreature && !target && !resource &&
        (selectedCreature->GetJob() == AIAction::None || selectedCreature->GetJob() == AIAction::Walk)) {
        if (auto* worker = dynamic_cast<Worker*>(selectedCreature.Get()))
            if (!worker->OrderDigAt(cell.x, cell.y) && !worker->RequestPathTo(cell, nullptr)) worker->CancelCurrentTask();
        return true;
    }

    // 14. A click beside the selected dwarf deselects it.
    if (!selectedCreature && !resource && !dwarf && hud && hud->GetSelected()) {
        hud->SetSelectedCreature(nullptr);
        hud->Refresh();
        return true;
    }

    // 15. Scaffolds are taken down and return to the stock.
    if (!resource || Has(resource, PROPERTY_STAGING)) {
        const std::vector<ItemEntity*> scaffolds = objectsOnCell(PROPERTY_STAGING);
        if (!scaffolds.empty()) {
            ItemEntity* scaffold = scaffolds.front();
            const int returned = w.ResourceIndexOfBlockType(scaffold->blockIndex);
            scaffold->removed = 1;
            if (returned >= 0) w.ChangeResourceAmount(returned, 1, true);
            return true;
        }
    }

    // 16. Switches of the block the selected resource builds.
    if (resource && build) {
        const bool accessible = IsCellAccessible(cell);
        const bool busy = w.TestCellFlag(cell.x, cell.y, CELL_ORDER) || aiManager->FindWorkerAt(cell);
        const int index = w.CellIndex(cell.x, cell.y);
        const BlockType* frontRoot = front && front->GetParent() ? front->GetParent() : front;
        const bool composite = build->containerKind == CONTAINER_ROW || build->containerKind == CONTAINER_BORDER;
        if (composite && front && frontRoot->containerKind == build->containerKind &&
            (front == build || front->GetParent() == build) && accessible) {
            if (busy) {
                ShowRefusalHint("NotYet", point);
                return true;
            }
            CycleBlockPart(w, cell, *build, *front);
            return true;
        }
        if (front == build && accessible && (Has(build, PROPERTY_ALIGN) || Has(build, PROPERTY_USER_MIRROR_SWITCH))) {
            if (busy) {
                ShowRefusalHint("NotYet", point);
            } else {
                if (w.TestCellFlag(cell.x, cell.y, CELL_MIRRORED))
                    w.ClearCellFlags(cell.x, cell.y, CELL_MIRRORED);
                else
                    w.SetCellFlags(cell.x, cell.y, CELL_MIRRORED);
                w.AddWaterAround(cell.x, cell.y);
                w.SetCellFlags(cell.x, cell.y, CELL_FIXED_ORIENTATION);
            }
            return true;
        }
        if (front == build && accessible && Has(build, PROPERTY_USER_CYCLE_SWITCH)) {
            const uint8_t variants = w.GetCellVariants(index);
            w.SetCellVariants(static_cast<uint8_t>(((((variants >> 4) + 1) & 0x0F) << 4) | (variants & 0x0F)), index);
            w.SetCellFlags(cell.x, cell.y, CELL_FIXED_ORIENTATION);
            return true;
        }
        if (back == build && accessible && (Has(build, PROPERTY_USER_CYCLE_SWITCH) || Has(build, PROPERTY_CRASH_BACK))) {
            const uint8_t variants = w.GetCellVariants(index);
            w.SetCellVariants(static_cast<uint8_t>((variants & 0xF0) | ((variants + 1) & 0x0F)), index);
            w.SetCellFlags(cell.x, cell.y, CELL_FIXED_ORIENTATION);
            return true;
        }
    }

    if (resource) {
        // 17. Scaffolds, and anything in the in-game editor, go up at once.
        const vec2<int> none;
        if ((Has(resource, PROPERTY_STAGING) && !w.IsBlocked(cell.x, cell.y, false, false, none)) || InGameEditorSwitch) {
            if (Has(resource, PROPERTY_LADDER) && PyramidSpawnerEntity::IsInPyramid(cell)) {
                ShowRefusalHint("NoMagicPyramide", cellCentre);
            } else if (w.ChangeResourceAmount(selected, -1, true)) {
                w.BuildResourceBlock(cell.x, cell.y, selected, false);
                aiManager->OnCellChanged(cell);
            }
            return true;
        }
        // 18. An elixir from the stock for the dwarf under the pointer.
        if (Has(resource, PROPERTY_ELIXIR)) {
            if (auto* worker = dynamic_cast<Worker*>(dwarf)) {
                worker->ApplyFoodAffects(selected, false, true);
                return true;
            }
        }
        // 19. Spells.
        if (Has(resource, PROPERTY_MAGIC) && w.ChangeResourceAmount(selected, -1, true)) {
            CastSpell(cell, selected);
            return true;
        }
        // 20. A steered creature only puts food on a table here; anything
        // else it builds itself (rule 24).
        if (selectedCreature) {
            if (IsTableFood(*resource)) {
                while (w.PutResourceOnTable(cell, selected) && ctrl) {
                }
                return true;
            }
            // 24. The steered dwarf leaves what it did and builds here.
            auto* worker = dynamic_cast<Worker*>(selectedCreature.Get());
            if (worker && aiManager->CheckKnightThroneRule(selected, cell)) {
                worker->CancelCurrentTask();
                worker->OrderBuildAt(cell.x, cell.y, selected);
            }
            return true;
        }
        // 21. Water is poured into the cell, or the one above it.
        if (front && Has(resource, PROPERTY_WATER)) {
            const int container = resource->containerIndex;
            if (container < 0 || w.GetResourceAmount(container) < 1) return false;
            vec2<int> into = cell;
            if (w.IsBlocked(into.x, into.y, false, false, none)) {
                into.y -= 1;
                if (w.IsBlocked(into.x, into.y, false, false, none)) return true;
            }
            aiManager->AddPlaceOrder(selected, into.x, into.y);
            return true;
        }
        // 22. Blocks, food and seeds.
        const int kind = resource->application;
        if (kind == APPLICATION_MINING || kind == APPLICATION_BLOCK || kind == APPLICATION_FURNITURE) {
            const int buildIndex = resource->buildBlockIndex;
            if ((front || back) && Has(build, PROPERTY_CAN_REPLACE)) {
                if (aiManager->RemoveTasksAt(cell, 151) || !aiManager->CheckKnightThroneRule(selected, cell)) return true;
                if (front && w.CanReplaceBlock(cell.x, cell.y, buildIndex, true)) {
                    ActionMenuEntry entry = Entry(ActionMenuEntry::REPLACE_FRONT, NameOf(front));
                    entry.payload = EntityMessage::FromInt(selected);
                    ensureMenu().AddEntry(entry);
                }
                if (back && w.CanReplaceBlock(cell.x, cell.y, buildIndex, false)) {
                    ActionMenuEntry entry = Entry(ActionMenuEntry::REPLACE_BACK, NameOf(back));
                    entry.payload = EntityMessage::FromInt(selected);
                    ensureMenu().AddEntry(entry);
                }
            }
            if (build && !(front && back)) {
                // A refused cell has shown why; nothing is ordered there.
                if (!aiManager->CheckKnightThroneRule(selected, cell)) return true;
                if (actionMenu) {
                    ActionMenuEntry entry = Entry(ActionMenuEntry::BUILD, NameOf(build));
                    entry.payload = EntityMessage::FromInt(selected);
                    actionMenu->AddEntry(entry);
                } else {
                    aiManager->PlaceBuildOrder(selected, cell);
                }
                return true;
            }
            if (w.CanPlaceBlockAt(cell.x, cell.y, buildIndex, -1)) aiManager->PlaceBuildOrder(selected, cell);
            return true;
        }
        if (IsTableFood(*resource)) {
            // With Ctrl the table is filled.
            while (w.PutResourceOnTable(cell, selected) && ctrl) {
            }
            return true;
        }
        if (Has(resource, PROPERTY_SEED)) {
            const bool dirt = Has(front, PROPERTY_DIRT);
            const bool aboveFree = cell.y - 1 < 0 || w.GetBlockIndexAt(cell.x, cell.y - 1) < 0;
            if (dirt && aboveFree && objectsOnCell(-1).empty()) {
                aiManager->PlaceBuildOrder(selected, cell);
                return true;
            }
            w.AddBlink(cell, 0);
            return false;
        }
        return false;
    }

    // 23. No resource selected: orders and menu entries for the cell.
    if (aiManager->RemoveTasksAt(cell, 151)) return true;
    if (selectedCreature) return false;
    const bool plant = Has(front, PROPERTY_PREDATOR_PLANT) || Has(front, PROPERTY_CREEP_PLANT);
    if (plant) aiManager->AddDigOrder(cell);
    Water* water = Water::PeekInstance();
    if (!plant && water && water->StateAt(cell) > 0) {
        const int waterResource = w.FindResourceWithProperty(PROPERTY_WATER);
        const int container = waterResource >= 0 ? w.resources[static_cast<size_t>(waterResource)].containerIndex : -1;
        if (!water->IsSeaWaterAt(cell) && container >= 0 && w.GetResourceAmount(container) > 0)
            ensureMenu().AddEntry(Entry(ActionMenuEntry::GATHER_WATER));
        // Fishing where a fish swims in the cell's pond; without fish the
        // pond, which may reach into the whole sea, is not flooded.
        MonstersManager* monsters = MonstersManager::Instance();
        std::vector<Ref<Creature>> fish;
        monsters->CollectByKind(KIND_FISH, fish);
        Ref<BlockWaterPond> pond(fish.empty() ? nullptr : new BlockWaterPond(water));
        if (pond && pond->Fill(cell, 2) && monsters->FindFishInPond(pond.Get())) {
            const int tackle = w.FindResourceWithProperty(PROPERTY_FISH_TACKLE);
            ensureMenu().AddEntry(w.GetResourceAmount(tackle) > 0 ? Entry(ActionMenuEntry::FISHING)
                                                                  : Refused(ActionMenuEntry::FISHING, "NoFishTackle"));
        }
    }
    if (Has(front, PROPERTY_DOOR) && IsCellAccessible(cell)) ensureMenu().AddEntry(Entry(ActionMenuEntry::USE));
    if (front) {
        const ResourceType* made = GetResourceById(w.ResourceIndexOfBlockType(w.GetBlockIndexAt(cell.x, cell.y)));
        const BlockType* root = front->GetParent() ? front->GetParent() : front;
        if (Has(front, PROPERTY_REMOVE_ACTION))
            ensureMenu().AddEntry(Entry(ActionMenuEntry::REMOVE_FRONT));
        else if (Has(front, PROPERTY_TREE) || Has(root, PROPERTY_TREE))
            ensureMenu().AddEntry(Entry(ActionMenuEntry::CUT));
        else if (made && made->application != 1)
            ensureMenu().AddEntry(Entry(ActionMenuEntry::REMOVE_FRONT, NameOf(front)));
        else
            ensureMenu().AddEntry(Entry(ActionMenuEntry::DIG));
    }
    if (back && !(front && SameVariantGroup(front, back))) {
        const int backIndex = w.GetBackBlockIndexAt(w.CellIndex(cell.x, cell.y));
        const ResourceType* made = GetResourceById(w.ResourceIndexOfBlockType(backIndex));
        if (made && made->application != 1)
            ensureMenu().AddEntry(Entry(ActionMenuEntry::REMOVE_BACK, NameOf(back)));
        else
            ensureMenu().AddEntry(Entry(ActionMenuEntry::DIG));
    }
    // A shut animal trap: its captive may go to the farm, and the trap be
    // used.
    const AnimalTrapEntity* trap = AnimalTrapEntity::FindAtCell(cell);
    if (trap && trap->IsShut() && IsCellAccessible(cell)) {
        if (IEnemyBase* captive = trap->ownerIdentifier ? EnemyManager::Instance()->FindTarget(trap->ownerIdentifier) : nullptr) {
            FarmManager* farms = FarmManager::PeekInstance();
            ActionMenuEntry entry = farms && farms->HasFreePlace() ? Entry(ActionMenuEntry::CATCH)
                                                                   : Refused(ActionMenuEntry::CATCH, "NoFarmSpace");
            entry.creature = captive;
            ensureMenu().AddEntry(entry);
        }
        ensureMenu().AddEntry(Entry(ActionMenuEntry::USE));
    }
    for (ItemEntity* object : objectsOnCell(PROPERTY_REMOVABLE)) {
        ActionMenuEntry entry = Entry(ActionMenuEntry::REMOVE, object->item ? object->item->name.c_str() : "");
        entry.object = object;
        ensureMenu().AddEntry(entry);
    }
    if (dwarf) {
        ActionMenuEntry entry = Entry(ActionMenuEntry::SELECT_WORKER);
        entry.creature = dwarf;
        ensureMenu().AddEntry(entry);
    }
    // A single enabled entry is carried out at once, except the way home.
    if ((!actionMenu || actionMenu->GetEntryCount() <= 1) && !aiManager->RemoveTasksAt(cell, CharTask::KIND_BUILD) &&
        actionMenu && actionMenu->GetEntryCount() == 1) {
        const ActionMenuEntry entry = actionMenu->entries.front();
        if (entry.enabled && entry.kind != ActionMenuEntry::RETURN_TO_HOME) {
            Ref<ActionMenu> menu = actionMenu;
            actionMenu.Reset();
            menu->OnCommand(entry);
        }
    }
    return true;
}
