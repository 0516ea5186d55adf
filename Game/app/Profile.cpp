/*
 * Keeps the player's profile in one binary file and refuses a damaged section as a whole. Saving
 * writes a header with empty offsets, then the sections, then returns to fill in the offsets, all
 * in a temporary file that replaces the old one once its size is confirmed. Loading takes two
 * calls: LoadSettings leaves version and sectionOffsets in the object and Load finds sections A
 * and B by them, so it must come second. Both read into locals through a reader that remembers its
 * first failure, and copy to the members after checking it.
 */
#include "app/Profile.h"

#include <algorithm>

#include "data/ResourceType.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "net/MultiplayerMaps.h"
#include "quests/QuestsManager.h"

namespace {

std::string Utf8(const std::wstring& text) { return TextConverter::Instance()->WideToUtf8(text.c_str()); }

// A refused profile is kept for the player or a developer to recover,
// never overwritten by the new one the next save writes: "profile.bad",
// or the first of "profile.bad1".. not taken yet.
void SetAside(const std::wstring& path) {
    // Without the engine no free name can be looked up, so the file stays where it is.
    if (!g_Engine) return;
    const std::wstring base = path + L".bad";
    std::wstring aside = base;
    // With "profile.bad" and "profile.bad1" taken, the loop stops at "profile.bad2". It also stops
    // at "profile.bad999" whether or not that is free, which is why the next statement asks again
    // before moving.
    for (int n = 1; g_Engine->FileExists(aside.c_str()) && n < 1000; ++n) aside = base + std::to_wstring(n);
    const bool moved = !g_Engine->FileExists(aside.c_str()) &&
                       FileSystemHelper::Instance()->MoveFile(path.c_str(), aside.c_str());
    const std::string line = moved ? "Profile: the damaged '" + Utf8(path) + "' was moved to '" + Utf8(aside) +
                                         "'; a new profile is started"
                                   : "Profile: the damaged '" + Utf8(path) +
                                         "' cannot be moved aside; the next save replaces it";
    engLog::Instance()->Write(engLog::Message(moved ? engLog::LEVEL_WARNING : engLog::LEVEL_ERROR, line));
}

// Both loaders end here when a read failed. Besides the log line it moves the file away, so once
// the move succeeds a later load finds no profile and returns false at its Open.
void LogProfileError(const char* operation, const char* what) {
    std::string line = "%1 damaged profile refused: %2";
    FormatArg(line, operation);
    FormatArg(line, what);
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
    SetAside(Profile::ProfilePath());
}

// A number outside what the game can use keeps its default, with a line.
template <class T>
void Bound(T& value, T low, T high, T fallback, const char* what) {
    // Both limits belong to the range, so a value equal to low or high is kept.
    if (value >= low && value <= high) return;
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_WARNING, std::string("Profile: ") + what + " out of range, " +
                                   std::to_string(fallback) + " is used"));
    value = fallback;
}

// Reads fields of one section in order; the first failure sticks and names
// what could not be read.
class SectionReader {
public:
    explicit SectionReader(engFile& file) : file_(file) {}

    // A read after a failure is skipped and leaves value as the caller set it. Callers can
    // therefore list many reads in a row and check ok() once at the end.
    bool Int(int32_t& value, const char* what) {
        if (ok() && !ReadInt32(file_, &value)) Fail(what);
        return ok();
    }
    bool Float(float& value, const char* what) {
        if (ok() && !ReadFloat(file_, &value)) Fail(what);
        return ok();
    }
    bool Byte(uint8_t& value, const char* what) {
        if (ok() && !ReadUInt8(file_, &value)) Fail(what);
        return ok();
    }
    bool Masked(int32_t& value, int32_t mask, const char* what) {
        if (ok() && !ReadMasked(file_, value, mask)) Fail(what);
        return ok();
    }
    bool String(std::string& value, const char* what) {
        if (ok() && !ReadString(file_, value)) Fail(what);
        return ok();
    }
    // A count of records of recordBytes each: refused unless that many
    // records fit in the bytes that remain, so nothing is reserved for
    // records the file does not hold.
    bool Count(int32_t& count, int recordBytes, const char* what) {
        // The caller gives the record size of the file's version, so a count too large for the
        // rest of the file fails here, before a vector is resized to it.
        if (ok() && !ReadRecordCount(file_, &count, recordBytes)) Fail(what);
        return ok();
    }
    bool SeekTo(int32_t offset, const char* what) {
        // An offset below HEADER_BYTES (4 bytes of version and 6 offsets of 4 bytes, 28 in all)
        // would point into the header. An unfilled offset of 0 is refused by the same test.
        if (ok() && (offset < Profile::HEADER_BYTES || file_.Seek(offset, engFile::SEEK_FROM_START) != offset))
            Fail(what);
        return ok();
    }

    bool ok() const { return failed_ == nullptr; }
    const char* failed() const { return failed_; }

private:
    // Only the pointer is kept, so what must outlive the reader; the callers pass string literals.
    void Fail(const char* what) {
        if (!failed_) failed_ = what;
    }

    engFile& file_;
    const char* failed_ = nullptr;
};

// Writes fields in order; the first failure sticks.
class SectionWriter {
public:
    explicit SectionWriter(engFile& file) : file_(file) {}

    // The write stands left of &&, so it is still attempted after an earlier failure, while ok_
    // can never return to true.
    void Int(int32_t value) { ok_ = WriteInt32(file_, value) && ok_; }
    void UInt(uint32_t value) { ok_ = WriteUInt32(file_, value) && ok_; }
    void Float(float value) { ok_ = WriteFloat(file_, value) && ok_; }
    void Byte(uint8_t value) { ok_ = WriteUInt8(file_, value) && ok_; }
    void String(const std::string& value) { ok_ = WriteString(file_, value) && ok_; }
    int32_t Position() {
        const int32_t position = file_.Tell();
        if (position < 0) ok_ = false;
        return position;
    }
    void SeekTo(int32_t offset) {
        if (file_.Seek(offset, engFile::SEEK_FROM_START) != offset) ok_ = false;
    }

    bool ok() const { return ok_; }

private:
    engFile& file_;
    bool ok_ = true;
};

// The name is appended directly because the user folder already ends with "/".
std::wstring UserFile(const wchar_t* name) {
    return FileSystemHelper::Instance()->GetUserFolder() + name;
}

// Drops indexes outside the map list and repeated ones, then puts every map
// the order lacks in front of it, the highest index first. For an order that
// holds maps 0..k-1 this adds the maps k.. that the file did not know yet.
void RepairMapOrder(std::vector<int32_t>& order) {
    // With three maps, the order {1, 1, 7} keeps {1}; map 0 goes in front to give {0, 1}, then map
    // 2 to give {2, 0, 1}.
    std::vector<int32_t> kept;
    for (int32_t index : order)
        if (IsValidMapIndex(index) &&
            std::find(kept.begin(), kept.end(), index) == kept.end())
            kept.push_back(index);
    const int32_t mapCount = static_cast<int32_t>(multiplayerMaps.size());
    for (int32_t k = 0; k < mapCount; ++k)
        if (std::find(kept.begin(), kept.end(), k) == kept.end()) kept.insert(kept.begin(), k);
    order.swap(kept);
}

}  // namespace

// XOR with the mask, rotate left by 11, then add the mask. Value 1 with mask 2 gives 3, then 6144,
// then 6146. The arithmetic is unsigned so that the addition wraps instead of overflowing.
int32_t MaskNumber(int32_t value, int32_t mask) {
    const uint32_t mixed = static_cast<uint32_t>(value) ^ static_cast<uint32_t>(mask);
    const uint32_t rotated = (mixed << 11) | (mixed >> 21);
    return static_cast<int32_t>(rotated + static_cast<uint32_t>(mask));
}

// Undoes MaskNumber in the opposite order: 6146 with mask 2 gives 6144, rotated right by 11 gives
// 3, and XOR with 2 gives 1. A change to either function must be matched in the other, or saved
// profiles become unreadable.
int32_t UnmaskNumber(int32_t stored, int32_t mask) {
    const uint32_t rotated = static_cast<uint32_t>(stored) - static_cast<uint32_t>(mask);
    const uint32_t mixed = (rotated >> 11) | (rotated << 21);
    return static_cast<int32_t>(mixed ^ static_cast<uint32_t>(mask));
}

// On a failed read value keeps what it held, which lets Load start from the present members.
bool ReadMasked(engFile& stream, int32_t& value, int32_t mask) {
    int32_t stored = 0;
    if (!ReadInt32(stream, &stored)) return false;
    value = UnmaskNumber(stored, mask);
    return true;
}

// The codes start at 1, so the key never holds a zero character.
std::string MakeProfileKey() {
    std::string key;
    for (int i = 0; i < Profile::KEY_LENGTH; ++i) key.push_back(static_cast<char>(RandomRange(1, 255)));
    return key;
}

std::wstring Profile::ProfilePath() { return UserFile(L"profile"); }

std::wstring Profile::TemporaryPath() { return UserFile(L"profile.tmp"); }

// ---- Saving ----------------------------------------------------------------------------

bool Profile::WriteFile(engFile& file, int32_t (&offsets)[SECTION_SLOTS]) {
    // The order of the writes is the file format. LoadSettings and Load read the same fields in
    // the same order, so a new field needs its place in both, a new FILE_VERSION and an entry in
    // Since.
    SectionWriter out(file);
    out.Int(FILE_VERSION);
    // Placeholders for the offsets, which are not known until the sections have been written.
    for (int i = 0; i < SECTION_SLOTS; ++i) out.Int(0);

    out.Int(static_cast<int32_t>(metCreatures.size()));
    for (int32_t hash : metCreatures) out.Int(hash);
    out.Float(playTime);
    out.Int(shopSpent);

    // Only slots A, B and C get a position; the other three keep the zeros that Save put in the
    // array.
    offsets[SLOT_A] = out.Position();
    // A new mask is drawn for each save, and it must be written before the numbers mixed with it,
    // since Load needs it to read them back.
    const int32_t mask = RandomRange(0, 0x7FFFFFFF);
    out.Int(mask);
    out.String(MakeProfileKey());
    out.Int(MaskNumber(gameNumber, mask));
    out.Int(MaskNumber(reserved, mask));
    out.Int(MaskNumber(currentSlot, mask));
    out.Int(static_cast<int32_t>(pendingWorkers.size()));
    for (int32_t id : pendingWorkers) out.Int(id);
    out.Int(static_cast<int32_t>(multiplayerMapOrder.size()));
    for (int32_t index : multiplayerMapOrder) {
        // Each map takes 5 bytes, the index and its flag, the record size that Load gives to Count
        // for this version.
        out.Int(index);
        out.Byte(IsValidMapIndex(index) ? multiplayerMaps[static_cast<size_t>(index)].enabled : 0);
    }
    out.Byte(coopMode);
    out.Byte(versusMode);
    out.Byte(skipImportantTutorial ? 1 : 0);
    // The live stock is the current amount, so it is taken over before writing. Without a money
    // resource the last known amount is stored.
    if (const ResourceType* moneyType = FindResourceByProperty(PROPERTY_MONEY)) money = moneyType->stock;
    out.Int(MaskNumber(money, mask));

    offsets[SLOT_B] = out.Position();
    out.Int(static_cast<int32_t>(usedRooms.Size()));
    for (const auto& [key, position] : usedRooms.index) {
        // Two 4-byte fields make the 8 bytes per room that Load counts with. The index gives the
        // position of the room's value in the values vector.
        out.UInt(key);
        out.Int(usedRooms.values[static_cast<size_t>(position)]);
    }

    offsets[SLOT_C] = out.Position();
    const auto& quests = QuestsManager::Instance()->quests;
    // Null quests and those without a name are left out. The count and the loop share this test,
    // so the number written matches the records that follow.
    const auto written = [](const Ref<QuestInstance>& q) { return q && q->hasName; };
    out.Int(static_cast<int32_t>(std::count_if(quests.begin(), quests.end(), written)));
    for (const Ref<QuestInstance>& quest : quests) {
        if (!written(quest)) continue;
        // Each record carries the offset just past itself.
        const int32_t next = out.Position() + 9;
        // The record is 9 bytes long: 4 for the hash, 4 for the offset and 1 for the flag. One
        // that starts at 200 therefore stores 209.
        out.UInt(quest->name.hash);
        out.Int(next);
        out.Byte(quest->completed ? 1 : 0);
    }

    const int32_t end = out.Position();
    // The offsets begin at byte 4, just behind the version.
    out.SeekTo(4);
    for (int32_t offset : offsets) out.Int(offset);
    // Back to the end of the data, because Save takes the file's length from the position left
    // here.
    out.SeekTo(end);
    return out.ok() && end > 0;
}

// The present profile stays untouched until the temporary file is closed and checked.
bool Profile::Save() {
    const std::wstring temporary = TemporaryPath();
    int32_t offsets[SECTION_SLOTS] = {};
    int32_t end = 0;
    {
        engFile file;
        if (!file.Open(temporary.c_str(), engFile::MODE_WRITE)) return false;
        bool written = WriteFile(file, offsets);
        // Taken before the close, as the size the file on disk must have.
        end = file.Tell();
        file.Close();
        // The engine's close reports nothing, so what reached the disk is
        // read back: a file shorter than what was written is incomplete.
        engFile check;
        written = written && check.Open(temporary.c_str(), engFile::MODE_MEMORY) && check.GetSize() == end;
        check.Close();
        if (!written) {
            std::string line = "Profile::Save() can't write '%1'";
            FormatArg(line, TextConverter::Instance()->WideToUtf8(temporary.c_str()));
            engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
            // The incomplete file is of no use, so it is removed and the previous profile stays in
            // place.
            g_Engine->DeleteFile(temporary.c_str());
            return false;
        }
    }
    // The engine's copy replaces the target in one step.
    const std::wstring target = ProfilePath();
    if (!FileSystemHelper::Instance()->MoveFile(temporary.c_str(), target.c_str())) {
        std::string line = "Profile::Save() can't replace '%1'";
        FormatArg(line, TextConverter::Instance()->WideToUtf8(target.c_str()));
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
        return false;
    }
    // Set only after the replacement, so version and sectionOffsets describe the file now in place
    // and a Load after this Save seeks to the right sections.
    version = FILE_VERSION;
    std::copy(std::begin(offsets), std::end(offsets), sectionOffsets);
    return true;
}

// ---- Loading ---------------------------------------------------------------------------

bool Profile::LoadSettings() {
    engFile file;
    // A missing profile, as on a first start, returns false without a log line and leaves the
    // members at their defaults.
    if (!file.Open(ProfilePath().c_str(), engFile::MODE_MEMORY)) return false;
    SectionReader in(file);

    int32_t fileVersion = 0;
    int32_t offsets[SECTION_SLOTS] = {};
    in.Int(fileVersion, "version");
    for (int32_t& offset : offsets) in.Int(offset, "section offsets");
    if (!in.ok()) {
        LogProfileError("Profile::LoadSettings()", in.failed());
        return false;
    }
    // A file from a newer version is read as version 273: the fields known here are taken, and the
    // sections are found by their offsets.
    version = std::min(fileVersion, FILE_VERSION);
    std::copy(std::begin(offsets), std::end(offsets), sectionOffsets);

    // The block is gathered in locals, so a failure halfway leaves the members alone.
    std::vector<int32_t> creatures;
    float time = playTime;
    int32_t spent = shopSpent;
    if (version >= Since::MET_CREATURES) {
        int32_t count = 0;
        if (in.Count(count, 4, "met creatures count")) {
            creatures.resize(static_cast<size_t>(count));
            for (int32_t& hash : creatures) in.Int(hash, "met creatures");
        }
    }
    // For a file older than the field, the local keeps the member's present value.
    if (version >= Since::PLAY_TIME) in.Float(time, "play time");
    if (version >= Since::SHOP_SPENT) in.Int(spent, "shop spending");
    if (!in.ok()) {
        LogProfileError("Profile::LoadSettings()", in.failed());
        return false;
    }
    // An older file has no list, and swapping would then empty the one in memory.
    if (version >= Since::MET_CREATURES) metCreatures.swap(creatures);
    // Not a number fails both comparisons and falls back too.
    Bound(time, 0.0f, 3.0e9f, 0.0f, "play time");
    // The upper limit is the largest int32_t, so only a negative amount falls back to 0.
    Bound(spent, 0, 0x7FFFFFFF, 0, "shop spending");
    playTime = time;
    shopSpent = spent;
    return true;
}

// Needs version and sectionOffsets from a LoadSettings of the same file. Section A is taken over
// before section B is read, so false can mean that A is already in the members while usedRooms and
// isNew are unchanged.
bool Profile::Load() {
    engFile file;
    if (!file.Open(ProfilePath().c_str(), engFile::MODE_MEMORY)) return false;
    SectionReader in(file);

    // Section A.
    int32_t mask = 0;
    std::string key;
    int32_t game = gameNumber;
    int32_t kept = reserved;
    int32_t slot = currentSlot;
    std::vector<int32_t> workers;
    std::vector<std::pair<int32_t, uint8_t>> maps;
    uint8_t coop = coopMode;
    uint8_t versus = versusMode;
    uint8_t skipImportant = skipImportantTutorial ? 1 : 0;
    int32_t moneyStock = money;
    in.SeekTo(sectionOffsets[SLOT_A], "section A offset");
    in.Int(mask, "mask");
    // Read only to move past it; the mask alone recovers the numbers that follow.
    in.String(key, "key");
    in.Masked(game, mask, "game number");
    in.Masked(kept, mask, "reserved number");
    if (version >= Since::CURRENT_SLOT) in.Masked(slot, mask, "current slot");
    if (version >= Since::PENDING_WORKERS) {
        int32_t count = 0;
        if (in.Count(count, 4, "pending workers count")) {
            workers.resize(static_cast<size_t>(count));
            for (int32_t& id : workers) in.Int(id, "pending workers");
        }
    }
    if (version >= Since::MAP_ORDER) {
        const bool flags = version >= Since::MAP_SELECTED_FLAGS;
        int32_t count = 0;
        if (in.Count(count, flags ? 5 : 4, "map order count")) {
            // Files of versions 270 and 271 hold no flags, so each of their maps starts as
            // selected, with the 1 given here.
            maps.resize(static_cast<size_t>(count), {0, 1});
            for (auto& [index, selected] : maps) {
                in.Int(index, "map order");
                if (flags) in.Byte(selected, "map order");
            }
        }
    }
    if (version >= Since::MULTIPLAYER_MODES) {
        in.Byte(coop, "multiplayer modes");
        in.Byte(versus, "multiplayer modes");
    }
    if (version >= Since::SKIP_IMPORTANT_TUTORIAL) in.Byte(skipImportant, "tutorial switch");
    if (version >= Since::MONEY) in.Masked(moneyStock, mask, "money");
    // One check covers all of section A, since the reader stopped at the first failure.
    if (!in.ok()) {
        LogProfileError("Profile::Load()", in.failed());
        return false;
    }

    Bound(game, 1, GAME_FILE_COUNT, 1, "game number");
    Bound(slot, 0, SLOT_COUNT - 1, 0, "current slot");
    Bound(moneyStock, 0, 0x7FFFFFFF, 0, "money");
    // The oldest beyond the most held go, as at a worker's death.
    if (workers.size() > static_cast<size_t>(MAX_PENDING_WORKERS))
        workers.erase(workers.begin(), workers.end() - MAX_PENDING_WORKERS);
    gameNumber = game;
    reserved = kept;
    currentSlot = slot;
    if (version >= Since::PENDING_WORKERS) pendingWorkers.swap(workers);
    if (version >= Since::MAP_ORDER) {
        multiplayerMapOrder.clear();
        for (const auto& [index, selected] : maps) {
            // Indexes are taken as they stand, even unknown ones; RepairMapOrder drops those
            // afterwards. The flag is set only for a valid index, because it is used to address
            // the map list.
            multiplayerMapOrder.push_back(index);
            if (IsValidMapIndex(index)) multiplayerMaps[static_cast<size_t>(index)].enabled = selected;
        }
        RepairMapOrder(multiplayerMapOrder);
    }
    if (version >= Since::MULTIPLAYER_MODES) {
        coopMode = coop;
        versusMode = versus;
        // At least one mode must be on, so a file with both off turns both on.
        if (coopMode == 0 && versusMode == 0) coopMode = versusMode = 1;
    }
    if (version >= Since::SKIP_IMPORTANT_TUTORIAL) skipImportantTutorial = skipImportant != 0;
    if (version >= Since::MONEY) {
        money = moneyStock;
        // A level already in memory gets the amount at once; RefreshLevelState does the same for
        // one made later.
        if (ResourceType* moneyType = FindResourceByProperty(PROPERTY_MONEY)) moneyType->stock = money;
    }

    // Section B.
    KeyedInts rooms;
    int32_t count = 0;
    // The count is read only after the seek succeeded, and it stays 0 on failure, so the check
    // below sees the error and no room is read.
    if (in.SeekTo(sectionOffsets[SLOT_B], "section B offset") && in.Count(count, 8, "rooms count")) {
        for (int32_t i = 0; i < count && in.ok(); ++i) {
            int32_t roomKey = 0;
            int32_t value = 0;
            in.Int(roomKey, "rooms");
            in.Int(value, "rooms");
            rooms.Set(static_cast<uint32_t>(roomKey), value);
        }
    }
    if (!in.ok()) {
        LogProfileError("Profile::Load()", in.failed());
        return false;
    }
    // Rooms from before the load are replaced, not merged. Section C is not read at all.
    usedRooms = std::move(rooms);
    isNew = false;
    return true;
}

// ---- Queries ---------------------------------------------------------------------------

void Profile::RefreshLevelState() {
    if (ResourceType* moneyType = FindResourceByProperty(PROPERTY_MONEY)) moneyType->stock = money;
}

// The file holds only hashes of room names, so the name is turned to UTF-8 and hashed before the
// lookup.
bool Profile::HasRoom(const std::wstring& roomName) const {
    const HashStringBase<32> name(TextConverter::Instance()->WideToUtf8(roomName.c_str()));
    return usedRooms.Has(name.hash);
}

void Profile::AddSavedResource(int resourceIndex, int amount) {
    const ResourceType* resource = GetResourceById(resourceIndex);
    // An unknown index or a resource without the property is ignored silently.
    if (!resource || !resource->properties.bits.Has(PROPERTY_SAVE_PROFILE)) return;
    for (SavedResource& saved : savedResources) {
        // Purchases of one resource add up in a single record, found by its name's hash: 5 and
        // then 3 leave one record of 8.
        if (saved.nameHash == resource->name.hash) {
            saved.amount += amount;
            return;
        }
    }
    savedResources.push_back({resource->name.hash, resourceIndex, amount});
}

std::wstring Profile::GameFilePath(int n) {
    // The empty text marks a number outside 1..4.
    if (n < 1 || n > GAME_FILE_COUNT) return std::wstring();
    // The user folder ends with "/"; the engine folds the doubled one.
    std::wstring path = L"%1/saves/game%2.sav";
    FormatArg(path, FileSystemHelper::Instance()->GetUserFolder());
    FormatArg(path, WStringFromInt(n));
    return path;
}

bool Profile::HasGameFile(int n) {
    if (n < 1 || n > GAME_FILE_COUNT || !g_Engine) return false;
    const std::wstring path = GameFilePath(n);
    if (!g_Engine->FileExists(path.c_str())) return false;
    engFile file;
    // The size counts because ClearGameFile empties a file instead of deleting it; an empty one is
    // no saved game.
    return file.Open(path.c_str(), engFile::MODE_READ) && file.GetSize() > 0;
}

void Profile::ClearGameFile(int n) {
    if (n < 1 || n > GAME_FILE_COUNT || !g_Engine) return;
    const std::wstring path = GameFilePath(n);
    // Opening for writing would otherwise create a file that was not there.
    if (!g_Engine->FileExists(path.c_str())) return;
    engFile file;
    // Opening for writing is what empties the file; nothing is written to it.
    file.Open(path.c_str(), engFile::MODE_WRITE);
}
