// Seeds for the fuzz targets that the shipped content has no files for, made
// from our own content: a content PNG written again as JPEG and TGA and
// packed in a small pak, a saved profile, a stream of save fields, a
// crash-visit history section, the user's settings, the game-data save
// sections, a game file, a slot table with the game of its slot in use and
// the rating prompt's record. Usage: fuzz_seeds <png> <folder>.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "online/LanProtocol.h"
#include "online/StatsFile.h"
#include "FuzzSupport.h"
#include "GameData.h"
#include "PictureDecoder.h"
#include "PictureEncoders.h"
#include "MonstersLevel.h"
#include "MiteLevel.h"
#include "VampireGuardLevel.h"
#include "YetiLevel.h"
#include "GoblinLevel.h"
#include "BeholderLevel.h"
#include "SlugOctopusLevel.h"
#include "BeetleLevel.h"
#include "app/Profile.h"
#include "creatures/AI.h"
#include "net/OnlineAchievements.h"
#include "creatures/AffecterContainer.h"
#include "creatures/BattleMessages.h"
#include "creatures/CanDigs.h"
#include "creatures/Creature.h"
#include "creatures/EnemyMessages.h"
#include "creatures/PathContainer.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/Sheep.h"
#include "data/CrashVisitHistory.h"
#include "data/GameSettings.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "data/TaggedValueMap.h"
#include "dwarves/Affects.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engFile.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/Octopus.h"
#include "monsters/Slug.h"
#include "monsters/Beetle.h"
#include "monsters/MonstersWaves.h"
#include "fauna/AnimalSpawner.h"
#include "fauna/Flyes.h"
#include "fauna/Imp.h"
#include "fauna/Larva.h"
#include "fauna/LittleDragon.h"
#include "fauna/LittleDragonSpawner.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/BlackFluffy.h"
#include "monsters/Ghost.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"
#include "monsters/SkeletonCreature.h"
#include "monsters/SkeletonSpawner.h"
#include "monsters/VampireGuard.h"
#include "monsters/ZombieSpawner.h"
#include "monsters/Zombie.h"
#include "monsters/Worm.h"
#include "monsters/YetiNew.h"
#include "monsters/Beholder.h"
#include "monsters/Mite.h"
#include "monsters/Scorpion.h"
#include "net/MultiplayerMaps.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/CaveGodEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ParcelEntity.h"
#include "objects/GodAltarEntity.h"
#include "objects/ItemEntity.h"
#include "objects/MPortal.h"
#include "objects/MCompas.h"
#include "objects/MPortalBiome.h"
#include "objects/MainWarehouseEntity.h"
#include "objects/OctopusNestBuildingEntity.h"
#include "objects/TeslaTowerEntity.h"
#include "objects/GoblinsCampEntity.h"
#include "objects/TotemEntity.h"
#include "objects/SignEntity.h"
#include "objects/DragonEgg.h"
#include "objects/LevelPortal.h"
#include "data/ResourceType.h"
#include "objects/PyramidSpawnerEntity.h"
#include "objects/TrapEntity.h"
#include "objects/TrolleyEntity.h"
#include "objects/TrolleySwitchEntity.h"
#include "net/NetworkParamsManager.h"
#include "session/GameSaves.h"
#include "world/World.h"
#include "world/nature/CreepPlantsManager.h"
#include "world/nature/TornadoEntity.h"

namespace {

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Jpeg(const picture::Picture& p, bool progressive) {
    picturetest::JpegPicture jpeg;
    jpeg.width = p.width;
    jpeg.height = p.height;
    jpeg.progressive = progressive;
    for (size_t i = 0; i < static_cast<size_t>(p.width) * p.height; ++i)
        for (int channel : {2, 1, 0}) jpeg.samples.push_back(p.pixels[i * 4 + channel]);
    return picturetest::EncodeJpeg(jpeg, 90);
}

// 32-bit, top row first; coded as runs of equal pixels when asked.
std::string Tga(const picture::Picture& p, bool coded) {
    std::string bytes = picturetest::TgaHeader(coded ? 10 : 2, p.width, p.height, 32, 0x28);
    const char* pixels = reinterpret_cast<const char*>(p.pixels.get());
    const size_t count = static_cast<size_t>(p.width) * p.height;
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        while (coded && run < 128 && i + run < count &&
               std::string(pixels + i * 4, 4) == std::string(pixels + (i + run) * 4, 4))
            ++run;
        if (coded) bytes.push_back(static_cast<char>(0x80 | (run - 1)));
        bytes.append(pixels + i * 4, coded ? 4 : run * 4);
        i += run;
    }
    return bytes;
}

// What the vampire guard target reads, behind the byte that picks the reader
// and the current version: a section holding a sleeping guard with two
// portal recipes and an awake dead lord carrying none; and each guard's
// record behind its type byte.
bool WriteVampireGuardSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewVampireGuardLevel());
    MonstersManager* manager = new MonstersManager();
    const uint8_t current = static_cast<uint8_t>((fuzzsupport::kGuardVersionCount - 1) << 1);
    VampireGuard* guards[2] = {nullptr, nullptr};
    for (int type = 0; type < 2; ++type) {
        const vec2<int> cell(4 + 10 * type, 7);
        guards[type] = dynamic_cast<VampireGuard*>(
            manager->CreateCreature(HashStringBase<32>(fuzzsupport::kGuardTypes[type]), &cell, 0));
        if (!guards[type]) return false;
    }
    guards[0]->carriedRecipes = {static_cast<int32_t>(HashStringBase<32>("gate1").hash),
                                 static_cast<int32_t>(HashStringBase<32>("gate2").hash)};
    guards[0]->raiseCooldown = 4.0f;
    guards[0]->raisePoint = vec2<int>(6, 7);
    guards[1]->sleeping = 0;
    engMemoryFile section;
    section.Write(&current, 1);
    manager->Save(section);
    Put(folder + "/vampireguard_section.sav", section.Bytes());
    for (int type = 0; type < 2; ++type) {
        engMemoryFile record;
        const uint8_t head[] = {static_cast<uint8_t>(current | 1), static_cast<uint8_t>(type)};
        record.Write(head, 2);
        guards[type]->Save(record);
        Put(folder + "/vampireguard_record" + std::to_string(type) + ".sav", record.Bytes());
    }
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    CurrentWorld = nullptr;
    (void)level;
    return true;
}

// The zombie target's seeds: the level's zombie kind's record under the
// current version (the last entry of the target's version table), with its
// colours, and the same record under version 88.
void ZombieSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewMonstersLevel());
    MonstersManager* manager = new MonstersManager();
    const vec2<int> cell(6, 7);
    auto* zombie = dynamic_cast<Zombie*>(manager->CreateCreature(HashStringBase<32>("ghoul"), &cell, 0));
    if (zombie) {
        zombie->firstColour = TBaseColor3<int>(90, 140, 80);
        zombie->secondColour = TBaseColor3<int>(60, 50, 70);
        const struct {
            uint8_t pick;
            const char* name;
        } seeds[] = {{13, "zombie_current.sav"}, {3, "zombie_v88.sav"}};
        for (const auto& seed : seeds) {
            engMemoryFile record;
            record.Write(&seed.pick, 1);
            zombie->Save(record);
            Put(folder + "/" + seed.name, record.Bytes());
        }
    }
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    skeletonSpawner = SkeletonSpawnerState();
    CurrentWorld = nullptr;
}

// The yeti target's seeds: a freed pet's state record carrying the level's
// first resource, and a yeti's save record under the current version.
void YetiSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewYetiLevel());
    MonstersManager* manager = new MonstersManager();
    const vec2<int> cell(6, 7);
    auto* yeti = dynamic_cast<YetiNew*>(manager->CreateCreature(HashStringBase<32>("yeti"), &cell, 0));
    if (yeti) {
        yeti->freed = 1;
        yeti->cargo = 0;
        void* state = nullptr;
        const int size = yeti->GetStateBlob(&state, 50);
        Put(folder + "/yeti_state.bin", std::string(1, '\0') + std::string(static_cast<const char*>(state), size));
        engMemoryFile record;
        const uint8_t pick = static_cast<uint8_t>(((fuzzsupport::kYetiVersionCount - 1) << 1) | 1);
        record.Write(&pick, 1);
        yeti->Save(record);
        Put(folder + "/yeti_current.sav", record.Bytes());
    }
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    skeletonSpawner = SkeletonSpawnerState();
    CurrentWorld = nullptr;
}

// The mite target's seeds: a mite's record with its marker and a
// scorpion's without, each home on a cell of the level, behind the byte
// that picks the kind and the current version.
void MiteSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewMiteLevel());
    MonstersManager* manager = new MonstersManager();
    const vec2<int> cell(6, 7);
    const uint8_t current = static_cast<uint8_t>((fuzzsupport::kMiteVersionCount - 1) << 1);
    if (auto* mite = dynamic_cast<Mite*>(manager->CreateCreature(HashStringBase<32>("mite"), &cell, 0))) {
        mite->homeCell = vec2<int>(14, 4);
        engMemoryFile record;
        record.Write(&current, 1);
        mite->Save(record);
        Put(folder + "/mite_record.sav", record.Bytes());
    }
    if (auto* scorpion = dynamic_cast<Scorpion*>(manager->CreateCreature(HashStringBase<32>("scorpion"), &cell, 0))) {
        scorpion->homeCell = vec2<int>(18, 7);
        engMemoryFile record;
        const uint8_t pick = static_cast<uint8_t>(current | 1);
        record.Write(&pick, 1);
        scorpion->Save(record);
        Put(folder + "/scorpion_record.sav", record.Bytes());
    }
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    skeletonSpawner = SkeletonSpawnerState();
    CurrentWorld = nullptr;
}

// The slug and octopus target's seeds: a slug record on a wall with its
// volume timer, an octopus record with a nest, and the slug spawner block,
// each behind the byte that picks its reader.
void SlugOctopusSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewSlugOctopusLevel());
    MonstersManager* manager = fuzzsupport::FreshSlugOctopusRegistry(*level);
    const vec2<int> cell(6, 7);
    if (auto* slug = dynamic_cast<Slug*>(manager->CreateCreature(HashStringBase<32>("slug"), &cell, 0))) {
        slug->direction = -1;
        slug->AttachToSurface(Slug::LEFT_WALL);
        slug->volumeTimer = 12.0f;
        engMemoryFile record;
        const uint8_t pick = 0;
        record.Write(&pick, 1);
        slug->Save(record);
        Put(folder + "/slugoctopus_slug.sav", record.Bytes());
    }
    if (auto* octopus = dynamic_cast<Octopus*>(manager->CreateCreature(HashStringBase<32>("octopus"), &cell, 0))) {
        octopus->nest = 77;
        engMemoryFile record;
        const uint8_t pick = 1;
        record.Write(&pick, 1);
        octopus->Save(record);
        Put(folder + "/slugoctopus_octopus.sav", record.Bytes());
    }
    CreatureSpawners::slug.armed = 1;
    CreatureSpawners::slug.countdown = 20.0f;
    engMemoryFile block;
    const uint8_t pick = 2;
    block.Write(&pick, 1);
    Slug::SaveSpawner(block);
    Put(folder + "/slugoctopus_spawner.sav", block.Bytes());
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    CurrentWorld = nullptr;
}

// The seeds of the creatures of the dark: the fluffy spawner's block with a
// chosen cell and the ghost spawner's armed one, each behind the byte that
// picks it.
void FluffyGhostSeeds(const std::string& folder) {
    BlackFluffy::spawner.position = vec2<int>(5, 7);
    BlackFluffy::spawner.positionDefined = 1;
    BlackFluffy::spawner.countdown = 3.5f;
    Ghost::spawner.armed = 1;
    Ghost::spawner.countdown = 12.0f;
    const struct {
        uint8_t pick;
        void (*save)(engFile&);
        const char* name;
    } seeds[] = {{2, &BlackFluffy::SaveSpawner, "fluffyghost_fluffy_spawner.sav"},
                 {3, &Ghost::SaveSpawner, "fluffyghost_ghost_spawner.sav"}};
    for (const auto& seed : seeds) {
        engMemoryFile block;
        block.Write(&seed.pick, 1);
        seed.save(block);
        Put(folder + "/" + seed.name, block.Bytes());
    }
    BlackFluffy::ResetSpawner();
    Ghost::ResetSpawner();
}

// The spider and worm target's seeds: each record and each spawner block
// behind the byte that picks it.
void SpiderWormSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewMonstersLevel());
    MonstersManager* manager = new MonstersManager();
    const vec2<int> cell(6, 7);
    Creature* spider = manager->CreateCreature(HashStringBase<32>("spider"), &cell, 0);
    auto* worm = dynamic_cast<Worm*>(manager->CreateCreature(HashStringBase<32>("worm"), &cell, 0));
    const auto put = [&](uint8_t pick, const char* name, auto&& write) {
        engMemoryFile record;
        record.Write(&pick, 1);
        write(record);
        Put(folder + "/" + name, record.Bytes());
    };
    if (spider) put(0, "spiderworm_spider.sav", [&](engFile& f) { spider->Save(f); });
    if (worm) {
        worm->distance = 7;
        worm->moved = 2;
        put(1, "spiderworm_worm.sav", [&](engFile& f) { worm->Save(f); });
    }
    CreatureSpawners::spider = {1, 33.0f};
    put(2, "spiderworm_spider_spawner.sav",
        [](engFile& f) { CreatureSpawners::SaveSwitchBlock(f, CreatureSpawners::spider); });
    put(3, "spiderworm_worm_spawner.sav", [](engFile& f) {
        WriteUInt8(f, 0);
        WriteFloat(f, 120.0f);
        WriteInt32(f, CreatureSpawners::MARKER);
    });
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    skeletonSpawner = SkeletonSpawnerState();
    CurrentWorld = nullptr;
}

// The goblin targets' seeds: a goblin's record with loot, a name and a
// colour, and the spawner block of a returning raid with a stash; each
// behind the byte that picks the current version.
// The beholder target's seeds: a sleeping beholder's record and an awake
// wave member's, under the current version.
void BeholderSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewBeholderLevel());
    const uint8_t current = static_cast<uint8_t>(fuzzsupport::kBeholderVersionCount - 1);
    MonstersManager* manager = new MonstersManager();
    const vec2<int> cell(16, 9);
    auto* beholder = dynamic_cast<Beholder*>(manager->CreateCreature(HashStringBase<32>("beholder"), &cell, 0));
    if (beholder) {
        beholder->wakeTimer = 0.5f;
        engMemoryFile sleeping;
        sleeping.Write(&current, 1);
        beholder->Save(sleeping);
        Put(folder + "/beholder_sleeping.sav", sleeping.Bytes());
        beholder->dormant = false;
        beholder->speciesFlag = 1;
        beholder->cellPair = vec2<int>(3, 6);
        engMemoryFile wave;
        wave.Write(&current, 1);
        beholder->Save(wave);
        Put(folder + "/beholder_wave.sav", wave.Bytes());
    }
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    CreatureSpawners::ResetAll();
    CurrentWorld = nullptr;
}

void GoblinSeeds(const std::string& folder) {
    const Ref<::World> level(fuzzsupport::NewGoblinLevel());
    const uint8_t current = static_cast<uint8_t>(fuzzsupport::kGoblinVersionCount - 1);
    MonstersManager* manager = new MonstersManager();
    const vec2<int> cell(6, 7);
    auto* goblin = dynamic_cast<Goblin*>(manager->CreateCreature(HashStringBase<32>("goblin"), &cell, 0));
    if (goblin) {
        goblin->loot = {0};
        goblin->goblinName = "Snik";
        goblin->colour = TBaseColor3<int>{40, 120, 30};
        engMemoryFile record;
        record.Write(&current, 1);
        goblin->Save(record);
        Put(folder + "/goblin_record.sav", record.Bytes());
    }
    GoblinCommander* raid = GoblinCommander::Instance();
    raid->raidState = GoblinCommander::Returning;
    raid->raidTimer = 30.0f;
    raid->campCell = vec2<int>(18, 7);
    raid->stash = {0, 1, 1};
    raid->recheckTimer = 2.0f;
    Goblin::campLostCountdown = 5.0f;
    engMemoryFile block;
    block.Write(&current, 1);
    Goblin::SaveSpawner(block);
    Put(folder + "/goblinraid_block.sav", block.Bytes());
    MonstersManager::ClearInstance();
    GoblinCommander::ClearInstance();
    CreatureSpawners::ResetAll();
    CurrentWorld = nullptr;
}

// The beetle target's seeds: a beetle of a nest, and the spawner block with
// a live nest and a destroyed one; each behind the byte that picks the record
// and the current version.
void BeetleSeeds(const std::string& folder) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Ref<::World> level(fuzzsupport::NewBeetleLevel());
    const uint8_t current = static_cast<uint8_t>((fuzzsupport::kBeetleVersionCount - 1) << 1);
    MonstersManager* manager = new MonstersManager();
    const vec2<int> cell(12, 7);
    if (auto* beetle = dynamic_cast<Beetle*>(manager->CreateCreature(Beetle::KIND_NAME, &cell, 0))) {
        beetle->nestId = 41;
        engMemoryFile record;
        record.Write(&current, 1);
        beetle->Save(record);
        Put(folder + "/beetle_record.sav", record.Bytes());
    }
    Beetle::spawner.ready = true;
    Beetle::spawner.countdown = 0.5f;
    Beetle::AddNest(BeetleNest{41, 12, 7, 2.0f, 1, 5.0f, 0, 2});
    Beetle::AddNest(BeetleNest{42, 4, 7, 3.0f, 0, -1.0f, 1, 4});
    engMemoryFile block;
    const uint8_t pick = static_cast<uint8_t>(current | 1);
    block.Write(&pick, 1);
    Beetle::SaveSpawner(block);
    Put(folder + "/beetle_spawner.sav", block.Bytes());
    MonstersManager::ClearInstance();
    CreatureSpawners::ResetAll();
    CurrentWorld = nullptr;
}

}  // namespace

// The LAN back end's datagrams, lobby messages and statistics file.
void OnlineSeeds(const std::string& folder) {
    using namespace online::lan;
    auto put = [&](const char* name, uint8_t selector, std::vector<uint8_t> bytes) {
        if (selector != 0xff) bytes.insert(bytes.begin(), selector);
        Put(folder + "/" + name, std::string(bytes.begin(), bytes.end()));
    };
    put("lan_query", 0, EncodeQuery({7, 0}));
    DiscoveryAnswer answer{7, 0x1234567890ull, 0x42ull, 40000, 1, 2, {{"map", "biome"}, {"coop", "1"}}};
    put("lan_answer", 1, EncodeAnswer(answer));
    LobbyMsg hello;
    hello.kind = LobbyMsgKind::Hello;
    hello.user = 0x42;
    hello.lobby = 0x99;
    hello.name = "Ada";
    put("lan_hello", 0xff, EncodeLobbyMsg(hello));
    LobbyMsg welcome;
    welcome.kind = LobbyMsgKind::Welcome;
    welcome.lobby = 0x99;
    welcome.owner = 0x41;
    welcome.maxMembers = 2;
    welcome.members = {{0x41, "Host"}, {0x42, "Ada"}};
    welcome.data = {{"map", "biome"}};
    put("lan_welcome", 0xff, EncodeLobbyMsg(welcome));
    LobbyMsg message;
    message.kind = LobbyMsgKind::Message;
    message.user = 0x41;
    message.bytes = {0, 0, 0, 0, 2, 0, 0, 0};
    put("lan_message", 0xff, EncodeLobbyMsg(message));
    online::StatsRecord stats;
    stats.stats = {{"stat_mwin", 3}, {"stat_mversion", 5}};
    stats.achievements = {{"ACH_SLIDERS", true}};
    put("online_stats", 0xff, online::EncodeStats(stats));
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <png> <folder>\n");
        return 2;
    }
    const std::string folder = argv[2];
    std::ifstream in(argv[1], std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    picture::Picture decoded;
    if (picture::Decode(reinterpret_cast<const uint8_t*>(png.data()), png.size(), false, decoded) !=
        picture::Result::Ok) {
        std::fprintf(stderr, "fuzz_seeds: %s is no picture\n", argv[1]);
        return 1;
    }
    OnlineSeeds(folder);
    Put(folder + "/picture.jpg", Jpeg(decoded, false));
    Put(folder + "/picture-progressive.jpg", Jpeg(decoded, true));
    Put(folder + "/picture.tga", Tga(decoded, false));
    Put(folder + "/picture-coded.tga", Tga(decoded, true));
    // A small pak: a folder, a picture (stored, it packs no smaller) and a
    // text (deflated).
    testsupport::MakeZip(folder + "/small.pak", {{"gfx/", ""},
                                                 {"gfx/picture.png", png},
                                                 {"data/items.xml", "<items><item name=\"a\"/></items>"}});

    // A profile as the game saves it.
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    World level;
    level.resources.resize(3);
    for (size_t i = 0; i < level.resources.size(); ++i) level.resources[i].index = static_cast<int32_t>(i);
    CurrentWorld = &level;
    multiplayerMaps.assign(5, MultiplayerMap{});
    multiplayerMapOrder = {4, 3, 2, 1, 0};
    Profile* profile = Profile::Instance();
    profile->metCreatures = {11, 22, 33};
    profile->pendingWorkers = {1, 2, 3};
    profile->usedRooms.Set(7, 2);
    if (profile->Save()) Put(folder + "/profile", *engine.FileContent(L"/user/profile"));
    Profile::ClearInstance();
    CurrentWorld = nullptr;

    // Save fields, each behind the kind byte the stream target reads first.
    {
        engFile out(L"fields.sav", engFile::MODE_WRITE);
        const uint8_t kinds[] = {0, 1, 2, 3};
        out.Write(&kinds[0], 1);
        WriteInt32(out, -5);
        out.Write(&kinds[1], 1);
        WriteUInt32(out, 70000);
        out.Write(&kinds[2], 1);
        WriteFloat(out, 0.5f);
        out.Write(&kinds[3], 1);
        WriteString(out, "dwarf");
    }
    Put(folder + "/fields.sav", *engine.FileContent(L"fields.sav"));

    // A dwarf's skills: one of the old spelling and two of the current.
    {
        engFile out(L"skills.sav", engFile::MODE_WRITE);
        WriteInt32(out, 3);
        for (const char* name : {"minner", "climber", "logger"}) {
            WriteFloat(out, 42.5f);
            WriteFloat(out, 9.0f);
            WriteUInt32(out, HashStringBase<32>(name).hash);
        }
    }
    Put(folder + "/skills.sav", *engine.FileContent(L"skills.sav"));

    // The achievements section as the game writes it, behind the two bytes
    // choosing the version it is read under: the current one, and 200,
    // which reads the entries without their stored byte.
    for (int32_t version : {SAVE_FORMAT_VERSION, 200}) {
        OnlineAchievements::ClearState();
        OnlineAchievements::unlocked[9] = OnlineAchievements::stored[9] = 1;
        OnlineAchievements::progress[54] = 12;
        const uint16_t choice = fuzzsupport::VersionChoice(version);
        {
            engFile out(L"achievements.sav", engFile::MODE_WRITE);
            out.Write(&choice, sizeof choice);
            OnlineAchievements::SaveState(out);
        }
        Put(folder + "/achievements_" + std::to_string(version) + ".sav", *engine.FileContent(L"achievements.sav"));
    }
    OnlineAchievements::ClearState();

    // A world object's record under the current save version: a first byte
    // choosing the kind of record when the fuzzer reads several (kind 0 or
    // more), then two bytes choosing the version the fuzzer reads.
    const uint16_t version = fuzzsupport::VersionChoice(SaveVersion);
    const auto versioned = [&](const std::string& file, const auto& object, int kind) {
        const std::wstring name(file.begin(), file.end());
        {
            engFile out(name.c_str(), engFile::MODE_WRITE);
            if (kind >= 0) {
                const uint8_t byte = static_cast<uint8_t>(kind);
                out.Write(&byte, sizeof byte);
            }
            out.Write(&version, sizeof version);
            object.Save(out);
        }
        Put(folder + "/" + file, *engine.FileContent(name.c_str()));
    };

    // The home warehouse just after a delivery.
    {
        Ref<Item> home(new Item());
        Ref<MainWarehouseEntity> portal(new MainWarehouseEntity(home.Get()));
        portal->shown = 1;
        portal->state = 4;
        versioned("warehouse.sav", *portal, -1);
    }

    // A biome portal with half a minute left.
    {
        Ref<Item> type(new Item());
        Ref<MPortalBiome> portal(new MPortalBiome(type.Get()));
        portal->lifetime = 30.5f;
        versioned("portal.sav", *portal, -1);
    }

    // A plain world object half way through a fall, standing for block 3.
    {
        Ref<Item> type(new Item());
        Ref<ItemEntity> object(new ItemEntity(type.Get()));
        object->SetPosition(100.0f, 70.0f);
        object->falling = 1;
        object->fallDelay = 0.05f;
        object->blockIndex = 3;
        object->extent = vec2<float>(40.0f, 40.0f);
        versioned("object.sav", *object, -1);
    }

    // A trap struck twice and an animal trap holding its catch (kinds 0
    // and 1).
    {
        Ref<Item> type(new Item());
        Ref<TrapEntity> trap(new TrapEntity(type.Get()));
        trap->uses = 2;
        versioned("trap.sav", *trap, 0);
        Ref<AnimalTrapEntity> cage(new AnimalTrapEntity(type.Get()));
        cage->state = AnimalTrapEntity::STATE_CLOSED;
        cage->catches = 1;
        cage->ownerIdentifier = 12;
        versioned("cage.sav", *cage, 1);

        // A pyramid spawner with its box and a garrison of two, and an
        // octopus nest holding eggs, the same way (first byte 0 and 1).
        Ref<PyramidSpawnerEntity> spawner(new PyramidSpawnerEntity(type.Get()));
        spawner->SetTreasury(4, 10, 20, 9, 7);
        spawner->initialBurst = 0;
        spawner->firstSpawned = 1;
        spawner->interval = 35.0f;
        versioned("spawner.sav", *spawner, 0);
        Ref<OctopusNestBuildingEntity> nest(new OctopusNestBuildingEntity(type.Get()));
        nest->eggsExist = 1;
        nest->layTime = 120.0f;
        versioned("nest.sav", *nest, 1);
    }

    // A cave god back from two angry visits and an altar half full with the
    // god's refusal (kinds 0 and 1).
    {
        Ref<Item> type(new Item());
        Ref<CaveGodEntity> god(new CaveGodEntity(type.Get()));
        god->sandRadius = 5;
        god->forestRadius = 3;
        god->angerCount = 2;
        versioned("cavegod.sav", *god, 0);
        Ref<GodAltarEntity> altar(new GodAltarEntity(type.Get()));
        altar->activated = 1;
        altar->progress = 1300.0f;
        altar->duration = 2600.0f;
        altar->stage = altar->lastStage = 2;
        altar->godRefused = 1;
        versioned("altar.sav", *altar, 1);
    }

    // A totem hit once, in a house of 35 % comfort (the first byte).
    {
        Ref<Item> type(new Item());
        Ref<TotemEntity> totem(new TotemEntity(type.Get()));
        totem->health = 41.5f;
        totem->SetCell(6, 8);
        versioned("totem.sav", *totem, 35);
    }

    // A trolley rolling right with its wheels waiting (kind 0) and a switch
    // pointing left (kind 1).
    {
        Ref<Item> type(new Item());
        Ref<TrolleyEntity> trolley(new TrolleyEntity(type.Get()));
        trolley->SetCell(6, 4);
        trolley->busy = true;
        trolley->target = vec2<int>(15, 4);
        trolley->state = 2;
        trolley->column = trolley->lastColumn = 6;
        trolley->startDelay = 0.25f;
        versioned("trolley.sav", *trolley, 0);
        Ref<TrolleySwitchEntity> lever(new TrolleySwitchEntity(type.Get()));
        lever->SetCell(9, 4);
        lever->direction = 1;
        versioned("switch.sav", *lever, 1);
    }

    // A timed spell with 12.5 s left (kind 0), and a magic portal linked to
    // the first and third portals of the fuzzer's level (indices 0 and 3)
    // with its passing flag set (kind 1).
    {
        Ref<Item> type(new Item());
        Ref<MTimeredSpell> spell(new MTimeredSpell(type.Get(), 12.5f));
        spell->SetCell(4, 6);
        versioned("spell.sav", *spell, 0);
        Ref<MPortal> portal(new MPortal(type.Get()));
        portal->SetCell(12, 6);
        portal->lifetime = 95.0f;
        {
            engFile out(L"magicportal.sav", engFile::MODE_WRITE);
            const uint8_t kind = 1;
            out.Write(&kind, sizeof kind);
            out.Write(&version, sizeof version);
            WriteInt32(out, 2);
            WriteInt32(out, 0);
            WriteInt32(out, 3);
            WriteUInt8(out, 1);
            WriteInt32(out, SAVE_END_MARKER);
            static_cast<const MTimeredSpell&>(*portal).MTimeredSpell::Save(out);
        }
        Put(folder + "/magicportal.sav", *engine.FileContent(L"magicportal.sav"));
    }

    // A sign read often, with a text past the label's length, and a dragon
    // egg half way through its incubation (kinds 0 and 1).
    {
        Ref<Item> type(new Item());
        Ref<SignEntity> sign(new SignEntity(type.Get()));
        sign->SetText(L"Gold below, dig left \u2192");
        sign->useCount = 4;
        sign->SetCell(3, 5);
        versioned("sign.sav", *sign, 0);
        Ref<DragonEgg> egg(new DragonEgg(type.Get()));
        egg->hatchTimeLeft = 45.0f;
        egg->SetCell(7, 9);
        versioned("egg.sav", *egg, 1);
    }

    // A tesla tower hit once (any first byte from 128 reads the current
    // version); and a record of version 65, two old ints.
    {
        Ref<Item> type(new Item());
        Ref<TeslaTowerEntity> tower(new TeslaTowerEntity(type.Get()));
        tower->SetCell(6, 8);
        tower->health = 33.5f;
        versioned("tesla.sav", *tower, 200);
        engFile out(L"tesla_65.sav", engFile::MODE_WRITE);
        const uint8_t head[3] = {5, 0, 0};
        out.Write(head, sizeof head);
        WriteInt32(out, 7);
        WriteInt32(out, 9);
    }
    Put(folder + "/tesla_65.sav", *engine.FileContent(L"tesla_65.sav"));

    // A compass aimed down and to the left (an even first byte reads the
    // current version), and one still spinning with half its time left.
    {
        Ref<Item> type(new Item());
        Ref<MCompas> compass(new MCompas(type.Get()));
        compass->SetCell(9, 3);
        compass->targetFound = true;
        compass->angle = 45;
        compass->lifetime = 120.0f;
        versioned("compass.sav", *compass, 0);
        Ref<MCompas> spinning(new MCompas(type.Get()));
        spinning->SetCell(12, 6);
        spinning->angle = -217;
        spinning->lifetime = 90.0f;
        versioned("compass_spinning.sav", *spinning, 2);
    }

    // A level portal with its two crystal parts in, found by the player; its
    // type's gold part waits and a fourth names a resource the level lacks.
    {
        Ref<World> level(new World());
        for (const char* name : {"crystal", "gold"}) {
            ResourceType resource;
            resource.name = HashStringBase<32>(name);
            level->resources.push_back(resource);
        }
        CurrentWorld = level.Get();
        Ref<Item> type(new Item());
        type->partsComplete = "gate";
        type->parts = {{"left", 0, false}, {"right", 0, false}, {"top", 1, false}, {"lost", -1, false}};
        Ref<LevelPortal> portal(new LevelPortal(type.Get()));
        portal->parts[0].inserted = portal->parts[1].inserted = true;
        portal->discovered = true;
        portal->SetCell(6, 8);
        versioned("levelportal.sav", *portal, -1);
        CurrentWorld = nullptr;
    }

    // A goblins' camp hit once with its camp value (any first byte from 128
    // reads the current version); and a record of version 80, the building's
    // record without the camp value (first byte 20).
    {
        Ref<Item> type(new Item());
        Ref<GoblinsCampEntity> camp(new GoblinsCampEntity(type.Get()));
        camp->SetCell(7, 9);
        camp->health = 28.5f;
        camp->campValue = 3;
        versioned("goblinscamp.sav", *camp, 200);
        engFile out(L"goblinscamp_80.sav", engFile::MODE_WRITE);
        const uint8_t head[3] = {20, 0, 0};
        out.Write(head, sizeof head);
        camp->BattleEntity::Save(out);
    }
    Put(folder + "/goblinscamp_80.sav", *engine.FileContent(L"goblinscamp_80.sav"));

    // Waves under way: an open portal and one to come, a queued entry.
    {
        // A singleton: the new one becomes the current waves.
        MonstersWaves& waves = *new MonstersWaves();
        waves.active = true;
        waves.state = MonstersWaves::ATTACK;
        waves.countdown = 42.5f;
        waves.countdownTotal = 300.0f;
        waves.waveBase = 12;
        WaveSpawn entry;
        entry.kind = "zombie";
        entry.spawnCell = vec2<int>(25, 7);
        entry.delay = 2.5f;
        entry.count = 2;
        waves.spawnQueue.push_back(entry);
        WavePortal open, later;
        open.cell = vec2<int>(25, 7);
        open.opened = true;
        later.cell = vec2<int>(14, 7);
        later.openTimer = 4.0f;
        waves.portals = {open, later};
        versioned("waves.sav", waves, -1);
        MonstersWaves::ClearInstance();
    }

    // A loose object falling with a fade set, as its save record (first byte
    // 0, then the version choice) and as the peer's full-state and motion
    // records of it (first byte 1 and 2); a parcel falling, as its save
    // record under the same version choice (first byte 3).
    {
        World level;
        level.InitGrid(24, 16);
        CurrentWorld = &level;
        Ref<DynamicEntity> loose(new DynamicEntity(-1, -1));
        loose->SetPosition(100.0f, 60.0f);
        loose->SetExtent(16.0f, 16.0f);
        loose->velocity = vec2<float>(20.0f, -40.0f);
        loose->claimed = 2;
        loose->FadeOutAndRemove(1.0f, 0.5f);
        const uint16_t version = fuzzsupport::VersionChoice(SaveVersion);
        std::string bytes(1, '\0');
        bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
        {
            engFile out(L"loose.sav", engFile::MODE_WRITE);
            loose->Save(out, level);
        }
        Put(folder + "/loose.sav", bytes + *engine.FileContent(L"loose.sav"));
        const auto state = loose->GetNetState();
        Put(folder + "/loose_state.bin", std::string("\1\0\0", 3) + std::string(state.begin(), state.end()));
        const auto motion = loose->GetNetMotion();
        Put(folder + "/loose_motion.bin", std::string("\2\0\0", 3) + std::string(motion.begin(), motion.end()));
        Ref<Item> parcelType(new Item());
        Ref<ParcelEntity> parcel(new ParcelEntity(parcelType.Get()));
        parcel->SetPosition(100.0f, 60.0f);
        parcel->SetExtent(32.0f, 32.0f);
        parcel->velocity = vec2<float>(0.0f, 30.0f);
        {
            engFile out(L"parcel.sav", engFile::MODE_WRITE);
            parcel->Save(out);
        }
        Put(folder + "/parcel.sav", std::string(1, '\3') + bytes.substr(1) + *engine.FileContent(L"parcel.sav"));
        CurrentWorld = nullptr;
    }

    // A crash-visit history of three cells in a level 100 cells wide.
    {
        World visited;
        visited.InitGrid(100, 60);
        CurrentWorld = &visited;
        CrashVisitHistory& history = *new CrashVisitHistory();
        for (const vec2<int>& cell : {vec2<int>(3, 4), vec2<int>(5, 4), vec2<int>(99, 59)}) history.Record(cell);
        {
            engFile out(L"visits.sav", engFile::MODE_WRITE);
            history.Save(out);
        }
        CrashVisitHistory::ClearInstance();
        CurrentWorld = nullptr;
    }
    Put(folder + "/visits.sav", *engine.FileContent(L"visits.sav"));

    // The plant manager's recent growth: two points.
    {
        CreepPlantsManager& plants = *new CreepPlantsManager();
        plants.recentGrowth = {{4, 12, 30.0f}, {50, 2, 0.5f}};
        {
            engFile out(L"plants.sav", engFile::MODE_WRITE);
            plants.Save(out);
        }
        CreepPlantsManager::ClearInstance();
    }
    Put(folder + "/plants.sav", *engine.FileContent(L"plants.sav"));

    // A tornado at full strength carrying a speck and a dropped object.
    {
        World level;
        level.InitGrid(40, 30);
        CurrentWorld = &level;
        Ref<TornadoEntity> tornado(new TornadoEntity(nullptr));
        tornado->SetCell(10, 19);
        tornado->strength = 1.0f;
        tornado->AddDebris()->height = 80.0f;
        Ref<DynamicEntity> object(new DynamicEntity(0, -1));
        object->id = 5;
        tornado->CarryObject(object.Get());
        {
            engFile out(L"tornado.sav", engFile::MODE_WRITE);
            tornado->Save(out);
        }
        tornado.Reset();
        LevelConfig::ClearInstance();
        CurrentWorld = nullptr;
    }
    Put(folder + "/tornado.sav", *engine.FileContent(L"tornado.sav"));

    // A saved path of three points behind the byte that picks the current
    // save version.
    {
        PathContainer path;
        path.goal = {12, 4};
        for (int x = 10; x <= 12; ++x) path.points.push_back(new PathPoint(x, 4));
        engMemoryFile out;
        const uint8_t current = 7;
        out.Write(&current, 1);
        path.Save(out);
        Put(folder + "/path.sav", out.Bytes());
    }

    // An agent's save section behind the byte that picks the current save
    // version, with a path and a movement history.
    {
        Ref<AI> agent(new AI(nullptr, "skeleton"));
        agent->history = {{3, 4}, {4, 4}};
        agent->path->points.push_back(new PathPoint(4, 4));
        engMemoryFile out;
        const uint8_t current = 18;
        out.Write(&current, 1);
        agent->Save(out);
        Put(folder + "/agent.sav", out.Bytes());
    }

    // What the creature target reads, each behind its reader byte: an
    // affecter section, then messages of kinds 36, 40 and 49.
    {
        class Patient : public AffecterContainer {};
        Patient patient;
        patient.Add(new AffHealt(-4.0f, 0.3f));
        patient.Add(new AffSpeed(0.5f, 2.0f));
        engMemoryFile out;
        const uint8_t affects = 0;
        out.Write(&affects, 1);
        patient.Save(out);
        Put(folder + "/creature_affects.sav", out.Bytes());
        NetMsgEnemyAction action;
        action.identifier = 1;
        NetMsgEnemyDamage damage;
        damage.identifier = 1;
        damage.attacker = 2;
        damage.amount = 3.0f;
        NetMsgEnemyStateBlob blob;
        blob.identifier = 2;
        const std::pair<char, std::vector<uint8_t>> messages[] = {
            {'\x02', action.Write()}, {'\x03', damage.Write()}, {'\x05', blob.Write()}};
        for (const auto& [reader, bytes] : messages)
            Put(folder + "/creature_" + std::to_string(static_cast<int>(reader)) + ".sav",
                std::string(1, reader) + std::string(bytes.begin(), bytes.end()));
    }

    // A creature's combat section and its whole record, each behind its
    // reader byte and the byte that picks the current save version; then
    // the creature messages a peer sends, as the host receives them: an
    // announcement, then a state, a position, an animation, an action and a
    // parameter for the sender's copy.
    {
        EnemyManager::ClearInstance();
        Ref<Creature> creature(new Creature(HashStringBase<32>("skeleton"), vec2<int>(4, 4), 0x8C03));
        creature->threats.push_back(BattleTargetEntry{0, creature.Get(), {4, 4}, 0.0f, 4.0f});
        creature->path->points.push_back(new PathPoint(4, 4));
        creature->canDigs = new CanDigs(creature.Get());
        creature->lifeTime = 30.0f;
        engMemoryFile combat;
        combat.Write("\x06\x05", 2);
        creature->SaveCombat(combat);
        Put(folder + "/creature_combat.sav", combat.Bytes());
        engMemoryFile whole;
        whole.Write("\x07\x0a", 2);
        creature->Save(whole);
        Put(folder + "/creature_record.sav", whole.Bytes());
        // The record the target once found: a position that is no number
        // went on into the cell of the point. It must be refused.
        const vec2<float> kept = creature->position;
        creature->position.x = std::numeric_limits<float>::quiet_NaN();
        engMemoryFile nowhere;
        nowhere.Write("\x07\x0a", 2);
        creature->Save(nowhere);
        Put(folder + "/creature_record_nan.sav", nowhere.Bytes());
        creature->position = kept;
        // A sheep with half its wool, behind its reader byte and the byte of
        // the current save version.
        Ref<Sheep> sheep(new Sheep(Sheep::KIND_NAME, vec2<int>(4, 4)));
        sheep->stage = 1;
        sheep->growthClock = 12.5f;
        engMemoryFile wool;
        wool.Write("\x0c\x04", 2);
        sheep->Save(wool);
        Put(folder + "/creature_sheep.sav", wool.Bytes());
        // An imp with catches left and empty hands (reader 15, the current
        // version), and a larva awake on a ceiling crawling right (reader
        // 16, the current version).
        Ref<Imp> imp(new Imp(Imp::KIND_NAME, vec2<int>(4, 4)));
        imp->cargo = -1;
        imp->catchesLeft = 3;
        engMemoryFile impRecord;
        impRecord.Write("\x0f\x02", 2);
        imp->Save(impRecord);
        Put(folder + "/creature_imp.sav", impRecord.Bytes());
        Ref<Larva> larva(new Larva(HashStringBase<32>("larva"), vec2<int>(4, 4)));
        larva->direction = 1;
        larva->SetSide(Larva::CEILING);
        larva->tourTimer = 12.5f;
        larva->SetState(AIAction::Walk);
        engMemoryFile larvaRecord;
        larvaRecord.Write("\x10\x04", 2);
        larva->Save(larvaRecord);
        Put(folder + "/creature_larva.sav", larvaRecord.Bytes());

        // A flyer's and a little dragon's record (reader 9 and 10, the last
        // version), and the dragon spawner's block (reader 11, the last
        // version).
        Ref<Flyes> flyer(new Flyes(HashStringBase<32>("flyer"), vec2<int>(4, 4)));
        flyer->homeX = 6;
        flyer->homeY = 3;
        engMemoryFile flyerRecord;
        flyerRecord.Write("\x09\x08", 2);
        flyer->Save(flyerRecord);
        Put(folder + "/creature_flyer.sav", flyerRecord.Bytes());
        Ref<LittleDragon> dragon(new LittleDragon(HashStringBase<32>("little_dragon"), vec2<int>(4, 4)));
        dragon->riseTimer = 40.0f;
        dragon->homeX = 5;
        dragon->homeY = 2;
        engMemoryFile dragonRecord;
        dragonRecord.Write("\x0a\x08", 2);
        dragon->Save(dragonRecord);
        Put(folder + "/creature_dragon.sav", dragonRecord.Bytes());
        LittleDragonSpawner::checkTimer = 3.0f;
        LittleDragonSpawner::eggTimer = 8.0f;
        LittleDragonSpawner::released = 1;
        engMemoryFile dragonBlock;
        dragonBlock.Write("\x0b\x02", 2);
        LittleDragonSpawner::Save(dragonBlock);
        LittleDragonSpawner::Reset();
        Put(folder + "/creature_dragon_spawner.sav", dragonBlock.Bytes());

        NetMsgCreatureSpawn spawn;
        spawn.identifier = 60;
        std::snprintf(spawn.kindName, sizeof spawn.kindName, "skeleton");
        spawn.create = 1;
        spawn.x = 200.0f;
        spawn.y = 200.0f;
        NetMsgCreatureState state;
        state.record.identifier = 2;
        state.record.health = 4.0f;
        state.record.maxHealth = 10.0f;
        NetMsgCreaturePosition position;
        position.identifier = 2;
        position.time = 1.0f;
        position.x = 230.0f;
        position.y = 210.0f;
        NetMsgCreatureAnimation animation;
        animation.identifier = 2;
        animation.animationIndex = 2;
        NetMsgCreatureAction action;
        action.identifier = 2;
        action.job = 25;
        action.state = 4;
        NetMsgParam param;
        param.key = static_cast<int>(HashStringBase<32>("BornInPortal").hash);
        param.value = EntityMessage::FromBool(true);
        std::string messages("\x08\x01", 2);
        const std::pair<char, std::vector<uint8_t>> records[] = {{4, spawn.Write()},    {0, state.Write()},
                                                                 {1, position.Write()}, {2, animation.Write()},
                                                                 {3, action.Write()},   {5, param.Write()}};
        for (const auto& [kind, bytes] : records) {
            messages += kind;
            messages += static_cast<char>(bytes.size());
            messages.append(bytes.begin(), bytes.end());
        }
        Put(folder + "/creature_messages.sav", messages);
        // The threat list holds the creature itself.
        creature->threats.clear();
        creature.Reset();
        EnemyManager::ClearInstance();
    }

    // The user's settings as the game writes them.
    GameSettings::Instance()->Save();
    Put(folder + "/config.xml", *engine.FileContent(L"/user/config.xml"));
    GameSettings::ClearInstance();

    // The game-data save sections over the shipped tables, each behind the
    // section byte and the save version (less 100) the datasave target
    // reads first.
    {
        fuzzsupport::DataWorld scope(true);
        LevelConfig* config = new LevelConfig("levels/1.xml");
        Reciper* book = Reciper::Instance();
        book->OnResourceGained(vec2<int>(0, 0), 1);
        TaggedValueMap table;
        table.Set(HashStringBase<32>("size").hash, EntityMessage::FromInt(3));
        table.Set(HashStringBase<32>("name").hash, EntityMessage::FromText("dwarf"));
        const std::function<void(engFile&)> sections[] = {
            [&](engFile& out) { config->Save(out); },
            [&](engFile& out) { book->Save(out); },
            [&](engFile& out) { scope.world->SaveResourceStates(out); },
            [&](engFile& out) { scope.world->SaveRecipeStates(out); },
            [&](engFile& out) { table.Save(out); },
        };
        for (uint8_t section = 0; section < 5; ++section) {
            {
                engFile out(L"section.sav", engFile::MODE_WRITE);
                const uint8_t prefix[2] = {section, static_cast<uint8_t>(SAVE_FORMAT_VERSION - 100)};
                out.Write(prefix, 2);
                sections[section](out);
            }
            Put(folder + "/section" + std::to_string(section) + ".sav", *engine.FileContent(L"section.sav"));
        }
    }

    // A game file of a small level over the shipped tables.
    {
        Game& game = fuzzsupport::GameLevel();
        engMemoryFile out;
        game.Save(out);
        Put(folder + "/game.sav", out.Bytes());
    }

    // A slot table for the slots target: slot 2 in use, slots 1 to 3 with a
    // header (a title, parts 1 and 2), the others empty, then the game of
    // slot 2.
    {
        Game& game = fuzzsupport::GameLevel();
        std::string table(1, '\x01');
        for (int slot = 0; slot < GameSaves::SLOT_COUNT; ++slot) {
            if (slot > 2) {
                table += "\xff\xff";
                continue;
            }
            GameSaveHeader header;
            header.techMode = TechTree;
            header.currentPart = slot == 1 ? 2 : 1;
            header.title = L"Hall " + std::to_wstring(slot + 1);
            header.playTime = 60.0f * static_cast<float>(slot + 1);
            engMemoryFile out;
            header.Save(out);
            const std::string& bytes = out.Bytes();
            table.push_back(static_cast<char>(bytes.size() & 0xFF));
            table.push_back(static_cast<char>(bytes.size() >> 8));
            table += bytes;
        }
        engMemoryFile out;
        game.Save(out);
        Put(folder + "/slots.sav", table + out.Bytes());
        // A finding kept as a seed: a level configuration whose crystal
        // distance, squared, overflowed the spawner's search.
        LevelConfig* level = LevelConfig::Instance();
        const int32_t distance = level->crystalAndMushroomsDistance;
        level->crystalAndMushroomsDistance = 0x7FFFFFFF;
        engMemoryFile hostile;
        game.Save(hostile);
        level->crystalAndMushroomsDistance = distance;
        Put(folder + "/slots-crystal-distance.sav", table + hostile.Bytes());
    }

    // The menus target's pieces: the shipped picture rules and first level
    // file, a campaign header that reached planet 2, and the beginning of
    // its first game file (version, part, play time).
    {
        std::string menus;
        const auto piece = [&menus](const std::string& bytes) {
            menus.push_back(static_cast<char>(bytes.size() & 0xFF));
            menus.push_back(static_cast<char>(bytes.size() >> 8));
            menus += bytes;
        };
        for (const char* file : {"/data/planet_icons.xml", "/levels/1.xml"}) {
            std::ifstream in(std::string(TOLVANE_CONTENT_DIR) + file, std::ios::binary);
            piece(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        GameSaveHeader header;
        header.techMode = TechTree;
        header.currentPart = 1;
        header.highestPart = 1;
        header.title = L"Hall";
        header.playTime = 3725.9f;
        engMemoryFile out;
        header.Save(out);
        piece(out.Bytes());
        engMemoryFile game;
        WriteInt32(game, SAVE_FORMAT_VERSION);
        WriteInt32(game, 1);
        WriteFloat(game, 3725.9f);
        piece(game.Bytes());
        Put(folder + "/menus.sav", menus);
    }

    // The rating prompt's record as the game writes it, with a later time,
    // under the user folder the rateapp target uses (the current one: the
    // recording engine keeps the letter case of names below "/user/").
    {
        engine.strings[IEngine::STRING_APP_VERSION] = L"1.2.3";
        engine.strings[IEngine::STRING_USER_FOLDER] = L"";
        RatePromptSettings& rating = *RatePromptSettings::Instance();
        rating.count = 3;
        rating.hasLater = true;
        rating.later.SetFromTimestamp(1420070400);
        if (rating.Save()) Put(folder + "/rateApp.xml", *engine.FileContent(L"rateApp.xml"));
        RatePromptSettings::ClearInstance();
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
    }

    // What the monsters target reads, behind the byte that picks the reader
    // and the current version: the creature section of a registry holding
    // one skeleton of each type, a zombie and a ghost, every spawner block
    // armed and the skeleton spawner at night; and a skeleton's record of
    // each type behind its type byte.
    {
        SaveVersion = SAVE_FORMAT_VERSION;
        const Ref<::World> monstersLevel(fuzzsupport::NewMonstersLevel());
        MonstersManager* manager = new MonstersManager();
        const uint8_t current = static_cast<uint8_t>((fuzzsupport::kMonsterVersionCount - 1) << 1);
        std::vector<SkeletonCreature*> skeletons;
        for (int type = 0; type < 3; ++type) {
            const vec2<int> cell(4 + 6 * type, 7);
            Creature* made = manager->CreateCreature(HashStringBase<32>(fuzzsupport::kSkeletonTypes[type]), &cell, 0);
            if (!made) return 1;
            auto* skeleton = static_cast<SkeletonCreature*>(made);
            skeleton->guarding = static_cast<uint8_t>(type == 2);
            skeleton->homeCell = vec2<int>(3, 7);
            skeleton->goalPoint = vec2<int>(12 + type, 7);
            skeletons.push_back(skeleton);
        }
        const vec2<int> ghoulCell(8, 7), wispCell(15, 4);
        if (!manager->CreateCreature(HashStringBase<32>("ghoul"), &ghoulCell, 0) ||
            !manager->CreateCreature(HashStringBase<32>("wisp"), &wispCell, 0))
            return 1;
        zombieSpawner.nightPending = true;
        zombieSpawner.countdown = 12.5f;
        BlackFluffy::spawner.positionDefined = 1;
        BlackFluffy::spawner.countdown = 4.0f;
        Ghost::spawner.armed = 1;
        Ghost::spawner.countdown = 3.0f;
        AnimalSpawner::spawnedFlag = 1;
        AnimalSpawner::countdown = 30.0f;
        CreatureSpawners::slug = {1, 7.5f};
        Goblin::spawnerSwitch = 1;
        CreatureSpawners::spider = {1, 11.0f};
        Beetle::spawner.ready = true;
        Beetle::spawner.countdown = 6.0f;
        Beetle::AddNest(BeetleNest{77, 10, 7, 4.0f, 2, -1.0f, 0, 3});
        CreatureSpawners::frostling = {1, 2.0f};
        CaveGoblinSpawner::armed = 1;
        CaveGoblinSpawner::candidateCaves = {2};
        CaveGoblinSettlement settlement;
        settlement.id = 31;
        settlement.mainBuildingId = 32;
        settlement.members = {33};
        settlement.stock = {1};
        CaveGoblinSpawner::settlements = {settlement};
        BlackFluffy::spawner.position = vec2<int>(3, 4);
        CreatureSpawners::slugTail = {9, 8, 7, 6, 5, 4, 3, 2};
        AnimalSpawner::populated = 1;
        CreatureSpawners::wormCountdown = 44.0f;
        LittleDragonSpawner::eggTimer = 6.0f;
        CreatureSpawners::larvaFlag = 1;
        CreatureSpawners::octopusCountdown = 99.0f;
        skeletonSpawner.nightPending = true;
        skeletonSpawner.countdown = 2.5f;
        skeletonSpawner.riseCount = 2;
        engMemoryFile section;
        section.Write(&current, 1);
        manager->Save(section);
        Put(folder + "/monsters_section.sav", section.Bytes());
        for (int type = 0; type < 3; ++type) {
            engMemoryFile record;
            const uint8_t head[] = {static_cast<uint8_t>(current | 1), static_cast<uint8_t>(type)};
            record.Write(head, 2);
            skeletons[static_cast<size_t>(type)]->Save(record);
            Put(folder + "/monsters_skeleton" + std::to_string(type) + ".sav", record.Bytes());
        }
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        CreatureSpawners::ResetAll();
        skeletonSpawner = SkeletonSpawnerState();
        CurrentWorld = nullptr;
    }
    if (!WriteVampireGuardSeeds(folder)) return 1;
    ZombieSeeds(folder);
    MiteSeeds(folder);
    GoblinSeeds(folder);
    YetiSeeds(folder);
    BeholderSeeds(folder);
    SlugOctopusSeeds(folder);
    BeetleSeeds(folder);
    FluffyGhostSeeds(folder);
    SpiderWormSeeds(folder);
    return 0;
}
