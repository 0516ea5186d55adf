// The conditions a quest waits for. Each is read from one child of the
// quest's "require" element (the element name picks the kind), counts the
// game events that match its lists, and keeps its progress in the game file.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/TaggedValue.h"

class BlockType;
class engFile;
class engXmlNode;

// The game events offered to the quests, with their arguments.
enum QuestEventKind : int {
    QUEST_EVENT_DIG = 0,              // block type index, cell
    QUEST_EVENT_BUILD = 1,            // block type index, cell
    QUEST_EVENT_RODAD = 2,            // resource index
    QUEST_EVENT_HOUSE_ACTIVATE = 3,   // house area, centre cell
    QUEST_EVENT_FOOD_TO_TABLE = 4,    // none
    QUEST_EVENT_PUT_TO_CHAR_INV = 5,  // resource index
    QUEST_EVENT_KILL = 6,             // the dead creature's kind mask
    QUEST_EVENT_HOUSE_AREA = 7,       // house area, centre cell
    QUEST_EVENT_CAST_SPELL = 8,       // spell property id
    QUEST_EVENT_SHOP = 9,             // none
    QUEST_EVENT_DIG_RES = 10,         // resource index, cell
    QUEST_EVENT_USE_DEVICE = 11,      // device property id
    QUEST_EVENT_COLLECT = 12,         // resource index, cell
    QUEST_EVENT_FIND_HIDDEN = 13,     // 1, cell
    QUEST_EVENT_TECHNOLOGY = 14,      // (technology index, tier) as one pair
};

class QuestRequire : public ReferenceCount {
public:
    // Property ids from here up never match a property test.
    static constexpr int PROPERTY_LIMIT = 326;

    ~QuestRequire() override = default;
    // The int32 type id the record is saved under.
    virtual void WriteTypeId(engFile& stream);
    virtual void LoadXml(const engXmlNode& element) = 0;
    // True when this event is the one that completes the requirement.
    virtual bool OnEvent(int kind, const std::vector<TaggedValue>& arguments) = 0;
    virtual void SaveState(engFile& stream) = 0;
    // False at the first failed read; the fields read so far stay.
    virtual bool LoadState(engFile& stream) = 0;
    // The element-name hash of the kind.
    virtual uint32_t GetClassId() const = 0;
    virtual int GetRequiredCount() const { return requiredCount; }
    virtual bool IsDone() const { return currentCount >= requiredCount; }
    // The requirement can still be met with the recipes of this game.
    virtual bool IsAvailable() const { return true; }
    virtual bool ResourcesAvailable(const std::vector<int>& resources) const;
    virtual bool PropsAvailable(const std::vector<int>& properties) const;
    virtual bool BlocksAvailable(const std::vector<BlockType*>& blocks) const;

    // One more: true, with the count clamped, when it reaches the required
    // count.
    bool AddOne();

    int32_t requiredCount = 1;
    int32_t currentCount = 0;
};

// The block types a requirement counts.
class QuestRequireDataBlocks {
public:
    virtual ~QuestRequireDataBlocks() = default;
    virtual void SaveState(engFile& stream);
    virtual bool LoadState(engFile& stream);
    // "block" (names split at ','), "include_parents".
    virtual void LoadXml(const engXmlNode& element);

    std::vector<BlockType*> blocks;
};

// The property ids a requirement counts.
class QuestRequireDataProps {
public:
    virtual ~QuestRequireDataProps() = default;
    virtual void SaveState(engFile& stream);
    virtual bool LoadState(engFile& stream);
    // "prop" (keywords split at ',').
    virtual void LoadXml(const engXmlNode& element);

    std::vector<int> props;
};

// The resources a requirement counts, as indices of the world's table.
class QuestRequireDataResources {
public:
    virtual ~QuestRequireDataResources() = default;
    virtual void SaveState(engFile& stream);
    virtual bool LoadState(engFile& stream);
    // "resources" (names split at ',').
    virtual void LoadXml(const engXmlNode& element);

    std::vector<int> resources;
};

// The shared part of every kind: its element name's hash, kept once.
#define TOLVANE_QUEST_REQUIRE_KIND(ElementName)                                 \
    static uint32_t TypeId() {                                                  \
        static const uint32_t id = HashStringBase<32>(ElementName).hash;        \
        return id;                                                              \
    }                                                                           \
    uint32_t GetClassId() const override { return TypeId(); }                   \
    void LoadXml(const engXmlNode& element) override;                           \
    bool OnEvent(int kind, const std::vector<TaggedValue>& arguments) override; \
    void SaveState(engFile& stream) override;                                   \
    bool LoadState(engFile& stream) override;

class QuestRequireDigProperty : public QuestRequire, public QuestRequireDataProps {
public:
    TOLVANE_QUEST_REQUIRE_KIND("dig_property")
};

// --- Connected groups of dug cells, kept as cells arrive ---
// Union by size over the recorded cells, found through an open-addressing
// hash of their coordinates, so that one more dug cell costs a few lookups
// instead of a search over the whole list. Answers as
// QuestRequireDigTunnel::LongestSeries does. Each cell keeps the neighbours
// it met on arrival, so that when cells are trimmed from the list only the
// groups that lost one are joined again, without a lookup; any other change
// of the list starts over.
class DigTunnelSeries {
public:
    // Starts over from the cells in list order (a repeated cell counts once).
    void Rebuild(const std::vector<std::pair<int32_t, int32_t>>& cells);
    bool Contains(int32_t x, int32_t y) const { return Find(Key(x, y)) >= 0; }
    // Adds a cell that is not held yet, joining its side neighbours.
    void Add(int32_t x, int32_t y);
    // The cells at positions 1..count of the list the groups were built from
    // (each cell once, in list order) leave; the first cell stays.
    void DropAfterFirst(const std::vector<std::pair<int32_t, int32_t>>& cells, size_t dropCount);
    // The size of the largest group; 0 when empty.
    int Largest() const { return largest; }
    size_t Size() const { return count; }

private:
    static uint64_t Key(int32_t x, int32_t y) {
        return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
    }
    size_t Slot(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
    // The serial of a key, or -1.
    int32_t Find(uint64_t key) const;
    void Insert(uint64_t key, int32_t serial);
    void Erase(uint64_t key);
    // The list position of a serial; -1 once it left.
    int32_t Position(int32_t serial) const;
    // Where a serial's node is kept; -1 once it left.
    int32_t SlotOf(int32_t serial) const;
    void Clear(size_t expected);
    int32_t Root(int32_t node);
    // Joins the two groups; the largest follows.
    void Join(int32_t a, int32_t b);
    // The count of groups of that size changes.
    void CountSize(int32_t size, int32_t change);
    // The groups again from the kept neighbours.
    void Regroup();

    // Slots of the hash: key and serial + 1 (0 empty).
    std::vector<uint64_t> keys;
    std::vector<int32_t> serials;
    size_t mask = 0;
    size_t live = 0;
    // Serials count arrivals; the serials of list positions 1.. run on
    // without gaps from dropped + 1, position 0 holds serial 0.
    int32_t nextSerial = 0;
    int32_t dropped = 0;
    // The neighbours' serials met on arrival (-1 none): position 0 at index
    // 0, position p >= 1 at index head + p, so that dropping cells only moves
    // head on.
    std::vector<std::array<int32_t, 4>> neighbours;
    size_t head = 0;
    size_t count = 0;
    // Union by size, kept at the same indices as neighbours.
    std::vector<int32_t> parent;
    std::vector<int32_t> groupSize;
    std::vector<int32_t> members;
    // Scratch of a trim, kept to spare the allocations: the roots of the
    // groups that lose cells, how many each loses, those that may split.
    std::vector<int32_t> losing;
    std::vector<int32_t> lost;
    std::vector<int32_t> split;
    // How many groups have each size, so that the largest is known without
    // a walk over the cells when groups only shrink.
    std::vector<int32_t> bySize;
    int largest = 0;
};
// --- end of the connected groups ---

class QuestRequireDigTunnel : public QuestRequire, public QuestRequireDataBlocks {
public:
    TOLVANE_QUEST_REQUIRE_KIND("dig_tunnel")
    // More recorded cells than this trims the list.
    static constexpr size_t MAX_CELLS = 300;

    int GetRequiredCount() const override { return seriesLength; }
    bool IsDone() const override { return currentCount >= seriesLength; }
    // The size of the largest side-connected group of cells; stops as soon as
    // a group reaches stopAt.
    static int LongestSeries(const std::vector<std::pair<int32_t, int32_t>>& cells, int stopAt);

    std::vector<std::pair<int32_t, int32_t>> cells;
    int32_t seriesLength = 1;

    // The groups of cells, caught up with the list before each use.
    DigTunnelSeries series;
};

class QuestRequireBuildBlock : public QuestRequire, public QuestRequireDataBlocks, public QuestRequireDataProps {
public:
    TOLVANE_QUEST_REQUIRE_KIND("build_block")
    bool IsAvailable() const override;

    bool withChilds = false;
    bool inHouse = false;
};

class QuestRequireRodad : public QuestRequire, public QuestRequireDataResources {
public:
    TOLVANE_QUEST_REQUIRE_KIND("rodad")
};

class QuestRequireHouseActivate : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("house_activate")
};

class QuestRequireFoodToTable : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("food_to_table")
};

class QuestRequireCharItemClass : public QuestRequire, public QuestRequireDataProps, public QuestRequireDataResources {
public:
    TOLVANE_QUEST_REQUIRE_KIND("put_to_char_inv")
    bool IsAvailable() const override;

    // The resource attribute "class" numbers: helmet 0, boots 1, cloth 2,
    // tool1 3, tool2 4, weapon 5, any other word 7.
    std::vector<int> itemClasses;
};

class QuestRequireKill : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("kill")

    std::vector<int> creatureKinds;
};

class QuestRequireHouseArea : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("house_area")
};

class QuestRequireDeep : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("deep")
};

class QuestRequireCastSpell : public QuestRequire, public QuestRequireDataProps {
public:
    TOLVANE_QUEST_REQUIRE_KIND("cast_spell")
    // The property "any": every spell counts.
    static constexpr int ANY_SPELL = 172;
    bool IsAvailable() const override;
};

class QuestRequireShop : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("shop")
};

class QuestRequireDigResource : public QuestRequire, public QuestRequireDataProps, public QuestRequireDataResources {
public:
    TOLVANE_QUEST_REQUIRE_KIND("dig_res")
};

class QuestRequireUseDevice : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("use_device")
    bool IsAvailable() const override;

    int32_t device = 0;
};

class QuestRequireCollectRes : public QuestRequire, public QuestRequireDataProps, public QuestRequireDataResources {
public:
    TOLVANE_QUEST_REQUIRE_KIND("collect")
};

class QuestRequireFindHiddenPlace : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("find_hidden")
};

class QuestRequireTechnology : public QuestRequire {
public:
    TOLVANE_QUEST_REQUIRE_KIND("technology")

    int32_t techIndex = 0;
    int32_t tier = 0;
};

#undef TOLVANE_QUEST_REQUIRE_KIND
