// Crafting, taking the result and taking items apart.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Reciper.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/LevelPortal.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"
#include "world/World.h"

namespace {

ResourceType* CraftResource(int index) {
    World* world = CurrentWorld;
    return world && IsValidTypeIndex(world->resources, index) ? &world->resources[static_cast<size_t>(index)] : nullptr;
}

Recipe* CraftRecipe(int index) {
    World* world = CurrentWorld;
    return world && IsValidRecipeIndex(world->recipes, index) ? &world->recipes[static_cast<size_t>(index)] : nullptr;
}

bool CraftChange(int resource, int delta, bool clearNew) {
    return CurrentWorld && CurrentWorld->ChangeResourceAmount(resource, delta, clearNew);
}

// These needs call for no station: the units appear in the result slot straight away. Any other
// need becomes an order on the board.
bool MadeAtOnce(int need) { return need == 0 || need == PROPERTY_LEVEL_PORTAL || need == PROPERTY_UPGRADE_WAREHOUSE; }

// The storage held by the game is preferred; the given owner is asked only when the game has none.
void AskStorageToClose(InventoryDialog* owner) {
    Game* game = Game::PeekInstance();
    if (game && game->inventoryDialog)
        game->inventoryDialog->RequestClose();
    else if (owner)
        owner->RequestClose();
}

}  // namespace

// Thirty percent of the entries, rounded to the nearest whole: 9 entries give 2.7 + 0.5, so 3 are
// lost, and 4 give 1.2 + 0.5, so 1 is lost.
int RodadTablePanel::DismantleLoss(int entries) {
    // Single precision, as the table of losses was made with.
    const float loss = static_cast<float>(entries * 30) * 0.01f + 0.5f;
    return static_cast<int>(std::floor(loss));
}

// The text appears at the pointer for three seconds; without an owner or its layout the refusal
// stays silent.
void RodadTablePanel::ShowRefusal(InventoryDialog* owner, const std::string& text) {
    if (!owner || !owner->GetLayout()) return;
    HintRequest request;
    request.layout = owner->GetLayout();
    const vec2<int>& pointer = engInput::Instance()->pointer;
    request.position = vec2<float>(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    request.name = "Help";
    request.text = text;
    Helper::Instance()->ShowHint(request, 3.0f);
}

// Crafts the matched recipe: first the checks that may refuse, then the amount, then payment and
// rewards, and last the emptying of the grid. A refusal returns before the grid is touched, so the
// player's layout stays.
bool RodadTablePanel::Rodad(InventoryDialog* owner) {
    Recipe* recipe = CraftRecipe(matchedRecipe);
    if (!recipe || !recipe->allowed) return false;
    // Every count below divides by it: a recipe that makes nothing crafts nothing.
    if (recipe->productCount < 1) return false;
    const int product = recipe->product;
    const int need = recipe->rodadNeed;

    // The slot holds one kind of product, so waiting units of another go to the stock first. This
    // must come before resultResource changes, because TakeResult reads it.
    if (resultResource != -1 && resultResource != product && resultCount > 0) TakeResult();
    // CraftableCount answers 0 in dismantle mode, so the mode has to be off before the amount is
    // worked out.
    dismantleMode = false;
    resultResource = product;

    ResourceType* made = CraftResource(product);
    // A magic product is refused while one is still in stock.
    if (made && made->properties.bits.Has(PROPERTY_MAGIC) && made->GetStockCount() > 0) {
        ShowRefusal(owner, LocalizeUtf8("SpellAlreadyAvailable"));
        return false;
    }
    if (need == PROPERTY_UPGRADE_WAREHOUSE) {
        const MainWarehouseEntity* warehouse = MainWarehouseEntity::Current();
        if (!warehouse || warehouse->upgraded) {
            ShowRefusal(owner, LocalizeUtf8("CantDo"));
            return false;
        }
    } else if (need == PROPERTY_LEVEL_PORTAL) {
        const LevelPortal* portal = FindLevelPortal();
        if (!portal || !portal->IsDiscovered()) {
            ShowRefusal(owner, LocalizeUtf8("PortalNotFoundYet"));
            return false;
        }
    } else if (need != 0) {
        // Any other need names a property, and at least one object with it must exist before an
        // order makes sense. The hint names the station only when there is a key for it.
        std::vector<vec2<int>> stations;
        if (const AIManager* board = AIManager::PeekInstance()) board->CellsOfObjectsWithProperty(need, stations);
        if (stations.empty()) {
            if (const char* key = RecipeStationKey(need)) {
                std::string text = LocalizeUtf8("NeedToBuildDevice");
                FormatArg(text, LocalizeUtf8(key));
                ShowRefusal(owner, text);
            }
            return false;
        }
    }

    InventoryDialog* counter = owner ? owner : dialog;
    const int multiplier = counter ? counter->countMultiplier : 1;
    const int limit = multiplier * recipe->productCount;
    // Has to be read while the units still lie in the grid, since CraftableCount includes them.
    // With multiplier 5 and 4 units per craft the limit is 20; if 12 are possible, the amount is
    // 12 and crafts is 3.
    const int amount = std::min(CraftableCount(product), limit);
    const int crafts = amount / recipe->productCount;

    // Products made at once are added to the slot and wait there to be taken; ordered ones leave
    // resultCount as it was.
    if (MadeAtOnce(need)) {
        AddMatchStat(3, static_cast<float>(amount));
        resultCount += amount;
        craftedProducts.push_back(product);
        for (int i = 0; i < crafts; ++i) recipe->OnCrafted(false);
    } else {
        if (AIManager* board = AIManager::PeekInstance()) board->AddRodadRequests(product, amount);
        recipe->rodadCount += multiplier;
    }

    // The units lying in the grid pay for the first craft.
    if (crafts > 1)
        for (const int32_t held : grid)
            if (held != -1) CraftChange(held, -(crafts - 1), true);

    // From now on the product counts as known, so ShowRecipe lays out its units and CanRodad
    // accepts its pattern outside a biome too.
    if (made) made->neverGained = false;
    // Crafting a recipe that was not enabled also learns it; the trees are refreshed only if it
    // stands on the tech tree and that mode is on.
    if (!recipe->enabled) {
        recipe->SetEnabled(true);
        if (recipe->onTechTree && LevelConfig::Instance()->IsTechTreeMode())
            if (Reciper* book = Reciper::PeekInstance()) book->RefreshTrees();
    }
    unlearnedRecipe = false;

    OnlineAchievements::Unlock(4, "ACH_FIRST_RODAD", false);
    if (resultCount >= 200) OnlineAchievements::Unlock(14, "ACH_MEGA_CRAFTER", false);
    if (LevelConfig::Instance()->IsTechTreeMode())
        if (const Reciper* book = Reciper::PeekInstance(); book && book->AllTechRecipesCrafted())
            OnlineAchievements::Unlock(29, "ACH_TOTAL_RODAD", false);

    auto* effect = dynamic_cast<engLayoutEffect*>(layout ? layout->FindObject("rodad_effect") : nullptr);
    // An effect still playing is not started again, so no second timer is added for it. The
    // timer's name is the one the destructor looks for, as the timer keeps a pointer to this
    // panel.
    if (effect && !effect->IsPlaying()) {
        effect->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(true));
        auto* timer = new engCallMethodTimer<RodadTablePanel>("stop_rodad", this, &RodadTablePanel::StopRodadEffect);
        timer->Start(1.0f, 1, true);
        TimerManager::Instance()->AddTimer(timer);
    }

    // Set directly and not through ClearCell, which would give the spent units back to the stock.
    std::fill(std::begin(grid), std::end(grid), -1);

    if (resultResource != -1)
        if (const LevelPortal* portal = FindLevelPortal(); portal && portal->NeedsResource(product))
            AskStorageToClose(owner);

    // Comes last because it clears the result slot that the steps above still read.
    if (need == PROPERTY_UPGRADE_WAREHOUSE) UpgradeWarehouse();
    return true;
}

// The upgrade is an effect on the level and not an item, so the slot is emptied, the storage
// closes and the camera moves to the tracked cell. The player then receives a biome portal.
void RodadTablePanel::UpgradeWarehouse() {
    resultResource = -1;
    // Nothing shows the units any more: a count left behind would keep the
    // slot from previewing the next product.
    resultCount = 0;
    AskStorageToClose(dialog);
    Game* game = Game::PeekInstance();
    World* world = CurrentWorld;
    if (game && world) game->CenterCameraOnCell(world->trackedCell, true);
    if (MainWarehouseEntity* warehouse = MainWarehouseEntity::Current()) warehouse->upgraded = 1;
    const int portal = world ? world->FindResourceIndex(HashStringBase<32>("portal_biome")) : -1;
    CraftChange(portal, 1, true);
    // The portal takes the first quick slot, replacing what was there, but only if this level has
    // such a resource.
    if (game && game->hud && portal >= 0) {
        game->hud->slots[0] = portal;
        game->hud->Refresh();
    }
    StartTutorialStepByName("activate_biome_portal");
}

// Moves all waiting units to the stock. resultResource stays set, so the slot can go on previewing
// the product with a count of 0.
void RodadTablePanel::TakeResult() {
    const ResourceType* product = CraftResource(resultResource);
    if (!product || resultCount <= 0) return;
    CraftChange(resultResource, resultCount, true);
    const int kind = product->application;
    // Only things that are placed or eaten are offered to the quick panel.
    if (dialog && (kind == APPLICATION_BLOCK || kind == APPLICATION_FURNITURE || kind == APPLICATION_FOOD))
        dialog->AddResultToQuickPanel();
    resultCount = 0;
    // The count must be 0 by now, as Refresh derives the button's state from it in dismantle mode.
    Refresh();
    if (dialog) {
        dialog->RebuildTabs();
        dialog->RefreshTabs(false);
    }
}

// Food, magic, elixirs and resources marked against it cannot be taken apart; everything else can,
// apart from the totem case below.
bool RodadTablePanel::CanDismantle(int resource) {
    const ResourceType* type = CraftResource(resource);
    if (!type) return false;
    const auto& bits = type->properties.bits;
    if (bits.Has(PROPERTY_NO_BACK_RODAD) || type->application == APPLICATION_FOOD || bits.Has(PROPERTY_MAGIC) ||
        bits.Has(PROPERTY_ELIXIR))
        return false;
    if (bits.Has(PROPERTY_TOTEM)) {
        const LevelConfig* config = LevelConfig::Instance();
        // A missing header counts as no campaign, so totems may then be taken apart.
        const bool campaign = config->header && config->header->singleLevel == 0;
        if (campaign) return false;
    }
    return true;
}

bool RodadTablePanel::Dismantle() {
    if (!CanDismantle(resultResource) || resultCount <= 0) return false;
    World* world = CurrentWorld;
    if (!world) return false;
    const Recipe* recipe = nullptr;
    // The first recipe in table order that makes this product sets what comes back, whether or not
    // it is allowed or enabled.
    for (const Recipe& candidate : world->recipes)
        if (candidate.productCount != 0 && candidate.product == resultResource) {
            recipe = &candidate;
            break;
        }
    // Divided by below; a recipe that makes nothing gives nothing back.
    if (!recipe || recipe->productCount < 1) return false;
    const int entries = static_cast<int>(recipe->ingredients.size());
    // Whole division gives the entries per unit made, and at least one is always lost. A recipe of
    // 9 entries for 1 unit returns 9 - 3 = 6; one of a single entry gives 1 - 1 = 0 and is refused
    // below, before anything has changed.
    const int back = entries / recipe->productCount - std::max(DismantleLoss(entries), 1);
    if (back < 1) return false;
    // Drawn from a copy, so each entry comes back at most once and the level's recipe stays whole.
    std::vector<RecipeIngredient> left = recipe->ingredients;
    for (int i = 0; i < back && !left.empty(); ++i) {
        const int at = RandomRange(0, static_cast<int>(left.size()) - 1);
        const RecipeIngredient drawn = left[static_cast<size_t>(at)];
        left.erase(left.begin() + at);
        CraftChange(drawn.resource, 1, false);
        // The returned unit is shown in the cell it had in the recipe; cells count from 1, so
        // others are left out of the pattern though the unit still goes to the stock.
        if (drawn.cell >= 1 && drawn.cell <= CELL_COUNT) pattern[drawn.cell - 1] = drawn.resource;
    }
    resultCount = 0;
    return true;
}
