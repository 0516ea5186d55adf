// The rules of the content check's source scan: which functions look up
// which kind of shipped name, and the few places where a name reaches its
// lookup by a way the scan cannot follow by itself.
//
// A function that hands one of its parameters on to a lookup is a lookup
// itself; the scan finds such wrappers on its own, so only the lookups at
// the bottom are listed here.
#pragma once

#include "ContentCheck.h"

namespace contentcheck {

// A call of function looks up the name its argument (counted from 0)
// stands for. A rule with a file applies to the calls in the files whose
// path ends so, and there takes the place of the rules without one. A
// numbered rule's name is a prefix the code completes with a number. A
// literal-only rule takes only literals written in the call (for a name
// many classes use); a hashed rule only names handed over hashed (for a
// name one class takes hashed and others plain).
struct CallRule {
    const char* function;
    int argument;
    Kind kind;
    const char* file = nullptr;
    bool numbered = false;
    bool literalOnly = false;
    bool hashed = false;
};

inline const CallRule kCallRules[] = {
    {"FindResourceIndex", 0, Kind::Resource},
    {"GiveResourceByName", 0, Kind::Resource},
    {"FindBlockTypeIndex", 0, Kind::Block},
    {"FindItem", 0, Kind::Item},
    {"FindEntityByItem", 0, Kind::Item},
    {"ObjectsOfItem", 1, Kind::Item},
    {"FindRecipe", 0, Kind::Recipe},
    {"FindRecipeIndex", 0, Kind::Recipe},
    {"CreateCreature", 0, Kind::Creature},
    {"IsCreatureEnabled", 0, Kind::Creature},
    {"ResolveCreatureBinding", 0, Kind::Creature},
    {"GetCreatureNode", 0, Kind::Creature},
    {"CreateWorker", 0, Kind::Creature},
    // The registry of skeletons; in the frame animator the same name finds
    // a frame animation.
    {"FindAnimation", 0, Kind::Skeleton, nullptr, false, false, true},
    {"FindAnimation", 0, Kind::FrameAnimation, "session/Animator.cpp", false, false, true},
    {"Spawn", 0, Kind::Effect},
    {"CreateEmitter", 0, Kind::Effect},
    {"LoadEmitter", 0, Kind::Effect},
    {"PlayByName", 0, Kind::Sound},
    {"GetSound", 0, Kind::Sound},
    {"StopByName", 0, Kind::Sound},
    {"Dialog", 1, Kind::Layout},
    {"Load", 0, Kind::Layout, nullptr, false, true},
    {"LocalizeUtf8", 0, Kind::Text},
    {"LocalizeWide", 0, Kind::Text},
    {"Localize", 0, Kind::Text},
    {"StartTutorialStepByName", 0, Kind::TutorialStep},
    {"FindTutorialStep", 0, Kind::TutorialStep},
    {"FindWishByName", 0, Kind::Wish},
    {"CollectNumberedWishes", 0, Kind::Wish, nullptr, true},
    {"FindTechNodeByHash", 0, Kind::Technology},
    {"Find", 0, Kind::Border, "world/WorldDayCycle.cpp"},
    {"FindResourceWithProperty", 0, Kind::ResourceProperty},
    {"ResourcesWithProperty", 0, Kind::ResourceProperty},
    {"FindItemWithProperty", 0, Kind::ItemProperty},
    {"FindEntityWithProperty", 0, Kind::ItemProperty},
    {"CollectEntitiesWithProperty", 1, Kind::ItemProperty},
    {"GetPropertyValue", 0, Kind::SkillProperty},
    {"FindByProperty", 0, Kind::SkillProperty},
    {"BlockTypesWithProperty", 0, Kind::BlockProperty},
    {"CollectCellsWithProperty", 0, Kind::BlockProperty},
};

// A name the code compares a loaded name with, rather than looking it up.
struct MentionRule {
    const char* file;
    const char* literal;
    Kind kind;
};

inline const MentionRule kMentionRules[] = {
    // The achievements count these resources.
    {"world/World.cpp", "bone", Kind::Resource},
    {"world/World.cpp", "brains", Kind::Resource},
    {"world/World.cpp", "gold", Kind::Resource},
    // The club starts the tutorial's equipment steps.
    {"ui/CharInvDialogActions.cpp", "club", Kind::Resource},
    {"framework/core/SharedNames.h", "club", Kind::Resource},
    // An old save's misspelt skill reads as this one.
    {"dwarves/Skills.cpp", "miner", Kind::Skill},
    // The cave goblins' graves and the home a client builds.
    {"world/WorldTypes.cpp", "cave_gravestone", Kind::Block},
    {"net/BaseServer.cpp", "home_enemy", Kind::Item},
    {"world/WorldSetup.cpp", "home", Kind::Item},
};

// The values a function returns are names of the kind.
struct ReturnRule {
    const char* file;
    const char* function;
    Kind kind;
};

inline const ReturnRule kReturnRules[] = {
    {"dwarves/Skills.cpp", "StationSkill", Kind::SkillProperty},
    {"ui/StartDialog.cpp", "LayoutName", Kind::Layout},
};

// A literal the code completes with a number, counting from firstNumber,
// to make the names it looks up: the first must exist.
struct NumberedName {
    const char* file;
    const char* prefix;
    int firstNumber;
};

inline const NumberedName kNumberedNames[] = {
    {"world/WorldData.cpp", "gfx/level_tiles/cracks/crack", 1},
    {"fauna/CaveGoblinSpawner.cpp", "cave_goblins_hatch", 1},
};

// A literal that is only part of a name made at run time from data; the
// data's own references cover what completes it.
struct RunTimeName {
    const char* file;
    const char* literal;
};

inline const RunTimeName kRunTimeNames[] = {
    {"world/WorldEntities.cpp", "_fake"},
};

// A literal handed to a lookup function that names nothing of the kind the
// rule gives (an argument of another meaning).
struct PassedLiteral {
    const char* file;
    const char* literal;
};

inline const PassedLiteral kPassedLiterals[] = {
    // Saves, not layouts, loaded by name.
    {"session/GameSaveSlots.cpp", "/saves/quick.sav"},
    {"ui/OptionsDialog.cpp", "saves/pakslot"},
    {"ui/OptionsDialog.cpp", ".sav"},
};

}  // namespace contentcheck
