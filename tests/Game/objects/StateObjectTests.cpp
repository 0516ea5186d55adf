// State objects on a small level with a skeleton of timed animations: the
// switch to a state (by name or by hash) plays its record's animation and
// tells the peer in a network game; one-shot states hand over to their next
// state; the switched objects take their tables from the type; the chest
// opens when broken, shakes when dug, gives its contents once (at once off
// screen, at its "prize" event on screen, never on a client) and counts the
// boost chests towards "ACH_OVERBOOST"; a peer's state message changes only
// an existing state object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "net/OnlineAchievements.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/ChestEntity.h"
#include "objects/MsgControlledEntity.h"
#include "objects/MsgStateEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "skeleton/AnimationState.h"

namespace {

// One frame at thirty a second. The "prize" event at frame 9 therefore falls nine of these steps,
// 0.3 s, into its animation, which is the count the on-screen chest test expects.
constexpr float kStateStep = 1.0f / 30.0f;

// Counts the contents it gives.
class StateTestChest : public ChestEntity {
public:
    using ChestEntity::ChestEntity;
    // Replaces the base method without calling it, so a test can tell zero, one or repeated giving
    // apart and no real material has to appear in the level.
    void DropMaterials() override { ++drops; }
    int drops = 0;
};

// Holds a level of 8 by 4 cells, a skeleton whose animation lengths are known to the tests, and
// one item type for each kind of state object. Tests put objects in with Place, step them with Run
// and read the switches sent to the peer with StateMessagesFor.
class StateObjectTest : public worldtest::WorldTest {
protected:
    StateObjectTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        Map({"........", "........", "........", "########"});
        CurrentWorld = world.Get();
        // 320 by 160 pixels are 8 by 4 cells of 40, so with no scroll the whole map is in view and
        // a placed object counts as on screen until OffScreen moves the view.
        world->viewportSize = vec2<int>(320, 160);
        world->scroll = vec2<float>();
        // "b_opening" fires "prize" 0.3 s in.
        spinetest::PutRegistry(engine.engine,
                               "<box path='anim/box' json='box.json'><events>"
                               "<event name='prize' frame='9' for='b_opening'/></events></box>");
        // The lengths decide the waits in the tests: a Run just past a length sees the state end,
        // one short of it sees the state still on. Changing b_rise from 0.4 s, for example, breaks
        // the check that "open" lasts 0.3 s but not 0.5 s.
        spinetest::PutTimedSkeleton(engine.engine, "anim/box", "box",
                                    {{"b_closed", 1.0f},
                                     {"b_opening", 0.5f},
                                     {"b_open", 1.0f},
                                     {"b_hit", 0.3f},
                                     {"b_idle", 1.0f},
                                     {"b_rise", 0.4f},
                                     {"b_fall", 0.2f}});
        // The chest records name no next state, so the moves from "opening" to "open" and from
        // "on_attack" to "closed" come from the chest itself. The door spells its states out as
        // one text with a parameter for each animation, while the gate has full records with a
        // next state. "bare_box" has no skeleton at all.
        PutFile("data/items.xml",
                "<items>"
                "<item name='box' spine='box' properties='chest,boost_chest'>"
                "<states><state name='closed' ani='b_closed' loop='true'/><state name='opening' ani='b_opening'/>"
                "<state name='open' ani='b_open' loop='true'/><state name='on_attack' ani='b_hit'/></states></item>"
                "<item name='bare_box' properties='chest'/>"
                "<item name='main_box' spine='box' properties='chest,biome_main_chest'>"
                "<states><state name='opening' ani='b_opening'/></states></item>"
                "<item name='door' spine='box' properties='msg_controlled'><params>"
                "<param name='states' value='idle,open-opened,opened,close-idle'/>"
                "<param name='idle' value='b_idle'/><param name='open' value='b_rise'/>"
                "<param name='opened' value='b_open'/><param name='close' value='b_fall'/></params></item>"
                "<item name='gate' spine='box' properties='msg_controlled_v2'><states>"
                "<state name='shut' ani='b_idle' loop='true'/><state name='rise' ani='b_rise' next_state='up'/>"
                "<state name='up' ani='b_open' loop='true'/></states></item>"
                "</items>");
        world->LoadItems("data/items.xml");
        // This counter is static and outlives a test, so it starts from zero here and is put back
        // in the destructor; otherwise the fifth boost chest would be reached too early.
        ChestEntity::boostChestsOpened = 0;
        OnlineAchievements::ClearState();
    }
    // The level's objects are dropped first, while the animator and the level configuration are
    // still there, and then the shared state a test may have changed is reset for the next one.
    ~StateObjectTest() override {
        world->objects.clear();
        SpineAnimator::ClearInstance();
        LevelConfig::ClearInstance();
        Frustum::ClearInstance();
        OnlineAchievements::ClearState();
        ChestEntity::boostChestsOpened = 0;
        ResetMatchStats();
        SaveVersion = savedVersion;
    }

    const Item* Type(const char* name) { return world->FindItem(HashStringBase<32>(name)); }
    template <class T>
    Ref<T> Place(const char* type, int x = 2, int y = 2) {
        // Built directly instead of through the world's factory, so that T may be a test class
        // such as StateTestChest. The returned reference keeps the object alive even after the
        // world's list is cleared.
        Ref<T> object(new T(Type(type)));
        object->SetCell(x, y);
        world->objects.push_back(Ref<ItemEntity>(object.Get()));
        return object;
    }
    // Gives a readable placeholder for a missing skeleton, so a failed comparison prints text
    // instead of reading through null.
    static std::string Playing(SpineAnimationEntity* animation) {
        return animation ? animation->GetCurrentAnimationName() : std::string("(no skeleton)");
    }
    // Steps this one object, not the world. The small tolerance keeps summed rounding errors from
    // adding a frame: 0.3 s gives nine steps and 0.4 s gives twelve.
    static void Run(ItemEntity& object, float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStateStep) object.Update(kStateStep);
    }
    // Carries the hash and leaves the name unset, as a state has it when it comes from a save or a
    // peer, where the text is not sent along.
    static HashStringBase<32> ByHash(const char* name) {
        HashStringBase<32> state;
        state.hash = HashStringBase<32>(name).hash;
        return state;
    }
    // Picks the reliable state messages about one object out of everything sent: the kind is in
    // byte 0, the object's identifier at byte 4 and the state's hash at byte 8. The size is tested
    // first, so the reads stay inside the data. The hashes come back in sending order.
    std::vector<uint32_t> StateMessagesFor(uint32_t identifier) {
        std::vector<uint32_t> hashes;
        for (const OutgoingMessage& m : Sent())
            if (m.data.size() == NET_MSG_STATE_OBJECT_SIZE && m.data[0] == NET_MSG_STATE_OBJECT && m.reliable &&
                static_cast<uint32_t>(GetNetInt32(m.data.data(), 4)) == identifier)
                hashes.push_back(static_cast<uint32_t>(GetNetInt32(m.data.data(), 8)));
        return hashes;
    }
    // Moves the view 5000 pixels to the left, far more than its width of 320, so no cell of the
    // map is left in it.
    void OffScreen() { world->scroll = vec2<float>(-5000.0f, 0.0f); }

    // Member initialisers run before the constructor's body, so this takes the value from before
    // the fixture's own setup and before the test; the destructor writes it back.
    int32_t savedVersion = SaveVersion;
};

// Checks that a switch finds its record by hash, so a state without its name text works just as
// well, and that both the object and its skeleton take over the record's loop flag.
TEST_F(StateObjectTest, AStatePlaysItsRecordsAnimationByNameOrByHash) {
    Ref<ChestEntity> chest = Place<ChestEntity>("box");
    chest->Update(kStateStep);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_CLOSED)) << "a chest starts closed";
    ASSERT_NE(chest->Spine(), nullptr);
    struct Case {
        const char* what;
        HashStringBase<32> state;
        const char* animation;
        bool loop;
    } cases[] = {
        {"by name", HashStringBase<32>("open"), "b_open", true},
        {"by hash alone", ByHash("opening"), "b_opening", false},
        {"in other letters", HashStringBase<32>("ON_ATTACK"), "b_hit", false},
        {"back by hash", ByHash("closed"), "b_closed", true},
    };
    // The cases follow one another on the same chest. "ON_ATTACK" finds the record written in
    // small letters, and the last case leaves the looping b_closed running, which the check on the
    // unknown name below needs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chest->SetState(c.state);
        EXPECT_EQ(chest->current.hash, c.state.hash);
        EXPECT_EQ(Playing(chest->Spine()), c.animation);
        EXPECT_EQ(chest->currentLoop, c.loop);
        EXPECT_EQ(chest->Spine()->IsLooping(), c.loop);
    }
    // A name outside the table is kept, plays nothing new and moves on to
    // no state once the animation ends.
    chest->SetState(HashStringBase<32>("nowhere"));
    EXPECT_EQ(chest->current.hash, HashStringBase<32>("nowhere").hash);
    // Still the animation of the last case: without a record there is nothing to play, so the
    // skeleton carries on while the object's own loop flag falls to false.
    EXPECT_EQ(Playing(chest->Spine()), "b_closed");
    EXPECT_FALSE(chest->currentLoop);
}

// Separates the two effects of a switch: the animation starts when the state is a different one,
// but the message goes out even when it is the same.
TEST_F(StateObjectTest, TheSameStateAgainChangesNothingButStillTellsThePeerInANetworkGame) {
    Ref<MsgControlledEntity> door = Place<MsgControlledEntity>("door");
    door->SetState(HashStringBase<32>("idle"));
    // 0.4 s is less than the one second of b_idle, so the time has not wrapped round and a restart
    // would show as a smaller value.
    Run(*door, 0.4f);
    const float played = door->Spine()->GetTrack()->time;
    ASSERT_GT(played, 0.3f);
    EXPECT_TRUE(Sent().empty()) << "no network game";

    StartNetworkGame(true);
    door->SetState(HashStringBase<32>("idle"));
    EXPECT_FLOAT_EQ(door->Spine()->GetTrack()->time, played) << "the animation was not started again";
    // Exactly one message: the first switch to "idle" came before the network game and left
    // nothing behind.
    EXPECT_EQ(StateMessagesFor(door->id), std::vector<uint32_t>{HashStringBase<32>("idle").hash});

    door->SetState(ByHash("open"));
    EXPECT_EQ(Playing(door->Spine()), "b_rise");
    EXPECT_EQ(StateMessagesFor(door->id).size(), 2u);

    // While a peer's message is applied nothing goes back.
    NetSendEnabled = false;
    door->SetState(HashStringBase<32>("close"));
    // The flag is global, so it has to be set back before the checks, or later switches in this
    // process would stay silent.
    NetSendEnabled = true;
    EXPECT_EQ(Playing(door->Spine()), "b_fall");
    EXPECT_EQ(StateMessagesFor(door->id).size(), 2u);
}

// The text is split at commas, and a dash separates a state from its next one. A state with a next
// is one-shot, a state without one loops.
TEST_F(StateObjectTest, TheStatesTextMakesLoopingAndOneShotStates) {
    // The record a piece of text should give. An empty next goes with a looping state.
    struct Row {
        const char* name;
        bool loop;
        const char* next;
    };
    struct Case {
        const char* text;
        std::vector<Row> rows;
    } cases[] = {
        {"idle,open-opened,opened,close-idle",
         {{"idle", true, ""}, {"open", false, "opened"}, {"opened", true, ""}, {"close", false, "idle"}}},
        {"a-b-c", {{"a", false, "b"}}},
        {",,x,-,y-,--z", {{"x", true, ""}, {"y", true, ""}, {"z", true, ""}}},
        {"a,b,a-b", {{"a", false, "b"}, {"b", true, ""}}},
        {"", {}},
    };
    // "a-b-c" uses just the first two names. Empty names are passed over, so "y-" and "--z" give
    // plain looping states and "-" gives nothing. In "a,b,a-b" the second "a" changes the first
    // record in its place, so there are two records and "a" is now one-shot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StateEntity table;
        MsgControlledEntity::AddStatesFromText(table, c.text);
        // Stops the test on a wrong count, since the loop below indexes the records by the
        // expected rows.
        ASSERT_EQ(table.records.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_STREQ(table.records[i].name.c_str(), c.rows[i].name);
            EXPECT_EQ(table.records[i].loop, c.rows[i].loop);
            EXPECT_STREQ(table.records[i].next.c_str(), c.rows[i].next);
            EXPECT_EQ(table.FindState(HashStringBase<32>(c.rows[i].name).hash).name.hash, table.records[i].name.hash);
        }
    }
    // The object builds its table from its type's text.
    Ref<MsgControlledEntity> door = Place<MsgControlledEntity>("door");
    ASSERT_EQ(door->records.size(), 4u);
    EXPECT_EQ(door->FindState(HashStringBase<32>("close").hash).next.hash, HashStringBase<32>("idle").hash);
}

// Follows the door through its table: "open" lasts the 0.4 s of b_rise and becomes "opened", and
// "close" lasts the 0.2 s of b_fall and becomes "idle". A signal's key is itself the state's name.
TEST_F(StateObjectTest, AOneShotStateHandsOverToItsNextStateWhenItsAnimationEnds) {
    Ref<MsgControlledEntity> door = Place<MsgControlledEntity>("door");
    door->Update(kStateStep);
    EXPECT_EQ(door->current.hash, 0u) << "it waits for a signal";
    // Any key is a state.
    door->OnSignal("open");
    EXPECT_EQ(Playing(door->Spine()), "b_rise");
    Run(*door, 0.3f);
    EXPECT_TRUE(door->IsInState(HashStringBase<32>("open")));
    // Together with the 0.3 s before this makes 0.5 s, past the end of b_rise.
    Run(*door, 0.2f);
    EXPECT_TRUE(door->IsInState(HashStringBase<32>("opened"))) << "after the 0.4 s of b_rise";
    EXPECT_EQ(Playing(door->Spine()), "b_open");
    // Three whole rounds of the one-second b_open, so the end of a round must not count as the end
    // of the state.
    Run(*door, 3.0f);
    EXPECT_TRUE(door->IsInState(HashStringBase<32>("opened"))) << "a looping state stays";

    door->OnSignal("close");
    Run(*door, 0.3f);
    EXPECT_TRUE(door->IsInState(HashStringBase<32>("idle")));
    // A key outside the table is a state too; it plays nothing of its own
    // and, like a one-shot state, ends with the animation still running.
    door->OnSignal("close");
    // Sent before a single frame of b_fall has run. The unknown state leaves that animation going
    // and ends with it, 0.2 s later, without passing through "idle".
    door->OnSignal("whatever");
    EXPECT_TRUE(door->IsInState(HashStringBase<32>("whatever"))) << "any key is taken as a state";
    EXPECT_EQ(Playing(door->Spine()), "b_fall");
    door->HandleMessage("state", EntityMessage::FromText("open"));
    EXPECT_TRUE(door->IsInState(HashStringBase<32>("whatever"))) << "messages are not its way";
    // Started this late so that the switch to no state is the one message there is to find; the
    // signals above went unsent.
    StartNetworkGame(true);
    Run(*door, 0.3f);
    EXPECT_EQ(door->current.hash, 0u) << "it ends in no state";
    Run(*door, 0.5f);
    EXPECT_EQ(StateMessagesFor(door->id), std::vector<uint32_t>{0u}) << "told once, not every frame after";
}

// Unlike the door, the gate enters its first record at its first update without a signal, and
// takes its state from the value of a "state" message and not from the key.
TEST_F(StateObjectTest, TheSecondFormStartsInItsFirstStateAndFollowsTheStateMessage) {
    Ref<MsgStateEntity> gate = Place<MsgStateEntity>("gate");
    ASSERT_EQ(gate->records.size(), 3u);
    EXPECT_EQ(gate->current.hash, 0u);
    gate->Update(kStateStep);
    EXPECT_TRUE(gate->IsInState(HashStringBase<32>("shut")));
    EXPECT_EQ(Playing(gate->Spine()), "b_idle");
    struct Case {
        const char* key;
        EntityMessage value;
        const char* state;
    } cases[] = {
        {"state", EntityMessage::FromText("rise"), "rise"}, {"other", EntityMessage::FromText("shut"), "rise"},
        {"state", EntityMessage::FromBool(true), "true"},   {"state", EntityMessage::FromInt(7), "7"},
        {"state", EntityMessage::FromText("Rise"), "Rise"},
    };
    // The value is turned into text and the text is the state's name: true becomes "true" and 7
    // becomes "7", neither of them in the table. The "other" key is ignored, so the gate stays in
    // "rise". The last case finds the "rise" record again in spite of its capital letter.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.state);
        gate->HandleMessage(c.key, c.value);
        EXPECT_TRUE(gate->IsInState(HashStringBase<32>(c.state)));
    }
    EXPECT_EQ(Playing(gate->Spine()), "b_rise");
    // Longer than the 0.4 s of b_rise, so the record's next state takes over.
    Run(*gate, 0.5f);
    EXPECT_TRUE(gate->IsInState(HashStringBase<32>("up")));
    gate->OnSignal("state");
    EXPECT_TRUE(gate->IsInState(HashStringBase<32>("0"))) << "a signal carries the integer 0";
}

// Checks which class the factory chooses from an item's properties: chest, msg_controlled or
// msg_controlled_v2. The casts fail if a plain object is made instead.
TEST_F(StateObjectTest, TheFactoryMakesTheStateObjectsOfTheirPropertyWords) {
    EXPECT_NE(dynamic_cast<ChestEntity*>(world->CreateEntity(Type("box"), vec2<int>(1, 2))), nullptr);
    EXPECT_NE(dynamic_cast<MsgControlledEntity*>(world->CreateEntity(Type("door"), vec2<int>(2, 2))), nullptr);
    EXPECT_NE(dynamic_cast<MsgStateEntity*>(world->CreateEntity(Type("gate"), vec2<int>(3, 2))), nullptr);
    // The World steps them: the chest closes and the gate shuts in the first frame.
    world->Update(kStateStep);
    // Looked up again by cell, which also shows that the factory put the objects into the world's
    // own list.
    auto* chest = dynamic_cast<ChestEntity*>(world->FindEntityAtCell(vec2<int>(1, 2)));
    auto* gate = dynamic_cast<MsgStateEntity*>(world->FindEntityAtCell(vec2<int>(3, 2)));
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_CLOSED));
    EXPECT_TRUE(gate->IsInState(HashStringBase<32>("shut")));
}

// The state's record is the four bytes of its hash. Loading goes through a normal switch, so the
// animation comes from the object's table and not from the file.
TEST_F(StateObjectTest, TheStateIsSavedAsItsHashAndAFailedReadStillSwitchesToNoState) {
    Ref<MsgControlledEntity> door = Place<MsgControlledEntity>("door");
    door->SetState(HashStringBase<32>("opened"));
    engMemoryFile out;
    ASSERT_TRUE(door->SaveState(out));
    ASSERT_EQ(out.Bytes().size(), 4u);

    Ref<MsgControlledEntity> back = Place<MsgControlledEntity>("door", 3, 2);
    engMemoryFile in(out.Bytes());
    EXPECT_TRUE(back->LoadState(in));
    EXPECT_TRUE(back->IsInState(HashStringBase<32>("opened")));
    EXPECT_EQ(Playing(back->Spine()), "b_open") << "by hash alone, from its record";

    // Three of the four bytes: the read fails and says so, yet the object still leaves "opened"
    // for state 0.
    engMemoryFile shortRecord(out.Bytes().substr(0, 3));
    EXPECT_FALSE(back->LoadState(shortRecord));
    EXPECT_EQ(back->current.hash, 0u) << "kept as the format has it: a failed read still switches to no state";

    engMemoryFile closed;
    closed.Close();
    // Puts a real state back first, so the 0 below comes from this load and not from the failed
    // one before it. With a closed file the save answers false, while the load answers true and
    // clears the state.
    back->SetState(HashStringBase<32>("idle"));
    EXPECT_FALSE(back->SaveState(closed));
    EXPECT_TRUE(back->LoadState(closed));
    EXPECT_EQ(back->current.hash, 0u);
}

// Follows one chest through breaking and digging. The contents come at "prize", 0.3 s into
// "opening", so digging before then puts them off, and once given they do not come again however
// often the chest reopens.
TEST_F(StateObjectTest, ABrokenChestOpensOnceAndADugOneShakesAndCloses) {
    Ref<StateTestChest> chest = Place<StateTestChest>("box");
    chest->Update(kStateStep);
    ASSERT_TRUE(chest->IsInState(ChestEntity::STATE_CLOSED));
    EXPECT_TRUE(chest->IsUnopened());

    EXPECT_FALSE(chest->OnBreak()) << "a chest is never removed by breaking";
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_OPENING));
    EXPECT_TRUE(chest->openedHere);
    // No frame has passed since the break, so "prize" has not been reached and the contents are
    // still inside.
    chest->OnSignal("dig");
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_ON_ATTACK)) << "dug while opening";
    EXPECT_EQ(Playing(chest->Spine()), "b_hit");
    // Past the 0.3 s of b_hit. A shaken chest goes to "closed" whether it was opening or open
    // before.
    Run(*chest, 0.4f);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_CLOSED));
    EXPECT_EQ(chest->drops, 0) << "closed again before it gave anything";
    EXPECT_TRUE(chest->IsUnopened());

    EXPECT_FALSE(chest->OnBreak());
    // Past the 0.5 s of b_opening, and so past its event as well: one drop, then "open".
    Run(*chest, 0.6f);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_OPEN));
    EXPECT_EQ(chest->drops, 1);
    EXPECT_FALSE(chest->IsUnopened());

    struct Case {
        const char* what;
        void (*act)(ChestEntity&);
        const HashStringBase<32>* state;
    } cases[] = {
        {"broken while open stays open", [](ChestEntity& c) { c.OnBreak(); }, &ChestEntity::STATE_OPEN},
        {"another signal does nothing", [](ChestEntity& c) { c.OnSignal("alive"); }, &ChestEntity::STATE_OPEN},
        {"dug while open shakes", [](ChestEntity& c) { c.OnSignal("dig"); }, &ChestEntity::STATE_ON_ATTACK},
    };
    // The order matters, as the chest is shared: the first two cases must leave it open for the
    // third, which is the one that changes its state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(*chest);
        EXPECT_TRUE(chest->IsInState(*c.state));
    }
    Run(*chest, 0.4f);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_CLOSED));
    EXPECT_FALSE(chest->OnBreak());
    Run(*chest, 1.0f);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_OPEN)) << "it opens again";
    EXPECT_EQ(chest->drops, 1) << "but its contents came once";
}

// Counts the updates between the break and the contents. On screen the skeleton's event decides;
// with nobody looking, or no skeleton to send the event, the first update does it.
TEST_F(StateObjectTest, AnOpeningChestGivesItsContentsAtOnceOffScreenAndAtItsPrizeEventOnScreen) {
    struct Case {
        const char* what;
        const char* type;
        bool offScreen;
        int frames;
    } cases[] = {
        {"on screen, at \"prize\" 0.3 s in", "box", false, 9},
        {"off screen, in the same frame", "box", true, 1},
        {"without a skeleton, in the same frame", "bare_box", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->scroll = vec2<float>();
        Ref<StateTestChest> chest = Place<StateTestChest>(c.type);
        chest->Update(kStateStep);
        // Makes sure the view really starts on the chest, so the off-screen case tests the move
        // and not a wrong setup.
        ASSERT_TRUE(chest->IsOnScreen());
        if (c.offScreen) OffScreen();
        EXPECT_EQ(chest->IsOnScreen(), !c.offScreen);
        chest->OnBreak();
        int frames = 0;
        // Thirty frames are one second, twice the length of b_opening, so a chest that gives
        // nothing fails the count below instead of looping for ever.
        while (chest->drops == 0 && frames < 30) {
            chest->Update(kStateStep);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(chest->drops, 1);
        EXPECT_FALSE(chest->IsUnopened());
        // The contents come before the animation's end in all three cases, so the chest is still
        // opening.
        EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_OPENING));
        world->objects.clear();
    }
}

// Tells apart who opened a chest, what type it is and what level it stands on. All three must fit
// before an opening counts, though the contents drop regardless.
TEST_F(StateObjectTest, TheFifthBoostChestOpenedHereOnABiomeLevelUnlocksOverboost) {
    // A match level: its totals count.
    Game* match = new Game();
    match->multiplayer = 1;
    // The view is this level's, not the new Game's empty one.
    CurrentWorld = world.Get();
    Frustum::ClearInstance();
    LevelConfig::Instance()->isBiome = true;
    // Off screen one update after the break is enough, so the helper below need not wait for
    // "prize".
    OffScreen();
    // Opens a new chest of the type. With here false, sending is off during the break, as it is
    // while a peer's message is applied, and the chest then takes the opening as the peer's. The
    // number of objects serves as the column, so no two chests share a cell.
    auto open = [&](const char* type, bool here) {
        Ref<StateTestChest> chest = Place<StateTestChest>(type, static_cast<int>(world->objects.size()), 2);
        chest->Update(kStateStep);
        EXPECT_FALSE(chest->IsOnScreen());
        NetSendEnabled = here;
        chest->OnBreak();
        NetSendEnabled = true;
        chest->Update(kStateStep);
        EXPECT_EQ(chest->drops, 1) << "the contents come out either way";
    };
    for (int i = 1; i <= 4; ++i) open("box", true);
    open("box", false);
    open("bare_box", true);
    EXPECT_EQ(ChestEntity::boostChestsOpened, 4) << "a peer's opening and a plain chest do not count";
    EXPECT_EQ(OnlineAchievements::unlocked[ChestEntity::ACHIEVEMENT_OVERBOOST], 0u);
    // One point for each of the four counted chests; the peer's and the plain one added nothing
    // here either.
    EXPECT_FLOAT_EQ(MatchTotals.own[1], 4.0f);
    open("box", true);
    EXPECT_EQ(ChestEntity::boostChestsOpened, 5);
    EXPECT_EQ(OnlineAchievements::unlocked[ChestEntity::ACHIEVEMENT_OVERBOOST], 1u);

    // The biome's main chest scores more and only where it was opened.
    open("main_box", true);
    EXPECT_FLOAT_EQ(MatchTotals.own[4], 50.0f);
    open("main_box", false);
    EXPECT_FLOAT_EQ(MatchTotals.own[4], 50.0f);

    // Off a biome level nothing is counted.
    LevelConfig::Instance()->isBiome = false;
    open("box", true);
    EXPECT_EQ(ChestEntity::boostChestsOpened, 5);
}

// The chest counts as opened on all three sides, but a client leaves the dropping of materials to
// the host.
TEST_F(StateObjectTest, AClientDropsNoMaterials) {
    struct Case {
        const char* what;
        int game;  // 0 none, 1 host, 2 client
        int drops;
    } cases[] = {{"no game", 0, 1}, {"the host", 1, 1}, {"a client", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the network game of the case before, so each case starts in the role it names.
        Game::ClearInstance();
        if (c.game) StartNetworkGame(c.game == 1);
        Frustum::ClearInstance();
        OffScreen();
        Ref<StateTestChest> chest = Place<StateTestChest>("box");
        chest->Update(kStateStep);
        chest->OnBreak();
        chest->Update(kStateStep);
        EXPECT_FALSE(chest->IsUnopened());
        EXPECT_EQ(chest->drops, c.drops);
        world->objects.clear();
    }
}

// The flag is part of the object's own record, while the state is not. A loaded chest therefore
// starts in no state, closes at its first update and still knows whether its contents are gone.
TEST_F(StateObjectTest, TheUnopenedFlagTravelsWithTheObjectsRecord) {
    Ref<StateTestChest> chest = Place<StateTestChest>("box");
    engMemoryFile fresh;
    ASSERT_TRUE(chest->Save(fresh));
    OffScreen();
    chest->Update(kStateStep);
    chest->OnBreak();
    chest->Update(kStateStep);
    ASSERT_FALSE(chest->IsUnopened());
    engMemoryFile opened;
    ASSERT_TRUE(chest->Save(opened));
    EXPECT_EQ(opened.Bytes().size(), fresh.Bytes().size()) << "the object's record alone, no state";

    // Both chests can be broken again, but only the one saved unopened gives something. The view
    // is still off screen, so one update after the break is enough.
    for (const std::string* bytes : {&fresh.Bytes(), &opened.Bytes()}) {
        Ref<StateTestChest> back(new StateTestChest(Type("box")));
        engMemoryFile in(*bytes);
        ASSERT_TRUE(back->Load(in));
        EXPECT_EQ(back->current.hash, 0u);
        back->Update(kStateStep);
        EXPECT_TRUE(back->IsInState(ChestEntity::STATE_CLOSED));
        back->OnBreak();
        back->Update(kStateStep);
        // Compares addresses, not contents: it asks which of the two records this round is
        // reading.
        EXPECT_EQ(back->drops, bytes == &fresh.Bytes() ? 1 : 0);
    }
}

// Sends messages that must be refused before one that must be applied. The plain object and the
// one marked as removed show that a known identifier alone is not enough.
TEST_F(StateObjectTest, APeersStateMessageChangesOnlyAnExistingStateObject) {
    Ref<ChestEntity> chest = Place<ChestEntity>("box", 2, 2);
    Ref<ItemEntity> plain(new ItemEntity(Type("box")));
    plain->SetCell(4, 2);
    world->objects.push_back(plain);
    Ref<ChestEntity> going = Place<ChestEntity>("box", 5, 2);
    going->removed = 1;
    chest->Update(kStateStep);
    StartNetworkGame(true);
    // Empties the list of anything sent while the game was started, so the check for an echo sees
    // just what the messages cause.
    NetworkHelper::Instance()->outgoing.clear();

    // Fills in all twelve bytes first and cuts to the wanted size last, so the "short" message is
    // a correct one that lacks its final byte.
    auto message = [](uint8_t kind, uint32_t identifier, uint32_t hash, size_t size) {
        std::vector<uint8_t> data(NET_MSG_STATE_OBJECT_SIZE, 0);
        data[0] = kind;
        PutNetInt32(data, 4, static_cast<int32_t>(identifier));
        PutNetInt32(data, 8, static_cast<int32_t>(hash));
        data.resize(size);
        return data;
    };
    const uint32_t opening = ChestEntity::STATE_OPENING.hash;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool applied;
    } cases[] = {
        {"empty", {}, false},
        {"short", message(50, chest->id, opening, 11), false},
        {"another kind", message(33, chest->id, opening, 12), false},
        {"no such object", message(50, 987654, opening, 12), false},
        {"identifier 0", message(50, 0, opening, 12), false},
        {"not a state object", message(50, plain->id, opening, 12), false},
        {"one being removed", message(50, going->id, opening, 12), false},
        {"the chest", message(50, chest->id, opening, 12), true},
    };
    // The chest's state is checked after each message, so a refused one that changed it would show
    // at once. The accepted message comes last because it leaves the chest opening.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NetMessage m{c.data.data(), c.data.size(), 2};
        EXPECT_EQ(ApplyStateObjectMessage(m), c.applied);
        EXPECT_EQ(chest->IsInState(ChestEntity::STATE_OPENING), c.applied);
    }
    EXPECT_EQ(Playing(chest->Spine()), "b_opening");
    EXPECT_FALSE(chest->openedHere) << "opened by the peer";
    EXPECT_TRUE(StateMessagesFor(chest->id).empty()) << "no echo";
    EXPECT_TRUE(NetSendEnabled);
}

}  // namespace
