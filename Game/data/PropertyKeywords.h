// The property keywords of the game data: every word a "properties"
// attribute may list, with the fixed id that code tests it by. The ids are
// bit numbers of a property set, so they never change; the data files carry
// the words, exactly as spelt here (misspellings included).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/HashStringBase.h"

// X(id, NAME, "word") for each keyword, in id order. Id 74 has no word.
#define TOLVANE_PROPERTY_KEYWORDS(X) \
    X(1, SPEED, "speed") \
    X(2, ATTACK, "attack") \
    X(3, SATIETY, "satiety") \
    X(4, COMFORT, "comfort") \
    X(5, BUILD, "build") \
    X(6, ARMOR, "armor") \
    X(7, TABLE, "table") \
    X(8, KITCHEN, "kitchen") \
    X(9, LAB, "lab") \
    X(10, WORKSHOP, "workshop") \
    X(11, SMITHY, "smithy") \
    X(12, WORKBENCH, "workbench") \
    X(13, MILLSTONE, "millstone") \
    X(14, ANI_BY_USER, "ani_by_user") \
    X(15, SCALE_YAXIS, "scale_yaxis") \
    X(16, SCALE_XAXIS, "scale_xaxis") \
    X(17, SCALE, "scale") \
    X(18, EXTRACT_RANDOM, "extract_random") \
    X(19, CREATURE, "creature") \
    X(20, TIME, "time") \
    X(21, TREE, "tree") \
    X(22, HEALT, "healt") \
    X(23, TRAP, "trap") \
    X(24, MISSILE, "missile") \
    X(25, NO_BREAK, "no_break") \
    X(26, FALL, "fall") \
    X(27, DIG, "dig") \
    X(28, DOOR, "door") \
    X(29, LIGHT, "light") \
    X(30, SWITCH, "switch") \
    X(31, BASE_CLOTH, "base_cloth") \
    X(32, BASE_HELMET, "base_helmet") \
    X(33, BASE_WEAPON, "base_weapon") \
    X(34, BED, "bed") \
    X(35, PLANT, "plant") \
    X(36, SEED, "seed") \
    X(37, ROOTS, "roots") \
    X(38, WATER, "water") \
    X(39, TOTEM, "totem") \
    X(40, WOODEN, "wooden") \
    X(41, BRICKEN, "bricken") \
    X(42, STONY, "stony") \
    X(43, METALLIC, "metallic") \
    X(44, FACE_MOOD1, "face_mood1") \
    X(45, FACE_MOOD2, "face_mood2") \
    X(46, FACE_MOOD3, "face_mood3") \
    X(47, FACE_MOOD4, "face_mood4") \
    X(48, FACE_MOOD5, "face_mood5") \
    X(49, DROP_RAIN, "drop_rain") \
    X(50, FISH_TACKLE, "fish_tackle") \
    X(51, ELEVATOR, "elevator") \
    X(52, CREEP_PLANT, "creep_plant") \
    X(53, PREDATOR_PLANT, "predator_plant") \
    X(54, RAIL, "rail") \
    X(55, BUILDONP, "buildonp") \
    X(56, TROLLEY, "trolley") \
    X(57, TROLLEY_SWITCH, "trolley_switch") \
    X(58, GRAVE, "grave") \
    X(59, PATH_PERMEABLE, "path_permeable") \
    X(60, APPLY_TOOL1, "apply_tool1") \
    X(61, APPLY_TOOL2, "apply_tool2") \
    X(62, NODIG_UNDER, "nodig_under") \
    X(63, ALIGN, "align") \
    X(64, DRAW_ALIGN, "draw_align") \
    X(65, DIAGONAL, "diagonal") \
    X(66, CRASH_BACK, "crash_back") \
    X(67, LADDER, "ladder") \
    X(68, DEAD_RADIUS, "dead_radius") \
    X(69, DEAD_RADIUS_X, "dead_radius_x") \
    X(70, DEAD_RADIUS_Y, "dead_radius_y") \
    X(71, WAREHOUSE, "warehouse") \
    X(72, GOBLINS_CAMP, "goblins_camp") \
    X(73, FROSTLING_CAMP, "frostling_camp") \
    X(75, REMOVABLE, "removable") \
    X(76, WEB, "web") \
    X(77, PROP, "prop") \
    X(78, PROPS, "props") \
    X(79, ROTATE_TO_BLOCK, "rotate_to_block") \
    X(80, WATER_PERMEABLE, "water_permeable") \
    X(81, MIRRORX, "mirrorx") \
    X(82, MIRRORY, "mirrory") \
    X(83, COLLIDE, "collide") \
    X(84, OFFSET, "offset") \
    X(85, DRAW_OFFSET_Y, "draw_offset_y") \
    X(86, DRAW_OFFSET_X, "draw_offset_x") \
    X(87, DRAW_ALL, "draw_all") \
    X(88, CAN_FALL, "can_fall") \
    X(89, FALL_LINK, "fall_link") \
    X(90, FALL_SLIPS, "fall_slips") \
    X(91, STAGING, "staging") \
    X(92, STAYON, "stayon") \
    X(93, MAGIC_PORTAL, "magic_portal") \
    X(94, MAGIC_IMP, "magic_imp") \
    X(95, MAGIC, "magic") \
    X(96, ELIXIR, "elixir") \
    X(97, MANA, "mana") \
    X(98, INFINITY_COUNT, "infinity_count") \
    X(99, USE_MANA, "use_mana") \
    X(100, MAGIC_ITEM, "magic_item") \
    X(101, BEWARE, "beware") \
    X(102, VIP, "vip") \
    X(103, USER_ENTITY, "user_entity") \
    X(104, HELL_PORTAL, "hell_portal") \
    X(105, DISTANCE, "distance") \
    X(106, LOOP, "loop") \
    X(107, SEQ, "seq") \
    X(108, SIGN, "sign") \
    X(109, INVISIBLE, "invisible") \
    X(110, NO_SHOP, "no_shop") \
    X(111, MONEY, "money") \
    X(112, WAVE_IDX, "wave_idx") \
    X(113, WAVE_IDX1, "wave_idx1") \
    X(114, MAX_HEIGHT, "max_height") \
    X(115, SHINE, "shine") \
    X(116, ICE, "ice") \
    X(117, SNOW, "snow") \
    X(118, DIRT, "dirt") \
    X(119, SAND, "sand") \
    X(120, NO_INV, "no_inv") \
    X(121, NO_CHAR_INV, "no_char_inv") \
    X(122, TAIL, "tail") \
    X(123, RADIUS, "radius") \
    X(124, COUNT, "count") \
    X(125, MAGIC_LIGHT, "magic_light") \
    X(126, MAGIC_FOREST, "magic_forest") \
    X(127, MAGIC_FIREBALL, "magic_fireball") \
    X(128, MAGIC_COMPAS, "magic_compas") \
    X(129, MAGIC_HORN, "magic_horn") \
    X(130, MAGIC_RAIN, "magic_rain") \
    X(131, MAGIC_COLLECT, "magic_collect") \
    X(132, MAGIC_EXPLOSION, "magic_explosion") \
    X(133, RANGE, "range") \
    X(134, WINDOW, "window") \
    X(135, DIVER_HELM, "diver_helm") \
    X(136, EQUIP_SCALE, "equip_scale") \
    X(137, DISABLE_DRAG, "disable_drag") \
    X(138, SAVE_PROFILE, "save_profile") \
    X(139, LEVEL_PORTAL, "level_portal") \
    X(140, CRYST_MUSH_OBJ, "cryst_mush_obj") \
    X(141, SOLE, "sole") \
    X(142, INVERSE_ENDS, "inverse_ends") \
    X(143, NO_AS_BONUS, "no_as_bonus") \
    X(144, CRASH_AFTER_FALL, "crash_after_fall") \
    X(145, EXCLUDE_EDITOR, "exclude_editor") \
    X(146, PLOT, "plot") \
    X(147, GIVE_PRIZE, "give_prize") \
    X(148, NO_RENDER, "no_render") \
    X(149, TESLA_TOWER, "tesla_tower") \
    X(150, NO_PARENT_RES, "no_parent_res") \
    X(151, BACK_RODAD_ONCRASH, "back_rodad_oncrash") \
    X(152, LOST, "lost") \
    X(153, BUILD_UP, "build_up") \
    X(154, SELF_CRASH_RES, "self_crash_res") \
    X(155, CAN_CLIMB, "can_climb") \
    X(156, SEA_WATER, "sea_water") \
    X(157, LAVA, "lava") \
    X(158, COLOR, "color") \
    X(159, WOOD, "wood") \
    X(160, STONE, "stone") \
    X(161, RESOURCE, "resource") \
    X(162, IRON, "iron") \
    X(163, COAL, "coal") \
    X(164, SOUND, "sound") \
    X(165, SOUND_ACTION, "sound_action") \
    X(166, BREAK_SOUND, "break_sound") \
    X(167, HIT_SOUND, "hit_sound") \
    X(168, CREATE_SOUND, "create_sound") \
    X(169, SOUND_UNDERGROUND, "sound_underground") \
    X(170, CUTTING, "cutting") \
    X(171, PARCEL, "parcel") \
    X(172, ANY, "any") \
    X(173, ANI_ITEMS, "ani_items") \
    X(174, AMBIENT, "ambient") \
    X(175, CAN_REPLACE, "can_replace") \
    X(176, ABOVE, "above") \
    X(177, STAB, "stab") \
    X(178, LAND, "land") \
    X(179, WALL, "wall") \
    X(180, EFFICIENCY, "efficiency") \
    X(181, ADD_RES, "add_res") \
    X(182, ARROW, "arrow") \
    X(183, MAGIC_ELEXIR, "magic_elexir") \
    X(184, RODAD_TIME, "rodad_time") \
    X(185, MAGIC_STAFF, "magic_staff") \
    X(186, DRAGON_EGG, "dragon_egg") \
    X(187, SHOP, "shop") \
    X(188, WIDE, "wide") \
    X(189, NARROW, "narrow") \
    X(190, TWO_LAYERS, "two_layers") \
    X(191, CRASH_TIME, "crash_time") \
    X(192, PARAM1, "param1") \
    X(193, PARAM2, "param2") \
    X(194, PARAM3, "param3") \
    X(195, PARAM4, "param4") \
    X(196, PARAM5, "param5") \
    X(197, PARAM6, "param6") \
    X(198, PARAM7, "param7") \
    X(199, PARAM8, "param8") \
    X(200, PARAM9, "param9") \
    X(201, WEATHER_THROUGH, "weather_through") \
    X(202, LOGGER, "logger") \
    X(203, MINER, "miner") \
    X(204, FISHER, "fisher") \
    X(205, SWORDSMAN, "swordsman") \
    X(206, ARCHER, "archer") \
    X(207, COOK, "cook") \
    X(208, SMITH, "smith") \
    X(209, CARPENTER, "carpenter") \
    X(210, MAGE, "mage") \
    X(211, MILLER, "miller") \
    X(212, HUNTER, "hunter") \
    X(213, CLIMBER, "climber") \
    X(214, SWIMMER, "swimmer") \
    X(215, SKILL_SCROLL, "skill_scroll") \
    X(216, BREAK, "break") \
    X(217, REPLACE, "replace") \
    X(218, AFTER, "after") \
    X(219, MUSIC, "music") \
    X(220, NO_BREAK_FALL, "no_break_fall") \
    X(221, TORNADO, "tornado") \
    X(222, BUSH, "bush") \
    X(223, SPEAR, "spear") \
    X(224, MACE, "mace") \
    X(225, DAGGER, "dagger") \
    X(226, SWORD, "sword") \
    X(227, DEVICE, "device") \
    X(228, HEAVY, "heavy") \
    X(229, HEDGEHOG, "hedgehog") \
    X(230, MAGIC_SPARK, "magic_spark") \
    X(231, CAPACITY, "capacity") \
    X(232, SKILL, "skill") \
    X(233, VALUE, "value") \
    X(234, MITHRIL, "mithril") \
    X(235, ARROW_TOWER, "arrow_tower") \
    X(236, NO_TORNADO, "no_tornado") \
    X(237, STAYIN, "stayin") \
    X(238, MAIN_PORTAL, "main_portal") \
    X(239, GEN_PRIORITY, "gen_priority") \
    X(240, PYRAMID_TRAP, "pyramid_trap") \
    X(241, RECOVER, "recover") \
    X(242, PYRAMID_SPAWNER, "pyramid_spawner") \
    X(243, PYRAMID_BLOCK, "pyramid_block") \
    X(244, NO_CHAIN_CRASH, "no_chain_crash") \
    X(245, USER_CYCLE_SWITCH, "user_cycle_switch") \
    X(246, USER_MIRROR_SWITCH, "user_mirror_switch") \
    X(247, ARMORING, "armoring") \
    X(248, AFFECT_BLOCK, "affect_block") \
    X(249, ANIMATED_ENTITY, "animated_entity") \
    X(250, MAGIC_ICEARROW, "magic_icearrow") \
    X(251, MAGIC_TRANSFORM, "magic_transform") \
    X(252, SAME_AS_NEIGHBORS, "same_as_neighbors") \
    X(253, SPINE_BLOCK, "spine_block") \
    X(254, SPAWN, "spawn") \
    X(255, SPAWN_NIGHT, "spawn_night") \
    X(256, SPAWN_DAY, "spawn_day") \
    X(257, SPAWN_UNDERGROUND, "spawn_underground") \
    X(258, BREAK_AFTER_FALL, "break_after_fall") \
    X(259, RATIO, "ratio") \
    X(260, FARM, "farm") \
    X(261, SCISSORS, "scissors") \
    X(262, ANIMAL_TRAP, "animal_trap") \
    X(263, LAYER, "layer") \
    X(264, SPAWN_HIDE, "spawn_hide") \
    X(265, INTENSITY, "intensity") \
    X(266, TREE_LIGHT, "tree_light") \
    X(267, CAVE_GOBLINS_CAMP, "cave_goblins_camp") \
    X(268, CAVE_GOBLINS_HATCH, "cave_goblins_hatch") \
    X(269, FARM_FENCE, "farm_fence") \
    X(270, BULLET, "bullet") \
    X(271, RIFLE, "rifle") \
    X(272, PISTOL, "pistol") \
    X(273, SPINE, "spine") \
    X(274, ACCURACY, "accuracy") \
    X(275, OCTOPUS_NEST, "octopus_nest") \
    X(276, CAVE_GOD, "cave_god") \
    X(277, GOD_ALTAR, "god_altar") \
    X(278, TREE_DOWN, "tree_down") \
    X(279, FORGET, "forget") \
    X(280, DOOR_ROOM, "door_room") \
    X(281, MAX_IMAGE, "max_image") \
    X(282, ROW_CRASH, "row_crash") \
    X(283, DROP_MONEY_CHANCE, "drop_money_chance") \
    X(284, UNIQUE, "unique") \
    X(285, ROOTS_GROWTH, "roots_growth") \
    X(286, CRASH_BLOCKS, "crash_blocks") \
    X(287, NO_BACK_RODAD, "no_back_rodad") \
    X(288, PORTAL_BLOCK, "portal_block") \
    X(289, RECONSTRUCT_ROW_ON_CRASH, "reconstruct_row_on_crash") \
    X(290, MAGIC_PORTAL_BIOME, "magic_portal_biome") \
    X(291, MAGIC_PORTAL_BIOME_GREEN, "magic_portal_biome_green") \
    X(292, BIOME1, "biome1") \
    X(293, BIOME2, "biome2") \
    X(294, BIOME3, "biome3") \
    X(295, BIOME4, "biome4") \
    X(296, BIOME_ICE, "biome_ice") \
    X(297, BIOME_DIRT, "biome_dirt") \
    X(298, BIOME1_CRYSTAL, "biome1_crystal") \
    X(299, MAX_DEEP, "max_deep") \
    X(300, CRASH_UP, "crash_up") \
    X(301, CRASH_DOWN, "crash_down") \
    X(302, STAY_TOWER, "stay_tower") \
    X(303, STD_BUILDING, "std_building") \
    X(304, SPINE_SKIN_BY_IDX, "spine_skin_by_idx") \
    X(305, SPAWN_WATER, "spawn_water") \
    X(306, DRAW_EFFECT_WITH_BLOCK, "draw_effect_with_block") \
    X(307, CHEST, "chest") \
    X(308, GROWTH_NEAR_DWARF, "growth_near_dwarf") \
    X(309, SOUL_KEEP, "soul_keep") \
    X(310, DWARF_SPIRIT, "dwarf_spirit") \
    X(311, REVIVAL, "revival") \
    X(312, NO_FADE, "no_fade") \
    X(313, MSG_CONTROLLED, "msg_controlled") \
    X(314, SKIN, "skin") \
    X(315, UPGRADE_WAREHOUSE, "upgrade_warehouse") \
    X(316, MAX_COUNT, "max_count") \
    X(317, REMOVE_ACTION, "remove_action") \
    X(318, MSG_CONTROLLED_V2, "msg_controlled_v2") \
    X(319, GOBLIN_HORN, "goblin_horn") \
    X(320, BOOST_CHEST, "boost_chest") \
    X(321, BIOME_MAIN_CHEST, "biome_main_chest") \
    X(322, GET_HEALT, "get_healt") \
    X(323, DAMAGE, "damage") \
    X(324, AURA, "aura") \
    X(325, BONE, "bone")

// The constants come from the same rows that fill the lookup table in PropertyKeywords.cpp, so
// code and data cannot disagree on an id: X(28, DOOR, "door") gives PROPERTY_DOOR = 28 here and
// maps the hash of "door" to 28 there. A new keyword needs one new row, and its id must stay below
// PROPERTY_ID_COUNT, because PropertyBits silently ignores a bit outside its range. The fixed
// int32_t base matches the id field of PropertyValue.
enum PropertyId : int32_t {
    // No row uses 0, which leaves it free as the answer for a word that is no keyword.
    // ParseProperties does not drop such an item: it sets bit 0 and stores a record with id 0.
    // Testing for PROPERTY_NONE therefore tells whether an unknown word was listed, not whether
    // the set is empty. The shared empty record of FindValue has id 0 as well.
    PROPERTY_NONE = 0,
// The word is ignored here; the name is pasted behind the prefix and given its id explicitly.
// Since no value is counted up from the row before, removing or moving a row shifts no other id,
// and the gap at 74 simply has no constant. Two rows with the same name would not compile, but two
// rows with the same id would, and their keywords would then share one bit and be
// indistinguishable in a property set.
#define TOLVANE_PROPERTY_ENUM(id, name, word) PROPERTY_##name = id,
    // Expands every row into one enumerator; the comma after the last one is allowed in an enum.
    // The helper macro is undefined right after, so it does not reach the files that include this
    // header, while the keyword list itself stays defined because PropertyKeywords.cpp expands it
    // again with its own row macro.
    TOLVANE_PROPERTY_KEYWORDS(TOLVANE_PROPERTY_ENUM)
#undef TOLVANE_PROPERTY_ENUM
};

// Ids 0..325; the set of a record has one bit per id.
inline constexpr int PROPERTY_ID_COUNT = 326;
// Ids 1 to 325 without the unused 74 make 324 words. This counts rows and is no bound for ids: a
// loop over ids that stopped at this number would leave out 324 and 325, so arrays and loops
// indexed by id need PROPERTY_ID_COUNT. Both numbers are written by hand and must be updated when
// a row is added.
inline constexpr int PROPERTY_KEYWORD_COUNT = 324;

// The id of a keyword (case-insensitive, cut to 31 characters); 0 for a
// word that is no keyword. Such a word joins the table with id 0.
int32_t PropertyIdByName(const HashStringBase<32>& word);

// Creature kind masks: class bits in the high byte, a species in the low one.
inline constexpr int32_t KIND_WORKER = 0x0001;
// The word "creature" gives this bit alone. In the kinds table each species that has KIND_SPECIES
// has this bit too, for example "slug" as 0x0400 + 0x0800 + 0x09 = 0x0C09. The class words
// "monster" and "animal" do not include it, and neither do the two towers, so their masks share no
// bit with "creature".
inline constexpr int32_t KIND_CREATURE = 0x0400;
// In the kinds table this bit stands beside a number in the low byte, as in "goblin", 0x8C0C,
// whose number is 0x0C. The reverse does not hold: the towers and "worker" have a low byte without
// this bit, and "all" has the bit with a low byte of 0. Neither the bit nor the low byte alone
// proves that a mask names one species.
inline constexpr int32_t KIND_SPECIES = 0x0800;
// The two tower words combine this bit with a number of their own: "arrow_tower" is 0x1000 + 0x1B
// and "tesla_tower" is 0x1000 + 0x19. They carry neither KIND_CREATURE nor KIND_MONSTER, so a mask
// made of those two bits has nothing in common with a tower. The low bytes hold numbers, not
// flags: 0x1B and 0x19 share bits, so telling the towers apart takes a comparison of the whole
// byte.
inline constexpr int32_t KIND_TOWER = 0x1000;
// No word of the kinds table stands for this class by itself; among the listed words only "all",
// 0xFC00, contains the bit. A data file that wrote "creature=fish" would get the mask 0, as that
// word is not in the table.
inline constexpr int32_t KIND_FISH = 0x2000;
// Carried by the word "animal", which is this bit alone, and by "all". No species in the kinds
// table has it, not even "slug", whose 0x0C09 holds only KIND_SPECIES and KIND_CREATURE above its
// number.
inline constexpr int32_t KIND_ANIMAL = 0x4000;
// Ten species of the kinds table carry this bit, such as "spider": 0x8000 + 0x0800 + 0x0400 + 0x0F
// = 0x8C0F. "slug" and the towers do not. As this is bit 15, masks need a type wider than a signed
// 16-bit integer, where the value would turn negative and widening it would set all the higher
// bits; int32_t keeps it positive.
inline constexpr int32_t KIND_MONSTER = 0x8000;
// A listed mask within these bits names classes, not one species.
inline constexpr int32_t KIND_CLASS_BITS = 0xFC00;

// The kind mask of a creature word (case-insensitive, cut to 31
// characters); 0 for a word not in the table, which then joins it with 0.
int32_t CreatureKindByName(const std::string& word);
