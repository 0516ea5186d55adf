// The crafting table's grid, pattern, result slot and what they show.
#include "ui/RodadTablePanel.h"

#include <algorithm>
#include <string>

#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "Platform.h"
#include "framework/core/TextConverter.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TimerManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "quests/TutorialSteps.h"
#include "ui/FastPanelParts.h"
#include "ui/InventoryDialog.h"
#include "world/World.h"

using panelparts::Send;
using panelparts::Show;

namespace {

const char* const kSlotRight = "gfx/ui/new_interface/crafting/rodad_slot_right";
const char* const kSlotWrong = "gfx/ui/new_interface/crafting/rodad_slot_wrong";

World* Level() { return CurrentWorld; }

// The pointer leads into the level's own table, so it must not be kept across a change of that
// table. Without a level, or with an index that fails the check, it is null, and callers use that
// as their test for "no resource".
ResourceType* ResourceAt(int index) {
    World* world = Level();
    return world && IsValidTypeIndex(world->resources, index) ? &world->resources[static_cast<size_t>(index)] : nullptr;
}

Recipe* RecipeAt(int index) {
    World* world = Level();
    return world && IsValidRecipeIndex(world->recipes, index) ? &world->recipes[static_cast<size_t>(index)] : nullptr;
}

// The recipe that makes the resource; null when none does.
Recipe* RecipeOfProduct(int resource) {
    const ResourceType* type = ResourceAt(resource);
    if (!type) return nullptr;
    Recipe* recipe = RecipeAt(type->producingRecipeIndex);
    // The link has to hold both ways: the resource names the recipe, and that recipe must still
    // make the resource.
    return recipe && recipe->product == resource ? recipe : nullptr;
}

int Stock(int resource) {
    World* world = Level();
    return world ? world->GetResourceAmount(resource) : 0;
}

// False without a level or when the level refuses the change; SetCell relies on this to leave a
// cell empty when no unit could be taken.
bool Change(int resource, int delta, bool clearNew) {
    World* world = Level();
    return world && world->ChangeResourceAmount(resource, delta, clearNew);
}

std::wstring TitleOf(int resource) {
    const ResourceType* type = ResourceAt(resource);
    return type ? TextConverter::Instance()->Utf8ToWide(type->title.c_str()) : std::wstring();
}

// A copy of the resource's picture; none without one.
Ref<Sprite> PictureOf(int resource) {
    const ResourceType* type = ResourceAt(resource);
    if (!type || !type->mainImage) return Ref<Sprite>();
    return Ref<Sprite>(type->mainImage->Clone());
}

engLayoutObject* Find(engLayout* layout, const char* var) { return layout ? layout->FindObject(var) : nullptr; }

void SetText(engLayoutObject* object, const std::string& text) {
    Send(object, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(text));
}

}  // namespace

// Without a layout no hint is made, which is why the other methods test it before setting texts.
RodadTablePanel::RodadTablePanel(engLayout* layout_, InventoryDialog* dialog_) : layout(layout_), dialog(dialog_) {
    if (layout)
        hint = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", 0.3f, engLayoutHint::TRIGGER_REST_OR_PRESS));
}

// The timer started by Rodad calls a method of this panel, so it must be stopped before the panel
// is gone.
RodadTablePanel::~RodadTablePanel() {
    if (TimerManager* timers = TimerManager::PeekInstance())
        if (engTimer* timer = timers->FindTimer("stop_rodad")) timer->Stop(true);
    // Units waiting in the result slot were made but not yet added to the stock, so they are paid
    // in here.
    if (resultCount > 0 && ResourceAt(resultResource)) {
        Change(resultResource, resultCount, true);
        if (AIManager* board = AIManager::PeekInstance()) board->AddRodadRequests(resultResource, 1);
    }
    cellIcons.clear();
}

// ---- Matching and counting ------------------------------------------------------

int RodadTablePanel::FindMatchingRecipe() {
    World* world = Level();
    if (!world) return -1;
    // The index is built on first use and again only when the table or its layouts change;
    // otherwise a change of the grid costs just one lookup.
    if (matchIndex.IsStale(world->recipes)) matchIndex.Build(world->recipes);
    return matchIndex.Match(world->recipes, grid);
}

void RodadTablePanel::MatchGrid() {
    matchedRecipe = -1;
    matchedRecipe = FindMatchingRecipe();
}

// Two ways lead to a yes: a recipe is shown over an empty grid and its pattern can be drawn from
// the stock, or the units lying in the grid match the given recipe exactly. In the first way a
// product never gained before counts only in a biome.
bool RodadTablePanel::CanRodad(int recipe) {
    if (const Recipe* shown = RecipeAt(shownRecipe); shown && !shown->ingredients.empty()) {
        const ResourceType* product = ResourceAt(shown->product);
        if (product && (!product->neverGained || LevelConfig::Instance()->isBiome) && IsGridEmpty() &&
            IsPatternInStock())
            return true;
    }
    const Recipe* matched = RecipeAt(recipe);
    // The enabled flag is not asked for here, only allowed and the layout.
    return matched && matched->allowed && RecipeGridIndex::GridMatches(*matched, grid);
}

// Units of product that stock and grid together allow. Entries are first tallied per distinct
// resource, then the scarcest resource sets the number of crafts. For a recipe of 3 wood and 2
// stone that yields 4, with 8 wood and 5 stone at hand, wood allows 2 crafts and stone 2, so the
// result is 8.
int RodadTablePanel::CraftableCount(int resource) {
    if (dismantleMode) return 0;
    const Recipe* recipe = RecipeOfProduct(resource);
    // The count divides below: a recipe that makes nothing can be made 0 times.
    if (!recipe || !recipe->allowed || recipe->productCount < 1) return 0;
    // wanted[k] is a distinct resource and cells[k] the number of entries asking for it; kinds is
    // how much of both arrays is in use.
    int wanted[CELL_COUNT];
    int cells[CELL_COUNT];
    int kinds = 0;
    for (const RecipeIngredient& entry : recipe->ingredients) {
        if (entry.resource == -1) continue;
        int k = 0;
        while (k < kinds && wanted[k] != entry.resource) ++k;
        if (k == kinds) {
            // The arrays hold CELL_COUNT kinds, so a further kind is passed over instead of
            // written past their end.
            if (kinds == CELL_COUNT) continue;
            wanted[kinds] = entry.resource;
            cells[kinds++] = 0;
        }
        ++cells[k];
    }
    if (kinds == 0) return 0;
    // -1 stands for "no kind looked at yet", so that a real 0 from a missing resource is kept as
    // the minimum.
    int least = -1;
    for (int k = 0; k < kinds; ++k) {
        // Units in the grid have already left the stock, so they are counted back in; otherwise
        // laying out a recipe would lower its own count.
        int available = Stock(wanted[k]);
        for (const int32_t held : grid)
            if (held == wanted[k]) ++available;
        const int crafts = available / cells[k];
        if (least < 0 || crafts < least) least = crafts;
    }
    int result = recipe->productCount * least;
    // Parts of the level portal are made one at a time, however much material there is.
    if (recipe->rodadNeed == PROPERTY_LEVEL_PORTAL && result > 0) result = 1;
    return std::max(result, 0);
}

// ---- Cells ------------------------------------------------------------------------

bool RodadTablePanel::SetCell(int cell, int resource) {
    if (cell < 0 || cell >= CELL_COUNT) return false;
    // The old unit goes back before the new one is taken, so putting the same resource in again
    // works even when the stock is at 0. If the taking fails, the cell stays empty.
    ClearCell(cell);
    if (resource == -1) return false;
    if (!Change(resource, -1, true)) return false;
    grid[cell] = resource;
    return true;
}

int RodadTablePanel::GetCell(int cell) const { return cell >= 0 && cell < CELL_COUNT ? grid[cell] : -1; }

// A filled cell stands for one unit already taken from the stock. It is given back here, and the
// cell is set to -1 so a second call returns nothing twice.
void RodadTablePanel::ClearCell(int cell) {
    if (cell < 0 || cell >= CELL_COUNT) return;
    if (grid[cell] != -1) Change(grid[cell], 1, true);
    grid[cell] = -1;
}

void RodadTablePanel::ReturnGrid() {
    for (int cell = 0; cell < CELL_COUNT; ++cell) ClearCell(cell);
    shownRecipe = -1;
    // A result that still waits to be taken keeps its resource; only a mere preview is dropped.
    if (resultCount == 0) resultResource = -1;
}

void RodadTablePanel::ClearPattern() {
    std::fill(std::begin(pattern), std::end(pattern), -1);
    shownRecipe = -1;
}

// The grid is emptied through ReturnGrid, so its units go back to the stock instead of vanishing
// with the indices.
void RodadTablePanel::Reset() {
    ClearPattern();
    ReturnGrid();
    matchedRecipe = -1;
    resultResource = -1;
    resultCount = 0;
    dismantleMode = false;
}

bool RodadTablePanel::IsGridEmpty() const {
    return std::all_of(std::begin(grid), std::end(grid), [](int32_t r) { return r == -1; });
}

// Cells that want nothing are passed over, so an empty pattern gives true. A wanted index without
// a resource in this level gives false.
bool RodadTablePanel::IsPatternInStock() const {
    for (const int32_t wanted : pattern)
        if (wanted != -1 && (!ResourceAt(wanted) || Stock(wanted) < 1)) return false;
    return true;
}

// The cells around one, in column-outer, row-inner order, both from -1
// upwards.
static std::vector<int> GridNeighbours(int cell) {
    // Cells are numbered row by row from 0, so row is cell / 3 and column cell % 3. The corner
    // cell 0 gives 3, 1, 4, and the middle cell 4 gives all eight others. The order matters to
    // FillNeighbours, which may run out of stock on the way.
    std::vector<int> out;
    const int row = cell / 3;
    const int column = cell % 3;
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr) {
            const int r = row + dr;
            const int c = column + dc;
            if ((dc == 0 && dr == 0) || r < 0 || r > 2 || c < 0 || c > 2) continue;
            out.push_back(r * 3 + c);
        }
    return out;
}

// Puts one more unit of the cell's resource into an empty neighbour picked at random. Neighbours
// whose pattern wants that resource come first; the other empty ones are used only when there is
// none of those.
void RodadTablePanel::SpreadToNeighbour(int cell) {
    if (cell < 0 || cell >= CELL_COUNT || grid[cell] == -1) return;
    const int resource = grid[cell];
    std::vector<int> same;
    std::vector<int> other;
    for (const int n : GridNeighbours(cell)) {
        if (grid[n] != -1) continue;
        (pattern[n] == resource ? same : other).push_back(n);
    }
    const std::vector<int>& from = same.empty() ? other : same;
    if (from.empty()) return;
    // The cast to unsigned keeps the remainder within the list even for a negative random number;
    // the empty list was ruled out above, so nothing is divided by zero.
    const int picked = from[static_cast<size_t>(static_cast<unsigned>(Platform::rand_int()) % from.size())];
    SetCell(picked, resource);
}

// Fills every empty neighbour whose pattern wants the same resource, as far as the stock goes.
// Without such a neighbour it falls back to a single random spread.
void RodadTablePanel::FillNeighbours(int cell) {
    if (cell < 0 || cell >= CELL_COUNT || grid[cell] == -1) return;
    const int resource = grid[cell];
    bool any = false;
    for (const int n : GridNeighbours(cell)) {
        if (grid[n] != -1 || pattern[n] != resource) continue;
        // Set when a fitting cell exists, whether or not the stock could fill it, so running out
        // of units does not lead to the random spread.
        any = true;
        SetCell(n, resource);
    }
    if (!any) SpreadToNeighbour(cell);
}

// ---- Showing a recipe ------------------------------------------------------------

void RodadTablePanel::ShowRecipe(int recipe, bool keepGrid) {
    // The old units must be back in the stock before SetCell draws the new ones, since both
    // recipes may need the same resource.
    ReturnGrid();
    ClearPattern();
    Show(Find(layout, "qsign"), false);
    const Recipe* shown = RecipeAt(recipe);
    if (shown && shown->allowed) {
        shownRecipe = recipe;
        const ResourceType* product = ResourceAt(shown->product);
        const bool tree = LevelConfig::Instance()->IsTreeMode();
        // In tree mode the pattern stays hidden for magic products and for those that are not
        // portal blocks; shownRecipe is set all the same.
        const bool hidden =
            tree && product &&
            (product->properties.bits.Has(PROPERTY_MAGIC) || !product->properties.bits.Has(PROPERTY_PORTAL_BLOCK));
        if (!hidden) {
            unlearnedRecipe = !shown->enabled;
            // A product never gained before, outside a biome, shows only its pattern and takes no
            // units from the stock.
            const bool fresh = product && product->neverGained && !LevelConfig::Instance()->isBiome;
            for (const RecipeIngredient& entry : shown->ingredients) {
                // Cells outside 1 to 9 would index past the pattern, so such entries are left out.
                if (!ResourceAt(entry.resource) || entry.cell < 1 || entry.cell > CELL_COUNT) continue;
                pattern[entry.cell - 1] = entry.resource;
                // With keepGrid, or for a recipe not yet enabled, only the pattern is written.
                // SetCell may also fail for lack of stock, and the cell then shows just the wanted
                // unit.
                if (!fresh && !keepGrid && !unlearnedRecipe) SetCell(entry.cell - 1, entry.resource);
            }
            if (keepGrid) MatchGrid();
        }
    }
    UpdateResult();
    Refresh();
}

// ---- What the table shows --------------------------------------------------------

void RodadTablePanel::Refresh() {
    bool ok = CanRodad(matchedRecipe);
    if (ok) {
        const Recipe* matched = RecipeAt(matchedRecipe);
        const ResourceType* product = matched ? ResourceAt(matched->product) : nullptr;
        if (product && product->name == HashStringBase<32>("club")) StartTutorialStepByName("now_rodad");
    }
    // In dismantle mode with units waiting, the craft button stands for taking them apart, so its
    // state follows that check instead.
    if (dismantleMode && resultCount > 0) ok = CanDismantle(resultResource);
    Send(Find(layout, "apply_rodad"), engLayoutRequest::KIND_ENABLED, TaggedValue::FromBool(ok));
    engLayoutObject* marks = Find(layout, "qsign");
    Show(marks, unlearnedRecipe);

    // cellIcons gets exactly one entry per child of the group, in order, because DrawCellIcon
    // looks it up by the cell's index. That is why each early continue below first adds an empty
    // icon.
    cellIcons.clear();
    engLayoutObject* group = Find(layout, "rodad_group");
    if (!group) return;
    const int count = group->GetChildCount();
    // The loop runs over the layout's children, which may outnumber the grid; the tests against
    // CELL_COUNT keep the arrays within bounds.
    for (int j = 0; j < count; ++j) {
        engLayoutObject* cell = group->GetChild(j);
        const int held = j < CELL_COUNT ? grid[j] : -1;
        const int wanted = j < CELL_COUNT ? pattern[j] : -1;
        // The anchor only places the icon; the dialog's listener draws it.
        engLayoutObject* anchor = cell->FindByVar("table_icon");
        Show(anchor, false);
        SetText(cell->FindByVar("inv_count"), "");
        if (j < CELL_COUNT) cellStates[j].clear();
        Send(cell, engLayoutRequest::KIND_ENABLED, TaggedValue::FromBool(true));
        // A recipe not yet learned shows question marks on the wanted empty cells in place of
        // pictures; only units really lying there get an icon.
        if (unlearnedRecipe) {
            if (marks && j < marks->GetChildCount()) Show(marks->GetChild(j), wanted != -1 && held == -1);
            if (hint.Get()) hint->SetText(cell, L"");
            if (held == -1) {
                cellIcons.emplace_back();
                continue;
            }
        }
        if (wanted != -1 && j < CELL_COUNT) {
            // Counts the cells up to and including this one that still lack the same resource, so
            // the stock is shared out in cell order. With wood wanted in cells 0, 1 and 2, an
            // empty grid and 2 wood in stock, missing runs 1, 2, 3, and only cell 2 is marked
            // wrong.
            int missing = 0;
            for (int i = 0; i <= j; ++i)
                if (pattern[i] == wanted && grid[i] != wanted) ++missing;
            if (held == wanted && Stock(wanted) >= missing)
                cellStates[j] = kSlotRight;
            else if (held == -1 && Stock(wanted) < missing)
                cellStates[j] = kSlotWrong;
        }
        // A unit in the cell hides the pattern; a unit only wanted is drawn grey and half
        // transparent further down.
        const int shown = held != -1 ? held : wanted;
        if (shown == -1) {
            if (hint.Get()) hint->SetText(cell, L"");
            cellIcons.emplace_back();
            continue;
        }
        ItemIcon icon;
        icon.sprite = PictureOf(shown);
        if (anchor) {
            const vec2<float> at = anchor->GetWorldPosition();
            icon.x = at.x;
            icon.y = at.y;
        }
        icon.color = held != -1 ? TBaseColor<int>{255, 255, 255, 255} : TBaseColor<int>{180, 180, 180, 120};
        cellIcons.push_back(icon);
        if (hint.Get()) hint->SetText(cell, TitleOf(shown));
    }
}

// Chooses what the result slot shows. While finished units wait there, neither a new match nor a
// lost one may replace their resource; with a count of 0 the slot only previews the matched
// product.
void RodadTablePanel::UpdateResult() {
    const Recipe* matched = RecipeAt(matchedRecipe);
    if (matched && (matched->enabled || matched->treeStart)) {
        if (ResourceAt(matched->product) && matched->product != resultResource && resultCount == 0)
            resultResource = matched->product;
    } else if (resultCount == 0) {
        resultResource = -1;
    }

    engLayoutObject* slot = Find(layout, "rodad_result");
    engLayoutObject* badge = slot ? slot->FindByVar("build") : nullptr;
    const AIManager* board = AIManager::PeekInstance();
    // Craft orders still open for this product, shown as a badge on the slot.
    const int orders = board && ResourceAt(resultResource) ? board->CountRodadRequests(resultResource) : 0;
    Show(badge, orders >= 1);
    if (orders >= 1 && badge) Send(badge->FindByVar("num"), engLayoutRequest::KIND_VALUE, TaggedValue(orders));

    engLayoutObject* icon = Find(layout, "rodad_result_icon");
    if (const ResourceType* product = ResourceAt(resultResource)) {
        // Full brightness for finished units, half for a preview.
        const int tone = resultCount > 0 ? 255 : 127;
        Send(icon, engLayoutRequest::KIND_COLOR, TaggedValue(TBaseColor<int>{tone, tone, tone, 255}));
        Send(icon, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(product->file));
        float scale = 1.0f;
        if (product->mainImage) {
            const vec2<int> size = product->mainImage->GetSize();
            // Pictures whose smaller side exceeds 50 are shrunk until that side is 50: 100 x 80
            // gets the scale 0.625. Smaller ones are not enlarged.
            const int smaller = std::min(size.x, size.y);
            if (smaller > 50) scale = 50.0f / static_cast<float>(smaller);
        }
        Send(icon, engLayoutRequest::KIND_SCALE, TaggedValue(scale));
    } else {
        Send(icon, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(""));
    }
    SetText(Find(layout, "rodad_result_count"), resultCount > 0 ? std::to_string(resultCount) : std::string());
    // With an empty slot the counts are those of the resource selected in the storage.
    UpdateCountTexts(resultResource != -1 ? resultResource : (dialog ? dialog->selectedResource : -1));
}

void RodadTablePanel::UpdateCountTexts(int resource) {
    const int possible = CraftableCount(resource);
    SetText(Find(layout, "rodad_can_count"), possible >= 1 ? std::to_string(possible) : std::string());
    engLayoutObject* perPush = Find(layout, "count_per_push");
    const Recipe* recipe = RecipeOfProduct(resource);
    const int multiplier = dialog ? dialog->countMultiplier : 1;
    // What one push of the button makes: with multiplier 5 and 4 units per craft the limit is 20,
    // but if only 12 are possible it shows 12.
    const int push = recipe && recipe->allowed ? std::min(possible, multiplier * recipe->productCount) : 0;
    if (push > 0) {
        Send(perPush, engLayoutRequest::KIND_VALUE, TaggedValue(push));
        Show(perPush, true);
    } else {
        Show(perPush, false);
    }
}

// ---- Hit tests and drawing -------------------------------------------------------

engLayoutObject* RodadTablePanel::FindCellAt(const vec2<int>& point) const {
    engLayoutObject* group = Find(layout, "rodad_group");
    if (!group) return nullptr;
    for (int i = 0; i < group->GetChildCount(); ++i)
        if (group->GetChild(i)->HitTestDeep(point)) return group->GetChild(i);
    return nullptr;
}

bool RodadTablePanel::HitRodadGroup(const vec2<int>& point) const {
    engLayoutObject* group = Find(layout, "rodad_group");
    return group && group->HitTestDeep(point);
}

bool RodadTablePanel::HitResult(const vec2<int>& point) const {
    engLayoutObject* slot = Find(layout, "rodad_result");
    return slot && slot->HitTestDeep(point);
}

engLayoutObject* RodadTablePanel::GetResultObject() const { return Find(layout, "rodad_result"); }

// The object passed in is a child of the cell, so the cell's place in the group gives the index.
// The state picture is drawn first and ends up beneath the icon.
void RodadTablePanel::DrawCellIcon(engLayoutObject* object) {
    engLayoutObject* cell = object ? object->GetParent() : nullptr;
    if (!cell) return;
    const int index = cell->GetIndexInParent();
    if (index < 0) return;
    if (index < CELL_COUNT && !cellStates[index].empty()) {
        // One sprite is created on first need and then reused for all cells, so its image, colour,
        // scale and position are set anew each time.
        if (!stateSprite) stateSprite = new Sprite();
        stateSprite->SetImage(cellStates[index]);
        stateSprite->SetColor(TBaseColor<int>{255, 255, 255, 255});
        stateSprite->SetScale(1.0f);
        stateSprite->SetPosition(cell->GetWorldPosition());
        stateSprite->Draw(false);
    }
    // The list is empty until the first Refresh, and a cell with nothing to show has an icon
    // without a sprite.
    if (static_cast<size_t>(index) >= cellIcons.size()) return;
    ItemIcon& icon = cellIcons[static_cast<size_t>(index)];
    if (!icon.sprite) return;
    DrawSlotPicture(*icon.sprite, vec2<float>(icon.x, icon.y), icon.color);
}

void RodadTablePanel::StopRodadEffect() {
    Send(Find(layout, "rodad_effect"), engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(false));
}
