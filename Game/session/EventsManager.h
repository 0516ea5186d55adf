// The in-game notices: things that happen in the colony while the player
// looks elsewhere are posted as InfoEvents; the HUD's "events" panel shows
// one icon per kind, newest kind on top, with a count, and a click on an
// icon moves the view to the event. Showing an icon plays the sound named
// for its kind; an empty name plays nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class ParcelEntity;
class engLayout;
class engLayoutObject;
class engLayoutRequest;

enum InfoEventKind {
    INFO_EVENT_BATTLE = 0,
    INFO_EVENT_BUILD_HOUSE = 1,
    INFO_EVENT_CRASH_HOUSE = 2,
    INFO_EVENT_HUNGRY = 3,
    INFO_EVENT_INWATER = 4,
    INFO_EVENT_LOW_HEALT = 5,
    INFO_EVENT_NEW = 6,
    INFO_EVENT_TASK_NEW = 7,
    INFO_EVENT_TASK_COMPLETE = 8,
    INFO_EVENT_HOUSE_ATTACK = 9,
    INFO_EVENT_STUCK = 10,
    INFO_EVENT_PACKAGE = 11,
    INFO_EVENT_NEW_STORE = 12,
    INFO_EVENT_DIE = 13,
    INFO_EVENT_SIEGE = 14,
    INFO_EVENT_NEW_CREATURE = 15,
    INFO_EVENT_BUILDING_ATTACK = 16,
    INFO_EVENT_MONSTER_WAVE = 17,
    INFO_EVENT_DWARF_DIE = 18,
    INFO_EVENT_AIR_ATTACK = 19,
    INFO_EVENT_KIND_COUNT = 20,
};

class InfoEvent : public ReferenceCount {
public:
    static constexpr float NEVER_EXPIRES = -1.0f;

    // The valid time comes from the kind.
    InfoEvent(int kind, const vec2<int>& cell);
    InfoEvent(const InfoEvent&) = delete;
    InfoEvent& operator=(const InfoEvent&) = delete;
    ~InfoEvent() override = default;

    // Whether the cause still holds.
    virtual bool IsActive() const { return shown; }
    // The player clicked the event's icon.
    virtual void OnOpened() {}
    virtual vec2<int> GetCell() const { return cell; }
    // Whether the other event describes the same thing.
    virtual bool SameAs(const InfoEvent& other) const {
        (void)other;
        return false;
    }

    // Seconds an event of the kind stays listed; NEVER_EXPIRES for "task_new".
    static float ValidTimeOf(int kind);

    int32_t kind = 0;
    // (0, 0) stands for no place.
    vec2<int> cell;
    // Counted on the panel.
    bool shown = true;
    float validTime = 0.0f;
    float age = 0.0f;
    // Seconds it stays once it is no longer active.
    float linger = 3.0f;
    // The age at which it was last shown.
    float lastShown = 0.0f;
};

// A siege began: always active, never the same as another, listed 5 s.
class SiegeEvent : public InfoEvent {
public:
    SiegeEvent() : InfoEvent(INFO_EVENT_SIEGE, vec2<int>(0, 0)) {}
    bool IsActive() const override { return true; }
};

// A player's building attacked out of sight: placed at the attacker's cell;
// another attack on the same cell is the same event.
class BuildingAttackEvent : public InfoEvent {
public:
    explicit BuildingAttackEvent(const vec2<int>& at) : InfoEvent(INFO_EVENT_BUILDING_ATTACK, at) {}
    // Listed until its valid time runs out, seen or not.
    bool IsActive() const override { return true; }
    bool SameAs(const InfoEvent& other) const override { return other.kind == kind && other.GetCell() == cell; }
};

// A parcel dropped near home: active while it holds the parcel, placed
// where the parcel now is.
class PackageEvent : public InfoEvent {
public:
    explicit PackageEvent(ParcelEntity* parcel);
    ~PackageEvent() override;
    bool IsActive() const override;
    vec2<int> GetCell() const override;
    bool SameAs(const InfoEvent& other) const override;

    // Counted; null without a parcel.
    ParcelEntity* parcel = nullptr;
};

class EventsManager : public ReferenceCount, public IInstance<EventsManager> {
public:
    // Indexed by InfoEventKind; also the names of the kinds' panel icons.
    static constexpr const char* KIND_NAMES[INFO_EVENT_KIND_COUNT] = {
        "battle",   "build_house",   "crash_house",     "hungry",       "inwater",   "low_healt",  "new",
        "task_new", "task_complete", "house_attack",    "stuck",        "package",   "new_store",  "die",
        "siege",    "new_creature",  "building_attack", "monster_wave", "dwarf_die", "air_attack",
    };
    // Indexed by InfoEventKind; the names are those of the sound files.
    static constexpr const char* NOTICE_SOUNDS[INFO_EVENT_KIND_COUNT] = {
        "enemy_attack",
        "build_rady",
        "",
        "",
        "",
        "new_event",
        "new_event",
        "new_quest",
        "quest_completed",
        "enemy_attack",
        "",
        "new_event",
        "",
        "enemy_attack",
        "",
        "",
        "",
        "new_event",
        "enemy_attack",
        "enemy_attack",
    };
    // Height of the panel when the layout has no "events" object.
    static constexpr float DEFAULT_PANEL_HEIGHT = 450.0f;

    // The sound of a notice kind; "" (nothing plays) for any other number.
    static constexpr const char* NoticeSound(int kind) {
        return kind >= 0 && kind < INFO_EVENT_KIND_COUNT ? NOTICE_SOUNDS[kind] : "";
    }

    struct KindRecord {
        std::string name;
        int32_t count = 0;
    };

    // Without a panel, as the lazy Instance makes it: logged, and it takes
    // no events.
    EventsManager();
    // Becomes the current instance; panel is not owned.
    explicit EventsManager(engLayout* panel);
    EventsManager(const EventsManager&) = delete;
    EventsManager& operator=(const EventsManager&) = delete;
    ~EventsManager() override = default;

    // Takes ownership of a new event; drops it while switched off, for a
    // house event before any block was built, and when an equal event of
    // its kind is listed.
    void AddEvent(InfoEvent* event);
    void RemoveKind(int kind);
    // Shown events of the kind whose cell centre is on screen.
    int CountVisibleEvents(int kind) const;
    // A click on the panel: the newest shown event of the clicked kind.
    void OnPanelClick(const engLayoutRequest& event);
    void Update(float dt);

    // Oldest first.
    std::vector<Ref<InfoEvent>> events;
    bool enabled = false;
    bool panelUpToDate = false;
    engLayout* panel = nullptr;
    std::vector<KindRecord> kinds;

private:
    void RebuildPanel();
    void PopIcon(engLayoutObject* icon, int kind);
};
