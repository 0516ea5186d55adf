// Signs, shops and dragon eggs. A sign's label and hint from its text, the
// length a save keeps, its record under the save versions and its drawing
// layer; the shop's picture by time of day and water; the egg's stages,
// hatching against the level's dragon allowance, the block set falling under
// it and its record. Last, a sign and an egg in a level in play.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "SaveTestKit.h"
#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/CharLevels.h"
#include "fauna/LittleDragon.h"
#include "fauna/LittleDragonSpawner.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "objects/DragonEgg.h"
#include "objects/ItemLooks.h"
#include "objects/ShopEntity.h"
#include "objects/SignEntity.h"
#include "session/GameSaveHeader.h"
#include "session/Render.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"

namespace {

// ---- Signs ----------------------------------------------------------------------------

class SignTest : public worldtest::WorldTest {
protected:
    // Sets up a map of four by three cells whose '?' at column 2, row 1 is the unrevealed cell the
    // drawing test needs. Of the two sign types, board has a layout with a "text" object and
    // bare_board has none, so both paths of SetText can be tested.
    SignTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        Map({"....", "..?.", "####"});
        CurrentWorld = world.Get();
        engine.engine.PutFile(
            L"layouts/board.xml",
            "<root size=\"40|80\"><obj class=\"object\" name=\"anchor\" center=\"0|0\" size=\"40|80\" "
            "var=\"anchor\"><obj class=\"text\" name=\"text\" center=\"0|-18\" size=\"60|20\" "
            "var=\"text\"/></obj></root>");
        PutFile("data/items.xml",
                "<items><item name='board' layout='board' size='40,80' align='down' properties='sign'/>"
                "<item name='bare_board' properties='sign'/></items>");
        world->LoadItems("data/items.xml");
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // SaveVersion is global and the record test sets it to old versions. A failed assertion can
    // leave that test early, so the current version is put back here for the tests that follow.
    ~SignTest() override {
        world->objects.clear();
        Render::Instance()->Clear();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // The sign is not entered in the world's object list: the returned Ref owns it, and dropping
    // that Ref destroys the sign. The hint panel is set by hand because a sign made without a game
    // has none.
    Ref<SignEntity> Sign(const vec2<int>& at, const char* type = "board") {
        Ref<SignEntity> sign(new SignEntity(world->FindItem(HashStringBase<32>(type))));
        sign->SetCell(at.x, at.y);
        sign->hint = hints;
        return sign;
    }
    // The label written into the layout's "text"; "-" without one.
    static std::wstring Label(SignEntity& sign) {
        // The sign passes its label to the text object as argument 1. An empty label gives an
        // empty string, so "-" stands only for a layout or text object that is not there.
        engLayout* layout = sign.layout.Get();
        auto* text = layout ? dynamic_cast<engLayoutText*>(layout->FindObject("text")) : nullptr;
        return text ? std::wstring(text->GetArgument(1)) : std::wstring(L"-");
    }
    std::wstring HintAt(const vec2<int>& cell) const {
        // EntryAt gives a negative index for a cell without a hint; "-" keeps that apart from an
        // entry whose text is empty.
        const int entry = hints->EntryAt(cell);
        return entry < 0 ? std::wstring(L"-") : hints->entries[static_cast<size_t>(entry)].text;
    }

    // Declared before hints, which is built with its address: members are destroyed in reverse
    // order, so the panel is still there when the fixture lets go of hints.
    engLayout panel;
    Ref<LayoutHintInGameObj> hints{new LayoutHintInGameObj(&panel, "")};
};

// Nine characters is the longest text shown whole. "1234567890" has ten and becomes "123456789..",
// eleven characters on the board, so the cut limits the text taken and not the length of the
// label. Spaces count too: "Gold belo" is nine.
TEST_F(SignTest, NineCharactersShowWholeAndLongerTextsTheirFirstNineAndTwoStops) {
    const struct {
        const wchar_t* text;
        const wchar_t* label;
    } cases[] = {
        {L"", L""},
        {L" ", L" "},
        {L"Mine", L"Mine"},
        {L"123456789", L"123456789"},
        {L"1234567890", L"123456789.."},
        {L"Gold below, dig left", L"Gold belo.."},
        {L"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9\u00e8\u00ea",
         L"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9\u00e8.."},
    };
    const vec2<int> at(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.text));
        Ref<SignEntity> sign = Sign(at);
        sign->SetText(c.text);
        EXPECT_EQ(sign->GetText(), c.text);
        EXPECT_EQ(Label(*sign), c.label);
        // For the empty text this expects an entry that holds an empty string, not "-": a sign
        // keeps its place in the hints even with nothing written on it.
        EXPECT_EQ(HintAt(at), c.text) << "the hint holds the whole text";
    }
    // A type without a layout still keeps the text and the hint.
    Ref<SignEntity> bare = Sign(vec2<int>(0, 0), "bare_board");
    bare->SetText(L"1234567890");
    EXPECT_EQ(bare->GetText(), L"1234567890");
    EXPECT_EQ(HintAt(vec2<int>(0, 0)), L"1234567890");
}

TEST_F(SignTest, TheTextIsCutToWhatTheSavesReaderTakesAndSoSurvivesASave) {
    // Where wchar_t has four bytes this is a single element, but the limit counts it as two units.
    // 997 letters and the smile make 999 and fit. 998 letters and the smile make 1000, so the
    // smile goes as a whole, and the "d" behind it does not move up into the free place.
    const std::wstring smile(1, static_cast<wchar_t>(0x1F600));
    const struct {
        std::wstring text;
        std::wstring kept;
    } cases[] = {
        {std::wstring(999, L'a'), std::wstring(999, L'a')},
        {std::wstring(1000, L'a'), std::wstring(999, L'a')},
        {std::wstring(1500, L'b'), std::wstring(999, L'b')},
        // A character past U+FFFF takes two units and is not split.
        {std::wstring(997, L'c') + smile, std::wstring(997, L'c') + smile},
        {std::wstring(998, L'c') + smile + L"d", std::wstring(998, L'c')},
    };
    // The kept length of 999 follows from the saved count, which includes the closing zero: 999
    // characters make a count of 1000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Ref<SignEntity> sign = Sign(vec2<int>(1, 1));
        sign->SetText(c.text);
        EXPECT_EQ(sign->GetText(), c.kept);
        engMemoryFile out;
        ASSERT_TRUE(sign->Save(out));
        engMemoryFile in(out.Bytes());
        Ref<SignEntity> back = Sign(vec2<int>(0, 0));
        ASSERT_TRUE(back->Load(in)) << "the reader takes what the writer wrote";
        // Load has to use up exactly what Save wrote; bytes left over would be read as the start
        // of the next object in a full save.
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(back->GetText(), c.kept);
    }
    // A text put into the field past SetText is cut by the save as well.
    Ref<SignEntity> sign = Sign(vec2<int>(1, 1));
    // Writing the field directly avoids the cut in SetText, so the 999 characters read back below
    // can only come from a cut made while saving.
    sign->text = std::wstring(2000, L'x');
    engMemoryFile out;
    ASSERT_TRUE(sign->Save(out));
    engMemoryFile in(out.Bytes());
    Ref<SignEntity> back = Sign(vec2<int>(0, 0));
    ASSERT_TRUE(back->Load(in));
    EXPECT_EQ(back->GetText(), std::wstring(999, L'x'));
}

// The object's block after the sign's fields, as the version writes it:
// versions up to 186 hold no stored flag before the end marker.
std::string SignObjectTail(const ItemEntity& object, int32_t version) {
    engMemoryFile out;
    // The qualified call leaves out SignEntity's own Save and writes just the block of the base
    // class.
    object.ItemEntity::Save(out);
    std::string tail = out.Bytes();
    // The end marker takes the last four bytes and the flag is the one before them. In a tail of
    // 50 bytes, index 45 is erased and 46 to 49 stay.
    if (version <= 186) tail.erase(tail.size() - 5, 1);
    return tail;
}

TEST_F(SignTest, TheRecordReadsUtf8BeforeVersion163AndWideUnitsOfTheVersionsWidthAfter) {
    Ref<SignEntity> original = Sign(vec2<int>(2, 0));
    original->useCount = 7;
    original->othersUseCount = -3;
    const std::wstring text = L"Gr\u00fc\u00dfe \u20ac";
    // The text as the save's wide string of unit width 2 or 4.
    const auto wide = [&](int width) {
        savetest::Bytes b;
        // The count includes the closing zero: the text has 7 characters, so 8 is written, and the
        // loop runs up to and including text.size() to add that zero.
        b.I32(static_cast<int32_t>(text.size() + 1));
        for (size_t i = 0; i <= text.size(); ++i) {
            const uint32_t unit = i < text.size() ? static_cast<uint32_t>(text[i]) : 0u;
            // Two-byte units are written low byte first: the euro sign, 0x20AC, goes out as AC 20.
            // One unit per character is enough, as no character of this text lies past U+FFFF.
            if (width == 4)
                b.U32(unit);
            else
                b.U8(static_cast<uint8_t>(unit & 0xFF)).U8(static_cast<uint8_t>(unit >> 8));
        }
        return b.data;
    };
    // The versions stand in pairs on both sides of each change of format: 162 and 163, 198 and
    // 199, 229 and 230, 259 and 260. The width does not simply grow, since versions 230 to 259 go
    // back to two bytes.
    const struct {
        int32_t version;
        int width;  // 1: the UTF-8 narrow string
    } cases[] = {
        {162, 1}, {163, 2}, {198, 2}, {199, 4}, {229, 4}, {230, 2}, {259, 2}, {260, 4}, {SAVE_FORMAT_VERSION, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        savetest::Bytes record;
        // The literal is split behind \x9f because a hex escape takes in every hex digit that
        // follows, and the "e" of the word would be read as part of it.
        if (c.width == 1)
            record.Str(
                "Gr\xc3\xbc\xc3\x9f"
                "e \xe2\x82\xac");
        else
            record.Raw(wide(c.width));
        record.I32(7).I32(-3).Raw(SignObjectTail(*original, c.version));
        // Load picks the string's format by this global, so it must be set before the record is
        // read.
        SaveVersion = c.version;
        engMemoryFile in(record.data);
        Ref<SignEntity> back = Sign(vec2<int>(0, 0));
        ASSERT_TRUE(back->Load(in));
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(back->GetText(), text);
        EXPECT_EQ(back->useCount, 7);
        EXPECT_EQ(back->othersUseCount, -3);
        EXPECT_EQ(back->cell, vec2<int>(2, 0));
        EXPECT_EQ(Label(*back), L"Gr\u00fc\u00dfe \u20ac");
        // The sign was made at 0,0 and its cell comes from the object block behind the text. The
        // hint must therefore be placed after that block is read, or it would stay at the old
        // cell.
        EXPECT_EQ(HintAt(vec2<int>(2, 0)), text) << "the loaded text reaches the hint at the loaded cell";
    }
    // This game writes 4-byte units: count, the characters, the zero.
    SaveVersion = SAVE_FORMAT_VERSION;
    original->SetText(L"Hi");
    engMemoryFile out;
    ASSERT_TRUE(original->Save(out));
    const std::string bytes = out.Bytes();
    // The 24 bytes are six fields of four: the count 3 for "Hi" with its zero, three units, then
    // the two use counts 7 and -3.
    EXPECT_EQ(bytes.substr(0, 24), savetest::Bytes().I32(3).U32('H').U32('i').U32(0).I32(7).I32(-3).data);
}

TEST_F(SignTest, ACutRecordIsRefusedAndTheSignKeepsItsText) {
    Ref<SignEntity> original = Sign(vec2<int>(2, 0));
    original->SetText(L"Keep");
    engMemoryFile out;
    ASSERT_TRUE(original->Save(out));
    const std::string record = out.Bytes();
    // Each cut ends in another part of the record. "Keep" takes a count of 4 bytes and five units
    // of 4, so its string ends at byte 24: 3 falls inside the count, 10 inside the characters, 21
    // inside the closing zero, and the last cut inside the object block.
    for (size_t cut : {size_t(0), size_t(3), size_t(10), size_t(21), record.size() - 1}) {
        SCOPED_TRACE(cut);
        engMemoryFile in(record.substr(0, cut));
        Ref<SignEntity> back = Sign(vec2<int>(1, 1));
        back->SetText(L"Before");
        EXPECT_FALSE(back->Load(in));
        // Holds for the last cut as well, where the whole text was read before the failure. Load
        // may therefore replace the text only once the rest of the record has been read.
        EXPECT_EQ(back->GetText(), L"Before");
    }
    // A count past the reader's limit.
    savetest::Bytes tooLong;
    tooLong.I32(1001);
    engMemoryFile in(tooLong.data);
    Ref<SignEntity> back = Sign(vec2<int>(1, 1));
    EXPECT_FALSE(back->Load(in));
}

TEST_F(SignTest, ItIsDrawnOnLayer94UnlitAndOverUnrevealedCells) {
    Ref<SignEntity> sign = Sign(vec2<int>(2, 1));
    ASSERT_TRUE(world->TestCellFlag(2, 1, CELL_UNREVEALED));
    EXPECT_EQ(sign->drawLayer, 94);
    EXPECT_FALSE(sign->lightTinted);
    EXPECT_EQ(sign->hiddenWhenUnrevealed, 0);
    world->viewportSize = vec2<int>(800, 600);
    world->scroll = vec2<float>();
    // The render queue is shared, so it is emptied first; the count of exactly 1 on layer 94 then
    // belongs to this sign.
    Render::Instance()->Clear();
    sign->Precache();
    EXPECT_TRUE(sign->QueueImages(vec2<float>()));
    EXPECT_EQ(Render::Instance()->layers[94].size(), 1u);
    // A plain object on that cell is not drawn.
    Ref<ItemEntity> plain(new ItemEntity(world->FindItem(HashStringBase<32>("board"))));
    plain->SetCell(2, 1);
    plain->Precache();
    EXPECT_FALSE(plain->QueueImages(vec2<float>()));
}

TEST_F(SignTest, TheHintGoesWithTheSignAndASignWithoutAPanelHasNone) {
    {
        // The inner block ends this Ref's life, which destroys the sign; the lookup after the
        // block then finds its hint gone.
        Ref<SignEntity> sign = Sign(vec2<int>(1, 0));
        sign->SetText(L"Here");
        EXPECT_EQ(HintAt(vec2<int>(1, 0)), L"Here");
    }
    EXPECT_EQ(HintAt(vec2<int>(1, 0)), L"-");
    Ref<SignEntity> lone(new SignEntity(world->FindItem(HashStringBase<32>("board"))));
    EXPECT_FALSE(lone->hint) << "no game, no panel";
    // With no hint panel set, SetText must still store the text and leave out the hint.
    lone->SetText(L"Alone");
    EXPECT_EQ(lone->GetText(), L"Alone");
}

// ---- Shops ----------------------------------------------------------------------------

class ShopTest : public worldtest::WorldTest {
protected:
    // The stall's layout starts its spine on "idle", an animation that no variant uses, so a test
    // can tell a shop that has not yet checked from one that has. plain_stall has no layout and so
    // no spine.
    ShopTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        Map({"....", "....", "####"});
        world->horizonRow = 50;
        CurrentWorld = world.Get();
        spinetest::PutTimedSkeleton(engine.engine, "anim/stall", "stall",
                                    {{"idle", 1.0f},
                                     {"main_day", 1.0f},
                                     {"main_day_without_cat", 1.0f},
                                     {"main_without_orc", 1.0f},
                                     {"main_night", 1.0f},
                                     {"main_night_without_cat", 1.0f}});
        engine.engine.PutFile(L"layouts/stall.xml",
                              "<root size=\"80|80\"><obj class=\"object\" name=\"anchor\" center=\"0|0\" "
                              "size=\"80|80\" var=\"anchor\"><obj class=\"spine\" name=\"spine\" center=\"0|40\" "
                              "size=\"80|80\" spine=\"anim/stall/stall\" anim=\"idle\" loop=\"1\" var=\"spine\"/>"
                              "</obj></root>");
        PutFile("data/items.xml",
                "<items><item name='stall' layout='stall' size='80' align='down' properties='shop'/>"
                "<item name='plain_stall' size='80' properties='shop'/></items>");
        world->LoadItems("data/items.xml");
        Water::Instance();
    }
    ~ShopTest() override { world->objects.clear(); }

    Ref<ShopEntity> Shop(const vec2<int>& at, const char* type = "stall") {
        Ref<ShopEntity> shop(new ShopEntity(world->FindItem(HashStringBase<32>(type))));
        shop->SetCell(at.x, at.y);
        return shop;
    }
    // Gives null for a type without a layout as well as for a layout without a "spine" object, and
    // Playing turns both into "-".
    static engLayoutSpine* Spine(ShopEntity& shop) {
        engLayout* layout = shop.layout.Get();
        return layout ? dynamic_cast<engLayoutSpine*>(layout->FindObject("spine")) : nullptr;
    }
    static std::string Playing(ShopEntity& shop) {
        engLayoutSpine* spine = Spine(shop);
        return spine ? spine->GetAnimation() : std::string("-");
    }
};

// Day gives variants 0 to 2 and night 3 to 5, and within each group the water decides. Phase 4
// with water 0x0f is night at water state 4, so the variant is 3. At state 5 day and night share
// the animation "main_without_orc" but keep different variants, 1 and 4.
TEST_F(ShopTest, TheTimeOfDayAndTheWaterInItsCellChooseTheAnimation) {
    const vec2<int> at(1, 1);
    const struct {
        int phase;
        uint8_t water;
        int variant;
        const char* animation;
    } cases[] = {
        {0, 0x00, 2, "main_day"},
        {1, 0x07, 2, "main_day"},
        {5, 0x0f, 0, "main_day_without_cat"},
        {0, 0x1f, 1, "main_without_orc"},
        {2, 0x00, 5, "main_night"},
        {3, 0x07, 5, "main_night"},
        {4, 0x0f, 3, "main_night_without_cat"},
        {3, 0x1f, 4, "main_without_orc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase) + "/" + std::to_string(c.water));
        world->dayPhase = c.phase;
        world->CellAt(at.x, at.y)->water = c.water;
        // Each row needs a new shop: the variant starts at -1, and a check that finds the variant
        // unchanged would not set the animation.
        Ref<ShopEntity> shop = Shop(at);
        // One step as long as the whole interval brings exactly the first check.
        shop->Update(ShopEntity::CHECK_INTERVAL);
        EXPECT_EQ(shop->variant, c.variant);
        EXPECT_EQ(Playing(*shop), c.animation);
        ASSERT_NE(Spine(*shop), nullptr);
        EXPECT_TRUE(Spine(*shop)->IsPlaying()) << "every check plays the spine";
    }
    // The table and the water levels the masks stand for.
    world->CellAt(at.x, at.y)->water = 0x0f;
    EXPECT_EQ(Water::Instance()->StateAt(at), 4);
    world->CellAt(at.x, at.y)->water = 0x1f;
    EXPECT_EQ(Water::Instance()->StateAt(at), 5);
    // The day phases 5, 0 and 1 lie on both sides of zero, so a simple range test on the phase
    // would not find them.
    for (int phase = 0; phase < 6; ++phase)
        EXPECT_EQ(ShopEntity::IsDay(phase), phase == 0 || phase == 1 || phase == 5) << phase;
}

// The timer is walked up to its limit in two steps: 2.9 s leaves the variant at -1, and 0.1 s more
// reaches the three seconds.
TEST_F(ShopTest, TheFirstCheckComesThreeSecondsAfterCreationOrLoadAndSetsOnlyAChange) {
    const vec2<int> at(2, 1);
    world->dayPhase = 0;
    Ref<ShopEntity> shop = Shop(at);
    shop->Update(2.9f);
    EXPECT_EQ(shop->variant, -1);
    EXPECT_EQ(Playing(*shop), "idle");
    shop->Update(0.1f);
    EXPECT_EQ(Playing(*shop), "main_day");
    // The same conditions set nothing: a changed animation stays.
    Spine(*shop)->SetAnimation("idle");
    // "idle" was set from outside as a marker. The conditions still give variant 2, which the shop
    // already has, so this check must leave the marker alone.
    shop->Update(ShopEntity::CHECK_INTERVAL);
    EXPECT_EQ(Playing(*shop), "idle");
    // Night comes: only the next check after it changes the picture.
    world->dayPhase = 3;
    // The check just before restarted the interval, so this second is the first of three, and the
    // next step of 2 s completes it.
    shop->Update(1.0f);
    EXPECT_EQ(Playing(*shop), "idle");
    shop->Update(2.0f);
    EXPECT_EQ(Playing(*shop), "main_night");

    // A loaded shop saves nothing of its own and starts over.
    engMemoryFile out;
    ASSERT_TRUE(shop->Save(out));
    engMemoryFile plainOut;
    ASSERT_TRUE(shop->ItemEntity::Save(plainOut));
    // The bytes equal those of the base class, so the variant and the timer are not in the save
    // and a loaded shop has to work them out again.
    EXPECT_EQ(out.Bytes(), plainOut.Bytes());
    engMemoryFile in(out.Bytes());
    Ref<ShopEntity> back = Shop(vec2<int>(0, 0));
    ASSERT_TRUE(back->Load(in));
    back->Update(2.9f);
    EXPECT_EQ(back->variant, -1);
    back->Update(0.2f);
    // The day phase is still 3 and the cell is dry, which gives variant 5, the same as before the
    // save.
    EXPECT_EQ(back->variant, 5);
    EXPECT_EQ(Playing(*back), "main_night");
    // A shop without a spine checks on time and changes nothing.
    Ref<ShopEntity> plain = Shop(at, "plain_stall");
    plain->Update(ShopEntity::CHECK_INTERVAL);
    EXPECT_EQ(plain->variant, -1);
    // The timer is back at the full interval, which shows that the check did run although there
    // was no spine to set.
    EXPECT_FLOAT_EQ(plain->checkTimer, ShopEntity::CHECK_INTERVAL);
}

TEST_F(ShopTest, ItsOwnSkeletonPlaysOnInALoopOnceAnAnimationRanOut) {
    spinetest::PutRegistry(engine.engine, "<awning path='anim/stall' json='stall.json'/>");
    PutFile("data/items.xml", "<items><item name='awning' spine='awning' size='80' properties='shop'/></items>");
    world->LoadItems("data/items.xml");
    Ref<ShopEntity> shop = Shop(vec2<int>(1, 1), "awning");
    // The skeleton is attached by hand, since this type names a spine of its own and no layout.
    shop->skeletalAnimation = MakeItemSpine(shop->item.Get());
    ASSERT_TRUE(shop->skeletalAnimation);
    shop->skeletalAnimation->SetAnimationByName("idle", false);
    shop->Update(0.5f);
    EXPECT_FALSE(shop->skeletalAnimation->IsLooping()) << "still running";
    // Moves the skeleton on by its full length of 1 s directly, so it has run out whatever the
    // shop's own update added.
    shop->skeletalAnimation->Update(true, 1.0f);
    ASSERT_TRUE(shop->skeletalAnimation->IsFinished());
    // The shop has had only 0.6 s of updates by now, short of the three second check, so
    // restarting the animation cannot depend on that check.
    shop->Update(0.1f);
    EXPECT_TRUE(shop->skeletalAnimation->IsLooping());
    EXPECT_EQ(shop->skeletalAnimation->GetCurrentAnimationName(), "idle");
}

// ---- Dragon eggs ---// ---- Dragon eggs ----------------------------------------------------------------------

class DragonEggTest : public worldtest::WorldTest {
protected:
    // The egg's time of 90.5 s and its three stage animations come from the item data, while
    // timeless_egg leaves both out to reach the defaults. The creature file must describe
    // little_dragon, as hatching creates one.
    DragonEggTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        CurrentWorld = world.Get();
        spinetest::PutRegistry(engine.engine, "<speckled path='anim/speckled' json='speckled.json'/>");
        spinetest::PutTimedSkeleton(engine.engine, "anim/speckled", "speckled",
                                    {{"rest", 1.0f}, {"stir", 1.0f}, {"hatching", 1.0f}});
        PutFile("data/items.xml",
                "<items><item name='egg' spine='speckled' size='40' properties='dragon_egg,time=90.5'><params>"
                "<param name='stage1' value='rest'/><param name='stage2' value='stir'/>"
                "<param name='stage3' value='hatching'/></params></item>"
                "<item name='timeless_egg' properties='dragon_egg'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/creatures.xml",
                "<creatures><creature name='little_dragon'><params><ai value='little_dragon'/>"
                "<height value='30'/></params></creature></creatures>");
        PutFile("data/templates.xml", "<templates/>");
        // Drops a loader that an earlier test may have left, so the one made next starts after
        // this fixture's creature and template files are in place.
        XmlLoader::ClearInstance();
        XmlLoader::Instance();
        // The results of these two are not kept: the objects are reached through their classes,
        // and the destructor ends them with ClearInstance.
        new LevelConfig();
        new MonstersManager();
        clan = new CharLevels();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // Eggs and falling blocks are released first, while the managers they work with still exist;
    // the singletons are cleared after them.
    ~DragonEggTest() override {
        world->objects.clear();
        world->fallingBlocks.clear();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        EnemyManager::ClearInstance();
        LevelConfig::ClearInstance();
        XmlLoader::ClearInstance();
        CharLevels::ClearInstance();
        SpineAnimator::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // A world `width` cells wide: free above row 3, dirt on row 3 except
    // column 1, stone below.
    void Ground(int width) {
        // The width must be at least 2, because column 1 is written below. It also sets how many
        // dragons the level allows, so tests choose it for that.
        std::string row3(static_cast<size_t>(width), 'd');
        row3[1] = '.';
        Map({std::string(static_cast<size_t>(width), '.'), std::string(static_cast<size_t>(width), '.'),
             std::string(static_cast<size_t>(width), '.'), row3, std::string(static_cast<size_t>(width), '#')});
    }
    // The egg is not in the world's object list, so time passes for it only when a test calls
    // Update or Run.
    Ref<DragonEgg> Egg(const vec2<int>& at, const char* type = "egg") {
        Ref<DragonEgg> egg(new DragonEgg(world->FindItem(HashStringBase<32>(type))));
        egg->SetCell(at.x, at.y);
        return egg;
    }
    static void Run(DragonEgg& egg, float seconds) {
        const float dt = 0.1f;
        // The sum of many 0.1 steps can end just short of the target, which would add one step too
        // many; the small margin prevents that. For 0.3 s the loop makes three updates, and for 0
        // s none.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) egg.Update(dt);
    }
    static int Dragons() { return MonstersManager::Instance()->CountByKind(LittleDragon::KIND); }

    CharLevels* clan = nullptr;
};

// The 90.5 s of the type are cut to 90, which makes three stages of 30 s. The steps look 0.2 s
// before and after 30 and 60 s, so that rounding in the summed time cannot decide the result.
TEST_F(DragonEggTest, TheTypesTimeInWholeSecondsIncubatesThroughThreeStages) {
    Ground(60);
    Ref<DragonEgg> egg = Egg(vec2<int>(4, 2));
    EXPECT_FLOAT_EQ(egg->hatchTime, 90.0f);
    EXPECT_FLOAT_EQ(egg->hatchTimeLeft, 90.0f);
    EXPECT_FLOAT_EQ(Egg(vec2<int>(4, 2), "timeless_egg")->hatchTime, 60.0f) << "no time: the default";
    // An egg without any type falls back to the same 60 s as a type without a time.
    EXPECT_FLOAT_EQ(Ref<DragonEgg>(new DragonEgg(nullptr))->hatchTime, 60.0f);
    clan->level = 0;  // 60 cells: room for one dragon
    const struct {
        float until;
        int stage;
        const char* animation;
    } steps[] = {{0.0f, 0, "rest"},  {29.8f, 0, "rest"},     {30.2f, 1, "stir"},
                 {59.8f, 1, "stir"}, {60.2f, 2, "hatching"}, {89.8f, 2, "hatching"}};
    float elapsed = 0.0f;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.until);
        // Run takes a length of time and the table holds points in time, so only the part since
        // the last row is run.
        Run(*egg, s.until - elapsed);
        elapsed = s.until;
        EXPECT_EQ(egg->CurrentStage(), s.stage);
        // The stage is taken over while drawing: shownStage and the animation are compared only
        // after a Render call.
        egg->Render(vec2<float>());
        EXPECT_EQ(egg->shownStage, s.stage);
        ASSERT_TRUE(egg->skeletalAnimation);
        EXPECT_EQ(egg->skeletalAnimation->GetCurrentAnimationName(), s.animation);
        EXPECT_TRUE(egg->skeletalAnimation->IsLooping());
        EXPECT_FALSE(egg->hatched);
    }
    EXPECT_EQ(Dragons(), 0);
    // Brings the total from 89.8 to 90.1 s, just past the end.
    Run(*egg, 0.3f);
    EXPECT_TRUE(egg->hatched) << "hatched once the 90 s are over";
    EXPECT_EQ(Dragons(), 1);
    Creature* dragon = MonstersManager::Instance()->creatures.back().Get();
    EXPECT_EQ(dragon->GetCell(), vec2<int>(4, 2)) << "at the egg's cell";
    // 20 s is long enough for several of the five second retries, so an egg that went on trying
    // would show up here.
    Run(*egg, 20.0f);
    EXPECT_EQ(Dragons(), 1) << "a hatched egg hatches nothing more";
    egg->Render(vec2<float>());
    EXPECT_EQ(egg->skeletalAnimation->GetCurrentAnimationName(), "hatching") << "it stays, showing the last stage";
}

// Both divisions drop the remainder before the sum. 150 cells at level 9 give 3 + 3 = 6; 100 cells
// at level 2 give 2 + 0 = 2; 49 cells at level 3 give 0 + 1 = 1.
TEST_F(DragonEggTest, TheAllowanceIsTheWidthOverFiftyPlusTheClanLevelOverThree) {
    const struct {
        int width;
        int level;
        int allowed;
    } cases[] = {{100, 2, 2}, {49, 3, 1}, {150, 9, 6}, {20, 1, 0}, {50, 0, 1}};
    for (const auto& c : cases) {
        Ground(c.width);
        clan->level = c.level;
        EXPECT_EQ(LittleDragonSpawner::DragonCount(), c.allowed) << c.width << " cells, level " << c.level;
    }
}

// 100 cells at level 2 leave room for two dragons, so the last of the three eggs is turned away.
TEST_F(DragonEggTest, AnEggPastTheAllowanceRetriesEveryFiveSeconds) {
    Ground(100);
    clan->level = 2;
    std::vector<Ref<DragonEgg>> eggs;
    for (int x : {4, 6, 8}) {
        eggs.push_back(Egg(vec2<int>(x, 2)));
        eggs.back()->hatchTimeLeft = 1.0f;
    }
    // 11 frames of 0.1 s pass the 1 s that is left. The eggs are updated in turn within each
    // frame, so the first two take the places and the third finds none.
    for (int frame = 0; frame < 11; ++frame)
        for (const Ref<DragonEgg>& egg : eggs) egg->Update(0.1f);
    EXPECT_TRUE(eggs[0]->hatched);
    EXPECT_TRUE(eggs[1]->hatched);
    EXPECT_FALSE(eggs[2]->hatched);
    EXPECT_EQ(Dragons(), 2);
    // The margin of a little over one frame allows for a step that may already have run off the
    // timer since the refused attempt.
    EXPECT_NEAR(eggs[2]->retryTimer, 5.0f, 0.11f);
    // One dragon goes; the third egg takes the room at its next attempt only.
    MonstersManager::Instance()->creatures.erase(MonstersManager::Instance()->creatures.begin());
    ASSERT_EQ(Dragons(), 1);
    // 4.8 s ends just before the retry and the next 0.3 s carries it past. A place becoming free
    // does not wake the egg by itself.
    Run(*eggs[2], 4.8f);
    EXPECT_FALSE(eggs[2]->hatched);
    Run(*eggs[2], 0.3f);
    EXPECT_TRUE(eggs[2]->hatched);
    EXPECT_EQ(Dragons(), 2);
}

TEST_F(DragonEggTest, HatchingSetsTheBlockBelowFallingAndNothingOverAnEmptyCell) {
    Ground(60);
    clan->level = 3;  // room for two
    const int dirt = world->FindBlockTypeIndex(HashStringBase<32>("dirt"));
    Ref<DragonEgg> overDirt = Egg(vec2<int>(5, 2));
    // Less time is left than one step takes, so a single update hatches the egg.
    overDirt->hatchTimeLeft = 0.05f;
    overDirt->Update(0.1f);
    ASSERT_TRUE(overDirt->hatched);
    ASSERT_EQ(world->fallingBlocks.size(), 1u);
    // The block below the egg at row 2 is the dirt on row 3, which falls one row to 4. Its pixel
    // position is its cell times the block size of 40: 5 * 40 = 200 and 3 * 40 = 120.
    const FallingBlockRecord& record = world->fallingBlocks[0];
    EXPECT_EQ(record.fromX, 5);
    EXPECT_EQ(record.fromY, 3);
    EXPECT_EQ(record.toX, 5);
    EXPECT_EQ(record.toY, 4);
    EXPECT_FLOAT_EQ(record.pixelX, 200.0f);
    EXPECT_FLOAT_EQ(record.pixelY, 120.0f);
    EXPECT_EQ(record.typeIndex, dirt);
    // Emptied so that the next check for an empty list speaks for the second egg alone.
    world->fallingBlocks.clear();

    // Column 1 has no block under the egg: nothing falls, and the stone two
    // rows below stays (a record of no block would clear the cell it lands on).
    Ref<DragonEgg> overHole = Egg(vec2<int>(1, 2));
    overHole->hatchTimeLeft = 0.05f;
    overHole->Update(0.1f);
    ASSERT_TRUE(overHole->hatched);
    EXPECT_TRUE(world->fallingBlocks.empty());
    const int stone = world->FindBlockTypeIndex(HashStringBase<32>("stone"));
    // 6 s of falling give a wrongly made record time to land before the stone is looked at.
    for (int frame = 0; frame < 60; ++frame) world->UpdateFalling(0.1f);
    EXPECT_EQ(world->GetBlockIndexAt(1, 4), stone);
    // An egg on the bottom row hatches with nothing below it.
    Ref<DragonEgg> onBottom = Egg(vec2<int>(7, 4));
    onBottom->hatchTimeLeft = 0.05f;
    // Two dragons are out already. Level 6 raises the allowance to 1 + 2 = 3, so the third egg is
    // not held back by it.
    clan->level = 6;
    onBottom->Update(0.1f);
    EXPECT_TRUE(onBottom->hatched);
    EXPECT_TRUE(world->fallingBlocks.empty());
}

// The stage follows from the time that has passed: 40 s left of 90 means 50 s gone, which is the
// second stage, index 1. It is not saved, since it can be worked out again.
TEST_F(DragonEggTest, TheRecordKeepsTimeAndFlagAndTheStageIsChosenAgainAtTheFirstDraw) {
    Ground(60);
    Ref<DragonEgg> egg = Egg(vec2<int>(3, 2));
    egg->hatchTimeLeft = 40.0f;
    egg->Render(vec2<float>());
    ASSERT_EQ(egg->shownStage, 1);
    engMemoryFile out;
    ASSERT_TRUE(egg->Save(out));
    const std::string record = out.Bytes();
    engMemoryFile plain;
    ASSERT_TRUE(egg->ItemEntity::Save(plain));
    // The egg's own part is five bytes, the time left as a float and the hatched flag, followed by
    // the base object's block.
    EXPECT_EQ(record, savetest::Bytes().F32(40.0f).U8(0).Raw(plain.Bytes()).data);

    const struct {
        float left;
        bool hatched;
        int stage;
        const char* animation;
    } cases[] = {{40.0f, false, 1, "stir"}, {80.0f, false, 0, "rest"}, {-2.0f, true, 2, "hatching"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        savetest::Bytes bytes;
        bytes.F32(c.left).U8(c.hatched ? 1 : 0).Raw(plain.Bytes());
        engMemoryFile in(bytes.data);
        Ref<DragonEgg> back = Egg(vec2<int>(0, 0));
        ASSERT_TRUE(back->Load(in));
        EXPECT_TRUE(in.IsEof());
        EXPECT_FLOAT_EQ(back->hatchTimeLeft, c.left);
        EXPECT_EQ(back->hatched, c.hatched);
        EXPECT_FLOAT_EQ(back->hatchTime, 90.0f) << "from the type, not the record";
        EXPECT_EQ(back->cell, vec2<int>(3, 2));
        // -1 matches no stage, so the first Render after a load sets the animation even for stage
        // 0.
        EXPECT_EQ(back->shownStage, -1);
        back->Render(vec2<float>());
        EXPECT_EQ(back->shownStage, c.stage);
        EXPECT_EQ(back->skeletalAnimation->GetCurrentAnimationName(), c.animation);
    }
}

TEST_F(DragonEggTest, ACutRecordOrATimeThatIsNoNumberIsRefused) {
    Ground(60);
    Ref<DragonEgg> egg = Egg(vec2<int>(3, 2));
    engMemoryFile out;
    ASSERT_TRUE(egg->Save(out));
    const std::string record = out.Bytes();
    // The cuts end before the time, inside it, between time and flag, and inside the object block.
    for (size_t cut : {size_t(0), size_t(3), size_t(4), record.size() - 1}) {
        engMemoryFile in(record.substr(0, cut));
        Ref<DragonEgg> back = Egg(vec2<int>(0, 0));
        EXPECT_FALSE(back->Load(in)) << cut;
        // A failed load leaves the time at the type's 90 s, although in the last two cuts the 40
        // bits or more of the egg's data begin with a complete time.
        EXPECT_FLOAT_EQ(back->hatchTimeLeft, 90.0f);
    }
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        std::string bytes = record;
        // Only the first four bytes, the time, are replaced. The rest of the record stays good, so
        // the refusal must come from the value itself.
        bytes.replace(0, 4, savetest::Bytes().F32(bad).data);
        engMemoryFile in(bytes);
        Ref<DragonEgg> back = Egg(vec2<int>(0, 0));
        savetest::LogErrors errors;
        EXPECT_FALSE(back->Load(in));
        EXPECT_FLOAT_EQ(back->hatchTimeLeft, 90.0f);
        // Each bad value logs exactly one error, and that line names the class.
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("DragonEgg"), std::string::npos);
    }
    // A time left beyond the incubation (a type changed since) shows the
    // first stage rather than one below it.
    egg->hatchTimeLeft = 500.0f;
    // 500 s left of 90 would mean -410 s gone; the stage is held at 0.
    EXPECT_EQ(egg->CurrentStage(), 0);
}

// ---- In a level in play ---------------------------------------------------------------

class SignEggInPlayTest : public gametest::PlayingGameTest {
protected:
    SignEggInPlayTest() { FontRegistry::Instance()->Load(); }
    ~SignEggInPlayTest() override { FontRegistry::ClearInstance(); }
};

TEST_F(SignEggInPlayTest, ASignPlacedAndWrittenShowsItsLabelAndItsHintInThePanel) {
    Load();
    Play();
    World& world = *game->world;
    ASSERT_TRUE(game->hud);
    ASSERT_TRUE(game->hud->objectHints);
    const vec2<int> at = HollowRoom(7, 5);
    ASSERT_GE(at.x, 0);
    auto* sign = dynamic_cast<SignEntity*>(world.CreateEntity(world.FindItemWithProperty(PROPERTY_SIGN), at));
    ASSERT_NE(sign, nullptr) << "the shipped sign type";
    // Here the world creates the sign while a game is running, so it receives the panel by itself,
    // unlike the signs built by hand in SignTest.
    EXPECT_EQ(sign->hint.Get(), game->hud->objectHints.Get());
    sign->SetText(L" ");
    game->OpenSignDialog(sign);
    ASSERT_EQ(game->mode, GameMode::Sign);
    Step(1);
    // The single space set before the dialog opened is not part of the expected text, so what is
    // typed replaces it.
    for (const wchar_t* t = L"Iron left of here"; *t; ++t) game->OnChar(*t);
    // 13 is the Enter key. It is pressed and released, and the game is back in play two steps
    // later.
    game->OnKey(13, true);
    game->OnKey(13, false);
    Step(2);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_EQ(sign->GetText(), L"Iron left of here");
    engLayout* layout = sign->layout.Get();
    ASSERT_NE(layout, nullptr) << "the shipped sign has a layout";
    auto* label = dynamic_cast<engLayoutText*>(layout->FindObject("text"));
    ASSERT_NE(label, nullptr) << "its layout has a \"text\" object";
    // "Iron left" is exactly nine characters with its space, and the two stops follow.
    EXPECT_STREQ(label->GetArgument(1), L"Iron left..");
    LayoutHintInGameObj& hints = *game->hud->objectHints;
    const int entry = hints.EntryAt(at);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(hints.entries[static_cast<size_t>(entry)].text, L"Iron left of here");

    // Only the flag is set and the game removes the sign in its own frames. From here on the test
    // uses the cell and no longer the pointer.
    sign->removed = 1;
    Step(30);
    EXPECT_LT(hints.EntryAt(at), 0) << "the removed sign takes its hint along";
}

TEST_F(SignEggInPlayTest, TheShopOfTheGeneratedLevelShowsTheTimeOfDayAfterItsFirstCheck) {
    Load();
    Play();
    World& world = *game->world;
    ShopEntity* shop = nullptr;
    for (const Ref<ItemEntity>& object : world.objects)
        if (auto* found = dynamic_cast<ShopEntity*>(object.Get())) shop = found;
    ASSERT_NE(shop, nullptr) << "the level generator places a shop";
    if (!shop->item->layout.empty()) {
        shop->Precache();
        auto* spine = dynamic_cast<engLayoutSpine*>(shop->layout.Get()->FindObject("spine"));
        ASSERT_NE(spine, nullptr) << "the shipped shop layout holds a \"spine\"";
        const std::vector<std::string> wanted = {"main_day", "main_day_without_cat", "main_without_orc", "main_night",
                                                 "main_night_without_cat"};
        ASSERT_NE(spine->GetInstance(), nullptr) << "the shipped shop skeleton loads";
        for (const std::string& name : wanted) EXPECT_TRUE(spine->GetInstance()->SetAnimation(name, true)) << name;
    }
    // Shortens the wait for the first check to half a second; the 40 steps below are a little
    // longer than that at 60 steps a second.
    shop->checkTimer = 0.5f;
    world.dayPhase = 3;
    Step(40);
    // The water at the shop depends on the generated level, so the expected variant is worked out
    // from the cell and not written as a number.
    EXPECT_EQ(shop->variant, ShopEntity::VariantFor(false, Water::Instance()->StateAt(shop->cell)));
    world.dayPhase = 0;
    // 185 steps are just over three seconds at 60 a second, enough for one more full interval and
    // its check.
    Step(60 * 3 + 5);
    EXPECT_EQ(shop->variant, ShopEntity::VariantFor(true, Water::Instance()->StateAt(shop->cell)));
}

TEST_F(SignEggInPlayTest, AnEggInALoadedGameHatchesALittleDragonAfterItsTime) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> at = HollowRoom(7, 5);
    ASSERT_GE(at.x, 0);
    auto* egg = dynamic_cast<DragonEgg*>(world.CreateEntity(world.FindItem(HashStringBase<32>("dragon_egg")), at));
    ASSERT_NE(egg, nullptr) << "the shipped egg type";
    EXPECT_GT(egg->hatchTime, 0.0f);
    // Without a free place the egg would only retry, so this has to hold before the timing means
    // anything.
    ASSERT_GT(LittleDragonSpawner::DragonCount(), LittleDragonSpawner::CountDragons()) << "the level has room";
    const int before = LittleDragonSpawner::CountDragons();
    // The egg is well into its incubation.
    egg->hatchTimeLeft = 1.0f;
    // 30 steps are half a second of the one that is left; with the next 40 the total is about 1.17
    // s.
    Step(30);
    EXPECT_FALSE(egg->hatched);
    Step(40);
    EXPECT_TRUE(egg->hatched);
    // Compared with the count taken before, because the level may already hold dragons of its own.
    EXPECT_EQ(LittleDragonSpawner::CountDragons(), before + 1);
    EXPECT_NE(MonstersManager::Instance()->FindCreatureAt(at), nullptr) << "the dragon stands at the egg";
}

}  // namespace
