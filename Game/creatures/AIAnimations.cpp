// The agent's animation table: filled from the creature description, chosen
// each frame from the state, with the slot decorations of its skeletons, its
// sounds and its name.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "creatures/AI.h"
#include "creatures/AIDescription.h"
#include "creatures/AISlots.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/XmlLoader.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "net/NetworkHelper.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"

#include <Platform.h>

namespace {

// Maps animation names to numbered slots, fills an agent's table from its creature description,
// and picks what that table plays as the agent's state changes. The description is parsed from XML
// and kept per element for creatures in the loader's own document; LoadAnimations turns it into
// playable entries and skeletons, and LoadAnimationSlots then decorates those skeletons, so it has
// to run second. During play OnAnimationEvent settles landings first, then the by-state choice,
// and lastly RefreshAnimations, which keeps the chosen entry running and stops the others. The
// order of the names below fixes their slots: the first gets 1 and the last 39.
constexpr const char* kAnimationNames[] = {
    "move",        "stop",         "cantdo",      "climb",       "climb_down",  "climb_ladder", "climb_ladder_down",
    "action",      "attack_above", "attack_stab", "jump",        "jump_end",    "dies",         "dies_end",
    "eat",         "idle",         "idle1",       "idle2",       "sleep",       "fall",         "fall_fast",
    "fall_end",    "bow",          "escape",      "run",         "fishing",     "fish_catch",   "rodad",
    "rodad_short", "swim",         "rodad_back",  "rodad_back2", "rodad_back3", "dance",        "dance1",
    "pleasure",    "pain",         "action_up",   "action_down"};

// Animation indices the per-frame choice names.
enum : int {
    // Each value is one more than the name's position in kAnimationNames, counted from 0: "stop"
    // stands at position 1 and has slot 2, "pain" at 36 and has slot 37. A name inserted in the
    // middle of the list shifts all later slots, so the two lists have to change together.
    ANI_MOVE = 1,
    ANI_STOP = 2,
    ANI_CANTDO = 3,
    ANI_CLIMB = 4,
    ANI_CLIMB_DOWN = 5,
    ANI_CLIMB_LADDER = 6,
    ANI_CLIMB_LADDER_DOWN = 7,
    ANI_ACTION = 8,
    ANI_JUMP = 11,
    ANI_JUMP_END = 12,
    ANI_DIES = 13,
    ANI_DIES_END = 14,
    ANI_EAT = 15,
    ANI_IDLE = 16,
    ANI_IDLE1 = 17,
    ANI_IDLE2 = 18,
    ANI_SLEEP = 19,
    ANI_FALL = 20,
    ANI_FALL_FAST = 21,
    ANI_FALL_END = 22,
    ANI_ESCAPE = 24,
    ANI_RUN = 25,
    ANI_RODAD = 28,
    ANI_SWIM = 30,
    ANI_PAIN = 37,
    // The 39 shared names take slots 1 to 39, and slot 0 is not handed out by the shared list, so
    // 40 entries hold them all.
    TABLE_SIZE = 40
};

// One table for all agents, from the hash of a name to its slot. The name itself is not kept, so
// two names with equal hashes would share a slot.
struct NameTable {
    // Looked up for every animation of every creature made.
    std::unordered_map<uint32_t, int32_t> index;
    // The next slot to hand out. It has to begin at 1 for the shared names to land on the values
    // of the enumeration above.
    int32_t next = 1;
};

// Text made only of blanks gives an empty string. That case needs its own return, because substr
// throws when its start is npos.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The table is built at the first call, so it is ready even for a caller that runs during static
// initialisation.
NameTable& Names() {
    static NameTable table;
    return table;
}

}  // namespace

// Hands out the shared slots in list order. It does nothing once the table holds a name, so it has
// to come before any species registers one; otherwise the shared names would not get the slots the
// enumeration expects.
void AI::FillAnimationNames() {
    NameTable& table = Names();
    if (!table.index.empty()) return;
    for (const char* name : kAnimationNames) AnimationIndexOf(HashStringBase<32>(name));
}

// Only looks: unlike AnimationIndexOf, an unknown name is not given a slot.
int32_t AI::FindAnimationIndex(const HashStringBase<32>& name) {
    const NameTable& table = Names();
    auto it = table.index.find(name.hash);
    return it == table.index.end() ? -1 : it->second;
}

// Lets a species claim a chosen slot for a name. The caller has to use the returned slot and not
// the one it asked for, since an earlier registration of the same name wins.
int32_t AI::RegisterAnimationName(const HashStringBase<32>& name, int32_t slot) {
    NameTable& table = Names();
    auto it = table.index.find(name.hash);
    // A name already known keeps its slot.
    if (it != table.index.end() && it->second >= 0) return it->second;
    // An entry found at this point has a negative slot, so it is overwritten in place; emplace
    // would leave the old value standing.
    if (it != table.index.end())
        it->second = slot;
    else
        table.index.emplace(name.hash, slot);
    // Keeps automatic numbering clear of the claimed slot: with next at 40, claiming slot 45 moves
    // next to 46, and the next new name gets 46.
    if (table.next <= slot) table.next = slot + 1;
    return slot;
}

// Looks up a name and gives an unknown one the next free slot, so a mere query can grow the shared
// table. Use FindAnimationIndex where that is unwanted.
int32_t AI::AnimationIndexOf(const HashStringBase<32>& name) {
    NameTable& table = Names();
    auto it = table.index.find(name.hash);
    if (it != table.index.end()) return it->second;
    const int32_t index = table.next++;
    table.index.emplace(name.hash, index);
    return index;
}

IAnimation* AI::AnimationAt(int index) const {
    if (index < 0 || index >= static_cast<int>(animationTable.size())) return nullptr;
    return animationTable[static_cast<size_t>(index)];
}

void AI::PlayAnimation(int index, bool loop) {
    SetAnimationIndex(index);
    StartAnimation(loop);
}

// A missing animation answers false, so code that waits for an end has to handle the absent case
// itself.
bool AI::AnimationFinished(int index) const {
    IAnimation* animation = AnimationAt(index);
    return animation && animation->IsFinished();
}

void AI::LoadAnimations(const engXmlNode& element) { LoadAnimations(element, AnimationNameTable()); }

// For each described entry this finds the slot, builds a frame animation or a wrapper around a
// skeleton, and stores it. The table holds plain pointers, and heldAnimations carries the
// references that keep them alive, so both have to be filled together. Entries with an unknown
// name or a source that cannot be created are skipped, leaving the slot empty.
void AI::LoadAnimations(const engXmlNode& element, const AnimationNameTable& own) {
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    heldAnimations.reserve(heldAnimations.size() + description->animations.size());
    for (const AIAnimationEntry& ani : description->animations) {
        int32_t index = -1;
        // The loop does not stop at a match, so if the species lists a name twice its last slot
        // counts. A match here also hides a shared name spelled the same.
        for (const auto& entry : own)
            if (entry.first.hash == ani.slotName.hash) index = entry.second;
        // Only a name some species registered has a slot: handing out one
        // here would take the slot the name's own species registers later.
        if (index < 0) index = FindAnimationIndex(ani.slotName);
        // A species with more slots grows its table before it loads.
        if (index < 0 || index >= std::max<int>(TABLE_SIZE, static_cast<int>(animationTable.size()))) continue;
        // The table grows only as far as the highest slot in use, which is why readers go through
        // AnimationAt instead of indexing it directly.
        if (static_cast<int>(animationTable.size()) <= index) animationTable.resize(static_cast<size_t>(index) + 1);
        // The first entry for a slot wins, including one left by an earlier load; later ones are
        // dropped before anything is created for them.
        if (animationTable[static_cast<size_t>(index)]) continue;

        if (!ani.skeletal) {
            AnimationEntity* frames = Animator::Instance()->CreateEntity(ani.key);
            if (!frames) continue;
            heldAnimations.push_back(Ref<ReferenceCount>(frames));
            animationTable[static_cast<size_t>(index)] = frames;
            continue;
        }
        // Without a name there is nothing to play on the skeleton, and front() on the empty list
        // further down would be undefined.
        if (ani.names.empty()) continue;

        SpineAnimationEntity* entity = nullptr;
        // Entries with the same key share one skeleton entity, so a tint or attachment set on it
        // once holds for all the animations that use it.
        for (auto& keyed : keyedAnimations)
            if (keyed.first == ani.key) entity = keyed.second.Get();
        if (!entity) {
            SpineAnimator* animator = SpineAnimator::Instance();
            entity = animator->CreateEntity(animator->FindAnimation(ani.key));
            if (!entity) continue;
            entity->ReserveUsers(description->animations.size());
            keyedAnimations.emplace_back(ani.key, Ref<SpineAnimationEntity>(entity));
        }
        SpineAniWrapper* wrapper = nullptr;
        if (ani.names.size() >= 2)
            wrapper =
                new SpineAniWrapperMulti(entity, ani.names, ani.random, std::vector<int32_t>(ani.names.size(), 1));
        else
            wrapper = new SpineAniWrapper(entity, ani.names.front());
        heldAnimations.push_back(Ref<ReferenceCount>(wrapper));
        animationTable[static_cast<size_t>(index)] = wrapper;
    }
}

// Slot decorations.

std::vector<TBaseColor3<int>> ParseColorList(const std::string& text) {
    // Blanks around the numbers are allowed; one or two numbers left over
    // at the end are ignored.
    std::vector<std::string> parts;
    SplitString(text, ',', parts, 8, true);
    std::vector<TBaseColor3<int>> colors;
    // The bound i + 2 keeps whole triples only: seven parts give colours from parts 0 to 2 and 3
    // to 5, and the seventh is left out.
    for (size_t i = 0; i + 2 < parts.size(); i += 3)
        colors.emplace_back(StringToInt(Trimmed(parts[i])), StringToInt(Trimmed(parts[i + 1])),
                            StringToInt(Trimmed(parts[i + 2])));
    return colors;
}

// A missing element, a missing value attribute and a value with fewer than three numbers all give
// an empty list, so a caller cannot tell them apart.
std::vector<TBaseColor3<int>> ReadColorList(const engXmlNode& element, const char* path) {
    std::vector<TBaseColor3<int>> colors;
    const engXmlNode found = element.FindElement(path);
    std::string text;
    if (!found || !found.GetAttribute("value", text)) return colors;
    return ParseColorList(text);
}

// Gathers, for each alias, the slot and animation pairs that belong to it across all slots. The
// index maps the alias hash to a position in groups: if two slots both name the alias "hat", there
// is one group with two pairs. The alias table is cleared first, while slots is only appended to.
void LoadSlotAliases(const engXmlNode& element, SlotAliasTable& aliases, std::vector<HashStringBase<32>>& slots,
                     const char* groupPath, const char* childName) {
    aliases.index.clear();
    aliases.groups.clear();
    const engXmlNode group = element.FindElement(groupPath);
    for (engXmlNode slot = group.FirstChildElement("slot"); slot; slot = slot.NextSiblingElement("slot")) {
        std::string slotName;
        slot.GetAttribute("value", slotName);
        const HashStringBase<32> slotKey(slotName.c_str());
        slots.push_back(slotKey);
        for (engXmlNode child = slot.FirstChildElement(childName); child; child = child.NextSiblingElement(childName)) {
            std::string ani, alias;
            child.GetAttribute("ani", ani);
            child.GetAttribute("alias", alias);
            const uint32_t aliasHash = HashStringBase<32>(alias.c_str()).hash;
            auto it = aliases.index.find(aliasHash);
            if (it == aliases.index.end()) {
                // The position is taken from the size before the new group is appended, so the two
                // steps have to stay in this order.
                it = aliases.index.emplace(aliasHash, static_cast<int32_t>(aliases.groups.size())).first;
                aliases.groups.emplace_back();
            }
            aliases.groups[static_cast<size_t>(it->second)].emplace_back(slotKey, ani);
        }
    }
}

namespace {

// Empty parts and parts made only of blanks are dropped, so "head, ,arm" yields head and arm.
std::vector<std::string> ReadSlotList(const engXmlNode& node) {
    std::vector<std::string> slots;
    std::string text;
    if (!node.GetAttribute("slots", text)) return slots;
    std::vector<std::string> parts;
    SplitStringSkipEmpty(text, ',', parts, 4);
    for (const std::string& part : parts) {
        const std::string name = Trimmed(part);
        if (!name.empty()) slots.push_back(name);
    }
    return slots;
}

// The source text decides the kind of entry. Without a backslash the whole text is the key of a
// frame animation. With one, the left side is the skeleton and the right side lists its
// animations: a,b makes two names with random off, and a|b makes two names with random on.
void ParseAnimations(const engXmlNode& element, std::vector<AIAnimationEntry>& out) {
    const engXmlNode animations = element.FindElement("animations");
    for (engXmlNode ani = animations.FirstChildElement("ani"); ani; ani = ani.NextSiblingElement("ani")) {
        std::string slotName, source;
        ani.GetAttribute("name", slotName);
        ani.GetAttribute("ani", source);
        AIAnimationEntry entry;
        entry.slotName = HashStringBase<32>(slotName.c_str());
        const size_t split = source.find('\\');
        if (split == std::string::npos) {
            entry.key = HashStringBase<32>(source.c_str());
            out.push_back(std::move(entry));
            continue;
        }
        entry.skeletal = true;
        entry.key = HashStringBase<32>(source.substr(0, split).c_str());
        SplitStringSkipEmpty(source.substr(split + 1), ',', entry.names, 4);
        // The bar is looked at only when the comma split gave a single name, so in a,b|c the
        // second name stays "b|c".
        if (entry.names.size() == 1) {
            // A copy is needed, because clearing the list destroys the string it is made from.
            const std::string single = entry.names.front();
            entry.names.clear();
            SplitStringSkipEmpty(single, '|', entry.names, 4);
            entry.random = entry.names.size() > 1;
        }
        out.push_back(std::move(entry));
    }
}

// Turns each child into one decoration rule without rolling any chance: the rules can be shared by
// many agents, and LoadAnimationSlots rolls for each agent separately.
void ParseSpineElements(const engXmlNode& element, std::vector<AISpineElement>& out) {
    const engXmlNode list = element.FindElement("spine_elements");
    int number = 0;
    for (engXmlNode child = list.FirstChildElement(); child; child = child.NextSiblingElement()) {
        ++number;
        const std::string kind = child.GetName();
        AISpineElement parsed;
        // An element without a name is called by its place among all children, so a third child is
        // "3" even if the first two have names. Inserting an element therefore renames the unnamed
        // ones after it, and the Apply methods look records up by name.
        std::string name = std::to_string(number);
        child.GetAttribute("name", name);
        parsed.name.AssignString(name.c_str());
        parsed.slots = ReadSlotList(child);
        if (kind == "random") {
            parsed.kind = AISpineElement::RANDOM;
            parsed.hasCount = child.GetAttributeInt("attach_count", parsed.count);
            parsed.canHide = ReadAttributeBool(child, "can_hide", false);
        } else if (kind == "hide" || kind == "show") {
            parsed.kind = kind == "show" ? AISpineElement::SHOW : AISpineElement::HIDE;
            std::string extra;
            if (child.GetAttribute("slot", extra) && !extra.empty()) parsed.slots.push_back(extra);
            child.GetAttribute("attach", parsed.attachment);
        } else if (kind == "show_hide") {
            parsed.kind = AISpineElement::SHOW_HIDE;
            child.GetAttributeFloat("random_hit", parsed.hit);
        } else if (kind == "random_color") {
            parsed.kind = AISpineElement::RANDOM_COLOR;
            std::string text;
            child.GetAttribute("colors", text);
            parsed.colors = ParseColorList(text);
        }
        // Built after the branches above because hide and show can add a slot. slotKeys and slots
        // have to run in parallel, since later loops read both with one index.
        for (const std::string& slot : parsed.slots) parsed.slotKeys.emplace_back(slot.c_str());
        out.push_back(std::move(parsed));
    }
}

// FNV-1a: a creature looks up dozens of parameters, and a name compared
// whole only where its hash matches costs one pass over it.
uint32_t ParamKey(const char* name) {
    uint32_t key = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) key = (key ^ *c) * 16777619u;
    return key;
}

// Collects all that a creature's element says into one object. The parameters are kept as plain
// pointers into the XML document, so the document has to outlive the description.
std::shared_ptr<const AIDescription> ParseAIDescription(const engXmlNode& element) {
    auto description = std::make_shared<AIDescription>();
    ParseAnimations(element, description->animations);
    ParseSpineElements(element, description->spineElements);
    const engXmlNode params = element.FindElement("params");
    std::vector<std::pair<uint32_t, TiXmlElement*>> keyed;
    for (engXmlNode child = params.FirstChildElement(); child; child = child.NextSiblingElement())
        keyed.emplace_back(ParamKey(child.element->Value()), child.element);
    // A stable sort keeps parameters with the same name in document order, so a lookup finds the
    // first of them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    description->params.reserve(keyed.size());
    description->paramKeys.reserve(keyed.size());
    for (const auto& [key, child] : keyed) {
        description->paramKeys.push_back(key);
        description->params.push_back(child);
        const engXmlNode node(child);
        float number = 0.0f;
        // The number starts at 0 and is stored even when the value attribute is missing. The
        // fallback of ParamFloat and ParamInt thus applies only when the parameter element itself
        // is absent.
        node.GetAttributeFloat("value", number);
        description->paramFloats.push_back(number);
        std::string text;
        description->paramInts.push_back(node.GetAttribute("value", text) ? StringToInt(text) : 0);
    }

    std::string icon = ReadChildValueString(description->Param("ico"), "", "");
    // A creature without its own icon parameter looks for a picture under its own name.
    if (icon.empty()) element.GetAttribute("name", icon);
    std::string iconPath = "gfx/level_tiles/map_obj/mini/" + icon;
    FileSystemHelper* files = FileSystemHelper::Instance();
    // The path is accepted if a file exists with or without the extension, and it is stored
    // without the added one. If neither exists, mapIcon is not set.
    if (files->FileExists((iconPath + ".png").c_str()) || files->FileExists(iconPath.c_str()))
        description->mapIcon = TextConverter::Instance()->Utf8ToWide(iconPath.c_str());

    for (size_t i = 0; i < kAISoundCount; ++i) {
        const engXmlNode found = element.FindElement(kAISoundPaths[i]);
        // A missing element or attribute becomes the hash of an empty name, so soundNames has a
        // defined entry at every index.
        const char* soundName = found ? found.element->Attribute("value") : nullptr;
        description->soundNames[i] = HashStringBase<32>(soundName ? soundName : "");
    }
    return description;
}

}  // namespace

namespace {

// The place of Param(name) in the description's lists, or -1.
ptrdiff_t ParamIndex(const AIDescription& d, const char* name) {
    const uint32_t key = ParamKey(name);
    // The keys are sorted, so the binary search finds the first equal key and the loop walks the
    // run of equal ones. Names are still compared, because two different names can have the same
    // hash.
    for (auto at = std::lower_bound(d.paramKeys.begin(), d.paramKeys.end(), key); at != d.paramKeys.end() && *at == key;
         ++at) {
        const ptrdiff_t index = at - d.paramKeys.begin();
        if (std::strcmp(d.params[static_cast<size_t>(index)]->Value(), name) == 0) return index;
    }
    return -1;
}

}  // namespace

// An unknown name gives an empty node, which readers have to accept or test.
engXmlNode AIDescription::Param(const char* name) const {
    const ptrdiff_t index = ParamIndex(*this, name);
    return index < 0 ? engXmlNode() : engXmlNode(params[static_cast<size_t>(index)]);
}

float AIDescription::ParamFloat(const char* name, float fallback) const {
    const ptrdiff_t index = ParamIndex(*this, name);
    return index < 0 ? fallback : paramFloats[static_cast<size_t>(index)];
}

int AIDescription::ParamInt(const char* name, int fallback) const {
    const ptrdiff_t index = ParamIndex(*this, name);
    return index < 0 ? fallback : paramInts[static_cast<size_t>(index)];
}

// Parses an element of the loader's own creature document once and hands the same description to
// all later callers. Elements from elsewhere are parsed at each call: the key is the element's
// address, and after another document is freed that address could belong to something else.
std::shared_ptr<const AIDescription> DescribeAI(const engXmlNode& element) {
    XmlLoader* loader = XmlLoader::PeekInstance();
    if (!loader || !element.element || element.element->GetDocument() != &loader->creatures.document)
        return ParseAIDescription(element);
    // This has to be a reference: the assignment below then fills the entry in the loader's map
    // and not a local copy.
    std::shared_ptr<const AIDescription>& kept = loader->aiDescriptions[element.element];
    if (!kept) kept = ParseAIDescription(element);
    return kept;
}

// Rolls this agent's looks and applies them to its skeletons. Each result is recorded by the way
// it can be changed later: list 0 for attachment picks, list 1 for tints, list 2 for visibility.
// Without skeletons it returns at once and leaves no records.
void AI::LoadAnimationSlots(const engXmlNode& element) {
    if (keyedAnimations.empty()) return;
    // Slot visibility and tints live on a created skeleton.
    for (auto& keyed : keyedAnimations) keyed.second->EnsureCreated();
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    for (const AISpineElement& parsed : description->spineElements) {
        const auto makeRecord = [&parsed]() {
            AISlotRecord record;
            record.name = parsed.name;
            record.slots = parsed.slots;
            return record;
        };
        const size_t slotCount = parsed.slots.size();
        switch (parsed.kind) {
            case AISpineElement::RANDOM: {
                // A random element without a positive count is skipped whole and leaves no record.
                if (!parsed.hasCount || parsed.count <= 0) continue;
                AISlotRecord record = makeRecord();
                const int choices = parsed.count + (parsed.canHide ? 1 : 0);
                // One pick serves all slots and skeletons of the element, so parts that belong
                // together, such as a left and a right sleeve, get matching attachments.
                record.pick = RandomRange(0, choices - 1);
                for (size_t i = 0; i < slotCount; ++i) {
                    const std::string& slot = parsed.slots[i];
                    const HashStringBase<32>& slotKey = parsed.slotKeys[i];
                    for (auto& keyed : keyedAnimations) {
                        SpineAnimationEntity* entity = keyed.second.Get();
                        const int count = entity->CountAttachmentNames(slot);
                        // Has to be tested before the remainder below, since a remainder by 0 is
                        // undefined. With 3 attachments a pick of 5 becomes index 2.
                        if (count == 0) {
                            entity->SetSlotVisible(slotKey, false);
                            continue;
                        }
                        // A pick past the list wraps round it.
                        entity->SetAttachment(slot, *entity->AttachmentNameAt(slot, record.pick % count));
                        entity->SetSlotVisible(slotKey, true);
                    }
                }
                animationSlots[0].push_back(std::move(record));
                break;
            }
            case AISpineElement::HIDE:
            case AISpineElement::SHOW: {
                AISlotRecord record = makeRecord();
                record.attachment = parsed.attachment;
                record.pick = -1;
                record.flag = parsed.kind == AISpineElement::SHOW ? 1 : 0;
                for (size_t i = 0; i < slotCount; ++i)
                    for (auto& keyed : keyedAnimations) {
                        keyed.second->SetSlotVisible(parsed.slotKeys[i], record.flag != 0);
                        if (record.flag && !record.attachment.empty())
                            keyed.second->SetAttachment(parsed.slots[i], record.attachment);
                    }
                // The record goes into two lists, so that both ApplySlotFlag and ApplySlotPick
                // find it. The copy has to come first, because the next line moves the record
                // away.
                animationSlots[2].push_back(record);
                animationSlots[0].push_back(std::move(record));
                break;
            }
            case AISpineElement::SHOW_HIDE: {
                AISlotRecord record = makeRecord();
                // hit works as a percentage: at 30, a roll of 29 shows the slots and a roll of 30
                // hides them. With hit at 0 no roll is low enough to show them.
                record.flag = static_cast<float>(RandomRange(0, 100)) < parsed.hit ? 1 : 0;
                for (size_t i = 0; i < slotCount; ++i)
                    for (auto& keyed : keyedAnimations)
                        keyed.second->SetSlotVisible(parsed.slotKeys[i], record.flag != 0);
                animationSlots[2].push_back(std::move(record));
                break;
            }
            case AISpineElement::RANDOM_COLOR: {
                AISlotRecord record = makeRecord();
                record.colors = parsed.colors;
                // An empty colour list leaves the skeleton's tint alone, yet the record is still
                // added with its default white, so ApplySlotColor can find it later.
                if (!record.colors.empty()) {
                    record.color =
                        record.colors[static_cast<size_t>(RandomBelow(static_cast<int>(record.colors.size())))];
                    for (size_t i = 0; i < slotCount; ++i)
                        for (auto& keyed : keyedAnimations)
                            keyed.second->SetSlotColor(parsed.slotKeys[i], record.color);
                }
                animationSlots[1].push_back(std::move(record));
                break;
            }
            case AISpineElement::OTHER:
                break;
        }
    }
}

// Sets a recorded pick again by name, without a new roll. Only the first record with the name is
// changed, and an unknown name does nothing.
void AI::ApplySlotPick(uint32_t nameHash, int32_t pick) {
    for (AISlotRecord& record : animationSlots[0]) {
        if (record.name.hash != nameHash) continue;
        record.pick = pick;
        for (const std::string& slot : record.slots)
            for (auto& keyed : keyedAnimations) {
                SpineAnimationEntity* entity = keyed.second.Get();
                // A pick of -1 marks a fixed show or hide: the recorded attachment is put back and
                // visibility is left to ApplySlotFlag.
                if (pick == -1) {
                    entity->SetAttachment(slot, record.attachment);
                    continue;
                }
                const HashStringBase<32> slotKey(slot.c_str());
                // Negative picks other than -1, and picks for which the skeleton has no name, end
                // in a hidden slot.
                const std::string* name = pick >= 0 ? entity->AttachmentNameAt(slot, pick) : nullptr;
                if (name) {
                    entity->SetAttachment(slot, *name);
                    entity->SetSlotVisible(slotKey, true);
                } else {
                    entity->SetSlotVisible(slotKey, false);
                }
            }
        return;
    }
}

// Accepts any colour, whether or not it is in the record's own list, and stores it so the record
// matches what is drawn. It stops at the first record with the name.
void AI::ApplySlotColor(uint32_t nameHash, const TBaseColor3<int>& color) {
    for (AISlotRecord& record : animationSlots[1]) {
        if (record.name.hash != nameHash) continue;
        record.color = color;
        for (const std::string& slot : record.slots)
            for (auto& keyed : keyedAnimations) keyed.second->SetSlotColor(HashStringBase<32>(slot.c_str()), color);
        return;
    }
}

// Unlike the other two Apply methods, this one goes on after a match and changes all records that
// carry the name.
void AI::ApplySlotFlag(uint32_t nameHash, bool flag) {
    for (AISlotRecord& record : animationSlots[2]) {
        if (record.name.hash != nameHash) continue;
        record.flag = flag ? 1 : 0;
        for (const std::string& slot : record.slots)
            for (auto& keyed : keyedAnimations) keyed.second->SetSlotVisible(HashStringBase<32>(slot.c_str()), flag);
    }
}

// The animation operations.

void AI::SetAnimationIndex(int index) {
    // This changes the index and, for swimming, the collision box, but starts nothing: call
    // StartAnimation, or let RefreshAnimations start the entry if it is not active. Returning on
    // an equal index keeps the box from being resized each frame.
    if (index == animationIndex) return;
    // Leaving the swim pose stands the box up again at 0.65 of the height: a body 20 wide and 40
    // high gets a box of 20 by 26.
    if (animationIndex == ANI_SWIM) {
        box.SetSize(static_cast<float>(width), 0.65f * static_cast<float>(height));
    } else if (index == ANI_SWIM) {
        // A swimmer lies flat, so height becomes the length and width the thickness. The length is
        // capped at 5 pixels less than a cell so the box fits inside one: with a cell of 40
        // pixels, a height of 50 gives a length of 35.
        const float lying = std::min(static_cast<float>(height), static_cast<float>(CellSize() - 5));
        box.SetSize(lying, static_cast<float>(width));
    }
    animationIndex = index;
}

void AI::StartAnimation(bool loop) {
    if (IAnimation* animation = AnimationAt(animationIndex)) animation->Play(loop);
}

void AI::ToggleAnimation(bool stopped) {
    // True holds the current animation and false lets it run on. OnAnimationEvent uses this to
    // hold a jump in mid-air.
    if (IAnimation* animation = AnimationAt(animationIndex)) animation->SetStopped(stopped);
}

// Brings all entries in line with the current index: the chosen one is started in a loop if it is
// not active, and the others are stopped. It has to run after the choice is made.
void AI::RefreshAnimations() {
    // The factor is measured from the centre of the view, so 0.5 would reach just to its edge. In
    // a view 1000 pixels wide, 0.55 reaches 550, which is 50 past the edge, so animations thaw
    // shortly before they come into sight.
    const bool visible = IsInView(0.55f, true);
    IAnimation* current = AnimationAt(animationIndex);
    for (IAnimation* animation : animationTable) {
        if (!animation) continue;
        animation->SetFrozen(!visible);
        if (animation == current) {
            if (!animation->IsActive()) animation->Play(true);
        } else {
            animation->Stop();
        }
    }
}

bool AI::IsInView(float f, bool checkDetail) {
    const Game* game = Game::PeekInstance();
    // In a network game the peers' views decide, and neither the detail setting nor the local
    // scroll is looked at. Without a helper nothing counts as in view.
    if (game && game->IsNetworkGame()) {
        const NetworkHelper* helper = NetworkHelper::PeekInstance();
        return helper && helper->IsInPeerView(position, f);
    }
    if (checkDetail && Scale::Instance()->IsDetailReduced()) return false;
    if (!world) return false;
    // The scroll has the opposite sign to world positions: with scroll.x at -300 and a view 800
    // wide, the centre lies at 700.
    const vec2<float> centre(-world->scroll.x + world->viewSizeWorld.x / 2.0f,
                             -world->scroll.y + world->viewSizeWorld.y / 2.0f);
    if (std::fabs(position.x - centre.x) > f * world->viewSizeWorld.x) return false;
    if (std::fabs(position.y - centre.y) > f * world->viewSizeWorld.y) return false;
    return true;
}

// Gives the position of a bone, mirrored by direction, where 0 means the way the agent faces. The
// result is (0, 0) when the slot is empty or holds a frame animation, so callers cannot tell that
// from a bone at the origin.
void AI::GetAnimationPoint(vec2<float>& out, const std::string& bone, int index, int direction) {
    out = vec2<float>();
    auto* skeletal = dynamic_cast<SpineAniWrapper*>(AnimationAt(index));
    if (!skeletal) return;
    out = skeletal->GetBonePosition(bone, direction ? direction : facing, drawScale);
    // y grows downward, so this moves the point down by half the body height: 20 pixels for a
    // height of 40.
    out.y += static_cast<float>(height) / 2.0f;
}

void AI::OnAnimationEvent(float dt) {
    (void)dt;
    // Saved before anything below can change the index, so comparing the two afterwards shows
    // whether this step switched animations.
    previousAnimationIndex = animationIndex;
    if (IsDeadOrDying()) {
        ReleaseSounds();
        landing = 0;
        hardLanding = 0;
    }
    // Restarts the ambient sound whenever it has run out. This comes after the release above, so a
    // dead agent has no ambient sound left to restart.
    if (SoundInstance* ambient = sounds[SOUND_AMBIENT].Get())
        if (!ambient->IsPlaying()) {
            ambient->position = position;
            ambient->Start(0.0f, false);
        }

    IAnimation* jump = AnimationAt(ANI_JUMP);
    // The jump animation is held by its own event further down. Once the agent has landed and is
    // no longer rising, that hold becomes the landing phase.
    if (landed && IsJumping() && jump && jump->IsStopped() && jumpVelocity.y >= 0.0f) landing = 1;

    // A hard landing takes several passes: fall_fast is replaced by fall_end, later passes wait
    // for it to finish, and then the flag clears. Any other animation, or a creature without
    // fall_end, clears the flag at once so the agent is not stuck in it.
    if (hardLanding) {
        if (HasAnimation(ANI_FALL_END)) {
            if (animationIndex == ANI_FALL_FAST) {
                if (sounds[SOUND_SCARY]) sounds[SOUND_SCARY]->Stop(0.0f);
                if (sounds[SOUND_EXTREME_FALL]) {
                    sounds[SOUND_EXTREME_FALL]->position = position;
                    sounds[SOUND_EXTREME_FALL]->Start(0.0f, false);
                }
                PlayAnimation(ANI_FALL_END, false);
            } else if (animationIndex != ANI_FALL_END || AnimationFinished(ANI_FALL_END)) {
                hardLanding = 0;
            }
        } else {
            hardLanding = 0;
        }
    } else if (landing) {
        // With a jump_end animation the landing plays it once, entered from the stop or fall pose;
        // any other running animation ends the phase.
        if (HasAnimation(ANI_JUMP_END)) {
            if (animationIndex == ANI_STOP || animationIndex == ANI_FALL)
                PlayAnimation(ANI_JUMP_END, false);
            else if (animationIndex != ANI_JUMP_END || AnimationFinished(ANI_JUMP_END))
                landing = 0;
        } else if (!jump || animationIndex != ANI_JUMP) {
            landing = 0;
        } else if (jump->IsStopped()) {
            // Without jump_end the rest of the jump animation serves as the landing: it is
            // released here, and the phase ends when it finishes.
            ToggleAnimation(false);
        } else if (jump->IsFinished()) {
            landing = 0;
        }
    } else if (animationIndex < TABLE_SIZE && !speciesChose) {
        // Slots from 40 upward are ones a species added, so while such an animation is current the
        // by-state choice leaves it alone.
        ChooseAnimation();
    }
    // The mark lasts for one pass; a species that wants to keep control has to set it again before
    // the next.
    speciesChose = 0;

    IAnimation* current = AnimationAt(animationIndex);
    if (animationIndex == ANI_JUMP && current && (current->GetEvent() == "jump" || current->GetEvent() == "jump_end")) {
        // The event is cleared before the hold. Left in place, it would stop the animation again
        // right after the landing phase releases it.
        current->ClearEvent();
        ToggleAnimation(true);
    }
    RefreshAnimations();
    for (Ref<SoundInstance>& sound : sounds)
        if (sound) sound->position = position;
}

// Works down a fixed priority: death, timed action, swimming, pain, and only then the state. It
// also drives the agent: the end of an animation can allow removal, clear pain or end a state.
// SetAnimationIndex alone is used where the refresh may start the loop, and PlayAnimation where a
// start from the beginning or a single run matters.
void AI::ChooseAnimation() {
    const bool idleVariantDone =
        (animationIndex == ANI_IDLE1 || animationIndex == ANI_IDLE2) && AnimationFinished(animationIndex);

    const int s = state;
    if (s == AIAction::Dead) {
        if (animationIndex != ANI_DIES && animationIndex != ANI_DIES_END) {
            PlayAnimation(HasAnimation(ANI_DIES) ? ANI_DIES : ANI_DIES_END, false);
        } else if (animationIndex == ANI_DIES && AnimationFinished(ANI_DIES)) {
            PlayAnimation(ANI_DIES_END, false);
        }
        // An agent with neither death animation is ready for removal at once; otherwise it would
        // wait for an ending that never comes.
        if (!AnimationAt(animationIndex) || (animationIndex == ANI_DIES_END && AnimationFinished(ANI_DIES_END)))
            removalReady = 1;
        return;
    }
    if (s == AIAction::TimedAction) {
        // freezePose keeps the pose the agent had when the timed action began; without it the
        // agent stands in the stop animation.
        if (!freezePose && animationIndex != ANI_STOP) PlayAnimation(ANI_STOP, true);
        return;
    }
    // A moving agent in water of depth 3 or more is shown swimming even before the swimming flag
    // is set, unless it is exempt from drowning.
    if (swimming || (IsMoving() && waterDepth >= 3 && !drowningExempt)) {
        SetAnimationIndex(HasAnimation(ANI_SWIM) ? ANI_SWIM : ANI_CLIMB);
        return;
    }
    if (pain) {
        // Without a pain animation the flag has to be cleared here, or this branch would return on
        // every pass and hide the state's animation for good.
        if (!HasAnimation(ANI_PAIN)) {
            pain = 0;
        } else if (animationIndex != ANI_PAIN) {
            PlayAnimation(ANI_PAIN, false);
        } else if (AnimationFinished(ANI_PAIN)) {
            pain = 0;
        }
        return;
    }
    switch (s) {
        case AIAction::Walk:
        case AIAction::AlignToCell:
        case AIAction::StepLeft:
        case AIAction::StepRight:
            // The order matters: standing still comes first, then any walk cycle already running,
            // then escape before run. An agent that speeds up while walking thus keeps its walk
            // until something else interrupts the cycle.
            if (velocity.x == 0.0f) {
                SetAnimationIndex(ANI_STOP);
            } else if (animationIndex == ANI_MOVE || animationIndex == ANI_ESCAPE || animationIndex == ANI_RUN) {
                // A running walk cycle is kept.
            } else if (job == AIAction::Escape && HasAnimation(ANI_ESCAPE)) {
                PlayAnimation(ANI_ESCAPE, true);
            } else if (GetSpeed() > 1.1f && HasAnimation(ANI_RUN)) {
                PlayAnimation(ANI_RUN, true);
            } else {
                PlayAnimation(ANI_MOVE, true);
            }
            return;
        case AIAction::Jump:
        case AIAction::JumpAcross:
        case AIAction::JumpUpAcross:
            // Played once and not looped, and started only on entry, so that the jump's event can
            // hold it partway through.
            if (animationIndex != ANI_JUMP) PlayAnimation(ANI_JUMP, false);
            return;
        case AIAction::FishingWait:
            return;
        case AIAction::Leave:
            SetAnimationIndex(ANI_MOVE);
            return;
        case AIAction::Sleep:
            SetAnimationIndex(ANI_SLEEP);
            return;
        case AIAction::Build:
            SetAnimationIndex(HasAnimation(ANI_RODAD) ? ANI_RODAD : ANI_ACTION);
            return;
        case AIAction::Climb:
        case AIAction::Hang: {
            // Up is negative. With 0 neither branch applies, and the agent keeps the animation it
            // has.
            const int dy = sensors.delta.y;
            const bool ladder = IsLadderAt(cell.x, cell.y);
            // Either upward animation counts as already climbing, so passing from a wall to a
            // ladder on the way up does not restart the cycle.
            if (dy < 0 && animationIndex != ANI_CLIMB && animationIndex != ANI_CLIMB_LADDER) {
                PlayAnimation(ladder && HasAnimation(ANI_CLIMB_LADDER) ? ANI_CLIMB_LADDER : ANI_CLIMB, true);
            } else if (dy > 0 && animationIndex != ANI_CLIMB_DOWN && animationIndex != ANI_CLIMB_LADDER_DOWN) {
                if (ladder && HasAnimation(ANI_CLIMB_LADDER_DOWN))
                    PlayAnimation(ANI_CLIMB_LADDER_DOWN, true);
                else if (HasAnimation(ANI_CLIMB_DOWN))
                    PlayAnimation(ANI_CLIMB_DOWN, true);
                else
                    StartAnimation(true);
            }
            return;
        }
        case AIAction::Dig:
        case AIAction::Attack:
            SetAnimationIndex(ANI_ACTION);
            // The action may have been a single run, so it is started again in a loop for as long
            // as the state lasts.
            if (AnimationFinished(ANI_ACTION)) StartAnimation(true);
            return;
        case AIAction::CantDo:
            if (animationIndex != ANI_CANTDO) {
                PlayAnimation(ANI_CANTDO, false);
            } else if (AnimationFinished(ANI_CANTDO)) {
                // The end of the animation ends the state, so how long the agent stays in it
                // depends on the length of the animation.
                SetState(AIAction::None);
            }
            return;
        case AIAction::Eating:
            if (animationIndex != ANI_EAT) {
                PlayAnimation(ANI_EAT, false);
            } else if (AnimationFinished(ANI_EAT)) {
                SetState(AIAction::None);
            }
            return;
        case AIAction::None:
        case AIAction::WaitForPath: {
            const bool variant = animationIndex == ANI_IDLE1 || animationIndex == ANI_IDLE2;
            // True for one second in every fifteen: idle times from 14 up to 15 and from 29 up to
            // 30 pass. A variant already playing is not replaced.
            if (static_cast<int>(idleTime) % 15 == 14 && !variant) {
                std::vector<int> present;
                if (HasAnimation(ANI_IDLE1)) present.push_back(ANI_IDLE1);
                if (HasAnimation(ANI_IDLE2)) present.push_back(ANI_IDLE2);
                if (!present.empty())
                    PlayAnimation(present[static_cast<size_t>(RandomBelow(static_cast<int>(present.size())))], false);
                else
                    SetAnimationIndex(HasAnimation(ANI_IDLE) ? ANI_IDLE : ANI_STOP);
            } else if (idleTime < 5.0f) {
                SetAnimationIndex(ANI_STOP);
            } else if (idleVariantDone) {
                // A finished variant hands back to the plain idle animation; without this the
                // agent would stay on the variant's index.
                SetAnimationIndex(ANI_IDLE);
            } else if (HasAnimation(ANI_IDLE) && animationIndex != ANI_IDLE && !variant) {
                PlayAnimation(ANI_IDLE, true);
            }
            return;
        }
        case AIAction::Fall:
            // Only a straight fall in shallow water is handled here. A fall with sideways speed,
            // or in water of depth 2 or more, goes to the common ending below.
            if (velocity.x == 0.0f && waterDepth < 2) {
                const float fallen = fallDistance / static_cast<float>(CellSize());
                // The distance is compared in cells. With 40 pixels to a cell, a fall of 100 is
                // 2.5 cells and plays fall_fast, 60 is 1.5 and plays fall, and 30 keeps the stop
                // pose. A creature without fall_fast uses fall for the long drop too.
                if (fallen > 2.0f && HasAnimation(ANI_FALL_FAST)) {
                    if (animationIndex != ANI_FALL_FAST) {
                        PlayAnimation(ANI_FALL_FAST, true);
                        // Started only on the change to fall_fast, so the sound begins once per
                        // fall; the hard landing stops it.
                        if (sounds[SOUND_SCARY]) {
                            sounds[SOUND_SCARY]->position = position;
                            sounds[SOUND_SCARY]->Start(0.0f, false);
                        }
                    }
                } else if (fallen > 1.0f && HasAnimation(ANI_FALL)) {
                    if (animationIndex != ANI_FALL) PlayAnimation(ANI_FALL, true);
                } else {
                    SetAnimationIndex(ANI_STOP);
                }
                return;
            }
            break;
        default:
            break;
    }
    if (idleVariantDone) {
        SetAnimationIndex(ANI_IDLE);
        return;
    }
    // For states without an animation of their own, the stop and idle poses and an unfinished jump
    // may stay, and anything else returns to stop. A jump is kept so that leaving the jump state
    // does not cut it short.
    const bool keep = animationIndex == ANI_STOP || animationIndex == ANI_IDLE ||
                      (animationIndex == ANI_JUMP && !AnimationFinished(ANI_JUMP));
    if (!keep) SetAnimationIndex(ANI_STOP);
}

// Sounds, name and developer text.

void AI::ReleaseSounds() {
    Sounds* bank = Sounds::PeekInstance();
    for (int i = 0; i < SOUND_COUNT; ++i) {
        if (!sounds[i]) continue;
        // The death sound is not stopped, only let go of, so that the release made on dying does
        // not cut it off. Without a sound bank the references are still dropped.
        if (i != SOUND_DIE && bank) bank->StopInstance(sounds[i].Get(), 2.0f);
        sounds[i].Reset();
    }
}

std::string AI::GetName() const {
    // A personal name outranks the shared list, and a nameIndex of -1 means no name was given,
    // which yields an empty string.
    if (!personalName.empty()) return personalName;
    const AIManager* board = AIManager::PeekInstance();
    if (board && !board->names.empty() && nameIndex != -1) {
        const int count = static_cast<int>(board->names.size());
        // The remainder of a negative number is negative in C++, so count is added and the
        // remainder taken again: with 5 names, -3 becomes 2, and so does 7.
        const int at = ((nameIndex % count) + count) % count;
        return board->names[static_cast<size_t>(at)];
    }
    return personalName;
}

std::string AI::GetDebugText() {
    // The format calls fill the placeholders in turn, so their order matters. State 4 with job 2
    // reads "4,2", and a path point at 3, 7 adds " n-3,7".
    std::string text = "%1%2";
    FormatArgInt(text, state);
    std::string jobText = ",%1";
    FormatArgInt(jobText, job);
    FormatArg(text, jobText);
    if (state == AIAction::Fall) {
        std::string fall = " fall=%1";
        FormatArgFloat(fall, fallDistance);
        text += fall;
    }
    if (path) {
        for (const Ref<PathPoint>& point : path->points) {
            std::string label = "n-%1,%2";
            FormatArgInt(label, point->x);
            FormatArgInt(label, point->y);
            text += " " + label;
        }
    }
    return text;
}
