// A game in play whose storage opens through the HUD's key, with a stock the
// test chooses: every other item emptied and every recipe put away, so that
// the storage lists exactly what the test gives it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/SpineLayoutManager.h"
#include "world/World.h"

namespace invtest {

// Every stock emptied and every recipe put away; then the first n items that
// may be shown, as plain items of that application kind with one unit each.
// Their indices.
inline std::vector<int> ListOnlyIn(World& world, size_t n, int application) {
    for (Recipe& recipe : world.recipes) {
        recipe.enabled = false;
        recipe.treeStart = false;
    }
    std::vector<int> picked;
    for (ResourceType& r : world.resources) {
        r.stock = 0;
        r.marked = false;
        r.unseen = false;
        const PropertyBits& bits = r.properties.bits;
        const bool plain = r.available && !bits.Has(PROPERTY_BASE_CLOTH) && !bits.Has(PROPERTY_BASE_WEAPON) &&
                           !bits.Has(PROPERTY_NO_INV) && !bits.Has(PROPERTY_MAGIC) &&
                           !bits.Has(PROPERTY_INFINITY_COUNT) && !bits.Has(PROPERTY_SHINE) && r.mainImage;
        if (plain && picked.size() < n) {
            r.application = application;
            r.stock = 1;
            r.neverGained = false;
            picked.push_back(r.index);
        } else if (r.application == application && application != APPLICATION_NONE) {
            // Kept out of the tab under test.
            r.application = APPLICATION_NONE;
        }
    }
    return picked;
}

class StorageInPlayTest : public gametest::PlayingGameTest {
protected:
    StorageInPlayTest() = default;
    explicit StorageInPlayTest(bool nullDevice) : PlayingGameTest(nullDevice) {}
    ~StorageInPlayTest() override {
        InventoryDialog::currentTab = -1;
        InventoryDialog::itemsPerPage = 20;
    }

    static constexpr int KEY_I = 73;
    static constexpr int KEY_ESCAPE = 27;

    void PressKey(int key) {
        game->OnKey(key, true);
        game->OnKey(key, false);
    }

    // The storage as the key opens it, after one frame of play.
    InventoryDialog* OpenStorage() {
        // The panel shows as it does after the main menu's "continue".
        if (game->hud && !game->hud->IsShown()) game->hud->Open();
        PressKey(KEY_I);
        Step(1);
        return game->inventoryDialog.Get();
    }

    std::vector<int> ListOnly(size_t n, int application) { return ListOnlyIn(*game->world, n, application); }

    engLayout* StorageLayout() const { return game->inventoryDialog ? game->inventoryDialog->GetLayout() : nullptr; }
    engLayoutObject* Find(const char* var) const {
        engLayout* layout = StorageLayout();
        return layout ? layout->FindObject(var) : nullptr;
    }
    bool Visible(const char* var) const {
        engLayoutObject* object = Find(var);
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    engLayoutObject* TabButton(int tab) const {
        engLayoutObject* group = Find("tab_group");
        return group ? group->GetChild(tab) : nullptr;
    }
    engLayoutObject* Slot(int s) const {
        engLayoutObject* group = Find("inv_group");
        return group ? group->GetChild(s) : nullptr;
    }
    // The amount shown by slot s; "?" without the text.
    std::string SlotCount(int s) const {
        engLayoutObject* slot = Slot(s);
        auto* text = slot ? dynamic_cast<engLayoutText*>(slot->FindByVar("inv_count")) : nullptr;
        if (!text) return "?";
        const wchar_t* shown = text->GetArgument(1);
        return shown ? testsupport::Narrow(shown) : "";
    }
    // The screen point of an object's centre.
    static vec2<int> PointOf(engLayoutObject* object) {
        const vec2<float> at = object ? object->GetWorldPosition() : vec2<float>();
        return vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // A press and release on the object, the pointer brought there first.
    void Click(engLayoutObject* object) {
        const vec2<int> at = PointOf(object);
        game->OnPointer(10, at.x, at.y);
        game->OnPointer(4, at.x, at.y);
        game->OnPointer(1, at.x, at.y);
        Step(1);
    }
    // A drag from one object to another through the dialog manager.
    void Drag(engLayoutObject* from, engLayoutObject* to) {
        const vec2<int> a = PointOf(from);
        const vec2<int> b = PointOf(to);
        game->OnPointer(10, a.x, a.y);
        game->OnPointer(4, a.x, a.y);
        for (int i = 1; i <= 4; ++i) game->OnPointer(12, a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4);
        game->OnPointer(1, b.x, b.y);
        Step(1);
    }
};

}  // namespace invtest
