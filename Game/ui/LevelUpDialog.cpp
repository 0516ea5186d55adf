/*
 * Grants the rewards of a new clan level and shows them in the "mess_levelup" layout. Open does
 * this in one pass: it draws resources from the candidate list, changes the World's amounts at
 * once, records each pair in awards and lets ShowAwards fill the slots from that record. Later a
 * recipe card opened by OnButton may lie above. While popup is set, Update and OnInput go to the
 * card instead of the base dialog, and Draw leaves the card to the dialog manager if that holds
 * it.
 */
#include "ui/LevelUpDialog.h"

#include <algorithm>
#include <string>

#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/SharedNames.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TextConverter.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "ui/RecipeDialog.h"
#include "world/World.h"

namespace {

// The totem counts too: the random loop in Open starts at awards.size(), so a totem level leaves
// room for one random award.
constexpr int kMaxAwards = 2;
constexpr float kGrowSeconds = 0.5f;
constexpr float kIconSide = 50.0f;
constexpr float kHintDelay = 0.3f;

// Takes null so that results of FindObject and FindByVar can go straight in; a layout without the
// element simply goes without the value.
void Send(engLayoutObject* object, int kind, const TaggedValue& value) {
    if (object) object->ApplyValue(kind, value);
}

std::wstring Wide(const std::string& text) { return TextConverter::Instance()->Utf8ToWide(text.c_str()); }

// Without a LevelConfig the answer is false, and the ordinary rules for candidates, totem and
// counts apply.
bool SandboxMode() {
    const LevelConfig* level = LevelConfig::PeekInstance();
    return level && level->IsSandboxMode();
}

// The fallback of 1 brings no totem, since (1 - 2) % 5 is -1 in C++, and its awards have a count
// of 1.
int ClanLevel() {
    const CharLevels* clan = CharLevels::PeekInstance();
    return clan ? clan->level : 1;
}

// A random award takes a resource the colony already works with: nothing
// kept for the profile, no clothes or weapons of the base kit, no stations.
bool IsOrdinaryCandidate(const ResourceType& resource) {
    if (resource.application == APPLICATION_NONE || resource.application == APPLICATION_MONEY) return false;
    if (HasAnyProperty(resource.properties, {PROPERTY_SAVE_PROFILE, PROPERTY_NO_SHOP, PROPERTY_BASE_CLOTH,
                                             PROPERTY_BASE_HELMET, PROPERTY_BASE_WEAPON, PROPERTY_NO_INV}))
        return false;
    if (HasAnyProperty(resource.properties, {PROPERTY_WORKSHOP, PROPERTY_WORKBENCH, PROPERTY_SMITHY, PROPERTY_LAB,
                                             PROPERTY_KITCHEN, PROPERTY_MILLSTONE, PROPERTY_TOTEM}))
        return false;
    // A resource without a producing recipe skips this test; with one, a single cleared flag of
    // the three bars it.
    if (const Recipe* recipe = resource.producingRecipe)
        if (!recipe->allowed || !recipe->enabled || !recipe->crafted) return false;
    // The World takes no amount of a resource this level lacks, so it would
    // be shown as an award without being granted.
    return resource.available;
}

// The spell's mana cost: the magic resource names a property, the first item
// type with it is the spell.
int ManaNumber(const World& world, const ResourceType& resource) {
    // Only the first named property counts. No name or no matching item gives 0, and the cast
    // drops a fraction, so 12.7 shows as 12.
    const std::vector<int32_t>& named = resource.properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
    if (named.empty()) return 0;
    const Item* spell = world.FindItemWithProperty(named.front());
    return spell ? static_cast<int>(spell->GetFloat(PROPERTY_USE_MANA, 1.0f, 0.0f)) : 0;
}

}  // namespace

LevelUpDialog::LevelUpDialog() : Dialog(true, "mess_levelup") {
    // Built only when the base constructor got a layout, which is why each use of hint tests it
    // first.
    if (layout) hint = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", kHintDelay, engLayoutHint::TRIGGER_REST_OR_PRESS));
}

LevelUpDialog::~LevelUpDialog() {
    // Hide comes before Reset because popup is null afterwards and the card could no longer be
    // reached through it; Update keeps the same order.
    if (popup) popup->Hide();
    popup.Reset();
    hint = SharedRef<engLayoutHint>();
}

std::vector<int32_t> LevelUpDialog::CollectCandidates() {
    std::vector<int32_t> out;
    const World* world = CurrentWorld;
    if (!world) return out;
    const bool sandbox = SandboxMode();
    for (const ResourceType& resource : world->resources) {
        // The sandbox draws from available mining resources alone and does not ask
        // IsOrdinaryCandidate.
        const bool fits = sandbox ? resource.application == APPLICATION_MINING && resource.available
                                   : IsOrdinaryCandidate(resource);
        // The distance from data() is the table index. This works only while the loop takes its
        // elements by reference; a copy would not lie in the table.
        if (fits) out.push_back(static_cast<int32_t>(&resource - world->resources.data()));
    }
    return out;
}

// Each call grants again, so it belongs to one level gain. Clearing awards forgets the record of
// the previous call, not the amounts already given.
void LevelUpDialog::Open() {
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("level_up", vec2<float>());
    vec2<int> origin;
    const Game* game = Game::PeekInstance();
    if (game && game->hud) game->hud->GetExpBarPosition(origin);
    openMode = 1;
    zoomStart = vec2<float>(static_cast<float>(origin.x), static_cast<float>(origin.y));
    zoomTime = kGrowSeconds;
    awards.clear();
    if (layout) {
        const int clanLevel = ClanLevel();
        Send(layout->FindObject("level"), engLayoutRequest::KIND_VALUE, TaggedValue(clanLevel));
        World* world = CurrentWorld;
        engLayoutObject* group = layout->FindObject("awards");
        // Without the group or a world nothing is granted, not even the totem.
        if (group && world) {
            std::vector<int32_t> candidates = CollectCandidates();
            const bool sandbox = SandboxMode();
            // (level - 2) divisible by 5: levels 2, 7, 12 ...
            if (!sandbox && (clanLevel - 2) % 5 == 0) {
                const int totem = world->FindResourceWithProperty(PROPERTY_TOTEM);
                world->ChangeResourceAmount(totem, 1, false);
                awards.emplace_back(totem, 1);
            }
            // Child 0 of the group is no award slot: an award needs a slot
            // to show in, or it would be granted unseen.
            for (int i = static_cast<int>(awards.size()); i + 1 < group->GetChildCount(); ++i) {
                // A group of three children lets i run over 0 and 1, which fill children 1 and 2.
                // The empty test must precede the draw, or the upper bound would be -1.
                if (i >= kMaxAwards || candidates.empty()) break;
                const int pick = RandomRange(0, static_cast<int>(candidates.size()) - 1);
                const int32_t resource = candidates[static_cast<size_t>(pick)];
                // Removing the drawn entry keeps the two random awards from being the same
                // resource.
                candidates.erase(candidates.begin() + pick);
                int count = 0;
                if (sandbox) {
                    count = RandomRange(1, 5);
                } else {
                    // Integer division: level 10 draws between 3 and 5, level 2 between 0 and 1.
                    // The outer max turns a drawn 0 into 1, so no award is empty.
                    const int a = clanLevel / 2;
                    const int b = clanLevel / 3;
                    count = std::max(1, RandomRange(std::min(a, b), std::max(a, b)));
                }
                world->ChangeResourceAmount(resource, count, false);
                awards.emplace_back(resource, count);
            }
            ShowAwards(group);
        }
        layout->ClearEvents();
    }
    Dialog::Open();
}

// Child k shows award k - 1, and children beyond the awards are hidden. CurrentWorld is
// dereferenced untested, so the caller must have checked it, as Open does.
void LevelUpDialog::ShowAwards(engLayoutObject* group) {
    const World& world = *CurrentWorld;
    for (int k = 1; k < group->GetChildCount(); ++k) {
        engLayoutObject* slot = group->GetChild(k);
        const size_t i = static_cast<size_t>(k - 1);
        // An index outside the resource table hides its slot instead of reading past the table.
        if (i >= awards.size() || !IsValidTypeIndex(world.resources, awards[i].first)) {
            Send(slot, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(false));
            continue;
        }
        const ResourceType& resource = world.resources[static_cast<size_t>(awards[i].first)];
        Send(slot, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(true));
        if (engLayoutObject* icon = slot->FindByVar("ico")) {
            Send(icon, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(resource.file));
            float scale = 1.0f;
            if (resource.mainImage) {
                const vec2<int> picture = resource.mainImage->GetSize();
                const float larger = static_cast<float>(std::max(picture.x, picture.y));
                // Shrinks only, and by one factor for both axes to keep the proportions: 200 x 100
                // gets 0.25, while 40 x 30 stays at 1. A picture of size 0 never reaches the
                // division.
                if (larger > kIconSide) scale = kIconSide / larger;
            }
            Send(icon, engLayoutRequest::KIND_SCALE, TaggedValue::FromList({TaggedValue(scale), TaggedValue(scale)}));
        }
        if (hint.Get()) hint->SetText(slot, Wide(resource.title));
        const bool magic = resource.properties.bits.Has(PROPERTY_MAGIC);
        // A spell shows its mana cost instead of a count.
        const std::string count = magic ? std::string() : std::to_string(awards[i].second);
        // The empty text is sent too, so a spell's slot does not keep a count from an earlier
        // Open.
        Send(slot->FindByVar("t"), engLayoutRequest::KIND_VALUE, TaggedValue::FromString(count));
        engLayoutObject* marker = slot->FindByVar("m");
        Send(marker, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(magic));
        if (magic && marker)
            Send(marker->FindByVar("c"), engLayoutRequest::KIND_VALUE, TaggedValue(ManaNumber(world, resource)));
    }
}

// Every path returns 0: a click here opens a card at most and gives the caller no answer.
int LevelUpDialog::OnButton(const engLayoutRequest& event) {
    // A press dragged off the slot before its release opens nothing.
    if (!event.IsUnclick() || !event.IsFrom("r") || !event.sender || !event.sender->IsHovered()) return 0;
    // The button's place among its siblings picks the recipe, so the order in the layout must
    // match recipeIndices. The range test has to come before the array is read.
    const int slot = event.sender->GetIndexInParent();
    if (slot < 0 || slot >= RECIPE_SLOTS) return 0;
    const World* world = CurrentWorld;
    const int recipe = recipeIndices[slot];
    if (!world || !IsValidRecipeIndex(world->recipes, recipe)) return 0;
    // A card still open is hidden before the assignment below replaces the only pointer this
    // dialog has to it.
    if (popup) popup->Hide();
    popup = new RecipeDialog("mess_recipe_new");
    popup->selectedResource = world->recipes[static_cast<size_t>(recipe)].product;
    // The zoom fields are set before Open, as in this dialog's own Open, here with the clicked
    // slot as the starting point.
    popup->openMode = 1;
    popup->zoomStart = event.sender->GetWorldPosition();
    popup->zoomTime = kGrowSeconds;
    popup->Open();
    return 0;
}

int LevelUpDialog::Update(float dt) {
    if (hint.Get()) hint->Update(dt);
    // With a card open the base Update does not run and the result stays 0, so this dialog cannot
    // finish underneath it. HASH_OK from the card removes it, and the base takes over on the next
    // call.
    if (!popup) return Dialog::Update(dt);
    if (popup->Update(dt) == static_cast<int>(HASH_OK)) {
        popup->Hide();
        popup.Reset();
    }
    return 0;
}

void LevelUpDialog::Draw() {
    // The base draws first so that the card ends up on top.
    Dialog::Draw();
    if (!popup) return;
    // A card the dialog manager holds is drawn by it, above this dialog;
    // drawn here as well its backdrop would darken the screen twice.
    const DialogManager* manager = DialogManager::PeekInstance();
    if (manager && std::find(manager->dialogs.begin(), manager->dialogs.end(), popup.Get()) != manager->dialogs.end())
        return;
    popup->Draw();
}

bool LevelUpDialog::OnInput(int kind, int x, int y) {
    // The hint follows the pointer even while a card is open. The card then gets the input
    // regardless of inputActive, which guards only the base dialog.
    if (hint.Get()) hint->OnPointer(kind, x, y);
    if (popup) return popup->OnInput(kind, x, y);
    return inputActive && Dialog::OnInput(kind, x, y);
}
