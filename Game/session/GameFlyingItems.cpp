// Picking up dropped objects: the picture flies to the HUD with a trail,
// and a recipe or skill scroll opens its description over the paused game.
// The flights themselves: their update and their drawing.
#include "IEngine.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "objects/DynamicEntity.h"
#include "session/FlyingSprite.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "session/ValueAnimations.h"
#include "ui/FastPanelDialog.h"
#include "ui/RecipeDialog.h"
#include "world/World.h"

namespace {

// A null resource has no properties, so the result of GetResourceById can be passed in without a
// test.
bool Has(const ResourceType* resource, int property) {
    return resource && resource->properties.bits.Has(property);
}

void PlaySound(const char* name) { Sounds::Instance()->PlayByName(name, vec2<float>()); }

// Where an item flies: the inventory button (0) or the characters button (1).
vec2<float> ButtonPoint(const FastPanelDialog& hud, int target) {
    // Only target 1 means the characters button; any other value gets the inventory button.
    vec2<float> point;
    if (target == 1)
        hud.GetCharactersButtonPosition(point);
    else
        hud.GetInventoryButtonPosition(point);
    return point;
}

}  // namespace

// Sets up the whole flight at once: the sprite, its trail and its three animations. After that
// UpdateFlyingItems only moves time forward and decides when the entry may go. The move and the
// spin are given the same 1.3, while the growth from 0 to full size gets 0.3, so the item has its
// full size early in the flight.
void Game::StartFlyingItem(const ResourceType& resource, const vec2<float>& from, int target) {
    FlyingItem flying;
    // A picture of its own: the resource's is shared with every other view of it.
    flying.item = new FlyingSprite(resource.mainImage ? resource.mainImage->Clone() : nullptr);
    flying.target = target;
    // The size of the picture at full scale, 0.6 of a block. A block size of 40, which is also
    // assumed without a world, gives 24.
    flying.scale = 0.6f * static_cast<float>(world ? world->blockSize : 40);
    // No panel slot waits for this item: the range test in UpdateFlyingItems skips -1 and leaves
    // slotShown alone.
    flying.slot = -1;
    flying.layer = 1;
    flying.trail.reset(engParticleManager::Instance()->CreateEmitter("tail"));
    if (flying.trail) flying.trail->Start(from);
    const vec2<float> to = hud ? ButtonPoint(*hud, target) : vec2<float>();
    FlyingSprite& item = *flying.item;
    item.SetPosition(from);
    item.AddAnimation(new AniParabolaMove(from, to, 1.3f), 0.0f, false);
    item.AddAnimation(new AniRotate(1800.0f, 1.3f), 0.0f, false);
    item.AddAnimation(new AniScale(0.0f, 1.0f, 0.3f), 0.0f, false);
    flyingItems.push_back(std::move(flying));
}

// Marks the object taken before anything can fail, so even an unknown resource is used up. False
// means the item just flies and play goes on. True means a description card has opened, or that
// there was no resource or world to work with.
bool Game::PickUp(DynamicEntity& object, int x, int y) {
    object.taken = true;
    const ResourceType* resource = GetResourceById(object.resourceIndex);
    if (!resource || !world) return true;
    World& w = *world;
    StartFlyingItem(*resource, w.WorldToScreen(object.position), Has(resource, PROPERTY_SKILL_SCROLL) ? 1 : 0);
    // The old card is dropped first, so that the test further down finds a dialog only if this
    // pickup made one.
    recipeDialog.Reset();

    // A valid recipe index wins over the skill scroll property. An index outside the list is
    // treated as no recipe and falls through to the scroll test.
    if (object.recipeIndex >= 0 && object.recipeIndex < static_cast<int>(w.recipes.size())) {
        const int product = w.recipes[static_cast<size_t>(object.recipeIndex)].product;
        RecipeDialog* dialog = nullptr;
        if (Has(GetResourceById(product), PROPERTY_MAGIC)) {
            PlaySound("take_magic");
            dialog = new MagicDescDialog();
        } else {
            PlaySound("take_scroll");
            dialog = new RecipeDialog("mess_recipe_new");
        }
        // The card describes the product, and picking it up teaches it.
        dialog->enableOnShow = true;
        dialog->selectedResource = product;
        recipeDialog = dialog;
    } else if (Has(resource, PROPERTY_SKILL_SCROLL)) {
        // A skill scroll goes into the stock right here, by the index of the scroll itself. The
        // recipe branch adds nothing to the stock and only opens its card.
        PlaySound("take_bonus");
        recipeDialog = new SkillDescDialog(object.resourceIndex);
        w.ChangeResourceAmount(object.resourceIndex, 1, true);
    }
    if (!recipeDialog) return false;

    paused = true;
    recipeDialog->openMode = 1;
    recipeDialog->zoomStart = vec2<float>(static_cast<float>(x), static_cast<float>(y));
    recipeDialog->zoomTime = 0.5f;
    recipeDialog->Open();
    // The card remembers the mode it interrupts. This must come before the next line, or it would
    // remember Recipe and closing it would lead nowhere.
    recipeDialog->userValue = mode;
    mode = GameMode::Recipe;
    return true;
}

// An entry passes through stages: the sprite flies until it has arrived, the trail is told to
// stop, the last particles thin out, and then the entry is removed. The index moves on only when
// an entry stays, because a removal puts another entry in the same place and that one still needs
// its update.
void Game::UpdateFlyingItems(float dt) {
    for (size_t i = 0; i < flyingItems.size();) {
        FlyingItem& flying = flyingItems[i];
        // A pausable entry stands completely still while the game is paused, its pending sound
        // included.
        if (flying.pausable && paused) {
            ++i;
            continue;
        }
        if (flying.soundPending) {
            PlaySound("item_fly");
            flying.soundPending = false;
        }
        if (flying.item) flying.item->Update(dt);
        if (flying.trail) flying.trail->Update(dt);
        // An entry without a sprite counts as arrived and only waits for its trail.
        if (flying.item && !flying.item->arrived) {
            ++i;
            continue;
        }
        const bool trailRunning = flying.trail && flying.trail->GetState() == engParticleEmitterRef::PLAYING;
        // The button reacts once the trail no longer plays. Without a trail that is the very pass
        // in which the item arrives and is removed.
        if (hud && !trailRunning) {
            if (flying.target == 0) hud->PulseInventoryButton();
            if (flying.target == 1) hud->PulseCharactersButton();
        }
        if (trailRunning) {
            // The glints already shed fade out behind the arrived item.
            flying.trail->Stop(15);
            ++i;
            continue;
        }
        // With 5 live particles the entry still waits; with 4 it goes, and the few left vanish
        // with it.
        if (flying.trail && flying.trail->GetLiveCount() >= 5) {
            ++i;
            continue;
        }
        if (hud) {
            if (flying.slot >= 0 && flying.slot < FastPanelDialog::SLOT_COUNT) hud->slotShown[flying.slot] = true;
            hud->Refresh();
        }
        // The last entry fills the gap, which avoids shifting the rest but does not keep their
        // order. The test prevents an entry from being moved onto itself when it is the last.
        if (i + 1 < flyingItems.size()) flyingItems[i] = std::move(flyingItems.back());
        flyingItems.pop_back();
    }
}

// Draws the entries of one layer, each trail before its sprite so that the picture lies on top.
// The trail is moved to the sprite's current position here, not in the update.
void Game::DrawFlyingItems(int layer) {
    const TBaseColor<int> white(255, 255, 255, 255);
    for (FlyingItem& flying : flyingItems) {
        if (flying.layer != layer || !flying.item) continue;
        FlyingSprite& item = *flying.item;
        const vec2<float> offset = item.GetPosition();
        if (flying.trail) {
            flying.trail->position = offset;
            // No time passes: a step only when one is due, and stale quads rebuilt.
            flying.trail->Update(0.0f);
            flying.trail->Draw();
        }
        // Over the HUD an arrived item still shows until its trail is gone.
        if (layer == 0 && item.arrived) continue;
        if (layer == 0)
            DrawHelper::Instance()->SetColor(white);
        else if (g_Engine)
            g_Engine->SetColor(255, 255, 255, 255);
        Sprite* sprite = item.sprite.Get();
        if (!sprite) continue;
        sprite->SetPosition(offset);
        sprite->SetColor(white);
        sprite->SetAngle(item.GetAngle());
        // The size is cut down to whole pixels: scale 0.3 of a full size of 24 is 7.2 and is drawn
        // as 7.
        sprite->FitToSize(static_cast<float>(static_cast<int>(item.GetScale() * flying.scale)), false);
        sprite->Draw(false);
    }
}
