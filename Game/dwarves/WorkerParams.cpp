// The dwarf's parameters from its creature description, its animation
// table, its looks, and what the skeleton's "resurses" and "bag" slots draw.
#include <algorithm>
#include <cmath>

#include "data/ParamReaders.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerLooks.h"
#include "framework/core/Delegates.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/DrawFunctions.h"
#include "session/Game.h"
#include "session/Sprite.h"
#include "world/World.h"

#include <Platform.h>

namespace {

// The dwarf's slots after the creature core's, from 40 on; each true entry
// shows the held tool.
struct DwarfAnimation {
    // The name is hashed for registration; the place in the table, not the name, decides the slot
    // number.
    const char* name;
    // Read through ShowsTool, which the network code also asks before it draws a peer's weapon.
    bool showsTool;
};
// The order is fixed: an entry's slot is 40 plus its place, so walk_carry is 40 and climb_end is
// 57. Inserting an entry in the middle shifts those behind it, while DrawAnimalBag names slots by
// number.
constexpr DwarfAnimation kDwarfAnimations[] = {
    {"walk_carry", true},        {"walk_happy", true},          {"walk_sad", true},
    {"walk_pistol", true},       {"walk_rifle", true},          {"run_attack_pistol", true},
    {"run_attack_rifle", true},  {"escape_pistol", true},       {"escape_rifle", true},
    {"run_attack", true},        {"water_gather", true},        {"sitting", false},
    {"magic_attack", true},      {"rock_climb", false},         {"rock_climb_down", false},
    {"rock_climb_end", false},   {"rock_climb_down_end", false}, {"climb_end", false},
    {"climb_down_end", false},   {"inventory", false},          {"attack_pistol", true},
    {"attack_pistol_up", true},  {"attack_pistol_down", true},  {"attack_rifle", true},
    {"attack_rifle_up", true},   {"attack_rifle_down", true},   {"inventory_pistol", true},
    {"inventory_rifle", true},   {"stop_pistol", true},         {"stop_rifle", true},
    {"idle_pistol", true},       {"idle_rifle", true},          {"dialog", false},
    {"dialog1", false},          {"dialog2", false},            {"dialog3", false},
    {"dialog4", false},          {"dialog5", false},            {"swim_to_walk", false},
    {"action_up", false},        {"action_down", false},        {"slide_off", false},
    {"rock_climb_fall_off", false}, {"climb_fall_off", false},  {"rock_climb_idle", false},
    {"climb_idle", false},       {"attack_spear", true},        {"attack_mace", true},
    {"attack_sword", true},      {"attack_dagger", true},       {"dig_up", true},
    {"dig", true},               {"dig_down", true},            {"cut", true},
    {"bow_heavy", true},         {"bow_up", true},              {"bow_down", true},
    {"catching", false},         {"inventory_spirit", false},   {"inventory_resurrection", false},
    {"inventory_onover", false}, {"inventory_exile", false}};
constexpr int kFirstDwarfSlot = 40;
// The 62 entries give 40 + 62 = 102, one past the last slot.
constexpr int kDwarfTableSize = kFirstDwarfSlot + static_cast<int>(sizeof(kDwarfAnimations) / sizeof(kDwarfAnimations[0]));
// Adding or removing an entry stops the build here, a reminder to look at the code that uses slot
// numbers directly.
static_assert(kDwarfTableSize == 102, "the dwarf's table ends at slot 101");

// The names are shared by all dwarves, so the first one registers them. Finding walk_carry is
// taken as proof that the whole table is in.
void RegisterDwarfAnimationNames() {
    if (AI::FindAnimationIndex(HashStringBase<32>("walk_carry")) >= 0) return;
    for (int i = 0; i < kDwarfTableSize - kFirstDwarfSlot; ++i)
        AI::RegisterAnimationName(HashStringBase<32>(kDwarfAnimations[i].name), kFirstDwarfSlot + i);
}

// The skeleton's slot handlers call back into the dwarf that owns the
// skeleton (the dwarf outlives its skeletons).
class SlotDrawer : public IContainer {
public:
    using Method = void (Worker::*)(float, float, float);
    // The pair says which method of which dwarf draws the slot. LoadParams makes one drawer for
    // the carried goods and one for the animal bag.
    SlotDrawer(Worker* owner_, Method method_) : owner(owner_), method(method_) {}
    void Invoke(IArguments* args) override {
        // Arguments of another type make the cast give null, and the call is then ignored, as it
        // is for a missing geometry.
        auto* pack = dynamic_cast<Arguments1<SpineAnimationEntity::SlotGeom*>*>(args);
        if (!owner || !pack || !pack->first) return;
        (owner->*method)(pack->first->x, pack->first->y, pack->first->angle);
    }
    // The copy refers to the same dwarf and method. LoadParams passes drawers that live for one
    // pass of its loop, so whoever keeps a handler needs a copy of its own.
    IContainer* Clone() const override { return new SlotDrawer(owner, method); }

private:
    // A plain pointer that does not keep the dwarf alive.
    Worker* owner;
    Method method;
};

}  // namespace

// One set of looks for all dwarves, made on the first call and filled by the first description
// that is loaded.
WorkerLooks& SharedWorkerLooks() {
    static WorkerLooks looks;
    return looks;
}

// Both tool slots and the weapon slot draw on the same table. A result of -1 means the slot has no
// look table and must not be used as an index.
int LookTableOfSlot(int slotClass) {
    switch (slotClass) {
        case SLOT_HELMET: return LOOK_HELMET;
        case SLOT_BOOTS: return LOOK_BOOTS;
        case SLOT_CLOTH: return LOOK_CLOTHS;
        case SLOT_TOOL1:
        case SLOT_TOOL2:
        case SLOT_WEAPON: return LOOK_TOOLS;
        case SLOT_ITEM: return LOOK_ITEMS;
        default: return -1;
    }
}

// Slots 40 to 101 come from the table above, so 45 (run_attack_pistol) shows the tool and 51
// (sitting) does not. Lower slots belong to the creature core and are listed one by one. Any other
// number, a negative one included, shows none.
bool Worker::ShowsTool(int slot) {
    if (slot >= kFirstDwarfSlot && slot < kDwarfTableSize) return kDwarfAnimations[slot - kFirstDwarfSlot].showsTool;
    switch (slot) {
        case 1: case 2: case 12: case 20: case 23: case 24: case 25: case 36: return true;
        default: return false;
    }
}

// Numbers start at 1 and the first gap ends the search: with idle_day1, idle_day2 and idle_day4
// defined, only the first two are taken. Wishes are added to whatever the list already holds.
void Worker::CollectNumberedWishes(const std::string& base, std::vector<Ref<Wish>>& out) {
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return;
    for (int number = 1;; ++number) {
        // The base fills the first place and the number the second, so idle_day and 3 give
        // idle_day3.
        std::string name = "%1%2";
        FormatArg(name, base);
        FormatArgInt(name, number);
        Wish* wish = board->FindWishByName(name);
        if (!wish) return;
        out.push_back(Ref<Wish>(wish));
    }
}

// The short form leaves noDelay off.
void Worker::AddWish(Wish* wish, bool idleOnly, int value) { AddWish(wish, idleOnly, false, value); }

void Worker::AddWish(Wish* wish, bool idleOnly, bool noDelay, int value) {
    // The request is dropped without a word while the player controls the dwarf directly or the
    // dwarf is inactive, so callers need not test for either.
    if (directControl || IsInactive() || !wish) return;
    // One bubble for each wish: asking again while it is up changes neither its value nor its
    // idle-only mark.
    for (const Ref<WishEntity>& bubble : wishBubbles)
        if (bubble && bubble->wish == wish) return;
    Ref<WishEntity> bubble = new WishEntity(wish, value, noDelay, -1);
    // The idle-only mark: ClearWishes(false) takes these away.
    bubble->values[0] = idleOnly ? 1u : 0u;
    wishBubbles.push_back(bubble);
}

// The last bubble takes the freed place, so the order is not kept. Stopping at the first match is
// enough because AddWish does not add the same wish twice.
void Worker::RemoveWish(Wish* wish) {
    for (size_t i = 0; i < wishBubbles.size(); ++i) {
        if (!wishBubbles[i] || wishBubbles[i]->wish != wish) continue;
        wishBubbles[i] = wishBubbles.back();
        wishBubbles.pop_back();
        return;
    }
}

// The order of the steps matters: the core's values come before what is computed from maxHealth,
// the animation names before the animations, and the skeletons before their handlers, colours and
// glow.
void Worker::LoadParams(engXmlNode& element) {
    // 1-2. The wishes the dwarf can show.
    for (auto& list : idleWishes) list.clear();
    // List 0 serves the day and list 1 the night. The common wishes are put into both, so either
    // list is complete by itself.
    CollectNumberedWishes("idle_day", idleWishes[0]);
    CollectNumberedWishes("idle_common", idleWishes[0]);
    CollectNumberedWishes("idle_night", idleWishes[1]);
    CollectNumberedWishes("idle_common", idleWishes[1]);
    static const char* const WISH_NAMES[9] = {"scared",  "nobed",    "hangry",    "want_sleep", "inwater",
                                              "dialog", "thinking", "need_home", "waiting"};
    const AIManager* board = AIManager::PeekInstance();
    // The place in WISH_NAMES is the index used elsewhere; FleeTornado takes entry 0 as the scared
    // wish. Names the board does not know, or a missing board, leave null, so users have to test.
    for (int i = 0; i < 9; ++i) wishKinds[i] = board ? board->FindWishByName(WISH_NAMES[i]) : nullptr;

    // 3. The creature core's keys; the animations follow with the dwarf's names.
    const uint8_t wanted = loadAnimations;
    // Switched off for the base call so that the animations wait until the dwarf's own names are
    // registered, then put back as it was.
    loadAnimations = 0;
    Battle::LoadParams(element);
    loadAnimations = wanted;

    // 4-5. The dwarf's animation names, its table and its slot handlers.
    RegisterDwarfAnimationNames();
    // The table only ever grows here, and the new slots start out empty.
    if (static_cast<int>(animationTable.size()) < kDwarfTableSize)
        animationTable.resize(static_cast<size_t>(kDwarfTableSize), nullptr);
    if (wanted && element.IsValid()) LoadAnimations(element);
    for (auto& keyed : keyedAnimations) {
        if (!keyed.second) continue;
        SlotDrawer carried(this, &Worker::DrawCarriedResources);
        SlotDrawer bag(this, &Worker::DrawAnimalBag);
        // A skeleton calls these while it is being drawn. Of the two methods at most one draws,
        // depending on whether the dwarf carries an animal.
        keyed.second->SetSlotHandler("resurses", &carried);
        keyed.second->SetSlotHandler("bag", &bag);
    }

    // 6.
    waterDeathTime = drowningTime;
    waterDeathRadius = static_cast<float>(AI::radius);
    soulAlpha = 1.0f;

    // 7. The description's own keys.
    WorkerLooks& looks = SharedWorkerLooks();
    if (element.IsValid()) {
        // The value is in hundredths of maxHealth: 60 with a maxHealth of 200 gives 120. Without a
        // valid description this and the two values below keep what they had.
        restHealth = ReadParamPercent(element, "params/rest_healt") * maxHealth * 0.01f;
        attackValue = ReadParamFloat(element, "params/attack", 0.0f);
        retreat = ReadChildValueInt(element, "params/retreat", 3);
    }
    // These four thresholds are fractions, not percentages. With the defaults and a maxHealth of
    // 200 they come to 150, 100, 50 and 30.
    fatalAttackHealth = ReadParamFloat(element, "params/fatal_attack_healt", 0.75f) * maxHealth;
    attackHealth = ReadParamFloat(element, "params/attack_healt", 0.5f) * maxHealth;
    escapeAloneHealth = ReadParamFloat(element, "params/escape_alone_healt", 0.25f) * maxHealth;
    escapeMostHealth = ReadParamFloat(element, "params/escape_most_healt", 0.15f) * maxHealth;
    callHelpRadius = ReadParamFloat(element, "params/call_help_radius", 12.0f);
    baseArmor = ReadParamFloat(element, "params/base_armor", 0.1f);
    staffEndBone = ReadChildValueString(element, "params/magic_stuff_end_bone", "");
    poleEndBone = ReadChildValueString(element, "params/fishing_pole_end_bone", "");
    static const char* const BAG_KEYS[2][2] = {{"animal_bag/prof/spine", "animal_bag/prof/ani"},
                                               {"animal_bag/back/spine", "animal_bag/back/ani"}};
    SpineAnimator* animator = SpineAnimator::PeekInstance();
    // View 0 is the bag from the side and view 1 from behind; DrawAnimalBag picks by the same
    // index.
    for (int view = 0; view < 2; ++view) {
        const std::string spine = ReadChildValueString(element, BAG_KEYS[view][0], "");
        texts2[view] = ReadChildValueString(element, BAG_KEYS[view][1], "");
        SpineAnimation* entry = animator && !spine.empty() ? animator->FindAnimation(HashStringBase<32>(spine.c_str())) : nullptr;
        // Stays null when the key, the animator or the animation is missing, and the bag is then
        // not drawn in that view.
        animalBags[view] = entry ? animator->CreateEntity(entry) : nullptr;
    }
    // Red for enemies and green for friends apply as long as the description has no glow_slots
    // entry of its own.
    tints[0] = TBaseColor3<int>(255, 0, 0);
    tints[1] = TBaseColor3<int>(0, 255, 0);
    glowSlots.clear();
    if (const engXmlNode glow = element.FindElement("params/glow_slots")) {
        const TBaseColor<int> enemy = ReadXmlColor(glow, "enemy_color", 255, 0, 0, 255);
        const TBaseColor<int> friendly = ReadXmlColor(glow, "friend_color", 0, 255, 0, 255);
        tints[0] = TBaseColor3<int>(enemy.r, enemy.g, enemy.b);
        tints[1] = TBaseColor3<int>(friendly.r, friendly.g, friendly.b);
        std::string text;
        glow.GetAttribute("slots", text);
        std::vector<std::string> parts;
        SplitStringSkipEmpty(text, ',', parts, 4);
        for (std::string& part : parts) {
            // Blanks around a name are cut off, since the name is hashed later and a stray space
            // would give another key. A part made only of blanks is dropped.
            const size_t first = part.find_first_not_of(" \t");
            const size_t last = part.find_last_not_of(" \t");
            if (first != std::string::npos) glowSlots.push_back(part.substr(first, last - first + 1));
        }
    }
    // The first description fills what all dwarves share.
    if (looks.skinColors.empty()) {
        looks.skinColors = ReadColorList(element, "colors/skin");
        // The fallback colour keeps the list from being empty, which the remainder in step 9
        // depends on.
        if (looks.skinColors.empty()) looks.skinColors.emplace_back(255, 161, 121);
    }
    if (looks.hairColors.empty()) {
        looks.hairColors = ReadColorList(element, "colors/hair");
        if (looks.hairColors.empty()) looks.hairColors.emplace_back(149, 66, 0);
    }
    static const char* const TABLES[LOOK_TABLE_COUNT][2] = {
        {"ani_tools", "tool"}, {"ani_cloths", "cloth"}, {"ani_helmet", "cloth"}, {"ani_boots", "cloth"}, {"ani_items", "item"}};
    for (int t = 0; t < LOOK_TABLE_COUNT; ++t) {
        // A table that already has content is not read again. One that is still empty is tried
        // again with the next dwarf's description.
        if (!looks.tables[t].groups.empty() || !looks.tableSlots[t].empty()) continue;
        LoadSlotAliases(element, looks.tables[t], looks.tableSlots[t], TABLES[t][0], TABLES[t][1]);
        // The slots hidden under boots are read along with the boots table and likewise kept once
        // they are known.
        if (t == LOOK_BOOTS && looks.bootsHiddenSlots.empty())
            if (const engXmlNode hide = element.FindElement("ani_boots/hide_slots")) {
                std::string text;
                hide.GetAttribute("value", text);
                std::vector<std::string> parts;
                SplitStringSkipEmpty(text, ',', parts, 4);
                for (std::string& part : parts) {
                    const size_t first = part.find_first_not_of(" \t");
                    const size_t last = part.find_last_not_of(" \t");
                    if (first != std::string::npos) looks.bootsHiddenSlots.push_back(part.substr(first, last - first + 1));
                }
            }
    }

    // 8. Hearts.
    EnergyUI::Create(remote ? "gfx/characters/extra/heart_green" : "gfx/characters/extra/heart");

    // 9. Looks picked from the shared lists.
    skinColor = looks.skinColors[static_cast<size_t>(Platform::rand_int()) % looks.skinColors.size()];
    hairColor = looks.hairColors[static_cast<size_t>(Platform::rand_int()) % looks.hairColors.size()];

    // 10. The skeletons' slot decorations.
    if (wanted && element.IsValid()) LoadAnimationSlots(element);

    // 11. A network game dresses the dwarves in their player's colour and
    // lights the peer's glow slots.
    const Game* game = Game::PeekInstance();
    if (game && game->IsNetworkGame()) {
        for (auto& records : animationSlots)
            for (const AISlotRecord& record : records) {
                // Only the slots recorded under this name take the player's colour; other
                // decorations keep their own.
                if (record.name != HashStringBase<32>("cloths")) continue;
                for (const std::string& slot : record.slots)
                    for (auto& keyed : keyedAnimations)
                        if (keyed.second) keyed.second->SetSlotColor(HashStringBase<32>(slot.c_str()), playerColor);
            }
    }
    const Lobby* lobby = LobbyInstance::PeekInstance() ? LobbyInstance::PeekInstance()->GetLobby() : nullptr;
    // The choice is a set of bits, so one bit is tested instead of comparing the whole value.
    // Without a lobby the peers count as enemies.
    const bool allies = lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP) != 0;
    for (const std::string& slot : glowSlots) {
        const HashStringBase<32> key(slot.c_str());
        for (auto& keyed : keyedAnimations) {
            if (!keyed.second) continue;
            // Set for this side's dwarves too, which hides their glow slots; only a peer's dwarf
            // shows them, in the friend or the enemy colour.
            keyed.second->SetSlotVisible(key, remote != 0);
            if (remote) keyed.second->SetSlotColor(key, allies ? tints[1] : tints[0]);
        }
    }

    // 12. A little taller or shorter than the description: -0.07 to +0.08.
    const double r = static_cast<double>(GlobalRandom.Next()) / 4294967296.0;
    // r runs from 0 up to but not including 1: 0 gives -0.07, 0.5 gives 0.005, and values near 1
    // approach 0.08.
    scaleOffset = static_cast<float>(r * 0.15 - 0.07);
    drawScale += scaleOffset;

    // 13.
    attachedTool = -1;
    // Comes last because it needs the skeletons and the look tables prepared above.
    RefreshEquipmentVisuals();
}

// Draws the carried goods as a pile at the skeleton's slot. Nothing is drawn for a sleeping dwarf,
// nor for one with an animal, whose bag DrawAnimalBag draws instead.
void Worker::DrawCarriedResources(float x, float y, float angle) {
    if (state == AIAction::Sleep || carriedAnimal != 0 || !world) return;
    // The longer side of a picture may take up 55 percent of the dwarf's height. At height 100 a
    // picture of 110 by 80 is scaled by 0.5 to 55 by 40; smaller pictures are not enlarged.
    const float limit = static_cast<float>(height) * 0.55f;
    const float zoom = Scale::Instance()->GetZoom();
    // Converts degrees to radians and turns the direction of rotation around.
    const float radians = angle * -3.14159265f / 180.0f;
    int k = 0;
    for (const int32_t index : carried) {
        if (!IsValidTypeIndex(world->resources, index)) continue;
        const ResourceType& type = world->resources[static_cast<size_t>(index)];
        // Counted before the picture is looked up, so a known resource without a picture still
        // takes a place in the pile and leaves a gap. An invalid index takes none.
        const int stack = k++;
        MaskSprite* picture = type.CarriedPicture();
        if (!picture) continue;
        const int texture = picture->GetImageHandle();
        const vec2<int> size = picture->GetSize();
        const float larger = static_cast<float>(std::max(size.x, size.y));
        // A picture without size has nothing to scale to.
        if (texture < 0 || larger <= 0.0f) continue;
        const float fit = larger > limit ? limit / larger : 1.0f;
        // Each piece lies 7 units further along than the one before: -7, -14, -21. At angle 0 the
        // sine is 0, so the pile runs straight along y.
        const float along = -7.0f * static_cast<float>(stack + 1);
        // The slot position is divided by the zoom before the offset is added, so the steps of 7
        // are in unzoomed units and the pile keeps its proportions at any zoom.
        const float cx = x / zoom - along * std::sin(radians);
        const float cy = y / zoom + along * std::cos(radians);
        const bool left = facing < 0;
        // The dwarf's own tint and alpha are used, so the goods fade in and out together with it.
        g_Engine->SetColor(tint.r, tint.g, tint.b, tint.a);
        DrawImageZoomed(left, texture, cx, cy, static_cast<float>(size.x) * fit, static_cast<float>(size.y) * fit,
                        left ? -15.0f : 15.0f);
    }
}

// The counterpart of DrawCarriedResources for a dwarf with an animal; the slot's angle is not used
// and the bag is drawn upright.
void Worker::DrawAnimalBag(float x, float y, float angle) {
    (void)angle;
    if (state == AIAction::Sleep || carriedAnimal == 0) return;
    const int a = animationIndex;
    // These are the animations in which the back view of the bag is used; 57 and 58 are climb_end
    // and climb_down_end from the table above. Changed slot numbers have to be followed here by
    // hand.
    const bool back = (a >= 4 && a <= 7) || (a >= 31 && a <= 33) || a == 57 || a == 58;
    SpineAnimationEntity* bag = animalBags[back ? 1 : 0].Get();
    if (!bag) return;
    // Started on the first draw only; setting it on each frame would keep sending the animation
    // back to its beginning.
    if (!bag->HasAnimation()) bag->SetAnimationByName(texts2[back ? 1 : 0].c_str(), true);
    // Set on each draw because the zoom can change between frames.
    bag->SetScale(Scale::Instance()->GetZoom());
    bag->Draw(vec2<float>(x, y), facing < 0, 0.0f);
}
