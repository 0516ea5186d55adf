// Sound bindings: the file's order, block names and property keywords, and
// which binding wins for a block type.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "data/SoundBinder.h"
#include "session/Sounds.h"

namespace {

// Starts each test with a bank of four sounds, three of them usable. A test that needs bindings
// writes data/sound_bind.xml itself, before it first touches the binder or loads blocks, because
// the bindings it then sees come from that file.
class SoundBinderTest : public datatest::DataTest {
protected:
    SoundBinderTest() {
        PutFile("data/sounds.xml",
                "<sounds><sound name='thud' file='sounds/dig.ogg'/><sound name='crash' file='sounds/build.ogg'/>"
                "<sound name='creak' file='sounds/click.wav' properties='ambient'/>"
                "<sound name='off' file='x' disable='true'/></sounds>");
        LoadTables("");
    }
    // Gives null for an unknown or disabled sound, so an equality check against it means something
    // only for a name that the bank holds.
    Sound* Named(const char* name) { return Sounds::Instance()->GetSound(name); }
};

TEST_F(SoundBinderTest, TheBankFindsSoundsByNameIgnoringCase) {
    // Asserted, not expected, because the next line dereferences the same sound.
    ASSERT_NE(Named("THUD"), nullptr);
    EXPECT_EQ(Named("thud")->files, (std::vector<std::string>{"sounds/dig.ogg"}));
    EXPECT_TRUE(Named("creak")->ambient);
    // This entry has a name and a file like the others, so only its disable flag can keep it out
    // of the bank.
    EXPECT_EQ(Named("off"), nullptr);
    EXPECT_EQ(Named("none"), nullptr);
}

TEST_F(SoundBinderTest, KindsAreReadInTheFilesOrderAndBlockNamesAreNotTrimmed) {
    PutFile("data/sound_bind.xml",
            "<binds><build><bind sound='crash' blocks='x'/></build><close><bind sound='creak'/></close>"
            "<open><bind sound='creak'/></open><break><bind sound='crash'/></break>"
            "<hit><bind sound='thud' blocks='Stone_Wall, rock,,' props=' door , nothing'/><bind sound='none'/></hit></binds>");
    SoundBinder& binder = *SoundBinder::Instance();
    EXPECT_EQ(binder.bindings[SOUND_HIT].size(), 2u);
    EXPECT_EQ(binder.bindings[SOUND_BREAK].size(), 1u);
    EXPECT_EQ(binder.bindings[SOUND_OPEN].size(), 1u);
    EXPECT_EQ(binder.bindings[SOUND_CLOSE].size(), 1u);
    EXPECT_EQ(binder.bindings[SOUND_BUILD].size(), 1u);
    // The list 'Stone_Wall, rock,,' yields just two hashes: letter case does not count, and the
    // empty items left by the trailing commas are dropped.
    const SoundBinding& hit = binder.bindings[SOUND_HIT][0];
    EXPECT_EQ(hit.sound, Named("thud"));
    // " rock" keeps its blank; the props are trimmed.
    EXPECT_EQ(hit.blockHashes, (std::vector<uint32_t>{HashStringBase<32>("stone_wall").hash,
                                                       HashStringBase<32>(" rock").hash}));
    // An unknown property is not skipped but stored as 0, so the ids keep the length and order of
    // the list.
    EXPECT_EQ(hit.propertyIds, (std::vector<int32_t>{PROPERTY_DOOR, 0}));
    // A binding whose sound is not in the bank stays in the list with a null sound, which lets it
    // still win a match.
    EXPECT_EQ(binder.bindings[SOUND_HIT][1].sound, nullptr);
}

TEST_F(SoundBinderTest, TheFirstMatchingBindingWinsEvenWithoutASound) {
    PutFile("data/sound_bind.xml",
            "<binds><hit><bind sound='missing' blocks='silent'/><bind sound='thud' blocks='silent,stone_wall'/>"
            "<bind sound='creak' props='door'/></hit>"
            "<break><bind sound='crash' blocks='column'/><bind sound='thud' blocks='column'/></break></binds>");
    LoadBlocks("<block name='Stone_Wall'/><block name='silent'/><block name='gate' properties='door'/>"
               "<block name='column'><childs><block name='cracked'/></childs></block>"
               "<block name='doorway' properties='door'><childs><block name='open'/></childs></block><block name='plain'/>");
    EXPECT_EQ(Block("stone_wall")->sounds[SOUND_HIT], Named("thud"));
    // Both hit bindings name this block. The first has no sound, and the search does not go on to
    // 'thud'.
    EXPECT_EQ(Block("silent")->sounds[SOUND_HIT], nullptr);
    EXPECT_EQ(Block("gate")->sounds[SOUND_HIT], Named("creak"));
    // A child matches through its parent's name or properties.
    EXPECT_EQ(Block("column_cracked")->sounds[SOUND_BREAK], Named("crash"));
    EXPECT_EQ(Block("doorway_open")->sounds[SOUND_HIT], Named("creak"));
    EXPECT_EQ(Block("plain")->sounds[SOUND_HIT], nullptr);
    // The column is bound for breaking only; a match for one kind leaves the other kinds null.
    EXPECT_EQ(Block("column")->sounds[SOUND_OPEN], nullptr);
}

TEST_F(SoundBinderTest, AMissingFileBindsNothing) {
    LoadBlocks("<block name='rock'/>");
    // Runs over the whole enumeration, so a newly added kind is covered too.
    for (int kind = 0; kind < SOUND_EVENT_COUNT; ++kind) {
        EXPECT_TRUE(SoundBinder::Instance()->bindings[kind].empty());
        EXPECT_EQ(Block("rock")->sounds[kind], nullptr);
    }
}

}  // namespace
