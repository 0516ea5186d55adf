// The entity factory's class table and steps, the lookups, and the animated
// world object.
#include <gtest/gtest.h>

#include <typeinfo>

#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "fauna/CaveGoblinsMainBuildingEntity.h"
#include "objects/TrapEntity.h"
#include "objects/TrolleySwitchEntity.h"
#include "objects/UserEntity.h"
#include "world/AnimatedItemEntity.h"

namespace {

// Creates world objects from item definitions written as XML and checks what comes out: the class,
// the place, and the side effects on sounds, lights, creatures and network records. Items has to
// run before ItemNamed, which looks in the world's loaded items, and the item found is then passed
// to CreateEntity. Created objects join world->objects in order, and both the index checks and the
// lookup tests rely on that order.
class EntityFactoryTest : public worldtest::WorldTest {
protected:
    // Goes through the world's own loader rather than building Item values by hand, so the
    // properties are parsed as they are for a real file.
    void Items(const std::string& definitions) {
        PutFile("data/items.xml", "<items>" + definitions + "</items>");
        world->LoadItems("data/items.xml");
    }
    const Item* ItemNamed(const char* name) { return world->FindItem(HashStringBase<32>(name)); }
};

TEST_F(EntityFactoryTest, TheFirstKeywordOfTheTableChoosesTheClass) {
    // "switch" and "trap" carry two keywords each, so the class expected below shows which one
    // decides. "plain" has none and falls back to the base ItemEntity.
    Items("<item name='switch' properties='trolley_switch,trolley'/>"
          "<item name='trap' properties='trap,device'/>"
          "<item name='plain'/>"
          "<item name='user' properties='user_entity'/>"
          "<item name='camp' properties='cave_goblins_camp'/>");
    struct Case {
        const char* item;
        // Held by reference because type_info cannot be copied; the object that typeid gives lives
        // as long as the program.
        const std::type_info& type;
    };
    const Case cases[] = {
        {"switch", typeid(TrolleySwitchEntity)},
        {"trap", typeid(TrapEntity)},
        {"plain", typeid(ItemEntity)},
        {"user", typeid(UserEntity)},
        {"camp", typeid(CaveGoblinsMainBuildingEntity)},
    };
    for (const Case& c : cases) {
        ItemEntity* object = world->CreateEntity(ItemNamed(c.item), vec2<int>(2, 3));
        ASSERT_NE(object, nullptr) << c.item;
        // Compares the exact class, so a subclass of the expected one would fail here, where a
        // dynamic_cast would let it through.
        EXPECT_EQ(typeid(*object), c.type) << c.item;
        EXPECT_EQ(object->GetCell(), vec2<int>(2, 3));
        // Cells are 40 units wide and the position is the centre: 2 × 40 + 20 = 100 and 3 × 40 +
        // 20 = 140.
        EXPECT_EQ(object->position, vec2<float>(100, 140));
    }
    EXPECT_EQ(world->objects.size(), 5u);
    // The indices follow the table of cases: 3 is "user" and 4 is "camp", which is what makes the
    // static_cast below valid.
    EXPECT_EQ(world->objects[3]->drawLayer, 77);
    EXPECT_EQ(static_cast<CaveGoblinsMainBuildingEntity*>(world->objects[4].Get())->skin, -1);
    // A null item gives null back instead of an object.
    EXPECT_EQ(world->CreateEntity(nullptr, vec2<int>(1, 1)), nullptr);
}

TEST_F(EntityFactoryTest, CellZeroPlaysNoSoundAndAddsNoLight) {
    PutFile("data/sounds.xml", "<sounds><sound name='thud' file='sfx/thud.ogg'/></sounds>");
    Items("<item name='lamp' light='3' properties='create_sound=thud'/>");
    Map({"....", "....", "...."});
    // With the silence still running, no sound for cell zero would prove nothing.
    Sounds::Instance()->startupSilence = 0.0f;
    world->CreateEntity(ItemNamed("lamp"), vec2<int>(0, 0));
    EXPECT_TRUE(world->staticLightRecords.empty());
    EXPECT_TRUE(Sounds::Instance()->instances.empty());
    // The same item in another cell gives both the light and the sound, so it was the cell that
    // held them back before.
    world->CreateEntity(ItemNamed("lamp"), vec2<int>(2, 1));
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    EXPECT_EQ(world->staticLightRecords[0].radius, 3);
    EXPECT_EQ(world->staticLightRecords[0].kind, STATIC_LIGHT_BLOCK);
    ASSERT_EQ(Sounds::Instance()->instances.size(), 1u);
    EXPECT_EQ(Sounds::Instance()->instances[0]->position, vec2<float>(100, 60));
}

TEST_F(EntityFactoryTest, SpawnBecomesACreatureInPlayAndAnObjectInTheEditor) {
    Items("<item name='nest' spawn='spider'/>");
    // Null does not mean failure here: in play the item turns into a creature, so there is no
    // object to return.
    EXPECT_EQ(world->CreateEntity(ItemNamed("nest"), vec2<int>(1, 1)), nullptr);
    EXPECT_TRUE(world->objects.empty());
    // Mode 0 is the editor, where the same item stays an object that can be placed.
    world->gameMode = 0;
    EXPECT_NE(world->CreateEntity(ItemNamed("nest"), vec2<int>(1, 1)), nullptr);
    EXPECT_EQ(world->objects.size(), 1u);
}

TEST_F(EntityFactoryTest, AnnouncementsSkipSignsUserEntitiesHornsAndReceivedChanges) {
    Items("<item name='tower'/><item name='tower_fake'/><item name='sign' properties='sign'/>"
          "<item name='user' properties='user_entity'/><item name='horn' properties='magic_horn'/>");
    StartNetworkGame(true);
    for (const char* name : {"sign", "user", "horn"}) world->CreateEntity(ItemNamed(name), vec2<int>(1, 1));
    EXPECT_TRUE(world->enemyBuildings.empty());
    // Stands for applying a change received from the other side, which must not be announced back.
    // The flag is global, so it is turned on again before the tower that should be announced.
    NetSendEnabled = false;
    world->CreateEntity(ItemNamed("tower"), vec2<int>(1, 1));
    EXPECT_TRUE(world->enemyBuildings.empty());
    NetSendEnabled = true;
    ItemEntity* tower = world->CreateEntity(ItemNamed("tower"), vec2<int>(1, 2));
    ASSERT_EQ(world->enemyBuildings.size(), 1u);
    // The announced type is the item "tower_fake" defined above, not the tower's own, while the
    // position is the tower's: cell (1, 2) gives (60, 100).
    EXPECT_EQ(tower->announcedType, HashStringBase<32>("tower_fake").hash);
    EXPECT_EQ(tower->announcedPosition, vec2<float>(60, 100));
    const EnemyBuildingRecord& record = world->enemyBuildings[0];
    // The record keeps its numbers signed, so the id and the hash are cast before they are
    // compared.
    EXPECT_EQ(record.identifier, static_cast<int32_t>(tower->id));
    EXPECT_EQ(record.typeHash, static_cast<int32_t>(tower->announcedType));
    EXPECT_EQ(vec2<float>(record.x, record.y), tower->announcedPosition);
    EXPECT_EQ(record.mode, 0);
    EXPECT_TRUE(world->netCreations.empty()) << "the dropped objects' list is not the buildings'";
}

TEST_F(EntityFactoryTest, LookupsScanInCreationOrder) {
    Items("<item name='a'/><item name='b' properties='shop'/>");
    ItemEntity* first = world->CreateEntity(ItemNamed("a"), vec2<int>(1, 1));
    ItemEntity* second = world->CreateEntity(ItemNamed("b"), vec2<int>(2, 1));
    // A second "b" makes the lookups by item and by property choose, and both must return the
    // earlier one.
    world->CreateEntity(ItemNamed("b"), vec2<int>(3, 1));
    EXPECT_EQ(world->FindEntityById(static_cast<int>(second->id)), second);
    // An id of 0 counts as no id, so even an object that carries it is not found.
    first->id = 0;
    EXPECT_EQ(world->FindEntityById(0), nullptr);
    // The item is named "b"; finding it by "B" shows that the name lookup ignores case.
    EXPECT_EQ(world->FindEntityByItem(HashStringBase<32>("B")), second);
    EXPECT_EQ(world->FindEntityByItem(HashStringBase<32>("")), nullptr);
    EXPECT_EQ(world->FindEntityWithProperty(PROPERTY_SHOP), second);
    EXPECT_EQ(world->FindEntityWithProperty(326), nullptr);
}

// Notes where it is drawn and does nothing else; it reports itself active and never finished, so
// its owner keeps drawing it. The list is borrowed, so it must outlive every Draw.
struct RecordedAnimation : IAnimation {
    explicit RecordedAnimation(std::vector<vec2<float>>& draws_) : draws(draws_) {}
    void Draw(const vec2<float>& pos, float, bool, int) override { draws.push_back(pos); }
    void Update(float) override {}
    bool IsSkeletal() override { return false; }
    const std::string& GetEvent() override { return none; }
    void ClearEvent() override {}
    void Play(bool) override {}
    void Stop() override {}
    bool IsFinished() override { return false; }
    bool IsActive() override { return true; }
    bool IsStopped() override { return false; }
    bool IsLooping() override { return false; }
    void SetStopped(bool) override {}
    void SetFrozen(bool) override {}
    bool IsFrozen() override { return false; }
    void SetSuspended(bool) override {}
    std::vector<vec2<float>>& draws;
    // GetEvent returns a reference, so the empty event needs a member to live in.
    std::string none;
};

TEST_F(EntityFactoryTest, AnimatedObjectTintsItselfAndRestoresTheEngineColour) {
    Items("<item name='ghost' properties='animated_entity'/>");
    auto* object = dynamic_cast<AnimatedItemEntity*>(world->CreateEntity(ItemNamed("ghost"), vec2<int>(1, 1)));
    ASSERT_NE(object, nullptr);
    std::vector<vec2<float>> draws;
    object->attached.emplace_back(new RecordedAnimation(draws));
    object->SetColor(TBaseColor<int>(255, 255, 255, 128));
    // Four different channel values, unlike the object's tint, so a channel left unrestored or
    // swapped shows up.
    engine.engine.SetColor(200, 100, 50, 255);
    object->Render(vec2<float>(-10, 0));
    uint8_t r = 0, g = 0, b = 0, a = 0;
    engine.engine.GetColor(&r, &g, &b, &a);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({200, 100, 50, 255}));
    ASSERT_EQ(draws.size(), 1u);
    // The centre of cell (1, 1) is (60, 60), and the offset of (-10, 0) given to Render moves it
    // to (50, 60).
    EXPECT_EQ(draws[0], vec2<float>(50, 60));
}

}  // namespace
