/*
 * Places a single horn and lets the player dismiss it. Cast first marks each existing horn removed
 * and only then decides whether a new one is made, so two are not left standing by a cast. The
 * close button lives in the horn's layout: Precache finds it, Render shows or hides it,
 * HandleCommand passes presses to the layout, and Update reads the resulting click.
 */
#include "objects/MHorn.h"

#include "IEngine.h"
#include "data/PropertyKeywords.h"
#include "framework/core/GlobalObjects.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"
#include "world/World.h"

MHorn::MHorn(const Item* type) : MTimeredSpell(type) {
    drawLayer = SpellCast::DRAW_LAYER;
    selectable = true;
    live.push_back(this);
}

bool MHorn::Cast(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    if (!world) return false;
    std::vector<ItemEntity*> horns;
    world->CollectEntitiesWithProperty(horns, PROPERTY_MAGIC_HORN);
    bool onCell = false;
    // The loop runs to the end even after a match, since every horn must go.
    for (ItemEntity* horn : horns) {
        horn->removed = 1;
        onCell |= horn->GetCell() == cell;
    }
    // Casting on the horn only silences it.
    if (onCell) return false;
    if (SpellCast::IsUnrevealed(*world, cell)) return SpellCast::Refuse(cell);
    SpellCast::PlaySound("spell_horn", cell);
    if (MHorn* horn = SpellCast::Create<MHorn>(type, cell))
        horn->lifetime = SpellCast::Lifetime(horn->item.Get(), DEFAULT_LIFETIME);
    return true;
}

bool MHorn::Precache() {
    // The base call comes after the precached test, so the button is looked up in the call that
    // does the building; later calls fall through to the plain base result.
    if (item && !precached && ItemEntity::Precache() && layout.Get()) {
        closeButton = layout.Get()->FindObject("close");
        return true;
    }
    return ItemEntity::Precache();
}

void MHorn::Render(const vec2<float>& offset) {
    // Before the button is used, so that it is known on the first frame drawn.
    Precache();
    if (closeButton) closeButton->SetFlag(engLayoutObject::FLAG_VISIBLE, selectable && selected);
    ItemEntity::Render(offset);
}

bool MHorn::HandleCommand(int kind, int x, int y) {
    if (kind != IEngine::MOUSE_LEFT_DOWN) return false;
    engLayout* own = layout.Get();
    if (!own) return false;
    return own->OnPointer(IEngine::MOUSE_LEFT_DOWN, vec2<int>(x, y));
}

bool MHorn::Update(float dt) {
    MTimeredSpell::Update(dt);
    engLayout* own = layout.Get();
    engLayoutRequest event;
    if (own && own->GetEventCount() > 0 && own->PopEvent(event) && event.IsClick() && event.IsFrom("close"))
        removed = 1;
    return true;
}
