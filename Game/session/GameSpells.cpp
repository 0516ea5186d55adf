// Spells: where one may be cast, what it costs, and paying for it.
#include <cmath>
#include <cstdlib>

#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "objects/Biome1CrystalEntity.h"
#include "objects/FlyAwayer.h"
#include "objects/ImpSummoning.h"
#include "objects/ItemEntity.h"
#include "objects/MCollect.h"
#include "objects/MCompas.h"
#include "objects/MExplosion.h"
#include "objects/MForest.h"
#include "objects/MHorn.h"
#include "objects/MLight.h"
#include "objects/MPortal.h"
#include "objects/MPortalBiome.h"
#include "objects/PyramidSpawnerEntity.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Weather.h"

namespace {

// The mana a cast took rises beside the cell in the mana bar's blue.
const TBaseColor<int> MANA_TEXT_COLOR(90, 170, 255, 255);

}  // namespace

float Game::SpellCost(float base, const vec2<int>& cell) const {
    if (!IsNetworkGame() && multiplayer != 1) return base;
    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    const float k = lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP) ? 0.4f : 1.0f;
    const vec2<int> home = world ? world->trackedCell : vec2<int>();
    const float d = (static_cast<float>(std::abs(home.y - cell.y)) * 0.035f +
                     static_cast<float>(std::abs(home.x - cell.x)) * 0.09f) *
                    k;
    return std::floor(base * std::pow(2.0f, d));
}

// Every check comes before the effect, and payment comes after it, so a refused or failed cast
// leaves mana, statistics, quests and research untouched.
void Game::CastSpell(const vec2<int>& cell, int resource) {
    if (!world) return;
    World& w = *world;
    const ResourceType* spell = GetResourceById(resource);
    if (!spell || !spell->properties.bits.Has(PROPERTY_MAGIC_ITEM)) return;
    // The first id listed under the resource's magic property is the spell kind. It finds the item
    // type that holds the mana price, and later picks the effect.
    const std::vector<int32_t>& kinds = spell->properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
    const int kind = kinds.empty() ? 0 : kinds.front();
    const Item* type = w.FindItemWithProperty(kind);
    if (!type) return;

    const float base = type->GetFloat(PROPERTY_USE_MANA, 1.0f, 0.0f);
    // The horn costs the same at any distance.
    const float cost = type->bits.Has(PROPERTY_MAGIC_HORN) ? base : SpellCost(base, cell);
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> centre(static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f);

    // No magic near the biome crystal, inside a pyramid, or without mana.
    if (const Biome1CrystalEntity* crystal = Biome1CrystalEntity::Current()) {
        const vec2<int> at = crystal->GetCell();
        const int dx = at.x - cell.x;
        const int dy = at.y - cell.y;
        // The squared distance avoids a root: offset (4, 5) gives 41 and is refused, while (7, 0)
        // gives 49 and is allowed. Cells the crystal itself covers are refused whatever their
        // distance from its own cell.
        if (crystal->OccupiesCell(cell) || dx * dx + dy * dy < 49) {
            ShowRefusalHint("NoMagic", centre);
            return;
        }
    }
    if (PyramidSpawnerEntity::IsInPyramid(cell)) {
        ShowRefusalHint("NoMagicPyramide", centre);
        return;
    }
    // Mana exactly equal to the cost is enough.
    if (mana < cost) {
        ShowRefusalHint("NoMana", centre);
        return;
    }
    const bool portal = kind == PROPERTY_MAGIC_PORTAL || kind == PROPERTY_MAGIC_PORTAL_BIOME ||
                        kind == PROPERTY_MAGIC_PORTAL_BIOME_GREEN;
    // An object of the same spell kind already on the cell ends the cast without a hint. Portals
    // skip this test.
    if (!portal) {
        for (const Ref<ItemEntity>& object : w.objects)
            if (object && object->OccupiesCell(cell) && object->item && object->item->bits.Has(kind)) return;
    }

    // Each effect reports whether it took place, and an unlisted kind leaves this false, so
    // nothing is charged for it.
    bool cast = false;
    switch (kind) {
        case PROPERTY_MAGIC_PORTAL:
            cast = MPortal::Cast(cell, type);
            break;
        case PROPERTY_MAGIC_PORTAL_BIOME:
        // Biome portals open at the tracked cell, although the price and the checks above used the
        // clicked one.
        case PROPERTY_MAGIC_PORTAL_BIOME_GREEN: cast = MPortalBiome::Cast(w.trackedCell, type); break;
        case PROPERTY_MAGIC_FIREBALL: cast = CastFireballAt(centre, type); break;
        case PROPERTY_MAGIC_ICEARROW: cast = CastIceArrowAt(centre, type); break;
        case PROPERTY_MAGIC_RAIN: cast = Weather::Instance()->Thunder(centre); break;
        case PROPERTY_MAGIC_LIGHT:
            cast = MLight::Cast(cell, type);
            break;
        case PROPERTY_MAGIC_FOREST:
            cast = MForest::Cast(type, cell, false);
            break;
        case PROPERTY_MAGIC_COMPAS:
            cast = MCompas::Cast(cell, type);
            break;
        case PROPERTY_MAGIC_HORN:
            cast = MHorn::Cast(cell, type);
            break;
        case PROPERTY_MAGIC_COLLECT:
            cast = MCollect::Cast(cell, type);
            break;
        case PROPERTY_MAGIC_EXPLOSION:
            cast = MExplosion::Cast(cell, type);
            break;
        case PROPERTY_MAGIC_IMP: cast = CastImps(cell, type); break;
        default: break;
    }
    if (!cast) return;

    // The text shows the cost rounded to the nearest whole number, so a cost of 0.5 or less, a
    // free spell included, shows none.
    if (cost > 0.5f) {
        FlyAwayer* text = new FlyAwayer();
        std::string amount = "- %1";
        FormatArgInt(amount, static_cast<int>(std::floor(cost + 0.5f)));
        text->AnimationContainer::SetColor(MANA_TEXT_COLOR);
        text->Entity::position = vec2<float>(centre.x + 20.0f, centre.y);
        text->Start(TextConverter::Instance()->Utf8ToWide(amount.c_str()));
        w.flyAwayers.push_back(Ref<FlyAwayer>(text));
    }
    // Paid in whole mana, the fraction dropped.
    const int paid = static_cast<int>(cost);
    AddMana(static_cast<float>(-paid));
    AddMatchStat(MATCH_STAT_SPELL_ENERGY, static_cast<float>(paid));
    QuestsManager::Instance()->OnGameEvent(QUEST_EVENT_CAST_SPELL, {TaggedValue(kind)});
    // A successful cast also counts towards the recipe that makes this spell, if it has one.
    if (Recipe* recipe = spell->producingRecipe) {
        ++recipe->rodadCount;
        recipe->AdvanceTechResearch(false);
    }
}
