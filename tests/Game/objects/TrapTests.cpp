// Traps on their cell: a damaging trap strikes the first creature of its
// kinds close to its centre, re-arms after three seconds and fades away once
// spent; an animal trap closes over a catchable creature, opens once it is
// gone, clears the catch orders at its cell and arms after five seconds.
// Their records read older saves by version and refuse what they cannot be.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EnemyStub.h"
#include "FoeCreature.h"
#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimator.h"
#include "creatures/TargetCellIndex.h"
#include "monsters/MonstersManager.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/TrapEntity.h"
#include "session/Game.h"
#include "session/Render.h"

namespace {

// Takes the damage itself so a test reads what each blow did.
class TrapVictim : public EnemyStub {
public:
    // Ignores who struck and books the blow before taking it off the health. A creature at zero or
    // below turns not alive, and traps pass over those. With the default 10 health a blow of 3
    // leaves 7, so a victim of the spikes can be struck again.
    void OnDamage(IEnemyBase*, float amount, int) override {
        blows.push_back(amount);
        health -= amount;
        if (health <= 0.0f) alive = false;
    }
    // One entry for each blow in the order received, so the size counts the strikes and the
    // entries give their strength.
    std::vector<float> blows;
};

// Each test gets a fresh small world with its own items and creatures. The managers, the animator
// and the save version are shared by the whole process, which is why the destructor resets them.
class TrapTest : public worldtest::WorldTest {
protected:
    TrapTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        // Six columns by four rows, with rock along row 3. The tests put their traps on row 2, the
        // open row resting on that rock.
        Map({"......", "......", "......", "######"});
        CurrentWorld = world.Get();
        spinetest::PutRegistry(engine.engine, "<cage path='anim/cage' json='cage.json'/>");
        // The clip lengths set the pace of the cage: closing and opening last 0.5 s each, so a
        // test that runs 0.6 s sees the state that follows.
        spinetest::PutTimedSkeleton(engine.engine, "anim/cage", "cage",
                                    {{"c_open", 1.0f}, {"c_closing", 0.5f}, {"c_closed", 1.0f}, {"c_opening", 0.5f}});
        // The items differ in what they leave out. The spikes give damage and two uses, the snare
        // gives neither, and the bare cage has no skeleton and so takes no state.
        PutFile("data/items.xml",
                "<items>"
                "<item name='spikes' properties='trap,creature=monster,healt=-3,count=2'/>"
                "<item name='snare' properties='trap,creature=monster'/>"
                "<item name='cage' spine='cage' properties='animal_trap,count=1'>"
                "<params><param name='open' value='c_open'/><param name='closing' value='c_closing'/>"
                "<param name='closed' value='c_closed'/><param name='opening' value='c_opening'/></params></item>"
                "<item name='bare_cage' properties='animal_trap'/>"
                "</items>");
        world->LoadItems("data/items.xml");
    }
    // The world's objects and both creature lists let go of their references before the managers
    // are torn down. The save version is a global that some tests change, so it is put back for
    // whatever runs next.
    ~TrapTest() override {
        world->objects.clear();
        victims.clear();
        animals.clear();
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        AIManager::ClearInstance();
        SpineAnimator::ClearInstance();
        SaveVersion = savedVersion;
    }

    const Item* Type(const char* name) { return world->FindItem(HashStringBase<32>(name)); }
    template <class T>
    Ref<T> Place(const char* type, int x, int y) {
        // The trap ends up with two owners, the world's list and the caller's reference. A test
        // can therefore still read a trap that the world has already dropped.
        Ref<T> trap(new T(Type(type)));
        trap->SetCell(x, y);
        world->objects.push_back(Ref<ItemEntity>(trap.Get()));
        return trap;
    }
    // Sets both the cell and the position, because a trap looks a target up by cell and then
    // measures how far it stands from the centre. The offset moves the creature sideways without
    // changing its cell. The default kind is one that the spikes strike. The returned pointer is
    // good as long as the entry in the victims list stays.
    TrapVictim* Victim(int x, int y, float dx = 0.0f, float health = 10.0f, int kind = 0x8C03) {
        Ref<TrapVictim> v(new TrapVictim());
        v->cell = vec2<int>(x, y);
        v->position = world->CellCenter(v->cell) + vec2<float>(dx, 0.0f);
        v->health = v->maxHealth = health;
        v->kind = kind;
        victims.push_back(v);
        // Sorting here puts the new creature in its place in the target order, which decides who
        // is struck first. Tests read that order right after calling this.
        EnemyManager::Instance()->SortTargets();
        return v.Get();
    }
    // Makes a catchable creature. The identifier matters because the cage remembers its captive by
    // that number and not by a pointer.
    testsupport::FoeCreature* Animal(uint32_t identifier, int x, int y, float dx = 0.0f) {
        Ref<testsupport::FoeCreature> a = testsupport::FoeCreature::Listed(identifier, vec2<int>(x, y));
        a->canCatch = 1;
        a->position.x += dx;
        animals.push_back(a);
        return a.Get();
    }
    // Updates this one object in fixed steps and leaves the world's own update out, so nothing is
    // taken off the world's list. The small margin keeps rounding in the summed time from adding a
    // step: 0.2 s at 0.05 s gives four updates, not five.
    static void Run(ItemEntity& object, float seconds, float step = 0.05f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) object.Update(step);
    }

    // Initialised before the constructor body runs, so it holds the version from before the test
    // touches it.
    int32_t savedVersion = SaveVersion;
    // These references keep the creatures alive. Erasing an entry is how a test makes a target
    // leave the registry.
    std::vector<Ref<TrapVictim>> victims;
    std::vector<Ref<testsupport::FoeCreature>> animals;
};

// The reach ends between 9.9 and 10 px on either side, with 10 itself outside. Each of the last
// three cases fails for one reason of its own: the cell, the kind or being dead.
TEST_F(TrapTest, StrikesOnlyALivingCreatureOfItsKindsCloseToItsCentre) {
    struct Case {
        const char* what;
        int x;
        float dx;
        int kind;
        bool alive;
        bool struck;
    } cases[] = {
        {"centred", 2, 0.0f, 0x8C03, true, true},       {"9.9 px right", 2, 9.9f, 0x8C03, true, true},
        {"9.9 px left", 2, -9.9f, 0x8C03, true, true},  {"10 px right", 2, 10.0f, 0x8C03, true, false},
        {"10 px left", 2, -10.0f, 0x8C03, true, false}, {"next cell", 3, 0.0f, 0x8C03, true, false},
        {"a dwarf", 2, 0.0f, 0x0001, true, false},      {"dead", 2, 0.0f, 0x8C03, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs a new trap, since one that has struck has a use gone and three seconds
        // to wait. A timer of -1 means that no re-arm is running.
        Ref<TrapEntity> trap = Place<TrapEntity>("spikes", 2, 2);
        TrapVictim* v = Victim(c.x, 2, c.dx, 10.0f, c.kind);
        v->alive = c.alive;
        trap->Update(0.05f);
        EXPECT_EQ(v->blows.size(), c.struck ? 1u : 0u);
        EXPECT_EQ(trap->uses, c.struck ? 1 : 0);
        EXPECT_FLOAT_EQ(trap->rearmTimer, c.struck ? TrapEntity::REARM_SECONDS : -1.0f);
        if (c.struck) {
            EXPECT_FLOAT_EQ(v->blows[0], 3.0f) << "the absolute value of \"healt\"";
        }
        // A creature or trap left over from this case would stand in the same cell during the next
        // one.
        victims.clear();
        world->objects.clear();
    }
}

TEST_F(TrapTest, TwoOnTheTrapAreStruckOneNowAndTheOtherThreeSecondsLater) {
    Ref<TrapEntity> trap = Place<TrapEntity>("spikes", 2, 2);
    Victim(2, 2);
    Victim(2, 2, 4.0f);
    // Which of the two comes first depends on their addresses, not on which was made first, so the
    // test takes both from the sorted list.
    TrapVictim* first = static_cast<TrapVictim*>(EnemyManager::Instance()->byAddress[0]);
    TrapVictim* second = static_cast<TrapVictim*>(EnemyManager::Instance()->byAddress[1]);
    trap->Update(0.05f);
    EXPECT_EQ(first->blows.size(), 1u);
    EXPECT_EQ(second->blows.size(), 0u) << "one creature per frame";
    // The strike starts a three-second wait. This run ends at 2.9 s, just short of it, and the
    // next 0.2 s crosses it.
    Run(*trap, 2.9f);
    EXPECT_EQ(second->blows.size(), 0u);
    EXPECT_EQ(first->blows.size(), 1u);
    Run(*trap, 0.2f);
    EXPECT_EQ(first->blows.size(), 2u) << "the first in order is struck again while it stays";
    EXPECT_EQ(second->blows.size(), 0u);
    // With the first creature dead and 3.1 s gone by, a trap with uses left would strike the
    // second. Its two uses both went to the first.
    first->alive = false;
    Run(*trap, 3.1f);
    EXPECT_EQ(second->blows.size(), 0u) << "the uses are spent";
    EXPECT_EQ(trap->removed, 1);

    // With the first gone the second is next in line after the re-arm.
    Ref<TrapEntity> again = Place<TrapEntity>("spikes", 4, 2);
    // Dropping the earlier pair makes the first two entries of the sorted list the new creatures.
    victims.clear();
    Victim(4, 2);
    Victim(4, 2, 4.0f);
    TrapVictim* a = static_cast<TrapVictim*>(EnemyManager::Instance()->byAddress[0]);
    TrapVictim* b = static_cast<TrapVictim*>(EnemyManager::Instance()->byAddress[1]);
    again->Update(0.05f);
    // Changing the cell is enough to take it off the trap, although its position stays at the old
    // centre.
    a->cell = vec2<int>(5, 2);
    Run(*again, 2.9f);
    EXPECT_EQ(b->blows.size(), 0u);
    Run(*again, 0.2f);
    EXPECT_EQ(b->blows.size(), 1u);
}

TEST_F(TrapTest, ASingleUseTrapKillsAndLeavesTheWorldAboutFourPointFourSecondsLater) {
    Ref<TrapEntity> trap = Place<TrapEntity>("snare", 1, 2);
    TrapVictim* v = Victim(1, 2, 0.0f, 7.0f);
    // Goes through the world's update, because it is the world that finally drops the spent trap
    // from its list. The elapsed time is counted from after this first strike.
    world->Update(0.05f);
    ASSERT_EQ(v->blows.size(), 1u);
    EXPECT_FLOAT_EQ(v->blows[0], 7.0f) << "no \"healt\": the target's maximum health";
    float elapsed = 0.0f;
    // Stops at about 2.95 s, one step before the re-arm ends, to see that the trap is not yet
    // marked as removed.
    while (elapsed < 3.0f - 0.06f) {
        world->Update(0.05f);
        elapsed += 0.05f;
    }
    EXPECT_EQ(trap->removed, 0);
    while (!trap->removed && elapsed < 4.0f) {
        world->Update(0.05f);
        elapsed += 0.05f;
    }
    EXPECT_EQ(trap->removed, 1);
    EXPECT_NEAR(elapsed, 3.0f, 0.06f);
    EXPECT_EQ(trap->AnimationContainer::color.a, 255);
    // The limit of 6 s keeps a trap that never leaves from hanging the test. The expected 4.4 s is
    // the 3 s wait plus a 1.4 s fade, with about two steps of tolerance.
    while (world->objects.size() == 1u && elapsed < 6.0f) {
        world->Update(0.05f);
        elapsed += 0.05f;
    }
    EXPECT_TRUE(world->objects.empty());
    EXPECT_NEAR(elapsed, 4.4f, 0.11f);
    EXPECT_LE(trap->AnimationContainer::color.a, 13) << "faded out on the way";
}

TEST_F(TrapTest, ANetworkCopyLeavesTheStrikingToItsOwner) {
    Ref<TrapEntity> trap = Place<TrapEntity>("spikes", 2, 2);
    trap->remote = true;
    TrapVictim* v = Victim(2, 2);
    // Twenty updates with a fitting creature on the centre, where a trap of one's own would strike
    // in the first.
    Run(*trap, 1.0f);
    EXPECT_TRUE(v->blows.empty());
}

TEST_F(TrapTest, TheTrapRecordKeepsItsUsesFromVersion185On) {
    SaveVersion = 300;
    Ref<TrapEntity> trap = Place<TrapEntity>("spikes", 2, 2);
    trap->uses = 5;
    engMemoryFile out;
    ASSERT_TRUE(trap->Save(out));
    const std::string bytes = out.Bytes();
    // Records before version 187 end without the object's last flag byte.
    const std::string before187 = bytes.substr(0, bytes.size() - 1);
    const struct {
        int version;
        std::string record;
        int uses;
    } cases[] = {{300, bytes, 5}, {185, before187, 5}, {184, before187.substr(4), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        engMemoryFile in(c.record);
        Ref<TrapEntity> back(new TrapEntity(Type("spikes")));
        ASSERT_TRUE(back->Load(in));
        EXPECT_EQ(back->uses, c.uses);
        EXPECT_EQ(back->cell, vec2<int>(2, 2));
        // Reaching the end shows that the reader took exactly the bytes its version wrote. A field
        // read by mistake would shift or overrun the rest.
        EXPECT_TRUE(in.IsEof());
    }
    SaveVersion = 300;
    // The cuts leave nothing, half of the use count, and a record that breaks off midway.
    for (size_t cut : {size_t(0), size_t(2), bytes.size() / 2}) {
        engMemoryFile shortRecord(bytes.substr(0, cut));
        Ref<TrapEntity> broken(new TrapEntity(Type("spikes")));
        EXPECT_FALSE(broken->Load(shortRecord)) << cut;
    }
}

TEST_F(TrapTest, TheAnimalTrapCatchesAnAnimalAndOpensOnceItIsGone) {
    Ref<AnimalTrapEntity> cage = Place<AnimalTrapEntity>("cage", 2, 2);
    testsupport::FoeCreature* far = Animal(11, 2, 2, 10.0f);
    cage->Update(0.05f);
    ASSERT_EQ(cage->state, AnimalTrapEntity::STATE_OPEN);
    EXPECT_EQ(cage->GetLabel(), "open");
    // Longer than the five-second arming delay, so that the distance is what keeps the cage open
    // here.
    Run(*cage, 5.5f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_OPEN) << "10 px aside is not caught";
    // The creature now stands on the centre but cannot be caught, which separates this condition
    // from the distance.
    far->canCatch = 0;
    far->position.x -= 10.0f;
    Run(*cage, 0.2f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_OPEN) << "not catchable";
    far->canCatch = 1;
    cage->Update(0.05f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_CLOSING);
    EXPECT_EQ(cage->ownerIdentifier, 11u);
    EXPECT_EQ(cage->catches, 1);
    Run(*cage, 0.6f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_CLOSED);
    EXPECT_TRUE(cage->IsShut());
    Run(*cage, 2.0f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_CLOSED) << "kept while the captive lives";

    // The captive dies: the cage opens, and having reached its "count" of
    // one it fades away as it does.
    AIManager* board = AIManager::Instance();
    // Three orders that differ from each other in cell or kind. Opening must clear the catch order
    // at the cage's own cell and leave the neighbour's catch order and the dig order at the same
    // cell.
    board->AddTask(Ref<CharTask>(new CharTask(2, 2, CharTaskKind::Catch)));
    board->AddTask(Ref<CharTask>(new CharTask(3, 2, CharTaskKind::Catch)));
    board->AddTask(Ref<CharTask>(new CharTask(2, 2, CharTaskKind::Dig)));
    // The test still holds the creature, so this flag alone tells the cage that its captive is
    // gone. The qualifier picks the flag belonging to the target interface.
    far->IEnemyBase::removed = true;
    cage->Update(0.05f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_OPENING);
    Run(*cage, 0.6f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_OPEN);
    EXPECT_EQ(cage->ownerIdentifier, 0u);
    EXPECT_EQ(cage->removed, 1);
    EXPECT_FLOAT_EQ(cage->removeCountdown, 1.4f);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(2, 2), CharTaskKind::Catch), nullptr);
    EXPECT_NE(board->FindTaskAt(vec2<int>(3, 2), CharTaskKind::Catch), nullptr);
    EXPECT_NE(board->FindTaskAt(vec2<int>(2, 2), CharTaskKind::Dig), nullptr);
}

TEST_F(TrapTest, AnOpenedAnimalTrapArmsAfterFiveSeconds) {
    Ref<AnimalTrapEntity> cage = Place<AnimalTrapEntity>("cage", 2, 2);
    // Enters the closed state directly, without a catch. The flag, the captive and the order are
    // then set by hand so that opening has something to reset.
    cage->SetTrapState(AnimalTrapEntity::STATE_CLOSED);
    cage->flag = 1;
    cage->ownerIdentifier = 99;
    AIManager::Instance()->AddTask(Ref<CharTask>(new CharTask(2, 2, CharTaskKind::Catch)));
    cage->SetTrapState(AnimalTrapEntity::STATE_OPEN);
    EXPECT_FLOAT_EQ(cage->armDelay, AnimalTrapEntity::ARM_SECONDS);
    EXPECT_EQ(cage->flag, 0);
    EXPECT_EQ(cage->ownerIdentifier, 0u);
    EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
    // The animal is on the centre from the start, so the arming delay is all that holds the cage
    // back: open at 4.9 s, closing by 5.1 s.
    Animal(12, 2, 2);
    Run(*cage, 4.9f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_OPEN);
    Run(*cage, 0.2f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_CLOSING);
}

TEST_F(TrapTest, LabelsNameTheStatesAndAnUnknownLabelChangesNothing) {
    Ref<AnimalTrapEntity> cage = Place<AnimalTrapEntity>("cage", 2, 2);
    EXPECT_EQ(cage->GetLabel(), "");
    // The cases share one cage and depend on their order. A label that is not known, such as
    // "shut", the empty one or "Open" with a capital, must leave the state set by the case before
    // it.
    const struct {
        const char* label;
        int32_t state;
    } cases[] = {{"closed", 3}, {"opening", 4}, {"shut", 4}, {"", 4}, {"closing", 2}, {"Open", 2}, {"open", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        cage->SetLabel(c.label);
        EXPECT_EQ(cage->state, c.state);
        EXPECT_EQ(cage->GetLabel(), AnimalTrapEntity::StateName(c.state));
    }
    // Without its graphics a trap takes no state at all.
    Ref<AnimalTrapEntity> bare = Place<AnimalTrapEntity>("bare_cage", 3, 2);
    bare->SetLabel("closed");
    EXPECT_EQ(bare->state, AnimalTrapEntity::STATE_NONE);
}

TEST_F(TrapTest, TheAnimalTrapRecordReadsOlderSavesByVersion) {
    SaveVersion = 300;
    Ref<AnimalTrapEntity> cage = Place<AnimalTrapEntity>("cage", 2, 2);
    cage->SetTrapState(AnimalTrapEntity::STATE_CLOSED);
    cage->flag = 1;
    cage->catches = 2;
    cage->ownerIdentifier = 77;
    engMemoryFile out;
    ASSERT_TRUE(cage->Save(out));
    const std::string full = out.Bytes();
    // state(4) flag(1) catches(4) captive(4), then the object's own record.
    const std::string no196 = full.substr(0, 5) + full.substr(9);
    // Leaves out bytes 4 to 8, the flag and the catch count together, while the line above leaves
    // out the count alone, bytes 5 to 8.
    const std::string no194 = full.substr(0, 4) + full.substr(9);
    const struct {
        int version;
        std::string bytes;
        int flag;
        int catches;
    } cases[] = {{300, full, 1, 2}, {196, full, 1, 2}, {195, no196, 1, 0}, {193, no194, 0, 0}};
    // Version 196 is the earliest here to carry the catch count, 195 carries the flag without it,
    // and 193 carries neither. What a record lacks loads as 0, while the state and the captive
    // come through in all of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        engMemoryFile in(c.bytes);
        Ref<AnimalTrapEntity> back(new AnimalTrapEntity(Type("cage")));
        ASSERT_TRUE(back->Load(in));
        EXPECT_EQ(back->state, AnimalTrapEntity::STATE_CLOSED);
        EXPECT_EQ(back->flag, c.flag);
        EXPECT_EQ(back->catches, c.catches);
        EXPECT_EQ(back->ownerIdentifier, 77u);
        EXPECT_EQ(back->cell, vec2<int>(2, 2));
        EXPECT_TRUE(in.IsEof());
    }

    // A state past the four, a negative count or a cut record is refused.
    SaveVersion = 300;
    std::string badState = full;
    badState[0] = 9;
    std::string badCount = full;
    // Byte 8 is the highest byte of the catch count, so setting its top bit turns the saved 2 into
    // a negative number.
    badCount[8] = static_cast<char>(0x80);
    // The two cuts end inside a field: 3 bytes break off the state, and 12 bytes lack the last
    // byte of the captive's identifier.
    for (const std::string& bytes : {badState, badCount, full.substr(0, 3), full.substr(0, 12)}) {
        engMemoryFile in(bytes);
        Ref<AnimalTrapEntity> back(new AnimalTrapEntity(Type("cage")));
        EXPECT_FALSE(back->Load(in));
    }
}

TEST_F(TrapTest, ALoadedCaptiveWithoutAStateShowsTheTrapClosed) {
    Ref<AnimalTrapEntity> bare = Place<AnimalTrapEntity>("bare_cage", 2, 2);
    bare->ownerIdentifier = 5;
    bare->Update(0.05f);
    EXPECT_EQ(bare->state, AnimalTrapEntity::STATE_NONE) << "no graphics, no state";
    Ref<AnimalTrapEntity> cage = Place<AnimalTrapEntity>("cage", 3, 2);
    // The captive has to exist under the same identifier, or the cage would find it gone. The cage
    // then goes straight to closed without playing the closing state.
    Animal(5, 3, 2);
    cage->ownerIdentifier = 5;
    cage->Update(0.05f);
    EXPECT_EQ(cage->state, AnimalTrapEntity::STATE_CLOSED);
}

TEST_F(TrapTest, TheCageIsQueuedBehindAndInFrontOfTheCreaturesAndATrapOnItsOwnLayer) {
    Ref<AnimalTrapEntity> cage = Place<AnimalTrapEntity>("cage", 2, 2);
    Ref<AnimalTrapEntity> bare = Place<AnimalTrapEntity>("bare_cage", 3, 2);
    Ref<TrapEntity> spikes = Place<TrapEntity>("spikes", 4, 2);
    // A layer of its own for the back part, so that the two queued halves of the cage can be
    // counted apart.
    cage->drawLayer = 20;
    Render* render = Render::Instance();
    render->Clear();
    cage->DrawImages(vec2<float>());
    bare->DrawImages(vec2<float>());
    spikes->DrawImages(vec2<float>());
    ASSERT_EQ(render->layers[20].size(), 1u);
    ASSERT_EQ(render->layers[AnimalTrapEntity::FRONT_LAYER].size(), 1u);
    EXPECT_NE(render->layers[20][0].drawable, nullptr);
    EXPECT_TRUE(render->layers[spikes->drawLayer].empty()) << "a trap without a skeleton has nothing to draw";
    // The queue is shared, so it is emptied while the traps drawn into it still exist.
    render->Clear();
    Render::ClearInstance();
}

TEST_F(TrapTest, TheTargetLookupAnswersACellsTargetsInRegistryOrder) {
    TrapVictim* a = Victim(2, 2);
    Victim(3, 2);
    TrapVictim* c = Victim(2, 2, 4.0f);
    std::vector<IEnemyBase*> found;
    TargetCellIndex& index = TargetCellIndex::Shared();
    const struct {
        vec2<int> cell;
        size_t count;
    } cases[] = {{{2, 2}, 2}, {{3, 2}, 1}, {{0, 0}, 0}, {{-1, 2}, 0}, {{2, 9}, 0}};
    for (const auto& k : cases) {
        index.Collect(*world, k.cell, found);
        EXPECT_EQ(found.size(), k.count) << k.cell.x << "," << k.cell.y;
    }
    index.Collect(*world, vec2<int>(2, 2), found);
    ASSERT_EQ(found.size(), 2u);
    const std::vector<IEnemyBase*>& order = EnemyManager::Instance()->byAddress;
    // Compares places in the registry instead of naming the two creatures, because their addresses
    // decide which comes first.
    EXPECT_LT(std::find(order.begin(), order.end(), found[0]), std::find(order.begin(), order.end(), found[1]));

    // Outside a frame every question sees the targets where they are.
    a->cell = vec2<int>(4, 2);
    index.Collect(*world, vec2<int>(4, 2), found);
    EXPECT_EQ(found, std::vector<IEnemyBase*>{a});
    // Inside one the cells are those of the frame's first question; a target
    // that joins is found in the next frame, and one that left is never
    // answered.
    index.BeginFrame();
    index.Collect(*world, vec2<int>(4, 2), found);
    EXPECT_EQ(found.size(), 1u);
    // One target walks into the cell and another is created there after the frame's first
    // question, so the answer must still be the first target alone.
    c->cell = vec2<int>(4, 2);
    Victim(4, 2);
    index.Collect(*world, vec2<int>(4, 2), found);
    EXPECT_EQ(found, std::vector<IEnemyBase*>{a});
    // Destroys the target that the frame had found. The answer turns empty at once, and the two
    // newcomers still wait for the next frame, which finds both.
    victims.erase(victims.begin());
    index.Collect(*world, vec2<int>(4, 2), found);
    EXPECT_TRUE(found.empty());
    index.EndFrame();
    index.BeginFrame();
    index.Collect(*world, vec2<int>(4, 2), found);
    EXPECT_EQ(found.size(), 2u);
    index.EndFrame();
}

TEST_F(TrapTest, TrapsStrikeByCellInTheWorldsFrame) {
    Ref<TrapEntity> left = Place<TrapEntity>("spikes", 1, 2);
    Ref<TrapEntity> right = Place<TrapEntity>("spikes", 4, 2);
    TrapVictim* onLeft = Victim(1, 2);
    TrapVictim* beside = Victim(3, 2);
    world->Update(0.05f);
    EXPECT_EQ(onLeft->blows.size(), 1u);
    EXPECT_EQ(right->uses, 0);
    // It walks onto the other trap between frames: the next frame finds it.
    beside->cell = vec2<int>(4, 2);
    // The position has to follow the cell. Left at its old place, the creature would be found in
    // the trap's cell but stand too far from the centre to be struck.
    beside->position = world->CellCenter(beside->cell);
    world->Update(0.05f);
    EXPECT_EQ(beside->blows.size(), 1u);
    EXPECT_EQ(right->uses, 1);
    EXPECT_EQ(onLeft->blows.size(), 1u) << "the left trap is re-arming";
}

}  // namespace
