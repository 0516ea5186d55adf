// The in-game notices. Showing a notice plays the sound named for its kind;
// an empty name plays nothing.
#pragma once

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

class EventsManager {
public:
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

    // The sound of a notice kind; "" (nothing plays) for any other number.
    static constexpr const char* NoticeSound(int kind) {
        return kind >= 0 && kind < INFO_EVENT_KIND_COUNT ? NOTICE_SOUNDS[kind] : "";
    }
};
