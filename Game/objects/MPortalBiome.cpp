/*
 * Casting and closing of a multiplayer portal. Cast runs its refusal checks first, then marks a
 * standing portal as removed, creates the new one and opens the multiplayer settings. From then on
 * Update drives the portal: it counts the time down, turns a click into an invitation entry, and
 * sets expired once the dialog is closed and the lobby is idle. Expiry set at the end of one
 * update becomes removal at the start of the next. The file-wide pointer follows whichever portal
 * updated last.
 */
#include "objects/MPortalBiome.h"

#include <string>
#include <vector>

#include "data/PropertyKeywords.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/ui/engInput.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "objects/ItemLooks.h"
#include "objects/MainWarehouseEntity.h"
#include "session/ActionMenu.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

MPortalBiome* g_current = nullptr;

bool IsBiomePortalType(const Item* type) {
    return type && (type->bits.Has(PROPERTY_MAGIC_PORTAL_BIOME) || type->bits.Has(PROPERTY_MAGIC_PORTAL_BIOME_GREEN));
}

// Shows the hint at the mouse pointer in screen coordinates, not at a world position, with count
// formatted into the localized text.
void RefuseAtPointer(Game& game, const char* key, int count) {
    HintRequest request;
    request.layout = game.hud ? game.hud->GetLayout() : nullptr;
    const vec2<int> pointer = engInput::Instance()->pointer;
    request.position = vec2<float>(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    request.anchor = HelpItem::ANCHOR_SCREEN;
    request.name = "Help";
    request.text = LocalizeUtf8(key);
    FormatArgInt(request.text, count);
    Helper::Instance()->ShowHint(request, 3.0f);
}

}  // namespace

// Clears the current pointer, so Current() gives null until some portal runs its next Update.
MPortalBiome::MPortalBiome(const Item* type)
    : MTimeredSpell(type, type ? type->GetFloat(PROPERTY_TIME, 0.0f, DEFAULT_LIFETIME) : DEFAULT_LIFETIME) {
    g_current = nullptr;
    drawLayer = 80;
    // A click on the portal marks it; its update offers the invitation.
    selectable = true;
    spine = MakeNamedSpine(SpellParam(type, "waiting"));
    if (spine) spine->SetAnimationByName(SpellParam(type, "waiting_ani").c_str(), true);
}

MPortalBiome::~MPortalBiome() {
    // Another portal may have updated since and taken the pointer over, so only its own entry is
    // cleared.
    if (g_current == this) g_current = nullptr;
}

MPortalBiome* MPortalBiome::Current() { return g_current; }

bool MPortalBiome::Cast(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    Game* game = Game::PeekInstance();
    if (!world) return false;
    const vec2<float> centre = world->CellCenter(cell);

    const int radius = type ? static_cast<int>(type->GetFloat(PROPERTY_RADIUS, 0.0f, DEFAULT_RADIUS)) : DEFAULT_RADIUS;
    // The radius was cut to a whole number, so 5.9 counts as 5. A blocked cell and one out of
    // sight share the same hint.
    if (world->IsBlocked(cell.x, cell.y, false, false, vec2<int>()) || SpellCast::IsOutOfSight(*world, cell, radius)) {
        if (game) game->ShowRefusalHint("TooFar", centre);
        return false;
    }
    if (AIManager::Instance()->CountLivingWorkers() < MIN_DWARVES) {
        if (game) RefuseAtPointer(*game, "DwarfsSoFew", MIN_DWARVES);
        return false;
    }
    const MainWarehouseEntity* home = MainWarehouseEntity::Current();
    // Without a main warehouse this check is passed over; only one that exists and lacks the
    // upgrade refuses the cast.
    if (home && !home->upgraded) {
        if (game) game->ShowRefusalHint("UpgradeNeed", centre);
        return false;
    }

    // One portal at a time: the newest replaces the one standing.
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && !object->removed && IsBiomePortalType(object->item.Get())) {
            // Only marked here, and before CreateEntity runs, so the search cannot pick the portal
            // about to be made.
            object->removed = 1;
            break;
        }
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("spell_portal", centre);
    if (game) game->CenterCameraOnCell(cell, false);
    // Replaces the lifetime set by the constructor: both read the type's time property, but the
    // fallback here is 60 instead of 180.
    if (auto* portal = dynamic_cast<MPortalBiome*>(world->CreateEntity(type, cell)))
        portal->lifetime = type ? type->GetFloat(PROPERTY_TIME, 0.0f, CAST_LIFETIME) : CAST_LIFETIME;
    if (game) {
        // The open dialog keeps the portal alive: with no dialog and an idle lobby, Update would
        // expire it on its first run.
        game->OpenMultiplayerSettingsDialog();
        if (game->hud) {
            // The same -1 that Update wants to see before it offers the menu on a click.
            game->hud->armed = -1;
            game->hud->Refresh();
        }
    }
    return true;
}

bool MPortalBiome::Update(float dt) {
    g_current = this;
    CountDown(dt);
    ItemEntity::Update(dt);
    if (spine) spine->Update(false, dt);
    // Leaving here also means the lobby check below, with its Leave call, does not run again for
    // an expired portal.
    if (expired) {
        removed = 1;
        return true;
    }
    Game* game = Game::PeekInstance();
    if (!game) return true;

    if (selected) {
        // Consumed even while the hud has something armed, so such a click is dropped rather than
        // answered later.
        selected = false;
        if (!game->hud || game->hud->armed == -1) {
            // A menu already open is reused and gets the entry added to it.
            if (!game->actionMenu) game->actionMenu = new ActionMenu(GetCell(), 1);
            ActionMenuEntry invite;
            invite.kind = ActionMenuEntry::INVITE_FRIEND;
            game->actionMenu->AddEntry(invite);
        }
    }

    // Once the settings are closed and no match is being looked for or
    // played, the portal has done its work.
    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (!game->multiplayerDialog && (!lobby || (!lobby->IsSearching() && !lobby->HasSession()))) {
        expired = 1;
        if (lobby) lobby->Leave();
    }
    return true;
}

void MPortalBiome::DrawImages(const vec2<float>& scroll) {
    if (!spine) return;
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
}

void MPortalBiome::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    if (!spine) return;
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    const float b = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 0.0f;
    // The spine is drawn two blocks above the entity's position: with 32-pixel blocks, 64 pixels
    // higher.
    DrawItemSpine(spine.Get(), vec2<float>(position.x + scroll.x, position.y + scroll.y - 2.0f * b));
}

bool MPortalBiome::HitTest(const vec2<float>& point) const {
    const World* world = CurrentWorld;
    if (!world || world->blockSize <= 0) return false;
    const float b = static_cast<float>(world->blockSize);
    // Compares whole cells: with 32-pixel blocks, point (70, 40) falls in cell (2, 1). The size
    // check above keeps the division from hitting zero.
    return static_cast<int>(point.x / b) == GetCell().x && static_cast<int>(point.y / b) == GetCell().y;
}

bool MPortalBiome::Load(engFile& stream) {
    // The base data is still read in full, so the stream stands after this entry for whatever is
    // loaded next.
    const bool read = MTimeredSpell::Load(stream);
    removed = 1;
    return read;
}
