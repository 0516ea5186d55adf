// The pop-up of commands offered at a clicked cell or object: up to four
// entries, each labelled, greyed when not available, and carried out when
// the player clicks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/EntityMessage.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class IEnemyBase;
class ItemEntity;
class engLayout;

struct ActionMenuEntry {
    enum : int32_t {
        REMOVE = 0,
        REMOVE_BACK = 1,
        REMOVE_FRONT = 2,
        DIG = 3,
        CUT = 4,
        GATHER_WATER = 5,
        FISHING = 6,
        USE = 7,
        SELECT_WORKER = 8,
        ENTER_SHOP = 9,
        BUILD = 10,
        REPLACE_FRONT = 11,
        REPLACE_BACK = 12,
        CATCH = 13,
        KILL = 14,
        TO_CUT = 15,
        INVITE_FRIEND = 16,
        RETURN_TO_HOME = 17,
        TO_FREE = 18,
    };

    int32_t kind = DIG;
    // What the command applies to (a block or object name); may be empty.
    std::string name;
    bool enabled = true;
    // Shown in parentheses after the label, as it is.
    std::string extra;
    // A number the command takes (a resource index).
    EntityMessage payload;
    // The creature or object the command works on.
    Ref<IEnemyBase> creature;
    Ref<ItemEntity> object;
};

class ActionMenu : public ReferenceCount {
public:
    static constexpr int SHOWN_ENTRIES = 4;

    // Mode 1: position is a cell; mode 0: a screen point.
    ActionMenu(const vec2<int>& position, int mode);
    ~ActionMenu() override;

    // A second dig entry is not added.
    void AddEntry(const ActionMenuEntry& entry);
    int GetEntryCount() const { return static_cast<int>(entries.size()); }
    // One frame; true once an entry was clicked, enabled or not: the owner
    // then closes the menu.
    bool Update(float dt);
    // The layout takes the pointer event; true when it took it.
    bool OnPointer(int kind, int x, int y);
    void Draw();
    virtual void OnCommand(const ActionMenuEntry& entry);

    // The label of entry i (0-based) with its extra text, as shown.
    std::string ComposeLabel(size_t i) const;

    std::vector<ActionMenuEntry> entries;
    std::unique_ptr<engLayout> layout;
    vec2<int> position;
    bool built = false;
    int32_t mode = 1;

private:
    void Build();
    void PlaceTarget();
    // Whether the remove (kinds 1, 2) or the replace (11, 12) entries
    // name their side.
    bool NeedsSideLabels(bool replace) const;
};
