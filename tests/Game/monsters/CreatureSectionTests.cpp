// The creature section of the game file: records with their patched end
// offsets and the spawner rows, byte-exact through a second save; the skip
// of a kind disabled since the save; the version gates of the rows; and the
// refusals of a count, an end offset or a position the file cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "CreatureSectionKit.h"
#include "LogLines.h"
#include "creatures/Creature.h"
#include "data/XmlLoader.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/BlackFluffy.h"
#include "monsters/Ghost.h"
#include "fauna/AnimalSpawner.h"
#include "fauna/LittleDragonSpawner.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/ZombieSpawner.h"
#include "session/GameSaveHeader.h"

namespace {

const char* const kSectionCreatures =
    "<creatures>"
    "<creature name='ghoul'><params><ai value='zombie'/><healt value='30'/><height value='40'/></params></creature>"
    "<creature name='bat'><params><ai value='ghost'/><healt value='10'/><height value='20'/></params></creature>"
    "</creatures>";

class CreatureSectionTest : public agenttest::AgentTest {
protected:
    CreatureSectionTest() {
        Map({"..........", "..........", "##########"});
        PutFile("data/creatures.xml", kSectionCreatures);
        PutFile("data/templates.xml", "<templates/>");
        XmlLoader::ClearInstance();
        XmlLoader::Instance();
        SaveVersion = SAVE_FORMAT_VERSION;
        new MonstersManager();
    }
    ~CreatureSectionTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        EnemyManager::ClearInstance();
        XmlLoader::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    static std::string Saved() {
        engMemoryFile out;
        MonstersManager::Instance()->Save(out);
        return out.Bytes();
    }
    // Loads the bytes at the version; the bytes left unread through *left.
    static bool LoadAt(const std::string& bytes, int version, size_t* left = nullptr) {
        SaveVersion = version;
        engMemoryFile in(bytes);
        const bool ok = MonstersManager::Instance()->Load(in);
        if (left) *left = bytes.size() - static_cast<size_t>(in.Tell());
        return ok;
    }
    Creature* Make(const char* type, int x, int y) {
        const vec2<int> cell(x, y);
        return MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &cell, 0);
    }
};

TEST_F(CreatureSectionTest, TwoCreaturesAndEverySpawnerRowSaveLoadAndSaveAgainByteExact) {
    Make("ghoul", 2, 1)->health = 17.0f;
    Make("bat", 5, 0);
    zombieSpawner.nightPending = true;
    zombieSpawner.countdown = 12.5f;
    Ghost::spawner.armed = 1;
    Ghost::spawner.countdown = 3.0f;
    BlackFluffy::spawner.position = vec2<int>(3, 4);
    BlackFluffy::spawner.positionDefined = 1;
    BlackFluffy::spawner.countdown = 4.0f;
    CreatureSpawners::slugTail = {9, 8, 7, 6, 5, 4, 3, 2};
    AnimalSpawner::spawnedFlag = 1;
    AnimalSpawner::countdown = 30.0f;
    AnimalSpawner::populated = 1;
    CreatureSpawners::wormCountdown = 44.0f;
    LittleDragonSpawner::eggTimer = 6.0f;
    CreatureSpawners::larvaFlag = 1;
    CreatureSpawners::vampireGuardEnabled = false;
    CreatureSpawners::octopusCountdown = 99.0f;
    const std::string first = Saved();

    // Each record's end offset is the stream position right after it.
    const int32_t firstEnd = savetest::I32At(first, 4);
    ASSERT_GT(firstEnd, 8);
    ASSERT_LT(static_cast<size_t>(firstEnd), first.size());
    EXPECT_EQ(first.substr(static_cast<size_t>(firstEnd) + 4, 4), std::string("\x04\0\0\0", 4)) << "\"bat\" follows";

    CreatureSpawners::ResetAll();
    size_t left = 1;
    ASSERT_TRUE(LoadAt(first, SAVE_FORMAT_VERSION, &left));
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 2u);
    EXPECT_FLOAT_EQ(MonstersManager::Instance()->creatures[0]->health, 17.0f);
    EXPECT_FLOAT_EQ(CreatureSpawners::octopusCountdown, 99.0f);
    EXPECT_FALSE(CreatureSpawners::vampireGuardEnabled);
    EXPECT_EQ(Saved(), first);
}

TEST_F(CreatureSectionTest, AKindDisabledSinceTheSaveIsSkippedByItsEnd) {
    Make("ghoul", 2, 1);
    Make("bat", 5, 0);
    const std::string bytes = Saved();
    PutFile("data/creatures.xml",
            "<creatures><creature name='ghoul'><params><ai value='zombie'/></params><disabled/></creature>"
            "<creature name='bat'><params><ai value='ghost'/></params></creature></creatures>");
    XmlLoader::ClearInstance();
    XmlLoader::Instance();
    size_t left = 1;
    ASSERT_TRUE(LoadAt(bytes, SAVE_FORMAT_VERSION, &left));
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    EXPECT_EQ(MonstersManager::Instance()->creatures[0]->name, HashStringBase<32>("bat"));
}

TEST_F(CreatureSectionTest, EachGatedRowIsReadFromItsVersionOn) {
    // The rows that come with versions 85, 95, 135, 152, 167, 252 and 256.
    for (int gate : {85, 95, 135, 152, 167, 252, 256}) {
        const std::string at = creaturesection::EmptySection(gate);
        const std::string before = creaturesection::EmptySection(gate - 1);
        ASSERT_LT(before.size(), at.size()) << gate;
        size_t left = 99;
        EXPECT_TRUE(LoadAt(at, gate, &left)) << gate;
        EXPECT_EQ(left, 0u) << gate;
        EXPECT_TRUE(LoadAt(before, gate - 1, &left)) << gate;
        EXPECT_EQ(left, 0u) << gate;
        // The older layout read as the newer one runs out of bytes.
        EXPECT_FALSE(LoadAt(before, 273, &left)) << gate;
    }
}

TEST_F(CreatureSectionTest, APositionOrVelocityThatIsNotFiniteIsADamagedRecord) {
    struct Case {
        const char* name;
        float x;
        float vy;
        bool kept;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"finite", 64.0f, 0.0f, true},
        {"NaN position", nan, 0.0f, false},
        {"infinite position", inf, 0.0f, false},
        {"infinite velocity", 64.0f, -inf, false},
    };
    for (const Case& c : cases) {
        MonstersManager::Instance()->creatures.clear();
        Creature* ghoul = Make("ghoul", 2, 1);
        ghoul->position.x = c.x;
        ghoul->velocity.y = c.vy;
        const std::string bytes = Saved();
        testsupport::LogLines log;
        // The species turn the position into a cell as they load: a number
        // that is none is refused before it gets there.
        EXPECT_EQ(LoadAt(bytes, SAVE_FORMAT_VERSION), c.kept) << c.name;
        EXPECT_EQ(log.CountContaining(L"is not a number or lies beyond any level") > 0, !c.kept) << c.name;
    }
}

TEST_F(CreatureSectionTest, ACountOrEndTheFileCannotHoldFailsTheLoad) {
    Make("ghoul", 2, 1);
    const std::string good = Saved();
    const int32_t end = savetest::I32At(good, 4);
    struct Case {
        const char* name;
        size_t offset;
        int32_t value;
        const char* log;
    };
    const Case cases[] = {
        {"a count beyond the bytes left", 0, 100000, "creature count does not fit the file"},
        {"a negative count", 0, -1, "creature count does not fit the file"},
        {"an end before its record", 4, 6, "before its record or outside the file"},
        {"an end at its own head", 4, 4 + 4 + 4 + 6, "before its record or outside the file"},
        {"an end past the stream", 4, static_cast<int32_t>(good.size()) + 10, "outside the file"},
    };
    for (const Case& c : cases) {
        savetest::Bytes bytes{good};
        bytes.PutI32(c.offset, c.value);
        testsupport::LogLines log;
        EXPECT_FALSE(LoadAt(bytes.data, SAVE_FORMAT_VERSION)) << c.name;
        EXPECT_EQ(log.CountContaining(std::wstring(c.log, c.log + std::strlen(c.log))), 1u) << c.name;
    }
    // The true end loads.
    savetest::Bytes same{good};
    same.PutI32(4, end);
    EXPECT_TRUE(LoadAt(same.data, SAVE_FORMAT_VERSION));
}

// A record naming another type inside would be written back under a type no
// load can make: the creature is dropped, its neighbours kept, and what
// remains saves and loads the same.
TEST_F(CreatureSectionTest, ACreatureWhoseRecordNamesAnotherTypeIsDropped) {
    Make("ghoul", 2, 1);
    Make("bat", 5, 0);
    std::string bytes = Saved();
    const size_t head = bytes.find("ghoul");
    ASSERT_NE(head, std::string::npos);
    const size_t inner = bytes.find("ghoul", head + 5);
    ASSERT_NE(inner, std::string::npos);
    bytes.replace(inner, 5, "g%oul");
    testsupport::LogLines log;
    ASSERT_TRUE(LoadAt(bytes, SAVE_FORMAT_VERSION));
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    EXPECT_EQ(MonstersManager::Instance()->creatures[0]->name, HashStringBase<32>("bat"));
    EXPECT_EQ(log.CountContaining(L"its record names \"g%oul\""), 1u);
    const std::string kept = Saved();
    ASSERT_TRUE(LoadAt(kept, SAVE_FORMAT_VERSION));
    EXPECT_EQ(Saved(), kept);
}

// A cell or position no level can hold is a damaged record's: stepping the
// creature over it would overflow its distance sums; so is a fall velocity
// that is not a number, which the step carries into the position, and a
// timer no int holds, which the step casts. The farthest a level may reach
// and a long timer still load.
TEST_F(CreatureSectionTest, ACellPositionFallVelocityOrTimerNoLevelHoldsFailsTheLoad) {
    struct Case {
        const char* name;
        void (*damage)(Creature&);
        const wchar_t* log;  // null: loads
    };
    const wchar_t* const beyond = L"lies beyond any level";
    const Case cases[] = {
        {"no waypoint", [](Creature& c) { c.nextWaypoint = vec2<int>(-1, -1); }, nullptr},
        {"a far waypoint a level may hold", [](Creature& c) { c.nextWaypoint = vec2<int>(8000, 5); }, nullptr},
        {"a waypoint beyond", [](Creature& c) { c.nextWaypoint = vec2<int>(1 << 24, 5); }, beyond},
        {"a third waypoint beyond", [](Creature& c) { c.thirdWaypoint = vec2<int>(3, -(1 << 20)); }, beyond},
        {"a cell beyond", [](Creature& c) { c.cell = vec2<int>(-16777209, 0); }, beyond},
        {"a fall target beyond", [](Creature& c) { c.fallTargetCell = vec2<int>(0, 1 << 30); }, beyond},
        {"a history cell beyond", [](Creature& c) { c.history.push_back(vec2<int>(1 << 25, 1)); }, beyond},
        {"a position beyond", [](Creature& c) { c.position.x = 1e30f; }, beyond},
        {"a velocity beyond", [](Creature& c) { c.velocity.y = -1e20f; }, beyond},
        {"a path point beyond", [](Creature& c) { c.path->points.push_back(new PathPoint(1 << 20, 3)); }, beyond},
        {"a path goal beyond", [](Creature& c) { c.path->goal = vec2<int>(-(1 << 16), 3); }, beyond},
        {"a fall velocity that is no number",
         [](Creature& c) { c.physicsVelocity.y = std::numeric_limits<float>::quiet_NaN(); },
         L"is not a number or lies beyond any level"},
        {"an idle time no int holds", [](Creature& c) { c.idleTime = 4.45658e30f; }, L"not a number a creature keeps"},
        {"a move timer that is no number",
         [](Creature& c) { c.moveTimer2 = std::numeric_limits<float>::infinity(); },
         L"not a number a creature keeps"},
        {"a long idle time an int holds", [](Creature& c) { c.idleTime = 3.0e8f; }, nullptr},
        {"a health that is no number",
         [](Creature& c) { c.health = std::numeric_limits<float>::quiet_NaN(); },
         L"health, food, age or rotation is not a number"},
    };
    for (const Case& c : cases) {
        MonstersManager::Instance()->creatures.clear();
        c.damage(*Make("ghoul", 2, 1));
        const std::string bytes = Saved();
        testsupport::LogLines log;
        EXPECT_EQ(LoadAt(bytes, SAVE_FORMAT_VERSION), c.log == nullptr) << c.name;
        if (c.log) {
            EXPECT_EQ(log.CountContaining(c.log), 1u) << c.name;
        }
        if (!c.log) {
            EXPECT_EQ(log.CountContaining(L"Load()"), 0u) << c.name;
        }
    }
}

}  // namespace
