// What the game remembers about the player across worlds and save games, in
// the file "profile" in the user folder. The file is a header of section
// offsets, a block of settings read early, section A (masked numbers,
// workers, multiplayer choices, tutorial switch, money), section B (rooms the
// level generator used) and section C (quest flags, written for other tools).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "world/KeyedInts.h"

class engFile;

class Profile : public ReferenceCount, public IInstance<Profile> {
public:
    static constexpr int32_t FILE_VERSION = 273;
    // The versions from which fields are present; every gate of the reader.
    struct Since {
        static constexpr int32_t CURRENT_SLOT = 129;
        static constexpr int32_t MET_CREATURES = 181;
        static constexpr int32_t PLAY_TIME = 183;
        static constexpr int32_t SHOP_SPENT = 186;
        static constexpr int32_t PENDING_WORKERS = 268;
        static constexpr int32_t MAP_ORDER = 270;
        static constexpr int32_t MULTIPLAYER_MODES = 271;
        static constexpr int32_t MAP_SELECTED_FLAGS = 272;
        static constexpr int32_t SKIP_IMPORTANT_TUTORIAL = 273;
        static constexpr int32_t MONEY = 273;
    };
    static constexpr int HEADER_BYTES = 28;
    static constexpr int SECTION_SLOTS = 6;
    static constexpr int SLOT_A = 0;
    static constexpr int SLOT_B = 4;
    static constexpr int SLOT_C = 5;
    static constexpr int KEY_LENGTH = 20;
    static constexpr int MAX_PENDING_WORKERS = 30;
    static constexpr int GAME_FILE_COUNT = 4;
    // The game's save slots; currentSlot is one of 0..SLOT_COUNT-1.
    static constexpr int SLOT_COUNT = 15;

    struct SavedResource {
        uint32_t nameHash;
        int32_t index;
        int32_t amount;
        bool operator==(const SavedResource& o) const {
            return nameHash == o.nameHash && index == o.index && amount == o.amount;
        }
    };

    Profile() = default;
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Writes "profile.tmp", checks it is complete, then replaces "profile"
    // with it. On failure "profile" is as it was, and so are version and
    // sectionOffsets. True when "profile" was replaced.
    bool Save();
    // The header and the block read early. A section is taken whole or not at
    // all; a damaged one is refused with a log line. True when both were read.
    bool LoadSettings();
    // Sections A and B, at the offsets LoadSettings found; isNew becomes false
    // when both were read.
    bool Load();

    bool HasRoom(const std::wstring& roomName) const;
    // The money the profile keeps becomes the stock of the level just made
    // or loaded, whose World started from nothing or from its save.
    void RefreshLevelState();
    // Counts a bought amount of a resource with the property "save_profile".
    void AddSavedResource(int resourceIndex, int amount);

    // "<user folder>/saves/game<n>.sav" for n in 1..4, else "".
    static std::wstring GameFilePath(int n);
    static bool HasGameFile(int n);
    // Empties the file of game n when it exists.
    static void ClearGameFile(int n);

    static std::wstring ProfilePath();
    static std::wstring TemporaryPath();

    int32_t currentSlot = 0;
    int32_t gameNumber = 1;
    int32_t reserved = 0;
    KeyedInts usedRooms;
    std::vector<SavedResource> savedResources;
    std::vector<int32_t> metCreatures;
    // Name hashes of the farm animal kinds; the game fills an empty list
    // with its defaults.
    std::vector<uint32_t> farmAnimalKinds;
    float playTime = 0.0f;
    int32_t shopSpent = 0;
    bool isNew = true;
    int32_t sectionOffsets[SECTION_SLOTS] = {};
    int32_t version = 0;
    bool skipTutorial = true;
    bool skipImportantTutorial = false;
    std::vector<int32_t> pendingWorkers;
    // The stock of the "money" resource as last read or written; saved when
    // no game data with a money resource is loaded.
    int32_t money = 0;
    // A new level's money is raised to the start amount; not stored.
    bool moneyTopUp = true;

private:
    bool WriteFile(engFile& file, int32_t (&offsets)[SECTION_SLOTS]);
};

// 20 characters, each a random code 1..255 from the game's generator.
std::string MakeProfileKey();
// The reversible mixing of a stored number with its section's mask.
int32_t MaskNumber(int32_t value, int32_t mask);
int32_t UnmaskNumber(int32_t stored, int32_t mask);
// Reads one masked number into value, unmasked; false when the read fails.
bool ReadMasked(engFile& stream, int32_t& value, int32_t mask);
