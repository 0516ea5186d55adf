// The agent's parameters from its creature description, its slot
// decorations over a small skeleton, and its save section in the current
// and older forms (bytes built in the test).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "AgentFixtures.h"
#include "SaveTestKit.h"
#include "SpineFixtures.h"
#include "creatures/AISlots.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "session/GameSaveHeader.h"
#include "skeleton/Attachments.h"
#include "skeleton/Skeleton.h"

namespace {

using savetest::Bytes;

// A hat slot with three pictures and a bare slot with none.
const char* const kImpJson = R"({
  "bones": [ { "name": "root" } ],
  "slots": [
    { "name": "hat", "bone": "root", "attachment": "hat_a" },
    { "name": "bare", "bone": "root" }
  ],
  "skins": { "default": { "hat": {
    "hat_a": { "width": 4, "height": 4 }, "hat_b": { "width": 4, "height": 4 }, "hat_c": { "width": 4, "height": 4 }
  } } },
  "animations": { "stand": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 5 } ] } } } }
})";

// Two full colours and a stray 7: ParseColorList keeps whole triples, so the tint is drawn from
// 10,20,30 and 40,50,60. The hat element also names the bare slot, which has no pictures to pick
// from.
const char* const kImp =
    "<animations><ani name='stop' ani='imp\\stand'/><ani name='move' ani='imp\\stand'/></animations>"
    "<spine_elements>"
    "<random name='hat' attach_count='3' can_hide='true' slots='hat, bare'/>"
    "<random_color name='tint' colors='10, 20,30, 40,50,60, 7' slots='hat'/>"
    "</spine_elements>";

// Fixture for agents made from a description written by the test. Describe must come before
// Loaded, because LoadParams looks the kind up in data/creatures.xml; the static helpers then look
// at the agent's first skeleton.
class AgentSaveTest : public agenttest::AgentTest {
protected:
    AgentSaveTest() {
        Map({"........", "........", "########"});
        PutFile("anim/imp/imp.json", kImpJson);
        spinetest::PutRegistry(engine.engine, "<imp path='anim/imp' json='imp.json'/>");
    }
    // SaveVersion is global and several tests lower it. Without this reset, a later test would
    // save and load in an old form.
    ~AgentSaveTest() override { SaveVersion = SAVE_FORMAT_VERSION; }

    // The creature description of the test agent's kind.
    void Describe(const std::string& body) {
        // Dropping the loader makes the next LoadParams parse the new file instead of reusing what
        // was read for an earlier case. The body is pasted in as raw XML, so a case can close one
        // params element and open another.
        XmlLoader::ClearInstance();
        PutFile("data/creatures.xml", "<creatures><creature name='test_agent'>" + body + "</creature></creatures>");
    }
    // Each call makes a new agent with fresh random draws. Tests that need a certain pick call it
    // in a loop until one comes up.
    Ref<agenttest::TestAgent> Loaded() {
        Ref<agenttest::TestAgent> agent = Agent(3, 1);
        engXmlNode element;
        agent->LoadParams(element);
        return agent;
    }

    static skel::Slot* SlotOf(AI& agent, const char* name) {
        return agent.keyedAnimations.at(0).second->GetSkeleton()->FindSlot(name);
    }
    // Visibility is read from the entity's slot settings, not from the skeleton. An unknown slot
    // fails the test, so that a misspelt name can't pass for a hidden slot.
    static bool Visible(AI& agent, const char* name) {
        for (const SpineSlotSettings& s : agent.keyedAnimations.at(0).second->slotSettings)
            if (s.name == HashStringBase<32>(name)) return s.visible;
        ADD_FAILURE() << "no slot " << name;
        return false;
    }
    // Gives an empty string both for a slot that doesn't exist and for one with no picture
    // attached.
    static std::string Attachment(AI& agent, const char* name) {
        const skel::Slot* slot = SlotOf(agent, name);
        return slot && slot->attachment ? slot->attachment->name : std::string();
    }
};

TEST_F(AgentSaveTest, ParametersFollowTheReaderRules) {
    struct Case {
        const char* params;
        float scale;
        int ladder;
        int satiety;
        float food;
        int walk;
        bool jumpBegin;
    };
    // With a description present, an absent number is expected as 0. The ladder speed falls back
    // to climbs_speed, a negative satiety becomes 0, and a satiety of 100 starts the food at 80.
    // use_jump_begin counts by being there: even value 0 turns the flag on.
    const Case cases[] = {
        // No scale: height over the 32-pixel cell.
        {"<height value='48'/>", 1.5f, 0, 0, 0.0f, 0, false},
        {"<height value='48'/><scale value='2.5'/>", 2.5f, 0, 0, 0.0f, 0, false},
        {"<climbs_speed value='60'/>", 0.0f, 60, 0, 0.0f, 0, false},
        {"<climbs_speed value='60'/><climbs_ladder_speed value='45'/>", 0.0f, 45, 0, 0.0f, 0, false},
        {"<satiety value='-5'/>", 0.0f, 0, 0, 0.0f, 0, false},
        {"<satiety value='100'/>", 0.0f, 0, 100, 80.0f, 0, false},
        {"<use_jump_begin value='0'/>", 0.0f, 0, 0, 0.0f, 0, true},
        // Present without "value": 0, not the default.
        {"<walk_speed/>", 0.0f, 0, 0, 0.0f, 0, false},
        {"<walk_speed value='75'/>", 0.0f, 0, 0, 0.0f, 75, false},
        // The first of namesakes counts, wherever the others stand; only the
        // first params element is read.
        {"<walk_speed value='75'/><climbs_speed value='60'/><walk_speed value='20'/>", 0.0f, 60, 0, 0.0f, 75, false},
        {"<height value='32'/></params><params><walk_speed value='33'/>", 1.0f, 0, 0, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Describe(std::string("<params>") + c.params + "</params>");
        Ref<agenttest::TestAgent> agent = Loaded();
        EXPECT_FLOAT_EQ(agent->drawScale, c.scale);
        EXPECT_EQ(agent->ladderClimbSpeed, c.ladder);
        EXPECT_EQ(agent->satiety, c.satiety);
        EXPECT_FLOAT_EQ(agent->food, c.food);
        EXPECT_EQ(agent->walkSpeed, c.walk);
        EXPECT_EQ(agent->useJumpBegin != 0, c.jumpBegin);
        // No case sets these three, so they must keep the same defaults whatever else the
        // description holds.
        EXPECT_FLOAT_EQ(agent->shotTime, 1.3f);
        EXPECT_FLOAT_EQ(agent->drowningTime, 30.0f);
        EXPECT_EQ(agent->fallHeight, 100);
    }
}

TEST_F(AgentSaveTest, HealthStartsFullAndTheBoxFollowsTheBody) {
    // The element is spelled "healt" in the descriptions, and the reader looks for that spelling.
    // The one number fills both the maximum and the current health.
    Describe("<params><healt value='12.5'/><width value='20'/><height value='40'/></params>");
    Ref<agenttest::TestAgent> agent = Loaded();
    EXPECT_FLOAT_EQ(agent->maxHealth, 12.5f);
    EXPECT_FLOAT_EQ(agent->health, 12.5f);
    EXPECT_FLOAT_EQ(agent->box.size.x, 20.0f);
    // The box takes the full width but not the full height: 26 for a body of 40.
    EXPECT_FLOAT_EQ(agent->box.size.y, 26.0f);
}

TEST_F(AgentSaveTest, WithoutADescriptionTheDefaultsStay) {
    Describe("");
    // The loader is dropped again so that the file without any creature is the one read.
    XmlLoader::ClearInstance();
    PutFile("data/creatures.xml", "<creatures/>");
    Ref<agenttest::TestAgent> agent = Agent(3, 1);
    engXmlNode element;
    agent->LoadParams(element);
    // An element left invalid is how LoadParams tells its caller that the kind has no description.
    EXPECT_FALSE(element.IsValid());
    // Nothing is overwritten here, so 80 stays. A description that merely lacks walk_speed gives 0
    // instead, as ParametersFollowTheReaderRules expects.
    EXPECT_EQ(agent->walkSpeed, 80);
    EXPECT_TRUE(agent->animationTable.empty() || !agent->AnimationAt(2));
}

TEST_F(AgentSaveTest, RandomAttachmentsPickWithinTheCountAndHideOnlyFromASave) {
    Describe(kImp);
    std::set<int> picks;
    Ref<agenttest::TestAgent> third;
    // The pick runs from 0 to 3, one more than the three pictures need. If the four values are
    // equally likely, forty agents miss one of them about once in 25,000 runs.
    for (int i = 0; i < 40; ++i) {
        Ref<agenttest::TestAgent> agent = Loaded();
        ASSERT_EQ(agent->animationSlots[0].size(), 1u);
        const int pick = agent->animationSlots[0][0].pick;
        picks.insert(pick);
        // Pick 3 is the one value past the last picture index, 2, and so the one where making an
        // agent and loading it differ.
        if (pick == 3 && !third) third = agent;
    }
    EXPECT_EQ(picks, (std::set<int>{0, 1, 2, 3}));
    ASSERT_TRUE(third);
    // Made: 3 mod 3 selects the first picture; a slot without any hides.
    EXPECT_EQ(Attachment(*third, "hat"), "hat_a");
    EXPECT_TRUE(Visible(*third, "hat"));
    EXPECT_FALSE(Visible(*third, "bare"));
    // From a save: beyond the list hides.
    third->ApplySlotPick(HashStringBase<32>("hat").hash, 3);
    // ApplySlotPick doesn't wrap the pick as making the agent does: 3 is past index 2, so the hat
    // is hidden instead of going back to hat_a.
    EXPECT_FALSE(Visible(*third, "hat"));
    third->ApplySlotPick(HashStringBase<32>("hat").hash, 1);
    EXPECT_EQ(Attachment(*third, "hat"), "hat_b");
    // A valid pick also shows the slot again, so hiding it doesn't last beyond the next pick.
    EXPECT_TRUE(Visible(*third, "hat"));
}

// Every agent of a kind is made from one parsed description: the same
// table, decorations and draws in the same order, each with skeletons of its
// own; a description read again is what the next agent is made from.
TEST_F(AgentSaveTest, AgentsOfAKindAreMadeAlikeFromTheDescriptionAsLastRead) {
    Describe(
        "<animations><ani name='stop' ani='imp\\stand'/><ani name='move' ani='imp\\stand'/>"
        "<ani name='idle' ani='imp\\stand|stand'/></animations>"
        "<spine_elements>"
        "<random name='hat' attach_count='3' can_hide='true' slots='hat, bare'/>"
        "<show_hide random_hit='40' slots='bare'/>"
        "<show name='cap' slot='hat' attach='hat_c'/>"
        "<random_color name='tint' colors='10,20,30, 40,50,60, 70,80,90' slots='hat'/>"
        "</spine_elements><params><walk_speed value='75'/><healt value='12.5'/></params>");
    // The indexes depend on the animation's name alone, not on an agent or its description, so
    // they also serve for the agent made after the file changes.
    const int32_t stop = AI::AnimationIndexOf(HashStringBase<32>("stop"));
    const int32_t move = AI::AnimationIndexOf(HashStringBase<32>("move"));
    const int32_t idle = AI::AnimationIndexOf(HashStringBase<32>("idle"));
    const TBaseColor3<int> colors[] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // Holding the earlier agents keeps their skeletons alive. Otherwise a new one could be given a
    // freed address and fail the pointer comparisons below.
    std::vector<Ref<agenttest::TestAgent>> made;
    // Seed 7 comes twice so that two agents with equal draws are checked against each other's
    // objects: they look alike but must share no skeleton or wrapper.
    for (uint32_t seed : {7u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        Ref<agenttest::TestAgent> agent = Agent(3, 1);
        // Seeded after the agent is made, so that whatever its making may draw doesn't shift the
        // sequence LoadParams sees.
        SeedRandom(seed);
        engXmlNode element;
        agent->LoadParams(element);
        // The draws in their order: the pick, the shown-or-hidden, the tint.
        SeedRandom(seed);
        // These calls must mirror LoadParams in order and range. One draw more, less or swapped
        // there changes the values after it and fails the checks below.
        const int pick = RandomRange(0, 3);
        // RandomRange includes both ends, so 0 to 39 out of 101 values show the slot: slightly
        // under 40 in 100.
        const bool shown = static_cast<float>(RandomRange(0, 100)) < 40.0f;
        const TBaseColor3<int> tint = colors[RandomBelow(3)];

        // All three animations name the same skeleton, so they share one entity, while each table
        // entry still gets a wrapper of its own.
        ASSERT_EQ(agent->keyedAnimations.size(), 1u);
        SpineAnimationEntity* entity = agent->keyedAnimations[0].second.Get();
        auto* stopAni = dynamic_cast<SpineAniWrapper*>(agent->AnimationAt(stop));
        auto* moveAni = dynamic_cast<SpineAniWrapper*>(agent->AnimationAt(move));
        // The bar in 'imp\\stand|stand' makes this a wrapper over several animations. The folder
        // is written once and is no part of the names it keeps.
        auto* idleAni = dynamic_cast<SpineAniWrapperMulti*>(agent->AnimationAt(idle));
        ASSERT_TRUE(stopAni && moveAni && idleAni);
        EXPECT_NE(stopAni, moveAni);
        EXPECT_EQ(stopAni->entity.Get(), entity);
        EXPECT_EQ(idleAni->entity.Get(), entity);
        EXPECT_TRUE(idleAni->randomMode);
        EXPECT_EQ(idleAni->names, (std::vector<std::string>{"stand", "stand"}));
        for (const Ref<agenttest::TestAgent>& other : made) {
            EXPECT_NE(other->keyedAnimations[0].second.Get(), entity);
            EXPECT_NE(other->AnimationAt(stop), agent->AnimationAt(stop));
        }

        // List 0 holds the records that choose a picture: the random pick and the fixed cap. The
        // show element is entered here and again in list 2.
        ASSERT_EQ(agent->animationSlots[0].size(), 2u);
        const AISlotRecord& hat = agent->animationSlots[0][0];
        EXPECT_EQ(hat.name, HashStringBase<32>("hat"));
        EXPECT_EQ(hat.pick, pick);
        EXPECT_EQ(hat.slots, (std::vector<std::string>{"hat", "bare"}));
        const AISlotRecord& cap = agent->animationSlots[0][1];
        EXPECT_EQ(cap.name, HashStringBase<32>("cap"));
        // A pick of -1 marks a record that names its picture directly instead of by index.
        EXPECT_EQ(cap.pick, -1);
        EXPECT_EQ(cap.flag, 1);
        EXPECT_EQ(cap.slots, (std::vector<std::string>{"hat"}));
        EXPECT_EQ(cap.attachment, "hat_c");
        ASSERT_EQ(agent->animationSlots[2].size(), 2u);
        // The show_hide element has no name of its own, and its record goes by "2" here.
        EXPECT_EQ(agent->animationSlots[2][0].name, HashStringBase<32>("2"));
        EXPECT_EQ(agent->animationSlots[2][0].flag != 0, shown);
        EXPECT_EQ(agent->animationSlots[2][1].name, HashStringBase<32>("cap"));
        ASSERT_EQ(agent->animationSlots[1].size(), 1u);
        // The record keeps all the colours it could have drawn beside the one it did draw.
        EXPECT_EQ(agent->animationSlots[1][0].colors.size(), 3u);
        // Green alone tells the colours apart, being 20, 50 or 80.
        EXPECT_EQ(agent->animationSlots[1][0].color.g, tint.g);
        // The shown cap outdoes the pick; the bare slot shows as drawn.
        EXPECT_EQ(Attachment(*agent, "hat"), "hat_c");
        EXPECT_TRUE(Visible(*agent, "hat"));
        // The hat pick covers the bare slot too and would hide it for want of a picture, but the
        // show_hide element has the last word on it.
        EXPECT_EQ(Visible(*agent, "bare"), shown);
        EXPECT_EQ(agent->walkSpeed, 75);
        EXPECT_FLOAT_EQ(agent->maxHealth, 12.5f);
        made.push_back(agent);
    }

    // Read again in place, the same kind now hides its hat and walks not.
    PutFile("data/creatures.xml",
            "<creatures><creature name='test_agent'><animations><ani name='stop' ani='imp\\stand'/></animations>"
            "<spine_elements><hide name='bald' slots='hat'/></spine_elements>"
            "<params><walk_speed value='20'/></params></creature></creatures>");
    // Unlike Describe, this reads the file again with the same loader, so descriptions kept from
    // the first reading could still be around.
    XmlLoader::Instance()->LoadTemplates();
    // A new element may take an old one's address: nothing parsed before
    // may be left to be found by it.
    EXPECT_TRUE(XmlLoader::Instance()->aiDescriptions.empty());
    Ref<agenttest::TestAgent> after = Loaded();
    EXPECT_TRUE(after->AnimationAt(stop));
    EXPECT_FALSE(after->AnimationAt(move));
    EXPECT_FALSE(after->AnimationAt(idle));
    ASSERT_EQ(after->animationSlots[0].size(), 1u);
    EXPECT_EQ(after->animationSlots[0][0].name, HashStringBase<32>("bald"));
    EXPECT_TRUE(after->animationSlots[1].empty());
    EXPECT_FALSE(Visible(*after, "hat"));
    // Its numbers too are the new description's, a missing one its default.
    EXPECT_EQ(after->walkSpeed, 20);
    EXPECT_FLOAT_EQ(after->maxHealth, 0.0f);
}

TEST_F(AgentSaveTest, SameVersionRoundTripIsByteExactAndLooksTheSame) {
    Describe(kImp);
    // Redrawn until the pick is 0 or 1. A pick of 3 shows hat_a when made but hides the hat when
    // loaded, so the two agents wouldn't look the same.
    Ref<agenttest::TestAgent> saved;
    while (!saved || saved->animationSlots[0][0].pick > 1) saved = Loaded();
    saved->state = AIAction::Walk;
    saved->job = AIAction::Attack;
    saved->position = vec2<float>(101.5f, 55.25f);
    saved->rotation = 90.0f;
    saved->facing = 1;
    saved->health = 3.5f;
    saved->carriedOff = 1;
    saved->freezePose = 1;
    saved->history = {{1, 1}, {2, 1}};
    saved->path->points.push_back(new PathPoint(4, 1));
    engMemoryFile out;
    saved->Save(out);

    // Redrawn until its pick differs from the saved one, so that equal picks after Load must come
    // from the stream.
    Ref<agenttest::TestAgent> loaded;
    while (!loaded || loaded->animationSlots[0][0].pick == saved->animationSlots[0][0].pick) loaded = Loaded();
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(loaded->Load(in));
    // Load has to stop exactly at the end; otherwise whatever is stored after the agent would be
    // read from the wrong place.
    EXPECT_EQ(in.Tell(), in.GetSize());
    engMemoryFile again;
    loaded->Save(again);
    // Comparing a second save covers each saved field at once, including those not checked by
    // name.
    EXPECT_EQ(again.Bytes(), out.Bytes());
    EXPECT_EQ(loaded->animationSlots[0][0].pick, saved->animationSlots[0][0].pick);
    EXPECT_EQ(Attachment(*loaded, "hat"), Attachment(*saved, "hat"));
    const TBaseColor3<int> tint = saved->animationSlots[1][0].color;
    EXPECT_EQ(loaded->animationSlots[1][0].color.r, tint.r);
    // The tint must reach the skeleton's slot as well as the agent's record.
    EXPECT_EQ(loaded->keyedAnimations[0].second->slotSettings[0].tint.g, tint.g);
}

// The section as an older version holds it: fields 1 to 52 with the
// rotation and carried-off forms of the version, the path record and what
// follows it.
Bytes Section(int version) {
    // Fields carry no names or tags in the stream, so their order and width are the format. Values
    // checked later, such as 1.5, 7, 10, 33 and 16, differ from their neighbours, so that a
    // shifted read shows.
    Bytes b;
    b.Str("test_agent").I32(4).F32(100.0f).F32(200.0f).F32(0.0f).F32(0.0f).I32(25).I32(0).I32(0);
    b.I32(3).I32(6).F32(0.0f).F32(1.5f).F32(0.0f).F32(0.0f).I32(0).U8(1).U8(0).I32(0).I32(0).I32(0).U8(0).I32(0);
    b.U8(0).F32(0.0f).F32(0.0f).U8(1).F32(7.0f).F32(10.0f).F32(8.0f).I32(10).F32(33.0f).U8(0);
    for (int i = 0; i < 5; ++i) b.I32(3).I32(6);
    b.U8(1).U8(0).I32(0).I32(0).U8(0).F32(0.0f).F32(0.0f).I32(0).I32(0).F32(0.0f).I32(16).U8(1);
    // Both forms take four bytes, so a wrong choice wouldn't shift the stream. It shows in the
    // value: the integer 90 read as a float is nearly zero.
    if (version >= 156)
        b.F32(90.0f);
    else
        b.I32(90);
    b.U8(1).U8(1).U8(1).U8(0).U8(0).U8(1);
    // The carried-off byte exists from 154 on. Reading it in an older save would shift all that
    // follows by one byte.
    if (version >= 154) b.U8(1);
    b.I32(0x7FFFFFFF);
    b.U8(0).I32(-1).I32(0).I32(0).I32(0).U8(1).I32(0).I32(0x7FFFFFFF);
    return b;
}

Bytes Tail(Bytes b, int version) {
    // What follows the section, by version: the counts of the pick, colour and flag lists, here
    // empty; three bytes, the last being freezePose; then the history count.
    if (version >= 104) b.I32(0).I32(0).I32(0);
    if (version >= 110) b.U8(0).U8(0).U8(1);
    if (version >= 141) b.I32(0);
    return b;
}

TEST_F(AgentSaveTest, OlderVersionsReadTheirOwnForms) {
    struct Case {
        int version;
        uint8_t carriedOff;
        uint8_t freezePose;
    };
    // The versions lie on both sides of each change: 156 and 155 for the rotation, 155 and 153 for
    // carriedOff, 153 and 110 for the history, 110 and 104 for freezePose, 104 and 101 for the
    // slot lists. A field the version lacks is expected as 0.
    const Case cases[] = {
        {SAVE_FORMAT_VERSION, 1, 1}, {156, 1, 1}, {155, 1, 1}, {153, 0, 1}, {110, 0, 1}, {104, 0, 0}, {101, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Load picks its forms by this global, so it has to match the version the bytes were built
        // for.
        SaveVersion = c.version;
        engMemoryFile in(Tail(Section(c.version), c.version).data);
        Ref<agenttest::TestAgent> agent = Agent(1, 1);
        ASSERT_TRUE(agent->Load(in));
        EXPECT_EQ(in.Tell(), in.GetSize());
        EXPECT_FLOAT_EQ(agent->rotation, 90.0f);
        EXPECT_EQ(agent->carriedOff, c.carriedOff);
        EXPECT_EQ(agent->freezePose, c.freezePose);
        EXPECT_EQ(agent->state, AIAction::Walk);
        EXPECT_EQ(agent->job, AIAction::Attack);
        EXPECT_EQ(agent->cell, vec2<int>(3, 6));
        EXPECT_FLOAT_EQ(agent->idleTime, 1.5f);
        EXPECT_FLOAT_EQ(agent->health, 7.0f);
        EXPECT_FLOAT_EQ(agent->maxHealth, 10.0f);
        EXPECT_FLOAT_EQ(agent->age, 33.0f);
        EXPECT_EQ(agent->animationIndex, 16);
        EXPECT_EQ(agent->facing, 1);
        EXPECT_EQ(agent->diving, 1);
    }
}

TEST_F(AgentSaveTest, VersionsBelow104SkipTheOldSlotLists) {
    SaveVersion = 103;
    Bytes b = Section(103);
    // One entry in each old list: a name with a number, a name with four numbers, and a name with
    // a byte. Names are stored as text of varying length, so Load must read through each entry to
    // get past it.
    b.I32(1).Str("hat").I32(2);
    b.I32(1).Str("tint").I32(0).I32(1).I32(2).I32(3);
    b.I32(1).Str("cape").U8(1);
    engMemoryFile in(b.data);
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    ASSERT_TRUE(agent->Load(in));
    // The agent has no slots to compare, so ending exactly at the last byte is the proof that the
    // lists were skipped whole.
    EXPECT_EQ(in.Tell(), in.GetSize());
}

TEST_F(AgentSaveTest, SlotColoursTakeTheFormOfTheirVersion) {
    struct Case {
        int version;
        bool packed;
    };
    // The form changed back and forth: packed from 198 to 229, separate numbers from 230 to 259,
    // packed again from 260. Each pair of cases stands on one of these borders.
    const Case cases[] = {{197, false}, {198, true}, {229, true}, {230, false}, {259, false}, {260, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        Bytes b = Section(c.version);
        // An empty pick list, then one colour entry. The slot name is stored as its hash, not as
        // text.
        b.I32(0).I32(1).U32(HashStringBase<32>("tint").hash);
        // In the packed form 0xFF0A141E holds 0A, 14 and 1E, which are 10, 20 and 30, below a top
        // byte of FF. The other form takes four integers, the first of which is no part of the
        // colour.
        if (c.packed)
            b.U32(0xFF0A141Eu);
        else
            b.I32(0).I32(10).I32(20).I32(30);
        b.I32(0).U8(0).U8(0).U8(0).I32(0);
        Ref<agenttest::TestAgent> agent = Agent(1, 1);
        // The stream names the slot by hash alone, so the agent is given a record called "tint"
        // beforehand to receive the colour.
        AISlotRecord record;
        record.name.AssignString("tint");
        agent->animationSlots[1].push_back(record);
        engMemoryFile in(b.data);
        ASSERT_TRUE(agent->Load(in));
        EXPECT_EQ(in.Tell(), in.GetSize());
        const TBaseColor3<int>& color = agent->animationSlots[1][0].color;
        EXPECT_EQ(color.r, 10);
        EXPECT_EQ(color.g, 20);
        EXPECT_EQ(color.b, 30);
    }
}

TEST_F(AgentSaveTest, ARepeatedHistoryCellIsDropped) {
    SaveVersion = SAVE_FORMAT_VERSION;
    Bytes b = Section(SAVE_FORMAT_VERSION);
    b.I32(0).I32(0).I32(0).U8(0).U8(0).U8(0);
    // Three cells: 1,1 then 2,1 then 1,1 again. The repeat isn't next to its twin, so comparing
    // with the previous cell alone wouldn't catch it.
    b.I32(3).I32(1).I32(1).I32(2).I32(1).I32(1).I32(1);
    engMemoryFile in(b.data);
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    ASSERT_TRUE(agent->Load(in));
    EXPECT_EQ(agent->history, (std::vector<vec2<int>>{{1, 1}, {2, 1}}));
}

// Counts the bytes cannot hold fail the load with a log line before
// anything is allocated.
TEST_F(AgentSaveTest, CountsBeyondTheBytesLeftAreRefused) {
    struct Case {
        const char* what;
        Bytes tail;
    };
    // The last three promise more than they hold. Two colours need 16 bytes and get 8, four flags
    // need 20 and get 5, two history cells need 16 and get 8. A negative count is refused as well.
    const Case cases[] = {
        {"slot pick", Bytes().I32(0x10000000)},
        {"slot pick", Bytes().I32(-1)},
        {"slot colour", Bytes().I32(0).I32(2).U32(1).U32(2)},
        {"slot flag", Bytes().I32(0).I32(0).I32(4).U32(1).U8(1)},
        {"history", Bytes().I32(0).I32(0).I32(0).U8(0).U8(0).U8(0).I32(2).I32(1).I32(1)},
    };
    SaveVersion = SAVE_FORMAT_VERSION;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the lines counted below belong to this load alone.
        savetest::LogErrors errors;
        Bytes b = Section(SAVE_FORMAT_VERSION);
        b.Raw(c.tail.data);
        engMemoryFile in(b.data);
        Ref<agenttest::TestAgent> agent = Agent(1, 1);
        EXPECT_FALSE(agent->Load(in));
        // Exactly one line: the load gives up at the first bad count instead of reading on and
        // reporting more.
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find(c.what), std::string::npos) << errors.lines[0];
    }
}

TEST_F(AgentSaveTest, AShortStreamFailsAtAnyField) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const std::string whole = Tail(Section(SAVE_FORMAT_VERSION), SAVE_FORMAT_VERSION).data;
    // Steps of 7 don't line up with four-byte fields, so the cuts fall inside fields as well as
    // between them. Cut 0 is an empty stream, and the full length is left out because that one
    // loads.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        engMemoryFile in(whole.substr(0, cut));
        Ref<agenttest::TestAgent> agent = Agent(1, 1);
        EXPECT_FALSE(agent->Load(in)) << cut;
    }
}

TEST(AgentColorList, ThreeNumbersAColour) {
    struct Case {
        const char* text;
        std::vector<int> components;
    };
    // Spaces around numbers are ignored, and an unfinished last colour is dropped: from 1,2,3,4,5
    // one colour remains, from 1,2 none.
    const Case cases[] = {{"1,2,3", {1, 2, 3}},
                          {" 1 , 2 ,3, 4,5 ,6 ", {1, 2, 3, 4, 5, 6}},
                          {"1,2,3,4,5", {1, 2, 3}},
                          {"1,2", {}},
                          {"", {}}};
    for (const Case& c : cases) {
        std::vector<int> got;
        for (const TBaseColor3<int>& color : ParseColorList(c.text)) got.insert(got.end(), {color.r, color.g, color.b});
        EXPECT_EQ(got, c.components) << c.text;
    }
}

TEST_F(AgentSaveTest, SlotAliasesGroupByAlias) {
    engXml doc;
    ASSERT_TRUE(
        doc.Parse("<d><ani_tools><slot value='hand'><tool ani='pick' alias='dig'/><tool ani='axe' alias='chop'/></slot>"
                  "<slot value='belt'><tool ani='pick_belt' alias='dig'/></slot></ani_tools></d>"));
    SlotAliasTable table;
    // The table starts with five stale groups. Two are expected afterwards, so loading must
    // replace the old content, not add to it.
    table.groups.resize(5);
    std::vector<HashStringBase<32>> slots;
    LoadSlotAliases(doc.root, table, slots, "ani_tools", "tool");
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1], HashStringBase<32>("belt"));
    ASSERT_EQ(table.groups.size(), 2u);
    // The index maps an alias hash to a position in groups. A group gathers the slots sharing that
    // alias in document order, each paired with its animation: "dig" has hand with pick, then belt
    // with pick_belt.
    const auto& dig = table.groups[static_cast<size_t>(table.index.at(HashStringBase<32>("dig").hash))];
    ASSERT_EQ(dig.size(), 2u);
    EXPECT_EQ(dig[0].first, HashStringBase<32>("hand"));
    EXPECT_EQ(dig[1].second, "pick_belt");
}

}  // namespace
